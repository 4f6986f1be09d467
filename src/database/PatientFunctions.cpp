/*
 * Works on patient records through their named values, either on a CPatient or directly on its XML
 * node. Checking and merging change the record they are given, while the formatting functions only
 * build text. Merging handles the plain values first and the DICOM data last. Most pointer-taking
 * functions accept an empty pointer and then do nothing or answer false or empty text, but
 * CheckPatientData needs a real patient.
 */
#include "database/PatientFunctions.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "coretal/MessageSink.h"
#include "database/RecordDicomMerge.h"
#include "database/RecordXml.h"
#include "settings/DateTimeConv.h"
#include "settings/Translator.h"

void SetUnknownPatient(CXmlTreeNode& node, bool unknown) { WriteValueChild(node, "is_unknown", unknown ? "1" : "0"); }

// A missing marker, or one with another text than "1", counts as a known patient.
bool IsUnknownPatient(const CXmlTreeNode& node) { return TrimBlanks(node.GetAttributeChildValue("is_unknown")) == "1"; }

bool TRQPatientName::operator==(const TRQPatientName& other) const
{
    return FirstName == other.FirstName && MiddleInitials == other.MiddleInitials && LastName == other.LastName &&
           NamePrefix == other.NamePrefix && NameSuffix == other.NameSuffix;
}

std::string FormatPatientName(const TRQPatientName& name, bool lastNameFirst, bool withPrefixSuffix)
{
    std::string result;
    if (lastNameFirst) {
        result = name.LastName;
        if (!name.FirstName.empty() || !name.MiddleInitials.empty()) {
            // With Lee, Ann and no middle initials, the joined "Ann " is trimmed and gives "Lee,
            // Ann". The comma is left out when both given parts are empty.
            result += ", " + TrimBlanks(name.FirstName + " " + name.MiddleInitials);
        }
    } else {
        // The inner trim removes the blank left by a missing first name or missing initials, the
        // outer one the blank left when the given names or the last name are missing.
        result = TrimBlanks(TrimBlanks(name.FirstName + " " + name.MiddleInitials) + " " + name.LastName);
    }
    if (withPrefixSuffix && !name.NamePrefix.empty()) {
        result = name.NamePrefix + " " + result;
    }
    if (withPrefixSuffix && !name.NameSuffix.empty()) {
        result += ", " + name.NameSuffix;
    }
    return result;
}

std::string GetPatientNameFromXml(const tXmlTreeNodePtr& node)
{
    if (!node.Get()) {
        return std::string();
    }
    TRQPatientName name;
    name.FirstName = TrimBlanks(node->GetAttributeChildValue("first_name"));
    name.MiddleInitials = TrimBlanks(node->GetAttributeChildValue("middle_initials"));
    name.LastName = TrimBlanks(node->GetAttributeChildValue("last_name"));
    name.NamePrefix = TrimBlanks(node->GetAttributeChildValue("name_prefix"));
    name.NameSuffix = TrimBlanks(node->GetAttributeChildValue("name_suffix"));
    return FormatPatientName(name, true, true);
}

