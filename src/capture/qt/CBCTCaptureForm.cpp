/*
 * Shows the state of a capture in a single label. CBCTFormView maps the state and the stored info
 * text to a view, and SetState applies its text, visibility, colour and animation.
 */
#include "capture/qt/CBCTCaptureForm.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include "controls/qt/RQAnimatedLabel.h"

// With CustomizeWindowHint the title bar gets just the hints listed, so it has no close button.
TRQCBCTCaptureForm::TRQCBCTCaptureForm(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowMinMaxButtonsHint)
{
    setObjectName("RQCBCTCaptureForm");
    setWindowTitle("Quentar 3D");
    resize(464, 37);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    StatusLabel = new TRQAnimatedLabel(this);
    StatusLabel->SetAlignment(Qt::AlignCenter);
    QFont font("Arial");
    font.setPointSize(12);
    font.setBold(true);
    StatusLabel->setFont(font);
    StatusLabel->setAutoFillBackground(true);
    layout->addWidget(StatusLabel);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->geometry().center() - rect().center());
    }
}

// SetInfoText only stores its text, so a new one shows at the next SetState.
void TRQCBCTCaptureForm::SetState(int state)
{
    const TRQCBCTFormView view = CBCTFormView(state, InfoText);
    SetAnimatedLabelText(StatusLabel, QString::fromStdString(view.Text));
    setVisible(view.Visible);
    Green = view.Green;
    QPalette palette = StatusLabel->palette();
    // The local palette hides the method of that name, hence this->; a view that is not green
    // takes the form's button colour.
    palette.setColor(QPalette::Window, view.Green ? QColor(0, 128, 0) : this->palette().color(QPalette::Button));
    StatusLabel->setPalette(palette);
    SetAnimatedLabelActive(StatusLabel, view.Animated);
}

void TRQCBCTCaptureForm::closeEvent(QCloseEvent* event)
{
    // The form follows the capture's state; the user cannot close it.
    event->ignore();
}
