// The form manager's answers to the tomography forms' requests: the
// reconstruction rules and start, the automatic reconstruction program, the
// fiducial calibration tools, the slice-scout image and the tomography
// study lookups.

#include "shell/RQFormManager.h"

#include "database/DatabaseInterface.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/ImageInfo.h"
#include "settings/SystemUtils.h"
#include "settings/Translator.h"

namespace {

// Empty text goes to the integer constructor as CGuid(1), so the text constructor is never given
// an empty string.
CGuid GuidFromText(const std::string& text) { return text.empty() ? CGuid(1) : CGuid(text); }

}  // namespace

TRQDatabaseInterface* TRQFormManager::TomographyDatabase() const
{
    // GetDatabase is an optional callback. Without it the result is null, which is why the
    // handlers below test the pointer before they use it.
    return Tomography.GetDatabase ? Tomography.GetDatabase() : nullptr;
}

void TRQFormManager::FormGetSeriesRecoValidation(IRQDocumentForm*, CSafePtr<CXmlTreeNode>& rules, bool& result)
{
    TRQDatabaseInterface* database = TomographyDatabase();
    // Without a database the lookup is skipped: result is false and rules stays as the caller
    // passed it.
    result = database && database->GetSeriesRecoValidation(rules);
}

void TRQFormManager::FormGetAutoRecoProgram(IRQDocumentForm*, bool& found, std::string& programGuid)
{
    // Both the callback's presence and its answer count: a missing callback means no automatic
    // reconstruction.
    const bool automatic = Tomography.AutoStartRecoAfterFiducialSearch && Tomography.AutoStartRecoAfterFiducialSearch();
    programGuid = automatic && Tomography.AutoRecoProgramGuid ? Tomography.AutoRecoProgramGuid() : std::string();
    // found is derived from the text itself, so it can never be true together with an empty guid.
    found = !programGuid.empty();
}

// Works in two ways. With a program guid it builds a task and inserts it into the database; with
// an empty one it hands the three guids to RecoQueue. A failure on the first way does not fall
// back to the second.
void TRQFormManager::FormStartReconstruction(IRQDocumentForm*, const std::string& patientGuid, bool& started,
                                             const std::string& programGuid, const std::string& projectionSeriesGuid,
                                             const std::string& studyGuid)
{
    started = false;
    if (!programGuid.empty()) {
        TRQDatabaseInterface* database = TomographyDatabase();
        CSafePtr<CVTRecoProgram> program;
        // The order of the tests matters: each needs the one before it. A lookup that reports
        // success but leaves the pointer empty counts as a failure, and RefreshRecoProgram is
        // reached only with a program in hand.
        if (!database || !database->GetRecoProgram(programGuid, program) || !program.Get() ||
            !database->RefreshRecoProgram(program)) {
            if (Tomography.Messages) {
                Tomography.Messages->ShowMessageDialog(
                    Translate("VT reconstruction cannot be started. Program information was not found."), rqmtError,
                    rqmbOK);
            }
            return;
        }
        // The task's values in the order its XML keeps them.
        CSafePtr<CVTRecoTask> task(new CVTRecoTask());
        task->SetProjectionSeriesGuid(GuidFromText(projectionSeriesGuid));
        task->SetPatientGuid(GuidFromText(patientGuid));
        task->SetStudyGuid(GuidFromText(studyGuid));
        task->SetVTRecoProgram(program);
        task->SetPriority(20);
        // The ComputerName callback takes precedence; the plain function is asked only when no
        // callback is set.
        task->SetOwner(Tomography.ComputerName ? Tomography.ComputerName() : ComputerName());
        // The insertion's answer alone decides started. State is updated only on the queue path
        // below.
        started = database->InsertRecoTask(task);
        return;
    }
    if (!Tomography.RecoQueue) {
        return;
    }
    started = Tomography.RecoQueue->StartReconstruction(patientGuid, studyGuid, projectionSeriesGuid);
    // The shared state is marked only after the queue has accepted the start, so a refused start
    // leaves it as it was.
    if (started && State) {
        State->SetReconstructionStarted(true);
    }
}

void TRQFormManager::FormInitializeCalibrationData(IRQDocumentForm*, bool& result, const CSafePtr<CImageSeries>& series)
{
    // The three calibration handlers share this pattern: an empty series or a missing finder gives
    // false without any call being made.
    result = series.Get() && Tomography.FiducialFinder && Tomography.FiducialFinder->InitializeCalibrationData(series);
}

void TRQFormManager::FormUpdateCalibrationData(IRQDocumentForm*, bool& result, const CSafePtr<CImageSeries>& series)
{
    result = series.Get() && Tomography.FiducialFinder && Tomography.FiducialFinder->UpdateCalibrationData(series);
}

