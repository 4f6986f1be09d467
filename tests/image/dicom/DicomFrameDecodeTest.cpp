// Compressed multi-frame DICOM decoded a frame at a time: run-length frames
// through the program's own frame decoder, JPEG-LS frames through the
// library's, each against the same frames decoded whole by the toolkit's own
// programs and against the uncompressed file.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "coretal/Exceptions.h"
#include "image/Image.h"
#include "image/ImageDamage.h"
#include "image/dicom/DicomRle.h"
#include "image/dicom/ImageDcm.h"
#include "support/Sanitizers.h"
#include "support/dicom/CraftedDicom.h"
#include "support/dicom/DicomFixtures.h"
#include "support/dicom/FrameSamples.h"
#include "support/process/ProgramRun.h"

namespace dicom_frame_decode_test {

using namespace dicomtest;

namespace {

// Runs one of the toolkit's programs on IN, writing OUT.
void RunToolkitProgram(const std::string& tool, const std::string& in, const std::string& out)
{
    const std::string command = tool + " '" + in + "' '" + out + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

struct TFrameDecodeCase {
    const char* Name;
    const char* Photometric;
    unsigned Samples;
    unsigned Allocated;
    unsigned Stored;
    unsigned Width;
    unsigned Height;
    unsigned Frames;
};

const TFrameDecodeCase kFrameDecodeCases[] = {
    {"grey8_odd", "MONOCHROME2", 1, 8, 8, 7, 5, 3},
    {"grey12", "MONOCHROME2", 1, 16, 12, 16, 9, 4},
    {"grey16", "MONOCHROME2", 1, 16, 16, 5, 3, 2},
    {"inverted12", "MONOCHROME1", 1, 16, 12, 6, 4, 3},
    {"rgb8_odd", "RGB", 3, 8, 8, 5, 3, 3},
};

ImageSpec FrameDecodeSpec(const TFrameDecodeCase& c)
{
    ImageSpec spec;
    spec.photometric = c.Photometric;
    spec.samplesPerPixel = c.Samples;
    spec.bitsAllocated = c.Allocated;
    spec.bitsStored = c.Stored;
    spec.width = c.Width;
    spec.height = c.Height;
    spec.frames = c.Frames;
    // Each frame its own range of values, with runs and changes for the
    // run-length coder.
    const unsigned perFrame = c.Width * c.Height * c.Samples;
    const long top = (1L << c.Stored) - 1;
    for (unsigned f = 0; f < c.Frames; ++f)
        for (unsigned k = 0; k < perFrame; ++k)
            spec.samples.push_back(static_cast<std::int32_t>(
                (k % 5 == 0 ? f * 37 : (k / 3) * 97 + f * 1013 + (k * k) % 11) % (top + 1)));
    return spec;
}

TEST(DicomFrameDecoding, RunLengthAndJpegLsFramesGiveTheSamplesOfTheWholeDecode)
{
    for (const TFrameDecodeCase& c : kFrameDecodeCases) {
        SCOPED_TRACE(c.Name);
        TempFolder folder;
        const ImageSpec spec = FrameDecodeSpec(c);
        const std::string plain = folder.File("plain.dcm");
        SaveFile(*MakeImage(spec), plain);
        const std::string rle = folder.File("rle.dcm"), rleWhole = folder.File("rle_whole.dcm");
        const std::string jls = folder.File("jls.dcm"), jlsWhole = folder.File("jls_whole.dcm");
        RunToolkitProgram("dcmcrle", plain, rle);
        RunToolkitProgram("dcmdrle", rle, rleWhole);
        RunToolkitProgram("dcmcjpls", plain, jls);
        RunToolkitProgram("dcmdjpls", jls, jlsWhole);
        CSafePtr<CImage> reference = LoadDicomImage(plain.c_str());
        ASSERT_EQ(reference->frameCount, c.Frames);
        for (const std::string& path : {rle, rleWhole, jls, jlsWhole}) {
            SCOPED_TRACE(path);
            CSafePtr<CImage> image = LoadDicomImage(path.c_str());
            ASSERT_TRUE(image.Get());
            ASSERT_EQ(image->frameCount, c.Frames);
            EXPECT_EQ(image->width, c.Width);
            EXPECT_EQ(image->height, c.Height);
            EXPECT_EQ(image->bits, reference->bits);
            EXPECT_EQ(image->type, reference->type);
            for (unsigned f = 0; f < c.Frames; ++f)
                EXPECT_EQ(FrameSamples(*image, f), FrameSamples(*reference, f)) << "frame " << f;
        }
    }
}

// Samples that compress poorly (a frame of them takes several kilobytes
// compressed), each frame its own.
ImageSpec NoisySpec(const char* photometric, unsigned samples, unsigned allocated, unsigned stored, unsigned frames)
{
    ImageSpec spec;
    spec.photometric = photometric;
    spec.samplesPerPixel = samples;
    spec.bitsAllocated = allocated;
    spec.bitsStored = stored;
    spec.width = 48;
    spec.height = 40;
    spec.frames = frames;
    std::uint32_t state = 12345;
    for (std::size_t k = 0; k < std::size_t{spec.width} * spec.height * samples * frames; ++k) {
        state = state * 1103515245u + 12345u;
        spec.samples.push_back(static_cast<std::int32_t>((state >> 8) & ((1u << stored) - 1)));
    }
    return spec;
}

// Compresses PLAIN with the toolkit's encoder, its fragments at most a
// kilobyte each and the basic offset table left empty.
void CompressInSmallFragments(const std::string& encoder, const std::string& plain, const std::string& out)
{
    RunToolkitProgram(encoder + " +fs 1 -ot", plain, out);
}

// The fragments of a compressed file's pixel data (the offset table first).
DcmPixelSequence* PixelFragments(DcmFileFormat& file)
{
    DcmElement* element = nullptr;
    DcmPixelSequence* sequence = nullptr;
    DcmDataset* data = file.getDataset();
    if (data->findAndGetElement(DCM_PixelData, element).bad() ||
        static_cast<DcmPixelData*>(element)->getEncapsulatedRepresentation(data->getOriginalXfer(), nullptr, sequence)
            .bad())
        return nullptr;
    return sequence;
}

const struct TFragmentedCase {
    const char* Name;
    const char* Encoder;
    const char* Renderer;
    const char* Photometric;
    unsigned Samples;
    unsigned Allocated;
    unsigned Stored;
} kFragmentedCases[] = {
    {"jpeg grey8", "dcmcjpeg", "dcmj2pnm", "MONOCHROME2", 1, 8, 8},
    {"jpeg grey12", "dcmcjpeg", "dcmj2pnm", "MONOCHROME2", 1, 16, 12},
    {"jpeg rgb8", "dcmcjpeg", "dcmj2pnm", "RGB", 3, 8, 8},
    {"jpeg-ls grey8", "dcmcjpls", "dcml2pnm", "MONOCHROME2", 1, 8, 8},
    {"jpeg-ls inverted16", "dcmcjpls", "dcml2pnm", "MONOCHROME1", 1, 16, 16},
    {"jpeg-ls rgb8", "dcmcjpls", "dcml2pnm", "RGB", 3, 8, 8},
};

// Frames that span several fragments, with an empty basic offset table, as
// the standard allows: every frame is the toolkit's own rendering of all
// frames and the frame of the uncompressed file.
TEST(DicomFrameDecoding, FramesSpanningFragmentsWithAnEmptyOffsetTableGiveTheToolkitsFrames)
{
    for (const TFragmentedCase& c : kFragmentedCases) {
        SCOPED_TRACE(c.Name);
        TempFolder folder;
        const ImageSpec spec = NoisySpec(c.Photometric, c.Samples, c.Allocated, c.Stored, 3);
        const std::string plain = folder.File("plain.dcm"), fragmented = folder.File("fragmented.dcm");
        SaveFile(*MakeImage(spec), plain);
        CompressInSmallFragments(c.Encoder, plain, fragmented);
        DcmFileFormat file;
        ASSERT_TRUE(file.loadFile(fragmented.c_str()).good());
        DcmPixelSequence* sequence = PixelFragments(file);
        ASSERT_TRUE(sequence);
        ASSERT_GT(sequence->card(), 2u * spec.frames) << "each frame spans fragments";
        DcmPixelItem* table = nullptr;
        ASSERT_TRUE(sequence->getItem(table, 0).good());
        ASSERT_EQ(table->getLength(), 0u);

        CSafePtr<CImage> reference = LoadDicomImage(plain.c_str());
        CSafePtr<CImage> image = LoadDicomImage(fragmented.c_str());
        ASSERT_EQ(image->frameCount, spec.frames);
        const bool colour = image->type == CImage::TypeColour;
        const bool inverse = std::string(c.Photometric) == "MONOCHROME1";
        const std::vector<RenderedPicture> rendered =
            RenderFramesWithToolkit(c.Renderer, fragmented, folder.File("frame"),
                                    "+opn " + std::to_string(image->bits) + (inverse ? " +P" : ""), spec.frames);
        ASSERT_EQ(rendered.size(), spec.frames);
        for (unsigned f = 0; f < spec.frames; ++f) {
            SCOPED_TRACE("frame " + std::to_string(f + 1));
            std::vector<long> expected = rendered[f].samples;
            ASSERT_EQ(rendered[f].channels, colour ? 3u : 1u);
            if (inverse)
                for (long& v : expected)
                    v = (1L << image->bits) - 1 - v;
            std::vector<long> samples = FrameSamples(*image, f);
            if (colour)  // the image holds blue, green, red
                for (std::size_t k = 0; k + 2 < samples.size(); k += 3)
                    std::swap(samples[k], samples[k + 2]);
            EXPECT_EQ(samples, expected);
            EXPECT_EQ(FrameSamples(*image, f), FrameSamples(*reference, f));
        }
    }
}

// Rewrites a file written by CompressInSmallFragments: two bytes follow the
// end of image of each frame's last fragment (which readers skip, so that
// the markers no longer tell where a frame ends), and with EXTENDED the
// Extended Offset Table gives where each frame starts and how long it is.
void SpoilFrameEnds(const std::string& in, const std::string& out, bool extended)
{
    DcmFileFormat file;
    ASSERT_TRUE(file.loadFile(in.c_str()).good());
    DcmPixelSequence* sequence = PixelFragments(file);
    ASSERT_TRUE(sequence);
    std::vector<unsigned long> firsts;
    for (unsigned long i = 1; i < sequence->card(); ++i) {
        DcmPixelItem* item = nullptr;
        Uint8* bytes = nullptr;
        ASSERT_TRUE(sequence->getItem(item, i).good() && item->getUint8Array(bytes).good());
        if (bytes[0] == 0xFF && bytes[1] == 0xD8)
            firsts.push_back(i);
    }
    for (std::size_t f = 0; f < firsts.size(); ++f) {
        const unsigned long last = f + 1 < firsts.size() ? firsts[f + 1] - 1 : sequence->card() - 1;
        DcmPixelItem* item = nullptr;
        Uint8* bytes = nullptr;
        ASSERT_TRUE(sequence->getItem(item, last).good() && item->getUint8Array(bytes).good());
        std::vector<Uint8> longer(bytes, bytes + item->getLength());
        longer.push_back(0x55);
        longer.push_back(0x55);
        ASSERT_TRUE(item->putUint8Array(longer.data(), static_cast<unsigned long>(longer.size())).good());
    }
    if (extended) {
        std::vector<Uint64> offsets, lengths;
        Uint64 offset = 0;
        for (unsigned long i = 1; i < sequence->card(); ++i) {
            DcmPixelItem* item = nullptr;
            ASSERT_TRUE(sequence->getItem(item, i).good());
            if (std::find(firsts.begin(), firsts.end(), i) != firsts.end()) {
                offsets.push_back(offset);
                lengths.push_back(0);
            }
            lengths.back() += item->getLength();
            offset += item->getLength() + 8;
        }
        auto* table = new DcmOther64bitVeryLong(DcmTag(DCM_ExtendedOffsetTable, EVR_OV));
        auto* tableLengths = new DcmOther64bitVeryLong(DcmTag(DCM_ExtendedOffsetTableLengths, EVR_OV));
        ASSERT_TRUE(table->putUint64Array(offsets.data(), static_cast<unsigned long>(offsets.size())).good());
        ASSERT_TRUE(
            tableLengths->putUint64Array(lengths.data(), static_cast<unsigned long>(lengths.size())).good());
        ASSERT_TRUE(file.getDataset()->insert(table).good());
        ASSERT_TRUE(file.getDataset()->insert(tableLengths).good());
    }
    ASSERT_TRUE(file.saveFile(out.c_str(), file.getDataset()->getOriginalXfer()).good());
}

// Frames whose ends the markers do not show are found through the Extended
// Offset Table where there is one, else the pixel data are decoded whole:
// either way every frame is the one of the uncompressed file.
TEST(DicomFrameDecoding, FramesTheMarkersDoNotEndAreFoundByTheExtendedOffsetTableOrReadWhole)
{
    for (const TFragmentedCase& c : {kFragmentedCases[1], kFragmentedCases[3]}) {
        for (const bool extended : {true, false}) {
            SCOPED_TRACE(std::string(c.Name) + (extended ? " with" : " without") + " an extended offset table");
            TempFolder folder;
            const ImageSpec spec = NoisySpec(c.Photometric, c.Samples, c.Allocated, c.Stored, 3);
            const std::string plain = folder.File("plain.dcm"), fragmented = folder.File("fragmented.dcm");
            const std::string spoilt = folder.File("spoilt.dcm");
            SaveFile(*MakeImage(spec), plain);
            CompressInSmallFragments(c.Encoder, plain, fragmented);
            SpoilFrameEnds(fragmented, spoilt, extended);
            CSafePtr<CImage> reference = LoadDicomImage(plain.c_str());
            CSafePtr<CImage> image = LoadDicomImage(spoilt.c_str());
            ASSERT_EQ(image->frameCount, spec.frames);
            for (unsigned f = 0; f < spec.frames; ++f)
                EXPECT_EQ(FrameSamples(*image, f), FrameSamples(*reference, f)) << "frame " << f + 1;
        }
    }
}

// The growth of the address space measured in a child (ReadInChild) shows
// only above the largest address space this process has had, which tests
// run before in the same process raise. True when this test is one of
// several this process runs: it has then been run again alone, in a fresh
// process whose run must pass, and the caller returns.
bool RanAloneInAFreshProcess()
{
    const ::testing::UnitTest* unit = ::testing::UnitTest::GetInstance();
    if (unit->test_to_run_count() <= 1)
        return false;
    const ::testing::TestInfo* test = unit->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    std::string output;
    int exitCode = -1;
    EXPECT_TRUE(testprocess::RunProgram({std::filesystem::read_symlink("/proc/self/exe").string(), filter}, output,
                                        exitCode));
    EXPECT_EQ(exitCode, 0) << "run alone: " << filter << " failed:\n" << output;
    return true;
}

// Frames spanning fragments are decoded one at a time into the image, found
// by their markers or by the Extended Offset Table: the load's largest
// address space grows by less than twice the image, which the whole pixel
// data decoded beside the image alone would fill.
TEST(DicomFrameDecoding, FramesSpanningFragmentsAreDecodedOneAtATime)
{
    if (testsupport::kAllocatorReplaced)
        GTEST_SKIP() << "the sanitizer's allocator reserves address space of its own";
    if (RanAloneInAFreshProcess())
        return;
    TempFolder folder;
    ImageSpec spec;  // a ramp, which compresses well
    spec.bitsAllocated = 16;
    spec.bitsStored = 12;
    spec.width = 512;
    spec.height = 512;
    spec.frames = 96;
    const std::uint64_t imageBytes = std::uint64_t{spec.width} * spec.height * 2 * spec.frames;
    const std::string plain = folder.File("plain.dcm");
    SaveFile(*MakeImage(spec), plain);
    const std::string markers = folder.File("markers.dcm"), extended = folder.File("extended.dcm");
    RunToolkitProgram("dcmcjpeg +fs 64 -ot", plain, markers);
    SpoilFrameEnds(markers, extended, true);
    std::filesystem::remove(plain);
    const std::uint64_t bound = 2 * imageBytes - imageBytes / 16;
    const auto load = [&spec](const std::string& path) {
        return ReadInChild([&] {
            CSafePtr<CImage> image = LoadDicomImage(path.c_str());
            return image.Get() && image->frameCount == spec.frames;
        });
    };
    for (const std::string& path : {markers, extended}) {
        SCOPED_TRACE(path);
        const CraftedReadOutcome outcome = load(path);
        ASSERT_TRUE(outcome.ran && outcome.answer);
        EXPECT_LT(outcome.grown, bound);
    }
    // The measure tells the roads apart: the whole decode grows past it.
    const std::string whole = folder.File("whole.dcm");
    SpoilFrameEnds(markers, whole, false);
    const CraftedReadOutcome outcome = load(whole);
    ASSERT_TRUE(outcome.ran && outcome.answer);
    EXPECT_GT(outcome.grown, bound);
}

// A multi-frame lossless JPEG file of frames of COLUMNS x ROWS pixels whose
// frame k is coded at SIZES[k] (as the edge tiles of a slide may be), one
// fragment a frame; each tile's samples into TILES, its rendering by the
// toolkit's own decoder into RENDERED.
void WriteTiledJpeg(const TempFolder& folder, unsigned columns, unsigned rows,
                    const std::vector<std::pair<unsigned, unsigned>>& sizes, const std::string& path,
                    std::vector<std::vector<long>>& rendered)
{
    ImageSpec whole;
    whole.width = columns;
    whole.height = rows;
    whole.frames = static_cast<unsigned>(sizes.size());
    std::unique_ptr<DcmFileFormat> file = MakeImage(whole);
    auto* sequence = new DcmPixelSequence(DcmTag(DCM_PixelData, EVR_OB));
    sequence->insert(new DcmPixelItem(DcmTag(DCM_Item, EVR_OB)));
    for (std::size_t f = 0; f < sizes.size(); ++f) {
        ImageSpec tile;
        tile.width = sizes[f].first;
        tile.height = sizes[f].second;
        // No sample is 0, the black of what a tile does not cover.
        for (unsigned k = 0; k < tile.width * tile.height; ++k)
            tile.samples.push_back(static_cast<std::int32_t>(1 + (k * 7 + f * 50) % 255));
        const std::string plain = folder.File("tile.dcm"), coded = folder.File("tile_jpeg.dcm");
        SaveFile(*MakeImage(tile), plain);
        RunToolkitProgram("dcmcjpeg", plain, coded);
        const RenderedPicture picture = RenderWithToolkit("dcmj2pnm", coded, folder.File("tile.pgm"), "+opn 8");
        ASSERT_EQ(picture.width, tile.width);
        rendered.emplace_back(picture.samples.begin(), picture.samples.end());
        DcmFileFormat tileFile;
        ASSERT_TRUE(tileFile.loadFile(coded.c_str()).good());
        DcmPixelSequence* fragments = PixelFragments(tileFile);
        ASSERT_TRUE(fragments && fragments->card() == 2);
        DcmPixelItem* item = nullptr;
        Uint8* bytes = nullptr;
        ASSERT_TRUE(fragments->getItem(item, 1).good() && item->getUint8Array(bytes).good());
        auto* copy = new DcmPixelItem(DcmTag(DCM_Item, EVR_OB));
        ASSERT_TRUE(copy->putUint8Array(bytes, item->getLength()).good());
        sequence->insert(copy);
    }
    auto* pixels = new DcmPixelData(DCM_PixelData);
    pixels->putOriginalRepresentation(EXS_JPEGProcess14SV1, nullptr, sequence);
    ASSERT_TRUE(file->getDataset()->insert(pixels, OFTrue).good());
    ASSERT_TRUE(file->saveFile(path.c_str(), EXS_JPEGProcess14SV1).good());
}

// Frames coded smaller than the declared frame: each gives its own samples
// in place, as the toolkit decodes each tile alone, and the rest is black
// (no sample left from another frame); the damage note names each such
// frame. A frame of full width is the toolkit's own frame of the file.
TEST(DicomFrameDecoding, FramesCodedSmallerThanDeclaredAreBlackBeyondTheirPicture)
{
    TempFolder folder;
    const unsigned columns = 48, rows = 40;
    const std::vector<std::pair<unsigned, unsigned>> sizes = {{48, 40}, {30, 40}, {48, 25}, {30, 25}, {30, 25}};
    const std::string path = folder.File("tiled.dcm");
    std::vector<std::vector<long>> tiles;
    WriteTiledJpeg(folder, columns, rows, sizes, path, tiles);
    ASSERT_EQ(tiles.size(), sizes.size());
    CSafePtr<CImage> image = LoadDicomImage(path.c_str());
    ASSERT_EQ(image->frameCount, sizes.size());
    ASSERT_EQ(image->width, columns);
    ASSERT_EQ(image->height, rows);
    const std::vector<RenderedPicture> whole =
        RenderFramesWithToolkit("dcmj2pnm", path, folder.File("frame"), "+opn 8", image->frameCount);
    ASSERT_EQ(whole.size(), sizes.size());
    for (std::size_t f = 0; f < sizes.size(); ++f) {
        SCOPED_TRACE("frame " + std::to_string(f + 1));
        std::vector<long> expected(std::size_t{columns} * rows, 0);
        for (unsigned y = 0; y < sizes[f].second; ++y)
            for (unsigned x = 0; x < sizes[f].first; ++x)
                expected[y * columns + x] = tiles[f][y * sizes[f].first + x];
        EXPECT_EQ(FrameSamples(*image, static_cast<unsigned>(f)), expected);
        if (sizes[f].first == columns) {
            EXPECT_EQ(FrameSamples(*image, static_cast<unsigned>(f)), whole[f].samples);
        }
    }
    const std::string note = GetImageDamageNote(*image);
    EXPECT_NE(note.find("declares frames of 48 x 40 pixels"), std::string::npos) << note;
    for (const char* frame : {"frame 2 holds 30 x 40", "frame 3 holds 48 x 25", "frame 5 holds 30 x 25"})
        EXPECT_NE(note.find(frame), std::string::npos) << note;
    EXPECT_EQ(note.find("frame 1 "), std::string::npos) << note;
}

// The reason the toolkit's decompressor gives for pixel data it cannot
// decompress ("F: REASON: decompressing file: ..." on its error output);
// empty when it names none.
std::string ToolkitDecompressReason(const std::string& tool, const std::string& path, const std::string& out)
{
    const std::string errors = out + ".errors";
    const std::string command = tool + " '" + path + "' '" + out + "' >/dev/null 2>'" + errors + "'";
    if (std::system(command.c_str()) == 0)
        return std::string();
    std::ifstream in(errors);
    const std::string marker = ": decompressing file: ";
    for (std::string line; std::getline(in, line);)
        if (const std::size_t at = line.find(marker); at != std::string::npos && line.rfind("F: ", 0) == 0)
            return line.substr(3, at - 3);
    return std::string();
}

// A JPEG-LS file whose first or later frame lost its coded bytes is refused
// with the decoder's own reason, the one the toolkit's decompressor names,
// not the status word alone.
TEST(DicomFrameDecoding, FrameTheDecoderRefusesIsRefusedWithItsReason)
{
    for (const unsigned damagedFrame : {1u, 3u}) {
        SCOPED_TRACE("damaged frame " + std::to_string(damagedFrame));
        TempFolder folder;
        const ImageSpec spec = NoisySpec("MONOCHROME2", 1, 8, 8, 3);
        const std::string plain = folder.File("plain.dcm"), compressed = folder.File("compressed.dcm");
        SaveFile(*MakeImage(spec), plain);
        RunToolkitProgram("dcmcjpls", plain, compressed);
        DcmFileFormat file;
        ASSERT_TRUE(file.loadFile(compressed.c_str()).good());
        DcmPixelSequence* sequence = PixelFragments(file);
        ASSERT_TRUE(sequence);
        DcmPixelItem* item = nullptr;
        ASSERT_TRUE(sequence->getItem(item, damagedFrame).good());
        Uint8* bytes = nullptr;
        ASSERT_TRUE(item->getUint8Array(bytes).good());
        std::vector<Uint8> cut(bytes, bytes + 66);
        cut.push_back(0xFF);
        cut.push_back(0xD9);
        ASSERT_TRUE(item->putUint8Array(cut.data(), static_cast<unsigned long>(cut.size())).good());
        const std::string damaged = folder.File("damaged.dcm");
        ASSERT_TRUE(file.saveFile(damaged.c_str(), EXS_JPEGLSLossless).good());
        const std::string reason = ToolkitDecompressReason("dcmdjpls", damaged, folder.File("whole.dcm"));
        ASSERT_FALSE(reason.empty()) << "the toolkit's decompressor names no reason";
        try {
            LoadDicomImage(damaged.c_str());
            ADD_FAILURE() << "the damaged file loads";
        } catch (const eDcmFileExcpt& e) {
            EXPECT_NE(e.GetMessage().find("(the decoder reports: " + reason + ")"), std::string::npos)
                << e.GetMessage();
        }
    }
}

// Appends a little-endian 32-bit number.
void PutRle32(std::string& s, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A fragment of SEGMENTS segments given as their coded bytes.
std::string RleFragment(const std::vector<std::string>& segments, std::uint32_t count = 0)
{
    std::string header;
    PutRle32(header, count ? count : static_cast<std::uint32_t>(segments.size()));
    std::uint32_t offset = 64;
    for (unsigned s = 0; s < 15; ++s) {
        PutRle32(header, s < segments.size() ? offset : 0);
        if (s < segments.size()) offset += static_cast<std::uint32_t>(segments[s].size());
    }
    for (const std::string& segment : segments) header += segment;
    return header;
}

bool DecodeRle(const std::string& fragment, std::uint32_t rows, std::uint32_t columns, unsigned samples, unsigned bytes,
            std::vector<unsigned char>& out)
{
    out.assign(std::size_t{rows} * columns * samples * bytes, 0xEE);
    return DecodeDicomRleFrame(reinterpret_cast<const unsigned char*>(fragment.data()), fragment.size(), rows,
                               columns, samples, bytes, out.data(), out.size());
}

// Literal and repeated runs, the no-op code and padding after a filled
// plane; 16-bit samples from their high and low byte segments, colour by
// pixel from three planes.
TEST(DicomFrameDecoding, RunLengthFrameDecodesItsSegments)
{
    std::vector<unsigned char> out;
    // 2 x 3 pixels of 8 bits: a literal of 2, the no-op, a run of 4 x 0x07, padding.
    ASSERT_TRUE(DecodeRle(RleFragment({std::string("\x01\x10\x20\x80\xFD\x07\x00", 7)}), 2, 3, 1, 1, out));
    EXPECT_EQ(out, (std::vector<unsigned char>{0x10, 0x20, 7, 7, 7, 7}));
    // Two 16-bit samples 0x1234, 0xABCD: high bytes first, then low.
    ASSERT_TRUE(DecodeRle(RleFragment({std::string("\x01\x12\xAB", 3), std::string("\x01\x34\xCD", 3)}), 1, 2, 1, 2, out));
    EXPECT_EQ(out, (std::vector<unsigned char>{0x34, 0x12, 0xCD, 0xAB}));
    // Two RGB pixels from the red, green and blue planes.
    ASSERT_TRUE(DecodeRle(RleFragment({std::string("\xFF\x01", 2), std::string("\x01\x02\x03", 3),
                                 std::string("\xFF\x04", 2)}),
                       1, 2, 3, 1, out));
    EXPECT_EQ(out, (std::vector<unsigned char>{1, 2, 4, 1, 3, 4}));
}

TEST(DicomFrameDecoding, DamagedRunLengthFramesAreRefused)
{
    const std::string good = RleFragment({std::string("\x03\x01\x02\x03\x04", 5)});
    std::string offsetBeyond = good;
    offsetBeyond[4] = static_cast<char>(0xF0);
    std::string headerShort = good.substr(0, 40);
    const struct {
        const char* Name;
        std::string Bytes;
    } cases[] = {
        {"header cut short", headerShort},
        {"segment count other than the samples' bytes", RleFragment({std::string("\x03\x01\x02\x03\x04", 5)}, 2)},
        {"segment offset beyond the fragment", offsetBeyond},
        {"literal run beyond the fragment", RleFragment({std::string("\x07\x01\x02", 3)})},
        {"repeat without its byte", RleFragment({std::string("\x01\x01\x02\xFE", 4)})},
        {"segment ends before the plane is filled", RleFragment({std::string("\x01\x01\x02", 3)})},
        {"offsets out of order", [] {
             std::string f = RleFragment({std::string("\xFF\x01", 2), std::string("\xFF\x02", 2)});
             f[4] = 66;  // the first segment starts after the second
             f[8] = 64;
             return f;
         }()},
    };
    std::vector<unsigned char> out;
    ASSERT_TRUE(DecodeRle(good, 1, 4, 1, 1, out));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const bool twoSegments = std::string(c.Name) == "offsets out of order";
        EXPECT_FALSE(DecodeRle(c.Bytes, 1, twoSegments ? 1 : 4, 1, twoSegments ? 2 : 1, out));
    }
}

// A multi-frame run-length or JPEG-LS file whose third frame lost its coded
// bytes is refused, as the whole decode by the toolkit's own program refuses
// it.
TEST(DicomFrameDecoding, FileWithADamagedLaterFrameIsRefused)
{
    const struct {
        const char* Tool;
        const char* Decoder;
        E_TransferSyntax Xfer;
    } cases[] = {{"dcmcrle", "dcmdrle", EXS_RLELossless}, {"dcmcjpls", "dcmdjpls", EXS_JPEGLSLossless}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Tool);
        TempFolder folder;
        const ImageSpec spec = FrameDecodeSpec(kFrameDecodeCases[1]);
        const std::string plain = folder.File("plain.dcm"), compressed = folder.File("compressed.dcm");
        SaveFile(*MakeImage(spec), plain);
        RunToolkitProgram(c.Tool, plain, compressed);
        DcmFileFormat file;
        ASSERT_TRUE(file.loadFile(compressed.c_str()).good());
        DcmElement* element = nullptr;
        ASSERT_TRUE(file.getDataset()->findAndGetElement(DCM_PixelData, element).good());
        DcmPixelSequence* sequence = nullptr;
        ASSERT_TRUE(static_cast<DcmPixelData*>(element)->getEncapsulatedRepresentation(c.Xfer, nullptr, sequence).good());
        ASSERT_EQ(sequence->card(), 5u);
        DcmPixelItem* item = nullptr;
        ASSERT_TRUE(sequence->getItem(item, 3).good());
        Uint8* bytes = nullptr;
        ASSERT_TRUE(item->getUint8Array(bytes).good());
        // The third frame keeps its first 66 bytes (a run-length header, a
        // JPEG-LS frame's markers) and loses the rest.
        const std::vector<Uint8> cut(bytes, bytes + 66);
        ASSERT_TRUE(item->putUint8Array(cut.data(), static_cast<unsigned long>(cut.size())).good());
        const std::string damaged = folder.File("damaged.dcm");
        ASSERT_TRUE(file.saveFile(damaged.c_str(), c.Xfer).good());
        const std::string command = std::string(c.Decoder) + " '" + damaged + "' '" + folder.File("whole.dcm") +
                                    "' >/dev/null 2>&1";
        EXPECT_NE(std::system(command.c_str()), 0) << "the whole decode takes the damaged frame";
        EXPECT_THROW(LoadDicomImage(damaged.c_str()), eDcmFileExcpt);
    }
}

}  // namespace

}  // namespace dicom_frame_decode_test
