#pragma once
// Shows images of the system in an outside program: a cone-beam volume
// series in a configured 3D viewer, a single cephalometric or photographic
// image in the Zovuz plug-in. Each launch converts the image to DICOM files
// in the work folder, writes the script or project file the viewer needs and
// starts the program from an argument vector (never through a shell).
//
// Everything that touches the desktop or the operating system is a hook so
// that the launcher runs and is tested without either: the selection form,
// the message dialog, the program start and wait, the process list, the
// free-space query and the Zovuz registry values.

#include "bridges/VDDSClient.h"
#include "coretal/SafePtr.h"
#include "options/ImageViewerTypes.h"
#include "settings/RQError.h"
#include "shell/CapturePorts.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CImage;
class CImageSeries;
class CPatient;
class CStudy;
class IRQDicomImageCreator;
class TRQCustomSettingSaver;
class TRQTempFileContainer;

// One running process as the launcher's running test sees it: the program
// file, the files mapped into it (its loaded modules) and its command line.
struct TRQProcessInfo {
    std::string Exe;
    std::vector<std::string> Modules;
    std::vector<std::string> CommandLine;
};

// The processes of this machine read from /proc.
std::vector<TRQProcessInfo> ReadProcessList();
// Whether one of the processes has a program file, a module or a command-line
// word whose base name is the given one (letter case ignored).
bool IsProcessNameRunning(const std::vector<TRQProcessInfo>& processes, const std::string& name);

// The conversion options of the launch routines (bits of the one-byte set).
enum : std::uint8_t {
    kDcoEnhancedCT = 1u << 2,
    kDcoCT = 1u << 3,
    kDcoDXPresentation = 1u << 4,
    kDcoPatientPosition = 1u << 6
};

class TRQImageViewerLauncher : public IRQImageViewerLauncher {
public:
    static constexpr int ZovuzWaitMs = 10000;
    static constexpr int ZovuzPollMs = 100;
    static constexpr int TempFileHours = 24;

    TRQImageViewerLauncher();
    ~TRQImageViewerLauncher() override;

    std::string SettingsPath;
    CSafePtr<TRQCustomSettingSaver> SettingSaver;
    std::string WorkFolder;
    std::string DicomFileExtension = ".dcm";
    TRQImageViewerInfoVector Viewers;
    std::string LastUsedGuid;
    bool Ready = false;
    TRQTempFileContainer* TempFiles = nullptr;
    // Null: the shared DICOM conversion.
    IRQDicomImageCreator* ImageCreator = nullptr;
    int ZovuzTimeoutMs = ZovuzWaitMs;

    std::function<void(void* sender, const CSafePtr<CImageSeries>& series)> OnDicomDataCreated;
    TRQErrorEvent OnError;
    std::function<void(void* sender, const std::string& contentFile, const std::string& extraFileGuid)>
        OnExtractExtraFile;
    std::function<void(void* sender, std::string& exePath, std::string& worklistFolder,
                       TRQPatientIdType& patientIdType, bool& found)>
        OnGetZovuzPaths;

    // ---- Hooks (defaults: the operating system) ----
    // Starts a program from its arguments (argv[0] the program); the process
    // ID, 0 on failure.
    std::function<int(const std::vector<std::string>& arguments)> StartProgram;
    // Whether the started program has ended (polled during the Zovuz wait).
    std::function<bool(int processId)> ProgramEnded;
    // Gives up a started program that is left running.
    std::function<void(int processId)> ReleaseProgram;
    std::function<std::vector<TRQProcessInfo>()> ListProcesses;
    // Space free for the caller in whole MiB; false when the query failed.
    std::function<bool(const std::string& folder, std::uint64_t& freeMiB)> GetFreeSpace;
    // The modal choice among several viewers: 1 OK with the choice, 0 Cancel.
    // Unset: no choice can be made.
    std::function<bool(const TRQImageViewerInfoVector& viewers, const std::string& selectedGuid,
                       TRQImageViewerInfo& chosen)>
        ChooseViewer;
    // The application message dialog (type 0 information, 1 warning).
    std::function<void(const std::string& text, int type)> ShowMessage;
    // A text value of the current user's registry store; false when absent.
    std::function<bool(const std::string& key, const std::string& name, std::string& value)> ReadUserRegistry;
    // The wait for the Zovuz plug-in: clock, pause and the progress window.
    void SetWaitHooks(TRQVDDSWaitHooks hooks);

