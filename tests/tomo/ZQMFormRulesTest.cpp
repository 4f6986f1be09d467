/*
 * Pins form-logic results with fixed inputs and literal expected values, without creating a form.
 * Simple rules run as tables of rows, where a new case is one more line. The enabled-action tests
 * work differently: one state object is changed step by step and queried again after each change,
 * so a flag set early still holds in the later checks. Moving or removing a step therefore changes
 * what the checks below it prove.
 */
#include "tomo/ZQMFormRules.h"

#include <gtest/gtest.h>

TEST(ZQMFormRules, FrameMargins)
{
    struct Row {
        int mode, columns, rows;
        TRQFormRect expected;
    };
    // In mode 2 the margins follow the grid: going from 2 to 3 columns at 2 rows, or from 2 to 3
    // rows at 2 columns, changes the result. Modes 1 and 3 give the same margins for 5x5 and 1x1,
    // and mode 0 gives zeros even for a 2x2 grid.
    const Row rows[] = {
        {2, 3, 2, {11, 8, 11, 24}}, {2, 2, 3, {7, 12, 8, 28}}, {2, 2, 2, {7, 8, 8, 24}},
        {1, 5, 5, {4, 4, 4, 20}},   {3, 1, 1, {4, 4, 4, 20}},  {0, 2, 2, {0, 0, 0, 0}},
    };
    for (const Row& row : rows) {
        const TRQFormRect r = ZQMViewFrameMargins(row.mode, row.columns, row.rows);
        EXPECT_EQ(r.Left, row.expected.Left) << row.mode << " " << row.columns << "x" << row.rows;
        EXPECT_EQ(r.Top, row.expected.Top) << row.mode << " " << row.columns << "x" << row.rows;
        EXPECT_EQ(r.Right, row.expected.Right) << row.mode << " " << row.columns << "x" << row.rows;
        EXPECT_EQ(r.Bottom, row.expected.Bottom) << row.mode << " " << row.columns << "x" << row.rows;
    }
}

TEST(ZQMFormRules, BookmarkSearch)
{
    // Bookmarks sit at 1 and 5 of seven entries. Index 4 is one step from 5 and three from 1, so
    // it gives 5. Indexes 7 and -1 lie just outside the vector and give -1, although a bookmark is
    // close to both.
    const std::vector<bool> marks = {false, true, false, false, false, true, false};
    struct Row {
        int i, expected;
    };
    // 3 lies as near to 1 as to 5: the lower index wins.
    const Row rows[] = {{3, 1}, {4, 5}, {0, 1}, {6, 5}, {7, -1}, {-1, -1}};
    for (const Row& row : rows) {
        EXPECT_EQ(ZQMNearestBookmarkedIndex(marks, row.i), row.expected) << row.i;
    }
    // A valid index with nothing bookmarked gives the same -1 as an index out of range, so a
    // caller can't tell the two apart by the result.
    EXPECT_EQ(ZQMNearestBookmarkedIndex(std::vector<bool>(4, false), 2), -1);
    EXPECT_EQ(ZQMFirstBookmarkedIndex(marks), 1);
    EXPECT_EQ(ZQMFirstBookmarkedIndex({}), -1);
}

TEST(ZQMFormRules, ProgressPercent)
{
    // Arguments are position, minimum, maximum: (20 - 10) / (30 - 10) is 50 percent. The nonzero
    // minimum matters here, as leaving it out would give 67.
    EXPECT_EQ(ZQMProgressPercent(20, 10, 30), 50);
    EXPECT_EQ(ZQMProgressPercent(30, 10, 30), 100);
    EXPECT_EQ(ZQMProgressPercent(1, 0, 3), 33);
    EXPECT_EQ(ZQMProgressPercent(1, 0, 8), 13);  // 12.5 rounds away from zero
    // An empty range shows 0 instead of dividing by zero.
    EXPECT_EQ(ZQMProgressPercent(5, 7, 7), 0);
}

