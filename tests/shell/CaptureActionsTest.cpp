// The capture actions over a recording capture facade: the checks each start
// runs per device kind and their order, the TWAIN, tool and end actions, the
// wireless-sensor association, the capture into a full-mouth series and the
// cone-beam start; and the same actions without a facade.

#include <gtest/gtest.h>

#include <set>

#include "database/FMSeries.h"
#include "database/Patient.h"
#include "database/RQLiteDatabase.h"
#include "database/Study.h"
#include "shell/RQActionHandler.h"
#include "shell/ShellFakes.h"

namespace {

// A state whose capture positions the test may set.
class CCaptureState : public TRQState {
public:
    // The tests below use 16, 30, 31, 35 and 38 as positions at which a device counts as
    // capturing, and 20 as one at which it does not.
    void SetCaptureFlag(int position, bool value) { SetFlag(position, value); }
};

// Every call lands in one log, so the order across components shows.
struct CCallLog {
    std::vector<std::string> Calls;
    void Add(const std::string& call) { Calls.push_back(call); }
    // Joins the calls with single spaces and no leading one; an empty log gives an empty string.
    // Tests compare the whole text, so an additional, absent or reordered call fails them.
    std::string Text() const
    {
        std::string text;
        for (const std::string& call : Calls) {
            text += (text.empty() ? "" : " ") + call;
        }
        return text;
    }
};

// Stands in for the capture facade. Most calls are written to the shared log as a short word with
// the device kind and an argument, such as "modality:8=2". IsDeviceKindAvailable and GetSourceText
// are not logged, so calling them does not disturb an expected log.
class CFakeCapture : public IRQImageCapture {
public:
    explicit CFakeCapture(CCallLog& log) : Log(log) {}
    bool StartCapture(int kind) override
    {
        Log.Add("start:" + std::to_string(kind));
        return StartAnswer;
    }
    bool EndCapture() override
    {
        Log.Add("end");
        return true;
    }
    bool RunDeviceTool(int kind, const std::string& tool) override
    {
        Log.Add("tool:" + std::to_string(kind) + ":" + tool);
        return true;
    }
    void SetDeviceKindEnabled(int kind, unsigned char value) override
    {
        Log.Add("enabled:" + std::to_string(kind) + "=" + std::to_string(value));
    }
    void SetDeviceKindModality(int kind, int imageType) override
    {
        Log.Add("modality:" + std::to_string(kind) + "=" + std::to_string(imageType));
    }
    void SetRegion(int region) override { Log.Add("region:" + std::to_string(region)); }
    bool IsDeviceKindAvailable(int) const override { return true; }
    bool IsSourceReady(int index) const override
    {
        // Logging works in a const method because Log is a reference: the constness covers the
        // member, not the object it refers to.
        Log.Add("ready:" + std::to_string(index));
        return SourceReady;
    }
    bool PerformDeviceOperation(const TRQDeviceOperationPtr& operation) override
    {
        std::string call = "op:" + std::to_string(operation->GetDeviceKind()) + ":" + operation->GetOperationName();
        // The sensor query returns its result through the operation object itself, so the fake
        // writes the test's SensorID into it. The caller reads the answer from the same object
        // after the call.
        if (auto* query = dynamic_cast<TRQZORVDeviceOperation_GetNextCapturingZentaMSensorID*>(operation.Get())) {
            query->SensorID = SensorID;
        }
        // The association is added to the log entry, giving for example
        // "op:3:SetZentaMDeviceAssociation=sensor-7", so a test sees both the kind addressed and
        // the value sent.
        if (auto* set = dynamic_cast<TRQZORVDeviceOperation_SetZentaMDeviceAssociation*>(operation.Get())) {
            call += "=" + set->Association;
        }
        Log.Add(call);
        return true;
    }
    std::string GetSourceText(int kind) const override { return "Kind " + std::to_string(kind); }

