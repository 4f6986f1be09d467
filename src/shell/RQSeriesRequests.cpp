// The form manager's answers to the document forms' series, study and
// linked-form requests: database series and study lookups, new forms opened
// from an image view, links between forms and lookups among the open forms.

#include "shell/RQFormManager.h"

#include <algorithm>
#include <cctype>

#include "database/DatabaseInterface.h"
#include "database/FMSeries.h"
#include "database/Patient.h"
#include "database/Study.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/ImageGeometry.h"
#include "metadata/ImageInfo.h"
#include "metadata/TempData.h"
#include "settings/ValueConversions.h"

namespace {

// Image 0 of a series; empty when it is missing or cannot be read.
CSafePtr<CImage> FirstImage(const CSafePtr<CImageSeries>& series)
{
    // The catch turns a read error into an empty image, so FormOpenNewSeries sees one case for
    // missing and unreadable alike.
    try {
        if (series.Get() && series->GetImageCount() > 0) {
            return series->GetImage(0);
        }
    } catch (...) {
    }
    return CSafePtr<CImage>();
}

// Works like FirstImage but reads only the info node. Callers have to test the result, which is
// empty for a null, empty or unreadable series.
CSafePtr<CXmlTreeNode> FirstImageInfo(const CSafePtr<CImageSeries>& series)
{
    try {
        if (series.Get() && series->GetImageCount() > 0) {
            return series->GetImageInfo(0);
        }
    } catch (...) {
    }
    return CSafePtr<CXmlTreeNode>();
}

// The image control a drag source stands for: the carried control of a
// drag object, or the source itself.
const IRQOwnedComponent* DraggedControl(const IRQOwnedComponent* source)
{
    // The order matters: a drag object is itself an IRQOwnedComponent, so it has to be unwrapped
    // before the source is taken as the control.
    if (const auto* carrier = dynamic_cast<const IRQControlDragObject*>(source)) {
        return carrier->GetControl();
    }
    return source;
}

}  // namespace

// Fetches a series from the database, marks it as saved and coming from there, and refreshes it
// before deciding whether the form may write to it.
void TRQFormManager::FormGetSeries(IRQDocumentForm* sender, const std::string& seriesGuid, bool& found, bool lock,
                                   CSafePtr<CImageSeries>& series)
{
    (void)sender;
    TRQDatabaseInterface* database = Requests.GetDatabase ? Requests.GetDatabase() : nullptr;
    found = database && database->GetSeriesByGuid(seriesGuid, series) && series.Get();
    if (!found) {
        return;
    }
    SetSeriesReceivedFrom(series->GetInfo(), rqcsDatabase);
    SetSeriesSaveStatus(series->GetInfo(), rqsvSaved);
    database->RefreshSeries(series);
    // Writable only when a lock was asked for and obtained. With lock false, or when LockSeries
    // fails, the series is read-only.
    SetSeriesReadOnly(series->GetInfo(), lock ? !LockSeries(series) : true);
}

void TRQFormManager::FormReadAheadSeries(IRQDocumentForm* sender, const std::vector<std::string>& seriesGuids)
{
    (void)sender;
    if (TRQDatabaseInterface* database = Requests.GetDatabase ? Requests.GetDatabase() : nullptr) {
        database->ReadAheadSeries(seriesGuids);
    }
}

// Keeps the guids that no other form can supply, in their given order and with any duplicates.
// Since it asks through FormGetOpenSeries, a full-mouth-series sender gets linked to the image
// forms found on the way.
std::vector<std::string> TRQFormManager::SeriesNotOpenElsewhere(IRQDocumentForm* sender,
                                                              const std::vector<std::string>& guids)
{
    std::vector<std::string> notOpen;
    for (const std::string& guid : guids) {
        bool found = false;
        CSafePtr<CImageSeries> open;
        FormGetOpenSeries(sender, guid, found, open);
        if (!found || !open.Get()) {
            notOpen.push_back(guid);
        }
    }
    return notOpen;
}

