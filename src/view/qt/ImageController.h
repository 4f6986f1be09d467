// Keeps the image adjustment form: creates it when made visible, destroys it
// when hidden or closed, hands it the shown image's interface, and keeps the
// options that outlive one form (colours, histogram options, mouse
// sensitivity, brightness control options).
#pragma once

#include <QPointer>

#include <functional>
#include <string>

#include "settings/ControlTypes.h"
#include "settings/IniWrapper.h"
#include "view/RQImageStubInterface.h"

class QWidget;
class TRQImageControlForm;

class TRQImageController
{
public:
    // owner: the window the form stays over as its transient (its tool
    // window; null: a window without owner).
    explicit TRQImageController(QWidget* owner = nullptr);
    ~TRQImageController();
    TRQImageController(const TRQImageController&) = delete;
    TRQImageController& operator=(const TRQImageController&) = delete;

    bool GetVisible() const { return Visible; }
    void SetVisible(bool visible);
    bool GetEnabled() const { return Enabled; }
    void SetEnabled(bool enabled);
    TRQCustomImageInterface* GetImageDataInterface() const { return Interface; }
    void SetImageDataInterface(TRQCustomImageInterface* face);
    void SetBackGroundColor(TColor color);
    TColor GetBackGroundColor() const { return BackgroundColor; }
    void SetTrackBarMarkerColor(TColor color);
    void SetMouseSensitivity(double sensitivity);
    double GetMouseSensitivity();
    void SetInvertBrightnessControl(bool invert);
    void SetUseAutoBrightnessRightEnd(bool use);
    void SetLogarithmicHistogramScale(bool logarithmic);
    bool GetLogarithmicHistogramScale();
    void SetLimitHistogramPeakValueCount(int count);
    int GetLimitHistogramPeakValueCount();
    void SetLimitHistogramLeftEndValueCount(int count);
    int GetLimitHistogramLeftEndValueCount();
    void SetLimitHistogramRightEndValueCount(int count);
    int GetLimitHistogramRightEndValueCount();
    // The views' range; kept only by an existing form.
    void SetMinValue(int value);
    void SetMaxValue(int value);
    void SetUseAutoMinMax(bool use);
    int GetMinValue();
    int GetMaxValue();
    bool GetUseAutoMinMax();
    // 0: complete LUT and original histogram (pseudo colours before the base
    // operation); 1: after the base operation.
    void SetViewMode(int mode);
    int GetViewMode() const { return ViewMode; }
    TRQImageControlForm* GetForm() const { return Form; }
    // Moves the form back into the desktop's work area.
    void ForceToScreen();
    const std::string& GetDictionaryName() const { return DictionaryName; }
    void SetDictionaryName(const std::string& name);

    bool TouchPanelMode = false;
    // The store and section of the form's placement.
    TRQIniWrapperType SaveSettingsTo = rqiwXml;
    std::string SettingsPath;

    // byForm: the user showed or closed the form (not SetVisible).
    std::function<void(TRQImageController* sender, bool byForm)> VisibilityChanged;
    std::function<void(TRQImageController* sender, int preset, TRQCustomImageInterface* face)> OnPresetClick;
    std::function<void(TRQImageController* sender)> OnHistogramScaleChange;

private:
    void CreateControllerForm();
    void DestroyControllerForm();
    void ApplyColors();

    QPointer<QWidget> Owner;
    QPointer<TRQImageControlForm> Form;
    TRQCustomImageInterface* Interface = nullptr;
    bool Visible = false;
    bool Enabled = true;
    bool ChangingVisibility = false;
    bool InvertBrightnessControl = false;
    bool UseAutoBrightnessRightEnd = false;
    double MouseSensitivity = 0.3;
    bool LogarithmicHistogramScale = false;
    int PeakCount = 0;
    int LeftCount = 0;
    int RightCount = 0;
    int ViewMode = 1;
    std::string DictionaryName = "Dictionary1";
    TColor BackgroundColor = clBtnFace;
    TColor MarkerColor = clLime;
};
