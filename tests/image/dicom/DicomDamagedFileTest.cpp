// Damaged DICOM files: every load either succeeds or fails with the module's
// errors; none may crash or read out of bounds (run under the sanitizer build).

#include <pthread.h>

#include <cstring>
#include <functional>
#include <fstream>
#include <random>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>

#include "coretal/Exceptions.h"
#include "image/ImageDamage.h"
#include "image/ImageFormatContainer.h"
#include "image/dicom/DcmLengthCheck.h"
#include "image/dicom/DicomChecks.h"
#include "image/dicom/DicomLibraryCall.h"
#include "image/dicom/DicomProbe.h"
#include "image/dicom/DicomXmlLookup.h"
#include "image/dicom/ImageDcm.h"
#include "support/Sanitizers.h"
#include "support/dicom/CraftedDicom.h"
#include "support/dicom/DicomFixtures.h"
#include "support/process/ProgramRun.h"

namespace dicom_damaged_file_test {

using namespace dicomtest;

namespace {

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Loads the file every way; only the module's own exceptions may come out.
void LoadEveryWay(const std::string& path)
{
    ProbeDicomFile(path.c_str(), true);
    try {
        LoadDicomInfo(path.c_str());
    } catch (const eDcmFileExcpt&) {
    }
    try {
        CSafePtr<CImage> image = LoadDicomImage(path.c_str());
        if (image.IsValid() && image->frameCount > 0) {
            ASSERT_NE(image->GetFrameBuffer(0), nullptr);
        }
    } catch (const eDcmFileExcpt&) {
    }
}

std::string ValidFile(const TempFolder& folder)
{
    ImageSpec spec;
    spec.bitsAllocated = 16;
    spec.bitsStored = 12;
    spec.frames = 2;
    auto file = MakeImage(spec);
    DcmDataset* data = file->getDataset();
    AddPrivateBlock(*data, 0x000D, 0x10, "QUENTAR_PRIVATE_IDENT_CODE", "<image><general/></image>");
    AddSequence(*data, DcmTagKey(0x0040, 0x0275), 2, [](DcmItem& item, int i) {
        item.putAndInsertString(DcmTagKey(0x0040, 0x0009), ("SPS" + std::to_string(i)).c_str());
        AddSequence(item, DcmTagKey(0x0008, 0x1110), 1,
                    [](DcmItem& inner, int) { inner.putAndInsertString(DCM_ReferencedSOPInstanceUID, "1.2.3"); });
    });
    const std::string path = folder.File("valid.dcm");
    SaveFile(*file, path);
    return path;
}

// The message the load of the file is refused with (empty when it loads).
std::string DamagedFileLoadMessage(const std::string& path)
{
    try {
        LoadDicomImage(path.c_str());
    } catch (const eDcmFileExcpt& e) {
        return e.GetMessage();
    }
    return std::string();
}

// Runs WORK on a thread with a stack of STACKBYTES (a worker's may be
// small), waiting for it to end.
void OnSmallStack(std::size_t stackBytes, const std::function<void()>& work)
{
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, stackBytes), 0);
    std::function<void()> call = work;
    pthread_t thread;
    ASSERT_EQ(pthread_create(
                  &thread, &attributes,
                  [](void* arg) -> void* {
                      (*static_cast<std::function<void()>*>(arg))();
                      return nullptr;
                  },
                  &call),
              0);
    pthread_attr_destroy(&attributes);
    pthread_join(thread, nullptr);
}

}  // namespace

// A data set the DICOM library throws on while it reads it (a directory
// record whose type is too long for the library's own check): every load
// fails as a damaged file that names the library's failure, the probe says
// no, and the program goes on.
TEST(DicomDamagedFiles, AFileTheLibraryThrowsOnIsADamagedFile)
{
    TempFolder folder;
    const std::string path = folder.File("record.dcm");
    WriteCraftedFile(path, CraftedFileTheLibraryThrowsOn());
    for (const E_FileReadMode mode : {ERM_fileOnly, ERM_autoDetect}) {
        DcmFileFormat file;
        const OFCondition read = LoadCheckedDicomFile(file, path, mode);
        EXPECT_TRUE(IsDicomLibraryFailure(read)) << read.text();
        EXPECT_EQ(std::string(read.text()).rfind("the DICOM library failed on the data: basic_string::erase", 0), 0u)
            << read.text();
    }
    EXPECT_FALSE(ProbeDicomFile(path.c_str(), false));
    EXPECT_FALSE(ProbeDicomFile(path.c_str(), true));
    const std::string expected =
        "File " + path + " is a damaged DICOM file (the DICOM library failed on the data: basic_string::erase";
    EXPECT_EQ(DamagedFileLoadMessage(path).rfind(expected, 0), 0u) << DamagedFileLoadMessage(path);
    try {
        LoadDicomInfo(path.c_str());
        ADD_FAILURE() << "the file's information was read";
    } catch (const eDcmFileExcpt& e) {
        EXPECT_EQ(e.GetMessage().rfind(expected, 0), 0u) << e.GetMessage();
    }
}

