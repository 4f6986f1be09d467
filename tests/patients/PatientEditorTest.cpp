/*
 * Tests the patient editor and its model without a real window. The fixture's editor holds the
 * mode, the patient and the event handlers; Open builds a model on it and starts it, which loads
 * the fields and may ask the owner for permission to edit. A test then changes the model's fields,
 * calls a command such as ValidateInput or Save, and compares the recorded events, errors, message
 * boxes and the patient record. The last tests run the editor's own Execute with a fake form from
 * FormFactory. Handlers that fire during the start must be set before Open.
 */
#include "patients/PatientEditorModel.h"

#include <gtest/gtest.h>

#include "patients/PatientEditorMessageRecorder.h"
#include "patients/PatientTestSupport.h"

namespace {

// An editor whose events record what they were asked and answer as told.
struct EditorFixture : ::testing::Test {
    // Declared before the editor, so it is built first and destroyed last: the message handler is
    // in place for the editor's whole life.
    TPatientMessageRecorder messages;
    TRQPatientEditor editor;
    std::vector<std::string> events;
    std::vector<std::string> errors;
    bool allowEdit = true;
    bool saveAnswer = true;

    EditorFixture()
    {
        // As the program creates it: only the last name is required.
        editor.RequiredFields = FieldBit(pefLastName);
        // The answer goes back through the allow reference. The logged name shows whether the
        // model asked for a new or an existing patient.
        editor.OnStartPatientEdit = [this](void*, CSafePtr<CPatient>, bool isNew, bool& allow) {
            events.push_back(isNew ? "start-new" : "start");
            allow = allowEdit;
        };
        // Logs the last name of the patient handed to the owner before answering, so a refused
        // save also leaves an entry.
        editor.OnSaveEditedPatient = [this](void*, CSafePtr<CPatient>& patient, bool, bool& saved) {
            events.push_back("save:" + patient->GetValue("last_name"));
            saved = saveAnswer;
        };
        editor.OnCancelPatientEdit = [this](void*, CSafePtr<CPatient>, bool) { events.push_back("cancel"); };
        editor.OnError = [this](void*, TRQError& error) { errors.push_back(error.ErrorMessage.Message); };
    }

