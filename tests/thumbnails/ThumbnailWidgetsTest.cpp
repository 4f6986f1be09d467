// The slot, the slot panel and the list view offscreen: what they paint,
// their selection, groups, image hand-in, errors and row heights.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

#include "image/Image.h"
#include "support/qt/QtTestSupport.h"
#include "thumbnails/qt/RQImageListView.h"
#include "thumbnails/qt/RQImageSlot.h"
#include "thumbnails/qt/RQImageSlotList.h"
#include "view/RQImage.h"

namespace {

CSafePtr<CImage> GreyImage(unsigned w, unsigned h, unsigned value)
{
    CSafePtr<CImage> image(new CImage(w, h, 8, 1, 1));
    image->Fill(value);
    return image;
}

QImage Paint(QWidget& widget)
{
    widget.show();
    QApplication::processEvents();
    return qttest::GrabImage(&widget);
}

struct ErrorLog {
    std::vector<std::string> Lines;
    std::function<void(void*, TRQError&)> Handler()
    {
        return [this](void*, TRQError& e) {
            Lines.push_back(e.ErrorMessage.Function + "|" + e.ErrorMessage.Message + "|" + e.ErrorMessage.Details +
                            "|" + std::to_string(e.ErrorMessage.Type) + (e.ErrorMessage.Silent ? "|silent" : ""));
        };
    }
};

}  // namespace

TEST(ImageSlot, PaintsBorderEmptyColourCrossAndMessage)
{
    qttest::EnsureQtApplication();
    QWidget parent;
    TRQImageSlot slot(&parent, rqscmGrayscale);
    slot.PlaceSlot(0, 0, 104);
    slot.SetImageWidth(100);
    slot.SetImageHeight(100);
    slot.SetBorderColor(0x000000FF);     // red border
    slot.SetEmptySlotColor(0x0000FF00);  // lime while empty
    parent.show();
    QImage shot = Paint(slot);
    ASSERT_EQ(slot.width(), 104);
    EXPECT_TRUE(qttest::SameColor(qttest::ColorAt(shot, {0, 0}), QColor(255, 0, 0)));
    EXPECT_TRUE(qttest::SameColor(qttest::ColorAt(shot, {1, 50}), QColor(255, 0, 0)));
    EXPECT_TRUE(qttest::SameColor(qttest::ColorAt(shot, {50, 50}), QColor(0, 255, 0)));
    EXPECT_TRUE(slot.IsEmpty());

    slot.SetMarkerColor(0x00FF0000);  // blue cross
    slot.SetShowMarker(true);
    shot = Paint(slot);
    // the cross lies in the image's top-right corner
    EXPECT_GT(qttest::CountPixels(shot, QRect(90, 2, 12, 12), QColor(0, 0, 255)), 8);
    EXPECT_EQ(qttest::CountPixels(shot, QRect(2, 60, 40, 40), QColor(0, 0, 255)), 0);

    slot.SetMessage("Loading");
    const int redraws = slot.DrawingLayerRedraws();
    slot.SetMessage("Loading");
    EXPECT_EQ(slot.DrawingLayerRedraws(), redraws);
    shot = Paint(slot);
    EXPECT_GT(qttest::CountPixels(shot, QRect(2, 30, 100, 44), QColor(255, 0, 0), 60), 10);
    slot.SetMessage("");
    shot = Paint(slot);
    EXPECT_EQ(qttest::CountPixels(shot, QRect(2, 30, 100, 44), QColor(255, 0, 0), 60), 0);
    qttest::SaveScreenshot(&slot, "thumbnails_slot");
}

TEST(ImageSlot, ImageSetsAspectAndAnEmptiedColourSlotShowsTheEmptyColour)
{
    qttest::EnsureQtApplication();
    QWidget parent;
    TRQImageSlot slot(&parent, rqscmColor);
    slot.SetEmptySlotColor(0x0000FF00);
    slot.PlaceSlot(0, 0, 54);
    parent.show();
    slot.SetImage(GreyImage(200, 50, 200));
    EXPECT_FALSE(slot.IsEmpty());
    EXPECT_EQ(slot.GetImageWidth(), 200);
    EXPECT_EQ(slot.Layout().ImageWidth, 66);
    EXPECT_EQ(slot.Layout().ImageTop, 19);
    QImage shot = Paint(slot);
    EXPECT_FALSE(qttest::SameColor(qttest::ColorAt(shot, {30, 27}), QColor(0, 255, 0), 10));
    slot.SetImage(CSafePtr<CImage>());
    EXPECT_TRUE(slot.IsEmpty());
    shot = Paint(slot);
    EXPECT_TRUE(qttest::SameColor(qttest::ColorAt(shot, {30, 27}), QColor(0, 255, 0)));
    // writing a size drops the image
    slot.SetImage(GreyImage(20, 20, 90));
    slot.SetImageWidth(20);
    EXPECT_TRUE(slot.IsEmpty());
}

