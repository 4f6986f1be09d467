#pragma once
// A panel holding one horizontal strip of thumbnail slots: adds and deletes
// slots, places them left to right, keeps their selection (the border colour)
// and marks (the cross), frames groups of neighbouring slots, hands images
// into slots and reports misuse through OnError. Used as a row of the image
// list view and on its own by other browsers.
//
// A strip shown through a view (SetView: the viewport of a scroll area it
// lies in) makes the widgets of its slots only as they come near the view:
// until then a slot is a record of what was set on it, placed by the widths
// it will have. Slot(i) makes the widget of a slot that has none.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include <QWidget>

#include "settings/ControlTypes.h"
#include "view/ImageInfoOverlay.h"
#include "coretal/SafePtr.h"
#include "settings/RQError.h"
#include "thumbnails/SlotGeometry.h"
#include "thumbnails/ThumbnailTypes.h"

class CImage;
class TRQImageSlot;

class TRQImageSlotList : public QWidget {
    Q_OBJECT
public:
    explicit TRQImageSlotList(QWidget* parent = nullptr);
    ~TRQImageSlotList() override;

    int GetSlotCount() const { return static_cast<int>(Slots.size()); }
    // The view through which the strip is seen; slots are made as they come
    // within half a view's width of it. Without a view (the default) every
    // slot is made when it is added.
    void SetView(QWidget* view);
    // Makes the slots that lie in or near the view (after a scroll or a
    // change of the view's size).
    void MakeSlotsInView();
    // Whether the slot's widget is made.
    bool IsSlotMade(int slotIndex) const;
    // The slot's place in the strip (made or not).
    QRect SlotRect(int slotIndex) const;
    int AddSlot(int imageWidth, int imageHeight);
    bool DeleteSlot(int slotIndex);
    bool Clear();
    bool SetImage(int& slotIndex, const CSafePtr<CImage>& image);
    bool GetSelected(int slotIndex);
    void SetSelected(int slotIndex, bool selected);
    bool GetMarked(int slotIndex);
    void SetMarked(int slotIndex, bool marked);
    void SetInfoText(int slotIndex, const std::string& text);
    void SetMessage(int slotIndex, const std::string& text);
    void SetMessageExt(int slotIndex, const std::string& text);
    void SetHintText(int slotIndex, const std::string& text);
    void SetSlotColorMode(int slotIndex, TRQSlotColorMode mode);
    int BeginSlotGroup();
    int EndSlotGroup();
    void ClearSlotFlags();
    TRQImageSlot* Slot(int slotIndex) const;
    const TRQSlotGroups& Groups() const { return SlotGroups; }

    // Whether the slot holds no picture (made or not; an index out of range
    // counts as empty).
    bool IsSlotEmpty(int slotIndex) const;

    // Properties.
    int GetSlotSpacing() const { return SlotSpacing; }
    void SetSlotSpacing(int value);
    bool GetShowTitle() const { return ShowTitle; }
    void SetShowTitle(bool value);
    const std::string& GetTitle() const { return Title; }
    void SetTitle(const std::string& value);
    int GetTitlePosition() const { return TitlePosition; }
    void SetTitlePosition(int value);
    bool AutoSelect = true;
    int GetSlotBorderWidth() const { return SlotBorderWidth; }
    void SetSlotBorderWidth(int value);
    TColor GetSelectedBorderColor() const { return SelectedBorderColor; }
    void SetSelectedBorderColor(TColor value);
    TColor GetUnselectedBorderColor() const { return UnselectedBorderColor; }
    void SetUnselectedBorderColor(TColor value);
    TRQInfoLocation GetInfoLocation() const { return InfoLocation; }
    void SetInfoLocation(TRQInfoLocation value);
    int GetMarkerSize() const { return MarkerSize; }
    void SetMarkerSize(int value);
    TColor GetMarkerColor() const { return MarkerColor; }
    void SetMarkerColor(TColor value);
    TColor GetSlotBackgroundColor() const { return SlotBackgroundColor; }
    void SetSlotBackgroundColor(TColor value);
    TColor GetEmptySlotColor() const { return EmptySlotColor; }
    void SetEmptySlotColor(TColor value);
    int GetTextMinSize() const { return TextMinSize; }
    void SetTextMinSize(int value);
    int GetTextMaxSize() const { return TextMaxSize; }
    void SetTextMaxSize(int value);
    double GetMaxWHRatio() const { return MaxWHRatio; }
    void SetMaxWHRatio(double value);
    TRQSlotColorMode ColorMode = rqscmColor;
    bool MultipleSelection = true;
    std::function<void(void*, TRQError&)> GetOnError() const { return OnError; }
    void SetOnError(std::function<void(void*, TRQError&)> handler);

