#include "image/dicom/DicomProbe.h"
#include "image/dicom/DcmLengthCheck.h"
#include "image/dicom/DicomChecks.h"
#include "image/dicom/DicomFileStream.h"
#include "image/dicom/DicomLibraryCall.h"
#include "image/dicom/DicomTransferSyntaxName.h"

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcdict.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcistrmf.h>
#include <dcmtk/dcmdata/dcmetinf.h>
#include <dcmtk/dcmdata/dcrledrg.h>
#include <dcmtk/dcmdata/dcxfer.h>
#include <dcmtk/dcmjpeg/djdecode.h>
#include <dcmtk/dcmjpls/djdecode.h>
#include <dcmtk/ofstd/ofconsol.h>

#include "coretal/CheckFileAccess.h"
#include "coretal/Exceptions.h"
#include "image/Image.h"

namespace {

// Image storage SOP classes accepted by the media-profile check, in the order
// they are tried.
const char* const kImageSopClasses[] = {
    "1.2.840.10008.5.1.4.1.1.2", "1.2.840.10008.5.1.4.1.1.1", "1.2.840.10008.5.1.4.1.1.1.3",
    "1.2.840.10008.5.1.4.1.1.1.3.1", "1.2.840.10008.5.1.4.1.1.1.2", "1.2.840.10008.5.1.4.1.1.1.2.1",
    "1.2.840.10008.5.1.4.1.1.1.1", "1.2.840.10008.5.1.4.1.1.1.1.1", "1.2.840.10008.5.1.4.1.1.2.1",
    "1.2.840.10008.5.1.4.1.1.4.1", "1.2.840.10008.5.1.4.1.1.12.1.1", "1.2.840.10008.5.1.4.1.1.12.2.1",
    "1.2.840.10008.5.1.1.30", "1.2.840.10008.5.1.1.29", "1.2.840.10008.5.1.4.1.1.4",
    "1.2.840.10008.5.1.4.1.1.7.2", "1.2.840.10008.5.1.4.1.1.7.3", "1.2.840.10008.5.1.4.1.1.7.1",
    "1.2.840.10008.5.1.4.1.1.7.4", "1.2.840.10008.5.1.4.1.1.20", "1.2.840.10008.5.1.4.1.1.77.1.5.2",
    "1.2.840.10008.5.1.4.1.1.77.1.5.1", "1.2.840.10008.5.1.4.1.1.129", "1.2.840.10008.5.1.4.1.1.128",
    "1.2.840.10008.5.1.4.1.1.5", "1.2.840.10008.5.1.4.1.1.6", "1.2.840.10008.5.1.4.1.1.3",
    "1.2.840.10008.5.1.4.1.1.77.1", "1.2.840.10008.5.1.4.1.1.77.2", "1.2.840.10008.5.1.4.1.1.12.3",
    "1.2.840.10008.5.1.4.1.1.481.1", "1.2.840.10008.5.1.4.1.1.7", "1.2.840.10008.5.1.4.1.1.6.1",
    "1.2.840.10008.5.1.4.1.1.3.1", "1.2.840.10008.5.1.4.1.1.77.1.1", "1.2.840.10008.5.1.4.1.1.77.1.2",
    "1.2.840.10008.5.1.4.1.1.77.1.4", "1.2.840.10008.5.1.4.1.1.77.1.3", "1.2.840.10008.5.1.4.1.1.77.1.1.1",
    "1.2.840.10008.5.1.4.1.1.77.1.2.1", "1.2.840.10008.5.1.4.1.1.77.1.4.1", "1.2.840.10008.5.1.4.1.1.12.1",
    "1.2.840.10008.5.1.4.1.1.12.2",
    // Standalone objects, presentation state, stored print, radiotherapy,
    // structured reports and key object selection, waveforms, detached
    // patient management.
    "1.2.840.10008.5.1.4.1.1.8", "1.2.840.10008.5.1.4.1.1.9", "1.2.840.10008.5.1.4.1.1.10",
    "1.2.840.10008.5.1.4.1.1.11", "1.2.840.10008.5.1.4.1.1.129", "1.2.840.10008.5.1.4.1.1.11.1",
    "1.2.840.10008.5.1.1.27", "1.2.840.10008.5.1.4.1.1.481.2", "1.2.840.10008.5.1.4.1.1.481.3",
    "1.2.840.10008.5.1.4.1.1.481.4", "1.2.840.10008.5.1.4.1.1.481.5", "1.2.840.10008.5.1.4.1.1.481.6",
    "1.2.840.10008.5.1.4.1.1.481.7", "1.2.840.10008.5.1.4.1.1.88.11", "1.2.840.10008.5.1.4.1.1.88.22",
    "1.2.840.10008.5.1.4.1.1.88.33", "1.2.840.10008.5.1.4.1.1.88.59", "1.2.840.10008.5.1.4.1.1.9.1.1",
    "1.2.840.10008.5.1.4.1.1.9.1.2", "1.2.840.10008.5.1.4.1.1.9.1.3", "1.2.840.10008.5.1.4.1.1.9.2.1",
    "1.2.840.10008.5.1.4.1.1.9.3.1", "1.2.840.10008.5.1.4.1.1.9.4.1", "1.2.840.10008.3.1.2.1.1",
};

const char kExplicitLittleEndian[] = "1.2.840.10008.1.2.1";

}  // namespace