// Sequences nested 6,000 deep (216 KB of undefined lengths, 120 KB of
// defined ones) made the library's reader overflow an 8 MB stack; on a
// worker's stack of 256 KB, 600 levels did. Every read refuses them unread,
// naming the nesting; 32 levels, the limit, still load.
TEST(DicomDamagedFiles, SequencesNestedTooDeepAreRefusedUnread)
{
    TempFolder folder;
    struct Case {
        int depth;
        bool definedLength;
        bool refused;
    };
    const Case cases[] = {{6000, false, true}, {6000, true, true}, {600, false, true},
                          {33, true, true},    {32, false, false}, {32, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.depth) + (c.definedLength ? " defined" : " undefined"));
        const std::string path = folder.File("nested.dcm");
        WriteCraftedFile(path, CraftedPart10File("1.2.826.0.1.3680043.2.1125.77.1",
                                                 CraftedNestedSequences(c.depth, c.definedLength)));
        OnSmallStack(256 * 1024, [&] {
            for (const E_FileReadMode mode : {ERM_fileOnly, ERM_autoDetect}) {
                DcmFileFormat file;
                const OFCondition read = LoadCheckedDicomFile(file, path, mode);
                EXPECT_EQ(read.bad(), c.refused) << read.text();
                if (c.refused) {
                    EXPECT_STREQ(read.text(), "the data set's sequences nest more than 32 deep");
                }
            }
            EXPECT_EQ(ReadDicomFileHeader(path) == nullptr, c.refused);
            try {
                const std::string info = LoadDicomInfo(path.c_str());
                EXPECT_FALSE(c.refused) << "the file's information was read";
                EXPECT_NE(info.find("CODE01"), std::string::npos);
            } catch (const eDcmFileExcpt& e) {
                EXPECT_TRUE(c.refused) << e.GetMessage();
                EXPECT_EQ(e.GetMessage(),
                          "File " + path + " is refused unread: the data set's sequences nest more than 32 deep");
            }
        });
    }
}

// A sequence of more items than any real data set holds (a million and one
// empty ones, 8 MB) is refused unread, naming the count; a million read.
TEST(DicomDamagedFiles, MoreItemsThanTheLimitAreRefusedUnread)
{
    TempFolder folder;
    for (const std::size_t items : {std::size_t{1000001}, std::size_t{1000000}}) {
        SCOPED_TRACE(items);
        const std::string path = folder.File("items.dcm");
        WriteCraftedFile(path, CraftedPart10File("1.2.826.0.1.3680043.2.1125.77.2", CraftedSequenceOfEmptyItems(items)));
        DcmFileFormat file;
        const OFCondition read = LoadCheckedDicomFile(file, path);
        if (items > kMaxDicomItems) {
            EXPECT_STREQ(read.text(), "the data set holds more than 1000000 items and fragments");
            EXPECT_EQ(file.getDataset()->card(), 0u);
        } else {
            EXPECT_TRUE(read.good()) << read.text();
        }
    }
}

