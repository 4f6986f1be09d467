// The action routines that save the open images, export them, move them
// through the clipboard and collect them for printing.

#include "shell/RQActionHandler.h"

#include <algorithm>
#include <exception>

#include "controls/NumberOperations.h"
#include "database/Patient.h"
#include "database/SeriesFunctions.h"
#include "database/Study.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/ImageFlags.h"
#include "metadata/ImageInfo.h"
#include "metadata/SeriesInfo.h"
#include "metadata/TempData.h"
#include "settings/Translator.h"

// Runs step until it returns false. Without a runner the loop here does the same work with no
// display, drops the position and reports true, so callers need no second path.
bool RunProgressSteps(IRQProgressRunner* runner, const std::string& text,
                      const std::function<bool(int& position)>& step)
{
    if (runner) {
        return runner->Run(text, step);
    }
    int position = 0;
    while (step(position)) {
    }
    return true;
}

namespace {

// The document forms of the area in child order, each held so that a form
// closed meanwhile reads as gone.
std::vector<TRQGuardedPtr<IRQDocumentForm>> TakeForms(TRQFormManager* manager)
{
    // Without a manager the area is null, and GuardedDocumentForms gets that null.
    return GuardedDocumentForms(manager ? manager->GetArea() : nullptr);
}

// Projection and reconstruction series both count as tomography. Print calls this with the active
// form, which may be null, so GetFormKind has to cope with a null form.
bool IsTomographyForm(const IRQDocumentForm* form)
{
    const int kind = TRQFormManager::GetFormKind(form);
    return kind == rqfkProjSeries || kind == rqfkRecoSeries;
}

int Percent(int done, int total)
{
    // 1 of 4 gives 25. An empty total counts as finished and gives 100, which also keeps the
    // division away from zero.
    return total > 0 ? static_cast<int>(RoundToMultiple(1, static_cast<double>(done) / total * 100.0)) : 100;
}

}  // namespace

IRQStudyManagerStudies* TRQActionHandler::Studies() const
{
    // The cast yields null both for a missing study manager and for one without the studies
    // interface, so callers test a single pointer.
    return dynamic_cast<IRQStudyManagerStudies*>(Components.StudyManager);
}

CSafePtr<CPatient> TRQActionHandler::ActivePatient() const
{
    return Components.PatientList ? Components.PatientList->GetActivePatient() : CSafePtr<CPatient>();
}

// Looks the study up by the manager's active guid. The result is empty when there is no manager or
// no active study, and callers test it with Get().
CSafePtr<CStudy> TRQActionHandler::ActiveStudy() const
{
    CSafePtr<CStudy> study;
    IRQStudyManagerStudies* studies = Studies();
    if (studies) {
        const std::string guid = studies->GetActiveStudyGuid();
        if (!guid.empty()) {
            studies->GetStudy(guid, study);
        }
    }
    return study;
}

// Translates the text itself, so callers pass the untranslated wording. Without a message service
// nothing is shown.
void TRQActionHandler::ShowInformation(const std::string& text)
{
    if (Components.Messages) {
        Components.Messages->ShowMessageDialog(Translate(text), rqmtInformation, rqmbOK);
    }
}

// Warns and answers false when the database is missing or not connected. Both save actions ask
// this before they touch a form.
bool TRQActionHandler::DatabaseConnectedForSaving()
{
    if (Components.Database && Components.Database->IsConnected()) {
        return true;
    }
    ShowWarning("Image cannot be saved because connection to database is down.");
    return false;
}

void TRQActionHandler::ExecuteSaveImage()
{
    if (!DatabaseConnectedForSaving()) {
        return;
    }
    if (IRQDocumentForm* form = ActiveForm()) {
        form->SaveImages(rqfsAutoStore);
    }
}