    CCallLog& Log;
    bool StartAnswer = true;
    bool SourceReady = true;
    std::string SensorID;
};

class CFakeSelector : public IRQZentaMCaptureDevSelector {
public:
    explicit CFakeSelector(CCallLog& log) : Log(log) {}
    void SetInputs(bool flag, bool smallAllowed, bool largeAllowed) override
    {
        // The entry holds the flag as 1 or 0, then S and L for the sizes allowed, with a dash for
        // a size that is not. "selector:0-L" thus means flag off, small refused, large allowed.
        Log.Add(std::string("selector:") + (flag ? "1" : "0") + (smallAllowed ? "S" : "-") +
                (largeAllowed ? "L" : "-"));
    }
    // Execute leaves no log entry. A cancelled selection therefore shows as a log that ends with
    // the "selector:" entry and has no association after it.
    bool Execute() override { return Chosen; }
    std::string GetAssociation() const override { return "sensor-7"; }
    bool GetLargeSensor() const override { return Large; }
    CCallLog& Log;
    bool Chosen = true;
    bool Large = false;
};

// The handler with its checks recorded and answered by the test; the
// dispatch's own steps run as built.
class CStepHandler : public TRQActionHandler {
public:
    // The handler, the log and the state are tied by reference, so the fixture must declare the
    // log and the state before this object and keep them alive as long as it lives.
    CStepHandler(TRQShellComponents& components, CCallLog& log, TRQState& state)
        : TRQActionHandler(components), Log(log), State(state)
    {
    }
    bool CheckDatabaseSpace() override
    {
        Note("space");
        return SpaceAnswer;
    }
    bool CheckDatabaseConnection() override
    {
        Note("connection");
        return ConnectionAnswer;
    }
    bool EnsureZentaMSensorAssociation(int kind) override
    {
        Note("sensor:" + std::to_string(kind));
        return SensorAnswer;
    }
    bool SelectZentaMSensor(bool& large) override
    {
        Note("select");
        // The size is written even when the answer is false, so a caller must look at the return
        // value before it uses large.
        large = SelectLarge;
        return SensorAnswer;
    }
    // The two start routines are replaced by notes, so step tests see "intra:4" or "cbct:22" and
    // nothing of what the routines do. The CaptureRoutines tests run the real ones.
    void StartIntraCapture(int kind) override { Note("intra:" + std::to_string(kind)); }
    void StartCBCTCapture(int kind) override { Note("cbct:" + std::to_string(kind)); }

    // Writes "clear" once the state forgot its full-mouth-series form.
    void Note(const std::string& call)
    {
        NoteClear();
        Log.Add(call);
    }
    // The state does not log the loss of its form, so this looks for it just before the next entry
    // is written. For ActionStartCapture_IntraLeft the form is already gone when the space check
    // is noted, which gives "clear space ...". Cleared latches, so the word appears at most once
    // per handler.
    void NoteClear()
    {
        if (!Cleared && State.GetActiveFmsForm() == nullptr) {
            Cleared = true;
            Log.Add("clear");
        }
    }

