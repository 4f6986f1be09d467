// Closing a changed image of the folder: the folder's scan marks every series
// it reads as one whose closing without saving is accepted (the viewer saves
// nothing into the folder), so each way of closing goes on at once, without
// a question: a new length measurement and the window's close button, filters
// and Window > Close all, a sharpened image and File > Exit, an edited image
// and Patient > Open, then the search opening another patient.

#include "ViewerSteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace close_questions_desktop_test {

using namespace desktop;

namespace {

// The sample patient's first intraoral picture (the panorama is first).
constexpr int kIntraoral = 1;

// A message box of the program.
std::optional<Window> AnyMessageBox(Viewer& viewer)
{
    for (const char* caption : {"Warning", "Confirmation", "Error", "Information"}) {
        if (auto w = viewer.session.FindWindow(caption)) {
            return w;
        }
    }
    return std::nullopt;
}

// Waits for the first of: a message box, or the sign that the close went
// on without one.
std::optional<Window> WaitForQuestionOr(Viewer& viewer, const std::function<bool()>& closed, bool& closedFirst)
{
    std::optional<Window> box;
    closedFirst = false;
    viewer.session.WaitUntil(
        [&] {
            box = AnyMessageBox(viewer);
            if (box)
                return true;
            closedFirst = closed();
            return closedFirst;
        },
        Session::kPatienceMs);
    return box;
}

// Pixels of a strong colour (the samples' pictures are grey).
int ColouredPixels(const Shot& shot)
{
    int count = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const std::uint8_t* p = shot.Pixel(x, y);
            const int high = std::max({p[0], p[1], p[2]});
            const int low = std::min({p[0], p[1], p[2]});
            count += high - low > 80;
        }
    return count;
}

// The changes a user makes before closing.
void DrawALength(Viewer& viewer)
{
    const Rect image = viewer.ImageRect();
    const Shot before = viewer.ImageShot();
    ASSERT_TRUE(viewer.Menu("m", {"l"}));
    const Point a{image.x + image.w / 3, image.y + image.h / 2};
    const Point b{image.x + 2 * image.w / 3, image.y + image.h / 2};
    viewer.session.Click(a);
    viewer.session.Pause(150);
    viewer.session.Click(b);
    viewer.ParkPointer();
    ASSERT_TRUE(viewer.session.WaitChange(before, Session::kPatienceMs, 50))
        << "waited for the length to be drawn on the image" << viewer.Output();
    viewer.session.WaitStable(image, 300);
}

void SharpenOnce(Viewer& viewer)
{
    const Shot before = viewer.ImageShot();
    // Diagnose > Sharpening > the first entry.
    ASSERT_TRUE(viewer.Menu("d", {"s", "Return"}));
    viewer.ParkPointer();
    ASSERT_TRUE(viewer.session.WaitChange(before, Session::kPatienceMs))
        << "waited for the sharpened picture" << viewer.Output();
    viewer.session.WaitStable(before.area, 300);
}

void ReduceNoise(Viewer& viewer)
{
    const Shot before = viewer.ImageShot();
    ASSERT_TRUE(viewer.Menu("d", {"n"}));
    viewer.ParkPointer();
    ASSERT_TRUE(viewer.session.WaitChange(before, Session::kPatienceMs))
        << "waited for the noise-reduced picture" << viewer.Output();
    viewer.session.WaitStable(before.area, 300);
}

// The ways of closing; each answers whether the close has gone through.
struct ClosePath {
    const char* name;
    std::function<void(Viewer&)> edit;
    std::function<void(Viewer&)> close;
    std::function<bool(Viewer&)> closed;
};

bool NoDocumentWindowLeft(Viewer& viewer) { return viewer.DocumentShare() < 0.01; }

void PressCloseButton(Viewer& viewer)
{
    // The last button at the right end of the document window's title bar.
    const Rect box = viewer.DocumentBox();
    viewer.session.Click({box.x + box.w - 12, box.y + 10});
    viewer.ParkPointer();
}

