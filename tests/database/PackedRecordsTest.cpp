// The tree keeps the XML of its series and images packed: what is read back
// is what the scan made.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "ScanHelpers.h"
#include "database/LiteDatabaseTypes.h"
#include "database/RQLiteDatabase.h"
#include "metadata/ImageInfo.h"
#include "metadata/SeriesInfo.h"
#include "support/database/SampleData.h"

using namespace dbtest;
using namespace dbsample;

namespace {

// The XML text and every node's modified flag.
std::string PackedTestDump(const CXmlTreeNode& node)
{
    std::string flags;
    std::function<void(const CXmlTreeNode&)> walk = [&](const CXmlTreeNode& n) {
        flags += n.IsModified() ? '1' : '0';
        for (std::size_t i = 0; i < n.GetChildCount(); ++i) {
            walk(*(*n.GetChildren())[i]);
        }
    };
    walk(node);
    return node.GetXml() + "\n" + flags;
}

CSafePtr<CImageSeries> PackedTestSeries(TRQImageType modality)
{
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid(0)));
    SetSeriesModality(series->GetInfo(), modality);
    series->SetInfoValue("date_of_series", "2024-03-05");
    series->GetInfo()->SetModified(false);
    return series;
}

TEST(PackedSeriesNode, PackedXmlComesBackAsItWas)
{
    for (const TRQImageType modality : {rqitIntra, rqitPanorama, rqitProjection, rqitReconstruction}) {
        CSafePtr<CImageSeries> series = PackedTestSeries(modality);
        const std::string before = PackedTestDump(*series->GetInfo());
        TRQLiteDBSeries node(std::string(), series);
        series.Reset();
        const tXmlTreeNodePtr given = node.PackInfo();
        ASSERT_TRUE(given.Get());
        EXPECT_TRUE(node.IsInfoPacked());
        // Asking for the modality leaves the XML packed.
        EXPECT_EQ(node.GetModality(), modality);
        EXPECT_TRUE(node.IsInfoPacked());
        // A second pack has nothing to give.
        EXPECT_FALSE(node.PackInfo().Get());
        ASSERT_TRUE(node.GetSeries()->GetInfo().Get());
        EXPECT_FALSE(node.IsInfoPacked());
        EXPECT_EQ(PackedTestDump(*node.GetSeries()->GetInfo()), before);
        EXPECT_EQ(node.GetModality(), modality);
    }
}

// A record shares the node's XML: edits through it reach the tree, so the
// XML is no longer packed while a record holds it.
TEST(PackedSeriesNode, RecordSharesTheUnpackedXml)
{
    TRQLiteDBSeries node(std::string(), PackedTestSeries(rqitPanorama));
    ASSERT_TRUE(node.PackInfo().Get());
    CSafePtr<CImageSeries> record;
    ASSERT_TRUE(node.CreateRecord(record));
    EXPECT_FALSE(node.IsInfoPacked());
    EXPECT_EQ(record->GetInfo().Get(), node.GetSeries()->GetInfo().Get());
    record->SetInfoValue("series_notes", "checked");
    EXPECT_EQ(node.GetSeries()->GetInfoValue("series_notes"), "checked");
    EXPECT_FALSE(node.PackInfo().Get());
    EXPECT_FALSE(node.IsInfoPacked());
}

// Every field of every node: name, own text, flags, which lists exist, tag
// attributes, children.
void PackedTestFullDump(const CXmlTreeNode& node, std::string& out)
{
    out += "<" + node.GetName() + (node.IsAttributeChild() ? " A" : "") + (node.IsModified() ? " M" : "") +
           (node.IsCData() ? " C" : "") + (node.GetAttributes() ? " al" : "") + (node.GetChildren() ? " cl" : "") +
           " [" + node.GetOwnValue() + "]";
    if (const tXmlNodeAttributes* attributes = node.GetAttributes()) {
        for (const tXmlNodeAttribute& attribute : *attributes) {
            out += " " + attribute.Name + "=" + attribute.Value;
        }
    }
    for (std::size_t i = 0; i < node.GetChildCount(); ++i) {
        PackedTestFullDump(*node.GetChildAt(i), out);
    }
    out += ">";
}

std::string PackedTestFullDump(const CXmlTreeNode& node)
{
    std::string out;
    PackedTestFullDump(node, out);
    return out;
}

