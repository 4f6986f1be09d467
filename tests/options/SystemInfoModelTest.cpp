// The system information's values: the kernel's memory report, the byte
// counts as shown, and the exported text.

#include "options/SystemInfoModel.h"

#include <gtest/gtest.h>

TEST(SystemInfoModel, MemoryReportIsReadInBytes)
{
    // Arbitrary start values, so that a result that was never written can be told from a parsed
    // one.
    std::int64_t total = 7, available = 8;
    EXPECT_TRUE(ParseMemInfo("MemTotal:       16308228 kB\nMemFree:  1 kB\nMemAvailable:    9213480 kB\n", total,
                             available));
    // The report counts in units of 1024 bytes. The product, 16699625472, does not fit in 32 bits,
    // hence the long long factor.
    EXPECT_EQ(total, 16308228LL * 1024);
    EXPECT_EQ(available, 9213480LL * 1024);
    // A report without the available memory leaves both untouched.
    total = 7, available = 8;
    EXPECT_FALSE(ParseMemInfo("MemTotal: 100 kB\nMemFree: 50 kB\n", total, available));
    EXPECT_EQ(total, 7);
    EXPECT_EQ(available, 8);
    // A total that is not a number fails the whole report, even though the available memory is
    // readable.
    EXPECT_FALSE(ParseMemInfo("MemTotal: x kB\nMemAvailable: 5 kB\n", total, available));
}

TEST(SystemInfoModel, ByteCountsAndExportedText)
{
    const struct {
        std::int64_t Bytes;
        const char* Text;
    } cases[] = {{-1, "unknown"},        {0, "0 B"},
                 {1023, "1023 B"},       {1536, "2 KB"},
                 {640LL << 20, "640 MB"}, {(3LL << 30) + (1LL << 29), "3.5 GB"}};
    for (const auto& c : cases)
        EXPECT_EQ(FormatByteCount(c.Bytes), c.Text) << c.Bytes;

    // The free storage is left unset on purpose: its default has to come out as "unknown" in the
    // text.
    TRQSystemInfoValues values;
    values.TotalMemory = 2LL << 30;
    values.AvailableMemory = 512LL << 20;
    values.DatabasePath = "/srv/images";
    values.Servers = {{"reco1", "online", "2.1"}};
    values.CalibrationStatus = "valid";
    EXPECT_EQ(SystemInfoText(values), "Total memory: 2.0 GB\n"
                                      "Available memory: 512 MB\n"
                                      "Free storage space: unknown\n"
                                      "Database path: /srv/images\n"
                                      "Reconstruction Servers:\n"
                                      "  reco1; online; 2.1\n"
                                      "Calibration Status: valid\n");
}
