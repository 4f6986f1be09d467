// The tool windows stay where the user put them: the Image control window
// moved by its title bar comes back at that place after it was hidden and
// shown again, and the Navigator stays at its place when an image of another
// type opens.

#include "ViewerSteps.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

using namespace desktop;

namespace {

// The tool window's frame (title bar included) once it shows.
std::optional<Rect> FrameOf(Viewer& viewer, const std::string& title)
{
    auto window = viewer.ToolWindow(title);
    if (!window)
        return std::nullopt;
    return viewer.session.FrameGeometry(window->id).value_or(window->geometry);
}

bool Near(const Rect& a, const Rect& b) { return std::abs(a.x - b.x) <= 2 && std::abs(a.y - b.y) <= 2; }

// Drags the tool window by its title bar so that its frame's corner lands at
// the target; answers the frame where it came to rest.
std::optional<Rect> MoveToolWindow(Viewer& viewer, const std::string& title, Point target)
{
    const std::optional<Rect> frame = FrameOf(viewer, title);
    if (!frame)
        return std::nullopt;
    const Point grab{frame->x + 40, frame->y + 8};
    viewer.session.Drag(grab, {target.x + 40, target.y + 8}, 1, 20);
    viewer.ParkPointer();
    std::optional<Rect> now;
    viewer.session.WaitUntil(
        [&] {
            now = FrameOf(viewer, title);
            return now && std::abs(now->x - target.x) <= 30 && std::abs(now->y - target.y) <= 30;
        },
        Session::kPatienceMs);
    return now;
}

class NavigatorPlacePerType : public testing::TestWithParam<int> {};

TEST(ToolWindowPlacementDesktop, ToolWindowsStayWhereTheUserPutThem)
{
    Viewer viewer;
    ASSERT_TRUE(viewer.OpenPatientImage(SampleFolder(), SamplePatient(), 0));
    const Rect area = viewer.documentArea;

    // The Image control window, moved to the lower left of the area.
    const std::optional<Rect> control =
        MoveToolWindow(viewer, "Image control", {area.x + 60, area.y + area.h - 420});
    ASSERT_TRUE(control) << "the Image control window did not move" << viewer.Output();
    viewer.Save("tool-control-moved");
    // Hidden and shown again with its toolbar button: back at the same place.
    auto button = viewer.ToolbarButton("Image control", {"Pan"});
    ASSERT_TRUE(button) << "the toolbar's buttons are not as expected";
    viewer.session.Click(button->Center());
    viewer.ParkPointer();
    ASSERT_TRUE(viewer.session.WaitUntil([&] { return !viewer.ToolWindow("Image control"); }, Session::kPatienceMs))
        << "the Image control window did not hide";
    viewer.session.Click(button->Center());
    viewer.ParkPointer();
    std::optional<Rect> back;
    viewer.session.WaitUntil(
        [&] {
            back = FrameOf(viewer, "Image control");
            return back && Near(*back, *control);
        },
        Session::kPatienceMs);
    viewer.Save("tool-control-back");
    ASSERT_TRUE(back) << "the Image control window did not come back";
    EXPECT_TRUE(Near(*back, *control)) << "the Image control window came back at " << back->x << "," << back->y
                                       << ", not at " << control->x << "," << control->y;

    // The Navigator, moved to the lower right; then an intraoral opens.
    const std::optional<Rect> navigator =
        MoveToolWindow(viewer, "Navigator", {area.x + area.w - 420, area.y + area.h - 300});
    ASSERT_TRUE(navigator) << "the Navigator window did not move";
    auto open = viewer.ToolbarButton("Open image", {"Pan"});
    ASSERT_TRUE(open) << "the toolbar's buttons are not as expected";
    viewer.session.Click(open->Center());
    // The first intraoral (after the panorama's row).
    ASSERT_TRUE(viewer.OpenThumbnail(1));
    // Give the new image's navigator picture time to come; the place must hold.
    viewer.session.WaitStable(area, 400);
    const std::optional<Rect> after = FrameOf(viewer, "Navigator");
    viewer.Save("tool-navigator-after-another-image");
    ASSERT_TRUE(after) << "the Navigator window is gone";
    EXPECT_TRUE(Near(*after, *navigator)) << "the Navigator jumped to " << after->x << "," << after->y << " from "
                                          << navigator->x << "," << navigator->y << viewer.Output();
}

// The Navigator keeps the last place the user gave it: moved twice, it stays
// at the second place when another image of the same patient opens, and it
// comes back there each time View > Navigator hides and shows it. Moved once
// more for the panorama, the intraoral keeps the place it had.
TEST(ToolWindowPlacementDesktop, TheNavigatorKeepsTheLastPlaceAcrossImagesAndReopening)
{
    Viewer viewer;
    ASSERT_TRUE(viewer.OpenPatientImage(SampleFolder(), SamplePatient(), 0));
    const Rect area = viewer.documentArea;
    const std::optional<Rect> first =
        MoveToolWindow(viewer, "Navigator", {area.x + area.w / 2 - 150, area.y + area.h / 2 - 100});
    ASSERT_TRUE(first) << "the Navigator window did not move" << viewer.Output();
    const std::optional<Rect> second = MoveToolWindow(viewer, "Navigator", {area.x + 80, area.y + area.h / 2 + 40});
    ASSERT_TRUE(second) << "the Navigator window did not move a second time";
    ASSERT_FALSE(Near(*first, *second));
    viewer.Save("tool-navigator-second-place");
    std::printf("[ note     ] moved to %d,%d then to %d,%d\n", first->x, first->y, second->x, second->y);

    // Other images of the patient: an intraoral, then the panorama again (in
    // a window of its own).
    std::optional<Rect> after;
    for (const int thumbnail : {1, 0}) {
        SCOPED_TRACE(testing::Message() << "thumbnail " << thumbnail);
        auto open = viewer.ToolbarButton("Open image", {"Pan"});
        ASSERT_TRUE(open) << "the toolbar's buttons are not as expected";
        viewer.session.Click(open->Center());
        ASSERT_TRUE(viewer.OpenThumbnail(thumbnail));
        viewer.session.WaitStable(area, 400);
        after = FrameOf(viewer, "Navigator");
        viewer.Save("tool-navigator-after-image-" + std::to_string(thumbnail));
        ASSERT_TRUE(after) << "the Navigator window is gone";
        EXPECT_TRUE(Near(*after, *second)) << "the Navigator went to " << after->x << "," << after->y
                                           << ", not to the last place " << second->x << "," << second->y
                                           << " (the first place was " << first->x << "," << first->y << ")";
    }

    // Hidden and shown by View > Navigator three times: back at its place each time.
    const Rect place = after ? *after : *second;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(testing::Message() << "reopening " << round);
        ASSERT_TRUE(viewer.Menu("v", {"n"}));
        ASSERT_TRUE(viewer.session.WaitUntil([&] { return !viewer.ToolWindow("Navigator"); }, Session::kPatienceMs))
            << "View > Navigator did not hide the window";
        ASSERT_TRUE(viewer.Menu("v", {"n"}));
        std::optional<Rect> back;
        viewer.session.WaitUntil(
            [&] {
                back = FrameOf(viewer, "Navigator");
                return back && Near(*back, place);
            },
            Session::kPatienceMs);
        ASSERT_TRUE(back) << "View > Navigator did not show the window again";
        EXPECT_TRUE(Near(*back, place)) << "the Navigator reopened at " << back->x << "," << back->y << ", not at "
                                        << place.x << "," << place.y;
        EXPECT_EQ(back->w, place.w);
        EXPECT_EQ(back->h, place.h);
    }
    viewer.Save("tool-navigator-reopened");

