/*
 * Checks which form actions are allowed for a given image state, separately for the single image
 * form and the stack form. A shared starting state is altered one row at a time, turned into both
 * action sets, and compared code by code with the answers in the table. Further tests cover the
 * mapping between codes and names and the order in which the capability steps are issued.
 */
#include "documents/FormActions.h"

#include <gtest/gtest.h>

namespace {

// Returned by value, so each test and table row changes its own copy. Fields not set here keep the
// defaults of the struct.
TRQCapabilityState LoadedGrey()
{
    TRQCapabilityState s;
    s.Loaded = true;
    s.Grayscale = true;
    s.Savable = true;
    s.Modality = 3;
    s.Measurable = true;
    return s;
}

TEST(FormActions, NameTableRoundTrips)
{
    // The fixed names are needed beside the loop below, which would also pass if two names had
    // changed places.
    EXPECT_EQ(FormActionName(0), "ActionEditImageInfo");
    EXPECT_EQ(FormActionName(49), "ActionOLGDeleteSelected");
    EXPECT_EQ(FormActionName(102), "ActionToggleImageGroupViewMode");
    EXPECT_EQ(FormActionName(125), "ActionSliceSumThicknessMinimum");
    EXPECT_EQ(FormActionName(126), "");
    EXPECT_EQ(FormActionName(-1), "");
    // Going from code to name and back also fails when two codes share a name, because the lookup
    // can answer only one of them.
    for (int code = 0; code < kFormActionCodes; ++code)
        EXPECT_EQ(FormActionCode(FormActionName(code)), code) << code;
    EXPECT_EQ(FormActionCode("ActionNothing"), -1);
}

TEST(FormActions, NotLoadedAllowsNothing)
{
    TRQCapabilityState s = LoadedGrey();
    // Everything else stays favourable, so the empty results come from this flag alone.
    s.Loaded = false;
    EXPECT_TRUE(ImageFormCapabilitySteps(s).empty());
    EXPECT_TRUE(ImageStackFormCapabilities(s).none());
}

TEST(FormActions, SingleFormSetsZovuzCodesFirstThenAscending)
{
    const auto steps = ImageFormCapabilitySteps(LoadedGrey());
    // ASSERT rather than EXPECT: with fewer steps the indexing below would run past the end.
    ASSERT_EQ(steps.size(), 126u);
    EXPECT_EQ(steps[0].first, 123);
    EXPECT_EQ(steps[1].first, 124);
    // After the two leading codes, position i holds code i - 2 up to position 124 (code 122). 123
    // and 124 are already used, so 125 closes the list.
    EXPECT_EQ(steps[2].first, 0);
    EXPECT_EQ(steps[124].first, 122);
    EXPECT_EQ(steps[125].first, 125);
    const auto stack = ImageStackFormCapabilitySteps(LoadedGrey());
    ASSERT_EQ(stack.size(), 126u);
    for (int i = 0; i < 126; ++i)
        EXPECT_EQ(stack[static_cast<std::size_t>(i)].first, i);
}

// One row: a state change from the loaded grey intraoral image, the codes
// looked at, and what the single and the stack form allow for them.
struct CapabilityRow {
    // Appears in failure messages only; the test names are built from the row index.
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*change)(TRQCapabilityState&);
    std::vector<int> codes;
    bool single;
    bool stack;
};

class FormActionTable : public ::testing::TestWithParam<CapabilityRow> {};

TEST_P(FormActionTable, AllowsAsTheRulesSay)
{
    const CapabilityRow& row = GetParam();
    TRQCapabilityState s = LoadedGrey();
    row.change(s);
    const TRQFormActions single = ImageFormCapabilities(s);
    const TRQFormActions stack = ImageStackFormCapabilities(s);
    // Every code of a row shares the same two expected answers; a code that differs in either form
    // needs a row of its own.
    for (int code : row.codes) {
        EXPECT_EQ(single.test(static_cast<std::size_t>(code)), row.single) << row.name << " single code " << code;
        EXPECT_EQ(stack.test(static_cast<std::size_t>(code)), row.stack) << row.name << " stack code " << code;
    }
}

