#include "bridges/ImageViewerLauncher.h"

#include "database/ExportedImages.h"
#include "database/Patient.h"
#include "database/SeriesFunctions.h"
#include "image/ExtraFile.h"
#include "image/Image.h"
#include "image/ImageFormatContainer.h"
#include "image/ImageSeries.h"
#include "metadata/ImageInfo.h"
#include "metadata/ImageStorage.h"
#include "settings/RQRegistry.h"
#include "settings/SettingSaver.h"
#include "settings/SystemUtils.h"
#include "settings/TempFileContainer.h"
#include "settings/Translator.h"
#include "shell/DicomStoring.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

namespace fs = std::filesystem;

namespace {

const char* const kComponent = "TRQImageViewerLauncher";

std::string Lower(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string BaseName(const std::string& path)
{
    std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string WithDelimiter(const std::string& folder)
{
    if (folder.empty() || folder.back() == '/') return folder;
    return folder + "/";
}

bool IsViewerFile(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

bool IsViewerFolder(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The log text of an argument vector: the program and each argument quoted
// where it holds a blank, separated by blanks.
std::string ArgumentsText(const std::vector<std::string>& items)
{
    std::string text;
    for (std::size_t i = 1; i < items.size(); ++i) {
        if (i > 1) text += ' ';
        text += items[i].find(' ') != std::string::npos ? Quoted(items[i]) : items[i];
    }
    return text;
}

std::string NumberText(double value)
{
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    return std::string(buffer, result.ptr);
}

std::vector<std::string> ReadWords(const fs::path& file, char separator)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> words;
    std::string word;
    while (std::getline(in, word, separator)) {
        if (!word.empty()) words.push_back(word);
    }
    return words;
}

}  // namespace

std::vector<TRQProcessInfo> ReadProcessList()
{
    std::vector<TRQProcessInfo> list;
    std::error_code ec;
    for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        TRQProcessInfo info;
        std::error_code linkError;
        info.Exe = fs::read_symlink(it->path() / "exe", linkError).string();
        info.CommandLine = ReadWords(it->path() / "cmdline", '\0');
        std::ifstream maps(it->path() / "maps");
        std::set<std::string> seen;
        std::string line;
        while (std::getline(maps, line)) {
            std::size_t slash = line.find('/');
            if (slash == std::string::npos) continue;
            std::string module = line.substr(slash);
            if (seen.insert(module).second) info.Modules.push_back(module);
        }
        list.push_back(std::move(info));
    }
    return list;
}

bool IsProcessNameRunning(const std::vector<TRQProcessInfo>& processes, const std::string& name)
{
    const std::string wanted = Lower(BaseName(name));
    if (wanted.empty()) return false;
    auto matches = [&](const std::string& path) { return Lower(BaseName(path)) == wanted; };
    for (const TRQProcessInfo& process : processes) {
        if (matches(process.Exe)) return true;
        if (std::any_of(process.Modules.begin(), process.Modules.end(), matches)) return true;
        if (std::any_of(process.CommandLine.begin(), process.CommandLine.end(), matches)) return true;
    }
    return false;
}

TRQImageViewerLauncher::TRQImageViewerLauncher()
{
    StartProgram = [](const std::vector<std::string>& arguments) { return RunProgram(arguments, std::string()); };
    ProgramEnded = [](int processId) { return WaitForProgram(processId, 0); };
    ReleaseProgram = [](int processId) { CloseProgramHandle(processId); };
    ListProcesses = [] { return ReadProcessList(); };
    GetFreeSpace = [](const std::string& folder, std::uint64_t& freeMiB) {
        std::error_code ec;
        fs::space_info space = fs::space(folder, ec);
        if (ec) return false;
        freeMiB = space.available / 1048576u;
        return true;
    };
    ReadUserRegistry = [](const std::string& key, const std::string& name, std::string& value) {
        TRQRegistry registry;
        return registry.ReadStringValue(platform::RegistryRoot::CurrentUser, key, name, value);
    };
    SetWaitHooks(TRQVDDSWaitHooks());
}

TRQImageViewerLauncher::~TRQImageViewerLauncher() = default;

void TRQImageViewerLauncher::SetWaitHooks(TRQVDDSWaitHooks hooks)
{
    WaitHooks = std::move(hooks);
    if (!WaitHooks.NowMs) {
        WaitHooks.NowMs = [] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                .count();
        };
    }
    if (!WaitHooks.Pause) {
        WaitHooks.Pause = [](int ms) {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            return true;
        };
    }
}

void TRQImageViewerLauncher::DoError(TRQError error)
{
    if (OnError) OnError(this, error);
}

void TRQImageViewerLauncher::Report(const std::string& message, std::uint8_t type, const std::string& function,
                                    const std::string& details, bool silent)
{
    DoError(TRQError(message, type, kComponent, function, details, silent));
}

bool TRQImageViewerLauncher::Launch(const std::string& viewerGuid, const CSafePtr<CPatient>& patient,
                                    const CSafePtr<CStudy>& study, const CSafePtr<CImageSeries>& series)
{
    if (!Ready) return false;
    if (TempFiles) TempFiles->DeleteFilesOlderThan(TempFileHours);
    if (Viewers.empty()) {
        if (ShowMessage)
            ShowMessage(Translate("You must configure external viewers from Image Viewer settings dialog before "
                                  "images can be opened."),
                        0);
        return false;
    }
    if (!patient.Get() || !study.Get() || !series.Get() || series->GetImageCount() == 0) {
        LaunchError("Error: Data missing.");
        return false;
    }
    TRQImageViewerInfo info;
    if (!SelectViewer(viewerGuid, info)) return false;
    CSafePtr<CImage> image;
    try {
        image = series->GetImage(0);
    } catch (...) {
        image.Reset();
    }
    if (!image.Get()) {
        LaunchError("Error: Image could not be loaded.");
        return false;
    }
    if (!CheckDiskSpace(info, image)) return false;
    switch (info.Type) {
    case ivtInVivoDental: return LaunchInVivoDental(image, info, series, study, patient);
    case ivtOnDemand3D: return LaunchOnDemand3D(image, info, series, study, patient);
    case ivtOnDemand3DDental: return LaunchOnDemand3DDental(image, info, series, study, patient);
    case ivtSimPlant: return LaunchSimPlant(image, info, series, study, patient);
    case ivtOther: return LaunchOtherViewer(image, info, series, study, patient);
    default: LaunchError("Error: Unknown viewer type."); return false;
    }
}

bool TRQImageViewerLauncher::SelectViewer(const std::string& viewerGuid, TRQImageViewerInfo& info)
{
    info.Clear();
    if (!viewerGuid.empty()) {
        auto found = std::find_if(Viewers.begin(), Viewers.end(),
                                  [&](const TRQImageViewerInfo& v) { return Lower(v.Guid) == Lower(viewerGuid); });
        if (found == Viewers.end()) {
            Report("Image viewer launching failed. Requested viewer could not be identified.", 2, "SelectViewer",
                   "Guid: " + viewerGuid);
            return false;
        }
        info = *found;
    } else if (Viewers.empty()) {
        return false;
    } else if (Viewers.size() == 1) {
        info = Viewers.front();
    } else {
        bool chosen = false;
        try {
            chosen = ChooseViewer && ChooseViewer(Viewers, LastUsedGuid, info);
        } catch (...) {
            chosen = false;
        }
        if (!chosen) {
            info.Clear();
            return false;
        }
    }
    if (!IsViewerFile(info.ExeName)) {
        Report("Image viewer launching failed. Executable file was not found.", 2, "SelectViewer",
               "Viewer: " + info.ExeName);
        return false;
    }
    return true;
}

bool TRQImageViewerLauncher::CheckDiskSpace(TRQImageViewerInfo, const CSafePtr<CImage>& image)
{
    std::uint64_t bytes = 0;
    if (image.Get()) {
        bytes = std::uint64_t(image->width) * image->height * image->bytesPerPixel * image->frameCount;
    }
    const std::uint64_t required = bytes / 1048576u + 1;
    std::uint64_t available = 0;
    if (!GetFreeSpace || !GetFreeSpace(WorkFolder, available)) {
        Report("Free disk space for image viewer launching could not be checked.", 1, "CheckDiskSpace",
               "Path: " + WorkFolder, true);
        return true;
    }
    if (available < required) {
        Report("Image viewer launching failed. Not enough disk space available.", 2, "CheckDiskSpace",
               "Path: " + WorkFolder + "\r\nSpace required: " + std::to_string(required) +
                   " MB\r\nSpace available: " + std::to_string(available) + " MB");
        return false;
    }
    return true;
}

bool TRQImageViewerLauncher::CheckPaths(const std::string& name, const std::string& programPath,
                                        const std::string& folder)
{
    auto withName = [&](std::string text) {
        text = Translate(text);
        std::size_t at = text.find("%s");
        if (at != std::string::npos) text.replace(at, 2, name);
        return text;
    };
    bool program = IsViewerFile(programPath);
    if (!program)
        Report(withName("Failed to launch %s because executable is missing."), 2, "CheckPaths",
               "Error: " + programPath);
    bool worklist = IsViewerFolder(folder);
    if (!worklist)
        Report(withName("Failed to launch %s because worklist folder is missing."), 2, "CheckPaths",
               "Error: " + folder);
    return program && worklist;
}

std::string TRQImageViewerLauncher::NewFileName(const std::string& extension, std::string& guid) const
{
    guid = NewGuidText();
    return WithDelimiter(WorkFolder) + guid + extension;
}

void TRQImageViewerLauncher::RegisterTempFile(const std::string& fileName, const std::string& guid,
                                              const CSafePtr<CImageSeries>& series)
{
    // Viewer input carries patient data: only the user may read it.
    ::chmod(fileName.c_str(), 0600);
    if (!TempFiles) return;
    std::string id = guid;
    TempFiles->AddFile(BaseName(fileName), id);
    if (series.Get()) TempFiles->AddCustomData(id, series->GetGuid().GetString());
}

bool TRQImageViewerLauncher::SaveDicomFile(std::string& fileName, const CSafePtr<CImage>& image,
                                           const CSafePtr<CImageSeries>& series)
{
    std::string guid;
    fileName = NewFileName(DicomFileExtension, guid);
    try {
        CImageFormatContainer formats;
        formats.Save(fileName.c_str(), image, "", -1, false);
    } catch (...) {
        Report("Image viewer launching failed. Temporary image file could not be written.", 2, "SaveDicomFile",
               "Filename: " + fileName);
        return false;
    }
    RegisterTempFile(fileName, guid, series);
    return true;
}

bool TRQImageViewerLauncher::SaveTextFile(const std::string& text, const std::string& extension,
                                          std::string& fileName, const CSafePtr<CImageSeries>& series)
{
    std::string guid;
    fileName = NewFileName(extension, guid);
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out) {
        Report("Image viewer launching failed. Text file could not be written.", 2, "SaveTextFile",
               "Filename: " + fileName);
        return false;
    }
    RegisterTempFile(fileName, guid, series);
    return true;
}

