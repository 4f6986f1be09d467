#include "ViewerComponents.h"

#include <mutex>

#include "SliceAngleAdjusterBinding.h"
#include "ToolWindowCreators.h"
#include "container/RQComponentContainer.h"

#ifdef QL_APP_WITH_THUMBNAILS
#include "thumbnails/qt/RQImageDialogComponent.h"
#endif
#ifdef QL_APP_WITH_PATIENTS
#include "patients/qt/ViewerPatients.h"
#include "patients/StudyEditor.h"
#include "patients/StudyManager.h"
#include "patients/qt/PatientEditorViewer.h"
#endif
#ifdef QL_APP_WITH_OPTIONS
#include "OptionsEventsBinding.h"
#include "SaveDialogComponent.h"
#endif
#ifdef QL_APP_WITH_DICOMNET
#include "dicomnet/qt/DcmInfoComponent.h"
#endif
#ifdef QL_APP_WITH_PRINTING
#include "printing/qt/RQPrintDialog.h"
#endif
#if defined(QL_APP_WITH_DICOMNET) && defined(QL_APP_WITH_PATIENTS)
#include "StudyTagViewer.h"
#endif
#ifdef QL_APP_WITH_TOMO
#include "tomo/RQVTStudyManager.h"
#endif
#ifdef QL_APP_WITH_OVERLAY
#include <mutex>

#include "overlay/qt/ImplantDialogQt.h"
#include "overlay/qt/OverlayGraphicsQt.h"
#endif

#ifdef QL_APP_WITH_TOMO
namespace {

// Unhooks itself from the form manager when the container drops it.
class TViewerVTStudyManager : public TRQVTStudyManager
{
public:
    explicit TViewerVTStudyManager(TRQComponentContainer& container) : Container(container) {}
    ~TViewerVTStudyManager() override
    {
        TRQFormManager* forms = Container.GetFormManager();
        if (forms && forms->Requests.VTStudies == this) {
            forms->Requests.VTStudies = nullptr;
        }
    }

private:
    TRQComponentContainer& Container;
};

std::unique_ptr<IRQComponent> MakeViewerVTStudyManager(TRQComponentContainer& container)
{
    auto manager = std::make_unique<TViewerVTStudyManager>(container);
    TRQComponentContainer* owner = &container;
    manager->OnOpenVTStudy = [owner](const std::string& guid, TVTStudyPtr& study, bool& ok) {
        owner->RQVTStudyManagerOpenVTStudy(guid, ok, study);
    };
    manager->OnInsertVTStudy = [owner](TVTStudyPtr& study, bool& ok) {
        owner->RQVTStudyManagerInsertVTStudy(study, ok);
    };
    manager->OnUpdateVTStudy = [owner](TVTStudyPtr& study, bool& ok) {
        owner->RQVTStudyManagerUpdateVTStudy(ok, study);
    };
    manager->OnOpenSeries = [owner](const std::string& guid, TSeriesPtr& series, bool& ok) {
        owner->RQVTStudyManagerOpenSeries(guid, ok, series);
    };
    if (TRQFormManager* forms = container.GetFormManager()) {
        forms->Requests.VTStudies = manager.get();
    }
    return manager;
}

}  // namespace
#endif

void FillViewerCreators(TRQComponentCreators& creators)
{
    // The menus and toolbars come from the main window's own toolbar
    // container unless one is set here; the other components join as their
    // folders provide them.
    FillToolWindowCreators(creators);
    // The reconstruction viewers tilt their slices in the volume panel's
    // adjuster wherever OpenGL widgets can be shown.
    static std::once_flag adjusterInstalled;
    std::call_once(adjusterInstalled, [] { InstallSliceAngleAdjusterCreator(); });
#ifdef QL_APP_WITH_OVERLAY
    // Every image view draws and measures through the overlay graphics
    // component; registered once, before the main window makes a view.
    static std::once_flag overlayRegistered;
    std::call_once(overlayRegistered, [] { RegisterQtOverlayGraphics(); });
    // The implant library dialog; the container binds its library events to
    // the database.
    creators.ImplantDialog = [](TRQComponentContainer&, const TRQComponentKeys& keys) -> std::unique_ptr<IRQComponent> {
        return std::make_unique<TQtOVGImplantDialog>(keys.Path);
    };
#endif
#ifdef QL_APP_WITH_PATIENTS
    creators.PatientList = [](TRQComponentContainer&, const TRQComponentKeys& keys) -> std::unique_ptr<IRQPatientList> {
        InstallPatientErrorDialog();
        return MakeViewerPatientList(keys.Path);
    };
    creators.PatientSearch = [](TRQComponentContainer&,
                                const TRQComponentKeys& keys) -> std::unique_ptr<IRQPatientSearch> {
        return MakeViewerPatientSearch(keys.Path, "Dictionary1");
    };
    creators.PatientEditor = [](TRQComponentContainer&, const TRQComponentKeys& keys) -> std::unique_ptr<IRQComponent> {
        return MakeViewerPatientEditor(keys.Path, "Dictionary1");
    };
    creators.StudyManager = [](TRQComponentContainer&,
                               const TRQComponentKeys& keys) -> std::unique_ptr<IRQStudyManager> {
        return MakeViewerStudyManager(keys.Path, "Dictionary1");
    };
    creators.StudyEditor = [](TRQComponentContainer&, const TRQComponentKeys& keys) -> std::unique_ptr<IRQComponent> {
#ifdef QL_APP_WITH_DICOMNET
        InstallStudyTagViewer();
#endif
        return MakeViewerStudyEditor(keys.Path, "Dictionary1");
    };
#endif
#ifdef QL_APP_WITH_THUMBNAILS
    creators.ImageDialog = [](TRQComponentContainer&, const TRQComponentKeys& keys) -> std::unique_ptr<IRQImageDialog> {
        return std::make_unique<TRQImageDialogComponent>(keys.Path);
    };
#endif
#ifdef QL_APP_WITH_OPTIONS
    creators.OptionsDialog = [](TRQComponentContainer& container,
                                const TRQComponentKeys& keys) -> std::unique_ptr<IRQOptionsDialog> {
        return CreateBoundOptionsComponent(container, keys.Path);
    };
    // The image information and notes dialog (Image > Info, Image > Notes).
    creators.SaveDialog = [](TRQComponentContainer& container,
                             const TRQComponentKeys& keys) -> std::unique_ptr<IRQComponent> {
        return CreateViewerSaveDialog(container, keys);
    };
#endif
#ifdef QL_APP_WITH_PRINTING
    // The print editor over the open image windows.
    creators.PrintDialog = [](TRQComponentContainer&, const TRQComponentKeys& keys) -> std::unique_ptr<IRQComponent> {
        return MakeQtPrintDialog(keys.Path);
    };
#endif
#ifdef QL_APP_WITH_DICOMNET
    creators.DicomInfoDialog = [](TRQComponentContainer&,
                                  const TRQComponentKeys& keys) -> std::unique_ptr<IRQComponent> {
        return std::make_unique<TRQDicomInfoDialogComponent>(keys.Path);
    };
#endif
#ifdef QL_APP_WITH_TOMO
    // The tomography study manager: its four events reach the database
    // through the container, and the form manager asks it for the studies'
    // panorama associations.
    creators.VTStudyManager = [](TRQComponentContainer& container,
                                 const TRQComponentKeys&) -> std::unique_ptr<IRQComponent> {
        return MakeViewerVTStudyManager(container);
    };
#endif
}
