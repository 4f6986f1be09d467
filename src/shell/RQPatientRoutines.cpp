// The action routines that open, create, edit and close patients, edit the
// study of a single-image form, mark images stored, start an empty full-mouth
// series and import images. The move and delete of series are in
// RQActionHandler.cpp.

#include "shell/RQActionHandler.h"

#include "database/FMSeries.h"
#include "database/Patient.h"
#include "database/Study.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/ImageGeometry.h"
#include "settings/Translator.h"
#include "shell/CapturePorts.h"

namespace {

// ExecuteOpenImage sets this pause while its dialog runs and puts the former value back
// afterwards.
constexpr int kOpenImageHintPause = 1800000;

}  // namespace

// Clears the dialog's tooth preselection, so a tooth chosen for an earlier run does not carry
// over, then runs it for the active patient, which is empty when none is open.
void TRQActionHandler::ExecuteOpenImage()
{
    IRQImageDialog* dialog = Components.ImageDialog;
    if (!dialog) {
        return;
    }
    dialog->SetToothPreselection(0, 0);
    // The thumbnails' hints stay up while the dialog runs.
    const bool pause = Components.Routines.GetHintHidePause && Components.Routines.SetHintHidePause;
    // The former pause is read before it is replaced. The 0 is a mere filler: without both
    // routines nothing is set, so it is never written back.
    const int previous = pause ? Components.Routines.GetHintHidePause() : 0;
    if (pause) {
        Components.Routines.SetHintHidePause(kOpenImageHintPause);
    }
    dialog->Execute(ActivePatient());
    if (pause) {
        Components.Routines.SetHintHidePause(previous);
    }
}

// In single-patient mode the open patient has to be closed before the search starts, and a refused
// close ends the action with nothing changed. In multi-patient mode, or without a patient list,
// the search starts at once.
void TRQActionHandler::ExecuteOpenPatient()
{
    if (Components.PatientList && !Components.PatientList->IsMultiPatientMode() &&
        !Components.PatientList->CloseAllPatients()) {
        return;
    }
    if (IRQPatientSearch* search = Components.PatientSearch) {
        search->SetMode(0);
        search->Execute();
        // The search gives up its hold on the patient as soon as it returns, whatever the outcome
        // of the search was.
        search->ReleasePatient();
    }
}

// Closes the open patient first in single-patient mode, runs the editor in its new-patient mode
// and hands the result to the patient list. A refused close or a cancelled editor leaves before
// anything is added.
void TRQActionHandler::ExecuteNewPatient()
{
    IRQPatientEditor* editor = Components.Routines.PatientEditor;
    if (!editor) {
        return;
    }
    if (Components.PatientList && !Components.PatientList->IsMultiPatientMode() &&
        !Components.PatientList->CloseAllPatients()) {
        return;
    }
    editor->SetEditorMode(rqemNew);
    if (!editor->Execute()) {
        return;
    }
    CSafePtr<CPatient> patient = editor->GetPatient();
    // The lock is tried before the patient joins the list, because AddPatient receives the
    // outcome. With no patient or no database the lock counts as not taken.
    const bool locked = patient.Get() && Components.Database && Components.Database->LockPatient(patient);
    if (Components.PatientList && patient.Get()) {
        Components.PatientList->AddPatient(patient, locked, true);
    }
    if (!locked) {
        ShowInformation("Patient has been locked and will be opened in read-only mode.");
    }
    editor->ReleasePatient();
}

// Shared body of the edit and the info action. It runs the editor on the active patient and, only
// when the editor reports a save, refreshes what the main window shows of that patient.
void TRQActionHandler::EditActivePatient(TRQPatientEditorMode mode)
{
    IRQPatientEditor* editor = Components.Routines.PatientEditor;
    CSafePtr<CPatient> patient = ActivePatient();
    if (!editor || !patient.Get()) {
        return;
    }
    // Only the info mode is refused for an unknown patient; the edit mode goes on to the editor.
    if (mode == rqemInfo && IsUnknownPatient(patient->GetXmlNode())) {
        ShowInformation("Patient information is not available.");
        return;
    }
    editor->SetEditorMode(mode);
    // Setting the patient clears the editor's saved flag.
    editor->SetPatient(patient);
    editor->Execute();
    // GetSaved decides here, not the result of Execute. The tooth map type and the patient name
    // may both have changed with the edit, so both displays are set again.
    if (editor->GetSaved()) {
        if (Components.Routines.SetStatusViewMapType) {
            Components.Routines.SetStatusViewMapType(IsDeciduousToothMap(patient));
        }
        if (Components.Routines.SetCapturePatientName && Components.PatientList) {
            Components.Routines.SetCapturePatientName(Components.PatientList->GetActivePatientName());
        }
    }
    editor->ReleasePatient();
}

