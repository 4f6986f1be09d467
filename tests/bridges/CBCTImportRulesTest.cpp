// The received CT folder: the slice checks as a table of records, and the
// folder rules and the built volume over slices the DICOM toolkit writes.

#include "bridges/CBCTImportRules.h"

#include "formats/FormatCommon.h"
#include "image/Image.h"
#include "image/ImageFormatContainer.h"
#include "support/dicom/DicomFixtures.h"
#include "support/dicom/Dump2dcm.h"

#include <dcmtk/dcmdata/dcdeftag.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Shared by the records of the table and the slices written to disk, so a case has a differing
// series only where it passes its own UID.
const std::string kSeries = "1.2.826.0.1.3680043.2.1143.77";

// Builds a record that passes the CT and series checks by default, so a case spells out only the
// value it is about. The default of -1 for images stands for a slice that announces no count.
TCBCTImportInfo Record(int instance, int images = -1, const std::string& sop = kCTImageStorageUid,
                       const std::string& series = kSeries)
{
    TCBCTImportInfo info;
    info.FileName = "slice" + std::to_string(instance);
    info.SopClassUid = sop;
    info.SeriesInstanceUid = series;
    info.InstanceNumber = instance;
    info.ImagesInAcquisition = images;
    return info;
}

// CheckCBCTSlices works on the records in place: it sorts them by instance number and, on success,
// writes the slice count into each one. As the cases show, an announced count is held against the
// number of slices only when the records agree on it: eight slices that all say 10 fail, while 4,
// 9, 4 on three slices pass and become 3. Counts of 0 pass as if none were announced.
TEST(CBCTSliceChecks, Table)
{
    struct Case {
        const char* Name;
        TCBCTImportInfoVector Slices;
        std::string Message;  // empty: passes
        // The failing cases carry 0 here, which is not read, because the records are looked at
        // only after a check that passed.
        int Expected;         // the slice count set on every record when it passes
    } cases[] = {
        {"sorted 6, 5", {Record(6), Record(5)}, "", 2},
        {"repeat", {Record(1), Record(2), Record(2)}, "There are conflicts in Instance Number elements.", 0},
        {"gap", {Record(1), Record(3)}, "There are conflicts in Instance Number elements.", 0},
        {"no instance numbers", {Record(-1), Record(-1)}, "There are conflicts in Instance Number elements.", 0},
        {"eight announce ten",
         {Record(1, 10), Record(2, 10), Record(3, 10), Record(4, 10), Record(5, 10), Record(6, 10), Record(7, 10),
          Record(8, 10)},
         "Some slices are missing from the 3D volume.", 0},
        {"three announce two", {Record(1, 2), Record(2, 2), Record(3, 2)}, "Some slices are missing from the 3D volume.",
         0},
        {"differing counts", {Record(1, 4), Record(2, 9), Record(3, 4)}, "", 3},
        {"all zero", {Record(1, 0), Record(2, 0)}, "", 2},
        {"all announce three", {Record(2, 3), Record(1, 3), Record(3, 3)}, "", 3},
        {"not CT", {Record(1), Record(2, -1, "1.2.840.10008.5.1.4.1.1.7")}, "Some files are not CT images.", 0},
        // The earlier fault in sorted order wins over a later non-CT slice.
        {"gap before non-CT", {Record(1), Record(3), Record(4, -1, "1.2.3")},
         "There are conflicts in Instance Number elements.", 0},
        {"no series UID", {Record(1, -1, kCTImageStorageUid, ""), Record(2, -1, kCTImageStorageUid, "")},
         "Images have different Series UIDs.", 0},
        {"two series", {Record(1), Record(2, -1, kCTImageStorageUid, "1.2.9")}, "Images have different Series UIDs.",
         0},
    };
    // The reference is not const because the check reorders and fills the records of the case
    // itself.
    for (Case& c : cases) {
        std::string message;
        const bool ok = CheckCBCTSlices(c.Slices, message);
        EXPECT_EQ(message, c.Message) << c.Name;
        // The return value and the message must agree: true comes with an empty message, false
        // with a text.
        EXPECT_EQ(ok, c.Message.empty()) << c.Name;
        if (ok) {
            for (std::size_t i = 0; i < c.Slices.size(); ++i) {
                EXPECT_EQ(c.Slices[i].ImagesInAcquisition, c.Expected) << c.Name;
                // Checks order and absence of gaps at once, counted from the first record. For the
                // input 6, 5 the first record must be 5 after sorting, so the second is expected
                // to be 5 + 1 = 6.
                EXPECT_EQ(c.Slices[i].InstanceNumber, c.Slices[0].InstanceNumber + static_cast<int>(i)) << c.Name;
            }
        }
    }
}

