/*
 * Checks the status view component against a fake window, so no real one opens. When the view
 * becomes visible it calls the fixture's factory, pushes its stored state into the new window and
 * shows it, while the fake writes calls to a log shared with the fixture. Events travel the other
 * way, from the view to handlers set by the fixture or a test. The view owns its window until it
 * is told that the user closed it. The last two tests check free functions for placement and
 * sizing.
 */
#include "patients/RQStatusView.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A window that records what the component sets on it.
class CFakeStatusWindow : public IRQStatusViewWindow {
public:
    explicit CFakeStatusWindow(std::vector<std::string>& log) : Log(log) { Log.push_back("create"); }
    ~CFakeStatusWindow() override { Log.push_back("delete"); }

    bool IsShown() const override { return Shown; }
    void SetSettingsPath(const std::string& path) override { Log.push_back("path " + path); }
    // Leaves no log entry, so the expected call sequences say nothing about this call.
    void SetSaveSettingsTo(TRQIniWrapperType) override {}
    void SetDictionaryName(const std::string& name) override { Log.push_back("dictionary " + name); }
    void LoadSettings() override { Log.push_back("load"); }
    void ShowWindow() override
    {
        Shown = true;
        Log.push_back("show");
    }
    void SetColor(TColor color) override { Log.push_back("color " + std::to_string(color)); }
    void SetMinWidth(int v) override { Log.push_back("minw " + std::to_string(v)); }
    void SetMaxWidth(int v) override { Log.push_back("maxw " + std::to_string(v)); }
    void SetMinHeight(int v) override { Log.push_back("minh " + std::to_string(v)); }
    void SetMaxHeight(int v) override { Log.push_back("maxh " + std::to_string(v)); }
    void ForceToScreen() override { Log.push_back("force"); }
    void SetShowDescription(bool v) override { Log.push_back(std::string("description ") + (v ? "1" : "0")); }
    void SetNumberSystem(TRQToothNumberSystem v) override { Log.push_back("system " + std::to_string(v)); }
    void SetMapType(TRQToothMapType v) override
    {
        Type = v;
        Log.push_back("type " + std::to_string(v));
    }
    TRQToothMapType GetMapType() const override { return Type; }
    // Kept in a map instead of the log: a tooth sent with false still gets an entry, so comparing
    // the whole map also shows which teeth were never sent.
    void SetChecked(int tooth, bool v) override { Checked[tooth] = v; }
    void SetHighlightVTArea(int area, bool v) override { Areas[area] = v; }

    // A reference to the fixture's log, which must outlive the window because the destructor
    // writes to it too.
    std::vector<std::string>& Log;
    bool Shown = false;
    TRQToothMapType Type = rqmtAdult;
    std::map<int, bool> Checked;
    std::map<int, bool> Areas;
};

struct Fixture {
    std::vector<std::string> log;
    std::vector<bool> visibility;  // byUser of each change
    std::vector<TRQError> errors;
    int mapTypeChanges = 0;
    // Not owned, and not reset when the window is deleted, so it dangles after a close until the
    // factory runs again.
    CFakeStatusWindow* window = nullptr;
    // Last: the window it deletes when it goes writes to the log.
    TRQStatusView view;

    Fixture()
    {
        // The view takes over the returned raw pointer: hiding the view deletes the window, which
        // shows up as "delete" in the log.
        view.WindowFactory = [this](TRQStatusView&) {
            window = new CFakeStatusWindow(log);
            return window;
        };
        view.OnVisibilityChanged = [this](bool byUser) { visibility.push_back(byUser); };
        view.OnError = [this](void* sender, TRQError& error) {
            // The view has several base classes, and a pointer to one of them may hold another
            // address. Handlers therefore have to receive the address of the whole view for this
            // comparison to hold.
            EXPECT_EQ(sender, static_cast<void*>(&view));
            errors.push_back(error);
        };
        view.OnMapTypeChange = [this](void* sender) {
            EXPECT_EQ(sender, static_cast<void*>(&view));
            ++mapTypeChanges;
        };
    }
};

}  // namespace