bool TRQImageViewerLauncher::GetRunningViewers(std::vector<std::string>& names, bool onlyMarked)
{
    names.clear();
    std::set<int> checked;
    std::vector<TRQProcessInfo> processes;
    bool listed = false;
    for (const TRQImageViewerInfo& viewer : Viewers) {
        const int type = viewer.Type;
        if (type >= 1 && type <= 5 && checked.count(type)) continue;
        if (onlyMarked && !viewer.ForceClosingBeforeCapture) continue;
        try {
            if (!listed) {
                processes = ListProcesses ? ListProcesses() : std::vector<TRQProcessInfo>();
                listed = true;
            }
            std::vector<std::string> markers;
            GetImageViewerProcessNames(viewer, &markers);
            for (const std::string& marker : markers) {
                if (IsProcessNameRunning(processes, marker)) {
                    names.push_back(GetImageViewerDisplayName(viewer));
                    break;
                }
            }
        } catch (...) {
        }
        checked.insert(type);
    }
    return !names.empty();
}

bool TRQImageViewerLauncher::LoadSettings()
{
    if (SettingsPath.empty() || !SettingSaver.Get()) return false;
    return SettingSaver->ReadString(SettingsPath, "Image_viewer_launcher_last_used_guid", LastUsedGuid, "");
}

