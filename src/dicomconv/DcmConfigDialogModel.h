#pragma once
// The plain model of the DICOM settings dialog: the program's own DICOM
// settings as the dialog shows them, the network services' pages and
// registry settings (through TDcmNetConfig), the changed groups, Apply with
// its checks, saves and service restarts. The widget only binds to it.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dicomconv/DcmConfig.h"
#include "dicomconv/DcmServiceRestart.h"

// The progress hint shown while services restart.
class IDcmRestartHint {
public:
    virtual ~IDcmRestartHint() = default;
    virtual void Show(const std::string& text, int intervalMs, int step) = 0;
    virtual void SetProgress(int position) = 0;
    virtual void Hide() = 0;
};

class TDcmConfigDialogModel {
public:
    // The image types 1..8 as rows of the SOP Classes page.
    struct TSopClassRow {
        TRQImageType ImageType = rqitUnknown;
        bool Visible = true;
        std::vector<TDcmExportType> Offered;
        int Selected = -1;
    };

    // Automatic delete: item 0 none, 1 at once, 2 12 h, 3 24 h, 4 48 h.
    static constexpr int kDeleteItems = 5;

    explicit TDcmConfigDialogModel(TDcmConfig& config);

    // ---- Ports ----
    std::shared_ptr<IDcmServiceControl> ServiceControl;
    IDcmRestartHint* Hint = nullptr;
    // Waits the time while the user interface stays responsive.
    std::function<void(int milliseconds)> WaitResponsive;
    // Restarts a service program (exe name, interval, tries).
    std::function<bool(const std::string& program, int intervalMs, int tries)> RestartServiceProgram;
    // Whether the VT projection and reconstruction rows are offered.
    bool ShowVtRows = false;

    // ---- Pages ----
    // Which network pages exist (a missing net configuration hides them all).
    bool HasPage(TDcmConfigComponent page) const;
    int FirstVisiblePage() const;

    // ---- Controls ----
    bool StoreOnSave = false;
    bool CopySlotTitleToImageComments = false;
    int DeleteCommittedSeries = 0;
    bool CopySchedProcStepDesc = false;
    bool CopyReqProcDesc = false;
    int StudyDateTime = 0;  // 0 scheduled procedure step, 1 current
    std::array<TSopClassRow, 8> SopClassRows;
    int WorklistItemVisibility = 0;  // 0 ShowAll, 1 HideOld, 2 HideOldStored
    std::string InitiatorName;
    std::string ReceiverName;
    bool SendLengthToEnd = false;
    bool SendRecognitionCode = false;
    bool SendMessageIdInResponse = false;
    bool SendPriorityInResponse = false;

    // ---- Verbs ----
    // Fills the controls from the settings (the dialog's FormShow).
    void FormShow();
    void LoadSettingsToControls();
    void MarkChangedComponent(TDcmConfigComponent component);
    void MarkChangedSetting(TDcmConfigComponent component);
    bool IsApplyEnabled() const { return !ChangedComponents.Empty() || !ChangedSettings.Empty(); }
    bool IsDeleteListVisible() const;
    bool IsBusy() const { return Busy; }
    // True when everything was saved; then the services restart.
    bool ApplySettings();

    // Raised after every change of the Apply state or the busy state.
    std::function<void()> OnStateChanged;

private:
    bool RestartService(const std::string& service, const std::string& hintText, const std::string& stopFailure,
                        const std::string& startFailure);
    void RestartApplications();
    void Report(const std::string& message, const std::string& function, const std::string& details);
    void Changed();

    TDcmConfig& Config;
    TDcmConfigComponents ChangedComponents;
    TDcmConfigComponents ChangedSettings;
    bool Busy = false;
};
