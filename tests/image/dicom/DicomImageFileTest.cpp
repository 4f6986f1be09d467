// DICOM image files: load, header load, save, the file meta information the
// program writes, and round trips.

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "coretal/EditionMarker.h"
#include "coretal/Exceptions.h"
#include "coretal/TextConversions.h"
#include "image/Image.h"
#include "image/XmlChildren.h"
#include "image/dicom/DicomConverter.h"
#include "image/dicom/DicomDatasetXml.h"
#include "image/dicom/DicomHex.h"
#include "image/dicom/DicomIdentity.h"
#include "image/dicom/DicomProbe.h"
#include "image/dicom/DicomXmlLookup.h"
#include "image/dicom/ImageDcm.h"
#include "support/dicom/DicomFixtures.h"
#include "support/dicom/FrameSamples.h"

namespace dicom_image_file_test {

using namespace dicomtest;

namespace {

// Runs a test body in one edition and restores the built-in brand afterwards.
class EditionScope
{
public:
    // Puts a brand text in place of the built-in one for the lifetime of the object, so the loads
    // and saves whose result depends on the edition must happen while it exists. No earlier
    // override is remembered, so scopes follow one another rather than nest:
    // MetaHeaderNamesTheEdition makes a new one on each pass of its loop.
    explicit EditionScope(bool quentar)
    {
        platform::OverrideStringResource(kBrandMarkerId, quentar ? "I-AM-QUENTAR" : "I-AM-SOMETHING-ELSE");
    }
    // The clean-up sits in the destructor because a failing ASSERT_ macro returns from the test
    // body at once; a plain call at the end of the test would be skipped and the brand would leak
    // into the tests that run after it.
    ~EditionScope() { platform::ClearStringResourceOverrides(); }
};

// Builds the image the spec describes, lets the caller change its data set, saves it in the folder
// and returns the full path. Loops that pass the same name again get the same path, which then
// stands for the latest case.
std::string Write(const TempFolder& folder, const std::string& name, const ImageSpec& spec,
                  const std::function<void(DcmDataset&)>& edit = nullptr)
{
    auto file = MakeImage(spec);
    // A null edit gives an empty std::function, which tests as false, so tables of cases can use
    // nullptr for "leave the file as it is". The edit runs on the complete data set before the
    // save, which is why it can also delete elements such as the pixel data.
    if (edit)
        edit(*file->getDataset());
    const std::string path = folder.File(name);
    SaveFile(*file, path);
    return path;
}

// Goes from the image's XML to the first dicom_item of the first dicom_data element. An image
// without dicom_data gives an invalid pointer instead of a crash in the second lookup.
tDicomNodePtr DicomItem(CImage& image)
{
    tDicomNodePtr data = image.info->GetChild("dicom_data", 0);
    return data.IsValid() ? data->GetChild("dicom_item", 0) : tDicomNodePtr();
}

// The "<missing>" text keeps an absent element apart from one that is present but empty, which
// gives "". It also lets a comparison fail with a readable message where a null node would be
// dereferenced.
std::string TagText(const tDicomNodePtr& item, int group, int element)
{
    tDicomNodePtr node = FindDicomTag(item, group, element);
    return node.IsValid() ? node->GetValue() : "<missing>";
}

// Reads with DCMTK directly and not with the program's loader, so that a test can look at what a
// save really wrote. A failed load is reported with EXPECT_TRUE, because the ASSERT_ macros need a
// function returning void; the object is returned in either case.
std::unique_ptr<DcmFileFormat> ReadFile(const std::string& path)
{
    auto file = std::make_unique<DcmFileFormat>();
    EXPECT_TRUE(file->loadFile(path.c_str()).good());
    return file;
}

// Gives the numbers as the file stores them, before any rescale or turning over of MONOCHROME1.
// Two files whose stored samples agree therefore hold the same pixel values, whatever the loader
// makes of them.
std::vector<long> StoredSamples(const std::string& path)
{
    auto file = ReadFile(path);
    DcmDataset* data = file->getDataset();
    Uint16 allocated = 0;
    Uint16 representation = 0;
    Uint16 stored = 0;
    data->findAndGetUint16(DCM_BitsAllocated, allocated);
    data->findAndGetUint16(DCM_BitsStored, stored);
    data->findAndGetUint16(DCM_PixelRepresentation, representation);
    std::vector<long> samples;
    // With 8 bits allocated the bytes are taken as they are, without looking at Bits Stored or the
    // sign, which fits the unsigned 8/8 files this helper is used on.
    if (allocated == 8) {
        const Uint8* bytes = nullptr;
        unsigned long count = 0;
        data->findAndGetUint8Array(DCM_PixelData, bytes, &count);
        samples.assign(bytes, bytes + count);
    } else {
        const Uint16* words = nullptr;
        unsigned long count = 0;
        data->findAndGetUint16Array(DCM_PixelData, words, &count);
        for (unsigned long i = 0; i < count; ++i) {
            // Bits above Bits Stored are cut off first, then the top stored bit is read as the
            // sign. With 12 bits stored, 0x0FFF is 4095, which is at least 2048, so signed data
            // gives 4095 - 4096 = -1; 0x07FF stays 2047. Without the mask, foreign high bits would
            // spoil both the comparison and the result.
            long value = words[i] & ((1L << stored) - 1);
            if (representation == 1 && value >= (1L << (stored - 1)))
                value -= 1L << stored;
            samples.push_back(value);
        }
    }
    return samples;
}

// Turns the outcome of a call into one number, so that a failure can be checked in a single
// EXPECT_EQ: 0 when nothing is thrown, the exception's own number for eDcmFileExcpt, 1 for a file
// access exception and 2 for anything else. A call that wrongly succeeds thus shows up as 0.
template <class F> unsigned ErrorNumberOf(F call)
{
    try {
        call();
    } catch (const eDcmFileExcpt& e) {
        return e.ErrorNumber;
    } catch (const eFileAccessExcpt&) {
        return 1;
    } catch (...) {
        return 2;
    }
    return 0;
}

}  // namespace

// Loads a small 8-bit file and checks the image's description, its samples and the XML beside it.
// The odd, unequal sides of 5 by 3 would expose swapped dimensions.
TEST(DicomLoad, GreyImagesKeepTheirSamples)
{
    TempFolder folder;
    ImageSpec spec;
    spec.width = 5;
    spec.height = 3;
    const std::string path = Write(folder, "grey8.dcm", spec);
    CSafePtr<CImage> image = LoadDicomImage(path.c_str());
    ASSERT_TRUE(image.IsValid());
    EXPECT_EQ(image->width, 5u);
    EXPECT_EQ(image->height, 3u);
    EXPECT_EQ(image->bits, 8u);
    EXPECT_EQ(image->bytesPerPixel, 1u);
    EXPECT_EQ(image->type, CImage::TypeGrey);
    // 7 is the orientation a freshly loaded file has. The round trip below moves away from it to 3
    // and returns to 7 before it compares stored samples.
    EXPECT_EQ(image->orientation, 7u);
    const std::vector<std::int32_t> expected = SpecSamples(spec);
    EXPECT_EQ(FrameSamples(*image, 0), std::vector<long>(expected.begin(), expected.end()));
    ASSERT_GT(image->info->GetChildCount(), 0u);
    // The data set's XML has to be the last child of the image's XML, so the check takes the child
    // at GetChildCount() - 1. The assertion before it guards that subtraction against an empty
    // list.
    EXPECT_EQ(image->info->GetChildAt(image->info->GetChildCount() - 1)->GetName(), "dicom_data");
    tDicomNodePtr item = DicomItem(*image);
    EXPECT_EQ(TagText(item, 0x10, 0x20), "P-0001");
    // Pixel Data (7FE0,0010) must stay out of the XML: the samples live in the image, and a copy
    // in the tree would have to be kept in step with them.
    EXPECT_FALSE(FindDicomTag(item, 0x7FE0, 0x10).IsValid());
}

TEST(DicomLoad, TwelveBitsAreDescribedAsTheImageHoldsThem)
{
    TempFolder folder;
    ImageSpec spec;
    spec.bitsAllocated = 16;
    spec.bitsStored = 12;
    const std::string path = Write(folder, "grey12.dcm", spec);
    CSafePtr<CImage> image = LoadDicomImage(path.c_str());
    // The depth follows Bits Stored, while the size of a pixel follows the storage it needs: 12
    // bits do not fit into one byte, so a pixel takes 2.
    EXPECT_EQ(image->bits, 12u);
    EXPECT_EQ(image->bytesPerPixel, 2u);
    const std::vector<std::int32_t> expected = SpecSamples(spec);
    EXPECT_EQ(FrameSamples(*image, 0), std::vector<long>(expected.begin(), expected.end()));
    tDicomNodePtr item = DicomItem(*image);
    EXPECT_EQ(TagText(item, 0x28, 0x100), "16");
    EXPECT_EQ(TagText(item, 0x28, 0x101), "12");
    // High Bit counts from zero, so 12 stored bits end at bit 11.
    EXPECT_EQ(TagText(item, 0x28, 0x102), "11");
}

// The depth is the file's Bits Stored, not what the samples of a dark picture
// happen to reach.
TEST(DicomLoad, DarkPicturesKeepTheDeclaredDepth)
{
    struct Case {
        unsigned allocated;
        unsigned stored;
    };
    // Each pair is allocated bits and stored bits. The samples stay below 64 and so need at most 6
    // bits; a depth worked out from the largest sample would come out as 6 or less in all three
    // cases instead of 8, 12 and 16.
    for (const Case c : {Case{8, 8}, Case{16, 12}, Case{16, 16}}) {
        TempFolder folder;
        ImageSpec spec;
        spec.bitsAllocated = c.allocated;
        spec.bitsStored = c.stored;
        spec.samples.clear();
        for (std::size_t i = 0; i < SampleCount(spec); ++i)
            spec.samples.push_back(static_cast<std::int32_t>(3 + i * 5));  // all below 64
        const std::string path = Write(folder, "dark.dcm", spec);
        CSafePtr<CImage> image = LoadDicomImage(path.c_str());
        EXPECT_EQ(image->bits, c.stored) << c.allocated << "/" << c.stored;
        EXPECT_EQ(FrameSamples(*image, 0), std::vector<long>(spec.samples.begin(), spec.samples.end()));
    }
}

// A file without Bits Stored still loads, and the XML is completed with the value the image uses.
TEST(DicomLoad, MissingBitsStoredIsAddedAtTheEnd)
{
    TempFolder folder;
    ImageSpec spec;
    const std::string path = Write(folder, "nobits.dcm", spec, [](DcmDataset& d) { d.findAndDeleteElement(DCM_BitsStored); });
    CSafePtr<CImage> image = LoadDicomImage(path.c_str());
    tDicomNodePtr item = DicomItem(*image);
    EXPECT_EQ(TagText(item, 0x28, 0x101), "8");
    // The added element is appended and not sorted in by tag number, so it is the last child of
    // the item even though the data set has elements with higher tags.
    EXPECT_EQ(item->GetChildAt(item->GetChildCount() - 1)->AttributeValueRef("element"), "0x0101");
}

// The image keeps colour pixels in reverse order to the file's RGB. The file's first pixel 30, 20,
// 10 must come back as 10, 20, 30 and the second, 1, 2, 3, as 3, 2, 1; reversing the whole row
// instead of each pixel would give 3, 2, 1 first.
TEST(DicomLoad, ColourPixelsAreBlueGreenRed)
{
    TempFolder folder;
    ImageSpec spec;
    spec.photometric = "RGB";
    spec.samplesPerPixel = 3;
    spec.width = 2;
    spec.height = 1;
    spec.samples = {30, 20, 10, 1, 2, 3};
    const std::string path = Write(folder, "rgb.dcm", spec);
    CSafePtr<CImage> image = LoadDicomImage(path.c_str());
    EXPECT_EQ(image->type, CImage::TypeColour);
    EXPECT_EQ(image->bytesPerPixel, 3u);
    EXPECT_EQ(FrameSamples(*image, 0), (std::vector<long>{10, 20, 30, 3, 2, 1}));
}

TEST(DicomLoad, AllFramesInFileOrder)
{
    TempFolder folder;
    ImageSpec spec;
    spec.frames = 3;
    const std::string path = Write(folder, "frames.dcm", spec);
    CSafePtr<CImage> image = LoadDicomImage(path.c_str());
    ASSERT_EQ(image->frameCount, 3u);
    const std::vector<std::int32_t> all = SpecSamples(spec);
    // SpecSamples returns the samples of the three frames one after another, so frame f covers the
    // indexes from f * perFrame up to, but not including, (f + 1) * perFrame.
    const std::size_t perFrame = all.size() / 3;
    for (unsigned f = 0; f < 3; ++f)
        EXPECT_EQ(FrameSamples(*image, f), std::vector<long>(all.begin() + f * perFrame, all.begin() + (f + 1) * perFrame));
}

// The file asks for a narrow window and carries an overlay plane, both of which a viewer would
// apply for display. The loader must hand over the stored samples instead, because an image
// changed by them could not be saved back unchanged.
TEST(DicomLoad, WindowAndOverlaysAreNotApplied)
{
    TempFolder folder;
    ImageSpec spec;
    spec.bitsAllocated = 16;
    spec.bitsStored = 12;
    const std::string path = Write(folder, "window.dcm", spec, [](DcmDataset& d) {
        d.putAndInsertString(DCM_WindowCenter, "100");
        d.putAndInsertString(DCM_WindowWidth, "20");
        d.putAndInsertUint16(DcmTagKey(0x6000, 0x0010), 3);
        d.putAndInsertUint16(DcmTagKey(0x6000, 0x0011), 4);
        d.putAndInsertString(DcmTagKey(0x6000, 0x0040), "G");
        d.putAndInsertString(DcmTagKey(0x6000, 0x0050), "1\\1");
        d.putAndInsertUint16(DcmTagKey(0x6000, 0x0100), 1);
        d.putAndInsertUint16(DcmTagKey(0x6000, 0x0102), 0);
        // The plane has 3 rows and 4 columns of one bit each, 12 bits in all, so a single 16-bit
        // word covers it. All bits are set, so an overlay drawn into the picture could not go
        // unnoticed.
        const Uint16 ones[] = {0xFFFF};
        d.putAndInsertUint16Array(DcmTagKey(0x6000, 0x3000), ones, 1);
    });
    CSafePtr<CImage> image = LoadDicomImage(path.c_str());
    const std::vector<std::int32_t> expected = SpecSamples(spec);
    EXPECT_EQ(FrameSamples(*image, 0), std::vector<long>(expected.begin(), expected.end()));
}

// Overlay planes anywhere a file may hold them, and none: the picture is the
// stored samples whatever the overlays, and every overlay element reaches the
// image's XML as it is in the file.
TEST(DicomLoad, OverlayGroupsAnywhereOrNoneGiveTheStoredPicture)
{
    // Makes an edit that puts a complete overlay plane into the given group. The inner lambda
    // captures the group by value, because it is stored in the table of cases and runs long after
    // the call that made it has returned.
    auto plane = [](Uint16 group) {
        return [group](DcmDataset& d) {
            d.putAndInsertUint16(DcmTagKey(group, 0x0010), 3);
            d.putAndInsertUint16(DcmTagKey(group, 0x0011), 4);
            d.putAndInsertString(DcmTagKey(group, 0x0040), "G");
            d.putAndInsertString(DcmTagKey(group, 0x0050), "1\\1");
            d.putAndInsertUint16(DcmTagKey(group, 0x0100), 1);
            d.putAndInsertUint16(DcmTagKey(group, 0x0102), 0);
            const Uint16 ones[] = {0xFFFF};
            d.putAndInsertUint16Array(DcmTagKey(group, 0x3000), ones, 1);
        };
    };
    struct TCase {
        const char* Name;
        std::function<void(DcmDataset&)> Edit;
        std::vector<Uint16> Groups;  // top-level overlay groups whose rows must reach the XML
    };
    // Overlay planes use the even groups 0x6000 to 0x601E, so the table takes the first, the last,
    // and two in between. Group 0x6001 is odd and therefore private, and a plane inside a sequence
    // item does not belong to the picture; both have an empty group list, as no top-level overlay
    // row is expected from them.
    const std::vector<TCase> cases = {
        {"none", nullptr, {}},
        {"first plane", plane(0x6000), {0x6000}},
        {"last plane", plane(0x601E), {0x601E}},
        {"two planes", [&](DcmDataset& d) { plane(0x6002)(d); plane(0x6010)(d); }, {0x6002, 0x6010}},
        {"overlay rows only", [](DcmDataset& d) { d.putAndInsertUint16(DcmTagKey(0x6004, 0x0010), 3); }, {0x6004}},
        {"private odd group", [](DcmDataset& d) { d.putAndInsertString(DcmTagKey(0x6001, 0x0010), "OWN"); }, {}},
        {"plane inside a sequence item only",
         [&](DcmDataset& d) {
             // Item number -2 tells DCMTK to append a new item, creating the sequence if it is not
             // there yet. The pointer stays null if that fails, hence the check before its use.
             DcmItem* item = nullptr;
             d.findOrCreateSequenceItem(DCM_ReferencedImageSequence, item, -2);
             if (item)
                 item->putAndInsertUint16(DcmTagKey(0x6000, 0x0010), 3);
         },
         {}},
    };
    TempFolder folder;
    ImageSpec spec;
    spec.bitsAllocated = 16;
    spec.bitsStored = 12;
    const std::vector<std::int32_t> expected = SpecSamples(spec);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = Write(folder, std::string(c.Name) + ".dcm", spec, c.Edit);
        // Twice: one load leaves nothing behind that changes the next.
        for (int round = 0; round < 2; ++round) {
            CSafePtr<CImage> image = LoadDicomImage(path.c_str());
            ASSERT_TRUE(image.Get());
            EXPECT_EQ(FrameSamples(*image, 0), std::vector<long>(expected.begin(), expected.end()));
            const tDicomNodePtr item = DicomItem(*image);
            for (Uint16 group : c.Groups)
                EXPECT_EQ(TagText(item, group, 0x0010), "3");
            // With no top-level overlay expected, a lookup of the rows in group 0x6000 must find
            // nothing. For the case with the plane inside a sequence item this also shows that
            // FindDicomTag does not descend into sequences.
            if (c.Groups.empty()) {
                EXPECT_FALSE(FindDicomTag(item, 0x6000, 0x0010).IsValid());
            }
        }
    }
}

