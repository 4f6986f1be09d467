/*
 * Keeps the count of aligned memory against a fixed budget and spreads loops over a pool of
 * threads. A reservation is first added to a shared atomic counter and only then allocated;
 * freeing subtracts the same size again. ParallelFor runs small jobs on the calling thread and
 * passes others to the pool, where the caller and its helpers draw item numbers from one atomic
 * counter. The caller returns only when every helper of the job has finished.
 */
#include "ReconSupport.h"

#include "ProcessorCount.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <charconv>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace recon {

namespace {

// Allocation and release must both pass this same alignment.
constexpr std::align_val_t kAlignment{64};

std::atomic<uint64_t> g_held{0};

uint64_t ReadCgroupLimit() {
  // cgroup v2 first, then v1; "max" or an unreadable file means no limit.
  for (const char* path : {"/sys/fs/cgroup/memory.max", "/sys/fs/cgroup/memory/memory.limit_in_bytes"}) {
    std::ifstream in(path);
    std::string text;
    if (!(in >> text)) continue;
    uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole word has to be a number: "max" fails to parse, and 0 is passed over as well.
    if (ec == std::errc() && end == text.data() + text.size() && value > 0) return value;
  }
  return UINT64_MAX;
}

// Takes the smallest of physical memory, the soft process limits and the cgroup limit; a limit
// that is unset or cannot be read does not lower it.
uint64_t ComputeBudget() {
  uint64_t budget = UINT64_MAX;
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGE_SIZE);
  if (pages > 0 && pageSize > 0) budget = static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
  for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    rlimit lim{};
    if (getrlimit(resource, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY)
      budget = std::min<uint64_t>(budget, static_cast<uint64_t>(lim.rlim_cur));
  }
  return std::min(budget, ReadCgroupLimit());
}

}  // namespace

// Worked out at the first call and then fixed, so limits changed later have no effect.
uint64_t MemoryBudget() {
  static const uint64_t budget = ComputeBudget();
  return budget;
}

uint64_t HeldBytes() { return g_held.load(); }

std::string ToDecimal(ByteCount value) {
  if (value == 0) return "0";
  std::string digits;
  // Digits come out lowest first, 120 as "021", and are reversed at the end.
  while (value > 0) {
    digits.push_back(static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  }
  return std::string(digits.rbegin(), digits.rend());
}

bool ReserveBytes(ByteCount bytes, void** out) {
  *out = nullptr;
  // An empty request counts as one byte, matching the minimum that FreeBytes subtracts.
  if (bytes == 0) bytes = 1;
  // Must come before the narrowing to 64 bits, and also keeps the subtraction in the loop from
  // wrapping.
  if (bytes > MemoryBudget()) return false;
  const uint64_t want = static_cast<uint64_t>(bytes);
  uint64_t held = g_held.load();
  do {
    // With a budget of 100 and 30 wanted, more than 70 held is refused. A failed exchange reloads
    // held, so the check is repeated on the new count.
    if (held > MemoryBudget() - want) return false;
  } while (!g_held.compare_exchange_weak(held, held + want));
  void* p = ::operator new(static_cast<size_t>(want), kAlignment, std::nothrow);
  if (!p) {
    g_held -= want;
    return false;
  }
  *out = p;
  return true;
}

// The size must be the one given to ReserveBytes, or the held count drifts.
void FreeBytes(void* p, size_t bytes) {
  ::operator delete(p, kAlignment);
  g_held -= std::max<uint64_t>(bytes, 1);
}

unsigned WorkerCount() {
  if (const char* text = std::getenv("FILTRIX_THREADS")) {
    unsigned value = 0;
    const char* end = text + std::char_traits<char>::length(text);
    auto [ptr, ec] = std::from_chars(text, end, value);
    // Text such as "8x" or "0" is ignored; the cap of 256 applies to this setting only.
    if (ec == std::errc() && ptr == end && value > 0) return std::min(value, 256u);
  }
  return UsableProcessorCount();
}

namespace {

// Worker threads kept for the life of the library: starting threads for every
// pass costs more than the small passes of a small volume take.
class WorkerPool {
 public:
  ~WorkerPool() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      // Set under the mutex, so a worker about to sleep cannot miss it.
      m_stop = true;
    }
    m_wake.notify_all();
    for (auto& t : m_threads) t.join();
  }

  void Run(size_t count, size_t helpers, const std::function<void(size_t)>& fn) {
    // Held until the job ends, so fn must not start another pool job itself: that call would wait
    // for its own outer job.
    std::lock_guard<std::mutex> job(m_jobMutex);  // one job at a time
    std::unique_lock<std::mutex> lock(m_mutex);
    while (m_threads.size() < helpers) {
      try {
        // A new thread blocks on m_mutex until the job is set up, then sees a generation other
        // than 0 and joins in.
        m_threads.emplace_back([this, index = m_threads.size()] { Work(index); });
      } catch (...) {
        break;  // fewer helpers; the caller's own thread still runs every item
      }
    }
    helpers = std::min(helpers, m_threads.size());
    m_fn = &fn;
    m_count = count;
    m_next = 0;
    m_helpers = helpers;
    m_busy = helpers;
    m_error = nullptr;
    ++m_generation;
    lock.unlock();
    m_wake.notify_all();
    Drain();
    lock.lock();
    // fn and the job's fields must stay valid until the last helper has left Drain.
    m_done.wait(lock, [this] { return m_busy == 0; });
    m_fn = nullptr;
    if (m_error) std::rethrow_exception(m_error);
  }

 private:
  void Drain() {
    for (;;) {
      const size_t i = m_next.fetch_add(1);
      if (i >= m_count) return;
      try {
        (*m_fn)(i);
      } catch (...) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_error) m_error = std::current_exception();
        // Stops further items from being handed out; those already running finish, and Run
        // rethrows the first exception.
        m_next = m_count;
      }
    }
  }

  void Work(size_t index) {
    uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
      m_wake.wait(lock, [&] { return m_stop || m_generation != seen; });
      if (m_stop) return;
      seen = m_generation;
      // Threads beyond this job's helpers are not counted in m_busy and must not lower it.
      if (index >= m_helpers) continue;
      lock.unlock();
      Drain();
      lock.lock();
      if (--m_busy == 0) m_done.notify_all();
    }
  }

  std::mutex m_jobMutex;
  std::mutex m_mutex;
  std::condition_variable m_wake, m_done;
  std::vector<std::thread> m_threads;
  const std::function<void(size_t)>* m_fn = nullptr;
  size_t m_count = 0;
  std::atomic<size_t> m_next{0};
  size_t m_helpers = 0;
  size_t m_busy = 0;
  uint64_t m_generation = 0;
  bool m_stop = false;
  std::exception_ptr m_error;
};

}  // namespace

void ParallelFor(size_t count, const std::function<void(size_t)>& fn) {
  if (count == 0) return;
  const size_t threads = std::min<size_t>(WorkerCount(), count);
  if (threads <= 1) {
    for (size_t i = 0; i < count; ++i) fn(i);
    return;
  }
  static WorkerPool pool;
  // A child made by fork() has none of the pool's threads: it works alone.
  static const pid_t owner = getpid();
  if (getpid() != owner) {
    for (size_t i = 0; i < count; ++i) fn(i);
    return;
  }
  // The caller is one of the threads: 8 threads mean 7 helpers.
  pool.Run(count, threads - 1, fn);
}

}  // namespace recon
