// The container's handlers of the image dialog's series events (opening a
// batch of series with its progress, moving, deleting and restoring series,
// the lock and query events, the tomography study lists) and the thin data
// lookups of the tomography study manager, the save dialog and the image
// dialog's series list.

#include <cmath>

#include "container/HandlerSupport.h"
#include "container/PatientHandlerPorts.h"
#include "dicomconv/DcmDataUtils.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/SeriesInfo.h"
#include "shell/ExportPorts.h"

using namespace containerhandlers;

namespace {

// Connects the image dialog's events to the handlers below, which carry them out through the
// database, the form manager, the study manager and the progress display. Most event lambdas run
// their handler inside Guarded, so an exception ends in DoError instead of the dialog, and result
// then holds whatever was set by that time. Opening a batch goes through begin, a call for each
// series and end, with the counters shared in State. After a successful move or deletion of a
// series, the has-images state, the study status and the status view are refreshed.
std::string SeriesGuidText(const CSafePtr<CImageSeries>& series)
{
    return series.Get() ? series->GetGuid().GetString() : std::string();
}

}  // namespace

// Installs the lambdas on the dialog object that exists now, so a dialog created later needs
// another call. They capture this, which means the container must outlive the last event the
// dialog raises. Several events pass their arguments in another order than the handlers take them,
// so check both signatures when changing either.
void TRQComponentContainer::BindImageDialogEvents()
{
    IRQImageDialog* dialog = ImageDialog.get();
    if (!dialog) {
        return;
    }
    dialog->OnBeginOpen = [this](void*, int count) {
        Guarded(*this, "RQImageDialogBeginOpen", [&] { RQImageDialogBeginOpen(count); });
    };
    dialog->OnSeriesOpen = [this](void*, CSafePtr<CImageSeries> series, CSafePtr<CPatient> patient, bool& result) {
        Guarded(*this, "RQImageDialogSeriesOpen", [&] { RQImageDialogSeriesOpen(series, patient, result); });
    };
    dialog->OnEndOpen = [this](void*) { Guarded(*this, "RQImageDialogEndOpen", [&] { RQImageDialogEndOpen(); }); };
    dialog->OnStoreSeries = [this](void*, CSafePtr<CPatient> patient, CSafePtr<CStudy> study,
                                   std::vector<CSafePtr<CImageSeries>> series) {
        // The event delivers patient, study and series; the handler takes them in the reverse
        // order.
        RQImageDialogStoreSeries(series, study, patient);
    };
    // The target is taken by reference because the handler hands the chosen patient back through
    // it.
    dialog->OnGetTransferTarget = [this](void*, CSafePtr<CPatient>& target, bool& result) {
        Guarded(*this, "RQImageDialogGetTransferTarget", [&] { RQImageDialogGetTransferTarget(target, result); });
    };
    dialog->OnSeriesTransfer = [this](void*, bool& result, CSafePtr<CPatient> target, CSafePtr<CImageSeries> series) {
        Guarded(*this, "RQImageDialogSeriesTransfer", [&] { RQImageDialogSeriesTransfer(result, target, series); });
    };
    dialog->OnSeriesRestore = [this](void*, bool& result, CSafePtr<CImageSeries> series) {
        Guarded(*this, "RQImageDialogSeriesRestore", [&] { RQImageDialogSeriesRestore(result, series); });
    };
    dialog->OnSeriesDelete = [this](void*, bool& result, CSafePtr<CImageSeries> series) {
        Guarded(*this, "RQImageDialogSeriesDelete", [&] { RQImageDialogSeriesDelete(result, series); });
    };
    dialog->OnSeriesArchivedQuery = [this](void*, CSafePtr<CImageSeries> series, bool& result) {
        Guarded(*this, "RQImageDialogSeriesArchivedQuery", [&] { RQImageDialogSeriesArchivedQuery(series, result); });
    };
    dialog->OnSeriesOpenQuery = [this](void*, CSafePtr<CImageSeries> series, bool& result) {
        Guarded(*this, "RQImageDialogSeriesOpenQuery", [&] { RQImageDialogSeriesOpenQuery(series, result); });
    };
    dialog->OnSeriesLock = [this](void*, CSafePtr<CImageSeries> series, bool& result) {
        Guarded(*this, "RQImageDialogSeriesLock", [&] { RQImageDialogSeriesLock(series, result); });
    };
    dialog->OnSeriesUnlock = [this](void*, CSafePtr<CImageSeries> series, bool& result) {
        Guarded(*this, "RQImageDialogSeriesUnlock", [&] { RQImageDialogSeriesUnlock(series, result); });
    };
    dialog->OnGetBelongsToVTStudy = [this](void*, CSafePtr<CImageSeries> series, std::vector<std::string>* guids) {
        Guarded(*this, "RQImageDialogGetBelongsToVTStudy", [&] { RQImageDialogGetBelongsToVTStudy(series, guids); });
    };
    dialog->OnGetVTStudySeries = [this](void*, const std::string& guid, std::vector<std::string>* guids) {
        Guarded(*this, "RQImageDialogGetVTStudySeries", [&] { RQImageDialogGetVTStudySeries(guid, guids); });
    };
    dialog->OnGetSeriesList = [this](void*, std::list<CSafePtr<CImageSeries>>& list, CSafePtr<CStudy> study,
                                     CSafePtr<CPatient> patient) {
        Guarded(*this, "RQImageDialogGetSeriesList", [&] { RQImageDialogGetSeriesList(list, study, patient); });
    };
    dialog->OnGetFMSList = [this](void*, std::list<CSafePtr<CFMSeries>>& list, CSafePtr<CStudy> study,
                                  CSafePtr<CPatient> patient) {
        Guarded(*this, "RQImageDialogGetFMSList", [&] { RQImageDialogGetFMSList(list, study, patient); });
    };
    dialog->OnFMSOpen = [this](void*, bool& result, CSafePtr<CFMSeries> fms, CSafePtr<CPatient> patient) {
        Guarded(*this, "RQImageDialogFMSOpen", [&] { RQImageDialogFMSOpen(result, fms, patient); });
    };
    dialog->OnFMSArchivedQuery = [this](void*, CSafePtr<CFMSeries> fms, CSafePtr<CPatient> patient, bool& result) {
        Guarded(*this, "RQImageDialogFMSArchivedQuery", [&] { RQImageDialogFMSArchivedQuery(fms, patient, result); });
    };
    dialog->OnFMSRestore = [this](void*, CSafePtr<CFMSeries> fms, bool& result) {
        Guarded(*this, "RQImageDialogFMSRestore", [&] { RQImageDialogFMSRestore(fms, result); });
    };
    dialog->OnFMSDelete = [this](void*, CSafePtr<CFMSeries> fms, bool& result) {
        Guarded(*this, "RQImageDialogFMSDelete", [&] { RQImageDialogFMSDelete(fms, result); });
    };
    dialog->OnFMSTransfer = [this](void*, bool& result, CSafePtr<CPatient> target, CSafePtr<CFMSeries> fms) {
        Guarded(*this, "RQImageDialogFMSTransfer", [&] { RQImageDialogFMSTransfer(result, target, fms); });
    };
    dialog->OnFMSOpenQuery = [this](void*, CSafePtr<CFMSeries> fms, bool& result) {
        Guarded(*this, "RQImageDialogFMSOpenQuery", [&] { RQImageDialogFMSOpenQuery(fms, result); });
    };
    dialog->OnRefreshFMS = [this](void*, CSafePtr<CFMSeries> fms) {
        Guarded(*this, "RQImageDialogRefreshFMS", [&] { RQImageDialogRefreshFMS(fms); });
    };
    dialog->OnFMSLock = [this](void*, CSafePtr<CFMSeries> fms, bool& result) {
        Guarded(*this, "RQImageDialogFMSLock", [&] { RQImageDialogFMSLock(fms, result); });
    };
    dialog->OnFMSUnlock = [this](void*, CSafePtr<CFMSeries> fms, bool& result) {
        Guarded(*this, "RQImageDialogFMSUnlock", [&] { RQImageDialogFMSUnlock(fms, result); });
    };
    dialog->OnFMSExists = [this](void*, const std::string& guid, bool& result) {
        Guarded(*this, "RQImageDialogFMSExists", [&] { RQImageDialogFMSExists(guid, result); });
    };
    // The export events sit on a separate interface that a dialog need not implement. The early
    // return below skips only them, so bindings that every dialog needs belong above this point.
    auto* exports = dynamic_cast<IRQImageDialogExports*>(dialog);
    if (!exports) {
        return;
    }
    exports->OnExport = [this](void*, CSafePtr<CPatient> patient, CSafePtr<CImageSeries> series) {
        Guarded(*this, "RQImageDialogExport", [&] { RQImageDialogExport(series, patient); });
    };
    exports->OnGetExportParameters = [this](void*, TRQExportParams& params, bool& result) {
        Guarded(*this, "RQImageDialogGetExportParameters", [&] { RQImageDialogGetExportParameters(params, result); });
    };
    // The parameters come by reference, so changes the handler makes to them reach the dialog.
    exports->OnExportSingleImage = [this](void*, CSafePtr<CPatient> patient, CSafePtr<CImageSeries> series,
                                         CSafePtr<CImage> image, const std::string& fileName, TRQExportParams& params,
                                         bool& result) {
        Guarded(*this, "RQImageDialogExportSingleImage",
                [&] { RQImageDialogExportSingleImage(fileName, params, image, series, patient, result); });
    };
}

