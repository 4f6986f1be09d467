#pragma once
// The light box: the whole screen an even white area until a key (Escape)
// or a click ends it.

#include "shell/ModalComponentPort.h"

#include <QDialog>

#include <functional>

class TFormLightBox : public QDialog {
    Q_OBJECT
public:
    explicit TFormLightBox(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

class TRQLightBox : public IRQModalComponent {
public:
    // Shows the light box on the active window's screen until it ends; true.
    bool Execute() override;
    bool Abort() override;
    TFormLightBox* Form() const { return form_; }
    std::function<void(TFormLightBox& form)> OnFormShown;

private:
    TFormLightBox* form_ = nullptr;
};
