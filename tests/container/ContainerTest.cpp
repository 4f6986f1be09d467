/*
 * Drives TRQComponentContainer through Google Test, with fakes standing in for the tool windows,
 * forms, message dialogs and OpenGL. A test fills the container's Creators with lambdas, calls the
 * matching Create methods, then raises the events a component would raise and checks what reached
 * the owner's callbacks or the fakes. Tests that read settings hold a CInMemorySettings, which
 * reroutes the process-wide settings wrapper to a string. Tests that open series mostly share
 * OpenFixture, which wires area, factory, dialogs and OpenGL into one container. Creators and
 * callbacks have to be set before the call that uses them.
 */
#include "container/RQComponentContainer.h"

#include "database/Study.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/ImageGeometry.h"
#include "metadata/ImageInfo.h"
#include "metadata/SeriesInfo.h"
#include "metadata/TempData.h"
#include "settings/IniWrapper.h"
#include "shell/DefaultXml.h"
#include "shell/RQState.h"
#include "shell/ShellFakes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>

namespace {

// A tool window that records its settings keys and its loads.
template <class Window = CFakeToolWindow>
class CKeyedWindow : public Window {
public:
    // The base is default-constructed, so a Window used here needs a default constructor. The keys
    // are taken by value and moved in, which leaves the caller's copy untouched.
    explicit CKeyedWindow(TRQComponentKeys keys) : Keys(std::move(keys)) {}
    TRQComponentKeys Keys;
};

class CKeyedComponent : public IRQComponent {
public:
    // Counterpart of CKeyedWindow for components that are not tool windows. It counts LoadSettings
    // calls instead of reading anything, so a test can tell a component loaded together with the
    // container from one that was not.
    explicit CKeyedComponent(TRQComponentKeys keys) : Keys(std::move(keys)) {}
    void LoadSettings() override { ++Loads; }
    TRQComponentKeys Keys;
    int Loads = 0;
};

// Serves the built-in settings document from memory for the test's life;
// a process-wide settings wrapper that an earlier test left (read from
// wherever it was then) goes first, so that what the test reads is this.
class CInMemorySettings {
public:
    // The hooks capture this, so the object has to stay at its address and outlive any settings
    // access made while they are installed.
    CInMemorySettings()
    {
        ReleaseIniWrapper();
        // A write replaces the whole in-memory document and is marked handled. The first argument
        // and the string after it are ignored, so whatever path the caller uses ends up in the
        // same Document.
        SetIniWrapperHooks([this](TRQIniWrapper*, const std::string&, bool& handled,
                                  const std::string& xml) { Document = xml, handled = true; },
                           [this](TRQIniWrapper*, const std::string&, bool& handled, std::string& xml) {
                               // An empty Document means nothing has been written or preset yet,
                               // and the first read fills it with the defaults. A test that wants
                               // other content must assign Document before that read, as the tool
                               // selection test does.
                               if (Document.empty()) {
                                   Document = DefaultSettingsXml(false);
                               }
                               xml = Document;
                               handled = true;
                           });
    }
    // The wrapper goes while the hooks are still installed, so anything written during its release
    // would still land in Document. The hooks are then cleared because they hold a pointer to this
    // object, which is about to end.
    ~CInMemorySettings()
    {
        ReleaseIniWrapper();
        SetIniWrapperHooks(nullptr, nullptr);
    }
    std::string Document;
};

// The settings file's folder exists (the file itself is never read).
std::string SettingsPath()
{
    std::filesystem::path folder = std::filesystem::temp_directory_path() / "ql-container-test";
    std::filesystem::create_directories(folder);
    // The result is the file's path followed by a section path inside the document, as in
    // "<temp>/ql-container-test/QuentarLite.xml\Settings\". The backslashes are literal separators
    // of the settings path, not folders on disk, and the last one lets a component name be
    // appended directly.
    return (folder / "QuentarLite.xml").string() + "\\Settings\\";
}

}  // namespace

// The second argument selects the route. With true the action is reported through OnActionExecute,
// and the call fails while that is unbound. With false the action itself is executed, and the call
// succeeds even if nothing listens.
TEST(Container, ExecuteActionByNameIsExactAndNeedsTheEventToNotify)
{
    TRQComponentContainer container;
    EXPECT_FALSE(container.ExecuteActionByName("ActionOpenImage", true));  // unbound
    EXPECT_TRUE(container.ExecuteActionByName("ActionOpenImage", false));  // runs the action itself: nothing bound
    std::vector<std::string> executed;
    // Bound after the first two calls, so those leave no trace in executed.
    container.OnActionExecute = [&](TRQComponentContainer* sender, TRQAction* action) {
        EXPECT_EQ(sender, &container);
        executed.push_back(action->GetName());
    };
    // Name lookup neither folds case nor trims: a lower-case spelling and a trailing space both
    // miss, and neither reaches the handler.
    EXPECT_FALSE(container.ExecuteActionByName("actionopenimage", true));
    EXPECT_FALSE(container.ExecuteActionByName("ActionOpenImage ", true));
    EXPECT_TRUE(container.ExecuteActionByName("ActionOpenImage", true));
    EXPECT_TRUE(container.ExecuteActionByName("ActionOpenPatient", false));  // through the action list's handler
    // Two entries from four calls since binding: the misspelt names added nothing, and the call
    // made with false still arrived through the same event.
    EXPECT_EQ(executed, (std::vector<std::string>{"ActionOpenImage", "ActionOpenPatient"}));
    EXPECT_EQ(container.GetActionHint("ActionUndo", true), "Undo last operation");
    // An unknown action name yields an empty hint rather than an error.
    EXPECT_EQ(container.GetActionHint("ActionNone", false), "");
}