void ThrowDicomFileError(unsigned number, const std::string& message, const std::string& path)
{
    throw eDcmFileExcpt(number, kDcmFileModuleDesc.Id, kDcmFileModuleDesc, message, path);
}

void EnsureDictionaryVrForUnknownElements()
{
    static std::once_flag once;
    std::call_once(once, [] { dcmEnableUnknownVRConversion.set(OFTrue); });
}

void EnsureDicomDecoders()
{
    EnsureDictionaryVrForUnknownElements();
    static std::once_flag once;
    std::call_once(once, [] {
        DJDecoderRegistration::registerCodecs();
        DJLSDecoderRegistration::registerCodecs();
        DcmRLEDecoderRegistration::registerCodecs();
        // The toolkit's codec list outlives these handlers (it was made
        // before them): the decoders are taken off it and freed at exit.
        std::atexit([] {
            DcmRLEDecoderRegistration::cleanup();
            DJLSDecoderRegistration::cleanup();
            DJDecoderRegistration::cleanup();
        });
    });
}

namespace {

// A file without preamble that starts with an element of group 0002 or 0008
// (either byte order): a data set as older equipment writes it.
bool StartsLikeBareDataset(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    unsigned char head[4] = {};
    if (!in.read(reinterpret_cast<char*>(head), sizeof head))
        return false;
    const unsigned little = head[0] | head[1] << 8;
    const unsigned big = head[0] << 8 | head[1];
    return little == 0x0008 || little == 0x0002 || big == 0x0008 || big == 0x0002;
}

// The places in a file of the top-level elements a read leaves out, found
// by a walk over the headers of the elements of a Part 10 file in a
// little-endian syntax without compression (values stepped over, sequences
// and items of undefined length walked through). Each run of elements left
// out one after another is one range: where its first element's header
// begins and where its last element's value ends.
struct TLeftOutRange {
    std::uint64_t Start = 0;
    std::uint64_t End = 0;
};

class THeaderWalk
{
public:
    explicit THeaderWalk(const TDicomFileStream& stream) : Stream(stream), Size(stream.FileSize()) {}

