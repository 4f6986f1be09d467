/*
 * Checks how the exported_images descriptions inside an image's XML are typed, read, written and
 * deleted, and how export file names and node paths are formed. Most tests parse a small XML text
 * into a node tree, call one function on it and compare the result. The writer test goes the other
 * way: it builds the tree through the setters and then reads it with the same functions that serve
 * parsed files. The tests share no state, so each can run alone and in any order.
 */
#include <gtest/gtest.h>

#include "database/ExportedImages.h"
#include "database/Patient.h"

namespace exported_images_test {

namespace {

// EXPECT is used because ASSERT can't return from a function with a result. A failed parse is
// therefore reported, but the test goes on with the node as it is.
tXmlTreeNodePtr Parse(const std::string& text)
{
    tXmlTreeNodePtr node(new CXmlTreeNode());
    EXPECT_TRUE(node->ParseXml(text, false));
    return node;
}

struct TypeCase {
    const char* xml;
    TRQExportType type;
};

class ExportTypeTest : public ::testing::TestWithParam<TypeCase> {};

TEST_P(ExportTypeTest, ReadsTheTypeOfTheFirstDescription)
{
    // Starts at a value that no case expects, so for rqetNone the function has to write the type
    // itself and not just return false.
    TRQExportType type = 99;
    const bool found = GetExportType(Parse(GetParam().xml), type);
    EXPECT_EQ(type, GetParam().type);
    // The return value is true exactly when a type was found.
    EXPECT_EQ(found, GetParam().type != rqetNone);
}

// An export_type attribute decides by itself, trimmed and without letter case, and an unknown text
// such as "patients" gives rqetNone. Without the attribute the children decide: a vt_study_guid
// wins over the series beside it, a series alone means rqetFMS, and an empty description means
// rqetSingle. With two descriptions the first one counts, so image_stack beats fms.
INSTANTIATE_TEST_SUITE_P(
    Types, ExportTypeTest,
    ::testing::Values(TypeCase{"<image><exported_images export_type=\"  PATIENT \"/></image>", rqetPatient},
                      TypeCase{"<image><exported_images export_type=\"patients\"/></image>", rqetNone},
                      TypeCase{"<image><exported_images><series/><vt_study_guid>x</vt_study_guid></exported_images>"
                               "</image>",
                               rqetVT},
                      TypeCase{"<image><exported_images><series/></exported_images></image>", rqetFMS},
                      TypeCase{"<image><exported_images/></image>", rqetSingle},
                      TypeCase{"<image><exported_images export_type=\"image_stack\"/>"
                               "<exported_images export_type=\"fms\"/></image>",
                               rqetImageStack},
                      TypeCase{"<image/>", rqetNone}));

TEST(ExportedImages, DeleteRemovesEveryDescription)
{
    // Two descriptions with another node between them: GetChild would still find the second one if
    // only the first were removed.
    tXmlTreeNodePtr xml = Parse("<image><exported_images/><general/><exported_images/></image>");
    DeleteExportedImagesXml(xml);
    EXPECT_FALSE(xml->GetChild("exported_images").Get());
    EXPECT_TRUE(xml->GetChild("general").Get());
}

TEST(ExportedImages, SliceScoutSkipsOtherRolesAndBlankNames)
{
    // Three candidates in order: a file with the wrong modality, the right modality with a blank
    // name, and the right one with spaces around it. Only the third may be returned, and trimmed.
    tXmlTreeNodePtr xml = Parse(
        "<image><exported_images><current_series>"
        "<temp_image modality=\"photo\"><file>a.png</file></temp_image>"
        "<temp_image modality=\"vt_slicescout\"><file>   </file></temp_image>"
        "<temp_image modality=\"vt_slicescout\"><file> b_scout.png </file></temp_image>"
        "</current_series></exported_images></image>");
    std::string name = "old";
    EXPECT_TRUE(GetExportedSliceScoutFile(xml, name));
    EXPECT_EQ(name, "b_scout.png");
}

TEST(ExportedImages, CopiesAreIndependent)
{
    tXmlTreeNodePtr xml = Parse("<image><exported_images><current_series><patient>"
                                "<Attribute name=\"last_name\">Berg</Attribute></patient>"
                                "</current_series></exported_images></image>");
    tXmlTreeNodePtr copy;
    ASSERT_TRUE(GetExportedPatient(xml, copy));
    // Changes the copy and then reads the tree anew; a result that shared its nodes with the tree
    // would give "Holm" below.
    copy->GetChildAt(0)->SetText("Holm");
    tXmlTreeNodePtr again;
    GetExportedPatient(xml, again);
    EXPECT_EQ(again->GetAttributeChildValue("last_name"), "Berg");
    tXmlTreeNodePtr none;
    // A missing part gives false and leaves the pointer empty.
    EXPECT_FALSE(GetExportedStudy(xml, none));
    EXPECT_FALSE(none.Get());
}

TEST(ExportedImages, WriterOutputIsReadBack)
{
    tXmlTreeNodePtr xml(new CXmlTreeNode("image"));
    SetExportTypeText(xml, "vt");
    // The empty middle name keeps its place as index 1. Left out, it would open a gap and the
    // reader would stop after "a.d32".
    AddExportedEntry(xml, true, "VT_projection", 0, {"a.d32", "", "c.d32"});
    tXmlTreeNodePtr series(new CXmlTreeNode("image_series"));
    SetExportedCurrentSeries(xml, series);
    TRQExportType type = 0;
    // Goes through the written text and a new parse, so the type is checked as a file would hold
    // it.
    EXPECT_TRUE(GetExportType(Parse(xml->GetXml()), type));
    EXPECT_EQ(type, rqetVT);
    tXmlTreeNodePtr current = GetChildPath(xml, "exported_images/current_series");
    // Read after the series was set, which shows that setting it keeps the files already in the
    // entry.
    EXPECT_EQ(GetExportedEntryFiles(*current, false), (std::vector<std::string>{"a.d32", "", "c.d32"}));
    EXPECT_EQ(GetExportedEntryFiles(*current, true), (std::vector<std::string>{"a.d32"}));
    tXmlTreeNodePtr copy;
    EXPECT_TRUE(GetExportedCurrentSeries(xml, copy));
    // The copy is the series node that was put in, not the current_series node around it.
    EXPECT_EQ(copy->GetName(), "image_series");
}

TEST(ExportedImages, FileIndexesAreReadUpToTheFirstGap)
{
    // Index 1 is missing, so "c" is not reached, unlike an index that is present with an empty
    // name.
    tXmlTreeNodePtr entry = Parse("<series><file index=\"0\">a</file><file index=\"2\">c</file></series>");
    EXPECT_EQ(GetExportedEntryFiles(*entry, false), (std::vector<std::string>{"a"}));
}

TEST(ExportFileName, PrefixMadeSafeAndDateOfTheImage)
{
    CSafePtr<CPatient> patient(new CPatient());
    patient->SetLastName("O'Neil / Jr.");
    tXmlTreeNodePtr xml = Parse("<image><general><Attribute name=\"date_of_image\">2008-03-05</Attribute>"
                                "<Attribute name=\"time_of_image\">14:07:09</Attribute></general></image>");
    // The space, slash and space of the name become three underscores, the apostrophe stays and
    // the final dot doesn't appear. The date is written day, month, year, so 2008-03-05 becomes
    // 05032008, followed by the time as 140709.
    EXPECT_EQ(MakeExportFileName(patient, xml, false), "O'Neil___Jr_05032008_140709");
    tXmlTreeNodePtr noTime = Parse("<image><general><Attribute name=\"date_of_image\">2008-03-05</Attribute>"
                                   "</general></image>");
    // With true the patient's name is left out, along with its separator. A missing time counts as
    // noon, hence 120000.
    EXPECT_EQ(MakeExportFileName(patient, noTime, true), "05032008_120000");
}

TEST(ExportFileName, InvalidDateGivesTheCurrentDate)
{
    // Month 13 and day 40 can't form a date. Here the date stands directly below the root, not in
    // a general node as for an image.
    tXmlTreeNodePtr xml = Parse("<full_mouth_series><Attribute name=\"date\">2008-13-40</Attribute>"
                                "</full_mouth_series>");
    const std::string name = MakeExportFileName(CSafePtr<CPatient>(), xml, true);
    // The current time can't be known in advance, so only the form is checked: 8 digits, an
    // underscore and 6 digits make 15, and the year at positions 4 to 7 must not come from the bad
    // date.
    EXPECT_EQ(name.size(), 15u);
    EXPECT_NE(name.substr(4, 4), "2008");
}

// A path finds what asking child by child finds: plain names, attribute
// children and conditions in a step, the first of several equal names, and
// nothing for a missing step, an empty step or no node.
TEST(ExportedImagesPath, PathFindsWhatChildByChildFinds)
{
    tXmlTreeNodePtr xml(new CXmlTreeNode());
    ASSERT_TRUE(xml->ParseXml("<image><exported_images export_type=\"patient\"><series modality=\"intra\"><file>a</file>"
                              "</series><series modality=\"pano\"><file>b</file></series><current_series>"
                              "<study><Attribute name=\"guid\">g</Attribute></study></current_series>"
                              "</exported_images></image>",
                              false));
    // The reference result: one GetChild for each step, staying empty once a step fails. The raw
    // pointer is only compared by address, and xml keeps the tree alive meanwhile.
    auto stepByStep = [&](const std::vector<std::string>& steps) {
        tXmlTreeNodePtr node = xml;
        for (const std::string& step : steps) {
            node = node.Get() ? node->GetChild(step) : tXmlTreeNodePtr();
        }
        return node.Get();
    };
    // A trailing slash adds an empty last step, so "exported_images/" finds nothing rather than
    // exported_images, and an empty path doesn't give the start node.
    const struct {
        std::string path;
        std::vector<std::string> steps;
        bool found;
    } cases[] = {
        {"exported_images/current_series/study", {"exported_images", "current_series", "study"}, true},
        {"exported_images/current_series/study/Attribute name=\"guid\"",
         {"exported_images", "current_series", "study", "Attribute name=\"guid\""}, true},
        {"exported_images/series", {"exported_images", "series"}, true},
        {"exported_images/series modality=\"pano\"/file", {"exported_images", "series modality=\"pano\"", "file"}, true},
        {"exported_images/missing/study", {"exported_images", "missing", "study"}, false},
        {"exported_images/", {"exported_images", ""}, false},
        {"", {""}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const tXmlTreeNodePtr found = GetChildPath(xml, c.path);
        // Compares addresses, so both ways must reach the same node and not just an equal one.
        EXPECT_EQ(found.Get(), stepByStep(c.steps));
        // Two empty results would also be equal above, so the expected outcome is checked on its
        // own.
        EXPECT_EQ(found.Get() != nullptr, c.found);
    }
    EXPECT_EQ(GetChildPath(GetChildPath(xml, "exported_images/series modality=\"pano\"/file"), "").Get(), nullptr);
    EXPECT_EQ(GetChildPath(tXmlTreeNodePtr(), "exported_images").Get(), nullptr);
    // The value "b" proves that the condition picked the second series; a plain "series" step
    // would take the first and give "a".
    EXPECT_EQ(GetChildPath(xml, "exported_images/series modality=\"pano\"/file")->GetValue(), "b");
}

}  // namespace

}  // namespace exported_images_test
