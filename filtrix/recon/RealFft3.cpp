#include "RealFft3.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <mutex>

#include "ReconSupport.h"

namespace recon {

namespace {

// FFTW's planner is not thread-safe; every plan is made under this lock.
std::mutex& PlannerMutex() {
  static std::mutex m;
  return m;
}

constexpr size_t kBatchesPerPass = 64;

// The engine runs its batches on its own threads; FFTW's planner takes the
// number of threads of its plans from a setting of the whole process, which a
// host (or another library) that uses FFTW's threads may have raised. Every
// plan of the engine is made for one thread, and the setting given back
// afterwards. The setting can only be above 1 when FFTW's threads library is
// loaded and started, so its functions are looked up, not linked.
class OneThreadPlanning {
 public:
  OneThreadPlanning() {
    using Get = int (*)();
    auto get = reinterpret_cast<Get>(dlsym(RTLD_DEFAULT, "fftwf_planner_nthreads"));
    m_set = reinterpret_cast<Set>(dlsym(RTLD_DEFAULT, "fftwf_plan_with_nthreads"));
    m_saved = get && m_set ? get() : 1;
    if (m_saved > 1) m_set(1);
  }
  ~OneThreadPlanning() {
    if (m_saved > 1) m_set(m_saved);
  }
  OneThreadPlanning(const OneThreadPlanning&) = delete;
  OneThreadPlanning& operator=(const OneThreadPlanning&) = delete;

