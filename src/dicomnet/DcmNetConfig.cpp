/*
 * Converts the DICOM network settings to and from one section of a settings store, with the text
 * formats and checks this needs. Loading runs the stored nodes through NodesFromText, which drops
 * entries it cannot read, and replaces a time-out or association limit that is not positive by its
 * default. Saving writes the same keys through NodesToText without checking the values. The
 * functions share no state, and a new setting needs a line in both the load and the save function
 * to be kept.
 */
#include "dicomnet/DcmNetConfig.h"

#include <cstdlib>

#include "settings/IniWrapper.h"

bool IsValidAETitle(const std::string& title)
{
    if (title.empty() || title.size() > 16)
        return false;
    // Blanks are allowed within a title, but blanks alone are not, so one other character has to
    // turn up.
    bool nonBlank = false;
    for (char c : title) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u > 0x7E || c == '\\')
            return false;
        if (c != ' ')
            nonBlank = true;
    }
    return nonBlank;
}

int ParsePortNumber(const std::string& text)
{
    // A ten-digit number too large for long is clamped by strtol and still fails the range check
    // below. Leading zeros pass: "00104" gives 104.
    if (text.empty() || text.size() > 10)
        return -1;
    // strtol alone would take leading blanks, a sign or trailing text, so only plain digits may
    // reach it.
    for (char c : text)
        if (c < '0' || c > '9')
            return -1;
    const long value = std::strtol(text.c_str(), nullptr, 10);
    return (value >= 1 && value <= 65535) ? static_cast<int>(value) : -1;
}

std::string NodesToText(const std::vector<TDcmNetNode>& nodes)
{
    std::string text;
    for (const auto& node : nodes) {
        // A written node adds at least "@", ":" and its port, so an empty text can only mean that
        // no node came before.
        if (!text.empty())
            text += ';';
        text += node.Title + "@" + node.Host + ":" + std::to_string(node.Port);
        if (!node.Name.empty())
            text += "=" + node.Name;
    }
    return text;
}

namespace {
// Splits one entry, cutting the name off first so that a colon in the name is not taken for the
// port's. The last remaining colon is the port's, which lets an IPv6 host keep its own:
// "ARCH@::1:104=Main" gives title ARCH, host ::1, port 104 and name Main. On false the node may be
// partly filled and must be dropped, as NodesFromText does.
bool NodeFromText(const std::string& text, TDcmNetNode& node)
{
    // The name follows the port's digits after "=".
    std::string part = text;
    const auto at = part.find('@');
    // The search starts at the "@", so an "=" within the title stays part of the title.
    const auto equals = at == std::string::npos ? std::string::npos : part.find('=', at);
    if (equals != std::string::npos) {
        node.Name = part.substr(equals + 1);
        part.resize(equals);
    }
    const auto colon = part.rfind(':');
    if (at == std::string::npos || colon == std::string::npos || colon < at)
        return false;
    node.Title = part.substr(0, at);
    node.Host = part.substr(at + 1, colon - at - 1);
    node.Port = ParsePortNumber(part.substr(colon + 1));
    return node.Port > 0 && !node.Host.empty() && IsValidAETitle(node.Title);
}
}  // namespace

