/*
 * Places, paints and edits one slot of a template, with a layer of texts and frame above it and a
 * background with grid below. SlotRecord holds the slot's data; its relative rectangle is the
 * lasting position, which ApplyRelativePosition turns into pixels and UpdateRelativePosition reads
 * back. A drag in edit mode moves only a rubber band, and the release stores the result through
 * MoveEnd. Mouse and drop events also go to the owning template, which decides what they mean. The
 * background leaves out the areas of the opaque slots above it, so each slot must fill its whole
 * rectangle itself.
 */
#include "fullmouth/qt/TemplateSlot.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>

#include <algorithm>

#include "fullmouth/TemplateGeometry.h"
#include "fullmouth/qt/RQTemplate.h"
#include "settings/Translator.h"

namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

// The largest point size from start down to 11 at which the text fits the
// box; 10 when none does.
int FitPointSize(const QString& text, const QString& family, int start, int maxWidth, int maxHeight)
{
    for (int points = start; points > 10; --points) {
        QFont font(family);
        font.setPointSize(points);
        const QFontMetrics metrics(font);
        if (metrics.horizontalAdvance(text) <= maxWidth && metrics.height() <= maxHeight) {
            return points;
        }
    }
    return 10;
}

}  // namespace

// ---- dressing ----

TRQSlotDressing::TRQSlotDressing(TRQTemplateSlot* slot) : QWidget(slot), Slot(slot)
{
    // The layer covers the whole slot, so without this attribute it would take the presses and
    // drags meant for the slot.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // No background is filled, so the slot and its attached controls show through between the
    // texts.
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(slot->rect());
    raise();
    UpdateShown();
}

void TRQSlotDressing::UpdateShown()
{
    // Shown only while it has something to draw: an empty dressing above
    // every slot made each paint of a window go through one more widget a
    // slot, for nothing.
    const bool draws = Active || ShowSlotNumber || !Caption.empty() || !Title.empty();
    // A new child counts as hidden, yet Qt shows it along with its parent until setVisible has
    // been called once; the first test forces that call. Later, draws equal to isHidden() means
    // the state is wrong: something to draw but hidden, or nothing to draw but shown.
    if (!testAttribute(Qt::WA_WState_ExplicitShowHide) || draws == isHidden()) {
        setVisible(draws);
    }
}

void TRQSlotDressing::SetActive(bool value)
{
    Active = value;
    UpdateShown();
    update();
}

void TRQSlotDressing::SetShowSlotNumber(bool value)
{
    ShowSlotNumber = value;
    UpdateShown();
    update();
}

void TRQSlotDressing::SetCaption(const std::string& caption)
{
    Caption = caption;
    UpdateShown();
    update();
}

void TRQSlotDressing::SetTitle(const std::string& title)
{
    if (title != Title) {
        Title = title;
        UpdateShown();
        update();
    }
}

void TRQSlotDressing::SetCaptionFont(const QFont& font, const QColor& colour)
{
    CaptionFont = font;
    CaptionColor = colour;
    update();
}

