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

TRQImageSlotList::TRQImageSlotList(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(false);
    LayoutPanel();
}

TRQImageSlotList::~TRQImageSlotList()
{
    for (TRQImageSlot* slot : Slots) {
        slot->OnMouseDown = nullptr;
        slot->OnClick = nullptr;
        slot->OnDblClick = nullptr;
    }
}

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

bool TRQImageSlotList::CheckIndex(int slotIndex, const char* function, const char* detailsName)
{
    if (slotIndex >= 0 && slotIndex < GetSlotCount())
        return true;
    Report("Illegal slot index.", 2, function, std::string(detailsName) + std::to_string(slotIndex), false);
    return false;
}

TRQImageSlot* TRQImageSlotList::Slot(int slotIndex) const
{
    return slotIndex >= 0 && slotIndex < GetSlotCount() ? Slots[static_cast<std::size_t>(slotIndex)] : nullptr;
}

int TRQImageSlotList::IndexOf(TRQImageSlot* slot) const
{
    for (std::size_t i = 0; i < Slots.size(); ++i) {
        if (Slots[i] == slot)
            return static_cast<int>(i);
    }
    return -1;
}

int TRQImageSlotList::TitleLineHeight() const
{
    MeasureTitle();
    return TitleHeightCache;
}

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
    std::string key = f.key().toStdString();
    key += '\n';
    key += Title;
    auto found = measures.find(key);
    if (found == measures.end()) {
        const QFontMetrics metrics(f);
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

void TRQImageSlotList::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        TitleMeasured = false;
    QWidget::changeEvent(event);
}

int TRQImageSlotList::AddSlot(int imageWidth, int imageHeight)
{
    TRQImageSlot* slot = nullptr;
    try {
        slot = new TRQImageSlot(this, ColorMode);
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
        slot->show();
    } catch (const std::exception& e) {
        delete slot;
        Report("Cannot create a new slot.", 2, "AddSlot", std::string("VCL exception: ") + e.what(), true);
        return -1;
    } catch (...) {
        delete slot;
        Report("Cannot create a new slot.", 2, "AddSlot", "", true);
        return -1;
    }
    Slots.push_back(slot);
    LayoutPanel();
    return GetSlotCount() - 1;
}

bool TRQImageSlotList::DeleteSlot(int slotIndex)
{
    RepaintPending = true;
    if (!CheckIndex(slotIndex, "DeleteSlot", "slotindex="))
        return false;
    TRQImageSlot* slot = Slots[static_cast<std::size_t>(slotIndex)];
    Slots.erase(Slots.begin() + slotIndex);
    delete slot;
    SlotGroups.AdjustForDelete(slotIndex);
    LayoutPanel();
    return true;
}

bool TRQImageSlotList::Clear()
{
    RepaintPending = true;
    while (!Slots.empty()) {
        TRQImageSlot* slot = Slots.front();
        Slots.erase(Slots.begin());
        delete slot;
    }
    SlotGroups.Clear();
    LayoutPanel();
    return true;
}

bool TRQImageSlotList::SetImage(int& slotIndex, const CSafePtr<CImage>& image)
{
    if (slotIndex < 0) {
        for (std::size_t i = 0; i < Slots.size(); ++i) {
            if (Slots[i]->IsEmpty()) {
                slotIndex = static_cast<int>(i);
                PlacePicture(Slots[i], image);
                return true;
            }
        }
        Report("No empty slots available.", 1, "SetImage", "slotcount=" + std::to_string(GetSlotCount()), true);
        return false;
    }
    if (slotIndex >= GetSlotCount()) {
        Report("Illegal slot index.", 2, "SetImage", "slotindex=" + std::to_string(slotIndex), false);
        return false;
    }
    CSafePtr<CImage> shown = image;
    if (image.Get() && image->frameCount > 1)
        shown = GetImageThumbnailFrame(image);
    PlacePicture(Slots[static_cast<std::size_t>(slotIndex)], shown);
    return true;
}

