/*
 * Checks the defaults of an export parameter record, what clearing a used record resets, and how
 * quick export settings turn from text into numbers and back. The record tests share their
 * expected defaults, so a changed default has to be changed in both. The conversion tests also pin
 * the fallbacks: unknown text reads as 0, and a number outside the known range gives empty text or
 * kind 0.
 */
#include "database/ExportParams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(ExportParams, ANewRecordHasTheDefaults)
{
    TRQExportParams params;
    EXPECT_EQ(params.Kind, 1);
    EXPECT_EQ(params.FileFormat, 4);
    EXPECT_TRUE(params.DialogFlagA);
    EXPECT_FALSE(params.DialogFlagC);
    EXPECT_FALSE(params.OneFilePerImage);
    EXPECT_FALSE(params.Anonymous);
    EXPECT_EQ(params.FileFormats, 0);
    EXPECT_EQ(params.ExportInfo, nullptr);
    // An unset callback tests as false, which lets a caller check it before calling.
    EXPECT_FALSE(params.OnGetFileNames);
}

TEST(ExportParams, ClearingAUsedRecordRestoresEverythingButTheFrameCount)
{
    // The fields checked below first get values that differ from their defaults, so an expectation
    // can't pass merely because clearing skipped the field. DialogFlagA is set to false for this
    // reason, as its default is true.
    TRQExportParams params;
    params.Title = "t";
    params.Kind = 4;
    params.ImageDescriptors.resize(3);
    params.DicomExport = params.Anonymous = params.OneFilePerImage = params.DialogFlagC = true;
    params.Folder = "/f/";
    params.FileName = "n";
    params.Extension = ".png";
    params.FileFormats = 0x210;
    // FileFormat and FileFormats are separate fields with separate defaults: clearing gives 4 for
    // the first and 0 for the second.
    params.FileFormat = 9;
    params.DialogOptionSetA = params.DialogOptionSetB = 7;
    params.DialogFlagA = false;
    params.DicomExportTypes = {"CT", "Enhanced CT"};
    params.DicomExportTypeIndex = 1;
    params.ProgressMax = 5;
    params.ProgressPosition = 2;
    params.FrameCount = 17;
    params.OnGetFileNames = [](const TRQExportParams&, std::vector<std::string>&) {};
    params.OnProgress = [](const TRQExportParams&) {};

    ClearExportParams(params);

    EXPECT_TRUE(params.Title.empty() && params.Folder.empty() && params.FileName.empty() && params.Extension.empty());
    EXPECT_EQ(params.Kind, 1);
    EXPECT_TRUE(params.ImageDescriptors.empty());
    EXPECT_TRUE(params.DicomExportTypes.empty());
    EXPECT_FALSE(params.DicomExport || params.Anonymous || params.OneFilePerImage || params.DialogFlagC);
    EXPECT_EQ(params.FileFormats, 0);
    EXPECT_EQ(params.FileFormat, 4);
    EXPECT_EQ(params.DialogOptionSetA, 0);
    EXPECT_EQ(params.DialogOptionSetB, 0);
    EXPECT_TRUE(params.DialogFlagA);
    EXPECT_EQ(params.DicomExportTypeIndex, 0);
    EXPECT_EQ(params.ProgressMax, 0);
    EXPECT_EQ(params.ProgressPosition, 0);
    // The frame count outlives the clearing, so code that reuses a record has to set it again
    // itself or it keeps the earlier 17.
    EXPECT_EQ(params.FrameCount, 17);
    EXPECT_FALSE(params.OnGetFileNames);
    EXPECT_FALSE(params.OnProgress);
}

TEST(ExportParams, QuickExportTextsConvertBothWays)
{
    struct Case {
        const char* text;
        int type;
    };
    // Untrimmed and without letter case; anything else is raw data.
    const Case types[] = {{"raw_data", 0}, {"entire_image", 1}, {"dicom", 2},  {"DICOM", 2},
                          {"Entire_Image", 1}, {"", 0},      {"dicom ", 0}, {"jpeg", 0}};
    // Reading is not reversible for unknown text: "jpeg" gives 0, which is written back as
    // "raw_data".
    for (const Case& c : types) {
        EXPECT_EQ(TextToQuickExportType(c.text), c.type) << c.text;
    }
    EXPECT_EQ(QuickExportTypeToText(0), "raw_data");
    EXPECT_EQ(QuickExportTypeToText(1), "entire_image");
    EXPECT_EQ(QuickExportTypeToText(2), "dicom");
    // An unknown number gives empty text, and empty text reads as 0, so a stored 3 would come back
    // as raw data.
    EXPECT_EQ(QuickExportTypeToText(3), "");
    EXPECT_EQ(QuickExportTypeToText(-1), "");

    // Text that doesn't match, even by one leading space, falls back to 0, the same value as
    // "never", so a misspelt setting deletes nothing.
    const Case deletes[] = {{"never", 0},     {"patient_close", 1}, {"app_close", 2}, {"app_start", 3},
                            {"App_Start", 3}, {" app_start", 0},    {"", 0}};
    for (const Case& c : deletes) {
        EXPECT_EQ(TextToQuickExportAutoDelete(c.text), c.type) << c.text;
    }
    // The four known values survive the way to text and back unchanged.
    for (int value = 0; value < 4; ++value) {
        EXPECT_EQ(TextToQuickExportAutoDelete(QuickExportAutoDeleteToText(value)), value);
    }
    EXPECT_EQ(QuickExportAutoDeleteToText(4), "");
}

TEST(ExportParams, QuickExportKindAndPatientDataNames)
{
    // Each pair is a quick export type and its expected kind; 3 and -1 lie outside the known types
    // and give kind 0.
    const int kinds[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {-1, 0}};
    for (const auto& k : kinds) {
        EXPECT_EQ(QuickExportTypeToImageExportKind(k[0]), k[1]) << k[0];
    }
    const std::vector<std::string> names = {"Name", "ID", "Image date and time", "Exposure data", "Tooth numbering"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(GetExportPatientDataItemName(i), names[static_cast<std::size_t>(i)]);
    }
    // One past the last name gives empty text, so a caller can't tell a bad index by an exception.
    EXPECT_EQ(GetExportPatientDataItemName(5), "");
}
