/*
 * Runs the real patient editor dialog in its info, edit and select modes and operates it like a
 * user, with key presses and mouse clicks. Mode, patient and handlers are set first, then a
 * ModalDialogDriver is created, and only then is Execute called, since it blocks until the dialog
 * closes. The driver's callback works inside that call: it checks the form and must end by closing
 * it. What Execute returns and what the editor and patient hold afterwards is checked last.
 */
#include "patients/qt/FormPatientEditor.h"
#include "patients/qt/PatientEditorViewer.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include "controls/qt/ComboBox.h"
#include "controls/qt/DateEdits.h"
#include "patients/PatientEditorMessageRecorder.h"
#include "patients/PatientTestSupport.h"
#include "support/qt/QtTestSupport.h"

namespace {

// Each call builds a new patient, so a test that saves changes does not affect the others. The
// values are chosen to be visible in the form: "female" is entry 2 of the gender box, and the
// comment has a line break that the notes field must keep.
CSafePtr<CPatient> Ann()
{
    auto patient = MakePatient("Adams", "Ann", "1980-05-17");
    patient->SetValue("sex", "female");
    patient->SetValue("patient_id", "P-100");
    patient->SetValue("city", "Oulu");
    patient->SetValue("comment", "first\nsecond");
    patient->SetValue("toothmap_type", "deciduous");
    return patient;
}

}  // namespace

TEST(PatientEditorWindow, ReadOnlyInfoShowsThePatientAndClosesWithEscape)
{
    qttest::EnsureQtApplication();
    auto editor = MakeViewerPatientEditor("", "Dictionary1");
    editor->SetReadOnly(true);
    editor->SetEditorMode(rqemInfo);
    editor->SetPatient(Ann());
    // A failed ASSERT inside the callback leaves only the callback, not the test. This flag is set
    // after the last check, so it tells whether the callback got that far.
    bool checked = false;
    qttest::ModalDialogDriver driver([&](QWidget* modal) {
        auto* form = dynamic_cast<TFormPatientEditor*>(modal);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->windowTitle(), "Patient info");
        EXPECT_EQ(form->FieldEdit(pefLastName)->text(), "Adams");
        EXPECT_EQ(form->FieldEdit(pefFirstName)->text(), "Ann");
        EXPECT_EQ(form->FieldEdit(pefPatientID)->text(), "P-100");
        EXPECT_EQ(form->FieldEdit(pefCity)->text(), "Oulu");
        EXPECT_EQ(form->ComboBoxGender()->GetItemIndex(), 2);
        // The gender is the grey read-only text of the patient's entry.
        EXPECT_TRUE(form->ComboBoxGender()->GetReadOnly());
        EXPECT_EQ(form->ComboBoxGender()->ReadOnlyText(), "female");
        EXPECT_EQ(form->DateEditPickerDoB()->GetDate(), QDate(1980, 5, 17));
        EXPECT_EQ(form->MemoNotes()->toPlainText(), "first\nsecond");
        EXPECT_TRUE(form->RadioButtonTMDeciduous()->isChecked());
        // Nothing is editable; only Close is offered.
        EXPECT_TRUE(form->FieldEdit(pefLastName)->isReadOnly());
        EXPECT_TRUE(form->MemoNotes()->isReadOnly());
        EXPECT_FALSE(form->RadioButtonTMPermanent()->isEnabled());
        EXPECT_FALSE(form->ButtonEdit()->isVisible());
        EXPECT_FALSE(form->ButtonSave()->isVisible());
        EXPECT_FALSE(form->ButtonOpen()->isVisible());
        EXPECT_TRUE(form->ButtonClose()->isVisible());
        EXPECT_EQ(form->ButtonClose()->text(), "Close");
        EXPECT_TRUE(form->FieldLabel(pefLastName)->font().bold());
        EXPECT_FALSE(form->FieldLabel(pefFirstName)->font().bold());
        // Read-only fields show the silver background.
        QImage image = qttest::GrabImage(form);
        QWidget* edit = form->FieldEdit(pefCity);
        // The point lies near the right end of the field at half height, clear of the short text
        // at the left. It is mapped to the form because the image shows the whole form.
        QPoint inside = edit->mapTo(form, QPoint(edit->width() - 6, edit->height() / 2));
        EXPECT_TRUE(qttest::SameColor(qttest::ColorAt(image, inside), QColor(0xC0, 0xC0, 0xC0), 8));
        qttest::SaveScreenshot(form, "patient_editor_info");
        checked = true;
        // Must come last, as Escape closes the dialog and lets Execute return.
        QTest::keyClick(form, Qt::Key_Escape);
    });
    EXPECT_FALSE(editor->Execute());
    EXPECT_TRUE(driver.Ran());
    EXPECT_FALSE(driver.TimedOut());
    EXPECT_TRUE(checked);
    // Closing without opening leaves the editor with no patient, in contrast to the select mode
    // below.
    EXPECT_EQ(editor->GetPatient().Get(), nullptr);
}

