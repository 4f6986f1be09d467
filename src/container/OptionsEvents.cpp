// The options dialog's events: a settings change reaches every component
// that uses an option, the battery operations of the wireless sensor go
// through the capture facade, and the reconstruction programs are listed
// for the tomography settings. Components this build lacks are passed over.

#include "container/HandlerSupport.h"
#include "container/RQComponentContainer.h"
#include "dicomconv/DcmDataUtils.h"
#include "settings/AppInfo.h"

namespace {

// The device kind of the sensor whose battery the options dialog manages.
constexpr int kBatteryDeviceKind = 1;
// Time-outs are multiplied as int, so with 32 bits a limit may be at most 35791 minutes before the
// product overflows.
constexpr int kMillisecondsPerMinute = 60000;

// The options' view modes (0 matrix, 1 stack) as the form manager counts
// them (1 stack, 2 matrix).
int FormManagerViewMode(int optionMode) { return optionMode == 1 ? 1 : 2; }

// A missing component and one that does not implement the port both give null, so callers need one
// test. The result is a borrowed pointer, valid only as long as the component.
template <class Port, class Component>
Port* PortOf(Component* component)
{
    return component ? dynamic_cast<Port*>(component) : nullptr;
}

// Only an explicit yes counts. Without message dialogs the answer is no, so an operation that
// needs consent is not started unasked.
bool AskBatteryQuestion(TRQComponentContainer& container, const std::string& text)
{
    IRQMessageDialogs* messages = container.Components.Messages;
    if (!messages) {
        return false;
    }
    return messages->ShowMessageDialog(Translate(text), rqmtConfirmation, rqmbYesNo) == rqmrYes;
}

// The operation is put into its handle at once, so no plain pointer is left to delete if the call
// throws.
void SendBatteryOperation(IRQImageCapture& capture, const char* name)
{
    TRQDeviceOperationPtr operation(new TRQImageCaptureDeviceOperation(kBatteryDeviceKind, name));
    capture.PerformDeviceOperation(operation);
}

}  // namespace

void TRQComponentContainer::RQOptionsDialogSettingsChanged()
{
    // A component that throws is reported through the owner's error event;
    // nothing goes back into the options dialog.
    containerhandlers::Guarded(*this, "RQOptionsDialogSettingsChanged", [this] {
        TRQOptionsSnapshot options;
        // Nothing is applied when no reader is attached or the reader answers false; otherwise the
        // defaults in the fresh snapshot would overwrite the settings in use.
        if (OnReadOptions && OnReadOptions(options)) {
            RQOptionsDialogSettingsChanged(options);
        }
    });
}

