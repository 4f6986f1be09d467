// The Qt side of the save, print and clipboard routines: the progress runner
// over the controls' progress form and the clipboard's pictures.

#include <QLabel>
#include <QMdiArea>
#include <QPushButton>

#include "QtShellPorts.h"
#include "controls/qt/RQProgressForm.h"
#include "image/Image.h"
#include "RoutinePortsBinding.h"
#include "shell/RQActionHandler.h"
#include "shell/qt/QtHintWindow.h"
#include "shell/qt/QtProgressRunner.h"
#include "shell/qt/QtUrlOpener.h"
#include "shell/RoutineFakes.h"

#include "support/qt/QtTestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QObject>
#include <QUrl>
#include <QImage>
#include <QMimeData>
#include <QProgressBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

// Receives the addresses the desktop would open.
class CUrlReceiver : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> Urls;
public slots:
    // Qt finds this slot through the text "Open" given to setUrlHandler, so it has to stay a slot
    // with one QUrl argument; the compiler would not notice a rename that those calls do not
    // follow.
    void Open(const QUrl& url) { Urls.push_back(url); }
};

namespace {

// Looks through the top-level widgets for a progress form that is on screen. A form that exists
// but is hidden counts as none, so nullptr tells the tests that no progress is being shown.
TRQProgressForm* OpenProgressForm()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* form = qobject_cast<TRQProgressForm*>(widget); form && form->isVisible()) {
            return form;
        }
    }
    return nullptr;
}

TEST(QtProgressRunner, RunsEveryStepOnceInTurnAndShowsThePosition)
{
    qttest::EnsureQtApplication();
    TRQQtProgressRunner runner;
    int steps = 0;
    int depth = 0;
    int deepest = 0;
    std::vector<int> shown;
    // The runner calls the step until it returns false and takes the new bar position from the
    // reference argument. Run answers true when the steps came to their own end.
    const bool finished = runner.Run("Saving images...", [&](int& position) {
        // Counts the calls now on the stack. A step started from inside processEvents would raise
        // depth to 2, and deepest would keep that value after the calls had unwound.
        ++depth;
        deepest = std::max(deepest, depth);
        // A step that runs the event loop (a dialog of its own) does not get
        // the next step inside it.
        QApplication::processEvents();
        QApplication::processEvents();
        ++steps;
        // Set before the bar is read, yet the bar still shows the older value, because the runner
        // gets the new one after the return. Step 2 sets 50 and reads 25; the 100 of step 4 is
        // therefore not in the list.
        position = steps * 25;
        if (TRQProgressForm* form = OpenProgressForm()) {
            shown.push_back(form->ProgressBar()->value());
        }
        --depth;
        return steps < 4;
    });
    EXPECT_TRUE(finished);
    EXPECT_EQ(steps, 4);
    EXPECT_EQ(deepest, 1);
    // Each step sees the position the step before it reported.
    EXPECT_EQ(shown, (std::vector<int>{0, 25, 50, 75}));
    EXPECT_EQ(OpenProgressForm(), nullptr);
}

TEST(QtProgressRunner, CancelStopsBeforeTheNextStep)
{
    qttest::EnsureQtApplication();
    TRQQtProgressRunner runner;
    int steps = 0;
    // The step returns true each time, so the click on Cancel is what has to end this run.
    const bool finished = runner.Run("Preparing images for printing...", [&](int& position) {
        ++steps;
        position = steps;
        if (steps == 2) {
            TRQProgressForm* form = OpenProgressForm();
            // EXPECT with a separate null check, because ASSERT macros return without a value and
            // do not compile in a lambda that returns bool.
            EXPECT_NE(form, nullptr);
            if (form) {
                EXPECT_EQ(form->LabelStatus()->text(), "Preparing images for printing...");
                // click() emits its signal before it returns, so the cancel arrives while step 2
                // is still running. That step is completed, step 3 is not begun, and Run answers
                // false.
                form->ButtonCancel()->click();
            }
        }
        return true;
    });
    EXPECT_FALSE(finished);
    EXPECT_EQ(steps, 2);
}

