// The print editor's tools as a user meets them: the editor comes above the
// program's image control window, a scale typed into its scale box resizes
// the image and joins the box's list, Edit > Copy to Clipboard hands out
// the page, and a tool window moved to the other side stays there the next
// time the editor opens. Judged by window titles, the clipboard's owner and
// screenshots only.

#include "PrintSteps.h"
#include "ViewerSteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace print_editor_tools_test {

using namespace desktop;

namespace {

// Share of the pixels of the shot that differ clearly from the other shot
// of the same size.
double ChangedShare(const Shot& a, const Shot& b, int tolerance = 60)
{
    if (a.Empty() || a.width != b.width || a.height != b.height) return 1.0;
    long changed = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const std::uint8_t* p = a.Pixel(x, y);
            const std::uint8_t* q = b.Pixel(x, y);
            changed += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > tolerance;
        }
    return static_cast<double>(changed) / (static_cast<double>(a.width) * a.height);
}

// Share of the strip's pixels that are the dark red of the page background.
double DarkShare(const Shot& strip)
{
    if (strip.Empty()) return 0.0;
    long dark = 0;
    for (int y = 0; y < strip.height; ++y)
        for (int x = 0; x < strip.width; ++x) {
            const std::uint8_t* p = strip.Pixel(x, y);
            dark += p[0] < 120 && p[1] < 40 && p[2] < 40;
        }
    return static_cast<double>(dark) / (static_cast<double>(strip.width) * strip.height);
}

// The height of the drop-down list that opens from the field's arrow.
int DropDownHeight(Viewer& viewer, const Rect& field)
{
    viewer.session.Click(field.Center());
    viewer.session.Key("F4");  // the box's key for its list
    int height = 0;
    viewer.session.WaitUntil(
        [&] {
            for (const Window& popup : viewer.session.Popups())
                if (popup.geometry.h > 40) height = std::max(height, popup.geometry.h);
            return height > 0;
        },
        Session::kPatienceMs);
    viewer.Save("scale-list");
    viewer.session.Key("Escape");
    viewer.session.WaitUntil(
        [&] {
            for (const Window& popup : viewer.session.Popups())
                if (popup.geometry.h > 40) return false;
            return true;
        },
        Session::kPatienceMs);
    return height;
}

}  // namespace

TEST(PrintEditorToolsDesktop, EditorCoversTheImageControlAndTypedScalesJoinTheList)
{
    Viewer viewer;
    ASSERT_TRUE(viewer.OpenPatientImage(SampleFolder(), SamplePatient(), 0));
    const auto control = viewer.ToolWindow("Image control");
    ASSERT_TRUE(control) << "the image control window is not shown with the image";
    const Shot controlBefore = viewer.session.Grab(control->geometry);
    viewer.session.Key("p", {"ctrl"});
    const auto editor = viewer.session.WaitForWindow(kEditor, Session::kPatienceMs);
    ASSERT_TRUE(editor) << viewer.Output();
    const Shot shot = viewer.session.WaitStable(editor->geometry, 300);
    viewer.Save("editor-over-image-control");
    // Where the image control window was, the editor is shown now.
    const Rect overlap = control->geometry.Intersect(editor->geometry);
    ASSERT_FALSE(overlap.Empty()) << "the editor does not lie over the image control window";
    // The window opens in the area's corner, where the editor shows its
    // light information list: pixels count as changed from a small
    // difference on (the list's white against the window's light face).
    EXPECT_GT(ChangedShare(controlBefore.Crop(overlap), viewer.session.Grab(overlap), 20), 0.5)
        << "the image control window stays above the print editor";

    const std::vector<Rect> fields = ToolbarFields(shot);
    ASSERT_GE(fields.size(), 2u) << "no zoom and scale boxes in the tool bar";
    const Rect scale = fields[1];
    const int listBefore = DropDownHeight(viewer, scale);
    ASSERT_GT(listBefore, 0) << "the scale list does not drop down";

    // A scale of 3 resizes the image on the page.
    const Shot pageBefore = viewer.session.Grab(editor->geometry);
    viewer.session.Click(scale.Center());
    viewer.session.Key("a", {"ctrl"});
    viewer.session.Key("BackSpace");
    viewer.session.Type("3");
    viewer.session.Key("Delete");  // whatever the box completed
    viewer.session.Key("Return");
    EXPECT_TRUE(viewer.session.WaitChange(pageBefore, Session::kPatienceMs, 2000)) << "the page did not change for the scale";
    viewer.Save("scale-3");
    // The list now holds the separator and the typed value below the base factors.
    const int listAfter = DropDownHeight(viewer, scale);
    EXPECT_GT(listAfter, listBefore) << "the typed scale did not join the list";

    viewer.session.Key("Escape");
    EXPECT_TRUE(viewer.session.WaitWindowGone(kEditor, Session::kPatienceMs)) << viewer.Output();
}