const ClosePath kPaths[] = {
    {"length-then-close-button", DrawALength, PressCloseButton, NoDocumentWindowLeft},
    {"filters-then-close-all", ReduceNoise,
     [](Viewer& viewer) { ASSERT_TRUE(viewer.Menu("w", {"Down", "Down", "Return"})); }, NoDocumentWindowLeft},
    {"sharpened-then-exit", SharpenOnce, [](Viewer& viewer) { ASSERT_TRUE(viewer.Menu("f", {"Up", "Return"})); },
     [](Viewer& viewer) { return !viewer.session.ViewerRunning(); }},
    {"edited-then-patient-open", SharpenOnce, [](Viewer& viewer) { ASSERT_TRUE(viewer.Menu("p", {"Return"})); },
     [](Viewer& viewer) { return viewer.session.FindWindow("Search", Match::Contains).has_value(); }},
};

// The path's change, then its close: the close goes on and no message box
// comes up before it has.
void ClosesWithoutAQuestion(Viewer& viewer, const ClosePath& path, Shot* edited = nullptr)
{
    ASSERT_TRUE(viewer.OpenPatientImage(SampleFolder(), SamplePatient(), kIntraoral));
    viewer.ParkPointer();
    path.edit(viewer);
    if (testing::Test::HasFatalFailure())
        return;
    viewer.Save(std::string(path.name) + "-edited");
    if (edited)
        *edited = viewer.ImageShot();
    path.close(viewer);
    if (testing::Test::HasFatalFailure())
        return;
    bool closedFirst = false;
    const std::optional<Window> box =
        WaitForQuestionOr(viewer, [&] { return path.closed(viewer); }, closedFirst);
    viewer.Save(std::string(path.name) + "-closing");
    EXPECT_FALSE(box) << "the close asked (\"" << (box ? box->title : "") << "\")" << viewer.Output();
    ASSERT_TRUE(closedFirst) << "waited for the close to go on; "
                             << viewer.session.ScreenReport() << viewer.Output();
}

TEST(CloseQuestions, ANewLengthAndTheWindowsCloseButton)
{
    Viewer viewer;
    Shot edited;
    ClosesWithoutAQuestion(viewer, kPaths[0], &edited);
    if (HasFatalFailure())
        return;
    // The dropped length is gone: the image opened again from the image
    // dialog (File > Open image) shows as it first did.
    ASSERT_TRUE(viewer.Menu("f", {"Return"}));
    ASSERT_TRUE(viewer.OpenThumbnail(kIntraoral));
    const Shot again = viewer.ImageShot();
    viewer.Save("opened-again");
    // The grey picture with no coloured pixels: the length's red handles
    // and blue line, which the edited window showed, are not there.
    EXPECT_GT(ColouredPixels(edited), 10) << "the edited window showed no length";
    EXPECT_EQ(ColouredPixels(again), 0) << "the image opened again still shows the dropped length";
}

TEST(CloseQuestions, FiltersAndWindowCloseAll)
{
    Viewer viewer;
    ClosesWithoutAQuestion(viewer, kPaths[1]);
}

TEST(CloseQuestions, ASharpenedImageAndFileExit)
{
    Viewer viewer;
    ClosesWithoutAQuestion(viewer, kPaths[2]);
    // The program ended as a program that was asked to end.
    const std::optional<int> code = viewer.session.WaitViewerExit(Session::kPatienceMs);
    ASSERT_TRUE(code) << "waited for the program to end; it still runs" << viewer.Output();
    EXPECT_EQ(*code, 0) << viewer.Output();
}

TEST(CloseQuestions, AnEditedImagePatientOpenAndTheSearchOpeningAnotherPatient)
{
    Viewer viewer;
    ClosesWithoutAQuestion(viewer, kPaths[3]);
    if (HasFatalFailure())
        return;
    // The search opens another patient, and nothing is asked on the way.
    ASSERT_TRUE(viewer.OpenPatient("Lindqvist"));
    bool opened = false;
    const std::optional<Window> box = WaitForQuestionOr(
        viewer, [&] { return viewer.session.FindWindow("Lindqvist", Match::Contains).has_value(); }, opened);
    viewer.Save("another-patient");
    EXPECT_FALSE(box) << "opening another patient asked (\"" << (box ? box->title : "") << "\")" << viewer.Output();
    EXPECT_TRUE(opened) << "waited for the other patient's window; "
                        << viewer.session.ScreenReport() << viewer.Output();
}

}  // namespace

}  // namespace close_questions_desktop_test
