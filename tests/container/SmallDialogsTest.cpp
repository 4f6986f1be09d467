// The full workstation's small dialogs and viewers through the container:
// without creators (the viewer) every slot stays empty and the requests that
// need them answer false; with creators the action handler and the routines
// reach the created components, a form's full-screen request hands its
// picture to the viewer, and a series restore runs the media selector and
// restores from the chosen medium.

#include "container/RQComponentContainer.h"

#include "image/Image.h"
#include "image/ImageSeries.h"
#include "shell/RQActionHandler.h"
#include "shell/ShellFakes.h"

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>
#include <vector>

namespace {

// One fake serves four slots: light box, contact info, legal info and device installation. Each
// slot gets an instance of its own, so Runs shows which dialog a request reached and how often.
class CModal : public IRQModalComponent {
public:
    bool Execute() override
    {
        ++Runs;
        return Answer;
    }
    bool Abort() override { return true; }
    int Runs = 0;
    bool Answer = true;
};

// Writes the calls down in their order. The flag of SetDefaultExposureMode is recorded as a word,
// "exposure" for true and "viewer" for false, so the log tells the modes apart.
class CCaptureSettings : public IRQCaptureSettingsPort {
public:
    bool Execute() override
    {
        Calls.push_back("execute");
        return true;
    }
    bool Abort() override { return true; }
    void SetDefaultExposureMode(bool on) override { Calls.push_back(on ? "exposure" : "viewer"); }
    void Apply() override { Calls.push_back("apply"); }
    std::vector<std::string> Calls;
};

// Has follows the last SetImage: a null picture resets it, and the call still answers true. Runs
// counts only Execute, so setting a picture never looks like a test that was carried out.
class CMonitor : public IRQMonitorTest {
public:
    bool SetImage(const CSafePtr<CImage>& image) override
    {
        Has = image.Get() != nullptr;
        return true;
    }
    bool HasPicture() const override { return Has; }
    void Execute() override { ++Runs; }
    bool Has = false;
    int Runs = 0;
};

// Logs "set" or "clear" depending on whether a picture was handed over, and "execute" for the run,
// so that the order can be checked. Picture keeps the handle, which lets a test compare the image
// itself and not just its size.
class CViewer : public IRQFullScreenViewerPort {
public:
    void SetImage(const CSafePtr<CImage>& picture) override
    {
        Calls.push_back(picture.Get() ? "set" : "clear");
        Picture = picture;
    }
    bool Execute() override
    {
        Calls.push_back("execute");
        return true;
    }
    bool Abort() override { return true; }
    std::vector<std::string> Calls;
    CSafePtr<CImage> Picture;
};

// Plays the user in front of the media list: Confirm decides between choosing and cancelling, and
// Pick is the index of the chosen entry. SetMediaList must come before Execute, because the choice
// is taken from Offered. After a cancel Chosen keeps its former value, so the caller has to go by
// the answer of Execute.
class CSelector : public IRQRestoreMediaPort {
public:
    void SetMediaList(const std::list<tMediaInfo>& media) override { Offered = media; }
    bool Execute() override
    {
        ++Runs;
        if (!Confirm)
            return false;
        // Pick must be smaller than the number of offered media, as the iterator is dereferenced
        // without a check. With "Disk 1" and "Archive 2" offered, Pick 1 chooses "Archive 2".
        auto it = Offered.begin();
        std::advance(it, Pick);
        Chosen = *it;
        return true;
    }
    bool Abort() override { return true; }
    tMediaInfo GetSelectedMedium() const override { return Chosen; }
    std::string GetAlternativeFolder() const override { return Folder; }
    bool GetOpenOnly() const override { return false; }
    std::list<tMediaInfo> Offered;
    tMediaInfo Chosen;
    std::string Folder;
    bool Confirm = true;
    int Pick = 0;
    int Runs = 0;
};

// The folder database with archive media of its own.
class CArchiveDatabase : public TRQLiteDatabase {
public:
    bool GetSeriesMediaInfoList(std::list<tMediaInfo>& list, CSafePtr<CImageSeries>) override
    {
        // The list is filled even when Listed is false. A caller must therefore heed the return
        // value; a list with entries does not mean that the query succeeded.
        list = Media;
        return Listed;
    }
    bool RestoreSeries(std::string source, CSafePtr<CImageSeries> series, tMediaInfo medium) override
    {
        // The call is recorded before the answer is given, so a refused restore counts too. The
        // series is kept as a bare pointer, which serves only to compare identity.
        Restores.push_back({source, series.Get(), medium});
        return Restored;
    }
    struct Restore {
        std::string Source;
        CImageSeries* Series;
        tMediaInfo Medium;
    };
    std::list<tMediaInfo> Media;
    bool Listed = true;
    bool Restored = true;
    std::vector<Restore> Restores;
};

// Builds a record whose fields all differ with the label. The day in Created is the length of the
// label: "Disk 1" has 6 characters and gives "2013-04-06", "Archive 2" has 9 and gives
// "2013-04-09". Labels of 1 to 9 characters keep the day at two digits.
tMediaInfo Medium(const std::string& guid, const std::string& label)
{
    tMediaInfo medium;
    medium.Guid = CGuid(guid);
    medium.Path = "/archive/" + label + "/";
    medium.Label = label;
    medium.Created = "2013-04-0" + std::to_string(label.size());
    return medium;
}

// Makes a creator that builds a T, hands it over as a Port and leaves its address in made. Port
// appears in no parameter and so must be named in the call. made is captured by reference and has
// to outlive the creator, which the fixture's members do here. With paths given, each run also
// appends the settings path it was called with.
template <class T, class Port>
TRQCreator<Port> Keep(T*& made, std::vector<std::string>* paths = nullptr)
{
    return [&made, paths](TRQComponentContainer&, const TRQComponentKeys& keys) -> std::unique_ptr<Port> {
        if (paths)
            paths->push_back(keys.Path);
        auto component = std::make_unique<T>();
        // The address is noted while the component is still held here; returning it passes the
        // ownership on.
        made = component.get();
        return component;
    };
}

// Starts out as the viewer does, without creators for the dialogs; a test that wants the
// workstation calls FillCreators. The pointers stay null until CreateSmallDialogs has run the
// creators, and the container owns what they point to.
struct SmallDialogsFixture {
    SmallDialogsFixture()
    {
        auto db = std::make_unique<CArchiveDatabase>();
        database = db.get();
        container.SetDatabase(std::move(db));
        container.SetState(std::make_unique<TRQState>());
        container.SettingsPath = "QL.xml\\Settings\\";
    }
    // Only installs the creators and makes nothing yet. SystemInfo and ZentaMSettings are left out
    // so that a test can see empty slots next to filled ones.
    void FillCreators()
    {
        container.Creators.LightBox = Keep<CModal, IRQModalComponent>(lightBox);
        container.Creators.ContactInfo = Keep<CModal, IRQModalComponent>(contact);
        container.Creators.LegalInfo = Keep<CModal, IRQModalComponent>(legal);
        container.Creators.DeviceInstallDialog = Keep<CModal, IRQModalComponent>(deviceInstall);
        // Of all these creators just this one and the notifier's record their paths, so the list
        // holds two entries, in the order of creation.
        container.Creators.CaptureSettings = Keep<CCaptureSettings, IRQCaptureSettingsPort>(captureSettings, &paths);
        container.Creators.Notifier = Keep<CFakeToolWindow, IRQToolWindow>(notifier, &paths);
        container.Creators.MonitorTest = Keep<CMonitor, IRQMonitorTest>(monitor);
        container.Creators.FullScreenViewer = Keep<CViewer, IRQFullScreenViewerPort>(viewer);
        container.Creators.RestoreMediaSelector = Keep<CSelector, IRQRestoreMediaPort>(selector);
    }
    TRQComponentContainer container;
    CFakeArea area;
    CArchiveDatabase* database = nullptr;
    CModal *lightBox = nullptr, *contact = nullptr, *legal = nullptr, *deviceInstall = nullptr;
    CCaptureSettings* captureSettings = nullptr;
    CFakeToolWindow* notifier = nullptr;
    CMonitor* monitor = nullptr;
    CViewer* viewer = nullptr;
    CSelector* selector = nullptr;
    std::vector<std::string> paths;
};

// Each call makes a new image, so a test that compares identity must keep the handle it passed on.
CSafePtr<CImage> Picture() { return CSafePtr<CImage>(new CImage(6, 4, 8, 4, CImage::TypeColour)); }

}  // namespace

