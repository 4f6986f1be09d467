/*
 * Checks the two text helpers behind a quick export: the one that picks target file names and the
 * one that words the final report. The name helper takes a predicate instead of a disk, so a plain
 * set of paths decides which names count as taken. A single file and a series follow different
 * numbering rules, and the report is checked against a table of results.
 */
#include "exchange/QuickExportNames.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

// The set is captured by value, so the predicate stays valid after the set passed in is gone.
auto In(const std::set<std::string>& files)
{
    return [files](const std::string& path) { return files.count(path) > 0; };
}

}  // namespace

TEST(QuickExportNames, OneFileTakesTheNextFreeNumber)
{
    EXPECT_EQ(MakeQuickExportTargetFileNames("/q", "Doe_05032008_140709", ".tif", 1, In({})),
              Names{"/q/Doe_05032008_140709.tif"});
    EXPECT_EQ(MakeQuickExportTargetFileNames("/q/", "b", ".tif", 1, In({"/q/b.tif"})), Names{"/q/b_2.tif"});
    EXPECT_EQ(MakeQuickExportTargetFileNames("/q/", "b", ".tif", 1, In({"/q/b.tif", "/q/b_2.tif"})),
              Names{"/q/b_3.tif"});
    // The numbers follow the base name, never each other.
    EXPECT_EQ(MakeQuickExportTargetFileNames("/q/", "b", ".tif", 1, In({"/q/b.tif", "/q/b_2.tif", "/q/b_2_2.tif"})),
              Names{"/q/b_3.tif"});
}

TEST(QuickExportNames, TheFilesOfASeriesMoveTogether)
{
    EXPECT_EQ(MakeQuickExportTargetFileNames("/q/", "b", ".dcm", 3, In({})),
              (Names{"/q/b_1.dcm", "/q/b_2.dcm", "/q/b_3.dcm"}));
    // One taken name moves the whole block: b_3 is in the way, so all three files go under b_2.
    EXPECT_EQ(MakeQuickExportTargetFileNames("/q/", "b", ".dcm", 3, In({"/q/b_3.dcm"})),
              (Names{"/q/b_2_1.dcm", "/q/b_2_2.dcm", "/q/b_2_3.dcm"}));
    // Block b clashes on b_1 and block b_2 on b_2_2, so b_3 is the first block that is free
    // throughout.
    EXPECT_EQ(MakeQuickExportTargetFileNames("/q/", "b", ".dcm", 2, In({"/q/b_1.dcm", "/q/b_2_2.dcm"})),
              (Names{"/q/b_3_1.dcm", "/q/b_3_2.dcm"}));
    EXPECT_TRUE(MakeQuickExportTargetFileNames("/q/", "b", ".dcm", 0, In({})).empty());
}

TEST(QuickExportNames, ReportTexts)
{
    // The middle field is the success flag, true just when the reason has no characters.
    auto result = [](const char* reason) { return TRQExportFileResult{"", reason[0] == 0, reason}; };
    struct Case {
        std::vector<TRQExportFileResult> results;
        bool cancelled;
        const char* text;
    };
    // The wording follows the number of results, not of failures: one failure among three still
    // reads "Some images". The order of the lines is fixed by reason, so "prepared" comes before
    // "saved" although SaveFailed is the first result. Cancelling silences the report.
    const Case cases[] = {
        {{result("GetImageFailed")}, false, "Image could not be prepared for exporting."},
        {{result("InvalidFormat")}, false, "Image could not be exported using selected file format."},
        {{result("SaveFailed")}, false, "Image file could not be saved."},
        {{result("")}, false, ""},
        {{result("SaveFailed")}, true, ""},
        {{result("InvalidFormat"), result("InvalidFormat")}, false,
         "Some images could not be exported using selected file format."},
        {{result("SaveFailed"), result(""), result("GetImageFailed")}, false,
         "Some images could not be prepared for exporting.\r\nSome image files could not be saved."},
        {{result(""), result("")}, false, ""},
        {{}, false, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MakeQuickExportReport(c.results, c.cancelled), c.text);
    }
}
