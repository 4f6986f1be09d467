// The container's answers to the form manager's requests for the document
// forms: the status view's teeth, the toolbar's colour map, the save and
// implant dialogs, the LUT presets per device model, the navigator's scout
// options, the full-mouth-series print settings, the capture region, the
// default slice thickness and the database connection.

#include "container/RQComponentContainer.h"

#include "database/Patient.h"
#include "image/Image.h"
#include "metadata/XrayModality.h"
#include "shell/CapturePorts.h"
#include "shell/FormDialogPorts.h"

namespace {

// Both ends are inclusive: RQFormManagerUpdateStatusView visits 76 numbers, from 11 to 86.
constexpr int kFirstStatusTooth = 11;
constexpr int kLastStatusTooth = 86;

}  // namespace

// Connects the form manager's callbacks to the container's methods, so the form manager must exist
// before this is called; without one nothing is bound. The lambdas hold a plain this pointer, so
// they must not be called once the container is destroyed.
void TRQComponentContainer::BindFormRequestEvents()
{
    if (!FormManager) {
        return;
    }
    FormManager->OnUpdateStatusView = [this] { RQFormManagerUpdateStatusView(); };
    FormManager->OnGetPseudoColorMap = [this](IRQDocumentForm*, TColorMapPtr& colorMap) {
        RQFormManagerGetPseudoColorMap(colorMap);
    };
    FormManager->OnExecuteSaveDialog = [this](int mode, const CSafePtr<CImageSeries>& series, bool& changed) {
        return RQFormManagerExecuteSaveDialog(mode, series, changed);
    };
    FormManager->OnExecuteImplantDialog = [this](CSafePtr<CXmlTreeNode>& implant) {
        return RQFormManagerExecuteImplantDialog(implant);
    };
    FormManager->OnGetImagePresetType = [this](const CSafePtr<CImage>& image, int& presetType, bool& found) {
        RQFormManagerGetImagePresetType(image, presetType, found);
    };
    FormManager->OnGetImagePreset = [this](const CSafePtr<CImage>& image, int preset, bool& found,
                                           TRQImagePresetValues& values) {
        RQFormManagerGetImagePreset(image, preset, found, values);
    };
    FormManager->OnGetScoutOptions = [this](bool& measurements, bool& locks, bool& bookmarks) {
        RQFormManagerGetScoutOptions(measurements, locks, bookmarks);
    };
    FormManager->OnGetFMSPrintSettings = [this](int& imageSize, bool& handled, unsigned& background) {
        RQFormManagerGetFMSPrintSettings(imageSize, handled, background);
    };
    FormManager->OnSetCaptureRegion = [this](int region) { RQFormManagerSetCaptureRegion(region); };
    FormManager->OnGetDefaultSliceThickness = [this](int& thickness, bool& handled) {
        RQFormManagerGetDefaultSliceThickness(thickness, handled);
    };
    // A missing database answers the same as one that is not connected.
    FormManager->OnIsDatabaseConnected = [this] { return Database && Database->IsConnected(); };
    FormManager->OnShowFullScreen = [this](IRQDocumentForm*, const CSafePtr<CImage>& picture) {
        return RQFormManagerShowFullScreen(picture);
    };
}

// Rewrites the whole chart from the active patient's teeth. Without a database the list stays
// empty and every mark is removed, so nothing of an earlier patient remains.
void TRQComponentContainer::RQFormManagerUpdateStatusView()
{
    auto* chart = dynamic_cast<IRQToothChart*>(Components.StatusView);
    if (!chart) {
        return;
    }
    CSafePtr<CPatient> patient = PatientList ? PatientList->GetActivePatient() : CSafePtr<CPatient>();
    std::vector<unsigned> teeth;
    if (Database) {
        Database->GetPatientTeethNumbers(teeth, patient);
    }
    // Every number of the range is set, also those that name no tooth.
    for (int number = kFirstStatusTooth; number <= kLastStatusTooth; ++number) {
        chart->SetChecked(number, std::find(teeth.begin(), teeth.end(), static_cast<unsigned>(number)) != teeth.end());
    }
}

// The selected index is a position in the colour map container's list, the same position that
// UpdatePseudoColorActions writes to this action, so names and maps must keep one common order.
// Without a selection colorMap keeps the caller's value; with a selection but no list it becomes
// empty.
void TRQComponentContainer::RQFormManagerGetPseudoColorMap(TColorMapPtr& colorMap) const
{
    auto* selections = dynamic_cast<IRQToolbarSelections*>(ToolbarContainer.get());
    int index = -1;
    if (!selections || !selections->GetMultiSelectIndex("ActionSetPseudoColor", index) || index < 0) {
        return;
    }
    auto* maps = dynamic_cast<IRQColorMapList*>(ColorMapContainer.get());
    colorMap = maps ? maps->GetColorMapAt(index) : TColorMapPtr();
}

