#pragma once
// The settings store as the container's options component, its events bound
// to the container's handlers and its values read into the options the
// container hands out.

#include <memory>
#include <string>

#include "shell/ShellPorts.h"

class TRQComponentContainer;

// Null when this build has no settings store.
std::unique_ptr<IRQOptionsDialog> CreateBoundOptionsComponent(TRQComponentContainer& container,
                                                              const std::string& componentPath);
