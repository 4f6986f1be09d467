#pragma once
// The acquisition protocol's triplets, return codes and records, as the TWAIN
// control and its data-source-manager layer exchange them. These are the
// project's own mirrors of the published values: only the members the control
// uses, in natural (not packed) layout, since nothing outside the program
// reads them.

#include <cstdint>
#include <cstring>
#include <string>

namespace twain {

// Destinations of CTwainCommunication::Send.
constexpr int DestManager = 1;
constexpr int DestSource = 2;

// Groups.
constexpr std::uint32_t DG_CONTROL = 0x0001;
constexpr std::uint32_t DG_IMAGE = 0x0002;

// Data types.
constexpr std::uint16_t DAT_CAPABILITY = 0x0001;
constexpr std::uint16_t DAT_EVENT = 0x0002;
constexpr std::uint16_t DAT_IDENTITY = 0x0003;
constexpr std::uint16_t DAT_PARENT = 0x0004;
constexpr std::uint16_t DAT_PENDINGXFERS = 0x0005;
constexpr std::uint16_t DAT_SETUPMEMXFER = 0x0006;
constexpr std::uint16_t DAT_STATUS = 0x0008;
constexpr std::uint16_t DAT_USERINTERFACE = 0x0009;
constexpr std::uint16_t DAT_IMAGEINFO = 0x0101;
constexpr std::uint16_t DAT_IMAGELAYOUT = 0x0102;
constexpr std::uint16_t DAT_IMAGEMEMXFER = 0x0103;
constexpr std::uint16_t DAT_IMAGENATIVEXFER = 0x0104;
constexpr std::uint16_t DAT_PALETTE8 = 0x0109;

// Messages.
constexpr std::uint16_t MSG_GET = 0x0001;
constexpr std::uint16_t MSG_GETFIRST = 0x0004;
constexpr std::uint16_t MSG_GETNEXT = 0x0005;
constexpr std::uint16_t MSG_SET = 0x0006;
constexpr std::uint16_t MSG_RESET = 0x0007;
constexpr std::uint16_t MSG_XFERREADY = 0x0101;
constexpr std::uint16_t MSG_CLOSEDSREQ = 0x0102;
constexpr std::uint16_t MSG_OPENDSM = 0x0301;
constexpr std::uint16_t MSG_CLOSEDSM = 0x0302;
constexpr std::uint16_t MSG_OPENDS = 0x0401;
constexpr std::uint16_t MSG_CLOSEDS = 0x0402;
constexpr std::uint16_t MSG_USERSELECT = 0x0403;
constexpr std::uint16_t MSG_DISABLEDS = 0x0501;
constexpr std::uint16_t MSG_ENABLEDS = 0x0502;
constexpr std::uint16_t MSG_PROCESSEVENT = 0x0601;
constexpr std::uint16_t MSG_ENDXFER = 0x0701;

// Return codes.
constexpr std::uint16_t TWRC_SUCCESS = 0;
constexpr std::uint16_t TWRC_FAILURE = 1;
constexpr std::uint16_t TWRC_CHECKSTATUS = 2;
constexpr std::uint16_t TWRC_CANCEL = 3;
constexpr std::uint16_t TWRC_DSEVENT = 4;
constexpr std::uint16_t TWRC_NOTDSEVENT = 5;
constexpr std::uint16_t TWRC_XFERDONE = 6;
constexpr std::uint16_t TWRC_ENDOFLIST = 7;

// Condition codes the data-source-manager layer reports.
constexpr std::uint16_t TWCC_SUCCESS = 0;
constexpr std::uint16_t TWCC_BUMMER = 1;
constexpr std::uint16_t TWCC_LOWMEMORY = 2;
constexpr std::uint16_t TWCC_NODS = 3;
constexpr std::uint16_t TWCC_OPERATIONERROR = 5;
constexpr std::uint16_t TWCC_BADCAP = 6;
constexpr std::uint16_t TWCC_BADVALUE = 10;
constexpr std::uint16_t TWCC_SEQERROR = 11;

// Pixel types, transfer mechanisms, palette types, memory flags.
constexpr std::uint16_t TWPT_BW = 0;
constexpr std::uint16_t TWPT_GRAY = 1;
constexpr std::uint16_t TWPT_RGB = 2;
constexpr std::uint16_t TWPT_PALETTE = 3;
constexpr std::uint16_t TWSX_NATIVE = 0;
constexpr std::uint16_t TWSX_MEMORY = 2;
constexpr std::uint16_t TWPA_RGB = 0;
constexpr std::uint16_t TWPA_GRAY = 1;
constexpr std::uint32_t TWMF_APPOWNS = 0x1;
constexpr std::uint32_t TWMF_POINTER = 0x8;
constexpr std::uint16_t TWON_DONTCARE16 = 0xFFFF;
constexpr std::uint32_t TWON_DONTCARE32 = 0xFFFFFFFF;

// Capabilities negotiated when the source opens.
constexpr std::uint16_t ICAP_XFERMECH = 0x0103;
constexpr std::uint16_t ICAP_PIXELTYPE = 0x0101;
constexpr std::uint16_t ICAP_BITDEPTH = 0x112B;
constexpr std::uint16_t ICAP_XRESOLUTION = 0x1118;

}  // namespace twain

