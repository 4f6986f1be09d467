/*
 * Runs a processing step from the GUI thread's event loop: a one-shot timer triggers
 * initialisation, a second timer then polls the step through OnTick until Finish stops it. The
 * step is reached only through the callbacks in events. Three flags steer the dialog: initialized
 * and cancelled decide the message and the Cancel button, and preventClose holds the window open
 * until Finish or a failed initialisation clears it.
 */
#include "volume/qt/ProcessingProgressDialog.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "settings/Translator.h"

TZQMProcessingProgressDialog::TZQMProcessingProgressDialog(QWidget* parent) : QDialog(parent)
{
    // CustomizeWindowHint with just the title hint leaves out the system menu and the close
    // button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(266, 98);
    labelMessage = new QLabel(this);
    labelMessage->setGeometry(0, 16, 266, 13);
    labelMessage->setAlignment(Qt::AlignCenter);
    progressBar = new QProgressBar(this);
    progressBar->setGeometry(8, 36, 250, 16);
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    progressBar->setTextVisible(false);
    buttonCancel = new QPushButton(this);
    buttonCancel->setGeometry(93, 66, 80, 24);
    buttonCancel->setDefault(true);
    buttonCancel->setAutoDefault(true);
    connect(buttonCancel, &QPushButton::clicked, this, [this] {
        if (events.OnCancel)
            events.OnCancel();
    });
    // The delay lets the event loop paint the dialog before OnInitialize runs, which holds up the
    // GUI thread while it works.
    timerInit = new QTimer(this);
    timerInit->setSingleShot(true);
    timerInit->setInterval(100);
    connect(timerInit, &QTimer::timeout, this, [this] { InitTimerTick(); });
    pollTimer = new QTimer(this);
    connect(pollTimer, &QTimer::timeout, this, [this] {
        if (events.OnTick)
            events.OnTick();
    });
    UpdateControls();
}

void TZQMProcessingProgressDialog::SetTexts(const std::string& init, const std::string& execute)
{
    initMessage = init;
    executeMessage = execute;
    UpdateControls();
}

void TZQMProcessingProgressDialog::SetProgress(int percent)
{
    progressBar->setValue(percent);
    // Paints at once, so the bar moves even when the caller does not return to the event loop
    // soon.
    progressBar->repaint();
}

void TZQMProcessingProgressDialog::SetCancelled()
{
    cancelled = true;
    UpdateControls();
}

void TZQMProcessingProgressDialog::Finish()
{
    // The lock is lifted first so that closing is no longer refused, and the timer is stopped so
    // that no further OnTick reaches a finished step.
    preventClose = false;
    pollTimer->stop();
    done(QDialog::Accepted);
}

void TZQMProcessingProgressDialog::UpdateControls()
{
    labelMessage->setText(QString::fromStdString(Translate(initialized ? executeMessage : initMessage)));
    buttonCancel->setText(QString::fromStdString(Translate("Cancel")));
    buttonCancel->setEnabled(initialized && !cancelled);
}

void TZQMProcessingProgressDialog::InitTimerTick()
{
    // Starts as false, so a missing OnInitialize handler counts as a failure and closes the dialog
    // as Rejected.
    bool success = false;
    if (events.OnInitialize)
        events.OnInitialize(success);
    if (!success) {
        preventClose = false;
        done(QDialog::Rejected);
        return;
    }
    initialized = true;
    UpdateControls();
    if (events.OnStart)
        events.OnStart();
    pollTimer->start();
}

void TZQMProcessingProgressDialog::Start(const TZQMProgressDialogEvents& dialogEvents, int tickMilliseconds)
{
    events = dialogEvents;
    // At least 1 ms: an interval of 0 would fire on each pass of the event loop.
    pollTimer->setInterval(std::max(1, tickMilliseconds));
    UpdateControls();
    timerInit->start();
}

void TZQMProcessingProgressDialog::ShowModal(const TZQMProgressDialogEvents& dialogEvents, int tickMilliseconds)
{
    // Has to come before exec, which blocks until the dialog is done; the timers fire inside its
    // nested event loop.
    Start(dialogEvents, tickMilliseconds);
    exec();
}

void TZQMProcessingProgressDialog::closeEvent(QCloseEvent* event)
{
    if (!preventClose) {
        event->accept();
        return;
    }
    event->ignore();
    // While the step runs a close attempt asks it to stop.
    if (initialized && !cancelled && events.OnCancel)
        events.OnCancel();
}

void TZQMProcessingProgressDialog::reject()
{
    // Esc: only the enabled Cancel button acts; the dialog itself stays.
    if (!preventClose) {
        QDialog::reject();
        return;
    }
    // Goes through the button, so Esc takes the same path as a click and does nothing before
    // initialisation or after a cancel.
    if (buttonCancel->isEnabled())
        buttonCancel->click();
}

TZQMProgressDialogFactory TZQMProcessingProgressDialog::Factory(QWidget* parent)
{
    // The factory keeps the bare parent pointer, so the parent has to exist whenever a dialog is
    // made.
    return [parent]() -> std::unique_ptr<IZQMProgressDialog> {
        return std::make_unique<TZQMProcessingProgressDialog>(parent);
    };
}
