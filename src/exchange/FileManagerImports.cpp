// The file manager's import entry points, the image-file import with its
// CT-volume path, the image-stack and the full-mouth-series imports.

#include <algorithm>
#include <map>
#include <set>

#include "coretal/SafePath.h"
#include "database/ExportedImages.h"
#include "database/FMSeries.h"
#include "database/LiteRecordBuilders.h"
#include "database/VTStudy.h"
#include "metadata/ImageDataOperations.h"
#include "database/SeriesFunctions.h"
#include "database/SeriesThumbnails.h"
#include "database/Study.h"
#include "dicom/DcmXmlInfo.h"
#include "dicom/DicomDictionary.h"
#include "dicom/DicomUid.h"
#include "dicomconv/DcmDataUtils.h"
#include "dicomdir/DcmDir.h"
#include "exchange/FileManager.h"
#include "exchange/QuickImporter.h"
#include "image/ImageFormatContainer.h"
#include "image/Guid.h"
#include "image/ImageSeries.h"
#include "metadata/ImageFlags.h"
#include "metadata/ImageGeometry.h"
#include "metadata/ImageInfo.h"
#include "metadata/MultiFrame.h"
#include "metadata/SeriesInfo.h"
#include "metadata/TempData.h"
#include "settings/DateTimeConv.h"
#include "settings/Translator.h"

namespace {

// Compared as exact text with the SOP class that DicomDisplay returns. ImportImageFiles uses it
// both to recognise a CT series among the chosen files and to refuse a volume made of other
// images.
const char* const kCTImageStorage = "1.2.840.10008.5.1.4.1.1.2";
constexpr TRQSeriesCreator kCreatorImport = static_cast<TRQSeriesCreator>(7);
constexpr TRQCaptureSource kReceivedFromImport = static_cast<TRQCaptureSource>(11);

// A null study gives empty text, so callers can pass Study on without checking it first.
std::string StudyGuidText(const TStudyPtr& study) { return study.Get() ? study->GetGuid().GetString() : ""; }

// Cuts blanks, tabs and line ends from both ends and leaves inner ones alone. For " 12\r\n" begin
// is 1 and end is 2, so substr(1, 2) gives "12". Text made of blanks alone returns early, because
// there is no first character to count from.
std::string TrimmedText(std::string text)
{
    const auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) {
        return std::string();
    }
    const auto end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

// Accepts a whole decimal number with blanks around it. " 12 " gives 12, while "12a" gives -1
// because strtol stops at the "a" and not at the terminator. Empty text would otherwise parse as
// 0, so it is turned into -1 beforehand.
int NumberOrMinusOne(const std::string& text)
{
    const std::string trimmed = TrimmedText(text);
    if (trimmed.empty()) {
        return -1;
    }
    char* end = nullptr;
    const long value = std::strtol(trimmed.c_str(), &end, 10);
    return end && *end == '\0' ? static_cast<int>(value) : -1;
}

// Gives the tag's value in display form, trimmed so that padding blanks do not disturb the
// comparisons made with it. Null data and a failed conversion both come back as empty text, so
// callers cannot tell the two apart.
std::string DicomDisplay(const CSafePtr<TDcmXmlInfo>& data, TDicomTag tag)
{
    std::string value;
    if (!data.Get() || GetDefaultDcmDictionary().ValueFromDicom(tag, data->GetTagValue(tag), value) != 0) {
        return std::string();
    }
    return TrimmedText(value);
}

// The image XML a file carries, read without its pixels (the slice checks
// need only the DICOM data); empty when the file is not a plain image file.
tXmlTreeNodePtr LoadImportInfo(const std::string& path)
{
    if (!IsPlainRegularFile(path)) {
        return tXmlTreeNodePtr();
    }
    // An exception while reading or parsing becomes an empty pointer, like any other unreadable
    // file. ImportImageFiles skips such a file while it is still looking for a CT series, but
    // stops with a message once it is collecting slices for a volume.
    try {
        const std::string text = CImageFormatContainer().LoadInfo(path.c_str(), true);
        tXmlTreeNodePtr xml(new CXmlTreeNode("image"));
        if (text.empty() || !xml->ParseXml(text, false)) {
            return tXmlTreeNodePtr();
        }
        return xml;
    } catch (...) {
        return tXmlTreeNodePtr();
    }
}

// The result is a new object even when the image carries no DICOM data. Callers then learn of
// missing values through the empty texts of DicomDisplay and not through a null pointer.
CSafePtr<TDcmXmlInfo> DicomOfXml(const tXmlTreeNodePtr& info)
{
    std::string xml;
    GetDefaultDcmDataUtils()->GetImageDicomData(xml, info);
    return CSafePtr<TDcmXmlInfo>(new TDcmXmlInfo(xml));
}

// Has to run after AdoptExportedSeriesXml, whose SetXml replaces the series content and would
// bring back the exported values for these three settings. MakeFileSeries does not call it, so its
// callers do so themselves.
void MarkImported(const tXmlTreeNodePtr& info)
{
    SetSeriesReceivedFrom(info, kReceivedFromImport);
    SetSeriesSaveStatus(info, static_cast<TRQSaveStatus>(0));
    SetSeriesReadOnly(info, false);
}

// A preview is optional: a negative index, a null image or an exception leaves the series without
// a new one, and the import goes on.
void MakeSeriesThumbnail(const TSeriesPtr& series)
{
    try {
        const int index = GetSeriesThumbnailIndex(series);
        TImagePtr image = index >= 0 ? series->GetImage(static_cast<unsigned>(index)) : TImagePtr();
        if (image.Get()) {
            series->SetPreviewFromImage(GetImageThumbnailFrame(image));
        }
    } catch (...) {
    }
}

// The run of a progress and the busy state that ends on every path.
struct TBusyRun {
    TBusyRun(TRQFileManager& manager, int total) : Manager(manager)
    {
        Manager.SetBusy(true);
        Manager.ProgressBegin(total);
    }
    ~TBusyRun()
    {
        // Undone in the reverse order of the constructor: the progress closes while the manager is
        // still busy.
        Manager.ProgressEnd();
        Manager.SetBusy(false);
    }
    TRQFileManager& Manager;
};

}  // namespace

// Turns a freshly created series into a copy of the exported one with an identity of its own. The
// study GUID and DICOM UID must be written after SetXml, since the exported XML brings values for
// both. Whatever else the caller wants to hold, such as modality, creator or import marks, must
// also be set after this call. A null series or null export leaves all as it is.
void AdoptExportedSeriesXml(const TSeriesPtr& series, const CSafePtr<CXmlTreeNode>& exported,
                            const std::string& studyGuid)
{
    if (!series.Get() || !exported.Get()) {
        return;
    }
    series->SetXml(exported->GetXml());  // keeps the series' own GUID
    series->SetInfoValue("study_guid", studyGuid);
    series->SetInfoValue("DICOM_uid", CreateSeriesInstanceUid());
}

