/*
 * Exercises the container's handlers for the image dialog, plus the lookups used by the tomography
 * study manager and the save dialog. Each test builds its own CHandlerFixture, sets the fakes'
 * answers, calls handlers directly, and checks the result flag together with the calls that
 * followed. Flags are often preset to the opposite of the expected answer, so that a handler which
 * leaves them alone is noticed. Series and patients come from the scanned sample folder where the
 * database has to know them, and are made in memory where only the handler's decision counts.
 */
#include "container/HandlerFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "image/Image.h"
#include "image/ImageSeries.h"
#include "dicomconv/DcmDataUtils.h"
#include "metadata/SeriesInfo.h"

using namespace handlertest;

namespace {

// Makes a volume series in memory, unknown to the database. Zero frames means a series without any
// image, not an image with zero frames, so the three cases of the open handler can be built from
// 0, 1 and 2.
CSafePtr<CImageSeries> VolumeSeries(unsigned frames)
{
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid()));
    SetSeriesModality(series->GetInfo(), rqitCBCTVolume);
    if (frames > 0) {
        series->AddImage(CSafePtr<CImage>(new CImage(4, 4, 8, 1, frames, CImage::TypeGrey)));
    }
    return series;
}

// Copies the database's list into a vector so that tests can pick series[0]. The vector may be
// empty, so check it before indexing.
std::vector<CSafePtr<CImageSeries>> SeriesOf(CHandlerFixture& f, const CSafePtr<CPatient>& patient)
{
    std::list<CSafePtr<CImageSeries>> list;
    f.database->GetSeries(list, patient, false);
    return {list.begin(), list.end()};
}

// Records the progress values the container hands to the status bar.
struct CProgressLog {
    CProgressLog()
    {
        progress.OnChange = [this](TRQProgressInfoContainer* p) {
            // -1 stands for an empty list, which keeps "no progress shown" apart from a progress
            // of 0 at the start. Only the first item is recorded.
            Values.push_back(p->GetCount() ? p->Items().front().Progress : -1);
        };
    }
    TRQProgressInfoContainer progress;
    std::vector<int> Values;
};

}  // namespace

TEST(ImageDialogHandlers, AnOpenBatchReportsRoundedProgress)
{
    CHandlerFixture f;
    CProgressLog log;
    f.container.ProgressInfo = &log.progress;
    std::vector<std::string> outside;
    // Takes over every series offered and notes its GUID, so the test can check that only the
    // series with two frames came this way.
    f.container.OnOpenSeriesInOutsideViewer = [&](const CSafePtr<CImageSeries>& s, const CSafePtr<CPatient>&) {
        outside.push_back(s->GetGuid().GetString());
        return true;
    };
    CSafePtr<CImageSeries> twoFrames = VolumeSeries(2);
    CSafePtr<CImageSeries> noImage = VolumeSeries(0);
    CSafePtr<CImageSeries> oneFrame = VolumeSeries(1);

    f.container.RQImageDialogBeginOpen(3);
    bool result = false;
    f.container.RQImageDialogSeriesOpen(twoFrames, CSafePtr<CPatient>(), result);
    EXPECT_TRUE(result);  // two frames: the outside viewer
    // Preset to true because a series without an image must leave the flag alone; starting from
    // false could not show that.
    result = true;
    f.container.RQImageDialogSeriesOpen(noImage, CSafePtr<CPatient>(), result);
    EXPECT_TRUE(result);  // no image: left as the dialog set it
    result = true;
    f.container.RQImageDialogSeriesOpen(oneFrame, CSafePtr<CPatient>(), result);
    EXPECT_FALSE(result);  // one frame: the document forms (none can be made here)
    f.container.RQImageDialogEndOpen();
    // Begin gives 0, the three series give 1/3, 2/3 and 3/3 as 33, 67 and 100, and the end removes
    // the item, which logs -1. The series without an image and the one that could not be opened
    // count as steps too. 66.7 becoming 67 shows rounding instead of truncation.
    EXPECT_EQ(log.Values, std::vector<int>({0, 33, 67, 100, -1}));
    EXPECT_EQ(outside, std::vector<std::string>({twoFrames->GetGuid().GetString()}));
    EXPECT_EQ(f.container.GetState()->OpenProgressCount, 3);

    // Four series step by quarters.
    log.Values.clear();
    f.container.RQImageDialogBeginOpen(4);
    for (int i = 0; i < 2; ++i) {
        f.container.RQImageDialogSeriesOpen(noImage, CSafePtr<CPatient>(), result);
    }
    // Two of four series give 25 and 50; there is no -1 because this batch has not been ended.
    EXPECT_EQ(log.Values, std::vector<int>({0, 25, 50}));
}

