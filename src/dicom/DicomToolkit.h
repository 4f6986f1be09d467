#pragma once
// The DICOM toolkit binding: messages (one data set each, addressed by an
// integer id), their items, attributes by tag (standard, non-standard and
// private ones in creator blocks), the attribute walk, the conversion of a
// message to and from a byte stream and the tag names of the data
// dictionary. Every call answers a toolkit status: 1 is success,
// kToolkitNotLoaded (4096) means that no toolkit is loaded; the other numbers
// are listed below.
//
// The toolkit is DCMTK, linked into the program: "loading" only counts the
// users and makes the DCMTK toolkit the one the calls reach. Tests install a
// factory of their own (the null toolkit answers 4096 to everything, so the
// path of an unavailable toolkit can be taken on purpose).
//
// A stream is the data set alone in the message's transfer syntax: no
// preamble, no file meta information (the group 0002 attributes that the
// message keeps are not streamed).
//
// All of it is process-wide state used from one thread at a time.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {

// ---- Status numbers ----
enum : int {
    kToolkitNormal = 1,
    kToolkitBufferTooSmall = 4005,
    kToolkitCallbackError = 4006,
    kToolkitCallbackUnevenSize = 4008,
    kToolkitCallbackBadParameter = 4009,
    kToolkitCallbackRegistered = 4010,
    kToolkitCannotAllocate = 4011,
    kToolkitEmptyValue = 4017,
    kToolkitIncompatibleVR = 4022,
    kToolkitInvalidCharacters = 4027,
    kToolkitInvalidDataType = 4029,
    kToolkitInvalidPrivateGroup = 4031,
    kToolkitInvalidMessageId = 4037,
    kToolkitInvalidTag = 4043,
    kToolkitInvalidValueForVR = 4045,
    kToolkitInvalidVR = 4047,
    kToolkitEndOfAttributes = 4049,
    kToolkitEmptyMessage = 4062,
    kToolkitNoMoreValues = 4063,
    kToolkitUnknownPrivateBlock = 4067,
    kToolkitNullParameter = 4070,
    kToolkitNullValue = 4071,
    kToolkitSystemError = 4078,
    kToolkitAttributeExists = 4079,
    kToolkitTempFileError = 4080,
    kToolkitTooManyBlocks = 4083,
    kToolkitValueOutOfRange = 4092,
    kToolkitAlreadyInitialized = 4095,
    kToolkitNotLoaded = 4096,
};

// ---- Toolkit VR codes (the toolkit's own numbering) ----
// 0 AE, 1 AS, 2 CS, 3 DA, 4 DS, 5 DT, 6 IS, 7 LO, 8 LT, 9 PN, 10 SH, 11 ST,
// 12 TM, 14 UI, 15 SS, 16 US, 17 AT, 18 SL, 19 UL, 20 FL, 21 FD, 22 UN, 23 OB,
// 24 OW, 26 SQ. Codes 13, 25 and any other read as "UN".
enum : int {
    kToolkitVR_AE = 0,
    kToolkitVR_AS = 1,
    kToolkitVR_CS = 2,
    kToolkitVR_DA = 3,
    kToolkitVR_DS = 4,
    kToolkitVR_DT = 5,
    kToolkitVR_IS = 6,
    kToolkitVR_LO = 7,
    kToolkitVR_LT = 8,
    kToolkitVR_PN = 9,
    kToolkitVR_SH = 10,
    kToolkitVR_ST = 11,
    kToolkitVR_TM = 12,
    kToolkitVR_UI = 14,
    kToolkitVR_SS = 15,
    kToolkitVR_US = 16,
    kToolkitVR_AT = 17,
    kToolkitVR_SL = 18,
    kToolkitVR_UL = 19,
    kToolkitVR_FL = 20,
    kToolkitVR_FD = 21,
    kToolkitVR_UN = 22,
    kToolkitVR_OB = 23,
    kToolkitVR_OW = 24,
    kToolkitVR_SQ = 26,
};
std::string ToolkitVRToName(int code);
// The name is upper-cased first; a name not in the table gives 22 (UN).
int ToolkitVRFromName(const std::string& name);
// 100 implicit VR little endian, 101 explicit little endian, 102 explicit big
// endian, 104 RLE, 105..121 for "1.2.840.10008.1.2.4.50" to ".66"; 0 for
// any other text (exact comparison).
int ToolkitTransferSyntaxFromUid(const std::string& uid);

