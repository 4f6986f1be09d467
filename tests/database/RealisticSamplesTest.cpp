// The device-sized sample pictures and the folder the build writes of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <vector>

#include "ScanHelpers.h"
#include "database/LiteDatabaseRecords.h"
#include "formats/FormatCommon.h"
#include "metadata/ImageGeometry.h"
#include "support/database/RealisticImages.h"

using namespace dbtest;
using namespace dbsample;

namespace {

std::vector<int> Samples(const CSafePtr<CImage>& image)
{
    std::vector<int> values(static_cast<std::size_t>(image->width) * image->height);
    const auto* frame = reinterpret_cast<const std::uint16_t*>(image->GetFrameBuffer(0));
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = frame[i];
    }
    return values;
}

// What a grey picture offers to windowing and filters.
struct TContent {
    int Low = 0, High = 0;  // 2nd and 98th percentile
    double Step1 = 0;       // mean difference of pixels 1 apart (horizontally)
    double Step4 = 0;       // mean difference of pixels 4 apart
    double EdgeShare = 0;   // share of neighbours differing by more than 250 (a sharp edge)
    double Saturated = 0;   // share of pixels at the top of the range (metal)
};

TContent Measure(const CSafePtr<CImage>& image)
{
    const std::vector<int> values = Samples(image);
    std::vector<int> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    TContent c;
    c.Low = sorted[sorted.size() * 2 / 100];
    c.High = sorted[sorted.size() * 98 / 100];
    long long steps1 = 0, steps4 = 0;
    long long edges = 0;
    long long pairs = 0;
    for (unsigned y = 0; y < image->height; ++y) {
        const int* row = &values[static_cast<std::size_t>(y) * image->width];
        for (unsigned x = 0; x + 4 < image->width; ++x) {
            const int d = std::abs(row[x + 1] - row[x]);
            steps1 += d;
            steps4 += std::abs(row[x + 4] - row[x]);
            edges += d > 250 ? 1 : 0;
            ++pairs;
        }
    }
    c.Step1 = static_cast<double>(steps1) / pairs;
    c.Step4 = static_cast<double>(steps4) / pairs;
    c.EdgeShare = static_cast<double>(edges) / pairs;
    c.Saturated = static_cast<double>(sorted.end() - std::lower_bound(sorted.begin(), sorted.end(), 4095)) /
                  static_cast<double>(sorted.size());
    return c;
}

}  // namespace

TEST(RealisticSamples, GreyPicturesHaveDeviceSizesAndSmoothStructuredContent)
{
    struct Case {
        const char* name;
        CSafePtr<CImage> image;
        unsigned width, height;
    } cases[] = {
        {"panorama", MakeRealisticPanorama(2900, 1400, 1), 2900, 1400},
        {"periapical", MakeRealisticIntraoral(1600, 1200, 2, 3, false), 1600, 1200},
        {"lower molars", MakeRealisticIntraoral(1600, 1200, 3, 9, false), 1600, 1200},
        {"bitewing", MakeRealisticIntraoral(1600, 1200, 4, 8, true), 1600, 1200},
        {"cephalometric", MakeRealisticCephalometric(2400, 1900, 5), 2400, 1900},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.image->width, c.width);
        ASSERT_EQ(c.image->height, c.height);
        EXPECT_EQ(c.image->bits, 12u);
        EXPECT_EQ(c.image->type, static_cast<unsigned>(CImage::TypeGrey));
        const TContent content = Measure(c.image);
        // A wide range of grey levels: windowing has something to spread.
        EXPECT_GT(content.High - content.Low, 900) << content.Low << " .. " << content.High;
        EXPECT_LT(content.Saturated, 0.05);  // only metal (fillings) saturates
        // Smooth, not noise: differences grow with the distance (for noise
        // they would not), and neighbours differ little on average...
        EXPECT_GT(content.Step4, content.Step1 * 2.0) << content.Step1 << " " << content.Step4;
        EXPECT_LT(content.Step1, 40.0);
        // ...but there are sharp edges (teeth, fillings, bone borders) for filters to work on.
        EXPECT_GT(content.EdgeShare, 0.0002);
    }
}

TEST(RealisticSamples, LayersOfAMultilayerPanoramaDifferInSharpness)
{
    const TContent sharp = Measure(MakeRealisticPanorama(1450, 700, 7, 0.0));
    const TContent soft = Measure(MakeRealisticPanorama(1450, 700, 7, 0.9));
    EXPECT_GT(sharp.EdgeShare, soft.EdgeShare * 3.0) << sharp.EdgeShare << " " << soft.EdgeShare;
    // The same anatomy: similar grey range.
    EXPECT_NEAR(sharp.High, soft.High, 400);
}

TEST(RealisticSamples, PhotographIsColouredWithWhiteTeethInARedMouth)
{
    CSafePtr<CImage> photo = MakeRealisticPhoto(2048, 1536, 3);
    ASSERT_EQ(photo->width, 2048u);
    ASSERT_EQ(photo->height, 1536u);
    EXPECT_EQ(photo->type, static_cast<unsigned>(CImage::TypeColour));
    EXPECT_EQ(photo->bytesPerPixel, 3u);
    const unsigned char* frame = photo->GetFrameBuffer(0);
    auto bgr = [&](double fx, double fy) {
        const unsigned x = static_cast<unsigned>(fx * photo->width);
        const unsigned y = static_cast<unsigned>(fy * photo->height);
        const unsigned char* p = frame + (static_cast<std::size_t>(y) * photo->width + x) * 3;
        return std::vector<int>{p[0], p[1], p[2]};
    };
    const std::vector<int> tooth = bgr(0.5 + 0.029, 0.5 - 0.04);  // a front tooth
    EXPECT_GT(tooth[2], 180);
    EXPECT_GT(tooth[1], 170);
    const std::vector<int> lip = bgr(0.5, 0.5 + 0.27);  // the lower lip
    EXPECT_GT(lip[2], lip[1] + 60);  // red
    const std::vector<int> mouth = bgr(0.5 - 0.3, 0.5 + 0.05);  // the dark mouth beside the teeth
    EXPECT_LT(mouth[2] + mouth[1] + mouth[0], tooth[2] + tooth[1] + tooth[0] - 200);
}

