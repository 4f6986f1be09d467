/*
 * Drives ExecuteDeleteImage with a fake database and two fake forms, of which one is active. The
 * active form supplies the user's answer and two GUID lists, and the handler finds and deletes the
 * saved series, announces each deletion and tells the forms which series to close. The tests
 * compare four records of one run: the database's calls, the announced deletions, the reported
 * errors and the form logs.
 */
#include "shell/RQActionHandler.h"

#include "database/RQLiteDatabase.h"
#include "image/ImageSeries.h"
#include "shell/RQState.h"

#include "ShellFakes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace delete_image_test {

namespace {

// The folder database whose series records can be found and deleted, or
// refuse it.
class CDeletingDatabase : public TRQLiteDatabase {
public:
    bool GetSeriesByGuid(std::string guid, CSafePtr<CImageSeries>& series) override
    {
        // An unknown GUID fails before Found or Calls is touched, so it never appears as an
        // attempted delete.
        if (Known.count(guid) == 0) {
            return false;
        }
        series = CSafePtr<CImageSeries>(new CImageSeries(CGuid()));
        // The new series does not carry the requested GUID, so its address is the key by which
        // DeleteSeries and OnSeriesDeleted get the name back.
        Found[series.Get()] = guid;
        return true;
    }
    bool DeleteSeries(CSafePtr<CImageSeries> series) override
    {
        const std::string guid = Found[series.Get()];
        // Logged before the answer is worked out, so a refused delete is listed in Calls too.
        Calls.push_back("delete:" + guid);
        return Refused.count(guid) == 0;
    }
    std::set<std::string> Known, Refused;
    std::map<const CImageSeries*, std::string> Found;
    std::vector<std::string> Calls;
};

bool Has(const std::vector<std::string>& log, const std::string& entry)
{
    return std::find(log.begin(), log.end(), entry) != log.end();
}

struct Fixture {
    Fixture()
    {
        area.Forms = {&active, &other};
        area.Active = &active;
        components.FormManager = &manager;
        components.Database = &database;
        handler.OnError = [this](TRQActionHandler*, TRQError& error) { errors.push_back(error.ErrorMessage.Message); };
        handler.OnSeriesDeleted = [this](const CSafePtr<CImageSeries>& series) {
            deleted.push_back(database.Found[series.Get()]);
        };
        database.Known = {"saved-1", "saved-2"};
        active.DeleteConfirmed = true;
        // The lists differ by "unsaved": it has to leave the screen but has no record to delete,
        // so it turns up in the form logs and never in Calls.
        active.DeleteDrop = {"saved-1", "saved-2", "unsaved"};
        active.DeleteRemove = {"saved-1", "saved-2"};
    }
    CFakeArea area;
    CFakeMetrics metrics;
    TRQFormManager manager{&area, nullptr, &metrics};
    CDeletingDatabase database;
    TRQShellComponents components;
    // Built before the constructor body fills components, so the handler has to see later changes
    // to that object, and components must be declared above it.
    TRQActionHandler handler{components};
    CFakeForm active, other;
    std::vector<std::string> errors, deleted;
};

TEST(DeleteImage, SavedSeriesLeaveTheDatabaseFirstAndThenEveryForm)
{
    Fixture f;
    f.active.DeleteCloses = true;
    f.handler.ExecuteDeleteImage();
    EXPECT_EQ(f.database.Calls, (std::vector<std::string>{"delete:saved-1", "delete:saved-2"}));
    EXPECT_EQ(f.deleted, (std::vector<std::string>{"saved-1", "saved-2"}));
    EXPECT_TRUE(f.active.Closed);
    for (const char* guid : {"saved-1", "saved-2", "unsaved"}) {
        EXPECT_TRUE(Has(f.other.Log, std::string("close-series:") + guid)) << guid;
    }
    EXPECT_TRUE(f.errors.empty());
}

TEST(DeleteImage, ARefusedDeleteKeepsThatSeriesOnScreenAndIsReported)
{
    Fixture f;
    f.active.DeleteCloses = true;
    // The record is found but DeleteSeries returns false, so one series of the batch fails while
    // the others go through.
    f.database.Refused = {"saved-2"};
    f.handler.ExecuteDeleteImage();
    EXPECT_EQ(f.deleted, std::vector<std::string>{"saved-1"});
    // The form still shows a series whose record is still there: it stays.
    EXPECT_FALSE(f.active.Closed);
    EXPECT_TRUE(Has(f.other.Log, "close-series:saved-1"));
    EXPECT_TRUE(Has(f.other.Log, "close-series:unsaved"));
    EXPECT_FALSE(Has(f.other.Log, "close-series:saved-2"));
    EXPECT_FALSE(Has(f.active.Log, "close-series:saved-2"));
    ASSERT_EQ(f.errors.size(), 1u);
    EXPECT_EQ(f.errors.front(), "Image cannot be deleted from the database.");
}

TEST(DeleteImage, AMissingRecordIsAFailureToo)
{
    Fixture f;
    // The lookup of saved-2 now fails, so DeleteSeries is not reached for it, and its images stay
    // open just as after a refusal.
    f.database.Known = {"saved-1"};
    f.handler.ExecuteDeleteImage();
    EXPECT_EQ(f.database.Calls, std::vector<std::string>{"delete:saved-1"});
    EXPECT_FALSE(Has(f.other.Log, "close-series:saved-2"));
    EXPECT_EQ(f.errors.size(), 1u);
}

TEST(DeleteImage, NothingHappensWhenDeclinedOrWithoutAnActiveForm)
{
    Fixture f;
    f.active.DeleteConfirmed = false;
    f.handler.ExecuteDeleteImage();
    // The first run was declined; the second is confirmed but finds no active form. The checks
    // below cover both runs together.
    f.active.DeleteConfirmed = true;
    f.area.Active = nullptr;
    f.handler.ExecuteDeleteImage();
    EXPECT_TRUE(f.database.Calls.empty());
    EXPECT_TRUE(f.other.Log.empty());
    EXPECT_FALSE(f.active.Closed);
    EXPECT_TRUE(f.errors.empty());
}

}  // namespace

}  // namespace delete_image_test
