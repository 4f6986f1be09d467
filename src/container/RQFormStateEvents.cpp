// The document forms' state notifications: every change a form reports is
// mirrored into the shared actions' check marks and selections, the status
// bar, the navigator, the image controllers, the mouse tools and the
// application state. Each change code has an answer for an active form and
// one for no form (the last form closed, or initialisation).

#include "container/RQComponentContainer.h"

#include <cctype>
#include <cmath>
#include <cstdint>

#include "controls/MainStatusBarModel.h"
#include "image/Image.h"
#include "metadata/ImageOverlays.h"
#include "shell/FormStatePort.h"

// The dose indicator of an exposure category (metadata; its colour type
// differs from the status bar's, so only these two are declared here).
std::string ExposureLevelText(int doseCategory);
// Returns a plain 32-bit number, which RQFormManagerActiveChanged casts to the status bar's
// TColor.
std::int32_t ExposureLevelColor(int doseCategory);

namespace {

// The answers of a form that reports no state of its own.
class CNeutralFormState : public IRQFormStateSource {
public:
    // The other answers come from the default bodies in the interface. A new pure virtual method
    // there would stop this class from compiling until it is answered here.
    bool IsFormActive() const override { return false; }
};

// The state a form reports: its own state object, or the form itself when
// it offers the state.
const IRQFormStateSource* SourceOf(IRQDocumentForm* form)
{
    if (!form) {
        return nullptr;
    }
    // The form's own state object takes precedence over the form itself. If neither offers the
    // state, the result is null, and the callers decide what that means: StateOf substitutes the
    // neutral answers, IsFormActiveFlagSet asks the area.
    if (const IRQFormStateSource* own = form->GetFormState()) {
        return own;
    }
    return dynamic_cast<const IRQFormStateSource*>(form);
}

// Gives a usable reference for any form, also for null, so callers can query without a test. The
// reference may point into the form and must not be kept beyond its lifetime.
const IRQFormStateSource& StateOf(IRQDocumentForm* form)
{
    static const CNeutralFormState neutral;
    const IRQFormStateSource* source = SourceOf(form);
    return source ? *source : neutral;
}

// Compares byte by byte; an empty prefix matches every text. The casts keep std::tolower defined
// for bytes above 127.
bool StartsWithIgnoringCase(const std::string& text, const std::string& prefix)
{
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i]))) {
            return false;
        }
    }
    return true;
}

bool SameNameIgnoringCase(const std::string& a, const std::string& b)
{
    // The length test turns the prefix match into equality: without it "Hot iron" would match
    // "Hot".
    return a.size() == b.size() && StartsWithIgnoringCase(a, b);
}

// The zoom as the status bar shows it: a fixed-point value with four
// decimals (halves to even, as the currency conversion rounds).
double FourDecimals(double value) { return std::nearbyint(value * 10000.0) / 10000.0; }

}  // namespace

// Uses SourceOf instead of StateOf on purpose of the fallback: the neutral state would answer
// false and hide that the form has no flag, and the area would not be asked.
bool TRQComponentContainer::IsFormActiveFlagSet(IRQDocumentForm* form) const
{
    if (!form) {
        return false;
    }
    if (const IRQFormStateSource* source = SourceOf(form)) {
        return source->IsFormActive();
    }
    // A form that keeps no flag of its own is active while the area says so.
    IRQDocumentArea* area = FormManager ? FormManager->GetArea() : nullptr;
    return area && area->GetActiveForm() == form;
}

// Holds the toolbar test in one place, so the state handlers can set check marks without a toolbar
// being present.
void TRQComponentContainer::CheckAction(const std::string& name, bool checked)
{
    if (ToolbarContainer) {
        ToolbarContainer->SetActionCheck(name, checked);
    }
}

// Null both when there is no navigator and when it does not offer the state interface, so every
// caller has to test the result.
IRQNavigatorState* TRQComponentContainer::NavigatorState() const
{
    return dynamic_cast<IRQNavigatorState*>(Navigator.get());
}

// Entry point for a single change code. A null form takes the resetting answers; an existing form
// is applied only while it is active, because the toolbar, status bar and navigator are shared and
// show one form at a time.
void TRQComponentContainer::RQFormManagerStateChanged(IRQDocumentForm* form, int code)
{
    if (!form) {
        ApplyFormStateWithoutForm(code);
        return;
    }
    // Code 20 passes for inactive forms too: progress is kept per form, and an operation may go on
    // or end while another form is in front.
    if (!IsFormActiveFlagSet(form) && code != 20) {
        return;
    }
    ApplyFormState(form, code);
}

