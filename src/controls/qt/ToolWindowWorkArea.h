#pragma once
// The area the floating tool windows are first placed in: the main window's
// document area in screen coordinates (the main window registers it),
// otherwise the primary screen's available area.

#include <QRect>

#include <functional>

#include "controls/ToolWindowPlaces.h"

// The main window's document area in screen coordinates; an empty provider
// (or one answering an empty rectangle) falls back to the screen.
void SetToolWindowWorkArea(std::function<QRect()> provider);
TRQSizedRect ToolWindowWorkArea();