    CCallLog& Log;
    TRQState& State;
    bool Cleared = false;
    bool SpaceAnswer = true;
    bool ConnectionAnswer = true;
    bool SensorAnswer = true;
    bool SelectLarge = false;
};

// The capture facade logs through the handler so that a cleared form shows
// before the facade's calls too.
class CNotingCapture : public CFakeCapture {
public:
    // Takes a reference to a pointer because the fixture declares the capture before the handler.
    // The pointer is followed when a call arrives, by which time the handler exists.
    CNotingCapture(CCallLog& log, CStepHandler*& handler) : CFakeCapture(log), Handler(handler) {}
    bool StartCapture(int kind) override
    {
        // Starts without any check, such as ActionStartCapture_Vistrel, log a facade call first.
        // Without this look at the state, "clear" would come after "region:7" instead of before
        // it.
        Handler->NoteClear();
        return CFakeCapture::StartCapture(kind);
    }
    void SetRegion(int region) override
    {
        Handler->NoteClear();
        CFakeCapture::SetRegion(region);
    }
    CStepHandler*& Handler;
};

// Runs one action through the dispatch with recorded steps. Member order matters: log, state and
// components come before the objects that keep references to them. The constructor body fills
// components after the handler is built, which works because the handler reads them through a
// reference; for the same reason a test can set ImageCapture to null later.
struct CStepFixture {
    CStepFixture()
    {
        components.State = &state;
        components.Messages = &messages;
        components.ImageCapture = &capture;
        // A form is active from the beginning, so an action that drops it can be told apart from
        // one that keeps it.
        state.SetActiveFmsForm(&fmsForm);
    }
    // Handles an action of the given name and returns the whole log so far. The last NoteClear
    // catches a form dropped after the final logged call. The log is not emptied between runs, so
    // a second Run on the same fixture returns the calls of both.
    std::string Run(const std::string& name)
    {
        TRQAction action(&actions, name);
        handler.HandleAction(&action);
        handler.NoteClear();
        return log.Text();
    }
    CCallLog log;
    TRQActionContainer actions;
    CCaptureState state;
    CFakeMessages messages;
    CStepHandler* handlerPointer = &handler;
    CNotingCapture capture{log, handlerPointer};
    TRQShellComponents components;
    CStepHandler handler{components, log, state};
    CFakeForm fmsForm{rqfkFMS};
};

// Pairs an action name with the complete log it must produce. "clear space connection region:7
// start:1" reads: the active form is dropped, the space check and the connection check run, the
// region is set to 7, and kind 1 starts. A row without "clear" also asserts that the form is kept.
struct TStepCase {
    const char* Action;
    const char* Calls;
};

// The checks of each start in order, and what starts; every check passes.
const TStepCase kStepMatrix[] = {
    {"ActionStartCapture_VQDVJD", "clear space connection start:0"},
    {"ActionStartCapture_Intra", "space connection intra:1"},
    {"ActionStartCapture_IntraLeft", "clear space connection region:7 start:1"},
    {"ActionStartCapture_IntraRight", "clear space connection region:4 start:1"},
    {"ActionStartCapture_IntraUpper", "clear space connection region:1 start:1"},
    {"ActionStartCapture_IntraLower", "clear space connection region:2 start:1"},
    {"ActionStartCapture_SmallZentaM", "clear space connection sensor:2 region:7 start:2"},
    {"ActionStartCapture_SmallZentaMFMS", "space connection sensor:2 intra:2"},
    {"ActionStartCapture_LargeZentaM", "clear space connection sensor:3 region:7 start:3"},
    {"ActionStartCapture_LargeZentaMFMS", "space connection sensor:3 intra:3"},
    {"ActionStartCapture_SelectZentaM", "clear space connection select region:7 start:2"},
    {"ActionStartCapture_SelectZentaMFMS", "space connection select intra:2"},
    {"ActionStartCapture_Flarix", "clear space connection region:7 start:4"},
    {"ActionStartCapture_FlarixFMS", "space connection intra:4"},
    {"ActionStartCapture_Pilo", "clear space connection region:7 start:6"},
    {"ActionStartCapture_PiloFMS", "space connection intra:6"},
    {"ActionStartCapture_VozerIvi", "start:9"},
    {"ActionStartCapture_Vistrel", "clear region:7 start:10"},
    {"ActionStartCapture_VistrelFMS", "intra:10"},
    {"ActionStartCapture_Cendro", "clear region:7 start:11"},
    {"ActionStartCapture_CendroFMS", "intra:11"},
    {"ActionStartCapture_Scantrova", "clear region:7 start:12"},
    {"ActionStartCapture_ScantrovaFMS", "intra:12"},
    {"ActionStartCapture_Cendro_Lumat", "clear region:7 start:13"},
    {"ActionStartCapture_Cendro_LumatFMS", "intra:13"},
    {"ActionStartCapture_Scantrova_One", "clear region:7 start:14"},
    {"ActionStartCapture_Scantrova_OneFMS", "intra:14"},
    {"ActionStartCapture_Quibo", "clear region:7 start:15"},
    {"ActionStartCapture_QuiboFMS", "intra:15"},
    {"ActionStartCapture_Brisa", "clear space connection start:16"},
    {"ActionStartCapture_BrisaE", "clear space connection start:17"},
    {"ActionStartCapture_VQ3", "clear space connection start:18"},
    {"ActionStartCapture_Pantrova", "clear space connection start:19"},
    {"ActionStartCapture_XQV", "clear space connection start:20"},
    {"ActionStartCapture_Morrant", "clear space connection start:21"},
    {"ActionStartCapture_TRM450", "connection clear region:7 start:25"},
    {"ActionStartCapture_TRM450FMS", "connection intra:25"},
    {"ActionStartCapture_Quentar3D", "cbct:22"},
    {"ActionStartCapture_VQ300", "cbct:23"},
    {"ActionStartCapture_VQ30", "cbct:24"},
    {"ActionStartCapture_Morrant3D", "cbct:26"},
    {"ActionStartCapture_Quentar3Dx", "cbct:27"},
    {"ActionStartCapture_Pantrovaplus", "cbct:28"},
    {"ActionSelectTWAINSource", "op:8:SelectCaptureSource"},
    {"ActionCaptureTWAINPan", "modality:8=1 start:8"},
    {"ActionCaptureTWAINCeph", "modality:8=2 start:8"},
    {"ActionCaptureTWAINIntra", "modality:8=3 start:8"},
    {"ActionCaptureTWAINPhoto", "modality:8=4 start:8"},
    {"ActionStartCapture_TWAIN", "start:8"},
    {"ActionEndCapture_ZORV", "end"},
    {"ActionVistrelSettings", "tool:10:Setup"},
    {"ActionVistrelMaintenanceTool", "tool:10:Maintenance"},
    {"ActionCendroSettings", "tool:11:Setup"},
    {"ActionCendroMaintenanceTool", "tool:11:Maintenance"},
    {"ActionScantrovaSettings", "tool:12:Setup"},
    {"ActionScantrovaMaintenanceTool", "tool:12:Maintenance"},
    {"ActionCendroLumatSettings", "tool:13:Setup"},
    {"ActionCendroLumatMaintenanceTool", "tool:13:Maintenance"},
    {"ActionScantrovaOneSettings", "tool:14:Setup"},
    {"ActionScantrovaOneMaintenanceTool", "tool:14:Maintenance"},
    {"ActionQuiboSettings", "tool:15:Setup"},
    {"ActionQuiboMaintenanceTool", "tool:15:Maintenance"},
    {"ActionBrisaSettings", "tool:16:Setup"},
    {"ActionBrisaMaintenanceTool", "tool:16:Maintenance"},
    {"ActionBrisaESettings", "tool:17:Setup"},
    {"ActionBrisaEMaintenanceTool", "tool:17:Maintenance"},
    {"ActionVQ3Settings", "tool:18:Setup"},
    {"ActionVQ3MaintenanceTool", "tool:18:Maintenance"},
    {"ActionPantrovaSettings", "tool:19:Setup"},
    {"ActionPantrovaMaintenanceTool", "tool:19:Maintenance"},
    {"ActionXQVSettings", "tool:20:Setup"},
    {"ActionXQVMaintenanceTool", "tool:20:Maintenance"},
    {"ActionTRM450Settings", "tool:25:Setup"},
};

}  // namespace

