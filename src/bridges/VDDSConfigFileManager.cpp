/*
 * Translates between ini files and the records used for VDDS requests, in both directions. Small
 * typed readers and writers sit on ReadString and WriteString, which turn exceptions into false,
 * and larger records are chains of them joined by && that stop at the first failure. One group
 * reads the registration file to find imaging modules; another writes a command file for each kind
 * of request and later reads the answer from that same file. The section name, PATIENT, PATID or
 * MMOIDS, marks the kind of command, and the readiness check and the result reader rely on it. No
 * open file is kept between calls, so each public operation sees the current state on disk.
 */
#include "bridges/VDDSConfigFileManager.h"

#include "settings/AppInfo.h"

#include <cctype>
#include <cstdio>

namespace {

const char* const kMMIFileName = "VDDS_MMI.INI";

std::string Upper(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Strips spaces and tabs only. Text made up of nothing else returns early, since there is no first
// character to count from. For "  ab " the first position is 2 and the last is 3, so 2 characters
// are kept.
std::string TrimBlanks(const std::string& s)
{
    std::size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// A whole decimal number (optional sign); false for anything else.
bool ParseInteger(const std::string& text, int& value)
{
    // Surrounding blanks are allowed, but value is written only on success, so callers must choose
    // their own fallback.
    std::string t = TrimBlanks(text);
    if (t.empty()) return false;
    std::size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
    // A sign with no digit after it is not a number.
    if (i == t.size()) return false;
    long long v = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9') return false;
        v = v * 10 + (t[i] - '0');
        // Checked after each digit, so v cannot overflow however long the text is. 2147483648 is
        // let through at this point because it is valid once negated.
        if (v > 2147483648LL) return false;
    }
    if (t[0] == '-') v = -v;
    // Catches the one value the loop let through for the sake of the minus sign: "-2147483648" is
    // accepted, "2147483648" is not.
    if (v > 2147483647LL) return false;
    value = static_cast<int>(v);
    return true;
}

// Stricter than ParseInteger, which takes signs and blanks. Without this check a date part such as
// "+1" or " 1" would pass as a month.
bool ParseDigits(const std::string& text, int& value)
{
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return ParseInteger(text, value);
}

// Splits at commas and drops blank parts, but keeps the others with their own blanks: "A, B,,"
// gives "A" and " B". Empty text gives an empty list.
std::vector<std::string> SplitTypes(const std::string& text)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t comma = text.find(',', start);
        std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!TrimBlanks(part).empty()) parts.push_back(part);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return parts;
}

}  // namespace

TRQVDDSConfigFileManager::TRQVDDSConfigFileManager(std::string mmiFolder) : MMIFolder(std::move(mmiFolder)) {}

std::string TRQVDDSConfigFileManager::GetMMIFileName() const
{
    // With no folder this is the bare file name, relative to the working directory; OpenMMIFile
    // refuses that case before asking for the name.
    std::string folder = MMIFolder;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + kMMIFileName;
}

// ---- Value encodings ----

TDateTime TRQVDDSConfigFileManager::VDDSTextToDate(const std::string& text)
{
    // Expects exactly eight digits, year first: "19860307" is split into 1986, 03 and 07. The size
    // test must come first, because substr throws when its start lies beyond the end. Whether the
    // day exists is left to TryEncodeDate.
    int year = 0, month = 0, day = 0;
    TDateTime value = kInvalidDateTime;
    if (text.size() != 8 || !ParseDigits(text.substr(0, 4), year) || !ParseDigits(text.substr(4, 2), month) ||
        !ParseDigits(text.substr(6, 2), day) || !TryEncodeDate(year, month, day, value))
        return kInvalidDateTime;
    return value;
}

// Takes hours from positions 0 and 1 and minutes from 3 and 4. The separator is not checked and
// the rest is ignored, so "14:35:20" gives 14:35. Bad text gives 0.0, which a caller cannot tell
// from midnight.
TDateTime TRQVDDSConfigFileManager::VDDSTextToTime(const std::string& text)
{
    int hours = 0, minutes = 0;
    TDateTime value = 0.0;
    if (text.size() < 5 || !ParseDigits(text.substr(0, 2), hours) || !ParseDigits(text.substr(3, 2), minutes) ||
        !TryEncodeTime(hours, minutes, 0, 0, value))
        return 0.0;
    return value;
}