// Opens an image stack form for a grouped panorama and a plain image form for everything else,
// including a series whose first image cannot be read.
void TRQFormManager::FormOpenNewSeries(IRQDocumentForm* sender, bool& opened, const CSafePtr<CImageSeries>& series,
                                       const CSafePtr<CStudy>& study, const CSafePtr<CPatient>& patient)
{
    (void)sender;
    CSafePtr<CImage> image = FirstImage(series);
    CSafePtr<CXmlTreeNode> info = image.Get() ? FirstImageInfo(series) : CSafePtr<CXmlTreeNode>();
    IRQDocumentForm* form = nullptr;
    if (image.Get() && info.Get() && IsGroupedPanorama(info)) {
        form = CreateImageStackForm(false, series, study, patient);
    } else {
        form = CreateImageForm(false, series, study, patient);
    }
    // The study's status is updated even when no form could be created; only a missing series
    // prevents it.
    if (Requests.UpdateStudyStatus && series.Get()) {
        Requests.UpdateStudyStatus(series->GetInfoValue("study_guid"));
    }
    if (form) {
        form->RepaintForm();
    }
    opened = form != nullptr;
}

// Builds one character per image, '1' for present and '0' for missing. A series of three images
// whose second is unreadable gives 101. Open forms are asked before the database is.
void TRQFormManager::FormGetImagePresence(IRQDocumentForm* sender, const std::string& guid, bool& found,
                                          std::string& flags)
{
    (void)sender;
    found = false;
    for (const auto& entry : GuardedDocumentForms(Area)) {
        IRQDocumentForm* form = entry.Get();
        if (form && form->GetImagePresence(guid, flags)) {
            found = true;
            return;
        }
    }
    // A form that declined may still have written to the text, and the loop below only appends.
    flags.clear();
    TRQDatabaseInterface* database = Requests.GetDatabase ? Requests.GetDatabase() : nullptr;
    CSafePtr<CImageSeries> series;
    if (database && database->GetSeriesByGuid(guid, series) && series.Get()) {
        const unsigned count = series->GetImageCount();
        for (unsigned i = 0; i < count; ++i) {
            bool present = false;
            try {
                // The image is really fetched, not just looked up in the info, so one that cannot
                // be read counts as missing. The catch inside the loop keeps one bad image from
                // ending the count for the others.
                CSafePtr<CImage> image = series->GetImage(i);
                present = image.Get() && !IsNonExistingImage(series->GetImageInfo(i));
            } catch (...) {
                present = false;
            }
            flags += present ? '1' : '0';
        }
    }
    // Any character at all means found, so a series with images that are all missing is still
    // found, as 000 for three. No series, or one with no images, gives false.
    found = !flags.empty();
}

// Answers only for the active patient. The study with the given guid is preferred, then the
// default study; for another patient the result is empty.
void TRQFormManager::FormGetPatientStudy(IRQDocumentForm* sender, const std::string& patientGuid, bool& found,
                                         CSafePtr<CStudy>& study, const std::string& studyGuid)
{
    (void)sender;
    study.Reset();
    CSafePtr<CPatient> active = Requests.GetActivePatient ? Requests.GetActivePatient() : CSafePtr<CPatient>();
    if (active.Get() && active->GetGuid().GetString() == patientGuid) {
        if (!(Requests.GetManagedStudy && Requests.GetManagedStudy(studyGuid, study))) {
            // A failed lookup may have left something in study, so it is emptied before the next
            // try and again after the last. The closing test relies on that.
            study.Reset();
            if (!(Requests.GetDefaultStudy && Requests.GetDefaultStudy(study))) {
                study.Reset();
            }
        }
    }
    found = study.Get() != nullptr;
}

