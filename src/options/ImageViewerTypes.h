#pragma once
// The configured outside viewers: the record of one viewer, the fixed tables
// of the viewer types (display texts, stored keys, OnDemand3D module GUIDs,
// the names by which a running viewer is recognised) and the command-line
// helpers.

#include <cstdint>
#include <string>
#include <vector>

enum TRQImageViewerType : std::uint8_t {
    ivtNone = 0,
    ivtInVivoDental = 1,
    ivtOnDemand3D = 2,
    ivtOnDemand3DDental = 3,
    ivtSimPlant = 4,
    ivtZovuz = 5,
    ivtOther = 6
};

enum TRQPatientIdType : std::uint8_t { pitId = 0, pitBridge = 1, pitSsn = 2, pitDob = 3 };

enum TRQOnDemand3DModule : std::uint8_t {
    odmDental3D = 0,
    odmDentalReformat = 1,
    odmDynamicLightBox = 2,
    odmXray = 3,
    odmLite = 4
};

struct TRQImageViewerInfo {
    TRQImageViewerInfo() { Clear(); }
    void Clear();

    TRQImageViewerType Type;
    std::string Guid;
    std::string Name;
    std::string ExeName;
    bool ForceClosingBeforeCapture;
    bool ImportToDbWhenOpening;
    std::string CmdLineParams;
    TRQOnDemand3DModule Module;
    bool LocalZovuz;
    TRQPatientIdType PatientIdType;
};
using TRQImageViewerInfoVector = std::vector<TRQImageViewerInfo>;

std::string ImageViewerTypeToText(TRQImageViewerType type);
std::string OnDemand3DModuleGuid(TRQOnDemand3DModule module);
std::string GetImageViewerDisplayName(const TRQImageViewerInfo& info);
// Adds the names by which a running copy of the viewer is recognised; false
// for a null list.
bool GetImageViewerProcessNames(const TRQImageViewerInfo& info, std::vector<std::string>* names);
// Every "[image_file]" (any letter case) becomes the file name in double quotes.
std::string ReplaceImageFilePlaceholder(const std::string& params, const std::string& fileName);
std::string GetCommandLineParameters(const TRQImageViewerInfo& info, const std::string& fileName);
// The viewer's parameter template as program arguments: the template is split
// into items once (blanks separate, double quotes group), then "[image_file]"
// is replaced inside each item by the bare file name, so that a file name can
// neither split nor add an argument.
std::vector<std::string> GetCommandLineArguments(const TRQImageViewerInfo& info, const std::string& fileName);

// Stored keys of the three tables; the Parse functions answer false for an
// unknown key.
std::string ImageViewerTypeToKey(TRQImageViewerType type);
bool KeyToImageViewerType(const std::string& key, TRQImageViewerType& type);
std::string PatientIdTypeToKey(TRQPatientIdType type);
std::string PatientIdTypeToText(TRQPatientIdType type);
// The patient value passed for the type ("patient_id" for an unknown one).
std::string PatientIdTypeField(TRQPatientIdType type);
std::string OnDemand3DModuleToKey(TRQOnDemand3DModule module);
std::string OnDemand3DModuleToText(TRQOnDemand3DModule module);