// The test calls MakeImage and SaveJpegLossless itself because Write has no choice of compression.
// As the compression is lossless, the loaded samples can be compared for equality without a
// tolerance.
TEST(DicomLoad, CompressedFilesOpen)
{
    TempFolder folder;
    ImageSpec spec;
    spec.bitsAllocated = 16;
    spec.bitsStored = 12;
    spec.width = 16;
    spec.height = 8;
    auto file = MakeImage(spec);
    const std::string path = folder.File("jpeg.dcm");
    SaveJpegLossless(*file, path);
    CSafePtr<CImage> image = LoadDicomImage(path.c_str());
    const std::vector<std::int32_t> expected = SpecSamples(spec);
    EXPECT_EQ(FrameSamples(*image, 0), std::vector<long>(expected.begin(), expected.end()));
}

// Compressed frames are decoded one by one into the image: every frame gives
// its own samples, in the same scale whatever range each frame's samples
// reach, as the uncompressed file of the same frames gives them (grey and
// inverted grey).
TEST(DicomLoad, CompressedFramesDecodedOneByOneKeepTheirSamples)
{
    for (const char* photometric : {"MONOCHROME2", "MONOCHROME1"}) {
        SCOPED_TRACE(photometric);
        TempFolder folder;
        ImageSpec spec;
        spec.photometric = photometric;
        spec.bitsAllocated = 16;
        spec.bitsStored = 12;
        spec.width = 16;
        spec.height = 8;
        spec.frames = 3;
        // The frames use separate parts of the 12-bit scale: dark, middle and bright. If each
        // frame were stretched to its own smallest and largest sample, the frames would lose their
        // common scale, and the comparison with the uncompressed file would fail.
        const int ranges[3][2] = {{0, 15}, {1000, 1100}, {3000, 4095}};
        // Each frame has 16 * 8 = 128 samples that step by 7 and wrap within the frame's range. In
        // frame 0, k = 3 gives 21 % 16 = 5; in frame 1 the range has 101 values, so k = 15 gives
        // 1000 + 105 % 101 = 1004.
        for (unsigned f = 0; f < 3; ++f)
            for (unsigned k = 0; k < 128; ++k)
                spec.samples.push_back(ranges[f][0] + static_cast<int>(k * 7) % (ranges[f][1] - ranges[f][0] + 1));
        SaveJpegLossless(*MakeImage(spec), folder.File("jpeg.dcm"));
        SaveFile(*MakeImage(spec), folder.File("plain.dcm"));
        CSafePtr<CImage> compressed = LoadDicomImage(folder.File("jpeg.dcm").c_str());
        CSafePtr<CImage> plain = LoadDicomImage(folder.File("plain.dcm").c_str());
        ASSERT_EQ(compressed->frameCount, 3u);
        ASSERT_EQ(plain->frameCount, 3u);
        EXPECT_EQ(compressed->bits, plain->bits);
        for (unsigned f = 0; f < 3; ++f)
            EXPECT_EQ(FrameSamples(*compressed, f), FrameSamples(*plain, f)) << "frame " << f;
        // MONOCHROME1 samples are turned over on loading, so for them the uncompressed file is the
        // sole yardstick. For MONOCHROME2 the spec's own numbers can be used as well; frame 1
        // takes the samples 128 to 255.
        if (std::string(photometric) == "MONOCHROME2") {
            EXPECT_EQ(FrameSamples(*compressed, 1), std::vector<long>(spec.samples.begin() + 128, spec.samples.begin() + 256));
        }
    }
}

