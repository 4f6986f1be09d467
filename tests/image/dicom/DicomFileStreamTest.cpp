// The program's own DICOM file stream against the library's file stream, and
// the header load through it against the library's loadFile.

#include <cstdint>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include <dcmtk/dcmdata/dcistrmf.h>

#include "image/dicom/DicomFileStream.h"
#include "image/dicom/DicomProbe.h"
#include "support/dicom/DicomFixtures.h"

namespace dicom_file_stream_test {

using namespace dicomtest;

namespace {

void WriteStreamTestBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<unsigned char> ReadStreamTestBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The state both streams must agree on after every step.
std::string FileStreamState(DcmInputStream& stream)
{
    std::ostringstream state;
    state << "tell " << stream.tell() << " eos " << int(stream.eos()) << " avail " << stream.avail() << " good "
          << int(stream.good()) << " status " << stream.status().code();
    return state.str();
}

// Reads, skips, marks and put-backs of many sizes, the same on both
// streams: every answer, every byte read and the state after each step agree.
TEST(DicomFileStream, AnswersAsTheLibraryFileStreamDoes)
{
    TempFolder folder;
    std::mt19937 random(20240131);
    const std::size_t sizes[] = {0, 1, 131, 4095, 4096, 4097, 8192, 12289, 70000};
    const long steps[] = {0, 1, 2, 4, 7, 128, 1000, 4095, 4096, 4097, 9000, 70001};
    for (const std::size_t size : sizes) {
        SCOPED_TRACE("size " + std::to_string(size));
        std::vector<unsigned char> bytes(size);
        for (unsigned char& byte : bytes)
            byte = static_cast<unsigned char>(random());
        const std::string path = folder.File("bytes" + std::to_string(size) + ".bin");
        WriteStreamTestBytes(path, bytes);

        DcmInputFileStream library{OFFilename(path.c_str())};
        TDicomFileStream own(path);
        ASSERT_TRUE(own.IsOpen());
        ASSERT_EQ(FileStreamState(own), FileStreamState(library));
        for (int step = 0; step < 600; ++step) {
            const long count = steps[random() % std::size(steps)];
            const unsigned action = random() % 8;
            SCOPED_TRACE("step " + std::to_string(step) + " action " + std::to_string(action) + " count " +
                         std::to_string(count));
            if (action < 4) {
                std::vector<unsigned char> fromLibrary(static_cast<std::size_t>(count) + 1, 0xEE);
                std::vector<unsigned char> fromOwn(fromLibrary);
                ASSERT_EQ(own.read(fromOwn.data(), count), library.read(fromLibrary.data(), count));
                ASSERT_EQ(fromOwn, fromLibrary);
            } else if (action < 6) {
                ASSERT_EQ(own.skip(count), library.skip(count));
            } else if (action == 6) {
                own.mark();
                library.mark();
            } else {
                own.putback();
                library.putback();
            }
            ASSERT_EQ(FileStreamState(own), FileStreamState(library));
            if (library.status().bad())
                break;
        }
    }
}

TEST(DicomFileStream, DoesNotOpenWhatIsNoRegularFile)
{
    TempFolder folder;
    EXPECT_FALSE(TDicomFileStream(folder.File("missing.dcm")).IsOpen());
    EXPECT_FALSE(TDicomFileStream(folder.File("")).IsOpen());
    TDicomFileStream missing(folder.File("missing.dcm"));
    EXPECT_TRUE(missing.status().bad());
    EXPECT_TRUE(missing.eos());
    unsigned char byte = 0;
    EXPECT_EQ(missing.read(&byte, 1), 0);
}

// A square 16-bit picture of 12 stored bits.
ImageSpec TwelveBitSquare(unsigned side)
{
    ImageSpec spec;
    spec.width = side;
    spec.height = side;
    spec.bitsAllocated = 16;
    spec.bitsStored = 12;
    return spec;
}

// What a load made of the file, as text: the status, then the whole file
// as the library prints it (values left in the file loaded first) for a
// whole file; for a cut one, every element's tag, VR and length (the
// library leaves the part of a cut value past the file's end unset).
std::string LoadedFileText(DcmFileFormat& file, const OFCondition& status, bool whole)
{
    std::ostringstream text;
    text << status.code() << ' ' << status.text() << '\n';
    if (whole) {
        text << file.loadAllDataIntoMemory().code() << '\n';
        file.print(text);
        return text.str();
    }
    DcmStack stack;
    while (file.nextObject(stack, OFTrue).good()) {
        DcmObject* object = stack.top();
        text << object->getTag().toString() << ' ' << object->getTag().getVRName() << ' ' << object->getLengthField()
             << '\n';
    }
    return text.str();
}

// A header that spans several blocks, values longer than the load reads
// (left in the file and read later from where the file holds them), and the
// same file cut at many places: the load gives the library's status and
// data set every time.
TEST(DicomFileStream, HeaderLoadGivesWhatLoadFileGives)
{
    TempFolder folder;
    auto image = MakeImage(TwelveBitSquare(64));
    DcmDataset* data = image->getDataset();
    data->putAndInsertString(DCM_StudyDescription, std::string(3000, 'S').c_str());
    data->putAndInsertString(DCM_ImageComments, std::string(5000, 'c').c_str());
    AddSequence(*data, DcmTagKey(0x0040, 0x0275), 40, [](DcmItem& item, int index) {
        item.putAndInsertString(DcmTagKey(0x0040, 0x0009), ("SPS" + std::to_string(index)).c_str());
        item.putAndInsertString(DcmTagKey(0x0040, 0x0007), std::string(150, 'd').c_str());
    });
    AddPrivateBlock(*data, 0x000D, 0x10, "QUENTAR_PRIVATE_IDENT_CODE", std::string(6000, 'x'));
    const std::string whole = folder.File("whole.dcm");
    SaveFile(*image, whole);
    const std::vector<unsigned char> bytes = ReadStreamTestBytes(whole);
    ASSERT_GT(bytes.size(), 20000u);

    std::vector<std::size_t> cuts = {bytes.size()};
    for (std::size_t cut = 0; cut < 24000 && cut < bytes.size(); cut += 97)
        cuts.push_back(cut);
    for (const std::size_t cut : cuts) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        const std::string path = folder.File("cut" + std::to_string(cut) + ".dcm");
        WriteStreamTestBytes(path, std::vector<unsigned char>(bytes.begin(), bytes.begin() + static_cast<long>(cut)));
        DcmFileFormat library;
        const OFCondition libraryStatus =
            library.loadFile(path.c_str(), EXS_Unknown, EGL_noChange, kDicomMaxReadLength, ERM_fileOnly);
        DcmFileFormat own;
        const OFCondition ownStatus = LoadDicomFileOrDataset(own, path);
        const bool whole = cut == bytes.size();
        if (whole) {
            ASSERT_TRUE(ownStatus.good());
        }
        EXPECT_EQ(LoadedFileText(own, ownStatus, whole), LoadedFileText(library, libraryStatus, whole));
    }
}

// The top-level elements the folder scan keeps nothing of: other makers'
// private groups and the per-frame functional groups.
bool LeftOutForTest(const DcmTagKey& tag)
{
    return ((tag.getGroup() & 1) != 0 && tag.getGroup() != 0x000D) || tag == DcmTagKey(0x5200, 0x9230);
}

// Every element below the top-level elements kept (tag, VR, length), in
// order.
std::string KeptElementsText(DcmFileFormat& file)
{
    std::ostringstream text;
    DcmDataset* data = file.getDataset();
    for (unsigned long k = 0; data && k < data->card(); ++k) {
        DcmElement* top = data->getElement(k);
        if (LeftOutForTest(top->getTag()))
            continue;
        text << top->getTag().toString() << ' ' << top->getLengthField() << '\n';
        DcmStack stack;
        stack.push(top);
        while (top->nextObject(stack, OFTrue).good() && stack.top() != top) {
            DcmObject* object = stack.top();
            text << "  " << object->getTag().toString() << ' ' << object->getLengthField() << '\n';
        }
    }
    return text.str();
}

// A load that steps over elements gives what the whole load gives less
// those elements, in every syntax and length encoding it steps over them
// in (sequences and items of undefined and of explicit length, nested);
// a syntax it does not step over them in, and a file cut anywhere, are read
// whole, as the whole load reads them.
TEST(DicomFileStream, HeaderLoadWithoutElementsGivesTheWholeLoadLessThem)
{
    TempFolder folder;
    const ImageSpec spec = TwelveBitSquare(32);
    auto image = MakeImage(spec);
    DcmDataset* data = image->getDataset();
    AddPrivateBlock(*data, 0x0009, 0x10, "MAKER A", std::string(300, 'a'));
    AddPrivateBlock(*data, 0x000D, 0x10, "QUENTAR_PRIVATE_IDENT_CODE", std::string(50, 'x'));
    AddPrivateBlock(*data, 0x0019, 0x10, "MAKER B", std::string(9000, 'b'));
    data->putAndInsertString(DcmTagKey(0x0029, 0x0010), "MAKER C");
    {
        auto* privateSequence = new DcmSequenceOfItems(DcmTag(0x0029, 0x1010, DcmVR(EVR_SQ)));
        for (int index = 0; index < 3; ++index) {
            auto* item = new DcmItem;
            item->putAndInsertString(DcmTagKey(0x0008, 0x0100), ("C" + std::to_string(index)).c_str());
            privateSequence->append(item);
        }
        ASSERT_TRUE(data->insert(privateSequence).good());
    }
    AddSequence(*data, DcmTagKey(0x5200, 0x9229), 1, [](DcmItem& item, int) {
        AddSequence(item, DcmTagKey(0x0028, 0x9110), 1, [](DcmItem& measures, int) {
            measures.putAndInsertString(DCM_PixelSpacing, "0.5\\0.5");
        });
    });
    AddSequence(*data, DcmTagKey(0x5200, 0x9230), 40, [](DcmItem& frame, int index) {
        AddSequence(frame, DcmTagKey(0x0020, 0x9113), 1, [index](DcmItem& position, int) {
            position.putAndInsertString(DCM_ImagePositionPatient, ("0\\0\\" + std::to_string(index)).c_str());
        });
        frame.putAndInsertString(DcmTagKey(0x0020, 0x9157), std::to_string(index + 1).c_str());
    });
    data->putAndInsertString(DCM_NumberOfFrames, "1");

    struct TCase {
        const char* Name;
        E_TransferSyntax Xfer;
        E_EncodingType Encoding;
        bool SteppedOver;
    };
    const TCase cases[] = {
        {"explicit, undefined lengths", EXS_LittleEndianExplicit, EET_UndefinedLength, true},
        {"explicit, explicit lengths", EXS_LittleEndianExplicit, EET_ExplicitLength, true},
        {"implicit, undefined lengths", EXS_LittleEndianImplicit, EET_UndefinedLength, true},
        {"implicit, explicit lengths", EXS_LittleEndianImplicit, EET_ExplicitLength, true},
        {"big endian", EXS_BigEndianExplicit, EET_UndefinedLength, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = folder.File(std::string(c.Name) + ".dcm");
        ASSERT_TRUE(image->saveFile(path.c_str(), c.Xfer, c.Encoding).good());
        DcmFileFormat whole;
        const OFCondition wholeStatus = LoadDicomFileOrDataset(whole, path);
        ASSERT_TRUE(wholeStatus.good());
        ASSERT_TRUE(whole.getDataset()->tagExists(DcmTagKey(0x5200, 0x9230)));
        DcmFileFormat without;
        const OFCondition withoutStatus = LoadDicomFileOrDatasetWithout(without, path, LeftOutForTest);
        ASSERT_TRUE(withoutStatus.good());
        EXPECT_EQ(without.getDataset()->getOriginalXfer(), whole.getDataset()->getOriginalXfer());
        if (c.SteppedOver) {
            // The whole load less the elements left out.
            DcmDataset* wholeData = whole.getDataset();
            for (unsigned long k = wholeData->card(); k-- > 0;)
                if (LeftOutForTest(wholeData->getElement(k)->getTag()))
                    delete wholeData->remove(k);
            EXPECT_FALSE(without.getDataset()->tagExists(DcmTagKey(0x5200, 0x9230)));
            EXPECT_FALSE(without.getDataset()->tagExists(DcmTagKey(0x0019, 0x1000)));
        }
        EXPECT_TRUE(without.getDataset()->tagExists(DcmTagKey(0x000D, 0x1000)));
        EXPECT_TRUE(without.getDataset()->tagExists(DcmTagKey(0x5200, 0x9229)));
        EXPECT_EQ(LoadedFileText(without, withoutStatus, true), LoadedFileText(whole, wholeStatus, true));
    }
    // An element left out that holds an empty item, and one after the pixel
    // data, are read as the whole load reads them.
    for (const DcmTagKey& tag : {DcmTagKey(0x0021, 0x1001), DcmTagKey(0x7FE1, 0x1001)}) {
        SCOPED_TRACE(tag.toString().c_str());
        auto doubtful = MakeImage(spec);
        doubtful->getDataset()->putAndInsertString(DcmTagKey(tag.getGroup(), 0x0010), "MAKER D");
        auto* sequence = new DcmSequenceOfItems(DcmTag(tag, DcmVR(EVR_SQ)));
        auto* item = new DcmItem;
        if (tag.getGroup() == 0x7FE1)
            item->putAndInsertString(DcmTagKey(0x0008, 0x0100), "D");
        sequence->append(item);
        ASSERT_TRUE(doubtful->getDataset()->insert(sequence).good());
        const std::string doubtfulPath = folder.File("doubtful" + std::to_string(tag.getGroup()) + ".dcm");
        ASSERT_TRUE(doubtful->saveFile(doubtfulPath.c_str(), EXS_LittleEndianExplicit, EET_UndefinedLength).good());
        DcmFileFormat whole;
        const OFCondition wholeStatus = LoadDicomFileOrDataset(whole, doubtfulPath);
        DcmFileFormat without;
        const OFCondition withoutStatus = LoadDicomFileOrDatasetWithout(without, doubtfulPath, LeftOutForTest);
        EXPECT_TRUE(without.getDataset()->tagExists(tag));
        EXPECT_EQ(LoadedFileText(without, withoutStatus, true), LoadedFileText(whole, wholeStatus, true));
    }
    // Cut files: the status of the whole load, and, where it reads, what it reads.
    const std::string path = folder.File("cut-source.dcm");
    ASSERT_TRUE(image->saveFile(path.c_str(), EXS_LittleEndianExplicit, EET_UndefinedLength).good());
    const std::vector<unsigned char> bytes = ReadStreamTestBytes(path);
    for (std::size_t cut = 0; cut < bytes.size(); cut += 211) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        const std::string cutPath = folder.File("cut" + std::to_string(cut) + ".dcm");
        WriteStreamTestBytes(cutPath, std::vector<unsigned char>(bytes.begin(), bytes.begin() + static_cast<long>(cut)));
        DcmFileFormat whole;
        const OFCondition wholeStatus = LoadDicomFileOrDataset(whole, cutPath);
        DcmFileFormat without;
        const OFCondition withoutStatus = LoadDicomFileOrDatasetWithout(without, cutPath, LeftOutForTest);
        EXPECT_EQ(withoutStatus.code(), wholeStatus.code());
        EXPECT_EQ(KeptElementsText(without), KeptElementsText(whole));
    }
}

}  // namespace

}  // namespace dicom_file_stream_test