std::string TRQVDDSConfigFileManager::DateToVDDSText(TDateTime value)
{
    // Written as a negation so that NaN is caught together with zero and negative values, before
    // DecodeDate sees them.
    if (!(value > 0)) return {};
    int year = 0, month = 0, day = 0;
    DecodeDate(value, year, month, day);
    char buffer[16];
    // The zero padding keeps the eight-digit form that VDDSTextToDate demands: 7 March 1986
    // becomes "19860307".
    std::snprintf(buffer, sizeof buffer, "%04d%02d%02d", year, month, day);
    return buffer;
}

// ---- Typed keys ----

bool TRQVDDSConfigFileManager::ReadString(TRQIniFile* file, const std::string& section, std::string& value,
                                          const std::string& key)
{
    // The result tells whether reading worked, not whether the key exists. False comes only from a
    // null file or an exception, and value then keeps what it had unless the assignment had begun.
    // The typed readers below inherit this meaning.
    try {
        if (file == nullptr) return false;
        value = file->ReadString(section, key, "");
        return true;
    } catch (...) {
        return false;
    }
}

// Text that is not a date still counts as a successful read, with value set to kInvalidDateTime.
// One malformed date therefore does not end the chain that reads a whole image record.
bool TRQVDDSConfigFileManager::ReadDate(TRQIniFile* file, const std::string& section, TDateTime& value,
                                        const std::string& key)
{
    std::string text;
    if (!ReadString(file, section, text, key)) return false;
    value = VDDSTextToDate(text);
    return true;
}

bool TRQVDDSConfigFileManager::ReadTime(TRQIniFile* file, const std::string& section, TDateTime& value,
                                        const std::string& key)
{
    std::string text;
    if (!ReadString(file, section, text, key)) return false;
    value = VDDSTextToTime(text);
    return true;
}

// Any nonzero number is true, so "1" and "-1" both are. Words such as "yes" do not parse, become 0
// and read as false.
bool TRQVDDSConfigFileManager::ReadBool(TRQIniFile* file, const std::string& section, bool& value,
                                        const std::string& key)
{
    int number = 0;
    if (!ReadInteger(file, section, number, key)) return false;
    value = number != 0;
    return true;
}

bool TRQVDDSConfigFileManager::ReadInteger(TRQIniFile* file, const std::string& section, int& value,
                                           const std::string& key)
{
    std::string text;
    if (!ReadString(file, section, text, key)) return false;
    // Malformed or out-of-range text becomes 0 while the read still succeeds, so a caller cannot
    // tell it from a stored 0.
    if (!ParseInteger(text, value)) value = 0;
    return true;
}

// Catches everything, so that a failed write ends the caller's && chain with false and no
// exception gets out.
bool TRQVDDSConfigFileManager::WriteString(TRQIniFile* file, const std::string& section, const std::string& value,
                                           const std::string& key)
{
    try {
        return file != nullptr && file->WriteString(section, key, value);
    } catch (...) {
        return false;
    }
}

// Skipping an empty value counts as success; otherwise the first optional field left blank would
// stop the chain and the remaining keys would be lost.
bool TRQVDDSConfigFileManager::WriteNonEmptyString(TRQIniFile* file, const std::string& section,
                                                   const std::string& value, const std::string& key)
{
    return value.empty() || WriteString(file, section, value, key);
}

// The key is written even for an invalid date, then with empty text.
bool TRQVDDSConfigFileManager::WriteDate(TRQIniFile* file, const std::string& section, TDateTime value,
                                         const std::string& key)
{
    return WriteString(file, section, DateToVDDSText(value), key);
}

bool TRQVDDSConfigFileManager::WriteBool(TRQIniFile* file, const std::string& section, bool value,
                                         const std::string& key)
{
    return WriteString(file, section, value ? "1" : "0", key);
}

bool TRQVDDSConfigFileManager::WriteInteger(TRQIniFile* file, const std::string& section, int value,
                                            const std::string& key)
{
    return WriteString(file, section, std::to_string(value), key);
}

// Zero and negative values mean "not given": the key is left out, and that counts as success.
bool TRQVDDSConfigFileManager::WritePositiveInteger(TRQIniFile* file, const std::string& section, int value,
                                                    const std::string& key)
{
    return value <= 0 || WriteInteger(file, section, value, key);
}

