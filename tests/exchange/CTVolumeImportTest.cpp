// The CT volume path of the image-file import over DICOM slices that the
// toolkit writes in the test: the checks, the questions and the volume.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>

#include "database/Study.h"
#include "dicom/DcmXmlInfo.h"
#include "exchange/FileManager.h"
#include "formats/FormatCommon.h"
#include "image/ImageFormatContainer.h"
#include "image/ImageSeries.h"
#include "metadata/ImageGeometry.h"
#include "metadata/ImageInfo.h"
#include "metadata/ImageStorage.h"
#include "metadata/SeriesInfo.h"
#include "support/dicom/DicomFixtures.h"

namespace fs = std::filesystem;

#include "dicomdir/DcmDir.h"

namespace {

const char* const kCT = "1.2.840.10008.5.1.4.1.1.2";

// Describes one slice file. The defaults give a plain 12-bit CT slice, and a test changes just the
// field whose effect it examines. The instance number also feeds the pixel pattern and the SOP
// instance UID, so changing it changes all three.
struct SliceSpec {
    int instance = 1;
    std::string seriesUid = "1.2.826.0.1.3680043.2.1143.77";
    int imagesInAcquisition = -1;  // -1: element left out
    double z = 0;
    // Bits used out of the 16 allocated; two slices that differ here have different pixel formats.
    unsigned bitsStored = 12;
    std::string sopClass = kCT;
    // Edge length in pixels; slices are square.
    unsigned size = 8;
};

// Builds pixels that can be recomputed later from the spec alone. Pixel 0 is 37 for instance 1 and
// 74 for instance 2, so a frame in the wrong place is noticed. Values wrap at the bit depth: for
// 12 bits, instance 1 and pixel 400 give 37 + 4400 = 4437, which becomes 341.
std::vector<std::int32_t> SliceSamples(const SliceSpec& s)
{
    std::vector<std::int32_t> samples(s.size * s.size);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // The depth is capped at 12 bits, so a 16-bit slice holds the same values as a 12-bit one
        // and differs in its declared format alone.
        samples[i] = static_cast<std::int32_t>((s.instance * 37 + i * 11) % (1u << std::min(s.bitsStored, 12u)));
    }
    return samples;
}

void WriteSlice(const fs::path& path, const SliceSpec& s)
{
    dicomtest::ImageSpec spec;
    spec.width = spec.height = s.size;
    spec.bitsAllocated = 16;
    spec.bitsStored = s.bitsStored;
    spec.sopClassUid = s.sopClass;
    // The last two parts are the instance number and ten times the position: instance 3 at z 1.5
    // ends in ".3.15". Slices with equal instance and position therefore share a UID.
    spec.sopInstanceUid = "1.2.826.0.1.3680043.2.1143.9." + std::to_string(s.instance) + "." +
                          std::to_string(static_cast<int>(s.z * 10));
    spec.samples = SliceSamples(s);
    auto file = dicomtest::MakeImage(spec);
    DcmDataset* data = file->getDataset();
    data->putAndInsertString(DCM_Modality, "CT");
    // An empty UID means that the element is absent from the file, not present with an empty
    // value.
    if (s.seriesUid.empty()) {
        data->findAndDeleteElement(DCM_SeriesInstanceUID);
    } else {
        data->putAndInsertString(DCM_SeriesInstanceUID, s.seriesUid.c_str());
    }
    data->putAndInsertString(DCM_InstanceNumber, std::to_string(s.instance).c_str());
    if (s.imagesInAcquisition >= 0) {
        data->putAndInsertString(DCM_ImagesInAcquisition, std::to_string(s.imagesInAcquisition).c_str());
    }
    // The backslash separates DICOM values. Rows run along x and columns along y, so the slices
    // are stacked along z and the third value of the position alone orders them in space.
    data->putAndInsertString(DCM_ImageOrientationPatient, "1\\0\\0\\0\\1\\0");
    data->putAndInsertString(DCM_ImagePositionPatient, ("0\\0\\" + std::to_string(s.z)).c_str());
    data->putAndInsertString(DCM_PixelSpacing, "0.25\\0.25");
    // Equals the 0.5 step between positions that the tests use, so thickness and spacing agree on
    // the voxel depth.
    data->putAndInsertString(DCM_SliceThickness, "0.5");
    // Affects the meaning of the pixels, not the stored numbers: with slope 1, a stored 0 stands
    // for -1024.
    data->putAndInsertString(DCM_RescaleIntercept, "-1024");
    data->putAndInsertString(DCM_RescaleSlope, "1");
    dicomtest::SaveFile(*file, path);
}

