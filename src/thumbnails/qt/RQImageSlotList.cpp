/*
 * Keeps a row of thumbnail slots as entries, each backed by a live child widget or by plain values
 * from which one can be built. Setters write to whichever of the two is current, and many end in
 * LayoutPanel, which gets the widths from EntryWidth, places the slots, resizes the panel and lets
 * MakeSlotsInView build the widgets that are due. Three members steer this: BusyLayout stops a
 * layout from starting inside another, UpdateLock postpones it, and RepaintPending forces a
 * repaint even where no slot moved. Mouse events return from the widgets through handlers that
 * look the entry up by pointer. Once an entry has its widget, its own values are out of date, so
 * Widget must be tested before they are read.
 */
#include "thumbnails/qt/RQImageSlotList.h"

#include <QEvent>
#include <QPainter>

#include <string>
#include <unordered_map>

#include "controls/qt/RQErrorDialog.h"
#include "database/SeriesThumbnails.h"
#include "image/Image.h"
#include "thumbnails/qt/RQImageSlot.h"

namespace {
const char* const kSlotListComponent = "TRQImageSlotList";
}

// The layout run here has no slots yet; it gives the panel its first content width.
TRQImageSlotList::TRQImageSlotList(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(false);
    LayoutPanel();
}

// The slot widgets are children of this panel, so the QWidget destructor deletes them after this
// class's members are gone. Their mouse handlers capture this, and are emptied first so that none
// can reach a half-destroyed strip.
TRQImageSlotList::~TRQImageSlotList()
{
    for (TEntry& e : Slots) {
        if (!e.Widget)
            continue;
        e.Widget->OnMouseDown = nullptr;
        e.Widget->OnClick = nullptr;
        e.Widget->OnDblClick = nullptr;
    }
}

// An installed OnError handler replaces the dialog; it is not called in addition to it. The
// handler gets the error by reference, and the silent flag travels inside the error rather than
// being tested here.
void TRQImageSlotList::Report(const std::string& message, std::uint8_t type, const std::string& function,
                              const std::string& details, bool silent)
{
    TRQError error(message, type, kSlotListComponent, function, details, silent);
    if (OnError) {
        OnError(this, error);
    } else {
        ShowErrorDialog(error);
    }
}

// Valid indexes run from 0 to the slot count less one. A bad one is reported with the caller's
// label and the number, such as "index=7", and the caller then returns without touching Slots.
bool TRQImageSlotList::CheckIndex(int slotIndex, const char* function, const char* detailsName)
{
    if (slotIndex >= 0 && slotIndex < GetSlotCount())
        return true;
    Report("Illegal slot index.", 2, function, std::string(detailsName) + std::to_string(slotIndex), false);
    return false;
}

// Out of range gives null without a report, unlike the methods that go through CheckIndex. The
// const is cast away because building the widget changes the entry. The pointer stays the strip's
// property and dies with DeleteSlot or Clear.
TRQImageSlot* TRQImageSlotList::Slot(int slotIndex) const
{
    if (slotIndex < 0 || slotIndex >= GetSlotCount())
        return nullptr;
    // A slot asked for is made: whoever asks may look at it, scroll to it
    // or change it.
    return const_cast<TRQImageSlotList*>(this)->MakeSlot(static_cast<std::size_t>(slotIndex));
}

bool TRQImageSlotList::IsSlotMade(int slotIndex) const
{
    return slotIndex >= 0 && slotIndex < GetSlotCount() && Slots[static_cast<std::size_t>(slotIndex)].Widget;
}

bool TRQImageSlotList::IsSlotEmpty(int slotIndex) const
{
    if (slotIndex < 0 || slotIndex >= GetSlotCount())
        return true;
    const TEntry& e = Slots[static_cast<std::size_t>(slotIndex)];
    // The entry's Image counts only while there is no widget: MakeSlot empties it after handing
    // the picture over.
    return e.Widget ? e.Widget->IsEmpty() : !e.Image.Get();
}

QRect TRQImageSlotList::SlotRect(int slotIndex) const
{
    if (slotIndex < 0 || slotIndex >= GetSlotCount())
        return QRect();
    const TEntry& e = Slots[static_cast<std::size_t>(slotIndex)];
    // For a made slot the entry's Left, Top and Height are no longer kept up by LayoutPanel, so
    // the widget's geometry is the one to trust.
    if (e.Widget)
        return e.Widget->geometry();
    return QRect(e.Left, e.Top, EntryWidth(static_cast<std::size_t>(slotIndex), e.Height), e.Height);
}

