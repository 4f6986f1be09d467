/*
 * Turns the worklist items picked in a dialog into patient and study records. Execute shows the
 * dialog, GetItemXml then walks the control's selection and reads each item as XML, and RunItem
 * builds a patient and a study from it. These are resolved against stored records through the
 * owner's events, the patient first because the study events receive it. The sets of created
 * records and the cached update answer are shared by all items of one run and reset by Execute. A
 * separate path, SetStudyStatus, maps a study's status text to a code and sets it on the matching
 * row.
 */
#include "dicomnet/DcmWorklist.h"

#include <algorithm>
#include <cctype>
#include <ctime>

#include "dcmtk/config/osconfig.h"

#include "coretal/XmlTreeNode.h"
#include "database/Patient.h"
#include "database/PatientFunctions.h"
#include "database/Study.h"
#include "database/StudyFunctions.h"
#include "dicom/DcmStream.h"
#include "dicom/DcmXmlInfo.h"
#include "dicom/DicomDictionary.h"
#include "dicomconv/DcmDataUtils.h"
#include "dicomnet/DcmtkNet.h"

namespace {
// Module names joined by a backslash. The literal is broken inside a name, so the space before the
// closing quote belongs to "Patient Demographic Module" and must stay.
const char* kPatientModules = "Patient Relationship Module\\Patient Identification Module\\Patient Demographic "
                              "Module\\Patient Medical Module";
const char* kStudyModules =
    "Study Relationship Module\\Study Identification Module\\Study Classification Module\\Study Scheduling "
    "Module\\Study Acquisition Module\\Study Read Module\\Study Component Module\\Study Component Relationship "
    "Module\\Study Component Acquisition Module\\Scheduled Procedure Step Module\\Requested Procedure "
    "Module\\General Study Module\\Patient Study Module";

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string DisplayOf(const TDcmXmlInfo& data, TDicomTag tag)
{
    std::string shown;
    // A value the dictionary cannot convert is shown raw, so it does not pass for empty in
    // CompleteStudyNode.
    if (GetDefaultDcmDictionary().ValueFromDicom(tag, data.GetTagValue(tag), shown) != 0)
        shown = data.GetTagValue(tag);
    return shown;
}

bool WriteDisplay(TDcmXmlInfo& data, TDicomTag tag, const std::string& shown)
{
    std::string value;
    if (GetDefaultDcmDictionary().ValueToDicom(tag, shown, value) != 0)
        value = shown;
    return data.SetTagValue(value, tag);
}
}  // namespace

int WorklistStatusOfStudyStatus(const std::string& status)
{
    // Case does not matter: "Verified" and "STORED" both give 2, the code that the HideOldStored
    // filter looks for. Other texts give -1, on which SetStudyStatus sets nothing.
    const std::string s = Lower(status);
    if (s == "waiting")
        return 0;
    if (s == "captured")
        return 1;
    if (s == "stored" || s == "verified")
        return 2;
    return -1;
}

bool DcmStreamFromXml(const std::string& xml, std::vector<std::uint8_t>& stream)
{
    stream.clear();
    TDcmStream message;
    TDcmGlobalBuffer block;
    // The steps depend on each other and stop at the first failure; stream was cleared above, so
    // it is then empty.
    if (!message.OpenEmptyMessage(2) || !message.SetXml(xml, nullptr) || !message.GetStream(block))
        return false;
    stream = std::move(block.Bytes());
    return !stream.empty();
}

bool DcmStreamToXml(const std::vector<std::uint8_t>& stream, std::string& xml)
{
    if (stream.empty())  // no data set at all is not an item
        return false;
    TDcmStream message;
    TDcmGlobalBuffer block;
    if (!block.Assign(stream.data(), stream.size()) || !message.SetStreamAnySyntax(block))
        return false;
    std::string text;
    if (!message.GetXml(text, true, nullptr) || text.empty())
        return false;
    // Assigned only after every step succeeded, so a failure leaves the caller's xml as it was.
    xml = std::move(text);
    return true;
}