TEST(StatusView, StateSurvivesWhileTheWindowIsClosedAndReachesEveryNewWindow)
{
    Fixture f;
    f.view.SetChecked(11, true);
    f.view.SetChecked(48, true);
    // Checked and then cleared, tooth 48 must not reach the window at all; an entry {48, false}
    // would make the map comparison below fail.
    f.view.SetChecked(48, false);
    f.view.SetChecked(85, true);
    f.view.SetVTAreaHighlight(9, true);
    f.view.SetVTAreaHighlight(14, true);
    f.view.SetMapType(rqmtChild);
    f.view.SetNumberSystem(rqtnAmi);
    f.view.SetShowDescription(false);
    // Appears in the log in decimal, as 1193046, because the fake uses std::to_string.
    f.view.SetBackGroundColor(0x123456);
    f.view.SetMaxHeight(321);
    // Given without a trailing backslash; the view adds one before it passes the path to the
    // window.
    f.view.SetSettingsPath("Viewer\\StatusView");
    f.view.SetDictionaryName("Main");
    EXPECT_FALSE(f.view.GetVisible());
    EXPECT_TRUE(f.log.empty());

    // The second round gets a brand new window, so it passes only if the state is kept in the view
    // and not lost with the first window.
    for (int round = 0; round < 2; ++round) {
        f.log.clear();
        f.view.SetVisible(true);
        ASSERT_NE(f.window, nullptr);
        EXPECT_TRUE(f.view.GetVisible());
        EXPECT_EQ(f.window->Checked, (std::map<int, bool>{{11, true}, {85, true}}));
        EXPECT_EQ(f.window->Areas, (std::map<int, bool>{{9, true}, {14, true}}));
        EXPECT_EQ(f.window->Type, rqmtChild);
        // The window is set up before it loads its placement and shows.
        const std::vector<std::string> expected = {
            "create",     "path Viewer\\StatusView\\", "dictionary Main", "description 0", "type 1",
            "color 1193046", "system 1",                "minw 100",        "maxw 600",      "minh 50",
            "maxh 321",   "load",                      "show"};
        // Compares the whole sequence, so an extra, missing or reordered call fails. The values
        // minw 100, maxw 600 and minh 50 were not set above; they are the view's own defaults.
        EXPECT_EQ(f.log, expected);
        f.view.SetVisible(false);
        EXPECT_FALSE(f.view.GetVisible());
        EXPECT_EQ(f.log.back(), "delete");
    }
    // Two openings and two closings, all made from code, give four changes with byUser false.
    EXPECT_EQ(f.visibility, (std::vector<bool>{false, false, false, false}));
    EXPECT_TRUE(f.errors.empty());
}

TEST(StatusView, ChangesReachAnOpenWindowOneByOne)
{
    Fixture f;
    f.view.SetVisible(true);
    // Drops the entries made while opening, so that what follows in the log comes from the single
    // changes alone.
    f.log.clear();
    f.view.SetMaxHeight(400);
    EXPECT_EQ(f.log, (std::vector<std::string>{"maxh 400"}));  // only the maximum height
    f.view.SetChecked(21, true);
    f.view.SetVTAreaHighlight(3, true);
    f.view.ForceToScreen();
    EXPECT_EQ(f.window->Checked.at(21), true);
    EXPECT_EQ(f.window->Areas.at(3), true);
    EXPECT_EQ(f.log.back(), "force");
    // The container's ports: the chart and the map source.
    IRQToothChart& chart = f.view;
    // Through this interface the map type is a bool, where true stands for the child map.
    chart.SetMapType(true);
    EXPECT_EQ(f.window->Type, rqmtChild);
    EXPECT_TRUE(static_cast<IRQToothMapSource&>(f.view).GetToothMapChild());
    EXPECT_EQ(f.mapTypeChanges, 0);  // set from code: no event
}

