#include "image/dicom/DcmLengthCheck.h"

#include <dcmtk/dcmdata/dcerror.h>
#include <dcmtk/dcmdata/dcistrma.h>
#include <dcmtk/dcmdata/dctag.h>
#include <dcmtk/dcmdata/dcvr.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

namespace {

constexpr std::uint32_t kUndefinedLength = 0xFFFFFFFF;
constexpr std::uint16_t kItemGroup = 0xFFFE;
constexpr std::uint16_t kItem = 0xE000;
constexpr std::uint16_t kItemEnd = 0xE00D;
constexpr std::uint16_t kSequenceEnd = 0xE0DD;

}  // namespace

// The library finds a VR by comparing its name with every name it knows,
// which over files of thousands of small elements was a quarter of the walk.
// Its reading is a function of the two bytes alone, so a table remembers it:
// a slot is 0 until learnt, then 1 + kind * 2 + long form.
TDicomVrReading ReadDicomVr(std::uint8_t first, std::uint8_t second)
{
    static std::atomic<std::uint8_t> learnt[1 << 16] = {};
    std::atomic<std::uint8_t>& slot = learnt[first << 8 | second];
    std::uint8_t code = slot.load(std::memory_order_relaxed);
    if (code == 0) {
        const char name[3] = {static_cast<char>(first), static_cast<char>(second), 0};
        const DcmVR vr(name);
        const TDicomVrReading reading{vr.getEVR(), vr.usesExtendedLengthEncoding()};
        if (reading.Evr < 0 || reading.Evr >= 127)
            return reading;
        code = static_cast<std::uint8_t>(1 + reading.Evr * 2 + (reading.Extended ? 1 : 0));
        slot.store(code, std::memory_order_relaxed);
    }
    return {(code - 1) >> 1, ((code - 1) & 1) != 0};
}

namespace {

// The bytes of a data set held in memory.
class TMemoryBytes {
public:
    TMemoryBytes(const std::uint8_t* data, std::size_t size) : Data(data), Size(size) {}

    std::uint64_t Limit() const { return Size; }
    const std::uint8_t* At(std::uint64_t pos, std::size_t count) const
    {
        return pos <= Size && count <= Size - pos ? Data + pos : nullptr;
    }

private:
    const std::uint8_t* Data;
    std::size_t Size;
};

// The bytes of a stream, read forward through a window of one block: the
// walk asks for the bytes of headers in the order of the stream, and the
// values between them are skipped unread.
class TStreamBytes {
public:
    TStreamBytes(DcmInputStream& stream, std::uint64_t limit) : Stream(stream), Size(limit) {}

    std::uint64_t Limit() const { return Size; }
    // Where the stream stands, counted from where the walk started.
    std::uint64_t Position() const { return Start + Fill; }

    const std::uint8_t* At(std::uint64_t pos, std::size_t count)
    {
        if (pos < Start || count > kWindow || pos > Size || count > Size - pos)
            return nullptr;
        if (pos + count <= Start + Fill)
            return Window + (pos - Start);
        if (pos < Start + Fill) {
            const std::size_t kept = static_cast<std::size_t>(Start + Fill - pos);
            std::memmove(Window, Window + (pos - Start), kept);
            Fill = kept;
        } else {
            std::uint64_t gap = pos - (Start + Fill);
            while (gap > 0) {
                const offile_off_t step = static_cast<offile_off_t>(std::min<std::uint64_t>(gap, 1u << 30));
                const offile_off_t skipped = Stream.skip(step);
                if (skipped <= 0)
                    return nullptr;
                gap -= static_cast<std::uint64_t>(skipped);
            }
            Fill = 0;
        }
        Start = pos;
        while (Fill < count) {
            const offile_off_t got = Stream.read(Window + Fill, static_cast<offile_off_t>(kWindow - Fill));
            if (got <= 0)
                return nullptr;
            Fill += static_cast<std::size_t>(got);
        }
        return Window;
    }

private:
    static constexpr std::size_t kWindow = 4096;

