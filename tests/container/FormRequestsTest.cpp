/*
 * Checks the answers TRQFormManager gives when a document form asks for something another
 * component holds, such as the tooth map, the save dialog, image presets or the capture region.
 * FormRequestsFixture registers creators for fakes, runs them and then creates the form manager;
 * the fakes return canned values and record calls. A test sets the fakes' fields, calls a handler
 * and compares its out parameters and the recorded calls. A fixture built with false lacks these
 * components, which is how the answers for an absent component are tested.
 */
#include "container/RQComponentContainer.h"

#include "container/PatientHandlerPorts.h"
#include "coretal/XmlTreeNode.h"
#include "database/Patient.h"
#include "image/Image.h"
#include "metadata/ImageInfo.h"
#include "metadata/XrayModality.h"
#include "shell/CapturePorts.h"
#include "shell/FormDialogPorts.h"
#include "shell/FormStatePort.h"
#include "shell/RQState.h"
#include "shell/ShellFakes.h"

#include <gtest/gtest.h>

#include <memory>

namespace form_requests_test {

namespace {

// Hands out the canned teeth for any patient and notes each patient asked for, so a test can tell
// a query that was made from one that was not.
class CTeethDatabase : public TRQLiteDatabase {
public:
    bool GetPatientTeethNumbers(std::vector<unsigned>& teeth, CSafePtr<CPatient> patient) override
    {
        Asked.push_back(patient.Get());
        teeth = Teeth;
        return true;
    }
    bool IsConnected() override { return Connected; }
    std::vector<unsigned> Teeth;
    std::vector<CPatient*> Asked;
    bool Connected = true;
};

class CChartView : public CFakeToolWindow, public IRQToothChart, public IRQToothMapSource {
public:
    void SetChecked(int number, bool checked) override { Calls.push_back({number, checked}); }
    // Records the choice without touching Child, so what the view reports as its map type stays
    // what the test set.
    void SetMapType(bool child) override { MapTypes.push_back(child); }
    bool GetToothMapChild() const override { return Child; }
    std::vector<std::pair<int, bool>> Calls;
    std::vector<bool> MapTypes;
    bool Child = false;
};

class CList : public IRQPatientList {
public:
    void AddPatient(const CSafePtr<CPatient>&, bool) override {}
    int GetPatientCount() const override { return 1; }
    CSafePtr<CPatient> GetActivePatient() const override { return Active; }
    bool CloseAllPatients() override { return true; }
    bool ClosePatient(const std::string&) override { return true; }
    void SetVisible(bool) override {}
    CSafePtr<CPatient> Active;
};

class CSelections : public CFakeToolbars, public IRQToolbarSelections {
public:
    void SetActionColor(const std::string&, unsigned, bool) override {}
    void SetActionLineWidth(const std::string&, int, bool) override {}
    // index is written even when the answer is false, so a caller that skipped the return value
    // would pick up a usable index. Any other action name also gets false.
    bool GetMultiSelectIndex(const std::string& action, int& index) const override
    {
        index = Index;
        return action == "ActionSetPseudoColor" && Found;
    }
    int Index = -1;
    bool Found = true;
};

class CMaps : public CFakeColorMaps, public IRQColorMapList {
public:
    int GetColorMapCount() const override { return static_cast<int>(Maps.size()); }
    // An index outside the list gives an empty pointer, as 5 does with two maps, instead of
    // reading past the end.
    TColorMapPtr GetColorMapAt(int index) const override
    {
        return index >= 0 && index < GetColorMapCount() ? Maps[static_cast<std::size_t>(index)] : TColorMapPtr();
    }
    std::vector<TColorMapPtr> Maps;
};

// Logs the setup calls in order, so a test can require that mode, tooth map and series are all set
// before the dialog runs.
class CSaveDialog : public IRQComponent, public IRQSaveDialogForm {
public:
    void SetMode(TRQSaveDialogMode mode) override { Log.push_back("mode:" + std::to_string(mode)); }
    void SetToothMapChild(bool child) override
    {
        Child = child;
        Log.push_back(std::string("map:") + (child ? "child" : "adult"));
    }
    bool GetToothMapChild() const override { return Child; }
    void SetSeries(const CSafePtr<CImageSeries>& series) override
    {
        Log.push_back(series.Get() ? "series" : "no-series");
    }
    // Plays the user's part: on OK the tooth map becomes ChildOnOk, on cancel Child stays as it
    // was set. With the defaults an adult map goes in and a child map comes out, which makes the
    // dialog's choice visible.
    bool Execute() override
    {
        Log.push_back("execute");
        if (Accept) {
            Child = ChildOnOk;
        }
        return Accept;
    }
    bool GetChanged() const override { return Changed; }
    bool Child = false, Accept = true, ChildOnOk = true, Changed = true;
    std::vector<std::string> Log;
};

// Keeps the pointer it was given and returns Chosen itself, not a copy. Any copying seen by the
// test is therefore the form manager's doing.
class CImplantDialog : public IRQComponent, public IRQImplantDialogForm {
public:
    void SetImplant(const CSafePtr<CXmlTreeNode>& implant) override { Given = implant; }
    bool Execute() override { return Accept; }
    CSafePtr<CXmlTreeNode> GetImplant() const override { return Chosen; }
    CSafePtr<CXmlTreeNode> Given, Chosen;
    bool Accept = true;
};

// The preset values are formulas of model and preset, so a mixed-up argument or field shows in the
// result. For model 2 and preset 3 they give priority 5, brightness 203, contrast -3 and gamma
// 2.3; the preset type of model 2 is 21.
class COptions : public IRQOptionsDialog, public IRQFormOptions {
public:
    void LoadSettings() override {}
    bool Execute(int) override { return false; }
    int GetModeSelection() const override { return 0; }
    void SetModeSelection(int) override {}
    bool GetHIPAAMode() const override { return false; }
    bool GetShowImageFolder() const override { return false; }
    int GetIgnoreImageBorderWidth() const override { return 0; }
    std::vector<int> GetModelsWithSettings() const override { return Models; }
    int GetPresetType(int model) const override { return model * 10 + 1; }
    int GetWindowingPriority(int model, int preset) const override { return model + preset; }
    int GetBrightness(int model, int preset) const override { return 100 * model + preset; }
    int GetContrast(int, int preset) const override { return -preset; }
    double GetGamma(int model, int preset) const override { return model + preset / 10.0; }
    int GetDefaultSliceThickness() const override { return 2; }
    int GetFMSPrintImageSize() const override { return 2048; }
    unsigned GetPrintBackgroundColor() const override { return 0xFFFFFF; }
    std::vector<int> Models;
};

class CCapture : public IRQImageCapture {
public:
    bool StartCapture(int) override { return false; }
    bool EndCapture() override { return true; }
    bool RunDeviceTool(int, const std::string&) override { return false; }
    void SetDeviceKindEnabled(int, unsigned char) override {}
    void SetRegion(int region) override { Regions.push_back(region); }
    bool IsDeviceKindAvailable(int) const override { return false; }
    bool IsSourceReady(int) const override { return true; }
    bool PerformDeviceOperation(const TRQDeviceOperationPtr&) override { return false; }
    std::string GetSourceText(int) const override { return {}; }
    std::vector<int> Regions;
};

class CScoutNavigator : public CFakeNavigator, public IRQNavigatorState {
public:
    void SetNavigatorMode(int) override {}
    int GetNavigatorMode() const override { return 0; }
    void SetNavigatorEnabled(bool) override {}
    bool GetNavigatorEnabled() const override { return false; }
    void SetProjImageCount(int) override {}
    void SetImage(const CSafePtr<CImage>&) override {}
    void SetImageSize(int, int) override {}
    void SetVisibleRect(const TRQImageRect&) override {}
    void SetActiveSlice(int) override {}
    void SetActiveProjIndex(int) override {}
    void Refresh() override {}
    void SetSliceLockFlags(const std::vector<bool>&) override {}
    void SetSliceScoutInfo(const TRQSliceScoutRecord&) override {}
    void SetVisibleSliceRange(int, int) override {}
    void SetSliceSelectRange(int, int) override {}
    void SetSliceAngles(const std::vector<std::string>&, const std::vector<std::string>&) override {}
    void ClearSliceMarkers() override {}
    void SetSliceMarker(int, int) override {}
    void SetSliceFlags(const std::vector<int>&) override {}
    void SetSliceViewArea(int) override {}
    void SetProjViewArea(int) override {}
    void SetProjectionAngle(double) override {}
    void SetSliceThicknessValue(int) override {}
    void SetPhysicalSliceThickness(double) override {}
    void Set3DMeasurements(const std::vector<TRQ3DMeasurementRecord>&) override {}
    void SetProjectionValues(const std::vector<int>&) override {}
    // Measurements and bookmarks are on and locks are off, so a swap of the locks flag with either
    // neighbour would be noticed.
    bool GetShowSliceMeasurements() const override { return true; }
    bool GetShowSliceLocks() const override { return false; }
    bool GetShowSliceBookmarks() const override { return true; }
};

// A container with every component these requests reach.
struct FormRequestsFixture {
    // With false, the creators stay unset and the component pointers below stay null, but the
    // database, the state and the form manager are made in both cases.
    explicit FormRequestsFixture(bool withComponents = true)
    {
        auto db = std::make_unique<CTeethDatabase>();
        database = db.get();
        container.SetDatabase(std::move(db));
        container.SetState(std::make_unique<TRQState>());
        if (withComponents) {
            // The creator notes a raw pointer to its fake and gives the object itself to the
            // container. The others follow the same pattern, except Navigator, whose answers are
            // fixed and need no pointer. They must be in place before the Create calls further
            // down.
            container.Creators.ToolbarContainer = [this](TRQComponentContainer&, const TRQComponentKeys&) {
                auto made = std::make_unique<CSelections>();
                toolbars = made.get();
                return made;
            };
            container.Creators.ColorMapContainer = [this](TRQComponentContainer&, const TRQComponentKeys&) {
                auto made = std::make_unique<CMaps>();
                maps = made.get();
                return made;
            };
            container.Creators.PatientList = [this](TRQComponentContainer&, const TRQComponentKeys&) {
                auto made = std::make_unique<CList>();
                list = made.get();
                return made;
            };
            container.Creators.SaveDialog = [this](TRQComponentContainer&, const TRQComponentKeys&) {
                auto made = std::make_unique<CSaveDialog>();
                saveDialog = made.get();
                return made;
            };
            container.Creators.ImplantDialog = [this](TRQComponentContainer&, const TRQComponentKeys&) {
                auto made = std::make_unique<CImplantDialog>();
                implantDialog = made.get();
                return made;
            };
            container.Creators.OptionsDialog = [this](TRQComponentContainer&, const TRQComponentKeys&) {
                auto made = std::make_unique<COptions>();
                options = made.get();
                return made;
            };
            container.Creators.Navigator = [](TRQComponentContainer&, const TRQComponentKeys&) {
                return std::make_unique<CScoutNavigator>();
            };
            // These calls run the creators and so fill toolbars, maps, list and the dialog
            // pointers, which are null until then.
            container.CreateToolbarContainer();
            container.CreateColorMapContainer();
            container.CreatePatientList();
            container.CreateSaveDialog();
            container.CreateImplantDialog();
            container.CreateOptionsDialog();
            container.CreateScout();
            // The status view and the capture facade are members of the fixture, lent to the
            // container by address instead of being made by a creator.
            container.Components.StatusView = &chart;
            container.Components.ImageCapture = &capture;
        }
        container.CreateFormManager(&area, nullptr, nullptr);
    }
    TRQFormManager& Manager() { return *container.GetFormManager(); }

