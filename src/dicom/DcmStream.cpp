/*
 * Moves a DICOM data set between a toolkit message, held as m_MessageId, an encoded byte stream
 * and XML. Input is loaded into the message first and output is read back from it: SetStream then
 * GetXml, or an open call, SetXml and GetStream. MessageToXml and XmlToMessage walk the elements
 * and call themselves for sequence items, while GetValueText and SetValueFromText convert single
 * values. m_TransferSyntax is shared state: it selects the stream encoding and is passed to the OW
 * word conversions. CheckStatus turns toolkit status codes into a verdict and log lines.
 */
#include "dicom/DcmStream.h"

#include <cstring>
#include <exception>
#include <filesystem>

#include "coretal/AtomicFile.h"
#include "dicom/DicomDictionary.h"
#include "dicom/DicomToolkit.h"
#include "dicom/DicomVR.h"
#include "image/dicom/DicomCharacterSet.h"
#include "settings/SystemUtils.h"
#include "settings/ValueConversions.h"

using namespace platform;

namespace {

// Values longer than this are not read ("Buffer too small").
constexpr std::size_t kValueBufferSize = 262144;
constexpr std::size_t kCreatorBufferSize = 256;
// Tags are packed with the group in the upper 16 bits and the element in the lower 16, so this one
// is (7FE0,0010).
constexpr std::uint32_t kPixelDataTag = 0x7FE00010;
constexpr std::uint32_t kTransferSyntaxTag = 0x00020010;
constexpr std::size_t kStreamChunkSize = 16384;

std::string TrimBlanks(const std::string& text)
{
    std::size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return std::string();
    std::size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

// Cuts at the end only: blanks in front of the text stay, and a text of nothing but blanks becomes
// empty.
std::string TrimRight(const std::string& text)
{
    std::size_t end = text.find_last_not_of(" \t\r\n");
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

// True for data elements of odd groups, not for the creator elements that reserve their blocks.
// 0x00091023 has group 9 and element 0x1023, so it passes; 0x00090010 is below 0x0100 and does
// not.
bool IsPrivateDataElement(std::uint32_t tag) { return (tag >> 16 & 1) != 0 && (tag & 0xFFFF) >= 0x0100; }

// A null log is allowed and drops the line, so callers can probe for a value without reporting
// anything.
void AddLine(TDcmLog* log, const std::string& line)
{
    if (log)
        log->push_back(line);
}

// Goes through the UID text because the dictionary's syntax numbers and the toolkit's codes are
// separate numberings.
int ToolkitSyntaxCode(TDicomTransferSyntax syntax) { return ToolkitTransferSyntaxFromUid(TransferSyntaxToUid(syntax)); }

// The toolkit VR code of a dictionary VR (UN when the toolkit has no name).
int DictionaryToolkitVR(TDicomVR vr) { return ToolkitVRFromName(VrToText(vr)); }

// Builds the value from its bytes, so the result does not depend on the byte order of the host. T
// must be 2, 4 or 8 bytes wide, and p must point to at least that many bytes.
template <class T>
T ReadLittleEndian(const std::uint8_t* p)
{
    typename std::conditional<sizeof(T) == 2, std::uint16_t,
                              typename std::conditional<sizeof(T) == 4, std::uint32_t, std::uint64_t>::type>::type raw =
        0;
    // Starts at the highest byte: for the bytes 34 12, raw is first 0x12 and then 0x1234.
    for (std::size_t i = sizeof(T); i-- > 0;)
        raw = static_cast<decltype(raw)>(raw << 8 | p[i]);
    T value;
    // Copies the bit pattern, which also serves float, double and signed types; a cast would
    // convert the number instead.
    std::memcpy(&value, &raw, sizeof(T));
    return value;
}

}  // namespace

// ---- TDcmGlobalBuffer ----

bool TDcmGlobalBuffer::Assign(const std::uint8_t* data, std::size_t size)
{
    try {
        m_Bytes.assign(data, data + size);
        return true;
    } catch (const std::exception&) {
        // A failed allocation leaves an empty block, not the previous content, so the caller
        // cannot mistake old bytes for the new ones.
        Free();
        return false;
    }
}

bool TDcmGlobalBuffer::Append(const std::uint8_t* data, std::size_t size)
{
    try {
        m_Bytes.insert(m_Bytes.end(), data, data + size);
        return true;
    } catch (const std::exception&) {
        // Drops the bytes collected so far as well: a block that could not grow must not pass for
        // a complete value.
        Free();
        return false;
    }
}

// An empty block gives a null pointer, so callers have to go by Size() before they read or copy.
std::uint8_t* TDcmGlobalBuffer::Lock() { return m_Bytes.empty() ? nullptr : m_Bytes.data(); }

const std::uint8_t* TDcmGlobalBuffer::Lock() const { return m_Bytes.empty() ? nullptr : m_Bytes.data(); }

// Swapping with a temporary gives the memory back; clear() would keep the capacity, which matters
// after a large image.
void TDcmGlobalBuffer::Free() { std::vector<std::uint8_t>().swap(m_Bytes); }

// ---- TDcmStream ----

TDcmStream::TDcmStream() { InitializeToolkit(); }

// The message goes first, since freeing it is itself a toolkit call and needs the library still
// loaded.
TDcmStream::~TDcmStream()
{
    FreeMessage();
    ReleaseToolkit();
}

bool TDcmStream::InitializeToolkit()
{
    try {
        if (!LoadToolkitLibrary())
            return false;
        int status = Toolkit().LibraryInitialization();
        // A library that is already initialized is released and initialized once more; the status
        // of that second call then decides the result.
        if (status == kToolkitAlreadyInitialized) {
            Toolkit().LibraryRelease();
            status = Toolkit().LibraryInitialization();
        }
        return status == kToolkitNormal;
    } catch (...) {
        return false;
    }
}

bool TDcmStream::ReleaseToolkit()
{
    Toolkit().LibraryRelease();
    return ReleaseToolkitLibrary();
}

bool TDcmStream::OpenEmptyMessage(TDicomTransferSyntax syntax)
{
    // Has to come before the assignment below, because FreeMessage() sets m_TransferSyntax back to
    // 1.
    FreeMessage();
    m_TransferSyntax = syntax;
    int id = -1;
    if (Toolkit().OpenEmptyMessage(id) != kToolkitNormal)
        return false;
    m_MessageId = id;
    // The message carries its own transfer syntax element (0002,0010). If that cannot be set, the
    // new message is freed again, so a failed open leaves m_MessageId at -1.
    if (Toolkit().SetValueFromString(m_MessageId, kTransferSyntaxTag, TransferSyntaxToUid(syntax)) != kToolkitNormal) {
        FreeMessage();
        return false;
    }
    return true;
}

// Like OpenEmptyMessage(), but the toolkit sets the message up for a service and command. Any
// message held before is freed, even when the open then fails.
bool TDcmStream::OpenMessage(TDicomTransferSyntax syntax, const std::string& serviceName, int command)
{
    FreeMessage();
    m_TransferSyntax = syntax;
    int id = -1;
    if (Toolkit().OpenMessage(id, serviceName, static_cast<std::uint16_t>(command)) != kToolkitNormal)
        return false;
    m_MessageId = id;
    int status = Toolkit().AddStandardAttribute(m_MessageId, kTransferSyntaxTag);
    // The attribute may already be part of a message opened for a service, so "exists" counts as
    // success and only the value is still to be set.
    if ((status != kToolkitNormal && status != kToolkitAttributeExists) ||
        Toolkit().SetValueFromString(m_MessageId, kTransferSyntaxTag, TransferSyntaxToUid(syntax)) != kToolkitNormal) {
        FreeMessage();
        return false;
    }
    return true;
}

// Decodes a block into the message. A message already open with the same syntax is emptied and
// used again; otherwise a new one is opened, so elements of an earlier data set do not mix with
// this one. On failure the message stays open and may hold part of the stream.
bool TDcmStream::SetStream(const TDcmGlobalBuffer& block, TDicomTransferSyntax syntax)
{
    if (m_MessageId == -1 || m_TransferSyntax != syntax) {
        if (!OpenEmptyMessage(syntax))
            return false;
    } else if (!EmptyMessage()) {
        return false;
    }
    const std::uint8_t* data = block.Lock();
    std::size_t size = block.Size();
    std::size_t position = 0;
    // The stream goes to the toolkit in staging chunks of at most 16384 bytes.
    std::vector<std::uint8_t> staging(kStreamChunkSize);
    // Called by the toolkit for one chunk after another. A block of 40000 bytes goes out as 16384,
    // 16384 and 7232 bytes, and last is set with the third. An empty block gives one chunk of size
    // 0 with last set, and the null data pointer is not touched.
    auto supplier = [&](bool firstCall, const std::uint8_t*& chunk, std::size_t& chunkSize, bool& last) {
        // Lets the toolkit start over from the beginning of the block.
        if (firstCall)
            position = 0;
        std::size_t n = std::min(kStreamChunkSize, size - position);
        if (n > 0)
            std::memcpy(staging.data(), data + position, n);
        chunk = staging.data();
        chunkSize = n;
        position += n;
        last = position >= size;
        return static_cast<int>(kToolkitNormal);
    };
    std::uint32_t errorTag = 0;
    int status = Toolkit().StreamToMessage(m_MessageId, 0, 0xFFFFFFFF, ToolkitSyntaxCode(syntax), errorTag, supplier);
    block.Unlock();
    return status == kToolkitNormal;
}

// Finds the syntax by trial: code 2 first, then the others in ascending order, until the toolkit
// accepts the block. Each attempt changes the syntax, so SetStream() opens a fresh message and
// nothing from a failed attempt is left in it. After success m_TransferSyntax holds the syntax
// that worked.
bool TDcmStream::SetStreamAnySyntax(const TDcmGlobalBuffer& block)
{
    if (SetStream(block, 2))
        return true;
    for (TDicomTransferSyntax syntax = 1; syntax < kDicomTransferSyntaxCount; ++syntax) {
        if (syntax == 2)
            continue;
        if (SetStream(block, syntax))
            return true;
    }
    return false;
}

// Encodes the message in two passes: the toolkit first announces the length, then delivers the
// bytes into a block of exactly that size. On every failure the block is left empty.
bool TDcmStream::GetStream(TDcmGlobalBuffer& block)
{
    block.Free();
    try {
        int code = ToolkitSyntaxCode(m_TransferSyntax);
        if (code == 0)
            code = 100;
        std::uint32_t length = 0;
        if (Toolkit().GetStreamLength(m_MessageId, 0, 0xFFFFFFFF, length, code) != kToolkitNormal)
            return false;
        std::vector<std::uint8_t>& bytes = block.Bytes();
        bytes.resize(length);
        std::size_t position = 0;
        bool overflow = false;
        // The toolkit's chunks are copied at the write position; a stream
        // longer than the length it announced fails instead of overrunning.
        auto receiver = [&](const std::uint8_t* chunk, std::size_t size, bool first) {
            if (first)
                position = 0;
            // Written as a subtraction because position never exceeds bytes.size(), whereas
            // position + size could wrap. With 100 bytes announced and 90 written, a chunk of 20
            // is refused since 20 > 10.
            if (size > bytes.size() - position) {
                overflow = true;
                return static_cast<int>(kToolkitCallbackError);
            }
            if (size > 0)
                std::memcpy(bytes.data() + position, chunk, size);
            position += size;
            return static_cast<int>(kToolkitNormal);
        };
        int status = Toolkit().MessageToStream(m_MessageId, 0, 0xFFFFFFFF, code, receiver);
        // A stream shorter than announced fails too; otherwise the block would end in the zero
        // bytes that resize() put there.
        if (status != kToolkitNormal || overflow || position != bytes.size()) {
            block.Free();
            return false;
        }
        return true;
    } catch (...) {
        block.Free();
        return false;
    }
}

bool TDcmStream::SaveToFile(const std::string& fileName)
{
    TDcmGlobalBuffer block;
    try {
        // The whole stream is encoded in memory before the disk is touched, so a failed encoding
        // leaves an existing file as it was.
        if (!GetStream(block))
            return false;
        std::filesystem::path path(fileName);
        // A bare file name has no parent path, so there is no directory to create.
        if (path.has_parent_path() && !ForceDirectoryPath(path.parent_path().string()))
            return false;
        SaveFileAtomically(fileName, std::string(block.Bytes().begin(), block.Bytes().end()));
        return true;
    } catch (...) {
        return false;
    }
}

// A false result can still come with XML: elements that failed are left out and the others are
// returned, with the reasons in the log. Only an exception leaves xml empty.
bool TDcmStream::GetXml(std::string& xml, bool skipPixelData, TDcmLog* log)
{
    xml.clear();
    try {
        TDcmXmlInfo info;
        bool result = MessageToXml(&info, m_MessageId, log, skipPixelData);
        xml = info.GetXml();
        return result;
    } catch (...) {
        xml.clear();
        return false;
    }
}

// Replaces the content of the open message with the data set in the XML. The message must have
// been opened before, since this method does not create one.
bool TDcmStream::SetXml(const std::string& xml, TDcmLog* log)
{
    try {
        EmptyMessage();
        TDcmXmlInfo info(xml);
        bool result = XmlToMessage(&info, m_MessageId, log);
        // Runs after all values are set, because it works on the texts of the complete message. A
        // toolkit that reports "not loaded" here is passed over; other failures are reported under
        // (0008,0005), the character set element.
        const int status = Toolkit().EncodeMessageTexts(m_MessageId);
        if (status != kToolkitNotLoaded && !CheckStatus(log, status, "", TDicomTag(0x0008, 0x0005), m_MessageId))
            result = false;
        return result;
    } catch (...) {
        return false;
    }
}

// Can be called at any time: with no message open it does nothing and succeeds.
bool TDcmStream::FreeMessage()
{
    if (m_MessageId == -1)
        return true;
    int id = m_MessageId;
    int status = Toolkit().FreeMessage(id);
    // The id is forgotten even if the toolkit failed to free it, so that it is not used or freed a
    // second time.
    m_MessageId = -1;
    m_TransferSyntax = 1;
    return status == kToolkitNormal;
}

bool TDcmStream::EmptyMessage()
{
    if (m_MessageId == -1)
        return false;
    return Toolkit().EmptyMessage(m_MessageId) == kToolkitNormal;
}

// Sorts a toolkit status into accepted or failed and logs everything but the silent successes.
// True does not mean kToolkitNormal: warnings and the statuses that end a value or attribute loop
// are accepted too, so callers that need a value also compare the status itself. valueText and
// messageId serve only the log line.
bool TDcmStream::CheckStatus(TDcmLog* log, int status, const std::string& valueText, TDicomTag tag, int messageId)
{
    const std::string tagText = DicomTagToStr(tag);
    switch (status) {
    case 1:
    case 4017:
    case 4049:
    case 4062:
    case 4063:
    case 4071:
        return true;
    case 4027:
        AddLine(log, "WARNING: Invalid characters in value - tag=" + tagText + " / value=" + valueText);
        return true;
    case 4045:
        AddLine(log, "WARNING: Invalid value for value representation - tag=" + tagText + " / value=" + valueText);
        return true;
    case 4005:
        AddLine(log, "ERROR: Buffer too small - tag=" + tagText);
        return false;
    case 4006:
        AddLine(log, "ERROR: Error in callback function - tag=" + tagText);
        return false;
    case 4008:
        AddLine(log, "ERROR: Uneven callback data size - tag=" + tagText);
        return false;
    case 4009:
        AddLine(log, "ERROR: Invalid callback parameter - tag=" + tagText);
        return false;
    case 4010:
        AddLine(log,
                "ERROR: Callback function is registered. Get to/set from function is not allowed - tag=" + tagText);
        return false;
    case 4022:
        AddLine(log, "ERROR: Incompatible value representation - tag=" + tagText + " / value=" + valueText);
        return false;
    case 4029:
        AddLine(log, "ERROR: Invalid data type - tag=" + tagText);
        return false;
    case 4031:
        AddLine(log, "ERROR: Invalid private group number - tag=" + tagText);
        return false;
    case 4037:
        AddLine(log, "ERROR: Invalid message id - id=" + std::to_string(messageId));
        return false;
    case 4043:
        AddLine(log, "ERROR: Invalid tag - tag=" + tagText);
        return false;
    case 4047:
        AddLine(log, "ERROR: Invalid value representation - tag=" + tagText);
        return false;
    case 4067:
        AddLine(log, "ERROR: Unknown private block id - tag=" + tagText);
        return false;
    case 4070:
        AddLine(log, "ERROR: NULL parameter in function call - tag=" + tagText);
        return false;
    case 4078:
        AddLine(log, "ERROR: Merge system error");
        return false;
    case 4080:
        AddLine(log, "ERROR: Temporary file could not be written or read - tag=" + tagText);
        return false;
    case 4083:
        AddLine(log, "ERROR: Too many private blocks - tag=" + tagText);
        return false;
    case 4092:
        AddLine(log, "ERROR: Value out of range - tag=" + tagText + " / value=" + valueText);
        return false;
    // A status not listed above counts as an error, so a new code has to be added to one of the
    // accepted cases before it can pass.
    default: {
        std::string line = "ERROR: Unknown result from Merge - status=" + std::to_string(status);
        if (tag.Packed() != 0)
            line += " / tag=" + tagText;
        AddLine(log, line);
        return false;
    }
    }
}

// Replaces an unknown VR by the dictionary's, but only for even groups. In odd groups the meaning
// of a tag depends on its private creator, which is not known here, so UN stays and GetValueText()
// decodes the raw bytes with the creator at hand.
int TDcmStream::ResolveVR(int vr, std::uint32_t tag)
{
    int code = ToolkitVRFromName(ToolkitVRToName(vr));
    if (code == kToolkitVR_UN && ((tag >> 16) & 1) == 0) {
        TDicomVR dictionaryVR = vrUN;
        GetDefaultDcmDictionary().GetTagVR(TDicomTag(tag), dictionaryVR);
        code = DictionaryToolkitVR(dictionaryVR);
    }
    return code;
}

// An item without its own (0008,0005) uses the character set of the data set around it. One that
// has the element but cannot be read gives an empty text, not the inherited set.
std::string TDcmStream::ItemCharacterSet(int id, const std::string& inheritedCharset)
{
    constexpr std::uint32_t kCharsetTag = 0x00080005;
    int vr = 0;
    int count = 0;
    if (Toolkit().GetAttributeInfo(id, kCharsetTag, vr, count) != kToolkitNormal)
        return inheritedCharset;
    std::string text;
    // The VR is fixed to CS so the value is read as strings, with several values joined by
    // backslashes. No log is passed, because the element walk reads this element again and reports
    // problems there.
    vr = kToolkitVR_CS;
    if (!GetValueText(id, kCharsetTag, vr, text, nullptr))
        return std::string();
    return text;
}

// Writes the elements of message or item id at the current position of the XML cursor. A failed
// element makes the result false but does not stop the walk, so one bad value does not cost the
// rest of the data set.
bool TDcmStream::MessageToXml(TDcmXmlInfo* xml, int id, TDcmLog* log, bool skipPixelData,
                              const std::string& inheritedCharset)
{
    const std::string charset = ItemCharacterSet(id, inheritedCharset);
    std::uint32_t tag = 0;
    int vr = 0;
    int count = 0;
    int status = Toolkit().GetFirstAttribute(id, tag, vr, count);
    vr = ResolveVR(vr, tag);
    // For a message without attributes the walk ends here, and the verdict tells whether that
    // status is acceptable or an error.
    bool verdict = CheckStatus(log, status, "", TDicomTag(), id);
    if (status != kToolkitNormal)
        return verdict;
    bool result = true;
    while (status == kToolkitNormal) {
        if (skipPixelData && tag == kPixelDataTag) {
            // left out
        } else if (vr == kToolkitVR_SQ) {
            TDicomTag sequenceTag(tag);
            xml->OpenSequence(true, sequenceTag);
            int itemId = 0;
            int itemStatus = Toolkit().GetValueToInt(id, tag, itemId);
            if (!CheckStatus(log, itemStatus, std::to_string(itemId), sequenceTag, id))
                result = false;
            while (itemStatus == kToolkitNormal) {
                xml->AddItem();
                // The item's own id is walked with this level's character set as the default.
                // CloseItem() follows even after a failure, which brings the cursor back to the
                // level where the next item belongs.
                if (!MessageToXml(xml, itemId, log, skipPixelData, charset))
                    result = false;
                xml->CloseItem();
                // The loop ends at the first status other than normal; the check below tells the
                // regular end of the items from a real error.
                itemStatus = Toolkit().GetNextValueToInt(id, tag, itemId);
                if (!CheckStatus(log, itemStatus, std::to_string(itemId), sequenceTag, id))
                    result = false;
            }
            xml->CloseSequence();
        } else {
            std::string text;
            // A copy, because GetValueText() changes it when it decodes a UN value: the XML then
            // records the VR that the text was really formatted with.
            int valueVR = vr;
            if (GetValueText(id, tag, valueVR, text, log)) {
                const DcmEVR textVR = DcmVR(ToolkitVRToName(valueVR).c_str()).getEVR();
                // Only VRs subject to the character set are converted to UTF-8; numbers, UIDs, hex
                // text and the like are left alone.
                if (IsDicomCharacterSetVR(textVR))
                    text = DicomTextToUtf8(std::move(text), charset, textVR);
                xml->SetTagValue(text, TDicomTag(tag));
                xml->SetTagVR(ToolkitVRToName(valueVR), TDicomTag(tag));
            } else {
                result = false;
            }
        }
        status = Toolkit().GetNextAttribute(id, tag, vr, count);
        vr = ResolveVR(vr, tag);
        if (!CheckStatus(log, status, "", TDicomTag(), id))
            result = false;
    }
    return result;
}

std::string TDcmStream::GetPrivateCreator(int id, std::uint32_t tag, TDcmLog* log)
{
    // The upper byte of the element number names the block, and the creator is stored under that
    // number: 0x00091023 gives 0x00090010.
    std::uint32_t creatorTag = (tag & 0xFFFF0000u) | ((tag & 0xFFFF) >> 8);
    std::string creator;
    int status = Toolkit().GetValueToString(id, creatorTag, kCreatorBufferSize, creator);
    // An empty creator element can pass the check without being normal, so both tests are needed
    // before the text is used.
    if (!CheckStatus(log, status, "", TDicomTag(creatorTag), id) || status != kToolkitNormal)
        return std::string();
    return TrimBlanks(creator);
}

// Reads all values of an element as one text. OB and OW become hex text, UN is decoded by its
// dictionary VR, and the rest is read value by value and joined with backslashes. For UN, vr is
// changed to the VR found. An empty element succeeds with an empty text.
bool TDcmStream::GetValueText(int id, std::uint32_t tag, int& vr, std::string& text, TDcmLog* log)
{
    text.clear();
    const TDicomTag dicomTag(tag);
    const bool isPrivate = IsPrivateDataElement(tag);
    std::string creator;
    const std::uint16_t group = static_cast<std::uint16_t>(tag >> 16);
    // Private elements are addressed by creator, group and the low byte alone, for example 0x23 of
    // 0x1023; the creator stands in for the block number.
    const std::uint8_t element = static_cast<std::uint8_t>(tag & 0xFF);
    if (isPrivate)
        creator = GetPrivateCreator(id, tag, log);
    DicomToolkit& toolkit = Toolkit();

    if (vr == kToolkitVR_OB || vr == kToolkitVR_OW) {
        TDcmGlobalBuffer buffer;
        bool allocated = true;
        // Collects the chunks; the first one replaces the content, so a repeated start does not
        // double the data. Running out of memory is also kept in allocated, so the read fails
        // whatever status the toolkit makes of the callback's return value.
        auto receiver = [&](const std::uint8_t* data, std::size_t size, bool first, bool) {
            bool ok = first ? buffer.Assign(data, size) : buffer.Append(data, size);
            if (!ok)
                allocated = false;
            return ok ? static_cast<int>(kToolkitNormal) : static_cast<int>(kToolkitCannotAllocate);
        };
        int status = isPrivate ? toolkit.GetPrivateValueToFunction(id, creator, group, element, receiver)
                               : toolkit.GetValueToFunction(id, tag, receiver);
        if (!CheckStatus(log, status, "", dicomTag, id) || !allocated)
            return false;
        // Other accepted statuses bring no usable data, so the text stays empty and the read still
        // succeeds.
        if (status == kToolkitNormal) {
            const std::uint8_t* data = buffer.Lock();
            if (vr == kToolkitVR_OB) {
                DcmBytesToHexText(data, buffer.Size(), text);
            } else {
                std::vector<std::uint16_t> words(buffer.Size() / 2);
                if (!words.empty())
                    std::memcpy(words.data(), data, words.size() * 2);
                DcmWordsToHexText(words.data(), words.size(), text, m_TransferSyntax);
            }
        }
        return true;
    }

    if (vr == kToolkitVR_UN) {
        std::string bytes;
        // The bytes are fetched unconverted, because the toolkit does not know how to format them;
        // a value above the buffer size ends in an error status.
        int status = toolkit.GetValueToBuffer(id, tag, kValueBufferSize, bytes);
        if (!CheckStatus(log, status, "", dicomTag, id))
            return false;
        return DecodeRawValue(bytes, tag, creator, vr, text);
    }

    // AT and the string values: first value, then the next ones.
    for (bool first = true;; first = false) {
        int status = 0;
        std::string value;
        // AT values are numbers made of group and element, so they are fetched as 32-bit integers
        // and formatted here.
        if (vr == kToolkitVR_AT) {
            std::uint32_t number = 0;
            if (isPrivate)
                status = first ? toolkit.GetPrivateValueToULongInt(id, creator, group, element, number)
                               : toolkit.GetNextPrivateValueToULongInt(id, creator, group, element, number);
            else
                status = first ? toolkit.GetValueToULongInt(id, tag, number)
                               : toolkit.GetNextValueToULongInt(id, tag, number);
            if (status == kToolkitNormal)
                value = FormatAtValue(number);
        } else {
            if (isPrivate)
                status =
                    first ? toolkit.GetPrivateValueToString(id, creator, group, element, kValueBufferSize, value)
                          : toolkit.GetNextPrivateValueToString(id, creator, group, element, kValueBufferSize, value);
            else
                status = first ? toolkit.GetValueToString(id, tag, kValueBufferSize, value)
                               : toolkit.GetNextValueToString(id, tag, kValueBufferSize, value);
        }
        if (!CheckStatus(log, status, value, dicomTag, id))
            return false;
        // The separator goes in front of every value but the first: the values A, B and C give
        // A\B\C.
        if (status == kToolkitNormal) {
            if (!first)
                text += '\\';
            text += value;
        } else if (status == kToolkitEmptyValue || status == kToolkitNullValue) {
            if (!first)
                text += '\\';
            // An empty or null value ends the reading. As the first value it leaves the text
            // empty.
            return true;
        } else if (status == kToolkitNoMoreValues) {
            return true;
        }
    }
}

// Formats raw bytes by the VR the dictionary gives for the tag, looked up with the creator for odd
// groups. Numbers are read as little endian. It fails with an empty text if the bytes do not fit
// the VR.
bool TDcmStream::DecodeRawValue(const std::string& bytes, std::uint32_t tag, const std::string& creator, int& vr,
                                std::string& text)
{
    text.clear();
    TDicomVR dictionaryVR = vrUN;
    if (((tag >> 16) & 1) == 0)
        GetDefaultDcmDictionary().GetTagVR(TDicomTag(tag), dictionaryVR);
    else
        GetDefaultDcmDictionary().GetPrivateTagVR(TDicomPrivateTag(tag, creator), dictionaryVR);
    const int code = DictionaryToolkitVR(dictionaryVR);
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const std::size_t size = bytes.size();

    // Cuts the bytes into fields of the given width and joins the formatted fields. For US with
    // width 2, the bytes 01 00 02 00 become 1\2. No bytes at all is a valid empty value.
    auto numbers = [&](std::size_t width, auto format) {
        // A partial number at the end rejects the whole value: 6 bytes cannot be a list of 4-byte
        // numbers.
        if (size % width != 0)
            return false;
        for (std::size_t pos = 0; pos < size; pos += width) {
            std::string value;
            if (!format(data + pos, value))
                continue;
            if (!text.empty() || pos > 0)
                text += '\\';
            text += value;
        }
        return true;
    };

    bool ok = false;
    switch (code) {
    case kToolkitVR_AE:
    case kToolkitVR_AS:
    case kToolkitVR_CS:
    case kToolkitVR_DA:
    case kToolkitVR_DS:
    case kToolkitVR_DT:
    case kToolkitVR_IS:
    case kToolkitVR_LO:
    case kToolkitVR_LT:
    case kToolkitVR_PN:
    case kToolkitVR_SH:
    case kToolkitVR_ST:
    case kToolkitVR_TM:
    case kToolkitVR_UI:
        // Stops at the first NUL byte, which removes the padding that brings a UID to an even
        // length: 1.2 followed by a NUL gives 1.2.
        text.assign(bytes.c_str());
        ok = true;
        break;
    case kToolkitVR_AT:
        ok = numbers(4, [](const std::uint8_t* p, std::string& value) {
            // An AT value is two 16-bit numbers, group first, each little endian on its own. The
            // bytes 08 00 05 00 give 0x00080005; read as one 32-bit number they would give
            // 0x00050008.
            std::uint32_t groupValue = ReadLittleEndian<std::uint16_t>(p);
            std::uint32_t elementValue = ReadLittleEndian<std::uint16_t>(p + 2);
            value = FormatAtValue(groupValue << 16 | elementValue);
            return true;
        });
        break;
    case kToolkitVR_FL:
        ok = numbers(4, [](const std::uint8_t* p, std::string& value) {
            return FloatToPlainText(value, -1, false, ReadLittleEndian<float>(p));
        });
        break;
    case kToolkitVR_FD:
        ok = numbers(8, [](const std::uint8_t* p, std::string& value) {
            return FloatToPlainText(value, -1, false, ReadLittleEndian<double>(p));
        });
        break;
    case kToolkitVR_SS:
        ok = numbers(2, [](const std::uint8_t* p, std::string& value) {
            value = std::to_string(ReadLittleEndian<std::int16_t>(p));
            return true;
        });
        break;
    case kToolkitVR_SL:
        ok = numbers(4, [](const std::uint8_t* p, std::string& value) {
            value = std::to_string(ReadLittleEndian<std::int32_t>(p));
            return true;
        });
        break;
    case kToolkitVR_US:
        ok = numbers(2, [](const std::uint8_t* p, std::string& value) {
            value = std::to_string(ReadLittleEndian<std::uint16_t>(p));
            return true;
        });
        break;
    case kToolkitVR_UL:
        ok = numbers(4, [](const std::uint8_t* p, std::string& value) {
            value = std::to_string(ReadLittleEndian<std::uint32_t>(p));
            return true;
        });
        break;
    case kToolkitVR_OB:
    case kToolkitVR_UN:
        // The size test accepts an empty value even when the hex conversion reports failure for
        // it.
        ok = DcmBytesToHexText(data, size, text) || size == 0;
        break;
    case kToolkitVR_OW: {
        std::vector<std::uint16_t> words(size / 2);
        for (std::size_t i = 0; i < words.size(); ++i)
            words[i] = ReadLittleEndian<std::uint16_t>(data + 2 * i);
        ok = DcmWordsToHexText(words.data(), words.size(), text, m_TransferSyntax) || words.empty();
        break;
    }
    default:
        ok = false;
        break;
    }
    if (!ok) {
        text.clear();
        return false;
    }
    // Set only after the conversion succeeded, so a caller whose read fails keeps the VR it passed
    // in.
    if (vr == kToolkitVR_UN)
        vr = code;
    return true;
}

// Reports the VR the message now holds for the attribute, resolved as in the element walk. If the
// attribute is not there, vr keeps its value.
bool TDcmStream::GetAttributeVR(int id, std::uint32_t tag, int& vr)
{
    int count = 0;
    int toolkitVR = 0;
    if (Toolkit().GetAttributeInfo(id, tag, toolkitVR, count) != kToolkitNormal)
        return false;
    vr = ResolveVR(toolkitVR, tag);
    return true;
}

// Adds a private attribute and, where needed, the block it belongs to. Only the creator, the group
// and the low byte of the element are sent, so the block number in the XML tag, 0x10 in 0x1023,
// plays no part in the call.
bool TDcmStream::AddPrivateAttribute(const TDcmElementInfo& info, int vr, int id, TDcmLog* log)
{
    const std::string& creator = info.PrivateTag.creator;
    if (creator.empty()) {
        AddLine(log, "ERROR: Private group name not specified - tag=" + DicomTagToStr(info.Tag));
        return false;
    }
    const std::uint16_t group = info.Tag.group;
    const std::uint8_t element = static_cast<std::uint8_t>(info.Tag.element & 0xFF);
    int status = Toolkit().AddPrivateAttribute(id, creator, group, element, vr);
    // The first element of a creator meets no block yet. The block is then reserved and the add
    // repeated once; later elements of the same creator find it in place.
    if (status == kToolkitUnknownPrivateBlock) {
        int blockStatus = Toolkit().AddPrivateBlock(id, creator, group);
        if (!CheckStatus(log, blockStatus, creator, info.Tag, id) || blockStatus != kToolkitNormal)
            return false;
        status = Toolkit().AddPrivateAttribute(id, creator, group, element, vr);
    }
    return CheckStatus(log, status, "", info.Tag, id);
}

// The counterpart of GetValueText(): splits the text at backslashes and sets the values one by
// one, or decodes hex text for the binary VRs. The attribute must already have been added to
// message id. A value that is refused does not stop the ones after it.
bool TDcmStream::SetValueFromText(int id, int vr, TDcmLog* log, const std::string& text, const TDcmElementInfo& info)
{
    DicomToolkit& toolkit = Toolkit();
    const std::uint32_t tag = info.Tag.Packed();
    const bool isPrivate = IsPrivateDataElement(tag);
    const std::string& creator = info.PrivateTag.creator;
    const std::uint16_t group = info.Tag.group;
    const std::uint8_t element = static_cast<std::uint8_t>(info.Tag.element & 0xFF);

    auto setString = [&](const std::string& value, bool next) {
        if (isPrivate)
            return next ? toolkit.SetNextPrivateValueFromString(id, creator, group, element, value)
                        : toolkit.SetPrivateValueFromString(id, creator, group, element, value);
        return next ? toolkit.SetNextValueFromString(id, tag, value) : toolkit.SetValueFromString(id, tag, value);
    };
    auto setULong = [&](std::uint32_t value, bool next) {
        if (isPrivate)
            return next ? toolkit.SetNextPrivateValueFromULongInt(id, creator, group, element, value)
                        : toolkit.SetPrivateValueFromULongInt(id, creator, group, element, value);
        return next ? toolkit.SetNextValueFromULongInt(id, tag, value) : toolkit.SetValueFromULongInt(id, tag, value);
    };

    switch (vr) {
    case kToolkitVR_AT: {
        // A value that does not parse is reported and not sent; the result
        // is then false, since the message lacks a value of the data set.
        bool result = true;
        if (text.find('\\') == std::string::npos) {
            std::uint32_t value = 0;
            if (ParseAtValue(text, value))
                return CheckStatus(log, setULong(value, false), text, info.Tag, id);
            // Called only for its log line; the failure itself comes from the return below.
            CheckStatus(log, kToolkitInvalidValueForVR, text, info.Tag, id);
            return false;
        }
        std::vector<std::string> fields;
        SplitString(text, "\\", &fields);
        for (const std::string& field : fields) {
            std::uint32_t value = 0;
            if (ParseAtValue(field, value)) {
                if (!CheckStatus(log, setULong(value, true), field, info.Tag, id))
                    result = false;
            } else {
                CheckStatus(log, kToolkitInvalidValueForVR, field, info.Tag, id);
                result = false;
            }
        }
        return result;
    }
    case kToolkitVR_OB:
    case kToolkitVR_OW:
    case kToolkitVR_UN: {
        TDcmGlobalBuffer buffer;
        bool decoded = false;
        if (vr == kToolkitVR_OW) {
            std::vector<std::uint16_t> words;
            // Uses the same transfer syntax as the conversion to hex text, so that words keep
            // their byte order on the way to XML and back.
            decoded = DcmHexTextToWords(text, words, m_TransferSyntax);
            if (decoded)
                decoded = buffer.Assign(reinterpret_cast<const std::uint8_t*>(words.data()), words.size() * 2);
        } else {
            std::vector<std::uint8_t> bytes;
            decoded = DcmHexTextToBytes(text, bytes);
            if (decoded)
                decoded = buffer.Assign(bytes.data(), bytes.size());
        }
        if (!decoded) {
            AddLine(log, "ERROR: Failed to decode binary data - tag=" + DicomTagToStr(info.Tag));
            return false;
        }
        // Hands over the whole value in a single chunk. It points into buffer, which therefore has
        // to live until the set call has returned.
        auto supplier = [&](bool, const std::uint8_t*& data, std::size_t& size, bool& last) {
            data = buffer.Lock();
            size = buffer.Size();
            last = true;
            return static_cast<int>(kToolkitNormal);
        };
        int status = isPrivate ? toolkit.SetPrivateValueFromFunction(id, creator, group, element, supplier)
                               : toolkit.SetValueFromFunction(id, tag, supplier);
        buffer.Free();
        return CheckStatus(log, status, "", info.Tag, id);
    }
    default:
        break;
    }

    std::string value = text;
    // Trailing blanks are padding in a number given as text and are cut; for the other VRs the
    // text is sent as it stands.
    if (vr == kToolkitVR_SS || vr == kToolkitVR_US || vr == kToolkitVR_SL || vr == kToolkitVR_UL ||
        vr == kToolkitVR_FL || vr == kToolkitVR_FD)
        value = TrimRight(value);
    // A single value, the empty text included, goes through the plain set call. With several,
    // every field uses the "next" form, the first one too.
    if (value.find('\\') == std::string::npos)
        return CheckStatus(log, setString(value, false), value, info.Tag, id);
    std::vector<std::string> fields;
    SplitString(value, "\\", &fields);
    bool result = true;
    for (const std::string& field : fields) {
        // An empty field is sent as one blank, so it still takes its place and the fields behind
        // it do not move up.
        const std::string sent = field.empty() ? std::string(" ") : field;
        if (!CheckStatus(log, setString(sent, true), sent, info.Tag, id))
            result = false;
    }
    return result;
}

// Writes the elements at the current level of the XML cursor into message or item id. Errors are
// logged and make the result false, but the remaining elements are still written, so a false
// result can leave a partly filled message.
bool TDcmStream::XmlToMessage(TDcmXmlInfo* xml, int id, TDcmLog* log)
{
    DicomToolkit& toolkit = Toolkit();
    bool result = true;
    const int count = xml->GetElementCount();
    for (int index = 0; index < count; ++index) {
        TDcmElementInfo info;
        if (!xml->GetElementInfo(index, info)) {
            AddLine(log, "ERROR: Element not found - index=" + std::to_string(index));
            result = false;
            continue;
        }
        const std::uint32_t tag = info.Tag.Packed();
        const bool evenGroup = (info.Tag.group & 1) == 0;
        std::string name;
        if (info.Kind == detTag) {
            const std::string value = xml->GetTagValue(info.Tag);
            int vr;
            // The dictionary allows two VRs for these elements, while the toolkit needs one: US
            // and OB are the starting choice. For a standard tag known to the toolkit, the VR of
            // the added attribute replaces it further down.
            if (info.VR == vrUS_SS)
                vr = kToolkitVR_US;
            else if (info.VR == vrOB_OW)
                vr = kToolkitVR_OB;
            else
                vr = ToolkitVRFromName(xml->GetTagVR(info.Tag));
            // With no usable VR in the XML the dictionary decides, by creator for private data
            // elements and by tag for the others.
            if (vr == kToolkitVR_UN) {
                TDicomVR dictionaryVR = vrUN;
                if (info.IsPrivate && info.Tag.element > 0x00FF)
                    GetDefaultDcmDictionary().GetPrivateTagVR(info.PrivateTag, dictionaryVR);
                else
                    GetDefaultDcmDictionary().GetTagVR(info.Tag, dictionaryVR);
                vr = DictionaryToolkitVR(dictionaryVR);
            }
            const bool known = toolkit.GetTagInfo(tag, name) != kToolkitInvalidTag;
            if (evenGroup) {
                int status =
                    known ? toolkit.AddStandardAttribute(id, tag) : toolkit.AddNonstandardAttribute(id, tag, vr);
                // An attribute that is already there is simply given its value.
                if (status == kToolkitNormal || status == kToolkitAttributeExists) {
                    int writeVR = vr;
                    // The toolkit fixes the VR of attributes it knows, so the value is converted
                    // for that VR and not for the one in the XML.
                    if (known && !GetAttributeVR(id, tag, writeVR)) {
                        result = false;
                        continue;
                    }
                    if (!SetValueFromText(id, writeVR, log, value, info))
                        result = false;
                } else {
                    if (status == kToolkitInvalidMessageId)
                        AddLine(log, "ERROR: Invalid message id - id=" + std::to_string(id));
                    else if (status == kToolkitInvalidTag)
                        AddLine(log, "ERROR: Invalid tag - tag=" + DicomTagToStr(info.Tag));
                    else
                        AddLine(log, "ERROR: Failed to add attribute - tag=" + DicomTagToStr(info.Tag));
                    result = false;
                }
            } else if (info.Tag.element > 0x00FF) {
                // The order matters: the value can be set only once the attribute and its block
                // exist.
                if (!AddPrivateAttribute(info, vr, id, log) || !SetValueFromText(id, vr, log, value, info))
                    result = false;
            }
            // Private creators and group lengths are not sent on their own.
        } else if (info.Kind == detSequence && evenGroup) {
            const bool known = toolkit.GetTagInfo(tag, name) != kToolkitInvalidTag;
            int status =
                known ? toolkit.AddStandardAttribute(id, tag) : toolkit.AddNonstandardAttribute(id, tag, kToolkitVR_SQ);
            if (status != kToolkitNormal && status != kToolkitAttributeExists) {
                if (status == kToolkitInvalidMessageId)
                    AddLine(log, "ERROR: Invalid message id - id=" + std::to_string(id));
                else if (status == kToolkitInvalidTag)
                    AddLine(log, "ERROR: Invalid tag - tag=" + DicomTagToStr(info.Tag));
                else
                    AddLine(log, "ERROR: Failed to add attribute - tag=" + DicomTagToStr(info.Tag));
                result = false;
                continue;
            }
            // Moves the cursor into the sequence. If that fails there is nothing to close, so the
            // loop goes straight to the next element.
            if (!xml->OpenSequence(false, info.Tag)) {
                AddLine(log, "ERROR: Sequence not found from xml - tag=" + DicomTagToStr(info.Tag));
                result = false;
                continue;
            }
            // The argument is false for the first item and true for those after it. CloseItem()
            // runs for every opened item, whether or not the toolkit took it.
            for (bool first = true; xml->OpenNextItem(!first); first = false) {
                int itemId = 0;
                if (toolkit.OpenItem(itemId, "Item") != kToolkitNormal) {
                    AddLine(log, "ERROR: Failed to open a new item - tag=" + DicomTagToStr(info.Tag));
                    result = false;
                } else {
                    // The item is attached to its sequence before it is filled. If filling then
                    // fails, it stays in the message with the elements that were accepted.
                    int status2 = toolkit.SetNextValueFromInt(id, tag, itemId);
                    if (CheckStatus(log, status2, std::to_string(itemId), info.Tag, id)) {
                        if (!XmlToMessage(xml, itemId, log))
                            result = false;
                    } else {
                        result = false;
                        // An item that was not attached belongs to no sequence, so it has to be
                        // freed here.
                        toolkit.FreeItem(itemId);
                    }
                }
                xml->CloseItem();
            }
            xml->CloseSequence();
        }
    }
    return result;
}