TDcmWorklist::TDcmWorklist(std::unique_ptr<IDcmWorklistControl> control) : Control(std::move(control)) {}
TDcmWorklist::~TDcmWorklist() = default;

void TDcmWorklist::SetBusy(bool busy)
{
    if (busy == Busy)
        return;
    Busy = busy;
    if (busy && OnBusyStart)
        OnBusyStart(this);
    if (!busy && OnBusyEnd)
        OnBusyEnd(this);
}

bool TDcmWorklist::Requery()
{
    if (!Control)
        return false;
    try {
        Control->RequeryWorklist();
        return true;
    } catch (...) {
        return false;
    }
}

bool TDcmWorklist::GetItemXml(std::vector<std::string>& items)
{
    items.clear();
    // Without the user's consent to take the selection over, this ends without an OnError call, as
    // a cancel is no error.
    if (!Control || !Control->IsUseWorklistData())
        return false;
    auto fail = [this](const std::string& message) {
        TRQError error(message, 2, "TDcmWorklist", "TFormWorklistDialog::GetItemXml", "", false);
        if (OnError)
            OnError(this, error);
        return false;
    };
    // The current item is read before the control moves on. With rows 4 and 7 picked, 4 is read,
    // NextSelectedItem selects 7, and after 7 it answers 0. One unreadable item fails the whole
    // call, and Execute then imports none of them.
    while (true) {
        std::vector<std::uint8_t> stream;
        if (!Control->GetDicomStream(stream))
            return false;
        std::string xml;
        if (stream.empty() || !DcmStreamToXml(stream, xml))
            return fail("Cannot open worklist item. DICOM stream could not be read.");
        CXmlTreeNode check;
        if (xml.empty() || !check.ParseXml(xml))
            return fail("Cannot open worklist item. DICOM xml could not be created.");
        items.push_back(xml);
        if (Control->NextSelectedItem() == 0)
            break;
    }
    return true;
}

bool TDcmWorklist::SelectByStudyInstanceUid(const std::string& uid)
{
    if (!Control)
        return false;
    const int count = Control->GetCount();
    for (int i = 0; i < count; ++i) {
        // The control has no lookup by UID, so each row is selected in turn. The match stays
        // selected, which SetStatus relies on; without a match the last row tried stays selected.
        Control->SelectWorklistItem(i);
        if (Control->GetStudyInstanceUID() == uid)
            return true;
    }
    return false;
}

bool TDcmWorklist::SetStatus(const std::string& uid, int code)
{
    if (!Control)
        return false;
    try {
        if (!SelectByStudyInstanceUid(uid))
            return false;
        Control->SetStatus(code);
        return true;
    } catch (...) {
        return false;
    }
}

bool TDcmWorklist::SetStudyStatus(const CSafePtr<CStudy>& study)
{
    if (!study.Get())
        return false;
    const int code = WorklistStatusOfStudyStatus(study->GetValue("status"));
    return code >= 0 && SetWorklistStatus(code, study);
}

bool TDcmWorklist::SetWorklistStatus(int code, const CSafePtr<CStudy>& study)
{
    if (!study.Get())
        return false;
    return SetStatus(study->GetValue("DICOM_instance_uid"), code);
}

CSafePtr<CPatient> TDcmWorklist::PatientFromItem(const std::string& itemXml)
{
    CSafePtr<CPatient> patient(new CPatient());
    TDcmXmlInfo data(itemXml);
    const std::string modules = data.GetModulesXml(kPatientModules, false);
    GetDefaultDcmDataUtils()->SetPatientDicomData(modules, patient.Get());
    GetDefaultDcmDataUtils()->DicomDataToPatient(patient.Get());
    return patient;
}

