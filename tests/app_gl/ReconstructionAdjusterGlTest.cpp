// The running viewer's reconstruction window on OpenGL: the sample export's
// reconstruction opens with the volume panel's adjuster over its viewer; the
// main window's "Adjust Slice Angle" starts the adjustment, the track bar
// tilts the current slice, the slice the viewer fetches is the reslicer's
// plane at that angle, and "Cube View" shows the planes inside the volume.

#include "OpenedReconstruction.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

#include "controls/qt/TrackBar.h"
#include "matrix/qt/MatrixArtwork.h"
#include "volume/Reslice.h"
#include "volume/qt/ImagePanel3D.h"
#include "volume/qt/ZQMSliceAngleAdjuster.h"

namespace {

// Pixels of two equally large pictures whose red differs by more than 8.
int ChangedPixels(const QImage& a, const QImage& b)
{
    int changed = 0;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y) {
        for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
            changed += std::abs(qRed(a.pixel(x, y)) - qRed(b.pixel(x, y))) > 8 ? 1 : 0;
        }
    }
    return changed;
}

// The main window as the screen shows it (the GL panel composed in).
void SaveWindowShot(QWidget& window, const std::string& name)
{
    QTest::qWait(200);
    QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    qttest::SaveScreenshot(screen->grabWindow(window.winId()).toImage(), name);
}

