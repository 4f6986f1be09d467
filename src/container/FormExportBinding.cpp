// The services of the form manager's export, import, storage and tomography
// answers.

#include "container/HandlerSupport.h"
#include "image/ImageSeries.h"
#include "metadata/TempData.h"
#include "shell/FormRequestPorts.h"

// Fills the form manager's Exports and Tomography structures with pointers to parts the container
// holds and with lambdas that look up the database, patient list and study manager at the moment
// they are called. Those lambdas therefore follow later changes in the container, while the plain
// pointers are copied once and stay as they are until this runs again. Tomography tools are
// created here on first need, so a second call keeps the existing ones and only renews the
// pointers. Without a form manager nothing is bound or created.
void TRQComponentContainer::BindFormExports()
{
    if (!FormManager) {
        return;
    }
    TRQFormExportServices& exports = FormManager->Exports;
    // A file manager made before the form manager (the main window's order)
    // writes the forms' exports too.
    if (FileManager) {
        exports.FileManager = FileManager->AsFileManager();
    }
    exports.Storage = Components.DicomStore.Storage;
    exports.Progress = Components.DicomStore.Progress;
    exports.GetDatabase = [this] { return static_cast<TRQDatabaseInterface*>(Database.get()); };
    exports.GetActivePatient = [this] { return PatientList ? PatientList->GetActivePatient() : CSafePtr<CPatient>(); };
    exports.GetActiveStudy = [this] {
        CSafePtr<CStudy> study;
        // A dynamic_cast of a null pointer gives null, so a missing study manager and one without
        // the studies interface both end in an empty study.
        if (auto* studies = dynamic_cast<IRQStudyManagerStudies*>(StudyManager.get())) {
            const std::string guid = studies->GetActiveStudyGuid();
            if (guid.empty() || !studies->GetStudy(guid, study)) {
                // Drops whatever a failed lookup left behind, so the caller gets a found study or
                // an empty pointer.
                study.Reset();
            }
        }
        return study;
    };
    exports.GetPanoramaGuid = [this](const std::string& vtStudyGuid) {
        std::string panorama, reference;
        IRQVTStudyAssociations* studies = FormManager ? FormManager->Requests.VTStudies : nullptr;
        if (!studies || !studies->GetPanoramaAssociation(vtStudyGuid, panorama, reference)) {
            // A failed lookup answers with an empty text; the reference guid that the lookup also
            // fills is not passed on.
            panorama.clear();
        }
        return panorama;
    };
    exports.StoreCapturedImage = [this](int source, const CSafePtr<CPatient>& patient, const CSafePtr<CImage>& image) {
        WriteImageEventLog(source, patient, image);
    };
    exports.UpdateStudyDate = [this](const CSafePtr<CImageSeries>& series, const CSafePtr<CStudy>& study) {
        UpdateStudyDateFromSeries(series, study);
    };
    exports.SeriesStored = [this](const CSafePtr<CImageSeries>& series) {
        // Tested at call time, so a handler assigned after this binding still gets the series and
        // an unset one is skipped.
        if (FormManager && FormManager->OnRegisterNewSeries) {
            FormManager->OnRegisterNewSeries(series);
        }
    };
    exports.PatientHasImages = [this] { return State && State->PatientHasImages; };
    exports.UpdatePatientHasImages = [this] { UpdatePatientHasImages(); };

    // The tomography tools and the reconstruction queue exist where the
    // edition gives their creators (the full workstation); the viewer has
    // only the database, the messages and the panorama lookups.
    TRQTomographyServices& tomography = FormManager->Tomography;
    if (!FiducialFinder && Creators.FiducialFinder)
        FiducialFinder = Creators.FiducialFinder(*this, SectionKeys("FiducialFinder\\"));
    // The fiducial dialogs' creators may reach the finder through the form manager.
    tomography.FiducialFinder = FiducialFinder.get();
    if (!ManualFiducialFinder && Creators.ManualFiducialFinder)
        ManualFiducialFinder = Creators.ManualFiducialFinder(*this, SectionKeys("ManualFiducialFinder\\"));
    if (!FiducialEditor && Creators.FiducialEditor)
        FiducialEditor = Creators.FiducialEditor(*this, SectionKeys("FiducialEditor\\"));
    if (!SliceScoutGenerator && Creators.SliceScoutGenerator)
        SliceScoutGenerator = Creators.SliceScoutGenerator(*this, SectionKeys("SliceScoutGenerator\\"));
    if (!RecoQueue && Creators.RecoQueue)
        RecoQueue = Creators.RecoQueue(*this, SectionKeys("RecoQueue\\"));
    tomography.FiducialFinder = FiducialFinder.get();
    tomography.ManualFiducialFinder = ManualFiducialFinder.get();
    tomography.FiducialEditor = FiducialEditor.get();
    tomography.SliceScoutGenerator = SliceScoutGenerator.get();
    tomography.RecoQueue = RecoQueue.get();
    // Without a queue the two routines keep what they held before. The lambdas test RecoQueue
    // again because they run later; with the queue gone by then, the state is 0.
    if (RecoQueue) {
        Components.Routines.GetRecoControlState = [this] { return RecoQueue ? RecoQueue->GetControlState() : 0; };
        Components.Routines.ShowRecoTaskList = [this] {
            if (RecoQueue)
                RecoQueue->ShowTaskList();
        };
    }
    // These are copies of the callables, so both must be assigned in exports before this point.
    tomography.GetDatabase = exports.GetDatabase;
    tomography.GetPanoramaGuid = exports.GetPanoramaGuid;
    tomography.Messages = Components.Messages;
}