 private:
  using Set = void (*)(int);
  Set m_set = nullptr;
  int m_saved = 1;
};

// Plans are made once per shape (edge, kind, batch size, alignment) and
// kept for the life of the process: a new engine, or a volume of a size seen
// before, plans nothing. Every batch of one shape runs the same plan whichever
// thread takes it, so results do not depend on the number of threads.
struct CachedPlan {
  int n, kind, count, alignment;
  fftwf_plan plan;
};

std::vector<CachedPlan>& PlanCache() {
  static auto* cache = new std::vector<CachedPlan>;  // never freed: plans may run until exit
  return *cache;
}

// Complex values a row of the scratch plane takes: n/2 + 1, rounded up to a
// multiple of eight so that every row starts 64-byte aligned, as the plan of
// one row was made for.
size_t ScratchRow(size_t n) { return (n / 2 + 1 + 7) / 8 * 8; }

// From this edge on, the rows of a plane are transformed one by one with a
// plan of one row (FFTW's estimate for a whole plane's rows at once is far
// slower); every row of the volume then starts 64-byte aligned.
constexpr size_t kRowByRow = 16;

// A scratch plane of n rows for the calling thread, 64-byte aligned as the
// plans were made for; kept for the thread's life.
float* ScratchPlane(size_t n) {
  thread_local std::vector<float> raw;
  const size_t floats = n * ScratchRow(n) * 2 + 16;
  if (raw.size() < floats) raw.resize(floats);
  const auto address = reinterpret_cast<uintptr_t>(raw.data());
  return raw.data() + ((64 - address % 64) % 64) / sizeof(float);
}

}  // namespace

RealFft3::~RealFft3() { Release(); }

void RealFft3::Release() {
  for (auto& pass : m_pass) pass.clear();
  m_n = 0;
}

fftwf_plan RealFft3::MakePlan(Kind kind, int count, float* at, float* out) {
  const int alignment = fftwf_alignment_of(at);
  const int n = m_n;
  std::lock_guard<std::mutex> lock(PlannerMutex());
  for (const auto& key : PlanCache())
    if (key.n == n && key.kind == kind && key.count == count && key.alignment == alignment) return key.plan;
  const OneThreadPlanning oneThread;
  const int h = n / 2 + 1;
  auto* c = reinterpret_cast<fftwf_complex*>(at);
  // Estimated plans: measured ones are faster, but FFTW picks them by timing
  // its candidates, so separate runs could pick other algorithms and give
  // other last bits for the same input.
  const unsigned flags = FFTW_ESTIMATE;
  fftwf_plan plan = nullptr;
  switch (kind) {
    case kPlaneForward: {
      // The rows of one dense plane of the first axis along the third axis,
      // into a scratch plane of n rows of n/2 + 1 complex values (64-byte aligned).
      const int row = static_cast<int>(ScratchRow(static_cast<size_t>(n)));
      plan = fftwf_plan_many_dft_r2c(1, &n, count, at, nullptr, 1, n, reinterpret_cast<fftwf_complex*>(out), nullptr, 1,
                                     row, flags | FFTW_DESTROY_INPUT);
      break;
    }
    case kExtraRow: {
      // One row of the extra plane along the second axis, kernel exp(+).
      plan = fftwf_plan_dft_1d(n, c, c, FFTW_BACKWARD, flags);
      break;
    }
    case kPlanesBackward: {
      const int dims[2] = {n, n}, in[2] = {n, h}, out[2] = {n, n + 2};
      plan = fftwf_plan_many_dft_c2r(2, dims, count, c, in, 1, n * h, at, out, 1, n * (n + 2), flags);
      break;
    }
    case kFirstForward:
    case kFirstBackward:
    case kKinds: break;
  }
  if (plan) PlanCache().push_back({n, kind, count, alignment, plan});
  return plan;
}

bool RealFft3::MakePass(Kind kind, float* block, size_t items, size_t itemFloats, std::vector<Batch>* out) {
  const size_t per = (items + kBatchesPerPass - 1) / kBatchesPerPass;
  for (size_t first = 0; first < items; first += per) {
    const size_t count = std::min(per, items - first);
    const size_t offset = first * itemFloats;
    fftwf_plan plan = MakePlan(kind, static_cast<int>(count), block + offset);
    if (!plan) return false;
    out->push_back({offset, plan});
  }
  return true;
}

bool RealFft3::Prepare(int n, float* block, float* extra) {
  Release();
  m_n = n;
  const size_t nn = static_cast<size_t>(n);
  const size_t h = nn / 2 + 1;
  bool ok = true;
  {
    // One plan per plane alignment; the planes are transformed one by one
    // into a scratch plane of the thread that takes them.
    float* scratch = ScratchPlane(nn);
    for (size_t x = 0; x < nn && ok; ++x) {
      const size_t offset = x * nn * nn;
      const size_t rows = nn >= kRowByRow ? 1 : nn;
      fftwf_plan plan = MakePlan(kPlaneForward, static_cast<int>(rows), block + offset, scratch);
      ok = plan != nullptr;
      if (ok) m_pass[kPlaneForward].push_back({offset, plan, rows});
    }
    for (size_t x = 0; x < nn && ok; ++x) {
      const size_t offset = x * nn * 2;
      fftwf_plan plan = MakePlan(kExtraRow, 1, extra + offset);
      ok = plan != nullptr;
      if (ok) m_pass[kExtraRow].push_back({offset, plan});
    }
  }
  ok = ok && MakePass(kPlanesBackward, block, nn, nn * (nn + 2), &m_pass[kPlanesBackward]);
  // The first axis: the dense half spectrum's columns (third-axis
  // frequencies below n/2), and the padded one's for the backward transform.
  m_columns.Prepare(nn);
  ColumnBatches(nn * (nn / 2), &m_pass[kFirstForward]);
  ColumnBatches(nn * h, &m_pass[kFirstBackward]);
  // Both are handed back cleared, whatever planning did with them.
  std::fill(block, block + nn * nn * (nn + 2), 0.0f);
  std::fill(extra, extra + 2 * nn * nn, 0.0f);
  if (!ok) Release();
  return ok;
}

void RealFft3::Run(Kind kind, const std::vector<Batch>& batches, float* block) {
  ParallelFor(batches.size(), [&](size_t i) {
    float* at = block + batches[i].offset;
    auto* c = reinterpret_cast<fftwf_complex*>(at);
    switch (kind) {
      case kPlanesBackward: fftwf_execute_dft_c2r(batches[i].plan, c, at); break;
      default: fftwf_execute_dft(batches[i].plan, c, c); break;
    }
  });
}

void RealFft3::ForwardPlane(float* block, float* extra, size_t x) const {
  const size_t n = static_cast<size_t>(m_n), half = n / 2;
  const Batch& pass = m_pass[kPlaneForward][x];
  float* const scratch = ScratchPlane(n);
  float* const plane = block + pass.offset;
  const size_t rows = pass.count;
  for (size_t y = 0; y < n; y += rows)
    fftwf_execute_dft_r2c(pass.plan, plane + y * n, reinterpret_cast<fftwf_complex*>(scratch + y * ScratchRow(n) * 2));
  // Back over the plane's own voxels: frequencies below n/2 of each row,
  // frequency n/2 into the extra plane; conjugated, which for real data
  // turns the kernel exp(-) into exp(+).
  for (size_t y = 0; y < n; ++y) {
    const float* src = scratch + y * ScratchRow(n) * 2;
    float* dst = plane + y * n;
    for (size_t k = 0; k < n; k += 2) {
      dst[k] = src[k];
      dst[k + 1] = -src[k + 1];
    }
    float* e = extra + (x * n + y) * 2;
    e[0] = src[n];
    e[1] = -src[n + 1];
  }
  // Then along the second axis: the plane's columns of each frequency, and
  // the plane's row of the extra plane.
  m_columns.Run(plane, half, 0, half);
  auto* row = reinterpret_cast<fftwf_complex*>(extra + m_pass[kExtraRow][x].offset);
  fftwf_execute_dft(m_pass[kExtraRow][x].plan, row, row);
}

void RealFft3::ForwardFirstAxis(float* block, float* extra) const {
  const size_t n = static_cast<size_t>(m_n);
  const auto& first = m_pass[kFirstForward];
  // The extra plane (n rows of n complex values along the first axis) is one
  // more item of the first-axis pass.
  ParallelFor(first.size() + 1, [&](size_t i) {
    if (i == first.size())
      m_columns.Run(extra, n, 0, n);
    else
      m_columns.Run(block, n * (n / 2), first[i].offset, first[i].count);
  });
}

void RealFft3::Forward(float* block, float* extra) const {
  ParallelFor(m_pass[kPlaneForward].size(), [&](size_t x) { ForwardPlane(block, extra, x); });
  ForwardFirstAxis(block, extra);
}

void RealFft3::Backward(float* block) const {
  const size_t n = static_cast<size_t>(m_n);
  const auto& first = m_pass[kFirstBackward];
  ParallelFor(first.size(), [&](size_t i) {
    m_columns.Run(block, n * (n / 2 + 1), first[i].offset, first[i].count);
  });
  Run(kPlanesBackward, m_pass[kPlanesBackward], block);
}

void RealFft3::ColumnBatches(size_t columns, std::vector<Batch>* out) {
  // Whole groups of eight columns per batch, as the column transform takes them.
  const size_t groups = (columns + 7) / 8;
  const size_t per = 8 * ((groups + kBatchesPerPass - 1) / kBatchesPerPass);
  for (size_t first = 0; first < columns; first += per) out->push_back({first, nullptr, std::min(per, columns - first)});
}

}  // namespace recon