struct TW_FIX32 {
    std::int16_t Whole = 0;
    std::uint16_t Frac = 0;
};

struct TW_VERSION {
    std::uint16_t MajorNum = 0;
    std::uint16_t MinorNum = 0;
    std::uint16_t Language = 0;
    std::uint16_t Country = 0;
    char Info[34] = {};
};

struct TW_IDENTITY {
    std::uint32_t Id = 0;
    TW_VERSION Version;
    std::uint16_t ProtocolMajor = 0;
    std::uint16_t ProtocolMinor = 0;
    std::uint32_t SupportedGroups = 0;
    char Manufacturer[34] = {};
    char ProductFamily[34] = {};
    char ProductName[34] = {};
};

// Copies text into a fixed identity field, cut to 33 characters.
inline void SetTwainText(char (&field)[34], const std::string& text)
{
    std::memset(field, 0, sizeof field);
    std::memcpy(field, text.data(), text.size() < 33 ? text.size() : 33);
}

struct TW_USERINTERFACE {
    std::uint16_t ShowUI = 0;
    std::uint16_t ModalUI = 0;
    void* hParent = nullptr;
};

struct TW_IMAGEINFO {
    TW_FIX32 XResolution;
    TW_FIX32 YResolution;
    std::int32_t ImageWidth = 0;
    std::int32_t ImageLength = 0;
    std::int16_t SamplesPerPixel = 0;
    std::int16_t BitsPerSample[8] = {};
    std::int16_t BitsPerPixel = 0;
    std::uint16_t Planar = 0;
    std::int16_t PixelType = 0;
    std::uint16_t Compression = 0;
};

struct TW_IMAGELAYOUT {
    TW_FIX32 Frame[4];
    std::uint32_t DocumentNumber = 0;
    std::uint32_t PageNumber = 0;
    std::uint32_t FrameNumber = 0;
};

struct TW_PENDINGXFERS {
    std::uint16_t Count = 0;
    std::uint32_t EOJ = 0;
};

struct TW_SETUPMEMXFER {
    std::uint32_t MinBufSize = 0;
    std::uint32_t MaxBufSize = 0;
    std::uint32_t Preferred = 0;
};

struct TW_MEMORY {
    std::uint32_t Flags = 0;
    std::uint32_t Length = 0;
    void* TheMem = nullptr;
};

struct TW_IMAGEMEMXFER {
    std::uint16_t Compression = 0;
    std::uint32_t BytesPerRow = 0;
    std::uint32_t Columns = 0;
    std::uint32_t Rows = 0;
    std::uint32_t XOffset = 0;
    std::uint32_t YOffset = 0;
    std::uint32_t BytesWritten = 0;
    TW_MEMORY Memory;
};

struct TW_ELEMENT8 {
    std::uint8_t Index = 0;
    std::uint8_t Channel1 = 0;
    std::uint8_t Channel2 = 0;
    std::uint8_t Channel3 = 0;
};

struct TW_PALETTE8 {
    std::uint16_t NumColors = 0;
    std::uint16_t PaletteType = 0;
    TW_ELEMENT8 Colors[256];
};

struct TW_STATUS {
    std::uint16_t ConditionCode = 0;
    std::uint16_t Reserved = 0;
};

// One capability with one value (the only container the control uses).
struct TW_CAPABILITY {
    std::uint16_t Cap = 0;
    std::uint32_t Value = 0;
    // A resolution's fraction when Cap is ICAP_XRESOLUTION (Value the whole part).
    std::uint16_t Frac = 0;
};

// The answer of a native transfer: a packed device-independent bitmap
// (info header, colour table, rows) owned by the data-source-manager layer
// until the control hands it back with IDsmEntry::FreeHandle.
struct TW_NATIVEXFER {
    void* Handle = nullptr;
    std::size_t Size = 0;
};

// A source event the manager layer reports outside a triplet: the transfer-
// ready or close request of the enabled source.
struct TW_EVENT {
    std::uint16_t TWMessage = 0;
};
