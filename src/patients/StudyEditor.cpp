/*
 * Edits one study: a component keeps the patient, the study and the window placement and runs the
 * modal form, and a model moves data between the study and the edit fields. Patient and study must
 * be set before Execute opens the form. LoadFromStudy fills the fields and passes the remaining
 * DICOM tags to the tag list; CheckAndSave validates the fields, tries them on a copy and then
 * writes the study through WriteToStudy. Reserved tags are taken out of the tag list on loading
 * and refused on adding, so that they do not compete with the fields.
 */
#include "patients/StudyEditor.h"

#include "database/StudyFunctions.h"
#include "dicom/DcmXmlInfo.h"
#include "dicom/DicomDictionary.h"
#include "dicom/DicomUid.h"
#include "dicom/DicomVR.h"
#include "dicomconv/DcmDataUtils.h"
#include "metadata/MetadataText.h"
#include "patients/PatientEditorMessages.h"
#include "settings/DateTimeConv.h"
#include "settings/Translator.h"
#include "settings/ValueConversions.h"

namespace {

constexpr TDicomTag kReferringPhysician(0x0008, 0x0090);

}  // namespace

// LoadFromStudy deletes these from the tag list and ValidateTag refuses to add them. The list is
// built on the first call and lives until the program ends, so the reference can be kept.
const std::vector<TDicomTag>& StudyEditorReservedTags()
{
    static const std::vector<TDicomTag> kTags = {
        TDicomTag(0x0008, 0x0020), TDicomTag(0x0008, 0x0030), TDicomTag(0x0008, 0x0060), TDicomTag(0x0008, 0x0050),
        TDicomTag(0x0020, 0x0010), TDicomTag(0x0020, 0x000D), TDicomTag(0x0008, 0x1030), TDicomTag(0x0008, 0x0090),
        TDicomTag(0x0032, 0x4000), TDicomTag(0x0032, 0x1055)};
    return kTags;
}

std::string StudyPersonNameText(const std::string& last, const std::string& first, const std::string& middle,
                                const std::string& prefix, const std::string& suffix)
{
    std::vector<std::string> parts = {TrimText(last), TrimText(first), TrimText(middle), TrimText(prefix),
                                      TrimText(suffix)};
    // Only trailing blanks go; inner ones keep their separator so that each part keeps its place:
    // "Smith" with prefix "Dr" gives "Smith^^^Dr". Five blank parts give an empty text, which
    // WriteToStudy takes as no physician.
    while (!parts.empty() && parts.back().empty()) {
        parts.pop_back();
    }
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        text += (i ? "^" : "") + parts[i];
    }
    return text;
}

// ---- The component ----

TRQStudyEditor::TRQStudyEditor()
{
    // Centres a 600 by 400 window: on a 1920 by 1080 screen it starts at 660, 340.
    const IRQScreenInfo& screen = GetRQScreenInfo();
    SizeInfo = TRQSizeInfo((screen.GetScreenWidth() - 600) / 2, (screen.GetScreenHeight() - 400) / 2, 600, 400, false);
}

// Returns false only without a SettingsPath. If there is no ini wrapper the centred placement is
// used, and a form already open is moved at once.
bool TRQStudyEditor::LoadEditorSettings()
{
    if (SettingsPath.empty()) {
        return false;
    }
    const IRQScreenInfo& screen = GetRQScreenInfo();
    const TRQSizeInfo centred((screen.GetScreenWidth() - 600) / 2, (screen.GetScreenHeight() - 400) / 2, 600, 400,
                              false);
    TRQSizeInfo placement = centred;
    if (TRQIniWrapperPtr ini = GetIniWrapper(SaveSettingsTo); ini.Get()) {
        ini->ReadSizeInfo(SettingsPath, "Dialog", placement, centred);
    }
    SizeInfo = placement;
    if (Form) {
        Form->SetBounds(SizeInfo);
    }
    return true;
}

