#include "RoutinePortsBinding.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "shell/qt/QtProgressRunner.h"
#include "shell/qt/QtUrlOpener.h"

// The quick import's windows.
#include "exchange/qt/QtImportForms.h"

TRQRoutinePortsBinding::TRQRoutinePortsBinding(QWidget* window)
    : Progress(std::make_unique<TRQQtProgressRunner>(window)), UrlOpener(std::make_unique<TRQQtUrlOpener>())
{
}

TRQRoutinePortsBinding::~TRQRoutinePortsBinding() = default;

void TRQRoutinePortsBinding::Bind(TRQRoutinePorts& routines)
{
    routines.Progress = Progress.get();
    routines.UrlOpener = UrlOpener.get();
    routines.GetScreenSize = [](int& width, int& height) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        width = screen ? screen->size().width() : 0;
        height = screen ? screen->size().height() : 0;
    };
    routines.GetProgramFolder = [] { return QCoreApplication::applicationDirPath().toStdString() + "/"; };
    // The quick import with its progress window, questions and report.
    routines.CreateQuickImporter = [] { return std::unique_ptr<IRQQuickImporter>(CreateQtQuickImporter()); };
}

void TRQRoutinePortsBinding::Unbind(TRQRoutinePorts& routines)
{
    routines.CreateQuickImporter = nullptr;
    if (routines.Progress == Progress.get()) {
        routines.Progress = nullptr;
    }
    if (routines.UrlOpener == UrlOpener.get()) {
        routines.UrlOpener = nullptr;
    }
}
