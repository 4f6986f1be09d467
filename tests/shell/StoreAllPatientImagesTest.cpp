#include "shell/RQActionHandler.h"

#include "database/FMSeries.h"
#include "database/Patient.h"
#include "database/RQLiteDatabase.h"
#include "database/Study.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/ImageGeometry.h"
#include "metadata/ImageStorage.h"
#include "metadata/SeriesInfo.h"
#include "metadata/XmlFields.h"

#include "ShellFakes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

namespace store_all_patient_images_test {

namespace {

using xmlfields::AddElement;
using xmlfields::WriteAttr;

// A series of the given type with images (frames per image), its study and
// the store state and group of each image.
struct SeriesSpec {
    TRQImageType Type = rqitIntra;
    std::vector<int> Frames = {1};
    bool Stored = false;
    std::string Group{};
    int GroupIndex = 0;
};

CSafePtr<CImageSeries> MakeStoredSeries(const SeriesSpec& spec)
{
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid()));
    SetSeriesModality(series->GetInfo(), spec.Type);
    series->SetInfoValue("study_guid", "study-1");
    for (int frames : spec.Frames) {
        CSafePtr<CImage> image(new CImage(4, 4, 8, 1, static_cast<unsigned>(frames), CImage::TypeGrey));
        SetStoreStatus(image->info, spec.Stored ? rqstStored : rqstUnstored);
        if (!spec.Group.empty()) {
            SetImageGroup(image->info, spec.Group, spec.GroupIndex, 2);
        }
        series->AddImage(image);
    }
    return series;
}

std::string Guid(const CSafePtr<CImageSeries>& series) { return series->GetGuid().GetString(); }

// A full-mouth series with the template's slot count and its slots.
CSafePtr<CFMSeries> MakeFms(const char* count, const std::vector<std::pair<int, std::string>>& slots)
{
    CSafePtr<CFMSeries> fms(new CFMSeries());
    tXmlTreeNodePtr layout = AddElement(fms->GetXmlPtr(), "full_mouth_series_template");
    if (count) {
        WriteAttr(layout, "slot_count", count);
    }
    for (const auto& [index, guid] : slots) {
        tXmlTreeNodePtr& slot = layout->GetOrAddChild("slot index=\"" + std::to_string(index) + "\"");
        WriteAttr(slot, "guid", guid);
    }
    return fms;
}

// The database of one patient's series and full-mouth series; records
// locks, releases and record writes.
class CStoreDatabase : public TRQLiteDatabase {
public:
    bool GetSeries(std::list<CSafePtr<CImageSeries>>& list, CSafePtr<CPatient>, bool) override
    {
        list = Series;
        return true;
    }
    bool GetFMS(std::list<CSafePtr<CFMSeries>>& list, CSafePtr<CPatient>) override
    {
        list = Fms;
        return true;
    }
    bool FMSHasSeries(std::string guid, CSafePtr<CFMSeries> fms) override
    {
        for (const std::string& slot : Slots(fms)) {
            if (GuidTextEqual(slot, guid)) {
                return true;
            }
        }
        return false;
    }
    bool LockSeries(CSafePtr<CImageSeries> series) override
    {
        Calls.push_back("lock:" + Name(series));
        if (Unlockable.count(series.Get())) {
            return false;
        }
        Locked.insert(series.Get());
        return true;
    }
    bool UnlockSeries(CSafePtr<CImageSeries> series) override
    {
        Calls.push_back("unlock:" + Name(series));
        Locked.erase(series.Get());
        return true;
    }
    bool UpdateSeries(CSafePtr<CImageSeries> series) override
    {
        Calls.push_back("update:" + Name(series));
        // The group GUID the record is written with.
        std::string group;
        int index = 0, count = 0;
        GetImageGroup(series->GetImageInfo(0), group, index, count);
        WrittenGroups.push_back(group);
        return true;
    }
    bool ReleaseImages(CSafePtr<CImageSeries> series) override
    {
        Calls.push_back("release:" + Name(series));
        return true;
    }
    std::string Name(const CSafePtr<CImageSeries>& series) const
    {
        auto it = Names.find(series.Get());
        return it == Names.end() ? "?" : it->second;
    }
    static std::vector<std::string> Slots(const CSafePtr<CFMSeries>& fms)
    {
        std::vector<std::string> guids;
        tXmlTreeNodePtr layout = xmlfields::Element(fms->GetXmlNode(), "full_mouth_series_template");
        for (std::size_t i = 0; layout.Get() && i < layout->GetChildCount(); ++i) {
            guids.push_back(xmlfields::AttrText(layout->GetChildAt(i), "guid"));
        }
        return guids;
    }
    CSafePtr<CImageSeries> Add(const std::string& name, const SeriesSpec& spec)
    {
        CSafePtr<CImageSeries> series = MakeStoredSeries(spec);
        Series.push_back(series);
        Names[series.Get()] = name;
        return series;
    }

