/*
 * Keeps the state of the adjustment controls in step with one image interface, in both directions.
 * A user change stores the bar's position, sets the value on the interface and calls its Update;
 * the interface's change events, installed by Hook, run handlers that read the value back and call
 * Notify. SetImageDataInterface moves the events from one interface to the next and reads the
 * values in, with Settled off so that the views repaint once at the end. The interface is a plain
 * pointer that the destructor still calls, so it must outlive its use here. The free functions at
 * the end work out window and touch-panel geometry and share none of this state.
 */
#include "view/ImageControlFormModel.h"

#include <algorithm>
#include <cmath>

#include "settings/IniWrapper.h"

// An operation without an item of its own falls to 2, so a round trip through ItemToBaseOperation
// turns it into boLinear.
int BaseOperationToItem(TBaseOperation operation)
{
    switch (operation) {
    case boLogarithmic: return 0;
    case boEqualisation: return 1;
    default: return 2;
    }
}

TBaseOperation ItemToBaseOperation(int item)
{
    switch (item) {
    case 0: return boLogarithmic;
    case 1: return boEqualisation;
    default: return boLinear;
    }
}

TImageControlFormModel::TImageControlFormModel() = default;

// Passing null takes the handlers off the interface; they capture this and could otherwise be
// called after the model is gone. Changed and the repaint callbacks still run during this call if
// they are set, so what they use must still exist.
TImageControlFormModel::~TImageControlFormModel() { SetImageDataInterface(nullptr); }

void TImageControlFormModel::Notify()
{
    if (Changed)
        Changed();
}

// Held back while Settled is false; otherwise the handlers called by SetImageDataInterface would
// ask for a repaint from half-loaded values.
void TImageControlFormModel::LutViewChanged()
{
    if (Settled && RepaintLutView)
        RepaintLutView();
}

void TImageControlFormModel::Hook(bool on)
{
    if (!Interface)
        return;
    // Makes the event for one handler. With on false it gives nullptr, which clears the event, so
    // the same list of setters serves both directions.
    auto hook = [this, on](void (TImageControlFormModel::*handler)()) -> TNotifyEvent {
        if (!on)
            return nullptr;
        return [this, handler](TObject*) { (this->*handler)(); };
    };
    Interface->SetOnBrightnessChanged(hook(&TImageControlFormModel::OnBrightness));
    Interface->SetOnContrastChanged(hook(&TImageControlFormModel::OnContrast));
    Interface->SetOnBaseOperationChanged(hook(&TImageControlFormModel::OnBaseOperation));
    Interface->SetOnLogarithmOffsetChanged(hook(&TImageControlFormModel::OnLogOffset));
    Interface->SetOnWindowingPriorityChanged(hook(&TImageControlFormModel::OnWindowingPriority));
    Interface->SetOnGammaChanged(hook(&TImageControlFormModel::OnGamma));
    Interface->SetOnSqueezeChanged(hook(&TImageControlFormModel::OnSqueeze));
}

void TImageControlFormModel::SetImageDataInterface(TRQCustomImageInterface* face)
{
    Settled = false;
    try {
        // Hook works on the current Interface, so the old one must be unhooked before the pointer
        // is replaced.
        Hook(false);
        Interface = face;
        Hook(true);
        if (Interface) {
            // Called directly so that the controls take over the new image's present values
            // without waiting for a change.
            OnWindowingPriority();
            OnBaseOperation();
            OnLogOffset();
            OnBrightness();
            OnContrast();
            OnGamma();
            OnSqueeze();
        }
    } catch (...) {
    }
    // Placed after the catch so that it is reached even if the interface throws; left false, it
    // would silence later repaints from LutViewChanged.
    Settled = true;
    ApplyEnabled();
    if (RepaintLutView)
        RepaintLutView();
    if (RepaintHistogramView)
        RepaintHistogramView();
}

void TImageControlFormModel::ApplyEnabled()
{
    if (!Enabled || !Interface) {
        // Without an image the bars follow the form's own flag. An enabled bar does no harm then,
        // as the Moved methods return at once when there is no interface.
        for (TRQBarState* bar : {&Brightness, &Contrast, &Gamma, &Squeeze, &LogOffset})
            bar->Enabled = Enabled;
    } else {
        Gamma.Enabled = Squeeze.Enabled = Contrast.Enabled = true;
        LogOffset.Enabled = Interface->GetBaseOperation() == boLogarithmic;
        const TWindowingPriority priority = Interface->GetWindowingPriority();
        Brightness.Enabled = priority == wpKeepContrastBrightness || priority == wpKeepWidthOffset;
    }
    Notify();
}

void TImageControlFormModel::SetEnabled(bool enabled)
{
    Enabled = enabled;
    ApplyEnabled();
}

void TImageControlFormModel::SetUseAutoBrightnessRightEnd(bool use)
{
    // With the option off, AutoBrightnessClicked no longer offers the right-end priority, so an
    // image still in it steps back to plain automatic windowing.
    if (!use && UseAutoRightEnd && Interface && Interface->GetWindowingPriority() == wpKeepAutoWindowingRightEnd)
        Interface->SetWindowingPriority(wpKeepAutoWindowing);
    UseAutoRightEnd = use;
}

