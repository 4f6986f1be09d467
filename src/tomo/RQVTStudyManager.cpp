/*
 * Keeps track of which panorama, projection and reconstruction series belong to which VT study,
 * and hands studies to a store reached through event callbacks. A series not saved yet is tied to
 * its study by a pending association; committing the saved series turns that into a role inside
 * the study, and forgetting an unsaved one drops it. Studies created here wait in a list until one
 * of their series is committed and are then inserted and leave it; other studies are opened
 * through the callback and updated after a change. Lookups try the list before the store, and some
 * add the pending associations.
 */
#include "tomo/RQVTStudyManager.h"

#include "coretal/MessageSink.h"
#include "metadata/SeriesInfo.h"
#include "metadata/TempData.h"
#include "metadata/VTImageInfo.h"
#include "settings/Translator.h"

namespace {

bool SameGuid(const std::string& a, const std::string& b) { return GuidTextEqual(a, b); }

bool IsVTModality(TRQImageType modality) { return modality == rqitProjection || modality == rqitReconstruction; }

std::string SeriesGuidText(const TSeriesPtr& series) { return series->GetGuid().GetString(); }

// The value this code takes as the zero GUID, the mark of a role that no series fills.
bool IsZero(const CGuid& guid) { return guid == CGuid(1); }

}  // namespace

TRQVTStudyManager::~TRQVTStudyManager() { Clear(); }

// Nothing is stored here: waiting studies and pending associations are simply dropped, also when
// the manager is destroyed.
void TRQVTStudyManager::Clear()
{
    FStudies.clear();
    FAssociations.clear();
}

// ---- Events ----

bool TRQVTStudyManager::DoOpenVTStudy(const std::string& studyGuid, TVTStudyPtr& study)
{
    // Starts as false, so a missing handler, an empty GUID and a handler that leaves the flag
    // alone all count as not opened. The study is then emptied, whatever the handler put into it.
    bool ok = false;
    if (OnOpenVTStudy && !studyGuid.empty()) {
        OnOpenVTStudy(studyGuid, study, ok);
    }
    if (!ok) {
        study = TVTStudyPtr();
    }
    return ok;
}

bool TRQVTStudyManager::DoOpenSeries(const std::string& seriesGuid, TSeriesPtr& series)
{
    bool ok = false;
    if (OnOpenSeries) {
        OnOpenSeries(seriesGuid, series, ok);
    }
    if (!ok) {
        series = TSeriesPtr();
    }
    return ok;
}

bool TRQVTStudyManager::DoInsertVTStudy(TVTStudyPtr& study)
{
    // Without a handler the insert counts as failed, which keeps the study in the list of waiting
    // ones.
    bool ok = false;
    if (OnInsertVTStudy) {
        OnInsertVTStudy(study, ok);
    }
    return ok;
}

bool TRQVTStudyManager::DoUpdateVTStudy(TVTStudyPtr& study)
{
    bool ok = false;
    if (OnUpdateVTStudy) {
        OnUpdateVTStudy(study, ok);
    }
    return ok;
}

void TRQVTStudyManager::ReportStoreFailure()
{
    const std::string text = Translate("The VT study could not be saved.");
    if (OnStoreFailed) {
        OnStoreFailed(text);
    } else {
        ShowUserMessage(eUserMessageKind::Error, text);
    }
}

// ---- Studies ----

bool TRQVTStudyManager::FindStudy(const std::string& studyGuid, TVTStudyPtr& study) const
{
    // Emptied before the search, so after a miss the caller does not go on with a study from an
    // earlier call. A hit is the listed object itself: changing it changes the waiting study.
    study = TVTStudyPtr();
    if (studyGuid.empty()) {
        return false;
    }
    for (const TVTStudyPtr& candidate : FStudies) {
        if (SameGuid(candidate->GetGuid().GetString(), studyGuid)) {
            study = candidate;
            return true;
        }
    }
    return false;
}

// The new study exists only in the list. It reaches the store once a series in one of its roles is
// committed.
TVTStudyPtr TRQVTStudyManager::AddNewStudy()
{
    TVTStudyPtr study(new CVTStudy());
    FStudies.push_back(study);
    return study;
}