void TRQComponentContainer::RQFormManagerImageModified(IRQDocumentForm* form)
{
    // The mode is set before the states are refreshed, because codes 31 and 37 choose between the
    // slice and the projection setters by the navigator's current mode.
    UpdateNavigatorMode(form);
    UpdateNavigatorProjectionCount(form);
    UpdateAllFormStates(form);
}

// Connects the shared controls to a form that became active, or disconnects them. A form that is
// passed in but is no longer active takes the same branch as null. Both branches write the same
// set of targets, so a value added to one needs its counterpart in the other, or it survives the
// change of form.
void TRQComponentContainer::RQFormManagerActiveChanged(IRQDocumentForm* form)
{
    // Each cast gives null when the component is missing or does not offer the interface; that
    // part is then skipped.
    auto* controller = dynamic_cast<IRQImageInterfaceUser*>(ImageController.get());
    auto* pseudo = dynamic_cast<IRQImageInterfaceUser*>(PseudoController.get());
    auto* tools = dynamic_cast<IRQImageStubUser*>(ImageToolz.get());
    auto* marker = dynamic_cast<IRQStudyMarker*>(StudyManager.get());
    if (form && IsFormActiveFlagSet(form)) {
        const IRQFormStateSource& state = StateOf(form);
        if (controller) {
            controller->SetImageInterface(state.GetImageDataInterface());
        }
        if (pseudo) {
            pseudo->SetImageInterface(state.GetImageDataInterface());
        }
        if (tools) {
            tools->SetImageStubInterface(state.GetImageStubInterface());
        }
        // The navigator mode has to be right before the full refresh, as in
        // RQFormManagerImageModified.
        UpdateNavigatorMode(form);
        UpdateNavigatorProjectionCount(form);
        UpdateAllFormStates(form);
        // The histogram limits, the zoom switch, the marked study and the dose values have no
        // change code, so UpdateAllFormStates does not cover them and they are set here.
        UpdateHistogramLimits(form);
        if (StatusBar) {
            StatusBar->SetZoomEnabled(true);
        }
        if (marker) {
            marker->SetMarkedStudy(state.GetMarkedStudyText());
        }
        if (StatusBar) {
            int category = state.GetExposureCategory();
            StatusBar->SetDoseIndicatorColor(static_cast<TColor>(ExposureLevelColor(category)));
            StatusBar->SetDoseIndicatorText(ExposureLevelText(category));
            StatusBar->SetDoseIndex(state.GetDoseIndex());
            StatusBar->SetDoseCategory(category);
        }
    } else {
        if (controller) {
            controller->SetImageInterface(nullptr);
        }
        if (pseudo) {
            pseudo->SetImageInterface(nullptr);
        }
        if (tools) {
            tools->SetImageStubInterface(nullptr);
        }
        UpdateNavigatorMode(nullptr);
        UpdateNavigatorProjectionCount(nullptr);
        // Runs the no-form answer of every code. Code 20 has none, so the progress of an operation
        // that still runs in the form left behind stays on display.
        UpdateAllFormStates(nullptr);
        UpdateHistogramLimits(nullptr);
        if (StatusBar) {
            StatusBar->SetZoomEnabled(false);
        }
        if (marker) {
            marker->SetMarkedStudy("");
        }
        if (StatusBar) {
            StatusBar->SetDoseIndicatorColor(static_cast<TColor>(ExposureLevelColor(0)));
            StatusBar->SetDoseIndicatorText(ExposureLevelText(0));
            // An index of -1 and category 0 are what the status bar gets when no form is active;
            // text and colour are taken for the same category 0, so the four values agree.
            StatusBar->SetDoseIndex(-1);
            StatusBar->SetDoseCategory(0);
        }
    }
    UpdatePmsActiveImage(form, true);
    UpdateEnabledActions();
    // Comes after the branches because it reads the image interface back from the controller. For
    // an inactive form that interface was just set to null, which leaves the controller disabled.
    UpdateImageControllerEnabled(form);
}

void TRQComponentContainer::RQFormManagerUpdateActions(IRQDocumentForm* form)
{
    (void)form;
    // The enabled actions are worked out for the application as a whole, so the reporting form
    // makes no difference.
    UpdateEnabledActions();
}

void TRQComponentContainer::RQFormManagerActiveToolChanged(IRQDocumentForm* form, int tool)
{
    (void)form;
    // There is one active tool for the application; the last form to report one sets it, whether
    // it is active or not.
    if (State) {
        State->SetActiveTool(static_cast<TRQActiveTool>(tool));
    }
}

// Replays each code through RQFormManagerStateChanged, so the active test applies here as well:
// for an inactive form only code 20 has an effect. A code must lie below kFormStateCodeCount to be
// refreshed when the active form changes.
void TRQComponentContainer::UpdateAllFormStates(IRQDocumentForm* form)
{
    for (int code = 0; code < kFormStateCodeCount; ++code) {
        RQFormManagerStateChanged(form, code);
    }
}

