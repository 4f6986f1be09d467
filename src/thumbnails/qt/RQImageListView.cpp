/*
 * Stacks rows of image slots in one scroll area, with draggable splitters between them and title
 * labels on top, and passes slot calls on to the row concerned after checking its index. Heights
 * holds the height of each row, and Fractions the splitter positions relative to the inner height,
 * from which the heights are worked out again when the size changes. LayoutView brings widths,
 * rows, splitters and titles into line. Busy keeps the rows' resize callbacks from starting a
 * layout within a layout, and UpdateLock puts layouts off until the outermost EndUpdate.
 */
#include "thumbnails/qt/RQImageListView.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include "controls/qt/RQErrorDialog.h"
#include "thumbnails/SlotGeometry.h"
#include "thumbnails/qt/RQImageSlotList.h"

namespace {
const char* const kComponent = "TRQImageListView";

// The scroll area tells the view when its viewport changes size.
class TRQRowScrollArea : public QScrollArea {
public:
    TRQRowScrollArea(QWidget* parent, std::function<void()> resized) : QScrollArea(parent), Resized(std::move(resized))
    {
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        // The base class goes first, so that the callback runs after the scroll area has handled
        // its new size.
        QScrollArea::resizeEvent(event);
        if (Resized)
            Resized();
    }

private:
    std::function<void()> Resized;
};
}  // namespace

// Splitter number index lies between row index and row index + 1. Its height is fixed because the
// row arithmetic counts on exactly kSplitterHeight for each bar.
TRQRowSplitter::TRQRowSplitter(TRQImageListView* view, int index, QWidget* parent)
    : QWidget(parent), View(view), Index(index)
{
    setCursor(Qt::SizeVerCursor);
    setFixedHeight(kSplitterHeight);
}

void TRQRowSplitter::mousePressEvent(QMouseEvent* event)
{
    // Only the left button starts a drag; pressing another one ends it. GrabOffset remembers where
    // within the bar it was caught, so the bar does not jump to the pointer.
    Dragging = event->button() == Qt::LeftButton;
    GrabOffset = static_cast<int>(event->position().y());
}

void TRQRowSplitter::mouseMoveEvent(QMouseEvent* event)
{
    if (!Dragging)
        return;
    // The event's position is relative to the bar, which itself moves during the drag, so y() is
    // read afresh each time. A bar at 120, caught at 2 with the pointer now at 12, asks for top
    // 130.
    const int top = y() + static_cast<int>(event->position().y()) - GrabOffset;
    View->MoveSplitter(Index, top);
}

void TRQRowSplitter::mouseReleaseEvent(QMouseEvent*) { Dragging = false; }

void TRQRowSplitter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(0, 0, width() - 1, 0);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(0, height() - 1, width() - 1, height() - 1);
}

// Builds the scroll area and its inner widget before RebuildRows, which needs both. Inner is sized
// by LayoutView, hence no automatic resizing by the scroll area, and setWidget makes the scroll
// area its owner.
TRQImageListView::TRQImageListView(QWidget* parent) : QWidget(parent)
{
    resize(300, 300);
    Scroll = new TRQRowScrollArea(this, [this] { ScrollBoxResized(); });
    Scroll->setFrameShape(QFrame::NoFrame);
    Scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Scroll->setWidgetResizable(false);
    Inner = new QWidget();
    Scroll->setWidget(Inner);
    Scroll->setGeometry(0, 0, width(), height());
    // Slots are made as they come near the viewport, so scrolling sideways has to ask the rows for
    // the ones now in reach.
    connect(Scroll->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { MakeSlotsInView(); });
    setMinimumSize(50, ListViewMinimumHeight(kVerticalEdge, ListCount));
    RebuildRows();
}

// The rows are child widgets and are destroyed by the QWidget base, after this class's own members
// are gone. Their callbacks capture this, so they are cut here while the view is still whole.
TRQImageListView::~TRQImageListView()
{
    for (TRQImageSlotList* row : Rows) {
        row->OnSlotClick = nullptr;
        row->OnSlotDblClick = nullptr;
        row->OnResize = nullptr;
    }
}