// Adds a new UID only where the full-mouth series has no entry for this modality, so UIDs that
// came with the export stay. The attribute is part of the child's name, which gives one entry per
// modality, for example series_instance_uid modality="intra".
void EnsureModalitySeriesUid(const std::string& modality, const CSafePtr<CXmlTreeNode>& fms)
{
    if (!fms.Get() || fms->GetChild("series_instance_uid modality=\"" + modality + "\"").Get()) {
        return;
    }
    fms->AddChildWithValue("series_instance_uid modality=\"" + modality + "\"", CreateSeriesInstanceUid());
}

// ---------------------------------------------------------------- driver

TRQImageType TRQFileManager::ImportAsFromFlags(std::uint8_t flags, bool vtAllowed) const
{
    const std::pair<std::uint8_t, TRQImageType> bits[] = {
        {rqifPanorama, rqitPanorama},     {rqifCephalo, rqitCephalo},
        {rqifIntra, rqitIntra},           {rqifPhoto, rqitPhoto},
        {rqifProjection, rqitProjection}, {rqifReconstruction, rqitReconstruction},
    };
    for (const auto& [bit, type] : bits) {
        if ((flags & bit) && ((type != rqitProjection && type != rqitReconstruction) || vtAllowed)) {
            return type;
        }
    }
    return rqitUnknown;
}

void TRQFileManager::FillImportFilters()
{
    TRQFileFormatSet set = FileFormatManager.GetAvailable();
    // Format 0 is offered whether or not it is reported as available. Format 6 is taken out here,
    // while ImportVTSeries builds its filter from formats 0 and 6 alone.
    set = static_cast<TRQFileFormatSet>((set | FormatBit(0)) & ~FormatBit(6));
    if (ImportDialog) {
        ImportDialog->Filters.clear();
        FileFormatManager.GetFilterEntries(set, &ImportDialog->Filters);
    }
    if (DicomImportDialog) {
        DicomImportDialog->Filters = {Translate("All files") + " (*.*)|*.*", Translate("DICOM files") + " (*.dcm)|*.dcm"};
    }
}

void TRQFileManager::UpdateImportFilters() { FillImportFilters(); }

// Shows one of two dialogs and imports the chosen files. Without rqifPatientData they all go to
// the current study. With it, the files are first grouped by patient and study in
// ImportPatientList, then sent to the studies that could be resolved. The result is true as soon
// as one group was imported, even if others failed.
bool TRQFileManager::ImportImages(unsigned options)
{
    // Only the low byte of the options carries the rqif flags; higher bits are dropped here.
    const auto flags = static_cast<std::uint8_t>(options & 0xFF);
    ClearImportPatientList();
    // An unset callback counts as false, so the projection and reconstruction types are then not
    // offered.
    const bool vt = ShowsOwnDevices && ShowsOwnDevices();
    TRQImageTypeSet available = ImageTypeBit(rqitPanorama) | ImageTypeBit(rqitCephalo) | ImageTypeBit(rqitIntra) |
                                ImageTypeBit(rqitPhoto);
    IRQImportDialog* dialog;
    if (flags & rqifDicom) {
        dialog = DicomImportDialog.get();
        available |= ImageTypeBit(rqitCBCTVolume);
    } else {
        dialog = ImportDialog.get();
        if (vt) {
            available |= ImageTypeBit(rqitProjection) | ImageTypeBit(rqitReconstruction);
        }
    }
    if (!dialog) {
        return false;
    }
    FillImportFilters();
    dialog->ImportAsType = ImportAsFromFlags(flags, vt);
    dialog->AvailableTypes = available;
    dialog->ImportPatientData = (flags & rqifPatientData) != 0;
    dialog->MultiSelect = true;
    if (!dialog->Execute()) {
        return false;
    }
    // Read back after Execute because the user may have changed the preset type in the dialog.
    const TRQImageType importAs = dialog->ImportAsType;
    if (!(flags & rqifPatientData)) {
        return ImportImageFiles(dialog->FileNames, importAs, Study);
    }
    bool result = false;
    BuildImportPatientList(dialog->FileNames);
    if (SqueezeImportPatientList()) {
        // A reference into ImportPatientList, so the list must not be cleared or rebuilt until the
        // last file of the entry has been imported. Only the first patient entry is used.
        TPatientImportData& entry = ImportPatientList.front();
        // The patient is copied, so resolving works on the copy and leaves the list entry's own
        // object alone. The same is done for each study below.
        TPatientPtr patient(new CPatient(*entry.Patient));
        TStudyPtr defaultStudy;
        if (ResolveImportPatient(patient) && GetDefaultStudy(patient, defaultStudy)) {
            // All studies are resolved before the first file is imported, because this pass can
            // still move files over to the patient entry.
            for (TStudyImportData& studyEntry : entry.Studies) {
                TStudyPtr study(new CStudy(*studyEntry.Study));
                if (ResolveImportStudy(study, patient)) {
                    studyEntry.Study = study;
                } else {
                    // Files of a study that could not be resolved fall back to the patient's
                    // default study. Clearing the study's own list keeps the next loop from
                    // importing them a second time. With two resolved studies and one unresolved
                    // one holding 5 files, those 5 join entry.Files and are imported last.
                    entry.Files.insert(entry.Files.end(), studyEntry.Files.begin(), studyEntry.Files.end());
                    studyEntry.Files.clear();
                }
            }
            for (TStudyImportData& studyEntry : entry.Studies) {
                if (!studyEntry.Files.empty() && ImportImageFiles(studyEntry.Files, importAs, studyEntry.Study)) {
                    result = true;
                }
            }
            if (!entry.Files.empty() && ImportImageFiles(entry.Files, importAs, defaultStudy)) {
                result = true;
            }
        }
    }
    ClearImportPatientList();
    return result;
}

// Loads one file picked in the dialog and builds a series around it, handing both back to the
// caller without storing them or raising OnSeriesImported. Files that fail to load are passed
// over. If the dialog returns several names, the last one that loads is what the caller gets.
bool TRQFileManager::ImportImageToSeries(TSeriesPtr& series, TImagePtr& image, std::uint8_t flags)
{
    TRQImageTypeSet available = ImageTypeBit(rqitPanorama) | ImageTypeBit(rqitCephalo) | ImageTypeBit(rqitIntra) |
                                ImageTypeBit(rqitPhoto);
    IRQImportDialog* dialog = (flags & rqifDicom) ? DicomImportDialog.get() : ImportDialog.get();
    if (flags & rqifDicom) {
        available |= ImageTypeBit(rqitCBCTVolume);
    }
    bool result = false;
    if (dialog) {
        FillImportFilters();
        dialog->ImportAsType = ImportAsFromFlags(flags, ShowsOwnDevices && ShowsOwnDevices());
        dialog->AvailableTypes = available;
        dialog->ImportPatientData = false;
        dialog->MultiSelect = false;
        if (dialog->Execute()) {
            for (const std::string& file : dialog->FileNames) {
                if (!LoadFile(file, image, false)) {
                    continue;
                }
                SetNewImageGuid(image);
                // A type chosen in the dialog overrides the one in the file. With rqitUnknown the
                // file's own type stays, and only a file without one becomes a photo.
                if (dialog->ImportAsType != rqitUnknown) {
                    SetImageModality(image->info, dialog->ImportAsType);
                } else if (GetImageModality(image->info) == rqitUnknown) {
                    SetImageModality(image->info, rqitPhoto);
                }
                tXmlTreeNodePtr exported;
                // The export description has to be taken out of the image before
                // DeleteExportedImagesXml runs, and the clean-up comes before the series is
                // created from the image.
                GetExportedCurrentSeries(image->info, exported);
                DeleteExportedImagesXml(image->info);
                series = CreateImageSeries(StudyGuidText(Study), image);
                if (exported.Get()) {
                    AdoptExportedSeriesXml(series, exported, StudyGuidText(Study));
                    // The adopted XML brings the exported modality, which can differ from the type
                    // chosen in the dialog, so the image's modality is written over it.
                    SetSeriesModality(series->GetInfo(), GetImageModality(image->info));
                }
                MarkImported(series->GetInfo());
                if (series.Get()) {
                    result = true;
                }
            }
        }
    }
    // After a failure both outputs are empty, whatever the caller passed in.
    if (!result) {
        series.Release();
        image.Release();
    }
    return result;
}

