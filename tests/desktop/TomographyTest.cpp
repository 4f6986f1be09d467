// Tomography series from the running viewer: the image dialog's
// "Volumetric Tomography" row (offered where the machine-wide switch for the
// maker's devices is set) opens a projection series and a reconstruction in
// their windows, which show the images in the slice matrix; a filter of the
// Diagnose menu sharpens the slices and Image > Undo gives them back; File >
// Print puts the window's picture on the print editor's page.

#include "TomographySteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace desktop;

namespace {

// Pixels of the shot brighter than bright, and darker than dark.
void CountTones(const Shot& shot, int bright, int dark, long& brightCount, long& darkCount)
{
    brightCount = 0;
    darkCount = 0;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            const std::uint8_t* p = shot.Pixel(x, y);
            const int gray = (p[0] + p[1] + p[2]) / 3;
            brightCount += gray > bright ? 1 : 0;
            darkCount += gray < dark ? 1 : 0;
        }
    }
}

// Pixels of the shot in the outline colours of the cube view: the slice
// planes' blue frames and the volume's mid-grey edges.
void CountOutlines(const Shot& shot, long& blue, long& grey)
{
    blue = 0;
    grey = 0;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            const std::uint8_t* p = shot.Pixel(x, y);
            blue += p[2] > 200 && p[0] < 60 && p[1] < 60 ? 1 : 0;
            grey += p[0] == p[1] && p[1] == p[2] && std::abs(p[0] - 128) < 4 ? 1 : 0;
        }
    }
}

// Bright-dark changes along the row y of the shot between x0 and x1.
int Alternations(const Shot& shot, int y, int x0, int x1)
{
    int changes = 0;
    bool bright = false;
    for (int x = x0; x < x1; ++x) {
        const std::uint8_t* p = shot.Pixel(x, y);
        const int gray = (p[0] + p[1] + p[2]) / 3;
        if (gray > 150 && !bright) {
            bright = true;
            ++changes;
        } else if (gray < 90 && bright) {
            bright = false;
        }
    }
    return changes;
}

// Whether every quarter of the window's picture (a 2 x 2 matrix of slices)
// has more than one in brightShare of its pixels bright and, unless
// darkShare is 0, more than one in darkShare dark.
bool EveryQuarterHasTones(const Shot& window, long brightShare, long darkShare)
{
    const int w = window.width / 2;
    const int h = window.height / 2;
    const long pixels = static_cast<long>(w) * h;
    for (int q = 0; q < 4; ++q) {
        long bright = 0;
        long dark = 0;
        CountTones(window.Crop({window.area.x + (q % 2) * w, window.area.y + (q / 2) * h, w, h}), 200, 40, bright,
                   dark);
        if (bright <= pixels / brightShare || (darkShare > 0 && dark <= pixels / darkShare)) {
            return false;
        }
    }
    return true;
}

// The reconstruction window's picture once its 2 x 2 matrix is drawn: every
// quarter shows a bright disc around a dark canal (of the quarter's pixels,
// more than one in share bright and as many dark).
bool MatrixCellsDrawn(const Shot& window, long share = 20)
{
    return EveryQuarterHasTones(window, share, share);
}

// The projection window's picture once drawn: bright teeth on a dark ground.
bool ProjectionsDrawn(const Shot& window)
{
    long bright = 0;
    long dark = 0;
    CountTones(window, 170, 60, bright, dark);
    const long pixels = static_cast<long>(window.width) * window.height;
    return bright > pixels / 20 && dark > pixels / 10;
}

// The cube view once drawn: the slice planes' blue frames and the volume's
// grey edges, and a disc in every quarter.
bool CubeViewDrawn(const Shot& window)
{
    long blue = 0;
    long grey = 0;
    CountOutlines(window, blue, grey);
    return blue > 400 && grey > 400 && EveryQuarterHasTones(window, 50, 0);
}

// The flat slices again: no plane frames.
bool FlatSlicesDrawn(const Shot& window)
{
    long blue = 0;
    long grey = 0;
    CountOutlines(window, blue, grey);
    return blue < 50 && MatrixCellsDrawn(window, 50);
}

