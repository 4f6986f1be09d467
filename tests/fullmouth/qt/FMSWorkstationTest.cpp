// The capture workstation's full-mouth path end to end through the
// component container: a database that serves templates, the capture
// template dialogs made by the container's creators, the intraoral capture
// start of the action handler, and a simulated capture source whose images
// the container hands to the series window. Beside it the viewer, whose
// folder database serves no templates: no template dialog, no template
// list asked for.

#include "fullmouth/qt/RQFMSForm.h"

#if defined(QL_DOCUMENTS_HAVE_SHELL_PORT)

#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QPointer>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "container/RQComponentContainer.h"
#include "documents/DocumentMessages.h"
#include "documents/FormActions.h"
#include "fullmouth/qt/CaptureTemplateCreators.h"
#include "fullmouth/qt/IntraCaptureDialog.h"
#include "fullmouth/qt/TemplateSelectDialog.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/ImageEnums.h"
#include "metadata/ImageInfo.h"
#include "metadata/TempData.h"
#include "shell/RQActionHandler.h"
#include "shell/ShellFakes.h"
#include "shell/PatientPorts.h"
#include "shell/RQState.h"
#include "support/database/SampleData.h"
#include "support/qt/QtTestSupport.h"
#include "view/qt/UberImage.h"

namespace {

// Fills the frame with a ramp that depends on the seed, so images made with different small seeds
// differ in content. The modulus keeps each value in 0..4095: with seed 3, pixel 1365 holds 4095
// and pixel 1366 wraps from 4098 to 2.
CSafePtr<CImage> MakeWorkstationImage(unsigned seed, bool intraoral = false)
{
    CSafePtr<CImage> image(new CImage(64, 48, 12, 2, 1));
    std::vector<std::uint16_t> pixels(64 * 48);
    for (unsigned i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint16_t>((i * seed) % 4096);
    image->WriteFramePixels(0, pixels.data(), pixels.size(), 0);
    image->orientation = 7;
    // The modality stays unset unless the caller asks for it, which gives the filter test an image
    // whose device model is unknown.
    if (intraoral)
        SetImageModality(image->info, rqitIntra);  // a device model follows from it
    return image;
}

// Builds the template as XML text and parses it into the new object. Slots stand side by side
// without overlap: each is 0.25 wide and starts 0.3 after the one before, so slot 1 spans -0.95 to
// -0.70 and slot 2 starts at -0.65.
CSafePtr<CFMSTemplate> MakeWorkstationTemplate(const std::string& name, int intraSlots, const std::vector<int>& orientations = {})
{
    CSafePtr<CFMSTemplate> templ(new CFMSTemplate());
    std::string xml = "<full_mouth_series_template><Attribute name=\"template_name\">" + name +
                      "</Attribute><Attribute name=\"slot_count\">" + std::to_string(intraSlots) + "</Attribute>";
    for (int k = 0; k < intraSlots; ++k) {
        // Slot indexes in the XML count from 1 while k counts from 0. The orientation list may be
        // shorter than the slot count; slots beyond its end get no orientation attribute at all,
        // not a zero.
        xml += "<slot index=\"" + std::to_string(k + 1) +
               "\">" +
               (static_cast<std::size_t>(k) < orientations.size()
                    ? "<Attribute name=\"orientation\">" + std::to_string(orientations[static_cast<std::size_t>(k)]) +
                          "</Attribute>"
                    : std::string()) +
               "<Attribute name=\"type\">intraoral</Attribute><Attribute name=\"left\">" +
               std::to_string(-0.95 + 0.3 * k) +
               "</Attribute><Attribute name=\"width\">0.25</Attribute><Attribute name=\"height\">0.4</Attribute></slot>";
    }
    xml += "</full_mouth_series_template>";
    templ->GetXmlPtr()->ParseXml(xml, false);
    return templ;
}

// Stands in for the database by serving preset lists and logging what is asked of it. Tests fill
// Templates and Stored, let the container work, then read Asked and Calls through the raw pointer
// kept in Workstation.
class CTemplateDatabase : public TRQLiteDatabase {
public:
    bool GetTemplates(std::list<CSafePtr<CFMSTemplate>>& list) override
    {
        // Counts requests, not templates, so the viewer test can tell that no list was requested
        // even though templates were there to serve.
        ++Asked;
        // Replaces what the caller's list held, so a repeated request does not double the entries.
        // The handles refer to the objects in Templates, which lets a test compare a chosen
        // template by address.
        list.assign(Templates.begin(), Templates.end());
        return true;
    }
    bool SaveTemplate(CSafePtr<CFMSTemplate>& templ) override
    {
        // Appends without comparing GUIDs; the next GetTemplates call then serves the addition as
        // well.
        Templates.push_back(templ);
        return true;
    }
    bool IsConnected() override { return true; }
    // Stored slot series and moves to another study.
    bool GetSeriesByGuid(std::string guid, CSafePtr<CImageSeries>& series) override
    {
        // Clearing the result first makes a miss come back as null and false, whatever the caller
        // passed in. The loop runs to the end, so if two stored series shared a GUID the later one
        // would be returned.
        series.Reset();
        for (const CSafePtr<CImageSeries>& stored : Stored)
            if (stored->GetGuid().GetString() == guid)
                series = stored;
        return series.Get() != nullptr;
    }
    // Locking and unlocking both succeed without keeping any state, so a test cannot learn from
    // this fake whether a series is locked.
    bool LockFMS(CSafePtr<CFMSeries>) override { return true; }
    bool UnlockFMS(CSafePtr<CFMSeries>) override { return true; }
    bool TransferSeries(CSafePtr<CImageSeries> series, CSafePtr<CStudy> target) override
    {
        // One string holds the operation, the series GUID and the target study's GUID, so a test
        // can compare the whole move at once. The order of entries in Calls is the order of the
        // moves.
        Calls.push_back("TransferSeries:" + series->GetGuid().GetString() + ">" + target->GetGuid().GetString());
        // The series itself takes the new study's GUID, as after a real move, so later code that
        // reads study_guid sees it in the target study.
        series->SetInfoValue("study_guid", target->GetGuid().GetString());
        return true;
    }
    bool TransferFMS(CSafePtr<CFMSeries> series, CSafePtr<CStudy> target) override
    {
        // Logs the move and leaves the record as it is. The drag test's check that the form
        // reports the target study therefore rests on the code that calls this method, not on this
        // fake.
        Calls.push_back("TransferFMS:" + series->GetGuid().GetString() + ">" + target->GetGuid().GetString());
        return true;
    }
    std::vector<CSafePtr<CFMSTemplate>> Templates;
    std::vector<CSafePtr<CImageSeries>> Stored;
    std::vector<std::string> Calls;
    int Asked = 0;
};

// The device-model settings: the automatic operations of every model.
class COptions : public IRQOptionsDialog {
public:
    void LoadSettings() override {}
    bool Execute(int) override { return false; }
    int GetModeSelection() const override { return 0; }
    void SetModeSelection(int) override {}
    bool GetHIPAAMode() const override { return false; }
    bool GetShowImageFolder() const override { return false; }
    int GetIgnoreImageBorderWidth() const override { return 0; }
    // The model argument is ignored here and below, so all device models share the one list that
    // the test has set.
    int GetAutoOperationCount(int) const override { return static_cast<int>(Operations.size()); }
    // The index is not checked; a caller has to stay below the count returned above.
    int GetAutoOperation(int, int index) const override { return Operations[static_cast<std::size_t>(index)]; }
    // Tests replace this list between captures. The dialog object stays the same, so the new list
    // counts from the next query on.
    std::vector<int> Operations;
};

// The study manager: the container answers its drag events.
class CStudies : public IRQStudyManager, public IRQStudyManagerStudies, public IRQStudyManagerEvents {
public:
    // The methods from here on give empty or refusing answers. GetStudy and GetDefaultStudy return
    // false without touching their output, which is why tests that open a stored series set
    // OnGetStudy on the form manager themselves.
    void SetVisible(bool) override {}
    bool GetVisible() const override { return false; }
    bool HasUsableButton(Button) const override { return false; }
    void ActivateDefaultStudy() override {}
    std::string GetSelectedStudyGuid() const override { return ""; }
    void NewStudy() override {}
    void EditStudy(const std::string&) override {}
    void DeleteStudy(const std::string&) override {}
    void ActivateStudy(const std::string&) override {}
    void MoveStudy(const std::string&) override {}
    void EditColumns() override {}
    void RefreshStudies() override {}
    void SetPatient(const CSafePtr<CPatient>&) override {}
    void ReleasePatient() override {}
    void UpdateAllStudyStatuses() override {}
    // Keeps one entry for each call, duplicates included, so a test can see both which studies
    // were refreshed and how often.
    void UpdateStudyStatus(const std::string& guid) override { Updated.push_back(guid); }
    bool GetStudy(const std::string&, CSafePtr<CStudy>&) override { return false; }
    bool GetDefaultStudy(CSafePtr<CStudy>&) override { return false; }
    std::string GetActiveStudyGuid() const override { return ""; }
    bool GetActiveStudyReadOnly() const override { return false; }
    void UpdateStudy(const CSafePtr<CStudy>&, bool) override {}
    std::vector<std::string> Updated;
};

// A dragged control: the item it stands for, and the owner chain to its
// window.
struct CDragged : IRQOwnedComponent {
    // The next link towards the window. In the drag test the control has no form itself; its owner
    // does, so the form has to be found by following this link.
    const IRQOwnedComponent* Owner = nullptr;
    IRQDocumentForm* Form = nullptr;
    // An untyped address that is matched by identity. Whoever sets it has to convert from the same
    // base type as the code that compares it, which is why the test casts to QObject first.
    const void* Item = nullptr;
    const IRQOwnedComponent* GetOwner() const override { return Owner; }
    IRQDocumentForm* AsDocumentForm() const override { return Form; }
    const void* GetItem() const override { return Item; }
};

// Holds borrowed form pointers in the order they were opened. The factory appends the forms it
// makes, and a test may append one of its own as long as it takes it out again.
class CArea : public IRQDocumentArea {
public:
    int GetChildCount() const override { return static_cast<int>(Forms.size()); }
    IRQDocumentForm* GetChildForm(int index) const override { return Forms[static_cast<std::size_t>(index)]; }
    // The form added last counts as active, and ActivateChild below does not change that: it
    // records the request and leaves the order alone.
    IRQDocumentForm* GetActiveForm() const override { return Forms.empty() ? nullptr : Forms.back(); }
    void ActivateChild(IRQDocumentForm* form) override { Activated.push_back(form); }
    // Kept apart from Activated so a test can check that a window was both restored and brought to
    // the front.
    void RestoreChild(IRQDocumentForm* form) override { Restored.push_back(form); }
    int GetClientWidth() const override { return 1200; }
    int GetClientHeight() const override { return 800; }
    void Update() override {}
    std::vector<IRQDocumentForm*> Forms;
    std::vector<IRQDocumentForm*> Activated, Restored;
};

// Makes real series forms and owns them until its destructor runs. The area gets the same pointers
// without ownership and has to outlive the factory, which holds it by reference.
class CFactory : public IRQDocumentFormFactory {
public:
    explicit CFactory(CArea& area) : Area(area) {}
    ~CFactory() override
    {
        // The guarded pointer turns null when a form was already deleted elsewhere, and deleting
        // null does nothing, so no form is deleted twice.
        for (QPointer<TRQFMSForm>& form : Made)
            delete form.data();
    }
    IRQDocumentForm* CreateForm(TRQFormKind kind) override
    {
        // Other window kinds are refused with null, so a test that needs an image window supplies
        // a fake form itself.
        if (kind != rqfkFMS)
            return nullptr;
        auto* form = new TRQFMSForm();
        // With this attribute off, closing a form leaves the object alive. Tests can go on asking
        // it, and the destructor above deletes it.
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        Made.emplace_back(form);
        Area.Forms.push_back(form);
        return form;
    }
    // Forms made here are not put on the screen by this call.
    void ShowForm(IRQDocumentForm*) override {}
    CArea& Area;
    std::vector<QPointer<TRQFMSForm>> Made;
};

class CPatients : public IRQPatientList {
public:
    // A single place for a patient: adding another replaces the one before.
    void AddPatient(const CSafePtr<CPatient>& patient, bool) override { Patient = patient; }
    int GetPatientCount() const override { return Patient.Get() ? 1 : 0; }
    CSafePtr<CPatient> GetActivePatient() const override { return Patient; }
    bool CloseAllPatients() override { return true; }
    bool ClosePatient(const std::string&) override { return true; }
    void SetVisible(bool) override {}
    CSafePtr<CPatient> Patient;
};

class CMessages : public IRQMessageDialogs {
public:
    // Returns at once with the preset answer instead of waiting for a user. A test sets Answer
    // before the step that asks.
    int ShowMessageDialog(const std::string& text, TRQMsgDlgType, TRQMsgDlgButtons) override
    {
        Texts.push_back(text);
        return Answer;
    }
    // Errors land in the same list as questions, so a check on the number of texts also catches an
    // unexpected error.
    void ShowErrorDialog(const TRQError& error) override { Texts.push_back(error.ErrorMessage.Message); }
    std::vector<std::string> Texts;
    int Answer = rqmrYes;
};

// The simulated capture source: started through the capture facade, it
// delivers its images through the container.
class CCaptureSource : public IRQImageCapture {
public:
    // Logs the device kind and reports success, so the caller goes on as if a device had started.
    // No image arrives until the test calls Deliver.
    bool StartCapture(int deviceKind) override
    {
        Started.push_back(deviceKind);
        return true;
    }
    bool EndCapture() override { return true; }
    bool RunDeviceTool(int, const std::string&) override { return false; }
    void SetDeviceKindEnabled(int, unsigned char) override {}
    // Takes the orientation code of the current capture slot. The list keeps the whole sequence,
    // and its last entry belongs to the slot that waits now.
    void SetRegion(int region) override { Regions.push_back(region); }
    bool IsDeviceKindAvailable(int) const override { return true; }
    bool IsSourceReady(int) const override { return true; }
    bool PerformDeviceOperation(const TRQDeviceOperationPtr&) override { return false; }
    std::string GetSourceText(int) const override { return "Simulated"; }

    // Plays the moment a device has finished an exposure. On success guid receives the GUID of the
    // new series; when no slot takes the image the result is false and guid stays empty. The image
    // is made without a modality, so no device model follows from it.
    bool Deliver(TRQComponentContainer& container, int source, unsigned seed, std::string& guid)
    {
        return container.HandCapturedImage(source, MakeWorkstationImage(seed), guid);
    }
    std::vector<int> Started;
    std::vector<int> Regions;
};

// The import dialog: records the options it was preset to and puts an
// image into the series it is given, unless the user cancels.
class CImportFiles : public IRQFileManager {
public:
    bool Export(const std::string&, TRQExportParams, const CSafePtr<CPatient>&, const CSafePtr<CStudy>&,
                const CSafePtr<CImageSeries>&, const CSafePtr<CImage>&) override
    {
        return false;
    }
    bool SelectExportFile(TRQExportParams&) override { return false; }
    void SetPatient(const CSafePtr<CPatient>&) override {}
    void SetStudy(const CSafePtr<CStudy>&) override {}
    void ReleasePatient() override {}
    void SetWindowImage(const CSafePtr<CImage>&) override {}
    void SetTeethNumbers(bool) override {}
    bool ExportWithDialog(int, const CSafePtr<CImage>&, const CSafePtr<CImageSeries>&, const CSafePtr<CStudy>&,
                          const CSafePtr<CPatient>&) override
    {
        return false;
    }
    bool ImportWithDialog(int options, const CSafePtr<CImageSeries>& series) override
    {
        // Recorded before the cancel check, so a cancelled import still shows which options it was
        // called with.
        Options.push_back(options);
        if (Cancel || !series.Get()) {
            return false;
        }
        // The list has already grown by this call, so the seed is 8 for the first import and 9 for
        // the second, and successive images differ.
        series->AddImage(MakeWorkstationImage(static_cast<unsigned>(7 + Options.size())));
        return true;
    }
    bool QuickExport(const std::vector<TRQQuickExportImageFormInfo>&) override { return false; }
    bool DICOMExport(const CSafePtr<CPatient>&, const CSafePtr<CStudy>&, const CSafePtr<CImageSeries>&) override
    {
        return false;
    }
    std::vector<int> Options;
    bool Cancel = false;
};

// A member of this type makes the Qt application exist before the members declared after it are
// built, since widgets cannot be created without one.
struct TWorkstationApplicationFirst {
    TWorkstationApplicationFirst() { qttest::EnsureQtApplication(); }
};

// Wires one complete workstation or viewer. Member order matters because destruction runs
// backwards: the handler goes before the container whose Components it was made from, and the
// factory deletes its forms before the area they are listed in goes.
struct Workstation {
    TWorkstationApplicationFirst application;
    CArea area;
    CFactory factory{area};
    CMessages messages;
    CPatients patients;
    // This pointer and the three after it look into objects that the container owns. They are set
    // during construction and are valid as long as the container keeps those objects.
    CTemplateDatabase* database = nullptr;
    CCaptureSource* capture = nullptr;
    COptions* options = nullptr;
    CStudies* studies = nullptr;
    CSafePtr<CStudy> study;
    TRQComponentContainer container;
    std::unique_ptr<TRQActionHandler> handler;
    std::vector<std::string> errors;

    // The order of the steps counts: creators are set before the call that runs them, and the
    // handler is made last, once the components it works on are in place. Passing false leaves out
    // the template creators and so gives the viewer.
    explicit Workstation(bool withTemplateDialogs)
    {
        // This is a second message channel beside CMessages, shared by the whole process. It
        // answers No where CMessages answers Yes by default, and both write to the same list of
        // texts.
        docmsg::SetMessageFunction([this](const std::string& text, int, int) {
            messages.Texts.push_back(text);
            return docmsg::ResultNo;
        });
        patients.Patient = dbsample::MakePatient("Aino", "Virtanen", "P-1", "1983-01-25", "female");
        study = dbsample::MakeStudy(patients.Patient, "2024-05-06", "Full-mouth status");
        auto db = std::make_unique<CTemplateDatabase>();
        // The plain pointer is taken before the unique pointer is moved into the container;
        // afterwards db is null.
        database = db.get();
        // Tests rely on this order: the list shows Three before Two, and Templates[1] is the one
        // with two slots.
        database->Templates = {MakeWorkstationTemplate("Three", 3), MakeWorkstationTemplate("Two", 2)};
        container.SetDatabase(std::move(db));
        container.SetState(std::make_unique<TRQState>());
        auto source = std::make_unique<CCaptureSource>();
        capture = source.get();
        container.SetImageCapture(std::move(source));
        container.SetMessageDialogs(&messages);
        container.Components.PatientList = &patients;
        // Reads the member at each call, so a study assigned later is picked up.
        container.Components.GetActiveStudy = [this] { return study; };
        // The dialogs keep their window places in a settings file of a
        // folder of their own, not in the working folder.
        char folder[] = "/tmp/fms-workstation-XXXXXX";
        // mkdtemp writes the unique name over the XXXXXX, so folder has to be a writable array and
        // not a pointer to a literal. When it fails it returns null and the container keeps the
        // settings path it had.
        if (mkdtemp(folder))
            container.SettingsPath = std::string(folder) + "/settings.xml\\Settings\\";
        // Has to come before CreateCaptureTemplateDialogs below. Without these creators that call
        // leaves both dialog components null, which is what the viewer test checks.
        if (withTemplateDialogs) {
            SetCaptureTemplateCreators(container.Creators);
        }
        // The creator notes the address of the dialog before ownership passes on; the call to
        // CreateOptionsDialog then runs it and so sets options.
        container.Creators.OptionsDialog = [this](TRQComponentContainer&, const TRQComponentKeys&) {
            auto made = std::make_unique<COptions>();
            options = made.get();
            return made;
        };
        container.CreateOptionsDialog();
        // The pointer is kept as CStudies, not as the interface that is returned, so tests can
        // reach the drag events and the Updated list.
        container.Creators.StudyManager = [this](TRQComponentContainer&, const TRQComponentKeys&) {
            auto made = std::make_unique<CStudies>();
            studies = made.get();
            return std::unique_ptr<IRQStudyManager>(std::move(made));
        };
        container.CreateStudyManager();
        container.CreateFormManager(&area, &factory, nullptr);
        // Grants each lock directly, so opening a series does not depend on a lock being obtained
        // elsewhere.
        container.GetFormManager()->OnLockFMS = [](bool& result, const CSafePtr<CFMSeries>&) { result = true; };
        container.CreateCaptureTemplateDialogs();
        // Works on the container's own Components, so the commands that tests run through the
        // handler reach the fakes set above.
        handler = std::make_unique<TRQActionHandler>(container.Components);
        handler->OnError = [this](TRQActionHandler*, TRQError& error) { errors.push_back(error.ErrorMessage.Message); };
    }
    // The message function holds a pointer to this object and would outlive it; clearing it keeps
    // a later message from reaching a destroyed list.
    ~Workstation() { docmsg::SetMessageFunction(nullptr); }

    // The newest form, or null when none was made or when that form has been deleted since.
    TRQFMSForm* SeriesForm() const { return factory.Made.empty() ? nullptr : factory.Made.back().data(); }
    // Null in the viewer, where the component is null, and also if the component were of another
    // type; tests check the result before using it.
    TRQIntraCaptureDialog* IntraDialog() const
    {
        return dynamic_cast<TRQIntraCaptureDialog*>(container.Components.IntraCaptureDialog);
    }
};

}  // namespace

// The database is given its two templates here too, so a count of zero means nobody asked, not
// that there was nothing to serve.
TEST(FMSWorkstation, ViewerWithoutTemplateDialogsNeverAsksForTemplates)
{
    Workstation viewer(false);
    EXPECT_EQ(viewer.container.Components.IntraCaptureDialog, nullptr);
    EXPECT_EQ(viewer.container.Components.TemplateSelectDialog, nullptr);
    // The form manager has no callback for the list, so a series window cannot fetch templates
    // through it either.
    EXPECT_FALSE(static_cast<bool>(viewer.container.GetFormManager()->OnGetTemplateList));
    viewer.handler->ExecuteEditTemplate();  // nothing to run
    EXPECT_EQ(viewer.database->Asked, 0);
    EXPECT_TRUE(viewer.messages.Texts.empty());
}

TEST(FMSWorkstation, EditTemplateRunsTheSelectDialogOverTheDatabase)
{
    Workstation w(true);
    auto* dialog = dynamic_cast<TRQTemplateSelectDialog*>(w.container.Components.TemplateSelectDialog);
    ASSERT_NE(dialog, nullptr);
    std::vector<std::string> names;
    // Runs when the selector form is shown: it reads the entries and then closes the form itself,
    // which stands in for the user.
    dialog->OnFormShown = [&](TRQTemplateSelectForm* form) {
        QListWidget* list = form->Selector()->List();
        for (int i = 0; i < list->count(); ++i)
            names.push_back(list->item(i)->text().toStdString());
        form->done(QDialog::Accepted);
    };
    w.handler->ExecuteEditTemplate();
    EXPECT_GE(w.database->Asked, 1);
    // Stops the test before size minus 2 could wrap around as an unsigned number. The checks look
    // at the last two entries, so the list may hold others ahead of the database's templates.
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[names.size() - 2], "Three");
    EXPECT_EQ(names.back(), "Two");
}