    // False when the file is not one the walk reads with certainty.
    bool Walk(TDicomTagFilter leaveOut, std::vector<TLeftOutRange>& ranges)
    {
        unsigned char magic[4];
        Pos = 128;
        if (!Read(magic, 4) || std::memcmp(magic, "DICM", 4) != 0)
            return false;
        // The meta information: explicit VR little endian, group 0002.
        std::string syntax;
        for (;;) {
            std::uint16_t group = 0, element = 0;
            std::uint32_t length = 0;
            if (!PeekGroup(group))
                return false;
            if (group != 0x0002)
                break;
            if (!Header(true, group, element, length) || length == kUndefined)
                return false;
            if (element == 0x0010) {
                if (length > 64)
                    return false;
                syntax.resize(length);
                if (!Read(syntax.data(), length))
                    return false;
                while (!syntax.empty() && (syntax.back() == '\0' || syntax.back() == ' '))
                    syntax.pop_back();
            } else if (!Skip(length)) {
                return false;
            }
        }
        if (syntax.empty())
            return false;
        const DcmXfer xfer(syntax.c_str());
        if (xfer.getXfer() == EXS_Unknown || xfer.getByteOrder() != EBO_LittleEndian ||
            xfer.getStreamCompression() != ESC_none)
            return false;
        const bool explicitVr = xfer.isExplicitVR();
        bool afterPixels = false;
        while (Pos < Size) {
            const std::uint64_t start = Pos;
            std::uint16_t group = 0, element = 0;
            std::uint32_t length = 0;
            if (!Header(explicitVr, group, element, length) || group == 0xFFFE)
                return false;
            const DcmTagKey tag(group, element);
            // What follows the pixel data is read as it is (the library's
            // reading of a trailing sequence can change what it makes of the
            // file's end).
            if (tag >= DCM_PixelData)
                afterPixels = true;
            const bool left = !afterPixels && leaveOut(tag);
            if (!Value(explicitVr && !UndefinedUn, length, 0, left))
                return false;
            if (!left)
                continue;
            if (!ranges.empty() && ranges.back().End == start)
                ranges.back().End = Pos;
            else
                ranges.push_back({start, Pos});
        }
        return Pos == Size;
    }

private:
    static constexpr std::uint32_t kUndefined = 0xFFFFFFFFu;
    static constexpr int kDeepest = 64;

