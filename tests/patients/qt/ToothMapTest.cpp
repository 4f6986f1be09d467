/*
 * Exercises the tooth map control together with its model and its artwork, at a default size where
 * one control pixel is one picture pixel, so positions can be given in artwork coordinates. A test
 * changes the widget, then either grabs a painted image or sends mouse and drag events, and
 * compares the result with the model's bitmaps, the hit map codes or the arguments the handlers
 * received. The checked bitmap holds the full-size chart with its inverted teeth, and the zoomed
 * bitmap holds that chart at the control's size. Both have to be brought up to date, by painting
 * or by an explicit update, before they are read.
 */
#include "patients/qt/RQToothMap.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <stdexcept>
#include <vector>

#include "controls/qt/RQHint.h"
#include "metadata/ToothTable.h"
#include "patients/artwork/ToothMapArtwork.h"
#include "support/qt/QtTestSupport.h"

namespace {

// The constructor runs before the test body, so the application object exists by the time a body
// builds its first widget. Qt aborts when a widget is created without one.
class ToothMapTest : public ::testing::Test {
protected:
    ToothMapTest() { qttest::EnsureQtApplication(); }
};

// A tooth map of the real artwork that records its errors.
struct Map {
    TRQToothMap widget;
    std::vector<TRQError> errors;
    // The default size equals the size of the artwork, so hit map columns and rows can be used as
    // mouse positions without scaling.
    explicit Map(int w = 580, int h = 240)
    {
        // The handler captures the address of this Map, so the object has to stay where it was
        // built for as long as the widget can report errors.
        widget.OnError = [this](void*, TRQError& error) { errors.push_back(error); };
        widget.resize(w, h);
    }
    // Painting is also what refreshes the model for the current size, so some tests call this only
    // for that effect and drop the image.
    QImage Grab() { return qttest::GrabImage(&widget); }
};

// Sets the top byte to opaque so that a model pixel can be compared with QColor::rgb(), whose
// alpha is 255. For example 0x00A5F2F8 becomes 0xFFA5F2F8, which is QColor(165, 242, 248).
QRgb Rgb(std::uint32_t pixel) { return pixel | 0xFF000000u; }


TEST_F(ToothMapTest, CheckedInArtworkIsTheGeneratorsDrawing)
{
    TRQToothMapArtwork artwork;
    std::string error;
    ASSERT_TRUE(LoadToothMapArtwork(artwork, error)) << error;
    using namespace toothmapart;
    struct Pair {
        Dentition dentition;
        const TRQToothMapBitmap* picture;
        const TRQToothMapCodes* hitMap;
    };
    for (const Pair& pair : {Pair{Dentition::Permanent, &artwork.AdultPicture, &artwork.AdultHitMap},
                             Pair{Dentition::Deciduous, &artwork.ChildPicture, &artwork.ChildHitMap}}) {
        const GreyPicture codes = DrawHitMap(pair.dentition);
        // The sizes are asserted before the pixels are compared, because the loop below uses one
        // index for both the loaded and the drawn picture.
        ASSERT_EQ(pair.hitMap->Width, 580);
        ASSERT_EQ(pair.hitMap->Height, 240);
        EXPECT_EQ(pair.hitMap->Codes, codes.Pixels);
        const RgbPicture drawn = DrawPicture(pair.dentition);
        ASSERT_EQ(pair.picture->Width, 580);
        ASSERT_EQ(pair.picture->Height, 240);
        // Differing pixels are counted and checked once, so a changed drawing gives one failure
        // with its extent instead of up to 139200 separate messages.
        int differing = 0;
        for (std::size_t i = 0; i < pair.picture->Pixels.size(); ++i) {
            const std::uint32_t p = pair.picture->Pixels[i];
            // The drawn picture has three bytes per pixel in the order red, green, blue, so pixel
            // i starts at byte 3 * i. The joined comparison adds 0 or 1, however many channels
            // differ, and leaves alpha out.
            differing += qRed(p) != drawn.Pixels[3 * i] || qGreen(p) != drawn.Pixels[3 * i + 1] ||
                         qBlue(p) != drawn.Pixels[3 * i + 2];
        }
        EXPECT_EQ(differing, 0);
    }
    EXPECT_EQ(artwork.Smudge.Width, 145);
    EXPECT_EQ(artwork.Smudge.Height, 109);
    const RgbPicture smudge = DrawSmudge();
    // (72, 54) is the middle of the 145 x 109 smudge. Its green byte is at 3 * (54 * 145 + 72) + 1
    // = 23707 in the drawn picture.
    EXPECT_EQ(qGreen(artwork.Smudge.At(72, 54)), smudge.Pixels[3 * (54 * 145 + 72) + 1]);
    // White corner and dark middle: the smudge must fade out towards its edge, or its rectangle
    // would show on the chart.
    EXPECT_EQ(qGreen(artwork.Smudge.At(0, 0)), 255);
    EXPECT_LT(qGreen(artwork.Smudge.At(72, 54)), 80);

    // Every tooth of both dentitions is on its map, and only valid codes are.
    for (const TRQToothMapCodes* map : {&artwork.AdultHitMap, &artwork.ChildHitMap}) {
        std::set<int> codes(map->Codes.begin(), map->Codes.end());
        for (int code : codes) {
            // Codes that end in 0 are background, not teeth, so they skip the tooth number check.
            EXPECT_TRUE(code % 10 == 0 || IsValidToothNumber(std::to_string(code), rqtnEuro)) << code;
        }
        // The permanent map has 32 teeth and 4 quadrant backgrounds, which makes 36 codes. The
        // deciduous map has 20 teeth and 4 backgrounds, which makes 24. A tooth that is missing
        // from the drawing lowers the count even though the remaining codes are all valid.
        EXPECT_EQ(codes.size(), map == &artwork.AdultHitMap ? 36u : 24u);
    }
}

TEST_F(ToothMapTest, TellingPositionsHitTheirTeeth)
{
    Map map;  // 580 x 240: one control pixel per picture pixel
    struct Row {
        TRQToothMapType type;
        int left, right, y;  // the tooth's columns on the chart, a row through its crown
        int tooth;
    };
    const Row rows[] = {
        {rqmtAdult, 254, 288, 120, 11}, {rqmtAdult, 291, 325, 120, 21}, {rqmtAdult, 0, 59, 75, 18},
        {rqmtAdult, 520, 555, 80, 28},  {rqmtAdult, 269, 288, 175, 41}, {rqmtAdult, 291, 310, 175, 31},
        {rqmtAdult, 42, 75, 140, 48},   {rqmtAdult, 504, 537, 140, 38}, {rqmtChild, 254, 288, 120, 51},
        {rqmtChild, 297, 331, 120, 61}, {rqmtChild, 88, 126, 90, 55},   {rqmtChild, 459, 497, 90, 65},
        {rqmtChild, 269, 288, 172, 81}, {rqmtChild, 297, 316, 172, 71}, {rqmtChild, 96, 130, 142, 85},
        {rqmtChild, 455, 489, 142, 75},
    };
    for (const Row& row : rows) {
        map.widget.SetMapType(row.type);
        // Probes one pixel inside each edge and the middle, so a map shifted by a few pixels is
        // noticed. For tooth 11 the columns are 255, 271 and 287.
        for (int x : {row.left + 1, (row.left + row.right) / 2, row.right - 1}) {
            // Starting at -1, which is neither a tooth nor a quadrant, shows up a call that leaves
            // its results unwritten.
            int tooth = -1, quadrant = -1;
            map.widget.GetToothAndQuadrant(x, row.y, tooth, quadrant);
            EXPECT_EQ(tooth, row.tooth) << "x " << x << " y " << row.y;
            EXPECT_EQ(quadrant, ToothQuadrant(rqtnEuro, std::to_string(row.tooth)));
        }
    }
    // Backgrounds: the quadrants in the picture's corners, for both maps.
    struct Corner {
        int x, y, quadrant;
    };
    for (TRQToothMapType type : {rqmtAdult, rqmtChild}) {
        map.widget.SetMapType(type);
        // The quadrants run clockwise on the screen from the top left: 1, 2, then 3 at the bottom
        // right and 4 at the bottom left.
        for (Corner c : {Corner{3, 3, 1}, Corner{576, 3, 2}, Corner{576, 236, 3}, Corner{3, 236, 4}}) {
            int tooth = -1, quadrant = -1;
            map.widget.GetToothAndQuadrant(c.x, c.y, tooth, quadrant);
            // Tooth 0 means that the point is on background; the quadrant is still reported there.
            EXPECT_EQ(tooth, 0);
            EXPECT_EQ(quadrant, c.quadrant) << c.x << "," << c.y;
        }
    }
    EXPECT_TRUE(map.errors.empty());
}

TEST_F(ToothMapTest, CheckingElevenInvertsExactlyItsPixelsOnTheRealChart)
{
    Map map;
    TRQToothMapModel& model = map.widget.Model();
    // Nothing is painted in this test, so the bitmap has to be brought up to date by hand before
    // each reading.
    model.UpdateCheckedBitmap();
    // This has to be a copy. The getter is bound by reference further down, and the state before
    // checking must outlast the next update.
    const TRQToothMapBitmap plain = model.GetCheckedBitmap();
    map.widget.SetChecked(11, true);
    model.UpdateCheckedBitmap();
    const TRQToothMapBitmap& checked = model.GetCheckedBitmap();
    TRQToothMapArtwork artwork;
    std::string error;
    ASSERT_TRUE(LoadToothMapArtwork(artwork, error));
    int inverted = 0;
    for (std::size_t i = 0; i < plain.Pixels.size(); ++i) {
        const bool eleven = artwork.AdultHitMap.Codes[i] == 11;
        inverted += eleven;
        // The exclusive or flips the three colour channels and leaves the top byte alone, so
        // 0xA5F2F8 would become 0x5A0D07. Pixels of other codes must be unchanged, which also
        // catches an inversion that spills over the tooth's outline.
        ASSERT_EQ(checked.Pixels[i], eleven ? plain.Pixels[i] ^ 0x00FFFFFFu : plain.Pixels[i]) << i;
    }
    // Without this lower bound the loop would also pass if no pixel had code 11 and checking the
    // tooth did nothing.
    EXPECT_GT(inverted, 1000);

    // The first quadrant's background (code 10) shows the background colour
    // until index 10 is checked.
    EXPECT_EQ(Rgb(plain.At(3, 3)), QColor(165, 242, 248).rgb());
    map.widget.SetChecked(10, true);
    model.UpdateCheckedBitmap();
    // The inverted background is (90, 13, 7). The corner of the second quadrant, checked next,
    // keeps its colour because index 10 covers the first quadrant only.
    EXPECT_EQ(Rgb(model.GetCheckedBitmap().At(3, 3)), QColor(255 - 165, 255 - 242, 255 - 248).rgb());
    EXPECT_EQ(Rgb(model.GetCheckedBitmap().At(576, 3)), QColor(165, 242, 248).rgb());
}

TEST_F(ToothMapTest, PaintedChartsInGridAndDarkenMode)
{
    Map map;
    // With no area highlighted, darken mode shows the chart undimmed. This image is therefore the
    // reference for the grid images and the smudge below.
    map.widget.SetAreaDisplayType(rqadtDarken);
    const QImage darken = map.Grab();
    // Masked picture over the background: corners in the background colour,
    // a crown in the picture's own colour.
    EXPECT_TRUE(qttest::SameColor(qttest::ColorAt(darken, {3, 3}), QColor(165, 242, 248)));
    // Read after the grab, since painting has then updated the bitmap.
    const std::uint32_t crown = map.widget.Model().GetCheckedBitmap().At(271, 120);
    EXPECT_TRUE(qttest::SameColor(qttest::ColorAt(darken, {271, 120}), QColor(Rgb(crown))));

    map.widget.SetAreaDisplayType(rqadtGrid);
    const QImage grid = map.Grab();
    qttest::SaveScreenshot(grid, "toothmap_adult_grid");
    // No area highlighted: every cell darkened by black at alpha 111.
    auto darkened = [](QColor c) {
        // Black at alpha 111 leaves 255 - 111 = 144 parts of 255 in each channel, so a background
        // red of 165 becomes 93. The comparisons allow a difference of 2 because the painter may
        // round differently from this integer division.
        return QColor(c.red() * 144 / 255, c.green() * 144 / 255, c.blue() * 144 / 255);
    };
    for (QPoint p : {QPoint(60, 60), QPoint(300, 60), QPoint(520, 180), QPoint(300, 200)}) {
        EXPECT_TRUE(qttest::SameColor(qttest::ColorAt(grid, p), darkened(qttest::ColorAt(darken, p)), 2))
            << p.x() << "," << p.y() << " " << qttest::ColorAt(grid, p).name().toStdString();
    }
    // Grid lines: black two pixels at the middle row and at the column lines.
    EXPECT_TRUE(qttest::SameColor(qttest::ColorAt(grid, {100, 120}), Qt::black));
    EXPECT_TRUE(qttest::SameColor(qttest::ColorAt(grid, {100, 119}), Qt::black));
    EXPECT_TRUE(qttest::SameColor(qttest::ColorAt(grid, {463, 40}), Qt::black));

    // Area 9 highlighted: the upper incisor cell is bright, its neighbours not.
    map.widget.SetHighlightVTArea(9, true);
    const QImage nine = map.Grab();
    // A highlighted cell is left out of the dimming altogether, so it must match the reference
    // without any tolerance.
    EXPECT_TRUE(qttest::SameColor(qttest::ColorAt(nine, {300, 60}), qttest::ColorAt(darken, {300, 60})));
    EXPECT_TRUE(qttest::SameColor(qttest::ColorAt(nine, {200, 60}), darkened(qttest::ColorAt(darken, {200, 60})), 2));
    EXPECT_TRUE(qttest::SameColor(qttest::ColorAt(nine, {300, 200}), darkened(qttest::ColorAt(darken, {300, 200})), 2));
    int area = -1;
    // Areas 9 and 10 both cover the point (300, 60). Which of them is reported depends on the one
    // that is highlighted, as the second query shows.
    map.widget.GetToothArea(300, 60, area);
    EXPECT_EQ(area, 9);
    map.widget.SetHighlightVTArea(9, false);
    map.widget.SetHighlightVTArea(10, true);
    map.widget.GetToothArea(300, 60, area);
    EXPECT_EQ(area, 10);

    // Darken mode: the smudge of a highlighted area darkens the chart around
    // its centre; without highlight the same point is as before.
    map.widget.SetHighlightVTArea(10, false);
    map.widget.SetAreaDisplayType(rqadtDarken);
    map.widget.SetHighlightVTArea(12, true);
    map.widget.SetHighlightVTArea(1, true);
    map.widget.SetChecked(11, true);
    const QImage smudged = map.Grab();
    qttest::SaveScreenshot(smudged, "toothmap_adult_darken");
    // The turned smudge lies with its top-left at (80 - 72, 42 - 54); its
    // darkest part near the middle of the turned bitmap.
    const QColor before = qttest::ColorAt(darken, {3, 3});
    const QColor after = qttest::ColorAt(smudged, {100, 40});
    // With its top-left at (8, -12), the smudge has (100, 40) at its own position (92, 52), well
    // inside the dark part. Requiring a drop of more than 60 in lightness keeps a faint edge from
    // passing. The point (290, 236) on the next line is far from the smudge and must be unchanged.
    EXPECT_LT(after.lightness(), qttest::ColorAt(darken, {100, 40}).lightness() - 60);
    EXPECT_TRUE(qttest::SameColor(qttest::ColorAt(smudged, {290, 236}), qttest::ColorAt(darken, {290, 236})));
    EXPECT_TRUE(qttest::SameColor(before, QColor(165, 242, 248)));
    EXPECT_TRUE(map.errors.empty());
}

TEST_F(ToothMapTest, ChildChartWithItsGridMarginsAndScreenshots)
{
    Map map(600, 300);
    map.widget.SetMapType(rqmtChild);
    // This colour has red in its low byte, the reverse of the bitmaps' pixels, where red is in
    // bits 16 to 23. Read as a bitmap pixel, the same number would be blue.
    map.widget.SetGridExternalAreaColor(0x0000FF);  // red
    map.widget.SetHighlightVTArea(8, true);
    const QImage image = map.Grab();
    qttest::SaveScreenshot(image, "toothmap_child_grid");
    // 600 x 300 holds the chart at 580 x 240; left of 0.12 and right of 0.88
    // and the strips below are the outer regions in their colour.
    EXPECT_TRUE(qttest::SameColor(qttest::ColorAt(image, {30, 100}), Qt::red));
    EXPECT_TRUE(qttest::SameColor(qttest::ColorAt(image, {560, 100}), Qt::red));
    EXPECT_TRUE(qttest::SameColor(qttest::ColorAt(image, {590, 20}), Qt::red));
    EXPECT_TRUE(qttest::SameColor(qttest::ColorAt(image, {300, 280}), Qt::red));
    // Area 8 (upper left canine) is the bright cell right of the incisors.
    TRQToothMapModel& model = map.widget.Model();
    // The zoomed bitmap is the chart before the grid is laid over it, so an undimmed cell shows
    // exactly its pixels. The chart starts at the control's top-left corner, which lets both use
    // the same coordinates.
    const QColor bright = QColor(Rgb(model.GetZoomedBitmap().At(390, 60)));
    EXPECT_TRUE(qttest::SameColor(qttest::ColorAt(image, {390, 60}), bright));
    // The incisor cell is not highlighted, so it must differ from the undimmed chart by more than
    // the tolerance of 5.
    EXPECT_FALSE(qttest::SameColor(qttest::ColorAt(image, {300, 60}), QColor(Rgb(model.GetZoomedBitmap().At(300, 60))), 5));

    map.widget.SetAreaDisplayType(rqadtDarken);
    map.widget.SetChecked(54, true);
    map.widget.SetChecked(84, true);
    qttest::SaveScreenshot(map.Grab(), "toothmap_child_darken");
    int tooth = 0, quadrant = 0;
    // The larger control does not shift the hit test: the chart is still 580 wide, and the point
    // lies just right of tooth 55, which ends at column 126.
    map.widget.GetToothAndQuadrant(150, 90, tooth, quadrant);
    EXPECT_EQ(tooth, 54);
}

TEST_F(ToothMapTest, ZoomAveragesDownAndStretchesUp)
{
    Map map;
    TRQToothMapModel& model = map.widget.Model();
    model.UpdateCheckedBitmap();
    // A copy of the full-size chart, kept as the source from which the expected pixels of both
    // zoom steps are worked out.
    const TRQToothMapBitmap chart = model.GetCheckedBitmap();

    map.widget.resize(290, 120);
    // The image is not needed; the paint makes the model build its zoomed bitmap for the new size.
    map.Grab();
    const TRQToothMapBitmap& half = model.GetZoomedBitmap();
    ASSERT_EQ(half.Width, 290);
    ASSERT_EQ(half.Height, 120);
    for (QPoint p : {QPoint(135, 60), QPoint(10, 10), QPoint(150, 90)}) {
        // Each channel is averaged on its own, since a sum over whole pixels would carry from one
        // channel into the next. Pixel (135, 60) of the half-size bitmap covers columns 270 and
        // 271 and rows 120 and 121 of the chart.
        for (int shift : {0, 8, 16}) {
            int sum = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                    sum += (chart.At(2 * p.x() + dx, 2 * p.y() + dy) >> shift) & 0xFF;
            // The average is cut off, not rounded: channel values 10, 10, 11 and 12 add up to 43
            // and give 10.
            EXPECT_EQ(static_cast<int>((half.At(p.x(), p.y()) >> shift) & 0xFF), sum / 4);
        }
    }
    map.widget.resize(1160, 480);
    const QImage large = map.Grab();
    const TRQToothMapBitmap& twice = model.GetZoomedBitmap();
    ASSERT_EQ(twice.Width, 1160);
    for (QPoint p : {QPoint(271, 120), QPoint(100, 200)}) {
        // At double size a chart pixel covers a block of 2 x 2, and the test reads its lower right
        // corner: (271, 120) is looked up at (543, 241). An exact match means that enlarging
        // repeats pixels and does not blend neighbours.
        EXPECT_EQ(Rgb(twice.At(2 * p.x() + 1, 2 * p.y() + 1)), Rgb(chart.At(p.x(), p.y())));
    }
    // The grid is drawn on the control, not into the kept chart.
    EXPECT_TRUE(qttest::SameColor(qttest::ColorAt(large, {100, 239}), Qt::black));
}

TEST_F(ToothMapTest, TinyAndEmptyControlsNeitherCrashNorDivide)
{
    // At these sizes a proportional chart shrinks to less than a pixel: one column wide, it would
    // be 240 / 580 = 0.41 rows high. Dimensions that come out as zero must not be used as
    // divisors.
    for (QSize size : {QSize(1, 1), QSize(2, 1), QSize(1, 300), QSize(0, 0)}) {
        Map map(size.width(), size.height());
        map.widget.SetAreaDisplayType(rqadtGrid);
        map.Grab();
        int tooth = -1, quadrant = -1, area = -1;
        map.widget.GetToothAndQuadrant(0, 0, tooth, quadrant);
        map.widget.GetToothArea(0, 0, area);
        // Which quadrant a single pixel belongs to is left open; it only has to be a real quadrant
        // or 0 for none. The starting value of -1 fails here if nothing was written.
        EXPECT_GE(quadrant, 0);
        EXPECT_LE(quadrant, 4);
        EXPECT_TRUE(map.errors.empty());
    }
    Map empty(0, 0);
    int tooth = -1, quadrant = -1;
    empty.widget.GetToothAndQuadrant(5, 5, tooth, quadrant);
    // Without any chart to hit, both results are still written, as 0.
    EXPECT_EQ(tooth, 0);
    EXPECT_EQ(quadrant, 0);
}

TEST_F(ToothMapTest, MouseGivesHintsAndToothEvents)
{
    Map map;
    map.widget.SetAreaDisplayType(rqadtDarken);
    map.widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&map.widget));
    // The hint depends on this hook, which is shared by the whole program. A test run may not have
    // the focus, so the answer is fixed to yes until the end of the test.
    TRQHint::ApplicationActive() = [] { return true; };

    QTest::mouseMove(&map.widget, QPoint(570, 5));
    EXPECT_EQ(map.widget.Hint()->GetHintText(), "Quadrant: 2");
    map.widget.SetShowDescription(false);
    // The position moves by a pixel because the hint text is renewed by a mouse move, and a move
    // to the same point might send no event.
    QTest::mouseMove(&map.widget, QPoint(571, 6));
    EXPECT_EQ(map.widget.Hint()->GetHintText(), "Q2");
    map.widget.SetShowDescription(true);
    map.widget.SetSystem(rqtnAmi);
    QTest::mouseMove(&map.widget, QPoint(271, 120));
    // The number follows the chosen numbering system, in which European tooth 11 is 8, while the
    // expected name is looked up by the European number.
    EXPECT_EQ(map.widget.Hint()->GetHintText().toStdString(), "8: " + GetToothName(rqtnEuro, "11"));
    EXPECT_TRUE(map.widget.Hint()->GetHintVisible());
    // The hint stands 18 pixels above the mouse.
    EXPECT_EQ(map.widget.Hint()->GetYPosition(), map.widget.mapToGlobal(QPoint(271, 102)).y());

    map.widget.SetHintType(rqhtArea);
    QTest::mouseMove(&map.widget, QPoint(60, 60));
    EXPECT_EQ(map.widget.Hint()->GetHintText(), "Maxillary Right Molar");

    struct Down {
        TMouseButton button;
        TShiftState shift;
        // Despite their names these receive the tooth and the quadrant, not pixels: the click at
        // (271, 120) arrives as 11 and 1.
        int x, y;
    };
    std::vector<Down> downs;
    map.widget.OnToothMapMouseDown = [&downs](void*, TMouseButton b, TShiftState s, int x, int y) {
        downs.push_back({b, s, x, y});
    };
    // The hint type is still set to areas here, yet the event has to report the tooth.
    QTest::mouseClick(&map.widget, Qt::LeftButton, Qt::ShiftModifier, QPoint(271, 120));
    QTest::mouseClick(&map.widget, Qt::RightButton, Qt::NoModifier, QPoint(520, 140));
    ASSERT_EQ(downs.size(), 2u);
    EXPECT_EQ(downs[0].button, mbLeft);
    EXPECT_TRUE(downs[0].shift & ssShift);
    EXPECT_EQ(downs[0].x, 11);
    EXPECT_EQ(downs[0].y, 1);
    EXPECT_EQ(downs[1].button, mbRight);
    EXPECT_EQ(downs[1].x, 38);
    EXPECT_EQ(downs[1].y, 3);

    int leaves = 0;
    map.widget.OnMouseLeave = [&leaves](void*) { ++leaves; };
    // The event is sent directly, so the test does not depend on how the platform tracks a pointer
    // that leaves the window.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&map.widget, &leave);
    EXPECT_EQ(leaves, 1);
    EXPECT_FALSE(map.widget.Hint()->GetHintVisible());
    // The hook outlives this test's map, so the check of the application's real state is put back
    // for tests that follow.
    TRQHint::ApplicationActive() = [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; };
}