TEST(ImageSlot, ColourModeSwitchKeepsThePicture)
{
    qttest::EnsureQtApplication();
    QWidget parent;
    TRQImageSlot slot(&parent, rqscmColor);
    slot.PlaceSlot(0, 0, 54);
    parent.show();
    slot.SetImage(GreyImage(50, 50, 250));
    slot.SetColorMode(rqscmGrayscale);
    EXPECT_EQ(slot.GetColorMode(), rqscmGrayscale);
    QImage shot = Paint(slot);
    EXPECT_GT(qGray(qttest::ColorAt(shot, {25, 25}).rgb()), 200);
    slot.SetColorMode(rqscmColor);
    shot = Paint(slot);
    EXPECT_GT(qGray(qttest::ColorAt(shot, {25, 25}).rgb()), 200);
}

TEST(ImageSlot, HintShowsTheShortPartAndTextOnTheRightWidensTheSlot)
{
    qttest::EnsureQtApplication();
    QWidget parent;
    TRQImageSlot slot(&parent, rqscmColor);
    slot.SetInfoLocation(rqilRight);
    slot.PlaceSlot(0, 0, 54);
    slot.SetHintText("short|long");
    EXPECT_EQ(slot.toolTip(), "short");
    slot.SetHintText("");
    EXPECT_TRUE(slot.toolTip().isEmpty());
    const int narrow = slot.width();
    slot.SetInfoText("a much longer line of text");
    EXPECT_GT(slot.width(), narrow);
}

TEST(ImageSlotList, FirstEmptySlotIndexWriteBackAndNoEmptySlot)
{
    qttest::EnsureQtApplication();
    ErrorLog log;
    TRQImageSlotList panel;
    panel.resize(300, 80);
    panel.SetOnError(log.Handler());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(panel.AddSlot(40, 30), i);
    int index = 1;
    EXPECT_TRUE(panel.SetImage(index, GreyImage(40, 30, 10)));
    index = -1;
    EXPECT_TRUE(panel.SetImage(index, GreyImage(40, 30, 10)));
    EXPECT_EQ(index, 0);
    index = -1;
    EXPECT_TRUE(panel.SetImage(index, GreyImage(40, 30, 10)));
    EXPECT_EQ(index, 2);
    index = -1;
    EXPECT_FALSE(panel.SetImage(index, GreyImage(40, 30, 10)));
    EXPECT_EQ(index, -1);
    index = 1;
    EXPECT_TRUE(panel.SetImage(index, CSafePtr<CImage>()));  // empties slot 1
    index = -1;
    EXPECT_TRUE(panel.SetImage(index, GreyImage(40, 30, 10)));
    EXPECT_EQ(index, 1);
    index = 3;
    EXPECT_FALSE(panel.SetImage(index, GreyImage(40, 30, 10)));
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"SetImage|No empty slots available.|slotcount=3|1|silent",
                                                   "SetImage|Illegal slot index.|slotindex=3|2"}));
}

TEST(ImageSlotList, ErrorTableOfBadIndexesAndEqualColours)
{
    qttest::EnsureQtApplication();
    ErrorLog log;
    TRQImageSlotList panel;
    panel.SetOnError(log.Handler());
    panel.AddSlot(10, 10);
    EXPECT_FALSE(panel.GetSelected(5));
    panel.SetMarked(-1, true);
    EXPECT_FALSE(panel.DeleteSlot(9));
    panel.SetSelectedBorderColor(panel.GetUnselectedBorderColor());
    EXPECT_EQ(panel.GetSelectedBorderColor(), 0x00FF0000u);
    EXPECT_EQ(log.Lines, (std::vector<std::string>{
                             "GetSelected|Illegal slot index.|index=5|2", "SetMarked|Illegal slot index.|index=-1|2",
                             "DeleteSlot|Illegal slot index.|slotindex=9|2",
                             "SetSelectedBorderColor|Colors for selected and unselected slots cannot be same.|value="
                             "0xFF00000F|2"}));
}

TEST(ImageSlotList, SelectionByClicksColoursAndGroups)
{
    qttest::EnsureQtApplication();
    TRQImageSlotList panel;
    panel.resize(400, 80);
    for (int i = 0; i < 3; ++i)
        panel.AddSlot(40, 30);
    panel.MultipleSelection = false;
    panel.SlotClick(panel.Slot(0));
    panel.SlotClick(panel.Slot(1));
    EXPECT_FALSE(panel.GetSelected(0));
    EXPECT_TRUE(panel.GetSelected(1));
    panel.SlotClick(panel.Slot(1));
    EXPECT_FALSE(panel.GetSelected(1));
    // a handler may stop the toggle
    panel.OnSlotClick = [](TRQImageSlotList*, int, bool& toggle) { toggle = false; };
    panel.SlotClick(panel.Slot(2));
    EXPECT_FALSE(panel.GetSelected(2));
    int doubled = -1;
    panel.OnSlotDblClick = [&](TRQImageSlotList*, int index) { doubled = index; };
    panel.SlotDblClick(panel.Slot(2));
    EXPECT_TRUE(panel.GetSelected(2));
    EXPECT_EQ(doubled, 2);
    // the selection survives a colour change
    panel.SetSelectedBorderColor(0x0000FFFF);
    EXPECT_TRUE(panel.GetSelected(2));
    EXPECT_FALSE(panel.GetSelected(0));
    TRQImageSlotList groups;
    groups.resize(300, 80);
    EXPECT_EQ(groups.BeginSlotGroup(), 0);
    for (int i = 0; i < 3; ++i)
        groups.AddSlot(10, 10);
    EXPECT_EQ(groups.EndSlotGroup(), 2);
    EXPECT_EQ(groups.BeginSlotGroup(), 3);
    EXPECT_EQ(groups.BeginSlotGroup(), -1);
    groups.Clear();
    EXPECT_EQ(groups.BeginSlotGroup(), 0);
}

