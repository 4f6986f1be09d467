// The export side of the file manager: the export file dialog and its
// checks, the save-as of one image, the export of one image to a chosen
// file, the DICOM export of a whole series, the quick export with the
// handlers its exporter calls, and the rules that delete quick-exported
// files again.

#include "exchange/FileManager.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "coretal/Exceptions.h"
#include "database/ExportedImages.h"
#include "database/Patient.h"
#include "database/Study.h"
#include "dicomconv/DcmDataUtils.h"
#include "dicomdir/DcmDir.h"
#include "exchange/ExportFileChecks.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/ImageDataOperations.h"
#include "metadata/ImageInfo.h"
#include "metadata/SeriesInfo.h"
#include "metadata/TempData.h"
#include "settings/Translator.h"

namespace {

constexpr TRQFileFormatSet FormatBit(int code) { return static_cast<TRQFileFormatSet>(1u << code); }

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) {
            return parts;
        }
        start = at + 1;
    }
}

// 1 + the position of the first entry of a dialog filter ("name|patterns|
// ...") that lists "*" + extension among its patterns; 1 when none does.
int FilterIndexOfExtension(const std::string& filter, const std::string& extension)
{
    if (extension.empty()) {
        return 1;
    }
    const std::vector<std::string> parts = Split(filter, '|');
    for (std::size_t i = 1; i < parts.size(); i += 2) {
        for (const std::string& pattern : Split(parts[i], ';')) {
            if (pattern == "*" + extension) {
                return static_cast<int>(i / 2) + 1;
            }
        }
    }
    return 1;
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The extension of a file name (from the last dot of its last component).
std::string ExtensionOf(const std::string& fileName)
{
    const std::size_t slash = fileName.find_last_of("/\\");
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return std::string();
    }
    return fileName.substr(dot);
}

TRQError ExportError(const std::string& message, const std::string& method)
{
    return TRQError(Translate(message), 2, "TRQFileManager", method, "", false);
}

}  // namespace

// ---------------------------------------------------------------- helpers

bool TRQFileManager::AskExport(const std::string& text, int type)
{
    if (type == 3) {
        return Ask(text, mtConfirmation, mbYesNo) == mrYes;
    }
    Ask(text, type == 1 ? mtError : mtWarning, ButtonBit(mbOK));
    return true;
}

int TRQFileManager::FormatIndexOf(int code) const
{
    int index = -1;
    if (code <= 0 || code == 6 || code > 9 || !FileFormatManager.GetFormatIndex(static_cast<TRQFileFormat>(code), index)) {
        return -1;
    }
    return index;
}

void TRQFileManager::DoImageDataChange(const TImagePtr& image, const TSeriesPtr& series)
{
    if (Ev.OnImageDataChange) {
        Ev.OnImageDataChange(this, image, series);
    }
}

std::string TRQFileManager::MakeImageInfoText(const TRQExportInfoOptions& options, const TImagePtr& image) const
{
    return ::MakeImageInfoText(options, Patient, image, ToothNumberSystem);
}

void TRQFileManager::BurnImageInfoText(const TImagePtr& image, const std::string& text) const
{
    if (!text.empty() && TextRenderer) {
        ::BurnImageInfoText(image, text, TextRenderer);
    }
}

// ---------------------------------------------------------------- export file dialog

bool TRQFileManager::CheckExportFileName(std::string& fileName, int& formatCode)
{
    fileName.clear();
    formatCode = -1;
    if (!ExportDialog) {
        return false;
    }
    TRQCheckedExportFile checked;
    if (!::CheckExportFileName(ExportDialog->FileName, ExportDialog->Filter, ExportDialog->FilterIndex,
                               AllFilesFormatCode, checked,
                               [this](const std::string& text, int type) { return AskExport(text, type); })) {
        return false;
    }
    fileName = checked.FileName;
    formatCode = checked.FormatCode;
    return true;
}

bool TRQFileManager::CheckExportDirectory(const std::string& fileName)
{
    return ::CheckExportDirectory(fileName, [this](const std::string& text, int type) { return AskExport(text, type); });
}

bool TRQFileManager::ConfirmOverwrite(const std::string& fileName)
{
    return ::ConfirmOverwrite(fileName, [this](const std::string& text, int type) { return AskExport(text, type); });
}

