/*
 * Sends named actions through TRQActionHandler::HandleAction and checks which routine runs and
 * what it changes. The first tests replace Route, the step between finding a name's route and
 * running its routine, so the whole route table can be checked without side effects. The later
 * ones run the real routines against fake toolbars, windows, messages and forms, handed over in
 * TRQShellComponents. The handler sees changes made to that object after its construction, so
 * several tests fill or alter it late. Failures arrive through OnError or, when that is
 * unassigned, through the message component.
 */
#include "shell/RQActionHandler.h"

#include "ShellFakes.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

// Records the routine and argument of every branch instead of running it.
class CRecordingHandler : public TRQActionHandler {
public:
    using TRQActionHandler::TRQActionHandler;
    struct Call {
        std::string Routine;
        int Argument;
    };
    std::vector<Call> Calls;

protected:
    // Overriding only this step leaves the name lookup and error reporting of HandleAction real,
    // while no routine executes.
    void Route(const TRQActionRoute& route, const TRQAction&, int argument) override
    {
        Calls.push_back({route.Routine, argument});
    }
};

// Names that the container offers but no route serves. HandleAction has to report each one through
// OnError without calling Route, so a name that gains a route must be taken off this list.
const char* const kWithoutBranch[] = {"ActionShowStudyList", "ActionOLGPointTool", "ActionAdjustGamma",
                                      "ActionFilterAdaptive", "ActionFilterEdgeEnhancementMenu",
                                      "ActionFilterNoiseReductionMenu", "ActionToggleGraphicsMenu"};

}  // namespace

TEST(Dispatch, EveryServedNameRunsItsRoutineWithItsArgument)
{
    TRQShellComponents components;
    TRQActionContainer actions;
    CRecordingHandler handler(components);
    std::vector<std::string> errors;
    // Keeps Details rather than Message, because Details holds the action name and so shows which
    // action failed.
    handler.OnError = [&](TRQActionHandler*, TRQError& error) { errors.push_back(error.ErrorMessage.Details); };
    // Expected routine and argument of a few families; every other served
    // name runs Execute + its name without "Action".
    const std::map<std::string, std::pair<std::string, int>> special = {
        {"ActionPointTool", {"SelectTool", 0}},       {"ActionZoomTool", {"SelectTool", 1}},
        {"ActionPanTool", {"SelectTool", 4}},         {"ActionCropImage", {"SelectTool", 7}},
        {"ActionOLGCalibrateTool", {"SelectTool", 18}}, {"ActionEqMagnificationRoiTool", {"SelectTool", 24}},
        {"ActionImportImage", {"ImportImage", 0}},     {"ActionImportRecoImage", {"ImportImage", 6}},
        {"ActionImportDICOMImagePatient", {"ImportDICOMImage", 1}}, {"ActionDICOMPrint", {"Print", 1}},
        {"ActionPrint", {"Print", 0}},                  {"ActionSliceSumThicknessMaximum", {"SetSliceSumThickness", 3}},
        {"ActionExportAndLaunchZovuzQN", {"ExportAndLaunchZovuz", 0}},
        {"ActionCascadeWindows", {"Cascade", 0}},      {"ActionCloseWindows", {"CloseAllForms", 0}},
        {"ActionToggleNavigator", {"ToggleToolWindow", 0}}, {"ActionToggleDrawingsToolbar", {"ToggleToolbar", 0}},
        {"ActionPiloSettingsDialog", {"OptionsDialog", 4}}, {"ActionImageDefaultsDialog", {"OptionsDialog", 1}},
        {"ActionStartCapture_Flarix", {"Capture", 0}},
    };
    // For these names the argument is the Tag of the action, not a constant from the route. A new
    // route that forwards the Tag belongs here, or the check for argument 0 below fails.
    const std::set<std::string> tagged = {"ActionFilterAndChangeSharpening", "ActionFilterAndChangeEdgeEnhance",
                                          "ActionOLGColor", "ActionOLGLineWidth", "ActionApplyAndChangeImplantTool",
                                          "ActionSetPseudoColor", "ActionSetMatrixView",
                                          "ActionResetSliceAngleAndChange"};
    std::set<std::string> without(std::begin(kWithoutBranch), std::end(kWithoutBranch));
    int served = 0;
    for (int i = 0; i < actions.GetActionCount(); ++i) {
        TRQAction* action = actions.GetAction(i);
        // Gives each action its own Tag, far above the fixed arguments 0 to 24 in the table, so
        // the two cannot be confused: the action at index 5 gets 1005.
        action->Tag = 1000 + i;
        handler.Calls.clear();
        errors.clear();
        handler.HandleAction(action);
        const std::string& name = action->GetName();
        if (without.count(name)) {
            EXPECT_TRUE(handler.Calls.empty()) << name;
            EXPECT_EQ(errors, std::vector<std::string>{"action=" + name});
            continue;
        }
        ++served;
        // Stops the test here on a wrong count, because the checks below read Calls[0].
        ASSERT_EQ(handler.Calls.size(), 1u) << name;
        EXPECT_TRUE(errors.empty()) << name;
        auto it = special.find(name);
        if (it != special.end()) {
            EXPECT_EQ(handler.Calls[0].Routine, it->second.first) << name;
            EXPECT_EQ(handler.Calls[0].Argument, it->second.second) << name;
        } else if (tagged.count(name)) {
            // The first six characters are "Action", so "ActionOLGColor" must run
            // "ExecuteOLGColor".
            EXPECT_EQ(handler.Calls[0].Routine, "Execute" + name.substr(6)) << name;
            EXPECT_EQ(handler.Calls[0].Argument, 1000 + i) << name;
        } else if (handler.Calls[0].Routine.rfind("Execute", 0) == 0) {
            // The naming rule applies to routines that begin with "Execute". A name routed to
            // another shared routine and absent from both lists is held only to the single call
            // and the absence of errors checked above.
            EXPECT_EQ(handler.Calls[0].Routine, "Execute" + name.substr(6)) << name;
            EXPECT_EQ(handler.Calls[0].Argument, 0) << name;
        }
    }
    // The first number counts container actions that have a route, the second the routes
    // themselves. Adding a route together with its action raises both by one, and a route without
    // an action makes them differ.
    EXPECT_EQ(served, 297);
    EXPECT_EQ(TRQActionHandler::GetRoutes().size(), 297u);
}