    // Moved once more after reopening, for the panorama: the intraoral that
    // opens next comes at its own place (it took the second place when it
    // first showed), not at the panorama's new one.
    const std::optional<Rect> third = MoveToolWindow(viewer, "Navigator", {area.x + area.w / 2, area.y + 120});
    ASSERT_TRUE(third) << "the reopened Navigator window did not move";
    auto open = viewer.ToolbarButton("Open image", {"Pan"});
    ASSERT_TRUE(open) << "the toolbar's buttons are not as expected";
    viewer.session.Click(open->Center());
    ASSERT_TRUE(viewer.OpenThumbnail(1));
    viewer.session.WaitStable(area, 400);
    const std::optional<Rect> last = FrameOf(viewer, "Navigator");
    viewer.Save("tool-navigator-moved-after-reopening");
    ASSERT_TRUE(last) << "the Navigator window is gone";
    EXPECT_TRUE(Near(*last, *second)) << "the intraoral's Navigator went to " << last->x << "," << last->y
                                      << ", not to its place " << second->x << "," << second->y
                                      << " (the panorama's is now " << third->x << "," << third->y << ")";
}

// A Navigator the user put close beside the Image control grows for a wider
// picture without covering it or leaving the screen.
TEST(ToolWindowPlacementDesktop, TheNavigatorGrowingForAnotherPictureKeepsOffTheImageControl)
{
    Viewer viewer;
    // An intraoral first (its navigator is narrower than a panorama's).
    ASSERT_TRUE(viewer.OpenPatientImage(SampleFolder(), SamplePatient(), 1));
    const Rect area = viewer.documentArea;
    const std::optional<Rect> control = FrameOf(viewer, "Image control");
    const std::optional<Rect> navigator = FrameOf(viewer, "Navigator");
    ASSERT_TRUE(control && navigator) << "the tool windows do not show" << viewer.Output();
    // Close left of the Image control, level with it.
    const std::optional<Rect> beside =
        MoveToolWindow(viewer, "Navigator", {control->x - navigator->w - 6, control->y + 10});
    ASSERT_TRUE(beside) << "the Navigator window did not move";
    viewer.session.WaitStable(area, 300);
    const std::optional<Rect> placed = FrameOf(viewer, "Navigator");
    ASSERT_TRUE(placed);
    ASSERT_TRUE(placed->Intersect(*control).Empty()) << "the move already put the Navigator over the Image control";
    viewer.Save("tool-navigator-beside-control");

    // The panorama: a wider picture.
    auto open = viewer.ToolbarButton("Open image", {"Pan"});
    ASSERT_TRUE(open) << "the toolbar's buttons are not as expected";
    viewer.session.Click(open->Center());
    ASSERT_TRUE(viewer.OpenThumbnail(0));
    viewer.session.WaitStable(area, 400);
    const std::optional<Rect> grown = FrameOf(viewer, "Navigator");
    const std::optional<Rect> controlNow = FrameOf(viewer, "Image control");
    viewer.Save("tool-navigator-grown-beside-control");
    ASSERT_TRUE(grown && controlNow);
    std::printf("[ note     ] navigator %d,%d %dx%d -> %d,%d %dx%d; control %d,%d %dx%d\n", placed->x, placed->y,
                placed->w, placed->h, grown->x, grown->y, grown->w, grown->h, controlNow->x, controlNow->y,
                controlNow->w, controlNow->h);
    EXPECT_NE(grown->w, placed->w) << "the picture did not change the Navigator's shape";
    EXPECT_TRUE(grown->Intersect(*controlNow).Empty()) << "the grown Navigator covers the Image control";
    const Rect screen{0, 0, viewer.session.ScreenWidth(), viewer.session.ScreenHeight()};
    EXPECT_TRUE(grown->x >= 0 && grown->y >= 0 && grown->x + grown->w <= screen.w && grown->y + grown->h <= screen.h)
        << "the grown Navigator leaves the screen";
}

