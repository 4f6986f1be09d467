// The records of a full-mouth series export: numbered file names, the
// exported_images index of each file and the template copy naming the files.

#include "fullmouth/FMSExport.h"

#include <gtest/gtest.h>

namespace {

// The tests build export parameters and image records in memory, pass them to the export
// functions, and check the returned names and XML nodes. Kind 2 is the case where each image gets
// its own numbered file. Each call returns a fresh value, so a test can change Kind or FileName
// without affecting the others.
TRQExportParams Params()
{
    TRQExportParams params;
    params.Kind = 2;
    params.Folder = "/out/";
    params.FileName = "FMS_20090312";
    params.Extension = ".png";
    return params;
}

// Guids count from 1 while k counts from 0: Items(3) gives guid-1 (intra), guid-2 (panorama) and
// guid-3 (intra). The one panorama lets a test tell whether types stay with their items.
TRQFMSExportItemVector Items(int count)
{
    TRQFMSExportItemVector items;
    for (int k = 0; k < count; ++k) {
        items.push_back({"guid-" + std::to_string(k + 1), k == 1 ? rqitPanorama : rqitIntra});
    }
    return items;
}

}  // namespace

TEST(FMSExport, ThreeImagesIndexMarksTheCurrentOne)
{
    const TRQExportParams params = Params();
    TRQFMSExportItemVector items = Items(3);
    // The third item loses its type, so its modality is expected to read back as an empty string.
    items[2].ImageType = rqitUnknown;
    CXmlTreeNode index("x");
    // The current guid is given in upper case while the item holds "guid-2", so the second entry
    // becomes current_series only if the comparison ignores case. The node starts as "x" to show
    // that the builder renames it.
    BuildFMSExportedImagesXml(params, items, "GUID-2", index);
    EXPECT_EQ(index.GetName(), "exported_images");
    EXPECT_EQ(index.AttributeValue("export_type"), "fms");
    // Stops the test here on a wrong count, since the loop below fetches children by position.
    ASSERT_EQ(index.GetChildCount(), 3u);
    const char* names[] = {"series", "current_series", "series"};
    const char* files[] = {"FMS_20090312_01.png", "FMS_20090312_02.png", "FMS_20090312_03.png"};
    const char* modalities[] = {"intra", "panorama", ""};
    for (std::size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        tXmlTreeNodePtr entry = index.GetChildAt(k);
        EXPECT_EQ(entry->GetName(), names[k]);
        EXPECT_EQ(entry->AttributeValue("modality"), modalities[k]);
        ASSERT_EQ(entry->GetChildCount(), 1u);
        EXPECT_EQ(entry->GetChildAt(0)->GetName(), "file");
        // The index stays 0 in all three entries: it counts files within an entry, not images in
        // the series.
        EXPECT_EQ(entry->GetChildAt(0)->AttributeValue("index"), "0");
        // The value is the bare file name, without the "/out/" folder.
        EXPECT_EQ(entry->GetChildAt(0)->GetValue(), files[k]);
    }
}

TEST(FMSExport, FileNamesAreNumberedAndStayInTheFolder)
{
    TRQExportParams params = Params();
    // Eleven items cross from one digit to two: position 8 gives _09 and position 9 gives _10, so
    // the number is position + 1, padded to two digits.
    const std::vector<std::string> names = ListFMSExportFileNames(params, Items(11));
    ASSERT_EQ(names.size(), 11u);
    EXPECT_EQ(names[8], "/out/FMS_20090312_09.png");
    EXPECT_EQ(names[9], "/out/FMS_20090312_10.png");
    EXPECT_EQ(names[10], "/out/FMS_20090312_11.png");
    params.Kind = 1;
    // Kind 1 yields a single name without a number, even for three items.
    EXPECT_EQ(ListFMSExportFileNames(params, Items(3)), std::vector<std::string>{"/out/FMS_20090312.png"});
    params.Kind = 3;
    EXPECT_TRUE(ListFMSExportFileNames(params, Items(3)).empty());

    // A base name from a patient's name cannot climb out of the folder or
    // carry control characters.
    params.Kind = 2;
    params.FileName = "../../etc/pass\nwd\x01";
    const std::vector<std::string> unsafe = ListFMSExportFileNames(params, Items(1));
    ASSERT_EQ(unsafe.size(), 1u);
    // rfind with start 0 can match only at the beginning, so a result of 0 means the folder prefix
    // is intact.
    EXPECT_EQ(unsafe[0].rfind("/out/", 0), 0u);
    // The search starts at 5, the length of "/out/", so the folder's own slashes are not counted.
    EXPECT_EQ(unsafe[0].find("..", 5), std::string::npos);
    EXPECT_EQ(unsafe[0].find('/', 5), std::string::npos);
    EXPECT_EQ(unsafe[0].find('\n'), std::string::npos);
    EXPECT_EQ(unsafe[0].find('\x01'), std::string::npos);
    EXPECT_EQ(SafeExportNamePart(".."), "");
}

TEST(FMSExport, TemplateCopyNamesTheExportedFiles)
{
    tXmlTreeNodePtr series(new CXmlTreeNode("full_mouth_series"));
    // The three slots cover a guid that differs from its item only in case, an empty guid, and a
    // guid outside the export.
    ASSERT_TRUE(series->ParseXml(
        "<full_mouth_series><Attribute name=\"guid\">fms</Attribute><Attribute name=\"date\">2009-03-12</Attribute>"
        "<Attribute name=\"time\">14:05:10</Attribute><full_mouth_series_template>"
        "<Attribute name=\"slot_count\">3</Attribute>"
        "<slot index=\"1\"><Attribute name=\"guid\">GUID-2</Attribute></slot>"
        "<slot index=\"2\"><Attribute name=\"guid\"></Attribute></slot>"
        "<slot index=\"3\"><Attribute name=\"guid\">not-exported</Attribute></slot>"
        "</full_mouth_series_template></full_mouth_series>"));
    CXmlTreeNode copy("x");
    ASSERT_TRUE(BuildFMSExportTemplateXml(Params(), Items(2), series, copy));
    EXPECT_EQ(copy.GetName(), "full_mouth_series");
    EXPECT_EQ(copy.GetAttributeChildValue("date"), "2009-03-12");
    EXPECT_EQ(copy.GetAttributeChildValue("time"), "14:05:10");
    EXPECT_EQ(copy.GetAttributeChildValue("guid"), "");  // only date, time and the template
    tXmlTreeNodePtr templ = copy.GetChild("full_mouth_series_template");
    ASSERT_TRUE(templ.Get());
    // GUID-2 matches the second item, hence number 02; the slot's own index 1 plays no part in the
    // file name.
    EXPECT_EQ(templ->GetChildByAttribute("slot", "index", "1")->GetAttributeChildValue("guid"), "FMS_20090312_02.png");
    EXPECT_EQ(templ->GetChildByAttribute("slot", "index", "2")->GetAttributeChildValue("guid"), "");
    // A guid with no exported image is kept as it was, not blanked.
    EXPECT_EQ(templ->GetChildByAttribute("slot", "index", "3")->GetAttributeChildValue("guid"), "not-exported");
    // The series itself is unchanged.
    EXPECT_EQ(series->GetChild("full_mouth_series_template")
                  ->GetChildByAttribute("slot", "index", "1")
                  ->GetAttributeChildValue("guid"),
              "GUID-2");
    CXmlTreeNode none("x");
    // A null series makes the builder return false.
    EXPECT_FALSE(BuildFMSExportTemplateXml(Params(), Items(2), tXmlTreeNodePtr(), none));
}
