// The volume slice panel on a real OpenGL context: each cell shows its slice
// as the reslicer computes the same plane (upright, at 0 and 30 degrees),
// slices out of the acceptable range are cleared in their cell only, the
// cube view draws, and the adjuster works against a recording viewer.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QTest>

#include <algorithm>
#include <cmath>

#include "controls/qt/TrackBar.h"
#include "image/Guid.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/VTImageInfo.h"
#include "support/qt/QtTestSupport.h"
#include "volume/Reslice.h"
#include "volume/qt/ImagePanel3D.h"
#include "volume/qt/ZQMSliceAngleAdjuster.h"

namespace {

// d images of w x h 8-bit pixels: value 3x + 4y + 1.5z (row y from the top).
CSafePtr<CImageSeries> PatternSeries(int w, int h, int d, bool outOfRangeLast = false)
{
    // Images are stacked along z, so n - 1 below is the index of the last slice, the one
    // outOfRangeLast marks.
    const int n = d;
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid()));
    for (int z = 0; z < d; ++z) {
        CSafePtr<CImage> image(new CImage(unsigned(w), unsigned(h), 8, 1, CImage::TypeGrey));
        unsigned char* p = image->GetFrameBuffer(0);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // The three axes have different weights, so a swapped or mirrored axis changes the
                // grey value. Pixel (2, 1) of slice 4 holds 6 + 4 + 6 = 16, while pixel (1, 2) of
                // the same slice holds 3 + 8 + 6 = 17.
                p[y * w + x] = static_cast<unsigned char>(3 * x + 4 * y + 1.5 * z);
            }
        }
        image->info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode());
        // Only the last slice, and only on request, carries slice_in_acceptable_range with 0; the
        // other slices leave the element out and count on being accepted without it. The limits of
        // -40 and 40 degrees are in both variants, and the adjuster test expects to find -40 as
        // the track bar's minimum.
        image->info->ParseXml(outOfRangeLast && z == n - 1
                                  ? "<image_info><image_processing><reco_slice><slice_in_acceptable_range>0"
                                    "</slice_in_acceptable_range><min_slice_angle>-40</min_slice_angle>"
                                    "<max_slice_angle>40</max_slice_angle></reco_slice></image_processing>"
                                    "</image_info>"
                                  : "<image_info><image_processing><reco_slice><min_slice_angle>-40"
                                    "</min_slice_angle><max_slice_angle>40</max_slice_angle></reco_slice>"
                                    "</image_processing></image_info>",
                              false);
        series->AddImage(image);
    }
    return series;
}

// n images of n x n pixels.
CSafePtr<CImageSeries> PatternSeries(int n, bool outOfRangeLast = false)
{
    // Covers the cubic case; the flag goes to the four-argument overload, whose third size is the
    // slice count.
    return PatternSeries(n, n, n, outOfRangeLast);
}

// The constructor runs before SetUp, so the Qt application exists when OpenGL is probed. A fatal
// failure in SetUp makes GoogleTest skip the test body, so a machine without a context fails here
// with one clear message.
struct PanelFixture : ::testing::Test
{
    PanelFixture() { qttest::EnsureQtApplication(); }
    void SetUp() override { ASSERT_TRUE(TImagePanel3D::OpenGLAvailable()) << "no OpenGL 3.3 core context"; }
};

