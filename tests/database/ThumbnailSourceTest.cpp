// The picture a series' thumbnail is made from: read without the file's own
// texts, it still equals what LoadImage gives in everything a thumbnail is
// made of (size, bits, layout, orientation, pixels, the record's XML), so the
// thumbnails come out the same; a file that cannot be read fails alike.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ScanHelpers.h"
#include "coretal/Exceptions.h"
#include "image/Image.h"
#include "support/database/SampleData.h"

namespace {

// Nodes come in tree order, and images without a node or a file name are skipped. The pointers are
// not owned here: the database they were reached through has to outlive the list.
std::vector<TRQLiteDBImage*> SourceTestImageNodes(TRQLiteDBPatient& patient)
{
    std::vector<TRQLiteDBImage*> nodes;
    for (const auto& study : patient.GetStudyNodes()) {
        for (const auto& series : study->GetSeriesNodes()) {
            for (int i = 0; i < series->GetImageCount(); ++i) {
                TRQLiteDBImage* node = series->GetImage(i);
                if (node && !node->GetFileName().empty())
                    nodes.push_back(node);
            }
        }
    }
    return nodes;
}

// The comparison is exact, so only these three spellings count; ".D12" in capitals does not.
bool IsNativeFile(const std::string& path)
{
    const std::string ext = std::filesystem::path(path).extension().string();
    return ext == ".d32" || ext == ".D32" || ext == ".d12";
}

// A missing record becomes an empty text, so two images that both lack one compare as equal.
std::string SourceTestInfoText(const CImage& image)
{
    return image.info.Get() ? image.info->GetXml() : std::string();
}

TEST(ThumbnailSource, EqualsTheLoadedImageInAllAThumbnailTakes)
{
    dbtest::TempDir dir;
    dbsample::WriteSampleFolder(dir.Path());
    auto database = dbtest::Scan(dir.Path());
    ASSERT_TRUE(database->IsInitialized());
    TRQLiteDBPatient* patient = dbtest::FindPatient(*database->GetRoot(), "Tanaka");
    ASSERT_TRUE(patient);
    int native = 0;
    for (TRQLiteDBImage* node : SourceTestImageNodes(*patient)) {
        // Names the file in every failure message of this round, since the same checks run for
        // many files.
        SCOPED_TRACE(node->GetFileName());
        native += IsNativeFile(node->GetFileName()) ? 1 : 0;
        const CSafePtr<CImage> full = node->LoadImage(false);
        const CSafePtr<CImage> source = node->LoadThumbnailSource();
        ASSERT_TRUE(full.Get());
        ASSERT_TRUE(source.Get());
        EXPECT_EQ(source->width, full->width);
        EXPECT_EQ(source->height, full->height);
        EXPECT_EQ(source->bits, full->bits);
        EXPECT_EQ(source->bytesPerPixel, full->bytesPerPixel);
        EXPECT_EQ(source->type, full->type);
        EXPECT_EQ(source->frameCount, full->frameCount);
        EXPECT_EQ(source->orientation, full->orientation);
        // This has to stop the test and not just report: the comparison below reads
        // full->frameSize bytes from both buffers and would run past the end of a smaller one.
        ASSERT_EQ(source->frameSize, full->frameSize);
        for (unsigned f = 0; f < full->frameCount; ++f) {
            const unsigned char* a = full->GetFrameBuffer(f);
            const unsigned char* b = source->GetFrameBuffer(f);
            ASSERT_TRUE(a && b);
            EXPECT_EQ(std::memcmp(a, b, full->frameSize), 0) << "frame " << f;
        }
        EXPECT_EQ(SourceTestInfoText(*source), SourceTestInfoText(*full));
    }
    // The sample folder holds native files: the shorter read was compared.
    EXPECT_GT(native, 0);
}

TEST(ThumbnailSource, ADamagedFileFailsAsTheFullLoadDoes)
{
    dbtest::TempDir dir;
    dbsample::WriteSampleFolder(dir.Path());
    auto database = dbtest::Scan(dir.Path());
    ASSERT_TRUE(database->IsInitialized());
    TRQLiteDBPatient* patient = dbtest::FindPatient(*database->GetRoot(), "Tanaka");
    ASSERT_TRUE(patient);
    TRQLiteDBImage* node = nullptr;
    // Keeps the first native file; the test needs one because its point is the separate reading
    // path for these files.
    for (TRQLiteDBImage* candidate : SourceTestImageNodes(*patient)) {
        if (!node && IsNativeFile(candidate->GetFileName()))
            node = candidate;
    }
    ASSERT_TRUE(node);
    const std::string path = node->GetFileName();
    // The cut comes after the scan, so the node is already in the database and only the later
    // loads meet the shortened file.
    std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
    // Turns a load into a comparable text: the message, a bar, then the first description if there
    // is one. Only this exception type is caught, so any other one leaves the lambda and fails the
    // test.
    auto failure = [](const std::function<void()>& load) {
        try {
            load();
        } catch (const eExcptAnyWithDescStack& e) {
            return e.GetMessage() + "|" + (e.Descriptions.empty() ? std::string() : e.Descriptions.front().Text.GetText());
        }
        return std::string("no failure");
    };
    const std::string full = failure([&] { node->LoadImage(false); });
    const std::string source = failure([&] { node->LoadThumbnailSource(); });
    // Without this check two loads that both succeeded would also agree, and the comparison below
    // would prove nothing.
    EXPECT_NE(full, "no failure");
    EXPECT_EQ(source, full);
}

}  // namespace
