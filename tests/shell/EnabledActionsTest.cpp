/*
 * Checks which action names GetEnabledActionNames produces from a TRQEnabledActionsInput. The
 * result depends on the program state, the bit set of the active form, the image forms, the study
 * manager and a set of names whose component is missing. A starting or scanning program overrides
 * the rest and yields nothing, and names in the missing set stay out even where a rule would
 * enable them. Two helpers, one for tool windows and one for dialogs, fill that set from what has
 * been created.
 */
#include "shell/EnabledActions.h"
#include "shell/RQState.h"

#include "ShellFakes.h"

#include <gtest/gtest.h>

namespace {

// Only visibility and the set of usable buttons carry state here. The commands do nothing, because
// enabling asks the study manager questions and must not run its commands.
class CFakeStudyManager : public IRQStudyManager {
public:
    void SetVisible(bool visible) override { Shown = visible; }
    bool GetVisible() const override { return Shown; }
    bool HasUsableButton(Button button) const override { return Buttons.count(button) > 0; }
    void ActivateDefaultStudy() override {}
    std::string GetSelectedStudyGuid() const override { return ""; }
    void NewStudy() override {}
    void EditStudy(const std::string&) override {}
    void DeleteStudy(const std::string&) override {}
    void ActivateStudy(const std::string&) override {}
    void MoveStudy(const std::string&) override {}
    void EditColumns() override {}
    void RefreshStudies() override {}
    bool Shown = false;
    std::set<Button> Buttons;
};

TRQNameList Names(const TRQEnabledActionsInput& input)
{
    // Starts empty on each call, so no name can be left over from an earlier input.
    TRQNameList names;
    GetEnabledActionNames(input, names);
    return names;
}

}  // namespace

TEST(EnabledActions, NothingWhileStartingOrScanning)
{
    // 0 tries the starting state and 1 the scanning state, each on a fresh TRQState so that only
    // one of them is on.
    for (int flag : {0, 1}) {
        TRQState state;
        flag == 0 ? state.SetStarting(true) : state.SetScanning(true);
        TRQEnabledActionsInput input;
        input.State = &state;
        // Every form bit is set and three forms are open, so an empty result can only come from
        // the state.
        input.FormActions.set();
        input.ImageFormCount = 3;
        input.HasActiveImageForm = true;
        EXPECT_TRUE(Names(input).empty()) << flag;
    }
}

