/*
 * Exercises the undo history of TRQImageEx through its public setters: which changes record a
 * step, which join the step before, and what Undo gives back. The first tests share a Fixture
 * whose history is emptied after loading; the last two pass tables of changes to RunUndoCases,
 * which compares the display before the change with the display after one undo. Setting the buffer
 * size to 0 and then to 100 drops recorded steps, and ForceNextToUndoBuffer makes the next change
 * open a new step, so both come before the change under test.
 */
#include <gtest/gtest.h>

#include "image/Image.h"
#include "view/RQImageEx.h"

#include <functional>
#include <vector>

namespace {

struct Fixture
{
    Fixture()
    {
        CSafePtr<CImage> image(new CImage(64, 32, 16, 2, 1));
        auto* p = reinterpret_cast<std::uint16_t*>(image->GetFrameBuffer(0));
        // The ramp runs from 0 to 4094 (2047 * 2) without repeating a value, so a flip shows in a
        // single sample.
        for (int i = 0; i < 64 * 32; ++i) p[i] = static_cast<std::uint16_t>(i * 2);
        d.SetImage(image);
        d.SetUndoBufferMaxSize(0); // drop what loading recorded
        d.SetUndoBufferMaxSize(100);
    }
    TRQImageEx d;
};

} // namespace

TEST(ImageUndo, ContrastDragCoalescesUntilForced)
{
    Fixture f;
    f.d.SetContrast(10);
    f.d.SetUndoBufferMaxSize(0);
    f.d.SetUndoBufferMaxSize(100);
    // The change to 11 opens a step, and 12 and 13 join it. One undo therefore leads from 13
    // straight back to 10, not to 12.
    f.d.ForceNextToUndoBuffer();
    for (int c : {11, 12, 13}) f.d.SetContrast(c);
    EXPECT_EQ(f.d.GetUndoCount(), 1u);
    TRQUndoOperationType type{};
    ASSERT_TRUE(f.d.Undo(type));
    EXPECT_EQ(type, uotContrast);
    EXPECT_EQ(f.d.GetContrast(), 10);

    // After an undo no force is needed: 11 opens a new step by itself and 12 joins it. The force
    // before 13 then splits the drag, so the undos stop at 12 and at 10.
    f.d.SetContrast(11);
    f.d.SetContrast(12);
    f.d.ForceNextToUndoBuffer();
    f.d.SetContrast(13);
    EXPECT_EQ(f.d.GetUndoCount(), 2u);
    ASSERT_TRUE(f.d.Undo(type));
    EXPECT_EQ(f.d.GetContrast(), 12);
    ASSERT_TRUE(f.d.Undo(type));
    EXPECT_EQ(f.d.GetContrast(), 10);
}

TEST(ImageUndo, UnchangedOrIgnoredValuesRecordNothing)
{
    Fixture f;
    f.d.SetContrast(f.d.GetContrast());
    EXPECT_EQ(f.d.GetUndoCount(), 0u);
    f.d.SetWindowingPriority(wpKeepAutoWindowing);
    EXPECT_EQ(f.d.GetUndoCount(), 1u);
    // Forcing rules out merging as the reason for the unchanged count: a contrast that is ignored
    // records nothing even when a new step is asked for.
    f.d.ForceNextToUndoBuffer();
    f.d.SetContrast(40); // ignored under automatic windowing
    EXPECT_EQ(f.d.GetUndoCount(), 1u);
    f.d.SetWindowingPriority(wpKeepAutoWindowing); // the current value
    f.d.SetInverted(false);
    f.d.SetBaseOperation(boLinear);
    EXPECT_EQ(f.d.GetUndoCount(), 1u);
    // Inversion steps do not merge. The two toggles add two steps to the one already there,
    // although the second returns to the starting value.
    f.d.SetInverted(true);
    f.d.SetInverted(false);
    EXPECT_EQ(f.d.GetUndoCount(), 3u);
}

