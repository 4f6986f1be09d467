// The form manager's answers to the forms' export, import and storage
// requests: the raw-data export of a series with its slice-scout images,
// single exports through the file manager, imports, the insertion of a new
// series with its instant export, and the storage front end's destination
// and sending.

#include "shell/RQFormManager.h"

#include <exception>
#include <filesystem>

#include "database/Patient.h"
#include "database/Study.h"
#include "image/Image.h"
#include "image/ImageFormatContainer.h"
#include "image/ImageSeries.h"
#include "metadata/ImageDataOperations.h"
#include "metadata/ImageEnums.h"
#include "metadata/ImageInfo.h"
#include "metadata/SeriesInfo.h"
#include "metadata/TempData.h"
#include "metadata/XmlFields.h"
#include "settings/Translator.h"
#include "database/LiteRecordBuilders.h"

namespace {

// The operation name given with the errors reported by the raw-data export.
const char* const kRawExport = "FormRequestSeriesRawDataExport";

// The name without its extension + "_scout.png", in the same folder.
std::string ScoutFileName(const std::string& fileName)
{
    // Only the last extension is removed: "out/scan.1.dcm" becomes "out/scan.1_scout.png".
    std::filesystem::path path(fileName);
    path.replace_extension();
    return path.string() + "_scout.png";
}

// Replaces the content of the image's exported_images element with the
// index node's content.
void CopyExportIndex(const CSafePtr<CXmlTreeNode>& index, const CSafePtr<CImage>& image)
{
    // An image without info gets an empty "image" node, so the callers can rely on info being set
    // afterwards.
    if (!image->info.Get()) {
        image->info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image"));
    }
    tXmlTreeNodePtr& target = image->info->GetOrAddChild("exported_images");
    // With no index node the element is still created, but what it already held is kept.
    if (index.Get()) {
        target->ParseXml(index->GetXml(), false);
    }
}

bool SameGuidText(const std::string& a, const std::string& b) { return GuidTextEqual(a, b); }

}  // namespace

