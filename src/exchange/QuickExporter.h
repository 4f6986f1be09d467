#pragma once
// The quick export: pictures of open document forms (asked for by name) and
// DICOM images of series that are not open, written into a preset folder
// without questions, under the export job frame. The owner produces the
// pictures through four events, which run on the main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "coretal/SafePtr.h"
#include "exchange/CustomExporter.h"
#include "shell/ExportPorts.h"

class CImage;
class CImageSeries;
class CPatient;
class CStudy;
class CXmlTreeNode;
class IRQDocumentForm;
class TRQFileFormatManager;

// One series that is not open in a form.
struct TRQQuickExportUnopenedImageInfo {
    CSafePtr<CPatient> Patient;
    CSafePtr<CStudy> Study;
    CSafePtr<CImageSeries> Series;
};

// The events of a quick export (sender first: the exporter, or the thread
// for the worker's own copies).
template <class TSender>
struct TRQQuickExportEvents {
    std::function<void(TSender*, IRQDocumentForm* form, std::vector<std::string>& names)> OnGetImageNames;
    std::function<void(TSender*, IRQDocumentForm* form, CSafePtr<CImage>& image, const std::string& name)> OnGetImage;
    std::function<void(TSender*, std::vector<CSafePtr<CImage>>& images, const CSafePtr<CPatient>& patient,
                       const CSafePtr<CStudy>& study, const CSafePtr<CImageSeries>& series)>
        OnGetDicomImages;
    std::function<void(TSender*, const std::string& fileName)> OnFileExported;
};

class TRQQuickExporterThread : public TRQCustomExporterThread, public TRQQuickExportEvents<TRQQuickExporterThread> {
public:
    TRQQuickExporterThread();
    ~TRQQuickExporterThread() override;

    std::string TargetFolder;
    std::uint8_t FileFormat = 7;
    CSafePtr<CPatient> Patient;
    std::vector<IRQDocumentForm*> Forms;
    std::vector<TRQQuickExportImageFormInfo> ImageFormInfos;
    std::vector<TRQQuickExportUnopenedImageInfo> UnopenedImages;
    // The file-format table (the registered formats when null).
    const TRQFileFormatManager* Formats = nullptr;
    // Writes one picture with the container's format at the index.
    std::function<void(const std::string& fileName, const CSafePtr<CImage>& image, int formatIndex)> SaveImage;

    std::vector<std::string> MakeTargetFileNames(int count, const CSafePtr<CPatient>& patient,
                                                 const CSafePtr<CXmlTreeNode>& imageXml) const;
    std::string MakeTargetFileName(const CSafePtr<CPatient>& patient, const CSafePtr<CXmlTreeNode>& imageXml) const;

protected:
    bool Prepare() override;
    bool DoExport() override;

private:
    bool RequestImageNames(IRQDocumentForm* form, std::vector<std::string>& names);
    bool RequestImage(IRQDocumentForm* form, const std::string& name, CSafePtr<CImage>& image);
    bool RequestDicomImages(const TRQQuickExportUnopenedImageInfo& info, std::vector<CSafePtr<CImage>>& images);
    void NotifyFileExported(const std::string& path);
    // The container index of the format for the image; false when the format
    // cannot hold it.
    bool FormatFor(const CSafePtr<CImage>& image, std::uint8_t code, int& index) const;
    // Writes one file and records its result; false when it was not written.
    bool WriteFile(const CSafePtr<CImage>& image, const std::string& path, int index);
    void Step(int& done, int total, int by);

    std::unique_ptr<TRQFileFormatManager> OwnFormats;
    // Exchange fields of the requests.
    IRQDocumentForm* FForm = nullptr;
    std::vector<std::string> FNames;
    CSafePtr<CImage> FImage;
    std::string FName;
    std::vector<CSafePtr<CImage>> FImages;
};

class TRQQuickExporter : public TRQCustomExporter, public TRQQuickExportEvents<TRQQuickExporter> {
public:
    TRQQuickExporter();
    ~TRQQuickExporter() override;

    std::string TargetFolder;
    // File-format code; 0 is taken as DICOM (9).
    std::uint8_t FileFormat = 7;
    CSafePtr<CPatient> Patient;
    std::vector<IRQDocumentForm*> Forms;
    std::vector<TRQQuickExportImageFormInfo> ImageFormInfos;
    std::vector<TRQQuickExportUnopenedImageInfo> UnopenedImages;
    const TRQFileFormatManager* Formats = nullptr;
    std::function<void(const std::string& fileName, const CSafePtr<CImage>& image, int formatIndex)> SaveImage;
    // Warnings to the user (translated text).
    std::function<void(const std::string& text)> ShowWarning;

    void SetForms(const std::vector<IRQDocumentForm*>* forms);

protected:
    bool Prepare() override;
    std::unique_ptr<TRQCustomExporterThread> CreateExportThread() override;
    void Finish(bool succeeded) override;
};

// A translated message template with its one "%s" replaced by the value; a
// template without the placeholder gets the value appended after a blank, so
// that a translation can neither lose the value nor read past it.
std::string FormatMessageTemplate(const std::string& templ, const std::string& value);