TEST_F(ToothMapTest, UnblendedPathShowsThePicturesUnmasked)
{
    // The bare model has no widget to supply its painter and artwork, so both are handed over
    // before the first update.
    TRQToothMapModel model;
    model.SetBlending(false);
    TRQToothMapArtwork artwork;
    std::string error;
    ASSERT_TRUE(LoadToothMapArtwork(artwork, error));
    model.SetPainter(&ToothMapQtPainter());
    model.SetArtwork(artwork);
    model.SetAreaDisplayType(rqadtDarken);
    model.UpdateCheckedBitmap();
    // The picture's white background stays, where the blended chart shows
    // the background colour.
    EXPECT_EQ(Rgb(model.GetCheckedBitmap().At(3, 3)), qRgb(255, 255, 255));
    // Compared without the opaque mask, so the top byte must be taken over from the picture as
    // well.
    EXPECT_EQ(model.GetCheckedBitmap().At(271, 120), artwork.AdultPicture.At(271, 120));
}

TEST_F(ToothMapTest, DragOverAndDropTellTheToothAndQuadrantUnderThePoint)
{
    Map map;
    std::vector<std::string> events;
    map.widget.OnToothMapDragOver = [&](void* sender, QObject*, int tooth, int quadrant, int x, int y,
                                        TRQDragState state, bool& accept) {
        EXPECT_EQ(sender, static_cast<void*>(&map.widget));
        accept = tooth != 0;  // only teeth take the drop
        // Each call is recorded as one string, so the final comparison covers order, number of
        // calls and arguments at once. The last number of an "over" entry is the drag state.
        events.push_back("over " + std::to_string(tooth) + " " + std::to_string(quadrant) + " " + std::to_string(x) +
                         " " + std::to_string(y) + " " + std::to_string(state));
    };
    map.widget.OnToothMapDragDrop = [&](void*, QObject*, int tooth, int quadrant, int x, int y) {
        events.push_back("drop " + std::to_string(tooth) + " " + std::to_string(quadrant) + " " + std::to_string(x) +
                         " " + std::to_string(y));
    };
    QMimeData data;
    data.setText("series");
    // Entering already counts as dragging over: the handler is asked about tooth 21 and its answer
    // decides whether the event is accepted.
    QDragEnterEvent enter(QPoint(308, 120), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&map.widget, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDragMoveEvent background(QPoint(570, 230), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&map.widget, &background);
    EXPECT_FALSE(background.isAccepted());
    // During a drag the hint is renewed by the drag events, as no mouse move is sent here.
    EXPECT_EQ(map.widget.Hint()->GetHintText(), "Quadrant: 3");
    QDropEvent drop(QPointF(520, 140), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&map.widget, &drop);
    // Entering is reported with state 0 and moving with state 2. The drop gives tooth 38 for its
    // own point, not the background of the last move, and adds no further "over" entry.
    EXPECT_EQ(events, (std::vector<std::string>{"over 21 2 308 120 0", "over 0 3 570 230 2", "drop 38 3 520 140"}));
}

TEST_F(ToothMapTest, AnExceptionInAHandlerIsReportedAsAnError)
{
    Map map;
    map.widget.OnToothMapMouseDown = [](void*, TMouseButton, TShiftState, int, int) {
        // Qt does not support exceptions that pass through its event handling, so the control has
        // to catch this one and turn it into an error.
        throw std::runtime_error("handler failed");
    };
    QTest::mouseClick(&map.widget, Qt::LeftButton, Qt::NoModifier, QPoint(271, 120));
    // Asserted, because the lines below read the first element. Exactly one entry also shows that
    // the error is not reported twice on its way out.
    ASSERT_EQ(map.errors.size(), 1u);
    EXPECT_EQ(map.errors[0].ErrorMessage.Component, "TRQToothMap");
    EXPECT_EQ(map.errors[0].ErrorMessage.Function, "MouseDown");
    EXPECT_NE(map.errors[0].ErrorMessage.Message.find("handler failed"), std::string::npos);
}

}  // namespace
