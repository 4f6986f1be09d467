/*
 * Covers deleting images, moving them to another patient and moving them to another study, for
 * single-image and stack documents. The documents only report what is to happen, through lists of
 * GUIDs, a close flag and callbacks; the tests play the owner that supplies layers, saves series
 * and answers the questions. The save status of a series decides the path: it settles what is
 * listed as deleted, what must be saved before a move and whether a move to a study goes through
 * the callback. Output variables are often reused between calls, so that stale contents would
 * show.
 */
#include "documents/RQSingleImageDocument.h"
#include "documents/RQStackImageDocument.h"

#include "DocumentFixtures.h"
#include "FakeDocumentView.h"
#include "documents/DocumentMessages.h"
#include "metadata/ImageGeometry.h"
#include "metadata/TempData.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Plays the user for both kinds of dialog. The answer and choice are read when a question comes,
// so a test can change them between calls. The functions hold this object's address, so it must
// stay in place until the destructor has removed them.
struct Answers {
    int answer = docmsg::ResultYes;
    int choice = 0;
    std::vector<std::string> asked;
    Answers()
    {
        docmsg::SetMessageFunction([this](const std::string& text, int, int) {
            asked.push_back(text);
            return answer;
        });
        docmsg::SetOptionsFunction([this](const std::string& text, int, int, int& chosen,
                                          const std::vector<std::string>& choices) {
            asked.push_back(text);
            EXPECT_EQ(choices.size(), 2u);
            // The first choice has to be preselected when the dialog opens; only then is it
            // replaced by the test's choice.
            EXPECT_EQ(chosen, 0);
            chosen = choice;
            return answer;
        });
    }
    ~Answers()
    {
        docmsg::SetMessageFunction({});
        docmsg::SetOptionsFunction({});
    }
};

// A stack with one layer per status, supplied through the retrieval callback.
class Stack : public TRQStackImageDocument {
public:
    // Owns the item views. FreeItemView only counts, so a view that the document has given up
    // still exists until the stack is destroyed.
    std::vector<std::unique_ptr<FakeDocumentView>> views;
    int freed = 0;
    explicit Stack(const std::vector<std::string>& statuses)
    {
        // The statuses are captured by value, because the callback outlives the constructor's
        // argument, which is a temporary in the tests.
        OnRetrieveImages = [statuses](TRQImageDocument*, const std::string&, int index, CSafePtr<CStudy>& study,
                                      CSafePtr<CImageSeries>& series, CSafePtr<CImage>&, IRQDocumentView*&,
                                      TRQImageDocument*&) {
            series = Layer(index, static_cast<int>(statuses.size()), statuses[static_cast<std::size_t>(index)]);
            study = docfix::MakeStudy();
            return true;
        };
        // Comes after the callback is set, since only layer 0 is passed in here and the others
        // have to be retrieved. Virtual calls made from this constructor body already reach the
        // overrides below.
        InitializeFromSeries(true, docfix::MakePatient(), docfix::MakeStudy(),
                             Layer(0, static_cast<int>(statuses.size()), statuses[0]));
    }
    static CSafePtr<CImageSeries> Layer(int index, int count, const std::string& status)
    {
        auto image = docfix::MakeImage("panorama");
        // The shared group name with index and count makes separate series the layers of one
        // stack: three statuses give indexes 0 to 2 and a count of 3.
        SetImageGroup(image->info, "g", index, count);
        return docfix::MakeSeries(image, status);
    }

protected:
    IRQDocumentView* CreateItemView() override
    {
        views.push_back(std::make_unique<FakeDocumentView>());
        return views.back().get();
    }
    void FreeItemView(IRQDocumentView*) override { ++freed; }
};

TEST(DeleteImages, SingleImageAsksAndListsByStatus)
{
    Answers answers;
    for (const char* status : {"saved", "unsaved"}) {
        TRQSingleImageDocument doc;
        FakeDocumentView view;
        doc.AttachView(&view);
        auto series = docfix::MakeSeries(docfix::MakeImage("intra"), status);
        doc.Initialize({}, docfix::MakeStudy(), series);
        std::vector<std::string> dropped, deleted;
        bool close = false;
        // Refusing comes first, so the empty list is checked before the second call fills it.
        answers.answer = docmsg::ResultNo;
        EXPECT_FALSE(doc.DeleteImages(dropped, deleted, close));
        EXPECT_TRUE(dropped.empty());
        answers.answer = docmsg::ResultYes;
        EXPECT_TRUE(doc.DeleteImages(dropped, deleted, close));
        EXPECT_TRUE(close);
        EXPECT_EQ(dropped, std::vector<std::string>{series->GetGuid().GetString()});
        // Both series are dropped from the form, but only the saved one is also listed for
        // deletion.
        EXPECT_EQ(deleted.size(), std::string(status) == "saved" ? 1u : 0u) << status;
    }
    EXPECT_EQ(answers.asked.back(), "Are you sure you want to delete selected image?");
}