// A data set without preamble and file meta information, as older equipment
// writes it, is read like the Part 10 file of the same data set.
TEST(DicomLoad, BareDataSetsReadLikePartTenFiles)
{
    TempFolder folder;
    ImageSpec spec;
    auto file = MakeImage(spec);
    // SaveBareDataset leaves out the preamble and the meta information, so the loader cannot
    // recognise the file by its Part 10 prefix.
    SaveBareDataset(*file, folder.File("bare.dcm"));
    CSafePtr<CImage> image = LoadDicomImage(folder.File("bare.dcm").c_str());
    ASSERT_TRUE(image.IsValid());
    EXPECT_EQ(image->width, spec.width);
    const std::vector<std::int32_t> expected = SpecSamples(spec);
    EXPECT_EQ(FrameSamples(*image, 0), std::vector<long>(expected.begin(), expected.end()));
}

TEST(DicomLoad, Failures)
{
    TempFolder folder;
    ImageSpec spec;
    auto file = MakeImage(spec);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the loads below open it.
    std::ofstream(folder.File("text.dcm")) << "plain text, not an image";
    EXPECT_EQ(ErrorNumberOf([&] { LoadDicomImage(folder.File("text.dcm").c_str()); }), kDcmErrNotDicom);
    EXPECT_EQ(ErrorNumberOf([&] { LoadDicomInfo(folder.File("text.dcm").c_str()); }), kDcmErrNotDicom);
    // A file that is not there is a file access error and not a DICOM error, so ErrorNumberOf
    // answers 1 here.
    EXPECT_EQ(ErrorNumberOf([&] { LoadDicomImage(folder.File("missing.dcm").c_str()); }), 1u);
    ImageSpec ybr = spec;
    ybr.photometric = "YBR_ICT";  // a colour model the library does not render
    ybr.samplesPerPixel = 3;
    const std::string ybrPath = Write(folder, "ybr.dcm", ybr);
    EXPECT_EQ(ErrorNumberOf([&] { LoadDicomImage(ybrPath.c_str()); }), kDcmErrUnsupportedColour);
    // The file is still a proper DICOM file and has lost nothing but its pixels, so it must get
    // past the format check and fail later, with the image status error.
    const std::string noPixels = Write(folder, "nopixels.dcm", spec, [](DcmDataset& d) { d.findAndDeleteElement(DCM_PixelData); });
    EXPECT_EQ(ErrorNumberOf([&] { LoadDicomImage(noPixels.c_str()); }), kDcmErrImageStatus);
}

// The header load returns XML text instead of an image. With no private block in the file there is
// no image XML to restore, so the root is a bare "image" element whose one child is the data set.
TEST(DicomHeaderLoad, DataSetWithoutPixelsAndNoPrivateBlock)
{
    TempFolder folder;
    const std::string path = Write(folder, "plain.dcm", ImageSpec());
    // ASSERT_TRUE on the parse matters, since the lookups below chain GetChild calls without
    // checking the nodes between them.
    tDicomNodePtr node(new CXmlTreeNode());
    ASSERT_TRUE(node->ParseXml(LoadDicomInfo(path.c_str()), true));
    EXPECT_EQ(node->GetName(), "image");
    ASSERT_EQ(node->GetChildCount(), 1u);
    tDicomNodePtr item = node->GetChild("dicom_data", 0)->GetChild("dicom_item", 0);
    EXPECT_EQ(TagText(item, 0x10, 0x10), "Doe^Jane");
    EXPECT_EQ(TagText(item, 0x28, 0x101), "8");
}

// Loads, moves the image away from its stored orientation, saves, and loads again.
struct RoundTripCase
{
    // Becomes the last part of the test's name. GoogleTest accepts letters, digits and underscores
    // there and needs the names of one suite to differ.
    const char* name;
    ImageSpec spec;
};

class DicomRoundTrip : public testing::TestWithParam<RoundTripCase>
{
};

// Runs once for each entry of the table below: load, change, save, load again, compare. What is
// compared are the loaded images, so the save may choose its own way of storing the data as long
// as a load reverses it.
TEST_P(DicomRoundTrip, PixelsXmlAndOrientationSurvive)
{
    TempFolder folder;
    const ImageSpec& spec = GetParam().spec;
    const std::string first = Write(folder, "first.dcm", spec);
    CSafePtr<CImage> loaded = LoadDicomImage(first.c_str());
    // The text before the value is the whole start of the element, attribute included. It yields
    // the same kind of Attribute child that GetAttributeChildValue("comment") finds again after
    // the second load.
    GetOrAddElementChild(loaded->info, "general")->AddChildWithValue("Attribute name=\"comment\"", "kept");
    loaded->SetOrientation(3);
    // The samples are taken after SetOrientation, so both sides of the later comparison are read
    // at orientation 3. Taken before it, they would describe the image in another position than
    // the one that is saved.
    std::vector<std::vector<long>> frames;
    for (unsigned f = 0; f < loaded->frameCount; ++f)
        frames.push_back(FrameSamples(*loaded, f));

    const std::string second = folder.File("second.dcm");
    SaveDicomImage(second.c_str(), loaded.Get(), nullptr);
    CSafePtr<CImage> again = LoadDicomImage(second.c_str());
    EXPECT_EQ(again->orientation, 3u);
    EXPECT_EQ(again->bits, loaded->bits);
    EXPECT_EQ(again->type, loaded->type);
    ASSERT_EQ(again->frameCount, loaded->frameCount);
    for (unsigned f = 0; f < again->frameCount; ++f)
        EXPECT_EQ(FrameSamples(*again, f), frames[f]) << "frame " << f;
    tDicomNodePtr general = again->info->GetChild("general", 0);
    ASSERT_TRUE(general.IsValid());
    EXPECT_EQ(general->GetAttributeChildValue("comment"), "kept");
    // saved_frames is an entry the save adds for its own use. It must not surface in a loaded
    // image, or it would be carried along from one save to the next as if it were the user's data.
    EXPECT_EQ(general->GetAttributeChildValue("saved_frames"), "");

    // The file stores what the original stored (orientation aside).
    if (spec.frames == 1 && spec.samplesPerPixel == 1) {
        // The save depends on the orientation, so the image goes back to 7 before its stored
        // samples are compared with the first file's. For the MONOCHROME1 and signed cases this
        // shows that the save undoes the mapping of the load and does not just store the image's
        // own values.
        loaded->SetOrientation(7);
        const std::string third = folder.File("third.dcm");
        SaveDicomImage(third.c_str(), loaded.Get(), nullptr);
        EXPECT_EQ(StoredSamples(third), StoredSamples(first));
    }
}