    bool Fill(std::uint64_t at, std::size_t count)
    {
        if (at >= BufferStart && at + count <= BufferStart + BufferSize)
            return true;
        BufferStart = at;
        BufferSize = Stream.ReadAt(at, Buffer, sizeof Buffer);
        return count <= BufferSize;
    }
    bool Read(void* out, std::size_t count)
    {
        if (Pos + count > Size)
            return false;
        auto* bytes = static_cast<unsigned char*>(out);
        while (count > 0) {
            const std::size_t part = std::min(count, sizeof Buffer);
            if (!Fill(Pos, part))
                return false;
            std::memcpy(bytes, Buffer + (Pos - BufferStart), part);
            Pos += part;
            bytes += part;
            count -= part;
        }
        return true;
    }
    bool Skip(std::uint64_t count)
    {
        if (count > Size - Pos)
            return false;
        Pos += count;
        return true;
    }
    bool PeekGroup(std::uint16_t& group)
    {
        unsigned char b[2];
        const std::uint64_t at = Pos;
        if (!Read(b, 2))
            return false;
        Pos = at;
        group = static_cast<std::uint16_t>(b[0] | b[1] << 8);
        return true;
    }
    static bool LongFormVr(const unsigned char* vr)
    {
        static const char* const kLong[] = {"OB", "OD", "OF", "OL", "OV", "OW", "SQ", "SV", "UC", "UN", "UR", "UT", "UV"};
        for (const char* name : kLong)
            if (vr[0] == name[0] && vr[1] == name[1])
                return true;
        return false;
    }
    static bool ShortFormVr(const unsigned char* vr)
    {
        static const char* const kShort[] = {"AE", "AS", "AT", "CS", "DA", "DS", "DT", "FL", "FD", "IS", "LO",
                                             "LT", "PN", "SH", "SL", "SS", "ST", "TM", "UI", "UL", "US"};
        for (const char* name : kShort)
            if (vr[0] == name[0] && vr[1] == name[1])
                return true;
        return false;
    }
    // An element's or item's header. UndefinedUn: an explicit UN of
    // undefined length, whose content is implicit little endian.
    bool Header(bool explicitVr, std::uint16_t& group, std::uint16_t& element, std::uint32_t& length)
    {
        unsigned char b[8];
        UndefinedUn = false;
        if (!Read(b, 8))
            return false;
        group = static_cast<std::uint16_t>(b[0] | b[1] << 8);
        element = static_cast<std::uint16_t>(b[2] | b[3] << 8);
        if (!explicitVr || group == 0xFFFE) {
            length = static_cast<std::uint32_t>(b[4] | b[5] << 8 | b[6] << 16) | static_cast<std::uint32_t>(b[7]) << 24;
            return true;
        }
        if (ShortFormVr(b + 4)) {
            length = static_cast<std::uint32_t>(b[6] | b[7] << 8);
            return true;
        }
        if (!LongFormVr(b + 4) || b[6] != 0 || b[7] != 0)
            return false;
        unsigned char l[4];
        if (!Read(l, 4))
            return false;
        length = static_cast<std::uint32_t>(l[0] | l[1] << 8 | l[2] << 16) | static_cast<std::uint32_t>(l[3]) << 24;
        UndefinedUn = length == kUndefined && b[4] == 'U' && b[5] == 'N';
        return true;
    }
    // A value: stepped over, or, of undefined length, its items walked
    // through up to the sequence's end.
    // Strict: the value of an element left out, in which an empty item
    // ends the walk.
    bool Value(bool explicitVr, std::uint32_t length, int depth, bool strict)
    {
        if (length != kUndefined)
            return Skip(length);
        if (depth >= kDeepest)
            return false;
        for (;;) {
            std::uint16_t group = 0, element = 0;
            std::uint32_t itemLength = 0;
            if (!Header(explicitVr, group, element, itemLength) || group != 0xFFFE)
                return false;
            if (element == 0xE0DD)
                return itemLength == 0;
            if (element != 0xE000)
                return false;
            // An empty item is not stepped over: the library's reading of
            // one is left to decide what the file holds.
            if (strict && itemLength == 0)
                return false;
            if (itemLength != kUndefined) {
                if (!Skip(itemLength))
                    return false;
                continue;
            }
            // The item's elements up to its end.
            for (bool first = true;; first = false) {
                std::uint16_t g = 0, e = 0;
                std::uint32_t l = 0;
                if (!Header(explicitVr, g, e, l))
                    return false;
                if (g == 0xFFFE) {
                    if ((strict && first) || e != 0xE00D || l != 0)
                        return false;
                    break;
                }
                if (!Value(explicitVr && !UndefinedUn, l, depth + 1, strict))
                    return false;
            }
        }
    }

