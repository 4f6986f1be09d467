/*
 * Checks the drawing layer, the font style texts and the recording canvas against fixed numbers.
 * The layer tests set scale, rotation, pen or font on a tRecordingLayer, draw through its layer
 * and read back the integer operations that its canvas recorded. Each test builds its own objects,
 * so nothing carries over between tests, but settings do carry over from step to step inside one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "GraphicsTestSupport.h"
#include "graphics/GraphicsLayer.h"

TEST(GraphicsLayer, ScreenPenWidthAndTruncation)
{
    tRecordingLayer r;
    struct Case
    {
        double width, scale, factor, expected;
    } cases[] = {{0.4, 1, 1, 1.0}, {3, 0.5, 2, 3.0}, {2, 0.25, 1, 1.0}, {5, 2, 1.5, 15.0}};
    // The result is width times scale times factor, but at least 1: 5 * 2 * 1.5 gives 15, while 2
    // * 0.25 * 1 = 0.5 is raised to 1.
    for (const Case& c : cases) {
        r.layer.SetScale(c.scale, c.scale, 1);
        r.layer.SetLineWidthFactor(c.factor);
        EXPECT_DOUBLE_EQ(c.expected, r.layer.ScreenPenWidth(c.width));
    }

    r.layer.SetPenWidth(2.9);
    EXPECT_EQ(2, r.canvas.GetPenWidth());
    r.layer.SetPenWidth(1e9); // clamped for the canvas
    EXPECT_EQ(1000, r.canvas.GetPenWidth());
    r.layer.SetPenWidth(std::nan(""));
    EXPECT_EQ(0, r.canvas.GetPenWidth());
    r.layer.SetFontSize(12.7);
    EXPECT_EQ(12, r.layer.GetFontSize());
    r.layer.SetFontSize(1e12);
    EXPECT_EQ(1000, r.layer.GetFontSize());

    // The loop left scale 2 set, yet 10.9 comes out as 10: DrawLine takes canvas coordinates and
    // cuts them towards zero, so -0.5 gives 0 and -3.7 gives -3.
    r.layer.DrawLine(CGPoint(10.9, -0.5), CGPoint(-3.7, 1e300));
    ASSERT_EQ(1u, r.Ops().size());
    EXPECT_TRUE(SameLine(r.Ops()[0], 10, 0, -3, 1 << 30));
    // The box runs from 10 - 2.5 = 7.5 to 12.5, cut to 7 and 12.
    r.layer.DrawCircle(CGPoint(10, 10), 2.5);
    const TCanvasOp& e = r.Ops().back();
    EXPECT_EQ(TCanvasOp::EllipseOp, e.kind);
    EXPECT_EQ(7, e.x1);
    EXPECT_EQ(7, e.y1);
    EXPECT_EQ(12, e.x2);
    EXPECT_EQ(12, e.y2);
}

TEST(GraphicsLayer, ConversionsAndMirroredArc)
{
    tRecordingLayer r;
    r.layer.SetScale(2, 2, 1);
    r.layer.SetTranslation(CGPoint(), CGPoint(100, 50, 0));
    CGPoint s = r.layer.ImageToScreen(CGPoint(10, 20));
    EXPECT_EQ(120, s.x);
    EXPECT_EQ(90, s.y);
    CGPoint i = r.layer.ScreenToImage(s);
    EXPECT_NEAR(10, i.x, 1e-12);
    EXPECT_NEAR(20, i.y, 1e-12);
    CGPoint v;
    // A vector is scaled but not shifted: 4 / 2 = 2, with no trace of the (100, 50) translation.
    r.layer.ScreenVectorToImage(CGPoint(4, 4, 0), v);
    EXPECT_NEAR(2, v.x, 1e-12);
    EXPECT_NEAR(2, v.y, 1e-12);

    CGPoint c1(0, 0), c2(20, 20), a(20, 10), b(10, 0);
    r.layer.DrawArc(c1, c2, a, b);
    r.layer.SetRotation(0, std::numbers::pi);
    EXPECT_TRUE(r.layer.IsMirrored());
    r.layer.DrawArc(c1, c2, a, b);
    auto arcs = r.OpsOf(TCanvasOp::ArcOp);
    ASSERT_EQ(2u, arcs.size());
    EXPECT_EQ(20, arcs[0].x3);
    EXPECT_EQ(10, arcs[0].y3);
    EXPECT_EQ(10, arcs[1].x3); // radial points exchanged: the complementary arc
    EXPECT_EQ(0, arcs[1].y3);
    EXPECT_EQ(20, arcs[1].x4);

    r.layer.SetMeasureUnit("inch", 25.4);
    EXPECT_EQ("inch", r.layer.GetMeasureUnit());
    EXPECT_EQ(25.4, r.layer.GetUnitDivisor());
}

TEST(GraphicsLayer, WithoutCanvasDrawsNothing)
{
    CGraphicsLayer layer;
    EXPECT_EQ(nullptr, layer.GetCanvas());
    layer.SetPenWidth(3);
    layer.DrawLine(CGPoint(), CGPoint(5, 5));
    layer.DrawText(CGPoint(), "x");
    EXPECT_EQ(0, layer.GetTextWidth("abc"));
}

TEST(FontStyles, TextForms)
{
    EXPECT_EQ("bold;italic;underline;strikeout;", FontStylesToText({fsBold, fsItalic, fsUnderline, fsStrikeOut}));
    EXPECT_EQ("bold;underline;", FontStylesToText({fsUnderline, fsBold}));
    EXPECT_EQ("", FontStylesToText({}));

    struct Case
    {
        const char* text;
        TFontStyles expected;
    } cases[] = {
        {"italic;bold;", {fsBold, fsItalic}},
        {"Bold;", {}},
        {"underline", {fsUnderline}},
        {"bold ;italic;", {fsItalic}},     // a blank after the name matches nothing
        {"  bold;\titalic;", {fsBold, fsItalic}},
        {"bold;;italic", {fsBold}},        // two semicolons end the reading
        {"b\\old;", {fsBold}},             // escapes honoured
        {"wavy;strikeout;", {fsStrikeOut}},
        {"", {}},
    };
    for (const Case& c : cases) {
        // The set starts out filled so that each case also shows the reader replacing it: the
        // empty text must clear it, and "Bold;" clears it too because names are matched by case.
        TFontStyles styles{fsBold, fsItalic, fsUnderline};
        FontStylesFromText(c.text, styles);
        EXPECT_EQ(c.expected.Bits(), styles.Bits()) << c.text;
    }
}

TEST(RecordingCanvas, FixedMetricsAndFontHeight)
{
    CRecordingCanvas canvas;
    canvas.SetFontSize(10);
    EXPECT_EQ(13, canvas.TextHeight("x"));
    EXPECT_EQ(3 * 7, canvas.TextWidth("a\xC3\xA9z")); // three characters, one of two bytes
    EXPECT_EQ(-13, canvas.GetFontHeight());
    canvas.SetFontHeight(-16);
    EXPECT_EQ(12, canvas.GetFontSize());
}
