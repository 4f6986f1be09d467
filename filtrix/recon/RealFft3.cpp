#include "RealFft3.h"

#include <dlfcn.h>

#include <algorithm>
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

// Plans are measured once per shape (edge, kind, batch size, alignment) and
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

}  // namespace

RealFft3::~RealFft3() { Release(); }

void RealFft3::Release() {
  for (auto& pass : m_pass) pass.clear();
  m_n = 0;
}

fftwf_plan RealFft3::MakePlan(Kind kind, int count, float* at) {
  const int alignment = fftwf_alignment_of(at);
  const int n = m_n;
  std::lock_guard<std::mutex> lock(PlannerMutex());
  for (const auto& key : PlanCache())
    if (key.n == n && key.kind == kind && key.count == count && key.alignment == alignment) return key.plan;
  const OneThreadPlanning oneThread;
  const int h = n / 2 + 1;
  auto* c = reinterpret_cast<fftwf_complex*>(at);
  // Measured plans: FFTW times its candidates on the block itself, which
  // Prepare clears again afterwards.
  const unsigned flags = FFTW_MEASURE;
  fftwf_plan plan = nullptr;
  switch (kind) {
    case kPlanesForward: {
      // A two-dimensional transform of each of `count` planes of the first axis.
      const int dims[2] = {n, n}, in[2] = {n, n + 2}, out[2] = {n, h};
      plan = fftwf_plan_many_dft_r2c(2, dims, count, at, in, 1, n * (n + 2), c, out, 1, n * h, flags);
      break;
    }
    case kPlanesBackward: {
      const int dims[2] = {n, n}, in[2] = {n, h}, out[2] = {n, n + 2};
      plan = fftwf_plan_many_dft_c2r(2, dims, count, c, in, 1, n * h, at, out, 1, n * (n + 2), flags);
      break;
    }
    case kFirstForward:
    case kFirstBackward: {
      // Along the first axis for `count` neighbouring (second, third) columns.
      fftwf_iodim dim{n, n * h, n * h};
      fftwf_iodim many{count, 1, 1};
      plan = fftwf_plan_guru_dft(1, &dim, 1, &many, c, c, kind == kFirstForward ? FFTW_FORWARD : FFTW_BACKWARD, flags);
      break;
    }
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

bool RealFft3::Prepare(int n, float* block) {
  Release();
  m_n = n;
  const size_t nn = static_cast<size_t>(n);
  const size_t h = nn / 2 + 1;
  const bool ok = MakePass(kPlanesForward, block, nn, nn * (nn + 2), &m_pass[kPlanesForward]) &&
                  MakePass(kPlanesBackward, block, nn, nn * (nn + 2), &m_pass[kPlanesBackward]) &&
                  MakePass(kFirstForward, block, nn * h, 2, &m_pass[kFirstForward]) &&
                  MakePass(kFirstBackward, block, nn * h, 2, &m_pass[kFirstBackward]);
  // Measuring wrote into the block: it is handed back cleared.
  std::fill(block, block + nn * nn * (nn + 2), 0.0f);
  if (!ok) Release();
  return ok;
}

void RealFft3::Run(Kind kind, const std::vector<Batch>& batches, float* block) {
  ParallelFor(batches.size(), [&](size_t i) {
    float* at = block + batches[i].offset;
    auto* c = reinterpret_cast<fftwf_complex*>(at);
    switch (kind) {
      case kPlanesForward: fftwf_execute_dft_r2c(batches[i].plan, at, c); break;
      case kPlanesBackward: fftwf_execute_dft_c2r(batches[i].plan, c, at); break;
      default: fftwf_execute_dft(batches[i].plan, c, c); break;
    }
  });
}

void RealFft3::Forward(float* block) const {
  Run(kPlanesForward, m_pass[kPlanesForward], block);
  Run(kFirstForward, m_pass[kFirstForward], block);
}

void RealFft3::Backward(float* block) const {
  Run(kFirstBackward, m_pass[kFirstBackward], block);
  Run(kPlanesBackward, m_pass[kPlanesBackward], block);
}

}  // namespace recon
