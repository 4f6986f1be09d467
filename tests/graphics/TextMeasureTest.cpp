/*
 * Checks text graphics and measuring lines through what they draw and report. Graphics are built
 * from XML, given their points on a recording layer, and then judged by the canvas operations that
 * layer has kept, by their getters and by the XML they write. A measuring line carries a text
 * graphic as its label, so the label tests rely on the frame, hit and drag behaviour that the text
 * tests pin down first. Locale and translation hook are process-wide state, and the test that
 * changes them puts them back.
 */
#include <gtest/gtest.h>

#include <clocale>

#include "GraphicsTestSupport.h"
#include "coretal/TranslationHook.h"
#include "graphics/GraphicMeasureLine.h"
#include "graphics/GraphicText.h"

namespace {

// One point is enough to complete a text. The text is set before the point is added, so the frame
// is already measured for it when the handles are drawn.
CSafePtr<CGraphicText, TOVGGraphPtr> NewText(tRecordingLayer& r, const std::string& text, CGPoint at)
{
    RegisterGraphicClasses();
    TOVGGraphPtr g = CreateGraphicFromXmlText("<graphic type=\"Text\"></graphic>");
    g->SetText(text);
    g->AddPoint(r.layer, at);
    CSafePtr<CGraphicText, TOVGGraphPtr> t;
    t = g;
    return t;
}

} // namespace

TEST(GraphicText, FontFollowsTheZoom)
{
    // The font size is size times scale, rounded to the nearest whole number: 10 x 0.15 = 1.5
    // gives 2, while 11 x 0.95 = 10.45 gives 10. The last case shows the upper bound of 1000.
    struct Case
    {
        double size, scale;
        int expected;
    } cases[] = {{10, 2.5, 25}, {10, 0.15, 2}, {11, 0.95, 10}, {10, 1, 10}, {1e9, 1, 1000}};
    for (const Case& c : cases) {
        tRecordingLayer r;
        auto t = NewText(r, "abc", CGPoint(5, 5));
        t->SetFontSize(c.size);
        r.layer.SetScale(c.scale, c.scale, 1);
        // Drops what creating the text recorded, so the single text operation counted below comes
        // from Draw.
        r.canvas.Clear();
        t->Draw(r.layer);
        auto texts = r.OpsOf(TCanvasOp::TextOp);
        ASSERT_EQ(1u, texts.size());
        EXPECT_EQ(c.expected, texts[0].font.size) << c.size << " at " << c.scale;
    }
}