// Hands the error to OnError when one is set and otherwise shows the error dialog.
void TRQImageListView::Report(const std::string& message, std::uint8_t type, const std::string& function,
                              const std::string& details, bool silent)
{
    TRQError error(message, type, kComponent, function, details, silent);
    if (OnError) {
        OnError(this, error);
    } else {
        ShowErrorDialog(error);
    }
}

// Tests a row index and reports a bad one: index 5 with three rows gives the details "listIndex=5"
// when that prefix is passed. Callers then return a neutral value such as -1 or false without
// touching a row.
bool TRQImageListView::CheckList(int listIndex, const char* function, const char* detailsName)
{
    if (listIndex >= 0 && listIndex < static_cast<int>(Rows.size()))
        return true;
    Report("Illegal list index.", 2, function, std::string(detailsName) + std::to_string(listIndex), false);
    return false;
}

// Unlike CheckList, this reports nothing; an index out of range gives null, which the caller must
// expect.
TRQImageSlotList* TRQImageListView::Row(int listIndex) const
{
    return listIndex >= 0 && listIndex < static_cast<int>(Rows.size()) ? Rows[static_cast<std::size_t>(listIndex)]
                                                                       : nullptr;
}

QLabel* TRQImageListView::TitleLabel(int listIndex) const
{
    return listIndex >= 0 && listIndex < static_cast<int>(Titles.size()) ? Titles[static_cast<std::size_t>(listIndex)]
                                                                         : nullptr;
}

TRQRowSplitter* TRQImageListView::Splitter(int index) const
{
    return index >= 0 && index < SplitterCount() ? Splitters[static_cast<std::size_t>(index)] : nullptr;
}

// The rows' callbacks give the row pointer alone, so its index is looked up at the time of the
// click and stays right when rows are added or removed. Returns -1 for a row that is not in the
// list.
int TRQImageListView::IndexOfRow(TRQImageSlotList* row) const
{
    for (std::size_t i = 0; i < Rows.size(); ++i) {
        if (Rows[i] == row)
            return static_cast<int>(i);
    }
    return -1;
}

// Copies the view's stored settings into a new row, so that one added later looks and behaves like
// the others. A new row setting therefore needs a line here as well as a setter that stores the
// value.
void TRQImageListView::ConfigureRow(TRQImageSlotList* row)
{
    row->SetSlotSpacing(SlotSpacing);
    row->SetShowTitle(ShowTitles);
    row->SetSlotBorderWidth(SlotBorderWidth);
    row->SetUnselectedBorderColor(UnselectedColor);
    row->SetSelectedBorderColor(SelectedColor);
    row->SetInfoLocation(InfoLocation);
    row->SetMarkerSize(MarkerSize);
    row->SetMarkerColor(MarkerColor);
    row->SetSlotBackgroundColor(SlotBackgroundColor);
    row->SetEmptySlotColor(EmptySlotColor);
    row->SetTextMinSize(TextMinSize);
    row->SetTextMaxSize(TextMaxSize);
    row->SetMaxWHRatio(MaxWHRatio);
    row->MultipleSelection = MultipleSelection;
    row->OnSlotClick = [this](TRQImageSlotList* r, int slot, bool&) { RowSlotClick(r, slot); };
    row->OnSlotDblClick = [this](TRQImageSlotList* r, int slot) { RowSlotDblClick(r, slot); };
    row->SetOnError(OnError);
    // While the view itself is placing rows, Busy is set and their resize callbacks are ignored;
    // otherwise the layout would re-enter itself.
    row->OnResize = [this](TRQImageSlotList*) {
        if (!Busy)
            LayoutView();
    };
    // A row makes its slots as they come near the viewport.
    row->SetView(Scroll->viewport());
}

