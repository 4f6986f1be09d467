// The capture actions: selecting a TWAIN source, starting and ending a
// capture, the devices' setup and maintenance tools, and the routines that
// check the database, associate a wireless sensor and start a capture into a
// full-mouth series or of a cone-beam unit. The device work is the capture
// facade's; without one every call into it is skipped.

#include "shell/RQActionHandler.h"

#include <cstring>

#include "database/Patient.h"
#include "database/Study.h"
#include "settings/Translator.h"
#include "settings/ValueConversions.h"

namespace {

// The checks a capture start runs before the facade starts, in their order.
enum class TStep {
    Clear,                 // the full-mouth-series form of a running intraoral capture is forgotten
    Space,                 // the database-space check decides the capture-refused flag
    FlagOnly,              // the capture-refused flag as the last check left it
    Connection,            // the database is reachable
    Sensor,                // a wireless sensor of the start's size is associated
    Select,                // the user picks a wireless sensor (small or large)
    Region,                // the region value is set
    RegionUnlessCapturing  // the same, left alone while a device captures
};

// Decides who makes the facade call once the steps have passed. Capture calls the facade's
// StartCapture directly, while Intra goes through StartIntraCapture, which first finds or creates
// a full-mouth-series form and opens a slot in it.
enum class TStart { Capture, Intra };

// One row per action name. The steps run from left to right and the first one that fails ends the
// action, so their order in a row is part of its behaviour.
struct TCaptureStart {
    const char* Action;
    // The device kind passed on to the facade. A Select step replaces it with the size the user
    // picked, so in those rows it is only a starting value.
    int Kind;
    std::vector<TStep> Steps;
    // Read only by the Region and RegionUnlessCapturing steps; rows without either hold 0, which
    // is never sent.
    int Region;
    TStart Start;
};

using S = TStep;

// The rows hold vectors, so unlike the constexpr tables below this one is built on the first call
// and then shared by reference.
const std::vector<TCaptureStart>& CaptureStarts()
{
    // No Intra row has a Clear step: StartIntraCapture clears the form itself, and only when no
    // device is capturing, so a running series keeps its form. The kind 25 capture row places
    // Clear after its two checks, so a refused start there leaves the form remembered. In the
    // other rows with both, Clear comes first and takes effect even if a later check refuses.
    static const std::vector<TCaptureStart> starts = {
        {"ActionStartCapture_VQDVJD", 0, {S::Clear, S::Space, S::Connection}, 0, TStart::Capture},
        {"ActionStartCapture_Intra", 1, {S::Space, S::Connection}, 0, TStart::Intra},
        {"ActionStartCapture_IntraLeft",
         1,
         {S::Clear, S::Space, S::Connection, S::RegionUnlessCapturing},
         7,
         TStart::Capture},
        {"ActionStartCapture_IntraRight", 1, {S::Clear, S::Space, S::Connection, S::Region}, 4, TStart::Capture},
        {"ActionStartCapture_IntraUpper", 1, {S::Clear, S::Space, S::Connection, S::Region}, 1, TStart::Capture},
        {"ActionStartCapture_IntraLower", 1, {S::Clear, S::Space, S::Connection, S::Region}, 2, TStart::Capture},
        {"ActionStartCapture_SmallZentaM",
         2,
         {S::Clear, S::Space, S::Connection, S::Sensor, S::RegionUnlessCapturing},
         7,
         TStart::Capture},
        {"ActionStartCapture_SmallZentaMFMS", 2, {S::Space, S::Connection, S::Sensor}, 0, TStart::Intra},
        {"ActionStartCapture_LargeZentaM",
         3,
         {S::Clear, S::Space, S::Connection, S::Sensor, S::RegionUnlessCapturing},
         7,
         TStart::Capture},
        {"ActionStartCapture_LargeZentaMFMS", 3, {S::Space, S::Connection, S::Sensor}, 0, TStart::Intra},
        {"ActionStartCapture_SelectZentaM",
         2,
         {S::Clear, S::Space, S::Connection, S::Select, S::RegionUnlessCapturing},
         7,
         TStart::Capture},
        {"ActionStartCapture_SelectZentaMFMS", 2, {S::Space, S::Connection, S::Select}, 0, TStart::Intra},
        {"ActionStartCapture_Flarix",
         4,
         {S::Clear, S::Space, S::Connection, S::RegionUnlessCapturing},
         7,
         TStart::Capture},
        {"ActionStartCapture_FlarixFMS", 4, {S::Space, S::Connection}, 0, TStart::Intra},
        {"ActionStartCapture_Pilo",
         6,
         {S::Clear, S::Space, S::Connection, S::RegionUnlessCapturing},
         7,
         TStart::Capture},
        {"ActionStartCapture_PiloFMS", 6, {S::Space, S::Connection}, 0, TStart::Intra},
        {"ActionStartCapture_VozerIvi", 9, {}, 0, TStart::Capture},
        {"ActionStartCapture_Vistrel", 10, {S::Clear, S::Region}, 7, TStart::Capture},
        {"ActionStartCapture_VistrelFMS", 10, {}, 0, TStart::Intra},
        {"ActionStartCapture_Cendro", 11, {S::Clear, S::Region}, 7, TStart::Capture},
        {"ActionStartCapture_CendroFMS", 11, {}, 0, TStart::Intra},
        {"ActionStartCapture_Scantrova", 12, {S::Clear, S::Region}, 7, TStart::Capture},
        {"ActionStartCapture_ScantrovaFMS", 12, {}, 0, TStart::Intra},
        {"ActionStartCapture_Cendro_Lumat", 13, {S::Clear, S::Region}, 7, TStart::Capture},
        {"ActionStartCapture_Cendro_LumatFMS", 13, {}, 0, TStart::Intra},
        {"ActionStartCapture_Scantrova_One", 14, {S::Clear, S::Region}, 7, TStart::Capture},
        {"ActionStartCapture_Scantrova_OneFMS", 14, {}, 0, TStart::Intra},
        {"ActionStartCapture_Quibo", 15, {S::Clear, S::Region}, 7, TStart::Capture},
        {"ActionStartCapture_QuiboFMS", 15, {}, 0, TStart::Intra},
        {"ActionStartCapture_Brisa", 16, {S::Clear, S::Space, S::Connection}, 0, TStart::Capture},
        {"ActionStartCapture_BrisaE", 17, {S::Clear, S::Space, S::Connection}, 0, TStart::Capture},
        {"ActionStartCapture_VQ3", 18, {S::Clear, S::Space, S::Connection}, 0, TStart::Capture},
        {"ActionStartCapture_Pantrova", 19, {S::Clear, S::Space, S::Connection}, 0, TStart::Capture},
        {"ActionStartCapture_XQV", 20, {S::Clear, S::Space, S::Connection}, 0, TStart::Capture},
        {"ActionStartCapture_Morrant", 21, {S::Clear, S::Space, S::Connection}, 0, TStart::Capture},
        {"ActionStartCapture_TRM450", 25, {S::FlagOnly, S::Connection, S::Clear, S::Region}, 7, TStart::Capture},
        {"ActionStartCapture_TRM450FMS", 25, {S::FlagOnly, S::Connection}, 0, TStart::Intra},
    };
    return starts;
}

// Cone-beam and 3D units: their own routine with its own checks.
struct TNamedKind {
    const char* Action;
    // A device kind in kCBCTStarts, but a modality in kTwainModalities, where the device kind is
    // fixed at kTwainKind.
    int Kind;
};
constexpr TNamedKind kCBCTStarts[] = {
    {"ActionStartCapture_Quentar3D", 22},  {"ActionStartCapture_VQ300", 23},
    {"ActionStartCapture_VQ30", 24},       {"ActionStartCapture_Morrant3D", 26},
    {"ActionStartCapture_Quentar3Dx", 27}, {"ActionStartCapture_Pantrovaplus", 28},
};

// The TWAIN modality each capture action stores for kind 8.
constexpr TNamedKind kTwainModalities[] = {
    {"ActionCaptureTWAINPan", 1},
    {"ActionCaptureTWAINCeph", 2},
    {"ActionCaptureTWAINIntra", 3},
    {"ActionCaptureTWAINPhoto", 4},
};

// Tool is handed unchanged to the facade's RunDeviceTool, so its spelling matters as much as the
// kind.
struct TDeviceTool {
    const char* Action;
    int Kind;
    const char* Tool;
};
// The kinds are the same numbers as in CaptureStarts; a device renumbered there has to be
// renumbered here too. Kind 25 has a setup row only.
constexpr TDeviceTool kDeviceTools[] = {
    {"ActionVistrelSettings", 10, "Setup"},      {"ActionVistrelMaintenanceTool", 10, "Maintenance"},
    {"ActionCendroSettings", 11, "Setup"},       {"ActionCendroMaintenanceTool", 11, "Maintenance"},
    {"ActionScantrovaSettings", 12, "Setup"},    {"ActionScantrovaMaintenanceTool", 12, "Maintenance"},
    {"ActionCendroLumatSettings", 13, "Setup"},  {"ActionCendroLumatMaintenanceTool", 13, "Maintenance"},
    {"ActionScantrovaOneSettings", 14, "Setup"}, {"ActionScantrovaOneMaintenanceTool", 14, "Maintenance"},
    {"ActionQuiboSettings", 15, "Setup"},        {"ActionQuiboMaintenanceTool", 15, "Maintenance"},
    {"ActionBrisaSettings", 16, "Setup"},        {"ActionBrisaMaintenanceTool", 16, "Maintenance"},
    {"ActionBrisaESettings", 17, "Setup"},       {"ActionBrisaEMaintenanceTool", 17, "Maintenance"},
    {"ActionVQ3Settings", 18, "Setup"},          {"ActionVQ3MaintenanceTool", 18, "Maintenance"},
    {"ActionPantrovaSettings", 19, "Setup"},     {"ActionPantrovaMaintenanceTool", 19, "Maintenance"},
    {"ActionXQVSettings", 20, "Setup"},          {"ActionXQVMaintenanceTool", 20, "Maintenance"},
    {"ActionTRM450Settings", 25, "Setup"},
};

// Shared by source selection, the modality actions and the plain TWAIN start. No row of
// CaptureStarts uses this number.
constexpr int kTwainKind = 8;

}  // namespace

