#pragma once
// The full-patient export: every series and full-mouth series of one patient,
// with the viewer program, into one folder that the viewer opens by itself.
// A preparation pass on the worker names every picture; the export pass
// writes them, each with the export description of its series in its image
// XML, then copies the support files and writes Autorun.inf.

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "coretal/SafePtr.h"
#include "coretal/XmlTreeNode.h"
#include "exchange/CustomExporter.h"
#include "exchange/FullPatientExportFolder.h"
#include "shell/RoutinePorts.h"

class CFMSeries;
class CImage;
class CImageSeries;
class CPatient;
class CStudy;

// What the export needs of the installation it copies.
struct TRQFullPatientExportProgram {
    // The executable's file name as Autorun.inf names it.
    std::string ExeFileName;
    std::string EditionName;
    std::vector<TRQExportSupportFile> SupportFiles;
};

class TRQFullPatientExporterThread : public TRQCustomExporterThread {
public:
    TRQFullPatientExporterThread();
    ~TRQFullPatientExporterThread() override;

    std::string FExportPath;
    CSafePtr<CPatient> FPatient;
    std::list<CSafePtr<CImageSeries>> FSeriesList;
    std::list<CSafePtr<CFMSeries>> FFmsList;
    TRQFullPatientExportProgram FProgram;
    // A new GUID text (replaceable in tests).
    std::function<std::string()> NewGuid;
    // Writes one picture in the format of its extension.
    std::function<void(const std::string& fileName, const CSafePtr<CImage>& image)> SaveImage;

    // Called on the main thread (Sender is the thread).
    std::function<void(TRQFullPatientExporterThread*, const std::string& studyGuid, CSafePtr<CStudy>& study)>
        OnGetStudy;
    std::function<void(TRQFullPatientExporterThread*, const std::string& seriesGuid, std::vector<std::string>& guids)>
        OnGetPanoramaVTStudies;
    std::function<void(TRQFullPatientExporterThread*, const std::string& vtStudyGuid, std::string& panoramaGuid)>
        OnGetVTStudyPanorama;
    std::function<void(TRQFullPatientExporterThread*, const CSafePtr<CImageSeries>& series)> OnReleaseSeries;

    // The export description of the record at a position (also used alone).
    bool BuildExportedImagesXml(int position, CSafePtr<CXmlTreeNode>& xml);
    bool FindStudyOfSeries(CSafePtr<CStudy>& study, CSafePtr<CImageSeries> series);
    std::string MakeFileNamePrefix() const;

    const TRQFullPatientExportSeriesInfoVector& GetSeriesInfos() const { return FSeriesInfos; }
    const TRQFullPatientExportFMSInfoVector& GetFmsInfos() const { return FFmsInfos; }
    // The files that failed (pictures and support files), in order.
    const std::vector<std::string>& GetFailedFiles() const { return FFailedFiles; }

    // The two passes (worker thread; public for the tests that drive them
    // without a window).
    bool PrepareSeries();
    bool PrepareFullMouthSeries();
    bool ExportSeries();
    bool CopySupportFiles();

protected:
    bool Prepare() override;
    bool DoExport() override;

private:
    bool GetSeriesStudy(const CSafePtr<CImageSeries>& series, CSafePtr<CStudy>& study);
    void GetPanoramaVTStudies(const std::string& seriesGuid, std::vector<std::string>& guids);
    bool GetVTStudyPanorama(const std::string& vtStudyGuid, std::string& panoramaGuid);
    void ReleaseSeries(const CSafePtr<CImageSeries>& series);
    void UpdateProgress();
    // Writes a picture with the description put into a working copy of its
    // XML (series images also lose temporary data and old descriptions and
    // get the export's group GUID); the image's own XML is left as it was.
    void WritePicture(const CSafePtr<CImage>& image, const std::string& name, const CSafePtr<CXmlTreeNode>& description,
                      bool seriesImage);
    bool WriteAutorunFile();

    TRQFullPatientExportSeriesInfoVector FSeriesInfos;
    TRQFullPatientExportFMSInfoVector FFmsInfos;
    int FPreparedSeries = 0;
    int FPreparedFms = 0;
    int FExportedSeries = 0;
    std::string FStudyGuid;
    CSafePtr<CStudy> FStudy;
    std::string FExchangeText;
    std::vector<std::string> FExchangeList;
    std::string FVTStudyGuid;
    CSafePtr<CImageSeries> FReleaseSeries;
    // Studies already asked for in this run (GUID in lower case).
    std::map<std::string, CSafePtr<CStudy>> FStudyCache;
    TRQGroupGuidTable FGroupGuids;
    std::vector<std::string> FFailedFiles;
};

// The exporter. Filled through the shell's port (ExportFolder, Patient,
// Series, FullMouthSeries and its callbacks) and run by Execute.
class TRQFullPatientExporter : public TRQCustomExporter, public IRQFullPatientExporter {
public:
    TRQFullPatientExporter();
    ~TRQFullPatientExporter() override;

    // Folder offered first by the folder question; the chosen one after it.
    std::string ExportPath;
    std::list<CSafePtr<CImageSeries>> SeriesList;
    std::list<CSafePtr<CFMSeries>> FmsList;
    TRQFullPatientExportProgram Program;

    // The folder question (title, folder preselected and answered); false
    // when cancelled.
    std::function<bool(const std::string& title, std::string& folder)> SelectFolder;
    // The report: text and message type (0 warning, 2 information).
    std::function<void(const std::string& text, int type)> ShowMessage;
    std::function<std::string()> NewGuid;
    std::function<void(const std::string& fileName, const CSafePtr<CImage>& image)> SaveImage;

    // Copies the port's fields into the export's, runs it and hands the
    // chosen folder back.
    bool Execute() override;

    // The failed files of the last run.
    const std::vector<std::string>& GetFailedFiles() const { return FFailedFiles; }

protected:
    bool Prepare() override;
    std::unique_ptr<TRQCustomExporterThread> CreateExportThread() override;
    void Finish(bool succeeded) override;
    void CollectThreadResults(TRQCustomExporterThread& thread) override;

private:
    std::vector<std::string> FFailedFiles;
};