bool TRQComponentContainer::RQFormManagerExecuteSaveDialog(int mode, const CSafePtr<CImageSeries>& series,
                                                           bool& changed)
{
    // Set before the first return, so the caller reads a defined value when the dialog is missing
    // or cancelled.
    changed = false;
    auto* dialog = dynamic_cast<IRQSaveDialogForm*>(SaveDialog.get());
    if (!dialog) {
        return false;
    }
    dialog->SetMode(static_cast<TRQSaveDialogMode>(mode));
    // The dialog starts with the tooth map type that the status view shows now; this has to be set
    // before Execute.
    const auto* statusMap = dynamic_cast<const IRQToothMapSource*>(Components.StatusView);
    if (statusMap) {
        dialog->SetToothMapChild(statusMap->GetToothMapChild());
    }
    dialog->SetSeries(series);
    if (!dialog->Execute()) {
        return false;
    }
    // An accepted dialog returns true even if nothing was changed; changed carries that
    // difference. The chosen tooth map type is then passed to both the status view and the active
    // patient, so that the two agree. A cancelled dialog reaches neither.
    changed = dialog->GetChanged();
    bool child = dialog->GetToothMapChild();
    if (auto* chart = dynamic_cast<IRQToothChart*>(Components.StatusView)) {
        chart->SetMapType(child);
    }
    SetActivePatientToothMapType(child);
    return true;
}

// The implant goes in and comes back through the same argument; it is replaced only after the
// dialog was accepted.
bool TRQComponentContainer::RQFormManagerExecuteImplantDialog(CSafePtr<CXmlTreeNode>& implant)
{
    auto* dialog = dynamic_cast<IRQImplantDialogForm*>(ImplantDialog.get());
    if (!dialog) {
        return false;
    }
    dialog->SetImplant(implant);
    if (!dialog->Execute()) {
        return false;
    }
    implant = dialog->GetImplant();
    return true;
}

// Finds the device model whose presets apply to the image: its own modality is matched against the
// models that have settings, and FindSubstituteXrayModality picks one of them. model is written
// only when the result is true.
bool TRQComponentContainer::PresetModelOfImage(const CSafePtr<CImage>& image, int& model) const
{
    TRQXrayModality found = static_cast<TRQXrayModality>(0);
    // The order matters, because image->info may be read only after the null test. A true result
    // also guarantees an options dialog, which both callers then use without testing it again.
    if (!image.Get() || !OptionsDialog || !GetXrayModality(image->info, found)) {
        return false;
    }
    TRQXrayModalities available;
    for (int entry : OptionsDialog->GetModelsWithSettings()) {
        available.Include(static_cast<TRQXrayModality>(entry));
    }
    model = static_cast<int>(FindSubstituteXrayModality(found, available));
    return true;
}

void TRQComponentContainer::RQFormManagerGetImagePresetType(const CSafePtr<CImage>& image, int& presetType,
                                                            bool& found) const
{
    int model = 0;
    found = PresetModelOfImage(image, model);
    // Type 0 is also the answer when no model was found, so callers need found to tell the two
    // apart.
    presetType = found ? OptionsDialog->GetPresetType(model) : 0;
}

void TRQComponentContainer::RQFormManagerGetImagePreset(const CSafePtr<CImage>& image, int preset, bool& found,
                                                        TRQImagePresetValues& values) const
{
    int model = 0;
    found = PresetModelOfImage(image, model);
    // Without a model the caller's preset values stay as they were.
    if (!found) {
        return;
    }
    values.WindowingPriority = OptionsDialog->GetWindowingPriority(model, preset);
    values.Brightness = OptionsDialog->GetBrightness(model, preset);
    values.Contrast = OptionsDialog->GetContrast(model, preset);
    values.Gamma = OptionsDialog->GetGamma(model, preset);
}

// Without a navigator the three flags keep the values the caller put in.
void TRQComponentContainer::RQFormManagerGetScoutOptions(bool& measurements, bool& locks, bool& bookmarks) const
{
    if (IRQNavigatorState* navigator = NavigatorState()) {
        measurements = navigator->GetShowSliceMeasurements();
        locks = navigator->GetShowSliceLocks();
        bookmarks = navigator->GetShowSliceBookmarks();
    }
}

// handled is only ever set to true here, so the caller has to start with false and its own
// defaults to notice that no options were available.
void TRQComponentContainer::RQFormManagerGetFMSPrintSettings(int& imageSize, bool& handled, unsigned& background) const
{
    const auto* options = dynamic_cast<const IRQFormOptions*>(OptionsDialog.get());
    if (!options) {
        return;
    }
    imageSize = options->GetFMSPrintImageSize();
    background = options->GetPrintBackgroundColor();
    handled = true;
}

void TRQComponentContainer::RQFormManagerSetCaptureRegion(int region)
{
    if (Components.ImageCapture) {
        Components.ImageCapture->SetRegion(region);
    }
}

// Follows the same contract as the print settings: without options neither argument is touched.
void TRQComponentContainer::RQFormManagerGetDefaultSliceThickness(int& thickness, bool& handled) const
{
    const auto* options = dynamic_cast<const IRQFormOptions*>(OptionsDialog.get());
    if (!options) {
        return;
    }
    thickness = options->GetDefaultSliceThickness();
    handled = true;
}