// The flag tells the caller how to keep a change: a study from the store has to be updated there,
// a waiting one is written as a whole when it is inserted. The list is asked first, as it may hold
// a study the store does not know yet.
bool TRQVTStudyManager::FindOrOpenStudy(const std::string& studyGuid, TVTStudyPtr& study, bool& fromStore)
{
    fromStore = false;
    if (FindStudy(studyGuid, study)) {
        return true;
    }
    fromStore = DoOpenVTStudy(studyGuid, study);
    // A handler may report success without delivering a study. That gives false here, so the flag
    // means something only when the result is true.
    return fromStore && study.Get();
}

// Only waiting studies are searched; studies already in the store keep their roles.
void TRQVTStudyManager::RemoveSeriesFromStudies(const std::string& seriesGuid)
{
    const CGuid guid(seriesGuid);
    if (IsZero(guid)) {
        return;
    }
    for (const TVTStudyPtr& study : FStudies) {
        study->RemoveSeriesGuid(guid);
    }
}

void TRQVTStudyManager::RemoveEmptyStudies()
{
    FStudies.remove_if([](const TVTStudyPtr& study) {
        // The panorama is left out of the count: a study that holds nothing but a panorama is
        // empty here, while a single one-frame projection is enough to keep it.
        const int series = study->GetReconstructionSeriesCount() + study->GetSingleFrameProjectionSeriesCount() +
                           study->GetSingleFrameReconstructionSeriesCount();
        return series == 0 && IsZero(study->GetProjectionSeriesGuid());
    });
}

bool TRQVTStudyManager::StoreStudiesOfSeries(const std::string& seriesGuid)
{
    const CGuid guid(seriesGuid);
    bool allStored = true;
    if (IsZero(guid)) {
        // Every empty role holds the zero GUID; it names no series.
        return allStored;
    }
    for (auto it = FStudies.begin(); it != FStudies.end();) {
        if ((*it)->ContainsSeriesGuid(guid)) {
            // A separate pointer, because the insert handler takes it by reference and could
            // otherwise replace the list's own entry. Erasing yields the next position, so the
            // loop must skip its own step forward then.
            TVTStudyPtr study = *it;
            if (DoInsertVTStudy(study)) {
                it = FStudies.erase(it);
                continue;
            }
            // Kept, so a later save of another of its series can store it.
            allStored = false;
        }
        ++it;
    }
    return allStored;
}

// ---- Associations ----

void TRQVTStudyManager::AddAssociation(const std::string& seriesGuid, TRQImageType modality,
                                       const std::string& studyGuid)
{
    // Repeats are not checked, so the same pair can be listed twice; taking the associations one
    // by one until none is left clears them all.
    FAssociations.push_back({seriesGuid, modality, studyGuid});
}

void TRQVTStudyManager::RemoveAssociation(const std::string& seriesGuid, const std::string& studyGuid)
{
    std::erase_if(FAssociations, [&](const TVTStudyPanAssoc& a) {
        return SameGuid(a.SeriesGuid, seriesGuid) && SameGuid(a.StudyGuid, studyGuid);
    });
}

void TRQVTStudyManager::RemoveSeriesAssociations(const std::string& seriesGuid)
{
    std::erase_if(FAssociations, [&](const TVTStudyPanAssoc& a) { return SameGuid(a.SeriesGuid, seriesGuid); });
}

// Hands out one association per call and removes it, so a caller can loop until false. The study
// GUID is copied before the erase, which destroys the entry it comes from.
bool TRQVTStudyManager::TakeAssociation(const std::string& seriesGuid, std::string& studyGuid)
{
    studyGuid.clear();
    for (auto it = FAssociations.begin(); it != FAssociations.end(); ++it) {
        if (SameGuid(it->SeriesGuid, seriesGuid)) {
            studyGuid = it->StudyGuid;
            FAssociations.erase(it);
            return true;
        }
    }
    return false;
}

// When several series of the kind are pending for the study, the one added first is returned.
std::string TRQVTStudyManager::FindAssociatedSeries(TRQImageType modality, const std::string& studyGuid) const
{
    for (const TVTStudyPanAssoc& a : FAssociations) {
        if (a.Modality == modality && SameGuid(a.StudyGuid, studyGuid) && !a.SeriesGuid.empty()) {
            return a.SeriesGuid;
        }
    }
    return std::string();
}