// Runs three rounds on one window: a new series from a template, a continued series, and a full
// series. Each round needs the state the one before left behind, so the steps cannot be reordered.
TEST(FMSWorkstation, IntraoralCaptureFillsTheChosenTemplateAndContinuesTheActiveSeries)
{
    Workstation w(true);
    TRQIntraCaptureDialog* dialog = w.IntraDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(static_cast<bool>(w.container.GetFormManager()->OnGetTemplateList));

    // The stored default ("Two") chosen without asking: no series is active.
    dialog->AutoSelectDefault = true;
    // The middle value is the GUID of the template to pick. It is read from the template itself,
    // so the choice does not depend on its name or its place in the list.
    dialog->DefaultTemplate = {icfTemplate, w.database->Templates[1]->GetGuid().GetString(), 7};
    ASSERT_TRUE(dialog->Execute());
    // Compares addresses: the dialog hands out the database's own template object.
    EXPECT_EQ(dialog->GetSelectedTemplate().Get(), w.database->Templates[1].Get());

    w.handler->StartIntraCapture(1);
    TRQFMSForm* form = w.SeriesForm();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(w.errors.empty()) << (w.errors.empty() ? "" : w.errors[0]);
    EXPECT_EQ(form->SeriesView()->Template()->GetSlotCount(), 2);
    EXPECT_EQ(form->TemplateCombo()->count(), 2);  // the database's templates
    EXPECT_TRUE(form->IsCaptureActive());
    EXPECT_EQ(w.capture->Started, std::vector<int>{1});
    EXPECT_EQ(dialog->GetSelectedTemplate().Get(), nullptr);  // released after the start

    // The source's first image goes into slot 1 as a new unsaved series.
    std::string first;
    // Goes through the container, not straight to the form, so the container has to find the
    // capturing window by itself.
    ASSERT_TRUE(w.capture->Deliver(w.container, rqcsZORV, 3, first));
    EXPECT_TRUE(form->ShowsItem(first));
    CSafePtr<CImageSeries> series = form->GetSeriesByGuid(first);
    ASSERT_NE(series.Get(), nullptr);
    EXPECT_EQ(GetSeriesSaveStatus(series->GetInfo()), rqsvUnsaved);
    EXPECT_EQ(GetSeriesReceivedFrom(series->GetInfo()), rqcsZORV);
    EXPECT_EQ(series->GetInfoValue("study_guid"), w.study->GetGuid().GetString());
    EXPECT_EQ(form->SeriesView()->GetImageCount(), 1);
    // The next empty intraoral slot waits for the next exposure.
    EXPECT_EQ(form->GetCaptureSlotIndex(), 2);

    // The selector offers to continue the active series with an empty slot.
    bool offered = false;
    dialog->AutoSelectDefault = false;
    dialog->OnFormShown = [&](TRQIntraCaptureForm* selection) {
        QListWidget* list = selection->Selector()->List();
        offered = list->count() > 0 && list->item(0)->text() == "Continue Active FMS";
        // Clicking the button ends the dialog with the continue format, as a user would, so
        // Execute below returns true.
        selection->ContinueButton()->click();
    };
    ASSERT_TRUE(dialog->Execute());
    EXPECT_TRUE(offered);
    EXPECT_EQ(dialog->SelectedFormat, icfContinue);

    // The capture start goes on in the same window (the user answers Yes).
    form->StopCapture();
    w.messages.Answer = rqmrYes;
    w.handler->StartIntraCapture(1);
    // Still one form made, so the start went back to the existing window and opened no second one.
    EXPECT_EQ(w.factory.Made.size(), 1u);
    EXPECT_TRUE(form->IsCaptureActive());
    std::string second;
    // A different source code than the first image had: the series accepts images from both, and
    // this one fills the last of the two slots.
    ASSERT_TRUE(w.capture->Deliver(w.container, rqcsTWAIN, 4, second));
    EXPECT_NE(second, first);
    EXPECT_EQ(form->SeriesView()->GetImageCount(), 2);
    EXPECT_FALSE(form->HasEmptySlot());
    // Every slot filled: nothing takes the next image.
    std::string third;
    EXPECT_FALSE(w.capture->Deliver(w.container, rqcsTWAIN, 5, third));
    EXPECT_EQ(third, "");

    // With the series full there is nothing to continue.
    offered = true;
    // The flag was set to true just before, so the check for false at the end also proves that
    // this hook ran.
    dialog->OnFormShown = [&](TRQIntraCaptureForm* selection) {
        QListWidget* list = selection->Selector()->List();
        offered = list->count() > 0 && list->item(0)->text() == "Continue Active FMS";
        selection->reject();
    };
    EXPECT_FALSE(dialog->Execute());
    EXPECT_FALSE(offered);
}