// Exports one file per image, with files[i] belonging to the i-th exportable image. The images
// come from an open form that shows the series or, if there is none, from the database. The steps
// are: find the source, list the images, find a slice-scout image, check the file count, then
// export. The result is true only if no image failed and the progress was not stopped.
void TRQFormManager::FormRequestSeriesRawDataExport(IRQDocumentForm* sender, const std::string& seriesGuid, bool& ok,
                                                    TRQExportParams& params, const CSafePtr<CXmlTreeNode>& index,
                                                    const std::vector<std::string>& files,
                                                    const CSafePtr<CStudy>& study, const CSafePtr<CPatient>& patient)
{
    (void)sender;
    // The early returns below rely on this; ok turns true only just before the export loop.
    ok = false;
    IRQFileManager* fileManager = Exports.FileManager;
    if (!fileManager) {
        return;
    }
    IRQDocumentForm* form = nullptr;
    // The first form showing the series wins. Without an area the loop does not run and the
    // database path is taken.
    for (int i = 0; Area && i < Area->GetChildCount(); ++i) {
        IRQDocumentForm* child = Area->GetChildForm(i);
        if (child && GetFormKind(child) != rqfkNone && child->ShowsItem(seriesGuid)) {
            form = child;
            break;
        }
    }

    CSafePtr<CImageSeries> series;
    // The images held for the export; a database series holds none: its
    // images are loaded one at a time (by index) while they are exported.
    std::vector<CSafePtr<CImage>> images;
    // Positions in the database series of the images that could be read. If image 2 of five is
    // unreadable, this holds 0, 1, 3 and 4, and four file names are expected.
    std::vector<unsigned> indices;
    CSafePtr<CImage> scout;
    // May be null when a form supplies the images; only the database path below insists on it.
    TRQDatabaseInterface* database = Exports.GetDatabase ? Exports.GetDatabase() : nullptr;
    // A loaded database image: orientation applied, temporary data removed.
    auto loadDatabaseImage = [&](unsigned i) {
        // Loading may throw, so the callers run this inside a try block. An image marked as
        // non-existing comes back null, like one that is missing.
        CSafePtr<CImage> image = series->GetImage(i);
        if (image.Get() && image->info.Get() && IsNonExistingImage(image->info)) {
            image.Reset();
        }
        if (image.Get()) {
            RemoveAllTempData(image->info);
            ApplyStoredImageOrientation(image);
        }
        return image;
    };
    // Called after each load so that the images of a long series do not pile up in memory. It does
    // nothing without a database or a series.
    auto releaseDatabaseImages = [&] {
        if (database && series.Get()) {
            database->ReleaseImages(series);
        }
    };

    if (form) {
        series = form->GetSeriesByGuid(seriesGuid);
        if (!series.Get()) {
            ReportError(kRawExport, "Export failed. Attemp to export a series that doesn't exist.", "");
            return;
        }
        if (!form->PrepareImagesForExport(series, images)) {
            ReportError(kRawExport, "Export failed. Images could not be prepared for exporting.", "");
            return;
        }
        if (GetFormKind(form) == rqfkRecoSeries) {
            CSafePtr<CImage> data = form->GetSliceScoutImage();
            if (data.Get()) {
                // The clone keeps the export data written to the scout further down out of the
                // form's own image.
                scout = data->Clone();
            }
        }
    } else {
        // Unlike the form path, a series that cannot be found here ends the request without an
        // error report; the caller sees only ok as false.
        if (!database || !database->GetSeriesByGuid(seriesGuid, series) || !series.Get()) {
            return;
        }
        unsigned firstFrames = 0;
        const unsigned count = series->GetImageCount();
        // This pass only finds out which images are readable; the export loop loads them again. It
        // has to come first because the count must be known before the file names are checked.
        for (unsigned i = 0; i < count; ++i) {
            try {
                CSafePtr<CImage> image = loadDatabaseImage(i);
                if (image.Get()) {
                    // The frame count is taken from the first readable image, which need not be
                    // the image at index 0.
                    if (indices.empty()) {
                        firstFrames = image->frameCount;
                    }
                    indices.push_back(i);
                }
            } catch (...) {
                // An image that cannot be read is left out.
            }
            releaseDatabaseImages();
        }
        // A scout is looked for only if the series is a reconstruction, its first readable image
        // has more than one frame, and the source image named in its info is the panorama given
        // for its study. If any of these fails, the images are exported without a scout.
        if (GetSeriesModality(series->GetInfo()) == rqitReconstruction && !indices.empty() && firstFrames > 1) {
            const std::string panorama = Exports.GetPanoramaGuid
                                             ? Exports.GetPanoramaGuid(series->GetInfoValue("vt_study_guid"))
                                             : std::string();
            std::string scoutGuid, sourceGuid;
            if (!panorama.empty() && GetSliceScoutImageGuids(series->GetInfo(), scoutGuid, sourceGuid) &&
                SameGuidText(sourceGuid, panorama)) {
                // The search compares the guids in the image infos first and loads only a matching
                // image. It stops at the first scout obtained; an entry that throws is passed
                // over.
                for (unsigned i = 0; i < series->GetImageCount() && !scout.Get(); ++i) {
                    try {
                        if (SameGuidText(GetImageGuid(series->GetImageInfo(i)), scoutGuid)) {
                            CSafePtr<CImage> found = series->GetImage(i);
                            // The clone is needed because the series' images are released right
                            // after the search, while the scout is used throughout the export.
                            scout = found.Get() ? found->Clone() : found;
                        }
                    } catch (...) {
                    }
                }
                releaseDatabaseImages();
            }
        }
    }

    const std::size_t total = form ? images.size() : indices.size();
    if (total == 0) {
        return;
    }
    // Names and images are paired by position, so a differing count would put images under the
    // wrong names. The report gives the images first: "4<>5" means four images and five names.
    if (files.size() != total) {
        ReportError(kRawExport, "Export failed. Image count is not what it was expected to be.",
                    std::to_string(total) + "<>" + std::to_string(files.size()));
        return;
    }

    IRQWorkProgress* progress = Exports.Progress;
    // From here to End there is no return, so a started progress is also ended; failures leave the
    // loop through ok instead.
    if (progress) {
        progress->Start(Translate("Exporting images..."), static_cast<int>(total));
    }
    ok = true;
    for (std::size_t i = 0; ok && i < total; ++i) {
        // Tells the catch block on which side of the export call an exception arose.
        bool exportReturned = false;
        try {
            CSafePtr<CImage> image = form ? images[i] : loadDatabaseImage(indices[i]);
            if (!image.Get()) {
                // Caught below in this same pass, where it ends the export with ok false. This
                // happens if an image that was readable in the first pass no longer is.
                throw std::runtime_error("The image could not be loaded.");
            }
            // Must come before the scout entry is added, since parsing a given index replaces the
            // element's content and would wipe the entry out.
            CopyExportIndex(index, image);
            const std::string scoutFile = ScoutFileName(files[i]);
            // The entry names the scout file before that file exists, so that the info handed to
            // Export already refers to it. Only the file name is stored, without its folder, as
            // the scout lies beside the exported image.
            if (scout.Get()) {
                tXmlTreeNodePtr& exported = image->info->GetOrAddChild("exported_images");
                tXmlTreeNodePtr& current = exported->GetOrAddChild("current_series");
                current->EnsureChildList();
                CSafePtr<CXmlTreeNode> entry(new CXmlTreeNode("temp_image"));
                entry->AttributeValueRef("modality") = "VT_slicescout";
                xmlfields::WriteAttr(entry, "file", std::filesystem::path(scoutFile).filename().string());
                entry->SetModified(true);
                current->AddChildNode(entry);
            }
            ok = fileManager->Export(files[i], params, patient, study, series, image);
            exportReturned = true;
            if (ok && scout.Get()) {
                // The scout takes over the image's exported_images content as it stands after the
                // export, including the entry for the scout itself. This is repeated for each
                // image, as each has its own scout file.
                tXmlTreeNodePtr& target = scout->info->GetOrAddChild("exported_images");
                target->ParseXml(image->info->GetOrAddChild("exported_images")->GetXml(), false);
                // An assigned SaveImageFile replaces the direct save; it does not run in addition
                // to it.
                if (Exports.SaveImageFile) {
                    Exports.SaveImageFile(scoutFile, scout);
                } else {
                    CImageFormatContainer().Save(scoutFile.c_str(), scout, nullptr, -1, false);
                }
            }
        } catch (...) {
            // A failure after the export (the slice-scout file) ends only this
            // image's work; one before it means the image was not exported.
            if (!exportReturned) {
                ok = false;
            }
        }
        // Runs after a failed image as well, because the catch above does not leave the loop body.
        // Images held by a form are not released here.
        if (!form) {
            releaseDatabaseImages();
        }
        // The position in the caller's params moves on for a failed image too, so it counts images
        // tried.
        ++params.ProgressPosition;
        if (params.OnProgress) {
            // The handler gets a copy, so its changes to the parameters do not affect the images
            // still to come.
            TRQExportParams copy = params;
            params.OnProgress(copy);
        }
        // A false from Step stops the export and makes the whole result false, even after the last
        // image. Files already written stay in place.
        if (progress && !progress->Step(static_cast<int>(i + 1))) {
            ok = false;
        }
    }
    if (progress) {
        progress->End();
    }
}