// Entries are appended and the list is not cleared, so pending series can follow stored ones in
// the same list. The count is right without a list too.
int TRQVTStudyManager::GetAssociatedSeries(TRQImageType modality, const std::string& studyGuid,
                                           std::vector<std::string>* list) const
{
    int count = 0;
    for (const TVTStudyPanAssoc& a : FAssociations) {
        if (a.Modality == modality && SameGuid(a.StudyGuid, studyGuid) && !a.SeriesGuid.empty()) {
            if (list) {
                list->push_back(a.SeriesGuid);
            }
            ++count;
        }
    }
    return count;
}

// ---- Series life ----

bool TRQVTStudyManager::AssociateSeries(const TSeriesPtr& series)
{
    if (!series.Get()) {
        return false;
    }
    const std::string seriesGuid = SeriesGuidText(series);
    const TRQImageType modality = GetSeriesModality(series->GetInfo());
    // Panoramas are turned away here; they are tied to a study by SetPanoramaSeries.
    if (!IsVTModality(modality)) {
        return false;
    }
    std::string studyGuid = GetVTStudyGuid(series->GetInfo());
    TVTStudyPtr study;
    // Waiting studies are tried first, then the store. A series without a study GUID fails both
    // and gets a new study, whose GUID is written into its XML so that later lookups lead to the
    // same one.
    if (!FindStudy(studyGuid, study) && !DoOpenVTStudy(studyGuid, study)) {
        study = AddNewStudy();
        studyGuid = study->GetGuid().GetString();
        SetVTStudyGuid(series->GetInfo(), studyGuid);
    }
    // The study's roles stay as they are until the series is saved; until then this entry is the
    // only tie kept here.
    AddAssociation(seriesGuid, modality, studyGuid);
    return true;
}

void TRQVTStudyManager::EnsureSeriesStudy(const TSeriesPtr& series)
{
    if (!series.Get() || !IsVTModality(GetSeriesModality(series->GetInfo()))) {
        return;
    }
    const std::string studyGuid = GetVTStudyGuid(series->GetInfo());
    TVTStudyPtr study;
    if (FindStudy(studyGuid, study) || DoOpenVTStudy(studyGuid, study)) {
        return;
    }
    TVTStudyPtr created(new CVTStudy());
    // The study goes straight to the store and is not put on the waiting list. The series gets the
    // GUID only after a successful insert, so it does not point to a study that could not be
    // stored.
    if (DoInsertVTStudy(created)) {
        SetVTStudyGuid(series->GetInfo(), created->GetGuid().GetString());
    } else {
        ReportStoreFailure();
    }
}

void TRQVTStudyManager::ForgetUnsavedSeries(const TSeriesPtr& series)
{
    // Only a series that was never saved is forgotten; one with any other save status keeps its
    // roles and associations.
    if (!series.Get() || GetSeriesSaveStatus(series->GetInfo()) != rqsvUnsaved) {
        return;
    }
    const TRQImageType modality = GetSeriesModality(series->GetInfo());
    if (modality != rqitPanorama && !IsVTModality(modality)) {
        return;
    }
    const std::string seriesGuid = SeriesGuidText(series);
    // The roles have to go first, because the next step judges a study by the series left in it.
    RemoveSeriesFromStudies(seriesGuid);
    RemoveEmptyStudies();
    RemoveSeriesAssociations(seriesGuid);
}