TEST(ReconstructionAdjusterGl, TheViewersReconstructionWindowTiltsItsSlicesAndShowsTheCube)
{
    qttest::EnsureQtApplication();
    ASSERT_TRUE(TImagePanel3D::WidgetAvailable())
        << "no OpenGL 3.3 core context on platform " << QGuiApplication::platformName().toStdString();
    recotest::OpenedReconstruction run;
    ASSERT_NO_FATAL_FAILURE(run.Open(nullptr));
    TRQComponentContainer* container = run.form->GetContainer();
    TZQMRecoImageViewer* viewer = run.viewer;

    // The window fills the main window's document area, as a user would
    // have it (its title-bar button).
    auto* windowWidget = dynamic_cast<QWidget*>(run.window);
    ASSERT_NE(windowWidget, nullptr);
    (windowWidget->parentWidget() ? windowWidget->parentWidget() : windowWidget)->showMaximized();
    QTest::qWait(200);

    // The volume panel's adjuster lies over the viewer and holds the volume.
    auto* adjuster = dynamic_cast<TZQMSliceAngleAdjuster*>(viewer->AngleAdjuster());
    ASSERT_NE(adjuster, nullptr);
    EXPECT_EQ(viewer->AngleAdjusterWidget(), adjuster);
    EXPECT_EQ(adjuster->parentWidget(), viewer);
    EXPECT_TRUE(adjuster->isVisible());
    TImagePanel3D* panel = adjuster->Panel();
    ASSERT_TRUE(panel->HasVolume());
    // Its cells draw the viewer's own lock and bookmark pictures.
    ASSERT_TRUE(panel->IconSource);
    EXPECT_FALSE(panel->IconSource(ZQMLockImage).isNull());
    EXPECT_FALSE(panel->IconSource(ZQMBookmarkImage).isNull());
    ASSERT_TRUE(run.messages.Errors.empty()) << run.messages.Errors[0];
    const CSafePtr<CImageSeries> stored = run.window->GetViewSeries();
    ASSERT_TRUE(stored.Get());
    EXPECT_EQ(panel->GetSliceCount(), int(stored->GetImageCount()));

    // The user picks a visible slice whose angle is not locked (the export
    // locks the outer ones).
    const std::vector<TVTAngleLockType> locks = viewer->SliceAngles().Locks();
    int pick = -1;
    for (int i = viewer->GetMatPanFirstVisibleImageIndex(); i <= viewer->GetMatPanLastVisibleImageIndex(); ++i) {
        if (pick < 0 && i >= 0 && std::size_t(i) < locks.size() && locks[std::size_t(i)] == 0) {
            pick = i;
        }
    }
    ASSERT_GE(pick, 0) << "no unlocked slice on the page";
    viewer->SetLastSelectedImageIndex(pick, zqmsivScroll, -1, false);
    QTest::qWait(50);
    EXPECT_EQ(adjuster->GetIndex(), pick);

    // "Adjust Slice Angle" of the main window starts the adjustment on the
    // current slice, with the track bar under its cell.
    ASSERT_TRUE(container->ExecuteActionByName("ActionAdjustSliceAngle", true));
    QTest::qWait(100);
    ASSERT_TRUE(adjuster->IsAdjusting());
    EXPECT_TRUE(run.window->GetDisplayProperty("SliceAngleAdjustment"));
    EXPECT_TRUE(adjuster->FloatWindow()->isVisible());
    const int index = adjuster->GetIndex();
    ASSERT_GE(index, 0);
    const QImage upright = panel->grabFramebuffer().convertToFormat(QImage::Format_RGB32);

    // The track bar turns the slice.
    TRQTrackBar* bar = adjuster->TrackBar();
    ASSERT_TRUE(bar->GetEnableTrackBar());
    const int degrees = std::min(25, bar->GetMaxValue());
    ASSERT_GT(degrees, 5);
    bar->SetPosition(degrees);
    bar->OnChange(bar);
    QTest::qWait(100);
    EXPECT_DOUBLE_EQ(adjuster->GetAngle(), double(degrees));
    const QImage turned = panel->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    EXPECT_GT(ChangedPixels(upright, turned), 500) << "the current cell shows the turned plane";
    SaveWindowShot(*run.form, "app_reconstruction_adjuster_slices");

    // "Lock Slice Angle" (offered as "Apply Slice Angle Adjustment" while
    // adjusting) locks the slice at the angle the track bar shows.
    ASSERT_TRUE(container->ExecuteActionByName("ActionLockSliceAngle", true));
    QTest::qWait(100);
    EXPECT_EQ(viewer->SliceAngles().Locks()[std::size_t(index)], vtalLocked);
    EXPECT_DOUBLE_EQ(viewer->SliceAngles().Angles()[std::size_t(index)], double(degrees));
    EXPECT_FLOAT_EQ(panel->GetSliceRotation(index).y, float(degrees));
    EXPECT_TRUE(adjuster->IsAdjusting()) << "the adjustment goes on after applying";

    // The slice the viewer fetches for its cell is no longer the stored one
    // but the reslicer's plane of the volume at the slice's centre and the
    // applied angle (upright: its rows the other way round).
    const CSafePtr<CImageSeries> adjusted = viewer->FetchAngleAdjustedSlices(index, false);
    ASSERT_TRUE(adjusted.Get());
    ASSERT_EQ(adjusted->GetImageCount(), stored->GetImageCount());
    const CSafePtr<CImage> plane = adjusted->GetImage(unsigned(index));
    const CSafePtr<CImage> slice = stored->GetImage(unsigned(index));
    ASSERT_TRUE(plane.Get() && slice.Get());
    ASSERT_EQ(plane->width, slice->width);
    ASSERT_EQ(plane->height, slice->height);
    EXPECT_GT(recotest::MeanDifference(plane, slice), 1.0) << "the stored slice came back unturned";
    CSafePtr<CImage> volume;
    ASSERT_TRUE(BuildVolumeImage(stored, volume));
    const ZQM::Slice& record = panel->Slices().GetSlices()[std::size_t(index)];
    const double position[3] = {record.centre.x, record.centre.y, record.centre.z};
    const double angles[3] = {0.0, degrees * 0.017453292519943295, 0.0};
    CSafePtr<CImage> expected;
    CBaseMatrix<float> origin, cornerU, cornerV;
    ASSERT_TRUE(ResliceImage(volume, expected, position, angles, origin, cornerU, cornerV));
    long wrong = 0;
    for (unsigned y = 0; y < plane->height; ++y) {
        for (unsigned x = 0; x < plane->width; ++x) {
            wrong += std::abs(recotest::Sample(plane, x, y) - recotest::Sample(expected, x, plane->height - 1 - y)) > 2;
        }
    }
    EXPECT_EQ(wrong, 0) << "of " << plane->width * plane->height << " pixels";
    // Other slices of the page are not resliced for a single request.
    EXPECT_EQ(adjusted->GetImage(unsigned(index == 0 ? 1 : 0))->width, 0u);

    // "Cube View": each cell shows its plane in perspective inside the
    // volume's outline, with the path of the slice centres.
    ASSERT_TRUE(container->ExecuteActionByName("ActionShowCubeView", true));
    QTest::qWait(100);
    EXPECT_TRUE(viewer->GetShowCubeView());
    EXPECT_TRUE(run.window->GetDisplayProperty("CubeView"));
    EXPECT_FALSE(panel->GetOrthoProjection());
    EXPECT_TRUE(panel->GetShowVolumeBox());
    const QImage cube = panel->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    int blue = 0, green = 0, edges = 0;
    for (int y = 0; y < cube.height(); ++y) {
        for (int x = 0; x < cube.width(); ++x) {
            const QRgb p = cube.pixel(x, y);
            blue += qBlue(p) > 200 && qRed(p) < 60 && qGreen(p) < 60;
            green += qGreen(p) > 200 && qRed(p) < 60 && qBlue(p) < 60;
            edges += qRed(p) == qGreen(p) && qGreen(p) == qBlue(p) && std::abs(qRed(p) - 128) < 4;
        }
    }
    EXPECT_GT(blue, 100) << "plane outlines";
    EXPECT_GT(green, 20) << "centre paths";
    EXPECT_GT(edges, 100) << "volume outlines";
    EXPECT_GT(ChangedPixels(turned, cube), 2000);
    SaveWindowShot(*run.form, "app_reconstruction_adjuster_cube_view");
    EXPECT_TRUE(run.messages.Errors.empty()) << (run.messages.Errors.empty() ? "" : run.messages.Errors[0]);
}

}  // namespace