// Expects a form that is not null; RQFormManagerStateChanged sees to that. Each case reads the
// form's present state instead of taking a value along with the report, so repeating a code is
// harmless to the result. Missing components are skipped case by case. A code that sets something
// shared usually needs a resetting counterpart in ApplyFormStateWithoutForm.
void TRQComponentContainer::ApplyFormState(IRQDocumentForm* form, int code)
{
    const IRQFormStateSource& state = StateOf(form);
    IRQNavigatorState* navigator = NavigatorState();
    auto* selections = dynamic_cast<IRQToolbarSelections*>(ToolbarContainer.get());
    auto* controller = dynamic_cast<IRQImageInterfaceUser*>(ImageController.get());
    auto* pseudo = dynamic_cast<IRQImageInterfaceUser*>(PseudoController.get());
    auto* tools = dynamic_cast<IRQImageStubUser*>(ImageToolz.get());
    // Covers the codes that only mirror one display property of the form into one check mark.
    auto check = [&](const char* action, const char* property) {
        CheckAction(action, form->GetDisplayProperty(property));
    };
    switch (code) {
    case 0: {
        int status = form->GetStoreStatus();
        if (StatusBar) {
            StatusBar->SetStoreStatusEnabled(status != 0);
        }
        // With a form exactly one of the two actions is checked; without a form both are cleared,
        // so neither claims a status.
        CheckAction("ActionImageStored", status != 0);
        CheckAction("ActionImageNotStored", status == 0);
        break;
    }
    case 2:
        check("ActionToggleOverlayInfo", "ShowOverlayInfo");
        break;
    case 3:
        check("ActionTogglePseudoColor", "PseudoColorsVisible");
        break;
    case 4:
        UpdatePseudoColorActions(state.GetPseudoColorOn(), state.GetColorMap());
        break;
    case 5:
        UpdateNavigatorImage(form);
        break;
    case 6:
        if (StatusBar) {
            // The rounding keeps four decimals, so a zoom of 33.333333 is passed on as 33.3333.
            StatusBar->SetZoomPercentage(FourDecimals(form->GetZoom()));
        }
        break;
    case 7:
        if (StatusBar) {
            StatusBar->SetTypeIdEnabled(form->IsOriginalImage());
        }
        break;
    case 8:
        if (StatusBar) {
            StatusBar->SetProcessedStatusEnabled(state.IsProcessedImage());
        }
        break;
    case 9:
        if (StatusBar) {
            // Coordinates and gray level are valid only while the pointer is over the image. A
            // colour image shows coordinates but no gray level. Outside the image the values are
            // zeroed as well as disabled, so no old reading remains.
            if (state.IsPointerOverImage()) {
                int x = 0;
                int y = 0;
                state.GetPointerPosition(x, y);
                StatusBar->SetCoordsEnabled(true);
                StatusBar->SetCoordinates(x, y);
                bool gray = state.IsGrayscaleImage();
                StatusBar->SetGraylevelEnabled(gray);
                StatusBar->SetGraylevel(gray ? state.GetPointerGrayLevel() : 0);
            } else {
                StatusBar->SetCoordsEnabled(false);
                StatusBar->SetCoordinates(0, 0);
                StatusBar->SetGraylevelEnabled(false);
                StatusBar->SetGraylevel(0);
            }
        }
        break;
    // Handles a changed image: the controllers and mouse tools receive the interfaces again, since
    // the ones they hold belong to the earlier image data. The enabled state comes last because it
    // depends on the interface just set.
    case 10:
        UpdateStatusImage(form);
        if (controller) {
            controller->SetImageInterface(state.GetImageDataInterface());
        }
        if (pseudo) {
            pseudo->SetImageInterface(state.GetImageDataInterface());
        }
        if (tools) {
            tools->SetImageStubInterface(state.GetImageStubInterface());
        }
        UpdateImageControllerEnabled(form);
        break;
    case 11:
        check("ActionFitToView", "FitToView");
        break;
    case 12:
        if (State) {
            // Only save status 2 counts as saved; every other status marks the active series as
            // unsaved.
            State->SetActiveSeriesSaved(state.GetSeriesSaveStatus() == 2);
        }
        break;
    case 13:
        if (State) {
            State->SetActiveSeriesReadOnly(state.IsSeriesReadOnly());
        }
        break;
    case 14:
        check("ActionToggleDrawings", "DrawingsVisible");
        break;
    case 15:
        check("ActionToggleMeasurements", "MeasurementsVisible");
        break;
    case 16:
        check("ActionToggleImplants", "ImplantsVisible");
        break;
    case 17:
        check("ActionToggleMarkers", "MarkersVisible");
        break;
    case 18:
        check("ActionToggleRois", "RoisVisible");
        break;
    case 19:
        check("ActionToggleBadPixelCorrection", "BadPixelCorrection");
        break;
    case 20:
        if (ProgressInfo) {
            // The entry is keyed by the form, so several forms can report progress side by side.
            // The report sent when the operation is no longer running is what removes the entry.
            if (state.IsOperationRunning()) {
                ProgressInfo->SetProgress(form, state.GetOperationProgress());
            } else {
                ProgressInfo->RemoveObject(form);
            }
        }
        break;
    case 21:
        if (selections) {
            selections->SetActionColor("ActionOLGColor", state.GetDrawingColor(), false);
        }
        break;
    case 22:
        if (selections) {
            selections->SetActionLineWidth("ActionOLGLineWidth", state.GetLineWidth(), false);
        }
        break;
    case 23:
        if (navigator) {
            navigator->SetVisibleRect(state.GetVisibleImageRect());
        }
        break;
    case 24:
        check("ActionAdjustSliceAngle", "AdjustSliceAngleMode");
        UpdateSliceAngleActionTexts();
        // The image controller is disabled while the slice angle is being adjusted, so this code
        // has to refresh it along with the check mark.
        UpdateImageControllerEnabled(form);
        break;
    case 25: {
        check("ActionLockSliceAngle", "SliceAngleLocked");
        if (navigator) {
            // The list is filled by the form and handed over whole, replacing the earlier lock
            // flags.
            std::vector<bool> flags;
            state.GetSliceLockFlags(flags);
            navigator->SetSliceLockFlags(flags);
            navigator->Refresh();
        }
        UpdateSliceAngleActionTexts();
        break;
    }
    case 26:
        check("ActionToggleImageBookmark", "ImageBookmarked");
        break;
    case 27:
        check("ActionToggleBookmarkFilter", "DisplayOnlyBookmarkedImages");
        break;
    case 28:
        check("ActionToggleIgnoreImage", "ImageIgnored");
        break;
    case 29:
        if (StatusBar) {
            std::string group;
            std::string name;
            state.GetImplantNames(group, name);
            StatusBar->SetImplantGroupName(group);
            StatusBar->SetImplantName(name);
        }
        break;
    case 30:
        if (navigator) {
            navigator->SetSliceScoutInfo(state.GetSliceScoutInfo());
        }
        break;
    case 31:
        if (navigator) {
            // One active index serves both kinds of series; the navigator's mode decides whether
            // it names a slice or a projection image. This is why the mode must be updated before
            // this code is replayed.
            if (navigator->GetNavigatorMode() != IRQNavigator::smProjection) {
                navigator->SetActiveSlice(state.GetActiveIndex());
            } else {
                navigator->SetActiveProjIndex(state.GetActiveIndex());
            }
            navigator->Refresh();
        }
        // The active image of the series has changed, so the controller's enabled state and the
        // active image reported by UpdatePmsActiveImage are brought up to date, even without a
        // navigator.
        UpdateImageControllerEnabled(form);
        UpdatePmsActiveImage(form, true);
        break;
    case 32:
        if (navigator) {
            int first = 0;
            int last = 0;
            state.GetVisibleSliceRange(first, last);
            navigator->SetVisibleSliceRange(first, last);
            navigator->Refresh();
        }
        break;
    case 33:
        if (navigator) {
            int minimum = 0;
            int maximum = 0;
            state.GetSliceSelectRange(minimum, maximum);
            navigator->SetSliceSelectRange(minimum, maximum);
        }
        break;
    case 34:
        if (navigator) {
            std::vector<std::string> angles;
            std::vector<std::string> offsets;
            state.GetSliceAngles(angles, offsets);
            navigator->SetSliceAngles(angles, offsets);
            navigator->Refresh();
        }
        break;
    case 35:
        UpdateSliceMarkers(form);
        break;
    case 36:
        if (navigator) {
            std::vector<int> flags;
            state.GetSliceFlags(flags);
            navigator->SetSliceFlags(flags);
        }
        break;
    case 37:
        if (navigator) {
            // The view area follows the same choice by mode as the active index in code 31.
            if (navigator->GetNavigatorMode() != IRQNavigator::smProjection) {
                navigator->SetSliceViewArea(state.GetViewArea());
            } else {
                navigator->SetProjViewArea(state.GetViewArea());
            }
        }
        break;
    case 38:
        if (navigator) {
            navigator->SetProjectionAngle(state.GetProjectionAngle());
        }
        break;
    case 41: {
        // An image stack uses the group toggle, other forms the stack and matrix pair; the actions
        // of the other group are cleared. Mode 1 checks only the group toggle for a stack and only
        // the stack view elsewhere. Mode 2 checks the matrix view elsewhere and nothing for a
        // stack.
        int mode = form->GetViewMode();
        if (TRQFormManager::GetFormKind(form) == rqfkImageStack) {
            CheckAction("ActionSetStackView", false);
            CheckAction("ActionSetMatrixView", false);
            CheckAction("ActionToggleImageGroupViewMode", mode == 1);
        } else {
            CheckAction("ActionSetStackView", mode == 1);
            CheckAction("ActionSetMatrixView", mode == 2);
            CheckAction("ActionToggleImageGroupViewMode", false);
        }
        break;
    }
    case 42:
        check("ActionShowCubeView", "CubeViewVisible");
        // A visible cube view disables the image controller, so switching it must refresh the
        // controller too.
        UpdateImageControllerEnabled(form);
        break;
    case 43: {
        // The four actions act as one choice: mode 2 checks only the thick one, and a mode outside
        // 0 to 3 leaves all four unchecked.
        int mode = state.GetSliceSumMode();
        CheckAction("ActionSliceSumThicknessMinimum", mode == 0);
        CheckAction("ActionSliceSumThicknessModerate", mode == 1);
        CheckAction("ActionSliceSumThicknessThick", mode == 2);
        CheckAction("ActionSliceSumThicknessMaximum", mode == 3);
        if (navigator) {
            navigator->SetSliceThicknessValue(state.GetSliceThicknessValue());
            navigator->SetPhysicalSliceThickness(state.GetPhysicalSliceThickness());
        }
        break;
    }
    case 44:
        if (navigator) {
            std::vector<TRQ3DMeasurementRecord> list;
            state.Get3DMeasurements(list);
            navigator->Set3DMeasurements(list);
        }
        break;
    case 45:
        if (navigator) {
            std::vector<int> values;
            state.GetProjectionValues(values);
            navigator->SetProjectionValues(values);
        }
        break;
    case 46:
        // The window menu belongs to the parent window, not to a form, so this code does the same
        // with and without a form.
        if (auto* menu = dynamic_cast<IRQWindowMenu*>(Components.MDIParent)) {
            menu->UpdateWindowMenu();
        }
        break;
    default:  // 1, 39, 40: nothing
        break;
    }
}

