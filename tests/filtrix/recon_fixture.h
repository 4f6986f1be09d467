// Helpers of the reconstruction tests: a private work folder with the engine
// initialised on it, the last error as strings, detector geometry records and
// the cone-beam walk of the back-smearing written out independently.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "filtrix/Filtrix.h"

namespace recon_test {

struct LastError {
  std::string message, function, details;
  int type;
};

inline LastError ReadLastError() {
  char buffer[1100];
  LastError e;
  e.message = FartCalcGetLastErrorMsg(buffer, 1024) ? std::string(buffer) : std::string();
  e.function = FartCalcGetLastErrorFunc(buffer, 1024) ? std::string(buffer) : std::string();
  e.details = FartCalcGetLastErrorDetails(buffer, 1024) ? std::string(buffer) : std::string();
  e.type = FartCalcGetLastErrorType();
  return e;
}

#define EXPECT_LAST_ERROR(msg, func, det, typ)     \
  do {                                             \
    const auto e_ = ::recon_test::ReadLastError(); \
    EXPECT_EQ(e_.message, msg);                    \
    EXPECT_EQ(e_.function, func);                  \
    EXPECT_EQ(e_.details, det);                    \
    EXPECT_EQ(e_.type, typ);                       \
  } while (0)

using Vec3 = std::array<double, 3>;

// One projection's record: focus F, detector corners A, B, C, D for a detector
// with origin C, unit column direction u, unit row direction v, W x H pixels of
// pw x ph.
inline void AppendRecord(std::vector<float>& geom, Vec3 F, Vec3 C, Vec3 u, Vec3 v, int W, int H, double pw,
                         double ph) {
  Vec3 A, B, D;
  for (int c = 0; c < 3; ++c) {
    A[c] = C[c] + H * ph * v[c];
    D[c] = C[c] + W * pw * u[c];
    B[c] = D[c] + H * ph * v[c];
  }
  for (const Vec3& p : {F, A, B, C, D})
    for (double x : p) geom.push_back(static_cast<float>(x));
}

// Test base: a fresh work folder and an initialised engine for each test.
class ReconTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "recon_test_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    unsetenv("FILTRIX_THREADS");
  }
  void TearDown() override {
    FartCalcFinalize();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
    unsetenv("FILTRIX_THREADS");
  }
  void WriteOptions(const std::string& text) { std::ofstream(folder_ + "/recooptions.txt") << text; }
  bool Init() { return FartCalcInitialize(folder_.c_str()) == 1; }
  std::string File(const std::string& name) const { return folder_ + "/" + name; }
  std::vector<float> ReadFloats(const std::string& name) const {
    std::ifstream in(File(name), std::ios::binary);
    in.seekg(0, std::ios::end);
    std::vector<float> out(static_cast<size_t>(in.tellg()) / 4);
    in.seekg(0);
    in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size() * 4));
    return out;
  }
  std::string folder_;
};

// Volume grid of edge N and extent E per axis, centred on the origin, unit axes.
struct Grid {
  int n;
  double extent;
  std::array<float, 3> Extent() const { return {float(extent), float(extent), float(extent)}; }
  std::array<float, 3> Origin() const { return {float(-extent / 2), float(-extent / 2), float(-extent / 2)}; }
  bool Set() const {
    const auto e = Extent(), o = Origin();
    const float a1[3] = {1, 0, 0}, a2[3] = {0, 1, 0}, a3[3] = {0, 0, 1};
    return FartCalcSetVolumeSize(n, e.data(), o.data(), a1, a2, a3) == 1;
  }
  // Centre of voxel (x, y, z) as the engine stores it.
  std::array<float, 3> Centre(int x, int y, int z) const {
    const double p = extent * (1.0 / n);
    const auto o = Origin();
    return {float(o[0] + (x * p + 0.5 * p)), float(o[1] + (y * p + 0.5 * p)), float(o[2] + (z * p + 0.5 * p))};
  }
};

