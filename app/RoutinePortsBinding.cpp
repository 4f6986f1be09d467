/*
 * Fills the slots of a TRQRoutinePorts so that the action routines can run exports, imports,
 * progress and addresses over Qt. The binding owns the progress runner and the address opener and
 * lends them as plain pointers, while exporters and importers are made anew at each request and
 * belong to the caller. Unbind must run before the binding is destroyed, or the ports would keep
 * pointers to deleted objects.
 */
#include "RoutinePortsBinding.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "controls/qt/RQDialogs.h"
#include "exchange/FullPatientExporter.h"
#include "exchange/qt/QtExportBindings.h"
#include "settings/AppInfo.h"
#include "shell/ShellPorts.h"
#include "shell/qt/QtProgressRunner.h"
#include "shell/qt/QtUrlOpener.h"

// The quick import's windows.
#include "exchange/qt/QtImportForms.h"

TRQRoutinePortsBinding::TRQRoutinePortsBinding(QWidget* window)
    : Progress(std::make_unique<TRQQtProgressRunner>(window)), UrlOpener(std::make_unique<TRQQtUrlOpener>()),
      Window(window)
{
}

// Defined here because the header only forward-declares the owned types, and unique_ptr needs them
// complete to delete them.
TRQRoutinePortsBinding::~TRQRoutinePortsBinding() = default;

void TRQRoutinePortsBinding::Bind(TRQRoutinePorts& routines, IRQMessageDialogs* messages,
                                  const std::string& programFolder)
{
    // A local copy keeps the factory from holding the binding itself. The window and messages stay
    // plain pointers and must outlive the factory and the exporters it makes; programFolder is
    // held as a copy.
    QWidget* window = Window;
    routines.CreateFullPatientExporter = [window, messages, programFolder]() -> std::unique_ptr<IRQFullPatientExporter> {
        auto exporter = std::make_unique<TRQFullPatientExporter>();
        BindExporterToQt(*exporter, window);
        // The running program is what the export copies: its executable,
        // the dictionary beside it and the Filtrix library it loaded.
        const std::string exe = GetRunningExecutablePath();
        // A path such as /opt/viewer/app gives app; one without a slash is taken whole.
        const std::size_t slash = exe.rfind('/');
        exporter->Program.ExeFileName = slash == std::string::npos ? exe : exe.substr(slash + 1);
        exporter->Program.EditionName = GetRQAppInfo().GetEditionName();
        exporter->Program.SupportFiles = GetExportSupportFiles(exe, FindLoadedLibraryPath("libFiltrix.so"),
                                                               GetRQAppInfo().GetHelpFileName(), programFolder);
        exporter->ShowMessage = [messages](const std::string& text, int type) {
            if (messages) {
                messages->ShowMessageDialog(text, type == 2 ? rqmtInformation : rqmtWarning, rqmbOK);
            } else {
                ShowMessageDialog(text, type == 2 ? mtInformation : mtWarning, ButtonBit(mbOK));
            }
        };
        return exporter;
    };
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
    // Cleared only if it is still this binding's own, so a runner that was set by other code
    // afterwards stays.
    if (routines.Progress == Progress.get()) {
        routines.Progress = nullptr;
    }
    if (routines.UrlOpener == UrlOpener.get()) {
        routines.UrlOpener = nullptr;
    }
    routines.CreateFullPatientExporter = nullptr;
}