TEST(ImageDialogHandlers, TransferTargetMustBeAnotherPatient)
{
    CHandlerFixture f;
    auto patients = f.Patients();
    // With fewer than two patients, front and back would be the same one and the second half of
    // the test would mean nothing.
    ASSERT_GE(patients.size(), 2u);
    CSafePtr<CPatient> active = patients.front(), other = patients.back();
    // The last argument makes this patient active, which is what the chosen target is compared
    // against.
    f.patientList->AddPatient(active, true, true);

    f.search->Answer = active;
    CSafePtr<CPatient> target;
    bool result = true;
    f.container.RQImageDialogGetTransferTarget(target, result);
    EXPECT_FALSE(result);
    EXPECT_EQ(target.Get(), nullptr);
    EXPECT_EQ(f.MessageTexts(), std::vector<std::string>({"Images already belong to selected patient."}));
    // The search is released even though its choice was turned down. The 1 is the mode set before
    // the dialog ran.
    EXPECT_EQ(f.search->Log, std::vector<std::string>({"Execute:1", "Release"}));

    f.search->Answer = other;
    f.container.RQImageDialogGetTransferTarget(target, result);
    // The flag is still false from the refused choice, so true here has to come from this call.
    EXPECT_TRUE(result);
    EXPECT_EQ(target.Get(), other.Get());
}

TEST(ImageDialogHandlers, MovingUpdatesNewThenOldStudyAndRefusalsStopEarly)
{
    CHandlerFixture f;
    CSafePtr<CPatient> patient = f.PatientWithSeries();
    auto series = SeriesOf(f, patient);
    ASSERT_FALSE(series.empty());
    f.patientList->AddPatient(patient, true, true);
    // Read before the move, because the fake's TransferSeries overwrites study_guid in the series.
    std::string oldStudy = series[0]->GetInfoValue("study_guid");

    // The folder database has no default study: nothing moves, nothing updates.
    bool result = true;
    f.container.RQImageDialogSeriesTransfer(result, patient, series[0]);
    EXPECT_FALSE(result);
    EXPECT_TRUE(f.studies->Log.empty());

    CSafePtr<CStudy> target(new CStudy(patient->GetGuid()));
    // From here on the fake answers with this study instead of asking the folder database, so the
    // same call now finds a target.
    f.database->DefaultStudy = target;
    f.container.RQImageDialogSeriesTransfer(result, patient, series[0]);
    EXPECT_TRUE(result);
    // The new study's status is updated first and the old one's second. Both are needed, since one
    // study gains a series and the other loses it.
    EXPECT_EQ(f.studies->Log,
              std::vector<std::string>({"Status:" + target->GetGuid().GetString(), "Status:" + oldStudy}));

    // Deleting is refused by the folder database: false, no follow-ups.
    f.studies->Log.clear();
    // The flag is still true from the move, so false shows that the handler passed on the refusal.
    f.container.RQImageDialogSeriesDelete(result, series[0]);
    EXPECT_FALSE(result);
    EXPECT_TRUE(f.studies->Log.empty());
    // Without a restore-medium selector nothing is restored.
    result = true;
    f.container.RQImageDialogSeriesRestore(result, series[0]);
    EXPECT_FALSE(result);
}

