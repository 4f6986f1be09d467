#pragma once
// The base of every image document window: the form base (placement, sizing,
// update locking) joined with the document interface. The window's caption,
// aspect ratio, showing and closing come from here; the document kinds add
// their view and their part of the interface.
//
// The shell calls SetTranslationDictionaryName and SetGlobalMDIParent once at
// start; windows made afterwards are placed into that MDI area.

#include "documents/RQImageDocument.h"
#include "documents/qt/RQCustomForm.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QMdiArea;

void SetTranslationDictionaryName(const std::string& name);
const std::string& GetTranslationDictionaryName();
void SetGlobalMDIParent(QMdiArea* area);
QMdiArea* GetGlobalMDIParent();

class TRQCustomImageForm : public TRQCustomForm, public virtual TRQImageDocument {
    Q_OBJECT
public:
    explicit TRQCustomImageForm(QWidget* parent = nullptr);
    ~TRQCustomImageForm() override;

    // Places the form into the MDI area (its own sub-window).
    void AttachToMDIParent(QMdiArea* area);

    // ---- GUI hooks of the document ----
    void SetCaptionText(const std::string& caption) override;
    void SetKeepAspectRatio(bool on) override;
    void SetAspectRatio(int x, int y) override;
    void SetCaptionColorGroup(const std::string& group) override;
    const std::string& GetCaptionColorGroup() const { return CaptionColorGroup; }
    void ShowForm() override;
    // The program placed the window while it was hidden: its first show
    // keeps that place and size (the area gives a window shown the size of
    // its open group).
    void KeepPlaceOnShow(const QRect& place) { HiddenPlace = place; }
    void RepaintForm() override;
    void CloseForm() override;
    void DocumentBusyStart() override { BusyStart(); }
    void DocumentBusyEnd() override { BusyEnd(); }
    TRQFormRect GetFormFrameRect() override { return FrameWidths(); }
    TRQFormPoint GetClientSize() override { return {width(), height()}; }
    // The client area the window lives in (the document area's viewport).
    bool GetParentClientSize(int& width, int& height) override;
    // A new popup menu owned by the window; it opens only when asked to.
    QMenu* CreatePopupMenu();
    TRQFormPoint GetMinimumFormSize() override;
    TRQFormPoint GetMaximumFormSize() override;
    bool GetSizingBounds(QRect& bounds) override;
    void DoFormError(const TRQError& error) override { DoError(error); }

    // The picture of the window as displayed, or of the whole image (render
    // of the document's view); null when none can be made.
    virtual QImage RenderPicture(bool entireImage);
    // Puts the picture on the clipboard (bit 0 of options: the whole image);
    // handle: an opaque token of the clipboard contents, 0 on failure.
    bool CopyToClipboard(int options, std::uintptr_t& handle);
    // Shows the whole image full screen through OnShowFullScreen.
    bool ViewFullScreen();
    // The stay-on-top display's copy of the window: the picture as displayed,
    // the window's full caption, its client origin on the screen and the form.
    struct TRQPreviewImage {
        QImage Bitmap;
        std::string Caption;
        QPoint Origin;
        TRQCustomImageForm* Form = nullptr;
        void Clear() { *this = TRQPreviewImage(); }
    };
    // False (the record cleared) when no picture can be made.
    bool GetStayOnTopImage(TRQPreviewImage& preview);
    std::function<bool(TRQCustomImageForm*, const QImage&)> OnShowFullScreen;
    // The component name in this window's error records.
    virtual const char* ComponentName() const { return "TRQImageForm"; }

    // Popup menus: the items without an action command whose text is neither
    // empty nor "-" are registered with their untranslated captions and
    // translated from them (also when the language changes again).
    std::function<void(TRQCustomImageForm*, QMenu* menu, const std::string& name)> OnTranslatePopupMenu;
    void TranslatePopupMenu(QMenu* menu, const std::string& name);
    void RetranslatePopupMenus();

    // The hint at the mouse while fit to view forbids zooming in.
    void ShowZoomLimitHint();

    // The popup menu of the image area, made once with the name of the area
    // the window reports ("Image", "StackImage"). Its entries are made anew
    // through OnBuildPopupMenu each time it is about to open; the captions of
    // its sub-menus are then translated. Shift+F10 and the menu key open it
    // as well.
    QMenu* InitImagePopupMenu(const std::string& area);
    QMenu* GetImagePopupMenu() const { return ImagePopup.data(); }
    const std::string& GetImagePopupArea() const { return ImagePopupArea; }
    std::function<void(TRQCustomImageForm*, QMenu* menu, const std::string& area)> OnBuildPopupMenu;
    // Opens the image popup menu at a screen point; false when the window has
    // none or it is open already.
    bool PopupImageMenu(const QPoint& globalPos);
    // The keyboard's way: at the mouse when it is over the image, else at the
    // middle of the image area.
    bool PopupImageMenuFromKeyboard();

protected:
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // The widget the keyboard opens the image popup menu over.
    virtual QWidget* ImagePopupAnchor() { return this; }
    void RegisterMenuItems(QMenu* menu);

    struct TranslateItem {
        QPointer<QAction> Item;
        std::string Caption;
    };
    std::vector<TranslateItem> TranslateItems;

    std::string CaptionColorGroup;

private:
    std::optional<QRect> HiddenPlace;
    void BuildImagePopupMenu();

    QPointer<QMenu> ImagePopup;
    std::string ImagePopupArea;
};