TEST(ImageSlotList, GroupFrameIsLimeAndGroupedSlotsAreShorter)
{
    qttest::EnsureQtApplication();
    TRQImageSlotList panel;
    panel.SetShowTitle(false);
    panel.resize(300, 80);
    panel.AddSlot(40, 40);
    panel.BeginSlotGroup();
    panel.AddSlot(40, 40);
    panel.AddSlot(40, 40);
    panel.EndSlotGroup();
    EXPECT_EQ(panel.Slot(0)->height(), 80);
    EXPECT_EQ(panel.Slot(1)->height(), 72);
    const QImage shot = Paint(panel);
    EXPECT_GT(qttest::CountPixels(shot, QRect(panel.Slot(1)->x() - 2, 0, 2, 80), QColor(0, 255, 0)), 40);
    qttest::SaveScreenshot(&panel, "thumbnails_slot_panel");
    TRQImageSlotList empty;
    empty.SetShowTitle(false);
    EXPECT_EQ(empty.ContentWidth(), 10);
}

TEST(ImageListView, ListCountBoundsRowsSplittersAndTitles)
{
    qttest::EnsureQtApplication();
    ErrorLog log;
    TRQImageListView view;
    view.SetOnError(log.Handler());
    view.SetListCount(0);
    view.SetListCount(21);
    EXPECT_EQ(view.GetListCount(), 5);
    view.SetListCount(3);
    EXPECT_EQ(view.SplitterCount(), 2);
    ASSERT_EQ(view.SplitFractions().size(), 2u);
    EXPECT_DOUBLE_EQ(view.SplitFractions()[0], 1.0 / 3);
    EXPECT_DOUBLE_EQ(view.SplitFractions()[1], 2.0 / 3);
    EXPECT_EQ(view.minimumHeight(), 4 * TRQImageListView::kVerticalEdge + 150);
    EXPECT_EQ(view.GetSlotCount(7), -1);
    EXPECT_FALSE(view.GetSelected(7, 0));
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"SetListCount|Illegal list count.|value=0|2",
                                                   "SetListCount|Illegal list count.|value=21|2",
                                                   "GetSlotCount|Illegal list index.|index=7|2",
                                                   "GetSelected|Illegal list index.|listIndex=7|2"}));
}

TEST(ImageListView, RowHeightsEqualiseSetAndKeepTheirMinimum)
{
    qttest::EnsureQtApplication();
    TRQImageListView view;
    view.resize(300, 400);
    view.show();
    QApplication::processEvents();
    view.EqualizeRowHeights();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(view.GetRowHeight(i), 77) << i;
    view.SetRowHeight(0, 120);
    EXPECT_EQ(view.GetRowHeight(0), 120);
    const double fraction = view.SplitFractions()[0];
    view.SetRowHeight(4, 10);  // the last row fills: only the fractions are recomputed
    EXPECT_DOUBLE_EQ(view.SplitFractions()[0], fraction);
    view.resize(300, 200);
    QApplication::processEvents();
    for (int i = 0; i < 5; ++i)
        EXPECT_GE(view.GetRowHeight(i), 50) << i;
    view.MoveSplitter(0, 0);  // dragged to the top: the row keeps 50
    EXPECT_EQ(view.GetRowHeight(0), 50);
}

TEST(ImageListView, ClicksReportTheComingStateAndWideRowsScroll)
{
    qttest::EnsureQtApplication();
    TRQImageListView view;
    view.resize(200, 300);
    view.SetListCount(2);
    view.show();
    std::vector<bool> states;
    view.OnSlotClick = [&](TRQImageListView*, int list, int slot, bool selected) {
        EXPECT_EQ(list, 1);
        EXPECT_EQ(slot, 0);
        states.push_back(selected);
    };
    view.AddSlot(1, 40, 30);
    view.Row(1)->SlotClick(view.Row(1)->Slot(0));
    view.Row(1)->SlotClick(view.Row(1)->Slot(0));
    EXPECT_EQ(states, (std::vector<bool>{true, false}));
    for (int i = 0; i < 12; ++i)
        view.AddSlot(0, 100, 40);
    QApplication::processEvents();
    EXPECT_GT(view.InnerPanel()->width(), view.ScrollArea()->viewport()->width());
    const int titleX = view.TitleLabel(0)->x();
    view.ScrollArea()->horizontalScrollBar()->setValue(100);
    QApplication::processEvents();
    EXPECT_EQ(view.TitleLabel(0)->x(), titleX);
}