// How many filter steps the slot view of the series can take back.
int UndoSteps(TRQFMSForm& form, const std::string& guid)
{
    // Counts by undoing, so the image has lost its filters afterwards and a second call would give
    // 0.
    CSafePtr<CImageSeries> series;
    TRQUberImage* view = nullptr;
    // Minus one means no view shows the series, which keeps that failure apart from a shown image
    // without filters, which gives 0.
    if (!form.SeriesView()->FindSeries(guid, series, view) || !view)
        return -1;
    int steps = 0;
    // The first Undo that fails ends the count: two filters give true, true, false and so 2. The
    // limit of 10 ends the loop even if Undo kept succeeding.
    while (steps < 10 && view->Undo())
        ++steps;
    return steps;
}

// Follows the capture slot from 1 to 2 by an exposure and then to 3 by a click, and compares the
// last code handed to the source each time: 2, then 7 for the stored 9, then 5.
TEST(FMSWorkstation, EveryCaptureSlotHandsItsOrientationToTheCaptureSource)
{
    Workstation w(true);
    // Slot 2 stores a code outside 0..7: it is drawn and captured as 7.
    w.database->Templates = {MakeWorkstationTemplate("Turned", 3, {2, 9, 5})};
    TRQIntraCaptureDialog* dialog = w.IntraDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->AutoSelectDefault = true;
    dialog->DefaultTemplate = {icfTemplate, w.database->Templates[0]->GetGuid().GetString(), 7};
    ASSERT_TRUE(dialog->Execute());
    w.handler->StartIntraCapture(1);
    TRQFMSForm* form = w.SeriesForm();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(form->IsCaptureActive());
    ASSERT_FALSE(w.capture->Regions.empty());
    // Looks at the last entry only, so the test does not depend on how often the start hands the
    // region over.
    EXPECT_EQ(w.capture->Regions.back(), 2);  // slot 1

    std::string first;
    ASSERT_TRUE(w.capture->Deliver(w.container, rqcsZORV, 3, first));
    EXPECT_EQ(form->GetCaptureSlotIndex(), 2);
    EXPECT_EQ(w.capture->Regions.back(), 7);

    // A click on the empty third slot makes it the capture slot.
    form->HandleSelectEmptyImageSlot(form->SeriesView()->GetSlot(3), 3);
    EXPECT_EQ(form->GetCaptureSlotIndex(), 3);
    EXPECT_EQ(w.capture->Regions.back(), 5);
    // A filled slot is no capture slot, and hands nothing over.
    const std::size_t handed = w.capture->Regions.size();
    // The number of calls was noted just before, so handing the same code over once more would
    // also be noticed.
    form->HandleSelectEmptyImageSlot(form->SeriesView()->GetSlot(1), 1);
    EXPECT_EQ(form->GetCaptureSlotIndex(), 3);
    EXPECT_EQ(w.capture->Regions.size(), handed);
}