TEST(SmallDialogs, WithoutCreatorsEverySlotStaysEmptyAndTheRequestsAnswerFalse)
{
    SmallDialogsFixture f;
    f.container.CreateSmallDialogs();
    f.container.CreateFormManager(&f.area, nullptr, nullptr);
    const TRQShellComponents& c = f.container.Components;
    EXPECT_EQ(c.LightBox, nullptr);
    EXPECT_EQ(c.ContactInfo, nullptr);
    EXPECT_EQ(c.LegalInfo, nullptr);
    EXPECT_EQ(c.SystemInfo, nullptr);
    EXPECT_EQ(c.DeviceInstallDialog, nullptr);
    EXPECT_EQ(c.ZentaMSettings, nullptr);
    EXPECT_EQ(c.CaptureSettings, nullptr);
    EXPECT_EQ(c.Notifier, nullptr);
    EXPECT_EQ(c.Routines.MonitorTest, nullptr);
    EXPECT_EQ(f.container.GetFullScreenViewer(), nullptr);
    EXPECT_EQ(f.container.GetRestoreMediaSelector(), nullptr);

    // Starts as true so that the request has to write its refusal; an untouched flag would fail.
    bool shown = true;
    f.container.GetFormManager()->FormShowFullScreen(nullptr, Picture(), shown);
    EXPECT_FALSE(shown);

    // The media are listed but no selector chooses one: nothing is restored.
    f.database->Media = {Medium("{A}", "Disk 1")};
    bool restored = true;
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid()));
    f.container.RQImageDialogSeriesRestore(restored, series);
    EXPECT_FALSE(restored);
    EXPECT_TRUE(f.database->Restores.empty());
}

