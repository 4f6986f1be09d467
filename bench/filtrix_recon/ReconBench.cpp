// CalcATMF for one projection (back-smearing, transform and writing the ATMF
// file) at N = 64, 128 and 256, beside a tuned single-precision FFTW
// transform of the same cube: one in-place real-to-complex plan made once
// with FFTW_PATIENT (FFTW's most thorough planning short of trying every
// algorithm: its plans run faster than FFTW_MEASURE's at these edges). Both
// sides run on one thread and then on all threads
// (FFTW's own threads for the baseline). The engine's job also writes the
// spectrum to a file: a second baseline does the same transform and writes
// the same number of bytes with one write() over the file of the previous
// repetition, as the engine does. Planning is timed apart on both sides: the
// baseline's plan, and the engine's first set-up of an edge (which makes its
// plans; later engines of that edge take them from the process's cache).
// The targets hold for one source position per projection; rows with a
// source per detector column (whose walk follows the column of every hit,
// one voxel after the other) are shown beside them without a target.
#include "coretal/ProcessorCount.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <fftw3.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "../support/BenchReport.h"
#include "filtrix/Filtrix.h"

namespace {

int AllThreads() { return static_cast<int>(UsableProcessorCount()); }

// One in-place real-to-complex transform of an n^3 cube, planned once with
// FFTW_PATIENT on the given number of threads.
struct TunedTransform {
  TunedTransform(int n, int threads) : floats(static_cast<size_t>(n) * n * (n + 2)), source(floats) {
    for (size_t i = 0; i < floats; ++i) source[i] = static_cast<float>(i % 97);
    data = fftwf_alloc_real(floats);
    fftwf_plan_with_nthreads(threads);
    const auto t0 = std::chrono::steady_clock::now();
    plan = fftwf_plan_dft_r2c_3d(n, n, n, data, reinterpret_cast<fftwf_complex*>(data), FFTW_PATIENT);
    planSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  ~TunedTransform() {
    fftwf_destroy_plan(plan);
    fftwf_free(data);
  }
  size_t floats;
  std::vector<float> source;
  float* data;
  fftwf_plan plan;
  double planSeconds = 0;
};

std::map<std::string, double> g_firstSetUp;  // "n" -> seconds of the first engine set-up of edge n (plans)
std::map<std::string, double> g_basePlan;    // "n/threads" -> seconds of the baseline's plan

// Floats of one ATMF file: the block and the extra plane.
size_t FileBytes(int n) { return (static_cast<size_t>(n) * n * n + 2 * static_cast<size_t>(n) * n) * sizeof(float); }

void TunedFft(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0)), threads = static_cast<int>(state.range(1));
  TunedTransform t(n, threads);
  // Later repetitions find FFTW's wisdom of the first: only the first plan counts.
  g_basePlan.emplace(std::to_string(n) + "/" + std::to_string(threads), t.planSeconds);
  for (auto _ : state) {
    std::memcpy(t.data, t.source.data(), t.floats * sizeof(float));
    const auto t0 = std::chrono::steady_clock::now();
    fftwf_execute(t.plan);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    benchmark::DoNotOptimize(t.data[1]);
    benchmark::ClobberMemory();
  }
  state.counters["plan_ms"] = t.planSeconds * 1e3;
}

// The tuned transform, then the spectrum's bytes written with one write()
// over the file of the previous repetition.
void TunedFftAndWrite(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0)), threads = static_cast<int>(state.range(1));
  TunedTransform t(n, threads);
  qlbench::TempFolder folder;
  const std::string path = folder.File("spectrum.raw");
  const size_t bytes = FileBytes(n);
  auto once = [&] {
    fftwf_execute(t.plan);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    const bool ok = fd >= 0 && ::write(fd, t.data, bytes) == static_cast<ssize_t>(bytes);
    if (fd >= 0) ::close(fd);
    return ok;
  };
  // As on the engine's side, the first write creates the file and is not timed.
  std::memcpy(t.data, t.source.data(), t.floats * sizeof(float));
  if (!once()) {
    state.SkipWithError("write failed");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(t.data, t.source.data(), t.floats * sizeof(float));
    state.ResumeTiming();
    if (!once()) {
      state.SkipWithError("write failed");
      break;
    }
  }
}