void TRQFormManager::FormExportImage(IRQDocumentForm* sender, const std::string& fileName, bool& ok,
                                     const TRQExportParams& params, const CSafePtr<CImage>& image,
                                     const CSafePtr<CImageSeries>& series, const CSafePtr<CStudy>& study,
                                     const CSafePtr<CPatient>& patient)
{
    (void)sender;
    ok = Exports.FileManager && Exports.FileManager->Export(fileName, params, patient, study, series, image);
}

void TRQFormManager::FormExportImageWithDialog(IRQDocumentForm* sender, int options, bool& ok,
                                               const CSafePtr<CImage>& image, const CSafePtr<CImageSeries>& series,
                                               const CSafePtr<CStudy>& study, const CSafePtr<CPatient>& patient)
{
    (void)sender;
    ok = false;
    IRQFileManager* fileManager = Exports.FileManager;
    if (!fileManager) {
        return;
    }
    // The file manager must know the patient, study and window image before its dialog opens. The
    // window image comes from the active image form, which need not be the sender.
    fileManager->SetPatient(Exports.GetActivePatient ? Exports.GetActivePatient() : CSafePtr<CPatient>());
    fileManager->SetStudy(Exports.GetActiveStudy ? Exports.GetActiveStudy() : CSafePtr<CStudy>());
    IRQDocumentForm* active = GetActiveImageForm();
    fileManager->SetWindowImage(active ? active->GetFormImage() : CSafePtr<CImage>());
    fileManager->SetTeethNumbers(ShowTeethNumbers);
    ok = fileManager->ExportWithDialog(options, image, series, study, patient);
    // Done whether or not the export succeeded, so the file manager does not hold on to the
    // patient set above.
    fileManager->ReleasePatient();
}

void TRQFormManager::FormSelectExportFile(IRQDocumentForm* sender, TRQExportParams& params, bool& ok)
{
    (void)sender;
    ok = Exports.FileManager && Exports.FileManager->SelectExportFile(params);
    // The area is updated after a cancelled selection too, not only when a file was chosen.
    if (Exports.FileManager && Area) {
        Area->Update();
    }
}

// Maps an image type to its own single bit, from 0x04 for a panorama to 0x80 for a reconstruction;
// a type not listed gives 0, so no bit is set for it.
int TRQFormManager::ImportOptionsOfType(int imageType)
{
    switch (imageType) {
    case rqitPanorama:
        return 0x04;
    case rqitCephalo:
        return 0x08;
    case rqitIntra:
        return 0x10;
    case rqitPhoto:
        return 0x20;
    case rqitProjection:
        return 0x40;
    case rqitReconstruction:
        return 0x80;
    default:
        return 0;
    }
}

