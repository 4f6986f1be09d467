/*
 * Drives a component container with numbered form events and checks what reaches the toolbars,
 * navigator, image controller, status bar, progress list and shared state. The fixture installs
 * creator functions that build recording doubles, lets the container own them and keeps plain
 * pointers for inspection. A test usually sets values on a form double, activates it, sends a code
 * through RQFormManagerStateChanged and reads the doubles. The same code is then often sent with a
 * null form, which must put the target back to its neutral value. Being active is judged by the
 * form's own answer, or by the document area when the form has none.
 */
#include "container/RQComponentContainer.h"

#include "controls/MainStatusBarModel.h"
#include "controls/ProgressValues.h"
#include "coretal/XmlTreeNode.h"
#include "metadata/ImageOverlays.h"
#include "shell/FormStatePort.h"
#include "shell/RQState.h"
#include "shell/ShellFakes.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

// Declared by hand instead of through a header, so this signature has to be kept equal to the
// definition. The activation test uses it to work out the expected panel colour instead of
// repeating colour numbers.
std::int32_t ExposureLevelColor(int doseCategory);

namespace {

// A document form that reports the state the test gives it.
class CStateForm : public CFakeForm, public IRQFormStateSource {
public:
    explicit CStateForm(TRQFormKind kind = rqfkImage) : CFakeForm(kind) {}
    bool IsFormActive() const override { return Active; }
    bool IsGrayscaleImage() const override { return Gray; }
    bool IsProcessedImage() const override { return Processed; }
    int GetLutPreset() const override { return Preset; }
    bool GetPseudoColorOn() const override { return PseudoOn; }
    TColorMapPtr GetColorMap() const override { return Map; }
    bool IsPointerOverImage() const override { return PointerOver; }
    void GetPointerPosition(int& x, int& y) const override
    {
        x = PointerX;
        y = PointerY;
    }
    int GetPointerGrayLevel() const override { return GrayLevel; }
    TRQCustomImageInterface* GetImageDataInterface() const override { return Face; }
    TRQImageStubInterface* GetImageStubInterface() const override { return Stub; }
    // The series test relies on 1 being taken as not saved and 2 as saved. The default of 2
    // therefore describes a saved series.
    int GetSeriesSaveStatus() const override { return SaveStatus; }
    bool IsSeriesReadOnly() const override { return ReadOnly; }
    bool IsOperationRunning() const override { return Running; }
    int GetOperationProgress() const override { return Progress; }
    unsigned GetDrawingColor() const override { return DrawingColor; }
    int GetLineWidth() const override { return Width; }
    void GetImplantNames(std::string& group, std::string& name) const override
    {
        group = ImplantGroup;
        name = ImplantName;
    }
    std::string GetMarkedStudyText() const override { return MarkedStudy; }
    int GetExposureCategory() const override { return Category; }
    int GetDoseIndex() const override { return Dose; }
    // Three different numbers, so that a mixed-up order of peak, left and right shows. The
    // activation test expects 11 in the controller's first slot and 33 in its third.
    void GetHistogramLimits(int& peak, int& left, int& right) const override
    {
        peak = 11;
        left = 22;
        right = 33;
    }
    CSafePtr<CImage> GetNavigatorImage() const override
    {
        // The throw comes before the image is read, so the caller gets no picture at all.
        // HasNavigatorImage does not look at this switch and keeps answering from NavigatorImage.
        if (ThrowNavigatorImage) {
            throw std::runtime_error("no image");
        }
        return NavigatorImage;
    }
    bool HasNavigatorImage() const override { return NavigatorImage.Get() != nullptr; }
    TRQImageRect GetVisibleImageRect() const override { return Visible; }
    // The answer is 36 whatever the form kind. Where a test expects a projection count of 0 for
    // another kind, the container must have decided that from the kind, not from this value.
    int GetProjectionImageCount() const override { return 36; }
    void GetSliceLockFlags(std::vector<bool>& flags) const override { flags = {true, false}; }
    TRQSliceScoutRecord GetSliceScoutInfo() const override { return Scout; }
    int GetActiveIndex() const override { return 7; }
    void GetVisibleSliceRange(int& first, int& last) const override
    {
        first = 3;
        last = 9;
    }
    void GetSliceSelectRange(int& minimum, int& maximum) const override
    {
        minimum = 1;
        maximum = 99;
    }
    void GetSliceAngles(std::vector<std::string>& a, std::vector<std::string>& b) const override
    {
        a = {"10"};
        b = {"-2"};
    }
    void GetSliceMarkers(std::vector<int>& markers) const override
    {
        // The list is filled with one entry before the throw, to imitate a read that breaks off
        // half way. A caller that still used the list would set marker 5 on slice 0, which the
        // marker test would notice.
        if (ThrowMarkers) {
            markers = {5};
            throw std::runtime_error("list");
        }
        markers = Markers;
    }
    void GetSliceFlags(std::vector<int>& flags) const override { flags = {1, 0, 1}; }
    int GetViewArea() const override { return 2; }
    double GetProjectionAngle() const override { return 12.5; }
    int GetSliceSumMode() const override { return SumMode; }
    int GetSliceThicknessValue() const override { return 4; }
    double GetPhysicalSliceThickness() const override { return 1.25; }
    void Get3DMeasurements(std::vector<TRQ3DMeasurementRecord>& list) const override
    {
        list = {{"m1", {1, 2, 3}, {4, 5, 6}}};
    }
    void GetProjectionValues(std::vector<int>& values) const override { values = {8, 9}; }

