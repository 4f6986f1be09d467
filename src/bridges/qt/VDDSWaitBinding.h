#pragma once
// Runs the VDDS client's answer wait under the program's progress window,
// with Cancel, so that the user interface stays live while an imaging program
// works on a command.

#include "bridges/VDDSClient.h"

class QWidget;

// Wait hooks that run the steps under the progress window with Cancel and
// pause while letting the window's events through.
TRQVDDSWaitHooks MakeProgressWindowWaitHooks(QWidget* parent);

void BindVDDSWaitToProgressWindow(TRQVDDSPMS& client, QWidget* parent = nullptr);
