/*
 * Resolves the configured address, binds one listening TCP socket to it, and then puts that socket
 * into a DCMTK network object in place of the network's own. The two functions are used in that
 * order. A caller must check the first result for -1 before handing the descriptor over, because
 * the second function stores whatever it is given. After that the network object holds the
 * descriptor.
 */
#include "dicomnet/DcmListenSocket.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmnet/assoc.h"
#include "dcmtk/dcmnet/dulstruc.h"

#include "coretal/TextConversions.h"

int OpenDcmListeningSocket(const std::string& setting, int port, int backlog, std::string& details)
{
    // The setting as typed: blanks around the address are not part of it.
    const std::string address = TrimWhiteSpace(setting);
    if (address.empty()) {
        details = "no address to listen on is configured (0.0.0.0 or :: for every address)";
        return -1;
    }
    if (port <= 0 || port > 65535) {
        details = "port " + std::to_string(port) + " is not a port";
        return -1;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    const bool everyAddress = address == "*" || address == "::";
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (everyAddress) {
        hints.ai_family = AF_INET6;
        hints.ai_flags |= AI_NUMERICHOST;
    }
    const int looked = ::getaddrinfo(everyAddress ? "::" : address.c_str(), service.c_str(), &hints, &found);
    if (looked != 0 || !found) {
        details = "listen on " + address + ": " + (looked != 0 ? ::gai_strerror(looked) : "no address");
        return -1;
    }
    // Only the first result is tried, so a host name with several addresses ends up bound to one
    // of them.
    const addrinfo& chosen = *found;
    const int fd = ::socket(chosen.ai_family, chosen.ai_socktype | SOCK_CLOEXEC, chosen.ai_protocol);
    int error = fd < 0 ? errno : 0;
    if (fd >= 0) {
        const int on = 1;
        const int off = 0;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        // "::" takes IPv4 peers too; a single IPv6 address only its own.
        if (chosen.ai_family == AF_INET6)
            ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, everyAddress ? &off : &on, sizeof on);
        if (::bind(fd, chosen.ai_addr, chosen.ai_addrlen) != 0 || ::listen(fd, backlog) != 0) {
            // errno is saved before close and freeaddrinfo, either of which may overwrite it.
            error = errno;
            ::close(fd);
        }
    }
    ::freeaddrinfo(found);
    if (error != 0) {
        details = "listen on " + address + " port " + service + ": " + std::strerror(error);
        return -1;
    }
    return fd;
}

void AdoptDcmListeningSocket(T_ASC_Network* network, int socket)
{
    auto* key = static_cast<PRIVATE_NETWORKKEY*>(network->network);
    if (key->networkSpecific.TCP.listenSocket >= 0)
        ::close(key->networkSpecific.TCP.listenSocket);
    key->networkSpecific.TCP.listenSocket = socket;
    // The port is read back from the socket, because the network was made on another port and
    // would otherwise keep that number.
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&bound), &length) == 0)
        key->networkSpecific.TCP.port = ntohs(bound.ss_family == AF_INET6
                                                  ? reinterpret_cast<const sockaddr_in6*>(&bound)->sin6_port
                                                  : reinterpret_cast<const sockaddr_in*>(&bound)->sin_port);
}
