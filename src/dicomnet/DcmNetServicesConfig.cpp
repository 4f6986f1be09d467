/*
 * Ties the settings dialog's network pages to the page model and to one section of the settings
 * store. The constructor loads the section into the model; from then on the model holds both the
 * values being edited and the values last taken. The port queries read the edited values, while
 * saving, the registry settings and the worklist entry work from the taken ones. Page and group
 * are translated into each other by two switches that must stay in step. The store is held by
 * reference, so it must outlive the object.
 */
#include "dicomnet/DcmNetServicesConfig.h"

#include <stdexcept>
#include <utility>

namespace {

TDcmNetPageSettings LoadPages(TRQIniWrapper& store, const std::string& section)
{
    // Starts from the struct's own defaults and lets the loader fill them in, so that the
    // constructor can initialise the model in a single expression.
    TDcmNetPageSettings settings;
    LoadDcmNetPageSettings(store, section, settings);
    return settings;
}

}  // namespace

// The model is loaded from the members, not the parameters: section has been moved from by then.
// This relies on Store and Section being declared before Model in the class, since members are
// initialised in declaration order.
TDcmNetServicesConfig::TDcmNetServicesConfig(TRQIniWrapper& store, std::string section)
    : Store(store), Section(std::move(section)), Model(LoadPages(Store, Section))
{
    // The handler is looked up at each change, so it may be set or replaced after construction.
    // The callback holds this and is therefore bound to the object it was created in.
    Model.OnChanged = [this](TDcmNetConfigGroup group) {
        if (OnConfigControlChanged)
            OnConfigControlChanged(PageOfGroup(group));
    };
}

TDcmConfigComponent TDcmNetServicesConfig::PageOfGroup(TDcmNetConfigGroup group)
{
    switch (group) {
    case dncGeneral:
        return dccGeneral;
    case dncWorklist:
        return dccWorklist;
    case dncStorage:
        return dccStorage;
    case dncPrint:
        return dccPrint;
    case dncQueryRetrieve:
        return dccQueryRetrieve;
    case dncStorageScp:
        return dccStorageScp;
    }
    // Reached only by a value outside the cases above; it is reported as the General page.
    return dccGeneral;
}

// The reverse of PageOfGroup; a new network page needs a case in both. On false, group is left
// unassigned, so callers must test the result before using it.
bool TDcmNetServicesConfig::GroupOfPage(TDcmConfigComponent page, TDcmNetConfigGroup& group)
{
    switch (page) {
    case dccGeneral:
        group = dncGeneral;
        return true;
    case dccWorklist:
        group = dncWorklist;
        return true;
    case dccStorage:
        group = dncStorage;
        return true;
    case dccPrint:
        group = dncPrint;
        return true;
    case dccQueryRetrieve:
        group = dncQueryRetrieve;
        return true;
    case dccStorageScp:
        group = dncStorageScp;
        return true;
    case dccSopClasses:
        break;
    }
    return false;
}

bool TDcmNetServicesConfig::HasPage(TDcmConfigComponent page) const
{
    TDcmNetConfigGroup group;
    return GroupOfPage(page, group);
}

bool TDcmNetServicesConfig::SavePage(TDcmConfigComponent page)
{
    TDcmNetConfigGroup group;
    // The change mask has one bit per group, at the group's numeric value: for a group of value 2
    // and a mask of binary 100, the shift gives 1 and the page counts as changed. An unchanged
    // page skips Apply, leaving edits on other pages pending, but the settings already taken are
    // still written.
    if (!GroupOfPage(page, group))
        return false;
    // One check covers all pages: an invalid entry on another page keeps this
    // one from being taken too, so nothing half-checked reaches the store.
    if ((Model.GetChanged() >> group & 1u) != 0 && !Model.Apply())
        return false;
    return SaveDcmNetPageSettings(Store, Section, Model.GetApplied());
}

// Reads the edited values rather than the taken ones, so a port just typed in is seen before the
// page is saved.
int TDcmNetServicesConfig::GetLocalPort(TDcmConfigComponent page) const
{
    // A port of 0 is a listener that is off: it answers -1 (no port), so two
    // listeners that are both off never count as the same port.
    const TDcmNetSettings& net = Model.Get().Net;
    if (page == dccStorage)
        return net.CommitmentPort > 0 ? net.CommitmentPort : -1;
    if (page == dccStorageScp)
        return net.StorageScpPort > 0 ? net.StorageScpPort : -1;
    throw std::invalid_argument("no local port on this page");
}

bool TDcmNetServicesConfig::GetUseCommitment() const { return Model.Get().Net.CommitmentPort > 0; }

TDcmNetRegistrySettings TDcmNetServicesConfig::ReadRegistrySettings() const
{
    // Taken values only: an edit still pending in the dialog does not show here.
    // WriteRegistrySettings copies the same seven fields back, so a field added to one belongs in
    // the other.
    const TDcmNetPageSettings& pages = Model.GetApplied();
    TDcmNetRegistrySettings settings;
    settings.ItemVisibility = pages.ItemVisibility;
    settings.SendInitiatorNameTag = pages.SendInitiatorNameTag;
    settings.SendReceiverNameTag = pages.SendReceiverNameTag;
    settings.SendLengthToEndTag = pages.SendLengthToEndTag;
    settings.SendRecognitionCodeTag = pages.SendRecognitionCodeTag;
    settings.SendMessageIDTagInResponse = pages.SendMessageIDTagInResponse;
    settings.SendPriorityTagInResponse = pages.SendPriorityTagInResponse;
    return settings;
}

bool TDcmNetServicesConfig::WriteRegistrySettings(const TDcmNetRegistrySettings& settings)
{
    // Both names are checked before anything is taken, so a refusal changes neither the model nor
    // the store. A name of 16 characters passes, one of 17 is refused.
    if (settings.SendInitiatorNameTag.size() > 16 || settings.SendReceiverNameTag.size() > 16)
        return false;
    // Taken as they are (they are not part of the pages' checks), keeping
    // any other edits pending.
    Model.Take([&settings](TDcmNetPageSettings& pages) {
        pages.ItemVisibility = settings.ItemVisibility;
        pages.SendInitiatorNameTag = settings.SendInitiatorNameTag;
        pages.SendReceiverNameTag = settings.SendReceiverNameTag;
        pages.SendLengthToEndTag = settings.SendLengthToEndTag;
        pages.SendRecognitionCodeTag = settings.SendRecognitionCodeTag;
        pages.SendMessageIDTagInResponse = settings.SendMessageIDTagInResponse;
        pages.SendPriorityTagInResponse = settings.SendPriorityTagInResponse;
    });
    return SaveDcmNetPageSettings(Store, Section, Model.GetApplied());
}

bool TDcmNetServicesConfig::GetWorklistServiceInfo(std::string& title, std::string& host, int& port) const
{
    // The node last taken, not the one being edited. An empty host means no provider is set, and
    // the three outputs then keep the caller's values.
    const TDcmNetNode& node = Model.GetApplied().WorklistNode;
    if (node.Host.empty())
        return false;
    title = node.Title;
    host = node.Host;
    port = node.Port;
    return true;
}
