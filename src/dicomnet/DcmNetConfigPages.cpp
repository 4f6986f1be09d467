/*
 * Keeps the settings behind the configuration pages: loads and saves them, maps list items to
 * stored values, and runs the edit cycle. TDcmNetConfigPages has an applied and an edited copy of
 * the settings, plus a bit mask of touched groups. Change alters the edited copy and sets a bit;
 * Apply checks the edited copy and, only if the checks pass, copies it over the applied one,
 * clears the mask and calls OnApplied. Neither writes to a settings store, so saving is a separate
 * call.
 */
#include "dicomnet/DcmNetConfigPages.h"

#include "settings/IniWrapper.h"

bool LoadDcmNetPageSettings(TRQIniWrapper& store, const std::string& section, TDcmNetPageSettings& settings)
{
    // A failed load leaves the settings as they were, since the only failure is an empty section,
    // found before anything is assigned.
    if (!LoadDcmNetConfig(store, section, settings.Net))
        return false;
    const TDcmNetPageSettings d;
    std::string worklistNode;
    store.ReadString(section, "worklist_node", worklistNode, "");
    const auto worklistNodes = NodesFromText(worklistNode);
    settings.WorklistNode = worklistNodes.empty() ? TDcmNetNode{} : worklistNodes.front();
    store.ReadString(section, "ItemVisibility", settings.ItemVisibility, d.ItemVisibility);
    store.ReadBool(section, "copy_schedprocstepdesc_to_studydesc", settings.CopySchedProcStepDescToStudyDesc, false);
    store.ReadBool(section, "copy_reqprocdesc_to_studydesc", settings.CopyReqProcDescToStudyDesc, false);
    store.ReadInteger(section, "datetime_source_for_studies", settings.DateTimeSourceForStudies, 1);
    // Any stored value other than 2 falls back to 1, so a load yields one of these two.
    if (settings.DateTimeSourceForStudies != 2)
        settings.DateTimeSourceForStudies = 1;
    store.ReadBool(section, "store_images_after_save", settings.StoreImagesAfterSave, false);
    store.ReadBool(section, "delete_committed_series", settings.DeleteCommittedSeries, false);
    store.ReadInteger(section, "delete_delay_after_commitment", settings.DeleteDelayAfterCommitment, 0);
    store.ReadInteger(section, "max_print_image_width", settings.MaxPrintImageWidth, d.MaxPrintImageWidth);
    store.ReadInteger(section, "max_print_image_height", settings.MaxPrintImageHeight, d.MaxPrintImageHeight);
    store.ReadBool(section, "req_img_size_on_free_layout", settings.ReqImgSizeOnFreeLayout, true);
    store.ReadBool(section, "show_all_storescp_messages", settings.ShowAllStoreScpMessages, false);
    store.ReadString(section, "SendInitiatorNameTag", settings.SendInitiatorNameTag, "");
    store.ReadString(section, "SendReceiverNameTag", settings.SendReceiverNameTag, "");
    store.ReadBool(section, "SendLengthToEndTag", settings.SendLengthToEndTag, false);
    store.ReadBool(section, "SendRecognitionCodeTag", settings.SendRecognitionCodeTag, false);
    store.ReadBool(section, "SendMessageIDTagInResponse", settings.SendMessageIDTagInResponse, false);
    store.ReadBool(section, "SendPriorityTagInResponse", settings.SendPriorityTagInResponse, false);
    return true;
}

bool SaveDcmNetPageSettings(TRQIniWrapper& store, const std::string& section, const TDcmNetPageSettings& settings)
{
    if (!SaveDcmNetConfig(store, section, settings.Net))
        return false;
    store.WriteString(section, "worklist_node",
                      settings.WorklistNode.Host.empty() ? std::string() : NodesToText({settings.WorklistNode}));
    store.WriteString(section, "ItemVisibility", settings.ItemVisibility);
    store.WriteBool(section, "copy_schedprocstepdesc_to_studydesc", settings.CopySchedProcStepDescToStudyDesc);
    store.WriteBool(section, "copy_reqprocdesc_to_studydesc", settings.CopyReqProcDescToStudyDesc);
    store.WriteInteger(section, "datetime_source_for_studies", settings.DateTimeSourceForStudies);
    store.WriteBool(section, "store_images_after_save", settings.StoreImagesAfterSave);
    store.WriteBool(section, "delete_committed_series", settings.DeleteCommittedSeries);
    store.WriteInteger(section, "delete_delay_after_commitment", settings.DeleteDelayAfterCommitment);
    store.WriteInteger(section, "max_print_image_width", settings.MaxPrintImageWidth);
    store.WriteInteger(section, "max_print_image_height", settings.MaxPrintImageHeight);
    store.WriteBool(section, "req_img_size_on_free_layout", settings.ReqImgSizeOnFreeLayout);
    store.WriteBool(section, "show_all_storescp_messages", settings.ShowAllStoreScpMessages);
    store.WriteString(section, "SendInitiatorNameTag", settings.SendInitiatorNameTag);
    store.WriteString(section, "SendReceiverNameTag", settings.SendReceiverNameTag);
    store.WriteBool(section, "SendLengthToEndTag", settings.SendLengthToEndTag);
    store.WriteBool(section, "SendRecognitionCodeTag", settings.SendRecognitionCodeTag);
    store.WriteBool(section, "SendMessageIDTagInResponse", settings.SendMessageIDTagInResponse);
    store.WriteBool(section, "SendPriorityTagInResponse", settings.SendPriorityTagInResponse);
    return true;
}

