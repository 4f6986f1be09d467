/*
 * Runs a modal progress window whose one button cancels while work is going on and confirms once
 * the bar is full. TRQProgressDialog is the outer face: it owns the form, forwards texts and
 * values to its widgets and turns the form's callbacks into its own events. Work is meant to start
 * from OnShow, which comes from a short timer after showing, inside the modal loop. Ending runs
 * through SetModalResult and done, which also store the window's placement for the next showing.
 */
#include "options/qt/ProgressDialog.h"

#include "options/ProgressDialogModel.h"
#include "settings/Translator.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace {

void AssertMainThread()
{
    // Passes when there is no application object. Q_ASSERT_X is compiled out where Qt's asserts
    // are off, so it does not guard such builds.
    Q_ASSERT_X(!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread(),
               "TRQProgressDialog", "the progress window is used from the main thread only");
}

}  // namespace

// ---- form ----

TRQProgressDialogForm::TRQProgressDialogForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("TRQProgressDialogForm");
    // A dialog frame without system menu and close box, on top.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    setWindowTitle(QString::fromStdString(Translate("Creating DICOMDIR...")));
    // On a hidden window the resize event is held back until showing. That matters as resizeEvent
    // uses Button, ProgressBar and Label, which are created below.
    resize(360, 133);
    Label = new QLabel(this);
    Label->setWordWrap(true);
    Label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    ProgressBar->setTextVisible(false);
    Button = new QPushButton(QString::fromStdString(Translate("Cancel")), this);
    Button->setAutoDefault(false);
    connect(Button, &QPushButton::clicked, this, [this] { ButtonClick(); });
    Timer = new QTimer(this);
    Timer->setInterval(50);
    Timer->setSingleShot(true);
    // A single shot 50 ms after showing, so the callback runs from the event loop and not inside
    // showEvent.
    connect(Timer, &QTimer::timeout, this, [this] {
        Timer->stop();
        if (ShownCallback)
            ShownCallback();
    });
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // Centred by halves: on a 1920 by 1080 screen the 360 by 133 window goes to 960 - 180 =
        // 780 and 540 - 66 = 474.
        move(area.width() / 2 - width() / 2, area.height() / 2 - height() / 2);
    }
}

void TRQProgressDialogForm::ButtonClick()
{
    // The bar's position decides what a click means: 40 of 100 cancels, 100 of 100 confirms. The
    // window is ended before the callback runs, yet ShowModal returns only after it.
    if (ProgressBar->value() < ProgressBar->maximum()) {
        SetModalResult(kProgressResultCancel);
        if (CancelCallback)
            CancelCallback();
    } else {
        SetModalResult(kProgressResultOk);
        if (OkCallback)
            OkCallback();
    }
}

void TRQProgressDialogForm::UpdateButton()
{
    // Uses the same two numbers as ButtonClick, so it has to be called when either changes, or the
    // caption may no longer match the click.
    Button->setText(QString::fromStdString(ProgressButtonCaption(ProgressBar->value(), ProgressBar->maximum())));
}

void TRQProgressDialogForm::SetModalResult(int result)
{
    ModalResult = result;
    // A hidden form only stores the result; a visible one is also closed, which makes exec return
    // it.
    if (isVisible())
        done(result);
}

// QDialog's accept and reject end here too, so result and placement are recorded for those ways
// out as well.
void TRQProgressDialogForm::done(int result)
{
    ModalResult = result;
    RememberPlacement();
    QDialog::done(result);
}

void TRQProgressDialogForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    TRQProgressPlacement placement;
    // The first showing has nothing remembered and stores the centred place; later ones take over
    // the last place, even from another dialog object.
    if (GetRememberedProgressPlacement(placement))
        setGeometry(placement.Left, placement.Top, placement.Width, placement.Height);
    else
        RememberPlacement();
    Timer->start();
}

void TRQProgressDialogForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    const int margin = 8;
    // Lays out from the bottom right corner. At 360 by 133 with a button 24 high, bottom is 101,
    // the button starts at 277, the bar runs from 8 to 269 and is set 3 lower to sit in the
    // button's middle, and the label gets 85 in height.
    const int buttonWidth = 75, buttonHeight = Button->sizeHint().height();
    const int bottom = height() - margin - buttonHeight;
    Button->setGeometry(width() - margin - buttonWidth, bottom, buttonWidth, buttonHeight);
    ProgressBar->setGeometry(margin, bottom + (buttonHeight - 18) / 2, Button->x() - 2 * margin, 18);
    Label->setGeometry(margin, margin, width() - 2 * margin, bottom - 2 * margin);
    // The resize event delivered just before showing is not stored, as it would overwrite the
    // remembered placement that showEvent is about to read.
    if (isVisible())
        RememberPlacement();
}