    const TDicomFileStream& Stream;
    const std::uint64_t Size;
    std::uint64_t Pos = 0;
    bool UndefinedUn = false;
    unsigned char Buffer[16384];
    std::uint64_t BufferStart = 0;
    std::size_t BufferSize = 0;
};

// The file as a Part 10 file (ERM_fileOnly), after the check of its
// structure, read from the stream the library then reads the file from,
// which is what the library's loadFile does with its file stream; the stream
// is the program's TDicomFileStream, which reads the same bytes with fewer
// system calls (the folder scan loads every file's header: an extra open and
// close of each file cost it about a tenth of its time, the library stream's
// seeks and size read about a fifth) and checks a deflated data set, where
// the library begins to inflate it, before the library reads it. A file that
// is no regular file is checked through the library's own stream, its
// deflated data set on the file as a whole; names the library reads in a
// way of its own (none; the standard input) take loadFile as it is.
OFCondition LoadCheckedFile(DcmFileFormat& file, const std::string& path, E_FileReadMode readMode,
                            Uint32 maxReadLength, TDicomTagFilter leaveOut = nullptr);

// The file read in parts, the ranges' elements stepped over: the stream
// made to end where the first range begins; then, past each range's end,
// the part up to the next range (the last to the file's end), read into a
// data set of its own and moved into the file's data set. False, the file
// to be read again whole, when a part ends anywhere else or fails.
bool ReadAroundRanges(DcmFileFormat& file, TDicomFileStream& stream, const std::vector<TLeftOutRange>& ranges,
                      E_FileReadMode readMode, Uint32 maxReadLength)
{
    if (file.clear().bad())
        return false;
    stream.SetEnd(ranges.front().Start);
    const E_FileReadMode mode = file.getReadMode();
    file.setReadMode(readMode);
    file.transferInit();
    OFCondition status = GuardedDicomCall(
        [&] { return file.readUntilTag(stream, EXS_Unknown, EGL_noChange, maxReadLength, DCM_UndefinedTagKey); });
    file.transferEnd();
    file.setReadMode(mode);
    DcmDataset* data = file.getDataset();
    if (status.bad() || !data || static_cast<std::uint64_t>(stream.tell()) != ranges.front().Start)
        return false;
    const E_TransferSyntax xfer = data->getOriginalXfer();
    for (std::size_t k = 0; k < ranges.size(); ++k) {
        const bool last = k + 1 == ranges.size();
        const std::uint64_t end = last ? stream.FileSize() : ranges[k + 1].Start;
        stream.SetEnd(end);
        const std::uint64_t skip = ranges[k].End - ranges[k].Start;
        if (static_cast<std::uint64_t>(stream.skip(static_cast<offile_off_t>(skip))) != skip)
            return false;
        if (ranges[k].End == end)
            continue;
        DcmDataset part;
        part.transferInit();
        status = GuardedDicomCall(
            [&] { return part.readUntilTag(stream, xfer, EGL_noChange, maxReadLength, DCM_UndefinedTagKey); });
        part.transferEnd();
        if (status.bad() || static_cast<std::uint64_t>(stream.tell()) != end)
            return false;
        while (part.card() > 0) {
            DcmElement* element = part.remove(0UL);
            if (!element)
                return false;
            if (data->insert(element).bad()) {
                delete element;
                return false;
            }
        }
    }
    return true;
}

OFCondition LoadCheckedFile(DcmFileFormat& file, const std::string& path, E_FileReadMode readMode,
                            Uint32 maxReadLength, TDicomTagFilter leaveOut)
{
    const auto separately = [&]() -> OFCondition {
        const OFCondition refusal = DicomStructureCondition(DeflatedDataSetStructure(path));
        if (refusal.bad())
            return refusal;
        return GuardedDicomCall(
            [&] { return file.loadFile(path.c_str(), EXS_Unknown, EGL_noChange, maxReadLength, readMode); });
    };
    if (path.empty() || path == "-")
        return separately();
    TDicomStructure structure = TDicomStructure::Fits;
    // A file the program's stream cannot open goes to the library's stream,
    // whose status the load then fails with.
    TDicomFileStream stream(path);
    if (!stream.IsOpen()) {
        DcmInputFileStream libraryStream(OFFilename(path.c_str()));
        if (libraryStream.status().bad())
            return libraryStream.status();
        if (!CheckDicomStreamStart(libraryStream, structure))
            return EC_InvalidStream;
        if (structure != TDicomStructure::Fits)
            return DicomStructureCondition(structure);
        return separately();
    }
    OFCondition status = stream.status();
    if (status.bad())
        return status;
    if (!CheckDicomStreamStart(stream, structure))
        return stream.status().bad() ? stream.status() : EC_InvalidStream;
    if (structure != TDicomStructure::Fits)
        return DicomStructureCondition(structure);
    if (leaveOut && readMode == ERM_fileOnly) {
        std::vector<TLeftOutRange> ranges;
        if (THeaderWalk(stream).Walk(leaveOut, ranges) && !ranges.empty()) {
            if (ReadAroundRanges(file, stream, ranges, readMode, maxReadLength))
                return EC_Normal;
            // Read again whole: what the library makes of the file decides.
            file.clear();
            return LoadCheckedFile(file, path, readMode, maxReadLength);
        }
    }
    status = file.clear();
    if (status.bad())
        return status;
    const E_FileReadMode mode = file.getReadMode();
    file.setReadMode(readMode);
    file.transferInit();
    // Damaged data may make the library throw: the read then fails with the
    // exception's text, and the object keeps what it read.
    status = GuardedDicomCall([&] {
        return file.readUntilTag(stream, EXS_Unknown, EGL_noChange, maxReadLength, DCM_UndefinedTagKey);
    });
    file.transferEnd();
    file.setReadMode(mode);
    return status;
}

}  // namespace

