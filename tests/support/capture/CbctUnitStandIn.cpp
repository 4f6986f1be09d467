// A stand-in CBCT unit: listens on 127.0.0.1 at a free port, writes the port
// into the file named by --port-file, accepts one link and plays a script:
//
//   exam        send the active device; on message 7 send a status, a scout
//               (1 frame) and a 20-slice volume, then ExamCloseProcessed;
//               answer message 9 by closing
//   cut         as exam, but the volume frame stops halfway and the
//               connection closes
//   silent      send the active device, then nothing at all
//   once        send the active device; on message 7 send one status, then
//               nothing more (the connection stays open)
//   late        greet (the active device, its information) only once
//               message 7 came, as a slow line may deliver it, then nothing
//   malformed   send the active device, then, on message 7, a frame of an
//               unknown type
//
// After the active device it tells its device information (a fixed set of
// texts, the login allowed), and with --pending TEXT an image it holds for the
// patient text TEXT. --port N listens at N instead of a free port. Message 5
// (enable the device) is answered with success, or with --enable-fails REASON
// with a failure and the reason.
//
// It logs each message number it receives, one per line, to --log-file.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "capture/CbctProtocol.h"

using namespace cbct;

namespace {

bool SendAll(int socket, const std::vector<std::uint8_t>& bytes, std::size_t limit = SIZE_MAX)
{
    std::size_t sent = 0;
    const std::size_t total = std::min(bytes.size(), limit);
    while (sent < total) {
        const ssize_t n = ::send(socket, bytes.data() + sent, total - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

bool ReadAll(int socket, std::uint8_t* buffer, std::size_t count)
{
    std::size_t got = 0;
    while (got < count) {
        const ssize_t n = ::recv(socket, buffer + got, count - got, 0);
        if (n <= 0) {
            return false;
        }
        got += static_cast<std::size_t>(n);
    }
    return true;
}

std::vector<std::uint8_t> ImagePayload(std::uint32_t width, std::uint32_t height, std::uint16_t frames)
{
    std::vector<std::uint8_t> p;
    PutU32(p, width);
    PutU32(p, height);
    PutU16(p, 16);
    PutU16(p, frames);
    for (std::uint32_t f = 0; f < frames; ++f) {
        for (std::uint32_t i = 0; i < width * height; ++i) {
            PutU16(p, static_cast<std::uint16_t>(f * 1000 + i));
        }
    }
    return p;
}

std::vector<std::uint8_t> StatusPayload(int status, int imageState, int examState)
{
    std::vector<std::uint8_t> p;
    for (int v : {status, 0, imageState, 2, 15, examState, 0}) {
        PutU32(p, static_cast<std::uint32_t>(v));
    }
    return p;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string script = "exam", portFile, logFile, pending, enableFailure;
    bool hasPending = false;
    int device = 22;
    int port = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        if (key == "--script") {
            script = argv[i + 1];
        } else if (key == "--port-file") {
            portFile = argv[i + 1];
        } else if (key == "--log-file") {
            logFile = argv[i + 1];
        } else if (key == "--device") {
            device = std::atoi(argv[i + 1]);
        } else if (key == "--port") {
            port = std::atoi(argv[i + 1]);
        } else if (key == "--pending") {
            pending = argv[i + 1];
            hasPending = true;
        } else if (key == "--enable-fails") {
            enableFailure = argv[i + 1];
        }
    }
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const int one = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 1) != 0) {
        return 2;
    }
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    if (!portFile.empty()) {
        const std::string temporary = portFile + ".tmp";
        std::ofstream(temporary) << ntohs(address.sin_port) << "\n";
        std::rename(temporary.c_str(), portFile.c_str());
    }
    const int link = ::accept(listener, nullptr, nullptr);
    if (link < 0) {
        return 3;
    }
    std::ofstream log(logFile.empty() ? "/dev/null" : logFile, std::ios::app);
    auto greet = [&] {
        SendAll(link, EncodeFrame(kActiveDevice, {static_cast<std::uint8_t>(device)}));
        std::vector<std::uint8_t> info{1};
        for (const char* text : {"7.2.1", "3.4", "SN-0042", "Stand-in unit", "Ready"}) {
            info.insert(info.end(), text, text + std::strlen(text));
            info.push_back(0);
        }
        SendAll(link, EncodeFrame(kDeviceInfo, info));
        if (hasPending) {
            SendAll(link, EncodeFrame(kPendingImage, std::vector<std::uint8_t>(pending.begin(), pending.end())));
        }
    };
    if (script != "late") {
        greet();
    }
    for (;;) {
        std::uint8_t header[kHeaderSize];
        if (!ReadAll(link, header, kHeaderSize)) {
            break;
        }
        std::vector<std::uint8_t> payload(GetU32(header));
        if (!payload.empty() && !ReadAll(link, payload.data(), payload.size())) {
            break;
        }
        const int number = GetU16(header + 4) - kMailbox;
        log << number << (payload.empty() ? "" : " " + std::string(payload.begin(), payload.end())) << std::endl;
        if (number == 9) {
            break;
        }
        if (number == kMessageEnableDevice) {
            std::vector<std::uint8_t> answer{static_cast<std::uint8_t>(enableFailure.empty() ? 0 : 1)};
            answer.insert(answer.end(), enableFailure.begin(), enableFailure.end());
            SendAll(link, EncodeFrame(kEnableResult, answer));
            continue;
        }
        if (number == 7 && script == "late") {
            greet();
            continue;
        }
        if (number != 7 || script == "silent" || script == "late") {
            continue;
        }
        if (script == "once") {
            SendAll(link, EncodeFrame(kStatus, StatusPayload(2, 1, 5)));
            continue;
        }
        if (script == "malformed") {
            SendAll(link, EncodeFrame(0x7777, {1, 2, 3}));
            continue;
        }
        SendAll(link, EncodeFrame(kAction, {kActionExamStartProcessed}));
        SendAll(link, EncodeFrame(kStatus, StatusPayload(2, 1, 5)));
        SendAll(link, EncodeFrame(kDownload, [] { std::vector<std::uint8_t> p; PutU32(p, 50); return p; }()));
        SendAll(link, EncodeFrame(kImage, ImagePayload(32, 24, 1)));
        const std::vector<std::uint8_t> volume = EncodeFrame(kImage, ImagePayload(16, 16, 20));
        if (script == "cut") {
            SendAll(link, volume, volume.size() / 2);
            break;
        }
        SendAll(link, volume);
        SendAll(link, EncodeFrame(kStatusText, {'d', 'o', 'n', 'e'}));
        SendAll(link, EncodeFrame(kStatus, StatusPayload(5, 0, 0)));
        SendAll(link, EncodeFrame(kAction, {kActionExamCloseProcessed}));
    }
    ::close(link);
    ::close(listener);
    return 0;
}
