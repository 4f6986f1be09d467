#pragma once
// The exchange between the CBCT link and the unit's imaging service, over one
// TCP connection. Every frame is
//
//   u32 length   bytes of the payload (little-endian), at most kMaxPayload
//   u16 type     one of the types below (little-endian)
//   payload      as the type says; numbers little-endian
//
// From the link to the unit:
//   kMailbox + n     one numbered message of the source's mailbox (n = 2, 4,
//                    5, 7, 8 or 9); message 7 carries its text (UTF-8, at most
//                    1024 bytes), the others nothing. 7 starts an exam for the
//                    patient of the text (a patient text, below), 2 cancels
//                    the running exam, 4 closes it, 5 enables the device of a
//                    driver the source started itself (answered by
//                    kEnableResult), 8 logs the workstation out, 9 ends the
//                    link.
// From the unit to the link:
//   kActiveDevice    u8 device kind of the unit (22, 23, 24, 26, 27 or 28),
//                    sent first after the connection is accepted
//   kStatus          i32 status (the capture form's state 0..8), then i32
//                    imageactionrequest, imagestate, imagetype,
//                    imageprocessingtime, examstate, errorcode (while an
//                    exam starts: 1 the driver could not be initialized,
//                    2 the unit prevented the login, 3 the driver still
//                    processes the earlier image)
//   kDownload        i32 download progress in percent
//   kStatusText      UTF-8 text of the unit's status dialog (cut at 1024)
//   kAction          u8 action: 1 ExamStartProcessed, 2 ExamCloseProcessed,
//                    3 ResetInternalState
//   kPendingImage    UTF-8 patient text (as message 7 gave it) of an image
//                    the unit holds and has not delivered; empty when the
//                    unit does not know the patient (cut at 1024)
//   kEnableResult    u8 0 when the device was enabled, else a failure, then
//                    UTF-8 text: the reason (cut at 1024)
//   kDeviceInfo      u8 1 when the unit lets this workstation log in, 0 when
//                    it prevents the login, then five UTF-8 texts each ended
//                    by a NUL byte: QX7 version, product version, serial
//                    number, description, status (each cut at 1024)
//
// A patient text is the patient's GUID, a tab and the patient's name; without
// a GUID it is the name alone. The name carries no tab (tabs become blanks).
//   kImage           u32 width, u32 height, u16 bits (8 or 16), u16 frames
//                    (1: a scout, more: the slices of a volume), then
//                    width x height x frames samples, rows top first
//
// A frame whose length is above what its type can hold (kMaxPayload for an
// image, kMaxTextPayload for a text frame, the exact size of a fixed frame),
// whose type is unknown or whose payload does not fit its type is malformed:
// the link drops the connection. An image's header (its first 12 bytes) must
// declare a picture within the limits of every image reader
// (image/DecodeLimits.h) and exactly the payload's length. The link reserves
// the payload as its bytes arrive, never more than they fill, so a length
// that no bytes follow costs nothing.
// Once message 7 went out, the unit must answer it within the read time-out
// (5 s) with a frame of the exam (a status, a download progress, a status
// text, an action or an image), and tell of the exam in such a frame at
// least once each read time-out until it ends (the unit's
// ExamCloseProcessed, or the link's message 4, 8 or 9): its status while
// nothing else changes. A longer silence makes the link drop the connection
// as disconnected. The greeting (active device, device information, a
// pending image) and kEnableResult tell nothing of the exam.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "image/DecodeLimits.h"

