/*
 * Builds the adapter list by walking the system's interfaces and laying the registry's values over
 * each one. BuildAdapter merges the two sources for one interface, GetNetworkAdapters keeps the
 * results that have an IPv4 address, and GetSimpleNetworkAdapters flattens them to one entry per
 * address. The overloads without a registry and a lister pass in the program-wide ones. The text
 * conversions at the end also decide which registry texts count as addresses.
 */
#include "settings/NetworkAdapters.h"

#include "settings/RQRegistry.h"
#include "settings/ValueConversions.h"

#include <exception>

namespace {

const TRQIPAddress kLoopback{127, 0, 0, 1};

// Converts each text; texts that are no address are skipped.
TRQIPAddressVector ParseAddresses(const std::vector<std::string>& texts)
{
    TRQIPAddressVector addresses;
    for (const std::string& text : texts) {
        TRQIPAddress address{};
        if (TextToIPv4Address(text, address)) {
            addresses.push_back(address);
        }
    }
    return addresses;
}

TRQNetworkAdapterInfo BuildAdapter(const platform::NetworkInterfaceInfo& item, const TRQRegistry& registry)
{
    TRQNetworkAdapterInfo info;
    // A hardware address of any other length is not cut or padded; the MAC then stays all zero,
    // which means no address.
    if (item.hardwareAddress.size() == info.MacAddress.size()) {
        std::copy(item.hardwareAddress.begin(), item.hardwareAddress.end(), info.MacAddress.begin());
    }

    if (!registry.GetAdapterDescription(item.name, info.Name)) {
        info.Name = item.description;
    }
    if (!registry.GetAdapterDhcpEnabled(item.name, info.DhcpEnabled)) {
        info.DhcpEnabled = item.dhcpEnabled;
    }

    std::vector<std::string> texts;
    // The DHCP flag settled just above picks the registry value: the single leased address or the
    // list of fixed ones. The flag therefore has to be read first.
    const bool read = info.DhcpEnabled ? registry.GetAdapterDhcpIPAddress(item.name, texts)
                                       : registry.GetAdapterIPAddresses(item.name, texts);
    if (read) {
        info.IPAddresses = ParseAddresses(texts);
    }
    // Reached when the registry had no value and also when none of its texts parsed. The loopback
    // address is filtered from the system's list here, so an interface with nothing else ends up
    // without addresses and is left out by GetNetworkAdapters.
    if (info.IPAddresses.empty()) {
        for (const TRQIPAddress& address : item.ipv4Addresses) {
            if (address != kLoopback) {
                info.IPAddresses.push_back(address);
            }
        }
    }

    // The registry's name servers count only when every text is an address;
    // a readable empty value is an empty list without fallback.
    bool fromRegistry = registry.GetAdapterNameServers(item.name, texts);
    if (fromRegistry) {
        for (const std::string& text : texts) {
            TRQIPAddress address{};
            if (!TextToIPv4Address(text, address)) {
                fromRegistry = false;
                break;
            }
            info.DnsServers.push_back(address);
        }
    }
    if (!fromRegistry) {
        // The assignment also replaces servers already added before a later text failed to parse,
        // so the two sources are never mixed.
        info.DnsServers = item.dnsServers;
    }
    return info;
}

}  // namespace

bool GetNetworkAdapters(TRQNetworkAdapterInfoVector& adapters, const TRQRegistry& registry,
                        const TRQInterfaceLister& lister)
{
    adapters.clear();
    std::vector<platform::NetworkInterfaceInfo> interfaces;
    try {
        // An empty lister counts as a failed read.
        if (!lister || !lister(interfaces)) {
            return false;
        }
    } catch (...) {
        return false;
    }
    for (const platform::NetworkInterfaceInfo& item : interfaces) {
        try {
            TRQNetworkAdapterInfo info = BuildAdapter(item, registry);
            if (!info.IPAddresses.empty()) {
                adapters.push_back(std::move(info));
            }
        } catch (...) {
            return false;
        }
    }
    return true;
}

bool GetNetworkAdapters(TRQNetworkAdapterInfoVector& adapters)
{
    return GetNetworkAdapters(adapters, GetRQRegistry(), &platform::System::ListNetworkInterfaces);
}

bool GetSimpleNetworkAdapters(TRQSimpleNetworkAdapterInfoVector& adapters, const TRQRegistry& registry,
                              const TRQInterfaceLister& lister)
{
    adapters.clear();
    TRQNetworkAdapterInfoVector full;
    const bool result = GetNetworkAdapters(full, registry, lister);
    // After a failed walk the result stays empty, even if full holds adapters listed before the
    // error.
    if (result) {
        for (const TRQNetworkAdapterInfo& adapter : full) {
            for (const TRQIPAddress& address : adapter.IPAddresses) {
                // An adapter with two addresses gives two entries with the same MAC and name.
                adapters.push_back({adapter.MacAddress, adapter.Name, address});
            }
        }
    }
    return result;
}

bool GetSimpleNetworkAdapters(TRQSimpleNetworkAdapterInfoVector& adapters)
{
    return GetSimpleNetworkAdapters(adapters, GetRQRegistry(), &platform::System::ListNetworkInterfaces);
}

std::string MacAddressToText(const std::string& separator, const TRQMacAddress& mac)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < mac.size(); ++i) {
        if (i > 0) {
            text += separator;
        }
        // The high four bits come first, so the bytes 0x0A and 0xB1 with the separator "-" give
        // "0A-B1".
        text += kDigits[mac[i] >> 4];
        text += kDigits[mac[i] & 0x0F];
    }
    return text;
}

bool TextToMacAddress(const std::string& text, TRQMacAddress& mac)
{
    mac.fill(0);
    std::string digits = TrimText(text);
    if (digits.size() == 17) {
        std::string packed;
        for (std::size_t i = 0; i < digits.size(); ++i) {
            // Drops the characters at index 2, 5, 8, 11 and 14, whatever they are, which leaves 12
            // of the 17.
            if (i % 3 != 2) {
                packed += digits[i];
            }
        }
        digits = packed;
    }
    if (digits.size() != 12) {
        return false;
    }
    // Filled apart from mac, so that a bad pair further on leaves the caller with zeros and not
    // with half an address.
    TRQMacAddress parsed{};
    for (std::size_t i = 0; i < parsed.size(); ++i) {
        int value = 0;
        // The prefix makes the pair read as hexadecimal: "1A" becomes "0x1A" and gives 26.
        if (!TryParseInt("0x" + digits.substr(i * 2, 2), value) || value < 0 || value > 255) {
            return false;
        }
        parsed[i] = static_cast<std::uint8_t>(value);
    }
    mac = parsed;
    return true;
}

bool TextToIPv4Address(const std::string& text, TRQIPAddress& address)
{
    address.fill(0);
    std::vector<std::string> pieces;
    SplitString(TrimText(text), ".", &pieces);
    // Three or five pieces are refused, so a shortened form such as "127.1" is no address.
    if (pieces.size() != 4) {
        return false;
    }
    TRQIPAddress parsed{};
    for (std::size_t i = 0; i < parsed.size(); ++i) {
        int value = 0;
        if (!TryParseInt(pieces[i], value) || value < 0 || value > 255) {
            return false;
        }
        parsed[i] = static_cast<std::uint8_t>(value);
    }
    address = parsed;
    return true;
}
