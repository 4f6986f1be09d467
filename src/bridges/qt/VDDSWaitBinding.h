#pragma once
// Runs the VDDS client's answer wait under the program's progress window,
// with Cancel, so that the user interface stays live while an imaging program
// works on a command.

class QWidget;
class TRQVDDSPMS;

void BindVDDSWaitToProgressWindow(TRQVDDSPMS& client, QWidget* parent = nullptr);
