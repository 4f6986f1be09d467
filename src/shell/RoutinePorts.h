#pragma once
// What the action routines of saving, exporting, printing, the image tools,
// the patients and the imports use beyond the shell's components: a port per
// component, holding only the operations the routines call, and the
// container's upkeep they trigger. A null port (or an unset function) is a
// component this edition or build does not have: its branch is skipped.

#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "controls/HintLayout.h"
#include "coretal/SafePtr.h"
#include "database/PatientFunctions.h"
#include "shell/DocumentFormPort.h"
#include "shell/PatientPorts.h"
#include "shell/ShellPorts.h"

class CFMSeries;
class CImage;
class IRQColorMapContainer;
class CImageSeries;
class CPatient;
class CStudy;

// Long work done one step at a time under a progress window with a Cancel
// button. The runner calls the step again and again (never one call inside
// another) until it answers false; the step sets the position (0 .. 100).
class IRQProgressRunner {
public:
    virtual ~IRQProgressRunner() = default;
    // True when the job ran to its end, false when the user cancelled it.
    virtual bool Run(const std::string& text, const std::function<bool(int& position)>& step) = 0;
};

// Runs the steps under the runner, or in a plain loop without one.
bool RunProgressSteps(IRQProgressRunner* runner, const std::string& text,
                      const std::function<bool(int& position)>& step);

// The main form's hint window: a text at a screen point with a progress bar
// under it, shown above the other windows without taking the focus, hidden
// again after its display time or when asked.
class IRQHintWindow {
public:
    virtual ~IRQHintWindow() = default;
    virtual void SetHintText(const std::string& text) = 0;
    virtual void SetPositionType(TRQHintPositionType type) = 0;
    virtual void SetXPosition(int x) = 0;
    virtual void SetYPosition(int y) = 0;
    virtual void SetDisplayTime(int milliseconds) = 0;
    virtual void SetShowProgressBar(bool value) = 0;
    // 0 .. 100.
    virtual void SetProgressPos(int value) = 0;
    virtual void SetHintVisible(bool value) = 0;
};

// The print dialog: its mode (0 printer, 1 DICOM printing), the collected
// pictures and the dialog itself.
class IRQPrintDialog {
public:
    virtual ~IRQPrintDialog() = default;
    virtual void SetPrintMode(int mode) = 0;
    // The stored print settings text (the children of print_settings).
    virtual void SetSettingsXml(const std::string& xml) { (void)xml; }
    virtual void Initialize() = 0;
    // The first paper size of DICOM printing, in millimetres.
    virtual void SetInitialDICOMPaperSize(double width, double height)
    {
        (void)width;
        (void)height;
    }
    virtual bool AddImage(const TRQPrintBitmap& picture) = 0;
    // The image the dialog shows first (GUID text; empty for the first).
    virtual void SetActiveImage(const std::string& guid) = 0;
    virtual bool Execute() = 0;
};

// What the action routines use of the file manager: imports and the quick
// export for the active patient and study, and the folder the last export
// went to (the form requests reach it through their own port).
class IRQFileManagerActions {
public:
    virtual ~IRQFileManagerActions() = default;
    virtual void SetPatient(const CSafePtr<CPatient>& patient) = 0;
    virtual void SetStudy(const CSafePtr<CStudy>& study) = 0;
    virtual void ReleasePatient() = 0;
    virtual std::string GetExportFolder() const = 0;
    virtual void SetExportFolder(const std::string& folder) = 0;
    // The quick export of the forms; the picture of the first form and the
    // teeth-numbers option go with it.
    virtual bool QuickExport(const std::vector<IRQDocumentForm*>& forms, bool showTeethNumbers) = 0;
    virtual bool ImportFullMouthSeries() = 0;
    virtual bool ImportVTSeries() = 0;
    virtual bool ImportImageStack() = 0;
    // options: TRQImportOption bits.
    virtual bool ImportImages(unsigned options) = 0;
};

// Import options: DICOM files, with patient data, and one image type (bit 2
// panoramic ... bit 7 tomography reconstruction; no type bit: any type).
enum TRQImportOption : unsigned { rqioDICOM = 0x01, rqioWithPatientData = 0x02 };

// Exports all series and full-mouth series of one patient for the outside
// viewer; the callbacks answer its questions.
class IRQFullPatientExporter {
public:
    virtual ~IRQFullPatientExporter() = default;
    std::string ExportFolder;
    CSafePtr<CPatient> Patient;
    std::list<CSafePtr<CImageSeries>> Series;
    std::list<CSafePtr<CFMSeries>> FullMouthSeries;
    std::function<void(const std::string& studyGuid, CSafePtr<CStudy>& study)> OnGetStudy;
    // The tomography studies linked to a panorama series.
    std::function<void(const std::string& seriesGuid, std::vector<std::string>& guids)> OnGetVTStudyGuids;
    // The panorama associated with a tomography study.
    std::function<void(const std::string& vtStudyGuid, std::string& panoramaGuid)> OnGetVTStudyGuid;
    std::function<void(const CSafePtr<CImageSeries>& series)> OnReleaseImages;
    virtual bool Execute() = 0;
};

// The quick-import settings of the options dialog: the folder, the age
// limit (unit 0 second, 1 minute, 2 hour), the size bounds (unit 0 kB,
// 1 MB), the type of images without one, whether imported files are
// deleted, and the match limit.
struct TRQQuickImportSettings {
    std::string ImportPath;
    bool TimeLimitEnabled = false;
    int TimeLimitValue = 15;
    int TimeLimitUnit = 1;
    int MinSizeValue = 100;
    int MinSizeUnit = 0;
    int MaxSizeValue = 10;
    int MaxSizeUnit = 1;
    int DefaultImageType = 4;
    bool DeleteAfterImport = false;
    int MaxFileCount = 40;
};

