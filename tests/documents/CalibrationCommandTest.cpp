/*
 * Runs the fiducial calibration commands of image documents against stub callbacks and checks
 * return values, shown messages and the state of the form's series. VtForm wraps one saved series
 * in a document whose callbacks lead to a shared handler or a fixed answer, while Messages gathers
 * the texts meant for the user. A command hands the handler a copy of the series; if the handler
 * agrees, its changes come back into the form's series, and otherwise they are dropped. A queued
 * reconstruction task stops a command before the handler is reached.
 */
#include "documents/RQSingleImageDocument.h"
#include "documents/RQStackImageDocument.h"

#include "DocumentFixtures.h"
#include "FakeDocumentView.h"
#include "documents/DocumentMessages.h"
#include "image/ImageSeries.h"
#include "metadata/TempData.h"

#include <gtest/gtest.h>

namespace {

using docfix::SetAttr;

// The installed function holds the address of this object, so it must not be copied or moved while
// installed. It answers Ok to each message, and the destructor puts an empty function back for the
// next test.
struct Messages {
    std::vector<std::string> texts;
    Messages()
    {
        docmsg::SetMessageFunction([this](const std::string& text, int, int) {
            texts.push_back(text);
            return docmsg::ResultOk;
        });
    }
    ~Messages() { docmsg::SetMessageFunction({}); }
};

// With the default arguments the commands reach the handler; "intra" with an empty message makes a
// form they turn down. The callbacks capture this, so a form has to stay where it was built.
struct VtForm {
    TRQSingleImageDocument doc;
    FakeDocumentView view;
    CSafePtr<CImageSeries> series;
    int handlerCalls = 0;
    bool queuedTask = false;

    explicit VtForm(const std::string& modality = "panorama", const std::string& message = "P11vts standard")
    {
        doc.AttachView(&view);
        auto image = docfix::MakeImage(modality);
        SetAttr(image->info, "device_data", "program_msg", message);
        series = docfix::MakeSeries(image, "saved");
        doc.Initialize({}, docfix::MakeStudy(), series);
        // Cleared after Initialize, so that a later true can only come from the command under
        // test.
        view.Markers = false;
        // The database gives a fresh copy of the saved series.
        doc.OnLoadSeriesByGuid = [this](TRQImageDocument*, const std::string&, CSafePtr<CImageSeries>& copy, bool) {
            CSafePtr<CImage> image = series->GetImage(0)->Clone();
            // The copy gets an info tree of its own, so that what a handler writes there cannot
            // reach the form's image directly.
            image->info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode(*series->GetImage(0)->info));
            copy = docfix::MakeSeries(image, "saved");
            return true;
        };
        doc.OnGetVTStudyData = [](TRQImageDocument*, const std::string&, std::vector<std::string>& list) {
            list = {"vt"};
            return true;
        };
        doc.OnGetVTStudyTaskCounts = [this](TRQImageDocument*, const std::string&, int& waiting, int& running) {
            // Read at each call, so a test can queue a task after the form is built.
            waiting = queuedTask ? 1 : 0;
            running = 0;
            return true;
        };
        // One handler serves all six commands: handlerCalls tells how many calls came, not which
        // command made them.
        auto handler = [this](TRQImageDocument*, const CSafePtr<CImageSeries>& copy) {
            ++handlerCalls;
            // The handler works on the copies: a changed series XML comes back.
            EXPECT_NE(copy.Get(), series.Get());
            copy->SetInfoValue("calibrated_by", "test");
            return true;
        };
        doc.OnUpdateCalibration = handler;
        doc.OnRestoreCalibration = handler;
        doc.OnFindFiducials = handler;
        doc.OnFindFiducialsManually = handler;
        doc.OnEditFiducials = handler;
        doc.OnCheckCalibration = handler;
    }
};

