/*
 * Keeps the DICOM settings in memory, moves them to and from the settings store and tells
 * listeners which groups changed. LoadSettings fills the fields directly, while the setters
 * compare first and then mark a group; both end in NotifyChange, which holds back while an update
 * is open and later sends one OnChange with the gathered groups. Execute runs the dialog and, when
 * it is accepted, saves the settings and rebuilds the application list. The export mappings are
 * stored as one XML text that is laid over the built-in defaults. SettingsPath has to be set
 * before loading or saving.
 */
#include "dicomconv/DcmConfig.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include "coretal/XmlTreeNode.h"
#include "dicomconv/DcmDataUtils.h"
#include "settings/RQRegistry.h"

namespace {

std::string Lower(std::string text)
{
    // std::tolower is defined only for unsigned char values and EOF, so a byte of 0x80 or above
    // must not reach it as a negative char.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Indexed by image type, 0 to 8: image type 1 maps to export type 3, image type 4 to export type
// 7.
constexpr TDcmExportType kDefaultMappings[TDcmConfig::kMappingCount] = {1, 3, 1, 5, 7, 1, 9, 9, 1};

}  // namespace

TDcmStudyDateSource TextToDcmStudyDateSource(const std::string& text)
{
    std::string lower = Lower(text);
    if (lower == "current")
        return dsdCurrent;
    return dsdScheduledProcedureStep;
}

std::string DcmStudyDateSourceToText(TDcmStudyDateSource source)
{
    switch (source) {
    case dsdScheduledProcedureStep:
        return "sps";
    case dsdCurrent:
        return "current";
    // dsdNone ends here. Its empty text is read back as dsdScheduledProcedureStep, so the source
    // is never dsdNone after a load.
    default:
        return "";
    }
}

TDcmConfig::TDcmConfig()
{
    // An empty text leaves the built-in mappings in place; without this call the array would hold
    // zeros until LoadSettings.
    ModalityExportMappingsFromXml("");
    // The registry is asked anew at each call, not once here; SetWorklistServiceSource can replace
    // this source.
    WorklistServiceSource = [](std::string& title, std::string& host, int& port) {
        return GetRQRegistry().GetWorklistService(title, host, port);
    };
}

TDcmConfig::~TDcmConfig() = default;

TDcmExportType TDcmConfig::DefaultModalityExportMapping(int imageType)
{
    return imageType >= 0 && imageType < kMappingCount ? kDefaultMappings[imageType] : 0;
}

TRQIniWrapperPtr TDcmConfig::Store() const { return GetIniWrapper(SaveSettingsTo); }

// The defaults passed here equal the member initializers, so a key that is missing resets its
// field instead of keeping the former value. The fields are assigned directly, not through the
// setters, so no group is marked field by field.
bool TDcmConfig::LoadSettings()
{
    if (SettingsPath.empty())
        return false;
    TRQIniWrapperPtr store = Store();
    if (!store.Get())
        return false;
    // The flag does not nest: the EndUpdate below also closes an update that a caller had opened
    // before loading.
    BeginUpdate();
    const std::string& s = SettingsPath;
    store->ReadInteger(s, "max_print_image_width", MaxPrintImageWidth, 4095);
    store->ReadInteger(s, "max_print_image_height", MaxPrintImageHeight, 4095);
    store->ReadBool(s, "store_images_after_save", StoreImagesAfterSave, false);
    store->ReadBool(s, "slot_title_to_image_comments_on_store", SlotTitleToImageCommentsOnStore, false);
    store->ReadBool(s, "delete_committed_series", DeleteCommittedSeries, false);
    store->ReadInteger(s, "delete_delay_after_commitment", DeleteDelayAfterCommitment, 0);
    store->ReadBool(s, "req_img_size_on_free_layout", ReqImgSizeOnFreeLayout, true);
    store->ReadBool(s, "show_all_storescp_messages", ShowAllStoreScpMessages, false);
    store->ReadBool(s, "copy_schedprocstepdesc_to_studydesc", CopySchedProcStepDescToStudyDesc, false);
    store->ReadBool(s, "copy_reqprocdesc_to_studydesc", CopyReqProcDescToStudyDesc, false);
    std::string source;
    store->ReadString(s, "datetime_source_for_studies", source, "sps");
    DateTimeSourceForStudies = TextToDcmStudyDateSource(source);
    std::string mappings;
    store->ReadString(s, "modality_export_mappings", mappings, "");
    ModalityExportMappingsFromXml(mappings);
    // Marks these four groups even when the values read equal the former ones. The update is still
    // open, so OnChange waits for EndUpdate.
    AddCustomSettings({dccWorklist, dccStorage, dccPrint, dccStorageScp});
    EndUpdate();
    return true;
}

bool TDcmConfig::SaveSettings()
{
    if (SettingsPath.empty())
        return false;
    TRQIniWrapperPtr store = Store();
    if (!store.Get())
        return false;
    const std::string& s = SettingsPath;
    // The &= operator does not short-circuit: after a failed write the remaining keys are still
    // written, and the result is false if one of them failed.
    bool ok = true;
    ok &= store->WriteInteger(s, "max_print_image_width", MaxPrintImageWidth);
    ok &= store->WriteInteger(s, "max_print_image_height", MaxPrintImageHeight);
    ok &= store->WriteBool(s, "store_images_after_save", StoreImagesAfterSave);
    ok &= store->WriteBool(s, "slot_title_to_image_comments_on_store", SlotTitleToImageCommentsOnStore);
    ok &= store->WriteBool(s, "delete_committed_series", DeleteCommittedSeries);
    ok &= store->WriteInteger(s, "delete_delay_after_commitment", DeleteDelayAfterCommitment);
    ok &= store->WriteBool(s, "req_img_size_on_free_layout", ReqImgSizeOnFreeLayout);
    ok &= store->WriteBool(s, "show_all_storescp_messages", ShowAllStoreScpMessages);
    ok &= store->WriteBool(s, "copy_schedprocstepdesc_to_studydesc", CopySchedProcStepDescToStudyDesc);
    ok &= store->WriteBool(s, "copy_reqprocdesc_to_studydesc", CopyReqProcDescToStudyDesc);
    ok &= store->WriteString(s, "datetime_source_for_studies", DcmStudyDateSourceToText(DateTimeSourceForStudies));
    ok &= store->WriteString(s, "modality_export_mappings", ModalityExportMappingsToXml());
    return ok;
}

namespace {

struct TServiceKey {
    const char* name;
    const char* key;
};

// The names are spelled as in the dialog model's service table. ReadServiceUnits returns them as
// map keys, so both spellings have to change together.
const TServiceKey kServiceUnitKeys[] = {{"C-Worklist Service", "worklist_service_unit"},
                                        {"Storage SCU Service", "storage_service_unit"},
                                        {"DICOM Print SCU Service", "print_service_unit"}};

const TServiceKey kServiceProgramKeys[] = {{"Telvor.exe", "storage_program"},
                                           {"Fendrel.exe", "print_program"},
                                           {"Ombrik.exe", "query_retrieve_program"},
                                           {"Marvex.exe", "storage_scp_program"}};

}  // namespace

std::map<std::string, std::string> TDcmConfig::ReadServiceUnits() const
{
    std::map<std::string, std::string> units;
    // An empty path gives a null store without opening one, so both cases leave through the same
    // test.
    TRQIniWrapperPtr store = SettingsPath.empty() ? TRQIniWrapperPtr() : Store();
    if (!store.Get())
        return units;
    for (const TServiceKey& entry : kServiceUnitKeys) {
        std::string unit;
        store->ReadString(SettingsPath, entry.key, unit, "");
        // A missing key and an empty value are alike: the service gets no map entry.
        if (!unit.empty())
            units[entry.name] = unit;
    }
    return units;
}

std::string TDcmConfig::ReadServiceProgramPath(const std::string& program) const
{
    TRQIniWrapperPtr store = SettingsPath.empty() ? TRQIniWrapperPtr() : Store();
    if (!store.Get())
        return std::string();
    for (const TServiceKey& entry : kServiceProgramKeys) {
        // The comparison is exact and case-sensitive: "telvor.exe" matches no entry and gives an
        // empty path.
        if (program == entry.name) {
            std::string path;
            store->ReadString(SettingsPath, entry.key, path, "");
            return path;
        }
    }
    return std::string();
}

// Busy is switched on before the dialog runs; the dialog model's FormShow switches it off once the
// controls are filled. True means the dialog was accepted.
bool TDcmConfig::Execute()
{
    if (DialogOpen)
        return false;
    if (!DialogRunner)
        return false;
    SetBusy(true);
    bool result = false;
    DialogOpen = true;
    try {
        result = DialogRunner(*this);
    } catch (...) {
        // A runner that throws may not have reached FormShow, so busy is ended here. The exception
        // goes no further and counts as a cancelled dialog.
        SetBusy(false);
        result = false;
    }
    // Has to be cleared after a failure too, or every later Execute would be refused by the first
    // test.
    DialogOpen = false;
    if (result) {
        SaveSettings();
        ReloadApplications();
    }
    return result;
}

TDcmExportType TDcmConfig::GetModalityExportMapping(int imageType) const
{
    return imageType >= 0 && imageType < kMappingCount ? ModalityExportMappings[imageType] : 0;
}

// An index outside 0 to 8 or an equal value is dropped silently and marks nothing. The export type
// is not checked against those offered for the image type, unlike in
// ModalityExportMappingsFromXml.
void TDcmConfig::SetModalityExportMapping(int imageType, TDcmExportType exportType)
{
    if (imageType < 0 || imageType >= kMappingCount || ModalityExportMappings[imageType] == exportType)
        return;
    ModalityExportMappings[imageType] = exportType;
    MarkCustomSetting(dccSopClasses);
}

namespace {
// Stores the value and answers true only when it differs. The setters mark their group on true
// alone, so applying unchanged values raises no notification.
template <class T>
bool Change(T& field, T value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}
}  // namespace

void TDcmConfig::SetStoreImagesAfterSave(bool value)
{
    if (Change(StoreImagesAfterSave, value))
        MarkCustomSetting(dccStorage);
}

void TDcmConfig::SetSlotTitleToImageCommentsOnStore(bool value)
{
    if (Change(SlotTitleToImageCommentsOnStore, value))
        MarkCustomSetting(dccStorage);
}

void TDcmConfig::SetDeleteCommittedSeries(bool value)
{
    if (Change(DeleteCommittedSeries, value))
        MarkCustomSetting(dccStorage);
}

void TDcmConfig::SetDeleteDelayAfterCommitment(int minutes)
{
    if (Change(DeleteDelayAfterCommitment, minutes))
        MarkCustomSetting(dccStorage);
}

void TDcmConfig::SetCopySchedProcStepDescToStudyDesc(bool value)
{
    if (Change(CopySchedProcStepDescToStudyDesc, value))
        MarkCustomSetting(dccWorklist);
}

void TDcmConfig::SetCopyReqProcDescToStudyDesc(bool value)
{
    if (Change(CopyReqProcDescToStudyDesc, value))
        MarkCustomSetting(dccWorklist);
}

void TDcmConfig::SetDateTimeSourceForStudies(TDcmStudyDateSource source)
{
    if (Change(DateTimeSourceForStudies, source))
        MarkCustomSetting(dccWorklist);
}

void TDcmConfig::BeginUpdate() { Updating = true; }

void TDcmConfig::EndUpdate()
{
    // Without an open update nothing was held back, as marks made outside one are notified at
    // once.
    if (!Updating)
        return;
    Updating = false;
    NotifyChange();
}

void TDcmConfig::AddChangedComponents(TDcmConfigComponents components)
{
    ChangedComponents.Include(components);
    NotifyChange();
}

void TDcmConfig::AddCustomSettings(TDcmConfigComponents components)
{
    CustomSettings.Include(components);
    NotifyChange();
}

void TDcmConfig::MarkCustomSetting(TDcmConfigComponent component)
{
    CustomSettings.Include(component);
    NotifyChange();
}

// Two dccStorage setters and one dccWorklist setter called inside an update give a single OnChange
// naming both groups. With both sets empty no event is sent.
void TDcmConfig::NotifyChange()
{
    if (Updating || (ChangedComponents.Empty() && CustomSettings.Empty()))
        return;
    // Copied and cleared before the call, so a setter used inside the handler starts from empty
    // sets and does not report these groups again. The sets are emptied even when no handler is
    // assigned.
    TDcmConfigComponents components = ChangedComponents;
    TDcmConfigComponents custom = CustomSettings;
    ChangedComponents.Clear();
    CustomSettings.Clear();
    if (OnChange)
        OnChange(this, components, custom);
}

void TDcmConfig::SetBusy(bool busy)
{
    // Only a real transition fires an event. The state is not counted, so one SetBusy(false) ends
    // it however many starts came before.
    if (Busy == busy)
        return;
    Busy = busy;
    if (busy) {
        if (OnBusyStart)
            OnBusyStart(this);
    } else if (OnBusyEnd) {
        OnBusyEnd(this);
    }
}

void TDcmConfig::ReportError(TRQError* error)
{
    if (OnError)
        OnError(this, error);
}

void TDcmConfig::ReloadApplications()
{
    // Cleared first, so a source that finds no service leaves the list empty instead of keeping
    // the former entry.
    Applications.clear();
    std::string title;
    std::string host;
    int port = 0;
    if (WorklistServiceSource && WorklistServiceSource(title, host, port))
        Applications.push_back({title, host, port});
}

// Starts from the defaults each time, so the result does not depend on earlier mappings: a text
// with one valid entry changes that slot and leaves the other eight at their defaults. Text that
// cannot be parsed gives the defaults alone, and of two valid entries for one image type the later
// wins.
void TDcmConfig::ModalityExportMappingsFromXml(const std::string& text)
{
    ModalityExportMappings.fill(1);
    for (int i = 0; i < kMappingCount; ++i)
        ModalityExportMappings[i] = kDefaultMappings[i];
    if (text.empty())
        return;
    CXmlTreeNode root;
    if (!root.ParseXml(text))
        return;
    for (std::size_t i = 0; i < root.GetChildCount(); ++i) {
        tXmlTreeNodePtr child = root.GetChildAt(i);
        if (!child.Get() || child->GetName() != "modality_export_mapping")
            continue;
        TRQImageType imageType = TextToImageType(child->AttributeValue("modality"));
        TDcmExportType exportType = MappingNameToExportType(child->GetValue());
        // Slot 0 is never set from the text and keeps its default, as image type 0 is skipped
        // here.
        if (imageType == 0 || exportType == 0)
            continue;
        // The dialog builds its choices from the same set, so a mapping outside it would have no
        // row entry to select.
        if (!TDcmDataUtils::GetExportTypesForImageType(imageType).Contains(exportType))
            continue;
        ModalityExportMappings[imageType] = exportType;
    }
}

std::string TDcmConfig::ModalityExportMappingsToXml() const
{
    CXmlTreeNode root("modality_export_mappings");
    bool any = false;
    for (int i = 0; i < kMappingCount; ++i) {
        std::string typeText = ImageTypeToText(static_cast<TRQImageType>(i));
        std::string mapping = ExportTypeToMappingName(ModalityExportMappings[i]);
        // An entry without a type text or mapping name could not be read back, so it is left out
        // and takes its default at the next load.
        if (typeText.empty() || mapping.empty() || ModalityExportMappings[i] == 0)
            continue;
        std::size_t pos = root.AppendChild("modality_export_mapping");
        tXmlTreeNodePtr child = root.GetChildAt(pos);
        child->AttributeValueRef("modality") = typeText;
        child->SetText(mapping);
        any = true;
    }
    // Without entries the text is empty, not an empty root element; reading it back gives the
    // defaults.
    return any ? root.GetXml() : std::string();
}
