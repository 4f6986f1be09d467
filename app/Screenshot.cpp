#include "Screenshot.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>

#include "FormMain.h"

TRQScreenshotHook::TRQScreenshotHook(const QString& path, int timeoutMs) : Path(path)
{
    auto* poll = new QTimer(this);
    poll->setInterval(100);
    connect(poll, &QTimer::timeout, this, [this] { Poll(); });
    poll->start();
    QTimer::singleShot(timeoutMs, this, [this] { Finish(true); });
    // A program that ends by itself first still leaves what it showed.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        if (!Ended) {
            Ended = true;
            Done = Write();
        }
    });
}

void TRQScreenshotHook::Poll()
{
    if (TimedOut) {
        // An exit asked for while a nested loop ran (a message box shown
        // during the start) ends only that loop; the loops that come after
        // it are ended too, until the program has ended.
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modal->close();
        }
        QApplication::exit(1);
        return;
    }
    // The start has ended, or it waits in the dialog it opened after the scan
    // (the patient search): that dialog is in the picture and is then closed.
    bool waiting = Form && Form->ScanEnded() && QApplication::activeModalWidget();
    if (Ended || !Form || !(Form->StartEnded() || waiting)) {
        return;
    }
    // Once the loop is idle: a zero timer runs after the pending events.
    QTimer::singleShot(0, this, [this] { Finish(false); });
}

bool TRQScreenshotHook::Write()
{
    QString why;
    if (WriteScreenshot(Path, &why)) {
        return true;
    }
    std::fprintf(stderr, "QuentarLite: the screenshot %s was not written: %s\n", Path.toLocal8Bit().constData(),
                 why.toLocal8Bit().constData());
    return false;
}

bool TRQScreenshotHook::WriteScreenshot(const QString& path, QString* why)
{
    const auto fail = [why](const QString& reason) {
        if (why) {
            *why = reason;
        }
        return false;
    };
    const QFileInfo folder(QFileInfo(path).absolutePath());
    if (!folder.isDir()) {
        return fail(QStringLiteral("the folder %1 does not exist").arg(folder.filePath()));
    }
    QList<QWidget*> windows;
    QRect bounds;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && !widget->isMinimized() && widget->width() > 0 && widget->height() > 0) {
            windows.append(widget);
            bounds = bounds.united(widget->geometry());
        }
    }
    if (windows.isEmpty()) {
        return fail(QStringLiteral("no window is shown"));
    }
    // Windows in stacking order as far as Qt knows it: the main window first,
    // then dialogs and tool windows over it.
    std::stable_sort(windows.begin(), windows.end(), [](QWidget* a, QWidget* b) {
        return a->windowType() == Qt::Window && b->windowType() != Qt::Window;
    });
    QImage image(bounds.size(), QImage::Format_ARGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    for (QWidget* widget : windows) {
        painter.drawPixmap(widget->geometry().topLeft() - bounds.topLeft(), widget->grab());
    }
    painter.end();
    if (!image.save(path, "PNG")) {
        return fail(QStringLiteral("the file cannot be written"));
    }
    return true;
}

void TRQScreenshotHook::Finish(bool timedOut)
{
    if (Ended) {
        return;
    }
    Ended = true;
    Done = Write();
    Code = timedOut || !Done ? 1 : 0;
    if (timedOut) {
        // Whatever loop runs (a message waiting for an answer included) ends,
        // and so does every one after it (Poll).
        TimedOut = true;
        Poll();
        return;
    }
    // Close normally: dialogs first, then the main window.
    while (QWidget* modal = QApplication::activeModalWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->reject();
        } else {
            modal->close();
        }
        if (QApplication::activeModalWidget() == modal) {
            break;
        }
    }
    QPointer<TFormMain> form = Form;
    QTimer::singleShot(0, this, [form, this] {
        if (form && !form->close()) {
            QApplication::exit(1);
        } else if (!form || !form->isVisible()) {
            QApplication::exit(Code);
        }
    });
}
