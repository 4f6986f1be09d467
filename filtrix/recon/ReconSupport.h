// Helpers of the reconstruction engine: memory accounting against what the
// machine can hold, aligned blocks, and a small fork-join pool whose results
// never depend on the number of threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace recon {

using ByteCount = unsigned __int128;

// Bytes the engine's arrays may hold together: the smallest of physical memory,
// the address-space and data limits of the process and the memory limit of its
// control group.
uint64_t MemoryBudget();

// Decimal text of a byte count (counts above 2^64 appear for absurd sizes).
std::string ToDecimal(ByteCount value);

// One aligned array of trivially copyable elements whose bytes count against
// the budget while it is held. Allocate refuses (returns false) a size that
// would take the engine's total beyond the budget, instead of letting the
// system overcommit and fail later.
template <class T>
class Block {
 public:
  Block() = default;
  ~Block() { Release(); }
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;

  bool Allocate(ByteCount count) {
    Release();
    void* p = nullptr;
    if (!Reserve(count * sizeof(T), &p)) return false;
    m_data = static_cast<T*>(p);
    m_count = static_cast<size_t>(count);
    return true;
  }
  void Release() {
    if (m_data) Free(m_data, m_count * sizeof(T));
    m_data = nullptr;
    m_count = 0;
  }
  T* data() { return m_data; }
  const T* data() const { return m_data; }
  size_t size() const { return m_count; }
  bool empty() const { return m_data == nullptr; }
  T& operator[](size_t i) { return m_data[i]; }
  const T& operator[](size_t i) const { return m_data[i]; }

 private:
  static bool Reserve(ByteCount bytes, void** out);
  static void Free(void* p, size_t bytes);
  T* m_data = nullptr;
  size_t m_count = 0;
};

// Raw reservation shared by all element types.
bool ReserveBytes(ByteCount bytes, void** out);
void FreeBytes(void* p, size_t bytes);
// Bytes currently held by engine arrays.
uint64_t HeldBytes();

template <class T>
bool Block<T>::Reserve(ByteCount bytes, void** out) { return ReserveBytes(bytes, out); }
template <class T>
void Block<T>::Free(void* p, size_t bytes) { FreeBytes(p, bytes); }

// Number of worker threads: FILTRIX_THREADS when set to a positive number,
// otherwise the number of processors.
unsigned WorkerCount();

// Calls fn(i) for every i in [0, count) on up to WorkerCount() threads. Callers
// split their work into items whose results do not depend on which thread runs
// them, so one thread and many give identical results. An exception thrown by
// an item is rethrown here after all threads have stopped.
void ParallelFor(size_t count, const std::function<void(size_t)>& fn);

}  // namespace recon
