/*
 * Checks the queries of TRQLiteDatabase against a sample folder that is written once and scanned
 * anew for each fixture test. Most tests ask for patients, go on to their studies and series, and
 * check what is handed back, including how outputs are reset on failure. The read-ahead tests
 * compare images loaded with and without reading ahead, and some reach into the node tree through
 * GetRoot to plant a read of their own. Names and counts expected here depend on the sample data,
 * so the two have to change together.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "ScanHelpers.h"
#include "coretal/Exceptions.h"
#include "coretal/MessageSink.h"
#include "coretal/WorkerPool.h"
#include "database/LiteDatabaseTypes.h"
#include "metadata/ImageStorage.h"
#include "support/database/SampleData.h"
#include "support/database/SyntheticImages.h"

using namespace dbtest;
using namespace dbsample;

namespace {

// The folder is shared by the whole suite, so a test must not change it. The database belongs to
// one test, so loaded images and pending reads do not carry over to the next.
class DatabaseQueries : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Has to be filled before the first SetUp, which scans it.
        dir = new TempDir();
        WriteSampleFolder(dir->Path());
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    // The fixture's members are built before SetUp runs, so the message sink is already in place
    // during the scan.
    void SetUp() override { database = Scan(dir->Path()); }

    // Goes through the full patient list and returns the first exact match on the last name, or an
    // empty pointer if there is none. Each call runs the query again and so hands out a new
    // record.
    CSafePtr<CPatient> Patient(const std::string& lastName)
    {
        std::list<CSafePtr<CPatient>> patients;
        database->GetPatientList(patients);
        for (const auto& patient : patients) {
            if (patient->GetLastName() == lastName) {
                return patient;
            }
        }
        return CSafePtr<CPatient>();
    }

    static TempDir* dir;
    std::unique_ptr<TRQLiteDatabase> database;
    // Declared before scopedSink, which takes its address: members are destroyed in reverse order,
    // so the sink object outlives the scope that uses it.
    CRecordingMessageSink messages;
    CScopedMessageSink scopedSink{&messages};
};

TempDir* DatabaseQueries::dir = nullptr;

TEST_F(DatabaseQueries, RefusedOperationShowsItsNameAndEmptiesOutputs)
{
    // The outputs are filled beforehand, so the checks show that a refused operation empties them
    // and does not merely leave them alone.
    CSafePtr<CPatient> patient(new CPatient());
    EXPECT_FALSE(database->GetPatient("x", patient));
    EXPECT_FALSE(patient.Get());
    std::list<CSafePtr<CFMSeries>> list{CSafePtr<CFMSeries>(new CFMSeries())};
    EXPECT_FALSE(database->GetFMS(list, CSafePtr<CStudy>()));
    EXPECT_TRUE(list.empty());
    CSafePtr<CFMSeries> one(new CFMSeries());
    EXPECT_FALSE(database->GetFMS("guid", one));
    EXPECT_FALSE(one.Get());
    const auto shown = messages.GetMessages();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].Text, "This function has not been implemented yet: TRQLiteDatabase::GetPatient");
    // The message holds class and method but no arguments, so overloads of GetFMS cannot be told
    // apart by it. The overload that takes a patient is supported and is used in a later test.
    EXPECT_EQ(shown[1].Text, "This function has not been implemented yet: TRQLiteDatabase::GetFMS");
    EXPECT_EQ(shown[0].Kind, eUserMessageKind::Error);
}

TEST_F(DatabaseQueries, AcceptedOperationsAnswerWithoutMessage)
{
    EXPECT_TRUE(database->IsConnected());
    EXPECT_TRUE(database->LockPatient(CSafePtr<CPatient>()));
    // Starts at a value other than the expected 0, to prove that the call writes it. The count of
    // 3 below serves the same end.
    char state = 5;
    EXPECT_TRUE(database->GetDatabaseSpaceState(state));
    EXPECT_EQ(state, 0);
    TRQVTStudyTaskCounts counts;
    counts.Counts[0] = 3;
    EXPECT_TRUE(database->GetVTStudyTaskCounts("x", counts));
    EXPECT_EQ(counts.Counts[0], 0);
    CSafePtr<CVTRecoTask> task;
    // Returns false like a refused operation, yet shows no message, as the last check of this test
    // confirms.
    EXPECT_FALSE(database->InsertRecoTask(task));
    EXPECT_TRUE(database->RefreshStudies({}));
    EXPECT_TRUE(messages.GetMessages().empty());
}

TEST_F(DatabaseQueries, PatientSearchIsAPrefixSearchWithoutCase)
{
    std::list<CSafePtr<CPatient>> patients;
    // Preset to true so that the query is seen to clear it.
    bool flag = true;
    TRQPatientSearchCriteria criteria;
    // Texts is indexed by criterion, and an empty text sets no limit. Index 0 is the last name,
    // and "li" finds Lindqvist despite the capital.
    criteria.Texts[0] = "li";
    EXPECT_TRUE(database->GetPatientList(patients, flag, criteria));
    EXPECT_FALSE(flag);
    ASSERT_EQ(patients.size(), 1u);
    EXPECT_EQ(patients.front()->GetLastName(), "Lindqvist");
    // The star is an ordinary character here, not a wildcard, so no name begins with this text.
    criteria.Texts[0] = "L*ndqvist";
    database->GetPatientList(patients, flag, criteria);
    EXPECT_TRUE(patients.empty());
    // The criteria object is reused, so a criterion has to be emptied before the next one can be
    // tested alone.
    criteria.Texts[0] = "";
    criteria.Texts[3] = "1970-01-01";  // born on or after
    database->GetPatientList(patients, flag, criteria);
    EXPECT_EQ(patients.size(), 3u);  // Lindqvist, Tanaka and Virtanen
    criteria.Texts[3] = "";
    criteria.Texts[13] = "VT_projection";
    database->GetPatientList(patients, flag, criteria);
    EXPECT_EQ(patients.size(), 2u);  // Lindqvist and the unknown patient (tomography export)
    // An unknown image type sets no limit: the full list of five comes back, not an empty one.
    criteria.Texts[13] = "no such type";
    database->GetPatientList(patients, flag, criteria);
    EXPECT_EQ(patients.size(), 5u);
    // Each of the other criteria alone: the first name, the ID (with the
    // prefix mark the list adds), the upper bound of the birth date, a date
    // that is no date (no bound), and criteria no patient meets.
    const struct {
        int Index;
        const char* Text;
        // The lower birth date bound above found 3 patients and the upper bound with the same date
        // finds 1. That makes 4 of 5 at most, so at least one patient meets neither bound.
        std::size_t Count;
    } cases[] = {{1, "mei", 1}, {1, "x", 0}, {5, "P-100", 4}, {5, "p-1004", 1}, {4, "1970-01-01", 1},
                 {4, "not a date", 5}, {2, "Q", 0}, {6, "S", 0}, {10, "B", 0}};
    for (const auto& c : cases) {
        // New criteria for each case, so that only one text is set.
        TRQPatientSearchCriteria one;
        one.Texts[c.Index] = c.Text;
        // The same list is passed each time. The query replaces its contents; if it added to them,
        // the counts would grow from case to case.
        database->GetPatientList(patients, flag, one);
        EXPECT_EQ(patients.size(), c.Count) << c.Index << " " << c.Text;
    }
}

TEST_F(DatabaseQueries, RecordsAreNewObjectsBoundToTheirNodes)
{
    CSafePtr<CPatient> a = Patient("Almeida");
    CSafePtr<CPatient> b = Patient("Almeida");
    ASSERT_TRUE(a.Get() && b.Get());
    // Two queries give two objects for the same patient, so records have to be compared by GUID
    // and not by address.
    EXPECT_NE(a.Get(), b.Get());
    EXPECT_TRUE(a->GetGuid() == b->GetGuid());
    EXPECT_TRUE(database->PatientHasImages(a));
    std::list<CSafePtr<CStudy>> studies;
    EXPECT_TRUE(database->GetStudies(studies, a));
    ASSERT_EQ(studies.size(), 1u);
    std::list<CSafePtr<CImageSeries>> series;
    EXPECT_TRUE(database->GetSeries(series, studies.front(), false, false));
    EXPECT_EQ(series.size(), 5u);
    // This overload filters by image type over the whole patient, where the one above lists the
    // series of a single study.
    EXPECT_TRUE(database->GetSeries("panorama", series, a));
    EXPECT_EQ(series.size(), 1u);
    std::list<CSafePtr<CFMSeries>> fms;
    EXPECT_TRUE(database->GetFMS(fms, a));
    EXPECT_EQ(fms.size(), 1u);
    CSafePtr<CImageSeries> byGuid;
    EXPECT_TRUE(database->GetSeriesByGuid(series.front()->GetGuid().GetString(), byGuid));
    // byGuid still holds the series found by the call before, so the next check proves that a
    // failed search empties it.
    EXPECT_FALSE(database->GetSeriesByGuid("00000000-0000-0000-0000-000000000000", byGuid));
    EXPECT_FALSE(byGuid.Get());
}

TEST_F(DatabaseQueries, SeriesLoadsPixelsOnlyWhenAskedAndCarriesTheNodeXml)
{
    std::list<CSafePtr<CImageSeries>> series;
    database->GetSeries("panorama", series, Patient("Tanaka"));
    ASSERT_EQ(series.size(), 1u);
    CSafePtr<CImageSeries> record = series.front();
    // The XML is available before any pixels are loaded, and its exported_images part is left out.
    CSafePtr<CXmlTreeNode> info = record->GetImageInfo(0);
    ASSERT_TRUE(info.Get());
    EXPECT_FALSE(info->GetChild("exported_images").Get());
    CSafePtr<CImage> image = record->GetImage(0);
    ASSERT_TRUE(image.Get());
    EXPECT_EQ(image->width, 320u);
    EXPECT_EQ(image->info.Get(), info.Get());  // the XML handed out and the image's are one
    // A second request returns the loaded image itself and does not read the file again.
    EXPECT_EQ(record->GetImage(0).Get(), image.Get());
    // An index past the last image gives an empty pointer, not an exception.
    EXPECT_FALSE(record->GetImage(1).Get());
    // Adding an image the series already holds returns its present index, 0, and leaves the count
    // at 1.
    EXPECT_EQ(record->AddImage(image), 0);
    EXPECT_EQ(record->GetImageCount(), 1u);
    EXPECT_TRUE(database->ReleaseImages(record));
    // The test still holds the released image, so its address cannot be given to a new one. A
    // different address therefore proves a new load.
    EXPECT_NE(record->GetImage(0).Get(), image.Get());
    // A record this database did not make is turned down with false.
    CSafePtr<CImageSeries> foreign(new CImageSeries(CGuid(0)));
    EXPECT_FALSE(database->ReleaseImages(foreign));
    CSafePtr<CImage> preview = record->GetPreviewImage();
    ASSERT_TRUE(preview.Get());
    // The preview is a smaller picture of its own, 200 wide where the image is 320.
    EXPECT_EQ(preview->width, 200u);
    EXPECT_EQ(preview->height, 100u);
}

namespace {

// Every image of the series with its pixels and XML, as text, to compare
// two loads.
std::vector<std::string> LoadedImages(TRQLiteDatabase& database, const std::vector<std::string>& guids)
{
    std::vector<std::string> loaded;
    for (const std::string& guid : guids) {
        CSafePtr<CImageSeries> series;
        if (!database.GetSeriesByGuid(guid, series)) {
            // An unknown GUID still adds an entry, so a series missing from one of the two loads
            // shows up as a difference.
            loaded.push_back("none");
            continue;
        }
        for (unsigned i = 0; i < series->GetImageCount(); ++i) {
            CSafePtr<CImage> image;
            try {
                // A failed load is recorded with its message and the loop goes on, so two loads
                // compare equal only if they fail in the same way too.
                image = series->GetImage(i);
            } catch (const std::exception& error) {
                loaded.push_back(std::string("error: ") + error.what());
                continue;
            }
            if (!image.Get()) {
                loaded.push_back("empty");
                continue;
            }
            // The dimensions go in front of the pixels, so that equal bytes in another shape, such
            // as 2x3 and 3x2, still differ.
            std::string text = std::to_string(image->width) + "x" + std::to_string(image->height) + "x" +
                               std::to_string(image->bytesPerPixel) + "x" + std::to_string(image->frameCount);
            for (unsigned f = 0; f < image->frameCount; ++f) {
                // Appended with an explicit length, because pixel data may contain zero bytes.
                text.append(reinterpret_cast<const char*>(image->GetFrameBuffer(f)), image->frameSize);
            }
            text += image->info.Get() ? image->info->GetXml() : std::string("no xml");
            loaded.push_back(text);
        }
    }
    return loaded;
}

}  // namespace

TEST_F(DatabaseQueries, SeriesReadAheadLoadsTheSamePixelsAndXml)
{
    // The first GUID names no series. Reading ahead has to pass over it, and LoadedImages gives
    // "none" for it both times.
    std::vector<std::string> guids{"00000000-0000-0000-0000-00000000abcd"};
    for (const char* name : {"Almeida", "Tanaka", "Virtanen"}) {
        std::list<CSafePtr<CImageSeries>> list;
        ASSERT_TRUE(database->GetSeries(list, Patient(name), false));
        for (const auto& series : list) {
            guids.push_back(series->GetGuid().GetString());
        }
    }
    // The unknown GUID is one of these, so more than 6 means at least 6 real series.
    ASSERT_GT(guids.size(), 6u);
    // The reference comes from a database that was never asked to read ahead.
    const std::vector<std::string> plain = LoadedImages(*database, guids);
    for (unsigned threads : {1u, 3u, 0u}) {
        SCOPED_TRACE(threads);
        // A new scan for each thread count, so that no image or pending read is left from the
        // round before.
        std::unique_ptr<TRQLiteDatabase> ahead = Scan(dir->Path());
        ahead->SetReadAheadThreads(threads);
        // Returns while reads may still be running; the loads in the next line take them over or
        // wait for them.
        ahead->ReadAheadSeries(guids);
        EXPECT_EQ(LoadedImages(*ahead, guids), plain);
        // Asked again for the same series, a read-ahead that nobody took
        // goes on; one for other series ends it, and the loads after it
        // read the files themselves.
        ahead->ReadAheadSeries(guids);
        ahead->ReadAheadSeries(guids);
        // Only the last series is asked for now, which is a different request from the one still
        // pending.
        ahead->ReadAheadSeries({guids.back()});
        EXPECT_EQ(LoadedImages(*ahead, guids), plain);
        // Closing the database while it reads ahead waits for its readers.
        ahead->ReadAheadSeries(guids);
    }
    EXPECT_TRUE(messages.GetMessages().empty());
}

// A window's opener asks for the slots' reads before it makes the window,
// and the window asks for them again as it loads: the reads asked for again
// before any was taken are not made twice. Once a load has taken one, the
// same series asked for again are read again.
TEST_F(DatabaseQueries, TheSameReadAheadAskedAgainReadsEachFileOnce)
{
    std::vector<std::string> guids;
    for (const char* name : {"Almeida", "Tanaka", "Virtanen"}) {
        std::list<CSafePtr<CImageSeries>> list;
        ASSERT_TRUE(database->GetSeries(list, Patient(name), false));
        for (const auto& series : list) {
            guids.push_back(series->GetGuid().GetString());
        }
    }
    // The counts below rely on reads being made ahead by other threads, so the test makes no sense
    // on a single processor.
    if (UsableProcessorCount() < 2)
        GTEST_SKIP() << "one processor: the loads read their files themselves";
    const std::vector<std::string> plain = LoadedImages(*database, guids);
    // Every read ahead of a native file is counted (and made the plain way).
    auto reads = std::make_shared<std::atomic<int>>(0);
    // The hook is set for the whole program, not for one database. The lambda holds the counter
    // through its own shared pointer, so the counter lives as long as the hook does.
    SetLiteTurnedReadAhead([reads](const std::string&) {
        ++*reads;
        return TRQLiteTurnedRead{};
    });
    // Clears the hook on every way out, including the return made by a failed ASSERT. It is
    // declared before the two databases, so it is destroyed after them, when their readers have
    // ended.
    struct TLoaderReset {
        ~TLoaderReset() { SetLiteTurnedReadAhead(nullptr); }
    } reset;
    // Polls every 5 ms for at most 36000 rounds, about 180 seconds of sleep, until the expected
    // count is reached. The further 20 ms give surplus reads time to show up, and the count is
    // returned for the caller to check.
    const auto readsSettle = [&](int expected) {
        for (int wait = 0; wait < 36000 && reads->load() < expected; ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return reads->load();
    };
    // Once, taken at once: how many files the series' read-ahead reads.
    std::unique_ptr<TRQLiteDatabase> first = Scan(dir->Path());
    first->SetReadAheadThreads(3);
    first->ReadAheadSeries(guids);
    EXPECT_EQ(LoadedImages(*first, guids), plain);
    // Measured and not written as a constant, because it depends on how many files of the sample
    // go through the hook.
    const int files = reads->load();
    ASSERT_GT(files, 0);

    std::unique_ptr<TRQLiteDatabase> ahead = Scan(dir->Path());
    ahead->SetReadAheadThreads(3);
    *reads = 0;
    ahead->ReadAheadSeries(guids);
    // Waits until the reads have been made, so that the second request meets finished reads that
    // no load has taken.
    EXPECT_EQ(readsSettle(files), files);
    ahead->ReadAheadSeries(guids);
    EXPECT_EQ(LoadedImages(*ahead, guids), plain);
    // Still the count of one pass: neither the repeated request nor the loads went through the
    // hook again.
    EXPECT_EQ(reads->load(), files);
    // Taken: asked again, they are read again.
    ahead->ReadAheadSeries(guids);
    // The counter is not reset in between, so one more full pass brings it to twice the number of
    // files.
    EXPECT_EQ(readsSettle(2 * files), 2 * files);
    EXPECT_EQ(LoadedImages(*ahead, guids), plain);
}

TEST_F(DatabaseQueries, AnImageNodeTakesItsReadAheadOnceWithItsOwnXml)
{
    std::list<CSafePtr<CImageSeries>> list;
    database->GetSeries("panorama", list, Patient("Tanaka"));
    ASSERT_EQ(list.size(), 1u);
    TRQLiteDBSeries* seriesNode = nullptr;
    // The record handed out by the query does not expose its node, so the test finds the node in
    // the tree by GUID.
    ASSERT_TRUE(database->GetRoot()->FindSeriesByGuid(list.front()->GetGuid().GetString(), seriesNode));
    TRQLiteDBImage* node = seriesNode->GetImage(0);
    ASSERT_TRUE(node);

    // Makes a future that is already complete. The shared state outlives the local promise, which
    // may go once its value is set.
    auto ready = [](const CSafePtr<CImage>& image) {
        std::promise<CSafePtr<CImage>> promise;
        promise.set_value(image);
        return promise.get_future().share();
    };
    // 3 by 2 pixels, so it cannot be mistaken for the sample image, which is 320 wide.
    CSafePtr<CImage> marker(new CImage(3, 2, 8, 1, CImage::TypeGrey));
    node->SetReadAhead(ready(marker));
    // Not for the thumbnail: the file is read, the read-ahead stays.
    CSafePtr<CImage> fromFile = node->LoadImage(false);
    EXPECT_EQ(fromFile->width, 320u);
    CSafePtr<CImage> taken = node->LoadImage();
    // The very object planted above comes back, so no file was read for it.
    EXPECT_EQ(taken.Get(), marker.Get());
    ASSERT_TRUE(taken->info.Get());
    // The marker was made without XML. The node attaches its own on taking it, the same as it
    // gives an image read from the file.
    EXPECT_EQ(taken->info->GetXml(), fromFile->info->GetXml());
    EXPECT_EQ(node->LoadImage()->width, 320u);  // taken once

    // A read-ahead that failed reports as a failed read; one given up before
    // it started, or dropped, leaves the read to the load.
    node->SetReadAhead(ready(CSafePtr<CImage>()));
    // A finished read with an empty image counts as a failure and is not tried again from the
    // file.
    EXPECT_THROW(node->LoadImage(), eExcptAny);
    {
        // The promise is destroyed without a value, which leaves a broken promise in the future.
        // The load must treat that as a read never made and open the file itself.
        std::promise<CSafePtr<CImage>> broken;
        node->SetReadAhead(broken.get_future().share());
    }
    EXPECT_EQ(node->LoadImage()->width, 320u);
    node->SetReadAhead(ready(marker));
    node->DropReadAhead();
    // The marker is still alive here, so a different address shows that the dropped read was not
    // used.
    EXPECT_NE(node->LoadImage().Get(), marker.Get());
}

// A series tells whether its image would make the load wait for a read
// still running ahead of it.
TEST_F(DatabaseQueries, ASeriesImageIsAtHandUnlessItsReadAheadStillRuns)
{
    std::list<CSafePtr<CImageSeries>> list;
    database->GetSeries("panorama", list, Patient("Tanaka"));
    ASSERT_EQ(list.size(), 1u);
    CSafePtr<CImageSeries> series = list.front();
    TRQLiteDBSeries* seriesNode = nullptr;
    ASSERT_TRUE(database->GetRoot()->FindSeriesByGuid(series->GetGuid().GetString(), seriesNode));
    TRQLiteDBImage* node = seriesNode->GetImage(0);
    ASSERT_TRUE(node);

    // Short, because the waits on a read that does not end are expected to run for their full
    // length.
    const std::chrono::microseconds moment(200);
    EXPECT_TRUE(series->IsImageAtHand(0));  // nothing ahead: the load reads the file
    EXPECT_TRUE(series->WaitImageAtHand(0, moment));
    // Stays without a value until the thread below sets it, and so stands for a read in progress.
    std::promise<CSafePtr<CImage>> running;
    node->SetReadAhead(running.get_future().share());
    EXPECT_FALSE(series->IsImageAtHand(0));
    EXPECT_FALSE(series->WaitImageAtHand(0, moment));  // still running after the wait
    // An index without an image counts as at hand, since there is nothing a load could wait for.
    EXPECT_TRUE(series->IsImageAtHand(1));  // no such image
    EXPECT_TRUE(series->WaitImageAtHand(1, moment));
    CSafePtr<CImage> marker(new CImage(3, 2, 8, 1, CImage::TypeGrey));
    // The read ends while the series waits for it: the wait ends with it.
    std::thread reader([&running, &marker] {
        // The delay gives the main thread time to enter its wait before the value arrives.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        running.set_value(marker);
    });
    // The 30 seconds are only an upper limit; the wait returns once the value is set. A failing
    // ASSERT here would return with the thread still joinable and end the program, so this is an
    // EXPECT.
    EXPECT_TRUE(series->WaitImageAtHand(0, std::chrono::seconds(30)));
    // The thread refers to two locals of this test, so it has to end before they do.
    reader.join();
    EXPECT_TRUE(series->IsImageAtHand(0));
    // Takes the finished read, so from here on the image is at hand because the series holds it.
    EXPECT_EQ(series->GetImage(0).Get(), marker.Get());
    EXPECT_TRUE(series->IsImageAtHand(0));  // loaded
    EXPECT_TRUE(series->WaitImageAtHand(0, moment));
}

TEST_F(DatabaseQueries, ForeignRecordIsReportedThroughOnError)
{
    std::vector<TRQError> errors;
    database->SetOnError([&](void*, TRQError& error) { errors.push_back(error); });
    // Starts with one entry to show that the list is emptied on failure.
    std::list<CSafePtr<CStudy>> studies{CSafePtr<CStudy>(new CStudy())};
    // A patient record made directly, not by a query, has no node in this database. The call
    // returns false and reports through the handler; no exception reaches the caller.
    EXPECT_FALSE(database->GetStudies(studies, CSafePtr<CPatient>(new CPatient())));
    EXPECT_TRUE(studies.empty());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].Kind, TRQError::KindBaseException);
    EXPECT_EQ(errors[0].ErrorMessage.Message, "The record was not made by this database.");
    EXPECT_EQ(errors[0].ErrorMessage.Type, 2);
    // The method and the class are reported in separate fields, unlike the user message for
    // refused operations, which joins them.
    EXPECT_EQ(errors[0].ErrorMessage.Function, "GetStudies");
    EXPECT_EQ(errors[0].ErrorMessage.Component, "TRQLiteDatabase");
}

TEST_F(DatabaseQueries, StudyStatusFollowsTheImagesStoreState)
{
    std::list<CSafePtr<CStudy>> studies;
    database->GetStudies(studies, Patient("Almeida"));
    ASSERT_EQ(studies.size(), 1u);
    EXPECT_TRUE(database->UpdateStudyStatus(studies.front()));
    // The call puts the status into the record that was passed in, so no new query is needed to
    // read it.
    EXPECT_EQ(studies.front()->GetValue("status"), "captured");
}

// Identities are compared without letter case: each node of the tree is
// found by its identity's text in capitals as by its own text, and a text
// that names no node finds none.
TEST_F(DatabaseQueries, NodesAreFoundByTheirIdentityInAnyLetterCase)
{
    // Works on a copy and changes the letters a to z only, which covers the hex digits of a GUID.
    const auto upper = [](std::string text) {
        for (char& c : text) {
            if (c >= 'a' && c <= 'z') {
                c = static_cast<char>(c - 'a' + 'A');
            }
        }
        return text;
    };
    const TRQLiteDBRoot& root = *database->GetRoot();
    std::size_t studies = 0, series = 0;
    for (const auto& patient : root.GetPatients()) {
        for (const auto& study : patient->GetStudyNodes()) {
            ++studies;
            const std::string guid = study->GetGuid();
            EXPECT_EQ(patient->FindStudy(upper(guid), std::string()), patient->FindStudy(guid, std::string()));
            // The comparison above would also hold if both searches found nothing, so a hit is
            // demanded separately.
            EXPECT_TRUE(patient->FindStudy(upper(guid), std::string()));
            for (const auto& node : study->GetSeriesNodes()) {
                ++series;
                TRQLiteDBSeries* found = nullptr;
                EXPECT_TRUE(study->FindSeriesByGuid(upper(node->GetGuid()), found));
                EXPECT_EQ(found, node.get());
                // Cleared so that the result of the study's search cannot pass for one from the
                // root.
                found = nullptr;
                EXPECT_TRUE(root.FindSeriesByGuid(upper(node->GetGuid()), found));
                TRQLiteDBSeries* byOwnText = nullptr;
                EXPECT_TRUE(root.FindSeriesByGuid(node->GetGuid(), byOwnText));
                // The study has to return this very node, while the root's search is compared with
                // its own search by the unchanged text.
                EXPECT_EQ(found, byOwnText);
            }
        }
        EXPECT_FALSE(patient->FindStudy("0F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4B", std::string()));
    }
    // Without these counts the test would pass on an empty tree, as the loops would check nothing.
    EXPECT_GT(studies, 0u);
    EXPECT_GT(series, 0u);
    ASSERT_FALSE(root.GetVTStudies().empty());
    for (const auto& vt : root.GetVTStudies()) {
        TRQLiteDBVTStudy* found = nullptr;
        EXPECT_TRUE(root.FindVTStudy(upper(vt->GetGuid()), found));
        EXPECT_EQ(found, vt.get());
    }
    TRQLiteDBSeries* none = nullptr;
    EXPECT_FALSE(root.FindSeriesByGuid("0F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4B", none));
    TRQLiteDBVTStudy* noVt = nullptr;
    EXPECT_FALSE(root.FindVTStudy("0F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4B", noVt));
}

TEST_F(DatabaseQueries, VTStudyRecordListsItsSeriesByRole)
{
    std::list<CSafePtr<CImageSeries>> series;
    database->GetSeries("VT_projection", series, Patient("Lindqvist"));
    ASSERT_EQ(series.size(), 1u);
    // Holds an old entry so that the size check after the call shows the list was replaced and not
    // added to.
    std::vector<std::string> guids{"stale"};
    ASSERT_TRUE(database->GetVTStudyGuidsForSeries(series.front()->GetGuid().GetString(), &guids));
    ASSERT_EQ(guids.size(), 1u);
    CSafePtr<CVTStudy> study;
    ASSERT_TRUE(database->GetVTStudy(guids.front(), study));
    // Closes the circle: the study found through the projection series names that same series as
    // its projection.
    EXPECT_EQ(study->GetProjectionSeries(), series.front()->GetGuid().GetString());
    // Its reconstruction pictures list no frames: a single-image reconstruction.
    EXPECT_EQ(study->GetSingleReconstructionSeries().size(), 1u);
    EXPECT_TRUE(study->GetReconstructionSeries().empty());
    EXPECT_FALSE(database->GetVTStudyGuidsForSeries("none", &guids));
    EXPECT_TRUE(guids.empty());
    // A null list is accepted as well for a series that belongs to no VT study, and the answer is
    // still false.
    EXPECT_FALSE(database->GetVTStudyGuidsForSeries("none", static_cast<std::vector<std::string>*>(nullptr)));
}

TEST_F(DatabaseQueries, ReconstructionLimitsAreBuiltIn)
{
    // Starts empty; the call creates the tree and hands it out through this pointer.
    CSafePtr<CXmlTreeNode> node;
    EXPECT_TRUE(database->GetSeriesRecoValidation(node));
    EXPECT_EQ(node->GetName(), "series_reco_validation");
    EXPECT_EQ(node->GetChildCount(), 8u);
    // Picks the min_image_count child whose series_size attribute is "11", so the limit can differ
    // by series size.
    EXPECT_EQ(node->GetChildByAttribute("min_image_count", "series_size", "11")->GetValue(), "0");
    EXPECT_EQ(node->GetChildValue("pan_fiducial_max_count"), "100");
}

TEST(ToothNumbers, SetOnlyInsideTheVectorAndNonZero)
{
    // 20 entries, so the valid indexes run from 0 to 19. Tooth 12 is inside but zero, and 48 lies
    // past the end; both count as not set, so a caller needs no size check of its own.
    std::vector<unsigned int> teeth(20, 0);
    teeth[11] = 1;
    EXPECT_TRUE(TRQDatabaseInterface::IsToothNumberSet(teeth, 11));
    EXPECT_FALSE(TRQDatabaseInterface::IsToothNumberSet(teeth, 12));
    EXPECT_FALSE(TRQDatabaseInterface::IsToothNumberSet(teeth, 48));
}

}  // namespace