TEST(Container, OwnerEventsAndOperationsWithNothingCreated)
{
    TRQComponentContainer container;
    CInMemorySettings settings;
    container.SettingsPath = SettingsPath();
    // Nothing bound and no component: every operation skips what is missing.
    container.LoadSettings();
    container.UpdateEnabledActions();
    container.DoGetEnabledActions();
    container.UpdateToolActions();
    container.SelectActiveTool();
    container.ApplyImageDialogRows("pan");
    container.ToolbarVisibilityChanged();
    EXPECT_FALSE(container.ShowImageFolderOfPatient(CSafePtr<CPatient>()));
    TRQError error("x", 2, "c", "f", "", false);
    container.DoError(error);
    container.DoBusyStart();
    container.DoBusyEnd();
    // A null series is refused with false; there is no form manager here to pass it to either.
    EXPECT_FALSE(container.OpenDatabaseSeriesToForm(CSafePtr<CImageSeries>()));
    // Bound events arrive with the container as sender.
    int enabled = 0, caption = 0;
    // The form argument is null because no form manager exists, so a handler has to cope with
    // having no active form. It adds its names to the set it is given.
    container.OnGetEnabledActions = [&](TRQComponentContainer*, IRQDocumentForm* form, TRQNameList& names) {
        EXPECT_EQ(form, nullptr);
        names.insert("ActionExit");
        ++enabled;
    };
    container.OnUpdateCaption = [&](TRQComponentContainer*) { ++caption; };
    // One call raises both events: the caption is refreshed as part of collecting the enabled
    // actions, which is why caption also reaches 1.
    container.DoGetEnabledActions();
    EXPECT_EQ(enabled, 1);
    EXPECT_EQ(caption, 1);
}

TEST(Container, ComponentsGetTheirKeysAndReportToTheOwner)
{
    TRQComponentContainer container;
    container.SettingsPath = "S\\";
    std::map<std::string, std::string> keys;
    // The unnamed pointer parameter exists to let the compiler deduce Window, since a lambda's
    // template argument is awkward to name at the call. Passing a null CFakeNavigator* gives
    // CKeyedWindow<CFakeNavigator>; leaving it out gives CKeyedWindow<CFakeToolWindow>.
    auto window = [&]<class Window = CFakeToolWindow>(const char* name, Window* = nullptr)
    {
        // The returned creator holds keys by reference and name as a plain pointer. That works
        // because the map lives in the test body and the names are string literals.
        return [&keys, name](TRQComponentContainer&, const TRQComponentKeys& k) {
            keys[name] = k.Path;
            EXPECT_TRUE(k.Saver.Get() != nullptr);
            return std::make_unique<CKeyedWindow<Window>>(k);
        };
    };
    auto component = [&](const char* name) {
        return [&keys, name](TRQComponentContainer&, const TRQComponentKeys& k) {
            keys[name] = k.Path;
            return std::make_unique<CKeyedComponent>(k);
        };
    };
    container.Creators.ImageController = window("ImageController", static_cast<CFakeImageController*>(nullptr));
    container.Creators.Navigator = window("Navigator", static_cast<CFakeNavigator*>(nullptr));
    container.Creators.PseudoController = window("PseudoController");
    container.Creators.SaveDialog = component("SaveDialog");
    container.Creators.ImplantDialog = component("ImplantDialog");
    container.Creators.StudyEditor = component("StudyEditor");
    container.Creators.DicomInfoDialog = component("DicomInfoDialog");
    container.CreateImageController();
    container.CreateScout();
    container.CreatePseudoController();
    container.CreateSaveDialog();
    container.CreateImplantDialog();
    container.CreateStudyEditor();
    container.CreateDicomInfoDialog();
    container.CreatePatientList();  // no creator: stays null
    EXPECT_EQ(container.Components.PatientList, nullptr);
    // Two path styles are pinned down. These four are built from SettingsPath plus the component's
    // name and end in a backslash, so "S\" gives "S\ImageController\". The three after them are
    // fixed "Settings\..." paths that ignore SettingsPath and have no trailing backslash.
    EXPECT_EQ(keys["ImageController"], "S\\ImageController\\");
    EXPECT_EQ(keys["PseudoController"], "S\\PseudoController\\");
    EXPECT_EQ(keys["StudyEditor"], "S\\StudyEditor\\");
    EXPECT_EQ(keys["DicomInfoDialog"], "S\\DicomInfoDialog\\");
    // The navigator's settings are kept under Scout, not under its creator's name. Changing this
    // key would detach settings already stored there.
    EXPECT_EQ(keys["Navigator"], "Settings\\Scout");
    EXPECT_EQ(keys["SaveDialog"], "Settings\\SaveDialog");
    EXPECT_EQ(keys["ImplantDialog"], "Settings\\ImplantDialog");

    int busy = 0;
    std::vector<std::string> errors;
    container.OnBusyStart = [&](TRQComponentContainer*) { ++busy; };
    container.OnBusyEnd = [&](TRQComponentContainer*) { --busy; };
    container.OnError = [&](TRQComponentContainer*, TRQError& e) { errors.push_back(e.ErrorMessage.Message); };
    IRQComponent* controller = container.Components.ImageController;
    // The test raises the events the way a component would, passing itself as sender. Creating the
    // component must already have bound them to the container, which passes them on to the owner's
    // callbacks. Two starts and one end leave busy at 1.
    controller->OnBusyStart(controller);
    controller->OnBusyStart(controller);
    controller->OnBusyEnd(controller);
    TRQError error("Broken", 2, "TRQImageController", "Paint", "", false);
    // The save dialog reports an error raised with another class's name in it; the owner receives
    // the message unchanged, whichever component delivered it.
    container.GetSaveDialog()->OnError(container.GetSaveDialog(), error);
    EXPECT_EQ(busy, 1);
    EXPECT_EQ(errors, std::vector<std::string>{"Broken"});

    // Settings load: the components that keep settings load theirs.
    CInMemorySettings settings;
    container.LoadSettings();
    // A missing navigator gives -1, so the test fails with a readable value instead of
    // dereferencing null. The cast is valid because the creator above made exactly this type.
    EXPECT_EQ(container.GetNavigator()
                  ? static_cast<CKeyedWindow<CFakeNavigator>*>(container.GetNavigator())->SettingsLoads
                  : -1,
              1);
    EXPECT_EQ(static_cast<CKeyedComponent*>(container.GetStudyEditor())->Loads, 1);
    EXPECT_EQ(static_cast<CKeyedComponent*>(container.GetSaveDialog())->Loads, 0);  // loads when it opens
}

