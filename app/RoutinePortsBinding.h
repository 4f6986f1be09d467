#pragma once
// The main window's Qt side of the action routines' ports: long work under
// the progress form, addresses opened by the desktop, the screen's size and
// the program's folder.

#include <memory>

#include "shell/RoutinePorts.h"

class QWidget;
class TRQQtProgressRunner;
class TRQQtUrlOpener;

class TRQRoutinePortsBinding {
public:
    explicit TRQRoutinePortsBinding(QWidget* window);
    ~TRQRoutinePortsBinding();
    TRQRoutinePortsBinding(const TRQRoutinePortsBinding&) = delete;
    TRQRoutinePortsBinding& operator=(const TRQRoutinePortsBinding&) = delete;

    void Bind(TRQRoutinePorts& routines);
    // Takes the ports out again (before the binding goes).
    void Unbind(TRQRoutinePorts& routines);

private:
    std::unique_ptr<TRQQtProgressRunner> Progress;
    std::unique_ptr<TRQQtUrlOpener> UrlOpener;
};