void TRQVTStudyManager::CommitSeriesAssociations(const TSeriesPtr& series)
{
    if (!series.Get()) {
        return;
    }
    const TRQImageType modality = GetSeriesModality(series->GetInfo());
    if (modality != rqitPanorama && !IsVTModality(modality)) {
        return;
    }
    const std::string seriesGuid = SeriesGuidText(series);
    const CGuid guid(seriesGuid);
    bool failed = false;
    std::string studyGuid;
    // Each association is removed before it is worked on, so the loop ends even when a study
    // cannot be found; such an entry is passed over and not tried again.
    while (TakeAssociation(seriesGuid, studyGuid)) {
        TVTStudyPtr study;
        bool fromStore = false;
        if (!FindOrOpenStudy(studyGuid, study, fromStore)) {
            continue;
        }
        const int frames = GetSeriesFrameCount(series->GetInfo());
        // The frame count picks the role: a reconstruction of 200 frames joins the reconstruction
        // series, one of a single frame the single-frame list. Panorama and multi-frame projection
        // are single roles that a later series replaces, while the others are lists that grow.
        if (modality == rqitPanorama) {
            study->SetPanoramaSeriesGuid(guid);
        } else if (modality == rqitProjection) {
            if (frames >= 2) {
                study->SetProjectionSeriesGuid(guid);
            } else {
                study->AddSingleFrameProjectionSeriesGuid(guid);
            }
        } else if (frames >= 2) {
            study->AddReconstructionSeriesGuid(guid);
        } else {
            study->AddSingleFrameReconstructionSeriesGuid(guid);
        }
        // Only a study opened from the store is updated here. A waiting one has no record to
        // update and is inserted below.
        if (fromStore && !DoUpdateVTStudy(study)) {
            failed = true;
        }
    }
    // Needs the roles set in the loop, since studies are picked by the series they contain. A
    // panorama does not start an insert: its waiting study stays in the list until a projection or
    // reconstruction is committed.
    if (IsVTModality(modality) && !StoreStudiesOfSeries(seriesGuid)) {
        failed = true;
    }
    // Failures are collected, so the user gets one message however many studies could not be
    // stored.
    if (failed) {
        ReportStoreFailure();
    }
}

// ---- Panorama and study lookups ----

std::string TRQVTStudyManager::GetPanoramaSeriesGuid(const std::string& studyGuid)
{
    TVTStudyPtr study;
    bool fromStore = false;
    if (FindOrOpenStudy(studyGuid, study, fromStore)) {
        const CGuid panorama = study->GetPanoramaSeriesGuid();
        // An unfilled role comes out as an empty text, so callers need not know the zero GUID.
        return IsZero(panorama) ? std::string() : panorama.GetString();
    }
    return FindAssociatedSeries(rqitPanorama, studyGuid);
}

bool TRQVTStudyManager::SetPanoramaSeries(const std::string& panoramaGuid, const std::string& studyGuid)
{
    TVTStudyPtr study;
    bool fromStore = false;
    if (!FindOrOpenStudy(studyGuid, study, fromStore)) {
        return false;
    }
    TSeriesPtr series;
    // A panorama that can be opened takes the role at once, after a check that it really is one. A
    // series of another kind is refused and the study stays unchanged.
    if (DoOpenSeries(panoramaGuid, series) && series.Get()) {
        if (GetSeriesModality(series->GetInfo()) != rqitPanorama) {
            return false;
        }
        study->SetPanoramaSeriesGuid(CGuid(panoramaGuid));
        // A waiting study needs no write now; the new role goes along when the study is inserted.
        return fromStore ? DoUpdateVTStudy(study) : true;
    }
    // A panorama not stored yet: remembered until it is saved.
    AddAssociation(panoramaGuid, rqitPanorama, studyGuid);
    // The old panorama must leave the role, because GetStudySeries looks there first and would
    // report it instead of the pending one.
    study->ClearPanoramaSeriesGuid();
    if (fromStore) {
        DoUpdateVTStudy(study);
    }
    return true;
}

bool TRQVTStudyManager::RemovePanoramaSeries(const std::string& studyGuid)
{
    const std::string pending = FindAssociatedSeries(rqitPanorama, studyGuid);
    // Removing the pending entry is enough here, as the role was already cleared when the entry
    // was made.
    if (!pending.empty()) {
        RemoveAssociation(pending, studyGuid);
        return true;
    }
    TVTStudyPtr study;
    bool fromStore = false;
    if (!FindOrOpenStudy(studyGuid, study, fromStore)) {
        // An unknown study has no panorama to lose, so the request counts as done.
        return true;
    }
    study->ClearPanoramaSeriesGuid();
    return fromStore ? DoUpdateVTStudy(study) : true;
}