// Searches by pointer, since a widget does not carry its index and indexes shift when slots are
// deleted. Null must be ruled out: it would otherwise match the first entry without a widget.
int TRQImageSlotList::IndexOf(TRQImageSlot* slot) const
{
    for (std::size_t i = 0; i < Slots.size(); ++i) {
        if (slot && Slots[i].Widget == slot)
            return static_cast<int>(i);
    }
    return -1;
}

int TRQImageSlotList::TitleLineHeight() const
{
    MeasureTitle();
    return TitleHeightCache;
}

// Works at two levels: TitleMeasured guards this panel's own two numbers, and a map shared by the
// panels of one thread saves measuring a title again that another panel has measured.
void TRQImageSlotList::MeasureTitle() const
{
    if (TitleMeasured)
        return;
    // Every row's panel measures the same few titles in the same font: the
    // measures are kept per font and title (building the font's metrics
    // looks the font up each time).
    struct TMeasure {
        int Width, Height;
    };
    thread_local std::unordered_map<std::string, TMeasure> measures;
    const QFont& f = font();
    // The key is the font's key, a newline and the title, so the same title in two fonts gets two
    // entries.
    std::string key = f.key().toStdString();
    key += '\n';
    key += Title;
    auto found = measures.find(key);
    if (found == measures.end()) {
        const QFontMetrics metrics(f);
        // Keeps the map from growing without bound when titles keep changing: at 256 entries it is
        // emptied and fills again from the titles in use.
        if (measures.size() >= 256)
            measures.clear();
        found = measures.emplace(std::move(key), TMeasure{metrics.horizontalAdvance(QString::fromStdString(Title)),
                                                          metrics.height()})
                    .first;
    }
    TitleWidthCache = found->second.Width;
    TitleHeightCache = found->second.Height;
    TitleMeasured = true;
}

// A new font makes this panel's numbers stale, but the shared map needs no clearing because the
// font is part of its key.
void TRQImageSlotList::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        TitleMeasured = false;
    QWidget::changeEvent(event);
}

// Builds a widget from the strip's current settings, for AddSlot and MakeSlot alike. A per-slot
// setting added to the strip has to be passed on here as well as in its setter, or slots made
// later will miss it. The widget comes back hidden, as the caller may have more to set before
// show().
TRQImageSlot* TRQImageSlotList::NewSlotWidget(TRQSlotColorMode mode, int imageWidth, int imageHeight)
{
    auto* slot = new TRQImageSlot(this, mode);
    slot->SetImageWidth(imageWidth);
    slot->SetImageHeight(imageHeight);
    slot->SetBorderWidth(SlotBorderWidth);
    slot->SetBorderColor(UnselectedBorderColor);
    slot->SetInfoLocation(InfoLocation);
    slot->SetMarkerSize(MarkerSize);
    slot->SetMarkerColor(MarkerColor);
    slot->SetBackgroundColor(SlotBackgroundColor);
    slot->SetEmptySlotColor(EmptySlotColor);
    slot->SetTextMinSize(TextMinSize);
    slot->SetTextMaxSize(TextMaxSize);
    slot->SetMaxWHRatio(MaxWHRatio);
    slot->PlaceSlot(0, 0, height());
    slot->OnMouseDown = [this](TRQImageSlot* s) { SlotMouseDown(s); };
    slot->OnClick = [this](TRQImageSlot* s) { SlotClick(s); };
    slot->OnDblClick = [this](TRQImageSlot* s) { SlotDblClick(s); };
    slot->OnError = OnError;
    return slot;
}

// Returns the new slot's index, or -1 if its widget could not be made, in which case Slots is
// unchanged. With a view set, just the entry is added and the layout at the end decides whether
// its widget is due.
int TRQImageSlotList::AddSlot(int imageWidth, int imageHeight)
{
    TEntry entry;
    entry.ImageWidth = imageWidth;
    entry.ImageHeight = imageHeight;
    entry.BorderColor = UnselectedBorderColor;
    entry.ColorMode = ColorMode;
    // Gives the entry a usable height before its first layout, which may be held back by
    // BeginUpdate; PlacePicture works out widths from it meanwhile.
    entry.Height = height();
    if (!View) {
        TRQImageSlot* slot = nullptr;
        try {
            slot = NewSlotWidget(ColorMode, imageWidth, imageHeight);
            slot->show();
        } catch (const std::exception& e) {
            // The pointer is still null if NewSlotWidget itself threw, and deleting null does
            // nothing.
            delete slot;
            Report("Cannot create a new slot.", 2, "AddSlot", std::string("VCL exception: ") + e.what(), true);
            return -1;
        } catch (...) {
            delete slot;
            Report("Cannot create a new slot.", 2, "AddSlot", "", true);
            return -1;
        }
        entry.Widget = slot;
    }
    Slots.push_back(std::move(entry));
    LayoutPanel();
    return GetSlotCount() - 1;
}