// Hands the whole snapshot to each component that is present, without comparing it with earlier
// values, so a repeated call sends everything again. The blocks run in order and catch nothing
// themselves: an exception leaves the later components with their old options. The overload
// without arguments wraps this one in Guarded.
void TRQComponentContainer::RQOptionsDialogSettingsChanged(const TRQOptionsSnapshot& options)
{
    const TRQToothNumberSystem teeth = ToothNumberSystemOf(options);
    // With the gradient off, both ends get SingleColor, so the receivers draw a plain colour
    // without knowing about the option. The same pair goes to the document area and the print
    // dialog.
    const int top = options.GradientColor ? options.TopColor : options.SingleColor;
    const int bottom = options.GradientColor ? options.BottomColor : options.SingleColor;
    // Without a State object the program counts as already started, so the toolbar is updated.
    const bool starting = State && State->GetStarting();

    TDcmDataUtils* dicom = GetDefaultDcmDataUtils();
    dicom->SetInstitutionName(options.ClinicName);
    dicom->SetAnonymizeTags(options.DcmAnonymizeTags);

    // The two interfaces are looked up independently, so a parent may offer the background, the
    // window menu, both or neither.
    if (IRQMDIParent* parent = Components.MDIParent) {
        if (auto* background = dynamic_cast<IRQMDIBackground*>(parent)) {
            background->SetTopColor(top);
            background->SetBottomColor(bottom);
            background->SetShowLogo(options.ShowLogo);
        }
        if (auto* menu = dynamic_cast<IRQWindowMenu*>(parent)) {
            menu->UpdateWindowMenu();
        }
    }

    if (FormManager) {
        TRQFormManager& forms = *FormManager;
        forms.SetMeasurementUnit(static_cast<unsigned char>(options.MeasurementUnit));
        forms.SetCalcBrightnessFromContrast(options.CalcBrightnessFromContrast);
        forms.OpenFMSIntraInLargeSize = options.OpenFMSIntraInLargeSize;
        forms.SetShowTeethNumbers(teeth == rqtnAmi);
        forms.TileCapturedIntraoral = options.TileCapturedIntraoral;
        forms.SetBypassSaveDialogs(options.BypassSaveDialogs);
        forms.OpenPanMaximized = options.OpenPanMaximized;
        // The two sides count differently: option 0 (matrix) becomes 2 and option 1 (stack) stays
        // 1. Any other value also becomes matrix.
        forms.ProjSeriesViewMode = FormManagerViewMode(options.ProjSeriesViewMode);
        forms.ProjSeriesMatrixSize = TRQPoint{options.ProjSeriesMatrixCols, options.ProjSeriesMatrixRows};
        forms.RecoSeriesViewMode = FormManagerViewMode(options.RecoSeriesViewMode);
        forms.RecoSeriesMatrixSize = TRQPoint{options.RecoSeriesMatrixCols, options.RecoSeriesMatrixRows};
        // Values other than 1 are brought to 0 (single) here, while the image dialog further down
        // gets the option unchanged.
        forms.StackImageViewMode = options.StackImageViewMode == 1 ? 1 : 0;
    }

    if (Database) {
        Database->SetShowHiddenRecords(options.ShowHiddenRecords);
        Database->SetDeleteKind(options.DeleteKind);
        Database->SetAllowDuplicateDeletedPatientID(options.AllowDuplicateDeletedPatientID);
        Database->SetMaxPatientsWithSearch(options.MaxPatientsWithSearch);
    }

    // Button visibility is left alone while the program is starting; the components around this
    // block are updated even then.
    if (ToolbarContainer && !starting) {
        ToolbarContainer->SetActionVisibility("ActionLaunchFile", options.ShowLaunchButton);
        ToolbarContainer->SetActionVisibility("ActionQuickImport", options.QuickImportEnabled);
        ToolbarContainer->SetActionVisibility("ActionQuickExport", options.QuickExportEnabled);
        ToolbarContainer->SetActionVisibility("ActionToggleImageGroupViewMode", options.ShowStackImageViewModeButton);
    }

    if (auto* editor = PortOf<IRQPatientEditorOptions>(PatientEditor.get())) {
        editor->SetAllowThirdPartyIDEditing(options.AllowThirdPartyIDEditing);
    }
    if (auto* save = PortOf<IRQToothNumbering>(SaveDialog.get())) {
        save->SetToothNumberSystem(teeth);
    }
    // Tooth numbering and stack view are separate ports, so an image dialog that has just one of
    // them still gets that one.
    if (ImageDialog) {
        if (auto* numbering = dynamic_cast<IRQToothNumbering*>(ImageDialog.get())) {
            numbering->SetToothNumberSystem(teeth);
        }
        if (auto* stack = dynamic_cast<IRQStackViewOptions*>(ImageDialog.get())) {
            stack->SetStackImageViewMode(options.StackImageViewMode);
        }
    }
    if (ImageController) {
        if (auto* mouse = dynamic_cast<IRQMouseSensitivity*>(ImageController.get())) {
            mouse->SetMouseSensitivity(options.CBSensitivity);
        }
        if (auto* histogram = dynamic_cast<IRQHistogramScale*>(ImageController.get())) {
            histogram->SetLogarithmicHistogramScale(options.UseLogarithmicHistogramScale);
        }
    }
    if (auto* tools = PortOf<IRQMouseSensitivity>(ImageToolz.get())) {
        tools->SetMouseSensitivity(options.CBSensitivity);
    }
    if (auto* scout = PortOf<IRQMeasurementUnitTarget>(Navigator.get())) {
        scout->SetMeasurementUnit(options.MeasurementUnit);
    }
    if (auto* status = PortOf<IRQNumberSystemTarget>(Components.StatusView)) {
        status->SetNumberSystem(teeth);
    }

    // Each device family has its own operation type, sent one after another to the same facade.
    // All fields must be filled before PerformDeviceOperation, which is what hands the values
    // over.
    if (ImageCapture) {
        auto* mirror = new TRQZORVDeviceOperation_VQDVJDSettings();
        // The handle takes the object at once, while the plain pointer stays in use because the
        // fields belong to the derived type. It is valid only as long as a handle holds the
        // object.
        TRQDeviceOperationPtr mirrorOperation(mirror);
        mirror->MirrorLateralCeph = options.MirrorLateralCeph;
        mirror->MirrorPAAPCeph = options.MirrorPAAPCeph;
        ImageCapture->PerformDeviceOperation(mirrorOperation);

        auto* zenta = new TRQZORVDeviceOperation_ZentaSettings();
        TRQDeviceOperationPtr zentaOperation(zenta);
        zenta->SmallSensorBinning = options.SmallSensorBinning;
        zenta->LargeSensorBinning = options.LargeSensorBinning;
        zenta->IntegrationTime = options.ZentaIntegrationTime;
        // The option is in minutes and the device field in milliseconds: 5 becomes 300000.
        zenta->TimeoutMilliseconds = options.ZentaTimeoutLimit * kMillisecondsPerMinute;
        ImageCapture->PerformDeviceOperation(zentaOperation);

        auto* flarix = new TRQZORVDeviceOperation_FlarixSettings();
        TRQDeviceOperationPtr flarixOperation(flarix);
        flarix->IntegrationTime = options.FlarixIntegrationTime;
        flarix->TimeoutMilliseconds = options.FlarixTimeoutLimit * kMillisecondsPerMinute;
        flarix->HighQuality = options.FlarixHighQualityEnabled;
        ImageCapture->PerformDeviceOperation(flarixOperation);

        auto* pilo = new TRQZORVDeviceOperation_PiloSettings();
        TRQDeviceOperationPtr piloOperation(pilo);
        pilo->IntegrationTime = options.PiloIntegrationTime;
        pilo->TimeoutMilliseconds = options.PiloTimeoutLimit * kMillisecondsPerMinute;
        pilo->HighQuality = options.PiloHighQualityEnabled;
        ImageCapture->PerformDeviceOperation(piloOperation);

        ImageCapture->SetClinicName(options.ClinicName);
    }

    if (QuickExportTarget) {
        QuickExportTarget->SetQuickExportPath(options.QuickExportPath);
        QuickExportTarget->SetQuickExportSettings(options.QuickExportSettings);
        QuickExportTarget->SetExportFlags(options.ExportFlags);
    }

    if (auto* print = PortOf<IRQPrintOptions>(PrintDialog.get())) {
        print->SetPracticeName(options.ClinicName);
        // This port takes the unit as text, so inch (1) is sent as "1", while the form manager and
        // the navigator get a number.
        print->SetMeasurementUnit(std::to_string(options.MeasurementUnit));
        print->SetBackGroundColor(options.PrintBackgroundColor);
        print->SetToothNumberSystem(teeth);
        print->SetTopColor(top);
        print->SetBottomColor(bottom);
    }

    if (DeviceCheck) {
        DeviceCheck->SetSiteName(options.ClinicName);
    }

    // These three run during start-up too, and after the blocks above, so the capture facade
    // already has its new settings when the status is updated.
    UpdateCaptureStatus();
    SetDicomExportMappings();
    ApplyImageDialogRows(options.ImageDialogRows);

    // Listeners are told last, so that they find the components already changed. During start-up
    // they hear nothing.
    if (!starting) {
        if (OnSettingsChanged) {
            OnSettingsChanged(this);
        }
        if (State && State->OnChange) {
            State->OnChange(State.get());
        }
    }
}

