/*
 * Builds a status bar of three rows of panels and turns each setter call into panel texts, fonts,
 * colours and visibility. Row 0 holds the general fields, row 1 four panels per capture device,
 * row 2 the study button and study texts. Some state lives in members that the Update functions
 * render, but several on/off states exist only in the panels, as a font colour or a bevel. Mouse
 * events arrive as row and panel numbers; PanelTypeAt maps them to one type number, from which
 * hints are chosen and which the callbacks receive.
 */
#include "controls/MainStatusBarModel.h"

#include "controls/NumberOperations.h"
#include "settings/Translator.h"

#include <algorithm>

// The dose category's text of the image metadata (declared here: that header's
// own colour type differs from the controls' one).
std::string ExposureLevelText(int doseCategory);

namespace {

// The lookup happens when a panel is filled, so after a language change a text stays as it was
// until TranslateTexts or one of the Update functions writes it again.
std::string T(const char* text) { return Translate(text); }

// Only the arguments that belong to the size mode are used: width for mode 0, the two limits for
// mode 2, neither for mode 1. Callers pass 0 for the rest. The margin applies to every mode.
void Configure(TRQStatusPanel* p, std::uint8_t sizeMode, int width, int minWidth, int maxWidth, int margin)
{
    p->SetSizeMode(sizeMode);
    if (sizeMode == 0)
        p->SetWidth(width);
    if (sizeMode == 2) {
        p->SetMaxWidth(maxWidth);
        p->SetMinWidth(minWidth);
    }
    p->SetMargin(margin);
}

// The colour is more than decoration: GetZoomEnabled, GetCoordsEnabled, GetGraylevelEnabled and
// GetTypeIdEnabled compare it with clBtnText, so a panel given this font starts out disabled.
TRQPanelFont Grey() { return TRQPanelFont{clGrayText, false}; }

// The built-in widths of the fixed panels with changing numbers.
constexpr int kZoomPanelWidth = 70;
constexpr int kNumberPanelWidth = 46;

}  // namespace