// ---- Callbacks ----
// Receives a value in chunks; answers a status (1, or 4011 when it cannot keep
// the chunk).
using ToolkitValueReceiver = std::function<int(const std::uint8_t* data, std::size_t size, bool first, bool last)>;
// Supplies a value: called with firstCall set on the first call; sets data,
// size and last (the whole value may come in one chunk). Answers a status.
using ToolkitValueSupplier =
    std::function<int(bool firstCall, const std::uint8_t*& data, std::size_t& size, bool& last)>;
// Receives a stream in order, the first chunk flagged.
using ToolkitStreamReceiver = std::function<int(const std::uint8_t* data, std::size_t size, bool first)>;
// Supplies a stream chunk by chunk (same contract as the value supplier).
using ToolkitStreamSupplier = ToolkitValueSupplier;

// The entry points of a toolkit. Tags are group << 16 | element. Private
// attributes are addressed by creator, odd group and the element's low byte.
class DicomToolkit {
public:
    virtual ~DicomToolkit() = default;

    virtual int LibraryInitialization() = 0;
    virtual int LibraryRelease() = 0;

    virtual int OpenMessage(int& id, const std::string& serviceName, std::uint16_t command) = 0;
    virtual int OpenEmptyMessage(int& id) = 0;
    virtual int FreeMessage(int& id) = 0;
    virtual int EmptyMessage(int id) = 0;
    virtual int OpenItem(int& itemId, const std::string& itemName) = 0;
    virtual int FreeItem(int& itemId) = 0;

    virtual int AddStandardAttribute(int id, std::uint32_t tag) = 0;
    virtual int AddNonstandardAttribute(int id, std::uint32_t tag, int vr) = 0;
    virtual int GetAttributeInfo(int id, std::uint32_t tag, int& vr, int& valueCount) = 0;
    virtual int GetFirstAttribute(int id, std::uint32_t& tag, int& vr, int& valueCount) = 0;
    virtual int GetNextAttribute(int id, std::uint32_t& tag, int& vr, int& valueCount) = 0;
    // 4043 when the data dictionary does not know the tag.
    virtual int GetTagInfo(std::uint32_t tag, std::string& name) = 0;

    // First value (resets the value position of the attribute) and next value.
    virtual int GetValueToInt(int id, std::uint32_t tag, int& value) = 0;
    virtual int GetNextValueToInt(int id, std::uint32_t tag, int& value) = 0;
    virtual int GetValueToULongInt(int id, std::uint32_t tag, std::uint32_t& value) = 0;
    virtual int GetNextValueToULongInt(int id, std::uint32_t tag, std::uint32_t& value) = 0;
    // Texts longer than bufferSize - 1 answer 4005.
    virtual int GetValueToString(int id, std::uint32_t tag, std::size_t bufferSize, std::string& value) = 0;
    virtual int GetNextValueToString(int id, std::uint32_t tag, std::size_t bufferSize, std::string& value) = 0;
    // The raw bytes of the whole value (little endian); more than bufferSize
    // bytes answer 4005.
    virtual int GetValueToBuffer(int id, std::uint32_t tag, std::size_t bufferSize, std::string& bytes) = 0;
    virtual int GetValueToFunction(int id, std::uint32_t tag, const ToolkitValueReceiver& receiver) = 0;

