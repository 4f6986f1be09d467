/*
 * Carries out the user commands. An executed action is looked up by name in the route table, its
 * argument is worked out, and the route's Run is called with the handler, the action and that
 * argument. The routines reach the rest of the program through the Components slots, which they
 * test before use, and many pass a named operation or property to the active document form,
 * fetched anew on each call. Deleting and moving images changes the database first and the windows
 * after it. Failures are passed to ReportError, and DoBusyStart and DoBusyEnd bracket the steps
 * that show the program as busy.
 */
#include "shell/RQActionHandler.h"

#include "settings/MouseButtonSwapper.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>

#include "database/Patient.h"
#include "database/Study.h"
#include "settings/Translator.h"

namespace {

// Split a command line into words; double quotes group blanks.
std::vector<std::string> SplitCommand(const std::string& command)
{
    // The flag any records that a word has begun, even one without characters, so a pair of quotes
    // with nothing between them gives an empty argument while a run of blanks gives none. Example:
    // kb "a b" -x yields the three words kb, a b and -x. The quotes themselves are dropped, and a
    // quote without a partner makes the rest of the line one word.
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    bool any = false;
    for (char c : command) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (any) {
                words.push_back(word);
            }
            word.clear();
            any = false;
        } else {
            word += c;
            any = true;
        }
    }
    if (any) {
        words.push_back(word);
    }
    return words;
}

} // namespace

TRQActionHandler::TRQActionHandler(TRQShellComponents& components) : Components(components) {}

TRQActionHandler::~TRQActionHandler() = default;

const TRQActionRoute* TRQActionHandler::FindRoute(const std::string& name)
{
    // The index is built once, at the first lookup, and holds pointers into the table that
    // GetRoutes returns, so that table must stay in place for the life of the program. emplace
    // keeps the entry already present, so the first of two routes with the same action name wins.
    static const std::unordered_map<std::string, const TRQActionRoute*> index = [] {
        std::unordered_map<std::string, const TRQActionRoute*> map;
        for (const TRQActionRoute& route : GetRoutes()) {
            map.emplace(route.Action, &route);
        }
        return map;
    }();
    auto it = index.find(name);
    return it == index.end() ? nullptr : it->second;
}

void TRQActionHandler::HandleAction(const TRQAction* action)
{
    if (!action) {
        return;
    }
    // The name is the only link between an action and its routine; an action added to the action
    // table without a route ends in the error below.
    const TRQActionRoute* route = FindRoute(action->GetName());
    if (!route) {
        TRQError error("Unknown action", 2, "TRQActionHandler", "HandleAction", "action=" + action->GetName(), false);
        ReportError(error);
        return;
    }
    // The route decides where the number comes from: the action's Tag, which must then be written
    // before the action executes, the fixed Value of the route, or 0. A fixed route with Value 3
    // passes 3 whatever the Tag holds.
    int argument = route->Argument == rqraTag ? action->Tag : (route->Argument == rqraFixed ? route->Value : 0);
    Route(*route, *action, argument);
}

void TRQActionHandler::Route(const TRQActionRoute& route, const TRQAction& action, int argument)
{
    route.Run(*this, action, argument);
}

void TRQActionHandler::ReportError(TRQError& error)
{
    // An attached OnError takes the error over completely; the dialog appears only when no
    // listener is set. With neither, the error is dropped.
    if (OnError) {
        OnError(this, error);
    } else if (Components.Messages) {
        Components.Messages->ShowErrorDialog(error);
    }
}

void TRQActionHandler::DoBusyStart()
{
    if (OnBusyStart) {
        OnBusyStart(this);
    }
}

void TRQActionHandler::DoBusyEnd()
{
    if (OnBusyEnd) {
        OnBusyEnd(this);
    }
}

void TRQActionHandler::ShowWarning(const std::string& text)
{
    if (Components.Messages) {
        Components.Messages->ShowMessageDialog(Translate(text), rqmtWarning, rqmbOK);
    }
}

void TRQActionHandler::RoutineNotBuilt(const char* routine)
{
    // A log entry: recorded, not shown to the user.
    TRQError error("This function is not available in this edition.", 3, "TRQActionHandler", routine, "", false);
    ReportError(error);
}

bool TRQActionHandler::CheckDatabaseSpace()
{
    char state = 0;
    // False comes back in one case only: state 0 while source 0 of the image capture is not ready.
    // A state that cannot be read lets the caller go on, and so does each other state value, with
    // a warning first for 1 and 2.
    if (!Components.Database || !Components.Database->GetDatabaseSpaceState(state)) {
        return true;
    }
    if (state == 0) {
        // A missing facade has no first source, which counts as ready.
        return Components.ImageCapture ? Components.ImageCapture->IsSourceReady(0) : true;
    }
    if (state == 1 || state == 2) {
        // "very low" warns like "below the warning limit" and goes on
        ShowWarning("Database space is below warning limit.");
    }
    return true;
}

bool TRQActionHandler::ConfirmClipboardOnClose()
{
    // The result is true when no image of this program is left on the clipboard: either it never
    // owned one, or the user answered No and it was cleared.
    if (!Components.Clipboard || !Components.Clipboard->OwnsImage()) {
        return true;
    }
    if (!Components.Messages) {
        // Without a message service the question cannot be put, so the image is left alone and the
        // result is the same as for a wish to keep it.
        return false;
    }
    int answer =
        Components.Messages->ShowMessageDialog(Translate("You have placed an image in the clipboard. Would you like to "
                                                         "leave the image on the clipboard so "
                                                         "that it will be available to other applications?"),
                                               rqmtInformation, rqmbYesNo);
    // Only an explicit No clears the clipboard; every other answer counts as keeping the image.
    if (answer == rqmrNo) {
        Components.Clipboard->Clear();
        return true;
    }
    return false;
}