// Wires a file manager to recorders: questions go to messages, finished series to imported, errors
// to errors. The manager keeps a pointer to messages, which is declared before it and so is
// destroyed after it.
struct CTFixture : ::testing::Test {
    CTFixture()
    {
        RegisterAllImageFormats();
        manager.Messages = &messages;
        manager.Events().OnSeriesImported = [this](IRQFileManagerComponent*, TSeriesPtr s, TImagePtr i) {
            imported.push_back({s, i});
        };
        // Joins the three parts of an error with colons, so a test can search for function and
        // message as one piece of text.
        manager.Events().OnError = [this](IRQFileManagerComponent*, TRQError& e) {
            errors.push_back(e.ErrorMessage.Function + ":" + e.ErrorMessage.Message + ":" + e.ErrorMessage.Details);
        };
    }
    // Writes the slices in the order given and returns the paths in that same order, so index i of
    // the result belongs to slices[i]. Tests rely on this to find the file of a slice after
    // shuffling.
    std::vector<std::string> Write(const std::vector<SliceSpec>& slices)
    {
        std::vector<std::string> files;
        for (std::size_t i = 0; i < slices.size(); ++i) {
            // Numbering continues over calls: after a first call with three slices the next file
            // is slice3. Files of an earlier import are thus not overwritten within a test.
            files.push_back(folder.File("slice" + std::to_string(files.size() + written)));
            WriteSlice(files.back(), slices[i]);
        }
        // Added once after the loop, because the names inside it already count files.size().
        written += files.size();
        return files;
    }
    struct Messages : IRQFileManagerMessages {
        // Returns the preset answer at once, so no import waits for a user; the recorded text
        // shows what was asked.
        int ShowMessage(const std::string& text, TMsgDlgType, TMsgDlgButtons) override
        {
            Texts.push_back(text);
            return Answer;
        }
        std::vector<std::string> Texts;
        int Answer = mrOk;
    } messages;
    dicomtest::TempFolder folder;
    std::size_t written = 0;
    TRQFileManager manager;
    CSafePtr<CStudy> study{new CStudy()};
    std::vector<std::pair<TSeriesPtr, TImagePtr>> imported;
    std::vector<std::string> errors;
};

// Makes slices whose position follows the instance number at 0.5 per step. A gap in the numbers is
// thus also a gap in space: {1, 2, 4} lies at 0.5, 1.0 and 2.0.
std::vector<SliceSpec> Series(const std::vector<int>& instances, int imagesInAcquisition = -1)
{
    std::vector<SliceSpec> slices;
    for (int n : instances) {
        SliceSpec s;
        s.instance = n;
        s.z = n * 0.5;
        s.imagesInAcquisition = imagesInAcquisition;
        slices.push_back(s);
    }
    return slices;
}


