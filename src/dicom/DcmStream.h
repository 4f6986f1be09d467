#pragma once
// TDcmStream moves one DICOM data set between a toolkit message
// (platform::DicomToolkit), the data set XML (TDcmXmlInfo) and a byte stream.
// A stream is the data set alone in the message's transfer syntax (no file
// meta information). Every toolkit status goes through CheckStatus, which
// adds a line to an optional log and says whether the status counts as
// success. Operations answer bool and never throw.
//
// The toolkit is process-wide: a stream is created, used and destroyed within
// one operation, on one thread, and two streams are not used at once.

#include <cstdint>
#include <string>
#include <vector>

#include "dicom/DcmXmlInfo.h"
#include "dicom/DicomTag.h"

// A block of bytes handed between the stream and its callers (the movable
// memory block of the worklist control and of the storage queue).
class TDcmGlobalBuffer {
public:
    // Replaces the content. Answers false (and is empty) when it cannot hold
    // the data.
    bool Assign(const std::uint8_t* data, std::size_t size);
    bool Append(const std::uint8_t* data, std::size_t size);
    // The content's address, null when empty.
    std::uint8_t* Lock();
    const std::uint8_t* Lock() const;
    void Unlock() const {}
    void Free();
    std::size_t Size() const { return m_Bytes.size(); }
    bool Empty() const { return m_Bytes.empty(); }
    const std::vector<std::uint8_t>& Bytes() const { return m_Bytes; }
    std::vector<std::uint8_t>& Bytes() { return m_Bytes; }

private:
    std::vector<std::uint8_t> m_Bytes;
};

// Lines added by CheckStatus; null means no log.
using TDcmLog = std::vector<std::string>;

class TDcmStream {
public:
    TDcmStream();
    ~TDcmStream();
    TDcmStream(const TDcmStream&) = delete;
    TDcmStream& operator=(const TDcmStream&) = delete;

    bool OpenEmptyMessage(TDicomTransferSyntax syntax);
    bool OpenMessage(TDicomTransferSyntax syntax, const std::string& serviceName, int command);
    // Decodes the block into the message (opened or emptied first).
    bool SetStream(const TDcmGlobalBuffer& block, TDicomTransferSyntax syntax);
    // SetStream with syntax 2, then 1, 3, 4 ... 25 until one decodes.
    bool SetStreamAnySyntax(const TDcmGlobalBuffer& block);
    // The message as a stream; on failure the block is empty.
    bool GetStream(TDcmGlobalBuffer& block);
    // GetStream written into the file (folders created, written atomically).
    bool SaveToFile(const std::string& fileName);
    // The message as data set XML; on failure xml is "". Texts are decoded
    // into UTF-8 by the Specific Character Set of their item (or of the
    // enclosing data set); (0008,0005) keeps the text the message has.
    bool GetXml(std::string& xml, bool skipPixelData, TDcmLog* log);
    // Empties the message and fills it from data set XML, whose texts are
    // UTF-8: they are encoded and their set declared as the toolkit's
    // EncodeMessageTexts does.
    bool SetXml(const std::string& xml, TDcmLog* log);
    bool FreeMessage();
    bool EmptyMessage();

    int GetMessageId() const { return m_MessageId; }
    TDicomTransferSyntax GetTransferSyntax() const { return m_TransferSyntax; }

    // Whether the status counts as success; adds the status's line to the log.
    static bool CheckStatus(TDcmLog* log, int status, const std::string& valueText, TDicomTag tag, int messageId);

private:
    bool InitializeToolkit();
    bool ReleaseToolkit();
    bool MessageToXml(TDcmXmlInfo* xml, int id, TDcmLog* log, bool skipPixelData,
                      const std::string& inheritedCharset = std::string());
    std::string ItemCharacterSet(int id, const std::string& inheritedCharset);
    bool XmlToMessage(TDcmXmlInfo* xml, int id, TDcmLog* log);
    bool GetValueText(int id, std::uint32_t tag, int& vr, std::string& text, TDcmLog* log);
    std::string GetPrivateCreator(int id, std::uint32_t tag, TDcmLog* log);
    bool DecodeRawValue(const std::string& bytes, std::uint32_t tag, const std::string& creator, int& vr,
                        std::string& text);
    bool SetValueFromText(int id, int vr, TDcmLog* log, const std::string& text, const TDcmElementInfo& info);
    bool AddPrivateAttribute(const TDcmElementInfo& info, int vr, int id, TDcmLog* log);
    bool GetAttributeVR(int id, std::uint32_t tag, int& vr);
    static int ResolveVR(int vr, std::uint32_t tag);

    int m_MessageId = -1;
    TDicomTransferSyntax m_TransferSyntax = 1;
};
