// What the folder scan could not read, or read only in part: each damaged
// file (and each folder it could not look into) with the reason, for the one
// message at the end of the start; files read whole are not listed.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "ScanHelpers.h"
#include "database/ImageFolderCheck.h"
#include "support/database/SampleData.h"
#include "support/database/SyntheticImages.h"

namespace fs = std::filesystem;

namespace {

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Small intraoral pictures for an export.
std::vector<CSafePtr<CImage>> ExportPictures(int count, unsigned seed)
{
    std::vector<CSafePtr<CImage>> images;
    for (int i = 0; i < count; ++i)
        images.push_back(dbsample::MakeIntraoralImage(24, 16, seed + static_cast<unsigned>(i)));
    return images;
}

// The d32 files of the folder in name order.
std::vector<fs::path> D32Files(const fs::path& folder)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() == ".d32")
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

TEST(ScanProblems, DamagedFilesAreListedWithTheirReasons)
{
    dbtest::TempDir dir;
    const fs::path root(dir.Path());
    dbsample::WriteSampleFolder(dir.Path());
    const std::vector<fs::path> samples = D32Files(root);
    ASSERT_GE(samples.size(), 3u);

    // A picture cut in half: its description cannot be read at all.
    const fs::path truncated = samples[0];
    const std::string whole = ReadBytes(truncated);
    WriteBytes(truncated, whole.substr(0, whole.size() / 2));
    // A picture whose description is damaged: it is still placed (without
    // its data), and said to be damaged.
    const fs::path brokenXml = samples[1];
    std::string bytes = ReadBytes(brokenXml);
    const std::size_t closing = bytes.rfind("</image>");
    ASSERT_NE(closing, std::string::npos);
    bytes.replace(closing, 8, "</imagX>");
    WriteBytes(brokenXml, bytes);
    // Plain text with an image's extension.
    const fs::path notAPicture = root / "notes.d32";
    WriteBytes(notAPicture, "this is no picture");
    // A file marked as DICOM that ends in its header.
    const fs::path cutDicom = root / "CUTDICOM";
    WriteBytes(cutDicom, std::string(128, '\0') + "DICM" + std::string("\x02\x00\x10\x00UI", 6));
    // A file without extension and without the DICOM mark is no image file
    // that went wrong: not listed.
    WriteBytes(root / "README", "read me");

    auto database = dbtest::Scan(dir.Path());
    ASSERT_TRUE(database->IsInitialized());
    std::map<std::string, std::string> reasons;
    for (const TRQLiteScanProblem& problem : database->GetScanProblems())
        reasons[problem.Path] = problem.Reason;

    const std::map<std::string, std::string> expected = {
        {truncated.string(), "corrupted"},
        {brokenXml.string(), "description"},
        {notAPicture.string(), "d32"},
        {cutDicom.string(), ""},
    };
    for (const auto& [path, holds] : expected) {
        SCOPED_TRACE(path);
        ASSERT_EQ(reasons.count(path), 1u) << "not reported";
        EXPECT_FALSE(reasons[path].empty());
        EXPECT_NE(reasons[path].find(holds), std::string::npos) << reasons[path];
    }
    EXPECT_EQ(reasons.size(), expected.size()) << "files read whole are listed too";
    // The file with the damaged description is still in the tree.
    EXPECT_GT(database->GetPatientCount(), 0);
}

// DICOM files whose pixel data no decoder here reads (JPEG 2000, as from
// the test files of pydicom) are listed with their data, and each is also
// reported with its compression, as damaged files are; a readable DICOM file
// beside them is not reported.
TEST(ScanProblems, DicomFilesThatCannotBeShownAreListedAndReported)
{
    const fs::path corpus = "/usr/lib/python3/dist-packages/pydicom/data/test_files";
    if (!fs::exists(corpus / "MR_small_jp2klossless.dcm") || !fs::exists(corpus / "MR_small.dcm"))
        GTEST_SKIP() << "the DICOM test files of Debian's python3-pydicom package are not installed";
    dbtest::TempDir dir;
    const fs::path root(dir.Path());
    fs::copy_file(corpus / "MR_small_jp2klossless.dcm", root / "IM000001");
    fs::copy_file(corpus / "JPEG2000.dcm", root / "IM000002.dcm");
    fs::copy_file(corpus / "MR_small.dcm", root / "IM000003");
    auto database = dbtest::Scan(dir.Path());
    ASSERT_TRUE(database->IsInitialized());
    std::map<std::string, std::string> reasons;
    for (const TRQLiteScanProblem& problem : database->GetScanProblems())
        reasons[problem.Path] = problem.Reason;
    const std::map<std::string, std::string> expected = {
        {(root / "IM000001").string(), "JPEG 2000 (Lossless only) (1.2.840.10008.1.2.4.90), which this program cannot "
                                       "decode: the image is listed, but cannot be shown."},
        {(root / "IM000002.dcm").string(), "JPEG 2000 (Lossless or Lossy) (1.2.840.10008.1.2.4.91)"},
    };
    for (const auto& [path, holds] : expected) {
        SCOPED_TRACE(path);
        ASSERT_EQ(reasons.count(path), 1u) << "not reported";
        EXPECT_NE(reasons[path].find(holds), std::string::npos) << reasons[path];
    }
    EXPECT_EQ(reasons.size(), expected.size()) << "the readable file is reported too";
    // All three are still listed, each with its patient.
    EXPECT_EQ(database->GetPatientCount(), 2);
}