// Short form for the table of cases; the size and the samples stay at the defaults of ImageSpec.
// Spec(16, 12, 1), for example, is a signed image of 12 bits in 16-bit words.
ImageSpec Spec(unsigned allocated, unsigned stored, unsigned representation = 0, const char* photometric = "MONOCHROME2",
               unsigned frames = 1)
{
    ImageSpec spec;
    spec.bitsAllocated = allocated;
    spec.bitsStored = stored;
    spec.pixelRepresentation = representation;
    spec.photometric = photometric;
    spec.frames = frames;
    return spec;
}

ImageSpec RgbSpec()
{
    ImageSpec spec;
    spec.photometric = "RGB";
    spec.samplesPerPixel = 3;
    return spec;
}

// The lambda at the end names each test after its case, so a failure reads
// Files/DicomRoundTrip.PixelsXmlAndOrientationSurvive/grey12 instead of ending in a bare index.
INSTANTIATE_TEST_SUITE_P(Files, DicomRoundTrip,
                         testing::Values(RoundTripCase{"grey8", Spec(8, 8)}, RoundTripCase{"grey12", Spec(16, 12)},
                                         RoundTripCase{"grey16", Spec(16, 16)},
                                         RoundTripCase{"monochrome1", Spec(16, 12, 0, "MONOCHROME1")},
                                         RoundTripCase{"monochrome1_8", Spec(8, 8, 0, "MONOCHROME1")},
                                         RoundTripCase{"signed16", Spec(16, 16, 1)},
                                         RoundTripCase{"signed12", Spec(16, 12, 1)},
                                         RoundTripCase{"frames", Spec(8, 8, 0, "MONOCHROME2", 3)},
                                         RoundTripCase{"rgb", RgbSpec()}),
                         [](const testing::TestParamInfo<RoundTripCase>& info) { return info.param.name; });

// The rescale must not pile up: if the load applied slope and intercept to the samples and the
// save wrote them again unchanged, the second load would apply them twice. The test first compares
// the pixels of both loads and then the modality values that both files stand for. It runs as
// plain DicomRoundTrip, without the Files/ prefix of the parameterised tests.
TEST(DicomRoundTrip, ModalityRescaleIsAppliedOnce)
{
    TempFolder folder;
    struct Rescale
    {
        const char* slope;
        const char* intercept;
        const char* photometric;
    };
    // The pairs cover a slope above 1, a negative slope that reverses the scale, a fractional
    // slope, and a bare shift, the last two with MONOCHROME1, where the scale is turned over as
    // well.
    for (const Rescale& r : {Rescale{"2", "-1024", "MONOCHROME2"}, Rescale{"-1", "0", "MONOCHROME2"},
                             Rescale{"0.5", "3", "MONOCHROME1"}, Rescale{"1", "-1024", "MONOCHROME1"}}) {
        SCOPED_TRACE(std::string(r.slope) + " " + r.intercept + " " + r.photometric);
        ImageSpec spec = Spec(16, 12, 0, r.photometric);
        const std::string first = Write(folder, "rescale.dcm", spec, [&](DcmDataset& d) {
            d.putAndInsertString(DCM_RescaleSlope, r.slope);
            d.putAndInsertString(DCM_RescaleIntercept, r.intercept);
        });
        CSafePtr<CImage> loaded = LoadDicomImage(first.c_str());
        const std::vector<long> pixels = FrameSamples(*loaded, 0);
        const std::string second = folder.File("rescale2.dcm");
        SaveDicomImage(second.c_str(), loaded.Get(), nullptr);
        CSafePtr<CImage> again = LoadDicomImage(second.c_str());
        const std::vector<long> pixelsAgain = FrameSamples(*again, 0);
        ASSERT_EQ(pixelsAgain.size(), pixels.size());
        // Integral slopes map exactly; a fractional one may round a step.
        const long tolerance = std::strchr(r.slope, '.') ? 2 : 0;
        for (std::size_t i = 0; i < pixels.size(); ++i)
            EXPECT_NEAR(pixelsAgain[i], pixels[i], tolerance) << i;

        // The saved file still maps its stored values to the original modality values.
        auto original = ReadFile(first);
        auto saved = ReadFile(second);
        // Modality value = stored value * slope + intercept. With slope 2 and intercept -1024 a
        // stored 600 stands for 176. Comparing these values and not the stored ones leaves the
        // save free to write another slope, intercept and stored range, provided that they lead to
        // the same result.
        auto modality = [](DcmDataset& d, long stored) {
            Float64 slope = 1, intercept = 0;
            d.findAndGetFloat64(DCM_RescaleSlope, slope);
            d.findAndGetFloat64(DCM_RescaleIntercept, intercept);
            return stored * slope + intercept;
        };
        const std::vector<long> before = StoredSamples(first);
        const std::vector<long> after = StoredSamples(second);
        ASSERT_EQ(before.size(), after.size());
        // One stored step changes the modality value by the size of the slope, so the tolerance
        // below is counted in such steps: 0.5 allows a difference of about 1. The absolute value
        // is needed for slope -1, as a negative tolerance would make EXPECT_NEAR fail for any
        // pair.
        const double step = std::fabs(std::atof(r.slope));
        for (std::size_t i = 0; i < before.size(); ++i)
            EXPECT_NEAR(modality(*saved->getDataset(), after[i]), modality(*original->getDataset(), before[i]),
                        2.0 * step + 1e-6)
                << i;
    }
}