TEST(QtClipboard, AClaimedPictureIsOwnedAndPastesAsAnImage)
{
    qttest::EnsureQtApplication();
    TRQQtClipboard clipboard;
    QImage picture(6, 4, QImage::Format_RGB32);
    picture.fill(QColor(10, 200, 30));
    // Placed through Qt directly, so the picture has no marker until ClaimImage adds it.
    QApplication::clipboard()->setImage(picture);
    EXPECT_FALSE(QApplication::clipboard()->mimeData()->hasFormat(TRQQtClipboard::MimeMarker()));
    ASSERT_TRUE(clipboard.ClaimImage());
    // The picture now carries the marker by which the program knows its own
    // pictures (ownership itself is the window system's to tell).
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasFormat(TRQQtClipboard::MimeMarker()));
    // (5, 3) is the last pixel of the 6 x 4 picture, so this checks its full extent as well as its
    // colour.
    EXPECT_EQ(qvariant_cast<QImage>(data->imageData()).pixelColor(5, 3), QColor(10, 200, 30));

    CSafePtr<CImage> image;
    ASSERT_EQ(clipboard.GetImage(image), rqciImage);
    ASSERT_NE(image.Get(), nullptr);
    EXPECT_EQ(image->width, 6u);
    EXPECT_EQ(image->height, 4u);

    clipboard.Clear();
    EXPECT_FALSE(clipboard.OwnsImage());
    const QMimeData* cleared = QApplication::clipboard()->mimeData();
    EXPECT_TRUE(!cleared || !cleared->hasImage());
}

TEST(QtClipboard, TextIsNoPictureAndAPictureOverTheLimitIsRefused)
{
    qttest::EnsureQtApplication();
    TRQQtClipboard clipboard;
    EXPECT_EQ(clipboard.ImageByteLimit, CImage::MaxFrameBytes);
    QApplication::clipboard()->setText("not a picture");
    CSafePtr<CImage> image;
    EXPECT_EQ(clipboard.GetImage(image), rqciNone);
    EXPECT_FALSE(clipboard.ClaimImage());

    QImage picture(10, 10, QImage::Format_RGB32);
    picture.fill(QColor(200, 30, 30));
    QApplication::clipboard()->setImage(picture);
    // 10 x 10 colour pixels take 300 bytes (a grey picture would take 100).
    clipboard.ImageByteLimit = 299;
    // The limit is inclusive: 300 bytes pass at 300 and are refused at 299. A refusal leaves the
    // caller's pointer empty.
    EXPECT_EQ(clipboard.GetImage(image), rqciTooBig);
    EXPECT_EQ(image.Get(), nullptr);
    clipboard.ImageByteLimit = 300;
    EXPECT_EQ(clipboard.GetImage(image), rqciImage);
    // Still an RGB32 picture, but red, green and blue are equal in each pixel, so it is measured
    // as grey with one byte per pixel: 100 bytes pass at 100 and are refused at 99.
    picture.fill(QColor(128, 128, 128));
    QApplication::clipboard()->setImage(picture);
    clipboard.ImageByteLimit = 100;
    EXPECT_EQ(clipboard.GetImage(image), rqciImage);
    clipboard.ImageByteLimit = 99;
    EXPECT_EQ(clipboard.GetImage(image), rqciTooBig);
    clipboard.Clear();
}

// Counts the paint events a widget receives.
class CPaintCounter : public QObject {
public:
    int Paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++Paints;
        }
        // Returning false lets the event go on to the widget; true would swallow it, and the
        // window would not be drawn.
        return false;
    }
};