bool TRQActionHandler::ShowWorklist()
{
    // The worklist front end is not part of this edition.
    return false;
}

IRQDocumentForm* TRQActionHandler::ActiveForm() const
{
    return Components.FormManager ? Components.FormManager->GetActiveImageForm() : nullptr;
}

// Reads the property from the form and writes back its opposite, so the form holds the only copy
// of the state. Without an active form nothing happens, and the busy events are not raised either,
// because the form is tested before them.
void TRQActionHandler::ToggleFormProperty(const char* property, bool busy)
{
    IRQDocumentForm* form = ActiveForm();
    if (!form) {
        return;
    }
    if (busy) {
        DoBusyStart();
    }
    form->SetDisplayProperty(property, !form->GetDisplayProperty(property));
    if (busy) {
        DoBusyEnd();
    }
}

// The form receives the operation as text, so the name passed here must match the one the form
// knows letter for letter. The argument is 0 for operations that need none. As with the property
// toggle, a missing form ends the call before any busy event.
void TRQActionHandler::FormOperation(const char* operation, int argument, bool busy)
{
    IRQDocumentForm* form = ActiveForm();
    if (!form) {
        return;
    }
    if (busy) {
        DoBusyStart();
    }
    form->Perform(operation, argument);
    if (busy) {
        DoBusyEnd();
    }
}

void TRQActionHandler::ApplyFilter(int filterType)
{
    IRQDocumentForm* form = ActiveForm();
    if (!form) {
        return;
    }
    DoBusyStart();
    form->ApplyFilter(filterType);
    DoBusyEnd();
}

// Sets one value for all six kinds instead of toggling each, so a mixed state becomes uniform:
// with drawings shown and markers hidden, showing all leaves both visible. A new kind of graphic
// must be added to this list to follow the two commands that show and hide everything.
void TRQActionHandler::SetAllGraphics(bool visible)
{
    IRQDocumentForm* form = ActiveForm();
    if (!form) {
        return;
    }
    for (const char* property : {"DrawingsVisible", "MeasurementsVisible", "ImplantsVisible", "MarkersVisible",
                                 "RoisVisible", "PseudoColorsVisible"}) {
        form->SetDisplayProperty(property, visible);
    }
}

// ---- Family routines ----

void TRQActionHandler::SelectTool(int tool)
{
    if (!Components.State) {
        return;
    }
    // Choosing the tool that is already active switches it off by falling back to the point tool,
    // so a second click on the same button releases it. Choosing the point tool while it is active
    // simply leaves it active.
    if (tool == Components.State->GetActiveTool()) {
        tool = rqatPoint;
    }
    Components.State->SetActiveTool(static_cast<TRQActiveTool>(tool));
}

void TRQActionHandler::SetSliceSumThickness(int thickness)
{
    FormOperation("SetSliceSumThickness", thickness, false);
}
// ---- Operations of the dispatch ----

void TRQActionHandler::Cascade(const std::string&, int)
{
    if (Components.MDIParent) {
        Components.MDIParent->Cascade();
    }
}

void TRQActionHandler::Tile(const std::string&, int)
{
    if (Components.MDIParent) {
        Components.MDIParent->Tile();
    }
}

void TRQActionHandler::MinimizeAll(const std::string&, int)
{
    if (Components.MDIParent) {
        Components.MDIParent->MinimizeAll();
    }
}

void TRQActionHandler::CloseAllForms(const std::string&, int)
{
    if (Components.FormManager) {
        Components.FormManager->CloseForms(std::string());
    }
}

void TRQActionHandler::ToggleToolWindow(const std::string& action, int)
{
    IRQToolbarContainer* toolbars = Components.Toolbars;
    if (!toolbars) {
        return;
    }
    // The check mark is flipped first and then read back, so the window follows the state the
    // toolbar container really holds. An action name that matches none of the four below changes
    // its mark only.
    toolbars->SetActionCheck(action, !toolbars->GetActionCheck(action));
    bool checked = toolbars->GetActionCheck(action);
    IRQToolWindow* window = nullptr;
    if (action == "ActionToggleImageController") {
        window = Components.ImageController;
    } else if (action == "ActionToggleStatusView") {
        window = Components.StatusView;
    } else if (action == "ActionToggleNavigator") {
        window = Components.Navigator;
    } else if (action == "ActionToggleNotifier") {
        window = Components.Notifier;
    }
    if (window) {
        window->SetVisible(checked);
    }
}

void TRQActionHandler::ToggleStudyManager(const std::string& action, int)
{
    IRQToolbarContainer* toolbars = Components.Toolbars;
    if (!toolbars) {
        return;
    }
    toolbars->SetActionCheck(action, !toolbars->GetActionCheck(action));
    bool checked = toolbars->GetActionCheck(action);
    TRQState* state = Components.State;
    bool blocked = false;
    if (state) {
        // One raised flag among these positions is enough to keep the study manager hidden. Once
        // blocked is true the remaining flags are not read.
        for (int position : {0, 1, 3, 4, 7, 8, 9, 10, 11, 12, 14}) {
            blocked = blocked || state->GetFlag(position);
        }
    }
    // The check mark expresses the user's wish, but the window shows only if the state exists, no
    // listed flag is raised, DICOM mode is on and a patient is active. The mark stays set when one
    // of these fails, so mark and window may differ.
    bool show = state && !blocked && state->DicomMode && checked && state->PatientActive;
    if (Components.StudyManager) {
        Components.StudyManager->SetVisible(show);
    }
}

