// Slice angles, locks and suggestions against a recording fake adjuster and
// an in-memory store of the slice values.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "matrix/SliceAngles.h"
#include "FakeSliceAngleAdjuster.h"

namespace
{
// The Has flags separate a stored value from an absent one, for which the fake leaves the caller's
// argument untouched. The tests fill this struct by position, as in {true, 4.0, true, 0} for angle
// and lock, so a new field before Position would shift their values. Fields left out keep their
// defaults.
struct Slice
{
    bool HasAngle = false;
    double Angle = 0.0;
    bool HasLock = false;
    TVTAngleLockType Lock = 0;
    bool HasSuggestion = false;
    double Suggestion = 0.0;
    bool HasPosition = false;
    TZQMSlicePosition Position{};
    bool InRange = true;
    bool HasXml = true;
    int Drawings = 0, Measurements = 0, Implants = 0, Markers = 0, Rois = 0;
};

class FakeStore : public IZQMRecoSliceStore
{
public:
    // -1 stands for no series and 0 for a series without images.
    int Count = -1;
    std::map<int, Slice> Slices;
    std::vector<std::string> Writes;

    int ImageCount() const override { return Count; }
    void ReadAngleAndLock(int i, double& angle, TVTAngleLockType& lock) const override
    {
        const Slice& s = At(i);
        if (s.HasAngle)
            angle = s.Angle;
        if (s.HasLock)
            lock = s.Lock;
    }
    void ReadAngleSuggestion(int i, double& angle) const override
    {
        if (At(i).HasSuggestion)
            angle = At(i).Suggestion;
    }
    bool ReadSlicePositionSuggestion(int i, TZQMSlicePosition& p) const override
    {
        if (!At(i).HasPosition)
            return false;
        p = At(i).Position;
        return true;
    }
    bool SliceInAcceptableRange(int i) const override { return At(i).InRange; }
    bool GraphicCounts(int i, int& d, int& m, int& im, int& mk, int& r) const override
    {
        const Slice& s = At(i);
        if (!s.HasXml)
            return false;
        d = s.Drawings, m = s.Measurements, im = s.Implants, mk = s.Markers, r = s.Rois;
        return true;
    }
    void WriteAngleAndLock(int i, double angle, TVTAngleLockType lock) override
    {
        // Writes are only logged and do not change Slices, so a later read still gives the values
        // the test put in. std::to_string prints six decimals, hence 7.500000 in the expected
        // text.
        Writes.push_back(std::to_string(i) + ":" + std::to_string(angle) + ":" + std::to_string(int(lock)));
    }

private:
    // An index without an entry gets one shared default slice: nothing stored, in range, with XML
    // and no graphics. It is static so that the returned reference stays valid. The index is not
    // checked against Count.
    const Slice& At(int i) const
    {
        static const Slice none;
        auto it = Slices.find(i);
        return it == Slices.end() ? none : it->second;
    }
};

// The model is wired to the fakes by pointer and to the rig by callbacks that capture this, so a
// rig must stay where it was built. Store and Adjuster are declared before Model and are therefore
// destroyed after it. Tests set Selected, Bookmarks and AutoLock directly, and the callbacks read
// them at the time of each call.
struct SliceAnglesRig
{
    FakeStore Store;
    FakeAdjuster Adjuster;
    TZQMSliceAngles Model;
    std::vector<std::string> Errors;
    std::vector<std::string> Host;
    int Changes = 0;
    int Selected = -1;
    bool Bookmarks = false;
    bool AutoLock = false;