// The Navigator keeps a place for each type of picture: moved while it shows
// a panorama and moved again while it shows an intraoral, it goes back to the
// panorama's place when a panorama shows again, and to the intraoral's when
// an intraoral does.
TEST(ToolWindowPlacementDesktop, TheNavigatorKeepsAPlaceForEachTypeOfPicture)
{
    Viewer viewer;
    ASSERT_TRUE(viewer.OpenPatientImage(SampleFolder(), SamplePatient(), 0));
    const Rect area = viewer.documentArea;
    const std::optional<Rect> panoramaPlace =
        MoveToolWindow(viewer, "Navigator", {area.x + area.w / 2 - 150, area.y + area.h / 2 - 100});
    ASSERT_TRUE(panoramaPlace) << "the Navigator window did not move" << viewer.Output();
    const auto openThumbnail = [&](int index) {
        auto open = viewer.ToolbarButton("Open image", {"Pan"});
        if (!open)
            return testing::AssertionFailure() << "the toolbar's buttons are not as expected";
        viewer.session.Click(open->Center());
        const testing::AssertionResult opened = viewer.OpenThumbnail(index);
        viewer.session.WaitStable(area, 400);
        return opened;
    };
    ASSERT_TRUE(openThumbnail(1));  // an intraoral: it stays where it is
    const std::optional<Rect> stayed = FrameOf(viewer, "Navigator");
    ASSERT_TRUE(stayed);
    EXPECT_TRUE(Near(*stayed, *panoramaPlace)) << "the Navigator left its place for the intraoral";
    const std::optional<Rect> intraoralPlace = MoveToolWindow(viewer, "Navigator", {area.x + 80, area.y + 120});
    ASSERT_TRUE(intraoralPlace) << "the Navigator window did not move a second time";
    ASSERT_TRUE(openThumbnail(0));  // the panorama again
    const std::optional<Rect> backForPanorama = FrameOf(viewer, "Navigator");
    ASSERT_TRUE(backForPanorama);
    EXPECT_TRUE(Near(*backForPanorama, *panoramaPlace))
        << "the panorama's Navigator is at " << backForPanorama->x << "," << backForPanorama->y << ", not at "
        << panoramaPlace->x << "," << panoramaPlace->y;
    ASSERT_TRUE(openThumbnail(1));  // an intraoral again
    const std::optional<Rect> backForIntraoral = FrameOf(viewer, "Navigator");
    ASSERT_TRUE(backForIntraoral);
    EXPECT_TRUE(Near(*backForIntraoral, *intraoralPlace))
        << "the intraoral's Navigator is at " << backForIntraoral->x << "," << backForIntraoral->y << ", not at "
        << intraoralPlace->x << "," << intraoralPlace->y << viewer.Output();
}

