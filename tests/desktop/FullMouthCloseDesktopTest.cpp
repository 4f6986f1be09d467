// Leaving a patient whose full-mouth series is open: a slot image only looked
// at (opened in its own window and closed again) changes nothing, and a slot
// image filtered in a series read from the folder needs no question either.

#include "ViewerSteps.h"

#include <gtest/gtest.h>

#include <optional>

using namespace desktop;

namespace {

// A message box of the program: "Warning", "Confirmation", "Error" or "Information".
std::optional<Window> QuestionBox(Viewer& viewer)
{
    for (const char* caption : {"Warning", "Confirmation", "Error", "Information"}) {
        if (auto w = viewer.session.FindWindow(caption)) {
            return w;
        }
    }
    return std::nullopt;
}

// Patient > Open: waits until the patient search comes or a box does; the
// box, if one came.
testing::AssertionResult OpenPatientSearch(Viewer& viewer, std::optional<Window>& box)
{
    if (auto r = viewer.Menu("p", {"Return"}); !r) {
        return r;
    }
    if (!viewer.session.WaitUntil(
            [&] {
                box = QuestionBox(viewer);
                return box || viewer.session.FindWindow("Search", Match::Contains);
            },
            Session::kPatienceMs)) {
        return testing::AssertionFailure() << "waited for a box or the patient search after Patient > Open; "
                                           << viewer.session.ScreenReport() << viewer.Output();
    }
    return testing::AssertionSuccess();
}

// The patient's full-mouth series window, and its first slot image opened in
// a window of its own over it (a double click); the area's shots before and
// after the slot image opened.
testing::AssertionResult OpenSlotOverSeries(Viewer& viewer, Shot& before, Shot& opened)
{
    // The "Series" row is the last: its thumbnail opens the series window.
    if (auto r = viewer.OpenPatientLastImage(RealisticSampleFolder(), "Novak"); !r) {
        return r;
    }
    viewer.ParkPointer();
    const Shot series = viewer.ImageShot();
    const auto slot = FirstSlotPicture(series, viewer.ToolWindowFrames());
    if (!slot) {
        return testing::AssertionFailure() << "no slot picture in the series window" << viewer.Output();
    }
    before = viewer.AreaShot();
    viewer.session.DoubleClick(*slot);
    viewer.ParkPointer();
    if (!viewer.session.WaitChange(before, Session::kPatienceMs, 20000)) {
        return testing::AssertionFailure() << "the slot image did not open" << viewer.Output();
    }
    opened = viewer.session.WaitStable(before.area, 300);
    return testing::AssertionSuccess();
}

}  // namespace

TEST(FullMouthClose, ASlotImageOpenedAndClosedUneditedLeavesNothingToSave)
{
    Viewer viewer;
    // The slot image opens in a window of its own over the series window...
    Shot before;
    Shot opened;
    ASSERT_TRUE(OpenSlotOverSeries(viewer, before, opened));
    viewer.Save("slot-image-opened");
    // ... and its title bar's close button closes it again, unedited: the
    // series window is back. The new window is the active one: its title bar
    // is the blue run at the left of the changed rows' top; the close button
    // is its last button.
    const Rect changed = ChangedBox(before, opened, 24);
    ASSERT_FALSE(changed.Empty());
    std::optional<Point> close;
    for (int y = changed.y; y < changed.y + 30 && !close; ++y) {
        const int row = y - opened.area.y;
        int x = changed.x - opened.area.x;
        auto blue = [&](int at) {
            const std::uint8_t* p = opened.Pixel(at, row);
            return p[2] > 150 && p[0] < 120;
        };
        while (x < opened.width && !blue(x)) {
            ++x;
        }
        const int start = x;
        while (x < opened.width && blue(x)) {
            ++x;
        }
        if (x - start > 200) {
            close = Point{opened.area.x + x - 12, y + 10};
        }
    }
    ASSERT_TRUE(close) << "no title bar of the slot image's window" << viewer.Output();
    viewer.session.Click(*close);
    viewer.ParkPointer();
    // The slot image's window is gone where it lay over the empty area.
    const Rect uncovered{changed.x, changed.y + changed.h - 40, 40, 30};
    ASSERT_TRUE(viewer.session.WaitUntil(
        [&] { return CountDifferent(viewer.session.Grab(uncovered), before.Crop(uncovered), 24) == 0; },
        Session::kPatienceMs))
        << "the slot image's window did not close" << viewer.Output();
    viewer.ParkPointer();
    viewer.Save("slot-image-closed");
    EXPECT_FALSE(viewer.session.WaitUntil([&] { return QuestionBox(viewer).has_value(); }, 1000))
        << "a message box came up on closing" << viewer.Output();

    // Patient > Open and another patient: nothing was changed, nothing is asked.
    // Either the patient search comes or a question does.
    std::optional<Window> question;
    ASSERT_TRUE(OpenPatientSearch(viewer, question));
    if (question) {
        viewer.Save("open-patient-question");
        FAIL() << "opening the patient search asked (\"" << question->title << "\")" << viewer.Output();
    }
    ASSERT_TRUE(viewer.OpenPatient("Marchetti"));
    // Either a question comes or the other patient's images do.
    std::optional<Window> box;
    viewer.session.WaitUntil(
        [&] {
            box = QuestionBox(viewer);
            return box.has_value() || viewer.session.FindWindow("Marchetti", Match::Contains).has_value();
        },
        Session::kPatienceMs);
    if (box) {
        viewer.Save("switch-patient-question");
    }
    EXPECT_FALSE(box) << "switching patient asked (\"" << (box ? box->title : "") << "\")" << viewer.Output();
    EXPECT_TRUE(viewer.session.WaitForWindow("Marchetti", Session::kPatienceMs, Match::Contains))
        << "the other patient did not open" << viewer.Output();
}