// Codes other than 1 and 2 write no key and still return true, so an unknown sex does not spoil
// the file.
bool TRQVDDSConfigFileManager::WriteSex(TRQIniFile* file, const std::string& section, std::uint8_t value,
                                        const std::string& key)
{
    if (value == 1) return WriteString(file, section, "M", key);
    if (value == 2) return WriteString(file, section, "W", key);
    return true;
}

bool TRQVDDSConfigFileManager::WriteSalutation(TRQIniFile* file, const std::string& section, std::uint8_t value,
                                               const std::string& key)
{
    if (value >= 1 && value <= 3) return WriteString(file, section, std::to_string(value), key);
    return true;
}

bool TRQVDDSConfigFileManager::WriteInsuranceStatus(TRQIniFile* file, const std::string& section,
                                                    std::uint8_t value, const std::string& key)
{
    static const char* const codes[] = {"M", "F", "R", "P"};
    // The range test guards the array index: value 1 maps to codes[0], "M", and 4 to codes[3],
    // "P". Values outside 1 to 4 write nothing.
    if (value >= 1 && value <= 4) return WriteString(file, section, codes[value - 1], key);
    return true;
}

// ---- Registration file ----

bool TRQVDDSConfigFileManager::OpenMMIFile(std::unique_ptr<TRQIniFile>& file)
{
    // Emptied first, so that after false the caller holds no file from an earlier call. On success
    // the caller owns the new object.
    file.reset();
    try {
        // An empty folder would make the name relative, and a file of that name in the working
        // directory could be picked up by chance.
        if (MMIFolder.empty()) return false;
        file = std::make_unique<TRQIniFile>(GetMMIFileName());
        return true;
    } catch (...) {
        file.reset();
        return false;
    }
}

// Fills two parallel vectors: values[i] belongs to keys[i]. Duplicates are kept.
bool TRQVDDSConfigFileManager::ReadNameEntries(TRQIniFile* file, const std::string& section,
                                               std::vector<std::string>& values, std::vector<std::string>& keys)
{
    values.clear();
    keys.clear();
    if (file == nullptr) return false;
    try {
        for (const auto& [key, value] : file->ReadSectionValues(section)) {
            // Only the first four letters are compared, ignoring case, so NAME1, name2 and a plain
            // NAME are all taken. Keys shorter than that are harmless, because substr from 0 just
            // returns what there is.
            if (Upper(key.substr(0, 4)) == "NAME") {
                values.push_back(value);
                keys.push_back(key);
            }
        }
        return true;
    } catch (...) {
        return false;
    }
}

// The match is exact: " 1" or "01" gives 0, the same as missing or unknown text.
std::uint8_t TRQVDDSConfigFileManager::TextToOS(const std::string& text)
{
    if (text == "1") return 1;
    if (text == "2") return 2;
    if (text == "3") return 3;
    return 0;
}

// One module is spread over three keys that share a stem: for PATDATIMPORT these are PATDATIMPORT,
// PATDATIMPORT_OS and PATDATIMPORT_EVENT. An empty Program is no error here; the request methods
// later take it to mean that the operation is not supported.
bool TRQVDDSConfigFileManager::ReadModuleInfo(TRQIniFile* file, const std::string& section, TRQVDDSModuleInfo& info,
                                              const std::string& key)
{
    info.Clear();
    std::string os;
    if (!ReadString(file, section, info.Program, key) || !ReadString(file, section, os, key + "_OS") ||
        !ReadString(file, section, info.Event, key + "_EVENT"))
        return false;
    info.OS = TextToOS(os);
    return true;
}