// The panel's picture of one cell against the reslicer's image of the same
// plane; edges (where the two clamp differently) are left out: the cell's
// margin, and with the plane's corners (origin, corner u, corner v; 9
// floats) and the volume's sizes every pixel whose point lies outside the
// voxel centres.
void ExpectCellMatchesReslice(const QImage& shot, const QRect& cell, const CSafePtr<CImage>& resliced, int margin,
                              const float* corners = nullptr, const int* sizes = nullptr)
{
    // A failed ASSERT leaves only this function, not the calling test, so the caller goes on to
    // its next cell. The size checks protect the indexing below, which takes the resliced image to
    // have exactly one pixel for each cell pixel.
    ASSERT_TRUE(resliced.Get());
    const int w = cell.width(), h = cell.height();
    ASSERT_EQ(int(resliced->width), w);
    ASSERT_EQ(int(resliced->height), h);
    const unsigned char* p = resliced->GetFrameBuffer(0);
    int compared = 0, wrong = 0;
    for (int y = margin; y < h - margin; ++y) {
        for (int x = margin; x < w - margin; ++x) {
            const int expected = p[y * w + x];
            // Zero serves as the marker for outside. A pixel inside the volume that happens to be
            // 0 is skipped as well, which costs a comparison but cannot cause a false failure.
            if (expected == 0) {
                continue;  // outside the volume for the reslicer
            }
            if (corners) {
                // The upright picture's row y is the plane's row h - 1 - y.
                bool inside = true;
                // The voxel position is the origin corner plus x/w of the way to corner u plus (h
                // - 1 - y)/h of the way to corner v. With h = 32 the top row y = 0 lies 31/32 of
                // the way along v and the bottom row y = 31 lies at 0. The p in this loop is a
                // coordinate and hides the pixel pointer p outside it.
                for (int axis = 0; axis < 3; ++axis) {
                    const float o = corners[axis];
                    const float p = o + (corners[3 + axis] - o) * float(x) / float(w) +
                                    (corners[6 + axis] - o) * float(h - 1 - y) / float(h);
                    // Voxel centres run from 0 to size - 1, so on an axis of 32 voxels a point at
                    // 31.2 is left out. One axis outside is enough to drop the pixel.
                    inside = inside && p >= 0.0f && p <= float(sizes[axis] - 1);
                }
                if (!inside) {
                    continue;
                }
            }
            const int got = qRed(shot.pixel(cell.left() + x, cell.top() + y));
            ++compared;
            // Differences of up to 2 grey levels pass, as the two pictures are interpolated and
            // rounded separately. The increment stands behind the && and so runs for each real
            // mismatch: wrong counts them all, while only the first five are printed.
            if (std::abs(got - expected) > 2 && ++wrong <= 5) {
                ADD_FAILURE() << "pixel (" << x << "," << y << "): " << got << " instead of " << expected;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    // Guards against a pass in which nearly everything was skipped. For a 32 x 32 cell with margin
    // 2 more than 28 * 28 / 5 = 156 pixels must have been compared.
    EXPECT_GT(compared, (w - 2 * margin) * (h - 2 * margin) / 5);
}

// Volume size in voxels as width, height and slice count, and the rotation about the y axis that
// both cells get.
struct PanelCase
{
    int w, h, d;
    double degrees;
};

// Joins the OpenGL check of the fixture with the parameter, so SetUp runs anew for each case.
class PanelAngles : public PanelFixture, public ::testing::WithParamInterface<PanelCase> {};

// Draws two neighbouring slices side by side at one screen pixel per voxel and compares each with
// the image that GetAdjustedSeries computes for the same rotation. Both sides read the rotations
// set on the panel, so these have to be set before the grab and before the reslicing.
TEST_P(PanelAngles, CellsShowTheResliceOfTheSamePlaneUpright)
{
    const PanelCase c = GetParam();
    const double degrees = c.degrees;
    const int w = c.w, h = c.h, n = c.d;
    CSafePtr<CImageSeries> series = PatternSeries(w, h, n);
    TImagePanel3D panel;
    panel.resize(2 * w, h);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    ASSERT_TRUE(panel.SetImage(series, nullptr, false));
    // SetImage starts on the middle slice: 16 of 32, or 6 of 12. The choice of first below relies
    // on it.
    EXPECT_EQ(panel.GetSliceIndex(), n / 2);
    panel.SetOrthoProjection(true);
    std::vector<TRect> rects{{0, 0, w, h}, {w, 0, 2 * w, h}};
    panel.SetCellRects(&rects);
    // With 32 slices this shows 12 and 13, with 12 slices 2 and 3. A slice count below 8 would
    // make first negative.
    const int first = n / 2 - 4;  // two cells away from the current slice n/2 and its frame
    panel.SetFirstCellIndex(first);
    panel.SetLastCellIndex(first + 1);
    // The rotation is stored per slice, so each visible slice needs its own call.
    panel.SetSliceRotation(first, ZQM::CPoint<float>(0, float(degrees), 0));
    panel.SetSliceRotation(first + 1, ZQM::CPoint<float>(0, float(degrees), 0));
    const QImage shot = panel.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    // Only the cubic cases save a picture; the other sizes would write to the same two names.
    if (w == h && h == n) {
        qttest::SaveScreenshot(shot, degrees == 0 ? "panel3d_cells_0" : "panel3d_cells_30");
    }

    // The same planes through the reslicer, as the adjusted series (upright).
    CASafePtr<float> corners, centres;
    // The list names slices, not cells. The returned series still has n images, so an image is
    // found by its slice number.
    const std::vector<int> wanted{first, first + 1};
    CSafePtr<CImageSeries> adjusted = panel.GetAdjustedSeries(corners, centres, 1, &wanted);
    ASSERT_TRUE(adjusted.Get());
    ASSERT_EQ(adjusted->GetImageCount(), unsigned(n));
    for (int cell = 0; cell < 2; ++cell) {
        // The corner array holds 9 floats for each slice of the volume, so slice 12 starts at
        // float 108 and slice 13 at 117. The sizes are in x, y, z order to match the three floats
        // of a corner.
        const int sizes[3] = {w, h, n};
        ExpectCellMatchesReslice(shot, QRect(cell * w, 0, w, h), adjusted->GetImage(unsigned(first + cell)), 2,
                                 corners.Get() + 9 * (first + cell), sizes);
    }
    // Upright: the picture's top rows hold the images' top rows (small y).
    EXPECT_LT(qRed(shot.pixel(w / 2, 3)), qRed(shot.pixel(w / 2, h - 4)));
}

// The 40 x 24 x 12 volume has three different sizes, so a mix-up of width, height and depth shows,
// which the cube would hide. Zero degrees checks plain placement, 30 degrees the tilted plane.
INSTANTIATE_TEST_SUITE_P(Angles, PanelAngles,
                         ::testing::Values(PanelCase{32, 32, 32, 0.0}, PanelCase{32, 32, 32, 30.0},
                                           PanelCase{40, 24, 12, 0.0}, PanelCase{40, 24, 12, 30.0}));

// The last two slices stand side by side, the left one accepted and the right one not, so a clear
// that reached beyond its own cell would blacken the left one too.
TEST_F(PanelFixture, ASliceOutOfTheAcceptableRangeClearsOnlyItsCell)
{
    const int n = 16;
    TImagePanel3D panel;
    panel.resize(2 * n, n);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    ASSERT_TRUE(panel.SetImage(PatternSeries(n, true), nullptr, false));
    // Confirms that the flag from the image's XML reached the panel; without it a failure of the
    // drawing check below would be ambiguous.
    ASSERT_FALSE(panel.InRangeFlags().back());
    panel.SetOrthoProjection(true);
    std::vector<TRect> rects{{0, 0, n, n}, {n, 0, 2 * n, n}};
    panel.SetCellRects(&rects);
    panel.SetFirstCellIndex(n - 2);
    panel.SetLastCellIndex(n - 1);
    const QImage shot = panel.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    // The centre of slice 14 is 3 * 8 + 4 * 8 + 1.5 * 14 = 77 in the pattern, well above the limit
    // of 20. The same place in slice 15 would be 78.5 if it were drawn, so 0 means cleared.
    EXPECT_GT(qRed(shot.pixel(n / 2, n / 2)), 20);
    EXPECT_EQ(qRed(shot.pixel(n + n / 2, n / 2)), 0);
}

// Looks for the coloured lines of the cube view first, then switches the same panel to an enlarged
// orthographic cell and measures the scale from the grey steps.
TEST_F(PanelFixture, CubeViewZoomAndFramesOfTheCurrentCell)
{
    const int n = 32;
    TImagePanel3D panel;
    panel.resize(300, 150);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    ASSERT_TRUE(panel.SetImage(PatternSeries(n), nullptr, false));
    std::vector<TRect> rects{{5, 5, 145, 145}, {155, 5, 295, 145}};
    panel.SetCellRects(&rects);
    panel.SetFirstCellIndex(15);
    panel.SetLastCellIndex(16);  // slice 16 is the current one
    panel.SetOrthoProjection(false);
    panel.SetShowVolumeBox(true);
    panel.SetRotation(ZQM::CPoint<float>(0, 25, 0));
    QImage shot = panel.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    qttest::SaveScreenshot(shot, "panel3d_cube_view");
    // Counting pixels over the whole shot avoids tying the test to exact line positions in
    // perspective. The volume itself is grey, with equal channels, and cannot satisfy either
    // condition; the aqua frame has green and blue both high and is counted in neither.
    int green = 0, blue = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const QRgb p = shot.pixel(x, y);
            green += qGreen(p) > 200 && qRed(p) < 60 && qBlue(p) < 60;
            blue += qBlue(p) > 200 && qRed(p) < 60 && qGreen(p) < 60;
        }
    }
    EXPECT_GT(green, 10) << "centre path";
    EXPECT_GT(blue, 20) << "plane outline";
    // The current cell is framed in aqua.
    const QRgb frame = shot.pixel(155 - 1, 70);
    // Column 154 is one pixel left of the second cell's rectangle, which starts at 155, so the
    // frame is expected around the cell and not over its content.
    EXPECT_GT(qGreen(frame), 200);
    EXPECT_GT(qBlue(frame), 200);
    EXPECT_LT(qRed(frame), 60);
    // Orthographic at 200 %: the cell shows a quarter of the image, larger.
    panel.SetShowVolumeBox(false);
    // The mode, zoom and pan are all set explicitly because the panel still carries the state of
    // the cube view. Fitting is switched off so that the 200 % takes effect.
    panel.SetOrthoProjection(true);
    panel.SetFitToView(false);
    panel.SetZoom(CurrencyFromDouble(200));
    panel.SetPanX(0);
    panel.SetPanY(0);
    std::vector<TRect> one{{0, 0, 64, 64}};
    panel.SetCellRects(&one);
    panel.SetFirstCellIndex(4);
    panel.SetLastCellIndex(4);
    shot = panel.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    // Pixels 2 apart show neighbouring image columns (3 grey levels apart).
    const int step = qRed(shot.pixel(20, 20)) - qRed(shot.pixel(18, 20));
    // At 200 % two screen pixels cover one image column, and the pattern rises by 3 per column.
    // The tolerance of 1 takes up interpolation and rounding.
    EXPECT_NEAR(step, 3, 1);
}

TEST_F(PanelFixture, CellTextsAreLegibleOverTheSlices)
{
    // A cell's number drawn white over a black volume: a whole glyph of
    // bright pixels at the text's place, nothing elsewhere in the corner.
    const int n = 16;
    // All voxels are 0, so every bright pixel in the examined corner has to come from the text.
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid()));
    for (int z = 0; z < n; ++z) {
        CSafePtr<CImage> image(new CImage(unsigned(n), unsigned(n), 8, 1, CImage::TypeGrey));
        image->Fill(0);
        series->AddImage(image);
    }
    TImagePanel3D panel;
    panel.resize(200, 200);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    ASSERT_TRUE(panel.SetImage(series, nullptr, false));
    panel.SetOrthoProjection(true);
    std::vector<TRect> rects{{10, 10, 190, 190}};
    panel.SetCellRects(&rects);
    panel.SetFirstCellIndex(2);
    panel.SetLastCellIndex(2);
    // Texts and positions are parallel lists, paired by index. The handler ignores the slice
    // number, which is enough with a single visible cell.
    panel.OnGetCellDecorations = [](int, std::vector<TPoint>&, std::vector<std::string>&,
                                    std::vector<TPoint>& textPositions, std::vector<std::string>& texts) {
        texts = {"88"};
        textPositions = {TPoint{6, 6}};
    };
    const QImage shot = panel.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    qttest::SaveScreenshot(shot, "panel3d_cell_text");
    const QFontMetrics metrics(panel.font());
    // The drawn cell starts 2 pixels before its rectangle, at 10 - 2 = 8, and the text position of
    // 6 counts from there, which puts the text box at (14, 14).
    const QRect text(8 + 6, 8 + 6, metrics.horizontalAdvance("88"), metrics.height());
    int bright = 0, outside = 0;
    for (int y = 8; y < 60; ++y) {
        for (int x = 8; x < 80; ++x) {
            const bool white = qRed(shot.pixel(x, y)) > 200 && qGreen(shot.pixel(x, y)) > 200;
            (text.contains(x, y) ? bright : outside) += white ? 1 : 0;
        }
    }
    // As many white pixels as the same text painted on a plain picture.
    QImage reference(text.size(), QImage::Format_RGB32);
    reference.fill(Qt::black);
    {
        // The extra scope ends the painter before the image is read. drawText takes the baseline
        // as its y, so passing the ascent places the top of the line at row 0, as in the text box.
        QPainter painter(&reference);
        painter.setFont(panel.font());
        painter.setPen(Qt::white);
        painter.drawText(0, metrics.ascent(), QStringLiteral("88"));
    }
    int expected = 0;
    for (int y = 0; y < reference.height(); ++y) {
        for (int x = 0; x < reference.width(); ++x) {
            expected += qRed(reference.pixel(x, y)) > 200 ? 1 : 0;
        }
    }
    // Without this a font that paints nothing would give 0 expected pixels, and a panel that draws
    // no text would pass.
    ASSERT_GT(expected, 10);
    // The tolerance is an integer division: 45 expected pixels allow a difference of 4.
    EXPECT_NEAR(bright, expected, expected / 10) << "the glyphs as a plain picture shows them";
    EXPECT_EQ(outside, 0);
}

