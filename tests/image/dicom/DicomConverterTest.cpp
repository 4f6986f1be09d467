// The private creator codes and the outside converter.

#include <fstream>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "coretal/EditionMarker.h"
#include "image/Image.h"
#include "coretal/Exceptions.h"
#include "image/dicom/DicomConverter.h"
#include "image/dicom/DicomProbe.h"
#include "image/dicom/ImageDcm.h"
#include "support/dicom/DicomFixtures.h"

namespace dicom_converter_test {

using namespace dicomtest;

namespace {

// A stand-in converter: a shell script that records its arguments, waits and
// ends with the given code.
std::string WriteConverter(const dicomtest::TempFolder& folder, const std::string& body)
{
    const std::string path = folder.File("converter.sh");
    // The temporary stream closes at the end of this statement, before the script is made
    // executable and run; a script still open for writing can fail to start. Each call in the same
    // folder replaces the previous script.
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    ::chmod(path.c_str(), 0755);
    return path;
}

std::string ReadText(const std::string& path)
{
    // A file that cannot be opened reads as an empty string, so a script that never ran shows up
    // as a failed comparison.
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The converter folder is a program-wide setting that would carry over into later tests. The
// destructor clears it even when an ASSERT leaves the test early.
struct FolderReset
{
    ~FolderReset() { SetDicomConverterFolder(""); }
};

}  // namespace

TEST(DicomPrivateCodes, FollowTheEdition)
{
    platform::OverrideStringResource(kBrandMarkerId, "I-AM-QUENTAR");
    EXPECT_EQ(GetOwnPrivateCreatorCode(), "QUENTAR_PRIVATE_IDENT_CODE");
    EXPECT_EQ(GetOtherPrivateCreatorCode(), "OSTREL_PRIVATE_IDENT_CODE");
    platform::OverrideStringResource(kBrandMarkerId, "");
    EXPECT_EQ(GetOwnPrivateCreatorCode(), "OSTREL_PRIVATE_IDENT_CODE");
    EXPECT_EQ(GetOtherPrivateCreatorCode(), "QUENTAR_PRIVATE_IDENT_CODE");
    // The overrides outlast the test unless cleared. The checks above are EXPECTs, so this line is
    // reached even after one fails.
    platform::ClearStringResourceOverrides();
}

TEST(DicomConverter, RunsWithAnArgumentVector)
{
    dicomtest::TempFolder folder;
    // The script ends each argument with a bar, so a name split at its space would show as an
    // extra bar.
    const std::string converter =
        WriteConverter(folder, "printf '%s|' \"$@\" > \"" + folder.File("args.txt") + "\"\nexit 0");
    const std::string first = folder.File("a b.dcm");
    // Joined into a shell command line, the quote and semicolon would end the argument and start
    // another command.
    const std::string second = folder.File("out\"; touch x");
    EXPECT_EQ(RunDicomConverter(first.c_str(), second.c_str(), converter), kDicomConverterDone);
    EXPECT_EQ(ReadText(folder.File("args.txt")), first + "|" + second + "|");
    EXPECT_FALSE(std::filesystem::exists(folder.File("x")));
}

TEST(DicomConverter, ExitCodesAndFailures)
{
    dicomtest::TempFolder folder;
    // The delay shows that the call waits for the script to end: code 2 is not available before
    // then.
    EXPECT_EQ(RunDicomConverter("a", "b", WriteConverter(folder, "sleep 0.3\nexit 2")), kDicomConverterFailed);
    EXPECT_EQ(RunDicomConverter("a", "b", WriteConverter(folder, "exit 7")), 7);
    EXPECT_EQ(RunDicomConverter("a", "b", folder.File("no-such-program")), kDicomConverterDeclined);
    // The script kills its own shell, so it ends by a signal and leaves no exit code to pass on.
    EXPECT_EQ(RunDicomConverter("a", "b", WriteConverter(folder, "kill -9 $$")), kDicomConverterAbnormal);
}

TEST(DicomConverter, OverrunningConverterIsStopped)
{
    dicomtest::TempFolder folder;
    const auto start = std::chrono::steady_clock::now();
    // With exec, sleep replaces the shell, so the process that gets stopped is the sleeping one
    // and no child is left running.
    EXPECT_EQ(RunDicomConverter("a", "b", WriteConverter(folder, "exec sleep 30"), std::chrono::milliseconds(300)),
              kDicomConverterAbnormal);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(DicomConverter, LoadRoadNeedsFolderConverterAndALargeFile)
{
    FolderReset reset;
    dicomtest::TempFolder folder;
    const std::string converter = WriteConverter(folder, "exit 1");
    const std::string large = folder.File("large.dcm");
    const std::string limit = folder.File("limit.dcm");
    std::ofstream(large).close();
    std::ofstream(limit).close();
    // Growing an empty file gives it the size without any DICOM content. One byte above the limit
    // qualifies, the limit itself does not.
    std::filesystem::resize_file(large, kDicomConverterSizeLimit + 1);
    std::filesystem::resize_file(limit, kDicomConverterSizeLimit);

    // This must come before the folder is set: file and converter already qualify, so only the
    // folder is lacking.
    EXPECT_FALSE(UseConverterForLoad(large.c_str(), converter));
    SetDicomConverterFolder(folder.Path().string());
    EXPECT_TRUE(UseConverterForLoad(large.c_str(), converter));
    EXPECT_FALSE(UseConverterForLoad(limit.c_str(), converter));
    EXPECT_FALSE(UseConverterForLoad(large.c_str(), folder.File("missing")));
    EXPECT_EQ(GetDicomConverterFolder(), folder.Path().string() + "/");
    SetDicomConverterFolder(folder.File("does-not-exist"));
    EXPECT_FALSE(UseConverterForLoad(large.c_str(), converter));
}

TEST(DicomConverter, SaveRoadNeedsPagedFrames)
{
    FolderReset reset;
    dicomtest::TempFolder folder;
    SetDicomConverterFolder(folder.Path().string());
    // Folder and converter are both in place, so the refusal can only come from the image.
    CImage image(4, 4, 8, 1, CImage::TypeGrey);
    EXPECT_FALSE(UseConverterForSave(&image, WriteConverter(folder, "exit 0")));
}

TEST(DicomConverter, LoadRoadReadsTheConvertersAnswer)
{
    FolderReset reset;
    dicomtest::TempFolder folder;
    const std::string program = DicomConverterProgramPath();
    // The test writes to the real program path. Stopping here, before the remover exists, keeps an
    // installed converter from being overwritten or deleted.
    ASSERT_FALSE(std::filesystem::exists(program));
    struct RemoveProgram
    {
        std::string path;
        ~RemoveProgram() { std::filesystem::remove(path); }
    } removeProgram{program};
    const std::string large = folder.File("large.dcm");
    std::ofstream(large).close();
    std::filesystem::resize_file(large, kDicomConverterSizeLimit + 1);
    SetDicomConverterFolder(folder.Path().string());

    // Rewrites the program to end with the given code, then returns the load's error number, or 0
    // if it succeeds.
    auto errorOf = [&](int exitCode) -> unsigned {
        std::ofstream(program) << "#!/bin/sh\nexit " << exitCode << "\n";
        ::chmod(program.c_str(), 0755);
        try {
            LoadDicomImage(large.c_str());
        } catch (const eDcmFileExcpt& e) {
            return e.ErrorNumber;
        }
        return 0;
    };
    // Falling back to the library would give kDcmErrNotDicom for this file of zeros, so this error
    // shows that the converter's failure ended the load.
    EXPECT_EQ(errorOf(2), kErrorUnexpected);
    EXPECT_EQ(errorOf(3), kErrorUnexpected);
    // Declined: the library reads the file itself, and it is no DICOM file.
    EXPECT_EQ(errorOf(1), kDcmErrNotDicom);
}

}  // namespace dicom_converter_test