// The last two values of a row are single, then stack. GoogleTest wants names of letters, digits
// and underscores, which texts like "/E programme" are not, hence "row" plus the zero-based index:
// "markers" runs as row1.
INSTANTIATE_TEST_SUITE_P(
    Rows, FormActionTable,
    ::testing::Values(
        CapabilityRow{"always", [](TRQCapabilityState&) {}, {0, 1, 2, 29, 30, 32, 36, 39, 41, 42, 47, 50, 54, 56, 65,
                                                              68, 70, 71, 72, 74, 76, 85, 86, 88, 90, 94},
                      true, true},
        CapabilityRow{"markers", [](TRQCapabilityState&) {}, {45}, true, false},
        CapabilityRow{"colour image", [](TRQCapabilityState& s) { s.Grayscale = false; },
                      {4, 9, 18, 20, 25, 31, 46, 52, 53, 57, 61, 62, 64, 66, 67, 77, 78, 80, 84}, false, true},
        CapabilityRow{"colour image keeps flips", [](TRQCapabilityState& s) { s.Grayscale = false; }, {5, 6, 7, 8},
                      true, true},
        CapabilityRow{"unsharp masking 3 on a stack", [](TRQCapabilityState&) {}, {19}, true, false},
        CapabilityRow{"/E programme", [](TRQCapabilityState& s) { s.EProgram = true; }, {5, 6, 7, 8}, false, true},
        CapabilityRow{"saved", [](TRQCapabilityState& s) { s.Savable = false; }, {3}, false, false},
        CapabilityRow{"VT projection", [](TRQCapabilityState& s) {
                          // Measurable is switched off together with the modality; the scout row
                          // below leaves it on and keeps 43, 87 and 91 to 93 on the single form.
                          s.Modality = 5;
                          s.Measurable = false;
                      },
                      {40, 79, 69, 43, 87, 91, 92, 93, 44, 51, 95, 96}, false, true},
        CapabilityRow{"CBCT scout, flagged programme: measures", [](TRQCapabilityState& s) { s.Modality = 8; },
                      {43, 87, 91, 92, 93}, true, true},
        CapabilityRow{"CBCT scout: no implants", [](TRQCapabilityState& s) { s.Modality = 8; }, {44, 51, 95, 96},
                      false, true},
        CapabilityRow{"VTS panorama", [](TRQCapabilityState& s) {
                          // This row needs modality 1 as well as the flag; the next one sets the
                          // flag alone, which is enough to refuse code 69 on the single form.
                          s.Modality = 1;
                          s.VtsPanorama = true;
                      },
                      {118, 120, 121, 122}, true, false},
        CapabilityRow{"VTS panorama cannot move", [](TRQCapabilityState& s) { s.VtsPanorama = true; }, {69}, false,
                      true},
        CapabilityRow{"VTS without first calibration", [](TRQCapabilityState& s) { s.VtsPanorama = true; }, {119},
                      false, false},
        CapabilityRow{"VTS with first calibration", [](TRQCapabilityState& s) {
                          // The flag alone refuses code 119, as the row before shows; both
                          // together allow it on the single form, but still not on the stack.
                          s.VtsPanorama = true;
                          s.FirstCalibrationKept = true;
                      },
                      {119}, true, false},
        CapabilityRow{"fitted: no pan", [](TRQCapabilityState& s) { s.FitToView = true; }, {73}, false, false},
        CapabilityRow{"not fitted: pan", [](TRQCapabilityState&) {}, {73}, true, true},
        CapabilityRow{"group view mode", [](TRQCapabilityState&) {}, {102}, false, true},
        CapabilityRow{"cephalo", [](TRQCapabilityState& s) { s.Modality = 2; }, {123, 124}, true, false},
        CapabilityRow{"photo", [](TRQCapabilityState& s) { s.Modality = 4; }, {123, 124}, true, false},
        CapabilityRow{"intra", [](TRQCapabilityState&) {}, {123, 124}, false, false},
        CapabilityRow{"never", [](TRQCapabilityState& s) { s.VtsPanorama = true; },
                      {26, 27, 28, 37, 38, 63, 97, 101, 103, 110, 117, 125}, false, false}),
    [](const ::testing::TestParamInfo<CapabilityRow>& info) { return "row" + std::to_string(info.index); });

}  // namespace