bool TRQFileManager::ImportWithDialog(int options, const TSeriesPtr& series)
{
    TSeriesPtr made;
    TImagePtr image;
    if (!ImportImageToSeries(made, image, static_cast<std::uint8_t>(options)) || !series.Get()) {
        return false;
    }
    // The caller's series takes the new series' content and image.
    series->SetXml(made->GetInfo()->GetXml());
    // Either way the new image ends up at position 0. Further images the caller's series may hold
    // are not touched.
    if (series->GetImageCount() == 0) {
        series->AddImage(image);
    } else {
        series->ReplaceImage(image, 0);
    }
    return true;
}

// The dialog fills ImportFiles, the member list that ImportVTFiles then sorts and reads. The three
// imports that share this dialog differ in their filter and in ImportKind: 0 here, 1 for the
// full-mouth series and 2 for the image stack.
bool TRQFileManager::ImportVTSeries()
{
    if (!VTImportDialog) {
        return false;
    }
    const TRQFileFormatSet set = FormatBit(0) | FormatBit(6);
    VTImportDialog->Filter = FileFormatManager.GetFilter(set);
    VTImportDialog->FileName = "";
    VTImportDialog->Options = 0;
    VTImportDialog->ImportKind = 0;
    if (!VTImportDialog->Execute(ImportFiles)) {
        return false;
    }
    const TVTImportStatus status = ImportVTFiles();
    ShowVTImportSummary(status, false);
    return status.AnyImported();
}

bool TRQFileManager::ImportFullMouthSeries()
{
    if (!VTImportDialog) {
        return false;
    }
    TRQFileFormatSet set = FileFormatManager.GetAvailable() | FormatBit(0);
    set = static_cast<TRQFileFormatSet>(set & ~FormatBit(8) & ~FormatBit(9));
    VTImportDialog->Filter = FileFormatManager.GetFilter(set);
    VTImportDialog->FileName = "";
    VTImportDialog->ImportKind = 1;
    if (!VTImportDialog->Execute(ImportFiles)) {
        return false;
    }
    TFMSImportStatus status;
    DoImportFullMouthSeries(status);
    ReportFMSImport(status, false);
    // One imported image is enough for success; the failed ones were already shown in the report.
    return status.ImportedCount > 0;
}

bool TRQFileManager::ImportImageStack()
{
    if (!VTImportDialog) {
        return false;
    }
    TRQFileFormatSet set = FileFormatManager.GetAvailable() | FormatBit(0);
    set = static_cast<TRQFileFormatSet>(set & ~FormatBit(6) & ~FormatBit(8) & ~FormatBit(9));
    VTImportDialog->Filter = FileFormatManager.GetFilter(set);
    VTImportDialog->FileName = "";
    VTImportDialog->ImportKind = 2;
    if (!VTImportDialog->Execute(ImportFiles)) {
        return false;
    }
    TImageStackImportStatus status;
    DoImportImageStack(status);
    ReportImageStackImport(status, false);
    return status.ImportedCount > 0;
}

bool TRQFileManager::ImportDicomDir()
{
    if (!DicomDir) {
        return false;
    }
    // The flag and the starting answer must be set before the DICOMDIR import begins. The flag is
    // switched off again afterwards, while the answer keeps the value the run left in it.
    AskForAllAnswers = true;
    SocialSecurityAnswer = mrAbort;
    const bool result = DicomDir->ImportFromFile("");
    AskForAllAnswers = false;
    return result;
}

bool TRQFileManager::CreateDicomDir() { return DicomDir ? DicomDir->CreateFromFiles("*.*") : false; }

// ---------------------------------------------------------------- image files and CT volumes

bool TRQFileManager::CreateCBCTImage(const TCBCTImportInfoVector& slices, TImagePtr& volume,
                                     CSafePtr<CXmlTreeNode>& seriesXml, CSafePtr<TDcmXmlInfo>& dicomData)
{
    std::string errorText;
    const bool ok = AssembleCBCTVolume(slices, volume, seriesXml, dicomData, errorText);
    if (!ok) {
        TRQError error(Translate("3D volume could not be created from selected images."), 2, "TRQFileManager",
                       "CreateCBCTImage", errorText, false);
        ReportError(error);
    }
    return ok;
}

void TRQFileManager::CompleteSeriesModule(const std::string& moduleXml, const TSeriesPtr& series)
{
    CompleteSeriesDicomModule(moduleXml, series);
}

// Completes the DICOM module of an imported series and then applies it to the series. Values
// already in the module win; the UID, date and time of the series fill only tags that are missing.
// If the file has a Series Date but no Series Time, the date stays and just the time is taken from
// the series.
void CompleteSeriesDicomModule(const std::string& moduleXml, const TSeriesPtr& series)
{
    if (!series.Get()) {
        return;
    }
    CSafePtr<TDcmXmlInfo> data(new TDcmXmlInfo(moduleXml));
    const std::pair<TDicomTag, const char*> fields[] = {
        {TDicomTag(0x0020, 0x000E), "DICOM_uid"},
        {TDicomTag(0x0008, 0x0021), "date_of_series"},
        {TDicomTag(0x0008, 0x0031), "time_of_series"},
    };
    for (const auto& [tag, name] : fields) {
        if (!data->TagExists(tag)) {
            std::string value;
            // Zero means the conversion worked. A series value that cannot be converted, for
            // instance a malformed date, leaves its tag out of the module.
            if (GetDefaultDcmDictionary().ValueToDicom(tag, series->GetInfoValue(name), value) == 0) {
                data->SetTagValue(value, tag);
            }
        }
    }
    // The completed module is stored first, because DicomDataToSeries receives nothing but the
    // series and has to find the data there.
    GetDefaultDcmDataUtils()->SetSeriesDicomData(data->GetXml(), series->GetInfo());
    GetDefaultDcmDataUtils()->DicomDataToSeries(series);
}