// Paints from back to front: caption, title, slot number, and last the active frame, so no text
// covers the frame.
void TRQSlotDressing::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int w = width();
    const int h = height();
    if (!Caption.empty()) {
        // The caption grows from 1 point while it stays lower and narrower
        // than the dressing.
        const QString text = Text(Translate(Caption));
        QFont font = CaptionFont;
        int points = 1;
        for (;; ++points) {
            // Tries one point more than points, so at the break points holds the last size that
            // passed: if 13 is the first too large, 12 is used. The limit on points ends the
            // search in a very large slot.
            font.setPointSize(points + 1);
            const QFontMetrics metrics(font);
            if (metrics.height() >= h || metrics.horizontalAdvance(text) >= w || points > 400) {
                break;
            }
        }
        font.setPointSize(points);
        painter.setFont(font);
        const QFontMetrics metrics(font);
        painter.setPen(CaptionColor);
        const int tw = metrics.horizontalAdvance(text);
        // drawText expects the baseline, hence the ascent. With h 60, a text height of 20 and an
        // ascent of 16 the baseline lies at 30 - 10 + 16 = 36.
        painter.drawText(w / 2 - tw / 2, h / 2 - metrics.height() / 2 + metrics.ascent(), text);
    }
    if (!Title.empty()) {
        QFont font("Arial");
        font.setPointSize(10);
        painter.setFont(font);
        const QString text = Text(Title);
        const int base = QFontMetrics(font).ascent();
        painter.setPen(Qt::black);
        // The eight neighbours of (2, 1), painted black, give the green text drawn there an
        // outline of one pixel that stays readable on any picture.
        const int offsets[8][2] = {{1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 2}, {3, 0}, {3, 1}, {3, 2}};
        for (const auto& o : offsets) {
            painter.drawText(o[0], o[1] + base, text);
        }
        painter.setPen(QColor(0, 255, 0));
        painter.drawText(2, 1 + base, text);
    }
    if (ShowSlotNumber && OnTextDraw) {
        std::string number;
        // The handler supplies the number; if it leaves the string empty, nothing is drawn.
        OnTextDraw(Slot, number);
        if (!number.empty()) {
            const QString text = Text(number);
            // Fitting can measure up to 40 fonts, from 50 down to 11 points, so the result is kept
            // until the size or the text changes.
            if (FittedFor != size() || FittedText != number) {
                FittedPoints = FitPointSize(text, "Arial", 50, w - 5, h - 5);
                FittedFor = size();
                FittedText = number;
            }
            QFont font("Arial");
            font.setPointSize(FittedPoints);
            painter.setFont(font);
            const int base = QFontMetrics(font).ascent();
            painter.setPen(Qt::white);
            // Four white copies, one pixel off diagonally, surround the black text at (5, 5).
            const int offsets[4][2] = {{4, 4}, {4, 6}, {6, 4}, {6, 6}};
            for (const auto& o : offsets) {
                painter.drawText(o[0], o[1] + base, text);
            }
            painter.setPen(Qt::black);
            painter.drawText(5, 5 + base, text);
        }
    }
    if (Active) {
        QPen pen(Qt::blue);
        pen.setWidth(3);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // The pen is 3 pixels wide and centred on the line, so the rectangle is drawn one pixel
        // inside. At w 100 the lines run at 1 and 98 and cover 0 to 99, with nothing cut off.
        painter.drawRect(QRect(1, 1, w - 3, h - 3));
    }
}

// ---- slot ----

TRQTemplateSlot::TRQTemplateSlot(TRQTemplate* owner) : QWidget(owner)
{
    // Promises Qt, and the template's background, that the slot paints every pixel of its
    // rectangle; PaintSlot keeps this with its first fill.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAcceptDrops(true);
    DressingLayer = new TRQSlotDressing(this);
}

TRQTemplateSlot::~TRQTemplateSlot()
{
    // The band is a child of the template, not of the slot, so Qt would not remove it together
    // with the slot.
    delete Band;
    if (Active) {
        SetActive(false);
    }
    // Takes the controls out before the base destructor runs, which would otherwise delete them as
    // children.
    DetachControls();
    if (TRQTemplate* owner = Owner()) {
        // The template drops the slot first and hears of the edit afterwards.
        owner->ForgetSlot(this);
        owner->ChildSlotEdited(this);
    }
}

// Null without a template as parent, and also when the parent is already down to its QWidget
// destructor, which deletes remaining children. Callers therefore test the result, the destructor
// above included.
TRQTemplate* TRQTemplateSlot::Owner() const { return qobject_cast<TRQTemplate*>(parentWidget()); }

