#pragma once
// TDcmConfig: the program's own DICOM settings (print size limits, storage
// behaviour, what a worklist item copies into a study, the source of a new
// study's date and time, and the export type of each image type), loaded
// from and saved to the settings store, edited in the DICOM settings dialog,
// and reported through one change event that names the changed groups. It
// also keeps the network services' configuration (TDcmNetConfig) that the
// dialog shows beside its own pages. Main thread only.

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dicomconv/DcmExportTypes.h"
#include "dicomconv/DcmNetConfig.h"
#include "metadata/ImageEnums.h"
#include "settings/IniWrapper.h"
#include "settings/RQError.h"

// Where a new study's date and time come from.
enum TDcmStudyDateSource : std::uint8_t {
    dsdNone = 0,
    dsdScheduledProcedureStep = 1,  // stored as "sps"
    dsdCurrent = 2,                 // stored as "current"
};
// Reading ignores letter case; "" and any other text give 1.
TDcmStudyDateSource TextToDcmStudyDateSource(const std::string& text);
// 0 gives "".
std::string DcmStudyDateSourceToText(TDcmStudyDateSource source);

struct TDcmApplicationInfo {
    std::string ApplicationTitle;
    std::string Host;
    int Port = 0;
};

class TDcmConfig;
// Shows the DICOM settings dialog modally for the configuration; true when it
// was closed with OK. May throw.
using TDcmConfigDialogRunner = std::function<bool(TDcmConfig& config)>;

class TDcmConfig {
public:
    static constexpr int kMappingCount = 9;

    TDcmConfig();
    ~TDcmConfig();
    TDcmConfig(const TDcmConfig&) = delete;
    TDcmConfig& operator=(const TDcmConfig&) = delete;

    // ---- Settings store ----
    // False, with nothing read or written, while SettingsPath is empty.
    bool LoadSettings();
    bool SaveSettings();
    const std::string& GetSettingsPath() const { return SettingsPath; }
    void SetSettingsPath(const std::string& path) { SettingsPath = path; }
    TRQIniWrapperType GetSaveSettingsTo() const { return SaveSettingsTo; }
    void SetSaveSettingsTo(TRQIniWrapperType type) { SaveSettingsTo = type; }

    // ---- Dialog ----
    // Shows the dialog (false at once while one is open); on OK saves the
    // settings and reloads the applications.
    bool Execute();
    void SetDialogRunner(TDcmConfigDialogRunner runner) { DialogRunner = std::move(runner); }
    bool IsDialogOpen() const { return DialogOpen; }

    // ---- Fields ----
    int GetMaxPrintImageWidth() const { return MaxPrintImageWidth; }
    int GetMaxPrintImageHeight() const { return MaxPrintImageHeight; }
    bool GetReqImgSizeOnFreeLayout() const { return ReqImgSizeOnFreeLayout; }
    bool GetShowAllStoreScpMessages() const { return ShowAllStoreScpMessages; }
    bool GetStoreImagesAfterSave() const { return StoreImagesAfterSave; }
    bool GetSlotTitleToImageCommentsOnStore() const { return SlotTitleToImageCommentsOnStore; }
    bool GetDeleteCommittedSeries() const { return DeleteCommittedSeries; }
    int GetDeleteDelayAfterCommitment() const { return DeleteDelayAfterCommitment; }
    bool GetCopySchedProcStepDescToStudyDesc() const { return CopySchedProcStepDescToStudyDesc; }
    bool GetCopyReqProcDescToStudyDesc() const { return CopyReqProcDescToStudyDesc; }
    TDcmStudyDateSource GetDateTimeSourceForStudies() const { return DateTimeSourceForStudies; }
    // 0 for an index outside 0..8.
    TDcmExportType GetModalityExportMapping(int imageType) const;

    // Each stores only a changed value and then marks its group.
    void SetModalityExportMapping(int imageType, TDcmExportType exportType);  // dccSopClasses
    void SetStoreImagesAfterSave(bool value);                                 // dccStorage
    void SetSlotTitleToImageCommentsOnStore(bool value);                      // dccStorage
    void SetDeleteCommittedSeries(bool value);                                // dccStorage
    void SetDeleteDelayAfterCommitment(int minutes);                          // dccStorage
    void SetCopySchedProcStepDescToStudyDesc(bool value);                     // dccWorklist
    void SetCopyReqProcDescToStudyDesc(bool value);                           // dccWorklist
    void SetDateTimeSourceForStudies(TDcmStudyDateSource source);             // dccWorklist

