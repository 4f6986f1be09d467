/*
 * Covers the status bar in three layers: the general model of rows and panels, the main bar's
 * model with its fixed panel numbers, and the Qt widget that paints them. Setters on a model
 * change texts, visibility and ranges, which leads to a new layout; the widget follows with its
 * height and repaints the affected panels. The model tests need no window, since text is measured
 * through a replaceable TextWidth function. The widget tests compare pixels and read pending
 * updates before events are processed, so their order of calls matters.
 */
#include <gtest/gtest.h>

#include "controls/MainStatusBarModel.h"
#include "controls/StatusBarModel.h"
#include "controls/qt/RQStatusBarEx.h"
#include "support/qt/QtTestSupport.h"

#include <QFontMetrics>
#include <QStatusTipEvent>
#include <QTest>

#include <cstdlib>

namespace {

// Every character 10 pixels wide.
int TenPerChar(const TRQPanelFont&, const std::string& text) { return static_cast<int>(text.size()) * 10; }

// Collects the widths so that a whole row can be compared in one check, hidden panels included.
std::vector<int> Widths(const TRQStatusBarRow& row)
{
    std::vector<int> widths;
    for (int i = 0; i < row.GetPanelCount(); ++i)
        widths.push_back(row.GetPanel(i)->GetWidth());
    return widths;
}

}  // namespace

TEST(StatusBarModel, RowLayoutSharesTheRemainingWidth)
{
    TRQCustomStatusBarModel bar;
    bar.SetRowCount(1);
    TRQStatusBarRow* row = bar.GetRow(0);
    row->SetPanelCount(5);
    const int fixed[] = {70, 46, 46};
    for (int i = 0; i < 3; ++i) {
        // Size mode 0 keeps the width as set. Panels 0 and 4 keep their default mode and share
        // what is left.
        row->GetPanel(i + 1)->SetSizeMode(0);
        row->GetPanel(i + 1)->SetWidth(fixed[i]);
    }
    struct Case {
        // The fixed panels take 162. From 600 that leaves 438, or 219 each; from 599 it leaves
        // 437, where the odd pixel goes to the last panel. At 100 nothing is left, so the sharing
        // panels shrink to 0 and the fixed ones keep their widths.
        int width;
        std::vector<int> widths;
        std::vector<int> lefts;
    } cases[] = {
        {600, {219, 70, 46, 46, 219}, {0, 219, 289, 335, 381}},
        {599, {218, 70, 46, 46, 219}, {0, 218, 288, 334, 380}},
        {100, {0, 70, 46, 46, 0}, {0, 0, 70, 116, 162}},  // panels run past the right edge
    };
    for (const auto& c : cases) {
        bar.SetWidth(c.width);
        EXPECT_EQ(Widths(*row), c.widths) << c.width;
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(row->GetPanel(i)->GetLeft(), c.lefts[static_cast<std::size_t>(i)]);
    }
    // A hidden panel adds nothing and keeps the cursor's left.
    bar.SetWidth(600);
    row->GetPanel(2)->SetVisible(false);
    // Without panel 2 the rest is 600 - 70 - 46 = 484, or 242 for each sharing panel.
    EXPECT_EQ(row->GetPanel(0)->GetWidth(), 242);
    EXPECT_EQ(row->GetPanel(3)->GetLeft(), 242 + 70);
}