TEST(CaptureActions, EachStartRunsItsChecksInOrder)
{
    for (const TStepCase& c : kStepMatrix) {
        // A new fixture for each row gives an empty log, a reset Cleared latch and an active form.
        CStepFixture f;
        EXPECT_EQ(f.Run(c.Action), c.Calls) << c.Action;
        EXPECT_TRUE(f.messages.Messages.empty()) << c.Action;
    }
}

TEST(CaptureActions, EveryCaptureRouteIsServed)
{
    // Every route of the capture family is one of the matrix rows, so none
    // falls through without doing anything.
    std::set<std::string> rows;
    for (const TStepCase& c : kStepMatrix) {
        rows.insert(c.Action);
    }
    // The check runs from the routes to the rows: a new route whose routine is "Capture" fails
    // here until kStepMatrix has a row for it.
    for (const TRQActionRoute& route : TRQActionHandler::GetRoutes()) {
        if (std::string(route.Routine) == "Capture") {
            EXPECT_TRUE(rows.count(route.Action)) << route.Action;
        }
    }
    // The TRM450 has a settings action among the rows, but its maintenance name has no route.
    EXPECT_EQ(TRQActionHandler::FindRoute("ActionTRM450MaintenanceTool"), nullptr);
}

TEST(CaptureActions, AFailingCheckEndsTheStart)
{
    // Calls ends with the check that fails, which shows that nothing later ran. With the sensor
    // check failing, ActionStartCapture_SmallZentaM stops at "sensor:2", before the region and the
    // start.
    struct TFailure {
        const char* Action;
        const char* Check;  // space, connection or sensor
        const char* Calls;
    };
    const TFailure failures[] = {
        {"ActionStartCapture_VQDVJD", "space", "clear space"},
        {"ActionStartCapture_IntraLeft", "connection", "clear space connection"},
        {"ActionStartCapture_SmallZentaM", "sensor", "clear space connection sensor:2"},
        {"ActionStartCapture_LargeZentaMFMS", "sensor", "space connection sensor:3"},
        {"ActionStartCapture_SelectZentaM", "sensor", "clear space connection select"},
        {"ActionStartCapture_TRM450", "connection", "connection"},
        {"ActionStartCapture_TRM450FMS", "connection", "connection"},
    };
    for (const TFailure& c : failures) {
        CStepFixture f;
        std::string check = c.Check;
        // Exactly one of the three answers becomes false for each row, so the stop can come from
        // that check alone.
        f.handler.SpaceAnswer = check != "space";
        f.handler.ConnectionAnswer = check != "connection";
        f.handler.SensorAnswer = check != "sensor";
        EXPECT_EQ(f.Run(c.Action), c.Calls) << c.Action;
        // A failed space check leaves CaptureRefused set; a failed connection or sensor check does
        // not touch it.
        EXPECT_EQ(f.state.CaptureRefused, check == "space") << c.Action;
    }
}

TEST(CaptureActions, TheRefusedFlagStopsOnlyTheStartsThatReadIt)
{
    CStepFixture f;
    f.state.SetCaptureRefused(true);
    // The plate scanners do not look at it.
    EXPECT_EQ(f.Run("ActionStartCapture_Vistrel"), "clear region:7 start:10");

    CStepFixture g;
    g.state.SetCaptureRefused(true);
    // The TRM450 reads the flag as it is and makes no new space check.
    g.Run("ActionStartCapture_TRM450");
    // The empty log shows that not even the connection check was asked, and the form still being
    // there shows that the flag is read before the form is dropped.
    EXPECT_EQ(g.log.Calls, std::vector<std::string>{});
    EXPECT_NE(g.state.GetActiveFmsForm(), nullptr);

    // A passing space check clears the flag again.
    CStepFixture h;
    h.state.SetCaptureRefused(true);
    // The old flag does not block this start, because its own space check runs first and
    // overwrites the flag with the new result.
    EXPECT_EQ(h.Run("ActionStartCapture_Brisa"), "clear space connection start:16");
    EXPECT_FALSE(h.state.CaptureRefused);
}

TEST(CaptureActions, TheSelectedSensorSizeChoosesTheKind)
{
    CStepFixture f;
    f.handler.SelectLarge = true;
    // The size comes back through SelectZentaMSensor: large gives kind 3 here, while the matrix
    // rows for the same two actions use small and give kind 2.
    EXPECT_EQ(f.Run("ActionStartCapture_SelectZentaM"), "clear space connection select region:7 start:3");
    CStepFixture g;
    g.handler.SelectLarge = true;
    EXPECT_EQ(g.Run("ActionStartCapture_SelectZentaMFMS"), "space connection select intra:3");
}