    // Active starts as true, but that is only the form's own answer. The document area learns of
    // the form through FormStateFixture::Activate.
    bool Active = true, Gray = true, Processed = false, PseudoOn = false, PointerOver = false, ReadOnly = false,
         Running = false, ThrowNavigatorImage = false, ThrowMarkers = false;
    int Preset = 0, PointerX = 0, PointerY = 0, GrayLevel = 0, SaveStatus = 2, Progress = 0, Width = 1, Category = 0,
        Dose = -1, SumMode = 0;
    unsigned DrawingColor = 0;
    TColorMapPtr Map;
    // Not owned. The tests store made-up addresses here, and the doubles copy and compare them
    // without ever following them.
    TRQCustomImageInterface* Face = nullptr;
    TRQImageStubInterface* Stub = nullptr;
    std::string ImplantGroup, ImplantName, MarkedStudy;
    CSafePtr<CImage> NavigatorImage;
    TRQImageRect Visible;
    TRQSliceScoutRecord Scout;
    std::vector<int> Markers;
};

// Stores the last value of each setter and puts images, indexes and view areas into one shared
// Log, so that tests can check both the values and the order of the calls.
class CStateNavigator : public CFakeNavigator, public IRQNavigatorState {
public:
    void SetNavigatorMode(int mode) override { NavMode = mode; }
    int GetNavigatorMode() const override { return NavMode; }
    void SetNavigatorEnabled(bool enabled) override { Enabled = enabled; }
    bool GetNavigatorEnabled() const override { return Enabled; }
    void SetProjImageCount(int count) override { ProjCount = count; }
    void SetImage(const CSafePtr<CImage>& image) override
    {
        Image = image;
        // The orientation is read during the call because the container changes it for the
        // handover and may change it again afterwards. Reading it later would show 5 or 3 where 7
        // was handed over. Without an image it stays -1.
        int orientation = -1;
        if (image.Get()) {
            GetImageOrientation(image->info, orientation);
        }
        OrientationWhenSet = orientation;
        Log.push_back(image.Get() ? "image" : "no-image");
    }
    void SetImageSize(int w, int h) override { Size = {w, h}; }
    void SetVisibleRect(const TRQImageRect& rect) override { Visible = rect; }
    // Slice and projection indexes go into the same log under different prefixes, so a test can
    // tell which of the two views received the index and in which order.
    void SetActiveSlice(int index) override { Log.push_back("slice:" + std::to_string(index)); }
    void SetActiveProjIndex(int index) override { Log.push_back("proj:" + std::to_string(index)); }
    void Refresh() override { ++Refreshes; }
    void SetSliceLockFlags(const std::vector<bool>& flags) override { LockFlags = flags; }
    void SetSliceScoutInfo(const TRQSliceScoutRecord& info) override { Scout = info; }
    void SetVisibleSliceRange(int first, int last) override { SliceRange = {first, last}; }
    void SetSliceSelectRange(int minimum, int maximum) override { SelectRange = {minimum, maximum}; }
    void SetSliceAngles(const std::vector<std::string>& a, const std::vector<std::string>& b) override
    {
        Angles = a;
        OffsetAngles = b;
    }
    void ClearSliceMarkers() override { Markers.clear(); }
    // An index that was never set has no entry in the map. A missing entry therefore means no
    // marker, while an entry with value 0 is a real marker. Setting an index twice keeps the later
    // value.
    void SetSliceMarker(int index, int value) override { Markers[index] = value; }
    void SetSliceFlags(const std::vector<int>& flags) override { SliceFlags = flags; }
    void SetSliceViewArea(int area) override { Log.push_back("slice-area:" + std::to_string(area)); }
    void SetProjViewArea(int area) override { Log.push_back("proj-area:" + std::to_string(area)); }
    void SetProjectionAngle(double angle) override { Angle = angle; }
    void SetSliceThicknessValue(int value) override { Thickness = value; }
    void SetPhysicalSliceThickness(double value) override { Physical = value; }
    void Set3DMeasurements(const std::vector<TRQ3DMeasurementRecord>& list) override { Measurements = list; }
    void SetProjectionValues(const std::vector<int>& values) override { ProjValues = values; }

    int NavMode = smClear;
    bool Enabled = false;
    // The start values here and below are deliberately unlike a cleared state: -5, -1, "x", 9 or
    // "old". A test that expects zero or an empty list therefore fails if the setter was never
    // called.
    int ProjCount = -5;
    CSafePtr<CImage> Image;
    int OrientationWhenSet = -1;
    std::pair<int, int> Size{-1, -1}, SliceRange{-1, -1}, SelectRange{-1, -1};
    TRQImageRect Visible{-1, -1, -1, -1};
    std::vector<std::string> Log, Angles{"x"}, OffsetAngles{"y"};
    int Refreshes = 0;
    std::vector<bool> LockFlags{true};
    TRQSliceScoutRecord Scout;
    std::map<int, int> Markers;
    std::vector<int> SliceFlags{9}, ProjValues{9};
    double Angle = -1, Physical = -1;
    int Thickness = -1;
    std::vector<TRQ3DMeasurementRecord> Measurements{{"old", {}, {}}};
};

// Adds colour and line width calls to the Calls list inherited from CFakeToolbars. Since the
// "index:" entries land in the same list, one comparison covers the content and order of all three
// sorts.
class CStateToolbars : public CFakeToolbars, public IRQToolbarSelections {
public:
    void SetActionColor(const std::string& action, unsigned color, bool execute) override
    {
        // The ":run" ending appears only when execute is true. Expected strings without it thus
        // also prove that the selection was shown without running the action.
        Calls.push_back("color:" + action + "=" + std::to_string(color) + (execute ? ":run" : ""));
    }
    void SetActionLineWidth(const std::string& action, int width, bool execute) override
    {
        Calls.push_back("width:" + action + "=" + std::to_string(width) + (execute ? ":run" : ""));
    }
    bool GetMultiSelectIndex(const std::string& action, int& index) const override
    {
        // The index is written even when the result is false, so a caller has to look at the
        // result first. True is returned for the pseudo colour action alone, and only while
        // HasList is set.
        index = PseudoIndex;
        return action == "ActionSetPseudoColor" && HasList;
    }
    int PseudoIndex = -1;
    bool HasList = true;
};

class CStateController : public CFakeImageController, public IRQImageInterfaceUser, public IRQImageControllerState {
public:
    void SetImageInterface(TRQCustomImageInterface* face) override { Face = face; }
    TRQCustomImageInterface* GetImageInterface() const override { return Face; }
    // Keeps the whole history, and the tests read its last entry. Calling back() on an empty
    // vector is undefined, so a test must send an event that reaches this setter before it looks.
    void SetControllerEnabled(bool enabled) override { EnabledLog.push_back(enabled); }
    // The slots of Limits are 0 for the peak, 1 for the left end and 2 for the right end. They
    // start at -1, so a written 0 can be told from an untouched slot.
    void SetLimitHistogramPeakValueCount(int c) override { Limits[0] = c; }
    void SetLimitHistogramLeftEndValueCount(int c) override { Limits[1] = c; }
    void SetLimitHistogramRightEndValueCount(int c) override { Limits[2] = c; }
    TRQCustomImageInterface* Face = nullptr;
    std::vector<bool> EnabledLog;
    int Limits[3] = {-1, -1, -1};
};

class CStatePseudo : public CFakeToolWindow, public IRQImageInterfaceUser {
public:
    void SetImageInterface(TRQCustomImageInterface* face) override { Face = face; }
    TRQCustomImageInterface* GetImageInterface() const override { return Face; }
    // Starts as a non-null dummy address, so that a null found here must have been assigned. It
    // must not be dereferenced. CStateToolz::Stub follows the same idea.
    TRQCustomImageInterface* Face = reinterpret_cast<TRQCustomImageInterface*>(1);
};

class CStateToolz : public CFakeImageToolz, public IRQImageStubUser {
public:
    void SetImageStubInterface(TRQImageStubInterface* stub) override { Stub = stub; }
    TRQImageStubInterface* Stub = reinterpret_cast<TRQImageStubInterface*>(1);
};

// Only SetMarkedStudy is recorded. The other methods are there because the interface demands them,
// and they do nothing or return a fixed answer.
class CStateStudyManager : public CFakeToolWindowOf<IRQStudyManager>, public IRQStudyMarker {
public:
    bool HasUsableButton(Button) const override { return true; }
    void ActivateDefaultStudy() override {}
    std::string GetSelectedStudyGuid() const override { return std::string(); }
    void NewStudy() override {}
    void EditStudy(const std::string&) override {}
    void DeleteStudy(const std::string&) override {}
    void ActivateStudy(const std::string&) override {}
    void MoveStudy(const std::string&) override {}
    void EditColumns() override {}
    void RefreshStudies() override {}
    // Appends instead of overwriting, so a test can check that activation marked the study exactly
    // once and that deactivation added an empty text.
    void SetMarkedStudy(const std::string& text) override { Marked.push_back(text); }
    std::vector<std::string> Marked;
};

class CMenuArea : public CFakeArea, public IRQWindowMenu {
public:
    void UpdateWindowMenu() override { ++MenuUpdates; }
    int MenuUpdates = 0;
};

// Holds the container together with everything it is connected to. The creator lambdas capture
// this, so a fixture must stay at its address and must not be copied or moved. A new fixture gives
// a test or a table row a clean start.
struct FormStateFixture {
    FormStateFixture()
    {
        // Each creator keeps a raw pointer before it gives the unique_ptr away. Ownership goes to
        // the caller, so the raw pointer is usable only as long as that object is kept alive. The
        // other creators work the same way.
        container.Creators.ToolbarContainer = [this](TRQComponentContainer&, const TRQComponentKeys&) {
            auto made = std::make_unique<CStateToolbars>();
            toolbars = made.get();
            return made;
        };
        container.Creators.Navigator = [this](TRQComponentContainer&, const TRQComponentKeys&) {
            auto made = std::make_unique<CStateNavigator>();
            navigator = made.get();
            return made;
        };
        container.Creators.ImageController = [this](TRQComponentContainer&, const TRQComponentKeys&) {
            auto made = std::make_unique<CStateController>();
            controller = made.get();
            return made;
        };
        container.Creators.PseudoController = [this](TRQComponentContainer&, const TRQComponentKeys&) {
            auto made = std::make_unique<CStatePseudo>();
            pseudo = made.get();
            return made;
        };
        container.Creators.ImageToolz = [this](TRQComponentContainer&, const TRQComponentKeys&) {
            auto made = std::make_unique<CStateToolz>();
            toolz = made.get();
            return made;
        };
        container.Creators.StudyManager = [this](TRQComponentContainer&, const TRQComponentKeys&) {
            auto made = std::make_unique<CStateStudyManager>();
            studies = made.get();
            return made;
        };
        container.Creators.ColorMapContainer = [this](TRQComponentContainer&, const TRQComponentKeys&) {
            auto made = std::make_unique<CFakeColorMaps>();
            maps = made.get();
            return made;
        };
        // The creators have to be in place before these calls, since they are what fills the raw
        // pointers. A component left out here would leave its pointer null, and tests that
        // dereference it would crash.
        container.CreateToolbarContainer();
        container.CreateScout();
        container.CreateImageController();
        container.CreatePseudoController();
        container.CreateImageToolz();
        container.CreateStudyManager();
        container.CreateColorMapContainer();
        container.SetState(std::make_unique<TRQState>());
        container.SetMDIParent(&area);
        // The form manager and the MDI parent get the same area object, so both see the forms and
        // the active form that Activate puts there.
        container.CreateFormManager(&area, nullptr, nullptr);
        // The status bar and the progress list belong to the fixture. The container gets plain
        // pointers to them.
        container.StatusBar = &bar;
        container.ProgressInfo = &progress;
    }
    void Activate(CStateForm& form)
    {
        // The form goes to the front of the list, and a second call for the same form would list
        // it twice. Both the area and the form are told, because either may be asked. A form
        // activated earlier keeps its own Active flag as it was.
        area.Forms.insert(area.Forms.begin(), &form);
        area.Active = &form;
        form.Active = true;
    }
    // Indexing adds a missing action with the value false, so an action that was never touched
    // reads as unchecked. That insertion is also why this method is not const.
    bool Checked(const std::string& action) { return toolbars->Checked[action]; }
    // A panel of the first row counts as marked when its font has the normal button text colour.
    // The tests use it for panel 11, the processed image, and panel 12, the stored image.
    bool Mark(int panel) const { return bar.Panel(0, panel)->GetFont().Color == clBtnText; }

