// Patient and study records to and from their DICOM data sets. Only the tags
// that stand for record fields are read or written; every other tag of a
// record's data set stays as it is.

#include "dicomconv/DcmDataUtils.h"
#include "dicomconv/DcmValueAccess.h"

#include "dicom/DcmXmlInfo.h"
#include "dicom/DicomDictionary.h"
#include "dicom/DicomVR.h"
#include "settings/ValueConversions.h"

namespace {

// Copies patient and study fields between a record and the DICOM data set stored with it as XML.
// Reading loads the XML into a TDcmXmlInfo, picks the tags below and sets the matching fields.
// Writing starts from the record's XML info, replaces the same tags and stores the resulting text
// back in the record. The two directions mirror each other, so the position of a value in a
// multi-valued tag, or a joined text such as the address, must be changed on both sides together.
constexpr TDicomTag kPatientId(0x0010, 0x0020);
constexpr TDicomTag kOtherPatientIds(0x0010, 0x1000);
constexpr TDicomTag kPatientName(0x0010, 0x0010);
constexpr TDicomTag kBirthDate(0x0010, 0x0030);
constexpr TDicomTag kSex(0x0010, 0x0040);
constexpr TDicomTag kTelephoneNumbers(0x0010, 0x2154);
constexpr TDicomTag kAddress(0x0010, 0x1040);
constexpr TDicomTag kRegionOfResidence(0x0010, 0x2152);
constexpr TDicomTag kPatientComments(0x0010, 0x4000);

constexpr TDicomTag kPatientStudyInstanceUid(0x0020, 0x000D);
constexpr TDicomTag kStudyDescription(0x0008, 0x1030);
constexpr TDicomTag kAccessionNumber(0x0008, 0x0050);
constexpr TDicomTag kStudyDate(0x0008, 0x0020);
constexpr TDicomTag kStudyTime(0x0008, 0x0030);
constexpr TDicomTag kStudyStatus(0x0032, 0x1055);
constexpr TDicomTag kPatientStudyModality(0x0008, 0x0060);
constexpr TDicomTag kPatientStudyId(0x0020, 0x0010);
constexpr TDicomTag kStudyComments(0x0032, 0x4000);
// This sequence and the two tags after it are only read, as a fallback in DicomDataToStudy;
// StudyToDicomData writes the study-level tags alone.
constexpr TDicomTag kScheduledStepSequence(0x0040, 0x0100);
constexpr TDicomTag kScheduledStartDate(0x0040, 0x0002);
constexpr TDicomTag kScheduledStartTime(0x0040, 0x0003);

// A position past the end gives an empty string, so a short list clears the later fields: with two
// phone numbers, index 2 empties the fax field.
std::string ValueAt(const std::vector<std::string>& values, std::size_t index)
{
    return index < values.size() ? values[index] : std::string();
}


}  // namespace

// Finds out from the private block whether the data set has this system's own layout, then leaves
// the copying to the overload below, which loads the XML again. A record without a data set counts
// as success and stays unchanged; only a null record gives false.
bool TDcmDataUtils::DicomDataToPatient(TDcmRecordAccess* patient) const
{
    if (!patient)
        return false;
    std::string xml;
    if (!GetPatientDicomData(patient, xml))
        return true;
    return DicomDataToPatient(patient, CarriesOwnPrivateBlock(TDcmXmlInfo(xml)));
}