bool TRQImageViewerLauncher::CreateDicom(std::vector<CSafePtr<CImage>>& dicom, std::uint8_t options,
                                         CSafePtr<CImage>& image, const CSafePtr<CImageSeries>& series,
                                         const CSafePtr<CStudy>& study, const CSafePtr<CPatient>& patient,
                                         bool releaseImage)
{
    TRQConversionImageCreator shared;
    IRQDicomImageCreator& creator = ImageCreator ? *ImageCreator : shared;
    std::uint8_t flags = 0;
    bool created = false;
    try {
        created = creator.CreateDicomImages(dicom, options, flags, image, series, CSafePtr<CFMSeries>(), study,
                                            patient);
    } catch (...) {
        created = false;
    }
    if (!created || dicom.empty()) {
        LaunchError("Error: DICOM data could not be created.");
        return false;
    }
    if (releaseImage) {
        image.Reset();
        if (OnDicomDataCreated) OnDicomDataCreated(this, series);
    }
    return true;
}

bool TRQImageViewerLauncher::StartViewer(const TRQImageViewerInfo& info, const std::vector<std::string>& parameters)
{
    std::vector<std::string> arguments{info.ExeName};
    arguments.insert(arguments.end(), parameters.begin(), parameters.end());
    Report("Launch command and parameters: " + Quoted(info.ExeName) + " " + ArgumentsText(arguments), 3, "Launch",
           "", true);
    int processId = StartProgram ? StartProgram(arguments) : 0;
    if (processId <= 0) {
        LaunchError("Error: Viewer could not be executed.\r\nError code: " + std::to_string(processId));
        return false;
    }
    if (ReleaseProgram) ReleaseProgram(processId);
    LastUsedGuid = info.Guid;
    return true;
}