TEST(ZQMFormRules, BaseActionsFollowModeAngleAndLoading)
{
    // This one object is reused to the end of the test and no flag is ever switched back on its
    // own, so each block starts from everything set above it.
    TZQMActionState state;
    EXPECT_TRUE(ZQMBaseEnabledActions(state).empty());  // not loaded

    state.Loaded = true;
    state.HasImage = true;
    TZQMActionNames normal = ZQMBaseEnabledActions(state);
    for (const char* name : {"ActionEditImageInfo", "ActionFilterEdgeDetectAll", "ActionFilterSharpening11x11",
                             "ActionImagePresetMedEq", "ActionEqualizedCyanRoiTool", "ActionSetMatrixView",
                             "ActionSaveImage", "ActionPanTool", "ActionToggleImageBookmark",
                             "ActionAssociateWithPan", "ActionUndo"}) {
        EXPECT_EQ(normal.count(name), 1u) << name;
    }
    // These names stay out although a series with an image is loaded. Some of them come back below
    // through other flags, others only through the series-specific functions.
    for (const char* name : {"ActionFlipHorizontal", "ActionViewFullscreen", "ActionToggleBookmarkFilter",
                             "ActionRemovePanAssociation", "ActionOLGDeleteSelected", "ActionFilter3DSumWeak",
                             "ActionStartReconstruction"}) {
        EXPECT_EQ(normal.count(name), 0u) << name;
    }

    // Compared with the set above, saving and panning drop out, and two pairs trade places: the
    // bookmark toggle gives way to the bookmark filter, and associating a panorama gives way to
    // removing the association.
    state.FitToView = true;
    state.SavedOrReadOnly = true;
    state.AnyBookmarked = true;
    state.BookmarkFilter = true;
    state.PanoramaAssociated = true;
    TZQMActionNames switched = ZQMBaseEnabledActions(state);
    EXPECT_EQ(switched.count("ActionPanTool"), 0u);
    EXPECT_EQ(switched.count("ActionSaveImage"), 0u);
    EXPECT_EQ(switched.count("ActionToggleBookmarkFilter"), 1u);
    EXPECT_EQ(switched.count("ActionToggleImageBookmark"), 0u);
    EXPECT_EQ(switched.count("ActionRemovePanAssociation"), 1u);
    EXPECT_EQ(switched.count("ActionAssociateWithPan"), 0u);

    // Angle adjustment empties the whole set, even with a loaded series and an image.
    state.AngleAdjust = true;
    EXPECT_TRUE(ZQMBaseEnabledActions(state).empty());

    // View mode 3 takes precedence over AngleAdjust, which is still true here. The whole set is
    // compared, so an extra name fails the test as surely as a missing one.
    state.ViewMode = 3;
    EXPECT_EQ(ZQMBaseEnabledActions(state), (TZQMActionNames{"ActionOLGColor", "ActionPointTool",
                                                             "ActionOLGTextTool", "ActionOLGDeleteSelected"}));
    state.HasImage = false;
    EXPECT_EQ(ZQMBaseEnabledActions(state).count("ActionOLGDeleteSelected"), 0u);
}

TEST(ZQMFormRules, ProjectionAndReconstructionActions)
{
    TZQMActionState state;
    state.Loaded = true;
    state.HasImage = true;
    // The base test got neither ActionStartReconstruction nor ActionOLGDeleteSelected from the
    // same two flags, so the projection function adds both. The second argument decides on
    // ActionResetFiducialCalibData, as the last check on this set shows.
    TZQMActionNames proj = ProjSeriesEnabledActions(state, false);
    for (const char* name : {"ActionStartReconstruction", "ActionFindFiducials", "ActionToggleIgnoreImage",
                             "ActionOLGDeleteSelected", "ActionOLGDeleteAll", "ActionUpdateFiducialCalibData"}) {
        EXPECT_EQ(proj.count(name), 1u) << name;
    }
    for (const char* name : {"ActionResetFiducialCalibData", "ActionShowCubeView", "ActionAdjustSliceAngle",
                             "ActionFilter3DSumWeak", "ActionImplantTool"}) {
        EXPECT_EQ(proj.count(name), 0u) << name;
    }
    EXPECT_EQ(ProjSeriesEnabledActions(state, true).count("ActionResetFiducialCalibData"), 1u);

    // Same state as for the projection set: cube view, slice angle and 3D sum filters appear,
    // while the reconstruction start and the fiducial search are absent.
    TZQMActionNames reco = RecoSeriesEnabledActions(state);
    for (const char* name : {"ActionShowCubeView", "ActionFilter3DSumStrong", "ActionAdjustSliceAngle",
                             "ActionImplantTool", "ActionSliceSumThicknessMinimum", "ActionOLGAngleTool"}) {
        EXPECT_EQ(reco.count(name), 1u) << name;
    }
    for (const char* name : {"ActionStartReconstruction", "ActionFindFiducials", "ActionToggleIgnoreImage"}) {
        EXPECT_EQ(reco.count(name), 0u) << name;
    }
    state.BookmarkFilter = true;
    EXPECT_EQ(RecoSeriesEnabledActions(state).count("ActionAdjustSliceAngle"), 0u);
    EXPECT_EQ(RecoSeriesEnabledActions(state).count("ActionResetSliceAngle"), 0u);
    // BookmarkFilter is still on. View mode 3 now also takes away ActionShowCubeView, which the
    // first reconstruction set contained.
    state.ViewMode = 3;
    EXPECT_EQ(RecoSeriesEnabledActions(state).count("ActionOLGMultiLineMeasureTool"), 1u);
    EXPECT_EQ(RecoSeriesEnabledActions(state).count("ActionShowCubeView"), 0u);
}