    explicit SliceAnglesRig(int count, bool withAdjuster = true)
    {
        Store.Count = count;
        Model.SetStore(&Store);
        if (withAdjuster)
            Model.SetAdjuster(&Adjuster);
        Model.OnError = [this](const std::string& m, const std::string& f, const std::string& d) {
            Errors.push_back(m + "|" + f + "|" + d);
        };
        Model.OnSliceAngleChange = [this] { ++Changes; };
        Model.LastSelectedIndex = [this] { return Selected; };
        // A store count of -1 still has to give a valid number of cells, here 0.
        Model.CellCount = [this] { return std::max(0, Store.Count); };
        Model.DisplayOnlyBookmarked = [this] { return Bookmarks; };
        // Doubling makes a displayed index differ from its series index, except for 0, so a
        // forgotten conversion shows up in a test.
        Model.DisplayedToSeries = [](int d) { return d * 2; };
        Model.SelectAgain = [this](int i, TZQMScrollIntoViewMode m) {
            Host.push_back("SelectAgain " + std::to_string(i) + " " + std::to_string(int(m)));
        };
        Model.SelectOnlyCell = [this](int i) { Host.push_back("SelectOnly " + std::to_string(i)); };
        Model.SetViewsVisible = [this](bool v) { Host.push_back(std::string("Views ") + (v ? "1" : "0")); };
        Model.UpdateCells = [this] { Host.push_back("Cells"); };
        Model.StoreViewStates = [this] { Host.push_back("Store"); };
        Model.AutoLockMode = [this] { return AutoLock; };
    }
    // Loads the model from the store, then empties every log, so a test sees only what it triggers
    // itself. The reload also runs the interpolation: with an adjuster, free slices start with
    // interpolated angles, not with the stored ones.
    void Start()
    {
        Model.ResetSliceAngles(-1);
        Model.ReadAngleSuggestions();
        Model.ReloadSliceAnglesAndLocks();
        Errors.clear();
        Host.clear();
        Adjuster.Calls.clear();
        Changes = 0;
    }
};
} // namespace

TEST(SliceAngles, SeriesSizesAndEndLocks)
{
    struct Case
    {
        int Count;
        std::vector<TVTAngleLockType> Locks;
        bool InnerLocked;
    };
    // The first and last slice are locked even though nothing is stored; with one slice both ends
    // are the same lock. End locks do not count as inner locks, so InnerLocked is false in all of
    // these.
    const Case cases[] = {
        {-1, {}, false},
        {0, {}, false},
        {1, {1}, false},
        {2, {1, 1}, false},
        {12, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, false},
    };
    for (const Case& c : cases)
    {
        SliceAnglesRig rig(c.Count);
        rig.Start();
        EXPECT_EQ(rig.Model.Locks(), c.Locks) << c.Count;
        EXPECT_EQ(rig.Model.HasLockedInnerSlices(), c.InnerLocked) << c.Count;
        for (int sel = 0; sel < std::max(0, c.Count); ++sel)
        {
            rig.Selected = sel;
            // Only slices between the two ends may be adjusted: 1 to 10 of 12, and none in a
            // series of one or two.
            EXPECT_EQ(rig.Model.GetIsAngleAdjustmentAllowed(), sel > 0 && sel < c.Count - 1) << c.Count << " " << sel;
        }
    }
    SliceAnglesRig empty(0);
    empty.Start();
    // An invalid index is answered with a neutral value, 0.0 or false, and one error per call.
    EXPECT_EQ(empty.Model.GetSliceAngle(0), 0.0);
    EXPECT_FALSE(empty.Model.GetSliceLocked(3));
    ASSERT_EQ(empty.Errors.size(), 2u);
    EXPECT_EQ(empty.Errors[0], "Error: invalid image index.|GetSliceAngle|index= 0");
    EXPECT_EQ(empty.Errors[1], "Error: invalid image index.|GetSliceLocked|index= 3");
}

TEST(SliceAngles, StoredStatesReadBackWithEndsLocked)
{
    SliceAnglesRig rig(5);
    rig.Store.Slices[0] = {true, 4.0, true, 0};
    rig.Store.Slices[2] = {true, 7.5, true, 2};
    rig.Store.Slices[3] = {true, -3.0, true, 1};
    rig.Store.Slices[4] = {false, 0, true, 0};
    // This call reads without interpolating, so slice 1, which has nothing stored, stays at 0.0
    // between 4.0 and 7.5. Slices 0 and 4 are stored with lock 0 but come out as 1, because the
    // ends are locked whatever the store says.
    rig.Model.ReadSliceAnglesAndLocks();
    EXPECT_EQ(rig.Model.Locks(), (std::vector<TVTAngleLockType>{1, 0, 2, 1, 1}));
    EXPECT_EQ(rig.Model.Angles(), (std::vector<double>{4.0, 0.0, 7.5, -3.0, 0.0}));
    EXPECT_TRUE(rig.Model.HasLockedInnerSlices());

    rig.Model.WriteSliceState(2);
    rig.Model.WriteSliceState(9); // outside: nothing written
    ASSERT_EQ(rig.Store.Writes.size(), 1u);
    EXPECT_EQ(rig.Store.Writes[0], "2:7.500000:2");
}