// Plain grey files (uncompressed little-endian 16-bit samples, no slope)
// are read without the library's rendering: each gives the same picture and
// the same description as the library's rendering of the same data set
// stored big endian, the picture its renderer dcm2pnm writes of the file,
// and the stored bits as an outside reader takes them (bits above Bits
// Stored dropped, MONOCHROME1 turned over). Where the data
// set falls outside the plain kind (a slope, signed samples, 8 bits), both
// byte orders still agree.
TEST(DicomLoad, PlainGreyFilesGiveWhatTheLibraryRenders)
{
    struct Case {
        unsigned stored, representation, frames;
        const char* photometric;
        const char* slope;      // null: no Rescale Slope
        const char* intercept;  // null: no Rescale Intercept
    };
    // Columns: bits stored, sign, frames, polarity, slope, intercept. Depths from 9 to 16 bits are
    // mixed with both polarities. An element given as null is left out of the file, which is not
    // the same case as one with a neutral value such as "1.0" or "0".
    const Case cases[] = {
        {12, 0, 2, "MONOCHROME2", nullptr, nullptr},
        {16, 0, 1, "MONOCHROME2", nullptr, nullptr},
        {10, 0, 1, "MONOCHROME1", nullptr, nullptr},
        {12, 0, 1, "MONOCHROME2", "1", "-1024"},  // a CT slice
        {9, 0, 1, "MONOCHROME1", "1.0", "0"},
        {16, 0, 1, "MONOCHROME2", "1", "-1024"},  // a range wider than 16 bits
        {12, 0, 2, "MONOCHROME1", "1", "2048"},
        {15, 0, 3, "MONOCHROME2", nullptr, "250"},  // an intercept without a slope
        {11, 0, 1, "MONOCHROME2", "2", nullptr},    // a slope without an intercept
        {12, 0, 1, "MONOCHROME2", "2", "-1024"},  // not plain: a slope
        {12, 1, 1, "MONOCHROME2", nullptr, nullptr},  // not plain: signed
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stored << " bits, " << c.photometric << ", "
                                        << (c.slope ? c.slope : "-") << "/" << (c.intercept ? c.intercept : "-"));
        ImageSpec spec = Spec(16, c.stored, c.representation, c.photometric, c.frames);
        // 37 * 11 makes 407 samples a frame, an odd number, so the second frame of a file with
        // several frames starts at an odd index.
        spec.width = 37;
        spec.height = 11;
        // Every value of the stored bits' range somewhere, and bits above
        // them (an overlay's) in some samples.
        const std::uint32_t mask = (1u << c.stored) - 1;
        // The words are prepared here and written over the pixels that MakeImage puts in, because
        // the test needs bits above Bits Stored.
        std::vector<Uint16> words(SampleCount(spec));
        for (std::size_t i = 0; i < words.size(); ++i) {
            // Multiplying by a large odd constant and dropping the low 7 bits scatters
            // neighbouring indexes over the range. For 12 bits, i = 1 gives 20737779 after the
            // shift and 3827 after the mask.
            std::uint32_t v = static_cast<std::uint32_t>(i * 2654435761u >> 7) & mask;
            // Each fifth sample is an end of the range: i = 0 gives 0, i = 5 the largest value, i
            // = 10 again 0. The first frame therefore holds both the smallest and the largest
            // stored value at any depth.
            if (i % 5 == 0) v = i % 2 ? mask : 0;
            // Each third sample also gets bits above the stored ones. For 12 bits and i = 3 the
            // product 121509 is 0x1DAA5, of which 0xD000 is kept and added to the value. With 16
            // bits stored, ~mask & 0xFFFF is 0 and nothing is added.
            if (i % 3 == 0) v |= ~mask & 0xFFFFu & static_cast<std::uint32_t>(i * 40503u);
            words[i] = static_cast<Uint16>(v);
        }
        auto file = MakeImage(spec);
        DcmDataset& data = *file->getDataset();
        ASSERT_TRUE(data.putAndInsertUint16Array(DCM_PixelData, words.data(), words.size()).good());
        // A missing slope means that the element itself is left out, so that the loader has to
        // cope with its absence; the same goes for the intercept below.
        if (c.slope)
            data.putAndInsertString(DCM_RescaleSlope, c.slope);
        if (c.intercept)
            data.putAndInsertString(DCM_RescaleIntercept, c.intercept);
        const std::string explicitLittle = folder.File("explicit.dcm");
        const std::string implicitLittle = folder.File("implicit.dcm");
        const std::string big = folder.File("big.dcm");
        // One data set is written in three transfer syntaxes, so the files differ in their
        // encoding and not in their values. DCMTK swaps the bytes of the words while writing big
        // endian.
        SaveFile(*file, explicitLittle, EXS_LittleEndianExplicit);
        SaveFile(*file, implicitLittle, EXS_LittleEndianImplicit);
        SaveFile(*file, big, EXS_BigEndianExplicit);
        // The big-endian file does not qualify for direct reading and is therefore rendered by the
        // library, which makes it the reference for the two little-endian files.
        CSafePtr<CImage> reference = LoadDicomImage(big.c_str());
        ASSERT_TRUE(reference.IsValid());
        // Says whether the samples must equal the stored bits. That holds for unsigned data unless
        // both rescale elements are there and the slope differs from 1: a slope of 2 without an
        // intercept still counts as plain, "2" with "-1024" does not. The null checks come first
        // because atof must not be given a null pointer.
        const bool plain = c.representation == 0 && (!c.slope || !c.intercept || std::atof(c.slope) == 1.0);
        for (const std::string& path : {explicitLittle, implicitLittle}) {
            SCOPED_TRACE(path);
            CSafePtr<CImage> image = LoadDicomImage(path.c_str());
            ASSERT_TRUE(image.IsValid());
            EXPECT_EQ(image->bits, reference->bits);
            EXPECT_EQ(image->bytesPerPixel, 2u);
            EXPECT_EQ(image->orientation, reference->orientation);
            ASSERT_EQ(image->frameCount, c.frames);
            const std::size_t perFrame = words.size() / c.frames;
            for (unsigned f = 0; f < c.frames; ++f) {
                EXPECT_EQ(FrameSamples(*image, f), FrameSamples(*reference, f)) << "frame " << f;
                // Outside the plain kind the image holds rescaled or shifted values, so agreement
                // with the reference is the whole check and the comparison with the stored words
                // is left out.
                if (!plain)
                    continue;
                std::vector<long> stored;
                for (std::size_t i = f * perFrame; i < (f + 1) * perFrame; ++i) {
                    // The mask takes away the foreign high bits set above. For MONOCHROME1 the
                    // value is then turned over within its depth: with 10 bits, 0 becomes 1023 and
                    // 1000 becomes 23.
                    const long v = words[i] & mask;
                    stored.push_back(std::strcmp(c.photometric, "MONOCHROME1") == 0 ? static_cast<long>(mask) - v : v);
                }
                EXPECT_EQ(FrameSamples(*image, f), stored) << "frame " << f;
            }
            if (plain) {
                // The library's own renderer, without a window, at the
                // stored depth: its first frame. Its own turn of
                // MONOCHROME1 rounds half the values a step off (which the
                // load does not copy): those are rendered with the polarity
                // changed (the stored values) and turned over here.
                const bool inverse = std::strcmp(c.photometric, "MONOCHROME1") == 0;
                // +opn with a number makes dcm2pnm write a PGM of that many bits per sample, so
                // nothing is scaled down to 8 bits. +P reverses the polarity, which for
                // MONOCHROME1 gives the stored values.
                RenderedPicture rendered = RenderWithToolkit("dcm2pnm", path, folder.File("reference.pgm"),
                                                             "+opn " + std::to_string(c.stored) + (inverse ? " +P" : ""));
                // Stops here if the tool left no picture; otherwise the comparison of the samples
                // below would report a confusing mismatch against an empty list.
                ASSERT_EQ(rendered.channels, 1u) << "dcm2pnm wrote no picture";
                EXPECT_EQ(rendered.width, spec.width);
                EXPECT_EQ(rendered.height, spec.height);
                if (inverse)
                    for (long& v : rendered.samples)
                        v = static_cast<long>(mask) - v;
                EXPECT_EQ(FrameSamples(*image, 0), rendered.samples) << "against dcm2pnm";
            }
            const tDicomNodePtr item = DicomItem(*image);
            const tDicomNodePtr expected = DicomItem(*reference);
            // These are Bits Allocated, Bits Stored, High Bit, Pixel Representation, Rescale
            // Intercept and Rescale Slope. An element that neither description has compares as
            // "<missing>" on both sides, so the loop also shows that one way of reading does not
            // add an element that the other leaves out.
            for (int element : {0x0100, 0x0101, 0x0102, 0x0103, 0x1052, 0x1053})
                EXPECT_EQ(TagText(item, 0x28, element), TagText(expected, 0x28, element)) << std::hex << element;
        }
    }
}

// A header read first and loaded later gives the image a load of the file
// gives, once: the load takes the header's data set, and a header loaded
// again reads its file.
TEST(DicomLoad, AHeaderReadFirstLoadsAsTheFileDoes)
{
    TempFolder folder;
    ImageSpec twelve = Spec(16, 12, 0, "MONOCHROME2", 2);
    twelve.width = 23;
    twelve.height = 9;
    // Collects one file for each way a load can go: read directly, rendered by the library,
    // inverted, colour, 8 bits, without meta information, and saved by the program itself. They
    // are compared in one loop afterwards.
    std::vector<std::string> files;
    files.push_back(Write(folder, "plain.dcm", twelve));  // read directly
    {
        auto file = MakeImage(twelve);
        files.push_back(folder.File("big.dcm"));  // rendered by the library
        SaveFile(*file, files.back(), EXS_BigEndianExplicit);
    }
    files.push_back(Write(folder, "mono1.dcm", Spec(16, 10, 0, "MONOCHROME1")));
    files.push_back(Write(folder, "rgb.dcm", RgbSpec()));
    files.push_back(Write(folder, "grey8.dcm", Spec(8, 8)));
    {
        auto file = MakeImage(twelve);
        files.push_back(folder.File("bare.dcm"));
        SaveBareDataset(*file, files.back());
    }
    {
        // The program's own save, with the image XML it embeds.
        CSafePtr<CImage> image = LoadDicomImage(files.front().c_str());
        ASSERT_TRUE(image.IsValid());
        // The path is added before the save so that files.back() names the target. The image saved
        // here was loaded from files.front(), the plain 12-bit file.
        files.push_back(folder.File("saved.dcm"));
        SaveDicomImage(files.back().c_str(), image.Get(), "");
    }
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        CSafePtr<CImage> expected = LoadDicomImage(path.c_str());
        ASSERT_TRUE(expected.IsValid());
        tDicomFileHeaderPtr header = ReadDicomFileHeader(path);
        // A header that has just been read holds its data set. Without this check the first round
        // could read the file again unnoticed, and the test would not cover the path from the
        // header at all.
        ASSERT_NE(GetDicomHeaderDataset(header), nullptr);
        // Round 0 consumes the data set held by the header; round 1 finds the header empty and has
        // to go back to the file. Both must give the same image.
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round == 0 ? "from the header" : "the header loaded again");
            CSafePtr<CImage> image = ReadDicomImage(header, false, std::string());
            ASSERT_TRUE(image.IsValid());
            // In the first round this shows that the load took the data set out of the header, in
            // the second that reading the file again does not put one back. A caller must
            // therefore not count on the header's data set after a load.
            EXPECT_EQ(GetDicomHeaderDataset(header), nullptr);
            EXPECT_EQ(image->width, expected->width);
            EXPECT_EQ(image->height, expected->height);
            EXPECT_EQ(image->bits, expected->bits);
            EXPECT_EQ(image->bytesPerPixel, expected->bytesPerPixel);
            EXPECT_EQ(image->type, expected->type);
            EXPECT_EQ(image->orientation, expected->orientation);
            ASSERT_EQ(image->frameCount, expected->frameCount);
            for (unsigned f = 0; f < image->frameCount; ++f)
                EXPECT_EQ(FrameSamples(*image, f), FrameSamples(*expected, f)) << "frame " << f;
            // Comparing the whole XML text catches differences in order and in extra elements that
            // lookups of single tags would miss.
            EXPECT_EQ(image->info->GetXml(), expected->info->GetXml());
        }
    }

    // No header, and none of a file that is no DICOM file or is missing.
    std::ofstream(folder.File("text.dcm")) << "plain text, not an image";
    // Reading a header reports these failures by returning null, whereas LoadDicomImage throws for
    // the same kinds of files. Callers have to test the result.
    EXPECT_EQ(ReadDicomFileHeader(folder.File("text.dcm")), nullptr);
    EXPECT_EQ(ReadDicomFileHeader(folder.File("missing.dcm")), nullptr);
    EXPECT_EQ(GetDicomHeaderDataset(nullptr), nullptr);
    // An empty header gives an invalid image and no exception.
    EXPECT_FALSE(ReadDicomImage(tDicomFileHeaderPtr(), false, std::string()).IsValid());

    // A header whose pixels do not load fails as the file's load does.
    const std::string noPixels =
        Write(folder, "nopixels.dcm", twelve, [](DcmDataset& d) { d.findAndDeleteElement(DCM_PixelData); });
    tDicomFileHeaderPtr header = ReadDicomFileHeader(noPixels);
    // The missing pixels do not stop the header from being read. The error comes up when the image
    // is asked for, with the same number as in a direct load.
    ASSERT_NE(GetDicomHeaderDataset(header), nullptr);
    EXPECT_EQ(ErrorNumberOf([&] { ReadDicomImage(header, false, std::string()); }), kDcmErrImageStatus);
    EXPECT_EQ(ErrorNumberOf([&] { LoadDicomImage(noPixels.c_str()); }), kDcmErrImageStatus);
}