void TRQActionHandler::ToggleToolbar(const std::string& action, int)
{
    IRQToolbarContainer* toolbars = Components.Toolbars;
    if (!toolbars) {
        return;
    }
    // Two action names are tested and everything else ends at "Orientation", so a further toolbar
    // action routed here needs its own case.
    const char* caption = action == "ActionToggleMeasurementToolbar" ? "Measure"
                          : action == "ActionToggleDrawingsToolbar"  ? "Drawing"
                                                                     : "Orientation";
    toolbars->SetToolbarVisible(caption, !toolbars->GetToolbarVisible(caption));
    // The mark is taken from the toolbar after the change, not flipped by itself, so the two agree
    // even if the toolbar did not follow the request or had been closed by other means.
    toolbars->SetActionCheck(action, toolbars->GetToolbarVisible(caption));
}

void TRQActionHandler::OptionsDialog(const std::string&, int mode)
{
    // A dialog that is missing or returns false ends the routine here, so settings are saved only
    // after a confirmed run.
    if (!Components.OptionsDialog || !Components.OptionsDialog->Execute(mode)) {
        return;
    }
    if (Components.SaveSettingsFile) {
        Components.SaveSettingsFile();
    }
    // Only mode 0 has the enabled actions worked out again, and this comes after the settings were
    // saved.
    if (mode == 0 && Components.DoGetEnabledActions) {
        Components.DoGetEnabledActions();
    }
}

void TRQActionHandler::SelectNormalMode(const std::string&, int)
{
    // Mode 0 is selected before the default study is activated, so the study manager already works
    // under the new mode. The DICOM counterpart selects mode 1 and leaves the active study as it
    // is.
    if (Components.OptionsDialog) {
        Components.OptionsDialog->SetModeSelection(0);
    }
    if (Components.StudyManager) {
        Components.StudyManager->ActivateDefaultStudy();
    }
}

void TRQActionHandler::SelectDicomMode(const std::string&, int)
{
    if (Components.OptionsDialog) {
        Components.OptionsDialog->SetModeSelection(1);
    }
}

// The small dialogs of the full workstation; this edition creates none of
// them, and a null slot skips its branch.
void TRQActionHandler::ZentaMSettingsDialog(const std::string&, int)
{
    IRQZentaMSettingsPort* dialog = Components.ZentaMSettings;
    if (!dialog)
        return;
    // The device kinds 2 and 3 decide which sensors the dialog offers. Without an image capture
    // both count as absent. The dialog must be told before Execute, since that call runs it.
    const bool small = Components.ImageCapture && Components.ImageCapture->IsDeviceKindAvailable(2);
    const bool large = Components.ImageCapture && Components.ImageCapture->IsDeviceKindAvailable(3);
    dialog->SetSensorsAvailable(small, large);
    if (!dialog->Execute())
        return;
    // Apply comes before saving, so that the file receives the new values; a cancelled dialog
    // reaches neither step.
    dialog->Apply();
    if (Components.SaveSettingsFile)
        Components.SaveSettingsFile();
}

void TRQActionHandler::CaptureSettingsDialog(const std::string& action, int arg)
{
    IRQCaptureSettingsPort* dialog = Components.CaptureSettings;
    if (!dialog)
        return;
    // The route's number arrives as a yes or no here: 0 switches the default exposure mode off,
    // any other value switches it on. It has to be set before the dialog runs.
    dialog->SetDefaultExposureMode(arg != 0);
    if (!dialog->Execute())
        return;
    dialog->Apply();
    if (Components.SaveSettingsFile)
        Components.SaveSettingsFile();
    // Several actions may share this routine, but only the one named here also announces a state
    // change, and only after a confirmed run.
    if (action == "ActionCBCTSettingsDialog" && Components.State)
        Components.State->Changed();
}

void TRQActionHandler::DeviceInstallDialog(const std::string&, int)
{
    if (Components.DeviceInstallDialog)
        Components.DeviceInstallDialog->Execute();
}

void TRQActionHandler::LightBox(const std::string&, int)
{
    if (Components.LightBox)
        Components.LightBox->Execute();
}

void TRQActionHandler::ContactInfo(const std::string&, int)
{
    if (Components.ContactInfo)
        Components.ContactInfo->Execute();
}

void TRQActionHandler::LegalInfo(const std::string&, int)
{
    if (Components.LegalInfo)
        Components.LegalInfo->Execute();
}

void TRQActionHandler::SystemInfo(const std::string&, int)
{
    if (Components.SystemInfo)
        Components.SystemInfo->Execute();
}

void TRQActionHandler::OnScreenKeyboard(const std::string&, int)
{
    // The provider is asked at each use, so a changed command takes effect without a restart;
    // "onboard" is used only when no provider is set. The command is split into words because
    // RunProgram takes a list of arguments, not one line.
    std::string command = Components.OnScreenKeyboardCommand ? Components.OnScreenKeyboardCommand() : "onboard";
    std::vector<std::string> arguments = SplitCommand(command);
    int process = 0;
    if (!arguments.empty() && Components.RunProgram) {
        process = Components.RunProgram(arguments);
    }
    // 0 stands for "not started" and covers three cases with one message: a command without words,
    // no RunProgram set, and a RunProgram that returned 0.
    if (process == 0) {
        TRQError error("Cannot execute On-screen keyboard.", 2, "TRQActionHandler", "HandleAction", "", false);
        ReportError(error);
    }
}

