/*
 * Tests how the container answers events from the document area and the status bar: activation of
 * child windows, image drops, the study button and the panel hints. DocumentAreaFixture connects
 * it to fakes and keeps pointers to them, so a test raises an event and then reads the fakes. A
 * drop takes two steps: RQMDIParentDragDrop keeps the source and position and asks for a timer,
 * and RQDeferredDropFire, called here in place of that timer, opens the image.
 */
#include "container/RQComponentContainer.h"

#include "controls/MainStatusBarModel.h"

#include "shell/RQState.h"
#include "shell/ShellFakes.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class CDragSource : public IRQDragSource {
public:
    IRQDocumentForm* GetFMSForm() const override { return Form; }
    // Null marks a foreign source, one that does not come from an image slot. The form is not
    // owned.
    IRQDocumentForm* Form = nullptr;
};

// The actions do nothing because the tests only look at Shown, which the base fake keeps.
class CFakeStudyManager : public CFakeToolWindowOf<IRQStudyManager> {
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
};

struct DocumentAreaFixture {
    // The factories have to be set before the Create calls that run them, or toolbars and studies
    // stay null.
    DocumentAreaFixture()
    {
        container.Creators.ToolbarContainer = [this](TRQComponentContainer&, const TRQComponentKeys&) {
            auto made = std::make_unique<CFakeToolbars>();
            toolbars = made.get();
            return made;
        };
        container.Creators.StudyManager = [this](TRQComponentContainer&, const TRQComponentKeys&) {
            auto made = std::make_unique<CFakeStudyManager>();
            studies = made.get();
            return made;
        };
        container.CreateToolbarContainer();
        container.CreateStudyManager();
        container.SetState(std::make_unique<TRQState>());
        container.CreateFormManager(&area, nullptr, nullptr);
        container.OnError = [this](TRQComponentContainer*, TRQError& error) {
            // Joins the parts to "Function: Message Details", for example
            // "RQMDIParentChildActivate: Unknown child form type. class=QWidget".
            errors.push_back(error.ErrorMessage.Function + ": " + error.ErrorMessage.Message + " " +
                             error.ErrorMessage.Details);
        };
        // Only counts the requests. No timer runs, so nothing is opened until a test calls
        // RQDeferredDropFire.
        container.OnStartDeferredDrop = [this] { ++timerStarts; };
    }
    TRQComponentContainer container;
    CFakeArea area;
    CFakeToolbars* toolbars = nullptr;
    CFakeStudyManager* studies = nullptr;
    std::vector<std::string> errors;
    int timerStarts = 0;
};

}  // namespace

TEST(DocumentAreaEvents, ActivationReachesDocumentFormsAndReportsOtherChildren)
{
    DocumentAreaFixture f;
    CFakeForm form, other(rqfkNone);
    f.container.RQMDIParentChildActivate(&form, "TRQShellImageForm");
    f.container.RQMDIParentChildDeactivate(&form, "TRQShellImageForm");
    EXPECT_EQ(form.Log, (std::vector<std::string>{"activated", "deactivated"}));
    // A form of kind rqfkNone is reported like a foreign window and gets no activation, so its log
    // stays empty. A null form, as in the next call, is reported by its class name too.
    f.container.RQMDIParentChildActivate(&other, "QWidget");
    f.container.RQMDIParentChildDeactivate(nullptr, "QLabel");
    EXPECT_EQ(f.errors,
              (std::vector<std::string>{"RQMDIParentChildActivate: Unknown child form type. class=QWidget",
                                        "RQMDIParentChildDeactivate: Unknown child form type. class=QLabel"}));
    EXPECT_TRUE(other.Log.empty());

    f.container.RQMDIParentChildShow();
    f.container.RQMDIParentChildShow();
    f.container.RQMDIParentChildClosed();
    // Two children shown and one closed leave one open.
    EXPECT_EQ(f.container.GetState()->OpenChildCount, 1);
}

TEST(DocumentAreaEvents, DropPositionIsCentredAndKeptInside)
{
    struct Row {
        const char* name;
        int point, size, client, expected;
    };
    // The position is point minus half the size, held between 0 and client minus size. 500 - 100
    // gives 400; 990 - 100 gives 890, cut to 1000 - 200 = 800; 50 - 100 is negative and becomes 0.
    // For size 1200 the upper limit would be -200, and 0 wins. For 201 the half is 100, so the
    // result is 400 again.
    const Row rows[] = {
        {"centred", 500, 200, 1000, 400},
        {"near the right edge: flush with it", 990, 200, 1000, 800},
        {"near the left edge", 50, 200, 1000, 0},
        {"wider than the area: at 0", 500, 1200, 1000, 0},
        {"odd size halves toward zero", 500, 201, 1000, 400},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TRQComponentContainer::ClampDropPosition(row.point, row.size, row.client), row.expected);
    }
}