namespace {

// The single-image form a dragged image view belongs to, when the drop is
// onto a full-mouth-series form; null otherwise.
IRQDocumentForm* DroppedImageForm(IRQDocumentForm* sender, const IRQOwnedComponent* source)
{
    // A result other than null implies that sender is set, which is why both callers use sender
    // after testing only the form.
    if (!sender || sender->GetFormKind() != rqfkFMS) {
        return nullptr;
    }
    IRQDocumentForm* form = TRQFormManager::FindOwnerImageForm(DraggedControl(source));
    return form && form->GetFormKind() == rqfkImage ? form : nullptr;
}

}  // namespace

void TRQFormManager::FormCanDropImage(IRQDocumentForm* sender, const IRQOwnedComponent* source, bool& accepted)
{
    IRQDocumentForm* form = DroppedImageForm(sender, source);
    // Both forms must show the same patient; otherwise an image could be put into another
    // patient's full-mouth series.
    accepted = form && sender->GetPatientGuid() == form->GetPatientGuid();
}

void TRQFormManager::FormImageDropped(IRQDocumentForm* sender, const IRQOwnedComponent* source)
{
    IRQDocumentForm* form = DroppedImageForm(sender, source);
    // The drop repeats the whole test of FormCanDropImage and does not depend on that having been
    // called before.
    if (form && sender->GetPatientGuid() == form->GetPatientGuid()) {
        // The link has to be made while the image form is still open, since the next line closes
        // it.
        form->LinkForm(sender);
        form->CloseForm();
    }
}

// Opens the viewed image in a form of its own and links it to the open forms that contain the same
// series. While all images are being saved it returns before either output is written, so the
// caller's values stay as they were.
void TRQFormManager::FormOpenImageInNewForm(IRQDocumentForm* sender, const IRQImageViewSource* view, bool& opened,
                                            IRQDocumentForm*& newForm, bool includeSender,
                                            const CSafePtr<CStudy>& study, const CSafePtr<CPatient>& patient)
{
    if (State && State->GetSavingAllImages()) {
        return;
    }
    newForm = nullptr;
    opened = false;
    CSafePtr<CImageSeries> viewSeries = view ? view->GetImageSeries() : CSafePtr<CImageSeries>();
    const std::string seriesGuid = viewSeries.Get() ? viewSeries->GetGuid().GetString() : std::string();
    std::vector<TRQGuardedPtr<IRQDocumentForm>> collected;
    if (sender) {
        // Collected before the new form exists, so that the new form cannot turn up in its own
        // list. The sender joins only when includeSender is set.
        for (const auto& entry : GuardedDocumentForms(Area)) {
            IRQDocumentForm* form = entry.Get();
            if (form && (form != sender || includeSender) && form->ContainsSeries(seriesGuid)) {
                collected.push_back(entry);
            }
        }
    }
    // Fixed here because CreateImageFormFromView needs to know about the links while it builds the
    // form. Without a sender nothing is collected and this is false.
    const bool linked = !collected.empty();
    CSafePtr<CImage> image = view ? view->GetViewImage() : CSafePtr<CImage>();
    if (image.Get() && IsGroupedPanorama(image->info)) {
        newForm = CreateImageStackFormFromView(view, study, patient);
    } else {
        newForm = CreateImageFormFromView(view, linked, study, patient);
    }
    if (newForm) {
        opened = true;
        if (linked) {
            for (const auto& entry : collected) {
                // Creating the form may have closed a collected one; its guard then reads null and
                // it is passed over.
                if (IRQDocumentForm* form = entry.Get()) {
                    newForm->LinkForm(form);
                }
            }
        }
    }
    // Runs also when no form was created, so the forms linked to the sender come forward either
    // way.
    BringLinkedFormsToFront(sender);
}

void TRQFormManager::FormTileForm(IRQDocumentForm* sender, IRQDocumentForm* form, int index, int count)
{
    (void)sender;
    if (form && Area) {
        Area->TileForm(form, index, count);
    }
}