void TRQActionHandler::DicomSettingsDialog(const std::string&, int)
{
    // The DICOM configuration and its services are not part of this edition.
}

void TRQActionHandler::DeviceCheckStart(const std::string&, int)
{
    // The three device check commands share this test, so a missing component and one that is
    // present but not installed give the user the same warning.
    if (!Components.DeviceCheck || !Components.DeviceCheck->IsInstalled()) {
        ShowWarning("Device checking component has not been installed.");
        return;
    }
    if (Components.PerformDeviceCheck) {
        Components.PerformDeviceCheck(true, false, false);
    }
}

void TRQActionHandler::DeviceCheckConfigure(const std::string&, int)
{
    if (!Components.DeviceCheck || !Components.DeviceCheck->IsInstalled()) {
        ShowWarning("Device checking component has not been installed.");
        return;
    }
    // The running flag must be up for the whole of Configure and down again afterwards, so that
    // code reading the state can tell that a device check is in progress. The component is
    // configured even when there is no state to mark.
    if (Components.State) {
        Components.State->SetDeviceCheckRunning(true);
    }
    Components.DeviceCheck->Configure();
    if (Components.State) {
        Components.State->SetDeviceCheckRunning(false);
    }
}

void TRQActionHandler::DeviceCheckReport(const std::string&, int)
{
    if (!Components.DeviceCheck || !Components.DeviceCheck->IsInstalled()) {
        ShowWarning("Device checking component has not been installed.");
        return;
    }
    Components.DeviceCheck->Report();
}

// ---- Routines with their own steps ----

void TRQActionHandler::ExecuteExit()
{
    if (OnExit) {
        OnExit(this);
    }
}

void TRQActionHandler::ExecuteShowAboutBox()
{
    if (OnShowAboutBox) {
        OnShowAboutBox(this);
    }
}

void TRQActionHandler::ExecuteVKTLanguageChanged()
{
    if (OnVKTLanguageChanged) {
        OnVKTLanguageChanged(this);
    }
}

void TRQActionHandler::ExecuteToggleTouchPanelMode()
{
    if (OnToggleTouchPanelMode) {
        OnToggleTouchPanelMode(this);
    }
}

void TRQActionHandler::ExecuteShowAllGraphics()
{
    SetAllGraphics(true);
}
void TRQActionHandler::ExecuteHideAllGraphics()
{
    SetAllGraphics(false);
}

void TRQActionHandler::ExecuteToggleImageGroupViewMode()
{
    IRQDocumentForm* form = ActiveForm();
    if (!form) {
        return;
    }
    DoBusyStart();
    // The property is read as a yes or no: if the view mode is set the form goes to mode 0,
    // otherwise to mode 1. Mode 2, the matrix, therefore also leads to 0.
    form->Perform("SetViewMode", form->GetDisplayProperty("ViewMode") ? 0 : 1);
    DoBusyEnd();
}

void TRQActionHandler::ExecuteOLGColor(int tag)
{
    IRQDocumentArea* area = Components.FormManager ? Components.FormManager->GetArea() : nullptr;
    // Applies to every open document form, not only the active one, so the next drawing has the
    // same colour in whichever window it is made. The area is tested in the loop condition, which
    // makes a missing area an empty loop.
    for (int i = 0; area && i < area->GetChildCount(); ++i) {
        IRQDocumentForm* form = area->GetChildForm(i);
        // Children of kind rqfkNone are passed over, because the area may hold windows that are
        // not document forms.
        if (TRQFormManager::GetFormKind(form) != rqfkNone) {
            form->SetDrawingColor(static_cast<unsigned>(tag));
        }
    }
}

void TRQActionHandler::ExecuteOLGLineWidth(int tag)
{
    IRQDocumentArea* area = Components.FormManager ? Components.FormManager->GetArea() : nullptr;
    for (int i = 0; area && i < area->GetChildCount(); ++i) {
        IRQDocumentForm* form = area->GetChildForm(i);
        if (TRQFormManager::GetFormKind(form) != rqfkNone) {
            form->SetLineWidth(tag);
        }
    }
}

void TRQActionHandler::ExecuteSetMatrixView(int tag)
{
    IRQDocumentForm* form = ActiveForm();
    if (!form) {
        return;
    }
    DoBusyStart();
    // Tag 0 means "keep the present matrix size". Otherwise 3 columns and 2 rows arrive as 3 *
    // 65536 + 2 = 196610. The size is sent before the switch to view mode 2, so the matrix opens
    // with its new layout.
    if (tag != 0) {
        form->Perform("SetMatrixSize", tag); // columns << 16 | rows
    }
    form->Perform("SetViewMode", 2);
    DoBusyEnd();
}

void TRQActionHandler::ExecuteToggleBadPixelCorrection()
{
    IRQDocumentForm* form = ActiveForm();
    if (!form) {
        return;
    }
    // The border width is passed on only when the correction is about to be turned on, and before
    // the property changes, so the correction starts with the current width. Without an options
    // dialog the width is 3. Turning it off needs no width.
    bool on = form->GetDisplayProperty("BadPixelCorrection");
    if (!on) {
        int width = Components.OptionsDialog ? Components.OptionsDialog->GetIgnoreImageBorderWidth() : 3;
        form->Perform("SetBadPixelCorrectionWidth", width);
    }
    form->SetDisplayProperty("BadPixelCorrection", !on);
}

void TRQActionHandler::ExecuteCreateNewStudy()
{
    if (Components.StudyManager) {
        Components.StudyManager->NewStudy();
    }
}

