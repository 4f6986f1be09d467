// The form manager's answers to the forms' series, study and linked-form
// requests, over fake forms and a recording folder database.

#include "shell/RQFormManager.h"

#include "database/FMSeries.h"
#include "database/Patient.h"
#include "database/RQLiteDatabase.h"
#include "database/Study.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/ImageGeometry.h"
#include "metadata/ImageInfo.h"
#include "metadata/TempData.h"

#include "ShellFakes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>

namespace series_requests_test {

namespace {

// A form that keeps links and answers the lookups among the open forms.
class CRequestForm : public CFakeForm {
public:
    using CFakeForm::CFakeForm;
    // Links are kept one way and in call order, without removing duplicates, so a test can compare
    // the whole list and notice a form that was linked twice.
    void LinkForm(IRQDocumentForm* form) override { Links.push_back(form); }
    bool IsLinkedTo(const IRQDocumentForm* form) const override
    {
        return std::find(Links.begin(), Links.end(), form) != Links.end();
    }
    // Forms record into a list shared by the whole fixture, so the order across forms can be
    // checked. A form whose Fronts is null stays silent.
    void BringToFront() override
    {
        if (Fronts) {
            Fronts->push_back(Name);
        }
    }
    bool ContainsSeries(const std::string& guid) const override
    {
        return std::find(Contained.begin(), Contained.end(), guid) != Contained.end();
    }
    // On a miss flags keeps its old value, so the manager cannot count on a form to clear it.
    bool GetImagePresence(const std::string& guid, std::string& flags) const override
    {
        auto it = Presence.find(guid);
        if (it == Presence.end()) {
            return false;
        }
        flags = it->second;
        return true;
    }
    // Success depends on ShowsItem alone. A form that shows the item but has no Series set answers
    // true with a null series.
    bool FindSeries(const std::string& guid, CSafePtr<CImageSeries>& series) const override
    {
        if (!ShowsItem(guid)) {
            return false;
        }
        series = Series;
        return true;
    }
    // The options go into the log as a number, which lets a test check not just that a save was
    // asked for but also how: options of 1 give "save:1".
    bool SaveImages(unsigned options) override
    {
        Log.push_back("save:" + std::to_string(options));
        return true;
    }
    // Both the group and the index must match exactly. The fixed position 4 differs from the
    // caller's starting value, so seeing it proves that this form answered. The image and study
    // arguments are left untouched.
    bool FindGroupImage(const std::string& group, int index, int& position, CSafePtr<CImage>&,
                        CSafePtr<CImageSeries>& series, CSafePtr<CStudy>&) const override
    {
        if (group != GroupGuid || index != GroupIndex) {
            return false;
        }
        position = 4;
        series = Series;
        return true;
    }
    CSafePtr<CFMSeries> GetFullMouthSeries() const override { return FullMouth; }