    std::list<CSafePtr<CImageSeries>> Series;
    std::list<CSafePtr<CFMSeries>> Fms;
    std::map<const CImageSeries*, std::string> Names;
    std::set<const CImageSeries*> Unlockable, Locked;
    std::vector<std::string> Calls, WrittenGroups;
};

class CFakeStorage : public IRQDicomStorage {
public:
    bool SelectDestination(bool alwaysAsk) override
    {
        Log.push_back(alwaysAsk ? "select:ask" : "select");
        return Destination;
    }
    bool StoreImages(const TRQDicomImageList& images) override
    {
        Log.push_back("store:" + std::to_string(images.size()));
        return Accept;
    }
    bool StoreImagesToDefaultDestination(const TRQDicomImageList& images) override
    {
        Log.push_back("store-default:" + std::to_string(images.size()));
        return Accept;
    }
    std::vector<std::string> Log;
    bool Destination = true;
    bool Accept = true;
};

// Records what each creation was given: the series, its full-mouth series,
// the group GUID the image carries at that moment and the options.
class CFakeCreator : public IRQDicomImageCreator {
public:
    bool CreateDicomImages(TRQDicomImageList& images, std::uint8_t options, std::uint8_t&,
                           const CSafePtr<CImage>& image, const CSafePtr<CImageSeries>& series,
                           const CSafePtr<CFMSeries>& fms, const CSafePtr<CStudy>& study,
                           const CSafePtr<CPatient>&) override
    {
        Created.push_back({series.Get(), fms.Get(), options, study.Get() != nullptr});
        std::string group;
        int index = 0, count = 0;
        GetImageGroup(image->info, group, index, count);
        Groups.push_back(group);
        if (Throw.count(series.Get())) {
            throw std::runtime_error("conversion broke");
        }
        if (Fail.count(series.Get())) {
            return false;
        }
        images.push_back(image);
        return true;
    }
    struct Call {
        const CImageSeries* Series;
        const CFMSeries* Fms;
        std::uint8_t Options;
        bool HasStudy;
    };
    std::vector<Call> Created;
    std::vector<std::string> Groups;
    std::set<const CImageSeries*> Fail, Throw;
};

class CFakeProgress : public IRQWorkProgress {
public:
    void Start(const std::string& caption, int total) override { Log.push_back(caption + "/" + std::to_string(total)); }
    bool Step(int done) override
    {
        Log.push_back("step:" + std::to_string(done));
        return done < CancelAt || CancelAt == 0;
    }
    void End() override { Log.push_back("end"); }
    std::vector<std::string> Log;
    int CancelAt = 0;
};

// Answers each question by a part of its text (Yes when none matches).
class CAnsweringMessages : public CFakeMessages {
public:
    int ShowMessageDialog(const std::string& text, TRQMsgDlgType type, TRQMsgDlgButtons buttons) override
    {
        CFakeMessages::ShowMessageDialog(text, type, buttons);
        for (const auto& [part, answer] : Answers) {
            if (text.find(part) != std::string::npos) {
                return answer;
            }
        }
        return buttons == rqmbYesNo ? rqmrYes : rqmrOK;
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const auto& m : Messages) {
            texts.push_back(m.first);
        }
        return texts;
    }
    std::map<std::string, int> Answers;
};

