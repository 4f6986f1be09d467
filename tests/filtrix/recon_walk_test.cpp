// Back-smearing from a fixed source (every column with the record's focus)
// against the walk that follows the column foci, the ATMF file written over
// an older one, and the engine's transforms beside a host that uses FFTW's
// threads.
#include <dirent.h>
#include <dlfcn.h>
#include <sys/wait.h>

#include <cstring>

#include "recon_fixture.h"

namespace recon_test {
namespace {

// What one reconstruction of two projections leaves behind.
struct Outcome {
  std::vector<float> files[2];
  FartThresholdValues thresholds{};
  std::vector<uint16_t> words;
};

struct FixedSourceCase {
  int n;
  const char* fixedThreads;    // threads of the run from the record's focus
  const char* followThreads;   // threads of the run that follows column foci
};

class FixedSource : public ReconTest, public ::testing::WithParamInterface<FixedSourceCase> {
 protected:
  // foci: nullptr lets the engine give every column the record's focus.
  void Run(const ObliqueSetup& setup, const float* foci, const char* threads, Outcome* out) {
    setenv("FILTRIX_THREADS", threads, 1);
    ASSERT_TRUE(Init());
    const int size[3] = {setup.W, setup.H, setup.P};
    ASSERT_EQ(FartCalcSetGeometry(size, setup.geom.data(), foci, -1), 1);
    ASSERT_TRUE(setup.grid.Set());
    ASSERT_EQ(FartCalcCreateBlackMask(60000), 1);
    char name[32];
    for (int p = 0; p < 2; ++p) {
      ASSERT_EQ(FartCalcCalcATMF(p, setup.stack.data()), 1) << ReadLastError().message;
      std::snprintf(name, sizeof name, "ATMF%03d_%03d.raw", setup.grid.n, p);
      out->files[p] = ReadFloats(name);
    }
    ASSERT_EQ(FartCalcCreateFrequencyMask(1.0f), 1);
    ASSERT_EQ(FartCalcRunFART(0.7f, 2, 0.0f), 1);
    ASSERT_EQ(FartCalcScaleVolumeData(60000.0f, 0.0f), 1);
    ASSERT_EQ(FartCalcGetThresholdValues(&out->thresholds), 1);
    out->words.resize(static_cast<size_t>(setup.grid.n) * setup.grid.n * setup.grid.n);
    ASSERT_EQ(FartCalcGetVolumeDataWORD(out->words.data()), 1);
    ASSERT_EQ(FartCalcFinalize(), 1);
  }
};

TEST_P(FixedSource, GivesTheBytesOfTheWalkThatFollowsTheColumns) {
  const auto c = GetParam();
  // An edge whose voxel centres are no short binary fractions, so that
  // their rounding to float matters.
  const ObliqueSetup setup(c.n, false, 2, 7, c.n * 0.8137);
  // The same foci given per column, except the last column, which no ray
  // reaches (the detector reaches well beyond every voxel's shadow): the
  // engine then has to follow the columns in order, and the source never moves.
  std::vector<float> foci = setup.foci;
  for (int p = 0; p < setup.P; ++p) {
    float* last = &foci[(static_cast<size_t>(p) * setup.W + setup.W - 1) * 3];
    last[0] += 5.0f;
    last[2] -= 3.0f;
  }
  Outcome fixed, follow;
  ASSERT_NO_FATAL_FAILURE(Run(setup, nullptr, c.fixedThreads, &fixed));
  ASSERT_NO_FATAL_FAILURE(Run(setup, foci.data(), c.followThreads, &follow));
  for (int p = 0; p < 2; ++p) {
    ASSERT_EQ(fixed.files[p].size(), follow.files[p].size());
    EXPECT_EQ(0, std::memcmp(fixed.files[p].data(), follow.files[p].data(), fixed.files[p].size() * 4)) << "file " << p;
  }
  // The black mask decides the threshold value: both walks marked the same cells.
  EXPECT_EQ(fixed.thresholds.fThreshold, follow.thresholds.fThreshold);
  EXPECT_EQ(fixed.thresholds.fPercentBelow, follow.thresholds.fPercentBelow);
  EXPECT_GT(fixed.thresholds.fThreshold, -3.0e38f) << "the mask must leave cells unmarked";
  EXPECT_EQ(fixed.words, follow.words);
}

// Edges below and above the black mask's 32 cells and around the vector
// width of four voxels; thread counts crossed.
INSTANTIATE_TEST_SUITE_P(Cubes, FixedSource,
                         ::testing::Values(FixedSourceCase{2, "1", "1"}, FixedSourceCase{8, "8", "1"},
                                           FixedSourceCase{16, "1", "8"}, FixedSourceCase{64, "8", "1"}));

// Volume axes and detectors turned away from the coordinate axes: volume
// axes turned about z (the third axis still along z) and a third axis tilted
// out of z, each under a detector turned about y and about x.
struct TurnedFrameCase {
  int n;
  double axesTurn;   // radians about z of the first two volume axes
  double thirdTilt;  // radians of the second and third axes about x
  double detectorTurn;
  const char* threads;
};

class TurnedFrames : public ReconTest, public ::testing::WithParamInterface<TurnedFrameCase> {
 protected:
  // Two projections of the cube of edge n and extent 0.8137 n, seen from
  // focus F + shift per column (no shift: the record's focus alone), on a
  // detector too short for every shadow (rows miss) but wide enough that no
  // ray reaches its last column.
  void Run(const TurnedFrameCase& c, bool columnFoci, Outcome* out) {
    const int n = c.n, W = 16 * n, H = 8 * n, P = 2;
    const double e = 0.8137 * n, pitch = e / (4 * n);
    std::vector<float> geom, foci;
    for (int p = 0; p < P; ++p) {
      const double t = c.detectorTurn + 0.5 * p, r = 0.5 * c.detectorTurn;
      // Detector frame: u turned about y by t, v turned about x by r.
      const Vec3 u{std::cos(t), 0.0, std::sin(t)};
      const Vec3 v{-std::sin(t) * std::sin(r), std::cos(r), std::cos(t) * std::sin(r)};
      const Vec3 w{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
      Vec3 F, C;
      for (int k = 0; k < 3; ++k) {
        F[k] = 3.0 * e * w[k] + 0.37 * u[k] - 0.21 * v[k];
        C[k] = -1.5 * e * w[k] - 0.5 * W * pitch * u[k] - 0.5 * H * pitch * v[k] + 0.137 * u[k] - 0.071 * v[k];
      }
      AppendRecord(geom, F, C, u, v, W, H, pitch, pitch);
      for (int col = 0; col < W; ++col) {
        // The last column gets a focus of its own, which no hit ever reaches.
        const double shift = columnFoci && col == W - 1 ? 5.0 : 0.0;
        for (double f : {F[0] + shift, F[1], F[2] - 0.6 * shift}) foci.push_back(static_cast<float>(f));
      }
    }
    std::vector<uint16_t> stack(static_cast<size_t>(P) * W * H);
    for (size_t i = 0; i < stack.size(); ++i) stack[i] = static_cast<uint16_t>(((i + 3) * 2654435761u) >> 16);
    const float extent[3] = {float(e), float(e), float(e)};
    const float origin[3] = {float(-e / 2 + 0.013), float(-e / 2 - 0.029), float(-e / 2)};
    const double a = c.axesTurn, b = c.thirdTilt;
    const float a1[3] = {float(std::cos(a)), float(std::sin(a)), 0.0f};
    const float a2[3] = {float(-std::sin(a) * std::cos(b)), float(std::cos(a) * std::cos(b)), float(-std::sin(b))};
    const float a3[3] = {float(-std::sin(a) * std::sin(b)), float(std::cos(a) * std::sin(b)), float(std::cos(b))};
    setenv("FILTRIX_THREADS", c.threads, 1);
    ASSERT_TRUE(Init());
    const int size[3] = {W, H, P};
    ASSERT_EQ(FartCalcSetGeometry(size, geom.data(), columnFoci ? foci.data() : nullptr, -1), 1);
    ASSERT_EQ(FartCalcSetVolumeSize(n, extent, origin, a1, a2, a3), 1);
    ASSERT_EQ(FartCalcCreateBlackMask(40000), 1);
    for (int p = 0; p < P; ++p) {
      ASSERT_EQ(FartCalcCalcATMF(p, stack.data()), 1) << ReadLastError().message;
      char name[32];
      std::snprintf(name, sizeof name, "ATMF%03d_%03d.raw", n, p);
      out->files[p] = ReadFloats(name);
    }
    ASSERT_EQ(FartCalcCreateFrequencyMask(1.0f), 1);
    ASSERT_EQ(FartCalcRunFART(0.7f, 2, 0.0f), 1);
    ASSERT_EQ(FartCalcScaleVolumeData(60000.0f, 0.0f), 1);
    ASSERT_EQ(FartCalcGetThresholdValues(&out->thresholds), 1);
    out->words.resize(static_cast<size_t>(n) * n * n);
    ASSERT_EQ(FartCalcGetVolumeDataWORD(out->words.data()), 1);
    ASSERT_EQ(FartCalcFinalize(), 1);
  }
};

TEST_P(TurnedFrames, FixedSourceGivesTheBytesOfTheWalkThatFollowsTheColumns) {
  const auto c = GetParam();
  Outcome fixed, follow;
  ASSERT_NO_FATAL_FAILURE(Run(c, false, &fixed));
  ASSERT_NO_FATAL_FAILURE(Run(c, true, &follow));
  for (int p = 0; p < 2; ++p) {
    ASSERT_EQ(fixed.files[p].size(), follow.files[p].size());
    EXPECT_EQ(0, std::memcmp(fixed.files[p].data(), follow.files[p].data(), fixed.files[p].size() * 4)) << "file " << p;
  }
  EXPECT_EQ(fixed.thresholds.fThreshold, follow.thresholds.fThreshold);
  EXPECT_EQ(fixed.thresholds.fPercentBelow, follow.thresholds.fPercentBelow);
  EXPECT_GT(fixed.thresholds.fThreshold, -3.0e38f) << "the mask must leave cells unmarked";
  EXPECT_EQ(fixed.words, follow.words);
}

INSTANTIATE_TEST_SUITE_P(Frames, TurnedFrames,
                         ::testing::Values(TurnedFrameCase{2, 0.41, 0.0, 0.3, "1"},
                                           TurnedFrameCase{16, 0.41, 0.0, 0.3, "1"},
                                           TurnedFrameCase{64, 0.41, 0.0, -0.7, "8"},
                                           TurnedFrameCase{16, 0.0, 0.23, 0.3, "8"},
                                           TurnedFrameCase{64, 0.41, 0.23, -0.7, "1"}));

TEST_F(ReconTest, FixedSourceMatchesTheNaiveWalkVoxelByVoxel) {
  // One projection and a relaxation of 1: the solver's inverse gives back the
  // smeared volume times half the cube, voxel by voxel, in the order x, y, z.
  const int n = 8;
  const ObliqueSetup setup(n, false);
  double closest = 0;
  const auto volume = setup.Volume(0, &closest);
  ASSERT_GT(closest, 1e-6);
  setenv("FILTRIX_THREADS", "3", 1);
  ASSERT_TRUE(Init());
  ASSERT_TRUE(setup.Apply());
  ASSERT_EQ(FartCalcCalcATMF(0, setup.stack.data()), 1);
  ASSERT_EQ(FartCalcCreateFrequencyMask(1.0f), 1);
  ASSERT_EQ(FartCalcRunFART(1.0f, 1, 0.0f), 1);
  std::vector<uint16_t> words(n * n * n);
  ASSERT_EQ(FartCalcGetVolumeDataWORD(words.data()), 1);
  size_t nonzero = 0;
  for (size_t i = 0; i < words.size(); ++i) {
    ASSERT_NEAR(words[i], volume[i] * n * n * n / 2, 1.0) << "voxel " << i;
    nonzero += words[i] != 0;
  }
  EXPECT_GT(nonzero, words.size() / 2);
}

TEST_F(ReconTest, LongerOlderFileIsWrittenOverAndCut) {
  ASSERT_TRUE(Init());
  const ObliqueSetup setup(8, false);
  ASSERT_TRUE(setup.Apply());
  ASSERT_EQ(FartCalcCalcATMF(0, setup.stack.data()), 1);
  const auto fresh = ReadFloats("ATMF008_000.raw");
  ASSERT_EQ(fresh.size(), 8u * 8 * 8 + 2 * 8 * 8);
  // An older, longer file of other bytes under the same name.
  std::ofstream(File("ATMF008_000.raw"), std::ios::binary) << std::string(10000, '\x7f');
  ASSERT_EQ(FartCalcCalcATMF(0, setup.stack.data()), 1);
  EXPECT_EQ(std::filesystem::file_size(File("ATMF008_000.raw")), fresh.size() * 4);
  EXPECT_EQ(ReadFloats("ATMF008_000.raw"), fresh);
}

TEST_F(ReconTest, ParallelRayStopsTheWalkWhereItHappens) {
  // The source lies in the plane of the third voxel layer: the first two
  // layers are smeared back, in order, and the walk stops at the first voxel
  // of the third; the rest keeps what the volume held (zero in a new one).
  ASSERT_TRUE(Init());
  std::vector<float> geom;
  AppendRecord(geom, {0.1, 0.2, 0.5}, {-40, -40, -20}, {1, 0, 0}, {0, 1, 0}, 80, 80, 1.0, 1.0);
  const int size[3] = {80, 80, 1};
  ASSERT_EQ(FartCalcSetGeometry(size, geom.data(), nullptr, -1), 1);
  ASSERT_TRUE((Grid{4, 4.0}.Set()));
  std::vector<uint16_t> image(80 * 80, 9000);
  EXPECT_EQ(FartCalcCalcATMF(0, image.data()), 0);
  EXPECT_LAST_ERROR("Division by zero.", "GetDetectorPoint", "", 3);
  std::vector<uint16_t> words(64);
  ASSERT_EQ(FartCalcGetVolumeDataWORD(words.data()), 1);
  for (int x = 0; x < 4; ++x)
    for (int y = 0; y < 4; ++y)
      for (int z = 0; z < 4; ++z) EXPECT_EQ(words[(x * 4 + y) * 4 + z], z < 2 ? 9 : 0) << x << " " << y << " " << z;
}

// Digest of what the engine writes and reconstructs, from a fixed source with
// a black mask and from a source per column, through the forward transform
// and the solver's inverse.
class VectorForms : public ReconTest {
 protected:
  std::string DigestOfEveryPath() {
    std::string all;
    auto add = [&all](const void* data, size_t bytes) {
      uint64_t h = 1469598103934665603ull;
      for (size_t i = 0; i < bytes; ++i) h = (h ^ static_cast<const uint8_t*>(data)[i]) * 1099511628211ull;
      all += std::to_string(h) + " ";
    };
    for (bool columnFoci : {false, true}) {
      const ObliqueSetup setup(16, columnFoci, 2, 5, 16 * 0.8137);
      if (!Init() || !setup.Apply() || FartCalcCreateBlackMask(60000) != 1) return "set-up failed";
      for (int p = 0; p < 2; ++p) {
        if (FartCalcCalcATMF(p, setup.stack.data()) != 1) return "CalcATMF failed";
        char name[32];
        std::snprintf(name, sizeof name, "ATMF016_%03d.raw", p);
        const auto file = ReadFloats(name);
        add(file.data(), file.size() * sizeof(float));
      }
      std::vector<uint16_t> words(16 * 16 * 16);
      FartThresholdValues t{};
      if (FartCalcCreateFrequencyMask(1.0f) != 1 || FartCalcRunFART(0.7f, 2, 0.0f) != 1 ||
          FartCalcScaleVolumeData(60000.0f, 0.0f) != 1 || FartCalcGetThresholdValues(&t) != 1 ||
          FartCalcGetVolumeDataWORD(words.data()) != 1)
        return "solve failed";
      add(&t, sizeof t);
      add(words.data(), words.size() * sizeof(uint16_t));
      FartCalcFinalize();
    }
    // A detector that sees only part of the cube: misses, and hits above and
    // below the mask's threshold; an edge of four voxels is shorter than the
    // widest vectors.
    for (int n : {4, 16}) {
      std::vector<float> geom;
      // A focus close to the cube: a column's shadow crosses the detector's
      // edge, so that some voxels of a vector hit and the others miss.
      AppendRecord(geom, {0.31, 0.17, 60}, {-22.3, -25.1, -40}, {1, 0, 0}, {0, 1, 0}, 44, 100, 0.5, 0.5);
      const int size[3] = {44, 100, 1};
      std::vector<uint16_t> image(44 * 100);
      for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint16_t>(((i + 1) * 2654435761u) >> 16);
      if (!Init() || FartCalcSetGeometry(size, geom.data(), nullptr, -1) != 1 || !(Grid{n, 32.0}.Set()) ||
          FartCalcCreateBlackMask(30000) != 1 || FartCalcCalcATMF(0, image.data()) != 1)
        return "partial detector failed";
      char name[32];
      std::snprintf(name, sizeof name, "ATMF%03d_000.raw", n);
      const auto file = ReadFloats(name);
      add(file.data(), file.size() * sizeof(float));
      std::vector<uint16_t> words(static_cast<size_t>(n) * n * n);
      FartThresholdValues t{};
      if (FartCalcCreateFrequencyMask(1.0f) != 1 || FartCalcRunFART(0.7f, 1, 0.0f) != 1 ||
          FartCalcScaleVolumeData(60000.0f, 0.0f) != 1 || FartCalcGetThresholdValues(&t) != 1 ||
          FartCalcGetVolumeDataWORD(words.data()) != 1)
        return "partial detector failed";
      add(&t, sizeof t);
      add(words.data(), words.size() * sizeof(uint16_t));
      FartCalcFinalize();
    }
    return all;
  }
};

TEST_F(VectorForms, PlainLoopsAndFreshProcessesGiveTheSameBytes) {
  // Fresh processes on the plain loops and on AVX2 must print this process's
  // digests: the vector forms are the plain ones' operations, and the
  // transforms do not depend on anything measured while planning.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string expected = DigestOfEveryPath();
  ASSERT_EQ(expected.find("failed"), std::string::npos) << expected;
  for (const char* form : {"plain", "avx2"}) {
    SCOPED_TRACE(std::string("FILTRIX_VECTORS=") + form);
    setenv("FILTRIX_VECTORS", form, 1);
    EXPECT_EXIT(
        {
          const std::string digests = DigestOfEveryPath();
          FartCalcFinalize();
          std::error_code ec;
          std::filesystem::remove_all(folder_, ec);
          std::fprintf(stderr, "digests %s\n", digests.c_str());
          std::exit(0);
        },
        testing::ExitedWithCode(0), "digests " + expected);
  }
  unsetenv("FILTRIX_VECTORS");
}

size_t ThreadsOfThisProcess() {
  size_t count = 0;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (const dirent* entry = readdir(dir)) count += entry->d_name[0] != '.';
    closedir(dir);
  }
  return count;
}

TEST_F(ReconTest, HostsFftwThreadsAreNotUsedAndItsSettingIsKept) {
  // A host that runs FFTW on eight threads of its own: the engine, told to
  // work on one thread, must plan and run its transforms on that thread, and
  // leave the host's setting as it was.
  void* threadsLib = dlopen("libfftw3f_threads.so.3", RTLD_NOW | RTLD_GLOBAL);
  if (!threadsLib) GTEST_SKIP() << "FFTW's threads library is not installed";
  using InitFn = int (*)();
  using SetFn = void (*)(int);
  using GetFn = int (*)();
  auto init = reinterpret_cast<InitFn>(dlsym(threadsLib, "fftwf_init_threads"));
  auto set = reinterpret_cast<SetFn>(dlsym(threadsLib, "fftwf_plan_with_nthreads"));
  auto get = reinterpret_cast<GetFn>(dlsym(threadsLib, "fftwf_planner_nthreads"));
  if (!init || !set || !get) GTEST_SKIP() << "FFTW's threads library lacks fftwf_planner_nthreads";
  // In a child, so that the setting and the plans stay out of the other tests.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setenv("FILTRIX_THREADS", "1", 1);
    if (init() == 0) _exit(10);
    set(8);
    if (FartCalcInitialize(folder_.c_str()) != 1) _exit(11);
    std::vector<float> geom;
    AppendRecord(geom, {0.3, 0.2, 100}, {-40, -40, -20}, {1, 0, 0}, {0, 1, 0}, 80, 80, 1.0, 1.0);
    const int size[3] = {80, 80, 1};
    std::vector<uint16_t> image(80 * 80, 500);
    if (FartCalcSetGeometry(size, geom.data(), nullptr, -1) != 1) _exit(12);
    const size_t before = ThreadsOfThisProcess();
    // An edge no other test of this program plans, so that its plans are made here.
    if (!(Grid{128, 32.0}.Set())) _exit(13);
    if (FartCalcCalcATMF(0, image.data()) != 1) _exit(14);
    if (ThreadsOfThisProcess() != before) _exit(15);
    if (get() != 8) _exit(16);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10 init, 11-14 engine, 15 threads were started, 16 setting changed";
}

}  // namespace
}  // namespace recon_test