// Turns an entry into a widget, once: a second call returns the same pointer. It starts no layout,
// because EntryWidth has already been placing the slot by the width it is expected to have.
TRQImageSlot* TRQImageSlotList::MakeSlot(std::size_t i)
{
    TEntry& e = Slots[i];
    if (e.Widget)
        return e.Widget;
    // The widget gets what AddSlot gives a new slot, then what was set on
    // the slot since, then its place; the picture goes in once the slot is
    // shown, so that a slot out of sight sets its display up when it comes
    // into view, as a slot made at once does.
    TRQImageSlot* slot = NewSlotWidget(e.ColorMode, e.ImageWidth, e.ImageHeight);
    // HasInfoText tells a text set to empty from one that was not set at all; in the second case
    // the widget keeps its own initial state.
    if (e.HasInfoText)
        slot->SetInfoText(e.InfoText);
    slot->SetMessage(e.Message);
    slot->SetMessageExt(e.MessageExt);
    if (!e.HintText.empty())
        slot->SetHintText(e.HintText);
    slot->SetShowMarker(e.ShowMarker);
    slot->SetBorderColor(e.BorderColor);
    slot->PlaceSlot(e.Left, e.Top, std::max(e.Height, 0));
    slot->show();
    if (e.Image.Get())
        slot->SetImage(e.Image);
    e.Widget = slot;
    // From here the widget holds the content. Dropping the entry's reference keeps it from holding
    // on to a picture that the widget may later exchange for another. BorderColor, ShowMarker and
    // ColorMode stay behind with old values.
    e.Image = CSafePtr<CImage>();
    e.InfoText.clear();
    e.Message.clear();
    e.MessageExt.clear();
    e.HintText.clear();
    return slot;
}

// Returns a snapshot of plain pointers for the setters to loop over; it should not be kept across
// a deletion of slots.
std::vector<TRQImageSlot*> TRQImageSlotList::MadeSlots() const
{
    std::vector<TRQImageSlot*> made;
    made.reserve(Slots.size());
    for (const TEntry& e : Slots) {
        if (e.Widget)
            made.push_back(e.Widget);
    }
    return made;
}

// The view is not owned. Passing null makes the remaining widgets at once, since from then on no
// scrolling would bring them about.
void TRQImageSlotList::SetView(QWidget* view)
{
    View = view;
    if (View) {
        MakeSlotsInView();
        return;
    }
    // Without a view every slot has its widget.
    for (std::size_t i = 0; i < Slots.size(); ++i)
        MakeSlot(i);
}

void TRQImageSlotList::MakeSlotsInView()
{
    // During a layout, or while updates are held back, the entries' places are not final and the
    // wrong slots would be made. LayoutPanel calls again once it has finished.
    if (!View || BusyLayout || UpdateLock > 0)
        return;
    if (!View->isAncestorOf(this)) {
        // Moved out of the view: nothing tells where the strip is seen.
        for (std::size_t i = 0; i < Slots.size(); ++i)
            MakeSlot(i);
        return;
    }
    // The view's span in the strip's coordinates, widened by half a view on
    // each side: slots scrolled a little are there before they show.
    const int margin = std::max(View->width() / 2, 200);
    // For a view 800 wide with the strip scrolled by 1000, the view's corner maps to x = 1000 and
    // the margin is 400, so left is 600 and right is 600 + 800 + 800 = 2200. A slot at 500 that is
    // 120 wide ends at 620 and is made; one starting at 2200 is not.
    const int left = mapFrom(View, QPoint(0, 0)).x() - margin;
    const int right = left + View->width() + 2 * margin;
    for (std::size_t i = 0; i < Slots.size(); ++i) {
        const TEntry& e = Slots[i];
        // Must come before the test that ends the loop: a made slot's Left is stale and could stop
        // the search too early or too late.
        if (e.Widget)
            continue;
        // Slots run from left to right, so the first unmade one past the right edge ends the
        // search.
        if (e.Left >= right)
            break;
        if (e.Left + EntryWidth(i, e.Height) > left)
            MakeSlot(i);
    }
}

