/*
 * Drives the container's DICOM store run against fakes for the database, storage front end, image
 * creator, message dialogs and study manager. Each test builds a DicomStoreFixture, makes series
 * with Add, calls Store or one of the container's handlers, and compares what the fakes logged. An
 * image's name element, series name plus position, travels through creator and storage, so a log
 * entry such as "store:a1" tells exactly which image was sent. The fakes also play the failures: a
 * refused lock, a cancelled destination, a conversion that returns false or throws.
 */
#include "container/RQComponentContainer.h"

#include "HandlerFixture.h"
#include "database/Patient.h"
#include "database/Study.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/ImageGeometry.h"
#include "metadata/ImageStorage.h"
#include "metadata/SeriesInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

namespace {

using handlertest::CFakeStudies;

// The database of the selected series: locks, releases and record writes.
class CLockingDatabase : public TRQLiteDatabase {
public:
    // The attempt is logged before it is decided, so a refused lock also appears in Calls, while
    // Locked gets only the granted ones. The tests read an empty Locked after a run as proof that
    // no lock was left behind.
    bool LockSeries(CSafePtr<CImageSeries> series) override
    {
        Calls.push_back("lock:" + Name(series));
        if (Unlockable.count(series.Get())) {
            return false;
        }
        // A set keeps no count: a series locked twice is gone from Locked after a single unlock.
        Locked.insert(series.Get());
        return true;
    }
    bool UnlockSeries(CSafePtr<CImageSeries> series) override
    {
        Calls.push_back("unlock:" + Name(series));
        // Erasing a series that is not in the set changes nothing, so an unlock without a lock
        // shows only in Calls.
        Locked.erase(series.Get());
        return true;
    }
    bool RefreshSeries(CSafePtr<CImageSeries> series) override
    {
        Calls.push_back("refresh:" + Name(series));
        return true;
    }
    bool UpdateSeries(CSafePtr<CImageSeries> series) override
    {
        Calls.push_back("update:" + Name(series));
        return true;
    }
    bool ReleaseImages(CSafePtr<CImageSeries> series) override
    {
        Calls.push_back("release:" + Name(series));
        return true;
    }
    // A series that was not made by DicomStoreFixture::Add has no entry and is logged as "?".
    std::string Name(const CSafePtr<CImageSeries>& series) const
    {
        auto it = Names.find(series.Get());
        return it == Names.end() ? "?" : it->second;
    }
    // The keys are plain addresses that keep no series alive. They are compared but not
    // dereferenced here.
    std::map<const CImageSeries*, std::string> Names;
    // Tests put a series into Unlockable to have its lock refused; LockSeries and UnlockSeries
    // maintain Locked.
    std::set<const CImageSeries*> Unlockable, Locked;
    std::vector<std::string> Calls;
};

class CFakeStorage : public IRQDicomStorage {
public:
    // Setting Destination to false plays a user who cancels the choice. The call is logged either
    // way, so a test can tell a cancelled choice from one that was never offered.
    bool SelectDestination(bool alwaysAsk) override
    {
        Log.push_back(alwaysAsk ? "select:ask" : "select");
        return Destination;
    }
    // One entry is written per call, with the names joined without a separator. Two images in one
    // call would read "store:old1old2", so the separate entries "store:old1" and "store:old2" in
    // the tests show that images go out one call at a time.
    bool StoreImages(const TRQDicomImageList& images) override
    {
        Log.push_back("store:" + Sent(images));
        return true;
    }
    // The separate prefix lets a test tell this path from StoreImages, which is used after a
    // destination was selected.
    bool StoreImagesToDefaultDestination(const TRQDicomImageList& images) override
    {
        Log.push_back("store-default:" + Sent(images));
        return true;
    }
    // The images are the source images themselves (see the creator): their
    // names are kept in their XML.
    static std::string Sent(const TRQDicomImageList& images)
    {
        std::string text;
        for (const CSafePtr<CImage>& image : images) {
            // The name child is dereferenced without a check, so each image that gets here needs
            // one; Add sets it.
            text += image->info->GetChild("name", 0)->GetValue();
        }
        return text;
    }
    std::vector<std::string> Log;
    bool Destination = true;
};

// Hands the source image on as its DICOM image and records its group GUID.
class CPassingCreator : public IRQDicomImageCreator {
public:
    // Options, study and group are recorded before the failure checks, so an image that fails or
    // throws still has its entry in Groups. On failure nothing is added to images.
    bool CreateDicomImages(TRQDicomImageList& images, std::uint8_t options, std::uint8_t&,
                           const CSafePtr<CImage>& image, const CSafePtr<CImageSeries>&, const CSafePtr<CFMSeries>& fms,
                           const CSafePtr<CStudy>& study, const CSafePtr<CPatient>&) override
    {
        Options.push_back(options);
        // The series in these tests belong to no mount, so the container has to pass a null one.
        EXPECT_EQ(fms.Get(), nullptr);
        Studies.push_back(study.Get());
        std::string group;
        int index = 0, count = 0;
        // The group is read during the call, so Groups holds the GUID the creator was shown. That
        // can differ from the GUID the source image carries once the run is over.
        GetImageGroup(image->info, group, index, count);
        Groups.push_back(group);
        const std::string name = image->info->GetChild("name", 0)->GetValue();
        // Names are compared whole: with Fail set to "broken2", the second image of the series
        // "broken" fails, and its first and third do not.
        if (name == Throw) {
            throw std::runtime_error("conversion broke");
        }
        if (name == Fail) {
            return false;
        }
        images.push_back(image);
        return true;
    }
    std::vector<int> Options;
    std::vector<const CStudy*> Studies;
    std::vector<std::string> Groups;
    std::string Fail, Throw;
};

// Answers each question by a part of its text (Yes when none matches).
class CAnsweringMessages : public CFakeMessages {
public:
    // The base class is called first so that the message is kept in Messages, which Texts reads,
    // whichever answer is then returned.
    int ShowMessageDialog(const std::string& text, TRQMsgDlgType type, TRQMsgDlgButtons buttons) override
    {
        CFakeMessages::ShowMessageDialog(text, type, buttons);
        // The map is walked in key order, so if several parts occur in one text, the
        // alphabetically first one decides.
        for (const auto& [part, answer] : Answers) {
            if (text.find(part) != std::string::npos) {
                return answer;
            }
        }
        // Without a matching entry each Yes/No question is agreed to, so tests that set no Answers
        // follow the path of a user who always continues.
        return buttons == rqmbYesNo ? rqmrYes : rqmrOK;
    }
    std::map<std::string, int> Answers;
};

struct DicomStoreFixture {
    // The order matters: the study manager factory must be in place before CreateStudyManager runs
    // it, or studies stays null and the last line of this constructor dereferences it.
    DicomStoreFixture()
    {
        auto db = std::make_unique<CLockingDatabase>();
        // The address is taken before the move, because db is empty afterwards. The container owns
        // the database, so this pointer is valid only as long as the container keeps it.
        database = db.get();
        container.SetDatabase(std::move(db));
        container.SetMessageDialogs(&messages);
        container.Creators.StudyManager = [this](TRQComponentContainer&, const TRQComponentKeys&) {
            auto s = std::make_unique<CFakeStudies>();
            studies = s.get();
            return std::unique_ptr<IRQStudyManager>(std::move(s));
        };
        container.CreateStudyManager();
        container.Components.DicomStore.Storage = &storage;
        container.Components.DicomStore.ImageCreator = &creator;
        container.CreateFormManager(&area, nullptr, nullptr);
        container.OnBusyStart = [this](TRQComponentContainer*) { busy.push_back("start"); };
        container.OnBusyEnd = [this](TRQComponentContainer*) { busy.push_back("end"); };
        container.OnError = [this](TRQComponentContainer*, TRQError& e) { errors.push_back(e.ErrorMessage.Message); };
        // Add gives its series the study GUID "study-1", so this entry is what lets the container
        // find their study. A test that wants the lookup to fail changes the series' GUID instead.
        studies->Held["study-1"] = study;
    }