bool TRQImageViewerLauncher::LaunchWithDicomFile(CSafePtr<CImage>& image, std::uint8_t options,
                                                 TRQImageViewerInfo info, CSafePtr<CImageSeries> series,
                                                 CSafePtr<CStudy> study, CSafePtr<CPatient> patient)
{
    std::vector<CSafePtr<CImage>> dicom;
    if (!CreateDicom(dicom, options, image, series, study, patient, true)) return false;
    // The viewer is given one file: the first DICOM image, whatever number
    // the conversion delivered.
    std::string file;
    if (!SaveDicomFile(file, dicom.front(), series)) return false;
    return StartViewer(info, GetCommandLineArguments(info, file));
}

namespace {
bool IsVolume(const CSafePtr<CImage>& image)
{
    return image.Get() && GetImageModality(image->info) == rqitCBCTVolume;
}
}  // namespace

bool TRQImageViewerLauncher::LaunchSimPlant(CSafePtr<CImage>& image, TRQImageViewerInfo info,
                                            CSafePtr<CImageSeries> series, CSafePtr<CStudy> study,
                                            CSafePtr<CPatient> patient)
{
    info.CmdLineParams = "-sf [image_file]";
    std::uint8_t options = IsVolume(image) ? std::uint8_t(kDcoEnhancedCT | kDcoPatientPosition) : 0;
    return LaunchWithDicomFile(image, options, info, series, study, patient);
}

bool TRQImageViewerLauncher::LaunchOtherViewer(CSafePtr<CImage>& image, TRQImageViewerInfo info,
                                               CSafePtr<CImageSeries> series, CSafePtr<CStudy> study,
                                               CSafePtr<CPatient> patient)
{
    std::uint8_t options = IsVolume(image) ? std::uint8_t(kDcoEnhancedCT) : 0;
    return LaunchWithDicomFile(image, options, info, series, study, patient);
}

std::string TRQImageViewerLauncher::ComposeOnDemand3DScript(const std::vector<std::string>& files, bool importToDb)
{
    std::string text = "CMV_ScriptReading_Type001\r\n";
    text += "NUMIMAGES " + std::to_string(files.size()) + "\r\n";
    text += std::string("DOIMPORT ") + (importToDb ? "1" : "0") + "\r\n";
    text += "Filepath\r\n";
    for (const std::string& file : files) text += file + "\r\n";
    return text;
}

bool TRQImageViewerLauncher::LaunchOnDemand3D(CSafePtr<CImage>& image, TRQImageViewerInfo info,
                                              CSafePtr<CImageSeries> series, CSafePtr<CStudy> study,
                                              CSafePtr<CPatient> patient)
{
    std::uint8_t options = IsVolume(image) ? std::uint8_t(kDcoCT) : 0;
    std::vector<CSafePtr<CImage>> dicom;
    if (!CreateDicom(dicom, options, image, series, study, patient, true)) return false;
    std::vector<std::string> files;
    for (const CSafePtr<CImage>& item : dicom) {
        std::string file;
        if (!SaveDicomFile(file, item, series)) return false;
        files.push_back(file);
    }
    std::string script;
    if (!SaveTextFile(ComposeOnDemand3DScript(files, info.ImportToDbWhenOpening), ".txt", script, series))
        return false;
    return StartViewer(info, {"/module:{" + OnDemand3DModuleGuid(info.Module) + "}", "/read:" + script});
}

