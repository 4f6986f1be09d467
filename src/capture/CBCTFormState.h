#pragma once
// What the CBCT capture form shows in each of its states 0 to 8: the status
// text, whether the form is visible, whether the label is green (state 1) and
// whether its animation runs (state 2).

#include <string>

struct TRQCBCTFormView {
    std::string Text;
    bool Visible = false;
    bool Green = false;
    bool Animated = false;
};

// infoText is the text state 5 appends; state 1 clears it.
TRQCBCTFormView CBCTFormView(int state, std::string& infoText);

// The form of the CBCT source (the GUI's status form; tests record it).
class ICBCTCaptureForm {
public:
    virtual ~ICBCTCaptureForm() = default;
    virtual void SetState(int state) = 0;
    virtual void SetInfoText(const std::string& text) = 0;
};
