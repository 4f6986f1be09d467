/*
 * Image windows get their shared behaviour here: living in an MDI area or on their own, handing
 * out their picture, and a popup menu with translatable captions. The clipboard, full-screen and
 * preview paths all take the picture from RenderPicture and treat a null image as failure. The
 * popup menu is filled each time it is about to show, and untranslated captions are kept in
 * TranslateItems so that texts can be translated again after a language change. The MDI area and
 * the dictionary name are shared by all forms of the program.
 */
#include "documents/qt/RQCustomImageForm.h"

#include "documents/qt/MdiChildBinding.h"
#include "settings/Translator.h"

#include <QMenu>
#include <QApplication>

#include <algorithm>
#include <QClipboard>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCursor>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QShortcut>
#include <QGuiApplication>
#include <QTimer>
#include <QToolTip>

namespace {

std::string& DictionaryName()
{
    static std::string name;
    return name;
}

QPointer<QMdiArea>& MdiParent()
{
    // The guarded pointer turns null when the area is destroyed, and forms created later are then
    // not attached.
    static QPointer<QMdiArea> area;
    return area;
}

}  // namespace

void SetTranslationDictionaryName(const std::string& name) { DictionaryName() = name; }
const std::string& GetTranslationDictionaryName() { return DictionaryName(); }
void SetGlobalMDIParent(QMdiArea* area) { MdiParent() = area; }
QMdiArea* GetGlobalMDIParent() { return MdiParent().data(); }

TRQCustomImageForm::TRQCustomImageForm(QWidget* parent) : TRQCustomForm(parent)
{
    // Closing only hides the form; whoever owns it has to delete it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    TRQCustomForm::SetMinimumSize(80, 80);
    // A form given a parent stays there; only a parentless one goes into the global area.
    if (!parent && GetGlobalMDIParent())
        AttachToMDIParent(GetGlobalMDIParent());
}

TRQCustomImageForm::~TRQCustomImageForm() = default;

void TRQCustomImageForm::AttachToMDIParent(QMdiArea* area)
{
    if (!area)
        return;
    TRQMdiChildHooks hooks;
    hooks.Sizing = [this](int edge, QRect& proposed) { HandleSizing(edge, proposed); };
    hooks.UserMoving = [this]() { UserMoving(); };
    hooks.Activation = [this](bool active) { SetFormActive(active); };
    AttachFormToMDIArea(this, area, hooks);
    // Only after attaching is there a sub-window to watch; called earlier, WatchWindow would find
    // the form to be its own window and do nothing.
    WatchWindow();
}

void TRQCustomImageForm::SetCaptionText(const std::string& caption) { setWindowTitle(QString::fromStdString(caption)); }

void TRQCustomImageForm::SetKeepAspectRatio(bool on) { TRQCustomForm::SetKeepAspectRatio(on); }

void TRQCustomImageForm::SetAspectRatio(int x, int y) { TRQCustomForm::SetAspectRatio(x, y); }

void TRQCustomImageForm::SetCaptionColorGroup(const std::string& group)
{
    CaptionColorGroup = group;
    SetMdiCaptionColorGroup(this, group);
}

void TRQCustomImageForm::ShowForm()
{
    QWidget* window = WindowWidget();
    // The kept rectangle counts only if the window is hidden now. It is cleared in either case, so
    // an old place is not applied at a later showing.
    const std::optional<QRect> placed = window->isHidden() ? HiddenPlace : std::nullopt;
    HiddenPlace.reset();
    window->show();
    show();
    // Showing can give the sub-window another geometry, so the kept one is put back afterwards,
    // unless the window is maximized.
    if (placed && window != this && !window->isMaximized() && window->geometry() != *placed)
        window->setGeometry(*placed);
}

void TRQCustomImageForm::RepaintForm() { update(); }

// Closes the sub-window when there is one, which passes the close on to the form, so closeEvent is
// asked either way.
void TRQCustomImageForm::CloseForm() { WindowWidget()->close(); }

TRQFormPoint TRQCustomImageForm::GetMinimumFormSize() { return Sizing.GetMinimumSize(); }
TRQFormPoint TRQCustomImageForm::GetMaximumFormSize() { return Sizing.GetMaximumSize(); }

bool TRQCustomImageForm::GetSizingBounds(QRect& bounds)
{
    QWidget* window = WindowWidget();
    QWidget* parent = window->parentWidget();
    if (!parent) {
        bounds = QRect();
        return false;
    }
    // The origin is 0, 0 because HandleSizing works in the parent's coordinates. A parent of 800
    // by 600 gives the rectangle 0, 0, 800, 600.
    bounds = QRect(0, 0, parent->width(), parent->height());
    return true;
}

