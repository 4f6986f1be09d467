#pragma once
// Long work of the action routines under the controls' progress form: one
// step per turn of the form's event loop, so a step never runs inside another
// and the walk never re-enters the loop itself; Cancel ends the run before
// the next step.

#include <QPointer>
#include <QWidget>

#include "shell/RoutinePorts.h"

class TRQQtProgressRunner : public IRQProgressRunner {
public:
    // The progress form is a child of the parent (the active window when
    // none is given).
    explicit TRQQtProgressRunner(QWidget* parent = nullptr) : Parent(parent) {}
    bool Run(const std::string& text, const std::function<bool(int& position)>& step) override;

private:
    QPointer<QWidget> Parent;
};
