/*
 * Carries out requests to an external imaging module by exchanging one ini file per request. The
 * three entry calls look up the module's registration, fill a request record and hand it to a
 * matching Execute method. That method prepares the command folder, checks what the module
 * supports, writes the file, has ExecuteDirectCommand start the program and poll for the answer,
 * and then deletes the file. TempPath is shared state: ValidateTempPath must fill it before a file
 * name is made or a deletion can be accepted. Errors are added from the innermost step outwards,
 * so each layer reports its own message on the same result.
 */
#include "bridges/VDDSClient.h"

#include "dicomconv/DcmRecordAccess.h"
#include "settings/RQRegistry.h"
#include "settings/SystemUtils.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <random>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

const char* const TRQVDDSPMS::SourceFile = "..\\..\\RQComponents\\Src\\RQCommon\\uRQVDDSOperations";

namespace {

// Compares byte by byte. The size check comes first, so b[i] is in range for each index of a. The
// casts matter because std::tolower is undefined for negative char values, which bytes above 127
// can be.
bool SameTextNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// An empty folder stays empty. Turning it into "/" would silently point the caller at the file
// system root.
std::string WithSlash(const std::string& folder)
{
    return folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

// Gives an empty string when the path does not exist or cannot be resolved, so callers must test
// for that before comparing. realpath allocates the buffer here because its second argument is
// null, and it has to be released with free.
std::string RealPath(const std::string& path)
{
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return {};
    std::string out(resolved);
    std::free(resolved);
    return out;
}

std::string NewGuidText()
{
    std::random_device device;
    unsigned char bytes[16];
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(device() & 0xFF);
    // Sets the version nibble to 4 and, in the next line, the two top variant bits to 10, as a
    // random GUID requires. A random 0xFF becomes 0x4F here and 0xBF below.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    // 32 hex digits, 4 hyphens and the terminating zero.
    char text[37];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", bytes[0],
                  bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                  bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

// Starts with a blank because it is appended directly to a finished sentence.
const char* const kNotConfigured = " Application may not be configured correctly.";

}  // namespace

TRQVDDSPMS::TRQVDDSPMS(std::string mmiFolder, std::string tempRoot)
    : ConfigFileManager(std::move(mmiFolder)), TempRoot(std::move(tempRoot))
{
    // Installs the default clock and pause, so that ExecuteDirectCommand can call both without
    // testing them.
    SetWaitHooks({});
}

void TRQVDDSPMS::SetWaitHooks(TRQVDDSWaitHooks hooks)
{
    // Replaces all hooks at once: one left out of the new set returns to its default and does not
    // keep its earlier value. RunSteps gets no default, and its absence selects the plain loop in
    // ExecuteDirectCommand.
    Hooks = std::move(hooks);
    if (!Hooks.NowMs)
        Hooks.NowMs = [] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                .count();
        };
    if (!Hooks.Pause)
        Hooks.Pause = [](int ms) {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            return true;
        };
}

void TRQVDDSPMS::SetError(TRQResult& result, const std::string& method, const std::string& message,
                          const TRQResultArguments& arguments)
{
    result.SetError(1, message, "TRQVDDSPMS::" + method, SourceFile, arguments);
}

// Works out TempPath on first use and keeps it, so a later change of the temporary folder setting
// has no effect on this object. A root of "/tmp/rq" gives "/tmp/rq/VDDS/". The folder itself is
// checked again on each call, because it may have been removed between requests.
TRQResult TRQVDDSPMS::ValidateTempPath()
{
    TRQResult result;
    if (TempPath.empty()) {
        std::string root = TempRoot.empty() ? GetRQRegistry().GetTempFolder() : TempRoot;
        if (!root.empty()) TempPath = WithSlash(root) + "VDDS/";
        else SetError(result, "ValidateTempPath", "Temporary path is not configured.");
    }
    // Not an else branch: the block above may just have filled TempPath, and the new folder must
    // still be created and checked.
    if (!TempPath.empty()) {
        struct stat st {};
        if (!ForceDirectoryPath(TempPath) || ::stat(TempPath.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            SetError(result, "ValidateTempPath", "Temporary path does not exist.");
        else
            ::chmod(TempPath.c_str(), 0700);  // command files carry patient data
    }
    return result;
}

// Only builds a name and creates nothing. TempPath must already be filled and end in a slash, so
// ValidateTempPath has to succeed first. A fresh GUID per request keeps an old answer from being
// taken for a new one.
std::string TRQVDDSPMS::MakeCommandFileName()
{
    return TempPath + NewGuidText() + ".ini";
}

// Expects the command file to be complete on disk, since the program may read it as soon as it
// starts. The same file then carries the answer, so the caller must not delete it before this
// method has returned and any further results have been read.
TRQResult TRQVDDSPMS::ExecuteDirectCommand(const std::string& commandFile, const std::string& program,
                                           int timeoutMs, const std::string& eventName)
{
    TRQResult result;
    // A module announced through an event is not a program this side can
    // start: the IPS never sees the command, so the request has failed.
    if (!eventName.empty()) {
        SetError(result, "ExecuteDirectCommand", "%s could not be started.", {program});
        return result;
    }
    int pid = RunProgram(std::vector<std::string>{program, commandFile}, std::string());
    if (pid <= 0) {
        SetError(result, "ExecuteDirectCommand", "%s could not be started.", {program});
        return result;
    }
    // The process is not watched from here on. Completion is judged by the READY key in the file
    // alone, so a program that exits early without answering is noticed only when the time runs
    // out.
    CloseProgramHandle(pid);
    const std::int64_t deadline = Hooks.NowMs() + timeoutMs;
    bool ready = false, cancelled = false;
    // One poll, returning whether to go on. The reason for stopping is kept in ready and
    // cancelled, because false alone does not tell an answer from a timeout or a cancellation.
    auto step = [&](int& position) {
        if (ready || Hooks.NowMs() >= deadline) return false;
        if (!Hooks.Pause(PollIntervalMs)) {
            cancelled = true;
            return false;
        }
        // The return value is not needed: a file that cannot be read leaves ready false, and the
        // next poll tries again.
        ConfigFileManager.IsResultReady(commandFile, ready);
        // The clock is read again after the file, so the time spent pausing and reading counts. An
        // answer found in this last look is still accepted even when no time is left.
        std::int64_t left = deadline - Hooks.NowMs();
        // Elapsed share in percent. With a timeout of 120000 and 90000 ms left, this is 100 - 75 =
        // 25. Overrun is clamped to 0 ms left, giving 100, and a timeout of 0 skips the division.
        position = timeoutMs > 0 ? static_cast<int>(100 - std::max<std::int64_t>(0, left) * 100 / timeoutMs) : 100;
        return !ready && left > 0;
    };
    if (Hooks.RunSteps) {
        // The runner's false is also recorded as a cancellation, because the user may cancel in
        // its window without Pause ever returning false.
        if (!Hooks.RunSteps(program, step)) cancelled = true;
    } else {
        int position = 0;
        while (step(position)) {
        }
    }
    // An answer that has arrived wins over a cancellation: if the file became ready in the step
    // during which the user cancelled, the result is still read.
    if (cancelled && !ready) {
        SetError(result, "ExecuteDirectCommand", "Cancelled.");
        return result;
    }
    if (!ready) {
        SetError(result, "ExecuteDirectCommand", "Time out. IPS does not respond.");
        return result;
    }
    TRQVDDSResult answer;
    ConfigFileManager.ReadPatientResult(commandFile, answer);
    if (answer.ErrorLevel != 0) {
        // Keeps the module's own number and text, for example "Error code 7. " followed by its
        // text, before the general message is added.
        result.SetError(1, "Error code " + std::to_string(answer.ErrorLevel) + ". " + answer.ErrorText,
                        "TRQVDDSPMS::ExecuteDirectCommand", SourceFile);
        SetError(result, "ExecuteDirectCommand", "IPS reported an error.");
    }
    return result;
}

// All checks on the module's abilities run before a file name is made, so a refused request leaves
// nothing in the command folder and starts no program.
TRQResult TRQVDDSPMS::ExecutePatientTransfer(const TRQVDDSIPSInfo& ips, const TRQVDDSPatientTransferInfo& transfer)
{
    const char* const method = "ExecutePatientTransfer";
    TRQResult result = ValidateTempPath();
    if (result.Succeeded()) {
        // An empty PvsLimit means no restriction. Otherwise it must equal the sender's name,
        // ignoring case.
        if (!ips.PvsLimit.empty() && !SameTextNoCase(ips.PvsLimit, transfer.Pvs)) {
            SetError(result, method, "IPS only accepts patient information from %s.", {ips.PvsLimit});
        } else if (ips.PatDatImport.Program.empty()) {
            SetError(result, method, "IPS does not support patient import.");
        } else if (transfer.ImageMode == vimSelect && !ips.SupportSelect) {
            SetError(result, method, "IPS does not support image selecting.");
        } else if (transfer.ImageMode == vimNew && !ips.SupportNew) {
            SetError(result, method, "IPS does not support new image creation.");
        } else {
            std::string file = MakeCommandFileName();
            if (!ConfigFileManager.WritePatientTransferFile(file, transfer)) {
                SetError(result, method, "VDDS command file could not be created.");
            } else {
                result = ExecuteDirectCommand(file, ips.PatDatImport.Program, TimeoutMs, ips.PatDatImport.Event);
            }
            // Also a partly written file goes.
            DeleteTempFile(file);
        }
    }
    // Adds the name of the failed operation on top of the specific cause, whichever branch above
    // reported it.
    if (!result.Succeeded()) SetError(result, method, "Patient transfer failed.");
    return result;
}

// Clears the list even if the temporary folder fails, so old entries are never mistaken for an
// answer. The descriptions are read between the wait and the deletion, because they exist only in
// the command file.
TRQResult TRQVDDSPMS::ExecuteImageInfoRetrieve(const TRQVDDSIPSInfo& ips,
                                               const TRQVDDSImageDescriptionRequest& request,
                                               TRQVDDSImageInfoVector& list)
{
    const char* const method = "ExecuteImageInfoRetrieve";
    TRQResult result = ValidateTempPath();
    list.clear();
    if (result.Succeeded()) {
        if (ips.MmoInfExport.Program.empty()) {
            SetError(result, method, "IPS does not support image description export.");
        } else if (request.ImageMode == vimSelect && !ips.SupportSelect) {
            SetError(result, method, "IPS does not support image selecting.");
        } else if (request.ImageMode == vimNew && !ips.SupportNew) {
            SetError(result, method, "IPS does not support new image creation.");
        } else {
            std::string file = MakeCommandFileName();
            if (!ConfigFileManager.WriteImageDescriptionRequestFile(file, request)) {
                SetError(result, method, "VDDS command file could not be created.");
            } else {
                result = ExecuteDirectCommand(file, ips.MmoInfExport.Program, TimeoutMs, ips.MmoInfExport.Event);
                if (result.Succeeded() && !ConfigFileManager.ReadImageInfos(file, list))
                    SetError(result, method, "VDDS result file could not be read.");
            }
            DeleteTempFile(file);
        }
    }
    if (!result.Succeeded()) SetError(result, method, "Image description export failed.");
    return result;
}

// The list is input as well as output and so is not cleared: its entries hold the ids that the
// answer is matched against, and only their ImageData is filled in.
TRQResult TRQVDDSPMS::ExecuteImagePathRetrieve(const TRQVDDSIPSInfo& ips, const TRQVDDSImagePathRequest& request,
                                               TRQVDDSImageInfoVector& list)
{
    const char* const method = "ExecuteImagePathRetrieve";
    TRQResult result = ValidateTempPath();
    if (result.Succeeded()) {
        if (ips.MmoExport.Program.empty()) {
            SetError(result, method, "IPS does not support image description export.");
        } else {
            std::string file = MakeCommandFileName();
            if (!ConfigFileManager.WriteImagePathRequestFile(file, request)) {
                SetError(result, method, "VDDS command file could not be created.");
            } else {
                result = ExecuteDirectCommand(file, ips.MmoExport.Program, TimeoutMs, ips.MmoExport.Event);
                // One matching path is enough for success; an answer in which no id matches is
                // reported as unreadable.
                if (result.Succeeded() && !ConfigFileManager.ReadImagePaths(file, list))
                    SetError(result, method, "VDDS result file could not be read.");
            }
            DeleteTempFile(file);
        }
    }
    if (!result.Succeeded()) SetError(result, method, "Image description export failed.");
    return result;
}

TRQResult TRQVDDSPMS::SendPatientInfo(const std::string& ipsName, const TDcmRecordAccess& patient)
{
    const char* const method = "SendPatientInfo";
    TRQResult result;
    TRQVDDSIPSInfo ips;
    if (!ConfigFileManager.GetIPSInfo(ipsName, ips)) {
        result.SetError(1, std::string("Patient could not be sent to another application.") + kNotConfigured,
                        "IPS: " + ipsName, "TRQVDDSPMS::SendPatientInfo", SourceFile);
        return result;
    }
    TRQVDDSPatientTransferInfo transfer;
    transfer.Pvs = ConfigFileManager.GetPMSName();
    transfer.Bvs = ips.Id;
    // The return value is ignored because the server id is optional: if it stays empty, the
    // FROMPVS key is left out of the file.
    ConfigFileManager.GetIdServer(transfer.FromPvs);
    FillPatientInfo(transfer.Patient, patient);
    // Sends the patient data alone: with vimNone the file gets MAKEMMOS=0 and no image block,
    // while NoInfo false gives INFO=1.
    transfer.ImageMode = vimNone;
    transfer.NoInfo = false;
    result = ExecutePatientTransfer(ips, transfer);
    if (!result.Succeeded()) SetError(result, method, "Patient could not be sent to another application.");
    return result;
}

TRQResult TRQVDDSPMS::RetrieveImageInfos(const std::string& ipsName, TRQVDDSImageInfoVector& list,
                                         const TDcmRecordAccess& patient)
{
    const char* const method = "RetrieveImageInfos";
    TRQResult result;
    // Cleared before the lookup, so an unregistered module also leaves the caller with an empty
    // list.
    list.clear();
    TRQVDDSIPSInfo ips;
    if (!ConfigFileManager.GetIPSInfo(ipsName, ips)) {
        result.SetError(1,
                        std::string("Image descriptions could not be retrieved from another application.") +
                            kNotConfigured,
                        "IPS: " + ipsName, "TRQVDDSPMS::RetrieveImageInfos", SourceFile);
        return result;
    }
    TRQVDDSImageDescriptionRequest request;
    request.Pvs = ConfigFileManager.GetPMSName();
    request.Bvs = ips.Id;
    ConfigFileManager.GetIdServer(request.FromPvs);
    request.PrxNr = PracticeNumber;
    request.PatId = patient.GetValue("patient_id");
    request.ImageMode = vimAll;
    result = ExecuteImageInfoRetrieve(ips, request, list);
    if (!result.Succeeded())
        SetError(result, method, "Image descriptions could not be retrieved from another application.");
    return result;
}

TRQResult TRQVDDSPMS::RetrieveImagePaths(const std::string& ipsName, TRQVDDSImageInfoVector& list)
{
    const char* const method = "RetrieveImagePaths";
    TRQResult result;
    TRQVDDSIPSInfo ips;
    if (!ConfigFileManager.GetIPSInfo(ipsName, ips)) {
        result.SetError(1, std::string("Image paths could not be retrieved from another application.") + kNotConfigured,
                        "IPS: " + ipsName, "TRQVDDSPMS::RetrieveImagePaths", SourceFile);
        return result;
    }
    TRQVDDSImagePathRequest request;
    request.Pvs = ConfigFileManager.GetPMSName();
    request.Bvs = ips.Id;
    request.ColorDepth = 24;
    request.GrayScale = 16;
    // The order of the ids must stay that of the list. Entry i is sent as MMOID(i+1), and
    // ReadImagePaths looks for its path under the same number.
    for (const TRQVDDSImageInfo& info : list) request.MmoIds.push_back(info.MmoId);
    result = ExecuteImagePathRetrieve(ips, request, list);
    if (!result.Succeeded()) SetError(result, method, "Image paths could not be retrieved from another application.");
    return result;
}

void TRQVDDSPMS::FillPatientInfo(TRQVDDSPatientInfo& info, const TDcmRecordAccess& patient) const
{
    // Fields with no counterpart in the record, such as insurance or employer, stay at their
    // cleared state.
    info.Clear();
    info.PrxNr = PracticeNumber;
    info.PatId = patient.GetValue("patient_id");
    info.LastName = patient.GetValue("last_name");
    info.FirstName = patient.GetValue("first_name");
    info.NamePrefix = patient.GetValue("name_prefix");
    info.MiddleName = patient.GetValue("middle_initials");
    TDateTime birthday = kInvalidDateTime;
    // Text that does not parse yields kInvalidDateTime, whatever the failed conversion may have
    // left in the variable.
    info.Birthday = TryIsoTextToDate(patient.GetValue("date_of_birth"), birthday) ? birthday : kInvalidDateTime;
    std::string sex = patient.GetValue("sex");
    // These codes are what WriteSex expects: 1 becomes "M" and 2 becomes "W". Anything else,
    // including an empty field, gives 0 and the key is omitted.
    info.Sex = SameTextNoCase(sex, "male") ? 1 : SameTextNoCase(sex, "female") ? 2 : 0;
    info.Street = patient.GetValue("address1");
    info.City = patient.GetValue("city");
    info.Zip = patient.GetValue("zip");
    info.AddrAddOn = patient.GetValue("address2");
    info.HomePhone = patient.GetValue("home_phone");
    info.WorkPhone = patient.GetValue("work_phone");
    info.Email = patient.GetValue("email1");
}

// Resolves the parent folder and not the full path, so the last component may be missing or be a
// link itself; DeleteTempFile tests for the link separately. The command folder is not inside
// itself, as its parent lies above the root.
bool TRQVDDSPMS::IsInsideTempPath(const std::string& path) const
{
    if (TempPath.empty() || path.empty()) return false;
    std::string root = RealPath(TempPath);
    if (root.empty()) return false;
    // Trailing slashes are removed so that a folder given as "sub/" has "sub" as its last
    // component and not an empty name.
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    std::size_t slash = trimmed.find_last_of('/');
    if (slash == std::string::npos) return false;
    std::string name = trimmed.substr(slash + 1);
    // The last component is not resolved, so "." and ".." must be refused: "sub/.." has a parent
    // inside the folder but names the folder itself.
    if (name.empty() || name == "." || name == "..") return false;
    std::string parent = RealPath(slash == 0 ? std::string("/") : trimmed.substr(0, slash));
    if (parent.empty()) return false;
    // The slash is part of the comparison, so with a root of "/tmp/VDDS" the parent "/tmp/VDDS/a"
    // matches but "/tmp/VDDS2" does not.
    return parent == root || parent.rfind(root + "/", 0) == 0;
}

bool TRQVDDSPMS::DeleteTempFile(const std::string& path)
{
    if (!DeleteTempFiles) return true;
    struct stat st {};
    // lstat looks at the entry itself, so a link with a missing target still counts as present. An
    // empty path or one that cannot be found has nothing to remove and counts as success.
    if (path.empty() || ::lstat(path.c_str(), &st) != 0) return true;
    // Only what lies in the command folder; a link is never followed.
    if (!IsInsideTempPath(path) || S_ISLNK(st.st_mode)) return false;
    if (S_ISREG(st.st_mode)) return ::unlink(path.c_str()) == 0;
    if (!S_ISDIR(st.st_mode)) return false;
    DIR* dir = ::opendir(path.c_str());
    if (dir != nullptr) {
        while (dirent* entry = ::readdir(dir)) {
            std::string child = WithSlash(path) + entry->d_name;
            struct stat cst {};
            // Takes plain files only. This also skips "." and "..", which are folders. A subfolder
            // or link stays, so rmdir fails and the method returns false.
            if (::lstat(child.c_str(), &cst) == 0 && S_ISREG(cst.st_mode)) ::unlink(child.c_str());
        }
        ::closedir(dir);
    }
    ::rmdir(path.c_str());
    // Success is judged by whether the folder is gone, which covers failures of opendir, unlink
    // and rmdir alike.
    return ::lstat(path.c_str(), &st) != 0;
}

// Goes on after a failure, so one stuck file does not keep the others on disk. An empty path means
// no file was received and does not count as a failure.
bool TRQVDDSPMS::DeleteImageFiles(const TRQVDDSImageInfoVector& list)
{
    bool all = true;
    for (const TRQVDDSImageInfo& info : list) {
        if (!info.Thumbnail.empty() && !DeleteTempFile(info.Thumbnail)) all = false;
        if (!info.ImageData.empty() && !DeleteTempFile(info.ImageData)) all = false;
    }
    return all;
}