// The rows and their panel counts have to exist before the first Panel call, and the Update calls
// at the end need the fonts set in between, because they read the enabled state from them.
TRQStatusBarExModel::TRQStatusBarExModel()
{
    SetRowCount(3);
    GetRow(0)->SetPanelCount(15);
    // At four panels per device this row has room for 16 devices; a larger kCaptureDeviceCount
    // needs a larger number here.
    GetRow(1)->SetPanelCount(64);
    GetRow(2)->SetPanelCount(6);
    GetRow(1)->SetVisible(false);
    GetRow(2)->SetVisible(false);

    // Row 0.
    Configure(Panel(0, 0), 1, 0, 0, 0, 0);
    TRQStatusPanel* progress = Panel(0, 1);
    Configure(progress, 0, 100, 0, 0, 2);
    progress->SetShowProgress(true);
    progress->SetVisible(false);
    Configure(Panel(0, 2), 2, 0, 50, 250, 2);
    Panel(0, 2)->SetVisible(false);
    Configure(Panel(0, 3), 2, 0, 50, 250, 2);
    Panel(0, 3)->SetVisible(false);
    Configure(Panel(0, 4), 2, 0, 50, 220, 2);
    Panel(0, 4)->SetFont(Grey());
    Panel(0, 4)->SetText(T("Exposure Level"));
    Configure(Panel(0, 5), 0, kZoomPanelWidth, 0, 0, 2);
    Panel(0, 5)->SetFont(Grey());
    Configure(Panel(0, 6), 0, 20, 0, 0, 0);
    Panel(0, 6)->SetAlignment(2);
    // X, Y and grey value share one setup, and the same panel numbers return in the coordinate and
    // grey level setters. Moving a panel means changing those, PanelTypeAt's results and the hint
    // cases together.
    for (int i : {7, 8, 9}) {
        Configure(Panel(0, i), 0, kNumberPanelWidth, 0, 0, 2);
        Panel(0, i)->SetFont(Grey());
    }
    for (int i : {10, 11, 12}) {
        Configure(Panel(0, i), 0, 20, 0, 0, 0);
        Panel(0, i)->SetAlignment(2);
        Panel(0, i)->SetFont(Grey());
    }
    Panel(0, 12)->SetVisible(false);
    TRQStatusPanel* battery = Panel(0, 13);
    Configure(battery, 0, 100, 0, 0, 2);
    battery->SetVisible(false);
    battery->SetShowProgress(true);
    battery->SetProgressText(T("Battery"));
    battery->SetProgressColor(0x008000);
    battery->SetProgressMin(0);
    battery->SetProgressMax(100);
    battery->SetProgressPos(0);
    battery->SetFont(TRQPanelFont{clBtnText, false});
    Configure(Panel(0, 14), 2, 0, 50, 120, 2);

    // Row 2: the study row.
    TRQStatusPanel* button = Panel(2, 0);
    Configure(button, 0, 80, 0, 0, 0);
    button->SetAlignment(2);
    button->SetBevel(2);
    button->SetBevelWidth(1);
    button->SetText(T("Studies"));
    Configure(Panel(2, 1), 1, 0, 0, 0, 0);
    for (int i : {2, 3, 4, 5})
        Configure(Panel(2, i), 2, 0, 80, 220, 2);
    Panel(2, 5)->SetVisible(false);

    // Row 1: the capture devices.
    for (int d = 0; d < kCaptureDeviceCount; ++d) {
        // Device d owns panels 4d to 4d + 3: spacer, name, status, battery. Device 2 therefore
        // uses 8 to 11. All four start hidden until the device is made visible.
        TRQStatusPanel* spacer = Panel(1, 4 * d);
        spacer->SetVisible(false);
        spacer->SetBevel(0);
        TRQStatusPanel* name = Panel(1, 4 * d + 1);
        name->SetVisible(false);
        Configure(name, 2, 0, 50, 250, 2);
        name->SetFont(TRQPanelFont{clWindowText, true});
        TRQStatusPanel* status = Panel(1, 4 * d + 2);
        status->SetVisible(false);
        Configure(status, 2, 0, 50, 250, 2);
        status->SetProgressColor(0xFF9090);
        status->SetProgressMin(0);
        status->SetProgressMax(100);
        TRQStatusPanel* deviceBattery = Panel(1, 4 * d + 3);
        deviceBattery->SetVisible(false);
        Configure(deviceBattery, 0, 140, 0, 0, 2);
        deviceBattery->SetShowProgress(true);
        deviceBattery->SetProgressText(T("Battery"));
        deviceBattery->SetProgressColor(0x008000);
        deviceBattery->SetProgressMin(0);
        deviceBattery->SetProgressMax(100);
        deviceBattery->SetFont(TRQPanelFont{clBtnText, false});
    }

    // These calls write the first texts directly, since most of the setters return early when the
    // value equals the stored one and would leave the panels blank. They also hide the implant and
    // user panels while their texts are empty.
    UpdateImplantText();
    UpdateZoomText();
    UpdateCoordinateTexts();
    UpdateGraylevelText();
    UpdateStudyTexts();
    UpdateUserText();
}

void TRQStatusBarExModel::SetMode(TRQStatusBarMode mode)
{
    if (mode_ == mode)
        return;
    mode_ = mode;
    // The study row and the store status panel belong to the same mode and have to change
    // together.
    GetRow(2)->SetVisible(mode == rqsmDICOM);
    Panel(0, 12)->SetVisible(mode == rqsmDICOM);
}

void TRQStatusBarExModel::SetCaptureInfoVisible(bool value)
{
    if (captureInfoVisible_ == value)
        return;
    captureInfoVisible_ = value;
    GetRow(1)->SetVisible(value);
}

