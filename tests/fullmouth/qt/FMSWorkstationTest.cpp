// The capture workstation's full-mouth path end to end through the
// component container: a database that serves templates, the capture
// template dialogs made by the container's creators, the intraoral capture
// start of the action handler, and a simulated capture source whose images
// the container hands to the series window. Beside it the viewer, whose
// folder database serves no templates: no template dialog, no template
// list asked for.

#include "fullmouth/qt/RQFMSForm.h"

#if defined(QL_DOCUMENTS_HAVE_SHELL_PORT)

#include <QComboBox>
#include <QPointer>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "container/RQComponentContainer.h"
#include "documents/DocumentMessages.h"
#include "fullmouth/qt/CaptureTemplateCreators.h"
#include "fullmouth/qt/IntraCaptureDialog.h"
#include "fullmouth/qt/TemplateSelectDialog.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/ImageEnums.h"
#include "metadata/TempData.h"
#include "shell/RQActionHandler.h"
#include "shell/RQState.h"
#include "support/database/SampleData.h"
#include "support/qt/QtTestSupport.h"

namespace {

CSafePtr<CImage> MakeImage(unsigned seed)
{
    CSafePtr<CImage> image(new CImage(64, 48, 12, 2, 1));
    std::vector<std::uint16_t> pixels(64 * 48);
    for (unsigned i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint16_t>((i * seed) % 4096);
    image->WriteFramePixels(0, pixels.data(), pixels.size(), 0);
    image->orientation = 7;
    return image;
}

CSafePtr<CFMSTemplate> MakeTemplate(const std::string& name, int intraSlots)
{
    CSafePtr<CFMSTemplate> templ(new CFMSTemplate());
    std::string xml = "<full_mouth_series_template><Attribute name=\"template_name\">" + name +
                      "</Attribute><Attribute name=\"slot_count\">" + std::to_string(intraSlots) + "</Attribute>";
    for (int k = 0; k < intraSlots; ++k) {
        xml += "<slot index=\"" + std::to_string(k + 1) +
               "\"><Attribute name=\"type\">intraoral</Attribute><Attribute name=\"left\">" +
               std::to_string(-0.95 + 0.3 * k) +
               "</Attribute><Attribute name=\"width\">0.25</Attribute><Attribute name=\"height\">0.4</Attribute></slot>";
    }
    xml += "</full_mouth_series_template>";
    templ->GetXmlPtr()->ParseXml(xml, false);
    return templ;
}

class CTemplateDatabase : public TRQLiteDatabase {
public:
    bool GetTemplates(std::list<CSafePtr<CFMSTemplate>>& list) override
    {
        ++Asked;
        list.assign(Templates.begin(), Templates.end());
        return true;
    }
    bool SaveTemplate(CSafePtr<CFMSTemplate>& templ) override
    {
        Templates.push_back(templ);
        return true;
    }
    bool IsConnected() override { return true; }
    std::vector<CSafePtr<CFMSTemplate>> Templates;
    int Asked = 0;
};

class CArea : public IRQDocumentArea {
public:
    int GetChildCount() const override { return static_cast<int>(Forms.size()); }
    IRQDocumentForm* GetChildForm(int index) const override { return Forms[static_cast<std::size_t>(index)]; }
    IRQDocumentForm* GetActiveForm() const override { return Forms.empty() ? nullptr : Forms.back(); }
    void ActivateChild(IRQDocumentForm*) override {}
    void RestoreChild(IRQDocumentForm*) override {}
    int GetClientWidth() const override { return 1200; }
    int GetClientHeight() const override { return 800; }
    void Update() override {}
    std::vector<IRQDocumentForm*> Forms;
};

class CFactory : public IRQDocumentFormFactory {
public:
    explicit CFactory(CArea& area) : Area(area) {}
    ~CFactory() override
    {
        for (QPointer<TRQFMSForm>& form : Made)
            delete form.data();
    }
    IRQDocumentForm* CreateForm(TRQFormKind kind) override
    {
        if (kind != rqfkFMS)
            return nullptr;
        auto* form = new TRQFMSForm();
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        Made.emplace_back(form);
        Area.Forms.push_back(form);
        return form;
    }
    void ShowForm(IRQDocumentForm*) override {}
    CArea& Area;
    std::vector<QPointer<TRQFMSForm>> Made;
};

class CPatients : public IRQPatientList {
public:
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
    int ShowMessageDialog(const std::string& text, TRQMsgDlgType, TRQMsgDlgButtons) override
    {
        Texts.push_back(text);
        return Answer;
    }
    void ShowErrorDialog(const TRQError& error) override { Texts.push_back(error.ErrorMessage.Message); }
    std::vector<std::string> Texts;
    int Answer = rqmrYes;
};

// The simulated capture source: started through the capture facade, it
// delivers its images through the container.
class CCaptureSource : public IRQImageCapture {
public:
    bool StartCapture(int deviceKind) override
    {
        Started.push_back(deviceKind);
        return true;
    }
    bool EndCapture() override { return true; }
    bool RunDeviceTool(int, const std::string&) override { return false; }
    void SetDeviceKindEnabled(int, unsigned char) override {}
    void SetRegion(int) override {}
    bool IsDeviceKindAvailable(int) const override { return true; }
    bool IsSourceReady(int) const override { return true; }
    bool PerformDeviceOperation(const TRQDeviceOperationPtr&) override { return false; }
    std::string GetSourceText(int) const override { return "Simulated"; }

    bool Deliver(TRQComponentContainer& container, int source, unsigned seed, std::string& guid)
    {
        return container.HandCapturedImage(source, MakeImage(seed), guid);
    }
    std::vector<int> Started;
};

struct TApplicationFirst {
    TApplicationFirst() { qttest::EnsureQtApplication(); }
};

struct Workstation {
    TApplicationFirst application;
    CArea area;
    CFactory factory{area};
    CMessages messages;
    CPatients patients;
    CTemplateDatabase* database = nullptr;
    CCaptureSource* capture = nullptr;
    CSafePtr<CStudy> study;
    TRQComponentContainer container;
    std::unique_ptr<TRQActionHandler> handler;
    std::vector<std::string> errors;

    explicit Workstation(bool withTemplateDialogs)
    {
        docmsg::SetMessageFunction([this](const std::string& text, int, int) {
            messages.Texts.push_back(text);
            return docmsg::ResultNo;
        });
        patients.Patient = dbsample::MakePatient("Aino", "Virtanen", "P-1", "1983-01-25", "female");
        study = dbsample::MakeStudy(patients.Patient, "2024-05-06", "Full-mouth status");
        auto db = std::make_unique<CTemplateDatabase>();
        database = db.get();
        database->Templates = {MakeTemplate("Three", 3), MakeTemplate("Two", 2)};
        container.SetDatabase(std::move(db));
        container.SetState(std::make_unique<TRQState>());
        auto source = std::make_unique<CCaptureSource>();
        capture = source.get();
        container.SetImageCapture(std::move(source));
        container.SetMessageDialogs(&messages);
        container.Components.PatientList = &patients;
        container.Components.GetActiveStudy = [this] { return study; };
        if (withTemplateDialogs) {
            SetCaptureTemplateCreators(container.Creators);
        }
        container.CreateFormManager(&area, &factory, nullptr);
        container.GetFormManager()->OnLockFMS = [](bool& result, const CSafePtr<CFMSeries>&) { result = true; };
        container.CreateCaptureTemplateDialogs();
        handler = std::make_unique<TRQActionHandler>(container.Components);
        handler->OnError = [this](TRQActionHandler*, TRQError& error) { errors.push_back(error.ErrorMessage.Message); };
    }
    ~Workstation() { docmsg::SetMessageFunction(nullptr); }

    TRQFMSForm* SeriesForm() const { return factory.Made.empty() ? nullptr : factory.Made.back().data(); }
    TRQIntraCaptureDialog* IntraDialog() const
    {
        return dynamic_cast<TRQIntraCaptureDialog*>(container.Components.IntraCaptureDialog);
    }
};

}  // namespace

TEST(FMSWorkstation, ViewerWithoutTemplateDialogsNeverAsksForTemplates)
{
    Workstation viewer(false);
    EXPECT_EQ(viewer.container.Components.IntraCaptureDialog, nullptr);
    EXPECT_EQ(viewer.container.Components.TemplateSelectDialog, nullptr);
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
    dialog->OnFormShown = [&](TRQTemplateSelectForm* form) {
        QListWidget* list = form->Selector()->List();
        for (int i = 0; i < list->count(); ++i)
            names.push_back(list->item(i)->text().toStdString());
        form->done(QDialog::Accepted);
    };
    w.handler->ExecuteEditTemplate();
    EXPECT_GE(w.database->Asked, 1);
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[names.size() - 2], "Three");
    EXPECT_EQ(names.back(), "Two");
}

