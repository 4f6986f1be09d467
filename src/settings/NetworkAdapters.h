#pragma once
// The computer's network adapters with their hardware address, a readable
// name, the DHCP flag, their IPv4 addresses and DNS servers, and conversions
// of MAC and IPv4 addresses to and from text. Values kept under the adapter's
// TCP/IP settings in the registry take precedence over what the system's
// interface list reports. IPv6 is not handled. Nothing here raises.

#include "platform/System.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TRQRegistry;

// 6 bytes in the order of the physical address; all zero: no address.
using TRQMacAddress = std::array<std::uint8_t, 6>;
// 4 bytes in dotted order (127.0.0.1 is 127, 0, 0, 1); all zero: no address.
using TRQIPAddress = std::array<std::uint8_t, 4>;
using TRQIPAddressVector = std::vector<TRQIPAddress>;

struct TRQNetworkAdapterInfo {
    TRQMacAddress MacAddress{};
    std::string Name;
    bool DhcpEnabled = false;
    TRQIPAddressVector IPAddresses;  // never empty for a listed adapter
    TRQIPAddressVector DnsServers;
};
using TRQNetworkAdapterInfoVector = std::vector<TRQNetworkAdapterInfo>;

// One address of one adapter.
struct TRQSimpleNetworkAdapterInfo {
    TRQMacAddress MacAddress{};
    std::string Name;
    TRQIPAddress IPAddress{};
};
using TRQSimpleNetworkAdapterInfoVector = std::vector<TRQSimpleNetworkAdapterInfo>;

// Reads the system's interface list into its argument; false when it cannot.
using TRQInterfaceLister = std::function<bool(std::vector<platform::NetworkInterfaceInfo>&)>;

// Empties the list and fills it with the adapters that have an IPv4 address,
// in the system's order. True when the interface list was read to its end
// (also when nothing was listed); an error while an adapter is handled ends
// the walk with false and keeps the adapters listed before it.
bool GetNetworkAdapters(TRQNetworkAdapterInfoVector& adapters);
bool GetNetworkAdapters(TRQNetworkAdapterInfoVector& adapters, const TRQRegistry& registry,
                        const TRQInterfaceLister& lister);

// One entry per address of every adapter, adapters and addresses in order.
bool GetSimpleNetworkAdapters(TRQSimpleNetworkAdapterInfoVector& adapters);
bool GetSimpleNetworkAdapters(TRQSimpleNetworkAdapterInfoVector& adapters, const TRQRegistry& registry,
                              const TRQInterfaceLister& lister);

// The 6 bytes as pairs of upper-case hexadecimal digits joined by separator.
std::string MacAddressToText(const std::string& separator, const TRQMacAddress& mac);
// 12 hexadecimal digits, or 17 characters with any character at every third
// place; blanks around are ignored. On failure the MAC is zero.
bool TextToMacAddress(const std::string& text, TRQMacAddress& mac);
// Four dotted numbers from 0 to 255; blanks around are ignored. On failure the
// address is zero.
bool TextToIPv4Address(const std::string& text, TRQIPAddress& address);