    TRQComponentContainer container;
    CMenuArea area;
    TRQStatusBarExModel bar;
    TRQProgressInfoContainer progress;
    CStateToolbars* toolbars = nullptr;
    CStateNavigator* navigator = nullptr;
    CStateController* controller = nullptr;
    CStatePseudo* pseudo = nullptr;
    CStateToolz* toolz = nullptr;
    CStateStudyManager* studies = nullptr;
    CFakeColorMaps* maps = nullptr;
};

// Only the name is set, because the tests look maps up by name. The returned pointer owns the map.
TColorMapPtr ColourMapNamed(const std::string& name)
{
    TColorMapPtr map(new CColorMap());
    map->Name = name;
    return map;
}

}  // namespace

// The codes that check an action from one of the form's display switches:
// with an active form the check follows the switch, without a form it is
// cleared.
TEST(FormStateEvents, DisplaySwitchCodesCheckTheirActions)
{
    // Ties an event code to the toolbar action it checks and to the form property it reads. A new
    // display switch is covered by adding a row.
    struct Row {
        int code;
        const char* action;
        const char* property;
    };
    const Row rows[] = {
        {2, "ActionToggleOverlayInfo", "ShowOverlayInfo"},
        {3, "ActionTogglePseudoColor", "PseudoColorsVisible"},
        {11, "ActionFitToView", "FitToView"},
        {14, "ActionToggleDrawings", "DrawingsVisible"},
        {15, "ActionToggleMeasurements", "MeasurementsVisible"},
        {16, "ActionToggleImplants", "ImplantsVisible"},
        {17, "ActionToggleMarkers", "MarkersVisible"},
        {18, "ActionToggleRois", "RoisVisible"},
        {19, "ActionToggleBadPixelCorrection", "BadPixelCorrection"},
        {24, "ActionAdjustSliceAngle", "AdjustSliceAngleMode"},
        {25, "ActionLockSliceAngle", "SliceAngleLocked"},
        {26, "ActionToggleImageBookmark", "ImageBookmarked"},
        {27, "ActionToggleBookmarkFilter", "DisplayOnlyBookmarkedImages"},
        {28, "ActionToggleIgnoreImage", "ImageIgnored"},
        {42, "ActionShowCubeView", "CubeViewVisible"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        // A new fixture for each row keeps the check marks of one code from hiding a mistake in
        // the next.
        FormStateFixture f;
        CStateForm form;
        f.Activate(form);
        form.Properties[row.property] = true;
        f.container.RQFormManagerStateChanged(&form, row.code);
        EXPECT_TRUE(f.Checked(row.action));
        // The same code is sent again with the switch off. This proves that the check follows the
        // value and is not just set once by the event.
        form.Properties[row.property] = false;
        f.container.RQFormManagerStateChanged(&form, row.code);
        EXPECT_FALSE(f.Checked(row.action));
        // An inactive form is not heard.
        form.Properties[row.property] = true;
        form.Active = false;
        f.container.RQFormManagerStateChanged(&form, row.code);
        EXPECT_FALSE(f.Checked(row.action));
        // Without a form the action is unchecked.
        f.toolbars->Checked[row.action] = true;
        f.container.RQFormManagerStateChanged(nullptr, row.code);
        EXPECT_FALSE(f.Checked(row.action));
    }
}

// The two actions exclude each other while a form is active: status 0 checks the second, status 1
// the first. Without a form neither is checked, so they are not simple opposites.
TEST(FormStateEvents, StoreStatusCode)
{
    FormStateFixture f;
    CStateForm form;
    f.Activate(form);
    form.StoreStatus = 0;
    f.container.RQFormManagerStateChanged(&form, 0);
    EXPECT_FALSE(f.Mark(12));
    EXPECT_FALSE(f.Checked("ActionImageStored"));
    EXPECT_TRUE(f.Checked("ActionImageNotStored"));
    form.StoreStatus = 1;
    f.container.RQFormManagerStateChanged(&form, 0);
    EXPECT_TRUE(f.Mark(12));
    EXPECT_TRUE(f.Checked("ActionImageStored"));
    EXPECT_FALSE(f.Checked("ActionImageNotStored"));
    // An inactive form reporting code 0 changes nothing.
    form.Active = false;
    // Status 0 would uncheck ActionImageStored if it were read. That the check from the previous
    // step survives shows that an inactive form is ignored, not treated like a missing one, which
    // clears the check.
    form.StoreStatus = 0;
    f.container.RQFormManagerStateChanged(&form, 0);
    EXPECT_TRUE(f.Checked("ActionImageStored"));
    f.container.RQFormManagerStateChanged(nullptr, 0);
    EXPECT_FALSE(f.Mark(12));
    EXPECT_FALSE(f.Checked("ActionImageStored"));
    EXPECT_FALSE(f.Checked("ActionImageNotStored"));
}

TEST(FormStateEvents, StatusBarCodes)
{
    FormStateFixture f;
    CStateForm form;
    f.Activate(form);
    // More digits than the status bar keeps. The value arrives rounded as 87.1235, where cutting
    // it off would give 87.1234.
    form.Zoom = 87.123456;
    f.container.RQFormManagerStateChanged(&form, 6);
    EXPECT_DOUBLE_EQ(f.bar.GetZoomPercentage(), 87.1235);
    form.Original = false;
    f.container.RQFormManagerStateChanged(&form, 7);
    EXPECT_FALSE(f.bar.GetTypeIdEnabled());
    form.Original = true;
    f.container.RQFormManagerStateChanged(&form, 7);
    EXPECT_TRUE(f.bar.GetTypeIdEnabled());
    form.Processed = true;
    f.container.RQFormManagerStateChanged(&form, 8);
    EXPECT_TRUE(f.Mark(11));

    // The pointer over a grey image: coordinates and grey level.
    form.PointerOver = true;
    form.PointerX = 12;
    form.PointerY = 34;
    form.GrayLevel = 4000;
    f.container.RQFormManagerStateChanged(&form, 9);
    EXPECT_TRUE(f.bar.GetCoordsEnabled());
    EXPECT_EQ(f.bar.GetX(), 12);
    EXPECT_EQ(f.bar.GetY(), 34);
    EXPECT_TRUE(f.bar.GetGraylevelEnabled());
    EXPECT_EQ(f.bar.GetGraylevel(), 4000);
    // Over a colour image: no grey level.
    form.Gray = false;
    f.container.RQFormManagerStateChanged(&form, 9);
    EXPECT_TRUE(f.bar.GetCoordsEnabled());
    EXPECT_FALSE(f.bar.GetGraylevelEnabled());
    EXPECT_EQ(f.bar.GetGraylevel(), 0);
    // Off the image.
    form.PointerOver = false;
    form.Gray = true;
    f.container.RQFormManagerStateChanged(&form, 9);
    EXPECT_FALSE(f.bar.GetCoordsEnabled());
    EXPECT_EQ(f.bar.GetX(), 0);
    EXPECT_FALSE(f.bar.GetGraylevelEnabled());

    form.ImplantGroup = "Group A";
    form.ImplantName = "Implant 4";
    f.container.RQFormManagerStateChanged(&form, 29);
    // Only the implant name is searched for, so the test does not depend on how the panel text
    // combines it with the group.
    EXPECT_NE(f.bar.Panel(0, 3)->GetText().find("Implant 4"), std::string::npos);

    // Without a form.
    for (int code : {6, 7, 8, 9, 29}) {
        f.container.RQFormManagerStateChanged(nullptr, code);
    }
    EXPECT_DOUBLE_EQ(f.bar.GetZoomPercentage(), 0.0);
    EXPECT_FALSE(f.bar.GetTypeIdEnabled());
    EXPECT_FALSE(f.Mark(11));
    EXPECT_FALSE(f.bar.GetCoordsEnabled());
    EXPECT_EQ(f.bar.Panel(0, 3)->GetText().find("Implant 4"), std::string::npos);
}

TEST(FormStateEvents, StatusImageFollowsTheLutPresetOfAnActiveGreyImage)
{
    struct Row {
        int preset;
        bool gray, active;
        TRQStatusBarImageType expected;
    };
    // Presets 0 to 4 have a picture of their own and 7 has none. The last two rows take preset 1,
    // which would give rqsiLog, and lose it once through a colour image and once through an
    // inactive form.
    const Row rows[] = {
        {0, true, true, rqsiLinear},   {1, true, true, rqsiLog},   {2, true, true, rqsiHighEq},
        {3, true, true, rqsiMediumEq}, {4, true, true, rqsiLowEq}, {7, true, true, rqsiNone},
        {1, false, true, rqsiNone},    {1, true, false, rqsiNone},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.preset);
        FormStateFixture f;
        CStateForm form;
        f.Activate(form);
        form.Preset = row.preset;
        form.Gray = row.gray;
        // A picture that no row expects is set first, so rqsiNone has to be written by the update
        // and cannot be left over.
        f.bar.SetStatusImage(rqsiHappyFace);
        // This must follow Activate, which sets the flag to true. UpdateStatusImage is called
        // directly here, and an inactive form clears the picture instead of being ignored.
        form.Active = row.active;
        f.container.UpdateStatusImage(&form);
        EXPECT_EQ(f.bar.GetStatusImage(), row.expected);
    }
}