TEST(ImageUndo, RotateFlipAndInvertUndoThemselves)
{
    Fixture f;
    EXPECT_TRUE(f.d.RotateLeft());
    EXPECT_EQ(f.d.GetOriginalWidth(), 32);
    TRQUndoOperationType type{};
    ASSERT_TRUE(f.d.Undo(type));
    EXPECT_EQ(type, uotRotate);
    EXPECT_EQ(f.d.GetOriginalWidth(), 64);
    // The first row of the ramp runs from 0 to 126, so a horizontal flip must bring another value
    // to sample 0.
    const auto first = reinterpret_cast<std::uint16_t*>(f.d.GetCurrentImage()->GetFrameBuffer(0))[0];
    EXPECT_TRUE(f.d.FlipHorizontal());
    EXPECT_NE(reinterpret_cast<std::uint16_t*>(f.d.GetCurrentImage()->GetFrameBuffer(0))[0], first);
    ASSERT_TRUE(f.d.Undo(type));
    EXPECT_EQ(type, uotFlip);
    EXPECT_EQ(reinterpret_cast<std::uint16_t*>(f.d.GetCurrentImage()->GetFrameBuffer(0))[0], first);
    f.d.SetInverted(true);
    ASSERT_TRUE(f.d.Undo(type));
    EXPECT_FALSE(f.d.GetInverted());
    // Three changes and three undos leave the history empty, so undoing does not record a step of
    // its own here.
    EXPECT_EQ(f.d.GetUndoCount(), 0u);
}

TEST(ImageUndo, BufferSizeTrimsOldestAndEmptyBufferLeavesArguments)
{
    Fixture f;
    f.d.SetUndoBufferMaxSize(3);
    // Toggles do not merge, so five steps meet a limit of 3.
    for (int i = 0; i < 5; ++i) f.d.SetInverted(!f.d.GetInverted());
    EXPECT_EQ(f.d.GetUndoCount(), 3u);
    // A negative size is ignored, and the former limit of 3 stays.
    f.d.SetUndoBufferMaxSize(-1);
    EXPECT_EQ(f.d.GetUndoBufferMaxSize(), 3);
    f.d.SetUndoBufferMaxSize(0);
    EXPECT_EQ(f.d.GetUndoCount(), 0u);
    // Each argument gets a recognisable value first. A call on the empty buffer answers false and
    // leaves it alone, so a caller has to look at the return value before using the argument.
    TRQUndoOperationType type = uotGamma;
    EXPECT_FALSE(f.d.Undo(type));
    EXPECT_EQ(type, uotGamma);
    std::int64_t stamp = 42;
    EXPECT_FALSE(f.d.TimeStampOfLastOperation(stamp));
    EXPECT_EQ(stamp, 42);
    EXPECT_FALSE(f.d.GetPointerToLastUndoOperation(nullptr));
}

TEST(ImageUndo, LazyEventsAndLoading)
{
    Fixture f;
    int events = 0;
    f.d.OnUndoEventGenerated = [&](TObject*) { ++events; };
    f.d.LazyOnUndoEventLaunch = true;
    // With lazy launch on, a contrast change holds its event back until it is launched explicitly,
    // so a drag need not notify at each value.
    f.d.SetContrast(20);
    EXPECT_EQ(events, 0);
    f.d.LazyLaunchOnUndoEventGenerated();
    EXPECT_EQ(events, 1);
    // A rotation raises its event at once, even with lazy launch on.
    f.d.RotateRight();
    EXPECT_EQ(events, 2);
    f.d.SetLoading(true);
    const auto count = f.d.GetUndoCount();
    // While loading, a change is neither recorded nor announced. The inversion would otherwise add
    // one step and one event.
    f.d.SetInverted(true);
    EXPECT_EQ(f.d.GetUndoCount(), count);
    EXPECT_EQ(events, 2);
}

TEST(ImageUndo, PresetIsOneStepAndRestoresSettings)
{
    Fixture f;
    // Gamma is set before the history is cleared, so it belongs to the state that undoing the
    // preset must return to and is not a step itself.
    f.d.SetGamma(15000);
    f.d.SetUndoBufferMaxSize(0);
    f.d.SetUndoBufferMaxSize(100);
    f.d.SetLUTPresets(3);
    EXPECT_EQ(f.d.GetUndoCount(), 1u);
    EXPECT_EQ(f.d.GetNearestPreset(), 3);
    TRQUndoOperationType type{};
    std::string caption;
    // Starts at -1 so that the 0 expected below shows that the call filled it in.
    int tag = -1;
    ASSERT_TRUE(f.d.TypeOfLastOperation(type, caption, tag));
    EXPECT_EQ(type, uotPreset);
    EXPECT_EQ(tag, 0);
    ASSERT_TRUE(f.d.Undo(type));
    // One undo gives back base operation, gamma and squeeze together, because the preset was
    // recorded as a single step.
    EXPECT_EQ(f.d.GetGenerator().BaseOperation, boLinear);
    EXPECT_EQ(f.d.GetGenerator().Gamma, 15000);
    EXPECT_EQ(f.d.GetGenerator().Squeeze, 0);
}

