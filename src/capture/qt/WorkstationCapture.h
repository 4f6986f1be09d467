#pragma once
// Makes the full workstation's capture facade: the TWAIN source over SANE
// with the GUI's source picker and queued events; the sources that drive
// sensor libraries this platform cannot load stay absent.

#include <memory>

class TRQImageCapture;
class TRQRegistry;

std::unique_ptr<TRQImageCapture> CreateWorkstationImageCapture(const TRQRegistry& registry);