// Puts the shared displays into their empty state, code by code. It runs when the last form
// closes, at initialisation and whenever a form loses its active flag through
// RQFormManagerActiveChanged. The codes have the same meaning as in ApplyFormState, so the two
// switches must be kept in step.
void TRQComponentContainer::ApplyFormStateWithoutForm(int code)
{
    IRQNavigatorState* navigator = NavigatorState();
    auto* controller = dynamic_cast<IRQImageInterfaceUser*>(ImageController.get());
    auto* pseudo = dynamic_cast<IRQImageInterfaceUser*>(PseudoController.get());
    auto* tools = dynamic_cast<IRQImageStubUser*>(ImageToolz.get());
    switch (code) {
    case 0:
        if (StatusBar) {
            StatusBar->SetStoreStatusEnabled(false);
        }
        CheckAction("ActionImageStored", false);
        CheckAction("ActionImageNotStored", false);
        break;
    case 2:
        CheckAction("ActionToggleOverlayInfo", false);
        break;
    case 3:
        CheckAction("ActionTogglePseudoColor", false);
        break;
    case 4:
        // An empty colour map removes the selection and the check mark, whatever the first
        // argument says.
        UpdatePseudoColorActions(false, TColorMapPtr());
        break;
    case 5:
        UpdateNavigatorImage(nullptr);
        break;
    case 6:
        if (StatusBar) {
            StatusBar->SetZoomPercentage(0);
        }
        break;
    case 7:
        if (StatusBar) {
            StatusBar->SetTypeIdEnabled(false);
        }
        break;
    case 8:
        if (StatusBar) {
            StatusBar->SetProcessedStatusEnabled(false);
        }
        break;
    case 9:
        if (StatusBar) {
            StatusBar->SetCoordsEnabled(false);
            StatusBar->SetCoordinates(0, 0);
            StatusBar->SetGraylevelEnabled(false);
            StatusBar->SetGraylevel(0);
        }
        break;
    case 10:
        UpdateStatusImage(nullptr);
        // The controllers and tools must let go of the image data here, since the form that
        // supplied it may be about to disappear.
        if (controller) {
            controller->SetImageInterface(nullptr);
        }
        if (pseudo) {
            pseudo->SetImageInterface(nullptr);
        }
        if (tools) {
            tools->SetImageStubInterface(nullptr);
        }
        UpdateImageControllerEnabled(nullptr);
        break;
    case 11:
        CheckAction("ActionFitToView", false);
        break;
    case 12:
        if (State) {
            // Having no form counts as saved and, in the next case, as not read-only, so no
            // unsaved or locked series is reported when none is open.
            State->SetActiveSeriesSaved(true);
        }
        break;
    case 13:
        if (State) {
            State->SetActiveSeriesReadOnly(false);
        }
        break;
    case 14:
        CheckAction("ActionToggleDrawings", false);
        break;
    case 15:
        CheckAction("ActionToggleMeasurements", false);
        break;
    case 16:
        CheckAction("ActionToggleImplants", false);
        break;
    case 17:
        CheckAction("ActionToggleMarkers", false);
        break;
    case 18:
        CheckAction("ActionToggleRois", false);
        break;
    case 19:
        CheckAction("ActionToggleBadPixelCorrection", false);
        break;
    case 23:
        if (navigator) {
            // A default-constructed rectangle replaces the last form's visible area.
            navigator->SetVisibleRect(TRQImageRect());
        }
        break;
    case 24:
        CheckAction("ActionAdjustSliceAngle", false);
        UpdateSliceAngleActionTexts();
        break;
    case 25:
        CheckAction("ActionLockSliceAngle", false);
        if (navigator) {
            // An empty list drops the lock flags of the last series; the refresh then redraws the
            // navigator without them.
            navigator->SetSliceLockFlags({});
            navigator->Refresh();
        }
        UpdateSliceAngleActionTexts();
        break;
    case 26:
        CheckAction("ActionToggleImageBookmark", false);
        break;
    case 27:
        CheckAction("ActionToggleBookmarkFilter", false);
        break;
    case 28:
        CheckAction("ActionToggleIgnoreImage", false);
        break;
    case 29:
        if (StatusBar) {
            StatusBar->SetImplantGroupName("");
            StatusBar->SetImplantName("");
        }
        break;
    case 30:
        if (navigator) {
            navigator->SetSliceScoutInfo(TRQSliceScoutRecord());
        }
        break;
    case 31:
        if (navigator) {
            // Both indices are reset, not only the one for the current mode, because the mode may
            // already have been changed by the time this code is replayed. An index of -1 selects
            // nothing.
            navigator->SetActiveProjIndex(-1);
            navigator->SetActiveSlice(-1);
            navigator->Refresh();
        }
        break;
    case 32:
        if (navigator) {
            navigator->SetVisibleSliceRange(0, 0);
            navigator->Refresh();
        }
        break;
    case 33:
        if (navigator) {
            navigator->SetSliceSelectRange(0, 0);
        }
        break;
    case 34:
        if (navigator) {
            navigator->SetSliceAngles({}, {});
            navigator->Refresh();
        }
        break;
    case 35:
        UpdateSliceMarkers(nullptr);
        break;
    case 36:
        if (navigator) {
            navigator->SetSliceFlags({});
        }
        break;
    case 37:
        if (navigator) {
            // Both view areas are cleared for the same reason as the two indices in code 31.
            navigator->SetProjViewArea(0);
            navigator->SetSliceViewArea(0);
        }
        break;
    case 38:
        if (navigator) {
            navigator->SetProjectionAngle(0.0);
        }
        break;
    case 41:
        CheckAction("ActionSetStackView", false);
        CheckAction("ActionSetMatrixView", false);
        CheckAction("ActionToggleImageGroupViewMode", false);
        break;
    case 42:
        CheckAction("ActionShowCubeView", false);
        break;
    case 43:
        CheckAction("ActionSliceSumThicknessMinimum", false);
        CheckAction("ActionSliceSumThicknessModerate", false);
        CheckAction("ActionSliceSumThicknessThick", false);
        CheckAction("ActionSliceSumThicknessMaximum", false);
        if (navigator) {
            // The thickness value falls back to 1 while the physical thickness falls back to 0.0,
            // so the two are not reset to the same number.
            navigator->SetSliceThicknessValue(1);
            navigator->SetPhysicalSliceThickness(0.0);
        }
        break;
    case 44:
        if (navigator) {
            navigator->Set3DMeasurements({});
        }
        break;
    case 45:
        if (navigator) {
            navigator->SetProjectionValues({});
        }
        break;
    case 46:
        if (auto* menu = dynamic_cast<IRQWindowMenu*>(Components.MDIParent)) {
            menu->UpdateWindowMenu();
        }
        break;
    // The drawing colour and the line width (21 and 22) keep their last selection when no form is
    // open, and progress (20) is removed only by the form it belongs to.
    default:  // 1, 20, 21, 22, 39, 40: nothing
        break;
    }
}

