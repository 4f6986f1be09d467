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
    ImageSpec spec;
    spec.width = 64;
    spec.height = 64;
    spec.bitsAllocated = 16;
    spec.bitsStored = 12;
    auto image = MakeImage(spec);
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

}  // namespace

}  // namespace dicom_file_stream_test