TEST(StatusView, AreaZeroAndOtherValuesOutOfRangeAreErrors)
{
    Fixture f;
    // One bad call per row: area chooses between tomography area and tooth, set between setter and
    // getter. The valid areas lie within 1 to 14, so 0 and 15 are the nearest values outside.
    struct Row {
        int value;
        bool area;
        bool set;
        const char* function;
        const char* details;
    };
    const Row rows[] = {
        {0, true, true, "SetVTAreaHighlight", "Tomography area: 0"},
        {0, true, false, "GetVTAreaHighlight", "Tomography area: 0"},
        {15, true, true, "SetVTAreaHighlight", "Tomography area: 15"},
        {100, false, true, "SetChecked", "Tooth number: 100"},
        {-1, false, false, "GetChecked", "Tooth number: -1"},
    };
    for (const Row& row : rows) {
        f.errors.clear();
        // Starts as true so that the false expected from a refused getter must come from the call
        // itself. Setter rows leave it alone, and it is not checked for them.
        bool read = true;
        if (row.area) {
            // Both arms of the conditional operator must have type void here, hence the cast
            // around the assignment.
            row.set ? f.view.SetVTAreaHighlight(row.value, true) : void(read = f.view.GetVTAreaHighlight(row.value));
        } else {
            row.set ? f.view.SetChecked(row.value, true) : void(read = f.view.GetChecked(row.value));
        }
        // Has to be an ASSERT, since the checks below index errors[0]. It also rules out the same
        // bad value being reported twice.
        ASSERT_EQ(f.errors.size(), 1u) << row.function;
        EXPECT_EQ(f.errors[0].ErrorMessage.Function, row.function);
        EXPECT_EQ(f.errors[0].ErrorMessage.Details, row.details);
        EXPECT_EQ(f.errors[0].ErrorMessage.Component, "TRQStatusView");
        EXPECT_EQ(f.errors[0].ErrorMessage.Message,
                  row.area ? "Tomography area code out of range." : "Tooth number out of range.");
        if (!row.set) {
            EXPECT_FALSE(read);
        }
    }
    // Nothing reached a window opened afterwards.
    f.view.SetVisible(true);
    // The refused setters must not have stored 0, 15 or 100, because opening a window would hand
    // stored values to it.
    EXPECT_TRUE(f.window->Areas.empty());
    EXPECT_TRUE(f.window->Checked.empty());
}

TEST(StatusView, UserCloseAndMenuChoiceReportBackToTheOwner)
{
    Fixture f;
    f.view.SetVisible(true);
    // The user picks "Deciduous" in the window's menu.
    f.window->Type = rqmtChild;
    // The view is told only that something changed and fetches the new type from the window.
    // Unlike SetMapType from code, this raises the map type event.
    f.view.ToothMapTypeChanged();
    EXPECT_EQ(f.view.GetMapType(), rqmtChild);
    EXPECT_EQ(f.mapTypeChanges, 1);

    // The user closes the window: it frees itself, the component forgets it.
    CFakeStatusWindow* window = f.window;
    // Makes the view drop its pointer without deleting the window. The test therefore deletes it
    // itself below; if the view did so as well, the window would be freed twice.
    f.view.ToothMapClosed();
    EXPECT_EQ(f.view.GetWindow(), nullptr);
    EXPECT_FALSE(f.view.GetVisible());
    delete window;
    // The opening from code reports false, the user's close true.
    EXPECT_EQ(f.visibility, (std::vector<bool>{false, true}));
    f.view.SetVisible(false);  // nothing to close
    EXPECT_EQ(f.visibility.size(), 2u);
}

TEST(StatusView, FailuresWhileMakingTheWindowAreSwallowed)
{
    Fixture f;
    // The return type must be written out: a lambda that only throws is deduced to return void and
    // would not fit the factory.
    f.view.WindowFactory = [](TRQStatusView&) -> IRQStatusViewWindow* { throw std::runtime_error("no screen"); };
    f.view.SetVisible(true);
    EXPECT_FALSE(f.view.GetVisible());
    EXPECT_EQ(f.view.GetWindow(), nullptr);
    // The exception stays inside SetVisible, and neither a visibility change nor an error event
    // tells the owner about it.
    EXPECT_TRUE(f.visibility.empty());
    EXPECT_TRUE(f.errors.empty());
}