void TRQImageSlotList::PlacePicture(TRQImageSlot* slot, const CSafePtr<CImage>& image)
{
    // A picture that leaves its slot as wide as it stands moves no slot of a
    // strip laid out already: the strip keeps its places. Laying the whole
    // strip out for every picture of a long row cost the row's length each.
    const int height = slot->height();
    const int before = slot->WidthForHeight(height);
    slot->SetImage(image);
    const bool placed = UpdateLock == 0 && !BusyLayout && !RepaintPending && slot->width() == before &&
                        slot->Layout().SlotWidth == before && slot->WidthForHeight(height) == before;
    if (!placed)
        LayoutPanel();
}

bool TRQImageSlotList::GetSelected(int slotIndex)
{
    if (!CheckIndex(slotIndex, "GetSelected", "index="))
        return false;
    return Slots[static_cast<std::size_t>(slotIndex)]->GetBorderColor() == SelectedBorderColor;
}

void TRQImageSlotList::SetSelected(int slotIndex, bool selected)
{
    if (!CheckIndex(slotIndex, "SetSelected", "index="))
        return;
    Slots[static_cast<std::size_t>(slotIndex)]->SetBorderColor(selected ? SelectedBorderColor : UnselectedBorderColor);
}

bool TRQImageSlotList::GetMarked(int slotIndex)
{
    if (!CheckIndex(slotIndex, "GetMarked", "index="))
        return false;
    return Slots[static_cast<std::size_t>(slotIndex)]->GetShowMarker();
}

void TRQImageSlotList::SetMarked(int slotIndex, bool marked)
{
    if (!CheckIndex(slotIndex, "SetMarked", "index="))
        return;
    Slots[static_cast<std::size_t>(slotIndex)]->SetShowMarker(marked);
}

void TRQImageSlotList::SetInfoText(int slotIndex, const std::string& text)
{
    if (!CheckIndex(slotIndex, "SetInfoText", "index="))
        return;
    Slots[static_cast<std::size_t>(slotIndex)]->SetInfoText(text);
    LayoutPanel();
}

void TRQImageSlotList::SetMessage(int slotIndex, const std::string& text)
{
    if (!CheckIndex(slotIndex, "SetMessage", "index="))
        return;
    Slots[static_cast<std::size_t>(slotIndex)]->SetMessage(text);
}

void TRQImageSlotList::SetMessageExt(int slotIndex, const std::string& text)
{
    if (!CheckIndex(slotIndex, "SetMessageExt", "index="))
        return;
    Slots[static_cast<std::size_t>(slotIndex)]->SetMessageExt(text);
}

void TRQImageSlotList::SetHintText(int slotIndex, const std::string& text)
{
    if (!CheckIndex(slotIndex, "SetHintText", "index="))
        return;
    Slots[static_cast<std::size_t>(slotIndex)]->SetHintText(text);
}

void TRQImageSlotList::SetSlotColorMode(int slotIndex, TRQSlotColorMode mode)
{
    if (!CheckIndex(slotIndex, "SetSlotColorMode", "index="))
        return;
    Slots[static_cast<std::size_t>(slotIndex)]->SetColorMode(mode);
}

int TRQImageSlotList::BeginSlotGroup() { return SlotGroups.Begin(GetSlotCount()); }

int TRQImageSlotList::EndSlotGroup()
{
    RepaintPending = true;
    const int result = SlotGroups.End(GetSlotCount());
    if (result >= 0)
        LayoutPanel();
    return result;
}

void TRQImageSlotList::ClearSlotFlags()
{
    for (TRQImageSlot* slot : Slots) {
        slot->SelectionFlag = false;
        slot->IgnoreFlag = false;
    }
}

void TRQImageSlotList::EndUpdate()
{
    if (UpdateLock > 0 && --UpdateLock == 0)
        LayoutPanel();
}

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
            [this](int i, int h) { return Slots[static_cast<std::size_t>(i)]->WidthForHeight(h); }, nullptr, places);
        bool moved = false;
        for (std::size_t i = 0; i < places.size(); ++i) {
            moved = Slots[i]->PlaceSlot(places[i].Left, places[i].Top, std::max(places[i].Height, 0)) || moved;
        }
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
}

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
        TRQImageSlot* first = Slot(items[g].first);
        TRQImageSlot* last = Slot(items[g].second);
        if (!first || !last)
            continue;
        const QPoint points[4] = {{first->x(), first->y()},
                                  {first->x(), last->y() + last->height()},
                                  {last->x() + last->width(), last->y() + last->height()},
                                  {last->x() + last->width(), first->y()}};
        painter.drawPolygon(points, 4);
    }
}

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