void TRQStudyEditor::SetPatient(const CSafePtr<CPatient>& patient)
{
    // Ignored while a form is open, so that the patient does not change under a running edit;
    // SetStudy does the same.
    if (!Form) {
        Patient = patient;
    }
}

void TRQStudyEditor::SetStudy(const CSafePtr<CStudy>& study)
{
    if (!Form) {
        Study = study;
    }
}

void TRQStudyEditor::ReleaseStudy()
{
    Patient.Reset();
    Study.Reset();
}

void TRQStudyEditor::SetBusy(bool busy)
{
    if (busy == Busy) {
        return;
    }
    Busy = busy;
    if (busy && OnBusyStart) {
        OnBusyStart(this);
    } else if (!busy && OnBusyEnd) {
        OnBusyEnd(this);
    }
}

void TRQStudyEditor::SetDialogPlacement(int left, int top, int width, int height, bool maximized)
{
    SizeInfo = TRQSizeInfo(left, top, width, height, maximized);
}

bool TRQStudyEditor::AllowStudyUid(const std::string& uid)
{
    if (!OnAllowStudyUID || !Study.Get()) {
        return true;
    }
    // The handler vetoes by clearing allow; if it leaves it alone the UID is accepted, just as
    // without a handler or a study.
    bool allow = true;
    OnAllowStudyUID(this, Study->GetGuid().GetString(), allow, uid, Patient);
    return allow;
}

// Returns the form's result, or false when a form is already open, none can be made or an
// exception is caught. Both the normal and the exception path reach SetBusy(false).
bool TRQStudyEditor::Execute()
{
    if (Form) {
        return false;
    }
    SetBusy(true);
    bool result = false;
    try {
        std::unique_ptr<IRQStudyEditorForm> form = FormFactory ? FormFactory(*this) : nullptr;
        // A borrowed pointer; the local unique_ptr owns the form. While it is set, a second
        // Execute and the two setters do nothing.
        Form = form.get();
        if (Form) {
            Form->SetBounds(SizeInfo);
            result = Form->ShowModal();
        }
        // Cleared before the local form is destroyed at the end of this block. In the catch branch
        // the form is already gone, so the pointer has to be cleared there as well.
        Form = nullptr;
    } catch (...) {
        Form = nullptr;
        result = false;
    }
    SetBusy(false);
    return result;
}

// ---- The window's logic ----

TRQStudyEditorModel::TRQStudyEditorModel(TRQStudyEditor& owner) : owner_(owner)
{
    // The :: is needed because the member Translate hides the global function of the same name.
    Translate = [](const std::string& text) { return ::Translate(text); };
}

// With a Viewer its content counts, and tagsXml_ is not consulted.
std::string TRQStudyEditorModel::GetTagsXml() const { return Viewer ? Viewer->GetXml() : tagsXml_; }

void TRQStudyEditorModel::SetTagsXml(const std::string& xml)
{
    tagsXml_ = xml;
    if (Viewer) {
        Viewer->SetXml(xml);
    }
}