TEST(SliceAngles, SuggestionsAndFirstPosition)
{
    SliceAnglesRig rig(4);
    rig.Store.Slices[1].HasSuggestion = true;
    rig.Store.Slices[1].Suggestion = 2.25;
    rig.Store.Slices[2].HasPosition = true;
    rig.Store.Slices[2].Position = TZQMSlicePosition(99, 1.0, 2.0, 3.0);
    // Index -1 means that no position is known, which is the case until the suggestions have been
    // read.
    EXPECT_EQ(rig.Model.GetFirstSlicePositionSuggestion().Index, -1);
    rig.Model.ReadAngleSuggestions();
    EXPECT_EQ(rig.Model.AngleSuggestions(), (std::vector<double>{0.0, 2.25, 0.0, 0.0}));
    EXPECT_EQ(rig.Model.LockSuggestions(), (std::vector<bool>{true, false, false, true}));
    const TZQMSlicePosition first = rig.Model.GetFirstSlicePositionSuggestion();
    // The position was stored with index 99; the model replaces that with the index of the slice
    // where it was found.
    EXPECT_EQ(first.Index, 2);
    EXPECT_EQ(first.Z, 3.0);
    EXPECT_EQ(rig.Model.GetSliceAngleSuggestion(1), 2.25);
    // Index 7 is outside the four slices: the answer is 0.0, this time with a report.
    EXPECT_EQ(rig.Model.GetSliceAngleSuggestion(7), 0.0);
    ASSERT_EQ(rig.Errors.size(), 1u);
    EXPECT_EQ(rig.Errors[0], "Error: invalid image index.|GetSliceAngleSuggestion|index= 7");

    // Counts that no longer match the series answer 0 without a report.
    rig.Store.Count = 6;
    EXPECT_EQ(rig.Model.GetSliceAngleSuggestion(1), 0.0);
    EXPECT_EQ(rig.Errors.size(), 1u);
}

TEST(SliceAngles, AdjusterGetsStateAndFreeSlicesTakeInterpolation)
{
    SliceAnglesRig rig(5);
    rig.Store.Slices[0] = {true, 10.0, true, 1};
    rig.Store.Slices[4] = {true, 30.0, true, 1};
    // The stored 99 belongs to an unlocked slice, so interpolation overwrites it.
    rig.Store.Slices[2] = {true, 99.0, true, 0};
    rig.Start();
    rig.Adjuster.Index = 3;
    ASSERT_TRUE(rig.Model.UpdateAngleAdjuster());
    // Selected is still -1, so the 3 is the adjuster's own index, set again after it received the
    // new locks and angles. The interpolated angles are fetched last.
    EXPECT_EQ(rig.Adjuster.Calls,
              (std::vector<std::string>{"SetLocksAndAngles", "SetIndex 3", "GetInterpolatedAngles"}));
    // Only the ends are locked, so the step is (30 - 10) / 4 = 5 per slice.
    EXPECT_EQ(rig.Model.Angles(), (std::vector<double>{10.0, 15.0, 20.0, 25.0, 30.0}));
    EXPECT_EQ(rig.Host, (std::vector<std::string>{"Cells"}));
    EXPECT_EQ(rig.Changes, 0); // its callers fire the event

    // Two bad answers follow: a failed interpolation, then six angles for five slices. Each is
    // reported, and the model keeps its previous angles in both cases instead of taking part of
    // the answer.
    rig.Adjuster.FailInterpolation = true;
    rig.Model.UpdateAngleAdjuster();
    rig.Adjuster.FailInterpolation = false;
    rig.Adjuster.ExtraInterpolated = 1;
    rig.Model.UpdateAngleAdjuster();
    ASSERT_EQ(rig.Errors.size(), 2u);
    EXPECT_EQ(rig.Errors[0], "Internal error: Interpolation failed.|FetchInterpolatedAngles|");
    EXPECT_EQ(rig.Errors[1], "Internal error: vector sizes don't match.|FetchInterpolatedAngles|"
                             "FLockedAngles.size(): 5AdjustedAngles.size(): 6");
    EXPECT_EQ(rig.Model.Angles(), (std::vector<double>{10.0, 15.0, 20.0, 25.0, 30.0}));

    SliceAnglesRig none(5, false);
    EXPECT_FALSE(none.Model.UpdateAngleAdjuster());
}