namespace {

// A tool tip hides at the next press or release of a mouse button, and the
// zoom-limit hint comes with the press of a zoom click: it is shown once the
// buttons are up (or after ten seconds of holding them).
void ShowHintWhenButtonsUp(const QPointer<QWidget>& widget, const QString& text, int tries)
{
    // The form may have been destroyed between two polls.
    if (!widget)
        return;
    if (QGuiApplication::mouseButtons() != Qt::NoButton && tries > 0) {
        QTimer::singleShot(20, widget, [widget, text, tries] { ShowHintWhenButtonsUp(widget, text, tries - 1); });
        return;
    }
    QToolTip::showText(QCursor::pos() + QPoint(10, 0), text, widget, QRect(), 1000);
}

}  // namespace

void TRQCustomImageForm::ShowZoomLimitHint()
{
    const QString text =
        QString::fromStdString(Translate("Image cannot be zoomed in more while fit to view is enabled."));
    QPointer<QWidget> self(this);
    // The zero delay lets the current mouse event finish first. 500 tries at 20 ms each make up
    // the ten seconds.
    QTimer::singleShot(0, this, [self, text] { ShowHintWhenButtonsUp(self, text, 500); });
}

void TRQCustomImageForm::closeEvent(QCloseEvent* event)
{
    // A refused query ignores the event, which keeps the window open.
    if (CloseQuery(true))
        event->accept();
    else
        event->ignore();
}

QImage TRQCustomImageForm::RenderPicture(bool) { return grab().toImage(); }

bool TRQCustomImageForm::CopyToClipboard(int options, std::uintptr_t& handle)
{
    // The handle is a running number shared by all forms, not a system handle: the first
    // successful copy gives 1, the next 2, and 0 means that nothing was copied.
    static std::uintptr_t lastToken = 0;
    handle = 0;
    update();
    // Only the lowest bit of the options is used here: 3 passes true, 2 passes false.
    const QImage picture = RenderPicture((options & 1) != 0);
    bool ok = false;
    if (!picture.isNull()) {
        try {
            QApplication::clipboard()->setImage(picture);
            handle = ++lastToken;
            ok = true;
        } catch (...) {
            ok = false;
        }
    }
    if (!ok)
        DoError(TRQError("Cannot copy image to clipboard. Image may be too big.", 2, ComponentName(), "CopyToClipboard",
                         "", false));
    return ok;
}

bool TRQCustomImageForm::ViewFullScreen()
{
    update();
    const QImage picture = RenderPicture(true);
    if (picture.isNull()) {
        DoError(TRQError("Cannot show image on full screen. Image may be too big.", 2, ComponentName(),
                         "ViewFullScreen", "", false));
        return false;
    }
    // Without a handler the answer is false, and no error is reported.
    return OnShowFullScreen ? OnShowFullScreen(this, picture) : false;
}

bool TRQCustomImageForm::GetStayOnTopImage(TRQPreviewImage& preview)
{
    preview.Clear();
    const QImage picture = RenderPicture(false);
    if (picture.isNull())
        return false;
    preview.Bitmap = picture;
    preview.Caption = WindowWidget()->windowTitle().toStdString();
    // The client's top left corner in screen coordinates, so the preview can be placed over the
    // picture.
    preview.Origin = mapToGlobal(QPoint(0, 0));
    preview.Form = this;
    return true;
}

void TRQCustomImageForm::RegisterMenuItems(QMenu* menu)
{
    for (QAction* item : menu->actions()) {
        // Items bound to a command carry the command's own (translated) text.
        if (item->property("commandName").isValid())
            continue;
        const std::string caption = item->text().toStdString();
        if (!caption.empty() && caption != "-" && !item->isSeparator()) {
            // An item is recorded only the first time it is seen. By a second pass its text may
            // already be translated, and storing that would lose the source caption needed for the
            // next language.
            const auto known = std::find_if(TranslateItems.begin(), TranslateItems.end(),
                                            [item](const TranslateItem& entry) { return entry.Item == item; });
            if (known == TranslateItems.end())
                TranslateItems.push_back({item, caption});
        }
        if (item->menu())
            RegisterMenuItems(item->menu());
    }
}

