// Three-dimensional real FFT of a cube of edge n over FFTW (single precision).
//
// The cube lives in one block of n * n * (n + 2) floats: n * n rows of n real
// values, each row padded by two floats, so that the half spectrum of
// n * n * (n/2 + 1) complex values fits in place. The transform runs as three
// passes of one-dimensional transforms (along the rows, then the second axis,
// then the first), each split into batches fixed by n alone; every batch of a
// given shape and alignment runs the same plan whichever thread takes it, so
// the result is the same for any number of threads.
#pragma once

#include <fftw3.h>

#include <cstddef>
#include <vector>

namespace recon {

class RealFft3 {
 public:
  RealFft3() = default;
  ~RealFft3();
  RealFft3(const RealFft3&) = delete;
  RealFft3& operator=(const RealFft3&) = delete;

  // Makes the plans for edge n on a block of that size (64-byte aligned), or
  // takes them from the process's plans of that edge: plans are measured once
  // per size and kept. The block is left all zero. Returns false when FFTW
  // makes no plan.
  bool Prepare(int n, float* block);
  void Release();
  int Edge() const { return m_n; }

  // Padded real rows to half spectrum, kernel exp(-2 pi i k x / n), unscaled.
  void Forward(float* block) const;
  // Half spectrum to padded real rows, kernel exp(+2 pi i k x / n), unscaled
  // (a forward and a backward transform multiply by n^3). The planes of
  // third-axis frequency 0 and n/2 must be Hermitian.
  void Backward(float* block) const;

 private:
  enum Kind { kPlanesForward, kPlanesBackward, kFirstForward, kFirstBackward };
  struct Batch {
    size_t offset;  // in floats from the block start
    fftwf_plan plan;
  };
  bool MakePass(Kind kind, float* block, size_t items, size_t itemFloats, std::vector<Batch>* out);
  fftwf_plan MakePlan(Kind kind, int count, float* at);
  static void Run(Kind kind, const std::vector<Batch>& batches, float* block);

  int m_n = 0;
  std::vector<Batch> m_pass[4];
};

}  // namespace recon
