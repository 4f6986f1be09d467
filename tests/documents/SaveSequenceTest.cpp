/*
 * Follows a save from the question put to the user down to the database and DICOM store calls. A
 * fixture wires a single image document to fake handlers that append short texts to one event
 * list, so a test can compare which steps ran and in what order. Its switches make the dialog, the
 * database or the store refuse. Closing questions go through a separate fake for message boxes,
 * installed for the lifetime of one object. The last tests check that edits made in dialogs reach
 * the other copy of the image information.
 */
#include "documents/RQSingleImageDocument.h"

#include "DocumentFixtures.h"
#include "FakeDocumentView.h"
#include "documents/DocumentMessages.h"
#include "metadata/ImageInfo.h"
#include "metadata/ImageStorage.h"
#include "metadata/SeriesInfo.h"
#include "metadata/TempData.h"

#include <gtest/gtest.h>

namespace {

// Answers the message port with a fixed result and records the questions.
struct FakeMessages {
    int answer = docmsg::ResultYes;
    std::vector<std::string> texts;
    std::vector<int> buttons;
    FakeMessages()
    {
        // The message function is shared by the whole program and captures this object, so only
        // one instance may be in use at a time and it must not be copied or moved.
        docmsg::SetMessageFunction([this](const std::string& text, int, int b) {
            texts.push_back(text);
            buttons.push_back(b);
            return answer;
        });
    }
    // Takes the function out again, since it would otherwise point into a destroyed object during
    // the next test.
    ~FakeMessages() { docmsg::SetMessageFunction({}); }
};

// A document whose database, dialogs and DICOM store are recording fakes.
struct SaveFixture {
    // The handlers capture the fixture's address, so it has to stay where it was built.
    TRQSingleImageDocument doc;
    FakeDocumentView view;
    CSafePtr<CImageSeries> series;
    CSafePtr<CStudy> study = docfix::MakeStudy();
    std::vector<std::string> events;
    std::vector<std::string> log;
    std::vector<TRQError> errors;
    // These are read when a handler runs, not when it is installed, so a test can change them
    // between two saves.
    bool dialogAccepted = true, dialogChanged = false, databaseResult = true, connected = true;
    bool createResult = true, storeResult = true;
    unsigned createFlags = 0;
    // Stays at -1 until the inserted handler has been called.
    int insertedSource = -1;

    explicit SaveFixture(const std::string& modality = "intra", const std::string& status = "changed")
    {
        doc.AttachView(&view);
        auto image = docfix::MakeImage(modality);
        series = docfix::MakeSeries(image, status);
        // Gives the series a capture source, which a first save must report before replacing it
        // with the database.
        SetSeriesReceivedFrom(series->GetInfo(), rqcsZORV);
        // The handlers are installed after this call, so nothing that happens during loading gets
        // into the events.
        doc.Initialize(docfix::MakePatient(), study, series);
        doc.OnError = [this](TRQImageDocument*, const TRQError& e) {
            // Type 3 messages are progress log lines; everything else counts as an error, so the
            // two can be checked apart.
            if (e.ErrorMessage.Type == 3)
                log.push_back(e.ErrorMessage.Message);
            else
                errors.push_back(e);
        };
        doc.OnExecuteSaveDialog = [this](TRQImageDocument*, const CSafePtr<CImageSeries>&, bool& changed) {
            events.push_back("dialog");
            changed = dialogChanged;
            return dialogAccepted;
        };
        doc.OnInsertSeries = [this](TRQImageDocument*, const CSafePtr<CImageSeries>&, const CSafePtr<CStudy>&) {
            events.push_back("insert");
            return databaseResult;
        };
        doc.OnUpdateSeries = [this](TRQImageDocument*, const CSafePtr<CImageSeries>&) {
            events.push_back("update");
            return databaseResult;
        };
        doc.OnSeriesInserted = [this](TRQImageDocument*, int source, const CSafePtr<CImageSeries>&) {
            events.push_back("inserted");
            insertedSource = source;
        };
        doc.OnStudyUpdated = [this](TRQImageDocument*, const std::string& guid) {
            events.push_back("study " + guid);
        };
        doc.OnStateChanged = [this](TRQImageDocument*, int code) {
            // Other state codes are dropped on purpose: they would break the tests that compare
            // the whole event list.
            if (code == 12 || code == 0)
                events.push_back("state " + std::to_string(code));
        };
        doc.OnIntraoralSeriesSaved = [this](TRQImageDocument*) { events.push_back("intraoral"); };
        doc.OnReleaseSeries = [this](TRQImageDocument*, const CSafePtr<CImageSeries>&) {
            events.push_back("release");
            return true;
        };
        doc.OnIsDatabaseConnected = [this](TRQImageDocument*) { return connected; };
        doc.OnCheckStorageDestination = [](TRQImageDocument*, bool) { return true; };
        doc.OnCreateDicomImages = [this](TRQImageDocument*, const CSafePtr<CPatient>&, const CSafePtr<CStudy>&,
                                         const CSafePtr<CFMSeries>&, const CSafePtr<CImageSeries>&,
                                         const CSafePtr<CImage>&, unsigned options, TRQDicomImages& images,
                                         unsigned& flags) {
            events.push_back("create " + std::to_string(options));
            // An image is added even when createResult is false, so a test can tell whether the
            // document obeys the result or just looks at the list.
            images.push_back(CSafePtr<CXmlTreeNode>(new CXmlTreeNode("data_set")));
            flags = createFlags;
            return createResult;
        };
        doc.OnStoreDicomImages = [this](TRQImageDocument*, const std::string&, bool defaultDestination,
                                        const TRQDicomImages& images) {
            // Reads as "store", the default destination flag and the number of images: "store 1 1"
            // is one image sent to the default destination.
            events.push_back("store " + std::to_string(defaultDestination) + " " + std::to_string(images.size()));
            return storeResult;
        };
    }

