/*
 * Keeps a list of slot widgets over a background widget and hands each template-wide setting to
 * the slots in that list. Slots come in through NewSlot, either from a list of records or one at a
 * time, get their callbacks from WireSlot and leave the list through ForgetSlot. The stored mode
 * and display flags are applied again after slots are added, because a new slot has not received
 * them yet. Events in a slot come back through the ChildSlot relays, which call the owner's
 * handler if one is set. Slots are numbered from 1 by their place in the list.
 */
#include "fullmouth/qt/RQTemplate.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "fullmouth/TemplateGeometry.h"
#include "image/Image.h"
#include "image/paint/DrawImage.h"

namespace {

// The design picture in orientation 5: 300 x 200 on light grey; the sensor
// (dark grey, rounded, cable to the left, round mark upper right) or the
// imaging plate (light blue, right of the middle, black dot lower right).
QImage BaseSensorPicture(int set)
{
    QImage picture(300, 200, QImage::Format_RGB888);
    picture.fill(QColor(211, 211, 211));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    if (set == 0) {
        painter.setPen(QPen(QColor(60, 60, 60), 6));
        painter.drawLine(20, 100, 80, 100);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(80, 80, 80));
        painter.drawRoundedRect(QRectF(70, 45, 170, 110), 22, 22);
        painter.setBrush(QColor(230, 230, 230));
        painter.drawEllipse(QPointF(215, 68), 10, 10);
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(150, 200, 240));
        painter.drawRoundedRect(QRectF(130, 40, 150, 120), 16, 16);
        painter.setBrush(Qt::black);
        painter.drawEllipse(QPointF(262, 143), 5, 5);
    }
    return picture;
}

}  // namespace

QImage MakeSensorDesignImage(int set, unsigned orientation)
{
    const QImage base = BaseSensorPicture(set);
    CImage image(static_cast<unsigned>(base.width()), static_cast<unsigned>(base.height()), 8, 3, CImage::TypeColour);
    for (int y = 0; y < base.height(); ++y) {
        // QImage pads its scan lines to a multiple of four bytes, while the target offset steps by
        // exactly width * 3, so the rows are copied one by one. At 300 pixels a row is 900 bytes,
        // and row 2 starts at byte 1800.
        std::copy_n(base.constScanLine(y), base.width() * 3,
                    image.GetFrameBuffer(0) + static_cast<std::size_t>(y) * base.width() * 3);
    }
    // Writing the field only labels the pixels with the orientation they were drawn in.
    // SetOrientation then starts from that label, so the two steps cannot change places.
    image.orientation = 5;
    try {
        image.SetOrientation(orientation);
    } catch (...) {
        // A code that cannot be reached gives a null picture, so no exception leaves the building
        // of the shared array below.
        return QImage();
    }
    // copy() makes a deep copy, so the result does not depend on the local image, which is
    // destroyed on return.
    return ImageToQImage(&image).copy();
}

namespace {

// The sensor pictures of both sets in every orientation, drawn once: every
// template shows the same ones (the pictures share their pixels).
const std::array<TRQSensorImageSet, 2>& SensorDesignImages()
{
    // The lambda runs on the first call only and makes 2 x 8 = 16 pictures; later calls return the
    // same array.
    static const std::array<TRQSensorImageSet, 2> images = [] {
        std::array<TRQSensorImageSet, 2> made;
        for (int set = 0; set < 2; ++set) {
            for (int code = 7; code >= 0; --code) {
                made[static_cast<std::size_t>(set)][static_cast<std::size_t>(code)] =
                    MakeSensorDesignImage(set, static_cast<unsigned>(code));
            }
        }
        return made;
    }();
    return images;
}

}  // namespace

// Slots are given pointers into the SensorImages member, not into the static array, so such a
// pointer is good only as long as this template lives.
TRQTemplate::TRQTemplate(QWidget* parent) : QWidget(parent), SensorImages(SensorDesignImages())
{
    Background = new TRQTemplateBackGround(this);
    Background->SetBackGroundColor(BackGroundColor);
}