// A save stores the image's XML in a private element of the file, and the header load restores it
// from there. The test looks at both sides: the XML that comes back, and the bytes that are really
// embedded.
TEST(DicomSave, EmbedsTheImageXmlForTheHeaderLoad)
{
    EditionScope edition(true);
    TempFolder folder;
    const std::string first = Write(folder, "first.dcm", Spec(8, 8, 0, "MONOCHROME2", 3));
    CSafePtr<CImage> image = LoadDicomImage(first.c_str());
    // The note contains the characters that XML has to escape. It passes through XML, hexadecimal
    // text and back, so escaping it once too often or too rarely on the way would change it.
    GetOrAddElementChild(image->info, "general")->AddChildWithValue("Attribute name=\"note\"", "a <b> & \"c\"");
    image->SetOrientation(2);
    const std::string second = folder.File("second.dcm");
    SaveDicomImage(second.c_str(), image.Get(), nullptr);

    auto file = ReadFile(second);
    OFString creator;
    // (000D,0010) holds the creator code that reserves a block of private elements. It must be the
    // code of the edition set by EditionScope.
    EXPECT_TRUE(file->getDataset()->findAndGetOFString(DcmTagKey(0x000D, 0x0010), creator).good());
    EXPECT_EQ(std::string(creator.c_str()), "QUENTAR_PRIVATE_IDENT_CODE");

    tDicomNodePtr info(new CXmlTreeNode());
    ASSERT_TRUE(info->ParseXml(LoadDicomInfo(second.c_str()), true));
    tDicomNodePtr general = info->GetChild("general", 0);
    ASSERT_TRUE(general.IsValid());
    EXPECT_EQ(general->GetAttributeChildValue("note"), "a <b> & \"c\"");
    // The embedded XML does contain saved_orientation, as the check of the raw bytes further down
    // shows, so an empty value here means that the header load removed it.
    EXPECT_EQ(general->GetAttributeChildValue("saved_orientation"), "");
    EXPECT_EQ(general->GetAttributeChildValue("saved_frames"), "");
    tDicomNodePtr item = info->GetChild("dicom_data", 0)->GetChild("dicom_item", 0);
    // The third argument is the element's offset in the creator's block. Offset 0 is the element
    // with the image XML.
    tDicomNodePtr element = FindPrivateDicomTag(item, 0x000D, 0, "QUENTAR_PRIVATE_IDENT_CODE");
    ASSERT_TRUE(element.IsValid());
    std::uint8_t* bytes = nullptr;
    int count = 0;
    // The decoder allocates the buffer and the caller has to release it with std::free, which
    // happens as soon as the string has its copy. The string is built with the byte count because
    // the buffer need not end in a zero.
    DicomBytesFromHex(element->GetValue(), &bytes, &count);
    const std::string embedded(reinterpret_cast<char*>(bytes), count);
    std::free(bytes);
    EXPECT_NE(embedded.find("saved_orientation"), std::string::npos);
    // The data set's own XML is left out of the embedded text. With it, the file would hold its
    // elements twice, and repeated saves would nest older copies inside newer ones.
    EXPECT_EQ(embedded.find("dicom_data"), std::string::npos);
    // The save works out its extra entries without leaving them in the caller's image, which can
    // be used and saved again as before.
    EXPECT_EQ(image->info->GetChild("general", 0)->GetAttributeChildValue("saved_orientation"), "");
}

TEST(DicomSave, OtherEditionsBlockIsReadAndReplaced)
{
    TempFolder folder;
    const std::string xml = "<image><general><Attribute name=\"origin\">other</Attribute></general></image>";
    const char* const guid = "3c2b1a09-8f7e-4d6c-9b5a-4a3b2c1d0e9f";
    const std::string path = Write(folder, "other.dcm", ImageSpec(), [&](DcmDataset& d) {
        // Block 0x11 means that the creator code stands in (000D,0011) and its elements in
        // (000D,1100) to (000D,11FF). This way the block sits in another place than the one this
        // edition's save uses.
        AddPrivateBlock(d, 0x000D, 0x11, "OSTREL_PRIVATE_IDENT_CODE", xml);
        d.putAndInsertString(DcmTag(0x000D, 0x1101, EVR_LO), guid);  // the patient's GUID
    });
    // Set after the file is written, so the code in the file is that of the other edition for the
    // loads and the save below.
    EditionScope edition(true);
    CSafePtr<CImage> image = LoadDicomImage(path.c_str());
    EXPECT_EQ(image->info->GetChild("general", 0)->GetAttributeChildValue("origin"), "other");
    tDicomNodePtr info(new CXmlTreeNode());
    ASSERT_TRUE(info->ParseXml(LoadDicomInfo(path.c_str()), true));
    EXPECT_EQ(info->GetChild("general", 0)->GetAttributeChildValue("origin"), "other");

    const std::string saved = folder.File("saved.dcm");
    SaveDicomImage(saved.c_str(), image.Get(), nullptr);
    auto file = ReadFile(saved);
    OFString creator;
    file->getDataset()->findAndGetOFString(DcmTagKey(0x000D, 0x0010), creator);
    EXPECT_EQ(std::string(creator.c_str()), "QUENTAR_PRIVATE_IDENT_CODE");
    // The old creator is gone from 0x11, so the save replaced the block instead of adding a second
    // one. Two blocks with different XML would leave open which of them is valid.
    EXPECT_FALSE(file->getDataset()->tagExists(DcmTagKey(0x000D, 0x0011)));
    EXPECT_EQ(LoadDicomImage(saved.c_str())->info->GetChild("general", 0)->GetAttributeChildValue("origin"), "other");
    // The patient GUID stays with the block, under this edition's creator.
    OFString carried;
    // The GUID had offset 1 in block 0x11, that is element 0x1101. In the new block 0x10 it keeps
    // its offset and becomes 0x1001.
    EXPECT_TRUE(file->getDataset()->findAndGetOFString(DcmTagKey(0x000D, 0x1001), carried).good());
    EXPECT_EQ(std::string(carried.c_str()), guid);
    EXPECT_FALSE(file->getDataset()->tagExists(DcmTagKey(0x000D, 0x1101)));
}

TEST(DicomSave, Failures)
{
    TempFolder folder;
    // An image made in memory has no dicom_data in its XML, so there is no data set to build a
    // file from.
    CImage plain(4, 4, 8, 1, CImage::TypeGrey);
    const std::string target = folder.File("none.dcm");
    EXPECT_EQ(ErrorNumberOf([&] { SaveDicomImage(target.c_str(), &plain, nullptr); }), kDcmErrNoDicomInfo);
    // The refused save must not leave an empty or partial file behind.
    EXPECT_FALSE(std::filesystem::exists(target));

    const std::string path = Write(folder, "a.dcm", ImageSpec());
    CSafePtr<CImage> image = LoadDicomImage(path.c_str());
    const std::string nowhere = folder.File("missing/folder/x.dcm");
    // ErrorNumberOf would be too coarse here, since the exception's list of descriptions is
    // checked too. ADD_FAILURE covers the case where the save throws nothing.
    try {
        SaveDicomImage(nowhere.c_str(), image.Get(), nullptr);
        ADD_FAILURE() << "saved into a missing folder";
    } catch (const eDcmFileExcpt& e) {
        EXPECT_EQ(e.ErrorNumber, kDcmErrEncode);
        ASSERT_EQ(e.Descriptions.size(), 2u);
    }

    // A value that cannot become an element fails the conversion.
    tDicomNodePtr item = DicomItem(*image);
    // (0040,0275) is a sequence in the DICOM dictionary, so plain text cannot be turned into an
    // element of it. The save must report this and not drop the element silently.
    GetOrAddDicomTag(item, 0x0040, 0x0275)->SetText("not a sequence");
    EXPECT_EQ(ErrorNumberOf([&] { SaveDicomImage(target.c_str(), image.Get(), nullptr); }), kDcmErrXmlToTags);
}

// The constructor arguments are width, height, bits, bytes per pixel and type. Grey and colour are
// accepted with 16 bits a channel, so 6 bytes for a colour pixel, while 32 bits are refused for
// float and for grey alike.
TEST(DicomSave, CanSaveTest)
{
    CImage grey16(2, 2, 16, 2, CImage::TypeGrey);
    CImage colour(2, 2, 8, 3, CImage::TypeColour);
    CImage colour16(2, 2, 16, 6, CImage::TypeColour);
    CImage floating(2, 2, 32, 4, CImage::TypeFloat);
    CImage grey32(2, 2, 32, 4, CImage::TypeGrey);
    EXPECT_TRUE(CanSaveDicomImage(&grey16));
    EXPECT_TRUE(CanSaveDicomImage(&colour));
    EXPECT_TRUE(CanSaveDicomImage(&colour16));
    EXPECT_FALSE(CanSaveDicomImage(&floating));
    EXPECT_FALSE(CanSaveDicomImage(&grey32));
}

