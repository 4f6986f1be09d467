/*
 * Runs the image tool routines of TRQActionHandler against recording fakes and compares what they
 * leave behind. The fixture wires the fakes into TRQShellComponents and builds the handler on it;
 * messages, executed actions and errors then arrive in one shared journal, in the order they
 * happen. Tests change the component callbacks after the handler exists, and those changes take
 * effect on the next call. An empty journal is therefore a result too: the routine neither ran an
 * action nor reported anything.
 */
#include "shell/RQActionHandler.h"

#include "formats/png/ImagePng.h"
#include "image/Image.h"
#include "image/ImageFormatContainer.h"
#include "processing/ColorMap.h"

#include "RoutineFakes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <unistd.h>

namespace {

// A folder of this test process under the system's temporary folder.
std::filesystem::path ProcessFolder(const std::string& name)
{
    // The process id keeps test processes that run at the same time out of each other's folders.
    // Only the path is built here; a test that needs the folder must create it.
    return std::filesystem::temp_directory_path() / ("ql-shell-" + name + "-" + std::to_string(getpid()));
}

// Toolbars whose multi-select groups remember a selection each.
class CSelectingToolbars : public CFakeToolbars {
public:
    // Answers false for a group without a selection and for an index outside its list, and leaves
    // action untouched then. With three sub-actions the valid indexes are 0 to 2.
    bool GetMultiSelection(const std::string& group, std::string& action) override
    {
        auto it = Selected.find(group);
        if (it == Selected.end() || it->second < 0 || it->second >= static_cast<int>(SubActions[group].size())) {
            return false;
        }
        action = SubActions[group][static_cast<std::size_t>(it->second)];
        return true;
    }
    // Logs the call before the range check, so a refused index still shows up in Calls, while
    // Selected keeps its earlier value.
    bool SetMultiSelection(const std::string& group, int index) override
    {
        Calls.push_back("set-selection:" + group + "=" + std::to_string(index));
        if (index < 0 || index >= static_cast<int>(SubActions[group].size())) {
            return false;
        }
        Selected[group] = index;
        return true;
    }
    std::map<std::string, std::vector<std::string>> SubActions;
    std::map<std::string, int> Selected;
};

// Records the address before answering, so the length of Urls counts the attempts, failed ones
// included.
class CRecordingOpener : public IRQUrlOpener {
public:
    bool OpenUrl(const std::string& url) override
    {
        Urls.push_back(url);
        return Answer;
    }
    std::vector<std::string> Urls;
    bool Answer = true;
};

// Stores one list for each call, empty lists too, so a test can tell "called with no forms" from
// "not called".
class CRecordingDisplay : public IRQStayOnTopDisplay {
public:
    void SetPreviewForms(const std::vector<IRQDocumentForm*>& forms) override { Lists.push_back(forms); }
    std::vector<std::vector<IRQDocumentForm*>> Lists;
};

// Notes the orientation at the moment the image is handed over, or -1 for an empty pointer. Later
// changes to the image do not alter the record, so the turn has to happen before SetImage.
class CRecordingMonitorTest : public IRQMonitorTest {
public:
    bool SetImage(const CSafePtr<CImage>& image) override
    {
        Orientations.push_back(image.Get() ? static_cast<int>(image->orientation) : -1);
        // An empty image removes the picture whatever Accept says; a real one counts just when
        // Accept is true.
        Picture = image.Get() != nullptr && Accept;
        return Picture;
    }
    bool HasPicture() const override { return Picture; }
    void Execute() override { ++Shown; }
    std::vector<int> Orientations;
    bool Picture = false;
    bool Accept = true;
    int Shown = 0;
};

// A list with a single map. Index 0 gives a new map and any other index an empty pointer, which is
// how a request beyond the list looks to the handler.
class CMapContainer : public IRQColorMapContainer {
public:
    bool LoadColorMaps(const std::string&) override { return true; }
    std::vector<std::string> GetColorMapNames() const override { return {"Rainbow"}; }
    TColorMapPtr GetColorMap(int index) const override
    {
        return index == 0 ? TColorMapPtr(new CColorMap()) : TColorMapPtr();
    }
};

// Several members refer to others, so their order matters: journal comes before messages, area and
// metrics before manager, and components before handler.
struct ImageToolRoutinesFixture {
    ImageToolRoutinesFixture()
    {
        components.FormManager = &manager;
        components.Messages = &messages;
        components.State = &state;
        components.Toolbars = &toolbars;
        components.Actions = &actions;
        components.Routines.UrlOpener = &opener;
        components.Routines.StayOnTopDisplay = &display;
        components.Routines.MonitorTest = &monitor;
        components.Routines.ColorMaps = &maps;
        // Records the name of the action instead of doing its work, so the tests see which action
        // was run and how often.
        actions.OnActionExecute = [this](TRQAction* action) { journal.push_back("run:" + action->GetName()); };
        // Flattens an error into "error:", the reporting function and the text, which lets a test
        // check where the error came from as well as its wording.
        handler.OnError = [this](TRQActionHandler*, TRQError& error) {
            journal.push_back("error:" + error.ErrorMessage.Function + ":" + error.ErrorMessage.Message);
        };
    }
    // The first form in the list becomes the active one; an empty list leaves no active form. Just
    // pointers are stored, so the forms remain the test's own and must outlive the calls that use
    // them.
    void Open(std::initializer_list<CRoutineForm*> forms)
    {
        area.Forms.assign(forms.begin(), forms.end());
        area.Active = area.Forms.empty() ? nullptr : area.Forms.front();
    }