// QWidget's destructor would delete the child slots too, but only after the Slots list itself was
// destroyed, and ForgetSlot needs that list.
TRQTemplate::~TRQTemplate()
{
    // The slots report their end to a template that is still whole.
    DeleteAllSlots();
}

// Takes the slot out of the list without deleting it; a slot that is not listed changes nothing.
// Later slots move up one number: when the first of three goes, the second becomes number 1.
void TRQTemplate::ForgetSlot(TRQTemplateSlot* slot)
{
    Slots.erase(std::remove(Slots.begin(), Slots.end(), slot), Slots.end());
}

// The slot enters the list without the callbacks of WireSlot, so the colours and pictures set here
// are not reported through them. The template is its Qt parent.
TRQTemplateSlot* TRQTemplate::NewSlot()
{
    auto* slot = new TRQTemplateSlot(this);
    Slots.push_back(slot);
    slot->SetBackGroundColor(DefaultSlotBackGroundColor);
    slot->SetSlotColor(DefaultSlotColor);
    slot->SetSensorImageSet(GetActiveSensorImageSet());
    // A child widget made after its parent was shown stays hidden until it is shown itself.
    slot->show();
    return slot;
}

// Both callers wire a slot after its type, place or node is set and before SetActive(true), so the
// activation is reported but the setup is not.
void TRQTemplate::WireSlot(TRQTemplateSlot* slot)
{
    slot->OnActivate = [this](TRQTemplateSlot* s) { ChildSlotActivated(s); };
    slot->OnActivityChange = [this](TRQTemplateSlot* s) { ChildSlotActivityChanged(s); };
    slot->OnGuidRequest = [this](TRQTemplateSlot* s, std::string& guid) { ChildSlotGuidRequest(s, guid); };
    slot->Dressing()->OnTextDraw = [this](TRQTemplateSlot* s, std::string& text) {
        // The number is looked up at each drawing, so it stays right when an earlier slot is
        // deleted. A slot outside the list gives -1 and its text is left as it was.
        const int index = GetSlotIndex(s);
        if (index > 0) {
            text = std::to_string(index);
        }
    };
}

void TRQTemplate::SetXml(const std::string& xml) { SetRecords(ReadTemplateXml(xml)); }

// Replaces the slots. A count error is reported but does not stop the load: whatever slots were
// read are still built.
void TRQTemplate::SetRecords(const TRQTemplateReadResult& read)
{
    DeleteAllSlots();
    if (read.CountError) {
        HandleErrorMessage(
            TRQError("Couldn't read number of template slots", 0, "TRQTemplate", "SetXml", "SlotCount == ?", true));
    }
    // Painting is held back so that the half-built template does not show while slots are made and
    // moved.
    setUpdatesEnabled(false);
    const std::string empty;
    for (const TRQSlotRecord& record : read.Slots) {
        TRQTemplateSlot* slot = NewSlot();
        slot->SetSlotNode(*WriteSlotRecord(record, empty));
        WireSlot(slot);
        // An activation that is reported makes ChildSlotActivated switch the other slots off, so
        // after three records the third is the active one, until SetMode clears it in tmNormal.
        slot->SetActive(true);
    }
    ApplyRelativePositions();
    // The setters are called with the values already stored; this is how the new slots learn the
    // mode and the flags.
    SetMode(Mode);
    SetShowDesignImages(ShowDesignImages);
    SetShowSlotTitle(ShowSlotTitle);
    SetShowSlotNumbers(ShowSlotNumbers);
    setUpdatesEnabled(true);
    update();
}