TEST(FMSWorkstation, CapturedImagesGetTheAutomaticFiltersOfTheirDeviceModel)
{
    Workstation w(true);
    // One slot for each of the four cases below, since each case fills one. With fewer slots the
    // later images would be refused.
    w.database->Templates = {MakeWorkstationTemplate("Four", 4)};
    TRQIntraCaptureDialog* dialog = w.IntraDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->AutoSelectDefault = true;
    dialog->DefaultTemplate = {icfTemplate, w.database->Templates[0]->GetGuid().GetString(), 7};
    ASSERT_TRUE(dialog->Execute());
    w.handler->StartIntraCapture(1);
    TRQFMSForm* form = w.SeriesForm();
    ASSERT_NE(form, nullptr);

    // One row for each capture: the operations set for the device, whether the image has a
    // modality, and how many undo steps are expected. In the second row two operations give one
    // step, because 30 adds none.
    struct Case {
        std::vector<int> operations;
        bool modelKnown;
        int filters;
    } cases[] = {
        {{}, true, 0},
        {{30, int(ftSharpen5x5)}, true, 1},  // only the second is a filter
        {{int(ftNoiseReduction), int(ftSharpen7x7)}, true, 2},
        {{int(ftSharpen5x5)}, false, 0},  // no device model: nothing applied
    };
    unsigned seed = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.operations.size() << " operations, model " << c.modelKnown);
        // Has to be set before the image is handed over, because the operations are applied on
        // that way.
        w.options->Operations = c.operations;
        std::string guid;
        // The modelKnown flag decides whether the image gets its modality, and the rising seed
        // gives each case different pixels.
        ASSERT_TRUE(w.container.HandCapturedImage(rqcsZORV, MakeWorkstationImage(seed++, c.modelKnown), guid));
        EXPECT_EQ(UndoSteps(*form, guid), c.filters);
    }
    EXPECT_TRUE(w.errors.empty());
}