// The section name doubles as the module's id. After false, info may be partly filled and should
// not be used.
bool TRQVDDSConfigFileManager::ReadIPSInfo(TRQIniFile* file, const std::string& section, TRQVDDSIPSInfo& info)
{
    info.Clear();
    if (file == nullptr) return false;
    try {
        info.Id = section;
        std::string stages, newTypes;
        bool ok = ReadString(file, section, info.Name, "NAME") && ReadString(file, section, info.Version, "VERSION") &&
                  ReadString(file, section, stages, "STAGES") && ReadString(file, section, info.PvsLimit, "PVSLIMIT") &&
                  ReadBool(file, section, info.SupportSelect, "SUPPORTSELECT") &&
                  ReadBool(file, section, info.SupportNew, "SUPPORTNEW") &&
                  ReadString(file, section, newTypes, "SUPPORTNEWTYPE") &&
                  ReadBool(file, section, info.SupportInfo, "SUPPORTINFO") &&
                  ReadBool(file, section, info.SupportDepth, "SUPPORTDEPTH") &&
                  ReadBool(file, section, info.SupportThumbnails, "SUPPORTTHUMNAILS");
        if (!ok) return false;
        // Looks for each digit separately, so separators do not matter: "1,2,5" and "125" both set
        // entries 1, 2 and 5. "12" means stages 1 and 2, not twelve. Index 0 is not set here.
        for (int n = 1; n <= 9; ++n) info.Stages[n] = stages.find(static_cast<char>('0' + n)) != std::string::npos;
        info.SupportNewTypes = SplitTypes(newTypes);
        return ReadModuleInfo(file, section, info.PatDatImport, "PATDATIMPORT") &&
               ReadModuleInfo(file, section, info.MmoInfExport, "MMOINFEXPORT") &&
               ReadModuleInfo(file, section, info.MmoExport, "MMOEXPORT") &&
               ReadModuleInfo(file, section, info.MmoView, "MMOVIEW");
    } catch (...) {
        return false;
    }
}

// Works in two steps: the NAME entries of section BVS give the ids, and each id is then the name
// of a section describing one module. If a section cannot be read the result is false, and the
// list holds only the modules before it.
bool TRQVDDSConfigFileManager::GetIPSList(TRQVDDSIPSInfoVector& list)
{
    list.clear();
    std::unique_ptr<TRQIniFile> file;
    if (!OpenMMIFile(file)) return false;
    std::vector<std::string> values, keys;
    ReadNameEntries(file.get(), "BVS", values, keys);
    for (const std::string& id : values) {
        TRQVDDSIPSInfo info;
        if (!ReadIPSInfo(file.get(), id, info)) return false;
        list.push_back(info);
    }
    return true;
}

// Reads the whole registration again on each call, so a module registered while the program runs
// is found. If nothing matches, info stays cleared.
bool TRQVDDSConfigFileManager::GetIPSInfo(const std::string& id, TRQVDDSIPSInfo& info)
{
    info.Clear();
    TRQVDDSIPSInfoVector list;
    if (!GetIPSList(list)) return false;
    for (const TRQVDDSIPSInfo& entry : list) {
        // Ignores case, and the first match wins if two ids differ only in case. The copied entry
        // keeps the spelling of the registration file, and that spelling is what goes into the BVS
        // key of a request.
        if (Upper(entry.Id) == Upper(id)) {
            info = entry;
            return true;
        }
    }
    return false;
}

bool TRQVDDSConfigFileManager::GetIdServer(std::string& idServer)
{
    idServer.clear();
    std::unique_ptr<TRQIniFile> file;
    if (!OpenMMIFile(file)) return false;
    std::string value;
    bool ok = ReadString(file.get(), "PVS", value, "IDSERVER");
    // Blanks are removed so that a value of blanks alone counts as empty and the optional FROMPVS
    // key is then omitted.
    idServer = TrimBlanks(value);
    return ok;
}

// This name goes into the PVS key of each command and is also compared with a module's PVSLIMIT,
// so changing it can make restricted modules refuse patient data.
std::string TRQVDDSConfigFileManager::GetPMSName()
{
    return "BRANNIC_" + Upper(GetRQAppInfo().GetProductName()) + "_PMS";
}

// ---- Command files ----

