// The capture facade over recording sources: the kind-to-source table, the
// context broadcast, starting and ending, device operations, the release log.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture/RQImageCapture.h"
#include "coretal/MessageSink.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "image/Guid.h"
#include "metadata/ImageInfo.h"

namespace {

// Stands on the real base class and overrides its hooks, each writing "name:step argument". All
// sources of a test share one list, so it shows which source was reached and in what order. The
// base class still decides whether a hook runs at all.
class CRecordingSource : public TRQImageCaptureSource {
public:
    CRecordingSource(std::string name, std::vector<std::string>& log, std::set<int> kinds, bool initialized = true)
        : Name(std::move(name)), Log(log)
    {
        SupportedKinds = std::move(kinds);
        Initialized = initialized;
    }
    // Writes to the shared list while the source is being deleted, so the list must outlive the
    // facade that owns the source.
    ~CRecordingSource() override { Log.push_back(Name + ":deleted"); }
    bool GetDeviceName(int kind, std::string& name) const override
    {
        name = Name + " " + std::to_string(kind);
        return true;
    }
    bool IsDeviceKindAvailable(int kind) const override
    {
        Log.push_back(Name + ":available " + std::to_string(kind));
        return Available;
    }
    bool DoStartCapture(int kind) override
    {
        Log.push_back(Name + ":start " + std::to_string(kind));
        return true;
    }
    bool DoEndCapture(int kind) override
    {
        Log.push_back(Name + ":end " + std::to_string(kind));
        return EndAnswer;
    }
    void DeviceKindModalityChanged(int kind) override { Log.push_back(Name + ":modality " + std::to_string(kind)); }
    // The suffix is read from the base class's own copy of the name, so the entry also shows that
    // the new value was stored before the hook was called.
    void PatientNameChanged() override { Log.push_back(Name + ":name " + PatientName.NameSuffix); }
    void PatientGuidChanged() override { Log.push_back(Name + ":patient " + PatientGuid); }
    bool DoReleaseTempImage(const std::string& id) override
    {
        Log.push_back(Name + ":release " + id);
        return true;
    }
    bool CheckReady() override
    {
        // Answers false on purpose: the readiness test can then tell a source's own answer from
        // the true given for an absent one.
        Log.push_back(Name + ":ready");
        return false;
    }
    bool PerformDeviceOperation(const TRQDeviceOperationPtr& operation) override
    {
        // The cast gives null for every other type of operation. Those go on to the base class,
        // which reports them as unknown.
        if (auto* query = dynamic_cast<TRQZORVDeviceOperation_RefreshStatusQuery*>(operation.Get())) {
            query->RefreshRunning = true;
            Log.push_back(Name + ":op " + operation->GetOperationName());
            return true;
        }
        return TRQImageCaptureSource::PerformDeviceOperation(operation);
    }
    std::string Name;
    std::vector<std::string>& Log;
    bool Available = true;
    bool EndAnswer = true;
};

struct CFacadeFixture : ::testing::Test {
    // The two lists are declared before the facade and so are destroyed after it. The facade's
    // destructor still writes to both, through the sources' destructors and through OnError.
    std::vector<std::string> log;
    std::vector<std::string> errors;
    std::unique_ptr<TRQImageCapture> capture = std::make_unique<TRQImageCapture>();
    // Borrowed pointers for looking into the sources. The facade owns them, so they are valid only
    // as long as it lives and keeps them.
    CRecordingSource* sources[6] = {};
    void SetUp() override
    {
        const char* names[] = {"ZORV", "TWAIN", "Cam", "VKT", "CBCT", "ZuDa"};
        // Together the sets cover kinds 0 to 28, each exactly once. They are not all continuous:
        // 21 belongs to the first source, and 25 is cut out of the range 22 to 28.
        std::set<int> kinds[] = {{0, 1, 2, 3, 4, 5, 6, 7, 21}, {8}, {9}, {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20},
                                 {22, 23, 24, 26, 27, 28}, {25}};
        for (int i = 0; i < 6; ++i) {
            auto source = std::make_unique<CRecordingSource>(names[i], log, kinds[i]);
            // The pointer must be taken before the move, which leaves source empty.
            sources[i] = source.get();
            capture->SetSource(i, std::move(source));
        }
        capture->OnError = [this](TRQError& e) { errors.push_back(e.ErrorMessage.Message); };
    }
};

TEST(CaptureKindTable, KindsMapToTheirSources)
{
    struct {
        int Kind;
        // The last three cases lie outside the known kinds. Values above 28 and negative ones fall
        // back to index 0 and are not treated as errors.
        int Source;
    } cases[] = {{0, 0}, {5, 0},  {7, 0},  {21, 0}, {8, 1},  {9, 2},   {10, 3}, {20, 3}, {16, 3},
                 {22, 4}, {24, 4}, {26, 4}, {28, 4}, {25, 5}, {29, 0}, {200, 0}, {-1, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(static_cast<int>(GetSourceIndex(c.Kind)), c.Source) << "kind " << c.Kind;
    }
}

TEST_F(CFacadeFixture, StartCaptureGoesToEverySourceButOnlyTheServingOneActs)
{
    EXPECT_TRUE(capture->StartCapture(5));
    EXPECT_EQ(log, (std::vector<std::string>{"ZORV:start 5"}));
    log.clear();
    // The table still maps 5 to this source, but the source no longer claims the kind. Nobody
    // acts, so the start fails without calling a hook.
    sources[0]->SupportedKinds.erase(5);
    EXPECT_FALSE(capture->StartCapture(5));
    EXPECT_TRUE(log.empty());
}

TEST_F(CFacadeFixture, KindOutsideTheTableAsksTheZorvSource)
{
    // No source has 29 in its set. The table's fallback picks index 0, and the answer is whatever
    // that source says.
    EXPECT_TRUE(capture->IsDeviceKindAvailable(29));
    EXPECT_EQ(log, (std::vector<std::string>{"ZORV:available 29"}));
    EXPECT_EQ(capture->GetDeviceKindName(8), "TWAIN 8");
    EXPECT_EQ(capture->GetSourceText(12), "VKT 12");
}

TEST_F(CFacadeFixture, UninitializedSourceShowsTheMessageAndRefuses)
{
    CRecordingMessageSink sink;
    CScopedMessageSink scope(&sink);
    // A facade of its own, with no message handler set. The text therefore goes to the global
    // sink.
    auto lone = std::make_unique<TRQImageCapture>();
    lone->SetSource(1, std::make_unique<CRecordingSource>("TWAIN", log, std::set<int>{8}, false));
    EXPECT_FALSE(lone->StartCapture(8));
    ASSERT_EQ(sink.GetMessages().size(), 1u);
    EXPECT_EQ(sink.GetMessages()[0].Text, "Capturing is not initialized.");
    std::vector<std::string> shown;
    // Once a handler is set, the same text is expected there.
    lone->OnShowMessage = [&](const std::string& text) { shown.push_back(text); };
    // Ending looks at enabled kinds only. Without this line the facade would have nothing to end
    // and would answer true, as the test of EndCaptureAll shows.
    lone->SetDeviceKindEnabled(8, 1);
    EXPECT_FALSE(lone->EndCapture());
    EXPECT_EQ(shown, (std::vector<std::string>{"Capturing is not initialized."}));
}

TEST_F(CFacadeFixture, ContextBroadcastOnlyOnChange)
{
    TRQPatientName name;
    name.FirstName = "Ada";
    capture->SetPatientName(name);
    // The same content again: the names are compared by value and nothing is sent.
    capture->SetPatientName(name);
    name.NameSuffix = "Jr";
    capture->SetPatientName(name);
    int names = 0;
    for (const std::string& line : log) {
        // Adds 1 for each line that contains ":name" and 0 for the others.
        names += line.find(":name") != std::string::npos;
    }
    EXPECT_EQ(names, 12);  // two changes, six sources each
    EXPECT_EQ(sources[3]->PatientName.NameSuffix, "Jr");
    log.clear();
    capture->SetPatientGuid("g1");
    capture->SetPatientGuid("g1");
    EXPECT_EQ(log.size(), 6u);
}

TEST_F(CFacadeFixture, ModalityOfAKindReachesEverySourceButOnlyItsOwnerIsTold)
{
    capture->SetDeviceKindModality(8, 2);
    for (CRecordingSource* s : sources) {
        // Each source stores the value, also those that do not serve kind 8. Only the hook call is
        // limited to the owner.
        EXPECT_EQ(s->KindModality[8], 2);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"TWAIN:modality 8"}));
    log.clear();
    capture->SetDeviceKindModality(8, 2);
    EXPECT_TRUE(log.empty());
}

