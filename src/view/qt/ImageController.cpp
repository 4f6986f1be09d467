/*
 * Creates the adjustment form on demand and tears it down again, while the controller's own fields
 * carry the options from one form to the next. Setters write the field first and then the live
 * form, so a value set without a form reaches the next one through CreateControllerForm. The
 * getters for mouse sensitivity, histogram scale and histogram limits read the form back before
 * answering. A form ends either through SetVisible(false), which deletes it at once, or through
 * its own OnClosed, which defers the deletion. Form is a QPointer and reads as null once the form
 * is gone, whoever deleted it.
 */
#include "view/qt/ImageController.h"

#include "view/qt/ImageControlForm.h"

TRQImageController::TRQImageController(QWidget* owner) : Owner(owner) {}

// Hiding saves the form's settings and deletes the form, whose callbacks have captured this, while
// the members they use still exist.
TRQImageController::~TRQImageController() { SetVisible(false); }

void TRQImageController::SetVisible(bool visible)
{
    Visible = visible;
    // OnShown and OnClosed look at this flag: while it is set, a show is reported with byForm =
    // false and a close is ignored.
    ChangingVisibility = true;
    try {
        // Asking for the state that already holds changes nothing: with a form present, a second
        // SetVisible(true) creates no other one.
        if (visible && !Form)
            CreateControllerForm();
        if (!Visible && Form)
            DestroyControllerForm();
    } catch (...) {
    }
    // Reached even when creation or teardown throws, because the handler above swallows the
    // exception. If the flag stayed set, OnClosed would ignore the user closing the form.
    ChangingVisibility = false;
}

// Fills a new form from the stored options and wires its callbacks; show() comes last so that the
// form appears with its settings, image and colours in place and OnShown is already set.
void TRQImageController::CreateControllerForm()
{
    Form = new TRQImageControlForm(Owner.data(), TouchPanelMode);
    // Qt must not delete the form on close: OnClosed still saves its settings and then disposes of
    // it itself.
    Form->setAttribute(Qt::WA_DeleteOnClose, false);
    Form->SetDictionaryName(DictionaryName);
    Form->LoadSettings(SaveSettingsTo, SettingsPath);
    Form->SetImageDataInterface(Interface);
    Form->LutView().Model().MouseSensitivity = MouseSensitivity;
    Form->LutView().Model().InvertBrightnessControl = InvertBrightnessControl;
    THistogramViewModel& histogram = Form->HistogramView().Model();
    histogram.LogarithmicHistogramScale = LogarithmicHistogramScale;
    histogram.LimitHistogramPeakValueCount = PeakCount;
    histogram.LimitHistogramLeftEndValueCount = LeftCount;
    histogram.LimitHistogramRightEndValueCount = RightCount;
    Form->Model().SetUseAutoBrightnessRightEnd(UseAutoBrightnessRightEnd);
    // A handler in OnPresetClick replaces the default action; without one the preset goes straight
    // to the image interface, if there is one.
    Form->Model().PresetClickHook = [this](TImageControlFormModel*, TRQImagePresetType preset,
                                           TRQCustomImageInterface* face) {
        if (OnPresetClick)
            OnPresetClick(this, preset, face);
        else if (face)
            face->SetLUTPresets(preset);
    };
    // When this runs inside SetVisible(true), ChangingVisibility is true and the listener gets
    // byForm = false; a show from elsewhere gives true.
    Form->OnShown = [this] {
        Visible = true;
        if (VisibilityChanged)
            VisibilityChanged(this, !ChangingVisibility);
    };
    Form->OnClosed = [this] {
        if (ChangingVisibility)
            return;
        Visible = false;
        // Form is cleared first, so a setter or SetVisible called from the listener below finds no
        // form. The object itself goes through deleteLater because this code runs in one of its
        // own callbacks, which must return before the form is destroyed.
        TRQImageControlForm* form = Form;
        Form = nullptr;
        if (form) {
            form->SaveSettings(SaveSettingsTo, SettingsPath);
            form->SetImageDataInterface(nullptr);
            form->deleteLater();
        }
        if (VisibilityChanged)
            VisibilityChanged(this, true);
    };
    Form->OnHistogramScale = [this](bool logarithmic) {
        // An unchanged scale stops here, so OnHistogramScaleChange is raised only for a real
        // change.
        if (logarithmic == LogarithmicHistogramScale)
            return;
        SetLogarithmicHistogramScale(logarithmic);
        if (OnHistogramScaleChange)
            OnHistogramScaleChange(this);
    };
    Form->OnToggleLimit = [this](int which) {
        // Each limit switches between 0 and 5, so another count is not restored: 12 becomes 0, and
        // the next toggle gives 5. The getter takes the current count from the form's model. Any
        // value of which other than 0 or 1 means the right end.
        if (which == 0)
            SetLimitHistogramPeakValueCount(GetLimitHistogramPeakValueCount() ? 0 : 5);
        else if (which == 1)
            SetLimitHistogramLeftEndValueCount(GetLimitHistogramLeftEndValueCount() ? 0 : 5);
        else
            SetLimitHistogramRightEndValueCount(GetLimitHistogramRightEndValueCount() ? 0 : 5);
    };
    Form->Model().SetEnabled(Enabled);
    ApplyColors();
    Form->show();
}

