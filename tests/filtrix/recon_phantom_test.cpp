// A phantom of spheres projected with the cone-beam geometry and rebuilt: the
// reconstruction must correlate with the phantom and put each sphere where it is.
#include <cmath>

#include "recon_fixture.h"

namespace recon_test {
namespace {

// Lengths are in volume units with the origin at the grid's centre. Where spheres overlap their
// densities add up, and RaySum and VoxelDensity must both keep to that or the projections and the
// truth would describe different bodies.
struct Sphere {
  Vec3 centre;
  double radius, density;
};

// Line integral of the phantom along the ray from F through Q.
double RaySum(const std::vector<Sphere>& spheres, Vec3 F, Vec3 Q) {
  Vec3 dir{Q[0] - F[0], Q[1] - F[1], Q[2] - F[2]};
  const double len = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
  // The direction must have unit length, or t below would not be a distance and perp2 would be
  // wrong.
  for (double& c : dir) c /= len;
  double sum = 0;
  for (const auto& s : spheres) {
    const Vec3 m{s.centre[0] - F[0], s.centre[1] - F[1], s.centre[2] - F[2]};
    const double t = m[0] * dir[0] + m[1] * dir[1] + m[2] * dir[2];
    // Pythagoras: squared distance to the centre minus squared distance along the ray gives the
    // squared distance by which the ray misses the centre.
    const double perp2 = m[0] * m[0] + m[1] * m[1] + m[2] * m[2] - t * t;
    // Adds density times chord length. A radius of 2.5 passed at distance 1.5 has a half chord of
    // 2, so density 2 adds 2 x 4 = 8.
    if (perp2 < s.radius * s.radius) sum += s.density * 2.0 * std::sqrt(s.radius * s.radius - perp2);
  }
  return sum;
}

// Density of the phantom averaged over a voxel (4 x 4 x 4 samples).
double VoxelDensity(const std::vector<Sphere>& spheres, const Grid& grid, int x, int y, int z) {
  const double p = grid.extent / grid.n, o = -grid.extent / 2;
  double sum = 0;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) {
        // Samples sit at 0.125, 0.375, 0.625 and 0.875 of the voxel edge, symmetric about its
        // centre, so that the average is not shifted to one side.
        const Vec3 q{o + (x + (i + 0.5) / 4) * p, o + (y + (j + 0.5) / 4) * p, o + (z + (k + 0.5) / 4) * p};
        for (const auto& s : spheres) {
          const double d2 = (q[0] - s.centre[0]) * (q[0] - s.centre[0]) + (q[1] - s.centre[1]) * (q[1] - s.centre[1]) +
                            (q[2] - s.centre[2]) * (q[2] - s.centre[2]);
          if (d2 < s.radius * s.radius) sum += s.density;
        }
      }
  return sum / 64;
}

struct SolverCase {
  const char* options;
  float tolerance, relaxation;
  int iterations;
  double minCorrelation;
};

class PhantomReconstruction : public ReconTest, public ::testing::WithParamInterface<SolverCase> {};

// Projects the spheres into a stack, runs the engine on it from options to words, then judges the
// result by its overall correlation and by the position of each small sphere.
TEST_P(PhantomReconstruction, SpheresComeBackWhereTheyAre) {
  const SolverCase sc = GetParam();
  const Grid grid{32, 32.0};
  const std::vector<Sphere> spheres = {
      {{0.0, 0.0, 0.0}, 6.0, 0.5},
      {{-9.0, 5.0, 3.0}, 2.5, 2.0},
      {{8.0, -7.5, -5.0}, 2.5, 2.5},
      {{4.0, 8.5, 7.5}, 2.0, 2.0},
  };
  // A circular orbit in the xy plane, the detector opposite the source.
  const int P = 60, W = 96, H = 96;
  // At the orbit's centre the magnification is (120 + 60) / 120 = 1.5, so the 32 wide volume
  // covers about 48 of the 96 pixels and is not cut off.
  const double R = 120.0, Rd = 60.0, pitch = 1.0;
  std::vector<float> geom;
  std::vector<uint16_t> stack(static_cast<size_t>(P) * W * H);
  for (int p = 0; p < P; ++p) {
    const double a = 6.283185307179586 * p / P;
    const Vec3 F{R * std::cos(a), R * std::sin(a), 0.0};
    const Vec3 u{-std::sin(a), std::cos(a), 0.0}, v{0.0, 0.0, 1.0};
    // Steps back half a detector along both axes so that its middle lies opposite the source. For
    // p = 0 the corner is (-60, -48, -48).
    const Vec3 C{-Rd * std::cos(a) - W / 2 * pitch * u[0], -Rd * std::sin(a) - W / 2 * pitch * u[1], -H / 2 * pitch};
    AppendRecord(geom, F, C, u, v, W, H, pitch, pitch);
    for (int r = 0; r < H; ++r)
      for (int c = 0; c < W; ++c) {
        const Vec3 Q{C[0] + (c + 0.5) * pitch * u[0], C[1] + (c + 0.5) * pitch * u[1], C[2] + (r + 0.5) * pitch};
        // The factor 1000 undoes the 0.001 per count used in back-smearing. Even a ray through all
        // four sphere centres would sum to 36.5, or 36500 counts, which fits 16 bits.
        stack[(static_cast<size_t>(p) * H + r) * W + c] = static_cast<uint16_t>(std::lround(1000.0 * RaySum(spheres, F, Q)));
      }
  }
  WriteOptions(sc.options);
  ASSERT_TRUE(Init());
  const int size[3] = {W, H, P};
  ASSERT_EQ(FartCalcSetGeometry(size, geom.data(), nullptr, -1), 1);
  ASSERT_TRUE(grid.Set());
  for (int p = 0; p < P; ++p) ASSERT_EQ(FartCalcCalcATMF(p, stack.data()), 1) << ReadLastError().message;
  ASSERT_EQ(FartCalcCreateFrequencyMask(sc.tolerance), 1);
  ASSERT_EQ(FartCalcRunFART(sc.relaxation, sc.iterations, 0.0f), 1) << ReadLastError().message;
  ASSERT_EQ(FartCalcScaleVolumeData(60000.0f, 0.0f), 1);
  const int n = grid.n;
  std::vector<uint16_t> words(static_cast<size_t>(n) * n * n);
  ASSERT_EQ(FartCalcGetVolumeDataWORD(words.data()), 1);

  std::vector<double> truth(words.size());
  double sa = 0, sb = 0;
  for (int x = 0; x < n; ++x)
    for (int y = 0; y < n; ++y)
      for (int z = 0; z < n; ++z) {
        // x is the slowest index and z the fastest, as in the engine's words; another order would
        // compare different voxels.
        const size_t i = (static_cast<size_t>(x) * n + y) * n + z;
        truth[i] = VoxelDensity(spheres, grid, x, y, z);
        sa += truth[i];
        sb += words[i];
      }
  sa /= truth.size();
  sb /= words.size();
  double sab = 0, saa = 0, sbb = 0;
  for (size_t i = 0; i < truth.size(); ++i) {
    sab += (truth[i] - sa) * (words[i] - sb);
    saa += (truth[i] - sa) * (truth[i] - sa);
    sbb += (words[i] - sb) * (words[i] - sb);
  }
  // Correlation ignores scale and offset, so the scaling to words does not affect it. A flat
  // reconstruction gives 0 / 0, and the comparison with NaN then fails as it should.
  const double correlation = sab / std::sqrt(saa * sbb);
  EXPECT_GT(correlation, sc.minCorrelation);

  // Each small dense sphere: the centroid of the reconstruction above the big
  // sphere's level within a box around it lies near its centre.
  for (size_t s = 1; s < spheres.size(); ++s) {
    const auto& sp = spheres[s];
    double wsum = 0, c[3] = {0, 0, 0};
    // Adding 16 turns a coordinate into a voxel index. For the first small sphere x gives -9 + 16
    // - 2.5 - 2 = 2.5, so the box covers 2 to 11. Indices are not clamped: with these spheres they
    // reach 28 at most, and a moved sphere must keep its box within 0 to 31.
    const int lo[3] = {int((sp.centre[0] + 16 - sp.radius - 2) * n / 32), int((sp.centre[1] + 16 - sp.radius - 2) * n / 32),
                       int((sp.centre[2] + 16 - sp.radius - 2) * n / 32)};
    const int span = int((2 * sp.radius + 5) * n / 32);
    double peak = 0;
    for (int x = lo[0]; x < lo[0] + span; ++x)
      for (int y = lo[1]; y < lo[1] + span; ++y)
        for (int z = lo[2]; z < lo[2] + span; ++z)
          peak = std::max<double>(peak, words[(static_cast<size_t>(x) * n + y) * n + z]);
    for (int x = lo[0]; x < lo[0] + span; ++x)
      for (int y = lo[1]; y < lo[1] + span; ++y)
        for (int z = lo[2]; z < lo[2] + span; ++z) {
          // Subtracting 60 % of the peak removes the big sphere, whose density is at most a
          // quarter of a small one's, and lets weights start from zero at the threshold.
          const double w = words[(static_cast<size_t>(x) * n + y) * n + z] - 0.6 * peak;
          if (w <= 0) continue;
          wsum += w;
          c[0] += w * ((x + 0.5) * 32.0 / n - 16);
          c[1] += w * ((y + 0.5) * 32.0 / n - 16);
          c[2] += w * ((z + 0.5) * 32.0 / n - 16);
        }
    // Guards the division below; an empty box has peak 0 and leaves no weight.
    ASSERT_GT(wsum, 0);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(c[k] / wsum, sp.centre[k], 0.75) << "sphere " << s << " axis " << k;
    }
  }
}

// The iterative solver with graded weights, and the one-pass weighted average
// with flat weights (option 0 = 1).
INSTANTIATE_TEST_SUITE_P(Solvers, PhantomReconstruction,
                         ::testing::Values(SolverCase{"", 1.0f, 0.5f, 3, 0.75}, SolverCase{"1 1", 1.0f, 0.0f, 1, 0.8},
                                           SolverCase{"1 1", 1.0f, 0.5f, 1, 0.75}));

}  // namespace
}  // namespace recon_test
