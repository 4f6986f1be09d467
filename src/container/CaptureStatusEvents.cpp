// Outside views kept in step with the capture devices, the DICOM
// configuration and the active image: the capture panels of the status bar,
// the battery-refresh controls of the options dialog, the image-type and
// DICOM export-type mappings of the DICOM conversion, and the active-image
// record of the practice-management bridge. Each routine skips what this
// build does not have.

#include "container/RQComponentContainer.h"

#include "container/HandlerSupport.h"
#include "controls/MainStatusBarModel.h"
#include "dicomconv/DcmConfig.h"
#include "dicomconv/DcmDataUtils.h"
#include "image/Guid.h"
#include "image/ImageSeries.h"
#include "metadata/ImageEnums.h"
#include "metadata/TempData.h"
#include "settings/NetworkAdapters.h"

namespace {

// The status-bar panels that show a plate scanner or sensor, and the device
// kind each names, in the order they are refreshed.
struct TCapturePanel {
    // Device index on the status bar, from which CaptureDeviceStatusText also works out the number
    // of the text panel.
    int Panel;
    int Kind;
};
// Panel and kind numbers do not run in step: panel 14 shows kind 13, while panel 13 shows kind 17.
// Panels 0 and 1 are left out because UpdateCaptureStatus drives them from state flags.
constexpr TCapturePanel kCapturePanels[] = {
    {6, 10}, {7, 11}, {14, 13}, {8, 12}, {15, 14}, {9, 15}, {10, 18}, {11, 19}, {12, 25}, {13, 17},
};

// The device kind whose battery the status bar shows.
constexpr int kBatteryKind = 1;
// The options dialog's refresh button: start or abort a battery refresh.
constexpr int kRefreshButtonStart = 0;
constexpr int kRefreshButtonAbort = 1;

// The capture source written into the series of an image captured on a kind.
TRQCaptureSource CaptureSourceOfKind(int kind)
{
    // Maps single kinds and ranges; for example kind 12 falls in 10 to 20 and gives rqcsVKT, while
    // 25 is tested on its own because its neighbours 24 and 26 give rqcsCBCT.
    if (kind == 8) {
        return rqcsTWAIN;
    }
    if (kind == 9) {
        return rqcsVozerIvi;
    }
    if (kind >= 10 && kind <= 20) {
        return rqcsVKT;
    }
    if (kind == 25) {
        return rqcsZuDazuduz;
    }
    if (kind == 22 || kind == 23 || kind == 24 || kind >= 26) {
        return rqcsCBCT;
    }
    // Reached by kinds up to 7 and by 21, so a new kind below 26 needs its own test above if it
    // belongs elsewhere.
    return rqcsZORV;
}

// Text panels of neighbouring devices lie four numbers apart: device 6 reads number 26, device 7
// reads number 30. A panel the bar does not have counts as empty text, which hides the device in
// UpdateCaptureStatus.
std::string CaptureDeviceStatusText(const TRQStatusBarExModel& bar, int panel)
{
    const TRQStatusPanel* status = bar.Panel(1, 4 * panel + 2);
    return status ? status->GetText() : std::string();
}

}  // namespace