// Matches the action name exactly against the single actions and then the tables, and returns
// after the first match. A name found nowhere falls out of the last loop without any effect.
void TRQActionHandler::Capture(const std::string& action, int)
{
    IRQImageCapture* capture = Components.ImageCapture;
    TRQState* state = Components.State;

    if (action == "ActionSelectTWAINSource") {
        // The flag is raised before the device operation and lowered after it, so code that runs
        // during the call can see that a source is being chosen. Without a facade the flag simply
        // goes on and off.
        if (state) {
            state->SetSelectingCaptureSource(true);
        }
        if (capture) {
            capture->PerformDeviceOperation(
                TRQDeviceOperationPtr(new TRQImageCaptureDeviceOperation(kTwainKind, "SelectCaptureSource")));
        }
        if (state) {
            state->SetSelectingCaptureSource(false);
        }
        return;
    }
    for (const TNamedKind& twain : kTwainModalities) {
        if (action == twain.Action) {
            if (capture) {
                // The modality has to be stored before the start, because StartCapture receives
                // the kind alone. For example, ActionCaptureTWAINCeph stores modality 2 for kind 8
                // and then starts kind 8.
                capture->SetDeviceKindModality(kTwainKind, twain.Kind);
                capture->StartCapture(kTwainKind);
            }
            return;
        }
    }
    if (action == "ActionStartCapture_TWAIN") {
        // Sets no modality, so the start uses whatever the facade currently holds for this kind.
        if (capture) {
            capture->StartCapture(kTwainKind);
        }
        return;
    }
    if (action == "ActionEndCapture_ZORV") {
        if (capture) {
            capture->EndCapture();
        }
        return;
    }
    for (const TDeviceTool& tool : kDeviceTools) {
        if (action == tool.Action) {
            if (capture) {
                capture->RunDeviceTool(tool.Kind, tool.Tool);
            }
            return;
        }
    }
    for (const TNamedKind& cbct : kCBCTStarts) {
        if (action == cbct.Action) {
            StartCBCTCapture(cbct.Kind);
            return;
        }
    }
    for (const TCaptureStart& start : CaptureStarts()) {
        if (action != start.Action) {
            continue;
        }
        // A copy, because the table is const and a Select step may change the kind for this one
        // start.
        int kind = start.Kind;
        // A return inside the switch abandons the whole action, not just the step. Effects of
        // steps already run, such as a cleared form or an updated flag, are not undone.
        for (TStep step : start.Steps) {
            switch (step) {
            case TStep::Clear:
                if (state) {
                    state->SetActiveFmsForm(nullptr);
                }
                break;
            case TStep::Space: {
                // The result is stored whether it is good or bad, so a passed check also lifts an
                // earlier refusal. This stored value is what FlagOnly reads later without checking
                // the space again.
                bool refused = !CheckDatabaseSpace();
                if (state) {
                    state->SetCaptureRefused(refused);
                }
                if (refused) {
                    return;
                }
                break;
            }
            case TStep::FlagOnly:
                // Without a state object there is no remembered refusal and the step passes.
                if (state && state->CaptureRefused) {
                    return;
                }
                break;
            case TStep::Connection:
                if (!CheckDatabaseConnection()) {
                    return;
                }
                break;
            case TStep::Sensor:
                // The rows with this step carry kind 2 or 3, the two values that the association
                // routine turns into a sensor size.
                if (!EnsureZentaMSensorAssociation(kind)) {
                    return;
                }
                break;
            case TStep::Select: {
                bool large = false;
                if (!SelectZentaMSensor(large)) {
                    return;
                }
                // Kind 3 is the large sensor and 2 the small one. The final start below must use
                // this value, since the association was stored under the same kind.
                kind = large ? 3 : 2;
                break;
            }
            case TStep::Region:
                if (capture) {
                    capture->SetRegion(start.Region);
                }
                break;
            case TStep::RegionUnlessCapturing:
                // A missing state counts as not capturing, so the region is then set whenever
                // there is a facade.
                if (capture && !(state && state->IsDeviceCapturing())) {
                    capture->SetRegion(start.Region);
                }
                break;
            }
        }
        if (start.Start == TStart::Intra) {
            StartIntraCapture(kind);
        } else if (capture) {
            capture->StartCapture(kind);
        }
        return;
    }
}