bool TRQFileManager::SelectExportFile(TRQExportParams& params)
{
    if (!ExportDialog) {
        return false;
    }
    ExportParams = params;
    const TRQExportDialogChoice choice = GetExportDialogChoice(params, FileFormatManager);
    TRQFileFormatSet formats = choice.Formats;
    FileFormatManager.RestrictToAvailable(formats);
    ExportParams.FileFormats = formats;

    IRQExportDialog& dialog = *ExportDialog;
    dialog.Kind = choice.DialogKind;
    dialog.Filter = FileFormatManager.GetFilter(formats);
    dialog.Title = params.Title;
    dialog.FileName = params.FileName;
    dialog.FilterIndex = 1;
    TRQFileFormat defaultCode = 0;
    int position = 0;
    if (FileFormatManager.FindFormatByExtension(DefaultFormat, defaultCode) &&
        FileFormatManager.GetFormatPosition(formats, defaultCode, position)) {
        dialog.FilterIndex = position + 1;
    }
    dialog.BurnGraphicsToFmsImages = BurnGraphicsToFmsImages;
    dialog.InfoOptions = ExportInfoOptions;
    dialog.Params = &ExportParams;

    const bool confirmed = dialog.Execute();
    dialog.Params = nullptr;
    if (confirmed) {
        BurnGraphicsToFmsImages = dialog.BurnGraphicsToFmsImages;
        TRQFileFormat chosen = 0;
        if (FileFormatManager.GetFormatAt(formats, dialog.FilterIndex - 1, chosen)) {
            ExportParams.FileFormat = chosen;
            const std::string extension = "." + FileFormatManager.GetFirstExtension(chosen);
            if (ExportParams.DicomExport) {
                DefaultDcmFormat = extension;
                if (ExportParams.DicomExportTypes.size() > 1) {
                    Default3DDcmModality = ExportParams.DicomExportTypeIndex == 0   ? TDcmDataUtils::ExportTypeToName(8)
                                           : ExportParams.DicomExportTypeIndex == 1 ? TDcmDataUtils::ExportTypeToName(9)
                                                                                    : std::string();
                }
            } else {
                DefaultFormat = extension;
            }
        }
        params = ExportParams;
    }
    ClearExportParams(ExportParams);
    return confirmed;
}

bool TRQFileManager::ExportDicomDir() { return DicomDir ? DicomDir->Export() : false; }

// ---------------------------------------------------------------- single images

bool TRQFileManager::ExportImageAs(int options, const TImagePtr& image, const TSeriesPtr& series,
                                   const TStudyPtr& study, const TPatientPtr& patient)
{
    if (!image.Get() || !ExportDialog) {
        return false;
    }
    const bool dicom = (options & rqeoDicom) != 0;
    const bool anonymous = (options & rqeoAnonymous) != 0;
    IRQExportDialog& dialog = *ExportDialog;
    dialog.Params = nullptr;
    dialog.FileName = MakeExportFileName(patient, image->info, anonymous);
    dialog.InfoOptions = ExportInfoOptions;
    TImagePtr exportImage;
    if (dicom) {
        dialog.Filter = Translate("All files") + " (*.*)|*.*|" + Translate("DICOM files") + " (*.dcm)|*.dcm";
        dialog.FilterIndex = FilterIndexOfExtension(dialog.Filter, DefaultDcmFormat);
        dialog.Kind = 0;
        dialog.Title = Translate("DICOM Export");
        std::vector<TImagePtr> created;
        TDcmCreateImageFlags flags = 0;
        bool made = false;
        try {
            made = GetDefaultDcmDataUtils()->CreateDicomImages(created, anonymous ? dcoAnonymize : 0, image, series,
                                                                study.Get(), patient.Get(), flags);
        } catch (...) {
            made = false;
        }
        if (made && !created.empty()) {
            exportImage = created.front();
        }
        if (flags & 0x01) {
            DoImageDataChange(image, series);
        }
        if (!exportImage.Get()) {
            return false;
        }
    } else {
        TRQFileFormatSet formats = FileFormatManager.GetSavableFormats(MakeImageFormatDescriptor(image));
        FileFormatManager.RestrictToAvailable(formats);
        formats &= static_cast<TRQFileFormatSet>(~(FormatBit(5) | FormatBit(6) | FormatBit(9)));
        dialog.Filter = FileFormatManager.GetFilter(formats);
        dialog.FilterIndex = FilterIndexOfExtension(dialog.Filter, DefaultFormat);
        dialog.Kind = 5;
        dialog.Title = Translate("Export");
        // The written picture is a copy: the displayed image keeps its XML and
        // its size when the information band is burnt in.
        exportImage = image->Clone();
        GetDefaultDcmDataUtils()->RemoveImageDicomData(exportImage->info);
    }
    if (series.Get()) {
        SetExportedCurrentSeries(exportImage->info, series->GetInfo());
    }

    std::string fileName;
    int formatCode = -1;
    while (true) {
        if (!dialog.Execute()) {
            return false;
        }
        if (CheckExportFileName(fileName, formatCode) && CheckExportDirectory(fileName) && ConfirmOverwrite(fileName)) {
            break;
        }
    }
    if (dicom) {
        // A DICOM image is always written as DICOM, also under the
        // all-files entry.
        formatCode = 9;
    } else {
        BurnImageInfoText(exportImage, ::MakeImageInfoText(dialog.InfoOptions, Patient.Get() ? Patient : patient,
                                                           exportImage, ToothNumberSystem));
    }
    const bool written = SaveFile(fileName, FormatIndexOf(formatCode), exportImage);
    if (written) {
        (dicom ? DefaultDcmFormat : DefaultFormat) = Lower(ExtensionOf(fileName));
    }
    return written;
}