TEST(FMSWorkstation, IntraoralCaptureFillsTheChosenTemplateAndContinuesTheActiveSeries)
{
    Workstation w(true);
    TRQIntraCaptureDialog* dialog = w.IntraDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(static_cast<bool>(w.container.GetFormManager()->OnGetTemplateList));

    // The stored default ("Two") chosen without asking: no series is active.
    dialog->AutoSelectDefault = true;
    dialog->DefaultTemplate = {icfTemplate, w.database->Templates[1]->GetGuid().GetString(), 7};
    ASSERT_TRUE(dialog->Execute());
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
        selection->ContinueButton()->click();
    };
    ASSERT_TRUE(dialog->Execute());
    EXPECT_TRUE(offered);
    EXPECT_EQ(dialog->SelectedFormat, icfContinue);

    // The capture start goes on in the same window (the user answers Yes).
    form->StopCapture();
    w.messages.Answer = rqmrYes;
    w.handler->StartIntraCapture(1);
    EXPECT_EQ(w.factory.Made.size(), 1u);
    EXPECT_TRUE(form->IsCaptureActive());
    std::string second;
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
    dialog->OnFormShown = [&](TRQIntraCaptureForm* selection) {
        QListWidget* list = selection->Selector()->List();
        offered = list->count() > 0 && list->item(0)->text() == "Continue Active FMS";
        selection->reject();
    };
    EXPECT_FALSE(dialog->Execute());
    EXPECT_FALSE(offered);
}

#endif
