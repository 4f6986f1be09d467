/*
 * Scans a folder tree on a worker thread for image files within the age and size limits, loads
 * them one by one into new series and passes these to the application. Run copies the criteria and
 * callbacks into a TRQQuickImporterThread, starts it once the modal window shows and waits for it
 * before reading its results. The worker searches, applies the file limit and imports, in that
 * order, and a failed step skips the rest. The Files list links the steps: the search appends
 * pending entries, the import updates their status, and the report is built from it.
 */
#include "exchange/QuickImporter.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "coretal/FolderListing.h"
#include "database/ExportedImages.h"
#include "database/SeriesFunctions.h"
#include "image/Guid.h"
#include "image/ImageSeries.h"
#include "image/dicom/DicomProbe.h"
#include "metadata/ImageFlags.h"
#include "metadata/ImageGeometry.h"
#include "metadata/ImageInfo.h"
#include "metadata/SeriesInfo.h"
#include "metadata/TempData.h"
#include "dicom/DicomUid.h"
#include "database/Study.h"
#include "settings/FileFormatManager.h"
#include "settings/Translator.h"

// Inserted arguments are not scanned again, so a file name containing "%s" stays intact.
// Placeholders without an argument stay in the text and surplus arguments are dropped: "%d/%d"
// with 3 and 12 gives "3/12", with 3 alone "3/%d".
std::string FormatImportText(const std::string& pattern, const std::vector<std::string>& arguments)
{
    std::string result;
    std::size_t next = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && (pattern[i + 1] == 'd' || pattern[i + 1] == 's') &&
            next < arguments.size()) {
            result += arguments[next++];
            ++i;
        } else {
            result += pattern[i];
        }
    }
    return result;
}

std::string TranslateImportText(const std::string& pattern, const std::vector<std::string>& arguments)
{
    // The translator keeps a translation only when its placeholders match
    // the template's.
    return FormatImportText(Translate(pattern), arguments);
}

namespace {

std::string LowerImportText(std::string text)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // bytes above 127 have where char is signed.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The extension of a file name with its dot; empty without one.
std::string NameExtension(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder: in "/scans.old/img" the dot is at 6 and the
    // slash at 10, so the result is empty.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return std::string();
    }
    return path.substr(dot);
}

bool FileStamp(const std::string& path, TDateTime& date, std::int64_t& size)
{
    struct stat info {};
    // lstat describes a link itself, not its target. On failure date and size keep the caller's
    // values.
    if (::lstat(path.c_str(), &info) != 0) {
        return false;
    }
    // Nanoseconds are cut to whole milliseconds, so 999999999 becomes 999 and cannot reach a full
    // second.
    date = UnixTimeToDateTime(info.st_mtim.tv_sec, static_cast<int>(info.st_mtim.tv_nsec / 1000000));
    size = static_cast<std::int64_t>(info.st_size);
    return true;
}

std::string WithSeparator(const std::string& folder)
{
    // An empty folder becomes "/".
    return !folder.empty() && folder.back() == '/' ? folder : folder + "/";
}

}  // namespace

// ---------------------------------------------------------------- thread

TRQQuickImporterThread::TRQQuickImporterThread(std::shared_ptr<IRQMainThreadInvoker> invoker)
    : Invoker(std::move(invoker))
{
}

TRQQuickImporterThread::~TRQQuickImporterThread()
{
    // The stop request comes first so that the wait does not last for all remaining files. The
    // join is required: destroying a std::thread that is still joinable ends the program.
    Terminate();
    WaitFor();
}

void TRQQuickImporterThread::Start()
{
    Finished = false;
    Worker = std::thread([this] {
        Execute();
        // Set before Notify, so that a WaitFor woken by it finds its condition already true.
        Finished = true;
        if (Invoker) {
            Invoker->Notify();
        }
    });
}

void TRQQuickImporterThread::Terminate()
{
    // Both flags are raised together: the worker polls TerminateRequested, while Run reads
    // Cancelled to decide whether to report. The worker looks only between files and folders, so a
    // file being loaded is still completed.
    if (!Cancelled.exchange(true)) {
        TerminateRequested = true;
    }
}

void TRQQuickImporterThread::WaitFor()
{
    if (!Worker.joinable()) {
        return;
    }
    // The worker may be blocked in Synchronize, waiting for this very thread to run its call. A
    // plain join would then deadlock, so calls are served until Finished is set; after that the
    // join is short.
    if (Invoker) {
        Invoker->WaitServing([this] { return Finished.load(); });
    }
    Worker.join();
}