// ownLayout decides whether the Other Patient IDs are read by position. Once a data set is found,
// its values replace the record's fields even where they are empty, so old field contents do not
// survive.
bool TDcmDataUtils::DicomDataToPatient(TDcmRecordAccess* patient, bool ownLayout) const
{
    if (!patient)
        return false;
    std::string xml;
    if (!GetPatientDicomData(patient, xml))
        return true;
    TDcmXmlInfo info(xml);
    const std::string patientId = ReadDicomValue(info, kPatientId);
    // Only this system's own data sets give the Other Patient IDs its
    // layout; another maker's list holds identifiers of other systems, and
    // the patient is the one its Patient ID names.
    const std::vector<std::string> otherIds =
        ownLayout ? ReadDicomValues(info, kOtherPatientIds) : std::vector<std::string>();
    std::string last, first, middle, prefix, suffix;
    ConversionDictionary().PersonNameFromDicom(kPatientName, info.GetTagValue(kPatientName), last, first, middle,
                                                  prefix, suffix);
    const std::string birthDate = ReadDicomValue(info, kBirthDate);
    const std::string sex = ReadDicomValue(info, kSex);
    const std::vector<std::string> phones = ReadDicomValues(info, kTelephoneNumbers);
    const std::string address = ReadDicomValue(info, kAddress);
    const std::string region = ReadDicomValue(info, kRegionOfResidence);
    const std::string comments = ReadDicomValue(info, kPatientComments);

    // The first Other Patient ID is the program's own patient number; the
    // second the patient's GUID (not a field), then the social security
    // number and the practice-management identifier.
    if (!otherIds.empty()) {
        // For example, Patient ID "A7" with Other Patient IDs "12", "", "S", "T" gives patient_id
        // "12", DICOM_patient_id "A7", social_security "S" and third_party_sw_id "T". Without a
        // Patient ID, "12" goes into both ID fields.
        patient->SetValue("patient_id", otherIds[0]);
        patient->SetValue("DICOM_patient_id", patientId.empty() ? otherIds[0] : patientId);
    } else {
        patient->SetValue("patient_id", patientId);
        patient->SetValue("DICOM_patient_id", patientId);
    }
    // For a data set of another layout otherIds is empty, so this and the next line clear both
    // fields.
    patient->SetValue("social_security", ValueAt(otherIds, 2));
    patient->SetValue("third_party_sw_id", ValueAt(otherIds, 3));
    patient->SetValue("first_name", first);
    patient->SetValue("middle_initials", middle);
    patient->SetValue("last_name", last);
    patient->SetValue("name_prefix", prefix);
    patient->SetValue("name_suffix", suffix);
    patient->SetValue("date_of_birth", birthDate);
    patient->SetValue("sex", DicomSexToText(sex));
    patient->SetValue("home_phone", ValueAt(phones, 0));
    patient->SetValue("work_phone", ValueAt(phones, 1));
    patient->SetValue("fax", ValueAt(phones, 2));
    // Only the first comma separates the two lines: "1 Main St,Floor 2, Left" gives "1 Main St"
    // and "Floor 2, Left".
    const std::size_t comma = address.find(',');
    if (comma != std::string::npos) {
        patient->SetValue("address1", address.substr(0, comma));
        patient->SetValue("address2", address.substr(comma + 1));
    } else {
        patient->SetValue("address1", address);
        patient->SetValue("address2", "");
    }
    // Writing joins zip, city and state into one text whose parts cannot be told apart again, so
    // the whole text goes into city. The other two are cleared, since the next write would
    // otherwise add them a second time.
    patient->SetValue("city", region);
    patient->SetValue("state", "");
    patient->SetValue("zip", "");
    patient->SetCDataValue("comment", comments);
    return true;
}

// Gathers and converts all values first, then writes them into the record's XML info, and stores
// the text last. Returns false only for a null record.
bool TDcmDataUtils::PatientToDicomData(TDcmRecordAccess* patient) const
{
    if (!patient)
        return false;
    CSafePtr<TDcmXmlInfo> info;
    GetPatientDicomXmlInfo(patient, info);

    // An ID already held in DICOM_patient_id wins. Only when it is blank does FPatientIdSource
    // choose the field, with patient_id for every source other than the two named. The chosen ID
    // goes into the data set; the record's field is not changed here.
    std::string patientId = TrimText(patient->GetValue("DICOM_patient_id"));
    if (patientId.empty()) {
        const char* field = FPatientIdSource == kPatientIdSourceSocSec   ? "social_security"
                            : FPatientIdSource == kPatientIdSourceBridge ? "third_party_sw_id"
                                                                          : "patient_id";
        patientId = TrimText(patient->GetValue(field));
    }
    // The GUID is the program's own key and no identifier of the patient: it
    // goes into a private element, and its former place among the Other
    // Patient IDs stays empty, so that the social security number and the
    // practice-management identifier keep their places for every reader.
    std::vector<std::string> otherIds = {TrimText(patient->GetValue("patient_id")), std::string(),
                                         TrimText(patient->GetValue("social_security")),
                                         TrimText(patient->GetValue("third_party_sw_id"))};
    // Trailing empty entries are dropped, but inner ones must stay to hold the positions: "12",
    // "", "", "B9" keeps four entries, while "12", "", "", "" shrinks to "12". The first entry
    // stays even when empty.
    while (otherIds.size() > 1 && otherIds.back().empty())
        otherIds.pop_back();
    std::string name;
    ConversionDictionary().PersonNameToDicom(kPatientName, patient->GetValue("last_name"),
                                                patient->GetValue("first_name"), patient->GetValue("middle_initials"),
                                                patient->GetValue("name_prefix"), patient->GetValue("name_suffix"),
                                                name);
    // Needs the name still stored in the tag, so it has to run before SetTagValue replaces that
    // name below.
    name = PersonNameKeepingGroups(info->GetTagValue(kPatientName), name);
    // The order home, work, fax is what DicomDataToPatient reads back by index, so an empty number
    // must keep its place.
    const std::vector<std::string> phones = {patient->GetValue("home_phone"), patient->GetValue("work_phone"),
                                             patient->GetValue("fax")};
    const std::string address1 = TrimText(patient->GetValue("address1"));
    const std::string address2 = TrimText(patient->GetValue("address2"));
    std::string address = address1.empty() ? address2 : address1;
    // The comma appears only between two filled lines; a single filled line goes out alone.
    if (!address1.empty() && !address2.empty())
        address = address1 + "," + address2;
    const std::string region =
        patient->GetValue("zip") + " " + patient->GetValue("city") + " " + patient->GetValue("state");

    WriteDicomValue(*info, kPatientId, patientId);
    WriteDicomValues(*info, kOtherPatientIds, otherIds);
    WritePatientGuidTag(*info, TrimText(patient->GetDcmRecordGuidText()));
    // SetTagValue takes the value first and the tag second, the reverse of WriteDicomValue.
    info->SetTagValue(name, kPatientName);
    WriteDicomValue(*info, kBirthDate, patient->GetValue("date_of_birth"));
    WriteDicomValue(*info, kSex, TextToDicomSex(patient->GetValue("sex")));
    WriteDicomValues(*info, kTelephoneNumbers, phones);
    WriteDicomValue(*info, kAddress, address);
    WriteDicomValue(*info, kRegionOfResidence, region);
    WriteDicomValue(*info, kPatientComments, patient->GetValue("comment"));
    // Must follow every write above, because GetXml delivers the data set as it stands at this
    // moment.
    SetPatientDicomData(info->GetXml(), patient);
    return true;
}