// Opens the unknown patient's tomography export: the image dialog's last row
// is the VT study, its projection series first and its reconstruction to the
// right. Then the new window is maximised by its title-bar button; window is
// the document area's picture once the maximised window has drawn its
// projections or its matrix of slices.
testing::AssertionResult OpenVTSeries(Viewer& viewer, bool reconstruction, Shot& window)
{
    OfferTomographyRow(viewer);
    if (auto r = OpenVTStudy(viewer, reconstruction); !r) {
        return r;
    }
    viewer.ParkPointer();
    if (viewer.WaitForMessageBox(800)) {
        return testing::AssertionFailure() << "a message box came up" << viewer.Output();
    }
    // The new window opens at the area's top-left corner, beside the tool
    // windows that come up with it.
    viewer.Save(reconstruction ? "vt-reconstruction-opened" : "vt-projection-opened");
    Rect box;
    if (auto maximised = MaximiseWindowAtAreaCorner(viewer, 40, box); !maximised) {
        return maximised;
    }
    viewer.documentWindow = box;
    return viewer.session.AwaitPicture(
        reconstruction ? "the maximised window's four slices" : "the maximised window's projections",
        viewer.documentArea,
        [&](const Shot& shot) { return reconstruction ? MatrixCellsDrawn(shot) : ProjectionsDrawn(shot); }, window);
}

}  // namespace

TEST(Tomography, ProjectionSeriesOpensInItsWindowWithBothProjections)
{
    Viewer viewer;
    Shot window;
    ASSERT_TRUE(OpenVTSeries(viewer, false, window));
    viewer.Save("tomography-projection-window");
    // Two panoramic projections side by side: bright teeth on a dark ground
    // fill most of the maximised window.
    long bright = 0;
    long dark = 0;
    CountTones(window, 170, 60, bright, dark);
    const long pixels = static_cast<long>(window.width) * window.height;
    EXPECT_GT(bright, pixels / 20) << viewer.Output();
    EXPECT_GT(dark, pixels / 10) << viewer.Output();
    // Left and right halves each hold a panoramic projection: a row of
    // teeth, many bright-dark changes along the middle of each half (an
    // intraoral picture has two or three).
    const int middle = window.height / 3;
    EXPECT_GE(Alternations(window, middle, 0, window.width / 2), 8) << viewer.Output();
    EXPECT_GE(Alternations(window, middle, window.width / 2, window.width), 8) << viewer.Output();
}

TEST(Tomography, ReconstructionOpensInItsWindowWithSlicesInAMatrix)
{
    Viewer viewer;
    Shot window;
    ASSERT_TRUE(OpenVTSeries(viewer, true, window));
    viewer.Save("tomography-reconstruction-window");
    // Four cells of the 2 x 2 matrix, each a bright disc around a dark canal:
    // every quarter of the window shows bright pixels.
    const int w = window.width / 2;
    const int h = window.height / 2;
    for (int q = 0; q < 4; ++q) {
        const Rect cell{window.area.x + (q % 2) * w, window.area.y + (q / 2) * h, w, h};
        long bright = 0;
        long dark = 0;
        CountTones(window.Crop(cell), 200, 40, bright, dark);
        EXPECT_GT(bright, static_cast<long>(w) * h / 20) << "cell " << q << viewer.Output();
        EXPECT_GT(dark, static_cast<long>(w) * h / 20) << "cell " << q << viewer.Output();
    }

    // The last cell of the page carries its number at its top-left corner,
    // white on the dark ground of the slice. The tool windows come up where
    // they may lie over that corner: they are dragged aside by their title
    // bars first.
    const Rect numberBand{window.area.x + w, window.area.y + h, w, 44};
    for (const char* title : {"Image control", "Slice navigator"}) {
        const std::optional<desktop::Window> tool = viewer.session.FindWindow(title);
        if (!tool) {
            continue;
        }
        const std::optional<Rect> frame = viewer.session.FrameGeometry(tool->id);
        ASSERT_TRUE(frame) << title;
        if (frame->Intersect(numberBand).Empty()) {
            continue;
        }
        const Point grip{frame->x + frame->w / 4, frame->y + 8};
        viewer.session.Drag(grip, {grip.x, window.area.y + 60});
        viewer.ParkPointer();
        ASSERT_TRUE(viewer.session.WaitUntil(
            [&] {
                const std::optional<Rect> moved = viewer.session.FrameGeometry(tool->id);
                return moved && moved->Intersect(numberBand).Empty();
            },
            Session::kPatienceMs))
            << title << " stays over the last cell" << viewer.Output();
    }
    const Shot band = viewer.session.WaitStable(numberBand, 300);
    viewer.Save("tomography-reconstruction-last-cell-number");
    long white = 0;
    long dark = 0;
    for (int y = 0; y < band.height; ++y) {
        for (int x = 0; x < band.width; ++x) {
            const std::uint8_t* p = band.Pixel(x, y);
            white += std::min({p[0], p[1], p[2]}) > 220 ? 1 : 0;
            dark += (p[0] + p[1] + p[2]) / 3 < 60 ? 1 : 0;
        }
    }
    const long pixels = static_cast<long>(band.width) * band.height;
    EXPECT_GT(dark, pixels * 7 / 10) << "the band above the last slice is not clear" << viewer.Output();
    EXPECT_GE(white, 10) << "the last cell shows no number" << viewer.Output();
}