    DcmInputStream& Stream;
    std::uint64_t Size;
    std::uint64_t Start = 0;
    std::size_t Fill = 0;
    std::uint8_t Window[kWindow];
};

// The walk over elements, sequences and items. STRICT (a data set in
// memory) refuses a length beyond the bytes that remain for it; otherwise
// (a file) the structure is followed as the library reads it, which reads a
// container of defined length on until it has read that many bytes or more,
// and the walk stops, refusing nothing, where the bytes make no sense.
// Each call handles one level, and the levels are bounded, so the walk's
// own depth is too.
template <class Bytes>
class TStructureWalk {
public:
    TStructureWalk(Bytes& bytes, bool bigEndian, bool strict, std::uint64_t items,
                   std::uint64_t maxOtherBytes = UINT64_MAX)
        : Source(bytes), BigEndian(bigEndian), Strict(strict), ItemCount(items), MaxOtherBytes(maxOtherBytes)
    {
    }

    // The elements of a data set or item from pos up to end; with
    // untilItemEnd they end at an item delimiter as well. False ends the walk.
    bool Elements(std::uint64_t& pos, std::uint64_t end, bool explicitVr, int depth, bool untilItemEnd)
    {
        const std::uint64_t limit = Strict ? end : Limit();
        // The greatest tag so far in this item, and the elements below it.
        std::uint32_t greatest = 0;
        unsigned outOfOrder = 0;
        while (pos < end && limit - pos >= 8) {
            const std::uint8_t* head = Source.At(pos, 8);
            if (!head)
                return Stop();
            const std::uint16_t group = U16(head);
            const std::uint16_t element = U16(head + 2);
            if (group == kItemGroup && (element == kItem || element == kItemEnd || element == kSequenceEnd)) {
                if (element == kItemEnd && untilItemEnd) {
                    pos += 8;
                    return true;
                }
                return Broken();  // misplaced: no valid data set has it
            }
            const std::uint32_t tag = std::uint32_t{group} << 16 | element;
            if (tag < greatest) {
                if (++outOfOrder > kMaxDicomElementsOutOfOrder)
                    return Refuse(TDicomStructure::OutOfOrder);
            } else {
                greatest = tag;
            }
            // Any other tag of the item group is read as an element like any other.
            std::uint32_t length = 0;
            DcmEVR evr = EVR_UNKNOWN;
            if (explicitVr) {
                // The library's own reading of the VR decides the length form:
                // a VR it does not know is read like UN, with four bytes.
                const TDicomVrReading vr = ReadDicomVr(head[4], head[5]);
                evr = static_cast<DcmEVR>(vr.Evr);
                if (vr.Extended) {
                    if (limit - pos < 12)
                        return Strict ? Truncated(end) : Stop();
                    const std::uint8_t* field = Source.At(pos + 8, 4);
                    if (!field)
                        return Stop();
                    length = U32(field);
                    pos += 12;
                } else {
                    length = U16(head + 6);
                    pos += 8;
                }
            } else {
                length = U32(head + 4);
                pos += 8;
            }
            const bool pixelData = group == 0x7FE0 && element == 0x0010;
            // A value of VR UN whose tag the dictionary knows as a sequence
            // is read as one, in implicit VR little endian.
            const DcmEVR known = explicitVr && evr != EVR_UN ? EVR_UNKNOWN : DcmTag(group, element).getEVR();
            const bool unknownSequence = explicitVr && evr == EVR_UN && known == EVR_SQ;
            const bool sequence = explicitVr ? evr == EVR_SQ || unknownSequence : known == EVR_SQ;
            if (length == kUndefinedLength) {
                // Undefined length: a sequence, encapsulated pixel data, or a
                // value of unknown VR that is read as a sequence in implicit
                // VR little endian (the pixel data too when its VR is UN).
                const bool fragments =
                    explicitVr ? (evr == EVR_OB || evr == EVR_OW || evr == EVR_ox) : pixelData;
                const bool innerExplicit = explicitVr && evr != EVR_UN && evr != EVR_UNKNOWN;
                if (!Items(pos, limit, innerExplicit, depth + 1, fragments))
                    return false;
                continue;
            }
            if (length > limit - pos)
                return Broken();
            if (!sequence && !(pixelData && depth == 0)) {
                OtherBytes += length;
                if (OtherBytes > MaxOtherBytes)
                    return Refuse(TDicomStructure::TooLarge);
            }
            if (sequence) {
                std::uint64_t inner = pos;
                if (!Items(inner, pos + length, explicitVr && !unknownSequence, depth + 1, false))
                    return false;
                if (!Strict && inner > pos + length) {
                    pos = inner;
                    continue;
                }
            } else if (!explicitVr && (group & 1) != 0 && element >= 0x1000 && length >= 8 &&
                       !ProbePrivateSequence(pos, length, depth)) {
                return false;
            }
            pos += length;
        }
        return Strict ? pos == end || Truncated(end) : true;
    }