// Derives the navigator's mode from the kind of form. It is also called with null, so GetFormKind
// has to accept a null form; a kind without a case ends in smClear.
void TRQComponentContainer::UpdateNavigatorMode(IRQDocumentForm* form)
{
    IRQNavigatorState* navigator = NavigatorState();
    if (!navigator) {
        return;
    }
    int mode = IRQNavigator::smClear;
    switch (TRQFormManager::GetFormKind(form)) {
    case rqfkImage:
        // Single images and stacks need a picture for the navigator; without one the navigator is
        // cleared. The two series kinds get their mode without that test.
        mode = StateOf(form).HasNavigatorImage() ? IRQNavigator::smNavigator : IRQNavigator::smClear;
        break;
    case rqfkImageStack:
        mode = StateOf(form).HasNavigatorImage() ? IRQNavigator::smStackNavigator : IRQNavigator::smClear;
        break;
    case rqfkProjSeries:
        mode = IRQNavigator::smProjection;
        break;
    case rqfkRecoSeries:
        mode = IRQNavigator::smSlice;
        break;
    default:
        break;
    }
    navigator->SetNavigatorMode(mode);
    // The navigator is enabled exactly when its mode is not smClear, so the two settings cannot
    // disagree here.
    navigator->SetNavigatorEnabled(mode != IRQNavigator::smClear);
}

