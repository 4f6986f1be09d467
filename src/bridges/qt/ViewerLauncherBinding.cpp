/*
 * Fills the launcher's callbacks with Qt dialogs for choosing a viewer and showing messages, and
 * gives it the progress window's wait hooks.
 */
#include "bridges/qt/ViewerLauncherBinding.h"

#include "bridges/ImageViewerLauncher.h"
#include "bridges/qt/ImageViewerLauncherForm.h"
#include "bridges/qt/VDDSWaitBinding.h"
#include "controls/qt/RQDialogs.h"

#include <QPointer>

#include <memory>

void BindViewerLauncherDialogs(TRQImageViewerLauncher& launcher, QWidget* parent)
{
    // Turns null once the widget is destroyed, so a later choice opens a form without a parent.
    QPointer<QWidget> owner(parent);
    launcher.ChooseViewer = [owner](const TRQImageViewerInfoVector& viewers, const std::string& selectedGuid,
                                    TRQImageViewerInfo& chosen) {
        TRQImageViewerLauncherForm form(owner.data());
        form.SetViewers(viewers);
        form.SetSelectedGuid(selectedGuid);
        if (form.exec() != QDialog::Accepted) return false;
        chosen = form.GetSelectedViewer();
        // Accepting an entry that has neither a type nor a GUID counts as no choice.
        return chosen.Type != ivtNone || !chosen.Guid.empty();
    };
    launcher.ShowMessage = [](const std::string& text, int type) {
        ShowMessageDialog(text, type == 1 ? mtWarning : mtInformation, 1u << mbOK);
    };
    launcher.SetWaitHooks(MakeProgressWindowWaitHooks(parent));
}