    TRQComponentContainer container;
    CFakeArea area;
    CChartView chart;
    CCapture capture;
    // Borrowed pointers to objects the container owns. All but database are null in a fixture
    // built with false.
    CTeethDatabase* database = nullptr;
    CSelections* toolbars = nullptr;
    CMaps* maps = nullptr;
    CList* list = nullptr;
    CSaveDialog* saveDialog = nullptr;
    CImplantDialog* implantDialog = nullptr;
    COptions* options = nullptr;
};

TColorMapPtr MapNamed(const std::string& name)
{
    TColorMapPtr map(new CColorMap());
    map->Name = name;
    return map;
}

// A projection image: its device model is the projection model.
CSafePtr<CImage> ProjectionImage()
{
    CSafePtr<CImage> image(new CImage(4, 4, 8, 1, 1, 0));
    // The modality is written into the info tree, so the tree has to exist before the next call.
    image->info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image"));
    SetImageModality(image->info, rqitProjection);
    return image;
}

}  // namespace

// Numbers in the range are passed on whether or not they are real tooth numbers. There are 86 - 11
// + 1 = 76 calls, and number n sits at index n - 11: 19 at 8, 20 at 9.
TEST(FormRequests, TheStatusViewGetsEveryNumberFrom11To86)
{
    FormRequestsFixture f;
    CSafePtr<CPatient> patient(new CPatient());
    f.list->Active = patient;
    // 90 lies above the range; the call count of 76 and the last call being 86 show that it is
    // dropped.
    f.database->Teeth = {11, 19, 48, 86, 90};
    CFakeForm form;
    f.Manager().FormUpdateStatusView(&form);
    ASSERT_EQ(f.chart.Calls.size(), 76u);
    EXPECT_EQ(f.chart.Calls.front(), (std::pair<int, bool>{11, true}));
    EXPECT_EQ(f.chart.Calls.back(), (std::pair<int, bool>{86, true}));
    EXPECT_EQ(f.chart.Calls[8], (std::pair<int, bool>{19, true}));  // no tooth, still set
    EXPECT_EQ(f.chart.Calls[9], (std::pair<int, bool>{20, false}));
    EXPECT_EQ(f.database->Asked, std::vector<CPatient*>{patient.Get()});
    EXPECT_TRUE(f.chart.MapTypes.empty());

    // Without a status view nothing is asked.
    FormRequestsFixture bare(false);
    bare.Manager().FormUpdateStatusView(&form);
    EXPECT_TRUE(bare.database->Asked.empty());
}

TEST(FormRequests, ThePseudoColourMapIsTheOneCheckedInTheToolbar)
{
    FormRequestsFixture f;
    f.maps->Maps = {MapNamed("Rainbow"), MapNamed("Thermal")};
    CFakeForm form;
    TColorMapPtr kept = MapNamed("kept");
    struct Row {
        int index;
        bool found;
        const char* expected;
    };
    // Index -1 and a false answer leave the caller's map alone, even though the false row carries
    // the valid index 1. Index 5 lies beyond the two maps and does overwrite it, with an empty
    // map.
    const Row rows[] = {
        {1, true, "Thermal"}, {0, true, "Rainbow"}, {-1, true, "kept"}, {1, false, "kept"}, {5, true, nullptr}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.index);
        f.toolbars->Index = row.index;
        f.toolbars->Found = row.found;
        // Starts from kept in each row, so a map left over from the row before cannot pass for an
        // answer.
        TColorMapPtr map = kept;
        f.Manager().FormGetPseudoColorMap(&form, map);
        if (row.expected) {
            ASSERT_NE(map.Get(), nullptr);
            EXPECT_EQ(map->Name, row.expected);
        } else {
            EXPECT_EQ(map.Get(), nullptr);  // beyond the list: an empty map
        }
    }
}

