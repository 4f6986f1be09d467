#include "capture/RQImageCaptureSource.h"

#include "coretal/MessageSink.h"
#include "settings/Translator.h"

TRQCaptureSourceIndex GetSourceIndex(int kind)
{
    if (kind == 8) {
        return csiTWAIN;
    }
    if (kind == 9) {
        return csiVozerIvi;
    }
    if (kind >= 10 && kind <= 20) {
        return csiVKT;
    }
    if (kind == 22 || kind == 23 || kind == 24 || kind == 26 || kind == 27 || kind == 28) {
        return csiCBCT;
    }
    if (kind == 25) {
        return csiZuDazuduz;
    }
    return csiZORV;
}

bool TRQImageCaptureSource::GetDeviceName(int, std::string& name) const
{
    name.clear();
    return false;
}

bool TRQImageCaptureSource::PerformDeviceOperation(const TRQDeviceOperationPtr& operation)
{
    if (!operation.Get()) {
        return false;
    }
    Log("Device: " + std::to_string(operation->GetDeviceKind()) + "\r\nOperation: " + operation->GetOperationName(),
        "PerformDeviceOperation");
    TRQError error("Unknown device operation.", 2, ComponentName, "PerformDeviceOperation", "", false);
    ReportError(error);
    return false;
}

void TRQImageCaptureSource::SetDeviceKindModality(int kind, int value)
{
    if (kind < 0 || kind >= kCaptureDeviceKindCount || KindModality[kind] == value) {
        return;
    }
    KindModality[kind] = value;
    if (IsSupported(kind)) {
        DeviceKindModalityChanged(kind);
    }
}

void TRQImageCaptureSource::SetPatientGuid(const std::string& value)
{
    if (value != PatientGuid) {
        PatientGuid = value;
        PatientGuidChanged();
    }
}

void TRQImageCaptureSource::SetPatientName(const TRQPatientName& value)
{
    if (value != PatientName) {
        PatientName = value;
        PatientNameChanged();
    }
}

void TRQImageCaptureSource::SetStudyGuid(const std::string& value)
{
    if (value != StudyGuid) {
        StudyGuid = value;
        StudyGuidChanged();
    }
}

void TRQImageCaptureSource::SetClinicName(const std::string& value)
{
    if (value != ClinicName) {
        ClinicName = value;
        ClinicNameChanged();
    }
}

void TRQImageCaptureSource::SetStudyDescription(const std::string& value)
{
    if (value != StudyDescription) {
        StudyDescription = value;
        StudyDescriptionChanged();
    }
}

void TRQImageCaptureSource::SetImageOrientation(int value)
{
    if (value != ImageOrientation) {
        ImageOrientation = value;
        ImageOrientationChanged();
    }
}

bool TRQImageCaptureSource::StartCapture(int kind)
{
    if (kind < 0 || kind >= kCaptureDeviceKindCount || !IsSupported(kind)) {
        return false;
    }
    if (!IsInitialized()) {
        const std::string text = Translate("Capturing is not initialized.");
        if (OnShowMessage) {
            OnShowMessage(text);
        } else {
            ShowUserMessage(eUserMessageKind::Error, text);
        }
        return false;
    }
    return DoStartCapture(kind);
}

bool TRQImageCaptureSource::EndCapture(int kind)
{
    if (kind < 0 || kind >= kCaptureDeviceKindCount || !IsSupported(kind)) {
        return false;
    }
    if (!IsInitialized()) {
        const std::string text = Translate("Capturing is not initialized.");
        if (OnShowMessage) {
            OnShowMessage(text);
        } else {
            ShowUserMessage(eUserMessageKind::Error, text);
        }
        return false;
    }
    return DoEndCapture(kind);
}

void TRQImageCaptureSource::ReportError(TRQError& error)
{
    if (OnError) {
        OnError(this, error);
    } else if (!error.ErrorMessage.Silent) {
        ShowUserMessage(eUserMessageKind::Error, error.ErrorMessage.Message);
    }
}

void TRQImageCaptureSource::Log(const std::string& text, const std::string& function)
{
    TRQError record(text, 3, ComponentName, function, "", true);
    ReportError(record);
}

void TRQImageCaptureSource::ImageCaptured(int kind, const CSafePtr<CImage>& image)
{
    if (OnImageCaptured) {
        OnImageCaptured(this, kind, image);
    }
}

void TRQImageCaptureSource::ReportDeviceStatus(int kind, bool active, int statusKind, const std::string& text)
{
    if (OnDeviceStatus) {
        OnDeviceStatus(this, kind, active, statusKind, text);
    }
}

bool TRQImageCaptureSource::LoadGainFileFromDatabase(int kind, const std::string& id, const std::string& modality,
                                                     const std::string& folder)
{
    bool loaded = false;
    if (!OnLoadGainFile) {
        return false;
    }
    OnLoadGainFile(this, kind, id, modality, folder, loaded);
    return loaded;
}

bool TRQImageCaptureSource::StoreGainFileInDatabase(const std::string& modality, const std::string& file)
{
    bool stored = false;
    if (!OnStoreGainFile) {
        return false;
    }
    OnStoreGainFile(this, modality, file, stored);
    return stored;
}