TEST(CaptureActions, TheLeftButtonKeepsTheRegionWhileADeviceCaptures)
{
    // At each of these positions the start that would set region 7 leaves the region alone, while
    // the one for region 4 still sets its own. An IntraLeft start during such a capture therefore
    // does not overwrite the region already chosen.
    for (int position : {16, 30, 35, 38}) {
        CStepFixture f;
        f.state.SetCaptureFlag(position, true);
        EXPECT_EQ(f.Run("ActionStartCapture_IntraLeft"), "clear space connection start:1") << position;
        CStepFixture g;
        g.state.SetCaptureFlag(position, true);
        EXPECT_EQ(g.Run("ActionStartCapture_IntraRight"), "clear space connection region:4 start:1") << position;
    }
    // A capture state that is no device capture does not keep it.
    CStepFixture h;
    h.state.SetCaptureFlag(20, true);
    EXPECT_EQ(h.Run("ActionStartCapture_Flarix"), "clear space connection region:7 start:4");
}

TEST(CaptureActions, TheTwainModalityStaysStoredForTheRepeatAction)
{
    CStepFixture f;
    f.Run("ActionCaptureTWAINCeph");
    // The text covers both runs. The second adds just "start:8", so the repeat action starts with
    // the modality set earlier and sends none itself.
    EXPECT_EQ(f.Run("ActionStartCapture_TWAIN"), "modality:8=2 start:8 start:8");
}

TEST(CaptureActions, SelectingTheTwainSourceHoldsTheStateFlagAroundTheOperation)
{
    CStepFixture f;
    std::vector<bool> seen;
    // Every change report samples the flag. Exactly two samples, true then false, mean it was
    // raised once and lowered once.
    f.state.OnChange = [&](TRQState* s) { seen.push_back(s->GetSelectingCaptureSource()); };
    f.Run("ActionSelectTWAINSource");
    // The outer parentheses keep the comma inside the braces from splitting the macro argument in
    // two.
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    EXPECT_FALSE(f.state.GetSelectingCaptureSource());
}

TEST(CaptureActions, WithoutAFacadeTheFacadeCallsAreSkippedAndTheStateStillFollows)
{
    for (const TStepCase& c : kStepMatrix) {
        CStepFixture f;
        // The handler sees the null because it reads components through its reference. The
        // recorded checks still log, so the loop looks for the facade's own prefixes instead of
        // expecting an empty log.
        f.components.ImageCapture = nullptr;
        f.Run(c.Action);
        for (const std::string& call : f.log.Calls) {
            EXPECT_EQ(call.find("start:"), std::string::npos) << c.Action;
            EXPECT_EQ(call.find("region:"), std::string::npos) << c.Action;
            EXPECT_EQ(call.find("tool:"), std::string::npos) << c.Action;
            EXPECT_EQ(call.find("op:"), std::string::npos) << c.Action;
        }
    }
    CStepFixture f;
    f.components.ImageCapture = nullptr;
    std::vector<bool> seen;
    f.state.OnChange = [&](TRQState* s) { seen.push_back(s->GetSelectingCaptureSource()); };
    f.Run("ActionSelectTWAINSource");
    // The flag is still raised and lowered without a facade, so listeners see the same two changes
    // as with one.
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    f.Run("ActionStartCapture_Vistrel");
    EXPECT_EQ(f.state.GetActiveFmsForm(), nullptr);
}

// ---- The start routines themselves ----