// One icon the source knows and one it does not are placed on a black slice, so the pixels show
// both what is drawn and what is left alone.
TEST_F(PanelFixture, CellIconsComeFromTheGivenSource)
{
    const int n = 8;
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid()));
    for (int z = 0; z < n; ++z) {
        CSafePtr<CImage> image(new CImage(unsigned(n), unsigned(n), 8, 1, CImage::TypeGrey));
        image->Fill(0);
        series->AddImage(image);
    }
    TImagePanel3D panel;
    panel.resize(100, 100);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    ASSERT_TRUE(panel.SetImage(series, nullptr, false));
    panel.SetOrthoProjection(true);
    std::vector<TRect> rects{{10, 10, 90, 90}};
    panel.SetCellRects(&rects);
    panel.SetFirstCellIndex(1);
    panel.SetLastCellIndex(1);
    panel.OnGetCellDecorations = [](int, std::vector<TPoint>& iconPositions, std::vector<std::string>& icons,
                                    std::vector<TPoint>&, std::vector<std::string>&) {
        // Names and positions are paired by index: LOCK at (20, 30) and UNKNOWN at (50, 30),
        // counted from the enlarged cell's corner at (8, 8).
        icons = {"LOCK", "UNKNOWN"};
        iconPositions = {TPoint{20, 30}, TPoint{50, 30}};
    };
    std::vector<std::string> asked;
    panel.IconSource = [&](const std::string& name) {
        asked.push_back(name);
        QImage picture;
        // Any other name returns a null QImage, the answer for an icon that does not exist.
        if (name == "LOCK") {
            picture = QImage(6, 6, QImage::Format_ARGB32);
            picture.fill(qRgb(255, 0, 0));
            picture.setPixel(0, 0, qRgba(0, 0, 0, 0));  // transparent where the source says so
        }
        return picture;
    };
    const QImage shot = panel.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    // The cell frame grows by 2 pixels: the icon's corner is at (28, 38).
    EXPECT_EQ(shot.pixel(30, 40), qRgb(255, 0, 0));
    // This is the icon's last pixel, (5, 5) of 6 x 6, so the picture is drawn at its own size. The
    // next check, on its transparent corner, has to find the black slice.
    EXPECT_EQ(shot.pixel(33, 43), qRgb(255, 0, 0));
    EXPECT_EQ(shot.pixel(28, 38), qRgb(0, 0, 0));
    // The unknown icon would start at 8 + 50 = 58 and 8 + 30 = 38, so (60, 40) would lie inside
    // it.
    EXPECT_EQ(shot.pixel(60, 40), qRgb(0, 0, 0)) << "an unknown icon draws nothing";
    // Proves that the source was asked, so the black pixel is not just an icon that was never
    // looked up. The search allows for repeated requests.
    EXPECT_NE(std::find(asked.begin(), asked.end(), "UNKNOWN"), asked.end());
}

