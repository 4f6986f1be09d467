/*
 * Runs the study manager against an in-memory store that stands behind its events, and checks what
 * lands in memory, in the store and in the call log. The path under test starts with associating a
 * series, which ties it to a study held in memory, and goes on to a commit, which writes that
 * study out and releases it. Later calls for the same study then go through the store. Studies are
 * held by shared pointers, so a test sees the manager's changes directly through the pointer it
 * put into the store or took from it.
 */
#include "tomo/RQVTStudyManager.h"

#include <gtest/gtest.h>

#include <map>

#include "metadata/SeriesInfo.h"
#include "metadata/TempData.h"
#include "metadata/VTImageInfo.h"

namespace rqvt_study_manager_test {

namespace {

// Builds a series with only the fields a test needs. Passing 0 for frames leaves the frame count
// unset instead of writing zero, and an empty vtStudy leaves the series without a study GUID, so
// the manager has to find or create one.
TSeriesPtr MakeSeries(TRQImageType modality, int frames, TRQSaveStatus status, const std::string& vtStudy = "")
{
    TSeriesPtr series(new CImageSeries(CGuid()));
    // The setters below write into the info tree, so a series that comes without one gets a root
    // node first.
    if (!series->GetInfo().Get()) {
        series->GetInfo() = tXmlTreeNodePtr(new CXmlTreeNode("image_series"));
    }
    SetSeriesModality(series->GetInfo(), modality);
    if (frames > 0) {
        SetSeriesFrameCount(series->GetInfo(), frames);
    }
    SetSeriesSaveStatus(series->GetInfo(), status);
    if (!vtStudy.empty()) {
        SetVTStudyGuid(series->GetInfo(), vtStudy);
    }
    return series;
}

std::string GuidOf(const TSeriesPtr& series) { return series->GetGuid().GetString(); }

// The store behind the four events: studies and series by GUID (upper-case
// keys, so lookups need no letter case), and a log of the calls.
struct FakeStore {
    std::map<std::string, TVTStudyPtr> Studies;
    std::map<std::string, TSeriesPtr> Series;
    std::vector<std::string> Log;
    // Setting an answer to false makes the store refuse that call. The attempt is still logged,
    // and a refused insert leaves Studies unchanged.
    bool InsertAnswer = true;
    bool UpdateAnswer = true;
    std::vector<std::string> Failures;

    static std::string Key(std::string text)
    {
        // The cast to unsigned char matters because toupper is undefined for negative values other
        // than EOF, which a plain char can hold.
        for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return text;
    }