TEST(FormStateEvents, ImageInterfacesAndTheControllerEnabledState)
{
    FormStateFixture f;
    CStateForm form;
    f.Activate(form);
    // Made-up addresses that serve only for comparison. Nothing on this path may dereference them.
    auto* face = reinterpret_cast<TRQCustomImageInterface*>(0x1000);
    auto* stub = reinterpret_cast<TRQImageStubInterface*>(0x2000);
    form.Face = face;
    form.Stub = stub;
    f.container.RQFormManagerStateChanged(&form, 10);
    EXPECT_EQ(f.controller->Face, face);
    EXPECT_EQ(f.pseudo->Face, face);
    EXPECT_EQ(f.toolz->Stub, stub);
    EXPECT_EQ(f.controller->EnabledLog.back(), true);

    // A cube view or a running slice-angle adjustment disables the controller.
    form.Properties["CubeViewVisible"] = true;
    f.container.RQFormManagerStateChanged(&form, 42);
    EXPECT_EQ(f.controller->EnabledLog.back(), false);
    // The cube view is turned off before the angle mode is turned on, so each of the two
    // conditions is shown to disable the controller on its own.
    form.Properties["CubeViewVisible"] = false;
    form.Properties["AdjustSliceAngleMode"] = true;
    f.container.RQFormManagerStateChanged(&form, 24);
    EXPECT_EQ(f.controller->EnabledLog.back(), false);
    form.Properties["AdjustSliceAngleMode"] = false;
    // Code 31 reports neither of the two switches, yet the controller is enabled again. Its state
    // is thus worked out anew for this code too.
    f.container.RQFormManagerStateChanged(&form, 31);
    EXPECT_EQ(f.controller->EnabledLog.back(), true);

    // Losing the form has to drop both image interfaces and the stub, or the tools would keep
    // pointers into an image that is no longer current.
    f.container.RQFormManagerStateChanged(nullptr, 10);
    EXPECT_EQ(f.controller->Face, nullptr);
    EXPECT_EQ(f.pseudo->Face, nullptr);
    EXPECT_EQ(f.toolz->Stub, nullptr);
    EXPECT_EQ(f.controller->EnabledLog.back(), false);
    // A form whose image has no interface leaves the controller disabled.
    form.Face = nullptr;
    f.container.RQFormManagerStateChanged(&form, 10);
    EXPECT_EQ(f.controller->EnabledLog.back(), false);
}