// Starts a batch by setting the bar to 0 and restarting the counters. The count has to match the
// number of series events that follow, or the bar will not end at 100.
void TRQComponentContainer::RQImageDialogBeginOpen(int count)
{
    if (ProgressInfo) {
        // The dialog's pointer is the key of the progress entry; the later steps and the removal
        // at the end use the same one.
        ProgressInfo->SetProgress(ImageDialog.get(), 0);
    }
    if (State) {
        State->OpenProgressTotal = count;
        State->OpenProgressCount = 0;
    }
}

// Opens one series of the batch and then advances the progress. Anything but a CBCT volume goes to
// a form; a CBCT volume is first judged by its first image. When the series is null, or that image
// is missing or cannot be loaded, result keeps the caller's value.
void TRQComponentContainer::RQImageDialogSeriesOpen(const CSafePtr<CImageSeries>& series,
                                                    const CSafePtr<CPatient>& patient, bool& result)
{
    if (series.Get()) {
        if (GetSeriesModality(series->GetInfo()) != rqitCBCTVolume) {
            result = OpenDatabaseSeriesToForm(series);
        } else {
            CSafePtr<CImage> image;
            // This inner guard reports a failure to load the image and lets the handler go on with
            // an empty pointer. With the outer guard alone, the exception would leave the handler
            // and the progress step would be missed.
            Guarded(*this, "RQImageDialogSeriesOpen", [&] {
                if (series->GetImageCount() > 0) {
                    image = series->GetImage(0);
                }
            });
            if (image.Get()) {
                // An image with 1 frame is shown in a form like any other series; from 2 frames on
                // it goes to the outside viewer.
                if (image->frameCount >= 2) {
                    // A handler set on the container replaces its own way of opening the viewer.
                    result = OnOpenSeriesInOutsideViewer ? OnOpenSeriesInOutsideViewer(series, patient)
                                                         : OpenSeriesInOutsideViewer(series, patient);
                } else {
                    result = OpenDatabaseSeriesToForm(series);
                }
            }
        }
    }
    // The progress step runs whatever the opening did.
    if (State) {
        ++State->OpenProgressCount;
        // The total is the divisor below, so with 0 no percentage is shown.
        if (ProgressInfo && State->OpenProgressTotal > 0) {
            // The factor 100.0 forces floating-point division; whole numbers would cut off the
            // fraction before rounding. A batch of 3 gives 33.3, 66.7 and 100, shown as 33, 67 and
            // 100.
            double percent = State->OpenProgressCount * 100.0 / State->OpenProgressTotal;
            ProgressInfo->SetProgress(ImageDialog.get(), static_cast<int>(std::lround(percent)));
        }
    }
}