    // Builds the same text as the OnStudyUpdated handler, so the two must be changed together.
    std::string StudyEvent() const { return "study " + study->GetGuid().GetString(); }
};

TEST(SaveSequence, ReadOnlySeriesWritesNothing)
{
    SaveFixture f;
    SetSeriesReadOnly(f.series->GetInfo(), true);
    // Saving a read-only series counts as success although nothing is written; the start and
    // finish lines are still logged.
    EXPECT_TRUE(f.doc.SaveImages(0));
    EXPECT_TRUE(f.events.empty());
    EXPECT_EQ(f.log, (std::vector<std::string>{"Starting save operation.", "Save operation finished."}));
}

TEST(SaveSequence, NewSeriesIsInsertedWithItsCaptureSource)
{
    SaveFixture f("intra", "unsaved");
    EXPECT_TRUE(f.doc.SaveImages(rqisoForce));
    // The whole list is compared, so an extra or a swapped step fails. The series has to be in the
    // database before listeners hear of it, and it is released last.
    EXPECT_EQ(f.events, (std::vector<std::string>{"insert", "inserted", f.StudyEvent(), "state 12", "intraoral",
                                                  "release"}));
    // The handler gets the original capture source although the series itself now says database.
    // The old value must therefore be read before it is overwritten.
    EXPECT_EQ(f.insertedSource, rqcsZORV);
    EXPECT_EQ(GetSeriesReceivedFrom(f.series->GetInfo()), rqcsDatabase);
    EXPECT_EQ(GetSeriesSaveStatus(f.series->GetInfo()), rqsvSaved);
    EXPECT_EQ(f.view.Count("GetThumbnail"), 1);
    EXPECT_EQ(f.view.Count("ClearUndoBuffers"), 1);
    EXPECT_EQ(f.log.front(), "Starting save operation.");
    EXPECT_EQ(f.log.back(), "Save operation finished.");
}

TEST(SaveSequence, DialogDecidesAndChangesApply)
{
    SaveFixture f("panorama");
    f.dialogChanged = false;
    EXPECT_TRUE(f.doc.SaveImages(0));
    EXPECT_EQ(f.events.front(), "dialog");
    // The dialog reports no change of its own, yet the update still runs once it has been
    // accepted.
    EXPECT_EQ(f.events[1], "update");
    f.events.clear();
    // The save above has already marked the series as saved. The dialog still comes up, and
    // refusing it stops everything: nothing is written and the call returns false.
    f.dialogAccepted = false;
    EXPECT_FALSE(f.doc.SaveImages(0));
    EXPECT_EQ(f.events, std::vector<std::string>{"dialog"});
    f.events.clear();
    // Skips the dialog altogether, so the refusal still set in the fixture has no effect.
    f.doc.BypassSaveDialogs = true;
    EXPECT_TRUE(f.doc.SaveImages(0));
    EXPECT_EQ(f.events.front(), "update");
}

TEST(SaveSequence, ForceFillsMissingDates)
{
    SaveFixture f;
    // This refers to the series' own image information, so the date filled in by the save can be
    // read back through the same variable.
    auto xml = f.series->GetImageInfo(0);
    SetImageDateTime(xml, "", "", "");
    EXPECT_TRUE(f.doc.SaveImages(rqisoForce));
    std::string date, time, type;
    GetImageDateTime(xml, date, time, type);
    EXPECT_EQ(date.size(), 10u);
    // With the force option the missing date is filled in silently instead of asking the user for
    // it.
    EXPECT_TRUE(std::find(f.events.begin(), f.events.end(), "dialog") == f.events.end());
}

TEST(SaveSequence, MissingStudyIsAnError)
{
    // Serves only as the source of a series; the document under test is the bare one, which gets
    // no study.
    SaveFixture f;
    TRQSingleImageDocument bare;
    FakeDocumentView view;
    bare.AttachView(&view);
    bare.Initialize({}, {}, f.series);
    std::vector<TRQError> errors;
    bare.OnError = [&](TRQImageDocument*, const TRQError& e) {
        if (e.ErrorMessage.Type == 2)
            errors.push_back(e);
    };
    EXPECT_FALSE(bare.SaveImages(rqisoForce));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].ErrorMessage.Message, "Image cannot be saved because study was not found.");
    // The details name the study the series points to, because there is no study object to take
    // the GUID from.
    EXPECT_EQ(errors[0].ErrorMessage.Details, "StudyGUID= " + f.series->GetInfoValue("study_guid"));
    EXPECT_EQ(errors[0].ErrorMessage.Function, "DoImageSave");
}