TEST(PatientEditorWindow, EditTypedValuesAreSavedThroughTheOwner)
{
    qttest::EnsureQtApplication();
    auto editor = MakeViewerPatientEditor("", "Dictionary1");
    // After the viewer's set-up, so the recorder answers the boxes.
    TPatientMessageRecorder messages;
    auto patient = Ann();
    std::string savedName;
    // Both handlers answer through their last reference parameter: allow lets the edit begin, and
    // saved tells the editor that the owner has stored the patient.
    editor->OnStartPatientEdit = [](void*, CSafePtr<CPatient>, bool, bool& allow) { allow = true; };
    editor->OnSaveEditedPatient = [&](void*, CSafePtr<CPatient>& p, bool isNew, bool& saved) {
        EXPECT_FALSE(isNew);
        savedName = p->GetValue("last_name");
        saved = true;
    };
    editor->SetEditorMode(rqemEdit);
    editor->SetPatient(patient);
    qttest::ModalDialogDriver driver([&](QWidget* modal) {
        auto* form = dynamic_cast<TFormPatientEditor*>(modal);
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(form->ButtonSave()->isVisible());
        EXPECT_TRUE(form->ButtonCancel()->isVisible());
        EXPECT_FALSE(form->ButtonClose()->isVisible());
        EXPECT_TRUE(form->ButtonSave()->isDefault());
        EXPECT_EQ(form->CancelButton(), form->ButtonCancel());
        // An empty last name is refused with the required-fields message.
        form->FieldEdit(pefLastName)->clear();
        QTest::mouseClick(form->ButtonSave(), Qt::LeftButton);
        EXPECT_TRUE(form->isVisible());
        ASSERT_EQ(messages.Shown.size(), 1u);
        EXPECT_EQ(messages.Shown[0].Text, "All fields marked with bold labels must be given.");
        QTest::keyClicks(form->FieldEdit(pefLastName), "Baker");
        form->RadioButtonTMPermanent()->setChecked(true);
        // Editing, the gender is the combo box; the entry chosen is saved.
        EXPECT_FALSE(form->ComboBoxGender()->GetReadOnly());
        EXPECT_TRUE(form->ComboBoxGender()->Combo()->isVisible());
        // Entry 3 is stored as the text "other", not as its number.
        form->ComboBoxGender()->Combo()->setCurrentIndex(3);
        QTest::mouseClick(form->ButtonSave(), Qt::LeftButton);
    });
    EXPECT_TRUE(editor->Execute());
    EXPECT_TRUE(driver.Ran());
    EXPECT_EQ(savedName, "Baker");
    // The editor writes into the patient object it was given, so the changes show through this
    // test's own pointer.
    EXPECT_EQ(patient->GetValue("last_name"), "Baker");
    EXPECT_EQ(patient->GetValue("toothmap_type"), "permanent");
    EXPECT_EQ(patient->GetValue("sex"), "other");
    // Neither the date nor the notes were touched in the dialog. The date must come back
    // unchanged, while the notes are stored with their line break turned from \n into \r\n.
    EXPECT_EQ(patient->GetValue("date_of_birth"), "1980-05-17");
    EXPECT_EQ(patient->GetValue("comment"), "first\r\nsecond");
    EXPECT_TRUE(editor->GetSaved());
}

TEST(PatientEditorWindow, SelectModeOffersOpenAsDefaultAndCancelCaption)
{
    qttest::EnsureQtApplication();
    auto editor = MakeViewerPatientEditor("", "Dictionary1");
    editor->SetReadOnly(true);
    editor->SetEditorMode(rqemSelect);
    editor->SetPatient(Ann());
    qttest::ModalDialogDriver driver([&](QWidget* modal) {
        auto* form = dynamic_cast<TFormPatientEditor*>(modal);
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(form->ButtonOpen()->isVisible());
        EXPECT_TRUE(form->ButtonOpen()->isDefault());
        EXPECT_EQ(form->ButtonClose()->text(), "Cancel");
        // Open ends the dialog with true and keeps the patient, so the caller can go on with it.
        // Closing the info dialog gave false and no patient.
        QTest::mouseClick(form->ButtonOpen(), Qt::LeftButton);
    });
    EXPECT_TRUE(editor->Execute());
    EXPECT_NE(editor->GetPatient().Get(), nullptr);
}
