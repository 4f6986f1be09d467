#pragma once
// The light box: the whole screen an even white area until a key (Escape)
// or a click ends it.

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

class TRQLightBox {
public:
    // Shows the light box on the active window's screen until it ends; true.
    bool Execute();
    bool Abort();
    TFormLightBox* Form() const { return form_; }
    std::function<void(TFormLightBox& form)> OnFormShown;

private:
    TFormLightBox* form_ = nullptr;
};