// ---- user changes ----

void TImageControlFormModel::BrightnessMoved(int position)
{
    if (!Interface)
        return;
    Brightness.Position = position;
    Interface->SetBrightness(position);
    Interface->Update();
}

void TImageControlFormModel::ContrastMoved(int position)
{
    if (!Interface)
        return;
    Contrast.Position = position;
    // While this is set, OnBrightness leaves the brightness bar alone and just pulls the
    // interface's value into the bar's range: a brightness of 130 is set back to 100.
    ContrastBeingChanged = true;
    try {
        const TWindowingPriority priority = Interface->GetWindowingPriority();
        if (priority == wpKeepAutoWindowing || priority == wpKeepAutoWindowingRightEnd) {
            // Under automatic windowing the bar sets the window width in reverse: position 30 asks
            // for 70 per cent, and the lowest position, -100, for 200.
            Interface->SetAutoWindowWidthPercent(100 - position);
        } else {
            Interface->SetContrast(position);
            Interface->UpdateAutoWindowWidthFromContrast();
        }
        Interface->Update();
    } catch (...) {
    }
    ContrastBeingChanged = false;
}

void TImageControlFormModel::GammaMoved(int position)
{
    if (!Interface)
        return;
    Gamma.Position = position;
    // The interface holds a hundred times the bar's position: 120 is sent as 12000, and OnGamma
    // divides by 100 to get 120 back. Squeeze works the same way.
    Interface->SetGamma(static_cast<Currency>(position) * 100);
    Interface->Update();
}

void TImageControlFormModel::SqueezeMoved(int position)
{
    if (!Interface)
        return;
    Squeeze.Position = position;
    Interface->SetSqueeze(static_cast<Currency>(position) * 100);
    Interface->Update();
}

void TImageControlFormModel::LogOffsetMoved(int position)
{
    if (!Interface)
        return;
    LogOffset.Position = position;
    Interface->SetLogarithmOffset(position);
    Interface->Update();
}

void TImageControlFormModel::BaseOperationClicked(int item)
{
    if (!Interface)
        return;
    Interface->SetBaseOperation(ItemToBaseOperation(item));
    Interface->Update();
}

void TImageControlFormModel::PresetClicked(TRQImagePresetType preset)
{
    if (!Interface)
        return;
    if (PresetClickHook) {
        PresetClickHook(this, preset, Interface);
        return;
    }
    Interface->SetLUTPresets(preset);
}

void TImageControlFormModel::AutoBrightnessClicked()
{
    if (!Interface)
        return;
    // Each click moves one step on: manual, automatic, then right end if UseAutoRightEnd is set,
    // then manual again. A priority outside this cycle goes to wpKeepContrastBrightness.
    const TWindowingPriority priority = Interface->GetWindowingPriority();
    if (priority == wpKeepContrastBrightness)
        Interface->SetWindowingPriority(wpKeepAutoWindowing);
    else if (priority == wpKeepAutoWindowing && UseAutoRightEnd)
        Interface->SetWindowingPriority(wpKeepAutoWindowingRightEnd);
    else
        Interface->SetWindowingPriority(wpKeepContrastBrightness);
    // Read back at once, so that the button shows the priority the interface really holds, whether
    // or not it raised its event.
    OnWindowingPriority();
}

void TImageControlFormModel::AdjustmentFinished()
{
    if (Interface)
        Interface->LazyLaunchOnUndoEventGenerated();
}

// ---- notifications of the image ----

void TImageControlFormModel::OnBrightness()
{
    if (!Interface)
        return;
    const int brightness = Interface->GetBrightness();
    if (ContrastBeingChanged) {
        if (brightness > Brightness.Max)
            Interface->SetBrightness(Brightness.Max);
        else if (brightness < Brightness.Min)
            Interface->SetBrightness(Brightness.Min);
        return;
    }
    // Only the bar is limited here; the interface keeps a value beyond the bar's range.
    Brightness.Position = std::clamp(brightness, Brightness.Min, Brightness.Max);
    Notify();
    LutViewChanged();
}

void TImageControlFormModel::OnContrast()
{
    if (!Interface)
        return;
    Contrast.Position = std::clamp(Interface->GetContrast(), Contrast.Min, Contrast.Max);
    Notify();
    LutViewChanged();
}

void TImageControlFormModel::OnGamma()
{
    if (!Interface)
        return;
    Gamma.Position = static_cast<int>(Interface->GetGamma() / 100);
    Notify();
    LutViewChanged();
}

void TImageControlFormModel::OnSqueeze()
{
    if (!Interface)
        return;
    Squeeze.Position = static_cast<int>(Interface->GetSqueeze() / 100);
    Notify();
    if (Settled && RepaintHistogramView)
        RepaintHistogramView();
    LutViewChanged();
}