TEST(SliceAngles, LockingUsesSuggestionOrKeepsAngle)
{
    SliceAnglesRig rig(12);
    // Suggestions are 100 above the stored angles, so the result shows which of the two a lock
    // used.
    for (int i = 0; i < 12; ++i)
        rig.Store.Slices[i] = {true, double(i), false, 0, true, 100.0 + i};
    rig.Start();
    rig.Selected = 4;
    rig.Model.SetLastSelectedSliceLocked(true);
    EXPECT_EQ(rig.Model.GetSliceLockType(4), 1);
    // A lock set by the user gets type 1 and takes the suggested angle, 100 + 4.
    EXPECT_EQ(rig.Model.GetSliceAngle(4), 104.0);
    EXPECT_EQ(rig.Changes, 1);
    EXPECT_TRUE(rig.Model.GetLastSelectedSliceLocked());

    rig.Selected = 8;
    rig.Model.GetSliceAngle(8);
    // The current angle is kept for comparison: in auto-lock mode the slice gets lock type 2 and
    // stays at this angle rather than moving to its suggestion of 108.
    const double before = rig.Model.GetSliceAngle(8);
    rig.AutoLock = true;
    rig.Model.LockLastSelectedSlice(true);
    EXPECT_EQ(rig.Model.GetSliceLockType(8), 2);
    EXPECT_EQ(rig.Model.GetSliceAngle(8), before);
    // Locking the locked slice again changes nothing.
    rig.Model.LockLastSelectedSlice(true);
    // Three lock calls give two change events, because the repeated one has nothing to change. The
    // views are nevertheless stored three times, since that happens before the model finds this
    // out.
    EXPECT_EQ(rig.Changes, 2);
    EXPECT_TRUE(rig.Errors.empty());
    // The views stored their state before each lock change.
    EXPECT_EQ(std::count(rig.Host.begin(), rig.Host.end(), "Store"), 3);
}

TEST(SliceAngles, UnlockingInterpolatesOrResetsToSuggestions)
{
    SliceAnglesRig rig(7);
    for (int i = 0; i < 7; ++i)
        rig.Store.Slices[i] = {true, 0.0, false, 0, true, 1.0 * i};
    rig.Store.Slices[2] = {true, 40.0, true, 1, true, 2.0};
    rig.Store.Slices[4] = {true, 20.0, true, 1, true, 4.0};
    rig.Start();
    // Ends keep their stored 0; free slices interpolate between 0, 40, 20, 0.
    EXPECT_EQ(rig.Model.Angles(), (std::vector<double>{0.0, 20.0, 40.0, 30.0, 20.0, 10.0, 0.0}));

    // Removing this lock joins the free stretch from slice 0 to slice 4, so the angles rise from 0
    // to 20 in steps of 5. Slice 5 keeps its 10, because the lock on slice 4 still separates it.
    rig.Selected = 2;
    rig.Model.SetLastSelectedSliceLocked(false);
    EXPECT_EQ(rig.Model.Locks(), (std::vector<TVTAngleLockType>{1, 0, 0, 0, 1, 0, 1}));
    EXPECT_EQ(rig.Model.Angles(), (std::vector<double>{0.0, 5.0, 10.0, 15.0, 20.0, 10.0, 0.0}));

    rig.Selected = 4;
    rig.Model.SetLastSelectedSliceLocked(false);
    // No inner lock left: every angle returns to its suggestion.
    EXPECT_EQ(rig.Model.Locks(), (std::vector<TVTAngleLockType>{1, 0, 0, 0, 0, 0, 1}));
    // The ends take their suggestions too: slice 6 goes from 0 to 6. The suggestions are evenly
    // spaced, so interpolating between the ends gives the same numbers.
    EXPECT_EQ(rig.Model.Angles(), (std::vector<double>{0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0}));
    EXPECT_TRUE(rig.Errors.empty());
}

