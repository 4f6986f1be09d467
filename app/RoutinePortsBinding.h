#pragma once
// The main window's Qt side of the action routines' ports: long work under
// the progress form, addresses opened by the desktop, the screen's size and
// the program's folder, and the full-patient export over Qt.

#include <memory>
#include <string>

#include "shell/RoutinePorts.h"

class IRQMessageDialogs;
class QWidget;
class TRQQtProgressRunner;
class TRQQtUrlOpener;

class TRQRoutinePortsBinding {
public:
    explicit TRQRoutinePortsBinding(QWidget* window);
    ~TRQRoutinePortsBinding();
    TRQRoutinePortsBinding(const TRQRoutinePortsBinding&) = delete;
    TRQRoutinePortsBinding& operator=(const TRQRoutinePortsBinding&) = delete;

    // The export's report goes to messages (message boxes when null); the
    // export copies the dictionary of programFolder.
    void Bind(TRQRoutinePorts& routines, IRQMessageDialogs* messages = nullptr,
              const std::string& programFolder = std::string());
    // Takes the ports out again (before the binding goes).
    void Unbind(TRQRoutinePorts& routines);

private:
    std::unique_ptr<TRQQtProgressRunner> Progress;
    std::unique_ptr<TRQQtUrlOpener> UrlOpener;
    QWidget* Window;
};