    virtual int SetValueFromULongInt(int id, std::uint32_t tag, std::uint32_t value) = 0;
    virtual int SetValueFromString(int id, std::uint32_t tag, const std::string& value) = 0;
    virtual int SetValueFromFunction(int id, std::uint32_t tag, const ToolkitValueSupplier& supplier) = 0;
    // Appends the item to the sequence (the sequence then owns it).
    virtual int SetNextValueFromInt(int id, std::uint32_t tag, int itemId) = 0;
    virtual int SetNextValueFromULongInt(int id, std::uint32_t tag, std::uint32_t value) = 0;
    virtual int SetNextValueFromString(int id, std::uint32_t tag, const std::string& value) = 0;

    virtual int AddPrivateBlock(int id, const std::string& creator, std::uint16_t group) = 0;
    virtual int AddPrivateAttribute(int id, const std::string& creator, std::uint16_t group, std::uint8_t element,
                                    int vr) = 0;
    virtual int GetPrivateValueToULongInt(int id, const std::string& creator, std::uint16_t group, std::uint8_t element,
                                          std::uint32_t& value) = 0;
    virtual int GetNextPrivateValueToULongInt(int id, const std::string& creator, std::uint16_t group,
                                              std::uint8_t element, std::uint32_t& value) = 0;
    virtual int GetPrivateValueToString(int id, const std::string& creator, std::uint16_t group, std::uint8_t element,
                                        std::size_t bufferSize, std::string& value) = 0;
    virtual int GetNextPrivateValueToString(int id, const std::string& creator, std::uint16_t group,
                                            std::uint8_t element, std::size_t bufferSize, std::string& value) = 0;
    virtual int GetPrivateValueToFunction(int id, const std::string& creator, std::uint16_t group, std::uint8_t element,
                                          const ToolkitValueReceiver& receiver) = 0;
    virtual int SetPrivateValueFromULongInt(int id, const std::string& creator, std::uint16_t group,
                                            std::uint8_t element, std::uint32_t value) = 0;
    virtual int SetPrivateValueFromString(int id, const std::string& creator, std::uint16_t group, std::uint8_t element,
                                          const std::string& value) = 0;
    virtual int SetPrivateValueFromFunction(int id, const std::string& creator, std::uint16_t group,
                                            std::uint8_t element, const ToolkitValueSupplier& supplier) = 0;
    virtual int SetNextPrivateValueFromULongInt(int id, const std::string& creator, std::uint16_t group,
                                                std::uint8_t element, std::uint32_t value) = 0;
    virtual int SetNextPrivateValueFromString(int id, const std::string& creator, std::uint16_t group,
                                              std::uint8_t element, const std::string& value) = 0;

    // Streams cover the attributes from startTag to endTag of the message.
    virtual int GetStreamLength(int id, std::uint32_t startTag, std::uint32_t endTag, std::uint32_t& length,
                                int syntaxCode) = 0;
    virtual int MessageToStream(int id, std::uint32_t startTag, std::uint32_t endTag, int syntaxCode,
                                const ToolkitStreamReceiver& receiver) = 0;
    virtual int StreamToMessage(int id, std::uint32_t startTag, std::uint32_t endTag, int syntaxCode,
                                std::uint32_t& errorTag, const ToolkitStreamSupplier& supplier) = 0;

    // The message's text values hold UTF-8 (whatever it declares): encodes
    // them in the character set chosen for them and declares it in
    // (0008,0005) (image/dicom/DicomCharacterSet.h). 4027 when a text could
    // not be converted (the message is then unchanged). A toolkit without
    // character sets answers 4096 and leaves the texts as they are.
    virtual int EncodeMessageTexts(int) { return kToolkitNotLoaded; }
};

