/*
 * Opens the study editor modally on a prepared study, changes values in its widgets and checks
 * what Save writes back to the same study object. Execute blocks, so the checks on the form run in
 * a driver lambda and the checks on the study follow after it. When the build includes the DICOM
 * network part, the tags page and its refusal of a reserved tag are tested too.
 */
#include "patients/qt/FormStudyEditor.h"
#include "patients/qt/PatientEditorViewer.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include "controls/qt/DateEdits.h"
#include "dicom/DcmXmlInfo.h"
#include "dicom/DicomDictionary.h"
#include "dicomconv/DcmDataUtils.h"
#include "patients/PatientEditorMessageRecorder.h"
#include "patients/PatientTestSupport.h"
#include "support/qt/QtTestSupport.h"

#ifdef QL_PATIENTS_TESTS_WITH_DICOMNET
#include "StudyTagViewer.h"
#endif

namespace {

// Builds a study whose values each test one widget: a modality missing from the offered list, a
// comment of two lines, and an institution name that has no edit box and can only appear on the
// tags page.
CSafePtr<CStudy> Study()
{
    CSafePtr<CStudy> study(new CStudy());
    study->SetValue("date", "2024-05-02");
    study->SetValue("modality", "OT");
    study->SetValue("short_description", "Check-up");
    study->SetValue("DICOM_instance_uid", "1.2.840.1");
    study->SetValue("study_notes", "a\nb");
    // One attribute beyond the edit boxes, for the tags page.
    TDcmXmlInfo data;
    data.SetTagValue("North Clinic", TDicomTag(0x0008, 0x0080));
    GetDefaultDcmDataUtils()->SetStudyDicomData(data.GetXml(), study.Get());
    return study;
}

}  // namespace

TEST(StudyEditorWindow, ShowsTheStudyAndSavesTypedValues)
{
    qttest::EnsureQtApplication();
    EnsureDefaultDcmDictionaryLoaded();
#ifdef QL_PATIENTS_TESTS_WITH_DICOMNET
    // Has to come before the editor opens its window, since the test expects the form to have a
    // tag viewer.
    InstallStudyTagViewer();
#endif
    auto editor = MakeViewerStudyEditor("", "Dictionary1");
    TPatientMessageRecorder messages;
    auto study = Study();
    editor->SetPatient(MakePatient("Adams", "Ann"));
    editor->SetStudy(study);
    bool tagRefused = false;
    qttest::ModalDialogDriver driver([&](QWidget* modal) {
        auto* form = qobject_cast<TFormStudyEditor*>(modal);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->windowTitle(), "Study editor");
        EXPECT_EQ(form->EditPatientName()->text(), "Ann Adams");
        EXPECT_TRUE(form->EditPatientName()->isReadOnly());
        EXPECT_EQ(form->EditStudyDesc()->text(), "Check-up");
        EXPECT_EQ(form->DateEditPicker()->GetDate(), QDate(2024, 5, 2));
        // A stored modality that is not in the list shows as text.
        EXPECT_EQ(form->ComboBoxModality()->count(), 5);
        EXPECT_EQ(form->ComboBoxModality()->currentText(), "OT");
        EXPECT_EQ(form->MemoComments()->toPlainText(), "a\nb");
        // 64 characters is the longest UID that DICOM allows.
        EXPECT_EQ(form->EditStudyUID()->maxLength(), 64);
#ifdef QL_PATIENTS_TESTS_WITH_DICOMNET
        // The real tag viewer refuses a reserved tag through the editor.
        ASSERT_NE(form->TagViewer(), nullptr);
        auto* viewer = dynamic_cast<TRQStudyTagViewerAdapter*>(form->TagViewer());
        ASSERT_NE(viewer, nullptr);
        std::string value = "20240101";
        bool ok = true, fixed = true;
        // (0008,0020) is the study date, which has its own edit box. The value itself is a proper
        // date, so the refusal is due to the tag; the message it causes is checked at the end.
        viewer->Model().ValidateValue(value, ok, TDicomTag(0x0008, 0x0020));
        tagRefused = !ok;
        // The page is switched before the tags are read and photographed, then switched back for
        // the edits.
        form->PageControl()->setCurrentIndex(1);
        EXPECT_NE(form->TagViewer()->GetXml().find("North Clinic"), std::string::npos);
        qttest::SaveScreenshot(form, "study_editor_tags");
        form->PageControl()->setCurrentIndex(0);
        (void)fixed;
#endif
        form->EditStudyDesc()->setText("Follow-up");
        // Typed as free text, so the box has to accept and save a modality without a choice from
        // its list.
        form->ComboBoxModality()->setEditText("IO");
        form->ButtonSave()->click();
    });
    EXPECT_TRUE(editor->Execute());
    EXPECT_TRUE(driver.Ran());
    EXPECT_EQ(study->GetValue("short_description"), "Follow-up");
    EXPECT_EQ(study->GetValue("modality"), "IO");
    // The comment was not edited, yet saving changes its line break from "\n" to "\r\n".
    EXPECT_EQ(study->GetValue("study_notes"), "a\r\nb");
#ifdef QL_PATIENTS_TESTS_WITH_DICOMNET
    EXPECT_TRUE(tagRefused);
    EXPECT_EQ(messages.Texts(),
              std::vector<std::string>({"This tag cannot be added. Please modify value with edit box."}));
#endif
}
