/*
 * Fills the container's creator table with factories for the workstation dialogs and helper
 * windows. Nothing is built here: the container later calls an entry with itself and its keys, and
 * the creator hands back a new object that the caller owns. Where a dialog needs data or services,
 * the creator gives it texts, paths or callbacks first. Those callbacks hold a plain pointer to
 * the container, which must therefore outlive the dialogs. Without the options build the table is
 * left as it was.
 */
#include "WorkstationDialogCreators.h"

#include "container/RQComponentContainer.h"

#ifdef QL_APP_WITH_OPTIONS
#include "options/qt/CaptureDialogShells.h"
#include "options/qt/CaptureSettingsDialog.h"
#include "options/qt/ContactInfoDialog.h"
#include "options/qt/DeviceInstallDialog.h"
#include "options/qt/LightBox.h"
#include "options/qt/Notifier.h"
#include "options/qt/SystemInfoDialog.h"
#include "options/qt/WorkstationComponents.h"
#include "options/qt/ZentaMSettingsDialog.h"
#endif
#include "exchange/qt/FileManagerCreator.h"

#include <QCoreApplication>

namespace {

// A capture settings dialog that keeps its values through the container's
// setting saver and reports its errors to the container.
template <class Dialog>
std::unique_ptr<Dialog> MakeSavedSettingsDialog(TRQComponentContainer& container, const TRQComponentKeys& keys)
{
    auto dialog = std::make_unique<Dialog>();
    dialog->SettingsPath = keys.Path;
    dialog->SetSettingSaver(keys.Saver);
    // Loading comes after the path and the saver are set, because it depends on both.
    dialog->LoadSettings();
    TRQComponentContainer* owner = &container;
    dialog->OnError = [owner](TRQCustomDialog*, const TRQError& error) {
        // DoError takes a reference it may change, but the error arrives const, so a copy is
        // passed and changes to it do not reach the dialog.
        TRQError copy = error;
        owner->DoError(copy);
    };
    return dialog;
}

}  // namespace

