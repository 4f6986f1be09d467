/*
 * Lays out the fixed-size scan window and passes cancel requests on through OnCancel. Nothing here
 * closes or hides the window: Cancel() only changes what it shows and calls the handler, so taking
 * it down is up to the code that opened it.
 */
#include "database/qt/RQLiteDBInitForm.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "settings/Translator.h"

TRQLiteDBInitForm::TRQLiteDBInitForm(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      labelStatus(new QLabel(this)),
      progressBar(new QProgressBar(this)),
      buttonCancel(new QPushButton(this))
{
    setFixedSize(260, 94);
    setWindowTitle(QString());
    labelStatus->setGeometry(0, 16, 260, 13);
    labelStatus->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    labelStatus->setText(QString::fromStdString(Translate("Scanning files...")));
    progressBar->setGeometry(8, 34, 244, 16);
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    progressBar->setTextVisible(false);
    buttonCancel->setGeometry(90, 62, 80, 24);
    buttonCancel->setText(QString::fromStdString(Translate("Cancel")));
    buttonCancel->setDefault(true);  // Enter presses it; Esc comes through reject()
    connect(buttonCancel, &QPushButton::clicked, this, [this] { Cancel(); });
}

TRQLiteDBInitForm::~TRQLiteDBInitForm() = default;

void TRQLiteDBInitForm::SetProgress(int value) { progressBar->setValue(value); }

void TRQLiteDBInitForm::Cancel()
{
    // The disabled button takes no more clicks, but Esc and closing still lead here, so OnCancel
    // can be called again.
    buttonCancel->setEnabled(false);
    labelStatus->setText(QString::fromStdString(Translate("Canceling...")));
    // Paints at once, so the new text shows even if the handler blocks the event loop.
    repaint();
    if (OnCancel) {
        OnCancel(this);
    }
}

void TRQLiteDBInitForm::closeEvent(QCloseEvent* event)
{
    event->ignore();
    Cancel();
}

void TRQLiteDBInitForm::reject() { Cancel(); }