// Closes the first image form other than the sender that shows the item. Forms of other kinds stay
// open, and nothing happens while all images are being saved.
void TRQFormManager::FormCloseImageForm(IRQDocumentForm* sender, const std::string& guid, bool& closed)
{
    closed = false;
    if (State && State->GetSavingAllImages()) {
        return;
    }
    for (const auto& entry : GuardedDocumentForms(Area)) {
        IRQDocumentForm* form = entry.Get();
        if (form && form != sender && form->GetFormKind() == rqfkImage && form->ShowsItem(guid)) {
            form->CloseForm();
            closed = true;
            // One form at most is closed per request.
            break;
        }
    }
    BringLinkedFormsToFront(sender);
}

// An image form sets both answers, a full-mouth series only open. Other kinds, such as image
// stacks, count for neither.
void TRQFormManager::FormIsImageOpen(IRQDocumentForm* sender, const std::string& guid, bool& openInImageForm,
                                     bool& open)
{
    openInImageForm = false;
    open = false;
    for (const auto& entry : GuardedDocumentForms(Area)) {
        IRQDocumentForm* form = entry.Get();
        if (!form || form == sender || !form->ShowsItem(guid)) {
            continue;
        }
        if (form->GetFormKind() == rqfkImage) {
            openInImageForm = true;
            open = true;
            // Nothing further can change once an image form is found, so the search ends.
            return;
        }
        if (form->GetFormKind() == rqfkFMS) {
            // The search goes on here, because an image form may still follow. If one does, both
            // answers end up true, whatever the order of the forms.
            open = true;
        }
    }
}

// Saves through the first form showing the item that is neither the sender nor a full-mouth
// series. The answer is that form's own save result, and false when there is no such form.
void TRQFormManager::FormSaveImageForm(IRQDocumentForm* sender, const std::string& guid, bool& saved)
{
    saved = false;
    for (const auto& entry : GuardedDocumentForms(Area)) {
        IRQDocumentForm* form = entry.Get();
        if (form && form != sender && form->GetFormKind() != rqfkFMS && form->ShowsItem(guid)) {
            saved = form->SaveImages(rqfsForce);
            return;
        }
    }
}

// Finds a series that another open form already holds, so the caller can use that one instead of a
// second copy from the database.
void TRQFormManager::FormGetOpenSeries(IRQDocumentForm* sender, const std::string& guid, bool& found,
                                       CSafePtr<CImageSeries>& series)
{
    series.Reset();
    found = false;
    IRQDocumentForm* chosen = nullptr;
    // The kinds form the outer loop, so an image form anywhere in the area wins over a full-mouth
    // series that comes earlier among the children.
    for (TRQFormKind kind : {rqfkImage, rqfkFMS}) {
        for (const auto& entry : GuardedDocumentForms(Area)) {
            IRQDocumentForm* form = entry.Get();
            if (form && form != sender && form->GetFormKind() == kind && form->ShowsItem(guid)) {
                chosen = form;
                break;
            }
        }
        if (chosen) {
            break;
        }
    }
    if (!chosen) {
        return;
    }
    // Showing the item is not enough; the chosen form must also supply the series, and no other
    // form is tried if it does not.
    found = chosen->FindSeries(guid, series);
    if (found && chosen->GetFormKind() == rqfkImage && sender && sender->GetFormKind() == rqfkFMS) {
        // Besides answering, this ties the image form to the full-mouth series that asked, so even
        // a mere lookup by such a form creates a link.
        chosen->LinkForm(sender);
    }
}