TEST(FormRequests, SaveDialogModesAndTheToothMap)
{
    FormRequestsFixture f;
    CSafePtr<CPatient> patient(new CPatient());
    f.list->Active = patient;
    CFakeForm form;
    CSafePtr<CImageSeries> series;
    struct Row {
        // The three handlers have the same signature, so one table of member pointers drives them;
        // their expected logs differ only in the mode given to the dialog.
        void (TRQFormManager::*handler)(IRQDocumentForm*, bool&, bool&, const CSafePtr<CImageSeries>&);
        int mode;
    };
    const Row rows[] = {{&TRQFormManager::FormShowSaveDialog, 0},
                        {&TRQFormManager::FormShowImageInfo, 1},
                        {&TRQFormManager::FormEditNotes, 2}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        f.saveDialog->Log.clear();
        f.chart.MapTypes.clear();
        // The status view reports an adult map; it must show up in the dialog's log as map:adult
        // before the series is set.
        f.chart.Child = false;
        bool accepted = false;
        bool changed = false;
        (f.Manager().*row.handler)(&form, accepted, changed, series);
        EXPECT_TRUE(accepted);
        EXPECT_TRUE(changed);
        EXPECT_EQ(f.saveDialog->Log,
                  (std::vector<std::string>{"mode:" + std::to_string(row.mode), "map:adult", "no-series", "execute"}));
        EXPECT_EQ(f.chart.MapTypes, std::vector<bool>{true});  // the dialog's choice reaches the status view
    }

    // Cancelled: nothing accepted or changed, the tooth maps untouched.
    f.saveDialog->Accept = false;
    // Drops the entry left by the last row; otherwise the check for no map change would fail.
    f.chart.MapTypes.clear();
    // Both flags start as true, and the fake goes on reporting Changed as true, so the expected
    // false values must be written by the handler itself on cancel.
    bool accepted = true;
    bool changed = true;
    f.Manager().FormShowSaveDialog(&form, accepted, changed, series);
    EXPECT_FALSE(accepted);
    EXPECT_FALSE(changed);
    EXPECT_TRUE(f.chart.MapTypes.empty());

    // Without a save dialog: not accepted.
    FormRequestsFixture bare(false);
    accepted = true;
    changed = true;
    bare.Manager().FormEditNotes(&form, accepted, changed, series);
    EXPECT_FALSE(accepted);
    EXPECT_FALSE(changed);
}

