// The container's capture status panels, battery-refresh controls, DICOM
// type mappings and the bridge's active image; the monitor device tests run
// from the action and from a patient's deactivation; the implant library
// events.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "container/RQComponentContainer.h"
#include "controls/MainStatusBarModel.h"
#include "coretal/MessageSink.h"
#include "database/Patient.h"
#include "database/ScanHelpers.h"
#include "dicomconv/DcmConfig.h"
#include "dicomconv/DcmDataUtils.h"
#include "shell/ShellFakes.h"

namespace capture_status_events_test {

namespace {

// Opens the base's SetFlag to the tests, which name a capture flag by its position, such as 31.
class CCaptureState : public TRQState {
public:
    void SetCaptureFlag(int position, bool value) { SetFlag(position, value); }
};

// Answers most questions with a fixed success. Kind 1 is the one device kind it reports as
// available, and that while BatteryAvailable holds.
class CFakeCapture : public IRQImageCapture {
public:
    bool StartCapture(int) override { return true; }
    bool EndCapture() override { return true; }
    bool RunDeviceTool(int, const std::string&) override { return true; }
    void SetDeviceKindEnabled(int, unsigned char) override {}
    void SetRegion(int) override {}
    bool IsDeviceKindAvailable(int kind) const override { return kind == 1 && BatteryAvailable; }
    bool IsSourceReady(int) const override { return true; }
    bool PerformDeviceOperation(const TRQDeviceOperationPtr& operation) override
    {
        // An entry joins the device kind and the operation name, as in
        // "1:BatteryRefreshStatusQuery".
        Operations.push_back(std::to_string(operation->GetDeviceKind()) + ":" + operation->GetOperationName());
        // The answer travels back inside the operation object. For other operations the cast gives
        // null, and they are just recorded; the return value says no more than that the operation
        // was performed.
        if (auto* query = dynamic_cast<TRQZORVDeviceOperation_RefreshStatusQuery*>(operation.Get())) {
            query->RefreshRunning = RefreshRunning;
        }
        return true;
    }
    // Puts the kind into the text, so a panel's name reveals which device kind the container asked
    // about.
    std::string GetSourceText(int kind) const override { return "Device " + std::to_string(kind); }
    bool BatteryAvailable = true;
    bool RefreshRunning = false;
    std::vector<std::string> Operations;
};

class CFakeOptions : public IRQOptionsDialog {
public:
    void LoadSettings() override {}
    bool Execute(int) override { return false; }
    int GetModeSelection() const override { return 0; }
    void SetModeSelection(int) override {}
    bool GetHIPAAMode() const override { return false; }
    bool GetShowImageFolder() const override { return false; }
    int GetIgnoreImageBorderWidth() const override { return 0; }
    // The three setters record name and value in one list, so a test can check the order of the
    // calls along with what they set.
    void SetAllowClearBatteryWear(bool value) override { Calls.push_back(std::string("wear:") + (value ? "1" : "0")); }
    void SetAllowRefreshButton(bool value) override { Calls.push_back(std::string("refresh:") + (value ? "1" : "0")); }
    void SetRefreshButtonType(int type) override { Calls.push_back("type:" + std::to_string(type)); }
    std::vector<std::string> Calls;
};

// The container owns the state, the dialog and the capture; the raw pointers are for looking at
// them. The status bar is declared before the container, which holds a pointer to it, and so
// outlives it.
struct CContainerFixture {
    CContainerFixture()
    {
        auto owned = std::make_unique<CCaptureState>();
        state = owned.get();
        container.SetState(std::move(owned));
        container.StatusBar = &bar;
        // The creator has to be in place before CreateOptionsDialog runs, because it makes the
        // dialog and fills in options.
        container.Creators.OptionsDialog = [this](TRQComponentContainer&, const TRQComponentKeys&) {
            auto made = std::make_unique<CFakeOptions>();
            options = made.get();
            return std::unique_ptr<IRQOptionsDialog>(std::move(made));
        };
        container.CreateOptionsDialog();
    }
    // Kept apart from the constructor so that a test can first see how the container behaves
    // without a facade.
    void AddCapture()
    {
        auto made = std::make_unique<CFakeCapture>();
        capture = made.get();
        container.SetImageCapture(std::move(made));
    }
    std::vector<int> VisiblePanels() const
    {
        std::vector<int> visible;
        for (int panel = 0; panel < kCaptureDeviceCount; ++panel) {
            if (bar.GetCaptureDeviceVisible(panel)) {
                visible.push_back(panel);
            }
        }
        return visible;
    }
    TRQStatusBarExModel bar;
    TRQComponentContainer container;
    CCaptureState* state = nullptr;
    CFakeOptions* options = nullptr;
    CFakeCapture* capture = nullptr;
};

// A device takes four neighbouring status panels with its name at offset 1, so device panel 6 has
// its name at index 25. A panel that does not exist gives an empty string.
std::string PanelName(const TRQStatusBarExModel& bar, int panel)
{
    const TRQStatusPanel* name = bar.Panel(1, 4 * panel + 1);
    return name ? name->GetText() : std::string();
}

}  // namespace

TEST(CaptureStatus, WithoutAFacadeNoCapturePanelShowsWhateverTheStateSays)
{
    CContainerFixture f;
    // Starts with the device panels visible, so those missing from the result must have been
    // hidden by the update. The flags set below would otherwise speak for showing some.
    for (int panel = 0; panel < kCaptureDeviceCount; ++panel) {
        f.bar.SetCaptureDeviceVisible(panel, true);
    }
    f.bar.SetCaptureInfoVisible(true);
    f.bar.SetBatteryStatusVisible(true);
    f.state->SetCaptureFlag(30, true);
    f.state->SetCaptureFlag(31, true);
    f.container.UpdateCaptureStatus();
    // Panels 2 to 5 are not the container's to hide.
    EXPECT_EQ(f.VisiblePanels(), (std::vector<int>{2, 3, 4, 5}));
    EXPECT_FALSE(f.bar.GetCaptureInfoVisible());
}

TEST(CaptureStatus, PanelsFollowTheStateTheStatusTextsAndTheFacadesNames)
{
    CContainerFixture f;
    f.AddCapture();
    // Two ways lead to a visible panel: flag 31 shows panel 1, while panels 7 and 12 show because
    // they have a status text.
    f.state->SetCaptureFlag(31, true);
    f.bar.SetCaptureDeviceStatusText(7, "Ready");
    f.bar.SetCaptureDeviceStatusText(12, "Busy");
    f.container.UpdateCaptureStatus();
    EXPECT_EQ(f.VisiblePanels(), (std::vector<int>{1, 7, 12}));
    EXPECT_TRUE(f.bar.GetCaptureInfoVisible());

    // Each panel pair: its name is the facade's name for the device kind.
    const std::pair<int, int> pairs[] = {{6, 10}, {7, 11},  {14, 13}, {8, 12},  {15, 14},
                                         {9, 15}, {10, 18}, {11, 19}, {12, 25}, {13, 17}};
    // Panel and kind numbers follow no common offset: panel 7 belongs to kind 11, but panel 14 to
    // kind 13. The names are filled in for hidden panels too, as only 7 and 12 of these are
    // visible at this point.
    for (const auto& [panel, kind] : pairs) {
        EXPECT_EQ(PanelName(f.bar, panel), "Device " + std::to_string(kind)) << panel;
    }

    // A status text gone hides its panel; nothing left hides the information.
    f.state->SetCaptureFlag(31, false);
    f.bar.SetCaptureDeviceStatusText(7, "");
    f.bar.SetCaptureDeviceStatusText(12, "");
    f.container.UpdateCaptureStatus();
    EXPECT_TRUE(f.VisiblePanels().empty());
    EXPECT_FALSE(f.bar.GetCaptureInfoVisible());

    // A capture state without a panel of its own still shows the information.
    f.state->SetCaptureFlag(33, true);
    f.container.UpdateCaptureStatus();
    EXPECT_TRUE(f.VisiblePanels().empty());
    EXPECT_TRUE(f.bar.GetCaptureInfoVisible());
}

TEST(CaptureStatus, BatteryRefreshControlsFollowTheSensorsAnswer)
{
    CContainerFixture f;
    f.container.UpdateBatteryRefreshState();
    // Without a facade the options dialog is left untouched; it is not even told to switch the
    // controls off.
    EXPECT_TRUE(f.options->Calls.empty());

    f.AddCapture();
    f.capture->RefreshRunning = true;
    f.container.UpdateBatteryRefreshState();
    EXPECT_EQ(f.capture->Operations, std::vector<std::string>{"1:BatteryRefreshStatusQuery"});
    // The dialog is told three things: whether battery wear may be cleared, whether the refresh
    // button is allowed, and the button's type, which is 1 while a refresh is running.
    EXPECT_EQ(f.options->Calls, (std::vector<std::string>{"wear:1", "refresh:1", "type:1"}));

    f.options->Calls.clear();
    f.capture->RefreshRunning = false;
    f.capture->BatteryAvailable = false;
    f.container.UpdateBatteryRefreshState();
    // Availability and the running refresh both turn false here. The wear setting and the button
    // type change, but the button stays allowed, so it depends on neither.
    EXPECT_EQ(f.options->Calls, (std::vector<std::string>{"wear:0", "refresh:1", "type:0"}));
}

namespace {

// Puts the shared conversion's mappings back for the other tests.
struct CMappingsRestorer {
    // Restoring in a destructor also covers a test that returns early from a failed assertion. The
    // conversion object is shared, so changed mappings would otherwise reach later tests.
    ~CMappingsRestorer() { GetDefaultDcmDataUtils()->SetDefaultExportTypeMappings(); }
};

}  // namespace

TEST(DicomTypeMaps, WithoutAConfigurationTheFixedTablesHold)
{
    CMappingsRestorer restore;
    TDcmDataUtils* utils = GetDefaultDcmDataUtils();
    // Both tables are emptied first, so the pairs found below must come from
    // SetDicomExportMappings and not from what an earlier test or the start of the program left
    // behind.
    utils->ClearExportTypeImageTypes();
    utils->ClearImageTypeExportTypes();
    TRQComponentContainer container;
    container.SetDicomExportMappings();

    // Export types 1 .. 14 (DXProc .. SCMFColor) and two outside the range.
    const std::pair<int, int> exportToImage[] = {
        {1, rqitCephalo}, {2, rqitCephalo},    {3, rqitPanorama},   {4, rqitPanorama}, {5, rqitIntra},  {6, rqitIntra},
        {7, rqitPhoto},   {8, rqitCBCTVolume}, {9, rqitCBCTVolume}, {10, rqitPhoto},   {11, rqitPhoto}, {12, rqitPhoto},
        {13, rqitPhoto},  {14, rqitPhoto},     {0, rqitPhoto},      {15, rqitPhoto},
    };
    // Types 0 and 15 fall back to rqitPhoto, which is also the proper answer for types such as 7
    // and 10. The result alone therefore does not tell a caller that the export type was out of
    // range.
    for (const auto& [exportType, imageType] : exportToImage) {
        EXPECT_EQ(utils->GetImageTypeForExportType(static_cast<TDcmExportType>(exportType)), imageType) << exportType;
    }
    const std::pair<int, int> imageToExport[] = {
        {rqitPanorama, 3},   {rqitCephalo, 1},        {rqitIntra, 5},      {rqitPhoto, 7},
        {rqitProjection, 1}, {rqitReconstruction, 9}, {rqitCBCTVolume, 9}, {rqitCBCTScout, 1},
    };
    // This table is not the inverse of the one above. Export type 4 becomes rqitPanorama, but
    // rqitPanorama becomes 3; likewise 8 becomes rqitCBCTVolume, which goes back to 9. A type sent
    // through both can come out changed.
    for (const auto& [imageType, exportType] : imageToExport) {
        EXPECT_EQ(utils->GetExportTypeForModality(static_cast<TRQImageType>(imageType)), exportType) << imageType;
    }
}

TEST(DicomTypeMaps, TheConfigurationChoosesEachImageTypesExportType)
{
    CMappingsRestorer restore;
    TDcmConfig config;
    // Entry 0 is filler, because the loop starts at 1. The remaining values all differ, so two
    // image types mixed up on the way would show.
    const int chosen[] = {0, 4, 2, 6, 11, 14, 8, 9, 10};  // index = image type
    for (int imageType = 1; imageType <= 8; ++imageType) {
        config.SetModalityExportMapping(imageType, static_cast<TDcmExportType>(chosen[imageType]));
    }
    config.SetModalityExportMapping(rqitCBCTScout, 0);  // out of range: not stored
    TRQComponentContainer container;
    // The container keeps a pointer to the configuration, which has to be set before the mappings
    // are made, since without it the fixed tables are used.
    container.DicomConfig = &config;
    container.SetDicomExportMappings();
    TDcmDataUtils* utils = GetDefaultDcmDataUtils();
    for (int imageType = 1; imageType <= 7; ++imageType) {
        EXPECT_EQ(utils->GetExportTypeForModality(static_cast<TRQImageType>(imageType)), chosen[imageType])
            << imageType;
    }
    // The unmapped image type takes the default export type, DXProc.
    EXPECT_EQ(utils->GetExportTypeForModality(rqitCBCTScout), 1);
    // The export-type side keeps its fixed pairs.
    EXPECT_EQ(utils->GetImageTypeForExportType(4), rqitPanorama);
}

namespace {

// Collects the three kinds of write in one list with a prefix, so the tests can check their order
// as well as their values.
class CFakeBridge : public IRQPmsBridge {
public:
    void WriteActiveImageGUID(const std::string& guid) override { Writes.push_back("guid=" + guid); }
    void WriteActiveImageID(const std::string& id) override { Writes.push_back("id=" + id); }
    void WriteActiveImageIndex(const std::string& index) override { Writes.push_back("index=" + index); }
    std::vector<std::string> Writes;
};

// Joins a form with the image source interface, so the object passed as the form can also be asked
// for its image.
class CBridgeForm : public CFakeForm, public IRQPmsImageSource {
public:
    bool IsFormActive() const override { return Active; }
    // Fills both outputs in either case; the return value says whether they count. An empty GUID
    // stands for a form without an active image, even when ImageId still holds a number.
    bool GetActiveImageRecord(std::string& guid, int& id) const override
    {
        guid = ImageGuid;
        id = ImageId;
        return !ImageGuid.empty();
    }
    int GetActiveImageIndex() const override { return Index; }
    bool Active = true;
    std::string ImageGuid;
    int ImageId = 0;
    int Index = 0;
};

// Clearing is three writes of empty values, one for each field, and not the absence of writes.
const std::vector<std::string> kCleared = {"guid=", "id=", "index="};

}  // namespace

TEST(PmsActiveImage, TheBridgePublishesTheActiveFormsImage)
{
    TRQComponentContainer container;
    CBridgeForm form;
    container.UpdatePmsActiveImage(&form, true);  // no bridge: nothing to do

    auto owned = std::make_unique<CFakeBridge>();
    CFakeBridge* bridge = owned.get();
    container.SetPmsBridge(std::move(owned));

    // A missing form clears the published image although the second argument is false; the flag
    // matters for a form that is there but inactive.
    container.UpdatePmsActiveImage(nullptr, false);
    EXPECT_EQ(bridge->Writes, kCleared);

    bridge->Writes.clear();
    form.ImageGuid = "0f0e0d0c-0000-4000-8000-000000000001";
    form.ImageId = 42;
    form.Index = 0;
    container.UpdatePmsActiveImage(&form, false);
    // The first image of a form is published with index 1.
    EXPECT_EQ(bridge->Writes,
              (std::vector<std::string>{"guid=0f0e0d0c-0000-4000-8000-000000000001", "id=42", "index=1"}));

    bridge->Writes.clear();
    form.Index = -1;
    container.UpdatePmsActiveImage(&form, false);
    // The index is written last. Adding 1 to -1 would publish 0, but a negative index is published
    // as empty.
    EXPECT_EQ(bridge->Writes.back(), "index=");

    bridge->Writes.clear();
    // The id is still 42 here. Without a GUID it is not published, so no id is left standing alone
    // on the bridge.
    form.ImageGuid.clear();
    container.UpdatePmsActiveImage(&form, false);
    EXPECT_EQ(bridge->Writes, kCleared);
}

TEST(PmsActiveImage, AnInactiveFormClearsOnlyWhenAsked)
{
    TRQComponentContainer container;
    auto owned = std::make_unique<CFakeBridge>();
    CFakeBridge* bridge = owned.get();
    container.SetPmsBridge(std::move(owned));
    CBridgeForm form;
    form.Active = false;
    // The form does have an image, so the clearing at the end follows from its being inactive and
    // not from a missing image.
    form.ImageGuid = "a";
    container.UpdatePmsActiveImage(&form, false);
    // With the flag false an inactive form writes nothing, so whatever was published before stays.
    EXPECT_TRUE(bridge->Writes.empty());
    container.UpdatePmsActiveImage(&form, true);
    EXPECT_EQ(bridge->Writes, kCleared);
}

// ---- Monitor device tests from the action and the patient list ----

namespace {

// Stands in for the device check program: it records how it was called, may leave a results file
// in its storage folder and returns a chosen answer.
class CFrontEnd : public IRQDeviceCheck {
public:
    bool IsInstalled() const override { return Installed; }
    std::string GetStoragePath() const override { return Folder; }
    int RunDeviceCheck(bool force, bool secondFlag) override
    {
        // The two arguments become one entry: "-/-" when neither is set, "force/second" when both
        // are.
        Runs.push_back(std::string(force ? "force" : "-") + (secondFlag ? "/second" : "/-"));
        if (!Result.empty()) {
            // The temporary stream is closed at the end of the statement, so the file is complete
            // before the caller gets the answer and looks for it.
            std::ofstream(Folder + "/monitorcheck_results.xml", std::ios::binary) << Result;
        }
        return Answer;
    }
    void Configure() override { Runs.push_back("configure"); }
    bool Installed = true;
    std::string Folder;
    std::string Result;
    // 1 stands for tests that were run, 0 for none being due, which is what leads to the question
    // in NoTestsDueAsksOnlyFromTheAction.
    int Answer = 1;
    std::vector<std::string> Runs;
};

class CDeviceCheckDatabase : public TRQLiteDatabase {
public:
    bool InsertDeviceCheckData(CSafePtr<CDeviceCheckData>& record) override
    {
        // Keeps a handle to the record, so the test can read its XML after the container has
        // finished with it.
        Inserted = record;
        return true;
    }
    CSafePtr<CDeviceCheckData> Inserted;
};

// An empty patient list with fixed answers. The tests call the container's deactivation handler
// themselves, so no patient has to be in it.
class CPatients : public IRQPatientList {
public:
    void AddPatient(const CSafePtr<CPatient>&, bool) override {}
    int GetPatientCount() const override { return 0; }
    CSafePtr<CPatient> GetActivePatient() const override { return CSafePtr<CPatient>(); }
    bool CloseAllPatients() override { return true; }
    bool ClosePatient(const std::string&) override { return true; }
    void SetVisible(bool) override {}
};

// Sets up a container with database, state, message dialogs and patient list but no front end;
// AddFrontEnd supplies that. The temporary folder is declared before the container and so is still
// there while the container is destroyed.
struct CDeviceCheckFixture {
    CDeviceCheckFixture()
    {
        auto database = std::make_unique<CDeviceCheckDatabase>();
        db = database.get();
        container.SetDatabase(std::move(database));
        container.SetState(std::make_unique<TRQState>());
        container.SetMessageDialogs(&messages);
        // A fixed adapter makes the address in the stored record predictable: the bytes 00 1a 2b
        // 3c 4d 5e appear there as "001A2B3C4D5E".
        container.OnGetNetworkAdapters = [](TRQNetworkAdapterInfoVector& adapters) {
            TRQNetworkAdapterInfo adapter;
            adapter.MacAddress = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
            adapter.Name = "eth0";
            adapters = {adapter};
            return true;
        };
        container.OnError = [this](TRQComponentContainer*, TRQError& error) {
            errors.push_back(error.ErrorMessage.Message);
        };
        // Has to be set before CreatePatientList below, which uses it to make the list.
        container.Creators.PatientList = [](TRQComponentContainer&, const TRQComponentKeys&) {
            return std::unique_ptr<IRQPatientList>(new CPatients());
        };
        container.CreatePatientList();
    }
    // The front end gets its folder before the container takes it over. The returned pointer stays
    // usable as long as the container keeps the front end.
    CFrontEnd* AddFrontEnd()
    {
        auto made = std::make_unique<CFrontEnd>();
        CFrontEnd* frontEnd = made.get();
        frontEnd->Folder = folder.Path();
        container.SetDeviceCheck(std::move(made));
        return frontEnd;
    }
    // Goes through the action handler by name, as the shell does, so the tests cover the wiring
    // from the action to the container and not just the device check itself.
    void RunAction(const std::string& name)
    {
        TRQActionHandler handler(container.Components);
        TRQAction action(container.GetActionContainer(), name);
        handler.HandleAction(&action);
    }
    dbtest::TempDir folder;
    CFakeMessages messages;
    TRQComponentContainer container;
    CDeviceCheckDatabase* db = nullptr;
    std::vector<std::string> errors;
};

}  // namespace

TEST(DeviceCheckWiring, WithoutAFrontEndTheActionsSayItIsNotInstalled)
{
    for (const char* action : {"ActionDeviceCheckStart", "ActionDeviceCheckConfigure", "ActionDeviceCheckReport"}) {
        // A new fixture for each action, so the expected count of one message holds in every
        // round.
        CDeviceCheckFixture f;
        f.RunAction(action);
        ASSERT_EQ(f.messages.Messages.size(), 1u) << action;
        EXPECT_EQ(f.messages.Messages[0].first, "Device checking component has not been installed.");
        EXPECT_EQ(f.messages.Messages[0].second, rqmtWarning);
    }
    CDeviceCheckFixture g;
    // A front end that is present but says it is not installed is treated like a missing one: the
    // action gives one message.
    g.AddFrontEnd()->Installed = false;
    g.RunAction("ActionDeviceCheckStart");
    EXPECT_EQ(g.messages.Messages.size(), 1u);
}

TEST(DeviceCheckWiring, TheStartActionRunsTheTestsAndKeepsTheResultsInTheDatabase)
{
    CDeviceCheckFixture f;
    CFrontEnd* frontEnd = f.AddFrontEnd();
    frontEnd->Result = "<results/>";
    f.RunAction("ActionDeviceCheckStart");
    // The action asks for a plain run, without force, and leaves it to the front end to decide
    // whether tests are due.
    EXPECT_EQ(frontEnd->Runs, std::vector<std::string>{"-/-"});
    EXPECT_TRUE(f.messages.Messages.empty());
    EXPECT_TRUE(f.errors.empty());
    ASSERT_TRUE(f.db->Inserted.IsValid());
    const tXmlTreeNodePtr& node = f.db->Inserted->GetXmlPtr();
    EXPECT_EQ(node->GetChildValue("mac_address"), "001A2B3C4D5E");
    // The results file is kept as the hexadecimal digits of its bytes: "<results/>" has 10 bytes
    // and gives 20 digits, from 3C for "<" to 3E for ">". Markup in the file thus cannot mix with
    // that of the record.
    EXPECT_EQ(node->GetChild("results")->GetChild("result", 0)->GetValue(), "3C726573756C74732F3E");
    // The container also keeps the address, in the same form as in the record: capital digits
    // without separators.
    EXPECT_EQ(f.container.DeviceCheckAddress, "001A2B3C4D5E");
}

TEST(DeviceCheckWiring, NoTestsDueAsksOnlyFromTheAction)
{
    CDeviceCheckFixture f;
    CFrontEnd* frontEnd = f.AddFrontEnd();
    // Makes the front end report that nothing is due. The user's answer to the question that
    // follows is set to No on the next line.
    frontEnd->Answer = 0;
    f.messages.Answer = rqmrNo;
    f.RunAction("ActionDeviceCheckStart");
    ASSERT_EQ(f.messages.Messages.size(), 1u);
    EXPECT_EQ(f.messages.Messages[0].first,
              "No device tests are currently needed. Do you wish to perform them anyway?");

    // The patient list's deactivation asks nothing and forces nothing.
    CSafePtr<CPatient> patient(new CPatient());
    f.messages.Messages.clear();
    // Cleared so that the single entry expected below is the run started by the deactivation, and
    // not the one from the action.
    frontEnd->Runs.clear();
    f.container.RQPatientListPatientDeactivated(patient);
    // The front end still answers 0, but here that ends the matter: one unforced run, no question
    // and no second run with force.
    EXPECT_EQ(frontEnd->Runs, std::vector<std::string>{"-/-"});
    EXPECT_TRUE(f.messages.Messages.empty());
}

TEST(DeviceCheckWiring, ADeactivationWhileClosingRunsNoTests)
{
    CDeviceCheckFixture f;
    CFrontEnd* frontEnd = f.AddFrontEnd();
    // While the program is closing, the deactivation does not even ask the front end whether tests
    // are due.
    f.container.GetState()->SetClosing(true);
    CSafePtr<CPatient> patient(new CPatient());
    f.container.RQPatientListPatientDeactivated(patient);
    EXPECT_TRUE(frontEnd->Runs.empty());
}

TEST(DeviceCheckWiring, ConfiguringHoldsTheRunningFlag)
{
    CDeviceCheckFixture f;
    CFrontEnd* frontEnd = f.AddFrontEnd();
    std::vector<bool> seen;
    // Set after the fixture is complete, so it sees the changes made by the action alone. Exactly
    // two are expected: the flag goes up before Configure and comes down after it.
    f.container.GetState()->OnChange = [&](TRQState* s) { seen.push_back(s->GetDeviceCheckRunning()); };
    f.RunAction("ActionDeviceCheckConfigure");
    EXPECT_EQ(frontEnd->Runs, std::vector<std::string>{"configure"});
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

// ---- Implant library ----

namespace {

// The creator hands the dialog over as an IRQComponent, while the tests fire its events through
// the concrete type, so one object has to be both.
class CImplantDialog : public IRQComponent, public IRQImplantDialog {};

class CImplantDatabase : public TRQLiteDatabase {
public:
    bool GetImplantLibrary(std::list<CSafePtr<CImplantLibrary>>& list) override
    {
        Calls.push_back("list");
        list = Groups;
        return true;
    }
    // Records the display name exactly as stored, blanks and capitals included, which shows which
    // group was passed on and that its name was not altered.
    bool RefreshImplantGroup(CSafePtr<CImplantLibrary> group) override
    {
        Calls.push_back("refresh:" + group->GetImplantGroupDisplayName());
        return RefreshAnswer;
    }
    std::list<CSafePtr<CImplantLibrary>> Groups;
    std::vector<std::string> Calls;
    bool RefreshAnswer = true;
};

// Builds a group with nothing but a display name, the value by which the listing picks the groups
// to refresh.
CSafePtr<CImplantLibrary> Group(const std::string& name)
{
    CSafePtr<CImplantLibrary> group(new CImplantLibrary());
    group->GetXmlPtr()->SetAttributeChildValue("ImplantGroupDisplayName", name);
    return group;
}

// The database type is a parameter, so the same wiring can be tried with the recording database
// and with the plain TRQLiteDatabase.
template <class Database>
struct CImplantFixture {
    CImplantFixture()
    {
        auto made = std::make_unique<Database>();
        db = made.get();
        container.SetDatabase(std::move(made));
        container.Creators.ImplantDialog = [this](TRQComponentContainer&, const TRQComponentKeys&) {
            auto created = std::make_unique<CImplantDialog>();
            dialog = created.get();
            return std::unique_ptr<IRQComponent>(std::move(created));
        };
        container.CreateImplantDialog();
    }
    TRQComponentContainer container;
    Database* db = nullptr;
    CImplantDialog* dialog = nullptr;
};

}  // namespace

TEST(ImplantLibrary, ListingRefreshesOnlyTheCustomGroup)
{
    CImplantFixture<CImplantDatabase> f;
    // Case and surrounding blanks do not matter when the custom group is recognised, but the rest
    // of the name must match in full, so "New Implant Group 2" is left out.
    f.db->Groups = {Group("Standard"), Group("  new implant GROUP \t"), Group("New Implant Group 2"),
                    Group("New Implant Group")};
    std::list<CSafePtr<CImplantLibrary>> list;
    // The container connects the handler when it creates the dialog. Calling it unconnected would
    // throw, so the test stops here if it is missing.
    ASSERT_TRUE(f.dialog->OnGetImplantGroupList);
    f.dialog->OnGetImplantGroupList(f.dialog, list);
    EXPECT_EQ(list.size(), 4u);
    // The list is read first, and the two matching groups are then refreshed in list order.
    EXPECT_EQ(f.db->Calls,
              (std::vector<std::string>{"list", "refresh:  new implant GROUP \t", "refresh:New Implant Group"}));
}

TEST(ImplantLibrary, TheFolderDatabaseHasNoLibraryButLetsTheDialogLock)
{
    CRecordingMessageSink sink;
    CScopedMessageSink scoped(&sink);
    CImplantFixture<TRQLiteDatabase> f;
    // The list starts with an old entry, so finding it empty proves that the handler cleared it
    // and did not just add nothing.
    std::list<CSafePtr<CImplantLibrary>> list = {Group("Old")};
    f.dialog->OnGetImplantGroupList(f.dialog, list);
    EXPECT_TRUE(list.empty());

    CSafePtr<CImplantLibrary> group = Group("Mine");
    // Before each call result is set to the opposite of what is expected, so a handler that
    // forgets to write its answer is noticed.
    bool result = true;
    f.dialog->OnRefreshImplantGroup(f.dialog, result, group);
    EXPECT_FALSE(result);
    result = true;
    f.dialog->OnUpdateImplantGroup(f.dialog, result, group);
    EXPECT_FALSE(result);
    result = true;
    f.dialog->OnInsertImplantGroup(f.dialog, group, result);
    EXPECT_FALSE(result);
    result = false;
    // Locking and unlocking succeed although the other operations do not, and they add no message:
    // the list below has four texts for six calls.
    f.dialog->OnLockImplantGroup(f.dialog, result, group);
    EXPECT_TRUE(result);
    result = false;
    f.dialog->OnUnlockImplantGroup(f.dialog, result, group);
    EXPECT_TRUE(result);

    std::vector<std::string> texts;
    for (const auto& message : sink.GetMessages()) {
        texts.push_back(message.Text);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "This function has not been implemented yet: TRQLiteDatabase::GetImplantLibrary",
                         "This function has not been implemented yet: TRQLiteDatabase::RefreshImplantGroup",
                         "This function has not been implemented yet: TRQLiteDatabase::UpdateImplantGroup",
                         "This function has not been implemented yet: TRQLiteDatabase::InsertImplantGroup"}));
}

}  // namespace capture_status_events_test