TEST(FormStateEvents, SeriesStateCodes)
{
    FormStateFixture f;
    // A reference to the state object held by the container. It stays valid as long as SetState is
    // not called again.
    TRQState& state = *f.container.GetState();
    CStateForm form;
    f.Activate(form);
    // Status 1 means not saved here and 2 means saved. The save state and the read-only flag come
    // from separate codes, 12 and 13, so both have to be sent.
    form.SaveStatus = 1;
    form.ReadOnly = true;
    f.container.RQFormManagerStateChanged(&form, 12);
    f.container.RQFormManagerStateChanged(&form, 13);
    EXPECT_FALSE(state.ActiveSeriesSaved);
    EXPECT_TRUE(state.ActiveSeriesReadOnly);
    form.SaveStatus = 2;
    f.container.RQFormManagerStateChanged(&form, 12);
    EXPECT_TRUE(state.ActiveSeriesSaved);
    form.SaveStatus = 0;
    f.container.RQFormManagerStateChanged(&form, 12);
    f.container.RQFormManagerStateChanged(nullptr, 12);
    f.container.RQFormManagerStateChanged(nullptr, 13);
    // Without a form the series counts as saved and writable. The neutral value is therefore true
    // for one flag and false for the other.
    EXPECT_TRUE(state.ActiveSeriesSaved);
    EXPECT_FALSE(state.ActiveSeriesReadOnly);
}

TEST(FormStateEvents, ProgressIsHeardFromInactiveFormsToo)
{
    FormStateFixture f;
    CStateForm form;
    f.Activate(form);
    // This undoes the flag set by Activate. Code 20 is still acted on, so an operation in a form
    // in the background keeps its progress visible.
    form.Active = false;
    form.Running = true;
    form.Progress = 40;
    f.container.RQFormManagerStateChanged(&form, 20);
    ASSERT_EQ(f.progress.GetCount(), 1);
    EXPECT_EQ(f.progress.GetMaxProgress(), 40);
    form.Progress = 70;
    f.container.RQFormManagerStateChanged(&form, 20);
    // The second report replaces the value of the same entry: the count stays at 1 while the
    // maximum goes from 40 to 70. When the form stops running, its entry is removed.
    EXPECT_EQ(f.progress.GetCount(), 1);
    EXPECT_EQ(f.progress.GetMaxProgress(), 70);
    form.Running = false;
    f.container.RQFormManagerStateChanged(&form, 20);
    EXPECT_EQ(f.progress.GetCount(), 0);
    // Without a form: nothing.
    f.progress.SetProgress(&f, 5);
    f.container.RQFormManagerStateChanged(nullptr, 20);
    EXPECT_EQ(f.progress.GetCount(), 1);
}

TEST(FormStateEvents, ColourAndLineWidthSelectionsKeepTheirValuesWithoutForm)
{
    FormStateFixture f;
    CStateForm form;
    f.Activate(form);
    form.DrawingColor = 0xFF00;
    form.Width = 3;
    f.container.RQFormManagerStateChanged(&form, 21);
    f.container.RQFormManagerStateChanged(&form, 22);
    // These two calls must leave no trace in Calls. The last colour and width stay selected,
    // unlike the check marks, which are cleared without a form.
    f.container.RQFormManagerStateChanged(nullptr, 21);
    f.container.RQFormManagerStateChanged(nullptr, 22);
    // 0xFF00 is 65280 in decimal. The missing ":run" ending shows that both selections were set
    // without executing the action.
    EXPECT_EQ(f.toolbars->Calls,
              (std::vector<std::string>{"color:ActionOLGColor=65280", "width:ActionOLGLineWidth=3"}));
}

TEST(FormStateEvents, PseudoColourActions)
{
    FormStateFixture f;
    f.maps->Names = {"Rainbow", "Thermal"};
    struct Row {
        const char* name;  // null: no colour map
        bool on;
        const char* index;
        bool checked;
    };
    // The index follows the map and the check follows the switch, as long as there is a map.
    // "thermal" finds "Thermal" at 1 regardless of case, and "Rainbow" keeps index 0 although
    // colours are off. "Sunset" is unknown and gives -1 but stays checked. "Default grayscale 1.0"
    // gives 0 without being in the list, while the shorter "default grayscale" gives -1.
    const Row rows[] = {
        {nullptr, true, "index:ActionSetPseudoColor=-1", false},
        {"thermal", true, "index:ActionSetPseudoColor=1", true},
        {"Rainbow", false, "index:ActionSetPseudoColor=0", false},
        {"Default grayscale 1.0", true, "index:ActionSetPseudoColor=0", true},
        {"default grayscale", true, "index:ActionSetPseudoColor=-1", true},
        {"Sunset", true, "index:ActionSetPseudoColor=-1", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name ? row.name : "none");
        // One fixture serves all rows, so the call list is emptied before each of them.
        f.toolbars->Calls.clear();
        // The check starts as the opposite of what is expected, so the update has to write it in
        // every row.
        f.toolbars->Checked["ActionTogglePseudo"] = !row.checked;
        f.container.UpdatePseudoColorActions(row.on, row.name ? ColourMapNamed(row.name) : TColorMapPtr());
        EXPECT_EQ(f.toolbars->Calls, std::vector<std::string>{row.index});
        EXPECT_EQ(f.Checked("ActionTogglePseudo"), row.checked);
    }
    // "Default grayscale" finds index 0 only when the container holds a map.
    f.maps->Names.clear();
    f.toolbars->Calls.clear();
    f.container.UpdatePseudoColorActions(true, ColourMapNamed("Default grayscale 1.0"));
    EXPECT_EQ(f.toolbars->Calls, std::vector<std::string>{"index:ActionSetPseudoColor=-1"});

    // Code 4 reads the form; without a form: off and no map.
    CStateForm form;
    f.Activate(form);
    f.maps->Names = {"Rainbow"};
    form.PseudoOn = true;
    form.Map = ColourMapNamed("RAINBOW");
    f.toolbars->Calls.clear();
    f.container.RQFormManagerStateChanged(&form, 4);
    f.container.RQFormManagerStateChanged(nullptr, 4);
    // "RAINBOW" finds "Rainbow" at index 0. The null form then selects -1 and removes the check.
    EXPECT_EQ(f.toolbars->Calls,
              (std::vector<std::string>{"index:ActionSetPseudoColor=0", "index:ActionSetPseudoColor=-1"}));
    EXPECT_FALSE(f.Checked("ActionTogglePseudo"));
}