class COnePatientList : public IRQPatientList {
public:
    void AddPatient(const CSafePtr<CPatient>&, bool) override {}
    int GetPatientCount() const override { return 1; }
    CSafePtr<CPatient> GetActivePatient() const override { return Patient; }
    bool CloseAllPatients() override { return true; }
    bool ClosePatient(const std::string&) override { return true; }
    void SetVisible(bool) override {}
    CSafePtr<CPatient> Patient{new CPatient()};
};

const char* const kReportQuestionFms = "Do you want to store images in FMS to a single series?";

struct StoreAllPatientImagesFixture {
    StoreAllPatientImagesFixture()
    {
        components.FormManager = &manager;
        components.Database = &database;
        components.Messages = &messages;
        components.PatientList = &patients;
        components.DicomStore.Storage = &storage;
        components.DicomStore.ImageCreator = &creator;
        components.DicomStore.GetStudy = [this](const std::string& guid, CSafePtr<CStudy>& study) {
            if (guid != "study-1" || NoStudy) {
                return false;
            }
            study = Study;
            return true;
        };
        components.DicomStore.UpdateStudyStatus = [this](const std::string& guid) { statusUpdates.push_back(guid); };
        handler.OnError = [this](TRQActionHandler*, TRQError& error) { errors.push_back(error.ErrorMessage.Message); };
    }
    // The messages after the last question of the run.
    std::string Report() const { return messages.Messages.empty() ? std::string() : messages.Messages.back().first; }
    bool AllUnlocked() const { return database.Locked.empty(); }

    CFakeArea area;
    CFakeMetrics metrics;
    TRQFormManager manager{&area, nullptr, &metrics};
    CStoreDatabase database;
    CAnsweringMessages messages;
    COnePatientList patients;
    CFakeStorage storage;
    CFakeCreator creator;
    CSafePtr<CStudy> Study{new CStudy()};
    bool NoStudy = false;
    TRQShellComponents components;
    TRQActionHandler handler{components};
    std::vector<std::string> errors, statusUpdates;
};

}  // namespace

TEST(StoreAllPatientImages, ReportsSentAndAlreadyStoredSeriesOnTwoLines)
{
    StoreAllPatientImagesFixture f;
    f.database.Add("a", {rqitIntra});
    f.database.Add("b", {rqitIntra, {1}, true});
    f.database.Add("c", {rqitPanorama});
    f.handler.ExecuteStoreAllPatientImages();
    EXPECT_EQ(f.Report(), "2 image(s) were sent to storage queue.\r\n"
                          "1 image(s) were not stored because they had already been stored earlier.");
    EXPECT_EQ(f.messages.Messages.back().second, rqmtInformation);
    EXPECT_EQ(f.storage.Log, (std::vector<std::string>{"select", "store:1", "store:1"}));
    EXPECT_TRUE(f.AllUnlocked());
    EXPECT_EQ(f.statusUpdates, (std::vector<std::string>{"study-1"}));
    // The stored series were written with their new state; the one stored
    // before was not sent again.
    int updates = static_cast<int>(std::count_if(f.database.Calls.begin(), f.database.Calls.end(),
                                                 [](const std::string& c) { return c.rfind("update:", 0) == 0; }));
    EXPECT_EQ(updates, 2);
    for (const CSafePtr<CImageSeries>& series : f.database.Series) {
        EXPECT_EQ(GetStoreStatus(series->GetImageInfo(0)), rqstStored);
    }
}

TEST(StoreAllPatientImages, APatientWithoutSeriesHasEverythingStored)
{
    StoreAllPatientImagesFixture f;
    f.handler.ExecuteStoreAllPatientImages();
    EXPECT_EQ(f.Report(), "All of the patient's images have already been stored.");
    EXPECT_TRUE(f.creator.Created.empty());
}