void TRQTemplateSlot::SetSlotType(TRQSlotType type)
{
    // A hint the user typed survives the change; a default hint follows.
    const int current = SlotRecord.SlotType;
    // Types above 4 never reach DefaultSlotHint: coming from one, any hint is replaced, and going
    // to one, the old hint stays.
    if (current > 4 || SlotRecord.SlotHint == DefaultSlotHint(current)) {
        if (static_cast<int>(type) <= 4) {
            SlotRecord.SlotHint = DefaultSlotHint(type);
        }
    }
    SlotRecord.SlotType = type;
    update();
    if (TRQTemplate* owner = Owner()) {
        owner->ChildSlotEdited(this);
    }
}

void TRQTemplateSlot::SetOrientation(unsigned long code)
{
    SlotRecord.Orientation = code;
    update();
}

void TRQTemplateSlot::RotateLeft()
{
    const int w = width();
    const int h = height();
    // Swaps the sides, so 200 by 100 becomes 100 by 200. The requested size goes first because it
    // also sets the minimum size, and the old minimum could stop the resize. The relative position
    // is stored last, when size and orientation are both final; in tmNormal it is not stored at
    // all.
    SetRequestedSize(h, w);
    resize(h, w);
    SetOrientation(RotateOrientationLeft(SlotRecord.Orientation));
    UpdateRelativePosition();
}

void TRQTemplateSlot::RotateRight()
{
    const int w = width();
    const int h = height();
    SetRequestedSize(h, w);
    resize(h, w);
    SetOrientation(RotateOrientationRight(SlotRecord.Orientation));
    UpdateRelativePosition();
}

void TRQTemplateSlot::FlipHorizontal() { SetOrientation(FlipOrientationHorizontal(SlotRecord.Orientation)); }

void TRQTemplateSlot::FlipVertical() { SetOrientation(FlipOrientationVertical(SlotRecord.Orientation)); }

void TRQTemplateSlot::SetRelativeRect(const TRQRelativeRect& rect)
{
    SlotRecord.RelativeRect = rect;
    ApplyRelativePosition();
}

// The record is the source and the widget follows. Edit mode maps the rectangle onto the whole
// template; other modes go through NormalModeRect with the template's minimum view area.
void TRQTemplateSlot::ApplyRelativePosition()
{
    TRQTemplate* owner = Owner();
    if (!owner) {
        return;
    }
    TRQPixelRect r;
    if (owner->GetMode() == tmEditTemplate) {
        r = RelativeToAbsolute(SlotRecord.RelativeRect, owner->width(), owner->height());
    } else {
        r = NormalModeRect(SlotRecord.RelativeRect, owner->GetMinViewArea(), owner->width(), owner->height());
    }
    // Sets the new minimum size before the geometry, which Qt would otherwise hold to the old one.
    SetRequestedSize(r.Width(), r.Height());
    setGeometry(r.Left, r.Top, std::max(0, r.Width()), std::max(0, r.Height()));
}

void TRQTemplateSlot::UpdateRelativePosition()
{
    TRQTemplate* owner = Owner();
    // In tmNormal the pixels come from the view area, so writing them back would change the stored
    // position of a slot that is merely shown.
    if (!owner || owner->GetMode() == tmNormal) {
        return;
    }
    int a = 0;
    int b = 0;
    // Stores the size actually drawn, which can be smaller than the widget when the aspect ratio
    // is kept.
    GetDrawSize(a, b);
    const TRQPixelRect rect{x(), y(), x() + a, y() + b};
    SlotRecord.RelativeRect =
        AbsoluteToRelative(rect, owner->width(), owner->height(), owner->GetShowGrid(), owner->GetGridSize());
    owner->ChildSlotEdited(this);
}

void TRQTemplateSlot::SetSlotTitle(const std::string& title)
{
    if (title != SlotRecord.SlotTitle) {
        SlotRecord.SlotTitle = title;
        // The record keeps the title even while it is hidden; only the dressing gets an empty
        // string, so SetShowTitle can bring it back.
        DressingLayer->SetTitle(ShowTitle ? title : std::string());
        update();
    }
}