std::string TDcmWorklist::CompleteStudyNode(const std::string& studyXml) const
{
    TDcmXmlInfo data(studyXml);
    // A second reader of the same XML opens the step sequence, so the position of data stays at
    // the top level for the reads and writes below.
    TDcmXmlInfo item(studyXml);
    bool changed = false;
    const TDicomTag description(0x0008, 0x1030);
    std::string text = DisplayOf(data, description);
    const bool wasEmpty = text.empty();
    // An existing description is kept. An empty one is filled from the first scheduled step if
    // that option is on, and if still empty from the requested procedure.
    if (text.empty() && DescriptionFromStepDescription && item.OpenSequence(false, {0x0040, 0x0100}) &&
        item.OpenNextItem(false)) {
        text = DisplayOf(item, {0x0040, 0x0007});
        item.CloseAll();
    }
    if (text.empty() && DescriptionFromRequestedProcedure)
        text = DisplayOf(data, {0x0032, 0x1060});
    if (wasEmpty && !text.empty())
        changed = WriteDisplay(data, description, text) || changed;
    std::string date, time;
    if (StudyDateSource == 1) {
        // The description lookup closes its sequence only when it also found an item, so the
        // reader is reset before it looks again.
        item.CloseAll();
        if (item.OpenSequence(false, {0x0040, 0x0100}) && item.OpenNextItem(false)) {
            date = DisplayOf(item, {0x0040, 0x0002});
            time = DisplayOf(item, {0x0040, 0x0003});
        }
        item.CloseAll();
    } else if (StudyDateSource == 2) {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        char d[16], t[16];
        // Written in display form because WriteDisplay sends it through ValueToDicom.
        std::strftime(d, sizeof d, "%Y-%m-%d", &local);
        std::strftime(t, sizeof t, "%H:%M:%S", &local);
        date = d;
        time = t;
    }
    // Date and time are filled independently: a study with its own date but no time keeps the date
    // and takes only the time from the source.
    if (DisplayOf(data, {0x0008, 0x0020}).empty() && !date.empty())
        changed = WriteDisplay(data, {0x0008, 0x0020}, date) || changed;
    if (DisplayOf(data, {0x0008, 0x0030}).empty() && !time.empty())
        changed = WriteDisplay(data, {0x0008, 0x0030}, time) || changed;
    // When nothing was filled in, the input text is returned as it came, without being written out
    // again.
    return changed ? data.GetXml() : studyXml;
}

CSafePtr<CStudy> TDcmWorklist::StudyFromItem(const std::string& itemXml)
{
    CSafePtr<CStudy> study(new CStudy());
    TDcmXmlInfo data(itemXml);
    const std::string modules = CompleteStudyNode(data.GetModulesXml(kStudyModules, false));
    GetDefaultDcmDataUtils()->SetStudyDicomData(modules, study.Get());
    CXmlTreeNode item;
    item.ParseXml(itemXml);
    CXmlTreeNode worklistItem("worklist_item");
    // The study receives the whole item, not just the study modules, and without the values that
    // CompleteStudyNode filled in.
    worklistItem.AddChildNode(tXmlTreeNodePtr(new CXmlTreeNode(item)));
    AddWorklistItem(worklistItem.GetXml(), study);
    GetDefaultDcmDataUtils()->DicomDataToStudy(study.Get());
    // Set after DicomDataToStudy, so this value stands whatever the conversion writes.
    study->SetValue("creator", "worklist");
    return study;
}

bool TDcmWorklist::AskUpdate()
{
    // The question is put once per run: with five items that match stored records, the first
    // answer also covers the other four. Without a handler the answer is yes.
    if (UpdateAsked)
        return UpdateAnswer;
    bool update = true;
    if (OnAskUpdate)
        OnAskUpdate(this, update);
    UpdateAsked = true;
    UpdateAnswer = update;
    return update;
}

