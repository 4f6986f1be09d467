// The import records and criteria: age limit (whole milliseconds, either
// direction), size bounds, text forms, status counters, and the safe opening
// of import files.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "exchange/ImportTypes.h"

namespace fs = std::filesystem;

namespace {

// One millisecond as a fraction of a day, the unit of the date-times here.
constexpr double kMs = 1.0 / 86400000.0;
// Near 46000 a double still resolves less than a thousandth of a millisecond, so rounding to whole
// milliseconds absorbs the error of the subtraction in the tests.
constexpr double kNow = 46000.5;  // a date-time in days

struct AgeCase {
    int value;
    // 0 is seconds, 1 minutes, 2 hours, as the text form test below shows.
    std::uint8_t unit;
    double offsetMs;  // then = now - offset (negative: in the future)
    bool within;
};

}  // namespace

// The limit is inclusive and compares the absolute distance. Fifteen minutes are 900000 ms: an age
// of 900000 passes and 900001 does not. A file dated one second ahead passes a one second limit,
// 1001 ms ahead does not.
TEST(QuickImportCriteria, AgeLimitCountsWholeMillisecondsEitherWay)
{
    const AgeCase cases[] = {
        {15, 1, 15 * 60000.0, true},       {15, 1, 15 * 60000.0 + 1, false}, {15, 1, 15 * 60000.0 - 1, true},
        {1, 0, 1000, true},                {1, 0, 1001, false},              {2, 2, 2 * 3600000.0, true},
        {2, 2, 2 * 3600000.0 + 1, false},  {1, 0, -1000, true},              {1, 0, -1001, false},
        {0, 0, 0, true},                   {0, 0, 1, false},                 {5, 7, 0, true},
        {5, 7, 1, false},  // an unknown unit gives a limit of 0
    };
    for (const AgeCase& c : cases) {
        TRQQuickImportTimeLimitInfo limit{true, c.value, c.unit};
        EXPECT_EQ(limit.IsWithin(kNow, kNow - c.offsetMs * kMs), c.within)
            << c.value << " unit " << int(c.unit) << " offset " << c.offsetMs;
    }
    // Enabled is not consulted by the test itself.
    TRQQuickImportTimeLimitInfo off{false, 1, 0};
    // Two seconds against a limit of one second fails although the limit is switched off, so a
    // caller has to look at that flag itself.
    EXPECT_FALSE(off.IsWithin(kNow, kNow - 2000 * kMs));
}

TEST(QuickImportCriteria, SizeBoundsInBytesAndComparisons)
{
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments. Unit 0 multiplies by 1024: 100 * 1024 = 102400.
    EXPECT_EQ((TRQQuickImportSizeLimitInfo{100, 0}.GetBytes()), 102400);
    EXPECT_EQ((TRQQuickImportSizeLimitInfo{10, 1}.GetBytes()), 10485760);
    EXPECT_EQ((TRQQuickImportSizeLimitInfo{4096, 1}.GetBytes()), 4096ll * 1024 * 1024);  // beyond 32 bits
    // An unknown unit yields 0 bytes rather than an error.
    EXPECT_EQ((TRQQuickImportSizeLimitInfo{10, 2}.GetBytes()), 0);
    // Equal numbers with different units are different limits; the last check below shows the same
    // for the enabled flag.
    EXPECT_TRUE((TRQQuickImportSizeLimitInfo{10, 1} != TRQQuickImportSizeLimitInfo{10, 0}));
    EXPECT_TRUE((TRQQuickImportTimeLimitInfo{false, 15, 1} == TRQQuickImportTimeLimitInfo{false, 15, 1}));
    EXPECT_TRUE((TRQQuickImportTimeLimitInfo{false, 15, 1} != TRQQuickImportTimeLimitInfo{true, 15, 1}));
}

