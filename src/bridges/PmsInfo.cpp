/*
 * Loads, compares, copies and saves the patient fields of one request, whatever its source.
 * ForEachShownField is the one table behind all of this: loading, saving, clearing, comparing,
 * copying and listing are visitors over it, so a field added there takes part in each of them. A
 * bridge file is first resolved through its redirections, then read key by key over the values the
 * object already holds. EagleSoft text is split by position instead. In both sources an empty
 * value leaves the field as it was, which lets the bridge lay a request over a stored record.
 */
#include "bridges/PmsInfo.h"

#include "coretal/TextConversions.h"

#include "bridges/IniFile.h"
#include "coretal/XmlTreeNode.h"
#include "database/RecordXml.h"
#include "settings/DateTimeConv.h"
#include "settings/Translator.h"

#include <cstdlib>
#include <sys/stat.h>

const char* const TRQPmsInfo::Section = "PracticeManagementInterface";

namespace {

std::string RealPath(const std::string& path)
{
    // With a null buffer realpath allocates the result, which has to be freed here. A path that
    // does not exist gives an empty text.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return {};
    std::string out(resolved);
    std::free(resolved);
    return out;
}

bool EndsWithIni(const std::string& path)
{
    // Keeps the subtraction below from wrapping round for names shorter than the extension.
    if (path.size() < 4) return false;
    std::string ext = path.substr(path.size() - 4);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".ini";
}

bool InsideFolders(const std::string& real, const TRQBridgeFolders& folders)
{
    for (const std::string& folder : folders) {
        std::string root = RealPath(folder);
        // The added slash makes the match end at a folder boundary: with root "/data/pms",
        // "/data/pms/a.ini" passes and "/data/pms2/a.ini" does not. Both sides are resolved paths,
        // so ".." and symbolic links cannot shift the result.
        if (!root.empty() && real.rfind(root + "/", 0) == 0) return true;
    }
    return false;
}

int ReadFlag(TRQIniFile& ini, const char* key)
{
    // Text that does not start with a number, such as "yes", reads as 0 and so as off.
    return std::atoi(TrimWhiteSpace(ini.ReadString(TRQPmsInfo::Section, key, "0")).c_str());
}

}  // namespace

// The order is part of the contract: IsEqual and Assign pair the fields of two objects by position
// alone. The visitor gets a reference to the member itself, so it can change it.
void TRQCustomPmsInfo::ForEachShownField(
    const std::function<void(const char* label, const char* key, int eagle, std::string&)>& visit)
{
    visit("3rd party PatientID", "PATID", 1, ThirdPartyId);
    visit("Last name", "PATLNAME", 3, LastName);
    visit("First name", "PATFNAME", 2, FirstName);
    visit("Middle initials", "PATMNAME", 0, MiddleInitials);
    visit("Social security", "PATSOCSEC", 4, SocialSecurity);
    visit("Date of birth", "PATBD", 5, DateOfBirth);
    visit("Provider 1", "PROVIDER1", 0, Provider1);
    visit("Provider 2", "PROVIDER2", 0, Provider2);
    visit("Address 1", "ADDRESS1", 0, Address1);
    visit("Address 2", "ADDRESS2", 0, Address2);
    visit("City", "CITY", 0, City);
    visit("State", "STATE", 0, State);
    visit("Zip", "ZIP", 0, Zip);
    visit("Home phone", "HOMEPHONE", 0, HomePhone);
    visit("Work phone", "WORKPHONE", 0, WorkPhone);
    visit("Fax", "FAX", 0, Fax);
    visit("Email 1", "EMAIL1", 0, Email1);
    visit("Email 2", "EMAIL2", 0, Email2);
}

// Adds the third-party ID to the XML of the base class, or to a bare patient node when that XML
// cannot be parsed.
std::string TRQCustomPmsInfo::GetXml()
{
    std::string base = TRQPatientInfo::GetXml();
    CXmlTreeNode node;
    try {
        node.ParseXml(base, true);
    } catch (...) {
        node = CXmlTreeNode("patient");
    }
    WriteValueChild(node, "third_party_sw_id", ThirdPartyId);
    return node.GetXml();
}

void TRQCustomPmsInfo::SetXml(std::string xml)
{
    TRQPatientInfo::SetXml(xml);
    CXmlTreeNode node;
    try {
        node.ParseXml(xml, true);
    } catch (...) {
        ThirdPartyId.clear();
        return;
    }
    // Another root element, like unreadable XML above, clears the ID rather than leaving that of
    // an earlier patient.
    ThirdPartyId = node.GetName() == "patient" ? node.GetAttributeChildValue("third_party_sw_id") : std::string();
}

TRQPmsFieldMap TRQCustomPmsInfo::GetFieldMap()
{
    TRQPmsFieldMap map;
    ForEachShownField([&](const char* label, const char*, int, std::string& value) {
        map.emplace_back(Translate(label), value);
    });
    return map;
}

bool TRQCustomPmsInfo::IsEqual(TRQCustomPmsInfo& other)
{
    std::vector<std::string> mine, theirs;
    ForEachShownField([&](const char*, const char*, int, std::string& v) { mine.push_back(TrimWhiteSpace(v)); });
    other.ForEachShownField([&](const char*, const char*, int, std::string& v) { theirs.push_back(TrimWhiteSpace(v)); });
    return mine == theirs;
}

// Copies neither the flags, the file name nor PatientId; a caller of Clone that needs them sets
// them itself. The values are collected first and then handed out in the same visiting order.
void TRQCustomPmsInfo::Assign(TRQCustomPmsInfo& other)
{
    std::vector<std::string> values;
    other.ForEachShownField([&](const char*, const char*, int, std::string& v) { values.push_back(TrimWhiteSpace(v)); });
    std::size_t i = 0;
    ForEachShownField([&](const char*, const char*, int, std::string& v) { v = values[i++]; });
}