std::string TRQTemplate::GetXml()
{
    std::vector<TRQSlotRecord> records;
    std::vector<std::string> guids;
    for (TRQTemplateSlot* slot : Slots) {
        // Only in edit mode does a widget's geometry stand for its place in the template. In
        // normal mode the slots are fitted to the control, and reading them back would overwrite
        // the stored places.
        if (Mode == tmEditTemplate) {
            slot->UpdateRelativePosition();
        }
        // Both lists grow together, so the same index means the same slot in each.
        records.push_back(slot->Record());
        guids.push_back(slot->GetGuid());
    }
    return WriteTemplateXml(records, guids);
}

TRQTemplateSlot* TRQTemplate::AddSlot(TRQSlotType type)
{
    TRQTemplateSlot* slot = NewSlot();
    slot->SetSlotType(type);
    // Types above 4 get no default place or hint and keep what the new slot came with.
    if (static_cast<int>(type) <= 4) {
        slot->SetRelativeRect(DefaultSlotRect(type));
        slot->SetSlotHint(DefaultSlotHint(type));
    }
    WireSlot(slot);
    slot->SetActive(true);
    // This also places the new slot, since SetMode applies every relative position. In tmNormal it
    // takes back the activation made just before.
    SetMode(Mode);
    SetShowDesignImages(ShowDesignImages);
    SetShowSlotTitle(ShowSlotTitle);
    SetShowSlotNumbers(ShowSlotNumbers);
    return slot;
}

// Returns false for a number outside 1..n. The numbers of later slots drop by one, so an index
// kept from before the call may then mean another slot.
bool TRQTemplate::DeleteSlot(int index)
{
    TRQTemplateSlot* slot = GetSlot(index);
    if (!slot) {
        return false;
    }
    slot->DetachControls();
    delete slot;
    update();
    return true;
}

bool TRQTemplate::DeleteActiveSlot()
{
    const int index = GetActiveSlotIndex();
    // Without an active slot the index is -1 and nothing is deleted.
    const bool result = index > 0 && DeleteSlot(index);
    update();
    return result;
}

void TRQTemplate::DeleteAllSlots()
{
    // The loop ends because each destroyed slot removes itself from Slots through ForgetSlot. For
    // the same reason the front is fetched anew each time and no iterator is kept.
    while (!Slots.empty()) {
        TRQTemplateSlot* slot = Slots.front();
        slot->DetachControls();
        delete slot;
    }
}

// Number 1 is Slots[0]. Numbers such as 0, -1 or n + 1 give null, so the -1 of GetActiveSlotIndex
// can be passed straight in.
TRQTemplateSlot* TRQTemplate::GetSlot(int index) const
{
    return index >= 1 && index <= static_cast<int>(Slots.size()) ? Slots[static_cast<std::size_t>(index - 1)]
                                                                    : nullptr;
}

// The inverse of GetSlot: the element at offset 2 gives 3, and null or an unlisted slot gives -1.
int TRQTemplate::GetSlotIndex(const TRQTemplateSlot* slot) const
{
    if (!slot) {
        return -1;
    }
    const auto it = std::find(Slots.begin(), Slots.end(), slot);
    return it == Slots.end() ? -1 : static_cast<int>(it - Slots.begin()) + 1;
}

int TRQTemplate::GetActiveSlotIndex() const
{
    for (std::size_t k = 0; k < Slots.size(); ++k) {
        if (Slots[k]->GetActive()) {
            return static_cast<int>(k) + 1;
        }
    }
    return -1;
}

TRQTemplateSlot* TRQTemplate::GetActiveSlot() const { return GetSlot(GetActiveSlotIndex()); }

void TRQTemplate::UnselectAllSlots()
{
    for (TRQTemplateSlot* slot : Slots) {
        if (slot->GetActive()) {
            slot->SetActive(false);
        }
    }
}

void TRQTemplate::SetChildSlotToothMapTypes(int type)
{
    for (TRQTemplateSlot* slot : Slots) {
        slot->SetToothMapType(type);
    }
}

void TRQTemplate::ApplyRelativePositions()
{
    for (TRQTemplateSlot* slot : Slots) {
        slot->ApplyRelativePosition();
    }
}