// Takes the dialog's entry off the progress display. The counters in State stay as they are until
// the next batch resets them.
void TRQComponentContainer::RQImageDialogEndOpen()
{
    if (ProgressInfo) {
        ProgressInfo->RemoveObject(ImageDialog.get());
    }
}

// Lets the user pick the patient who receives the images. A cancelled search, a missing search
// dialog and the choice of the active patient all end with an empty target and result false.
void TRQComponentContainer::RQImageDialogGetTransferTarget(CSafePtr<CPatient>& target, bool& result)
{
    if (!PatientSearch) {
        result = false;
        target.Reset();
        return;
    }
    PatientSearch->SetMode(1);
    result = PatientSearch->Execute();
    if (result) {
        target = PatientSearch->GetPatient();
        std::string active = PatientList ? PatientList->GetActivePatientGuid() : std::string();
        // The test for a patient comes first because two empty guid texts compare as equal: with
        // no active patient and none selected, the warning would otherwise appear.
        if (target.Get() && SamePatientGuidText(active, GuidText(target))) {
            target.Reset();
            result = false;
            Message(*this, "Images already belong to selected patient.", rqmtWarning, rqmbOK);
        }
    } else {
        target.Reset();
    }
    // Runs after a choice as well as after a cancel. It has to stay behind GetPatient, since the
    // target is read from the search dialog above.
    PatientSearch->ReleasePatient();
}