// Answers kToolkitNotLoaded to every call and changes no argument.
class NullDicomToolkit : public DicomToolkit {
public:
    int LibraryInitialization() override { return kToolkitNotLoaded; }
    int LibraryRelease() override { return kToolkitNotLoaded; }
    int OpenMessage(int&, const std::string&, std::uint16_t) override { return kToolkitNotLoaded; }
    int OpenEmptyMessage(int&) override { return kToolkitNotLoaded; }
    int FreeMessage(int&) override { return kToolkitNotLoaded; }
    int EmptyMessage(int) override { return kToolkitNotLoaded; }
    int OpenItem(int&, const std::string&) override { return kToolkitNotLoaded; }
    int FreeItem(int&) override { return kToolkitNotLoaded; }
    int AddStandardAttribute(int, std::uint32_t) override { return kToolkitNotLoaded; }
    int AddNonstandardAttribute(int, std::uint32_t, int) override { return kToolkitNotLoaded; }
    int GetAttributeInfo(int, std::uint32_t, int&, int&) override { return kToolkitNotLoaded; }
    int GetFirstAttribute(int, std::uint32_t&, int&, int&) override { return kToolkitNotLoaded; }
    int GetNextAttribute(int, std::uint32_t&, int&, int&) override { return kToolkitNotLoaded; }
    int GetTagInfo(std::uint32_t, std::string&) override { return kToolkitNotLoaded; }
    int GetValueToInt(int, std::uint32_t, int&) override { return kToolkitNotLoaded; }
    int GetNextValueToInt(int, std::uint32_t, int&) override { return kToolkitNotLoaded; }
    int GetValueToULongInt(int, std::uint32_t, std::uint32_t&) override { return kToolkitNotLoaded; }
    int GetNextValueToULongInt(int, std::uint32_t, std::uint32_t&) override { return kToolkitNotLoaded; }
    int GetValueToString(int, std::uint32_t, std::size_t, std::string&) override { return kToolkitNotLoaded; }
    int GetNextValueToString(int, std::uint32_t, std::size_t, std::string&) override { return kToolkitNotLoaded; }
    int GetValueToBuffer(int, std::uint32_t, std::size_t, std::string&) override { return kToolkitNotLoaded; }
    int GetValueToFunction(int, std::uint32_t, const ToolkitValueReceiver&) override { return kToolkitNotLoaded; }
    int SetValueFromULongInt(int, std::uint32_t, std::uint32_t) override { return kToolkitNotLoaded; }
    int SetValueFromString(int, std::uint32_t, const std::string&) override { return kToolkitNotLoaded; }
    int SetValueFromFunction(int, std::uint32_t, const ToolkitValueSupplier&) override { return kToolkitNotLoaded; }
    int SetNextValueFromInt(int, std::uint32_t, int) override { return kToolkitNotLoaded; }
    int SetNextValueFromULongInt(int, std::uint32_t, std::uint32_t) override { return kToolkitNotLoaded; }
    int SetNextValueFromString(int, std::uint32_t, const std::string&) override { return kToolkitNotLoaded; }
    int AddPrivateBlock(int, const std::string&, std::uint16_t) override { return kToolkitNotLoaded; }
    int AddPrivateAttribute(int, const std::string&, std::uint16_t, std::uint8_t, int) override
    {
        return kToolkitNotLoaded;
    }
    int GetPrivateValueToULongInt(int, const std::string&, std::uint16_t, std::uint8_t, std::uint32_t&) override
    {
        return kToolkitNotLoaded;
    }
    int GetNextPrivateValueToULongInt(int, const std::string&, std::uint16_t, std::uint8_t, std::uint32_t&) override
    {
        return kToolkitNotLoaded;
    }
    int GetPrivateValueToString(int, const std::string&, std::uint16_t, std::uint8_t, std::size_t,
                                std::string&) override
    {
        return kToolkitNotLoaded;
    }
    int GetNextPrivateValueToString(int, const std::string&, std::uint16_t, std::uint8_t, std::size_t,
                                    std::string&) override
    {
        return kToolkitNotLoaded;
    }
    int GetPrivateValueToFunction(int, const std::string&, std::uint16_t, std::uint8_t,
                                  const ToolkitValueReceiver&) override
    {
        return kToolkitNotLoaded;
    }
    int SetPrivateValueFromULongInt(int, const std::string&, std::uint16_t, std::uint8_t, std::uint32_t) override
    {
        return kToolkitNotLoaded;
    }
    int SetPrivateValueFromString(int, const std::string&, std::uint16_t, std::uint8_t, const std::string&) override
    {
        return kToolkitNotLoaded;
    }
    int SetPrivateValueFromFunction(int, const std::string&, std::uint16_t, std::uint8_t,
                                    const ToolkitValueSupplier&) override
    {
        return kToolkitNotLoaded;
    }
    int SetNextPrivateValueFromULongInt(int, const std::string&, std::uint16_t, std::uint8_t, std::uint32_t) override
    {
        return kToolkitNotLoaded;
    }
    int SetNextPrivateValueFromString(int, const std::string&, std::uint16_t, std::uint8_t, const std::string&) override
    {
        return kToolkitNotLoaded;
    }
    int GetStreamLength(int, std::uint32_t, std::uint32_t, std::uint32_t&, int) override { return kToolkitNotLoaded; }
    int MessageToStream(int, std::uint32_t, std::uint32_t, int, const ToolkitStreamReceiver&) override
    {
        return kToolkitNotLoaded;
    }
    int StreamToMessage(int, std::uint32_t, std::uint32_t, int, std::uint32_t&, const ToolkitStreamSupplier&) override
    {
        return kToolkitNotLoaded;
    }
};