// The matrix scrolled by the arrows of its scroll bar, a step at a time:
// every cell still shows its slice after each step, the page moves on, and
// scrolling back as far gives the first page's picture again.
TEST(Tomography, ReconstructionMatrixScrollsByItsScrollBarAndBack)
{
    Viewer viewer;
    Shot window;
    ASSERT_TRUE(OpenVTSeries(viewer, true, window));
    const Rect area = viewer.documentArea;
    viewer.Save("tomography-matrix-before-scrolling");
    // The matrix's scroll bar runs along the bottom of the maximised window,
    // its arrows at its ends.
    const int barY = area.y + area.h - 8;
    const Point forward{area.x + area.w - 8, barY};
    const Point backward{area.x + 8, barY};
    // Differing pixels between two pictures of the area.
    auto differing = [](const Shot& a, const Shot& b) {
        long n = 0;
        for (int y = 0; y < a.height && y < b.height; ++y)
            for (int x = 0; x < a.width && x < b.width; ++x) {
                const std::uint8_t* p = a.Pixel(x, y);
                const std::uint8_t* q = b.Pixel(x, y);
                n += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 24 ? 1 : 0;
            }
        return n;
    };
    const long least = static_cast<long>(area.w) * area.h / 200;
    Shot before = window;
    for (int step = 1; step <= 3; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        viewer.session.Click(forward);
        viewer.ParkPointer();
        ASSERT_TRUE(viewer.session.WaitChange(before, Session::kPatienceMs, least))
            << "the scroll bar's arrow did not move the matrix" << viewer.Output();
        Shot now;
        ASSERT_TRUE(viewer.session.AwaitPicture("the scrolled matrix's four slices", area,
                                                [&](const Shot& shot) { return MatrixCellsDrawn(shot); }, now))
            << viewer.Output();
        viewer.Save("tomography-matrix-scrolled-" + std::to_string(step));
        before = now;
    }
    for (int step = 1; step <= 3; ++step) {
        viewer.session.Click(backward);
        viewer.ParkPointer();
        ASSERT_TRUE(viewer.session.WaitChange(before, Session::kPatienceMs, least)) << viewer.Output();
        before = viewer.session.WaitStable(area, 300);
    }
    Shot back;
    ASSERT_TRUE(viewer.session.AwaitPicture(
        "the first page again", area, [&](const Shot& shot) { return differing(shot, window) < least; }, back))
        << "scrolling back does not give the first page's picture: " << differing(back, window)
        << " pixels differ" << viewer.Output();
    viewer.Save("tomography-matrix-scrolled-back");
}

