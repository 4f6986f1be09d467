// QuentarLite: the viewer. Started as QuentarLite -p<folder> [-m<mask>] [-r].

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>

#include "FormMain.h"
#include "Screenshot.h"
#include "ViewerComponents.h"
#include "controls/qt/QtColors.h"
#include "controls/qt/RQDialogs.h"
#include "coretal/MessageSink.h"
#include "coretal/PictureMemory.h"
#include "formats/FormatCommon.h"
#include "shell/qt/QtActionList.h"

int main(int argc, char** argv)
{
    KeepFreedPictureMemory();
    QApplication application(argc, argv);
    QLocale::setDefault(QLocale::c());
    // Disabled controls keep a readable text.
    QApplication::setPalette(WithReadableDisabledText(QApplication::palette()));
    // Refusals and warnings of the code below the windows reach the user.
    TRQMessageDialogSink messageSink;
    CScopedMessageSink installedSink(&messageSink);
    QApplication::setWindowIcon(ProgramIcon());  // dialogs and windows without their own
    try {
        RegisterAllImageFormats();
        TRQMainFormOptions options;
        options.ProgramFolder = QDir(QCoreApplication::applicationDirPath()).absolutePath().toStdString() + "/";
        options.ExeName = QCoreApplication::applicationName().toStdString();
        for (int i = 1; i < argc; ++i) {
            options.Parameters.push_back(argv[i]);
        }
        options.FillCreators = FillViewerCreators;
        // The hook watches from the start: a message that waits for an answer
        // before the window shows is captured and ends the run too.
        std::unique_ptr<TRQScreenshotHook> hook;
        QByteArray screenshot = qgetenv("QUENTARLITE_SCREENSHOT");
        if (!screenshot.isEmpty()) {
            hook = std::make_unique<TRQScreenshotHook>(QString::fromLocal8Bit(screenshot));
        }
        TFormMain form(options);
        if (form.StartupFailed()) {
            return 1;
        }
        if (hook) {
            hook->SetForm(&form);
        }
        form.show();
        int code = application.exec();
        if (hook) {
            code = hook->Written() ? std::max(code, hook->ExitCode()) : 1;
        }
        return code;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "QuentarLite: %s\n", e.what());
        return 1;
    } catch (...) {
        std::fprintf(stderr, "QuentarLite: unknown exception\n");
        return 1;
    }
}
