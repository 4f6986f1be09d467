/*
 * Answers time queries from a replaceable function when one is set, otherwise from the std::chrono
 * clocks. A single mutex guards both functions and the two time values of the manual clock.
 */
#include "coretal/Clock.h"

#include <mutex>

namespace {
std::mutex g_clockMutex;
std::function<tMonotonicTime()> g_monotonic;
std::function<tWallClockTime()> g_wall;
}  // namespace

tMonotonicTime GetMonotonicTime()
{
    std::function<tMonotonicTime()> clock;
    {
        std::lock_guard<std::mutex> guard(g_clockMutex);
        // The function is copied under the lock but called after it is released: CManualClock's
        // functions lock the same non-recursive mutex and would deadlock otherwise.
        clock = g_monotonic;
    }
    return clock ? clock() : std::chrono::steady_clock::now();
}

tWallClockTime GetWallClockTime()
{
    std::function<tWallClockTime()> clock;
    {
        std::lock_guard<std::mutex> guard(g_clockMutex);
        clock = g_wall;
    }
    return clock ? clock() : std::chrono::system_clock::now();
}

void SetMonotonicClock(std::function<tMonotonicTime()> clock)
{
    std::lock_guard<std::mutex> guard(g_clockMutex);
    g_monotonic = std::move(clock);
}

void SetWallClock(std::function<tWallClockTime()> clock)
{
    std::lock_guard<std::mutex> guard(g_clockMutex);
    g_wall = std::move(clock);
}

CManualClock::CManualClock() : m_Monotonic(tMonotonicTime{} + std::chrono::hours(1)), m_Wall(tWallClockTime{})
{
    SetMonotonicClock([this] { return GetMonotonic(); });
    SetWallClock([this] { return GetWall(); });
}

CManualClock::~CManualClock()
{
    // The installed lambdas capture this, so they must go before the object does. Clearing brings
    // back the system clocks, not a function that was set earlier.
    SetMonotonicClock(nullptr);
    SetWallClock(nullptr);
}

void CManualClock::Advance(std::chrono::nanoseconds step)
{
    std::lock_guard<std::mutex> guard(g_clockMutex);
    m_Monotonic += step;
    // The cast drops any part of the step smaller than one system_clock tick.
    m_Wall += std::chrono::duration_cast<tWallClockTime::duration>(step);
}

void CManualClock::SetWallTime(tWallClockTime time)
{
    std::lock_guard<std::mutex> guard(g_clockMutex);
    m_Wall = time;
}

tMonotonicTime CManualClock::GetMonotonic() const
{
    std::lock_guard<std::mutex> guard(g_clockMutex);
    return m_Monotonic;
}

tWallClockTime CManualClock::GetWall() const
{
    std::lock_guard<std::mutex> guard(g_clockMutex);
    return m_Wall;
}