void TRQImageSlotList::SetSlotBorderWidth(int value)
{
    if (value == SlotBorderWidth)
        return;
    SlotBorderWidth = value;
    for (TRQImageSlot* slot : Slots)
        slot->SetBorderWidth(value);
    LayoutPanel();
}

void TRQImageSlotList::SetSelectedBorderColor(TColor value)
{
    if (value == SelectedBorderColor)
        return;
    if (value == UnselectedBorderColor) {
        Report("Colors for selected and unselected slots cannot be same.", 2, "SetSelectedBorderColor",
               "value=0x" + SlotColorHex(value), false);
        return;
    }
    for (TRQImageSlot* slot : Slots) {
        if (slot->GetBorderColor() == SelectedBorderColor)
            slot->SetBorderColor(value);
    }
    SelectedBorderColor = value;
}

void TRQImageSlotList::SetUnselectedBorderColor(TColor value)
{
    if (value == UnselectedBorderColor)
        return;
    if (value == SelectedBorderColor) {
        Report("Colors for selected and unselected slots cannot be same.", 2, "SetUnselectedBorderColor",
               "value=0x" + SlotColorHex(value), false);
        return;
    }
    for (TRQImageSlot* slot : Slots) {
        if (slot->GetBorderColor() == UnselectedBorderColor)
            slot->SetBorderColor(value);
    }
    UnselectedBorderColor = value;
}

void TRQImageSlotList::SetInfoLocation(TRQInfoLocation value)
{
    if (value == InfoLocation)
        return;
    InfoLocation = value;
    for (TRQImageSlot* slot : Slots)
        slot->SetInfoLocation(value);
    LayoutPanel();
}

void TRQImageSlotList::SetMarkerSize(int value)
{
    if (value == MarkerSize)
        return;
    MarkerSize = value;
    for (TRQImageSlot* slot : Slots)
        slot->SetMarkerSize(value);
}

void TRQImageSlotList::SetMarkerColor(TColor value)
{
    if (value == MarkerColor)
        return;
    MarkerColor = value;
    for (TRQImageSlot* slot : Slots)
        slot->SetMarkerColor(value);
}

void TRQImageSlotList::SetSlotBackgroundColor(TColor value)
{
    if (value == SlotBackgroundColor)
        return;
    SlotBackgroundColor = value;
    for (TRQImageSlot* slot : Slots)
        slot->SetBackgroundColor(value);
}

void TRQImageSlotList::SetEmptySlotColor(TColor value)
{
    if (value == EmptySlotColor)
        return;
    EmptySlotColor = value;
    for (TRQImageSlot* slot : Slots)
        slot->SetEmptySlotColor(value);
}

void TRQImageSlotList::SetTextMinSize(int value)
{
    const int oldMin = TextMinSize, oldMax = TextMaxSize;
    SetTextMinSizeBounded(TextMinSize, TextMaxSize, value);
    if (oldMin == TextMinSize && oldMax == TextMaxSize)
        return;
    for (TRQImageSlot* slot : Slots) {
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
    for (TRQImageSlot* slot : Slots) {
        slot->SetTextMaxSize(TextMaxSize);
        slot->SetTextMinSize(TextMinSize);
    }
}

void TRQImageSlotList::SetMaxWHRatio(double value)
{
    value = ClampMaxWHRatio(value);
    if (value == MaxWHRatio)
        return;
    MaxWHRatio = value;
    for (TRQImageSlot* slot : Slots)
        slot->SetMaxWHRatio(value);
}

void TRQImageSlotList::SetOnError(std::function<void(void*, TRQError&)> handler)
{
    OnError = std::move(handler);
    for (TRQImageSlot* slot : Slots)
        slot->OnError = OnError;
}
