// The light box, the monitor test and the notifier window.

#include "options/qt/LightBox.h"
#include "options/qt/MonitorTest.h"
#include "options/qt/Notifier.h"

#include "../OptionsTestSupport.h"
#include "support/qt/QtTestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

// Runs each screen tool for real and plays the user from inside it. The light box, the monitor
// test and the small dialogs block in Execute, so a test hangs its checks and clicks on
// OnFormShown, and that callback has to end the form or Execute would not return. The notifier
// does not block: SetVisible creates and drops its form, and the test works on Form() in between.
// The last test reaches the dialogs through the action handler instead of calling Execute itself.
TEST(LightBox, WhiteUntilAClickOfAnyButtonOrEscape)
{
    qttest::EnsureQtApplication();
    TRQLightBox box;
    int runs = 0;
    box.OnFormShown = [&](TFormLightBox& form) {
        ++runs;
        const QImage shot = qttest::GrabImage(&form);
        QColor colour;
        // IsUniform also hands back the colour it found, which the lightness check needs: evenness
        // alone would let a black box pass.
        EXPECT_TRUE(qttest::IsUniform(shot, shot.rect(), &colour, 0));
        EXPECT_GT(colour.lightness(), 240);
        QTest::keyClick(&form, Qt::Key_A);  // other keys do nothing
        EXPECT_TRUE(form.isVisible());
        // The counter picks how each run ends: the first by a right click, the second by Escape,
        // so Execute must return true for either way out.
        if (runs == 1)
            QTest::mouseClick(&form, Qt::RightButton, Qt::NoModifier, QPoint(50, 50));
        else
            QTest::keyClick(&form, Qt::Key_Escape);
    };
    EXPECT_TRUE(box.Execute());
    EXPECT_TRUE(box.Execute());
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(box.Form(), nullptr);
}

