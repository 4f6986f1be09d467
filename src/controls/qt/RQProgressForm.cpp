/*
 * Runs a modal-style progress dialog whose closing is decided by the job, not by the user. Showing
 * it starts one timer that reports through OnShown; Cancel, Escape and the window's close button
 * all end in DoCancel. StartTimer starts the second timer, which sets closeAllowed_ and then
 * really closes the window.
 */
#include "controls/qt/RQProgressForm.h"

#include "settings/Translator.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

TRQProgressForm::TRQProgressForm(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(260, 94);
    labelStatus_ = new QLabel(this);
    labelStatus_->setGeometry(0, 16, 260, 13);
    labelStatus_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    progressBar_ = new QProgressBar(this);
    progressBar_->setGeometry(8, 34, 244, 16);
    progressBar_->setRange(0, 100);
    progressBar_->setValue(0);
    progressBar_->setTextVisible(false);
    buttonCancel_ = new QPushButton(QString::fromStdString(Translate("Cancel")), this);
    buttonCancel_->setGeometry(90, 62, 80, 24);
    buttonCancel_->setDefault(true);
    connect(buttonCancel_, &QPushButton::clicked, this, [this] { DoCancel(); });

    // Single shot: each start leads to one timeout, so OnShown fires once per show event.
    for (QTimer* timer : {&showTimer_, &closeTimer_}) {
        timer->setInterval(100);
        timer->setSingleShot(true);
    }
    connect(&showTimer_, &QTimer::timeout, this, [this] {
        if (OnShown)
            OnShown(this);
    });
    connect(&closeTimer_, &QTimer::timeout, this, [this] {
        // Must be set before close(): with the flag still false, closeEvent would refuse and ask
        // for cancellation instead.
        closeAllowed_ = true;
        close();
    });
}

void TRQProgressForm::SetStatusText(const QString& text) { labelStatus_->setText(text); }
void TRQProgressForm::SetProgress(int value) { progressBar_->setValue(value); }
void TRQProgressForm::SetCancelEnabled(bool enabled) { buttonCancel_->setEnabled(enabled); }
void TRQProgressForm::StartTimer() { closeTimer_.start(); }

void TRQProgressForm::DoCancel()
{
    // Disabling the button therefore also silences Escape and the close button, as both arrive
    // here.
    if (buttonCancel_->isEnabled() && OnCancel)
        OnCancel(this);
}

void TRQProgressForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    showTimer_.start();
}

void TRQProgressForm::closeEvent(QCloseEvent* event)
{
    if (closeAllowed_) {
        QDialog::closeEvent(event);
        return;
    }
    // Ignoring the event keeps the window open while the job goes on.
    event->ignore();
    DoCancel();
}

void TRQProgressForm::reject()
{
    // Escape and the window's close button: only a request to cancel until
    // the work has ended.
    if (closeAllowed_) {
        QDialog::reject();
        return;
    }
    DoCancel();
}
