// DICOM storing of the series selected in the image dialog, and the opening
// of a volume series in an outside viewer.

#include <set>

#include "container/HandlerSupport.h"
#include "database/Patient.h"
#include "database/Study.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/ImageDataOperations.h"
#include "metadata/ImageStorage.h"
#include "metadata/SeriesInfo.h"

using namespace containerhandlers;

namespace {

const char* const kTomographyNotSupported =
    "DICOM features are not supported for VT projection or VT reconstruction images.";

bool Ask(TRQComponentContainer& container, const std::string& text)
{
    return Message(container, text, rqmtConfirmation, rqmbYesNo) == rqmrYes;
}

IRQStudyManagerStudies* Studies(IRQStudyManager* manager) { return dynamic_cast<IRQStudyManagerStudies*>(manager); }

// Runs the body when it goes out of scope (every path, exceptions included).
template <class Body>
struct TAtExit {
    Body Run;
    ~TAtExit() { Run(); }
};
template <class Body>
TAtExit(Body) -> TAtExit<Body>;

}  // namespace

void TRQComponentContainer::BindDicomStoring()
{
    TRQDicomStoreComponents& store = Components.DicomStore;
    store.GetStudy = [this](const std::string& guid, CSafePtr<CStudy>& study) {
        IRQStudyManagerStudies* studies = Studies(Components.StudyManager);
        return studies && studies->GetStudy(guid, study) && study.Get();
    };
    store.GetDefaultStudy = [this](CSafePtr<CStudy>& study) {
        IRQStudyManagerStudies* studies = Studies(Components.StudyManager);
        return studies && studies->GetDefaultStudy(study) && study.Get();
    };
    store.UpdateStudyStatus = [this](const std::string& guid) {
        if (IRQStudyManagerStudies* studies = Studies(Components.StudyManager)) {
            studies->UpdateStudyStatus(guid);
        }
    };
}

void TRQComponentContainer::ClearGeneratedGuids() { GeneratedGuids.Clear(); }

std::string TRQComponentContainer::GetGeneratedGuid(const std::string& key) { return GeneratedGuids.Get(key); }

void TRQComponentContainer::RQImageDialogStoreSeries(const std::vector<CSafePtr<CImageSeries>>& series,
                                                     const CSafePtr<CStudy>& study, const CSafePtr<CPatient>& patient)
{
    (void)study;
    std::vector<CSafePtr<CImageSeries>> copy = series;
    Guarded(*this, "RQImageDialogStoreSeries", [&] { StoreSeriesToDicom(copy, patient); });
}

bool TRQComponentContainer::StoreSeriesToDicom(const std::vector<CSafePtr<CImageSeries>>& selection,
                                               const CSafePtr<CPatient>& patient)
{
    IRQDicomStorage* storage = Components.DicomStore.Storage;
    if (!storage || !Database) {
        // Without a storage front end nothing is asked, locked or sent.
        return false;
    }
    bool result = true;
    ClearGeneratedGuids();

    std::vector<CSafePtr<CImageSeries>> candidates;
    int tomography = 0;
    for (const CSafePtr<CImageSeries>& series : selection) {
        if (!series.Get()) {
            continue;
        }
        Database->RefreshSeries(series);
        const TRQImageType modality = GetSeriesModality(series->GetInfo());
        if (modality == rqitProjection || modality == rqitReconstruction) {
            ++tomography;
        } else {
            candidates.push_back(series);
        }
    }
    if (tomography > 0) {
        if (!candidates.empty()) {
            std::string text = Translate(kTomographyNotSupported) + " " +
                               Translate("Do you want to continue storing with other selected images?");
            IRQMessageDialogs* messages = Components.Messages;
            result = messages && messages->ShowMessageDialog(text, rqmtWarning, rqmbYesNo) == rqmrYes;
        } else {
            Message(*this, kTomographyNotSupported, rqmtWarning, rqmbOK);
            result = false;
        }
    }

    std::vector<CSafePtr<CImageSeries>> closed;
    if (result) {
        for (const CSafePtr<CImageSeries>& series : candidates) {
            if (!FormManager || !FormManager->IsItemOpen(series->GetGuid().GetString())) {
                closed.push_back(series);
            }
        }
        if (closed.size() < candidates.size()) {
            if (!closed.empty()) {
                result =
                    Ask(*this, "Some images are currently open and cannot be stored. Do you want to store images that "
                               "are not open?");
            } else {
                Message(*this, "Images are currently open and cannot be stored.", rqmtError, rqmbOK);
                result = false;
            }
        }
    }

    std::vector<CSafePtr<CImageSeries>> locked;
    std::set<std::string> studies;
    // The locks go back and the studies catch up whatever happens below.
    TAtExit release{[&] {
        for (const CSafePtr<CImageSeries>& series : locked) {
            Database->UnlockSeries(series);
        }
        if (IRQStudyManagerStudies* manager = Studies(StudyManager.get())) {
            for (const std::string& guid : studies) {
                manager->UpdateStudyStatus(guid);
            }
        }
    }};
    if (result) {
        for (const CSafePtr<CImageSeries>& series : closed) {
            if (Database->LockSeries(series)) {
                locked.push_back(series);
            }
        }
        if (locked.size() < closed.size()) {
            if (!locked.empty()) {
                result = Ask(*this, "Some of the images could not be locked. Do you wish to continue anyway? (Unlocked "
                                    "images will not be stored)");
            } else {
                Message(*this, "Storing failed. Images could not be locked.", rqmtError, rqmbOK);
                result = false;
            }
        }
    }

    std::vector<CSafePtr<CImageSeries>> toSend;
    if (result) {
        std::vector<CSafePtr<CImageSeries>> stored;
        for (const CSafePtr<CImageSeries>& series : locked) {
            (IsSeriesAlreadyStored(series, rqsrAnyImage) ? stored : toSend).push_back(series);
        }
        if (!stored.empty()) {
            const char* question = toSend.empty()
                                       ? "Images have already been stored. Do you wish to store them again?"
                                       : "Some images have already been stored. Do you wish to store them again?";
            if (Ask(*this, question)) {
                toSend.insert(toSend.end(), stored.begin(), stored.end());
            }
        }
    }

    if (!result) {
        return false;
    }
    if (toSend.empty() || !storage->SelectDestination(false)) {
        return false;
    }
    std::vector<CSafePtr<CImageSeries>> sent;
    {
        DoBusyStart();
        TAtExit busy{[this] { DoBusyEnd(); }};
        IRQStudyManagerStudies* manager = Studies(StudyManager.get());
        for (const CSafePtr<CImageSeries>& series : toSend) {
            const std::string studyGuid = series->GetInfoValue("study_guid");
            CSafePtr<CStudy> study;
            if (manager && !(manager->GetStudy(studyGuid, study) && study.Get())) {
                study.Reset();
                manager->GetDefaultStudy(study);
            }
            if (study.Get() && StoreSeriesImagesToDicom(patient, study, series)) {
                sent.push_back(series);
                studies.insert(studyGuid);
            }
        }
    }

    std::string summary;
    auto line = [&](const char* text, std::size_t count) {
        if (count > 0) {
            summary += "\r\n" + FormatCount(Translate(text), static_cast<int>(count));
        }
    };
    line("%d image(s) could not be stored because they are currently open.", candidates.size() - closed.size());
    line("%d image(s) could not be stored because they could not be locked.", closed.size() - locked.size());
    line("%d image(s) were not stored because they had already been stored earlier.", locked.size() - toSend.size());
    line("%d image(s) could not be stored because of errors.", toSend.size() - sent.size());
    line("%d image(s) could not be stored because DICOM features are not supported for VT projection or VT "
         "reconstruction images.",
         static_cast<std::size_t>(tomography));
    if (!summary.empty() && Components.Messages) {
        Components.Messages->ShowMessageDialog(summary.substr(2), rqmtInformation, rqmbOK);
    }
    return true;
}

