/*
 * Runs the modal question for a line's true length: Execute shows the dialog, the control verbs
 * write the fields, and OkClick closes it only when the text parses and passes the limit of the
 * chosen unit. Value stays in that unit, so the caller converts inches itself. The two free
 * functions hold the parsing and the limits.
 */
#include "overlay/OVGCalibrate.h"

#include <charconv>
#include <cmath>

#include "coretal/TranslationHook.h"

bool ParseCalibrationLength(const std::string& text, double& value)
{
    const char* first = text.data();
    const char* last = first + text.size();
    // Digits and full stops only: no sign, exponent or hexadecimal form.
    const char* end = first;
    // The scan ends at the first other character, so "-5" and "abc" leave an empty range, which
    // from_chars refuses; value then keeps its old content.
    while (end != last && ((*end >= '0' && *end <= '9') || *end == '.'))
        ++end;
    double parsed = 0.0;
    auto [stop, ec] = std::from_chars(first, end, parsed, std::chars_format::fixed);
    if (ec != std::errc() || stop == first || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

bool IsCalibrationLengthValid(double value, int unit)
{
    // A unit other than 1 takes the millimetre limit: 0.005 passes as inches but not as
    // millimetres.
    if (!std::isfinite(value) || value == 0.0)
        return false;
    return unit == 1 ? value > 0.001 : value > 0.01;
}

TOVGCalibrate::TOVGCalibrate() { SetUnit(0); }

bool TOVGCalibrate::Execute()
{
    // Reset first, so a window closed without OkClick returns false even after an earlier accepted
    // run.
    Accepted = false;
    OkEnabled = !LengthText.empty();
    FieldsChanged();
    ShowModal();
    if (OnClose)
        OnClose();
    return Accepted;
}

void TOVGCalibrate::SetUnit(int index)
{
    UnitNames[0] = TranslateByHook("mm");
    UnitNames[1] = TranslateByHook("inch");
    UnitIndex = index == 1 ? 1 : 0;
    FieldsChanged();
}

void TOVGCalibrate::SetLengthText(const std::string& text)
{
    LengthText = text;
    OkEnabled = !text.empty();
    FieldsChanged();
}

bool TOVGCalibrate::KeyAllowed(char key) { return (key >= '0' && key <= '9') || key == '.' || key == 8; }

void TOVGCalibrate::LengthTextChanged(const std::string& text)
{
    LengthText = text;
    OkEnabled = !text.empty();
}

void TOVGCalibrate::OkClick()
{
    double value = 0.0;
    const bool read = ParseCalibrationLength(LengthText, value);
    Value = read ? value : 0.0;
    if (read && IsCalibrationLengthValid(Value, UnitIndex)) {
        Accepted = true;
        CloseDialog();
        return;
    }
    ShowWarning(TranslateByHook("Invalid value. Cannot calibrate to 0.0"));
}

void TOVGCalibrate::CancelClick()
{
    Accepted = false;
    CloseDialog();
}
