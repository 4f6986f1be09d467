#pragma once
// The wait of the network front ends in the user interface: a progress form
// with Cancel while the event loop keeps running, so that the window never
// blocks on the network. Installed once by the application (or a test).

#include "dicomnet/DcmNetTask.h"

class QWidget;

// Waits for isDone while showing the progress form; false on Cancel.
bool WaitWithProgressForm(const std::string& caption, const std::function<bool()>& isDone, QWidget* parent = nullptr);
// Makes WaitWithProgressForm the application's wait function and the modal
// message box the front ends' message function.
void InstallDcmNetUserInterface();
