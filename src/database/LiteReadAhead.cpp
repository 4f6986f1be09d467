/*
 * Each job claims one image index, reads that file, fulfils the promise at that index and queues a
 * successor, so the number of jobs never grows past the starting count. Jobs share the state by
 * shared_ptr; its lock orders claiming and finishing against the destructor's stop.
 */
#include "database/LiteReadAhead.h"

#include <algorithm>

#include "coretal/WorkerPool.h"
#include "database/LiteDatabaseTypes.h"

TRQLiteReadAhead::TRQLiteReadAhead(std::vector<TRQLiteDBImage*> images, unsigned threads)
    : TRQLiteReadAhead(std::move(images), threads, TWorkerPool::Shared())
{
}

TRQLiteReadAhead::TRQLiteReadAhead(std::vector<TRQLiteDBImage*> images, unsigned threads, TWorkerPool& pool)
    : State(std::make_shared<TState>())
{
    State->Images = std::move(images);
    State->Results = std::vector<std::promise<CSafePtr<CImage>>>(State->Images.size());
    for (std::size_t k = 0; k < State->Images.size(); ++k) {
        State->Images[k]->SetReadAhead(State->Results[k].get_future().share());
    }
    // With 0 threads and 5 images one job starts, with 8 threads and 3 images three, with no
    // images none.
    const std::size_t count = std::min<std::size_t>(std::max(1u, threads), State->Images.size());
    for (std::size_t k = 0; k < count; ++k) {
        std::shared_ptr<TState> state = State;
        pool.Submit([state, &pool] { ReadNext(state, pool); });
    }
}

TRQLiteReadAhead::~TRQLiteReadAhead()
{
    // Declared outside the locked block, so the promises are destroyed after the lock is released.
    std::vector<std::promise<CSafePtr<CImage>>> unkept;
    {
        std::unique_lock<std::mutex> lock(State->Lock);
        State->Stop = true;
        State->Done.wait(lock, [this] { return State->Reading == 0; });
        // No job reads a file now nor starts one: the promises never kept
        // break here, and a load that still waits on one reads the file itself.
        unkept = std::move(State->Results);
    }
    for (TRQLiteDBImage* image : State->Images) {
        image->DropReadAhead();
    }
}

bool TRQLiteReadAhead::IsUntakenFor(const std::vector<TRQLiteDBImage*>& images) const
{
    if (images != State->Images)
        return false;
    for (TRQLiteDBImage* image : images) {
        if (!image->HoldsReadAhead())
            return false;
    }
    return true;
}

void TRQLiteReadAhead::ReadNext(const std::shared_ptr<TState>& state, TWorkerPool& pool)
{
    std::size_t k = 0;
    {
        std::lock_guard<std::mutex> lock(state->Lock);
        if (state->Stop) {
            return;
        }
        k = state->Next++;
        if (k >= state->Images.size()) {
            return;
        }
        // Counted under the same lock as the Stop check, so the destructor cannot see zero while a
        // claimed read is pending.
        ++state->Reading;
    }
    // ReadFile answers empty on any failure; the load reports it.
    CSafePtr<CImage> image;
    // An escaping exception would leave Reading above zero and the destructor waiting forever.
    try {
        image = state->Images[k]->ReadFile();
    } catch (...) {
        image.Reset();
    }
    // Must precede the decrement: at zero the destructor moves Results away.
    state->Results[k].set_value(image);
    {
        std::lock_guard<std::mutex> lock(state->Lock);
        --state->Reading;
        if (state->Stop) {
            state->Done.notify_all();
            return;
        }
    }
    // Read without the lock, so another job may claim the last index first; the queued job then
    // just returns.
    if (state->Next < state->Images.size()) {
        std::shared_ptr<TState> next = state;
        pool.Submit([next, &pool] { ReadNext(next, pool); });
    }
}
