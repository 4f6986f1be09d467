#pragma once
// The network services' side of the DICOM settings dialog: the six network
// pages (General, Worklist, Storage, Print, Query/Retrieve, Storage SCP) over
// one TDcmNetConfigPages model whose settings live in one section of a
// settings store. TDcmConfig keeps one of these as its TDcmNetConfig.

#include <string>

#include "dicomconv/DcmNetConfig.h"
#include "dicomnet/DcmNetConfigPages.h"

class TRQIniWrapper;

class TDcmNetServicesConfig : public TDcmNetConfig {
public:
    // Reads the page settings from the section (defaults when it is empty).
    TDcmNetServicesConfig(TRQIniWrapper& store, std::string section);

    bool HasPage(TDcmConfigComponent page) const override;
    // Checks and takes the edited settings when the page's group changed, then
    // writes them to the store; false when the check or the write fails.
    bool SavePage(TDcmConfigComponent page) override;
    // dccStorage: the commitment port; dccStorageScp: the storage SCP's port;
    // -1 while that listener is off (port 0). Throws std::invalid_argument for any other page.
    int GetLocalPort(TDcmConfigComponent page) const override;
    // Commitment reports have their own listener while its port is above 0.
    bool GetUseCommitment() const override;
    TDcmNetRegistrySettings ReadRegistrySettings() const override;
    bool WriteRegistrySettings(const TDcmNetRegistrySettings& settings) override;

    // The worklist provider as the DICOM configuration's worklist service
    // entry (for TDcmConfig::SetWorklistServiceSource); false when none is set.
    bool GetWorklistServiceInfo(std::string& title, std::string& host, int& port) const;

    // The pages' model; its changes raise OnConfigControlChanged with the page.
    TDcmNetConfigPages& Pages() { return Model; }
    // The settings last taken (what the network front ends should use).
    TDcmNetSettings GetSettings() const { return Model.GetApplied().Net; }

    static TDcmConfigComponent PageOfGroup(TDcmNetConfigGroup group);
    // False for dccSopClasses (no network page).
    static bool GroupOfPage(TDcmConfigComponent page, TDcmNetConfigGroup& group);

private:
    TRQIniWrapper& Store;
    std::string Section;
    TDcmNetConfigPages Model;
};