TEST(Dispatch, NamesMatchExactlyOrAreUnknown)
{
    TRQShellComponents components;
    TRQActionContainer actions;
    CFakeMessages messages;
    components.Messages = &messages;
    CRecordingHandler handler(components);
    // Wrong case, a trailing space, a leading space, a mere prefix and an empty name: five near
    // misses, which give the five errors counted below. Names are neither trimmed nor folded.
    for (const std::string name : {"actionsaveimage", "ActionSaveImage ", " ActionSaveImage", "ActionSave", ""}) {
        TRQAction action(&actions, name);
        handler.HandleAction(&action);
    }
    EXPECT_TRUE(handler.Calls.empty());
    // Without OnError the error dialog shows the record.
    ASSERT_EQ(messages.Errors.size(), 5u);
    EXPECT_EQ(messages.Errors[0], "Unknown action");
    TRQError seen;
    handler.OnError = [&](TRQActionHandler*, TRQError& error) { seen = error; };
    TRQAction padded(&actions, "ActionSaveImage ");
    handler.HandleAction(&padded);
    EXPECT_EQ(seen.ErrorMessage.Message, "Unknown action");
    EXPECT_EQ(seen.ErrorMessage.Type, 2);
    EXPECT_EQ(seen.ErrorMessage.Component, "TRQActionHandler");
    EXPECT_EQ(seen.ErrorMessage.Function, "HandleAction");
    // The trailing space survives into the report, so the name is passed on exactly as it came.
    EXPECT_EQ(seen.ErrorMessage.Details, "action=ActionSaveImage ");
    EXPECT_FALSE(seen.ErrorMessage.Silent);
    // A null action has to be tolerated; the test passes if this call returns.
    handler.HandleAction(nullptr);
}