void TRQTemplateSlot::SetShowTitle(bool value)
{
    if (value != ShowTitle) {
        ShowTitle = value;
        DressingLayer->SetTitle(ShowTitle ? SlotRecord.SlotTitle : std::string());
        update();
    }
}

void TRQTemplateSlot::SetToothSelected(int tooth, bool selected)
{
    // Numbers outside 0 to 99 are ignored here and read as false below, so the set is not indexed
    // with them.
    if (tooth >= 0 && tooth <= 99) {
        SlotRecord.SelectedTeeth.set(static_cast<std::size_t>(tooth), selected);
    }
}

bool TRQTemplateSlot::GetToothSelected(int tooth) const
{
    return tooth >= 0 && tooth <= 99 && SlotRecord.SelectedTeeth.test(static_cast<std::size_t>(tooth));
}

void TRQTemplateSlot::SetActive(bool value)
{
    const bool old = Active;
    Active = value;
    DressingLayer->SetActive(value);
    // OnActivate comes with every SetActive(true), even on an active slot, while OnActivityChange
    // comes only when the value differs. Active is set before both, so handlers read the new
    // state.
    if (Active && OnActivate) {
        OnActivate(this);
    }
    if (value != old && OnActivityChange) {
        OnActivityChange(this);
    }
    update();
}

void TRQTemplateSlot::SetShowDesignImage(bool value)
{
    ShowDesignImage = value;
    update();
}

void TRQTemplateSlot::SetSensorImageSet(const TRQSensorImageSet* set)
{
    // Only the pointer is kept, so the set must live as long as the slot paints with it.
    SensorImageSet = set;
    update();
}

void TRQTemplateSlot::SetBackGroundColor(const QColor& colour)
{
    BackGroundColor = colour;
    update();
}

void TRQTemplateSlot::SetSlotColor(const QColor& colour)
{
    SlotColor = colour;
    update();
}

void TRQTemplateSlot::SetMode(TRQTemplateMode mode)
{
    Mode = mode;
    update();
}

// Returns false for null and for a control already attached, so true means it was newly taken in.
bool TRQTemplateSlot::AttachControl(QWidget* control)
{
    if (!control) {
        return false;
    }
    for (const QPointer<QWidget>& attached : AttachedControls) {
        if (attached == control) {
            update();
            return false;
        }
    }
    AttachedControls.emplace_back(control);
    control->setParent(this);
    // A disabled control in the slot: the mouse reaches the slot.
    control->setAttribute(Qt::WA_TransparentForMouseEvents);
    control->setGeometry(rect());
    // Qt hides a widget when its parent changes, so it must be shown again.
    control->show();
    // The new child lies on top of its siblings, so the dressing is raised to keep texts and frame
    // visible.
    DressingLayer->raise();
    update();
    return true;
}

void TRQTemplateSlot::DetachControls()
{
    for (const QPointer<QWidget>& attached : AttachedControls) {
        // Skips controls that have been deleted or have since moved to another parent. The rest
        // are hidden before losing their parent, as they would otherwise stand as windows of their
        // own; they are not deleted, so the caller must look after them.
        if (attached && attached->parentWidget() == this) {
            attached->hide();
            attached->setParent(nullptr);
        }
    }
    AttachedControls.clear();
    update();
}

void TRQTemplateSlot::FreeAttachedControls()
{
    std::vector<QPointer<QWidget>> controls;
    // Empties the member list first, so events sent to the slot during the deletions find no
    // half-removed controls. The QPointers turn null if deleting one control takes another with
    // it.
    controls.swap(AttachedControls);
    for (const QPointer<QWidget>& attached : controls) {
        delete attached.data();
    }
    update();
}

int TRQTemplateSlot::GetAttachedControlCount() const
{
    int count = 0;
    for (const QPointer<QWidget>& attached : AttachedControls) {
        count += attached ? 1 : 0;
    }
    return count;
}

