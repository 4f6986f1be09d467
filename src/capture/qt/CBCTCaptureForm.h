#pragma once
// The CBCT capture form: a small always-on-top window with one animated
// status line while a cone-beam capture is under way.

#include <QWidget>

#include <string>

#include "capture/CBCTFormState.h"

class TRQAnimatedLabel;

class TRQCBCTCaptureForm : public QWidget, public ICBCTCaptureForm {
    Q_OBJECT
public:
    explicit TRQCBCTCaptureForm(QWidget* parent = nullptr);
    void SetState(int state) override;
    void SetInfoText(const std::string& text) override { InfoText = text; }
    TRQAnimatedLabel* GetStatusLabel() const { return StatusLabel; }
    const std::string& GetInfoText() const { return InfoText; }
    bool IsGreen() const { return Green; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    TRQAnimatedLabel* StatusLabel;
    std::string InfoText;
    bool Green = false;
};