// The width slot i takes at the given height. A widget answers for itself; an entry without one is
// measured and the result is kept, since each layout asks for every slot.
int TRQImageSlotList::EntryWidth(std::size_t i, int height) const
{
    const TEntry& e = Slots[i];
    if (e.Widget)
        return e.Widget->WidthForHeight(height);
    // The inputs a made slot would have: the strip's settings and what was
    // set on the slot (a made slot asks the same with its own overlay).
    const TRQImageSlot::TSizeInputs in{SlotBorderWidth, e.ImageWidth, e.ImageHeight, TextMinSize,
                                       TextMaxSize,     MaxWHRatio,   InfoLocation,  true};
    // Any setting that affects the width belongs in this key or in the comparison below, or a
    // changed setting would return the old width. The ratio is compared apart because it is a
    // double, and the text by its change counter, which spares a string comparison.
    const std::array<int, 6> key{in.BorderWidth, in.ImageWidth,  in.ImageHeight,
                                 in.TextMinSize, in.TextMaxSize, static_cast<int>(in.InfoLocation)};
    if (e.WidthCached && e.CachedHeight == height && e.CachedGeneration == e.TextGeneration && e.CachedInputs == key &&
        e.CachedRatio == in.MaxWHRatio)
        return e.CachedWidth;
    // Measure is one overlay shared by the unmade slots, so it is given an empty text too;
    // otherwise the previous slot's text would count towards this width.
    Measure.SetTopLeftText(e.HasInfoText ? e.InfoText : std::string());
    e.CachedWidth = TRQImageSlot::WidthFor(height, in, Measure);
    e.CachedHeight = height;
    e.CachedGeneration = e.TextGeneration;
    e.CachedInputs = key;
    e.CachedRatio = in.MaxWHRatio;
    e.WidthCached = true;
    return e.CachedWidth;
}

// Deleting the last slot moves none of the others, so RepaintPending is what gets the group frames
// redrawn. Slots behind the deleted one move down by one index, and SlotGroups is adjusted to
// match before the layout reads it.
bool TRQImageSlotList::DeleteSlot(int slotIndex)
{
    RepaintPending = true;
    if (!CheckIndex(slotIndex, "DeleteSlot", "slotindex="))
        return false;
    TRQImageSlot* slot = Slots[static_cast<std::size_t>(slotIndex)].Widget;
    // The entry goes before the widget, so Slots does not hold a dangling pointer while the widget
    // is being destroyed.
    Slots.erase(Slots.begin() + slotIndex);
    delete slot;
    SlotGroups.AdjustForDelete(slotIndex);
    LayoutPanel();
    return true;
}

// Takes each entry out before its widget is deleted, as DeleteSlot does, but clears the groups and
// lays out once at the end.
bool TRQImageSlotList::Clear()
{
    RepaintPending = true;
    while (!Slots.empty()) {
        TRQImageSlot* slot = Slots.front().Widget;
        Slots.erase(Slots.begin());
        delete slot;
    }
    SlotGroups.Clear();
    LayoutPanel();
    return true;
}

// A negative index asks for the first empty slot, whose number is written back to the caller. If
// slots 0 and 1 hold pictures and 2 does not, -1 becomes 2. On failure slotIndex keeps the value
// it came with.
bool TRQImageSlotList::SetImage(int& slotIndex, const CSafePtr<CImage>& image)
{
    if (slotIndex < 0) {
        for (std::size_t i = 0; i < Slots.size(); ++i) {
            if (IsSlotEmpty(static_cast<int>(i))) {
                slotIndex = static_cast<int>(i);
                PlacePicture(i, image);
                return true;
            }
        }
        // A full strip is reported as type 1 and silent, while an index past the end is type 2 and
        // not silent.
        Report("No empty slots available.", 1, "SetImage", "slotcount=" + std::to_string(GetSlotCount()), true);
        return false;
    }
    if (slotIndex >= GetSlotCount()) {
        Report("Illegal slot index.", 2, "SetImage", "slotindex=" + std::to_string(slotIndex), false);
        return false;
    }
    CSafePtr<CImage> shown = image;
    // The null test comes first because frameCount is read through the pointer; a null image goes
    // on to PlacePicture as it is.
    if (image.Get() && image->frameCount > 1)
        shown = GetImageThumbnailFrame(image);
    PlacePicture(static_cast<std::size_t>(slotIndex), shown);
    return true;
}