// Callers capture their locals by reference and read answers right afterwards, so this depends on
// Invoke returning only once the call has run. Without an invoker the call runs directly on the
// current thread.
void TRQQuickImporterThread::Synchronize(const std::function<void()>& call)
{
    if (Invoker) {
        Invoker->Invoke(call);
    } else {
        call();
    }
}

void TRQQuickImporterThread::Execute()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(PauseMilliseconds));
    // The && chain stops at the first step that fails, so nothing is imported after a broken
    // search or a refused limit question.
    Success = SearchFiles() && ApplyFileLimit() && ImportFiles();
    std::this_thread::sleep_for(std::chrono::milliseconds(PauseMilliseconds));
    // Reached after failure and cancellation too, because this handler starts the timer that
    // closes the progress window; without it ShowModal would not return by itself.
    Synchronize([this] {
        if (OnFinished) {
            OnFinished();
        }
    });
}

bool TRQQuickImporterThread::SearchFiles()
{
    const std::string text = Translate("Searching files...");
    Synchronize([this, &text] {
        if (OnStatusText) {
            OnStatusText(text);
        }
    });
    // Every image format of the catalogue but DICOM ("dcm"): DICOM files
    // without extension are found by their content, and ".dcm" files are not
    // offered to the quick import.
    Extensions.clear();
    TRQFileFormatManager formats;
    for (TRQFileFormat code = 1; code <= 8; ++code) {
        if (code == 6) {
            continue;
        }
        std::vector<std::string> list;
        formats.GetExtensions(code, &list);
        for (const std::string& extension : list) {
            // Kept in lower case with the dot, the form in which SearchFolder prepares a file's
            // extension, so that a plain comparison is enough.
            Extensions.push_back("." + LowerImportText(extension));
        }
    }
    return SearchFolder(ImportPath);
}

// Appends the matches of a folder before descending into its sub-folders, so Files is ordered
// depth first. The order matters because ApplyFileLimit keeps the front of the list. Returns false
// on a listing error or a stop request, which ends the whole search.
bool TRQQuickImporterThread::SearchFolder(const std::string& folder)
{
    std::vector<std::string> subFolders;
    try {
        // Regular files only; then lstat again right before any look at the
        // content, so that a link, FIFO, socket or device is never opened.
        for (const std::string& path : ListFolderFiles(WithSeparator(folder), "*", false)) {
            if (Terminated()) {
                break;
            }
            if (!IsPlainRegularFile(path) || !IsPathWithinFolder(path, ImportPath)) {
                continue;
            }
            const std::string extension = LowerImportText(NameExtension(path));
            // Only names without a dot are opened and probed. A name such as "scan." has the
            // extension ".", so it is compared with the list instead.
            const bool matches = extension.empty()
                                     ? ProbeDicomFile(path.c_str(), false)
                                     : std::find(Extensions.begin(), Extensions.end(), extension) != Extensions.end();
            if (!matches) {
                continue;
            }
            TDateTime date = 0;
            std::int64_t size = 0;
            if (!FileStamp(path, date, size)) {
                continue;
            }
            // The age test uses the modification time and comes before the size test, so a file
            // outside the time limit counts as rejected whatever its size. The newest such date is
            // kept for the message Run shows when no file was accepted.
            if (TimeLimit.Enabled && !TimeLimit.IsWithin(Now ? Now() : NowDateTime(), date)) {
                TimeRejected = true;
                if (date > NewestRejectedDate) {
                    NewestRejectedDate = date;
                }
                continue;
            }
            // Both bounds are inclusive: a file of exactly the minimum or maximum size is
            // accepted.
            if (MinSize.GetBytes() <= size && size <= MaxSize.GetBytes()) {
                Files.push_back({path, qisPending});
            }
        }
        // Sub-folders by name; a link to a folder is never followed.
        std::error_code error;
        for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            std::error_code statusError;
            const auto status = it->symlink_status(statusError);
            // symlink_status does not resolve links, so a link pointing back to a parent folder
            // cannot cause endless recursion.
            if (!statusError && std::filesystem::is_directory(status)) {
                subFolders.push_back(it->path().string());
            }
        }
        if (error) {
            return false;
        }
    } catch (...) {
        return false;
    }
    // Directory iteration has no defined order; sorting makes the choice of the first files under
    // the limit predictable, regardless of letter case.
    std::sort(subFolders.begin(), subFolders.end(),
              [](const std::string& a, const std::string& b) { return LowerImportText(a) < LowerImportText(b); });
    bool ok = true;
    for (const std::string& sub : subFolders) {
        if (!ok || Terminated()) {
            break;
        }
        ok = SearchFolder(sub);
    }
    return ok && !Terminated();
}