TEST(FormRequests, TheImplantDialogWorksOnACopy)
{
    FormRequestsFixture f;
    CFakeForm form;
    CSafePtr<CXmlTreeNode> implant(new CXmlTreeNode("implant"));
    implant->SetText("A1");
    CSafePtr<CXmlTreeNode> chosen(new CXmlTreeNode("implant"));
    chosen->SetText("B2");
    f.implantDialog->Chosen = chosen;
    // node and implant point to the same tree here. On OK the handler repoints node to a new tree
    // and leaves this one as it is, which is why implant still reads A1 below.
    CSafePtr<CXmlTreeNode> node = implant;
    bool accepted = false;
    f.Manager().FormSelectImplant(&form, node, accepted);
    EXPECT_TRUE(accepted);
    ASSERT_NE(f.implantDialog->Given.Get(), nullptr);
    EXPECT_NE(f.implantDialog->Given.Get(), implant.Get());  // a copy was handed over
    EXPECT_EQ(f.implantDialog->Given->GetXml(), implant->GetXml());
    ASSERT_NE(node.Get(), nullptr);
    EXPECT_NE(node.Get(), chosen.Get());  // the form gets a copy of the choice
    EXPECT_EQ(node->GetValue(), "B2");
    EXPECT_EQ(implant->GetValue(), "A1");

    // Refused: the form's node is emptied.
    f.implantDialog->Accept = false;
    // Points node back to the first tree. A refusal empties that tree in place, so the change is
    // seen through implant as well, not just through the form's pointer.
    node = implant;
    f.Manager().FormSelectImplant(&form, node, accepted);
    EXPECT_FALSE(accepted);
    EXPECT_EQ(implant->GetValue(), "");

    // Without a dialog: refused.
    FormRequestsFixture bare(false);
    CSafePtr<CXmlTreeNode> other(new CXmlTreeNode("implant"));
    other->SetText("C3");
    // An absent dialog has to look like a refusal, with the flag cleared and the node's text
    // emptied.
    accepted = true;
    bare.Manager().FormSelectImplant(&form, other, accepted);
    EXPECT_FALSE(accepted);
    EXPECT_EQ(other->GetValue(), "");
}

