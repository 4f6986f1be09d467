#pragma once
// The slice navigator image of a reconstructed volume: a 256 x 256 picture
// computed by the slice scout processing program from the study's panorama
// image, the reconstruction's geometry and the X-ray unit's calibration,
// with its ray geometry ("geometry_data"). The generator writes the
// program's input files into a work folder, runs its processing entry point
// on a worker thread (under the modal progress dialog when one is offered,
// else in a blocking poll loop), watches the progress, cancel and error
// files, reads the result image back, converts it to 8 bits and attaches
// the rays.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>

#include "coretal/SafePtr.h"
#include "coretal/XmlTreeNode.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "platform/processing/ProcessingProgram.h"
#include "settings/RQError.h"
#include "shell/TomographyPorts.h"
#include "volume/MatlabManager.h"
#include "volume/ProcessingErrorLog.h"
#include "volume/ProcessingProgressPort.h"

// The work description: the eleven arguments of the processing entry point
// (texts 0 .. 10), the ray data file and the entry point's name.
struct TZQMSliceScoutImageGenParams
{
    std::string PanImageName, OutputImageName, WorkDirectory, DriveTableFile, ProgressFileName, CancelFileName,
        ErrorFileName, GeometryFile, RecoCalibrationFile, PanCalibrationFile, OutputXmlFile, RayDataFile;
    std::string ProcessFunction;
};

// Calls the processing entry point with the eleven texts as runtime strings.
// Result: 1 success, 4 the program answered false or left an error file,
// 5 no answer (crash, abnormal end, a program that had to be ended).
class TZQMSliceScoutImageGenThread
{
public:
    TZQMSliceScoutImageGenThread(TZQMMatlabManager& manager, const platform::ProcessingProgram* program,
                                 const TZQMSliceScoutImageGenParams& params,
                                 std::function<void(const std::string&)> output,
                                 platform::ProcessingRunLimits limits);
    ~TZQMSliceScoutImageGenThread();
    TZQMSliceScoutImageGenThread(const TZQMSliceScoutImageGenThread&) = delete;
    TZQMSliceScoutImageGenThread& operator=(const TZQMSliceScoutImageGenThread&) = delete;

    void Resume();
    bool IsStarted() const { return started; }
    unsigned char GetResult() const;
    void RequestStop() { stop = true; }

private:
    void Execute();

    TZQMMatlabManager& manager;
    const platform::ProcessingProgram* program;
    TZQMSliceScoutImageGenParams params;
    std::function<void(const std::string&)> output;
    platform::ProcessingRunLimits limits;
    std::atomic<bool> stop{false};
    bool started = false;
    unsigned char result = 0;
    mutable std::shared_mutex lock;
    std::thread thread;
};

class TZQMSliceScoutImageGenerator : public IRQSliceScoutGenerator
{
public:
    explicit TZQMSliceScoutImageGenerator(TZQMMatlabManager* manager = nullptr);
    ~TZQMSliceScoutImageGenerator() override;
    TZQMSliceScoutImageGenerator(const TZQMSliceScoutImageGenerator&) = delete;
    TZQMSliceScoutImageGenerator& operator=(const TZQMSliceScoutImageGenerator&) = delete;

    const std::string& GetExecutableName() const { return ExecutableName; }
    // Refused with an error once the program is loaded.
    void SetExecutableName(const std::string& name);
    // Folder of all exchange files.
    std::string WorkFolder;
    std::string DriveTableFile;
    bool ShowProgressForm = false;
    int PollInterval = 200;
    int CancelGracePeriod = 10000;
    TZQMProgressDialogFactory ProgressDialogFactory;

    std::function<void(TZQMSliceScoutImageGenerator* sender, int percent, bool& cancel)> OnProgress;
    // Every error and log record; without a handler they are logged silently.
    std::function<void(TZQMSliceScoutImageGenerator* sender, TRQError& error)> OnError;

    // The whole run; the reconstruction image XML is accepted and not used.
    bool CreateScoutImage(CSafePtr<CImage>& image, const CSafePtr<CImageSeries>& panorama,
                          const CSafePtr<CXmlTreeNode>& recoSeriesXml, const CSafePtr<CXmlTreeNode>& recoImageXml);
    bool Generate(const CSafePtr<CImageSeries>& panorama, const CSafePtr<CXmlTreeNode>& first,
                  const CSafePtr<CXmlTreeNode>& second, CSafePtr<CImage>& image) override
    {
        return CreateScoutImage(image, panorama, first, second);
    }

    bool InitializeDll();
    bool UnloadDll();
    bool InitializeGenerator();
    bool FinalizeGenerator();
    bool CancelExecute();
    unsigned char GetResult() const { return Result; }
    const TZQMSliceScoutImageGenParams& GetParams() const { return Params; }
    std::string GetLogPath() const;

    // The steps of a run.
    void PrepareFileNames();
    bool PrepareOutputFiles();
    bool PrepareCalibrationFiles(const CSafePtr<CXmlTreeNode>& recoXml, const CSafePtr<CXmlTreeNode>& panXml);
    bool PrepareCalibrationFile(const std::string& file, const CSafePtr<CXmlTreeNode>& xml);
    bool PrepareImagingGeometryFile(const CSafePtr<CXmlTreeNode>& xml);
    bool PreparePanoramaFile(const CSafePtr<CImageSeries>& series);
    bool ExecuteThread();
    bool ReadScoutImage(CSafePtr<CImage>& image);
    bool PrepareScoutImageXml(const CSafePtr<CImage>& image);
    std::string ReadErrorReport();

private:
    void HandleError(TRQError& error);
    void Error(const std::string& problem, const std::string& function, const std::string& extra);
    void GeometryError(const std::string& problem, const std::string& function, const std::string& extra);
    void LogMessage(const std::string& text, const std::string& function);
    void PollProgress();
    void Output(const std::string& text);
    void SetLogPath(const std::string& path);
    std::string Work(const std::string& name) const { return Params.WorkDirectory + name; }

    std::string ExecutableName;
    TZQMMatlabManager& Manager;
    TZQMSliceScoutImageGenParams Params;
    bool DllLoaded = false;
    bool Initialized = false;
    bool RuntimeAcquired = false;
    IZQMProgressDialog* ProgressForm = nullptr;
    std::unique_ptr<TZQMSliceScoutImageGenThread> Worker;
    unsigned char Result = 0;
    platform::ProcessingProgram Program;
    TProcessingRunLog RunLog;
};