bool TDcmWorklist::ResolvePatient(CSafePtr<CPatient>& patient, bool silent)
{
    bool result = true;
    bool found = false;
    CSafePtr<CPatient> stored;
    if (OnFindPatient) {
        OnFindPatient(this, stored, patient, found);
        if (stored.Get())
            GetDefaultDcmDataUtils()->PatientToDicomData(stored.Get());
    }
    if (found && stored.Get()) {
        const std::string guid = stored->GetGuid().GetString();
        // A patient made by an earlier item of this run is merged without asking, since the user's
        // question concerns records that existed before it. If the update is declined, the stored
        // patient is used unmerged.
        const bool created = CreatedPatients.count(guid) != 0;
        if (created || AskUpdate()) {
            MergePatientData(stored, patient);
            bool flag = false;
            if (OnPatientUpdated)
                OnPatientUpdated(this, stored, flag);
        }
    } else {
        found = false;
        stored = patient;
        // A new patient needs a handler that accepts it; with no OnNewPatient the item is refused.
        bool accept = false;
        if (OnNewPatient)
            OnNewPatient(this, stored, accept);
        result = accept;
        CreatedPatients.insert(stored->GetGuid().GetString());
    }
    if (result)
        patient = stored;
    if (!silent && result && OnConfirmPatient) {
        // Starts as refused, so the handler must set it to true. The study confirmation below
        // starts as accepted instead.
        result = false;
        OnConfirmPatient(this, result, patient);
    }
    return result;
}

bool TDcmWorklist::ResolveStudy(CSafePtr<CStudy>& study, bool silent, const CSafePtr<CPatient>& patient)
{
    bool result = true;
    bool found = false;
    CSafePtr<CStudy> stored;
    if (OnFindStudy) {
        OnFindStudy(this, stored, patient, study, found);
        if (stored.Get())
            GetDefaultDcmDataUtils()->StudyToDicomData(stored.Get());
    }
    if (found && stored.Get()) {
        const std::string guid = stored->GetGuid().GetString();
        const bool created = CreatedStudies.count(guid) != 0;
        if (created || AskUpdate()) {
            MergeStudyData(true, stored, study);
        } else {
            // Declining the update only spares the study's data: the worklist items are still
            // attached to the stored study. OnStudyUpdated is therefore raised in both cases.
            tXmlTreeNodePtr items = study->GetXmlNode().GetChild("worklist_items");
            if (items.Get())
                for (const tXmlTreeNodePtr& item : items->GetMatchingChildren("worklist_item"))
                    AddWorklistItem(item->GetXml(), stored);
        }
        bool flag = false;
        if (OnStudyUpdated)
            OnStudyUpdated(this, stored, patient, flag);
    } else {
        stored = study;
        bool accept = false;
        if (OnNewStudy)
            OnNewStudy(this, stored, patient, accept);
        result = accept;
        CreatedStudies.insert(stored->GetGuid().GetString());
    }
    if (result)
        study = stored;
    if (!silent && result && OnConfirmStudy) {
        bool accept = true;
        OnConfirmStudy(this, accept, patient, study);
        result = accept;
    }
    return result;
}

bool TDcmWorklist::RunItem(const std::string& itemXml, bool silent)
{
    CSafePtr<CPatient> patient = PatientFromItem(itemXml);
    CSafePtr<CStudy> study = StudyFromItem(itemXml);
    // On success patient now refers to the resolved record, which the study events receive. A
    // refused patient ends the item before any study event.
    if (!ResolvePatient(patient, silent))
        return false;
    return ResolveStudy(study, silent, patient);
}

bool TDcmWorklist::Execute()
{
    if (FormVisible || !Control)
        return false;
    SetBusy(true);
    try {
        // The result is ignored, so the dialog opens even when the requery failed.
        if (RequeryOnShow)
            Requery();
        FormVisible = true;
        if (ShowDialog)
            ShowDialog(this);
        FormVisible = false;
    } catch (...) {
        FormVisible = false;
        SetBusy(false);
        return false;
    }
    // Has no effect if the dialog has already ended the busy state.
    SetBusy(false);
    std::vector<std::string> items;
    if (!GetItemXml(items) || items.empty())
        return false;
    CreatedPatients.clear();
    CreatedStudies.clear();
    UpdateAsked = false;
    UpdateAnswer = false;
    // The first item decides the outcome and is the only one with confirmation events. Of three
    // items, a refusal of the first skips the other two; once it is accepted, they run silently
    // and their results are not counted.
    if (!RunItem(items[0], false))
        return false;
    for (std::size_t i = 1; i < items.size(); ++i)
        RunItem(items[i], true);
    return true;
}