    std::string Name;
    std::vector<IRQDocumentForm*> Links;
    // Not owned. The fixture's Add points it at the shared list, while forms made by the factory
    // keep null.
    std::vector<std::string>* Fronts = nullptr;
    std::vector<std::string> Contained;
    std::map<std::string, std::string> Presence;
    CSafePtr<CImageSeries> Series;
    int GroupIndex = 0;
    CSafePtr<CFMSeries> FullMouth;
};

// Makes forms on the manager's request and keeps them alive in Made, since the area holds only raw
// pointers to them.
class CRequestFactory : public IRQDocumentFormFactory {
public:
    explicit CRequestFactory(CFakeArea& area) : Area(area) {}
    // A new form goes to the head of the area's list, ahead of the forms a test added earlier, so
    // a search in list order meets it first. Its Fronts stays null, so raising it leaves no trace
    // in the fixture's fronts list.
    IRQDocumentForm* CreateForm(TRQFormKind kind) override
    {
        Made.push_back(std::make_unique<CRequestForm>(kind));
        Made.back()->Name = "new";
        Area.Forms.insert(Area.Forms.begin(), Made.back().get());
        return Made.back().get();
    }
    void ShowForm(IRQDocumentForm*) override {}
    CFakeArea& Area;
    std::vector<std::unique_ptr<CRequestForm>> Made;
};

// A series whose image reading fails.
class CUnreadableSeries : public CImageSeries {
public:
    // One image is added so that the series is not empty and a caller going through its images
    // reaches the throwing GetImage.
    CUnreadableSeries() : CImageSeries(CGuid()) { AddImage(CSafePtr<CImage>(new CImage(2, 2, 8, 1, 1, 0))); }
    CSafePtr<CImage> GetImage(unsigned) override { throw std::runtime_error("unreadable"); }
};

// The folder database with series records of our choosing and recorded calls.
class CSeriesDatabase : public TRQLiteDatabase {
public:
    // This lookup is not recorded in Calls, so the expected call lists contain just what follows
    // it. The stored object itself is handed out, which is why tests can compare pointers and read
    // the flags the manager set on it.
    bool GetSeriesByGuid(std::string guid, CSafePtr<CImageSeries>& series) override
    {
        auto it = Known.find(guid);
        if (it == Known.end()) {
            return false;
        }
        series = it->second;
        return true;
    }
    // The type is logged but does not filter, and the patient is ignored. The caller gets the
    // whole of Panoramas in insertion order and has to pick the matching group and index itself.
    bool GetSeries(std::string type, std::list<CSafePtr<CImageSeries>>& list, CSafePtr<CPatient>) override
    {
        Calls.push_back("GetSeries:" + type);
        list.assign(Panoramas.begin(), Panoramas.end());
        return true;
    }
    bool RefreshSeries(CSafePtr<CImageSeries>) override { return Record("RefreshSeries"); }
    bool TransferSeries(CSafePtr<CImageSeries>, CSafePtr<CStudy>) override { return Record("TransferSeries"); }
    bool TransferFMS(CSafePtr<CFMSeries>, CSafePtr<CStudy>) override { return Record("TransferFMS"); }
    // Decides between update and insert when a full-mouth series is saved. It is not logged, so
    // Calls shows just the branch taken.
    bool IsDatabaseObject(CSafePtr<CFMSeries>) override { return Stored; }
    bool UpdateFMS(CSafePtr<CFMSeries>) override { return Record("UpdateFMS"); }
    bool InsertFMS(CSafePtr<CFMSeries>&, CSafePtr<CStudy>) override { return Record("InsertFMS"); }
    bool UpdateSeries(CSafePtr<CImageSeries>) override { return Record("UpdateSeries"); }
    // The number is derived from the index, so index 3 gives 30 and proves that the index was
    // passed on. It is set even when Answer is false.
    bool GetImageIdentication(int index, int& identification, CSafePtr<CImageSeries>) override
    {
        identification = index * 10;
        return Record("GetImageIdentication");
    }
    // The call is logged before the shared Answer is returned, so a refused call still appears in
    // Calls.
    bool Record(const std::string& call)
    {
        Calls.push_back(call);
        return Answer;
    }
    std::map<std::string, CSafePtr<CImageSeries>> Known;
    std::vector<CSafePtr<CImageSeries>> Panoramas;
    std::vector<std::string> Calls;
    bool Answer = true;
    bool Stored = false;
};

// Each image gets its own info record, which tests then mark by position through GetImageInfo. The
// default of one image is what CView needs, as it reads image 0.
CSafePtr<CImageSeries> MakeSeries(int images = 1)
{
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid()));
    for (int i = 0; i < images; ++i) {
        series->AddImage(CSafePtr<CImage>(new CImage(4, 4, 8, 1, 1, 0)));
    }
    return series;
}

std::string SeriesGuidText(const CSafePtr<CImageSeries>& series) { return series->GetGuid().GetString(); }

// The view a form would open an image from. The series must be non-null and hold at least one
// image, because GetViewImage reads index 0 without checking.
class CView : public IRQImageViewSource {
public:
    explicit CView(CSafePtr<CImageSeries> series) : Series(std::move(series)) {}
    CSafePtr<CImageSeries> GetImageSeries() const override { return Series; }
    CSafePtr<CImage> GetViewImage() const override { return Series->GetImage(0); }
    CSafePtr<CImageSeries> Series;
};

// One link of an owner chain. A link with Form left null is a plain component, so whoever looks
// for the form has to go on to its Owner.
struct COwned : IRQOwnedComponent {
    const IRQOwnedComponent* Owner = nullptr;
    IRQDocumentForm* Form = nullptr;
    const IRQOwnedComponent* GetOwner() const override { return Owner; }
    IRQDocumentForm* AsDocumentForm() const override { return Form; }
};