namespace cbct {

constexpr std::uint16_t kMailbox = 0x0100;
constexpr std::uint16_t kActiveDevice = 0x0001;
constexpr std::uint16_t kStatus = 0x0010;
constexpr std::uint16_t kDownload = 0x0011;
constexpr std::uint16_t kStatusText = 0x0012;
constexpr std::uint16_t kAction = 0x0013;
constexpr std::uint16_t kImage = 0x0014;
constexpr std::uint16_t kPendingImage = 0x0015;
constexpr std::uint16_t kEnableResult = 0x0016;
constexpr std::uint16_t kDeviceInfo = 0x0017;

// The mailbox message that enables the device of a started driver.
constexpr std::uint8_t kMessageEnableDevice = 5;
constexpr std::size_t kDeviceInfoTexts = 5;

// Error codes of a status report that refuses the start of an exam.
constexpr int kErrorDriverNotInitialized = 1;
constexpr int kErrorLoginPrevented = 2;
constexpr int kErrorDriverBusy = 3;

constexpr std::uint8_t kActionExamStartProcessed = 1;
constexpr std::uint8_t kActionExamCloseProcessed = 2;
constexpr std::uint8_t kActionResetInternalState = 3;

// The largest payload: an image of 256 MB (a volume of 511 slices of
// 512 x 512 16-bit samples).
constexpr std::uint32_t kMaxPayload = 256u * 1024u * 1024u;
// The largest payload of a frame of texts (its texts are cut at kMaxText).
constexpr std::uint32_t kMaxTextPayload = 64u * 1024u;
constexpr std::size_t kMaxText = 1024;
constexpr std::size_t kHeaderSize = 6;
constexpr std::size_t kImageHeaderSize = 12;

struct sFrame {
    std::uint16_t Type = 0;
    std::vector<std::uint8_t> Payload;
};

inline void PutU16(std::vector<std::uint8_t>& out, std::uint16_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

inline void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
}

inline std::uint16_t GetU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

inline std::uint32_t GetU32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The bytes of one frame.
inline std::vector<std::uint8_t> EncodeFrame(std::uint16_t type, const std::vector<std::uint8_t>& payload)
{
    std::vector<std::uint8_t> out;
    out.reserve(kHeaderSize + payload.size());
    PutU32(out, static_cast<std::uint32_t>(payload.size()));
    PutU16(out, type);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// Whether a frame's payload fits its type.
inline bool IsWellFormed(const sFrame& frame)
{
    const std::size_t n = frame.Payload.size();
    switch (frame.Type) {
    case kActiveDevice:
    case kAction:
        return n == 1;
    case kStatus:
        return n == 28;
    case kDownload:
        return n == 4;
    case kStatusText:
    case kPendingImage:
        return true;
    case kEnableResult:
        return n >= 1;
    case kDeviceInfo: {
        if (n < 1 || frame.Payload.back() != 0) {
            return false;
        }
        std::size_t ends = 0;
        for (std::size_t i = 1; i < n; ++i) {
            ends += frame.Payload[i] == 0 ? 1 : 0;
        }
        return ends == kDeviceInfoTexts;
    }
    case kImage: {
        if (n < kImageHeaderSize) {
            return false;
        }
        const std::uint64_t width = GetU32(frame.Payload.data());
        const std::uint64_t height = GetU32(frame.Payload.data() + 4);
        const std::uint16_t bits = GetU16(frame.Payload.data() + 8);
        const std::uint64_t frames = GetU16(frame.Payload.data() + 10);
        if ((bits != 8 && bits != 16) || width == 0 || height == 0 || frames == 0) {
            return false;
        }
        return kImageHeaderSize + width * height * frames * (bits / 8) == n;
    }
    default:
        return frame.Type > kMailbox && frame.Type <= kMailbox + 0xFF;
    }
}

// Whether a frame of TYPE may have a payload of LENGTH bytes (before it is
// read): the fixed frames their size, text frames at most kMaxTextPayload,
// images at most kMaxPayload; the unit sends no mailbox frames.
inline bool IsAcceptedLength(std::uint16_t type, std::uint32_t length)
{
    switch (type) {
    case kActiveDevice:
    case kAction:
        return length == 1;
    case kStatus:
        return length == 28;
    case kDownload:
        return length == 4;
    case kStatusText:
    case kPendingImage:
    case kEnableResult:
    case kDeviceInfo:
        return length <= kMaxTextPayload;
    case kImage:
        return length >= kImageHeaderSize && length <= kMaxPayload;
    default:
        return false;
    }
}

// Whether a frame of this type answers an exam start (message 7).
inline bool AnswersExamStart(std::uint16_t type)
{
    switch (type) {
    case kStatus:
    case kDownload:
    case kStatusText:
    case kAction:
    case kImage:
        return true;
    default:
        return false;
    }
}

// Whether an image frame's header (its first kImageHeaderSize bytes)
// declares a picture within the limits of the image readers whose samples
// fill exactly the payload of LENGTH bytes.
inline bool IsAcceptedImageHeader(const std::uint8_t* header, std::uint32_t length)
{
    const std::uint64_t width = GetU32(header);
    const std::uint64_t height = GetU32(header + 4);
    const std::uint16_t bits = GetU16(header + 8);
    const std::uint64_t frames = GetU16(header + 10);
    if (bits != 8 && bits != 16) {
        return false;
    }
    if (!DecodedImageFits(width, height, bits / 8, frames)) {
        return false;
    }
    return kImageHeaderSize + width * height * frames * (bits / 8) == length;
}

enum class TFrameRead { Read, Ended, Malformed };

// Reads one frame through READ(buffer, count), which answers false when the
// stream ends or fails before COUNT bytes came: the header, the length checked
// for the type (IsAcceptedLength) and, for an image, its header
// (IsAcceptedImageHeader), then the payload in pieces of at most 1 MB, the
// payload growing with what arrived.
template <class Read>
TFrameRead ReadFrame(Read&& read, sFrame& frame)
{
    std::uint8_t header[kHeaderSize];
    if (!read(header, kHeaderSize)) {
        return TFrameRead::Ended;
    }
    const std::uint32_t length = GetU32(header);
    frame.Type = GetU16(header + 4);
    frame.Payload.clear();
    if (!IsAcceptedLength(frame.Type, length)) {
        return TFrameRead::Malformed;
    }
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    std::size_t got = 0;
    while (got < length) {
        const std::size_t piece =
            frame.Type == kImage && got == 0 ? kImageHeaderSize : std::min<std::size_t>(kPiece, length - got);
        frame.Payload.resize(got + piece);
        if (!read(frame.Payload.data() + got, piece)) {
            return TFrameRead::Ended;
        }
        got += piece;
        if (frame.Type == kImage && got == kImageHeaderSize && !IsAcceptedImageHeader(frame.Payload.data(), length)) {
            return TFrameRead::Malformed;
        }
    }
    return TFrameRead::Read;
}

// The patient text of a GUID and a name (see above).
inline std::string PatientText(const std::string& guid, const std::string& name)
{
    std::string plain = name;
    for (char& c : plain) {
        if (c == '\t') {
            c = ' ';
        }
    }
    return guid.empty() ? plain : guid + '\t' + plain;
}

// Splits a patient text into the GUID (empty when it has none) and the name.
inline void SplitPatientText(const std::string& text, std::string& guid, std::string& name)
{
    const std::size_t tab = text.find('\t');
    if (tab == std::string::npos) {
        guid.clear();
        name = text;
        return;
    }
    guid = text.substr(0, tab);
    name = text.substr(tab + 1);
}

}  // namespace cbct