void TRQFormManager::FormImportImage(IRQDocumentForm* sender, int imageType, bool& imported,
                                     const CSafePtr<CImageSeries>& series)
{
    (void)sender;
    imported = false;
    IRQFileManager* fileManager = Exports.FileManager;
    if (!fileManager) {
        return;
    }
    // Both are fetched once before the dialog, so the image is stored and the study date updated
    // for the same patient and study the import started with, even if the active ones change
    // meanwhile.
    const CSafePtr<CPatient> patient = Exports.GetActivePatient ? Exports.GetActivePatient() : CSafePtr<CPatient>();
    const CSafePtr<CStudy> study = Exports.GetActiveStudy ? Exports.GetActiveStudy() : CSafePtr<CStudy>();
    fileManager->SetPatient(patient);
    fileManager->SetStudy(study);
    if (!fileManager->ImportWithDialog(ImportOptionsOfType(imageType), series)) {
        return;
    }
    // The image passed on is the last of the series, at index count - 1; the count check keeps an
    // empty series from being asked for an image it does not have.
    if (Exports.StoreCapturedImage && series.Get() && series->GetImageCount() > 0) {
        CSafePtr<CImage> last = series->GetImage(series->GetImageCount() - 1);
        Exports.StoreCapturedImage(GetSeriesReceivedFrom(series->GetInfo()), patient, last);
    }
    imported = true;
    if (Exports.UpdateStudyDate) {
        Exports.UpdateStudyDate(series, study);
    }
}

// Stores a new series and, where enabled, exports it at once. The result speaks only for the
// insertion: nothing after it changes ok, so a skipped or failed instant export is not seen by the
// caller.
void TRQFormManager::FormInsertSeries(IRQDocumentForm* sender, CSafePtr<CImageSeries>& series, bool& ok,
                                      const CSafePtr<CStudy>& study)
{
    TRQDatabaseInterface* database = Exports.GetDatabase ? Exports.GetDatabase() : nullptr;
    ok = database && database->InsertSeries(series, study);
    if (!ok) {
        return;
    }
    // Refreshed before the stored event, so its handler and the type checks below work with the
    // refreshed series.
    database->RefreshSeries(series);
    if (Exports.SeriesStored) {
        Exports.SeriesStored(series);
    }
    // The update is requested only when the patient is not yet marked as having images; without
    // the query event it is left out entirely.
    if (Exports.PatientHasImages && !Exports.PatientHasImages() && Exports.UpdatePatientHasImages) {
        Exports.UpdatePatientHasImages();
    }

    const TRQImageType type = GetSeriesModality(series->GetInfo());
    const TRQCaptureSource source = GetSeriesReceivedFrom(series->GetInfo());
    IRQDocumentForm* form = FindChildImageForm(sender);
    const unsigned enabled = Exports.InstantExportEnabled ? Exports.InstantExportEnabled() : 0;
    IRQFileManager* fileManager = Exports.FileManager;
    // The enabled mask has one bit per image type, at the position of the type's value: a type of
    // value 3 needs bit 8. Projections and reconstructions are left out whatever the mask says,
    // and so are series that did not come from a capture device. With no event the mask is 0 and
    // nothing is exported.
    if (!fileManager || !form || (enabled & (1u << type)) == 0 || type == rqitProjection ||
        type == rqitReconstruction || !IsCaptureDeviceSource(source)) {
        return;
    }
    TRQQuickExportImageFormInfo info;
    info.Form = form;
    info.SeriesGuids.push_back(GetSeriesGuid(series->GetInfo()));
    fileManager->SetPatient(Exports.GetActivePatient ? Exports.GetActivePatient() : CSafePtr<CPatient>());
    fileManager->SetStudy(Exports.GetActiveStudy ? Exports.GetActiveStudy() : CSafePtr<CStudy>());
    fileManager->QuickExport({info});
    fileManager->ReleasePatient();
}

void TRQFormManager::FormSelectStorageDestination(IRQDocumentForm* sender, bool useDefault, bool& ok)
{
    (void)sender;
    if (!Exports.Storage) {
        ok = false;
        return;
    }
    // With useDefault the selection dialog is skipped and the answer is true at once.
    ok = useDefault || Exports.Storage->SelectDestination(true);
}

void TRQFormManager::FormStoreImages(IRQDocumentForm* sender, const std::string& text, bool& ok, bool toDefault,
                                     const TRQDicomImageList& images)
{
    (void)sender;
    (void)text;
    if (!Exports.Storage) {
        ok = false;
        return;
    }
    // The caller's toDefault picks the destination; the text argument plays no part in the
    // sending.
    ok = toDefault ? Exports.Storage->StoreImagesToDefaultDestination(images) : Exports.Storage->StoreImages(images);
}
