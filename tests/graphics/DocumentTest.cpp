/*
 * Drives whole overlay documents through CGraphicContainer: text goes in by SetXmlText, becomes
 * graphics, and comes out again by WriteXml. One test compares the written text before and after
 * loading, drawing and a change of numeric locale. Another loads damaged layers and then draws,
 * selects and writes them, so that a bad value cannot merely pass the reader and fail later. The
 * last one goes past the item limit. What the reader dropped or refused is checked through
 * GetLoadReport.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "AllKinds.h"
#include "GraphicsTestSupport.h"
#include "graphics/GraphicContainer.h"

namespace {

// Switches the numeric locale for as long as the object lives. The locale belongs to the whole
// process, so the destructor must restore it or later tests would read and write numbers
// differently.
struct tLocale
{
    std::string saved;
    explicit tLocale(const char* name)
    {
        const char* old = std::setlocale(LC_NUMERIC, nullptr);
        // Copied into a string because a later setlocale call may overwrite the buffer that the
        // pointer refers to.
        saved = old ? old : "C";
        // If the system lacks the named locale, setlocale returns null and changes nothing. The
        // code under the object then runs in the old locale and its expectations still hold.
        std::setlocale(LC_NUMERIC, name);
    }
    ~tLocale() { std::setlocale(LC_NUMERIC, saved.c_str()); }
};

// Uses a fresh layer and container on each call, so two results can be equal only if the writer
// adds nothing that depends on the run or the locale.
std::string WriteEveryKind()
{
    tRecordingLayer r;
    CGraphicContainer container;
    DrawEveryKind(r.layer, container);
    return container.WriteXml()->GetXml();
}

} // namespace

TEST(OverlayDocument, EveryKindWritesReadsAndWritesTheSame)
{
    std::string first = WriteEveryKind();
    // The names carry their quotes so that the closing one is part of the search. Without it,
    // type="Implant would also be found in type="ImplantWidthText" and a missing implant would go
    // unnoticed.
    for (const char* type : {"\"Line\"", "\"Arrow\"", "\"MeasureLine\"", "\"MeasureText\"", "\"MeasureMultiLine\"",
                             "\"Angle\"", "\"FreeLine\"", "\"Circle\"", "\"Rectangle\"", "\"Text\"", "\"BallMarker\"",
                             "\"MeasureImplant\"", "\"ImplantWidthText\"", "\"ImplantTextHeight\"", "\"Implant\""})
        EXPECT_NE(std::string::npos, first.find(std::string("type=") + type)) << type;

    CGraphicContainer second;
    EXPECT_TRUE(second.SetXmlText(first));
    EXPECT_TRUE(second.GetLoadReport().empty());
    // Fewer than the fifteen type names searched for above, so at least two of those types have no
    // entry of their own in this list.
    EXPECT_EQ(13u, second.GetGraphics().size());
    for (const TOVGGraphPtr& g : second.GetGraphics())
        EXPECT_TRUE(g->IsComplete()) << g->GetName();
    EXPECT_TRUE(second.calibrated);
    EXPECT_EQ(0.1, second.pixelWidth);
    // The text is compared as a whole, so a lost attribute, another order of elements or another
    // number form would show here.
    EXPECT_EQ(first, second.WriteXml()->GetXml());

    // drawing the loaded document changes nothing of it
    tRecordingLayer r;
    // The same pixel size as the document's calibration checked above, so this drawing brings no
    // change of scale with it.
    r.layer.SetPixelWidth(0.1);
    r.layer.SetPixelHeight(0.1);
    second.Draw(r.layer);
    EXPECT_FALSE(r.Ops().empty());
    EXPECT_EQ(first, second.WriteXml()->GetXml());

    // the same under a locale that writes decimal commas
    tLocale german("de_DE.UTF-8");
    // Here the writing runs under the comma locale; a number formatted by the C library would come
    // out as 0,1 instead of 0.1.
    EXPECT_EQ(first, WriteEveryKind());
    // Here the reading runs under the comma locale too. A parser that follows the locale would
    // stop at the point in 0.1 and read 0, and the rewritten text would differ.
    CGraphicContainer third;
    third.SetXmlText(first);
    EXPECT_EQ(first, third.WriteXml()->GetXml());
}

TEST(OverlayDocument, DamagedXmlLoadsWhatItCan)
{
    // Builds a line from (x, 5) to (9, 9) whose start_x is free text, so a row can put a bad
    // number into an otherwise complete graphic.
    auto line = [](const char* x) {
        return std::string("<graphic type=\"Line\"><Attribute name=\"start_x\">") + x +
               "</Attribute><Attribute name=\"start_y\">5</Attribute><Attribute name=\"end_x\">9</Attribute>"
               "<Attribute name=\"end_y\">9</Attribute></graphic>";
    };
    // Ten thousand nested lines, used after the table for the text that SetXmlText has to refuse.
    std::string deep;
    for (int i = 0; i < 10000; ++i)
        deep += "<graphic type=\"Line\" name=\"end_image\">";
    for (int i = 0; i < 10000; ++i)
        deep += "</graphic>";
    // Each arrow is opened inside the one before and closed only in the second loop, which gives
    // eight levels of end images.
    std::string arrows;
    for (int i = 0; i < 8; ++i)
        arrows += "<graphic type=\"Arrow\" name=\"end_image\"><Attribute name=\"direction\">1</Attribute>";
    for (int i = 0; i < 8; ++i)
        arrows += "</graphic>";
    std::string deepAngle;
    for (int i = 0; i < 6; ++i)
        deepAngle += "<graphic type=\"MeasureMultiLine\">";
    deepAngle += line("2");
    for (int i = 0; i < 6; ++i)
        deepAngle += "</graphic>";

    // graphics is the number of entries GetGraphics must hold after loading, and reported tells
    // whether the load report has to be non-empty. An element whose type is unknown or missing is
    // reported and gives no entry: Teapot plus one line leaves 1. Bad values inside a known type
    // cost neither the graphic nor a report entry, as the two lines with nan and inf leave 2.
    struct Case
    {
        std::string name;
        std::string layerContent;
        std::size_t graphics;
        bool reported;
    } cases[] = {
        {"unknown type", "<graphic type=\"Teapot\"/>" + line("1"), 1, true},
        {"missing type", "<graphic/>" + line("1"), 1, true},
        {"missing attributes", "<graphic type=\"Line\"/><graphic type=\"Circle\"/>", 2, false},
        {"bad colours", "<graphic type=\"Line\"><Attribute name=\"pen_color\">0x1FFFFFFFF</Attribute></graphic>"
                        "<graphic type=\"Text\"><Attribute name=\"font_color\">zz</Attribute></graphic>",
         2, false},
        {"huge number", line("1e12"), 1, false},
        {"not a number", line("nan") + line("inf"), 2, false},
        {"broken points", "<graphic type=\"FreeLine\"><Attribute name=\"points\">(1;2;0)((;;)(x</Attribute></graphic>"
                          "<graphic type=\"Implant\"><Attribute name=\"points\">))((((1;2)(3</Attribute></graphic>",
         2, false},
        {"arrows inside arrows", "<graphic type=\"Line\">" + arrows + "</graphic>", 1, false},
        {"measurements inside measurements", deepAngle, 1, false},
        {"absurd counts", "<graphic type=\"Angle\"><Attribute name=\"open\">99999999999</Attribute></graphic>"
                          "<graphic type=\"Rectangle\"><Attribute name=\"pen_style\">-1e300</Attribute></graphic>",
         2, false},
    };
    for (const Case& c : cases) {
        CGraphicContainer container;
        std::string text = "<overlay_graphics><layer name=\"default\"><Attribute name=\"visible\">1</Attribute>" +
                           c.layerContent + "</layer></overlay_graphics>";
        // True although the content is damaged: the result tells that the XML could be parsed, and
        // the losses are told by the load report.
        EXPECT_TRUE(container.SetXmlText(text)) << c.name;
        EXPECT_EQ(c.graphics, container.GetGraphics().size()) << c.name;
        EXPECT_EQ(c.reported, !container.GetLoadReport().empty()) << c.name;
        tRecordingLayer r;
        r.layer.SetPixelWidth(0.1);
        r.layer.SetPixelHeight(0.1);
        // Drawing and selecting have no expected result here. They run so that huge, missing or
        // deeply nested values pass through the geometry and hit code before the document is
        // written.
        container.Draw(r.layer);
        container.SelectAt(r.layer, CGPoint(5, 5));
        std::string written = container.WriteXml()->GetXml();
        EXPECT_TRUE(IsWellFormedXml(written)) << c.name;
        if (c.name == "unknown type") {
            EXPECT_NE(std::string::npos, written.find("Teapot")); // kept for later writers
        }
    }

    // not XML at all, and a nesting deeper than the reader takes
    for (const std::string& text : {std::string("this is not XML <"), std::string("<overlay_graphics>") + deep}) {
        CGraphicContainer container;
        // A refused text leaves no graphics behind, but the container keeps it unchanged, so a
        // caller can still get the user's document back.
        EXPECT_FALSE(container.SetXmlText(text));
        EXPECT_TRUE(container.GetGraphics().empty());
        EXPECT_FALSE(container.GetLoadReport().empty());
        EXPECT_EQ(text, container.GetUnparsedText());
    }
    // a parsable deep chain of end images: a line's end image is an arrow head only
    std::string chain;
    // Shallow enough to be parsed, unlike the chain above, so the refusal comes from the rule
    // about end images and not from the nesting limit.
    for (int i = 0; i < 500; ++i)
        chain += "<graphic type=\"Line\" name=\"end_image\">";
    for (int i = 0; i < 500; ++i)
        chain += "</graphic>";
    CGraphicContainer chained;
    EXPECT_TRUE(chained.SetXmlText("<overlay_graphics><layer name=\"default\">" + chain + "</layer></overlay_graphics>"));
    ASSERT_EQ(1u, chained.GetGraphics().size());
    // One entry for 499 nested lines: the refusal at the first level is not repeated for the
    // levels below it. The ASSERT also guards the index in the next line.
    ASSERT_EQ(1u, chained.GetLoadReport().size());
    EXPECT_NE(std::string::npos, chained.GetLoadReport()[0].find("end image"));
}

TEST(OverlayDocument, AbsurdCountsAreCut)
{
    std::string many = "<overlay_graphics><layer name=\"default\">";
    // Four elements above the limit. Exactly the limit must stay, and the surplus must share one
    // report entry that names the number, rather than give four entries.
    for (std::size_t i = 0; i < kMaxGraphicItems + 4; ++i)
        many += "<graphic type=\"Line\"/>";
    many += "</layer></overlay_graphics>";
    CGraphicContainer container;
    EXPECT_TRUE(container.SetXmlText(many));
    EXPECT_EQ(kMaxGraphicItems, container.GetGraphics().size());
    ASSERT_EQ(1u, container.GetLoadReport().size());
    EXPECT_NE(std::string::npos, container.GetLoadReport()[0].find("65536"));

    std::string points;
    // The same limit applies to the points within one graphic. Too many of them add a single
    // report entry, and the graphic itself stays in the list.
    for (std::size_t i = 0; i < kMaxGraphicItems + 10; ++i)
        points += "(1;2;0)";
    CGraphicContainer free;
    free.SetXmlText("<overlay_graphics><layer name=\"default\"><graphic type=\"FreeLine\"><Attribute name=\"points\">" +
                    points + "</Attribute></graphic></layer></overlay_graphics>");
    ASSERT_EQ(1u, free.GetGraphics().size());
    EXPECT_EQ(1u, free.GetLoadReport().size());
}