// Whatever the shape of the image XML, the node gives back what reading the
// XML's text gives, whether it was packed from the nodes or kept as text.
TEST(PackedImageNode, XmlIsWhatReadingItsTextGives)
{
    const char* const shapes[] = {
        "<image><general><Attribute name=\"modality\">intra</Attribute>"
        "<Attribute name=\"image_guid\">7b2ea5a0-7e8f-427c-805f-5f8ef863e368</Attribute></general><temp_data/>"
        "</image>",
        "<image><general><Attribute name=\"image_guid\">7B2EA5A0-7E8F-427C-805F-5F8EF863E368</Attribute>"
        "<Attribute name=\"group_guid\">{7b2ea5a0-7e8f-427c-805f-5f8ef863e368}</Attribute>"
        "<Attribute name=\"zz_unknown\" k=\"&quot;v&quot;\"></Attribute></general></image>",
        "<image><general><notes>a <b>mixed</b> text</notes></general><temp_data/></image>",
        "<image><general><Attribute name=\"image_notes\">Zahn \xC3\xBC" "ber &amp; unter</Attribute></general>"
        "</image>",
        "<image><general><Attribute name=\"image_notes\"><![CDATA[<raw>]]></Attribute></general></image>",
        "<image><general><Attribute name=\"image_notes\">two\nlines</Attribute></general></image>",
    };
    for (const char* shape : shapes) {
        SCOPED_TRACE(shape);
        tXmlTreeNodePtr xml(new CXmlTreeNode());
        ASSERT_TRUE(xml->ParseXml(shape, true));
        // Flags as edits leave them, and an empty list.
        xml->GetChildAt(0)->SetModified(true);
        xml->GetOrAddChild("temp_data").Get()->EnsureChildList();
        CXmlTreeNode read;
        ASSERT_TRUE(read.ParseXml(xml->GetXml(), false));
        const std::string expected = PackedTestFullDump(read);

        const auto folder = std::make_shared<const std::string>("/images/");
        const TRQLiteDBImage plain("/images/a.d32", xml, 1);
        const TRQLiteDBImage shared(folder, "a.d32", xml, 1);
        const TRQLiteDBImage prepared(folder, "a.d32", MakeLiteImageXml(xml), 1);
        for (const TRQLiteDBImage* node : {&plain, &shared, &prepared}) {
            EXPECT_EQ(node->GetFileName(), "/images/a.d32");
            EXPECT_EQ(PackedTestFullDump(*node->GetXml()), expected);
            EXPECT_EQ(node->GetXml()->GetXml(), read.GetXml());
            // Every copy is a tree of its own.
            EXPECT_NE(node->GetXml().Get(), node->GetXml().Get());
            EXPECT_TRUE(node->IsSingleFrame());
        }
    }
    const TRQLiteDBImage placeholder(std::string(), tXmlTreeNodePtr(), 0);
    EXPECT_EQ(placeholder.GetFileName(), "");
    EXPECT_FALSE(placeholder.GetSharedXml().Get());
    EXPECT_EQ(placeholder.GetXml()->GetChildCount(), 0u);
}

// After a scan the series' XML is packed, and reads back with the values the
// files carried.
TEST(PackedSeriesNode, ScannedSeriesReadBackAfterPacking)
{
    TempDir dir;
    WriteSampleFolder(dir.Path());
    auto database = Scan(dir.Path());
    TRQLiteDBPatient* patient = FindPatient(*database->GetRoot(), "Lindqvist");
    ASSERT_NE(patient, nullptr);
    const TRQLiteDBStudy& study = *patient->GetStudyNodes().front();
    ASSERT_GT(study.GetSeriesCount(), 0);
    int packed = 0;
    for (const auto& series : study.GetSeriesNodes()) {
        packed += series->IsInfoPacked() ? 1 : 0;
        const TRQImageType modality = series->GetModality();
        const tXmlTreeNodePtr& info = series->GetSeries()->GetInfo();
        ASSERT_TRUE(info.Get());
        EXPECT_EQ(GetSeriesModality(info), modality);
        EXPECT_EQ(info->GetAttributeChildValue("guid"), series->GetGuid());
        EXPECT_EQ(info->GetAttributeChildValue("study_guid"), study.GetGuid());
        EXPECT_FALSE(series->IsInfoPacked());
    }
    EXPECT_GT(packed, 0);
}

}  // namespace
