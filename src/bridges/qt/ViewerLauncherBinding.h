#pragma once
// The launcher's desktop side: the selection form when several viewers are
// configured, the program's message dialog, and the wait for the Zovuz
// plug-in under the progress window with Cancel, so that the user interface
// stays live while the plug-in starts.

class QWidget;
class TRQImageViewerLauncher;

void BindViewerLauncherDialogs(TRQImageViewerLauncher& launcher, QWidget* parent = nullptr);
