/*
 * Tests how TRQFormManager turns image series, views and full-mouth series into document forms. A
 * fake factory makes the forms, and each fake form logs the calls it receives, so the tests can
 * check the order of steps as well as the result. The manager asks for studies, locks and the
 * active tool through callbacks, which the fixture answers and counts. Successful paths must end
 * with a shown form, and failing ones must give back a granted lock and close any form already
 * made. The last test covers the size given to a small image.
 */
#include "shell/RQFormManager.h"

#include "database/FMSeries.h"
#include "database/RQLiteDatabase.h"
#include "database/Study.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/ImageGeometry.h"
#include "metadata/TempData.h"

#include "ShellFakes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace form_creation_test {

namespace {

// Makes fake forms inside the fake area, the newest on top.
class CMakingFactory : public IRQDocumentFormFactory {
public:
    explicit CMakingFactory(CFakeArea& area) : Area(area) {}
    IRQDocumentForm* CreateForm(TRQFormKind kind) override
    {
        // Noted before the possible throw, so Kinds counts attempts while Made counts only
        // successes. An empty Kinds therefore proves that the manager never asked for a form.
        Kinds.push_back(kind);
        if (Throw) {
            throw std::runtime_error("no window");
        }
        // Made owns the form, and the area gets a bare pointer. That pointer stays valid when the
        // vector grows, because only the unique_ptr moves.
        Made.push_back(std::make_unique<CFakeForm>(kind, Type));
        CFakeForm* form = Made.back().get();
        // Copied when the form is made, so a later change of InitResult affects only forms made
        // from then on.
        form->LoadResult = InitResult;
        form->ImageWidth = 320;
        form->ImageHeight = 160;
        Area.Forms.insert(Area.Forms.begin(), form);
        return form;
    }
    void ShowForm(IRQDocumentForm* form) override { Shown.push_back(form); }
    // Null until the first form has been made, so tests check the returned form before they read
    // the log through this.
    CFakeForm* Last() const { return Made.empty() ? nullptr : Made.back().get(); }

    CFakeArea& Area;
    TRQImageType Type = rqitPanorama;
    bool InitResult = true;
    bool Throw = false;
    std::vector<std::unique_ptr<CFakeForm>> Made;
    std::vector<TRQFormKind> Kinds;
    std::vector<IRQDocumentForm*> Shown;
};

// A series of one image; grouped when a group GUID is given.
CSafePtr<CImageSeries> MakeSeries(const std::string& group = std::string(), int source = rqcsDatabase)
{
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid()));
    CSafePtr<CImage> image(new CImage(16, 8, 8, 1, 1, 0));
    series->AddImage(image);
    if (!group.empty()) {
        SetImageGroup(series->GetImageInfo(0), group, 0, 2);
    }
    // The source arrives as a plain int so that tests can pass a bare number such as 3, hence the
    // cast.
    SetSeriesReceivedFrom(series->GetInfo(), static_cast<TRQCaptureSource>(source));
    return series;
}

// Keeps the series reachable, so a test can read the flags that the manager set on it after the
// call.
class CView : public IRQImageViewSource {
public:
    explicit CView(CSafePtr<CImageSeries> series) : Series(std::move(series)) {}
    CSafePtr<CImageSeries> GetImageSeries() const override { return Series; }
    CSafePtr<CImageSeries> Series;
};