    // A series named name of the type; each image is named name + its
    // position and may be stored or in a group.
    CSafePtr<CImageSeries> Add(const std::string& name, TRQImageType type, int images = 1,
                               std::vector<bool> stored = {}, const std::string& group = "")
    {
        CSafePtr<CImageSeries> series(new CImageSeries(CGuid()));
        SetSeriesModality(series->GetInfo(), type);
        series->SetInfoValue("study_guid", "study-1");
        for (int i = 0; i < images; ++i) {
            CSafePtr<CImage> image(new CImage(2, 2, 8, 1, CImage::TypeGrey));
            image->info->GetOrAddChild("name")->SetText(name + std::to_string(i + 1));
            // A list shorter than the image count leaves the rest unstored. With two images and
            // {false, true} only the second is stored; with the default empty list none is.
            SetStoreStatus(image->info, i < static_cast<int>(stored.size()) && stored[i] ? rqstStored : rqstUnstored);
            if (!group.empty()) {
                // Positions in a group count from 1, so two images get 1 of 2 and 2 of 2.
                SetImageGroup(image->info, group, i + 1, images);
            }
            series->AddImage(image);
        }
        // Without this entry the database fake would log the series as "?".
        database->Names[series.Get()] = name;
        return series;
    }
    // Drops the dialog type of each message; tests that care about warning, error or information
    // read messages.Messages directly.
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const auto& m : messages.Messages) {
            texts.push_back(m.first);
        }
        return texts;
    }
    bool Store(const std::vector<CSafePtr<CImageSeries>>& selection)
    {
        return container.StoreSeriesToDicom(selection, patient);
    }

    CFakeArea area;
    CAnsweringMessages messages;
    CFakeStorage storage;
    CPassingCreator creator;
    // Declared after area, messages, storage and creator, to which it holds pointers, so that it
    // is destroyed before them.
    TRQComponentContainer container;
    CLockingDatabase* database = nullptr;
    CFakeStudies* studies = nullptr;
    CSafePtr<CPatient> patient{new CPatient()};
    CSafePtr<CStudy> study{new CStudy()};
    std::vector<std::string> busy, errors;
};