TEST(SmallDialogs, CreatedComponentsAreWhatTheActionHandlerAndRoutinesReach)
{
    SmallDialogsFixture f;
    f.FillCreators();
    f.container.CreateSmallDialogs();
    const TRQShellComponents& c = f.container.Components;
    ASSERT_NE(f.lightBox, nullptr);
    EXPECT_EQ(c.LightBox, f.lightBox);
    EXPECT_EQ(c.ContactInfo, f.contact);
    EXPECT_EQ(c.LegalInfo, f.legal);
    EXPECT_EQ(c.DeviceInstallDialog, f.deviceInstall);
    EXPECT_EQ(c.CaptureSettings, f.captureSettings);
    EXPECT_EQ(c.Notifier, f.notifier);
    EXPECT_EQ(c.Routines.MonitorTest, f.monitor);
    EXPECT_EQ(f.container.GetFullScreenViewer(), f.viewer);
    EXPECT_EQ(f.container.GetRestoreMediaSelector(), f.selector);
    // Creators left empty stay empty.
    EXPECT_EQ(c.SystemInfo, nullptr);
    EXPECT_EQ(c.ZentaMSettings, nullptr);
    // The notifier keeps its settings in its own section; the capture
    // settings go through the setting saver, whose sections are relative to
    // the settings file.
    EXPECT_EQ(f.paths, (std::vector<std::string>{"Settings\\CaptureSettingsDialog", "QL.xml\\Settings\\Notifier\\"}));

    // A second call makes nothing new.
    CModal* first = f.lightBox;
    // If the creator ran again, Keep would overwrite f.lightBox with the new address, and the
    // comparison with the first one would show it.
    f.container.CreateSmallDialogs();
    EXPECT_EQ(f.lightBox, first);
    EXPECT_EQ(c.LightBox, first);

    // The copy is taken after the creation, so it already holds the pointers to the made dialogs.
    TRQShellComponents components = f.container.Components;
    TRQActionHandler handler(components);
    handler.LightBox("ActionLightBox", 0);
    handler.ContactInfo("ActionContactInfo", 0);
    handler.LegalInfo("ActionLegalInfo", 0);
    // Run twice on purpose: the count of 2 shows that the handler uses the same component again.
    handler.LegalInfo("ActionLegalInfo", 0);
    handler.DeviceInstallDialog("ActionDeviceInstallDialog", 0);
    handler.SystemInfo("ActionSystemInfo", 0);  // no component: skipped
    EXPECT_EQ(f.lightBox->Runs, 1);
    EXPECT_EQ(f.contact->Runs, 1);
    EXPECT_EQ(f.legal->Runs, 2);
    EXPECT_EQ(f.deviceInstall->Runs, 1);
}

TEST(SmallDialogs, NotifierClosedByTheUserClearsTheToggleCheck)
{
    SmallDialogsFixture f;
    // Without a toolbar container there would be no check to clear, so this test adds a creator
    // that the fixture does not fill.
    f.container.Creators.ToolbarContainer = [](TRQComponentContainer&, const TRQComponentKeys&) {
        return std::make_unique<CFakeToolbars>();
    };
    f.container.CreateToolbarContainer();
    f.FillCreators();
    f.container.CreateSmallDialogs();
    IRQToolbarContainer* toolbars = f.container.Components.Toolbars;
    ASSERT_NE(toolbars, nullptr);
    // The check is set by hand and stands for a notifier that was switched on.
    toolbars->SetActionCheck("ActionToggleNotifier", true);
    f.notifier->Shown = true;
    // A change made through SetVisible leaves the check alone.
    f.notifier->OnVisibilityChanged(false);
    EXPECT_TRUE(toolbars->GetActionCheck("ActionToggleNotifier"));
    // The window is already hidden when the event with true arrives, as after closing by the user.
    // That argument is what separates this event from the one above, which leaves the check alone.
    f.notifier->Shown = false;
    f.notifier->OnVisibilityChanged(true);
    EXPECT_FALSE(toolbars->GetActionCheck("ActionToggleNotifier"));
}