bool TRQVDDSConfigFileManager::WritePatientInfo(TRQIniFile* file, const std::string& s, const TRQVDDSPatientInfo& p)
{
    // Patient id, last name, first name and birthday are written even when empty, so their keys
    // are present in a complete file; the other fields appear only when they hold something. A
    // failed write ends the chain and leaves a partial file, which the caller has to remove.
    return WriteNonEmptyString(file, s, p.PrxNr, "PRXNR") && WriteString(file, s, p.PatId, "PATID") &&
           WriteNonEmptyString(file, s, p.InsuranceId, "INSURANCEID") &&
           WriteNonEmptyString(file, s, p.PatShowNr, "PATSHOWNR") &&
           WriteNonEmptyString(file, s, p.ModellNr, "MODELLNR") && WriteNonEmptyString(file, s, p.Doctor, "DOCTOR") &&
           WriteString(file, s, p.LastName, "LASTNAME") && WriteString(file, s, p.FirstName, "FIRSTNAME") &&
           WriteNonEmptyString(file, s, p.Title, "TITLE") && WriteNonEmptyString(file, s, p.NameAddOn, "NAMEADDON") &&
           WriteNonEmptyString(file, s, p.NamePrefix, "NAMEPREFIX") &&
           WriteNonEmptyString(file, s, p.MiddleName, "MIDDLENAME") &&
           WriteNonEmptyString(file, s, p.PreferredName, "PREFERREDNAME") &&
           WriteDate(file, s, p.Birthday, "BIRTHDAY") && WriteSex(file, s, p.Sex, "SEX") &&
           WriteSalutation(file, s, p.Salutation, "SALUTATION") && WriteNonEmptyString(file, s, p.Street, "STREET") &&
           WriteNonEmptyString(file, s, p.City, "CITY") && WriteNonEmptyString(file, s, p.Zip, "ZIP") &&
           WriteNonEmptyString(file, s, p.Country, "COUNTRY") &&
           WriteNonEmptyString(file, s, p.AddrAddOn, "ADDRADDON") &&
           WriteNonEmptyString(file, s, p.Employer, "EMPLOYER") &&
           WriteNonEmptyString(file, s, p.Profession, "PROFESSION") &&
           WriteNonEmptyString(file, s, p.HomePhone, "HOMEPHONE") &&
           WriteNonEmptyString(file, s, p.WorkPhone, "WORKPHONE") &&
           WriteNonEmptyString(file, s, p.Cellular, "CELLULAR") && WriteNonEmptyString(file, s, p.Email, "EMAIL") &&
           WriteInsuranceStatus(file, s, p.InsuranceStatus, "INSURANCESTATUS") &&
           WriteNonEmptyString(file, s, p.Insurance, "INSURANCE") &&
           WriteNonEmptyString(file, s, p.InsuranceNumber, "INSURANCENUMBER") &&
           WriteNonEmptyString(file, s, p.PolicyNumber, "POLICYNUMBER");
}

// The DATE key carries the image mode as well as a date: it holds a real date for vimDate but the
// words SELECT or NEW for those modes. Only a new image can also have a NEWTYPE.
bool TRQVDDSConfigFileManager::WriteImageBlock(TRQIniFile* file, const std::string& s, std::uint8_t imageMode,
                                               TDateTime date, const std::string& newType, bool pvsImp,
                                               bool thumbnails, int thumbnailsX, int thumbnailsY)
{
    bool ok = true;
    switch (imageMode) {
    case vimAll: ok = WriteString(file, s, "", "DATE"); break;
    case vimDate: ok = WriteDate(file, s, date, "DATE"); break;
    case vimSelect: ok = WriteString(file, s, "SELECT", "DATE"); break;
    case vimNew: ok = WriteString(file, s, "NEW", "DATE") && WriteNonEmptyString(file, s, newType, "NEWTYPE"); break;
    default: break;
    }
    // With vimNone no image key at all is written, and that is a success. The test must come
    // before the flags below, which would otherwise end up in a plain patient transfer.
    if (!ok || imageMode == vimNone) return ok;
    // The sizes are meaningful only if thumbnails are requested, and a size of zero or less is
    // left out.
    return WriteBool(file, s, pvsImp, "PVSIMP") && WriteBool(file, s, thumbnails, "THUMBNAILS") &&
           (!thumbnails || (WritePositiveInteger(file, s, thumbnailsX, "THUMBNAILSX") &&
                            WritePositiveInteger(file, s, thumbnailsY, "THUMBNAILSY")));
}

// Adds the answer block to the command's own section. IsResultReady polls the READY key written
// here, and ReadResult later takes back the same three keys.
bool TRQVDDSConfigFileManager::WriteResult(TRQIniFile* file, const std::string& s, const TRQVDDSResult& result)
{
    return WriteBool(file, s, result.Ready, "READY") && WriteInteger(file, s, result.ErrorLevel, "ERRORLEVEL") &&
           WriteString(file, s, result.ErrorText, "ERRORTEXT");
}

