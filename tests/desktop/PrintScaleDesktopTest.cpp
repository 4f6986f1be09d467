// The print editor's scale as a user sets it, judged by the printed PDF read
// back with pdftoppm: a scale typed into the scale box, one chosen from its
// list and Original Size each print the panorama at that scale, also where
// the picture then reaches beyond the page. And the program's Ctrl+P works
// while its image control window has the keyboard.

#include "PrintSteps.h"
#include "ViewerSteps.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace desktop;

namespace {

bool Dark(const std::uint8_t* p) { return p[0] < 110 && p[1] < 110 && p[2] < 110; }

// The captions of the editor's tool bar left of its zoom box, from left to
// right: the columns of dark text on the box's row, gaps of up to 8 pixels
// joined (the words of one caption), stretches narrower than 6 pixels left
// out (the bar's handle and separators). Close, Print, Page Setup, Header
// and Footer, Original Size, Fit To Page, Zoom and the zoom box's label.
std::vector<Rect> ToolbarCaptions(const Shot& editor, const Rect& zoomBox)
{
    const int top = zoomBox.y - 9 - editor.area.y, bottom = zoomBox.y + 9 - editor.area.y;
    const int right = zoomBox.x - editor.area.x;
    std::vector<Rect> captions;
    int start = -1, last = -1;
    for (int x = 0; x < right; ++x) {
        bool text = false;
        for (int y = std::max(0, top); y < std::min(editor.height, bottom) && !text; ++y) text = Dark(editor.Pixel(x, y));
        if (!text) continue;
        if (start >= 0 && x - last > 8) {
            if (last - start + 1 >= 6) captions.push_back({editor.area.x + start, zoomBox.y, last - start + 1, 1});
            start = -1;
        }
        if (start < 0) start = x;
        last = x;
    }
    if (start >= 0 && last - start + 1 >= 6) captions.push_back({editor.area.x + start, zoomBox.y, last - start + 1, 1});
    return captions;
}

// Prints the editor's page to <name>.pdf and gives the box of what the first
// page shows (kept as PrintScale-<name>-page).
testing::AssertionResult PrintedBoxOf(Viewer& viewer, const std::string& name, Rect& box, Shot& page)
{
    const std::string pdf = viewer.session.TempFolder() + "/" + name + ".pdf";
    if (auto printed = PrintEditorToPdf(viewer, pdf); !printed) return printed;
    page = PdfPage(pdf, viewer.session.TempFolder());
    if (page.Empty()) return testing::AssertionFailure() << "pdftoppm could not read " << pdf;
    SavePng(page, "PrintScale-" + name + "-page");
    box = PrintedBox(page);
    if (box.w < 20 || box.h < 20) return testing::AssertionFailure() << name << ": nothing printed";
    return testing::AssertionSuccess();
}

}  // namespace

