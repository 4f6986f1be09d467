#pragma once
// The monitor test results of this workstation as the database keeps them:
// the result file's bytes as upper-case hexadecimal text, cut into "result"
// children of 1000 characters beneath a "results" node, and the choice of the
// network adapter whose hardware address keys the workstation's record.

#include "coretal/XmlTreeNode.h"
#include "settings/NetworkAdapters.h"

#include <cstddef>
#include <string>

// The result file in the device check's storage folder.
inline constexpr const char* kDeviceCheckResultFileName = "monitorcheck_results.xml";
// Characters of hexadecimal text per "result" child.
inline constexpr std::size_t kDeviceCheckResultPieceLength = 1000;
// Larger result files are not taken into the database.
inline constexpr std::size_t kDeviceCheckResultFileLimit = 1024 * 1024;

// Reads the file into a new "results" node (marked modified). False, with an
// empty node, when the file is missing, unreadable or above the size limit.
bool ReadDeviceCheckResultFile(const std::string& fileName, tXmlTreeNodePtr& node);

// Joins the values of the node's "result" children in order and writes their
// bytes as the file (an existing file is replaced). False, and no file is
// written, for an empty node, no "result" child, an odd digit count or a
// character that is no hexadecimal digit.
bool WriteDeviceCheckResultFile(const std::string& fileName, const tXmlTreeNodePtr& node);

// The 12-digit address of the adapter that keys the workstation: the first
// adapter whose address equals the stored device-check address, else the
// first adapter. The stored address becomes the one chosen. Empty (and the
// stored address unchanged) when there is no adapter.
std::string ChooseDeviceCheckAddress(const TRQNetworkAdapterInfoVector& adapters, std::string& deviceCheckAddress);