QWidget* TRQTemplateSlot::GetAttachedControl(int index) const
{
    int k = 0;
    for (const QPointer<QWidget>& attached : AttachedControls) {
        // Counts live controls only, as GetAttachedControlCount does: with a deleted first entry
        // followed by A and B, index 1 gives B. An index out of range gives null.
        if (attached && k++ == index) {
            return attached.data();
        }
    }
    return nullptr;
}

// Keeps the wanted size for GetDrawSize and derives the minimum size from the owner's rules;
// without an owner the minimum is 0 by 0.
void TRQTemplateSlot::SetRequestedSize(int width, int height)
{
    RequestedSize = QSize(width, height);
    TRQTemplate* owner = Owner();
    int minWidth = 0;
    int minHeight = 0;
    if (owner) {
        SlotSizeConstraints(owner->RestrictSlotMinSize, owner->width(), owner->height(), owner->GetGridSize(), width,
                            height, minWidth, minHeight);
    }
    setMinimumSize(minWidth, minHeight);
}

// The global function of the same name does the work; without the leading colons the call would
// find this method.
void TRQTemplateSlot::GetDrawSize(int& drawWidth, int& drawHeight) const
{
    ::GetDrawSize(width(), height(), KeepAspectRatio, RequestedSize.width(), RequestedSize.height(), drawWidth,
                  drawHeight);
}

std::string TRQTemplateSlot::GetGuid() const
{
    std::string guid;
    if (OnGuidRequest) {
        // The event takes a slot that can be changed, hence the cast in this const method. Without
        // a handler the id stays empty.
        OnGuidRequest(const_cast<TRQTemplateSlot*>(this), guid);
    }
    return guid;
}

std::string TRQTemplateSlot::GetXml()
{
    // Brings the stored position up to date before writing. With an owner this also reports an
    // edit, so reading the XML in edit mode is not free of side effects.
    if (Mode == tmEditTemplate) {
        UpdateRelativePosition();
    }
    return WriteSlotRecord(SlotRecord, GetGuid())->GetXml();
}

void TRQTemplateSlot::SetXml(const std::string& xml)
{
    CXmlTreeNode node("slot");
    if (node.ParseXml(xml)) {
        SetSlotNode(node);
    } else {
        // Reads an empty node when parsing fails, rather than whatever the failed parse left
        // behind.
        SetSlotNode(CXmlTreeNode("slot"));
    }
}

void TRQTemplateSlot::SetSlotNode(const CXmlTreeNode& node)
{
    ReadSlotRecord(node, SlotRecord);
    // ReadSlotRecord fills the record directly and bypasses SetSlotTitle, so the dressing is told
    // here.
    DressingLayer->SetTitle(ShowTitle ? SlotRecord.SlotTitle : std::string());
    ApplyRelativePosition();
    update();
}

void TRQTemplateSlot::DrawFittedCaption(QPainter& painter, int a, int b, const std::string& caption)
{
    const QString text = Text(Translate(caption));
    int points = 40;
    QFont font("Arial");
    for (;;) {
        font.setPointSize(points);
        const QFontMetrics metrics(font);
        // The caption may take half of each side: in a draw area of 200 by 100 it must fit 100 by
        // 50. The search runs down from 40 points and settles for 10 without measuring it.
        if (metrics.horizontalAdvance(text) <= a / 2 && metrics.height() <= b / 2) {
            break;
        }
        if (--points <= 10) {
            font.setPointSize(points);
            break;
        }
    }
    painter.setFont(font);
    const QFontMetrics metrics(font);
    painter.setPen(Qt::black);
    painter.drawText(a / 2 - metrics.horizontalAdvance(text) / 2, b / 2 - metrics.height() / 2 + metrics.ascent(),
                     text);
}