OFCondition LoadCheckedDicomFile(DcmFileFormat& file, const std::string& path, E_FileReadMode readMode,
                                 Uint32 maxReadLength)
{
    EnsureDictionaryVrForUnknownElements();
    return LoadCheckedFile(file, path, readMode, maxReadLength);
}

namespace {

OFCondition ReadFileOrDataset(DcmFileFormat& file, const std::string& path, TDicomTagFilter leaveOut, bool* bare)
{
    if (bare)
        *bare = false;
    OFCondition status = LoadCheckedFile(file, path, ERM_fileOnly, kDicomMaxReadLength, leaveOut);
    if (status.good() && file.error().good())
        return status;
    if (!StartsLikeBareDataset(path))
        return status.bad() ? status : file.error();
    file.clear();
    // Without a preamble the file may still start with meta information that
    // names a deflated data set: the same checks apply.
    status = LoadCheckedFile(file, path, ERM_autoDetect, kDicomMaxReadLength);
    if (status.bad())
        return status;
    DcmDataset* data = file.getDataset();
    // Without the identity of an object it is no DICOM object, whatever the
    // bytes happened to parse into.
    if (!data || GetDicomStringValue(data, DCM_SOPClassUID, false).empty() ||
        GetDicomStringValue(data, DCM_SOPInstanceUID, false).empty())
        return EC_InvalidStream;
    // The meta information the file lacks, made from the data set, so that
    // readers of the file's SOP class and transfer syntax find them.
    file.validateMetaInfo(data->getOriginalXfer());
    if (bare)
        *bare = true;
    return EC_Normal;
}

}  // namespace

OFCondition LoadDicomFileOrDataset(DcmFileFormat& file, const std::string& path, bool* bare)
{
    return ReadFileOrDataset(file, path, nullptr, bare);
}

OFCondition LoadDicomFileOrDatasetWithout(DcmFileFormat& file, const std::string& path, TDicomTagFilter leaveOut)
{
    return ReadFileOrDataset(file, path, leaveOut, nullptr);
}


namespace {

// A Part 10 file: "DICM" after the 128-byte preamble.
bool HasPart10Prefix(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    char head[132] = {};
    return in.read(head, sizeof head) && std::memcmp(head + 128, "DICM", 4) == 0;
}

// The library's text of a condition, fit for a message template.
std::string ConditionDetail(const OFCondition& status)
{
    std::string text = status.text() ? status.text() : "";
    text.erase(std::remove(text.begin(), text.end(), '%'), text.end());
    return text;
}

}  // namespace

void ThrowDicomLoadFailure(const std::string& path, DcmFileFormat& file, const OFCondition& status)
{
    if (!HasPart10Prefix(path) && !StartsLikeBareDataset(path))
        ThrowDicomFileError(kDcmErrNotDicom, "File %1% is not dcm format", path);
    DcmMetaInfo* meta = file.getMetaInfo();
    // The value of a file that failed to load may still be on disk, under
    // whatever length the file declares: only a length a UID can have is read.
    OFString syntax;
    DcmElement* syntaxElement = nullptr;
    if (meta && meta->findAndGetElement(DCM_TransferSyntaxUID, syntaxElement, false).good() && syntaxElement &&
        syntaxElement->getLengthField() <= 64)
        syntax = GetDicomStringValue(meta, DCM_TransferSyntaxUID, false);
    if (!syntax.empty() && DcmXfer(syntax.c_str()).getXfer() == EXS_Unknown)
        ThrowDicomFileError(kDcmErrNotDicom,
                            "File %1% is a DICOM file in a transfer syntax that this program does not know: " +
                                TransferSyntaxDisplayName(syntax.c_str()),
                            path);
    if (syntax.empty() && status == EC_FileMetaInfoHeaderMissing)
        ThrowDicomFileError(kDcmErrNotDicom,
                            "File %1% is a DICOM file whose meta information names no transfer syntax (0002,0010)",
                            path);
    if (IsDicomStructureRefusal(status))
        ThrowDicomFileError(kDcmErrNotDicom, "File %1% is refused unread: " + ConditionDetail(status), path);
    if (status == EC_StreamNotifyClient || status == EC_InvalidStream)
        ThrowDicomFileError(kDcmErrNotDicom,
                            "File %1% is a damaged DICOM file: it ends inside its data set, or an element's length "
                            "runs past its end (" +
                                ConditionDetail(status) + "); the file may be truncated",
                            path);
    ThrowDicomFileError(kDcmErrNotDicom, "File %1% is a damaged DICOM file (" + ConditionDetail(status) + ")", path);
}