bool TRQFileManager::Export(const std::string& fileName, TRQExportParams params, const TPatientPtr& patient,
                            const TStudyPtr& study, const TSeriesPtr& series, const TImagePtr& image)
{
    if (!image.Get()) {
        return false;
    }
    // The caller's image may be on display: the export description goes into
    // a copy.
    TImagePtr copy = image->Clone();
    if (series.Get() && copy->info.Get()) {
        tXmlTreeNodePtr exported = copy->info->GetChild("exported_images");
        tXmlTreeNodePtr current = exported.Get() ? exported->GetChild("current_series") : tXmlTreeNodePtr();
        if (current.Get()) {
            current->GetOrAddChild("image_series")->ParseXml(series->GetInfo()->GetXml(), false);
        }
    }
    TImagePtr toWrite = copy;
    if (params.DicomExport) {
        std::vector<TImagePtr> created;
        TDcmCreateImageFlags flags = 0;
        bool made = false;
        try {
            made = GetDefaultDcmDataUtils()->CreateDicomImages(created, GetDicomCreateOptions(params), copy, series,
                                                                study.Get(), patient.Get(), flags);
        } catch (...) {
            made = false;
        }
        if (!made || created.empty() || !created.front().Get()) {
            TRQError error = ExportError("Export failed. DICOM information could not be generated for the image.",
                                         "Export");
            ReportError(error);
            return false;
        }
        toWrite = created.front();
    }
    return SaveFile(fileName, FormatIndexOf(params.FileFormat), toWrite);
}

// ---------------------------------------------------------------- DICOM series

bool TRQFileManager::PrepareSeriesExportImages(std::vector<TImagePtr>& images, const TSeriesPtr& series)
{
    images.clear();
    if (!series.Get()) {
        return false;
    }
    try {
        const unsigned count = series->GetImageCount();
        for (unsigned i = 0; i < count; ++i) {
            TImagePtr image = series->GetImage(i);
            if (image.Get() && IsNonExistingImage(image->info)) {
                image.Release();
            }
            if (image.Get()) {
                // The series keeps its own image; the export works on a copy.
                image = image->Clone();
                RemoveAllTempData(image->info);
                ApplyStoredImageOrientation(image);
            }
            images.push_back(image);
        }
    } catch (...) {
        images.clear();
        TRQError error = ExportError("Export failed. Image data could not loaded.", "PrepareSeriesExportImages");
        ReportError(error);
        return false;
    }
    return true;
}

void TRQFileManager::GetDicomExportFileNames(std::vector<std::string>& names, const TRQExportParams& params)
{
    names.clear();
    if (params.Kind != rqekDicomSeries || !params.ExportInfo) {
        return;
    }
    const TDcmCreateImageOptions options = GetDicomCreateOptions(params);
    std::vector<int> counts;
    for (const TImagePtr& image : params.ExportInfo->Images) {
        // An empty slot (a placeholder of the series) writes nothing and
        // takes no name.
        if (image.Get()) {
            counts.push_back(GetDefaultDcmDataUtils()->GetDicomImageCount(options, image));
        }
    }
    names = MakeDicomExportFileNames(params, counts, FileFormatManager.GetDefaultExtension(params.FileFormat));
}