TEST(DeleteImages, StackChoosesActiveOrAll)
{
    Answers answers;
    Stack stack({"saved", "unsaved", "saved"});
    ASSERT_EQ(stack.GetItemCount(), 3);
    stack.SetActiveItem(2);
    std::vector<std::string> dropped, deleted;
    // Starts as true, so the false expected below must have been written by the call.
    bool close = true;
    answers.choice = 0;
    // The dialog with choices is confirmed with Ok, whereas the plain question for a single image
    // takes Yes.
    answers.answer = docmsg::ResultOk;
    EXPECT_TRUE(stack.DeleteImages(dropped, deleted, close));
    EXPECT_FALSE(close);
    EXPECT_EQ(answers.asked.back(), "What do you want to delete?");
    ASSERT_EQ(dropped.size(), 1u);
    // The form drops the layer; the last one was removed, so the new last shows.
    EXPECT_TRUE(stack.SeriesRemoved(dropped[0]));
    EXPECT_EQ(stack.GetItemCount(), 2);
    EXPECT_EQ(stack.GetActiveIndex(), 1);
    EXPECT_EQ(stack.freed, 1);

    // Choice 1 takes all remaining layers, here the saved and the unsaved one: two are dropped and
    // the document closes.
    answers.choice = 1;
    EXPECT_TRUE(stack.DeleteImages(dropped, deleted, close));
    EXPECT_TRUE(close);
    EXPECT_EQ(dropped.size(), 2u);
    EXPECT_EQ(deleted.size(), 1u);  // the unsaved layer is only dropped
    // Cancelling must also empty the list, which still holds the two GUIDs of the previous call.
    answers.answer = docmsg::ResultCancel;
    EXPECT_FALSE(stack.DeleteImages(dropped, deleted, close));
    EXPECT_TRUE(dropped.empty());
}

TEST(MoveImages, StackSavesUnsavedLayersFirstAndEmptiesTheListOnFailure)
{
    Stack stack({"saved", "changed", "unsaved"});
    int saves = 0;
    bool fail = false;
    // Updates and inserts raise the same counter. The saved layer needs neither, so three layers
    // give two saves, yet all three are listed as moved.
    stack.OnUpdateSeries = [&](TRQImageDocument*, const CSafePtr<CImageSeries>&) {
        ++saves;
        return !fail;
    };
    stack.OnInsertSeries = [&](TRQImageDocument*, const CSafePtr<CImageSeries>&, const CSafePtr<CStudy>&) {
        ++saves;
        return !fail;
    };
    std::vector<std::string> moved;
    bool close = false;
    EXPECT_TRUE(stack.MoveImagesToPatient(moved, close));
    EXPECT_EQ(saves, 2);
    EXPECT_EQ(moved.size(), 3u);
    EXPECT_TRUE(close);

    Stack failing({"changed", "changed"});
    failing.OnUpdateSeries = [](TRQImageDocument*, const CSafePtr<CImageSeries>&) { return false; };
    // The list and the flag still hold three GUIDs and true from the successful move, so the call
    // has to reset both.
    EXPECT_FALSE(failing.MoveImagesToPatient(moved, close));
    EXPECT_TRUE(moved.empty());
    EXPECT_FALSE(close);
}

TEST(MoveToStudy, ByStatusReadOnlyAndOwnStudy)
{
    Answers answers;
    // Each row gives the status and read-only flag, the answer of the move callback, and then the
    // expected result, number of callback calls and whether the series XML gets the new study
    // GUID.
    struct Row { const char* status; bool readOnly; bool moveAnswer; bool result; int moveCalls; bool guidRewritten; };
    // An unsaved series is moved by rewriting its study GUID, without the callback. A saved one
    // goes through the callback, whose answer becomes the result, and its GUID is not rewritten
    // here. A read-only one fails before the callback.
    for (const Row& row : {Row{"unsaved", false, true, true, 0, true}, Row{"saved", false, true, true, 1, false},
                           Row{"saved", false, false, false, 1, false}, Row{"saved", true, true, false, 0, false}}) {
        TRQSingleImageDocument doc;
        FakeDocumentView view;
        doc.AttachView(&view);
        auto study = docfix::MakeStudy();
        auto series = docfix::MakeSeries(docfix::MakeImage("intra"), row.status);
        SetSeriesReadOnly(series->GetInfo(), row.readOnly);
        doc.Initialize({}, study, series);
        int moveCalls = 0;
        doc.OnMovePatientData = [&](TRQImageDocument*, int kind, const CSafePtr<CImageSeries>&,
                                    const CSafePtr<CStudy>&) {
            EXPECT_EQ(kind, 1);
            ++moveCalls;
            return row.moveAnswer;
        };
        auto target = docfix::MakeStudy();
        std::vector<std::string> changed;
        // Without a source view there is nothing to move, so the answer is false even for a valid
        // target.
        EXPECT_FALSE(doc.CanMoveToStudy(nullptr, target, {}));
        EXPECT_TRUE(doc.CanMoveToStudy(&view, target, {}));
        EXPECT_EQ(doc.MoveToStudy(&view, changed, target, {}), row.result) << row.status;
        EXPECT_EQ(moveCalls, row.moveCalls) << row.status;
        EXPECT_EQ(series->GetInfoValue("study_guid") == target->GetGuid().GetString(), row.guidRewritten);
        if (!row.readOnly) {
            // Two entries are reported even in the row where the callback refuses; only the
            // document's study tells the two outcomes apart.
            EXPECT_EQ(changed.size(), 2u);
            EXPECT_EQ(doc.GetStudy().Get() == target.Get(), row.result);
        }
        // Dropping on its own study changes nothing.
        changed.clear();
        if (!row.readOnly && row.result) {
            // After a successful move the target is the document's own study, so the same call
            // again succeeds with nothing reported.
            EXPECT_TRUE(doc.MoveToStudy(&view, changed, target, {}));
            EXPECT_TRUE(changed.empty());
        }
    }
    // This holds because the read-only row runs last; a row added after it could change the last
    // message.
    EXPECT_EQ(answers.asked.back(), "Image is in read only state and cannot be moved.");
}

}  // namespace
