#pragma once
// Typed machine-wide settings under the program's registry keys. Every getter
// builds its key path, reads the value and answers a fixed default when the
// value is missing, of another type or unreadable; nothing raises. While
// Disabled is set (the viewer edition) the getters answer their defaults
// without reading and the setters write nothing, except where noted.

#include "platform/Registry.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

// How a read went: the value was read, its key is missing, the key holds no
// such value, or the value could not be read (of another type, or the store
// failed).
enum class eRegistryRead { Read, NoKey, NoValue, Failed };

class TRQRegistry {
public:
    // The brand from the build's edition marker.
    TRQRegistry();
    // A given brand and store (tests); a null store means the program-wide one.
    explicit TRQRegistry(bool isQuentar, std::shared_ptr<platform::Registry> store = nullptr);

    bool IsQuentar = false;
    std::atomic<bool> Disabled{false};

    // ---- Primitives ----
    bool ReadStringValue(platform::RegistryRoot root, const std::string& keyPath, const std::string& name,
                         std::string& value) const;
    bool ReadIntegerValue(platform::RegistryRoot root, const std::string& keyPath, const std::string& name,
                          int& value) const;
    // As ReadIntegerValue, telling why a value was not read.
    eRegistryRead ReadIntegerValueOutcome(platform::RegistryRoot root, const std::string& keyPath,
                                          const std::string& name, int& value) const;
    bool ReadFloatValue(platform::RegistryRoot root, const std::string& keyPath, const std::string& name,
                        double& value) const;
    bool WriteStringValue(platform::RegistryRoot root, const std::string& keyPath, const std::string& name,
                          const std::string& value);
    bool WriteIntegerValue(platform::RegistryRoot root, const std::string& keyPath, const std::string& name, int value);
    bool WriteFloatValue(platform::RegistryRoot root, const std::string& keyPath, const std::string& name,
                         double value);
    // Key paths of kind 0 (the program), 1 (DICOM toolkit), 2 (DICOM services),
    // 3 (imaging-plate scanner); empty for any other kind.
    std::string GetRootKeyPath(int kind) const;

    // ---- The program's own key ----
    bool GetTouchPanel() const;
    bool GetShowOstrelDevicesInQuentar() const;   // read even while disabled
    bool GetShowHalvikDevicesInRequant() const;   // read even while disabled
    bool GetShowLomvarDevicesInQuentar() const;   // read even while disabled
    bool GetShowLomvarDevicesInRequant() const;   // read even while disabled
    bool GetShowVendralDevicesInQuentar() const;  // read even while disabled
    bool GetShowVendralDevicesInRequant() const;  // read even while disabled
    bool GetDisableOpenGLExtensionChecks() const; // read even while disabled
    // While disabled: the program's configuration folder (with its closing "/").
    std::string GetLogFolder() const;
    std::string GetTempFolder() const;
    int GetDefaultDrawingColor() const;
    int GetDefaultDrawingLineWidth() const;
    int GetDrawingLineWidth(int n) const;
    double GetHistogramPeakCountPercentageLimitIntra() const;
    double GetHistogramLeftEndCountPercentageLimitIntra() const;
    double GetHistogramRightEndCountPercentageLimitIntra() const;
    double GetHistogramPeakCountPercentageLimitPanorama() const;
    double GetHistogramLeftEndCountPercentageLimitPanorama() const;
    double GetHistogramRightEndCountPercentageLimitPanorama() const;
    double GetHistogramPeakCountPercentageLimitCephalo() const;
    double GetHistogramLeftEndCountPercentageLimitCephalo() const;
    double GetHistogramRightEndCountPercentageLimitCephalo() const;
    std::string GetSliceCornersDebugFileName() const;
    std::string GetSliceCentersDebugFileName() const;
    std::string GetVTSliceInterpolationMethod() const;
    std::string GetPatientIDSource() const;
    bool GetShowCBCTImageIDInImageDialog() const;
    std::string GetAntialiasing() const;
    int GetDisplayActiveLocationInSliceImage() const;
    bool GetEnableClientPostProcessing() const;
    bool GetThresholdDisabled() const;
    double GetThresholdOutputMultiplier() const;
    double GetNormalizedThresholdInput() const;
    double GetNormalizedThresholdOutput() const;
    bool SetNormalizedThresholdUsedPreviously(double input, double output);
    int Get3dSumSliceCount() const;
    int Get3dSum3SliceCountOverride() const;
    int Get3dSum5SliceCountOverride() const;
    int Get3dSum11SliceCountOverride() const;
    int Get3DSliceThicknessMinimumOverride() const;
    int Get3DSliceThicknessModerateOverride() const;
    int Get3DSliceThicknessThickOverride() const;
    int Get3DSliceThicknessMaximumOverride() const;
    bool GetLoadReconstructionsAs8Bit() const;
    std::string GetBaseOperation() const;
    std::string GetWindowingPriority() const;
    int GetAutoWindowWidthPercent() const;
    int GetContrast() const;
    int GetBrightness() const;
    double GetGamma() const;
    double GetSqueeze() const;
    bool GetAlwaysCalculateOnRecoOpen() const;

    // ---- Other keys ----
    std::string GetInstallDir() const;
    std::string GetWorklistItemVisibility() const;
    bool SetWorklistItemVisibility(const std::string& value);
    std::string GetSendInitiatorNameTag() const;
    bool SetSendInitiatorNameTag(const std::string& value);
    std::string GetSendReceiverNameTag() const;
    bool SetSendReceiverNameTag(const std::string& value);
    bool GetSendLengthToEndTag() const;
    bool SetSendLengthToEndTag(bool value);
    bool GetSendRecognitionCodeTag() const;
    bool SetSendRecognitionCodeTag(bool value);
    bool GetSendMessageIDTagInResponse() const;
    bool SetSendMessageIDTagInResponse(bool value);
    bool GetSendPriorityTagInResponse() const;
    bool SetSendPriorityTagInResponse(bool value);
    std::string GetStorageSCUTempFolder() const;
    bool GetWorklistService(std::string& title, std::string& host, int& port) const;
    int GetForcedLocalizationId() const;
    bool SetForcedLocalizationId(int id);
    std::string GetZovuzPath() const;
    std::string GetZovuzWorklistFolder() const;

    // ---- Reads that ignore Disabled ----
    std::string GetFileTypeDescription(const std::string& extension) const;
    bool GetAdapterDescription(const std::string& id, std::string& description) const;
    bool GetAdapterIPAddresses(const std::string& id, std::vector<std::string>& list) const;
    bool GetAdapterDhcpIPAddress(const std::string& id, std::vector<std::string>& list) const;
    bool GetAdapterNameServers(const std::string& id, std::vector<std::string>& list) const;
    bool GetAdapterDhcpEnabled(const std::string& id, bool& enabled) const;

private:
    bool ListClassInstanceKeys(std::vector<std::string>& list) const;
    std::shared_ptr<platform::Registry> StorePtr() const;

    bool GetBool(int kind, const std::string& section, const std::string& name, bool defaultValue,
                 bool ignoreDisabled = false) const;
    int GetInt(int kind, const std::string& section, const std::string& name, int defaultValue) const;
    double GetFloat(int kind, const std::string& section, const std::string& name, double defaultValue) const;
    std::string GetString(int kind, const std::string& section, const std::string& name) const;
    bool SetString(int kind, const std::string& section, const std::string& name, const std::string& value);
    bool SetBool(int kind, const std::string& section, const std::string& name, bool value);

    std::shared_ptr<platform::Registry> store_;
};

TRQRegistry& GetRQRegistry();
