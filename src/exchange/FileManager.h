#pragma once
// TRQFileManager: the component through which the workstation imports
// image files (single images, DICOM files with their patient data, CT
// volumes, image stacks, full-mouth series, tomography series) and which
// carries the export routines. It never touches the database: every
// question and insertion goes out through its events, which the component
// container answers. All of it runs on the main thread.

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "container/FileManagerPorts.h"
#include "controls/MessageDialogs.h"
#include "coretal/SafePtr.h"
#include "coretal/XmlTreeNode.h"
#include "exchange/CustomExporter.h"
#include "exchange/ImageInfoText.h"
#include "exchange/ImportTypes.h"
#include "exchange/QuickExportLists.h"
#include "exchange/QuickExporter.h"
#include "metadata/ImageEnums.h"
#include "settings/FileFormatManager.h"
#include "settings/IniWrapper.h"
#include "settings/RQError.h"
#include "shell/ExportPorts.h"
#include "shell/RoutinePorts.h"

class CFMSeries;
class CImage;
class CImageSeries;
class CPatient;
class CStudy;
class CVTStudy;
class TDcmDir;
class TDcmXmlInfo;

using TPatientPtr = CSafePtr<CPatient>;
using TStudyPtr = CSafePtr<CStudy>;
using TSeriesPtr = CSafePtr<CImageSeries>;
using TImagePtr = CSafePtr<CImage>;

// A set of image types: bit n for type n.
using TRQImageTypeSet = std::uint16_t;
constexpr TRQImageTypeSet ImageTypeBit(TRQImageType type) { return static_cast<TRQImageTypeSet>(1u << type); }

// Import flags of the import entry points.
enum : std::uint8_t {
    rqifDicom = 0x01,
    rqifPatientData = 0x02,
    rqifPanorama = 0x04,
    rqifCephalo = 0x08,
    rqifIntra = 0x10,
    rqifPhoto = 0x20,
    rqifProjection = 0x40,
    rqifReconstruction = 0x80,
};

// One chosen file of a dialog-driven import.
struct TRQImportFileInfo {
    std::uint8_t Reserved = 0;
    int SeriesNumber = 0;
    bool Single = false;
    std::string Folder;    // ends with the path separator
    std::string FileName;  // one path component; empty for a series position without file
    TRQImageType ImageType = rqitUnknown;
    std::string Text;
    bool Selected = true;
};
using TRQImportFileInfoVector = std::vector<TRQImportFileInfo>;

// The import dialog for image and DICOM files.
class IRQImportDialog {
public:
    virtual ~IRQImportDialog() = default;
    TRQImageType ImportAsType = rqitUnknown;
    TRQImageTypeSet AvailableTypes = 0;
    bool ImportPatientData = false;
    bool MultiSelect = false;
    std::vector<std::string> Filters;
    // The chosen files (full names); cleared by Execute.
    std::vector<std::string> FileNames;
    // Shows the dialog modally; true on OK.
    virtual bool Execute() = 0;
};

// The file dialog of the tomography series, full-mouth series and image
// stack imports; Execute leaves the chosen files in files.
class IRQVTImportDialog {
public:
    virtual ~IRQVTImportDialog() = default;
    std::string Filter;
    std::string FileName;
    int ImportKind = 0;  // 0 tomography series, 1 full-mouth series, 2 image stack
    unsigned Options = 0;
    virtual bool Execute(TRQImportFileInfoVector& files) = 0;
    virtual void LoadSettings() {}
    virtual void SaveSettings() {}
};

// The choice among the patients of an import with patient data: one row per
// patient with its image count; the chosen patient's GUID text ("" when
// cancelled).
class IRQImportPatientChoice {
public:
    virtual ~IRQImportPatientChoice() = default;
    virtual std::string Choose(const std::vector<std::pair<int, TPatientPtr>>& rows,
                               const std::string& dictionaryName) = 0;
};

// Message boxes of the file manager (texts already translated).
class IRQFileManagerMessages {
public:
    virtual ~IRQFileManagerMessages() = default;
    virtual int ShowMessage(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) = 0;
};

