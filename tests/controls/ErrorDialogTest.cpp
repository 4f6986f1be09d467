/*
 * Checks the error dialog both directly, through PrepareError and the resulting geometry and
 * texts, and as a modal window opened by ShowErrorDialog. A TRQError record goes in; caption,
 * icon, message label, details memo and window flags come out. In the modal tests a driver has to
 * be in place before ShowErrorDialog is called, because its callback is what operates the dialog
 * and closes it with OK. Results that outlive the dialog, such as the clipboard text, are checked
 * after that call has returned.
 */
#include <gtest/gtest.h>

#include "controls/qt/RQErrorDialog.h"
#include "support/qt/QtTestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <stdexcept>

namespace {

constexpr sModuleDesc kModule{5, "Module A", "a"};

// Casts the widget the driver hands over to the dialog's own type; a different widget is recorded
// as a test failure.
TFormErrorDialog* Dialog(QWidget* modal)
{
    auto* dialog = qobject_cast<TFormErrorDialog*>(modal);
    EXPECT_NE(dialog, nullptr);
    return dialog;
}

}  // namespace

TEST(ErrorDialog, SilentMessagesAreNotShownOtherKindsAre)
{
    qttest::EnsureQtApplication();
    TRQError silent("Only logged", 3, "C", "F", "", true);
    ShowErrorDialog(silent);  // returns at once: no modal dialog
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // This record carries the same true flag as the silent one above, yet it is built from an
    // exception, and for that kind the flag does not suppress the dialog.
    TRQError shown(std::runtime_error("denied"), 2, "C", "F", "", true);
    qttest::ModalDialogDriver driver([](QWidget* modal) {
        EXPECT_EQ(Dialog(modal)->LabelError()->text(), "VCL Exception: denied");
        Dialog(modal)->ButtonOK()->click();
    });
    ShowErrorDialog(shown);
}

TEST(ErrorDialog, MessageRecordLayoutIconAndCaption)
{
    qttest::EnsureQtApplication();
    struct Case {
        std::uint8_t type;
        const char* caption;
    } cases[] = {{0, "Info"}, {1, "Warning"}, {2, "Error"}, {3, "Error"}, {7, "Error"}};
    // Types 0 to 3 keep their own icon, while an unknown type such as 7 falls back to icon 2. Type
    // 3 has an icon of its own but shares the caption "Error" with type 2.
    for (const auto& c : cases) {
        TFormErrorDialog dialog;
        dialog.PrepareError(TRQError("Disk full", c.type, "TRQSlots", "GetSelected", "index=3", false));
        EXPECT_EQ(dialog.windowTitle(), c.caption) << int(c.type);
        EXPECT_EQ(dialog.GetIconType(), c.type <= 3 ? c.type : 2);
        EXPECT_FALSE(dialog.ImageIcon()->pixmap().isNull());
    }
    TFormErrorDialog dialog;
    dialog.PrepareError(TRQError("Disk full", 2, "TRQSlots", "GetSelected", "index=3", false));
    // The horizontal numbers fit together: the label ends at 40 + 300 = 340, the OK button starts
    // at 346 and ends at 426, and 4 more pixels give the width of 430. The memo starts at 62, just
    // below the collapsed height of 60, so it stays out of sight until the details are opened.
    EXPECT_EQ(dialog.LabelError()->geometry().topLeft(), QPoint(40, 8));
    EXPECT_EQ(dialog.LabelError()->width(), 300);
    EXPECT_EQ(dialog.ButtonOK()->geometry(), QRect(346, 4, 80, 24));
    EXPECT_EQ(dialog.width(), 430);
    EXPECT_EQ(dialog.height(), 60);  // details button bottom 56 + 4
    EXPECT_EQ(dialog.MemoAdditionalInfo()->geometry().top(), 62);
    EXPECT_EQ(dialog.MemoAdditionalInfo()->toPlainText(),
              "component: TRQSlots\nfunction: GetSelected\ndetails: index=3");
    EXPECT_FALSE(dialog.ButtonDetails()->isHidden());

    TFormErrorDialog empty;
    empty.PrepareError(TRQError("Plain", 2, "", "", "", false));
    // With component, function and details all empty the button is hidden, although the memo still
    // holds the three bare labels.
    EXPECT_TRUE(empty.ButtonDetails()->isHidden());
    EXPECT_EQ(empty.MemoAdditionalInfo()->toPlainText(), "component: \nfunction: \ndetails: ");

    // A long message makes the label, and so the window, taller.
    TFormErrorDialog tall;
    QString text;
    for (int i = 0; i < 40; ++i)
        text += "word ";
    tall.PrepareError(TRQError(text.toStdString(), 2, "", "", "", false));
    EXPECT_GT(tall.height(), 60);
    // QRect::bottom() is the last row inside the rectangle, one less than top plus height, hence
    // the + 1 before the margin of 4.
    EXPECT_EQ(tall.height(), tall.LabelError()->geometry().bottom() + 1 + 4);
}

TEST(ErrorDialog, DetailsToggleAndCtrlC)
{
    qttest::EnsureQtApplication();
    TRQError error("Disk full", 1, "TRQSlots", "GetSelected", "index=3", false);
    qttest::ModalDialogDriver driver([](QWidget* modal) {
        TFormErrorDialog* d = Dialog(modal);
        // Both values are taken while the details are closed; the height must come back to exactly
        // this after the second click.
        const int collapsed = d->height();
        const int memoTop = d->MemoAdditionalInfo()->geometry().top();
        d->ButtonDetails()->click();
        EXPECT_TRUE(d->GetDetailsShown());
        // Short details get a memo 100 pixels high, so the window ends 100 below the memo's top.
        EXPECT_EQ(d->height(), memoTop + 100);
        EXPECT_EQ(d->ButtonDetails()->text(), "Details <<<");
        qttest::SaveScreenshot(d, "error_dialog_details");
        d->ButtonDetails()->click();
        EXPECT_EQ(d->height(), collapsed);
        EXPECT_EQ(d->ButtonDetails()->text(), "Details >>>");
        QTest::keyClick(d, Qt::Key_C, Qt::ControlModifier);
        d->ButtonOK()->click();
    });
    ShowErrorDialog(error);
    // The copied text joins message and memo, with CR LF between the lines, whereas the memo's own
    // text has plain line feeds.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              "Disk full\r\ncomponent: TRQSlots\r\nfunction: GetSelected\r\ndetails: index=3");
}