namespace {

// A full-mouth-series form with its own log, kept apart from the facade's. HasEmptySlot and
// StartSlotCapture answer separately, so a test can build a form that has an empty slot but still
// refuses the capture.
class CSlotForm : public CFakeForm {
public:
    CSlotForm() : CFakeForm(rqfkFMS) {}
    bool HasEmptySlot() const override { return EmptySlot; }
    bool StartSlotCapture(int kind) override
    {
        SlotLog.push_back("slot-capture:" + std::to_string(kind));
        return SlotAnswer;
    }
    void EndSlotCapture() override { SlotLog.push_back("end-slot-capture"); }
    std::vector<std::string> SlotLog;
    void SetTemplateList(const std::vector<CSafePtr<CFMSTemplate>>& templates) override { Templates = templates; }
    bool InitializeFromTemplate(const CSafePtr<CFMSTemplate>& start, const CSafePtr<CStudy>& study,
                                const CSafePtr<CPatient>& patient) override
    {
        // The three pointers are kept so that a test can compare identity, showing that the
        // selected template and the active study themselves arrived and not copies.
        Started = start;
        StartedStudy = study;
        StartedPatient = patient;
        return true;
    }
    bool EmptySlot = true;
    bool SlotAnswer = true;
    std::vector<CSafePtr<CFMSTemplate>> Templates;
    CSafePtr<CFMSTemplate> Started;
    CSafePtr<CStudy> StartedStudy;
    CSafePtr<CPatient> StartedPatient;
};

// Hands out the same member form for every request, so a test can inspect it afterwards through
// factory.Form. The length of Kinds is the number of forms requested.
struct CSlotFactory : IRQDocumentFormFactory {
    IRQDocumentForm* CreateForm(TRQFormKind kind) override
    {
        Kinds.push_back(kind);
        return &Form;
    }
    void ShowForm(IRQDocumentForm*) override {}
    CSlotForm Form;
    std::vector<TRQFormKind> Kinds;
};

class CFakeIntraDialog : public IRQIntraCaptureDialog {
public:
    CSafePtr<CFMSTemplate> GetSelectedTemplate() const override { return Selected; }
    void ReleaseTemplates() override { ++Releases; }
    CSafePtr<CFMSTemplate> Selected{new CFMSTemplate()};
    // Counts the releases, so tests can require exactly one on success and on failure, and none
    // when the dialog's templates were not involved.
    int Releases = 0;
};

class CFakeLauncher : public IRQImageViewerLauncher {
public:
    bool GetRunningViewers(std::vector<std::string>& names, bool only3D) override
    {
        // Keeps the filter it was asked with, so the test can confirm that the query was limited
        // to 3D viewers. The return value is true as soon as one name is listed.
        Only3D = only3D;
        names = Running;
        return !Running.empty();
    }
    std::vector<std::string> Running;
    bool Only3D = false;
};

class CConnectionDatabase : public TRQLiteDatabase {
public:
    // Replaces just the connection answer; the rest of TRQLiteDatabase runs as built, and the
    // space check depends on that.
    bool IsConnected() override { return Connected; }
    bool Connected = true;
};

// Runs the real TRQActionHandler and TRQFormManager over faked neighbours. area and factory are
// declared before manager, and components before handler, because the later members are built from
// them. The callbacks capture this, so a fixture must stay where it was created and not be copied
// or moved.
struct CRoutineFixture {
    CRoutineFixture()
    {
        components.State = &state;
        components.Messages = &messages;
        components.ImageCapture = &capture;
        components.ZentaMSelector = &selector;
        components.IntraCaptureDialog = &intraDialog;
        components.ViewerLauncher = &launcher;
        components.Database = &database;
        components.FormManager = &manager;
        components.GetActiveStudy = [this] { return study; };
        manager.OnGetTemplateList = [this](std::vector<CSafePtr<CFMSTemplate>>& list) {
            // The list holds the same template object that the dialog reports as selected. Setting
            // OnGetTemplateList to null in a test takes the list away altogether.
            list = {intraDialog.Selected};
        };
        handler.OnError = [this](TRQActionHandler*, TRQError& error) {
            // Errors are kept as "message@function", so one comparison covers both the text and
            // the routine that reported it.
            errors.push_back(error.ErrorMessage.Message + "@" + error.ErrorMessage.Function);
        };
    }
    CCallLog log;
    CCaptureState state;
    CFakeMessages messages;
    CFakeCapture capture{log};
    CFakeSelector selector{log};
    CFakeIntraDialog intraDialog;
    CFakeLauncher launcher;
    CConnectionDatabase database;
    CFakeArea area;
    CSlotFactory factory;
    TRQFormManager manager{&area, &factory, nullptr};
    CSafePtr<CStudy> study{new CStudy()};
    TRQShellComponents components;
    TRQActionHandler handler{components};
    std::vector<std::string> errors;
};

}  // namespace

TEST(CaptureRoutines, TheConnectionCheckWarnsWhenTheDatabaseIsDown)
{
    CRoutineFixture f;
    EXPECT_TRUE(f.handler.CheckDatabaseConnection());
    EXPECT_TRUE(f.messages.Messages.empty());
    f.database.Connected = false;
    EXPECT_FALSE(f.handler.CheckDatabaseConnection());
    ASSERT_EQ(f.messages.Messages.size(), 1u);
    EXPECT_EQ(f.messages.Messages[0].first,
              "Image capturing cannot be started because connection to database is down.");
    EXPECT_EQ(f.messages.Messages[0].second, rqmtWarning);
    // A null Database gives the same refusal as a lost connection, so the check does not need a
    // database to be set.
    f.components.Database = nullptr;
    EXPECT_FALSE(f.handler.CheckDatabaseConnection());
}

TEST(CaptureRoutines, TheSpaceCheckAsksTheFirstCaptureSourceWhenSpaceIsFine)
{
    CRoutineFixture f;
    // The folder database reports enough space (state 0).
    f.capture.SourceReady = false;
    // Enough space is not sufficient: source 0 must also be ready, otherwise the check fails.
    EXPECT_FALSE(f.handler.CheckDatabaseSpace());
    EXPECT_EQ(f.log.Text(), "ready:0");
    f.capture.SourceReady = true;
    EXPECT_TRUE(f.handler.CheckDatabaseSpace());
    // With no facade there is no source to ask, and the space result alone decides.
    f.components.ImageCapture = nullptr;
    EXPECT_TRUE(f.handler.CheckDatabaseSpace());
}

TEST(CaptureRoutines, AnAssociatedSensorNeedsNoSelection)
{
    CRoutineFixture f;
    // The blanks around the ID do not matter. As something other than blanks is there, the sensor
    // counts as associated and the selector is not opened.
    f.capture.SensorID = "  12 ";
    EXPECT_TRUE(f.handler.EnsureZentaMSensorAssociation(3));
    EXPECT_EQ(f.log.Text(), "op:3:GetNextCapturingZentaMSensorID");
}