// Each test gets a folder of its own and fills it through Slice, then imports it as a whole. The
// tests tell the slices apart by instance number and by pixel values derived from it.
struct CTFolder : ::testing::Test {
    // Runs once, before the first test of the suite, so the image formats are registered by the
    // time an import loads a slice.
    static void SetUpTestSuite() { RegisterAllImageFormats(); }
    dicomtest::TempFolder Folder;

    // Writes a 4 x 4 CT slice and returns its path, which tests compare with the reported Details,
    // damage on purpose or link to. The name may contain a sub-folder.
    std::string Slice(const std::string& name, int instance, int images = -1)
    {
        dicomtest::ImageSpec spec;
        spec.width = spec.height = 4;
        spec.bitsAllocated = 16;
        spec.bitsStored = 12;
        spec.sopClassUid = kCTImageStorageUid;
        // The instance number ends the UID, so slices with different numbers are different DICOM
        // objects, as the standard demands.
        spec.sopInstanceUid = "1.2.826.0.1.3680043.2.1143.9." + std::to_string(instance);
        spec.samples.resize(16);
        // Gives every slice its own range of values: slice 5 holds 500 to 515, slice 6 holds 600
        // to 615. A frame in the wrong place of the volume therefore shows in any pixel. The
        // numbers used here stay far below 4095, the limit of the 12 stored bits.
        for (std::size_t i = 0; i < 16; ++i) spec.samples[i] = static_cast<std::int32_t>(instance * 100 + i);
        auto file = dicomtest::MakeImage(spec);
        DcmDataset* data = file->getDataset();
        data->putAndInsertString(DCM_Modality, "CT");
        data->putAndInsertString(DCM_SeriesInstanceUID, kSeries.c_str());
        data->putAndInsertString(DCM_InstanceNumber, std::to_string(instance).c_str());
        // A negative count leaves the element out of the file altogether, whereas 0 would be
        // written as a value.
        if (images >= 0) data->putAndInsertString(DCM_ImagesInAcquisition, std::to_string(images).c_str());
        data->putAndInsertString(DCM_ImageOrientationPatient, "1\\0\\0\\0\\1\\0");
        // Positions follow the instance number in steps of 0.5 along z, so slice 5 lies at 2.5 and
        // both orders agree. The backslash is DICOM's separator between the values of one element.
        data->putAndInsertString(DCM_ImagePositionPatient, ("0\\0\\" + std::to_string(instance * 0.5)).c_str());
        data->putAndInsertString(DCM_PixelSpacing, "0.25\\0.25");
        const std::string path = Folder.File(name);
        // Needed for names such as "sub/d.dcm", whose folder does not exist yet; a folder that is
        // already there is no error.
        fs::create_directories(fs::path(path).parent_path());
        dicomtest::SaveFile(*file, path);
        return path;
    }
};

TEST_F(CTFolder, ShuffledSlicesBecomeOneVolumeInInstanceOrder)
{
    // The numbers start at 5 and not at 1, so the import may demand an unbroken run but no fixed
    // start. The upper-case extension of the next file must be accepted as well.
    Slice("b.dcm", 6);
    Slice("a.DCM", 5);
    Slice("c.dcm", 7);
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // import runs. The file must be passed over and not reported as an unreadable slice.
    std::ofstream(Folder.File("notes.txt")) << "not a slice";
    Slice("sub/d.dcm", 8);  // sub-folders are not searched
    TCBCTImportResult result;
    ASSERT_TRUE(ImportCBCTFolder(Folder.Path().string(), result)) << result.Message << " " << result.Details;
    // This count is what proves that the sub-folder was left out: slice 8 would continue 5, 6, 7
    // without a gap and would raise no error.
    ASSERT_EQ(result.Slices.size(), 3u);
    EXPECT_EQ(result.Slices[0].InstanceNumber, 5);
    EXPECT_EQ(result.Slices[2].InstanceNumber, 7);
    // Stops the test here if there is no volume, because the lines below go through the pointer.
    ASSERT_TRUE(result.Volume.Get());
    EXPECT_EQ(result.Volume->width, 4u);
    EXPECT_EQ(result.Volume->frameCount, 3u);
    for (unsigned k = 0; k < 3; ++k) {
        // The slices have 16 bits allocated, so a frame is read as 16-bit values. The first and
        // the last of its 16 pixels are compared, which shows a shifted or short copy: frame 1
        // must give 600 and 615.
        const auto* pixels = reinterpret_cast<const std::uint16_t*>(result.Volume->GetFrameBuffer(k));
        EXPECT_EQ(pixels[0], (5 + k) * 100) << "frame " << k;
        EXPECT_EQ(pixels[15], (5 + k) * 100 + 15) << "frame " << k;
    }
    EXPECT_TRUE(result.DicomData.Get());
    // The headers read for the check went to the slices' loads.
    for (const TCBCTImportInfo& slice : result.Slices) EXPECT_FALSE(slice.Header) << slice.FileName;
}