TEST(Tomography, ReconstructionCubeViewOfTheViewMenuShowsThePlanesInTheVolume)
{
    Viewer viewer;
    Shot slices;
    ASSERT_TRUE(OpenVTSeries(viewer, true, slices));
    long blue = 0;
    long grey = 0;
    CountOutlines(slices, blue, grey);
    EXPECT_LT(blue, 50) << "outlines before the cube view" << viewer.Output();

    // View > Cube View: each cell shows its slice plane in perspective
    // inside the volume's outline, smaller than the flat slice was.
    ASSERT_TRUE(viewer.Menu("v", {"c"}));
    viewer.ParkPointer();
    Shot cube;
    EXPECT_TRUE(viewer.session.AwaitPicture("the cube view", slices.area, CubeViewDrawn, cube)) << viewer.Output();
    viewer.Save("tomography-reconstruction-cube-view");
    CountOutlines(cube, blue, grey);
    EXPECT_GT(blue, 400) << "the slice planes' frames" << viewer.Output();
    EXPECT_GT(grey, 400) << "the volume's edges" << viewer.Output();
    // Every quarter (one cell each) still shows its disc.
    const int w = cube.width / 2;
    const int h = cube.height / 2;
    for (int q = 0; q < 4; ++q) {
        long bright = 0;
        long dark = 0;
        CountTones(cube.Crop({cube.area.x + (q % 2) * w, cube.area.y + (q / 2) * h, w, h}), 200, 40, bright, dark);
        EXPECT_GT(bright, static_cast<long>(w) * h / 50) << "cell " << q << viewer.Output();
    }

    // The same entry again: back to the flat slices.
    ASSERT_TRUE(viewer.Menu("v", {"c"}));
    viewer.ParkPointer();
    Shot back;
    EXPECT_TRUE(viewer.session.AwaitPicture("the flat slices again", slices.area, FlatSlicesDrawn, back))
        << viewer.Output();
    CountOutlines(back, blue, grey);
    EXPECT_LT(blue, 50) << viewer.Output();
}

// Mean grey of the shot's pixels outside the rectangles.
double MeanGrayOutside(const Shot& shot, const std::vector<Rect>& masks)
{
    double sum = 0;
    long count = 0;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            const Point at{shot.area.x + x, shot.area.y + y};
            if (std::any_of(masks.begin(), masks.end(), [&](const Rect& r) { return r.Contains(at); }))
                continue;
            const std::uint8_t* p = shot.Pixel(x, y);
            sum += (p[0] + p[1] + p[2]) / 3.0;
            ++count;
        }
    }
    return count ? sum / count : 0;
}

// In the cube view the volume is drawn from a texture that the display's
// greys are burnt into: a drag in the Image control window makes it
// brighter (the volume written again, into the texture it has), and the drag
// back gives the first picture again.
TEST(Tomography, TheCubeViewFollowsTheImageControlAndComesBack)
{
    Viewer viewer;
    Shot slices;
    ASSERT_TRUE(OpenVTSeries(viewer, true, slices));
    ASSERT_TRUE(viewer.Menu("v", {"c"}));
    viewer.ParkPointer();
    Shot cube;
    ASSERT_TRUE(viewer.session.AwaitPicture("the cube view", slices.area, CubeViewDrawn, cube)) << viewer.Output();
    auto control = viewer.ToolWindow("Image control");
    ASSERT_TRUE(control) << "no Image control window" << viewer.Output();
    const Rect g = control->geometry;
    const std::vector<Rect> tools = viewer.ToolWindowFrames();
    const double before = MeanGrayOutside(cube, tools);

    // A drag in the Image control window from one x to another; the cube
    // view's mean grey once it is what `reached` waits for (or the wait ends).
    const auto dragThenMean = [&](int fromX, int toX, const std::function<bool(double)>& reached) {
        viewer.session.Drag({g.x + fromX, g.y + 44}, {g.x + toX, g.y + 44}, 1, 16);
        viewer.ParkPointer();
        double mean = 0;
        viewer.session.WaitUntil(
            [&] {
                mean = MeanGrayOutside(viewer.session.WaitStable(slices.area, 300), tools);
                return reached(mean);
            },
            Session::kPatienceMs, 200);
        return mean;
    };

    // Dragging left raises the brightness.
    const double brighter = dragThenMean(150, 40, [&](double mean) { return mean > before + 2.0; });
    viewer.Save("tomography-cube-view-brighter");
    EXPECT_GT(brighter, before + 2.0) << "the cube view did not get brighter" << viewer.Output();

    // Dragging back to the right: the first picture again.
    const double back = dragThenMean(40, 150, [&](double mean) { return std::abs(mean - before) < 1.0; });
    viewer.Save("tomography-cube-view-back");
    EXPECT_NEAR(back, before, 1.0) << "the cube view did not come back" << viewer.Output();
}