TRQRelativeRect TRQTemplate::GetMinViewArea() const
{
    std::vector<TRQRelativeRect> rects;
    rects.reserve(Slots.size());
    for (const TRQTemplateSlot* slot : Slots) {
        rects.push_back(slot->GetRelativeRect());
    }
    // The :: is needed, as the plain name would find this member function, which takes no
    // arguments.
    return ::GetMinViewArea(rects);
}

// Every name other than "Vistrel" selects set 0, the sensor picture.
const TRQSensorImageSet* TRQTemplate::GetActiveSensorImageSet() const
{
    return &SensorImages[SensorImageSetName == "Vistrel" ? 1 : 0];
}

void TRQTemplate::SetSize(int width, int height) { resize(width, height); }

TRect TRQTemplate::GetSlotBounds(int n) const
{
    TRect bounds{};
    if (const TRQTemplateSlot* slot = GetSlot(n)) {
        const QRect g = slot->geometry();
        bounds.Left = g.left();
        bounds.Top = g.top();
        // Right and Bottom lie one past the last pixel: left 10 and width 50 give 60, where
        // QRect::right() would give 59. An unknown slot number leaves all four at zero.
        bounds.Right = g.left() + g.width();
        bounds.Bottom = g.top() + g.height();
    }
    return bounds;
}

void TRQTemplate::SetBackGroundColor(const QColor& colour)
{
    BackGroundColor = colour;
    Background->SetBackGroundColor(colour);
    update();
}

void TRQTemplate::SetGridColor(const QColor& colour) { Background->SetGridColor(colour); }

void TRQTemplate::SetOrigoColor(const QColor& colour) { Background->SetOrigoColor(colour); }

// Must do its work even when the value is unchanged, because SetRecords and AddSlot call it with
// the stored flag to bring new slots into line. The same holds for the title and number flags and
// for SetMode.
void TRQTemplate::SetShowDesignImages(bool value)
{
    ShowDesignImages = value;
    for (TRQTemplateSlot* slot : Slots) {
        slot->SetShowDesignImage(value);
    }
    update();
}

void TRQTemplate::SetShowSlotTitle(bool value)
{
    ShowSlotTitle = value;
    for (TRQTemplateSlot* slot : Slots) {
        slot->SetShowTitle(value);
    }
    update();
}

bool TRQTemplate::GetShowOrigo() const { return Background->GetShowOrigo(); }

void TRQTemplate::SetShowOrigo(bool value) { Background->SetShowOrigo(value); }

void TRQTemplate::SetShowSlotNumbers(bool value)
{
    ShowSlotNumbers = value;
    for (TRQTemplateSlot* slot : Slots) {
        slot->Dressing()->SetShowSlotNumber(value);
    }
    update();
}

void TRQTemplate::SetShowGrid(bool value)
{
    ShowGrid = value;
    Background->SetShowGrid(value);
    update();
}

void TRQTemplate::SetGridSize(int value)
{
    // Zero or a negative size is ignored and the former grid stays.
    if (value <= 0) {
        return;
    }
    GridSize = value;
    Background->SetGridSize(value);
    update();
}

void TRQTemplate::SetSensorImageSetName(const std::string& name)
{
    // Returning early is possible here because NewSlot gives each new slot the current picture set
    // itself.
    if (name == SensorImageSetName) {
        return;
    }
    SensorImageSetName = name;
    for (TRQTemplateSlot* slot : Slots) {
        slot->SetSensorImageSet(GetActiveSensorImageSet());
    }
}

void TRQTemplate::SetMode(TRQTemplateMode mode)
{
    Mode = mode;
    for (TRQTemplateSlot* slot : Slots) {
        slot->SetMode(mode);
        if (mode == tmNormal) {
            slot->SetActive(false);
        }
        // Comes after the slot has its mode, since the same relative rectangle is placed
        // differently in edit and in normal mode.
        slot->ApplyRelativePosition();
    }
}