void TRQActionHandler::ExecuteEditSelectedStudy()
{
    // The selected GUID is empty while no study is selected, so the command then does nothing. The
    // delete, activate and move commands below keep the same rule and always act on the selected
    // study, which need not be the active one.
    if (Components.StudyManager && !Components.StudyManager->GetSelectedStudyGuid().empty()) {
        Components.StudyManager->EditStudy(Components.StudyManager->GetSelectedStudyGuid());
    }
}

void TRQActionHandler::ExecuteDeleteSelectedStudy()
{
    if (Components.StudyManager && !Components.StudyManager->GetSelectedStudyGuid().empty()) {
        Components.StudyManager->DeleteStudy(Components.StudyManager->GetSelectedStudyGuid());
    }
}

void TRQActionHandler::ExecuteActivateSelectedStudy()
{
    if (Components.StudyManager && !Components.StudyManager->GetSelectedStudyGuid().empty()) {
        Components.StudyManager->ActivateStudy(Components.StudyManager->GetSelectedStudyGuid());
    }
}

void TRQActionHandler::ExecuteMoveSelectedStudy()
{
    if (Components.StudyManager && !Components.StudyManager->GetSelectedStudyGuid().empty()) {
        Components.StudyManager->MoveStudy(Components.StudyManager->GetSelectedStudyGuid());
    }
}

void TRQActionHandler::ExecuteEditStudyMngrColumns()
{
    if (Components.StudyManager) {
        Components.StudyManager->EditColumns();
    }
}

void TRQActionHandler::ExecuteRefreshStudyList()
{
    if (Components.StudyManager) {
        // The busy events are raised only when there is a study manager to refresh, so a start is
        // not sent for a skipped run.
        DoBusyStart();
        Components.StudyManager->RefreshStudies();
        DoBusyEnd();
    }
}

void TRQActionHandler::ExecuteQueryRetrieve()
{
    // The query/retrieve front end is not part of this edition; the flag
    // still brackets the (skipped) run.
    if (Components.State) {
        Components.State->SetQueryRetrieveRunning(true);
        Components.State->SetQueryRetrieveRunning(false);
    }
}

void TRQActionHandler::ExecuteFiducialCalibration()
{
    if (Components.State) {
        Components.State->SetFiducialCalibrationRunning(true);
        Components.State->SetFiducialCalibrationRunning(false);
    }
}

void TRQActionHandler::ExecuteShowWorklist()
{
    ShowWorklist();
}

// ---- Routines that call one operation of the active form or that this build
// does not carry ----

void TRQActionHandler::ExecuteAdjustSliceAngle()
{
    ToggleFormProperty("SliceAngleAdjustment", true);
}

void TRQActionHandler::ExecuteAmbrionRetrieveImages()
{
    // Only the full workstation has the connection; there is nothing to fetch
    // for without an active patient.
    CSafePtr<CPatient> patient = Components.PatientList ? Components.PatientList->GetActivePatient() : CSafePtr<CPatient>();
    if (!Components.AmbrionConnection || !patient.Get()) {
        return;
    }
    // The study is optional: without a provider an empty pointer is passed on, whereas a missing
    // patient has already ended the routine.
    CSafePtr<CStudy> study = Components.GetActiveStudy ? Components.GetActiveStudy() : CSafePtr<CStudy>();
    Components.AmbrionConnection->GetPatientImages(patient, study);
}

void TRQActionHandler::ExecuteAmbrionSendPatient()
{
    CSafePtr<CPatient> patient = Components.PatientList ? Components.PatientList->GetActivePatient() : CSafePtr<CPatient>();
    if (!Components.AmbrionConnection || !patient.Get()) {
        return;
    }
    Components.AmbrionConnection->SendPatientInfo(patient);
}

void TRQActionHandler::ExecuteApplyDefaultSettings()
{
    FormOperation("ApplyDefaultSettings", 0, false);
}

void TRQActionHandler::ExecuteAssociateWithPan()
{
    FormOperation("AssociateWithPan", 0, false);
}

void TRQActionHandler::ExecuteCreateImageCopy()
{
    FormOperation("CreateImageCopy", 0, false);
}

void TRQActionHandler::ExecuteDICOMDIRExport()
{
    // The component that serves it is not part of this edition: nothing to run.
}

void TRQActionHandler::ExecuteDICOMDIRFromDirectory()
{
    // The component that serves it is not part of this edition: nothing to run.
}

void TRQActionHandler::ExecuteDICOMDIRImport()
{
    // The component that serves it is not part of this edition: nothing to run.
}

void TRQActionHandler::ExecuteDICOMImageInfo()
{
    FormOperation("ShowDICOMImageInfo", 0, false);
}

void TRQActionHandler::ExecuteDICOMVerification()
{
    // The component that serves it is not part of this edition: nothing to run.
}