bool TRQImageViewerLauncher::LaunchOnDemand3DDental(CSafePtr<CImage>& image, TRQImageViewerInfo info,
                                                    CSafePtr<CImageSeries> series, CSafePtr<CStudy> study,
                                                    CSafePtr<CPatient> patient)
{
    return LaunchOnDemand3D(image, info, series, study, patient);
}

bool TRQImageViewerLauncher::LaunchInVivoDental(CSafePtr<CImage>& image, TRQImageViewerInfo info,
                                                CSafePtr<CImageSeries> series, CSafePtr<CStudy> study,
                                                CSafePtr<CPatient> patient)
{
    std::string project;
    CSafePtr<CExtraFile> extra;
    bool found = FindDefaultDavuvUdorProject(extra, series);
    if (!found) {
        if (EnsureDefaultDavuvUdorProject(series) && FindDefaultDavuvUdorProject(extra, series)) {
            found = true;
        } else if (ShowMessage) {
            ShowMessage(Translate("Project file for InVivoDental could not be created to the database. Any changes "
                                  "you make in the InVivoDental are not saved to the database."),
                        1);
        }
    }
    if (found && extra.Get()) {
        // A project added just now has no stored file yet: it is named by
        // its GUID and extension, as the database will store it.
        std::string stored = BaseName(extra->GetFilePath());
        if (stored.empty()) stored = extra->GetGuid().GetString() + extra->GetExtension();
        project = WithDelimiter(WorkFolder) + stored;
        if (OnExtractExtraFile) OnExtractExtraFile(this, project, extra->GetGuid().GetString());
        if (!IsViewerFile(project)) {
            if (ShowMessage)
                ShowMessage(Translate("Project file for InVivoDental is missing. Any changes you make in the "
                                      "InVivoDental are not saved to the database."),
                            1);
            project.clear();
        }
    }
    std::uint8_t options = IsVolume(image) ? std::uint8_t(kDcoEnhancedCT) : 0;
    std::vector<CSafePtr<CImage>> dicom;
    if (!CreateDicom(dicom, options, image, series, study, patient, true)) return false;
    std::string file;
    if (!SaveDicomFile(file, dicom.front(), series)) return false;
    std::vector<std::string> parameters{file};
    if (!project.empty()) parameters.push_back(project);
    return StartViewer(info, parameters);
}

std::vector<std::string> TRQImageViewerLauncher::ComposeZovuzArguments(const TZovuzValues& v)
{
    std::vector<std::string> items{"-id", v.PatientId, "-fn", v.FirstName, "-ln", v.LastName};
    if (!v.BirthDate.empty()) {
        items.push_back("-bd");
        items.push_back(v.BirthDate);
    }
    if (v.Sex == "female")
        items.push_back("-female");
    else if (v.Sex == "male")
        items.push_back("-male");
    items.insert(items.end(), {"-im", v.ImageFile, "-imno", v.ImageGuid});
    items.push_back(v.Ceph ? "-ceph" : "-photo");
    if (!v.Scale.empty()) {
        items.push_back("-scale");
        items.push_back(v.Scale);
    }
    items.insert(items.end(), {"-imdupact", "overwrite", "-wl", v.Worklist, "-exe", v.Exe});
    return items;
}

bool TRQImageViewerLauncher::WaitForPlugin(int processId)
{
    const std::int64_t deadline = WaitHooks.NowMs() + ZovuzTimeoutMs;
    bool ended = false;
    auto step = [&](int& position) {
        if (ProgramEnded && ProgramEnded(processId)) {
            ended = true;
            return false;
        }
        if (WaitHooks.NowMs() >= deadline) return false;
        if (!WaitHooks.Pause(ZovuzPollMs)) return false;
        std::int64_t left = deadline - WaitHooks.NowMs();
        position = ZovuzTimeoutMs > 0 ? int(100 - std::max<std::int64_t>(0, left) * 100 / ZovuzTimeoutMs) : 100;
        return true;
    };
    int position = 0;
    if (WaitHooks.RunSteps) {
        WaitHooks.RunSteps(Translate("Waiting for Zovuz..."), step);
    } else {
        while (step(position)) {
        }
    }
    if (!ended && ProgramEnded && ProgramEnded(processId)) ended = true;
    return ended;
}