std::string TRQStatusBarExModel::GetMessage() const { return Panel(0, 0)->GetText(); }
void TRQStatusBarExModel::SetMessage(const std::string& text) { Panel(0, 0)->SetText(text); }
bool TRQStatusBarExModel::GetProgressBarVisible() const { return Panel(0, 1)->GetVisible(); }
void TRQStatusBarExModel::SetProgressBarVisible(bool value) { Panel(0, 1)->SetVisible(value); }
int TRQStatusBarExModel::GetProgressBarMin() const { return Panel(0, 1)->GetProgressMin(); }
int TRQStatusBarExModel::GetProgressBarMax() const { return Panel(0, 1)->GetProgressMax(); }
int TRQStatusBarExModel::GetProgressBarPos() const { return Panel(0, 1)->GetProgressPos(); }
void TRQStatusBarExModel::SetProgressBarMin(int value) { Panel(0, 1)->SetProgressMin(value); }
void TRQStatusBarExModel::SetProgressBarMax(int value) { Panel(0, 1)->SetProgressMax(value); }
void TRQStatusBarExModel::SetProgressBarPos(int value) { Panel(0, 1)->SetProgressPos(value); }
void TRQStatusBarExModel::SetStatusColor(TColor color) { Panel(0, 2)->SetColor(color); }

void TRQStatusBarExModel::SetStatusText(const std::string& text)
{
    statusText_ = text;
    Panel(0, 2)->SetText(text);
    Panel(0, 2)->SetVisible(!text.empty());
}

void TRQStatusBarExModel::SetImplantName(const std::string& name)
{
    if (implantName_ == name)
        return;
    implantName_ = name;
    UpdateImplantText();
}

void TRQStatusBarExModel::SetImplantGroupName(const std::string& name)
{
    if (implantGroupName_ == name)
        return;
    implantGroupName_ = name;
    UpdateImplantText();
}

// Name "A" with group "B" gives "Implant: A (B)", the group alone gives "Implant group: B", and
// with neither the panel is hidden. Both setters come here because either value can change the
// form of the whole text.
void TRQStatusBarExModel::UpdateImplantText()
{
    std::string text;
    if (!implantName_.empty())
        text = T("Implant") + ": " + implantName_;
    if (!implantGroupName_.empty()) {
        if (!text.empty())
            text += " (" + implantGroupName_ + ")";
        else
            text = T("Implant group") + ": " + implantGroupName_;
    }
    Panel(0, 3)->SetText(text);
    Panel(0, 3)->SetVisible(!text.empty());
}

// The font colour is the only record of this state. Giving the panel any colour other than
// clBtnText makes it count as disabled.
bool TRQStatusBarExModel::GetZoomEnabled() const { return Panel(0, 5)->GetFont().Color == clBtnText; }

void TRQStatusBarExModel::SetZoomEnabled(bool value)
{
    // The font must be set before the text is rebuilt, because UpdateZoomText asks GetZoomEnabled,
    // which reads this font.
    Panel(0, 5)->SetFont(TRQPanelFont{value ? clBtnText : clGrayText, false});
    UpdateZoomText();
}

void TRQStatusBarExModel::SetZoomPercentage(double value)
{
    // Written as a test for greater than 0 so that a NaN becomes 0 as well as a negative value.
    zoomPercentage_ = value > 0 ? value : 0;
    UpdateZoomText();
}

void TRQStatusBarExModel::SetZoomDecimals(int value)
{
    // The new count must be stored before the panels are fitted, since WidestZoomText builds its
    // sample from it.
    zoomDecimals_ = std::clamp(value, 0, 5);
    FitFixedPanelsToTexts();
    UpdateZoomText();
}

// Builds the sample text whose width is reserved, with five digits before the point. Two decimals
// and digit 8 give "zoom: 88888.88%". The wording has to match UpdateZoomText, otherwise the
// measured width no longer fits what is shown.
std::string TRQStatusBarExModel::WidestZoomText(char digit) const
{
    std::string text = "zoom: " + std::string(5, digit);
    if (zoomDecimals_ > 0)
        text += "." + std::string(static_cast<std::size_t>(zoomDecimals_), digit);
    return text + "%";
}

// Includes a minus sign because coordinates can be negative: axis "X" and digit 8 give "X:
// -88888".
std::string TRQStatusBarExModel::WidestCoordinateText(const char* axis, char digit)
{
    return std::string(axis) + ": -" + std::string(5, digit);
}

std::string TRQStatusBarExModel::WidestGraylevelText(char digit) { return "I: " + std::string(5, digit); }