    std::vector<std::string> journal;
    CFakeArea area;
    CFakeMetrics metrics;
    TRQFormManager manager{&area, nullptr, &metrics};
    CJournalMessages messages{journal};
    TRQState state;
    CSelectingToolbars toolbars;
    TRQActionContainer actions;
    CRecordingOpener opener;
    CRecordingDisplay display;
    CRecordingMonitorTest monitor;
    CMapContainer maps;
    TRQShellComponents components;
    TRQActionHandler handler{components};
};

// The four groups share the same behaviour, so each is a table row: the group's name, its plain
// routine, its changing routine and its sub-actions in index order.
TEST(MultiSelectGroups, EachGroupRoutineRunsItsSelectedSubActionThroughTheActionList)
{
    struct Case {
        const char* Group;
        // Pointers to member functions let one loop body call a different pair of handler routines
        // for each row.
        void (TRQActionHandler::*Run)();
        void (TRQActionHandler::*RunAndChange)(int);
        std::vector<std::string> SubActions;
    };
    const Case cases[] = {
        {"ActionFilterSharpening",
         &TRQActionHandler::ExecuteFilterSharpening,
         &TRQActionHandler::ExecuteFilterAndChangeSharpening,
         {"ActionFilterSharpening5x5", "ActionFilterSharpening7x7", "ActionFilterSharpening9x9"}},
        {"ActionFilterEdgeEnhance",
         &TRQActionHandler::ExecuteFilterEdgeEnhance,
         &TRQActionHandler::ExecuteFilterAndChangeEdgeEnhance,
         {"ActionFilterUnsharpMasking", "ActionFilterUnsharpMasking2", "ActionFilterUnsharpMasking3"}},
        {"ActionImplantTool",
         &TRQActionHandler::ExecuteImplantTool,
         &TRQActionHandler::ExecuteApplyAndChangeImplantTool,
         {"ActionShowImplantDialog", "ActionOLGMeasureImplant", "ActionToggleImplants"}},
        {"ActionResetSliceAngle",
         &TRQActionHandler::ExecuteResetSliceAngle,
         &TRQActionHandler::ExecuteResetSliceAngleAndChange,
         {"ActionResetSliceAngleToZero", "ActionResetSliceAngleToSuggestion", "ActionLockSliceAngle"}},
    };
    for (const Case& c : cases) {
        // A new fixture for each row, so neither a selection nor a journal entry carries over from
        // the group before.
        ImageToolRoutinesFixture f;
        f.toolbars.SubActions[c.Group] = c.SubActions;
        // Nothing selected: nothing runs.
        (f.handler.*c.Run)();
        EXPECT_TRUE(f.journal.empty()) << c.Group;

        // Index 1 is the second sub-action; for the sharpening group the journal must then read
        // "run:ActionFilterSharpening7x7".
        f.toolbars.Selected[c.Group] = 1;
        (f.handler.*c.Run)();
        EXPECT_EQ(f.journal, std::vector<std::string>{"run:" + c.SubActions[1]}) << c.Group;

        // The changing routine selects the tag's sub-action (third for tag
        // 2) without notification and runs it at once.
        f.journal.clear();
        (f.handler.*c.RunAndChange)(2);
        EXPECT_EQ(f.toolbars.Calls.back(), std::string("set-selection:") + c.Group + "=2");
        // The whole journal is compared, so the action must run exactly once. Had the change of
        // selection also triggered it, there would be two entries.
        EXPECT_EQ(f.journal, std::vector<std::string>{"run:" + c.SubActions[2]}) << c.Group;
    }
}

TEST(ImplantTools, AnUncalibratedImageGetsTheMessageAndNoImplantWork)
{
    ImageToolRoutinesFixture f;
    CRoutineForm form("a", f.journal);
    f.Open({&form});
    f.state.SetActiveTool(static_cast<TRQActiveTool>(5));
    f.handler.ExecuteShowImplantDialog();
    // The pointer tool was chosen before the calibration was asked.
    EXPECT_EQ(f.state.GetActiveTool(), rqatPoint);
    EXPECT_EQ(f.journal, std::vector<std::string>{"message:Implants cannot be added before image is calibrated."});
    // The form's own log stays empty, so the request ended with the message and did not get as far
    // as the form's dialog.
    EXPECT_TRUE(form.Log.empty());

    f.journal.clear();
    f.handler.ExecuteOLGMeasureImplant();
    EXPECT_EQ(f.state.GetActiveTool(), rqatPoint);
    // The second routine is held to a single journal entry, without a check of its wording.
    EXPECT_EQ(f.journal.size(), 1u);
}

// With a calibrated form the dialog request goes to the form, while the measure routine works on
// the shared tool state: the first call switches tool 17 on and the second returns to the pointer.
TEST(ImplantTools, ACalibratedImageOpensTheDialogOrTogglesTheMeasureTool)
{
    ImageToolRoutinesFixture f;
    CRoutineForm form("a", f.journal);
    form.Calibrated = true;
    f.Open({&form});
    f.handler.ExecuteShowImplantDialog();
    EXPECT_EQ(form.Log, std::vector<std::string>{"ShowImplantDialog(0)"});
    f.handler.ExecuteOLGMeasureImplant();
    EXPECT_EQ(static_cast<int>(f.state.GetActiveTool()), 17);
    f.handler.ExecuteOLGMeasureImplant();
    EXPECT_EQ(f.state.GetActiveTool(), rqatPoint);
    EXPECT_TRUE(f.journal.empty());

    // With no form open there is no image to ask about calibration, so both routines have to end
    // without the message.
    ImageToolRoutinesFixture none;
    none.handler.ExecuteShowImplantDialog();
    none.handler.ExecuteOLGMeasureImplant();
    EXPECT_TRUE(none.journal.empty());
}

TEST(SlotTitles, TheToggleFlipsTheCheckAndEveryFormFollows)
{
    ImageToolRoutinesFixture f;
    // Two forms of different kinds, to show that the option is not limited to the active form or
    // to one kind.
    CRoutineForm a("a", f.journal), b("b", f.journal, rqfkFMS);
    f.Open({&a, &b});
    f.handler.ExecuteToggleSlotTitle();
    EXPECT_TRUE(f.toolbars.Checked["ActionToggleSlotTitle"]);
    EXPECT_TRUE(f.manager.GetShowSlotTitle());
    // The manager pushes its options, the slot title among them, into every
    // form.
    for (const CRoutineForm* form : {&a, &b}) {
        // Counts "slot" among whatever else the manager pushes. Exactly one means each form was
        // updated once by the first toggle.
        EXPECT_EQ(std::count(form->Log.begin(), form->Log.end(), "slot"), 1) << form->Name;
    }
    // The second call has to undo both sides, the toolbar's check and the manager's option, so
    // that they stay in step.
    f.handler.ExecuteToggleSlotTitle();
    EXPECT_FALSE(f.toolbars.Checked["ActionToggleSlotTitle"]);
    EXPECT_FALSE(f.manager.GetShowSlotTitle());
}

TEST(StayOnTopDisplay, PreviewsOfTheFormsNotMinimisedOrNoneWhenChecked)
{
    ImageToolRoutinesFixture f;
    CRoutineForm a("a", f.journal), b("b", f.journal), c("c", f.journal, rqfkFMS);
    b.Minimized = true;
    f.Open({&a, &b, &c});
    // The first list leaves out b, which is minimised, and keeps c although it is of another kind.
    f.handler.ExecuteStayOnTopDisplay();
    a.Minimized = true;
    c.Minimized = true;
    // All three forms are minimised now. The display must still be called, with an empty list, or
    // it would go on showing the previews from before.
    f.handler.ExecuteStayOnTopDisplay();
    // One form is available again, so the empty third list can come from the check mark alone.
    a.Minimized = false;
    f.toolbars.Checked["ActionStayOnTopDisplay"] = true;
    f.handler.ExecuteStayOnTopDisplay();
    // Ends the test if a call is missing, because the lines below index all three lists.
    ASSERT_EQ(f.display.Lists.size(), 3u);
    EXPECT_EQ(f.display.Lists[0], (std::vector<IRQDocumentForm*>{&a, &c}));
    EXPECT_TRUE(f.display.Lists[1].empty());
    EXPECT_TRUE(f.display.Lists[2].empty());
}

TEST(PseudoColor, AMapOfTheListReachesTheFormAnIndexBeyondItChangesNothing)
{
    ImageToolRoutinesFixture f;
    CRoutineForm a("a", f.journal);
    f.Open({&a});
    // The container has a map at index 0 alone, so 3 yields an empty pointer and must not reach
    // the form or switch the color map on.
    f.handler.ExecuteSetPseudoColor(3);
    EXPECT_TRUE(f.journal.empty());
    EXPECT_TRUE(a.Log.empty());
    f.handler.ExecuteSetPseudoColor(0);
    EXPECT_EQ(f.journal, std::vector<std::string>{"color-map:set"});
    // Setting the map is not enough by itself: the handler also turns on the form's UseColorMap
    // option.
    EXPECT_EQ(a.Log, std::vector<std::string>{"set:UseColorMap=1"});
}

TEST(LaunchFile, TheConfiguredFileGoesToTheDesktopAndAFailureIsOneError)
{
    ImageToolRoutinesFixture f;
    f.components.Routines.GetLaunchFile = [] { return std::string("/srv/notes/readme.pdf"); };
    f.handler.ExecuteLaunchFile();
    EXPECT_EQ(f.opener.Urls, std::vector<std::string>{"/srv/notes/readme.pdf"});
    EXPECT_TRUE(f.journal.empty());

    // The desktop is still asked for the same file but now refuses, which must turn into one
    // error.
    f.opener.Answer = false;
    f.handler.ExecuteLaunchFile();
    const std::string error =
        "error:ExecuteLaunchFile:Cannot launch file. Make sure that the path in settings dialog is correct.";
    EXPECT_EQ(f.journal, std::vector<std::string>{error});

    // Nothing configured: reported without asking the desktop.
    f.journal.clear();
    f.components.Routines.GetLaunchFile = nullptr;
    f.handler.ExecuteLaunchFile();
    // The two earlier attempts are the only ones: with no callback for the file the opener is not
    // called a third time, yet the user gets the same error text.
    EXPECT_EQ(f.opener.Urls.size(), 2u);
    EXPECT_EQ(f.journal, std::vector<std::string>{error});
}

TEST(RegistrationFeedback, TheRunningBrandsPageOpens)
{
    // Both values of the variant flag are tried, each with its own fixture. The flag has to be
    // passed on to GetFeedbackPage, and one page, not both, may be opened.
    for (bool quentar : {true, false}) {
        ImageToolRoutinesFixture f;
        f.components.Routines.IsQuentarVariant = [quentar] { return quentar; };
        f.components.Routines.GetFeedbackPage = [](bool forQuentar) {
            return std::string(forQuentar ? "https://q.example/feedback" : "https://r.example/feedback");
        };
        f.handler.ExecuteRegistrationFeedback();
        EXPECT_EQ(f.opener.Urls,
                  std::vector<std::string>{quentar ? "https://q.example/feedback" : "https://r.example/feedback"});
    }
}

TEST(MonitorTest, ThePictureFollowsTheScreenSize)
{
    struct Case {
        int Width, Height;
        const char* Name;
    };
    // The larger picture needs a width of at least 1280 and a height of at least 1024 together.
    // 1280x1000 fails on height, 1024x1280 on width although it has the same number of pixels, and
    // 1279x1024 misses by one. A larger screen such as 1920x1200 still gets the 1280x1024 picture.
    const Case cases[] = {{1280, 1024, "mt1280x1024.png"},
                          {1920, 1200, "mt1280x1024.png"},
                          {1280, 1000, "mt1024x768.png"},
                          {1024, 1280, "mt1024x768.png"},
                          {1279, 1024, "mt1024x768.png"}};
    for (const Case& c : cases) {
        EXPECT_EQ(TRQActionHandler::MonitorTestFileName("/opt/ql/", c.Width, c.Height),
                  std::string("/opt/ql/MonitorTest/") + c.Name)
            << c.Width << "x" << c.Height;
    }
}

TEST(MonitorTest, AMissingPictureIsOneErrorAndNoWindow)
{
    ImageToolRoutinesFixture f;
    // This folder is not created, so the picture file cannot be there when the handler tries to
    // load it.
    const std::filesystem::path folder = ProcessFolder("monitor-missing");
    f.components.Routines.GetProgramFolder = [folder] { return folder.string() + "/"; };
    f.components.Routines.GetScreenSize = [](int& width, int& height) {
        width = 1280;
        height = 1024;
    };
    f.handler.ExecuteMonitorTest();
    ASSERT_EQ(f.journal.size(), 1u);
    // Searching backwards from position 0 can match only at the very start, so this checks the
    // beginning of the entry and leaves the rest of the error text open.
    EXPECT_EQ(f.journal.front().rfind("error:ExecuteMonitorTest:", 0), 0u);
    // The component was not called at all, not even with an empty image, and no window was shown.
    EXPECT_TRUE(f.monitor.Orientations.empty());
    EXPECT_EQ(f.monitor.Shown, 0);
}

TEST(MonitorTest, ThePictureIsTurnedToOrientationSevenAndShown)
{
    // The format has to be registered before the picture can be written below and read back by the
    // handler.
    RegisterPngFormat(true, true);
    const std::filesystem::path folder = ProcessFolder("monitor-test");
    // The subfolder is needed because the handler's file name puts MonitorTest between the program
    // folder and the picture.
    std::filesystem::create_directories(folder / "MonitorTest");
    CSafePtr<CImage> picture(new CImage(8, 6, 8, 1, CImage::TypeGrey));
    picture->Fill(128);
    CImageFormatContainer().Save((folder / "MonitorTest" / "mt1024x768.png").string().c_str(), picture, "", -1, false);

    ImageToolRoutinesFixture f;
    // The slash is added by hand: the path's text has none at its end, and the handler appends
    // "MonitorTest/" directly to what it gets.
    f.components.Routines.GetProgramFolder = [folder] { return folder.string() + "/"; };
    f.components.Routines.GetScreenSize = [](int& width, int& height) {
        // This size falls below the limit for the larger picture, so the handler asks for
        // mt1024x768.png, the one file saved above.
        width = 1024;
        height = 768;
    };
    f.handler.ExecuteMonitorTest();
    EXPECT_EQ(f.monitor.Orientations, std::vector<int>{7});
    EXPECT_EQ(f.monitor.Shown, 1);
    EXPECT_TRUE(f.journal.empty());

    // A picture the component cannot take leaves it without one: no window.
    f.monitor.Accept = false;
    f.handler.ExecuteMonitorTest();
    // The first 7 is from the accepted run. The second run offers the picture, is refused, and
    // then passes an empty one, recorded as -1; Shown stays at 1.
    EXPECT_EQ(f.monitor.Orientations, (std::vector<int>{7, 7, -1}));
    EXPECT_EQ(f.monitor.Shown, 1);
    std::filesystem::remove_all(folder);
}

// The handler reads its time from NowMilliseconds, so the test moves a clock of its own forward
// and needs no real waiting.
TEST(TestTools, OnlyAQuickTripleRequestOpensThem)
{
    ImageToolRoutinesFixture f;
    int opened = 0;
    long long now = 1'000'000'000;
    f.components.Routines.ShowTestTools = [&] { ++opened; };
    f.handler.NowMilliseconds = [&] { return now; };
    // Moves the clock first and then sends the request, so the argument is the gap since the
    // request before it.
    auto request = [&](long long after) {
        now += after;
        f.handler.ExecuteTestTools();
    };
    request(0);
    request(400);
    request(400);
    // The first request begins the count and the two that follow, 400 ms apart, complete the
    // three.
    EXPECT_EQ(opened, 1);
    // After an opening the count restarts at 0: two quick requests are not
    // enough, a third is.
    request(400);
    request(400);
    EXPECT_EQ(opened, 1);
    request(400);
    EXPECT_EQ(opened, 2);
    // Slow requests only restart the count.
    for (int i = 0; i < 5; ++i) {
        request(600);
    }
    EXPECT_EQ(opened, 2);
    // Exactly 500 ms still counts as quick.
    request(500);
    request(500);
    // The last slow request counts as the first of three, so two more at 500 ms are enough: 1, 2,
    // 3 and the tools open.
    EXPECT_EQ(opened, 3);
}

TEST(RecoTaskList, TheControlsStateDecidesBetweenTheTwoTextsAndTheList)
{
    ImageToolRoutinesFixture f;
    int shown = 0;
    int state = 0;
    // Reads the variable by reference, so each assignment below changes what the handler sees on
    // its next call.
    f.components.Routines.GetRecoControlState = [&] { return state; };
    f.components.Routines.ShowRecoTaskList = [&] { ++shown; };
    f.handler.ExecuteShowRecoTaskList();
    state = 1;
    f.handler.ExecuteShowRecoTaskList();
    state = 2;
    f.handler.ExecuteShowRecoTaskList();
    EXPECT_EQ(f.journal, (std::vector<std::string>{"message:ZQMRecoControl is not installed.",
                                                   "message:ZQMRecoControl cannot be used."}));
    // The list opens for state 2 alone; states 0 and 1 each end with their own message.
    EXPECT_EQ(shown, 1);

    ImageToolRoutinesFixture none;
    // With no callback for the state the handler behaves as for state 0 and does not call the
    // missing function.
    none.handler.ExecuteShowRecoTaskList();
    EXPECT_EQ(none.journal, std::vector<std::string>{"message:ZQMRecoControl is not installed."});
}

TEST(ExportAndLaunchZovuz, OnlyASeriesOfExactlyOneImageIsHandedOver)
{
    ImageToolRoutinesFixture f;
    std::vector<std::string> launched;
    f.components.Routines.LaunchViewerWithImages =
        [&](const std::vector<CSafePtr<CImage>>& images, const CSafePtr<CImageSeries>& series,
            const CSafePtr<CStudy>& study, const CSafePtr<CPatient>& patient) {
            // Packs the hand-over into one text: the number of images, then a word for each record
            // that is not empty. "1:series:study:patient" thus means one image with all three
            // records present.
            launched.push_back(std::to_string(images.size()) + (series.Get() ? ":series" : "") +
                               (study.Get() ? ":study" : "") + (patient.Get() ? ":patient" : ""));
        };
    CRoutineForm form("a", f.journal);
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid()));
    form.SeriesList = {series};
    form.StudyRecord = MakeStudy();
    form.PatientRecord = MakePatient();
    form.SeriesImages = {CSafePtr<CImage>(new CImage(2, 2, 8, 1, CImage::TypeGrey))};
    f.Open({&form});
    f.handler.ExportAndLaunchZovuz(0);
    EXPECT_EQ(launched, std::vector<std::string>{"1:series:study:patient"});
    // The images are fetched from the form by the GUID of the series, once for this request.
    EXPECT_EQ(f.journal, std::vector<std::string>{"series-images:" + series->GetGuid().GetString()});

    form.SeriesImages.push_back(CSafePtr<CImage>(new CImage(2, 2, 8, 1, CImage::TypeGrey)));
    f.handler.ExportAndLaunchZovuz(0);
    // A second image in the series stops the hand-over, so the count stays at the one launch from
    // before.
    EXPECT_EQ(launched.size(), 1u);
}

}  // namespace