void TRQFormManager::FormResetCalibrationData(IRQDocumentForm*, bool& result, const CSafePtr<CImageSeries>& series)
{
    result = series.Get() && Tomography.FiducialFinder && Tomography.FiducialFinder->ResetCalibrationData(series);
}

void TRQFormManager::FormFindFiducials(IRQDocumentForm*, bool& found, bool& result,
                                       const CSafePtr<CImageSeries>& series)
{
    // Both answers are set before the early return, so the caller never reads old values. After a
    // search, result is the call's own return value, while found is filled in through its
    // argument.
    found = false;
    result = false;
    if (!series.Get() || !Tomography.FiducialFinder) {
        return;
    }
    // The flag must go up before the search, so that it is already set while FindFiducials runs.
    Tomography.FiducialFinder->SetRequestFlag(true);
    result = Tomography.FiducialFinder->FindFiducials(found, series);
}

void TRQFormManager::FormFindFiducialsManually(IRQDocumentForm*, int mode, bool& result,
                                               const CSafePtr<CImageSeries>& series)
{
    result = false;
    IRQFiducialDialog* finder = Tomography.ManualFiducialFinder;
    if (!series.Get() || !finder) {
        return;
    }
    // The dialog needs its series and mode before Execute. ReleaseSeries follows whether Execute
    // returns true or false, so each SetSeries is paired with a release.
    finder->SetSeries(series);
    finder->SetMode(mode);
    result = finder->Execute();
    finder->ReleaseSeries();
}

void TRQFormManager::FormEditFiducials(IRQDocumentForm*, bool& result, const CSafePtr<CImageSeries>& series)
{
    result = false;
    IRQFiducialDialog* editor = Tomography.FiducialEditor;
    if (!series.Get() || !editor) {
        return;
    }
    // The same pairing as in the manual search, but this dialog is given no mode.
    editor->SetSeries(series);
    result = editor->Execute();
    editor->ReleaseSeries();
}

void TRQFormManager::FormGenerateSliceScoutImage(IRQDocumentForm*, const std::string& vtStudyGuid, bool& generated,
                                                 CSafePtr<CImage>& image, const CSafePtr<CXmlTreeNode>& first,
                                                 const CSafePtr<CXmlTreeNode>& second, bool generate)
{
    // generated is read off this pointer at the end, so an image left over from the caller would
    // otherwise pass for a new one.
    image.Reset();
    const std::string panorama = Tomography.GetPanoramaGuid ? Tomography.GetPanoramaGuid(vtStudyGuid) : std::string();
    // With generate false or no panorama guid, the image stays empty and generated comes out
    // false.
    if (!panorama.empty() && generate) {
        CSafePtr<CImageSeries> series;
        TRQDatabaseInterface* database = TomographyDatabase();
        if (!database || !database->GetSeriesByGuid(panorama, series) || !series.Get()) {
            // A failed lookup may have left something in series. It is emptied because the loop
            // below runs only while nothing has been found.
            series.Reset();
            for (int i = 0; Area && i < Area->GetChildCount() && !series.Get(); ++i) {
                IRQDocumentForm* form = Area->GetChildForm(i);
                const int kind = GetFormKind(form);
                if (form && kind != rqfkNone && kind != rqfkFMS && form->ShowsItem(panorama)) {
                    // A form may show the item and still return no series; the loop then goes on
                    // to the next form.
                    series = form->GetSeriesByGuid(panorama);
                }
            }
        }
        if (series.Get() && first.Get() && second.Get() && Tomography.SliceScoutGenerator) {
            CSafePtr<CImage> made;
            // The result goes into a separate pointer first, so image is filled only when Generate
            // succeeds and returns a picture, and only after the new guid has been set.
            if (Tomography.SliceScoutGenerator->Generate(series, first, second, made) && made.Get()) {
                SetNewImageGuid(made);
                image = made;
            }
        }
    }
    generated = image.Get() != nullptr;
}

void TRQFormManager::FormGetVTStudyGuidsForSeries(IRQDocumentForm*, const std::string& seriesGuid, bool& result,
                                                  std::vector<std::string>& guids)
{
    TRQDatabaseInterface* database = TomographyDatabase();
    // False covers both a missing database and a failed query; without a database guids is not
    // touched.
    result = database && database->GetVTStudyGuidsForSeries(seriesGuid, &guids);
}

void TRQFormManager::FormGetSeriesVTRecord(IRQDocumentForm*, const std::string& guid, bool& result,
                                           TRQVTStudyTaskCounts& record)
{
    TRQDatabaseInterface* database = TomographyDatabase();
    // As above, record keeps the caller's values when there is no database.
    result = database && database->GetVTStudyTaskCounts(guid, record);
}
