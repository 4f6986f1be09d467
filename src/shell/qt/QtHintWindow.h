#pragma once
// The main form's hint window over the controls' hint: the routines set its
// text, place and progress while they work on without turning the event
// loop, so every change that shows is painted at once (showing waits for
// the window's exposure, with user input held back).

#include "controls/qt/RQHint.h"
#include "shell/RoutinePorts.h"

class TRQQtHintWindow : public IRQHintWindow {
public:
    TRQQtHintWindow() = default;

    void SetHintText(const std::string& text) override;
    void SetPositionType(TRQHintPositionType type) override;
    void SetXPosition(int x) override;
    void SetYPosition(int y) override;
    void SetDisplayTime(int milliseconds) override;
    void SetShowProgressBar(bool value) override;
    void SetProgressPos(int value) override;
    void SetHintVisible(bool value) override;

    TRQHint& Hint() { return HintControl; }

private:
    void PaintNow();

    TRQHint HintControl;
};