// Serves both as the complete warning and as the beginning of the question asked when other series
// are selected too.
const char* const kM1 = "DICOM features are not supported for VT projection or VT reconstruction images.";

}  // namespace

TEST(DicomStoreEvents, OnlyTomographySeriesAreRefusedWithoutSummary)
{
    DicomStoreFixture f;
    EXPECT_FALSE(f.Store({f.Add("p", rqitProjection), f.Add("r", rqitReconstruction)}));
    // The comparison covers the whole list, so it also proves that neither a question nor a
    // summary followed the warning.
    EXPECT_EQ(f.Texts(), (std::vector<std::string>{kM1}));
    EXPECT_EQ(f.messages.Messages[0].second, rqmtWarning);
    // The log is empty even of "select": with nothing left to send, the destination is not asked
    // for.
    EXPECT_TRUE(f.storage.Log.empty());
    EXPECT_TRUE(f.database->Locked.empty());
}

TEST(DicomStoreEvents, TomographyBesideOtherSeriesAsksAndIsSummarised)
{
    DicomStoreFixture f;
    // The tomography series stands between the two others to show that it is skipped without
    // ending the run or disturbing the order of the rest.
    EXPECT_TRUE(f.Store({f.Add("a", rqitIntra), f.Add("p", rqitProjection), f.Add("b", rqitIntra)}));
    ASSERT_EQ(f.Texts().size(), 2u);
    EXPECT_EQ(f.Texts()[0], std::string(kM1) + " Do you want to continue storing with other selected images?");
    // The destination is chosen once for the whole run, not once per series.
    EXPECT_EQ(f.storage.Log, (std::vector<std::string>{"select", "store:a1", "store:b1"}));
    EXPECT_EQ(f.Texts()[1], "1 image(s) could not be stored because DICOM features are not supported for VT "
                            "projection or VT reconstruction images.");
    EXPECT_EQ(f.messages.Messages[1].second, rqmtInformation);
    EXPECT_EQ(f.busy, (std::vector<std::string>{"start", "end"}));
    EXPECT_TRUE(f.database->Locked.empty());
    // Both sent series belong to study-1, yet its status is brought up to date only once.
    EXPECT_EQ(f.studies->Log, (std::vector<std::string>{"Status:study-1"}));
    // Each sent series was written with its stored images and its data
    // went back.
    for (const char* call : {"update:a", "update:b", "release:a", "release:b"}) {
        // Only the presence of each call is checked, not its place among the others.
        EXPECT_NE(std::find(f.database->Calls.begin(), f.database->Calls.end(), call), f.database->Calls.end()) << call;
    }
}