// Calls the drag events that the container answers, first for a single slot and then for the whole
// series. The second part counts on the first slot's series having moved already.
TEST(FMSWorkstation, DraggingTheSeriesOrASlotOntoAStudyMovesItThroughTheDatabase)
{
    Workstation w(true);
    ASSERT_NE(w.studies, nullptr);
    CSafePtr<CStudy> target = dbsample::MakeStudy(w.patients.Patient, "2024-06-01", "Other study");
    // A stored series of two slots, opened by the form manager.
    CSafePtr<CFMSeries> fms(new CFMSeries());
    std::string xml = "<full_mouth_series_template><Attribute name=\"slot_count\">2</Attribute>";
    for (int k = 0; k < 2; ++k) {
        CSafePtr<CImageSeries> s(new CImageSeries(CGuid()));
        s->AddImage(MakeWorkstationImage(static_cast<unsigned>(k + 2)));
        s->SetInfoValue("study_guid", w.study->GetGuid().GetString());
        // The record names its series by GUID only, so they have to be in the database before the
        // form is opened; otherwise there would be nothing to look up.
        w.database->Stored.push_back(s);
        xml += "<slot index=\"" + std::to_string(k + 1) + "\"><Attribute name=\"guid\">" + s->GetGuid().GetString() +
               "</Attribute><Attribute name=\"type\">intraoral</Attribute><Attribute name=\"left\">" +
               std::to_string(-0.9 + 0.6 * k) +
               "</Attribute><Attribute name=\"width\">0.5</Attribute><Attribute name=\"height\">0.4</Attribute></slot>";
    }
    xml += "</full_mouth_series_template>";
    fms->GetXmlPtr()->GetOrAddChild("full_mouth_series_template")->ParseXml(xml, false);
    fms->GetXmlPtr()->SetAttributeChildValue("study_guid", w.study->GetGuid().GetString());
    // Answers any GUID with the workstation's study, because the fake study manager finds none.
    w.container.GetFormManager()->OnGetStudy = [&](const std::string&, CSafePtr<CStudy>& found) { found = w.study; };
    ASSERT_NE(w.container.GetFormManager()->CreateOpenedFMSForm(fms, w.patients.Patient), nullptr);
    TRQFMSForm* form = w.SeriesForm();
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->SeriesView()->GetImageCount(), 2);

    // A chain of two links: the control belongs to the window, and only the window knows the form.
    CDragged window;
    window.Form = form;
    CDragged control;
    control.Owner = &window;
    const std::string from = w.study->GetGuid().GetString();
    const std::string to = target->GetGuid().GetString();

    // Something of the window that is no item of the series is refused.
    QObject stranger;
    control.Item = &stranger;
    bool accept = true;
    // The flag starts as true, so false afterwards means the handler refused and did not just
    // leave it alone.
    w.studies->OnDragOverStudy(w.studies, &control, accept, target, w.patients.Patient);
    EXPECT_FALSE(accept);

    // A slot image, and the user moves only that one (the question is
    // answered No): its series goes through the database's transfer.
    TRQUberImage* view = form->SeriesView()->GetImage(1);
    ASSERT_NE(view, nullptr);
    const std::string slotGuid = view->GetSeriesGuidText();
    // The cast fixes which base address is stored. A conversion straight from the derived class to
    // an untyped pointer is not bound to give the same address when a class has several bases.
    control.Item = static_cast<const QObject*>(view);
    w.studies->OnDragOverStudy(w.studies, &control, accept, target, w.patients.Patient);
    EXPECT_TRUE(accept);
    w.studies->OnDragDropToStudy(w.studies, &control, target, w.patients.Patient);
    // Compares the whole log, so a TransferFMS entry or a second series would fail here as well.
    EXPECT_EQ(w.database->Calls, std::vector<std::string>{"TransferSeries:" + slotGuid + ">" + to});
    // Two refreshes, one for each end of the move.
    EXPECT_EQ(w.studies->Updated.size(), 2u);
    EXPECT_EQ(w.messages.Texts.size(), 1u);  // the question

    // The series view moves the record and the other slot's series.
    w.database->Calls.clear();
    w.studies->Updated.clear();
    control.Item = static_cast<const QObject*>(form->SeriesView());
    w.studies->OnDragDropToStudy(w.studies, &control, target, w.patients.Patient);
    // Stops the test before the two entries are read by index.
    ASSERT_EQ(w.database->Calls.size(), 2u);
    EXPECT_EQ(w.database->Calls[0], "TransferFMS:" + fms->GetGuid().GetString() + ">" + to);
    // Searching backwards from position 0 can match only at the start, so 0 means the entry begins
    // with this prefix.
    EXPECT_EQ(w.database->Calls[1].rfind("TransferSeries:", 0), 0u);
    EXPECT_EQ(form->GetStudyGuid(), to);
    EXPECT_EQ(w.studies->Updated.size(), 2u);  // both studies, once each
    for (const std::string& guid : w.studies->Updated)
        EXPECT_TRUE(guid == from || guid == to) << guid;
    EXPECT_EQ(w.messages.Texts.size(), 1u);  // no new question
}

