// What the folder scan could not read, or read only in part: each damaged
// file (and each folder it could not look into) with the reason, for the one
// message at the end of the start; files read whole are not listed.

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "ScanHelpers.h"
#include "database/ImageFolderCheck.h"
#include "formats/FormatCommon.h"
#include "image/ImageFormatContainer.h"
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

// A one-page 16 x 16 TIFF file written by the bare library.
struct TiffForm {
    std::uint16_t bits = 8;
    std::uint16_t samples = 1;
    std::uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    std::uint16_t planar = PLANARCONFIG_CONTIG;
    bool tiled = false;
};

void WriteTiffForm(const fs::path& path, const TiffForm& form)
{
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 16);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 16);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, form.bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, form.samples);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, form.photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, form.planar);
    if (form.tiled) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, 16);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, 16);
        std::vector<std::uint8_t> tile(static_cast<std::size_t>(TIFFTileSize(tif)), 0x40);
        TIFFWriteTile(tif, tile.data(), 0, 0, 0, 0);
    } else {
        std::vector<std::uint8_t> row(static_cast<std::size_t>(TIFFScanlineSize(tif)), 0x40);
        const std::uint16_t planes = form.planar == PLANARCONFIG_CONTIG ? 1 : form.samples;
        for (std::uint16_t k = 0; k < planes; ++k)
            for (std::uint32_t r = 0; r < 16; ++r) TIFFWriteScanline(tif, row.data(), r, k);
    }
    TIFFWriteDirectory(tif);
    TIFFClose(tif);
}

