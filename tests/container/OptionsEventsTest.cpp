// The options dialog's events: a settings change handed to every component
// that uses an option (in order, the absent ones passed over), the sensor
// settings with their time-outs in milliseconds, the battery operations
// behind their questions and the listing of the reconstruction programs.

#include <gtest/gtest.h>

#include <stdexcept>

#include "container/RQComponentContainer.h"
#include "dicomconv/DcmDataUtils.h"
#include "shell/ShellFakes.h"

namespace options_events_test {

namespace {

// Writes a boolean as one character so that log lines compare as text: true and false for the two
// mirror flags give "1,0".
std::string Flag(bool value) { return value ? "1" : "0"; }

// Records every operation with its fields, in the order received.
class CRecordingCapture : public IRQImageCapture {
public:
    bool StartCapture(int) override { return true; }
    bool EndCapture() override { return true; }
    bool RunDeviceTool(int, const std::string&) override { return true; }
    void SetDeviceKindEnabled(int, unsigned char) override {}
    void SetRegion(int) override {}
    // Only kind 1 answers as available. The settings for kinds 0, 4 and 6 are still expected in
    // the log, so handing them out does not depend on this answer.
    bool IsDeviceKindAvailable(int kind) const override { return kind == 1; }
    bool IsSourceReady(int) const override { return true; }
    // Turns an operation into one line: kind, colon, name and then the fields of the settings
    // types it recognises, such as "1:SetZentaSettings 1,2,300,120000". Operations without a
    // branch here, such as the battery commands, are logged by kind and name alone.
    bool PerformDeviceOperation(const TRQDeviceOperationPtr& operation) override
    {
        std::string line = std::to_string(operation->GetDeviceKind()) + ":" + operation->GetOperationName();
        const TRQImageCaptureDeviceOperation* op = operation.Get();
        if (auto* m = dynamic_cast<const TRQZORVDeviceOperation_VQDVJDSettings*>(op)) {
            line += " " + Flag(m->MirrorLateralCeph) + "," + Flag(m->MirrorPAAPCeph);
        } else if (auto* z = dynamic_cast<const TRQZORVDeviceOperation_ZentaSettings*>(op)) {
            line += " " + std::to_string(z->SmallSensorBinning) + "," + std::to_string(z->LargeSensorBinning) + "," +
                    std::to_string(z->IntegrationTime) + "," + std::to_string(z->TimeoutMilliseconds);
        } else if (auto* f = dynamic_cast<const TRQZORVDeviceOperation_FlarixSettings*>(op)) {
            line += " " + std::to_string(f->IntegrationTime) + "," + std::to_string(f->TimeoutMilliseconds) + "," +
                    Flag(f->HighQuality);
        } else if (auto* p = dynamic_cast<const TRQZORVDeviceOperation_PiloSettings*>(op)) {
            line += " " + std::to_string(p->IntegrationTime) + "," + std::to_string(p->TimeoutMilliseconds) + "," +
                    Flag(p->HighQuality);
        } else if (auto* q = dynamic_cast<TRQZORVDeviceOperation_RefreshStatusQuery*>(operation.Get())) {
            // A status query carries its answer back in the operation object, so this branch casts
            // the non-const pointer while the others read through the const one.
            q->RefreshRunning = RefreshRunning;
        }
        Log.push_back(line);
        // Reports failure for each operation. The expected logs still contain the operations that
        // follow, so the container must not stop at a false result.
        return false;
    }
    std::string GetSourceText(int) const override { return std::string(); }
    // Goes into the same log as the operations, which makes its place after them visible.
    void SetClinicName(const std::string& name) override { Log.push_back("clinic:" + name); }
    bool RefreshRunning = false;
    std::vector<std::string> Log;
};

// Serves as the parent area, the background and the window menu in one object, so a single log
// shows the order of calls across these interfaces.
class CBackgroundArea : public CFakeArea, public IRQMDIBackground, public IRQWindowMenu {
public:
    void SetTopColor(int color) override { Log.push_back("top:" + std::to_string(color)); }
    void SetBottomColor(int color) override { Log.push_back("bottom:" + std::to_string(color)); }
    void SetShowLogo(bool value) override { Log.push_back("logo:" + Flag(value)); }
    void UpdateWindowMenu() override { Log.push_back("menu"); }
    std::vector<std::string> Log;
};

// The creator hands this out as an IRQComponent, while the option setters come with its second
// base.
class CPrintDialog : public IRQComponent, public IRQPrintOptions {
public:
    void SetPracticeName(const std::string& name) override { Log.push_back("practice:" + name); }
    void SetMeasurementUnit(const std::string& unit) override { Log.push_back("unit:" + unit); }
    void SetBackGroundColor(int color) override { Log.push_back("background:" + std::to_string(color)); }
    void SetToothNumberSystem(TRQToothNumberSystem system) override
    {
        // The number system is logged as its numeric value; the American setting is expected as 1.
        Log.push_back("teeth:" + std::to_string(system));
    }
    void SetTopColor(int color) override { Log.push_back("top:" + std::to_string(color)); }
    void SetBottomColor(int color) override { Log.push_back("bottom:" + std::to_string(color)); }
    std::vector<std::string> Log;
};

class CDeviceCheck : public IRQDeviceCheck {
public:
    bool IsInstalled() const override { return true; }
    std::string GetStoragePath() const override { return std::string(); }
    int RunDeviceCheck(bool, bool) override { return 0; }
    void SetSiteName(const std::string& name) override { Site = name; }
    std::string Site;
};

// Keeps the last values received and no order of calls. The arrays start zeroed, so a target that
// was not reached differs from the non-zero test values.
class CQuickExport : public IRQQuickExportOptions {
public:
    void SetQuickExportPath(const std::string& path) override { Path = path; }
    void SetQuickExportSettings(const std::array<unsigned char, 5>& settings) override { Settings = settings; }
    void SetExportFlags(const std::array<bool, 6>& flags) override { Flags = flags; }
    std::string Path;
    std::array<unsigned char, 5> Settings{};
    std::array<bool, 6> Flags{};
};

// Needs both bases: the database list holds CVTRecoProgram pointers, while the GUID and name are
// offered through the description interface.
class CRecoProgram : public CVTRecoProgram, public IRQRecoProgramDescription {
public:
    CRecoProgram(std::string guid, std::string name) : Guid(std::move(guid)), Name(std::move(name)) {}
    std::string GetGuidText() const override { return Guid; }
    std::string GetProgramName() const override { return Name; }
    std::string Guid;
    std::string Name;
};

class CRecoDatabase : public TRQLiteDatabase {
public:
    // Appends the programs whatever the answer will be, so with Answer set to false the caller
    // gets a filled list together with a failure and has to discard it.
    bool GetRecoPrograms(std::list<CSafePtr<CVTRecoProgram>>& programs) override
    {
        for (const auto& [guid, name] : Programs) {
            programs.push_back(CSafePtr<CVTRecoProgram>(new CRecoProgram(guid, name)));
        }
        return Answer;
    }
    bool RefreshRecoProgram(CSafePtr<CVTRecoProgram> program) override
    {
        // Relies on the program having been made by GetRecoPrograms above; for another type the
        // cast would give null. Recording the GUIDs shows which programs were refreshed and in
        // what order.
        Refreshed.push_back(dynamic_cast<CRecoProgram*>(program.Get())->Guid);
        return true;
    }
    // The folder database keeps none of these; the order of the calls is
    // what the handler decides.
    void SetShowHiddenRecords(bool value) override { Settings.push_back("hidden:" + Flag(value)); }
    void SetDeleteKind(int kind) override { Settings.push_back("delete:" + std::to_string(kind)); }
    void SetAllowDuplicateDeletedPatientID(bool value) override { Settings.push_back("duplicates:" + Flag(value)); }
    void SetMaxPatientsWithSearch(int count) override { Settings.push_back("max:" + std::to_string(count)); }
    std::vector<std::string> Settings;
    std::vector<std::pair<std::string, std::string>> Programs;
    bool Answer = true;
    std::vector<std::string> Refreshed;
};

// Builds a container with a database, state, toolbars, print dialog and form manager, but without
// the periphery. The container owns most of the fakes, so plain pointers to them are kept for
// inspection.
struct COptionsFixture {
    COptionsFixture()
    {
        auto db = std::make_unique<CRecoDatabase>();
        // Taken before the move, which leaves the local pointer null.
        database = db.get();
        container.SetDatabase(std::move(db));
        container.SetState(std::make_unique<TRQState>());
        container.SetMDIParent(&area);
        container.SetMessageDialogs(&messages);
        // The creators have to be in place before the Create calls below, since they build the
        // fakes and fill the pointers toolbars and print.
        container.Creators.ToolbarContainer = [this](TRQComponentContainer&, const TRQComponentKeys&) {
            auto made = std::make_unique<CFakeToolbars>();
            toolbars = made.get();
            return std::unique_ptr<IRQToolbarContainer>(std::move(made));
        };
        container.Creators.PrintDialog = [this](TRQComponentContainer&, const TRQComponentKeys&) {
            auto made = std::make_unique<CPrintDialog>();
            print = made.get();
            return std::unique_ptr<IRQComponent>(std::move(made));
        };
        container.CreateToolbarContainer();
        container.CreatePrintDialog();
        container.CreateFormManager(&area, nullptr, nullptr);
        // This callback and the state's change callback share one list, which shows that the owner
        // is told before the state.
        container.OnSettingsChanged = [this](TRQComponentContainer*) { owner.push_back("owner"); };
        container.GetState()->OnChange = [this](TRQState*) { owner.push_back("state"); };
    }
    // Kept apart from the constructor so that a test can also run with these components absent.
    // The capture and device check pass to the container; the quick export target stays in the
    // fixture and is handed over by address.
    void AddPeriphery()
    {
        auto made = std::make_unique<CRecordingCapture>();
        capture = made.get();
        container.SetImageCapture(std::move(made));
        auto check = std::make_unique<CDeviceCheck>();
        deviceCheck = check.get();
        container.SetDeviceCheck(std::move(check));
        container.QuickExportTarget = &quickExport;
    }
    // The objects that the container knows by address are declared before it. Members are
    // destroyed in reverse order, so these outlive the container.
    CBackgroundArea area;
    CFakeMessages messages;
    CQuickExport quickExport;
    TRQComponentContainer container;
    CRecoDatabase* database = nullptr;
    CFakeToolbars* toolbars = nullptr;
    CPrintDialog* print = nullptr;
    // Null until AddPeriphery has run, as is deviceCheck below.
    CRecordingCapture* capture = nullptr;
    CDeviceCheck* deviceCheck = nullptr;
    std::vector<std::string> owner;
};

// The values differ from field to field, so a swapped colour, binning or integration time shows up
// in the expected text. Fields not set here keep their defaults; the capture test expects the
// second mirror flag and the Pilo high-quality flag to be off.
TRQOptionsSnapshot SampleOptions()
{
    TRQOptionsSnapshot o;
    o.GradientColor = true;
    o.TopColor = 0x112233;
    o.BottomColor = 0x445566;
    o.SingleColor = 0x778899;
    o.ShowLogo = true;
    o.PrintBackgroundColor = 0xABCDEF;
    o.MeasurementUnit = 1;
    o.AmericanTeethNumbers = true;
    o.ClinicName = "North Clinic";
    o.MirrorLateralCeph = true;
    o.SmallSensorBinning = 1;
    o.LargeSensorBinning = 2;
    o.ZentaIntegrationTime = 300;
    o.ZentaTimeoutLimit = 2;
    o.FlarixIntegrationTime = 400;
    o.FlarixTimeoutLimit = 3;
    o.FlarixHighQualityEnabled = true;
    o.PiloIntegrationTime = 500;
    o.PiloTimeoutLimit = 0;
    return o;
}

}  // namespace

// Each time-out limit in minutes reaches its sensor in milliseconds; the
// four settings operations go out in a fixed order, the clinic name last.
TEST(OptionsEvents, SensorTimeOutsReachTheCaptureSourcesInMilliseconds)
{
    struct Case {
        int minutes;
        int milliseconds;
    };
    // One minute is 60000 milliseconds, so 30 minutes arrive as 1800000. Zero stays zero and is
    // still sent.
    for (const Case& c : {Case{0, 0}, Case{1, 60000}, Case{2, 120000}, Case{30, 1800000}}) {
        COptionsFixture f;
        f.AddPeriphery();
        TRQOptionsSnapshot o = SampleOptions();
        // The same limit goes to the three sensors, so a single text serves the three expected
        // lines. The integration times are passed on without conversion.
        o.ZentaTimeoutLimit = c.minutes;
        o.FlarixTimeoutLimit = c.minutes;
        o.PiloTimeoutLimit = c.minutes;
        f.container.RQOptionsDialogSettingsChanged(o);
        const std::string ms = std::to_string(c.milliseconds);
        EXPECT_EQ(f.capture->Log,
                  (std::vector<std::string>{"0:SetVQDVJDSettings 1,0", "1:SetZentaSettings 1,2,300," + ms,
                                            "4:SetFlarixSettings 400," + ms + ",1",
                                            "6:SetPiloSettings 500," + ms + ",0", "clinic:North Clinic"}))
            << c.minutes;
    }
}

TEST(OptionsEvents, GradientOrSingleColourReachesTheBackgroundAndThePrintPage)
{
    for (bool gradient : {true, false}) {
        COptionsFixture f;
        TRQOptionsSnapshot o = SampleOptions();
        o.GradientColor = gradient;
        f.container.RQOptionsDialogSettingsChanged(o);
        // Without a gradient the single colour is sent as both top and bottom, so the receivers
        // get two calls either way.
        const std::string top = std::to_string(gradient ? 0x112233 : 0x778899);
        const std::string bottom = std::to_string(gradient ? 0x445566 : 0x778899);
        EXPECT_EQ(f.area.Log, (std::vector<std::string>{"top:" + top, "bottom:" + bottom, "logo:1", "menu"}));
        // The background colour of the printed page has its own option and does not change with
        // the gradient.
        EXPECT_EQ(f.print->Log,
                  (std::vector<std::string>{"practice:North Clinic", "unit:1", "background:" + std::to_string(0xABCDEF),
                                            "teeth:1", "top:" + top, "bottom:" + bottom}));
    }
}

TEST(OptionsEvents, FormManagerAndDatabaseTakeTheirOptions)
{
    COptionsFixture f;
    TRQOptionsSnapshot o = SampleOptions();
    o.ProjSeriesViewMode = 1;  // stack
    o.ProjSeriesMatrixCols = 4;
    o.ProjSeriesMatrixRows = 5;
    o.RecoSeriesViewMode = 0;  // matrix
    o.RecoSeriesMatrixCols = 6;
    o.RecoSeriesMatrixRows = 7;
    o.StackImageViewMode = 1;
    o.OpenPanMaximized = true;
    o.TileCapturedIntraoral = true;
    o.ShowHiddenRecords = true;
    o.DeleteKind = 1;
    o.MaxPatientsWithSearch = 77;
    o.AllowDuplicateDeletedPatientID = false;
    f.container.RQOptionsDialogSettingsChanged(o);
    TRQFormManager& forms = *f.container.GetFormManager();
    EXPECT_TRUE(forms.GetShowTeethNumbers());
    EXPECT_EQ(forms.ProjSeriesViewMode, 1);
    // Columns become X and rows become Y; the unequal values 4 and 5 would reveal a swap.
    EXPECT_EQ(forms.ProjSeriesMatrixSize.X, 4);
    EXPECT_EQ(forms.ProjSeriesMatrixSize.Y, 5);
    // The option and the form manager number the view modes differently: matrix is 0 in the
    // options and 2 here, while stack is 1 in both.
    EXPECT_EQ(forms.RecoSeriesViewMode, 2);
    EXPECT_EQ(forms.RecoSeriesMatrixSize.X, 6);
    EXPECT_EQ(forms.RecoSeriesMatrixSize.Y, 7);
    EXPECT_EQ(forms.StackImageViewMode, 1);
    EXPECT_TRUE(forms.OpenPanMaximized);
    EXPECT_TRUE(forms.TileCapturedIntraoral);
    // The order is fixed by the handler and differs from the order of the assignments above: the
    // duplicates setting comes before the search limit.
    EXPECT_EQ(f.database->Settings, (std::vector<std::string>{"hidden:1", "delete:1", "duplicates:0", "max:77"}));
    // The clinic name also reaches the default DICOM helper, which is obtained apart from the
    // container.
    EXPECT_EQ(GetDefaultDcmDataUtils()->GetInstitutionName(), "North Clinic");
}

TEST(OptionsEvents, WhileStartingToolbarsOwnerAndStateAreLeftAlone)
{
    for (bool starting : {false, true}) {
        COptionsFixture f;
        f.container.GetState()->SetStarting(starting);
        f.owner.clear();  // the flag's own change notification
        TRQOptionsSnapshot o = SampleOptions();
        o.ShowLaunchButton = true;
        o.QuickImportEnabled = false;
        o.QuickExportEnabled = true;
        o.ShowStackImageViewModeButton = true;
        f.container.RQOptionsDialogSettingsChanged(o);
        if (starting) {
            // An empty map means that no visibility was set at all, which differs from actions
            // being set to hidden.
            EXPECT_TRUE(f.toolbars->Visible.empty());
            EXPECT_TRUE(f.owner.empty());
        } else {
            // Hidden actions are reported too, with false. The map sorts by name, so this checks
            // the set of actions and their values but not the order of the calls.
            EXPECT_EQ(f.toolbars->Visible, (std::map<std::string, bool>{{"ActionLaunchFile", true},
                                                                        {"ActionQuickImport", false},
                                                                        {"ActionQuickExport", true},
                                                                        {"ActionToggleImageGroupViewMode", true}}));
            EXPECT_EQ(f.owner, (std::vector<std::string>{"owner", "state"}));
        }
    }
}

TEST(OptionsEvents, PeripheryWithoutComponentsIsSkippedAndWithThemReceivesItsOptions)
{
    COptionsFixture f;
    TRQOptionsSnapshot o = SampleOptions();
    o.QuickExportPath = "/srv/export";
    o.QuickExportSettings = {1, 2, 3, 4, 5};
    o.ExportFlags = {true, false, true, false, true, false};
    f.container.RQOptionsDialogSettingsChanged(o);  // no capture, check client or file manager
    // Absent components do not end the run early: the owner and the state are still told at the
    // end.
    EXPECT_EQ(f.owner, (std::vector<std::string>{"owner", "state"}));
    f.AddPeriphery();
    // The same options are handed out again, so components added later get their values from a
    // repeated call.
    f.container.RQOptionsDialogSettingsChanged(o);
    EXPECT_EQ(f.deviceCheck->Site, "North Clinic");
    EXPECT_EQ(f.quickExport.Path, "/srv/export");
    EXPECT_EQ(f.quickExport.Settings, (std::array<unsigned char, 5>{1, 2, 3, 4, 5}));
    EXPECT_EQ(f.quickExport.Flags, (std::array<bool, 6>{true, false, true, false, true, false}));
}

TEST(OptionsEvents, SettingsComeFromTheOptionsReader)
{
    COptionsFixture f;
    // The overload without arguments gets its options from OnReadOptions and stops when no reader
    // is set.
    f.container.RQOptionsDialogSettingsChanged();  // no reader: nothing handed out
    EXPECT_TRUE(f.owner.empty());
    f.container.OnReadOptions = [](TRQOptionsSnapshot& o) {
        o = SampleOptions();
        // Departs from the sample so that the single colour arriving as top colour proves that the
        // reader's values were used.
        o.GradientColor = false;
        return true;
    };
    f.container.RQOptionsDialogSettingsChanged();
    EXPECT_EQ(f.area.Log.front(), "top:" + std::to_string(0x778899));
    EXPECT_EQ(f.owner, (std::vector<std::string>{"owner", "state"}));
}

TEST(OptionsEvents, BatteryOperationsFollowTheQuestions)
{
    // One row per handler and answer: the operations expected in the capture log and the number of
    // questions that may be asked.
    struct Case {
        const char* name;
        // A pointer to a member function lets one loop run the three handlers, which share the
        // same signature.
        void (TRQComponentContainer::*handler)();
        int answer;
        std::vector<std::string> log;
        std::size_t questions;
    };
    const std::vector<Case> cases = {
        {"reset yes",
         &TRQComponentContainer::RQOptionsDialogResetBatteryWearCounter,
         rqmrYes,
         {"1:ClearBatteryWearCounters"},
         1},
        {"reset no", &TRQComponentContainer::RQOptionsDialogResetBatteryWearCounter, rqmrNo, {}, 1},
        {"start yes",
         &TRQComponentContainer::RQOptionsDialogStartBatteryRefresh,
         rqmrYes,
         {"1:StartBatteryRefresh", "1:BatteryRefreshStatusQuery"},
         1},
        {"start no", &TRQComponentContainer::RQOptionsDialogStartBatteryRefresh, rqmrNo, {}, 1},
        {"abort",
         &TRQComponentContainer::RQOptionsDialogAbortBatteryRefresh,
         rqmrNo,
         {"1:AbortBatteryRefresh", "1:BatteryRefreshStatusQuery"},
         0},
    };
    for (const Case& c : cases) {
        COptionsFixture f;
        f.AddPeriphery();
        // Set for the abort row as well, where the answer is No and no question is expected:
        // aborting goes ahead regardless. After starting or aborting, a status query is expected
        // next.
        f.messages.Answer = c.answer;
        (f.container.*c.handler)();
        EXPECT_EQ(f.capture->Log, c.log) << c.name;
        // An ASSERT leaves the test when the count is wrong, which protects the access to the
        // first message below.
        ASSERT_EQ(f.messages.Messages.size(), c.questions) << c.name;
        if (c.questions) {
            EXPECT_EQ(f.messages.Messages[0].second, rqmtConfirmation) << c.name;
        }
    }
}

TEST(OptionsEvents, BatteryHandlersWithoutACaptureFacadeAskNothing)
{
    COptionsFixture f;
    // The answer is Yes, so the missing capture component is what holds the operations back. Its
    // absence has to be noticed before the user is asked.
    f.messages.Answer = rqmrYes;
    f.container.RQOptionsDialogResetBatteryWearCounter();
    f.container.RQOptionsDialogStartBatteryRefresh();
    f.container.RQOptionsDialogAbortBatteryRefresh();
    EXPECT_TRUE(f.messages.Messages.empty());
}

TEST(OptionsEvents, RecoProgramsAreListedInTheDatabasesOrderEachRefreshed)
{
    COptionsFixture f;
    // Starts with an entry that must disappear, which shows that the handler replaces the list and
    // does not append to it. An empty database is still a success.
    std::vector<TRQOptionsRecoProgram> programs{{"stale", "entry"}};
    bool ok = false;
    f.container.RQOptionsDialogGetRecoPrograms(programs, ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(programs.empty());

    // {B} is placed before {A} on purpose of the check: a list sorted by GUID or by name would not
    // match both expectations.
    f.database->Programs = {{"{B}", "Bone"}, {"{A}", "Soft tissue"}};
    f.container.RQOptionsDialogGetRecoPrograms(programs, ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(programs.size(), 2u);
    EXPECT_EQ(programs[0].Guid, "{B}");
    EXPECT_EQ(programs[0].Name, "Bone");
    EXPECT_EQ(programs[1].Guid, "{A}");
    EXPECT_EQ(f.database->Refreshed, (std::vector<std::string>{"{B}", "{A}"}));

    // The fake still fills its list, and programs holds two entries from the previous call; an
    // empty result shows that both are dropped on failure.
    f.database->Answer = false;
    f.container.RQOptionsDialogGetRecoPrograms(programs, ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(programs.empty());
}

TEST(OptionsEvents, AFailureWhileHandingOutIsReportedNotThrownBack)
{
    COptionsFixture f;
    std::vector<std::string> errors;
    // Collects the message text, since the error reaches the callback by reference.
    f.container.OnError = [&errors](TRQComponentContainer*, TRQError& error) {
        errors.push_back(error.ErrorMessage.Message);
    };
    // The return type has to be written out: a body that only throws would be deduced as void and
    // would not fit a callback that returns bool.
    f.container.OnReadOptions = [](TRQOptionsSnapshot&) -> bool { throw std::runtime_error("store unreadable"); };
    EXPECT_NO_THROW(f.container.RQOptionsDialogSettingsChanged());
    ASSERT_EQ(errors.size(), 1u);
    // Searches for the text instead of comparing the whole message, so wording around the
    // exception's own text is allowed.
    EXPECT_NE(errors[0].find("store unreadable"), std::string::npos);
    // The failure happens while reading, so neither the owner nor the state is told of a change.
    EXPECT_TRUE(f.owner.empty());
}

}  // namespace options_events_test