TEST(FormStateEvents, NavigatorModeAndProjectionCount)
{
    FormStateFixture f;
    struct Row {
        TRQFormKind kind;
        bool hasImage;
        int mode;
        int count;
    };
    // Image and stack forms get their mode only when a navigator image exists. Projection and
    // slice forms get theirs without one, and rqfkFMS stays clear even with one. The count of 36
    // is passed on for the projection form alone, although each form here would report it.
    const Row rows[] = {
        {rqfkImage, true, IRQNavigator::smNavigator, 0},
        {rqfkImage, false, IRQNavigator::smClear, 0},
        {rqfkImageStack, true, IRQNavigator::smStackNavigator, 0},
        {rqfkImageStack, false, IRQNavigator::smClear, 0},
        {rqfkFMS, true, IRQNavigator::smClear, 0},
        {rqfkProjSeries, false, IRQNavigator::smProjection, 36},
        {rqfkRecoSeries, false, IRQNavigator::smSlice, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.kind));
        // The form is not entered in the area. Both updates are called directly with it and work
        // from its kind and its image.
        CStateForm form(row.kind);
        if (row.hasImage) {
            form.NavigatorImage = CSafePtr<CImage>(new CImage(8, 8, 8, 1, 1, 0));
        }
        f.container.UpdateNavigatorMode(&form);
        f.container.UpdateNavigatorProjectionCount(&form);
        EXPECT_EQ(f.navigator->NavMode, row.mode);
        // The navigator is enabled exactly when it has a mode to show.
        EXPECT_EQ(f.navigator->Enabled, row.mode != IRQNavigator::smClear);
        EXPECT_EQ(f.navigator->ProjCount, row.count);
    }
    f.container.UpdateNavigatorMode(nullptr);
    EXPECT_EQ(f.navigator->NavMode, IRQNavigator::smClear);
    EXPECT_FALSE(f.navigator->Enabled);
}

TEST(FormStateEvents, NavigatorImageIsHandedOverUnturned)
{
    struct Row {
        int orientation;
        int after;
    };
    // Orientation 9 is handed over as 7 and left at 5; 3 is restored.
    for (const Row row : {Row{9, 5}, Row{3, 3}, Row{7, 7}}) {
        SCOPED_TRACE(row.orientation);
        FormStateFixture f;
        CStateForm form;
        f.Activate(form);
        // These are the form's dimensions, not those of the 8 by 8 picture. The navigator must
        // receive 2000 by 1000, so the two may not be confused.
        form.ImageWidth = 2000;
        form.ImageHeight = 1000;
        form.Visible = {10, 20, 500, 400};
        CSafePtr<CImage> image(new CImage(8, 8, 8, 1, 1, 0));
        // The orientation is kept in this node, so it has to be attached before
        // SetImageOrientation can store a value in it.
        image->info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image"));
        SetImageOrientation(image->info, row.orientation);
        form.NavigatorImage = image;
        f.container.RQFormManagerStateChanged(&form, 5);
        // The navigator gets the same image object, not a copy. Changing the orientation for the
        // handover therefore changes the form's own image, which is why its value afterwards
        // matters.
        EXPECT_EQ(f.navigator->Image.Get(), image.Get());
        EXPECT_EQ(f.navigator->OrientationWhenSet, 7);
        int orientation = 0;
        GetImageOrientation(image->info, orientation);
        EXPECT_EQ(orientation, row.after);
        EXPECT_TRUE(f.navigator->Enabled);
        EXPECT_EQ(f.navigator->Size, (std::pair<int, int>{2000, 1000}));
        EXPECT_EQ(f.navigator->Visible, (TRQImageRect{10, 20, 500, 400}));
    }
}

TEST(FormStateEvents, NavigatorImageWithoutImageOrFormClearsTheNavigator)
{
    FormStateFixture f;
    CStateForm form;
    f.Activate(form);
    // A mode and the enabled state are set by hand, so that the clearing by code 5 becomes
    // visible.
    f.navigator->NavMode = IRQNavigator::smNavigator;
    f.navigator->Enabled = true;
    f.container.RQFormManagerStateChanged(&form, 5);  // a form without navigator image
    EXPECT_EQ(f.navigator->Log.back(), "no-image");
    EXPECT_EQ(f.navigator->NavMode, IRQNavigator::smClear);
    EXPECT_FALSE(f.navigator->Enabled);

    // A failure while taking the image skips the rest of the step.
    form.ThrowNavigatorImage = true;
    f.navigator->Log.clear();
    // Enabled is set again because the step before cleared it. With the failure nothing is logged
    // and the flag stays, so the navigator is not left half updated, and the exception does not
    // reach the caller.
    f.navigator->Enabled = true;
    f.container.RQFormManagerStateChanged(&form, 5);
    EXPECT_TRUE(f.navigator->Log.empty());
    EXPECT_TRUE(f.navigator->Enabled);

    // A projection form: an empty picture, mode and enabled state kept.
    CStateForm projection(rqfkProjSeries);
    f.Activate(projection);
    // The enabled state is still true from the step before. The null image must not clear it here,
    // because the projection view works without a navigator picture.
    f.navigator->NavMode = IRQNavigator::smProjection;
    f.container.RQFormManagerStateChanged(&projection, 5);
    EXPECT_EQ(f.navigator->Log.back(), "no-image");
    EXPECT_EQ(f.navigator->NavMode, IRQNavigator::smProjection);
    EXPECT_TRUE(f.navigator->Enabled);

    // Without a form the stack navigator is cleared, the slice view kept.
    f.navigator->NavMode = IRQNavigator::smStackNavigator;
    f.container.RQFormManagerStateChanged(nullptr, 5);
    EXPECT_EQ(f.navigator->NavMode, IRQNavigator::smClear);
    EXPECT_FALSE(f.navigator->Enabled);
    // The previous call disabled the navigator, so both values are set again. A slice view does
    // not depend on a navigator image, and losing the image therefore leaves it alone.
    f.navigator->NavMode = IRQNavigator::smSlice;
    f.navigator->Enabled = true;
    f.container.RQFormManagerStateChanged(nullptr, 5);
    EXPECT_EQ(f.navigator->NavMode, IRQNavigator::smSlice);
    EXPECT_TRUE(f.navigator->Enabled);
}