TEST(GraphicText, CreationSelectionFrameAndDrag)
{
    tRecordingLayer r;
    // Set before the text is created, because a new text takes its font styles and colour from the
    // canvas.
    r.canvas.SetFontStyles({fsBold});
    r.canvas.SetFontColor(0x123456);
    auto t = NewText(r, "abcd", CGPoint(100, 50));
    EXPECT_TRUE(t->IsComplete());
    EXPECT_TRUE(t->IsSelected());
    EXPECT_EQ("Sans", t->GetFontName());
    EXPECT_EQ(10, t->GetFontSize());
    EXPECT_EQ(0x123456u, t->GetPenColor());
    EXPECT_TRUE(t->GetFontStyles().Contains(fsBold));
    // 10 pt: 13 pixels high, four characters of 7 pixels
    EXPECT_EQ(128, t->GetSecondPoint().x);
    EXPECT_EQ(63, t->GetSecondPoint().y);

    // The handles were recorded while the text was created. They are 4 x 4 squares whose top left
    // corner lies on a frame corner, so the right ones run from 128 to 132, outside the frame.
    auto squares = r.OpsOf(TCanvasOp::RectangleOp);
    ASSERT_EQ(4u, squares.size());
    int expected[4][4] = {{100, 50, 104, 54}, {128, 50, 132, 54}, {100, 63, 104, 67}, {128, 63, 132, 67}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(expected[i][0], squares[i].x1);
        EXPECT_EQ(expected[i][1], squares[i].y1);
        EXPECT_EQ(expected[i][2], squares[i].x2);
        EXPECT_EQ(expected[i][3], squares[i].y2);
        EXPECT_EQ(clRed, squares[i].brush.color);
    }
    EXPECT_TRUE(t->IsHit(r.layer, CGPoint(128, 63))); // border included
    EXPECT_FALSE(t->IsHit(r.layer, CGPoint(129, 63)));
    EXPECT_FALSE(t->IsHit(r.layer, CGPoint(99, 50)));

    // 2 stands for a grab of the body; a graphic that cannot be grabbed gives 0, as the hidden
    // text does below. The grab point matters only as an origin: from (110, 55) to (120, 60) is a
    // shift of (10, 5), which takes the text from (100, 50) to (110, 55).
    EXPECT_EQ(2, t->BeginDrag(r.layer, CGPoint(110, 55)));
    r.canvas.Clear();
    EXPECT_TRUE(t->Drag(r.layer, CGPoint(120, 60)));
    EXPECT_EQ(110, t->GetFirstPoint().x);
    EXPECT_EQ(55, t->GetFirstPoint().y);
    // Drag draws two boxes: the XOR box at the old x of 100 once more, which wipes it, then the
    // one at the new x of 110.
    auto boxes = r.OpsOf(TCanvasOp::RectangleOp);
    ASSERT_EQ(2u, boxes.size());
    EXPECT_EQ(pmXor, boxes[0].pen.mode);
    EXPECT_EQ(100, boxes[0].x1);
    EXPECT_EQ(110, boxes[1].x1);
    r.canvas.Clear();
    t->Draw(r.layer); // only the box while dragging
    EXPECT_TRUE(r.OpsOf(TCanvasOp::TextOp).empty());
    EXPECT_TRUE(t->EndDrag(r.layer));
    // Without a running drag the call is refused and moves nothing; the x of 111 expected further
    // down depends on that.
    EXPECT_FALSE(t->Drag(r.layer, CGPoint(0, 0)));
    t->BeginMove();
    EXPECT_FALSE(t->MoveBy(r.layer, CGPoint(1, 1), 1));
    EXPECT_TRUE(t->MoveBy(r.layer, CGPoint(1, 1), 2));
    EXPECT_EQ(111, t->GetFirstPoint().x);
    t->EndMove();

    // hidden: never hit, never selected
    t->Hide();
    // After the move the frame runs from (111, 56) to (139, 69), so this point lies inside it and
    // the miss is due to hiding alone.
    EXPECT_FALSE(t->IsHit(r.layer, CGPoint(115, 60)));
    EXPECT_FALSE(t->SelectAt(r.layer, CGPoint(115, 60)));
    EXPECT_EQ(0, t->BeginDrag(r.layer, CGPoint(115, 60)));
}

TEST(GraphicText, XmlForms)
{
    RegisterGraphicClasses();
    // The font colour keeps its 0X prefix and eight digits when written back. In the text, a hex
    // escape swallows every hex digit after it, so the character following one must not be 0-9 or
    // a-f.
    TOVGGraphPtr g = CreateGraphicFromXmlText(
        "<graphic type=\"Text\"><Attribute name=\"start_x\">12</Attribute><Attribute name=\"start_y\">0</Attribute>"
        "<Attribute name=\"font\">Serif</Attribute><Attribute name=\"size\">14</Attribute>"
        "<Attribute name=\"font_color\">0X00FF0000</Attribute><Attribute name=\"font_styles\">bold;italic;</Attribute>"
        "<Attribute name=\"text\">R\xC3\xB6ntgen &amp; \xC2\xB0</Attribute></graphic>");
    CSafePtr<CGraphicText, TOVGGraphPtr> t;
    t = g;
    ASSERT_TRUE(t.IsValid());
    EXPECT_TRUE(t->IsComplete()); // row 0 is a place like any other
    EXPECT_EQ("Serif", t->GetFontName());
    EXPECT_EQ(0x00FF0000u, t->GetPenColor());
    EXPECT_EQ("R\xC3\xB6ntgen & \xC2\xB0", t->GetText());
    tXmlTreeNodePtr e = t->WriteXml();
    EXPECT_EQ("bold;italic;", Attr(e, "font_styles"));
    EXPECT_EQ("0X00FF0000", Attr(e, "font_color"));
    EXPECT_EQ("14", Attr(e, "size"));

    // With no start point the text stays incomplete, and the font and text given here are not
    // kept: they are written back empty, with size 0.
    TOVGGraphPtr unset = CreateGraphicFromXmlText(
        "<graphic type=\"Text\"><Attribute name=\"font\">Serif</Attribute><Attribute name=\"text\">x</Attribute></graphic>");
    t = unset;
    EXPECT_FALSE(t->IsComplete());
    EXPECT_EQ("", t->GetFontName());
    e = t->WriteXml();
    EXPECT_EQ("", Attr(e, "font"));
    EXPECT_EQ("", Attr(e, "text"));
    EXPECT_EQ("0", Attr(e, "size"));
}

