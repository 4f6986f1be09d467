/*
 * Collects the machine's network interfaces on Linux from getifaddrs, which reports one entry per
 * interface and address family. Entries with the same name are merged into one record holding the
 * hardware address, the IPv4 addresses and a copy of the resolver's server list. An interface with
 * neither a packet nor an IPv4 entry gets no record.
 */
#include "platform/System.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

namespace platform {

namespace {

// The name servers of the resolver; they serve every interface alike.
std::vector<std::array<std::uint8_t, 4>> ResolverNameServers()
{
    std::vector<std::array<std::uint8_t, 4>> servers;
    // If the file cannot be opened, the loop never runs and the list stays empty, which is not
    // treated as an error.
    std::ifstream in("/etc/resolv.conf");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string keyword, address;
        if (!(words >> keyword >> address) || keyword != "nameserver") {
            continue;
        }
        in_addr parsed{};
        if (inet_pton(AF_INET, address.c_str(), &parsed) != 1) {
            continue;  // IPv6 servers are not handled
        }
        std::array<std::uint8_t, 4> bytes{};
        // s_addr is in network byte order, so copying its memory gives the four bytes in the order
        // they are written.
        std::memcpy(bytes.data(), &parsed.s_addr, 4);
        servers.push_back(bytes);
    }
    return servers;
}

}  // namespace

bool System::ListNetworkInterfaces(std::vector<NetworkInterfaceInfo>& interfaces)
{
    interfaces.clear();
    ifaddrs* first = nullptr;
    if (getifaddrs(&first) != 0) {
        return false;
    }
    const auto dns = ResolverNameServers();
    // The reference points into the vector and holds only until the next push_back, so each caller
    // uses it within the same statement.
    auto entryFor = [&](const char* name) -> NetworkInterfaceInfo& {
        auto it = std::find_if(interfaces.begin(), interfaces.end(),
                               [&](const NetworkInterfaceInfo& info) { return info.name == name; });
        if (it != interfaces.end()) {
            return *it;
        }
        NetworkInterfaceInfo info;
        info.name = name;
        info.description = name;
        info.dnsServers = dns;
        interfaces.push_back(std::move(info));
        return interfaces.back();
    };
    for (ifaddrs* entry = first; entry != nullptr; entry = entry->ifa_next) {
        // getifaddrs may give an entry without an address, and the family is read through that
        // pointer.
        if (entry->ifa_name == nullptr || entry->ifa_addr == nullptr) {
            continue;
        }
        const int family = entry->ifa_addr->sa_family;
        if (family == AF_PACKET) {
            const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
            // The reported length is capped at the array's size; an Ethernet address uses 6 of its
            // bytes.
            const std::size_t length = std::min<std::size_t>(link->sll_halen, sizeof(link->sll_addr));
            entryFor(entry->ifa_name).hardwareAddress.assign(link->sll_addr, link->sll_addr + length);
        } else if (family == AF_INET) {
            const auto* inet = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
            std::array<std::uint8_t, 4> bytes{};
            std::memcpy(bytes.data(), &inet->sin_addr.s_addr, 4);
            entryFor(entry->ifa_name).ipv4Addresses.push_back(bytes);
        }
    }
    freeifaddrs(first);
    return true;
}

}  // namespace platform