// The folder's series are read, not captured: the scan accepts the closing of
// every series and full-mouth series it builds, so a full-mouth window whose
// slot image was filtered closes without a question, and the patient goes.
TEST(FullMouthClose, AnEditedSeriesFromTheFolderClosesWithoutAQuestion)
{
    Viewer viewer;
    // The "Series" row is the last: its thumbnail opens the series window.
    ASSERT_TRUE(viewer.OpenPatientLastImage(RealisticSampleFolder(), "Novak"));
    viewer.ParkPointer();
    const Shot series = viewer.ImageShot();
    const auto slot = FirstSlotPicture(series, viewer.ToolWindowFrames());
    ASSERT_TRUE(slot) << "no slot picture in the series window" << viewer.Output();
    // A real change: the slot image selected, Diagnose > Noise Reduction.
    viewer.session.Click(*slot);
    viewer.ParkPointer();
    const Shot before = viewer.session.WaitStable(series.area, 300);
    ASSERT_TRUE(viewer.Menu("d", {"n"}));
    viewer.ParkPointer();
    ASSERT_TRUE(viewer.session.WaitChange(before, Session::kPatienceMs)) << "the filter changed nothing" << viewer.Output();
    viewer.Save("series-filtered");

    // Patient > Open: either the patient search comes or a box does.
    std::optional<Window> box;
    ASSERT_TRUE(OpenPatientSearch(viewer, box));
    if (box) {
        viewer.Save("leave-box");
        FAIL() << "leaving the patient showed \"" << box->title << "\"" << viewer.Output();
    }
    ASSERT_TRUE(viewer.OpenPatient("Marchetti"));
    EXPECT_TRUE(viewer.session.WaitForWindow("Marchetti", Session::kPatienceMs, Match::Contains))
        << "the other patient did not open" << viewer.Output();
    EXPECT_FALSE(QuestionBox(viewer)) << "a box came up on switching patient" << viewer.Output();
}

// A slot image opened in its own window belongs to its series window: the
// series window's close button closes both, and nothing of either is left.
TEST(FullMouthClose, ASlotWindowClosesWithItsSeriesWindow)
{
    Viewer viewer;
    Shot before;
    Shot opened;
    ASSERT_TRUE(OpenSlotOverSeries(viewer, before, opened));
    // The window the patient's image opened in: the series window.
    const Rect seriesWindow = viewer.documentWindow;
    ASSERT_GT(seriesWindow.w, 60);
    viewer.Save("slot-window-over-series");
    // The series window's close button, at the right end of its title bar
    // (the slot image's window lies over its left part).
    viewer.session.Click({seriesWindow.x + seriesWindow.w - 12, seriesWindow.y + 10});
    viewer.ParkPointer();
    EXPECT_TRUE(viewer.session.WaitUntil([&] { return viewer.DocumentShare() < 0.01; }, Session::kPatienceMs))
        << "a window is left in the area after the series window closed" << viewer.Output();
    viewer.Save("series-window-closed");
    EXPECT_FALSE(QuestionBox(viewer)) << "a box came up on closing the series window" << viewer.Output();
}
