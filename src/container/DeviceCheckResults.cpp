/*
 * Moves the device check's result file into and out of an XML node, and picks the network address
 * that identifies the workstation. Reading and writing are inverse steps through hexadecimal text,
 * except that an empty file yields a node which the writer rejects. File errors come back as false
 * rather than as exceptions.
 */
#include "container/DeviceCheckResults.h"

#include "coretal/TextConversions.h"

#include <fstream>
#include <iterator>
#include <vector>

namespace {

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// Strict conversion: every character must be a digit and the count even.
bool HexTextToByteString(const std::string& text, std::string& bytes)
{
    bytes.clear();
    if (text.size() % 2 != 0) {
        return false;
    }
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = HexDigitValue(text[i]);
        const int low = HexDigitValue(text[i + 1]);
        if (high < 0 || low < 0) {
            bytes.clear();
            return false;
        }
        // The first digit forms the upper four bits: "4F" gives 4 and 15, which make the byte
        // 0x4F.
        bytes.push_back(static_cast<char>((high << 4) | low));
    }
    return true;
}

}  // namespace

bool ReadDeviceCheckResultFile(const std::string& fileName, tXmlTreeNodePtr& node)
{
    node = tXmlTreeNodePtr();
    try {
        std::ifstream in(fileName, std::ios::binary);
        if (!in) {
            return false;
        }
        std::string bytes;
        std::vector<char> buffer(64 * 1024);
        while (in) {
            in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            bytes.append(buffer.data(), static_cast<std::size_t>(in.gcount()));
            // Checked after each block, so an oversized file is dropped without being read to its
            // end. A file of exactly the limit still passes.
            if (bytes.size() > kDeviceCheckResultFileLimit) {
                return false;
            }
        }
        // Reaching the end of the file also sets the fail state, so only bad() tells a real read
        // error apart.
        if (in.bad()) {
            return false;
        }
        const std::string text = BytesToHexText(bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()));
        tXmlTreeNodePtr results(new CXmlTreeNode("results"));
        // For example, 1200 bytes give 2400 digits and so pieces of 1000, 1000 and 400.
        for (std::size_t pos = 0; pos < text.size(); pos += kDeviceCheckResultPieceLength) {
            results->AddChildWithValue("result", text.substr(pos, kDeviceCheckResultPieceLength));
        }
        results->SetModified(true);
        node = results;
        return true;
    } catch (...) {
        node = tXmlTreeNodePtr();
        return false;
    }
}

bool WriteDeviceCheckResultFile(const std::string& fileName, const tXmlTreeNodePtr& node)
{
    if (!node.IsValid()) {
        return false;
    }
    std::string text;
    for (const tXmlTreeNodePtr& piece : node->GetMatchingChildren("result")) {
        text += piece->GetValue();
    }
    std::string bytes;
    // Decoding finishes before the file is opened, because opening truncates it and bad text would
    // otherwise destroy the existing content.
    if (text.empty() || !HexTextToByteString(text, bytes)) {
        return false;
    }
    try {
        std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
        if (!out) {
            return false;
        }
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the buffer, so a late write error shows in the state returned next.
        out.close();
        return static_cast<bool>(out);
    } catch (...) {
        return false;
    }
}

std::string ChooseDeviceCheckAddress(const TRQNetworkAdapterInfoVector& adapters, std::string& deviceCheckAddress)
{
    if (adapters.empty()) {
        return std::string();
    }
    const TRQNetworkAdapterInfo* chosen = &adapters.front();
    TRQMacAddress stored{};
    // An address that cannot be parsed is treated like one that matches no adapter: the first
    // adapter is used.
    if (TextToMacAddress(deviceCheckAddress, stored)) {
        for (const TRQNetworkAdapterInfo& adapter : adapters) {
            if (adapter.MacAddress == stored) {
                chosen = &adapter;
                break;
            }
        }
    }
    deviceCheckAddress = MacAddressToText("", chosen->MacAddress);
    return deviceCheckAddress;
}