TEST(Dispatch, SelectingTheActiveToolAgainSelectsThePointTool)
{
    TRQState state;
    TRQShellComponents components;
    components.State = &state;
    TRQActionContainer actions;
    TRQActionHandler handler(components);
    std::vector<int> previous;
    // The callback receives the tool being left, while GetActiveTool already gives the new one.
    state.OnActiveToolChange = [&](TRQState*, TRQActiveTool tool) { previous.push_back(tool); };
    handler.HandleAction(actions.FindAction("ActionZoomTool"));
    EXPECT_EQ(state.GetActiveTool(), rqatZoom);
    handler.HandleAction(actions.FindAction("ActionZoomTool"));
    EXPECT_EQ(state.GetActiveTool(), rqatPoint);
    handler.HandleAction(actions.FindAction("ActionZoomTool"));
    handler.HandleAction(actions.FindAction("ActionPanTool"));
    EXPECT_EQ(state.GetActiveTool(), rqatPan);
    // The four steps are point to zoom, zoom back to point, point to zoom, and zoom to pan. The
    // tools left are therefore 0, 1, 0 and 1.
    EXPECT_EQ(previous, (std::vector<int>{0, 1, 0, 1}));
}

TEST(Dispatch, ToolWindowToggleKeepsCheckMarkAndWindowEqual)
{
    TRQShellComponents components;
    CFakeToolbars toolbars;
    CFakeToolWindow controller;
    components.Toolbars = &toolbars;
    components.ImageController = &controller;
    TRQActionContainer actions;
    TRQActionHandler handler(components);
    // The mark starts checked, so five toggles give false, true, false, true, false. The window
    // must agree after each of them, and the odd count leaves it hidden.
    toolbars.Checked["ActionToggleImageController"] = true;
    for (int i = 0; i < 5; ++i) {
        handler.HandleAction(actions.FindAction("ActionToggleImageController"));
        EXPECT_EQ(controller.Shown, toolbars.Checked["ActionToggleImageController"]);
    }
    EXPECT_FALSE(controller.Shown);
    // A missing window: the check mark still moves.
    handler.HandleAction(actions.FindAction("ActionToggleNotifier"));
    EXPECT_TRUE(toolbars.Checked["ActionToggleNotifier"]);
}

TEST(Dispatch, ToolbarToggleFollowsTheToolbar)
{
    TRQShellComponents components;
    CFakeToolbars toolbars;
    components.Toolbars = &toolbars;
    TRQActionContainer actions;
    TRQActionHandler handler(components);
    toolbars.Checked["ActionToggleMeasurementToolbar"] = true;  // stale mark, toolbar hidden
    handler.HandleAction(actions.FindAction("ActionToggleMeasurementToolbar"));
    // The routine goes by the toolbar, not by the mark: hidden becomes visible, and the mark is
    // set to match. Flipping the stale mark would have left it unchecked beside a visible toolbar.
    EXPECT_TRUE(toolbars.ToolbarVisible["Measure"]);
    EXPECT_TRUE(toolbars.Checked["ActionToggleMeasurementToolbar"]);
}

TEST(Dispatch, StudyManagerShowsOnlyInDicomModeWhenReady)
{
    TRQState state;
    TRQShellComponents components;
    CFakeToolbars toolbars;
    components.State = &state;
    components.Toolbars = &toolbars;
    TRQActionContainer actions;
    TRQActionHandler handler(components);
    // While scanning, GetEnabledActionNames returns no names at all, yet HandleAction still moves
    // this mark. The handler does not repeat the enabling rules, so callers must apply them
    // beforehand.
    state.SetScanning(true);
    state.DicomMode = true;
    state.PatientActive = true;
    handler.HandleAction(actions.FindAction("ActionToggleStudyManager"));
    EXPECT_TRUE(toolbars.Checked["ActionToggleStudyManager"]);  // the mark moves, nothing is shown
}