    // The items of a sequence (or the fragments of encapsulated pixel data)
    // from pos, up to end or a sequence delimiter.
    bool Items(std::uint64_t& pos, std::uint64_t end, bool explicitVr, int depth, bool fragments)
    {
        if (depth > kMaxDicomSequenceNesting)
            return Refuse(TDicomStructure::TooDeep);
        const std::uint64_t limit = Strict ? end : Limit();
        while (pos < end && limit - pos >= 8) {
            const std::uint8_t* head = Source.At(pos, 8);
            if (!head)
                return Stop();
            const std::uint16_t group = U16(head);
            const std::uint16_t element = U16(head + 2);
            const std::uint32_t length = U32(head + 4);
            if (group != kItemGroup)
                return Broken();  // not an item: no valid sequence holds it
            pos += 8;
            if (element == kSequenceEnd)
                return true;
            if (element != kItem)
                return Broken();
            if (++ItemCount > kMaxDicomItems)
                return Refuse(TDicomStructure::TooManyItems);
            if (length == kUndefinedLength) {
                if (fragments)
                    return Broken();
                if (!Elements(pos, limit, explicitVr, depth, true))
                    return false;
                continue;
            }
            if (length > limit - pos)
                return Broken();
            if (!fragments) {
                std::uint64_t inner = pos;
                if (!Elements(inner, pos + length, explicitVr, depth, false))
                    return false;
                if (!Strict && inner > pos + length) {
                    pos = inner;
                    continue;
                }
            }
            pos += length;
        }
        return Strict ? pos == end || Truncated(end) : true;
    }

    TDicomStructure Result() const { return Outcome; }
    std::uint64_t Items() const { return ItemCount; }

private:
    std::uint64_t Limit() const { return std::min(Source.Limit(), Bound); }

    // A private element of implicit VR is read as a sequence where the
    // library's private dictionary knows it as one (by its creator, which
    // this walk does not follow): a value that starts as an item is walked
    // as the items of a sequence ending with the value, and only what it
    // finds of nesting and items counts (anything else means that it was no
    // sequence). False when that refuses the data set.
    bool ProbePrivateSequence(std::uint64_t pos, std::uint32_t length, int depth)
    {
        const std::uint8_t* first = Source.At(pos, 4);
        if (!first || U16(first) != kItemGroup || U16(first + 2) != kItem)
            return true;
        TStructureWalk probe = *this;
        probe.Bound = pos + length;
        probe.MaxOtherBytes = UINT64_MAX;
        std::uint64_t inner = pos;
        probe.Items(inner, pos + length, false, depth + 1, false);
        ItemCount = probe.ItemCount;
        if (probe.Outcome == TDicomStructure::TooDeep || probe.Outcome == TDicomStructure::TooManyItems ||
            probe.Outcome == TDicomStructure::OutOfOrder)
            return Refuse(probe.Outcome);
        return true;
    }

    bool Refuse(TDicomStructure outcome)
    {
        Outcome = outcome;
        return false;
    }
    // Bytes that no valid data set holds: refused when strict; a file's
    // walk stops there.
    bool Broken() { return Strict ? Refuse(TDicomStructure::LengthPastEnd) : false; }
    // The bytes ran out: what the library reads stops there too.
    bool Stop() { return Strict ? Refuse(TDicomStructure::LengthPastEnd) : false; }

    // Bytes that end inside a header: at the end of the stream the library
    // finds the stream short; at the end of an item or sequence of defined
    // length it would read on beyond it, so the data set is refused.
    bool Truncated(std::uint64_t end) { return end == Source.Limit() || Refuse(TDicomStructure::LengthPastEnd); }

    std::uint16_t U16(const std::uint8_t* p) const
    {
        return BigEndian ? static_cast<std::uint16_t>(p[0] << 8 | p[1]) : static_cast<std::uint16_t>(p[0] | p[1] << 8);
    }

    std::uint32_t U32(const std::uint8_t* p) const
    {
        if (BigEndian)
            return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
        return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
    }