void TRQTemplateSlot::PaintSlot(QPainter& painter)
{
    // Fills the whole widget before any return below, as the opaque attribute demands.
    painter.fillRect(rect(), BackGroundColor);
    if (!ShowDesignImage) {
        return;
    }
    int a = 0;
    int b = 0;
    GetDrawSize(a, b);
    if (a <= 0 || b <= 0) {
        return;
    }
    switch (SlotRecord.SlotType) {
    case stIntraoral: {
        if (!SensorImageSet) {
            return;
        }
        const QImage& picture = (*SensorImageSet)[EffectiveOrientation(SlotRecord.Orientation)];
        if (picture.isNull()) {
            return;
        }
        const double pa = static_cast<double>(picture.width()) / picture.height();
        const double da = static_cast<double>(a) / b;
        int dw = a;
        int dh = b;
        // Fits the picture inside the area with its proportions kept. A picture of 400 by 200 has
        // pa 2; in an area of 200 by 200 da is 1, so dw stays 200, dh becomes 100 and it is drawn
        // at y 50.
        if (pa >= da) {
            dh = static_cast<int>(a / pa);
        } else {
            dw = static_cast<int>(b * pa);
        }
        // The picture's corner colour fills the strips left beside it, so they blend with its
        // edge.
        painter.fillRect(QRect(0, 0, a, b), picture.pixelColor(0, 0));
        painter.drawImage(QRect((a - dw) / 2, (b - dh) / 2, dw, dh), picture);
        break;
    }
    case stPanoramic:
    case stCephalometric:
    case stPhotographic: {
        painter.fillRect(QRect(0, 0, a, b), SlotColor);
        const char* caption = SlotRecord.SlotType == stPanoramic        ? "Panorama"
                              : SlotRecord.SlotType == stCephalometric ? "Cephalo"
                                                                        : "Photo";
        DrawFittedCaption(painter, a, b, caption);
        break;
    }
    default:
        break;
    }
}

void TRQTemplateSlot::paintEvent(QPaintEvent*)
{
    // A view attached over the whole slot hides all the slot paints. Qt
    // leaves such a slot out of a shown window's painting, but a window
    // rendered while hidden (a picture of it, its first paint) paints every
    // widget beneath its children.
    for (const QPointer<QWidget>& attached : AttachedControls) {
        // isVisibleTo is asked because isVisible is false for every child of a hidden window. All
        // conditions must hold: a control that is not opaque or covers only part of the slot still
        // needs the slot beneath it.
        if (attached && attached->parentWidget() == this && attached->isVisibleTo(this) &&
            attached->testAttribute(Qt::WA_OpaquePaintEvent) && attached->geometry().contains(rect())) {
            return;
        }
    }
    QPainter painter(this);
    PaintSlot(painter);
}

void TRQTemplateSlot::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // No layout manages these children, so the dressing and the attached controls are stretched to
    // the slot here.
    DressingLayer->setGeometry(rect());
    for (const QPointer<QWidget>& attached : AttachedControls) {
        if (attached && attached->parentWidget() == this) {
            attached->setGeometry(rect());
        }
    }
}

// Returns bits: 1 left, 2 top, 4 right, 8 bottom, each for a border of 4 pixels. In a slot of 100
// by 100 the point (98, 98) gives 4 + 8 = 12; 0 means the inside, where a drag moves the slot.
int TRQTemplateSlot::EdgesAt(const QPoint& point) const
{
    int edges = 0;
    edges |= point.x() < 4 ? 1 : 0;
    edges |= point.y() < 4 ? 2 : 0;
    edges |= point.x() >= width() - 4 ? 4 : 0;
    edges |= point.y() >= height() - 4 ? 8 : 0;
    return edges;
}

void TRQTemplateSlot::MoveEnd(const QRect& geometry)
{
    setGeometry(geometry);
    // Stores the new place and then applies it again, so the widget ends exactly where the record
    // says.
    UpdateRelativePosition();
    ApplyRelativePosition();
}