// A data set of 100,000 empty elements in descending tag order (800 KB)
// cost the library's reader 90 s, each element inserted by a walk back over
// all before it. Every read refuses it unread, naming the cause (65 out of
// order, one past the limit, too), deflated or not; a file with five out of
// order reads whole.
TEST(DicomDamagedFiles, ElementsFarOutOfTagOrderAreRefusedUnread)
{
    TempFolder folder;
    const std::string cause = "the data set holds more than 64 elements out of tag order";
    struct Case {
        std::size_t elements;
        bool refused;
    };
    for (const bool deflated : {false, true})
    for (const Case c : {Case{100000, true}, Case{66, true}, Case{6, false}}) {
        SCOPED_TRACE(std::to_string(c.elements) + (deflated ? " deflated" : ""));
        const std::string path = folder.File("disordered.dcm");
        const std::string uid = "1.2.826.0.1.3680043.2.1125.77.3";
        WriteCraftedFile(path, deflated ? CraftedDeflatedPart10File(uid, CraftedDescendingElements(c.elements))
                                        : CraftedPart10File(uid, CraftedDescendingElements(c.elements)));
        for (const E_FileReadMode mode : {ERM_fileOnly, ERM_autoDetect}) {
            DcmFileFormat file;
            const OFCondition read = LoadCheckedDicomFile(file, path, mode);
            EXPECT_EQ(read.bad(), c.refused) << read.text();
            if (c.refused) {
                EXPECT_STREQ(read.text(), cause.c_str());
                EXPECT_EQ(file.getDataset()->card(), 0u);
            } else {
                // The identity, the name and the elements, each in its place.
                EXPECT_EQ(file.getDataset()->card(), 3u + c.elements);
            }
        }
        EXPECT_EQ(ReadDicomFileHeader(path) == nullptr, c.refused);
        try {
            const std::string info = LoadDicomInfo(path.c_str());
            EXPECT_FALSE(c.refused) << "the file's information was read";
            EXPECT_NE(info.find("Doe^Jane"), std::string::npos);
        } catch (const eDcmFileExcpt& e) {
            EXPECT_TRUE(c.refused) << e.GetMessage();
            EXPECT_EQ(e.GetMessage(), "File " + path + " is refused unread: " + cause);
        }
    }
}

// A deflated file whose data set declares 4 GB and holds eight bytes: with
// a group length after the transfer syntax, or one that ends before it, the
// meta information as the library reads it ends elsewhere than a walk of
// the bytes finds, and both loads reserved the 4 GB (twice 4.28 GB under a
// malloc limit of 2 GB). The data set is checked where the library begins
// to inflate it: every layout is refused, and the address space grows by
// less than 400 MB.
TEST(DicomDamagedFiles, DeflatedDataSetDeclaringGigabytesIsRefusedWhereverTheMetaInformationEnds)
{
    if (testsupport::kUnderAddressSanitizer) GTEST_SKIP() << "the address sanitizer reserves address space of its own";
    TempFolder folder;
    for (const CraftedMeta layout : {CraftedMeta::Plain, CraftedMeta::OtherGroupFirst, CraftedMeta::GroupLengthLast,
                                     CraftedMeta::GroupLengthShort}) {
        SCOPED_TRACE(static_cast<int>(layout));
        const std::string path = folder.File("deflated.dcm");
        WriteCraftedFile(path, CraftedDeflatedFileDeclaringGigabytes(layout));
        const CraftedReadOutcome read = ReadInChild([&] {
            bool loaded = false;
            for (const E_FileReadMode mode : {ERM_fileOnly, ERM_autoDetect}) {
                DcmFileFormat file;
                loaded = loaded || LoadCheckedDicomFile(file, path, mode).good();
            }
            try {
                LoadDicomImage(path.c_str());
                loaded = true;
            } catch (const eDcmFileExcpt&) {
            }
            return loaded;
        });
        ASSERT_TRUE(read.ran);
        EXPECT_FALSE(read.answer);
        EXPECT_LT(read.grown, std::uint64_t{400} << 20);
    }
}

// Native pixel data shorter than the picture they declare (here 2 bytes of
// one 8192 x 8192 frame of 8 bits, within the blank allowance) load with the
// missing pixels blank and a damage note that says so; data that hold the
// whole frame get none.
TEST(DicomDamagedFiles, NativePixelDataShorterThanDeclaredGetADamageNote)
{
    TempFolder folder;
    const auto us = [](unsigned element, unsigned value) { return CraftedElement(0x0028, element, "US", CraftedLe16(value)); };
    for (const unsigned side : {8192u, 2u}) {
        SCOPED_TRACE(side);
        const std::string body = us(0x0002, 1) + CraftedElement(0x0028, 0x0004, "CS", "MONOCHROME2 ") +
                                 us(0x0010, side) + us(0x0011, side) + us(0x0100, 8) + us(0x0101, 8) + us(0x0102, 7) +
                                 us(0x0103, 0) + CraftedElement(0x7FE0, 0x0010, "OB", std::string("\x10\x20\x30\x40", side == 2 ? 4 : 2));
        const std::string path = folder.File("short.dcm");
        WriteCraftedFile(path, CraftedPart10File("1.2.826.0.1.3680043.2.1125.77.3", body));
        ASSERT_LT(ReadBytes(path).size(), 500u);
        CSafePtr<CImage> image = LoadDicomImage(path.c_str());
        ASSERT_TRUE(image.IsValid());
        ASSERT_EQ(image->width, side);
        if (side == 2) {
            EXPECT_EQ(GetImageDamageNote(*image), "");
            continue;
        }
        EXPECT_EQ(GetImageDamageNote(*image), "The file " + path +
                                                  " declares 67108864 bytes of pixel data, it holds 2: the missing "
                                                  "pixels are blank.");
    }
}