bool TRQComponentContainer::StoreSeriesImagesToDicom(const CSafePtr<CPatient>& patient, const CSafePtr<CStudy>& study,
                                                     const CSafePtr<CImageSeries>& series)
{
    if (!series.Get()) {
        return false;
    }
    // The loaded image data goes back on every path.
    TAtExit release{[&] {
        if (Database) {
            Database->ReleaseImages(series);
        }
    }};
    bool ok = true;
    const unsigned count = series->GetImageCount();
    for (unsigned i = 0; ok && i < count; ++i) {
        CSafePtr<CImage> image;
        try {
            image = series->GetImage(i);
            if (image.Get()) {
                ApplyStoredImageOrientation(image);
            }
        } catch (...) {
            ok = false;
            Message(*this, "Storing failed. Image could not be loaded from database.", rqmtError, rqmbOK);
            break;
        }
        if (image.Get()) {
            ok = StoreImageToDicom(patient, study, series, image, true, false);
        }
    }
    if (ok && Database) {
        Database->UpdateSeries(series);
    }
    return ok;
}

bool TRQComponentContainer::StoreImageToDicom(const CSafePtr<CPatient>& patient, const CSafePtr<CStudy>& study,
                                              const CSafePtr<CImageSeries>& series, const CSafePtr<CImage>& image,
                                              bool remapGroup, bool toDefaultDestination)
{
    IRQDicomStorage* storage = Components.DicomStore.Storage;
    if (!storage || !image.Get()) {
        return false;
    }
    // The image's XML gets its own group GUID back whatever the result.
    TRQGroupGuidSwap swap(remapGroup ? image->info : CSafePtr<CXmlTreeNode>(), GeneratedGuids);
    TRQDicomImageList images;
    std::uint8_t flags = 0;
    if (!Components.DicomStore.Creator().CreateDicomImages(images, 0, flags, image, series, CSafePtr<CFMSeries>(),
                                                           study, patient)) {
        Message(*this, "Storing failed. DICOM information could not be generated.", rqmtError, rqmbOK);
        return false;
    }
    const bool sent =
        toDefaultDestination ? storage->StoreImagesToDefaultDestination(images) : storage->StoreImages(images);
    if (sent) {
        SetStoreStatus(image->info, rqstStored);
    }
    return sent;
}

bool TRQComponentContainer::OpenSeriesInOutsideViewer(const CSafePtr<CImageSeries>& series,
                                                      const CSafePtr<CPatient>& patient)
{
    if (!series.Get() || !patient.Get()) {
        return false;
    }
    if (!LaunchOutsideViewer) {
        Message(*this, "Image cannot be opened. This application does not support 3D images.", rqmtWarning, rqmbOK);
        return false;
    }
    CSafePtr<CStudy> study;
    IRQStudyManagerStudies* manager = Studies(StudyManager.get());
    if (manager && !(manager->GetStudy(series->GetInfoValue("study_guid"), study) && study.Get())) {
        study.Reset();
        manager->GetDefaultStudy(study);
    }
    if (!study.Get()) {
        return false;
    }
    if (Database) {
        Database->RefreshSeries(series);
    }
    return LaunchOutsideViewer(std::string(), series, study, patient);
}