// Its own owner is null, so the dragged form can be reached only by starting from Control.
struct CCarrier : IRQControlDragObject {
    const IRQOwnedComponent* Control = nullptr;
    const IRQOwnedComponent* GetOwner() const override { return nullptr; }
    const IRQOwnedComponent* GetControl() const override { return Control; }
};

struct SeriesRequestsFixture {
    // The hooks capture this, so a fixture must stay where it was built; the tests create it as a
    // local and do not copy it. They are set in the body because state and database are declared
    // after manager and exist only by then.
    SeriesRequestsFixture()
    {
        manager.State = &state;
        manager.Requests.GetDatabase = [this]() -> TRQDatabaseInterface* { return &database; };
        manager.Requests.GetActivePatient = [this] { return active; };
        // An unknown guid returns false and leaves study as it was, so clearing an old study is up
        // to the manager.
        manager.Requests.GetManagedStudy = [this](const std::string& guid, CSafePtr<CStudy>& study) {
            auto it = studies.find(guid);
            if (it == studies.end()) {
                return false;
            }
            study = it->second;
            return true;
        };
        // Without a default study the caller's pointer becomes null and the answer is false.
        manager.Requests.GetDefaultStudy = [this](CSafePtr<CStudy>& study) {
            study = defaultStudy;
            return defaultStudy.Get() != nullptr;
        };
        manager.Requests.UpdateStudyStatus = [this](const std::string& guid) { log.push_back("status:" + guid); };
        manager.Requests.UpdatePatientHasImages = [this] { log.push_back("has-images"); };
        manager.Requests.UpdateStudyDate = [this](const CSafePtr<CImageSeries>&, const CSafePtr<CStudy>&) {
            log.push_back("study-date");
        };
        manager.Requests.UnlockSeries = [this](const CSafePtr<CImageSeries>& series) {
            log.push_back("unlock:" + SeriesGuidText(series));
            return true;
        };
        // The attempt is logged whether or not it succeeds, so the log counts lock requests while
        // lockAnswer decides their outcome.
        manager.OnLockSeries = [this](bool& result, const CSafePtr<CImageSeries>& series) {
            log.push_back("lock:" + SeriesGuidText(series));
            result = lockAnswer;
        };
        active = CSafePtr<CPatient>(new CPatient());
    }
    // Forms join the area in call order, which the lookup tests rely on. The returned pointer
    // stays valid when more forms are added, because the vector moves the unique_ptr and not the
    // form.
    CRequestForm* Add(TRQFormKind kind, const std::string& name)
    {
        forms.push_back(std::make_unique<CRequestForm>(kind));
        forms.back()->Name = name;
        forms.back()->Fronts = &fronts;
        area.Forms.push_back(forms.back().get());
        return forms.back().get();
    }
    // The area comes before the factory and the manager because both are built with a reference or
    // pointer to it.
    CFakeArea area;
    CFakeMetrics metrics;
    CRequestFactory factory{area};
    TRQFormManager manager{&area, &factory, &metrics};
    TRQState state;
    CSeriesDatabase database;
    CSafePtr<CPatient> active;
    std::map<std::string, CSafePtr<CStudy>> studies;
    CSafePtr<CStudy> defaultStudy;
    std::vector<std::unique_ptr<CRequestForm>> forms;
    std::vector<std::string> log, fronts;
    bool lockAnswer = true;
};

}  // namespace

