/*
 * Shows a picture, or just a coloured background, over a whole screen and blocks until the user
 * ends it. Execute picks the screen, builds the window on the stack and runs its modal loop, and
 * form_ points at that window only for this time. The window watches its picture label's mouse
 * events through an event filter and turns a drag with the left button into a new label position,
 * which MonitorTestPan works out from the screen and picture sizes.
 */
#include "options/qt/MonitorTest.h"

#include "options/NotifierModel.h"
#include "settings/Translator.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

TFormMonitorTest::TFormMonitorTest(const QImage& picture, const QColor& colour, bool showCloseButton,
                                   const QRect& screen, QWidget* parent)
    : QDialog(parent), ScreenSize(screen.size())
{
    setObjectName("FormMonitorTest");
    setWindowTitle(QString::fromStdString(Translate("Monitor test")));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, colour);
    setPalette(palette);
    setAutoFillBackground(true);
    setGeometry(screen);
    // Shown full screen on that screen, over any panel of the desktop.
    setWindowState(windowState() | Qt::WindowFullScreen);
    ImageTest = new QLabel(this);
    ImageTest->setPixmap(QPixmap::fromImage(picture));
    ImageTest->resize(picture.size());
    // width() and height() are already the screen's here because setGeometry ran before. A picture
    // larger than the screen gets a negative position: 2400 pixels wide on a 1920 screen gives 960
    // - 1200 = -240, so both sides are cut equally.
    ImageTest->move(width() / 2 - picture.width() / 2, height() / 2 - picture.height() / 2);
    ImageTest->installEventFilter(this);
    SpeedButtonClose = new QToolButton(this);
    SpeedButtonClose->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    SpeedButtonClose->setFixedSize(32, 32);
    SpeedButtonClose->move(width() - 32, 0);
    SpeedButtonClose->setVisible(showCloseButton);
    // The button is raised above the picture, which may reach into the same corner.
    SpeedButtonClose->raise();
    connect(SpeedButtonClose, &QToolButton::clicked, this, [this] { done(QDialog::Accepted); });
}

void TFormMonitorTest::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        done(QDialog::Accepted);
}

bool TFormMonitorTest::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // The type is tested here because the cast below is valid for mouse events only; the rest goes
    // to QDialog.
    if (watched != ImageTest ||
        (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseMove))
        return QDialog::eventFilter(watched, event);
    auto* mouse = static_cast<QMouseEvent*>(event);
    switch (type) {
    case QEvent::MouseButtonPress:
        if (mouse->button() == Qt::LeftButton) {
            Dragging = true;
            // The grab point is kept in label coordinates and stays the same for the whole drag.
            Pressed = mouse->position().toPoint();
        }
        return true;
    case QEvent::MouseButtonRelease:
        if (mouse->button() == Qt::LeftButton)
            Dragging = false;
        return true;
    case QEvent::MouseMove:
        if (Dragging) {
            // Positions are in the picture's coordinates, which move with it.
            const QPoint at = mouse->position().toPoint();
            // As the label follows the mouse, the difference to the grab point is just the step
            // still to make, not the distance since the press. Grabbed at x 50 and now at 70, the
            // label is asked to go 20 further right; once it has moved, the same mouse position
            // reads 50 again.
            const int left =
                MonitorTestPan(ImageTest->x(), at.x() - Pressed.x(), ScreenSize.width(), ImageTest->width());
            const int top =
                MonitorTestPan(ImageTest->y(), at.y() - Pressed.y(), ScreenSize.height(), ImageTest->height());
            ImageTest->move(left, top);
        }
        return true;
    default: return QDialog::eventFilter(watched, event);
    }
}

void TRQMonitorTest::SetBitmap(const QImage* picture)
{
    // The deep copy lets the caller change or free its picture afterwards.
    Bitmap.reset(picture ? new QImage(picture->copy()) : nullptr);
}

bool TRQMonitorTest::Execute()
{
    bool result = true;
    try {
        QScreen* screen = nullptr;
        if (QWidget* active = QApplication::activeWindow())
            screen = active->screen();
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        const QRect area = screen ? screen->geometry() : QRect(0, 0, 1280, 1024);
        // Without a bitmap an empty image is passed, so the label has no size and only the
        // background colour shows.
        TFormMonitorTest form(Bitmap ? *Bitmap : QImage(), Color, ShowCloseButton, area);
        form_ = &form;
        // The zero timer fires once exec runs its event loop, so the callback gets a window that
        // is already shown. With the form as context, the call is dropped if the form is gone
        // first.
        if (OnFormShown)
            QTimer::singleShot(0, &form, [this, &form] {
                if (OnFormShown)
                    OnFormShown(form);
            });
        form.exec();
    } catch (...) {
        result = false;
    }
    // Reached after success and failure alike; the form has left its scope by now, so the pointer
    // must not outlive it.
    form_ = nullptr;
    return result;
}