TEST(EnabledActions, Table)
{
    struct Row {
        const char* name;
        bool patient;
        bool dicom;
        int forms;
        bool active;
        // Names that must be enabled, followed by names that must not. A name in neither list is
        // not checked, so a row shows only what its state decides.
        std::set<std::string> in;
        std::set<std::string> out;
    };
    const Row rows[] = {
        {"idle", false, false, 0, false,
         {"ActionExit", "ActionOpenPatient", "ActionPointTool", "ActionShowAboutBox", "ActionMouseButtonSwap",
          "ActionToggleNavigator"},
         {"ActionPrint", "ActionCascadeWindows", "ActionStudyInfo", "ActionOpenImage", "ActionToggleStudyManager",
          "ActionStoreImage"}},
        {"forms", false, false, 2, true,
         {"ActionPrint", "ActionCascadeWindows", "ActionTileWindows", "ActionCloseWindows", "ActionMinimizeWindows",
          "ActionStudyInfo"},
         {"ActionOpenImage"}},
        {"patient", true, false, 0, false,
         {"ActionOpenImage", "ActionEditPatient", "ActionClosePatient", "ActionPatientInfo"},
         {"ActionEditSelectedStudy"}},
        {"dicom", false, true, 0, false, {"ActionToggleStudyManager"}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TRQState state;
        state.PatientActive = row.patient;
        state.DicomMode = row.dicom;
        TRQEnabledActionsInput input;
        input.State = &state;
        input.ImageFormCount = row.forms;
        input.HasActiveImageForm = row.active;
        TRQNameList names = Names(input);
        for (const std::string& name : row.in) {
            EXPECT_TRUE(names.count(name)) << name;
        }
        // The "forms" row shows here that two open forms do not enable ActionOpenImage; the
        // "patient" row gets it with no form at all.
        for (const std::string& name : row.out) {
            EXPECT_FALSE(names.count(name)) << name;
        }
    }
}

TEST(EnabledActions, FormActionsWithStoreNeverAndPointAlways)
{
    TRQState state;
    TRQEnabledActionsInput input;
    input.State = &state;
    input.FormActions.set(kFormActionStoreImage);
    input.FormActions.set(24);   // ActionFilterSharpening and its list action
    // One bit can stand for several names, so setting three bits besides the store bit has to
    // enable more than three names.
    input.FormActions.set(68);   // ActionImageStored and ActionImageNotStored
    input.FormActions.set(125);  // the four slice thicknesses
    TRQNameList names = Names(input);
    // The bit for storing is set above, yet the name is held back. ActionPointTool is the opposite
    // case: it is enabled although its bit, 72, was not set.
    EXPECT_FALSE(names.count("ActionStoreImage"));
    EXPECT_TRUE(names.count("ActionPointTool"));
    for (const char* name : {"ActionFilterSharpening", "ActionFilterAndChangeSharpening", "ActionImageStored",
                             "ActionImageNotStored", "ActionSliceSumThicknessMinimum",
                             "ActionSliceSumThicknessMaximum"}) {
        EXPECT_TRUE(names.count(name)) << name;
    }
    EXPECT_EQ(GetFormActionName(71), "ActionStoreImage");
    EXPECT_EQ(GetFormActionName(72), "ActionPointTool");
    // One past 125, the highest bit set above: an index without a name gives an empty string.
    EXPECT_EQ(GetFormActionName(126), "");
}

TEST(EnabledActions, StudyManagerButtonsCountOnlyWhenItShowsForAPatient)
{
    TRQState state;
    CFakeStudyManager manager;
    manager.Buttons = {IRQStudyManager::smbColumns, IRQStudyManager::smbEdit, IRQStudyManager::smbRefresh};
    TRQEnabledActionsInput input;
    input.State = &state;
    input.StudyManager = &manager;
    // First pass, with no active patient and the manager not yet reported visible: the columns
    // button counts already, the edit button does not.
    TRQNameList names = Names(input);
    EXPECT_TRUE(names.count("ActionEditStudyMngrColumns"));
    EXPECT_FALSE(names.count("ActionEditSelectedStudy"));
    state.PatientActive = true;
    input.StudyManagerVisible = true;
    names = Names(input);
    EXPECT_TRUE(names.count("ActionEditSelectedStudy"));
    EXPECT_TRUE(names.count("ActionRefreshStudyList"));
    // Its button is not in Buttons, so a visible manager and an active patient are not enough to
    // enable it.
    EXPECT_FALSE(names.count("ActionActivateSelectedStudy"));
}

// A toggle of a tool window the build does not create stays disabled, even
// where the rules would enable it; the toggles of created windows keep their
// rule.
TEST(EnabledActions, TogglesOfMissingToolWindowsStayDisabled)
{
    // Only the address matters: a non-null pointer tells the helper that the window was created.
    struct CWindow : IRQToolWindow {
        void SetVisible(bool) override {}
        bool GetVisible() const override { return false; }
    } window;
    CFakeStudyManager manager;
    TRQState state;
    // Needed for the study manager toggle, whose rule asks for DICOM mode. Without it the "all"
    // case could not tell a missing window from a rule that does not apply.
    state.DicomMode = true;
    const char* const toggles[] = {"ActionToggleImageController", "ActionToggleNavigator", "ActionToggleStatusView",
                                   "ActionToggleNotifier", "ActionToggleStudyManager"};
    struct Case {
        const char* name;
        // In the values below, the first two pointers stand for the image controller and the
        // navigator, and the last for the study manager. A null pointer means that the window was
        // not created.
        TRQToolWindowPresence windows;
        std::set<std::string> enabled;
    };
    const Case cases[] = {
        {"none created", {}, {}},
        {"image controller and navigator",
         {&window, &window, nullptr, nullptr, nullptr},
         {"ActionToggleImageController", "ActionToggleNavigator"}},
        {"all",
         {&window, &window, &window, &window, &manager},
         // The status view and the notifier have no enabling rule in the viewer.
         {"ActionToggleImageController", "ActionToggleNavigator", "ActionToggleStudyManager"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRQEnabledActionsInput input;
        input.State = &state;
        AddMissingToolWindowActions(c.windows, input.MissingComponentActions);
        const TRQNameList names = Names(input);
        for (const char* toggle : toggles) {
            EXPECT_EQ(names.count(toggle) > 0, c.enabled.count(toggle) > 0) << toggle;
        }
        // An action unrelated to the tool windows must survive in each case, so the missing set
        // takes out no more than it should.
        EXPECT_TRUE(names.count("ActionExit"));
    }
}

TEST(EnabledActions, ActionsOfMissingDialogsStayDisabled)
{
    TRQState state;
    TRQEnabledActionsInput base;
    base.State = &state;
    base.HasActiveImageForm = true;
    base.ImageFormCount = 1;
    base.FormActions.set();
    // The result with no missing components is the baseline; the cases below may only take names
    // away from it.
    const TRQNameList all = Names(base);
    // Without these two names in the baseline, finding them absent later would prove nothing about
    // the dialogs.
    ASSERT_TRUE(all.count("ActionPrint"));
    ASSERT_TRUE(all.count("ActionEditImageInfo"));
    struct Case {
        const char* name;
        TRQDialogPresence dialogs;
        std::set<std::string> disabled;
    };
    const Case cases[] = {
        {"none", {}, {"ActionPrint", "ActionPatientInfo", "ActionEditImageInfo", "ActionEditImageNotes"}},
        {"print dialog only", {true, false, false}, {"ActionPatientInfo", "ActionEditImageInfo", "ActionEditImageNotes"}},
        {"all", {true, true, true}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRQEnabledActionsInput input = base;
        AddMissingDialogActions(c.dialogs, input.MissingComponentActions);
        const TRQNameList names = Names(input);
        for (const char* action : {"ActionPrint", "ActionPatientInfo", "ActionEditImageInfo", "ActionEditImageNotes"}) {
            // Only what the form or state allows can be enabled at all.
            const bool allowed = all.count(action) > 0;
            // With only the print dialog present, ActionPrint is expected because the baseline has
            // it and the row does not disable it, while ActionEditImageInfo is expected to be
            // gone.
            EXPECT_EQ(names.count(action) > 0, allowed && c.disabled.count(action) == 0) << action;
        }
        // An action that is in no row's disabled list must come out as in the baseline, whether
        // that is enabled or not.
        EXPECT_TRUE(names.count("ActionOpenImage") == all.count("ActionOpenImage"));
    }
}