// The back-smearing walk of one projection, written from the geometry's
// definition: voxel values s * 0.001 of the pixel each voxel centre projects
// to from the current source position, which moves to the column focus of
// each hit. `closest` receives the smallest distance, in pixels, of a ray's
// detector coordinate from a pixel border, so callers can tell the walk is
// not decided by rounding.
inline std::vector<double> SmearByHand(const Grid& grid, const std::vector<float>& geom, const std::vector<float>& foci,
                                       int W, int H, int a, const std::vector<uint16_t>& image, double* closest) {
  const float* g = &geom[static_cast<size_t>(a) * 15];
  auto vec = [](const float* p) { return Vec3{p[0], p[1], p[2]}; };
  const Vec3 A = vec(g + 3), B = vec(g + 6), C = vec(g + 9), D = vec(g + 12);
  auto sub = [](Vec3 p, Vec3 q) { return Vec3{p[0] - q[0], p[1] - q[1], p[2] - q[2]}; };
  auto len = [](Vec3 p) { return std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]); };
  auto triple = [](Vec3 p, Vec3 q, Vec3 r) {
    return p[0] * (q[1] * r[2] - q[2] * r[1]) + p[1] * (q[2] * r[0] - q[0] * r[2]) + p[2] * (q[0] * r[1] - q[1] * r[0]);
  };
  const double pw = (len(sub(A, B)) + len(sub(C, D))) / (W * 2.0);
  const double ph = (len(sub(A, C)) + len(sub(B, D))) / (2.0 * H);
  Vec3 u = sub(D, C), v = sub(A, C);
  const double lu = len(u), lv = len(v);
  for (int c = 0; c < 3; ++c) {
    u[c] = float(u[c] / lu);
    v[c] = float(v[c] / lv);
  }
  const int n = grid.n;
  std::vector<double> volume(static_cast<size_t>(n) * n * n);
  Vec3 F = vec(g);
  *closest = 1.0;
  for (int z = 0; z < n; ++z)
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        const auto X = grid.Centre(x, y, z);
        const Vec3 d{F[0] - X[0], F[1] - X[1], F[2] - X[2]};
        const Vec3 w = sub(F, C);
        const double det = triple(u, v, d);
        const double cf = triple(w, v, d) / det / float(pw);
        const double rf = triple(u, w, d) / det / float(ph);
        *closest = std::min({*closest, cf - std::floor(cf), std::ceil(cf) - cf, rf - std::floor(rf),
                             std::ceil(rf) - rf});
        const int col = int(std::floor(cf)), row = int(std::floor(rf));
        double value = 0.0;
        if (col >= 1 && col <= W - 1 && row >= 1 && row <= H - 1) {
          value = float(image[static_cast<size_t>(row) * W + col] * 0.001);
          const float* f = &foci[(static_cast<size_t>(a) * W + col) * 3];
          F = {f[0], f[1], f[2]};
        }
        volume[(static_cast<size_t>(x) * n + y) * n + z] = value;
      }
  return volume;
}

// An oblique cone-beam set-up over a grid of edge n: source above and to the
// side, detector plane below, small pixels with random values. With
// `columnFoci` every detector column has a source position of its own.
struct ObliqueSetup {
  Grid grid;
  int W = 0, H = 0, P = 1;
  std::vector<float> geom, foci;
  std::vector<uint16_t> stack;

  bool ownFoci;

  // `extent`: the grid's edge length (n when not given).
  ObliqueSetup(int n, bool columnFoci, int projections = 1, unsigned seed = 7, double extent = 0.0)
      : grid{n, extent > 0.0 ? extent : double(n)}, P(projections), ownFoci(columnFoci) {
    const double pw = 0.25;
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> pixel(0, 65535);
    for (int p = 0; p < P; ++p) {
      const Vec3 F{23.3 + 3.1 * p, -17.9 + 1.7 * p, 40.0};
      // Detector in the plane z = -30 covering every voxel's shadow with room to spare.
      double lo[2] = {1e9, 1e9}, hi[2] = {-1e9, -1e9};
      for (int x : {0, n - 1})
        for (int y : {0, n - 1})
          for (int z : {0, n - 1}) {
            const auto X = grid.Centre(x, y, z);
            const double t = (F[2] + 30.0) / (F[2] - X[2]);
            for (int c = 0; c < 2; ++c) {
              const double at = F[c] + (X[c] - F[c]) * t;
              lo[c] = std::min(lo[c], at);
              hi[c] = std::max(hi[c], at);
            }
          }
      const int w = int((hi[0] - lo[0] + 16) / pw), h = int((hi[1] - lo[1] + 16) / pw);
      if (p == 0) {
        W = w + 40;
        H = h + 40;
      }
      AppendRecord(geom, F, {lo[0] - 8.0377, lo[1] - 8.0611, -30}, {1, 0, 0}, {0, 1, 0}, W, H, pw, pw);
      for (int c = 0; c < W; ++c) {
        const double shift = columnFoci ? 0.004 * c : 0.0;
        for (double f : {F[0] + shift, F[1] - 0.5 * shift, F[2] + shift}) foci.push_back(float(f));
      }
    }
    stack.resize(static_cast<size_t>(P) * W * H);
    for (auto& s : stack) s = static_cast<uint16_t>(pixel(rng));
  }

  bool Apply(int filterSlot = -1) const {
    const int size[3] = {W, H, P};
    // Without column foci the engine gives every column the record's focus itself.
    return FartCalcSetGeometry(size, geom.data(), ownFoci ? foci.data() : nullptr, filterSlot) == 1 && grid.Set();
  }
  std::vector<double> Volume(int a, double* closest) const {
    return SmearByHand(grid, geom, foci, W, H, a, stack, closest);
  }
};

}  // namespace recon_test
