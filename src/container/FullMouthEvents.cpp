// The container's handlers of the image dialog's full-mouth-series events:
// listing, opening, the archive, lock and open queries, moving and deleting.

#include "container/HandlerSupport.h"
#include "image/ImageSeries.h"

using namespace containerhandlers;

namespace {

// Answers the image dialog's questions and commands about full-mouth series, mostly by handing
// them to the database and reporting through the result reference. The handlers catch nothing
// themselves, because BindImageDialogEvents wraps each call in Guarded. Where a query needs the
// database or the form manager and there is none, the answer is false. Deleting or moving a series
// also brings the patient's has-images state up to date, but only after success.
std::string FmsGuidText(const CSafePtr<CFMSeries>& fms)
{
    return fms.Get() ? fms->GetGuid().GetString() : std::string();
}

}  // namespace

void TRQComponentContainer::RQImageDialogGetFMSList(std::list<CSafePtr<CFMSeries>>& list, const CSafePtr<CStudy>& study,
                                                    const CSafePtr<CPatient>& patient)
{
    if (!Database) {
        return;
    }
    // A given study takes precedence and the patient is then not looked at. Without a database the
    // list stays as the caller passed it.
    if (study.Get()) {
        Database->GetFMS(list, study);
    } else {
        Database->GetFMS(list, patient);
    }
}

void TRQComponentContainer::RQImageDialogFMSOpen(bool& result, const CSafePtr<CFMSeries>& fms,
                                                 const CSafePtr<CPatient>& patient)
{
    if (!FormManager || !fms.Get()) {
        return;
    }
    // An already open form is activated instead of creating a second one. In this case result
    // keeps the value the caller passed in, as it does when there is nothing to open.
    if (FormManager->ActivateFMSForm(FmsGuidText(fms))) {
        return;
    }
    if (Database) {
        Database->RefreshFMS(fms);
    }
    result = FormManager->CreateOpenedFMSForm(fms, patient) != nullptr;
}

void TRQComponentContainer::RQImageDialogFMSArchivedQuery(const CSafePtr<CFMSeries>& fms,
                                                          const CSafePtr<CPatient>& patient, bool& result)
{
    result = Database && Database->IsFMSArchived(patient, fms);
}

void TRQComponentContainer::RQImageDialogFMSRestore(const CSafePtr<CFMSeries>& fms, bool& result)
{
    // A full-mouth series is restored when none of its series is left in the
    // archive (the dialog restores the member series first, one by one).
    result = false;
    if (!Database || !fms.Get()) {
        return;
    }
    // Empty slots are skipped, and a guid the database cannot find does not count as archived.
    // With slots A, empty and B, where only B is still archived, the loop passes A and the empty
    // slot and leaves at B with result false.
    for (const std::string& guid : GetFMSSlotGuids(fms)) {
        CSafePtr<CImageSeries> series;
        if (!guid.empty() && Database->GetSeriesByGuid(guid, series) && series.Get() &&
            Database->IsSeriesArchived(series)) {
            return;
        }
    }
    result = true;
}

void TRQComponentContainer::RQImageDialogFMSDelete(const CSafePtr<CFMSeries>& fms, bool& result)
{
    result = Database && Database->DeleteFMS(fms);
    if (result) {
        UpdatePatientHasImages();
    }
}

void TRQComponentContainer::RQImageDialogFMSTransfer(bool& result, const CSafePtr<CPatient>& target,
                                                     const CSafePtr<CFMSeries>& fms)
{
    CSafePtr<CStudy> defaultStudy;
    // The move goes to the target patient's default study, so without one nothing is transferred.
    if (!Database || !Database->GetPatientDefaultStudy(defaultStudy, target)) {
        result = false;
        return;
    }
    result = Database->TransferFMS(fms, defaultStudy);
    if (result) {
        // The active patient may have lost or gained its last images.
        UpdatePatientHasImages();
    }
}

void TRQComponentContainer::RQImageDialogFMSOpenQuery(const CSafePtr<CFMSeries>& fms, bool& result)
{
    IRQDocumentForm* form = nullptr;
    // Only the existence of a form matters here; the form itself is not used. A null series is
    // looked up by an empty guid.
    result = FormManager && FormManager->FindFMSForm(FmsGuidText(fms), form);
}

void TRQComponentContainer::RQImageDialogRefreshFMS(const CSafePtr<CFMSeries>& fms)
{
    if (Database) {
        Database->RefreshFMS(fms);
    }
}

void TRQComponentContainer::RQImageDialogFMSLock(const CSafePtr<CFMSeries>& fms, bool& result)
{
    result = Database && Database->LockFMS(fms);
}

void TRQComponentContainer::RQImageDialogFMSUnlock(const CSafePtr<CFMSeries>& fms, bool& result)
{
    result = Database && Database->UnlockFMS(fms);
}

void TRQComponentContainer::RQImageDialogFMSExists(const std::string& guid, bool& result)
{
    CSafePtr<CFMSeries> fms;
    result = Database && Database->GetFMS(guid, fms);
}
