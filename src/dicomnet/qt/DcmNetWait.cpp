/*
 * Turns a wait for a condition into a nested event loop: a timer polls the caller's test while a
 * progress form offers Cancel, and either one ends the loop. The install function hands this wait,
 * and the message box, to the network front ends through two function ports.
 */
#include "dicomnet/qt/DcmNetWait.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include "controls/qt/RQDialogs.h"
#include "controls/qt/RQProgressForm.h"
#include "dicomnet/DcmNetMessages.h"
#include "settings/Translator.h"

bool WaitWithProgressForm(const std::string& caption, const std::function<bool()>& isDone, QWidget* parent)
{
    // A condition that is already met returns before any form is created, so no window flashes up
    // for finished work.
    if (isDone())
        return true;
    TRQProgressForm form(parent);
    form.setWindowTitle(QString::fromStdString(Translate(caption)));
    form.SetStatusText(QString::fromStdString(Translate(caption)));
    form.SetCancelEnabled(true);
    bool cancelled = false;
    QEventLoop loop;
    form.OnCancel = [&](TRQProgressForm*) {
        cancelled = true;
        loop.quit();
    };
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (isDone())
            loop.quit();
    });
    poll.start();
    form.show();
    loop.exec();
    poll.stop();
    form.hide();
    // Cancel wins even if the work finished at the same moment. The condition is tested again
    // because the loop can also end for another reason, such as the application quitting.
    return !cancelled && isDone();
}

void InstallDcmNetUserInterface()
{
    dcmnetwait::SetWaitFunction([](const std::string& caption, const std::function<bool()>& isDone) {
        // The active window is looked up at each wait, not once at installation; with no active
        // window the form simply has no parent.
        return WaitWithProgressForm(caption, isDone, QApplication::activeWindow());
    });
    dcmnetmsg::SetMessageFunction([](const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) {
        return ShowMessageDialog(text, type, buttons);
    });
}
