/*
 * Fetches a patient's images from another program over VDDS and turns each into an image series
 * handed to the owner through OnSeriesImported. GetPatientImages drives the run: it asks for
 * descriptions, drops images whose id is already stored in an existing series, asks for the paths
 * of the rest, and gives each to ImportImage, which picks the 2D or the volume path by type
 * number. Both end in AddImportedSeries, which stores the source and image id that the next run
 * compares. Failures go out through OnError, summaries through ShowInformation.
 */
#include "bridges/AmbrionConnection.h"

#include "bridges/CBCTImportRules.h"
#include "database/ExportedImages.h"
#include "database/Patient.h"
#include "database/SeriesFunctions.h"
#include "database/Study.h"
#include "dicom/DcmXmlInfo.h"
#include "dicomconv/DcmDataUtils.h"
#include "exchange/FileManager.h"
#include "exchange/ImportTypes.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/ImageInfo.h"
#include "metadata/SeriesInfo.h"
#include "metadata/TempData.h"
#include "settings/Translator.h"

#include <filesystem>
#include <sys/stat.h>

namespace {

constexpr TRQSeriesCreator kCreatorImport = static_cast<TRQSeriesCreator>(7);
constexpr TRQCaptureSource kReceivedFromImport = static_cast<TRQCaptureSource>(11);
// Warnings are used for temporary files that could not be deleted, errors for the other failures,
// so a failed clean-up does not read as a failed import.
constexpr std::uint8_t kWarning = 1;
constexpr std::uint8_t kError = 2;

bool IsFolder(const std::string& path)
{
    // With the error code overload, a path that cannot be examined counts as no folder instead of
    // throwing.
    std::error_code ec;
    return !path.empty() && std::filesystem::is_directory(path, ec);
}

bool IsFile(const std::string& path)
{
    // stat follows links, so a link to a regular file passes this test; folders, devices and
    // missing paths do not.
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The translated line with the count in place of its "%d".
std::string CountLine(const char* format, int count)
{
    // The count is put in by text replacement, not by printf, so other percent signs in a
    // translation do no harm. With 3, "%d image(s) could not be imported." becomes "3 image(s)
    // could not be imported."; a translation without "%d" is returned without the count.
    std::string text = Translate(format);
    const std::size_t at = text.find("%d");
    if (at != std::string::npos) text.replace(at, 2, std::to_string(count));
    return text;
}

std::string TrimmedLines(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    // Blank text has to leave here, because substr would throw for a start of npos. Line breaks
    // between the first and last visible characters are kept.
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

TRQAmbrionConnection::TRQAmbrionConnection(std::string mmiFolder, std::string tempRoot)
    : VddsClient(std::move(mmiFolder), std::move(tempRoot))
{
}

TRQAmbrionConnection::~TRQAmbrionConnection() = default;

void TRQAmbrionConnection::DoError(TRQError error)
{
    // Without a handler the error is dropped, and callers still learn of the failure from their
    // own return values or flow.
    if (OnError) OnError(this, error);
}

void TRQAmbrionConnection::Fail(const std::string& message, std::uint8_t type, const std::string& function,
                                const std::string& details)
{
    DoError(TRQError(message, type, Component, function, details, false));
}

// Takes the untranslated text and translates it here; text that is already translated goes to
// ShowInformation directly, as the closing summary does.
void TRQAmbrionConnection::Inform(const std::string& text)
{
    if (ShowInformation) ShowInformation(Translate(text));
}

TRQError TRQAmbrionConnection::MakeResultError(const TRQResult& result, const std::string& message,
                                               const std::string& function)
{
    return TRQError(message, kError, Component, function, ResultToText(result), false);
}

// Flattens a result and its earlier results into one text, the last stored earlier result first.
// Message A with detail d and earlier results P1 and P2 gives the lines A, d indented by two
// spaces, P2, P1. Earlier results go through the same method, so their own details and
// predecessors follow them.
std::string TRQAmbrionConnection::ResultToText(const TRQResult& result)
{
    std::string text = result.Message;
    for (const std::string& line : result.Details) text += "\r\n  " + line;
    for (auto it = result.PreviousResults.rbegin(); it != result.PreviousResults.rend(); ++it)
        text += "\r\n" + ResultToText(*it);
    return text;
}

bool TRQAmbrionConnection::IsImageAlreadyImported(const std::string& imageId,
                                                  const std::list<CSafePtr<CImageSeries>>& series)
{
    for (const CSafePtr<CImageSeries>& one : series) {
        // The try stands inside the loop so that one unreadable series does not end the search
        // through the others.
        try {
            if (!one.Get()) continue;
            const CSafePtr<CXmlTreeNode> info = one->GetInfo();
            if (!info.Get()) continue;
            std::string sourceId, id;
            GetSeriesVddsInfo(info, sourceId, id);
            // Both parts must match, because ids are given by the source program and two sources
            // may use the same one.
            if (sourceId == IpsName && id == imageId) return true;
        } catch (...) {
            // A series whose XML cannot be read is passed over.
        }
    }
    return false;
}

// A missing patient returns false without an error; a result code other than 0 is reported through
// OnError as well.
bool TRQAmbrionConnection::SendPatientInfo(const CSafePtr<CPatient>& patient)
{
    if (!patient.Get()) return false;
    const TRQResult result = VddsClient.SendPatientInfo(IpsName, *patient);
    if (result.Code == 0) return true;
    DoError(MakeResultError(result, "Patient information could not be sent.", "SendPatientInfo"));
    return false;
}

void TRQAmbrionConnection::GetPatientImages(const CSafePtr<CPatient>& patient, const CSafePtr<CStudy>& study)
{
    const char* const function = "GetPatientImages";
    if (!patient.Get()) return;
    TRQVDDSImageInfoVector received;
    TRQResult result = VddsClient.RetrieveImageInfos(IpsName, received, *patient);
    if (result.Code != 0) {
        DoError(MakeResultError(result, "Image information could not be retrieved.", function));
        return;
    }
    if (received.empty()) {
        Inform("No images were found for this patient.");
        return;
    }
    std::list<CSafePtr<CImageSeries>> existing;
    // Stays false if there is no handler or the handler does not set it. The import then stops,
    // since without the existing series already imported images could not be told from new ones.
    bool ok = false;
    if (OnGetImageSeries) OnGetImageSeries(this, existing, patient, ok);
    if (!ok) {
        Fail("Existing image series could not be read.", kError, function);
        return;
    }
    // These are copies, so clearing a path in one of them later leaves the entry in received as it
    // was.
    TRQVDDSImageInfoVector fresh;
    for (const TRQVDDSImageInfo& info : received)
        if (!IsImageAlreadyImported(info.MmoId, existing)) fresh.push_back(info);
    if (fresh.empty()) {
        Inform("All images for this patient have already been imported.");
        return;
    }
    int imported = 0, failed = 0;
    result = VddsClient.RetrieveImagePaths(IpsName, fresh);
    if (result.Code == 0) {
        for (TRQVDDSImageInfo& info : fresh) {
            // An image for which no path came back is passed over and counts neither as imported
            // nor as failed.
            if (info.ImageData.empty()) continue;
            if (ImportImage(info, patient, study)) ++imported;
            else ++failed;
        }
    } else {
        DoError(MakeResultError(result, "Image paths could not be retrieved.", function));
    }
    // The received files go, those of the descriptions and those of the
    // answered paths.
    if (!VddsClient.DeleteImageFiles(received) || !VddsClient.DeleteImageFiles(fresh))
        Fail("Failed to delete temporary file or folder.", kWarning, function);
    // Each line brings its own leading line break, and TrimmedLines takes off the first. With 2
    // imported and 1 failed two lines are shown, with only failures a single one.
    std::string text;
    if (imported > 0) text += "\r\n" + CountLine("%d image(s) were successfully imported.", imported);
    if (failed > 0) text += "\r\n" + CountLine("%d image(s) could not be imported.", failed);
    if (imported > 0 || failed > 0) {
        if (ShowInformation) ShowInformation(TrimmedLines(text));
    } else {
        Inform("All images for this patient have already been imported, that were available for import.");
    }
}

// Imports one received image by its type number: 3 becomes a panorama, 4 and 29 a cephalogram, and
// 31 is a volume if its path is a folder, otherwise a 2D image that keeps its own modality. An
// unknown type is reported and counts as failed, but its file is still deleted.
bool TRQAmbrionConnection::ImportImage(TRQVDDSImageInfo& info, const CSafePtr<CPatient>& patient,
                                       const CSafePtr<CStudy>& study)
{
    const std::string path = info.ImageData;
    const std::string& id = info.MmoId;
    bool imported = false;
    switch (info.TypeNr) {
    case 31:
        // A volume folder, or a single file; its data goes with the closing
        // clean-up of the retrieval.
        if (IsFolder(path)) return Import3DImage(path, id, patient, study);
        return Import2DImage(path, id, patient, study, 0);
    case 3:
        imported = Import2DImage(path, id, patient, study, rqitPanorama);
        break;
    case 4:
    case 29:
        imported = Import2DImage(path, id, patient, study, rqitCephalo);
        break;
    default:
        Fail("Unknown image type.", kError, "ImportImage", "Type=" + std::to_string(info.TypeNr));
        imported = false;
        break;
    }
    // On success the path is emptied so that the entry no longer names a file that is gone. If
    // deletion fails, the path stays in the entry for the clean-up at the end of GetPatientImages.
    if (VddsClient.DeleteTempFile(path))
        info.ImageData.clear();
    else
        Fail("Failed to delete temporary file or folder.", kWarning, "ImportImage", path);
    return imported;
}

bool TRQAmbrionConnection::Import3DImage(const std::string& folder, const std::string& imageId,
                                         const CSafePtr<CPatient>& patient, const CSafePtr<CStudy>& study)
{
    TCBCTImportResult volume;
    if (!ImportCBCTFolder(folder, volume)) {
        Fail(volume.Message, kError, "Import3DImage", volume.Details);
        return false;
    }
    // A volume without DICOM data gives an empty module, which AddImportedSeries takes as nothing
    // to complete.
    const std::string module =
        volume.DicomData.Get() ? volume.DicomData->GetModulesXml("General Series Module", false) : std::string();
    return AddImportedSeries(volume.Volume, volume.SeriesXml, module, imageId, true, patient, study);
}

// forcedType sets the modality of the image; 0 means that the image's own modality is kept if it
// has one.
bool TRQAmbrionConnection::Import2DImage(const std::string& file, const std::string& imageId,
                                         const CSafePtr<CPatient>& patient, const CSafePtr<CStudy>& study,
                                         int forcedType)
{
    const char* const function = "Import2DImage";
    if (!IsFile(file)) {
        Fail("No files were found.", kError, function, file);
        return false;
    }
    // A link or any other kind of file is not loaded; a loader exception
    // counts as not loaded.
    CSafePtr<CImage> image = TryLoadImportImage(file);
    if (!image.Get() || !image->info.Get()) {
        Fail("Image could not be loaded.", kError, function, file);
        return false;
    }
    TDcmDataUtils& utils = *GetDefaultDcmDataUtils();
    std::string module;
    if (utils.HasImageDicomData(image->info)) {
        std::string data, overrideData, originalData;
        utils.GetImageDicomData(data, image->info);
        const bool hasOverride = utils.GetImageDicomOverrideData(overrideData, image->info);
        const bool hasOriginal = utils.GetImageDicomOriginalData(originalData, image->info);
        // The DICOM texts are read into strings before this call, because it empties the info they
        // come from. Only they are put back, so other values that the file brought in its info do
        // not get into the new image.
        image->info->ClearContent();
        utils.SetImageDicomData(data, image->info);
        if (hasOverride) utils.SetImageDicomOverrideData(overrideData, image->info);
        // An image without stored original data takes its current data as the original.
        utils.SetImageDicomOriginalData(hasOriginal ? originalData : data, image->info);
        utils.DicomDataToImage(image);
        module = TDcmXmlInfo(data).GetModulesXml("General Series Module", false);
    }
    SetNewImageGuid(image);
    if (forcedType == 0) {
        // Only an image of unknown modality becomes a photo here; a modality that came with the
        // file or its DICOM data stays.
        if (GetImageModality(image->info) == rqitUnknown) SetImageModality(image->info, rqitPhoto);
    } else {
        SetImageModality(image->info, static_cast<TRQImageType>(forcedType));
    }
    tXmlTreeNodePtr carried;
    // The exported series has to be taken out before the next call removes the export block from
    // the image's info.
    GetExportedCurrentSeries(image->info, carried);
    DeleteExportedImagesXml(image->info);
    return AddImportedSeries(image, carried, module, imageId, false, patient, study);
}

bool TRQAmbrionConnection::AddImportedSeries(const CSafePtr<CImage>& image, const CSafePtr<CXmlTreeNode>& carriedSeries,
                                             const std::string& seriesModule, const std::string& imageId, bool ok,
                                             const CSafePtr<CPatient>& patient, const CSafePtr<CStudy>& study)
{
    // Without an owner to keep it, the series would be lost while the import
    // counted as done.
    if (!OnSeriesImported || !image.Get()) return false;
    // Without a study the series is created with an empty study GUID.
    const std::string studyGuid = study.Get() ? study->GetGuid().GetString() : std::string();
    CSafePtr<CImageSeries> series = CreateImageSeries(studyGuid, image);
    if (!series.Get()) return false;
    const CSafePtr<CXmlTreeNode>& info = series->GetInfo();
    if (carriedSeries.Get()) {
        // The carried series' XML with this series' own new GUID, the target
        // study, a new Series Instance UID and the image's modality.
        AdoptExportedSeriesXml(series, carriedSeries, studyGuid);
        SetSeriesModality(info, GetImageModality(image->info));
    }
    // These values are set after the carried XML was adopted, so that they replace whatever
    // creator, source or save state the exported series had.
    SetSeriesCreator(info, kCreatorImport);
    SetSeriesReceivedFrom(info, kReceivedFromImport);
    SetSeriesSaveStatus(info, static_cast<TRQSaveStatus>(0));
    SetSeriesReadOnly(info, false);
    // IsImageAlreadyImported looks for this pair. Without it, the next retrieval would take the
    // same image for a new one and import it again.
    SetSeriesVddsInfo(info, IpsName, imageId);
    if (!seriesModule.empty()) CompleteSeriesDicomModule(seriesModule, series);
    // The series is complete at this point, so the handler gets it with its final XML. The value
    // returned is the same ok variable that the handler was called with.
    OnSeriesImported(this, ok, patient, study, series);
    return ok;
}
