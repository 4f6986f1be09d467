// Checks made before the library is handed a file's data.
//
// The element lengths of a deflated data set are checked before the library
// reads it: the library reserves the whole value of an element it reads
// from a compressed stream as soon as it has read the element's length (it
// cannot leave the value in the file for later, nor tell how much the stream
// still holds), so a data set of a few deflated bytes that declares an
// element of four gigabytes would cost that much before its end is found.
// The data set is inflated as the library inflates it, without keeping it,
// and its lengths checked as those of a data set from a peer; what it holds
// besides its pixel data is bounded too.

#include "image/dicom/DicomChecks.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcistrma.h>
#include <dcmtk/dcmdata/dcistrmb.h>
#include <dcmtk/dcmdata/dcistrmf.h>
#include <dcmtk/dcmdata/dcmetinf.h>
#include <dcmtk/dcmdata/dcitem.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>
#include <dcmtk/dcmdata/dcxfer.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "image/DecodeLimits.h"
#include "image/dicom/DcmLengthCheck.h"
#include "image/dicom/DicomLibraryCall.h"

namespace {

const char kDeflatedSyntax[] = "1.2.840.10008.1.2.1.99";
// How far the meta information is looked for.
constexpr std::size_t kMetaBytes = std::size_t{1} << 16;

std::uint16_t Get16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t Get32(const unsigned char* p)
{
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

// Value representations of explicit VR whose length field has four bytes,
// as the library reads them: all but those of two-byte lengths, for a VR it
// does not know but that is two capital letters takes the four-byte form
// too; other bytes in its place take two.
bool HasLongLength(const unsigned char* vr)
{
    static const char* const kShort[] = {"AE", "AS", "AT", "CS", "DA", "DS", "DT", "FD", "FL", "IS", "LO",
                                         "LT", "PN", "SH", "SL", "SS", "ST", "TM", "UI", "UL", "US"};
    for (const char* name : kShort)
        if (vr[0] == name[0] && vr[1] == name[1]) return false;
    return vr[0] >= 'A' && vr[0] <= 'Z' && vr[1] >= 'A' && vr[1] <= 'Z';
}

// Where the walk over the meta information (group 0002) stopped.
struct MetaWalk {
    std::size_t start = 0;  // the first byte of the meta information
    std::size_t pos = 0;    // the first byte after the meta information
    std::string syntax;     // the transfer syntax named, without its padding
    bool deflated = false;  // the transfer syntax named is the deflated one
    bool refused = false;   // a length the library refuses itself
    bool atEnd = false;     // the bytes ran out before the data set started
};

// The meta information as the library reads it: elements of group 0002, and
// while the group length (0002,0000) has not been reached, any element, of
// whatever group, that stands inside it (the library reads those as part of
// the meta information too, so a transfer syntax after them still counts).
MetaWalk WalkMetaInformation(const unsigned char* file, std::size_t size)
{
    MetaWalk walk;
    // The meta information: after the preamble, or at the start of a bare file.
    std::size_t pos = size >= 132 && std::memcmp(file + 128, "DICM", 4) == 0 ? 132 : 0;
    walk.start = pos;
    std::uint64_t groupEnd = 0; // where the group length says the meta information ends
    while (true) {
        if (pos + 8 > size) {
            walk.atEnd = true;
            break;
        }
        const std::uint16_t group = Get16(file + pos);
        if (group != 0x0002 && pos >= groupEnd) break;
        const std::uint16_t element = Get16(file + pos + 2);
        std::uint64_t length = 0;
        std::size_t header = 8;
        if (HasLongLength(file + pos + 4)) {
            if (pos + 12 > size) {
                walk.refused = walk.atEnd = true;
                break;
            }
            length = Get32(file + pos + 8);
            header = 12;
        } else {
            length = Get16(file + pos + 6);
        }
        if (length > size - pos - header) {
            walk.refused = walk.atEnd = true;
            break;
        }
        if (group == 0x0002 && element == 0x0000 && length == 4 && groupEnd == 0)
            groupEnd = pos + header + 4 + std::uint64_t{Get32(file + pos + header)};
        if (group == 0x0002 && element == 0x0010) {
            std::string syntax(reinterpret_cast<const char*>(file + pos + header), static_cast<std::size_t>(length));
            while (!syntax.empty() && (syntax.back() == '\0' || syntax.back() == ' ')) syntax.pop_back();
            walk.deflated = syntax == kDeflatedSyntax;
            walk.syntax = std::move(syntax);
        }
        pos += header + static_cast<std::size_t>(length);
    }
    walk.pos = pos;
    return walk;
}

}  // namespace

namespace {

// Whether the library, reading the meta information at the stream's start
// as it reads a file's, finds the deflated transfer syntax named; START is
// then where it starts to inflate the data set, counted from there. The
// stream is set back. The meta information is what the library makes of
// the bytes, whatever a walk of them would say.
bool LibraryReadsDeflated(DcmInputStream& stream, std::uint64_t& start)
{
    const offile_off_t origin = stream.tell();
    stream.mark();
    DcmMetaInfo meta;
    meta.transferInit();
    GuardedDicomCall([&] { return meta.read(stream, EXS_Unknown, EGL_noChange, 4096); });
    meta.transferEnd();
    const offile_off_t after = stream.tell();
    stream.putback();
    OFString syntax;
    meta.findAndGetOFString(DCM_TransferSyntaxUID, syntax);
    start = after > origin ? static_cast<std::uint64_t>(after - origin) : 0;
    return !syntax.empty() && DcmXfer(syntax.c_str()).getXfer() == EXS_DeflatedLittleEndianExplicit;
}

}  // namespace

namespace {

// The file's data set from START on, inflated as the library inflates it:
// through the library's own stream and filter.
class TInflatedDataSet
{
public:
    TInflatedDataSet(const std::string& path, std::uint64_t start) : Stream(OFFilename(path.c_str()))
    {
        while (Stream.good() && start > 0) {
            const offile_off_t skipped =
                Stream.skip(static_cast<offile_off_t>(std::min<std::uint64_t>(start, std::uint64_t{1} << 30)));
            if (skipped <= 0) break;
            start -= static_cast<std::uint64_t>(skipped);
        }
        Ready = Stream.good() && start == 0 && Stream.installCompressionFilter(ESC_zlib).good();
    }

