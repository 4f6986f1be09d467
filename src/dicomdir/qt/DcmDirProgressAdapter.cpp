/*
 * Runs a task under a modal progress window and reports how it ended. ShowModalUntil enters the
 * window's event loop, starts the task from OnShown and either finishes when the task returns or
 * polls until a worker has ended. Cancel and error calls merely record their outcome in Result and
 * notify the owner; the closing itself goes through Finish.
 */
#include "dicomdir/qt/DcmDirProgressAdapter.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <QTimer>

#include "controls/qt/RQProgressForm.h"

TDcmDirProgressAdapter::TDcmDirProgressAdapter(QWidget* parent) : Form(std::make_unique<TRQProgressForm>(parent))
{
    Form->setModal(true);
    Form->OnCancel = [this](TRQProgressForm*) { ClickCancel(); };
}

TDcmDirProgressAdapter::~TDcmDirProgressAdapter() { Form->OnShown = nullptr; }

int TDcmDirProgressAdapter::Percent(int position, int max)
{
    // Besides the division by zero, this guard keeps std::clamp from getting an upper bound below
    // its lower one.
    if (max <= 0)
        return 0;
    const long long p = std::clamp(position, 0, max);
    // Adding half the divisor rounds half up: 1 of 8 gives (200 + 8) / 16 = 13 for 12.5 percent.
    // The 64-bit product keeps large positions from overflowing.
    return static_cast<int>((p * 200 + max) / (2LL * max));
}

void TDcmDirProgressAdapter::SetText(const std::string& text)
{
    Text = text;
    Form->SetStatusText(QString::fromStdString(text));
}

void TDcmDirProgressAdapter::SetProgress(int position)
{
    Position = position;
    Form->SetProgress(Percent(position, Max));
}

void TDcmDirProgressAdapter::SetMaxProgress(int max)
{
    Max = std::max(1, max);
    // The same position means another percentage under a new maximum: 50 shows as 50 of 100, but
    // as 25 of 200.
    SetProgress(Position);
}

void TDcmDirProgressAdapter::SetCaption(const std::string& caption)
{
    Form->setWindowTitle(QString::fromStdString(caption));
}

void TDcmDirProgressAdapter::ForceUpdate() { Form->repaint(); }

void TDcmDirProgressAdapter::ProcessMessages() { QCoreApplication::processEvents(); }

void TDcmDirProgressAdapter::ClickOk()
{
    if (Result == ddmrNone)
        Result = ddmrOk;
    if (OnOkClick)
        OnOkClick();
    Finish();
}

void TDcmDirProgressAdapter::ClickCancel()
{
    // Cancel replaces an OK but not an abort, so an error that came first stays the answer.
    if (Result == ddmrNone || Result == ddmrOk)
        Result = ddmrCancel;
    Form->SetCancelEnabled(false);
    if (OnCancelClick)
        OnCancelClick();
}

void TDcmDirProgressAdapter::TriggerError()
{
    Result = ddmrAbort;
    if (OnAbortOnError)
        OnAbortOnError();
}

void TDcmDirProgressAdapter::Finish()
{
    if (Showing)
        Form->StartTimer();
}

int TDcmDirProgressAdapter::ShowModal(const std::function<void()>& onShow) { return ShowModalUntil(onShow, nullptr); }

int TDcmDirProgressAdapter::ShowModalUntil(const std::function<void()>& onShow, const std::function<bool()>& ended)
{
    Result = ddmrNone;
    Form->SetCancelEnabled(true);
    QTimer poll;
    poll.setInterval(20);
    // The run starts from the window's own event loop, once it shows.
    bool started = false;
    // The handler refers to poll and started, which live in this call's frame, so it must be
    // cleared before the function returns. The started flag keeps a repeated show from running the
    // task twice.
    Form->OnShown = [this, onShow, ended, &poll, &started](TRQProgressForm*) {
        if (started)
            return;
        started = true;
        // A Cancel pressed before the run began ends it unstarted.
        if (Result == ddmrNone)
            onShow();
        if (ended && Result == ddmrNone) {
            QObject::connect(&poll, &QTimer::timeout, Form.get(), [this, ended, &poll] {
                // A cancel or abort ends the wait without asking ended().
                if (Result != ddmrNone || ended()) {
                    poll.stop();
                    if (Result == ddmrNone)
                        Result = ddmrOk;
                    Finish();
                }
            });
            poll.start();
            return;
        }
        if (Result == ddmrNone)
            Result = ddmrOk;
        Finish();
    };
    Showing = true;
    Form->exec();
    Showing = false;
    poll.stop();
    Form->OnShown = nullptr;
    return Result;
}
