// Checks made before the library is handed a file's data.
//
// The element lengths of a deflated data set are checked before the library
// reads it: the library reserves the whole value of an element it reads
// from a compressed stream as soon as it has read the element's length (it
// cannot leave the value in the file for later, nor tell how much the stream
// still holds), so a data set of a few deflated bytes that declares an
// element of four gigabytes would cost that much before its end is found.

#include "image/dicom/DicomChecks.h"

#include <zlib.h>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>
#include <dcmtk/dcmdata/dcxfer.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

#include "image/DecodeLimits.h"

namespace {

const char kDeflatedSyntax[] = "1.2.840.10008.1.2.1.99";

// A deflated stream never grows by more than this factor (its longest match,
// 258 bytes, takes at least two bits); a few bytes of slack cover the stored
// block headers of a tiny stream.
constexpr std::uint64_t kMaxInflationFactor = 1032;

std::uint16_t Get16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t Get32(const unsigned char* p)
{
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

// Value representations of explicit VR whose length field has four bytes.
bool HasLongLength(const unsigned char* vr)
{
    static const char* const kLong[] = {"OB", "OD", "OF", "OL", "OV", "OW", "SQ", "SV", "UC", "UN", "UR", "UT", "UV"};
    for (const char* name : kLong)
        if (vr[0] == name[0] && vr[1] == name[1]) return true;
    return false;
}

// The inflated bytes of the data set, read on demand.
class TInflatedStream
{
public:
    TInflatedStream(const std::vector<unsigned char>& deflated, std::size_t start) : Deflated(deflated)
    {
        std::memset(&Z, 0, sizeof Z);
        Ready = inflateInit2(&Z, -MAX_WBITS) == Z_OK;
        Z.next_in = const_cast<unsigned char*>(Deflated.data() + start);
        Z.avail_in = static_cast<uInt>(Deflated.size() - start);
    }
    ~TInflatedStream()
    {
        if (Ready) inflateEnd(&Z);
    }
    TInflatedStream(const TInflatedStream&) = delete;
    TInflatedStream& operator=(const TInflatedStream&) = delete;

    // Fills out with n bytes (at most sizeof Buffer); false at the end of the stream.
    bool Read(unsigned char* out, std::size_t n)
    {
        while (n > 0) {
            if (Have == Used && !Refill()) return false;
            const std::size_t take = std::min(n, Have - Used);
            std::memcpy(out, Buffer + Used, take);
            Used += take;
            out += take;
            n -= take;
        }
        return true;
    }
    // Passes over n bytes; false when the stream ends first.
    bool Skip(std::uint64_t n)
    {
        while (n > 0) {
            if (Have == Used && !Refill()) return false;
            const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(n, Have - Used));
            Used += take;
            n -= take;
        }
        return true;
    }
    // Inflated bytes read so far.
    std::uint64_t Position() const { return Z.total_out - (Have - Used); }
    // The most the rest of the stream can inflate to.
    std::uint64_t MostLeft() const { return (Have - Used) + std::uint64_t{Z.avail_in} * kMaxInflationFactor + 1024; }
    bool Failed() const { return !Ready || Broken; }

private:
    bool Refill()
    {
        if (!Ready || Ended || Broken) return false;
        Z.next_out = Buffer;
        Z.avail_out = sizeof Buffer;
        const int status = inflate(&Z, Z_NO_FLUSH);
        if (status == Z_STREAM_END) Ended = true;
        else if (status != Z_OK) Broken = true;
        Have = sizeof Buffer - Z.avail_out;
        Used = 0;
        return Have > 0;
    }

    const std::vector<unsigned char>& Deflated;
    z_stream Z;
    bool Ready = false;
    bool Ended = false;
    bool Broken = false;
    unsigned char Buffer[1 << 16];
    std::size_t Have = 0;
    std::size_t Used = 0;
};

// What the bytes of an open container hold, and where it ends (kOpen: at its
// delimiter).
enum class eContent { ExplicitElements, ImplicitElements, Fragments };
constexpr std::uint64_t kOpen = ~std::uint64_t{0};
struct sContainer {
    eContent content;
    std::uint64_t end;
    bool item; // an item (ends at an item delimiter) rather than a sequence
};

// Walks every element, item and fragment of the data set: false when one
// declares more bytes than the stream can still hold, or more than an image
// may take.
bool DeflatedLengthsFit(TInflatedStream& in)
{
    std::vector<sContainer> open{{eContent::ExplicitElements, kOpen, false}};
    auto fits = [&](std::uint64_t length) {
        return length <= kMaxDecodedImageBytes && length <= in.MostLeft();
    };
    // A data set nests a few levels; a file that opens thousands is not one.
    constexpr std::size_t kMaxDepth = 256;
    while (true) {
        while (open.size() > 1 && open.back().end != kOpen && in.Position() >= open.back().end) open.pop_back();
        unsigned char head[8];
        if (!in.Read(head, 4)) return true; // the end of the data set (a short one is the library's to refuse)
        const std::uint16_t group = Get16(head), element = Get16(head + 2);
        const eContent content = open.back().content;
        if (group == 0xFFFE) {
            if (!in.Read(head + 4, 4)) return true;
            const std::uint32_t length = Get32(head + 4);
            if (element == 0xE0DD || element == 0xE00D) {
                // Delimiters close what they belong to (a stray one is left to the library).
                const bool item = element == 0xE00D;
                while (open.size() > 1 && open.back().item != item) open.pop_back();
                if (open.size() > 1) open.pop_back();
                continue;
            }
            if (element != 0xE000) continue;
            if (content == eContent::Fragments) {
                if (length == 0xFFFFFFFFu || !fits(length) || !in.Skip(length)) return false;
                continue;
            }
            if (length != 0xFFFFFFFFu && !fits(length)) return false;
            if (open.size() >= kMaxDepth) return false;
            open.push_back({content, length == 0xFFFFFFFFu ? kOpen : in.Position() + length, true});
            continue;
        }
        std::uint32_t length = 0;
        bool sequence = false;
        if (content == eContent::ImplicitElements) {
            if (!in.Read(head + 4, 4)) return true;
            length = Get32(head + 4);
            sequence = length == 0xFFFFFFFFu;
        } else {
            if (!in.Read(head + 4, 4)) return true;
            const unsigned char vr[2] = {head[4], head[5]};
            if (HasLongLength(vr)) {
                if (!in.Read(head + 4, 4)) return true;
                length = Get32(head + 4);
            } else {
                length = Get16(head + 6);
            }
            sequence = vr[0] == 'S' && vr[1] == 'Q';
            if (length == 0xFFFFFFFFu && !sequence) {
                // Undefined length: an encapsulated pixel value holds
                // fragments; any other (UN) a sequence of implicit VR.
                const bool pixels = group == 0x7FE0 && element == 0x0010;
                if (open.size() >= kMaxDepth) return false;
                open.push_back({pixels ? eContent::Fragments : eContent::ImplicitElements, kOpen, false});
                continue;
            }
        }
        if (sequence) {
            if (length != 0xFFFFFFFFu && !fits(length)) return false;
            if (open.size() >= kMaxDepth) return false;
            open.push_back({content, length == 0xFFFFFFFFu ? kOpen : in.Position() + length, false});
            continue;
        }
        if (!fits(length) || !in.Skip(length)) return false;
    }
}

bool ReadWholeFile(const std::string& path, std::vector<unsigned char>& bytes)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return false;
    const std::streamoff size = in.tellg();
    // A file too large to read here is no tiny crafted one: the library reads it as ever.
    if (size < 0 || static_cast<std::uint64_t>(size) > (std::uint64_t{256} << 20)) return false;
    bytes.resize(static_cast<std::size_t>(size));
    in.seekg(0);
    return static_cast<bool>(in.read(reinterpret_cast<char*>(bytes.data()), size));
}

}  // namespace

