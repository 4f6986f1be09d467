#pragma once
// The network settings every DICOM front end takes its titles, addresses,
// ports and time-outs from: our own application entity title, the time-out of
// every network wait, the configured nodes (storage destinations, the
// query/retrieve archive, the printer, the worklist provider and the nodes
// offered for verification) and the storage SCP (port, bound address,
// folder) with the storage commitment port. Nothing else supplies them.

#include <string>
#include <vector>

struct TDcmNetNode {
    std::string Title;  // the peer's application entity title
    std::string Host;
    int Port = 104;
    // The name the user gave the node (may be empty): what queued work
    // remembers the node by while its address is corrected.
    std::string Name{};
    bool operator==(const TDcmNetNode&) const = default;
};

struct TDcmNetSettings {
    std::string AETitle = "QUENTARLITE";
    int TimeoutSeconds = 30;
    // Storage destinations, numbered from 1 in the destination dialog.
    std::vector<TDcmNetNode> StorageNodes;
    TDcmNetNode QueryRetrieveNode;
    TDcmNetNode PrintNode;
    // Nodes offered by the verification dialog (the worklist node stays the
    // registry's worklist service entry and is added by the owner).
    std::vector<TDcmNetNode> VerificationNodes;
    // The storage SCP runs while its port is above 0.
    int StorageScpPort = 0;
    // The address the storage SCP and the commitment port listen on alone;
    // "0.0.0.0" (IPv4) or "::" listens on every address.
    std::string StorageScpAddress = "127.0.0.1";
    std::string StorageScpFolder;
    // Associations the storage SCP serves at once (those still sending their
    // request count too); further connections wait in the listen queue.
    int StorageScpMaxAssociations = 64;
    // Associations one peer address may have at once (those still sending
    // their request count too): a quarter of the default maximum. A further
    // association request from that address is refused as a temporary local
    // limit, so that no address keeps the others out. At or above the
    // maximum, one address may take every association.
    int StorageScpMaxAssociationsPerPeer = 16;
    // The time a connection has, from its acceptance, to send its whole
    // association request; a connection still without one is closed.
    int StorageScpRequestSeconds = 5;
    // The longest an association may last before the SCP aborts it.
    int StorageScpAssociationSeconds = 3600;
    // The largest object the storage SCP accepts, in bytes (0: no limit);
    // stored in the settings in megabytes.
    long long StorageScpMaxObjectBytes = 2048LL * 1024 * 1024;
    // The port on which commitment reports may arrive on a separate association (0: none).
    int CommitmentPort = 0;
    // The queue folder of outgoing store tasks.
    std::string StorageQueueFolder;
    bool operator==(const TDcmNetSettings&) const = default;
};

// A DICOM application entity title: 1 to 16 characters of printable ASCII
// without backslash, not all blanks.
bool IsValidAETitle(const std::string& title);
// The port as a number in 1..65535; -1 for anything else.
int ParsePortNumber(const std::string& text);

// Reads and writes the settings in one section of a settings store (keys
// "ae_title", "timeout", "storage_nodes", ...); false on an empty section.
class TRQIniWrapper;
bool LoadDcmNetConfig(TRQIniWrapper& store, const std::string& section, TDcmNetSettings& config);
bool SaveDcmNetConfig(TRQIniWrapper& store, const std::string& section, const TDcmNetSettings& config);
// Nodes as text: "TITLE@host:port" or, with a name, "TITLE@host:port=Name",
// separated by ";" (a name holds no ";" and no line break).
std::string NodesToText(const std::vector<TDcmNetNode>& nodes);
std::vector<TDcmNetNode> NodesFromText(const std::string& text);