TEST(Container, LoadSettingsFromTheBuiltInDocument)
{
    CInMemorySettings settings;
    TRQComponentContainer container;
    container.SettingsPath = SettingsPath();
    // The container takes its document from this callback, while the settings wrapper reads
    // through the hooks. Both return the default document here, so the two sources agree.
    container.GetSettingsDocument = [&] { return DefaultSettingsXml(false); };
    // The raw pointer is kept for the checks, while the creator wraps the same object in a
    // unique_ptr that the container then owns. The creator must therefore run once only: a second
    // run would give the object two owners.
    auto* toolbars = new CFakeToolbars();
    container.Creators.ToolbarContainer = [toolbars](TRQComponentContainer&, const TRQComponentKeys&) {
        return std::unique_ptr<IRQToolbarContainer>(toolbars);
    };
    container.CreateToolbarContainer();
    std::vector<TRQSizeInfo> placements;
    // The placement is delivered during InitializeToolSelections, so the callback has to be bound
    // first. Collecting into a vector also shows that it arrives exactly once.
    container.OnSetMainFormSizeInfo = [&](TRQComponentContainer*, const TRQSizeInfo& info) {
        placements.push_back(info);
    };
    container.OnGetDefaultMenuXml = [](TRQComponentContainer*, std::string& xml) { xml = DefaultMenuXml(); };
    container.OnGetDefaultToolbarXml = [](TRQComponentContainer*, std::string& xml) { xml = DefaultToolbarXml(); };
    container.InitializeToolSelections();
    ASSERT_EQ(placements.size(), 1u);
    EXPECT_EQ(placements[0], TRQSizeInfo(0, 0, 640, 480, true));
    EXPECT_EQ(container.Language, "English");
    EXPECT_EQ(toolbars->Language, "English");
    EXPECT_TRUE(toolbars->Checked["ActionToggleImageController"]);
    EXPECT_TRUE(toolbars->Checked["ActionToggleStatusView"]);
    EXPECT_TRUE(toolbars->Checked["ActionToggleNavigator"]);
    EXPECT_FALSE(toolbars->Checked["ActionToggleStudyManager"]);
    EXPECT_FALSE(toolbars->Checked["ActionToggleNotifier"]);
    EXPECT_FALSE(toolbars->Checked["ActionToggleSlotTitle"]);
    EXPECT_EQ(toolbars->MenuXml, DefaultMenuXml());
    EXPECT_EQ(toolbars->ToolbarXml, DefaultToolbarXml());
    // The print settings are the XML of print_settings' children.
    EXPECT_EQ(container.PrintSettingsXml.rfind("<Attribute name=\"measurement_units\">Centimeters</Attribute>", 0), 0u);
    EXPECT_NE(container.PrintSettingsXml.find("<scale_factors>"), std::string::npos);
    EXPECT_EQ(container.PrintSettingsXml.find("print_settings"), std::string::npos);
}