// Slices as another maker's program writes them (made here by the toolkit's
// own dump2dcm, Debian package dcmtk): 12-bit CT slices with an intercept of
// -1024 and overlay bits above the stored ones, in explicit and implicit
// little endian (read straight into the frames) and in big endian (through
// the toolkit's rendering). Each frame of the volume is the picture the
// toolkit's renderer dcm2pnm makes of its slice, without a window, at the
// stored depth.
TEST_F(CTFolder, SlicesOfAnotherWriterGiveThePicturesTheToolkitRenders)
{
    // Width and height differ, so swapped dimensions cannot go unnoticed in the size checks or in
    // the pixels.
    constexpr int kWidth = 24, kHeight = 10;
    // Raw pixels, dumps and reference pictures go to a folder beside the imported one, so the
    // import meets nothing but the finished slices.
    const fs::path work = fs::path(Folder.File("work"));
    const fs::path folder = fs::path(Folder.File("received"));
    fs::create_directories(work);
    fs::create_directories(folder);
    const char* orders[] = {"--write-xfer-little", "--write-xfer-implicit", "--write-xfer-big", "--write-xfer-little"};
    std::vector<std::string> files;
    for (int instance = 1; instance <= 4; ++instance) {
        const fs::path pixels = work / ("pixels" + std::to_string(instance) + ".raw");
        dump2dcm::WritePixels(pixels, kWidth, kHeight, [instance](int x, int y) {
            // The stored value wraps within 12 bits: for instance 1, pixel 40 gives 40 * 97 + 331
            // = 4211, which becomes 115 after the mask.
            const int i = y * kWidth + x;
            std::uint16_t v = static_cast<std::uint16_t>((i * 97 + instance * 331) & 0x0FFF);
            // Sets bits 13 and 15, which lie above the stored bits 0 to 11. Pixel 0 of instance 1
            // is 331, or 0x014B, and is written as 0xA14B; the frame must show 331 again, so the
            // upper bits have to be masked off.
            if (i % 7 == 0) v = static_cast<std::uint16_t>(v | 0xA000);  // an overlay's bits
            return v;
        });
        std::ostringstream dump;
        // Instance number and position both count down as the file number goes up: S1.dcm gets
        // number 4 and z = 2, S4.dcm gets number 1 and z = 0.5. A volume built in the order of the
        // file names would come out reversed.
        dump << "(0008,0016) UI =CTImageStorage\n"
             << "(0008,0018) UI 1.2.826.0.1.3680043.2.1143.78." << instance << "\n"
             << "(0008,0060) CS [CT]\n"
             << "(0010,0010) PN [Berg^Anna]\n"
             << "(0020,000d) UI 1.2.826.0.1.3680043.2.1143.78.100\n"
             << "(0020,000e) UI " << kSeries << "\n"
             << "(0020,0013) IS [" << 5 - instance << "]\n"
             << "(0020,0032) DS [0\\0\\" << (5 - instance) * 0.5 << "]\n"
             << "(0020,0037) DS [1\\0\\0\\0\\1\\0]\n"
             << "(0028,0030) DS [0.25\\0.25]\n"
             << "(0028,1052) DS [-1024]\n"
             << "(0028,1053) DS [1]\n"
             << dump2dcm::Grey12Picture(kWidth, kHeight, pixels);
        files.push_back((folder / ("S" + std::to_string(instance) + ".dcm")).string());
        const std::string failed = dump2dcm::Write(dump.str(), work / ("slice" + std::to_string(instance) + ".dump"),
                                                   files.back(), orders[instance - 1]);
        // The writer answers with an empty text on success, so any text is shown as the reason of
        // the failure.
        ASSERT_TRUE(failed.empty()) << failed;
    }
    TCBCTImportResult result;
    ASSERT_TRUE(ImportCBCTFolder(folder.string(), result)) << result.Message << " " << result.Details;
    ASSERT_TRUE(result.Volume.Get());
    ASSERT_EQ(result.Volume->frameCount, 4u);
    ASSERT_EQ(result.Volume->width, static_cast<unsigned>(kWidth));
    ASSERT_EQ(result.Volume->height, static_cast<unsigned>(kHeight));
    // Instance numbers run against the file names: frame k is file 4 - k.
    for (unsigned k = 0; k < 4; ++k) {
        // The file numbers count from 1 but the vector from 0, hence the index 3 - k: frame 0 has
        // instance number 1 and comes from S4.dcm, which is files[3].
        SCOPED_TRACE(files[3 - k]);
        // Each pass writes to the same reference file, so the picture has to be compared before
        // the next frame is rendered.
        const dicomtest::RenderedPicture rendered =
            dicomtest::RenderWithToolkit("dcm2pnm", files[3 - k], (work / "reference.pgm").string(), "+opn 12");
        ASSERT_EQ(rendered.channels, 1u) << "dcm2pnm wrote no picture";
        ASSERT_EQ(rendered.samples.size(), static_cast<std::size_t>(kWidth * kHeight));
        const auto* frame = reinterpret_cast<const std::uint16_t*>(result.Volume->GetFrameBuffer(k));
        std::size_t wrong = 0;
        // Differences are counted and checked once, so a bad frame gives one failure line and not
        // up to 240 of them.
        for (std::size_t i = 0; i < rendered.samples.size(); ++i) wrong += frame[i] != rendered.samples[i];
        EXPECT_EQ(wrong, 0u) << "frame " << k;
    }
}