// Imports one file as a series of its own and hands it to OnSeriesImported. The flag any is only
// ever set to true here, so the caller can pass the same variable for a whole list and learn
// whether at least one file got through. The caller must have made sure that the handler is set.
void TRQFileManager::ImportSeparateFile(const std::string& file, TRQImageType importAs, const TStudyPtr& study,
                                        bool& any)
{
    TImagePtr image;
    if (!LoadFile(file, image, false) || !image->info.Get()) {
        return;
    }
    TDcmDataUtils& utils = *GetDefaultDcmDataUtils();
    std::string moduleXml;
    if (utils.HasImageDicomData(image->info)) {
        // The three DICOM blocks are read out before ClearContent, which would otherwise take them
        // along, and are put back afterwards. DicomDataToImage then fills the emptied image
        // information from them.
        std::string data, overrideData, originalData;
        utils.GetImageDicomData(data, image->info);
        const bool hasOverride = utils.GetImageDicomOverrideData(overrideData, image->info);
        const bool hasOriginal = utils.GetImageDicomOriginalData(originalData, image->info);
        image->info->ClearContent();
        utils.SetImageDicomData(data, image->info);
        if (hasOverride) {
            utils.SetImageDicomOverrideData(overrideData, image->info);
        }
        // An image without separately kept original data takes its current data as the original.
        utils.SetImageDicomOriginalData(hasOriginal ? originalData : data, image->info);
        utils.DicomDataToImage(image);
        moduleXml = TDcmXmlInfo(data).GetModulesXml("General Series Module", false);
    }
    SetNewImageGuid(image);
    if (importAs != rqitUnknown) {
        SetImageModality(image->info, importAs);
    } else if (GetImageModality(image->info) == rqitUnknown) {
        SetImageModality(image->info, rqitPhoto);
    }
    tXmlTreeNodePtr exported;
    GetExportedCurrentSeries(image->info, exported);
    DeleteExportedImagesXml(image->info);
    const TRQImageType modality = GetImageModality(image->info);
    // A reconstruction with several frames, or with none, gets no original index. Any other image
    // without one takes its index in the series, or 1 if it has none either.
    if (!(modality == rqitReconstruction && image->frameCount != 1)) {
        int original = 0;
        if (!GetOrigIndexInSeries(image->info, original)) {
            int index = 0;
            SetOrigIndexInSeries(image->info, GetIndexInSeries(image->info, index) ? index : 1);
        }
    }
    TSeriesPtr series = CreateImageSeries(StudyGuidText(study), image);
    if (exported.Get()) {
        AdoptExportedSeriesXml(series, exported, StudyGuidText(study));
        // Set again after the adoption because the exported XML replaced the series content,
        // including its modality.
        SetSeriesModality(series->GetInfo(), modality);
    }
    SetSeriesCreator(series->GetInfo(), kCreatorImport);
    MarkImported(series->GetInfo());
    if (!series.Get()) {
        return;
    }
    // Runs after the adoption, since missing module tags are filled from the series and should get
    // its new DICOM UID and not the exported one.
    if (!moduleXml.empty()) {
        CompleteSeriesModule(moduleXml, series);
    }
    // ImportVTFiles writes the GUID of its tomography study into this same field. A file imported
    // on its own belongs to no such study, so a value that came with the export is emptied.
    series->SetInfoValue("vt_study_guid", "");
    // The count is first reset, as adopted XML may carry one, and then set only for a
    // reconstruction with two or more frames. A reconstruction of 120 frames gets 120; a photo or
    // a single-frame reconstruction stays at 0.
    SetSeriesFrameCount(series->GetInfo(), 0);
    if (GetSeriesModality(series->GetInfo()) == rqitReconstruction && image->frameCount >= 2) {
        SetSeriesFrameCount(series->GetInfo(), static_cast<int>(image->frameCount));
    }
    std::string group;
    int index = 0, count = 0;
    if (GetImageGroup(image->info, group, index, count)) {
        // The image keeps its index and count within the group but gets a new group GUID, so it
        // does not join the group it was exported from. DoImportImageStack differs in giving one
        // shared GUID to all its images.
        SetImageGroup(image->info, CGuid(0).GetString(), index, count);
    }
    Ev.OnSeriesImported(this, series, image);
    any = true;
}