// Sizes the four number panels for their widest sample rather than their current text, so they do
// not change width while the numbers run. SetZoomDecimals calls it; it has to run again when
// TextWidth is assigned or a panel font changes its metrics.
void TRQStatusBarExModel::FitFixedPanelsToTexts()
{
    // Without a measuring callback the widths set by the constructor stay in force.
    if (!TextWidth)
        return;
    // Digits need not be equally wide in every font: measure each.
    auto widest = [this](const TRQStatusPanel& panel, auto textOf) {
        int width = 0;
        for (char digit = '0'; digit <= '9'; ++digit)
            width = std::max(width, TextWidth(panel.GetFont(), textOf(digit)));
        // Bevel and margin take space on both sides: a text of 80 with bevel width 1 and margin 2
        // needs 80 + 2 + 4 = 86.
        return width + 2 * panel.GetBevelWidth() + 2 * panel.GetMargin();
    };
    TRQStatusPanel* zoom = Panel(0, 5);
    // The built-in width is the lower limit, so a narrow font never shrinks the panel below it.
    zoom->SetWidth(std::max(kZoomPanelWidth, widest(*zoom, [this](char d) { return WidestZoomText(d); })));
    TRQStatusPanel* x = Panel(0, 7);
    x->SetWidth(std::max(kNumberPanelWidth, widest(*x, [](char d) { return WidestCoordinateText("X", d); })));
    TRQStatusPanel* y = Panel(0, 8);
    y->SetWidth(std::max(kNumberPanelWidth, widest(*y, [](char d) { return WidestCoordinateText("Y", d); })));
    TRQStatusPanel* grey = Panel(0, 9);
    grey->SetWidth(std::max(kNumberPanelWidth, widest(*grey, [](char d) { return WidestGraylevelText(d); })));
}

void TRQStatusBarExModel::UpdateZoomText()
{
    // Only the display drops the number. zoomPercentage_ is kept, so enabling the panel again
    // shows the latest value, including one set while it was disabled.
    if (!GetZoomEnabled()) {
        Panel(0, 5)->SetText("zoom:");
        return;
    }
    std::string number;
    // Without decimals the value is rounded to a multiple of 1 first, so the formatter receives an
    // already whole number.
    if (zoomDecimals_ == 0)
        FloatToPlainText(number, 0, false, RoundToMultiple(1, zoomPercentage_));
    else
        FloatToPlainText(number, zoomDecimals_, false, zoomPercentage_);
    Panel(0, 5)->SetText("zoom: " + number + "%");
}

void TRQStatusBarExModel::SetStatusImage(TRQStatusBarImageType image)
{
    // Besides avoiding a needless glyph change, statusImage_ is what DefaultPanelHint reads to
    // name the look-up table.
    if (statusImage_ == image)
        return;
    statusImage_ = image;
    Panel(0, 6)->SetGlyph(image, kStatusImageSize, kStatusImageSize);
}

// Looks at the X panel only, which is enough as long as SetCoordsEnabled gives both panels the
// same font.
bool TRQStatusBarExModel::GetCoordsEnabled() const { return Panel(0, 7)->GetFont().Color == clBtnText; }

void TRQStatusBarExModel::SetCoordsEnabled(bool value)
{
    const TRQPanelFont font{value ? clBtnText : clGrayText, false};
    Panel(0, 7)->SetFont(font);
    Panel(0, 8)->SetFont(font);
    UpdateCoordinateTexts();
}

void TRQStatusBarExModel::SetCoordinates(int x, int y)
{
    if (x == x_ && y == y_)
        return;
    // Stored even while the display is disabled, so the latest position appears once it is
    // enabled.
    x_ = x;
    y_ = y;
    UpdateCoordinateTexts();
}

void TRQStatusBarExModel::UpdateCoordinateTexts()
{
    if (GetCoordsEnabled()) {
        Panel(0, 7)->SetText("X: " + std::to_string(x_));
        Panel(0, 8)->SetText("Y: " + std::to_string(y_));
    } else {
        Panel(0, 7)->SetText("X:");
        Panel(0, 8)->SetText("Y:");
    }
}