// Imports the new image files of a watched folder; each imported image is
// handed to OnImageImported, which answers whether it opened.
class IRQQuickImporter {
public:
    virtual ~IRQQuickImporter() = default;
    std::string ImportPath;
    TRQQuickImportSettings Criteria;
    CSafePtr<CPatient> Patient;
    CSafePtr<CStudy> Study;
    std::function<bool(const CSafePtr<CImageSeries>& series, const CSafePtr<CImage>& image)> OnImageImported;
    virtual void Execute() = 0;
};

// The study editor dialog.
class IRQStudyEditor {
public:
    virtual ~IRQStudyEditor() = default;
    virtual void SetPatient(const CSafePtr<CPatient>& patient) = 0;
    virtual void SetStudy(const CSafePtr<CStudy>& study) = 0;
    // True when the user accepted the changes.
    virtual bool Execute() = 0;
    virtual void ReleaseStudy() = 0;
};

// Opens an address (a web page or a file) with the desktop's handler; never
// through a shell. False when it could not be opened.
class IRQUrlOpener {
public:
    virtual ~IRQUrlOpener() = default;
    virtual bool OpenUrl(const std::string& url) = 0;
};

// The stay-on-top display: previews of the listed forms (an empty list hides
// its windows).
class IRQStayOnTopDisplay {
public:
    virtual ~IRQStayOnTopDisplay() = default;
    virtual void SetPreviewForms(const std::vector<IRQDocumentForm*>& forms) = 0;
};

// The monitor test component: keeps a copy of the test picture drawn from an
// image (kept in its aspect ratio) and shows it in its window.
class IRQMonitorTest {
public:
    virtual ~IRQMonitorTest() = default;
    // An empty image leaves the component without a picture; false when the
    // picture could not be made (the component then holds none).
    virtual bool SetImage(const CSafePtr<CImage>& image) = 0;
    virtual bool HasPicture() const = 0;
    virtual void Execute() = 0;
};

// The ports and hooks of the routines.
struct TRQRoutinePorts {
    IRQProgressRunner* Progress = nullptr;
    // Shows the progress of collecting the print pictures.
    IRQHintWindow* Hint = nullptr;
    IRQPrintDialog* PrintDialog = nullptr;
    // The page size of the DICOM print front end (millimetres); unset when
    // there is no front end.
    std::function<bool(double& width, double& height)> GetDICOMPageSize;
    IRQFileManagerActions* FileManager = nullptr;
    std::function<std::unique_ptr<IRQFullPatientExporter>()> CreateFullPatientExporter;
    std::function<std::unique_ptr<IRQQuickImporter>()> CreateQuickImporter;
    std::function<bool(TRQQuickImportSettings& settings)> GetQuickImportSettings;
    // The GUID text of the panorama associated with a tomography study;
    // empty when none.
    std::function<std::string(const std::string& vtStudyGuid)> GetVTStudyPanoramaGuid;
    IRQPatientEditor* PatientEditor = nullptr;
    IRQStudyEditor* StudyEditor = nullptr;
    IRQUrlOpener* UrlOpener = nullptr;
    IRQStayOnTopDisplay* StayOnTopDisplay = nullptr;
    IRQMonitorTest* MonitorTest = nullptr;
    // The colour maps of the pseudo-colour action.
    IRQColorMapContainer* ColorMaps = nullptr;

    // The container's upkeep and services.
    std::function<void(const CSafePtr<CImageSeries>& series, const CSafePtr<CStudy>& study)> UpdateStudyDateFromSeries;
    std::function<void(const CSafePtr<CStudy>& study)> UpdateStudyStatusBar;
    // Records a captured or imported image in the database and its log.
    std::function<void(const CSafePtr<CPatient>& patient, const CSafePtr<CImage>& image,
                       const CSafePtr<CImageSeries>& series)>
        StoreCapturedImage;
    // The status view's tooth chart (deciduous or permanent teeth).
    std::function<void(bool child)> SetStatusViewMapType;
    // The capture facade's patient name.
    std::function<void(const TRQPatientName& name)> SetCapturePatientName;
    // The diagnostic test tools.
    std::function<void()> ShowTestTools;
    // The outside cephalometric program receives one image.
    std::function<void(const std::vector<CSafePtr<CImage>>& images, const CSafePtr<CImageSeries>& series,
                       const CSafePtr<CStudy>& study, const CSafePtr<CPatient>& patient)>
        LaunchViewerWithImages;
    // The reconstruction queue's task list: 0 not installed, 1 installed
    // but unusable, 2 usable; ShowRecoTaskList shows it.
    std::function<int()> GetRecoControlState;
    std::function<void()> ShowRecoTaskList;
    // The application's hint hide pause in milliseconds.
    std::function<int()> GetHintHidePause;
    std::function<void(int milliseconds)> SetHintHidePause;
    // The screen's size in pixels.
    std::function<void(int& width, int& height)> GetScreenSize;
    // The folder of the program file (with a trailing separator).
    std::function<std::string()> GetProgramFolder;
    // The launch file of the options and the product-feedback page of each
    // brand (settings).
    std::function<std::string()> GetLaunchFile;
    std::function<std::string(bool quentar)> GetFeedbackPage;
    std::function<bool()> IsQuentarVariant;
};