void TRQTemplate::ChildSlotActivated(TRQTemplateSlot* slot)
{
    // The others are switched off before the owner is told, so its handler finds the new slot as
    // the active one.
    for (TRQTemplateSlot* other : Slots) {
        if (other != slot && other->GetActive()) {
            other->SetActive(false);
        }
    }
    if (OnSlotActivate) {
        OnSlotActivate(this);
    }
}

void TRQTemplate::ChildSlotActivityChanged(TRQTemplateSlot*)
{
    if (OnSlotActivityChange) {
        OnSlotActivityChange(this);
    }
}

void TRQTemplate::ChildSlotEdited(TRQTemplateSlot*)
{
    if (OnTemplateEdit) {
        OnTemplateEdit(this);
    }
}

// The slot's number is worked out at the time of the event, so it fits the list as it stands then.
void TRQTemplate::ChildSlotMouseDown(TRQTemplateSlot* slot, Qt::MouseButton button, Qt::MouseButtons buttons, int x,
                                     int y)
{
    if (OnSlotMouseDown) {
        OnSlotMouseDown(this, slot, GetSlotIndex(slot), button, buttons, x, y);
    }
}

void TRQTemplate::ChildSlotMouseUp(TRQTemplateSlot* slot, Qt::MouseButton button, Qt::MouseButtons buttons, int x,
                                   int y)
{
    if (OnSlotMouseUp) {
        OnSlotMouseUp(this, slot, GetSlotIndex(slot), button, buttons, x, y);
    }
}

void TRQTemplate::ChildSlotMouseMove(TRQTemplateSlot* slot, Qt::MouseButtons buttons, int x, int y)
{
    if (OnSlotMouseMove) {
        OnSlotMouseMove(this, slot, GetSlotIndex(slot), buttons, x, y);
    }
}

// The handler answers by writing into guid; without a handler the text stays as the slot passed
// it.
void TRQTemplate::ChildSlotGuidRequest(TRQTemplateSlot* slot, std::string& guid)
{
    if (OnSlotGuidRequest) {
        OnSlotGuidRequest(this, slot, GetSlotIndex(slot), guid);
    }
}

void TRQTemplate::ChildSlotDragOver(TRQTemplateSlot* slot, const QMimeData* source, bool& accept)
{
    // Refusal is the starting value, so a drag is taken only when a handler says so.
    accept = false;
    if (OnSlotDragOver) {
        OnSlotDragOver(this, slot, GetSlotIndex(slot), source, accept);
    }
}

void TRQTemplate::ChildSlotDragDrop(TRQTemplateSlot* slot, const QMimeData* source)
{
    if (OnSlotDragDrop) {
        OnSlotDragDrop(this, slot, GetSlotIndex(slot), source);
    }
}

void TRQTemplate::HandleErrorMessage(const TRQError& error)
{
    if (OnError) {
        OnError(this, error);
    }
    // Without a handler: the error dialog, which shows nothing for a silent
    // message (the only one the template raises).
}

void TRQTemplate::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The background fills the whole control and goes to the bottom of the stacking order, so that
    // it does not cover the slots. The slots are placed again because their geometry follows from
    // the control's size.
    Background->setGeometry(rect());
    Background->lower();
    ApplyRelativePositions();
}

void TRQTemplate::mousePressEvent(QMouseEvent* event)
{
    // The selection is cleared before the handler runs, so OnMouseDown already finds no active
    // slot.
    UnselectAllSlots();
    if (OnMouseDown) {
        const QPoint p = event->position().toPoint();
        OnMouseDown(this, event->buttons(), p.x(), p.y());
    }
}

// Unless mouse tracking is switched on, Qt delivers moves only while a button is held.
void TRQTemplate::mouseMoveEvent(QMouseEvent* event)
{
    if (OnMouseMove) {
        const QPoint p = event->position().toPoint();
        OnMouseMove(this, event->buttons(), p.x(), p.y());
    }
}