bool TRQStatusBarExModel::GetGraylevelEnabled() const { return Panel(0, 9)->GetFont().Color == clBtnText; }

void TRQStatusBarExModel::SetGraylevelEnabled(bool value)
{
    Panel(0, 9)->SetFont(TRQPanelFont{value ? clBtnText : clGrayText, false});
    UpdateGraylevelText();
}

void TRQStatusBarExModel::SetGraylevel(int value)
{
    if (graylevel_ == value)
        return;
    graylevel_ = value;
    UpdateGraylevelText();
}

void TRQStatusBarExModel::UpdateGraylevelText()
{
    Panel(0, 9)->SetText(GetGraylevelEnabled() ? "I: " + std::to_string(graylevel_) : "I:");
}

// The index is a panel of row 0, here 10, 11 or 12. An enabled mark is bold in clBtnText, a
// disabled one plain grey; the panel's text is not touched and stays readable either way.
void TRQStatusBarExModel::SetMark(int index, bool enabled)
{
    Panel(0, index)->SetFont(enabled ? TRQPanelFont{clBtnText, true} : TRQPanelFont{clGrayText, false});
}

void TRQStatusBarExModel::SetTypeIdEnabled(bool value) { SetMark(10, value); }
void TRQStatusBarExModel::SetProcessedStatusEnabled(bool value) { SetMark(11, value); }
void TRQStatusBarExModel::SetStoreStatusEnabled(bool value) { SetMark(12, value); }
bool TRQStatusBarExModel::GetTypeIdEnabled() const { return Panel(0, 10)->GetFont().Color == clBtnText; }
void TRQStatusBarExModel::SetTypeIdText(const std::string& text) { Panel(0, 10)->SetText(text); }
void TRQStatusBarExModel::SetProcessedStatusText(const std::string& text) { Panel(0, 11)->SetText(text); }
void TRQStatusBarExModel::SetStoreStatusText(const std::string& text) { Panel(0, 12)->SetText(text); }
void TRQStatusBarExModel::SetBatteryStatusVisible(bool value) { Panel(0, 13)->SetVisible(value); }
void TRQStatusBarExModel::SetBatteryStatus(int value) { Panel(0, 13)->SetProgressPos(std::clamp(value, 0, 100)); }
int TRQStatusBarExModel::GetBatteryStatus() const { return Panel(0, 13)->GetProgressPos(); }
void TRQStatusBarExModel::SetBatteryColor(TColor color) { Panel(0, 13)->SetProgressColor(color); }

void TRQStatusBarExModel::SetBatteryTextColor(TColor color)
{
    // Changes a copy of the current font so that its other attributes survive the new colour.
    TRQPanelFont font = Panel(0, 13)->GetFont();
    font.Color = color;
    Panel(0, 13)->SetFont(font);
}

void TRQStatusBarExModel::SetUserName(const std::string& name)
{
    if (userName_ == name)
        return;
    userName_ = name;
    UpdateUserText();
}

void TRQStatusBarExModel::UpdateUserText()
{
    TRQStatusPanel* panel = Panel(0, 14);
    panel->SetText(T("User") + ": " + userName_);
    panel->SetFont(TRQPanelFont{userName_.empty() ? clGrayText : clBtnText, false});
    panel->SetVisible(!userName_.empty());
}

void TRQStatusBarExModel::SetDoseIndicatorColor(TColor color) { Panel(0, 4)->SetColor(color); }

// An empty text does not blank the panel but brings back the grey placeholder, the same look the
// constructor gives it. TranslateTexts relies on this when the dose category has no text.
void TRQStatusBarExModel::SetDoseIndicatorText(const std::string& text)
{
    TRQStatusPanel* panel = Panel(0, 4);
    if (text.empty()) {
        panel->SetText(T("Exposure Level"));
        panel->SetFont(TRQPanelFont{clGrayText, false});
    } else {
        panel->SetText(text);
        panel->SetFont(TRQPanelFont{clBtnText, false});
    }
}