    // ---- Notification ----
    // A flag, not a counter; EndUpdate notifies when it was set.
    void BeginUpdate();
    void EndUpdate();
    bool IsUpdating() const { return Updating; }
    void AddChangedComponents(TDcmConfigComponents components);
    void AddCustomSettings(TDcmConfigComponents components);
    void MarkCustomSetting(TDcmConfigComponent component);
    void SetBusy(bool busy);
    bool IsBusy() const { return Busy; }
    void ReportError(TRQError* error);

    // ---- Applications ----
    // The worklist service as the registry names it (at most one entry).
    void ReloadApplications();
    const std::vector<TDcmApplicationInfo>& GetApplications() const { return Applications; }
    // Where the worklist service entry comes from; false when there is none.
    using TWorklistServiceSource = std::function<bool(std::string& title, std::string& host, int& port)>;
    void SetWorklistServiceSource(TWorklistServiceSource source) { WorklistServiceSource = std::move(source); }

    // ---- Services restarted after a change ----
    // The systemd unit that stands for each Windows service of the DICOM
    // services ("C-Worklist Service", "Storage SCU Service", "DICOM Print SCU
    // Service"), as the settings name it (keys worklist_service_unit,
    // storage_service_unit, print_service_unit); a service without a unit is
    // left out.
    std::map<std::string, std::string> ReadServiceUnits() const;
    // The executable's absolute path of a service program ("Telvor.exe",
    // "Fendrel.exe", "Ombrik.exe", "Marvex.exe"), as the settings name it
    // (keys storage_program, print_program, query_retrieve_program,
    // storage_scp_program); empty when none is named.
    std::string ReadServiceProgramPath(const std::string& program) const;
    // Restarts a running service program (name, poll interval, polls); true
    // when it runs again. Unset: no program is restarted.
    using TServiceProgramRestart = std::function<bool(const std::string& program, int intervalMs, int tries)>;
    void SetServiceProgramRestart(TServiceProgramRestart restart) { ServiceProgramRestart = std::move(restart); }
    const TServiceProgramRestart& GetServiceProgramRestart() const { return ServiceProgramRestart; }

    // ---- Network services' configuration (may be null) ----
    TDcmNetConfig* GetNetConfig() const { return NetConfig.get(); }
    void SetNetConfig(std::unique_ptr<TDcmNetConfig> netConfig) { NetConfig = std::move(netConfig); }

    // ---- Stored form of the mappings ----
    void ModalityExportMappingsFromXml(const std::string& text);
    std::string ModalityExportMappingsToXml() const;
    // The built-in mapping of an image type (0..8); 0 outside.
    static TDcmExportType DefaultModalityExportMapping(int imageType);

    // ---- Events ----
    std::function<void(TDcmConfig* sender, TDcmConfigComponents components, TDcmConfigComponents customSettings)>
        OnChange;
    std::function<void(TDcmConfig* sender)> OnBusyStart;
    std::function<void(TDcmConfig* sender)> OnBusyEnd;
    std::function<void(TDcmConfig* sender, TRQError* error)> OnError;

private:
    void NotifyChange();
    TRQIniWrapperPtr Store() const;

    int MaxPrintImageWidth = 4095;
    int MaxPrintImageHeight = 4095;
    bool StoreImagesAfterSave = false;
    bool SlotTitleToImageCommentsOnStore = false;
    bool DeleteCommittedSeries = false;
    int DeleteDelayAfterCommitment = 0;
    bool ReqImgSizeOnFreeLayout = true;
    bool ShowAllStoreScpMessages = false;
    bool CopySchedProcStepDescToStudyDesc = false;
    bool CopyReqProcDescToStudyDesc = false;
    TDcmStudyDateSource DateTimeSourceForStudies = dsdScheduledProcedureStep;
    std::array<TDcmExportType, kMappingCount> ModalityExportMappings{};

    std::string SettingsPath;
    TRQIniWrapperType SaveSettingsTo = rqiwXml;
    TDcmConfigDialogRunner DialogRunner;
    bool DialogOpen = false;
    bool Busy = false;
    bool Updating = false;
    TDcmConfigComponents ChangedComponents;
    TDcmConfigComponents CustomSettings;
    std::vector<TDcmApplicationInfo> Applications;
    TWorklistServiceSource WorklistServiceSource;
    TServiceProgramRestart ServiceProgramRestart;
    std::unique_ptr<TDcmNetConfig> NetConfig;
};
