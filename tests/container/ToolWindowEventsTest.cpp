/*
 * Plays the part of the tool windows and checks what the component container makes of their
 * events. The fixture has the container build fakes through its creator functions; a test then
 * calls the event handlers the container attached to them. The effects are read from the logs of
 * the fake forms, toolbars and options. Most events go to the active form of the document area, so
 * a test has to activate a form first or expect nothing to happen. The popup tests work the same
 * way with a recording menu.
 */
#include "container/RQComponentContainer.h"

#include "shell/RQState.h"
#include "shell/ShellFakes.h"

#include <gtest/gtest.h>

#include <memory>

namespace tool_window_events_test {

namespace {

// Answers with neutral values and records the histogram scale, the one setting these tests follow.
class CFakeOptions : public IRQOptionsDialog {
public:
    void LoadSettings() override {}
    bool Execute(int) override { return false; }
    int GetModeSelection() const override { return 0; }
    void SetModeSelection(int) override {}
    bool GetHIPAAMode() const override { return false; }
    bool GetShowImageFolder() const override { return false; }
    int GetIgnoreImageBorderWidth() const override { return 0; }
    void SetUseLogarithmicHistogramScale(bool value) override { Scales.push_back(value); }
    std::vector<bool> Scales;
};

// A container with the tool windows, the tool selector and a document area
// of fake forms.
struct ToolWindowFixture {
    ToolWindowFixture()
    {
        // The prefix of the settings sections; the colour-map test finds it again in
        // "S\\colormaps".
        container.SettingsPath = "S\\";
        // The container receives ownership of the object made. The plain pointer is taken before
        // the return hands it over and is valid as long as the container keeps the object.
        container.Creators.ToolbarContainer = [this](TRQComponentContainer&, const TRQComponentKeys&) {
            auto made = std::make_unique<CFakeToolbars>();
            toolbars = made.get();
            return made;
        };
        container.Creators.ImageToolz = [this](TRQComponentContainer&, const TRQComponentKeys&) {
            auto made = std::make_unique<CFakeImageToolz>();
            toolz = made.get();
            return made;
        };
        container.Creators.Navigator = [this](TRQComponentContainer&, const TRQComponentKeys&) {
            auto made = std::make_unique<CFakeNavigator>();
            navigator = made.get();
            return made;
        };
        container.Creators.ImageController = [this](TRQComponentContainer&, const TRQComponentKeys&) {
            auto made = std::make_unique<CFakeImageController>();
            controller = made.get();
            return made;
        };
        container.Creators.OptionsDialog = [this](TRQComponentContainer&, const TRQComponentKeys&) {
            auto made = std::make_unique<CFakeOptions>();
            options = made.get();
            return made;
        };
        // The creators have to be set before these calls, which run them and so fill the pointers
        // below.
        container.CreateToolbarContainer();
        container.CreateImageToolz();
        // This is the call that runs the Navigator creator and fills the navigator pointer.
        container.CreateScout();
        container.CreateImageController();
        container.CreateOptionsDialog();
        container.SetState(std::make_unique<TRQState>());
        container.CreateFormManager(&area, nullptr, nullptr);
    }
    // Puts the form in front and makes it active. The area stores just the address, so the form
    // must outlive its use or be taken out again.
    void Activate(CFakeForm& form)
    {
        area.Forms.insert(area.Forms.begin(), &form);
        area.Active = &form;
    }
    TRQComponentContainer container;
    CFakeArea area;
    CFakeToolbars* toolbars = nullptr;
    CFakeImageToolz* toolz = nullptr;
    CFakeNavigator* navigator = nullptr;
    CFakeImageController* controller = nullptr;
    CFakeOptions* options = nullptr;
};

}  // namespace

TEST(ToolWindowEvents, TheToolSelectorStartsWithoutAToolAndFollowsTheState)
{
    ToolWindowFixture f;
    ASSERT_NE(f.toolz, nullptr);
    // The selector was told once, while it was created, to have no tool.
    EXPECT_EQ(f.toolz->Tools, std::vector<TRQToolzTool>{atNone});
    struct Row {
        TRQActiveTool tool;
        TRQToolzTool expected;
        bool measuring;
    };
    const Row rows[] = {
        {rqatZoom, atZoom, false},           {rqatZoomIn, atZoomIn, false},
        {rqatZoomOut, atZoomOut, false},     {rqatPan, atPan, false},
        {rqatColorPick, atColorPick, false}, {rqatCB, atCB, false},
        {rqatPoint, atNone, false},          {rqatBallMarker, atNone, false},
        {rqatLine, atNone, false},           {rqatMultiLineMeasure, atNone, true},
    };
    // Zoom, pan, colour pick and CB have a counterpart in the selector. The other tools set it to
    // atNone, and the multi-line measuring tool also switches the navigator to measuring.
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.tool));
        f.toolz->Tool = atPan;  // whatever it had before
        f.container.GetState()->SetActiveTool(row.tool);
        // The state just stores the tool; this call passes it on to the selector and the
        // navigator.
        f.container.SelectActiveTool();
        EXPECT_EQ(f.toolz->GetActiveTool(), row.expected);
        EXPECT_EQ(f.navigator->Measuring, row.measuring);
    }
}