TEST(SaveSequence, AutostoreStoresBeforeWritingAndOnlyUnstoredImages)
{
    SaveFixture f;
    f.doc.AutoStore = true;
    f.doc.DicomStoreOption = true;
    // Autostore takes the option in the call as well as the two settings on the document.
    EXPECT_TRUE(f.doc.SaveImages(rqisoForce | rqisoAutoStore));
    EXPECT_EQ(f.events[0], "create 32");
    // Storing comes before the database write, so the new store status is saved in the same update
    // and does not need a second one.
    EXPECT_EQ(f.events[1], "store 1 1");
    EXPECT_EQ(GetStoreStatus(f.doc.GetImage()->info), rqstStored);
    const auto update = std::find(f.events.begin(), f.events.end(), "update");
    EXPECT_TRUE(update != f.events.end());

    // Now stored (also as "verified"): the next autostore stores nothing.
    f.events.clear();
    EXPECT_TRUE(f.doc.SaveImages(rqisoForce | rqisoAutoStore));
    // An update as the first event means neither create nor store ran again for the image already
    // stored.
    EXPECT_EQ(f.events.front(), "update");
    f.events.clear();
    f.doc.AutoStore = false;
    EXPECT_TRUE(f.doc.SaveImages(rqisoForce | rqisoAutoStore));
    EXPECT_EQ(f.events.front(), "update");
}

TEST(SaveSequence, StoringMarksASavedSeriesChanged)
{
    SaveFixture saved("intra", "saved");
    auto image = saved.doc.GetImage();
    EXPECT_TRUE(saved.doc.DoImageStore(false, image, saved.series, {}, saved.study));
    // Storing alters the image information but does not write it, so a saved series becomes
    // changed and has to be saved again.
    EXPECT_EQ(GetSeriesSaveStatus(saved.series->GetInfo()), rqsvChanged);
    EXPECT_EQ(saved.doc.GetStoreStatus(), rqstStored);
    EXPECT_EQ(saved.events.back(), saved.StudyEvent());

    SaveFixture unsaved("intra", "unsaved");
    unsaved.createFlags = 1;
    EXPECT_TRUE(unsaved.doc.DoImageStore(false, unsaved.doc.GetImage(), unsaved.series, {}, unsaved.study));
    // A series that was never saved must stay unsaved: marked as changed it would be updated
    // instead of inserted.
    EXPECT_EQ(GetSeriesSaveStatus(unsaved.series->GetInfo()), rqsvUnsaved);

    // Through the command the stored image is saved afterwards.
    SaveFixture command("intra", "saved");
    // Unlike the direct call above, the command ends with a save, so the series is back at saved.
    EXPECT_TRUE(command.doc.StoreImages());
    EXPECT_EQ(GetSeriesSaveStatus(command.series->GetInfo()), rqsvSaved);
    EXPECT_EQ(command.doc.GetStoreStatus(), rqstStored);

    SaveFixture failing;
    failing.storeResult = false;
    EXPECT_FALSE(failing.doc.StoreImages());
    // A failed transfer must leave the status at unstored, so that the image still counts as one
    // to be stored.
    EXPECT_EQ(failing.doc.GetStoreStatus(), rqstUnstored);
    EXPECT_NE(std::find(failing.log.begin(), failing.log.end(), "Storing failed."), failing.log.end());

    SaveFixture noDicom;
    noDicom.createResult = false;
    // The fake did deliver an image here, so it is the false result that stops the store.
    EXPECT_FALSE(noDicom.doc.StoreImages());
    EXPECT_NE(std::find(noDicom.log.begin(), noDicom.log.end(), "DICOM image(s) could not be created."),
              noDicom.log.end());
}