// A deflated data set may inflate to far more than its picture: 70 MB of a
// private OB beside an 8 x 8 picture, deflated to some 70 KB, is refused
// unread (the library would hold it in memory whole, and its XML three times
// over); 2 MB of it load, the bulk value left out of the image's XML.
TEST(DicomDamagedFiles, DeflatedDataSetHoldingMoreThanItsPictureIsRefused)
{
    TempFolder folder;
    for (const std::size_t bulk : {std::size_t{70} << 20, std::size_t{2} << 20}) {
        SCOPED_TRACE(bulk);
        ImageSpec spec;
        auto file = MakeImage(spec);
        const std::vector<Uint8> zeros(bulk, 0);
        file->getDataset()->putAndInsertString(DcmTag(0x0009, 0x0010, EVR_LO), "ACME");
        file->getDataset()->putAndInsertUint8Array(DcmTag(0x0009, 0x1001, EVR_OB), zeros.data(),
                                                   static_cast<unsigned long>(zeros.size()));
        const std::string path = folder.File("bulk.dcm");
        SaveFile(*file, path, EXS_DeflatedLittleEndianExplicit);
        EXPECT_LT(ReadBytes(path).size(), bulk / 100);
        if (bulk > kMaxDeflatedOtherBytes) {
            EXPECT_EQ(DamagedFileLoadMessage(path),
                      "File " + path + " is refused unread: the deflated data set declares more than 64 MB of values "
                                       "besides its pixel data");
            continue;
        }
        CSafePtr<CImage> image = LoadDicomImage(path.c_str());
        ASSERT_TRUE(image.IsValid());
        EXPECT_EQ(image->width, spec.width);
        const std::string info = LoadDicomInfo(path.c_str());
        EXPECT_NE(info.find("ACME"), std::string::npos);
        EXPECT_LT(info.size(), bulk);
    }
}

// The fragments of encapsulated pixel data are counted one after the other
// (each sought from the list's start made 120,000 empty ones take a minute):
// every fragment after the offset table counts, with its declared bytes, and
// the frames' JPEG streams are looked at in the same order (a frame that is
// no JPEG stream is refused).
TEST(DicomDamagedFiles, EncapsulatedFragmentsAreCountedInOrder)
{
    TempFolder folder;
    const auto us = [](unsigned element, unsigned value) { return CraftedElement(0x0028, element, "US", CraftedLe16(value)); };
    const std::string item = CraftedLe16(0xFFFE) + CraftedLe16(0xE000);
    for (const std::size_t count : {std::size_t{3}, std::size_t{120000}}) {
        SCOPED_TRACE(count);
        std::string fragments = item + CraftedLe32(0);
        for (std::size_t i = 0; i < count; ++i)
            fragments += i + 1 == count ? item + CraftedLe32(2) + "\xFF\xD9" : item + CraftedLe32(0);
        const std::string body = us(0x0002, 1) + CraftedElement(0x0028, 0x0004, "CS", "MONOCHROME2 ") + us(0x0010, 64) +
                                 us(0x0011, 64) + us(0x0100, 8) + us(0x0101, 8) + us(0x0102, 7) + us(0x0103, 0) +
                                 CraftedElement(0x7FE0, 0x0010, "OB", fragments + CraftedLe16(0xFFFE) + CraftedLe16(0xE0DD) +
                                                                          CraftedLe32(0), 0xFFFFFFFFu);
        const std::string path = folder.File("fragments.dcm");
        WriteCraftedFile(path, CraftedPart10File("1.2.826.0.1.3680043.2.1125.77.5", body, "1.2.840.10008.5.1.4.1.1.7",
                                                 "1.2.840.10008.1.2.4.50"));
        DcmFileFormat loaded;
        ASSERT_TRUE(LoadCheckedDicomFile(loaded, path).good());
        std::uint64_t bytes = 0;
        std::uint64_t counted = 0;
        ASSERT_TRUE(DicomEncapsulatedFragments(*loaded.getDataset(), bytes, counted));
        EXPECT_EQ(counted, count);
        EXPECT_EQ(bytes, 2u);
        EXPECT_EQ(DamagedFileLoadMessage(path), "Unknown error on reading file " + path +
                                                    ", status: damaged: a JPEG frame of its pixel data has no readable "
                                                    "frame header before its scan");
    }
}