TEST(SliceAngles, LockChangeRefusedAtTheEndsAndOnTwoSlices)
{
    SliceAnglesRig rig(2);
    rig.Store.Slices[1] = {true, 5.0, false, 0, true, 9.0};
    rig.Start();
    // Slice 1 is the last of two, so its lock cannot change. The refusal is reported but does not
    // end the call: there is no inner lock, so the angles are still reset and one change is fired.
    // Slice 0 has no suggestion and gets 0.0.
    rig.Selected = 1;
    rig.Model.SetLastSelectedSliceLocked(false);
    ASSERT_EQ(rig.Errors.size(), 1u);
    EXPECT_EQ(rig.Errors[0], "Error: Not allowed to change lock state.|SetLastSelectedSliceLocked|NewState = 0 Index = 1");
    EXPECT_EQ(rig.Model.Locks(), (std::vector<TVTAngleLockType>{1, 1}));
    // Then it resets to the suggestions.
    EXPECT_EQ(rig.Model.Angles(), (std::vector<double>{0.0, 9.0}));
    EXPECT_EQ(rig.Changes, 1);
}

TEST(SliceAngles, AdjustStartApplyCancel)
{
    SliceAnglesRig rig(6);
    rig.Start();
    rig.Selected = 3;
    rig.Adjuster.Index = 3;
    // The limits reach the adjuster as whole degrees cut toward zero, -59 and 59, so its range
    // never exceeds the one given here.
    rig.Model.MinRotateAngle = -59.9;
    rig.Model.MaxRotateAngle = 59.9;
    ASSERT_TRUE(rig.Model.StartAdjustingLastSelectedImageAngle());
    EXPECT_EQ(rig.Adjuster.Calls,
              (std::vector<std::string>{"SetMinAngle -59", "SetMaxAngle 59", "StartAdjusting 1"}));
    // The slice is selected again and made the only selection before the views are hidden.
    EXPECT_EQ(rig.Host, (std::vector<std::string>{"SelectAgain 3 1", "SelectOnly 3", "Views 0"}));

    rig.Adjuster.Calls.clear();
    rig.Adjuster.TrackBar = 17.0;
    // Applying ends the running adjustment and starts a new one on the same slice. Stopping comes
    // first, then the slice is locked with the track bar value, 17.0, and lock type 1.
    rig.Model.ApplyAngleAdjustment();
    EXPECT_EQ(rig.Model.GetSliceAngle(3), 17.0);
    EXPECT_EQ(rig.Model.GetSliceLockType(3), 1);
    EXPECT_EQ(rig.Changes, 1);
    // This guards the indexing below. Only the first two calls and the last one are fixed; those
    // between them are left open.
    ASSERT_GE(rig.Adjuster.Calls.size(), 3u);
    EXPECT_EQ(rig.Adjuster.Calls[0], "StopAdjusting");
    EXPECT_EQ(rig.Adjuster.Calls[1], "LockCurrentSlice 1");
    EXPECT_TRUE(rig.Adjuster.Adjusting); // started again on the same slice
    EXPECT_EQ(rig.Adjuster.Calls.back(), "SetIndex 3");

    // Cancel keeps angles and locks and fires nothing.
    rig.Adjuster.TrackBar = -5.0;
    // The argument true means cancel, so the track bar value of -5.0 is dropped.
    rig.Model.EndAngleAdjustment(true);
    EXPECT_FALSE(rig.Adjuster.Adjusting);
    EXPECT_EQ(rig.Model.GetSliceAngle(3), 17.0);
    EXPECT_EQ(rig.Changes, 1);

    // The cancel above ended the adjustment, so there is nothing to apply; the call only reports
    // an error.
    rig.Model.ApplyAngleAdjustment();
    ASSERT_EQ(rig.Errors.size(), 1u);
    EXPECT_EQ(rig.Errors[0],
              "Internal error: Cannot apply angle adjustment. Angle adjustment mode is not on.|ApplyAngleAdjustment|");
}