namespace {

// Draws the line as a user would: click, move, click. The second click finishes the line and makes
// its label, provided the two ends differ.
CSafePtr<CGraphicMeasureLine, TOVGGraphPtr> DrawMeasureLine(tRecordingLayer& r, CGPoint a, CGPoint b)
{
    RegisterGraphicClasses();
    TOVGGraphPtr g = CreateGraphicFromXmlText("<graphic type=\"MeasureLine\"></graphic>");
    g->CreateClick(r.layer, a, nullptr);
    g->CreateMove(r.layer, b);
    g->CreateClick(r.layer, b, nullptr);
    CSafePtr<CGraphicMeasureLine, TOVGGraphPtr> m;
    m = g;
    return m;
}

// Follows the snprintf convention: the result is the full length without the terminator, even if
// the buffer is null or too short. "mm" returns 10, and a buffer of 4 receives "Mil".
int TranslateUnits(const char* source, char* buffer, int size)
{
    std::string s = source;
    std::string t = s == "mm" ? "Millimeter" : s == "inch" ? "Zoll" : s;
    if (buffer && size > 0) {
        std::snprintf(buffer, static_cast<std::size_t>(size), "%s", t.c_str());
    }
    return static_cast<int>(t.size());
}

} // namespace

TEST(GraphicMeasureLine, LabelTexts)
{
    // The number is length x pixelWidth / divisor: 250 x 0.1 / 25.4 = 0.984, shown as 0.98.
    // Calibrated lengths start with "=", others with "~". The unit is compared exactly: "mm" gets
    // one decimal, while "MM" is labelled as inch with two.
    struct Case
    {
        double length, pixelWidth;
        const char* unit;
        double divisor;
        bool calibrated;
        const char* expected;
    } cases[] = {
        {250, 0.1, "mm", 1.0, true, "=25.0 mm"},     {250, 0.1, "inch", 25.4, false, "~0.98 inch"},
        {100, 0.254, "inch", 25.4, false, "~1.00 inch"}, {100, 0.254, "mm", 1.0, false, "~25.4 mm"},
        {100, 0.0, "mm", 1.0, false, "~0.0 mm"},      {100, 0.0, "mm", 1.0, true, "=0.0 mm"},
        {100, 0.1, "MM", 1.0, true, "=10.00 inch"},
    };
    for (const Case& c : cases) {
        tRecordingLayer r;
        r.layer.SetPixelWidth(c.pixelWidth);
        r.layer.SetPixelHeight(99); // a horizontal line measures with the pixel width
        r.layer.SetMeasureUnit(c.unit, c.divisor);
        auto m = DrawMeasureLine(r, CGPoint(10, 10), CGPoint(10 + c.length, 10));
        m->SetCalibrated(c.calibrated);
        EXPECT_EQ(c.expected, m->GetLabelText(r.layer)) << c.length << " " << c.unit;
    }
    // y distances measure with the pixel height
    tRecordingLayer v;
    v.layer.SetPixelWidth(0.1);
    v.layer.SetPixelHeight(0.2);
    auto diagonal = DrawMeasureLine(v, CGPoint(10, 10), CGPoint(40, 30)); // 30 x 0.1 by 20 x 0.2: 3 by 4 mm
    EXPECT_EQ("~5.0 mm", diagonal->GetLabelText(v.layer));
    // the unit word is translated; numbers keep their point under any locale
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because the string setlocale returns may be overwritten by the next call.
    std::string saved = old ? old : "C";
    // This locale writes a decimal comma, so a number formatted by locale would read "25,0".
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    SetTranslationHook(TranslateUnits);
    tRecordingLayer r;
    r.layer.SetPixelWidth(0.1);
    auto m = DrawMeasureLine(r, CGPoint(10, 10), CGPoint(260, 10));
    EXPECT_EQ("~25.0 Millimeter", m->GetLabelText(r.layer));
    // Later tests expect the untranslated "mm". The check above is an EXPECT, which does not leave
    // the test on failure, so both resets still run.
    SetTranslationHook(nullptr);
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(GraphicMeasureLine, LabelCreationSelectionAndDrags)
{
    tRecordingLayer r;
    r.layer.SetPixelWidth(0.1);
    r.layer.SetPixelHeight(0.1);
    r.layer.SetFontScale(2.05);
    // Bold on the canvas would pass to a plain text; the label must come out without it.
    r.canvas.SetFontStyles({fsBold});
    auto m = DrawMeasureLine(r, CGPoint(10, 10), CGPoint(10, 210));
    ASSERT_TRUE(m->GetLabel().IsValid());
    CSafePtr<CGraphicText, TOVGGraphPtr> label;
    label = m->GetLabel();
    EXPECT_EQ(10, label->GetFirstPoint().x); // the midpoint
    EXPECT_EQ(110, label->GetFirstPoint().y);
    // 20.5 would round to 21; the font scale truncates, unlike the zoom.
    EXPECT_EQ(20, label->GetFontSize()); // 10 x 2.05, truncated
    EXPECT_TRUE(label->GetFontStyles().Empty());
    EXPECT_FALSE(label->IsTextEditable());
    EXPECT_EQ("~20.0 mm", label->GetText());
    EXPECT_TRUE(m->IsFullySelected());

    // a click on the label selects the label alone
    m->Unselect(r.layer);
    m->Draw(r.layer);
    // This point is 50 pixels to the right of the line, so it can hit nothing but the label frame,
    // which starts at (10, 110).
    EXPECT_TRUE(m->SelectAt(r.layer, CGPoint(60, 115)));
    EXPECT_FALSE(m->IsFullySelected());
    EXPECT_EQ(label.Get(), m->GetSelectedPart().Get());
    m->Unselect(r.layer);
    // One pixel beside the line still hits it, and selecting the line takes the label along.
    EXPECT_TRUE(m->SelectAt(r.layer, CGPoint(11, 50)));
    EXPECT_TRUE(m->IsFullySelected());

    // drag an end handle: the label stays, its number follows
    m->Draw(r.layer);
    // 3 is the grab of this end handle. The line grows to 300 pixels, 30.0 mm, but the label keeps
    // its y of 110 instead of going to the new midpoint at 160.
    EXPECT_EQ(3, m->BeginDrag(r.layer, CGPoint(10, 210)));
    m->Drag(r.layer, CGPoint(10, 310));
    m->EndDrag(r.layer);
    EXPECT_EQ(110, label->GetFirstPoint().y);
    EXPECT_EQ("~30.0 mm", label->GetText());
    // drag the body with the label selected: both move, the text stays
    EXPECT_EQ(2, m->BeginDrag(r.layer, CGPoint(11, 50)));
    m->Drag(r.layer, CGPoint(16, 60));
    m->EndDrag(r.layer);
    EXPECT_EQ(15, label->GetFirstPoint().x);
    EXPECT_EQ(120, label->GetFirstPoint().y);
    EXPECT_EQ(15, m->GetFirstPoint().x);
    EXPECT_EQ(20, m->GetFirstPoint().y);

    m->SetPenWidth(7);
    m->SetPenColor(0x00AA00);
    EXPECT_EQ(0x00AA00u, label->GetPenColor());

    // written twice: one label element; read back with its label
    tXmlTreeNodePtr e = m->WriteXml();
    // Called before e is examined: a write that added its label to a kept node would show up there
    // as a second one.
    m->WriteXml();
    int labels = 0;
    for (std::size_t i = 0; i < e->GetChildCount(); ++i)
        if (e->GetChildAt(i)->AttributeValue("type") == "MeasureText")
            ++labels;
    EXPECT_EQ(1, labels);
    TOVGGraphPtr again = CreateGraphicFromXmlText(e->GetXml());
    CSafePtr<CGraphicMeasureLine, TOVGGraphPtr> m2;
    m2 = again;
    ASSERT_TRUE(m2.IsValid());
    EXPECT_TRUE(m2->GetLabel().IsValid());
    // Comparing the whole XML also covers the label's moved position and the colour set above.
    EXPECT_EQ(e->GetXml(), m2->WriteXml()->GetXml());

    // a second click on the start point makes no label
    RegisterGraphicClasses();
    TOVGGraphPtr g = CreateGraphicFromXmlText("<graphic type=\"MeasureLine\"></graphic>");
    g->CreateClick(r.layer, CGPoint(5, 5), nullptr);
    g->CreateClick(r.layer, CGPoint(5, 5), nullptr);
    m2 = g;
    EXPECT_FALSE(m2->GetLabel().IsValid());
    // No label gives an empty text, unlike a pixel width of zero, which still gives "~0.0 mm".
    EXPECT_EQ("", m2->GetLabelText(r.layer));
}
