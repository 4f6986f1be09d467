#pragma once
// The registry values the volume tools read. The viewer edition keeps its
// registry disabled, so every reader answers its default there.

#include <string>

class TRQRegistry;

// DisplayActiveLocationInSliceImage: 1 or 2 as stored, anything else 0.
int GetDisplayActiveLocationType(const TRQRegistry& registry);
int GetDisplayActiveLocationType();

// VTSliceInterpolationMethod, trimmed: "LinearInterpolation" gives 0,
// "CubicSplineInterpolation" 1 (exact case); anything else keeps `stored`.
unsigned char ReadSliceInterpolationMethod(const TRQRegistry& registry, unsigned char stored);
// The keyword rule alone.
unsigned char SliceInterpolationMethodOf(const std::string& value, unsigned char stored);

// SliceCornersDebugFileName / SliceCentersDebugFileName; empty when unset.
std::string ReadDebugFileName(const TRQRegistry& registry, const std::string& valueName);

// The folder of the debug dumps: $XDG_CACHE_HOME/QuentarLite/debug (or
// ~/.cache/...), or "debug" in the folder QUENTARLITE_CONFIG_DIR names.
std::string DebugDumpFolder();