    // The handlers capture this store's address, so the store must stay at the same place for as
    // long as the manager may raise events.
    void Bind(TRQVTStudyManager& m)
    {
        m.OnOpenVTStudy = [this](const std::string& guid, TVTStudyPtr& study, bool& ok) {
            Log.push_back("open:" + guid);
            // The log keeps the GUID as the manager passed it; only the lookup uses the upper-case
            // key.
            auto it = Studies.find(Key(guid));
            ok = it != Studies.end();
            if (ok) study = it->second;
        };
        m.OnInsertVTStudy = [this](TVTStudyPtr& study, bool& ok) {
            Log.push_back("insert:" + study->GetGuid().GetString());
            ok = InsertAnswer;
            if (ok) Studies[Key(study->GetGuid().GetString())] = study;
        };
        m.OnUpdateVTStudy = [this](TVTStudyPtr& study, bool& ok) {
            Log.push_back("update:" + study->GetGuid().GetString());
            // Nothing is written back here: the map already holds the same study object that the
            // manager changed.
            ok = UpdateAnswer;
        };
        // Series lookups are not logged, so Log shows study calls alone and tests can compare it
        // exactly.
        m.OnOpenSeries = [this](const std::string& guid, TSeriesPtr& series, bool& ok) {
            auto it = Series.find(Key(guid));
            ok = it != Series.end();
            if (ok) series = it->second;
        };
        m.OnStoreFailed = [this](const std::string& text) { Failures.push_back(text); };
    }
};

// Binds a fresh manager to its own store, so no state passes from one test to the next. The
// handlers point at this object's store member, so the fixture is used in place and not copied.
struct Fixture {
    TRQVTStudyManager manager;
    FakeStore store;
    Fixture() { store.Bind(manager); }
};

}  // namespace

// A panorama has its own calls for joining a study; here it is turned away just like a null
// series, before any study is created or the store is asked.
TEST(VTStudyManager, OnlyVTSeriesAreAssociated)
{
    Fixture f;
    TSeriesPtr panorama = MakeSeries(rqitPanorama, 1, rqsvUnsaved);
    EXPECT_FALSE(f.manager.AssociateSeries(panorama));
    EXPECT_FALSE(f.manager.AssociateSeries(TSeriesPtr()));
    EXPECT_TRUE(f.manager.GetStudies().empty());
    EXPECT_TRUE(f.manager.GetAssociations().empty());
    EXPECT_TRUE(f.store.Log.empty());
}

TEST(VTStudyManager, ANewProjectionSeriesGetsANewStudy)
{
    Fixture f;
    TSeriesPtr projection = MakeSeries(rqitProjection, 40, rqsvUnsaved);
    ASSERT_TRUE(f.manager.AssociateSeries(projection));
    EXPECT_TRUE(f.store.Log.empty());  // no GUID: the store is not asked
    ASSERT_EQ(f.manager.GetStudies().size(), 1u);
    const std::string study = f.manager.GetStudies().front()->GetGuid().GetString();
    // The new study's GUID is written back into the series info. That is the link by which later
    // series and commits find the study.
    EXPECT_EQ(GetVTStudyGuid(projection->GetInfo()), study);
    ASSERT_EQ(f.manager.GetAssociations().size(), 1u);
    EXPECT_EQ(f.manager.GetAssociations()[0].Modality, rqitProjection);
    EXPECT_EQ(f.manager.GetAssociations()[0].StudyGuid, study);
}

TEST(VTStudyManager, SavingTheSeriesStoresTheStudyOnceThenUpdatesIt)
{
    Fixture f;
    TSeriesPtr projection = MakeSeries(rqitProjection, 40, rqsvUnsaved);
    ASSERT_TRUE(f.manager.AssociateSeries(projection));
    const std::string study = GetVTStudyGuid(projection->GetInfo());
    // Carrying the projection's study GUID makes this series join the pending study instead of
    // starting a second one.
    TSeriesPtr reconstruction = MakeSeries(rqitReconstruction, 0, rqsvUnsaved, study);
    ASSERT_TRUE(f.manager.AssociateSeries(reconstruction));
    EXPECT_EQ(f.manager.GetStudies().size(), 1u);

    // The commit inserts without an open because the study is still in memory. Once stored, the
    // study leaves memory, while the reconstruction's association stays pending until its own
    // commit.
    f.manager.CommitSeriesAssociations(projection);
    EXPECT_EQ(f.store.Log, (std::vector<std::string>{"insert:" + study}));
    EXPECT_TRUE(f.manager.GetStudies().empty());
    TVTStudyPtr stored = f.store.Studies[FakeStore::Key(study)];
    EXPECT_EQ(stored->GetProjectionSeriesGuid(), projection->GetGuid());

    // The second series finds its study in the store; without frame_count it
    // counts as a single frame.
    f.store.Log.clear();
    f.manager.CommitSeriesAssociations(reconstruction);
    EXPECT_EQ(f.store.Log, (std::vector<std::string>{"open:" + study, "update:" + study}));
    // Frame count decides which counter a reconstruction raises: one without a count lands here,
    // while one with 12 frames raises GetReconstructionSeriesCount in the next test.
    EXPECT_EQ(stored->GetSingleFrameReconstructionSeriesCount(), 1);
    EXPECT_EQ(stored->GetReconstructionSeriesCount(), 0);
    EXPECT_TRUE(f.manager.GetAssociations().empty());
    EXPECT_TRUE(f.store.Failures.empty());
}

TEST(VTStudyManager, AFailingInsertKeepsTheStudyAndIsReportedOnce)
{
    Fixture f;
    f.store.InsertAnswer = false;
    TSeriesPtr projection = MakeSeries(rqitProjection, 40, rqsvUnsaved);
    f.manager.AssociateSeries(projection);
    const std::string study = GetVTStudyGuid(projection->GetInfo());
    TSeriesPtr reconstruction = MakeSeries(rqitReconstruction, 12, rqsvUnsaved, study);
    f.manager.AssociateSeries(reconstruction);

    // The projection is entered into the study before the insert is refused, and the study keeps
    // it. That is why the later commit of the reconstruction alone can store both.
    f.manager.CommitSeriesAssociations(projection);
    ASSERT_EQ(f.manager.GetStudies().size(), 1u);
    EXPECT_EQ(f.store.Failures.size(), 1u);

    // The next save stores the kept study with both series.
    f.store.InsertAnswer = true;
    f.manager.CommitSeriesAssociations(reconstruction);
    EXPECT_TRUE(f.manager.GetStudies().empty());
    TVTStudyPtr stored = f.store.Studies[FakeStore::Key(study)];
    // Indexing the map creates a null entry for an unknown key, so the pointer is checked before
    // it is used.
    ASSERT_TRUE(stored.Get());
    EXPECT_EQ(stored->GetProjectionSeriesGuid(), projection->GetGuid());
    EXPECT_EQ(stored->GetReconstructionSeriesCount(), 1);
    EXPECT_EQ(f.store.Failures.size(), 1u);
}

TEST(VTStudyManager, GuidsCompareWithoutLetterCase)
{
    Fixture f;
    TSeriesPtr projection = MakeSeries(rqitProjection, 40, rqsvUnsaved);
    f.manager.AssociateSeries(projection);
    const std::string study = GetVTStudyGuid(projection->GetInfo());
    std::string upper = FakeStore::Key(study);
    TSeriesPtr second = MakeSeries(rqitReconstruction, 12, rqsvUnsaved, upper);
    ASSERT_TRUE(f.manager.AssociateSeries(second));
    // Found in memory: no second study, no store call.
    EXPECT_EQ(f.manager.GetStudies().size(), 1u);
    EXPECT_TRUE(f.store.Log.empty());

    std::string panorama;
    std::string projectionGuid;
    std::vector<std::string> singles;
    // The lists are optional and may be null. The reconstruction has not been committed, so its
    // appearance in the last list shows that pending associations are reported along with what the
    // study itself holds.
    ASSERT_TRUE(f.manager.GetStudySeries(upper, panorama, projectionGuid, nullptr, nullptr, &singles));
    EXPECT_EQ(singles, (std::vector<std::string>{GuidOf(second)}));
}

TEST(VTStudyManager, DiscardingTheLastVTSeriesDropsTheStudy)
{
    Fixture f;
    TSeriesPtr reconstruction = MakeSeries(rqitReconstruction, 12, rqsvUnsaved);
    f.manager.AssociateSeries(reconstruction);
    // Enter the series into the pending study as a commit would, without storing it.
    TVTStudyPtr study = f.manager.GetStudies().front();
    study->AddReconstructionSeriesGuid(reconstruction->GetGuid());
    // The panorama is there to show that it does not keep the study alive once the last VT series
    // is gone.
    study->SetPanoramaSeriesGuid(CGuid());

    TSeriesPtr saved = MakeSeries(rqitReconstruction, 12, rqsvSaved);
    // Forgetting acts on unsaved series only; saved and changed ones leave the pending study in
    // place.
    f.manager.ForgetUnsavedSeries(saved);
    TSeriesPtr changed = MakeSeries(rqitReconstruction, 12, rqsvChanged);
    f.manager.ForgetUnsavedSeries(changed);
    EXPECT_EQ(f.manager.GetStudies().size(), 1u);

    f.manager.ForgetUnsavedSeries(reconstruction);
    EXPECT_TRUE(f.manager.GetStudies().empty());  // a panorama alone keeps no study
    EXPECT_TRUE(f.manager.GetAssociations().empty());
}

TEST(VTStudyManager, PanoramaAssociations)
{
    Fixture f;
    TVTStudyPtr stored(new CVTStudy());
    const std::string study = stored->GetGuid().GetString();
    stored->SetPanoramaSeriesGuid(CGuid());
    f.store.Studies[FakeStore::Key(study)] = stored;

    // An unsaved panorama is remembered and clears the stored one.
    TSeriesPtr unsavedPanorama = MakeSeries(rqitPanorama, 1, rqsvUnsaved);
    // Only the GUID is passed, and the store has no series under it, so the panorama is taken as
    // unsaved and kept as a pending association. Note the argument order: series first, then
    // study, the reverse of AssociatePanorama below.
    EXPECT_TRUE(f.manager.SetPanoramaSeries(GuidOf(unsavedPanorama), study));
    // CGuid(1) is what the panorama field holds once cleared, and GetPanoramaSeriesGuid reports it
    // as an empty string.
    EXPECT_TRUE(CGuid(1) == stored->GetPanoramaSeriesGuid());
    EXPECT_EQ(f.manager.GetPanoramaSeriesGuid(study), "");
    std::string panorama;
    std::string projection;
    // GetPanoramaSeriesGuid reads the study alone, whereas GetStudySeries also sees the pending
    // association, so the two differ until the panorama is entered.
    EXPECT_TRUE(f.manager.GetStudySeries(study, panorama, projection, nullptr, nullptr, nullptr));
    EXPECT_EQ(panorama, GuidOf(unsavedPanorama));

    // A stored series of another modality is refused.
    TSeriesPtr intra = MakeSeries(rqitIntra, 1, rqsvSaved);
    f.store.Series[FakeStore::Key(GuidOf(intra))] = intra;
    EXPECT_FALSE(f.manager.SetPanoramaSeries(GuidOf(intra), study));

    // A stored panorama is entered and the study updated.
    TSeriesPtr storedPanorama = MakeSeries(rqitPanorama, 1, rqsvSaved);
    f.store.Series[FakeStore::Key(GuidOf(storedPanorama))] = storedPanorama;
    // Clearing the log ensures that the update found below comes from this association and not
    // from the earlier clearing of the panorama.
    f.store.Log.clear();
    EXPECT_TRUE(f.manager.AssociatePanorama(study, GuidOf(storedPanorama)));
    EXPECT_EQ(f.store.Log.back(), "update:" + study);
    EXPECT_EQ(f.manager.GetPanoramaSeriesGuid(study), GuidOf(storedPanorama));

    // Removing takes the pending association first, then the stored panorama.
    EXPECT_TRUE(f.manager.RemovePanoramaSeries(study));
    EXPECT_TRUE(f.manager.GetAssociations().empty());
    EXPECT_EQ(f.manager.GetPanoramaSeriesGuid(study), GuidOf(storedPanorama));
    EXPECT_TRUE(f.manager.RemovePanoramaAssociation(study));
    EXPECT_EQ(f.manager.GetPanoramaSeriesGuid(study), "");
    EXPECT_TRUE(f.manager.RemovePanoramaSeries("no-such-study"));
}

TEST(VTStudyManager, StudyInfoCountsTheSingleFieldsWithoutLists)
{
    Fixture f;
    TVTStudyPtr stored(new CVTStudy());
    const std::string study = stored->GetGuid().GetString();
    const CGuid panorama;
    const CGuid projection;
    const CGuid reconstruction;
    stored->SetPanoramaSeriesGuid(panorama);
    stored->SetProjectionSeriesGuid(projection);
    stored->AddReconstructionSeriesGuid(reconstruction);
    f.store.Studies[FakeStore::Key(study)] = stored;

    std::string p;
    std::string q;
    EXPECT_TRUE(f.manager.GetStudySeries(study, p, q, nullptr, nullptr, nullptr));
    EXPECT_EQ(p, panorama.GetString());
    EXPECT_EQ(q, projection.GetString());

    // The old entry shows that the list is emptied before it is filled, not appended to.
    std::vector<std::string> first{"stale"};
    std::vector<std::string> second;
    std::vector<std::string> third;
    std::string reference;
    std::string pan;
    // The panorama comes last here but first in GetStudySeries, and the reference is the
    // projection's GUID.
    ASSERT_TRUE(f.manager.GetStudyInfo(study, first, second, third, reference, pan));
    EXPECT_EQ(first, (std::vector<std::string>{reconstruction.GetString()}));
    EXPECT_EQ(reference, projection.GetString());
    std::string associated;
    ASSERT_TRUE(f.manager.GetPanoramaAssociation(study, associated, reference));
    EXPECT_EQ(associated, panorama.GetString());
    EXPECT_EQ(reference, projection.GetString());
    EXPECT_FALSE(f.manager.GetStudySeries("unknown", p, q, nullptr, nullptr, nullptr));
}

TEST(VTStudyManager, EnsureSeriesStudyLooksUpBeforeItInserts)
{
    Fixture f;
    // A pending study is found in memory: nothing is stored.
    TSeriesPtr projection = MakeSeries(rqitProjection, 40, rqsvUnsaved);
    f.manager.AssociateSeries(projection);
    f.manager.EnsureSeriesStudy(projection);
    EXPECT_TRUE(f.store.Log.empty());

    // A series without a study gets one only when the store takes it.
    TSeriesPtr lone = MakeSeries(rqitReconstruction, 12, rqsvSaved);
    f.store.InsertAnswer = false;
    f.manager.EnsureSeriesStudy(lone);
    // The GUID is written into the series only after the insert succeeds, so a refusal leaves the
    // series unlinked and the call can simply be repeated.
    EXPECT_EQ(GetVTStudyGuid(lone->GetInfo()), "");
    EXPECT_TRUE(f.store.Studies.empty());
    EXPECT_EQ(f.store.Failures.size(), 1u);
    f.store.InsertAnswer = true;
    f.manager.EnsureSeriesStudy(lone);
    ASSERT_EQ(f.store.Studies.size(), 1u);
    EXPECT_TRUE(GuidTextEqual(f.store.Studies.begin()->first, GetVTStudyGuid(lone->GetInfo())));
    // The one study left in memory is the projection's pending one; the study just inserted for
    // the lone series is not kept there.
    EXPECT_TRUE(f.manager.GetStudies().size() == 1u);
}

// No store is bound here, so the manager has to answer for the missing handlers itself.
TEST(VTStudyManager, UnassignedEventsCountAsFailure)
{
    TRQVTStudyManager manager;
    // Starts as a real study so that the null check after the call proves a failed open resets the
    // caller's pointer.
    TVTStudyPtr study(new CVTStudy());
    EXPECT_FALSE(manager.DoOpenVTStudy("x", study));
    EXPECT_FALSE(study.Get());
    TVTStudyPtr other(new CVTStudy());
    EXPECT_FALSE(manager.DoInsertVTStudy(other));
    EXPECT_FALSE(manager.DoUpdateVTStudy(other));
}

}  // namespace rqvt_study_manager_test