TEST(Container, DestructionDuringAScanJoinsTheScanThread)
{
    namespace fs = std::filesystem;
    fs::path folder = fs::temp_directory_path() / "ql-container-scan";
    // Leftovers of an interrupted run have to go, because copy_file throws when its target already
    // exists.
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::path samples = fs::path(QL_FIXTURES_DIR).parent_path().parent_path() / "samples" / "exported_images";
    int copies = 0;
    for (int round = 0; round < 20; ++round) {
        for (const auto& entry : fs::directory_iterator(samples)) {
            // The round number goes in front of the name so that twenty copies of one sample can
            // share a folder, as in "0_a" and "1_a".
            fs::copy_file(entry.path(), folder / (std::to_string(round) + "_" + entry.path().filename().string()));
            ++copies;
        }
    }
    // The scan must still be running when the container is destroyed, so a small folder would make
    // the test meaningless. With 20 rounds, more than 100 copies takes at least 6 sample files.
    ASSERT_GT(copies, 100);
    auto start = std::chrono::steady_clock::now();
    {
        TRQComponentContainer container;
        auto database = std::make_unique<TRQLiteDatabase>();
        database->SetDatabaseFolder(folder.string());
        // SetDatabase takes ownership, so this pointer is the test's way to start the scan. It is
        // valid until the container leaves the inner scope.
        TRQLiteDatabase* raw = database.get();
        container.SetDatabase(std::move(database));
        ASSERT_TRUE(raw->StartInit());
        // Confirms that the scan is in progress just before the scope ends; otherwise the
        // destructor would have no thread at work to stop.
        EXPECT_TRUE(raw->IsInitializing());
    }  // the container frees the database, which stops and joins its thread
    // The time covers setup, scan start and destruction. The steady clock is used so that a change
    // of the system time cannot distort it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    // Removed after the join, when no scan thread can still be reading these files.
    fs::remove_all(folder);
}

namespace {

// Creates forms and also enters them in the area, so that the form manager can find them there.
// The factory owns the forms and the area holds plain pointers, so those are good only as long as
// the factory lives.
struct CFakeFactory : IRQDocumentFormFactory {
    explicit CFakeFactory(CFakeArea& area) : Area(area) {}
    IRQDocumentForm* CreateForm(TRQFormKind kind) override
    {
        Kinds.push_back(kind);
        Forms.push_back(std::make_unique<CFakeForm>(kind));
        // Copied when the form is made, so a test that wants loading to fail must change the
        // factory's LoadResult before it opens the series.
        Forms.back()->LoadResult = LoadResult;
        Area.Forms.push_back(Forms.back().get());
        return Forms.back().get();
    }
    void ShowForm(IRQDocumentForm*) override { ++Shown; }
    CFakeArea& Area;
    std::vector<TRQFormKind> Kinds;
    std::vector<std::unique_ptr<CFakeForm>> Forms;
    bool LoadResult = true;
    int Shown = 0;
};

// Context false makes both queries fail whatever Has3D and MaxSize say, which imitates a missing
// OpenGL context. Asked records the extension names so that a test can check what was looked for.
struct CFakeOpenGL : IRQOpenGLInfo {
    bool Context = true, Has3D = true;
    int MaxSize = 256;
    bool IsOpenGLExtensionSupported(const std::string& name) override
    {
        Asked.push_back(name);
        return Context && Has3D;
    }
    bool GetMax3DTextureSize(int& size) override
    {
        size = Context ? MaxSize : 0;
        return Context;
    }
    std::vector<std::string> Asked;
};

// Images and frames are separate counts: (1, 4) is one image holding four frames, a volume, while
// (3, 1) is three single-frame images. Zero images gives a series without image data. The width
// matters for the 3D texture size check.
CSafePtr<CImageSeries> MakeSeries(TRQImageType modality, int images, int frames, int width = 64)
{
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid()));
    SetSeriesModality(series->GetInfo(), modality);
    for (int i = 0; i < images; ++i) {
        CSafePtr<CImage> image(new CImage(static_cast<unsigned>(width), 32, 8, 1, static_cast<unsigned>(frames), 0));
        series->AddImage(image);
    }
    return series;
}

struct OpenFixture {
    // The order of these members matters. The factory takes a reference to area, so area comes
    // first. The container is last and so is destroyed first, while the objects it points to still
    // exist.
    CFakeArea area;
    CFakeMessages messages;
    CFakeOpenGL gl;
    CFakeFactory factory{area};
    TRQComponentContainer container;
    OpenFixture()
    {
        container.CreateFormManager(&area, &factory, nullptr);
        container.SetMessageDialogs(&messages);
        container.OpenGLInfo = &gl;
        // The folder database grants every lock.
        container.GetFormManager()->OnLockSeries = [](bool& result, const CSafePtr<CImageSeries>&) { result = true; };
        // Every series opened here belongs to a study.
        container.GetFormManager()->OnGetStudy = [](const std::string&, CSafePtr<CStudy>& study) {
            study = CSafePtr<CStudy>(new CStudy());
        };
    }
};

}  // namespace