void TRQImageSlotList::PlacePicture(std::size_t i, const CSafePtr<CImage>& image)
{
    // A picture that leaves its slot as wide as it stands moves no slot of a
    // strip laid out already: the strip keeps its places. Laying the whole
    // strip out for every picture of a long row cost the row's length each.
    TEntry& e = Slots[i];
    if (TRQImageSlot* slot = e.Widget) {
        const int height = slot->height();
        // Taken before SetImage, as the new picture can change the answer.
        const int before = slot->WidthForHeight(height);
        slot->SetImage(image);
        // The layout is skipped if nothing is waiting for one and the width agrees in all three
        // places: the widget's real width, its own layout and what it now asks for. A slot going
        // from 120 to 120 stays put; from 120 to 90, the slots to its right have to move.
        const bool placed = UpdateLock == 0 && !BusyLayout && !RepaintPending && slot->width() == before &&
                            slot->Layout().SlotWidth == before && slot->WidthForHeight(height) == before;
        if (!placed)
            LayoutPanel();
        return;
    }
    // A slot not made yet keeps the picture (and takes its size, as a slot
    // does) until it is made.
    const int before = EntryWidth(i, e.Height);
    e.Image = image;
    if (image.Get()) {
        e.ImageWidth = static_cast<int>(image->width);
        e.ImageHeight = static_cast<int>(image->height);
    }
    const bool placed = UpdateLock == 0 && !BusyLayout && !RepaintPending && EntryWidth(i, e.Height) == before;
    if (!placed)
        LayoutPanel();
}

// There is no separate selection flag: a slot is selected when its border has the selected colour.
// This works because the two colour setters refuse to make both colours equal.
bool TRQImageSlotList::GetSelected(int slotIndex)
{
    if (!CheckIndex(slotIndex, "GetSelected", "index="))
        return false;
    const TEntry& e = Slots[static_cast<std::size_t>(slotIndex)];
    return (e.Widget ? e.Widget->GetBorderColor() : e.BorderColor) == SelectedBorderColor;
}

// Needs no layout, since the border's colour plays no part in the width.
void TRQImageSlotList::SetSelected(int slotIndex, bool selected)
{
    if (!CheckIndex(slotIndex, "SetSelected", "index="))
        return;
    TEntry& e = Slots[static_cast<std::size_t>(slotIndex)];
    const TColor color = selected ? SelectedBorderColor : UnselectedBorderColor;
    if (e.Widget)
        e.Widget->SetBorderColor(color);
    else
        e.BorderColor = color;
}

// Like the other per-slot accessors, reads the widget if there is one and the entry otherwise.
bool TRQImageSlotList::GetMarked(int slotIndex)
{
    if (!CheckIndex(slotIndex, "GetMarked", "index="))
        return false;
    const TEntry& e = Slots[static_cast<std::size_t>(slotIndex)];
    return e.Widget ? e.Widget->GetShowMarker() : e.ShowMarker;
}

void TRQImageSlotList::SetMarked(int slotIndex, bool marked)
{
    if (!CheckIndex(slotIndex, "SetMarked", "index="))
        return;
    TEntry& e = Slots[static_cast<std::size_t>(slotIndex)];
    if (e.Widget)
        e.Widget->SetShowMarker(marked);
    else
        e.ShowMarker = marked;
}

void TRQImageSlotList::SetInfoText(int slotIndex, const std::string& text)
{
    if (!CheckIndex(slotIndex, "SetInfoText", "index="))
        return;
    TEntry& e = Slots[static_cast<std::size_t>(slotIndex)];
    if (e.Widget) {
        e.Widget->SetInfoText(text);
    } else {
        e.InfoText = text;
        e.HasInfoText = true;
        // Makes the cached width stale; without it EntryWidth would return the width of the old
        // text.
        ++e.TextGeneration;
    }
    LayoutPanel();
}

// The message is no input to EntryWidth for an unmade slot, so unlike SetInfoText this starts no
// layout.
void TRQImageSlotList::SetMessage(int slotIndex, const std::string& text)
{
    if (!CheckIndex(slotIndex, "SetMessage", "index="))
        return;
    TEntry& e = Slots[static_cast<std::size_t>(slotIndex)];
    if (e.Widget)
        e.Widget->SetMessage(text);
    else
        e.Message = text;
}

void TRQImageSlotList::SetMessageExt(int slotIndex, const std::string& text)
{
    if (!CheckIndex(slotIndex, "SetMessageExt", "index="))
        return;
    TEntry& e = Slots[static_cast<std::size_t>(slotIndex)];
    if (e.Widget)
        e.Widget->SetMessageExt(text);
    else
        e.MessageExt = text;
}