TEST(DocumentAreaEvents, ADeferredDropOpensTheSlotImageWhereItWasDropped)
{
    DocumentAreaFixture f;
    f.area.Width = 1000;
    f.area.Height = 700;
    CFakeForm fms(rqfkFMS), opened;
    opened.Bounds = {0, 0, 300, 200};
    // The form that the slot's form hands back when the dropped image is opened; the container
    // then moves it.
    fms.DroppedForm = &opened;
    CDragSource fromSlot, foreign;
    fromSlot.Form = &fms;
    // A drag is accepted only if its source exists and names a form.
    EXPECT_TRUE(f.container.RQMDIParentDragOver(&fromSlot));
    EXPECT_FALSE(f.container.RQMDIParentDragOver(&foreign));
    EXPECT_FALSE(f.container.RQMDIParentDragOver(nullptr));

    // A second drop before the timer replaces the first.
    f.container.RQMDIParentDragDrop(&foreign, 10, 10);
    f.container.RQMDIParentDragDrop(&fromSlot, 950, 100);
    EXPECT_EQ(f.timerStarts, 2);
    f.container.RQDeferredDropFire();
    EXPECT_EQ(fms.Log, std::vector<std::string>{"open-dropped"});
    // Horizontally 950 - 150 gives 800, cut to 1000 - 300 = 700; vertically 100 - 100 gives 0. The
    // size is unchanged.
    EXPECT_EQ(opened.Bounds, (CFakeForm::Rect{700, 0, 300, 200}));
    f.container.RQDeferredDropFire();  // nothing is pending any more
    EXPECT_EQ(fms.Log.size(), 1u);

    // A foreign source is dropped without opening anything.
    f.container.RQMDIParentDragDrop(&foreign, 10, 10);
    f.container.RQDeferredDropFire();
    EXPECT_EQ(fms.Log.size(), 1u);

    // A source that is gone before the timer fires does nothing.
    auto gone = std::make_unique<CDragSource>();
    // The form is set so that a drop that wrongly survived its source would show up in the log of
    // fms.
    gone->Form = &fms;
    f.container.RQMDIParentDragDrop(gone.get(), 10, 10);
    // The source is destroyed while its drop is pending. From here on the container must not use
    // the address it was given.
    gone.reset();
    f.container.RQDeferredDropFire();
    EXPECT_EQ(fms.Log.size(), 1u);
}

TEST(DocumentAreaEvents, StudyButtonChecksTheToggleAndShowsTheManagerOnlyWhenReady)
{
    DocumentAreaFixture f;
    TRQState& state = *f.container.GetState();
    state.SetDicomMode(true);
    state.SetPatientActive(true);
    // Starts as false so that the check below proves the handler set it.
    bool allow = false;
    f.container.RQStatusBarExStudyButtonClick(true, allow);
    EXPECT_TRUE(allow);
    EXPECT_TRUE(f.toolbars->Checked["ActionToggleStudyManager"]);
    EXPECT_TRUE(f.studies->Shown);

    state.SetScanning(true);  // the folder scan runs: hidden, still checked
    f.container.RQStatusBarExStudyButtonClick(true, allow);
    EXPECT_TRUE(f.toolbars->Checked["ActionToggleStudyManager"]);
    EXPECT_FALSE(f.studies->Shown);
    // Scanning is ended first, so that the missing DICOM mode alone keeps the manager hidden.
    state.SetScanning(false);
    state.SetDicomMode(false);
    f.container.RQStatusBarExStudyButtonClick(true, allow);
    EXPECT_FALSE(f.studies->Shown);
}

TEST(DocumentAreaEvents, PanelHints)
{
    DocumentAreaFixture f;
    std::string hint = "before";
    // The hint is passed in and changed in place; a panel with nothing to say leaves the caller's
    // text as it is.
    f.container.RQStatusBarExGetPanelHint(11, hint);
    f.container.RQStatusBarExGetPanelHint(13, hint);
    EXPECT_EQ(hint, "before");  // no active form

    CFakeForm form;
    f.area.Forms = {&form};
    f.area.Active = &form;
    form.Original = false;
    form.TypeText = "panorama x";
    f.container.RQStatusBarExGetPanelHint(11, hint);
    EXPECT_EQ(hint, "Derived");
    f.container.RQStatusBarExGetPanelHint(12, hint);
    EXPECT_EQ(hint, "panorama x");
    form.StoreStatus = 1;
    form.CommitmentState = 2;
    f.container.RQStatusBarExGetPanelHint(13, hint);
    EXPECT_EQ(hint, "Stored\r\nStorage commitment successful");
    form.StoreStatus = 2;
    form.CommitmentState = 0;
    // For this store status the first line is the text passed in, and only the commitment line is
    // added, so the handler must not clear the hint first.
    hint = "In";
    f.container.RQStatusBarExGetPanelHint(13, hint);
    EXPECT_EQ(hint, "In\r\nNot yet committed");

    // The battery hints name the levels the status bar's battery panels
    // show; without a status bar they stay.
    hint = "kept";
    f.container.RQStatusBarExGetPanelHint(14, hint);
    EXPECT_EQ(hint, "kept");
    TRQStatusBarExModel bar;
    f.container.StatusBar = &bar;
    bar.SetBatteryStatus(57);
    // Devices 0 to 3 belong to panels 22, 25, 28 and 31, three apart. The levels all differ, so a
    // mixed-up panel would be noticed.
    bar.SetCaptureDeviceBatteryStatus(0, 10);
    bar.SetCaptureDeviceBatteryStatus(1, 80);
    bar.SetCaptureDeviceBatteryStatus(2, 30);
    bar.SetCaptureDeviceBatteryStatus(3, 45);
    struct Row {
        int panel;
        const char* hint;
    };
    for (Row row : {Row{14, "Battery level 57 %"}, Row{22, "Battery level 10 %"}, Row{25, "Battery level 80 %"},
                    Row{28, "Battery level 30 %"}, Row{31, "Battery level 45 %"}}) {
        f.container.RQStatusBarExGetPanelHint(row.panel, hint);
        EXPECT_EQ(hint, row.hint) << row.panel;
    }
    bar.SetBatteryStatus(140);  // the panel keeps its range
    f.container.RQStatusBarExGetPanelHint(14, hint);
    EXPECT_EQ(hint, "Battery level 100 %");
    hint = "kept";
    // This panel has no hint of its own, even with a status bar present.
    f.container.RQStatusBarExGetPanelHint(15, hint);
    EXPECT_EQ(hint, "kept");
    // bar is destroyed before the fixture, so the container must let go of its address first.
    f.container.StatusBar = nullptr;
}
