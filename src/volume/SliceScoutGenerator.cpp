/*
 * Creates the slice navigator image by running an external processing program on a panorama image.
 * CreateScoutImage leads the way: it loads the program, writes the input files into the work
 * folder, has a worker thread run the entry point while the calling side polls, and reads the
 * resulting TIFF and ray data back. Both sides share that folder: the size of the progress file is
 * the percentage, a cancel file announces a stop and an error file marks a failure. Result is 0
 * while the outcome is open, then 1 success, 2 cancel, 3 initialization error, 4 error or 5
 * exception.
 */
#include "volume/SliceScoutGenerator.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <pthread.h>
#include <sys/stat.h>
#include <vector>

#include "controls/StringOperations.h"
#include "filtrix/Lut.h"
#include "formats/tiff/ImageTiff.h"
#include "settings/SystemUtils.h"
#include "settings/VersionText.h"
#include "volume/ProcessingErrorLog.h"

namespace {

using Clock = std::chrono::steady_clock;
// One minute for the initialize and terminate entries. The image run itself gets no time limit
// from this code, just a grace period.
constexpr std::chrono::milliseconds kEntryTimeLimit{60000};
const char* const kComponent = "TZQMSliceScoutImageGenerator";

bool FileExists(const std::string& path)
{
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path)
{
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string Quoted(const std::string& name) { return "Filename=\"" + name + "\""; }

// A missing element reads as empty text, so callers cannot tell it from an element without
// content.
std::string ChildText(const CXmlTreeNode& root, const char* name)
{
    const CSafePtr<CXmlTreeNode> child = root.GetChild(name, 0);
    return child.Get() ? child->GetValue() : std::string();
}

// The calibration of a series XML: the child "calibration" of
// fiducials/calibration_file as XML text, else that element's text value.
std::string CalibrationText(const CSafePtr<CXmlTreeNode>& xml)
{
    if (!xml.Get())
        return std::string();
    const CSafePtr<CXmlTreeNode> fiducials = xml->GetChild("fiducials", 0);
    const CSafePtr<CXmlTreeNode> file = fiducials.Get() ? fiducials->GetChild("calibration_file", 0)
                                                        : CSafePtr<CXmlTreeNode>();
    if (!file.Get())
        return std::string();
    const CSafePtr<CXmlTreeNode> calibration = file->GetChild("calibration", 0);
    // The element is returned as XML including its structure, so the file written from it can be
    // parsed again; the plain text value is the fallback.
    if (calibration.Get())
        return calibration->GetXml();
    return file->GetValue();
}

}  // namespace

// ---- Worker ----

TZQMSliceScoutImageGenThread::TZQMSliceScoutImageGenThread(TZQMMatlabManager& runtimeManager,
                                                           const platform::ProcessingProgram* processingProgram,
                                                           const TZQMSliceScoutImageGenParams& work,
                                                           std::function<void(const std::string&)> outputHandler,
                                                           platform::ProcessingRunLimits runLimits)
    : manager(runtimeManager), program(processingProgram), params(work), output(std::move(outputHandler)),
      limits(runLimits)
{
}

// Blocks until Execute has returned. Destroying a std::thread that is still joinable would end the
// process, and Execute uses the members of this object. Request a stop first if the wait should be
// short.
TZQMSliceScoutImageGenThread::~TZQMSliceScoutImageGenThread()
{
    if (thread.joinable())
        thread.join();
}

void TZQMSliceScoutImageGenThread::Resume()
{
    // One start per object: assigning to a std::thread that is still joinable would end the
    // process.
    if (started)
        return;
    started = true;
    thread = std::thread([this] { Execute(); });
    // Linux allows 15 characters for a thread name; this one has 14. A longer name would be
    // refused.
    pthread_setname_np(thread.native_handle(), "TZQMSliceScout");
}

unsigned char TZQMSliceScoutImageGenThread::GetResult() const
{
    // Called by the polling side while Execute may be writing, hence the shared lock that pairs
    // with the exclusive one at the end of Execute.
    std::shared_lock<std::shared_mutex> guard(lock);
    return result;
}

void TZQMSliceScoutImageGenThread::Execute()
{
    // These are positional arguments of the entry point, so their order is part of the call and
    // has to change on both sides together.
    const std::string texts[11] = {params.PanImageName,   params.OutputImageName,     params.WorkDirectory,
                                   params.DriveTableFile, params.ProgressFileName,    params.CancelFileName,
                                   params.ErrorFileName,  params.GeometryFile,        params.RecoCalibrationFile,
                                   params.PanCalibrationFile, params.OutputXmlFile};
    std::vector<mxArray*> inputs;
    for (const std::string& text : texts)
        inputs.push_back(manager.CreateString(text));
    unsigned char code = 0;
    bool answer = false;
    try {
        std::vector<std::string> arguments;
        // A string that could not be created falls back to its plain text, which keeps the eleven
        // arguments in their places.
        for (std::size_t i = 0; i < inputs.size(); ++i)
            arguments.push_back(inputs[i] ? inputs[i]->text : texts[i]);
        if (!program || params.ProcessFunction.empty())
            throw std::runtime_error("no processing entry point");
        const platform::ProcessingRunOutcome run =
            program->Run(params.ProcessFunction, arguments, output, &stop, limits);
        // An answer of False is a regular end and leads to code 4. Outcomes other than True and
        // False are thrown, so that they end as code 5.
        if (run.kind != platform::ProcessingRunOutcome::True && run.kind != platform::ProcessingRunOutcome::False)
            throw std::runtime_error("the processing program ended abnormally");
        mxArray value;
        value.logicals.push_back(run.kind == platform::ProcessingRunOutcome::True ? 1 : 0);
        const unsigned char* logicals = manager.GetLogicals(&value);
        if (!logicals)
            throw std::runtime_error("no result array");
        answer = (logicals[0] & 1) != 0;
    } catch (...) {
        code = 5;
        answer = false;
    }
    const bool errorFile = FileExists(params.WorkDirectory + params.ErrorFileName);
    for (mxArray* input : inputs)
        manager.DestroyArray(input);
    // An error file overrules an answer of True: the run then counts as 4. This is why
    // PrepareOutputFiles has to remove an old error file before the start.
    if (code == 0)
        code = answer && !errorFile ? 1 : 4;
    // Set last, because a value other than 0 tells PollProgress that the run is over; by then the
    // input arrays are released.
    std::unique_lock<std::shared_mutex> guard(lock);
    result = code;
}

// ---- Generator ----

TZQMSliceScoutImageGenerator::TZQMSliceScoutImageGenerator(TZQMMatlabManager* manager)
    : Manager(manager ? *manager : GetDefaultMatlabManager())
{
}

TZQMSliceScoutImageGenerator::~TZQMSliceScoutImageGenerator()
{
    // The worker runs inside Program and has to be joined before that is terminated and unloaded.
    // The runtime is released at the end, after its last user.
    if (Worker) {
        Worker->RequestStop();
        Worker.reset();
    }
    FinalizeGenerator();
    UnloadDll();
    if (RuntimeAcquired)
        Manager.Release();
}

void TZQMSliceScoutImageGenerator::SetExecutableName(const std::string& name)
{
    if (name == ExecutableName)
        return;
    // The loaded program belongs to the old name, so a change is refused until UnloadDll was
    // called. Setting the same name again is accepted silently.
    if (DllLoaded) {
        Error("Slice scout generator's executable name cannot be changed after initialization.",
              "SetExecutableName", "");
        return;
    }
    ExecutableName = name;
}

std::string TZQMSliceScoutImageGenerator::GetLogPath() const
{
    return RunLog.GetPath();
}

void TZQMSliceScoutImageGenerator::SetLogPath(const std::string& path)
{
    RunLog.SetPath(path);
}

void TZQMSliceScoutImageGenerator::Output(const std::string& text)
{
    RunLog.Append(text);
}

void TZQMSliceScoutImageGenerator::HandleError(TRQError& error)
{
    // A handler takes over the error completely; the log is the fallback when there is none.
    if (OnError)
        OnError(this, error);
    else
        LogSilentError(error);
}

void TZQMSliceScoutImageGenerator::Error(const std::string& problem, const std::string& function,
                                         const std::string& extra)
{
    // Problem and extra text are put on separate lines; without a problem the extra text stands
    // alone.
    TRQError error("Slice navigator image could not be created.", 2, kComponent, function,
                   problem + (problem.empty() ? "" : "\r\n") + extra, false);
    HandleError(error);
}

void TZQMSliceScoutImageGenerator::GeometryError(const std::string& problem, const std::string& function,
                                                 const std::string& extra)
{
    TRQError error("Geometry information could not be added to slice navigator image.", 2, kComponent, function,
                   problem + (problem.empty() ? "" : "\r\n") + extra, false);
    HandleError(error);
}

void TZQMSliceScoutImageGenerator::LogMessage(const std::string& text, const std::string& function)
{
    // Plain messages take the same way as errors, so an OnError handler receives them too.
    TRQError record(text, 3, kComponent, function, "", true);
    HandleError(record);
}

bool TZQMSliceScoutImageGenerator::InitializeDll()
{
    if (DllLoaded)
        return true;
    try {
        std::string problem;
        if (!Program.Load(ExecutableName, problem)) {
            Error("Dll could not be loaded.", "InitializeDll", Quoted(ExecutableName));
            return false;
        }
        // The names are checked before DllLoaded is set, so the later runs can count on the
        // entries being there. If one is missing, the program is unloaded again and the next call
        // starts from the beginning.
        for (const char* name : {"RQSliceScoutInitializeWithHandlers", "RQSliceScoutTerminate", "mlfRQSliceScout"})
            if (!Program.HasExport(name)) {
                Error("Function missing from dll.", "InitializeDll", std::string("Function=") + name);
                Program.Unload();
                return false;
            }
        DllLoaded = true;
    } catch (...) {
        Error("An unexpected error occurred.", "InitializeDll", "");
    }
    return DllLoaded;
}

bool TZQMSliceScoutImageGenerator::UnloadDll()
{
    if (DllLoaded) {
        Program.Unload();
        DllLoaded = false;
    }
    return true;
}

// Needs InitializeDll first; without it the answer is false and nothing is reported here. Once it
// has succeeded, further calls return at once, so several images can be made with one
// initialization.
bool TZQMSliceScoutImageGenerator::InitializeGenerator()
{
    if (Initialized || !DllLoaded)
        return Initialized;
    // The runtime stays acquired even if the entry below fails. The flag prevents a second Acquire
    // on a retry and tells the destructor that one Release is due.
    if (!RuntimeAcquired)
        RuntimeAcquired = Manager.Acquire();
    if (!RuntimeAcquired) {
        Error("Matlab runtime could not be initialized.", "InitializeGenerator", "");
        return false;
    }
    try {
        platform::ProcessingRunLimits limits;
        limits.timeLimit = kEntryTimeLimit;
        limits.grace = std::chrono::milliseconds(0);
        Initialized = Program.Run("RQSliceScoutInitializeWithHandlers", {},
                                  [this](const std::string& line) { Output(line + "\n"); }, nullptr, limits)
                          .kind == platform::ProcessingRunOutcome::True;
    } catch (...) {
        Error("An unexpected error occurred.", "InitializeGenerator", "");
    }
    return Initialized;
}

bool TZQMSliceScoutImageGenerator::FinalizeGenerator()
{
    if (!Initialized)
        return true;
    platform::ProcessingRunLimits limits;
    limits.timeLimit = kEntryTimeLimit;
    limits.grace = std::chrono::milliseconds(0);
    const platform::ProcessingRunOutcome outcome = Program.Run(
        "RQSliceScoutTerminate", {}, [this](const std::string& line) { Output(line + "\n"); }, nullptr, limits);
    // Of the possible outcomes these two are reported. The flag is cleared regardless and the
    // answer is true, so a failed terminate is not repeated and does not hold up the teardown.
    if (outcome.kind == platform::ProcessingRunOutcome::Abnormal ||
        outcome.kind == platform::ProcessingRunOutcome::NotStarted) {
        TRQError error("Unexpected error while terminating image generator.", 2, kComponent, "FinalizeGenerator", "",
                       true);
        HandleError(error);
    }
    Initialized = false;
    return true;
}

void TZQMSliceScoutImageGenerator::PrepareFileNames()
{
    std::string work = WorkFolder;
    // File names are appended by plain concatenation, also in the worker, so the folder has to end
    // with a slash: /tmp/work becomes /tmp/work/. An empty folder stays empty.
    if (!work.empty() && work.back() != '/')
        work += '/';
    Params = TZQMSliceScoutImageGenParams();
    // Names set without the folder are joined with it when used, through Work or the work
    // directory; those starting with work are complete paths. Passing a complete path through Work
    // would put the folder in front twice.
    Params.PanImageName = "SliceScoutPanImage.tif";
    Params.OutputImageName = "SliceScoutOutputImage.tif";
    Params.WorkDirectory = work;
    Params.DriveTableFile = DriveTableFile;
    Params.ProgressFileName = "SliceScoutProgress.xxx";
    Params.CancelFileName = "SliceScoutCancel.msg";
    Params.ErrorFileName = "SliceScoutError.xml";
    Params.GeometryFile = work + "SliceScoutImagingGeometry.xml";
    Params.RecoCalibrationFile = work + "SliceScoutRecoCalibration.xml";
    Params.PanCalibrationFile = work + "SliceScoutPanCalibration.xml";
    Params.OutputXmlFile = work + "SliceScoutOutputXml.xml";
    Params.RayDataFile = work + "SliceScoutOutputImage.bin";
    // An empty function name makes the worker throw and end with code 5, so InitializeDll has to
    // come before this method.
    Params.ProcessFunction = DllLoaded ? "mlfRQSliceScout" : "";
}

bool TZQMSliceScoutImageGenerator::PrepareOutputFiles()
{
    // Files of an earlier run would be taken for signals of the new one: an old output image shows
    // as 100 percent, an old error file turns success into code 4. If one cannot be deleted, the
    // run does not start.
    const std::string files[] = {Work("SliceScoutMatlab.log"),   Params.RecoCalibrationFile,
                                 Params.PanCalibrationFile,      Params.GeometryFile,
                                 Work(Params.PanImageName),      Work(Params.OutputImageName),
                                 Work(Params.ProgressFileName),  Work(Params.CancelFileName),
                                 Work(Params.ErrorFileName),     Params.OutputXmlFile,
                                 Params.RayDataFile};
    for (const std::string& file : files)
        if (!DeleteFileForced(file)) {
            Error("Old output file could not be deleted.", "PrepareOutputFiles", Quoted(file));
            return false;
        }
    return true;
}

bool TZQMSliceScoutImageGenerator::PrepareCalibrationFiles(const CSafePtr<CXmlTreeNode>& recoXml,
                                                           const CSafePtr<CXmlTreeNode>& panXml)
{
    return PrepareCalibrationFile(Params.RecoCalibrationFile, recoXml) &&
           PrepareCalibrationFile(Params.PanCalibrationFile, panXml);
}

bool TZQMSliceScoutImageGenerator::PrepareCalibrationFile(const std::string& file, const CSafePtr<CXmlTreeNode>& xml)
{
    // Deleted before the data is examined, so a failure below does not leave the calibration of
    // another series in place.
    DeleteFileForced(file);
    const std::string text = CalibrationText(xml);
    if (text.empty()) {
        const CSafePtr<CXmlTreeNode> modality = xml.Get() ? xml->GetChild("modality", 0) : CSafePtr<CXmlTreeNode>();
        Error("Calibration data is missing.", "PrepareCalibrationFile",
              "Modality=" + (modality.Get() ? modality->GetXml() : std::string()));
        return false;
    }
    if (!SaveStringToFile(file, text)) {
        Error("Calibration file could not be saved.", "PrepareCalibrationFile", Quoted(file));
        return false;
    }
    return true;
}

bool TZQMSliceScoutImageGenerator::PrepareImagingGeometryFile(const CSafePtr<CXmlTreeNode>& xml)
{
    DeleteFileForced(Params.GeometryFile);
    // The spelling is part of the lookup; changing it here changes which element is found.
    const CSafePtr<CXmlTreeNode> geometry =
        xml.Get() ? xml->GetChild("reco_preprosessing", 0) : CSafePtr<CXmlTreeNode>();
    const std::string text = geometry.Get() ? geometry->GetXml() : std::string();
    if (text.empty()) {
        Error("Geometry data is missing.", "PrepareImagingGeometryFile", "");
        return false;
    }
    std::ofstream out(Params.GeometryFile, std::ios::binary);
    out << text << "\r\n";
    if (!out) {
        Error("Geometry file could not be saved.", "PrepareImagingGeometryFile", Quoted(Params.GeometryFile));
        return false;
    }
    return true;
}

bool TZQMSliceScoutImageGenerator::PreparePanoramaFile(const CSafePtr<CImageSeries>& series)
{
    CSafePtr<CImage> image;
    try {
        // The first image of the series is used. An exception while fetching it is treated like a
        // missing image and reported below.
        if (series.Get() && series->GetImageCount() > 0)
            image = series->GetImage(0);
    } catch (...) {
        image = CSafePtr<CImage>();
    }
    if (!image.Get()) {
        Error("Panorama image could not be retrieved from series.", "PreparePanoramaFile", "");
        return false;
    }
    const std::string file = Work(Params.PanImageName);
    try {
        SaveTiffImage(file.c_str(), image.Get(), nullptr);
    } catch (...) {
        Error("Panorama image could not be saved.", "PreparePanoramaFile", Quoted(file));
        return false;
    }
    // A save that does not throw is not taken as proof; the file has to exist before the program
    // is started on it.
    if (!FileExists(file)) {
        Error("Panorama image could not be saved.", "PreparePanoramaFile", Quoted(file));
        return false;
    }
    return true;
}

bool TZQMSliceScoutImageGenerator::CancelExecute()
{
    FILE* file = std::fopen(Work(Params.CancelFileName).c_str(), "w");
    // Without the cancel file nothing else is touched: Result stays as it was and the run goes on.
    if (!file) {
        TRQError error("Slice scout image generation could not be cancelled. Cancel file could not be created.", 2,
                       kComponent, "CancelExecute", "", true);
        HandleError(error);
        return false;
    }
    std::fclose(file);
    // Set before the worker is stopped, so that the code it ends with cannot replace the cancel:
    // PollProgress takes the worker's code while Result is still 0.
    Result = 2;
    if (Worker)
        Worker->RequestStop();
    if (ProgressForm)
        ProgressForm->SetCancelled();
    return true;
}

void TZQMSliceScoutImageGenerator::PollProgress()
{
    long long percent = 0;
    if (FileExists(Work(Params.OutputImageName))) {
        percent = 100;
    } else {
        struct stat st {};
        // The percentage is the file's length, not its content: 37 bytes mean 37 percent. A file
        // that does not exist yet means 0, and the range is limited to 0 to 100 below.
        percent = stat(Work(Params.ProgressFileName).c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : 0;
    }
    percent = std::max(0LL, std::min(100LL, percent));
    if (ProgressForm)
        ProgressForm->SetProgress(static_cast<int>(percent));
    if (OnProgress) {
        bool cancel = false;
        OnProgress(this, static_cast<int>(percent), cancel);
        // A cancel wish that comes after the outcome is settled is ignored, so no second cancel
        // file is written.
        if (cancel && Result == 0)
            CancelExecute();
    }
    // The dialog is finished once the worker has ended, also after a cancel. An outcome already
    // set is kept: a cancelled run stays 2 even if the worker reports 4 or 5.
    if (Worker && Worker->GetResult() != 0) {
        if (Result == 0)
            Result = Worker->GetResult();
        if (ProgressForm)
            ProgressForm->Finish();
    }
}

std::string TZQMSliceScoutImageGenerator::ReadErrorReport()
{
    std::string report = "Matlab error report:\r\n";
    std::string text;
    CXmlTreeNode root("root");
    const std::string file = Work(Params.ErrorFileName);
    // A missing, unreadable, empty or malformed file leads to the fallback text, so the caller has
    // something to show in either case.
    if (FileExists(file) && LoadStringFromFile(file, text) && !text.empty() && root.ParseXml(text, true))
        report += "Problem: " + ChildText(root, "Message") + "\r\nFilename: " + ChildText(root, "FileName") +
                  "\r\nTime: " + ChildText(root, "DateTime") + "\r\nMatlab version: " +
                  ChildText(root, "MatlabVersion");
    else
        report += "Error report could not be read.";
    return report;
}

bool TZQMSliceScoutImageGenerator::ExecuteThread()
{
    Result = 0;
    platform::ProcessingRunLimits limits;
    limits.grace = std::chrono::milliseconds(CancelGracePeriod);
    // Created here but not started: Resume follows after InitializeGenerator has succeeded, in the
    // dialog as well as without it.
    Worker = std::make_unique<TZQMSliceScoutImageGenThread>(
        Manager, &Program, Params, [this](const std::string& line) { Output(line + "\n"); }, limits);
    const std::string listed[] = {Params.PanImageName,     Params.OutputImageName,     Params.WorkDirectory,
                                  Params.DriveTableFile,   Params.ProgressFileName,    Params.ErrorFileName,
                                  Params.GeometryFile,     Params.RecoCalibrationFile, Params.PanCalibrationFile,
                                  Params.OutputXmlFile};
    // Text for the log; the run itself gets its arguments from Params. The list has ten entries,
    // the loop bound below, and leaves out the cancel file.
    std::string command = "rqslicescout('";
    for (std::size_t i = 0; i < 10; ++i)
        command += (i ? "', '" : "") + listed[i];
    command += "');";
    LogMessage("Executing slice scout image generator: " + command, "ExecuteThread");

    if (ShowProgressForm && ProgressDialogFactory) {
        std::unique_ptr<IZQMProgressDialog> form = ProgressDialogFactory();
        if (form) {
            ProgressForm = form.get();
            form->SetTexts("Initializing scout image generator", "Generating scout image");
            TZQMProgressDialogEvents events;
            // Runs while the dialog is shown. A failure sets Result to 3 here, so the check after
            // the dialog leaves it alone.
            events.OnInitialize = [this](bool& ok) {
                ok = InitializeGenerator();
                if (!ok)
                    Result = 3;
            };
            events.OnStart = [this] { Worker->Resume(); };
            events.OnCancel = [this] { CancelExecute(); };
            events.OnError = [this](TRQError& error) { HandleError(error); };
            events.OnTick = [this] { PollProgress(); };
            // Ticks come every 1 to 100 ms: an interval of 0 becomes 1 and one of 500 becomes 100.
            form->ShowModal(events, std::max(1, std::min(PollInterval, 100)));
            // The pointer is borrowed from form, which is destroyed at the end of this block;
            // PollProgress and CancelExecute would otherwise use a dead dialog.
            ProgressForm = nullptr;
        }
        // Covers a factory that gave no dialog and a dialog that ended before the start; Result
        // would otherwise remain 0, which means undecided.
        if (!Worker->IsStarted() && Result == 0)
            Result = 3;
    } else if (InitializeGenerator()) {
        Worker->Resume();
        // PollProgress ends the loop by setting Result, either from the worker or through a
        // cancel. The second test saves the sleep after the last poll.
        while (Result == 0) {
            PollProgress();
            if (Result == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(std::max(1, PollInterval)));
        }
    } else {
        Result = 3;
    }
    if (Result == 2)
        Worker->RequestStop();
    // The destructor joins the thread, so the run is over before the error report or the output
    // image is read. After a cancel the worker may still be busy, hence the stop request before.
    Worker.reset();

    static const char* const texts[] = {"", "Success", "Cancel", "Initialization error", "Error", "Exception"};
    if (Result >= 1 && Result <= 5)
        LogMessage(std::string("Slice scout generation result: ") + texts[Result], "ExecuteThread");
    // Codes 3 to 5 are reported as errors. A cancel is logged above and gives false without an
    // error.
    if (Result == 3)
        Error("Dll initialization function reported failure.", "ExecuteThread", "");
    else if (Result == 4)
        Error("An unexpected error occurred in Matlab code.", "ExecuteThread", ReadErrorReport());
    else if (Result == 5)
        Error("An exception was thrown from Matlab code.", "ExecuteThread", "");
    return Result == 1;
}

bool TZQMSliceScoutImageGenerator::ReadScoutImage(CSafePtr<CImage>& image)
{
    const std::string file = Work(Params.OutputImageName);
    if (!FileExists(file)) {
        Error("Result image file is missing.", "ReadScoutImage", Quoted(file));
        return false;
    }
    CSafePtr<CImage> loaded;
    try {
        loaded = LoadTiffImage(file.c_str());
    } catch (...) {
        loaded = CSafePtr<CImage>();
    }
    // A loader exception was turned into an empty image above, so both kinds of failure share this
    // report.
    if (!loaded.Get() || !loaded->GetFrameBuffer(0)) {
        Error("Result image could not be loaded.", "ReadScoutImage", Quoted(file));
        return false;
    }
    CSafePtr<CImage> result;
    try {
        const unsigned bpp = loaded->bytesPerPixel;
        if (loaded->type != CImage::TypeGrey || (bpp != 1 && bpp != 2))
            throw std::runtime_error("not a grey image of 8 or 16 bits");
        const int w = static_cast<int>(loaded->width);
        const int h = static_cast<int>(loaded->height);
        const std::size_t count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
        const unsigned char* bytes = loaded->GetFrameBuffer(0);
        // This view is valid for 2-byte pixels; value and the histogram choice use it for that
        // size alone.
        const auto* words = reinterpret_cast<const std::uint16_t*>(bytes);
        auto value = [&](std::size_t i) -> unsigned { return bpp == 2 ? words[i] : bytes[i]; };
        unsigned maximum = 0;
        for (std::size_t i = 0; i < count; ++i)
            maximum = std::max(maximum, value(i));
        // The histogram of the frame's own pixel size, inside a border of 10.
        CLut t1;
        const bool built = bpp == 2 ? t1.BuildHistogram2DWord(words, w, h, true, 10)
                                    : t1.BuildHistogram2DByte(bytes, w, h, true, 10);
        if (!built)
            throw std::runtime_error("no histogram");
        // Cumulating the histogram gives a rising curve that spreads the grey levels by how often
        // they occur. It is scaled to 0 to 4095, chained through the second table and at the end
        // scaled to the 0 to 255 of the 8-bit image.
        t1.Cumulate();
        t1.ScaleToRange(4095);
        CLut t2;
        t2.FillTrapezoid(12, 0.4);
        t1.ChainThrough(t2);
        t1.ScaleToRange(255);
        // The table reaches at least up to the largest pixel value, so the lookup below stays
        // inside it. Entries from 4096 on keep their initial 255: with a maximum of 5000 there are
        // 5001 entries, and values 4096 to 5000 become white.
        std::vector<unsigned char> table(maximum < 4096 ? 4096 : maximum + 1, 255);
        for (std::size_t i = 0; i < table.size() && i < 4096; ++i)
            table[i] = static_cast<unsigned char>(std::min<unsigned>(255, t1.GetValue(static_cast<std::uint16_t>(i))));
        result = CSafePtr<CImage>(new CImage(loaded->width, loaded->height, 8, 1, CImage::TypeGrey));
        // Orientations of 8 and above are replaced by 5.
        result->orientation = loaded->orientation < 8 ? loaded->orientation : 5;
        unsigned char* out = result->GetFrameBuffer(0);
        for (std::size_t i = 0; i < count; ++i)
            out[i] = table[value(i)];
    } catch (...) {
        Error("8-bit version of the image could not be created.", "ReadScoutImage", Quoted(file));
        return false;
    }
    // A navigator image without its rays cannot be navigated: no result.
    if (!PrepareScoutImageXml(result))
        return false;
    // Handed over after the last check, so on failure the caller's image is left as it was.
    image = result;
    return true;
}

bool TZQMSliceScoutImageGenerator::PrepareScoutImageXml(const CSafePtr<CImage>& image)
{
    const std::string file = Params.RayDataFile;
    if (!FileExists(file)) {
        GeometryError("Geometry data file for slice scout image was not found.", "PrepareScoutImageXml",
                      Quoted(file));
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    std::vector<unsigned char> payload((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that could not be opened sets the fail bit, so neither good nor eof holds. Reaching
    // the end of the data is no failure.
    if (!in.good() && !in.eof()) {
        GeometryError("Geometry data file for slice scout image could not be opened.", "PrepareScoutImageXml",
                      Quoted(file));
        return false;
    }
    // Six floats per pixel of the image, nothing more, nothing less.
    if (payload.size() != static_cast<std::size_t>(image->width) * image->height * 24) {
        GeometryError("Geometry data file for slice scout image has a wrong size.", "PrepareScoutImageXml",
                      Quoted(file));
        return false;
    }
    void* compressed = nullptr;
    std::size_t length = 0;
    std::string text;
    const bool ok = CompressBuffer(payload.data(), payload.size(), compressed, 9, length) &&
                    BytesToHexString(static_cast<unsigned char*>(compressed), static_cast<int>(length), text);
    // Freed whether or not the conversion worked; if nothing was allocated the pointer is still
    // null, which free accepts.
    std::free(compressed);
    if (!ok) {
        GeometryError("Geometry data for slice scout image could not be compressed.", "PrepareScoutImageXml",
                      Quoted(file));
        return false;
    }
    // CalculateRays of the slice scout calculator reads this same first "geometry_data" element
    // back.
    image->info->GetOrAddChild("geometry_data", 0)->SetText(text);
    return true;
}

bool TZQMSliceScoutImageGenerator::CreateScoutImage(CSafePtr<CImage>& image, const CSafePtr<CImageSeries>& panorama,
                                                    const CSafePtr<CXmlTreeNode>& recoSeriesXml,
                                                    const CSafePtr<CXmlTreeNode>& /*recoImageXml*/)
{
    // Emptied first, so after a failure the caller does not hold an earlier image.
    image = CSafePtr<CImage>();
    if (!panorama.Get() || !InitializeDll())
        return false;
    // Comes after InitializeDll, because the function name is filled in when the program is
    // loaded, and before the steps below, which take their paths from Params.
    PrepareFileNames();
    SetLogPath(Work("SliceScoutMatlab.log"));
    DeleteFileForced(GetLogPath());
    bool result = false;
    if (!FileExists(DriveTableFile)) {
        Error("Drive table file is missing.", "CreateScoutImage", Quoted(DriveTableFile));
    } else if (!DirectoryExists(WorkFolder)) {
        Error("Output directory doesn't exist.", "CreateScoutImage", "Directory=\"" + WorkFolder + "\"");
    } else {
        CSafePtr<CImage> made;
        // The order is needed: old files are removed before new ones are written under the same
        // names, and the inputs have to exist before the run. The chain stops at the first step
        // that fails, and that step has reported its own error.
        result = PrepareOutputFiles() && PrepareCalibrationFiles(recoSeriesXml, panorama->GetInfo()) &&
                 PrepareImagingGeometryFile(recoSeriesXml) && PreparePanoramaFile(panorama) && ExecuteThread() &&
                 ReadScoutImage(made);
        if (result)
            image = made;
    }
    // Output that arrives later, such as that of the terminate entry, is no longer directed to
    // this run's log.
    SetLogPath("");
    return result;
}