void TRQImageController::DestroyControllerForm()
{
    if (!Form)
        return;
    TRQImageControlForm* form = Form;
    // Form and both callbacks are cleared before the teardown, so nothing the form raises while it
    // is being destroyed can reach the controller's close or show handling.
    Form = nullptr;
    form->OnClosed = nullptr;
    form->OnShown = nullptr;
    // Saving is optional here: if it throws, the form is still detached from the image and
    // deleted.
    try {
        form->SaveSettings(SaveSettingsTo, SettingsPath);
    } catch (...) {
    }
    form->SetImageDataInterface(nullptr);
    delete form;
}

void TRQImageController::ApplyColors()
{
    if (!Form)
        return;
    // The palette needs a plain RGB value, while the histogram and the track bars below receive
    // the TColor as it is stored.
    const QColor background = QColor::fromRgb(ColorToRGB(BackgroundColor));
    QPalette palette = Form->palette();
    palette.setColor(QPalette::Window, background);
    Form->setPalette(palette);
    Form->HistogramView().Model().BackgroundColor = BackgroundColor;
    // The model's colour is a plain field whose assignment triggers no painting, hence the
    // explicit update.
    Form->HistogramView().update();
    for (TRQTrackBar* bar : {&Form->BrightnessBar(), &Form->ContrastBar(), &Form->GammaBar()}) {
        bar->BackGroundColor = BackgroundColor;
        bar->MarkerColor = MarkerColor;
        // SetColors takes no arguments, so both colour fields must be assigned before it runs.
        bar->SetColors();
    }
}

void TRQImageController::SetEnabled(bool enabled)
{
    Enabled = enabled;
    if (Form)
        Form->Model().SetEnabled(enabled);
}

void TRQImageController::SetImageDataInterface(TRQCustomImageInterface* face)
{
    // The pointer is kept without ownership: it is never deleted here, and the same pointer is
    // handed to every form created later. The caller must replace it, or set null, before the
    // image interface goes away.
    Interface = face;
    if (Form)
        Form->SetImageDataInterface(face);
}

void TRQImageController::SetBackGroundColor(TColor color)
{
    BackgroundColor = color;
    ApplyColors();
}

void TRQImageController::SetTrackBarMarkerColor(TColor color)
{
    MarkerColor = color;
    ApplyColors();
}

void TRQImageController::SetMouseSensitivity(double sensitivity)
{
    MouseSensitivity = sensitivity;
    if (Form)
        Form->LutView().Model().MouseSensitivity = sensitivity;
}

double TRQImageController::GetMouseSensitivity()
{
    // The model's value can differ from the stored one while a form exists. Reading it also
    // refreshes the field, which is what the next form starts from.
    if (Form)
        MouseSensitivity = Form->LutView().Model().MouseSensitivity;
    return MouseSensitivity;
}

void TRQImageController::SetInvertBrightnessControl(bool invert)
{
    InvertBrightnessControl = invert;
    if (Form)
        Form->LutView().Model().InvertBrightnessControl = invert;
}