void TRQComponentContainer::UpdateNavigatorProjectionCount(IRQDocumentForm* form)
{
    IRQNavigatorState* navigator = NavigatorState();
    if (!navigator) {
        return;
    }
    // The count is zeroed first for every kind of form, so the count of an earlier projection
    // series does not remain; only another projection series sets it again.
    navigator->SetProjImageCount(0);
    if (TRQFormManager::GetFormKind(form) == rqfkProjSeries) {
        navigator->SetProjImageCount(StateOf(form).GetProjectionImageCount());
    }
}

// Has three outcomes: no form removes the image, a form of another kind removes it but keeps the
// mode, and an image or stack form supplies its navigator image or clears the navigator if it has
// none.
void TRQComponentContainer::UpdateNavigatorImage(IRQDocumentForm* form)
{
    IRQNavigatorState* navigator = NavigatorState();
    if (!navigator) {
        return;
    }
    auto clear = [navigator] {
        navigator->SetImage(CSafePtr<CImage>());
        navigator->SetNavigatorEnabled(false);
        navigator->SetNavigatorMode(IRQNavigator::smClear);
    };
    if (!form) {
        navigator->SetImage(CSafePtr<CImage>());
        int mode = navigator->GetNavigatorMode();
        // Only the two modes that show an image are ended here. Slice and projection modes do not
        // depend on the image and are left to UpdateNavigatorMode.
        if (mode == IRQNavigator::smNavigator || mode == IRQNavigator::smStackNavigator) {
            navigator->SetNavigatorEnabled(false);
            navigator->SetNavigatorMode(IRQNavigator::smClear);
        }
        return;
    }
    int kind = TRQFormManager::GetFormKind(form);
    if (kind != rqfkImage && kind != rqfkImageStack) {
        // A projection or slice series shows no image in the navigator, but the mode chosen by
        // UpdateNavigatorMode must stay.
        navigator->SetImage(CSafePtr<CImage>());
        return;
    }
    try {
        CSafePtr<CImage> image = StateOf(form).GetNavigatorImage();
        if (!image.Get()) {
            clear();
            return;
        }
        navigator->SetNavigatorEnabled(true);
        // The navigator shows the reduced copy unturned; the copy gets its
        // own orientation back afterwards (an unknown one becomes 5).
        int orientation = 7;
        // The orientation is read before it is overwritten, and SetImage runs between the two
        // writes so that it sees 7. An image with orientation 3 is set to 7, handed over and set
        // back to 3; a value of 8 or more comes back as 5.
        GetImageOrientation(image->info, orientation);
        SetImageOrientation(image->info, 7);
        navigator->SetImage(image);
        SetImageOrientation(image->info, orientation < 8 ? orientation : 5);
        // The size is the form's image size, not that of the reduced copy, and the visible
        // rectangle comes from the form as well. Both are set after the image they describe.
        TRQFormSize size = form->GetImageSize();
        navigator->SetImageSize(size.Width, size.Height);
        navigator->SetVisibleRect(StateOf(form).GetVisibleImageRect());
    } catch (...) {
        // The navigator keeps what it had; the rest of the step is skipped.
    }
}

