// Image and text elements: sizing from the calibration, the information
// lines, the scale bar, fitting into a box and word wrapping.

#include <gtest/gtest.h>

#include <cmath>

#include "PrintTestSupport.h"
#include "printing/PreviewElements.h"

using namespace printtest;

TEST(ImageElement, TakesItsPhysicalSizeFromTheCalibration)
{
    // The pixel column is the horizontal size of one pixel in millimetres. The vertical size shows
    // up in the height alone.
    struct Case {
        const char* name;
        std::string xml;
        double width, height, pixel;
    };
    // All rows use a picture of 1000 by 800 pixels. Without a usable calibration a pixel counts as
    // 0.05 mm, which gives 50 by 40 mm. A missing half, zero, a negative number, nan and inf all
    // end there. The decimal comma row has unequal sides: 1000 * 0.1 = 100 and 800 * 0.2 = 160.
    const Case cases[] = {
        {"calibration", Calibration("calibration", "0.1", "0.1"), 100.0, 80.0, 0.1},
        {"none", "", 50.0, 40.0, 0.05},
        {"decimal comma", Calibration("calibration", "0,1", "0,2"), 100.0, 160.0, 0.1},
        {"device data", Calibration("device_data", "0.2", "0.2"), 200.0, 160.0, 0.2},
        {"nested image", "<image>" + Calibration("calibration", "0.1", "0.1") + "</image>", 100.0, 80.0, 0.1},
        {"calibration wins over device data",
         Calibration("calibration", "0.1", "0.1") + Calibration("device_data", "0.3", "0.3"), 100.0, 80.0, 0.1},
        {"half a calibration is none", "<calibration><Attribute name=\"pixel_width\">0.1</Attribute></calibration>",
         50.0, 40.0, 0.05},
        {"zero", Calibration("calibration", "0", "0"), 50.0, 40.0, 0.05},
        {"negative", Calibration("calibration", "-0.1", "-0.1"), 50.0, 40.0, 0.05},
        {"nan", Calibration("calibration", "nan", "nan"), 50.0, 40.0, 0.05},
        {"inf", Calibration("calibration", "inf", "inf"), 50.0, 40.0, 0.05},
    };
    for (const Case& c : cases) {
        TImageElement element(0xFFFFFF, 0, *Record(1000, 800, c.xml));
        EXPECT_DOUBLE_EQ(element.Width, c.width) << c.name;
        EXPECT_DOUBLE_EQ(element.Height, c.height) << c.name;
        EXPECT_DOUBLE_EQ(element.PixelWidth, c.pixel) << c.name;
        // The scale must stay finite even for the unusable values, or it would spoil each size
        // computed from it.
        EXPECT_TRUE(std::isfinite(element.GetScale())) << c.name;
    }
}

TEST(Element, SizeHasA7mmFloorAndNotifiesOnTheAskedValue)
{
    TTextElement element(0xFFFFFF, "x");
    int calls = 0;
    element.OnResized = [&](TElement*) { ++calls; };
    // The setter compares the value asked for with the stored width before it applies the floor.
    // So 5 notifies although the width stays 7, and 7 does not.
    element.SetWidth(3);
    EXPECT_DOUBLE_EQ(element.Width, 7.0);
    EXPECT_EQ(calls, 1);
    element.SetWidth(5);  // stays 7, but 5 differs from 7
    EXPECT_EQ(calls, 2);
    element.SetWidth(7);
    EXPECT_EQ(calls, 2);
}

TEST(ImageElement, InfoTextHeightCountsLinesAndTheScaleBarRoom)
{
    TImageElement element(0xFFFFFF, 0, *Record(100, 100));
    EXPECT_DOUBLE_EQ(element.GetInfoTextHeight(), 0.0);
    element.InfoTexts[II_PATIENT_NAME] = "Doe";
    element.InfoTexts[II_PATIENT_ID] = "42";
    // Notes add nothing to the height. The name, the id and the scale setting together take 38.25
    // points, and a point is 25.4 / 72 mm, which makes 13.49375 mm.
    element.InfoTexts[II_NOTES] = "not counted";
    element.ScaleMode = 1;
    EXPECT_NEAR(element.GetInfoTextHeight(), 38.25 * 25.4 / 72.0, 1e-9);
    EXPECT_NEAR(element.GetInfoTextHeight(), 13.49375, 1e-9);
}