// Collects the forms that need saving and then saves one form per progress step. The connection is
// tested once, before the first form.
void TRQActionHandler::ExecuteSaveAllImages()
{
    if (!DatabaseConnectedForSaving()) {
        return;
    }
    if (Components.State) {
        // While this flag is set in its state, the form manager turns down requests to open an
        // image in a new form or to close an image form, so the set of forms stays steadier during
        // the run.
        Components.State->SetSavingAllImages(true);
    }
    // Full-mouth series go last: their slots may hold the images of the
    // other forms.
    std::vector<TRQGuardedPtr<IRQDocumentForm>> forms;
    std::vector<TRQGuardedPtr<IRQDocumentForm>> fullMouth;
    for (const auto& entry : TakeForms(Components.FormManager)) {
        IRQDocumentForm* form = entry.Get();
        // Forms with save status 2 are left out, so they count neither in the total nor in the
        // progress.
        if (form->GetSaveStatus() == 2) {
            continue;
        }
        (form->GetFormKind() == rqfkFMS ? fullMouth : forms).push_back(entry);
    }
    forms.insert(forms.end(), fullMouth.begin(), fullMouth.end());

    IRQDocumentArea* area = Components.FormManager ? Components.FormManager->GetArea() : nullptr;
    // The step below keeps its place in next between calls. With four forms the calls report 25,
    // 50, 75 and 100, and the fourth returns false, which ends the run.
    std::size_t next = 0;
    const int total = static_cast<int>(forms.size());
    auto step = [&](int& position) {
        // Answers a call that comes after the last form; the normal run already ends with the
        // return at the bottom.
        if (next >= forms.size()) {
            position = 100;
            return false;
        }
        // A form closed meanwhile is passed over.
        IRQDocumentForm* form = forms[next++].Get();
        // The guard tells whether the form still exists, and IsChildForm whether it still belongs
        // to the area. Both are asked at each step because saving one form can close another.
        if (form && Components.FormManager->IsChildForm(form)) {
            try {
                if (area) {
                    area->ActivateChild(form);
                }
                form->SaveImages(rqfsAutoStore);
            } catch (...) {
                // The forms after the failing one stay unsaved.
                ReportException(std::current_exception(), "ExecuteSaveAllImages");
                // Moving next to the end makes the position 100 and the result false, so the
                // progress run finishes in the usual way instead of being left by an exception.
                next = forms.size();
            }
        }
        position = Percent(static_cast<int>(next), total);
        return next < forms.size();
    };
    // With nothing to save no progress display appears, but the saving flag is still cleared
    // below.
    if (total > 0) {
        RunProgressSteps(Components.Routines.Progress, Translate("Saving images..."), step);
    }
    if (Components.State) {
        Components.State->SetSavingAllImages(false);
    }
}

// Throws the stored exception again to find its type and reports it with the most detail that type
// offers. The pointer must not be null, so call it with std::current_exception() from inside a
// catch block.
void TRQActionHandler::ReportException(std::exception_ptr exception, const char* function)
{
    try {
        std::rethrow_exception(exception);
    } catch (const eExcptAnyWithDescStack& e) {
        TRQError error(e, 2, "TRQActionHandler", function, "", false);
        ReportError(error);
    } catch (const eExcptAny& e) {
        TRQError error(e, 2, "TRQActionHandler", function, "", false);
        ReportError(error);
    } catch (const TRQDatabaseException& e) {
        TRQError error(e, 2, "TRQActionHandler", function, "", false);
        ReportError(error);
    } catch (const std::exception& e) {
        TRQError error(e, 2, "TRQActionHandler", function, "", false);
        ReportError(error);
    } catch (...) {
        TRQError error("Unknown exception.", 2, "TRQActionHandler", function, "", false);
        ReportError(error);
    }
}

// DoBusyStart and DoBusyEnd form a pair. The form test stands before the first of them, so that an
// early return leaves no busy state behind.
void TRQActionHandler::CopyActiveFormToClipboard(int options)
{
    IRQDocumentForm* form = ActiveForm();
    if (!form) {
        return;
    }
    DoBusyStart();
    // The picture carries the program's marker, so that leaving the program
    // knows the clipboard holds one of its images.
    if (form->CopyToClipboard(options) && Components.Clipboard) {
        Components.Clipboard->ClaimImage();
    }
    DoBusyEnd();
}

void TRQActionHandler::ExecuteCopyToClipboard_View() { CopyActiveFormToClipboard(0); }

void TRQActionHandler::ExecuteCopyToClipboard_Image() { CopyActiveFormToClipboard(1); }

