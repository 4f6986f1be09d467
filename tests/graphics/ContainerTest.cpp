/*
 * Exercises the graphics container through scripted clicks on a recording layer and checks what
 * can be seen from outside: the XML document, the recorded canvas operations, the selection, the
 * notices and the undo history. The fixture supplies the layer, the container and a log of
 * notices, and its helpers add finished lines and texts. Within a test the steps build on one
 * another, so an expected count or order depends on the calls before it. The undo name tables are
 * tested on their own, without a container.
 */
#include <gtest/gtest.h>

#include <utility>

#include "GraphicsTestSupport.h"
#include "coretal/Clock.h"
#include "coretal/UndoTimeStamp.h"
#include "graphics/GraphicContainer.h"
#include "graphics/GraphicLine.h"

namespace {

const char* kLineTemplate = "<graphic type=\"Line\"></graphic>";

// GoogleTest constructs a new fixture for each TEST_F, so every test begins with its own container
// and an empty notice log.
struct tContainerFixture : public ::testing::Test
{
    tRecordingLayer r;
    CGraphicContainer container;
    std::vector<std::pair<int, std::string>> notices;

    tContainerFixture()
    {
        // The text is copied into a std::string, so an entry stays readable after the callback
        // returns. Tests clear the log just before the step they want to observe.
        container.SetNotifyHandler([this](int code, const char* text) { notices.emplace_back(code, text); });
    }
    // Two clicks complete a line. It is left current but not selected, a difference the selection
    // and pen tests rely on. Each call also leaves one "draw line" record in the undo history,
    // because AddNewGraphic records the creation.
    TOVGGraphPtr Line(CGPoint a, CGPoint b)
    {
        TOVGGraphPtr g = container.AddNewGraphic(r.layer, kLineTemplate);
        g->CreateClick(r.layer, a, nullptr);
        g->CreateClick(r.layer, b, nullptr);
        container.SetCurrent(g);
        g->Unselect(r.layer);
        return g;
    }
    TOVGGraphPtr Text(CGPoint at, const std::string& text)
    {
        TOVGGraphPtr g = container.AddNewGraphic(r.layer, "<graphic type=\"Text\"></graphic>");
        g->SetText(text);
        g->CreateClick(r.layer, at, nullptr);
        g->Unselect(r.layer);
        return g;
    }
    std::string LastUndoName()
    {
        std::string name = "<none>";
        container.GetLastUndoName(name);
        return name;
    }
};

// Counts direct children only. A graphic nested inside another graphic is not included, and
// neither are the Attribute elements of a layer when the name asked for is "graphic".
int CountChildren(const tXmlTreeNodePtr& node, const std::string& name)
{
    int n = 0;
    for (std::size_t i = 0; i < node->GetChildCount(); ++i)
        if (node->GetChildAt(i)->GetName() == name)
            ++n;
    return n;
}


TEST_F(tContainerFixture, NewDocumentAndRepeatedWrites)
{
    // Even an empty container writes its four layers in a fixed order. Only measure and implant
    // carry calibration values, which are 0 until the container is calibrated.
    tXmlTreeNodePtr doc = container.WriteXml();
    EXPECT_EQ("<overlay_graphics>"
              "<layer name=\"default\"><Attribute name=\"visible\">1</Attribute></layer>"
              "<layer name=\"measure\"><Attribute name=\"visible\">1</Attribute>"
              "<Attribute name=\"calibrated\">0</Attribute><Attribute name=\"pixel_width\">0</Attribute>"
              "<Attribute name=\"pixel_height\">0</Attribute></layer>"
              "<layer name=\"implant\"><Attribute name=\"visible\">1</Attribute>"
              "<Attribute name=\"calibrated\">0</Attribute><Attribute name=\"pixel_width\">0</Attribute>"
              "<Attribute name=\"pixel_height\">0</Attribute></layer>"
              "<layer name=\"marker\"><Attribute name=\"visible\">1</Attribute></layer>"
              "</overlay_graphics>",
              [&] {
                  std::string x = doc->GetXml();
                  std::string flat;
                  bool inTag = false;
                  for (char c : x) { // drop the indentation between elements
                      if (c == '<')
                          inTag = true;
                      // Spaces inside a tag are kept, so "<layer name=" survives, while newlines
                      // and spaces outside tags go. Spaces in element text would be lost too,
                      // which does not matter here because the values are single digits.
                      if (inTag || (c != '\n' && c != ' '))
                          flat += c;
                      if (c == '>')
                          inTag = false;
                  }
                  return flat;
              }());

    TOVGGraphPtr a = Line(CGPoint(10, 10), CGPoint(40, 50));
    std::string once = container.WriteXml()->GetXml();
    // Writing again without a change must give identical text, so a repeated save neither
    // duplicates elements nor reorders them.
    EXPECT_EQ(once, container.WriteXml()->GetXml());
    EXPECT_EQ(doc.Get(), container.WriteXml().Get()); // the same document, updated in place
    TOVGGraphPtr b = Line(CGPoint(60, 60), CGPoint(70, 90));
    tXmlTreeNodePtr def = doc->GetChildByAttribute("layer", "name", "default");
    container.WriteXml();
    ASSERT_EQ(2, CountChildren(def, "graphic"));
    // The layer also holds its "visible" attribute element, so the new graphic is looked up as the
    // last child, not by its number among the graphics. It must be the very node the graphic
    // refers to, not a copy.
    EXPECT_EQ(b->GetXmlNode().Get(), def->GetChildAt(def->GetChildCount() - 1).Get());
    // The point is changed through the returned reference, with no call that tells the container.
    // The next write must still pick up the new value, so it has to read the graphic's current
    // state.
    a->GetFirstPoint().x = 11;
    container.WriteXml();
    EXPECT_EQ("11", Attr(def->GetChild("graphic", 0), "start_x"));
}

TEST_F(tContainerFixture, ReadsLayersCalibrationAndKeepsUnknownTypes)
{
    // Set before loading, because the document below has no marker layer: the load must leave this
    // setting as it was instead of resetting it to visible.
    container.SetMarkersVisible(false);
    EXPECT_TRUE(container.SetXmlText(
        "<overlay_graphics><layer name=\"measure\"><Attribute name=\"visible\">0</Attribute>"
        "<Attribute name=\"calibrated\">1</Attribute><Attribute name=\"pixel_width\">0.1</Attribute>"
        "<Attribute name=\"pixel_height\">0.2abc</Attribute>"
        "<graphic type=\"MeasureLine\"><Attribute name=\"start_x\">1</Attribute><Attribute name=\"start_y\">1</Attribute>"
        "<Attribute name=\"end_x\">9</Attribute><Attribute name=\"end_y\">1</Attribute></graphic>"
        "<graphic type=\"Teapot\"><Attribute name=\"spout\">1</Attribute></graphic>"
        "<graphic type=\"Line\"><Attribute name=\"start_x\">1</Attribute><Attribute name=\"start_y\">1</Attribute>"
        "<Attribute name=\"end_x\">9</Attribute><Attribute name=\"end_y\">1</Attribute></graphic>"
        "</layer><layer name=\"odd\"><Attribute name=\"visible\">0</Attribute></layer></overlay_graphics>"));
    EXPECT_TRUE(container.calibrated);
    EXPECT_EQ(0.1, container.pixelWidth);
    // The number is read up to the first character that does not fit, so "0.2abc" gives 0.2.
    EXPECT_EQ(0.2, container.pixelHeight);
    EXPECT_FALSE(container.GetMeasurementsVisible());
    EXPECT_FALSE(container.GetDrawingsVisible()); // "odd" layers govern the drawings
    EXPECT_FALSE(container.GetMarkersVisible());  // no marker layer: kept
    EXPECT_TRUE(container.GetImplantsVisible());
    // The measuring line and the plain line are loaded. The unknown type creates no graphic but
    // leaves one entry in the load report that names it.
    ASSERT_EQ(2u, container.GetGraphics().size());
    ASSERT_EQ(1u, container.GetLoadReport().size());
    EXPECT_NE(std::string::npos, container.GetLoadReport()[0].find("Teapot"));

    tXmlTreeNodePtr doc = container.WriteXml();
    tXmlTreeNodePtr measure = doc->GetChildByAttribute("layer", "name", "measure");
    tXmlTreeNodePtr def = doc->GetChildByAttribute("layer", "name", "default");
    // the line read under "measure" is written under "default" only; the unknown type stays
    EXPECT_EQ(2, CountChildren(measure, "graphic"));
    EXPECT_EQ(1, CountChildren(def, "graphic"));
    // The unknown element also keeps its position: it is still the second graphic of the layer,
    // after the measuring line.
    EXPECT_EQ("Teapot", measure->GetChild("graphic", 1)->AttributeValue("type"));
    // Calibration belongs to the container as a whole, so the values read from the measure layer
    // are also written to the implant layer, which the loaded document did not have.
    EXPECT_EQ("1", Attr(doc->GetChildByAttribute("layer", "name", "implant"), "calibrated"));
    EXPECT_EQ("0.1", Attr(doc->GetChildByAttribute("layer", "name", "implant"), "pixel_width"));
    // first the layers that were read, then the new ones
    EXPECT_EQ("measure", doc->GetChild("layer", 0)->AttributeValue("name"));
}

TEST_F(tContainerFixture, UnparsableTextIsReportedAndKept)
{
    // A line exists before the failed load, which shows that unparsable text still replaces the
    // old content: the graphics go, the raw text is kept and the report gets an entry. The next
    // successful load clears the kept text.
    Line(CGPoint(10, 10), CGPoint(40, 50));
    EXPECT_FALSE(container.SetXmlText("<overlay_graphics><layer"));
    EXPECT_TRUE(container.GetGraphics().empty());
    EXPECT_EQ("<overlay_graphics><layer", container.GetUnparsedText());
    EXPECT_FALSE(container.GetLoadReport().empty());
    EXPECT_TRUE(container.SetXmlText("<overlay_graphics/>"));
    EXPECT_EQ("", container.GetUnparsedText());

    // a document inside another element
    tXmlTreeNodePtr image(new CXmlTreeNode("image"));
    // The element handed over is not itself an overlay_graphics element, so writing has to create
    // that element as its child.
    container.ReadXml(image);
    container.WriteXml();
    EXPECT_TRUE(image->GetChild("overlay_graphics").IsValid());
}

TEST_F(tContainerFixture, DrawOrderFollowsLayerVisibility)
{
    // The measuring line is added before the plain line, so list order and grouped order give
    // opposite results. The two are told apart by height: the recorded y is 100 for the
    // measurement and 10 for the drawing.
    TOVGGraphPtr m = container.AddNewGraphic(r.layer, "<graphic type=\"MeasureLine\"></graphic>");
    m->CreateClick(r.layer, CGPoint(0.5, 100.5), nullptr);
    m->CreateClick(r.layer, CGPoint(100.5, 100.5), nullptr);
    Line(CGPoint(0.5, 10.5), CGPoint(50.5, 10.5));
    r.canvas.Clear();
    container.Draw(r.layer);
    auto lines = r.OpsOf(TCanvasOp::LineOp);
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ(100, lines[0].y1); // list order
    EXPECT_EQ(10, lines[1].y1);

    // There are no implants here, yet hiding that layer changes how the rest is drawn. The
    // recorded heights turn from 100, 10 into 10, 100.
    container.SetImplantsVisible(false); // grouped passes: drawings before measurements
    r.canvas.Clear();
    container.Draw(r.layer);
    lines = r.OpsOf(TCanvasOp::LineOp);
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ(10, lines[0].y1);
    EXPECT_EQ(100, lines[1].y1);

    container.SetMeasurementsVisible(false);
    // Visibility of a layer reaches its graphics: the measuring line itself now reports that it is
    // hidden, and drawing yields one line and no text.
    EXPECT_FALSE(m->IsVisible());
    r.canvas.Clear();
    container.Draw(r.layer);
    EXPECT_EQ(1u, r.OpsOf(TCanvasOp::LineOp).size());
    EXPECT_TRUE(r.OpsOf(TCanvasOp::TextOp).empty());
    EXPECT_TRUE(container.HasGraphics());
}

TEST_F(tContainerFixture, SelectionAndNotices)
{
    // The two diagonals cross at (50, 50), so the point hits both and the stacking order has to
    // decide.
    TOVGGraphPtr first = Line(CGPoint(0, 0), CGPoint(100, 100));
    TOVGGraphPtr second = Line(CGPoint(0, 100), CGPoint(100, 0));
    // Creating graphics sends notices as well, so the log is emptied to observe the selection
    // alone.
    notices.clear();
    TOVGGraphPtr hit = container.SelectAt(r.layer, CGPoint(50, 50));
    EXPECT_EQ(second.Get(), hit.Get()); // the one on top
    EXPECT_EQ(second.Get(), container.GetCurrent().Get());
    EXPECT_FALSE(first->IsSelected());
    EXPECT_TRUE(notices.empty());

    // A miss while something is selected clears both the selection and the current graphic, and
    // sends two notices. Compare the miss further down, where nothing is selected.
    TOVGGraphPtr none = container.SelectAt(r.layer, CGPoint(300, 5));
    EXPECT_FALSE(none.IsValid());
    EXPECT_FALSE(container.GetCurrent().IsValid());
    ASSERT_EQ(2u, notices.size());
    EXPECT_EQ(100, notices[0].first);
    EXPECT_EQ("Graphics objects UnSelected", notices[1].second);
    notices.clear();
    // SetCurrent does not select. With a current but unselected graphic, a miss changes nothing
    // and sends no notice.
    container.SetCurrent(first);
    container.SelectAt(r.layer, CGPoint(300, 5));
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(first.Get(), container.GetCurrent().Get()); // unchanged without a selection

    // a text under a later line wins as soon as it is reached
    TOVGGraphPtr text = Text(CGPoint(200, 200), "label");
    text->Draw(r.layer);
    // This line passes through (210, 205), a point that also lies on the text, and being added
    // later it is above the text.
    TOVGGraphPtr over = Line(CGPoint(190, 205), CGPoint(260, 205));
    EXPECT_EQ(text.Get(), container.SelectAt(r.layer, CGPoint(210, 205)).Get());
    EXPECT_FALSE(over->IsSelected());
    EXPECT_TRUE(container.IsAnySelectedHit(r.layer, CGPoint(210, 205)));
    // IsAnyHit does not depend on the selection: it reports the crossing lines although the text
    // is the graphic that was just selected.
    EXPECT_TRUE(container.IsAnyHit(r.layer, CGPoint(50, 50)));
    EXPECT_FALSE(container.IsAnyHit(r.layer, CGPoint(500, 500)));

    // hidden graphics are never selected
    container.UnselectAll(r.layer);
    // The selection is cleared first, so the following checks depend on visibility alone. Both
    // points were hits a moment ago.
    container.SetDrawingsVisible(false);
    EXPECT_FALSE(container.SelectAt(r.layer, CGPoint(50, 50)).IsValid());
    EXPECT_FALSE(container.IsAnyHit(r.layer, CGPoint(210, 205)));
}

TEST_F(tContainerFixture, CreateRecordsAndIncompleteGraphics)
{
    notices.clear();
    // The undo record and the notice are made when the graphic is added, before its first click. A
    // drawing that is never finished therefore still has a record.
    TOVGGraphPtr g = container.AddNewGraphic(r.layer, kLineTemplate);
    ASSERT_TRUE(g.IsValid());
    EXPECT_EQ(g.Get(), container.GetCurrent().Get());
    EXPECT_EQ("draw line", LastUndoName());
    ASSERT_EQ(1u, notices.size());
    EXPECT_EQ(101, notices[0].first);
    EXPECT_EQ("", notices[0].second);

    // An unknown type gives an invalid handle and adds no record, so the count stays at 1, but it
    // does clear the current graphic.
    EXPECT_FALSE(container.AddNewGraphic(r.layer, "<graphic type=\"Teapot\"/>").IsValid());
    EXPECT_FALSE(container.GetCurrent().IsValid());
    EXPECT_EQ(1u, container.GetUndoCount());
    EXPECT_TRUE(container.AddNewGraphic(r.layer, "<graphic type=\"Line\"><graphic type=\"Arrow\" "
                                                 "name=\"end_image\"></graphic></graphic>")
                    .IsValid());
    EXPECT_EQ("draw line", LastUndoName()); // the arrow tool draws a line
    container.Undo();

    // the graphic being drawn goes, not an older incomplete one
    TOVGGraphPtr drawing = container.AddNewGraphic(r.layer, kLineTemplate);
    // One click of the two a line needs leaves it incomplete. The list now holds two incomplete
    // lines: g, which never got a click, and this one, which is current.
    drawing->CreateClick(r.layer, CGPoint(5, 5), nullptr);
    EXPECT_TRUE(container.RemoveIncomplete());
    ASSERT_EQ(1u, container.GetGraphics().size());
    EXPECT_EQ(g.Get(), container.GetGraphics().front().Get());
    EXPECT_TRUE(container.RemoveIncomplete()); // then the last incomplete one
    // With both incomplete lines gone there is nothing left to remove, and the result turns false.
    EXPECT_FALSE(container.RemoveIncomplete());
    EXPECT_TRUE(container.Undo()); // its record stays and reverts nothing
    EXPECT_FALSE(container.FinishCurrent(r.layer));
}

TEST_F(tContainerFixture, UndoHistoryAbUndoC)
{
    // Time moves only when the test advances it. A stamp taken later thus still equals the one
    // stored with record B, where a running clock could give a different value.
    CManualClock clock;
    TOVGGraphPtr a = Line(CGPoint(10, 10), CGPoint(40, 50)); // record A
    clock.Advance(std::chrono::nanoseconds(10));
    TOVGGraphPtr b = Line(CGPoint(60, 60), CGPoint(90, 80)); // record B
    std::int64_t stamp = 0;
    ASSERT_TRUE(container.GetLastUndoTimeStamp(stamp));
    EXPECT_EQ(UndoTimeStamp(), stamp); // the clock every undo history reads
    EXPECT_TRUE(container.Undo());     // B: the line goes
    EXPECT_EQ(1u, container.GetGraphics().size());
    clock.Advance(std::chrono::nanoseconds(10));
    TOVGGraphPtr c = Line(CGPoint(5, 90), CGPoint(30, 95)); // C drops B
    // After B is undone the new record takes its place, so the history holds A and C: two records,
    // not three.
    EXPECT_EQ(2u, container.GetUndoCount());
    EXPECT_TRUE(container.Undo()); // C
    EXPECT_TRUE(container.Undo()); // A
    EXPECT_TRUE(container.GetGraphics().empty());
    // With every record undone, Undo returns false and the name query leaves its argument as it
    // was. The time stamp query does the same once the history is cleared, which is why both
    // variables start with recognizable values.
    EXPECT_FALSE(container.Undo());
    std::string name = "untouched";
    EXPECT_FALSE(container.GetLastUndoName(name));
    EXPECT_EQ("untouched", name);
    container.ClearUndo();
    stamp = 42;
    EXPECT_FALSE(container.GetLastUndoTimeStamp(stamp));
    EXPECT_EQ(42, stamp);
}

TEST_F(tContainerFixture, DeleteAndUndoPutsGraphicsBackInOrder)
{
    std::vector<TOVGGraphPtr> lines;
    // Five horizontal lines at heights 10, 30, 50, 70 and 90. The document is written once before
    // deleting, so the later counts show that elements are taken out of it and put back.
    for (int i = 0; i < 5; ++i)
        lines.push_back(Line(CGPoint(10, 10 + 20 * i), CGPoint(90, 10 + 20 * i)));
    container.WriteXml();
    lines[0]->Select(r.layer);
    lines[2]->Select(r.layer);
    CSafePtr<CUndoRedo> record;
    // The record is handed out through the argument and is also in the container's history
    // already: the Undo below works without a call to AddUndoRecord.
    EXPECT_TRUE(container.DeleteSelected(r.layer, record));
    ASSERT_TRUE(record.IsValid());
    EXPECT_EQ("delete graphics", record->GetName());
    EXPECT_EQ(3u, container.GetGraphics().size());
    tXmlTreeNodePtr def = container.WriteXml()->GetChildByAttribute("layer", "name", "default");
    EXPECT_EQ(3, CountChildren(def, "graphic"));
    EXPECT_TRUE(container.Undo());
    ASSERT_EQ(5u, container.GetGraphics().size());
    auto it = container.GetGraphics().begin();
    // Restored graphics go to the end of the list, in their former order among themselves. From 0
    // 1 2 3 4, deleting 0 and 2 leaves 1 3 4, and undo gives 1 3 4 0 2, so they are found at
    // positions 3 and 4.
    std::advance(it, 3);
    EXPECT_EQ(lines[0].Get(), it->Get());
    EXPECT_EQ(lines[2].Get(), std::next(it)->Get());
    EXPECT_EQ(5, CountChildren(container.WriteXml()->GetChildByAttribute("layer", "name", "default"), "graphic"));

    // With nothing selected the call returns false and does not fill in the record argument.
    CSafePtr<CUndoRedo> untouched;
    container.UnselectAll(r.layer);
    EXPECT_FALSE(container.DeleteSelected(r.layer, untouched));
    EXPECT_FALSE(untouched.IsValid());
    EXPECT_FALSE(container.RemoveSelected());

    // DeleteAll needs no selection. Its record restores all five lines in one step.
    EXPECT_TRUE(container.DeleteAll(r.layer, record, false));
    EXPECT_EQ("delete all graphics", record->GetName());
    EXPECT_TRUE(container.GetGraphics().empty());
    EXPECT_EQ(0u, container.GetLoadReport().size());
    EXPECT_EQ(4u, container.WriteXml()->GetChildCount()); // rebuilt: four empty layers
    EXPECT_TRUE(container.Undo());
    EXPECT_EQ(5u, container.GetGraphics().size());
}

TEST_F(tContainerFixture, PenChangesAndTheirUndo)
{
    TOVGGraphPtr a = Line(CGPoint(10, 10), CGPoint(40, 50));
    TOVGGraphPtr b = Line(CGPoint(60, 60), CGPoint(90, 80));
    // Both lines are unselected, and pen changes apply to selected graphics. The call must fail
    // without leaving an undo record or sending a notice, as the color change below checks.
    EXPECT_FALSE(container.ChangeLineWidth(r.layer, 5));
    std::size_t before = container.GetUndoCount();
    notices.clear();
    EXPECT_FALSE(container.ChangeColor(r.layer, clLime));
    EXPECT_EQ(before, container.GetUndoCount());
    EXPECT_TRUE(notices.empty());

    a->Select(r.layer);
    EXPECT_TRUE(container.ChangeColor(r.layer, clLime));
    EXPECT_EQ("change line color", LastUndoName());
    // The first line is still selected, so this change covers two graphics and its record gets the
    // "multiple" name. With a single selected graphic the name is built from its type, as in
    // "change line color".
    b->Select(r.layer);
    EXPECT_TRUE(container.ChangeLineWidth(r.layer, 9));
    EXPECT_EQ("change multiple graphic objects line width", LastUndoName());
    EXPECT_EQ(9, a->GetPenWidth());
    // One undo reverts the width of both lines, since they share a record. The next one reverts
    // the color of the first line.
    EXPECT_TRUE(container.Undo());
    EXPECT_EQ(2, a->GetPenWidth());
    EXPECT_EQ(2, b->GetPenWidth());
    EXPECT_TRUE(container.Undo());
    EXPECT_EQ(0x0000FFu, a->GetPenColor());
    // the restored graphic gets a new element; the document still holds one per graphic
    tXmlTreeNodePtr def = container.WriteXml()->GetChildByAttribute("layer", "name", "default");
    EXPECT_EQ(2, CountChildren(def, "graphic"));
    // The order of the elements has to survive too: the first line was restored twice and still
    // comes before the second.
    EXPECT_EQ(a->GetXmlNode().Get(), def->GetChild("graphic", 0).Get());
    EXPECT_EQ(b->GetXmlNode().Get(), def->GetChild("graphic", 1).Get());

    // a move recorded by the owner
    auto* move = new COvgUndoRedoChange(&r.layer, &container);
    // The graphic is added to the record before it moves, so that undo can return it to where it
    // was: x goes from 60 to 65 and back to 60.
    move->AddGraphic(b);
    b->BeginMove();
    b->MoveBy(r.layer, CGPoint(5, 5), 2);
    b->EndMove();
    move->SetName(MoveUndoName(b->GetName()));
    container.AddUndoRecord(move);
    EXPECT_EQ(65, b->GetFirstPoint().x);
    container.Undo();
    EXPECT_EQ(60, b->GetFirstPoint().x);
}

// Draw names are found by exact lower-case type name: "Line" and "arrow" both give an empty
// string. Move and rotate names fall back to the bare verb for types they do not list, and they
// accept more than one spelling, so "implant" and "Implant" both give "rotate Implant".
TEST(UndoNames, Tables)
{
    EXPECT_EQ("draw measureline", DrawUndoName("measureline"));
    EXPECT_EQ("", DrawUndoName("arrow"));
    EXPECT_EQ("", DrawUndoName("Line"));
    EXPECT_EQ("change rectangle color", ColorUndoName("rectangle"));
    EXPECT_EQ("change freeline object line width", LineWidthUndoName("freeline"));
    EXPECT_EQ("move circle", MoveUndoName("circle"));
    EXPECT_EQ("move Ballmarker", MoveUndoName("BallMarker"));
    EXPECT_EQ("move Implant", MoveUndoName("implant"));
    EXPECT_EQ("move", MoveUndoName("arrow"));
    EXPECT_EQ("rotate Implant", RotateUndoName("implant"));
    EXPECT_EQ("rotate Implant", RotateUndoName("Implant"));
    EXPECT_EQ("rotate", RotateUndoName("rectangle"));
}

TEST_F(tContainerFixture, GraphicsThatWriteNothingKeepTheirElements)
{
    // The angle has attributes but no points, so it loads as an incomplete graphic that has
    // nothing of its own to write.
    EXPECT_TRUE(container.SetXmlText("<overlay_graphics><layer name=\"measure\"><graphic type=\"Angle\">"
                                     "<Attribute name=\"open\">1</Attribute><Attribute name=\"note\">kept</Attribute>"
                                     "</graphic></layer></overlay_graphics>"));
    ASSERT_EQ(1u, container.GetGraphics().size());
    EXPECT_FALSE(container.GetGraphics().front()->IsComplete());
    // The second pass matters: the first write must neither drop the element nor add another, or
    // the next one would find a different count. The "note" attribute shows that the element's
    // content is kept as well.
    for (int i = 0; i < 2; ++i) {
        tXmlTreeNodePtr measure = container.WriteXml()->GetChildByAttribute("layer", "name", "measure");
        ASSERT_EQ(1, CountChildren(measure, "graphic"));
        EXPECT_EQ("kept", Attr(measure->GetChild("graphic"), "note"));
    }
}

}  // namespace
