// The DICOM widgets offscreen: viewer colours and icons, the value editor,
// the verification dialog with a timer that keeps ticking during a silent
// peer's echo and Cancel, and the page set-up form.
#ifdef QL_DICOMNET_WITH_QT

#include "PeerProcess.h"
#include <gtest/gtest.h>

// Before the Qt headers: the dictionary has a member named like a Qt keyword.
#include "dicom/DicomDictionary.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <chrono>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "dicomnet/DcmNetMessages.h"
#include "dicomnet/DcmNetTask.h"
#include "dicomnet/DcmtkNet.h"
#include "controls/qt/RQProgressForm.h"
#include "dicomnet/qt/DcmNetWait.h"
#include "dicomnet/qt/DcmPageSetupForm.h"
#include "dicomnet/qt/DcmValueEditor.h"
#include "dicomnet/qt/DcmVerificationDialog.h"
#include "dicomnet/qt/DcmXmlViewer.h"
#include "support/qt/QtTestSupport.h"

namespace {

// Sorted by tag this gives three top-level nodes: the name, P-7 and a sequence holding one nested
// tag. The override test counts 3 rows and takes index 1 as the tag to delete, so a new or moved
// element here shifts both.
const char* kData =
    "<dicom_item>"
    "<dicom_tag group=\"0x0010\" element=\"0x0010\" vr=\"PN\">DOE^JANE</dicom_tag>"
    "<dicom_tag group=\"0x0010\" element=\"0x0020\" vr=\"LO\">P-7</dicom_tag>"
    "<dicom_sequence group=\"0x0040\" element=\"0x0100\" vr=\"SQ\"><dicom_item>"
    "<dicom_tag group=\"0x0040\" element=\"0x0007\" vr=\"LO\">PANO</dicom_tag></dicom_item></dicom_sequence>"
    "</dicom_item>";

// Replaces the process-wide message function with one that stores the text and answers mrOk, so a
// warning raised by the code under test returns at once and can be compared afterwards.
class MessageRecorder {
public:
    MessageRecorder()
    {
        dcmnetmsg::SetMessageFunction([this](const std::string& text, TMsgDlgType, TMsgDlgButtons) {
            Texts.push_back(text);
            return mrOk;
        });
    }
    // The installed lambda points into this object, so it has to be removed before Texts is gone.
    // The previous function is not put back: a second recorder inside the life of a first would
    // leave both without effect.
    ~MessageRecorder() { dcmnetmsg::SetMessageFunction(nullptr); }
    std::vector<std::string> Texts;
};

TEST(DcmXmlViewerWidget, IconsDifferByNodeTypeAndMark)
{
    qttest::EnsureQtApplication();
    // The same tag has its icons three apart: 2 plain, 5 deleted, 8 overridden. Index 0 is the
    // plain sequence.
    const QImage tag = TDcmXmlViewer::NodeIconImage(2);
    const QImage tagDeleted = TDcmXmlViewer::NodeIconImage(5);
    const QImage tagOverride = TDcmXmlViewer::NodeIconImage(8);
    const QImage sequence = TDcmXmlViewer::NodeIconImage(0);
    EXPECT_EQ(tag.size(), QSize(16, 16));
    // The centre pixel shows the colour of the node type, while the marks are sampled near the
    // corners, at (2, 2) for deleted and (14, 14) for overridden.
    EXPECT_EQ(QColor(tag.pixel(8, 8)), QColor(0, 150, 0));
    EXPECT_EQ(QColor(sequence.pixel(8, 8)), QColor(200, 160, 0));
    EXPECT_EQ(QColor(tagDeleted.pixel(2, 2)).red(), 255);
    EXPECT_EQ(QColor(tagOverride.pixel(14, 14)), QColor(0, 0, 255));
    EXPECT_NE(tag, tagDeleted);
    EXPECT_NE(tag, tagOverride);
}

TEST(DcmXmlViewerWidget, OverrideModeShowsMarksInColourAndIcon)
{
    qttest::EnsureQtApplication();
    EnsureDefaultDcmDictionaryLoaded();
    MessageRecorder messages;
    TDcmXmlViewer viewer;
    viewer.resize(400, 200);
    viewer.Model().SetEditMode(vemOverride);
    viewer.Model().SetOrderStyle(vosSortByTag);
    viewer.SetXml(kData);
    // The same text serves as current and original data, so nothing differs until the test deletes
    // a tag, and Restore has P-7 to go back to.
    viewer.Model().SetOriginalXml(kData);
    ASSERT_EQ(viewer.topLevelItemCount(), 3);
    TDcmXmlViewerNode* id = viewer.Model().GetTopLevel()[1].get();
    // In override mode the node is marked and kept, not removed. That is why id can still be
    // looked up and restored below.
    viewer.Model().DeleteAttribute(id);
    QTreeWidgetItem* item = viewer.ItemOf(id);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->foreground(0).color(), QColor(192, 192, 192));
    // QImage equality also compares the pixel format, so the image that went through a pixmap is
    // converted before the comparison.
    EXPECT_EQ(item->icon(0).pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32),
              TDcmXmlViewer::NodeIconImage(5));
    // The row rectangle and the grabbed image are meaningful only after the widget is shown and
    // its pending events have been handled.
    viewer.show();
    QApplication::processEvents();
    // The deleted row's text is painted silver: find silver pixels in its row.
    const QRect row = viewer.visualItemRect(item);
    const QImage shot = qttest::GrabImage(viewer.viewport());
    // Smoothed glyph edges blend with the background, so exact silver is expected inside the
    // strokes. A low threshold keeps the check independent of the font.
    int silver = 0;
    for (int y = row.top(); y <= row.bottom(); ++y)
        for (int x = row.left(); x < row.right(); ++x)
            if (QColor(shot.pixel(x, y)) == QColor(192, 192, 192))
                ++silver;
    EXPECT_GT(silver, 5);
    qttest::SaveScreenshot(&viewer, "dicomnet_viewer_override");
    // The context menu on the deleted tag offers Add attribute and Restore.
    viewer.Model().SetContextNode(id);
    // The menu is prepared for the context node set just before. Hidden actions remain in its
    // list, hence the filter on isVisible.
    viewer.PrepareMenu();
    QStringList shown;
    for (QAction* action : viewer.GetMenu()->actions())
        if (action->isVisible())
            shown << action->text();
    EXPECT_EQ(shown, (QStringList{"Add attribute", "Restore original value"}));
    // This takes the last action of the whole list, hidden ones included, so the test depends on
    // Restore original value being the final entry.
    viewer.GetMenu()->actions().last()->trigger();
    EXPECT_EQ(viewer.ItemOf(id)->foreground(0).color(), QColor(0, 0, 0));
    EXPECT_TRUE(viewer.ItemOf(id)->text(0).endsWith("P-7"));
}