// Details with long lines (a path without blanks, a library's message) wrap
// and the box grows with them: they are read whole, not scrolled sideways.
TEST(ErrorDialog, LongDetailsWrapAndAreReadWhole)
{
    qttest::EnsureQtApplication();
    // The run of 120 letters has no blank to break at, so wrapping at words alone would leave a
    // line wider than the memo.
    const std::string path = "/media/archive/" + std::string(120, 'x') + "/PATIENTS/IM000001";
    std::string details = "Failed to decode dicom file " + path +
                          ". Its pixel data are compressed as JPEG 2000 (Lossless only) (1.2.840.10008.1.2.4.90), "
                          "which this program cannot decode.";
    for (int i = 0; i < 3; ++i)
        details += "\nline " + std::to_string(i) + " " + path;
    TRQError error("The image cannot be opened.", 2, "TRQImageForm", "Open", details, false);
    qttest::ModalDialogDriver driver([](QWidget* modal) {
        TFormErrorDialog* d = Dialog(modal);
        d->ButtonDetails()->click();
        // Lets pending layout and resize events run, so that the sizes and scroll ranges below are
        // the final ones.
        QApplication::processEvents();
        QPlainTextEdit* memo = d->MemoAdditionalInfo();
        EXPECT_EQ(memo->width(), d->width());
        EXPECT_GT(memo->height(), 100);
        EXPECT_EQ(d->height(), memo->geometry().top() + memo->height());
        // A scroll bar whose maximum is 0 has nothing to scroll, so the text fits in that
        // direction.
        EXPECT_EQ(memo->horizontalScrollBar()->maximum(), 0) << "scrolled sideways";
        EXPECT_EQ(memo->verticalScrollBar()->maximum(), 0) << "not all of the text is in view";
        qttest::SaveScreenshot(d, "error_dialog_long_details");
        d->ButtonOK()->click();
    });
    ShowErrorDialog(error);
}

TEST(ErrorDialog, BaseLibraryExceptionShowsIdsAndTheStack)
{
    qttest::EnsureQtApplication();
    eExcptAnyWithDescStack one(258, 5, kModule, "Cannot open", "");
    TFormErrorDialog single;
    single.PrepareError(TRQError(one, 1, "", "", "", false));
    // The record says type 1, which gives "Warning" for a plain message; an exception of this
    // class is shown as an error regardless.
    EXPECT_EQ(single.windowTitle(), "Error");
    EXPECT_EQ(single.GetIconType(), 2);
    EXPECT_EQ(single.LabelError()->text(), "Cannot open\n\rModule ID: 5 (0x00000005)\n\rError ID: 258 (0x00000102)");
    EXPECT_TRUE(single.ButtonDetails()->isHidden());
    EXPECT_EQ(single.MemoAdditionalInfo()->toPlainText(), "");

    // Descriptions are added from oldest to newest. The memo lists them the other way round and
    // leaves out the newest: it starts with error 2, "middle", and goes on to "oldest", so three
    // descriptions give two separator lines.
    eExcptAnyWithDescStack three(1, 5, kModule, "oldest\nsecond line", "");
    three.AddDescription(2, 5, kModule, "middle", "");
    three.AddDescription(3, 5, kModule, "newest", "");
    TFormErrorDialog stacked;
    stacked.PrepareError(TRQError(three, 2, "", "", "", false));
    EXPECT_FALSE(stacked.ButtonDetails()->isHidden());
    const QString memo = stacked.MemoAdditionalInfo()->toPlainText();
    EXPECT_TRUE(memo.startsWith("Errorcode: 2\nModule ID: 5\nModule desc.: Module A\nDescription:\n  middle\n---"));
    // The second line of a description is indented two blanks deeper than the first.
    EXPECT_TRUE(memo.contains("  oldest\n    second line\n"));
    EXPECT_EQ(memo.count(QString(35, '-')), 2);

    // Ctrl+C with an empty memo copies only the message.
    qttest::ModalDialogDriver driver([](QWidget* modal) {
        QTest::keyClick(modal, Qt::Key_C, Qt::ControlModifier);
        Dialog(modal)->ButtonOK()->click();
    });
    TRQError error(one, 2, "", "", "", false);
    ShowErrorDialog(error);
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              "Cannot open\n\rModule ID: 5 (0x00000005)\n\rError ID: 258 (0x00000102)");
}

TEST(ErrorDialog, StayOnTopFollowsTheRecord)
{
    qttest::EnsureQtApplication();
    TRQError error("Attention", 1, "", "", "", false);
    error.StayOnTop = true;
    TFormErrorDialog dialog;
    // PrepareError takes StayOnTop from the record and turns it into the window flag; the plain
    // record below shows that the flag is absent otherwise.
    dialog.PrepareError(error);
    EXPECT_TRUE(dialog.GetStayOnTop());
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
    TFormErrorDialog plain;
    plain.PrepareError(TRQError("Attention", 1, "", "", "", false));
    EXPECT_FALSE(plain.windowFlags() & Qt::WindowStaysOnTopHint);
}