TEST_F(CFacadeFixture, EndCaptureAllEndsTheEnabledKinds)
{
    // With no kind enabled there is nothing to end, which counts as success.
    EXPECT_TRUE(capture->EndCapture());
    EXPECT_TRUE(log.empty());
    capture->SetDeviceKindEnabled(1, 1);
    capture->SetDeviceKindEnabled(10, 1);
    EXPECT_TRUE(capture->EndCaptureAll());
    EXPECT_EQ(log, (std::vector<std::string>{"ZORV:end 1", "VKT:end 10"}));
    // One source that refuses is enough to make the whole call answer false.
    sources[3]->EndAnswer = false;
    EXPECT_FALSE(capture->EndCaptureAll());
}

TEST_F(CFacadeFixture, DeviceOperationsGoToTheServingSource)
{
    // The plain pointer is kept to read the result, which comes back inside the operation object.
    // It stays valid as long as the smart pointer holds the object.
    auto* query = new TRQZORVDeviceOperation_RefreshStatusQuery();
    TRQDeviceOperationPtr operation(query);
    EXPECT_TRUE(capture->PerformDeviceOperation(operation));
    EXPECT_TRUE(query->RefreshRunning);
    EXPECT_EQ(log.back(), "ZORV:op BatteryRefreshStatusQuery");
    // An operation a source does not know: logged and reported.
    EXPECT_FALSE(capture->PerformDeviceOperation(
        TRQDeviceOperationPtr(new TRQImageCaptureDeviceOperation(12, "Polish"))));
    // One refused operation gives two reports: first the details with kind and name, then the
    // general message. Kind 12 leads to the VKT source, whose override passes the operation on to
    // the base class.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "Device: 12\r\nOperation: Polish");
    EXPECT_EQ(errors[1], "Unknown device operation.");
    // No source for the kind: false, defaults kept.
    auto empty = std::make_unique<TRQImageCapture>();
    auto* second = new TRQZORVDeviceOperation_RefreshStatusQuery();
    TRQDeviceOperationPtr secondOperation(second);
    // Without a source nobody touches the operation, so its result field keeps the value it was
    // made with.
    EXPECT_FALSE(empty->PerformDeviceOperation(secondOperation));
    EXPECT_FALSE(second->RefreshRunning);
}