TEST(CloseQuestion, AnswersByStateAndChoice)
{
    // One closing case: the state of the series, the connection and source, the user's answer, and
    // then what must follow. Accepted means the series is marked so that closing does not ask
    // again.
    struct Row {
        const char* name;
        const char* status;
        bool connected;
        TRQCaptureSource source;
        int answer;
        bool mayClose;
        bool saved;
        bool accepted;
        int buttons;
        bool studyUpdated;
    };
    // The exact set of buttons is part of what is checked, since the meaning of an answer depends
    // on it.
    const int ync = docmsg::Yes | docmsg::No | docmsg::Cancel;
    const int yn = docmsg::Yes | docmsg::No;
    for (const Row& row : {
             // While connected, Yes saves, No closes without saving and Cancel stays open. Offline
             // nothing can be saved: with a device source Yes still closes and marks the closing
             // as accepted, while a TWAIN source offers just Yes to close and No to stay. For
             // instance, "unsaved no" closes, leaves the series unsaved, marks it accepted and
             // reports the study as updated.
             Row{"changed yes", "changed", true, rqcsZORV, docmsg::ResultYes, true, true, false, ync, false},
             Row{"changed no", "changed", true, rqcsZORV, docmsg::ResultNo, true, false, true, ync, false},
             Row{"unsaved no", "unsaved", true, rqcsZORV, docmsg::ResultNo, true, false, true, ync, true},
             Row{"changed cancel", "changed", true, rqcsZORV, docmsg::ResultCancel, false, false, false, ync, false},
             Row{"offline device keep", "unsaved", false, rqcsZORV, docmsg::ResultYes, true, false, true, ync, true},
             Row{"offline device cancel", "unsaved", false, rqcsZORV, docmsg::ResultCancel, false, false, false, ync,
                 false},
             Row{"offline twain close", "unsaved", false, rqcsTWAIN, docmsg::ResultYes, true, false, true, yn, true},
             Row{"offline twain stay", "unsaved", false, rqcsTWAIN, docmsg::ResultNo, false, false, false, yn,
                 false},
         }) {
        SaveFixture f("intra", row.status);
        SetSeriesReceivedFrom(f.series->GetInfo(), row.source);
        f.connected = row.connected;
        // Created anew for each row, so the count of questions starts at zero every time.
        FakeMessages messages;
        messages.answer = row.answer;
        EXPECT_EQ(f.doc.QuerySaveChanges(), row.mayClose) << row.name;
        // Exactly one question may appear; the check also protects the access to the first entry
        // below.
        ASSERT_EQ(messages.buttons.size(), 1u) << row.name;
        EXPECT_EQ(messages.buttons[0], row.buttons) << row.name;
        EXPECT_EQ(GetSeriesSaveStatus(f.series->GetInfo()) == rqsvSaved, row.saved) << row.name;
        EXPECT_EQ(IsSeriesClosingAccepted(f.series->GetInfo()), row.accepted) << row.name;
        const bool studyUpdated = std::find(f.events.begin(), f.events.end(), f.StudyEvent()) != f.events.end();
        // A save reports the study as well, so saved rows expect the event even where their own
        // column says false.
        EXPECT_EQ(studyUpdated, row.studyUpdated || row.saved) << row.name;
    }
}

TEST(CloseQuestion, NoQuestionWhenNothingToAsk)
{
    FakeMessages messages;
    SaveFixture saved("intra", "saved");
    EXPECT_TRUE(saved.doc.QuerySaveChanges());
    SaveFixture accepted("intra", "changed");
    // An accepted closing counts as already answered, although the series is still marked as
    // changed.
    SetSeriesClosingAccepted(accepted.series->GetInfo(), true);
    EXPECT_TRUE(accepted.doc.QuerySaveChanges());
    SaveFixture withoutQuery("intra", "changed");
    EXPECT_TRUE(withoutQuery.doc.CloseWithoutQuery());
    // After CloseWithoutQuery the normal query passes without a message, and the changes are not
    // written: a single release is all that gets recorded.
    EXPECT_TRUE(withoutQuery.doc.CloseQuery());
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_EQ(withoutQuery.events, std::vector<std::string>{"release"});
}

