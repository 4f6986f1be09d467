#pragma once
// What the capture dialog tests share: a watchdog that closes a modal window
// left open (and fails the test), and a widget's rectangle in its window.

#include <QApplication>
#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include "support/qt/QtTestSupport.h"

namespace optionsqttest {

// Ends a modal window that a failed step left open, so that the test fails
// instead of hanging.
class ModalWatchdog {
public:
    ModalWatchdog()
    {
        qttest::EnsureQtApplication();
        QObject::connect(&Timer, &QTimer::timeout, [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                ADD_FAILURE() << "a modal window was left open";
                dialog->done(QDialog::Rejected);
            }
        });
        Timer.start(8000);
    }

private:
    QTimer Timer;
};

// The rectangle of a child in the coordinates of the window.
inline QRect InWindow(QWidget* child) { return QRect(child->mapTo(child->window(), QPoint(0, 0)), child->size()); }

}  // namespace optionsqttest
