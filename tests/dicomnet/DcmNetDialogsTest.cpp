/*
 * Runs the destination, worklist and query/retrieve dialogs against real control objects, with a
 * driver acting as the user. Each test sets up a driver and then starts the dialog through its
 * control, CDcmWorklist-like front objects aside; the driver's function works on the form while
 * that call blocks, and it has to close the form or the call would not return.
 */
#ifdef QL_DICOMNET_WITH_QT

#include <gtest/gtest.h>

#include "dicom/DicomDictionary.h"

#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>

#include "HostileAnswerPeer.h"
#include "PeerProcess.h"
#include "dicomnet/DcmtkNet.h"
#include "dicomnet/qt/DcmNetDialogs.h"
#include "support/qt/QtTestSupport.h"

namespace {

// The list counts rows from 0 and the control counts destinations from 1, so row 1 is answered as
// 2. That leaves 0 free to mean cancelled.
TEST(DcmNetDialogs, DestinationsAreNumberedFromOneAndCancelAnswersZero)
{
    qttest::EnsureQtApplication();
    TDcmNetSettings config;
    config.StorageNodes = {{"A", "h1", 104}, {"B", "h2", 105}};
    TDcmtkStorageControl control([config] { return config; }, "", {.DestinationDialog = DestinationDialogOfForm()});
    {
        // Each driver lives in its own block, so it is gone before the next dialog gets another
        // one.
        qttest::ModalDialogDriver driver([](QWidget* modal) {
            auto* form = qobject_cast<TFormDestinationDialog*>(modal);
            ASSERT_NE(form, nullptr);
            EXPECT_EQ(form->ListDestinations->count(), 2);
            form->ListDestinations->setCurrentRow(1);
            form->ButtonOK->click();
        });
        EXPECT_EQ(control.CallDialogDest(), 2);
    }
    EXPECT_EQ(control.GetCurrentDestIndex(), 2);
    {
        qttest::ModalDialogDriver driver([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
        EXPECT_EQ(control.CallDialogDest(), 0);
    }
    // Cancel answers 0 but leaves the earlier choice in place.
    EXPECT_EQ(control.GetCurrentDestIndex(), 2);
}

TEST(DcmNetDialogs, WorklistDialogHandsOverTheSelectedRows)
{
    qttest::EnsureQtApplication();
    EnsureDefaultDcmDictionaryLoaded();
    // The worklist takes ownership through the unique_ptr below; this pointer stays for the later
    // calls and is good only while worklist lives.
    auto* control = new TDcmtkWorklistControl([] { return TDcmNetSettings(); }, [] { return TDcmNetNode(); });
    TDcmWorklistEntry a, b;
    a.PatientName = "FIRST^ONE";
    // The two entries carry different patient IDs, W1 and W2, so the stream read at the end tells
    // which row was handed over.
    a.Xml = "<dicom_item><dicom_tag group=\"0x0010\" element=\"0x0020\" vr=\"LO\">W1</dicom_tag></dicom_item>";
    b.PatientName = "SECOND^ONE";
    b.Xml = "<dicom_item><dicom_tag group=\"0x0010\" element=\"0x0020\" vr=\"LO\">W2</dicom_tag></dicom_item>";
    control->SetEntries({a, b});
    TDcmWorklist worklist{std::unique_ptr<IDcmWorklistControl>(control)};
    BindWorklistDialog(worklist, *control);
    int busyEnds = 0;
    worklist.OnBusyEnd = [&](TDcmWorklist*) { ++busyEnds; };
    std::vector<std::string> offered;
    worklist.OnNewPatient = [&](TDcmWorklist*, const CSafePtr<CPatient>&, bool& accept) { accept = true; };
    worklist.OnNewStudy = [&](TDcmWorklist*, const CSafePtr<CStudy>&, const CSafePtr<CPatient>&, bool& accept) {
        accept = true;
    };
    qttest::ModalDialogDriver driver([](QWidget* modal) {
        auto* form = qobject_cast<TFormWorklistDialog*>(modal);
        ASSERT_NE(form, nullptr);
        ASSERT_EQ(form->TableItems->rowCount(), 2);
        EXPECT_EQ(form->TableItems->item(1, 0)->text(), "SECOND^ONE");
        // Row 1 is the second entry. Picking the first row could not be told apart from a dialog
        // that ignores the selection.
        form->TableItems->selectRow(1);
        form->ButtonUse->click();
    });
    EXPECT_TRUE(worklist.Execute());
    EXPECT_GE(busyEnds, 1);
    std::vector<std::uint8_t> stream;
    ASSERT_TRUE(control->GetDicomStream(stream));
    std::string xml;
    ASSERT_TRUE(DcmStreamToXml(stream, xml));
    // The stream is turned back into XML because the ID is easier to find there than in the
    // encoded data set.
    EXPECT_NE(xml.find("W2"), std::string::npos);
}

TEST(DcmNetDialogs, QueryRetrieveShowsARefusedQueryAndTheScpMessages)
{
    qttest::EnsureQtApplication();
    TDcmNetSettings config;
    config.AETitle = "QLTEST";
    config.TimeoutSeconds = 2;
    // Nothing listens on this port: the query is refused at once.
    const int port = peertest::FreePort();
    config.QueryRetrieveNode = {"NOBODY", "127.0.0.1", port};
    // Owned by qr from the next line on; the plain pointer is kept for binding the dialog.
    auto* control = new TDcmtkQRControl([config] { return config; });
    TDcmQR qr{std::unique_ptr<IDcmQRControl>(control), nullptr};
    BindQueryRetrieveDialog(*control, qr);
    qttest::ModalDialogDriver driver([&](QWidget* modal) {
        auto* form = qobject_cast<TFormQueryRetrieve*>(modal);
        ASSERT_NE(form, nullptr);
        // The ID handed to Execute below is already in the field when the driver gets the form.
        EXPECT_EQ(form->EditPatientId->text(), "P-42");
        form->Find();
        // Only the start is compared, since the rest of the message carries the cause of the
        // failure.
        EXPECT_TRUE(form->LabelMessage->text().startsWith("Query failed."));
        EXPECT_FALSE(form->ButtonRetrieve->isEnabled());
        // A message of the storage SCP reaches the label through the event loop.
        qr.OnMessage(&qr, "Image received: 1.2.3", 0x000000FFu);
        // Without this the label would still show the failed query, because the message is queued
        // and not written at once.
        QApplication::processEvents();
        EXPECT_EQ(form->LabelMessage->text(), "Image received: 1.2.3");
        // Accepting the form is what makes Execute answer true, even though the query failed.
        form->accept();
    });
    EXPECT_TRUE(qr.Execute("P-42", ""));
    EXPECT_FALSE(qr.OnMessage);  // the closed dialog unbinds itself
}


// A hostile archive of the test's own: an answer nested 20,000 deep fails the
// query with its cause and leaves no row; more answers than a query keeps
// fill the table with those kept, and the label says the query was stopped.
TEST(DcmNetDialogs, QueryRetrieveShowsARefusedAnswerAndAQueryStoppedAtTheBound)
{
    qttest::EnsureQtApplication();
    const int port = peertest::FreePort();
    // The archive has to be running before the first query. It serves all three, and only its
    // answer is changed between them.
    peertest::THostilePeerRunner archive(port, "HOSTILE");
    ASSERT_TRUE(archive.ok);
    TDcmNetSettings config;
    config.AETitle = "QLTEST";
    config.TimeoutSeconds = 120;
    config.QueryRetrieveNode = {"HOSTILE", "127.0.0.1", port};
    auto* control = new TDcmtkQRControl([config] { return config; });
    TDcmQR qr{std::unique_ptr<IDcmQRControl>(control), nullptr};
    BindQueryRetrieveDialog(*control, qr);
    qttest::ModalDialogDriver driver([&](QWidget* modal) {
        auto* form = qobject_cast<TFormQueryRetrieve*>(modal);
        ASSERT_NE(form, nullptr);
        archive.peer.SetAnswer(peertest::HostileDataSet(dicomtest::CraftedNestedSequences(20000, false)));
        form->Find();
        EXPECT_EQ(form->LabelMessage->text(),
                  "Query failed. C-FIND: an answer was refused: the data set's sequences nest more than 32 deep");
        EXPECT_EQ(form->TableStudies->rowCount(), 0);
        EXPECT_FALSE(form->ButtonRetrieve->isEnabled());

        // One answer more than the bound is the smallest number that makes the query stop; the
        // extra one must not become a row.
        archive.peer.SetAnswer(peertest::HostileDataSet(""), kMaxDcmFindAnswers + 1);
        form->Find();
        EXPECT_EQ(form->LabelMessage->text(),
                  QString("%1 studies found. The query was stopped there; further answers were not kept.")
                      .arg(kMaxDcmFindAnswers));
        EXPECT_EQ(form->TableStudies->rowCount(), static_cast<int>(kMaxDcmFindAnswers));
        // The rows must hold the archive's data, not just be right in number.
        EXPECT_EQ(form->TableStudies->item(0, 0)->text(), "HOSTILE^ANSWER");

        // A third query on the same form shows that neither the earlier refusal nor the stop
        // lingers: one answer gives one row's message again, without the note about stopping.
        archive.peer.SetAnswer("");
        form->Find();
        EXPECT_EQ(form->LabelMessage->text(), "1 studies found.");
        form->accept();
    });
    EXPECT_TRUE(qr.Execute("P-42", ""));
}

}  // namespace

#endif