// ---- the adjuster against a recording viewer ----

struct Recorder
{
    std::vector<std::string> errors;
    std::vector<std::string> messages;
    // Read afresh at each query, so a test changes it before the SetIndex call that is to see the
    // new answer.
    char code = zqmsaAdjustable;
    std::string lockText = "Slice holds graphics.";
    int unlocks = 0;
    TZQMSliceAngleAdjusterEvents Events()
    {
        // The handlers capture this and write into the Recorder, so it must stay in place for as
        // long as the adjuster can raise events.
        TZQMSliceAngleAdjusterEvents e;
        e.OnError = [this](TRQError& error) { errors.push_back(error.ErrorMessage.Message); };
        e.OnQueryAdjustable = [this](int, std::string& message, char& c) {
            message = lockText;
            c = code;
        };
        e.OnStartAdjustingLocked = [this] { ++unlocks; };
        return e;
    }
};

// Follows one adjuster through a whole session: start, change the angle, get refused, lock, move
// to slices with other query codes, confirm and stop. The steps depend on each other, as the error
// and message counts add up and slice 4 keeps its angle.
TEST_F(PanelFixture, AdjusterQueryCodesLockAndErrors)
{
    const int n = 16;
    QWidget viewer;
    viewer.resize(400, 300);
    // The viewer is the widget's parent and is declared first, so the unique_ptr frees the
    // adjuster before the viewer would delete its children.
    auto created = CreateSliceAngleAdjuster(&viewer);
    auto* adjuster = dynamic_cast<TZQMSliceAngleAdjuster*>(created.get());
    ASSERT_NE(adjuster, nullptr);
    EXPECT_EQ(SliceAngleAdjusterWidget(created.get()), adjuster);
    Recorder host;
    adjuster->SetEvents(host.Events());
    // Both texts go into the same list, so the count and back() below cover plain messages and
    // confirmations together. The answer stays true, which means that each confirmation is
    // accepted.
    adjuster->ShowMessage = [&](const std::string& text) { host.messages.push_back(text); };
    bool answer = true;
    adjuster->Confirm = [&](const std::string& text) {
        host.messages.push_back(text);
        return answer;
    };
    viewer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    adjuster->SetSeries(PatternSeries(n));
    ASSERT_TRUE(host.errors.empty()) << host.errors.front();
    adjuster->SetCellCount(2);
    // Cells are numbered by position: with first visible index 4, slice 4 belongs to cell 0 and
    // slice 5 to cell 1. That is why the adjusted cell position is 0 below.
    adjuster->SetCellBounds(0, TRect{10, 10, 190, 190});
    adjuster->SetCellBounds(1, TRect{200, 10, 380, 190});
    adjuster->SetFirstVisibleIndex(4);
    adjuster->SetLastVisibleIndex(5);

    // Code 0: the track bar follows; code 1 and 2 disable it.
    host.code = zqmsaAdjustable;
    adjuster->SetIndex(4);
    EXPECT_TRUE(adjuster->TrackBar()->GetEnableTrackBar());
    adjuster->StartAdjusting(true);
    EXPECT_TRUE(adjuster->IsAdjusting());
    EXPECT_EQ(adjuster->AdjustedCellPos(), 0);
    EXPECT_TRUE(adjuster->FloatWindow()->isVisible());
    // The track bar window hangs under the adjusted cell: x 10 and width 190 - 10 = 180 from the
    // cell, y at its bottom of 190, and a height of 42.
    EXPECT_EQ(adjuster->FloatWindow()->geometry(), QRect(10, 190, 180, 42));
    // The slice's own angle range from its image.
    EXPECT_EQ(adjuster->TrackBar()->GetMinValue(), -40);
    adjuster->TrackBar()->SetPosition(12);
    // The handler is called by hand, as if the user had moved the bar, so the test does not depend
    // on SetPosition raising it.
    adjuster->TrackBar()->OnChange(adjuster->TrackBar());
    EXPECT_FLOAT_EQ(adjuster->Panel()->GetRotation().y, 12.0f);
    EXPECT_DOUBLE_EQ(adjuster->GetAngle(), 12.0);

    // A second start and a new series are refused while adjusting.
    adjuster->StartAdjusting(false);
    adjuster->SetSeries(PatternSeries(n));
    // The count is asserted first because the two lines after it index the list.
    ASSERT_EQ(host.errors.size(), 2u);
    EXPECT_EQ(host.errors[0], "Cannot start angle adjustment.\nAngle adjustment is still active.");
    EXPECT_EQ(host.errors[1], "Cannot set series.\nAngle adjustment is still active.");

    // Lock: the slice keeps the angle; moving on with code 1 disables the bar
    // and a click on it tells why.
    adjuster->LockCurrentSlice(true);
    host.code = zqmsaNotAdjustable;
    adjuster->SetIndex(5);
    EXPECT_TRUE(adjuster->IsAdjusting());
    EXPECT_FALSE(adjuster->TrackBar()->GetEnableTrackBar());
    EXPECT_FLOAT_EQ(adjuster->Panel()->GetSliceRotation(4).y, 12.0f);
    adjuster->TrackBar()->OnDisabledClick(adjuster->TrackBar());
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], "Slice holds graphics.");
    // Code 2: the user may go on after confirming.
    host.code = zqmsaLocked;
    adjuster->SetIndex(4);
    adjuster->TrackBar()->OnDisabledClick(adjuster->TrackBar());
    EXPECT_EQ(host.messages.back(), "Current slice is locked. Would you still like to continue adjusting it's angle?");
    // Accepting the question raises OnStartAdjustingLocked once and enables the bar again; with
    // code 1 the click gave only the message.
    EXPECT_EQ(host.unlocks, 1);
    EXPECT_TRUE(adjuster->TrackBar()->GetEnableTrackBar());
    adjuster->StopAdjusting();
    EXPECT_FALSE(adjuster->FloatWindow()->isVisible());

    // Out-of-range indexes do nothing.
    adjuster->SetIndex(n);
    adjuster->SetIndex(-1);
    EXPECT_EQ(adjuster->GetIndex(), 4);

    // Locks and angles must match the slices.
    std::vector<TVTAngleLockType> locks(3, 0);
    std::vector<double> angles(3, 0.0);
    EXPECT_FALSE(adjuster->SetLocksAndAngles(locks, angles, true, TZQMSlicePosition()));
    EXPECT_EQ(host.errors.back(), "Internal error: Slice counts don't match.");
}