bool TRQFileManager::DICOMExport(const TPatientPtr& patient, const TStudyPtr& study, const TSeriesPtr& series)
{
    SetBusy(true);
    std::vector<TImagePtr> images;
    if (!PrepareSeriesExportImages(images, series) || images.empty()) {
        SetBusy(false);
        return false;
    }
    TDcmDataUtils& utils = *GetDefaultDcmDataUtils();
    TDicomExportInfo info;
    info.Images = images;

    TRQExportParams params;
    params.Title = Translate("DICOM Export");
    params.Kind = rqekDicomSeries;
    params.DicomExport = true;
    params.Anonymous = false;
    params.FileName = MakeExportFileName(patient, series->GetInfo(), false);
    const TRQImageType modality = GetSeriesModality(series->GetInfo());
    const int frames = images.front().Get() ? static_cast<int>(images.front()->frameCount) : 0;
    if (modality == rqitCBCTVolume && frames > 1) {
        params.DicomExportTypes = {TDcmDataUtils::ExportTypeToName(8), TDcmDataUtils::ExportTypeToName(9)};
        params.DicomExportTypeIndex = TDcmDataUtils::ExportNameToType(Default3DDcmModality) == 9 ? 1 : 0;
    } else {
        params.DicomExportTypes = {TDcmDataUtils::ExportTypeToName(utils.GetExportTypeForModality(modality))};
        params.DicomExportTypeIndex = 0;
    }
    params.FrameCount = frames;
    params.ExportInfo = &info;
    params.OnGetFileNames = [this](const TRQExportParams& record, std::vector<std::string>& names) {
        GetDicomExportFileNames(names, record);
    };
    params.ProgressMax = 0;

    SetBusy(false);
    if (!SelectExportFile(params)) {
        return false;
    }
    SetBusy(true);
    const TDcmCreateImageOptions options = GetDicomCreateOptions(params);
    std::vector<int> counts(images.size(), 0);
    int total = 0;
    for (std::size_t i = 0; i < images.size(); ++i) {
        if (images[i].Get()) {
            counts[i] = utils.GetDicomImageCount(options, images[i]);
            total += counts[i] + 1;
        }
    }
    ProgressBegin(total);
    std::vector<std::string> names;
    if (params.OnGetFileNames) {
        params.OnGetFileNames(params, names);
    }
    info.Images.clear();
    params.ExportInfo = nullptr;

    const int dicomIndex = FormatIndexOf(9);
    bool result = true;
    bool namesShort = false;
    std::size_t next = 0;
    for (std::size_t i = 0; i < images.size(); ++i) {
        if (!images[i].Get()) {
            continue;
        }
        std::vector<TImagePtr> objects;
        TDcmCreateImageFlags flags = 0;
        bool made = false;
        try {
            made = utils.CreateDicomImages(objects, options, images[i], series, study.Get(), patient.Get(), flags);
        } catch (...) {
            made = false;
        }
        if (!made) {
            ProgressStep(counts[i] + 1);
            TRQError error = ExportError("Export failed. DICOM information could not be generated for the image.",
                                         "DICOMExport");
            ReportError(error);
            result = false;
            continue;
        }
        images[i].Release();
        if (Ev.OnSeriesDataChange && i + 1 == images.size()) {
            Ev.OnSeriesDataChange(this, series);
        }
        ProgressStep(1);
        for (const TImagePtr& object : objects) {
            if (next >= names.size()) {
                namesShort = true;
                break;
            }
            if (!SaveFile(names[next++], dicomIndex, object)) {
                result = false;
            }
            ProgressStep(1);
        }
    }
    if (namesShort) {
        // Objects without a file name are not written: the export is
        // incomplete and says so.
        TRQError error = ExportError("Export failed. Not every DICOM image could be given a file name.",
                                     "DICOMExport");
        ReportError(error);
        result = false;
    }
    ProgressEnd();
    SetBusy(false);
    return result;
}

// ---------------------------------------------------------------- quick export

std::string TRQFileManager::GetQuickExportFolder(const TPatientPtr& patient)
{
    if (QuickExportValues.CreatePatientFolder) {
        std::string folder;
        if (QuickExportFolders.GetPatientFolder(patient, folder) && !folder.empty()) {
            QuickExportFiles.AddFolder(folder);
            return folder;
        }
    }
    return QuickExportValues.Folder;
}

bool TRQFileManager::QuickExport(const std::vector<IRQDocumentForm*>& forms, bool showTeethNumbers)
{
    ToothNumbers = showTeethNumbers;
    return QuickExportForms(&forms);
}

bool TRQFileManager::QuickExportForms(const std::vector<IRQDocumentForm*>* forms)
{
    return QuickExport(forms, Patient, {}, {});
}

bool TRQFileManager::QuickExportImageForms(std::vector<TRQQuickExportImageFormInfo> infos)
{
    return QuickExport(nullptr, Patient, std::move(infos), {});
}

