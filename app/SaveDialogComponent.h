#pragma once
// The save dialog as the container's component: the image information and
// notes dialog of the viewer (read-only: the viewer changes no metadata).

#include <memory>

#include "shell/ShellPorts.h"

class TRQComponentContainer;
struct TRQComponentKeys;

// Null when this build has no save dialog.
std::unique_ptr<IRQComponent> CreateViewerSaveDialog(TRQComponentContainer& container, const TRQComponentKeys& keys);