TEST(SmallDialogs, AFormsFullScreenRequestHandsItsPictureToTheViewer)
{
    SmallDialogsFixture f;
    f.FillCreators();
    f.container.CreateSmallDialogs();
    f.container.CreateFormManager(&f.area, nullptr, nullptr);
    CSafePtr<CImage> picture = Picture();
    bool shown = false;
    f.container.GetFormManager()->FormShowFullScreen(nullptr, picture, shown);
    EXPECT_TRUE(shown);
    // The picture must be set before the viewer runs. Comparing the whole log also rules out a
    // second run or a "clear" in between.
    EXPECT_EQ(f.viewer->Calls, (std::vector<std::string>{"set", "execute"}));
    EXPECT_EQ(f.viewer->Picture.Get(), picture.Get());
}

TEST(SmallDialogs, SeriesRestoreRunsTheSelectorAndRestoresFromTheChosenMedium)
{
    SmallDialogsFixture f;
    f.FillCreators();
    f.container.CreateSmallDialogs();
    f.database->Media = {Medium("{11111111-0000-0000-0000-000000000001}", "Disk 1"),
                         Medium("{11111111-0000-0000-0000-000000000002}", "Archive 2")};
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid()));

    // Listed, Confirm, Restored and Folder set up the fakes; Expected, Restores and SelectorRuns
    // are the outcome. Restores counts the calls to the database, not the successes.
    struct Case {
        const char* Name;
        bool Listed, Confirm, Restored;
        const char* Folder;
        bool Expected;
        std::size_t Restores;
        int SelectorRuns;
    };
    // Each row stops the request at a different point. A refusing database is still asked once, so
    // Restores is 1 while the result is false. A cancel ends after the selector with 0 restores,
    // and media that are not listed end before the selector even runs.
    const Case cases[] = {
        {"restore", true, true, true, "", true, 1, 1},
        {"restore from a folder", true, true, true, "/mnt/moved/", true, 1, 1},
        {"the database refuses", true, true, false, "", false, 1, 1},
        {"cancelled", true, false, true, "", false, 0, 1},
        {"media not listed", false, true, true, "", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        f.database->Listed = c.Listed;
        f.database->Restored = c.Restored;
        // The fakes live on through all the cases, so their records and counters are cleared to
        // keep one row from counting in the next.
        f.database->Restores.clear();
        f.selector->Confirm = c.Confirm;
        f.selector->Folder = c.Folder;
        // The second medium is chosen so that a restore that simply took the first one would fail.
        f.selector->Pick = 1;
        f.selector->Runs = 0;
        f.selector->Offered.clear();
        // Starts as the opposite of the expected answer, so the handler must write the result in
        // every case.
        bool result = !c.Expected;
        f.container.RQImageDialogSeriesRestore(result, series);
        EXPECT_EQ(result, c.Expected);
        EXPECT_EQ(f.selector->Runs, c.SelectorRuns);
        // Without a run nothing was offered, so the list is checked only when the selector was
        // shown.
        if (c.SelectorRuns) {
            // The selector is offered the database's records in order.
            ASSERT_EQ(f.selector->Offered.size(), 2u);
            EXPECT_EQ(f.selector->Offered.front().Label, "Disk 1");
            EXPECT_EQ(f.selector->Offered.back().Path, "/archive/Archive 2/");
        }
        ASSERT_EQ(f.database->Restores.size(), c.Restores);
        if (c.Restores) {
            const auto& r = f.database->Restores.front();
            // The selector's alternative folder arrives as the source, as "/mnt/moved/" in the
            // second case; without one the source is empty and the medium alone names the place.
            EXPECT_EQ(r.Source, c.Folder);
            EXPECT_EQ(r.Series, series.Get());
            EXPECT_EQ(r.Medium.Guid.GetString(), "{11111111-0000-0000-0000-000000000002}");
            EXPECT_EQ(r.Medium.Label, "Archive 2");
            EXPECT_EQ(r.Medium.Created, "2013-04-09");
        }
    }
}

TEST(SmallDialogs, TheMonitorTestRoutineReachesTheCreatedComponent)
{
    SmallDialogsFixture f;
    f.FillCreators();
    f.container.CreateSmallDialogs();
    // The program folder is replaced in this copy only; the container's own routines keep theirs.
    TRQShellComponents components = f.container.Components;
    TRQActionHandler handler(components);
    // No test picture beside the program: the routine reports and stops.
    components.Routines.GetProgramFolder = [] { return std::string("/nonexistent-ql-folder/"); };
    int errors = 0;
    // Counting in the handler makes the report visible to the test: one error is expected, and the
    // monitor must not have run.
    handler.OnError = [&](TRQActionHandler*, TRQError&) { ++errors; };
    handler.ExecuteMonitorTest();
    EXPECT_EQ(f.monitor->Runs, 0);
    EXPECT_EQ(errors, 1);
}