    // Mode and patient go into the editor before the model is built on it. The two text hooks must
    // be set before Start, because Start already fills the display texts, such as the date of
    // birth. The model keeps using the editor, so handlers replaced after Open still take effect.
    std::unique_ptr<TRQPatientEditorModel> Open(TRQPatientEditorMode mode, const CSafePtr<CPatient>& patient)
    {
        editor.EditorMode = mode;
        editor.SetPatient(patient);
        auto model = std::make_unique<TRQPatientEditorModel>(editor);
        // Returns texts untranslated, so the tests can compare messages with the English literals.
        model->Translate = [](const std::string& text) { return text; };
        model->IsoDateToDisplay = [](const std::string& iso) {
            // A fixed locale form for the tests: dd.mm.yyyy.
            if (iso.size() != 10 || iso[4] != '-' || iso[7] != '-') {
                // An empty result means that the text is no ISO date. Only the length and the two
                // dashes are checked: "May 1980" has 8 characters and fails.
                return std::string();
            }
            // For example, "1980-05-17" is cut into "17", "05" and "1980" and gives "17.05.1980".
            return iso.substr(8, 2) + "." + iso.substr(5, 2) + "." + iso.substr(0, 4);
        };
        model->Start();
        return model;
    }
};

// One row of the button table: the mode and read-only flag to open with, and the state expected
// right after the start.
struct ButtonCase {
    TRQPatientEditorMode Mode;
    bool ReadOnly;
    bool Editing;
    bool Edit, Save, Open, Close, Cancel, LastImage;
    TRQPatientEditorButton Default, CancelKey;
    const char* CloseCaption;
};


// New and edit modes start in editing, with Save and Cancel in place of Close. Info and select
// modes start in viewing, with Edit offered. Read-only puts new and edit modes into viewing too
// and takes Edit away everywhere.
TEST_F(EditorFixture, ButtonsOfEveryModeWithAndWithoutReadOnly)
{
    const ButtonCase cases[] = {
        // mode, read-only, editing | Edit Save Open Close Cancel LastImage | default, cancel key, close caption
        {rqemNew, false, true, false, true, false, false, true, false, pebSave, pebCancel, "Close"},
        {rqemNewWithData, false, true, false, true, false, false, true, true, pebSave, pebCancel, "Close"},
        {rqemEdit, false, true, false, true, false, false, true, true, pebSave, pebCancel, "Close"},
        {rqemInfo, false, false, true, false, false, true, false, true, pebOpen, pebClose, "Close"},
        {rqemSelect, false, false, true, false, true, true, false, true, pebOpen, pebClose, "Cancel"},
        {rqemNew, true, false, false, false, false, true, false, false, pebOpen, pebClose, "Close"},
        {rqemEdit, true, false, false, false, false, true, false, true, pebOpen, pebClose, "Close"},
        {rqemInfo, true, false, false, false, false, true, false, true, pebOpen, pebClose, "Close"},
        {rqemSelect, true, false, false, false, true, true, false, true, pebOpen, pebClose, "Cancel"},
    };
    for (const ButtonCase& c : cases) {
        editor.ReadOnly = c.ReadOnly;
        // Must come before Open, since the start event is fired inside it and the check below
        // relies on an empty log.
        events.clear();
        auto model = Open(c.Mode, MakePatient("Adams", "Ann"));
        SCOPED_TRACE(testing::Message() << "mode " << c.Mode << " read-only " << c.ReadOnly);
        EXPECT_EQ(model->IsEditing(), c.Editing);
        // A read-only editor never even asks to edit.
        EXPECT_EQ(events.empty(), !c.Editing);
        TRQPatientEditorButtons b = model->GetButtons();
        EXPECT_EQ(b.Edit, c.Edit);
        EXPECT_EQ(b.Save, c.Save);
        EXPECT_EQ(b.Open, c.Open);
        EXPECT_EQ(b.Close, c.Close);
        EXPECT_EQ(b.Cancel, c.Cancel);
        EXPECT_EQ(b.LastImage, c.LastImage);
        EXPECT_EQ(b.Default, c.Default);
        EXPECT_EQ(b.CancelKey, c.CancelKey);
        EXPECT_EQ(b.CloseCaption, c.CloseCaption);
        EXPECT_EQ(model->IsFieldEditable(pefLastName), c.Editing);
        EXPECT_EQ(model->FieldColor(pefLastName), c.Editing ? editor.EditingColor : editor.ReadOnlyColor);
    }
}

TEST_F(EditorFixture, ReadOnlyEditorRefusesTheEditCommand)
{
    editor.ReadOnly = true;
    auto model = Open(rqemInfo, MakePatient("Adams"));
    // The command is called directly, as if a shortcut had bypassed the missing button, to show
    // that the model itself refuses.
    model->Edit();
    // Edit is not offered; the command does not reach the owner either.
    EXPECT_FALSE(model->GetButtons().Edit);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(model->IsEditing());
}

TEST_F(EditorFixture, NewPatientWithoutStartHandlerOpensInViewStateAfterAnError)
{
    // With no handler to grant the edit, the model reports an error and stays in viewing, where
    // Close is offered so that the user can leave.
    editor.OnStartPatientEdit = nullptr;
    auto model = Open(rqemNew, MakePatient(""));
    EXPECT_FALSE(model->IsEditing());
    EXPECT_EQ(errors, std::vector<std::string>({"Cannot edit patient."}));
    EXPECT_TRUE(model->GetButtons().Close);
}

TEST_F(EditorFixture, RequiredFieldsAreCheckedInWindowOrderAndFocused)
{
    // Five fields are required here instead of the fixture's one. Each step below fills in the
    // field just reported, so the next call must stop at the following one.
    editor.RequiredFields = FieldBit(pefLastName) | FieldBit(pefSuffix) | FieldBit(pefDateOfBirth) |
                            FieldBit(pefGender) | FieldBit(pefNotes);
    auto model = Open(rqemEdit, MakePatient("", ""));
    std::vector<int> focused;
    model->OnFocus = [&](int target) { focused.push_back(target); };
    const std::string missing = "All fields marked with bold labels must be given.";

    // Blanks count as missing; the first missing field in window order wins.
    model->Texts[pefLastName] = "   ";
    model->Texts[pefSuffix] = "  ";
    EXPECT_FALSE(model->ValidateInput());
    model->Texts[pefLastName] = "Adams";
    EXPECT_FALSE(model->ValidateInput());
    model->Texts[pefSuffix] = "Jr.";
    model->DateOfBirthText = "12.12.1999";  // typed, but not a valid date
    EXPECT_FALSE(model->ValidateInput());
    // The required check goes by the ISO value, not by the typed text. That is why the typed
    // "12.12.1999" alone still counted as missing; now the date passes and the gender is next.
    model->DateOfBirthIso = "1999-12-12";
    EXPECT_FALSE(model->ValidateInput());
    // Item 0 stands for no choice and counts as missing; 2 is female.
    model->Gender = 2;
    EXPECT_FALSE(model->ValidateInput());
    model->Texts[pefNotes] = "note";
    EXPECT_TRUE(model->ValidateInput());

    EXPECT_EQ(focused, std::vector<int>({pefLastName, pefSuffix, pefDateOfBirth, pefGender, pefNotes}));
    // Five failed calls give exactly five boxes, so each call stops at the first missing field
    // instead of listing them all.
    EXPECT_EQ(messages.Texts(), std::vector<std::string>(5, missing));
    for (const auto& shown : messages.Shown) {
        EXPECT_EQ(shown.Type, mtError);
        EXPECT_EQ(shown.Buttons, ButtonBit(mbOK));
    }
}

TEST_F(EditorFixture, TypedTextThatIsNoDateIsRefused)
{
    auto model = Open(rqemEdit, MakePatient("Adams"));
    int focused = -1;
    model->OnFocus = [&](int target) { focused = target; };
    // The date of birth is not required here, so the text gets past the required check and fails
    // because it has no ISO value beside it.
    model->DateOfBirthText = "31.02.";
    model->DateOfBirthIso = "";
    EXPECT_FALSE(model->ValidateInput());
    EXPECT_EQ(messages.Texts(), std::vector<std::string>({"Invalid date."}));
    EXPECT_EQ(focused, pefDateOfBirth);
    // Blanks count as no date at all, which is allowed for a field that is not required.
    model->DateOfBirthText = "   ";
    EXPECT_TRUE(model->ValidateInput());
}

TEST_F(EditorFixture, LengthsAreCheckedInOrderAfterTrimming)
{
    struct LengthCase {
        int Field;
        int Max;
        const char* Message;
    };
    // The rows follow the order in which the model checks the lengths. Max is the longest accepted
    // text, counted after trimming.
    const LengthCase cases[] = {
        {pefFirstName, 40, "First name is too long."},
        {pefLastName, 40, "Last name is too long."},
        {pefMiddleInitials, 40, "Middle initials are too long."},
        {pefPatientID, 36, "Patient ID is too long."},
        {kFocusBridgeID, 64, "Patient's bridge ID is too long."},
        {pefSocialSecurity, 15, "Social security is too long."},
    };
    for (const LengthCase& c : cases) {
        messages.Shown.clear();
        auto model = Open(rqemEdit, MakePatient("Adams"));
        // The bridge ID is kept outside Texts, and its constant is only a focus target, so it must
        // not be used as an index.
        std::string& text = c.Field == kFocusBridgeID ? model->ThirdPartyID : model->Texts[c.Field];
        model->LoadedThirdPartyID = "";
        // Replies for questions that a changed value may raise. With an empty queue a Yes/No box
        // would be answered No, which could fail the check for another reason than the length.
        // Assigning also drops replies left from the previous row.
        messages.Answers = {mrYes, mrYes};
        // The limit itself passes, also with surrounding blanks and in
        // characters (not bytes) ...
        std::string atLimit;
        for (int i = 0; i < c.Max; ++i) {
            // This character takes two bytes in UTF-8, so 40 of them make 80 bytes. A limit
            // counted in bytes would refuse the text.
            atLimit += "\xc3\xa9";  // é
        }
        text = "  " + atLimit + "  ";
        EXPECT_TRUE(model->ValidateInput()) << c.Message;
        // ... one more character fails with the field's message.
        text = atLimit + "x";
        // Forgets any box from the accepted call, so that the single box counted below belongs to
        // the length failure.
        messages.Shown.clear();
        int focused = -1;
        model->OnFocus = [&](int target) { focused = target; };
        EXPECT_FALSE(model->ValidateInput());
        // Stops the test here if no box was shown, since the next line reads the first entry.
        ASSERT_EQ(messages.Shown.size(), 1u) << c.Message;
        EXPECT_EQ(messages.Shown[0].Text, c.Message);
        EXPECT_EQ(focused, c.Field);
    }
    // Two fields too long: the first name is reported before the last name.
    auto model = Open(rqemEdit, MakePatient("Adams"));
    // The last name is set first on purpose of the check: the reported field must depend on the
    // model's order, not on the order of changes.
    model->Texts[pefLastName] = std::string(41, 'a');
    model->Texts[pefFirstName] = std::string(41, 'b');
    messages.Shown.clear();
    EXPECT_FALSE(model->ValidateInput());
    EXPECT_EQ(messages.Texts(), std::vector<std::string>({"First name is too long."}));
}

TEST_F(EditorFixture, ChangedSocialSecurityThatExistsIsQuestioned)
{
    auto patient = MakePatient("Adams");
    // The stored number is what the model compares with, so only a number that differs from
    // "111-22" is looked up.
    patient->SetValue("social_security", "111-22");
    std::vector<std::string> verified;
    bool exists = true;
    // Captures exists by reference, so changing the variable later changes the owner's answer
    // without a new handler.
    editor.OnVerifySocialSecurity = [&](void*, const std::string& number, bool& found) {
        verified.push_back(number);
        found = exists;
    };
    auto model = Open(rqemEdit, patient);
    const std::string question = "Patient with given social security number already exists in database. Are you "
                                 "sure you want to use this number?";
    // Unchanged and emptied numbers are not verified.
    EXPECT_TRUE(model->ValidateInput());
    // A number of only blanks is treated as emptied, so there is nothing to look up.
    model->Texts[pefSocialSecurity] = "  ";
    EXPECT_TRUE(model->ValidateInput());
    EXPECT_TRUE(verified.empty());
    // A changed number that exists: No fails, Yes passes.
    model->Texts[pefSocialSecurity] = " 999-00 ";
    messages.Answers = {mrNo};
    EXPECT_FALSE(model->ValidateInput());
    messages.Answers = {mrYes};
    EXPECT_TRUE(model->ValidateInput());
    // The owner gets the trimmed number. It is asked on both calls, so an earlier answer is not
    // remembered between validations.
    EXPECT_EQ(verified, std::vector<std::string>({"999-00", "999-00"}));
    EXPECT_EQ(messages.Texts(), std::vector<std::string>({question, question}));
    EXPECT_EQ(messages.Shown[0].Type, mtWarning);
    EXPECT_EQ(messages.Shown[0].Buttons, mbYesNo);
    // A number nobody has passes without a question.
    exists = false;
    messages.Shown.clear();
    EXPECT_TRUE(model->ValidateInput());
    EXPECT_TRUE(messages.Shown.empty());
}

TEST_F(EditorFixture, MissingPatientIdIsFilledOrRefusedByTheOwner)
{
    bool allow = true;
    // The handler proposes an ID in both runs and varies only the permission, which shows what the
    // model does with an ID when the save is refused.
    editor.OnGetMissingPatientID = [&](void*, std::string& id, bool& allowSave) {
        EXPECT_TRUE(id.empty());
        EXPECT_TRUE(allowSave);  // preset
        id = "20261217-1";
        allowSave = allow;
    };
    auto model = Open(rqemEdit, MakePatient("Adams"));
    allow = false;
    EXPECT_FALSE(model->ValidateInput());
    // A refused save discards the proposed ID, so the field stays empty and the next validation
    // asks the owner again.
    EXPECT_EQ(model->Texts[pefPatientID], "");
    allow = true;
    EXPECT_TRUE(model->ValidateInput());
    EXPECT_EQ(model->Texts[pefPatientID], "20261217-1");
}

TEST_F(EditorFixture, TypedBridgeIdAsksOncePerSaveAndNoKeepsEditing)
{
    editor.AllowThirdPartyIDEditing = true;
    auto model = Open(rqemInfo, MakePatient("Adams"));
    // Info mode starts in viewing, so editing must be requested before the bridge ID can be typed.
    model->Edit();
    ASSERT_TRUE(model->IsEditing());
    EXPECT_TRUE(model->IsBridgeIDEditable());
    model->ThirdPartyID = "PMS-7";
    messages.Answers = {mrNo};
    // Drops the start event of the Edit call, so the log shows only what the saves cause.
    events.clear();
    model->Save();
    EXPECT_TRUE(model->IsEditing());
    EXPECT_EQ(messages.Texts(),
              std::vector<std::string>({"You have changed bridge patient ID manually. Are you sure you want to save?"}));
    // The No ends the save before the owner is asked to store anything.
    EXPECT_TRUE(events.empty());
    messages.Answers = {mrYes};
    model->Save();
    // One box from each of the two saves: the question comes back on a new attempt but is not
    // repeated within one.
    EXPECT_EQ(messages.Shown.size(), 2u);
    EXPECT_EQ(events, std::vector<std::string>({"save:Adams"}));
    // Info mode returns to the view state after a save.
    EXPECT_FALSE(model->IsEditing());
    EXPECT_EQ(editor.Patient->GetValue("third_party_sw_id"), "PMS-7");
    EXPECT_TRUE(editor.PatientSaved);
}

TEST_F(EditorFixture, SexAndDateOfBirthRoundTrip)
{
    // Stored is the text in the record, Item the resulting choice in the list, and Saved the text
    // written back. Case is ignored on reading and lower case is written; an unrecognised text
    // becomes item 0 and is saved empty.
    struct SexCase {
        const char* Stored;
        int Item;
        const char* Saved;
    };
    const SexCase cases[] = {{"male", 1, "male"},    {"Female", 2, "female"}, {"OTHER", 3, "other"},
                             {"unknown", 0, ""},    {"", 0, ""}};
    for (const SexCase& c : cases) {
        auto patient = MakePatient("Adams", "Ann", "1980-05-17");
        patient->SetValue("sex", c.Stored);
        auto model = Open(rqemEdit, patient);
        EXPECT_EQ(model->Gender, c.Item) << c.Stored;
        EXPECT_EQ(model->DateOfBirthText, "17.05.1980");
        EXPECT_EQ(model->DateOfBirthIso, "1980-05-17");
        // Writing into a fresh patient shows that the values come from the model's fields and are
        // not left over from the loaded record.
        CPatient written;
        ASSERT_TRUE(model->SetPatientData(written));
        EXPECT_EQ(written.GetValue("sex"), c.Saved) << c.Stored;
        EXPECT_EQ(written.GetValue("date_of_birth"), "1980-05-17");
    }
    // A stored date that is no ISO date is shown unchanged and saved empty.
    auto patient = MakePatient("Adams", "Ann", "May 1980");
    auto model = Open(rqemEdit, patient);
    // The display hook returns an empty text for this date, so the model falls back to the stored
    // text and leaves the ISO value empty. Only the ISO value is written back.
    EXPECT_EQ(model->DateOfBirthText, "May 1980");
    EXPECT_EQ(model->DateOfBirthIso, "");
    CPatient written;
    ASSERT_TRUE(model->SetPatientData(written));
    EXPECT_EQ(written.GetValue("date_of_birth"), "");
}

TEST_F(EditorFixture, TextsAreTrimmedNotesKeepCrLfInCData)
{
    auto patient = MakePatient("Adams");
    patient->SetValue("comment", "line one\nline two\r\nline three");
    patient->SetValue("toothmap_type", "Deciduous");
    auto model = Open(rqemEdit, patient);
    // A lone line feed becomes CR LF on loading, while an existing CR LF is not doubled.
    EXPECT_EQ(model->Texts[pefNotes], "line one\r\nline two\r\nline three");
    EXPECT_TRUE(model->Deciduous);
    model->Texts[pefCity] = "  Oulu  ";
    model->Texts[pefNotes] = "  a & <b>\r\nc  ";
    CPatient written;
    ASSERT_TRUE(model->SetPatientData(written));
    // The city loses its outer blanks, but the notes keep theirs.
    EXPECT_EQ(written.GetValue("city"), "Oulu");
    EXPECT_EQ(written.GetValue("comment"), "  a & <b>\r\nc  ");
    EXPECT_EQ(written.GetValue("toothmap_type"), "deciduous");
    // Written as a CDATA section, and read back unchanged.
    const std::string xml = written.GetXml();
    // Inside CDATA the characters & and < need no escaping. XML parsers normally turn CR LF into a
    // single line feed, so the reading back below also checks that the notes keep their CR.
    EXPECT_NE(xml.find("<Attribute name=\"comment\"><![CDATA["), std::string::npos) << xml;
    CPatient reread;
    reread.SetXml(xml);
    EXPECT_EQ(reread.GetValue("comment"), "  a & <b>\r\nc  ");
    model->Deciduous = false;
    ASSERT_TRUE(model->SetPatientData(written));
    // Clearing the flag writes the other type by name instead of leaving the attribute empty.
    EXPECT_EQ(written.GetValue("toothmap_type"), "permanent");
}

TEST_F(EditorFixture, RefusedSaveLeavesTheRecordAsItWas)
{
    auto patient = MakePatient("Adams", "Ann");
    auto model = Open(rqemEdit, patient);
    // No close result has arrived yet; the value stays -1 for as long as the window would remain
    // open.
    int closed = -1;
    model->OnClose = [&](int result) { closed = result; };
    model->Texts[pefLastName] = "Baker";
    model->Texts[pefCity] = "Turku";

    // Refused by the validation event ...
    bool valid = false;
    // The patient passed in already carries "Baker" while the record still says "Adams". The model
    // collects the input in a separate patient and changes the record only after both the
    // validation and the save have agreed.
    editor.OnValidatePatientData = [&](void*, CSafePtr<CPatient> p, bool& ok) {
        EXPECT_TRUE(ok);  // preset
        EXPECT_EQ(p->GetValue("last_name"), "Baker");
        ok = valid;
    };
    model->Save();
    EXPECT_EQ(patient->GetValue("last_name"), "Adams");
    EXPECT_EQ(patient->GetValue("city"), "");
    // ... and by the database.
    valid = true;
    // Validation now passes and the owner's save fails, which is the last point where the record
    // must still be unchanged.
    saveAnswer = false;
    model->Save();
    EXPECT_EQ(patient->GetValue("last_name"), "Adams");
    EXPECT_FALSE(editor.PatientSaved);
    EXPECT_EQ(closed, -1);
    EXPECT_TRUE(model->IsEditing());

    // An accepted save commits into the same record and closes with OK.
    saveAnswer = true;
    model->Save();
    EXPECT_EQ(patient->GetValue("last_name"), "Baker");
    EXPECT_EQ(patient->GetValue("city"), "Turku");
    // The same object must be kept, so that others holding this record see the saved values.
    EXPECT_EQ(editor.Patient.Get(), patient.Get());
    EXPECT_TRUE(editor.PatientSaved);
    EXPECT_EQ(closed, mrOk);
}

TEST_F(EditorFixture, SaveWithoutHandlerReportsAndStaysOpen)
{
    editor.OnSaveEditedPatient = nullptr;
    auto model = Open(rqemEdit, MakePatient("Adams"));
    int closed = -1;
    model->OnClose = [&](int result) { closed = result; };
    model->Save();
    // A missing handler counts as a failed save: the error goes to OnError, and the close callback
    // is not called.
    EXPECT_EQ(errors, std::vector<std::string>({"Cannot save patient."}));
    EXPECT_EQ(closed, -1);
}

TEST_F(EditorFixture, CancelInInfoReloadsAndInEditCloses)
{
    auto patient = MakePatient("Adams");
    auto info = Open(rqemInfo, patient);
    info->Edit();
    // Typed but not saved, so the reload on Cancel must bring back "Adams" from the record.
    info->Texts[pefLastName] = "typed";
    events.clear();
    info->Cancel();
    EXPECT_EQ(events, std::vector<std::string>({"cancel"}));
    EXPECT_FALSE(info->IsEditing());
    EXPECT_EQ(info->Texts[pefLastName], "Adams");

    auto edit = Open(rqemEdit, patient);
    int closed = -1;
    edit->OnClose = [&](int result) { closed = result; };
    edit->Cancel();
    // Edit mode has no viewing state to return to, so Cancel closes the window.
    EXPECT_EQ(closed, mrCancel);
    // Abort cancels an edit first, then closes with the abort result.
    auto again = Open(rqemEdit, patient);
    again->OnClose = [&](int result) { closed = result; };
    events.clear();
    again->Abort();
    EXPECT_EQ(events, std::vector<std::string>({"cancel"}));
    // The variable still held mrCancel from the model before, so mrAbort proves that this model
    // closed as well.
    EXPECT_EQ(closed, mrAbort);
}


// A window stand-in: runs a hook instead of showing, answers a result.
struct FakeForm : IRQPatientEditorForm {
    // Runs while the editor counts as open, and its return value becomes the modal result. Without
    // a hook the form answers mrCancel.
    std::function<int()> Show;
    int ShowModal() override { return Show ? Show() : mrCancel; }
    void Abort() override {}
};


TEST_F(EditorFixture, ExecuteWhileOpenAnswersFalseAndChangesNothing)
{
    auto patient = MakePatient("Adams");
    editor.SetPatient(patient);
    editor.EditorMode = rqemInfo;
    // Starts as true so that the final check fails if the hook never ran.
    bool nested = true;
    int busy = 0;
    editor.OnBusyStart = [&](void*) { ++busy; };
    editor.FormFactory = [&](TRQPatientEditor& owner) {
        auto form = std::make_unique<FakeForm>();
        form->Show = [&] {
            EXPECT_TRUE(owner.IsOpen());
            // Calls Execute again from inside the open window. It must return false before
            // touching the patient or firing the busy event, which is why busy ends at 1.
            nested = owner.Execute();
            EXPECT_EQ(owner.Patient.Get(), patient.Get());
            return mrOk;
        };
        return form;
    };
    EXPECT_TRUE(editor.Execute());
    EXPECT_FALSE(nested);
    EXPECT_EQ(busy, 1);
    EXPECT_FALSE(editor.IsOpen());
    EXPECT_EQ(editor.Patient.Get(), patient.Get());
}

TEST_F(EditorFixture, CancelledNewPatientLeavesNoPatient)
{
    editor.EditorMode = rqemNew;
    // Only compared with null afterwards and never dereferenced, because the patient may be gone
    // once Execute has returned.
    CPatient* created = nullptr;
    editor.FormFactory = [&](TRQPatientEditor& owner) {
        auto form = std::make_unique<FakeForm>();
        form->Show = [&] {
            // No patient was set beforehand, so one found here was created by Execute for the new
            // mode. After the cancel the editor must hold none.
            created = owner.Patient.Get();
            return mrCancel;
        };
        return form;
    };
    EXPECT_FALSE(editor.Execute());
    EXPECT_NE(created, nullptr);
    EXPECT_EQ(editor.Patient.Get(), nullptr);
    // A window that cannot be made ends the busy state and answers false.
    int busyEnd = 0;
    // Attached only after the first run, so the count covers just the run whose window fails.
    editor.OnBusyEnd = [&](void*) { ++busyEnd; };
    // The return type must be written out: the body only throws, so it would otherwise be deduced
    // as void and not fit the factory.
    editor.FormFactory = [](TRQPatientEditor&) -> std::unique_ptr<IRQPatientEditorForm> {
        throw std::runtime_error("no window");
    };
    // Execute catches the exception instead of passing it on, and still fires the busy end once.
    EXPECT_FALSE(editor.Execute());
    EXPECT_EQ(busyEnd, 1);
}

}  // namespace