TEST(CloseQuestion, VtDataModifiedRefusesToSaveWhileTasksUseIt)
{
    SaveFixture f;
    FakeMessages messages;
    f.doc.OnGetVTStudyData = [](TRQImageDocument*, const std::string&, std::vector<std::string>& list) {
        list = {"vt-1", "vt-2"};
        return true;
    };
    f.doc.OnGetVTStudyTaskCounts = [](TRQImageDocument*, const std::string& guid, int& waiting, int& running) {
        // Only the second of the two studies has a waiting task, so one busy entry is enough to
        // block the save and the whole list has to be looked at.
        waiting = guid == "vt-2" ? 1 : 0;
        running = 0;
        return true;
    };
    f.doc.SetCalibrationUpdated(true);
    // Even the force option does not override running or waiting tasks. The user is told why, and
    // the calibration mark stays set so that the change is not lost.
    EXPECT_FALSE(f.doc.SaveImages(rqisoForce));
    ASSERT_EQ(messages.texts.size(), 1u);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test; the rest of the text is left open.
    EXPECT_EQ(messages.texts[0].rfind("Changes cannot be saved because VT reconstruction", 0), 0u);
    EXPECT_TRUE(f.doc.GetCalibrationUpdated());
    // Without this handler no task counts are known and nothing holds the save back; success then
    // clears the calibration mark.
    f.doc.OnGetVTStudyTaskCounts = nullptr;
    EXPECT_TRUE(f.doc.SaveImages(rqisoForce));
    EXPECT_FALSE(f.doc.GetCalibrationUpdated());
}

TEST(InfoDialogs, EditInfoCopiesTheSeriesImageXmlAndSavesWithBothOptions)
{
    SaveFixture f("intra", "unsaved");  // the view keeps the series image
    ASSERT_TRUE(f.view.Original.Get());
    // The view works on a copy; the dialog edits the series image.
    f.view.Current = f.view.Original->Clone();
    // A separate copy of the XML node is essential: if both images shared one, the edit would show
    // up in both and the test would pass without any transfer.
    f.view.Current->info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode(*f.view.Original->info));
    f.doc.AutoStore = true;
    f.doc.OnExecuteImageInfoDialog = [&](TRQImageDocument*, const CSafePtr<CImageSeries>&, bool& changed) {
        SetImageNotes(f.view.Original->info, "edited");
        // Reports no change although the notes were edited, so the copying must not depend on this
        // flag.
        changed = false;
        return true;
    };
    EXPECT_TRUE(f.doc.EditImageInfo());
    EXPECT_EQ(GetImageNotes(f.view.Current->info), "edited");
    EXPECT_EQ(f.events.front().rfind("create", 0), 0u);  // autostore ran: both options were set
    // The series was unsaved, so saving after the dialog inserts it.
    EXPECT_NE(std::find(f.events.begin(), f.events.end(), "insert"), f.events.end());

    // The DICOM dialog copies the other way.
    f.doc.OnExecuteDicomInfoDialog = [&](TRQImageDocument*, const CSafePtr<CImage>&, const CSafePtr<CImageSeries>&,
                                         const CSafePtr<CStudy>&, const CSafePtr<CPatient>&) {
        // Edits the shown image this time, and the text has to arrive in the series image.
        SetImageNotes(f.view.Current->info, "from dicom");
        return true;
    };
    EXPECT_TRUE(f.doc.ShowDicomInfo());
    EXPECT_EQ(GetImageNotes(f.view.Original->info), "from dicom");
}

TEST(SaveSequence, AcceptedSaveDialogEditsReachTheShownImage)
{
    SaveFixture f("intra", "unsaved");  // the view keeps the series image
    ASSERT_TRUE(f.view.Original.Get());
    f.view.Current = f.view.Original->Clone();
    f.view.Current->info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode(*f.view.Original->info));
    f.doc.OnExecuteSaveDialog = [&](TRQImageDocument*, const CSafePtr<CImageSeries>&, bool& changed) {
        // The edit is made whether or not the dialog is then accepted, so the original holds the
        // new notes in both runs.
        SetImageNotes(f.view.Original->info, "from save dialog");
        changed = false;
        // Read through the captured fixture at call time, which lets the same handler refuse first
        // and accept later.
        return f.dialogAccepted;
    };
    f.dialogAccepted = false;
    EXPECT_FALSE(f.doc.SaveImages(0));
    // After a refusal the shown image must keep its empty notes; the copy is made only once the
    // dialog has been accepted.
    EXPECT_EQ(GetImageNotes(f.view.Current->info), "");
    f.dialogAccepted = true;
    EXPECT_TRUE(f.doc.SaveImages(0));
    EXPECT_EQ(GetImageNotes(f.view.Current->info), "from save dialog");
}

}  // namespace