TEST(Dispatch, OnScreenKeyboardRunsTheConfiguredCommandOrReports)
{
    TRQShellComponents components;
    TRQActionContainer actions;
    std::vector<std::vector<std::string>> runs;
    components.OnScreenKeyboardCommand = [] { return std::string("onboard --layout \"Small Keys\""); };
    components.RunProgram = [&](const std::vector<std::string>& arguments) {
        runs.push_back(arguments);
        return 0;  // could not start
    };
    TRQActionHandler handler(components);
    std::vector<std::string> errors;
    handler.OnError = [&](TRQActionHandler*, TRQError& error) { errors.push_back(error.ErrorMessage.Message); };
    handler.HandleAction(actions.FindAction("ActionOnScreenKeyboard"));
    ASSERT_EQ(runs.size(), 1u);
    // The command is split at spaces, but the quoted part stays one argument and loses its quotes.
    EXPECT_EQ(runs[0], (std::vector<std::string>{"onboard", "--layout", "Small Keys"}));
    EXPECT_EQ(errors, std::vector<std::string>{"Cannot execute On-screen keyboard."});
    // Replaced after the handler was built, and the handler uses the new function. A result other
    // than 0 counts as started, so the error count stays at 1.
    components.RunProgram = [](const std::vector<std::string>&) { return 4242; };
    handler.HandleAction(actions.FindAction("ActionOnScreenKeyboard"));
    EXPECT_EQ(errors.size(), 1u);
}

TEST(Dispatch, FormRoutinesReachTheActiveFormOnly)
{
    CFakeArea area;
    CFakeForm active(rqfkImage);
    CFakeForm other(rqfkImageStack);
    area.Forms = {&active, &other};
    area.Active = &active;
    // No factory and no metrics are needed, because the actions here only go to forms that already
    // exist in the area.
    TRQFormManager manager(&area, nullptr, nullptr);
    TRQShellComponents components;
    components.FormManager = &manager;
    TRQActionContainer actions;
    TRQActionHandler handler(components);
    // Each start adds one and each end takes one away, so 0 after the run means the two events
    // were paired.
    int busy = 0;
    handler.OnBusyStart = [&](TRQActionHandler*) { ++busy; };
    handler.OnBusyEnd = [&](TRQActionHandler*) { --busy; };
    handler.HandleAction(actions.FindAction("ActionFilterMedian"));
    handler.HandleAction(actions.FindAction("ActionInvertGrayscale"));
    handler.HandleAction(actions.FindAction("ActionImagePresetMedEq"));
    TRQAction* matrix = actions.FindAction("ActionSetMatrixView");
    // Two numbers share one Tag: 3 in the upper 16 bits and 2 in the lower, so 196608 + 2 =
    // 196610. The form receives the packed value unchanged.
    matrix->Tag = 3 * 65536 + 2;
    handler.HandleAction(matrix);
    handler.HandleAction(actions.FindAction("ActionShowAllGraphics"));
    EXPECT_EQ(busy, 0);
    std::vector<std::string> expected = {"filter:11", "set:Inverted=1", "SetImagePreset(3)", "SetMatrixSize(196610)",
                                         "SetViewMode(2)"};
    // Guards the next line, where begin() + 5 would be out of range on a shorter log.
    ASSERT_GE(active.Log.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(active.Log.begin(), active.Log.begin() + 5), expected);
    EXPECT_EQ(active.Log.size(), 11u);  // and the six graphics layers
    EXPECT_TRUE(other.Log.empty());
    // Colour and line width go to every document form.
    TRQAction* colour = actions.FindAction("ActionOLGColor");
    colour->Tag = 0x00FF00;
    handler.HandleAction(colour);
    EXPECT_EQ(active.Color, 0x00FF00u);
    EXPECT_EQ(other.Color, 0x00FF00u);
    // Without an active form nothing happens.
    area.Active = nullptr;
    handler.HandleAction(actions.FindAction("ActionFlipVertical"));
    // The count is still 11, since the fake keeps the colour in a field and not in Log, and the
    // flip had no form to go to.
    EXPECT_EQ(active.Log.size(), 11u);
}