void TRQComponentContainer::SetImageCapture(std::unique_ptr<IRQImageCapture> capture)
{
    // The container owns the capture and Components gets a plain pointer to it, so both must be
    // set together. Passing null removes the capture and clears that pointer.
    ImageCapture = std::move(capture);
    Components.ImageCapture = ImageCapture.get();
    if (!ImageCapture) {
        return;
    }
    // A captured image becomes a new series of the active patient, stored
    // with its device's capture source, and opens in an image form.
    ImageCapture->OnImageCaptured = [this](int kind, const CSafePtr<CImage>& image) {
        if (!image.Get()) {
            return;
        }
        // The patient may be empty here. The store routine is still called then, but no image form
        // opens.
        CSafePtr<CPatient> patient = PatientList ? PatientList->GetActivePatient() : CSafePtr<CPatient>();
        CSafePtr<CImageSeries> series(new CImageSeries(CGuid()));
        // The image and its capture source go into the series before the store routine runs, so
        // that routine receives a complete series.
        series->AddImage(image);
        SetSeriesReceivedFrom(series->GetInfo(), CaptureSourceOfKind(kind));
        if (Components.Routines.StoreCapturedImage) {
            Components.Routines.StoreCapturedImage(patient, image, series);
        }
        if (FormManager && patient.Get()) {
            // The active study is asked for after storing, so the form gets whichever study is
            // active by then.
            CSafePtr<CStudy> study = Components.GetActiveStudy ? Components.GetActiveStudy() : CSafePtr<CStudy>();
            FormManager->CreateImageForm(true, series, study, patient);
        }
    };
    ImageCapture->OnCaptureStatusChanged = [this] { UpdateCaptureStatus(); };
    ImageCapture->OnPatientExists = [this](const std::string& guid) {
        CSafePtr<CPatient> patient;
        return Components.Database && Components.Database->GetPatient(guid, patient) && patient.Get();
    };
    ImageCapture->OnAskQuestion = [this](const std::string& question, bool unanswered) {
        // Any answer other than yes counts as no. Without message dialogs, the caller's own
        // default is returned.
        return Components.Messages
                   ? Components.Messages->ShowMessageDialog(question, rqmtConfirmation, rqmbYesNo) == rqmrYes
                   : unanswered;
    };
}

void TRQComponentContainer::SetCaptureStatusDialog(std::unique_ptr<IRQCaptureStatusDialog> dialog)
{
    CaptureStatusDialog = std::move(dialog);
    // The texts come from ImageCapture, so this call fills them only if the capture was installed
    // before the dialog.
    TranslateCaptureStatusTexts();
    UpdateStudyManager();
}

void TRQComponentContainer::TranslateCaptureStatusTexts()
{
    if (!CaptureStatusDialog || !ImageCapture) {
        return;
    }
    // Covers kinds 0 to 28; a kind from 29 upwards would get no text until this bound is raised.
    for (int kind = 0; kind < 29; ++kind) {
        CaptureStatusDialog->SetSourceText(kind, ImageCapture->GetSourceText(kind));
    }
}

void TRQComponentContainer::SetPmsBridge(std::unique_ptr<IRQPmsBridge> bridge) { PmsBridge = std::move(bridge); }

void TRQComponentContainer::SetViewerLauncher(std::unique_ptr<IRQImageViewerLauncher> launcher)
{
    ViewerLauncher = std::move(launcher);
    Components.ViewerLauncher = ViewerLauncher.get();
    if (!ViewerLauncher) {
        // Both routines are emptied together with the launcher, so a caller can tell from the
        // empty function that no viewer is present.
        Components.Routines.LaunchViewerWithImages = nullptr;
        LaunchOutsideViewer = nullptr;
        return;
    }
    LaunchOutsideViewer = [this](const std::string& guid, const CSafePtr<CImageSeries>& series,
                                 const CSafePtr<CStudy>& study, const CSafePtr<CPatient>& patient) {
        return ViewerLauncher && ViewerLauncher->Launch(guid, patient, study, series);
    };
    Components.Routines.LaunchViewerWithImages = [this](const std::vector<CSafePtr<CImage>>& images,
                                                        const CSafePtr<CImageSeries>& series,
                                                        const CSafePtr<CStudy>& study,
                                                        const CSafePtr<CPatient>& patient) {
        // Only a single image is passed on; an empty list or several images do nothing.
        if (ViewerLauncher && images.size() == 1) {
            CSafePtr<CImage> image = images.front();
            ViewerLauncher->ExportAndLaunchZovuz(image, series, study, patient);
        }
    };
}

void TRQComponentContainer::SetDeviceCheck(std::unique_ptr<IRQDeviceCheck> deviceCheck)
{
    DeviceCheck = std::move(deviceCheck);
    Components.DeviceCheck = DeviceCheck.get();
}

