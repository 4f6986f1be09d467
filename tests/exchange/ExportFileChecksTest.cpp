/*
 * Checks the questions and choices made before an export is written: the typed name against the
 * dialog's filter entry, the target folder, overwriting, the dialog kind with its formats, and the
 * DICOM options and file names. The functions that ask the user take a question callback, which
 * Asked supplies with a fixed answer while keeping each text. The naming and choice checks run
 * over tables of cases, and the folder check works on real folders below the temporary directory.
 */
#include "exchange/ExportFileChecks.h"

#include "formats/FormatCommon.h"
#include "image/ImageFormatTableAccess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Entries are counted from 1: 1 is all files, 2 PNG, 3 JPEG. For an entry with two patterns the
// first gives the extension that is added, so "/x/scan" with entry 3 becomes "/x/scan.jpg".
const char* const kFilter = "All files (*.*)|*.*|PNG (*.png)|*.png|JPEG (*.jpg;*.jpeg)|*.jpg;*.jpeg";

// The callback from Port captures this object, so the Asked has to outlive each use of it.
// Changing answer after Port was called still takes effect.
struct Asked {
    std::vector<std::pair<std::string, int>> texts;
    bool answer = true;
    TRQExportQuestion Port()
    {
        return [this](const std::string& text, int type) {
            texts.push_back({text, type});
            return answer;
        };
    }
};

}  // namespace

TEST(ExportFileChecks, NamesAgainstTheChosenEntry)
{
    struct Case {
        const char* typed;
        int index;
        bool ok;
        const char* name;
        int code;
        const char* message;
    };
    // The format code is the default 4 for the all-files entry and -1 wherever a specific entry is
    // chosen or the name is refused. Outer blanks are cut and a trailing dot does not count as an
    // extension. In "/x/.png" nothing stands before the extension, so the name counts as missing.
    const Case cases[] = {
        {"/x/scan", 2, true, "/x/scan.png", -1, ""},
        {"/x/scan.", 2, true, "/x/scan.png", -1, ""},
        {" /x/scan.png ", 2, true, "/x/scan.png", -1, ""},
        {"/x/scan.PNG", 2, true, "/x/scan.PNG", -1, ""},  // kept as typed
        {"/x/scan.jpg", 2, false, "", -1, "Incorrect file extension."},
        {"/x/scan.jpeg", 3, true, "/x/scan.jpeg", -1, ""},
        {"/x/scan", 3, true, "/x/scan.jpg", -1, ""},
        {"/x/scan", 1, true, "/x/scan", 4, ""},            // all files: as typed, the default format
        {"/x/scan.tif", 1, true, "/x/scan.tif", 4, ""},
        {"", 2, false, "", -1, "Filename missing."},
        {"/x/.png", 2, false, "", -1, "Filename missing."},
        {"/x.y/scan", 2, true, "/x.y/scan.png", -1, ""},  // a dot in the folder is no extension
    };
    for (const Case& c : cases) {
        Asked asked;
        TRQCheckedExportFile result;
        EXPECT_EQ(CheckExportFileName(c.typed, kFilter, c.index, 4, result, asked.Port()), c.ok) << c.typed;
        EXPECT_EQ(result.FileName, c.name) << c.typed;
        EXPECT_EQ(result.FormatCode, c.code) << c.typed;
        // A refused name gives exactly one message. The fake answers true to it and the check
        // still fails, so the message is a notice and not a choice.
        if (*c.message) {
            ASSERT_EQ(asked.texts.size(), 1u) << c.typed;
            EXPECT_EQ(asked.texts[0].first, c.message);
        } else {
            EXPECT_TRUE(asked.texts.empty()) << c.typed;
        }
    }
}

TEST(ExportFileChecks, AMissingFolderIsMadeOnlyWhenTheUserAgrees)
{
    // The process id keeps test processes that run side by side out of each other's folders.
    const fs::path root = fs::temp_directory_path() / ("ql-checks-" + std::to_string(getpid()));
    fs::remove_all(root);
    const std::string file = (root / "a" / "b" / "x.png").string();
    Asked no;
    no.answer = false;
    EXPECT_FALSE(CheckExportDirectory(file, no.Port()));
    ASSERT_EQ(no.texts.size(), 1u);
    EXPECT_EQ(no.texts[0].first, "Directory " + (root / "a" / "b").string() + " doesn't exist. Do you want to create it?");
    EXPECT_EQ(no.texts[0].second, 3);
    // Root itself must be absent, so a refusal leaves no part of the path behind, not even the
    // upper folders.
    EXPECT_FALSE(fs::exists(root));
    Asked yes;
    EXPECT_TRUE(CheckExportDirectory(file, yes.Port()));
    EXPECT_TRUE(fs::is_directory(root / "a" / "b"));
    Asked again;
    EXPECT_TRUE(CheckExportDirectory(file, again.Port()));
    EXPECT_TRUE(again.texts.empty());

    // No file is there yet, only its folder, so this passes without a question.
    EXPECT_TRUE(ConfirmOverwrite(file, again.Port()));
    EXPECT_TRUE(again.texts.empty());
    // The temporary stream is closed at the end of this statement, so the file exists for the next
    // check.
    std::ofstream(file) << "x";
    Asked keep;
    keep.answer = false;
    EXPECT_FALSE(ConfirmOverwrite(file, keep.Port()));
    EXPECT_EQ(keep.texts.at(0).first, "File " + file + " already exists. Do you want to overwrite?");
    fs::remove_all(root);
}

