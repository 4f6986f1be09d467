#include "TomographySteps.h"

#include <chrono>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace desktop {

void OfferTomographyRow(Viewer& viewer)
{
    const std::string folder = viewer.session.TempFolder() + "/viewer-config";
    std::filesystem::create_directories(folder);
    std::ofstream out(folder + "/registry.xml");
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<registry>\n"
           "  <root name=\"HKEY_LOCAL_MACHINE\">\n"
           "    <key name=\"Software\"><key name=\"Halvik\"><key name=\"Quentar\">\n"
           "      <value name=\"ShowOstrelDevicesInQuentar\" type=\"dword\">1</value>\n"
           "    </key></key></key>\n"
           "  </root>\n</registry>\n";
}

testing::AssertionResult OpenVTStudy(Viewer& viewer, bool reconstruction)
{
    if (auto r = viewer.Start(SampleFolder()); !r) {
        return r;
    }
    // The study's files name no patient: they belong to the patient the
    // program makes for such images, "Patient, Unknown".
    if (auto r = viewer.OpenPatient("Patient"); !r) {
        return r;
    }
    if (viewer.ThumbnailCount() < 2) {
        return testing::AssertionFailure() << "the image dialog shows no thumbnails";
    }
    const std::vector<Rect> thumbs = viewer.ThumbnailRects();
    // The study's two pictures are found as one block (their frame joins
    // them): the projection in its left quarter, the reconstruction's
    // picture at three quarters.
    const Rect study = thumbs.back();
    const std::string dialogTitle = viewer.session.FindWindow("Images", Match::Contains)->title;
    const Point target{study.x + (reconstruction ? study.w * 3 / 4 : study.w / 4), study.y + study.h / 2};
    if (std::getenv("QL_DESKTOP_DEBUG")) {
        std::printf("VT study thumbnails %d,%d %dx%d, target %d,%d\n", study.x, study.y, study.w, study.h, target.x,
                    target.y);
    }
    viewer.session.DoubleClick(target);
    if (!viewer.session.WaitWindowGone(dialogTitle, Session::kPatienceMs)) {
        viewer.Save("vt-dialog-stays");
        return testing::AssertionFailure() << "waited for the image dialog to close; " << viewer.session.ScreenReport()
                                           << viewer.Output();
    }
    return testing::AssertionSuccess();
}

std::vector<Rect> ToolWindowMasks(Viewer& viewer)
{
    std::vector<Rect> masks;
    for (const desktop::Window& w : viewer.session.Clients()) {
        for (const char* title : {"Image control", "Navigator", "Slice navigator", "VT projection navigator"}) {
            if (w.title == title) {
                masks.push_back(viewer.session.FrameGeometry(w.id).value_or(w.geometry));
            }
        }
    }
    return masks;
}

Rect WindowAtAreaCorner(Viewer& viewer, int minSide)
{
    Rect box;
    viewer.session.WaitUntil(
        [&] {
            const std::vector<Rect> masks = ToolWindowMasks(viewer);
            const Shot area = viewer.session.WaitStable(viewer.documentArea, 300);
            box = ForeignBox(area, masks);
            return box.w >= minSide && box.h >= minSide;
        },
        Session::kPatienceMs, 200);
    return box;
}

testing::AssertionResult MaximiseWindowAtAreaCorner(Viewer& viewer, int minSide, Rect& box)
{
    const auto same = [](const Rect& a, const Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; };
    const auto start = std::chrono::steady_clock::now();
    const auto elapsedMs = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    };
    Rect clicked;
    int clicks = 0;
    while (elapsedMs() < Session::kPatienceMs) {
        // The window at its first place and size, and the tool windows that
        // open with it shown, before it is looked at: their drawing is no
        // sign of the maximise, and the button is where the window has it.
        viewer.session.WaitDesktopIdle();
        box = WindowAtAreaCorner(viewer, minSide);
        if (box.w < minSide || box.h < minSide)
            break;
        if (clicks > 0 && !same(box, clicked))
            return testing::AssertionSuccess();  // the click took effect: the window at the corner changed
        const Rect again = WindowAtAreaCorner(viewer, minSide);
        if (!same(again, box))
            continue;  // still settling
        viewer.session.Click({box.x + box.w - 35, box.y + 10});
        viewer.ParkPointer();
        clicked = box;
        ++clicks;
    }
    return testing::AssertionFailure() << "waited for the window at the area's corner to be maximised by its "
                                          "title-bar button (" << clicks << " clicks); it showed " << box.w << "x"
                                       << box.h << viewer.Output();
}

}  // namespace desktop
