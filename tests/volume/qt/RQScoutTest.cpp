// The navigator component and its window: state kept while the window is
// closed and handed over when it opens, the range rules of its values and
// the events they raise, placements per mode across showings, the Ctrl+F11
// curve toggle, the settings, and screenshots of its three kinds of content.

#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <cstring>
#include <map>

#include "image/Image.h"
#include "metadata/ImageInfo.h"
#include "support/qt/QtTestSupport.h"
#include "view/qt/NavigatorPanel.h"
#include "volume/qt/ProjectionScoutPanel.h"
#include "volume/qt/RQScout.h"
#include "volume/qt/RQScoutForm.h"
#include "volume/qt/ZQMAngleViewer.h"
#include "volume/qt/ZQMSliceScoutPanel.h"
#include "volume/SliceScoutData.h"

namespace rq_scout_test {

namespace {

// Keeps the settings in memory, so the tests touch no real store and two components can share one
// saver.
class MapSaver : public TRQCustomSettingSaver {
public:
    // A missing key yields the default together with false, so the caller can tell a stored value
    // from a default that happens to be equal.
    bool ReadString(const std::string& section, const std::string& key, std::string& value,
                    const std::string& defaultValue) override
    {
        // Section and key are joined with a bar: section Settings\Scout and key DialogSliceWidth
        // become Settings\Scout|DialogSliceWidth. The placement test looks values up under this
        // form.
        auto it = Values.find(section + "|" + key);
        value = it == Values.end() ? defaultValue : it->second;
        return it != Values.end();
    }
    bool WriteString(const std::string& section, const std::string& key, const std::string& value) override
    {
        // A later write to the same key replaces the earlier value.
        Values[section + "|" + key] = value;
        return true;
    }
    // Public so that a test can look at what was stored without going through ReadString.
    std::map<std::string, std::string> Values;
};

// Makes an 8-bit picture with a horizontal ramp, tagged with the given modality. The modality
// matters because the navigator chooses its placement by it.
CSafePtr<CImage> GreyImage(unsigned width, unsigned height, TRQImageType modality)
{
    CSafePtr<CImage> image(new CImage(width, height, 8, 1, CImage::TypeGrey));
    unsigned char* p = image->GetFrameBuffer(0);
    for (unsigned i = 0; i < width * height; ++i) {
        // The value depends on the column alone. At width 128, column 64 gets 64 * 255 / 128 = 127
        // and the last column 253, so the ramp stops just short of 255.
        p[i] = static_cast<unsigned char>((i % width) * 255 / width);
    }
    // A fresh node replaces the image's information, so it carries nothing but the modality set
    // next.
    image->info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode());
    SetImageModality(image->info, modality);
    return image;
}

// A record that fixes the number of slices and nothing about where they lie: positions are all
// zero and no planes, rays or slice map are set. The count must not be negative, as it is cast to
// an unsigned size.
TRQSliceScoutRecord Slices(int count)
{
    TRQSliceScoutRecord record;
    record.ScoutImage = GreyImage(128, 96, rqitPanorama);
    record.SlicePositions.assign(std::size_t(count), 0.0);
    return record;
}

// The saver is declared before the component because the component is constructed from it; members
// are initialised in the order of declaration.
struct ScoutFixture : ::testing::Test
{
    ScoutFixture() { qttest::EnsureQtApplication(); }
    // Held by the fixture as well, so a test can read the stored values or build a second
    // component on them.
    TRQSettingSaverPtr saver{new MapSaver()};
    TRQScout scout{nullptr, saver, "Settings\\Scout"};
};

TEST_F(ScoutFixture, StateGivenWhileClosedReachesTheWindowWhenItOpens)
{
    scout.Configure();
    scout.SetNavigatorMode(IRQNavigator::smProjection);
    scout.SetNavigatorEnabled(true);
    scout.SetProjImageCount(7);
    scout.SetProjViewArea(6);
    scout.SetProjectionAngle(30.0);
    scout.SetActiveProjIndex(3);
    // Configuring and setting values creates no window; that happens at SetVisible(true).
    EXPECT_EQ(scout.Form(), nullptr);
    scout.SetVisible(true);
    ASSERT_NE(scout.Form(), nullptr);
    TRQScoutForm* form = scout.Form();
    EXPECT_EQ(form->windowTitle().toStdString(), "VT projection navigator");
    // isVisibleTo asks whether the child would show with its form, so the answer does not depend
    // on the form being on screen.
    EXPECT_TRUE(form->ProjectionScout()->isVisibleTo(form));
    EXPECT_FALSE(form->EmptyText()->isVisibleTo(form));
    EXPECT_EQ(form->ProjectionScout()->ActiveIndex(), 3);
    EXPECT_EQ(form->ProjectionScout()->Model().GetImageCount(), 7);
    // A later change goes to the open window at once.
    scout.SetActiveProjIndex(5);
    EXPECT_EQ(form->ProjectionScout()->ActiveIndex(), 5);
    scout.SetVisible(false);
    // Hiding gives up the window, so the form pointer taken above must not be used from here on.
    // The index set while it was open is still known to the component.
    EXPECT_EQ(scout.Form(), nullptr);
    EXPECT_EQ(scout.GetActiveProjIndex(), 5);
}

// The count is limited to 2 to 11, while an index outside the count is not limited but becomes -1.
// With 11 images, 11 gives -1 and 10 is the last valid index.
TEST_F(ScoutFixture, ProjectionCountAndIndexRanges)
{
    scout.SetProjImageCount(0);
    EXPECT_EQ(scout.GetProjImageCount(), 2);
    scout.SetProjImageCount(20);
    EXPECT_EQ(scout.GetProjImageCount(), 11);
    scout.SetActiveProjIndex(11);
    EXPECT_EQ(scout.GetActiveProjIndex(), -1);
    scout.SetActiveProjIndex(10);
    EXPECT_EQ(scout.GetActiveProjIndex(), 10);
}

// With five slices the valid indices are 0 to 4. Setting 2 raises the first event, 5 becomes -1
// and raises the second, and 7 also becomes -1, which is no change and raises nothing.
TEST_F(ScoutFixture, ActiveSliceOutOfRangeBecomesNoneAndRaisesOnceWithoutAWindow)
{
    std::vector<std::pair<int, bool>> changes;
    scout.OnSliceChange = [&](int type, bool byUser) { changes.emplace_back(type, byUser); };
    // The slices come first, since the index is checked against their number. Giving them raises
    // no slice event: the count is still 1 after the next call.
    scout.SetSliceScoutInfo(Slices(5));
    scout.SetActiveSlice(2);
    ASSERT_EQ(changes.size(), 1u);
    scout.SetActiveSlice(5);
    EXPECT_EQ(scout.GetActiveSlice(), -1);
    ASSERT_EQ(changes.size(), 2u);
    // The second value is false because the change came from code and not from the user.
    EXPECT_EQ(changes.back(), std::make_pair(0, false));
    scout.SetActiveSlice(7);
    EXPECT_EQ(changes.size(), 2u);
}

TEST_F(ScoutFixture, ViewAreaRaisesOnlyForANewRectangle)
{
    std::vector<bool> changes;
    scout.OnNavViewAreaChange = [&](bool byUser) { changes.push_back(byUser); };
    // The component starts with an all-zero rectangle, so this one is no change.
    scout.SetVisibleRect(TRQImageRect{0, 0, 0, 0});
    EXPECT_TRUE(changes.empty());
    // Left, top, right, bottom: the top left corner read back below is 10, 20.
    scout.SetVisibleRect(TRQImageRect{10, 20, 110, 220});
    EXPECT_EQ(changes, std::vector<bool>{false});
    scout.SetVisibleRect(TRQImageRect{10, 20, 110, 220});
    // The same rectangle again adds no event, so the list keeps its single entry.
    EXPECT_EQ(changes.size(), 1u);
    int x = 0, y = 0;
    scout.GetSliceViewAreaTopLeft(x, y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
}

// The kind follows the modality of the image given last. An empty pointer is accepted and leads
// back to kind 0.
TEST_F(ScoutFixture, ImageKindSelectsTheNavigatorPlacement)
{
    scout.SetNavigatorMode(IRQNavigator::smNavigator);
    scout.SetImage(GreyImage(60, 40, rqitPhoto));
    EXPECT_EQ(scout.GetNavigatorKind(), 4);
    scout.SetImage(GreyImage(60, 40, static_cast<TRQImageType>(6)));
    EXPECT_EQ(scout.GetNavigatorKind(), 0);
    scout.SetImage(CSafePtr<CImage>());
    EXPECT_EQ(scout.GetNavigatorKind(), 0);
}

TEST_F(ScoutFixture, MarkersOfOneColourOrAll)
{
    scout.AddSliceMarker(3, 0x0000FF);
    scout.AddSliceMarker(4, 0xFF0000);
    scout.AddSliceMarker(5, 0x0000FF);
    // Removal goes by colour, not by slice: the markers at 3 and 5 share this one and both go,
    // leaving slice 4.
    scout.RemoveSliceMarkers(0x0000FF);
    ASSERT_EQ(scout.GetMarkers().size(), 1u);
    EXPECT_EQ(scout.GetMarkers()[0].first, 4);
    scout.ClearSliceMarkers();
    EXPECT_TRUE(scout.GetMarkers().empty());
}

// Each mode keeps its own window placement. Moving the window in slice mode must change the slice
// placement and leave the projection one alone, through closing, reopening and a new component on
// the same settings.
TEST_F(ScoutFixture, PlacementsFollowTheModeAcrossShowings)
{
    scout.Configure();
    scout.SetNavigatorMode(IRQNavigator::smSlice);
    scout.SetVisible(true);
    TRQScoutForm* form = scout.Form();
    ASSERT_NE(form, nullptr);
    // Waits for the window to be really up, so that the move and resize below act on a shown
    // window.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    const TRQSizeInfo projectionBefore = scout.GetPlacements().Projection;
    // Announces the move as the user's, as a drag by hand would, before the window is moved from
    // code.
    form->UserMoving();
    form->move(123, 145);
    form->resize(300, 320);
    // Lets pending move and resize events arrive before the placement is read.
    QApplication::processEvents();
    const TRQSizeInfo moved = scout.GetPlacements().Slice;
    EXPECT_EQ(moved.Width, form->GetSizeInfo().Width);
    scout.SetVisible(false);
    scout.SetVisible(true);
    // Fetched again because the form before the hiding is gone.
    form = scout.Form();
    ASSERT_NE(form, nullptr);
    QApplication::processEvents();
    EXPECT_EQ(form->GetSizeInfo().Left, moved.Left);
    EXPECT_EQ(form->GetSizeInfo().Width, moved.Width);
    EXPECT_EQ(scout.GetPlacements().Projection, projectionBefore);
    // Clearing keeps the place; going back to slices restores it.
    scout.SetNavigatorMode(IRQNavigator::smClear);
    // The empty window takes over the place of the slice window, so clearing does not make it
    // jump.
    EXPECT_EQ(scout.GetPlacements().Empty.Left, moved.Left);
    EXPECT_TRUE(form->EmptyText()->isVisibleTo(form));
    scout.SetVisible(false);
    // The placements go to the settings when the window closes.
    auto* map = static_cast<MapSaver*>(saver.Get());
    // Reads the stored text directly. A missing key would give an empty string here and fail the
    // comparison.
    EXPECT_EQ(map->Values["Settings\\Scout|DialogSliceWidth"], std::to_string(moved.Width));
    // A second component on the same saver and section stands for the next session: it has to read
    // back the same slice placement.
    TRQScout second(nullptr, saver, "Settings\\Scout");
    ASSERT_TRUE(second.LoadScoutSettings());
    EXPECT_EQ(second.GetPlacements().Slice, scout.GetPlacements().Slice);
}

// A navigator dragged partly off the screen comes back onto the screen when
// its place is applied again: after a switch to another kind of picture and
// back, and when the patient is closed (the window empties).
TEST_F(ScoutFixture, APlaceOffTheScreenComesBackOntoItWhenApplied)
{
    scout.Configure();
    scout.SetNavigatorMode(IRQNavigator::smNavigator);
    scout.SetImage(GreyImage(200, 100, rqitPanorama));
    scout.SetVisible(true);
    TRQScoutForm* form = scout.Form();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    const QRect screen = form->screen()->availableGeometry();
    // Compares the outer frame, title bar included, with the usable screen area. QRect's right and
    // bottom are the last pixels inside, hence the comparisons that allow equality.
    const auto onScreen = [&] {
        const QRect outer = form->frameGeometry();
        return outer.left() >= screen.left() && outer.top() >= screen.top() && outer.right() <= screen.right() &&
               outer.bottom() <= screen.bottom();
    };
    form->UserMoving();
    // Leaves about a third of the width and a quarter of the height on the screen.
    form->move(screen.right() - form->width() / 3, screen.bottom() - form->height() / 4);
    QApplication::processEvents();
    // Without this check the steps below could pass without showing anything, for instance on a
    // very large screen.
    ASSERT_FALSE(onScreen()) << "the drag did not put the window off the screen";
    struct Step {
        const char* Name;
        std::function<void()> Take;
    };
    // The steps build on each other: the first switches to another kind of picture, the second
    // returns to the kind whose window was dragged away, and the third empties the window.
    const Step steps[] = {
        {"an intraoral", [&] { scout.SetImage(GreyImage(80, 100, rqitIntra)); }},
        {"the panorama again", [&] { scout.SetImage(GreyImage(200, 100, rqitPanorama)); }},
        {"the patient closed", [&] {
             scout.SetImage(CSafePtr<CImage>());
             scout.SetNavigatorMode(IRQNavigator::smClear);
         }},
    };
    for (const Step& step : steps) {
        step.Take();
        // Checked after each step and not just at the end, so a failure names the step that left
        // the window outside.
        QApplication::processEvents();
        EXPECT_TRUE(onScreen()) << step.Name << ": " << form->frameGeometry().x() << "," << form->frameGeometry().y()
                                << " on " << screen.width() << " x " << screen.height();
    }
    scout.SetVisible(false);
}

TEST_F(ScoutFixture, CtrlF11TogglesTheAngleCurveInEveryMode)
{
    scout.Configure();
    scout.SetNavigatorMode(IRQNavigator::smNavigator);
    scout.SetVisible(true);
    TRQScoutForm* form = scout.Form();
    ASSERT_NE(form, nullptr);
    // Taken before the first toggle, as the base for the 100 pixels added to the slice placement.
    const int sliceHeight = scout.GetPlacements().Slice.Height;
    QTest::keyClick(form, Qt::Key_F11, Qt::ControlModifier);
    EXPECT_TRUE(scout.GetShowAngleViewer());
    // The slice placement grows at once, although the window is in another mode, so the height
    // already fits when slice mode is entered. The curve itself stays hidden until then.
    EXPECT_EQ(scout.GetPlacements().Slice.Height, sliceHeight + 100);
    EXPECT_FALSE(form->AngleViewer()->isVisibleTo(form));
    // In slice mode the window grows by the curve's 100 pixels.
    scout.SetNavigatorMode(IRQNavigator::smSlice);
    QApplication::processEvents();
    EXPECT_TRUE(form->AngleViewer()->isVisibleTo(form));
    // Measured with the curve showing, so switching it off should take about 100 pixels away
    // again.
    const int height = form->height();
    QTest::keyClick(form, Qt::Key_F11, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_FALSE(scout.GetShowAngleViewer());
    // (within the few pixels the kept aspect ratio may take)
    EXPECT_NEAR(form->height(), height - 100, 8);
    // F11 alone does nothing.
    QTest::keyClick(form, Qt::Key_F11);
    EXPECT_FALSE(scout.GetShowAngleViewer());
    // The flag outlives the window.
    QTest::keyClick(form, Qt::Key_F11, Qt::ControlModifier);
    scout.SetVisible(false);
    scout.SetVisible(true);
    // The form is a new one here, so its flag must have come from the component.
    EXPECT_TRUE(scout.Form()->GetShowAngleViewer());
}

TEST_F(ScoutFixture, TheWindowsLockMarkAndCloseReachTheOwner)
{
    scout.Configure();
    scout.SetNavigatorMode(IRQNavigator::smSlice);
    scout.SetShowAngleViewer(true);
    // Three slices, of which the last is locked; its zero-based index is 2, the number expected
    // from the click.
    scout.SetSliceLockFlags({false, false, true});
    std::vector<int> locks;
    std::vector<bool> visibility;
    scout.OnSliceLockClick = [&](int slice) { locks.push_back(slice); };
    // Connected before the window is shown, because the showing itself is the first event
    // recorded.
    scout.OnVisibilityChanged = [&](bool byUser) { visibility.push_back(byUser); };
    scout.SetVisible(true);
    TRQScoutForm* form = scout.Form();
    ASSERT_NE(form, nullptr);
    form->resize(201, 300);
    QApplication::processEvents();
    TZQMAngleViewer* curve = form->AngleViewer();
    // A point just inside the lower right corner of the curve, where the mark of the last slice
    // lies.
    QTest::mouseClick(curve, Qt::LeftButton, {}, QPoint(curve->width() - 3, curve->height() - 4));
    EXPECT_EQ(locks, std::vector<int>{2});
    form->close();
    // Lets the closing finish before the component is asked about its visibility.
    QApplication::processEvents();
    EXPECT_FALSE(scout.GetVisible());
    // Showing the window from code reports false; closing the form itself counts as the user's
    // doing and reports true.
    EXPECT_EQ(visibility, (std::vector<bool>{false, true}));
}

TEST(ScoutScreens, SingleImageProjectionAndReconstruction)
{
    qttest::EnsureQtApplication();
    TRQSettingSaverPtr saver(new MapSaver());
    TRQScout scout(nullptr, saver, "Settings\\Scout");
    scout.Configure();
    scout.SetVisible(true);
    // A single image with the part its window shows.
    scout.SetNavigatorMode(IRQNavigator::smNavigator);
    scout.SetNavigatorEnabled(true);
    scout.SetImage(GreyImage(300, 150, rqitPanorama));
    // The full image is ten times the size of the 300 x 150 picture, and the visible rectangle is
    // given in full-size pixels: 500 to 1500 across corresponds to 50 to 150 in the picture.
    scout.SetImageSize(3000, 1500);
    scout.SetVisibleRect(TRQImageRect{500, 300, 1500, 900});
    QApplication::processEvents();
    TRQScoutForm* form = scout.Form();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->NavigatorPanel()->isVisibleTo(form));
    qttest::SaveScreenshot(form, "navigator_window_image");
    // A projection series.
    scout.SetNavigatorMode(IRQNavigator::smProjection);
    scout.SetProjImageCount(5);
    scout.SetProjViewArea(9);
    scout.SetProjectionAngle(30.0);
    // One state for each of the five images.
    scout.SetProjectionValues({3, 3, 3, 1, 0});
    scout.SetActiveProjIndex(1);
    form->resize(320, 300);
    QApplication::processEvents();
    EXPECT_EQ(form->windowTitle().toStdString(), "VT projection navigator");
    // The index counts from 0 and the text from 1, so index 1 reads 2/5. An angle of 30 over five
    // images makes steps of 30 / 4 = 7.5 starting at -15, so the second image lies at -7.5.
    EXPECT_EQ(form->ProjectionScout()->StatusText().toStdString(),
              "Maxillary Left Incisor, Image = 2/5, Angle = -7.5 \xC2\xB0");
    qttest::SaveScreenshot(form, "navigator_window_projection");
    // A reconstruction: slices with the angle curve.
    scout.SetNavigatorMode(IRQNavigator::smSlice);
    scout.SetSliceScoutInfo(Slices(40));
    scout.SetSliceAngles({"-5", "0", "5", "10"}, {"0", "0", "0", "0"});
    scout.SetVisibleSliceRange(10, 20);
    // Within both the 40 slices and the visible range of 10 to 20 set just before.
    scout.SetActiveSlice(15);
    scout.SetShowAngleViewer(true);
    QApplication::processEvents();
    EXPECT_EQ(form->windowTitle().toStdString(), "Slice navigator");
    EXPECT_TRUE(form->AngleViewer()->isVisibleTo(form));
    qttest::SaveScreenshot(form, "navigator_window_slices");
}

// A reconstruction window's navigator state with where its 12 slices lie:
// navigator pixel (x, y) looks along z at x / 256 of the slice count, and
// slice s is the plane z = s.
TRQSliceScoutRecord SlicesWithGeometry(bool withPlanes)
{
    const int n = 12;
    // Six floats for each of the 256 x 256 navigator pixels: two points of x, y and z.
    std::vector<float> rays(256 * 256 * 6);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            float* r = rays.data() + (y * 256 + x) * 6;
            // Both points start out equal. The line after next moves the z of the second by 2 /
            // 12, so at x = 128 the ray runs from z 0.5 to about 0.667, which is slice 6 to slice
            // 8 of 12. That addition must stay after this assignment.
            r[0] = r[2] = r[3] = r[5] = x / 256.0f;
            r[1] = r[4] = y / 256.0f;
            r[5] += 2.0f / n;
        }
    }
    std::string text;
    EXPECT_TRUE(EncodeGeometryData(rays.data(), 256 * 256, text));
    CSafePtr<CImage> image = GreyImage(256, 256, rqitPanorama);
    // One grey value replaces the ramp. The length is exactly the single 8-bit frame of 256 x 256.
    std::memset(image->GetFrameBuffer(0), 90, 256 * 256);
    // The encoded rays travel inside the image's information, so they are put there before the
    // calculator is given the image.
    image->info->GetOrAddChild("geometry_data", 0)->SetText(text);
    TFloatArrayInfo planes;
    // Counts floats, not planes: 12 slices of nine values make 108.
    planes.Count = n * 9;
    planes.Data = CASafePtr<float>(std::size_t(planes.Count));
    for (int z = 0; z < n; ++z) {
        // Three points span the plane of one slice. For z = 6 they are (0, 0, 6), (12, 0, 6) and
        // (0, 12, 6).
        const float plane[9] = {0, 0, float(z), float(n), 0, float(z), 0, float(n), float(z)};
        std::copy(plane, plane + 9, planes.Data.Get() + z * 9);
    }
    TZQMSliceScoutCalculator calculator;
    calculator.SetSliceCount(n);
    calculator.SetScoutImage(image);
    // Leaving the planes out yields a record without a slice map, as the drawing test checks.
    if (withPlanes) {
        calculator.SetSlicePlanes(planes);
    }
    const TZQMSliceScoutInfo info = calculator.GetScoutInfo();
    TRQSliceScoutRecord record;
    record.ScoutImage = image;
    record.SlicePositions.assign(std::size_t(n), 0.0);
    record.SlicePlanes = info.SlicePlanes.Data;
    record.SlicePlaneCount = info.SlicePlanes.Count;
    record.RayGrid = info.RayGrid;
    record.SliceMap = info.SliceMap;
    return record;
}