void TRQActionHandler::ExecuteEditPatient() { EditActivePatient(rqemEdit); }

void TRQActionHandler::ExecutePatientInfo() { EditActivePatient(rqemInfo); }

// An empty guid means that no patient is active, and nothing is closed then.
void TRQActionHandler::ExecuteClosePatient()
{
    if (Components.PatientList) {
        const std::string guid = Components.PatientList->GetActivePatientGuid();
        if (!guid.empty()) {
            Components.PatientList->ClosePatient(guid);
        }
    }
}

// Edits the study of the active image form under a database lock. A lock taken here is given back
// on each path after it, while one held by the study manager is left alone.
void TRQActionHandler::ExecuteStudyInfo()
{
    IRQDocumentForm* form = ActiveForm();
    IRQStudyEditor* editor = Components.Routines.StudyEditor;
    TRQDatabaseInterface* database = Components.Database;
    // Only a single-image form edits its study.
    if (!form || form->GetFormKind() != rqfkImage || !editor || !database) {
        return;
    }
    CSafePtr<CStudy> study = form->GetStudy();
    if (!study.Get()) {
        return;
    }
    IRQStudyManagerStudies* studies = Studies();
    const std::string activeGuid = studies ? studies->GetActiveStudyGuid() : std::string();
    // The empty guid is ruled out first, so that a study without a guid cannot pass for the active
    // one when no study is active.
    const bool isActive = !activeGuid.empty() && study->GetGuid().GetString() == activeGuid;
    // The writable active study is locked by the study manager already.
    const bool lockNeeded = !isActive || (studies && studies->GetActiveStudyReadOnly());
    if (lockNeeded && !database->LockStudy(study)) {
        ShowInformation("Study cannot be edited because it has been locked.");
        return;
    }
    bool saved = false;
    try {
        editor->SetPatient(form->GetPatient());
        editor->SetStudy(study);
        // The database is updated only after the editor was confirmed, and saved is true only when
        // both succeeded.
        saved = editor->Execute() && database->UpdateStudy(study);
        editor->ReleaseStudy();
    } catch (...) {
        // The lock goes back also when the editor or the update raised.
        if (lockNeeded) {
            database->UnlockStudy(study);
        }
        ReportException(std::current_exception(), "ExecuteStudyInfo");
        return;
    }
    if (lockNeeded) {
        database->UnlockStudy(study);
    }
    if (saved) {
        // The study manager and the status bar are refreshed after the unlock and only for a
        // stored change. The status bar shows the active study, so editing another study leaves it
        // as it is.
        if (studies) {
            studies->UpdateStudy(study, false);
        }
        if (isActive && Components.Routines.UpdateStudyStatusBar) {
            Components.Routines.UpdateStudyStatusBar(study);
        }
    }
}

// Sets the stored mark on the active form, then saves with force so that the mark reaches storage,
// and last has the study's status worked out again from the new state.
void TRQActionHandler::MarkActiveFormStored(bool stored)
{
    IRQDocumentForm* form = ActiveForm();
    if (!form) {
        return;
    }
    form->SetImageStored(stored);
    form->SaveImages(rqfsForce);
    if (IRQStudyManagerStudies* studies = Studies()) {
        studies->UpdateStudyStatus(form->GetStudyGuid());
    }
}

void TRQActionHandler::ExecuteImageStored() { MarkActiveFormStored(true); }

void TRQActionHandler::ExecuteImageNotStored() { MarkActiveFormStored(false); }

void TRQActionHandler::ExecuteCreateEmptyFMS()
{
    if (Components.FormManager) {
        // The empty template pointer is what makes the new series form an empty one.
        Components.FormManager->CreateFMSFormFromTemplate(CSafePtr<CFMSTemplate>(), ActiveStudy(), ActivePatient());
    }
    if (Components.IntraCaptureDialog) {
        Components.IntraCaptureDialog->ReleaseTemplates();
    }
}

// Checks the database space and records a shortage in the shared state. Each import asks here
// before it touches the file manager's or importer's data.
bool TRQActionHandler::ImportAllowed()
{
    const bool spaceLeft = CheckDatabaseSpace();
    if (!Components.State) {
        return spaceLeft;
    }
    Components.State->SetCaptureRefused(!spaceLeft);
    // The answer is read back from the state rather than taken from spaceLeft, so the flag that
    // the state ends up with decides. Without a state the space check alone counts.
    return !Components.State->CaptureRefused;
}

// Frame for the file manager imports: patient and study are set before the import runs and the
// patient is released after it. The import is not called when the file manager is missing or
// importing is refused.
void TRQActionHandler::RunImport(const std::function<void(IRQFileManagerActions& files)>& import)
{
    IRQFileManagerActions* files = Components.Routines.FileManager;
    if (!files || !ImportAllowed()) {
        return;
    }
    files->SetPatient(ActivePatient());
    files->SetStudy(ActiveStudy());
    import(*files);
    files->ReleasePatient();
}

