// Time stamps of undo entries: nanoseconds of the program's monotonic clock,
// compared as signed 64-bit values across every undo source.
#pragma once

#include <cstdint>

std::int64_t UndoTimeStamp();
