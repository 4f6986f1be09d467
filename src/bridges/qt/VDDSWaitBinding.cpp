/*
 * Supplies the VDDS client with two wait hooks, one that pauses and one that runs steps under a
 * progress window.
 */
#include "bridges/qt/VDDSWaitBinding.h"

#include "bridges/VDDSClient.h"
#include "shell/qt/QtProgressRunner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QThread>

#include <memory>

TRQVDDSWaitHooks MakeProgressWindowWaitHooks(QWidget* parent)
{
    // Captured by the RunSteps hook, so the runner lives as long as some copy of the hooks does.
    auto runner = std::make_shared<TRQQtProgressRunner>(parent);
    TRQVDDSWaitHooks hooks;
    // The pause lets the window's events through while it waits.
    hooks.Pause = [](int ms) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            // User input stays queued during the pause, so a click cannot start something else in
            // between.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
            QThread::msleep(5);
        }
        return true;
    };
    hooks.RunSteps = [runner](const std::string& text, const std::function<bool(int&)>& step) {
        return runner->Run(text, step);
    };
    return hooks;
}

void BindVDDSWaitToProgressWindow(TRQVDDSPMS& client, QWidget* parent)
{
    client.SetWaitHooks(MakeProgressWindowWaitHooks(parent));
}
