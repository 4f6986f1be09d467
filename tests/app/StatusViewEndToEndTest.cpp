// The status view, which this edition's program does not create, installed
// in the real main window's container on the bundled samples: the
// container's patient activation brings the active patient's teeth and
// tooth-map type to it, the save-dialog handler hands its map type to the
// dialog and takes the dialog's choice back, and closing its window by hand
// clears the toggle's check mark.

#include "AppModalWatcher.h"
#include "AppTestFolders.h"
#include "EndToEndSteps.h"
#include "FormMain.h"
#include "ViewerComponents.h"

#include "container/RQComponentContainer.h"
#include "coretal/MessageSink.h"
#include "database/Patient.h"
#include "formats/FormatCommon.h"
#include "shell/FormDialogPorts.h"
#include "shell/ShellFakes.h"
#include "support/qt/QtTestSupport.h"

#if defined(QL_APP_WITH_PATIENTS)
#include "patients/qt/RQStatusViewForm.h"
#include "patients/qt/RQToothMap.h"
#endif

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <list>

namespace fs = std::filesystem;

#if defined(QL_APP_WITH_PATIENTS)

namespace {

// A save dialog that records the tooth-map type it was given and closes
// with the user's choice of the permanent chart.
class CChoosingSaveDialog : public IRQComponent, public IRQSaveDialogForm {
public:
    void SetMode(TRQSaveDialogMode) override {}
    void SetToothMapChild(bool child) override
    {
        Given = child ? 1 : 0;
        Child = child;
    }
    bool GetToothMapChild() const override { return Child; }
    void SetSeries(const CSafePtr<CImageSeries>&) override {}
    bool Execute() override
    {
        Child = ChoiceChild;
        return true;
    }
    bool GetChanged() const override { return false; }
    int Given = -1;
    bool Child = false;
    bool ChoiceChild = false;
};

}  // namespace

TEST(StatusViewEndToEnd, TheContainerDrivesAnInstalledStatusView)
{
    qttest::EnsureQtApplication();
    RegisterAllImageFormats();
    const fs::path images = apptest::SampleCopy("ql-statusview-");
    const fs::path program = apptest::ProgramFolder("ql-statusview-");
    CFakeMessages messages;
    // The viewer's components without the patient search, so that the start
    // opens no patient by itself; the test activates one.
    TFormMain form(apptest::MainFormOptions(program, images, messages, [](TRQComponentCreators& creators) {
        FillViewerCreators(creators);
        creators.PatientSearch = nullptr;
    }));
    ASSERT_TRUE(apptest::Started(form, {1000, 700}, &messages));
    TRQComponentContainer* container = form.GetContainer();
    ASSERT_NE(container->Components.PatientList, nullptr);
    EXPECT_EQ(container->Components.StatusView, nullptr);  // not created by this edition

    container->Creators.StatusView = [](TRQComponentContainer&, const TRQComponentKeys& keys) {
        return std::unique_ptr<IRQToolWindow>(MakeStatusView(keys.Path, "").release());
    };
    container->CreateStatusView();
    auto* view = dynamic_cast<TRQStatusView*>(container->Components.StatusView);
    ASSERT_NE(view, nullptr);
    view->SetVisible(true);
    view->SetChecked(11, true);  // left over from an earlier patient

    // Activating a patient with a deciduous chart: every tooth 11..86 is
    // set from the database (the folder database knows no teeth and says so)
    // and the chart turns deciduous.
    std::list<CSafePtr<CPatient>> patients;
    container->GetDatabase()->GetPatientList(patients);
    ASSERT_FALSE(patients.empty());
    CSafePtr<CPatient> patient = patients.front();
    patient->SetValue("toothmap_type", "deciduous");
    CRecordingMessageSink sink;
    IMessageSink* previous = SetMessageSink(&sink);
    container->Components.PatientList->AddPatient(patient, true);
    QApplication::processEvents();
    SetMessageSink(previous);
    EXPECT_FALSE(view->GetChecked(11));
    EXPECT_EQ(view->GetMapType(), rqmtChild);
    auto* window = dynamic_cast<TRQStatusViewForm*>(view->GetWindow());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->ToothMap()->GetMapType(), rqmtChild);
    EXPECT_FALSE(window->ToothMap()->GetChecked(11));
    bool refusalShown = false;
    for (const auto& message : sink.GetMessages()) {
        refusalShown = refusalShown || message.Text.find("GetPatientTeethNumbers") != std::string::npos;
    }
    EXPECT_TRUE(refusalShown);

    // The save dialog starts from the status view's chart and its choice
    // comes back to the status view.
    container->Creators.SaveDialog = [](TRQComponentContainer&, const TRQComponentKeys&) {
        return std::unique_ptr<IRQComponent>(new CChoosingSaveDialog());
    };
    container->CreateSaveDialog();
    auto* dialog = dynamic_cast<CChoosingSaveDialog*>(container->GetSaveDialog());
    ASSERT_NE(dialog, nullptr);
    bool changed = true;
    EXPECT_TRUE(container->RQFormManagerExecuteSaveDialog(sdmSave, CSafePtr<CImageSeries>(), changed));
    EXPECT_EQ(dialog->Given, 1);
    EXPECT_FALSE(changed);
    EXPECT_EQ(view->GetMapType(), rqmtAdult);
    EXPECT_EQ(window->ToothMap()->GetMapType(), rqmtAdult);

    // The form manager's refresh sets the teeth of the range again.
    view->SetChecked(48, true);
    container->RQFormManagerUpdateStatusView();
    EXPECT_FALSE(view->GetChecked(48));

    // Closed by hand: the toggle follows.
    IRQToolbarContainer* toolbars = container->Components.Toolbars;
    ASSERT_NE(toolbars, nullptr);
    toolbars->SetActionCheck("ActionToggleStatusView", true);
    window->close();
    EXPECT_FALSE(view->GetVisible());
    EXPECT_FALSE(toolbars->GetActionCheck("ActionToggleStatusView"));
    form.close();
}

#endif