// The folder `make run` opens and the desktop test uses, written by the build.
TEST(RealisticSamples, TheBuildsFolderHoldsThreePatientsWithDeviceSizedPictures)
{
    RegisterAllImageFormats();  // the photograph is a JPEG file, as in the program
    auto database = Scan(QL_REALISTIC_SAMPLES_DIR);
    TRQLiteDBRoot& root = *database->GetRoot();
    EXPECT_EQ(root.GetPatientCount(), 3);

    TRQLiteDBPatient* marchetti = FindPatient(root, "Marchetti");
    ASSERT_NE(marchetti, nullptr);
    EXPECT_EQ(marchetti->GetPatient()->GetFirstName(), "Elena");
    ASSERT_EQ(marchetti->GetStudyNodes().size(), 1u);
    const auto& series = marchetti->GetStudyNodes().front()->GetSeriesNodes();
    ASSERT_EQ(series.size(), 7u);
    const TRQImageType modalities[] = {rqitPanorama, rqitIntra, rqitIntra, rqitIntra, rqitIntra, rqitCephalo,
                                       rqitPhoto};
    for (std::size_t s = 0; s < series.size(); ++s) {
        EXPECT_EQ(series[s]->GetModality(), modalities[s]) << s;
    }
    CSafePtr<CImage> panorama = series[0]->GetImage(0)->LoadImage();
    ASSERT_TRUE(panorama.Get());
    EXPECT_EQ(panorama->width, 2900u);
    EXPECT_EQ(panorama->height, 1400u);
    EXPECT_EQ(panorama->bits, 12u);
    CSafePtr<CImage> intraoral = series[1]->GetImage(0)->LoadImage();
    ASSERT_TRUE(intraoral.Get());
    EXPECT_EQ(intraoral->width, 1600u);
    EXPECT_EQ(intraoral->height, 1200u);
    CSafePtr<CImage> photo = series[6]->GetImage(0)->LoadImage();
    ASSERT_TRUE(photo.Get());
    EXPECT_EQ(photo->type, static_cast<unsigned>(CImage::TypeColour));
    EXPECT_EQ(photo->width, 2048u);

    TRQLiteDBPatient* novak = FindPatient(root, "Novak");
    ASSERT_NE(novak, nullptr);
    const TRQLiteDBStudy& fmsStudy = *novak->GetStudyNodes().front();
    EXPECT_EQ(fmsStudy.GetSeriesCount(), 11);
    ASSERT_EQ(fmsStudy.GetFMSCount(), 1);
    tXmlTreeNodePtr templ = fmsStudy.GetFMSNodes().front()->GetFms()->GetXmlNode()->GetChild("full_mouth_series_template");
    ASSERT_TRUE(templ.Get());
    EXPECT_EQ(templ->GetAttributeChildValue("slot_count"), "10");
    // The program's exporter wrote the series' picture as its thumbnail
    // file: the image dialog shows the slots' pictures, not black.
    TRQLiteDBFMS* fmsNode = fmsStudy.GetFMSNodes().front().get();
    EXPECT_NE(fmsNode->GetThumbFile().find("_thumb.jpg"), std::string::npos) << fmsNode->GetThumbFile();
    CSafePtr<CImage> thumbnail = fmsNode->GetThumbnail();
    ASSERT_TRUE(thumbnail.Get());
    EXPECT_GT(thumbnail->width, 100u);
    long lit = 0;
    const unsigned char* pixels = thumbnail->GetFrameBuffer(0);
    for (unsigned i = 0; i < thumbnail->frameSize; ++i) {
        lit += pixels[i] > 40 ? 1 : 0;
    }
    EXPECT_GT(lit, static_cast<long>(thumbnail->frameSize / 4)) << "the full-mouth series' thumbnail is dark";

    TRQLiteDBPatient* okafor = FindPatient(root, "Okafor");
    ASSERT_NE(okafor, nullptr);
    const auto& okaforSeries = okafor->GetStudyNodes().front()->GetSeriesNodes();
    ASSERT_EQ(okaforSeries.size(), 6u);
    // The five layers are five panorama series of one group: the viewer opens
    // them as a stack.
    std::string group;
    std::set<int> indices;
    std::set<std::string> distances;
    int layers = 0;
    for (const auto& node : okaforSeries) {
        if (node->GetModality() != rqitPanorama) {
            continue;
        }
        ++layers;
        ASSERT_EQ(node->GetImageCount(), 1);
        std::string guid;
        int index = -1, count = 0;
        ASSERT_TRUE(GetImageGroup(node->GetImage(0)->GetXml(), guid, index, count));
        indices.insert(index);
        EXPECT_EQ(count, 5);
        EXPECT_TRUE(group.empty() || guid == group);
        group = guid;
        EXPECT_TRUE(IsGroupedPanorama(node->GetImage(0)->GetXml()));
        // Each layer names its depth, which its window's caption shows.
        std::string distance;
        EXPECT_TRUE(GetCenterLayerDistanceDisplay(node->GetImage(0)->GetXml(), distance));
        distances.insert(distance);
    }
    EXPECT_EQ(layers, 5);
    EXPECT_EQ(indices, (std::set<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(distances, (std::set<std::string>{"-6.0", "-3.0", "+0.0", "+3.0", "+6.0"}));
}
