/*
 * Holds the state of the DICOM settings dialog's controls and moves it to and from a TDcmConfig.
 * FormShow fills the controls and empties the two change sets; edits then mark groups through
 * MarkChangedComponent or MarkChangedSetting. ApplySettings compares the ports, writes the
 * controls back, saves the network pages and, if all were saved, restarts the services and
 * programs of the changed groups. It does so inside one update, so the configuration reports the
 * whole step as a single change. Without a TDcmNetConfig the network parts are skipped.
 */
#include "dicomconv/DcmConfigDialogModel.h"

#include <exception>

#include "dicomconv/DcmDataUtils.h"
#include "settings/Translator.h"

namespace {

// The position is the value of WorklistItemVisibility and the text is what the registry settings
// hold, so the order must stay as it is.
const char* const kVisibilityTexts[] = {"ShowAll", "HideOld", "HideOldStored"};

// The hint and failure texts are passed through Translate before they are shown, so they also
// serve as its lookup texts.
struct TServiceRow {
    TDcmConfigComponent component;
    const char* service;
    const char* hint;
    const char* stopFailure;
    const char* startFailure;
};

const TServiceRow kServices[] = {
    {dccWorklist, "C-Worklist Service", "Restarting worklist service", "Worklist service could not be stopped.",
     "Worklist service could not be restarted."},
    {dccStorage, "Storage SCU Service", "Restarting storage service", "Storage service could not be stopped.",
     "Storage service could not be restarted."},
    {dccPrint, "DICOM Print SCU Service", "Restarting print service", "Print service could not be stopped.",
     "Print service could not be restarted."},
};

struct TProgramRow {
    TDcmConfigComponent component;
    const char* program;
};

// The worklist has no program here, while query/retrieve and storage SCP have no service above. A
// storage or print change restarts both a service and a program.
const TProgramRow kPrograms[] = {
    {dccStorage, "Telvor.exe"},
    {dccPrint, "Fendrel.exe"},
    {dccQueryRetrieve, "Ombrik.exe"},
    {dccStorageScp, "Marvex.exe"},
};

}  // namespace

TDcmConfigDialogModel::TDcmConfigDialogModel(TDcmConfig& config) : Config(config)
{
    for (int i = 0; i < 8; ++i) {
        TSopClassRow& row = SopClassRows[static_cast<std::size_t>(i)];
        // Row 0 stands for image type 1 and row 7 for image type 8. Image type 0 has no row, so
        // the dialog leaves its mapping alone.
        row.ImageType = static_cast<TRQImageType>(i + 1);
        const TDcmExportTypes offered = TDcmDataUtils::GetExportTypesForImageType(row.ImageType);
        // Offered is filled in ascending order, and Selected is a position in it, not an export
        // type: with 3 and 5 offered, Selected 1 means export type 5.
        for (TDcmExportType type = 0; type <= kDcmExportTypeLast; ++type)
            if (offered.Contains(type))
                row.Offered.push_back(type);
    }
}

bool TDcmConfigDialogModel::HasPage(TDcmConfigComponent page) const
{
    // The export mappings belong to TDcmConfig itself, so their page needs no network
    // configuration; this also makes it the fallback of FirstVisiblePage.
    if (page == dccSopClasses)
        return true;
    TDcmNetConfig* net = Config.GetNetConfig();
    return net && net->HasPage(page);
}

int TDcmConfigDialogModel::FirstVisiblePage() const
{
    for (int page = dccGeneral; page <= dccStorageScp; ++page)
        if (HasPage(static_cast<TDcmConfigComponent>(page)))
            return page;
    return dccSopClasses;
}

void TDcmConfigDialogModel::FormShow()
{
    for (int i = 0; i < 8; ++i) {
        TSopClassRow& row = SopClassRows[static_cast<std::size_t>(i)];
        // ApplySettings passes over hidden rows, so their mappings stay as they are.
        row.Visible = ShowVtRows || (row.ImageType != rqitProjection && row.ImageType != rqitReconstruction);
    }
    LoadSettingsToControls();
    // Marks left from before the dialog was shown must not count as edits, or the next apply would
    // restart services for them.
    ChangedComponents.Clear();
    ChangedSettings.Clear();
    // Ends the busy state that TDcmConfig::Execute began before running the dialog.
    Config.SetBusy(false);
    Changed();
}