// Imports the files as one CT volume or as separate series. With an unknown type and two or more
// files it first looks for a CT series. For a volume it then reads all slices without pixels,
// sorts and checks them, and asks the user when something does not fit. Nothing is stored until
// these checks and questions are done. Without an OnSeriesImported handler there is no receiver,
// so it returns at once.
bool TRQFileManager::ImportImageFiles(const std::vector<std::string>& files, TRQImageType importAs, TStudyPtr study)
{
    if (!Ev.OnSeriesImported) {
        return false;
    }
    if (importAs == rqitUnknown && files.size() >= 2) {
        std::set<std::string> seen;
        for (const std::string& file : files) {
            if (importAs != rqitUnknown) {
                break;
            }
            const tXmlTreeNodePtr info = LoadImportInfo(file);
            if (!info.Get()) {
                continue;
            }
            const CSafePtr<TDcmXmlInfo> data = DicomOfXml(info);
            if (DicomDisplay(data, TDicomTag(0x0008, 0x0016)) == kCTImageStorage) {
                const std::string uid = DicomDisplay(data, TDicomTag(0x0020, 0x000E));
                // The second CT file with an already seen series UID switches the import to a
                // volume. With the UIDs A, B, A the third file does so; with A, B, C the files
                // stay separate. Files that cannot be read are skipped here.
                if (!seen.insert(uid).second) {
                    importAs = rqitCBCTVolume;
                }
            }
        }
    }
    // separate starts as true and is cleared only when all slice checks pass. proceed turns false
    // on an unreadable file or when the user declines.
    bool proceed = true;
    bool separate = true;
    TCBCTImportInfoVector slices;
    if (importAs == rqitCBCTVolume && files.size() >= 2) {
        for (const std::string& file : files) {
            const tXmlTreeNodePtr info = LoadImportInfo(file);
            if (!info.Get()) {
                // One unreadable file ends the whole import, before any series has been created.
                Ask(TranslateImportText(("File %s could not be opened."), {file}), mtError, ButtonBit(mbOK));
                proceed = false;
                break;
            }
            const CSafePtr<TDcmXmlInfo> data = DicomOfXml(info);
            TCBCTImportInfo record;
            record.FileName = file;
            record.SopClassUid = DicomDisplay(data, TDicomTag(0x0008, 0x0016));
            record.SeriesInstanceUid = DicomDisplay(data, TDicomTag(0x0020, 0x000E));
            record.InstanceNumber = NumberOrMinusOne(DicomDisplay(data, TDicomTag(0x0020, 0x0013)));
            record.ImagesInAcquisition = NumberOrMinusOne(DicomDisplay(data, TDicomTag(0x0020, 0x1002)));
            slices.push_back(record);
        }
        if (proceed) {
            // The checks below compare each slice with its place in this order, so sorting has to
            // come first. Being stable, the sort leaves slices that compare equal in the order
            // they were selected.
            std::stable_sort(slices.begin(), slices.end(), CompareSliceInstance);
            bool allCT = true, sameSeries = true, consecutive = true, sameCount = true;
            std::string reference;
            // front() is valid here: there were at least two files, and each gave a record or
            // proceed would be false.
            int expected = slices.front().ImagesInAcquisition;
            for (std::size_t i = 0; i < slices.size(); ++i) {
                const TCBCTImportInfo& record = slices[i];
                if (record.SopClassUid != kCTImageStorage) {
                    allCT = false;
                    continue;
                }
                // The first CT slice with a series UID sets the reference. While the reference is
                // still empty, a CT slice without a UID counts as a different series, so files
                // lacking UIDs do not pass as one volume.
                if (reference.empty()) {
                    reference = record.SeriesInstanceUid;
                }
                if (!reference.empty() && reference == record.SeriesInstanceUid) {
                    if (record.ImagesInAcquisition != expected) {
                        sameCount = false;
                    }
                    // Numbers must rise by one from the first slice, whatever it starts at. 5, 6,
                    // 7 passes, as 5 + 2 = 7; 5, 6, 8 fails at i = 2; a repeated number fails as
                    // well. The sum is done in long long so that a start near the largest int
                    // cannot overflow.
                    if (static_cast<long long>(record.InstanceNumber) !=
                        static_cast<long long>(slices.front().InstanceNumber) + static_cast<long long>(i)) {
                        consecutive = false;
                    }
                } else {
                    sameSeries = false;
                }
            }
            // The slice count named in the files is used only if they agree on it and it is
            // positive. Otherwise the number of files stands in and the volume counts as complete.
            // For 98 files that all say 100, expected stays 100 and the user is warned; if the tag
            // is missing everywhere, expected becomes 98 and no warning appears.
            if (!sameCount || expected <= 0) {
                expected = static_cast<int>(slices.size());
            }
            const bool complete = static_cast<int>(slices.size()) == expected;
            if (allCT && sameSeries && consecutive) {
                separate = false;
                if (!complete) {
                    proceed = Ask(Translate("Some slices could be missing from the 3D volume. Do you wish to import "
                                            "images anyway?"),
                                  mtWarning, mbOKCancel) == mrOk;
                }
            } else {
                std::string text = Translate("Selected images cannot be imported as DO3Z volume for following reasons:");
                if (!allCT) {
                    text += "\r\n" + Translate("Some files are not CT images.");
                }
                if (!sameSeries) {
                    text += "\r\n" + Translate("Images have different Series UIDs.");
                }
                // Numbering is given as a reason only when the other two checks passed, because
                // slices that are foreign to the series also shift the positions the numbers are
                // compared with.
                if (!consecutive && allCT && sameSeries) {
                    text += "\r\n" + Translate("There are conflicts in Instance Number elements.");
                }
                text += "\r\n" + Translate("Do you want to import files as separate images instead?");
                text += "\r\n" + Translate("Please note that this may take a long time.");
                proceed = Ask(text, mtWarning, mbOKCancel) == mrOk;
            }
        }
    }
    if (!proceed) {
        return false;
    }
    bool any = false;
    if (separate) {
        for (const std::string& file : files) {
            ImportSeparateFile(file, importAs, study, any);
        }
        return any;
    }
    // From here on the files form one volume. The series goes through the same order as a separate
    // file: create, adopt the exported XML, restore the modality, mark as imported, complete the
    // DICOM module, hand over.
    TImagePtr volume;
    CSafePtr<CXmlTreeNode> seriesXml;
    CSafePtr<TDcmXmlInfo> dicomData;
    if (!CreateCBCTImage(slices, volume, seriesXml, dicomData)) {
        return false;
    }
    TSeriesPtr series = CreateImageSeries(StudyGuidText(study), volume);
    if (seriesXml.Get()) {
        AdoptExportedSeriesXml(series, seriesXml, StudyGuidText(study));
        SetSeriesModality(series->GetInfo(), GetImageModality(volume->info));
    }
    SetSeriesCreator(series->GetInfo(), kCreatorImport);
    MarkImported(series->GetInfo());
    const std::string moduleXml =
        dicomData.Get() ? dicomData->GetModulesXml("General Series Module", false) : std::string();
    if (!moduleXml.empty()) {
        CompleteSeriesModule(moduleXml, series);
    }
    Ev.OnSeriesImported(this, series, volume);
    return true;
}

// ---------------------------------------------------------------- image stack

TSeriesPtr TRQFileManager::MakeFileSeries(const TImagePtr& image, TRQImageType type, const std::string& studyGuid)
{
    tXmlTreeNodePtr exported;
    GetExportedCurrentSeries(image->info, exported);
    TSeriesPtr series = CreateImageSeries(studyGuid, image);
    if (exported.Get()) {
        // The exported series XML with this series' own GUID, the current
        // study and a fresh DICOM UID: importing the same export twice gives
        // two distinct series.
        AdoptExportedSeriesXml(series, exported, studyGuid);
    } else {
        // Without an exported series, the image's own date and time become those of the series,
        // but only when both are known. An image with a date and no time leaves the series as it
        // was created.
        std::string date, time, kind;
        GetImageDateTime(image->info, date, time, kind);
        if (!date.empty() && !time.empty()) {
            SetSeriesDateTime(series->GetInfo(), date, time, "");
        }
    }
    SetSeriesCreator(series->GetInfo(), kCreatorImport);
    SetSeriesModality(series->GetInfo(), type);
    SetNewImageGuid(image);
    SetImageModality(image->info, type);
    DeleteExportedImagesXml(image->info);
    return series;
}

// Imports the selected files one by one, each as its own series, and joins their images through a
// common group GUID. A failing file does not stop the others. The status is built locally and
// assigned at the end, after the busy run is over.
void TRQFileManager::DoImportImageStack(TImageStackImportStatus& result)
{
    TImageStackImportStatus status;
    const std::string studyGuid = StudyGuidText(Study);
    const int selected = static_cast<int>(
        std::count_if(ImportFiles.begin(), ImportFiles.end(), [](const TRQImportFileInfo& f) { return f.Selected; }));
    {
        // Two steps per selected file, one after loading and one when it is finished: 3 files make
        // 6. Both steps are taken for failed files too, so the progress reaches its total.
        TBusyRun run(*this, 2 * selected);
        const std::string groupGuid = CGuid(0).GetString();
        for (const TRQImportFileInfo& record : ImportFiles) {
            if (!record.Selected) {
                continue;
            }
            const std::string path = record.Folder + record.FileName;
            TImagePtr image;
            // Without a study there is nowhere to put the series.
            if (IsSafeFileName(record.FileName) && Study.Get()) {
                LoadFile(path, image, true);
            }
            ProgressStep(1);
            bool imported = false;
            if (image.Get() && image->info.Get()) {
                TSeriesPtr series = MakeFileSeries(image, record.ImageType, studyGuid);
                std::string group;
                int index = 0, count = 0;
                // An image that already had a group keeps its index and count under the new shared
                // GUID; one without gets 0 for both.
                if (!GetImageGroup(image->info, group, index, count)) {
                    index = 0;
                    count = 0;
                }
                SetImageGroup(image->info, groupGuid, index, count);
                MakeSeriesThumbnail(series);
                MarkImported(series->GetInfo());
                // Only a series that was handed to the handler counts as imported. With no handler
                // set, a file that loaded well is still counted and listed as failed.
                if (Ev.OnSeriesImported) {
                    Ev.OnSeriesImported(this, series, image);
                    imported = true;
                }
            }
            if (imported) {
                ++status.ImportedCount;
            } else {
                ++status.FailedCount;
                status.NotOpenedFiles.push_back(path);
            }
            ProgressStep(1);
        }
    }
    result = status;
}