    std::function<void(TRQImageSlotList*, int slotIndex, bool& toggleSelection)> OnSlotMouseDown;
    std::function<void(TRQImageSlotList*, int slotIndex, bool& toggleSelection)> OnSlotClick;
    std::function<void(TRQImageSlotList*, int slotIndex)> OnSlotDblClick;
    std::function<void(TRQImageSlotList*)> OnResize;

    // Lays the strip out (full layout) and sets the panel's width.
    void LayoutPanel();
    // Layouts wait until the last EndUpdate, which lays out once.
    void BeginUpdate() { ++UpdateLock; }
    void EndUpdate();
    int ContentWidth() const { return LastContentWidth; }
    // The mouse handlers of the slots (public for other senders).
    void SlotMouseDown(TRQImageSlot* slot);
    void SlotClick(TRQImageSlot* slot);
    void SlotDblClick(TRQImageSlot* slot);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool CheckIndex(int slotIndex, const char* function, const char* detailsName);
    void Report(const std::string& message, std::uint8_t type, const std::string& function, const std::string& details,
                bool silent);
    int IndexOf(TRQImageSlot* slot) const;
    int TitleLineHeight() const;
    // The title's width and line height in the panel's font, measured again
    // only when the title or the font changed.
    void MeasureTitle() const;
    mutable bool TitleMeasured = false;
    mutable int TitleWidthCache = 0;
    mutable int TitleHeightCache = 0;

    // A slot of the strip: its widget, or until that is made what was set
    // on it and its place.
    struct TEntry {
        TRQImageSlot* Widget = nullptr;
        int ImageWidth = 50, ImageHeight = 50;
        TColor BorderColor = 0;
        bool ShowMarker = false;
        TRQSlotColorMode ColorMode = rqscmColor;
        bool HasInfoText = false;
        std::string InfoText, Message, MessageExt, HintText;
        CSafePtr<CImage> Image;
        int Left = 0, Top = 0, Height = 0;
        // Counts the changes of the info text (the width's only text input).
        unsigned TextGeneration = 0;
        // The last width worked out, with what it came from.
        mutable bool WidthCached = false;
        mutable int CachedWidth = 0, CachedHeight = 0;
        mutable unsigned CachedGeneration = 0;
        mutable double CachedRatio = 0;
        mutable std::array<int, 6> CachedInputs{};
    };
    std::vector<TEntry> Slots;
    TRQSlotGroups SlotGroups;
    QWidget* View = nullptr;
    // The overlay a slot not made yet is measured with.
    mutable TRQImageInfoOverlay Measure;
    // Makes the widget of slot i (with everything set on it so far).
    TRQImageSlot* MakeSlot(std::size_t i);
    // The widgets made so far (a slot not made takes the strip's settings
    // when it is made).
    std::vector<TRQImageSlot*> MadeSlots() const;
    // The widget with the strip's settings (a new slot's part of AddSlot).
    TRQImageSlot* NewSlotWidget(TRQSlotColorMode mode, int imageWidth, int imageHeight);
    int EntryWidth(std::size_t i, int height) const;
    // Hands a picture to a slot and lays the strip out again where the slot's
    // width changed.
    void PlacePicture(std::size_t i, const CSafePtr<CImage>& image);
    bool BusyLayout = false;
    int UpdateLock = 0;
    bool RepaintPending = true;
    int LastContentWidth = 10;
    int SlotSpacing = 2;
    bool ShowTitle = true;
    std::string Title = " ";
    int TitlePosition = 0;
    int SlotBorderWidth = 2;
    TColor SelectedBorderColor = 0x00FF0000;
    TColor UnselectedBorderColor = clBtnFace;
    TRQInfoLocation InfoLocation = rqilOnTop;
    int MarkerSize = 10;
    TColor MarkerColor = 0x000000FF;
    TColor SlotBackgroundColor = clBtnFace;
    TColor EmptySlotColor = 0x00FFFFFF;
    int TextMinSize = 3;
    int TextMaxSize = 14;
    double MaxWHRatio = 1.33;
    std::function<void(void*, TRQError&)> OnError;
};