void TDcmConfigDialogModel::LoadSettingsToControls()
{
    StoreOnSave = Config.GetStoreImagesAfterSave();
    CopySlotTitleToImageComments = Config.GetSlotTitleToImageCommentsOnStore();
    CopySchedProcStepDesc = Config.GetCopySchedProcStepDescToStudyDesc();
    CopyReqProcDesc = Config.GetCopyReqProcDescToStudyDesc();
    if (!Config.GetDeleteCommittedSeries()) {
        DeleteCommittedSeries = 0;
    } else {
        const int delay = Config.GetDeleteDelayAfterCommitment();
        // Picks the list entry nearest to the stored delay: 1080 lies midway between 720 and 1440,
        // and 2160 midway between 1440 and 2880. A delay of 1000 selects entry 2, and applying
        // then stores 720; a delay of 2000 selects entry 3, stored as 1440.
        DeleteCommittedSeries = delay <= 0 ? 1 : delay < 1080 ? 2 : delay < 2160 ? 3 : 4;
    }
    StudyDateTime = Config.GetDateTimeSourceForStudies() == dsdCurrent ? 1 : 0;
    for (TSopClassRow& row : SopClassRows) {
        const TDcmExportType mapping = Config.GetModalityExportMapping(row.ImageType);
        // A mapping that is not among the offered types leaves the first entry selected, which a
        // later apply then stores for a visible row.
        row.Selected = 0;
        for (std::size_t k = 0; k < row.Offered.size(); ++k)
            if (row.Offered[k] == mapping)
                row.Selected = static_cast<int>(k);
    }
    if (TDcmNetConfig* net = Config.GetNetConfig()) {
        const TDcmNetRegistrySettings registry = net->ReadRegistrySettings();
        // A text that matches none of the three leaves 0, which is "ShowAll".
        WorklistItemVisibility = 0;
        for (int i = 0; i < 3; ++i)
            if (registry.ItemVisibility == kVisibilityTexts[i])
                WorklistItemVisibility = i;
        // Both names are held at 16 characters at most; a name of 20 loses its last four here.
        InitiatorName = registry.SendInitiatorNameTag.substr(0, 16);
        ReceiverName = registry.SendReceiverNameTag.substr(0, 16);
        SendLengthToEnd = registry.SendLengthToEndTag;
        SendRecognitionCode = registry.SendRecognitionCodeTag;
        SendMessageIdInResponse = registry.SendMessageIDTagInResponse;
        SendPriorityInResponse = registry.SendPriorityTagInResponse;
    }
}

// A changed component leads to restarts when the settings are applied, and dccGeneral stands for
// every service and program in the tables.
void TDcmConfigDialogModel::MarkChangedComponent(TDcmConfigComponent component)
{
    ChangedComponents.Include(component);
    Changed();
}

// A changed setting is only reported through OnChange; it restarts nothing.
void TDcmConfigDialogModel::MarkChangedSetting(TDcmConfigComponent component)
{
    ChangedSettings.Include(component);
    Changed();
}

bool TDcmConfigDialogModel::IsDeleteListVisible() const
{
    TDcmNetConfig* net = Config.GetNetConfig();
    if (!net || !net->HasPage(dccStorage))
        return false;
    try {
        // If the commitment setting cannot be read, the list stays hidden instead of the error
        // reaching the caller.
        return net->GetUseCommitment();
    } catch (...) {
        return false;
    }
}

void TDcmConfigDialogModel::Changed()
{
    if (OnStateChanged)
        OnStateChanged();
}

void TDcmConfigDialogModel::Report(const std::string& message, const std::string& function, const std::string& details)
{
    // The error lives on the stack, so an OnError handler must not keep the pointer after it
    // returns.
    TRQError error(message, 2, "TFormDcmConfig", function, details, false);
    Config.ReportError(&error);
}

