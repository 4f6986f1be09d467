// libFuzzer harness of the frames the cone-beam unit sends over its TCP
// connection: the input is the byte stream from the unit, read frame by frame
// as the link reads it (lengths and image headers checked before a payload is
// read), each well-formed frame turned into the link's report, every pixel of
// an image touched. The stream ends at its first malformed frame, as the link
// drops the connection there.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "capture/CBCTLink.h"
#include "capture/CbctProtocol.h"
#include "d32/LoaderFuzz.h"
#include "image/Image.h"

namespace {

std::string Frame(std::uint16_t type, const std::vector<std::uint8_t>& payload)
{
    const std::vector<std::uint8_t> bytes = cbct::EncodeFrame(type, payload);
    return std::string(bytes.begin(), bytes.end());
}

std::vector<std::uint8_t> Text(const std::string& text) { return std::vector<std::uint8_t>(text.begin(), text.end()); }

std::vector<std::uint8_t> Image(std::uint32_t width, std::uint32_t height, std::uint16_t bits, std::uint16_t frames)
{
    std::vector<std::uint8_t> payload;
    cbct::PutU32(payload, width);
    cbct::PutU32(payload, height);
    cbct::PutU16(payload, bits);
    cbct::PutU16(payload, frames);
    const std::size_t samples = std::size_t{width} * height * frames * (bits / 8);
    for (std::size_t i = 0; i < samples; ++i) payload.push_back(static_cast<std::uint8_t>(i * 13));
    return payload;
}

void MakeSeeds(const std::string& folder)
{
    std::vector<std::uint8_t> status;
    for (int i = 0; i < 7; ++i) cbct::PutU32(status, static_cast<std::uint32_t>(i));
    std::vector<std::uint8_t> info{1};
    for (const char* text : {"7.1", "2.0", "SN-1", "unit", "ready"}) {
        const std::vector<std::uint8_t> t = Text(text);
        info.insert(info.end(), t.begin(), t.end());
        info.push_back(0);
    }
    std::vector<std::uint8_t> enable{0};
    const std::vector<std::uint8_t> reason = Text("enabled");
    enable.insert(enable.end(), reason.begin(), reason.end());
    std::vector<std::uint8_t> download;
    cbct::PutU32(download, 40);
    loaderfuzz::WriteSeed(folder, "session",
                          Frame(cbct::kActiveDevice, {22}) + Frame(cbct::kDeviceInfo, info) + Frame(cbct::kStatus, status) +
                              Frame(cbct::kDownload, download) + Frame(cbct::kStatusText, Text("Exposing")) +
                              Frame(cbct::kAction, {1}) + Frame(cbct::kEnableResult, enable) +
                              Frame(cbct::kPendingImage, Text("{A1}\tDoe, Jane")));
    loaderfuzz::WriteSeed(folder, "scout", Frame(cbct::kImage, Image(6, 4, 8, 1)));
    loaderfuzz::WriteSeed(folder, "volume", Frame(cbct::kImage, Image(5, 3, 16, 4)) + Frame(cbct::kAction, {2}));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    loaderfuzz::SeedMode(argc, argv, MakeSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::size_t at = 0;
    const auto read = [&](std::uint8_t* buffer, std::size_t count) {
        if (count > size - at) return false;
        if (count > 0) std::memcpy(buffer, data + at, count);
        at += count;
        return true;
    };
    for (;;) {
        cbct::sFrame frame;
        if (cbct::ReadFrame(read, frame) != cbct::TFrameRead::Read || !cbct::IsWellFormed(frame)) break;
        TRQCBCTReport report;
        try {
            if (!DecodeCbctFrame(frame, report)) break;
        } catch (...) {
            break;
        }
        if (report.Picture.Get()) loaderfuzz::TouchPixels(*report.Picture);
    }
    return 0;
}