    // ---- Public entries ----
    bool Launch(const std::string& viewerGuid, const CSafePtr<CPatient>& patient, const CSafePtr<CStudy>& study,
                const CSafePtr<CImageSeries>& series) override;
    bool ExportAndLaunchZovuz(CSafePtr<CImage>& image, const CSafePtr<CImageSeries>& series,
                              const CSafePtr<CStudy>& study, const CSafePtr<CPatient>& patient) override;
    bool GetRunningViewers(std::vector<std::string>& names, bool onlyMarked) override;
    bool LoadSettings();

    // ---- Routines of the launch ----
    bool SelectViewer(const std::string& viewerGuid, TRQImageViewerInfo& info);
    bool CheckDiskSpace(TRQImageViewerInfo info, const CSafePtr<CImage>& image);
    bool CheckPaths(const std::string& name, const std::string& programPath, const std::string& folder);
    bool SaveDicomFile(std::string& fileName, const CSafePtr<CImage>& image, const CSafePtr<CImageSeries>& series);
    bool SaveTextFile(const std::string& text, const std::string& extension, std::string& fileName,
                      const CSafePtr<CImageSeries>& series);

    bool LaunchInVivoDental(CSafePtr<CImage>& image, TRQImageViewerInfo info, CSafePtr<CImageSeries> series,
                            CSafePtr<CStudy> study, CSafePtr<CPatient> patient);
    bool LaunchOnDemand3D(CSafePtr<CImage>& image, TRQImageViewerInfo info, CSafePtr<CImageSeries> series,
                          CSafePtr<CStudy> study, CSafePtr<CPatient> patient);
    bool LaunchOnDemand3DDental(CSafePtr<CImage>& image, TRQImageViewerInfo info, CSafePtr<CImageSeries> series,
                                CSafePtr<CStudy> study, CSafePtr<CPatient> patient);
    bool LaunchSimPlant(CSafePtr<CImage>& image, TRQImageViewerInfo info, CSafePtr<CImageSeries> series,
                        CSafePtr<CStudy> study, CSafePtr<CPatient> patient);
    bool LaunchOtherViewer(CSafePtr<CImage>& image, TRQImageViewerInfo info, CSafePtr<CImageSeries> series,
                           CSafePtr<CStudy> study, CSafePtr<CPatient> patient);
    bool LaunchWithDicomFile(CSafePtr<CImage>& image, std::uint8_t options, TRQImageViewerInfo info,
                             CSafePtr<CImageSeries> series, CSafePtr<CStudy> study, CSafePtr<CPatient> patient);

    void DoError(TRQError error);

    // The OnDemand3D import script of the files (CR LF after every line).
    static std::string ComposeOnDemand3DScript(const std::vector<std::string>& files, bool importToDb);
    // The Zovuz plug-in's arguments after the program, one value per item.
    struct TZovuzValues {
        std::string PatientId, FirstName, LastName, BirthDate, Sex, ImageFile, ImageGuid, Scale, Worklist, Exe;
        bool Ceph = false;
    };
    static std::vector<std::string> ComposeZovuzArguments(const TZovuzValues& values);

private:
    bool CreateDicom(std::vector<CSafePtr<CImage>>& dicom, std::uint8_t options, CSafePtr<CImage>& image,
                     const CSafePtr<CImageSeries>& series, const CSafePtr<CStudy>& study,
                     const CSafePtr<CPatient>& patient, bool releaseImage);
    bool StartViewer(const TRQImageViewerInfo& info, const std::vector<std::string>& parameters);
    bool WaitForPlugin(int processId);
    void Report(const std::string& message, std::uint8_t type, const std::string& function,
                const std::string& details, bool silent = false);
    void LaunchError(const std::string& details) { Report("Image viewer launching failed.", 2, "Launch", details); }
    std::string NewFileName(const std::string& extension, std::string& guid) const;
    void RegisterTempFile(const std::string& fileName, const std::string& guid, const CSafePtr<CImageSeries>& series);

    TRQVDDSWaitHooks WaitHooks;
};
