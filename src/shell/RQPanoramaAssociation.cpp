// The form manager's answers to the tomography forms' panorama requests: the
// panorama associated with a tomography study, its automatic association
// (the one panorama of the scout programme taken within a day of the study),
// the association the user chooses, and its removal.

#include "shell/RQFormManager.h"

#include <cmath>

#include "database/DatabaseInterface.h"
#include "database/Patient.h"
#include "image/ImageSeries.h"
#include "metadata/DeviceData.h"
#include "metadata/SeriesInfo.h"
#include "settings/DateTimeConv.h"
#include "settings/Translator.h"

namespace {

constexpr long long kSecondsPerDay = 86400;

// The date and time of a series as whole seconds since the day count's
// origin; false when either does not parse.
bool SeriesMoment(const CSafePtr<CImageSeries>& series, long long& seconds)
{
    if (!series.Get()) {
        return false;
    }
    std::string date, time, kind;
    GetSeriesDateTime(series->GetInfo(), date, time, kind);
    TDateTime day = 0, clock = 0;
    // Both texts must parse. On failure seconds is not written, so callers may use it only after a
    // true result.
    if (!TryIsoTextToDate(date, day) || !TryIsoTextToTime(time, clock)) {
        return false;
    }
    // The date counts whole days and the time is a fraction of a day: day 2 at 0.25 gives 2.25 *
    // 86400 = 194400. Rounding removes the floating-point error, so the later comparisons work on
    // exact whole seconds.
    seconds = std::llround((day + clock) * kSecondsPerDay);
    return true;
}

// A panorama taken with the tomography scout programme.
bool IsVTPanoramaSeries(const CSafePtr<CImageSeries>& series)
{
    try {
        // Only the first image is examined. An exception while its data is read counts as "not a
        // scout panorama", so one bad series does not end the loops that call this.
        return series.Get() && series->GetImageCount() > 0 && IsPanoramaVtsProgram(series->GetImageInfo(0));
    } catch (...) {
        return false;
    }
}

}  // namespace

// The manager's own busy section (no form is its sender).
void TRQFormManager::BusyStart()
{
    if (OnBusyStart) {
        OnBusyStart(nullptr);
    }
}

// Pairs with BusyStart. The handlers below must reach it on each return path that follows a
// BusyStart, early returns included.
void TRQFormManager::BusyEnd()
{
    if (OnBusyEnd) {
        OnBusyEnd(nullptr);
    }
}

bool TRQFormManager::PatientHasVTPanorama(const CSafePtr<CPatient>& patient) const
{
    TRQDatabaseInterface* database = Requests.GetDatabase ? Requests.GetDatabase() : nullptr;
    std::list<CSafePtr<CImageSeries>> panoramas;
    // No database, no patient and a failed query all count as having no panorama, which makes the
    // association handlers stop.
    if (!database || !patient.Get() || !database->GetSeries("panorama", panoramas, patient)) {
        return false;
    }
    for (const CSafePtr<CImageSeries>& series : panoramas) {
        if (IsVTPanoramaSeries(series)) {
            return true;
        }
    }
    return false;
}

bool TRQFormManager::FindOpenVTPanorama(std::string& guid) const
{
    // On a false result guid is empty. The callers ignore the return value and rely on this,
    // passing the selector's SelectedGuid directly.
    guid.clear();
    for (int i = 0; Area && i < Area->GetChildCount(); ++i) {
        IRQDocumentForm* form = Area->GetChildForm(i);
        // The form's own type and programme text are tested first, so series lists are fetched
        // only from forms that show a scout panorama.
        if (!form || form->GetFormKind() == rqfkNone ||
            !IsPanoramaVtsProgramMsg(form->GetImageType(), form->GetProgrammeText())) {
            continue;
        }
        std::vector<CSafePtr<CImageSeries>> list;
        // A matching form without a usable first series does not end the search; the next child is
        // tried.
        if (form->GetSeriesList(list) && !list.empty() && list.front().Get()) {
            guid = list.front()->GetGuid().GetString();
            return true;
        }
    }
    return false;
}

