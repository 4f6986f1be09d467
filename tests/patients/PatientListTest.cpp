/*
 * Drives a TRQPatientList through its public calls and checks what it reports, in order, as lines
 * of text. CEventLog hooks the list's handlers and adds a line for an event; Take hands the lines
 * over and empties the log, so an expectation covers just the steps since the last Take or since
 * the log was attached. CFakeListDialog comes out of the list's DialogFactory and writes the calls
 * it gets into a vector owned by the test. The order of lines is part of what is checked, so a
 * change in the order of events in the list fails here even when its final state is right.
 */
#include "patients/RQPatientList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "patients/PatientTestSupport.h"

namespace {

// Records the events of a patient list as "Event:last name" lines; a close
// query is refused for the names in Refuse.
struct CEventLog {
    // The handlers capture this, so the log has to stay at one address for as long as the list can
    // fire: it must not be copied or moved after construction.
    explicit CEventLog(TRQPatientList& list)
    {
        list.OnPatientActivated = [this](void*, CSafePtr<CPatient>& p) { Add("Activated", p); };
        list.OnPatientDeactivated = [this](void*, CSafePtr<CPatient>& p) { Add("Deactivated", p); };
        list.OnPatientClosing = [this](void*, CSafePtr<CPatient>& p) { Add("Closing", p); };
        // The line is logged before the answer is decided, so a refused close still leaves its
        // CloseQuery line. The handler writes success only to refuse; acceptance rests on the
        // value the list passes in.
        list.OnPatientCloseQuery = [this](void*, CSafePtr<CPatient>& p, bool& success) {
            Add("CloseQuery", p);
            if (std::find(Refuse.begin(), Refuse.end(), p->GetLastName()) != Refuse.end()) {
                success = false;
            }
        };
        list.OnVisibilityChanged = [this](void*) { Lines.push_back("Visibility"); };
    }
    void Add(const std::string& event, const CSafePtr<CPatient>& p) { Lines.push_back(event + ":" + p->GetLastName()); }
    // Swapping with an empty local vector returns the lines and clears the log in one step.
    std::vector<std::string> Take()
    {
        std::vector<std::string> lines;
        lines.swap(Lines);
        return lines;
    }
    std::vector<std::string> Lines;
    // Compared with the whole last name, letter case included.
    std::vector<std::string> Refuse;
};

// A window that records what the list asks of it.
class CFakeListDialog : public IRQPatientListDialog {
public:
    // Calls belongs to the test and not to the window, so what was recorded can still be read
    // after the window has deleted itself.
    explicit CFakeListDialog(TRQPatientList& owner, std::vector<std::string>& calls) : Owner(owner), Calls(calls) {}
    void UpdateList() override { Calls.push_back("UpdateList"); }
    void ClearList() override { Calls.push_back("ClearList"); }
    void UpdateVisibleButtons() override { Calls.push_back("UpdateVisibleButtons"); }
    void UpdateEnabledButtons() override { Calls.push_back("UpdateEnabledButtons"); }
    void RepaintList() override { Calls.push_back("RepaintList"); }
    void SetDialogColor(TRQPatientListColor) override { Calls.push_back("SetDialogColor"); }
    void SetListColor(TRQPatientListColor) override { Calls.push_back("SetListColor"); }
    void SetSystemMenu(bool value) override { Calls.push_back(value ? "SystemMenu:on" : "SystemMenu:off"); }
    // The window must come from new, since it deletes itself. Recording and DialogClosed both use
    // members, so they have to run before the delete, and nothing may touch the object after it.
    void CloseDialog() override
    {
        Calls.push_back("CloseDialog");
        Owner.DialogClosed();
        delete this;
    }
    void ForceStayOnTop() override { Calls.push_back("ForceStayOnTop"); }
    TRQPatientList& Owner;
    std::vector<std::string>& Calls;
};

using Lines = std::vector<std::string>;

}  // namespace