// The right-most column of the slot shot that holds dark (text) pixels
// inside the info column; -1 without any.
static int RightmostTextColumn(const QImage& shot, const TRQSlotLayout& layout)
{
    int right = -1;
    for (int y = layout.InfoTop; y < layout.InfoTop + layout.InfoHeight && y < shot.height(); ++y)
        for (int x = layout.InfoLeft; x < shot.width(); ++x)
            if (qGray(shot.pixel(x, y)) < 110)
                right = std::max(right, x);
    return right;
}

// The date and time beside the picture stay whole whatever heights the slot
// had before: the width a strip asks for is the width the slot takes, the
// text size follows the present height (back to the full size once the slot
// is tall again), and the text ends inside the slot, before its margin.
TEST(ImageSlot, TheDateBesideThePictureIsWholeAtEveryHeightInAnyOrder)
{
    qttest::EnsureQtApplication();
    const std::vector<std::vector<int>> sequences = {
        {150}, {40, 150}, {150, 40}, {30, 150, 60}, {104, 54, 104}, {200, 25, 200}};
    for (const auto& heights : sequences) {
        QWidget parent;
        parent.resize(700, 300);
        TRQImageSlot slot(&parent, rqscmGrayscale);
        slot.SetInfoLocation(rqilRight);
        slot.SetBorderColor(clBtnFace);
        slot.SetImageWidth(100);
        slot.SetImageHeight(100);
        slot.SetInfoText("28/12\n2024\n23:59");
        slot.SetImage(GreyImage(100, 100, 200));
        parent.show();
        for (int h : heights) {
            SCOPED_TRACE("height " + std::to_string(h));
            const int asked = slot.WidthForHeight(h);
            slot.PlaceSlot(0, 0, h);
            QApplication::processEvents();
            EXPECT_EQ(slot.width(), asked) << "the strip placed the slot for another width";
            const QImage shot = qttest::GrabImage(&slot);
            const int right = RightmostTextColumn(shot, slot.Layout());
            ASSERT_GE(right, 0) << "no text drawn";
            EXPECT_LT(right, slot.Layout().InfoLeft + slot.Layout().InfoWidth) << "the text runs past its column";
        }
        // The same slot made fresh at the last height has the same text column.
        QWidget other;
        TRQImageSlot fresh(&other, rqscmGrayscale);
        fresh.SetInfoLocation(rqilRight);
        fresh.SetImageWidth(100);
        fresh.SetImageHeight(100);
        fresh.SetInfoText("28/12\n2024\n23:59");
        fresh.PlaceSlot(0, 0, heights.back());
        EXPECT_EQ(slot.Layout().InfoWidth, fresh.Layout().InfoWidth);
    }
}

// In a strip whose rows change height, the slots stay side by side without
// covering each other's dates, and the strip is as wide as its last slot.
TEST(ImageSlotList, SlotsOfAStripThatChangesHeightNeverCoverEachOther)
{
    qttest::EnsureQtApplication();
    QWidget parent;
    parent.resize(900, 300);
    TRQImageSlotList strip(&parent);
    strip.SetInfoLocation(rqilRight);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(strip.AddSlot(120, 80), i);
        strip.SetInfoText(i, "28/12\n2024\n23:59");
    }
    parent.show();
    for (int h : {160, 50, 200, 70, 160}) {
        SCOPED_TRACE("height " + std::to_string(h));
        strip.resize(strip.width(), h);
        QApplication::processEvents();
        for (int i = 0; i + 1 < strip.GetSlotCount(); ++i) {
            const QRect a = strip.Slot(i)->geometry(), b = strip.Slot(i + 1)->geometry();
            EXPECT_LE(a.right(), b.left()) << "slot " << i << " runs under slot " << i + 1;
        }
        const QRect last = strip.Slot(strip.GetSlotCount() - 1)->geometry();
        EXPECT_GE(strip.ContentWidth(), last.right() + 1);
    }
}

