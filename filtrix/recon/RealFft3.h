// Three-dimensional real FFT of a cube of edge n (single precision): FFTW for
// the planes, the engine's own column transforms along the first axis.
//
// The cube lives in one block of n * n * (n + 2) floats. The forward
// transform takes n * n dense rows of n real values and leaves the half
// spectrum in the engine's file order: third-axis frequencies 0 .. n/2 - 1
// densely in the block, n/2 in an extra plane of n * n complex values, every
// value of the kernel exp(+2 pi i k x / n). The backward transform works on
// rows padded to n + 2 floats, so that the half spectrum of n * n * (n/2 + 1)
// complex values fits in place. Each runs as passes of transforms split into
// batches fixed by n alone; every batch of a given shape and alignment runs
// the same plan whichever thread takes it, so the result is the same for any
// number of threads. The plans are FFTW's estimates, not measurements, and the
// first axis is not left to FFTW at all, so that the result does not depend on
// timings taken while planning either: the same input gives the same bytes in
// every run.
#pragma once

#include <fftw3.h>

#include <cstddef>
#include <vector>

#include "ColumnFft.h"

namespace recon {

class RealFft3 {
 public:
  RealFft3() = default;
  ~RealFft3();
  RealFft3(const RealFft3&) = delete;
  RealFft3& operator=(const RealFft3&) = delete;

  // Makes the plans for edge n on a block of that size and an extra plane of
  // 2 n^2 floats (both 64-byte aligned), or takes them from the process's
  // plans of that edge: plans are made once per size and kept. Both are left
  // all zero. Returns false when FFTW makes no plan.
  bool Prepare(int n, float* block, float* extra);
  void Release();
  int Edge() const { return m_n; }

  // Dense real rows to the half spectrum in file order (block and extra
  // plane), kernel exp(+2 pi i k x / n), unscaled.
  void Forward(float* block, float* extra) const;
  // Forward in two steps, for a caller that fills the block plane by plane:
  // ForwardPlane on every plane x of the first axis (dense real rows, any
  // thread, any order; each plane touches only its own voxels and its row
  // of the extra plane), then ForwardFirstAxis once. The same bytes as
  // Forward.
  void ForwardPlane(float* block, float* extra, size_t x) const;
  void ForwardFirstAxis(float* block, float* extra) const;
  // Half spectrum to padded real rows, kernel exp(+2 pi i k x / n), unscaled
  // (a forward and a backward transform multiply by n^3). The planes of
  // third-axis frequency 0 and n/2 must be Hermitian.
  void Backward(float* block) const;

 private:
  enum Kind { kPlaneForward, kPlanesBackward, kFirstForward, kFirstBackward, kExtraRow, kKinds };
  struct Batch {
    size_t offset;  // in floats from the block start; for the first axis the first column
    fftwf_plan plan;  // none for the first axis
    size_t count = 0;  // columns of a first-axis batch; rows a plan of a plane takes at once
  };
  bool MakePass(Kind kind, float* block, size_t items, size_t itemFloats, std::vector<Batch>* out);
  fftwf_plan MakePlan(Kind kind, int count, float* at, float* out = nullptr);
  static void Run(Kind kind, const std::vector<Batch>& batches, float* block);
  static void ColumnBatches(size_t columns, std::vector<Batch>* out);

  int m_n = 0;
  std::vector<Batch> m_pass[kKinds];
  ColumnFft m_columns;
};

}  // namespace recon