void TRQComponentContainer::RQImageDialogSeriesTransfer(bool& result, const CSafePtr<CPatient>& target,
                                                        const CSafePtr<CImageSeries>& series)
{
    if (!Database || !series.Get()) {
        result = false;
        return;
    }
    // Read before the transfer, because the same value is read again afterwards to find the study
    // the series has moved to.
    std::string oldStudy = series->GetInfoValue("study_guid");
    CSafePtr<CStudy> defaultStudy;
    // A series reaches another patient through that patient's default study, so a failed lookup
    // ends the move before anything is changed.
    if (!Database->GetPatientDefaultStudy(defaultStudy, target)) {
        result = false;
        return;
    }
    result = Database->TransferSeries(series, defaultStudy);
    if (!result) {
        return;
    }
    UpdatePatientHasImages();
    if (auto* studies = dynamic_cast<IRQStudyManagerStudies*>(StudyManager.get())) {
        // Both studies are updated, as one gained a series and the other lost it. After a move
        // from study A to study B, this line handles B and the next one A.
        studies->UpdateStudyStatus(series->GetInfoValue("study_guid"));
        studies->UpdateStudyStatus(oldStudy);
    }
    UpdateStatusView();
    UpdateStudyDateFromSeries(series, defaultStudy);
}

void TRQComponentContainer::RQImageDialogSeriesRestore(bool& result, const CSafePtr<CImageSeries>& series)
{
    // Set first, so each early return below reports a failed restore.
    result = false;
    std::list<tMediaInfo> media;
    if (!Database || !Database->GetSeriesMediaInfoList(media, series)) {
        return;
    }
    // Without a restore-medium selector (this edition) nothing is restored.
    if (!RestoreMediaSelector) {
        return;
    }
    // The selector needs the media list before it is executed, and its folder and medium are read
    // only after the user confirms. A cancel leaves result false.
    RestoreMediaSelector->SetMediaList(media);
    if (RestoreMediaSelector->Execute()) {
        result = Database->RestoreSeries(RestoreMediaSelector->GetAlternativeFolder(), series,
                                         RestoreMediaSelector->GetSelectedMedium());
    }
}

void TRQComponentContainer::RQImageDialogSeriesDelete(bool& result, const CSafePtr<CImageSeries>& series)
{
    // The null test stands before the deletion, and a false result returns at once, so the code
    // below can use the series without testing it again.
    result = Database && series.Get() && Database->DeleteSeries(series);
    if (!result) {
        return;
    }
    UpdatePatientHasImages();
    if (auto* studies = dynamic_cast<IRQStudyManagerStudies*>(StudyManager.get())) {
        // The record is gone by now, but the series object is still held by the caller and can
        // name the study it belonged to.
        studies->UpdateStudyStatus(series->GetInfoValue("study_guid"));
    }
    UpdateStatusView();
}