namespace {

// Each part begins with a line break, so the text can be appended directly to a message. 3
// imported and 0 failed gives just the first line; two zeros give empty text.
std::string CountsText(int imported, int failed)
{
    std::string counts;
    if (imported > 0) {
        counts += "\r\n" + TranslateImportText(("Imported %d image(s)."), {std::to_string(imported)});
    }
    if (failed > 0) {
        counts += "\r\n" + TranslateImportText(("%d image(s) could not be imported."), {std::to_string(failed)});
    }
    return counts;
}

std::string FilesText(const std::vector<std::string>& files)
{
    if (files.empty()) {
        return std::string();
    }
    std::string text = "\r\n" + Translate("Following files could not be opened:");
    for (const std::string& file : files) {
        text += "\r\n" + file;
    }
    return text;
}

}  // namespace

// noSuccessMessage suppresses only the message for a run without failures; partial and complete
// failures are shown regardless. ReportFMSImport uses this method too once its series has been
// created.
void TRQFileManager::ReportImageStackImport(const TImageStackImportStatus& status, bool noSuccessMessage)
{
    const std::string counts = CountsText(status.ImportedCount, status.FailedCount);
    const std::string files = FilesText(status.NotOpenedFiles);
    if (status.FailedCount == 0) {
        if (!noSuccessMessage) {
            Ask(Translate("Import was completed successfully.") + counts, mtInformation, ButtonBit(mbOK));
        }
    } else if (status.ImportedCount > 0) {
        Ask(Translate("Import was completed only partially.") + counts + files, mtWarning, ButtonBit(mbOK));
    } else {
        Ask(Translate("Import failed. No images could be imported.") + files, mtWarning, ButtonBit(mbOK));
    }
}

// ---------------------------------------------------------------- full-mouth series

bool TRQFileManager::ImportFMSTemplate(std::vector<std::string>& slotFileNames, void*& context,
                                       const CSafePtr<CXmlTreeNode>& exported)
{
    bool created = false;
    if (Ev.OnCreateFMS && exported.Get()) {
        // An empty entry at position 0 makes positions in the list equal to slot indices, which
        // start at 1.
        slotFileNames.push_back(std::string());
        tXmlTreeNodePtr& templateNode = exported->GetOrAddChild("full_mouth_series_template");
        long slotCount = templateNode->GetAttributeChildInt("slot_count", 0);
        // A slot count is believed only as far as the template has slots:
        // up to the highest index of its slot elements.
        long highest = 0;
        for (std::size_t i = 0; i < templateNode->GetChildCount(); ++i) {
            const tXmlTreeNodePtr child = templateNode->GetChildAt(i);
            if (child.Get() && !child->IsAttributeChild() && child->GetName() == "slot") {
                const std::string index = child->AttributeValue("index");
                char* end = nullptr;
                const long value = std::strtol(index.c_str(), &end, 10);
                // Only a complete number from 1 to 1000 counts as a slot index; "7x" or 5000 is
                // ignored.
                if (!index.empty() && end && *end == '\0' && value > highest && value <= 1000) {
                    highest = value;
                }
            }
        }
        // With slots up to index 18, a slot_count of 500 becomes 18, while a slot_count of 5 stays
        // 5. A negative count, or a template without usable slots, gives 0 and the loop below does
        // nothing.
        slotCount = std::clamp<long>(slotCount, 0, highest);
        for (long i = 1; i <= slotCount; ++i) {
            tXmlTreeNodePtr slot = templateNode->GetChild("slot index=\"" + std::to_string(i) + "\"");
            if (slot.Get()) {
                // In an exported template the slot's guid holds the file name of its image. The
                // name is kept for matching files later and the field is emptied, as the new
                // series has no image in that slot yet.
                slotFileNames.push_back(slot->GetAttributeChildValue("guid"));
                slot->SetAttributeChildValue("guid", "");
            } else {
                // A gap in the template still takes up a place, or the names of all later slots
                // would move to a wrong index.
                slotFileNames.push_back(std::string());
            }
        }
        // Date and time are replaced together if either is missing, so that an old date is not
        // paired with the current time.
        if (exported->GetAttributeChildValue("date").empty() || exported->GetAttributeChildValue("time").empty()) {
            const TDateTime now = NowDateTime();
            exported->SetAttributeChildValue("date", DateToIsoText(now));
            exported->SetAttributeChildValue("time", TimeToIsoText(now));
        }
        exported->SetAttributeChildValue("study_guid", StudyGuidText(Study));
        for (const char* modality : {"panorama", "cephalo", "intra", "photo"}) {
            EnsureModalitySeriesUid(modality, exported);
        }
        CSafePtr<CFMSeries> fms(new CFMSeries());
        // The new object's GUID is read before ParseXml replaces its content with the exported
        // one, and is written back afterwards. Importing the same export twice thus gives two
        // series with different GUIDs.
        const std::string guid = fms->GetGuid().GetString();
        fms->GetXmlPtr()->ParseXml(exported->GetXml(), false);
        fms->GetXmlPtr()->SetAttributeChildValue("guid", guid);
        Ev.OnCreateFMS(this, context, Patient, fms, created);
    }
    if (!created) {
        slotFileNames.clear();
        context = nullptr;
    }
    return created;
}