    bool IsReady() const { return Ready; }
    DcmInputStream& Get() { return Stream; }

private:
    DcmInputFileStream Stream;
    bool Ready = false;
};

}  // namespace

TDicomStructure DeflatedDataSetStructureAt(const std::string& path, std::uint64_t start)
{
    // The data set is inflated, and never kept: once for what it holds
    // besides its picture, which ends the check early for a data set of
    // bulk; once for its size; once for its lengths, which are then checked
    // against what remains of it, as for a data set held in memory.
    {
        TInflatedDataSet inflated(path, start);
        if (!inflated.IsReady()) return TDicomStructure::Fits; // the library fails the same way
        const TDicomStructure held = CheckDicomInflatedDataSet(inflated.Get(), UINT64_MAX);
        if (held != TDicomStructure::Fits) return held;
    }
    std::uint64_t size = 0;
    {
        TInflatedDataSet inflated(path, start);
        if (!inflated.IsReady()) return TDicomStructure::Fits; // the library fails the same way
        while (true) {
            const offile_off_t got = inflated.Get().skip(offile_off_t{1} << 24);
            if (got <= 0) break;
            size += static_cast<std::uint64_t>(got);
            if (size > kMaxDecodedImageBytes + kMaxDeflatedOtherBytes) return TDicomStructure::TooLarge;
        }
    }
    TInflatedDataSet inflated(path, start);
    if (!inflated.IsReady()) return TDicomStructure::Fits;
    return CheckDicomInflatedDataSet(inflated.Get(), size);
}

TDicomStructure DeflatedDataSetStructure(const std::string& path)
{
    // Where the data set starts is where the library's reading of the meta
    // information ends.
    DcmInputFileStream stream(OFFilename(path.c_str()));
    std::uint64_t start = 0;
    if (stream.status().bad() || !LibraryReadsDeflated(stream, start)) return TDicomStructure::Fits;
    return DeflatedDataSetStructureAt(path, start);
}

bool DeflatedDataSetFits(const std::string& path)
{
    return DeflatedDataSetStructure(path) == TDicomStructure::Fits;
}

namespace {

// The library's guess at the transfer syntax of a data set from its first
// bytes, as it guesses when the meta information names none it knows.
class TSyntaxGuess : public DcmItem
{
public:
    E_TransferSyntax Guess(const unsigned char* bytes, std::size_t size)
    {
        DcmInputBufferStream stream;
        stream.setBuffer(bytes, static_cast<offile_off_t>(size));
        stream.setEos();
        return checkTransferSyntax(stream);
    }
};

// The nesting and items of the meta information and (unless it is
// deflated, which is checked once inflated) of the data set of a stream that
// stands at the file's start, the first bytes of which are FIRST and the
// walk of its meta information WALK. The stream is moved.
TDicomStructure StreamStructure(DcmInputStream& stream, const unsigned char* first, std::size_t read,
                                const MetaWalk& walk)
{
    // The meta information is explicit VR little endian; where its walk
    // found a length past the bytes (an undefined one among them), it is
    // walked as far as the library reads it.
    TDicomStreamPart meta;
    meta.start = walk.start;
    meta.end = walk.refused ? UINT64_MAX : walk.pos;
    if (walk.refused || walk.atEnd || walk.deflated) return CheckDicomStreamStructure(stream, {meta});
    E_TransferSyntax syntax = DcmXfer(walk.syntax.c_str()).getXfer();
    if (walk.syntax.empty() || syntax == EXS_Unknown) {
        if (walk.pos + 6 > read) return CheckDicomStreamStructure(stream, {meta});
        syntax = TSyntaxGuess().Guess(first + walk.pos, 6);
    }
    const DcmXfer described(syntax);
    TDicomStreamPart data;
    data.start = walk.pos;
    data.explicitVr = described.isExplicitVR();
    data.bigEndian = described.getByteOrder() == EBO_BigEndian;
    return CheckDicomStreamStructure(stream, {meta, data});
}

}  // namespace

TDicomStructure DicomDataSetBytesStructure(const std::uint8_t* data, std::size_t size)
{
    if (!data || size < 6) return TDicomStructure::Fits;
    const DcmXfer syntax(TSyntaxGuess().Guess(data, 6));
    return CheckDicomDataSetBytes(data, size, syntax.isExplicitVR(), syntax.getByteOrder() == EBO_BigEndian);
}

bool CheckDicomStreamStart(DcmInputStream& stream, TDicomStructure& structure)
{
    // The bytes the walk of DeflatedDataSetFits reads: the file's first
    // 64 KB, or all of it when it is shorter. The first kilobyte, which
    // holds the meta information of nearly every file, lies in the stream's
    // buffer, so that reading it and going back costs no system call; the
    // walk over it stands unless it ran out of bytes the longer read would
    // have had.
    constexpr std::size_t kFirstBytes = 1024;
    const auto readUpTo = [&stream](unsigned char* bytes, std::size_t from, std::size_t count) {
        std::size_t done = from;
        while (done < count) {
            const offile_off_t got = stream.read(bytes + done, static_cast<offile_off_t>(count - done));
            if (got <= 0) break;
            done += static_cast<std::size_t>(got);
        }
        return done;
    };
    structure = TDicomStructure::Fits;
    stream.mark();
    unsigned char first[kFirstBytes];
    std::unique_ptr<unsigned char[]> longer;
    const unsigned char* bytes = first;
    std::size_t read = readUpTo(first, 0, kFirstBytes);
    MetaWalk walk = WalkMetaInformation(first, read);
    if (walk.atEnd && read == kFirstBytes) {
        longer.reset(new unsigned char[kMetaBytes]);
        std::memcpy(longer.get(), first, read);
        read = readUpTo(longer.get(), read, kMetaBytes);
        bytes = longer.get();
        walk = WalkMetaInformation(bytes, read);
    }
    stream.putback();
    if (stream.status().bad()) return false;
    stream.mark();
    structure = StreamStructure(stream, bytes, read, walk);
    stream.putback();
    return stream.status().good();
}

namespace {

// Whether the markers of a JPEG stream from its start of image reach a frame
// header before a scan header, the end of the image, a TEM marker or a byte
// that is no marker. A stream that runs out first is left to the decoder, which reads
// no further than the fragment either.
bool ReachesFrameHeader(const Uint8* bytes, Uint32 size)
{
    if (size < 2 || bytes[0] != 0xFF || bytes[1] != 0xD8) return false;
    std::size_t pos = 2;
    while (pos < size) {
        if (bytes[pos] != 0xFF) return false;
        while (pos < size && bytes[pos] == 0xFF) ++pos; // fill bytes
        if (pos >= size) return true;
        const unsigned code = bytes[pos++];
        if (code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC) return true;
        // The library's search for the frame header does not get past a TEM
        // marker (FF 01), wherever it stands before the frame header.
        if (code == 0xDA || code == 0xD9 || code == 0xD8 || code == 0x00 || code == 0x01) return false;
        // The restart markers have no segment (out of place before a scan,
        // but without a length to mislead a walk).
        if (code >= 0xD0 && code <= 0xD7) continue;
        if (pos + 2 > size) return true;
        const std::size_t length = std::size_t{bytes[pos]} << 8 | bytes[pos + 1];
        if (length < 2) return false;
        pos += length;
    }
    return true;
}

// The fragments of a pixel sequence after its offset table, in order. The
// list is walked from one item to the next (an item by its number is sought
// from the list's start).
DcmPixelItem* NextFragment(DcmPixelSequence& sequence, DcmPixelItem* item)
{
    return static_cast<DcmPixelItem*>(sequence.nextInContainer(item));
}

DcmPixelItem* FirstFragment(DcmPixelSequence& sequence)
{
    DcmPixelItem* table = NextFragment(sequence, nullptr);
    return table ? NextFragment(sequence, table) : nullptr;
}

}  // namespace

bool DicomJpegFramesHaveHeaders(DcmDataset& data)
{
    const E_TransferSyntax xfer = data.getOriginalXfer();
    const DcmXfer described(xfer);
    if (!described.isEncapsulated() || described.getJPEGProcess8Bit() == 0) return true;
    DcmElement* element = nullptr;
    if (data.findAndGetElement(DCM_PixelData, element).bad() || !element) return true;
    auto* pixels = dynamic_cast<DcmPixelData*>(element);
    DcmPixelSequence* sequence = nullptr;
    if (!pixels || pixels->getEncapsulatedRepresentation(xfer, nullptr, sequence).bad() || !sequence) return true;
    // Item 0 is the offset table; a frame starts with a fragment that starts
    // with a start of image, and the first fragment starts the first frame.
    bool first = true;
    for (DcmPixelItem* item = FirstFragment(*sequence); item; item = NextFragment(*sequence, item)) {
        Uint8* bytes = nullptr;
        const bool firstFragment = first;
        first = false;
        if (item->getUint8Array(bytes).bad()) continue;
        const Uint32 size = item->getLength();
        const bool startsFrame = firstFragment || (bytes && size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8);
        if (startsFrame && (!bytes || !ReachesFrameHeader(bytes, size))) return false;
    }
    return true;
}

namespace {

// Each JPEG frame of the pixel data (the processes of the library's JPEG
// decoder) as the counts it ends with, handed to FRAME; false for other
// data sets.
template <class tFrame>
bool WalkDicomJpegFrames(DcmDataset& data, tFrame&& frame)
{
    const E_TransferSyntax xfer = data.getOriginalXfer();
    const DcmXfer described(xfer);
    if (!described.isEncapsulated() || described.getJPEGProcess8Bit() == 0) return false;
    DcmElement* element = nullptr;
    if (data.findAndGetElement(DCM_PixelData, element).bad() || !element) return false;
    auto* pixels = dynamic_cast<DcmPixelData*>(element);
    DcmPixelSequence* sequence = nullptr;
    if (!pixels || pixels->getEncapsulatedRepresentation(xfer, nullptr, sequence).bad() || !sequence) return false;
    sDicomJpegFrameScans counts;
    bool started = false;
    bool afterMarkerByte = false;  // the fragment before ended with FF
    for (DcmPixelItem* item = FirstFragment(*sequence); item; item = NextFragment(*sequence, item)) {
        Uint8* bytes = nullptr;
        if (item->getUint8Array(bytes).bad() || !bytes) continue;
        const Uint32 size = item->getLength();
        if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8) {
            if (started) frame(counts);
            counts = sDicomJpegFrameScans();  // a frame starts
            afterMarkerByte = false;
        }
        started = true;
        counts.bytes += size;
        if (size > 0 && afterMarkerByte && bytes[0] == 0xDA) ++counts.scans;
        for (Uint32 i = 0; i + 1 < size; ++i)
            if (bytes[i] == 0xFF && bytes[i + 1] == 0xDA) ++counts.scans;
        afterMarkerByte = size > 0 && bytes[size - 1] == 0xFF;
    }
    if (started) frame(counts);
    return true;
}

}  // namespace