void TRQCustomImageForm::TranslatePopupMenu(QMenu* menu, const std::string& name)
{
    // The handler runs first, so items it adds to the menu are registered and translated in the
    // same call. A null menu still retranslates the items already known.
    if (OnTranslatePopupMenu)
        OnTranslatePopupMenu(this, menu, name);
    if (menu)
        RegisterMenuItems(menu);
    RetranslatePopupMenus();
}

void TRQCustomImageForm::RetranslatePopupMenus()
{
    // Translation starts from the stored caption, not the shown text, so it can be repeated for
    // any language. Items deleted meanwhile have a null pointer and are skipped.
    for (const auto& entry : TranslateItems)
        if (entry.Item)
            entry.Item->setText(QString::fromStdString(Translate(entry.Caption)));
}

bool TRQCustomImageForm::GetParentClientSize(int& width, int& height)
{
    width = height = 0;
    QWidget* window = WindowWidget();
    QWidget* parent = window ? window->parentWidget() : nullptr;
    if (!parent)
        return false;
    width = parent->width();
    height = parent->height();
    return true;
}

QMenu* TRQCustomImageForm::CreatePopupMenu() { return new QMenu(this); }

QMenu* TRQCustomImageForm::InitImagePopupMenu(const std::string& area)
{
    // Later calls return the existing menu and ignore their area, so the shortcuts below are
    // created once.
    if (ImagePopup)
        return ImagePopup;
    ImagePopup = CreatePopupMenu();
    ImagePopupArea = area;
    // Filling the menu on aboutToShow covers both ways of opening it, mouse and keyboard.
    connect(ImagePopup.data(), &QMenu::aboutToShow, this, [this]() { BuildImagePopupMenu(); });
    // The keyboard's popup keys, wherever the focus is inside the window.
    for (const QKeySequence& keys : {QKeySequence(Qt::SHIFT | Qt::Key_F10), QKeySequence(Qt::Key_Menu)}) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this]() { PopupImageMenuFromKeyboard(); });
    }
    return ImagePopup;
}

void TRQCustomImageForm::BuildImagePopupMenu()
{
    if (!ImagePopup)
        return;
    if (OnBuildPopupMenu)
        OnBuildPopupMenu(this, ImagePopup, ImagePopupArea);
    // Entries of earlier openings are gone; the sub-menu captions made now
    // are kept untranslated for later language changes.
    TranslateItems.erase(std::remove_if(TranslateItems.begin(), TranslateItems.end(),
                                        [](const TranslateItem& entry) { return entry.Item.isNull(); }),
                         TranslateItems.end());
    // A work list walks nested sub-menus at any depth; each one found is queued after its caption
    // has been stored and translated.
    std::vector<QMenu*> menus{ImagePopup.data()};
    while (!menus.empty()) {
        QMenu* menu = menus.back();
        menus.pop_back();
        for (QAction* item : menu->actions()) {
            // Action items show their shared action's own (translated) text.
            if (!item->menu())
                continue;
            const std::string caption = item->text().toStdString();
            TranslateItems.push_back({item, caption});
            item->setText(QString::fromStdString(Translate(caption)));
            menus.push_back(item->menu());
        }
    }
}

bool TRQCustomImageForm::PopupImageMenu(const QPoint& globalPos)
{
    // False without a menu, or while it is already open. popup() returns at once and does not wait
    // for a choice.
    if (!ImagePopup || ImagePopup->isVisible())
        return false;
    ImagePopup->popup(globalPos);
    return true;
}

bool TRQCustomImageForm::PopupImageMenuFromKeyboard()
{
    QWidget* anchor = ImagePopupAnchor();
    if (!anchor)
        anchor = this;
    const QPoint cursor = anchor->mapFromGlobal(QCursor::pos());
    // The menu opens at the cursor if that lies over the anchor, else at the anchor's centre. For
    // an anchor of 200 by 100, a cursor at 250, 40 is outside, so the menu opens at 99, 49.
    const QPoint at = anchor->rect().contains(cursor) ? cursor : anchor->rect().center();
    return PopupImageMenu(anchor->mapToGlobal(at));
}

void TRQCustomImageForm::contextMenuEvent(QContextMenuEvent* event)
{
    // The mouse opens the menu through the image view (its tool decides);
    // the menu key may come here as a context-menu request.
    if (event->reason() == QContextMenuEvent::Keyboard && ImagePopup) {
        PopupImageMenuFromKeyboard();
        // Accepting keeps the request from going on to the parent widget.
        event->accept();
        return;
    }
    TRQCustomForm::contextMenuEvent(event);
}