TEST(ToolWindowEvents, ToolSelectorRequestsReachTheForms)
{
    ToolWindowFixture f;
    // Two document forms and one of no document kind: the cursor change has to reach the first two
    // and pass over the third.
    CFakeForm image, stack(rqfkImageStack), other(rqfkNone);
    f.area.Forms = {&image, &stack, &other};
    f.toolz->OnActiveCursorChange(6667);
    EXPECT_EQ(image.Log, std::vector<std::string>{"cursor:6667"});
    EXPECT_EQ(stack.Log, std::vector<std::string>{"cursor:6667"});
    EXPECT_TRUE(other.Log.empty());

    f.toolz->OnZoomLimitHit(&stack);
    EXPECT_EQ(stack.Log.back(), "zoom-limit-hint");
    f.toolz->OnZoomLimitHit(nullptr);  // a sender that is no form

    // Minimum size: (0, 0) without an active form, else the form's.
    int width = -1, height = -1;
    f.toolz->OnQueryFormMinSize(width, height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    image.Minimum = {188, 121};
    f.area.Active = &image;
    f.toolz->OnQueryFormMinSize(width, height);
    EXPECT_EQ(width, 188);
    EXPECT_EQ(height, 121);

    f.area.Width = 640;
    f.area.Height = 480;
    // These numbers come from the document area itself and not from the active form.
    f.toolz->OnQueryParentClientArea(width, height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
}

TEST(ToolWindowEvents, NavigatorSliceChanges)
{
    // The nine numbers are three triples, with -1 for a value that is not set. In firstCleared
    // only the first triple is unset.
    const std::string unset = "slice-position:-1,-1,-1,-1,-1,-1,-1,-1,-1,";
    const std::string full = "slice-position:1,2,3,4,5,6,7,8,9,";
    const std::string firstCleared = "slice-position:-1,-1,-1,4,5,6,7,8,9,";
    struct Row {
        const char* name;
        IRQNavigator::Mode mode;
        int locType;
        bool byUser;
        std::vector<std::string> expected;
    };
    // A change by the user switches scrolling on, sends the position and then shows the slice;
    // without a location the position goes out unset. A change by the program shows no slice, and
    // only location 2 sends a position, with its first triple cleared. Outside slice mode nothing
    // is sent.
    const Row rows[] = {
        {"by the user, location 1", IRQNavigator::smSlice, 1, true, {"SetScrollingMode(1)", full, "ShowSlice(42)"}},
        {"by the user, location 2", IRQNavigator::smSlice, 2, true, {"SetScrollingMode(1)", full, "ShowSlice(42)"}},
        {"by the user, no location", IRQNavigator::smSlice, 0, true, {"SetScrollingMode(1)", unset, "ShowSlice(42)"}},
        {"by the program, location 2", IRQNavigator::smSlice, 2, false, {firstCleared}},
        {"by the program, location 1", IRQNavigator::smSlice, 1, false, {}},
        {"not in slice mode", IRQNavigator::smProjection, 1, true, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ToolWindowFixture f;
        CFakeForm form(rqfkRecoSeries, rqitReconstruction);
        f.Activate(form);
        f.navigator->CurrentMode = row.mode;
        f.navigator->Slice = 42;
        // Numbering the values 1 to 9 gives each place its own number, so a swapped or lost value
        // would show in the log.
        int n = 1;
        for (auto& triple : f.navigator->Position.Values) {
            for (int& value : triple) {
                value = n++;
            }
        }
        f.navigator->OnSliceChange(row.locType, row.byUser);
        EXPECT_EQ(form.Log, row.expected);
    }

    // The end of a change ends scrolling; location 1 also clears the position.
    ToolWindowFixture f;
    CFakeForm form(rqfkRecoSeries, rqitReconstruction);
    f.navigator->OnSliceChangeEnd(1);  // no form: nothing
    f.Activate(form);
    // Location 1 gives two entries, the end of scrolling and the unset position; location 2 gives
    // the first of them alone.
    f.navigator->OnSliceChangeEnd(1);
    f.navigator->OnSliceChangeEnd(2);
    EXPECT_EQ(form.Log, (std::vector<std::string>{"SetScrollingMode(0)", unset, "SetScrollingMode(0)"}));
}

TEST(ToolWindowEvents, NavigatorProjectionViewAreaAndLockEvents)
{
    ToolWindowFixture f;
    CFakeForm form(rqfkProjSeries, rqitProjection);
    // The form's log is compared once, at the end. A call that should have been ignored would
    // therefore show up there as an extra entry.
    f.navigator->OnActiveProjIndexChange();  // without a form nothing happens
    f.Activate(form);
    f.navigator->ProjIndex = 7;
    f.navigator->CurrentMode = IRQNavigator::smNavigator;
    f.navigator->OnActiveProjIndexChange();  // only in projection mode
    f.navigator->CurrentMode = IRQNavigator::smProjection;
    f.navigator->OnActiveProjIndexChange();
    f.navigator->OnSliceLockClick(3);  // only in slice mode
    f.navigator->CurrentMode = IRQNavigator::smSlice;
    // The number of the click is passed on as the slice to show, so 3 becomes ShowSlice(3).
    f.navigator->OnSliceLockClick(3);
    f.navigator->AreaX = 120;
    f.navigator->AreaY = 64;
    // The two calls leave a single move-view entry, so one value of the flag moves the view and
    // the other does not.
    f.navigator->OnNavViewAreaChange(false);
    f.navigator->OnNavViewAreaChange(true);
    EXPECT_EQ(form.Log, (std::vector<std::string>{"ShowProjection(7)", "ShowSlice(3)", "move-view:120,64"}));
}

TEST(ToolWindowEvents, ThreeDMeasurementsReachTheActiveFormAndPlacingOneEndsTheTool)
{
    ToolWindowFixture f;
    TRQPoint3D a{1, 2, 3}, b{4, 5, 6};
    // Without a form the tool still goes back to the point tool.
    f.container.GetState()->SetActiveTool(rqatMultiLineMeasure);
    f.navigator->OnAdd3DMeasurement("{M}", a, b);
    EXPECT_EQ(f.container.GetState()->GetActiveTool(), rqatPoint);

    CFakeForm form(rqfkRecoSeries, rqitReconstruction);
    f.Activate(form);
    f.container.GetState()->SetActiveTool(rqatMultiLineMeasure);
    f.navigator->OnAdd3DMeasurement("{M}", a, b);
    f.navigator->OnChangeActive3DMeasurement("{M}");
    // The points are passed in the opposite order to the add, so the log shows that start and end
    // are not mixed up.
    f.navigator->OnMove3DMeasurement("{M}", b, a);
    // The two flags choose the sides of the label: false and true appear in the log as "right
    // top".
    f.navigator->OnMove3DMeasurementText("{M}", TRQMeasurementLabelPosition{40, 12, false, true});
    f.navigator->OnEdit3DMeasurementText("{M}");
    EXPECT_EQ(f.container.GetState()->GetActiveTool(), rqatPoint);
    // the numbers reach the form unchanged
    EXPECT_EQ(form.Log, (std::vector<std::string>{"add-3d:{M} 1,2,3 4,5,6", "active-3d:{M}", "move-3d:{M} 4,5,6 1,2,3",
                                                  "move-3d-text:{M}@40,12 right top", "edit-3d-text:{M}"}));
}

TEST(ToolWindowEvents, HistogramScaleGoesToTheOptions)
{
    ToolWindowFixture f;
    f.controller->Logarithmic = true;
    // The event carries no value. The scale is read from the controller when the event arrives, so
    // it must be set before the call.
    f.controller->OnHistogramScaleChange();
    f.controller->Logarithmic = false;
    f.controller->OnHistogramScaleChange();
    EXPECT_EQ(f.options->Scales, (std::vector<bool>{true, false}));
}

TEST(ToolWindowEvents, PseudoColorItemsListTheLoadedColourMaps)
{
    ToolWindowFixture f;
    // The fixture builds no colour-map container, and without one the call returns false.
    EXPECT_FALSE(f.container.LoadPseudoColorItems());  // no colour-map container

    CFakeColorMaps* maps = nullptr;
    f.container.Creators.ColorMapContainer = [&](TRQComponentContainer&, const TRQComponentKeys&) {
        auto made = std::make_unique<CFakeColorMaps>();
        maps = made.get();
        return made;
    };
    f.container.CreateColorMapContainer();
    ASSERT_NE(maps, nullptr);
    maps->Names = {"Rainbow", "Bone", "Heat"};
    // The names are there but loading them fails, so no item may reach the toolbar.
    maps->LoadAnswer = false;
    // Drops the calls recorded so far, so that the list holds only what loading adds.
    f.toolbars->Calls.clear();
    EXPECT_FALSE(f.container.LoadPseudoColorItems());
    EXPECT_TRUE(f.toolbars->Calls.empty());

    maps->LoadAnswer = true;
    EXPECT_TRUE(f.container.LoadPseudoColorItems());
    // The section is the settings path followed by "colormaps".
    EXPECT_EQ(maps->Sections.back(), "S\\colormaps");
    EXPECT_EQ(f.toolbars->Calls,
              (std::vector<std::string>{"item:ActionSetPseudoColor=Rainbow", "item:ActionSetPseudoColor=Bone",
                                        "item:ActionSetPseudoColor=Heat"}));
}

namespace {

// Records the items made, sub-menus as nested recorders.
class CRecordingPopup : public IRQPopupMenu {
public:
    // Empties the menu but keeps counting, so a test can tell a menu that was cleared from one
    // that was never filled.
    void Clear() override
    {
        Items.clear();
        Subs.clear();
        ++Clears;
    }
    // Subs owns the new menu and the caller gets a plain pointer. It stays valid while more
    // sub-menus are added, because the vector moves the owners and not the menus, and it ends with
    // Clear.
    IRQPopupMenu* AddSubMenu(const std::string& caption) override
    {
        Subs.push_back(std::make_unique<CRecordingPopup>());
        // The brackets tell a sub-menu from an action of the same name.
        Items.push_back("[" + caption + "]");
        return Subs.back().get();
    }
    void AddAction(TRQAction* action) override { Items.push_back(action->GetName()); }
    void AddSeparator() override { Items.push_back("-"); }
    std::vector<std::string> Items;
    std::vector<std::unique_ptr<CRecordingPopup>> Subs;
    int Clears = 0;
};

}  // namespace

TEST(PopupMenus, TheOwnersEntriesBecomeItemsOfExistingActions)
{
    ToolWindowFixture f;
    CRecordingPopup popup;
    popup.Items = {"old"};
    CFakeForm image;
    // No owner: the popup is only emptied.
    f.container.RQFormManagerBuildPopupMenu(&image, &popup, "Image");
    EXPECT_EQ(popup.Clears, 1);
    EXPECT_TRUE(popup.Items.empty());

    std::vector<int> kinds;
    f.container.OnBuildPopupMenu = [&](TRQComponentContainer* sender, int kind,
                                       std::vector<TRQPopupMenuItemInfo>& items, const std::string& area) {
        EXPECT_EQ(sender, &f.container);
        EXPECT_EQ(area, "Image");
        kinds.push_back(kind);
        // A sub-menu whose single entry names no existing action.
        TRQPopupMenuItemInfo missing(0, "Only missing");
        missing.AddAction("ActionNoSuchThing");
        // Type 1 is an action, 2 a separator and 0 a sub-menu. The unknown type 7 is skipped, so
        // these five entries leave three items.
        items = {TRQPopupMenuItemInfo(1, "ActionFitToView"), TRQPopupMenuItemInfo(1, "actionundo"),
                 TRQPopupMenuItemInfo(2, ""), missing, TRQPopupMenuItemInfo(7, "x")};
    };
    f.container.RQFormManagerBuildPopupMenu(&image, &popup, "Image");
    EXPECT_EQ(kinds, std::vector<int>{1});
    // The lower-case name finds no action; the empty sub-menu is still made.
    EXPECT_EQ(popup.Items, (std::vector<std::string>{"ActionFitToView", "-", "[Only missing]"}));
    ASSERT_EQ(popup.Subs.size(), 1u);
    EXPECT_TRUE(popup.Subs[0]->Items.empty());

    // A form of no document kind gets an empty popup; a missing popup is ignored.
    CFakeForm other(rqfkNone);
    f.container.RQFormManagerBuildPopupMenu(&other, &popup, "Image");
    EXPECT_TRUE(popup.Items.empty());
    // Still one call: the owner is not asked about a form that is no document.
    EXPECT_EQ(kinds.size(), 1u);
    // Without a popup the owner is not asked either. The count of 2 at the end comes from the
    // first call and the one through the form manager.
    f.container.RQFormManagerBuildPopupMenu(&image, nullptr, "Image");

    // The form manager hands a form's request on.
    f.container.GetFormManager()->FormBuildPopupMenu(&image, &popup, "Image");
    EXPECT_EQ(kinds.size(), 2u);
}

TEST(PopupMenus, SliceAngleAndUndoTexts)
{
    ToolWindowFixture f;
    // The result of the search is used without a test, so the name must be that of an existing
    // action.
    auto caption = [&](const char* name) { return f.container.FindAction(name)->Caption; };
    auto hint = [&](const char* name) { return f.container.FindAction(name)->Hint; };
    struct Row {
        bool form, adjusting, locked;
        const char* adjust;
        const char* lock;
    };
    // The lock text depends on both properties, and locked wins: adjusting and locked gives
    // "Unlock", adjusting alone gives "Apply". Without a form both actions have their normal
    // texts.
    const Row rows[] = {
        {false, false, false, "Adjust Slice Angle", "Lock Slice Angle"},
        {true, true, true, "Cancel Slice Angle Adjustment", "Unlock Slice Angle"},
        {true, true, false, "Cancel Slice Angle Adjustment", "Apply Slice Angle Adjustment"},
        {true, false, true, "Adjust Slice Angle", "Unlock Slice Angle"},
        {true, false, false, "Adjust Slice Angle", "Lock Slice Angle"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.adjust) + " / " + row.lock);
        CFakeForm form(rqfkRecoSeries, rqitReconstruction);
        form.Properties["SliceAngleAdjustment"] = row.adjusting;
        form.Properties["SliceAngleLocked"] = row.locked;
        // The form of the previous row no longer exists, so its address has to leave the area
        // before the container looks for an active form.
        f.area.Forms.clear();
        f.area.Active = nullptr;
        if (row.form) {
            f.Activate(form);
        }
        f.container.UpdateSliceAngleActionTexts();
        EXPECT_EQ(caption("ActionAdjustSliceAngle"), row.adjust);
        EXPECT_EQ(caption("ActionLockSliceAngle"), row.lock);
    }
    // The part before the bar is the short hint, the part after it the long one.
    EXPECT_EQ(hint("ActionLockSliceAngle"), "Lock slice angle|Lock slice angle");

    // The area still points to the form of the last row, which ended with the loop, so it is
    // emptied before the next call.
    f.area.Forms.clear();
    f.area.Active = nullptr;
    f.container.UpdateUndoActionTexts();
    EXPECT_EQ(caption("ActionUndo"), "Undo");
    EXPECT_EQ(hint("ActionUndo"), "Undo|Undo last operation");
}

TEST(PopupMenus, MultiSelectAndSwapperReports)
{
    ToolWindowFixture f;
    f.toolbars->Calls.clear();
    // The chosen item's caption and hint replace those of the action itself.
    f.container.RQMultiSelectActionContainerChange("ActionFilterSharpening", "Sharpen 2", "Sharpen|Sharpen more");
    EXPECT_EQ(f.container.FindAction("ActionFilterSharpening")->Caption, "Sharpen 2");
    EXPECT_EQ(f.container.FindAction("ActionFilterSharpening")->Hint, "Sharpen|Sharpen more");
    f.container.RQMultiSelectActionContainerAddItem("ActionSetPseudoColor", "Rainbow");
    // Only the index goes to the toolbar here.
    f.container.RQMultiSelectActionContainerSelect("ActionSetPseudoColor", 2);
    EXPECT_EQ(f.toolbars->Calls, (std::vector<std::string>{"item:ActionSetPseudoColor=Rainbow",
                                                           "index:ActionSetPseudoColor=2"}));  // not run
    // The swapper's state shows as the checked state of its toolbar action, in both directions.
    f.container.MouseButtonSwapperChange(true);
    EXPECT_TRUE(f.toolbars->Checked["ActionMouseButtonSwap"]);
    f.container.MouseButtonSwapperChange(false);
    EXPECT_FALSE(f.toolbars->Checked["ActionMouseButtonSwap"]);
}

}  // namespace tool_window_events_test