// A slot makes its image display only when a picture needs it: an empty
// slot (and one whose picture waits out of view) has none, a shown picture
// gets the display of the slot's colour mode, and a change of mode before
// that leaves the new mode's display to be made. With or without a display,
// an empty slot shows its empty colour and a picture shows the same.
TEST(ImageSlotList, TheImageDisplayIsMadeWhenAPictureNeedsIt)
{
    qttest::EnsureQtApplication();
    struct TCase {
        TRQSlotColorMode Created;
        TRQSlotColorMode Shown;  // the mode set before the picture
    };
    for (const TCase& c : {TCase{rqscmGrayscale, rqscmGrayscale}, TCase{rqscmGrayscale, rqscmColor},
                           TCase{rqscmColor, rqscmColor}, TCase{rqscmColor, rqscmGrayscale}}) {
        SCOPED_TRACE(std::to_string(c.Created) + "->" + std::to_string(c.Shown));
        TRQImageSlotList panel;
        panel.ColorMode = c.Created;
        panel.resize(300, 100);
        panel.show();
        ASSERT_EQ(panel.AddSlot(1, 1), 0);
        TRQImageSlot* slot = panel.Slot(0);
        slot->SetEmptySlotColor(0x0000FF00);
        QApplication::processEvents();
        EXPECT_EQ(slot->ImageControl(), nullptr);
        const QImage empty = qttest::GrabImage(slot);
        EXPECT_TRUE(qttest::SameColor(qttest::ColorAt(empty, {empty.width() / 2, empty.height() / 2}),
                                      QColor(0, 255, 0)));
        int index = 0;
        ASSERT_TRUE(panel.SetImage(index, CSafePtr<CImage>()));
        EXPECT_EQ(slot->ImageControl(), nullptr);
        slot->SetColorMode(c.Shown);
        EXPECT_EQ(slot->ImageControl(), nullptr);
        ASSERT_TRUE(panel.SetImage(index, GreyImage(40, 40, 230)));
        ASSERT_NE(slot->ImageControl(), nullptr);
        EXPECT_EQ(dynamic_cast<TRQImage*>(slot->ImageControl()) != nullptr, c.Shown == rqscmGrayscale);
        QApplication::processEvents();
        const QImage shot = qttest::GrabImage(slot);
        EXPECT_GT(qGray(qttest::ColorAt(shot, {shot.width() / 2, shot.height() / 2}).rgb()), 200);
        // Emptied again: the display stays, hidden, and the empty colour shows.
        ASSERT_TRUE(panel.SetImage(index, CSafePtr<CImage>()));
        QApplication::processEvents();
        const QImage emptied = qttest::GrabImage(slot);
        EXPECT_TRUE(qttest::SameColor(qttest::ColorAt(emptied, {emptied.width() / 2, emptied.height() / 2}),
                                      QColor(0, 255, 0)));
    }
}

// A long row in a narrow scroll box: the slots in view set their displays up
// at once, the ones scrolled out of view when they are first painted, and
// then show the same picture; a slot emptied before it came into view shows
// its empty colour.
TEST(ImageSlotList, SlotsOutOfViewSetTheirDisplayUpWhenTheyComeIntoView)
{
    qttest::EnsureQtApplication();
    QScrollArea box;
    box.resize(200, 120);
    auto* panel = new TRQImageSlotList();
    panel->ColorMode = rqscmGrayscale;
    panel->resize(200, 100);
    box.setWidget(panel);
    box.show();
    QApplication::processEvents();
    constexpr int kSlots = 30;
    for (int i = 0; i < kSlots; ++i)
        ASSERT_EQ(panel->AddSlot(1, 1), i);
    QApplication::processEvents();
    for (int i = 0; i < kSlots; ++i) {
        int index = i;
        ASSERT_TRUE(panel->SetImage(index, GreyImage(40, 40, 230)));
    }
    ASSERT_GT(panel->width(), box.viewport()->width());
    int pending = 0;
    for (int i = 0; i < kSlots; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(panel->Slot(i)->IsEmpty());
        const bool inView = !panel->Slot(i)->visibleRegion().isEmpty();
        EXPECT_EQ(panel->Slot(i)->IsDisplayPending(), !inView);
        pending += panel->Slot(i)->IsDisplayPending() ? 1 : 0;
    }
    EXPECT_GT(pending, kSlots / 2);
    EXPECT_FALSE(panel->Slot(0)->IsDisplayPending());
    const QImage first = qttest::GrabImage(panel->Slot(0));

    // The last slot comes into view and is painted with its picture.
    TRQImageSlot* last = panel->Slot(kSlots - 1);
    ASSERT_TRUE(last->IsDisplayPending());
    box.ensureWidgetVisible(last);
    QApplication::processEvents();
    EXPECT_FALSE(last->IsDisplayPending());
    const QImage shot = qttest::GrabImage(last);
    const QPoint middle(shot.width() / 2, shot.height() / 2);
    EXPECT_GT(qGray(qttest::ColorAt(shot, middle).rgb()), 200);
    EXPECT_EQ(shot, first);

    // A slot out of view that is emptied shows the empty colour when it comes
    // into view.
    panel->Slot(0)->SetEmptySlotColor(0x0000FF00);
    TRQImageSlot* second = panel->Slot(1);
    second->SetEmptySlotColor(0x0000FF00);
    int index = 1;
    ASSERT_TRUE(panel->SetImage(index, CSafePtr<CImage>()));
    EXPECT_FALSE(second->IsDisplayPending());
    box.ensureWidgetVisible(second);
    QApplication::processEvents();
    const QImage emptied = qttest::GrabImage(second);
    EXPECT_TRUE(qttest::SameColor(qttest::ColorAt(emptied, {emptied.width() / 2, emptied.height() / 2}),
                                  QColor(0, 255, 0)));
}

