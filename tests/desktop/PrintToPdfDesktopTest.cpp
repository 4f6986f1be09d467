// Printing to a PDF file as a user does: Ctrl+P opens the print editor, its
// Ctrl+P the printer dialog, whose "Print to File (PDF)" printer writes the
// file named in "Output file". The PDF is read back with pdftoppm and its
// picture compared with what the window showed: a colour photograph keeps
// its colours, a full-mouth series prints its slots, not a white box.

#include "PrintSteps.h"
#include "ViewerSteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace desktop;

namespace {

constexpr const char* kPdfEditor = "Print Editor";

struct MeanColour {
    double r = 0, g = 0, b = 0;
    long n = 0;
};

MeanColour MeanOf(const Shot& shot, const std::vector<Rect>& masks = {})
{
    MeanColour m;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            const Point p{shot.area.x + x, shot.area.y + y};
            if (std::any_of(masks.begin(), masks.end(), [&](const Rect& r) { return r.Contains(p); })) {
                continue;
            }
            const std::uint8_t* px = shot.Pixel(x, y);
            m.r += px[0];
            m.g += px[1];
            m.b += px[2];
            ++m.n;
        }
    }
    if (m.n > 0) {
        m.r /= m.n;
        m.g /= m.n;
        m.b /= m.n;
    }
    return m;
}

// Share of the region's pixels that are near white.
double NearWhiteShare(const Shot& shot)
{
    if (shot.Empty()) {
        return 1.0;
    }
    long white = 0;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            const std::uint8_t* p = shot.Pixel(x, y);
            white += p[0] > 240 && p[1] > 240 && p[2] > 240;
        }
    }
    return static_cast<double>(white) / (static_cast<double>(shot.width) * shot.height);
}

// Standard deviation of the grey of a region: a picture varies, a blank box does not.
double GreySpread(const Shot& shot)
{
    double sum = 0, sum2 = 0;
    const double n = static_cast<double>(shot.width) * shot.height;
    if (n <= 0) {
        return 0;
    }
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            const std::uint8_t* p = shot.Pixel(x, y);
            const double g = (p[0] + p[1] + p[2]) / 3.0;
            sum += g;
            sum2 += g * g;
        }
    }
    return std::sqrt(std::max(0.0, sum2 / n - (sum / n) * (sum / n)));
}

// Ctrl+P on the window shown opens the print editor; it prints to
// <name>.pdf in the session's folder, whose first page comes back in page
// (and is kept as PrintToPdf-<name>-page).
testing::AssertionResult PrintShownToPdfPage(Viewer& viewer, const std::string& name, Shot& page)
{
    viewer.session.Key("p", {"ctrl"});
    const auto editor = viewer.session.WaitForWindow(kPdfEditor, Session::kPatienceMs);
    if (!editor) {
        return testing::AssertionFailure() << "no print editor" << viewer.Output();
    }
    viewer.session.WaitStable(editor->geometry, 300);
    viewer.Save(name + "-print-editor");
    const std::string pdf = viewer.session.TempFolder() + "/" + name + ".pdf";
    if (auto printed = PrintEditorToPdf(viewer, pdf); !printed) {
        return printed;
    }
    page = PdfPage(pdf, viewer.session.TempFolder());
    if (page.Empty()) {
        return testing::AssertionFailure() << "pdftoppm could not read " << pdf;
    }
    SavePng(page, "PrintToPdf-" + name + "-page");
    return testing::AssertionSuccess();
}

}  // namespace

TEST(PrintToPdf, AColourPhotographPrintsInTheColoursTheWindowShows)
{
    ASSERT_TRUE(HavePdfToPpm()) << "pdftoppm (poppler-utils) is not installed";
    Viewer viewer;
    // The photograph is the last of the check-up's pictures.
    ASSERT_TRUE(viewer.OpenPatientLastImage(RealisticSampleFolder(), "Marchetti"));
    viewer.ParkPointer();
    const std::vector<Rect> tools = viewer.ToolWindowFrames();
    const Shot window = viewer.ImageShot();
    viewer.Save("photo-window");
    // What the window shows of the picture (its background left out by the
    // box of what is not the window's plain fill).
    const MeanColour shown = MeanOf(window, tools);
    ASSERT_GT(shown.n, 1000);
    ASSERT_GT(shown.r, shown.b + 30) << "the window does not show the photograph's warm colours";

    Shot page;
    ASSERT_TRUE(PrintShownToPdfPage(viewer, "photo", page));
    const Rect box = PrintedBox(page);
    ASSERT_GT(box.w, 50) << "nothing printed";
    ASSERT_GT(box.h, 50) << "nothing printed";
    const MeanColour printed = MeanOf(page.Crop(box.Inset(2)));
    // Red stays red and blue stays blue: the print's colour is the window's.
    EXPECT_GT(printed.r, printed.b + 30) << "red and blue are swapped in the print: r " << printed.r << " b "
                                         << printed.b;
    EXPECT_NEAR(printed.r, shown.r, 30);
    EXPECT_NEAR(printed.g, shown.g, 30);
    EXPECT_NEAR(printed.b, shown.b, 30);
}

TEST(PrintToPdf, AFullMouthSeriesPrintsItsSlotsNotAWhiteBox)
{
    ASSERT_TRUE(HavePdfToPpm()) << "pdftoppm (poppler-utils) is not installed";
    Viewer viewer;
    // The "Series" row is the last: the series window.
    ASSERT_TRUE(viewer.OpenPatientLastImage(RealisticSampleFolder(), "Novak"));
    viewer.ParkPointer();
    const Shot window = viewer.ImageShot();
    viewer.Save("series-window");
    ASSERT_GT(GreySpread(window), 15.0) << "the series window shows no pictures";

    Shot page;
    ASSERT_TRUE(PrintShownToPdfPage(viewer, "series", page));
    const Rect box = PrintedBox(page);
    ASSERT_GT(box.w, 100) << "the series printed as a blank page";
    ASSERT_GT(box.h, 50) << "the series printed as a blank page";
    const Shot printed = page.Crop(box);
    // The slots' intraorals: varied greys over much of the box, as in the window.
    EXPECT_LT(NearWhiteShare(printed), 0.6) << "the series printed as a white box";
    EXPECT_GT(GreySpread(printed), 15.0) << "the printed series shows no pictures";
}
