#include "bridges/qt/ViewerLauncherBinding.h"

#include "bridges/ImageViewerLauncher.h"
#include "bridges/qt/ImageViewerLauncherForm.h"
#include "controls/qt/RQDialogs.h"
#include "shell/qt/QtProgressRunner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QThread>

#include <memory>

void BindViewerLauncherDialogs(TRQImageViewerLauncher& launcher, QWidget* parent)
{
    QPointer<QWidget> owner(parent);
    launcher.ChooseViewer = [owner](const TRQImageViewerInfoVector& viewers, const std::string& selectedGuid,
                                    TRQImageViewerInfo& chosen) {
        TRQImageViewerLauncherForm form(owner.data());
        form.SetViewers(viewers);
        form.SetSelectedGuid(selectedGuid);
        if (form.exec() != QDialog::Accepted) return false;
        chosen = form.GetSelectedViewer();
        return chosen.Type != ivtNone || !chosen.Guid.empty();
    };
    launcher.ShowMessage = [](const std::string& text, int type) {
        ShowMessageDialog(text, type == 1 ? mtWarning : mtInformation, 1u << mbOK);
    };
    auto runner = std::make_shared<TRQQtProgressRunner>(parent);
    TRQVDDSWaitHooks hooks;
    // The pause lets the window's events through while it waits.
    hooks.Pause = [](int ms) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
            QThread::msleep(5);
        }
        return true;
    };
    hooks.RunSteps = [runner](const std::string& text, const std::function<bool(int&)>& step) {
        return runner->Run(text, step);
    };
    launcher.SetWaitHooks(std::move(hooks));
}