void TRQFormManager::PanoramaAssociationChanged(const std::string& vtStudyGuid)
{
    // The forms are gathered before any is notified, because a form's reaction could close forms
    // or change the child list during the loop. The guarded pointers let a form that has gone in
    // the meantime be skipped.
    std::vector<TRQGuardedPtr<IRQDocumentForm>> forms;
    for (int i = 0; Area && i < Area->GetChildCount(); ++i) {
        IRQDocumentForm* form = Area->GetChildForm(i);
        if (form && form->GetFormKind() != rqfkNone) {
            forms.emplace_back(form);
        }
    }
    for (const auto& entry : forms) {
        if (IRQDocumentForm* form = entry.Get()) {
            form->PanoramaAssociationChanged(vtStudyGuid);
        }
    }
}

void TRQFormManager::FormGetAssociatedPanorama(IRQDocumentForm* sender, const std::string& vtStudyGuid, bool& found,
                                               std::string& panoramaGuid)
{
    (void)sender;
    panoramaGuid.clear();
    std::string reference;
    if (Requests.VTStudies && !Requests.VTStudies->GetPanoramaAssociation(vtStudyGuid, panoramaGuid, reference)) {
        // A failed lookup may have written part of an answer; clearing it makes found come out
        // false.
        panoramaGuid.clear();
    }
    found = !panoramaGuid.empty();
}

// Tries three sources in turn: the association already stored, the single panorama close in time,
// and the user's choice. The first that gives a guid is passed to AssociatePanorama; if none does,
// associated stays false.
void TRQFormManager::FormAssociatePanorama(IRQDocumentForm* sender, const std::string& vtStudyGuid, bool& associated,
                                           std::string& panoramaGuid)
{
    (void)sender;
    panoramaGuid.clear();
    associated = false;
    CSafePtr<CPatient> patient = Requests.GetActivePatient ? Requests.GetActivePatient() : CSafePtr<CPatient>();
    // Checked first, so the user is never asked to choose when the patient has no scout panorama
    // at all.
    if (!PatientHasVTPanorama(patient) || !Requests.VTStudies) {
        return;
    }
    std::string candidate, reference;
    if (!Requests.VTStudies->GetPanoramaAssociation(vtStudyGuid, candidate, reference)) {
        // The call may have filled these before failing; a leftover candidate would skip the
        // search and be associated as it stands.
        candidate.clear();
        reference.clear();
    }
    if (candidate.empty()) {
        // The one scout panorama taken within a day of the reference series.
        TRQDatabaseInterface* database = Requests.GetDatabase ? Requests.GetDatabase() : nullptr;
        CSafePtr<CImageSeries> referenceSeries;
        long long moment = 0;
        std::list<CSafePtr<CImageSeries>> panoramas;
        if (database && database->GetSeriesByGuid(reference, referenceSeries) &&
            SeriesMoment(referenceSeries, moment) && database->GetSeries("panorama", panoramas, patient)) {
            int count = 0;
            std::string inside;
            for (const CSafePtr<CImageSeries>& series : panoramas) {
                long long taken = 0;
                // The window includes both ends. For a moment of 1000000 it accepts 913600 up to
                // 1086400 seconds.
                if (IsVTPanoramaSeries(series) && SeriesMoment(series, taken) && taken >= moment - kSecondsPerDay &&
                    taken <= moment + kSecondsPerDay) {
                    ++count;
                    // Holds the last match only, which is why it is used below just when the count
                    // is 1.
                    inside = series->GetGuid().GetString();
                }
            }
            // With two or more matches the choice would be arbitrary, so candidate stays empty and
            // the selector decides, as it does when nothing matches.
            if (count == 1) {
                candidate = inside;
            }
        }
    }
    if (candidate.empty() && Requests.PanoramaSelector) {
        IRQPanoramaSelector& selector = *Requests.PanoramaSelector;
        // Preselects a panorama that is already open. If there is none the guid is emptied, so an
        // earlier choice does not remain in the shared selector.
        FindOpenVTPanorama(selector.SelectedGuid);
        selector.Caption = Translate("Associate panorama");
        if (selector.Execute()) {
            if (Area) {
                Area->Update();
            }
            candidate = selector.SelectedGuid;
        }
    }
    if (candidate.empty()) {
        return;
    }
    panoramaGuid = candidate;
    associated = Requests.VTStudies->AssociatePanorama(vtStudyGuid, panoramaGuid);
    if (associated) {
        // The forms are told only after the association has been stored, so a form that asks for
        // it again gets the new state.
        PanoramaAssociationChanged(vtStudyGuid);
    } else {
        // The caller gets no guid for an association that was not made.
        panoramaGuid.clear();
    }
}