TEST_F(PanelFixture, AdjusterTopPlacementIsToldOncePerAdjustment)
{
    QWidget viewer;
    viewer.resize(300, 300);
    TZQMSliceAngleAdjuster adjuster(&viewer);
    adjuster.setGeometry(viewer.rect());
    Recorder host;
    TZQMSliceAngleAdjusterEvents events = host.Events();
    // Changes only the placement; the height reference and the cell bounds stay as they were
    // passed in.
    events.OnTrackBarPlacement = [](char& placement, int&, int, int, int, int) { placement = zqmtpTop; };
    adjuster.SetEvents(events);
    std::vector<std::string> messages;
    adjuster.ShowMessage = [&](const std::string& text) { messages.push_back(text); };
    viewer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    adjuster.SetSeries(PatternSeries(8));
    adjuster.SetCellCount(1);
    adjuster.SetCellBounds(0, TRect{0, 100, 200, 250});
    adjuster.SetFirstVisibleIndex(3);
    adjuster.SetLastVisibleIndex(3);
    adjuster.SetIndex(3);
    adjuster.StartAdjusting(true);
    adjuster.LayoutTrackBar();
    adjuster.LayoutTrackBar();
    EXPECT_EQ(messages, std::vector<std::string>{"Trackbar position \"top\" is not supported"});
    // The message does not stop the placement: the window stands above the cell, at 100 - 42 = 58.
    EXPECT_EQ(adjuster.FloatWindow()->y(), 100 - 42);
    adjuster.StopAdjusting();
    adjuster.StartAdjusting(true);
    // Starting again makes the message due once more, so the list grows from 1 to 2.
    EXPECT_EQ(messages.size(), 2u);
}