TEST(FormStateEvents, SliceCodesFillTheNavigator)
{
    FormStateFixture f;
    CStateForm form(rqfkRecoSeries);
    f.Activate(form);
    form.Visible = {1, 2, 3, 4};
    form.Scout.SlicePositions = {1.5};
    form.SumMode = 2;
    // All codes of the range are sent in rising order to one fixture. This also shows that a later
    // code does not spoil what an earlier one wrote.
    for (int code = 23; code <= 45; ++code) {
        f.container.RQFormManagerStateChanged(&form, code);
    }
    CStateNavigator& n = *f.navigator;
    EXPECT_EQ(n.Visible, (TRQImageRect{1, 2, 3, 4}));
    EXPECT_EQ(n.LockFlags, (std::vector<bool>{true, false}));
    EXPECT_EQ(n.Scout.SlicePositions, std::vector<double>{1.5});
    EXPECT_EQ(n.SliceRange, (std::pair<int, int>{3, 9}));
    EXPECT_EQ(n.SelectRange, (std::pair<int, int>{1, 99}));
    EXPECT_EQ(n.Angles, std::vector<std::string>{"10"});
    EXPECT_EQ(n.OffsetAngles, std::vector<std::string>{"-2"});
    EXPECT_EQ(n.SliceFlags, (std::vector<int>{1, 0, 1}));
    EXPECT_DOUBLE_EQ(n.Angle, 12.5);
    EXPECT_EQ(n.Thickness, 4);
    EXPECT_DOUBLE_EQ(n.Physical, 1.25);
    EXPECT_EQ(n.Measurements.size(), 1u);
    EXPECT_EQ(n.ProjValues, (std::vector<int>{8, 9}));
    EXPECT_FALSE(f.Checked("ActionSliceSumThicknessMinimum"));
    EXPECT_FALSE(f.Checked("ActionSliceSumThicknessModerate"));
    // Sum mode 2 checks the thick setting, and the other three must be unchecked, since the four
    // actions form one choice.
    EXPECT_TRUE(f.Checked("ActionSliceSumThicknessThick"));
    EXPECT_FALSE(f.Checked("ActionSliceSumThicknessMaximum"));
    // In the slice view the active index is the slice, the view area the slice area.
    EXPECT_NE(std::find(n.Log.begin(), n.Log.end(), "slice:7"), n.Log.end());
    EXPECT_NE(std::find(n.Log.begin(), n.Log.end(), "slice-area:2"), n.Log.end());

    // Without a form.
    n.Log.clear();
    for (int code = 23; code <= 45; ++code) {
        f.container.RQFormManagerStateChanged(nullptr, code);
    }
    EXPECT_EQ(n.Visible, TRQImageRect());
    EXPECT_TRUE(n.LockFlags.empty());
    EXPECT_TRUE(n.Scout.SlicePositions.empty());
    EXPECT_EQ(n.SliceRange, (std::pair<int, int>{0, 0}));
    EXPECT_EQ(n.SelectRange, (std::pair<int, int>{0, 0}));
    EXPECT_TRUE(n.Angles.empty());
    EXPECT_TRUE(n.OffsetAngles.empty());
    EXPECT_TRUE(n.SliceFlags.empty());
    EXPECT_DOUBLE_EQ(n.Angle, 0.0);
    // The neutral thickness is 1, not 0 as for the other numbers.
    EXPECT_EQ(n.Thickness, 1);
    EXPECT_DOUBLE_EQ(n.Physical, 0.0);
    EXPECT_TRUE(n.Measurements.empty());
    EXPECT_TRUE(n.ProjValues.empty());
    EXPECT_FALSE(f.Checked("ActionSliceSumThicknessThick"));
    // Without a form both views are reset, as there is no form to choose between them. Each index
    // becomes -1 and each area 0, the projection before the slice.
    EXPECT_EQ(n.Log, (std::vector<std::string>{"proj:-1", "slice:-1", "proj-area:0", "slice-area:0"}));
}

TEST(FormStateEvents, TheProjectionViewTakesTheIndexAndTheViewArea)
{
    FormStateFixture f;
    CStateForm form(rqfkProjSeries);
    f.Activate(form);
    f.navigator->NavMode = IRQNavigator::smProjection;
    // The count is taken first, because the setup may already have caused refreshes. The two codes
    // together must add exactly one.
    int refreshes = f.navigator->Refreshes;
    f.container.RQFormManagerStateChanged(&form, 31);
    f.container.RQFormManagerStateChanged(&form, 37);
    // The complete log is compared, so an additional "slice:" or "slice-area:" entry would fail
    // the test. In the projection view index 7 and area 2 go to the projection setters alone.
    EXPECT_EQ(f.navigator->Log, (std::vector<std::string>{"proj:7", "proj-area:2"}));
    EXPECT_EQ(f.navigator->Refreshes, refreshes + 1);
}

TEST(FormStateEvents, SliceMarkers)
{
    FormStateFixture f;
    CStateForm form(rqfkRecoSeries);
    f.Activate(form);
    // An old marker on slice 40 shows that the list is cleared before it is filled. Without the
    // clearing it would remain, since the form reports only four slices.
    f.navigator->Markers = {{40, 1}};
    form.Markers = {kNoSliceMarker, 3, kNoSliceMarker, 0};
    f.container.RQFormManagerStateChanged(&form, 35);
    // The position in the list is the slice index. Entries 0 and 2 hold kNoSliceMarker and are
    // skipped, entry 1 gives marker 3, and entry 3 gives marker 0, which is a valid value and not
    // a sign for none.
    EXPECT_EQ(f.navigator->Markers, (std::map<int, int>{{1, 3}, {3, 0}}));
    // Every slice without a marker: none.
    form.Markers = {kNoSliceMarker, kNoSliceMarker};
    f.container.RQFormManagerStateChanged(&form, 35);
    EXPECT_TRUE(f.navigator->Markers.empty());
    // A list that fails part way: the markers stay cleared.
    f.navigator->Markers = {{2, 2}};
    // The form delivers {5} and then throws. An empty map proves that the old markers were cleared
    // and that the partial list was not used.
    form.ThrowMarkers = true;
    f.container.RQFormManagerStateChanged(&form, 35);
    EXPECT_TRUE(f.navigator->Markers.empty());
    f.navigator->Markers = {{2, 2}};
    f.container.RQFormManagerStateChanged(nullptr, 35);
    EXPECT_TRUE(f.navigator->Markers.empty());
}