TEST(ImageElement, PhysicalWidthLineAndTicksInCentimetresAndInches)
{
    // 400 pixels at 0.1 mm: 40 mm.
    TImageElement element(0xFFFFFF, 0, *Record(400, 100, Calibration("calibration", "0.1", "0.1")));
    element.PhysicalWidthMode = 1;
    EXPECT_EQ(element.InfoLines().back(), "Physical Width: 4.000 cm");
    // The bar is 400 pixels long for 40 mm, so centimetre ticks lie 100 pixels apart, with one at
    // each end. The flag marks whole units, which all of these are.
    auto ticks = element.ScaleTicks(400);
    ASSERT_EQ(ticks.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(ticks[static_cast<std::size_t>(i)].first, i * 100);
        EXPECT_TRUE(ticks[static_cast<std::size_t>(i)].second);
    }
    element.Units = INCHES;
    // 40 mm is 1.5748 inches, and the text cuts the digits after the third instead of rounding
    // them.
    EXPECT_EQ(element.InfoLines().back(), "Physical Width: 1.574 inches");
    ticks = element.ScaleTicks(400);
    // In inches there is a tick each half inch, at 0, 12.7, 25.4 and 38.1 mm. The next, at 50.8,
    // is past the end. Half inches carry a false flag.
    ASSERT_EQ(ticks.size(), 4u);
    EXPECT_TRUE(ticks[0].second);
    EXPECT_FALSE(ticks[1].second);
    EXPECT_TRUE(ticks[2].second);
    EXPECT_FALSE(ticks[3].second);
    // Repeats the computation with its cast rather than naming 127, since the floating point
    // result may fall just below the whole number.
    EXPECT_EQ(ticks[1].first, static_cast<int>(12.7 / 40.0 * 400));
}

TEST(ImageElement, TickCountIsBoundedForAHugeObject)
{
    // 100000 pixels at 10 mm: a kilometre; the bar keeps at most one tick a pixel.
    TImageElement element(0xFFFFFF, 0, *Record(100000, 10, Calibration("calibration", "10", "10")));
    element.PhysicalWidthMode = 1;
    // Centimetre ticks over a kilometre would be about 100000 entries for a bar of 200 pixels. The
    // limit allows one per pixel and two more for the ends.
    EXPECT_LE(element.ScaleTicks(200).size(), 202u);
}

TEST(ImageElement, ScaleLineOfBothLayouts)
{
    TImageElement element(0xFFFFFF, 0, *Record(1000, 100, Calibration("calibration", "0.1", "0.1")));
    // Mode 2 is the grid's line. It reads "Fit to Slot" until a grid scale is set, and shows that
    // scale afterwards. Mode 1 ignores the grid scale and divides the width on paper by the
    // object's: 200 / 100 = 2.
    element.ScaleMode = 2;
    EXPECT_EQ(element.InfoLines(), std::vector<std::string>{"Fit to Slot"});
    element.GridScale = 1.5;
    EXPECT_EQ(element.InfoLines(), std::vector<std::string>{"Scale: 1:1.500"});
    element.ScaleMode = 1;
    element.SetWidth(200);  // 100 mm object at 200 mm
    EXPECT_EQ(element.InfoLines(), std::vector<std::string>{"Scale: 1:2.000"});
}

TEST(ImageElement, InformationLinesFollowThePrintedOrder)
{
    TImageElement element(0xFFFFFF, 0, *Record(10, 10));
    // The texts are set in a mixed order on purpose, since the output order must not depend on it.
    // The centre layer comes last, even after the scale line, and the accession number gets its
    // label when the lines are built.
    element.InfoTexts[II_TEETH_NUMBERS] = "teeth";
    element.InfoTexts[II_PATIENT_NAME] = "name";
    element.InfoTexts[II_ACCESSION_NUMBER] = "A1";
    element.InfoTexts[II_CENTER_LAYER] = "+1.0";
    element.InfoTexts[II_PATIENT_ID] = "id";
    element.ScaleMode = 2;
    EXPECT_EQ(element.InfoLines(),
              (std::vector<std::string>{"name", "id", "teeth", "Accession number: A1", "Fit to Slot", "+1.0"}));
}

TEST(ImageElement, FitToBoxWithNoRoomForTheImageTakesTheBox)
{
    TImageElement element(0xFFFFFF, 0, *Record(100, 100));
    // Six lines of text fill the box but for half a millimetre. No sensible picture fits in that,
    // so the element takes the box as it is instead of shrinking the width in proportion.
    for (int item : {0, 1, 2, 3, 4, 5}) element.InfoTexts[static_cast<std::size_t>(item)] = "text";
    TRecordingCanvas canvas;
    const double t = element.GetInfoTextHeight();
    element.FitToBox(canvas, 50.0, t + 0.5, 4.0);
    EXPECT_DOUBLE_EQ(element.Width, 50.0);
    EXPECT_DOUBLE_EQ(element.Height, t + 0.5);
}