void TRQComponentContainer::UpdateCaptureStatus()
{
    if (!StatusBar) {
        return;
    }
    TRQStatusBarExModel& bar = *StatusBar;
    if (!ImageCapture) {
        bar.SetBatteryStatusVisible(false);
        // The ten panels of kCapturePanels plus 0 and 1. A panel added to the table must be added
        // here too, or it stays visible when the capture is removed.
        for (int panel : {0, 1, 6, 7, 14, 8, 15, 9, 10, 11, 12, 13}) {
            bar.SetCaptureDeviceVisible(panel, false);
        }
        bar.SetCaptureInfoVisible(false);
        return;
    }
    bar.SetBatteryStatusVisible(ImageCapture->IsDeviceKindAvailable(kBatteryKind));
    bar.SetCaptureDeviceVisible(0, State && State->GetFlag(30));
    bar.SetCaptureDeviceVisible(1, State && State->GetFlag(31));
    for (const TCapturePanel& p : kCapturePanels) {
        // The bar's own status text decides visibility, so that text has to be set before this
        // routine runs. The name is set for hidden panels as well.
        bar.SetCaptureDeviceVisible(p.Panel, !CaptureDeviceStatusText(bar, p.Panel).empty());
        bar.SetCaptureDeviceName(p.Panel, ImageCapture->GetSourceText(p.Kind));
    }
    bool info = false;
    // The info area shows if one of the flags 30 to 35 is set or at least one device panel is
    // visible. Flags 32 to 35 count here although they switch no panel in this routine.
    for (int position = 30; position <= 35; ++position) {
        info = info || (State && State->GetFlag(position));
    }
    // Reads the visibility back from the bar, so it must follow the calls above that set it.
    for (int panel = 0; panel < kCaptureDeviceCount; ++panel) {
        info = info || bar.GetCaptureDeviceVisible(panel);
    }
    bar.SetCaptureInfoVisible(info);
}

void TRQComponentContainer::UpdateBatteryRefreshState()
{
    if (!ImageCapture) {
        return;
    }
    // The operation pointer owns the query; the plain pointer is kept only to read RefreshRunning
    // afterwards and is valid as long as operation lives, which is to the end of this method.
    auto* query = new TRQZORVDeviceOperation_RefreshStatusQuery();
    TRQDeviceOperationPtr operation(query);
    ImageCapture->PerformDeviceOperation(operation);
    if (OptionsDialog) {
        OptionsDialog->SetAllowClearBatteryWear(ImageCapture->IsDeviceKindAvailable(kBatteryKind));
        OptionsDialog->SetAllowRefreshButton(true);
        // RefreshRunning is read straight after PerformDeviceOperation returns; a running refresh
        // turns the button into one that aborts it.
        OptionsDialog->SetRefreshButtonType(query->RefreshRunning ? kRefreshButtonAbort : kRefreshButtonStart);
    }
}

void TRQComponentContainer::SetDicomExportMappings()
{
    TDcmDataUtils* utils = GetDefaultDcmDataUtils();
    // The fixed pairs (and the defaults for what stays unmapped: photo, and
    // the processed DX export type); the configuration then chooses the
    // export type of each image type.
    utils->SetDefaultExportTypeMappings();
    // Without a configuration the default mappings set above stay in force.
    if (!DicomConfig) {
        return;
    }
    utils->ClearImageTypeExportTypes();
    // Walks the enum by number, so an image type outside rqitPanorama to rqitCBCTScout is never
    // looked up in the configuration.
    for (int imageType = rqitPanorama; imageType <= rqitCBCTScout; ++imageType) {
        TDcmExportType exportType = DicomConfig->GetModalityExportMapping(imageType);
        // An image type whose configured value is not valid is skipped and gets no export type
        // from the configuration.
        if (TDcmDataUtils::IsValidExportType(static_cast<signed char>(exportType))) {
            utils->SetImageTypeExportType(static_cast<TRQImageType>(imageType), exportType);
        }
    }
}