TEST(DicomStoreEvents, SeriesOpenInFormsAreLeftOut)
{
    DicomStoreFixture f;
    CSafePtr<CImageSeries> open = f.Add("open", rqitIntra);
    CSafePtr<CImageSeries> closed = f.Add("closed", rqitIntra);
    CFakeForm form;
    // The form lists the series by GUID, which is how the container can tell that it is open.
    form.Items = {open->GetGuid().GetString()};
    f.area.Forms = {&form};

    // All open: nothing is locked or sent.
    EXPECT_FALSE(f.Store({open}));
    EXPECT_EQ(f.Texts(), (std::vector<std::string>{"Images are currently open and cannot be stored."}));
    EXPECT_EQ(f.messages.Messages[0].second, rqmtError);
    // The refresh is the only database call: the series is read anew before it is refused, and no
    // lock is attempted.
    EXPECT_TRUE(f.database->Calls.size() == 1 && f.database->Calls[0] == "refresh:open");

    // Some open: asked, the closed one is sent and the summary counts the
    // open one.
    f.messages.Messages.clear();
    EXPECT_TRUE(f.Store({open, closed}));
    EXPECT_EQ(f.Texts(), (std::vector<std::string>{
                             "Some images are currently open and cannot be stored. Do you want to store images that "
                             "are not open?",
                             "1 image(s) could not be stored because they are currently open."}));
    EXPECT_EQ(f.storage.Log.back(), "store:closed1");
}

TEST(DicomStoreEvents, UnlockableSeriesAreAskedAboutAndCounted)
{
    DicomStoreFixture f;
    CSafePtr<CImageSeries> busy = f.Add("busy", rqitIntra);
    f.database->Unlockable.insert(busy.Get());
    // With no series left to send, a refused lock ends the run with one message and no question.
    EXPECT_FALSE(f.Store({busy}));
    EXPECT_EQ(f.Texts(), (std::vector<std::string>{"Storing failed. Images could not be locked."}));

    f.messages.Messages.clear();
    // The question is answered Yes by default, so the run goes on with the free series and the
    // refused one is counted in the summary.
    EXPECT_TRUE(f.Store({busy, f.Add("free", rqitIntra)}));
    EXPECT_EQ(f.Texts(), (std::vector<std::string>{
                             "Some of the images could not be locked. Do you wish to continue anyway? (Unlocked "
                             "images will not be stored)",
                             "1 image(s) could not be stored because they could not be locked."}));
    // The lock taken for the free series has to be given back as well.
    EXPECT_TRUE(f.database->Locked.empty());
}