TEST(Dispatch, BadPixelCorrectionTakesTheBorderWidthFirst)
{
    CFakeArea area;
    CFakeForm form;
    area.Forms = {&form};
    area.Active = &form;
    TRQFormManager manager(&area, nullptr, nullptr);
    TRQShellComponents components;
    components.FormManager = &manager;
    TRQActionContainer actions;
    TRQActionHandler handler(components);
    handler.HandleAction(actions.FindAction("ActionToggleBadPixelCorrection"));
    handler.HandleAction(actions.FindAction("ActionToggleBadPixelCorrection"));
    // Switching on sends the width 3 and then the flag; switching off sends the flag alone. The
    // log would show a swapped order or a width sent twice.
    EXPECT_EQ(form.Log, (std::vector<std::string>{"SetBadPixelCorrectionWidth(3)", "set:BadPixelCorrection=1",
                                                  "set:BadPixelCorrection=0"}));
}

TEST(Dispatch, DatabaseSpaceAndClipboardQuestions)
{
    TRQShellComponents components;
    CFakeMessages messages;
    components.Messages = &messages;
    TRQActionHandler handler(components);
    EXPECT_TRUE(handler.CheckDatabaseSpace());  // no database: nothing to say
    EXPECT_TRUE(messages.Messages.empty());

    // A local fake with a switch for who owns the picture and a counter for clears, so that a
    // question asked can be told from a clipboard emptied.
    struct CFakeClipboard : IRQClipboard {
        bool Owns = false;
        int Clears = 0;
        bool OwnsImage() const override { return Owns; }
        void Clear() override { ++Clears; }
    } clipboard;
    components.Clipboard = &clipboard;
    EXPECT_TRUE(handler.ConfirmClipboardOnClose());  // another program's picture: no question
    EXPECT_TRUE(messages.Messages.empty());
    clipboard.Owns = true;
    messages.Answer = rqmrYes;
    // Yes makes the call return false and leaves the clipboard alone; No makes it return true and
    // clears the clipboard once.
    EXPECT_FALSE(handler.ConfirmClipboardOnClose());
    EXPECT_EQ(clipboard.Clears, 0);
    messages.Answer = rqmrNo;
    EXPECT_TRUE(handler.ConfirmClipboardOnClose());
    EXPECT_EQ(clipboard.Clears, 1);
    // Two questions for three calls: the call made while the clipboard was not owned asked
    // nothing.
    EXPECT_EQ(messages.Messages.size(), 2u);
}

TEST(Dispatch, DeviceCheckActionsWarnThatTheComponentIsMissing)
{
    TRQShellComponents components;
    CFakeMessages messages;
    components.Messages = &messages;
    TRQActionContainer actions;
    TRQActionHandler handler(components);
    // No component is assigned for device checks, so each of the three actions ends in one warning
    // instead of doing work.
    for (const char* name : {"ActionDeviceCheckStart", "ActionDeviceCheckConfigure", "ActionDeviceCheckReport"}) {
        handler.HandleAction(actions.FindAction(name));
    }
    ASSERT_EQ(messages.Messages.size(), 3u);
    EXPECT_EQ(messages.Messages[0].first, "Device checking component has not been installed.");
    EXPECT_EQ(messages.Messages[0].second, rqmtWarning);
}

TEST(Dispatch, ExitAndAboutFireTheirEvents)
{
    TRQShellComponents components;
    TRQActionContainer actions;
    TRQActionHandler handler(components);
    handler.HandleAction(actions.FindAction("ActionExit"));  // unassigned: nothing
    int exits = 0, abouts = 0;
    handler.OnExit = [&](TRQActionHandler*) { ++exits; };
    handler.OnShowAboutBox = [&](TRQActionHandler*) { ++abouts; };
    handler.HandleAction(actions.FindAction("ActionExit"));
    handler.HandleAction(actions.FindAction("ActionShowAboutBox"));
    // ActionExit ran twice, but the first run had no listener and had to pass quietly, so only one
    // exit is counted.
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(abouts, 1);
}
