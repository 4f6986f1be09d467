#pragma once
// The capture facade: owns the six capture sources, passes the context of
// capturing to every source, starts and ends captures and routes device
// operations to the source that serves a kind.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "capture/RQImageCaptureSource.h"

class CImageSeries;

class TRQImageCapture : public IRQImageCapture {
public:
    TRQImageCapture();
    ~TRQImageCapture() override;

    // Installs the source of an index (0 to 5) and lists it in Sources.
    void SetSource(int index, std::unique_ptr<TRQImageCaptureSource> source);

    // ---- The facade's operations ----
    bool IsDeviceKindAvailable(int deviceKind) const override;
    std::string GetDeviceKindName(int deviceKind) const;
    void SetDeviceKindModality(int deviceKind, int imageType) override;
    void SetPatientGuid(const std::string& value) override;
    void SetPatientName(const TRQPatientName& value) override;
    void SetStudyGuid(const std::string& value);
    void SetClinicName(const std::string& value) override;
    void SetStudyDescription(const std::string& value);
    void SetImageOrientation(int value);
    bool IsDeviceKindEnabled(int deviceKind) const;
    void SetDeviceKindEnabled(int deviceKind, unsigned char value) override;
    bool StartCapture(int deviceKind) override;
    bool EndCaptureAll();
    bool ShowDeviceDialog(int deviceKind, const std::string& dialog);
    bool PerformDeviceOperation(const TRQDeviceOperationPtr& operation) override;
    bool QueryClosePatient(const CSafePtr<CPatient>& patient) override;
    // Asks the sources of Sources in order; stops at the first false.
    bool QueryCloseApplication() override;
    bool CheckSourceReady(int sourceIndex) const;
    bool ReleaseTempImages(const CSafePtr<CImageSeries>& series);
    TRQImageCaptureSource* GetSource(int sourceIndex) const;
    TRQImageCaptureSource* GetSourceForDeviceKind(int deviceKind) const;

    // ---- The shell's names for them ----
    bool EndCapture() override { return EndCaptureAll(); }
    bool RunDeviceTool(int deviceKind, const std::string& toolName) override
    {
        return ShowDeviceDialog(deviceKind, toolName);
    }
    void SetRegion(int region) override { SetImageOrientation(region); }
    bool IsSourceReady(int sourceIndex) const override { return CheckSourceReady(sourceIndex); }
    std::string GetSourceText(int deviceKind) const override { return GetDeviceKindName(deviceKind); }

    // Errors and log records of the facade and its sources.
    std::function<void(TRQError&)> OnError;
    // The capture status of a device kind changed (see
    // TRQImageCaptureSource::OnDeviceStatus); the capture status dialog's
    // entries follow it.
    std::function<void(int deviceKind, bool active, int statusKind, const std::string& text)> OnDeviceStatus;
    // The modal messages of the sources; unset, they go to the message sink.
    std::function<void(const std::string&)> OnShowMessage;

    std::array<unsigned char, kCaptureDeviceKindCount> KindEnabled{};
    std::array<int, kCaptureDeviceKindCount> KindModality{};
    std::string PatientGuid;
    TRQPatientName PatientName;
    std::string StudyGuid;
    std::string ClinicName;
    std::string StudyDescription;
    int ImageOrientation = 7;
    // The sources in broadcast order.
    std::vector<TRQImageCaptureSource*> Sources;

private:
    void Log(const std::string& text);
    template <class F> void Broadcast(F call)
    {
        for (TRQImageCaptureSource* source : Sources) {
            call(*source);
        }
    }
    std::array<std::unique_ptr<TRQImageCaptureSource>, kCaptureSourceCount> Owned;
};
