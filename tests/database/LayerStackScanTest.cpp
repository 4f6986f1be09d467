// The files of a multilayer panorama exported one file per layer (the
// stack window's export of the unchanged data) scan into one panorama
// series per layer, all of them of one image group with their places in it
// and their depths, so that the image dialog stacks them and the viewer
// opens them in one window.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ScanHelpers.h"
#include "database/LiteDatabaseRecords.h"
#include "metadata/ImageGeometry.h"
#include "support/database/SampleData.h"
#include "support/database/SyntheticImages.h"

namespace {

TEST(FolderScan, ALayerStackExportScansIntoOneGroupOfPanoramas)
{
    dbtest::TempDir dir;
    const std::string group = "6a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
    const char* const distances[] = {"-2.5", "0", "2.5"};
    std::vector<dbsample::ExportSeries> layers;
    for (int layer = 0; layer < 3; ++layer) {
        dbsample::ExportSeries one = dbsample::MakeExportSeries(
            rqitPanorama, {dbsample::MakePanoramicImage(90, 45, 3 + static_cast<unsigned>(layer))}, "2024-04-01");
        one.ImageGroupGuid = group;
        one.GroupIndex = layer;
        one.GroupCount = 3;
        one.CenterLayerDistance = distances[layer];
        layers.push_back(one);
    }
    // An unrelated panorama beside it stays out of the group.
    dbsample::CExportFolderWriter writer(dir.Path());
    writer.WriteLayerStackExport("pan", layers);
    dbsample::ExportSeries single =
        dbsample::MakeExportSeries(rqitPanorama, {dbsample::MakePanoramicImage(90, 45, 20)}, "2024-04-02");
    writer.WriteSingle("other.d32", single, {}, {});
    EXPECT_EQ(layers[0].FileNames.front(), "pan_-2.5.d32");
    EXPECT_EQ(layers[1].FileNames.front(), "pan_+0.d32");

    auto database = dbtest::Scan(dir.Path());
    TRQLiteDBRoot& root = *database->GetRoot();
    TRQLiteDBPatient* unknown = root.GetUnknownPatient();
    ASSERT_NE(unknown, nullptr);
    ASSERT_EQ(unknown->GetStudyNodes().size(), 1u);
    const auto& series = unknown->GetStudyNodes().front()->GetSeriesNodes();
    ASSERT_EQ(series.size(), 4u);

    // Each layer a panorama series of its own (its exported series record),
    // of the one group, at its place and depth.
    std::map<int, std::string> depthByIndex;
    std::map<std::string, int> seriesGuids;
    int outside = 0;
    for (const auto& node : series) {
        EXPECT_EQ(node->GetModality(), rqitPanorama);
        ASSERT_EQ(node->GetImageCount(), 1);
        const CSafePtr<CXmlTreeNode> xml = node->GetImage(0)->GetXml();
        std::string guid;
        int index = -1, count = 0;
        if (!GetImageGroup(xml, guid, index, count)) {
            ++outside;
            continue;
        }
        EXPECT_TRUE(IsGroupedPanorama(xml));
        EXPECT_EQ(guid, group);
        EXPECT_EQ(count, 3);
        std::string depth;
        EXPECT_TRUE(GetCenterLayerDistanceDisplay(xml, depth));
        depthByIndex[index] = depth;
        ++seriesGuids[node->GetGuid()];
    }
    EXPECT_EQ(outside, 1);
    EXPECT_EQ(depthByIndex, (std::map<int, std::string>{{0, "-2.5"}, {1, "+0.0"}, {2, "+2.5"}}));
    EXPECT_EQ(seriesGuids.size(), 3u) << "layers merged into one series";
}

}  // namespace
