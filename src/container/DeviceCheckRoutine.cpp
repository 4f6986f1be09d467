/*
 * Runs the monitor device check and keeps its result file in step with the workstation's database
 * record. PerformDeviceCheck finds the record by network address, restores a missing result file
 * from it, runs the front end, shows the outcome and then saves the new file. The front end,
 * store, dialogs and state are reached through the context, and a missing one skips its step.
 */
#include "container/DeviceCheckRoutine.h"

#include "shell/RQState.h"

#include <filesystem>

namespace {

const char* const kNoTestsNeeded = "No device tests are currently needed. Do you wish to perform them anyway?";
const char* const kSomeFailed = "Some device tests failed. Your monitor may not display images correctly.";
const char* const kAllFailed = "All device tests failed. Your monitor may not display images correctly.";
const char* const kSomeCanceled = "Some device tests were canceled. Your monitor may not display images correctly.";
const char* const kAllCanceled = "All device tests were canceled. Your monitor may not display images correctly.";
const char* const kNotStarted = "Device checks could not be started.";
const char* const kNotRestored = "Monitor test data retrieved from database could not be written to disk.";
const char* const kNotLocked = "Monitor test data cannot be saved to database. Database object could not be locked.";
const char* const kNotProcessed =
    "Monitor test data cannot be saved to database. Result file contents could not be processed.";
const char* const kNoAddress = "Monitor test data cannot be saved to database. Valid MAC address was not found.";
const char* const kNoFile = "Monitor test data cannot be saved to database. Result file could not be found.";

std::string Text(const TRQDeviceCheckContext& context, const char* text)
{
    return context.Translate ? context.Translate(text) : std::string(text);
}

void Report(const TRQDeviceCheckContext& context, const char* text)
{
    TRQError error(Text(context, text), 2, "TRQComponentContainer", "PerformDeviceCheck", "", false);
    if (context.DoError) {
        context.DoError(error);
    }
}

// The record's node, made when the record has none.
tXmlTreeNodePtr& RecordNode(TDeviceCheckDataPtr& record)
{
    // A reference into the record, so the node assigned below becomes part of the record itself.
    tXmlTreeNodePtr& root = record->GetXmlPtr();
    if (!root.IsValid()) {
        root = tXmlTreeNodePtr(new CXmlTreeNode("device_check_data"));
    }
    return root;
}

bool FileExists(const std::string& path)
{
    std::error_code code;
    return std::filesystem::is_regular_file(path, code);
}

void SetRunning(const TRQDeviceCheckContext& context, bool running)
{
    if (context.State != nullptr) {
        context.State->SetDeviceCheckRunning(running);
    }
}

// Writes the run's results into the workstation's record; every failure is
// reported once and leaves the database unchanged.
void SaveResults(const TRQDeviceCheckContext& context, const std::string& file, const std::string& mac,
                 TDeviceCheckDataPtr record)
{
    // The file, the address and the file's content are checked before the store is touched, so a
    // failure here needs no unlocking.
    if (!FileExists(file)) {
        Report(context, kNoFile);
        return;
    }
    if (mac.empty()) {
        Report(context, kNoAddress);
        return;
    }
    tXmlTreeNodePtr results;
    if (!ReadDeviceCheckResultFile(file, results)) {
        Report(context, kNotProcessed);
        return;
    }
    // Without a store there is nowhere to save, and this ends without a report.
    if (context.Store == nullptr) {
        return;
    }
    if (record.IsValid()) {
        // An existing record is changed only under its lock; if the lock is refused, the method
        // leaves before altering the node.
        if (!context.Store->LockDeviceCheckData(record)) {
            Report(context, kNotLocked);
            return;
        }
        tXmlTreeNodePtr& root = RecordNode(record);
        // The old results are removed first, since appending alone would leave two "results" nodes
        // and GetChild could return the outdated one.
        if (tXmlTreeNodePtr old = root->GetChild("results"); old.IsValid()) {
            root->RemoveNode(old);
        }
        root->AppendNode(results);
        context.Store->UpdateDeviceCheckData(record);
        context.Store->UnlockDeviceCheckData(record);
        return;
    }
    TDeviceCheckDataPtr created(new CDeviceCheckData());
    tXmlTreeNodePtr& root = RecordNode(created);
    // The new record carries the same address that PerformDeviceCheck uses to look it up on the
    // next run.
    root->GetOrAddChild("mac_address")->SetText(mac);
    root->AppendNode(results);
    context.Store->InsertDeviceCheckData(created);
}

}  // namespace