TEST(MonitorTest, CentredPictureDragsOnlyWhenLargerAndEndsOnEscapeNotOnClick)
{
    qttest::EnsureQtApplication();
    TRQMonitorTest test;
    QImage small(200, 100, QImage::Format_RGB32);
    small.fill(Qt::white);
    test.SetBitmap(&small);
    test.Color = Qt::darkBlue;
    test.OnFormShown = [](TFormMonitorTest& form) {
        // Half of the 200 x 100 picture is 100 x 50, so on a 1280 x 1024 form it starts at 640 -
        // 100 = 540 and 512 - 50 = 462.
        const QPoint centred(form.width() / 2 - 100, form.height() / 2 - 50);
        EXPECT_EQ(form.ImageTest->pos(), centred);
        QTest::mousePress(form.ImageTest, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        QTest::mouseMove(form.ImageTest, QPoint(60, 40));
        QTest::mouseRelease(form.ImageTest, Qt::LeftButton, Qt::NoModifier, QPoint(60, 40));
        EXPECT_EQ(form.ImageTest->pos(), centred);  // fits: never moves
        QTest::mouseClick(&form, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        EXPECT_TRUE(form.isVisible());
        const QImage shot = qttest::GrabImage(&form);
        EXPECT_TRUE(qttest::SameColor(qttest::ColorAt(shot, QPoint(5, 5)), QColor(Qt::darkBlue)));
        EXPECT_TRUE(qttest::SameColor(qttest::ColorAt(shot, form.rect().center()), Qt::white));
        QTest::keyClick(&form, Qt::Key_Escape);
    };
    EXPECT_TRUE(test.Execute());

    // A picture wider than the screen moves only sideways, never uncovering the edge.
    QImage wide(4000, 50, QImage::Format_RGB32);
    wide.fill(Qt::gray);
    test.SetBitmap(&wide);
    test.OnFormShown = [](TFormMonitorTest& form) {
        const QPoint start = form.ImageTest->pos();
        QTest::mousePress(form.ImageTest, Qt::LeftButton, Qt::NoModifier, QPoint(2000, 10));
        // The moves are built by hand and sent straight to the picture, since the later targets
        // lie far outside the screen. From the press at x 2000 to 2300 is 300 to the right; the 30
        // downwards are dropped because a height of 50 fits.
        QMouseEvent move(QEvent::MouseMove, QPointF(2300, 40), QPointF(2300, 40), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(form.ImageTest, &move);
        EXPECT_EQ(form.ImageTest->y(), start.y());
        // Needs a centred start of -300 or less, or the left stop at 0 would cut the move short: a
        // 1280 wide form starts at (1280 - 4000) / 2 = -1360 and lands on -1060.
        EXPECT_EQ(form.ImageTest->x(), start.x() + 300);  // follows the mouse sideways only
        QMouseEvent back(QEvent::MouseMove, QPointF(2000 - 9000, 10), QPointF(0, 0), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(form.ImageTest, &back);
        // A pull of thousands of pixels is cut where the picture's right end meets the form's:
        // 1280 - 4000 = -2720 on a 1280 wide form.
        EXPECT_EQ(form.ImageTest->x(), form.width() - 4000);  // stopped at the right edge
        QMouseEvent far(QEvent::MouseMove, QPointF(2000 + 9000, 10), QPointF(0, 0), Qt::NoButton, Qt::LeftButton,
                        Qt::NoModifier);
        QApplication::sendEvent(form.ImageTest, &far);
        EXPECT_EQ(form.ImageTest->x(), 0);  // stopped at the left edge
        ASSERT_TRUE(form.SpeedButtonClose->isVisibleTo(&form));
        form.SpeedButtonClose->click();
    };
    EXPECT_TRUE(test.Execute());
    test.SetBitmap(nullptr);
    EXPECT_EQ(test.GetBitmap(), nullptr);
}

namespace {

// The window test expects this colour as pure red, so the lowest byte holds red, the reverse of
// Qt's 0xRRGGBB order.
TRQNotifierMessage Note(const std::string& text)
{
    return TRQNotifierMessage{text, 0x0000FF, 45000.5};
}

}  // namespace

TEST(Notifier, WindowShowsTheNewestMessagesAndFollowsTheSettings)
{
    qttest::EnsureQtApplication();
    TRQNotifier notifier;
    // The limit counts rows in the window only. Messages keeps the older ones, which is why all
    // five can be assigned to the form further down.
    notifier.MaxMessages = 3;
    notifier.SetCaption("Retrieve Status");
    std::vector<bool> visibility;
    notifier.OnVisibilityChanged = [&](bool byUser) { visibility.push_back(byUser); };
    for (const char* text : {"one", "two", "three", "four"})
        notifier.AddMessage(Note(text));
    notifier.SetVisible(true);
    ASSERT_NE(notifier.Form(), nullptr);
    TFormNotifier& form = *notifier.Form();
    EXPECT_EQ(form.windowTitle(), "Retrieve Status");
    ASSERT_EQ(form.ListViewMsg->count(), 3);
    // Four messages against a limit of three drop the oldest, so the first row is two; the time
    // stands before the dash.
    EXPECT_TRUE(form.ListViewMsg->item(0)->text().endsWith(" - two"));
    notifier.AddMessage(Note("five"));
    ASSERT_EQ(form.ListViewMsg->count(), 3);
    EXPECT_EQ(form.ListViewMsg->item(2)->text().right(4), "five");
    EXPECT_EQ(form.ListViewMsg->item(2)->foreground().color(), QColor(Qt::red));
    form.SetShowTime(false);
    EXPECT_EQ(form.ListViewMsg->item(0)->text(), "three");
    // A limit of 0 does not mean an empty list: the newest message stays.
    form.SetMaxMessages(0);
    EXPECT_EQ(form.ListViewMsg->count(), 1);
    qttest::SaveScreenshot(&form, "notifier");

    // Ctrl+C puts the lines on the clipboard, CR LF after each.
    form.SetMaxMessages(5);
    // Raising the limit is followed by a fresh Assign from the component's full list, to bring
    // back the rows the smaller limits had cut.
    form.Assign(notifier.Messages);
    QTest::keyClick(&form, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "one\r\ntwo\r\nthree\r\nfour\r\nfive\r\n");

    // Clear empties the window and the component.
    form.SpeedButtonClear->click();
    EXPECT_EQ(form.ListViewMsg->count(), 0);
    EXPECT_TRUE(notifier.Messages.empty());
    // After this the reference form must not be used, as the component no longer has a form.
    notifier.SetVisible(false);
    EXPECT_EQ(notifier.Form(), nullptr);
    EXPECT_EQ(visibility, (std::vector<bool>{false, false}));
}

TEST(Notifier, AllowToggleClosingByTheUserAndPlacement)
{
    qttest::EnsureQtApplication();
    TRQNotifier notifier;
    int allowEvents = 0;
    notifier.OnAllowRetrieveChanged = [&](TRQNotifier*) { ++allowEvents; };
    notifier.SetAllowRetrieve(false);  // unchanged: no event
    EXPECT_EQ(allowEvents, 0);
    notifier.ClearOnClose = true;
    notifier.AddMessage(Note("kept until closed"));
    std::vector<bool> visibility;
    notifier.OnVisibilityChanged = [&](bool byUser) { visibility.push_back(byUser); };
    notifier.SetVisible(true);
    notifier.Form()->SpeedButtonAllowRetrieve->click();
    EXPECT_TRUE(notifier.GetAllowRetrieve());
    EXPECT_EQ(allowEvents, 1);
    EXPECT_EQ(notifier.Form()->SpeedButtonAllowRetrieve->toolTip(), "Allow retrieve");
    // Closing the window itself counts as the user's act: it reports true, and with ClearOnClose
    // set it also empties Messages.
    notifier.Form()->close();
    EXPECT_FALSE(notifier.GetVisible());
    EXPECT_EQ(notifier.Form(), nullptr);
    EXPECT_TRUE(notifier.Messages.empty());
    EXPECT_EQ(visibility, (std::vector<bool>{false, true}));

    // No stored placement: the lower right of a 1280 x 1024 screen.
    EXPECT_FALSE(notifier.LoadPlacement());  // no settings path
    notifier.SettingsPath = "s.xml\\Notifier";
    notifier.SetIniWrapper(TRQIniWrapperPtr(new TMapIniWrapper()));
    notifier.ScreenSize = [] { return QSize(1280, 1024); };
    EXPECT_TRUE(notifier.LoadPlacement());
    // Both edges keep 50 pixels from the screen's: 1280 - 50 - 248 = 982 and 1024 - 50 - 241 =
    // 733.
    EXPECT_EQ(notifier.SizeInfo.Left, 982);
    EXPECT_EQ(notifier.SizeInfo.Top, 733);
    EXPECT_EQ(notifier.SizeInfo.Width, 248);
    EXPECT_EQ(notifier.SizeInfo.Height, 241);
}

#include "options/qt/ContactInfoDialog.h"
#include "shell/RQActionHandler.h"

// The real dialogs in the shell's slots: the actions show them.
TEST(SmallDialogSlots, TheActionsShowTheRealDialogs)
{
    qttest::EnsureQtApplication();
    TRQLightBox light;
    TRQContactInfoDialog legal;
    legal.Info = "Licence text";
    legal.Caption = "Legal information";
    std::vector<std::string> shown;
    light.OnFormShown = [&](TFormLightBox& form) {
        shown.push_back("light");
        QTest::keyClick(&form, Qt::Key_Escape);
    };
    legal.OnFormShown = [&](TFormContactInfo& form) {
        shown.push_back(form.windowTitle().toStdString());
        form.ButtonClose->click();
    };
    TRQShellComponents components;
    // The slots take plain pointers, so the dialogs are declared before the components and the
    // handler and outlive them.
    components.LightBox = &light;
    components.LegalInfo = &legal;
    TRQActionContainer actions;
    TRQActionHandler handler(components);
    handler.HandleAction(actions.FindAction("ActionLightBox"));
    handler.HandleAction(actions.FindAction("ActionLegalInfo"));
    handler.HandleAction(actions.FindAction("ActionContactInfo"));  // no dialog in that slot
    EXPECT_EQ(shown, (std::vector<std::string>{"light", "Legal information"}));
}
