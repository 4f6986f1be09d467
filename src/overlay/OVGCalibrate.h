// The calibration dialog of the overlay graphics: asks for the true length
// of a measured line and its unit (0 mm, 1 inch). This is the dialog's model
// and its verbs; a platform subclass shows it and binds its controls.
#pragma once

#include <functional>
#include <string>

class TOVGCalibrate
{
public:
    TOVGCalibrate();
    virtual ~TOVGCalibrate() = default;
    TOVGCalibrate(const TOVGCalibrate&) = delete;
    TOVGCalibrate& operator=(const TOVGCalibrate&) = delete;

    // Shows the form modally; true when a valid length was accepted.
    bool Execute();
    void SetUnit(int index);
    void SetLengthText(const std::string& text);

    // ---- Verbs of the controls ----
    // Only digits, the full stop and backspace reach the length edit.
    static bool KeyAllowed(char key);
    void LengthTextChanged(const std::string& text);
    void UnitChanged(int index) { UnitIndex = index; }
    void OkClick();
    void CancelClick();

    // ---- What the controls show ----
    std::string LengthText;
    int UnitIndex = 0;
    bool OkEnabled = false;
    std::string UnitNames[2];

    bool Accepted = false;
    double Value = 0.0;

    // Fired when the dialog closes.
    std::function<void()> OnClose;

protected:
    virtual void ShowModal() = 0;
    virtual void CloseDialog() = 0;
    // The warning of a refused length; the dialog stays open.
    virtual void ShowWarning(const std::string& message) = 0;
    virtual void FieldsChanged() {}
};

// The length a calibration text gives: the decimal number at its start (the
// full stop as decimal point, reading stops at the first character that does
// not fit, "1.2.3" gives 1.2). False when the text does not begin with a
// number or the number is not finite.
bool ParseCalibrationLength(const std::string& text, double& value);
// Whether a length in the unit (0 mm, 1 inch) can be calibrated to: above
// 0.01 mm, above 0.001 inch, and finite.
bool IsCalibrationLengthValid(double value, int unit);