void TRQComponentContainer::RQOptionsDialogResetBatteryWearCounter()
{
    // Tested before the question, so the user is not asked to confirm something that cannot be
    // carried out.
    if (!ImageCapture) {
        return;
    }
    if (AskBatteryQuestion(*this, "Reset the counter only with battery replacement. During reset it is not possible to "
                                  "capture images for 0,5...2 hours. Are you sure you want to reset now?")) {
        SendBatteryOperation(*ImageCapture, "ClearBatteryWearCounters");
    }
}

void TRQComponentContainer::RQOptionsDialogStartBatteryRefresh()
{
    if (!ImageCapture) {
        return;
    }
    if (AskBatteryQuestion(*this,
                           "The refresh may take several hours and cause image capturing failure. Are you sure you "
                           "want to refresh now?")) {
        SendBatteryOperation(*ImageCapture, "StartBatteryRefresh");
        // Comes after the operation is sent, and only on a yes: a declined question changes
        // neither the sensor nor the state.
        UpdateBatteryRefreshState();
    }
}

void TRQComponentContainer::RQOptionsDialogAbortBatteryRefresh()
{
    if (!ImageCapture) {
        return;
    }
    // Aborting asks for no confirmation, unlike starting; the state is then updated in the same
    // way.
    SendBatteryOperation(*ImageCapture, "AbortBatteryRefresh");
    UpdateBatteryRefreshState();
}

void TRQComponentContainer::RQOptionsDialogGetRecoPrograms(std::vector<TRQOptionsRecoProgram>& programs, bool& ok)
{
    // Both outputs are set before the first return, so without a database the dialog gets an empty
    // list and false, not entries from an earlier call.
    programs.clear();
    ok = false;
    if (!Database) {
        return;
    }
    std::list<CSafePtr<CVTRecoProgram>> found;
    ok = Database->GetRecoPrograms(found);
    if (!ok) {
        return;
    }
    for (const CSafePtr<CVTRecoProgram>& program : found) {
        // Each record is refreshed before its name is read. The answer is not used, so a program
        // whose refresh fails is still listed, and ok tells only whether the listing itself
        // succeeded.
        Database->RefreshRecoProgram(program);
        TRQOptionsRecoProgram entry;
        // A record that can describe itself is preferred; otherwise the GUID and name come from
        // the record's own getters.
        if (auto* description = dynamic_cast<const IRQRecoProgramDescription*>(program.Get())) {
            entry.Guid = description->GetGuidText();
            entry.Name = description->GetProgramName();
        } else if (program.Get()) {
            entry.Guid = program->GetGuid().GetString();
            entry.Name = program->GetName();
        }
        // One entry is added for each handle found, so the dialog's list keeps the database's
        // order and length.
        programs.push_back(entry);
    }
}