TEST(DicomIdentity, MetaHeaderNamesTheEdition)
{
    TempFolder folder;
    const std::string path = Write(folder, "a.dcm", ImageSpec());
    for (bool quentar : {true, false}) {
        EditionScope edition(quentar);
        CSafePtr<CImage> image = LoadDicomImage(path.c_str());
        // SOP Class UID and SOP Instance UID are removed so that the save has nothing to copy and
        // must fall back on values of its own. Those carry the edition's root, which is what the
        // checks below look for.
        RemoveDicomTag(DicomItem(*image), 0x0008, 0x0016);
        RemoveDicomTag(DicomItem(*image), 0x0008, 0x0018);
        const std::string saved = folder.File(quentar ? "q.dcm" : "o.dcm");
        SaveDicomImage(saved.c_str(), image.Get(), nullptr);
        auto file = ReadFile(saved);
        DcmMetaInfo* meta = file->getMetaInfo();
        OFString value;
        meta->findAndGetOFString(DCM_ImplementationClassUID, value);
        EXPECT_EQ(std::string(value.c_str()), quentar ? "1.2.999.731.3.1.2.0" : "1.2.999.604871.42.6.0");
        meta->findAndGetOFString(DCM_ImplementationVersionName, value);
        EXPECT_EQ(std::string(value.c_str()), quentar ? "QN_102" : "RQ_102");
        meta->findAndGetOFString(DCM_MediaStorageSOPClassUID, value);
        EXPECT_EQ(std::string(value.c_str()), quentar ? "1.2.999.731.1.0.1" : "1.2.999.604871.1.0.1");
        meta->findAndGetOFString(DCM_MediaStorageSOPInstanceUID, value);
        // rfind with position 0 can match at the start of the text alone, so a result of 0 means
        // "begins with". The rest of the UID is made for the single file and cannot be compared
        // with a fixed text.
        EXPECT_EQ(std::string(value.c_str()).rfind(quentar ? "1.2.999.731.1.4." : "1.2.999.604871.1.4.", 0), 0u)
            << value;
        meta->findAndGetOFString(DCM_TransferSyntaxUID, value);
        // The UID of Explicit VR Little Endian, which both editions write.
        EXPECT_EQ(std::string(value.c_str()), "1.2.840.10008.1.2.1");
    }
}

// The counterpart of the test above: when the data set has its own UIDs, the meta information
// repeats them and no new ones are made. The two have to agree, because readers may take the
// identity of the file from either place.
TEST(DicomIdentity, SopClassOfTheDataSetGoesIntoTheMetaHeader)
{
    TempFolder folder;
    const std::string path = Write(folder, "a.dcm", ImageSpec());
    CSafePtr<CImage> image = LoadDicomImage(path.c_str());
    const std::string saved = folder.File("b.dcm");
    SaveDicomImage(saved.c_str(), image.Get(), nullptr);
    auto file = ReadFile(saved);
    OFString value;
    file->getMetaInfo()->findAndGetOFString(DCM_MediaStorageSOPInstanceUID, value);
    EXPECT_EQ(std::string(value.c_str()), ImageSpec().sopInstanceUid);
    EXPECT_TRUE(ProbeDicomFile(saved.c_str(), true));
}

