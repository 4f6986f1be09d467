// Printing to a PDF file as a user does: Ctrl+P opens the print editor, its
// Ctrl+P the printer dialog, whose "Print to File (PDF)" printer writes the
// file named in "Output file". The PDF is read back with pdftoppm and its
// picture compared with what the window showed: a colour photograph keeps
// its colours, a full-mouth series prints its slots, not a white box.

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

long FileSize(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

// A binary PPM (P6, 8 bits) as a shot with the area at (0, 0).
Shot ReadPpm(const std::string& path)
{
    Shot shot;
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, maxval = 0;
    in >> magic >> w >> h >> maxval;
    in.get();
    if (!in || magic != "P6" || w <= 0 || h <= 0 || maxval != 255) {
        return shot;
    }
    shot.width = w;
    shot.height = h;
    shot.area = {0, 0, w, h};
    shot.rgb.resize(static_cast<std::size_t>(w) * h * 3);
    in.read(reinterpret_cast<char*>(shot.rgb.data()), static_cast<std::streamsize>(shot.rgb.size()));
    if (!in) {
        return Shot();
    }
    return shot;
}

// Bounding box of the pixels of the page that are not near white.
Rect PrintedBox(const Shot& page)
{
    int x0 = page.width, y0 = page.height, x1 = -1, y1 = -1;
    for (int y = 0; y < page.height; ++y) {
        for (int x = 0; x < page.width; ++x) {
            const std::uint8_t* p = page.Pixel(x, y);
            if (p[0] < 235 || p[1] < 235 || p[2] < 235) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
        }
    }
    return x1 < 0 ? Rect{} : Rect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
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

// With the print editor open: its Ctrl+P, "Output file" (Alt+F) set to the
// path, Return; waits until the file is written in full.
testing::AssertionResult PrintEditorToPdf(Viewer& viewer, const std::string& pdf)
{
    viewer.session.Key("p", {"ctrl"});
    const auto dialog = viewer.session.WaitForWindow("Print", 15000);
    if (!dialog) {
        return testing::AssertionFailure() << "no printer dialog" << viewer.Output();
    }
    viewer.Save("pdf-printer-dialog");
    viewer.session.Key("f", {"alt"});
    viewer.session.Key("a", {"ctrl"});
    viewer.session.Type(pdf);
    viewer.session.Key("Return");
    if (!viewer.session.WaitWindowGone("Print", 15000)) {
        return testing::AssertionFailure() << "the printer dialog stays" << viewer.Output();
    }
    // Written in full: the file ends with the PDF trailer and keeps its size.
    long last = -2;
    const bool done = viewer.session.WaitUntil(
        [&] {
            const long size = FileSize(pdf);
            if (size <= 0) {
                return false;
            }
            std::ifstream in(pdf, std::ios::binary);
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            const bool complete = text.rfind("%%EOF") != std::string::npos && size == last;
            last = size;
            return complete;
        },
        30000, 200);
    if (!done) {
        return testing::AssertionFailure() << "no complete PDF at " << pdf << viewer.Output();
    }
    return testing::AssertionSuccess();
}

// The first page of the PDF at 100 dots per inch, read back with pdftoppm.
Shot PdfPage(const std::string& pdf, const std::string& folder)
{
    const std::string prefix = folder + "/pdfpage";
    const std::string command = "pdftoppm -r 100 -singlefile '" + pdf + "' '" + prefix + "' > /dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        return Shot();
    }
    return ReadPpm(prefix + ".ppm");
}

// Ctrl+P on the window shown opens the print editor; it prints to
// <name>.pdf in the session's folder, whose first page comes back in page
// (and is kept as PrintToPdf-<name>-page).
testing::AssertionResult PrintShownToPdfPage(Viewer& viewer, const std::string& name, Shot& page)
{
    viewer.session.Key("p", {"ctrl"});
    const auto editor = viewer.session.WaitForWindow(kPdfEditor, 15000);
    if (!editor) {
        return testing::AssertionFailure() << "no print editor" << viewer.Output();
    }
    viewer.session.WaitStable(editor->geometry, 300, 8000);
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

bool HavePdfToPpm() { return std::system("pdftoppm -v > /dev/null 2>&1") == 0; }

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