void TRQActionHandler::ExecuteDeleteImage()
{
    IRQDocumentForm* active = ActiveForm();
    std::vector<std::string> drop;
    std::vector<std::string> remove;
    bool closeForm = false;
    // The form fills two lists, one of series that leave the windows and one of records to delete,
    // and says whether it wants to close afterwards. A false result ends the command with nothing
    // changed. Any question to the user must have been settled by then, since none is asked here.
    if (!active || !active->GetSeriesToDelete(drop, remove, closeForm)) {
        return;
    }
    // The database goes first: a series leaves the windows only once its
    // record is gone, so a failed delete loses nothing on screen.
    std::vector<std::string> failed;
    for (const std::string& guid : remove) {
        CSafePtr<CImageSeries> series;
        // The && chain stops at the first step that fails, so DeleteSeries is never called with an
        // empty pointer. A missing database makes every series count as failed.
        bool deleted = Components.Database && Components.Database->GetSeriesByGuid(guid, series) && series.Get() &&
                       Components.Database->DeleteSeries(series);
        if (!deleted) {
            failed.push_back(guid);
            continue;
        }
        // Listeners are told once for each deleted record and before any window lets go of the
        // series; the local pointer still holds the object during the call.
        if (OnSeriesDeleted) {
            OnSeriesDeleted(series);
        }
    }
    auto kept = [&failed](const std::string& guid) {
        return std::find(failed.begin(), failed.end(), guid) != failed.end();
    };
    // The form closes as a whole only when every delete succeeded; after a failure it must stay
    // open, as it still shows a series that exists.
    if (closeForm && failed.empty()) {
        active->CloseFormWithoutQuery();
    }
    std::vector<std::string> leaving;
    // A series whose record could not be deleted stays on screen. With A and B in both lists and B
    // failing, failed holds B and leaving holds A, so only A is dropped. A series listed only in
    // drop has no record to delete here and always leaves.
    std::copy_if(drop.begin(), drop.end(), std::back_inserter(leaving),
                 [&kept](const std::string& guid) { return !kept(guid); });
    DropSeriesFromForms(leaving);
    if (!failed.empty()) {
        // One message covers the whole run and names the first series that failed, however many
        // there were.
        TRQError error("Image cannot be deleted from the database.", 2, "TRQActionHandler", "ExecuteDeleteImage",
                       "series=" + failed.front(), false);
        ReportError(error);
    }
}

void TRQActionHandler::ExecuteEditFiducials()
{
    FormOperation("EditFiducials", 0, false);
}

void TRQActionHandler::ExecuteEditImageInfo()
{
    FormOperation("EditImageInfo", 0, false);
}

void TRQActionHandler::ExecuteEditImageNotes()
{
    FormOperation("EditImageNotes", 0, false);
}

void TRQActionHandler::ExecuteEditTemplate()
{
    // Only an edition with the template dialog has it (the action is hidden
    // elsewhere).
    if (Components.TemplateSelectDialog) {
        // The templates are released after the dialog whatever its result, so a cancelled run does
        // not keep them loaded.
        Components.TemplateSelectDialog->Execute();
        Components.TemplateSelectDialog->ReleaseTemplates();
    }
}

void TRQActionHandler::ExecuteExtractAndCloseImageFromCurrentForm()
{
    FormOperation("ExtractAndCloseImage", 0, false);
}

void TRQActionHandler::ExecuteExtractImageFromCurrentForm()
{
    FormOperation("ExtractImage", 0, false);
}

// The number is the filter type the form expects. The three sum filters run by strength, 15 weak,
// 16 normal and 17 strong, not in the order of these routines, so take care when adding or moving
// one.
void TRQActionHandler::ExecuteFilter3DSumNormal()
{
    ApplyFilter(16);
}

void TRQActionHandler::ExecuteFilter3DSumStrong()
{
    ApplyFilter(17);
}

void TRQActionHandler::ExecuteFilter3DSumWeak()
{
    ApplyFilter(15);
}

// The edge filters take types 1 to 5: horizontal, vertical, the two diagonals and last all
// directions together.
void TRQActionHandler::ExecuteFilterEdgeDetectAll()
{
    ApplyFilter(5);
}

void TRQActionHandler::ExecuteFilterEdgeDetectDiag1()
{
    ApplyFilter(3);
}

void TRQActionHandler::ExecuteFilterEdgeDetectDiag2()
{
    ApplyFilter(4);
}

void TRQActionHandler::ExecuteFilterEdgeDetectHorz()
{
    ApplyFilter(1);
}

void TRQActionHandler::ExecuteFilterEdgeDetectVert()
{
    ApplyFilter(2);
}

void TRQActionHandler::ExecuteFilterEmboss()
{
    ApplyFilter(10);
}

void TRQActionHandler::ExecuteFilterMedian()
{
    ApplyFilter(11);
}

void TRQActionHandler::ExecuteFilterNoiseReduction()
{
    ApplyFilter(0);
}

// The sharpening types grow with the size of the kernel: 6 for 5x5, 7 for 7x7, 8 for 9x9 and 9 for
// 11x11.
void TRQActionHandler::ExecuteFilterSharpening11x11()
{
    ApplyFilter(9);
}

void TRQActionHandler::ExecuteFilterSharpening5x5()
{
    ApplyFilter(6);
}

void TRQActionHandler::ExecuteFilterSharpening7x7()
{
    ApplyFilter(7);
}

void TRQActionHandler::ExecuteFilterSharpening9x9()
{
    ApplyFilter(8);
}

// The three unsharp variants follow each other as types 12, 13 and 14.
void TRQActionHandler::ExecuteFilterUnsharpMasking()
{
    ApplyFilter(12);
}

void TRQActionHandler::ExecuteFilterUnsharpMasking2()
{
    ApplyFilter(13);
}

void TRQActionHandler::ExecuteFilterUnsharpMasking3()
{
    ApplyFilter(14);
}

// The automatic search raises the busy events around the form's work; the manual one below does
// not.
void TRQActionHandler::ExecuteFindFiducials()
{
    FormOperation("FindFiducials", 0, true);
}

void TRQActionHandler::ExecuteFindFiducialsManually()
{
    FormOperation("FindFiducialsManually", 0, false);
}