TEST(ImageElement, FitToBoxKeepsTheImageProportions)
{
    TImageElement element(0xFFFFFF, 0, *Record(200, 100));
    TRecordingCanvas canvas;
    // The picture is twice as wide as high. A box of 100 by 100 allows 100 by 50. In the box of
    // 300 by 100 the full width would need a height of 150, so the height decides and the width
    // becomes 200.
    element.FitToBox(canvas, 100.0, 100.0, 4.0);  // limited by the width
    EXPECT_DOUBLE_EQ(element.Width, 100.0);
    EXPECT_DOUBLE_EQ(element.Height, 50.0);
    element.FitToBox(canvas, 300.0, 100.0, 4.0);  // limited by the height
    EXPECT_DOUBLE_EQ(element.Width, 200.0);
    EXPECT_DOUBLE_EQ(element.Height, 100.0);
}

TEST(ImageElement, DrawsLinesThenTheImageAtItsWidth)
{
    TImageElement element(0xFFFFFF, 0, *Record(200, 100, Calibration("calibration", "0.5", "0.5")));
    element.InfoTexts[II_PATIENT_NAME] = "name";
    // The new line needs room above the picture, so the height is brought up to date before
    // drawing.
    element.UpdateHeight();
    TRecordingCanvas canvas;
    element.Draw(canvas, 10, 20, 2.0, false);
    ASSERT_EQ(canvas.Lines, std::vector<std::string>{"name"});
    ASSERT_EQ(canvas.Pictures.size(), 1u);
    const TPrintRect picture = canvas.Pictures[0];
    EXPECT_EQ(picture.Left, 10);
    EXPECT_EQ(picture.Width(), 200);  // 100 mm at 2 px/mm
    EXPECT_EQ(picture.Height(), 100);
    // The picture starts below the one text line of 11 points. That is 3.88 mm, or 7.76 pixels at
    // 2 pixels per millimetre, cut to 7, so the top is 27.
    EXPECT_EQ(picture.Top, 20 + static_cast<int>(11 * 25.4 / 72.0 * 2.0));
    // Native size draws the picture at its own pixels.
    TRecordingCanvas native;
    element.Draw(native, 0, 0, 2.0, true);
    EXPECT_EQ(native.Pictures[0].Width(), 200);
    EXPECT_EQ(native.Pictures[0].Height(), 100);
}

TEST(WrappedText, BreaksAfterBlanksAtLineFeedsAndInsideLongWords)
{
    struct Case {
        const char* name;
        std::string text;
        int width;
        std::vector<std::string> lines;
    };
    // A blank stays at the end of the line it closes, while a line feed is dropped. A word longer
    // than the line is cut where the width ends, here after four characters at 40 pixels.
    const Case cases[] = {
        {"two words", "hello world", 80, {"hello ", "world"}},
        {"line feed", "ab\ncd", 200, {"ab", "cd"}},
        {"one long word", "abcdefghij", 40, {"abcd", "efgh", "ij"}},
        {"fits", "short", 200, {"short"}},
        {"empty", "", 100, {}},
    };
    for (const Case& c : cases) {
        TRecordingCanvas canvas;
        // The rectangle is one pixel high, so its bottom does not limit the text. The result is
        // the top plus 12 pixels a line: two lines end at 5 + 24 = 29, and an empty text ends at
        // its top.
        TPrintRect rect{0, 5, c.width, 6};
        const int bottom = DrawWrappedText(canvas, c.text, false, rect);
        EXPECT_EQ(canvas.Lines, c.lines) << c.name;
        EXPECT_EQ(bottom, c.lines.empty() ? 5 : 5 + 12 * static_cast<int>(c.lines.size())) << c.name;
        // The measuring call gets a rectangle and a canvas of its own. It must return the same
        // bottom as drawing does, or space reserved from it would not match the text.
        TRecordingCanvas measure;
        TPrintRect again{0, 5, c.width, 6};
        EXPECT_EQ(DrawWrappedText(measure, c.text, true, again), bottom) << c.name;
        EXPECT_TRUE(measure.Lines.empty()) << c.name;
    }
    TRecordingCanvas canvas;
    // Left and right are equal, so not even one character fits. The call has to return without
    // drawing instead of looking for a place to break.
    TPrintRect empty{10, 0, 10, 5};
    EXPECT_EQ(DrawWrappedText(canvas, "text", false, empty), 0);
    EXPECT_TRUE(canvas.Lines.empty());
}

TEST(TextElement, MeasureAddsOnePointToTheTextHeight)
{
    // The plain canvas (whatever canvas another test installed): a line is
    // the font height and a sixth.
    TTextElement element(0xFFFFFF, "Header");
    element.Font.Size = 12;
    double w = 0, h = 0;
    TPlainPrintCanvasFactory plain;
    element.Measure(&w, &h, plain);
    const double r = 11.811023622047244;
    const int font = static_cast<int>(12 * r * 25.4 / 72.0);
    const int line = font + font / 6;
    EXPECT_NEAR(h, line / r + 25.4 / 72.0, 1e-9);
    // The width of 100 mm goes through whole pixels: 1181.1 is cut to 1181, which is 99.99 mm.
    EXPECT_NEAR(w, static_cast<int>(100 * r) / r, 1e-9);
}