TEST(PrintEditorToolsDesktop, CopyToClipboardHandsOutThePage)
{
    Viewer viewer;
    ASSERT_TRUE(viewer.OpenPatientImage(SampleFolder(), SamplePatient(), 0));
    viewer.session.Key("p", {"ctrl"});
    const auto editor = viewer.session.WaitForWindow(kEditor, Session::kPatienceMs);
    ASSERT_TRUE(editor) << viewer.Output();
    viewer.session.WaitStable(editor->geometry, 300);
    viewer.session.TakeClipboard();
    ASSERT_TRUE(viewer.session.HoldsClipboard());
    // Edit, the second menu of the editor's menu bar, then its only entry.
    const Point edit{editor->geometry.x + 56, editor->geometry.y + 10};
    viewer.session.Click(edit);
    std::optional<Window> menu;
    viewer.session.WaitUntil(
        [&] {
            for (const Window& popup : viewer.session.Popups()) menu = popup;
            return menu.has_value();
        },
        Session::kPatienceMs);
    ASSERT_TRUE(menu) << "the Edit menu did not open";
    viewer.Save("edit-menu");
    viewer.session.Click(menu->geometry.Center());
    EXPECT_TRUE(viewer.session.WaitUntil([&] { return !viewer.session.HoldsClipboard(); }, Session::kPatienceMs))
        << "Copy to Clipboard put nothing on the clipboard";
    viewer.session.Key("Escape");
    EXPECT_TRUE(viewer.session.WaitWindowGone(kEditor, Session::kPatienceMs)) << viewer.Output();
}

TEST(PrintEditorToolsDesktop, ImageListMovedToTheLeftStaysThereNextTime)
{
    Viewer viewer;
    ASSERT_TRUE(viewer.OpenPatientImage(SampleFolder(), SamplePatient(), 0));
    viewer.session.Key("p", {"ctrl"});
    auto editor = viewer.session.WaitForWindow(kEditor, Session::kPatienceMs);
    ASSERT_TRUE(editor) << viewer.Output();
    Shot shot = viewer.session.WaitStable(editor->geometry, 300);
    const Rect box = editor->geometry;
    const Rect leftStrip{box.x + 5, box.y + box.h / 3, 120, box.h / 3};
    EXPECT_GT(DarkShare(viewer.session.Grab(leftStrip)), 0.8) << "the page area does not start at the left";
    // The "Images" tool window's title lies at the top of the right dock:
    // the topmost row of the right quarter below the tool bar that is not
    // page background.
    const std::vector<Rect> fields = ToolbarFields(shot);
    ASSERT_FALSE(fields.empty());
    const int below = fields[0].y - box.y + 30;
    int titleY = -1, dockX = -1;
    for (int x = shot.width - 1; x > shot.width / 2 && dockX < 0; --x)
        if (DarkShare(shot.Crop({box.x + x, box.y + below + 40, 1, 200})) > 0.9) dockX = x + 1;
    ASSERT_GT(dockX, 0) << "no dock on the right";
    titleY = below + 4;
    const Point from{box.x + dockX + 40, box.y + titleY};
    viewer.session.Drag(from, {box.x + 60, box.y + box.h / 2}, 1, 30);
    // The list docks once the drop is handled and the editor laid out anew:
    // then it fills the left side from just below the tool bar down (while
    // the window still floats under the pointer, the top of the left side is
    // page background).
    const Rect leftTop{box.x + 5, box.y + below + 20, 120, 30};
    const bool docked = viewer.session.WaitUntil(
        [&] {
            viewer.session.WaitStable(box, 300);
            return DarkShare(viewer.session.Grab(leftStrip)) < 0.5 && DarkShare(viewer.session.Grab(leftTop)) < 0.5;
        },
        Session::kPatienceMs, 100);
    viewer.Save("images-dragged-left");
    EXPECT_TRUE(docked) << "the image list did not dock on the left";
    viewer.session.Key("Escape");
    ASSERT_TRUE(viewer.session.WaitWindowGone(kEditor, Session::kPatienceMs)) << viewer.Output();

    viewer.session.Key("p", {"ctrl"});
    editor = viewer.session.WaitForWindow(kEditor, Session::kPatienceMs);
    ASSERT_TRUE(editor) << viewer.Output();
    // The window manager may still move and size the editor after it showed:
    // look at its left strip where the editor is now, until the list shows
    // there (a generous deadline for a busy machine).
    const unsigned long reopened = editor->id;
    const bool onTheLeft = viewer.session.WaitUntil(
        [&] {
            const auto now = viewer.session.Geometry(reopened);
            if (!now) return false;
            viewer.session.WaitStable(*now, 300);
            const Rect again{now->x + 5, now->y + now->h / 3, 120, now->h / 3};
            return DarkShare(viewer.session.Grab(again)) < 0.5;
        },
        Session::kPatienceMs, 100);
    viewer.Save("editor-reopened");
    EXPECT_TRUE(onTheLeft) << "the image list is not on the left the next time";
    viewer.session.Key("Escape");
    EXPECT_TRUE(viewer.session.WaitWindowGone(kEditor, Session::kPatienceMs)) << viewer.Output();
}

