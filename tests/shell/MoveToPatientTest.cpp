/*
 * Runs ExecuteMoveToPatient against fakes that log what they are asked, to fix the order of
 * search, lock, transfer and closing of series. The fake database decides which series can be
 * found and which transfers are refused, and the fake search supplies the target patient. Each
 * case builds its own fixture, adjusts one answer and then compares the logs.
 */
#include "shell/RQActionHandler.h"

#include "database/Patient.h"
#include "database/RQLiteDatabase.h"
#include "database/Study.h"
#include "image/ImageSeries.h"

#include "ShellFakes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace move_to_patient_test {

namespace {

// Series records that can be found, locked and transferred, or refuse it.
class CMovingDatabase : public TRQLiteDatabase {
public:
    bool GetSeriesByGuid(std::string guid, CSafePtr<CImageSeries>& series) override
    {
        if (Known.count(guid) == 0) {
            return false;
        }
        // A new object is made for each lookup, so the guid is remembered by address in Found for
        // the later calls, which receive only the pointer. Assigning also overwrites an entry left
        // by an earlier object at the same address.
        series = CSafePtr<CImageSeries>(new CImageSeries(CGuid()));
        Found[series.Get()] = guid;
        return true;
    }
    bool LockSeries(CSafePtr<CImageSeries> series) override
    {
        Calls.push_back("lock:" + Found[series.Get()]);
        return true;
    }
    bool UnlockSeries(CSafePtr<CImageSeries> series) override
    {
        Calls.push_back("unlock:" + Found[series.Get()]);
        return true;
    }
    bool TransferSeries(CSafePtr<CImageSeries> series, CSafePtr<CStudy> target) override
    {
        const std::string guid = Found[series.Get()];
        // Logged before the answer is worked out, so a refused transfer appears in Calls too.
        Calls.push_back("transfer:" + guid);
        EXPECT_EQ(target.Get(), Study.Get());
        return Refused.count(guid) == 0;
    }
    bool GetPatientDefaultStudy(CSafePtr<CStudy>& study, CSafePtr<CPatient>) override
    {
        // A reset Study gives both a null pointer and the answer false, which is how a patient
        // without a default study is played.
        study = Study;
        return Study.Get() != nullptr;
    }
    std::set<std::string> Known, Refused;
    std::map<const CImageSeries*, std::string> Found;
    std::vector<std::string> Calls;
    CSafePtr<CStudy> Study = CSafePtr<CStudy>(new CStudy());
};

class CChoosingSearch : public IRQPatientSearch {
public:
    void SetAutoSearchOnOpen(bool) override {}
    void SetAllowPatientEdit(bool) override {}
    void SetAllowSearchByImageDate(bool) override {}
    void SetDICOMMode(bool) override {}
    // The mode goes into the entry. Mode starts at 0, so "execute:1" proves that mode 1 was set
    // before the search ran. A null Answer counts as a cancelled search.
    bool Execute() override
    {
        Log.push_back("execute:" + std::to_string(Mode));
        return Answer.Get() != nullptr;
    }
    void SetMode(int mode) override { Mode = mode; }
    CSafePtr<CPatient> GetPatient() const override { return Answer; }
    bool ReleasePatient() override
    {
        Log.push_back("release");
        return true;
    }
    int Mode = 0;
    CSafePtr<CPatient> Answer;
    std::vector<std::string> Log;
};

class COnePatientList : public IRQPatientList {
public:
    void AddPatient(const CSafePtr<CPatient>&, bool) override {}
    int GetPatientCount() const override { return 1; }
    CSafePtr<CPatient> GetActivePatient() const override { return Active; }
    bool CloseAllPatients() override { return true; }
    bool ClosePatient(const std::string&) override { return true; }
    void SetVisible(bool) override {}
    // A different object from the fixture's search answer, so by default the move goes to another
    // patient.
    CSafePtr<CPatient> Active = CSafePtr<CPatient>(new CPatient());
};

bool Has(const std::vector<std::string>& log, const std::string& entry)
{
    return std::find(log.begin(), log.end(), entry) != log.end();
}

// Two forms share one area and only the active one has a move list. The handler is built before
// the constructor body fills in components, so the tests rely on it reading that object at the
// time of the call.
struct MoveToPatientFixture {
    MoveToPatientFixture()
    {
        area.Forms = {&active, &other};
        area.Active = &active;
        components.FormManager = &manager;
        components.Database = &database;
        components.PatientSearch = &search;
        components.PatientList = &patients;
        components.Messages = &messages;
        handler.OnError = [this](TRQActionHandler*, TRQError& error) { errors.push_back(error.ErrorMessage.Message); };
        handler.OnSeriesMoved = [this](const CSafePtr<CImageSeries>& series, const CSafePtr<CStudy>&) {
            // Translates the pointer back to its guid, so the tests can compare plain names in
            // order of arrival.
            moved.push_back(database.Found[series.Get()]);
        };
        database.Known = {"one", "two"};
        active.MoveList = {"one", "two"};
        active.DeleteCloses = true;
        search.Answer = CSafePtr<CPatient>(new CPatient());
    }
    CFakeArea area;
    CFakeMetrics metrics;
    TRQFormManager manager{&area, nullptr, &metrics};
    CMovingDatabase database;
    CChoosingSearch search;
    COnePatientList patients;
    CFakeMessages messages;
    TRQShellComponents components;
    TRQActionHandler handler{components};
    CFakeForm active, other;
    std::vector<std::string> errors, moved;
};

TEST(MoveToPatient, TheRecordsMoveFirstAndThenLeaveEveryForm)
{
    MoveToPatientFixture f;
    f.handler.ExecuteMoveToPatient();
    EXPECT_EQ(f.search.Log, (std::vector<std::string>{"execute:1", "release"}));
    // The exact list also shows that each series is finished before the next is locked, and that a
    // successful transfer is not followed by an unlock.
    EXPECT_EQ(f.database.Calls, (std::vector<std::string>{"lock:one", "transfer:one", "lock:two", "transfer:two"}));
    EXPECT_EQ(f.moved, (std::vector<std::string>{"one", "two"}));
    EXPECT_TRUE(f.active.Closed);
    EXPECT_TRUE(Has(f.other.Log, "close-series:one"));
    EXPECT_TRUE(Has(f.other.Log, "close-series:two"));
    EXPECT_TRUE(f.errors.empty());
}

// One of two series is refused. The other still moves, so a failure affects only its own series.
TEST(MoveToPatient, ARefusedTransferUnlocksKeepsTheSeriesOnScreenAndIsReported)
{
    MoveToPatientFixture f;
    f.database.Refused = {"two"};
    f.handler.ExecuteMoveToPatient();
    EXPECT_TRUE(Has(f.database.Calls, "unlock:two"));
    EXPECT_EQ(f.moved, std::vector<std::string>{"one"});
    // Series "two" did not move and must remain visible, so the active form stays open.
    EXPECT_FALSE(f.active.Closed);
    EXPECT_TRUE(Has(f.other.Log, "close-series:one"));
    EXPECT_FALSE(Has(f.other.Log, "close-series:two"));
    // Stops the test here on an empty list, because front() below needs at least one element.
    ASSERT_EQ(f.errors.size(), 1u);
    EXPECT_EQ(f.errors.front(), "Image cannot be transferred to selected patient.");
    // The search gives its patient back last, even when a transfer failed.
    EXPECT_EQ(f.search.Log.back(), "release");
}

TEST(MoveToPatient, TheSamePatientOrNoDefaultStudyMovesNothing)
{
    {
        MoveToPatientFixture f;
        // Both pointers now lead to the same CPatient, so the target is the patient who already
        // has the images. This gives a message instead of an error, and nothing is locked.
        f.search.Answer = f.patients.Active;
        f.handler.ExecuteMoveToPatient();
        EXPECT_EQ(f.messages.Messages.size(), 1u);
        EXPECT_EQ(f.messages.Messages.front().first, "Image already belongs to selected patient.");
        EXPECT_TRUE(f.database.Calls.empty());
        EXPECT_FALSE(f.active.Closed);
        EXPECT_EQ(f.search.Log.back(), "release");
    }
    {
        MoveToPatientFixture f;
        f.database.Study.Reset();
        f.handler.ExecuteMoveToPatient();
        EXPECT_EQ(f.errors,
                  std::vector<std::string>{"Image cannot be transferred because target patient has no default study."});
        EXPECT_TRUE(f.database.Calls.empty());
        EXPECT_FALSE(f.active.Closed);
        // The other form was not told to close a series, since nothing had left the patient.
        EXPECT_TRUE(f.other.Log.empty());
    }
    {
        MoveToPatientFixture f;
        f.search.Answer.Reset();  // the search was cancelled
        f.handler.ExecuteMoveToPatient();
        // A cancelled search is released as well, although it has no patient to give back.
        EXPECT_EQ(f.search.Log, (std::vector<std::string>{"execute:1", "release"}));
        EXPECT_TRUE(f.database.Calls.empty());
    }
}

}  // namespace

}  // namespace move_to_patient_test