// Brings rows, heights, titles and splitters to ListCount by adding or removing at the end, so the
// remaining rows keep their slots. Row heights and splitter positions do not survive: they start
// again from an even division. Rows, Heights and Titles must stay equally long, and Splitters one
// shorter, since other methods index them together.
void TRQImageListView::RebuildRows()
{
    Busy = true;
    for (int& h : Heights)
        h = kMinimumRowHeight;
    while (static_cast<int>(Rows.size()) < ListCount) {
        // The first row has no bar above it. For the later ones the splitter is made before the
        // row is added, so its index is that of the row above.
        if (!Rows.empty()) {
            auto* splitter = new TRQRowSplitter(this, static_cast<int>(Splitters.size()), Inner);
            splitter->show();
            Splitters.push_back(splitter);
        }
        auto* row = new TRQImageSlotList(Inner);
        row->resize(row->width(), kMinimumRowHeight);
        ConfigureRow(row);
        row->show();
        Rows.push_back(row);
        Heights.push_back(kMinimumRowHeight);
        // The title belongs to the view rather than to Inner, so it keeps its place at the left
        // edge while the rows scroll sideways.
        auto* title = new QLabel("Title", this);
        title->move(kHorizontalEdge, 0);
        title->adjustSize();
        title->resize(title->width(), std::max(title->height() - 2, 1));
        title->setVisible(ShowTitles);
        Titles.push_back(title);
    }
    while (static_cast<int>(Rows.size()) > ListCount) {
        delete Rows.back();
        Rows.pop_back();
        Heights.pop_back();
        delete Titles.back();
        Titles.pop_back();
        if (!Splitters.empty()) {
            delete Splitters.back();
            Splitters.pop_back();
        }
    }
    Fractions.assign(Splitters.size(), 0.0);
    for (std::size_t i = 0; i < Splitters.size(); ++i) {
        // Spreads the splitters evenly: three rows have two splitters, at 1/3 and 2/3 of the inner
        // height.
        Fractions[i] = static_cast<double>(i + 1) / static_cast<double>(Splitters.size() + 1);
    }
    Busy = false;
    // Forgetting the last size makes ScrollBoxResized go through with the layout although the
    // scroll area has not changed size.
    LastWidth = 0;
    LastHeight = 0;
    ScrollBoxResized();
}

// Fills the viewport, but never less than the rows at their minimum plus the bars: three rows need
// 3 * kMinimumRowHeight + 2 * kSplitterHeight.
int TRQImageListView::InnerHeight() const
{
    const int k = static_cast<int>(Splitters.size());
    return std::max(Scroll->viewport()->height(),
                    kSplitterHeight * k + kMinimumRowHeight * static_cast<int>(Rows.size()));
}

// Places rows and bars from top to bottom. The last row takes what is left, at least
// kMinimumRowHeight, and this is written back to Heights. With Heights 100 and 150 and an inner
// height of 400, the third row gets 150 less two bars. Inner must have its height before this is
// called.
void TRQImageListView::PlaceRows()
{
    const int innerHeight = Inner->height();
    int y = 0;
    for (std::size_t i = 0; i < Rows.size(); ++i) {
        const bool last = i + 1 == Rows.size();
        const int h = last ? std::max(innerHeight - y, kMinimumRowHeight) : Heights[i];
        if (last)
            Heights[i] = h;
        Rows[i]->setGeometry(0, y, Rows[i]->width(), h);
        y += h;
        if (!last) {
            Splitters[i]->setGeometry(0, y, Inner->width(), kSplitterHeight);
            y += kSplitterHeight;
        }
    }
}

// Calls nest: each one locks the view and its rows once more and needs its own EndUpdate.
void TRQImageListView::BeginUpdate()
{
    ++UpdateLock;
    for (TRQImageSlotList* row : Rows)
        row->BeginUpdate();
}

void TRQImageListView::EndUpdate()
{
    // A call without a matching BeginUpdate is ignored, so the count cannot fall below zero.
    if (UpdateLock <= 0)
        return;
    --UpdateLock;
    // The rows are released before the view, so LayoutView measures their widths with the rows'
    // own lock already lowered.
    for (TRQImageSlotList* row : Rows)
        row->EndUpdate();
    if (UpdateLock == 0)
        LayoutView();
}