void TRQActionHandler::ExecuteImportFMS()
{
    RunImport([](IRQFileManagerActions& files) { files.ImportFullMouthSeries(); });
}

void TRQActionHandler::ExecuteImportVTSeries()
{
    RunImport([](IRQFileManagerActions& files) { files.ImportVTSeries(); });
}

void TRQActionHandler::ExecuteImportImageStack()
{
    RunImport([](IRQFileManagerActions& files) { files.ImportImageStack(); });
}

// Kind 3, for example, gives 1u << 4, which is 16. Kinds below 0 or above 6 give 0 as well and so
// restrict nothing.
unsigned TRQActionHandler::ImportTypeOption(int kind)
{
    // Kind 1 (panoramic) is bit 2 ... kind 6 (tomography reconstruction) bit
    // 7; kind 0 restricts nothing.
    return kind >= 1 && kind <= 6 ? 1u << (kind + 1) : 0u;
}

void TRQActionHandler::ImportImage(int kind)
{
    const unsigned options = ImportTypeOption(kind);
    RunImport([options](IRQFileManagerActions& files) { files.ImportImages(options); });
}

// Does not go through RunImport, because an import with patient data must close the open patient
// between the permission check and the setting of patient and study.
void TRQActionHandler::ImportDICOMImage(int withPatientData)
{
    IRQFileManagerActions* files = Components.Routines.FileManager;
    if (!files || !ImportAllowed()) {
        return;
    }
    unsigned options = rqioDICOM;
    if (withPatientData) {
        options |= rqioWithPatientData;
        if (Components.PatientList && !Components.PatientList->IsMultiPatientMode() &&
            !Components.PatientList->CloseAllPatients()) {
            ShowInformation("Import with patient data can only be done when all patients are closed.");
            return;
        }
    }
    // Read only now, after a possible CloseAllPatients, so that the file manager gets the patient
    // and study that are active at this point.
    files->SetPatient(ActivePatient());
    files->SetStudy(ActiveStudy());
    files->ImportImages(options);
    files->ReleasePatient();
}

void TRQActionHandler::ExecuteQuickImport()
{
    if (!Components.Routines.CreateQuickImporter || !ImportAllowed()) {
        return;
    }
    std::unique_ptr<IRQQuickImporter> importer = Components.Routines.CreateQuickImporter();
    if (!importer) {
        return;
    }
    TRQQuickImportSettings settings;
    if (Components.Routines.GetQuickImportSettings) {
        Components.Routines.GetQuickImportSettings(settings);
    }
    importer->ImportPath = settings.ImportPath;
    importer->Criteria = settings;
    importer->Patient = ActivePatient();
    importer->Study = ActiveStudy();
    // The importer calls back for each image it reports while Execute runs. The lambda holds a
    // bare this, which suffices because the importer lives only until this method returns.
    importer->OnImageImported = [this](const CSafePtr<CImageSeries>& series, const CSafePtr<CImage>& image) {
        return QuickImporterImageImported(series, image);
    };
    importer->Execute();
}

// Stores the image, opens a form for its series and refreshes the study's status and date. The
// result is true only when a form came back.
bool TRQActionHandler::QuickImporterImageImported(const CSafePtr<CImageSeries>& series, const CSafePtr<CImage>& image)
{
    IRQDocumentForm* form = nullptr;
    // A failing step ends the others silently; the answer still tells
    // whether a form had been returned.
    try {
        CSafePtr<CPatient> patient = ActivePatient();
        CSafePtr<CStudy> study = ActiveStudy();
        const std::string studyGuid = study.Get() ? study->GetGuid().GetString() : std::string();
        if (Components.Routines.StoreCapturedImage) {
            Components.Routines.StoreCapturedImage(patient, image, series);
        }
        if (Components.FormManager) {
            // A missing image or missing info falls through to the plain image form; only a
            // panorama that belongs to a group opens as an image stack.
            CSafePtr<CXmlTreeNode> info = image.Get() ? image->GetInfoForSave() : CSafePtr<CXmlTreeNode>();
            form = info.Get() && IsGroupedPanorama(info)
                       ? Components.FormManager->CreateImageStackForm(true, series, study, patient)
                       : Components.FormManager->CreateImageForm(true, series, study, patient);
        }
        if (IRQStudyManagerStudies* studies = Studies()) {
            studies->UpdateStudyStatus(studyGuid);
        }
        if (Components.Routines.UpdateStudyDateFromSeries) {
            Components.Routines.UpdateStudyDateFromSeries(series, study);
        }
    } catch (...) {
    }
    return form != nullptr;
}