TEST(SeriesRequests, ADatabaseSeriesComesBackSavedAndReadOnlyUnlessLockedHere)
{
    // Without a lock request the series is read-only and no lock is tried. A refused lock also
    // leaves it read-only, but with one attempt logged. Only a granted lock makes it writable.
    struct Case {
        bool lock;
        bool lockAnswer;
        bool readOnly;
        int locks;
    } cases[] = {{false, true, true, 0}, {true, false, true, 1}, {true, true, false, 1}};
    for (const Case& c : cases) {
        SeriesRequestsFixture f;
        CSafePtr<CImageSeries> stored = MakeSeries();
        f.database.Known[SeriesGuidText(stored)] = stored;
        f.lockAnswer = c.lockAnswer;
        CSafePtr<CImageSeries> series;
        bool found = false;
        f.manager.FormGetSeries(nullptr, SeriesGuidText(stored), found, c.lock, series);
        ASSERT_TRUE(found);
        EXPECT_EQ(series.Get(), stored.Get());
        EXPECT_EQ(GetSeriesReceivedFrom(series->GetInfo()), rqcsDatabase);
        EXPECT_EQ(GetSeriesSaveStatus(series->GetInfo()), rqsvSaved);
        EXPECT_EQ(IsSeriesReadOnly(series->GetInfo()), c.readOnly);
        EXPECT_EQ(static_cast<int>(f.log.size()), c.locks);
        // Exactly one refresh is expected in all three cases, whatever the lock's outcome.
        EXPECT_EQ(f.database.Calls, std::vector<std::string>({"RefreshSeries"}));
    }
    SeriesRequestsFixture f;
    CSafePtr<CImageSeries> series;
    // Starts as true so that the false below must have been written by the manager. A lock is
    // requested here too, yet the log stays empty: a series that is not found is not locked.
    bool found = true;
    f.manager.FormGetSeries(nullptr, "unknown", found, true, series);
    EXPECT_FALSE(found);
    EXPECT_TRUE(f.log.empty());
}

TEST(SeriesRequests, ANewSeriesOpensInAStackFormOnlyWhenItIsAGroupedPanorama)
{
    for (bool grouped : {false, true}) {
        SeriesRequestsFixture f;
        CSafePtr<CImageSeries> series = MakeSeries();
        // The status update is expected for this guid although the study argument is null, so the
        // guid has to come from the series' own info.
        series->SetInfoValue("study_guid", "study-7");
        SetImageModality(series->GetImageInfo(0), rqitPanorama);
        // Both passes use a panorama, so the group is the only difference that can turn the image
        // form into a stack form.
        if (grouped) {
            SetImageGroup(series->GetImageInfo(0), "group-1", 0, 2);
        }
        bool opened = false;
        f.manager.FormOpenNewSeries(nullptr, opened, series, CSafePtr<CStudy>(), f.active);
        EXPECT_TRUE(opened);
        ASSERT_EQ(f.factory.Made.size(), 1u);
        EXPECT_EQ(f.factory.Made[0]->GetFormKind(), grouped ? rqfkImageStack : rqfkImage);
        EXPECT_EQ(f.factory.Made[0]->Repaints, 1);
        EXPECT_EQ(f.log, std::vector<std::string>({"status:study-7"}));
    }
}

TEST(SeriesRequests, ImagePresenceComesFromAFormFirstThenFromTheDatabase)
{
    SeriesRequestsFixture f;
    CSafePtr<CImageSeries> stored = MakeSeries(3);
    // Presence is one character per image. With the second of three images marked as non-existing,
    // the expected text is "101".
    SetNonExistingImage(stored->GetImageInfo(1), true);
    f.database.Known[SeriesGuidText(stored)] = stored;
    CSafePtr<CImageSeries> unreadable(new CUnreadableSeries());
    f.database.Known["unreadable"] = unreadable;

    bool found = false;
    std::string flags = "stale";
    f.manager.FormGetImagePresence(nullptr, SeriesGuidText(stored), found, flags);
    EXPECT_TRUE(found);
    EXPECT_EQ(flags, "101");

    // The exception from GetImage must not escape the manager. The series still counts as found,
    // and its single image is reported as "0".
    f.manager.FormGetImagePresence(nullptr, "unreadable", found, flags);
    EXPECT_TRUE(found);
    EXPECT_EQ(flags, "0");

    // flags still holds "0" from the previous call, so the empty text shows that the manager
    // clears it for an unknown series.
    f.manager.FormGetImagePresence(nullptr, "unknown", found, flags);
    EXPECT_FALSE(found);
    EXPECT_EQ(flags, "");

    // The database would still answer "101" for this guid. Getting "1" shows that an open form's
    // answer takes precedence.
    CRequestForm* form = f.Add(rqfkImage, "single");
    form->Presence[SeriesGuidText(stored)] = "1";
    f.manager.FormGetImagePresence(nullptr, SeriesGuidText(stored), found, flags);
    EXPECT_TRUE(found);
    EXPECT_EQ(flags, "1");
}