void TRQImageListView::LayoutView()
{
    if (UpdateLock > 0)
        return;
    // The former value is restored rather than false, because ScrollBoxResized calls this with
    // Busy already set and still has rows to place afterwards.
    const bool wasBusy = Busy;
    Busy = true;
    int widest = 0;
    for (TRQImageSlotList* row : Rows)
        widest = std::max(widest, row->ContentWidth());
    // Inner is as wide as the widest row or the viewport, whichever is larger; the excess over the
    // viewport is what the horizontal bar scrolls.
    Inner->resize(std::max(Scroll->viewport()->width(), widest), InnerHeight());
    PlaceRows();
    for (std::size_t i = 0; i < Splitters.size(); ++i)
        Splitters[i]->resize(Inner->width(), kSplitterHeight);
    for (std::size_t i = 0; i < Titles.size(); ++i) {
        Titles[i]->move(kHorizontalEdge, Rows[i]->y() + kVerticalEdge);
        Titles[i]->raise();
    }
    Busy = wasBusy;
    // Comes after the placing, since which slots are near the viewport depends on where the rows
    // now lie.
    MakeSlotsInView();
    const bool grown = widest > WidestRow;
    // Stored before the callback, so a handler that resizes the form and brings the layout back
    // here finds no further growth. Going from 700 to 900 calls it with 900; shrinking to 500 is
    // only recorded, and a later 600 calls it again.
    WidestRow = widest;
    if (grown && OnWidestRowGrown)
        OnWidestRowGrown(widest);
}

void TRQImageListView::MakeSlotsInView()
{
    for (TRQImageSlotList* row : Rows)
        row->MakeSlotsInView();
}

// Reached both from the scroll area's own resize and from resizeEvent; the size comparison lets
// the second call pass without work.
void TRQImageListView::ScrollBoxResized()
{
    const QSize size = Scroll->size();
    if (size.width() == LastWidth && size.height() == LastHeight)
        return;
    LastWidth = size.width();
    LastHeight = size.height();
    Busy = true;
    // The layout has to come first, because the heights are worked out from the fractions and
    // Inner's new height. PlaceRows then applies them.
    LayoutView();
    const std::vector<int> heights = RowHeightsFromFractions(Inner->height(), Fractions, static_cast<int>(Rows.size()));
    for (std::size_t i = 0; i < Heights.size() && i < heights.size(); ++i)
        Heights[i] = heights[i];
    PlaceRows();
    Busy = false;
}

// Reads the bars' actual positions, so rows must be placed beforehand: a bar at 120 in an inner
// height of 400 gives 0.3. The divisor 1 avoids dividing by zero.
void TRQImageListView::UpdateFractions()
{
    const double h = Inner->height() > 0 ? Inner->height() : 1;
    for (std::size_t i = 0; i < Splitters.size(); ++i)
        Fractions[i] = Splitters[i]->y() / h;
}

void TRQImageListView::MoveSplitter(int index, int top)
{
    if (index < 0 || index >= SplitterCount())
        return;
    const int rowTop = Rows[static_cast<std::size_t>(index)]->y();
    const int nextBottom =
        Rows[static_cast<std::size_t>(index) + 1]->y() + Rows[static_cast<std::size_t>(index) + 1]->height();
    // Leaves the rows on both sides of the bar at least kMinimumRowHeight. The inner max keeps the
    // upper bound from falling below the lower one, for which std::clamp is undefined.
    top = std::clamp(top, rowTop + kMinimumRowHeight,
                     std::max(rowTop + kMinimumRowHeight, nextBottom - kMinimumRowHeight - kSplitterHeight));
    // What the upper row gains the lower one loses, so bars further down stay put: with the upper
    // row at top 0 and height 100, a drag to 130 adds 30 to it and takes 30 from the next.
    const int delta = top - (rowTop + Heights[static_cast<std::size_t>(index)]);
    Heights[static_cast<std::size_t>(index)] += delta;
    // Skipped when the lower row is the last, as PlaceRows gives that one the remaining height.
    if (static_cast<std::size_t>(index) + 2 < Rows.size())
        Heights[static_cast<std::size_t>(index) + 1] -= delta;
    PlaceRows();
    UpdateFractions();
    LayoutView();
}

void TRQImageListView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The scroll area is in no Qt layout, so its size is set by hand.
    Scroll->setGeometry(0, 0, width(), height());
    ScrollBoxResized();
    // ScrollBoxResized may place the rows again after the titles were moved; this layout brings
    // the titles to the rows' final positions.
    LayoutView();
}

