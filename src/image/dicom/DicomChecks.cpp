// Checks made before the library is handed a file's data.
//
// The element lengths of a deflated data set are checked before the library
// reads it: the library reserves the whole value of an element it reads
// from a compressed stream as soon as it has read the element's length (it
// cannot leave the value in the file for later, nor tell how much the stream
// still holds), so a data set of a few deflated bytes that declares an
// element of four gigabytes would cost that much before its end is found.
// The data set is inflated (the library holds all of it in memory too) and
// its lengths checked as those of a data set from a peer.

#include "image/dicom/DicomChecks.h"

#include <zlib.h>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>
#include <dcmtk/dcmdata/dcxfer.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

#include "image/DecodeLimits.h"
#include "image/dicom/DcmLengthCheck.h"

namespace {

const char kDeflatedSyntax[] = "1.2.840.10008.1.2.1.99";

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

// The raw deflate stream inflated, as far as it inflates; false when it
// would inflate to more than an image may take.
bool Inflate(const unsigned char* data, std::size_t size, std::vector<std::uint8_t>& out)
{
    z_stream z;
    std::memset(&z, 0, sizeof z);
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return true; // nothing to check: the library fails the same way
    z.next_in = const_cast<unsigned char*>(data);
    z.avail_in = static_cast<uInt>(std::min<std::size_t>(size, 0xFFFFFFFFu));
    constexpr std::size_t kChunk = std::size_t{1} << 20;
    bool fits = true;
    while (true) {
        if (out.size() > kMaxDecodedImageBytes) {
            fits = false;
            break;
        }
        const std::size_t had = out.size();
        out.resize(had + kChunk);
        z.next_out = out.data() + had;
        z.avail_out = static_cast<uInt>(kChunk);
        const int status = inflate(&z, Z_NO_FLUSH);
        out.resize(had + (kChunk - z.avail_out));
        // The end of the stream, damaged data or no progress: what was
        // inflated is what the library reads too.
        if (status != Z_OK || (z.avail_out == kChunk && z.avail_in == 0)) break;
    }
    inflateEnd(&z);
    return fits;
}

// The file's first LIMIT bytes (all of it when LIMIT is 0); false when it
// cannot be read.
bool ReadFileStart(const std::string& path, std::size_t limit, std::vector<unsigned char>& bytes)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return false;
    const std::streamoff size = in.tellg();
    if (size < 0) return false;
    const std::uint64_t wanted = limit ? std::min<std::uint64_t>(limit, static_cast<std::uint64_t>(size))
                                       : static_cast<std::uint64_t>(size);
    if (wanted > kMaxDecodedImageBytes) return false;
    bytes.resize(static_cast<std::size_t>(wanted));
    in.seekg(0);
    return static_cast<bool>(in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(wanted)));
}

}  // namespace

bool DeflatedDataSetFits(const std::string& path)
{
    // The meta information lies in the file's first bytes; the rest is read
    // for a deflated data set only.
    constexpr std::size_t kMetaBytes = std::size_t{1} << 16;
    std::vector<unsigned char> file;
    if (!ReadFileStart(path, kMetaBytes, file)) return true;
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
    if (!deflated) return true;
    if (file.size() == kMetaBytes && !ReadFileStart(path, 0, file)) return true;
    if (pos >= file.size()) return true;
    std::vector<std::uint8_t> dataSet;
    if (!Inflate(file.data() + pos, file.size() - pos, dataSet)) return false;
    return DeclaredDicomLengthsFit(dataSet.data(), dataSet.size(), true, false);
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