// Looks for the image of a group at a given index, first in the open image stacks and then among
// the active patient's stored panoramas. A database answer fills series and study only; form stays
// null, image empty and position 0.
void TRQFormManager::FormFindGroupImage(IRQDocumentForm* sender, const std::string& groupGuid, bool& found,
                                        IRQDocumentForm*& form, int& position, CSafePtr<CImage>& image,
                                        CSafePtr<CImageSeries>& series, CSafePtr<CStudy>& study, int index)
{
    found = false;
    form = nullptr;
    position = 0;
    image.Reset();
    series.Reset();
    study.Reset();
    for (const auto& entry : GuardedDocumentForms(Area)) {
        IRQDocumentForm* stack = entry.Get();
        // Only another image stack form in view mode 0 is asked.
        if (!stack || stack == sender || stack->GetFormKind() != rqfkImageStack || stack->GetViewMode() != 0) {
            continue;
        }
        if (stack->FindGroupImage(groupGuid, index, position, image, series, study)) {
            form = stack;
            found = true;
            return;
        }
    }
    // Stacks that did not have the image may have written to the outputs, so they are emptied
    // again before the database search.
    position = 0;
    image.Reset();
    series.Reset();
    study.Reset();
    TRQDatabaseInterface* database = Requests.GetDatabase ? Requests.GetDatabase() : nullptr;
    CSafePtr<CPatient> patient = Requests.GetActivePatient ? Requests.GetActivePatient() : CSafePtr<CPatient>();
    std::list<CSafePtr<CImageSeries>> panoramas;
    if (!database || !patient.Get() || !database->GetSeries("panorama", panoramas, patient)) {
        return;
    }
    // Every series of the group and index is a match and the last one is
    // the answer; only that one is locked, so no lock is left behind on the
    // matches passed over.
    CSafePtr<CImageSeries> match;
    CSafePtr<CStudy> matchStudy;
    for (const CSafePtr<CImageSeries>& candidate : panoramas) {
        CSafePtr<CXmlTreeNode> info = FirstImageInfo(candidate);
        std::string guid;
        int groupIndex = 0, count = 0;
        // The group guid is compared without regard to case but the index exactly. Index 2 of a
        // group thus matches only the series whose first image carries group index 2.
        if (!info.Get() || !GetImageGroup(info, guid, groupIndex, count) || !SameTextIgnoringCase(guid, groupGuid) ||
            groupIndex != index) {
            continue;
        }
        CSafePtr<CStudy> owner;
        // A series whose study the study manager does not supply is no match, so a later step
        // never meets a series without its study.
        if (Requests.GetManagedStudy && Requests.GetManagedStudy(candidate->GetInfoValue("study_guid"), owner) &&
            owner.Get()) {
            match = candidate;
            matchStudy = owner;
        }
    }
    if (!match.Get()) {
        return;
    }
    series = match;
    study = matchStudy;
    // From here on the steps are those of FormGetSeries with lock set: refresh, mark as saved and
    // from the database, then lock. The series is read-only when the lock fails.
    database->RefreshSeries(series);
    SetSeriesReceivedFrom(series->GetInfo(), rqcsDatabase);
    SetSeriesSaveStatus(series->GetInfo(), rqsvSaved);
    SetSeriesReadOnly(series->GetInfo(), !LockSeries(series));
    found = true;
}

void TRQFormManager::FormUnlockSeries(IRQDocumentForm* sender, bool& result, const CSafePtr<CImageSeries>& series)
{
    (void)sender;
    // False both when no unlock routine is connected and when the unlock itself fails; the sender
    // cannot tell the two apart.
    result = Requests.UnlockSeries && Requests.UnlockSeries(series);
}

void TRQFormManager::FormTransferSeries(IRQDocumentForm* sender, bool flag, bool& result, const CSafePtr<CStudy>& study,
                                        const CSafePtr<CImageSeries>& series)
{
    (void)sender;
    (void)flag;  // the database interface of this program takes no flag
    TRQDatabaseInterface* database = Requests.GetDatabase ? Requests.GetDatabase() : nullptr;
    // Without a database the transfer counts as failed, so the sender always gets a definite
    // answer.
    result = database && database->TransferSeries(series, study);
}