TEST(ScoutScreens, TheSliceNavigatorDrawsTheActiveSliceWhereThePlanesPutIt)
{
    qttest::EnsureQtApplication();
    // Indexed by the loop variable: 0 is the picture without planes, 1 the one with them.
    QImage pictures[2];
    for (int withPlanes = 0; withPlanes < 2; ++withPlanes) {
        // Each round has its own settings and component, so the planes are the one thing that
        // differs between the pictures.
        TRQSettingSaverPtr saver(new MapSaver());
        TRQScout scout(nullptr, saver, "Settings\\Scout");
        scout.Configure();
        scout.SetVisible(true);
        scout.SetNavigatorMode(IRQNavigator::smSlice);
        const TRQSliceScoutRecord record = SlicesWithGeometry(withPlanes != 0);
        EXPECT_EQ(record.SliceMap.Get() != nullptr, withPlanes != 0);
        scout.SetSliceScoutInfo(record);
        scout.SetSliceFlags(std::vector<int>(12, 1));
        scout.SetActiveSlice(6);
        QApplication::processEvents();
        TRQScoutForm* form = scout.Form();
        ASSERT_NE(form, nullptr);
        // The same fixed size in both rounds, since the pictures are compared pixel by pixel.
        form->resize(300, 340);
        QApplication::processEvents();
        pictures[withPlanes] = form->SliceNavigator()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        qttest::SaveScreenshot(form, withPlanes ? "navigator_window_slice_line" : "navigator_window_no_planes");
    }
    // Guards the loops below, which run over the second picture's size and read the first at the
    // same coordinates.
    ASSERT_EQ(pictures[0].size(), pictures[1].size());
    // Only the planes bring the line of the active slice: a column of
    // coloured pixels that the picture without them does not have.
    int coloured = 0;
    for (int y = 0; y < pictures[1].height(); ++y) {
        for (int x = 0; x < pictures[1].width(); ++x) {
            const QColor with(pictures[1].pixel(x, y));
            const QColor without(pictures[0].pixel(x, y));
            // Channels less than 30 apart count as grey, which leaves out the picture and small
            // shifts in its tones.
            const bool grey = std::abs(with.red() - with.green()) < 30 && std::abs(with.green() - with.blue()) < 30;
            // Coloured pixels found in both pictures do not count, so what remains was drawn
            // because of the planes.
            if (!grey && with != without) {
                ++coloured;
            }
        }
    }
    EXPECT_GT(coloured, 100);
}