TEST(DicomDamagedFiles, ALibraryFailureCarriesTheExceptionsText)
{
    const OFCondition thrown = GuardedDicomCall([]() -> OFCondition { throw std::out_of_range("position 9 > 4"); });
    EXPECT_TRUE(thrown.bad());
    EXPECT_TRUE(IsDicomLibraryFailure(thrown));
    EXPECT_STREQ(thrown.text(), "the DICOM library failed on the data: position 9 > 4");
    const OFCondition unknown = GuardedDicomCall([]() -> OFCondition { throw 7; });
    EXPECT_STREQ(unknown.text(), "the DICOM library failed on the data");
    const OFCondition own = GuardedDicomCall([] { return OFCondition(EC_IllegalCall); });
    EXPECT_TRUE(own == EC_IllegalCall);
    EXPECT_FALSE(IsDicomLibraryFailure(own));
}

TEST(DicomDamagedFiles, TruncatedFiles)
{
    TempFolder folder;
    const std::string valid = ReadBytes(ValidFile(folder));
    const std::string path = folder.File("cut.dcm");
    for (std::size_t length = 0; length < valid.size(); length += (length < 400 ? 7 : 61)) {
        SCOPED_TRACE(length);
        WriteBytes(path, valid.substr(0, length));
        LoadEveryWay(path);
    }
}

TEST(DicomDamagedFiles, CorruptedBytes)
{
    TempFolder folder;
    const std::string valid = ReadBytes(ValidFile(folder));
    const std::string path = folder.File("bad.dcm");
    std::mt19937 random(1234);
    std::uniform_int_distribution<std::size_t> position(132, valid.size() - 1);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 150; ++round) {
        std::string damaged = valid;
        for (int k = 0; k < 1 + round % 4; ++k)
            damaged[position(random)] = static_cast<char>(byte(random));
        SCOPED_TRACE(round);
        WriteBytes(path, damaged);
        LoadEveryWay(path);
    }
}

TEST(DicomDamagedFiles, ImpossibleImageDescriptions)
{
    TempFolder folder;
    const std::string path = folder.File("odd.dcm");
    struct Edit
    {
        DcmTagKey tag;
        Uint16 value;
    };
    for (const Edit& edit : {Edit{DCM_Rows, 0}, Edit{DCM_Columns, 60000}, Edit{DCM_BitsStored, 0},
                             Edit{DCM_BitsStored, 17}, Edit{DCM_BitsAllocated, 12}, Edit{DCM_SamplesPerPixel, 4},
                             Edit{DCM_HighBit, 40}}) {
        SCOPED_TRACE(edit.tag.toString().c_str());
        auto file = MakeImage(ImageSpec());
        file->getDataset()->putAndInsertUint16(edit.tag, edit.value);
        SaveFile(*file, path);
        LoadEveryWay(path);
    }
}

TEST(DicomDamagedFiles, EmbeddedXmlThatIsNotXml)
{
    TempFolder folder;
    auto file = MakeImage(ImageSpec());
    AddPrivateBlock(*file->getDataset(), 0x000D, 0x10, "QUENTAR_PRIVATE_IDENT_CODE", "<image><general>");
    const std::string path = folder.File("brokenxml.dcm");
    SaveFile(*file, path);
    CSafePtr<CImage> image = LoadDicomImage(path.c_str());
    EXPECT_EQ(image->info->GetName(), "image");
    EXPECT_TRUE(image->info->GetChild("dicom_data", 0).IsValid());
    tDicomNodePtr info(new CXmlTreeNode());
    ASSERT_TRUE(info->ParseXml(LoadDicomInfo(path.c_str()), true));
    EXPECT_EQ(info->GetName(), "image");
}

// A few hundred bytes that declare a frame of over a billion pixels must be
// refused before anything of that size is allocated.
TEST(DicomDamagedFiles, HugeDeclaredFrameIsRefused)
{
    TempFolder folder;
    const std::string path = folder.File("huge.dcm");
    auto file = MakeImage(ImageSpec());
    file->getDataset()->putAndInsertUint16(DCM_Rows, 65282);
    file->getDataset()->putAndInsertUint16(DCM_Columns, 20270);
    SaveFile(*file, path);
    try {
        LoadDicomImage(path.c_str());
        FAIL() << "the oversized frame was loaded";
    } catch (const eDcmFileExcpt& e) {
        EXPECT_EQ(e.ErrorNumber, static_cast<std::uint32_t>(kDcmErrImageStatus));
        EXPECT_NE(e.GetMessage().find("Image too large"), std::string::npos) << e.GetMessage();
    }
}

