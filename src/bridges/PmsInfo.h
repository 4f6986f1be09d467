#pragma once
// The patient data of one practice-management request while the bridge runs
// it: loaded from a bridge file (TRQPmsInfo) or from EagleSoft's parameter
// text (TRQEaglePmsInfo), converted to and from the patient XML, compared and
// copied over the eighteen shown fields, and listed for the confirmation form.

#include "database/PatientInfo.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Label and value pairs in the order of the shown fields.
using TRQPmsFieldMap = std::vector<std::pair<std::string, std::string>>;

// The folders in which bridge files may lie; a redirection to a file outside
// them is not followed.
using TRQBridgeFolders = std::vector<std::string>;

class TRQCustomPmsInfo : public TRQPatientInfo {
public:
    static constexpr int MaxRedirections = 10;

    bool UsePms = false;
    bool ClearAutomatically = false;
    std::string BridgeFileName;
    std::string ThirdPartyId;

    std::string GetXml() override;
    void SetXml(std::string xml) override;
    // Labels (translated) and values of the shown fields, in table order.
    TRQPmsFieldMap GetFieldMap();
    virtual bool Load() = 0;
    virtual bool Save() = 0;
    virtual void Clear() = 0;
    virtual std::unique_ptr<TRQCustomPmsInfo> Clone() = 0;
    // The shown fields, trimmed, equal as text.
    bool IsEqual(TRQCustomPmsInfo& other);
    // Copies the shown fields, trimmed.
    void Assign(TRQCustomPmsInfo& other);

protected:
    // Visits the shown fields with their label, bridge-file key and EagleSoft
    // place (0: none) in table order.
    void ForEachShownField(const std::function<void(const char* label, const char* key, int eagle, std::string&)>& visit);
};

class TRQPmsInfo : public TRQCustomPmsInfo {
public:
    static const char* const Section;

    TRQPmsInfo() = default;
    explicit TRQPmsInfo(TRQBridgeFolders folders) : Folders(std::move(folders)) {}

    bool Load() override { return LoadFromFile(0); }
    // Loads with count redirections already followed (at most ten in all).
    bool LoadFromFile(int count);
    bool Save() override;
    void Clear() override;
    std::unique_ptr<TRQCustomPmsInfo> Clone() override;

    // Follows BRIDGEFILE_LOCATION_OVERRIDE from the file: only to an existing
    // regular ".ini" file inside one of the folders, at most ten times, and
    // never back to a file already on the chain. Gives the file to use; empty
    // when a redirection names no acceptable file.
    static std::string ResolveBridgeFile(const std::string& fileName, const TRQBridgeFolders& folders,
                                         int hops = MaxRedirections);
    static bool IsRegularFile(const std::string& fileName);

    TRQBridgeFolders Folders;
};

class TRQEaglePmsInfo : public TRQCustomPmsInfo {
public:
    std::string EagleSoftData;

    bool Load() override;
    bool Save() override { return true; }
    void Clear() override {}
    std::unique_ptr<TRQCustomPmsInfo> Clone() override;
};
