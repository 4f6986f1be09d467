// Complex transforms of length n (a power of two) along a strided axis, for
// many neighbouring columns at once: the engine's own code, so that its
// results never depend on which algorithm a planner picked.
//
// Column c's element j is the complex value (two floats) at complex index
// c + j * stride from the data start. The kernel is exp(+2 pi i k j / n), no
// scaling. Every column goes through the same operations wherever it lies in
// a batch, so results are the same however the columns are split.
#pragma once

#include <cstddef>
#include <vector>

namespace recon {

class ColumnFft {
 public:
  void Prepare(size_t n);
  size_t Length() const { return m_n; }
  // Columns first .. first + count - 1.
  void Run(float* data, size_t stride, size_t first, size_t count) const;

 private:
  size_t m_n = 0;
  std::vector<float> m_twiddles;   // exp(+2 pi i k / n), k < n / 2, as float pairs
  std::vector<unsigned> m_reverse;  // bit-reversed order of 0 .. n - 1
};

}  // namespace recon