// Calls the panel model's events directly and checks that each arrives at the component's event
// with the same identifier and coordinates, in the order raised.
TEST(ScoutScreens, TheSliceNavigatorsMeasurementWorkReachesTheOwnerWithItsNumbers)
{
    qttest::EnsureQtApplication();
    TRQSettingSaverPtr saver(new MapSaver());
    TRQScout scout(nullptr, saver, "Settings\\Scout");
    scout.Configure();
    scout.SetVisible(true);
    scout.SetNavigatorMode(IRQNavigator::smSlice);
    scout.SetSliceScoutInfo(SlicesWithGeometry(true));
    QApplication::processEvents();
    ASSERT_NE(scout.Form(), nullptr);
    // The form hands out the navigator as a more general type; the cast gives access to the slice
    // panel's model.
    auto* panel = dynamic_cast<TZQMSliceScoutPanel*>(scout.Form()->SliceNavigator());
    ASSERT_NE(panel, nullptr);
    std::vector<std::string> heard;
    // Writes x and y as whole numbers and leaves z out, as the panel reports flat points.
    auto text = [](const TRQPoint3D& p) { return std::to_string(int(p.X)) + "," + std::to_string(int(p.Y)); };
    scout.OnAdd3DMeasurement = [&](const std::string& g, const TRQPoint3D& a, const TRQPoint3D& b) {
        heard.push_back("add " + g + " " + text(a) + " " + text(b));
    };
    scout.OnChangeActive3DMeasurement = [&](const std::string& g) { heard.push_back("active " + g); };
    scout.OnMove3DMeasurement = [&](const std::string& g, const TRQPoint3D& a, const TRQPoint3D& b) {
        heard.push_back("move " + g + " " + text(a) + " " + text(b));
    };
    scout.OnMove3DMeasurementText = [&](const std::string& g, const TRQMeasurementLabelPosition& p) {
        heard.push_back("label " + g + " " + std::to_string(p.X) + "," + std::to_string(p.Y) +
                        (p.AlignLeft ? " left" : " right") + (p.AlignTop ? " top" : " bottom"));
    };
    scout.OnEdit3DMeasurementText = [&](const std::string& g) { heard.push_back("edit " + g); };

    // what the panel reports as the user works
    TZQMSliceScoutPanelModel& model = panel->Model();
    model.OnAdd3DMeasurement("{M}", TPoint{20, 30}, TPoint{120, 60});
    model.OnChangeActive3DMeasurement("{M}");
    model.OnMove3DMeasurement("{M}", TPoint{25, 35}, TPoint{130, 70});
    // The last two values are the left and top alignment: false and true come out as right and
    // top.
    model.OnMove3DMeasurementText("{M}", TZQMRectPosMarker{40, 12, false, true});
    model.OnEdit3DMeasurementText("{M}");
    EXPECT_EQ(heard, (std::vector<std::string>{"add {M} 20,30 120,60", "active {M}", "move {M} 25,35 130,70",
                                               "label {M} 40,12 right top", "edit {M}"}));
}