TEST(StoreAllPatientImages, TomographySeriesAreCandidatesOnlyAsSingleImagesOrFrames)
{
    StoreAllPatientImagesFixture f;
    f.database.Add("proj-1", {rqitProjection, {1}});
    f.database.Add("proj-3", {rqitProjection, {1, 1, 1}});
    f.database.Add("reco-1", {rqitReconstruction, {1}});
    f.database.Add("reco-volume", {rqitReconstruction, {40}});
    f.database.Add("reco-empty", {rqitReconstruction, {}});
    f.handler.ExecuteStoreAllPatientImages();
    std::vector<std::string> locked;
    for (const std::string& call : f.database.Calls) {
        if (call.rfind("lock:", 0) == 0) {
            locked.push_back(call.substr(5));
        }
    }
    EXPECT_EQ(locked, (std::vector<std::string>{"proj-1", "reco-1"}));
    EXPECT_EQ(f.Report(), "2 image(s) were sent to storage queue.");
    // The volume's loaded data went back before storing began.
    EXPECT_NE(std::find(f.database.Calls.begin(), f.database.Calls.end(), "release:reco-volume"),
              f.database.Calls.end());
}

TEST(StoreAllPatientImages, FullMouthSeriesStoreTheirSlotsTogetherOrEverySeriesAlone)
{
    for (int answer : {rqmrYes, rqmrNo}) {
        SCOPED_TRACE(answer);
        StoreAllPatientImagesFixture f;
        std::vector<std::pair<int, std::string>> slots;
        std::vector<CSafePtr<CImageSeries>> inSlots;
        for (int slot = 1; slot <= 10; ++slot) {
            if (slot == 4 || slot == 7) {
                slots.push_back({slot, ""});
                continue;
            }
            CSafePtr<CImageSeries> series = f.database.Add("slot-" + std::to_string(slot), {rqitIntra});
            inSlots.push_back(series);
            // Letter case does not matter when the slot names the series.
            std::string guid = Guid(series);
            std::transform(guid.begin(), guid.end(), guid.begin(), ::toupper);
            slots.push_back({slot, "  " + guid + " "});
        }
        CSafePtr<CImageSeries> loose = f.database.Add("loose", {rqitPhoto});
        // The slots are listed in reverse: the slot index decides the order.
        std::reverse(slots.begin(), slots.end());
        CSafePtr<CFMSeries> fms = MakeFms("10", slots);
        f.database.Fms = {fms};
        f.messages.Answers[kReportQuestionFms] = answer;
        f.handler.ExecuteStoreAllPatientImages();

        ASSERT_EQ(f.creator.Created.size(), 9u);
        for (std::size_t i = 0; i < inSlots.size(); ++i) {
            EXPECT_EQ(f.creator.Created[i].Series, inSlots[i].Get());
            EXPECT_EQ(f.creator.Created[i].Fms, answer == rqmrYes ? fms.Get() : nullptr);
        }
        EXPECT_EQ(f.creator.Created[8].Series, loose.Get());
        EXPECT_EQ(f.creator.Created[8].Fms, nullptr);
        EXPECT_EQ(f.Report(), "9 image(s) were sent to storage queue.");
        EXPECT_TRUE(f.AllUnlocked());
    }
}

TEST(StoreAllPatientImages, ASeriesInTwoFullMouthSeriesCancelsTheRunWithoutReport)
{
    StoreAllPatientImagesFixture f;
    CSafePtr<CImageSeries> shared = f.database.Add("shared", {rqitIntra});
    f.database.Add("other", {rqitIntra});
    f.database.Fms = {MakeFms("1", {{1, Guid(shared)}}), MakeFms("1", {{1, Guid(shared)}})};
    f.handler.ExecuteStoreAllPatientImages();
    EXPECT_EQ(f.Report(), "Images cannot be stored to FMS because one or more of the images belong to several FMS.");
    EXPECT_EQ(f.messages.Messages.back().second, rqmtWarning);
    EXPECT_TRUE(f.creator.Created.empty());
    EXPECT_TRUE(f.AllUnlocked());
    EXPECT_TRUE(f.statusUpdates.empty());
}