// True only when the ports differ and every network page was saved. Failed restarts do not change
// the result, as RestartService reports them itself.
bool TDcmConfigDialogModel::ApplySettings()
{
    Config.BeginUpdate();
    Config.SetBusy(true);
    Busy = true;
    Changed();
    bool result = false;
    TDcmNetConfig* net = Config.GetNetConfig();
    bool portClash = false;
    if (net && net->HasPage(dccStorage) && net->HasPage(dccStorageScp)) {
        auto port = [net](TDcmConfigComponent page) {
            try {
                return net->GetLocalPort(page);
            } catch (...) {
                // A port that cannot be read becomes -1 and never counts as a clash, since the
                // comparison asks for two values of 0 or more.
                return -1;
            }
        };
        const int storage = port(dccStorage);
        const int scp = port(dccStorageScp);
        portClash = storage >= 0 && scp >= 0 && storage == scp;
    }
    if (portClash) {
        Report("Storage SCP local port and storage commitment local port cannot be the same.", "ApplySettings", "");
    } else {
        // The setters change the configuration in memory only; TDcmConfig::Execute writes it to
        // the settings store after the dialog was accepted.
        Config.SetStoreImagesAfterSave(StoreOnSave);
        Config.SetSlotTitleToImageCommentsOnStore(CopySlotTitleToImageComments);
        static const int kDelays[kDeleteItems] = {0, 0, 720, 1440, 2880};
        // An index outside the list leaves both values untouched. Entries 0 and 1 share the delay
        // 0 and differ only in the flag, so entry 1 means deletion without delay.
        if (DeleteCommittedSeries >= 0 && DeleteCommittedSeries < kDeleteItems) {
            Config.SetDeleteCommittedSeries(DeleteCommittedSeries != 0);
            Config.SetDeleteDelayAfterCommitment(kDelays[DeleteCommittedSeries]);
        }
        Config.SetCopySchedProcStepDescToStudyDesc(CopySchedProcStepDesc);
        Config.SetCopyReqProcDescToStudyDesc(CopyReqProcDesc);
        Config.SetDateTimeSourceForStudies(StudyDateTime == 1 ? dsdCurrent : dsdScheduledProcedureStep);
        for (const TSopClassRow& row : SopClassRows)
            if (row.Visible && row.Selected >= 0 && row.Selected < static_cast<int>(row.Offered.size()))
                Config.SetModalityExportMapping(row.ImageType, row.Offered[static_cast<std::size_t>(row.Selected)]);
        std::string failed;
        static const struct {
            TDcmConfigComponent page;
            const char* name;
        } kPages[] = {{dccGeneral, "CommonCfg"}, {dccWorklist, "WorklistCfg"}, {dccStorage, "StorageCfg"},
                      {dccPrint, "PrintCfg"},    {dccQueryRetrieve, "QRCfg"},  {dccStorageScp, "StorageSCPCfg"}};
        if (net) {
            for (const auto& page : kPages) {
                if (!net->HasPage(page.page))
                    continue;
                bool saved = false;
                // A page that throws counts as not saved, and the loop goes on, so one failure
                // does not keep the other pages from being saved. The failed names are joined, for
                // example "StorageCfg, PrintCfg", as details of the report.
                try {
                    saved = net->SavePage(page.page);
                } catch (...) {
                    saved = false;
                }
                if (!saved)
                    failed += (failed.empty() ? "" : ", ") + std::string(page.name);
            }
            TDcmNetRegistrySettings registry;
            // Values other than 1 and 2 fall back to 0, which keeps the index inside the table.
            registry.ItemVisibility = kVisibilityTexts[WorklistItemVisibility == 1   ? 1
                                                       : WorklistItemVisibility == 2 ? 2
                                                                                     : 0];
            registry.SendInitiatorNameTag = InitiatorName;
            registry.SendReceiverNameTag = ReceiverName;
            registry.SendLengthToEndTag = SendLengthToEnd;
            registry.SendRecognitionCodeTag = SendRecognitionCode;
            registry.SendMessageIDTagInResponse = SendMessageIdInResponse;
            registry.SendPriorityTagInResponse = SendPriorityInResponse;
            net->WriteRegistrySettings(registry);
        }
        if (failed.empty()) {
            // Restarts come only after every page was saved, so no service is restarted over a
            // partly saved configuration. A dccGeneral change restarts all three.
            for (const TServiceRow& row : kServices)
                if (ChangedComponents.Contains(row.component) || ChangedComponents.Contains(dccGeneral))
                    RestartService(row.service, row.hint, row.stopFailure, row.startFailure);
            RestartApplications();
            // The update is still open, so these calls only gather groups; they join those marked
            // by the setters and go out with EndUpdate.
            Config.AddChangedComponents(ChangedComponents);
            Config.AddCustomSettings(ChangedSettings);
            ChangedComponents.Clear();
            ChangedSettings.Clear();
            result = true;
        } else {
            // Both change sets are kept here, so a later successful apply still restarts and
            // reports these groups.
            Report("Some settings could not be saved.", "ApplySettings", failed);
        }
    }
    Busy = false;
    // Busy ends before EndUpdate, so an OnChange handler already finds the configuration idle.
    Config.SetBusy(false);
    Config.EndUpdate();
    Changed();
    return result;
}

