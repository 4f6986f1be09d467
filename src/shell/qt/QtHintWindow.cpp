/*
 * Passes each setting on to the controls' hint. A new text, progress position or visibility is
 * painted before the call returns; place, display time and the progress bar switch show with the
 * next painting.
 */
#include "shell/qt/QtHintWindow.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QWindow>

void TRQQtHintWindow::PaintNow()
{
    // repaint() paints at once, where update() would wait for an event loop the caller is not
    // turning.
    if (HintControl.GetHintVisible()) {
        HintControl.Window()->repaint();
    }
}

void TRQQtHintWindow::SetHintText(const std::string& text)
{
    HintControl.SetHintText(QString::fromStdString(text));
    PaintNow();
}

void TRQQtHintWindow::SetPositionType(TRQHintPositionType type) { HintControl.SetPositionType(type); }

void TRQQtHintWindow::SetXPosition(int x) { HintControl.SetXPosition(x); }

void TRQQtHintWindow::SetYPosition(int y) { HintControl.SetYPosition(y); }

void TRQQtHintWindow::SetDisplayTime(int milliseconds) { HintControl.SetDisplayTime(milliseconds); }

void TRQQtHintWindow::SetShowProgressBar(bool value) { HintControl.SetShowProgressBar(value); }

void TRQQtHintWindow::SetProgressPos(int value)
{
    HintControl.SetProgressPos(value);
    PaintNow();
}

void TRQQtHintWindow::SetHintVisible(bool value)
{
    HintControl.SetHintVisible(value);
    // Read after the visibility is set, since the native window may be created only by showing;
    // until then the handle is null.
    QWindow* window = HintControl.Window()->windowHandle();
    if (value && window && !window->isExposed()) {
        // The window is painted only once the system has shown it: its
        // exposure is taken in here, user input is left waiting.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    PaintNow();
}