TEST(DcmValueEditorWidget, RefusesABadTagWithAWarningAndAcceptsAGoodOne)
{
    qttest::EnsureQtApplication();
    EnsureDefaultDcmDictionaryLoaded();
    MessageRecorder messages;
    TDcmValueEditorModel model;
    TFormDcmValueEditor form(model);
    // Execute holds this thread until the form closes, so the steps are handed over beforehand.
    // The first OK is refused and leaves the form open; the second closes it and fills the model.
    qttest::ModalDialogDriver driver([&](QWidget*) {
        QTest::keyClicks(form.EditTag, "0010 0010");
        form.ButtonOK->click();
        EXPECT_TRUE(form.isVisible());
        form.EditTag->clear();
        QTest::keyClicks(form.EditTag, "0010,0020");
        EXPECT_EQ(form.ComboBoxVR->currentText(), "LO");
        // The trailing line breaks are dropped on the way to the model: "ID-9\n\n" arrives as
        // "ID-9".
        form.MemoValue->setPlainText("ID-9\n\n");
        form.ButtonOK->click();
    });
    EXPECT_TRUE(form.Execute());
    ASSERT_EQ(messages.Texts.size(), 1u);
    EXPECT_EQ(messages.Texts[0], "Tag number is invalid.");
    EXPECT_EQ(model.Tag, TDicomTag(0x0010, 0x0020));
    EXPECT_EQ(model.Value, "ID-9");
    EXPECT_EQ(model.VR, "LO");
}

// An echo object that runs the real DCMTK echo against a socket that never answers.
TEST(DcmVerificationWidget, TimerKeepsTickingDuringASilentEchoAndCancelEndsIt)
{
    qttest::EnsureQtApplication();
    InstallDcmNetUserInterface();
    // The recorder comes after the installation call, so its message function is the one in force
    // during the test.
    MessageRecorder messages;
    int port = 0;
    const int listener = peertest::SilentListener(port);
    ASSERT_GE(listener, 0);

    TDcmVerification verification(std::make_unique<TDcmtkVerificationObject>([] {
        TDcmNetSettings config;
        // Thirty seconds is far longer than the few ticks before Cancel, so the early end comes
        // from the button and not from the timeout.
        config.TimeoutSeconds = 30;
        return config;
    }));
    verification.TimeoutSeconds = 30;
    verification.OnGetApplications = [port](TDcmVerification*, std::vector<dcmverification::TDcmApplicationInfo>& list) {
        // One entry is enough to show the combo box in place of the title edit; the test with the
        // empty list checks the reverse.
        list.push_back({"SILENT", "127.0.0.1", port});
    };
    BindVerificationDialog(verification);
    // The ticker belongs to the GUI thread and advances only while events are handled there, so a
    // blocking echo would freeze this count.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);
    bool cancelled = false;
    QString outcome;
    qttest::ModalDialogDriver driver(
        [&](QWidget* modal) {
            auto* form = qobject_cast<TFormVerificationDialog*>(modal);
            ASSERT_NE(form, nullptr);
            EXPECT_TRUE(form->ComboBoxApplication->isVisible());
            EXPECT_FALSE(form->EditApplication->isVisible());
            form->ComboBoxApplication->setCurrentIndex(0);
            // Qt emits activated for a user's choice but not for setCurrentIndex, so the signal is
            // sent by hand to make the form fill in the port.
            emit form->ComboBoxApplication->activated(0);
            EXPECT_EQ(form->EditPort->text(), QString::number(port));
            // Cancel the progress form once a few ticks have passed.
            // Once the progress form shows, the timer must go on ticking while
            // the echo waits; after a few ticks Cancel is pressed.
            QTimer canceller;
            // -1 means the progress form has not been seen yet. If it is first seen at tick 40,
            // Cancel is pressed once the count reaches 46.
            int ticksAtShow = -1;
            QObject::connect(&canceller, &QTimer::timeout, [&] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* progress = dynamic_cast<TRQProgressForm*>(w); progress && progress->isVisible()) {
                        if (ticksAtShow < 0)
                            ticksAtShow = ticks;
                        else if (ticks > ticksAtShow + 5 && !cancelled) {
                            progress->ButtonCancel()->click();
                            cancelled = true;
                        }
                    }
            });
            canceller.start(10);
            // This call returns when the echo is over or cancelled. Until then the canceller fires
            // from the events handled inside it, so it must be started first.
            form->ButtonVerifyClick();
            canceller.stop();
            outcome = form->LabelOutcome->text();
            form->reject();
        },
        15000);
    // Execute answers true although the form was closed with reject(); the failed echo shows only
    // in the outcome label.
    EXPECT_TRUE(verification.Execute());
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(outcome.startsWith("Verification failed")) << outcome.toStdString();
    // The wait function is shared by the whole process, so it is cleared to keep the progress form
    // out of later tests.
    dcmnetwait::SetWaitFunction(nullptr);
    // Closing the listener resets the pending connection: the cancelled echo ends.
    ::close(listener);
    // Cancel ended the waiting, not the job. Three minutes is an upper bound for the job to
    // finish.
    EXPECT_TRUE(TDcmNetTask::EndCancelledJobs(std::chrono::minutes(3)));
}