struct FormCreationFixture {
    FormCreationFixture()
    {
        // A value that is easy to spot in the form logs, where it appears as "SetActiveTool(6)".
        manager.OnGetActiveTool = [] { return 6; };
        manager.OnNotice = [this](const std::string& text) { notices.push_back(text); };
        manager.OnLockSeries = [this](bool& result, const CSafePtr<CImageSeries>&) {
            // Counts requests, whether granted or refused; lockAnswer alone decides the result.
            ++locks;
            result = lockAnswer;
        };
        manager.OnUnlockSeries = [this](const CSafePtr<CImageSeries>&) { ++unlocks; };
        manager.OnRegisterNewSeries = [this](const CSafePtr<CImageSeries>&) { ++registered; };
        // Every stored series belongs to a study unless the test says not.
        manager.OnGetStudy = [this](const std::string& guid, CSafePtr<CStudy>& found) {
            studyQuestions.push_back(guid);
            // Leaving found empty is the answer for a study that does not exist, and the question
            // is recorded either way.
            if (studyFound) {
                found = CSafePtr<CStudy>(new CStudy());
            }
        };
        manager.OnError = [this](TRQError& error) {
            // The function name is kept in front of the message, because several creation paths
            // share the same wording.
            errors.push_back(error.ErrorMessage.Function + ": " + error.ErrorMessage.Message);
        };
    }
    CFakeArea area;
    CFakeMetrics metrics;
    CMakingFactory factory{area};
    // Takes the addresses of the area, factory and metrics, so those members are declared above it
    // and are destroyed after it.
    TRQFormManager manager{&area, &factory, &metrics};
    std::vector<std::string> notices;
    std::vector<std::string> studyQuestions;
    std::vector<std::string> errors;
    int locks = 0, unlocks = 0, registered = 0;
    bool lockAnswer = true;
    bool studyFound = true;
};

// Tells which series were asked to be read ahead, and how many forms the
// factory had made by then.
class CAheadDatabase : public TRQLiteDatabase {
public:
    explicit CAheadDatabase(const CMakingFactory& factory) : Factory(factory) {}
    void ReadAheadSeries(const std::vector<std::string>& guids) override
    {
        Asked.push_back(guids);
        // Stores the number of forms at the moment of the request. A later look at the factory
        // could not show whether reading ahead came before or after the form was made.
        FormsMade.push_back(Factory.Made.size());
    }
    const CMakingFactory& Factory;
    std::vector<std::vector<std::string>> Asked;
    std::vector<std::size_t> FormsMade;
};

bool Contains(const std::vector<std::string>& log, const std::string& entry)
{
    return std::find(log.begin(), log.end(), entry) != log.end();
}

}  // namespace

TEST(FormCreation, FindFormByGroupIgnoresLetterCase)
{
    FormCreationFixture f;
    CFakeForm plain, stack(rqfkImageStack);
    stack.GroupGuid = "{ABCDEF}";
    // The form without a group lies in front, so the search has to pass over it to reach the
    // stack.
    f.area.Forms = {&plain, &stack};
    EXPECT_EQ(f.manager.FindFormByGroup("{abcdef}"), &stack);
    EXPECT_EQ(f.manager.FindFormByGroup("{other}"), nullptr);
    EXPECT_EQ(f.manager.FindFormByGroup(""), nullptr);  // a form without a group never matches
}