// The export file dialog. The file manager sets its state before Execute;
// on confirmation the dialog leaves the chosen file name, filter index and
// options in its fields and stores the user's choices (Folder, FileName,
// Extension, FileFormat, the option check boxes, the DICOM export type,
// Anonymous, OneFilePerImage) into Params.
class IRQExportDialog {
public:
    virtual ~IRQExportDialog() = default;
    // 0 single image / DICOM, 1 full-mouth series, 2 tomography items,
    // 3 image stack, 4 DICOM series, 5 ordinary save-as.
    int Kind = 0;
    std::string Title;
    std::string Filter;
    int FilterIndex = 1;
    std::string FileName;
    TRQExportInfoOptions InfoOptions;
    bool BurnGraphicsToFmsImages = false;
    // The working record while the dialog is open (null for the save-as).
    TRQExportParams* Params = nullptr;
    virtual bool Execute() = 0;
    virtual void LoadSettings() {}
};

// The images of one DICOM series export, visible to the file-name event
// until the names are made.
struct TDicomExportInfo {
    std::vector<CSafePtr<CImage>> Images;
};

// The patients named by the files of an import with patient data.
struct TStudyImportData {
    TStudyPtr Study;
    std::vector<std::string> Files;
};
struct TPatientImportData {
    TPatientPtr Patient;
    std::vector<std::string> Files;
    std::vector<TStudyImportData> Studies;
    int ImageCount = 0;
};

class TRQFileManager : public IRQFileManagerComponent, public IRQFileManager, public IRQFileManagerActions {
public:
    TRQFileManager();
    ~TRQFileManager() override;
    TRQFileManager(const TRQFileManager&) = delete;
    TRQFileManager& operator=(const TRQFileManager&) = delete;

    // ---- Parts and ports (set by the creator) ----
    std::unique_ptr<IRQImportDialog> ImportDialog;
    std::unique_ptr<IRQImportDialog> DicomImportDialog;
    std::unique_ptr<IRQVTImportDialog> VTImportDialog;
    std::unique_ptr<IRQImportPatientChoice> PatientChoice;
    IRQFileManagerMessages* Messages = nullptr;
    std::unique_ptr<TDcmDir> DicomDir;
    std::unique_ptr<IRQExportDialog> ExportDialog;
    // The quick export's progress window, main-thread invoker (the
    // program's when null), warnings, and the renderer of information
    // bands (no band when unset).
    std::function<std::unique_ptr<IRQExportProgressWindow>()> CreateProgressWindow;
    std::shared_ptr<IRQMainThreadInvoker> Invoker;
    std::function<void(const std::string& text)> ShowWarning;
    TRQTextRenderer TextRenderer;
    // Takes the DICOMDIR component; its CT volume requests are built by
    // CreateCBCTImage.
    void SetDicomDir(std::unique_ptr<TDcmDir> dicomDir);
    // Whether the maker's own device family is shown (VT import types).
    std::function<bool()> ShowsOwnDevices;

    // ---- Fields ----
    TRQIniWrapperType SaveSettingsTo = rqiwXml;
    std::string SettingsPath;
    std::string DictionaryName = "Dictionary1";
    std::string DefaultFormat;
    std::string DefaultDcmFormat;
    std::string Default3DDcmModality;
    int AllFilesFormatCode = 4;
    bool BurnGraphicsToFmsImages = false;
    std::string DefaultExportToViewerPath;
    std::string QuickExportListFolder;
    TRQFileManagerQuickExport QuickExportValues;
    TPatientPtr Patient;
    TStudyPtr Study;
    bool Busy = false;
    std::vector<TPatientImportData> ImportPatientList;
    bool AskForAllAnswers = false;
    int SocialSecurityAnswer = mrAbort;
    TRQFileFormatManager FileFormatManager;
    TRQImportFileInfoVector ImportFiles;
    int ProgressMax = 0;
    int ProgressPosition = 0;
    TRQExportInfoOptions ExportInfoOptions;
    bool ToothNumbers = false;
    TRQToothNumberSystem ToothNumberSystem = rqtnEuro;
    CSafePtr<CImage> WindowPicture;
    TRQExportParams ExportParams;
    TRQQuickExportFolderList QuickExportFolders;
    TRQQuickExportFileList QuickExportFiles;

    // ---- 20.140: frame ----
    bool LoadSettings() override;
    void SaveSettings() override;
    void ReleasePatient() override;
    void SetQuickExportFolder(const std::string& folder);
    void SetQuickExport(const TRQFileManagerQuickExport& values);
    void SetExportInfoOptions(const TRQExportInfoOptions& options) { ExportInfoOptions = options; }
    // The options dialog's values (the container's settings-changed event).
    void SetQuickExportPath(const std::string& path) override { SetQuickExportFolder(path); }
    void SetQuickExportSettings(const std::array<unsigned char, 5>& settings) override;
    void SetExportFlags(const std::array<bool, 6>& flags) override;
    void SetBusy(bool busy);
    void ReportError(TRQError& error);
    void UpdateImportFilters() override;
    void CleanUpQuickExportOnPatientClose() override;
    bool LoadFile(const std::string& fileName, TImagePtr& image, bool silent);
    bool SaveFile(const std::string& fileName, int formatIndex, const TImagePtr& image);
    TRQFileManagerEvents& Events() override { return Ev; }
    IRQFileManager* AsFileManager() override { return this; }
    IRQFileManagerActions* AsActions() override { return this; }