// Always asks the user, even when an association already exists. The work is split into two busy
// sections with the selector between them, so the dialog does not run inside one.
void TRQFormManager::FormSelectPanoramaAssociation(IRQDocumentForm* sender, const std::string& vtStudyGuid,
                                                   bool& associated, std::string& panoramaGuid)
{
    (void)sender;
    panoramaGuid.clear();
    associated = false;
    BusyStart();
    CSafePtr<CPatient> patient = Requests.GetActivePatient ? Requests.GetActivePatient() : CSafePtr<CPatient>();
    if (!PatientHasVTPanorama(patient)) {
        // The busy section ends before the notice is raised, so the message does not appear inside
        // it.
        BusyEnd();
        // Shown translated, as an information with an OK button.
        if (OnNotice) {
            OnNotice("Association cannot be created because patient doesn't have any VT panorama images.");
        }
        return;
    }
    IRQPanoramaSelector* selector = Requests.PanoramaSelector;
    if (!selector || !Requests.VTStudies) {
        // Without a selector nothing can be chosen: nothing is associated.
        BusyEnd();
        return;
    }
    std::string current, reference;
    // Only reference is used afterwards, to find the date range; current is there because the call
    // requires it.
    if (!Requests.VTStudies->GetPanoramaAssociation(vtStudyGuid, current, reference)) {
        reference.clear();
    }
    // The selector keeps its settings between uses, so the filter is switched off first and turned
    // on only when the reference series has a readable date and time.
    selector->DateFilter = false;
    TRQDatabaseInterface* database = Requests.GetDatabase ? Requests.GetDatabase() : nullptr;
    CSafePtr<CImageSeries> referenceSeries;
    long long moment = 0;
    if (database && database->GetSeriesByGuid(reference, referenceSeries) && SeriesMoment(referenceSeries, moment)) {
        selector->DateFilter = true;
        // Turns seconds back into days, one day to either side: a moment of 194400 gives 1.25 to
        // 3.25. The cast comes before the division, as integer division would drop the time of
        // day.
        selector->DateFrom = static_cast<double>(moment - kSecondsPerDay) / kSecondsPerDay;
        selector->DateTo = static_cast<double>(moment + kSecondsPerDay) / kSecondsPerDay;
    }
    FindOpenVTPanorama(selector->SelectedGuid);
    selector->Caption = Translate("Associate panorama");
    BusyEnd();
    // On cancel the answers keep their initial false and empty values. The busy section is already
    // closed, so no BusyEnd is due here.
    if (!selector->Execute()) {
        return;
    }
    BusyStart();
    if (Area) {
        Area->Update();
    }
    associated = Requests.VTStudies->AssociatePanorama(vtStudyGuid, selector->SelectedGuid);
    if (associated) {
        // Handed out only on success, so a refused association returns an empty guid.
        panoramaGuid = selector->SelectedGuid;
        PanoramaAssociationChanged(vtStudyGuid);
    }
    BusyEnd();
}

void TRQFormManager::FormRemovePanoramaAssociation(IRQDocumentForm* sender, const std::string& vtStudyGuid,
                                                   bool& removed)
{
    (void)sender;
    BusyStart();
    // Without VTStudies removed is false. The forms are notified only after a real removal, still
    // inside the busy section.
    removed = Requests.VTStudies && Requests.VTStudies->RemovePanoramaAssociation(vtStudyGuid);
    if (removed) {
        PanoramaAssociationChanged(vtStudyGuid);
    }
    BusyEnd();
}

void TRQFormManager::FormGetVTStudyInfo(IRQDocumentForm* sender, const std::string& vtStudyGuid, bool& found,
                                        std::vector<std::string>& first, std::vector<std::string>& second,
                                        std::vector<std::string>& third, std::string& referenceSeriesGuid,
                                        std::string& panoramaGuid)
{
    (void)sender;
    // Without VTStudies found is false and the output arguments keep what the caller put in them.
    found = Requests.VTStudies &&
            Requests.VTStudies->GetStudyInfo(vtStudyGuid, first, second, third, referenceSeriesGuid, panoramaGuid);
}