// The bevel holds the button state: 1 is pressed, 2 is raised. There is no separate flag to keep
// in step.
bool TRQStatusBarExModel::GetStudyButtonDown() const { return Panel(2, 0)->GetBevel() == 1; }

void TRQStatusBarExModel::SetStudyButtonDown(bool down)
{
    TRQStatusPanel* button = Panel(2, 0);
    const std::uint8_t bevel = down ? 1 : 2;
    // Setting the current state again must not raise the event. On a real change the handler runs
    // last, so it already sees the new state through GetStudyButtonDown.
    if (button->GetBevel() == bevel)
        return;
    button->SetBevel(bevel);
    button->SetBevelWidth(down ? 2 : 1);
    if (OnStudyButtonStateChanged)
        OnStudyButtonStateChanged(this);
}

void TRQStatusBarExModel::SetStudyModality(const std::string& text)
{
    if (studyModality_ == text)
        return;
    studyModality_ = text;
    UpdateStudyTexts();
}

void TRQStatusBarExModel::SetStudyDate(const std::string& text)
{
    if (studyDate_ == text)
        return;
    studyDate_ = text;
    UpdateStudyTexts();
}

void TRQStatusBarExModel::SetStudyStatus(const std::string& text)
{
    if (studyStatus_ == text)
        return;
    studyStatus_ = text;
    UpdateStudyTexts();
}

void TRQStatusBarExModel::SetStudyUID(const std::string& text)
{
    if (studyUID_ == text)
        return;
    studyUID_ = text;
    UpdateStudyTexts();
}

void TRQStatusBarExModel::UpdateStudyTexts()
{
    Panel(2, 2)->SetText(T("Modality") + ": " + studyModality_);
    Panel(2, 3)->SetText(T("Date") + ": " + studyDate_);
    Panel(2, 4)->SetText(T("Status") + ": " + studyStatus_);
    Panel(2, 5)->SetText(T("UID") + ": " + studyUID_);
}

void TRQStatusBarExModel::SetCaptureDeviceVisible(int d, bool value)
{
    if (!ValidDevice(d))
        return;
    // The flag is kept apart from the panels because UpdateCaptureRow combines it with the battery
    // flag.
    deviceVisible_[static_cast<std::size_t>(d)] = value;
    // Covers spacer, name and status only, panels 4 to 6 for device 1. The battery panel, 7, is
    // left to UpdateCaptureRow because it also depends on its own flag.
    for (int i = 0; i < 3; ++i)
        Panel(1, 4 * d + i)->SetVisible(value);
    UpdateCaptureRow();
}

bool TRQStatusBarExModel::GetCaptureDeviceVisible(int d) const
{
    // The validity test has to come first: it keeps an invalid number from indexing the array, and
    // such a device simply reads as not visible.
    return ValidDevice(d) && deviceVisible_[static_cast<std::size_t>(d)];
}

void TRQStatusBarExModel::SetCaptureDeviceName(int d, const std::string& name)
{
    if (ValidDevice(d))
        Panel(1, 4 * d + 1)->SetText(name);
}

void TRQStatusBarExModel::SetCaptureDeviceStatusText(int d, const std::string& text)
{
    if (ValidDevice(d))
        Panel(1, 4 * d + 2)->SetText(text);
}

void TRQStatusBarExModel::SetCaptureDeviceStatusColor(int d, TColor color)
{
    if (ValidDevice(d))
        Panel(1, 4 * d + 2)->SetColor(color);
}

void TRQStatusBarExModel::SetCaptureDeviceStatusHint(int d, const std::string& hint)
{
    // The hint is kept here rather than in the panel; DefaultPanelHint returns it when the mouse
    // is over the status panel.
    if (ValidDevice(d))
        statusHints_[static_cast<std::size_t>(d)] = hint;
}

std::string TRQStatusBarExModel::GetCaptureDeviceStatusHint(int d) const
{
    return ValidDevice(d) ? statusHints_[static_cast<std::size_t>(d)] : std::string();
}