void TRQStudyEditorModel::LoadFromStudy()
{
    CSafePtr<CPatient> patient = owner_.GetPatient();
    PatientName = patient.Get() ? patient->GetFullName(true) : std::string();
    PatientID = patient.Get() ? patient->GetPatientId() : std::string();
    CSafePtr<CStudy> study = owner_.GetStudy();
    if (!study.Get()) {
        DateText = DateIso = TimeText = TimeIso = Modality = AccessionNumber = StudyID = StudyUID = Description =
            Comments = "";
        Physician = {};
        SetTagsXml("");
        if (OnFieldsChanged) {
            OnFieldsChanged();
        }
        return;
    }
    std::string xml;
    if (TDcmDataUtils* utils = GetDefaultDcmDataUtils()) {
        utils->GetStudyDicomData(study.Get(), xml);
    }
    TDcmXmlInfo data(xml);
    const std::string date = study->GetValue("date");
    DateText = IsoDateTextToDisplayText(date);
    TDateTime value = 0;
    // Empty when the date cannot be parsed. CheckAndSave relies on this pair: text without an ISO
    // value means an invalid entry, no text means no date. The time works alike.
    DateIso = !DateText.empty() && TryIsoTextToDate(date, value) ? DateToIsoText(value) : std::string();
    const std::string time = study->GetValue("time");
    TimeText = IsoTimeTextToDisplayText(time);
    TimeIso = !TimeText.empty() && TryIsoTextToTime(time, value) ? TimeToIsoText(value) : std::string();
    Modality = TrimText(study->GetValue("modality"));
    AccessionNumber = study->GetValue("DICOM_accession_number");
    StudyID = study->GetValue("study_id");
    StudyUID = study->GetValue("DICOM_instance_uid");
    Description = study->GetValue("short_description");
    Physician = {};
    if (data.TagExists(kReferringPhysician)) {
        GetDefaultDcmDictionary().PersonNameFromDicom(kReferringPhysician, data.GetTagValue(kReferringPhysician),
                                                      Physician[0], Physician[1], Physician[2], Physician[3],
                                                      Physician[4]);
    }
    Comments = ConvertLineBreaksToCRLF(study->GetValue("study_notes"));
    // Must follow the reading of the physician above, whose tag is among those deleted.
    for (TDicomTag tag : StudyEditorReservedTags()) {
        data.DeleteTag(tag);
    }
    SetTagsXml(data.GetXml());
    if (OnFieldsChanged) {
        OnFieldsChanged();
    }
}

// Moves the focus before the message is shown and returns false so that callers can return the
// refusal directly. An empty control name leaves the focus alone.
bool TRQStudyEditorModel::Refuse(const std::string& message, const std::string& control)
{
    if (OnFocus && !control.empty()) {
        OnFocus(control);
    }
    ShowPatientMessage(message, mtWarning, ButtonBit(mbOK));
    return false;
}

// Runs the checks in a fixed order and stops at the first failure, so the user deals with one
// problem at a time. A result of true means that the study has been written.
bool TRQStudyEditorModel::CheckAndSave()
{
    CSafePtr<CStudy> study = owner_.GetStudy();
    if (!study.Get()) {
        // Nothing to save into: the window shows empty fields only.
        return Refuse(Tr("There is no study to save."), "");
    }
    if (!TrimText(DateText).empty() && DateIso.empty()) {
        return Refuse(Tr("Invalid date."), "date");
    }
    if (!TrimText(TimeText).empty() && TimeIso.empty()) {
        return Refuse(Tr("Invalid time."), "time");
    }
    if (TrimText(StudyUID).empty()) {
        if (ShowPatientMessage(Tr("Study Instance UID is missing. Do you want to create it automatically?"),
                               mtConfirmation, mbYesNo) != mrYes) {
            return false;
        }
        // The new UID goes into the field at once and stays there even if a later check refuses
        // the save.
        StudyUID = CreateStudyInstanceUid();
        if (OnFieldsChanged) {
            OnFieldsChanged();
        }
    }
    if (!owner_.AllowStudyUid(TrimText(StudyUID))) {
        return Refuse(Tr("Instance UID is already assigned to another study. Please give another value."), "uid");
    }
    struct Check {
        std::string Text;
        TDicomVR VR;
        const char* Message;
        const char* Control;
    };
    const Check checks[] = {
        {Modality, vrCS, "Invalid modality.", "modality"},
        {AccessionNumber, vrSH, "Invalid accession number.", "accession"},
        {StudyID, vrSH, "Invalid study ID.", "studyid"},
        {StudyUID, vrUI, "Invalid study instance UID.", "uid"},
        {Description, vrLO, "Invalid study description.", "description"},
        {StudyPersonNameText(Physician[0], Physician[1], Physician[2], Physician[3], Physician[4]), vrPN,
         "Invalid physician name.", "physician"},
        {Comments, vrLT, "Invalid comments.", "comments"},
    };
    for (const Check& c : checks) {
        std::string output, reason;
        if (!ValidateDicomValue(c.VR, c.Text, output, reason)) {
            // Compared as std::string, since == on two char pointers would compare addresses. The
            // comments are brought up before Refuse asks for the focus.
            if (std::string(c.Control) == "comments" && OnShowComments) {
                OnShowComments();
            }
            return Refuse(Tr(c.Message) + " " + Tr(reason), c.Control);
        }
    }
    // The whole edit is tried on a scratch copy first: a study the checks
    // refuse stays untouched.
    CSafePtr<CStudy> scratch(new CStudy(*study));
    scratch->SetXml(study->GetXml());
    WriteToStudy(*scratch);
    if (!ValidateStudyData(true, scratch)) {
        return false;
    }
    WriteToStudy(*study);
    return true;
}

