#pragma once
// The six configuration pages of the DICOM services ("General", "Worklist",
// "Storage", "Print", "Query/Retrieve", "Storage SCP") over the network
// settings: what each page shows, which settings group a change marks, and
// the checks of Apply. The dialog widget is dicomnet/qt/DcmNetConfigDialog.h.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dicomnet/DcmNetConfig.h"
#include "settings/RQError.h"

// Settings groups, in page order (bit n = value n).
enum TDcmNetConfigGroup : std::uint8_t {
    dncGeneral = 0,
    dncWorklist = 1,
    dncStorage = 2,
    dncPrint = 3,
    dncQueryRetrieve = 4,
    dncStorageScp = 5,
};
using TDcmNetConfigGroups = std::uint8_t;

// What the pages edit besides the network settings.
struct TDcmNetPageSettings {
    TDcmNetSettings Net;
    // The worklist provider: the worklist service entry that the DICOM
    // configuration lists as its application (no host: none).
    TDcmNetNode WorklistNode;
    // "ShowAll", "HideOld" or "HideOldStored".
    std::string ItemVisibility = "ShowAll";
    bool CopySchedProcStepDescToStudyDesc = false;
    bool CopyReqProcDescToStudyDesc = false;
    int DateTimeSourceForStudies = 1;  // 1 scheduled step, 2 now
    bool StoreImagesAfterSave = false;
    bool DeleteCommittedSeries = false;
    int DeleteDelayAfterCommitment = 0;  // minutes
    int MaxPrintImageWidth = 4095;
    int MaxPrintImageHeight = 4095;
    bool ReqImgSizeOnFreeLayout = true;
    bool ShowAllStoreScpMessages = false;
    // Retired command elements: kept as settings only; the DCMTK front ends
    // send standard command sets whatever they say.
    std::string SendInitiatorNameTag;  // at most 16 characters
    std::string SendReceiverNameTag;   // at most 16 characters
    bool SendLengthToEndTag = false;
    bool SendRecognitionCodeTag = false;
    bool SendMessageIDTagInResponse = false;
    bool SendPriorityTagInResponse = false;
    bool operator==(const TDcmNetPageSettings&) const = default;
};

// Reads and writes all page settings in one section of a settings store
// (the network settings through Load/SaveDcmNetConfig); false on an empty section.
class TRQIniWrapper;
bool LoadDcmNetPageSettings(TRQIniWrapper& store, const std::string& section, TDcmNetPageSettings& settings);
bool SaveDcmNetPageSettings(TRQIniWrapper& store, const std::string& section, const TDcmNetPageSettings& settings);

// The automatic-delete list: item 0 none, 1 immediately, 2/3/4 after 12/24/48 hours.
int AutoDeleteItem(bool deleteCommitted, int delayMinutes);
void AutoDeleteFromItem(int item, bool& deleteCommitted, int& delayMinutes);
int VisibilityItem(const std::string& visibility);
std::string VisibilityFromItem(int item);
const std::vector<std::string>& DcmNetConfigPageCaptions();

class TDcmNetConfigPages {
public:
    explicit TDcmNetConfigPages(const TDcmNetPageSettings& settings);

    // The settings being edited; every change goes through Change.
    const TDcmNetPageSettings& Get() const { return Edited; }
    void Change(TDcmNetConfigGroup group, const std::function<void(TDcmNetPageSettings&)>& edit);
    TDcmNetConfigGroups GetChanged() const { return Changed; }
    bool IsApplyEnabled() const { return Changed != 0; }
    // Raised after every change with the group it marked.
    std::function<void(TDcmNetConfigGroup group)> OnChanged;

    // Checks and takes the edited settings. False (the error reported, nothing
    // taken) on an invalid title, host or port, or equal SCP and commitment ports.
    bool Apply();
    // Called with the taken settings and the groups changed since the last apply.
    std::function<void(const TDcmNetPageSettings&, TDcmNetConfigGroups changed)> OnApplied;
    std::function<void(TRQError&)> OnError;
    const TDcmNetPageSettings& GetApplied() const { return Applied; }
    // Drops the edits not taken yet (a dialog closed with Cancel).
    void Discard()
    {
        Edited = Applied;
        Changed = 0;
    }
    // Edits the taken and the edited settings alike, marking nothing (for
    // settings outside the pages' checks written by their owner).
    void Take(const std::function<void(TDcmNetPageSettings&)>& edit)
    {
        edit(Applied);
        edit(Edited);
    }

private:
    void Error(const std::string& message, const std::string& details);

    TDcmNetPageSettings Applied;
    TDcmNetPageSettings Edited;
    TDcmNetConfigGroups Changed = 0;
};