// Creates the full-mouth series from the first image that loads, then adds each selected image to
// it, matched to its slot by file name. Files that cannot be loaded before that do not prevent the
// creation. If the creation fails, the loop ends and the remaining files are not tried.
void TRQFileManager::DoImportFullMouthSeries(TFMSImportStatus& result)
{
    TFMSImportStatus status;
    std::vector<std::string> slotFileNames;
    void* context = nullptr;
    const std::string studyGuid = StudyGuidText(Study);
    const int selected = static_cast<int>(
        std::count_if(ImportFiles.begin(), ImportFiles.end(), [](const TRQImportFileInfo& f) { return f.Selected; }));
    {
        TBusyRun run(*this, 2 * selected);
        for (const TRQImportFileInfo& record : ImportFiles) {
            if (status.FMSNotCreated) {
                break;
            }
            if (!record.Selected) {
                continue;
            }
            const std::string path = record.Folder + record.FileName;
            TImagePtr image;
            if (IsSafeFileName(record.FileName) && Study.Get()) {
                LoadFile(path, image, true);
            }
            ProgressStep(1);
            bool imported = false;
            if (image.Get() && image->info.Get()) {
                // A null context means that no full-mouth series has been created yet. The
                // description comes from this one image, and its XML is parsed into a separate
                // node because ImportFMSTemplate empties the slot names and adds values in it.
                if (!context) {
                    tXmlTreeNodePtr exported;
                    GetExportedFullMouthSeries(image->info, exported);
                    CSafePtr<CXmlTreeNode> copy;
                    if (exported.Get()) {
                        copy = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("full_mouth_series"));
                        copy->ParseXml(exported->GetXml(), false);
                    }
                    status.FMSNotCreated = !ImportFMSTemplate(slotFileNames, context, copy);
                }
                if (!status.FMSNotCreated) {
                    TSeriesPtr series = MakeFileSeries(image, record.ImageType, studyGuid);
                    MakeSeriesThumbnail(series);
                    MarkImported(series->GetInfo());
                    // The slot is the position of the first name equal to the file name, ignoring
                    // case: if slot 3 names "IMG03.JPG", the file "img03.jpg" gets 3. A file that
                    // no slot names is passed on with -1, leaving its placement to the handler.
                    int slot = -1;
                    for (std::size_t i = 0; i < slotFileNames.size(); ++i) {
                        const std::string& name = slotFileNames[i];
                        if (name.size() == record.FileName.size() &&
                            std::equal(name.begin(), name.end(), record.FileName.begin(), [](char a, char b) {
                                // tolower is defined only for unsigned char values and EOF, so a
                                // plain char, which may be negative for non-ASCII letters, is
                                // converted first.
                                return std::tolower(static_cast<unsigned char>(a)) ==
                                       std::tolower(static_cast<unsigned char>(b));
                            })) {
                            slot = static_cast<int>(i);
                            break;
                        }
                    }
                    if (Ev.OnAddFMSImage) {
                        Ev.OnAddFMSImage(this, context, slot, series, imported);
                    }
                }
            }
            // imported is set by the OnAddFMSImage handler. An image it does not accept is counted
            // and listed together with the files that could not be opened.
            if (imported) {
                ++status.ImportedCount;
            } else {
                ++status.FailedCount;
                status.NotOpenedFiles.push_back(path);
            }
            ProgressStep(1);
        }
    }
    result = status;
}

void TRQFileManager::ReportFMSImport(const TFMSImportStatus& status, bool noSuccessMessage)
{
    // Without the series no image can have been added, so one message replaces the counts and the
    // file list.
    if (status.FMSNotCreated) {
        Ask(Translate("FMS could not be created. Images cannot be imported."), mtWarning, ButtonBit(mbOK));
        return;
    }
    TImageStackImportStatus same;
    same.ImportedCount = status.ImportedCount;
    same.FailedCount = status.FailedCount;
    same.NotOpenedFiles = status.NotOpenedFiles;
    ReportImageStackImport(same, noSuccessMessage);
}

// ---------------------------------------------------------------- tomography series

namespace {

// Orders by image type and then by series number, which puts the records of a series next to each
// other as the grouping loop in ImportVTFiles needs. Types compare as signed bytes, so a value of
// 0xFF counts as -1 and comes before 0.
bool CompareImportFileInfo(const TRQImportFileInfo& a, const TRQImportFileInfo& b)
{
    if (static_cast<signed char>(a.ImageType) != static_cast<signed char>(b.ImageType)) {
        return static_cast<signed char>(a.ImageType) < static_cast<signed char>(b.ImageType);
    }
    return a.SeriesNumber < b.SeriesNumber;
}

// The slice-scout file named by the image's export description: the first
// temp_image of modality VT_slicescout.
std::string SliceScoutName(const TImagePtr& image)
{
    const tXmlTreeNodePtr current = GetChildPath(image->info, "exported_images/current_series");
    if (!current.Get()) {
        return std::string();
    }
    for (const tXmlTreeNodePtr& temp : current->GetMatchingChildren("temp_image")) {
        if (temp->AttributeValue("modality") == "VT_slicescout") {
            // The first matching entry decides, even if its file name is empty. The caller checks
            // the name before joining it to a folder.
            return TrimmedText(temp->GetChildValue("file"));
        }
    }
    return std::string();
}

// Points the series' 3D measurements at the scout's new GUID when they
// referred to the scout as it came from the file; otherwise empties them.
void RepointMeasurements(const tXmlTreeNodePtr& info, const std::string& fileScoutGuid, const std::string& newGuid)
{
    tXmlTreeNodePtr measurements = info->GetChild("measurements_3d");
    std::string scout;
    if (measurements.Get()) {
        scout = measurements->GetChildValue("scout_image_guid");
        // Blanks are removed before the comparison, so a padded GUID in the file still matches.
        scout.erase(std::remove(scout.begin(), scout.end(), ' '), scout.end());
    }
    if (measurements.Get() && !scout.empty() && scout == fileScoutGuid) {
        tXmlTreeNodePtr& guid = measurements->GetOrAddChild("scout_image_guid");
        guid->SetText(newGuid);
        return;
    }
    // Measurements tied to another scout, or to none, are dropped as a whole. A new node with an
    // empty scout GUID takes their place, also for a series that had no measurements.
    if (measurements.Get()) {
        info->RemoveNode(measurements);
    }
    tXmlTreeNodePtr& fresh = info->GetOrAddChild("measurements_3d");
    fresh->GetOrAddChild("scout_image_guid")->SetText("");
}

}  // namespace

