#include "options/qt/LightBox.h"

#include "settings/Translator.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>

namespace {

// The screen of the active window (the main window), else the primary one:
// the whole screen, without a gap for an auto-hiding panel.
QRect TargetScreen()
{
    QScreen* screen = nullptr;
    if (QWidget* active = QApplication::activeWindow())
        screen = active->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1280, 1024);
}

}  // namespace

TFormLightBox::TFormLightBox(QWidget* parent) : QDialog(parent)
{
    setObjectName("FormLightBox");
    setWindowTitle(QString::fromStdString(Translate("LightBox")));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Base));
    setPalette(palette);
    setAutoFillBackground(true);
    setGeometry(TargetScreen());
    // Shown full screen on that screen, over any panel of the desktop.
    setWindowState(windowState() | Qt::WindowFullScreen);
}

void TFormLightBox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        done(QDialog::Accepted);
}

void TFormLightBox::mouseReleaseEvent(QMouseEvent*) { done(QDialog::Accepted); }

bool TRQLightBox::Execute()
{
    try {
        TFormLightBox form;
        form_ = &form;
        if (OnFormShown)
            QTimer::singleShot(0, &form, [this, &form] {
                if (OnFormShown)
                    OnFormShown(form);
            });
        form.exec();
    } catch (...) {
    }
    form_ = nullptr;
    return true;
}

bool TRQLightBox::Abort()
{
    if (form_)
        form_->done(3);
    return true;
}