TEST(Tomography, ReconstructionWindowSwitchesBetweenStackAndMatrixByTheViewMenu)
{
    Viewer viewer;
    Shot matrix;
    ASSERT_TRUE(OpenVTSeries(viewer, true, matrix));
    // In the 2 x 2 matrix the middle row of the window runs along the cells'
    // edges: the slices' discs lie above and below it.
    const int middle = matrix.height / 2;
    const int inMatrix = Alternations(matrix, middle, 0, matrix.width);

    // View > Stack View: one slice fills the window, its disc and canal on
    // the middle row.
    ASSERT_TRUE(viewer.Menu("v", {"t"}));
    viewer.ParkPointer();
    Shot stack;
    EXPECT_TRUE(viewer.session.AwaitPicture(
        "one slice filling the window", matrix.area,
        [&](const Shot& shot) {
            long bright = 0;
            long dark = 0;
            CountTones(shot, 200, 40, bright, dark);
            const int changes = Alternations(shot, middle, 0, shot.width);
            return bright > static_cast<long>(shot.width) * shot.height / 20 && changes >= 2 && changes > inMatrix;
        },
        stack))
        << viewer.Output();
    viewer.Save("tomography-reconstruction-stack");
    long bright = 0;
    long dark = 0;
    CountTones(stack, 200, 40, bright, dark);
    const long pixels = static_cast<long>(stack.width) * stack.height;
    EXPECT_GT(bright, pixels / 20) << viewer.Output();
    const int inStack = Alternations(stack, middle, 0, stack.width);
    EXPECT_GE(inStack, 2) << viewer.Output();
    EXPECT_GT(inStack, inMatrix) << viewer.Output();

    // View > Matrix View > 2 x 2: the four cells again, the middle row back
    // on the cells' edges. (The tool windows lying across the row add the
    // same changes in every view.)
    ASSERT_TRUE(viewer.Menu("v", {"m", "x"}));
    viewer.ParkPointer();
    Shot back;
    EXPECT_TRUE(viewer.session.AwaitPicture(
        "the four cells again", stack.area,
        [&](const Shot& shot) { return MatrixCellsDrawn(shot) && Alternations(shot, middle, 0, shot.width) < inStack; },
        back))
        << viewer.Output();
    viewer.Save("tomography-reconstruction-matrix-again");
    EXPECT_TRUE(viewer.Menus().empty()) << "a menu stayed open";
    EXPECT_LT(Alternations(back, middle, 0, back.width), inStack) << viewer.Output();
    const int w = back.width / 2;
    const int h = back.height / 2;
    for (int q = 0; q < 4; ++q) {
        const Rect cell{back.area.x + (q % 2) * w, back.area.y + (q / 2) * h, w, h};
        long cellBright = 0;
        long cellDark = 0;
        CountTones(back.Crop(cell), 200, 40, cellBright, cellDark);
        EXPECT_GT(cellBright, static_cast<long>(w) * h / 20) << "cell " << q << viewer.Output();
        EXPECT_GT(cellDark, static_cast<long>(w) * h / 20) << "cell " << q << viewer.Output();
    }
}

TEST(Tomography, ASharpeningFilterChangesTheSlicesAndUndoGivesThemBack)
{
    Viewer viewer;
    Shot window;
    ASSERT_TRUE(OpenVTSeries(viewer, true, window));
    // A click on the second slice makes it the current image (undo needs one).
    const Rect area = window.area;
    const Shot unselected = viewer.AreaShot();
    viewer.session.Click({area.x + area.w * 3 / 4, area.y + area.h / 4});
    viewer.ParkPointer();
    viewer.session.WaitChange(unselected, 3000);
    const Shot first = viewer.session.WaitStable(area, 300);
    // Diagnose > Sharpening > its first filter, on the reconstruction window.
    ASSERT_TRUE(viewer.Menu("d", {"s", "Return"}));
    viewer.ParkPointer();
    viewer.session.WaitChange(first, Session::kPatienceMs);
    const Shot filtered = viewer.AreaShot();
    viewer.Save("tomography-reconstruction-sharpened");
    EXPECT_FALSE(viewer.WaitForMessageBox(300)) << "a message box came up" << viewer.Output();
    // The slices' edges are steeper: many pixels changed clearly.
    EXPECT_GT(CountDifferent(first, filtered, 8), static_cast<long>(filtered.width) * filtered.height / 100)
        << "the filter changed nothing visible" << viewer.Output();
    // Image > Undo gives the slices back as they were opened.
    ASSERT_TRUE(viewer.Menu("i", {"u"}));
    viewer.ParkPointer();
    viewer.session.WaitUntil([&] { return CountDifferent(first, viewer.AreaShot(), 1) == 0; }, Session::kPatienceMs,
                             200);
    const Shot undone = viewer.AreaShot();
    viewer.Save("tomography-reconstruction-undone");
    EXPECT_EQ(CountDifferent(first, undone, 1), 0) << "undo did not give back the slices" << viewer.Output();
}

