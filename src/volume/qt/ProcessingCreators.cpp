/*
 * Installs five creator functions in the component container's table; nothing is built until the
 * container calls one of them. The creators that run outside programs read the processing settings
 * at that moment, so a tool takes the values stored when it is made, not those at program start.
 * Errors of the finder, the generator and the queue go to the container's DoError, and the
 * progress windows come from one dialog factory.
 */
#include "volume/qt/ProcessingCreators.h"

#include <QApplication>

#include "container/RQComponentContainer.h"
#include "settings/RQRegistry.h"
#include "volume/FiducialFinder.h"
#include "volume/ProcessingSettings.h"
#include "volume/RecoControl.h"
#include "volume/SliceScoutGenerator.h"
#include "volume/qt/FiducialDialogs.h"
#include "volume/qt/ProcessingProgressDialog.h"

void SetProcessingCreators(TRQComponentCreators& creators)
{
    creators.FiducialFinder = [](TRQComponentContainer& container,
                                 const TRQComponentKeys&) -> std::unique_ptr<IRQFiducialFinder> {
        const TZQMProcessingSettings settings = ReadProcessingSettings(GetRQRegistry());
        auto finder = std::make_unique<TZQMFiducialFinder>();
        finder->SetExecutableName(settings.FiducialExeName);
        finder->DriveTableFile = settings.DriveTableFile;
        finder->CalibrationFile = settings.CalibrationFile;
        // The folder name is appended without a separator, so WorkFolder has to end in one:
        // "/work/" gives "/work/FiducialSearch/". The next line is given the finished path, so it
        // has to follow this one.
        finder->OutputDirectory = settings.WorkFolder + "FiducialSearch/";
        EnsurePrivateFolder(finder->OutputDirectory);
        finder->CancelGracePeriod = settings.CancelGracePeriod;
        // The form manager switches the progress window on before a search.
        finder->ProgressDialogFactory = TZQMProcessingProgressDialog::Factory(QApplication::activeWindow());
        // The handler holds the container by reference, so the container has to outlive the
        // finder.
        finder->OnError = [&container](TZQMMatlabDllWrapper*, TRQError& error) { container.DoError(error); };
        return finder;
    };
    creators.ManualFiducialFinder = [](TRQComponentContainer&,
                                       const TRQComponentKeys&) -> std::unique_ptr<IRQFiducialDialog> {
        return std::make_unique<TZQMManualFiducialFinder>();
    };
    // The editor's automatic search runs the container's finder.
    creators.FiducialEditor = [](TRQComponentContainer& container,
                                 const TRQComponentKeys&) -> std::unique_ptr<IRQFiducialDialog> {
        // Without a form manager the editor is built with a null finder.
        TRQFormManager* forms = container.GetFormManager();
        return std::make_unique<TZQMFiducialEditor>(forms ? forms->Tomography.FiducialFinder : nullptr);
    };
    creators.SliceScoutGenerator = [](TRQComponentContainer& container,
                                      const TRQComponentKeys&) -> std::unique_ptr<IRQSliceScoutGenerator> {
        const TZQMProcessingSettings settings = ReadProcessingSettings(GetRQRegistry());
        auto generator = std::make_unique<TZQMSliceScoutImageGenerator>();
        generator->SetExecutableName(settings.SliceScoutExeName);
        generator->DriveTableFile = settings.DriveTableFile;
        generator->WorkFolder = settings.WorkFolder + "SliceScout/";
        EnsurePrivateFolder(generator->WorkFolder);
        generator->CancelGracePeriod = settings.CancelGracePeriod;
        generator->ShowProgressForm = true;
        // The parent is the window active when the generator is made, not when a dialog opens;
        // with no active window the dialogs get no parent.
        generator->ProgressDialogFactory = TZQMProcessingProgressDialog::Factory(QApplication::activeWindow());
        generator->OnError = [&container](TZQMSliceScoutImageGenerator*, TRQError& error) {
            container.DoError(error);
        };
        return generator;
    };
    creators.RecoQueue = [](TRQComponentContainer& container,
                            const TRQComponentKeys&) -> std::unique_ptr<IRQRecoQueue> {
        const TZQMProcessingSettings settings = ReadProcessingSettings(GetRQRegistry());
        // The queue front end needs just the socket setting; it gets no work folder and no
        // progress dialog.
        auto queue = std::make_unique<TZQMRecoControl>(settings.RecoQueueSocket);
        queue->OnError = [&container](TZQMRecoControl*, TRQError& error) { container.DoError(error); };
        return queue;
    };
}
