// A file of the folder replaced while the program runs (by another patient's
// file of the same name, or written anew) is not shown under the identity
// the scan gave it: opening it says the file changed, and its series'
// thumbnail does not show the new picture.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "ScanHelpers.h"
#include "coretal/Exceptions.h"
#include "support/database/SampleData.h"

namespace {

namespace fs = std::filesystem;

// The first image node of the patient's first series with a file.
TRQLiteDBImage* ReplacedFirstImageOf(TRQLiteDBRoot& root, const char* name, TRQLiteDBSeries** seriesOut = nullptr)
{
    TRQLiteDBPatient* patient = dbtest::FindPatient(root, name);
    if (!patient) {
        return nullptr;
    }
    for (const auto& study : patient->GetStudyNodes()) {
        for (const auto& series : study->GetSeriesNodes()) {
            if (series->GetImageCount() > 0 && !series->GetImage(0)->GetFileName().empty()) {
                if (seriesOut) {
                    *seriesOut = series.get();
                }
                return series->GetImage(0);
            }
        }
    }
    return nullptr;
}

struct TReplacement {
    const char* name;
    // Changes the file (the other patient's file given); true when it must
    // be refused afterwards.
    std::function<void(const fs::path& file, const fs::path& other)> change;
    bool refused;
};

const TReplacement kReplacements[] = {
    {"untouched", [](const fs::path&, const fs::path&) {}, false},
    {"another patient's file of the same name copied over it",
     [](const fs::path& file, const fs::path& other) {
         fs::copy_file(other, file, fs::copy_options::overwrite_existing);
     },
     true},
    {"written again later",
     [](const fs::path& file, const fs::path&) {
         fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(5));
     },
     true},
};

TEST(ReplacedFile, IsRefusedWithTheReasonAndItsThumbnailShowsNoPicture)
{
    for (const TReplacement& c : kReplacements) {
        SCOPED_TRACE(c.name);
        dbtest::TempDir dir;
        dbsample::WriteSampleFolder(dir.Path());
        auto database = dbtest::Scan(dir.Path());
        ASSERT_TRUE(database->IsInitialized());
        TRQLiteDBSeries* series = nullptr;
        TRQLiteDBImage* node = ReplacedFirstImageOf(*database->GetRoot(), "Tanaka", &series);
        TRQLiteDBImage* other = ReplacedFirstImageOf(*database->GetRoot(), "Lindqvist");
        ASSERT_TRUE(node && other && series);
        c.change(node->GetFileName(), other->GetFileName());

        bool thrown = false;
        try {
            ASSERT_TRUE(node->LoadImage(false).Get());
        } catch (const eExcptAnyWithDescStack& e) {
            thrown = true;
            EXPECT_EQ(e.GetMessage(), "Image file could not be loaded.");
            ASSERT_EQ(e.Descriptions.size(), 2u);
            const std::string details = e.Descriptions.front().Text.GetText();
            EXPECT_NE(details.find(node->GetFileName()), std::string::npos) << details;
            EXPECT_NE(details.find("no longer the image listed here"), std::string::npos) << details;
        }
        EXPECT_EQ(thrown, c.refused);

        // The thumbnail is made from the file: a replaced one gives the
        // black square of a series whose image cannot be read.
        const CSafePtr<CImage> thumbnail = series->GetThumbnail();
        ASSERT_TRUE(thumbnail.Get());
        bool black = true;
        const unsigned char* pixels = thumbnail->GetFrameBuffer(0);
        for (unsigned i = 0; i < thumbnail->frameSize && black; ++i) {
            black = pixels[i] == 0;
        }
        EXPECT_EQ(black, c.refused);
    }
}

}  // namespace