void TRQComponentContainer::UpdateSliceMarkers(IRQDocumentForm* form)
{
    IRQNavigatorState* navigator = NavigatorState();
    if (!navigator) {
        return;
    }
    // Clearing comes first because only slices that have a marker are written below; an old marker
    // would otherwise stay on a slice that lost it.
    navigator->ClearSliceMarkers();
    if (!form) {
        return;
    }
    try {
        std::vector<int> markers;
        StateOf(form).GetSliceMarkers(markers);
        for (std::size_t i = 0; i < markers.size(); ++i) {
            // The position in the list is the slice number. With the list kNoSliceMarker, 4 only
            // slice 1 gets a marker, with the value 4.
            if (markers[i] != kNoSliceMarker) {
                navigator->SetSliceMarker(static_cast<int>(i), markers[i]);
            }
        }
    } catch (...) {
        // A list that could not be read leaves the markers cleared.
    }
}

// Decides whether the image controller can be used. It must run after the image interface was set
// or cleared, and again whenever the cube view or the angle adjustment is switched.
void TRQComponentContainer::UpdateImageControllerEnabled(IRQDocumentForm* form)
{
    auto* state = dynamic_cast<IRQImageControllerState*>(ImageController.get());
    if (!state) {
        return;
    }
    auto* user = dynamic_cast<IRQImageInterfaceUser*>(ImageController.get());
    // All conditions have to hold: a form, a bound image interface, no cube view and no slice
    // angle adjustment. The form is tested first because the last two are asked of it.
    bool enabled = form && user && user->GetImageInterface() && !form->GetDisplayProperty("CubeViewVisible") &&
                   !form->GetDisplayProperty("AdjustSliceAngleMode");
    state->SetControllerEnabled(enabled);
}