TEST(Tomography, FilePrintPutsTheReconstructionWindowOnThePage)
{
    Viewer viewer;
    Shot window;
    ASSERT_TRUE(OpenVTSeries(viewer, true, window));
    // File > Print: the editor opens with the window's picture, the slices on
    // their black ground, on its white page.
    ASSERT_TRUE(viewer.Menu("f", {"p"}));
    const auto editor = viewer.session.WaitForWindow("Print Editor", Session::kPatienceMs);
    ASSERT_TRUE(editor) << "File > Print opened no print editor" << viewer.Output();
    // The page: the longest white run along the middle row, and the white
    // column through its centre. The editor fits its page to its size once
    // the window manager has placed it: wait for that, with a generous
    // deadline for a busy machine.
    Shot shot;
    auto white = [&shot](int x, int y) {
        const std::uint8_t* p = shot.Pixel(x, y);
        return p[0] > 245 && p[1] > 245 && p[2] > 245;
    };
    int left = 0;
    int width = 0;
    long black = 0;
    // The page and, in its upper half, the window's picture: black ground
    // with the bright slices (the page may show before the picture is on it).
    const auto measure = [&] {
        left = 0;
        width = 0;
        black = 0;
        for (int x = 0, y = shot.height / 2; x < shot.width;) {
            int end = x;
            while (end < shot.width && white(end, y)) {
                ++end;
            }
            if (end - x > width) {
                left = x;
                width = end - x;
            }
            x = end + 1;
        }
        if (width <= shot.width / 5) {
            return;
        }
        int top = shot.height / 2;
        int bottom = top;
        while (top > 0 && white(left + width / 2, top - 1)) {
            --top;
        }
        while (bottom + 1 < shot.height && white(left + width / 2, bottom + 1)) {
            ++bottom;
        }
        for (int y = top; y < (top + bottom) / 2; ++y) {
            for (int x = left; x < left + width; ++x) {
                const std::uint8_t* p = shot.Pixel(x, y);
                black += p[0] < 40 && p[1] < 40 && p[2] < 40;
            }
        }
    };
    viewer.session.WaitUntil(
        [&] {
            shot = viewer.session.WaitStable(editor->geometry, 300);
            measure();
            return width > shot.width / 5 && black > static_cast<long>(width) * width / 40;
        },
        Session::kPatienceMs, 100);
    viewer.Save("tomography-print-editor");
    ASSERT_GT(width, shot.width / 5) << "no page in the editor" << viewer.Output();
    EXPECT_GT(black, static_cast<long>(width) * width / 40) << "the page shows no window picture" << viewer.Output();
    viewer.session.Key("Escape");
    EXPECT_TRUE(viewer.session.WaitWindowGone("Print Editor", Session::kPatienceMs)) << viewer.Output();
}

namespace {

// The mean position of the bright pixels of the shot (x, y in the shot).
void BrightCentre(const Shot& shot, int bright, double& x, double& y)
{
    double sx = 0;
    double sy = 0;
    long count = 0;
    for (int j = 0; j < shot.height; ++j) {
        for (int i = 0; i < shot.width; ++i) {
            const std::uint8_t* p = shot.Pixel(i, j);
            if ((p[0] + p[1] + p[2]) / 3 > bright) {
                sx += i;
                sy += j;
                ++count;
            }
        }
    }
    x = count ? sx / count : -1;
    y = count ? sy / count : -1;
}

// The toolbar button of caption in the reconstruction window, whose rules
// leave the graphics menu, the length and delete tools and undo disabled
// (and pan, while fit to view is on).
std::optional<Rect> RecoToolbarButton(Viewer& viewer, const std::string& caption, bool fit)
{
    std::vector<std::string> disabled = {"Show/hide graphics", "Length", "Delete selected", "Undo"};
    if (fit) {
        disabled.push_back("Pan");
    }
    return viewer.ToolbarButton(caption, disabled);
}

// The same once the toolbar's buttons are found as they should be (they are
// found by the pointer's hover frames, which a busy program draws late).
std::optional<Rect> AwaitRecoToolbarButton(Viewer& viewer, const std::string& caption, bool fit)
{
    std::optional<Rect> button;
    viewer.session.WaitUntil([&] { return (button = RecoToolbarButton(viewer, caption, fit)).has_value(); },
                             Session::kPatienceMs);
    return button;
}

// The widest run of bright pixels in one row of the shot: the diameter of a
// bright disc.
int BrightWidth(const Shot& shot, int bright)
{
    int widest = 0;
    for (int j = 0; j < shot.height; ++j) {
        int row = 0;
        for (int i = 0; i < shot.width; ++i) {
            const std::uint8_t* p = shot.Pixel(i, j);
            row += (p[0] + p[1] + p[2]) / 3 > bright ? 1 : 0;
        }
        widest = std::max(widest, row);
    }
    return widest;
}

}  // namespace

