/*
 * Tests the study editor's form model without a real form. The fixture gives the editor a patient
 * and a study, and the model loads its text fields from them; tests change those fields and call
 * CheckAndSave, which validates, asks questions and writes back to the study. A recorder captures
 * messages and supplies answers, and focus requests are collected in a list. The last test covers
 * the editor component itself, with a fake form in place of the dialog.
 */
#include "patients/StudyEditor.h"

#include <gtest/gtest.h>

#include "dicom/DcmXmlInfo.h"
#include "dicom/DicomDictionary.h"
#include "dicomconv/DcmDataUtils.h"
#include "patients/PatientEditorMessageRecorder.h"
#include "patients/PatientTestSupport.h"

namespace {

struct EditorModelFixture : ::testing::Test {
    // Catches messages without being passed to the editor or the model, so it also records those
    // of other editors made inside a test.
    TPatientMessageRecorder messages;
    TRQStudyEditor editor;
    // Shared with the editor, so tests read the result of a save straight from this pointer.
    CSafePtr<CStudy> study{new CStudy()};
    std::unique_ptr<TRQStudyEditorModel> model;
    std::vector<std::string> focused;

    EditorModelFixture()
    {
        EnsureDefaultDcmDictionaryLoaded();
        study->SetValue("date", "2024-05-02");
        study->SetValue("time", "10:20:30");
        // The surrounding spaces are there to show that loading trims the value.
        study->SetValue("modality", " PX ");
        study->SetValue("short_description", "Check-up");
        study->SetValue("DICOM_instance_uid", "1.2.840.1");
        study->SetValue("study_notes", "one\ntwo");
        editor.SetPatient(MakePatient("Adams", "Ann"));
        editor.SetStudy(study);
        model = std::make_unique<TRQStudyEditorModel>(editor);
        // Returns the text unchanged, so that messages can be compared with their English wording.
        model->Translate = [](const std::string& text) { return text; };
        model->OnFocus = [this](const std::string& control) { focused.push_back(control); };
        model->LoadFromStudy();
    }
};


TEST(StudyEditorNames, PersonNameTextLeavesOutTrailingEmptyParts)
{
    // The five parts are joined with ^. Empty parts are dropped only at the end; one in the middle
    // keeps its separator, as in "Doe^John^^Dr.", so that later parts stay in position.
    EXPECT_EQ(StudyPersonNameText("Doe", "", "", "", ""), "Doe");
    EXPECT_EQ(StudyPersonNameText(" Doe ", "", "", "", "Jr."), "Doe^^^^Jr.");
    EXPECT_EQ(StudyPersonNameText("Doe", "John", "", "Dr.", ""), "Doe^John^^Dr.");
    EXPECT_EQ(StudyPersonNameText("", "", "", "", ""), "");
}

TEST_F(EditorModelFixture, LoadsTheStudyAndTheCommentsWithCrLf)
{
    EXPECT_EQ(model->PatientName, "Ann Adams");
    EXPECT_EQ(model->Modality, "PX");
    EXPECT_EQ(model->DateIso, "2024-05-02");
    EXPECT_EQ(model->TimeIso, "10:20:30");
    EXPECT_EQ(model->Description, "Check-up");
    EXPECT_EQ(model->Comments, "one\r\ntwo");
}

TEST_F(EditorModelFixture, ChecksInOrderAndTheMissingUidQuestion)
{
    // Text with an empty ISO value stands for input that could not be read as a date. If the text
    // is empty too, the date counts as left blank and is accepted.
    model->DateText = "31.13.";
    model->DateIso = "";
    model->TimeText = "25:";
    model->TimeIso = "";
    EXPECT_FALSE(model->CheckAndSave());
    model->DateText = "";
    EXPECT_FALSE(model->CheckAndSave());
    model->TimeText = "";
    // Each check stops at its first failure: the bad time was already there in the first call but
    // is reported only in the second, once the date is cleared.
    EXPECT_EQ(messages.Texts(), std::vector<std::string>({"Invalid date.", "Invalid time."}));
    EXPECT_EQ(focused, std::vector<std::string>({"date", "time"}));

    // An empty UID: No ends the check without a further message.
    messages.Shown.clear();
    // Spaces alone count as a missing UID.
    model->StudyUID = "  ";
    messages.Answers = {mrNo};
    EXPECT_FALSE(model->CheckAndSave());
    ASSERT_EQ(messages.Shown.size(), 1u);
    EXPECT_EQ(messages.Shown[0].Text, "Study Instance UID is missing. Do you want to create it automatically?");
    EXPECT_EQ(messages.Shown[0].Buttons, mbYesNo);
    // Answering No must leave the UID stored in the study as it was.
    EXPECT_EQ(study->GetValue("DICOM_instance_uid"), "1.2.840.1");
    // Yes makes a UID and saves in the same click; empty date and time are
    // stored empty.
    messages.Answers = {mrYes};
    EXPECT_TRUE(model->CheckAndSave());
    EXPECT_FALSE(model->StudyUID.empty());
    EXPECT_EQ(study->GetValue("DICOM_instance_uid"), model->StudyUID);
    EXPECT_EQ(study->GetValue("date"), "");
    EXPECT_EQ(study->GetValue("time"), "");
    // The fixture stored a bare line feed; the comments are saved in the CR LF form they were
    // loaded in.
    EXPECT_EQ(study->GetValue("study_notes"), "one\r\ntwo");
}

TEST_F(EditorModelFixture, RefusedUidKeepsTheFormOpen)
{
    std::string asked;
    // The handler receives allow already set to true, so a handler that does nothing permits the
    // UID. The UID arrives trimmed, as the check below shows.
    editor.OnAllowStudyUID = [&](void*, const std::string&, bool& allow, const std::string& uid, CSafePtr<CPatient>) {
        EXPECT_TRUE(allow);
        asked = uid;
        allow = false;
    };
    model->StudyUID = " 1.2.3 ";
    EXPECT_FALSE(model->CheckAndSave());
    EXPECT_EQ(asked, "1.2.3");
    EXPECT_EQ(messages.Texts(),
              std::vector<std::string>({"Instance UID is already assigned to another study. Please give another value."}));
    EXPECT_EQ(study->GetValue("DICOM_instance_uid"), "1.2.840.1");
}

TEST_F(EditorModelFixture, AValueThatFailsItsRepresentationLeavesTheStudyIntact)
{
    // A snapshot of the whole study: the valid new description must not be written either when
    // another field fails, so all checks have to come before the first write.
    const std::string before = study->GetXml();
    bool commentsShown = false;
    model->OnShowComments = [&] { commentsShown = true; };
    model->Description = "changed";
    // A single backslash after escaping. DICOM uses it to separate multiple values, so it cannot
    // be part of a modality code.
    model->Modality = "px\\";
    EXPECT_FALSE(model->CheckAndSave());
    ASSERT_EQ(messages.Shown.size(), 1u);
    // Compares just the beginning; the reason that follows is left open.
    EXPECT_EQ(messages.Shown[0].Text.rfind("Invalid modality. ", 0), 0u) << messages.Shown[0].Text;
    EXPECT_EQ(focused.back(), "modality");
    EXPECT_EQ(study->GetXml(), before);
    EXPECT_FALSE(commentsShown);

    // A too long physician part fails as a person name.
    model->Modality = "IO";
    // DICOM limits a person name component group to 64 characters, so 70 are too many.
    model->Physician = {std::string(70, 'x'), "", "", "", ""};
    EXPECT_FALSE(model->CheckAndSave());
    EXPECT_EQ(focused.back(), "physician");
    EXPECT_EQ(study->GetXml(), before);
}

TEST_F(EditorModelFixture, PhysicianIsWrittenIntoTheDataSet)
{
    model->Physician = {"Doe", "John", "", "Dr.", ""};
    ASSERT_TRUE(model->CheckAndSave());
    // A second model on the same editor, so the names come from the saved study and not from the
    // fields typed above.
    TRQStudyEditorModel reread(editor);
    reread.LoadFromStudy();
    EXPECT_EQ(reread.Physician[0], "Doe");
    EXPECT_EQ(reread.Physician[1], "John");
    EXPECT_EQ(reread.Physician[3], "Dr.");
    // The reserved tags are not on the tags page.
    EXPECT_FALSE(TDcmXmlInfo(reread.GetTagsXml()).TagExists(TDicomTag(0x0008, 0x0090))) << reread.GetTagsXml();
    EXPECT_TRUE(TDcmXmlInfo(reread.GetTagsXml()).GetXml().size() > 0);
}

// A referring physician's name written in component groups shows its
// alphabetic group in the fields; saved unchanged, the study keeps every
// group, changed it keeps the new name alone.
TEST_F(EditorModelFixture, PhysicianNameInComponentGroupsKeepsItsGroupsUnlessChanged)
{
    // The = sign separates the alphabetic, ideographic and phonetic groups of a DICOM person name.
    const std::string grouped = "Yamada^Tarou=\u5C71\u7530^\u592A\u90CE=\u3084\u307E\u3060^\u305F\u308D\u3046";
    {
        TDcmXmlInfo data;
        data.SetTagValue(grouped, TDicomTag(0x0008, 0x0090));
        // Written straight into the study, past the model, because the model's five fields cannot
        // express the other groups.
        GetDefaultDcmDataUtils()->SetStudyDicomData(data.GetXml(), study.Get());
    }
    auto stored = [this] {
        std::string xml;
        GetDefaultDcmDataUtils()->GetStudyDicomData(study.Get(), xml);
        std::string value = TDcmXmlInfo(xml).GetTagValue(TDicomTag(0x0008, 0x0090));
        // "Yamada^Taro", for example, has 11 characters and is stored with one space to make 12.
        while (!value.empty() && value.back() == ' ')
            value.pop_back();  // the padding to an even length
        return value;
    };
    TRQStudyEditorModel first(editor);
    first.Translate = [](const std::string& text) { return text; };
    first.LoadFromStudy();
    EXPECT_EQ(first.Physician[0], "Yamada");
    EXPECT_EQ(first.Physician[1], "Tarou");
    EXPECT_EQ(first.Physician[2], "");
    ASSERT_TRUE(first.CheckAndSave());
    // Rebuilding the name from the fields would give just "Yamada^Tarou", so an unchanged name
    // must keep its stored value.
    EXPECT_EQ(stored(), grouped);

    TRQStudyEditorModel second(editor);
    second.Translate = [](const std::string& text) { return text; };
    second.LoadFromStudy();
    // One changed part is enough to replace the whole stored name.
    second.Physician[1] = "Taro";
    ASSERT_TRUE(second.CheckAndSave());
    EXPECT_EQ(stored(), "Yamada^Taro");
}

TEST_F(EditorModelFixture, SaveWithoutAStudyIsRefused)
{
    TRQStudyEditor empty;
    // This editor has neither patient nor study: loading must cope with that and leave the fields
    // blank, while saving is refused with one message.
    TRQStudyEditorModel blank(empty);
    blank.Translate = [](const std::string& text) { return text; };
    blank.LoadFromStudy();
    EXPECT_EQ(blank.Description, "");
    EXPECT_FALSE(blank.CheckAndSave());
    EXPECT_EQ(messages.Shown.size(), 1u);
}

TEST_F(EditorModelFixture, ReservedTagsAreRefusedAndDeletesAsk)
{
    // (0008,0020) is the study date, which has its own field in the form; (0008,1090) has none and
    // may be added.
    EXPECT_FALSE(model->ValidateTag(TDicomTag(0x0008, 0x0020)));
    EXPECT_TRUE(model->ValidateTag(TDicomTag(0x0008, 0x1090)));
    EXPECT_EQ(messages.Texts(),
              std::vector<std::string>({"This tag cannot be added. Please modify value with edit box."}));
    messages.Shown.clear();
    // Used up in order, one per question. The third call, for tnkOther, is refused without asking,
    // so two answers suffice.
    messages.Answers = {mrYes, mrNo};
    EXPECT_TRUE(model->AllowDelete(tnkSequence));
    EXPECT_FALSE(model->AllowDelete(tnkAttribute));
    EXPECT_FALSE(model->AllowDelete(tnkOther));
    EXPECT_EQ(messages.Texts(), std::vector<std::string>({"Are you sure you want to delete selected sequence?",
                                                          "Are you sure you want to delete selected attribute?"}));
}

TEST(StudyEditorComponent, ExecuteWhileOpenAndBusyEvents)
{
    TRQStudyEditor editor;
    std::vector<std::string> log;
    editor.OnBusyStart = [&](void*) { log.push_back("busy"); };
    editor.OnBusyEnd = [&](void*) { log.push_back("idle"); };
    // Lets the test run its own code at the moment when the dialog would be open.
    struct Fake : IRQStudyEditorForm {
        std::function<bool()> Show;
        bool ShowModal() override { return Show(); }
        void SetBounds(const TRQSizeInfo&) override {}
    };
    bool nested = true;
    editor.FormFactory = [&](TRQStudyEditor& owner) {
        auto form = std::make_unique<Fake>();
        form->Show = [&] {
            // Calls Execute again while the first call is still inside ShowModal; it must return
            // false at once and not open a second form. The variable starts as true to make that
            // visible.
            nested = owner.Execute();
            owner.SetBusy(false);  // the window's show ends the busy state
            return true;
        };
        return form;
    };
    EXPECT_TRUE(editor.Execute());
    EXPECT_FALSE(nested);
    // Just one pair: the refused nested call raises no busy event, and the end of Execute does not
    // report idle a second time.
    EXPECT_EQ(log, std::vector<std::string>({"busy", "idle"}));
}

}  // namespace