void TRQStatusBarExModel::SetCaptureDeviceStatusProgress(int d, int value)
{
    if (!ValidDevice(d))
        return;
    TRQStatusPanel* status = Panel(1, 4 * d + 2);
    status->SetProgressPos(std::clamp(value, 0, 100));
    // Tests the value as passed in: 0 or less removes the bar, while 150 shows it full at 100.
    status->SetShowProgress(value > 0);
}

void TRQStatusBarExModel::SetCaptureDeviceBatteryVisible(int d, bool value)
{
    if (!ValidDevice(d))
        return;
    // Remembered even for a hidden device, so the battery appears together with the device when
    // that is shown later.
    batteryVisible_[static_cast<std::size_t>(d)] = value;
    UpdateCaptureRow();
}

void TRQStatusBarExModel::SetCaptureDeviceBatteryStatus(int d, int value)
{
    if (ValidDevice(d))
        Panel(1, 4 * d + 3)->SetProgressPos(value);
}

int TRQStatusBarExModel::GetCaptureDeviceBatteryStatus(int d) const
{
    return ValidDevice(d) ? Panel(1, 4 * d + 3)->GetProgressPos() : 0;
}

void TRQStatusBarExModel::SetCaptureDeviceBatteryColor(int d, TColor color)
{
    if (ValidDevice(d))
        Panel(1, 4 * d + 3)->SetProgressColor(color);
}

void TRQStatusBarExModel::SetCaptureDeviceBatteryTextColor(int d, TColor color)
{
    if (!ValidDevice(d))
        return;
    TRQPanelFont font = Panel(1, 4 * d + 3)->GetFont();
    font.Color = color;
    Panel(1, 4 * d + 3)->SetFont(font);
}

// Recomputes the whole row, since hiding one device can make another the first visible one. With
// devices 1 and 3 visible, spacer panel 4 gets size mode 1 and panel 12 becomes a fixed gap of 16.
// It has to run after each change of either visibility flag.
void TRQStatusBarExModel::UpdateCaptureRow()
{
    bool first = true;
    for (int d = 0; d < kCaptureDeviceCount; ++d) {
        const std::size_t i = static_cast<std::size_t>(d);
        Panel(1, 4 * d + 3)->SetVisible(deviceVisible_[i] && batteryVisible_[i]);
        if (!deviceVisible_[i])
            continue;
        TRQStatusPanel* spacer = Panel(1, 4 * d);
        if (first) {
            spacer->SetSizeMode(1);
            first = false;
        } else {
            spacer->SetSizeMode(0);
            spacer->SetWidth(16);
        }
    }
}

// Rebuilds texts from the stored values, which is why those are kept as members next to the
// panels.
void TRQStatusBarExModel::TranslateTexts()
{
    Panel(0, 13)->SetProgressText(T("Battery"));
    for (int d = 0; d < kCaptureDeviceCount; ++d)
        Panel(1, 4 * d + 3)->SetProgressText(T("Battery"));
    // The dose text is derived again from doseCategory_, so a text that was passed straight to
    // SetDoseIndicatorText is replaced here.
    SetDoseIndicatorText(ExposureLevelText(doseCategory_));
    Panel(2, 0)->SetText(T("Studies"));
    UpdateStudyTexts();
    UpdateUserText();
}

// Row 0 gives 1 to 15 and row 2 gives 16 to 19 for panels 2 to 5. Row 1 gives three numbers per
// device from 20 on, for name, status and battery: panel 6, the status of device 1, is 1 * 3 + 1 +
// 20 = 24. Spacers, the study button and the panel beside it give 0, meaning no type.
// DefaultPanelHint depends on this numbering.
TRQStatusBarPanelType TRQStatusBarExModel::PanelTypeAt(int row, int panel) const
{
    if (row == 0)
        return panel + 1;
    if (row == 2 && panel >= 2)
        return panel + 14;
    if (row == 1 && panel % 4 != 0)
        return (panel / 4) * 3 + (panel % 4 - 1) + 20;
    return 0;
}