TEST(ImageDialogHandlers, QueriesLocksAndLists)
{
    CHandlerFixture f;
    CSafePtr<CPatient> patient = f.PatientWithSeries();
    auto series = SeriesOf(f, patient);
    ASSERT_FALSE(series.empty());
    bool result = false;
    f.container.RQImageDialogSeriesLock(series[0], result);
    EXPECT_TRUE(result);
    f.container.RQImageDialogSeriesUnlock(series[0], result);
    EXPECT_TRUE(result);
    f.container.RQImageDialogSeriesArchivedQuery(series[0], result);
    EXPECT_FALSE(result);

    // The area has no forms yet, so the series cannot be open. Adding one form that lists its GUID
    // is the only change before the second query.
    f.container.RQImageDialogSeriesOpenQuery(series[0], result);
    EXPECT_FALSE(result);
    CFakeForm form;
    form.Items = {series[0]->GetGuid().GetString()};
    f.area.Forms.push_back(&form);
    f.container.RQImageDialogSeriesOpenQuery(series[0], result);
    EXPECT_TRUE(result);

    // The old entry shows that the handler empties the list even when it has nothing to add; an
    // untouched list would still hold "stale".
    std::vector<std::string> guids = {"stale"};
    f.container.RQImageDialogGetBelongsToVTStudy(CSafePtr<CImageSeries>(), &guids);
    EXPECT_TRUE(guids.empty());
    guids = {"stale"};
    f.container.RQImageDialogGetVTStudySeries("00000000-0000-0000-0000-000000000001", &guids);
    EXPECT_TRUE(guids.empty());                               // unknown tomography study
    f.container.RQImageDialogGetVTStudySeries("x", nullptr);  // no list: nothing

    // The patient's series, or only one study's.
    std::list<CSafePtr<CImageSeries>> listed;
    f.container.RQImageDialogGetSeriesList(listed, CSafePtr<CStudy>(), patient);
    // Without a study the handler lists the patient's whole set, so the size has to match what the
    // database returned directly.
    EXPECT_EQ(listed.size(), series.size());
}

// Checks that lookups and writes pass the database's answer through, both for refusals and for a
// series that exists.
TEST(DataLookups, ForwardTheDatabaseAnswers)
{
    CHandlerFixture f;
    CSafePtr<CVTStudy> study;
    bool found = true;
    f.container.RQVTStudyManagerOpenVTStudy("00000000-0000-0000-0000-000000000001", found, study);
    EXPECT_FALSE(found);
    EXPECT_EQ(study.Get(), nullptr);
    CSafePtr<CVTStudy> fresh(new CVTStudy());
    bool inserted = true;
    f.container.RQVTStudyManagerInsertVTStudy(fresh, inserted);
    EXPECT_FALSE(inserted);
    bool updated = true;
    f.container.RQVTStudyManagerUpdateVTStudy(updated, fresh);
    EXPECT_FALSE(updated);

    CSafePtr<CPatient> patient = f.PatientWithSeries();
    auto series = SeriesOf(f, patient);
    CSafePtr<CImageSeries> byGuid;
    // found is false from the failed study lookup above, so true here has to be set by this call.
    f.container.RQVTStudyManagerOpenSeries(series[0]->GetGuid().GetString(), found, byGuid);
    EXPECT_TRUE(found);
    EXPECT_EQ(byGuid->GetGuid().GetString(), series[0]->GetGuid().GetString());

    // The modality export mappings as configured by default.
    GetDefaultDcmDataUtils()->SetDefaultExportTypeMappings();
    struct Case {
        TRQImageType type;
        const char* modality;
    };
    for (Case c : {Case{rqitPanorama, "PX"}, Case{rqitIntra, "IO"}, Case{rqitCBCTVolume, "CT"}}) {
        // A new string for each type, so a lookup that writes nothing fails instead of passing on
        // the previous modality.
        std::string text;
        f.container.RQSaveDialogGetDicomModality(c.type, text);
        EXPECT_EQ(text, c.modality) << c.type;
    }
}