TEST(FormRequests, ImagePresetsFollowTheSubstituteDeviceModel)
{
    FormRequestsFixture f;
    CFakeForm form;
    // The test image is given just a projection modality, from which the form manager has to
    // derive the projection model. Settings are listed for that model alone, so found depends on
    // the derivation.
    f.options->Models = {static_cast<int>(rqxmProjection)};
    int type = -1;
    bool found = false;
    f.Manager().FormGetImagePresetType(&form, type, found, ProjectionImage());
    EXPECT_TRUE(found);
    EXPECT_EQ(type, static_cast<int>(rqxmProjection) * 10 + 1);

    TRQImagePresetValues values;
    f.Manager().FormGetImagePreset(&form, 3, found, values, ProjectionImage());
    EXPECT_TRUE(found);
    const int model = static_cast<int>(rqxmProjection);
    // The order is gamma, contrast, brightness, windowing priority, following the fake's formulas
    // for preset 3: 3 / 10.0 adds 0.3, then come -3, 100 * model + 3 and model + 3.
    EXPECT_EQ(values, (TRQImagePresetValues{model + 0.3, -3, 100 * model + 3, model + 3}));

    // An image without a device model: type 0, values unchanged.
    CSafePtr<CImage> plain(new CImage(4, 4, 8, 1, 1, 0));
    plain->info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image"));
    // A value other than 0, so the reset to 0 is seen. The preset values below follow the other
    // rule and must keep what the caller put in.
    type = 9;
    f.Manager().FormGetImagePresetType(&form, type, found, plain);
    EXPECT_FALSE(found);
    EXPECT_EQ(type, 0);
    TRQImagePresetValues untouched{2.5, 7, 8, 0};
    f.Manager().FormGetImagePreset(&form, 1, found, untouched, plain);
    EXPECT_FALSE(found);
    EXPECT_EQ(untouched, (TRQImagePresetValues{2.5, 7, 8, 0}));
    f.Manager().FormGetImagePresetType(&form, type, found, CSafePtr<CImage>());
    EXPECT_FALSE(found);
}