bool TRQVDDSConfigFileManager::WritePatientTransferFile(const std::string& fileName,
                                                        const TRQVDDSPatientTransferInfo& info)
{
    try {
        TRQIniFile file(fileName);
        // The section name tells the readers which command this is; it must stay one of the three
        // that IsResultReady and ReadPatientResult look in.
        const std::string s = "PATIENT";
        return WriteString(&file, s, info.Pvs, "PVS") && WriteString(&file, s, info.Bvs, "BVS") &&
               WriteNonEmptyString(&file, s, info.FromPvs, "FROMPVS") && WritePatientInfo(&file, s, info.Patient) &&
               WriteBool(&file, s, info.ImageMode != vimNone, "MAKEMMOS") &&
               WriteImageBlock(&file, s, info.ImageMode, info.Date, info.NewType, info.PvsImp, info.Thumbnails,
                               info.ThumbnailsX, info.ThumbnailsY) &&
               WriteBool(&file, s, !info.NoInfo, "INFO") && WriteResult(&file, s, TRQVDDSResult());
    } catch (...) {
        return false;
    }
}

bool TRQVDDSConfigFileManager::WriteImageDescriptionRequestFile(const std::string& fileName,
                                                                const TRQVDDSImageDescriptionRequest& r)
{
    try {
        TRQIniFile file(fileName);
        // PATID is the section name here and also the name of a key inside it that holds the
        // patient's id.
        const std::string s = "PATID";
        return WriteString(&file, s, r.Pvs, "PVS") && WriteString(&file, s, r.Bvs, "BVS") &&
               WriteNonEmptyString(&file, s, r.FromPvs, "FROMPVS") &&
               WriteNonEmptyString(&file, s, r.PrxNr, "PRXNR") && WriteString(&file, s, r.PatId, "PATID") &&
               WriteNonEmptyString(&file, s, r.PatShowNr, "PATSHOWNR") &&
               WriteNonEmptyString(&file, s, r.ModellNr, "MODELLNR") &&
               WriteImageBlock(&file, s, r.ImageMode, r.Date, r.NewType, r.PvsImp, r.Thumbnails, r.ThumbnailsX,
                               r.ThumbnailsY) &&
               WriteResult(&file, s, TRQVDDSResult());
    } catch (...) {
        return false;
    }
}

bool TRQVDDSConfigFileManager::WriteImagePathRequestFile(const std::string& fileName,
                                                         const TRQVDDSImagePathRequest& r)
{
    try {
        TRQIniFile file(fileName);
        const std::string s = "MMOIDS";
        // COUNT is left out for an empty list, because WritePositiveInteger skips zero. The ids
        // below are numbered from 1, so the first is MMOID1, and ReadImagePaths counts the same
        // way.
        bool ok = WriteString(&file, s, r.Pvs, "PVS") &&
                  WritePositiveInteger(&file, s, static_cast<int>(r.MmoIds.size()), "COUNT") &&
                  WritePositiveInteger(&file, s, r.ColorDepth, "COLORDEPTH") &&
                  WritePositiveInteger(&file, s, r.GrayScale, "GRAYSCALE");
        // Every id is attempted, also after an earlier failure.
        for (std::size_t i = 0; i < r.MmoIds.size(); ++i)
            WriteString(&file, s, r.MmoIds[i], "MMOID" + std::to_string(i + 1));
        return ok && WriteResult(&file, s, TRQVDDSResult());
    } catch (...) {
        return false;
    }
}

// ---- Answers ----

bool TRQVDDSConfigFileManager::IsResultReady(const std::string& fileName, bool& ready)
{
    // Set before anything can fail, so that a caller who ignores the return value still sees "not
    // ready".
    ready = false;
    try {
        // A new object for each poll, so that what the other program has written since the last
        // look is read from the file.
        TRQIniFile file(fileName);
        bool patient = false, patId = false, mmoIds = false;
        // All three possible sections are read, so the poll need not know which command was sent.
        // A section that the command did not use simply contributes no READY.
        if (ReadBool(&file, "PATIENT", patient, "READY") && ReadBool(&file, "PATID", patId, "READY") &&
            ReadBool(&file, "MMOIDS", mmoIds, "READY")) {
            ready = patient || patId || mmoIds;
            return true;
        }
        return false;
    } catch (...) {
        ready = false;
        return false;
    }
}

bool TRQVDDSConfigFileManager::ReadResult(TRQIniFile* file, const std::string& section, TRQVDDSResult& result)
{
    return ReadBool(file, section, result.Ready, "READY") && ReadInteger(file, section, result.ErrorLevel, "ERRORLEVEL") &&
           ReadString(file, section, result.ErrorText, "ERRORTEXT");
}