void TRQProgressDialogForm::closeEvent(QCloseEvent* event)
{
    RememberPlacement();
    QDialog::closeEvent(event);
}

void TRQProgressDialogForm::RememberPlacement()
{
    const QRect bounds = geometry();
    RememberProgressPlacement(TRQProgressPlacement{bounds.x(), bounds.y(), bounds.width(), bounds.height()});
}

// ---- component ----

TRQProgressDialog::TRQProgressDialog(QWidget* parent) : form_(std::make_unique<TRQProgressDialogForm>(parent))
{
    // The callbacks capture this, so the object must not move while the form lives.
    form_->CancelCallback = [this] { CancelClicked(); };
    form_->OkCallback = [this] { OkClicked(); };
    form_->ShownCallback = [this] { FormShowed(); };
}

TRQProgressDialog::~TRQProgressDialog() = default;

std::string TRQProgressDialog::GetCaption() const { return form_->windowTitle().toStdString(); }

void TRQProgressDialog::SetCaption(const std::string& caption)
{
    AssertMainThread();
    form_->setWindowTitle(QString::fromStdString(caption));
}

std::string TRQProgressDialog::GetText() const { return form_->Label->text().toStdString(); }

void TRQProgressDialog::SetText(const std::string& text)
{
    AssertMainThread();
    form_->Label->setText(QString::fromStdString(text));
}

std::string TRQProgressDialog::GetDictionaryName() const { return form_->DictionaryName; }

void TRQProgressDialog::SetDictionaryName(const std::string& name) { form_->DictionaryName = name; }

int TRQProgressDialog::GetMinProgress() const { return form_->ProgressBar->minimum(); }

void TRQProgressDialog::SetMinProgress(int value)
{
    AssertMainThread();
    form_->ProgressBar->setMinimum(value);
}

int TRQProgressDialog::GetMaxProgress() const { return form_->ProgressBar->maximum(); }

void TRQProgressDialog::SetMaxProgress(int value)
{
    AssertMainThread();
    // The bar keeps its position where the range allows it, so that a lower
    // maximum reads as the end.
    const int position = form_->ProgressBar->value();
    // QProgressBar resets itself when its value falls outside a new range, which is why the
    // position is read beforehand. With the bar at 60 and a new maximum of 40, it is set to 40
    // again and counts as finished.
    form_->ProgressBar->setMaximum(value);
    if (position > value)
        form_->ProgressBar->setValue(value);
    form_->UpdateButton();
}

int TRQProgressDialog::GetProgress() const { return form_->ProgressBar->value(); }

void TRQProgressDialog::SetProgress(int value)
{
    AssertMainThread();
    // QProgressBar ignores a value outside its range, so it is clamped: 120 of 100 shows as the
    // end instead of leaving the old position.
    form_->ProgressBar->setValue(std::clamp(value, form_->ProgressBar->minimum(), form_->ProgressBar->maximum()));
    form_->UpdateButton();
}

// Blocks until the form ends and returns its result. If the form is already visible, no second
// loop is started: OnShow is called directly and 0 comes back.
int TRQProgressDialog::ShowModal()
{
    AssertMainThread();
    if (form_->isVisible()) {
        FormShowed();
        return 0;
    }
    return form_->exec();
}

void TRQProgressDialog::ClickOk()
{
    // Confirms whatever the bar's position, unlike a real click, which goes through ButtonClick.
    form_->SetModalResult(kProgressResultOk);
    OkClicked();
}

void TRQProgressDialog::ClickCancel()
{
    form_->SetModalResult(kProgressResultCancel);
    CancelClicked();
}

void TRQProgressDialog::TriggerError()
{
    // Ends the window with the cancel result but raises OnAbortOnError rather than OnCancelClick,
    // so listeners can tell the two apart.
    form_->SetModalResult(kProgressResultCancel);
    AbortedOnError();
}

void TRQProgressDialog::ForceUpdate()
{
    AssertMainThread();
    // repaint draws at once, without waiting for the event loop, which a long task may be holding
    // up.
    form_->repaint();
}

// Lets a click on the button get through during a long task; the handlers then run inside this
// call, so the caller should expect its state to have changed on return.
void TRQProgressDialog::ProcessMessages() { QCoreApplication::processEvents(); }

void TRQProgressDialog::CancelClicked()
{
    if (OnCancelClick)
        OnCancelClick(this);
}

void TRQProgressDialog::OkClicked()
{
    if (OnOkClick)
        OnOkClick(this);
}

void TRQProgressDialog::AbortedOnError()
{
    if (OnAbortOnError)
        OnAbortOnError(this);
}

void TRQProgressDialog::FormShowed()
{
    if (OnShow)
        OnShow(this);
}
