/*
 * Drives a step callback from a zero-interval timer inside the modal loop of a progress form,
 * until the step returns false or the user cancels. The timer, both flags and the handlers are
 * locals captured by reference, which holds because exec() returns before they go.
 */
#include "shell/qt/QtProgressRunner.h"

#include <QApplication>
#include <QTimer>

#include "controls/qt/RQDialogs.h"
#include "controls/qt/RQProgressForm.h"

bool TRQQtProgressRunner::Run(const std::string& text, const std::function<bool(int& position)>& step)
{
    TRQProgressForm form(Parent ? Parent.data() : QApplication::activeWindow());
    const QString caption = QString::fromStdString(text);
    form.setWindowTitle(MessageDialogApplicationTitle()());
    form.SetStatusText(caption);
    form.SetCancelEnabled(true);
    bool cancelled = false;
    bool finished = false;
    // A single shot per step: the next step is asked for only after the
    // previous one returned, even when a step ran a dialog of its own.
    QTimer next;
    next.setSingleShot(true);
    next.setInterval(0);
    auto end = [&] {
        next.stop();
        form.SetCancelEnabled(false);
        form.StartTimer();
    };
    QObject::connect(&next, &QTimer::timeout, &form, [&] {
        if (cancelled || finished) {
            return;
        }
        // A step that leaves -1 keeps the bar where it is; 0 does set it.
        int position = -1;
        const bool more = step(position);
        if (position >= 0) {
            form.SetProgress(position);
        }
        if (!more) {
            finished = true;
            // Cancel may have come in while the step ran a dialog; the timer then stays stopped.
            end();
        } else if (!cancelled) {
            next.start();
        }
    });
    form.OnShown = [&](TRQProgressForm*) { next.start(); };
    form.OnCancel = [&](TRQProgressForm*) {
        if (!finished && !cancelled) {
            cancelled = true;
            end();
        }
    };
    form.exec();
    // Cancel during the last step sets both flags, and the run still counts as cancelled.
    return finished && !cancelled;
}