// A missing database object is treated like a lost connection. The warning is shown here, so
// callers only have to stop when this returns false.
bool TRQActionHandler::CheckDatabaseConnection()
{
    if (Components.Database && Components.Database->IsConnected()) {
        return true;
    }
    ShowWarning("Image capturing cannot be started because connection to database is down.");
    return false;
}

// Asks the facade for the next sensor of this kind first and turns to the selector only if there
// is none. Without a facade it goes straight to the selector. False means that no sensor was
// chosen and the start must not go on.
bool TRQActionHandler::EnsureZentaMSensorAssociation(int deviceKind)
{
    IRQImageCapture* capture = Components.ImageCapture;
    if (capture) {
        // The raw pointer is kept beside the owning one because the answer comes back in the
        // operation's own SensorID field, which is read after the call.
        auto* query = new TRQZORVDeviceOperation_GetNextCapturingZentaMSensorID(deviceKind);
        TRQDeviceOperationPtr operation(query);
        capture->PerformDeviceOperation(operation);
        // An ID of blanks only counts as no sensor.
        if (!TrimText(query->SensorID).empty()) {
            return true;
        }
        // Sent before the selector opens, and addressed to kind 2 for both sensor sizes.
        capture->PerformDeviceOperation(
            TRQDeviceOperationPtr(new TRQImageCaptureDeviceOperation(2, "ResetZentaMSensorListUpdateTimer")));
    }
    IRQZentaMCaptureDevSelector* selector = Components.ZentaMSelector;
    if (!selector) {
        return false;
    }
    // Only the requested size is offered: kind 3 passes false, false, true.
    selector->SetInputs(false, deviceKind == 2, deviceKind == 3);
    if (!selector->Execute()) {
        return false;
    }
    if (capture) {
        // Stored under the requested kind, so that the start that follows with the same kind can
        // find it.
        capture->PerformDeviceOperation(TRQDeviceOperationPtr(
            new TRQZORVDeviceOperation_SetZentaMDeviceAssociation(deviceKind, selector->GetAssociation())));
    }
    return true;
}