TEST(DcmVerificationWidget, EmptyListShowsTheTitleEditAndBadPortsAreRefused)
{
    qttest::EnsureQtApplication();
    MessageRecorder messages;
    struct Fake : IDcmVerificationObject {
        bool Verify(const std::string&, long port, const std::string& title, long, long) override
        {
            ports.push_back(port);
            titles.push_back(title);
            return true;
        }
        std::vector<long> ports;
        std::vector<std::string> titles;
    };
    // The verification object takes ownership; the plain pointer is kept to read the records and
    // is valid as long as verification lives.
    auto* fake = new Fake;
    TDcmVerification verification{std::unique_ptr<IDcmVerificationObject>(fake)};
    TFormVerificationDialog form(verification);
    form.show();
    EXPECT_FALSE(form.ComboBoxApplication->isVisible());
    EXPECT_TRUE(form.EditApplication->isVisible());
    form.EditApplication->setText("TYPED");
    form.EditHost->setText("localhost");
    // The accepted range is 0 to 65535: "abc", "-1" and "65536" each raise the message without
    // reaching Verify, while 104 and 0 are passed on.
    for (const char* port : {"abc", "-1", "65536", "104", "0"}) {
        form.EditPort->setText(port);
        form.ButtonVerifyClick();
    }
    EXPECT_EQ(messages.Texts, (std::vector<std::string>(3, "Invalid port number.")));
    EXPECT_EQ(fake->ports, (std::vector<long>{104, 0}));
    EXPECT_EQ(fake->titles[0], "TYPED");
}

TEST(DcmPageSetupWidget, NewInstallationShowsA4PaperPortraitAndLandscapeGivesTheTurnedSize)
{
    qttest::EnsureQtApplication();
    TDcmPageSetup setup;
    BindPageSetupDialog(setup);
    qttest::ModalDialogDriver driver([&](QWidget* modal) {
        auto* form = qobject_cast<TFormPageSetup*>(modal);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->ComboBoxFilmSize->currentText(), "A4");
        EXPECT_EQ(form->ComboBoxMediumType->currentText(), "Paper");
        EXPECT_TRUE(form->RadioButtonPortrait->isChecked());
        EXPECT_EQ(form->EditCopies->value(), 1);
        EXPECT_EQ(form->EditCopies->maximum(), 20);
        qttest::SaveScreenshot(form, "dicomnet_page_setup");
        // Index 7 is 14 x 17 inches. Landscape makes the long side the width: 17 x 25.4 = 431.8
        // mm, and 14 x 25.4 = 355.6 mm is the height.
        form->ComboBoxFilmSize->setCurrentIndex(7);
        form->RadioButtonLandscape->setChecked(true);
        // The controls are copied into the form's model before accept(), so Execute finds the new
        // size and orientation there.
        form->StoreControls();
        form->accept();
    });
    ASSERT_TRUE(setup.Execute());
    EXPECT_EQ(setup.Info.FilmSizeID, "14INX17IN");
    EXPECT_EQ(setup.Info.FilmOrientation, "LANDSCAPE");
    EXPECT_DOUBLE_EQ(setup.PageWidth, 431.8);
    EXPECT_DOUBLE_EQ(setup.PageHeight, 355.6);
}

}  // namespace

#endif