void TRQTemplateSlot::mousePressEvent(QMouseEvent* event)
{
    SetRequestedSize(width(), height());
    if (Mode == tmEditTemplate) {
        SetActive(true);
    }
    const QPoint p = event->position().toPoint();
    if (TRQTemplate* owner = Owner()) {
        owner->ChildSlotMouseDown(this, event->button(), event->buttons(), p.x(), p.y());
    }
    if (Mode == tmEditTemplate && event->button() == Qt::LeftButton && parentWidget()) {
        Dragging = true;
        DragEdges = EdgesAt(p);
        // Start point and geometry are frozen at the press and each move is computed from them, so
        // rounding or limits in one move do not carry into the next.
        DragStart = event->globalPosition().toPoint();
        DragGeometry = geometry();
    }
    event->accept();
}

void TRQTemplateSlot::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (TRQTemplate* owner = Owner()) {
        owner->ChildSlotMouseMove(this, event->buttons(), p.x(), p.y());
    }
    if (Dragging && (event->buttons() & Qt::LeftButton)) {
        const QPoint delta = event->globalPosition().toPoint() - DragStart;
        QRect r = DragGeometry;
        if (DragEdges == 0) {
            r.translate(delta);
        } else {
            // The smallest size allowed during a resize, at least one pixel. The dragged edge
            // stops there and the opposite one stays: with left 10, right 109 and minW 20, the
            // left edge gets no further than 109 - 20 + 1 = 90.
            const int minW = std::max(1, minimumWidth());
            const int minH = std::max(1, minimumHeight());
            if (DragEdges & 1)
                r.setLeft(std::min(r.left() + delta.x(), r.right() - minW + 1));
            if (DragEdges & 4)
                r.setRight(std::max(r.right() + delta.x(), r.left() + minW - 1));
            if (DragEdges & 2)
                r.setTop(std::min(r.top() + delta.y(), r.bottom() - minH + 1));
            if (DragEdges & 8)
                r.setBottom(std::max(r.bottom() + delta.y(), r.top() + minH - 1));
        }
        if (!Band) {
            // Created at the first real move, as a child of the template, so it uses the same
            // coordinates as geometry() and can leave the slot's area.
            Band = new QRubberBand(QRubberBand::Rectangle, parentWidget());
        }
        Band->setGeometry(r);
        Band->show();
        Band->raise();
    } else if (Mode == tmEditTemplate) {
        const int edges = EdgesAt(p);
        // 5 is left or right, 10 is top or bottom.
        const bool horizontal = (edges & 5) != 0;
        const bool vertical = (edges & 10) != 0;
        if (horizontal && vertical) {
            // Top left (3) and bottom right (12) share one diagonal cursor; the other two corners,
            // such as top right (6), get the opposite one.
            setCursor(((edges & 1) != 0) == ((edges & 2) != 0) ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor);
        } else if (horizontal) {
            setCursor(Qt::SizeHorCursor);
        } else if (vertical) {
            setCursor(Qt::SizeVerCursor);
        } else {
            unsetCursor();
        }
    }
    event->accept();
}

void TRQTemplateSlot::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (TRQTemplate* owner = Owner()) {
        owner->ChildSlotMouseUp(this, event->button(), event->buttons(), p.x(), p.y());
    }
    if (Dragging && event->button() == Qt::LeftButton) {
        Dragging = false;
        // The band is visible only after a move, so a plain click leaves position and record
        // alone.
        const bool moved = Band && Band->isVisible();
        if (Band) {
            Band->hide();
        }
        if (moved) {
            MoveEnd(Band->geometry());
        }
    }
    event->accept();
}

// Qt's default would treat the double click as another press; here it is only accepted, so it
// starts no drag and does not pass to the template.
void TRQTemplateSlot::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

