#pragma once
// The main window's status bar: three rows of panels (row 0 at the bottom
// with the message, progress, status, implant, dose, zoom, LUT image,
// coordinates, grey level, three marks, battery and user; row 1 with up to 16
// capture devices; row 2, in DICOM mode, with the study button and the active
// study), their texts, panel types, hints and clicks. The widget in
// controls_qt paints it and shows the hints.

#include "controls/StatusBarModel.h"

#include <array>
#include <functional>
#include <string>

enum TRQStatusBarMode : int { rqsmNormal = 0, rqsmDICOM = 1 };
enum TRQStatusBarImageType : int {
    rqsiNone = 0,
    rqsiLinear,
    rqsiLog,
    rqsiLowEq,
    rqsiMediumEq,
    rqsiHighEq,
    rqsiHappyFace,
};
using TRQStatusBarPanelType = int;

inline constexpr int kCaptureDeviceCount = 16;
// The glyphs of the LUT states are 16 x 16.
inline constexpr int kStatusImageSize = 16;

class TRQStatusBarExModel : public TRQCustomStatusBarModel {
public:
    TRQStatusBarExModel();

    TRQStatusBarMode GetMode() const { return mode_; }
    void SetMode(TRQStatusBarMode mode);
    bool GetCaptureInfoVisible() const { return captureInfoVisible_; }
    void SetCaptureInfoVisible(bool value);

    std::string GetMessage() const;
    void SetMessage(const std::string& text);
    bool GetProgressBarVisible() const;
    void SetProgressBarVisible(bool value);
    int GetProgressBarMin() const;
    int GetProgressBarMax() const;
    int GetProgressBarPos() const;
    void SetProgressBarMin(int value);
    void SetProgressBarMax(int value);
    void SetProgressBarPos(int value);
    void SetStatusColor(TColor color);
    const std::string& GetStatusText() const { return statusText_; }
    void SetStatusText(const std::string& text);
    void SetImplantName(const std::string& name);
    void SetImplantGroupName(const std::string& name);
    bool GetZoomEnabled() const;
    void SetZoomEnabled(bool value);
    double GetZoomPercentage() const { return zoomPercentage_; }
    void SetZoomPercentage(double value);
    int GetZoomDecimals() const { return zoomDecimals_; }
    void SetZoomDecimals(int value);
    TRQStatusBarImageType GetStatusImage() const { return statusImage_; }
    void SetStatusImage(TRQStatusBarImageType image);
    bool GetCoordsEnabled() const;
    void SetCoordsEnabled(bool value);
    void SetCoordinates(int x, int y);
    int GetX() const { return x_; }
    int GetY() const { return y_; }
    bool GetGraylevelEnabled() const;
    void SetGraylevelEnabled(bool value);
    int GetGraylevel() const { return graylevel_; }
    void SetGraylevel(int value);
    void SetTypeIdEnabled(bool value);
    void SetProcessedStatusEnabled(bool value);
    void SetStoreStatusEnabled(bool value);
    bool GetTypeIdEnabled() const;
    void SetTypeIdText(const std::string& text);
    void SetProcessedStatusText(const std::string& text);
    void SetStoreStatusText(const std::string& text);
    void SetBatteryStatusVisible(bool value);
    void SetBatteryStatus(int value);
    // The battery panel's level (0 ... 100).
    int GetBatteryStatus() const;
    void SetBatteryColor(TColor color);
    void SetBatteryTextColor(TColor color);
    const std::string& GetUserName() const { return userName_; }
    void SetUserName(const std::string& name);
    void SetDoseIndicatorColor(TColor color);
    void SetDoseIndicatorText(const std::string& text);
    void SetDoseIndex(int value) { doseIndex_ = value; }
    void SetDoseCategory(int value) { doseCategory_ = value; }
    bool GetStudyButtonDown() const;
    void SetStudyButtonDown(bool down);
    void SetStudyModality(const std::string& text);
    void SetStudyDate(const std::string& text);
    void SetStudyStatus(const std::string& text);
    void SetStudyUID(const std::string& text);