std::vector<TDcmNetNode> NodesFromText(const std::string& text)
{
    std::vector<TDcmNetNode> nodes;
    std::size_t start = 0;
    // A text ending in ";" leaves an empty last part at start == size, which NodeFromText rejects
    // like any unreadable entry; the readable ones are kept.
    while (start <= text.size()) {
        const auto end = text.find(';', start);
        const std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        TDcmNetNode node;
        if (NodeFromText(part, node))
            nodes.push_back(node);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return nodes;
}

bool LoadDcmNetConfig(TRQIniWrapper& store, const std::string& section, TDcmNetSettings& config)
{
    if (section.empty())
        return false;
    const TDcmNetSettings defaults;
    std::string text;
    store.ReadString(section, "ae_title", config.AETitle, defaults.AETitle);
    store.ReadInteger(section, "timeout", config.TimeoutSeconds, defaults.TimeoutSeconds);
    if (config.TimeoutSeconds <= 0)
        config.TimeoutSeconds = defaults.TimeoutSeconds;
    store.ReadString(section, "storage_nodes", text, "");
    config.StorageNodes = NodesFromText(text);
    store.ReadString(section, "verification_nodes", text, "");
    config.VerificationNodes = NodesFromText(text);
    // A single node is stored as a list: its first readable entry counts, and without one the node
    // is reset to a default with no host.
    auto single = [&](const char* key, TDcmNetNode& node) {
        store.ReadString(section, key, text, "");
        const auto nodes = NodesFromText(text);
        node = nodes.empty() ? TDcmNetNode{} : nodes.front();
    };
    single("query_retrieve_node", config.QueryRetrieveNode);
    single("print_node", config.PrintNode);
    store.ReadInteger(section, "storage_scp_port", config.StorageScpPort, 0);
    store.ReadString(section, "storage_scp_address", config.StorageScpAddress, defaults.StorageScpAddress);
    store.ReadString(section, "storage_scp_folder", config.StorageScpFolder, "");
    store.ReadInteger(section, "storage_scp_max_associations", config.StorageScpMaxAssociations,
                      defaults.StorageScpMaxAssociations);
    if (config.StorageScpMaxAssociations <= 0)
        config.StorageScpMaxAssociations = defaults.StorageScpMaxAssociations;
    store.ReadInteger(section, "storage_scp_max_associations_per_peer", config.StorageScpMaxAssociationsPerPeer,
                      defaults.StorageScpMaxAssociationsPerPeer);
    if (config.StorageScpMaxAssociationsPerPeer <= 0)
        config.StorageScpMaxAssociationsPerPeer = defaults.StorageScpMaxAssociationsPerPeer;
    store.ReadInteger(section, "storage_scp_request_seconds", config.StorageScpRequestSeconds,
                      defaults.StorageScpRequestSeconds);
    if (config.StorageScpRequestSeconds <= 0)
        config.StorageScpRequestSeconds = defaults.StorageScpRequestSeconds;
    store.ReadInteger(section, "storage_scp_association_seconds", config.StorageScpAssociationSeconds,
                      defaults.StorageScpAssociationSeconds);
    if (config.StorageScpAssociationSeconds <= 0)
        config.StorageScpAssociationSeconds = defaults.StorageScpAssociationSeconds;
    int maxObjectMb = static_cast<int>(defaults.StorageScpMaxObjectBytes / (1024 * 1024));
    store.ReadInteger(section, "storage_scp_max_object_mb", maxObjectMb, maxObjectMb);
    // The cast makes the product long long: the default 2048 MB is 2147483648 bytes, one more than
    // a 32-bit int holds. Zero or less is taken as no limit.
    config.StorageScpMaxObjectBytes = maxObjectMb > 0 ? static_cast<long long>(maxObjectMb) * 1024 * 1024 : 0;
    store.ReadInteger(section, "commitment_port", config.CommitmentPort, 0);
    store.ReadString(section, "storage_queue_folder", config.StorageQueueFolder, "");
    return true;
}

bool SaveDcmNetConfig(TRQIniWrapper& store, const std::string& section, const TDcmNetSettings& config)
{
    if (section.empty())
        return false;
    store.WriteString(section, "ae_title", config.AETitle);
    store.WriteInteger(section, "timeout", config.TimeoutSeconds);
    store.WriteString(section, "storage_nodes", NodesToText(config.StorageNodes));
    store.WriteString(section, "verification_nodes", NodesToText(config.VerificationNodes));
    // A node without a host is written as empty text, which loads back as the default node.
    store.WriteString(section, "query_retrieve_node",
                      config.QueryRetrieveNode.Host.empty() ? std::string() : NodesToText({config.QueryRetrieveNode}));
    store.WriteString(section, "print_node",
                      config.PrintNode.Host.empty() ? std::string() : NodesToText({config.PrintNode}));
    store.WriteInteger(section, "storage_scp_port", config.StorageScpPort);
    store.WriteString(section, "storage_scp_address", config.StorageScpAddress);
    store.WriteString(section, "storage_scp_folder", config.StorageScpFolder);
    store.WriteInteger(section, "storage_scp_max_associations", config.StorageScpMaxAssociations);
    store.WriteInteger(section, "storage_scp_max_associations_per_peer", config.StorageScpMaxAssociationsPerPeer);
    store.WriteInteger(section, "storage_scp_request_seconds", config.StorageScpRequestSeconds);
    store.WriteInteger(section, "storage_scp_association_seconds", config.StorageScpAssociationSeconds);
    // Rounds up to whole megabytes, so a limit of 1 byte is stored as 1 and not as 0, which would
    // mean no limit; 1572864 bytes become 2, and 0 stays 0.
    store.WriteInteger(section, "storage_scp_max_object_mb",
                       static_cast<int>((config.StorageScpMaxObjectBytes + 1024 * 1024 - 1) / (1024 * 1024)));
    store.WriteInteger(section, "commitment_port", config.CommitmentPort);
    store.WriteString(section, "storage_queue_folder", config.StorageQueueFolder);
    return true;
}