// Always asks the user, even if a sensor is already associated. The output parameter is written
// only on success, so the caller sets it beforehand.
bool TRQActionHandler::SelectZentaMSensor(bool& large)
{
    IRQImageCapture* capture = Components.ImageCapture;
    if (capture) {
        capture->PerformDeviceOperation(
            TRQDeviceOperationPtr(new TRQImageCaptureDeviceOperation(2, "ResetZentaMSensorListUpdateTimer")));
    }
    IRQZentaMCaptureDevSelector* selector = Components.ZentaMSelector;
    if (!selector) {
        return false;
    }
    selector->SetInputs(false, true, true);
    if (!selector->Execute()) {
        return false;
    }
    // The size is read before the association is sent, because it decides the kind under which the
    // association is stored.
    large = selector->GetLargeSensor();
    if (capture) {
        capture->PerformDeviceOperation(TRQDeviceOperationPtr(
            new TRQZORVDeviceOperation_SetZentaMDeviceAssociation(large ? 3 : 2, selector->GetAssociation())));
    }
    return true;
}

void TRQActionHandler::StartIntraCapture(int deviceKind)
{
    IRQImageCapture* capture = Components.ImageCapture;
    TRQState* state = Components.State;
    if (!capture) {
        return;
    }
    // While a device captures, the request goes straight to the facade, and the remembered form
    // and its slot stay as they are.
    if (state && state->IsDeviceCapturing()) {
        capture->StartCapture(deviceKind);
        return;
    }
    if (state) {
        // From here on no form is remembered until a slot has been opened, so each early failure
        // below leaves none behind.
        state->SetActiveFmsForm(nullptr);
    }
    TRQFormManager* manager = Components.FormManager;
    // Looks the form up afresh at each call and yields null if the active image form is of another
    // kind or there is no manager.
    auto activeFMSForm = [manager]() -> IRQDocumentForm* {
        IRQDocumentForm* form = manager ? manager->GetActiveImageForm() : nullptr;
        return form && form->GetFormKind() == rqfkFMS ? form : nullptr;
    };

    IRQDocumentForm* form = nullptr;
    bool proceed = true;
    IRQDocumentForm* active = activeFMSForm();
    bool continueActive = false;
    // The question is asked only if the active series still has room. A full series, no series or
    // no message service leads to a new form, as does any answer other than yes.
    if (active && active->HasEmptySlot() && Components.Messages) {
        continueActive =
            Components.Messages->ShowMessageDialog(Translate("Do you want to continue FMS capture to the active FMS "
                                                             "template?"),
                                                   rqmtWarning, rqmbYesNo) == rqmrYes;
    }
    if (continueActive) {
        // Fetched again because the active form may have changed while the question was open. If
        // it is gone, nothing starts and no error is reported.
        form = activeFMSForm();
        proceed = form != nullptr;
    } else {
        // Each missing component yields an empty pointer, which is passed on to the form manager
        // as it is.
        CSafePtr<CStudy> study = Components.GetActiveStudy ? Components.GetActiveStudy() : CSafePtr<CStudy>();
        CSafePtr<CFMSTemplate> startTemplate = Components.IntraCaptureDialog
                                                   ? Components.IntraCaptureDialog->GetSelectedTemplate()
                                                   : CSafePtr<CFMSTemplate>();
        CSafePtr<CPatient> patient =
            Components.PatientList ? Components.PatientList->GetActivePatient() : CSafePtr<CPatient>();
        form = manager ? manager->CreateFMSFormFromTemplate(startTemplate, study, patient) : nullptr;
        // Covers both a missing form manager and a form that could not be created.
        if (!form) {
            TRQError error("Failed to fetch template list from database.", 2, "TRQActionHandler", "StartIntraCapture",
                           "", false);
            ReportError(error);
            proceed = false;
        }
    }
    if (proceed && form) {
        // The slot is opened before the device starts; if none can be opened, the facade is not
        // called at all.
        if (!form->StartSlotCapture(3)) {
            TRQError error("No available intra slots in FMS.", 2, "TRQActionHandler", "StartIntraCapture", "", false);
            ReportError(error);
        } else {
            // The form is remembered before StartCapture, so it is already known when the device
            // begins.
            if (state) {
                state->SetActiveFmsForm(form);
            }
            // A failed start is rolled back: the form is forgotten and the opened slot is ended,
            // which leaves the form ready for another try.
            if (!capture->StartCapture(deviceKind)) {
                if (state) {
                    state->SetActiveFmsForm(nullptr);
                }
                form->EndSlotCapture();
            }
        }
    }
    // Comes last because the selected template is used above to create the form. Failed attempts
    // that reach this point release the templates as well.
    if (Components.IntraCaptureDialog) {
        Components.IntraCaptureDialog->ReleaseTemplates();
    }
}

