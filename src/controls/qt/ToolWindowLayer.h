#pragma once
// Floating tool windows stay above the program's other windows, but never
// above a modal box: while a modal window blocks a tool window, the tool
// window leaves the stay-on-top layer and the modal window takes it, so that
// no drag or click can put the tool window over the box's buttons. When the
// box goes, the tool window stays on top again.

class QWidget;

// Watches the tool window (a window of its own with the stay-on-top hint)
// for the rest of its life.
void KeepBelowModalWindows(QWidget* toolWindow);