TEST(ImageUndo, ColorMapChangeKeepsCopyOfPreviousMap)
{
    Fixture f;
    TColorMapPtr map(new CColorMap());
    map->Type = cmtRGB;
    map->Id = "hot";
    for (int i = 0; i < 256; ++i) map->Red[i] = static_cast<std::uint8_t>(255 - i);
    f.d.SetColorMap(map);
    f.d.SetColorMap(map); // equal: nothing
    EXPECT_EQ(f.d.GetUndoCount(), 1u);
    EXPECT_EQ(f.d.GetColorMap()->Type, cmtRGB);
    TRQUndoOperationType type{};
    ASSERT_TRUE(f.d.Undo(type));
    EXPECT_EQ(type, uotColorMapChange);
    EXPECT_EQ(f.d.GetColorMap()->Type, cmtGrayscale);
}

namespace {

// A 12-bit picture whose values spread unevenly over their range, so that the
// automatic window the picture opens with lies between the contrast and
// brightness steps.
CSafePtr<CImage> SpreadPicture()
{
    // The samples lie between 313 and 3313 (313 + 3000), inside the 12-bit range. The square of x
    // makes the spread uneven; x = 10, y = 0 gives 313 + 700 = 1013.
    CSafePtr<CImage> image(new CImage(200, 150, 12, 2, 1));
    auto* p = reinterpret_cast<std::uint16_t*>(image->GetFrameBuffer(0));
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x)
            p[y * 200 + x] = static_cast<std::uint16_t>(313 + (x * x * 7 + y * 13) % 3001);
    return image;
}

// What an undo has to give back: the grey table as shown, and the settings it is derived from.
// Comparing both catches a table that looks right while a setting has drifted.
struct DisplayState {
    std::vector<std::uint8_t> Grey;
    Currency Width = 0;
    Currency Offset = 0;
    int Contrast = 0;
    int Brightness = 0;
    int Percent = 0;
};

DisplayState ReadDisplay(TRQImageEx& d)
{
    DisplayState s;
    const std::uint8_t* grey = d.GetGrayLut();
    // One entry for each 12-bit value. The table is copied because the pointer leads to the
    // display's own data, which a later change can rewrite.
    s.Grey.assign(grey, grey + 4096);
    s.Width = d.GetGenerator().WindowWidth;
    s.Offset = d.GetGenerator().WindowOffset;
    s.Contrast = d.GetContrast();
    s.Brightness = d.GetBrightness();
    s.Percent = d.GetGenerator().AutoWindowWidthPercent;
    return s;
}

// Counts the grey values that two states show differently. The comparison stops at the shorter
// table; ReadDisplay fills both with 4096 entries.
int DifferentEntries(const DisplayState& a, const DisplayState& b)
{
    int n = 0;
    for (std::size_t i = 0; i < a.Grey.size() && i < b.Grey.size(); ++i) n += a.Grey[i] != b.Grey[i] ? 1 : 0;
    return n;
}

} // namespace

namespace {

// One change to make and undo. Name appears in failure messages, and Priority is the windowing
// mode in force when Change runs.
struct DisplayUndoCase {
    const char* Name;
    TWindowingPriority Priority;
    std::function<void(TRQImageEx&)> Change;
    // Whether the change shows (a change may leave the picture as it was).
    bool Shows = true;
};

// Each case on a display opened with the automatic window and then kept by
// contrast and brightness (as the user's settings say), undone once.
template <std::size_t N> void RunUndoCases(const DisplayUndoCase (&cases)[N])
{
    for (const DisplayUndoCase& c : cases) {
        TRQImageEx d;
        d.SetImage(SpreadPicture());
        // The order matters: the automatic window is set up first, and the case's own priority
        // comes after it, so contrast and brightness start from a window they did not produce.
        d.InitializeWindowingPriority(wpKeepAutoWindowing);
        d.SetAutoWindowWidthPercent(87);
        d.InitializeWindowingPriority(c.Priority);
        // Drops the steps recorded by the preparation; otherwise the count of 1 below could not be
        // tied to the change.
        d.SetUndoBufferMaxSize(0);
        d.SetUndoBufferMaxSize(100);
        const DisplayState first = ReadDisplay(d);
        d.ForceNextToUndoBuffer();
        c.Change(d);
        if (c.Shows) {
            // A fatal assertion returns from this function, so the cases after a failing one are
            // not run.
            ASSERT_GT(DifferentEntries(first, ReadDisplay(d)), 0) << c.Name;
        }
        // Holds for changes made of several setter calls and for one that shows nothing: each is
        // exactly one step.
        ASSERT_EQ(d.GetUndoCount(), 1u) << c.Name;
        TRQUndoOperationType type{};
        ASSERT_TRUE(d.Undo(type)) << c.Name;
        const DisplayState undone = ReadDisplay(d);
        EXPECT_EQ(DifferentEntries(first, undone), 0) << c.Name;
        // Compared for equality, without a tolerance, so an undo that recalculates the window from
        // rounded contrast and brightness would fail here.
        EXPECT_EQ(undone.Width, first.Width) << c.Name;
        EXPECT_EQ(undone.Offset, first.Offset) << c.Name;
        EXPECT_EQ(undone.Contrast, first.Contrast) << c.Name;
        EXPECT_EQ(undone.Brightness, first.Brightness) << c.Name;
        EXPECT_EQ(undone.Percent, first.Percent) << c.Name;
    }
}

} // namespace