// With fit to view off, the zoom tool's clicks enlarge the slices and the pan
// tool's drag moves them up with the pointer.
TEST(Tomography, ReconstructionSlicesZoomAndPanByTheMouseTools)
{
    Viewer viewer;
    Shot window;
    ASSERT_TRUE(OpenVTSeries(viewer, true, window));
    const int w = window.width / 2;
    const int h = window.height / 2;
    const Rect first{window.area.x, window.area.y, w, h};
    const Point middle{first.x + w / 2, first.y + h / 2};
    const Shot fitted = viewer.session.WaitStable(first, 300);
    // Fit to view off: the pan tool comes with it.
    const std::optional<Rect> fit = AwaitRecoToolbarButton(viewer, "Fit to view", true);
    ASSERT_TRUE(fit) << viewer.Output();
    viewer.session.Click(fit->Center());
    viewer.ParkPointer();
    ASSERT_TRUE(viewer.session.WaitUntil([&] { return RecoToolbarButton(viewer, "Pan", false).has_value(); },
                                         Session::kPatienceMs))
        << "fit to view did not turn off" << viewer.Output();
    // The slices redraw at their own zoom (unless the fitted one was the same).
    viewer.session.WaitChangeOrIdle(fitted, 2000, 1500);
    const Shot flat = viewer.session.WaitStable(first, 600);
    viewer.Save("tomography-reconstruction-unfitted");
    const int flatWidth = BrightWidth(flat, 200);
    ASSERT_GT(flatWidth, 20) << viewer.Output();

    const std::optional<Rect> zoom = AwaitRecoToolbarButton(viewer, "Zoom", false);
    ASSERT_TRUE(zoom) << viewer.Output();
    viewer.session.Click(zoom->Center());
    viewer.session.Click(middle);
    viewer.ParkPointer();
    ASSERT_TRUE(viewer.session.WaitChange(flat, Session::kPatienceMs, 2000))
        << "the zoom tool did nothing" << viewer.Output();
    // Two steps more: the slice is larger than its cell both ways.
    for (int i = 0; i < 2; ++i) {
        const Shot step = viewer.session.WaitStable(first, 300);
        // Not so soon after the last click that the two make a double click.
        viewer.session.Pause(700);
        viewer.session.Click(middle);
        viewer.ParkPointer();
        // (A step at the zoom limit changes nothing: the look ends once the
        // program has taken the click and has nothing left to do.)
        viewer.session.WaitChangeOrIdle(step, 2000, 1500);
    }
    const Shot large = viewer.session.WaitStable(first, 300);
    viewer.Save("tomography-reconstruction-zoomed");
    EXPECT_GT(BrightWidth(large, 200), flatWidth) << viewer.Output();

    const std::optional<Rect> pan = AwaitRecoToolbarButton(viewer, "Pan", false);
    ASSERT_TRUE(pan) << viewer.Output();
    viewer.session.Click(pan->Center());
    viewer.session.Drag(middle, {middle.x - 60, middle.y - 40});
    viewer.ParkPointer();
    ASSERT_TRUE(viewer.session.WaitChange(large, Session::kPatienceMs, 2000))
        << "the pan tool did nothing" << viewer.Output();
    const Shot panned = viewer.session.WaitStable(first, 300);
    viewer.Save("tomography-reconstruction-panned");
    double x0 = 0;
    double y0 = 0;
    double x1 = 0;
    double y1 = 0;
    BrightCentre(large, 200, x0, y0);
    BrightCentre(panned, 200, x1, y1);
    EXPECT_LT(y1, y0 - 12) << viewer.Output();
}
