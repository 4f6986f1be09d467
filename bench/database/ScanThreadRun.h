#pragma once
// The scan's worker thread on a folder, timed from its start to the tree: the
// benchmark's loop body of the scan rows. The tree is freed outside the
// timing (the program keeps it until the folder is closed).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "database/LiteDBInitThread.h"
#include "settings/MainThreadInvoker.h"

namespace qlbench {

inline void TimeScanThread(benchmark::State& state, const std::string& folder, unsigned readers)
{
    for (auto _ : state) {
        auto thread = std::make_unique<TRQLiteDBInitThread>();
        thread->Folder = folder;
        thread->ReadThreads = readers;
        bool finished = false;
        thread->OnFinished = [&](TRQLiteDBInitThread*) { finished = true; };
        thread->Resume();
        GetMainThreadInvoker().WaitServing([&] { return finished; });
        thread->WaitFor();
        state.PauseTiming();
        thread.reset();
        state.ResumeTiming();
    }
}

}  // namespace qlbench