void TRQImageListView::SetListCount(int count)
{
    // Accepts 1 to 20 rows; 0 or 21 is reported and the present rows stay.
    if (count < 1 || count > 20) {
        Report("Illegal list count.", 2, "SetListCount", "value=" + std::to_string(count), false);
        return;
    }
    if (count == ListCount)
        return;
    ListCount = count;
    setMinimumSize(50, ListViewMinimumHeight(kVerticalEdge, ListCount));
    RebuildRows();
}

int TRQImageListView::GetSlotCount(int listIndex)
{
    if (!CheckList(listIndex, "GetSlotCount", "index="))
        return -1;
    return Rows[static_cast<std::size_t>(listIndex)]->GetSlotCount();
}

void TRQImageListView::SetTitle(int listIndex, const std::string& title)
{
    if (listIndex < 0 || listIndex >= static_cast<int>(Titles.size())) {
        Report("Illegal list index.", 2, "SetTitle", "index=" + std::to_string(listIndex), false);
        return;
    }
    QLabel* label = Titles[static_cast<std::size_t>(listIndex)];
    // fromStdString reads the text as UTF-8. The label is then measured again, since its size
    // follows from the text.
    label->setText(QString::fromStdString(title));
    label->adjustSize();
    label->resize(label->width(), std::max(label->height() - 2, 1));
}

int TRQImageListView::GetRowHeight(int listIndex)
{
    if (listIndex < 0 || listIndex >= static_cast<int>(Titles.size())) {
        Report("Illegal list index.", 2, "GetRowHeight", "index=" + std::to_string(listIndex), false);
        return 0;
    }
    // The row widget's actual height, which may differ from Heights while an update lock holds
    // back the layout.
    return Rows[static_cast<std::size_t>(listIndex)]->height();
}

void TRQImageListView::SetRowHeight(int listIndex, int height)
{
    if (listIndex < 0 || listIndex >= static_cast<int>(Titles.size())) {
        // Setting the last row's height has no effect and raises no error, because that row takes
        // the remaining space.
        Report("Illegal list index.", 2, "SetRowHeight", "index=" + std::to_string(listIndex), false);
    } else if (listIndex + 1 < static_cast<int>(Rows.size())) {
        Heights[static_cast<std::size_t>(listIndex)] = height;
        LayoutView();
    }
    UpdateFractions();
}

void TRQImageListView::EqualizeRowHeights()
{
    // The last row is left out of the loop and picks up the remainder, including what rounding
    // leaves over. The fractions follow after the layout, so the next resize keeps the new
    // division.
    const int h = EqualRowHeight(this->height(), static_cast<int>(Rows.size()));
    for (std::size_t i = 0; i + 1 < Rows.size(); ++i)
        Heights[i] = h;
    LayoutView();
    UpdateFractions();
}

bool TRQImageListView::GetSelected(int listIndex, int slotIndex)
{
    if (!CheckList(listIndex, "GetSelected", "listIndex="))
        return false;
    return Rows[static_cast<std::size_t>(listIndex)]->GetSelected(slotIndex);
}

void TRQImageListView::SetSelected(int listIndex, int slotIndex, bool selected)
{
    if (!CheckList(listIndex, "SetSelected", "listIndex="))
        return;
    Rows[static_cast<std::size_t>(listIndex)]->SetSelected(slotIndex, selected);
}

bool TRQImageListView::GetMarked(int listIndex, int slotIndex)
{
    if (!CheckList(listIndex, "GetMarked", "listIndex="))
        return false;
    return Rows[static_cast<std::size_t>(listIndex)]->GetMarked(slotIndex);
}

void TRQImageListView::SetMarked(int listIndex, int slotIndex, bool marked)
{
    if (!CheckList(listIndex, "SetMarked", "listIndex="))
        return;
    Rows[static_cast<std::size_t>(listIndex)]->SetMarked(slotIndex, marked);
}

void TRQImageListView::SetInfoText(int listIndex, int slotIndex, const std::string& text)
{
    if (!CheckList(listIndex, "SetInfoText", "listIndex="))
        return;
    Rows[static_cast<std::size_t>(listIndex)]->SetInfoText(slotIndex, text);
    // The layout runs again so that a change in the row's ContentWidth reaches Inner and the
    // scroll range.
    LayoutView();
}