TEST(CaptureRoutines, WithoutAnAssociatedSensorTheSelectorOffersOnlyTheStartsSize)
{
    CRoutineFixture f;
    // An ID made of blanks alone counts as none, so the selection has to run.
    f.capture.SensorID = "   ";
    EXPECT_TRUE(f.handler.EnsureZentaMSensorAssociation(3));
    // The query and the association go to kind 3, the kind being started, but the timer reset goes
    // to kind 2. The same reset appears when the selection runs without a given kind.
    EXPECT_EQ(f.log.Text(), "op:3:GetNextCapturingZentaMSensorID op:2:ResetZentaMSensorListUpdateTimer selector:0-L "
                            "op:3:SetZentaMDeviceAssociation=sensor-7");

    CRoutineFixture g;
    g.selector.Chosen = false;
    // Cancelling returns false after the selector entry, and no association is sent.
    EXPECT_FALSE(g.handler.EnsureZentaMSensorAssociation(2));
    EXPECT_EQ(g.log.Text(), "op:2:GetNextCapturingZentaMSensorID op:2:ResetZentaMSensorListUpdateTimer selector:0S-");
}

TEST(CaptureRoutines, SelectingASensorOffersBothSizesAndAssociatesTheChosenOne)
{
    CRoutineFixture f;
    f.selector.Large = true;
    bool large = false;
    EXPECT_TRUE(f.handler.SelectZentaMSensor(large));
    EXPECT_TRUE(large);
    // The chosen size decides where the association goes: with Large set it is sent to kind 3.
    // Both sizes are offered here, unlike in the check for a fixed kind.
    EXPECT_EQ(f.log.Text(),
              "op:2:ResetZentaMSensorListUpdateTimer selector:0SL op:3:SetZentaMDeviceAssociation=sensor-7");

    CRoutineFixture g;
    g.selector.Chosen = false;
    EXPECT_FALSE(g.handler.SelectZentaMSensor(large));
    EXPECT_EQ(g.log.Text(), "op:2:ResetZentaMSensorListUpdateTimer selector:0SL");

    // Cancelled in the selection: the action starts nothing.
    CRoutineFixture h;
    h.selector.Chosen = false;
    TRQActionContainer actions;
    TRQAction action(&actions, "ActionStartCapture_SelectZentaM");
    h.handler.HandleAction(&action);
    // The selector entry is the last one, so neither a region nor a start followed the cancelled
    // choice.
    EXPECT_EQ(h.log.Calls.back(), "selector:0SL");
}

TEST(CaptureRoutines, IntraCaptureMakesANewFullMouthSeriesFromTheSelectedTemplate)
{
    CRoutineFixture f;
    f.handler.StartIntraCapture(4);
    EXPECT_EQ(f.factory.Kinds, std::vector<TRQFormKind>{rqfkFMS});
    EXPECT_EQ(f.factory.Form.Started.Get(), f.intraDialog.Selected.Get());
    EXPECT_EQ(f.factory.Form.StartedStudy.Get(), f.study.Get());
    // The form is told 3 although the facade starts kind 4; the same 3 appears in the tests that
    // start kinds 1 and 6. The device kind and the slot argument are separate values.
    EXPECT_EQ(f.factory.Form.SlotLog, std::vector<std::string>{"slot-capture:3"});
    EXPECT_EQ(f.log.Text(), "start:4");
    // The form becomes the active one in the state, where it remains after a successful start.
    EXPECT_EQ(f.state.GetActiveFmsForm(), &f.factory.Form);
    EXPECT_EQ(f.intraDialog.Releases, 1);
    EXPECT_TRUE(f.messages.Messages.empty());
}

TEST(CaptureRoutines, TheActiveFullMouthSeriesIsOfferedOnlyWithAnEmptySlot)
{
    // Answered yes: the capture goes into the active form.
    CRoutineFixture f;
    CSlotForm active;
    // The form must be both listed in the area and marked active before the manager treats it as
    // the candidate for continuing.
    f.area.Forms = {&active};
    f.area.Active = &active;
    f.messages.Answer = rqmrYes;
    f.handler.StartIntraCapture(1);
    ASSERT_EQ(f.messages.Messages.size(), 1u);
    EXPECT_EQ(f.messages.Messages[0].first, "Do you want to continue FMS capture to the active FMS template?");
    EXPECT_EQ(f.messages.Messages[0].second, rqmtWarning);
    EXPECT_TRUE(f.factory.Kinds.empty());
    EXPECT_EQ(active.SlotLog, std::vector<std::string>{"slot-capture:3"});
    EXPECT_EQ(f.state.GetActiveFmsForm(), &active);

    // Answered no: a new form.
    CRoutineFixture g;
    CSlotForm other;
    g.area.Forms = {&other};
    g.area.Active = &other;
    g.messages.Answer = rqmrNo;
    g.handler.StartIntraCapture(1);
    EXPECT_EQ(g.factory.Kinds.size(), 1u);
    EXPECT_TRUE(other.SlotLog.empty());

    // No empty slot: not offered, a new form.
    CRoutineFixture h;
    CSlotForm full;
    full.EmptySlot = false;
    h.area.Forms = {&full};
    h.area.Active = &full;
    h.handler.StartIntraCapture(1);
    // No message means that the question depends on HasEmptySlot: a full form leads straight to a
    // new one, with no answer needed.
    EXPECT_TRUE(h.messages.Messages.empty());
    EXPECT_EQ(h.factory.Kinds.size(), 1u);
}