namespace {

// Share of the strip's pixels in the light grey of a window's own face (not
// the white page, not the dark page background).
double WindowFaceShare(const Shot& strip)
{
    if (strip.Empty()) return 0.0;
    long face = 0;
    for (int y = 0; y < strip.height; ++y)
        for (int x = 0; x < strip.width; ++x) {
            const std::uint8_t* p = strip.Pixel(x, y);
            const int lo = std::min({p[0], p[1], p[2]}), hi = std::max({p[0], p[1], p[2]});
            face += lo >= 200 && hi <= 246 && hi - lo <= 8;
        }
    return static_cast<double>(face) / (static_cast<double>(strip.width) * strip.height);
}

}  // namespace

// The image list dragged out of its dock and the editor closed (Escape) while
// the list still floats under the pointer: the next time the editor opens,
// the list floats where it was, shown above the editor and not behind it.
TEST(PrintEditorToolsDesktop, ImageListClosedWhileDraggedComesBackAboveTheEditor)
{
    Viewer viewer;
    ASSERT_TRUE(viewer.OpenPatientImage(SampleFolder(), SamplePatient(), 0));
    viewer.session.Key("p", {"ctrl"});
    auto editor = viewer.session.WaitForWindow(kEditor, Session::kPatienceMs);
    ASSERT_TRUE(editor) << viewer.Output();
    // The editor laid out and painted at its final place.
    viewer.session.WaitDesktopIdle();
    editor->geometry = viewer.session.Geometry(editor->id).value_or(editor->geometry);
    const Shot shot = viewer.session.WaitStable(editor->geometry, 300);
    const Rect box = editor->geometry;
    const std::vector<Rect> fields = ToolbarFields(shot);
    ASSERT_FALSE(fields.empty());
    const int below = fields[0].y - box.y + 30;
    int dockX = -1;
    for (int x = shot.width - 1; x > shot.width / 2 && dockX < 0; --x)
        if (DarkShare(shot.Crop({box.x + x, box.y + below + 40, 1, 200})) > 0.9) dockX = x + 1;
    ASSERT_GT(dockX, 0) << "no dock on the right";
    // The list's title at the top of the right dock, held and carried over
    // the page.
    const Point from{box.x + dockX + 40, box.y + below + 4};
    const Point to{box.x + box.w / 2, box.y + box.h / 3};
    // The press once the pointer is over the title, the moves once the
    // press is taken.
    viewer.session.Move(from);
    viewer.session.WaitDesktopIdle(100);
    viewer.session.Press(1);
    viewer.session.WaitDesktopIdle(100);
    for (int step = 1; step <= 20; ++step)
        viewer.session.Move({from.x + (to.x - from.x) * step / 20, from.y + (to.y - from.y) * step / 20});
    ASSERT_TRUE(viewer.session.WaitUntil([&] { return viewer.session.FindWindow("Images").has_value(); }, Session::kPatienceMs))
        << "the image list did not come out of its dock";
    // Escape while the list floats under the pointer, once it has been put
    // there.
    viewer.session.WaitDesktopIdle();
    viewer.Save("image-list-dragged");
    viewer.session.Key("Escape");
    viewer.session.Release(1);
    ASSERT_TRUE(viewer.session.WaitWindowGone(kEditor, Session::kPatienceMs)) << "Escape did not close the editor";

    viewer.session.WaitDesktopIdle();
    viewer.session.Key("p", {"ctrl"});
    editor = viewer.session.WaitForWindow(kEditor, Session::kPatienceMs);
    ASSERT_TRUE(editor) << viewer.Output();
    std::optional<Window> list;
    const bool above = viewer.session.WaitUntil(
        [&] {
            list = viewer.session.FindWindow("Images");
            if (!list) return false;
            const Rect title{list->geometry.x + 4, list->geometry.y + 2, std::min(list->geometry.w - 8, 200), 12};
            return WindowFaceShare(viewer.session.Grab(title)) > 0.6;
        },
        Session::kPatienceMs, 100);
    viewer.Save("image-list-back");
    ASSERT_TRUE(list) << "the image list is not there the next time";
    EXPECT_TRUE(above) << "the image list lies behind the editor at " << list->geometry.x << "," << list->geometry.y;
    const Rect screen{0, 0, viewer.session.ScreenWidth(), viewer.session.ScreenHeight()};
    EXPECT_TRUE(list->geometry.Intersect(screen).w == list->geometry.w &&
                list->geometry.Intersect(screen).h == list->geometry.h)
        << "the image list lies partly beyond the screen";
    viewer.session.Key("Escape");
}

}  // namespace print_editor_tools_test