void TRQImageListView::SetMessage(int listIndex, int slotIndex, const std::string& text)
{
    if (!CheckList(listIndex, "SetMessage", "listIndex="))
        return;
    Rows[static_cast<std::size_t>(listIndex)]->SetMessage(slotIndex, text);
}

void TRQImageListView::SetMessageExt(int listIndex, int slotIndex, const std::string& text)
{
    if (!CheckList(listIndex, "SetMessageExt", "listIndex="))
        return;
    Rows[static_cast<std::size_t>(listIndex)]->SetMessageExt(slotIndex, text);
}

void TRQImageListView::SetHintText(int listIndex, int slotIndex, const std::string& text)
{
    if (!CheckList(listIndex, "SetHintText", "listIndex="))
        return;
    Rows[static_cast<std::size_t>(listIndex)]->SetHintText(slotIndex, text);
}

int TRQImageListView::BeginSlotGroup(int listIndex)
{
    if (!CheckList(listIndex, "BeginSlotGroup", "listIndex="))
        return -1;
    return Rows[static_cast<std::size_t>(listIndex)]->BeginSlotGroup();
}

int TRQImageListView::EndSlotGroup(int listIndex)
{
    if (!CheckList(listIndex, "EndSlotGroup", "listIndex="))
        return -1;
    return Rows[static_cast<std::size_t>(listIndex)]->EndSlotGroup();
}

// Returns the row's result, or -1 for a bad list index. There is no layout here: it follows when
// the row calls OnResize or at the outermost EndUpdate.
int TRQImageListView::AddSlot(int listIndex, int imageWidth, int imageHeight)
{
    if (!CheckList(listIndex, "AddSlot", "listIndex="))
        return -1;
    return Rows[static_cast<std::size_t>(listIndex)]->AddSlot(imageWidth, imageHeight);
}

bool TRQImageListView::DeleteSlot(int listIndex, int slotIndex)
{
    if (!CheckList(listIndex, "DeleteSlot", "listIndex="))
        return false;
    return Rows[static_cast<std::size_t>(listIndex)]->DeleteSlot(slotIndex);
}

bool TRQImageListView::SetImage(int listIndex, int& slotIndex, const CSafePtr<CImage>& image)
{
    // On a bad list index slotIndex keeps the caller's value.
    if (!CheckList(listIndex, "SetImage", "listIndex="))
        return false;
    return Rows[static_cast<std::size_t>(listIndex)]->SetImage(slotIndex, image);
}

bool TRQImageListView::Clear()
{
    bool result = true;
    for (TRQImageSlotList* row : Rows)
        result = row->Clear() && result;
    LayoutView();
    return result;
}

void TRQImageListView::ClearSlotFlags()
{
    for (TRQImageSlotList* row : Rows)
        row->ClearSlotFlags();
}

void TRQImageListView::RowSlotClick(TRQImageSlotList* row, int slotIndex)
{
    const int listIndex = IndexOfRow(row);
    if (listIndex < 0) {
        Report("Unknown slotlist clicked.", 1, "SlotClicked", "", true);
        return;
    }
    // Passes the state the click asks for, the opposite of the present one: true for an unselected
    // slot. The view does not change the selection here; that is left to the handler, through
    // SetSelected.
    if (OnSlotClick)
        OnSlotClick(this, listIndex, slotIndex, !row->GetSelected(slotIndex));
}

void TRQImageListView::RowSlotDblClick(TRQImageSlotList* row, int slotIndex)
{
    const int listIndex = IndexOfRow(row);
    if (listIndex < 0) {
        Report("Unknown slotlist clicked.", 1, "SlotDblClicked", "", true);
        return;
    }
    if (OnSlotDblClick)
        OnSlotDblClick(this, listIndex, slotIndex);
}

// The whole body of a simple setter: it returns early from the enclosing function on an equal
// value, and it needs a parameter called value. The member is stored as well, so that ConfigureRow
// can give it to later rows.
#define QL_EACH_ROW(member, setter)                                                                                    \
    if (value == member)                                                                                               \
        return;                                                                                                        \
    member = value;                                                                                                    \
    for (TRQImageSlotList * row : Rows)                                                                                \
        row->setter(value);