namespace {

// Two strips of the same slots and texts: one given its pictures one by one
// while shown, the other given them inside one update (laid out once at
// the end).
struct TwinStrips {
    QWidget Parent;
    TRQImageSlotList ByPicture{&Parent};
    TRQImageSlotList AtOnce{&Parent};
    TwinStrips()
    {
        Parent.resize(1400, 400);
        for (TRQImageSlotList* strip : {&ByPicture, &AtOnce}) {
            strip->SetInfoLocation(rqilRight);
            strip->resize(1400, 120);
            for (int i = 0; i < 6; ++i) {
                strip->AddSlot(640, 480);
                strip->SetInfoText(i, i % 2 ? "28/12\n2024\n23:59" : "1/1\n2025");
            }
        }
        AtOnce.move(0, 200);
        Parent.show();
        QApplication::processEvents();
    }
};

}  // namespace

// Pictures that keep their slot's width (same aspect) and pictures that
// change it (other aspects, an emptied slot) leave every slot where a strip
// laid out once puts it, and the strip paints the same pixels.
TEST(ImageSlotList, PicturesOneByOneLeaveTheStripAsOneLayoutDoes)
{
    qttest::EnsureQtApplication();
    TwinStrips twins;
    struct Picture {
        int Slot;
        unsigned Width, Height, Value;
    };
    const Picture pictures[] = {{0, 200, 150, 40}, {1, 200, 150, 90},  {2, 150, 200, 140}, {3, 200, 60, 190},
                                {4, 200, 150, 230}, {5, 100, 100, 20}, {2, 200, 150, 70}};
    twins.AtOnce.BeginUpdate();
    for (const Picture& p : pictures) {
        int slot = p.Slot;
        twins.ByPicture.SetImage(slot, GreyImage(p.Width, p.Height, p.Value));
        QApplication::processEvents();
        slot = p.Slot;
        twins.AtOnce.SetImage(slot, GreyImage(p.Width, p.Height, p.Value));
    }
    // An emptied slot takes the empty slot's place as well.
    int emptied = 4;
    twins.ByPicture.SetImage(emptied, CSafePtr<CImage>());
    emptied = 4;
    twins.AtOnce.SetImage(emptied, CSafePtr<CImage>());
    twins.AtOnce.EndUpdate();
    QApplication::processEvents();
    ASSERT_EQ(twins.ByPicture.GetSlotCount(), twins.AtOnce.GetSlotCount());
    for (int i = 0; i < twins.ByPicture.GetSlotCount(); ++i) {
        SCOPED_TRACE("slot " + std::to_string(i));
        EXPECT_EQ(twins.ByPicture.Slot(i)->geometry(), twins.AtOnce.Slot(i)->geometry());
    }
    EXPECT_EQ(twins.ByPicture.ContentWidth(), twins.AtOnce.ContentWidth());
    const QImage a = qttest::GrabImage(&twins.ByPicture);
    const QImage b = qttest::GrabImage(&twins.AtOnce);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_TRUE(a == b);
}