// The Navigator moved once stays at its place while the user goes back and
// forth between a panorama and an intraoral with Ctrl+Tab: each time the
// panorama is in front again, the window is where it was put (its shape
// tells which picture it shows).
TEST(ToolWindowPlacementDesktop, TheNavigatorHoldsItsPlaceAcrossSwitchesToAPanorama)
{
    Viewer viewer;
    ASSERT_TRUE(viewer.OpenPatientImage(SampleFolder(), SamplePatient(), 0));
    const Rect area = viewer.documentArea;
    // Low in the area, where a frame counted twice would soon show.
    const std::optional<Rect> placed =
        MoveToolWindow(viewer, "Navigator", {area.x + area.w - 460, area.y + area.h - 260});
    ASSERT_TRUE(placed) << "the Navigator window did not move" << viewer.Output();
    viewer.session.WaitStable(area, 300);
    const std::optional<Rect> panorama = FrameOf(viewer, "Navigator");
    ASSERT_TRUE(panorama);

    auto open = viewer.ToolbarButton("Open image", {"Pan"});
    ASSERT_TRUE(open) << "the toolbar's buttons are not as expected";
    viewer.session.Click(open->Center());
    ASSERT_TRUE(viewer.OpenThumbnail(1));  // an intraoral, in front

    // The Navigator's frame once it has the shape asked for (or the other
    // shape, when `same` is false) and holds still over two looks.
    const auto settled = [&](bool same) {
        std::optional<Rect> now, before;
        viewer.session.WaitUntil(
            [&] {
                before = now;
                now = FrameOf(viewer, "Navigator");
                const bool shaped = now && ((now->w == panorama->w && now->h == panorama->h) == same);
                return shaped && before && before->x == now->x && before->y == now->y && before->w == now->w &&
                       before->h == now->h;
            },
            Session::kPatienceMs, 250);
        return now;
    };
    const std::optional<Rect> intraoral = settled(false);
    ASSERT_TRUE(intraoral) << "the Navigator is gone";
    ASSERT_FALSE(intraoral->w == panorama->w && intraoral->h == panorama->h)
        << "the intraoral's Navigator keeps the panorama's shape: the switches could not be told apart";

    for (int round = 1; round <= 10; ++round) {
        SCOPED_TRACE(testing::Message() << "switch " << round);
        viewer.session.Key("Tab", {"ctrl"});
        const std::optional<Rect> back = settled(true);
        ASSERT_TRUE(back) << "the Navigator is gone";
        ASSERT_TRUE(back->w == panorama->w && back->h == panorama->h)
            << "the panorama's Navigator did not come back: " << back->w << "x" << back->h << " at " << back->x
            << "," << back->y << ", expected " << panorama->w << "x" << panorama->h;
        EXPECT_LE(std::abs(back->x - panorama->x), 2) << "x " << back->x << ", placed at " << panorama->x;
        EXPECT_LE(std::abs(back->y - panorama->y), 2) << "y " << back->y << ", placed at " << panorama->y;
        if (std::abs(back->y - panorama->y) > 2 || std::abs(back->x - panorama->x) > 2) {
            viewer.Save("tool-navigator-panorama-drifted-" + std::to_string(round));
            break;
        }
        viewer.session.Key("Tab", {"ctrl"});
        ASSERT_TRUE(settled(false)) << "the Navigator is gone";
    }
    viewer.Save("tool-navigator-after-switches");
}