    Bytes& Source;
    bool BigEndian;
    bool Strict;
    std::uint64_t ItemCount;
    std::uint64_t MaxOtherBytes;
    std::uint64_t OtherBytes = 0;
    std::uint64_t Bound = UINT64_MAX;  // where a probed value ends
    TDicomStructure Outcome = TDicomStructure::Fits;
};

// Module and codes of the refusals; modules from 1024 on belong to
// applications, so no library condition shares them.
constexpr unsigned short kStructureModule = 1024 + 0x52;
constexpr unsigned short kTooDeepCode = 1;
constexpr unsigned short kTooManyItemsCode = 2;
constexpr unsigned short kTooLargeCode = 3;
constexpr unsigned short kOutOfOrderCode = 4;

}  // namespace

TDicomStructure CheckDicomDataSetBytes(const std::uint8_t* data, std::size_t size, bool explicitVr, bool bigEndian)
{
    if (!data || size == 0)
        return TDicomStructure::Fits;
    TMemoryBytes bytes(data, size);
    TStructureWalk<TMemoryBytes> walk(bytes, bigEndian, true, 0);
    std::uint64_t pos = 0;
    walk.Elements(pos, size, explicitVr, 0, false);
    return walk.Result();
}

TDicomStructure CheckDicomInflatedDataSet(DcmInputStream& stream, std::uint64_t size)
{
    if (size == 0)
        return TDicomStructure::Fits;
    // Of a size not known yet, the walk goes as far as the stream: it finds
    // the nesting, the items and the bulk, not the lengths.
    TStreamBytes bytes(stream, size);
    TStructureWalk<TStreamBytes> walk(bytes, false, size != UINT64_MAX, 0, kMaxDeflatedOtherBytes);
    std::uint64_t pos = 0;
    walk.Elements(pos, size, true, 0, false);
    return walk.Result();
}

bool DeclaredDicomLengthsFit(const std::uint8_t* data, std::size_t size, bool explicitVr, bool bigEndian)
{
    return CheckDicomDataSetBytes(data, size, explicitVr, bigEndian) == TDicomStructure::Fits;
}

TDicomStructure CheckDicomStreamStructure(DcmInputStream& stream, std::initializer_list<TDicomStreamPart> parts)
{
    const offile_off_t avail = stream.avail();
    TStreamBytes bytes(stream, avail > 0 ? static_cast<std::uint64_t>(avail) : 0);
    std::uint64_t items = 0;
    std::uint64_t pos = 0;
    for (const TDicomStreamPart& part : parts) {
        pos = std::max(pos, part.start);
        TStructureWalk<TStreamBytes> walk(bytes, part.bigEndian, false, items);
        walk.Elements(pos, std::min(part.end, bytes.Limit()), part.explicitVr, 0, false);
        if (walk.Result() != TDicomStructure::Fits)
            return walk.Result();
        items = walk.Items();
    }
    return TDicomStructure::Fits;
}

OFCondition DicomStructureCondition(TDicomStructure structure)
{
    switch (structure) {
    case TDicomStructure::Fits:
        return EC_Normal;
    case TDicomStructure::LengthPastEnd:
        return EC_InvalidStream;
    case TDicomStructure::TooDeep: {
        const std::string text =
            "the data set's sequences nest more than " + std::to_string(kMaxDicomSequenceNesting) + " deep";
        return OFCondition(kStructureModule, kTooDeepCode, OF_error, text.c_str());
    }
    case TDicomStructure::TooLarge: {
        const std::string text = "the deflated data set declares more than " +
                                 std::to_string(kMaxDeflatedOtherBytes >> 20) + " MB of values besides its pixel data";
        return OFCondition(kStructureModule, kTooLargeCode, OF_error, text.c_str());
    }
    case TDicomStructure::OutOfOrder: {
        const std::string text = "the data set holds more than " + std::to_string(kMaxDicomElementsOutOfOrder) +
                                 " elements out of tag order";
        return OFCondition(kStructureModule, kOutOfOrderCode, OF_error, text.c_str());
    }
    case TDicomStructure::TooManyItems: {
        const std::string text =
            "the data set holds more than " + std::to_string(kMaxDicomItems) + " items and fragments";
        return OFCondition(kStructureModule, kTooManyItemsCode, OF_error, text.c_str());
    }
    }
    return EC_InvalidStream;
}

bool IsDicomStructureRefusal(const OFCondition& status)
{
    return status.module() == kStructureModule &&
           (status.code() == kTooDeepCode || status.code() == kTooManyItemsCode || status.code() == kTooLargeCode ||
            status.code() == kOutOfOrderCode);
}
