/*
 * Checks when storing a document's images asks the user, which images reach the DICOM conversion
 * and what their metadata holds afterwards. The store tests fill a single image or stack document
 * from the fixtures, bind a StoreRecorder in place of the real conversion and storage, and then
 * call StoreImages. Where a question can come up, a Questions object answers it and keeps its
 * text. The recorder must be bound before StoreImages runs, and it notes the image group as it
 * stands at the moment of conversion. The last test covers the status reader on which the other
 * expectations rest.
 */
#include "documents/RQSingleImageDocument.h"
#include "documents/RQStackImageDocument.h"

#include "DocumentFixtures.h"
#include "FakeDocumentView.h"
#include "documents/DocumentMessages.h"
#include "metadata/ImageFlags.h"
#include "metadata/ImageInfo.h"
#include "metadata/ImageGeometry.h"
#include "metadata/ImageStorage.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

using docfix::SetAttr;

// Answers the document's message boxes in place of a user. The installed function holds a pointer
// to this object and is shared by the whole process, so the destructor takes it out again;
// otherwise a later test would call into a dead object.
struct Questions {
    // Read at the time of each question, so a test may set it after construction.
    int answer = docmsg::ResultYes;
    std::vector<std::string> texts;
    Questions()
    {
        docmsg::SetMessageFunction([this](const std::string& text, int, int) {
            texts.push_back(text);
            return answer;
        });
    }
    ~Questions() { docmsg::SetMessageFunction({}); }
};

// Binds a recording DICOM conversion and store; the store fails for the
// images whose GUID is listed.
struct StoreRecorder {
    // One entry for each converted image, written as group/index/count, for example "old/1/3".
    std::vector<std::string> storedGroups;
    std::set<std::string> failing;
    int stores = 0;
    // Sets the callbacks that StoreImages goes through. The conversion callback keeps a pointer to
    // this recorder, so the document must not store once the recorder is gone.
    void Bind(TRQImageDocument& doc)
    {
        doc.OnCheckStorageDestination = [](TRQImageDocument*, bool) { return true; };
        doc.OnCreateDicomImages = [this](TRQImageDocument*, const CSafePtr<CPatient>&, const CSafePtr<CStudy>&,
                                         const CSafePtr<CFMSeries>&, const CSafePtr<CImageSeries>&,
                                         const CSafePtr<CImage>& image, unsigned, TRQDicomImages& images,
                                         unsigned&) {
            // Comes first, so that a failing image gets no UID and appears neither in the count
            // nor in the groups.
            if (failing.count(GetImageGuid(image->info)))
                return false;
            SetDicomInstanceUid(image->info, "1.2.3." + std::to_string(++stores));
            std::string group;
            int index = 0, count = 0;
            GetImageGroup(image->info, group, index, count);
            storedGroups.push_back(group + "/" + std::to_string(index) + "/" + std::to_string(count));
            images.push_back(CSafePtr<CXmlTreeNode>(new CXmlTreeNode("data_set")));
            return true;
        };
        doc.OnStoreDicomImages = [](TRQImageDocument*, const std::string&, bool, const TRQDicomImages&) {
            return true;
        };
        doc.OnUpdateSeries = [](TRQImageDocument*, const CSafePtr<CImageSeries>&) { return true; };
    }
};

// The answer is No in all three runs. Only "stored" leads to the question, so only there does the
// No stop the store; "unstored" and "verified" go through without one.
TEST(StoreImages, SingleImageAsksOnlyWhenStored)
{
    for (const char* status : {"unstored", "verified", "stored"}) {
        Questions questions;
        questions.answer = docmsg::ResultNo;
        TRQSingleImageDocument doc;
        FakeDocumentView view;
        doc.AttachView(&view);
        auto image = docfix::MakeImage("intra");
        SetAttr(image->info, "general", "store_status", status);
        doc.Initialize({}, docfix::MakeStudy(), docfix::MakeSeries(image));
        StoreRecorder recorder;
        recorder.Bind(doc);
        const bool stored = doc.StoreImages();
        if (std::string(status) == "stored") {
            EXPECT_FALSE(stored);
            EXPECT_EQ(questions.texts.size(), 1u);
            EXPECT_EQ(recorder.stores, 0);
        } else {
            EXPECT_TRUE(stored) << status;
            EXPECT_TRUE(questions.texts.empty()) << status;
            std::string uid;
            EXPECT_TRUE(GetDicomInstanceUid(doc.GetImage()->info, uid));
            EXPECT_EQ(uid, "1.2.3.1");
            // 1 stands for stored, so an image that began as "verified" (2) or "unstored" (0) has
            // been marked by the store.
            EXPECT_EQ(GetStoreStatusTriState(doc.GetImage()->info), 1);
        }
    }
}

TEST(StoreImages, SingleImageWithoutDestinationStoresNothing)
{
    TRQSingleImageDocument doc;
    FakeDocumentView view;
    doc.AttachView(&view);
    doc.Initialize({}, docfix::MakeStudy(), docfix::MakeSeries(docfix::MakeImage("intra")));
    StoreRecorder recorder;
    recorder.Bind(doc);
    // Must follow Bind, which sets a check that answers true.
    doc.OnCheckStorageDestination = [](TRQImageDocument*, bool) { return false; };
    EXPECT_FALSE(doc.StoreImages());
    EXPECT_EQ(recorder.stores, 0);
}