// A stored series of slots of the given types (the first slot filled with a
// stored image), opened by the form manager.
TRQFMSForm* OpenStoredSeries(Workstation& w, const std::vector<std::string>& types, CSafePtr<CFMSeries>& fms)
{
    // The caller's handle is replaced by a fresh record, so the test keeps access to it after the
    // form is open.
    fms = CSafePtr<CFMSeries>(new CFMSeries());
    std::string xml = "<full_mouth_series_template><Attribute name=\"slot_count\">" + std::to_string(types.size()) +
                      "</Attribute>";
    for (std::size_t k = 0; k < types.size(); ++k) {
        std::string guid;
        // Slots after the first keep an empty GUID and open as empty slots; six types therefore
        // give one image and five places to import into.
        if (k == 0) {
            CSafePtr<CImageSeries> s(new CImageSeries(CGuid()));
            s->AddImage(MakeWorkstationImage(2));
            s->SetInfoValue("study_guid", w.study->GetGuid().GetString());
            w.database->Stored.push_back(s);
            guid = s->GetGuid().GetString();
        }
        xml += "<slot index=\"" + std::to_string(k + 1) + "\"><Attribute name=\"guid\">" + guid +
               "</Attribute><Attribute name=\"type\">" + types[k] + "</Attribute><Attribute name=\"left\">" +
               std::to_string(-0.95 + 0.45 * static_cast<double>(k)) +
               "</Attribute><Attribute name=\"width\">0.4</Attribute><Attribute name=\"height\">0.4</Attribute></slot>";
    }
    xml += "</full_mouth_series_template>";
    fms->GetXmlPtr()->GetOrAddChild("full_mouth_series_template")->ParseXml(xml, false);
    fms->GetXmlPtr()->SetAttributeChildValue("study_guid", w.study->GetGuid().GetString());
    // Captures w by reference and nothing local, because the callback stays in the form manager
    // after this function has returned.
    w.container.GetFormManager()->OnGetStudy = [&w](const std::string&, CSafePtr<CStudy>& found) { found = w.study; };
    if (!w.container.GetFormManager()->CreateOpenedFMSForm(fms, w.patients.Patient)) {
        return nullptr;
    }
    return w.SeriesForm();
}