bool DeflatedDataSetFits(const std::string& path)
{
    std::vector<unsigned char> file;
    if (!ReadWholeFile(path, file)) return true;
    // The meta information: after the preamble, or at the start of a bare file.
    std::size_t pos = file.size() >= 132 && std::memcmp(file.data() + 128, "DICM", 4) == 0 ? 132 : 0;
    bool deflated = false;
    while (pos + 8 <= file.size() && Get16(file.data() + pos) == 0x0002) {
        const std::uint16_t element = Get16(file.data() + pos + 2);
        std::uint64_t length = 0;
        std::size_t header = 8;
        if (HasLongLength(file.data() + pos + 4)) {
            if (pos + 12 > file.size()) return true;
            length = Get32(file.data() + pos + 8);
            header = 12;
        } else {
            length = Get16(file.data() + pos + 6);
        }
        if (length > file.size() - pos - header) return true; // the library refuses it itself
        if (element == 0x0010) {
            std::string syntax(reinterpret_cast<const char*>(file.data() + pos + header), static_cast<std::size_t>(length));
            while (!syntax.empty() && (syntax.back() == '\0' || syntax.back() == ' ')) syntax.pop_back();
            deflated = syntax == kDeflatedSyntax;
        }
        pos += header + static_cast<std::size_t>(length);
    }
    if (!deflated || pos >= file.size()) return true;
    TInflatedStream stream(file, pos);
    if (stream.Failed()) return true;
    return DeflatedLengthsFit(stream);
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
    const unsigned long items = sequence->card();
    for (unsigned long i = 1; i < items; ++i) {
        DcmPixelItem* item = nullptr;
        Uint8* bytes = nullptr;
        if (sequence->getItem(item, i).bad() || !item || item->getUint8Array(bytes).bad()) continue;
        const Uint32 size = item->getLength();
        const bool startsFrame = i == 1 || (bytes && size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8);
        if (startsFrame && (!bytes || !ReachesFrameHeader(bytes, size))) return false;
    }
    return true;
}
