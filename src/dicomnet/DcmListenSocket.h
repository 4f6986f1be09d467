#pragma once
// The listening sockets of the program's DICOM acceptors (the storage SCP and
// the commitment port), bound to the configured address alone: the toolkit's
// own network set-up listens on every interface, so a peer elsewhere could
// reach a listener that is meant for this machine. The toolkit's network is
// made on a port of the kernel's choosing and its socket is replaced by the
// one made here before anything is accepted.

#include <string>

struct T_ASC_Network;

// The address a listener is bound to as the settings give it: a numeric IPv4
// or IPv6 address or a host name (its first address); "0.0.0.0" every IPv4
// address, "::" or "*" every IPv4 and IPv6 address. Empty is not an address.
// A listening socket (close-on-exec) on that address and port with the
// backlog, or -1 with details set.
int OpenDcmListeningSocket(const std::string& address, int port, int backlog, std::string& details);

// The network accepts on the socket from now on; the one it had is closed,
// and the socket goes with the network.
void AdoptDcmListeningSocket(T_ASC_Network* network, int socket);