// Turns the clipboard picture into a new unsaved photo series of the active study and opens it in
// an image form.
void TRQActionHandler::ExecutePasteFromClipboard()
{
    if (!Components.Clipboard) {
        return;
    }
    CSafePtr<CImage> image;
    const int pasted = Components.Clipboard->GetImage(image);
    // Only an oversized picture gets a message. A clipboard without a usable image ends the action
    // silently just below.
    if (pasted == rqciTooBig) {
        ShowInformation("Image in the clipboard is too big to be pasted.");
        return;
    }
    if (pasted != rqciImage || !image.Get()) {
        return;
    }
    CSafePtr<CPatient> patient = ActivePatient();
    CSafePtr<CStudy> study = ActiveStudy();
    // Taken as a string up front because both the series creation and the status update need it;
    // it is empty when no study is active.
    const std::string studyGuid = study.Get() ? study->GetGuid().GetString() : std::string();

    // The pasted image gets a guid of its own before the series is built around it, so it is not
    // mistaken for the image it was copied from.
    SetNewImageGuid(image);
    CSafePtr<CXmlTreeNode> info = image->GetInfoForSave();
    SetImageModality(info, rqitPhoto);
    SetOrigIndexInSeries(info, 1);
    // The modality and index were written to the node from GetInfoForSave. Setting it as the
    // image's info makes sure the image carries them before CreateImageSeries takes it.
    image->SetInfo(info);

    CSafePtr<CImageSeries> series = CreateImageSeries(studyGuid, image);
    if (!series.Get()) {
        return;
    }
    // A reference to the series' own info, so the marks below land in the series itself. They have
    // to be in place before the form is created from it.
    CSafePtr<CXmlTreeNode>& seriesInfo = series->GetInfo();
    SetSeriesCreator(seriesInfo, rqscImport);
    SetSeriesReceivedFrom(seriesInfo, rqcsImport);
    // Unsaved and writable is what lets a later save store this series, which exists only in
    // memory so far.
    SetSeriesSaveStatus(seriesInfo, rqsvUnsaved);
    SetSeriesReadOnly(seriesInfo, false);

    if (Components.FormManager) {
        Components.FormManager->CreateImageForm(false, series, study, patient);
    }
    if (IRQStudyManagerStudies* studies = Studies()) {
        studies->UpdateStudyStatus(studyGuid);
    }
    if (Components.Routines.UpdateStudyDateFromSeries) {
        Components.Routines.UpdateStudyDateFromSeries(series, study);
    }
}

// The success message appears only when the operation returns true; a cancelled or failed export
// ends without a message from here.
void TRQActionHandler::ExportActiveForm(const std::function<bool(IRQDocumentForm& form)>& operation)
{
    IRQDocumentForm* form = ActiveForm();
    if (form && operation(*form)) {
        ShowInformation("Export was completed successfully.");
    }
}

void TRQActionHandler::ExecuteExportWindow()
{
    ExportActiveForm([](IRQDocumentForm& form) { return form.ExportWindow(); });
}

void TRQActionHandler::ExecuteExportEntireImage()
{
    ExportActiveForm([](IRQDocumentForm& form) { return form.ExportEntireImage(); });
}

void TRQActionHandler::ExecuteExportRawData()
{
    ExportActiveForm([](IRQDocumentForm& form) { return form.ExportRawData(); });
}

void TRQActionHandler::ExecuteExportFMSWindow()
{
    ExportActiveForm([](IRQDocumentForm& form) { return form.ExportWindow(); });
}

void TRQActionHandler::ExecuteExportFMSImages()
{
    ExportActiveForm([](IRQDocumentForm& form) { return form.ExportRawData(); });
}

void TRQActionHandler::ExecuteDICOMExport()
{
    ExportActiveForm([](IRQDocumentForm& form) { return form.ExportDICOM(false); });
}

void TRQActionHandler::ExecuteDICOMExportAnonymous()
{
    ExportActiveForm([](IRQDocumentForm& form) { return form.ExportDICOM(true); });
}