// The unit is kept by the component, handed to the navigator when one opens and passed on at once
// while it is open.
TEST(ScoutScreens, TheMeasurementUnitReachesTheSliceNavigatorNowAndWhenItOpens)
{
    qttest::EnsureQtApplication();
    TRQSettingSaverPtr saver(new MapSaver());
    TRQScout scout(nullptr, saver, "Settings\\Scout");
    scout.Configure();
    // Given through the options' port while no window is open: kept.
    IRQMeasurementUnitTarget& target = scout;
    target.SetMeasurementUnit(1);
    EXPECT_EQ(scout.GetMeasurementUnit(), 1);
    target.SetMeasurementUnit(7);  // no unit: ignored
    // The refused value leaves the earlier unit in place; it does not fall back to a default.
    EXPECT_EQ(scout.GetMeasurementUnit(), 1);
    scout.SetVisible(true);
    scout.SetNavigatorMode(IRQNavigator::smSlice);
    scout.SetSliceScoutInfo(SlicesWithGeometry(true));
    QApplication::processEvents();
    ASSERT_NE(scout.Form(), nullptr);
    auto* panel = dynamic_cast<TZQMSliceScoutPanel*>(scout.Form()->SliceNavigator());
    ASSERT_NE(panel, nullptr);
    // Set before the window existed, so the value can have reached the panel only through the
    // component.
    EXPECT_EQ(panel->Model().MeasurementUnit, 1);
    // Changed while open: the open navigator follows.
    target.SetMeasurementUnit(0);
    // Read through the same panel as before: the open navigator is updated in place.
    EXPECT_EQ(panel->Model().MeasurementUnit, 0);
    EXPECT_EQ(scout.GetMeasurementUnit(), 0);
}

}  // namespace

}  // namespace rq_scout_test