// A 16 x 16 JPEG file of the given colour space, written by the bare library.
void WriteJpegForm(const fs::path& path, J_COLOR_SPACE space, int components)
{
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr error{};
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = 16;
    cinfo.image_height = 16;
    cinfo.input_components = components;
    cinfo.in_color_space = space;
    jpeg_set_defaults(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<unsigned char> row(16 * static_cast<std::size_t>(components), 0x60);
    while (cinfo.next_scanline < 16) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    WriteBytes(path, std::string(reinterpret_cast<const char*>(out), size));
    std::free(out);
}

std::string Le(std::uint32_t value, int bytes)
{
    std::string text;
    for (int i = 0; i < bytes; ++i) text += static_cast<char>((value >> (8 * i)) & 0xFF);
    return text;
}

// A bottom-up 8 x 2 palette bitmap of BITS bits per pixel (a grey table).
std::string BitmapForm(std::uint16_t bits)
{
    const std::uint32_t entries = bits <= 8 ? 1u << bits : 0;
    const std::uint32_t stride = (8 * bits + 31) / 32 * 4;
    const std::uint32_t offset = 14 + 40 + 4 * entries;
    std::string info = Le(40, 4) + Le(8, 4) + Le(2, 4) + Le(1, 2) + Le(bits, 2) + Le(0, 4) + Le(stride * 2, 4) +
                       Le(0, 4) + Le(0, 4) + Le(0, 4) + Le(0, 4);
    for (std::uint32_t i = 0; i < entries; ++i) info += Le(0x010101u * (i * 255 / (entries - 1)), 4);
    return "BM" + Le(offset + stride * 2, 4) + Le(0, 4) + Le(offset, 4) + info + std::string(stride * 2, '\x1B');
}

// The paths of the image files the scan placed in its tree.
std::set<std::string> PlacedFiles(TRQLiteDatabase& database)
{
    std::set<std::string> files;
    for (const auto& patient : database.GetRoot()->GetPatients())
        for (const auto& study : patient->GetStudyNodes())
            for (const auto& series : study->GetSeriesNodes())
                for (int i = 0; i < series->GetImageCount(); ++i)
                    if (!series->GetImage(i)->GetFileName().empty()) files.insert(series->GetImage(i)->GetFileName());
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

// A d32 file that ends within the image description behind its pixels (a
// copy broken off): the picture is listed with what the description still
// holds, and the scan names the damage.
TEST(ScanProblems, ADescriptionCutAtTheFilesEndIsNamed)
{
    dbtest::TempDir dir;
    const fs::path root(dir.Path());
    dbsample::WriteSampleFolder(dir.Path());
    const std::vector<fs::path> samples = D32Files(root);
    ASSERT_GE(samples.size(), 2u);
    const fs::path cut = samples[0];
    const std::string whole = ReadBytes(cut);
    const std::size_t start = whole.rfind("<image");
    const std::size_t end = whole.rfind("</image>");
    ASSERT_NE(start, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    ASSERT_LT(start, end);
    // Cut within the description's length, at its start, early in it, in
    // its middle, just before and at its closing tag.
    for (const std::size_t at : {start - 2, start, start + 40, start + (end - start) / 2, end - 1, end}) {
        SCOPED_TRACE(at);
        WriteBytes(cut, whole.substr(0, at));
        auto database = dbtest::Scan(dir.Path());
        ASSERT_TRUE(database->IsInitialized());
        std::map<std::string, std::string> reasons;
        for (const TRQLiteScanProblem& problem : database->GetScanProblems())
            reasons[problem.Path] = problem.Reason;
        ASSERT_EQ(reasons.count(cut.string()), 1u) << "the cut description is not named";
        EXPECT_NE(reasons[cut.string()].find("cut off"), std::string::npos) << reasons[cut.string()];
        EXPECT_EQ(reasons.size(), 1u) << "files read whole are listed too";
        EXPECT_EQ(PlacedFiles(*database).count(cut.string()), 1u) << "the picture is not listed";
    }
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

// Pictures whose form the readers refuse (a CMYK JPEG, a separated TIFF, a
// tiled one, one of separate 16-bit planes, a 2-bit bitmap) are listed, and
// each is reported with what its opening would say; pictures the readers
// decode beside them are not reported.
TEST(ScanProblems, PicturesOfAFormTheReadersRefuseAreListedAndReported)
{
    RegisterAllImageFormats();
    dbtest::TempDir dir;
    const fs::path root(dir.Path());
    WriteJpegForm(root / "cmyk.jpg", JCS_CMYK, 4);
    TiffForm separated;
    separated.samples = 4;
    separated.photometric = PHOTOMETRIC_SEPARATED;
    WriteTiffForm(root / "separated.tif", separated);
    TiffForm tiled;
    tiled.tiled = true;
    WriteTiffForm(root / "tiled.tif", tiled);
    TiffForm planes;
    planes.bits = 16;
    planes.samples = 3;
    planes.photometric = PHOTOMETRIC_RGB;
    planes.planar = PLANARCONFIG_SEPARATE;
    WriteTiffForm(root / "planes16.tif", planes);
    WriteBytes(root / "two-bit.bmp", BitmapForm(2));
    // Read whole: not reported.
    WriteJpegForm(root / "grey.jpg", JCS_GRAYSCALE, 1);
    WriteJpegForm(root / "colour.jpg", JCS_RGB, 3);
    TiffForm planes8 = planes;
    planes8.bits = 8;
    WriteTiffForm(root / "planes8.tif", planes8);
    WriteBytes(root / "four-bit.bmp", BitmapForm(4));

    auto database = dbtest::Scan(dir.Path());
    ASSERT_TRUE(database->IsInitialized());
    std::map<std::string, std::string> reasons;
    for (const TRQLiteScanProblem& problem : database->GetScanProblems()) reasons[problem.Path] = problem.Reason;
    const std::string listed = " The image is listed, but cannot be shown.";
    // Each file the load refuses is reported with the load's own text.
    // The load of a CMYK JPEG names the colours as the scan does.
    for (const char* name : {"separated.tif", "tiled.tif", "planes16.tif", "two-bit.bmp", "cmyk.jpg"}) {
        const std::string path = (root / name).string();
        SCOPED_TRACE(path);
        std::string refusal;
        try {
            CImageFormatContainer().Load(path.c_str(), false);
        } catch (const eExcptAny& e) {
            refusal = e.GetMessage();
        }
        ASSERT_FALSE(refusal.empty()) << "the file loads";
        ASSERT_EQ(reasons.count(path), 1u) << "not reported";
        EXPECT_EQ(reasons[path], refusal + (refusal.back() == '.' ? "" : ".") + listed);
    }
    const std::string cmyk = (root / "cmyk.jpg").string();
    EXPECT_EQ(reasons[cmyk], "The JPEG file " + cmyk + " holds CMYK colours (4 components), which this program cannot show." +
                                 listed);
    EXPECT_EQ(reasons.size(), 5u) << "a picture read whole is reported too";
    // Every picture is still placed.
    const std::set<std::string> placed = PlacedFiles(*database);
    for (const auto& entry : fs::directory_iterator(root))
        EXPECT_EQ(placed.count(entry.path().string()), 1u) << entry.path() << " is not listed";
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