    // ---- 20.160: progress ----
    void ProgressBegin(int total);
    void ProgressStep(int step);
    void ProgressEnd();

    // ---- 20.141: import driver ----
    bool ImportImageToSeries(TSeriesPtr& series, TImagePtr& image, std::uint8_t flags);
    void FillImportFilters();
    bool ImportVTSeries() override;
    bool ImportImageStack() override;
    bool ImportFullMouthSeries() override;
    bool ImportDicomDir();
    bool CreateDicomDir();
    // Opens the DICOMDIR component in export mode; false without one.
    bool ExportDicomDir();

    // ---- 20.142: patients and studies ----
    void ClearImportPatientList() { ImportPatientList.clear(); }
    // Groups the files by the patient and study their data name.
    void BuildImportPatientList(const std::vector<std::string>& files);
    bool SqueezeImportPatientList();
    bool ResolveImportPatient(TPatientPtr& patient);
    bool ResolveImportStudy(TStudyPtr& study, TPatientPtr patient);
    bool IsSocialSecurityTakenByOtherPatient(const std::string& socialSecurity, const std::string& patientGuid);
    bool FindPatient(TPatientPtr patient, TPatientPtr& found);
    bool AllowPatientUpdate(TPatientPtr patient);
    bool FindStudy(TPatientPtr patient, TStudyPtr study, TStudyPtr& found);
    bool GetDefaultStudy(TPatientPtr patient, TStudyPtr& study);
    bool FindPatientBySocialSecurity(const std::string& socialSecurity, TPatientPtr& patient);

    // ---- 20.150: image files and CT volumes ----
    bool ImportImageFiles(const std::vector<std::string>& files, TRQImageType importAs, TStudyPtr study);
    bool CreateCBCTImage(const TCBCTImportInfoVector& slices, TImagePtr& volume, CSafePtr<CXmlTreeNode>& seriesXml,
                         CSafePtr<TDcmXmlInfo>& dicomData);

    // ---- 20.151: tomography series ----
    TVTImportStatus ImportVTFiles();
    void ShowVTImportSummary(const TVTImportStatus& status, bool silent);

    // ---- 20.160: image stack ----
    void DoImportImageStack(TImageStackImportStatus& status);
    void ReportImageStackImport(const TImageStackImportStatus& status, bool noSuccessMessage);

    // ---- 20.161: full-mouth series ----
    void DoImportFullMouthSeries(TFMSImportStatus& status);
    void ReportFMSImport(const TFMSImportStatus& status, bool noSuccessMessage);
    bool ImportFMSTemplate(std::vector<std::string>& slotFileNames, void*& context,
                           const CSafePtr<CXmlTreeNode>& exported);

    // ---- The shell's ports ----
    void SetPatient(const TPatientPtr& patient) override { Patient = patient; }
    void SetStudy(const TStudyPtr& study) override { Study = study; }
    std::string GetExportFolder() const override { return DefaultExportToViewerPath; }
    void SetExportFolder(const std::string& folder) override { DefaultExportToViewerPath = folder; }
    // flags: the import flags (rqifDicom ...).
    bool ImportImages(unsigned flags) override;
    bool ImportWithDialog(int options, const TSeriesPtr& series) override;
    // ---- 20.162: quick export ----
    // The action's quick export of the forms (the window picture and the
    // teeth-numbers option are set from the first form first).
    bool QuickExport(const std::vector<IRQDocumentForm*>& forms, bool showTeethNumbers) override;
    bool QuickExportForms(const std::vector<IRQDocumentForm*>* forms);
    // The form manager's instant export of stored series.
    bool QuickExport(const std::vector<TRQQuickExportImageFormInfo>& forms) override { return QuickExportImageForms(forms); }
    bool QuickExportImageForms(std::vector<TRQQuickExportImageFormInfo> infos);
    bool QuickExport(const std::vector<IRQDocumentForm*>* forms, TPatientPtr patient,
                     std::vector<TRQQuickExportImageFormInfo> infos,
                     std::vector<TRQQuickExportUnopenedImageInfo> unopened);
    std::string GetQuickExportFolder(const TPatientPtr& patient);
    // Deletes the recorded quick-export files and prunes the patient folders
    // when the deletion rule is the given one (1 patient close, 2 program
    // close, 3 program start).
    void CleanUpQuickExport(std::uint8_t rule);