void TRQComponentContainer::UpdateHistogramLimits(IRQDocumentForm* form)
{
    auto* state = dynamic_cast<IRQImageControllerState*>(ImageController.get());
    if (!state) {
        return;
    }
    // The zeros remain when there is no form, so the limits of the last image are removed.
    int peak = 0;
    int left = 0;
    int right = 0;
    if (form) {
        StateOf(form).GetHistogramLimits(peak, left, right);
    }
    state->SetLimitHistogramPeakValueCount(peak);
    state->SetLimitHistogramLeftEndValueCount(left);
    state->SetLimitHistogramRightEndValueCount(right);
}

// Mirrors the form's colour map into the toolbar. The index written is a position in the
// container's list of names, which RQFormManagerGetPseudoColorMap later uses to fetch the map.
void TRQComponentContainer::UpdatePseudoColorActions(bool on, const TColorMapPtr& colorMap)
{
    // Without a map there is nothing to switch on, so the toggle is cleared even if on is true.
    if (!colorMap.Get()) {
        if (ToolbarContainer) {
            ToolbarContainer->SetMultiSelectIndex("ActionSetPseudoColor", -1, false);
        }
        CheckAction("ActionTogglePseudo", false);
        return;
    }
    std::vector<std::string> names =
        ColorMapContainer ? ColorMapContainer->GetColorMapNames() : std::vector<std::string>();
    int index = -1;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Names are compared without regard to case, and the first match wins if a name occurs
        // twice.
        if (SameNameIgnoringCase(names[i], colorMap->Name)) {
            index = static_cast<int>(i);
            break;
        }
    }
    // A map that is not in the list but whose name begins with "Default grayscale" is shown as the
    // first entry. This test does regard case. Any other unknown map leaves index -1, so no entry
    // is selected while the toggle still follows on.
    if (index < 0 && colorMap->Name.rfind("Default grayscale", 0) == 0 && !names.empty()) {
        index = 0;
    }
    if (ToolbarContainer) {
        ToolbarContainer->SetMultiSelectIndex("ActionSetPseudoColor", index, false);
    }
    CheckAction("ActionTogglePseudo", on);
}

// Chooses the status bar's picture from the LUT preset of an active grayscale image. No form, an
// inactive form, a colour image or a preset outside 0 to 4 gives rqsiNone, which is also written,
// so an old picture does not stay.
void TRQComponentContainer::UpdateStatusImage(IRQDocumentForm* form)
{
    TRQStatusBarImageType image = rqsiNone;
    if (form && IsFormActiveFlagSet(form) && StateOf(form).IsGrayscaleImage()) {
        switch (StateOf(form).GetLutPreset()) {
        case 0:
            image = rqsiLinear;
            break;
        case 1:
            image = rqsiLog;
            break;
        case 2:
            image = rqsiHighEq;
            break;
        case 3:
            image = rqsiMediumEq;
            break;
        case 4:
            image = rqsiLowEq;
            break;
        default:
            break;
        }
    }
    if (StatusBar) {
        StatusBar->SetStatusImage(image);
    }
}
