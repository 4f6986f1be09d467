#pragma once
// Makes the settings store as the container's options component. Kept apart
// from the store's own headers so that the program's component table can
// include it beside the other folders' headers.

#include "shell/ShellPorts.h"

#include <memory>
#include <string>

// componentPath: the container's path for the component (ending in "General\").
std::unique_ptr<IRQOptionsDialog> CreateOptionsComponent(const std::string& componentPath);