void TRQTemplateSlot::dragEnterEvent(QDragEnterEvent* event)
{
    TRQTemplate* owner = Owner();
    bool accept = false;
    if (owner) {
        // The template decides through accept, which stays false without an owner; the move event
        // below asks again, since the answer may change on the way.
        owner->ChildSlotDragOver(this, event->mimeData(), accept);
    }
    if (accept) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void TRQTemplateSlot::dragMoveEvent(QDragMoveEvent* event)
{
    TRQTemplate* owner = Owner();
    bool accept = false;
    if (owner) {
        owner->ChildSlotDragOver(this, event->mimeData(), accept);
    }
    if (accept) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void TRQTemplateSlot::dropEvent(QDropEvent* event)
{
    if (TRQTemplate* owner = Owner()) {
        owner->ChildSlotDragDrop(this, event->mimeData());
    }
    event->acceptProposedAction();
}

// ---- background ----

TRQTemplateBackGround::TRQTemplateBackGround(QWidget* parent) : QWidget(parent)
{
    // Lets the mouse through to the template, as the background covers it only for painting.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TRQTemplateBackGround::SetBackGroundColor(const QColor& colour)
{
    BackGroundColor = colour;
    update();
}

void TRQTemplateBackGround::SetGridColor(const QColor& colour)
{
    GridColor = colour;
    update();
}

void TRQTemplateBackGround::SetOrigoColor(const QColor& colour)
{
    OrigoColor = colour;
    update();
}

void TRQTemplateBackGround::SetShowOrigo(bool value)
{
    ShowOrigo = value;
    update();
}

void TRQTemplateBackGround::SetShowGrid(bool value)
{
    ShowGrid = value;
    update();
}

void TRQTemplateBackGround::SetGridSize(int value)
{
    // Zero and negative values are ignored, because the grid step divides by this number.
    if (value > 0) {
        GridSize = value;
        update();
    }
}

void TRQTemplateBackGround::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int w = width();
    const int h = height();
    const double s = std::min(w, h);
    // The slots above it paint over their whole place: only the room around
    // them is painted (Qt does the same for a shown window, not for one
    // rendered while hidden).
    QRegion visible(rect());
    if (QWidget* owner = parentWidget()) {
        bool above = false;
        // Qt keeps children in stacking order, lowest first, so the siblings found after this
        // widget lie above it.
        for (QObject* child : owner->children()) {
            if (child == this) {
                above = true;
                continue;
            }
            auto* sibling = qobject_cast<QWidget*>(child);
            if (above && sibling && !sibling->isWindow() && sibling->isVisibleTo(owner) &&
                sibling->testAttribute(Qt::WA_OpaquePaintEvent)) {
                // Sibling geometry is in the parent's coordinates and is shifted into those of
                // this widget.
                visible -= sibling->geometry().translated(-pos());
            }
        }
    }
    // Each rectangle of that room filled as a rectangle: a fill through a
    // clip of many rectangles runs span by span. The lines below are drawn
    // through the clip.
    for (const QRect& part : visible)
        painter.fillRect(part, BackGroundColor);
    painter.setClipRegion(visible);
    if (ShowGrid) {
        painter.setPen(GridColor);
        double d = 0;
        int k = 0;
        // Draws lines in pairs outwards from the centre. At 400 by 200 with GridSize 20 the step
        // is 200 / 20 = 10, giving x 200, then 210 and 190, and so on. The step is at least 1, so
        // the loop ends even on a tiny widget, and multiplying by k keeps rounding errors from
        // adding up.
        while (std::max(w, h) > d) {
            const int x1 = static_cast<int>(w / 2.0 + d);
            const int x2 = static_cast<int>(w / 2.0 - d);
            const int y1 = static_cast<int>(h / 2.0 + d);
            const int y2 = static_cast<int>(h / 2.0 - d);
            painter.drawLine(x1, 0, x1, h);
            painter.drawLine(x2, 0, x2, h);
            painter.drawLine(0, y1, w, y1);
            painter.drawLine(0, y2, w, y2);
            ++k;
            d = std::max(s / GridSize, 1.0) * k;
        }
    }
    // Drawn after the grid, so the centre cross stays visible over the grid lines that share its
    // place.
    if (ShowOrigo) {
        painter.setPen(OrigoColor);
        painter.drawLine(w / 2, 0, w / 2, h);
        painter.drawLine(0, h / 2, w, h / 2);
    }
}