TEST(ImageUndo, UndoingADisplayChangeGivesTheFormerDisplayExactly)
{
    const DisplayUndoCase cases[] = {
        {"brightness", wpKeepContrastBrightness, [](TRQImageEx& d) { d.SetBrightness(d.GetBrightness() + 17); }},
        {"contrast", wpKeepContrastBrightness, [](TRQImageEx& d) { d.SetContrast(d.GetContrast() + 23); }},
        {"both", wpKeepContrastBrightness, [](TRQImageEx& d) { d.SetCB(d.GetBrightness() - 9, d.GetContrast() + 11); }},
        // A drag in the curve sets the values it starts from first.
        {"curve drag", wpKeepContrastBrightness,
         [](TRQImageEx& d) {
             const int b = d.GetBrightness();
             const int c = d.GetContrast();
             // The window the display opened with lies between the contrast and brightness steps,
             // so setting the present numbers may already move it. The undo has to reach back
             // before this call, and the three calls together must count as one step.
             d.SetCB(b, c);
             d.SetCB(b + 4, c - 6);
             d.SetCB(b + 8, c - 12);
         }},
        {"brightness bar from where it stands", wpKeepContrastBrightness,
         [](TRQImageEx& d) {
             // Sets the number already shown. Together with the next call it must still be one
             // step, and its undo returns to the window from before both.
             d.SetBrightness(d.GetBrightness());
             d.SetBrightness(d.GetBrightness() + 5);
         }},
        {"window width", wpKeepAutoWindowing, [](TRQImageEx& d) { d.SetAutoWindowWidthPercent(63); }},
        {"gamma", wpKeepContrastBrightness, [](TRQImageEx& d) { d.SetGamma(CurrencyFromDouble(1.7)); }},
        {"squeeze", wpKeepContrastBrightness, [](TRQImageEx& d) { d.SetSqueeze(CurrencyFromDouble(0.3)); }},
    };
    RunUndoCases(cases);
}

// The preset buttons and the automatic-brightness button ("A") set several
// values at once; their records give the display back as exactly.
TEST(ImageUndo, UndoingAPresetOrTheAutomaticWindowGivesTheFormerDisplayExactly)
{
    const DisplayUndoCase cases[] = {
        // "A" on a display that opened with the automatic window: it shows
        // the same, and Ctrl+Z must not move it either.
        {"automatic window on", wpKeepContrastBrightness,
         [](TRQImageEx& d) { d.SetWindowingPriority(wpKeepAutoWindowing); }, false},
        {"logarithmic preset", wpKeepContrastBrightness, [](TRQImageEx& d) { d.SetLUTPresets(1); }},
        {"high equalisation preset", wpKeepContrastBrightness, [](TRQImageEx& d) { d.SetLUTPresets(2); }},
        {"medium equalisation preset", wpKeepContrastBrightness, [](TRQImageEx& d) { d.SetLUTPresets(3); }},
        {"free preset", wpKeepContrastBrightness,
         [](TRQImageEx& d) {
             d.SetFreeLUTPresets(boLogarithmic, wpKeepContrastBrightness, 60, 20, 10, 1.4, 0.1, false, false);
         }},
        {"Q/A windowing", wpKeepContrastBrightness, [](TRQImageEx& d) { d.SetQAWindowing(); }},
    };
    RunUndoCases(cases);
}