void TRQImageListView::SetSelectedColor(TColor value)
{
    if (value == SelectedColor)
        return;
    // The rows are asked first and the first one is read back. If it did not take the colour, the
    // view keeps its old value and so stays in step with its rows.
    for (TRQImageSlotList* row : Rows)
        row->SetSelectedBorderColor(value);
    if (!Rows.empty() && Rows.front()->GetSelectedBorderColor() != value)
        return;
    SelectedColor = value;
}

void TRQImageListView::SetUnselectedColor(TColor value)
{
    if (value == UnselectedColor)
        return;
    for (TRQImageSlotList* row : Rows)
        row->SetUnselectedBorderColor(value);
    if (!Rows.empty() && Rows.front()->GetUnselectedBorderColor() != value)
        return;
    UnselectedColor = value;
}

void TRQImageListView::SetSlotSpacing(int value) { QL_EACH_ROW(SlotSpacing, SetSlotSpacing) }
void TRQImageListView::SetSlotBorderWidth(int value) { QL_EACH_ROW(SlotBorderWidth, SetSlotBorderWidth) }
void TRQImageListView::SetInfoLocation(TRQInfoLocation value) { QL_EACH_ROW(InfoLocation, SetInfoLocation) }
void TRQImageListView::SetMarkerSize(int value) { QL_EACH_ROW(MarkerSize, SetMarkerSize) }
void TRQImageListView::SetMarkerColor(TColor value) { QL_EACH_ROW(MarkerColor, SetMarkerColor) }
void TRQImageListView::SetSlotBackgroundColor(TColor value) { QL_EACH_ROW(SlotBackgroundColor, SetSlotBackgroundColor) }
void TRQImageListView::SetEmptySlotColor(TColor value) { QL_EACH_ROW(EmptySlotColor, SetEmptySlotColor) }

void TRQImageListView::SetShowTitles(bool value)
{
    if (value == ShowTitles)
        return;
    ShowTitles = value;
    for (TRQImageSlotList* row : Rows)
        row->SetShowTitle(value);
    for (QLabel* title : Titles)
        title->setVisible(value);
}

void TRQImageListView::SetTextMinSize(int value)
{
    const int oldMin = TextMinSize, oldMax = TextMaxSize;
    // The bounded setter works on both limits, so either may have changed. Both are compared, and
    // both are passed on to the rows.
    SetTextMinSizeBounded(TextMinSize, TextMaxSize, value);
    if (oldMin == TextMinSize && oldMax == TextMaxSize)
        return;
    for (TRQImageSlotList* row : Rows) {
        row->SetTextMinSize(TextMinSize);
        row->SetTextMaxSize(TextMaxSize);
    }
}

void TRQImageListView::SetTextMaxSize(int value)
{
    const int oldMin = TextMinSize, oldMax = TextMaxSize;
    SetTextMaxSizeBounded(TextMinSize, TextMaxSize, value);
    if (oldMin == TextMinSize && oldMax == TextMaxSize)
        return;
    for (TRQImageSlotList* row : Rows) {
        row->SetTextMaxSize(TextMaxSize);
        row->SetTextMinSize(TextMinSize);
    }
}

void TRQImageListView::SetMaxWHRatio(double value)
{
    // Clamped before the comparison, so a value out of range that ends up at the present ratio
    // changes nothing.
    value = ClampMaxWHRatio(value);
    if (value == MaxWHRatio)
        return;
    MaxWHRatio = value;
    for (TRQImageSlotList* row : Rows)
        row->SetMaxWHRatio(value);
}

void TRQImageListView::SetMultipleSelection(bool value)
{
    MultipleSelection = value;
    for (TRQImageSlotList* row : Rows)
        row->MultipleSelection = value;
}

// The rows hold their own copies of the handler, so a new one must be passed on to them. With an
// empty handler, the view's own errors go to the error dialog.
void TRQImageListView::SetOnError(std::function<void(void*, TRQError&)> handler)
{
    OnError = std::move(handler);
    for (TRQImageSlotList* row : Rows)
        row->SetOnError(OnError);
}