// The case numbers are the results of PanelTypeAt, so in row 0 each is the panel number plus 1. An
// empty result means that the panel has no hint of its own.
std::string TRQStatusBarExModel::DefaultPanelHint(TRQStatusBarPanelType type) const
{
    switch (type) {
    case 2:
        return std::to_string(Panel(0, 1)->ProgressPercent()) + "%";
    case 4:
        return T("Active implant name");
    case 5:
        // A negative index stands for no value, and 0 is shown as a number.
        return doseIndex_ < 0 ? T("Exposure Level") : T("Exposure Level") + ": " + std::to_string(doseIndex_);
    case 6:
        return T("Image zoom ratio");
    case 7:
        switch (statusImage_) {
        case rqsiLinear:
            return T("Image LUT: Linear");
        case rqsiLog:
            return T("Image LUT: Logarithmic");
        case rqsiLowEq:
            return T("Image LUT: Equalisation (low)");
        case rqsiMediumEq:
            return T("Image LUT: Equalisation (medium)");
        case rqsiHighEq:
            return T("Image LUT: Equalisation (high)");
        default:
            return {};
        }
    case 8:
        return T("Horizontal position");
    case 9:
        return T("Vertical position");
    case 10:
        return T("Original pixel value");
    case 15:
        return userName_.empty() ? T("Current user") : T("Current user") + ": " + userName_;
    case 16:
        return T("Modality of active study");
    case 17:
        return T("Date and time of active study");
    case 18:
        return T("Status of active study");
    case 19:
        return T("Instance UID of active study");
    default:
        // Picks out the status panels, whose types are 21, 24, 27 and so on. Type 24 gives (24 -
        // 21) / 3 = device 1. The upper limit keeps the quotient below kCaptureDeviceCount and so
        // inside the hint array.
        if (type >= 21 && type < 20 + 3 * kCaptureDeviceCount && (type - 21) % 3 == 0)
            return statusHints_[static_cast<std::size_t>((type - 21) / 3)];
        return {};
    }
}

// Handles the study button itself and passes other clicks on with the panel's type, whichever
// mouse button was used. Row 1 and the panel beside the study button do not react.
void TRQStatusBarExModel::PanelMouseDown(int button, unsigned shift, int x, int y, int row, int panel)
{
    if (row == 1)
        return;
    if (row == 2 && panel == 0) {
        if (button != kMouseLeft)
            return;
        const bool newState = !GetStudyButtonDown();
        // Starts as true so that the button toggles when no handler is set. OnStudyButtonClick
        // runs before the change and can refuse it; OnStudyButtonStateChanged follows from
        // SetStudyButtonDown only if the change happens.
        bool allow = true;
        if (OnStudyButtonClick)
            OnStudyButtonClick(this, newState, allow);
        if (allow)
            SetStudyButtonDown(newState);
        return;
    }
    if (row == 2 && panel == 1)
        return;
    if (OnStatusBarClick)
        OnStatusBarClick(this, button, shift, x, y, PanelTypeAt(row, panel));
}

void TRQStatusBarExModel::PanelMouseMove(unsigned, int x, int y, int row, int panel)
{
    const TRQStatusBarPanelType type = PanelTypeAt(row, panel);
    // Returns before any hint call, so moving onto a spacer or the study button leaves a hint that
    // is already showing as it is.
    if (type == 0)
        return;
    std::string hint = DefaultPanelHint(type);
    // The handler gets the default text and runs before the emptiness test, so it can replace the
    // hint or clear it, and a cleared one hides the hint.
    if (OnGetPanelHint)
        OnGetPanelHint(this, type, hint);
    if (!hint.empty()) {
        if (ShowPanelHint)
            ShowPanelHint(hint, x, y);
    } else if (HidePanelHint) {
        HidePanelHint();
    }
}

// Shows the hint in the message panel, replacing the message there without keeping it; the result
// is true for an empty text as well.
bool TRQStatusBarExModel::ShowHintText(const std::string& text)
{
    SetMessage(text);
    return true;
}

void TRQStatusBarExModel::MouseEnterLeave()
{
    // Serves entering and leaving alike, so it has to ask where the mouse is; only a mouse outside
    // the bar removes the hint.
    if (!IsMouseInside() && HidePanelHint)
        HidePanelHint();
}
