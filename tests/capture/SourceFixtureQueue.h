// What the capture sources' fixtures share: the calls a source hands to the
// main thread, queued and run when the test says so, and the texts it logged
// and showed.
#pragma once

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct CSourceFixtureQueue {
    void RunQueue()
    {
        while (!Queue.empty()) {
            auto call = std::move(Queue.front());
            Queue.pop_front();
            call();
        }
    }
    bool Logged(const std::string& text) const { return std::find(logs.begin(), logs.end(), text) != logs.end(); }
    std::deque<std::function<void()>> Queue;
    std::vector<std::string> logs, shown;
};
