/*
 * Checks a study record that refers to its series by GUID: two single roles, panorama and
 * projection, and three lists. An unset role holds the zero GUID, and the tests follow what this
 * means for containment, removal, clearing and the combined listing. Identities are compared by
 * value, regardless of letter case, whereas the text a caller supplied is kept as given. The last
 * test replaces the getters in a subclass to show that the listing and the containment test go
 * through them.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "database/VTStudy.h"

namespace {

// The number passed to CGuid is a choice and not a value: 1 gives the zero GUID, while the 0 used
// throughout the tests gives a new identity each time.
const CGuid kZero(1);

// Texts make a failed list comparison readable. They also compare letter by letter, which is
// stricter than == on the GUIDs.
std::vector<std::string> Texts(const std::vector<CGuid>& guids)
{
    std::vector<std::string> texts;
    for (const CGuid& guid : guids) {
        texts.push_back(guid.GetString());
    }
    return texts;
}

TEST(VTStudyRecord, NewRecordIsEmptyAndItsEmptyRolesHoldTheZeroGuid)
{
    CVTStudy study;
    EXPECT_FALSE(study.GetGuid() == kZero);
    EXPECT_TRUE(study.GetPanoramaSeriesGuid() == kZero);
    EXPECT_TRUE(study.GetProjectionSeriesGuid() == kZero);
    EXPECT_EQ(study.GetReconstructionSeriesCount(), 0);
    EXPECT_EQ(study.GetSingleFrameProjectionSeriesCount(), 0);
    EXPECT_EQ(study.GetSingleFrameReconstructionSeriesCount(), 0);
    EXPECT_TRUE(GetVTStudySeriesGuids(study).empty());
    // Follows from the unset roles holding zero: the record "contains" the zero GUID although its
    // listing is empty.
    EXPECT_TRUE(study.ContainsSeriesGuid(kZero));
    EXPECT_FALSE(study.ContainsSeriesGuid(CGuid(0)));

    const CGuid own(0);
    CVTStudy named(own);
    EXPECT_TRUE(named.GetGuid() == own);
    EXPECT_FALSE(CVTStudy().GetGuid() == study.GetGuid());
}

TEST(VTStudyRecord, IndexOutsideAListGivesTheZeroGuid)
{
    CVTStudy study;
    const CGuid r1(0);
    study.AddReconstructionSeriesGuid(r1);
    study.AddSingleFrameProjectionSeriesGuid(r1);
    study.AddSingleFrameReconstructionSeriesGuid(r1);
    // Each list has one entry, so 0 is the only valid index; -1 and 1 are the nearest ones on
    // either side.
    for (int index : {-1, 1, 7}) {
        EXPECT_TRUE(study.GetReconstructionSeriesGuid(index) == kZero) << index;
        EXPECT_TRUE(study.GetSingleFrameProjectionSeriesGuid(index) == kZero) << index;
        EXPECT_TRUE(study.GetSingleFrameReconstructionSeriesGuid(index) == kZero) << index;
    }
    EXPECT_TRUE(study.GetReconstructionSeriesGuid(0) == r1);
    EXPECT_TRUE(study.GetSingleFrameProjectionSeriesGuid(0) == r1);
    EXPECT_TRUE(study.GetSingleFrameReconstructionSeriesGuid(0) == r1);
}

TEST(VTStudyRecord, RemoveErasesEveryOccurrenceInRolesAndLists)
{
    CVTStudy study;
    const CGuid target(0);
    const CGuid other(0);
    study.SetProjectionSeriesGuid(target);
    study.SetPanoramaSeriesGuid(other);
    // The target is put in twice in a row and once more at the end, because a removal that steps
    // on after erasing would miss the second of two neighbours.
    study.AddReconstructionSeriesGuid(target);
    study.AddReconstructionSeriesGuid(target);
    study.AddReconstructionSeriesGuid(other);
    study.AddReconstructionSeriesGuid(target);
    study.AddSingleFrameProjectionSeriesGuid(target);
    study.AddSingleFrameReconstructionSeriesGuid(other);
    EXPECT_EQ(study.GetReconstructionSeriesCount(), 4);

    // The text form of the same identity, in upper case, names it too.
    std::string upper = target.GetString();
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    study.RemoveSeriesGuid(CGuid(upper));
    EXPECT_TRUE(study.GetProjectionSeriesGuid() == kZero);
    EXPECT_TRUE(study.GetPanoramaSeriesGuid() == other);
    ASSERT_EQ(study.GetReconstructionSeriesCount(), 1);
    EXPECT_TRUE(study.GetReconstructionSeriesGuid(0) == other);
    EXPECT_EQ(study.GetSingleFrameProjectionSeriesCount(), 0);
    EXPECT_EQ(study.GetSingleFrameReconstructionSeriesCount(), 1);
    EXPECT_FALSE(study.ContainsSeriesGuid(target));

    // An identity held nowhere changes nothing.
    study.RemoveSeriesGuid(CGuid(0));
    // The same GUID appears three times, from the panorama role, the reconstruction list and the
    // single-frame reconstruction list: the listing does not merge duplicates.
    EXPECT_EQ(Texts(GetVTStudySeriesGuids(study)), Texts({other, other, other}));
}

TEST(VTStudyRecord, RemovingByTheRecordsOwnRoleClearsThatRoleAndItsListEntries)
{
    CVTStudy study;
    const CGuid p(0);
    study.SetPanoramaSeriesGuid(p);
    study.AddSingleFrameReconstructionSeriesGuid(p);
    // The GUID to remove is taken from the role that is about to be cleared, and it still has to
    // match the list entry after that role has become zero.
    study.RemoveSeriesGuid(study.GetPanoramaSeriesGuid());
    EXPECT_TRUE(study.GetPanoramaSeriesGuid() == kZero);
    EXPECT_EQ(study.GetSingleFrameReconstructionSeriesCount(), 0);
}

TEST(VTStudyRecord, SeriesGuidsComeInRoleOrderWithoutZeros)
{
    CVTStudy study;
    const CGuid p(0), r1(0), r2(0), sp(0), sr(0);
    study.SetPanoramaSeriesGuid(p);
    study.AddReconstructionSeriesGuid(r1);
    study.AddReconstructionSeriesGuid(r2);
    // The unset projection role would stand between p and r1; it is left out and not listed as
    // zero.
    EXPECT_EQ(Texts(GetVTStudySeriesGuids(study)), Texts({p, r1, r2}));

    const CGuid proj(0);
    study.SetProjectionSeriesGuid(proj);
    study.AddSingleFrameReconstructionSeriesGuid(sr);
    study.AddSingleFrameProjectionSeriesGuid(sp);
    study.AddSingleFrameProjectionSeriesGuid(kZero);
    study.AddReconstructionSeriesGuid(r1);
    // The order is by role and not by time of adding: sp comes before sr although it was added
    // later. The second r1 stays, and the zero GUID put into the list is dropped.
    EXPECT_EQ(Texts(GetVTStudySeriesGuids(study)), Texts({p, proj, r1, r2, r1, sp, sr}));
    for (const CGuid& guid : {p, proj, r1, r2, sp, sr}) {
        EXPECT_TRUE(study.ContainsSeriesGuid(guid));
    }
}

TEST(VTStudyRecord, ClearPanoramaLeavesTheRestAndClearKeepsTheOwnIdentity)
{
    const CGuid own(0);
    CVTStudy study(own);
    const CGuid p(0), proj(0), r(0);
    study.SetPanoramaSeriesGuid(p);
    study.SetProjectionSeriesGuid(proj);
    study.AddReconstructionSeriesGuid(r);
    study.AddSingleFrameProjectionSeriesGuid(r);

    study.ClearPanoramaSeriesGuid();
    EXPECT_TRUE(study.GetPanoramaSeriesGuid() == kZero);
    EXPECT_TRUE(study.GetProjectionSeriesGuid() == proj);
    EXPECT_EQ(study.GetReconstructionSeriesCount(), 1);
    EXPECT_EQ(study.GetSingleFrameProjectionSeriesCount(), 1);

    study.Clear();
    // Clear empties roles and lists but not the record's own GUID, so references to the study stay
    // valid.
    EXPECT_TRUE(study.GetGuid() == own);
    EXPECT_TRUE(study.GetProjectionSeriesGuid() == kZero);
    EXPECT_EQ(study.GetReconstructionSeriesCount(), 0);
    EXPECT_EQ(study.GetSingleFrameProjectionSeriesCount(), 0);
    EXPECT_TRUE(GetVTStudySeriesGuids(study).empty());
}

TEST(VTStudyRecord, RoleTakesTheTextFormAsGiven)
{
    CVTStudy study;
    const std::string text = "ABCDEF01-2345-6789-ABCD-EF0123456789";
    study.SetPanoramaSeriesGuid(CGuid(text));
    // The capitals survive, so the role keeps the text and does not rebuild it from the bytes. The
    // two checks below show that equality and containment still ignore the difference in case.
    EXPECT_EQ(study.GetPanoramaSeriesGuid().GetString(), text);
    tGuidBytes bytes;
    ASSERT_TRUE(CGuid::TextToBytes(text, bytes));
    EXPECT_TRUE(study.GetPanoramaSeriesGuid() == CGuid(CGuid::BytesToText(bytes)));
    EXPECT_TRUE(study.ContainsSeriesGuid(CGuid(std::string("abcdef01-2345-6789-abcd-ef0123456789"))));
}

// Lists read through the virtual getters: a subclass that answers them itself
// is what the free listing and the containment test see.
class CFixedListStudy : public CVTStudy {
public:
    explicit CFixedListStudy(const CGuid& entry) : entry(entry) {}
    int GetReconstructionSeriesCount() const override { return 1; }
    // The index is ignored, which is enough because the count above allows only index 0.
    CGuid GetReconstructionSeriesGuid(int) const override { return entry; }

private:
    CGuid entry;
};

TEST(VTStudyRecord, ListsAreReadThroughTheVirtualGetters)
{
    const CGuid entry(0);
    // Nothing is added to the base class's own list, so the entry can only turn up below by way of
    // the overrides; code that read the stored list directly would find it empty.
    CFixedListStudy study(entry);
    EXPECT_EQ(Texts(GetVTStudySeriesGuids(study)), Texts({entry}));
    EXPECT_TRUE(study.ContainsSeriesGuid(entry));
}

}  // namespace