// Reads the study-level tags, fills gaps from the scheduled step, then sets the fields. No data
// set means success with the record unchanged.
bool TDcmDataUtils::DicomDataToStudy(TDcmRecordAccess* study) const
{
    if (!study)
        return false;
    std::string xml;
    if (!GetStudyDicomData(study, xml))
        return true;
    TDcmXmlInfo info(xml);
    const std::string uid = ReadDicomValue(info, kPatientStudyInstanceUid);
    const std::string description = ReadDicomValue(info, kStudyDescription);
    const std::string accession = ReadDicomValue(info, kAccessionNumber);
    // Date, time and modality are not const because the scheduled step may still supply them.
    std::string date = ReadDicomValue(info, kStudyDate);
    std::string time = ReadDicomValue(info, kStudyTime);
    const std::string status = ReadDicomValue(info, kStudyStatus);
    std::string modality = ReadDicomValue(info, kPatientStudyModality);
    const std::string studyId = ReadDicomValue(info, kPatientStudyId);
    const std::string comments = ReadDicomValue(info, kStudyComments);

    // A worklist entry carries modality, date and time in its first
    // scheduled procedure step; they stand in for empty study values.
    if (info.OpenSequence(false, kScheduledStepSequence)) {
        // While the item is open, reads apply to it and no longer to the study level, so the study
        // values had to be read before. The same modality tag therefore gives the step's modality
        // here. Item and sequence are closed in reverse order of opening.
        if (info.OpenNextItem(false)) {
            if (modality.empty())
                modality = ReadDicomValue(info, kPatientStudyModality);
            if (date.empty())
                date = ReadDicomValue(info, kScheduledStartDate);
            if (time.empty())
                time = ReadDicomValue(info, kScheduledStartTime);
            info.CloseItem();
        }
        info.CloseSequence();
    }

    study->SetValue("DICOM_instance_uid", uid);
    study->SetValue("short_description", description);
    study->SetValue("DICOM_accession_number", accession);
    study->SetValue("date", date);
    study->SetValue("time", time);
    study->SetValue("status", DicomStudyStatusToText(status));
    study->SetValue("modality", modality);
    study->SetValue("study_id", studyId);
    study->SetCDataValue("study_notes", comments);
    return true;
}

// Date, time and modality go to the study level, even when an earlier read took them from a
// scheduled step.
bool TDcmDataUtils::StudyToDicomData(TDcmRecordAccess* study) const
{
    if (!study)
        return false;
    CSafePtr<TDcmXmlInfo> info;
    GetStudyDicomXmlInfo(study, info);
    WriteDicomValue(*info, kPatientStudyInstanceUid, study->GetValue("DICOM_instance_uid"));
    WriteDicomValue(*info, kStudyDescription, study->GetValue("short_description"));
    WriteDicomValue(*info, kAccessionNumber, study->GetValue("DICOM_accession_number"));
    WriteDicomValue(*info, kStudyDate, study->GetValue("date"));
    WriteDicomValue(*info, kStudyTime, study->GetValue("time"));
    // Status is the one study field converted on the way out, the counterpart of
    // DicomStudyStatusToText when reading.
    WriteDicomValue(*info, kStudyStatus, TextToDicomStudyStatus(study->GetValue("status")));
    WriteDicomValue(*info, kPatientStudyModality, study->GetValue("modality"));
    WriteDicomValue(*info, kPatientStudyId, study->GetValue("study_id"));
    WriteDicomValue(*info, kStudyComments, study->GetValue("study_notes"));
    SetStudyDicomData(info->GetXml(), study);
    return true;
}