// The header load tells whether a file holds a picture by the pixel element
// as the file declares it (any of the three pixel tags, a length of zero is
// none) and whether it is a directory (by its SOP class or a record sequence
// at the top level; one inside an item does not count).
TEST(DicomHeaderLoad, ContentByPixelElementsAndDirectoryRecords)
{
    TempFolder folder;
    struct Case
    {
        const char* name;
        std::function<void(DcmDataset&)> edit;
        bool pixelData, directory;
    };
    // Used as an edit of its own and as the first step of others, so that those cases start
    // without the picture that MakeImage provides.
    const auto withoutPixels = [](DcmDataset& d) { d.findAndDeleteElement(DCM_PixelData); };
    const Case cases[] = {
        {"pixel data", nullptr, true, false},
        {"no pixel element", withoutPixels, false, false},
        {"pixel data of length zero",
         [&](DcmDataset& d) {
             withoutPixels(d);
             // Inserts an element that exists but has no value. Presence alone must not count as a
             // picture, which a test for the tag would get wrong.
             d.putAndInsertUint16Array(DCM_PixelData, nullptr, 0);
         },
         false, false},
        {"float pixel data",
         [&](DcmDataset& d) {
             withoutPixels(d);
             const Float32 values[] = {1.5f, 2.5f};
             d.putAndInsertFloat32Array(DCM_FloatPixelData, values, 2);
         },
         true, false},
        {"double float pixel data",
         [&](DcmDataset& d) {
             withoutPixels(d);
             const Float64 values[] = {1.5, 2.5};
             d.putAndInsertFloat64Array(DCM_DoubleFloatPixelData, values, 2);
         },
         true, false},
        {"record sequence",
         [&](DcmDataset& d) {
             withoutPixels(d);
             d.insertEmptyElement(DCM_DirectoryRecordSequence);
         },
         false, true},
        {"record sequence and pixels", [](DcmDataset& d) { d.insertEmptyElement(DCM_DirectoryRecordSequence); },
         true, true},
        {"directory SOP class in the meta information",
         [](DcmDataset& d) { d.putAndInsertString(DCM_SOPClassUID, UID_MediaStorageDirectoryStorage); }, true, true},
        {"record sequence inside an item",
         [&](DcmDataset& d) {
             withoutPixels(d);
             // The sequence takes over the item and the data set takes over the sequence, so
             // neither pointer is deleted here.
             auto* sequence = new DcmSequenceOfItems(DcmTagKey(0x0040, 0x0275));
             auto* item = new DcmItem();
             item->insertEmptyElement(DCM_DirectoryRecordSequence);
             item->putAndInsertString(DcmTagKey(0x0040, 0x0009), "SPS");
             sequence->append(item);
             d.insert(sequence);
         },
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write(folder, "content.dcm", ImageSpec(), c.edit);
        // Declared inside the loop so that the flags of one case cannot carry over to the next.
        sDicomFileContent content;
        const std::string xml = LoadDicomInfo(path.c_str(), content);
        EXPECT_EQ(content.pixelData, c.pixelData);
        EXPECT_EQ(content.directory, c.directory);
        // The overload that reports the content must still return the full text, also for files
        // without a picture.
        EXPECT_NE(xml.find("Doe^Jane"), std::string::npos);
    }
}

namespace {

// The header load's text as the image XML with the data set's dicom_data
// tree appended: the program's private element looked up in that tree, its
// XML parsed (saved_frames dropped) and put back as hexadecimal text, then
// saved_orientation and saved_frames removed; "NO XML" when the tree cannot
// be built.
std::string HeaderTextFromTree(const std::string& path)
{
    DcmFileFormat file;
    // ERM_autoDetect accepts files with and without meta information. Values longer than
    // kDicomMaxReadLength stay in the file until they are asked for.
    if (file.loadFile(path.c_str(), EXS_Unknown, EGL_noChange, kDicomMaxReadLength, ERM_autoDetect).bad())
        return "NOT LOADED";
    tDicomNodePtr item;
    // The caller takes this text as a sign that the real header load must throw kDcmErrNoDicomXml
    // for the same file.
    if (!DatasetToDicomXmlTree(file.getDataset(), nullptr, item))
        return "NO XML";
    tDicomNodePtr dicomData(new CXmlTreeNode("dicom_data"));
    AppendDicomNode(dicomData, item);
    tDicomNodePtr result(new CXmlTreeNode("image"));
    AppendDicomNode(result, dicomData);
    // The running edition's code is looked up first and the other one only if that fails, so in a
    // file with both blocks the own one wins wherever it stands.
    tDicomNodePtr creator = FindPrivateCreatorTag(item, 0x000D, GetOwnPrivateCreatorCode());
    if (!creator.IsValid())
        creator = FindPrivateCreatorTag(item, 0x000D, GetOtherPrivateCreatorCode());
    // The low byte of the creator's element number is the block number, and times 256 it is the
    // block's first element: a creator in 0x0010 leads to 0x1000, one in 0x0011 to 0x1100.
    const tDicomNodePtr element =
        creator.IsValid()
            ? FindDicomTag(item, 0x000D, static_cast<int>(DicomTagNodeNumber(creator, "element") & 0xFF) * 256)
            : tDicomNodePtr();
    if (element.IsValid()) {
        std::uint8_t* bytes = nullptr;
        int count = 0;
        DicomBytesFromHex(element->GetValue(), &bytes, &count);
        // The text ends at the first zero byte, or at count if there is none. strnlen keeps within
        // the buffer even when the data has no terminator.
        const std::string text =
            bytes && count > 0 ? std::string(reinterpret_cast<const char*>(bytes),
                                              strnlen(reinterpret_cast<const char*>(bytes), count))
                               : std::string();
        std::free(bytes);
        tDicomNodePtr embedded(new CXmlTreeNode());
        // Without usable XML in the block, result stays the bare image element from above, so a
        // damaged block costs the embedded XML and not the data set.
        if (!text.empty() && embedded->ParseXml(text, false) && !embedded->GetName().empty()) {
            if (tDicomNodePtr general = embedded->GetChild("general", 0); general.IsValid())
                RemoveAttributeChild(general, "saved_frames");
            // From here on the embedded XML is the result. It already contains everything but
            // dicom_data, which therefore has to be added to it again.
            result = embedded;
            // The text is taken before dicomData is appended. Taken after it, the hexadecimal text
            // would contain the whole data set, including the very element it is written into.
            const std::string xml = result->GetXml();
            std::string hex;
            DicomBytesToHex(reinterpret_cast<const std::uint8_t*>(xml.data()), hex, static_cast<int>(xml.size()));
            // The element belongs to the tree under dicomData, so the new text shows up in the
            // final XML. It differs from the bytes in the file by the missing saved_frames;
            // saved_orientation is still in it, as that is removed from the result alone.
            element->SetCDataText(hex);
            AppendDicomNode(result, dicomData);
        }
    }
    if (tDicomNodePtr general = result->GetChild("general", 0); general.IsValid()) {
        RemoveAttributeChild(general, "saved_orientation");
        RemoveAttributeChild(general, "saved_frames");
    }
    return result->GetXml();
}

}  // namespace

// The header load writes the data set's XML straight from the data set; the
// text is the same as from its tree for a table of headers: with and without
// the program's private block (this edition's and the other's code, padded,
// under another block, damaged or not XML), sequences (empty, nested, holding
// pixel data or palette tables), texts in a character set and with control
// bytes, empty values, an image XML with text of its own or its own
// dicom_data, and a data set whose XML cannot be built.
TEST(DicomHeaderLoad, SameTextAsFromTheDataSetTree)
{
    TempFolder folder;
    // The block's XML has an escaped character, both entries that the header load must remove, one
    // that it must keep, and a further child after general, so that lost or reordered parts become
    // visible.
    const std::string xml = "<image><general><Attribute name=\"comment\">c &amp; d</Attribute>"
                            "<Attribute name=\"saved_orientation\">7</Attribute>"
                            "<Attribute name=\"saved_frames\">2</Attribute></general><view/></image>";
    struct Case
    {
        const char* name;
        std::function<void(DcmDataset&)> edit;
    };
    const Case cases[] = {
        {"no private block", nullptr},
        {"own block", [&](DcmDataset& d) { AddPrivateBlock(d, 0x000D, 0x10, GetOwnPrivateCreatorCode(), xml); }},
        {"other edition's block",
         [&](DcmDataset& d) { AddPrivateBlock(d, 0x000D, 0x10, GetOtherPrivateCreatorCode(), xml); }},
        {"own block further on, padded code",
         [&](DcmDataset& d) {
             // Another creator holds block 0x10, so the own block has to be found by its code and
             // not by its place. The spaces around the code must not matter in that search.
             AddPrivateBlock(d, 0x000D, 0x10, "SOMEONE ELSE", "<x/>");
             AddPrivateBlock(d, 0x000D, 0x11, " " + GetOwnPrivateCreatorCode() + "  ", xml);
         }},
        {"both editions' blocks",
         [&](DcmDataset& d) {
             // The other edition's block comes first in the file, so simply taking the first known
             // creator would choose the wrong XML.
             AddPrivateBlock(d, 0x000D, 0x10, GetOtherPrivateCreatorCode(), "<image><other/></image>");
             AddPrivateBlock(d, 0x000D, 0x12, GetOwnPrivateCreatorCode(), xml);
         }},
        {"block that is no XML", [&](DcmDataset& d) { AddPrivateBlock(d, 0x000D, 0x10, GetOwnPrivateCreatorCode(), "no <xml"); }},
        {"empty block", [&](DcmDataset& d) { AddPrivateBlock(d, 0x000D, 0x10, GetOwnPrivateCreatorCode(), ""); }},
        {"creator without its element",
         [&](DcmDataset& d) { d.putAndInsertString(DcmTagKey(0x000D, 0x0010), GetOwnPrivateCreatorCode().c_str()); }},
        {"image XML with text and its own dicom_data",
         [&](DcmDataset& d) {
             // Text directly inside the root element and an empty dicom_data of its own must be
             // kept as they are, with the real data set's dicom_data added after them.
             AddPrivateBlock(d, 0x000D, 0x10, GetOwnPrivateCreatorCode(),
                             "<image>text<dicom_data/><general/>tail</image>");
         }},
        {"sequences and texts",
         [&](DcmDataset& d) {
             d.putAndInsertString(DCM_SpecificCharacterSet, "ISO_IR 100");
             // 0xFC is a letter in the Latin-1 set declared above and has to be converted; 0x01 is
             // a control byte that XML does not allow as it is.
             d.putAndInsertString(DCM_PatientName, "M\xFCller^\x01Hans");
             d.putAndInsertString(DCM_StudyDescription, "");
             // The name holds the XML special characters and "]]>", the sequence that would end a
             // CDATA section too early.
             d.putAndInsertString(DCM_InstitutionName, "A & B <]]>");
             d.insertEmptyElement(DCM_ReferencedStudySequence);
             // Two items, each with pixel data, a palette table and a further sequence inside, so
             // that the rules for such elements are also tried below the top level.
             AddSequence(d, DcmTagKey(0x0040, 0x0275), 2, [](DcmItem& item, int n) {
                 item.putAndInsertString(DcmTagKey(0x0040, 0x0009), n ? "SPS2" : "SPS1");
                 const Uint8 pixels[] = {1, 2};
                 item.putAndInsertUint8Array(DCM_PixelData, pixels, 2);
                 const Uint16 lut[] = {1, 2, 3};
                 item.putAndInsertUint16Array(DcmTagKey(0x0028, 0x1201), lut, 3);
                 AddSequence(item, DcmTagKey(0x0008, 0x1115), 1, [](DcmItem& inner, int) {
                     inner.putAndInsertString(DCM_ReferencedSOPInstanceUID, "1.2.3");
                 });
             });
             AddPrivateBlock(d, 0x000D, 0x10, GetOwnPrivateCreatorCode(), xml);
         }},
        {"long texts with control and high bytes around the private block",
         [&](DcmDataset& d) {
             d.putAndInsertString(DCM_SpecificCharacterSet, "ISO_IR 100");
             // The literal is split after \x02 because the "f" that follows is a hexadecimal digit
             // and would otherwise be read as part of the escape.
             d.putAndInsertString(DCM_StudyDescription, "0123456789abcde\x02" "fghijklmnopqrs\x1Ftuv\xE9");
             d.putAndInsertString(DCM_ImageComments, "line one\r\nline\ttwo \x7F\x0B and <&> ]]> more text");
             AddPrivateBlock(d, 0x000D, 0x10, GetOwnPrivateCreatorCode(), xml);
             // Offset 1 of the same block, so the writer has to go on with ordinary elements after
             // it has replaced the text of the block's XML.
             d.putAndInsertString(DcmTagKey(0x000D, 0x1001), "after\x01the block");
         }},
        {"block whose XML ends at a zero byte",
         [&](DcmDataset& d) {
             // The length 8 is given because the literal starts with a zero byte: one zero and the
             // seven characters of <junk/>. Without it the string would be empty and the case
             // would test nothing.
             AddPrivateBlock(d, 0x000D, 0x10, GetOwnPrivateCreatorCode(), xml + std::string("\0<junk/>", 8));
         }},
        {"block element with a text VR holding hexadecimal text",
         [&](DcmDataset& d) {
             d.putAndInsertString(DcmTag(0x000D, 0x0010, EVR_LO), GetOwnPrivateCreatorCode().c_str());
             const std::string hex =
                 BytesToHexText(xml.size(), reinterpret_cast<const std::uint8_t*>(xml.data()));
             // Here the element's value is itself the hexadecimal text, stored under a text VR,
             // whereas the other cases store the XML's bytes.
             d.putAndInsertString(DcmTag(0x000D, 0x1000, EVR_LT), hex.c_str());
         }},
        {"palette tables at the top level",
         [&](DcmDataset& d) {
             const Uint16 lut[] = {1, 2, 3};
             d.putAndInsertUint16Array(DcmTagKey(0x0028, 0x1201), lut, 3);
             d.putAndInsertUint16Array(DcmTagKey(0x0028, 0x1101), lut, 3);
         }},
        {"last element an empty sequence",
         [&](DcmDataset& d) {
             // With the pixel data gone and a sequence in group 0xFFFA, the data set ends in a
             // sequence whose one item has no elements. The writer must close the open elements
             // correctly with nothing following.
             d.findAndDeleteElement(DCM_PixelData);
             d.insertEmptyElement(DcmTagKey(0x7FE1, 0x0010));
             auto* sequence = new DcmSequenceOfItems(DcmTagKey(0xFFFA, 0xFFFA));
             sequence->append(new DcmItem());
             d.insert(sequence);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write(folder, "header.dcm", ImageSpec(), c.edit);
        // The expected text comes from the same file through the tree, so the table needs no
        // expected XML written by hand and the test holds in either edition.
        const std::string expected = HeaderTextFromTree(path);
        if (expected == "NO XML") {
            // When no tree can be built, the direct writer must refuse as well, and with the
            // proper error, instead of returning the part it has written so far.
            EXPECT_EQ(ErrorNumberOf([&] { LoadDicomInfo(path.c_str()); }), kDcmErrNoDicomXml);
            continue;
        }
        EXPECT_EQ(LoadDicomInfo(path.c_str()), expected);
    }
}

}  // namespace dicom_image_file_test