// With 53 files found and a limit of 40 the user is asked; on yes the last 13 are dropped, on no
// the run ends unsuccessfully. At or below the limit no question appears.
bool TRQQuickImporterThread::ApplyFileLimit()
{
    const int found = static_cast<int>(Files.size());
    if (found <= MaxFileCount) {
        return true;
    }
    bool answer = false;
    Synchronize([this, found, &answer] {
        if (OnAskLimit) {
            OnAskLimit(found, answer);
        }
    });
    if (!answer) {
        return false;
    }
    // The limit is raised to at least 0 before comparing, so a negative one empties the list
    // instead of running past its end.
    while (!Files.empty() && static_cast<int>(Files.size()) > std::max(MaxFileCount, 0)) {
        Files.pop_back();
    }
    return true;
}

bool TRQQuickImporterThread::ImportFiles()
{
    // One file that fails does not stop the others; it only makes the overall result false.
    bool all = true;
    const std::size_t count = Files.size();
    for (std::size_t i = 0; i < count && !Terminated(); ++i) {
        const std::string text = TranslateImportText(("Importing image %d/%d..."),
                                                  {std::to_string(i + 1), std::to_string(count)});
        Synchronize([this, &text] {
            if (OnStatusText) {
                OnStatusText(text);
            }
        });
        if (!ImportFile(i)) {
            all = false;
        }
        // Counts the file just handled, so three files report 33, 67 and 100. The cast to double
        // prevents integer division, which would give 0 until the last file.
        const int percent = static_cast<int>(std::lround(static_cast<double>(i + 1) / count * 100.0));
        Synchronize([this, percent] {
            if (OnProgress) {
                OnProgress(percent);
            }
        });
    }
    return all && !Terminated();
}

// The single-pass loop lets each rejection set its status and break to the common end. Returns the
// application's answer, which stays false for files that were not handed over.
bool TRQQuickImporterThread::ImportFile(std::size_t index)
{
    TRQQuickImporterFileInfo& entry = Files[index];
    bool answer = false;
    bool handedOver = false;
    do {
        // Checked again because time has passed since the search, including a possible wait for
        // the user's answer.
        if (!IsPathWithinFolder(entry.FileName, ImportPath)) {
            entry.Status = qisNotOpened;
            break;
        }
        CSafePtr<CImage> image = TryLoadImportImage(entry.FileName);
        if (!image.Get() || !image->info.Get()) {
            entry.Status = qisNotOpened;
            break;
        }
        SetNewImageGuid(image);
        TRQImageType type = GetImageModality(image->info);
        // An image without a known type gets the default before the type tests, and the type is
        // written into its info so that the new series can take it from there.
        if (type == rqitUnknown) {
            SetImageModality(image->info, DefaultImageType);
            type = DefaultImageType;
        }
        if (type == rqitProjection || type == rqitReconstruction) {
            entry.Status = qisVTImage;
            break;
        }
        if (type == rqitCBCTVolume) {
            entry.Status = qis3DImage;
            break;
        }
        // The exported series description is fetched before the export data is deleted from the
        // image, since it serves as the template for the new series below.
        tXmlTreeNodePtr exported;
        GetExportedCurrentSeries(image->info, exported);
        DeleteExportedImagesXml(image->info);
        int original = 0;
        // An original index already present is kept. Otherwise the current index in the series is
        // used, or 1 if there is none.
        if (!GetOrigIndexInSeries(image->info, original)) {
            int inSeries = 0;
            SetOrigIndexInSeries(image->info, GetIndexInSeries(image->info, inSeries) ? inSeries : 1);
        }
        CSafePtr<CImageSeries> series = CreateImageSeries(StudyGuid, image);
        const tXmlTreeNodePtr& info = series->GetInfo();
        // SetXml brings in the description of the exported series, so the fields that tie a series
        // to its identity, study and modality are written after it. Moving them before it would
        // let the old values win.
        if (exported.Get()) {
            series->SetXml(exported->GetXml());
            SetSeriesGuid(info, CGuid(0).GetString());
            series->SetInfoValue("study_guid", StudyGuid);
            series->SetInfoValue("DICOM_uid", CreateSeriesInstanceUid());
            SetSeriesModality(info, GetImageModality(image->info));
        }
        // These settings also follow SetXml, so they apply whether or not a description was
        // copied.
        SetSeriesCreator(info, static_cast<TRQSeriesCreator>(7));
        SetSeriesReceivedFrom(info, static_cast<TRQCaptureSource>(11));
        SetSeriesSaveStatus(info, static_cast<TRQSaveStatus>(0));
        SetSeriesReadOnly(info, false);
        series->SetInfoValue("vt_study_guid", "");
        SetSeriesFrameCount(info, 0);
        std::string group;
        int groupIndex = 0, groupCount = 0;
        // A grouped image keeps its index and count but gets another group identifier, which
        // separates it from the group it was exported with.
        if (GetImageGroup(image->info, group, groupIndex, groupCount)) {
            SetImageGroup(image->info, CGuid(0).GetString(), groupIndex, groupCount);
        }
        entry.Status = qisImported;
        handedOver = true;
        Synchronize([this, &answer, &image, &series] {
            if (OnImage) {
                OnImage(answer, image, series);
            }
        });
    } while (false);
    // Deletion needs both the hand-over and a positive answer, so a file the application did not
    // take stays on disk.
    if (handedOver && answer && AutoDelete == rqiadAfterImport) {
        // Only the regular file that was imported, never what a link or a
        // path outside the folder names.
        if (IsPlainRegularFile(entry.FileName) && IsPathWithinFolder(entry.FileName, ImportPath)) {
            std::remove(entry.FileName.c_str());
        }
        std::error_code error;
        // The result is judged by whether the name still exists, not by what remove returned. This
        // also covers a skipped deletion, and an error during the check counts as not deleted.
        if (std::filesystem::symlink_status(entry.FileName, error).type() != std::filesystem::file_type::not_found) {
            entry.Status = qisNotDeleted;
        }
    }
    return answer;
}