TEST(SliceAngles, BookmarkDisplayAndMissingAdjusterRefuse)
{
    SliceAnglesRig rig(6);
    rig.Start();
    // In the bookmark display, starting an adjustment and both kinds of reset are refused, each
    // with its own message.
    rig.Bookmarks = true;
    EXPECT_FALSE(rig.Model.StartAdjustingLastSelectedImageAngle());
    EXPECT_FALSE(rig.Model.ResetToAngleSuggestions());
    EXPECT_FALSE(rig.Model.ResetAngleAdjustmentsToZero());
    // A second rig without an adjuster keeps its error apart from those above; here starting fails
    // for lack of an adjuster, not because of the display mode.
    SliceAnglesRig bare(6, false);
    bare.Start();
    EXPECT_FALSE(bare.Model.StartAdjustingLastSelectedImageAngle());
    const std::vector<std::string> expected = {
        "Internal error: angle adjustment is not allowed when in bookmark filtering mode."
        "|StartAdjustingLastSelectedImageAngle|",
        "Internal error: resetting the angle adjustments is not allowed when in bookmark filtering mode."
        "|ResetToAngleSuggestions|",
        "Internal error: resetting the angle adjustments is not allowed when in bookmark filtering mode."
        "|ResetAngleAdjustmentsToZero|",
    };
    EXPECT_EQ(rig.Errors, expected);
    ASSERT_EQ(bare.Errors.size(), 1u);
    EXPECT_EQ(bare.Errors[0], "Internal error: Couldn't display angle adjuster.|StartAdjustingLastSelectedImageAngle|");
}

TEST(SliceAngles, AppliedAdjustmentInBookmarkDisplayLandsOnSeriesIndex)
{
    SliceAnglesRig rig(8);
    rig.Start();
    // The model refuses to start an adjustment in the bookmark display, so the fake is put into
    // the adjusting state directly.
    rig.Adjuster.Adjusting = true;
    rig.Adjuster.Index = 2; // displayed index 2 is series index 4 in this rig
    rig.Adjuster.TrackBar = -12.0;
    rig.Bookmarks = true;
    // The argument false applies the adjustment. The adjuster's index counts displayed images, so
    // it is converted first, 2 * 2 = 4, and slice 2 stays unlocked.
    rig.Model.EndAngleAdjustment(false);
    EXPECT_EQ(rig.Model.GetSliceAngle(4), -12.0);
    EXPECT_EQ(rig.Model.GetSliceLockType(4), 1);
    EXPECT_EQ(rig.Model.GetSliceLockType(2), 0);
}

TEST(SliceAngles, ResetToZeroCancelsAndClears)
{
    SliceAnglesRig rig(5);
    rig.Store.Slices[2] = {true, 33.0, true, 1};
    rig.Start();
    rig.Adjuster.Adjusting = true;
    // A running adjustment is cancelled first. Then the inner lock goes, although it is a user
    // lock, and 33.0 becomes 0.0; only the ends stay locked. All this fires a single change event.
    ASSERT_TRUE(rig.Model.ResetAngleAdjustmentsToZero());
    EXPECT_FALSE(rig.Adjuster.Adjusting);
    EXPECT_EQ(rig.Model.Angles(), std::vector<double>(5, 0.0));
    EXPECT_EQ(rig.Model.Locks(), (std::vector<TVTAngleLockType>{1, 0, 0, 0, 1}));
    EXPECT_EQ(rig.Changes, 1);
}