TEST(ExportFileChecks, DialogKindAndFormatsPerRequest)
{
    // The format table has to be filled and connected before the manager is asked for savable
    // formats.
    RegisterAllImageFormats();
    ConnectImageFormatTableToSettings();
    const TRQFileFormatManager formats;
    auto bit = [](int code) { return static_cast<TRQFileFormatSet>(1u << code); };
    TRQExportParams params;
    params.ImageDescriptors.push_back(TRQImageFormatDescriptor(1, 1, 12, 2, 100, 80, 1, false));
    const TRQFileFormatSet common = formats.GetCommonSavableFormats(params.ImageDescriptors);
    // Makes sure the common set is not empty, as otherwise several rows below would compare zero
    // with zero.
    ASSERT_TRUE(common & bit(4));
    struct Case {
        std::uint8_t kind;
        bool dicom;
        int dialogKind;
        TRQFileFormatSet formats;
    };
    // Kinds 1, 2 and 3 switch to bits 0 and 9 once DicomExport is set, while kind 6 gives them
    // without the flag. Kinds 2 and 4 lose bit 1 in addition to 6 and 9, and kind 5 gets the same
    // answer as kind 1.
    const Case cases[] = {
        {1, false, 0, static_cast<TRQFileFormatSet>(common & ~(bit(6) | bit(9)))},
        {1, true, 0, static_cast<TRQFileFormatSet>(bit(0) | bit(9))},
        {2, false, 1, static_cast<TRQFileFormatSet>(common & ~(bit(1) | bit(6) | bit(9)))},
        {2, true, 1, static_cast<TRQFileFormatSet>(bit(0) | bit(9))},
        {3, false, 2, bit(6)},
        {3, true, 2, static_cast<TRQFileFormatSet>(bit(0) | bit(9))},
        {4, false, 3, static_cast<TRQFileFormatSet>(common & ~(bit(1) | bit(6) | bit(9)))},
        {6, false, 4, static_cast<TRQFileFormatSet>(bit(0) | bit(9))},
        {5, false, 0, static_cast<TRQFileFormatSet>(common & ~(bit(6) | bit(9)))},
    };
    for (const Case& c : cases) {
        params.Kind = c.kind;
        params.DicomExport = c.dicom;
        const TRQExportDialogChoice choice = GetExportDialogChoice(params, formats);
        // The cast makes the kind print as a number; a std::uint8_t would be streamed as a
        // character.
        EXPECT_EQ(choice.DialogKind, c.dialogKind) << int(c.kind) << c.dicom;
        EXPECT_EQ(choice.Formats, c.formats) << int(c.kind) << c.dicom;
    }
}

// The result is a sum of bits: 1 for Anonymous, then 4 or 8 for the first or second of two offered
// types. An index past the list, here 2, adds nothing.
TEST(ExportFileChecks, DicomCreateOptions)
{
    TRQExportParams params;
    EXPECT_EQ(GetDicomCreateOptions(params), 0);
    params.Anonymous = true;
    EXPECT_EQ(GetDicomCreateOptions(params), 1);
    params.DicomExportTypes = {"Enhanced CT"};
    EXPECT_EQ(GetDicomCreateOptions(params), 1);  // one type: no choice made
    params.DicomExportTypes = {"Enhanced CT", "CT"};
    EXPECT_EQ(GetDicomCreateOptions(params), 1 | 4);
    params.DicomExportTypeIndex = 1;
    EXPECT_EQ(GetDicomCreateOptions(params), 1 | 8);
    params.DicomExportTypeIndex = 2;
    EXPECT_EQ(GetDicomCreateOptions(params), 1);
}

TEST(ExportFileChecks, DicomSeriesNames)
{
    TRQExportParams params;
    params.Kind = 6;
    params.Folder = "/e/";
    params.FileName = "s";
    params.Extension = ".dcm";
    using Names = std::vector<std::string>;
    // Each number is the file count of one series. A lone file gets no number, and one series or
    // several single-file series get one running number. With {1, 2} the series number comes first
    // and the series of two files gets a second one. A count of 0 is still named as one file.
    EXPECT_EQ(MakeDicomExportFileNames(params, {1}, ".dcm"), Names{"/e/s.dcm"});
    EXPECT_EQ(MakeDicomExportFileNames(params, {3}, ".dcm"), (Names{"/e/s_001.dcm", "/e/s_002.dcm", "/e/s_003.dcm"}));
    EXPECT_EQ(MakeDicomExportFileNames(params, {1, 1}, ".dcm"), (Names{"/e/s_001.dcm", "/e/s_002.dcm"}));
    EXPECT_EQ(MakeDicomExportFileNames(params, {1, 2}, ".dcm"),
              (Names{"/e/s_001.dcm", "/e/s_002_001.dcm", "/e/s_002_002.dcm"}));
    EXPECT_TRUE(MakeDicomExportFileNames(params, {}, ".dcm").empty());
    params.Extension.clear();
    EXPECT_EQ(MakeDicomExportFileNames(params, {0}, ".dcm"), Names{"/e/s.dcm"});
    params.Kind = 1;
    EXPECT_TRUE(MakeDicomExportFileNames(params, {1}, ".dcm").empty());
}
