/*
 * Moves a patient's values between the record and the window's controls, checks them and drives
 * the view and edit states. Start loads the record and settles the first state. Save runs
 * ValidateInput, fills a copy of the record through SetPatientData, lets the owner's handlers
 * judge and store it, and only then updates the owner's patient. The public fields are the working
 * state: the window must put its input into them before a command and refresh itself on
 * OnFieldsChanged and OnStateChanged. Permission to edit and the storing itself lie with the
 * owner's handlers.
 */
#include "patients/PatientEditorModel.h"

#include "metadata/MetadataText.h"
#include "patients/PatientEditorMessages.h"
#include "settings/DateTimeConv.h"
#include "settings/Translator.h"
#include "settings/ValueConversions.h"

namespace {

constexpr const char* kComponent = "TRQPatientEditor";

// The record children of the plain text controls, by field.
const char* ChildOf(int field)
{
    switch (field) {
    case pefLastName: return "last_name";
    case pefFirstName: return "first_name";
    case pefMiddleInitials: return "middle_initials";
    case pefPrefix: return "name_prefix";
    case pefSuffix: return "name_suffix";
    case pefPatientID: return "patient_id";
    case pefSocialSecurity: return "social_security";
    case pefProvider1: return "provider1";
    case pefProvider2: return "provider2";
    case pefAddress1: return "address1";
    case pefAddress2: return "address2";
    case pefCity: return "city";
    case pefState: return "state";
    case pefZip: return "zip";
    case pefHomePhone: return "home_phone";
    case pefWorkPhone: return "work_phone";
    case pefFax: return "fax";
    case pefEmail1: return "email1";
    case pefEmail2: return "email2";
    // Null marks a field without a plain text child, such as date of birth, gender or notes. The
    // load and save loops skip it, and those values are handled one by one after the loop.
    default: return nullptr;
    }
}

// Indexed by the value of Gender; entry 0 is "no choice" and is left out when a record is matched.
const char* const kGenders[] = {"", "male", "female", "other"};

// Length in characters of a UTF-8 text.
int CharacterCount(const std::string& text)
{
    int count = 0;
    for (unsigned char c : text) {
        // Bytes of the form 10xxxxxx continue a character and are not counted, so a u-umlaut
        // stored as C3 BC adds 1, not 2.
        if ((c & 0xC0) != 0x80) {
            ++count;
        }
    }
    return count;
}

}  // namespace

// The limits for names, patient ID and social security number appear again in ValidateInput, so
// change both together. Prefix and suffix are limited only here, and a field without an entry
// answers 0.
int PatientEditorMaxLength(TRQPatientEditorField field)
{
    switch (field) {
    case pefLastName:
    case pefFirstName:
    case pefMiddleInitials: return 40;
    case pefPatientID: return 36;
    case pefPrefix:
    case pefSuffix: return 64;
    case pefSocialSecurity: return 15;
    default: return 0;
    }
}

TRQPatientEditorModel::TRQPatientEditorModel(TRQPatientEditor& owner) : owner_(owner)
{
    // The leading :: reaches the global function; the bare name would find the member that is
    // being set.
    Translate = [](const std::string& text) { return ::Translate(text); };
    IsoDateToDisplay = [](const std::string& text) { return IsoDateTextToDisplayText(text); };
}

std::string TRQPatientEditorModel::Tr(const std::string& text) const { return Translate ? Translate(text) : text; }

bool TRQPatientEditorModel::IsRequired(TRQPatientEditorField field) const
{
    return (owner_.RequiredFields & FieldBit(field)) != 0;
}

TRQSizeInfo TRQPatientEditorModel::LoadPlacement(int screenWidth, int screenHeight) const
{
    TRQSizeInfo placement((screenWidth - 500) / 2, (screenHeight - 400) / 2, 500, 400, false);
    // Without a settings path nothing is read or written, so the window is centred each time.
    if (owner_.SettingsPath.empty()) {
        return placement;
    }
    if (TRQIniWrapperPtr ini = GetIniWrapper(owner_.SaveSettingsTo); ini.Get()) {
        const TRQSizeInfo defaults = placement;
        ini->ReadSizeInfo(owner_.SettingsPath, "Dialog", placement, defaults);
    }
    return placement;
}