// Each type of picture keeps its own Navigator place: with a picture of one
// type open and one of the other type in front, the Navigator moved for the
// second goes back to the first type's own place (where it stood for it, the
// Image control left clear) each time that picture is in front again, and
// to the place it was given each time the second is: three rounds of
// Ctrl+Tab, starting with a panorama and starting with an intraoral.
TEST_P(NavigatorPlacePerType, EachTypeKeepsItsOwnPlaceAcrossSwitches)
{
    const int first = GetParam();
    const int second = 1 - first;  // thumbnail 0 the panorama, 1 an intraoral
    Viewer viewer;
    ASSERT_TRUE(viewer.OpenPatientImage(SampleFolder(), SamplePatient(), first));
    const Rect area = viewer.documentArea;

    // The Navigator's frame once it has the shape of the first picture (or
    // the other shape, when `same` is false) and holds still over two looks.
    std::optional<Rect> firstShape;
    const auto settled = [&](bool same) {
        std::optional<Rect> now, before;
        viewer.session.WaitUntil(
            [&] {
                before = now;
                now = FrameOf(viewer, "Navigator");
                const bool shaped =
                    now && (!firstShape || (now->w == firstShape->w && now->h == firstShape->h) == same);
                return shaped && before && before->x == now->x && before->y == now->y && before->w == now->w &&
                       before->h == now->h;
            },
            Session::kPatienceMs, 250);
        return now;
    };
    viewer.ParkPointer();
    const std::optional<Rect> own = settled(true);
    ASSERT_TRUE(own) << "the Navigator does not show" << viewer.Output();
    firstShape = own;

    auto open = viewer.ToolbarButton("Open image", {"Pan"});
    ASSERT_TRUE(open) << "the toolbar's buttons are not as expected";
    viewer.session.Click(open->Center());
    ASSERT_TRUE(viewer.OpenThumbnail(second));
    const std::optional<Rect> shown = settled(false);
    ASSERT_TRUE(shown) << "the Navigator is gone";
    ASSERT_FALSE(shown->w == own->w && shown->h == own->h)
        << "both pictures give the Navigator one shape: the switches could not be told apart";
    // Moved while the second picture is in front, clear of where it stood.
    const Point target = own->x > area.x + area.w / 2 ? Point{area.x + 60, area.y + 80}
                                                      : Point{area.x + area.w - shown->w - 60, area.y + 80};
    const std::optional<Rect> moved = MoveToolWindow(viewer, "Navigator", target);
    ASSERT_TRUE(moved) << "the Navigator window did not move";
    viewer.session.WaitStable(area, 300);
    const std::optional<Rect> placed = settled(false);
    ASSERT_TRUE(placed);
    // The keyboard back to the document window in front (its title bar).
    viewer.session.Click({viewer.documentWindow.x + viewer.documentWindow.w / 2, viewer.documentWindow.y + 10});
    viewer.ParkPointer();
    std::printf("[ note     ] own place %d,%d %dx%d; moved for the other picture to %d,%d %dx%d\n", own->x, own->y,
                own->w, own->h, placed->x, placed->y, placed->w, placed->h);

    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        viewer.session.Key("Tab", {"ctrl"});
        const std::optional<Rect> back = settled(true);
        ASSERT_TRUE(back) << "the Navigator is gone";
        const std::optional<Rect> control = FrameOf(viewer, "Image control");
        ASSERT_TRUE(back->w == own->w && back->h == own->h)
            << "the first picture's Navigator did not come back: " << back->w << "x" << back->h;
        EXPECT_TRUE(Near(*back, *own)) << "the first picture's Navigator is at " << back->x << "," << back->y
                                       << ", not at its own place " << own->x << "," << own->y
                                       << " (the other picture's is " << placed->x << "," << placed->y << ")";
        if (control) {
            EXPECT_TRUE(back->Intersect(*control).Empty()) << "the Navigator covers the Image control";
        }
        viewer.session.Key("Tab", {"ctrl"});
        const std::optional<Rect> again = settled(false);
        ASSERT_TRUE(again) << "the Navigator is gone";
        EXPECT_TRUE(Near(*again, *placed)) << "the second picture's Navigator is at " << again->x << "," << again->y
                                           << ", not at the place it was given " << placed->x << "," << placed->y;
        if (!Near(*back, *own) || !Near(*again, *placed)) {
            viewer.Save("tool-navigator-type-places-" + std::to_string(first) + "-" + std::to_string(round));
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ToolWindowPlacementDesktop, NavigatorPlacePerType, testing::Values(0, 1),
                         [](const testing::TestParamInfo<int>& info) {
                             return info.param == 0 ? std::string("PanoramaFirst") : std::string("IntraoralFirst");
                         });

}  // namespace