    // ---- 20.143: exporter handlers ----
    void GetDicomExportFileNames(std::vector<std::string>& names, const TRQExportParams& params);
    void QuickExporterGetFileNames(IRQDocumentForm* form, std::vector<std::string>& names);
    void QuickExporterGetImage(IRQDocumentForm* form, TImagePtr& image, const std::string& name);
    void QuickExporterGetDicomImages(std::vector<TImagePtr>& images, const TPatientPtr& patient,
                                     const TStudyPtr& study, const TSeriesPtr& series);
    void QuickExporterFileExported(const std::string& fileName);

    // ---- 20.170: image export and export file dialog ----
    bool Export(const std::string& fileName, TRQExportParams params, const TPatientPtr& patient,
                const TStudyPtr& study, const TSeriesPtr& series, const TImagePtr& image) override;
    bool SelectExportFile(TRQExportParams& params) override;
    void SetWindowImage(const TImagePtr& picture) override { WindowPicture = picture; }
    void SetTeethNumbers(bool shown) override { ToothNumbers = shown; }
    // options: rqeoDicom, rqeoAnonymous.
    bool ExportWithDialog(int options, const TImagePtr& image, const TSeriesPtr& series, const TStudyPtr& study,
                          const TPatientPtr& patient) override
    {
        return ExportImageAs(options, image, series, study, patient);
    }
    bool ExportImageAs(int options, const TImagePtr& image, const TSeriesPtr& series, const TStudyPtr& study,
                       const TPatientPtr& patient);
    // The checks of the confirmed dialog's name, folder and existing file.
    bool CheckExportFileName(std::string& fileName, int& formatCode);
    bool CheckExportDirectory(const std::string& fileName);
    bool ConfirmOverwrite(const std::string& fileName);
    std::string MakeImageInfoText(const TRQExportInfoOptions& options, const TImagePtr& image) const;
    void BurnImageInfoText(const TImagePtr& image, const std::string& text) const;
    void DoImageDataChange(const TImagePtr& image, const TSeriesPtr& series);

    // ---- 20.171: DICOM export ----
    bool PrepareSeriesExportImages(std::vector<TImagePtr>& images, const TSeriesPtr& series);
    bool DICOMExport(const TPatientPtr& patient, const TStudyPtr& study, const TSeriesPtr& series) override;

private:
    // A question or message of the export checks (0 warning, 1 error,
    // 3 confirmation with Yes and No); true for Yes or OK.
    bool AskExport(const std::string& text, int type);
    // The container index of a format code; -1 for "by extension".
    int FormatIndexOf(int code) const;
    // After the settings: the export dialog's settings, the all-files format,
    // the quick-export lists and the rule "when the program starts" (once).
    void PrepareExportSide();
    bool StartRuleDone = false;
    int Ask(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons);
    bool AskSocialSecurity();  // true when the user declines the file's number
    TRQImageType ImportAsFromFlags(std::uint8_t flags, bool vtAllowed) const;
    void ImportSeparateFile(const std::string& file, TRQImageType importAs, const TStudyPtr& study, bool& any);
    void CompleteSeriesModule(const std::string& moduleXml, const TSeriesPtr& series);
    // The shared steps of the stack and full-mouth imports for one file.
    TSeriesPtr MakeFileSeries(const TImagePtr& image, TRQImageType type, const std::string& studyGuid);

    TRQFileManagerEvents Ev;
};

// Appends a series_instance_uid element for the modality unless one exists.
void EnsureModalitySeriesUid(const std::string& modality, const CSafePtr<CXmlTreeNode>& fms);
// Puts the exported series XML in place of a new series' own, keeping the
// new series' GUID and giving it the study's GUID and a fresh DICOM UID.
void AdoptExportedSeriesXml(const TSeriesPtr& series, const CSafePtr<CXmlTreeNode>& exported,
                            const std::string& studyGuid);
// Fills the series' Series Instance UID, date and time into the General
// Series Module text where it lacks them (present values stay), stores the
// module as the series' DICOM data and refreshes the series record from it.
void CompleteSeriesDicomModule(const std::string& moduleXml, const TSeriesPtr& series);