// The right button goes up over the slot (what chooses the slot the slot
// actions work on).
void RightButtonUp(TRQTemplateSlot* slot)
{
    // The release names the right button as the one that changed and lists no buttons as still
    // held, as Qt does for a real release. The slot must not be null, since its position is mapped
    // here.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), slot->mapToGlobal(QPointF(2, 2)), Qt::RightButton,
                        Qt::NoButton, Qt::NoModifier);
    // Delivered directly and not queued, so the event may live on the stack and the slot has been
    // chosen when this returns.
    QApplication::sendEvent(slot, &release);
}

TEST(FMSWorkstation, ImportIntoTheChosenEmptySlotAsksForTheSlotsImageType)
{
    Workstation w(true);
    CImportFiles files;
    // The import goes through the form manager's file manager, so setting the fake here is enough
    // for both the menu command and the form's own method.
    w.container.GetFormManager()->Exports.FileManager = &files;
    CSafePtr<CFMSeries> fms;
    TRQFMSForm* form =
        OpenStoredSeries(w, {"intraoral", "panoramic", "cephalometric", "photographic", "undefined", "intraoral"}, fms);
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->SeriesView()->GetImageCount(), 1);
    // The menu command works on the current form, so the test first makes sure that this is the
    // one.
    ASSERT_EQ(w.container.GetFormManager()->GetActiveImageForm(), form);
    EXPECT_EQ(form->GetSaveStatus(), rqsvSaved);

    // No slot chosen: the action is off and the menu command does nothing.
    EXPECT_FALSE(form->GetFormActions().test(FormActionCode("ActionImportToCurrentForm")));
    // Called although the action is off, to show that the command itself checks for a chosen slot.
    w.handler->ExecuteImportToCurrentForm();
    EXPECT_TRUE(files.Options.empty());

    // Each empty slot asks the import dialog for its own image type (slot
    // 5, of no type, for any) and takes the imported image.
    const std::vector<int> expected = {0x04, 0x08, 0x20, 0, 0x10};
    // Slot 1 is filled, so the loop starts at 2 and the expected list is read at number minus 2.
    // For slot 4, the photographic one, that is index 2 and 0x20, and three requests have been
    // logged by then.
    for (int number = 2; number <= 6; ++number) {
        TRQTemplateSlot* slot = form->SeriesView()->GetSlot(number);
        ASSERT_NE(slot, nullptr);
        RightButtonUp(slot);
        EXPECT_TRUE(form->GetFormActions().test(FormActionCode("ActionImportToCurrentForm"))) << number;
        w.handler->ExecuteImportToCurrentForm();
        ASSERT_EQ(files.Options.size(), static_cast<std::size_t>(number - 1)) << number;
        EXPECT_EQ(files.Options.back(), expected[static_cast<std::size_t>(number - 2)]) << number;
        EXPECT_FALSE(form->SeriesView()->IsSlotEmpty(slot)) << number;
    }
    EXPECT_EQ(form->SeriesView()->GetImageCount(), 6);
    // The imported images are new: the saved series is changed now.
    EXPECT_EQ(form->GetSaveStatus(), rqsvChanged);

    // A filled slot asks nothing.
    RightButtonUp(form->SeriesView()->GetSlot(1));
    // The false result and the unchanged five requests together show that the dialog was not
    // opened.
    EXPECT_FALSE(form->ImportToSelectedSlot());
    EXPECT_EQ(files.Options.size(), 5u);
    EXPECT_TRUE(w.errors.empty());
}

TEST(FMSWorkstation, CancelledImportLeavesTheSlotEmpty)
{
    Workstation w(true);
    CImportFiles files;
    files.Cancel = true;
    w.container.GetFormManager()->Exports.FileManager = &files;
    CSafePtr<CFMSeries> fms;
    TRQFMSForm* form = OpenStoredSeries(w, {"intraoral", "intraoral"}, fms);
    ASSERT_NE(form, nullptr);
    TRQTemplateSlot* slot = form->SeriesView()->GetSlot(2);
    RightButtonUp(slot);
    EXPECT_FALSE(form->ImportToSelectedSlot());
    // The dialog was asked, with the same code that the intraoral slot had in the test above, and
    // then cancelled.
    EXPECT_EQ(files.Options, std::vector<int>{0x10});
    EXPECT_TRUE(form->SeriesView()->IsSlotEmpty(slot));
    // A cancelled import is no change, so the series still counts as saved.
    EXPECT_EQ(form->GetSaveStatus(), rqsvSaved);
}