// The two directions treat bad input differently: a number out of range becomes an empty text,
// while an unknown text becomes the first value. So "days" reads as seconds, and an unreadable
// delete mode reads as never deleting.
TEST(QuickImportCriteria, TextFormsReadWithoutCaseAndFallBackToTheFirstValue)
{
    EXPECT_EQ(QuickImportTimeUnitToText(0), "second");
    EXPECT_EQ(QuickImportTimeUnitToText(2), "hour");
    EXPECT_EQ(QuickImportTimeUnitToText(3), "");
    EXPECT_EQ(TextToQuickImportTimeUnit("MINUTE"), 1);
    EXPECT_EQ(TextToQuickImportTimeUnit("days"), 0);
    EXPECT_EQ(QuickImportSizeUnitToText(1), "MB");
    EXPECT_EQ(TextToQuickImportSizeUnit("mb"), 1);
    EXPECT_EQ(TextToQuickImportSizeUnit(""), 0);
    EXPECT_EQ(QuickImportAutoDeleteToText(1), "after_import");
    EXPECT_EQ(QuickImportAutoDeleteToText(-1), "");
    EXPECT_EQ(TextToQuickImportAutoDelete("After_Import"), rqiadAfterImport);
    EXPECT_EQ(TextToQuickImportAutoDelete("sometimes"), rqiadNever);
}

// Only panorama, projection and reconstruction have counters. The photo leaves the sum at 3, and
// the failed intra image does not end NoneFailed; the failed reconstruction does.
TEST(ImportStatus, TomographyCountersByImageType)
{
    TVTImportStatus status;
    EXPECT_TRUE(status.NoneFailed());
    EXPECT_FALSE(status.AnyImported());
    status.CountImported(rqitPanorama);
    status.CountImported(rqitProjection);
    status.CountImported(rqitReconstruction);
    status.CountImported(rqitPhoto);
    status.CountFailed(rqitIntra);
    EXPECT_EQ(status.PanImported + status.ProjImported + status.RecoImported, 3);
    EXPECT_TRUE(status.NoneFailed());
    EXPECT_TRUE(status.AnyImported());
    status.CountFailed(rqitReconstruction);
    EXPECT_EQ(status.RecoFailed, 1);
    EXPECT_FALSE(status.NoneFailed());
}

TEST(ImportFiles, OnlyPlainRegularFilesInsideTheFolderAreOpened)
{
    // The process id keeps parallel runs apart, and remove_all clears what an earlier run with the
    // same id left behind.
    const fs::path root = fs::temp_directory_path() / ("ql_import_safe_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "in");
    fs::create_directories(root / "out");
    std::ofstream(root / "in" / "plain.bin") << "x";
    std::ofstream(root / "out" / "secret.bin") << "y";
    fs::create_symlink(root / "out" / "secret.bin", root / "in" / "link.bin");
    fs::create_directory_symlink(root / "out", root / "in" / "dirlink");
    // Asserted, because without the FIFO the later refusals would say nothing about pipes.
    ASSERT_EQ(::mkfifo((root / "in" / "pipe").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", root / "in" / "zero");

    EXPECT_TRUE(IsPlainRegularFile((root / "in" / "plain.bin").string()));
    // The link's target is a regular file, so the check must judge the link itself and not what it
    // points to.
    EXPECT_FALSE(IsPlainRegularFile((root / "in" / "link.bin").string()));
    EXPECT_FALSE(IsPlainRegularFile((root / "in" / "pipe").string()));
    EXPECT_FALSE(IsPlainRegularFile((root / "in" / "zero").string()));
    EXPECT_FALSE(IsPlainRegularFile((root / "in").string()));
    EXPECT_FALSE(IsPlainRegularFile(""));

    const std::string in = (root / "in").string() + "/";
    EXPECT_TRUE(IsPathWithinFolder((root / "in" / "plain.bin").string(), in));
    // This path and the next both begin with the folder's text, so comparing prefixes is not
    // enough: the dots and the linked folder have to be resolved first.
    EXPECT_FALSE(IsPathWithinFolder((root / "in" / ".." / "out" / "secret.bin").string(), in));
    EXPECT_FALSE(IsPathWithinFolder((root / "in" / "dirlink" / "secret.bin").string(), in));
    // The folder does not count as lying within itself.
    EXPECT_FALSE(IsPathWithinFolder(in, in));

    // The pipe is never opened (an open would block), nor is the device.
    EXPECT_FALSE(TryLoadImportImage((root / "in" / "pipe").string()).Get());
    EXPECT_FALSE(TryLoadImportImage((root / "in" / "zero").string()).Get());
    // LoadImportImage reports a refused file by throwing, where TryLoadImportImage returns an
    // empty pointer.
    EXPECT_THROW(LoadImportImage((root / "in" / "link.bin").string()), std::exception);
    // Removes the links themselves without following them.
    fs::remove_all(root);
}