TEST_F(PanelFixture, AdjustedSeriesHasOneImagePerSliceAndTheRequestedOnesResliced)
{
    const int n = 16;
    QWidget viewer;
    viewer.resize(200, 200);
    TZQMSliceAngleAdjuster adjuster(&viewer);
    viewer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    Recorder host;
    adjuster.SetEvents(host.Events());
    adjuster.SetSeries(PatternSeries(n));
    std::vector<TVTAngleLockType> locks(std::size_t(n), 0);
    std::vector<double> angles(std::size_t(n), 0.0);
    // Slices 2 and 12 are locked at 10 degrees and the others are entered as 0, so the 10 found at
    // slice 7 can only come from interpolating between the two locks.
    locks[2] = 1;
    angles[2] = 10.0;
    locks[12] = 1;
    angles[12] = 10.0;
    ASSERT_TRUE(adjuster.SetLocksAndAngles(locks, angles, true, TZQMSlicePosition(2, 8.0, 8.0, 2.0)));
    std::vector<double> interpolated;
    ASSERT_TRUE(adjuster.GetInterpolatedAngles(interpolated));
    ASSERT_EQ(interpolated.size(), std::size_t(n));
    EXPECT_NEAR(interpolated[7], 10.0, 1e-6);

    CSafePtr<CImageSeries> result;
    CASafePtr<float> corners, centres;
    ASSERT_TRUE(adjuster.GetAdjustedSeries(result, corners, 3, {5, 9}, centres));
    ASSERT_EQ(result->GetImageCount(), unsigned(n));
    EXPECT_EQ(result->GetImage(5)->width, unsigned(n));
    EXPECT_EQ(result->GetImage(9)->width, unsigned(n));
    // Slices that were not requested keep a place in the series as images of width 0, so image
    // numbers still equal slice numbers.
    EXPECT_EQ(result->GetImage(0)->width, 0u);
    EXPECT_EQ(result->GetImage(6)->width, 0u);
    // Every slice's centre comes back; the middle slice (n/2 - 1) stands at
    // the reference position.
    EXPECT_FLOAT_EQ(centres.Get()[3 * 7 + 0], 8.0f);
    EXPECT_FLOAT_EQ(centres.Get()[3 * 7 + 2], 8.0f);
    // Upright like the series: the top rows hold small values at slice 5's
    // middle column (3x + 4y + 1.5z grows downward).
    const CSafePtr<CImage> five = result->GetImage(5);
    const unsigned char* p = five->GetFrameBuffer(0);
    // Compares rows 1 and 14 in column 8. In the pattern they differ by 4 * 13 = 52 levels, so a
    // picture turned upside down would reverse the order clearly.
    EXPECT_LT(p[1 * n + n / 2], p[(n - 2) * n + n / 2]);
    EXPECT_TRUE(host.errors.empty());
}

}  // namespace