// Exports the whole active patient with all series and full-mouth series. It needs all image forms
// closed and both database lists read before an exporter is created.
void TRQActionHandler::ExecuteExportPatientToViewer()
{
    TRQFormManager* manager = Components.FormManager;
    if (manager && manager->HasImageForms()) {
        const int answer =
            Components.Messages
                ? Components.Messages->ShowMessageDialog(
                      Translate("All images must be closed before this operation. Do you want to close images now?"),
                      rqmtConfirmation, rqmbYesNo)
                : rqmrNo;
        // With no message service the answer is no, and since the forms are still open the export
        // stops at the test below.
        if (answer == rqmrYes) {
            manager->CloseForms("");
        }
        // Asked again instead of relying on the answer, because a form may stay open after
        // CloseForms, for instance when its closing is refused.
        if (manager->HasImageForms()) {
            return;
        }
    }
    CSafePtr<CPatient> patient = ActivePatient();
    TRQDatabaseInterface* database = Components.Database;
    std::list<CSafePtr<CImageSeries>> series;
    std::list<CSafePtr<CFMSeries>> fullMouth;
    // Any failed query ends the export, so a partly read patient is never exported.
    if (!patient.Get() || !database || !database->GetSeries(series, patient, false) ||
        !database->GetFMS(fullMouth, patient)) {
        return;
    }
    if (!Components.Routines.CreateFullPatientExporter) {
        return;
    }
    std::unique_ptr<IRQFullPatientExporter> exporter = Components.Routines.CreateFullPatientExporter();
    if (!exporter) {
        return;
    }
    IRQFileManagerActions* files = Components.Routines.FileManager;
    exporter->ExportFolder = files ? files->GetExportFolder() : std::string();
    exporter->Patient = patient;
    exporter->Series = series;
    exporter->FullMouthSeries = fullMouth;
    // The callbacks hold a bare this. They are used while Execute runs below, and the exporter is
    // destroyed when this method returns.
    exporter->OnGetStudy = [this](const std::string& guid, CSafePtr<CStudy>& study) { ExporterGetStudy(guid, study); };
    exporter->OnGetVTStudyGuids = [this](const std::string& guid, std::vector<std::string>& guids) {
        ExporterGetVTStudyGuids(guid, guids);
    };
    exporter->OnGetVTStudyGuid = [this](const std::string& guid, std::string& vtGuid) {
        ExporterGetVTStudyGuid(guid, vtGuid);
    };
    exporter->OnReleaseImages = [this](const CSafePtr<CImageSeries>& released) { ExporterReleaseImages(released); };
    exporter->Execute();
    // The next export starts in the folder chosen last.
    if (files) {
        // The exporter's folder is read after Execute, since the exporter may have changed it
        // there.
        files->SetExportFolder(exporter->ExportFolder);
    }
}

// Leaves study untouched when there is no database, so the exporter must test what it gets.
void TRQActionHandler::ExporterGetStudy(const std::string& studyGuid, CSafePtr<CStudy>& study)
{
    if (Components.Database) {
        Components.Database->GetStudy(studyGuid, study);
    }
}

void TRQActionHandler::ExporterGetVTStudyGuids(const std::string& seriesGuid, std::vector<std::string>& guids)
{
    // Cleared first, so the exporter gets an empty list and not old entries when there is no
    // database.
    guids.clear();
    if (Components.Database) {
        Components.Database->GetVTStudyGuidsForSeries(seriesGuid, &guids);
    }
}

// Writes the output in either case; without the routine the panorama guid becomes empty.
void TRQActionHandler::ExporterGetVTStudyGuid(const std::string& vtStudyGuid, std::string& panoramaGuid)
{
    panoramaGuid = Components.Routines.GetVTStudyPanoramaGuid ? Components.Routines.GetVTStudyPanoramaGuid(vtStudyGuid)
                                                              : std::string();
}

void TRQActionHandler::ExporterReleaseImages(const CSafePtr<CImageSeries>& series)
{
    if (Components.Database && series.Get()) {
        Components.Database->ReleaseImages(series);
    }
}

void TRQActionHandler::ExecuteQuickExport()
{
    IRQDocumentForm* form = ActiveForm();
    IRQFileManagerActions* files = Components.Routines.FileManager;
    if (!form || !files) {
        return;
    }
    // Patient and study are set around the export and the patient is released after it, in the
    // same way as RunImport does for imports.
    files->SetPatient(ActivePatient());
    files->SetStudy(ActiveStudy());
    files->QuickExport({form}, Components.FormManager && Components.FormManager->GetShowTeethNumbers());
    files->ReleasePatient();
}