// ---- Bridge file ----

bool TRQPmsInfo::IsRegularFile(const std::string& fileName)
{
    struct stat st {};
    return !fileName.empty() && ::stat(fileName.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Each pass reads the override of the current file and either stops or moves on one file. When the
// hops are used up, the file reached is returned without looking at its own override.
std::string TRQPmsInfo::ResolveBridgeFile(const std::string& fileName, const TRQBridgeFolders& folders, int hops)
{
    std::string current = fileName;
    // The starting file is on the chain too, so a redirection back to it is recognised.
    std::vector<std::string> chain{RealPath(current)};
    for (int count = 0; count < hops; ++count) {
        if (!IsRegularFile(current)) return current;
        std::string target = TrimWhiteSpace(TRQIniFile(current).ReadString(Section, "BRIDGEFILE_LOCATION_OVERRIDE", "0"));
        if (target == "0") return current;
        std::string real = RealPath(target);
        // A redirection is followed only to an existing bridge file in the
        // configured folders, and never round a loop.
        // A target that is not such a file ends the chain with no file at all:
        // the redirecting file is neither read nor written.
        if (real.empty() || !IsRegularFile(real) || !EndsWithIni(real) || !InsideFolders(real, folders))
            return std::string();
        // Compares resolved paths, so two spellings of one file count as the same. If A points to
        // B and B back to A, the result is B.
        for (const std::string& seen : chain)
            if (seen == real) return current;
        chain.push_back(real);
        current = target;
    }
    return current;
}

bool TRQPmsInfo::LoadFromFile(int count)
{
    try {
        // The allowance shrinks by the hops already made: count 0 leaves ten, count 10 leaves
        // none. The resolved name is kept because Save writes to it.
        BridgeFileName = ResolveBridgeFile(BridgeFileName, Folders, MaxRedirections - count);
        if (!IsRegularFile(BridgeFileName)) {
            UsePms = false;
            ClearAutomatically = false;
            return false;
        }
        TRQIniFile ini(BridgeFileName);
        UsePms = ReadFlag(ini, "USE_PRACTICE_MANAGEMENT") != 0;
        ClearAutomatically = ReadFlag(ini, "CLEAR_PRACTICE_MANAGEMENT_AUTOMATICALLY") != 0;
        ForEachShownField([&](const char*, const char* key, int, std::string& field) {
            std::string value = ini.ReadString(Section, key, "0");
            // The "0" that marks a missing value is kept from the date conversion. A conversion
            // that gives an empty text leaves the stored date alone.
            if (std::string(key) == "PATBD" && value != "0") value = DisplayDateTextToIsoText(value);
            if (!value.empty() && value != "0") field = value;
        });
        return true;
    } catch (...) {
        return false;
    }
}

bool TRQPmsInfo::Save()
{
    // Without this check WriteString would create the file.
    if (!IsRegularFile(BridgeFileName)) return false;
    TRQIniFile ini(BridgeFileName);
    bool ok = ini.WriteString(Section, "USE_PRACTICE_MANAGEMENT", UsePms ? "1" : "0") &&
              ini.WriteString(Section, "CLEAR_PRACTICE_MANAGEMENT_AUTOMATICALLY", ClearAutomatically ? "1" : "0");
    ForEachShownField([&](const char*, const char* key, int, std::string& field) {
        // After the first failed write the remaining keys are skipped; those already written stay
        // in the file.
        ok = ok && ini.WriteString(Section, key, field);
    });
    return ok;
}

void TRQPmsInfo::Clear()
{
    // Loading ignores fields holding "0", so a file saved after this supplies no patient data.
    PatientId = "0";
    ForEachShownField([](const char*, const char*, int, std::string& field) { field = "0"; });
}

std::unique_ptr<TRQCustomPmsInfo> TRQPmsInfo::Clone()
{
    auto clone = std::make_unique<TRQPmsInfo>(Folders);
    clone->Assign(*this);
    return clone;
}

// ---- EagleSoft ----

bool TRQEaglePmsInfo::Load()
{
    bool result = false;
    if (TrimWhiteSpace(EagleSoftData).empty()) return false;
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        std::size_t semi = EagleSoftData.find(';', start);
        // An empty place still yields an entry, which keeps later values in position: "7;;Lee"
        // gives "7", "" and "Lee", so the last name is still third.
        fields.push_back(EagleSoftData.substr(start, semi == std::string::npos ? std::string::npos : semi - start));
        if (semi == std::string::npos) break;
        start = semi + 1;
    }
    ForEachShownField([&](const char*, const char*, int eagle, std::string& field) {
        // Skips fields without an EagleSoft place and places beyond the end of a shorter text.
        if (eagle < 1 || eagle > static_cast<int>(fields.size())) return;
        const std::string& value = fields[static_cast<std::size_t>(eagle - 1)];
        if (TrimWhiteSpace(value).empty()) return;
        if (eagle == 5) {
            std::string iso = DisplayDateTextToIsoText(TrimWhiteSpace(value));
            if (!iso.empty()) field = iso;
            return;
        }
        field = value;
        // Only a patient ID makes the load succeed; names alone give false, and ExecuteEagleSoft
        // then does not run the bridge.
        if (eagle == 1) result = true;
    });
    return result;
}

std::unique_ptr<TRQCustomPmsInfo> TRQEaglePmsInfo::Clone()
{
    auto clone = std::make_unique<TRQEaglePmsInfo>();
    // RunBridge calls Load on the clone, which parses this text again.
    clone->EagleSoftData = EagleSoftData;
    clone->Assign(*this);
    return clone;
}