    // Capture devices 0 ... 15 (others ignored; readers answer defaults).
    void SetCaptureDeviceVisible(int d, bool value);
    bool GetCaptureDeviceVisible(int d) const;
    void SetCaptureDeviceName(int d, const std::string& name);
    void SetCaptureDeviceStatusText(int d, const std::string& text);
    void SetCaptureDeviceStatusColor(int d, TColor color);
    void SetCaptureDeviceStatusHint(int d, const std::string& hint);
    std::string GetCaptureDeviceStatusHint(int d) const;
    void SetCaptureDeviceStatusProgress(int d, int value);
    void SetCaptureDeviceBatteryVisible(int d, bool value);
    void SetCaptureDeviceBatteryStatus(int d, int value);
    // A device's battery level; 0 for a device outside 0 ... 15.
    int GetCaptureDeviceBatteryStatus(int d) const;
    void SetCaptureDeviceBatteryColor(int d, TColor color);
    void SetCaptureDeviceBatteryTextColor(int d, TColor color);

    void TranslateTexts();
    // Widens the fixed panels whose numbers change (zoom, coordinates, grey
    // level) to the widest text each can show in its font, measured with
    // TextWidth; never narrower than their built-in widths. Run whenever the
    // measuring changes (a new font) and when the zoom's decimals change.
    void FitFixedPanelsToTexts();
    // The widest texts of those panels: the zoom below 100000 % with the
    // current decimals, a five-digit negative coordinate, a 16-bit grey level.
    std::string WidestZoomText(char digit) const;
    static std::string WidestCoordinateText(const char* axis, char digit);
    static std::string WidestGraylevelText(char digit);
    TRQStatusBarPanelType PanelTypeAt(int row, int panel) const;
    std::string DefaultPanelHint(TRQStatusBarPanelType type) const;

    // Panels by role.
    TRQStatusPanel* Panel(int row, int index) const { return GetRow(row) ? GetRow(row)->GetPanel(index) : nullptr; }

    void PanelMouseDown(int button, unsigned shift, int x, int y, int row, int panel) override;
    void PanelMouseMove(unsigned shift, int x, int y, int row, int panel) override;
    bool ShowHintText(const std::string& text) override;
    void MouseEnterLeave() override;

    // Events.
    std::function<void(TRQStatusBarExModel* sender, int button, unsigned shift, int x, int y,
                       TRQStatusBarPanelType panel)>
        OnStatusBarClick;
    std::function<void(TRQStatusBarExModel* sender, bool newState, bool& allowChange)> OnStudyButtonClick;
    std::function<void(TRQStatusBarExModel* sender)> OnStudyButtonStateChanged;
    std::function<void(TRQStatusBarExModel* sender, TRQStatusBarPanelType panel, std::string& hint)> OnGetPanelHint;
    // The hint of the panel under the pointer at (x, y) in bar coordinates
    // (the widget shows it 10 pixels left of the pointer); and hiding it.
    std::function<void(const std::string& hint, int x, int y)> ShowPanelHint;
    std::function<void()> HidePanelHint;

    static constexpr int kMouseLeft = 1;

private:
    void UpdateImplantText();
    void UpdateZoomText();
    void UpdateCoordinateTexts();
    void UpdateGraylevelText();
    void UpdateStudyTexts();
    void UpdateUserText();
    void UpdateCaptureRow();
    void SetMark(int index, bool enabled);
    bool ValidDevice(int d) const { return d >= 0 && d < kCaptureDeviceCount; }

    TRQStatusBarMode mode_ = rqsmNormal;
    bool captureInfoVisible_ = false;
    std::string statusText_;
    std::string implantName_, implantGroupName_;
    double zoomPercentage_ = 100;
    int zoomDecimals_ = 0;
    TRQStatusBarImageType statusImage_ = rqsiNone;
    int x_ = 0, y_ = 0;
    int graylevel_ = 0;
    std::string userName_;
    int doseIndex_ = 0;
    int doseCategory_ = 0;
    std::string studyModality_, studyDate_, studyStatus_, studyUID_;
    std::array<bool, kCaptureDeviceCount> deviceVisible_{};
    std::array<bool, kCaptureDeviceCount> batteryVisible_{};
    std::array<std::string, kCaptureDeviceCount> statusHints_{};
};