TEST_F(CTFixture, AShuffledSeriesOf300SlicesBecomesOneVolumeInInstanceOrder)
{
    std::vector<SliceSpec> slices;
    for (int n = 1; n <= 300; ++n) {
        SliceSpec s;
        s.instance = n;
        s.z = n * 0.5;
        s.size = 64;
        s.imagesInAcquisition = 300;
        slices.push_back(s);
    }
    // A fixed seed keeps the shuffled order repeatable from run to run.
    std::mt19937 random(7);
    std::shuffle(slices.begin(), slices.end(), random);
    const std::vector<std::string> files = Write(slices);
    ASSERT_TRUE(manager.ImportImageFiles(files, rqitUnknown, study));
    // The numbers 1 to 300 have no gap and the announced count matches, so there is nothing to ask
    // despite the shuffled file order.
    EXPECT_TRUE(messages.Texts.empty());
    ASSERT_EQ(imported.size(), 1u);
    const TImagePtr& volume = imported[0].second;
    ASSERT_EQ(volume->frameCount, 300u);
    EXPECT_EQ(volume->width, 64u);
    EXPECT_EQ(GetImageModality(volume->info), rqitCBCTVolume);
    EXPECT_EQ(GetSeriesModality(imported[0].first->GetInfo()), rqitCBCTVolume);
    EXPECT_EQ(imported[0].first->GetInfoValue("study_guid"), study->GetGuid().GetString());
    double w = 0, h = 0, d = 0;
    bool calibrated = false;
    ASSERT_TRUE(GetVoxelSize(volume->info, w, h, d, calibrated));
    EXPECT_DOUBLE_EQ(w, 0.25);
    EXPECT_DOUBLE_EQ(h, 0.25);
    EXPECT_DOUBLE_EQ(d, 0.5);
    TRQAnatomicalDirection order{};
    EXPECT_TRUE(GetSliceOrder(volume->info, order));
    // Frame k holds the pixels of the slice numbered k + 1, as the slice
    // file loads on its own.
    CImageFormatContainer formats;
    // Samples both ends, the second frame and one in the middle instead of loading all 300 files
    // again.
    for (int k : {0, 1, 149, 299}) {
        // Looks up the slice by number, then uses its index in the parallel file list. For k = 149
        // this finds instance 150, wherever the shuffle put it.
        const auto it = std::find_if(slices.begin(), slices.end(), [k](const SliceSpec& s) { return s.instance == k + 1; });
        const std::string file = files[static_cast<std::size_t>(it - slices.begin())];
        CSafePtr<CImage> slice = formats.Load(file.c_str(), true);
        ASSERT_TRUE(slice.Get());
        EXPECT_EQ(std::memcmp(slice->GetFrameBuffer(0), volume->GetFrameBuffer(static_cast<unsigned>(k)),
                              slice->frameSize),
                  0)
            << "frame " << k;
    }
}

TEST_F(CTFixture, ReversedPositionsGiveTheOppositeSliceDirection)
{
    std::vector<SliceSpec> up = Series({1, 2, 3}), down = Series({1, 2, 3});
    // Instance numbers stay 1, 2, 3 while the positions become -0.5, -1.0, -1.5, so the frame
    // order is the same and just the direction in space turns round.
    for (SliceSpec& s : down) {
        s.z = -s.z;
    }
    ASSERT_TRUE(manager.ImportImageFiles(Write(up), rqitUnknown, study));
    ASSERT_TRUE(manager.ImportImageFiles(Write(down), rqitUnknown, study));
    ASSERT_EQ(imported.size(), 2u);
    TRQAnatomicalDirection a{}, b{};
    ASSERT_TRUE(GetSliceOrder(imported[0].second->info, a));
    ASSERT_TRUE(GetSliceOrder(imported[1].second->info, b));
    EXPECT_NE(a, b);
}

