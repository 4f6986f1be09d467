#pragma once
// The program's clocks: a monotonic one (time stamps that are compared, such
// as those of undo steps) and the wall clock. Tests replace either.

#include <chrono>
#include <functional>

using tMonotonicTime = std::chrono::steady_clock::time_point;
using tWallClockTime = std::chrono::system_clock::time_point;

tMonotonicTime GetMonotonicTime();
tWallClockTime GetWallClockTime();

// An empty function restores the system clock.
void SetMonotonicClock(std::function<tMonotonicTime()> clock);
void SetWallClock(std::function<tWallClockTime()> clock);

// A clock for tests that moves only when told to; installs itself as the
// monotonic and the wall clock and restores both when destroyed.
class CManualClock
{
public:
    CManualClock();
    ~CManualClock();
    CManualClock(const CManualClock&) = delete;
    CManualClock& operator=(const CManualClock&) = delete;

    void Advance(std::chrono::nanoseconds step);
    void SetWallTime(tWallClockTime time);
    tMonotonicTime GetMonotonic() const;
    tWallClockTime GetWall() const;

private:
    tMonotonicTime m_Monotonic;
    tWallClockTime m_Wall;
};