TEST(StoreAllPatientImages, LockFailuresAskFirstAndAreCounted)
{
    for (int answer : {rqmrYes, rqmrNo}) {
        SCOPED_TRACE(answer);
        StoreAllPatientImagesFixture f;
        f.database.Add("free", {rqitIntra});
        CSafePtr<CImageSeries> busy = f.database.Add("busy", {rqitIntra});
        f.database.Unlockable.insert(busy.Get());
        f.messages.Answers["could not be locked"] = answer;
        f.handler.ExecuteStoreAllPatientImages();
        EXPECT_EQ(f.messages.Texts().front(),
                  "Some of the images could not be locked. Do you wish to continue anyway? (Unlocked images will not "
                  "be stored)");
        if (answer == rqmrYes) {
            EXPECT_EQ(f.Report(), "1 image(s) were sent to storage queue.\r\n"
                                  "1 image(s) could not be stored because they could not be locked.");
        } else {
            EXPECT_EQ(f.messages.Messages.size(), 1u);
            EXPECT_TRUE(f.storage.Log.empty());
        }
        EXPECT_TRUE(f.AllUnlocked());
    }
}

TEST(StoreAllPatientImages, NoDestinationEndsTheRunAfterUnlocking)
{
    StoreAllPatientImagesFixture f;
    f.database.Add("a", {rqitIntra});
    f.storage.Destination = false;
    f.handler.ExecuteStoreAllPatientImages();
    EXPECT_TRUE(f.creator.Created.empty());
    EXPECT_TRUE(f.messages.Messages.empty());
    EXPECT_EQ(f.database.Calls, (std::vector<std::string>{"lock:a", "unlock:a"}));
}

TEST(StoreAllPatientImages, FailuresOfSingleSeriesAreReportedAndCountedAsErrors)
{
    StoreAllPatientImagesFixture f;
    CSafePtr<CImageSeries> broken = f.database.Add("broken", {rqitIntra});
    f.database.Add("fine", {rqitIntra});
    CSafePtr<CImageSeries> empty = f.database.Add("empty", {rqitIntra, {}});
    f.creator.Fail.insert(broken.Get());
    f.handler.ExecuteStoreAllPatientImages();
    EXPECT_EQ(f.errors, (std::vector<std::string>{"Cannot store image. Image could not be prepared for storing.",
                                                  "Cannot store image. Image xml could not be read."}));
    EXPECT_EQ(f.Report(), "1 image(s) were sent to storage queue.\r\n"
                          "2 image(s) could not be stored because of errors.");
    EXPECT_TRUE(f.AllUnlocked());
    // The failed series' data went back all the same.
    EXPECT_NE(std::find(f.database.Calls.begin(), f.database.Calls.end(), "release:broken"), f.database.Calls.end());
}

TEST(StoreAllPatientImages, AMissingStudyIsAnError)
{
    StoreAllPatientImagesFixture f;
    f.database.Add("a", {rqitIntra});
    f.NoStudy = true;
    f.handler.ExecuteStoreAllPatientImages();
    EXPECT_EQ(f.errors, (std::vector<std::string>{"Cannot store image. Study could not be found."}));
    EXPECT_EQ(f.Report(), "1 image(s) could not be stored because of errors.");
}