TEST(StatusView, EventsOfTheMapArePassedOnWithTheComponentAsSender)
{
    Fixture f;
    std::vector<std::string> events;
    void* self = &f.view;
    f.view.OnMouseLeave = [&](void* sender) { events.push_back(sender == self ? "leave" : "?"); };
    f.view.OnToothMapMouseDown = [&](void* sender, TMouseButton b, TShiftState s, int x, int y) {
        events.push_back((sender == self ? "down " : "? ") + std::to_string(b) + " " + std::to_string(s) + " " +
                         std::to_string(x) + " " + std::to_string(y));
    };
    f.view.OnToothMapDragOver = [&](void* sender, QObject*, int tooth, int quadrant, int x, int y, TRQDragState state,
                                    bool& accept) {
        // The answer goes back through the reference: ForwardDragOver starts with false and must
        // come back true for tooth 21.
        accept = tooth == 21;
        events.push_back((sender == self ? "over " : "? ") + std::to_string(tooth) + " " + std::to_string(quadrant) +
                         " " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(state));
    };
    f.view.OnToothMapDragDrop = [&](void* sender, QObject*, int tooth, int quadrant, int x, int y) {
        events.push_back((sender == self ? "drop " : "? ") + std::to_string(tooth) + " " + std::to_string(quadrant) +
                         " " + std::to_string(x) + " " + std::to_string(y));
    };
    f.view.ForwardMouseLeave();
    // Logged as "down 1 4 11 1": button, shift state, x and y, with the enum values printed as
    // numbers.
    f.view.ForwardMouseDown(mbRight, ssCtrl, 11, 1);
    bool accept = false;
    // The drag source may be null here because the handlers ignore it. The final 2 in the expected
    // text is dsDragMove.
    f.view.ForwardDragOver(nullptr, 21, 2, 300, 90, dsDragMove, accept);
    EXPECT_TRUE(accept);
    f.view.ForwardDragDrop(nullptr, 21, 2, 300, 90);
    EXPECT_EQ(events, (std::vector<std::string>{"leave", "down 1 4 11 1", "over 21 2 300 90 2", "drop 21 2 300 90"}));
}

TEST(StatusViewGeometry, ForceToScreenMovesIntoTheWorkArea)
{
    // A window that sticks out moves just far enough: 1800 + 300 passes 1920, so left becomes 1920
    // - 300 = 1620, and 950 + 200 passes 1040, so top becomes 840. For one wider than the area,
    // 1920 - 2500 would give -580, but the left edge takes precedence and the result is 0.
    const TRQRect work{0, 0, 1920, 1040};
    struct Row {
        TRQSizeInfo window;
        int left, top;
    };
    const Row rows[] = {
        {{700, 100, 300, 200, false}, 700, 100},   // inside: unchanged
        {{1800, 100, 300, 200, false}, 1620, 100}, // beyond the right
        {{700, 950, 300, 200, false}, 700, 840},   // beyond the bottom
        {{-50, -20, 300, 200, false}, 0, 0},       // before the left and top
        {{100, 100, 2500, 1200, false}, 0, 0},     // larger than the area: its top-left
    };
    for (const Row& row : rows) {
        const TRQSizeInfo placed = ForceStatusViewToScreen(row.window, work);
        EXPECT_EQ(placed.Left, row.left) << row.window.Left;
        EXPECT_EQ(placed.Top, row.top) << row.window.Top;
        // Only the position may change; even a window wider than the work area keeps its width.
        EXPECT_EQ(placed.Width, row.window.Width);
    }
}

TEST(StatusViewGeometry, UserSizingKeepsTheChartsAspectWithinTheLimits)
{
    // Width to height is 580 to 240. A height of 200 gives 200 * 580 / 240 = 483.3, so 483. With
    // both dragged to 350x200, the width asks for a height of only 145, so the height decides.
    const TPoint aspect{580, 240};
    // The limits apply before the other side is derived again. Width 900 is cut to 600, giving
    // height 248. Width 60 would give height 25, below 50, so the height becomes 50 and the width
    // 50 * 580 / 240 = 120.8, rounded to 121.
    const TPoint minSize{100, 50}, maxSize{600, 500};
    struct Row {
        TPoint from, to, expected;
    };
    const Row rows[] = {
        {{290, 120}, {400, 120}, {400, 166}},  // width dragged: the height follows (400 * 240 / 580 = 165.5)
        {{290, 120}, {290, 200}, {483, 200}},  // height dragged: the width follows
        {{290, 120}, {350, 200}, {483, 200}},  // both: the larger of the two wins
        {{290, 120}, {900, 120}, {600, 248}},  // the maximum width holds
        {{290, 120}, {60, 120}, {121, 50}},    // the minimum height holds (width follows)
        {{300, 200}, {300, 200}, {300, 200}},  // unchanged (a placement read from settings) stays
    };
    for (const Row& row : rows) {
        // The old size is needed to tell which side was dragged. With no change nothing is
        // corrected, so 300x200 stays although its ratio would ask for a height of 124.
        const TPoint size = CorrectStatusViewClientSize(row.from, row.to, aspect, minSize, maxSize);
        EXPECT_EQ(size, row.expected) << row.to.X << "x" << row.to.Y << " -> " << size.X << "x" << size.Y;
    }
}
