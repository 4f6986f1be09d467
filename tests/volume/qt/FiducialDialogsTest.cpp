// The fiducial editor, the search assistant and the calibration dialog
// offscreen, driven through their public operations.

#include "volume/qt/FiducialDialogs.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include "../VolumeFixtures.h"
#include "support/qt/QtTestSupport.h"
#include "volume/FiducialFinderMarkers.h"
#include "volume/qt/CalibrationDialog.h"

using namespace volume_test;

namespace {

// Three 16-bit images of 40 x 30 pixels. The values reach 390 + 29 + 200 = 619, too much for 8
// bits. Only image 1 carries markers, so the tests can tell whether the right image was read or
// written.
CSafePtr<CImageSeries> SeriesWithMarkers()
{
    auto series = MakeSeries(40, 30, 3, 2, [](int x, int y, int z) { return unsigned(x * 10 + y + z * 100); });
    WriteFiducialMarkers(series->GetImage(1)->info, {CGPoint(5, 5), CGPoint(20, 10)});
    return series;
}

// Replaces the real search with a fixed result: three markers on image 0, whatever the pixels
// hold. The counter shows how often the form asked for a search.
class FakeFinder : public IRQFiducialFinder
{
public:
    bool InitializeCalibrationData(const CSafePtr<CImageSeries>&) override { return false; }
    bool UpdateCalibrationData(const CSafePtr<CImageSeries>&) override { return false; }
    bool ResetCalibrationData(const CSafePtr<CImageSeries>&) override { return false; }
    void SetRequestFlag(bool) override {}
    bool FindFiducials(bool& changed, const CSafePtr<CImageSeries>& series) override
    {
        ++searches;
        // Writes straight into the series, not into the form. This is why the result of a search
        // outlives a Cancel of the dialog.
        WriteFiducialMarkers(series->GetImage(0)->info, {CGPoint(1, 2), CGPoint(3, 4), CGPoint(5, 6)});
        changed = true;
        return true;
    }
    int searches = 0;
};

}  // namespace

TEST(FiducialEditor, EditsAreWrittenOnOkOnly)
{
    // Qt needs an application object before the first widget is built, so this comes first in
    // every test here.
    qttest::EnsureQtApplication();
    auto series = SeriesWithMarkers();
    {
        // The inner block destroys the form before the final checks, so those can only see what
        // reached the series.
        TZQMFiducialEditorForm form(series, nullptr);
        EXPECT_EQ(form.windowTitle(), "Fiducial Editor");
        EXPECT_FALSE(form.AutoSearchButton()->isEnabled());  // no finder here
        EXPECT_EQ(form.Zoom()->currentText(), "  100 %");
        form.ImageSelector()->setValue(1);
        EXPECT_EQ(form.CurrentImage(), 1);
        EXPECT_EQ(form.FiducialIndex()->count(), 2);
        // Select the second by a click near it, delete it, add one.
        form.ClickOnImage(CGPoint(21, 11));
        // The click at (21, 11) is about 1.4 pixels from (20, 10) and about 17 from (5, 5), so the
        // second marker is selected.
        EXPECT_EQ(form.FiducialIndex()->currentIndex(), 1);
        form.DeleteButton()->click();
        EXPECT_EQ(form.FiducialIndex()->count(), 1);
        form.AddButton()->click();
        // Add stays disabled while the form waits for the click that places the new marker.
        EXPECT_FALSE(form.AddButton()->isEnabled());
        form.ClickOnImage(CGPoint(30, 25));
        EXPECT_EQ(form.FiducialIndex()->count(), 2);
        // Nothing written before OK.
        EXPECT_EQ(ReadFiducialMarkers(series->GetImage(1)->info).size(), 2u);
        // The form has already deleted this marker and placed another at x = 30, so reading 20
        // proves that the edits are still held in the form.
        EXPECT_DOUBLE_EQ(ReadFiducialMarkers(series->GetImage(1)->info)[1].x, 20);
        form.OkButton()->click();
        EXPECT_EQ(form.result(), QDialog::Accepted);
    }
    const auto markers = ReadFiducialMarkers(series->GetImage(1)->info);
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_DOUBLE_EQ(markers[0].x, 5);
    EXPECT_DOUBLE_EQ(markers[1].x, 30);
    // Image 0 was never edited, and OK must not give it markers.
    EXPECT_TRUE(ReadFiducialMarkers(series->GetImage(0)->info).empty());
}

TEST(FiducialEditor, ComponentAnswersAndReleases)
{
    qttest::EnsureQtApplication();
    FakeFinder finder;
    TZQMFiducialEditor editor(&finder);
    EXPECT_FALSE(editor.Execute());  // no series: no dialog
    auto series = SeriesWithMarkers();
    editor.SetSeries(series);
    // Stands in for showing the dialog modally: the function drives the form and its return value
    // decides what Execute answers, here false for Rejected.
    editor.RunForm = [&](TZQMFiducialEditorForm& form) {
        EXPECT_TRUE(form.AutoSearchButton()->isEnabled());
        form.AutoSearchButton()->click();
        EXPECT_EQ(form.FiducialIndex()->count(), 3);  // image 0 now has three
        // Leaves two markers in the form while the series keeps three, so the check after Execute
        // tells the discarded edit from the kept search result.
        form.DeleteButton()->click();
        return QDialog::Rejected;
    };
    EXPECT_FALSE(editor.Execute());
    EXPECT_EQ(finder.searches, 1);
    EXPECT_EQ(ReadFiducialMarkers(series->GetImage(0)->info).size(), 3u);  // Cancel kept the search's result
    editor.ReleaseSeries();
    EXPECT_FALSE(editor.HasSeries());
}

