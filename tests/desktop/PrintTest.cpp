// Printing as a user reaches it: with an image open, Ctrl+P and File > Print
// open the print editor over the image windows; it shows the page with the
// image on it, and its own Print button opens the printer dialog. Judged by
// window titles and screenshots only.

#include "ViewerSteps.h"

#include <gtest/gtest.h>

using namespace desktop;

namespace {

constexpr const char* kPrintEditorTitle = "Print Editor";

// Share of the pixels of the region that are near white (the page).
double WhiteShare(const Shot& shot)
{
    if (shot.Empty()) return 0.0;
    long white = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const std::uint8_t* p = shot.Pixel(x, y);
            white += p[0] > 245 && p[1] > 245 && p[2] > 245;
        }
    return static_cast<double>(white) / (static_cast<double>(shot.width) * shot.height);
}

// The page: the largest run of near-white rows and columns through the
// editor's middle; returns its box in root coordinates.
Rect PageBox(const Shot& editor)
{
    auto white = [&](int x, int y) {
        const std::uint8_t* p = editor.Pixel(x, y);
        return p[0] > 245 && p[1] > 245 && p[2] > 245;
    };
    int bestLeft = 0, bestWidth = 0;
    const int y = editor.height / 2;
    for (int x = 0; x < editor.width;) {
        if (!white(x, y)) {
            ++x;
            continue;
        }
        int end = x;
        while (end < editor.width && white(end, y)) ++end;
        if (end - x > bestWidth) bestLeft = x, bestWidth = end - x;
        x = end;
    }
    if (bestWidth == 0) return {};
    const int x = bestLeft + bestWidth / 2;
    int top = y, bottom = y;
    while (top > 0 && white(x, top - 1)) --top;
    while (bottom + 1 < editor.height && white(x, bottom + 1)) ++bottom;
    return {editor.area.x + bestLeft, editor.area.y + top, bestWidth, bottom - top + 1};
}

}  // namespace

TEST(PrintEditorDesktop, CtrlPOpensTheEditorShowingThePageWithTheImage)
{
    Viewer viewer;
    ASSERT_TRUE(viewer.OpenPatientImage(SampleFolder(), SamplePatient(), 0));
    viewer.session.Key("p", {"ctrl"});
    const auto editor = viewer.session.WaitForWindow(kPrintEditorTitle, Session::kPatienceMs);
    ASSERT_TRUE(editor) << "no print editor" << viewer.Output();
    // The window manager may maximize the editor after it showed, and the
    // editor fits its page to the new size after that: wait, with a generous
    // deadline for a busy machine, until the page fits the editor as it is now.
    // The first zoom fits the page to the height of the page area (90 %).
    Rect geometry = editor->geometry;
    Shot shot;
    Rect page;
    const bool fitted = viewer.session.WaitUntil(
        [&] {
            if (const auto now = viewer.session.Geometry(editor->id)) geometry = *now;
            shot = viewer.session.WaitStable(geometry, 300);
            page = PageBox(shot);
            return !page.Empty() && page.h > geometry.h * 3 / 5;
        },
        Session::kPatienceMs, 100);
    viewer.Save("editor");
    SavePng(shot, "PrintEditor-editor-window");
    // A white page fills a good part of the editor, and the image lies on it:
    // the page is not all white.
    ASSERT_FALSE(page.Empty()) << "no page in the editor";
    EXPECT_TRUE(fitted) << "the first zoom does not fit the page to the editor's height (page " << page.h
                        << " px high in an editor of " << geometry.h << " px)";
    EXPECT_GT(page.h, page.w) << "an A4 portrait page is taller than wide";
    const Shot onPage = viewer.session.Grab(page.Inset(1));
    EXPECT_LT(WhiteShare(onPage), 0.999) << "the page shows no image";
    EXPECT_GT(WhiteShare(onPage), 0.5) << "the page is not white";

    // Escape closes the editor; the image window is back.
    viewer.session.Key("Escape");
    EXPECT_TRUE(viewer.session.WaitWindowGone(kPrintEditorTitle, Session::kPatienceMs)) << viewer.Output();
}

TEST(PrintEditorDesktop, FileMenuPrintOpensTheEditorAndItsPrintButtonThePrinterDialog)
{
    Viewer viewer;
    ASSERT_TRUE(viewer.OpenPatientImage(SampleFolder(), SamplePatient(), 0));
    ASSERT_TRUE(viewer.Menu("f", {"p"}));
    const auto editor = viewer.session.WaitForWindow(kPrintEditorTitle, Session::kPatienceMs);
    ASSERT_TRUE(editor) << "File > Print opened no print editor" << viewer.Output();
    viewer.session.WaitStable(editor->geometry, 300);
    // The editor's own Ctrl+P asks for the printer.
    viewer.session.Key("p", {"ctrl"});
    const auto dialog = viewer.session.WaitForWindow("Print", Session::kPatienceMs);
    ASSERT_TRUE(dialog) << "no printer dialog" << viewer.Output();
    viewer.Save("printer-dialog");
    viewer.session.Key("Escape");
    EXPECT_TRUE(viewer.session.WaitWindowGone("Print", Session::kPatienceMs));
    ASSERT_TRUE(viewer.session.FindWindow(kPrintEditorTitle)) << "cancelling the printer dialog closed the editor";
    viewer.session.Key("Escape");
    EXPECT_TRUE(viewer.session.WaitWindowGone(kPrintEditorTitle, Session::kPatienceMs));
}