void TRQActionHandler::ExecuteFitToView()
{
    ToggleFormProperty("FitToView", false);
}

void TRQActionHandler::ExecuteFlipHorizontal()
{
    FormOperation("FlipHorizontal", 0, false);
}

void TRQActionHandler::ExecuteFlipVertical()
{
    FormOperation("FlipVertical", 0, false);
}

// The preset numbers are 0 linear, 1 logarithmic, then 2, 3 and 4 for high, medium and low
// equalisation, so a larger number means a weaker equalisation.
void TRQActionHandler::ExecuteImagePresetHighEq()
{
    FormOperation("SetImagePreset", 2, false);
}

void TRQActionHandler::ExecuteImagePresetLinear()
{
    FormOperation("SetImagePreset", 0, false);
}

void TRQActionHandler::ExecuteImagePresetLog()
{
    FormOperation("SetImagePreset", 1, false);
}

void TRQActionHandler::ExecuteImagePresetLowEq()
{
    FormOperation("SetImagePreset", 4, false);
}

void TRQActionHandler::ExecuteImagePresetMedEq()
{
    FormOperation("SetImagePreset", 3, false);
}

void TRQActionHandler::ExecuteImportToCurrentForm()
{
    FormOperation("ImportToForm", 0, false);
}

void TRQActionHandler::ExecuteInvertGrayscale()
{
    ToggleFormProperty("Inverted", false);
}

void TRQActionHandler::ExecuteLockSliceAngle()
{
    ToggleFormProperty("SliceAngleLocked", true);
}

void TRQActionHandler::ExecuteMouseButtonSwap()
{
    // The swapper is one shared object, not part of Components, so this setting applies to the
    // program and needs no active form.
    TRQMouseButtonSwapper& swapper = GetMouseButtonSwapper();
    swapper.SetSwapped(!swapper.GetSwapped());
}

void TRQActionHandler::DropSeriesFromForms(const std::vector<std::string>& guids)
{
    IRQDocumentArea* area = Components.FormManager ? Components.FormManager->GetArea() : nullptr;
    // The forms are collected before any series is closed, because closing one may close its form
    // and shift the child indexes of the area. The guarded pointers are asked again for each
    // series and each form, so a form that has gone in the meantime is skipped.
    std::vector<TRQGuardedPtr<IRQDocumentForm>> forms;
    for (int i = 0; area && i < area->GetChildCount(); ++i) {
        if (IRQDocumentForm* form = area->GetChildForm(i)) {
            forms.emplace_back(form);
        }
    }
    for (const std::string& guid : guids) {
        for (const auto& entry : forms) {
            // Each series is offered to every document form, since the same one may be open in
            // several windows; the form is left to ignore a GUID it does not show.
            if (IRQDocumentForm* form = entry.Get(); form && form->GetFormKind() != rqfkNone) {
                form->CloseSeries(guid);
            }
        }
    }
}

void TRQActionHandler::ExecuteMoveToPatient()
{
    IRQDocumentForm* active = ActiveForm();
    std::vector<std::string> list;
    bool closeForm = false;
    // The form is asked before the search opens, so the user does not choose a patient when there
    // is nothing to move.
    if (!active || !active->GetSeriesToMove(list, closeForm)) {
        return;
    }
    IRQPatientSearch* search = Components.PatientSearch;
    if (!search) {
        return;
    }
    search->SetMode(1);
    const bool chosen = search->Execute();
    CSafePtr<CPatient> target = chosen ? search->GetPatient() : CSafePtr<CPatient>();
    // Once the search has run, each way out of this routine must call release, so that the search
    // lets go of the patient it found. A new early return needs the call too.
    auto release = [search] { search->ReleasePatient(); };
    // An empty target means the search was cancelled or ended without a patient; it is no error
    // and gives no message.
    if (!target.Get()) {
        release();
        return;
    }
    const std::string activeGuid = Components.PatientList ? Components.PatientList->GetActivePatientGuid() : "";
    if (target->GetGuid().GetString() == activeGuid) {
        ShowWarning("Image already belongs to selected patient.");
        release();
        return;
    }
    CSafePtr<CStudy> study;
    // Series belong to a study, so the move needs a study of the target patient to attach them to,
    // and the default study is taken. This is checked before the first transfer, so a patient
    // without one leaves all records untouched.
    if (!Components.Database || !Components.Database->GetPatientDefaultStudy(study, target) || !study.Get()) {
        TRQError error("Image cannot be transferred because target patient has no default study.", 2,
                       "TRQActionHandler", "ExecuteMoveToPatient", "", false);
        ReportError(error);
        release();
        return;
    }
    // The records move first; only what moved leaves the windows.
    std::vector<std::string> moved;
    std::vector<std::string> failed;
    for (const std::string& guid : list) {
        CSafePtr<CImageSeries> series;
        // The lock is taken before the transfer, and a series that cannot be found or locked is
        // noted as failed while the loop goes on with the next one. Some series may therefore move
        // and others not.
        if (!Components.Database->GetSeriesByGuid(guid, series) || !series.Get() ||
            !Components.Database->LockSeries(series)) {
            failed.push_back(guid);
            continue;
        }
        if (!Components.Database->TransferSeries(series, study)) {
            // The transfer failed after the lock was gained, so it is given back here; otherwise
            // the series would remain locked under its old patient.
            Components.Database->UnlockSeries(series);
            failed.push_back(guid);
            continue;
        }
        moved.push_back(guid);
        if (OnSeriesMoved) {
            OnSeriesMoved(series, study);
        }
    }
    // With series 1 moved and series 2 failed, the form stays open even if it asked to close, and
    // only series 1 is taken out of the windows below. Forms are closed before the drop, which
    // collects the remaining ones itself.
    if (closeForm && failed.empty()) {
        active->CloseFormWithoutQuery();
    }
    DropSeriesFromForms(moved);
    if (!failed.empty()) {
        TRQError error("Image cannot be transferred to selected patient.", 2, "TRQActionHandler",
                       "ExecuteMoveToPatient", "series=" + failed.front(), false);
        ReportError(error);
    }
    release();
}