// The limits lie halfway between the offered delays: 1080 between 720 and 1440 minutes, 2160
// between 1440 and 2880. A delay of 1000 shows as item 2 and 1080 as item 3; a short delay such as
// 60 also shows as item 2.
int AutoDeleteItem(bool deleteCommitted, int delayMinutes)
{
    if (!deleteCommitted)
        return 0;
    if (delayMinutes <= 0)
        return 1;
    if (delayMinutes < 1080)
        return 2;
    if (delayMinutes < 2160)
        return 3;
    return 4;
}

// Item 2 writes 720, so a stored delay of 60 becomes 720 once its item is written back. An item
// outside 0 to 4, such as -1, leaves both values alone.
void AutoDeleteFromItem(int item, bool& deleteCommitted, int& delayMinutes)
{
    static const int delays[] = {0, 0, 720, 1440, 2880};
    if (item < 0 || item > 4)
        return;
    deleteCommitted = item != 0;
    delayMinutes = delays[item];
}

// An unknown text counts as item 0, which VisibilityFromItem writes as "ShowAll".
int VisibilityItem(const std::string& visibility)
{
    if (visibility == "HideOld")
        return 1;
    if (visibility == "HideOldStored")
        return 2;
    return 0;
}

std::string VisibilityFromItem(int item) { return item == 1 ? "HideOld" : (item == 2 ? "HideOldStored" : "ShowAll"); }

const std::vector<std::string>& DcmNetConfigPageCaptions()
{
    // The order must match TDcmNetConfigGroup, whose values follow the pages: index 5 is "Storage
    // SCP" and dncStorageScp.
    static const std::vector<std::string> captions = {"General", "Worklist",       "Storage",
                                                      "Print",   "Query/Retrieve", "Storage SCP"};
    return captions;
}

TDcmNetConfigPages::TDcmNetConfigPages(const TDcmNetPageSettings& settings) : Applied(settings), Edited(settings) {}

void TDcmNetConfigPages::Change(TDcmNetConfigGroup group, const std::function<void(TDcmNetPageSettings&)>& edit)
{
    edit(Edited);
    // The group is marked even if the edit left the values as they were. Group 5 sets 1 << 5 = 32,
    // so the mask has room for eight groups. The bit is set before OnChanged, which lets a handler
    // see IsApplyEnabled as true.
    Changed = static_cast<TDcmNetConfigGroups>(Changed | (1u << group));
    if (OnChanged)
        OnChanged(group);
}

void TDcmNetConfigPages::Error(const std::string& message, const std::string& details)
{
    TRQError error(message, 2, "TFormDcmConfig", "ApplySettings", details, false);
    if (OnError)
        OnError(error);
}

// The first failed check reports through Error and returns with the edits and the mask intact, so
// the value can be corrected and applied again.
bool TDcmNetConfigPages::Apply()
{
    const TDcmNetSettings& net = Edited.Net;
    if (!IsValidAETitle(net.AETitle)) {
        Error("Invalid application entity title.", net.AETitle);
        return false;
    }
    auto nodeOk = [](const TDcmNetNode& node, bool optional) {
        // A node with neither title nor host means none and passes whatever its port; a title
        // alone does not.
        if (optional && node.Host.empty() && node.Title.empty())
            return true;
        return IsValidAETitle(node.Title) && !node.Host.empty() && node.Port >= 1 && node.Port <= 65535;
    };
    bool nodes =
        nodeOk(net.QueryRetrieveNode, true) && nodeOk(net.PrintNode, true) && nodeOk(Edited.WorklistNode, true);
    for (const auto& node : net.StorageNodes)
        nodes = nodes && nodeOk(node, false);
    for (const auto& node : net.VerificationNodes)
        nodes = nodes && nodeOk(node, false);
    if (!nodes) {
        Error("Invalid port number.", "a node needs a title, a host and a port in 1..65535");
        return false;
    }
    // 0 is allowed because it stands for no listener, which is also why two ports of 0 do not
    // clash below.
    auto portOk = [](int port) { return port >= 0 && port <= 65535; };
    if (!portOk(net.StorageScpPort) || !portOk(net.CommitmentPort)) {
        Error("Invalid port number.", "");
        return false;
    }
    if (net.StorageScpPort > 0 && net.StorageScpPort == net.CommitmentPort) {
        Error("Storage SCP local port and storage commitment local port cannot be the same.", "");
        return false;
    }
    // A time-out below 1 is corrected, not refused, and in the edited copy, so both copies hold 30
    // after the assignment that follows.
    if (net.TimeoutSeconds < 1)
        Edited.Net.TimeoutSeconds = 30;
    Applied = Edited;
    // The mask is cleared before the callback, so a Change made inside OnApplied stays marked for
    // the next Apply.
    const TDcmNetConfigGroups changed = Changed;
    Changed = 0;
    if (OnApplied)
        OnApplied(Applied, changed);
    return true;
}