TEST(FormStateEvents, ViewModeChecksDependOnTheFormKind)
{
    struct Row {
        TRQFormKind kind;
        int mode;
        bool stack, matrix, group;
    };
    // The same mode number means different things by kind. Mode 1 checks the group view on an
    // image stack but the stack view on a projection form. Mode 2 checks the matrix view on a
    // slice form and nothing on an image stack.
    const Row rows[] = {
        {rqfkImageStack, 1, false, false, true}, {rqfkImageStack, 2, false, false, false},
        {rqfkProjSeries, 1, true, false, false}, {rqfkRecoSeries, 2, false, true, false},
        {rqfkImage, 0, false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        FormStateFixture f;
        CStateForm form(row.kind);
        f.Activate(form);
        form.ViewMode = row.mode;
        f.container.RQFormManagerStateChanged(&form, 41);
        EXPECT_EQ(f.Checked("ActionSetStackView"), row.stack);
        EXPECT_EQ(f.Checked("ActionSetMatrixView"), row.matrix);
        EXPECT_EQ(f.Checked("ActionToggleImageGroupViewMode"), row.group);
        // In most rows an action is checked at this point, and the null form has to clear
        // whichever one it is.
        f.container.RQFormManagerStateChanged(nullptr, 41);
        EXPECT_FALSE(f.Checked("ActionSetStackView") || f.Checked("ActionSetMatrixView") ||
                     f.Checked("ActionToggleImageGroupViewMode"));
    }
}

TEST(FormStateEvents, WindowMenuAndTheCodesWithoutEffect)
{
    FormStateFixture f;
    CStateForm form;
    f.Activate(form);
    f.container.RQFormManagerStateChanged(&form, 46);
    f.container.RQFormManagerStateChanged(nullptr, 46);
    // One update with a form and one without: the window menu is rebuilt in both cases.
    EXPECT_EQ(f.area.MenuUpdates, 2);
    for (int code : {1, 39, 40}) {
        f.toolbars->Calls.clear();
        // This has to be a copy. A reference would compare the map with itself and hide a change.
        auto checked = f.toolbars->Checked;
        f.container.RQFormManagerStateChanged(&form, code);
        f.container.RQFormManagerStateChanged(nullptr, code);
        EXPECT_TRUE(f.toolbars->Calls.empty());
        EXPECT_EQ(f.toolbars->Checked, checked);
    }
}

// Activation is a single call that does the work of many state codes. The test picks one result
// from each target instead of repeating the checks made for the single codes.
TEST(FormStateEvents, ActivationBindsTheToolsAndFillsEverything)
{
    FormStateFixture f;
    CStateForm form;
    f.Activate(form);
    auto* face = reinterpret_cast<TRQCustomImageInterface*>(0x1000);
    form.Face = face;
    form.MarkedStudy = "Study 3";
    form.Category = 2;
    form.Dose = 450;
    form.Properties["DrawingsVisible"] = true;
    // An image form needs a navigator image to get smNavigator. Without this line the mode would
    // be smClear.
    form.NavigatorImage = CSafePtr<CImage>(new CImage(8, 8, 8, 1, 1, 0));
    f.container.RQFormManagerActiveChanged(&form);
    EXPECT_EQ(f.controller->Face, face);
    EXPECT_EQ(f.pseudo->Face, face);
    EXPECT_EQ(f.navigator->NavMode, IRQNavigator::smNavigator);
    EXPECT_TRUE(f.Checked("ActionToggleDrawings"));  // all states filled
    EXPECT_EQ(f.controller->Limits[0], 11);
    EXPECT_EQ(f.controller->Limits[2], 33);
    EXPECT_TRUE(f.bar.GetZoomEnabled());
    // The whole list is compared, so the study must have been marked exactly once.
    EXPECT_EQ(f.studies->Marked, (std::vector<std::string>{"Study 3"}));
    EXPECT_EQ(f.bar.Panel(0, 4)->GetColor(), static_cast<TColor>(ExposureLevelColor(2)));
    EXPECT_EQ(f.controller->EnabledLog.back(), true);

    // Deactivated: everything without form.
    form.Active = false;
    // An inactive form is handled here as if there were no form, and everything is reset. That
    // differs from a state code, where an inactive form leaves the check marks as they were.
    f.container.RQFormManagerActiveChanged(&form);
    EXPECT_EQ(f.controller->Face, nullptr);
    EXPECT_EQ(f.navigator->NavMode, IRQNavigator::smClear);
    EXPECT_FALSE(f.Checked("ActionToggleDrawings"));
    EXPECT_EQ(f.controller->Limits[0], 0);
    EXPECT_FALSE(f.bar.GetZoomEnabled());
    // The empty text has to be sent explicitly, otherwise the study manager would go on marking
    // "Study 3".
    EXPECT_EQ(f.studies->Marked.back(), "");
    EXPECT_EQ(f.bar.Panel(0, 4)->GetColor(), static_cast<TColor>(ExposureLevelColor(0)));
    EXPECT_EQ(f.controller->EnabledLog.back(), false);
}

TEST(FormStateEvents, ImageModifiedRefreshesModeAndStatesAndToolChangesReachTheState)
{
    FormStateFixture f;
    CStateForm form(rqfkProjSeries);
    f.Activate(form);
    form.Properties["MeasurementsVisible"] = true;
    // No state code is sent. The mode, the projection count and the check mark must all come from
    // this one call.
    f.container.RQFormManagerImageModified(&form);
    EXPECT_EQ(f.navigator->NavMode, IRQNavigator::smProjection);
    EXPECT_EQ(f.navigator->ProjCount, 36);
    EXPECT_TRUE(f.Checked("ActionToggleMeasurements"));

    f.container.RQFormManagerActiveToolChanged(&form, rqatZoom);
    EXPECT_EQ(f.container.GetState()->GetActiveTool(), rqatZoom);
}

TEST(FormStateEvents, FormManagerEventsReachTheHandlers)
{
    FormStateFixture f;
    CStateForm form;
    f.Activate(form);
    // From here on the events enter through the form manager, not through the container's
    // handlers, so this covers the connection between the two.
    TRQFormManager& manager = *f.container.GetFormManager();
    form.Properties["RoisVisible"] = true;
    manager.FormStateChanged(&form, 18);
    EXPECT_TRUE(f.Checked("ActionToggleRois"));
    manager.FormActiveChanged(&form);
    EXPECT_EQ(f.navigator->NavMode, IRQNavigator::smClear);
    form.Properties["MarkersVisible"] = true;
    // Elsewhere the markers check is driven by code 17, which is not sent here. Seeing it set
    // shows that the image event refreshed the states.
    manager.FormImageModified(&form, 3);
    EXPECT_TRUE(f.Checked("ActionToggleMarkers"));
}

TEST(FormStateEvents, AFormWithoutStateOfItsOwnIsActiveWhileTheAreaSaysSo)
{
    FormStateFixture f;
    // A plain form has no IsFormActive to ask, because it does not implement IRQFormStateSource.
    // The fixture's Activate cannot be used, since it takes a CStateForm, so the area is filled by
    // hand.
    CFakeForm plain;
    f.area.Forms = {&plain};
    plain.Properties["FitToView"] = true;
    // The form is listed in the area but is not its active form, so the code is ignored. Being
    // listed is not enough.
    f.container.RQFormManagerStateChanged(&plain, 11);
    EXPECT_FALSE(f.Checked("ActionFitToView"));
    f.area.Active = &plain;
    f.container.RQFormManagerStateChanged(&plain, 11);
    EXPECT_TRUE(f.Checked("ActionFitToView"));
}