// The same folder is filled step by step and the same result object is used again, so each failing
// import has to replace the message of the one before.
TEST_F(CTFolder, FolderFailures)
{
    TCBCTImportResult result;
    EXPECT_FALSE(ImportCBCTFolder(Folder.File("missing"), result));
    EXPECT_EQ(result.Message, "Received image path is not a folder.");
    EXPECT_EQ(result.Details, Folder.File("missing"));

    std::ofstream(Folder.File("other.txt")) << "x";
    // Two consecutive slices would be enough for a volume, so the failure below can only mean that
    // the sub-folder was not looked into.
    Slice("sub/a.dcm", 1);
    Slice("sub/b.dcm", 2);
    EXPECT_FALSE(ImportCBCTFolder(Folder.Path().string(), result));
    EXPECT_EQ(result.Message, "No files were found.");

    // The two slices in the sub-folder are still there and must not be added to this one.
    Slice("one.dcm", 1);
    EXPECT_FALSE(ImportCBCTFolder(Folder.Path().string(), result));
    EXPECT_EQ(result.Message, "Only one slice was found for 3D volume.");
}

TEST_F(CTFolder, UnreadableSlices)
{
    // These two slices would make a volume by themselves. One unreadable file therefore fails the
    // whole import and is not just skipped.
    Slice("a.dcm", 1);
    Slice("b.dcm", 2);
    const std::string garbage = Folder.File("c.dcm");
    std::ofstream(garbage) << "this is no DICOM file at all";
    TCBCTImportResult result;
    EXPECT_FALSE(ImportCBCTFolder(Folder.Path().string(), result));
    EXPECT_EQ(result.Message, "Image slice could not be loaded.");
    EXPECT_EQ(result.Details, garbage);
    // A failed import hands out no partial volume.
    EXPECT_FALSE(result.Volume.Get());

    // A header that reads but whose pixel data is cut off: found when the
    // volume loads it, reported the same way.
    fs::remove(garbage);
    // Number 3 continues 1 and 2, so the slice checks pass and the import gets as far as the pixel
    // data.
    const std::string cut = Slice("c.dcm", 3);
    // The 16 pixels of 2 bytes take 32 bytes, so a cut of 20 leaves 12 of them and keeps the
    // header whole.
    fs::resize_file(cut, fs::file_size(cut) - 20);
    EXPECT_FALSE(ImportCBCTFolder(Folder.Path().string(), result));
    EXPECT_EQ(result.Message, "Image slice could not be loaded.");
    EXPECT_EQ(result.Details, cut);
}

TEST_F(CTFolder, ALinkedSliceIsNotFollowed)
{
    Slice("a.dcm", 1);
    Slice("b.dcm", 2);
    // The link has the right extension and leads to a valid slice 3, so following it would give
    // three slices and no error. Only the count below tells the two behaviours apart.
    fs::create_symlink(Slice("elsewhere/c.dcm", 3), Folder.File("c.dcm"));
    TCBCTImportResult result;
    ASSERT_TRUE(ImportCBCTFolder(Folder.Path().string(), result)) << result.Message;
    EXPECT_EQ(result.Slices.size(), 2u);
}

}  // namespace