// A stack whose layers take their store status from a list, one layer for each entry. The views
// belong to the vector here, which is why FreeItemView does nothing; holding them by pointer keeps
// their addresses valid while the vector grows.
class StoreStack : public TRQStackImageDocument {
public:
    std::vector<std::unique_ptr<FakeDocumentView>> views;
    explicit StoreStack(const std::vector<std::string>& statuses)
    {
        // The list is captured by value because the callback stays with the document, while the
        // argument may be a temporary. The callback must be set before InitializeFromSeries, which
        // is handed layer 0 and gets the others through it.
        OnRetrieveImages = [statuses](TRQImageDocument*, const std::string&, int index, CSafePtr<CStudy>& study,
                                      CSafePtr<CImageSeries>& series, CSafePtr<CImage>&, IRQDocumentView*&,
                                      TRQImageDocument*&) {
            series = Layer(index, statuses);
            study = docfix::MakeStudy();
            return true;
        };
        InitializeFromSeries(true, {}, docfix::MakeStudy(), Layer(0, statuses));
    }
    static CSafePtr<CImageSeries> Layer(int index, const std::vector<std::string>& statuses)
    {
        auto image = docfix::MakeImage("panorama");
        // Starts each layer in a group named "old", so that a stored copy still carrying it can be
        // told from one with the new group.
        SetImageGroup(image->info, "old", index, static_cast<int>(statuses.size()));
        SetAttr(image->info, "general", "store_status", statuses[static_cast<std::size_t>(index)]);
        return docfix::MakeSeries(image);
    }

protected:
    IRQDocumentView* CreateItemView() override
    {
        views.push_back(std::make_unique<FakeDocumentView>());
        return views.back().get();
    }
    void FreeItemView(IRQDocumentView*) override {}
};

TEST(StoreImages, StackStoresVerifiedLayersOnlyAfterYes)
{
    // Of the three layers one is unstored. No stores just that one and still counts as success,
    // Yes stores all three, and Cancel stores none and answers false.
    struct Row { int answer; bool result; int stores; };
    for (const Row& row : {Row{docmsg::ResultNo, true, 1}, Row{docmsg::ResultYes, true, 3},
                           Row{docmsg::ResultCancel, false, 0}}) {
        Questions questions;
        questions.answer = row.answer;
        StoreStack stack({"stored", "verified", "unstored"});
        ASSERT_EQ(stack.GetItemCount(), 3);
        StoreRecorder recorder;
        recorder.Bind(stack);
        EXPECT_EQ(stack.StoreImages(), row.result) << row.answer;
        // One question covers both the "stored" and the "verified" layer.
        EXPECT_EQ(questions.texts.size(), 1u);
        EXPECT_EQ(recorder.stores, row.stores) << row.answer;
        // Every stored copy carries one new group with its own index and count.
        std::set<std::string> groups;
        for (const auto& entry : recorder.storedGroups) {
            // A search from the end limited to position 0 finds the text only at the very start,
            // so this is a test for the prefix.
            EXPECT_EQ(entry.rfind(stack.GetGroupGuid() + "/", 0), 0u) << entry;
            EXPECT_NE(entry.rfind("old/", 0), 0u);
            groups.insert(entry);
        }
        EXPECT_EQ(groups.size(), recorder.storedGroups.size());
    }
}

// Layer 0 is converted and layer 1 refused: the whole call answers false, yet layer 0 keeps its
// new status.
TEST(StoreImages, StackWithoutStoredLayersAsksNothingAndKeepsAFailedLayer)
{
    Questions questions;
    StoreStack stack({"unstored", "unstored"});
    StoreRecorder recorder;
    recorder.Bind(stack);
    const std::string failingGuid = GetImageGuid(stack.GetItem(1).Image->info);
    recorder.failing.insert(failingGuid);
    const std::string before = stack.GetItem(1).Image->info->GetXml();
    EXPECT_FALSE(stack.StoreImages());
    EXPECT_TRUE(questions.texts.empty());
    EXPECT_EQ(recorder.stores, 1);
    EXPECT_EQ(GetStoreStatusTriState(stack.GetItem(0).Image->info), 1);
    // Comparing the whole XML shows that the refused layer took on no new group, UID or status.
    EXPECT_EQ(stack.GetItem(1).Image->info->GetXml(), before);
}

// A missing status, an unknown word and a null node all read as 0. Blanks around the word are
// ignored, as " verified " shows.
TEST(StoreImages, TriStateReader)
{
    auto image = docfix::MakeImage("intra");
    EXPECT_EQ(GetStoreStatusTriState(image->info), 0);
    for (auto [text, value] : {std::pair{"stored", 1}, std::pair{" verified ", 2}, std::pair{"unstored", 0},
                               std::pair{"other", 0}}) {
        SetAttr(image->info, "general", "store_status", text);
        EXPECT_EQ(GetStoreStatusTriState(image->info), value) << text;
    }
    // The plain reader still counts "verified" as stored.
    SetAttr(image->info, "general", "store_status", "verified");
    EXPECT_EQ(GetStoreStatus(image->info), rqstStored);
    EXPECT_EQ(GetStoreStatusTriState({}), 0);
}

}  // namespace
