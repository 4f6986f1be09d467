/*
 * Exercises the helpers that read and write small extra values in an image's XML tree: the
 * exposure verdict, the signed-original mark, the MAR state and the extra file type. Most cases
 * build a fresh tree, store raw attribute text or call a setter, then read it back and compare
 * both the return value and the output argument. Null tree pointers are passed as well: setters
 * must simply return and getters must answer false.
 */
#include "MetadataTestUtil.h"

#include "metadata/ImageExtraFields.h"


using namespace mdtest;


TEST(ImageExtraFields, ExposureLevel)
{
    struct Case { int category; const char* text; TExposureColor color; };
    // Categories -1 and 0 give empty text, while 6 gives a message; all three keep the neutral
    // colour.
    const Case cases[] = {
        {-1, "", exposurecolor::BtnFace}, {0, "", exposurecolor::BtnFace}, {1, "Exposure Level: Too Low", 255},
        {2, "Exposure Level: Low", 65535}, {3, "Exposure Level: OK", 65280}, {4, "Exposure Level: High", 65535},
        {5, "Exposure Level: Too High", 255}, {6, "Unknown exposure category", exposurecolor::BtnFace},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(ExposureLevelText(c.category), c.text) << c.category;
        EXPECT_EQ(ExposureLevelColor(c.category), c.color) << c.category;
    }
}

TEST(ImageExtraFields, OriginalSigned)
{
    auto xml = NewXml();
    SetOriginalSigned(xml, true);
    EXPECT_EQ(xml->GetChild("general")->GetAttributeChildValue("original_is_signed"), "1");
    EXPECT_TRUE(IsOriginalSigned(xml));
    SetOriginalSigned(xml, false);
    EXPECT_FALSE(IsOriginalSigned(xml));
    SetOriginalSigned(tXmlTreeNodePtr(), true);
}

TEST(ImageExtraFields, MarStatus)
{
    struct Case { const char* stored; bool result; const char* text; };
    const Case cases[] = {{"1", true, "MAR enabled"}, {" 0 ", true, "MAR disabled"}, {"2", false, "keep"},
                          {"", false, "keep"}};
    EditionFlags requant(false, true, false, false, false);
    for (const auto& c : cases)
    {
        auto xml = NewXml();
        PutAttr(xml, {"device_data"}, "mar_enabled", c.stored);
        // The seed proves that a failed read leaves the caller's text alone, unlike
        // GetExtraFileType, which empties it.
        std::string text = "keep";
        EXPECT_EQ(GetMarStatusText(xml, text), c.result) << c.stored;
        EXPECT_EQ(text, c.text);
    }
    auto xml = NewXml();
    Path(xml, {"device_data"});
    std::string text = "keep";
    EXPECT_FALSE(GetMarStatusText(xml, text));
    EXPECT_EQ(text, "keep");
    EXPECT_FALSE(GetMarStatusText(tXmlTreeNodePtr(), text));

    // The wording depends on the edition flags: the same stored "1" now reads "QMAR enabled".
    EditionFlags quentar(true, false, true, false, false);
    PutAttr(xml, {"device_data"}, "mar_enabled", "1");
    EXPECT_TRUE(GetMarStatusText(xml, text));
    EXPECT_EQ(text, "QMAR enabled");
}

TEST(ImageExtraFields, ExtraFileType)
{
    auto xml = NewXml("extrafile");
    std::string type = "x";
    EXPECT_FALSE(GetExtraFileType(xml, type));
    EXPECT_EQ(type, "");
    // Writing an empty type still creates the attribute node.
    SetExtraFileType(xml, "");
    EXPECT_TRUE(FindAttrNode(xml, "type").Get());
    SetExtraFileType(xml, " default_davuvudor_project ");
    EXPECT_TRUE(GetExtraFileType(xml, type));
    EXPECT_EQ(type, "default_davuvudor_project");
    EXPECT_FALSE(GetExtraFileType(tXmlTreeNodePtr(), type));
}