TEST(FMSWorkstation, ImportToSlotReloadAndTheQueriesAboutShownSeries)
{
    Workstation w(true);
    CSafePtr<CFMSeries> fms;
    TRQFMSForm* form = OpenStoredSeries(w, {"intraoral", "intraoral", "panoramic"}, fms);
    ASSERT_NE(form, nullptr);
    const std::string shown = form->SeriesView()->GetImage(0)->GetSeriesGuidText();

    // A given series into a slot by its number; no such slot: false.
    CSafePtr<CImageSeries> given(new CImageSeries(CGuid()));
    given->AddImage(MakeWorkstationImage(5));
    given->SetInfoValue("study_guid", w.study->GetGuid().GetString());
    // Slot numbers run from 1, so with three slots both 0 and 4 lie just outside the range.
    EXPECT_FALSE(form->ImportToSlot(0, given));
    EXPECT_FALSE(form->ImportToSlot(4, given));
    ASSERT_TRUE(form->ImportToSlot(3, given));
    TRQTemplateSlot* slot = nullptr;
    ASSERT_TRUE(form->SeriesView()->FindSlotOfSeries(given->GetGuid().GetString(), slot));
    EXPECT_EQ(slot, form->SeriesView()->GetSlot(3));

    // Shown series: "1"; any other: "".
    std::string text = "stale";
    // The text starts as stale, so the checks show that the method writes it in both cases and
    // does not leave the old value on a miss.
    EXPECT_TRUE(form->GetSeriesShownFlag(shown, text));
    EXPECT_EQ(text, "1");
    EXPECT_EQ(form->GetSeriesFlagText(given->GetGuid().GetString()), "1");
    EXPECT_FALSE(form->GetSeriesShownFlag(CGuid().GetString(), text));
    EXPECT_EQ(text, "");
    EXPECT_FALSE(form->GetSeriesShownFlag("", text));

    // Reload: the view that shows the series takes the new object; the
    // others keep theirs.
    CSafePtr<CImageSeries> reloaded(new CImageSeries(CGuid(given->GetGuid().GetString())));
    // A different object with the same GUID as the given series: the GUID decides which view takes
    // it, and the new pixels and address tell it apart.
    reloaded->AddImage(MakeWorkstationImage(11));
    reloaded->SetInfoValue("study_guid", w.study->GetGuid().GetString());
    CSafePtr<CImageSeries> before = form->SeriesView()->GetImage(0)->GetImageSeries();
    // False does not mean that the reload failed: the checks below find the new object in the
    // view.
    EXPECT_FALSE(form->ReloadSeries(reloaded));
    TRQUberImage* view = nullptr;
    CSafePtr<CImageSeries> found;
    ASSERT_TRUE(form->SeriesView()->FindSeries(given->GetGuid().GetString(), found, view));
    EXPECT_EQ(view->GetImageSeries().Get(), reloaded.Get());
    EXPECT_EQ(form->SeriesView()->GetImage(0)->GetImageSeries().Get(), before.Get());

    // No image captured yet: "" and 0.
    std::string guid = "stale";
    int id = 5;
    // Both outputs hold other values beforehand, so the checks show that a failed query clears
    // them.
    EXPECT_FALSE(form->GetLastCapturedImageInfo(guid, id));
    EXPECT_EQ(guid, "");
    EXPECT_EQ(id, 0);
}

TEST(FMSWorkstation, LastCapturedImageInfoNamesTheImageWhileASlotShowsIt)
{
    Workstation w(true);
    CSafePtr<CFMSeries> fms;
    TRQFMSForm* form = OpenStoredSeries(w, {"intraoral", "intraoral"}, fms);
    ASSERT_NE(form, nullptr);
    int asked = 0;
    // Gives 42 only for kind 0 with a series and minus one otherwise, so the id checked below also
    // proves that the right question was asked.
    form->OnGetDatabaseID = [&](TRQImageDocument*, int kind, const CSafePtr<CImageSeries>& series, int& id) {
        ++asked;
        id = kind == 0 && series.Get() ? 42 : -1;
        return true;
    };
    ASSERT_TRUE(form->StartCapture(3));
    std::string seriesGuid;
    // Handed straight to the form, without the container, after the form's own StartCapture. The
    // call fills seriesGuid, which is the key for the lookups that follow.
    ASSERT_TRUE(form->ImageCaptured(rqcsTWAIN, w.study->GetGuid().GetString(), seriesGuid, MakeWorkstationImage(9, true)));
    CSafePtr<CImageSeries> captured = form->GetSeriesByGuid(seriesGuid);
    ASSERT_NE(captured.Get(), nullptr);
    std::string guid;
    int id = 0;
    ASSERT_TRUE(form->GetLastCapturedImageInfo(guid, id));
    EXPECT_EQ(guid, GetImageGuid(captured->GetImage(0)));
    EXPECT_FALSE(guid.empty());
    EXPECT_EQ(id, 42);
    // The database was asked once up to here: neither the capture nor anything before it needed an
    // id.
    EXPECT_EQ(asked, 1);
    // Once the image left its slot there is nothing to tell.
    ASSERT_TRUE(form->ExtractAndCloseImage(seriesGuid));
    EXPECT_FALSE(form->GetLastCapturedImageInfo(guid, id));
    EXPECT_EQ(guid, "");
    EXPECT_EQ(id, 0);
}

#endif

// A click on a slot whose picture has a window of its own brings that window
// to the front (restored when minimised) and leaves it open; the slot keeps
// its picture, and the picture cannot be extracted into another window.
TEST(FMSWorkstation, AClickOnASlotWhosePictureHasItsOwnWindowBringsThatWindowToTheFront)
{
    Workstation w(true);
    CSafePtr<CFMSeries> fms;
    TRQFMSForm* form = OpenStoredSeries(w, {"intraoral", "intraoral"}, fms);
    ASSERT_NE(form, nullptr);
    TRQUberImage* view = form->SeriesView()->GetImage(0);
    ASSERT_NE(view, nullptr);
    const std::string guid = view->GetSeriesGuidText();
    // A fake window that claims the slot's series through its items, which is how it can be
    // recognised as the picture's own window.
    CFakeForm own(rqfkImage, rqitIntra);
    own.Items = {guid};
    // Borrowed like the others, and as the last entry it also counts as the active form.
    w.area.Forms.push_back(&own);
    const int images = form->SeriesView()->GetImageCount();

    bool success = false;
    ASSERT_TRUE(static_cast<bool>(form->SeriesView()->OnOpenImageSlot));
    // Calls the view's handler directly, in place of a mouse click on the slot.
    form->SeriesView()->OnOpenImageSlot(form->SeriesView(), view, success);
    EXPECT_FALSE(own.Closed) << "the click closed the slot picture's window";
    ASSERT_FALSE(w.area.Activated.empty()) << "no window was brought to the front";
    EXPECT_EQ(w.area.Activated.back(), &own);
    // The test for an empty list comes first, so the last entry is read only when there is one.
    EXPECT_FALSE(w.area.Restored.empty() || w.area.Restored.back() != &own) << "the window was not restored";
    EXPECT_EQ(form->SeriesView()->GetImageCount(), images);

    // Refused while the picture has its own window, and the image count and the view found below
    // are the same as before.
    EXPECT_FALSE(form->ExtractImage(view));
    EXPECT_EQ(form->SeriesView()->GetImageCount(), images);
    CSafePtr<CImageSeries> series;
    TRQUberImage* found = nullptr;
    EXPECT_TRUE(form->SeriesView()->FindSeries(guid, series, found));
    EXPECT_EQ(found, view);
    // The fake form is destroyed before the workstation, so its pointer has to leave the list
    // first. This relies on it still being the last entry.
    w.area.Forms.pop_back();
}