void ShowDeviceCheckResult(const TRQDeviceCheckContext& context, int result)
{
    const char* text = nullptr;
    switch (result) {
    case 2:
        text = kSomeFailed;
        break;
    case 3:
        text = kAllFailed;
        break;
    case 4:
        text = kSomeCanceled;
        break;
    case 5:
        text = kAllCanceled;
        break;
    // A failed start goes to the error handler, while results 2 to 5 are shown as warnings.
    case -1:
        Report(context, kNotStarted);
        return;
    // Other results, such as 0, 1 and 6, show nothing.
    default:
        return;
    }
    if (context.Messages != nullptr) {
        context.Messages->ShowMessageDialog(Text(context, text), rqmtWarning, rqmbOK);
    }
}

void PerformDeviceCheck(const TRQDeviceCheckContext& context, bool ask, bool force, bool secondFlag)
{
    if (context.FrontEnd == nullptr || !context.FrontEnd->IsInstalled()) {
        return;
    }
    std::string folder = context.FrontEnd->GetStoragePath();
    if (!folder.empty() && folder.back() != '/') {
        folder += '/';
    }
    const std::string file = folder + kDeviceCheckResultFileName;

    std::string mac;
    TRQNetworkAdapterInfoVector adapters;
    if (context.GetAdapters) {
        context.GetAdapters(adapters);
    }
    // Stands in when the context has no stored address; the choice is then the first adapter and
    // is not kept.
    std::string unused;
    mac = ChooseDeviceCheckAddress(adapters, context.DeviceCheckAddress ? *context.DeviceCheckAddress : unused);

    TDeviceCheckDataPtr record;
    if (!mac.empty() && context.Store != nullptr) {
        TDeviceCheckDataPtr found;
        if (context.Store->GetDeviceCheckData(mac, found) && found.IsValid()) {
            record = found;
            // The file is restored only if it is missing, so results already on disk are not
            // overwritten by the database copy. This happens before the run so that the front end
            // finds the earlier results.
            if (context.Store->RefreshDeviceCheckData(record) && !FileExists(file)) {
                tXmlTreeNodePtr results = RecordNode(record)->GetChild("results");
                if (!WriteDeviceCheckResultFile(file, results)) {
                    Report(context, kNotRestored);
                }
            }
        }
    }

    SetRunning(context, true);
    int result = context.FrontEnd->RunDeviceCheck(force, secondFlag);
    // Results 0 and 6 mean no tests were needed, so the user may be asked whether to run them
    // anyway.
    if (result == 0 || result == 6) {
        if (ask && context.Messages != nullptr &&
            context.Messages->ShowMessageDialog(Text(context, kNoTestsNeeded), rqmtConfirmation, rqmbYesNo) ==
                rqmrYes) {
            // The second run is forced and its result replaces the first, so it also decides below
            // whether anything is saved. If the user declines, 0 or 6 stays and nothing is saved.
            result = context.FrontEnd->RunDeviceCheck(true, secondFlag);
            ShowDeviceCheckResult(context, result);
        }
    } else {
        ShowDeviceCheckResult(context, result);
    }
    SetRunning(context, false);

    // Failed and canceled runs (2 to 5) are saved as well as result 1; -1, 0 and 6 leave the
    // database as it was.
    if (result >= 1 && result <= 5) {
        SaveResults(context, file, mac, record);
    }
}
