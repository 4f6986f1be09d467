// The model of the image adjustment form: brightness, contrast, gamma,
// squeeze and logarithm-offset bars, the base-operation choice, the five
// preset buttons and the automatic-brightness toggle, bound to the shown
// image through its custom-image interface. User changes go to the image;
// the image's notifications come back into the controls. The widget only
// mirrors this state (Changed) and forwards its controls' changes.
#pragma once

#include <functional>
#include <string>

#include "settings/SizeInfo.h"
#include "view/RQImageStubInterface.h"

class TRQIniWrapper;

struct TRQBarState
{
    int Min = 0;
    int Max = 100;
    int Position = 50;
    bool Enabled = true;
};

class TImageControlFormModel
{
public:
    TImageControlFormModel();
    ~TImageControlFormModel();
    TImageControlFormModel(const TImageControlFormModel&) = delete;
    TImageControlFormModel& operator=(const TImageControlFormModel&) = delete;

    TRQBarState Brightness{0, 100, 50, true};
    TRQBarState Contrast{-100, 100, 50, true};
    TRQBarState Gamma{0, 250, 100, false};
    TRQBarState Squeeze{-50, 50, 50, false};
    TRQBarState LogOffset{0, 100, 50, false};
    // Radio items: 0 "Logarithmic", 1 "Equalisation", 2 "Linear".
    int BaseOperationItem = 2;
    bool AutoBrightnessDown = false;
    int AutoBrightnessGlyph = 0;
    // Checked preset button: 0 linear, 1 logarithmic, 2 high, 3 medium,
    // 4 low equalisation; -1 none.
    int CheckedPreset = -1;
    bool AdvancedPanelShown = false;
    bool PopupOnRightClick = false;
    // The form's placement as kept for the settings store.
    TRQSizeInfo SizeInfo{0, 0, 640, 480, true};

    // Reads the placement from the section (keys Left, Top, Width, Height,
    // Maximized; 0, 0, 220, 420, not maximised when missing) and keeps it.
    bool LoadSettings(TRQIniWrapper& settings, const std::string& section);
    // Writes the kept placement the same way.
    bool SaveSettings(TRQIniWrapper& settings, const std::string& section) const;
    // The form was resized: below the screen width the placement takes its
    // left, top, width and its height without the advanced panel; otherwise
    // it counts as maximised.
    void FormResized(int left, int top, int width, int heightWithoutAdvanced, int screenWidth);

    TRQCustomImageInterface* GetImageDataInterface() const { return Interface; }
    void SetImageDataInterface(TRQCustomImageInterface* face);
    bool GetEnabled() const { return Enabled; }
    void SetEnabled(bool enabled);
    bool GetUseAutoBrightnessRightEnd() const { return UseAutoRightEnd; }
    void SetUseAutoBrightnessRightEnd(bool use);

    // ---- the user's changes ----
    void BrightnessMoved(int position);
    void ContrastMoved(int position);
    void GammaMoved(int position);
    void SqueezeMoved(int position);
    void LogOffsetMoved(int position);
    void BaseOperationClicked(int item);
    void PresetClicked(TRQImagePresetType preset);
    void AutoBrightnessClicked();
    // A bar was released: one undo record for the finished adjustment.
    void AdjustmentFinished();
    void ToggleAdvancedPanel() { AdvancedPanelShown = !AdvancedPanelShown; Notify(); }

    // Replaces the application of a clicked preset (the controller's hook).
    std::function<void(TImageControlFormModel* sender, TRQImagePresetType preset, TRQCustomImageInterface* face)>
        PresetClickHook;
    // The state changed: the widget mirrors it.
    std::function<void()> Changed;
    // Repaint requests for the two views.
    std::function<void()> RepaintLutView;
    std::function<void()> RepaintHistogramView;

private:
    void Hook(bool on);
    void OnBrightness();
    void OnContrast();
    void OnGamma();
    void OnSqueeze();
    void OnLogOffset();
    void OnBaseOperation();
    void OnWindowingPriority();
    void ApplyEnabled();
    void Notify();
    void LutViewChanged();

    TRQCustomImageInterface* Interface = nullptr;
    bool Enabled = true;
    bool UseAutoRightEnd = false;
    bool ContrastBeingChanged = false;
    bool Settled = true;
};

// Moves a window rectangle into the work area: one reaching beyond the right
// or bottom edge moves left or up to fit, then one beyond the left or top
// edge moves right or down to that edge.
void ForceRectToWorkArea(int& left, int& top, int width, int height, const TRQRect& workArea);

// Where the adjustment form's bars, buttons and views lie in its top panel.
using TRQControlRect = TRQSizedRect;
struct TImageControlLayout
{
    TRQControlRect Contrast{170, 24, 22, 85};
    TRQControlRect Brightness{25, 88, 147, 23};
    TRQControlRect Gamma{25, 108, 147, 23};
    TRQControlRect AutoBrightness{1, 88, 24, 24};
    TRQControlRect GammaLabel{12, 110, 12, 18};
    TRQControlRect ContrastImage{169, 0, 24, 25};
    TRQControlRect Views{0, 0, 170, 88};
    int MarkerWidth = 10;
    int MarkerHeight = 16;
};
// The touch-panel layout: bars half as thick again, markers with them, the
// button, label and contrast image centred on their bars, the views up to the
// contrast bar's left and the brightness bar's top.
TImageControlLayout TouchLayout(const TImageControlLayout& layout);

// Radio item of a base operation and back (item 2 is boLinear both ways).
int BaseOperationToItem(TBaseOperation operation);
TBaseOperation ItemToBaseOperation(int item);