// The toolkit over DCMTK.
std::unique_ptr<DicomToolkit> CreateDcmtkToolkit();

// ---- Loading ----
// Makes the toolkits that a first load binds; null from the factory makes the
// load fail. Null restores the DCMTK factory. Only while nothing is loaded.
using DicomToolkitFactory = std::function<std::unique_ptr<DicomToolkit>()>;
void SetDicomToolkitFactory(DicomToolkitFactory factory);
// Binds the toolkit or counts one more user; true when it is bound afterwards.
bool LoadToolkitLibrary();
// One user less; the last one unbinds the toolkit. Always true.
bool ReleaseToolkitLibrary();
int GetToolkitLoadCount();
// The bound toolkit, or a null toolkit (4096 to every call) while none is.
DicomToolkit& Toolkit();

// ---- Run-time settings ----
struct DicomToolkitRuntimeSettings {
    std::string ProfileFile;
    std::string ServicesFile;
    std::string ApplicationsFile;
    std::string DictionaryFile;
    std::string LogFile;
    std::string MessageFile;
    std::string ImplementationClassUid;
    std::string ImplementationVersionName;
};
// Where the settings come from; each answers a text. Null members read as "".
struct DicomToolkitSettingSources {
    std::function<std::string()> ToolkitFolder;
    std::function<std::string()> LogFolder;
    std::function<std::string()> ImplementationClassUid;
    std::function<std::string()> ImplementationVersionName;
};
// The default sources: the toolkit folder (empty: DCMTK is linked and has no
// folder of its own), the registry's log folder and the edition's identity.
DicomToolkitSettingSources DefaultDicomToolkitSettingSources();
void SetDicomToolkitSettingSources(const DicomToolkitSettingSources& sources);
// The edition's implementation identity.
std::string DicomImplementationClassUid();
std::string DicomImplementationVersionName();
// The buffer fillers: zero *size bytes, copy the value with its terminator
// only when it is not empty and shorter than *size, store its length in *size.
bool GetToolkitFolderText(char* buffer, int* size);
bool GetLogFolderText(char* buffer, int* size);
bool GetImplementationClassUidText(char* buffer, int* size);
bool GetImplementationVersionNameText(char* buffer, int* size);
// Fills the process-wide settings; run by every toolkit initialisation.
void ApplyToolkitRuntimeSettings();
const DicomToolkitRuntimeSettings& GetToolkitRuntimeSettings();

}  // namespace platform