// Refuses to start while 3D viewers run, then clears the remembered series form and checks the
// connection. It neither checks the database space nor looks at the capture-refused flag.
void TRQActionHandler::StartCBCTCapture(int deviceKind)
{
    IRQImageCapture* capture = Components.ImageCapture;
    if (!capture) {
        return;
    }
    std::vector<std::string> running;
    // The start is blocked only if the launcher answers true and also lists at least one viewer.
    if (Components.ViewerLauncher && Components.ViewerLauncher->GetRunningViewers(running, true) && !running.empty()) {
        std::string names;
        for (const std::string& name : running) {
            // Joins the names without a leading separator: two viewers A and B become "A, B".
            names += (names.empty() ? "" : ", ") + name;
        }
        std::string text =
            Translate("Image capturing cannot be started while 3D viewer applications are running (%s).");
        // The names are put in after translation, so each language can place %s where it needs it.
        // A translation without the marker is shown unchanged, without the names.
        std::size_t at = text.find("%s");
        if (at != std::string::npos) {
            text.replace(at, 2, names);
        }
        if (Components.Messages) {
            Components.Messages->ShowMessageDialog(text, rqmtWarning, rqmbOK);
        }
        return;
    }
    // Done before the connection check, so the form is forgotten even when that check then stops
    // the start.
    if (Components.State) {
        Components.State->SetActiveFmsForm(nullptr);
    }
    if (CheckDatabaseConnection()) {
        capture->StartCapture(deviceKind);
    }
}