TEST(CalibrationCommands, SuccessTakesTheCopiesBackAndMarksTheSeries)
{
    Messages messages;
    VtForm f;
    EXPECT_TRUE(f.doc.FindFiducials());
    EXPECT_EQ(f.handlerCalls, 1);
    EXPECT_EQ(f.series->GetInfoValue("calibrated_by"), "test");
    EXPECT_TRUE(f.view.Markers);
    EXPECT_EQ(GetSeriesSaveStatus(f.series->GetInfo()), rqsvChanged);
    EXPECT_TRUE(f.doc.GetCalibrationUpdated());
    EXPECT_TRUE(messages.texts.empty());

    // A new form starts with its flags unset, but messages is shared, so its count runs on: the
    // update adds one text and the check below leaves it at one.
    VtForm update;
    EXPECT_TRUE(update.doc.UpdateFiducialCalibData());
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0], "Calibration data was successfully updated.");

    VtForm check;
    EXPECT_TRUE(check.doc.CheckFiducialCalibration());
    // A check succeeds without counting as an update of the calibration.
    EXPECT_FALSE(check.doc.GetCalibrationUpdated());
    EXPECT_EQ(messages.texts.size(), 1u);
}

TEST(CalibrationCommands, GuardComesFirstAndOtherImagesAnswerFalseSilently)
{
    Messages messages;
    // A queued task: the guard text, even for an image that is no VT panorama.
    VtForm intraWithTask("intra", "");
    intraWithTask.queuedTask = true;
    EXPECT_FALSE(intraWithTask.doc.EditFiducials());
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0],
              "Fiducials cannot be edited while there are any VT reconstruction tasks in the queue using this image.");
    EXPECT_EQ(intraWithTask.handlerCalls, 0);

    VtForm intra("intra", "");
    // Pointers to members of the base class share one type, which lets the loop run through six
    // different commands.
    for (auto command : {&TRQImageDocument::UpdateFiducialCalibData, &TRQImageDocument::ResetFiducialCalibData,
                         &TRQImageDocument::FindFiducials, &TRQImageDocument::FindFiducialsManually,
                         &TRQImageDocument::EditFiducials, &TRQImageDocument::CheckFiducialCalibration})
        EXPECT_FALSE((intra.doc.*command)());
    // Still the one guard text from above, so none of the six commands showed anything.
    EXPECT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(intra.handlerCalls, 0);
    EXPECT_EQ(GetSeriesSaveStatus(intra.series->GetInfo()), rqsvSaved);

    // A handler that answers false leaves the form's data alone.
    VtForm refused;
    // Replaces the form's handler. It changes its copy before refusing, which proves that the
    // change is thrown away and not merely absent.
    refused.doc.OnFindFiducials = [](TRQImageDocument*, const CSafePtr<CImageSeries>& copy) {
        copy->SetInfoValue("calibrated_by", "nobody");
        return false;
    };
    EXPECT_FALSE(refused.doc.FindFiducials());
    EXPECT_EQ(refused.series->GetInfoValue("calibrated_by"), "");
    EXPECT_FALSE(refused.doc.GetCalibrationUpdated());
}

TEST(CalibrationCommands, NeutralAnswersOfOtherDocuments)
{
    TRQImageDocument doc;
    EXPECT_FALSE(doc.AssociateWithPanorama());
    EXPECT_TRUE(doc.RemovePanAssociation());
    EXPECT_FALSE(doc.FindFiducials());
    EXPECT_FALSE(doc.StartReconstruction("x"));
    // Both lists go in with one entry, so finding them empty shows that the call clears its output
    // even when it answers false.
    std::vector<std::string> angles = {"1"};
    EXPECT_FALSE(doc.GetSliceAngleTexts(&angles, nullptr));
    EXPECT_TRUE(angles.empty());
    std::vector<bool> mask = {true};
    EXPECT_FALSE(doc.GetSliceLockMask(mask));
    EXPECT_TRUE(mask.empty());
}

}  // namespace
