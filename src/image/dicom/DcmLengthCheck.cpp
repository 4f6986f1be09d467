#include "image/dicom/DcmLengthCheck.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctag.h>
#include <dcmtk/dcmdata/dcvr.h>

#include <cstring>

namespace {

constexpr std::uint32_t kUndefinedLength = 0xFFFFFFFF;
constexpr std::uint16_t kItemGroup = 0xFFFE;
constexpr std::uint16_t kItem = 0xE000;
constexpr std::uint16_t kItemEnd = 0xE00D;
constexpr std::uint16_t kSequenceEnd = 0xE0DD;
// Nesting beyond this is refused: no real data set nests so deep, and the
// library's reader would recurse for every level.
constexpr int kMaxDepth = 64;

class TLengthCheck {
public:
    TLengthCheck(const std::uint8_t* data, std::size_t size, bool bigEndian) : Data(data), Size(size), BigEndian(bigEndian)
    {
    }

    // The elements of a data set or item from pos up to end; with
    // untilItemEnd they end at an item delimiter as well.
    bool Elements(std::size_t& pos, std::size_t end, bool explicitVr, int depth, bool untilItemEnd) const
    {
        while (end - pos >= 8) {
            const std::uint16_t group = U16(pos);
            const std::uint16_t element = U16(pos + 2);
            if (group == kItemGroup && (element == kItem || element == kItemEnd || element == kSequenceEnd)) {
                if (element == kItemEnd && untilItemEnd) {
                    pos += 8;
                    return true;
                }
                return false;  // misplaced: no valid data set has it
            }
            // Any other tag of the item group is read as an element like any other.
            std::uint32_t length = 0;
            DcmEVR evr = EVR_UNKNOWN;
            if (explicitVr) {
                // The library's own reading of the VR decides the length form:
                // a VR it does not know is read like UN, with four bytes.
                const char name[3] = {static_cast<char>(Data[pos + 4]), static_cast<char>(Data[pos + 5]), 0};
                const DcmVR vr(name);
                evr = vr.getEVR();
                if (vr.usesExtendedLengthEncoding()) {
                    if (end - pos < 12)
                        return Truncated(end);
                    length = U32(pos + 8);
                    pos += 12;
                } else {
                    length = U16(pos + 6);
                    pos += 8;
                }
            } else {
                length = U32(pos + 4);
                pos += 8;
            }
            const bool pixelData = group == 0x7FE0 && element == 0x0010;
            const bool sequence = explicitVr ? evr == EVR_SQ : DcmTag(group, element).getEVR() == EVR_SQ;
            if (length == kUndefinedLength) {
                // Undefined length: a sequence, encapsulated pixel data, or a
                // value of unknown VR that is read as a sequence in implicit
                // VR little endian (the pixel data too when its VR is UN).
                const bool fragments =
                    explicitVr ? (evr == EVR_OB || evr == EVR_OW || evr == EVR_ox) : pixelData;
                const bool innerExplicit = explicitVr && evr != EVR_UN && evr != EVR_UNKNOWN;
                if (!Items(pos, end, innerExplicit, depth + 1, fragments))
                    return false;
                continue;
            }
            if (length > end - pos)
                return false;
            if (sequence) {
                std::size_t inner = pos;
                if (!Items(inner, pos + length, explicitVr, depth + 1, false))
                    return false;
            }
            pos += length;
        }
        return pos == end || Truncated(end);
    }

    // The items of a sequence (or the fragments of encapsulated pixel data)
    // from pos, up to end or a sequence delimiter.
    bool Items(std::size_t& pos, std::size_t end, bool explicitVr, int depth, bool fragments) const
    {
        if (depth > kMaxDepth)
            return false;
        while (end - pos >= 8) {
            const std::uint16_t group = U16(pos);
            const std::uint16_t element = U16(pos + 2);
            const std::uint32_t length = U32(pos + 4);
            if (group != kItemGroup)
                return false;  // not an item: no valid sequence holds it
            pos += 8;
            if (element == kSequenceEnd)
                return true;
            if (element != kItem)
                return false;
            if (length == kUndefinedLength) {
                if (fragments)
                    return false;
                if (!Elements(pos, end, explicitVr, depth + 1, true))
                    return false;
                continue;
            }
            if (length > end - pos)
                return false;
            if (!fragments) {
                std::size_t inner = pos;
                if (!Elements(inner, pos + length, explicitVr, depth + 1, false))
                    return false;
            }
            pos += length;
        }
        return pos == end || Truncated(end);
    }

private:
    // Bytes that end inside a header: at the end of the stream the library
    // finds the stream short; at the end of an item or sequence of defined
    // length it would read on beyond it, so the data set is refused.
    bool Truncated(std::size_t end) const { return end == Size; }

    std::uint16_t U16(std::size_t pos) const
    {
        return BigEndian ? static_cast<std::uint16_t>(Data[pos] << 8 | Data[pos + 1])
                         : static_cast<std::uint16_t>(Data[pos] | Data[pos + 1] << 8);
    }

    std::uint32_t U32(std::size_t pos) const
    {
        if (BigEndian)
            return std::uint32_t{Data[pos]} << 24 | std::uint32_t{Data[pos + 1]} << 16 |
                   std::uint32_t{Data[pos + 2]} << 8 | Data[pos + 3];
        return std::uint32_t{Data[pos]} | std::uint32_t{Data[pos + 1]} << 8 | std::uint32_t{Data[pos + 2]} << 16 |
               std::uint32_t{Data[pos + 3]} << 24;
    }

    const std::uint8_t* Data;
    std::size_t Size;
    bool BigEndian;
};

}  // namespace

bool DeclaredDicomLengthsFit(const std::uint8_t* data, std::size_t size, bool explicitVr, bool bigEndian)
{
    if (!data || size == 0)
        return true;
    std::size_t pos = 0;
    return TLengthCheck(data, size, bigEndian).Elements(pos, size, explicitVr, 0, false);
}