TEST(CaptureRoutines, IntraCaptureFailuresAreReportedAndStartNothing)
{
    // An empty slot but no empty intraoral one.
    CRoutineFixture f;
    CSlotForm active;
    // HasEmptySlot still answers true, so the question is asked and accepted. The refusal comes
    // afterwards from StartSlotCapture, before the facade is called, which is why the log stays
    // empty.
    active.SlotAnswer = false;
    f.area.Forms = {&active};
    f.area.Active = &active;
    f.messages.Answer = rqmrYes;
    f.handler.StartIntraCapture(1);
    EXPECT_EQ(f.errors, std::vector<std::string>{"No available intra slots in FMS.@StartIntraCapture"});
    EXPECT_EQ(f.log.Text(), "");
    // The dialog's templates are released on the failure path too, exactly once.
    EXPECT_EQ(f.intraDialog.Releases, 1);

    // No templates: no form.
    CRoutineFixture g;
    g.manager.OnGetTemplateList = nullptr;
    g.handler.StartIntraCapture(1);
    EXPECT_EQ(g.errors, std::vector<std::string>{"Failed to fetch template list from database.@StartIntraCapture"});
    EXPECT_EQ(g.log.Text(), "");
    EXPECT_EQ(g.intraDialog.Releases, 1);

    // The facade refuses: the form leaves capture mode.
    CRoutineFixture h;
    h.capture.StartAnswer = false;
    h.handler.StartIntraCapture(6);
    // The form enters slot capture before the facade is started, so a refused start has to be
    // taken back: the form is told to end, and the state no longer names it as active. No error is
    // reported for this case.
    EXPECT_EQ(h.factory.Form.SlotLog, (std::vector<std::string>{"slot-capture:3", "end-slot-capture"}));
    EXPECT_EQ(h.state.GetActiveFmsForm(), nullptr);
    EXPECT_TRUE(h.errors.empty());
}

TEST(CaptureRoutines, IntraCaptureWhileADeviceCapturesOnlyRestartsTheFacade)
{
    CRoutineFixture f;
    CSlotForm active;
    f.area.Forms = {&active};
    f.area.Active = &active;
    f.state.SetActiveFmsForm(&active);
    // Position 31 marks a running device capture, which takes the short path: the facade is
    // started again, while the form, the template list and the dialog are left alone.
    f.state.SetCaptureFlag(31, true);
    f.handler.StartIntraCapture(2);
    EXPECT_EQ(f.log.Text(), "start:2");
    EXPECT_TRUE(active.SlotLog.empty());
    EXPECT_TRUE(f.factory.Kinds.empty());
    EXPECT_EQ(f.state.GetActiveFmsForm(), &active);
    EXPECT_EQ(f.intraDialog.Releases, 0);
}

TEST(CaptureRoutines, ConeBeamCaptureIsRefusedWhileThreeDViewersRun)
{
    CRoutineFixture f;
    // The names are joined with a comma and a blank inside the message, so two entries make "(A,
    // B)".
    f.launcher.Running = {"A", "B"};
    f.handler.StartCBCTCapture(22);
    EXPECT_TRUE(f.launcher.Only3D);
    ASSERT_EQ(f.messages.Messages.size(), 1u);
    EXPECT_EQ(f.messages.Messages[0].first,
              "Image capturing cannot be started while 3D viewer applications are running (A, B).");
    EXPECT_EQ(f.log.Text(), "");

    CRoutineFixture g;
    CSlotForm active;
    g.state.SetActiveFmsForm(&active);
    g.handler.StartCBCTCapture(27);
    EXPECT_EQ(g.log.Text(), "start:27");
    // With no viewer running, the cone-beam start drops the active full-mouth-series form, since
    // its images do not go into slots.
    EXPECT_EQ(g.state.GetActiveFmsForm(), nullptr);

    CRoutineFixture h;
    h.database.Connected = false;
    h.handler.StartCBCTCapture(27);
    EXPECT_EQ(h.log.Text(), "");
    // The single message is the connection warning; the start ends there and the facade is not
    // called.
    EXPECT_EQ(h.messages.Messages.size(), 1u);
}

TEST(CaptureRoutines, WithoutAFacadeTheStartRoutinesDoNothing)
{
    CRoutineFixture f;
    // The missing facade is noticed before anything else happens, so the user sees no question, no
    // form is created and no error is reported.
    f.components.ImageCapture = nullptr;
    f.handler.StartIntraCapture(1);
    f.handler.StartCBCTCapture(22);
    EXPECT_TRUE(f.factory.Kinds.empty());
    EXPECT_TRUE(f.messages.Messages.empty());
    EXPECT_TRUE(f.errors.empty());
}