// Restarts one service on a worker thread and polls it until it has finished. A service that is
// not running, or that cannot be queried, is left alone and counts as success, so applying
// settings does not start a stopped service.
bool TDcmConfigDialogModel::RestartService(const std::string& service, const std::string& hintText,
                                           const std::string& stopFailure, const std::string& startFailure)
{
    bool active = false;
    if (!ServiceControl || !ServiceControl->IsServiceActive(service, active) || !active)
        return true;
    if (Hint)
        Hint->Show(Translate(hintText), 2000, 6);
    TDcmServiceRestartThread thread(ServiceControl);
    thread.Restart(service);
    for (;;) {
        if (WaitResponsive)
            WaitResponsive(1000);
        const TDcmServiceRestartState state = thread.GetState();
        // Only these two states keep the loop going; a state that is neither pending nor failed
        // ends it as success.
        if (state == dsrStopping || state == dsrStarting)
            continue;
        if (state == dsrStopFailed || state == dsrStartFailed) {
            // The hint is taken down before the error is reported, so the two do not show
            // together.
            if (Hint)
                Hint->Hide();
            Report(Translate(state == dsrStopFailed ? stopFailure : startFailure), "RestartService",
                   "service=" + service);
            return false;
        }
        break;
    }
    if (Hint) {
        // Fills the progress display and leaves it up for a moment before hiding it.
        Hint->SetProgress(10000);
        if (WaitResponsive)
            WaitResponsive(500);
        Hint->Hide();
    }
    return true;
}

void TDcmConfigDialogModel::RestartApplications()
{
    // The worklist is missing from this list because no program in kPrograms belongs to it. A
    // worklist change alone thus returns before the hint is shown.
    bool any = false;
    for (TDcmConfigComponent c : {dccGeneral, dccStorage, dccPrint, dccQueryRetrieve, dccStorageScp})
        any = any || ChangedComponents.Contains(c);
    if (!any)
        return;
    if (Hint)
        Hint->Show(Translate("Restarting applications"), 800, 15);
    // Programs are handled one after another in table order. With only dccPrint changed, just
    // "Fendrel.exe" is restarted; with dccGeneral changed, all four are.
    for (const TProgramRow& row : kPrograms)
        if ((ChangedComponents.Contains(row.component) || ChangedComponents.Contains(dccGeneral)) &&
            RestartServiceProgram)
            RestartServiceProgram(row.program, 500, 30);
    if (Hint) {
        Hint->SetProgress(10000);
        if (WaitResponsive)
            WaitResponsive(500);
        Hint->Hide();
    }
}