// Imports the files chosen in the tomography dialog as series of one new tomography study. Records
// are sorted, each run with the same series number is loaded completely, turned into a series and
// offered to OnAddSeries, and its GUID is noted in the study. The study itself is handed over
// last, and only if at least one series was accepted.
TVTImportStatus TRQFileManager::ImportVTFiles()
{
    if (!ImportFiles.empty()) {
        // The sort is stable, so records of one series stay in the order the dialog gave them.
        // That order later becomes the image positions.
        std::stable_sort(ImportFiles.begin(), ImportFiles.end(), CompareImportFileInfo);
    }
    TVTImportStatus status;
    const std::string studyGuid = StudyGuidText(Study);
    CSafePtr<CVTStudy> vtStudy;
    const int selected = static_cast<int>(
        std::count_if(ImportFiles.begin(), ImportFiles.end(), [](const TRQImportFileInfo& f) { return f.Selected; }));
    {
        TBusyRun run(*this, 3 * selected);
        std::size_t i = 0;
        while (i < ImportFiles.size()) {
            if (i == 0) {
                vtStudy = CSafePtr<CVTStudy>(new CVTStudy(CGuid(0)));
            }
            std::list<TImagePtr> images;
            tXmlTreeNodePtr seriesXml;
            bool allLoaded = true;
            const TRQImportFileInfo first = ImportFiles[i];
            const int number = first.SeriesNumber;
            const TRQImageType type = first.ImageType;
            // Consumes one run of records with the same series number and moves i past it,
            // including the records that are not selected. Type, folder and the Single flag of the
            // series come from the first record of the run.
            while (i < ImportFiles.size() && ImportFiles[i].SeriesNumber == number) {
                const TRQImportFileInfo& record = ImportFiles[i];
                if (record.Selected) {
                    const std::string path = record.Folder + record.FileName;
                    TImagePtr image;
                    // Without a study, or with a name that is not one plain
                    // component, nothing is opened.
                    const bool loaded = record.FileName.empty() ||
                                        (Study.Get() && IsSafeFileName(record.FileName) && LoadFile(path, image, true));
                    if (loaded) {
                        // After the first failure in a series no further images are kept, but the
                        // remaining files are still tried so that NotOpenedFiles names each one
                        // that cannot be opened.
                        if (allLoaded) {
                            images.push_back(image);
                            if (image.Get()) {
                                // Read anew for each image, so the series description comes from
                                // the last image in the run.
                                seriesXml.Release();
                                GetExportedCurrentSeries(image->info, seriesXml);
                                if (Ev.OnImageLoaded) {
                                    Ev.OnImageLoaded(this, path, image);
                                }
                            }
                        }
                        ProgressStep(1);
                    } else {
                        status.NotOpenedFiles.push_back(path);
                        allLoaded = false;
                        ProgressStep(1);
                    }
                }
                ++i;
            }
            // A series is imported whole or not at all: one unreadable file makes the entire
            // series count as failed.
            if (!allLoaded) {
                status.CountFailed(type);
                continue;
            }
            // None of the records in this run was selected, so it counts neither as imported nor
            // as failed.
            if (images.empty()) {
                continue;
            }
            TSeriesPtr series = CreateEmptyImageSeries(type, studyGuid, static_cast<int>(images.size()));
            const std::string ownGuid = series->GetGuid().GetString();
            bool dateTaken = false;
            if (seriesXml.Get()) {
                // The exported series XML, with this series' own GUID, the
                // current study and a fresh DICOM UID.
                AdoptExportedSeriesXml(series, seriesXml, studyGuid);
                dateTaken = true;
            }
            series->SetInfoValue("vt_study_guid", vtStudy->GetGuid().GetString());
            SetSeriesCreator(series->GetInfo(), kCreatorImport);
            std::string scoutName;
            unsigned position = 0;
            for (const TImagePtr& image : images) {
                if (image.Get()) {
                    // Without an exported description, the first image with both a date and a time
                    // dates the series. An adopted description already brings its own, so
                    // dateTaken is then true from the start.
                    if (!dateTaken) {
                        std::string date, time, kind;
                        GetImageDateTime(image->info, date, time, kind);
                        if (!date.empty() && !time.empty()) {
                            SetSeriesDateTime(series->GetInfo(), date, time, "");
                            dateTaken = true;
                        }
                    }
                    if (scoutName.empty()) {
                        // Must be read before DeleteExportedImagesXml below, because the name lies
                        // in the export description of the image.
                        scoutName = SliceScoutName(image);
                    }
                    SetNewImageGuid(image);
                    SetImageModality(image->info, type);
                    DeleteExportedImagesXml(image->info);
                }
                // Null images are placed as well, so position keeps step with the list and later
                // images do not move forward.
                series->ReplaceImage(image, position++);
            }
            if (type == rqitProjection) {
                FillMissingSeriesImages(series);
            }
            MakeSeriesThumbnail(series);
            // A scout name is one plain file name in the series' folder.
            if (type == rqitReconstruction && !first.Single && !scoutName.empty() && IsSafeFileName(scoutName)) {
                TImagePtr scout = TryLoadImportImage(first.Folder + scoutName);
                if (scout.Get() && scout->info.Get()) {
                    try {
                        // The scout's GUID from the file is needed to recognise measurements that
                        // refer to it, so it is read before SetNewImageGuid replaces it.
                        const std::string fileGuid = GetImageGuid(scout);
                        // Holds a panorama GUID only if a panorama series was already accepted in
                        // an earlier pass of this loop.
                        const std::string panorama = vtStudy->GetPanoramaSeriesGuid().GetString();
                        SetNewImageGuid(scout);
                        DeleteExportedImagesXml(scout->info);
                        const std::string newGuid = GetImageGuid(scout);
                        series->SetTempImage(scout, CGuid(newGuid));
                        SetSliceScoutImageGuids(series->GetInfo(), newGuid, panorama);
                        RepointMeasurements(series->GetInfo(), fileGuid, newGuid);
                    } catch (...) {
                    }
                }
            }
            bool added = false;
            if (Ev.OnAddSeries) {
                TStudyPtr study = Study;
                Ev.OnAddSeries(this, series, study, added);
            }
            // GUIDs are noted only for series the handler accepted, so the study does not refer to
            // a rejected one. Single-frame projections and reconstructions go into lists of their
            // own.
            if (added) {
                const CGuid guid(ownGuid);
                if (type == rqitPanorama) {
                    vtStudy->SetPanoramaSeriesGuid(guid);
                } else if (type == rqitProjection) {
                    if (first.Single) {
                        vtStudy->AddSingleFrameProjectionSeriesGuid(guid);
                    } else {
                        vtStudy->SetProjectionSeriesGuid(guid);
                    }
                } else if (type == rqitReconstruction) {
                    if (first.Single) {
                        vtStudy->AddSingleFrameReconstructionSeriesGuid(guid);
                    } else {
                        vtStudy->AddReconstructionSeriesGuid(guid);
                    }
                }
                status.CountImported(type);
            } else {
                status.CountFailed(type);
            }
            // Together with the one step per file during loading this makes three per file: a
            // series of 4 files takes 4 steps while loading and 8 here, its share of 3 * 4 = 12.
            ProgressStep(2 * static_cast<int>(images.size()));
        }
    }
    // The busy run has ended by now. If the study is not saved, or no handler is set, an error is
    // reported, but the returned status still counts the series that were added before.
    if (status.AnyImported()) {
        bool saved = false;
        if (Ev.OnAddVTStudy) {
            Ev.OnAddVTStudy(this, vtStudy, saved);
        }
        if (!saved) {
            TRQError error(Translate("VT study could not be added to database."), 2, "TRQFileManager", "ImportVTFiles",
                           "", false);
            ReportError(error);
        }
    }
    return status;
}

// Lists only the counts above zero, imported ones before failed ones. silent holds back just the
// message for a run without failures; a partial or failed import is shown in any case, along with
// the files that could not be opened.
void TRQFileManager::ShowVTImportSummary(const TVTImportStatus& status, bool silent)
{
    std::string counts;
    const std::pair<int, const char*> lines[] = {
        {status.PanImported, "Imported %d panorama image(s)."},
        {status.ProjImported, "Imported %d VT projection series."},
        {status.RecoImported, "Imported %d VT reconstruction series."},
        {status.PanFailed, "%d panorama image(s) could not be imported."},
        {status.ProjFailed, "%d VT projection series could not be imported."},
        {status.RecoFailed, "%d VT reconstruction series could not be imported."},
    };
    for (const auto& [count, text] : lines) {
        if (count > 0) {
            counts += "\r\n" + TranslateImportText((text), {std::to_string(count)});
        }
    }
    const std::string files = FilesText(status.NotOpenedFiles);
    if (status.NoneFailed()) {
        if (!silent) {
            Ask(Translate("Import was completed successfully.") + counts, mtInformation, ButtonBit(mbOK));
        }
    } else if (status.AnyImported()) {
        Ask(Translate("Import was completed only partially.") + counts + files, mtWarning, ButtonBit(mbOK));
    } else {
        Ask(Translate("Import failed and no images were added to database.") + files, mtWarning, ButtonBit(mbOK));
    }
}