// The engine on a cube of edge n seen by one projection, in a private work
// folder; the first call (which plans) is timed apart.
struct Engine {
  // columnFoci: every detector column has a source position of its own, so
  // the walk follows the column of each hit instead of one fixed source.
  Engine(int n, bool columnFoci) : W(2 * n), H(2 * n), image(static_cast<size_t>(W) * H) {
    const float half = n / 2.0f;
    const float F[3] = {0.37f, -0.21f, 4.0f * n};
    const float C[3] = {-1.2f * n, -1.2f * n, -1.5f * n};
    const float pitch = 2.4f * n / W;
    const float geom[15] = {F[0], F[1], F[2],
                            C[0], C[1] + H * pitch, C[2],
                            C[0] + W * pitch, C[1] + H * pitch, C[2],
                            C[0], C[1], C[2],
                            C[0] + W * pitch, C[1], C[2]};
    const int size[3] = {W, H, 1};
    std::vector<float> foci;
    for (int c = 0; c < W; ++c) {
      const float shift = 0.004f * c;
      for (float f : {F[0] + shift, F[1] - 0.5f * shift, F[2] + shift}) foci.push_back(f);
    }
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint16_t>((i * 2654435761u) >> 20);
    const float extent[3] = {float(n), float(n), float(n)}, origin[3] = {-half, -half, -half};
    const float a1[3] = {1, 0, 0}, a2[3] = {0, 1, 0}, a3[3] = {0, 0, 1};
    const auto t0 = std::chrono::steady_clock::now();
    ok = folder.Valid() && FartCalcInitialize(folder.Path().c_str()) == 1 &&
         FartCalcSetGeometry(size, geom, columnFoci ? foci.data() : nullptr, -1) == 1 &&
         FartCalcSetVolumeSize(n, extent, origin, a1, a2, a3) == 1;
    setUpSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  ~Engine() { FartCalcFinalize(); }
  double setUpSeconds = 0;
  qlbench::TempFolder folder;
  int W, H;
  std::vector<uint16_t> image;
  bool ok = false;
};

void RunCalcATMF(benchmark::State& state, bool columnFoci) {
  const int n = static_cast<int>(state.range(0)), threads = static_cast<int>(state.range(1));
  setenv("FILTRIX_THREADS", std::to_string(threads).c_str(), 1);
  Engine engine(n, columnFoci);
  if (!engine.ok) {
    state.SkipWithError("engine set-up failed");
    return;
  }
  if (!g_firstSetUp.count(std::to_string(n))) g_firstSetUp[std::to_string(n)] = engine.setUpSeconds;
  // The first call of an engine creates its file; the timed calls write over it.
  if (FartCalcCalcATMF(0, engine.image.data()) != 1) {
    state.SkipWithError("CalcATMF failed");
    return;
  }
  for (auto _ : state) {
    if (FartCalcCalcATMF(0, engine.image.data()) != 1) {
      state.SkipWithError("CalcATMF failed");
      break;
    }
  }
}

void CalcATMF(benchmark::State& state) { RunCalcATMF(state, false); }
void CalcATMFColumnFoci(benchmark::State& state) { RunCalcATMF(state, true); }

void Sizes(benchmark::internal::Benchmark* b) {
  for (int threads : {1, AllThreads()})
    for (int n : {64, 128, 256}) {
      b->Args({n, threads});
      if (AllThreads() == 1) break;
    }
}

}  // namespace

BENCHMARK(TunedFft)->Apply(Sizes)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(TunedFftAndWrite)->Apply(Sizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CalcATMF)->Apply(Sizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CalcATMFColumnFoci)->Apply(Sizes)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  fftwf_init_threads();
  qlbench::Initialize(&argc, argv);
  qlbench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::vector<qlbench::Row> rows;
  std::vector<int> threadCounts = {1};
  if (AllThreads() > 1) threadCounts.push_back(AllThreads());
  for (int threads : threadCounts)
    for (int n : {64, 128, 256}) {
      const std::string args = std::to_string(n) + "/" + std::to_string(threads);
      const std::string label = "CalcATMF N=" + std::to_string(n) + ", " + std::to_string(threads) +
                                (threads == 1 ? " thread" : " threads");
      rows.push_back({label + " vs tuned FFTW", reporter.Median("CalcATMF/" + args),
                      reporter.Median("TunedFft/" + args), 3.0});
      rows.push_back({label + " vs tuned FFTW and a write of the same bytes", reporter.Median("CalcATMF/" + args),
                      reporter.Median("TunedFftAndWrite/" + args), 0});
      rows.push_back({label + ", a source per detector column, vs tuned FFTW",
                      reporter.Median("CalcATMFColumnFoci/" + args), reporter.Median("TunedFft/" + args), 0});
    }
  // Planning happens once per edge in the process, whatever the threads.
  for (int n : {64, 128, 256}) {
    const std::string key = std::to_string(n);
    const std::string base = key + "/1";
    if (g_firstSetUp.count(key) && g_basePlan.count(base))
      rows.push_back({"CalcATMF N=" + key + ", first set-up (makes the plans) vs the baseline's plan, 1 thread",
                      g_firstSetUp[key], g_basePlan[base], 0});
  }
  qlbench::Summarize(rows);
  benchmark::Shutdown();
  fftwf_cleanup_threads();
  return 0;
}