void TRQImageSlotList::SetHintText(int slotIndex, const std::string& text)
{
    if (!CheckIndex(slotIndex, "SetHintText", "index="))
        return;
    TEntry& e = Slots[static_cast<std::size_t>(slotIndex)];
    if (e.Widget)
        e.Widget->SetHintText(text);
    else
        e.HintText = text;
}

void TRQImageSlotList::SetSlotColorMode(int slotIndex, TRQSlotColorMode mode)
{
    if (!CheckIndex(slotIndex, "SetSlotColorMode", "index="))
        return;
    TEntry& e = Slots[static_cast<std::size_t>(slotIndex)];
    if (e.Widget)
        e.Widget->SetColorMode(mode);
    else
        e.ColorMode = mode;
}

// Hands over the current slot count, so the group's start is tied to how many slots exist at this
// moment; call it before adding the group's slots.
int TRQImageSlotList::BeginSlotGroup() { return SlotGroups.Begin(GetSlotCount()); }

// A negative result starts no layout, but RepaintPending stays set and the next layout repaints.
int TRQImageSlotList::EndSlotGroup()
{
    RepaintPending = true;
    const int result = SlotGroups.End(GetSlotCount());
    if (result >= 0)
        LayoutPanel();
    return result;
}

// The flags live in the widgets and have no counterpart in an entry, so going through the made
// slots is enough.
void TRQImageSlotList::ClearSlotFlags()
{
    for (TRQImageSlot* slot : MadeSlots()) {
        slot->SelectionFlag = false;
        slot->IgnoreFlag = false;
    }
}

// Calls nest: after two BeginUpdate calls the second EndUpdate lays out. One without a matching
// BeginUpdate is ignored, so the counter cannot drop below zero.
void TRQImageSlotList::EndUpdate()
{
    if (UpdateLock > 0 && --UpdateLock == 0)
        LayoutPanel();
}

// Works out all places first and then applies them, to widgets directly and to unmade entries as
// stored numbers. Calls made while updates are held back are dropped, and EndUpdate makes up for
// them with one layout.
void TRQImageSlotList::LayoutPanel()
{
    if (BusyLayout || UpdateLock > 0)
        return;
    BusyLayout = true;
    try {
        std::vector<TRQSlotPlace> places;
        MeasureTitle();
        const int title = TitleWidthCache;
        LastContentWidth = LayoutSlotStrip(
            GetSlotCount(), SlotGroups, true, ShowTitle, TitleLineHeight(), height(), SlotSpacing,
            parentWidget() != nullptr, title, TitlePosition,
            [this](int i, int h) { return EntryWidth(static_cast<std::size_t>(i), h); }, nullptr, places);
        bool moved = false;
        for (std::size_t i = 0; i < places.size(); ++i) {
            TEntry& e = Slots[i];
            if (e.Widget) {
                // PlaceSlot stands to the left of || on purpose: with moved first, every widget
                // after the first one that moved would be left unplaced.
                moved = e.Widget->PlaceSlot(places[i].Left, places[i].Top, std::max(places[i].Height, 0)) || moved;
            } else if (e.Left != places[i].Left || e.Top != places[i].Top || e.Height != places[i].Height) {
                e.Left = places[i].Left;
                e.Top = places[i].Top;
                e.Height = places[i].Height;
                moved = true;
            }
        }
        // Resizing can bring resizeEvent back in; BusyLayout is still set then, so no second
        // layout starts.
        if (width() != LastContentWidth)
            resize(LastContentWidth, height());
        // The panel paints only its title and the group frames; a slot
        // repaints itself.
        if (moved || RepaintPending)
            update();
        RepaintPending = false;
    } catch (...) {
    }
    BusyLayout = false;
    // Has to follow the reset of BusyLayout, as MakeSlotsInView returns at once while it is set.
    MakeSlotsInView();
}

// OnResize runs before the layout, so changes the handler makes to the strip are taken into it. It
// is also called for the resizes LayoutPanel itself causes, so a handler must expect those.
void TRQImageSlotList::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (OnResize)
        OnResize(this);
    if (!BusyLayout)
        LayoutPanel();
}