TEST(StatusBarModel, FittedWidthsCountsAndClamps)
{
    TRQCustomStatusBarModel bar;
    bar.TextWidth = TenPerChar;
    bar.SetRowCount(1);
    bar.SetWidth(800);
    EXPECT_EQ(bar.GetRow(0)->GetPanelCount(), 0);  // a new row has no panels
    bar.GetRow(0)->SetPanelCount(1);
    TRQStatusPanel* p = bar.GetRow(0)->GetPanel(0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(bar.GetRow(0)->GetPanel(1), nullptr);
    // Size mode 2 fits the panel to its text, held between the minimum and maximum width.
    p->SetSizeMode(2);
    p->SetMargin(2);
    p->SetMinWidth(50);
    p->SetMaxWidth(250);
    p->SetText("abcd");  // 40 pixels: 40 + 2 + 4 = 46, raised to 50
    EXPECT_EQ(p->GetWidth(), 50);
    p->SetText(std::string(30, 'x'));  // 300 pixels, lowered to 250
    EXPECT_EQ(p->GetWidth(), 250);
    p->SetMaxWidth(20);  // below the minimum: the minimum follows
    EXPECT_EQ(p->GetMinWidth(), 20);
    // Values out of range are brought to the nearest limit, not refused: a bevel is at most 5 and
    // a margin at least 0.
    p->SetBevelWidth(9);
    EXPECT_EQ(p->GetBevelWidth(), 5);
    p->SetMargin(-3);
    EXPECT_EQ(p->GetMargin(), 0);

    // Counts are held between 1 and 255. A new row may start without panels, but setting its count
    // to 0 gives it one.
    bar.SetRowCount(0);
    EXPECT_EQ(bar.GetRowCount(), 1);
    bar.SetRowCount(1000);
    EXPECT_EQ(bar.GetRowCount(), 255);
    bar.GetRow(0)->SetPanelCount(0);
    EXPECT_EQ(bar.GetRow(0)->GetPanelCount(), 1);
    bar.GetRow(0)->SetPanelCount(1000);
    EXPECT_EQ(bar.GetRow(0)->GetPanelCount(), 255);
}

TEST(StatusBarModel, RowsStackUpwardsAndHitTest)
{
    TRQCustomStatusBarModel bar;
    bar.SetRowCount(3);
    bar.SetWidth(300);
    bar.GetRow(1)->SetVisible(false);
    bar.GetRow(2)->SetPanelCount(1);
    // Two visible rows of 20 pixels. Row 0 lies at the bottom and higher numbers above it. The
    // hidden row 1 takes no height and reports the position where the next visible row begins.
    EXPECT_EQ(bar.GetHeight(), 40);
    EXPECT_EQ(bar.GetRow(2)->GetTop(), 0);
    EXPECT_EQ(bar.GetRow(0)->GetTop(), 20);
    EXPECT_EQ(bar.GetRow(1)->GetTop(), 20);
    bar.GetRow(0)->SetPanelCount(2);
    bar.GetRow(0)->GetPanel(0)->SetSizeMode(0);
    // Panel 0 covers x from 0 to 99 and panel 1 the remaining 200 pixels.
    bar.GetRow(0)->GetPanel(0)->SetWidth(100);
    int row = 0, panel = 0;
    EXPECT_TRUE(bar.HitTest(150, 25, row, panel));
    EXPECT_EQ(row, 0);
    EXPECT_EQ(panel, 1);
    // The last pixel of both panel 0 and row 0.
    EXPECT_TRUE(bar.HitTest(99, 39, row, panel));
    EXPECT_EQ(panel, 0);
    EXPECT_TRUE(bar.HitTest(10, 5, row, panel));
    EXPECT_EQ(row, 2);
    // Right and bottom edges are exclusive: 40 is one past the last pixel row. A miss sets the row
    // to -1, so the result of an earlier hit cannot be taken for a new one.
    EXPECT_FALSE(bar.HitTest(10, 40, row, panel));
    EXPECT_EQ(row, -1);
    EXPECT_FALSE(bar.HitTest(300, 25, row, panel));
}

TEST(StatusBarModel, ProgressAndShading)
{
    TRQCustomStatusBarModel bar;
    bar.SetRowCount(1);
    bar.GetRow(0)->SetPanelCount(1);
    TRQStatusPanel* p = bar.GetRow(0)->GetPanel(0);
    p->SetProgressPos(50);
    EXPECT_EQ(p->ProgressPercent(), 50);
    // The fill end is left + width * percent / 100, here 10 + 100 * 50 / 100 = 60. Percentages
    // above 100 stop at the right edge.
    EXPECT_EQ(ShadedBarFillEnd(10, 110, 50), 60);
    EXPECT_EQ(ShadedBarFillEnd(10, 110, 0), 10);
    EXPECT_EQ(ShadedBarFillEnd(10, 110, 150), 110);
    p->SetProgressPos(150);
    EXPECT_EQ(p->GetProgressPos(), 100);
    // A minimum above the maximum pushes the maximum and the position up with it, so the three
    // stay in order. The range is then empty, and the percentage must be 0 without dividing by it.
    p->SetProgressMin(120);
    EXPECT_EQ(p->GetProgressMax(), 120);
    EXPECT_EQ(p->GetProgressPos(), 120);
    EXPECT_EQ(p->ProgressPercent(), 0);  // an empty range: an empty bar

    EXPECT_EQ(ShadeColor(0x000080, 1.0), 0x000080u);
    // The factor applies to each colour byte: 0x80 is 128, and half of it is 64, or 0x40.
    EXPECT_EQ(ShadeColor(0x000080, 0.5), 0x000040u);
    // Gives one colour per pixel row, from top to bottom; the only byte set in this colour is the
    // one 16 bits up.
    const std::vector<TColor> rows = ShadedBarRows(0x800000, 10);
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_GT((rows.front() >> 16) & 0xFF, 0x80u);  // top brighter
    EXPECT_LT((rows.back() >> 16) & 0xFF, 0x80u);   // bottom darker
}

TEST(MainStatusBar, TextsOfTheMainRow)
{
    TRQStatusBarExModel bar;
    bar.SetWidth(1000);
    EXPECT_EQ(bar.Panel(0, 5)->GetText(), "zoom:");
    EXPECT_EQ(bar.Panel(0, 7)->GetText(), "X:");
    EXPECT_EQ(bar.Panel(0, 9)->GetText(), "I:");
    // The model also has rows 1 and 2, but both start hidden, so only one row counts.
    EXPECT_EQ(bar.GetHeight(), 20);

    bar.SetImplantName("A4");
    bar.SetImplantGroupName("G");
    // Name and group share panel 3. Either setter rebuilds the whole text from both, and the panel
    // hides when neither is left.
    EXPECT_EQ(bar.Panel(0, 3)->GetText(), "Implant: A4 (G)");
    EXPECT_TRUE(bar.Panel(0, 3)->GetVisible());
    bar.SetImplantName("");
    EXPECT_EQ(bar.Panel(0, 3)->GetText(), "Implant group: G");
    bar.SetImplantGroupName("");
    EXPECT_FALSE(bar.Panel(0, 3)->GetVisible());

    bar.SetZoomEnabled(true);
    bar.SetZoomPercentage(33.3333);
    // The zoom is stored in full and only formatted with the decimals, so changing their number
    // rewrites the text without a new zoom value.
    bar.SetZoomDecimals(1);
    EXPECT_EQ(bar.Panel(0, 5)->GetText(), "zoom: 33.3%");
    bar.SetZoomDecimals(0);
    EXPECT_EQ(bar.Panel(0, 5)->GetText(), "zoom: 33%");
    // A negative zoom is raised to 0.
    bar.SetZoomPercentage(-5);
    EXPECT_EQ(bar.Panel(0, 5)->GetText(), "zoom: 0%");

    bar.SetCoordsEnabled(true);
    bar.SetCoordinates(12, -3);
    EXPECT_EQ(bar.Panel(0, 7)->GetText(), "X: 12");
    EXPECT_EQ(bar.Panel(0, 8)->GetText(), "Y: -3");
    bar.SetGraylevelEnabled(true);
    bar.SetGraylevel(4095);
    EXPECT_EQ(bar.Panel(0, 9)->GetText(), "I: 4095");

    // Panel 0 takes the spare width of the row. It must give way when the status panel appears and
    // get exactly the same width back when that panel hides.
    const int message = bar.Panel(0, 0)->GetWidth();
    bar.SetStatusText("Busy");
    EXPECT_TRUE(bar.Panel(0, 2)->GetVisible());
    EXPECT_LT(bar.Panel(0, 0)->GetWidth(), message);
    bar.SetStatusText("");
    EXPECT_FALSE(bar.Panel(0, 2)->GetVisible());
    EXPECT_EQ(bar.Panel(0, 0)->GetWidth(), message);

    bar.SetUserName("dr. Ekholm");
    EXPECT_EQ(bar.Panel(0, 14)->GetText(), "User: dr. Ekholm");
    EXPECT_TRUE(bar.Panel(0, 14)->GetVisible());
    bar.SetDoseIndicatorText("");
    EXPECT_EQ(bar.Panel(0, 4)->GetText(), "Exposure Level");
    EXPECT_EQ(bar.Panel(0, 4)->GetFont().Color, clGrayText);
    bar.SetTypeIdEnabled(true);
    EXPECT_TRUE(bar.Panel(0, 10)->GetFont().Bold);
}

TEST(MainStatusBar, ModeRowsDevicesAndTypes)
{
    TRQStatusBarExModel bar;
    bar.SetWidth(1000);
    bar.SetMode(rqsmDICOM);
    // DICOM mode shows row 2 and the capture information row 1, each adding 20 pixels on top of
    // row 0.
    EXPECT_EQ(bar.GetHeight(), 40);
    EXPECT_TRUE(bar.Panel(0, 12)->GetVisible());
    EXPECT_EQ(bar.GetRow(2)->GetTop(), 0);
    EXPECT_EQ(bar.GetRow(0)->GetTop(), 20);
    bar.SetCaptureInfoVisible(true);
    EXPECT_EQ(bar.GetHeight(), 60);
    bar.SetMode(rqsmNormal);
    bar.SetCaptureInfoVisible(false);
    EXPECT_EQ(bar.GetHeight(), 20);

    // Each device owns four panels of row 1, starting at device * 4: device 3 has 12 to 15 and
    // device 7 has 28 to 31.
    bar.SetCaptureDeviceVisible(3, true);
    bar.SetCaptureDeviceVisible(7, true);
    // The first panel of the lowest visible device takes the spare width, while that of the next
    // one is a fixed gap of 16 pixels.
    EXPECT_EQ(bar.Panel(1, 12)->GetSizeMode(), 1);
    EXPECT_EQ(bar.Panel(1, 28)->GetSizeMode(), 0);
    EXPECT_EQ(bar.Panel(1, 28)->GetWidth(), 16);
    // The battery is the fourth panel of a device, 7 * 4 + 3 = 31, and is switched on separately
    // from the device.
    EXPECT_FALSE(bar.Panel(1, 31)->GetVisible());
    bar.SetCaptureDeviceBatteryVisible(7, true);
    EXPECT_TRUE(bar.Panel(1, 31)->GetVisible());
    // A progress of 0 hides the bar; anything above shows it, held at 100.
    bar.SetCaptureDeviceStatusProgress(3, 0);
    EXPECT_FALSE(bar.Panel(1, 14)->GetShowProgress());
    bar.SetCaptureDeviceStatusProgress(3, 150);
    EXPECT_TRUE(bar.Panel(1, 14)->GetShowProgress());
    EXPECT_EQ(bar.Panel(1, 14)->GetProgressPos(), 100);
    // Devices run from 0 to 15, which fills the 64 panels of the row.
    bar.SetCaptureDeviceVisible(16, true);  // ignored
    EXPECT_FALSE(bar.GetCaptureDeviceVisible(16));
    // Device 2 has its status in panel 2 * 4 + 2 = 10, and the hint is found through the panel's
    // type.
    bar.SetCaptureDeviceStatusHint(2, "charging");
    EXPECT_EQ(bar.DefaultPanelHint(bar.PanelTypeAt(1, 10)), "charging");

    // Row 0 gives panel + 1 and row 2 gives panel + 14 from its third panel on. In row 1 the first
    // panel of each device has type 0 and the others count on by three per device: panel 63 is
    // device 15, last panel, so 20 + 15 * 3 + 2 = 67.
    struct Case {
        int row, panel, type;
    } types[] = {{0, 0, 1}, {0, 14, 15}, {2, 0, 0},  {2, 1, 0},  {2, 2, 16},  {2, 5, 19},
                 {1, 0, 0}, {1, 1, 20},  {1, 2, 21}, {1, 3, 22}, {1, 63, 67}, {1, 60, 0}};
    for (const auto& c : types)
        EXPECT_EQ(bar.PanelTypeAt(c.row, c.panel), c.type) << c.row << "," << c.panel;

    // An empty range reads as 0%. With 10 to 110 and position 60 it is (60 - 10) / 100, so 50%.
    bar.SetProgressBarMin(10);
    bar.SetProgressBarMax(10);
    EXPECT_EQ(bar.DefaultPanelHint(2), "0%");
    bar.SetProgressBarMax(110);
    bar.SetProgressBarPos(60);
    EXPECT_EQ(bar.DefaultPanelHint(2), "50%");
    bar.SetStatusImage(rqsiLog);
    EXPECT_EQ(bar.DefaultPanelHint(7), "Image LUT: Logarithmic");
    EXPECT_EQ(bar.Panel(0, 6)->GetGlyph(), rqsiLog);
}

TEST(MainStatusBar, ClicksStudyButtonAndHints)
{
    TRQStatusBarExModel bar;
    bar.SetWidth(1000);
    bar.SetMode(rqsmDICOM);
    std::vector<int> clicks;
    // Stores only the panel type, which is all that is needed to tell which panel reported the
    // click.
    bar.OnStatusBarClick = [&](TRQStatusBarExModel*, int, unsigned, int, int, TRQStatusBarPanelType type) {
        clicks.push_back(type);
    };
    int changes = 0;
    bool allow = false;
    // Asked before the button changes. The handler decides through allowChange, and newState is
    // true both times because the refused first press left the button up.
    bar.OnStudyButtonClick = [&](TRQStatusBarExModel*, bool newState, bool& allowChange) {
        EXPECT_TRUE(newState);
        allowChange = allow;
    };
    bar.OnStudyButtonStateChanged = [&](TRQStatusBarExModel*) { ++changes; };
    // In DICOM mode the study row lies on top, so y = 5 hits row 2 and y = 25 hits row 0.
    bar.MouseDown(1, 0, 5, 5);  // the study button (row 2 on top)
    EXPECT_FALSE(bar.GetStudyButtonDown());
    EXPECT_EQ(changes, 0);
    allow = true;
    bar.MouseDown(1, 0, 5, 5);
    EXPECT_TRUE(bar.GetStudyButtonDown());
    // The pressed state also shows in the panel's bevel.
    EXPECT_EQ(bar.Panel(2, 0)->GetBevelWidth(), 2);
    EXPECT_EQ(changes, 1);
    bar.MouseDown(2, 0, 5, 5);  // right button: nothing
    EXPECT_TRUE(bar.GetStudyButtonDown());
    // Presses on the study button have their own events and are not reported as panel clicks.
    EXPECT_TRUE(clicks.empty());
    bar.MouseDown(1, 0, 5, 25);  // message panel of row 0
    EXPECT_EQ(clicks, (std::vector<int>{1}));

    std::vector<std::string> hints;
    int hides = 0;
    bar.ShowPanelHint = [&](const std::string& hint, int, int) { hints.push_back(hint); };
    bar.HidePanelHint = [&] { ++hides; };
    const int filler = bar.Panel(2, 1)->GetLeft() + 2;
    bar.MouseMove(0, filler, 5);  // the filler changes nothing
    EXPECT_TRUE(hints.empty());
    EXPECT_EQ(hides, 0);
    bar.MouseMove(0, bar.Panel(0, 5)->GetLeft() + 3, 25);
    EXPECT_EQ(hints, (std::vector<std::string>{"Image zoom ratio"}));
    bar.MouseMove(0, bar.Panel(0, 5)->GetLeft() + 3, 25);  // the same point: nothing
    EXPECT_EQ(hints.size(), 1u);
    bar.OnGetPanelHint = [](TRQStatusBarExModel*, TRQStatusBarPanelType, std::string& hint) { hint.clear(); };
    // Moves one pixel on, because a repeated point is ignored and the new handler would not be
    // asked. The emptied hint hides the old one instead of showing a blank.
    bar.MouseMove(0, bar.Panel(0, 5)->GetLeft() + 4, 25);
    EXPECT_EQ(hides, 1);
    bar.MouseLeave();
    EXPECT_EQ(hides, 2);
    EXPECT_TRUE(bar.ShowHintText("Ready"));
    EXPECT_EQ(bar.GetMessage(), "Ready");
}

TEST(StatusBarWidget, HeightsRepaintsAndStatusTips)
{
    qttest::EnsureQtApplication();
    TRQStatusBarEx bar;
    bar.resize(1000, 20);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    EXPECT_EQ(bar.height(), 20);
    bar.Model().SetMode(rqsmDICOM);
    EXPECT_EQ(bar.height(), 40);
    bar.Model().SetCaptureInfoVisible(true);
    EXPECT_EQ(bar.height(), 60);
    bar.Model().SetCaptureInfoVisible(false);
    bar.Model().SetMode(rqsmNormal);
    EXPECT_EQ(bar.height(), 20);
    // Drains the repaints caused by the changes of height, so that they do not mix with the
    // updates measured next.
    QCoreApplication::processEvents();

    // Only the changed panels are repainted.
    bar.Model().SetCoordsEnabled(true);
    QCoreApplication::processEvents();
    bar.Model().SetCoordinates(10, 20);
    const TRect x = bar.Model().Panel(0, 7)->Bounds();
    const TRect y = bar.Model().Panel(0, 8)->Bounds();
    // Panels 7 and 8 are neighbours, so the pending area is one rectangle from the left of X to
    // the right of Y. It has to be read before events are processed, since painting clears it.
    EXPECT_EQ(bar.PendingUpdate(), QRect(x.Left, x.Top, y.Right - x.Left, x.Height()));
    const int before = bar.PaintCount();
    QCoreApplication::processEvents();
    // Both coordinates are repainted in a single paint event.
    EXPECT_EQ(bar.PaintCount(), before + 1);
    bar.Model().SetCoordinates(10, 20);  // unchanged: nothing
    EXPECT_TRUE(bar.PendingUpdate().isNull());

    // Qt sends this event when a menu entry or button with a status tip is hovered; the bar passes
    // the text on to the model's message.
    QStatusTipEvent tip("Opens the study manager");
    QCoreApplication::sendEvent(&bar, &tip);
    EXPECT_EQ(bar.Model().GetMessage(), "Opens the study manager");
}

TEST(StatusBarWidget, DicomModeWithProgressScreenshot)
{
    qttest::EnsureQtApplication();
    TRQStatusBarEx bar;
    bar.resize(1000, 20);
    auto& m = bar.Model();
    m.SetMode(rqsmDICOM);
    m.SetMessage("Ready");
    m.SetProgressBarVisible(true);
    m.SetProgressBarPos(50);
    m.SetZoomEnabled(true);
    m.SetZoomPercentage(150);
    m.SetCoordsEnabled(true);
    m.SetCoordinates(321, 123);
    m.SetGraylevelEnabled(true);
    m.SetGraylevel(2048);
    m.SetStatusImage(rqsiLinear);
    m.SetStudyModality("IO");
    m.SetStudyDate("2026-12-17");
    m.SetStudyStatus("captured");
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    const QImage shot = qttest::GrabImage(&bar);
    qttest::SaveScreenshot(shot, "status_bar_dicom_progress");
    // Two rows of 20 pixels. The positions below rely on this height, so the test stops here if it
    // differs.
    ASSERT_EQ(shot.height(), 40);

    // The progress bar: its left half filled with navy shades, the right half the face colour.
    const TRect p = m.Panel(0, 1)->Bounds();
    // Leaves out 3 pixels on each side, so bevel and margin do not disturb the colour checks.
    const QRect inner(p.Left + 3, p.Top + 3, p.Width() - 6, p.Height() - 6);
    // At 50% a point 5 pixels from the left end is well inside the filled half, and one 5 pixels
    // from the right end well outside it.
    const QColor middleLeft = qttest::ColorAt(shot, {inner.left() + 5, inner.center().y()});
    // Ranges instead of an exact colour, because the shading changes the navy from row to row.
    EXPECT_LT(middleLeft.red(), 60);
    EXPECT_GT(middleLeft.blue(), 90);
    const QColor middleRight = qttest::ColorAt(shot, {inner.right() - 5, inner.center().y()});
    EXPECT_EQ(middleRight, bar.palette().color(QPalette::Button));
    const QColor top = qttest::ColorAt(shot, {inner.left() + 5, inner.top()});
    const QColor bottom = qttest::ColorAt(shot, {inner.left() + 5, inner.bottom()});
    EXPECT_GT(top.blue(), bottom.blue());  // shaded: brighter on top
    // Text was drawn in the coordinate panel and the LUT glyph in its panel.
    const TRect coords = m.Panel(0, 7)->Bounds();
    const QRect coordsRect(coords.Left + 3, coords.Top + 3, coords.Width() - 6, coords.Height() - 6);
    // Only shows that something was drawn: text on a plain background gives more than one colour.
    EXPECT_FALSE(qttest::IsUniform(shot, coordsRect));
    const TRect glyph = m.Panel(0, 6)->Bounds();
    EXPECT_GT(qttest::CountPixels(shot, QRect(glyph.Left, glyph.Top, glyph.Width(), glyph.Height()), Qt::white), 20);
    // The study row on top is drawn.
    const TRect study = m.Panel(2, 2)->Bounds();
    EXPECT_EQ(study.Top, 0);
    EXPECT_FALSE(qttest::IsUniform(shot, QRect(study.Left + 3, 3, study.Width() - 6, 14)));
}

TEST(MainStatusBar, FixedNumberPanelsGrowToTheirWidestTexts)
{
    TRQStatusBarExModel bar;
    bar.SetWidth(1200);
    // Without measuring the built-in widths stay.
    bar.FitFixedPanelsToTexts();
    EXPECT_EQ(bar.Panel(0, 5)->GetWidth(), 70);
    EXPECT_EQ(bar.Panel(0, 7)->GetWidth(), 46);
    // A font where every character is 8 pixels wide, "8" 9 pixels.
    bar.TextWidth = [](const TRQPanelFont&, const std::string& text) {
        // Makes "8" the widest character, so the panel widths show how many eights the measured
        // text contains.
        int width = 0;
        for (char c : text)
            width += c == '8' ? 9 : 8;
        return width;
    };
    struct Case {
        // With 0 decimals "zoom: " has 6 characters of 8, then come five eights of 9 and the
        // percent sign, plus 6 for bevels and margins: 48 + 45 + 8 + 6 = 107. Decimals add the
        // point and one eight each.
        int decimals;
        int zoomWidth;  // widest text + bevels (2) + margins (4)
    } cases[] = {
        {0, 6 * 8 + 5 * 9 + 8 + 6},               // "zoom: 88888%"
        {2, 6 * 8 + 7 * 9 + 8 + 8 + 6},           // "zoom: 88888.88%"
        {5, 6 * 8 + 10 * 9 + 8 + 8 + 6},          // "zoom: 88888.88888%"
    };
    for (const Case& c : cases) {
        // Changing the decimals measures the zoom panel again by itself; no call of
        // FitFixedPanelsToTexts is needed here.
        bar.SetZoomDecimals(c.decimals);
        EXPECT_EQ(bar.Panel(0, 5)->GetWidth(), c.zoomWidth) << c.decimals;
    }
    bar.FitFixedPanelsToTexts();
    // 32 + 45 + 6 = 83: room for five digits and a minus sign. The gray level below has no sign,
    // which makes 75.
    EXPECT_EQ(bar.Panel(0, 7)->GetWidth(), 4 * 8 + 5 * 9 + 6);  // "X: -88888"
    EXPECT_EQ(bar.Panel(0, 8)->GetWidth(), 4 * 8 + 5 * 9 + 6);
    EXPECT_EQ(bar.Panel(0, 9)->GetWidth(), 3 * 8 + 5 * 9 + 6);  // "I: 88888"
    // The spring gives up what the panels took.
    int sum = 0;
    // Hidden panels keep a width of their own but take no room, so they must not be added.
    for (int p = 0; p < bar.GetRow(0)->GetPanelCount(); ++p)
        sum += bar.Panel(0, p)->GetVisible() ? bar.Panel(0, p)->GetWidth() : 0;
    EXPECT_EQ(sum, 1200);
    // A narrow font never shrinks them below their built-in widths.
    bar.TextWidth = [](const TRQPanelFont&, const std::string& text) { return static_cast<int>(text.size()); };
    bar.FitFixedPanelsToTexts();
    // At one pixel per character even the longest zoom text needs only 18 + 6 = 24 pixels, so the
    // built-in 70 holds.
    EXPECT_EQ(bar.Panel(0, 5)->GetWidth(), 70);
    EXPECT_EQ(bar.Panel(0, 9)->GetWidth(), 46);
}

TEST(StatusBarWidget, PanelsShowTheirLongestTextsUnclipped)
{
    qttest::EnsureQtApplication();
    TRQStatusBarEx bar;
    bar.resize(1400, 20);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    auto& m = bar.Model();
    // The inner width of a panel (inside its bevel and margin) against the
    // width of its text in the font it paints with.
    auto expectFits = [&](int index, const std::string& what) {
        const TRQStatusPanel* panel = m.Panel(0, index);
        // Bevel and margin lie on both sides of the text, so each is taken off twice.
        const int inner = panel->GetWidth() - 2 * panel->GetBevelWidth() - 2 * panel->GetMargin();
        const int text = QFontMetrics(bar.PanelFont(panel->GetFont()))
                             .horizontalAdvance(QString::fromStdString(panel->GetText()));
        EXPECT_GE(inner, text) << what << ": \"" << panel->GetText() << "\"";
    };
    // 0 stands for the font the bar starts with; the larger ones must widen the panels.
    for (int pointSize : {0, 14, 20}) {
        if (pointSize > 0) {
            QFont font = bar.font();
            font.setPointSize(pointSize);
            bar.setFont(font);  // a new font is measured again
        }
        const std::string size = "font " + std::to_string(bar.font().pointSize());
        m.SetDoseIndicatorText("");
        expectFits(4, size);  // "Exposure Level"
        m.SetZoomEnabled(true);
        for (int decimals : {0, 2, 5}) {
            m.SetZoomDecimals(decimals);
            // None of these has more than five digits before the point, even if 9999.99999 is
            // rounded up to 10000, so they keep to the length the panel is measured for.
            for (double zoom : {684.0, 9999.99999, 4444.4444, 100.0}) {
                m.SetZoomPercentage(zoom);
                expectFits(5, size);
            }
        }
        m.SetZoomDecimals(0);
        m.SetCoordsEnabled(true);
        m.SetGraylevelEnabled(true);
        for (int value : {-99999, 88888, 44444, 7}) {
            m.SetCoordinates(value, value);
            // The gray level panel is measured without room for a minus sign, so it only gets
            // positive values.
            m.SetGraylevel(std::abs(value));
            expectFits(7, size);
            expectFits(8, size);
            expectFits(9, size);
        }
    }
    // What the user sees: the last character of "zoom: 684%" is painted inside the panel.
    m.SetZoomPercentage(684);
    QCoreApplication::processEvents();
    const QImage shot = qttest::GrabImage(&bar);
    qttest::SaveScreenshot(shot, "status_bar_wide_texts");
    const TRQStatusPanel* zoom = m.Panel(0, 5);
    const QFont font = bar.PanelFont(zoom->GetFont());
    // Follows the painter's path: the text begins after bevel and margin, and its measured width
    // gives the right end. The last loop pass left the decimals at 0, so the panel reads exactly
    // "zoom: 684%".
    const int textRight = zoom->GetLeft() + zoom->GetBevelWidth() + zoom->GetMargin() +
                          QFontMetrics(font).horizontalAdvance(QStringLiteral("zoom: 684%"));
    const int percentWidth = QFontMetrics(font).horizontalAdvance(QLatin1Char('%'));
    EXPECT_LE(textRight, zoom->GetLeft() + zoom->GetWidth());
    // Looks only at the strip where the percent sign belongs. A clipped text would leave it in the
    // plain background colour.
    EXPECT_FALSE(qttest::IsUniform(shot, QRect(textRight - percentWidth, zoom->GetTop() + 3, percentWidth,
                                               zoom->GetHeight() - 6)));
}
