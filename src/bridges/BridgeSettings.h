#pragma once
// Where the bridges find and keep their files. Each folder is a setting under
// the program's key "Bridges" in the registry store, so that an installation
// can point them at the folders the outside programs use:
//   VDDSFolder          the folder of VDDS_MMI.INI
//   BridgeFolder        the folder of the first bridge file
//   CommonBridgeFolder  the folder of the second bridge file
//   VDDSTempFolder      the writable folder below which command files and
//                       received images are kept
// A missing setting gives the program's configuration folder (the common data
// folder of the brand for the second bridge file; the temporary folder setting
// for the VDDS temp folder, else the configuration folder's "temp").

#include "bridges/PmsBridge.h"
#include "bridges/VDDSClient.h"

#include <memory>
#include <string>

class TRQRegistry;

struct TRQBridgeRoots {
    std::string VDDSFolder;
    std::string BridgeFolder;
    std::string CommonBridgeFolder;
    std::string VDDSTempFolder;
};

TRQBridgeRoots GetBridgeRoots(const TRQRegistry& registry);

// The components of the full workstation, built over the roots.
std::unique_ptr<TRQPmsBridge> CreatePmsBridge(const TRQBridgeRoots& roots);
std::unique_ptr<TRQVDDSPMS> CreateVDDSClient(const TRQBridgeRoots& roots);