void TRQPatientEditorModel::SavePlacement(const TRQSizeInfo& placement) const
{
    if (owner_.SettingsPath.empty()) {
        return;
    }
    if (TRQIniWrapperPtr ini = GetIniWrapper(owner_.SaveSettingsTo); ini.Get()) {
        ini->WriteSizeInfo(owner_.SettingsPath, "Dialog", placement);
    }
}

void TRQPatientEditorModel::Start()
{
    // Loaded before the state is set, so a window that only shows the patient has its values too.
    // When editing is granted, SetEditing loads them a second time.
    InitPatientView();
    const TRQPatientEditorMode mode = owner_.EditorMode;
    // The view modes pass through SetEditing(false) as well, which announces the state and sets
    // the first focus.
    SetEditing(!owner_.ReadOnly && (mode == rqemNew || mode == rqemNewWithData || mode == rqemEdit));
}

void TRQPatientEditorModel::Report(const std::string& message, const std::string& function)
{
    TRQError error(message, 2, kComponent, function, "", false);
    owner_.HandleErrorMessage(error);
}

// Overwrites the working fields from the owner's record, so unsaved input is lost. OnFieldsChanged
// fires only after a complete load.
bool TRQPatientEditorModel::InitPatientView()
{
    const char* function = "TFormPatientEditor::InitPatientView";
    try {
        CPatient* patient = owner_.Patient.Get();
        if (!patient) {
            Report("Patient data missing.", function);
            return false;
        }
        for (int field = 0; field < kPatientEditorFieldCount; ++field) {
            if (const char* child = ChildOf(field)) {
                Texts[static_cast<std::size_t>(field)] = patient->GetValue(child);
            }
        }
        ThirdPartyID = patient->GetValue("third_party_sw_id");
        const std::string dob = patient->GetValue("date_of_birth");
        std::string shown = IsoDateToDisplay ? IsoDateToDisplay(dob) : dob;
        // A text that cannot be converted is shown as the record has it while DateOfBirthIso stays
        // empty. A stored "unknown" thus appears in the edit, and ValidateInput stops the save
        // until it is corrected or cleared.
        DateOfBirthText = shown.empty() ? dob : shown;
        TDateTime date = 0;
        DateOfBirthIso = !shown.empty() && TryIsoTextToDate(dob, date) ? DateToIsoText(date) : std::string();
        const std::string sex = patient->GetValue("sex");
        Gender = 0;
        for (int i = 1; i < 4; ++i) {
            // Case is ignored, so "Male" gives 1; a word outside the list leaves 0.
            if (SameTextIgnoringCase(sex, kGenders[i])) {
                Gender = i;
            }
        }
        LastImage = IsoDateToDisplay ? IsoDateToDisplay(patient->GetValue("NewestImage")) : std::string();
        Deciduous = SameTextIgnoringCase(patient->GetValue("toothmap_type"), "deciduous");
        Texts[pefNotes] = ConvertLineBreaksToCRLF(patient->GetValue("comment"));
        // Baselines for ValidateInput, which asks about a duplicate number or a hand-typed bridge
        // ID only when the current text differs from these.
        LoadedSocialSecurity = Texts[pefSocialSecurity];
        LoadedThirdPartyID = ThirdPartyID;
    } catch (const eExcptAny& e) {
        TRQError error(e, 2, kComponent, function, "", false);
        owner_.HandleErrorMessage(error);
        return false;
    } catch (const std::exception& e) {
        TRQError error(e, 2, kComponent, function, "", false);
        owner_.HandleErrorMessage(error);
        return false;
    } catch (...) {
        Report("Unknown exception.", function);
        return false;
    }
    if (OnFieldsChanged) {
        OnFieldsChanged();
    }
    return true;
}