void TRQComponentContainer::RQImageDialogSeriesArchivedQuery(const CSafePtr<CImageSeries>& series, bool& result)
{
    // A missing database also answers false, so the caller cannot tell it from a series that is
    // not archived.
    result = Database && Database->IsSeriesArchived(series);
}

void TRQComponentContainer::RQImageDialogSeriesOpenQuery(const CSafePtr<CImageSeries>& series, bool& result)
{
    // A null series is asked for with an empty guid, and without a form manager nothing counts as
    // open.
    result = FormManager && FormManager->IsItemOpen(SeriesGuidText(series));
}

void TRQComponentContainer::RQImageDialogSeriesLock(const CSafePtr<CImageSeries>& series, bool& result)
{
    // False means either that the lock was not obtained or that there is no database.
    result = Database && Database->LockSeries(series);
}

void TRQComponentContainer::RQImageDialogSeriesUnlock(const CSafePtr<CImageSeries>& series, bool& result)
{
    result = Database && Database->UnlockSeries(series);
}

void TRQComponentContainer::RQImageDialogGetBelongsToVTStudy(const CSafePtr<CImageSeries>& series,
                                                             std::vector<std::string>* guids)
{
    if (!guids) {
        return;
    }
    // A null series belongs to no study, so the list is emptied. Without a database, by contrast,
    // the list is left as the caller passed it.
    if (!series.Get()) {
        guids->clear();
        return;
    }
    if (Database) {
        Database->GetVTStudyGuidsForSeries(SeriesGuidText(series), guids);
    }
}

void TRQComponentContainer::RQImageDialogGetVTStudySeries(const std::string& vtStudyGuid,
                                                          std::vector<std::string>* guids)
{
    if (!guids) {
        return;
    }
    // Cleared before the lookup, so an unknown study or a missing database gives an empty list and
    // not the guids of an earlier query.
    guids->clear();
    CSafePtr<CVTStudy> study;
    if (Database && Database->GetVTStudy(vtStudyGuid, study) && study.Get()) {
        for (const CGuid& guid : GetVTStudySeriesGuids(*study)) {
            guids->push_back(guid.GetString());
        }
    }
}

void TRQComponentContainer::RQImageDialogGetSeriesList(std::list<CSafePtr<CImageSeries>>& series,
                                                       const CSafePtr<CStudy>& study, const CSafePtr<CPatient>& patient)
{
    if (!Database) {
        return;
    }
    // The study decides when there is one, and the patient is used only without it. With no
    // database the list is not touched.
    if (study.Get()) {
        Database->GetSeries(series, study, false, false);
    } else {
        Database->GetSeries(series, patient, false);
    }
}

void TRQComponentContainer::RQVTStudyManagerOpenVTStudy(const std::string& guid, bool& found, CSafePtr<CVTStudy>& study)
{
    // The study is filled by the database through the reference; use it only when found is true.
    found = Database && Database->GetVTStudy(guid, study);
}

void TRQComponentContainer::RQVTStudyManagerInsertVTStudy(CSafePtr<CVTStudy>& study, bool& inserted)
{
    inserted = Database && Database->InsertVTStudy(study);
}

void TRQComponentContainer::RQVTStudyManagerUpdateVTStudy(bool& updated, const CSafePtr<CVTStudy>& study)
{
    // A failed update and a missing database both come back as false.
    updated = Database && Database->UpdateVTStudy(study);
}

void TRQComponentContainer::RQVTStudyManagerOpenSeries(const std::string& guid, bool& found,
                                                       CSafePtr<CImageSeries>& series)
{
    found = Database && Database->GetSeriesByGuid(guid, series);
}

void TRQComponentContainer::RQSaveDialogGetDicomModality(int modality, std::string& dicomModality)
{
    TDcmDataUtils* utils = GetDefaultDcmDataUtils();
    // Without the conversion helper the text keeps the caller's value, so the caller should set a
    // usable default beforehand.
    if (!utils) {
        return;
    }
    // Two mappings follow each other: the image type gives an export type, and that gives the
    // DICOM modality text. The cast does not check its number, so the caller must pass a valid
    // TRQImageType value.
    dicomModality =
        TDcmDataUtils::ExportTypeToModality(utils->GetExportTypeForModality(static_cast<TRQImageType>(modality)));
}