void TRQStudyEditorModel::WriteToStudy(CStudy& study)
{
    TDcmXmlInfo data(GetTagsXml());
    std::string name;
    const bool any = !StudyPersonNameText(Physician[0], Physician[1], Physician[2], Physician[3], Physician[4]).empty();
    if (any) {
        GetDefaultDcmDictionary().PersonNameToDicom(kReferringPhysician, TrimText(Physician[0]), TrimText(Physician[1]),
                                                    TrimText(Physician[2]), TrimText(Physician[3]),
                                                    TrimText(Physician[4]), name);
    }
    TDcmDataUtils* utils = GetDefaultDcmDataUtils();
    // The component groups of the name as the study holds it stay while the
    // fields still give the one they were read from.
    std::string stored;
    // The stored name must be read before SetStudyDicomData writes the new data into the same
    // study.
    if (utils && utils->GetStudyDicomData(&study, stored))
        name = PersonNameKeepingGroups(TDcmXmlInfo(stored).GetTagValue(kReferringPhysician), name);
    data.SetTagValue(name, kReferringPhysician);
    if (utils) {
        utils->SetStudyDicomData(data.GetXml(), &study);
    }
    // Set after SetStudyDicomData and before StudyToDicomData, so that the last call finds the
    // field values in place. Coming from CheckAndSave, an empty DateIso means that the date was
    // left blank, and the stored date is emptied.
    study.SetValue("date", DateIso);
    study.SetValue("time", TimeIso);
    study.SetValue("modality", Modality);
    study.SetValue("DICOM_accession_number", AccessionNumber);
    study.SetValue("study_id", StudyID);
    study.SetValue("DICOM_instance_uid", StudyUID);
    study.SetValue("short_description", Description);
    study.SetValue("study_notes", Comments);
    if (utils) {
        utils->StudyToDicomData(&study);
    }
}

bool TRQStudyEditorModel::ValidateTag(TDicomTag tag)
{
    for (TDicomTag reserved : StudyEditorReservedTags()) {
        if (reserved == tag) {
            ShowPatientMessage(Tr("This tag cannot be added. Please modify value with edit box."), mtInformation,
                               ButtonBit(mbOK));
            return false;
        }
    }
    return true;
}

// A node of another kind has no question, so the && ends with false and no box is shown. An answer
// other than Yes also refuses.
bool TRQStudyEditorModel::AllowDelete(TRQTagNodeKind kind)
{
    const char* question = kind == tnkSequence    ? "Are you sure you want to delete selected sequence?"
                           : kind == tnkItem      ? "Are you sure you want to delete selected item?"
                           : kind == tnkAttribute ? "Are you sure you want to delete selected attribute?"
                                                  : nullptr;
    return question && ShowPatientMessage(Tr(question), mtConfirmation, mbYesNo) == mrYes;
}