// Serves all three commands in spite of its name, because it finds the section by itself. The
// result is cleared first, so nothing from an earlier answer remains if the file cannot be opened.
bool TRQVDDSConfigFileManager::ReadPatientResult(const std::string& fileName, TRQVDDSResult& result)
{
    result.Clear();
    try {
        TRQIniFile file(fileName);
        // The answer block stands in the section of the command the file
        // carries; an error level set in PATID or MMOIDS must not be lost.
        for (const char* section : {"PATIENT", "PATID", "MMOIDS"}) {
            // The first section present decides. Each command writer fills just one of the three,
            // so the order matters only if the answering program adds another.
            if (file.SectionExists(section)) return ReadResult(&file, section, result);
        }
        return ReadResult(&file, "PATIENT", result);
    } catch (...) {
        return false;
    }
}

bool TRQVDDSConfigFileManager::ReadImageInfo(TRQIniFile* file, const std::string& s, TRQVDDSImageInfo& info)
{
    // Takes the values of keys that have no field in the record. They are still part of the chain,
    // so a failure while reading one of them fails the whole image.
    std::string dropped;
    return ReadString(file, s, info.MmoId, "MMOID") && ReadString(file, s, info.PrxNr, "PRXNR") &&
           ReadString(file, s, info.Type, "TYPE") && ReadInteger(file, s, info.TypeNr, "TYPENR") &&
           ReadString(file, s, dropped, "TEETH") && ReadBool(file, s, info.Pregnancy, "PREGNANCY") &&
           ReadString(file, s, info.XrayComment, "XRAYCOMMENT") && ReadString(file, s, dropped, "XRAYMS") &&
           ReadString(file, s, dropped, "XRAYCURRENT") && ReadString(file, s, dropped, "XRAYVOLTAGE") &&
           ReadString(file, s, dropped, "EXT") && ReadString(file, s, dropped, "COLORTYPE") &&
           ReadDate(file, s, info.Date, "DATE") && ReadTime(file, s, info.Time, "TIME") &&
           ReadString(file, s, info.Comment, "COMMENT") && ReadString(file, s, info.Thumbnail, "THUMBNAIL") &&
           ReadString(file, s, info.ImageData, "IMAGEDATA") && ReadBool(file, s, info.Activate, "ACTIVATE");
}

// COUNT in section MMOS says how many sections follow, named MMO1, MMO2 and so on. A count of
// zero, or one that is not a number, gives an empty list and success. If an image fails, the list
// keeps those read before it.
bool TRQVDDSConfigFileManager::ReadImageInfos(const std::string& fileName, TRQVDDSImageInfoVector& list)
{
    list.clear();
    try {
        TRQIniFile file(fileName);
        int count = 0;
        if (!ReadInteger(&file, "MMOS", count, "COUNT")) return false;
        for (int n = 1; n <= count; ++n) {
            TRQVDDSImageInfo info;
            if (!ReadImageInfo(&file, "MMO" + std::to_string(n), info)) return false;
            list.push_back(info);
        }
        return true;
    } catch (...) {
        return false;
    }
}

// The same key is looked up in two sections: under MMOID2, one holds the path and the other the id
// it belongs to. The path is taken only if that id equals the entry's own, so an answer in a
// different order cannot attach a file to the wrong image.
bool TRQVDDSConfigFileManager::ReadImagePath(TRQIniFile* file, const std::string& pathSection,
                                             TRQVDDSImageInfo& info, const std::string& key,
                                             const std::string& idSection)
{
    std::string path, id;
    if (!ReadString(file, pathSection, path, key) || !ReadString(file, idSection, id, key) || id != info.MmoId)
        return false;
    info.ImageData = path;
    return true;
}

// Entries are tried independently, and one match is enough for true. An entry without a match
// keeps the ImageData it had before, so callers cannot assume that each path is new. An empty list
// gives false.
bool TRQVDDSConfigFileManager::ReadImagePaths(const std::string& fileName, TRQVDDSImageInfoVector& list)
{
    bool any = false;
    try {
        TRQIniFile file(fileName);
        for (std::size_t i = 0; i < list.size(); ++i)
            if (ReadImagePath(&file, "MMOPATH", list[i], "MMOID" + std::to_string(i + 1), "MMOIDS")) any = true;
        return any;
    } catch (...) {
        return false;
    }
}
