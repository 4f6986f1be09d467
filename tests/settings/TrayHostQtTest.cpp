/*
 * Checks the Qt side of the settings code against a real QApplication: tray icon and balloon,
 * brand pictures, reading order, screen fitting and calls handed to the main thread. No event loop
 * runs by itself here, so tests that wait for a timer or a worker call processEvents in a loop
 * until the result shows or a time limit ends the wait. The tray tests replace the host's
 * TrayAvailable, which makes the answer independent of the desktop they run on.
 */
#include "settings/qt/TrayHost.h"

#include "settings/RQRegistry.h"
#include "settings/Translator.h"
#include "settings/qt/TranslatorQt.h"
#include "settings/qt/QtScreenInfo.h"
#include "settings/qt/QtMainThreadInvoker.h"

#include <gtest/gtest.h>

#include "support/qt/QtTestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSystemTrayIcon>
#include <QScreen>
#include <QWidget>

#include <thread>
#include <vector>

namespace {

// Called first in each test, because Qt needs an application object before any widget, tray icon
// or screen is used.
QApplication& App() { return qttest::EnsureQtApplication(); }

TEST(TrayHostQt, NoTrayMeansNothingShown)
{
    App();
    auto host = std::make_shared<CQtTrayHost>();
    host->TrayAvailable = [] { return false; };
    TRQRegistry registry(true, std::make_shared<platform::MemoryRegistry>());
    TRQAppInfo info(true, true, registry);
    info.SetTrayHost(host);
    EXPECT_FALSE(info.ShowTrayIcon(true));
    info.ShowBalloonHint("t", "x");  // silently skipped
    EXPECT_FALSE(info.IsTrayIconShown());
}

TEST(TrayHostQt, BalloonTimeoutRemovesTheIcon)
{
    App();
    auto host = std::make_shared<CQtTrayHost>();
    host->TrayAvailable = [] { return true; };
    TRQRegistry registry(true, std::make_shared<platform::MemoryRegistry>());
    TRQAppInfo info(true, true, registry);
    info.VersionTextSource = [] { return std::string("1.0.0.0"); };
    info.SetTrayHost(host);
    ASSERT_TRUE(info.ShowTrayIcon(true));
    QSystemTrayIcon* icon = host->GetIcon(info.GetTrayIconId());
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->toolTip(), "QUENTAR Lite 1.0");
    info.ShowTrayIcon(false);
    EXPECT_EQ(host->GetIcon(1), nullptr);

    // A short balloon: its end hides the icon again.
    ASSERT_TRUE(info.ShowTrayIcon(true));
    // Goes straight to the host to set a time of 20 milliseconds. When it has passed, the host has
    // to report back to info, whose own shown state must change too.
    host->ShowBalloon(info.GetTrayIconId(), "t", "x", 20);
    QElapsedTimer timer;
    timer.start();
    // The balloon's end arrives as an event, so without this loop the icon would stay. The limit
    // of five seconds turns a missing event into a failed check rather than a hang.
    while (info.IsTrayIconShown() && timer.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_FALSE(info.IsTrayIconShown());
    info.SetTrayHost(nullptr);
}

TEST(TrayHostQt, MissingBrandPicturesAreNull)
{
    App();
    TRQRegistry registry(true, std::make_shared<platform::MemoryRegistry>());
    TRQAppInfo info(true, true, registry);
    TRQBrandResources resources(info);
    EXPECT_TRUE(resources.GetLogo().isNull());
    EXPECT_TRUE(resources.GetBrandIcon().isNull());
    EXPECT_TRUE(TRQBrandResources::LoadIconResource("NO_SUCH_ICON").isNull());
}

TEST(TranslatorQt, ReadingOrderOfTheLanguage)
{
    App();
    TRQTranslator translator;
    QWidget form;
    translator.RightToLeft = true;
    ApplyFontSettings(translator, &form);
    EXPECT_EQ(form.layoutDirection(), Qt::RightToLeft);
    translator.RightToLeft = false;
    ApplyFontSettings(translator, &form);
    EXPECT_EQ(form.layoutDirection(), Qt::LeftToRight);
    // A null widget is accepted and nothing happens.
    ApplyFontSettings(translator, nullptr);
}

TEST(QtScreenInfo, FitsIntoThePrimaryScreen)
{
    App();
    auto screen = std::make_shared<CQtScreenInfo>();
    std::vector<IRQScreenInfo::Monitor> monitors = screen->GetMonitors();
    ASSERT_FALSE(monitors.empty());
    QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(monitors[0].WorkArea.Width(), available.width());
    EXPECT_EQ(screen->GetScreenWidth(), QGuiApplication::primaryScreen()->geometry().width());
    // The screen info is shared by the whole program, so it is reset at the end of the test;
    // otherwise later tests would measure against this screen.
    SetRQScreenInfo(screen);
    // Twice as wide as the screen and shifted by 10. On a work area from 0 to 1920 this is left
    // 10, width 3840, and must become left 0, width 1920: the width is cut first, then no room is
    // left for the shift.
    TRQSizeInfo info{available.left() + 10, available.top() + 10, available.width() * 2, 50, false};
    FitSizeInfoToScreen(info);
    EXPECT_EQ(info.Width, available.width());
    EXPECT_EQ(info.Left, available.left());
    SetRQScreenInfo(nullptr);
}

TEST(QtMainThreadInvoker, TheEventLoopRunsWorkerCalls)
{
    QApplication& app = App();
    auto invoker = MakeQtMainThreadInvoker(&app);
    std::atomic<bool> done{false};
    std::thread::id ranOn;
    std::thread worker([&] {
        // Invoke returns after the call has run, so ranOn is set before done. The main thread must
        // keep processing events meanwhile, or the worker would wait in vain.
        EXPECT_TRUE(invoker->Invoke([&] { ranOn = std::this_thread::get_id(); }));
        done = true;
    });
    QElapsedTimer timer;
    timer.start();
    while (!done && timer.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    worker.join();
    EXPECT_TRUE(done.load());
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

// Wake-ups from several workers at once, most of them while the loop is still
// busy with an earlier one, lose no call: each runs once, on the loop's thread.
TEST(QtMainThreadInvoker, CallsPostedBySeveralWorkersAtOnceAllRunOnTheLoopsThread)
{
    QApplication& app = App();
    auto invoker = MakeQtMainThreadInvoker(&app);
    constexpr int kWorkers = 4, kCalls = 50;
    // Plain integers are enough, as the posted calls are to run one after another on the loop's
    // thread. A call on another thread is counted in elsewhere.
    int ran = 0, elsewhere = 0;
    const std::thread::id main = std::this_thread::get_id();
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&] {
            for (int i = 0; i < kCalls; ++i) {
                invoker->Post([&] {
                    ++ran;
                    elsewhere += std::this_thread::get_id() == main ? 0 : 1;
                });
            }
        });
    }
    // The workers are joined before any event is processed. This works only because Post, unlike
    // Invoke, doesn't wait for its call; here up to 200 calls queue up.
    for (std::thread& t : workers) {
        t.join();
    }
    QElapsedTimer timer;
    timer.start();
    while (ran < kWorkers * kCalls && timer.elapsed() < 120000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_EQ(ran, kWorkers * kCalls) << "waited for every posted call to run";
    EXPECT_EQ(elsewhere, 0);
    // One more round after the count is reached, to give a call that was queued twice the chance
    // to show.
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, kWorkers * kCalls) << "a call ran twice";
}

}  // namespace