// The width a slot gives for a height follows every input it comes from,
// asked again after each change (the slot keeps its last answer): it is
// always the width of a fresh slot set up the same way.
TEST(ImageSlot, WidthForAHeightFollowsEveryChangeOfItsInputs)
{
    qttest::EnsureQtApplication();
    QWidget parent;
    TRQImageSlot slot(&parent, rqscmGrayscale);
    slot.SetInfoLocation(rqilRight);
    slot.SetInfoText("1/1");
    auto fresh = [&](int height) {
        TRQImageSlot other(&parent, rqscmGrayscale);
        other.SetImageWidth(slot.GetImageWidth());
        other.SetImageHeight(slot.GetImageHeight());
        other.SetBorderWidth(slot.GetBorderWidth());
        other.SetMaxWHRatio(slot.GetMaxWHRatio());
        other.SetTextMaxSize(slot.GetTextMaxSize());
        other.SetTextMinSize(slot.GetTextMinSize());
        other.SetInfoLocation(slot.GetInfoLocation());
        other.SetInfoText(slot.GetInfoText());
        return other.WidthForHeight(height);
    };
    const std::vector<std::pair<std::string, std::function<void()>>> changes = {
        {"longer text", [&] { slot.SetInfoText("28/12\n2024\na much longer line"); }},
        {"image aspect", [&] { slot.SetImageWidth(300); }},
        {"image height", [&] { slot.SetImageHeight(90); }},
        {"border", [&] { slot.SetBorderWidth(6); }},
        {"ratio", [&] { slot.SetMaxWHRatio(2.5); }},
        {"larger text", [&] { slot.SetTextMaxSize(30); }},
        {"smallest text", [&] { slot.SetTextMinSize(12); }},
        {"text on top", [&] { slot.SetInfoLocation(rqilOnTop); }},
        {"text on the right again", [&] { slot.SetInfoLocation(rqilRight); }},
        {"picture", [&] { slot.SetImage(GreyImage(40, 200, 10)); }},
        {"shorter text", [&] { slot.SetInfoText("x"); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        for (int h : {60, 120}) {
            (void)slot.WidthForHeight(h);
        }
        change();
        for (int h : {60, 120, 60})
            EXPECT_EQ(slot.WidthForHeight(h), fresh(h)) << "height " << h;
    }
}

namespace {

// Two list views set up as the image dialog sets its view up and given the
// same calls: one as the dialog builds it (each row makes its slots as they
// come near the viewport), the other built whole (every slot made when it is
// added).
struct TwinViews {
    TRQImageListView Lazy;
    TRQImageListView Whole;
    static constexpr int kSlots = 90;

    TwinViews()
    {
        for (TRQImageListView* view : {&Lazy, &Whole}) {
            view->resize(640, 330);
            view->SetListCount(2);
            view->SetInfoLocation(rqilRight);
            view->SetSlotBackgroundColor(0x00E0E0E0);
            view->SetSlotSpacing(4);
            view->SetTextMaxSize(14);
            view->SetTextMinSize(8);
            view->SetUnselectedColor(0x00E0E0E0);
        }
        for (int r = 0; r < Whole.GetListCount(); ++r)
            Whole.Row(r)->SetView(nullptr);
    }

    template <class F>
    void Both(F&& call)
    {
        call(Lazy);
        call(Whole);
    }

    // Rows of slots of two shapes with dates, hints, marks, messages and
    // groups, filled inside one update as the dialog fills its rows.
    void Fill()
    {
        Both([](TRQImageListView& view) {
            view.BeginUpdate();
            for (int r = 0; r < view.GetListCount(); ++r) {
                for (int i = 0; i < kSlots; ++i) {
                    if (i % 20 == 5)
                        view.BeginSlotGroup(r);
                    const bool tall = (i + r) % 3 == 0;
                    ASSERT_EQ(view.AddSlot(r, tall ? 480 : 640, tall ? 640 : 480), i);
                    view.SetInfoText(r, i,
                                     std::to_string(1 + i % 28) + "/" + std::to_string(1 + i % 12) + "\n2024" +
                                         (i % 4 ? "\n23:5" + std::to_string(i % 10) : std::string()));
                    view.SetHintText(r, i, "Image " + std::to_string(i) + "|long");
                    view.SetMarked(r, i, i % 7 == 0);
                    view.SetMessageExt(r, i, i % 11 == 0 ? "VTP" : "");
                    view.SetMessage(r, i, i % 2 ? "Loading" : "");
                    if (i % 20 == 7)
                        view.EndSlotGroup(r);
                }
            }
            view.EndUpdate();
        });
    }

    // The same picture into the same slot of both views.
    void Picture(int row, int slot, unsigned w, unsigned h, unsigned value)
    {
        Both([&](TRQImageListView& view) {
            int index = slot;
            ASSERT_TRUE(view.SetImage(row, index, GreyImage(w, h, value)));
            view.SetMessage(row, slot, "");
        });
    }

    void ScrollTo(int value)
    {
        Both([&](TRQImageListView& view) { view.ScrollArea()->horizontalScrollBar()->setValue(value); });
        QApplication::processEvents();
    }

    void ExpectSamePixels(const std::string& where)
    {
        SCOPED_TRACE(where);
        for (int r = 0; r < Whole.GetListCount(); ++r) {
            ASSERT_EQ(Lazy.GetSlotCount(r), Whole.GetSlotCount(r));
            for (int i = 0; i < Whole.GetSlotCount(r); ++i)
                ASSERT_EQ(Lazy.Row(r)->SlotRect(i), Whole.Row(r)->SlotRect(i)) << "row " << r << " slot " << i;
        }
        EXPECT_EQ(Lazy.InnerPanel()->size(), Whole.InnerPanel()->size());
        const QImage a = qttest::GrabImage(&Lazy);
        const QImage b = qttest::GrabImage(&Whole);
        ASSERT_EQ(a.size(), b.size());
        EXPECT_TRUE(a == b);
    }
};

}  // namespace

// A view whose rows make their slots as they come near the viewport paints
// what a view built whole paints, at the start and scrolled to far slots:
// the slots made late take every text, mark, message, selection, group,
// deletion, colour change and picture given before they were made, and lie
// where the whole view places its slots.
TEST(ImageListView, RowsMakingTheirSlotsLatePaintAsAViewBuiltWhole)
{
    qttest::EnsureQtApplication();
    TwinViews twins;
    twins.Fill();
    // Selections, a deletion and pictures (of other shapes: the slots widen
    // or narrow) near and far, before the views are shown.
    for (int i : {0, 3, 40, 77, 88})
        twins.Both([&](TRQImageListView& view) { view.SetSelected(0, i, true); });
    twins.Both([](TRQImageListView& view) { view.DeleteSlot(1, 60); });
    twins.Picture(0, 1, 200, 150, 90);
    twins.Picture(0, 70, 150, 200, 200);
    twins.Picture(1, 80, 200, 60, 40);
    twins.Both([](TRQImageListView& view) { view.SetSelectedColor(0x0000A000); });
    twins.Both([](TRQImageListView& view) { view.show(); });
    QApplication::processEvents();
    // The far slots of the row are not made before they come near the view.
    EXPECT_TRUE(twins.Lazy.Row(0)->IsSlotMade(0));
    EXPECT_FALSE(twins.Lazy.Row(0)->IsSlotMade(TwinViews::kSlots - 1));
    EXPECT_FALSE(twins.Lazy.Row(0)->IsSlotMade(70));
    EXPECT_TRUE(twins.Whole.Row(0)->IsSlotMade(TwinViews::kSlots - 1));
    twins.ExpectSamePixels("start");

    // Pictures while shown, into slots in view and slots not made yet.
    twins.Picture(0, 2, 200, 150, 120);
    twins.Picture(0, 85, 200, 150, 160);
    twins.Picture(1, 50, 100, 100, 60);
    twins.Both([](TRQImageListView& view) { view.SetMarked(1, 75, true); });
    twins.ExpectSamePixels("pictures while shown");
    const int end = twins.Whole.ScrollArea()->horizontalScrollBar()->maximum();
    ASSERT_GT(end, 2000);
    const int firstRowEnd = twins.Whole.Row(0)->width() - twins.Whole.ScrollArea()->viewport()->width();
    ASSERT_LT(firstRowEnd, end / 3);
    for (int value : {firstRowEnd, end / 3, (2 * end) / 3, end, end / 2}) {
        twins.ScrollTo(value);
        twins.ExpectSamePixels("scrolled to " + std::to_string(value));
    }
    // The last row fills the view's height: its slots are the widest, and
    // the end of the first row was passed on the way.
    EXPECT_TRUE(twins.Lazy.Row(1)->IsSlotMade(TwinViews::kSlots - 2));
    EXPECT_TRUE(twins.Lazy.Row(0)->IsSlotMade(TwinViews::kSlots - 1));
    // A taller view (a splitter drag, a bigger dialog) widens every slot.
    twins.Both([](TRQImageListView& view) { view.resize(900, 420); });
    QApplication::processEvents();
    twins.ExpectSamePixels("resized");
    // A splitter dragged up makes the last row taller still.
    twins.Both([](TRQImageListView& view) { view.MoveSplitter(0, 60); });
    QApplication::processEvents();
    twins.ExpectSamePixels("splitter dragged");
}

// Calls on a slot whose widget is not made yet act as on a made one:
// selecting it (and reading the selection back), giving it a picture,
// finding it as the first empty slot, scrolling to it and clicking it.
TEST(ImageListView, ASlotNotMadeYetIsSelectedFilledScrolledToAndClicked)
{
    qttest::EnsureQtApplication();
    TwinViews twins;
    twins.Fill();
    twins.Both([](TRQImageListView& view) { view.show(); });
    QApplication::processEvents();
    constexpr int kFar = 84;
    TRQImageSlotList* row = twins.Lazy.Row(0);
    ASSERT_FALSE(row->IsSlotMade(kFar));

    twins.Both([](TRQImageListView& view) { view.SetSelected(0, kFar, true); });
    EXPECT_TRUE(twins.Lazy.GetSelected(0, kFar));
    EXPECT_EQ(twins.Lazy.GetMarked(0, kFar), kFar % 7 == 0);
    EXPECT_TRUE(row->IsSlotEmpty(kFar));
    twins.Picture(0, kFar, 150, 200, 210);
    EXPECT_FALSE(row->IsSlotEmpty(kFar));
    // Every slot but the far one is given a picture: the first empty slot
    // left is one not made.
    for (int i = 0; i < TwinViews::kSlots; ++i) {
        if (i != kFar && i != 30)
            twins.Picture(0, i, 200, 150, 50 + i);
    }
    EXPECT_FALSE(row->IsSlotMade(30));
    int first = -1;
    ASSERT_TRUE(twins.Lazy.SetImage(0, first, GreyImage(200, 150, 15)));
    EXPECT_EQ(first, 30);
    first = -1;
    ASSERT_TRUE(twins.Whole.SetImage(0, first, GreyImage(200, 150, 15)));
    EXPECT_FALSE(row->IsSlotMade(kFar));

    // Scrolled to, the slot is made with its selection and picture.
    twins.Both([&](TRQImageListView& view) { view.ScrollArea()->ensureWidgetVisible(view.Row(0)->Slot(kFar)); });
    QApplication::processEvents();
    ASSERT_TRUE(row->IsSlotMade(kFar));
    EXPECT_EQ(row->Slot(kFar)->GetBorderColor(), row->GetSelectedBorderColor());
    EXPECT_FALSE(row->Slot(kFar)->IsEmpty());
    EXPECT_FALSE(row->Slot(kFar)->visibleRegion().isEmpty());
    EXPECT_EQ(qttest::GrabImage(row->Slot(kFar)), qttest::GrabImage(twins.Whole.Row(0)->Slot(kFar)));
    twins.ExpectSamePixels("scrolled to the far slot");

    // A click on it reports the coming state and unselects it.
    std::vector<std::pair<int, bool>> clicks;
    twins.Lazy.OnSlotClick = [&](TRQImageListView*, int list, int slot, bool selected) {
        EXPECT_EQ(list, 0);
        clicks.emplace_back(slot, selected);
    };
    row->SlotClick(row->Slot(kFar));
    EXPECT_EQ(clicks, (std::vector<std::pair<int, bool>>{{kFar, false}}));
    EXPECT_FALSE(twins.Lazy.GetSelected(0, kFar));
}