TEST(FormCreation, NewStackFormsFollowTheGroupStep)
{
    struct Row {
        const char* name;
        bool grouped;
        bool existing;
        int existingMode;
        int stackMode;
        // Whether a new form is expected. A series joining an existing form gives a null result
        // too, so added tells that case from doing nothing.
        bool made;
        int mode;  // of the new form
        bool added;
    };
    const Row rows[] = {
        {"no group: no form", false, false, 0, 0, false, 0, false},
        {"group shown as a stack: the series joins it", true, true, 1, 0, false, 0, true},
        {"group form in view mode 0: new form in mode 0", true, true, 0, 1, true, 0, false},
        {"no group form: the manager's stack mode", true, false, 0, 1, true, 1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FormCreationFixture f;
        f.manager.StackImageViewMode = row.stackMode;
        CFakeForm existing(rqfkImageStack);
        existing.GroupGuid = "{G1}";
        existing.ViewMode = row.existingMode;
        if (row.existing) {
            f.area.Forms = {&existing};
        }
        // The series has "{g1}" and the form "{G1}", so joining also depends on a comparison that
        // ignores letter case.
        CSafePtr<CImageSeries> series = MakeSeries(row.grouped ? "{g1}" : "", rqcsImport);
        IRQDocumentForm* form = f.manager.CreateImageStackForm(false, series, CSafePtr<CStudy>(), CSafePtr<CPatient>());
        EXPECT_EQ(form != nullptr, row.made);
        EXPECT_EQ(Contains(existing.Log, "add-series"), row.added);
        if (row.made) {
            ASSERT_EQ(form, f.factory.Last());
            // In the third row the manager's mode is 1 but the group's existing form is in mode 0,
            // and 0 wins. In the last row no such form exists, so the manager's 1 is used.
            EXPECT_TRUE(Contains(f.factory.Last()->Log, "init-new:" + std::to_string(row.mode)));
        } else {
            EXPECT_TRUE(f.factory.Kinds.empty());
        }
    }
}

TEST(FormCreation, AStoredSeriesOfAGroupShownAsAStackOpensNoSecondForm)
{
    FormCreationFixture f;
    CFakeForm existing(rqfkImageStack);
    existing.GroupGuid = "{G1}";
    existing.ViewMode = 1;
    f.area.Forms = {&existing};
    bool readOnly = false;
    EXPECT_EQ(f.manager.CreateOpenedSeriesForm(rqfkImageStack, MakeSeries("{G1}"), readOnly), nullptr);
    // Unlike a new series, a stored one is not added to the form that already shows its group.
    EXPECT_FALSE(Contains(existing.Log, "add-series"));  // nothing changes
    // The check for an existing stack has to come before the lock; otherwise a lock would be held
    // for a series that gets no form.
    EXPECT_EQ(f.locks, 0);
    EXPECT_TRUE(f.factory.Kinds.empty());

    // Beside a group form in view mode 0 it opens, in view mode 0.
    existing.ViewMode = 0;
    // Set to the other mode, so the 0 expected below can only come from the existing form.
    f.manager.StackImageViewMode = 1;
    IRQDocumentForm* form = f.manager.CreateOpenedSeriesForm(rqfkImageStack, MakeSeries("{G1}"), readOnly);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(Contains(f.factory.Last()->Log, "SetViewMode(0)"));
}

// A stored image opened: a warning its load gives about the file waits
// until the window is placed, shown and given the active tool.
TEST(FormCreation, AnOpenedImageHoldsItsFileWarningsUntilItsWindowIsMade)
{
    FormCreationFixture f;
    bool readOnly = false;
    IRQDocumentForm* form = f.manager.CreateOpenedSeriesForm(rqfkImage, MakeSeries("{G2}"), readOnly);
    ASSERT_NE(form, nullptr);
    const std::vector<std::string>& log = f.factory.Last()->Log;
    // Gives the position of an entry in the log, or the log's length when it is absent. A missing
    // entry would count as late, hence the separate comparisons with end.
    const auto at = [&](const std::string& entry) { return std::find(log.begin(), log.end(), entry) - log.begin(); };
    const long end = static_cast<long>(log.size());
    EXPECT_LT(at("HoldDamageReports(1)"), at("load"));
    EXPECT_LT(at("load"), end);
    // Reports are released only after the tool has been set, the last of the steps that make the
    // window ready.
    EXPECT_LT(at("SetActiveTool(6)"), at("HoldDamageReports(0)"));
    EXPECT_LT(at("HoldDamageReports(0)"), end);
    EXPECT_EQ(f.factory.Shown, std::vector<IRQDocumentForm*>{form});
}

TEST(FormCreation, AStoredSeriesWhoseStudyIsNotFoundOpensNoForm)
{
    struct Row {
        TRQFormKind kind;
        // Each kind has its own creation function, named at the start of the text, so the row also
        // proves that the kind was sent down the right path.
        const char* error;
    };
    const Row rows[] = {
        {rqfkImage, "CreateOpenedImageForm: Image cannot be opened. Study could not be found."},
        {rqfkImageStack, "CreateOpenedImageStackForm: Image cannot be opened. Study could not be found."},
        {rqfkProjSeries, "CreateOpenedProjSeriesForm: Series cannot be opened. Study could not be found."},
        {rqfkRecoSeries, "CreateOpenedRecoSeriesForm: Series cannot be opened. Study could not be found."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        // A callback that finds nothing and a callback that is not assigned must end in the same
        // error.
        for (const bool wired : {true, false}) {
            FormCreationFixture f;
            f.studyFound = false;
            if (!wired) {
                f.manager.OnGetStudy = nullptr;  // nobody to answer: no study either
            }
            int acknowledged = 0;
            f.manager.OnAcknowledgeRecoSeries = [&](const CSafePtr<CImageSeries>&) { ++acknowledged; };
            // Only the stack kind gets a group, so that the missing study, and not a missing
            // group, is what stops it.
            CSafePtr<CImageSeries> series = MakeSeries(row.kind == rqfkImageStack ? "{G1}" : "");
            series->SetInfoValue("study_guid", "{S7}");
            // Starts true, so the check below proves that the call resets the flag even when it
            // opens nothing.
            bool readOnly = true;
            EXPECT_EQ(f.manager.CreateOpenedSeriesForm(row.kind, series, readOnly), nullptr);
            EXPECT_FALSE(readOnly);
            EXPECT_EQ(f.errors, std::vector<std::string>{row.error});
            // With the callback in place, the GUID stored in the series is passed on once; without
            // it no question can be recorded.
            EXPECT_EQ(f.studyQuestions, wired ? std::vector<std::string>{"{S7}"} : std::vector<std::string>{});
            // Nothing else happened: no lock, no acknowledgement, no form.
            EXPECT_EQ(f.locks, 0);
            EXPECT_EQ(acknowledged, 0);
            EXPECT_TRUE(f.factory.Kinds.empty());
            EXPECT_TRUE(f.notices.empty());
        }
        // Found, it opens.
        FormCreationFixture f;
        // No study GUID is set this time, yet the study is still asked for once, and the fixture
        // answers any GUID.
        CSafePtr<CImageSeries> series = MakeSeries(row.kind == rqfkImageStack ? "{G1}" : "");
        bool readOnly = true;
        EXPECT_NE(f.manager.CreateOpenedSeriesForm(row.kind, series, readOnly), nullptr);
        EXPECT_TRUE(f.errors.empty());
        EXPECT_EQ(f.studyQuestions.size(), 1u);
    }
}

TEST(FormCreation, NewSingleImageFormRunsItsStepsInOrder)
{
    FormCreationFixture f;
    CSafePtr<CImageSeries> series = MakeSeries("", 3);  // from a capture device
    // Set by hand because no lock is requested for this series. The flag is what brings up the
    // read-only notice.
    SetSeriesReadOnly(series->GetInfo(), true);
    IRQDocumentForm* form = f.manager.CreateImageForm(true, series, CSafePtr<CStudy>(), CSafePtr<CPatient>());
    ASSERT_NE(form, nullptr);
    CFakeForm* made = f.factory.Last();
    // A captured series asks the database for no lock and keeps its flag,
    // so the notice is shown.
    EXPECT_EQ(f.locks, 0);
    EXPECT_EQ(f.registered, 1);
    EXPECT_EQ(made->BoundTo, &f.manager);  // the manager answers the form's events
    EXPECT_EQ(f.notices, std::vector<std::string>{"Image has been locked and will be opened in read-only mode."});
    auto at = [&](const std::string& entry) {
        return std::find(made->Log.begin(), made->Log.end(), entry) - made->Log.begin();
    };
    EXPECT_LT(at("unit"), at("init-new:0"));  // options before the start of a single image
    EXPECT_LT(at("init-new:0"), at("SetActiveTool(6)"));
    // Automatic operations come last of these three, after the start and the tool, and are applied
    // here because the first argument is true.
    EXPECT_LT(at("SetActiveTool(6)"), at("ApplyAutoOperations(0)"));
    // A warning about the file waits until the window is placed and shown.
    EXPECT_LT(at("HoldDamageReports(1)"), at("init-new:0"));
    EXPECT_LT(at("SetActiveTool(6)"), at("HoldDamageReports(0)"));
    EXPECT_LT(at("HoldDamageReports(0)"), static_cast<long>(made->Log.size()));
    EXPECT_EQ(f.factory.Shown, std::vector<IRQDocumentForm*>{form});
    EXPECT_EQ(made->Zoom, 25);  // placed as a panorama

    // Without the request no automatic operations; without the flag no notice.
    FormCreationFixture g;
    ASSERT_NE(g.manager.CreateImageForm(false, MakeSeries("", 3), CSafePtr<CStudy>(), CSafePtr<CPatient>()), nullptr);
    EXPECT_FALSE(Contains(g.factory.Last()->Log, "ApplyAutoOperations(0)"));
    EXPECT_TRUE(g.notices.empty());
}

TEST(FormCreation, AStackTakesTheOptionsAfterItsStart)
{
    FormCreationFixture f;
    ASSERT_NE(f.manager.CreateImageStackForm(false, MakeSeries("{G}", 3), CSafePtr<CStudy>(), CSafePtr<CPatient>()),
              nullptr);
    const std::vector<std::string>& log = f.factory.Last()->Log;
    auto at = [&](const std::string& entry) { return std::find(log.begin(), log.end(), entry) - log.begin(); };
    // The reverse of the single image form, where "unit" is logged before "init-new:0". Moving the
    // options into a step shared by both kinds would break one of the two tests.
    EXPECT_LT(at("init-new:0"), at("unit"));
}

TEST(FormCreation, AFormThatFailsToStartIsClosedAndItsLockGivenBack)
{
    FormCreationFixture f;
    // The factory still delivers a form, but that form reports failure when it is started, so
    // there is both a form and a lock to clean up.
    f.factory.InitResult = false;
    CView view(MakeSeries());
    EXPECT_EQ(f.manager.CreateImageFormFromView(&view, false, CSafePtr<CStudy>(), CSafePtr<CPatient>()), nullptr);
    EXPECT_EQ(f.locks, 1);
    // One lock was granted and one is given back. Without the release, the series would stay
    // locked with no form using it.
    EXPECT_EQ(f.unlocks, 1);
    EXPECT_TRUE(f.factory.Last()->Closed);
    // Showing comes after a successful start, so a failed form is closed without ever having been
    // passed to ShowForm.
    EXPECT_TRUE(f.factory.Shown.empty());

    // A form that cannot be made leaves nothing and reports nothing.
    FormCreationFixture g;
    g.factory.Throw = true;
    std::vector<std::string> errors;
    g.manager.OnError = [&](TRQError& error) { errors.push_back(error.ErrorMessage.Message); };
    CView other(MakeSeries());
    EXPECT_EQ(g.manager.CreateImageFormFromView(&other, false, CSafePtr<CStudy>(), CSafePtr<CPatient>()), nullptr);
    // The lock was taken before the factory threw, so it has to be released although there is no
    // form to close.
    EXPECT_EQ(g.unlocks, 1);
    EXPECT_TRUE(errors.empty());
}

TEST(FormCreation, FormsFromAViewLockTheViewsSeriesAndPassLinkedToThePlacement)
{
    FormCreationFixture f;
    f.factory.Type = rqitIntra;
    // Together with the intraoral type and the true passed as the second argument, this leads to
    // zoom 75; the panorama in the other tests gets 25.
    f.manager.OpenFMSIntraInLargeSize = true;
    // A refused lock does not stop the form from opening; it only marks the series as read-only.
    f.lockAnswer = false;
    CView view(MakeSeries());
    IRQDocumentForm* form = f.manager.CreateImageFormFromView(&view, true, CSafePtr<CStudy>(), CSafePtr<CPatient>());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(f.locks, 1);
    EXPECT_TRUE(IsSeriesReadOnly(view.Series->GetInfo()));  // the lock was refused
    EXPECT_EQ(f.factory.Last()->Zoom, 75);                  // the large column of the intraoral table
    EXPECT_TRUE(f.notices.empty());                         // no notice from a view
    EXPECT_TRUE(Contains(f.factory.Last()->Log, "SetActiveTool(6)"));

    // A stack from a view needs a grouped first image; else no lock, no form.
    CView ungrouped(MakeSeries());
    EXPECT_EQ(f.manager.CreateImageStackFormFromView(&ungrouped, CSafePtr<CStudy>(), CSafePtr<CPatient>()), nullptr);
    // Still the one lock of the first form: the group is checked before a lock is requested.
    EXPECT_EQ(f.locks, 1);
    CView grouped(MakeSeries("{G}"));
    EXPECT_NE(f.manager.CreateImageStackFormFromView(&grouped, CSafePtr<CStudy>(), CSafePtr<CPatient>()), nullptr);
    EXPECT_EQ(f.locks, 2);
    // A missing view gives no form and must not be dereferenced.
    EXPECT_EQ(f.manager.CreateImageFormFromView(nullptr, false, CSafePtr<CStudy>(), CSafePtr<CPatient>()), nullptr);
}

TEST(FormCreation, AStoredFullMouthSeriesOpensWithItsStudyAndLock)
{
    FormCreationFixture f;
    f.manager.TemplateSettingsPath = "Settings\\TemplateSelectDialog\\";
    CSafePtr<CStudy> study(new CStudy());
    std::vector<std::string> asked;
    // Replaces the fixture's answer, so that one GUID finds the study and another comes back
    // empty.
    f.manager.OnGetStudy = [&](const std::string& guid, CSafePtr<CStudy>& found) {
        asked.push_back(guid);
        if (guid == "{S1}") {
            found = study;
        }
    };
    bool lock = true;
    int fmsUnlocks = 0;
    f.manager.OnLockFMS = [&](bool& result, const CSafePtr<CFMSeries>&) { result = lock; };
    f.manager.OnUnlockFMS = [&](const CSafePtr<CFMSeries>&) { ++fmsUnlocks; };
    CSafePtr<CFMSeries> fms(new CFMSeries());
    fms->SetValue("study_guid", "{S1}");
    // Three slots, the second without a series.
    tXmlTreeNodePtr& templ = fms->GetXmlPtr()->GetOrAddChild("full_mouth_series_template");
    templ->GetChildAt(templ->AppendChild("slot_count", true))->SetText("3");
    for (const char* guid : {"{A}", "", "{C}"}) {
        tXmlTreeNodePtr slot(new CXmlTreeNode("slot"));
        // Read before the slot is appended, when slot_count is already a child. In an otherwise
        // empty template the three slots therefore get 1, 2 and 3.
        slot->AttributeValueRef("index") = std::to_string(templ->GetChildCount());
        // The second slot gets no guid node at all, so the manager has to cope with a slot that
        // lacks it.
        if (*guid)
            slot->GetChildAt(slot->AppendChild("guid", true))->SetText(guid);
        templ->AppendNode(slot);
    }
    CAheadDatabase database(f.factory);
    f.manager.Requests.GetDatabase = [&database]() -> TRQDatabaseInterface* { return &database; };

    IRQDocumentForm* form = f.manager.CreateOpenedFMSForm(fms, CSafePtr<CPatient>());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(asked, std::vector<std::string>{"{S1}"});
    // The slots' files are asked for before the window is made, in slot
    // order, so that they are read while it is made.
    ASSERT_EQ(database.Asked.size(), 1u);
    // The slot without a series is left out instead of being passed as an empty string, and both
    // others go in a single request.
    EXPECT_EQ(database.Asked[0], (std::vector<std::string>{"{A}", "{C}"}));
    EXPECT_EQ(database.FormsMade[0], 0u);
    // The entry joins both outcomes: the lock was granted, so the form may write, and the study
    // was found.
    EXPECT_TRUE(Contains(f.factory.Last()->Log, "load-fms:writable:study"));
    EXPECT_TRUE(Contains(f.factory.Last()->Log, "template-path:Settings\\TemplateSelectDialog\\"));
    EXPECT_FALSE(Contains(f.factory.Last()->Log, "SetActiveTool(6)"));  // full-mouth series get no tool
    EXPECT_EQ(f.factory.Last()->Bounds, (CFakeForm::Rect{0, 0, 1000, 700}));
    // Placed before its series is loaded, so that the slots are laid out
    // and zoomed once, at the window's own size.
    EXPECT_EQ(f.factory.Last()->BoundsAtLoad, (CFakeForm::Rect{0, 0, 1000, 700}));

    // An unknown study is passed on empty; a refused lock opens read-only.
    fms->SetValue("study_guid", "{S2}");
    lock = false;
    ASSERT_NE(f.manager.CreateOpenedFMSForm(fms, CSafePtr<CPatient>()), nullptr);
    EXPECT_TRUE(Contains(f.factory.Last()->Log, "load-fms:read-only:no-study"));

    // A series that cannot be loaded closes the form and gives the lock back.
    lock = true;
    // Applies to the form made by the next call; the two forms opened before keep their result.
    f.factory.InitResult = false;
    EXPECT_EQ(f.manager.CreateOpenedFMSForm(fms, CSafePtr<CPatient>()), nullptr);
    EXPECT_TRUE(f.factory.Last()->Closed);
    // Three opens but one unlock: the first form keeps its granted lock, the second had its lock
    // refused, and only the failed third gives one back.
    EXPECT_EQ(fmsUnlocks, 1);
}

TEST(FormCreation, AFullMouthSeriesWhoseFormCannotBeMadeIsReportedAndUnlocked)
{
    FormCreationFixture f;
    std::vector<std::string> errors;
    // Same shape of text as in the fixture, collected in a local list for this test.
    f.manager.OnError = [&](TRQError& error) { errors.push_back(error.ErrorMessage.Function + ": " + error.ErrorMessage.Message); };
    int fmsUnlocks = 0;
    f.manager.OnLockFMS = [&](bool& result, const CSafePtr<CFMSeries>&) { result = true; };
    f.manager.OnUnlockFMS = [&](const CSafePtr<CFMSeries>&) { ++fmsUnlocks; };
    f.factory.Throw = true;
    CSafePtr<CFMSeries> fms(new CFMSeries());
    EXPECT_EQ(f.manager.CreateOpenedFMSForm(fms, CSafePtr<CPatient>()), nullptr);
    // A form that cannot be made is reported on this path, whereas the single image form from a
    // view fails silently.
    EXPECT_EQ(errors, std::vector<std::string>{"CreateOpenedFMSForm: The form could not be created."});
    // The lock comes before the factory call, so the exception path has to release it as well.
    EXPECT_EQ(fmsUnlocks, 1);
}

TEST(FormCreation, ASmallImageGetsAtLeastTheFormsMinimumSize)
{
    FormCreationFixture f;
    struct Row {
        const char* name;
        TRQFormSize minimum;
        int areaWidth, areaHeight;
        // Each side is first raised to the minimum and then cut to the area. In the last row the
        // width goes from 80 to 300 to 250, and the height from 40 to 200 to 150.
        CFakeForm::Rect expected;
    };
    // 320 x 160 at 25 % is 80 x 40.
    const Row rows[] = {
        {"no minimum: the size for the zoom", {0, 0}, 1000, 700, {0, 0, 80, 40}},
        {"grown to the minimum", {300, 200}, 1000, 700, {0, 0, 300, 200}},
        {"the minimum as far as the area holds it", {300, 200}, 250, 150, {0, 0, 250, 150}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CFakeForm form(rqfkImage, rqitPanorama);
        form.ImageWidth = 320;
        form.ImageHeight = 160;
        form.Minimum = row.minimum;
        f.area.Width = row.areaWidth;
        f.area.Height = row.areaHeight;
        // One manager serves all rows and remembers a cascade position for each group. Setting it
        // back makes each row start at 0, 0, as the expected rectangles assume.
        f.manager.CascadePosition[TRQFormManager::pgPanorama] = {0, 0};
        f.manager.PlaceForm(&form, false);
        EXPECT_EQ(form.Bounds, row.expected);
        EXPECT_EQ(form.Zoom, 25);  // the panorama zoom is kept
    }
}

}  // namespace form_creation_test