TEST(QtHintWindow, ShowsCentredAndPaintsEachProgressAtOnce)
{
    qttest::EnsureQtApplication();
    // A copy of the application-wide predicate, put back at the end so that later tests do not run
    // with the one set here.
    const std::function<bool()> active = TRQHint::ApplicationActive();
    TRQHint::ApplicationActive() = [] { return true; };
    {
        TRQQtHintWindow hint;
        TRQHintWindow* window = hint.Hint().Window();
        CPaintCounter counter;
        window->installEventFilter(&counter);
        hint.SetHintText("Preparing images for printing...");
        hint.SetPositionType(hptCenter);
        hint.SetXPosition(400);
        hint.SetYPosition(300);
        hint.SetDisplayTime(120000);
        hint.SetShowProgressBar(true);
        hint.SetProgressPos(0);
        hint.SetHintVisible(true);
        ASSERT_TRUE(window->isVisible());
        EXPECT_EQ(window->Text(), "Preparing images for printing...");
        // Centred on the point given.
        EXPECT_LE(std::abs(window->geometry().center().x() - 400), 2);
        EXPECT_LE(std::abs(window->geometry().center().y() - 300), 20);
        // The routine turns no event loop: the new position is painted
        // before the call returns.
        const int before = counter.Paints;
        hint.SetProgressPos(50);
        // How many paints one change causes is not fixed, so the test asks for more than before.
        // No processEvents stands between the two readings, so an update that was merely queued
        // would fail here.
        EXPECT_GT(counter.Paints, before);
        EXPECT_EQ(window->GetProgressPos(), 50);
        const QImage shot = qttest::GrabImage(window);
        const QRect bar = window->ProgressBarRect().adjusted(3, 3, -3, -3);
        ASSERT_FALSE(bar.isEmpty());
        const QColor navy(0, 0, 128);
        // At position 50 the filling ends near the middle, so the point at one quarter of the
        // width has to be navy and the one at three quarters must not be.
        const QPoint filled(bar.left() + bar.width() / 4, bar.center().y());
        const QPoint empty(bar.left() + bar.width() * 3 / 4, bar.center().y());
        EXPECT_EQ(qttest::ColorAt(shot, filled), navy);
        EXPECT_NE(qttest::ColorAt(shot, empty), navy);
        hint.SetHintVisible(false);
        EXPECT_FALSE(window->isVisible());
    }
    TRQHint::ApplicationActive() = active;
}

}  // namespace

namespace {

TEST(QtUrlOpener, AddressesAndFilePathsGoToTheDesktopAsTheyAre)
{
    qttest::EnsureQtApplication();
    struct Case {
        const char* Text;
        const char* Url;
    };
    const Case cases[] = {
        {"https://quentar.example.com/feedback?a=1&b=2", "https://quentar.example.com/feedback?a=1&b=2"},
        {"/srv/notes/read me.pdf", "file:///srv/notes/read me.pdf"},
        // A text with shell characters stays one file name.
        {"/tmp/a; rm -rf ~.pdf", "file:///tmp/a; rm -rf ~.pdf"},
        {"  /srv/notes/../manual.pdf ", "file:///srv/manual.pdf"},
    };
    // PrettyDecoded prints a blank as a blank instead of %20, which keeps the expected texts
    // readable. The last row shows the clean-up: the outer blanks are cut and "notes/.." is
    // folded, leaving /srv/manual.pdf.
    for (const Case& c : cases) {
        EXPECT_EQ(TRQQtUrlOpener::ToUrl(c.Text).toString(QUrl::PrettyDecoded).toStdString(), c.Url) << c.Text;
    }

    CUrlReceiver receiver;
    // Handlers are registered per scheme for the whole process. With these two set, https
    // addresses and local files go to the receiver instead of starting a browser or viewer.
    QDesktopServices::setUrlHandler("https", &receiver, "Open");
    QDesktopServices::setUrlHandler("file", &receiver, "Open");
    TRQQtUrlOpener opener;
    EXPECT_TRUE(opener.OpenUrl("https://requant.example.com/feedback"));
    EXPECT_TRUE(opener.OpenUrl("/srv/notes/manual.pdf"));
    // Blanks alone are refused and not passed on, which is why three calls leave two addresses.
    EXPECT_FALSE(opener.OpenUrl("   "));
    // Taken back before the ASSERT, which may leave the test early, so that no later test reaches
    // this receiver.
    QDesktopServices::unsetUrlHandler("https");
    QDesktopServices::unsetUrlHandler("file");
    ASSERT_EQ(receiver.Urls.size(), 2u);
    EXPECT_EQ(receiver.Urls[0], QUrl("https://requant.example.com/feedback"));
    EXPECT_EQ(receiver.Urls[1], QUrl::fromLocalFile("/srv/notes/manual.pdf"));
}

TEST(RoutinePortsBinding, TheFeedbackActionReachesTheDesktopThroughTheMainWindowsPorts)
{
    qttest::EnsureQtApplication();
    QWidget window;
    TRQRoutinePortsBinding binding(&window);
    TRQShellComponents components;
    binding.Bind(components.Routines);
    EXPECT_NE(components.Routines.Progress, nullptr);
    int width = 0;
    int height = 0;
    components.Routines.GetScreenSize(width, height);
    EXPECT_GT(width, 0);
    EXPECT_GT(height, 0);
    EXPECT_EQ(components.Routines.GetProgramFolder().back(), '/');

    // The page depends on the flag, so the quentar address expected below shows that the variant
    // was asked and its answer handed on.
    components.Routines.IsQuentarVariant = [] { return true; };
    components.Routines.GetFeedbackPage = [](bool quentar) {
        return std::string(quentar ? "https://quentar.example.com/feedback" : "https://requant.example.com/feedback");
    };
    CUrlReceiver receiver;
    QDesktopServices::setUrlHandler("https", &receiver, "Open");
    TRQActionHandler handler(components);
    handler.ExecuteRegistrationFeedback();
    QDesktopServices::unsetUrlHandler("https");
    ASSERT_EQ(receiver.Urls.size(), 1u);
    EXPECT_EQ(receiver.Urls[0], QUrl("https://quentar.example.com/feedback"));

    binding.Unbind(components.Routines);
    EXPECT_EQ(components.Routines.Progress, nullptr);
    EXPECT_EQ(components.Routines.UrlOpener, nullptr);
}

}  // namespace

