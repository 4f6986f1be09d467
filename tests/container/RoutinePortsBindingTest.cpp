// The container's answers to the action routines: the hooks it binds and
// the component ports it hands over once the components exist.

#include "container/PatientHandlerPorts.h"
#include "container/RQComponentContainer.h"
#include "settings/AppInfo.h"
#include "shell/ShellFakes.h"

#include <gtest/gtest.h>

namespace {

// A patient editor component of the container.
class CEditorComponent : public IRQComponent, public IRQPatientEditor {
public:
    // The overrides do nothing, as the test is concerned only with which object the port points
    // to.
    void SetEditorMode(TRQPatientEditorMode) override {}
    void SetPatient(const CSafePtr<CPatient>&) override {}
    CSafePtr<CPatient> GetPatient() const override { return CSafePtr<CPatient>(); }
    bool Execute() override { return false; }
    bool ReleasePatient() override { return true; }
    bool GetSaved() const override { return false; }
    void SetReadOnly(bool) override {}
};

// A print dialog component.
class CPrintComponent : public IRQComponent, public IRQPrintDialog {
public:
    void SetPrintMode(int) override {}
    void Initialize() override {}
    bool AddImage(const TRQPrintBitmap&) override { return true; }
    void SetActiveImage(const std::string&) override {}
    bool Execute() override { return true; }
};

// An options component that names a launch file.
class CLaunchOptions : public IRQOptionsDialog {
public:
    void LoadSettings() override {}
    bool Execute(int) override { return false; }
    int GetModeSelection() const override { return 0; }
    void SetModeSelection(int) override {}
    bool GetHIPAAMode() const override { return false; }
    bool GetShowImageFolder() const override { return false; }
    int GetIgnoreImageBorderWidth() const override { return 0; }
    // The one answer the test reads: the path must come back unchanged through the GetLaunchFile
    // routine.
    std::string GetLaunchFile() const override { return "/srv/manual.pdf"; }
};

TEST(RoutinePortsBinding, TheHooksAreBoundAndTheComponentsJoinAsTheyAreMade)
{
    TRQComponentContainer container;
    // A reference and not a copy, so that components created further down show up in the same
    // ports.
    TRQRoutinePorts& routines = container.Components.Routines;
    EXPECT_TRUE(routines.UpdateStudyDateFromSeries);
    EXPECT_TRUE(routines.UpdateStudyStatusBar);
    EXPECT_TRUE(routines.StoreCapturedImage);
    EXPECT_EQ(routines.PatientEditor, nullptr);
    EXPECT_EQ(routines.PrintDialog, nullptr);
    // Without an options component there is no launch file.
    EXPECT_EQ(routines.GetLaunchFile(), "");

    container.Creators.PatientEditor = [](TRQComponentContainer&, const TRQComponentKeys&) {
        // The creator hands out the plain IRQComponent. Because the class also derives from
        // IRQPatientEditor, a dynamic_cast can cross from one base to the other, and the port
        // needs that second base.
        return std::unique_ptr<IRQComponent>(new CEditorComponent());
    };
    container.Creators.PrintDialog = [](TRQComponentContainer&, const TRQComponentKeys&) {
        return std::unique_ptr<IRQComponent>(new CPrintComponent());
    };
    container.Creators.OptionsDialog = [](TRQComponentContainer&, const TRQComponentKeys&) {
        return std::unique_ptr<IRQOptionsDialog>(new CLaunchOptions());
    };
    // Creators are run by these calls, so they have to be filled beforehand.
    container.CreatePatientEditor();
    container.CreatePrintDialog();
    container.CreateOptionsDialog();
    // Both sides would also be equal if both were null, which is why the next line asks for a real
    // pointer.
    EXPECT_EQ(routines.PatientEditor, dynamic_cast<IRQPatientEditor*>(container.GetPatientEditor()));
    EXPECT_NE(routines.PatientEditor, nullptr);
    EXPECT_NE(routines.PrintDialog, nullptr);
    // No creator was filled for the study editor, so its port is still empty although its
    // neighbours have joined.
    EXPECT_EQ(routines.StudyEditor, nullptr);
    // The same hook answered "" before the options component existed, so it has to ask for the
    // component at the time of the call.
    EXPECT_EQ(routines.GetLaunchFile(), "/srv/manual.pdf");
}

TEST(RoutinePortsBinding, EachBrandHasAFeedbackPageOfItsOwn)
{
    TRQComponentContainer container;
    // The argument selects the brand directly, so both pages can be checked in one run whichever
    // variant the program is.
    const std::string quentar = container.Components.Routines.GetFeedbackPage(true);
    const std::string requant = container.Components.Routines.GetFeedbackPage(false);
    // rfind with start position 0 can match only at index 0, which makes it a test for the prefix;
    // without a match it returns npos.
    EXPECT_EQ(quentar.rfind("https://", 0), 0u);
    EXPECT_EQ(requant.rfind("https://", 0), 0u);
    EXPECT_NE(quentar, requant);
    // The routine must agree with the program's own information, whichever value that has.
    EXPECT_EQ(container.Components.Routines.IsQuentarVariant(), GetRQAppInfo().IsQuentar);
}

}  // namespace