TEST(FormRequests, ScoutPrintThicknessCaptureRegionAndConnection)
{
    FormRequestsFixture f;
    CFakeForm form;
    // Each flag starts as the opposite of the navigator's answer, so all three have to be written.
    bool measurements = false, locks = true, bookmarks = false;
    f.Manager().FormGetScoutOptions(&form, measurements, locks, bookmarks);
    EXPECT_TRUE(measurements);
    EXPECT_FALSE(locks);
    EXPECT_TRUE(bookmarks);

    int size = 0;
    bool handled = false;
    unsigned background = 0;
    f.Manager().FormGetFMSPrintSettings(&form, size, handled, background);
    EXPECT_TRUE(handled);
    EXPECT_EQ(size, 2048);
    EXPECT_EQ(background, 0xFFFFFFu);

    int thickness = -1;
    handled = false;
    f.Manager().FormGetDefaultSliceThickness(&form, thickness, handled, CSafePtr<CImageSeries>());
    EXPECT_TRUE(handled);
    EXPECT_EQ(thickness, 2);

    f.Manager().FormSetCaptureRegion(&form, 4);
    EXPECT_EQ(f.capture.Regions, std::vector<int>{4});

    bool connected = false;
    f.Manager().FormIsDatabaseConnected(&form, connected);
    EXPECT_TRUE(connected);
    // Only the fake's state changes between the two calls, so the second answer shows that the
    // database is asked again and the first answer is not reused.
    f.database->Connected = false;
    f.Manager().FormIsDatabaseConnected(&form, connected);
    EXPECT_FALSE(connected);
}

TEST(FormRequests, WithoutTheComponentsTheFormsGetTheNeutralAnswers)
{
    FormRequestsFixture f(false);
    CFakeForm form;
    // All start as true, so the neutral answer has to be written rather than left alone.
    bool measurements = true, locks = true, bookmarks = true;
    f.Manager().FormGetScoutOptions(&form, measurements, locks, bookmarks);
    EXPECT_FALSE(measurements || locks || bookmarks);
    int size = 7;
    bool handled = true;
    unsigned background = 3;
    f.Manager().FormGetFMSPrintSettings(&form, size, handled, background);
    EXPECT_FALSE(handled);
    EXPECT_EQ(size, 7);
    int thickness = 1;
    f.Manager().FormGetDefaultSliceThickness(&form, thickness, handled, CSafePtr<CImageSeries>());
    EXPECT_FALSE(handled);
    f.Manager().FormSetCaptureRegion(&form, 4);  // no capture facade: nothing
    // Without a toolbar container to name a checked map, the caller's map stays in place.
    TColorMapPtr map = MapNamed("kept");
    f.Manager().FormGetPseudoColorMap(&form, map);
    EXPECT_EQ(map->Name, "kept");
    // The full-screen request answers false without a viewer.
    bool shown = true;
    f.Manager().FormShowFullScreen(&form, CSafePtr<CImage>(new CImage(4, 3, 8, 4, CImage::TypeColour)), shown);
    EXPECT_FALSE(shown);
}

}  // namespace form_requests_test