void TRQImageController::SetUseAutoBrightnessRightEnd(bool use)
{
    UseAutoBrightnessRightEnd = use;
    if (Form)
        Form->Model().SetUseAutoBrightnessRightEnd(use);
}

void TRQImageController::SetLogarithmicHistogramScale(bool logarithmic)
{
    LogarithmicHistogramScale = logarithmic;
    if (Form) {
        Form->HistogramView().Model().LogarithmicHistogramScale = logarithmic;
        Form->HistogramView().update();
    }
}

bool TRQImageController::GetLogarithmicHistogramScale()
{
    if (Form)
        LogarithmicHistogramScale = Form->HistogramView().Model().LogarithmicHistogramScale;
    return LogarithmicHistogramScale;
}

void TRQImageController::SetLimitHistogramPeakValueCount(int count)
{
    PeakCount = count;
    if (Form)
        Form->HistogramView().Model().LimitHistogramPeakValueCount = count;
}

int TRQImageController::GetLimitHistogramPeakValueCount()
{
    if (Form)
        PeakCount = Form->HistogramView().Model().LimitHistogramPeakValueCount;
    return PeakCount;
}

void TRQImageController::SetLimitHistogramLeftEndValueCount(int count)
{
    LeftCount = count;
    if (Form)
        Form->HistogramView().Model().LimitHistogramLeftEndValueCount = count;
}

int TRQImageController::GetLimitHistogramLeftEndValueCount()
{
    if (Form)
        LeftCount = Form->HistogramView().Model().LimitHistogramLeftEndValueCount;
    return LeftCount;
}

void TRQImageController::SetLimitHistogramRightEndValueCount(int count)
{
    RightCount = count;
    if (Form)
        Form->HistogramView().Model().LimitHistogramRightEndValueCount = count;
}

int TRQImageController::GetLimitHistogramRightEndValueCount()
{
    if (Form)
        RightCount = Form->HistogramView().Model().LimitHistogramRightEndValueCount;
    return RightCount;
}

void TRQImageController::SetMinValue(int value)
{
    if (!Form)
        return;
    // Both views receive the same limit so that the curve and the histogram cover one range.
    Form->LutView().Model().SetMinValue(value);
    Form->HistogramView().Model().SetMinValue(value);
}

void TRQImageController::SetMaxValue(int value)
{
    if (!Form)
        return;
    Form->LutView().Model().SetMaxValue(value);
    Form->HistogramView().Model().SetMaxValue(value);
}

void TRQImageController::SetUseAutoMinMax(bool use)
{
    if (!Form)
        return;
    Form->LutView().SetUseAutoMinMax(use);
    Form->HistogramView().Model().UseAutoMinMax = use;
}

// Without a form the three range getters answer with fixed defaults: 0 to 255, automatic range on.
int TRQImageController::GetMinValue() { return Form ? Form->LutView().Model().GetMinValue() : 0; }

int TRQImageController::GetMaxValue() { return Form ? Form->LutView().Model().GetMaxValue() : 255; }

bool TRQImageController::GetUseAutoMinMax() { return Form ? Form->LutView().Model().UseAutoMinMax : true; }

void TRQImageController::SetViewMode(int mode)
{
    ViewMode = mode;
    // ViewMode keeps any number it is given, but only 0 and 1 reach the views; for example, 2 is
    // stored and leaves the display as it was.
    if (!Form || (mode != 0 && mode != 1))
        return;
    Form->LutView().SetLutType(mode == 0 ? ltCompleteLut : ltPostBaseOperationLut);
    Form->HistogramView().Model().HistogramType = mode == 0 ? htOriginalHistogram : htHistogramAfterBaseOperation;
    // This point is reached only with a form present; without one the interface's pseudo colour
    // phase stays unchanged.
    if (Interface)
        Interface->SetPseudoColorPhase(mode == 0 ? pcpBeforeBaseOperation : pcpAfterBaseOperation);
}

void TRQImageController::ForceToScreen()
{
    if (Form)
        Form->ForceToScreen();
}

void TRQImageController::SetDictionaryName(const std::string& name)
{
    DictionaryName = name;
    if (Form)
        Form->SetDictionaryName(name);
}