TEST(StoreAllPatientImages, AnExceptionWhileStoringReleasesEveryLockAndIsReported)
{
    StoreAllPatientImagesFixture f;
    f.database.Add("first", {rqitIntra});
    CSafePtr<CImageSeries> throwing = f.database.Add("throwing", {rqitIntra});
    f.database.Add("never", {rqitIntra});
    f.creator.Throw.insert(throwing.Get());
    f.handler.ExecuteStoreAllPatientImages();
    EXPECT_TRUE(f.AllUnlocked());
    ASSERT_EQ(f.errors.size(), 1u);
    EXPECT_NE(f.errors[0].find("conversion broke"), std::string::npos);
    // The run ended at the exception: no third series, no report.
    EXPECT_EQ(f.creator.Created.size(), 2u);
    EXPECT_TRUE(f.messages.Messages.empty());
    // What was sent before still updates its study; the thrown series'
    // data went back.
    EXPECT_EQ(f.statusUpdates, (std::vector<std::string>{"study-1"}));
    EXPECT_NE(std::find(f.database.Calls.begin(), f.database.Calls.end(), "release:throwing"), f.database.Calls.end());
}

TEST(StoreAllPatientImages, AGroupSharesOneNewGuidPerRunAndKeepsItsOwnInTheRecord)
{
    StoreAllPatientImagesFixture f;
    const std::string group = "0f0e0d0c-0b0a-0908-0706-050403020100";
    f.database.Add("first", {rqitIntra, {1}, false, group, 1});
    f.database.Add("second", {rqitIntra, {1}, false, group, 2});
    f.handler.ExecuteStoreAllPatientImages();
    ASSERT_EQ(f.creator.Groups.size(), 2u);
    EXPECT_EQ(f.creator.Groups[0], f.creator.Groups[1]);
    EXPECT_NE(f.creator.Groups[0], group);
    EXPECT_EQ(f.creator.Groups[0].size(), 36u);
    // The records are written with the group's own GUID, so the group stays
    // whole when it is stored over several runs.
    EXPECT_EQ(f.database.WrittenGroups, (std::vector<std::string>{group, group}));
    for (const CSafePtr<CImageSeries>& series : f.database.Series) {
        std::string kept;
        int index = 0, count = 0;
        ASSERT_TRUE(GetImageGroup(series->GetImageInfo(0), kept, index, count));
        EXPECT_EQ(kept, group);
        EXPECT_EQ(count, 2);
        SetStoreStatus(series->GetImageInfo(0), rqstUnstored);
    }
    const std::string firstRun = f.creator.Groups[0];
    f.handler.ExecuteStoreAllPatientImages();
    ASSERT_EQ(f.creator.Groups.size(), 4u);
    EXPECT_EQ(f.creator.Groups[2], f.creator.Groups[3]);
    EXPECT_NE(f.creator.Groups[2], firstRun);
}

TEST(StoreAllPatientImages, TheSlotTitleOptionFollowsTheDicomConfiguration)
{
    for (bool on : {false, true}) {
        StoreAllPatientImagesFixture f;
        f.database.Add("a", {rqitIntra});
        f.components.DicomStore.SlotTitleToImageComments = [on] { return on; };
        f.handler.ExecuteStoreAllPatientImages();
        ASSERT_EQ(f.creator.Created.size(), 1u);
        EXPECT_EQ(f.creator.Created[0].Options, on ? rqdcoSlotTitleToImageComments : 0);
    }
}

TEST(StoreAllPatientImages, OpenImageFormsMustCloseFirst)
{
    StoreAllPatientImagesFixture f;
    f.database.Add("a", {rqitIntra});
    CFakeForm form;
    f.area.Forms = {&form};
    f.messages.Answers["must be closed"] = rqmrNo;
    f.handler.ExecuteStoreAllPatientImages();
    EXPECT_EQ(f.messages.Texts(),
              (std::vector<std::string>{"All images must be closed before this operation. Do you want to close images "
                                        "now?"}));
    EXPECT_TRUE(f.database.Calls.empty());

    // Yes closes them and the run goes on.
    f.messages.Answers["must be closed"] = rqmrYes;
    f.handler.ExecuteStoreAllPatientImages();
    EXPECT_TRUE(form.Closed);
    EXPECT_EQ(f.Report(), "1 image(s) were sent to storage queue.");
}