// The result is false only for a missing last name. Values that are cut or cleared change the
// record itself without a message and leave the result true, so read the patient again after this
// call.
bool CheckPatientData(bool showMessage, const CSafePtr<CPatient>& patient)
{
    bool result = true;
    std::string message;
    if (TrimBlanks(patient->GetLastName()).empty()) {
        message = "Patient's name is missing. Please give patient's name.";
        result = false;
    }
    const struct {
        const char* name;
        std::size_t maximum;
    } limits[] = {{"last_name", 40}, {"first_name", 40},       {"middle_initials", 40},
                  {"patient_id", 36}, {"social_security", 15}, {"third_party_sw_id", 64}};
    for (const auto& limit : limits) {
        const std::string value = patient->GetValue(limit.name);
        // Lengths count characters, not bytes: a last name of 40 two-byte letters takes 80 bytes
        // and still passes, and the cut does not split a character.
        if (Utf8CharCount(value) <= limit.maximum) {
            continue;
        }
        const std::string cut = Utf8FirstChars(value, limit.maximum);
        const std::string name = limit.name;
        if (name == "last_name") {
            patient->SetLastName(cut);
        } else if (name == "first_name") {
            patient->SetFirstName(cut);
        } else if (name == "middle_initials") {
            patient->SetMiddleInitials(cut);
        } else {
            patient->SetValue(name, cut);
        }
    }
    const std::string birth = patient->GetValue("date_of_birth");
    if (!birth.empty()) {
        TDateTime date = 0;
        TDateTime earliest = 0;
        TryIsoTextToDate("1753-01-01", earliest);
        // The date is compared only after it has converted. 1753-01-01 itself is kept, 1752-12-31
        // is cleared, and an empty date of birth never gets here.
        if (!TryIsoTextToDate(birth, date) || date < earliest) {
            patient->SetValue("date_of_birth", "");
        }
    }
    if (showMessage && !message.empty()) {
        ShowUserMessage(eUserMessageKind::Warning, Translate(message));
    }
    return result;
}

bool MergePatientData(const CSafePtr<CPatient>& destination, const CSafePtr<CPatient>& source)
{
    if (!destination.Get() || !source.Get()) {
        return false;
    }
    for (const char* name : {"patient_id", "DICOM_patient_id", "social_security", "third_party_sw_id"}) {
        // Here the destination wins, so a merge does not replace the identifiers a patient already
        // goes by. In the next loop the source wins, but its empty values erase nothing.
        if (destination->GetValue(name).empty()) {
            destination->SetValue(name, source->GetValue(name));
        }
    }
    for (const char* name : {"first_name", "middle_initials", "last_name", "name_prefix", "name_suffix",
                             "date_of_birth", "sex", "provider1", "provider2", "address1", "address2", "city",
                             "state", "zip", "home_phone", "work_phone", "fax", "email1", "email2"}) {
        const std::string value = source->GetValue(name);
        if (!value.empty()) {
            destination->SetValue(name, value);
        }
    }
    const std::string comment = source->GetValue("comment");
    if (!comment.empty()) {
        // The comment is written as CDATA, where characters such as < and & can stand unescaped;
        // SetValue would write it in plain form.
        destination->SetCDataValue("comment", comment);
    }
    // This comes last because the merged DICOM values go back into the destination, over what the
    // loops above have written.
    MergeRecordDicomData(destination.Get(), source.Get(), &TDcmDataUtils::GetPatientDicomXmlInfo,
                         &TDcmDataUtils::SetPatientDicomData, &TDcmDataUtils::PatientToDicomData);
    return true;
}

bool IsDeciduousToothMap(const CSafePtr<CPatient>& patient)
{
    // An empty pointer and an unset type both answer false, so such a patient counts as permanent.
    return patient.Get() && SameTextNoCase(patient->GetValue("toothmap_type"), "deciduous");
}

void SetToothMapType(bool deciduous, const CSafePtr<CPatient>& patient)
{
    if (patient.Get()) {
        patient->SetValue("toothmap_type", deciduous ? "deciduous" : "permanent");
    }
}

std::string MakeTimeStampPatientId()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // Taken from the same instant as the seconds, so the two parts belong together. A count of
    // 1234567 milliseconds leaves 567.
    const long millis = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    char buffer[64];
    // The fixed widths always order the parts alike: local time 14:07:09 and 42 milliseconds on 5
    // March 2024 gives "20240305140709042", 17 characters.
    std::snprintf(buffer, sizeof buffer, "%04d%02d%02d%02d%02d%02d%03ld", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, millis);
    return buffer;
}

bool EnsurePatientId(const CSafePtr<CPatient>& patient)
{
    // An identifier made of blanks counts as empty and is replaced. False means that nothing was
    // written, either for an empty pointer or because an identifier was there.
    if (!patient.Get() || !TrimBlanks(patient->GetPatientId()).empty()) {
        return false;
    }
    patient->SetValue("patient_id", MakeTimeStampPatientId());
    return true;
}