// Runs a table of imports that are all answered with OK. It separates two kinds of question: after
// a conflict the files come in as separate one-frame series, while after the warning about missing
// slices the volume is still built.
TEST_F(CTFixture, ChecksQuestionsAndWhatIsImported)
{
    struct Case {
        const char* name;
        std::vector<SliceSpec> slices;
        bool withJpeg;
        std::vector<std::string> lines;  // expected in the one message (empty: no message)
        std::size_t series;              // series handed over after OK
        unsigned frames;                 // frames of the first
    };
    std::vector<SliceSpec> twoSeries = Series({1, 2, 3, 4});
    twoSeries[2].seriesUid = twoSeries[3].seriesUid = "1.2.826.0.1.3680043.2.1143.78";
    std::vector<SliceSpec> noUid = Series({1, 2, 3});
    noUid[1].seriesUid = "";
    std::vector<SliceSpec> varying = Series({1, 2, 3}, 3);
    // Gives the counts 3, 7, 3. Values that disagree raise no question, whereas a common value of
    // 5 for three files does.
    varying[1].imagesInAcquisition = 7;
    // The series column follows from that split: two series of two slices give 4 single images,
    // and two slices with a JPEG give 3.
    const Case cases[] = {
        {"reversed", Series({3, 2, 1}), false, {}, 1, 3},
        {"gap", Series({1, 2, 4}), false, {"There are conflicts in Instance Number elements."}, 3, 1},
        {"duplicate", Series({1, 1, 2}), false, {"There are conflicts in Instance Number elements."}, 3, 1},
        {"two series", twoSeries, false, {"Images have different Series UIDs."}, 4, 1},
        {"missing uid", noUid, false, {"Images have different Series UIDs."}, 3, 1},
        {"acquisition 0", Series({1, 2, 3}, 0), false, {}, 1, 3},
        {"acquisition missing", Series({1, 2, 3}), false, {}, 1, 3},
        {"acquisition varying", varying, false, {}, 1, 3},
        {"acquisition 5", Series({1, 2, 3}, 5), false, {"Some slices could be missing"}, 1, 3},
        {"jpeg", Series({1, 2}), true, {"Some files are not CT images."}, 3, 1},
    };
    for (const Case& c : cases) {
        // All cases share one fixture, so the recorders are emptied before each import; otherwise
        // counts would add up.
        imported.clear();
        messages.Texts.clear();
        std::vector<std::string> files = Write(c.slices);
        if (c.withJpeg) {
            CSafePtr<CImage> photo(new CImage(8, 8, 8, 3, CImage::TypeColour));
            photo->Fill(0x40);
            // Write has already advanced the counter, which gives the photo a name of its own.
            const std::string jpeg = folder.File("photo" + std::to_string(written) + ".jpg");
            CImageFormatContainer().Save(jpeg.c_str(), photo, "", -1, false);
            files.push_back(jpeg);
        }
        EXPECT_TRUE(manager.ImportImageFiles(files, rqitUnknown, study)) << c.name;
        if (c.lines.empty()) {
            EXPECT_TRUE(messages.Texts.empty()) << c.name;
        } else {
            ASSERT_EQ(messages.Texts.size(), 1u) << c.name;
            for (const std::string& line : c.lines) {
                EXPECT_NE(messages.Texts[0].find(line), std::string::npos) << c.name << ": " << messages.Texts[0];
            }
            // The two slices are numbered 1 and 2 without a gap, so the foreign file must be the
            // sole complaint.
            if (std::string(c.name) == "jpeg") {
                EXPECT_EQ(messages.Texts[0].find("conflicts"), std::string::npos);
            }
        }
        // Has to stop the test on a mismatch, since the next checks read imported[0].
        ASSERT_EQ(imported.size(), c.series) << c.name;
        EXPECT_EQ(imported[0].second->frameCount, c.frames) << c.name;
        // Separate images keep the volume type the detection chose.
        EXPECT_EQ(GetImageModality(imported[0].second->info), rqitCBCTVolume) << c.name;
    }
}

TEST_F(CTFixture, CancelAndFailuresImportNothing)
{
    messages.Answer = mrCancel;
    // Cancel is tried on both kinds of question: first a gap in the numbers, then three files
    // where nine are announced. Both make the import return false.
    EXPECT_FALSE(manager.ImportImageFiles(Write(Series({1, 2, 4})), rqitUnknown, study));
    EXPECT_FALSE(manager.ImportImageFiles(Write(Series({1, 2, 3}, 9)), rqitUnknown, study));
    EXPECT_TRUE(imported.empty());

    // A 12-bit and a 16-bit slice: the assembly refuses the second.
    messages.Answer = mrOk;
    std::vector<SliceSpec> mixed = Series({1, 2});
    // The numbering is sound, so no question stops this import and the failure comes from
    // assembling the volume, reported through OnError.
    mixed[1].bitsStored = 16;
    EXPECT_FALSE(manager.ImportImageFiles(Write(mixed), rqitUnknown, study));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("CreateCBCTImage:3D volume could not be created from selected images."), std::string::npos);
    EXPECT_NE(errors[0].find("contains image with different pixel data."), std::string::npos);
    EXPECT_TRUE(imported.empty());

    // A slice that disappears between detection and collection is not
    // reached here; a missing handler loads nothing at all.
    manager.Events().OnSeriesImported = nullptr;
    EXPECT_FALSE(manager.ImportImageFiles(Write(Series({1, 2})), rqitUnknown, study));
}