// A failure part-way leaves the values written so far in the given record. Pass a copy, as Save
// does, and drop it when this answers false.
bool TRQPatientEditorModel::SetPatientData(CPatient& patient)
{
    const char* function = "TFormPatientEditor::SetPatientData";
    try {
        for (int field = 0; field < kPatientEditorFieldCount; ++field) {
            if (const char* child = ChildOf(field)) {
                patient.SetValue(child, TrimText(Texts[static_cast<std::size_t>(field)]));
            }
        }
        patient.SetValue("third_party_sw_id", TrimText(ThirdPartyID));
        patient.SetValue("date_of_birth", DateOfBirthIso);
        // The range test guards the array index; 0 or a value outside 1 to 3 writes an empty text.
        patient.SetValue("sex", Gender >= 1 && Gender <= 3 ? kGenders[Gender] : "");
        patient.SetValue("toothmap_type", Deciduous ? "deciduous" : "permanent");
        // Unlike the other texts, the notes are stored untrimmed.
        patient.SetCDataValue("comment", Texts[pefNotes]);
    } catch (const eExcptAny& e) {
        TRQError error(e, 2, kComponent, function, "", false);
        owner_.HandleErrorMessage(error);
        return false;
    } catch (const std::exception& e) {
        TRQError error(e, 2, kComponent, function, "", false);
        owner_.HandleErrorMessage(error);
        return false;
    } catch (...) {
        Report("Unknown exception.", function);
        return false;
    }
    return true;
}

void TRQPatientEditorModel::Focus(int target)
{
    if (OnFocus) {
        OnFocus(target);
    }
}

// Answers false so that a check can return it directly. The focus moves after the message box has
// been answered, so the user lands in the field to correct.
bool TRQPatientEditorModel::Fail(const std::string& message, int focus, TMsgDlgType type)
{
    ShowPatientMessage(Tr(message), type, ButtonBit(mbOK));
    Focus(focus);
    return false;
}

// The checks of the input itself run before the handlers and the questions, so the user is asked
// to confirm only input that has passed them. This is more than a test: step 5 can write a patient
// ID into Texts.
bool TRQPatientEditorModel::ValidateInput()
{
    // 1. Required fields, in the order of the window.
    static const TRQPatientEditorField kRequiredOrder[] = {
        pefLastName,   pefFirstName, pefMiddleInitials, pefPrefix,    pefSuffix,    pefPatientID, pefSocialSecurity,
        pefDateOfBirth, pefGender,   pefProvider1,      pefProvider2, pefAddress1,  pefAddress2,  pefCity,
        pefState,      pefZip,       pefHomePhone,      pefWorkPhone, pefFax,       pefEmail1,    pefEmail2,
        pefNotes};
    for (TRQPatientEditorField field : kRequiredOrder) {
        if (!IsRequired(field)) {
            continue;
        }
        bool empty = false;
        // A date counts as given only when it has an ISO value and a gender only from 1 up; the
        // other fields must hold more than blanks.
        if (field == pefDateOfBirth) {
            empty = DateOfBirthIso.empty();
        } else if (field == pefGender) {
            empty = Gender <= 0;
        } else {
            empty = TrimText(Texts[static_cast<std::size_t>(field)]).empty();
        }
        if (empty) {
            return Fail("All fields marked with bold labels must be given.", field);
        }
    }
    // 2. A typed date that is none.
    if (!TrimText(DateOfBirthText).empty() && DateOfBirthIso.empty()) {
        return Fail("Invalid date.", pefDateOfBirth);
    }
    // 3. Lengths.
    struct Limit {
        // An int, because kFocusBridgeID is not one of the editor's fields.
        int Field;
        int Max;
        const char* Message;
    };
    static const Limit kLimits[] = {
        {pefFirstName, 40, "First name is too long."},
        {pefLastName, 40, "Last name is too long."},
        {pefMiddleInitials, 40, "Middle initials are too long."},
        {pefPatientID, 36, "Patient ID is too long."},
        {kFocusBridgeID, kBridgeIDMaxLength, "Patient's bridge ID is too long."},
        {pefSocialSecurity, 15, "Social security is too long."},
    };
    for (const Limit& limit : kLimits) {
        // kFocusBridgeID is a focus target and no index into Texts, so it has to be sorted out
        // before the array is accessed.
        const std::string& text =
            limit.Field == kFocusBridgeID ? ThirdPartyID : Texts[static_cast<std::size_t>(limit.Field)];
        // Measures the trimmed text, which is the form SetPatientData stores: 40 characters of a
        // last name pass, 41 fail.
        if (CharacterCount(TrimText(text)) > limit.Max) {
            return Fail(limit.Message, limit.Field);
        }
    }
    // 4. A changed social security number that another patient has.
    const std::string socialSecurity = TrimText(Texts[pefSocialSecurity]);
    if (owner_.OnVerifySocialSecurity && !socialSecurity.empty() && socialSecurity != LoadedSocialSecurity) {
        // Starts false, so a handler that leaves it alone lets the number pass without a question.
        bool exists = false;
        owner_.OnVerifySocialSecurity(&owner_, socialSecurity, exists);
        if (exists &&
            ShowPatientMessage(Tr("Patient with given social security number already exists in database. Are you "
                                  "sure you want to use this number?"),
                               mtWarning, mbYesNo) != mrYes) {
            return false;
        }
    }
    // 5. A missing patient ID.
    if (owner_.OnGetMissingPatientID && TrimText(Texts[pefPatientID]).empty()) {
        std::string patientId;
        bool allowSave = true;
        owner_.OnGetMissingPatientID(&owner_, patientId, allowSave);
        if (!allowSave) {
            return false;
        }
        // Put into Texts so that SetPatientData writes it with the other fields. The refresh shows
        // it at once, and it stays there even if the user answers No in step 6.
        Texts[pefPatientID] = patientId;
        if (OnFieldsChanged) {
            OnFieldsChanged();
        }
    }
    // 6. A bridge ID typed by hand.
    if (ThirdPartyID != LoadedThirdPartyID &&
        ShowPatientMessage(Tr("You have changed bridge patient ID manually. Are you sure you want to save?"),
                           mtWarning, mbYesNo) != mrYes) {
        return false;
    }
    return true;
}