TEST(DicomStoreEvents, StoredSeriesAreSentLastOnlyWhenTheUserSaysSo)
{
    // Sent is the complete expected storage log, including the choice of destination. SomeUnstored
    // adds a second, unstored series to the selection, which also changes the wording of the
    // question.
    struct Case {
        bool SomeUnstored;
        int Answer;
        bool Result;
        std::vector<std::string> Sent;
        const char* Question;
    } cases[] = {
        {true,
         rqmrYes,
         true,
         {"select", "store:new1", "store:old1", "store:old2"},
         "Some images have already been stored. Do you wish to store them again?"},
        {true,
         rqmrNo,
         true,
         {"select", "store:new1"},
         "Some images have already been stored. Do you wish to store them again?"},
        {false, rqmrNo, false, {}, "Images have already been stored. Do you wish to store them again?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Question);
        // A new fixture per case keeps the logs and answers of one case out of the next.
        DicomStoreFixture f;
        // A series counts as stored when any of its images is.
        CSafePtr<CImageSeries> old = f.Add("old", rqitIntra, 2, {false, true});
        // The stored series is selected first but expected last, which shows that the run reorders
        // the selection. On Yes both of its images go out, old1 included, although only old2 was
        // marked as stored.
        std::vector<CSafePtr<CImageSeries>> selection = {old};
        if (c.SomeUnstored) {
            selection.push_back(f.Add("new", rqitIntra));
        }
        // This part occurs in both wordings of the question, so one entry serves all cases.
        f.messages.Answers["already been stored"] = c.Answer;
        EXPECT_EQ(f.Store(selection), c.Result);
        // Only the first message is compared, so a summary after the question does not matter
        // here.
        EXPECT_EQ(f.Texts().front(), c.Question);
        // In the last case the log must be empty: the question comes before the destination is
        // chosen, so a No leaves nothing to select.
        EXPECT_EQ(f.storage.Log, c.Sent);
        EXPECT_TRUE(f.database->Locked.empty());
    }
}

TEST(DicomStoreEvents, ACancelledDestinationEndsWithoutSummaryAndReleasesTheLocks)
{
    DicomStoreFixture f;
    f.storage.Destination = false;
    EXPECT_FALSE(f.Store({f.Add("a", rqitIntra), f.Add("b", rqitIntra)}));
    EXPECT_TRUE(f.messages.Messages.empty());
    // The destination was asked for, and no image followed.
    EXPECT_EQ(f.storage.Log, (std::vector<std::string>{"select"}));
    EXPECT_TRUE(f.database->Locked.empty());
    // The busy period begins only after a destination has been chosen, so a cancelled choice must
    // not leave a start behind.
    EXPECT_TRUE(f.busy.empty());
}

TEST(DicomStoreEvents, AFailedImageStopsItsSeriesAndIsCountedAsError)
{
    DicomStoreFixture f;
    f.creator.Fail = "broken2";
    // broken1 goes out, broken2 fails and broken3 is not tried any more; the run then moves on to
    // the next series.
    EXPECT_TRUE(f.Store({f.Add("broken", rqitIntra, 3), f.Add("fine", rqitIntra)}));
    EXPECT_EQ(f.storage.Log, (std::vector<std::string>{"select", "store:broken1", "store:fine1"}));
    EXPECT_EQ(f.Texts(), (std::vector<std::string>{"Storing failed. DICOM information could not be generated.",
                                                   "1 image(s) could not be stored because of errors."}));
    // The broken series' record is not written; its data goes back.
    const auto& calls = f.database->Calls;
    // Reaching the end of the list means that the call was never made.
    EXPECT_EQ(std::find(calls.begin(), calls.end(), "update:broken"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "release:broken"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "update:fine"), calls.end());
}

TEST(DicomStoreEvents, ASeriesWithoutStudyIsNotSent)
{
    DicomStoreFixture f;
    CSafePtr<CImageSeries> lost = f.Add("lost", rqitIntra);
    // The study manager fake holds no study under this GUID, so the lookup during sending finds
    // nothing.
    lost->SetInfoValue("study_guid", "unknown");
    // The result is true although no image went out: it does not tell whether anything was stored.
    // The failure shows only in the summary.
    EXPECT_TRUE(f.Store({lost}));
    // The destination is chosen before the study is looked up, so the user has been asked by then.
    EXPECT_EQ(f.storage.Log, (std::vector<std::string>{"select"}));
    EXPECT_EQ(f.Texts(), (std::vector<std::string>{"1 image(s) could not be stored because of errors."}));
}

TEST(DicomStoreEvents, AGroupGetsOneNewGuidPerRunAndKeepsItsOwn)
{
    DicomStoreFixture f;
    const std::string group = "00112233-4455-6677-8899-aabbccddeeff";
    CSafePtr<CImageSeries> series = f.Add("g", rqitIntra, 2, {}, group);
    EXPECT_TRUE(f.Store({series}));
    ASSERT_EQ(f.creator.Groups.size(), 2u);
    EXPECT_EQ(f.creator.Groups[0], f.creator.Groups[1]);
    // The creator was shown a replacement GUID, the same one for both images, so they still belong
    // together at the destination.
    EXPECT_NE(f.creator.Groups[0], group);
    // The source images must come out of the run with their own GUID, position and count; only
    // their store status changes.
    for (unsigned i = 0; i < 2; ++i) {
        std::string kept;
        int index = 0, count = 0;
        GetImageGroup(series->GetImageInfo(i), kept, index, count);
        EXPECT_EQ(kept, group);
        EXPECT_EQ(index, static_cast<int>(i) + 1);
        EXPECT_EQ(count, 2);
        EXPECT_EQ(GetStoreStatus(series->GetImageInfo(i)), rqstStored);
    }
    // Stored again (the user agrees): another new GUID.
    EXPECT_TRUE(f.Store({series}));
    // Groups keeps growing over both runs, so entries 0 and 1 belong to the first and 2 and 3 to
    // the second.
    ASSERT_EQ(f.creator.Groups.size(), 4u);
    EXPECT_EQ(f.creator.Groups[2], f.creator.Groups[3]);
    EXPECT_NE(f.creator.Groups[2], f.creator.Groups[0]);
    // After a run the container still answers for the original GUID, with the replacement from the
    // latest run.
    EXPECT_EQ(f.container.GetGeneratedGuid(group), f.creator.Groups[2]);
}

TEST(DicomStoreEvents, AnExceptionWhileSendingStillReleasesTheLocksAndEndsTheBusyPeriod)
{
    DicomStoreFixture f;
    // The series a has already been sent when b1 throws, so the cleanup is tested in the middle of
    // a run.
    f.creator.Throw = "b1";
    std::vector<CSafePtr<CImageSeries>> selection = {f.Add("a", rqitIntra), f.Add("b", rqitIntra)};
    // This is the handler behind the image dialog's event. The exception does not come back to the
    // caller but arrives through OnError. The null study does no harm, since each series names its
    // own.
    f.container.RQImageDialogStoreSeries(selection, CSafePtr<CStudy>(), f.patient);
    EXPECT_TRUE(f.database->Locked.empty());
    EXPECT_EQ(f.busy, (std::vector<std::string>{"start", "end"}));
    ASSERT_EQ(f.errors.size(), 1u);
    EXPECT_NE(f.errors[0].find("conversion broke"), std::string::npos);
    // The study still gets its status update after the exception.
    EXPECT_EQ(f.studies->Log, (std::vector<std::string>{"Status:study-1"}));
}

TEST(DicomStoreEvents, WithoutAStorageFrontEndNothingIsAskedOrLocked)
{
    DicomStoreFixture f;
    f.container.Components.DicomStore.Storage = nullptr;
    // Not even the tomography series causes a warning, so the missing front end is noticed before
    // the selection is looked at.
    EXPECT_FALSE(f.Store({f.Add("a", rqitIntra), f.Add("p", rqitProjection)}));
    EXPECT_TRUE(f.messages.Messages.empty());
    EXPECT_TRUE(f.database->Calls.empty());
}

TEST(DicomStoreEvents, ImageToDefaultDestinationAndWithoutRemap)
{
    DicomStoreFixture f;
    const std::string group = "00112233-4455-6677-8899-aabbccddeeff";
    CSafePtr<CImageSeries> series = f.Add("d", rqitIntra, 1, {}, group);
    // With these two flags the image goes straight to the default destination: the log has no
    // "select" entry, and the creator sees the group's own GUID instead of a replacement.
    EXPECT_TRUE(f.container.StoreImageToDicom(f.patient, f.study, series, series->GetImage(0), false, true));
    EXPECT_EQ(f.storage.Log, (std::vector<std::string>{"store-default:d1"}));
    EXPECT_EQ(f.creator.Groups, (std::vector<std::string>{group}));
}

TEST(DicomStoreEvents, TheImageDialogsStoreEventReachesTheContainer)
{
    DicomStoreFixture f;
    // The overrides are empty because only the OnStoreSeries event inherited from the interface is
    // used.
    class CDialog : public IRQImageDialog {
    public:
        void SetReadOnly(bool) override {}
        void SetShowExportButton(bool) override {}
        void SetShowStoreButton(bool) override {}
        void SetDICOMMode(bool) override {}
        void SetVisibleRows(const std::vector<std::string>&) override {}
        bool Execute(const CSafePtr<CPatient>&) override { return true; }
    };
    CDialog* dialog = nullptr;
    // Must be set before CreateImageDialog, which runs it. The container owns the dialog; the test
    // keeps the address to raise the event itself.
    f.container.Creators.ImageDialog = [&](TRQComponentContainer&, const TRQComponentKeys&) {
        auto d = std::make_unique<CDialog>();
        dialog = d.get();
        return std::unique_ptr<IRQImageDialog>(std::move(d));
    };
    f.container.CreateImageDialog();
    // An assertion that ends the test, because the next statement dereferences the dialog and
    // calls the event.
    ASSERT_TRUE(dialog && dialog->OnStoreSeries);
    dialog->OnStoreSeries(dialog, f.patient, CSafePtr<CStudy>(), {f.Add("a", rqitIntra)});
    EXPECT_EQ(f.storage.Log, (std::vector<std::string>{"select", "store:a1"}));
}

TEST(DicomStoreEvents, OutsideViewer)
{
    DicomStoreFixture f;
    CSafePtr<CImageSeries> volume = f.Add("v", rqitCBCTVolume);
    // Without a patient the call fails silently, even before the missing launcher is reported.
    EXPECT_FALSE(f.container.OpenSeriesInOutsideViewer(volume, CSafePtr<CPatient>()));
    EXPECT_TRUE(f.messages.Messages.empty());

    // No launcher in this edition.
    EXPECT_FALSE(f.container.OpenSeriesInOutsideViewer(volume, f.patient));
    EXPECT_EQ(f.Texts(),
              (std::vector<std::string>{"Image cannot be opened. This application does not support 3D images."}));
    EXPECT_EQ(f.messages.Messages[0].second, rqmtWarning);

    std::vector<std::string> launched;
    f.container.LaunchOutsideViewer = [&](const std::string& type, const CSafePtr<CImageSeries>& series,
                                          const CSafePtr<CStudy>& study, const CSafePtr<CPatient>&) {
        // Packs type, series and study into one text. "[]v:study" means that the launcher got this
        // very series and the study found through the series' GUID.
        launched.push_back("[" + type + "]" + (series.Get() == volume.Get() ? "v" : "?") +
                           (study.Get() == f.study.Get() ? ":study" : ":none"));
        return true;
    };
    EXPECT_TRUE(f.container.OpenSeriesInOutsideViewer(volume, f.patient));
    EXPECT_EQ(launched, (std::vector<std::string>{"[]v:study"}));
    EXPECT_NE(std::find(f.database->Calls.begin(), f.database->Calls.end(), "refresh:v"), f.database->Calls.end());

    // A series whose study is not found and no default study: false.
    volume->SetInfoValue("study_guid", "unknown");
    EXPECT_FALSE(f.container.OpenSeriesInOutsideViewer(volume, f.patient));
    // The count is still 1 from the successful call, so the launcher was not reached.
    EXPECT_EQ(launched.size(), 1u);
}

TEST(DicomStoreEvents, TheFormManagersExportServicesReachTheContainersComponents)
{
    DicomStoreFixture f;
    TRQFormManager* manager = f.container.GetFormManager();
    bool ok = false;
    // Logged as "select:ask", unlike the plain "select" of a store run. The flag ok starts as
    // false, so a true afterwards must have been set by the handler.
    manager->FormSelectStorageDestination(nullptr, false, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(f.storage.Log, (std::vector<std::string>{"select:ask"}));
    EXPECT_EQ(manager->Exports.GetDatabase(), f.container.GetDatabase());
    // The study manager's active study.
    EXPECT_FALSE(manager->Exports.GetActiveStudy().Get());
    // The active study is looked up by this GUID among the held studies; before it is set there is
    // no active study.
    f.studies->ActiveGuid = "study-1";
    EXPECT_EQ(manager->Exports.GetActiveStudy().Get(), f.study.Get());
    // No tomography study manager here: no panorama.
    EXPECT_EQ(manager->Exports.GetPanoramaGuid("vt-1"), "");
    // The folder database refuses new series: nothing follows.
    CSafePtr<CImageSeries> series = f.Add("new", rqitIntra);
    // Here ok is still true from the earlier call, so the false shows that the handler cleared it.
    // started below begins as true for the same reason.
    manager->FormInsertSeries(nullptr, series, ok, f.study);
    EXPECT_FALSE(ok);

    // The tomography requests reach the same database and messages.
    bool started = true;
    manager->FormStartReconstruction(nullptr, "", started, "11111111-2222-3333-4444-555555555555", "", "");
    EXPECT_FALSE(started);
    EXPECT_EQ(f.Texts().back(), "VT reconstruction cannot be started. Program information was not found.");
}