TEST(PatientList, ActivationEventsInOrder)
{
    TRQPatientList list;
    CEventLog log(list);
    auto a = MakePatient("Adams");
    auto b = MakePatient("Baker");

    // The first patient becomes active even when not asked to.
    list.AddPatient(a, true, false);
    EXPECT_EQ(log.Take(), Lines({"Activated:Adams"}));
    list.AddPatient(b, false, true);
    // The second argument is the lock flag and the third asks for activation. The old patient's
    // Deactivated comes before the new one's Activated.
    EXPECT_EQ(log.Take(), Lines({"Deactivated:Adams", "Activated:Baker"}));
    // Re-activating the active patient fires both events for it.
    list.SetActivePatientGuid(GuidOf(b));
    EXPECT_EQ(log.Take(), Lines({"Deactivated:Baker", "Activated:Baker"}));
    // GUIDs match without letter case; an unknown GUID does nothing.
    std::string upper = GuidOf(a);
    // The lambda takes unsigned char because std::toupper is undefined for negative char values
    // other than EOF.
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    list.SetActivePatientGuid(upper);
    EXPECT_EQ(log.Take(), Lines({"Deactivated:Baker", "Activated:Adams"}));
    list.SetActivePatientGuid("00000000-0000-0000-0000-000000000000");
    EXPECT_TRUE(log.Take().empty());

    EXPECT_EQ(list.GetPatientCount(), 2);
    EXPECT_EQ(list.GetActivePatientGuid(), GuidOf(a));
    // The lock flag belongs to the list entry: Adams was added with true and still has it after
    // Baker was added with false and activated in between.
    EXPECT_TRUE(list.GetActivePatientLocked());
    list.SetActivePatientGuid(GuidOf(b));
    EXPECT_FALSE(list.GetActivePatientLocked());  // added with locked false
}

TEST(PatientList, AddingAnOpenGuidKeepsItsRowAndFlagButActivatesThePassedRecord)
{
    TRQPatientList list;
    CEventLog log(list);
    auto a = MakePatient("Adams");
    list.AddPatient(a, true, true);
    // The copied record carries the same GUID as Adams, so the list sees a patient that is already
    // open, though the pointer differs.
    CSafePtr<CPatient> copy(new CPatient(*a));
    copy->SetValue("last_name", "Adams2");
    list.AddPatient(copy, false, true);
    EXPECT_EQ(list.GetPatientCount(), 1);
    EXPECT_TRUE(list.GetActivePatientLocked());
    // Pointers are compared, because both records have the same GUID and a GUID check could not
    // tell them apart.
    EXPECT_EQ(list.GetActivePatient().Get(), copy.Get());
    // Deactivated still names the old record, as the active reference changes between the two
    // events; Activated then names Adams2.
    EXPECT_EQ(log.Take(), Lines({"Activated:Adams", "Deactivated:Adams", "Activated:Adams2"}));
}

TEST(PatientList, ClosingTheActiveOfThreeActivatesTheOldestRemaining)
{
    TRQPatientList list;
    auto a = MakePatient("Adams"), b = MakePatient("Baker"), c = MakePatient("Clark");
    list.AddPatient(a, true, false);
    list.AddPatient(b, true, false);
    list.AddPatient(c, true, true);
    // Attached after the three adds, so their activation events are not in the log. Clark is
    // active here and Adams is the first entry.
    CEventLog log(list);
    EXPECT_TRUE(list.ClosePatient(GuidOf(c)));
    EXPECT_EQ(log.Take(), Lines({"CloseQuery:Clark", "Closing:Clark", "Deactivated:Clark", "Activated:Adams"}));
    // An inactive patient closes without activation events.
    EXPECT_TRUE(list.ClosePatient(GuidOf(b)));
    EXPECT_EQ(log.Take(), Lines({"CloseQuery:Baker", "Closing:Baker"}));
    // An unknown GUID: false and nothing fired.
    EXPECT_FALSE(list.ClosePatient(GuidOf(b)));
    EXPECT_TRUE(log.Take().empty());
    // A refused query leaves everything as it was.
    log.Refuse = {"Adams"};
    EXPECT_FALSE(list.ClosePatient(GuidOf(a)));
    EXPECT_EQ(log.Take(), Lines({"CloseQuery:Adams"}));
    EXPECT_EQ(list.GetPatientCount(), 1);
    EXPECT_EQ(list.GetActivePatient().Get(), a.Get());
}

TEST(PatientList, CloseAllStopsAtTheFirstRefusal)
{
    TRQPatientList list;
    auto a = MakePatient("Adams"), b = MakePatient("Baker"), c = MakePatient("Clark");
    // The braces hold copies of the three pointers, which refer to the same records. Adams is
    // activated as the first one, the other two stay inactive.
    for (auto& p : {a, b, c}) {
        list.AddPatient(p, true, false);
    }
    CEventLog log(list);
    log.Refuse = {"Baker"};
    EXPECT_FALSE(list.CloseAll());
    // Clark is not asked after Baker's refusal, and no Closing line appears: the list puts the
    // queries to the patients before it closes one, so a refusal leaves the three open.
    EXPECT_EQ(log.Take(), Lines({"CloseQuery:Adams", "CloseQuery:Baker"}));
    EXPECT_EQ(list.GetPatientCount(), 3);

    log.Refuse.clear();
    EXPECT_TRUE(list.CloseAll());
    // Three queries come first, then three closings, then one Deactivated for the active patient.
    // No remaining patient is activated on the way, unlike in a series of single closes.
    EXPECT_EQ(log.Take(), Lines({"CloseQuery:Adams", "CloseQuery:Baker", "CloseQuery:Clark", "Closing:Adams",
                                 "Closing:Baker", "Closing:Clark", "Deactivated:Adams"}));
    EXPECT_EQ(list.GetPatientCount(), 0);
    EXPECT_FALSE(list.GetPatientActive());
    EXPECT_FALSE(list.GetActivePatientLocked());
    EXPECT_TRUE(list.CloseAll());  // nothing open: true, no events
    EXPECT_TRUE(log.Take().empty());
}

