#include "ReconSupport.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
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
    if (ec == std::errc() && end == text.data() + text.size() && value > 0) return value;
  }
  return UINT64_MAX;
}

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

uint64_t MemoryBudget() {
  static const uint64_t budget = ComputeBudget();
  return budget;
}

uint64_t HeldBytes() { return g_held.load(); }

std::string ToDecimal(ByteCount value) {
  if (value == 0) return "0";
  std::string digits;
  while (value > 0) {
    digits.push_back(static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  }
  return std::string(digits.rbegin(), digits.rend());
}

bool ReserveBytes(ByteCount bytes, void** out) {
  *out = nullptr;
  if (bytes == 0) bytes = 1;
  if (bytes > MemoryBudget()) return false;
  const uint64_t want = static_cast<uint64_t>(bytes);
  uint64_t held = g_held.load();
  do {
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

void FreeBytes(void* p, size_t bytes) {
  ::operator delete(p, kAlignment);
  g_held -= std::max<uint64_t>(bytes, 1);
}

unsigned WorkerCount() {
  if (const char* text = std::getenv("FILTRIX_THREADS")) {
    unsigned value = 0;
    const char* end = text + std::char_traits<char>::length(text);
    auto [ptr, ec] = std::from_chars(text, end, value);
    if (ec == std::errc() && ptr == end && value > 0) return std::min(value, 256u);
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

void ParallelFor(size_t count, const std::function<void(size_t)>& fn) {
  if (count == 0) return;
  const size_t threads = std::min<size_t>(WorkerCount(), count);
  if (threads <= 1) {
    for (size_t i = 0; i < count; ++i) fn(i);
    return;
  }
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  std::exception_ptr error;
  std::mutex errorMutex;
  auto work = [&] {
    for (;;) {
      if (failed.load()) return;
      const size_t i = next.fetch_add(1);
      if (i >= count) return;
      try {
        fn(i);
      } catch (...) {
        std::lock_guard<std::mutex> lock(errorMutex);
        if (!error) error = std::current_exception();
        failed = true;
      }
    }
  };
  std::vector<std::thread> pool;
  pool.reserve(threads - 1);
  try {
    for (size_t t = 1; t < threads; ++t) pool.emplace_back(work);
  } catch (...) {
    // Fewer threads than asked for: the items still all run.
  }
  work();
  for (auto& th : pool) th.join();
  if (error) std::rethrow_exception(error);
}

}  // namespace recon