TEST(PrintScaleDesktop, TheScaleTypedChosenOrOriginalSizeIsTheScaleOfThePrint)
{
    ASSERT_TRUE(HavePdfToPpm()) << "pdftoppm (poppler-utils) is not installed";
    Viewer viewer;
    // Marchetti's panorama (2900 x 1400 pixels) is the check-up's first picture.
    ASSERT_TRUE(viewer.OpenPatientImage(RealisticSampleFolder(), "Marchetti", 0));
    viewer.session.Key("p", {"ctrl"});
    const auto editor = viewer.session.WaitForWindow(kEditor, Session::kPatienceMs);
    ASSERT_TRUE(editor) << viewer.Output();
    // The window manager may still place and size the editor after it
    // showed: its tool bar is looked for where the editor is now.
    Rect place = editor->geometry;
    std::vector<Rect> fields;
    viewer.session.WaitUntil(
        [&] {
            place = viewer.session.Geometry(editor->id).value_or(place);
            fields = ToolbarFields(viewer.session.WaitStable(place, 300));
            return fields.size() >= 2;
        },
        20000, 100);
    viewer.Save("editor");
    ASSERT_GE(fields.size(), 2u) << "no zoom and scale boxes in the tool bar";
    const Rect zoomBox = fields[0], scaleBox = fields[1];

    // Typed: half the image's size.
    viewer.session.Click(scaleBox.Center());
    viewer.session.Key("a", {"ctrl"});
    viewer.session.Type("0.5");
    viewer.session.Key("Delete");  // whatever the box completed
    viewer.session.Key("Return");
    viewer.session.WaitDesktopIdle();  // the editor has taken the scale
    viewer.Save("scale-typed");
    Rect half, large, original;
    Shot page;
    ASSERT_TRUE(PrintedBoxOf(viewer, "half", half, page));

    // Chosen from the list (0.5, 1, 1.1, 1.3, 1.5, 2, 2.5): 1.5, wider than
    // the page, and printed so where it lies on the paper.
    viewer.session.Click(scaleBox.Center());
    viewer.session.Key("F4");
    ASSERT_TRUE(viewer.session.WaitUntil([&] { return !viewer.session.Popups().empty(); }, Session::kPatienceMs))
        << "the scale list does not drop down";
    viewer.session.Key("Home");
    for (int i = 0; i < 4; ++i) viewer.session.Key("Down");
    viewer.Save("scale-list-choice");
    viewer.session.Key("Return");
    viewer.session.WaitDesktopIdle();  // the editor has taken the scale
    viewer.Save("scale-chosen");
    ASSERT_TRUE(PrintedBoxOf(viewer, "large", large, page));
    EXPECT_NEAR(static_cast<double>(large.h) / half.h, 3.0, 0.06)
        << "printed " << large.h << " pixels high at 1.5 against " << half.h << " at 0.5";
    EXPECT_GE(large.x + large.w, page.width - 2) << "the picture at 1.5 does not reach the paper's right edge";

    // Original Size, the fifth caption of the tool bar.
    const Shot now = viewer.session.WaitStable(place, 300);
    const std::vector<Rect> captions = ToolbarCaptions(now, zoomBox);
    ASSERT_GE(captions.size(), 7u) << "the tool bar's buttons were not found";
    viewer.session.Click(captions[4].Center());
    viewer.session.WaitDesktopIdle();  // the editor has taken the scale
    viewer.Save("original-size");
    ASSERT_TRUE(PrintedBoxOf(viewer, "original", original, page));
    EXPECT_NEAR(static_cast<double>(original.h) / half.h, 2.0, 0.024)
        << "printed " << original.h << " pixels high at Original Size against " << half.h << " at 0.5";
    // The panorama keeps its proportions in every print.
    EXPECT_NEAR(static_cast<double>(half.w) / half.h, 2900.0 / 1400.0, 0.05);

    viewer.session.Key("Escape");
    EXPECT_TRUE(viewer.session.WaitWindowGone(kEditor, Session::kPatienceMs)) << viewer.Output();
}

TEST(PrintScaleDesktop, CtrlPWorksWhileTheImageControlHasTheKeyboard)
{
    Viewer viewer;
    ASSERT_TRUE(viewer.OpenPatientImage(SampleFolder(), SamplePatient(), 0));
    const auto control = viewer.ToolWindow("Image control");
    ASSERT_TRUE(control) << "the image control window is not shown with the image";
    // A click on its title bar gives it the keyboard.
    const Rect frame = viewer.session.FrameGeometry(control->id).value_or(control->geometry);
    ASSERT_GT(control->geometry.y, frame.y) << "the image control window has no title bar";
    viewer.session.Click({frame.x + frame.w / 3, frame.y + (control->geometry.y - frame.y) / 2});
    ASSERT_TRUE(viewer.session.WaitUntil([&] { return viewer.session.ActiveWindow() == control->id; }, Session::kPatienceMs))
        << "the image control window did not get the keyboard";
    viewer.session.Key("p", {"ctrl"});
    const auto editor = viewer.session.WaitForWindow(kEditor, Session::kPatienceMs);
    viewer.Save("ctrl-p-in-image-control");
    ASSERT_TRUE(editor) << "Ctrl+P in the image control window opened no print editor" << viewer.Output();
    viewer.session.Key("Escape");
    EXPECT_TRUE(viewer.session.WaitWindowGone(kEditor, Session::kPatienceMs)) << viewer.Output();
}