TEST(PatientList, SinglePatientModeClosesTheOpenPatientFirst)
{
    TRQPatientList list;
    list.SetMultiPatient(false);
    auto a = MakePatient("Adams"), b = MakePatient("Baker");
    list.AddPatient(a, true, true);
    CEventLog log(list);
    log.Refuse = {"Adams"};
    // Adding Baker needs Adams closed first. The refusal therefore drops the add: Baker gets no
    // entry and no event.
    list.AddPatient(b, true, true);
    EXPECT_EQ(log.Take(), Lines({"CloseQuery:Adams"}));
    EXPECT_EQ(list.GetPatientCount(), 1);
    EXPECT_EQ(list.GetActivePatient().Get(), a.Get());

    log.Refuse.clear();
    list.AddPatient(b, true, false);  // activate is forced once nothing is open
    EXPECT_EQ(log.Take(), Lines({"CloseQuery:Adams", "Closing:Adams", "Deactivated:Adams", "Activated:Baker"}));
    EXPECT_EQ(list.GetPatientCount(), 1);
}

TEST(PatientList, CloseInactiveKeepsTheActiveAndItsLockFlag)
{
    TRQPatientList list;
    auto a = MakePatient("Adams"), b = MakePatient("Baker");
    list.AddPatient(a, false, false);
    list.AddPatient(b, true, true);
    // Makes Adams active again, so the entry to be closed is the later one, whose lock flag is
    // true. The false expected at the end has to come from Adams's own entry.
    list.SetActivePatientGuid(GuidOf(a));
    CEventLog log(list);
    EXPECT_TRUE(list.CloseInactivePatients());
    EXPECT_EQ(log.Take(), Lines({"CloseQuery:Baker", "Closing:Baker"}));
    EXPECT_EQ(list.GetPatientCount(), 1);
    EXPECT_EQ(list.GetActivePatient().Get(), a.Get());
    EXPECT_FALSE(list.GetActivePatientLocked());
}

TEST(PatientList, UpdatePatientReplacesTheEntryWithoutEvents)
{
    TRQPatientList list;
    auto a = MakePatient("Adams");
    list.AddPatient(a, true, true);
    CEventLog log(list);
    CSafePtr<CPatient> edited(new CPatient(*a));
    edited->SetValue("last_name", "Adamson");
    // The entry is found by GUID, which the copy shares with Adams. Its pointer is replaced, so
    // the list entry and the active reference then hold two different records of one patient.
    EXPECT_TRUE(list.UpdatePatient(edited));
    EXPECT_EQ(list.GetPatients().front().Get(), edited.Get());
    EXPECT_EQ(list.GetActivePatient().Get(), a.Get());  // the active reference stays
    // This record has a GUID that is not in the list: the call returns false and adds nothing.
    EXPECT_FALSE(list.UpdatePatient(MakePatient("Other")));
    EXPECT_TRUE(log.Take().empty());
}

TEST(PatientList, ActivePatientNameAndQueries)
{
    TRQPatientList list;
    // With no active patient the queries give a default-made name and an empty GUID instead of
    // failing.
    EXPECT_EQ(list.GetActivePatientName(), TRQPatientName());
    EXPECT_EQ(list.GetActivePatientGuid(), "");
    auto a = MakePatient("Adams", "Ann");
    a->SetValue("middle_initials", "B");
    a->SetValue("name_prefix", "Dr.");
    a->SetValue("name_suffix", "Jr.");
    list.AddPatient(a, true, true);
    TRQPatientName name = list.GetActivePatientName();
    EXPECT_EQ(name.FirstName, "Ann");
    EXPECT_EQ(name.MiddleInitials, "B");
    EXPECT_EQ(name.LastName, "Adams");
    EXPECT_EQ(name.NamePrefix, "Dr.");
    EXPECT_EQ(name.NameSuffix, "Jr.");
    EXPECT_TRUE(list.IsPatientOpen(GuidOf(a)));
    EXPECT_FALSE(list.IsPatientOpen("x"));
}