TEST(SliceAngles, AutomaticLocksFollowGraphics)
{
    SliceAnglesRig rig(12);
    rig.Store.Slices[3] = {true, 0, true, 2};                 // no graphics left: released
    rig.Store.Slices[4] = {true, 0, true, 2};                 // markers only: released
    rig.Store.Slices[4].Markers = 3;
    rig.Store.Slices[5] = {true, 0, true, 2};                 // a ROI holds it
    rig.Store.Slices[5].Rois = 1;
    rig.Store.Slices[6] = {true, 0, true, 2};                 // no XML: released
    rig.Store.Slices[6].HasXml = false;
    rig.Store.Slices[7] = {true, 0, true, 1};                 // user lock stays 1
    rig.Start();
    // Slice 9 goes from free to automatic lock 2. Slice 7 is listed as well but keeps its user
    // lock 1. The indexes 40 and -1 lie outside 0 to 11 and change nothing.
    rig.Model.UpdateExternalGraphicsLocks({7, 9, 40, -1});
    EXPECT_EQ(rig.Model.Locks(), (std::vector<TVTAngleLockType>{1, 0, 0, 0, 0, 2, 0, 1, 0, 2, 0, 1}));
}

TEST(SliceAngles, AdjustableQuery)
{
    SliceAnglesRig rig(12);
    rig.Store.Slices[2].InRange = false;
    rig.Store.Slices[3] = {true, 0, true, 1};
    rig.Store.Slices[3].Measurements = 1;
    rig.Store.Slices[4] = {true, 0, true, 1};
    rig.Store.Slices[4].Markers = 2;
    rig.Store.Slices[4].Drawings = 1;
    rig.Store.Slices[5] = {true, 0, true, 2};
    rig.Store.Slices[5].Implants = 1;
    rig.Start();
    struct Case
    {
        int Index;
        char Code;
        bool Message;
    };
    // Code 0 is given for the free slice 1. Code 1 refuses: the ends, slice 2 outside the
    // acceptable range, and index 12 past the end without a message, slices 3 and 5 with one. Code
    // 2 is given for slice 4, which has a user lock, markers and a drawing, without a message.
    const Case cases[] = {{0, 1, false}, {11, 1, false}, {1, 0, false}, {2, 1, false},
                          {3, 1, true},  {4, 2, false},  {5, 1, true},  {12, 1, false}};
    for (const Case& c : cases)
    {
        // Both outputs start with values no case expects, so the query has to overwrite them, even
        // when the message is to be empty.
        std::string message = "stale";
        char code = 9;
        rig.Model.AdjusterQueryAdjustable(c.Index, message, code);
        // The cast makes a failure print the code as a number instead of a control character.
        EXPECT_EQ(int(code), int(c.Code)) << c.Index;
        EXPECT_EQ(message, c.Message ? TZQMSliceAngles::LockedByGraphicsMessage : "") << c.Index;
    }
    // Without a series the query answers 0, unlike an index past the end of a loaded series, which
    // gives 1.
    SliceAnglesRig none(-1);
    std::string message;
    char code = 5;
    none.Model.AdjusterQueryAdjustable(0, message, code);
    EXPECT_EQ(code, 0);
}

TEST(SliceAngles, ResetToSuggestionsFreesAutomaticLocks)
{
    SliceAnglesRig rig(5);
    rig.Store.Slices[2] = {true, 8.0, true, 2, true, 1.5};
    rig.Start();
    // The reset releases the automatic lock 2 on slice 2, so only the end locks remain when the
    // adjuster interpolates.
    ASSERT_TRUE(rig.Model.ResetToAngleSuggestions());
    EXPECT_EQ(rig.Model.Locks(), (std::vector<TVTAngleLockType>{1, 0, 0, 0, 1}));
    EXPECT_EQ(rig.Model.AngleSuggestions()[2], 1.5);
    // Handed to the adjuster as the suggestions, then interpolated (the fake
    // interpolates between the locked ends).
    EXPECT_EQ(rig.Adjuster.Angles, (std::vector<double>{0.0, 0.0, 1.5, 0.0, 0.0}));
    // Slice 2 is free and both ends are at 0, so interpolation replaces the suggested 1.5 with
    // 0.0. The stored suggestion itself stays 1.5.
    EXPECT_EQ(rig.Model.GetSliceAngle(2), 0.0);
    EXPECT_EQ(rig.Changes, 1);
}
