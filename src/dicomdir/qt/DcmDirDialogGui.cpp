/*
 * Ties the plain dialog of a TDcmDir to its Qt windows for the lifetime of this object. User
 * actions travel from the form's events into the dialog, which works back on the window through
 * SetForm. An export takes another path: Dir calls the lambda given to SetProgress with a start
 * function, and the modal progress window runs it once it shows. The destructor undoes these links
 * through Dir, so the TDcmDir must outlive this object.
 */
#include "dicomdir/qt/DcmDirDialogGui.h"

#include "controls/qt/RQDialogs.h"
#include "dicomdir/DcmDir.h"
#include "dicomdir/ThumbLoadThread.h"
#include "dicomdir/qt/DcmDirDialogForm.h"
#include "dicomdir/qt/DcmDirProgressAdapter.h"
#include "image/ImageSeries.h"
#include "settings/Translator.h"
#include "view/qt/SeriesPreview.h"

TDcmDirDialogGui::TDcmDirDialogGui(TDcmDir& dir, QWidget* parent)
    : Dir(dir), FormWindow(std::make_unique<TDcmDirDialogForm>(parent)),
      ProgressWindow(std::make_unique<TDcmDirProgressAdapter>(FormWindow.get()))
{
    TDcmDirDialog& dialog = Dir.Dialog();
    TDcmDirDialogForm* form = FormWindow.get();
    TDcmDirProgressAdapter* progress = ProgressWindow.get();

    // The DICOMDIR of an export is written by the processor under the same
    // window; it stays open until the processor has ended, and a run that
    // ended with errors shows them once more in a message box.
    Dir.SetProgress(progress, [this, progress](const std::function<void()>& onShow) {
        progress->SetCaption(Translate("Creating DICOMDIR..."));
        progress->SetMaxProgress(100);
        progress->OnCancelClick = [this] { Dir.Processor().Stop(); };
        progress->OnOkClick = nullptr;
        progress->OnAbortOnError = nullptr;
        // The end test is first asked after onShow has returned, so onShow must leave IsRunning()
        // true; otherwise the first poll takes the run as finished and closes the window with OK.
        progress->ShowModalUntil(onShow, [this] { return !Dir.Processor().IsRunning(); });
        const std::string text = progress->GetText();
        // rfind from position 0 tests just the start of the text: untranslated, "Done - errors: 2"
        // matches and a plain "Done" does not.
        if (text.rfind(Translate("Done - errors:"), 0) == 0)
            ShowMessageDialog(text, mtWarning, ButtonBit(mbOK));
    });
    dialog.SetForm(form);
    dialog.SetImageSaver(CreateDicomImageSaver());
    dialog.ShowErrorBox = [](const std::string& text) { ShowMessageDialog(text, mtError, ButtonBit(mbOK)); };
    dialog.GetThumbLoader().MakeThumbnail = [](const CSafePtr<CImageSeries>& series) {
        return CreateSeriesThumbnail(series);
    };

    form->OnSelectDirClick = [&dialog](TDcmDirDialogForm*) { dialog.OnDcmDirDialogSelectDirClick(); };
    form->OnDirChange = [&dialog](TDcmDirDialogForm*) { dialog.OnDcmDirSelectDirChange(); };
    form->OnPerformClick = [&dialog](TDcmDirDialogForm*) { dialog.OnDcmDirPerformClick(); };
    form->OnAddPatientsClick = [&dialog](TDcmDirDialogForm*) { dialog.OnDcmDirAddExportPatientClick(); };
    form->OnStartLoadingImages = [&dialog](TDcmDirDialogForm*, const TDirItemList& images) {
        dialog.OnDcmDirStartLoadingImages(images);
    };
    form->OnStopLoadingImages = [&dialog](TDcmDirDialogForm*) { dialog.OnDcmDirStopLoadingImages(); };
    form->OnError = [&dialog](TDcmDirDialogForm*, TRQError& error) { dialog.HandleErrorMessage(error); };
    form->OnClose = [&dialog](TDcmDirDialogForm*) { dialog.OnDcmDirDialogFormClose(); };
    form->SetModalityNames({});
    dialog.SetDialogMode(dialog.Mode);
    dialog.SetSaveSettingsTo(dialog.SaveSettingsTo);
}

TDcmDirDialogGui::~TDcmDirDialogGui()
{
    TDcmDirDialog& dialog = Dir.Dialog();
    // The workers stop before the windows go; nothing reaches them after.
    dialog.StopThreads();
    dialog.SetForm(nullptr);
    dialog.SetProgress(nullptr);
    Dir.SetProgress(nullptr, nullptr);
    // The handler refers to the dialog, which is detached by now; a close event during the form's
    // destruction must not reach it.
    FormWindow->OnClose = nullptr;
}