// Editing needs consent: without a start handler an error is reported, and a handler that leaves
// allow at false refuses. Either way the window ends in the view state, so a caller must look at
// IsEditing rather than assume success.
void TRQPatientEditorModel::SetEditing(bool editing)
{
    bool edit = false;
    if (editing) {
        if (owner_.OnStartPatientEdit) {
            bool allow = false;
            owner_.OnStartPatientEdit(&owner_, owner_.Patient, owner_.IsNewPatient(), allow);
            edit = allow;
        } else {
            Report("Cannot edit patient.", "TFormPatientEditor::SetEditing");
        }
        if (edit) {
            // Loads again after consent, so changes the start handler made to the owner's record
            // reach the controls.
            InitPatientView();
        }
    }
    editing_ = edit;
    // The state goes out before the focus, so the window can enable a control before it is asked
    // to focus it.
    if (OnStateChanged) {
        OnStateChanged();
    }
    if (editing_) {
        Focus(pefLastName);
    } else {
        Focus(GetButtons().Open ? kFocusOpen : kFocusClose);
    }
}

// Derived afresh from the mode and editing_, so nothing has to be kept in step. A writable
// rqemSelect window shows Edit, Open and a Close captioned "Cancel"; once editing starts, Save and
// Cancel take their place.
TRQPatientEditorButtons TRQPatientEditorModel::GetButtons() const
{
    TRQPatientEditorButtons b;
    const TRQPatientEditorMode mode = owner_.EditorMode;
    b.LastImage = mode != rqemNew;
    b.Save = editing_;
    b.Cancel = editing_;
    b.Close = !editing_;
    b.Edit = !editing_ && !owner_.ReadOnly;
    b.Open = mode == rqemSelect && !editing_;
    b.Default = editing_ ? pebSave : pebOpen;
    b.CancelKey = editing_ ? pebCancel : pebClose;
    b.CloseCaption = mode == rqemSelect ? "Cancel" : "Close";
    return b;
}