void TRQComponentContainer::UpdatePmsActiveImage(IRQDocumentForm* form, bool clear)
{
    if (!PmsBridge) {
        return;
    }
    // GUID, ID and index are written together each time, so the record does not mix values of two
    // images.
    auto write = [this](const std::string& guid, const std::string& id, const std::string& index) {
        PmsBridge->WriteActiveImageGUID(guid);
        PmsBridge->WriteActiveImageID(id);
        PmsBridge->WriteActiveImageIndex(index);
    };
    auto* source = dynamic_cast<IRQPmsImageSource*>(form);
    if (!form || !source) {
        write("", "", "");
        return;
    }
    // An inactive form leaves the record alone unless clear is set, since the record may by then
    // describe the image of another form.
    if (!source->IsFormActive()) {
        if (clear) {
            write("", "", "");
        }
        return;
    }
    std::string guid;
    int id = 0;
    if (!source->GetActiveImageRecord(guid, id)) {
        write("", "", "");
        return;
    }
    int index = source->GetActiveImageIndex();
    // The form counts from 0 and the bridge gets a count from 1: index 0 is written as "1", and a
    // negative index as empty text.
    write(guid, std::to_string(id), index < 0 ? std::string() : std::to_string(index + 1));
}

// ---- Monitor device tests ----

void TRQComponentContainer::PerformDeviceCheck(bool ask, bool force, bool secondFlag)
{
    // The store and the context live on the stack and point into the container, so they are valid
    // only during this call.
    TRQDeviceCheckDatabaseStore store(Database.get());
    TRQDeviceCheckContext context;
    context.FrontEnd = DeviceCheck.get();
    // Without a database the store is withheld, and the check then runs without loading or saving
    // a record.
    context.Store = Database ? &store : nullptr;
    context.Messages = Components.Messages;
    context.State = State.get();
    // Passed by address because ChooseDeviceCheckAddress writes the chosen address back into this
    // member.
    context.DeviceCheckAddress = &DeviceCheckAddress;
    context.GetAdapters = OnGetNetworkAdapters ? OnGetNetworkAdapters : [](TRQNetworkAdapterInfoVector& adapters) {
        return GetNetworkAdapters(adapters);
    };
    context.Translate = [](const std::string& text) { return Translate(text); };
    context.DoError = [this](TRQError& error) { DoError(error); };
    ::PerformDeviceCheck(context, ask, force, secondFlag);
}

void TRQComponentContainer::SetTestTools(std::unique_ptr<TRQTestTools> tools)
{
    TestTools = std::move(tools);
    if (TestTools) {
        TestTools->Messages = Components.Messages;
        // The free space of the database storage in bytes; a failed query
        // answers the reason.
        TestTools->OnQueryDatabaseSpace = [this](TRQTestTools*, std::int64_t& freeSpace, std::string& error,
                                                 bool& success) {
            std::int64_t megabytes = 0;
            // A thrown standard exception becomes an answer with success false and its message as
            // the error. A missing database gives the fixed text above instead.
            try {
                success = Database && Database->GetDatabaseFreeSpace(megabytes);
                if (!success) {
                    error = "The database did not report its free space.";
                }
            } catch (const std::exception& e) {
                success = false;
                error = e.what();
            }
            // Converts megabytes to bytes in 64 bits: 3 becomes 3145728. A failed query reports 0.
            freeSpace = success ? megabytes * 1024 * 1024 : 0;
        };
    }
}

void TRQComponentContainer::BindPeripheryPorts()
{
    Components.Routines.ShowTestTools = [this] {
        if (TestTools) {
            // Set again on each run, because Components.Messages may have changed since
            // SetTestTools.
            TestTools->Messages = Components.Messages;
            TestTools->Execute();
        }
    };
    // The bindings look up their members when called, so the test tools and the device check may
    // be installed before or after this method.
    Components.PerformDeviceCheck = [this](bool ask, bool force, bool secondFlag) {
        containerhandlers::Guarded(*this, "PerformDeviceCheck", [&] { PerformDeviceCheck(ask, force, secondFlag); });
    };
}