// ---------------------------------------------------------------- importer

TRQQuickImporter::TRQQuickImporter(IRQQuickImportUi* ui, std::shared_ptr<IRQMainThreadInvoker> invoker)
    : Ui(ui), Invoker(std::move(invoker))
{
    const char* home = std::getenv("HOME");
    // Without a usable HOME the search would start at the root folder.
    ImportPath = home && *home ? WithSeparator(home) : std::string("/");
}

TRQQuickImporter::~TRQQuickImporter()
{
    Cancel();
    // The callbacks test Progress, so once it is gone, calls served during the wait below no
    // longer touch the window.
    Progress.reset();
    if (Thread) {
        Thread->Terminate();
        Thread->WaitFor();
        Thread.reset();
    }
    Study.Release();
}

void TRQQuickImporter::Execute()
{
    TimeLimit = {Criteria.TimeLimitEnabled, Criteria.TimeLimitValue, static_cast<std::uint8_t>(Criteria.TimeLimitUnit)};
    MinSize = {Criteria.MinSizeValue, static_cast<std::uint8_t>(Criteria.MinSizeUnit)};
    MaxSize = {Criteria.MaxSizeValue, static_cast<std::uint8_t>(Criteria.MaxSizeUnit)};
    const int type = Criteria.DefaultImageType;
    // The range test relies on the order of the enum values; a setting outside it falls back to
    // photo.
    DefaultImageType = type >= rqitPanorama && type <= rqitPhoto ? static_cast<TRQImageType>(type) : rqitPhoto;
    AutoDelete = Criteria.DeleteAfterImport ? rqiadAfterImport : rqiadNever;
    MaxFileCount = Criteria.MaxFileCount;
    // A folder already set on the importer takes precedence over the one in the criteria.
    if (ImportPath.empty()) {
        ImportPath = Criteria.ImportPath;
    }
    Run();
}

// Gives one list per kind in the order of the table, even when its text is empty; Run filters and
// translates them. Pending and imported files appear in none. Two paths a and b become "a\r\nb",
// without a trailing break.
std::vector<TRQQuickImportReportList> TRQQuickImporter::BuildReportLists(const TRQQuickImporterFileInfoVector& files)
{
    const std::pair<TRQQuickImporterFileStatus, const char*> kinds[] = {
        {qisVTImage, "Following files were not imported because they are VT images:"},
        {qis3DImage, "Following files were not imported because they are 3D images:"},
        {qisNotOpened, "Following files could not be opened:"},
        {qisNotDeleted, "Following files were imported but could not be deleted:"},
    };
    std::vector<TRQQuickImportReportList> lists;
    for (const auto& [status, header] : kinds) {
        std::string text;
        for (const TRQQuickImporterFileInfo& file : files) {
            if (file.Status == status) {
                text += (text.empty() ? "" : "\r\n") + file.FileName;
            }
        }
        lists.push_back({header, text});
    }
    return lists;
}