TEST_F(CFacadeFixture, ReadinessOfAnAbsentSourceIsTrue)
{
    EXPECT_FALSE(capture->CheckSourceReady(0));
    // The fixture fills indexes 0 to 5. At 6 there is no source, and an absent source must not
    // hold anything up, so it counts as ready.
    EXPECT_TRUE(capture->CheckSourceReady(6));
    EXPECT_EQ(capture->GetSource(6), nullptr);
}

TEST_F(CFacadeFixture, ReleaseTempImagesByCaptureIdSource)
{
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid()));
    // Adds a small grey image to the series and writes a capture id into its info only when a
    // source name is given.
    auto addImage = [&](const std::string& source, const std::string& id) {
        CSafePtr<CImage> image(new CImage(2, 2, 8, 1, CImage::TypeGrey));
        image->SetInfo(CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image")));
        if (!source.empty()) {
            SetTempCaptureId(image->info, source, id);
        }
        series->AddImage(image);
        return image;
    };
    // An image without a capture id has nothing to release and does not make the call fail.
    addImage("", "");
    EXPECT_TRUE(capture->ReleaseTempImages(series));
    CSafePtr<CImage> vkt = addImage("vkt", "17");
    EXPECT_TRUE(capture->ReleaseTempImages(series));
    std::string source, id;
    // A successful release removes the id from the image, so the same temporary image is not
    // released twice.
    EXPECT_FALSE(GetTempCaptureId(vkt->info, source, id));
    EXPECT_EQ(log.back(), "VKT:release 17");
    CSafePtr<CImage> twain = addImage("TWAIN", "4");
    // One image that cannot be released makes the call fail, and its id stays in the info.
    EXPECT_FALSE(capture->ReleaseTempImages(series));
    EXPECT_TRUE(GetTempCaptureId(twain->info, source, id));
    // A missing series fails, unlike a series in which nothing has to be released.
    EXPECT_FALSE(capture->ReleaseTempImages(CSafePtr<CImageSeries>()));
}

TEST(CaptureFacadeRelease, DestructorWritesEveryLineEvenWithoutSources)
{
    // Declared outside the block, because both lists are filled while the facade is being
    // destroyed.
    std::vector<std::string> lines, log;
    {
        TRQImageCapture capture;
        // Only index 1 is filled. The release lines are still written for all six places, while
        // only this source records a deletion.
        capture.SetSource(1, std::make_unique<CRecordingSource>("TWAIN", log, std::set<int>{8}));
        capture.OnError = [&](TRQError& e) {
            EXPECT_TRUE(e.ErrorMessage.Silent);
            EXPECT_EQ(e.ErrorMessage.Type, 3);
            lines.push_back(e.ErrorMessage.Message);
        };
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"RQImageCapture's destructor started.", "ZORVCapture released.",
                                               "TWAINCapture released.", "VozerIviCapture released.",
                                               "VKTCapture released.", "CBCTCapture released.",
                                               "ZuDazuduzCapture released.", "RQImageCapture's destructor ended."}));
    EXPECT_EQ(log, (std::vector<std::string>{"TWAIN:deleted"}));
}

}  // namespace