TEST(PatientList, VisibilityAndModes)
{
    // Declared before the list and so destroyed after it, because a window made by the factory
    // keeps a reference to it.
    std::vector<std::string> calls;
    TRQPatientList list;
    int created = 0;
    list.DialogFactory = [&](TRQPatientList& owner) -> IRQPatientListDialog* {
        ++created;
        return new CFakeListDialog(owner, calls);
    };
    CEventLog log(list);

    // Single-patient mode: visible without a window.
    list.SetMultiPatient(false);
    // Throws away whatever the mode change logged, so that the next check sees the visibility
    // change alone.
    log.Take();
    list.SetVisible(true);
    EXPECT_TRUE(list.GetVisible());
    EXPECT_EQ(created, 0);
    EXPECT_EQ(log.Take(), Lines({"Visibility"}));

    // Switching multi-patient on while visible shows the window.
    list.SetMultiPatient(true);
    EXPECT_EQ(created, 1);
    ASSERT_NE(list.GetDialog(), nullptr);
    EXPECT_EQ(log.Take(), Lines({"Visibility"}));

    // AutoHide stays false.
    list.SetAutoHide(true);
    EXPECT_FALSE(list.GetAutoHide());

    // Switching off refused by an inactive patient keeps multi-patient mode.
    auto a = MakePatient("Adams"), b = MakePatient("Baker");
    list.AddPatient(a, true, true);
    list.AddPatient(b, true, false);
    log.Take();
    // Adams is active and Baker is not. Leaving multi-patient mode has to close the inactive
    // patients, so Baker's answer decides whether the mode can change.
    log.Refuse = {"Baker"};
    list.SetMultiPatient(false);
    EXPECT_TRUE(list.GetMultiPatient());
    EXPECT_NE(list.GetDialog(), nullptr);

    // Accepted: the window closes and the list becomes invisible.
    log.Refuse.clear();
    list.SetMultiPatient(false);
    EXPECT_FALSE(list.GetMultiPatient());
    EXPECT_FALSE(list.GetVisible());
    EXPECT_EQ(list.GetDialog(), nullptr);
    // Baker was closed by the switch; the active patient stays open in single-patient mode.
    EXPECT_EQ(list.GetPatientCount(), 1);
}

TEST(PatientList, TheWindowFollowsEveryChange)
{
    std::vector<std::string> calls;
    TRQPatientList list;
    list.DialogFactory = [&](TRQPatientList& owner) -> IRQPatientListDialog* {
        return new CFakeListDialog(owner, calls);
    };
    list.SetAllowClose(true);
    list.SetVisible(true);
    // A new window gets its colours and its system menu state before its rows. The "on" comes from
    // SetAllowClose(true), called before the window existed.
    EXPECT_EQ(calls, Lines({"SetDialogColor", "SetListColor", "SystemMenu:on", "UpdateList"}));
    calls.clear();
    auto a = MakePatient("Adams");
    list.AddPatient(a, true, true);
    EXPECT_EQ(calls, Lines({"UpdateList", "RepaintList"}));
    calls.clear();
    list.SetVisibleButtons(PatientListButtonBit(plbOpen));
    list.SetVisibleButtons(PatientListButtonBit(plbOpen));  // unchanged: nothing
    list.SetEnabledButtons(PatientListButtonBit(plbNew));
    list.SetActiveColor(kPatientListYellow);
    list.ForceStayOnTop();
    // Five calls give four lines, because the repeated button mask is dropped. A new active colour
    // needs just a repaint, not a new list.
    EXPECT_EQ(calls, Lines({"UpdateVisibleButtons", "UpdateEnabledButtons", "RepaintList", "ForceStayOnTop"}));
    EXPECT_EQ(list.GetVisibleButtonCount(), 1);
    calls.clear();
    EXPECT_TRUE(list.ClosePatient(GuidOf(a)));
    // Closing the last patient clears the list before updating it, and no repaint follows as it
    // did after the add.
    EXPECT_EQ(calls, Lines({"ClearList", "UpdateList"}));
    calls.clear();
    list.SetVisible(false);
    EXPECT_EQ(calls, Lines({"CloseDialog"}));
    EXPECT_EQ(list.GetDialog(), nullptr);
}

TEST(PatientList, AWindowThatCannotBeMadeIsReported)
{
    TRQPatientList list;
    // The list has to catch this exception itself: it turns it into an OnError report, and
    // SetVisible returns normally with the list still invisible.
    list.DialogFactory = [](TRQPatientList&) -> IRQPatientListDialog* { throw std::runtime_error("no screen"); };
    std::vector<TRQError> errors;
    list.OnError = [&](void*, TRQError& error) { errors.push_back(error); };
    list.SetVisible(true);
    EXPECT_FALSE(list.GetVisible());
    // An ASSERT, so that the test ends here instead of reading errors[0] from an empty vector.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].ErrorMessage.Message, "Failed to create patientlist form.");
    EXPECT_EQ(errors[0].ErrorMessage.Component, "TRQPatientList");
    EXPECT_EQ(errors[0].ErrorMessage.Function, "ShowDialog");
    EXPECT_EQ(errors[0].ErrorMessage.Type, 2);
}