std::uint64_t DicomJpegMostScans(DcmDataset& data)
{
    std::uint64_t most = 0;
    WalkDicomJpegFrames(data, [&](const sDicomJpegFrameScans& frame) { most = std::max(most, frame.scans); });
    return most;
}

bool DicomJpegScansCarried(DcmDataset& data, std::uint64_t framePixels, sDicomJpegFrameScans& frame)
{
    bool carried = true;
    WalkDicomJpegFrames(data, [&](const sDicomJpegFrameScans& counts) {
        if (carried && counts.scans > JpegMostScans(framePixels, counts.bytes)) {
            carried = false;
            frame = counts;
        }
    });
    return carried;
}

bool DicomEncapsulatedFragments(DcmDataset& data, std::uint64_t& bytes, std::uint64_t& fragments)
{
    bytes = fragments = 0;
    const E_TransferSyntax xfer = data.getOriginalXfer();
    if (!DcmXfer(xfer).isEncapsulated()) return false;
    DcmElement* element = nullptr;
    if (data.findAndGetElement(DCM_PixelData, element).bad() || !element) return false;
    auto* pixels = dynamic_cast<DcmPixelData*>(element);
    DcmPixelSequence* sequence = nullptr;
    if (!pixels || pixels->getEncapsulatedRepresentation(xfer, nullptr, sequence).bad() || !sequence) return false;
    for (DcmPixelItem* item = FirstFragment(*sequence); item; item = NextFragment(*sequence, item)) {
        const Uint32 length = item->getLengthField();
        if (length != DCM_UndefinedLength) bytes += length;
        ++fragments;
    }
    return true;
}