void FillWorkstationDialogCreators(TRQComponentCreators& creators, const TRQWorkstationDialogValues& texts)
{
#ifdef QL_APP_WITH_OPTIONS
    creators.LightBox = [](TRQComponentContainer&, const TRQComponentKeys&) -> std::unique_ptr<IRQModalComponent> {
        return std::make_unique<TRQLightBox>();
    };
    // The texts are captured by value: the creator runs long after this function has returned,
    // when the reference parameter may no longer be valid.
    creators.ContactInfo = [texts](TRQComponentContainer&,
                                   const TRQComponentKeys&) -> std::unique_ptr<IRQModalComponent> {
        auto dialog = std::make_unique<TRQContactInfoDialog>();
        dialog->Caption = "Contact information";
        dialog->Info = texts.ContactInfo;
        return dialog;
    };
    creators.LegalInfo = [texts](TRQComponentContainer&,
                                 const TRQComponentKeys&) -> std::unique_ptr<IRQModalComponent> {
        // The same dialog class as for the contact information; only the caption and the text
        // differ.
        auto dialog = std::make_unique<TRQContactInfoDialog>();
        dialog->Caption = "Legal information";
        dialog->Info = texts.LegalInfo;
        return dialog;
    };
    creators.SystemInfo = [texts](TRQComponentContainer& container,
                                  const TRQComponentKeys&) -> std::unique_ptr<IRQModalComponent> {
        auto dialog = std::make_unique<TRQSystemInfoDialog>();
        // The path is the one known when the table was filled; a later change of the caller's
        // values does not reach the dialog.
        dialog->DatabasePath = texts.DatabasePath;
        TRQComponentContainer* owner = &container;
        dialog->OnError = [owner](TRQCustomDialog*, const TRQError& error) {
            TRQError copy = error;
            owner->DoError(copy);
        };
        return dialog;
    };
    creators.DeviceInstallDialog = [](TRQComponentContainer& container,
                                      const TRQComponentKeys&) -> std::unique_ptr<IRQModalComponent> {
        auto dialog = std::make_unique<TRQDeviceInstallDialog>();
        // applicationDirPath returns the folder without a closing slash, so one is added:
        // /opt/viewer becomes /opt/viewer/ and a file name can be appended directly.
        dialog->ProgramFolder = [] { return QCoreApplication::applicationDirPath().toStdString() + "/"; };
        TRQComponentContainer* owner = &container;
        dialog->RunProgram = [owner](const std::vector<std::string>& arguments) {
            // RunProgram is looked up at each call, so it may be set after the dialog was created.
            // While it is empty, the result is 0 and no program is started.
            return owner->Components.RunProgram ? owner->Components.RunProgram(arguments) : 0;
        };
        dialog->OnBusyStart = [owner](TRQDeviceInstallDialog*) { owner->DoBusyStart(); };
        dialog->OnBusyEnd = [owner](TRQDeviceInstallDialog*) { owner->DoBusyEnd(); };
        // This event passes a changeable error, so it goes to the container without the copy made
        // in the handlers above.
        dialog->OnError = [owner](TRQDeviceInstallDialog*, TRQError& error) { owner->DoError(error); };
        return dialog;
    };
    // The two capture settings dialogs keep their values through the
    // container's setting saver.
    creators.ZentaMSettings = [](TRQComponentContainer& container,
                                 const TRQComponentKeys& keys) -> std::unique_ptr<IRQZentaMSettingsPort> {
        // The helper returns the concrete dialog type, which converts here to the port the
        // container works with.
        return MakeSavedSettingsDialog<TRQZentaMSettingsDialog>(container, keys);
    };
    creators.CaptureSettings = [](TRQComponentContainer& container,
                                  const TRQComponentKeys& keys) -> std::unique_ptr<IRQCaptureSettingsPort> {
        return MakeSavedSettingsDialog<TRQCaptureSettingsDialog>(container, keys);
    };
    creators.Notifier = [](TRQComponentContainer&, const TRQComponentKeys& keys) -> std::unique_ptr<IRQToolWindow> {
        auto notifier = std::make_unique<TRQNotifier>();
        notifier->SettingsPath = keys.Path;
        notifier->Retranslate();
        return notifier;
    };
    creators.MonitorTest = [](TRQComponentContainer&, const TRQComponentKeys&) -> std::unique_ptr<IRQMonitorTest> {
        return std::make_unique<TRQMonitorTestComponent>();
    };
    creators.FullScreenViewer = [](TRQComponentContainer&,
                                   const TRQComponentKeys&) -> std::unique_ptr<IRQFullScreenViewerPort> {
        return std::make_unique<TRQFullScreenViewerComponent>();
    };
    creators.RestoreMediaSelector = [](TRQComponentContainer&,
                                       const TRQComponentKeys&) -> std::unique_ptr<IRQRestoreMediaPort> {
        return std::make_unique<TRQRestoreMediaComponent>();
    };
    // The simple image dialog lists the active patient's panoramas from the
    // container's database.
    creators.SimpleImageDialog = [](TRQComponentContainer& container,
                                    const TRQComponentKeys&) -> std::unique_ptr<IRQPanoramaSelector> {
        auto selector = std::make_unique<TRQSimpleImageSelector>();
        TRQComponentContainer* owner = &container;
        // The database is asked for at each call instead of being stored, so the selector follows
        // the container when it changes databases.
        selector->GetDatabase = [owner]() -> TRQDatabaseInterface* { return owner->GetDatabase(); };
        selector->GetActivePatient = [owner] {
            TRQFormManager* manager = owner->GetFormManager();
            // With no form manager, or no handler set on it, the selector gets an empty patient
            // pointer and must cope with it.
            return manager && manager->Requests.GetActivePatient ? manager->Requests.GetActivePatient()
                                                                 : CSafePtr<CPatient>();
        };
        return selector;
    };
    // The file manager with its Qt windows (export, import, the tomography
    // import dialog).
    SetFileManagerCreator(creators);
#else
    (void)creators;
    (void)texts;
#endif
}