bool TRQPatientEditorModel::IsFieldEditable(TRQPatientEditorField field) const
{
    // The physician stays read-only even while editing.
    return editing_ && field != pefPhysician;
}

bool TRQPatientEditorModel::IsBridgeIDEditable() const { return editing_ && owner_.AllowThirdPartyIDEditing; }

unsigned TRQPatientEditorModel::FieldColor(TRQPatientEditorField field) const
{
    return IsFieldEditable(field) ? owner_.EditingColor : owner_.ReadOnlyColor;
}

unsigned TRQPatientEditorModel::BridgeIDColor() const
{
    // The bridge ID shows the editing colour only where it may be typed.
    return owner_.AllowThirdPartyIDEditing && editing_ ? owner_.EditingColor : owner_.ReadOnlyColor;
}

void TRQPatientEditorModel::Save()
{
    if (!editing_ || !ValidateInput()) {
        return;
    }
    CSafePtr<CPatient> original = owner_.Patient;
    if (!original.Get()) {
        Report("Patient data missing.", "TFormPatientEditor::SetPatientData");
        return;
    }
    // The checks and the save work on a copy, so a refused save leaves the
    // record as it was.
    CSafePtr<CPatient> scratch(new CPatient(*original));
    if (!SetPatientData(*scratch)) {
        return;
    }
    // The defaults differ on purpose of the missing handler: no validation handler means valid,
    // but no save handler means not saved, and an error is reported.
    bool valid = true;
    if (owner_.OnValidatePatientData) {
        owner_.OnValidatePatientData(&owner_, scratch, valid);
    }
    if (!valid) {
        return;
    }
    bool saved = false;
    if (owner_.OnSaveEditedPatient) {
        owner_.OnSaveEditedPatient(&owner_, scratch, owner_.IsNewPatient(), saved);
    } else {
        Report("Cannot save patient.", "TFormPatientEditor::ButtonSaveClick");
    }
    // The pointer is tested again because it was handed to the handlers.
    if (!saved || !scratch.Get()) {
        return;
    }
    // With the same GUID the content is copied into the existing record object, so others holding
    // that object see the saved values. With a different GUID the scratch record itself becomes
    // the owner's patient.
    if (scratch->GetGuid().GetString() == original->GetGuid().GetString()) {
        original->GetXmlNode() = scratch->GetXmlNode();
        owner_.SetPatient(original);
    } else {
        owner_.SetPatient(scratch);
    }
    owner_.PatientSaved = true;
    const TRQPatientEditorMode mode = owner_.EditorMode;
    // Info and select windows stay open and return to viewing; the other modes close with mrOk.
    if (mode == rqemInfo || mode == rqemSelect) {
        SetEditing(false);
    } else if (OnClose) {
        OnClose(mrOk);
    }
}

void TRQPatientEditorModel::Cancel()
{
    if (owner_.OnCancelPatientEdit) {
        owner_.OnCancelPatientEdit(&owner_, owner_.Patient, owner_.IsNewPatient());
    }
    const TRQPatientEditorMode mode = owner_.EditorMode;
    if (mode == rqemInfo || mode == rqemSelect) {
        SetEditing(false);
        // SetEditing(false) does not load anything, so this call is what replaces the discarded
        // input with the record's values.
        InitPatientView();
    } else if (OnClose) {
        OnClose(mrCancel);
    }
}

void TRQPatientEditorModel::Edit()
{
    if (!owner_.ReadOnly) {
        SetEditing(true);
    }
}

void TRQPatientEditorModel::Open()
{
    // Gives the same mrOk as closing after a save; of the two, only Save sets PatientSaved.
    if (OnClose) {
        OnClose(mrOk);
    }
}

void TRQPatientEditorModel::Abort()
{
    // Unlike Cancel, this tells the cancel handler only when an edit is under way, and it asks to
    // close in every mode.
    if (editing_ && owner_.OnCancelPatientEdit) {
        owner_.OnCancelPatientEdit(&owner_, owner_.Patient, owner_.IsNewPatient());
    }
    if (OnClose) {
        OnClose(mrAbort);
    }
}