bool TRQImageViewerLauncher::ExportAndLaunchZovuz(CSafePtr<CImage>& image, const CSafePtr<CImageSeries>& series,
                                                  const CSafePtr<CStudy>& study, const CSafePtr<CPatient>& patient)
{
    const TRQImageViewerInfo* entry = nullptr;
    for (const TRQImageViewerInfo& viewer : Viewers)
        if (viewer.Type == ivtZovuz) entry = &viewer;
    if (!entry) {
        LaunchError("Error: You must configure external viewers from Image Viewer settings dialog before images "
                    "can be opened.");
        return false;
    }
    const TRQImageViewerInfo zovuz = *entry;
    std::string exePath, worklist;
    TRQPatientIdType idType = pitId;
    if (zovuz.LocalZovuz) {
        idType = zovuz.PatientIdType;
        std::string node;
        if (!ReadUserRegistry || !ReadUserRegistry("Software\\Ilexis AB\\Zovuz\\Zovuz Paths", "ZovuzPath", exePath))
            exePath.clear();
        if (ReadUserRegistry && ReadUserRegistry("Software\\Ilexis AB\\Zovuz\\Settings", "Zovuz Data Node", node))
            worklist = WithDelimiter(node) + "WorkList";
    } else {
        bool found = false;
        if (OnGetZovuzPaths) OnGetZovuzPaths(this, exePath, worklist, idType, found);
        if (!found) LaunchError("Error: Viewer could not be executed.");
    }
    if (!CheckPaths(zovuz.Name, exePath, worklist)) return false;

    TZovuzValues values;
    values.ImageGuid = GetImageGuid(image);
    if (patient.Get()) {
        values.PatientId = patient->GetValue(PatientIdTypeField(idType));
        values.FirstName = patient->GetFirstName();
        values.LastName = patient->GetLastName();
        values.BirthDate = patient->GetValue("date_of_birth");
        values.Sex = patient->GetValue("sex");
    }
    if (values.FirstName.empty()) values.FirstName = "Unknown";
    if (values.LastName.empty()) values.LastName = "Unknown";
    values.Ceph = image.Get() && GetImageModality(image->info) == rqitCephalo;
    double width = 0, height = 0;
    bool physical = false;
    if (!image.Get() || !GetPhysicalPixelSize(image->info, width, height, physical)) width = 0;
    values.Scale = NumberText(width);
    values.ImageFile =
        WithDelimiter(WorkFolder) + MakeExportFileName(patient, image.Get() ? image->info : tXmlTreeNodePtr(), false) +
        ".dcm";
    values.Worklist = worklist;
    values.Exe = exePath;

    std::vector<CSafePtr<CImage>> dicom;
    CSafePtr<CImage> source = image;
    if (!CreateDicom(dicom, values.Ceph ? std::uint8_t(kDcoDXPresentation) : 0, source, series, study, patient,
                     false))
        return false;
    if (!CheckDiskSpace(zovuz, image)) return false;
    try {
        CImageFormatContainer formats;
        formats.Save(values.ImageFile.c_str(), dicom.front(), "", -1, false);
        ::chmod(values.ImageFile.c_str(), 0600);
    } catch (...) {
        Report("Image viewer launching failed. Temporary image file could not be written.", 2, "SaveDicomFile",
               "Filename: " + values.ImageFile);
        DeleteFileForced(values.ImageFile);
        return false;
    }
    std::vector<std::string> arguments{zovuz.ExeName};
    std::vector<std::string> items = ComposeZovuzArguments(values);
    arguments.insert(arguments.end(), items.begin(), items.end());
    int processId = StartProgram ? StartProgram(arguments) : 0;
    bool started = processId > 0;
    bool ended = true;
    if (started) {
        ended = WaitForPlugin(processId);
        if (!ended && ReleaseProgram) ReleaseProgram(processId);
    } else {
        LaunchError("Error: Viewer could not be executed.");
    }
    if (ended) {
        DeleteFileForced(values.ImageFile);
    } else if (TempFiles) {
        // The plug-in still reads the file: it goes with the other temporary
        // files at a later clean-up instead of under the running program.
        std::string id;
        TempFiles->AddFile(BaseName(values.ImageFile), id);
    }
    return started;
}
