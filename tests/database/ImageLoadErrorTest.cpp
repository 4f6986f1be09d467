// An image that cannot be read when it is opened: the error names the file
// and why (missing, damaged), under "Image file could not be loaded.".

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "ScanHelpers.h"
#include "coretal/Exceptions.h"
#include "support/database/SampleData.h"

namespace {

struct LoadFailureCase {
    const char* name;
    // Damages the file; the reason must hold this text.
    std::function<void(const std::string& path)> damage;
    const char* reasonHolds;
};

void CutToHalf(const std::string& path)
{
    const auto size = std::filesystem::file_size(path);
    std::filesystem::resize_file(path, size / 2);
}

void OverwriteWithText(const std::string& path)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "this is no picture at all";
}

const LoadFailureCase kLoadFailures[] = {
    {"deleted", [](const std::string& path) { std::filesystem::remove(path); }, "No such file or directory"},
    {"truncated", CutToHalf, "corrupted"},
    {"not-a-picture", OverwriteWithText, "d32"},
};

}  // namespace

TEST(ImageLoadError, NamesTheFileAndTheReasonBelowTheMessage)
{
    for (const LoadFailureCase& c : kLoadFailures) {
        SCOPED_TRACE(c.name);
        dbtest::TempDir dir;
        dbsample::WriteSampleFolder(dir.Path());
        auto database = dbtest::Scan(dir.Path());
        ASSERT_TRUE(database->IsInitialized());
        TRQLiteDBPatient* patient = dbtest::FindPatient(*database->GetRoot(), "Tanaka");
        ASSERT_TRUE(patient);
        // The first series with an image file of its own.
        TRQLiteDBImage* node = nullptr;
        for (const auto& study : patient->GetStudyNodes()) {
            for (const auto& series : study->GetSeriesNodes()) {
                if (!node && series->GetImageCount() > 0 && !series->GetImage(0)->GetFileName().empty())
                    node = series->GetImage(0);
            }
        }
        ASSERT_TRUE(node);
        const std::string path = node->GetFileName();
        ASSERT_NO_THROW(node->LoadImage(false));
        c.damage(path);

        bool thrown = false;
        try {
            node->LoadImage(false);
        } catch (const eExcptAnyWithDescStack& e) {
            thrown = true;
            EXPECT_EQ(e.GetMessage(), "Image file could not be loaded.");
            ASSERT_EQ(e.Descriptions.size(), 2u);
            const std::string details = e.Descriptions.front().Text.GetText();
            EXPECT_NE(details.find(path), std::string::npos) << details;
            EXPECT_NE(details.find("Reason:"), std::string::npos) << details;
            EXPECT_NE(details.find(c.reasonHolds), std::string::npos) << details;
        }
        EXPECT_TRUE(thrown) << "the damaged file loaded";
    }
}