// Counts the pictures to print, readies the dialog, adds the pictures with the active form's first
// and then runs the dialog. The busy state started here is ended on each return path before a
// message or dialog appears.
void TRQActionHandler::Print(int dicom)
{
    IRQPrintDialog* dialog = Components.Routines.PrintDialog;
    DoBusyStart();
    std::vector<TRQGuardedPtr<IRQDocumentForm>> forms = TakeForms(Components.FormManager);
    // The DICOM features are refused for tomography images, so DICOM
    // printing leaves their forms out and says so.
    int leftOut = 0;
    if (dicom) {
        std::vector<TRQGuardedPtr<IRQDocumentForm>> printable;
        for (const auto& entry : forms) {
            if (!IsTomographyForm(entry.Get())) {
                // Only tomography forms with pictures selected for printing count as left out. One
                // without a selection gives no reason for a message.
                printable.push_back(entry);
            } else if (entry.Get()->GetPrintImageCount() > 0) {
                ++leftOut;
            }
        }
        forms.swap(printable);
    }
    int total = 0;
    for (const auto& entry : forms) {
        // A negative count is taken as 0, so it cannot cancel the pictures of another form. Counts
        // of 3, -1 and 2 give 5.
        total += std::max(0, entry.Get()->GetPrintImageCount());
    }
    if (total <= 0) {
        DoBusyEnd();
        // With nothing printable, a left-out tomography selection explains the empty result better
        // than the general message does.
        ShowInformation(leftOut > 0 ? "DICOM printing is not supported for VT images."
                                    : "No images have been selected for printing.");
        return;
    }
    if (!dialog) {
        DoBusyEnd();
        return;
    }
    // The main form's hint shows the progress in the screen's middle while
    // the pictures are collected.
    IRQHintWindow* hint = Components.Routines.Hint;
    if (hint) {
        int screenWidth = 0;
        int screenHeight = 0;
        if (Components.Routines.GetScreenSize) {
            Components.Routines.GetScreenSize(screenWidth, screenHeight);
        }
        hint->SetHintText(Translate("Preparing images for printing..."));
        hint->SetPositionType(hptCenter);
        // Half the screen's width and height, so 1920 by 1080 gives 960 and 540. Without the size
        // routine both stay 0.
        hint->SetXPosition(screenWidth / 2);
        hint->SetYPosition(screenHeight / 2);
        hint->SetDisplayTime(120000);
        hint->SetShowProgressBar(true);
        hint->SetProgressPos(0);
        hint->SetHintVisible(true);
    }
    dialog->SetPrintMode(dicom ? 1 : 0);
    // Prepares the dialog after the print mode is known and before the paper size and the pictures
    // are handed over.
    dialog->Initialize();
    double pageWidth = 0;
    double pageHeight = 0;
    // The paper size is set only for DICOM printing and only when the routine reports one;
    // otherwise the dialog keeps its own.
    if (dicom && Components.Routines.GetDICOMPageSize && Components.Routines.GetDICOMPageSize(pageWidth, pageHeight)) {
        dialog->SetInitialDICOMPaperSize(pageWidth, pageHeight);
    }
    // The active form's pictures come first and its image shows first.
    IRQDocumentForm* active = ActiveForm();
    if (dicom && IsTomographyForm(active)) {
        active = nullptr;  // left out of DICOM printing
    }
    std::string activeGuid;
    std::vector<TRQGuardedPtr<IRQDocumentForm>> order;
    if (active) {
        order.emplace_back(active);
        activeGuid = active->GetActiveImageGuid();
    }
    for (const auto& entry : forms) {
        // The active form already stands first and is skipped here, or its pictures would be added
        // twice.
        if (entry.Get() != active) {
            order.push_back(entry);
        }
    }
    int counter = 0;
    bool failed = false;
    for (const auto& entry : order) {
        IRQDocumentForm* form = entry.Get();
        // A form that has closed since the count, or is no longer a child of the area, contributes
        // 0 pictures instead of being called.
        const int count = form && Components.FormManager->IsChildForm(form) ? form->GetPrintImageCount() : 0;
        for (int index = 0; index < count; ++index) {
            TRQPrintBitmap picture;
            // A picture that cannot be fetched is not passed to the dialog. The failure is noted
            // and the loop goes on, so one bad picture does not hold back the rest.
            if (!form->GetPrintImage(index, picture) || !dialog->AddImage(picture)) {
                failed = true;
            }
            // Failed pictures count too, so the bar still moves on: after 2 of 8 pictures it
            // stands at 25.
            ++counter;
            if (hint) {
                hint->SetProgressPos(Percent(counter, total));
            }
        }
    }
    dialog->SetActiveImage(activeGuid);
    if (hint) {
        hint->SetHintVisible(false);
    }
    DoBusyEnd();
    // One message at most is shown, and a failed picture takes precedence over the left-out
    // tomography forms.
    if (failed) {
        ShowInformation("Some of the images cannot be printed.");
    } else if (leftOut > 0) {
        ShowInformation("DICOM printing is not supported for VT images.");
    }
    // Runs last, after the hint is hidden and the busy state ended, because the dialog now waits
    // for the user.
    dialog->Execute();
}