bool TRQVTStudyManager::GetStudySeries(const std::string& studyGuid, std::string& panorama, std::string& projection,
                                       std::vector<std::string>* reconstructions,
                                       std::vector<std::string>* singleProjections,
                                       std::vector<std::string>* singleReconstructions)
{
    // All results are emptied before the study is looked up, so they hold nothing from an earlier
    // call even when the answer is false.
    panorama.clear();
    projection.clear();
    for (std::vector<std::string>* list : {reconstructions, singleProjections, singleReconstructions}) {
        if (list) {
            list->clear();
        }
    }
    TVTStudyPtr study;
    bool fromStore = false;
    if (!FindOrOpenStudy(studyGuid, study, fromStore)) {
        return false;
    }
    int n = 0;
    // The stored role wins over a pending panorama, and at most one of them is counted.
    if (!IsZero(study->GetPanoramaSeriesGuid())) {
        panorama = study->GetPanoramaSeriesGuid().GetString();
        ++n;
    } else {
        panorama = FindAssociatedSeries(rqitPanorama, studyGuid);
        n += panorama.empty() ? 0 : 1;
    }
    if (!IsZero(study->GetProjectionSeriesGuid())) {
        projection = study->GetProjectionSeriesGuid().GetString();
        ++n;
    }
    // Shared by the three lists through a pointer to the getter. Entries are counted even when the
    // caller passed no list, so the final answer does not depend on which lists were asked for.
    auto addEntries = [&](int count, CGuid (CVTStudy::*get)(int) const, std::vector<std::string>* list) {
        for (int i = 0; i < count; ++i) {
            const CGuid guid = ((*study).*get)(i);
            if (!IsZero(guid)) {
                if (list) {
                    list->push_back(guid.GetString());
                }
                ++n;
            }
        }
    };
    addEntries(study->GetReconstructionSeriesCount(), &CVTStudy::GetReconstructionSeriesGuid, reconstructions);
    addEntries(study->GetSingleFrameProjectionSeriesCount(), &CVTStudy::GetSingleFrameProjectionSeriesGuid,
               singleProjections);
    // Pending series follow the stored ones. An association carries no frame count, so a pending
    // projection is listed here whatever its number of frames, and a pending reconstruction
    // likewise below.
    n += GetAssociatedSeries(rqitProjection, studyGuid, singleProjections);
    addEntries(study->GetSingleFrameReconstructionSeriesCount(), &CVTStudy::GetSingleFrameReconstructionSeriesGuid,
               singleReconstructions);
    n += GetAssociatedSeries(rqitReconstruction, studyGuid, singleReconstructions);
    // A study that is found but has no series also answers false. One with a panorama, a
    // projection and two reconstructions counts 4.
    return n > 0;
}

bool TRQVTStudyManager::GetPanoramaAssociation(const std::string& vtStudyGuid, std::string& panoramaGuid,
                                               std::string& referenceSeriesGuid)
{
    std::vector<std::string> reconstructions;
    std::string panorama;
    std::string projection;
    TVTStudyPtr study;
    bool fromStore = false;
    const bool known = FindOrOpenStudy(vtStudyGuid, study, fromStore);
    // The answer is not used, since a study without series still counts as known below. The call
    // only supplies the candidates for the reference series.
    GetStudySeries(vtStudyGuid, panorama, projection, &reconstructions, nullptr, nullptr);
    panoramaGuid = GetPanoramaSeriesGuid(vtStudyGuid);
    // The series the panorama is compared with: the projection series, else
    // the first reconstruction.
    referenceSeriesGuid = !projection.empty() ? projection : reconstructions.empty() ? "" : reconstructions.front();
    return known || !panoramaGuid.empty();
}

bool TRQVTStudyManager::AssociatePanorama(const std::string& vtStudyGuid, const std::string& panoramaGuid)
{
    // The two GUIDs change places in this call. Both are plain strings, so the compiler would not
    // notice a mix-up.
    return SetPanoramaSeries(panoramaGuid, vtStudyGuid);
}

bool TRQVTStudyManager::RemovePanoramaAssociation(const std::string& vtStudyGuid)
{
    return RemovePanoramaSeries(vtStudyGuid);
}

bool TRQVTStudyManager::GetStudyInfo(const std::string& vtStudyGuid, std::vector<std::string>& first,
                                     std::vector<std::string>& second, std::vector<std::string>& third,
                                     std::string& referenceSeriesGuid, std::string& panoramaGuid)
{
    // The three lists are, in order, the reconstructions, the single-frame projections and the
    // single-frame reconstructions. The reference here is the projection series alone, without the
    // step to the first reconstruction that GetPanoramaAssociation takes.
    return GetStudySeries(vtStudyGuid, panoramaGuid, referenceSeriesGuid, &first, &second, &third);
}