namespace {

TEST(QtProgressRunner, SavingAllImagesSavesEachFormOnceUnderTheProgressForm)
{
    qttest::EnsureQtApplication();
    // One list for the three forms, so it records the order between them and would show a form
    // saved twice.
    std::vector<std::string> journal;
    CFakeArea area;
    CFakeMetrics metrics;
    TRQFormManager manager(&area, nullptr, &metrics);
    TRQLiteDatabase database;
    TRQState state;
    CFakeMessages messages;
    TRQQtProgressRunner runner;
    TRQShellComponents components;
    components.FormManager = &manager;
    components.Database = &database;
    components.State = &state;
    components.Messages = &messages;
    components.Routines.Progress = &runner;
    CRoutineForm fms("fms", journal, rqfkFMS), a("a", journal), b("b", journal);
    area.Forms = {&fms, &a, &b};
    // The fms form is first in the area and also active, yet it has to be saved last, after a and
    // b.
    area.Active = &fms;
    std::vector<bool> formShown;
    for (CRoutineForm* form : {&fms, &a, &b}) {
        // Runs in the middle of a save, so it can see what holds during the run: the progress form
        // is visible with its caption and the saving flag is set. The flag has to be down again
        // once ExecuteSaveAllImages returns.
        form->OnSave = [&] {
            TRQProgressForm* progress = OpenProgressForm();
            formShown.push_back(progress && progress->LabelStatus()->text() == "Saving images..." &&
                                state.GetSavingAllImages());
        };
    }
    TRQActionHandler handler(components);
    handler.ExecuteSaveAllImages();
    const std::string options = std::to_string(rqfsAutoStore);
    EXPECT_EQ(journal, (std::vector<std::string>{"save:a:" + options, "save:b:" + options, "save:fms:" + options}));
    EXPECT_EQ(formShown, (std::vector<bool>{true, true, true}));
    EXPECT_FALSE(state.GetSavingAllImages());
    EXPECT_EQ(OpenProgressForm(), nullptr);
    EXPECT_TRUE(messages.Messages.empty());
}

}  // namespace

#include "RoutinePortsQtTest.moc"