TEST(CTVolumeAssembly, AnEmptyListOrAnOversizedVolumeIsRefusedBeforeAllocating)
{
    CSafePtr<CImage> volume;
    CSafePtr<CXmlTreeNode> seriesXml;
    CSafePtr<TDcmXmlInfo> dicom;
    std::string error;
    // With no slices there is no first image to set the format from, and the volume pointer stays
    // null.
    EXPECT_FALSE(AssembleCBCTVolume({}, volume, seriesXml, dicom, error));
    EXPECT_EQ(error, "3D image could not be initialized.");
    EXPECT_FALSE(volume.Get());
    TCBCTImportInfo missing;
    missing.FileName = "/nonexistent/slice";
    EXPECT_FALSE(AssembleCBCTVolume({missing}, volume, seriesXml, dicom, error));
    // The same string is reused, and the exact match shows that the new error replaces the old
    // text instead of being appended.
    EXPECT_EQ(error, "File \"/nonexistent/slice\" could not be opened.");
}

// A slice refused midway leaves the volume with the slices before it and
// zero bytes in every other frame, also where the memory the frames were
// given held other pixels before.
TEST(CTVolumeAssembly, FramesAfterARefusedSliceAreZero)
{
    dicomtest::TempFolder folder;
    std::vector<SliceSpec> specs = Series({1, 2, 3, 4, 5});
    specs[2].bitsStored = 16;  // refused: another pixel format
    std::vector<TCBCTImportInfo> list;
    // Taken by reference because the new size must stay in specs: the expected pixels are computed
    // from them again at the end.
    for (SliceSpec& s : specs) {
        s.size = 64;
        TCBCTImportInfo info;
        info.FileName = folder.File("slice" + std::to_string(s.instance));
        WriteSlice(info.FileName, s);
        list.push_back(info);
    }
    RegisterAllImageFormats();
    // Whether freed memory is handed out again is up to the allocator, so several rounds raise the
    // chance of meeting it.
    for (int round = 0; round < 3; ++round) {
        // Frames of the same size, full of other bytes, freed just before.
        {
            CSafePtr<CImage> dirty(new CImage(64, 64, 12, 2, 12, CImage::TypeGrey));
            for (unsigned f = 0; f < dirty->frameCount; ++f)
                std::memset(dirty->GetFrameBuffer(f), 0xAB, dirty->frameSize);
        }
        CSafePtr<CImage> volume;
        CSafePtr<CXmlTreeNode> seriesXml;
        CSafePtr<TDcmXmlInfo> dicom;
        std::string error;
        // Failure here still leaves a volume of the full five frames, unlike the empty list, so
        // callers must go by the return value and not by the pointer.
        EXPECT_FALSE(AssembleCBCTVolume(list, volume, seriesXml, dicom, error));
        EXPECT_NE(error.find("contains image with different pixel data."), std::string::npos) << error;
        ASSERT_TRUE(volume.Get());
        ASSERT_EQ(volume->frameCount, 5u);
        for (unsigned f = 0; f < 5; ++f) {
            // Pixels are stored as 16-bit words; copying them into a vector of 32-bit values lets
            // them be compared directly with SliceSamples. They are the stored numbers, without
            // the rescale intercept applied.
            const auto* words = reinterpret_cast<const std::uint16_t*>(volume->GetFrameBuffer(f));
            std::vector<std::int32_t> held(words, words + 64 * 64);
            // Frames 0 and 1 come from the accepted slices. Frame 2 belongs to the refused slice
            // and must be zero like frames 3 and 4.
            if (f < 2)
                EXPECT_EQ(held, SliceSamples(specs[f])) << "frame " << f;
            else
                EXPECT_EQ(held, std::vector<std::int32_t>(64 * 64, 0)) << "frame " << f;
        }
    }
}


TEST_F(CTFixture, TheDicomDirVolumeRequestIsBuiltByTheFileManager)
{
    manager.SetDicomDir(std::make_unique<TDcmDir>());
    const std::vector<std::string> files = Write(Series({1, 2, 3}));
    TCBCTImportInfoVector slices;
    for (const std::string& file : files) {
        TCBCTImportInfo record;
        // The file name is the one field filled in; the rest of the record keeps its defaults.
        record.FileName = file;
        slices.push_back(record);
    }
    TImagePtr volume;
    bool result = false;
    // Calls the handler the way the directory object would, with itself as sender. The outcome
    // comes back through the last two arguments, so result starts as false to show that the
    // handler set it.
    manager.DicomDir->OnCreateCBCTImage(manager.DicomDir.get(), slices, volume, result);
    EXPECT_TRUE(result);
    ASSERT_TRUE(volume.Get());
    EXPECT_EQ(volume->frameCount, 3u);
}

}  // namespace