TEST(ImageDialogHandlers, FullMouthSeriesEvents)
{
    CHandlerFixture f;
    std::list<CSafePtr<CFMSeries>> fms;
    // Gathers the full-mouth series over all patients, so the test does not depend on which sample
    // patient has one.
    for (auto& patient : f.Patients()) {
        std::list<CSafePtr<CFMSeries>> found;
        f.container.RQImageDialogGetFMSList(found, CSafePtr<CStudy>(), patient);
        fms.insert(fms.end(), found.begin(), found.end());
    }
    ASSERT_FALSE(fms.empty());  // the sample export holds full-mouth series
    CSafePtr<CFMSeries> one = fms.front();
    bool result = false;
    f.container.RQImageDialogFMSRestore(one, result);
    EXPECT_TRUE(result);  // none of its series is archived
    f.container.RQImageDialogFMSLock(one, result);
    EXPECT_TRUE(result);
    f.container.RQImageDialogFMSUnlock(one, result);
    EXPECT_TRUE(result);
    f.container.RQImageDialogFMSArchivedQuery(one, CSafePtr<CPatient>(), result);
    EXPECT_FALSE(result);
    // No form was added to the area, so there is no window in which the series could be open.
    f.container.RQImageDialogFMSOpenQuery(one, result);
    EXPECT_FALSE(result);  // no window shows it
    // The folder database looks no full-mouth series up by GUID.
    result = true;
    f.container.RQImageDialogFMSExists(one->GetGuid().GetString(), result);
    EXPECT_FALSE(result);
    // The folder database refuses deleting: false, nothing follows.
    f.container.RQImageDialogFMSDelete(one, result);
    EXPECT_FALSE(result);
}

TEST(ImageDialogHandlers, MovingAFullMouthSeriesUpdatesWhetherThePatientHasImages)
{
    CHandlerFixture f;
    CSafePtr<CPatient> patient = f.PatientWithSeries();
    ASSERT_TRUE(patient.Get());
    // The flag tested below is about the active patient, not the target, so this patient has to be
    // the active one. It was chosen because it has series, which makes the expected answer true.
    f.patientList->AddPatient(patient, true, true);
    TRQState* state = f.container.GetState();
    // Neither the series nor the target is known to the folder database. That is enough here,
    // because the fake's TransferFMS looks at neither of them.
    CSafePtr<CFMSeries> fms(new CFMSeries());
    CSafePtr<CPatient> target(new CPatient());

    // No default study of the target: nothing moves, nothing is updated.
    state->SetPatientHasImages(false);
    bool result = true;
    f.container.RQImageDialogFMSTransfer(result, target, fms);
    EXPECT_FALSE(result);
    EXPECT_FALSE(state->PatientHasImages);

    // A refused move leaves the state as it was.
    f.database->DefaultStudy = CSafePtr<CStudy>(new CStudy(target->GetGuid()));
    f.database->TransferFMSAnswer = false;
    f.container.RQImageDialogFMSTransfer(result, target, fms);
    // The default study is found now, so the call reaches the database and is turned down there,
    // unlike the first attempt, which stopped earlier.
    EXPECT_FALSE(result);
    EXPECT_FALSE(state->PatientHasImages);

    // A done move asks the database again whether the active patient has
    // images (as the move of a single series does).
    f.database->TransferFMSAnswer = true;
    f.container.RQImageDialogFMSTransfer(result, target, fms);
    EXPECT_TRUE(result);
    // The flag was set to false at the start although the active patient has images, so true can
    // only come from asking the database again.
    EXPECT_TRUE(state->PatientHasImages);
    // Of three handler calls, the first stopped for lack of a default study and made no transfer
    // call. The refused and the completed one are both logged, which gives 2.
    EXPECT_EQ(std::count(f.database->Calls.begin(), f.database->Calls.end(), "TransferFMS"), 2);
}