// A copy of an exported folder whose files were renamed: the export's index
// names files that are not there. Each is reported (once, by the name the
// index gives), and the files that are there are not.
TEST(ScanProblems, FilesTheExportIndexNamesThatAreNotThereAreReported)
{
    dbtest::TempDir dir;
    const fs::path root(dir.Path());
    dbsample::CExportFolderWriter writer(dir.Path());
    CSafePtr<CPatient> patient = dbsample::MakePatient("Eva", "Nord", "P-7", "", "");
    CSafePtr<CStudy> study = dbsample::MakeStudy(patient, "2024-01-01", "VT");
    std::vector<dbsample::ExportSeries> series;
    series.push_back(dbsample::MakeExportSeries(rqitProjection, ExportPictures(3, 1), "2024-01-01"));
    series.push_back(dbsample::MakeExportSeries(rqitReconstruction, ExportPictures(3, 5), "2024-01-01"));
    writer.WriteVTExport("vt", series, CGuid(0).GetString(), patient, study);
    std::vector<std::string> renamed;
    for (const std::string& name : series[1].FileNames) {
        fs::rename(root / name, root / ("copy_" + name));
        renamed.push_back((root / name).string());
    }
    auto database = dbtest::Scan(dir.Path());
    ASSERT_TRUE(database->IsInitialized());
    std::map<std::string, std::string> reasons;
    std::size_t reports = 0;
    for (const TRQLiteScanProblem& problem : database->GetScanProblems()) {
        reasons[problem.Path] = problem.Reason;
        ++reports;
    }
    for (const std::string& path : renamed) {
        SCOPED_TRACE(path);
        ASSERT_EQ(reasons.count(path), 1u) << "not reported";
        EXPECT_NE(reasons[path].find("The export's index names this file, but the folder does not hold it"),
                  std::string::npos)
            << reasons[path];
    }
    EXPECT_EQ(reports, renamed.size()) << "a file that is there is reported, or one twice";
}

TEST(ScanProblems, AnUndamagedFolderHasNoProblems)
{
    dbtest::TempDir dir;
    dbsample::WriteSampleFolder(dir.Path());
    auto database = dbtest::Scan(dir.Path());
    ASSERT_TRUE(database->IsInitialized());
    EXPECT_TRUE(database->GetScanProblems().empty());
}

TEST(ScanProblems, DetailsListEachPathAndReasonUpToTheLimit)
{
    const TRQLiteScanProblemVector problems = {
        {"/x/a.d32", "Image data read failed."}, {"/x/b.jpg", "Permission denied"}, {"/x/c.png", "bad"}};
    EXPECT_EQ(ScanProblemDetails(problems), "/x/a.d32: Image data read failed.\n/x/b.jpg: Permission denied\n/x/c.png: bad");
    EXPECT_EQ(ScanProblemDetails(problems, [](const std::string& text) { return "<" + text + ">"; }, 2),
              "/x/a.d32: <Image data read failed.>\n/x/b.jpg: <Permission denied>\n<... and further files:> 1");
    EXPECT_EQ(ScanProblemDetails({}), "");
}

// A folder whose names may be read but not searched: the scan sees names and
// no files. The check says "permission denied", and the scan lists the
// entries it could not look at. The super-user passes every permission, so
// the check runs in a child process as an ordinary user.
TEST(ScanProblems, AFolderWithoutSearchPermissionIsDenied)
{
    dbtest::TempDir dir;
    const fs::path locked = fs::path(dir.Path()) / "locked";
    fs::create_directories(locked);
    WriteBytes(locked / "image.d32", "x");
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(locked.c_str(), 0644), 0);  // read, no search

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(10);
        if (CheckImageFolder(locked.string()) != TRQImageFolderProblem::PermissionDenied)
            _exit(11);
        TRQLiteDBInitThread thread;
        thread.Folder = locked.string();
        TRQLiteDBFileVector files;
        thread.ListFiles(files);
        const TRQLiteScanProblemVector& problems = thread.GetProblems();
        if (!files.empty() || problems.size() != 1 || problems[0].Path != (locked / "image.d32").string() ||
            problems[0].Reason != "Permission denied")
            _exit(12);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    chmod(locked.c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: could not become an ordinary user, 11: the check did not say "
                                         "permission denied, 12: the scan did not list the hidden entry";
}
