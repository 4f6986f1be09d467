#include "PrintSteps.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace desktop {

namespace {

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

bool NearWhite(const std::uint8_t* p) { return p[0] > 245 && p[1] > 245 && p[2] > 245; }

}  // namespace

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

std::vector<Rect> WhiteFieldsOnRow(const Shot& editor, int y)
{
    std::vector<Rect> runs;
    for (int x = 0; x < editor.width;) {
        if (!NearWhite(editor.Pixel(x, y))) {
            ++x;
            continue;
        }
        int end = x;
        while (end < editor.width && NearWhite(editor.Pixel(end, y))) ++end;
        // A field is white some rows further down too (not a border
        // line): at its left padding, whatever text it holds.
        if (end - x >= 40 && end - x <= 160 && y + 8 < editor.height && NearWhite(editor.Pixel(x + 1, y + 8)))
            runs.push_back({editor.area.x + x, editor.area.y + y + 4, end - x, 1});
        x = end;
    }
    return runs;
}

// The first row near the top of the editor with at least two white fields.
std::vector<Rect> ToolbarFields(const Shot& editor)
{
    for (int y = 20; y < std::min(editor.height, 140); ++y) {
        std::vector<Rect> runs = WhiteFieldsOnRow(editor, y);
        if (runs.size() >= 2) return runs;
    }
    return {};
}

testing::AssertionResult PrintEditorToPdf(Viewer& viewer, const std::string& pdf)
{
    viewer.session.Key("p", {"ctrl"});
    const auto dialog = viewer.session.WaitForWindow("Print", Session::kPatienceMs);
    if (!dialog) {
        return testing::AssertionFailure() << "no printer dialog" << viewer.Output();
    }
    viewer.Save("pdf-printer-dialog");
    viewer.session.Key("f", {"alt"});
    viewer.session.Key("a", {"ctrl"});
    // A file of the temporary folder is typed by its name alone (the
    // program runs there): the field completes every folder typed from the
    // large shared /tmp on, which costs the program a minute of work under
    // AddressSanitizer when many scenarios run at once.
    const std::string folder = viewer.session.TempFolder() + "/";
    const bool inFolder = pdf.compare(0, folder.size(), folder) == 0 &&
                          pdf.find('/', folder.size()) == std::string::npos;
    viewer.session.Type(inFolder ? pdf.substr(folder.size()) : pdf);
    viewer.session.Key("Return");
    if (!viewer.session.WaitWindowGone("Print", Session::kPatienceMs)) {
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
        Session::kPatienceMs, 200);
    if (!done) {
        return testing::AssertionFailure() << "no complete PDF at " << pdf << viewer.Output();
    }
    return testing::AssertionSuccess();
}

Shot PdfPage(const std::string& pdf, const std::string& folder)
{
    const std::string prefix = folder + "/pdfpage";
    const std::string command = "pdftoppm -r 100 -singlefile '" + pdf + "' '" + prefix + "' > /dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        return Shot();
    }
    return ReadPpm(prefix + ".ppm");
}

bool HavePdfToPpm() { return std::system("pdftoppm -v > /dev/null 2>&1") == 0; }

}  // namespace desktop