TEST(StoreAllPatientImages, CancellingTheProgressStopsBeforeTheNextSeries)
{
    StoreAllPatientImagesFixture f;
    CFakeProgress progress;
    progress.CancelAt = 1;
    f.components.DicomStore.Progress = &progress;
    f.database.Add("a", {rqitIntra});
    f.database.Add("b", {rqitIntra});
    f.database.Add("c", {rqitIntra});
    f.handler.ExecuteStoreAllPatientImages();
    EXPECT_EQ(progress.Log, (std::vector<std::string>{"Storing images.../3", "step:1", "end"}));
    EXPECT_EQ(f.creator.Created.size(), 1u);
    // The series not tried are no errors.
    EXPECT_EQ(f.Report(), "1 image(s) were sent to storage queue.");
    EXPECT_TRUE(f.AllUnlocked());
}

TEST(StoreAllPatientImages, WithoutAStorageFrontEndNothingIsClosedLockedOrAsked)
{
    StoreAllPatientImagesFixture f;
    f.database.Add("a", {rqitIntra});
    CFakeForm form;
    f.area.Forms = {&form};
    f.components.DicomStore.Storage = nullptr;
    f.handler.ExecuteStoreAllPatientImages();
    EXPECT_TRUE(f.messages.Messages.empty());
    EXPECT_TRUE(f.database.Calls.empty());
    EXPECT_FALSE(form.Closed);
    EXPECT_EQ(f.errors, (std::vector<std::string>{"This function is not available in this edition."}));
}

TEST(DicomStoring, AlreadyStoredRules)
{
    struct Case {
        std::vector<bool> Stored;
        bool FirstImage, AnyImage;
    } cases[] = {
        {{}, false, false},          {{true}, true, true},           {{false, true}, false, true},
        {{true, false}, true, true}, {{false, false}, false, false},
    };
    for (const Case& c : cases) {
        CSafePtr<CImageSeries> series(new CImageSeries(CGuid()));
        for (bool stored : c.Stored) {
            CSafePtr<CImage> image(new CImage(2, 2, 8, 1, CImage::TypeGrey));
            SetStoreStatus(image->info, stored ? rqstStored : rqstUnstored);
            series->AddImage(image);
        }
        EXPECT_EQ(IsSeriesAlreadyStored(series, rqsrFirstImage), c.FirstImage);
        EXPECT_EQ(IsSeriesAlreadyStored(series, rqsrAnyImage), c.AnyImage);
    }
    EXPECT_FALSE(IsSeriesAlreadyStored(CSafePtr<CImageSeries>(), rqsrAnyImage));
}

TEST(DicomStoring, GroupSwapPutsTheOriginalBackAndLeavesOtherImagesAlone)
{
    TRQGroupGuidMap map;
    CSafePtr<CImage> grouped(new CImage(2, 2, 8, 1, CImage::TypeGrey));
    SetImageGroup(grouped->info, "group-a", 3, 5);
    CSafePtr<CImage> single(new CImage(2, 2, 8, 1, CImage::TypeGrey));
    std::string during;
    {
        TRQGroupGuidSwap swap(grouped->info, map);
        TRQGroupGuidSwap none(single->info, map);
        EXPECT_TRUE(swap.Swapped());
        EXPECT_FALSE(none.Swapped());
        int index = 0, count = 0;
        GetImageGroup(grouped->info, during, index, count);
        EXPECT_EQ(index, 3);
        EXPECT_EQ(count, 5);
    }
    EXPECT_EQ(during, map.Get("group-a"));
    std::string after;
    int index = 0, count = 0;
    GetImageGroup(grouped->info, after, index, count);
    EXPECT_EQ(after, "group-a");
    EXPECT_EQ(map.Size(), 1u);
    std::string unused;
    EXPECT_FALSE(GetImageGroup(single->info, unused, index, count));
}

}  // namespace store_all_patient_images_test