// The kind follows from the type together with the amount of data. Three projections open as a
// projection series but a single one as an image; a reconstruction of one frame opens as an image,
// and of four frames as a volume.
TEST(Container, OpeningASeriesChoosesTheFormKind)
{
    struct Row {
        const char* name;
        TRQImageType modality;
        int images, frames;
        std::vector<TRQFormKind> kinds;
    };
    const Row rows[] = {
        {"projection series", rqitProjection, 3, 1, {rqfkProjSeries}},
        {"one projection", rqitProjection, 1, 1, {rqfkImage}},
        {"reconstructed slice", rqitReconstruction, 1, 1, {rqfkImage}},
        {"reconstruction volume", rqitReconstruction, 1, 4, {rqfkRecoSeries}},
        {"panorama", rqitPanorama, 1, 1, {rqfkImage}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new fixture for each row keeps factory.Kinds and the message list free of the previous
        // row's entries.
        OpenFixture f;
        CSafePtr<CImageSeries> series = MakeSeries(row.modality, row.images, row.frames);
        IRQDocumentForm* opened = nullptr;
        EXPECT_TRUE(f.container.OpenDatabaseSeriesToForm(series, &opened));
        EXPECT_EQ(f.factory.Kinds, row.kinds);
        EXPECT_NE(opened, nullptr);
        // MakeSeries sets neither value, so both marks come from opening the series through the
        // database route.
        EXPECT_EQ(GetSeriesReceivedFrom(series->GetInfo()), rqcsDatabase);
        EXPECT_EQ(GetSeriesSaveStatus(series->GetInfo()), rqsvSaved);
        EXPECT_TRUE(f.messages.Messages.empty());
    }
}

TEST(Container, OpeningAnOpenSeriesOnlyActivatesItsForm)
{
    OpenFixture f;
    CSafePtr<CImageSeries> series = MakeSeries(rqitPhoto, 1, 1);
    CFakeForm open;
    // The open form is recognised by the series GUID among its Items. The match makes the
    // container restore that form and return it, without asking the factory for a new one.
    open.Items = {series->GetGuid().GetString()};
    f.area.Forms.push_back(&open);
    IRQDocumentForm* opened = nullptr;
    EXPECT_TRUE(f.container.OpenDatabaseSeriesToForm(series, &opened));
    EXPECT_EQ(opened, &open);
    EXPECT_TRUE(f.factory.Kinds.empty());
    EXPECT_EQ(f.area.Restored, std::vector<CFakeForm*>{&open});
}

TEST(Container, VolumeRulesAndMissingImageData)
{
    {
        OpenFixture f;
        f.gl.Has3D = false;
        EXPECT_FALSE(f.container.OpenDatabaseSeriesToForm(MakeSeries(rqitReconstruction, 1, 3)));
        // One query, and for this extension name, is what decides whether a volume may be shown.
        EXPECT_EQ(f.gl.Asked, std::vector<std::string>{"GL_EXT_texture3D"});
        ASSERT_EQ(f.messages.Messages.size(), 1u);
        EXPECT_NE(f.messages.Messages[0].first.find("doesn't support 3D textures."), std::string::npos);
    }
    {
        OpenFixture f;
        // The series is 64 wide, one more than this limit, so the volume is refused with the
        // message about texture size rather than the one about missing 3D support.
        f.gl.MaxSize = 63;
        EXPECT_FALSE(f.container.OpenDatabaseSeriesToForm(MakeSeries(rqitReconstruction, 1, 3, 64)));
        ASSERT_EQ(f.messages.Messages.size(), 1u);
        EXPECT_NE(f.messages.Messages[0].first.find("large enough 3D textures."), std::string::npos);
        f.gl.MaxSize = 64;  // equal is enough
        EXPECT_TRUE(f.container.OpenDatabaseSeriesToForm(MakeSeries(rqitReconstruction, 1, 3, 64)));
    }
    {
        OpenFixture f;
        f.gl.Context = false;  // no context: refused like a missing extension
        EXPECT_FALSE(f.container.OpenDatabaseSeriesToForm(MakeSeries(rqitReconstruction, 1, 3)));
        EXPECT_EQ(f.messages.Messages.size(), 1u);
    }
    {
        OpenFixture f;
        // Nothing was opened, so the answer is false.
        EXPECT_FALSE(f.container.OpenDatabaseSeriesToForm(MakeSeries(rqitPanorama, 0, 1)));
        ASSERT_EQ(f.messages.Messages.size(), 1u);
        EXPECT_EQ(f.messages.Messages[0].first, "Image data missing.");
        EXPECT_EQ(f.messages.Messages[0].second, rqmtError);
        EXPECT_TRUE(f.factory.Kinds.empty());
    }
}

// The sequence under test is: lock granted, form created, load fails. The container must then give
// the lock back, close the half-made form, report the error and never show the form; a lock kept
// here would leave the series locked with no form to release it.
TEST(Container, AFormFailingAfterTheLockUnlocksTheSeries)
{
    OpenFixture f;
    f.factory.LoadResult = false;
    int locks = 0, unlocks = 0;
    TRQFormManager* manager = f.container.GetFormManager();
    manager->OnLockSeries = [&](bool& result, const CSafePtr<CImageSeries>&) {
        ++locks;
        result = true;
    };
    manager->OnUnlockSeries = [&](const CSafePtr<CImageSeries>&) { ++unlocks; };
    std::vector<std::string> errors;
    // Records the name of the function that failed, not the message, so the check below pins where
    // the error is raised.
    f.container.OnError = [&](TRQComponentContainer*, TRQError& e) { errors.push_back(e.ErrorMessage.Function); };
    EXPECT_FALSE(f.container.OpenDatabaseSeriesToForm(MakeSeries(rqitPhoto, 1, 1)));
    EXPECT_EQ(locks, 1);
    EXPECT_EQ(unlocks, 1);
    EXPECT_EQ(errors, std::vector<std::string>{"CreateOpenedSeriesForm"});
    ASSERT_EQ(f.factory.Forms.size(), 1u);
    EXPECT_TRUE(f.factory.Forms[0]->Closed);
    EXPECT_EQ(f.factory.Shown, 0);
}

TEST(Container, OpenedFormsGetTheLockNoticeTheActiveToolAndServerOperations)
{
    // granted is the answer to the lock request and flagBefore the read-only flag the series
    // already carries. For database series the lock answer decides and overwrites the flag, so the
    // first row starts with true and ends writable. Captured series request no lock, and the
    // existing flag decides. The notice says Series for projections and Image for the others.
    struct Row {
        const char* name;
        TRQFormKind kind;
        TRQCaptureSource source;
        bool granted, flagBefore;
        int locks;
        const char* notice;  // empty: none
    };
    const Row rows[] = {
        {"database image, lock granted", rqfkImage, rqcsDatabase, true, true, 1, ""},
        {"database image, lock refused", rqfkImage, rqcsDatabase, false, false, 1,
         "Image has been locked and will be opened in read-only mode."},
        {"database stack, lock refused", rqfkImageStack, rqcsDatabase, false, false, 1,
         "Image has been locked and will be opened in read-only mode."},
        {"database projections, lock refused", rqfkProjSeries, rqcsDatabase, false, false, 1,
         "Series has been locked and will be opened in read-only mode."},
        {"captured, flag clear", rqfkImage, rqcsZORV, false, false, 0, ""},
        {"captured, flag already set", rqfkImage, rqcsZORV, true, true, 0,
         "Image has been locked and will be opened in read-only mode."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        OpenFixture f;
        int locks = 0;
        f.container.GetFormManager()->OnLockSeries = [&](bool& result, const CSafePtr<CImageSeries>&) {
            ++locks;
            result = row.granted;
        };
        f.container.SetState(std::make_unique<TRQState>());
        // Set before the form is opened, because the new form is expected to receive the tool that
        // is active at that moment.
        f.container.GetState()->SetActiveTool(rqatZoom);
        CSafePtr<CImageSeries> series = MakeSeries(rqitPanorama, 1, 1);
        // CreateOpenedSeriesForm is called directly below, since OpenDatabaseSeriesToForm would
        // mark the series as coming from the database and spoil the captured rows.
        SetSeriesReceivedFrom(series->GetInfo(), row.source);
        SetSeriesReadOnly(series->GetInfo(), row.flagBefore);
        if (row.kind == rqfkImageStack) {
            SetImageGroup(series->GetImageInfo(0), "{G}", 0, 2);  // stacks show image groups
        }
        bool readOnly = false;
        IRQDocumentForm* form = f.container.GetFormManager()->CreateOpenedSeriesForm(row.kind, series, readOnly);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(locks, row.locks);
        // The notice doubles as the expected result: a row with a text expects read-only, in the
        // output argument and in the series info alike.
        bool expectReadOnly = std::string(row.notice).size() > 0;
        EXPECT_EQ(readOnly, expectReadOnly);
        EXPECT_EQ(IsSeriesReadOnly(series->GetInfo()), expectReadOnly);
        if (expectReadOnly) {
            ASSERT_EQ(f.messages.Messages.size(), 1u);
            EXPECT_EQ(f.messages.Messages[0].first, row.notice);
            EXPECT_EQ(f.messages.Messages[0].second, rqmtInformation);
        } else {
            EXPECT_TRUE(f.messages.Messages.empty());
        }
        const std::vector<std::string>& log = f.factory.Forms.back()->Log;
        EXPECT_NE(std::find(log.begin(), log.end(), "SetActiveTool(" + std::to_string(rqatZoom) + ")"), log.end());
        EXPECT_EQ(std::find(log.begin(), log.end(), "ApplyAutoOperations(0)"), log.end());
    }
}

TEST(Container, OnlyReconstructionsSavedByTheServerGetTheAutomaticOperations)
{
    // The name has to match exactly: the lower-case spelling does not count. The last case adds no
    // last_saver entry at all, so a missing saver must be handled too.
    for (const char* saver : {"ZuzaZerazu", "zuzazerazu", ""}) {
        SCOPED_TRACE(saver);
        OpenFixture f;
        CSafePtr<CImageSeries> series = MakeSeries(rqitReconstruction, 1, 3);
        if (*saver) {
            series->GetInfo()->GetOrAddChild("last_saver")->AddChildWithValue("name", saver);
        }
        SetSeriesReceivedFrom(series->GetInfo(), rqcsDatabase);
        // Acknowledging does not depend on the saver; it happens once in all three cases, while
        // the automatic operations happen in the first alone.
        int acknowledged = 0;
        f.container.GetFormManager()->OnAcknowledgeRecoSeries = [&](const CSafePtr<CImageSeries>&) { ++acknowledged; };
        bool readOnly = false;
        ASSERT_NE(f.container.GetFormManager()->CreateOpenedSeriesForm(rqfkRecoSeries, series, readOnly), nullptr);
        EXPECT_EQ(acknowledged, 1);
        const std::vector<std::string>& log = f.factory.Forms.back()->Log;
        bool automatic = std::find(log.begin(), log.end(), "ApplyAutoOperations(0)") != log.end();
        EXPECT_EQ(automatic, std::string(saver) == "ZuzaZerazu");
    }
}

TEST(Container, ToolWindowEventsReachTheActionsTheStateAndTheActiveForm)
{
    TRQComponentContainer container;
    auto* toolbars = new CFakeToolbars();
    container.Creators.ToolbarContainer = [toolbars](TRQComponentContainer&, const TRQComponentKeys&) {
        return std::unique_ptr<IRQToolbarContainer>(toolbars);
    };
    // Filled in when the creators run, so these stay null until the Create calls below; the
    // references taken after those calls depend on that order.
    CFakeImageController* imageController = nullptr;
    CFakeToolWindow* pseudoController = nullptr;
    CFakeNavigator* scout = nullptr;
    container.Creators.ImageController = [&](TRQComponentContainer&, const TRQComponentKeys&) {
        auto made = std::make_unique<CFakeImageController>();
        imageController = made.get();
        return made;
    };
    container.Creators.PseudoController = [&](TRQComponentContainer&, const TRQComponentKeys&) {
        auto made = std::make_unique<CFakeToolWindow>();
        pseudoController = made.get();
        return made;
    };
    container.Creators.Navigator = [&](TRQComponentContainer&, const TRQComponentKeys&) {
        auto made = std::make_unique<CFakeNavigator>();
        scout = made.get();
        return made;
    };
    container.CreateToolbarContainer();
    container.CreateImageController();
    container.CreatePseudoController();
    container.CreateScout();
    container.SetState(std::make_unique<TRQState>());
    CFakeArea area;
    area.Width = 812;
    area.Height = 533;
    container.CreateFormManager(&area, nullptr, nullptr);
    CFakeImageController& controller = *imageController;
    CFakeToolWindow& pseudo = *pseudoController;
    CFakeNavigator& navigator = *scout;

    // Visibility: only a change by the user moves the toggle's check.
    toolbars->Checked["ActionToggleImageController"] = true;
    // Shown is the window's state and the event's argument tells whether the user made the change.
    // With false the check stays on although the window is hidden; with true it follows Shown and
    // goes off.
    controller.Shown = false;
    controller.OnVisibilityChanged(false);
    EXPECT_TRUE(toolbars->Checked["ActionToggleImageController"]);
    controller.OnVisibilityChanged(true);
    EXPECT_FALSE(toolbars->Checked["ActionToggleImageController"]);
    navigator.Shown = true;
    navigator.OnVisibilityChanged(true);
    EXPECT_TRUE(toolbars->Checked["ActionToggleNavigator"]);

    // Closing the pseudo-colour window ends colour picking; hiding it from code does not.
    container.GetState()->SetActiveTool(rqatColorPick);
    pseudo.Shown = false;
    pseudo.OnVisibilityChanged(false);
    EXPECT_EQ(container.GetState()->GetActiveTool(), rqatColorPick);
    // Showing the window is also a change by the user but leaves the tool alone. Both conditions
    // are needed, hidden and by the user, before the tool falls back to rqatPoint.
    pseudo.Shown = true;
    pseudo.OnVisibilityChanged(true);
    EXPECT_EQ(container.GetState()->GetActiveTool(), rqatColorPick);
    pseudo.Shown = false;
    pseudo.OnVisibilityChanged(true);
    EXPECT_EQ(container.GetState()->GetActiveTool(), rqatPoint);

    // A preset goes to the active image form only.
    controller.OnPresetClick(3);
    CFakeForm form;
    area.Forms = {&form};
    area.Active = &form;
    controller.OnPresetClick(4);
    EXPECT_EQ(form.Log, std::vector<std::string>{"SetImagePreset(4)"});

    // Starting from -1 proves that both values are written; they must equal the area's width and
    // height.
    int width = -1, height = -1;
    container.RQImageToolzQueryParentClientArea(width, height);
    EXPECT_EQ(width, 812);
    EXPECT_EQ(height, 533);
}

TEST(Container, ToolSelectionsGiveTheToolbarsPaletteGridSizesAndMultiSelectGroups)
{
    CInMemorySettings settings;
    std::string document = DefaultSettingsXml(false);
    // Both indices are 0 by default, so they are changed to tell a stored selection from a
    // fallback. The sharpening entry turns from ">0<" into ">3<" and the implant entry into ">1<",
    // chosen by the key's first letter. The search text includes the next "<", so it matches only
    // when the whole value is 0.
    for (const char* key : {"sharpening_filter_index", "implant_action_index"}) {
        const std::string from = std::string("<") + key + ">0<";
        std::size_t at = document.find(from);
        ASSERT_NE(at, std::string::npos) << key;
        document.replace(at, from.size(), std::string("<") + key + (key[0] == 's' ? ">3<" : ">1<"));
    }
    // Assigned before anything reads the settings, as the first read would otherwise fill Document
    // with the unedited defaults.
    settings.Document = document;
    TRQComponentContainer container;
    container.SettingsPath = SettingsPath();
    container.GetSettingsDocument = [&] { return document; };
    auto* toolbars = new CFakeToolbars();
    container.Creators.ToolbarContainer = [toolbars](TRQComponentContainer&, const TRQComponentKeys&) {
        return std::unique_ptr<IRQToolbarContainer>(toolbars);
    };
    container.CreateToolbarContainer();
    container.InitializeToolSelections();

    EXPECT_EQ(toolbars->Colors, (std::vector<unsigned>{0xFF, 0xFF00, 0xFF0000, 0xFFFF, 0, 0xFFFFFF}));
    EXPECT_EQ(toolbars->GridSizes, (std::vector<std::pair<int, int>>{{1, 2}, {2, 1}, {2, 2}, {3, 3}, {4, 4}}));
    ASSERT_EQ(toolbars->Groups.size(), 4u);
    EXPECT_EQ(toolbars->Groups[0].Main, "ActionFilterSharpening");
    EXPECT_EQ(toolbars->Groups[0].List, "ActionFilterAndChangeSharpening");
    EXPECT_EQ(toolbars->Groups[0].SubActions.front(), "ActionFilterSharpening5x5");
    EXPECT_EQ(toolbars->Groups[0].SubActions.back(), "ActionFilterUnsharpMasking3");
    EXPECT_EQ(toolbars->Groups[1].SubActions,
              (std::vector<std::string>{"ActionFilterEdgeDetectVert", "ActionFilterEdgeDetectHorz",
                                        "ActionFilterEdgeDetectDiag1", "ActionFilterEdgeDetectDiag2",
                                        "ActionFilterEdgeDetectAll", "ActionFilterEmboss"}));
    EXPECT_EQ(toolbars->Groups[2].List, "ActionResetSliceAngleAndChange");
    EXPECT_EQ(toolbars->Groups[3].SubActions,
              (std::vector<std::string>{"ActionShowImplantDialog", "ActionOLGMeasureImplant"}));
    // Groups first, then the stored selections in their order, then the drop-downs are filled.
    EXPECT_EQ(toolbars->Calls,
              (std::vector<std::string>{"group:ActionFilterSharpening", "group:ActionFilterEdgeEnhance",
                                        "group:ActionResetSliceAngle", "group:ActionImplantTool",
                                        "select:ActionFilterSharpening=3", "select:ActionFilterEdgeEnhance=0",
                                        "select:ActionResetSliceAngle=0", "select:ActionImplantTool=1", "notify"}));
}

namespace {

// A VT study manager that knows no study.
class CVTStudies : public IRQComponent, public IRQVTStudyAssociations
{
public:
    // All four answers are false and leave the output arguments untouched. The test needs the
    // object's identity, not its answers.
    bool GetPanoramaAssociation(const std::string&, std::string&, std::string&) override { return false; }
    bool AssociatePanorama(const std::string&, const std::string&) override { return false; }
    bool RemovePanoramaAssociation(const std::string&) override { return false; }
    bool GetStudyInfo(const std::string&, std::vector<std::string>&, std::vector<std::string>&,
                      std::vector<std::string>&, std::string&, std::string&) override
    {
        return false;
    }
};

}  // namespace

TEST(Container, TheFormManagerAsksTheVTStudyManagerMadeBeforeIt)
{
    // The main window makes its components before the form manager.
    TRQComponentContainer container;
    CVTStudies* made = nullptr;
    container.Creators.VTStudyManager = [&](TRQComponentContainer&, const TRQComponentKeys&) {
        // The creator must return an IRQComponent, so the concrete pointer is saved before
        // ownership moves. It is later compared with the study association interface that the form
        // manager received.
        auto studies = std::make_unique<CVTStudies>();
        made = studies.get();
        return std::unique_ptr<IRQComponent>(std::move(studies));
    };
    container.CreateVTStudyManager();
    ASSERT_NE(made, nullptr);
    container.CreateFormManager(nullptr, nullptr, nullptr);
    EXPECT_EQ(container.GetFormManager()->Requests.VTStudies, made);

    // Without a manager the requests stay unanswered.
    TRQComponentContainer bare;
    // With no creator set, this call creates nothing, and the form manager is then built with a
    // null VTStudies.
    bare.CreateVTStudyManager();
    bare.CreateFormManager(nullptr, nullptr, nullptr);
    EXPECT_EQ(bare.GetFormManager()->Requests.VTStudies, nullptr);
}