OFString GetDicomStringValue(DcmItem* item, const DcmTagKey& tag, bool searchIntoSub)
{
    OFString value;
    if (!item || item->findAndGetOFStringArray(tag, value, searchIntoSub).bad())
        value.clear();
    return value;
}

bool DicomStringsMatch(const OFString& a, const OFString& b) { return !a.empty() && !b.empty() && a == b; }

bool CheckDicomMediaProfile(const std::string& path, DcmFileFormat* file)
{
    try {
        DcmMetaInfo* meta = file ? file->getMetaInfo() : nullptr;
        if (!meta || meta->card() == 0)
            ThrowDicomFileError(kDcmErrNoMetaInfo, "Error: No meta info when opening %1%", path);
        if (!file->getDataset())
            ThrowDicomFileError(kDcmErrNoDataset, "Error: No dataset when opening %1%", path);

        const OFString sopClass = GetDicomStringValue(meta, DCM_MediaStorageSOPClassUID, false);
        bool known = false;
        for (const char* uid : kImageSopClasses)
            if (DicomStringsMatch(sopClass, uid)) {
                known = true;
                break;
            }
        if (!known)
            ThrowDicomFileError(kDcmErrUnknownSopClass, "Error: File %1% has unknown SOP class", path);

        const OFString syntax = GetDicomStringValue(meta, DCM_TransferSyntaxUID, false);
        if (!DicomStringsMatch(syntax, kExplicitLittleEndian))
            ThrowDicomFileError(kDcmErrInvalidTransferSyntax, "Error: File %1% has invalid transfer syntax", path);
        return true;
    } catch (...) {
        return false;
    }
}

bool ProbeDicomFile(const char* path, bool withProfileCheck)
{
    try {
        const std::string name = path ? path : "";
        ofConsole.setCout(&std::cout);
        ofConsole.setCerr(&std::cerr);
        if (!dcmDataDict.isDictionaryLoaded())
            ThrowDicomFileError(kDcmErrNoDictionary, "Trying to open %1%. Could not load dictionary.", name);
        CheckFileAccess(name.c_str(), kFileAccessRead);
        EnsureDictionaryVrForUnknownElements();
        DcmFileFormat file;
        // The library no longer records a failed load in the object's own
        // status, so the load's answer decides.
        bool bare = false;
        const OFCondition status = LoadDicomFileOrDataset(file, name, &bare);
        if (status.bad())
            ThrowDicomLoadFailure(name, file, status);
        // Media files are Part 10 files: meta information made up for a
        // bare data set does not count.
        if (withProfileCheck && (bare || !CheckDicomMediaProfile(name, &file)))
            ThrowDicomFileError(kDcmErrNotValidImage, "File %1% is not valid dcm image file", name);
        return true;
    } catch (...) {
        return false;
    }
}

bool CanSaveDicomImage(CImage* image)
{
    if (!image)
        return false;
    if (image->type == CImage::TypeGrey)
        return image->bytesPerPixel == 1 || image->bytesPerPixel == 2;
    if (image->type == CImage::TypeColour && image->samplesPerPixel) {
        const unsigned bytesPerSample = image->bytesPerPixel / image->samplesPerPixel;
        return bytesPerSample == 1 || bytesPerSample == 2;
    }
    return false;
}