TEST(SeriesRequests, APatientStudyIsAnsweredOnlyForTheActivePatient)
{
    SeriesRequestsFixture f;
    CSafePtr<CStudy> held(new CStudy(f.active->GetGuid()));
    f.studies["held"] = held;
    f.defaultStudy = CSafePtr<CStudy>(new CStudy(f.active->GetGuid()));
    const std::string activeGuid = f.active->GetGuid().GetString();
    CSafePtr<CStudy> study;
    bool found = false;
    f.manager.FormGetPatientStudy(nullptr, activeGuid, found, study, "held");
    EXPECT_TRUE(found);
    EXPECT_EQ(study.Get(), held.Get());
    // An unknown study guid is no failure for the active patient: the default study is returned
    // and found stays true.
    f.manager.FormGetPatientStudy(nullptr, activeGuid, found, study, "missing");
    EXPECT_TRUE(found);
    EXPECT_EQ(study.Get(), f.defaultStudy.Get());
    // "held" does exist, but the patient guid is checked as well. study still points to the
    // default study here, so the null must be written by the manager.
    f.manager.FormGetPatientStudy(nullptr, "another-patient", found, study, "held");
    EXPECT_FALSE(found);
    EXPECT_EQ(study.Get(), nullptr);
}

TEST(SeriesRequests, AnImageDroppedOnAFullMouthSeriesOfItsPatientLinksAndCloses)
{
    SeriesRequestsFixture f;
    CRequestForm* fms = f.Add(rqfkFMS, "fms");
    fms->Patient = "patient-a";
    CRequestForm* image = f.Add(rqfkImage, "image");
    // The chain runs from the carrier's control to view, then to formPart, which names the image
    // form. The view itself names no form, so looking at the control alone would not find the
    // dragged image.
    COwned formPart;
    formPart.Form = image;
    COwned view;
    view.Owner = &formPart;
    CCarrier carrier;
    carrier.Control = &view;

    struct Case {
        const char* name;
        IRQDocumentForm* target;
        const char* imagePatient;
        bool accepted;
    } cases[] = {
        {"another patient", fms, "patient-b", false},
        {"not onto a full-mouth series", image, "patient-a", false},
        {"same patient", fms, "patient-a", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        image->Patient = c.imagePatient;
        // Starts as the opposite of the expected answer, so a manager that leaves it untouched
        // fails each case.
        bool accepted = !c.accepted;
        f.manager.FormCanDropImage(c.target, &carrier, accepted);
        EXPECT_EQ(accepted, c.accepted);
    }
    // Dropping has to check the patient by itself, without relying on an earlier FormCanDropImage:
    // for patient-b the image form stays open.
    image->Patient = "patient-b";
    f.manager.FormImageDropped(fms, &carrier);
    EXPECT_FALSE(image->Closed);
    image->Patient = "patient-a";
    f.manager.FormImageDropped(fms, &carrier);
    EXPECT_TRUE(image->Closed);
    // The link goes from the dropped image form to the full-mouth form, and it is made exactly
    // once.
    EXPECT_EQ(image->Links, std::vector<IRQDocumentForm*>({fms}));
}

TEST(SeriesRequests, AnImageOpenedFromAViewIsLinkedToEveryFormHoldingItsSeries)
{
    for (bool includeSender : {false, true}) {
        SeriesRequestsFixture f;
        CSafePtr<CImageSeries> series = MakeSeries();
        CRequestForm* sender = f.Add(rqfkFMS, "sender");
        CRequestForm* other = f.Add(rqfkFMS, "other");
        CRequestForm* unrelated = f.Add(rqfkImage, "unrelated");
        // Both full-mouth forms hold the series. The third form does not, but it is linked to the
        // sender, so it is expected to be raised and not linked to the new form.
        sender->Contained = {SeriesGuidText(series)};
        other->Contained = {SeriesGuidText(series)};
        unrelated->Links = {sender};
        CView view(series);
        bool opened = false;
        IRQDocumentForm* made = nullptr;
        f.manager.FormOpenImageInNewForm(sender, &view, opened, made, includeSender, CSafePtr<CStudy>(), f.active);
        ASSERT_TRUE(opened);
        ASSERT_EQ(f.factory.Made.size(), 1u);
        EXPECT_EQ(made, f.factory.Made[0].get());
        std::vector<IRQDocumentForm*> expected =
            includeSender ? std::vector<IRQDocumentForm*>{sender, other} : std::vector<IRQDocumentForm*>{other};
        // The comparison includes the order: links follow the area's list, with the sender before
        // the other form when it is included.
        EXPECT_EQ(f.factory.Made[0]->Links, expected);
        // The forms linked to the sender come to the front.
        EXPECT_EQ(f.fronts, std::vector<std::string>({"unrelated"}));
    }
    SeriesRequestsFixture f;
    // While all images are being saved, opening is refused before a form is created, so the
    // factory's list stays empty.
    f.state.SetSavingAllImages(true);
    CRequestForm* sender = f.Add(rqfkFMS, "sender");
    CView view(MakeSeries());
    bool opened = false;
    IRQDocumentForm* made = nullptr;
    f.manager.FormOpenImageInNewForm(sender, &view, opened, made, true, CSafePtr<CStudy>(), f.active);
    EXPECT_FALSE(opened);
    EXPECT_TRUE(f.factory.Made.empty());
}

TEST(SeriesRequests, LookupsAmongTheOpenFormsSkipTheSender)
{
    SeriesRequestsFixture f;
    CRequestForm* sender = f.Add(rqfkFMS, "sender");
    CRequestForm* fms = f.Add(rqfkFMS, "fms");
    CRequestForm* image = f.Add(rqfkImage, "image");
    CRequestForm* second = f.Add(rqfkImage, "second");
    // The sender shows the item as well, so a lookup that failed to skip it would answer with the
    // sender. The full-mouth form stands before both image forms, which tests that the kind of
    // form is checked and not just the order.
    sender->Items = {"shown"};
    fms->Items = {"in-slot", "shown"};
    image->Items = {"shown"};
    second->Items = {"shown"};
    image->Series = MakeSeries();

    struct Case {
        const char* guid;
        bool inImageForm;
        bool open;
    } cases[] = {{"SHOWN", true, true}, {"in-slot", false, true}, {"nowhere", false, false}};
    // "SHOWN" must match the lower-case item, so guids compare without regard to case. "in-slot"
    // is held by the full-mouth form alone, so it is open but not in an image form.
    for (const Case& c : cases) {
        bool inImageForm = !c.inImageForm, open = !c.open;
        f.manager.FormIsImageOpen(sender, c.guid, inImageForm, open);
        EXPECT_EQ(inImageForm, c.inImageForm) << c.guid;
        EXPECT_EQ(open, c.open) << c.guid;
    }

    // Saving skips full-mouth-series forms and forces the save.
    bool saved = false;
    f.manager.FormSaveImageForm(sender, "shown", saved);
    EXPECT_TRUE(saved);
    EXPECT_EQ(image->Log, std::vector<std::string>({"save:1"}));
    EXPECT_TRUE(second->Log.empty());
    // Only a full-mouth form shows this item, so nothing is saved, and saved has to change from
    // true back to false.
    f.manager.FormSaveImageForm(sender, "in-slot", saved);
    EXPECT_FALSE(saved);

    // The open series comes from the single-image form first, which then
    // links itself to the full-mouth-series form that asked.
    CSafePtr<CImageSeries> series;
    bool found = false;
    f.manager.FormGetOpenSeries(sender, "shown", found, series);
    EXPECT_TRUE(found);
    EXPECT_EQ(series.Get(), image->Series.Get());
    EXPECT_EQ(image->Links, std::vector<IRQDocumentForm*>({sender}));

    // Closing closes the first other single-image form showing the item.
    bool closed = false;
    f.manager.FormCloseImageForm(sender, "shown", closed);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(image->Closed);
    EXPECT_FALSE(second->Closed);
    // second still shows the item and could be closed, so its staying open shows that closing is
    // refused while all images are being saved.
    f.state.SetSavingAllImages(true);
    f.manager.FormCloseImageForm(sender, "shown", closed);
    EXPECT_FALSE(closed);
    EXPECT_FALSE(second->Closed);
}

TEST(SeriesRequests, AGroupImageIsFoundInAStackFormFirstWithoutLockingAnything)
{
    SeriesRequestsFixture f;
    CRequestForm* matrix = f.Add(rqfkImageStack, "matrix");
    // This form comes first and has the same group, but its GroupIndex keeps the default 0. A
    // request for index 1 is refused by its FindGroupImage and has to go on to the stack form.
    matrix->GroupGuid = "group";
    matrix->ViewMode = 2;
    CRequestForm* stack = f.Add(rqfkImageStack, "stack");
    stack->GroupGuid = "group";
    stack->GroupIndex = 1;
    stack->Series = MakeSeries();
    bool found = false;
    IRQDocumentForm* form = nullptr;
    int position = 0;
    CSafePtr<CImage> image;
    CSafePtr<CImageSeries> series;
    CSafePtr<CStudy> study;
    f.manager.FormFindGroupImage(nullptr, "group", found, form, position, image, series, study, 1);
    EXPECT_TRUE(found);
    EXPECT_EQ(form, stack);
    EXPECT_EQ(position, 4);
    EXPECT_EQ(series.Get(), stack->Series.Get());
    EXPECT_TRUE(f.log.empty());
    // An answer from an open form must end the search: no panoramas are fetched and no lock is
    // tried.
    EXPECT_TRUE(f.database.Calls.empty());
}

TEST(SeriesRequests, OfSeveralDatabaseMatchesOfAGroupImageOnlyTheAnswerIsLocked)
{
    SeriesRequestsFixture f;
    // Adds a one-image panorama to the database in call order and ties it to a study by guid. That
    // order matters, since the later of two usable matches is expected to win.
    auto grouped = [&](const char* group, int index, const char* study) {
        CSafePtr<CImageSeries> series = MakeSeries();
        SetImageGroup(series->GetImageInfo(0), group, index, 3);
        series->SetInfoValue("study_guid", study);
        f.database.Panoramas.push_back(series);
        return series;
    };
    // For group "group" and index 2, three records match when case is ignored: first, orphan and
    // last. orphan drops out because no study "gone" is known, and of the remaining two, last is
    // the answer.
    CSafePtr<CImageSeries> first = grouped("GROUP", 2, "s1");
    grouped("group", 1, "s1");                                    // another index
    grouped("other", 2, "s1");                                    // another group
    CSafePtr<CImageSeries> orphan = grouped("group", 2, "gone");  // its study is unknown
    CSafePtr<CImageSeries> last = grouped("Group", 2, "s2");
    f.studies["s1"] = CSafePtr<CStudy>(new CStudy());
    f.studies["s2"] = CSafePtr<CStudy>(new CStudy());
    // Refusing the lock makes its effect visible: the answer is still returned, but as read-only.
    f.lockAnswer = false;

    bool found = false;
    IRQDocumentForm* form = nullptr;
    // The 9 must be replaced by 0 when the answer comes from the database and not from a form.
    int position = 9;
    CSafePtr<CImage> image;
    CSafePtr<CImageSeries> series;
    CSafePtr<CStudy> study;
    f.manager.FormFindGroupImage(nullptr, "group", found, form, position, image, series, study, 2);
    EXPECT_TRUE(found);
    EXPECT_EQ(form, nullptr);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(series.Get(), last.Get());
    EXPECT_EQ(study.Get(), f.studies["s2"].Get());
    // No lock is taken on the earlier match that is not the answer.
    EXPECT_EQ(f.log, std::vector<std::string>({"lock:" + SeriesGuidText(last)}));
    EXPECT_TRUE(IsSeriesReadOnly(last->GetInfo()));
    EXPECT_EQ(GetSeriesReceivedFrom(last->GetInfo()), rqcsDatabase);
    EXPECT_EQ(f.database.Calls, std::vector<std::string>({"GetSeries:panorama", "RefreshSeries"}));
    (void)first;
    (void)orphan;

    // With no studies known, and no default study set, none of the matches can be resolved. The
    // request then fails, clears the series left from the previous call and locks nothing.
    f.studies.clear();
    f.log.clear();
    f.manager.FormFindGroupImage(nullptr, "group", found, form, position, image, series, study, 2);
    EXPECT_FALSE(found);
    EXPECT_EQ(series.Get(), nullptr);
    EXPECT_TRUE(f.log.empty());
}

TEST(SeriesRequests, PassThroughsToTheDatabaseAndTheContainer)
{
    for (bool answer : {true, false}) {
        SeriesRequestsFixture f;
        f.database.Answer = answer;
        CSafePtr<CImageSeries> series = MakeSeries();
        CSafePtr<CStudy> study(new CStudy());
        CSafePtr<CFMSeries> fms(new CFMSeries());
        bool result = !answer;
        f.manager.FormTransferSeries(nullptr, true, result, study, series);
        EXPECT_EQ(result, answer);
        f.manager.FormTransferFMS(nullptr, true, result, study, fms);
        EXPECT_EQ(result, answer);
        f.manager.FormUpdateSeries(nullptr, result, series);
        EXPECT_EQ(result, answer);
        int identification = 0;
        f.manager.FormGetImageIdentication(nullptr, 3, result, identification, series);
        EXPECT_EQ(result, answer);
        // The number is passed on even when the database answers false.
        EXPECT_EQ(identification, 30);
        EXPECT_EQ(f.database.Calls,
                  std::vector<std::string>({"TransferSeries", "TransferFMS", "UpdateSeries", "GetImageIdentication"}));
    }

    SeriesRequestsFixture f;
    CSafePtr<CFMSeries> fms(new CFMSeries());
    bool result = false;
    // A stored full-mouth series is updated; a new one inserted, and the
    // patient's image state catches up when it had none.
    f.database.Stored = true;
    f.manager.FormSaveFMS(nullptr, fms, result, CSafePtr<CStudy>());
    f.database.Stored = false;
    f.manager.FormSaveFMS(nullptr, fms, result, CSafePtr<CStudy>());
    // Set by hand because the fixture's UpdatePatientHasImages hook only logs and does not change
    // the state.
    f.state.SetPatientHasImages(true);
    f.manager.FormSaveFMS(nullptr, fms, result, CSafePtr<CStudy>());
    EXPECT_EQ(f.database.Calls, std::vector<std::string>({"UpdateFMS", "InsertFMS", "InsertFMS"}));
    EXPECT_EQ(f.log, std::vector<std::string>({"has-images"}));

    f.log.clear();
    CSafePtr<CImageSeries> series = MakeSeries();
    f.manager.FormUnlockSeries(nullptr, result, series);
    EXPECT_TRUE(result);
    f.manager.FormUpdateStudyStatus(nullptr, "study-9");
    f.manager.FormUpdateStudyDate(nullptr, series, CSafePtr<CStudy>());
    EXPECT_EQ(f.log, std::vector<std::string>({"unlock:" + SeriesGuidText(series), "status:study-9", "study-date"}));

    CRequestForm* fmsForm = f.Add(rqfkFMS, "fms");
    fmsForm->FullMouth = fms;
    CRequestForm* image = f.Add(rqfkImage, "image");
    // The image form holds a full-mouth series too, so the null answer below shows that the form's
    // kind decides and not what it holds. answer still holds the first result, so it must be
    // cleared.
    image->FullMouth = fms;
    CSafePtr<CFMSeries> answer;
    f.manager.FormGetFMSOfForm(nullptr, 0, fmsForm, answer);
    EXPECT_EQ(answer.Get(), fms.Get());
    f.manager.FormGetFMSOfForm(nullptr, 0, image, answer);
    EXPECT_EQ(answer.Get(), nullptr);
}

TEST(SeriesRequests, WithoutTheContainerTheAnswersAreEmpty)
{
    CFakeArea area;
    // There is no factory, metrics, state or request hook here, just an empty area. Each request
    // has to cope with the unset hooks and answer false.
    TRQFormManager manager(&area, nullptr, nullptr);
    bool result = true, found = true;
    CSafePtr<CImageSeries> series;
    manager.FormGetSeries(nullptr, "any", found, true, series);
    EXPECT_FALSE(found);
    manager.FormUnlockSeries(nullptr, result, series);
    EXPECT_FALSE(result);
    result = true;
    manager.FormSaveFMS(nullptr, CSafePtr<CFMSeries>(), result, CSafePtr<CStudy>());
    EXPECT_FALSE(result);
    CSafePtr<CStudy> study;
    manager.FormGetPatientStudy(nullptr, "p", found, study, "s");
    EXPECT_FALSE(found);
    // There is no result to check; the call just has to return although no hook is set.
    manager.FormUpdateStudyStatus(nullptr, "s");
}

}  // namespace series_requests_test