void TRQImageSlotList::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (ShowTitle) {
        painter.setPen(palette().color(QPalette::WindowText));
        // drawText takes the y of the baseline, so the font's ascent puts the top of the text at
        // the panel's upper edge.
        painter.drawText(TitlePosition, QFontMetrics(font()).ascent(), QString::fromStdString(Title));
    }
    QPen pen(QColor(0, 255, 0));
    pen.setWidth(4);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const auto& items = SlotGroups.Items();
    for (std::size_t g = 0; g < items.size(); ++g) {
        if (!SlotGroups.IsClosed(g))
            continue;
        // SlotRect gives an empty rectangle at 0,0 for an index out of range, which would stretch
        // the frame to the panel's corner.
        if (items[g].first < 0 || items[g].first >= GetSlotCount() || items[g].second < 0 ||
            items[g].second >= GetSlotCount())
            continue;
        const QRect first = SlotRect(items[g].first);
        const QRect last = SlotRect(items[g].second);
        // One frame spans the group from the first slot's top left to the last slot's bottom
        // right. With a first slot at (10, 20) and a last one at (220, 20) sized 90 by 80, the
        // right edge is at 310 and the bottom at 100.
        const QPoint points[4] = {{first.x(), first.y()},
                                  {first.x(), last.y() + last.height()},
                                  {last.x() + last.width(), last.y() + last.height()},
                                  {last.x() + last.width(), first.y()}};
        painter.drawPolygon(points, 4);
    }
}

// Notifies the owner; the selection itself changes in SlotClick.
void TRQImageSlotList::SlotMouseDown(TRQImageSlot* slot)
{
    const int index = IndexOf(slot);
    if (index < 0) {
        Report("Unknown slot clicked.", 1, "SlotClickOrMouseDown", "", true);
        return;
    }
    bool toggle = AutoSelect;
    if (OnSlotMouseDown)
        OnSlotMouseDown(this, index, toggle);
}

// The handler runs before the selection changes and can set toggle to false to keep it as it is. A
// click on a selected slot deselects it; with MultipleSelection off, selecting one first deselects
// the rest.
void TRQImageSlotList::SlotClick(TRQImageSlot* slot)
{
    const int index = IndexOf(slot);
    if (index < 0) {
        Report("Unknown slot clicked.", 1, "SlotClickOrMouseDown", "", true);
        return;
    }
    bool toggle = AutoSelect;
    if (OnSlotClick)
        OnSlotClick(this, index, toggle);
    // The handler may have deleted slots, so the index is compared with the count again.
    if (!toggle || index >= GetSlotCount())
        return;
    if (GetSelected(index)) {
        SetSelected(index, false);
    } else {
        if (!MultipleSelection) {
            for (int i = 0; i < GetSlotCount(); ++i)
                SetSelected(i, false);
        }
        SetSelected(index, true);
    }
}

// Selects the slot before the handler runs, whatever AutoSelect says, and leaves the other slots'
// selection alone.
void TRQImageSlotList::SlotDblClick(TRQImageSlot* slot)
{
    const int index = IndexOf(slot);
    if (index < 0) {
        Report("Unknown slot clicked.", 1, "SlotDblClicked", "", true);
        return;
    }
    SetSelected(index, true);
    if (OnSlotDblClick)
        OnSlotDblClick(this, index);
}

// RepaintPending is not needed here: slots that move make the layout repaint.
void TRQImageSlotList::SetSlotSpacing(int value)
{
    if (value == SlotSpacing)
        return;
    SlotSpacing = value;
    LayoutPanel();
}

void TRQImageSlotList::SetShowTitle(bool value)
{
    if (value == ShowTitle)
        return;
    ShowTitle = value;
    // The panel paints the title itself, and the layout may find no slot moved, so the repaint is
    // asked for explicitly.
    RepaintPending = true;
    LayoutPanel();
}

void TRQImageSlotList::SetTitle(const std::string& value)
{
    if (value == Title)
        return;
    Title = value;
    TitleMeasured = false;
    RepaintPending = true;
    LayoutPanel();
}

void TRQImageSlotList::SetTitlePosition(int value)
{
    if (value == TitlePosition)
        return;
    TitlePosition = value;
    LayoutPanel();
}

// Widgets get the new width before the layout, which asks them how wide they are; unmade slots
// follow through the strip's setting in EntryWidth.
void TRQImageSlotList::SetSlotBorderWidth(int value)
{
    if (value == SlotBorderWidth)
        return;
    SlotBorderWidth = value;
    for (TRQImageSlot* slot : MadeSlots())
        slot->SetBorderWidth(value);
    LayoutPanel();
}

// Equal colours are refused because every slot would then read as selected.
void TRQImageSlotList::SetSelectedBorderColor(TColor value)
{
    if (value == SelectedBorderColor)
        return;
    if (value == UnselectedBorderColor) {
        Report("Colors for selected and unselected slots cannot be same.", 2, "SetSelectedBorderColor",
               "value=0x" + SlotColorHex(value), false);
        return;
    }
    // Recolours the selected slots by comparing with the old colour, so the member is replaced
    // after the loop. Replaced earlier, no slot would match and the selection would be lost.
    for (TEntry& e : Slots) {
        if (e.Widget && e.Widget->GetBorderColor() == SelectedBorderColor)
            e.Widget->SetBorderColor(value);
        else if (!e.Widget && e.BorderColor == SelectedBorderColor)
            e.BorderColor = value;
    }
    SelectedBorderColor = value;
}

