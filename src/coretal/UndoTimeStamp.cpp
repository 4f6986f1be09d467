/*
 * Reduces the clock reading to a plain count since the clock's epoch.
 */
#include "coretal/UndoTimeStamp.h"

#include <chrono>

#include "coretal/Clock.h"

std::int64_t UndoTimeStamp()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(GetMonotonicTime().time_since_epoch()).count();
}