void TRQActionHandler::ExecuteOLGDeleteAll()
{
    FormOperation("DeleteAllItems", 0, false);
}

void TRQActionHandler::ExecuteOLGDeleteSelected()
{
    FormOperation("DeleteSelectedItem", 0, false);
}

void TRQActionHandler::ExecuteQAWindowing()
{
    FormOperation("QAWindowing", 0, false);
}

void TRQActionHandler::ExecuteRecaptureLastImage()
{
    // The two recapture commands share one operation: 1 takes the last image again, 0 the selected
    // one.
    FormOperation("Recapture", 1, false);
}

void TRQActionHandler::ExecuteRecaptureSelectedImage()
{
    FormOperation("Recapture", 0, false);
}

void TRQActionHandler::ExecuteRemoveFilters()
{
    // Removing filters raises the busy events, as applying one does.
    FormOperation("RemoveFilters", 0, true);
}

void TRQActionHandler::ExecuteRemovePanAssociation()
{
    FormOperation("RemovePanAssociation", 0, false);
}

void TRQActionHandler::ExecuteResetFiducialCalibData()
{
    FormOperation("ResetFiducialCalibData", 0, false);
}

void TRQActionHandler::ExecuteResetSliceAngleToSuggestion()
{
    // The argument chooses the target of the reset: 1 goes back to the suggested angle, 0 to zero.
    FormOperation("ResetSliceAngle", 1, true);
}

void TRQActionHandler::ExecuteResetSliceAngleToZero()
{
    FormOperation("ResetSliceAngle", 0, true);
}

void TRQActionHandler::ExecuteRestoreOriginal()
{
    FormOperation("RestoreOriginal", 0, true);
}

void TRQActionHandler::ExecuteRotateLeft()
{
    FormOperation("RotateLeft", 0, false);
}

void TRQActionHandler::ExecuteRotateRight()
{
    FormOperation("RotateRight", 0, false);
}

void TRQActionHandler::ExecuteSelectAllVTImages()
{
    FormOperation("SelectAllVTImages", 0, false);
}

void TRQActionHandler::ExecuteSetStackView()
{
    // View mode 1 is the stack. It is set outright here, so repeating the command keeps the stack,
    // unlike the group view toggle, which would leave it.
    FormOperation("SetViewMode", 1, true);
}

void TRQActionHandler::ExecuteShowCubeView()
{
    ToggleFormProperty("CubeView", true);
}

void TRQActionHandler::ExecuteStartReconstruction()
{
    FormOperation("StartReconstruction", 0, false);
}

void TRQActionHandler::ExecuteStoreDestination()
{
    // The component that serves it is not part of this edition: nothing to run.
}

void TRQActionHandler::ExecuteStoreImage()
{
    FormOperation("StoreImages", 0, false);
}

void TRQActionHandler::ExecuteToggleBookmarkFilter()
{
    ToggleFormProperty("BookmarkFilter", false);
}

void TRQActionHandler::ExecuteToggleDrawings()
{
    // Uses the same property name as the command for all graphics, so a single toggle simply flips
    // whatever that command last set. The implant, marker, measurement, pseudo colour and region
    // toggles work alike.
    ToggleFormProperty("DrawingsVisible", false);
}

void TRQActionHandler::ExecuteToggleIgnoreImage()
{
    ToggleFormProperty("IgnoreImage", false);
}

void TRQActionHandler::ExecuteToggleImageBookmark()
{
    ToggleFormProperty("ImageBookmark", false);
}

void TRQActionHandler::ExecuteToggleImplants()
{
    ToggleFormProperty("ImplantsVisible", false);
}

void TRQActionHandler::ExecuteToggleMarkers()
{
    ToggleFormProperty("MarkersVisible", false);
}

void TRQActionHandler::ExecuteToggleMeasurements()
{
    ToggleFormProperty("MeasurementsVisible", false);
}

void TRQActionHandler::ExecuteToggleOverlayInfo()
{
    ToggleFormProperty("ShowOverlayInfo", false);
}

void TRQActionHandler::ExecuteTogglePseudo()
{
    // This property is separate from "PseudoColorsVisible" below and is not touched when all
    // graphics are shown or hidden.
    ToggleFormProperty("UseColorMap", false);
}

void TRQActionHandler::ExecuteTogglePseudoColor()
{
    ToggleFormProperty("PseudoColorsVisible", false);
}

void TRQActionHandler::ExecuteToggleRois()
{
    ToggleFormProperty("RoisVisible", false);
}

void TRQActionHandler::ExecuteUndo()
{
    // Undo runs in the active form under the busy events; no history is kept here, so each form
    // answers for its own steps.
    FormOperation("Undo", 0, true);
}

void TRQActionHandler::ExecuteUpdateFiducialCalibData()
{
    FormOperation("UpdateFiducialCalibData", 0, false);
}

void TRQActionHandler::ExecuteViewFullscreen()
{
    FormOperation("ViewFullScreen", 0, false);
}