TEST(ZQMFormRules, CloseQuestions)
{
    struct Row {
        bool withoutQuery, readOnly, accepted;
        int status;
        bool database, direct;
        TZQMCloseQuestion expected;
    };
    using Q = TZQMCloseQuestion;
    // In the first four rows one condition is enough for no question: status 2, read-only,
    // accepted or withoutQuery. The second and fifth rows differ just in readOnly, which silences
    // SaveChanged. In the rest, a database series asks about saving, while without a database only
    // a direct series with status 0 gets KeepTemporary; changing that status to 1 gives
    // CloseWithoutSaving.
    const Row rows[] = {
        {false, false, false, 2, true, false, Q::None},
        {false, true, false, 1, true, false, Q::None},
        {false, false, true, 0, true, false, Q::None},
        {true, false, false, 0, true, false, Q::None},
        {false, false, false, 1, true, false, Q::SaveChanged},
        {false, false, false, 0, true, true, Q::SaveUnsaved},
        {false, false, false, 0, false, true, Q::KeepTemporary},
        {false, false, false, 1, false, true, Q::CloseWithoutSaving},
        {false, false, false, 0, false, false, Q::CloseWithoutSaving},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(ZQMCloseQuestion(r.withoutQuery, r.readOnly, r.accepted, r.status, r.database, r.direct),
                  r.expected);
    }
    EXPECT_EQ(ZQMCloseQuestionText(Q::SaveChanged), "Series has been changed. Do you want to save the changes?");
    EXPECT_EQ(ZQMCloseQuestionText(Q::None), "");
}

TEST(ZQMFormRules, Captions)
{
    // The exposure values are passed as text. The caption shows "8" as 8.0 but leaves "66" and
    // "0.0125" as they are.
    TZQMProjCaptionParts parts;
    parts.AreaText = "Maxillary Left Molar";
    parts.Date = "05/02/2024";
    parts.Time = "09:45";
    parts.ShowExposure = true;
    parts.KV = "66";
    parts.MA = "8";
    parts.ExposureTime = "0.0125";
    EXPECT_EQ(ProjSeriesCaption(parts, "VTP", "Read only"),
              "VTP [Maxillary Left Molar]  05/02/2024 09:45 <66 kV 8.0 mA 0.0125 s>");
    // The kV, mA and time texts are still filled in, so the flag alone hides the exposure block.
    // An empty area drops its brackets too, leaving no "[]" behind.
    parts.ShowExposure = false;
    parts.AreaText.clear();
    parts.ReadOnly = true;
    EXPECT_EQ(ProjSeriesCaption(parts, "VTP", "Read only"), "VTP  05/02/2024 09:45 - Read only");

    // The read-only text is passed in but must not show up, because the flag before it is false.
    EXPECT_EQ(RecoSeriesCaption("VTR", "05/02/2024", "09:45", "ManRMol", 0.5, false, "Read only"),
              "VTR  05/02/2024 09:45 - ManRMol - 0.5mm");
    // Text that is no number comes back unchanged. A decimal comma is accepted: "70,4" cut to two
    // digits gives "70".
    EXPECT_EQ(ZQMSignificantText("abc", 2), "abc");
    EXPECT_EQ(ZQMSignificantText("70,4", 2), "70");
    // Each flag becomes one character in the order given, so the single false in fourth place is
    // the 0 in the middle.
    EXPECT_EQ(ZQMImageUsageFlags({true, true, true, false, true, true, true}), "1110111");
}
