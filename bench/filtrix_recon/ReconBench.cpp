// CalcATMF for one projection at N = 128 and 256 (back-smearing, transform and
// writing the ATMF file) beside a bare single-precision FFTW transform of the
// same cube. The CalcATMF runs report "rest_per_fft": the time beyond one bare
// transform, in bare transforms (the target is at most 3).
#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "filtrix/Filtrix.h"

namespace {

// One in-place real-to-complex transform of an n^3 cube, single precision,
// one thread, planned once.
struct BareTransform {
  explicit BareTransform(int n) : floats(static_cast<size_t>(n) * n * (n + 2)) {
    data = fftwf_alloc_real(floats);
    plan = fftwf_plan_dft_r2c_3d(n, n, n, data, reinterpret_cast<fftwf_complex*>(data), FFTW_ESTIMATE);
  }
  ~BareTransform() {
    fftwf_destroy_plan(plan);
    fftwf_free(data);
  }
  void Fill() {
    for (size_t i = 0; i < floats; ++i) data[i] = static_cast<float>(i % 97);
  }
  size_t floats;
  float* data;
  fftwf_plan plan;
};

// Seconds of the bare transform, best of three.
double CachedBareSeconds(int n) {
  static std::map<int, double> seconds;
  auto it = seconds.find(n);
  if (it == seconds.end()) {
    BareTransform t(n);
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
      t.Fill();
      const auto t0 = std::chrono::steady_clock::now();
      fftwf_execute(t.plan);
      best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    it = seconds.emplace(n, best).first;
  }
  return it->second;
}

void BM_BareFftwTransform(benchmark::State& state) {
  BareTransform t(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    t.Fill();
    state.ResumeTiming();
    fftwf_execute(t.plan);
    benchmark::DoNotOptimize(t.data[1]);
    benchmark::ClobberMemory();
  }
}

void BM_CalcATMF(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::string folder = (std::filesystem::temp_directory_path() / "filtrix_recon_bench_XXXXXX").string();
  if (!mkdtemp(folder.data())) {
    state.SkipWithError("no work folder");
    return;
  }
  // Source above the cube, a detector below it that sees every voxel.
  const int W = 2 * n, H = 2 * n;
  const float half = n / 2.0f;
  const float F[3] = {0.37f, -0.21f, 4.0f * n};
  const float C[3] = {-1.2f * n, -1.2f * n, -1.5f * n};
  const float pitch = 2.4f * n / W;
  float geom[15] = {F[0], F[1], F[2],
                    C[0], C[1] + H * pitch, C[2],
                    C[0] + W * pitch, C[1] + H * pitch, C[2],
                    C[0], C[1], C[2],
                    C[0] + W * pitch, C[1], C[2]};
  const int size[3] = {W, H, 1};
  std::vector<uint16_t> image(static_cast<size_t>(W) * H);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint16_t>((i * 2654435761u) >> 20);
  const float extent[3] = {float(n), float(n), float(n)}, origin[3] = {-half, -half, -half};
  const float a1[3] = {1, 0, 0}, a2[3] = {0, 1, 0}, a3[3] = {0, 0, 1};
  if (FartCalcInitialize(folder.c_str()) != 1 || FartCalcSetGeometry(size, geom, nullptr, -1) != 1 ||
      FartCalcSetVolumeSize(n, extent, origin, a1, a2, a3) != 1) {
    state.SkipWithError("engine set-up failed");
    FartCalcFinalize();
    return;
  }
  double total = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const int ok = FartCalcCalcATMF(0, image.data());
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (ok != 1) {
      state.SkipWithError("CalcATMF failed");
      break;
    }
  }
  FartCalcFinalize();
  std::filesystem::remove_all(folder);
  if (state.iterations() == 0) return;
  const double perCall = total / static_cast<double>(state.iterations());
  const double bare = CachedBareSeconds(n);
  state.counters["bare_fft_ms"] = bare * 1e3;
  state.counters["rest_per_fft"] = (perCall - bare) / bare;
}

}  // namespace

BENCHMARK(BM_BareFftwTransform)->Arg(128)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CalcATMF)->Arg(128)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
