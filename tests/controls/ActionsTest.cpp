/*
 * Checks two separate things: turning a bit set of form actions into a list of names, and a
 * container that groups sub-actions under main actions and reports through callbacks. The name
 * tests compare whole lists, so order counts as well as content. In the container test a recorder
 * turns callbacks into strings, cleared between steps so that each comparison covers one step.
 * Actions are registered first, then their sub-actions, and only then is an index selected.
 */
#include <gtest/gtest.h>

#include "controls/FormActions.h"
#include "controls/qt/RQMultiSelectActionContainer.h"
#include "support/qt/QtTestSupport.h"

#include <memory>

TEST(FormActions, NamesInBitOrderThenTheLinkedNames)
{
    EXPECT_STREQ(kFormActionNames[0], "ActionEditImageInfo");
    EXPECT_STREQ(kFormActionNames[68], "ActionImageStored");
    EXPECT_STREQ(kFormActionNames[125], "ActionSliceSumThicknessMinimum");

    // Bit 125 alone gives four names: its own table entry, then the three linked to it.
    TRQFormActions only125;
    only125.set(125);
    std::vector<std::string> list;
    ASSERT_TRUE(AddFormActionNames(&list, only125));
    EXPECT_EQ(list, (std::vector<std::string>{"ActionSliceSumThicknessMinimum", "ActionSliceSumThicknessModerate",
                                              "ActionSliceSumThicknessThick", "ActionSliceSumThicknessMaximum"}));

    TRQFormActions two;
    two.set(24).set(68);
    // The list starts filled because names are appended, not written over it. Linked names follow
    // the names of both bits instead of standing next to their own.
    list = {"kept"};
    ASSERT_TRUE(AddFormActionNames(&list, two));
    EXPECT_EQ(list, (std::vector<std::string>{"kept", "ActionFilterSharpening", "ActionImageStored",
                                              "ActionImageNotStored", "ActionFilterAndChangeSharpening"}));

    TRQFormActions all;
    all.set();
    list.clear();
    ASSERT_TRUE(AddFormActionNames(&list, all));
    EXPECT_EQ(list.size(), 126u + 9u);
    EXPECT_FALSE(AddFormActionNames(nullptr, all));
}

namespace {

struct Recorder {
    std::vector<std::string> events;
    // The lambdas hold this, so the recorder must stay in place and alive while the container can
    // still notify.
    void Attach(TRQMultiSelectActionContainer& c)
    {
        c.OnChange = [this](auto*, const QString& name, const QString& caption, const QString& hint) {
            events.push_back(("change " + name + " " + caption + " " + hint).toStdString());
        };
        c.OnAddSubAction = [this](auto*, const QString& list, const QString& caption) {
            events.push_back(("add " + list + " " + caption).toStdString());
        };
        c.OnSelect = [this](auto*, const QString& list, int index) {
            events.push_back(("select " + list + " " + QString::number(index)).toStdString());
        };
    }
};

}  // namespace

TEST(MultiSelectActions, RegistrationSelectionAndNotifications)
{
    qttest::EnsureQtApplication();
    QAction sharp5("5x5"), sharp7("7x7");
    sharp5.setToolTip("Sharpen 5x5");
    sharp7.setToolTip("Sharpen 7x7");
    TRQMultiSelectActionContainer c;
    Recorder r;
    r.Attach(c);

    EXPECT_TRUE(c.AddAction("ActionFilterSharpening", "ActionFilterAndChangeSharpening"));
    // A second registration under the same name is refused and leaves the first list name in
    // force.
    EXPECT_FALSE(c.AddAction("ActionFilterSharpening", "Other"));
    EXPECT_EQ(c.Actions().at(0).ListActionName, "ActionFilterAndChangeSharpening");
    EXPECT_TRUE(c.AddAction("ActionImplantTool", "ActionApplyAndChangeImplantTool"));
    EXPECT_EQ(c.FindAction("actionimplanttool"), -1);
    EXPECT_TRUE(c.AddSubAction("ActionFilterSharpening", &sharp5));
    EXPECT_TRUE(c.AddSubAction("ActionFilterSharpening", &sharp7));
    EXPECT_FALSE(c.AddSubAction("Unknown", &sharp7));
    EXPECT_TRUE(r.events.empty());

    // Starts non-null to show that the failed call also resets the pointer.
    QAction* selected = &sharp5;
    EXPECT_FALSE(c.GetSelectedObject("ActionFilterSharpening", selected));
    EXPECT_EQ(selected, nullptr);

    // An action without sub-actions still gets its select event, with -1 for no selection.
    c.NotifyAllSelections();
    EXPECT_EQ(r.events, (std::vector<std::string>{
                            "add ActionFilterAndChangeSharpening 5x5", "add ActionFilterAndChangeSharpening 7x7",
                            "select ActionFilterAndChangeSharpening -1", "select ActionApplyAndChangeImplantTool -1"}));
    r.events.clear();
    c.RefreshAll();
    EXPECT_TRUE(r.events.empty());

    // With two sub-actions only 0 and 1 are accepted, so -1 cannot be used here to clear a
    // selection.
    EXPECT_FALSE(c.SetSelectedIndex("ActionFilterSharpening", 2, true));
    EXPECT_FALSE(c.SetSelectedIndex("ActionFilterSharpening", -1, true));
    EXPECT_TRUE(r.events.empty());
    // The last argument decides whether OnSelect fires too; OnChange fires either way.
    EXPECT_TRUE(c.SetSelectedIndex("ActionFilterSharpening", 1, false));
    EXPECT_EQ(r.events, (std::vector<std::string>{"change ActionFilterSharpening 7x7 Sharpen 7x7"}));
    EXPECT_TRUE(c.GetSelectedObject("ActionFilterSharpening", selected));
    EXPECT_EQ(selected, &sharp7);
    r.events.clear();
    EXPECT_TRUE(c.SetSelectedIndex("ActionFilterSharpening", 0, true));
    EXPECT_EQ(r.events, (std::vector<std::string>{"change ActionFilterSharpening 5x5 Sharpen 5x5",
                                                  "select ActionFilterAndChangeSharpening 0"}));
    r.events.clear();
    // A refresh repeats the change event of a selected sub-action, without a select event; an
    // action with no selection stays silent.
    c.RefreshAll();
    EXPECT_EQ(r.events, (std::vector<std::string>{"change ActionFilterSharpening 5x5 Sharpen 5x5"}));

    TRQMultiSelectSubActionInfo info;
    EXPECT_TRUE(c.GetSubActionInfo("ActionFilterSharpening", info));
    EXPECT_EQ(info.Caption, "5x5");
    // info still holds 5x5 from the call before, so the empty fields show that a failed call
    // resets it.
    EXPECT_FALSE(c.GetSubActionInfo("ActionImplantTool", info));
    EXPECT_EQ(info.Action, nullptr);
    EXPECT_EQ(info.Caption, "");
}

TEST(MultiSelectActions, ADeletedSubActionIsNotRun)
{
    qttest::EnsureQtApplication();
    TRQMultiSelectActionContainer c;
    auto action = std::make_unique<QAction>("gone");
    c.AddAction("A", "L");
    c.AddSubAction("A", action.get());
    c.SetSelectedIndex("A", 0, false);
    // Index 0 stays selected after the deletion, so the lookup succeeds but hands out null. A
    // caller has to test the pointer as well as the result.
    action.reset();
    QAction* selected = nullptr;
    EXPECT_TRUE(c.GetSelectedObject("A", selected));
    EXPECT_EQ(selected, nullptr);
}