// The mirror of SetSelectedBorderColor, with the same order of loop and assignment. Slots added
// later start with this colour, that is, unselected.
void TRQImageSlotList::SetUnselectedBorderColor(TColor value)
{
    if (value == UnselectedBorderColor)
        return;
    if (value == SelectedBorderColor) {
        Report("Colors for selected and unselected slots cannot be same.", 2, "SetUnselectedBorderColor",
               "value=0x" + SlotColorHex(value), false);
        return;
    }
    for (TEntry& e : Slots) {
        if (e.Widget && e.Widget->GetBorderColor() == UnselectedBorderColor)
            e.Widget->SetBorderColor(value);
        else if (!e.Widget && e.BorderColor == UnselectedBorderColor)
            e.BorderColor = value;
    }
    UnselectedBorderColor = value;
}

// The info location is one of the inputs to a slot's width, hence the layout.
void TRQImageSlotList::SetInfoLocation(TRQInfoLocation value)
{
    if (value == InfoLocation)
        return;
    InfoLocation = value;
    for (TRQImageSlot* slot : MadeSlots())
        slot->SetInfoLocation(value);
    LayoutPanel();
}

// The marker does not enter into the width worked out by EntryWidth, so the widgets are updated
// without a layout.
void TRQImageSlotList::SetMarkerSize(int value)
{
    if (value == MarkerSize)
        return;
    MarkerSize = value;
    for (TRQImageSlot* slot : MadeSlots())
        slot->SetMarkerSize(value);
}

void TRQImageSlotList::SetMarkerColor(TColor value)
{
    if (value == MarkerColor)
        return;
    MarkerColor = value;
    for (TRQImageSlot* slot : MadeSlots())
        slot->SetMarkerColor(value);
}

void TRQImageSlotList::SetSlotBackgroundColor(TColor value)
{
    if (value == SlotBackgroundColor)
        return;
    SlotBackgroundColor = value;
    for (TRQImageSlot* slot : MadeSlots())
        slot->SetBackgroundColor(value);
}

void TRQImageSlotList::SetEmptySlotColor(TColor value)
{
    if (value == EmptySlotColor)
        return;
    EmptySlotColor = value;
    for (TRQImageSlot* slot : MadeSlots())
        slot->SetEmptySlotColor(value);
}

// The helper takes both limits by reference and may change either, so both are compared with their
// old values and both are passed on to the widgets.
void TRQImageSlotList::SetTextMinSize(int value)
{
    const int oldMin = TextMinSize, oldMax = TextMaxSize;
    SetTextMinSizeBounded(TextMinSize, TextMaxSize, value);
    if (oldMin == TextMinSize && oldMax == TextMaxSize)
        return;
    for (TRQImageSlot* slot : MadeSlots()) {
        slot->SetTextMinSize(TextMinSize);
        slot->SetTextMaxSize(TextMaxSize);
    }
}

void TRQImageSlotList::SetTextMaxSize(int value)
{
    const int oldMin = TextMinSize, oldMax = TextMaxSize;
    SetTextMaxSizeBounded(TextMinSize, TextMaxSize, value);
    if (oldMin == TextMinSize && oldMax == TextMaxSize)
        return;
    for (TRQImageSlot* slot : MadeSlots()) {
        slot->SetTextMaxSize(TextMaxSize);
        slot->SetTextMinSize(TextMinSize);
    }
}

void TRQImageSlotList::SetMaxWHRatio(double value)
{
    // Clamping comes before the comparison, so a value outside the range that ends up at the
    // current ratio counts as no change.
    value = ClampMaxWHRatio(value);
    if (value == MaxWHRatio)
        return;
    MaxWHRatio = value;
    for (TRQImageSlot* slot : MadeSlots())
        slot->SetMaxWHRatio(value);
}

// Each widget holds its own copy of the handler, so a new one has to be handed out again; unmade
// slots get it in NewSlotWidget. An empty handler brings back the dialog in Report.
void TRQImageSlotList::SetOnError(std::function<void(void*, TRQError&)> handler)
{
    OnError = std::move(handler);
    for (TRQImageSlot* slot : MadeSlots())
        slot->OnError = OnError;
}