// A small file whose rows, columns and frame count declare a picture larger
// than an image may be is refused before the library renders anything,
// with a message that gives the declared size.
TEST(DicomDamagedFiles, DeclaredPictureBeyondTheLimitsIsRefused)
{
    TempFolder folder;
    const struct {
        unsigned rows, columns, bitsAllocated;
        const char* frames;
        const char* message;
    } cases[] = {
        {4096, 4096, 16, "1000", "4096 x 4096 pixels, 1000 frames"},     // 32 GB of 16-bit frames
        {65535, 65535, 8, "1", "65535 x 65535 pixels, 1 frames"},         // 4.3 gigapixels in one frame
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        ImageSpec spec;
        spec.bitsAllocated = c.bitsAllocated;
        spec.bitsStored = c.bitsAllocated;
        auto file = MakeImage(spec);
        DcmDataset* data = file->getDataset();
        data->putAndInsertUint16(DCM_Rows, static_cast<Uint16>(c.rows));
        data->putAndInsertUint16(DCM_Columns, static_cast<Uint16>(c.columns));
        data->putAndInsertString(DCM_NumberOfFrames, c.frames);
        const std::string path = folder.File("huge.dcm");
        SaveFile(*file, path);
        const std::string message = DamagedFileLoadMessage(path);
        EXPECT_NE(message.find("Image too large"), std::string::npos) << message;
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
}

// Native pixel data that hold fewer frames than the file declares make the
// file damaged: the missing frames are not rendered as blank pictures.
TEST(DicomDamagedFiles, FramesBeyondThePixelDataAreRefused)
{
    TempFolder folder;
    ImageSpec spec;
    spec.width = 64;
    spec.height = 48;
    spec.frames = 2;
    auto file = MakeImage(spec);
    const std::string path = folder.File("frames.dcm");
    SaveFile(*file, path);
    CSafePtr<CImage> image = LoadDicomImage(path.c_str());
    ASSERT_TRUE(image.IsValid());
    EXPECT_EQ(image->frameCount, 2u);

    file->getDataset()->putAndInsertString(DCM_NumberOfFrames, "500");
    SaveFile(*file, path);
    const std::string message = DamagedFileLoadMessage(path);
    EXPECT_NE(message.find("damaged: it declares 500 frames, its pixel data hold 2"), std::string::npos) << message;
}

namespace {

// What dcmdump (DCMTK's reference reader) says of the file, and whether it
// read it without an error.
std::string Dcmdump(const std::string& path, int& exitCode)
{
    std::string output;
    exitCode = -1;
    testprocess::RunProgram({"dcmdump", path}, output, exitCode);
    return output;
}

}  // namespace

// Each refusal names its cause, as DCMTK's reader finds it: a file cut
// short, a length of 4 GB, a transfer syntax the library does not know
// (High-Throughput JPEG 2000), a data set without pixel data, pixel data
// without the elements that describe its picture; "not dcm format" is left
// for files that are no DICOM files.
TEST(DicomDamagedFiles, RefusalsNameTheirCause)
{
    if (!testprocess::HasProgram("dcmdump"))
        GTEST_SKIP() << "dcmdump (Debian package dcmtk) is not installed";
    TempFolder folder;
    ImageSpec spec;
    spec.width = 64;
    spec.height = 64;
    spec.bitsAllocated = 16;
    spec.bitsStored = 12;
    const std::string valid = folder.File("valid.dcm");
    SaveFile(*MakeImage(spec), valid);
    const std::string bytes = ReadBytes(valid);

    struct Case {
        std::string name;
        std::string expected;
    };
    std::vector<Case> cases;

    // Cut inside the pixel data.
    WriteBytes(folder.File("cut.dcm"), bytes.substr(0, bytes.size() - 1000));
    cases.push_back({"cut.dcm", "is a damaged DICOM file: it ends inside its data set"});

    // The pixel data's length field says 4 GB less 16 bytes.
    {
        std::string huge = bytes;
        const std::string pixelTag("\xE0\x7F\x10\x00", 4);
        const std::size_t at = huge.rfind(pixelTag);
        ASSERT_NE(at, std::string::npos);
        // Explicit VR: tag, "OW", two reserved bytes, then the 32-bit length.
        const std::uint32_t length = 0xFFFFFFF0u;
        std::memcpy(&huge[at + 8], &length, 4);
        WriteBytes(folder.File("huge.dcm"), huge);
        cases.push_back({"huge.dcm", "is a damaged DICOM file: it ends inside its data set, or an element's length"});
    }

    // A High-Throughput JPEG 2000 transfer syntax in the meta information.
    {
        auto file = MakeImage(spec);
        file->getMetaInfo()->putAndInsertString(DCM_TransferSyntaxUID, "1.2.840.10008.1.2.4.201");
        ASSERT_TRUE(file->saveFile(folder.File("htj2k.dcm").c_str(), EXS_LittleEndianExplicit, EET_ExplicitLength,
                                   EGL_recalcGL, EPD_noChange, 0, 0, EWM_dontUpdateMeta)
                        .good());
        cases.push_back({"htj2k.dcm", "transfer syntax that this program does not know: High-Throughput JPEG 2000 "
                                      "Image Compression (Lossless Only) (1.2.840.10008.1.2.4.201)"});
    }

    // A structured report: no pixel data.
    {
        auto file = MakeImage(spec);
        file->getDataset()->findAndDeleteElement(DCM_PixelData);
        file->getDataset()->putAndInsertString(DCM_SOPClassUID, UID_BasicTextSRStorage);
        SaveFile(*file, folder.File("report.dcm"));
        cases.push_back({"report.dcm", "holds no image: it has no pixel data (a BasicTextSRStorage object)"});
    }

    // Pixel data without rows and photometric interpretation.
    {
        auto file = MakeImage(spec);
        file->getDataset()->findAndDeleteElement(DCM_Rows);
        file->getDataset()->findAndDeleteElement(DCM_PhotometricInterpretation);
        SaveFile(*file, folder.File("bare.dcm"));
        cases.push_back({"bare.dcm", "holds no image that can be shown: its pixel data lack Rows (0028,0010), "
                                     "Photometric Interpretation (0028,0004)"});
    }

    // No pixel data, and a last sequence whose last item is empty (the walk
    // that describes the data set gives nothing for it).
    {
        auto file = MakeImage(spec);
        file->getDataset()->findAndDeleteElement(DCM_PixelData);
        file->getDataset()->putAndInsertString(DCM_SOPClassUID, UID_BasicTextSRStorage);
        file->getDataset()->insertEmptyElement(DCM_DigitalSignaturesSequence);
        DcmSequenceOfItems* last = nullptr;
        ASSERT_TRUE(file->getDataset()->findAndGetSequence(DCM_DigitalSignaturesSequence, last).good());
        last->insert(new DcmItem());
        SaveFile(*file, folder.File("report-sq.dcm"));
        cases.push_back({"report-sq.dcm", "holds no image: it has no pixel data (a BasicTextSRStorage object)"});
    }

    // Colour of 32 bits a sample.
    {
        ImageSpec colour = spec;
        colour.photometric = "RGB";
        colour.samplesPerPixel = 3;
        colour.bitsAllocated = 32;
        colour.bitsStored = 32;
        auto file = MakeImage(colour);
        std::vector<Uint8> bytes(std::size_t{colour.width} * colour.height * 3 * 4, 0x40);
        file->getDataset()->findAndDeleteElement(DCM_PixelData);
        file->getDataset()->putAndInsertUint8Array(DCM_PixelData, bytes.data(), bytes.size());
        SaveFile(*file, folder.File("rgb32.dcm"));
        cases.push_back({"rgb32.dcm", "holds 32-bit colour samples (RGB), which this program cannot show"});
    }

    // A parametric map: 32-bit floating-point samples in Float Pixel Data.
    {
        ImageSpec map = spec;
        map.bitsAllocated = 32;
        map.bitsStored = 32;
        auto file = MakeImage(map);
        DcmDataset* data = file->getDataset();
        data->findAndDeleteElement(DCM_PixelData);
        data->findAndDeleteElement(DCM_BitsStored);
        data->findAndDeleteElement(DCM_HighBit);
        data->findAndDeleteElement(DCM_PixelRepresentation);
        data->putAndInsertString(DCM_SOPClassUID, UID_ParametricMapStorage);
        std::vector<Float32> values(std::size_t{map.width} * map.height, 0.25f);
        data->putAndInsertFloat32Array(DCM_FloatPixelData, values.data(), values.size());
        SaveFile(*file, folder.File("float.dcm"));
        cases.push_back({"float.dcm", "holds floating-point pixel data"});
    }

    // RLE pixel data whose frame names two segments for 8-bit grey samples.
    {
        ImageSpec grey = spec;
        grey.bitsAllocated = 8;
        grey.bitsStored = 8;
        auto file = MakeImage(grey);
        DcmDataset* data = file->getDataset();
        std::string frame(64, '\0');
        frame[0] = 2;
        frame[4] = 64;
        frame[8] = 64 + 4;
        // Each segment: a literal run of 1 byte, then repeats; nonsense for a
        // 64 x 64 picture in one segment either way.
        frame += std::string("\x00\x10\x00\x20", 4);
        auto* sequence = new DcmPixelSequence(DCM_PixelSequenceTag);
        sequence->insert(new DcmPixelItem(DCM_PixelItemTag));
        auto* fragment = new DcmPixelItem(DCM_PixelItemTag);
        fragment->putUint8Array(reinterpret_cast<const Uint8*>(frame.data()), static_cast<Uint32>(frame.size()));
        sequence->insert(fragment);
        auto* pixels = new DcmPixelData(DCM_PixelData);
        pixels->putOriginalRepresentation(EXS_RLELossless, nullptr, sequence);
        data->findAndDeleteElement(DCM_PixelData);
        data->insert(pixels, true);
        SaveFile(*file, folder.File("rle.dcm"), EXS_RLELossless);
        cases.push_back({"rle.dcm", "holds RLE-compressed pixel data in 2 segments a frame where its 1 sample(s) of 8 "
                                    "bits need 1, which this program cannot show"});
    }

    // No DICOM file at all.
    WriteBytes(folder.File("text.dcm"), std::string(300, 'x'));
    cases.push_back({"text.dcm", "is not dcm format"});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.File(c.name);
        const std::string message = DamagedFileLoadMessage(path);
        EXPECT_NE(message.find(c.expected), std::string::npos) << message;
        for (const char* causeless : {"status: Missing attribute", "Unexpected error", "Unknown error on reading",
                                      "Could not create dicom xml"})
            EXPECT_EQ(message.find(causeless), std::string::npos) << message;
        if (c.name != "text.dcm") {
            EXPECT_EQ(message.find("not dcm format"), std::string::npos) << message;
        }
        // The probe answers as before: the file is (not) a DICOM file it reads.
        int exitCode = -1;
        const std::string dump = Dcmdump(path, exitCode);
        if (c.name == "cut.dcm" || c.name == "huge.dcm") {
            EXPECT_NE(exitCode, 0) << "dcmdump reads the damaged file";
            EXPECT_NE(dump.find("remaining bytes"), std::string::npos) << dump;
        } else if (c.name == "report.dcm" || c.name == "bare.dcm") {
            EXPECT_EQ(exitCode, 0) << dump;
            EXPECT_EQ(dump.find("(7fe0,0010)") == std::string::npos, c.name == "report.dcm") << dump;
        } else if (c.name == "htj2k.dcm") {
            EXPECT_NE(dump.find("1.2.840.10008.1.2.4.201"), std::string::npos) << dump;
        }
    }
}

// A file without extension is read by probing; a damaged DICOM file that the
// probe refuses (it does not read to its end) is still called a damaged DICOM
// file, not one of no known format. A file without the DICOM mark stays one.
TEST(DicomDamagedFiles, ProbedFilesWithoutExtensionNameTheirDamage)
{
    RegisterDicomFormat(true, true);
    TempFolder folder;
    ImageSpec spec;
    spec.width = 64;
    spec.height = 64;
    SaveFile(*MakeImage(spec), folder.File("valid.dcm"));
    const std::string bytes = ReadBytes(folder.File("valid.dcm"));
    WriteBytes(folder.File("IM000001"), bytes.substr(0, bytes.size() - 1000));
    WriteBytes(folder.File("NOTES"), std::string(300, 'x'));
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"IM000001", "is a damaged DICOM file: it ends inside its data set"},
        {"NOTES", "is unsupported format"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string message;
        try {
            CImageFormatContainer container;
            container.Load(folder.File(c.name).c_str(), true);
        } catch (const eExcptAny& e) {
            message = e.GetMessage();
        }
        EXPECT_NE(message.find(c.expected), std::string::npos) << message;
    }
}

}  // namespace dicom_damaged_file_test