bool TRQFileManager::QuickExport(const std::vector<IRQDocumentForm*>* forms, TPatientPtr patient,
                                 std::vector<TRQQuickExportImageFormInfo> infos,
                                 std::vector<TRQQuickExportUnopenedImageInfo> unopened)
{
    TRQQuickExporter exporter;
    exporter.TargetFolder = GetQuickExportFolder(patient);
    exporter.FileFormat = QuickExportValues.Type == 2 ? QuickExportValues.DicomFormat : QuickExportValues.NormalFormat;
    exporter.Patient = patient;
    exporter.SetForms(forms);
    exporter.ImageFormInfos = std::move(infos);
    exporter.UnopenedImages = std::move(unopened);
    exporter.Formats = &FileFormatManager;
    exporter.CreateProgressWindow = CreateProgressWindow;
    if (Invoker) {
        exporter.Invoker = Invoker;
    }
    exporter.ShowWarning = ShowWarning;
    exporter.OnGetImageNames = [this](TRQQuickExporter*, IRQDocumentForm* form, std::vector<std::string>& names) {
        QuickExporterGetFileNames(form, names);
    };
    exporter.OnGetImage = [this](TRQQuickExporter*, IRQDocumentForm* form, TImagePtr& image, const std::string& name) {
        QuickExporterGetImage(form, image, name);
    };
    exporter.OnGetDicomImages = [this](TRQQuickExporter*, std::vector<TImagePtr>& images, const TPatientPtr& p,
                                       const TStudyPtr& s, const TSeriesPtr& series) {
        QuickExporterGetDicomImages(images, p, s, series);
    };
    exporter.OnFileExported = [this](TRQQuickExporter*, const std::string& fileName) {
        QuickExporterFileExported(fileName);
    };
    return exporter.Run();
}

void TRQFileManager::QuickExporterGetFileNames(IRQDocumentForm* form, std::vector<std::string>& names)
{
    names.clear();
    if (Ev.OnGetQuickExportFileNames) {
        Ev.OnGetQuickExportFileNames(this, form, names);
    }
}

void TRQFileManager::QuickExporterGetImage(IRQDocumentForm* form, TImagePtr& image, const std::string& name)
{
    image.Release();
    if (Ev.OnGetQuickExportImage) {
        Ev.OnGetQuickExportImage(this, form, name, QuickExportTypeToImageExportKind(QuickExportValues.Type), image);
    }
    if (image.Get() && QuickExportValues.Type != 2) {
        const std::string text = MakeImageInfoText(ExportInfoOptions, image);
        if (!text.empty()) {
            // The host may hand over the image it displays: the band goes
            // into a copy.
            image = image->Clone();
            BurnImageInfoText(image, text);
        }
    }
}

void TRQFileManager::QuickExporterGetDicomImages(std::vector<TImagePtr>& images, const TPatientPtr& patient,
                                                 const TStudyPtr& study, const TSeriesPtr& series)
{
    images.clear();
    if (QuickExportValues.Type != 2 || !series.Get() || series->GetImageCount() == 0) {
        return;
    }
    TImagePtr first = series->GetImage(0);
    if (!first.Get()) {
        return;
    }
    TDcmCreateImageFlags flags = 0;
    GetDefaultDcmDataUtils()->CreateDicomImages(images, 0, first, series, study.Get(), patient.Get(), flags);
}

void TRQFileManager::QuickExporterFileExported(const std::string& fileName)
{
    if (QuickExportValues.AutoDelete != 0) {
        QuickExportFiles.AddFile(fileName);
    } else {
        QuickExportFiles.ClearAll();
    }
}

// ---------------------------------------------------------------- deletion rules

void TRQFileManager::CleanUpQuickExport(std::uint8_t rule)
{
    if (QuickExportValues.AutoDelete != rule || !QuickExportFiles.IsLoaded()) {
        return;
    }
    QuickExportFiles.DeleteAll(QuickExportValues.Folder);
    QuickExportFolders.Prune();
}

void TRQFileManager::CleanUpQuickExportOnPatientClose() { CleanUpQuickExport(1); }

void TRQFileManager::PrepareExportSide()
{
    if (ExportDialog) {
        ExportDialog->LoadSettings();
    }
    TRQFileFormat code = 0;
    if (FileFormatManager.FindFormatByExtension(DefaultFormat, code)) {
        AllFilesFormatCode = code;
    }
    QuickExportFolders.SetListFolder(QuickExportListFolder);
    QuickExportFolders.EnsureLoaded();
    QuickExportFolders.SetRootFolder(QuickExportValues.Folder);
    QuickExportFiles.SetListFolder(QuickExportListFolder);
    QuickExportFiles.EnsureLoaded();
    if (!StartRuleDone) {
        StartRuleDone = true;
        CleanUpQuickExport(3);
    }
}
