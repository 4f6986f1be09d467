/*
 * Gives widget tests a shared QApplication, a driver that acts on a modal widget while exec()
 * blocks the test, and helpers that grab, save and compare pixels. The driver's constructor starts
 * a polling timer whose callback runs in the modal widget's own event loop; it runs the action
 * once, then watches until the widget is gone or the time-out passes. Driver and callback share
 * one State, so the result can be read after exec() returns. Both screenshot overloads end in the
 * same PNG writer, and the rectangle helpers clip to the image before they read a pixel.
 */
#include "support/qt/QtTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdlib>

#ifndef QL_TEST_SCREENS_DEFAULT
#define QL_TEST_SCREENS_DEFAULT "test-screens"
#endif

namespace qttest {

QApplication& EnsureQtApplication()
{
    // QApplication keeps references to argc and argv, so both must outlive this call; hence the
    // statics.
    static int argc = 1;
    static char name[] = "ql_tests";
    static char* argv[] = {name, nullptr};
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *existing;
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Shared by the driver and its timer callback. elapsedMs serves two waits in turn: first for a
// modal widget to show, then for it to close.
struct ModalDialogDriver::State {
    std::function<void(QWidget*)> action;
    int timeoutMs = 5000;
    int elapsedMs = 0;
    bool ran = false;
    bool timedOut = false;
    bool finished = false;
    QPointer<QWidget> target;
    QPointer<QTimer> timer;
};

namespace {

constexpr int kPollMs = 10;

void CloseModal(QWidget* widget)
{
    // done() makes a running exec() return Rejected; a widget that is no dialog has no result and
    // is just closed.
    if (auto* dialog = qobject_cast<QDialog*>(widget))
        dialog->done(QDialog::Rejected);
    else
        widget->close();
}

}  // namespace

ModalDialogDriver::ModalDialogDriver(std::function<void(QWidget*)> action, int timeoutMs)
    : state_(std::make_shared<State>())
{
    EnsureQtApplication();
    state_->action = std::move(action);
    state_->timeoutMs = timeoutMs;
    auto* timer = new QTimer();
    state_->timer = timer;
    timer->setInterval(kPollMs);
    // The callback holds only a weak pointer, so it does not keep State alive once the driver is
    // gone; a late tick then finds nothing to lock and stops the timer.
    std::weak_ptr<State> weak = state_;
    QObject::connect(timer, &QTimer::timeout, timer, [weak, timer]() {
        auto state = weak.lock();
        if (!state || state->finished) {
            timer->stop();
            return;
        }
        // Time is counted in ticks, not read from a clock: 5000 ms means 500 ticks, and lasts
        // longer when ticks come late.
        state->elapsedMs += kPollMs;
        if (!state->ran) {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && modal->isVisible()) {
                state->ran = true;
                state->target = modal;
                // Starts the count again, so that closing gets the full time-out and not just what
                // the wait for the widget left over.
                state->elapsedMs = 0;
                if (state->action)
                    state->action(modal);
                return;
            }
            // Nothing is reported here: ran stays false, and the destructor turns that into the
            // test failure.
            if (state->elapsedMs >= state->timeoutMs) {
                state->finished = true;
                timer->stop();
            }
            return;
        }
        // The QPointer turns null when the widget is deleted, so a deleted widget and a hidden one
        // both count as closed.
        if (!state->target || !state->target->isVisible()) {
            state->finished = true;
            timer->stop();
            return;
        }
        if (state->elapsedMs >= state->timeoutMs) {
            state->timedOut = true;
            state->finished = true;
            timer->stop();
            ADD_FAILURE() << "modal widget still open " << state->timeoutMs
                          << " ms after the test acted on it; closing it";
            CloseModal(state->target);
        }
    });
    timer->start();
}

ModalDialogDriver::~ModalDialogDriver()
{
    if (state_->timer)
        state_->timer->deleteLater();
    if (!state_->ran)
        ADD_FAILURE() << "no modal widget showed for the dialog driver";
}

bool ModalDialogDriver::Ran() const { return state_->ran; }
bool ModalDialogDriver::TimedOut() const { return state_->timedOut; }

QImage GrabImage(QWidget* widget)
{
    if (!widget)
        return {};
    return widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

std::string ScreenshotFolder()
{
    const char* env = std::getenv("QL_TEST_SCREENS");
    // An empty variable counts as unset.
    QString folder = QString::fromUtf8(env && *env ? env : QL_TEST_SCREENS_DEFAULT);
    QDir().mkpath(folder);
    return folder.toStdString();
}

std::string SaveScreenshot(const QImage& image, const std::string& name)
{
    if (image.isNull())
        return {};
    const QString path =
        QDir(QString::fromStdString(ScreenshotFolder())).filePath(QString::fromStdString(name) + ".png");
    if (!image.save(path, "PNG"))
        return {};
    return path.toStdString();
}

std::string SaveScreenshot(QWidget* widget, const std::string& name) { return SaveScreenshot(GrabImage(widget), name); }

QColor ColorAt(const QImage& image, QPoint point)
{
    if (!image.valid(point))
        return {};
    return image.pixelColor(point);
}

bool SameColor(const QColor& a, const QColor& b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

int CountPixels(const QImage& image, const QRect& rect, const QColor& colour, int tolerance)
{
    // QRect's bottom() and right() are inclusive, hence the <= below. In a 4 x 3 image, a 10 x 10
    // rect at (2,1) clips to columns 2-3 and rows 1-2, so 4 pixels are tested; a rect outside the
    // image gives 0.
    const QRect area = rect.intersected(image.rect());
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (SameColor(image.pixelColor(x, y), colour, tolerance))
                ++count;
    return count;
}

bool IsUniform(const QImage& image, const QRect& rect, QColor* colour, int tolerance)
{
    const QRect area = rect.intersected(image.rect());
    // Without a pixel to compare, the answer is false and *colour keeps its old value.
    if (area.isEmpty())
        return false;
    const QColor first = image.pixelColor(area.topLeft());
    if (colour)
        *colour = first;
    return CountPixels(image, area, first, tolerance) == area.width() * area.height();
}

}  // namespace qttest