TEST(FiducialSearchAssistant, PlacesAndDeletesOnTheStartImage)
{
    qttest::EnsureQtApplication();
    auto series = SeriesWithMarkers();
    TZQMManualFiducialFinder assistant;
    assistant.SetSeries(series);
    // With mode 1 the form has to open on image 1, the one with markers; the mode 0 case below
    // opens on image 0.
    assistant.SetMode(1);
    assistant.RunForm = [](TZQMManualFiducialFinderForm& form) {
        EXPECT_EQ(form.windowTitle(), "Fiducial Search Assistant");
        EXPECT_EQ(form.CurrentImage(), 1);
        EXPECT_TRUE(form.SearchButton()->isChecked());
        // While the search button is checked a click places a marker, giving (5, 5), (20, 10) and
        // (12, 12). The delete button unchecks it, and clicks then remove.
        form.ClickOnImage(CGPoint(12, 12));     // placed
        form.DeleteButton()->click();
        EXPECT_FALSE(form.SearchButton()->isChecked());
        form.ClickOnImage(CGPoint(6, 4));       // removes the one at (5, 5)
        // The nearest marker left is (20, 10), about 27 pixels away, so removal must have a
        // distance limit and not simply take the closest one.
        form.ClickOnImage(CGPoint(39, 29));     // nothing near: nothing removed
        form.OkButton()->click();               // OK writes the edits
        return form.result();
    };
    ASSERT_TRUE(assistant.Execute());
    const auto markers = ReadFiducialMarkers(series->GetImage(1)->info);
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_DOUBLE_EQ(markers[0].x, 20);
    EXPECT_DOUBLE_EQ(markers[1].x, 12);
    assistant.ReleaseSeries();
    EXPECT_FALSE(assistant.HasSeries());

    // A projection series without a selected image starts on image 0.
    TZQMManualFiducialFinder fromStart;
    fromStart.SetSeries(series);
    fromStart.SetMode(0);
    // Starts at -1, so the check for 0 also fails if the form is never run.
    int start = -1;
    fromStart.RunForm = [&](TZQMManualFiducialFinderForm& form) {
        start = form.CurrentImage();
        return QDialog::Rejected;
    };
    EXPECT_FALSE(fromStart.Execute());
    EXPECT_EQ(start, 0);
}

TEST(FiducialImagePanel, DrawsTheImageAndItsMarkers)
{
    qttest::EnsureQtApplication();
    TZQMFiducialImagePanel panel;
    panel.resize(80, 60);
    // The grey values run from 0 to 39 * 6 = 234. At zoom 2 the 40 x 30 image fills the 80 x 60
    // panel exactly, so panel column 77 shows image column 38, value 228.
    panel.SetImage(MakeSeries(40, 30, 1, 1, [](int x, int, int) { return unsigned(x * 6); })->GetImage(0));
    panel.SetZoom(2.0);
    panel.SetMarkers({CGPoint(20, 15)}, -1);
    // Renders the panel into an image without showing it. The ramp is sampled in row 50, below the
    // marker's circle, which spans rows 24 to 36.
    const QImage shot = panel.grab().toImage();
    // The ramp runs from black at the left to white at the right.
    EXPECT_LT(qGray(shot.pixel(2, 50)), 40);
    EXPECT_GT(qGray(shot.pixel(77, 50)), 200);
    // The marker's circle (radius 6 around (40, 30) on screen) is red.
    const QColor ring = shot.pixelColor(46, 30);
    EXPECT_GT(ring.red(), 150);
    EXPECT_LT(ring.green(), 100);
    CGPoint clicked;
    panel.OnClick = [&](const CGPoint& p) { clicked = p; };
    // The click is reported in image coordinates: (40, 30) divided by the zoom of 2 gives (20,
    // 15).
    QTest::mouseClick(&panel, Qt::LeftButton, Qt::NoModifier, QPoint(40, 30));
    EXPECT_DOUBLE_EQ(clicked.x, 20);
    EXPECT_DOUBLE_EQ(clicked.y, 15);
}

TEST(CalibrationDialog, LayoutWithoutCaptureOrCalculation)
{
    qttest::EnsureQtApplication();
    // Nothing is attached to the form, so both action buttons have to be disabled.
    TZQMCalibrationDialogForm form;
    EXPECT_EQ(form.windowTitle(), "VT Calibration");
    EXPECT_EQ(form.CaptureButton()->text(), "Start capture");
    EXPECT_FALSE(form.CaptureButton()->isEnabled());
    EXPECT_FALSE(form.CalculateButton()->isEnabled());
    // The form is not shown yet, and isVisible would be false for any child. isVisibleTo asks
    // whether the panel would appear together with the form.
    EXPECT_FALSE(form.ProgressPanel()->isVisibleTo(&form));
    // The layout positions the panels when the form is shown, so the comparisons of their places
    // must come after this.
    form.show();
    // Panorama on top, the right projection series lower left, the left one lower right.
    EXPECT_LT(form.PanoramaPanel()->mapTo(&form, QPoint(0, 0)).y(), form.RightProjectionPanel()->mapTo(&form, QPoint(0, 0)).y());
    EXPECT_LT(form.RightProjectionPanel()->mapTo(&form, QPoint(0, 0)).x(), form.LeftProjectionPanel()->mapTo(&form, QPoint(0, 0)).x());
    form.CloseButton()->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Rejected);
}
