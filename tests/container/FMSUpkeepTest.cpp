/*
 * Checks how the component container keeps full-mouth series in step with the image series named
 * in their slots, when such a series is deleted, moved or restored. Each test builds a Fixture,
 * loads canned answers into its fake database, calls the container and compares what the fake
 * recorded. A series exists for these tests only if the fake says so. Thumbnails are repainted
 * through a callback that the test supplies or leaves unset.
 */
#include "container/RQComponentContainer.h"

#include "database/Patient.h"
#include "database/Study.h"
#include "image/ImageSeries.h"
#include "metadata/XmlFields.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <stdexcept>

namespace fms_upkeep_test {

namespace {

using xmlfields::AddElement;
using xmlfields::WriteAttr;

// The folder database with full-mouth series and series of its own.
class CFmsDatabase : public TRQLiteDatabase {
public:
    // The GUID is recorded before the answer is worked out, so refused requests show up in Listed
    // too. ListAnswer refuses every request, Unlisted single GUIDs; the list is filled from
    // Holding even then, so a caller has to heed the return value.
    bool GetFMSWithSeries(std::string guid, std::list<CSafePtr<CFMSeries>>& list, CSafePtr<CPatient>) override
    {
        Listed.push_back(guid);
        list = Holding;
        return ListAnswer && Unlisted.count(guid) == 0;
    }
    bool GetSeries(std::list<CSafePtr<CImageSeries>>& list, CSafePtr<CStudy>, bool, bool) override
    {
        list = StudySeries;
        return StudyAnswer;
    }
    std::vector<std::string> Listed;
    std::set<std::string> Unlisted;
    std::list<CSafePtr<CImageSeries>> StudySeries;
    bool StudyAnswer = true;
    // The request is logged first, a GUID equal to Broken then throws whether or not Existing has
    // it, and an unknown GUID returns false with series untouched. The series handed back is built
    // from its own CGuid, so it only proves that something was found.
    bool GetSeriesByGuid(std::string guid, CSafePtr<CImageSeries>& series) override
    {
        Asked->push_back(guid);
        if (guid == Broken) {
            throw std::runtime_error("lookup failed");
        }
        if (Existing.count(guid) == 0) {
            return false;
        }
        series = CSafePtr<CImageSeries>(new CImageSeries(CGuid()));
        return true;
    }
    bool DeleteFMS(CSafePtr<CFMSeries> fms) override
    {
        Deleted->push_back(fms.Get());
        return true;
    }
    bool IsSeriesArchived(CSafePtr<CImageSeries>) override { return Archived; }
    bool Archived = false;
    std::list<CSafePtr<CFMSeries>> Holding;
    bool ListAnswer = true;
    std::set<std::string> Existing;
    std::string Broken;
    std::shared_ptr<std::vector<std::string>> Asked = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<std::vector<CFMSeries*>> Deleted = std::make_shared<std::vector<CFMSeries*>>();
};

// A full-mouth series with the slot count (none: no attribute) and slots.
CSafePtr<CFMSeries> MakeFms(const char* count, std::vector<std::pair<int, std::string>> slots)
{
    CSafePtr<CFMSeries> fms(new CFMSeries());
    tXmlTreeNodePtr layout = AddElement(fms->GetXmlPtr(), "full_mouth_series_template");
    // The attribute is stored as a child of the layout: with a count, three slots give a child
    // count of 4, without it 3. The expected counts in the tests rest on this.
    if (count) {
        WriteAttr(layout, "slot_count", count);
    }
    for (const auto& [index, guid] : slots) {
        tXmlTreeNodePtr& slot = layout->GetOrAddChild("slot index=\"" + std::to_string(index) + "\"");
        WriteAttr(slot, "guid", guid);
    }
    return fms;
}

// The container owns the database; db is a borrowed view of it, taken before the move empties the
// unique_ptr.
struct Fixture {
    Fixture()
    {
        auto database = std::make_unique<CFmsDatabase>();
        db = database.get();
        container.SetDatabase(std::move(database));
    }
    TRQComponentContainer container;
    CFmsDatabase* db = nullptr;
};

}  // namespace

TEST(FMSUpkeep, SlotGuidsFollowTheCountOrTheSlotsPresent)
{
    struct Row {
        const char* name;
        const char* count;
        std::vector<std::string> expected;
    };
    // The count wins when it can be read: " 1 " is trimmed to 1 and cuts off slots 2 and 3, while
    // "x3" is treated like a missing count.
    const Row rows[] = {
        {"count 3, slot 2 missing", "3", {"A", "", "C"}},
        {"no count: the slots present", nullptr, {"A", "", "C"}},
        {"damaged count: the slots present", "x3", {"A", "", "C"}},
        {"count 1", " 1 ", {"A"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Slots go in as 1, 3, 2 and the first GUID has blanks around it, so the expected rows
        // show a result that is ordered by index and trimmed. Slot 2 keeps its place as an empty
        // text.
        CSafePtr<CFMSeries> fms = MakeFms(row.count, {{1, " A "}, {3, "C"}, {2, ""}});
        EXPECT_EQ(TRQComponentContainer::GetFMSSlotGuids(fms), row.expected);
        // Reading adds no slot elements.
        EXPECT_EQ(xmlfields::Element(fms->GetXmlPtr(), "full_mouth_series_template")->GetChildCount(),
                  row.count ? 4u : 3u);
    }
}

TEST(FMSUpkeep, OrphanedFullMouthSeriesAreDeleted)
{
    Fixture f;
    // GONE is the series being deleted. DEAD is not in Existing, so nothing else holds this
    // full-mouth series and it must go; in the next one KEPT is found, which is enough to keep it.
    CSafePtr<CFMSeries> onlyThis = MakeFms("2", {{1, "GONE"}, {2, "DEAD"}});
    CSafePtr<CFMSeries> withOther = MakeFms("2", {{1, "GONE"}, {2, "KEPT"}});
    CSafePtr<CFMSeries> staleSlot = MakeFms("2", {{1, "GONE"}, {2, "VANISHED"}});
    CSafePtr<CFMSeries> noCount = MakeFms(nullptr, {{1, "GONE"}, {2, "KEPT"}});
    // The lookup of BROKEN throws. DeleteOrphanedFMS has to absorb that and still answer true.
    CSafePtr<CFMSeries> failedLookup = MakeFms("2", {{1, "GONE"}, {2, "BROKEN"}});
    f.db->Holding = {onlyThis, withOther, staleSlot, noCount, failedLookup};
    f.db->Existing = {"KEPT"};
    f.db->Broken = "BROKEN";
    EXPECT_TRUE(f.container.DeleteOrphanedFMS("GONE", CSafePtr<CPatient>()));
    // The deleted series itself is never looked up; a vanished series counts
    // as empty; a missing count still counts the slots; a failed lookup keeps.
    EXPECT_EQ(*f.db->Deleted, (std::vector<CFMSeries*>{onlyThis.Get(), staleSlot.Get()}));
    for (const std::string& guid : *f.db->Asked) {
        EXPECT_NE(guid, "GONE");
    }

    f.db->ListAnswer = false;
    EXPECT_FALSE(f.container.DeleteOrphanedFMS("GONE", CSafePtr<CPatient>()));
}

TEST(FMSUpkeep, OrphanChecksAddNoSlotElements)
{
    Fixture f;
    // Three slots counted, one present: the missing ones count as empty and
    // are not added to the full-mouth series.
    CSafePtr<CFMSeries> sparse = MakeFms("3", {{1, "GONE"}});
    // The unreadable count falls back to the slots present, so KEPT in slot 2 is still seen and
    // this one survives.
    CSafePtr<CFMSeries> damaged = MakeFms("three", {{1, "GONE"}, {2, "KEPT"}});
    f.db->Holding = {sparse, damaged};
    f.db->Existing = {"KEPT"};
    EXPECT_TRUE(f.container.DeleteOrphanedFMS("GONE", CSafePtr<CPatient>()));
    EXPECT_EQ(*f.db->Deleted, (std::vector<CFMSeries*>{sparse.Get()}));
    EXPECT_EQ(xmlfields::Element(sparse->GetXmlPtr(), "full_mouth_series_template")->GetChildCount(), 2u);
    EXPECT_EQ(xmlfields::Element(damaged->GetXmlPtr(), "full_mouth_series_template")->GetChildCount(), 3u);
}

TEST(FMSUpkeep, AStudysSeriesAreWipedFromTheThumbnailsOneByOne)
{
    Fixture f;
    CSafePtr<CImageSeries> first(new CImageSeries(CGuid())), second(new CImageSeries(CGuid()));
    f.db->StudySeries = {first, second};
    CSafePtr<CStudy> study(new CStudy());
    EXPECT_TRUE(f.container.ClearStudySeriesFromFMSThumbnails(study));
    const std::vector<std::string> both = {first->GetGuid().GetString(), second->GetGuid().GetString()};
    EXPECT_EQ(f.db->Listed, both);
    // One series that cannot be listed makes the answer false; the others
    // are still wiped.
    f.db->Listed.clear();
    // The refused series comes first, so finding both GUIDs in Listed proves that the loop goes on
    // after a failure and still reports it.
    f.db->Unlisted = {first->GetGuid().GetString()};
    EXPECT_FALSE(f.container.ClearStudySeriesFromFMSThumbnails(study));
    EXPECT_EQ(f.db->Listed, both);
    // If the study's series cannot be read, nothing may be listed, although the fake fills the
    // list all the same.
    f.db->StudyAnswer = false;
    f.db->Listed.clear();
    EXPECT_FALSE(f.container.ClearStudySeriesFromFMSThumbnails(study));
    EXPECT_TRUE(f.db->Listed.empty());
}

TEST(FMSUpkeep, AFullMouthSeriesIsRestoredOnlyWhenNoneOfItsSeriesIsStillArchived)
{
    Fixture f;
    CSafePtr<CFMSeries> fms = MakeFms("2", {{1, "KEPT"}, {2, ""}});
    f.db->Existing = {"KEPT"};
    bool result = false;
    f.container.RQImageDialogFMSRestore(fms, result);
    EXPECT_TRUE(result);
    f.db->Archived = true;
    f.container.RQImageDialogFMSRestore(fms, result);
    EXPECT_FALSE(result);
    // A failing lookup answers false, never a restore that did not happen.
    f.db->Archived = false;
    f.db->Broken = "KEPT";
    // Set to true so that the test sees the handler clear it before the exception leaves. Unlike
    // in the orphan check, the exception reaches the caller here.
    result = true;
    EXPECT_THROW(f.container.RQImageDialogFMSRestore(fms, result), std::runtime_error);
    EXPECT_FALSE(result);
}

TEST(FMSUpkeep, ThumbnailsLoseTheSeriesSlots)
{
    Fixture f;
    CSafePtr<CFMSeries> withImage = MakeFms("1", {{1, "S"}}), withoutImage = MakeFms("1", {{1, "S"}});
    TImagePtr thumbnail(new CImage(4, 4, 8, 1, 1, 0)), cleared(new CImage(4, 4, 8, 1, 1, 0));
    withImage->SetTemplateImage(thumbnail);
    // Both name S in their slot, but just one has a template image; a single entry in painted
    // shows that the other is passed over.
    f.db->Holding = {withoutImage, withImage};
    std::vector<std::string> painted;
    // Without a painter nothing changes, and the answer is still the list's.
    EXPECT_TRUE(f.container.ClearSeriesFromFMSThumbnails("S", CSafePtr<CPatient>()));
    f.container.OnClearFMSThumbnailSlots = [&](const CSafePtr<CFMSeries>&, const TImagePtr& image,
                                               const std::string& guid) {
        EXPECT_EQ(image.Get(), thumbnail.Get());
        painted.push_back(guid);
        return cleared;
    };
    EXPECT_TRUE(f.container.ClearSeriesFromFMSThumbnails("S", CSafePtr<CPatient>()));
    EXPECT_EQ(painted, std::vector<std::string>{"S"});
    EXPECT_EQ(withImage->GetTemplateImage().Get(), cleared.Get());
    EXPECT_TRUE(f.db->Deleted->empty());  // wiping never deletes
}

TEST(FMSUpkeep, ADeletedSeriesTakesItsOrphanedFullMouthSeriesAndThumbnailSlotsAlong)
{
    Fixture f;
    TImagePtr thumbnail(new CImage(4, 4, 8, 1, 1, 0));
    std::vector<std::string> painted;
    f.container.OnClearFMSThumbnailSlots = [&](const CSafePtr<CFMSeries>&, const TImagePtr& image,
                                               const std::string& guid) {
        painted.push_back(guid);
        return image;
    };
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid()));
    // The upkeep runs for the series' own GUID.
    CSafePtr<CFMSeries> holder = MakeFms("1", {{1, series->GetGuid().GetString()}});
    holder->SetTemplateImage(thumbnail);
    // The only slot names the deleted series itself, so no other series is left to look up and the
    // holder counts as an orphan.
    f.db->Holding = {holder};
    f.container.SeriesDeletedUpkeep(series);
    EXPECT_EQ(painted, std::vector<std::string>{series->GetGuid().GetString()});
    EXPECT_EQ(*f.db->Deleted, std::vector<CFMSeries*>{holder.Get()});
    // Without a series nothing runs.
    f.container.SeriesDeletedUpkeep(CSafePtr<CImageSeries>());
    EXPECT_EQ(f.db->Deleted->size(), 1u);
}

// The setup matches the deletion test, where the same one-slot holder is removed. After a move its
// slot is painted over, but the full-mouth series must stay.
TEST(FMSUpkeep, AMovedSeriesLeavesTheThumbnailsButNotTheFullMouthSeries)
{
    Fixture f;
    TImagePtr thumbnail(new CImage(4, 4, 8, 1, 1, 0));
    std::vector<std::string> painted;
    f.container.OnClearFMSThumbnailSlots = [&](const CSafePtr<CFMSeries>&, const TImagePtr& image,
                                               const std::string& guid) {
        painted.push_back(guid);
        return image;
    };
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid()));
    CSafePtr<CFMSeries> holder = MakeFms("1", {{1, series->GetGuid().GetString()}});
    holder->SetTemplateImage(thumbnail);
    f.db->Holding = {holder};
    f.container.SeriesMovedUpkeep(series, CSafePtr<CStudy>());
    EXPECT_EQ(painted, std::vector<std::string>{series->GetGuid().GetString()});
    EXPECT_TRUE(f.db->Deleted->empty());
}

}  // namespace fms_upkeep_test