void TImageControlFormModel::OnLogOffset()
{
    if (!Interface)
        return;
    LogOffset.Position = Interface->GetLogarithmOffset();
    Notify();
    LutViewChanged();
}

void TImageControlFormModel::OnBaseOperation()
{
    if (!Interface)
        return;
    const TBaseOperation operation = Interface->GetBaseOperation();
    BaseOperationItem = BaseOperationToItem(operation);
    LogOffset.Enabled = operation == boLogarithmic && Enabled;
    const TRQImagePresetType nearest = Interface->GetNearestPreset();
    // Values 0 to 4 are the preset buttons; another value, such as 5, leaves none checked.
    CheckedPreset = nearest >= 0 && nearest <= 4 ? nearest : -1;
    Notify();
}

void TImageControlFormModel::OnWindowingPriority()
{
    if (!Interface)
        return;
    switch (Interface->GetWindowingPriority()) {
    case wpKeepAutoWindowing:
        AutoBrightnessDown = true;
        Brightness.Enabled = false;
        AutoBrightnessGlyph = 0;
        break;
    case wpKeepAutoWindowingRightEnd:
        AutoBrightnessDown = true;
        Brightness.Enabled = false;
        AutoBrightnessGlyph = 1;
        break;
    default:
        AutoBrightnessDown = false;
        Brightness.Enabled = Enabled;
        AutoBrightnessGlyph = 0;
        break;
    }
    Notify();
}

bool TImageControlFormModel::LoadSettings(TRQIniWrapper& settings, const std::string& section)
{
    TRQSizeInfo info;
    const bool read = settings.ReadSizeInfo(section, "", info, TRQSizeInfo(0, 0, 220, 420, false));
    // Taken over whatever the read returned, so a false result replaces the placement too.
    SizeInfo = info;
    return read;
}

bool TImageControlFormModel::SaveSettings(TRQIniWrapper& settings, const std::string& section) const
{
    return settings.WriteSizeInfo(section, "", SizeInfo);
}

void TImageControlFormModel::FormResized(int left, int top, int width, int heightWithoutAdvanced, int screenWidth)
{
    if (width < screenWidth) {
        SizeInfo.Left = left;
        SizeInfo.Top = top;
        SizeInfo.Width = width;
        SizeInfo.Height = heightWithoutAdvanced;
        SizeInfo.Maximized = false;
    } else {
        // The rectangle is left as it was, so the last normal placement survives maximising. A
        // width equal to the screen's already counts as maximised.
        SizeInfo.Maximized = true;
    }
}

void ForceRectToWorkArea(int& left, int& top, int width, int height, const TRQRect& workArea)
{
    if (left + width > workArea.Right)
        left = workArea.Right - width;
    if (top + height > workArea.Bottom)
        top = workArea.Bottom - height;
    // The left and top edges are tested last so that they win when the window is larger than the
    // area: with an area from 0 to 1000, a width of 1200 and left at 100, left becomes -200 and
    // then 0.
    if (left < workArea.Left)
        left = workArea.Left;
    if (top < workArea.Top)
        top = workArea.Top;
}

TImageControlLayout TouchLayout(const TImageControlLayout& layout)
{
    TImageControlLayout touch = layout;
    // With the default layout h is 23, a is 34 (34.5 cut down) and d, the growth in thickness, is
    // 11.
    const int h = layout.Gamma.Height;
    const int a = static_cast<int>(1.5 * h);
    const int d = a - h;
    touch.MarkerHeight = static_cast<int>(1.5 * layout.MarkerHeight);
    touch.MarkerWidth = static_cast<int>(1.5 * layout.MarkerWidth);
    touch.Contrast.Left = layout.Contrast.Left - d;
    touch.Contrast.Width = a;
    touch.Contrast.Height = static_cast<int>(layout.Contrast.Height - 1.4 * d);
    // Moving up by the growth keeps the gamma bar's lower edge in place: 108 + 23 and 97 + 34 are
    // both 131. The brightness bar above it moves by twice as much, from 88 to 66, to make room
    // for both.
    touch.Gamma.Top = layout.Gamma.Top - d;
    touch.Brightness.Top = layout.Brightness.Top - 2 * d;
    touch.Gamma.Height = a;
    touch.Brightness.Height = a;
    // From here on the values build on the touch positions set above, so these lines must stay
    // after them: the gamma width becomes 159 - 25 = 134.
    touch.Gamma.Width = touch.Contrast.Left - touch.Gamma.Left;
    touch.Brightness.Width = touch.Contrast.Left - touch.Brightness.Left;
    touch.AutoBrightness.Top = touch.Brightness.Top + (a - layout.AutoBrightness.Height) / 2;
    touch.GammaLabel.Top = touch.Gamma.Top + (a - layout.GammaLabel.Height) / 2;
    touch.ContrastImage.Left = touch.Contrast.Left + (a - layout.ContrastImage.Width) / 2;
    touch.Views.Width = touch.Contrast.Left;
    touch.Views.Height = touch.Brightness.Top;
    return touch;
}