bool TRQQuickImporter::Run()
{
    // Without a study the new series would belong nowhere.
    if (Thread || !Ui || !Study.Get()) {
        return false;
    }
    Busy = true;
    std::error_code error;
    if (ImportPath.empty() || !std::filesystem::is_directory(ImportPath, error)) {
        Ui->ShowMessage(TranslateImportText(("Import path %s does not exist."), {"\"" + ImportPath + "\""}),
                        mtWarning, ButtonBit(mbOK));
        Busy = false;
        return false;
    }
    Progress = Ui->CreateProgress();
    Progress->SetStatusText(Translate("Searching files..."));
    Thread = std::make_unique<TRQQuickImporterThread>(Invoker);
    TRQQuickImporterThread& thread = *Thread;
    thread.ImportPath = ImportPath;
    thread.TimeLimit = TimeLimit;
    thread.MinSize = MinSize;
    thread.MaxSize = MaxSize;
    thread.DefaultImageType = DefaultImageType;
    thread.AutoDelete = AutoDelete;
    thread.MaxFileCount = MaxFileCount;
    thread.StudyGuid = Study.Get() ? Study->GetGuid().GetString() : std::string();
    thread.PauseMilliseconds = PauseMilliseconds;
    thread.Now = Now;
    thread.OnAskLimit = [this](int found, bool& answer) {
        const std::string text = TranslateImportText(
            ("%d image files matching the current criteria were found. Only %d first matches shall be "
                      "imported. Do you wish to continue?"),
            {std::to_string(found), std::to_string(MaxFileCount)});
        answer = Ui->ShowMessage(text, mtConfirmation, mbYesNo) == mrYes;
    };
    thread.OnStatusText = [this](const std::string& text) {
        if (Progress) {
            Progress->SetStatusText(text);
        }
    };
    thread.OnProgress = [this](int percent) {
        if (Progress) {
            Progress->SetProgress(percent);
        }
    };
    thread.OnImage = [this](bool& answer, const CSafePtr<CImage>& image, const CSafePtr<CImageSeries>& series) {
        answer = OnImageImported ? OnImageImported(series, image) : false;
    };
    thread.OnFinished = [this] {
        if (Progress) {
            // Cancel is disabled first, so that a late click cannot mark a finished run as
            // cancelled while the window waits to close.
            Progress->SetCancelEnabled(false);
            Progress->StartTimer();
        }
    };
    bool started = false;
    Progress->ShowModal([&thread, &started] {
        // Guards against a second onShown call: assigning a new std::thread over a running one
        // would end the program.
        if (!started) {
            started = true;
            thread.Start();
        }
    },
                        [this] { CancelImport(); });
    if (!started) {
        // The window closed before it ever showed: nothing ran.
        thread.Terminate();
    }
    // Success and Files are not atomic, so they may be read only after the worker has been joined.
    // If it was never started, this returns at once.
    thread.WaitFor();
    const bool success = started && thread.Success;
    const bool cancelled = thread.Cancelled;
    // Copied out because thread refers to the object that Thread.reset destroys below.
    LastFiles = thread.Files;
    const bool timeRejected = thread.TimeRejected;
    const TDateTime newest = thread.NewestRejectedDate;
    Thread.reset();
    Progress.reset();
    // A cancelled run stays silent. After a refused limit question the files are all still
    // pending, so no list has content and no report appears.
    if (!cancelled) {
        if (!LastFiles.empty()) {
            std::vector<TRQQuickImportReportList> lists;
            for (TRQQuickImportReportList& list : BuildReportLists(LastFiles)) {
                if (!list.Files.empty()) {
                    lists.push_back({Translate(list.Header), list.Files});
                }
            }
            if (!lists.empty()) {
                Ui->ShowReport(lists);
            }
        } else if (timeRejected) {
            Ui->ShowMessage(TranslateImportText(("There are no images to import. Newest image was taken on %s."),
                                             {DateTimeToDisplayText(newest)}),
                            mtInformation, ButtonBit(mbOK));
        }
    }
    Busy = false;
    return success;
}

void TRQQuickImporter::Cancel()
{
    if (Busy) {
        CancelImport();
    }
}

void TRQQuickImporter::CancelImport()
{
    if (Progress) {
        Progress->SetCancelEnabled(false);
        Progress->SetStatusText(Translate("Canceling..."));
    }
    if (Thread) {
        Thread->Terminate();
    }
}