void TRQFormManager::FormTransferFMS(IRQDocumentForm* sender, bool flag, bool& result, const CSafePtr<CStudy>& study,
                                     const CSafePtr<CFMSeries>& fms)
{
    (void)sender;
    (void)flag;
    TRQDatabaseInterface* database = Requests.GetDatabase ? Requests.GetDatabase() : nullptr;
    result = database && database->TransferFMS(fms, study);
}

// Updates a full-mouth series the database already knows and inserts any other one. The study
// matters only for the insert.
void TRQFormManager::FormSaveFMS(IRQDocumentForm* sender, const CSafePtr<CFMSeries>& fms, bool& result,
                                 const CSafePtr<CStudy>& study)
{
    (void)sender;
    TRQDatabaseInterface* database = Requests.GetDatabase ? Requests.GetDatabase() : nullptr;
    if (!database) {
        result = false;
        return;
    }
    if (database->IsDatabaseObject(fms)) {
        result = database->UpdateFMS(fms);
        return;
    }
    // A pointer of its own, as fms is const here and cannot be passed where InsertFMS may set its
    // argument.
    CSafePtr<CFMSeries> inserted = fms;
    result = database->InsertFMS(inserted, study);
    // The first stored series makes a patient one with images. Once the state says so, or when the
    // insert failed, the notice is left out.
    if (result && State && !State->PatientHasImages && Requests.UpdatePatientHasImages) {
        Requests.UpdatePatientHasImages();
    }
}

void TRQFormManager::FormUpdateSeries(IRQDocumentForm* sender, bool& result, const CSafePtr<CImageSeries>& series)
{
    (void)sender;
    TRQDatabaseInterface* database = Requests.GetDatabase ? Requests.GetDatabase() : nullptr;
    result = database && database->UpdateSeries(series);
}

void TRQFormManager::FormGetImageIdentication(IRQDocumentForm* sender, int value, bool& result, int& identification,
                                              const CSafePtr<CImageSeries>& series)
{
    (void)sender;
    TRQDatabaseInterface* database = Requests.GetDatabase ? Requests.GetDatabase() : nullptr;
    // Without a database identification keeps the caller's value, so it means something only when
    // result is true.
    result = database && database->GetImageIdentication(value, identification, series);
}

void TRQFormManager::FormUpdateStudyStatus(IRQDocumentForm* sender, const std::string& studyGuid)
{
    (void)sender;
    if (Requests.UpdateStudyStatus) {
        Requests.UpdateStudyStatus(studyGuid);
    }
}

void TRQFormManager::FormUpdateStudyDate(IRQDocumentForm* sender, const CSafePtr<CImageSeries>& series,
                                         const CSafePtr<CStudy>& study)
{
    (void)sender;
    if (Requests.UpdateStudyDate) {
        Requests.UpdateStudyDate(series, study);
    }
}

void TRQFormManager::FormGetFMSOfForm(IRQDocumentForm* sender, int value, IRQDocumentForm* form,
                                      CSafePtr<CFMSeries>& fms)
{
    (void)sender;
    (void)value;
    // The form asked about is the form argument, not the sender. A null form or one of another
    // kind gives an empty pointer.
    fms = form && form->GetFormKind() == rqfkFMS ? form->GetFullMouthSeries() : CSafePtr<CFMSeries>();
}

// Raises all open forms linked to the given one. They are gathered first because raising a form
// can change the order of the area's children.
void TRQFormManager::BringLinkedFormsToFront(const IRQDocumentForm* control)
{
    std::vector<TRQGuardedPtr<IRQDocumentForm>> linked;
    for (const auto& entry : GuardedDocumentForms(Area)) {
        IRQDocumentForm* form = entry.Get();
        if (form && form->IsLinkedTo(control)) {
            linked.push_back(entry);
        }
    }
    for (const auto& entry : linked) {
        // Raising one form may close another, so each guard is read again. The forms come up in
        // the gathered order, which leaves the last one on top.
        if (IRQDocumentForm* form = entry.Get()) {
            form->BringToFront();
        }
    }
}
