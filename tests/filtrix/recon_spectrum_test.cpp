// Projection spectra: the back-smeared volume, its transform (layout, signs and
// scaling against a naive DFT), the ATMF files and their error paths.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <complex>
#include <random>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "recon_fixture.h"

namespace recon_test {
namespace {

// The tests run the FartCalc calls in the order the engine needs (folder, geometry, volume grid,
// then CalcATMF) and read back the raw float file that each call leaves in the test folder. The
// reference values come from an independent path: the setup smears the same stack in double
// precision, and a direct sum over the voxels gives single frequencies of it. Solver tests go on
// from the files through the frequency mask to the 16-bit words. The error tests provoke one
// failure at a time and check the recorded error, and where it matters also what the failure left
// on disk or in the volume.
constexpr double kTwoPi = 6.283185307179586;

// Sum over the voxels of v(x) exp(+2 pi i k.x / n).
std::complex<double> NaiveDft(const std::vector<double>& v, int n, int k1, int k2, int k3) {
  // The cost is one pass over the whole cube per frequency, so callers either keep n small or
  // sample the frequencies.
  std::complex<double> sum = 0;
  for (int x = 0; x < n; ++x)
    for (int y = 0; y < n; ++y)
      for (int z = 0; z < n; ++z) {
        const double value = v[(static_cast<size_t>(x) * n + y) * n + z];
        // Voxels that no ray reached add nothing, and skipping them saves a sine and a cosine
        // each.
        if (value == 0.0) continue;
        // The integer product is reduced modulo n before it becomes an angle, which keeps the
        // phase within one turn and the sine and cosine accurate. For n = 8, k = (7, 1, 0) and x =
        // (3, 2, 0) the sum 23 becomes 7, that is 7/8 of a turn. Frequencies and coordinates must
        // not be negative, or the remainder could be negative too.
        const double phase = kTwoPi * ((k1 * x + k2 * y + k3 * z) % n) / n;
        sum += value * std::complex<double>(std::cos(phase), std::sin(phase));
      }
  return sum;
}

// Compares every stored frequency with the direct sum. The volume is real, so the frequencies
// above n/2 on the third axis are conjugates of stored ones and the file leaves them out. A failed
// size check returns from this helper alone, not from the calling test.
void ExpectFileIsSpectrumOf(const std::vector<float>& file, const std::vector<double>& volume, int n) {
  const size_t cube = static_cast<size_t>(n) * n * n;
  // Block and extra plane together: for n = 4 that is 64 + 32 = 96 floats.
  ASSERT_EQ(file.size(), cube + 2u * n * n);
  double scale = 0;
  for (double v : volume) scale += std::abs(v);
  // No coefficient can be larger in magnitude than the sum of the absolute voxel values, so the
  // tolerance is relative to that bound. The small constant keeps it above zero for an empty
  // volume, where the strict comparison below would otherwise fail.
  const double tolerance = 1e-5 * scale + 1e-6;
  double worst = 0;
  for (int x = 0; x < n; ++x)
    for (int y = 0; y < n; ++y)
      for (int m = 0; m <= n / 2; ++m) {
        const auto expected = NaiveDft(volume, n, x, y, m);
        // Third-axis frequencies below n/2 sit in the block, n/2 in the extra plane.
        const size_t at = m < n / 2 ? (static_cast<size_t>(x) * n + y) * n + 2 * m : cube + static_cast<size_t>(x) * 2 * n + 2 * y;
        // Real and imaginary parts lie side by side. For n = 4, x = 1, y = 2 the pair of m = 1
        // starts at (4 + 2) * 4 + 2 = 26, and that of m = 2 at 64 + 8 + 4 = 76.
        worst = std::max({worst, std::abs(file[at] - expected.real()), std::abs(file[at + 1] - expected.imag())});
      }
  EXPECT_LT(worst, tolerance) << "largest deviation from the naive DFT";
}

struct SpectrumCase {
  int n;
  bool columnFoci;
  // Text rather than a number, because it goes into the environment unchanged.
  const char* threads;
};

class SpectrumAgainstNaiveDft : public ReconTest, public ::testing::WithParamInterface<SpectrumCase> {};

TEST_P(SpectrumAgainstNaiveDft, FileHoldsTheTransformOfTheSmearedVolume) {
  const auto c = GetParam();
  setenv("FILTRIX_THREADS", c.threads, 1);
  ASSERT_TRUE(Init());
  const ObliqueSetup setup(c.n, c.columnFoci);
  ASSERT_TRUE(setup.Apply());
  ASSERT_EQ(FartCalcCalcATMF(0, setup.stack.data()), 1) << ReadLastError().message;
  double closest = 0;
  const auto volume = setup.Volume(0, &closest);
  ASSERT_GT(closest, 1e-6) << "a ray lies on a pixel border; the comparison would hang on rounding";
  size_t hits = 0;
  for (double v : volume) hits += v != 0.0;
  // The integer division makes this strict for small cubes: edge 2 gives 8 * 9 / 10 = 7, so all 8
  // voxels must be nonzero, while edge 4 gives 57 and needs at least 58 of 64.
  ASSERT_GT(hits, volume.size() * 9 / 10) << "the detector must see nearly every voxel";
  char name[32];
  std::snprintf(name, sizeof name, "ATMF%03d_000.raw", c.n);
  ExpectFileIsSpectrumOf(ReadFloats(name), volume, c.n);
}

// Edge 2 is the smallest layout, with a single pair per row of the block. Three threads cannot
// share the 8 planes of edge 8 evenly.
INSTANTIATE_TEST_SUITE_P(Cubes, SpectrumAgainstNaiveDft,
                         ::testing::Values(SpectrumCase{2, false, "1"}, SpectrumCase{4, false, "1"}, SpectrumCase{8, false, "3"},
                                           SpectrumCase{8, true, "1"}, SpectrumCase{16, true, "1"},
                                           SpectrumCase{16, true, "8"}));

// A full comparison would need 64 * 64 * 33 = 135168 sums of up to 262144 terms each; 36
// frequencies keep the test affordable.
TEST_F(ReconTest, LargerCubeMatchesTheNaiveDftAtSampledFrequencies) {
  // Edge 64: the transform's vector paths and several butterfly spans, checked
  // at frequencies spread over the block and the extra plane.
  const int n = 64;
  setenv("FILTRIX_THREADS", "4", 1);
  ASSERT_TRUE(Init());
  const ObliqueSetup setup(n, false, 1, 11, n * 0.8137);
  ASSERT_TRUE(setup.Apply());
  ASSERT_EQ(FartCalcCalcATMF(0, setup.stack.data()), 1) << ReadLastError().message;
  double closest = 0;
  const auto volume = setup.Volume(0, &closest);
  ASSERT_GT(closest, 1e-7);
  const auto file = ReadFloats("ATMF064_000.raw");
  const size_t cube = static_cast<size_t>(n) * n * n;
  ASSERT_EQ(file.size(), cube + 2u * n * n);
  double scale = 0;
  for (double v : volume) scale += std::abs(v);
  std::mt19937 rng(3);
  // The upper bound n / 2 is inclusive, so random picks can also land in the extra plane.
  std::uniform_int_distribution<int> any(0, n - 1), third(0, n / 2);
  // The fixed picks are the places where a layout or sign error shows: the zero frequency, the
  // start and the middle of the extra plane, the last pair of a block row (n / 2 - 1), and n - 1,
  // which stands for frequency -1.
  std::vector<std::array<int, 3>> frequencies = {{0, 0, 0}, {0, 0, n / 2}, {n / 2, n / 2, n / 2}, {n - 1, 1, 0},
                                                 {1, n - 1, n / 2 - 1}, {n / 2, 0, 1}};
  for (int i = 0; i < 30; ++i) frequencies.push_back({any(rng), any(rng), third(rng)});
  for (const auto& [x, y, m] : frequencies) {
    const auto expected = NaiveDft(volume, n, x, y, m);
    const size_t at = m < n / 2 ? (static_cast<size_t>(x) * n + y) * n + 2 * m : cube + static_cast<size_t>(x) * 2 * n + 2 * y;
    EXPECT_NEAR(file[at], expected.real(), 1e-5 * scale) << x << " " << y << " " << m;
    EXPECT_NEAR(file[at + 1], expected.imag(), 1e-5 * scale) << x << " " << y << " " << m;
  }
}

TEST_F(ReconTest, ThreadCountDoesNotChangeTheFileOrTheReconstruction) {
  // Built once outside the loop, so both runs get identical input.
  const ObliqueSetup setup(16, true, 2);
  std::vector<float> files[2];
  std::vector<uint16_t> words[2];
  const char* threads[2] = {"1", "8"};
  for (int run = 0; run < 2; ++run) {
    setenv("FILTRIX_THREADS", threads[run], 1);
    ASSERT_TRUE(Init());
    ASSERT_TRUE(setup.Apply());
    // The mask has to exist before the projections are smeared, because smearing is what marks its
    // cells; the threshold values below depend on it.
    ASSERT_EQ(FartCalcCreateBlackMask(30000), 1);
    for (int p = 0; p < 2; ++p) ASSERT_EQ(FartCalcCalcATMF(p, setup.stack.data()), 1);
    files[run] = ReadFloats("ATMF016_001.raw");
    ASSERT_EQ(FartCalcCreateFrequencyMask(1.0f), 1);
    ASSERT_EQ(FartCalcRunFART(0.7f, 3, 0.0f), 1);
    ASSERT_EQ(FartCalcScaleVolumeData(60000.0f, 0.0f), 1);
    FartThresholdValues t[2];
    ASSERT_EQ(FartCalcGetThresholdValues(&t[run]), 1);
    words[run].resize(16 * 16 * 16);
    ASSERT_EQ(FartCalcGetVolumeDataWORD(words[run].data()), 1);
    // Ends the run, so the second one starts from a new Init instead of the state the first left.
    ASSERT_EQ(FartCalcFinalize(), 1);
  }
  EXPECT_EQ(0, std::memcmp(files[0].data(), files[1].data(), files[0].size() * 4));
  EXPECT_EQ(files[0].size(), files[1].size());
  EXPECT_EQ(words[0], words[1]);
}

TEST_F(ReconTest, InverseGivesTheVolumeTimesHalfTheCube) {
  // One projection and a relaxation of 1 make the estimate equal to the stored
  // spectrum in both solvers, so the result is the inverse transform of it.
  const int n = 8;
  const ObliqueSetup setup(n, false);
  double closest = 0;
  const auto volume = setup.Volume(0, &closest);
  ASSERT_GT(closest, 1e-6);
  for (const char* options : {"", "1 1"}) {
    SCOPED_TRACE(options);
    WriteOptions(options);
    ASSERT_TRUE(Init());
    ASSERT_TRUE(setup.Apply());
    ASSERT_EQ(FartCalcCalcATMF(0, setup.stack.data()), 1);
    ASSERT_EQ(FartCalcCreateFrequencyMask(1.0f), 1);
    ASSERT_EQ(FartCalcRunFART(1.0f, 1, 0.0f), 1) << ReadLastError().message;
    std::vector<uint16_t> words(n * n * n);
    ASSERT_EQ(FartCalcGetVolumeDataWORD(words.data()), 1);
    double worst = 0;
    // For n = 8 the factor is 256, so a voxel of 0.5 should read 128. The words drop the fraction,
    // which alone can cost almost 1; hence the limit of 1.0.
    for (size_t i = 0; i < words.size(); ++i) worst = std::max(worst, std::abs(words[i] - volume[i] * n * n * n / 2));
    EXPECT_LE(worst, 1.0);
    ASSERT_EQ(FartCalcFinalize(), 1);
  }
}

// fork copies only the calling thread. An engine that waited for workers started in the parent
// would never finish in the child, and waitpid here would block with it.
TEST_F(ReconTest, ForkedChildComputesWithoutTheParentsThreads) {
  setenv("FILTRIX_THREADS", "4", 1);
  ASSERT_TRUE(Init());
  const ObliqueSetup setup(8, false);
  ASSERT_TRUE(setup.Apply());
  ASSERT_EQ(FartCalcCalcATMF(0, setup.stack.data()), 1);
  const auto parent = ReadFloats("ATMF008_000.raw");
  // With the parent's file gone, the comparison at the end can only pass on a file the child
  // wrote.
  std::filesystem::remove(File("ATMF008_000.raw"));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // _exit skips the exit handlers and stream buffers inherited from the parent, so the child ends
  // without running the rest of the test program.
  if (child == 0) _exit(FartCalcCalcATMF(0, setup.stack.data()) == 1 ? 0 : 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadFloats("ATMF008_000.raw"), parent);
}

TEST_F(ReconTest, ConstantVolumeHasOnlyTheZeroFrequency) {
  // A detector that sees every voxel with one grey value smears a constant volume.
  ASSERT_TRUE(Init());
  const int W = 64, H = 64;
  std::vector<float> geom;
  AppendRecord(geom, {0, 0, 100}, {-32, -32, -20}, {1, 0, 0}, {0, 1, 0}, W, H, 1.0, 1.0);
  const int size[3] = {W, H, 1};
  ASSERT_EQ(FartCalcSetGeometry(size, geom.data(), nullptr, -1), 1);
  ASSERT_TRUE((Grid{8, 8.0}.Set()));
  std::vector<uint16_t> image(W * H, 1000);
  ASSERT_EQ(FartCalcCalcATMF(0, image.data()), 1);
  const auto file = ReadFloats("ATMF008_000.raw");
  ASSERT_EQ(file.size(), 8u * 8 * 8 + 2 * 8 * 8);
  // The cell edge is 8.0 / 8 = 1, where a pixel of 1000 smears as 1.0, so the 8 * 8 * 8 voxels sum
  // to 512. At all other frequencies the terms cancel, and the imaginary part in entry 1 is zero
  // as well.
  EXPECT_FLOAT_EQ(file[0], 512.0f);
  for (size_t i = 1; i < file.size(); ++i) ASSERT_NEAR(file[i], 0.0f, 1e-4f) << "entry " << i;
}

TEST_F(ReconTest, FilterSlotFileHoldsTheScaledRadialMap) {
  ASSERT_TRUE(Init());
  const ObliqueSetup setup(8, false, 2);
  // Index 1 is made the filter slot, so the same CalcATMF call writes a map of radii there instead
  // of a spectrum.
  ASSERT_TRUE(setup.Apply(1));
  ASSERT_EQ(FartCalcCalcATMF(1, setup.stack.data()), 1);
  const auto map = ReadFloats("ATMF008_001.raw");
  ASSERT_EQ(map.size(), 8u * 8 * 8 + 2 * 8 * 8);
  EXPECT_LT(map[0], 0.0f);  // zero frequency, both floats of the pair
  EXPECT_LT(map[1], 0.0f);
  EXPECT_FLOAT_EQ(*std::max_element(map.begin(), map.end()), 1.0f);
  // Starts above the map's maximum of 1, so a map without any non-negative entry fails the check.
  // The negative marks of the zero frequency are passed over; the smallest radius, 1, scales to 0.
  float smallestPositive = 2.0f;
  for (float v : map)
    if (v >= 0.0f) smallestPositive = std::min(smallestPositive, v);
  EXPECT_FLOAT_EQ(smallestPositive, 0.0f);
  // Radii run from 1 to sqrt(4^2 + 8^2), the largest in the extra plane; entry
  // x = 1, y = 0, t = 4 of the block has radius sqrt(1 + 2^2).
  const double hi = std::sqrt(16.0 + 64.0), lo = 1.0;
  // The offset t counts floats, so t = 4 is the pair of third-axis frequency 2. The expected value
  // is (2.236 - 1) / (8.944 - 1), about 0.156.
  EXPECT_NEAR(map[(1 * 8 + 0) * 8 + 4], (std::sqrt(5.0) - lo) / (hi - lo), 1e-6);
}

TEST_F(ReconTest, FileNamesComeFromEdgeAndIndex) {
  ASSERT_TRUE(Init());
  // 1001 projections make index 1000 valid, the first that outgrows the three padded digits of the
  // name.
  const int P = 1001, W = 8, H = 8;
  std::vector<float> geom;
  for (int p = 0; p < P; ++p) AppendRecord(geom, {0, 0, 100}, {-4, -4, -20}, {1, 0, 0}, {0, 1, 0}, W, H, 1.0, 1.0);
  const int size[3] = {W, H, P};
  ASSERT_EQ(FartCalcSetGeometry(size, geom.data(), nullptr, -1), 1);
  ASSERT_TRUE((Grid{4, 4.0}.Set()));
  std::vector<uint16_t> stack(static_cast<size_t>(P) * W * H, 7);
  ASSERT_EQ(FartCalcCalcATMF(7, stack.data()), 1);
  ASSERT_EQ(FartCalcCalcATMF(1000, stack.data()), 1);
  EXPECT_EQ(std::filesystem::file_size(File("ATMF004_007.raw")), 4u * (64 + 32));
  EXPECT_EQ(std::filesystem::file_size(File("ATMF004_1000.raw")), 4u * (64 + 32));
  // Changing the grid keeps the geometry, and the new edge gives index 7 a second file beside the
  // one for edge 4.
  ASSERT_TRUE((Grid{64, 4.0}.Set()));
  ASSERT_EQ(FartCalcCalcATMF(7, stack.data()), 1);
  EXPECT_EQ(std::filesystem::file_size(File("ATMF064_007.raw")), 4u * (64 * 64 * 64 + 2 * 64 * 64));
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder_)) files += entry.path().extension() == ".raw";
  // Exactly the three spectra: nothing was overwritten by the change of edge, and no further .raw
  // file was left behind.
  EXPECT_EQ(files, 3u);
}

// ---- error paths ----

class SpectrumErrors : public ReconTest {
 protected:
  // The extent equals n, so the cell edge is 1 and each pixel of 500 smears as 0.5. At edge 256
  // the cube reaches past the source at z = 100, but the voxel centres lie at half-integers (99.5,
  // 100.5), so no ray runs parallel to the detector.
  void SetUpSmall(int n = 4) {
    ASSERT_TRUE(Init());
    std::vector<float> geom;
    AppendRecord(geom, {0.3, 0.2, 100}, {-16, -16, -20}, {1, 0, 0}, {0, 1, 0}, 32, 32, 1.0, 1.0);
    const int size[3] = {32, 32, 1};
    ASSERT_EQ(FartCalcSetGeometry(size, geom.data(), nullptr, -1), 1);
    ASSERT_TRUE((Grid{n, double(n)}.Set()));
    image_.assign(32 * 32, 500);
  }
  std::vector<uint16_t> image_;
};

// Each step supplies just the one thing the previous refusal asked for, which pins the order of
// the checks: geometry, then volume size, then the arguments.
TEST_F(SpectrumErrors, CallsOutOfOrderAndBadArguments) {
  std::vector<uint16_t> image(16, 1);
  ASSERT_TRUE(Init());
  EXPECT_EQ(FartCalcCalcATMF(0, image.data()), 0);
  EXPECT_LAST_ERROR("Geometry not initialized.", "CalcATMF", "", 1);
  std::vector<float> geom;
  AppendRecord(geom, {0, 0, 100}, {-2, -2, -20}, {1, 0, 0}, {0, 1, 0}, 4, 4, 1.0, 1.0);
  const int size[3] = {4, 4, 1};
  ASSERT_EQ(FartCalcSetGeometry(size, geom.data(), nullptr, -1), 1);
  EXPECT_EQ(FartCalcCalcATMF(0, image.data()), 0);
  EXPECT_LAST_ERROR("Volume size not initialized.", "CalcATMF", "", 1);
  ASSERT_TRUE((Grid{4, 4.0}.Set()));
  EXPECT_EQ(FartCalcCalcATMF(0, nullptr), 0);
  EXPECT_LAST_ERROR("Null parameter not allowed.", "CalcATMF", "Parameter: pwProjImg", 1);
  // Index outside the stack: refused instead of reading beyond the caller's arrays.
  EXPECT_EQ(FartCalcCalcATMF(1, image.data()), 0);
  EXPECT_LAST_ERROR("Invalid projection index.", "CalcATMF", "Index: 1", 1);
  EXPECT_EQ(FartCalcCalcATMF(-1, image.data()), 0);
  EXPECT_LAST_ERROR("Invalid projection index.", "CalcATMF", "Index: -1", 1);
}

TEST_F(SpectrumErrors, RayParallelToTheDetectorIsReported) {
  // The source lies in the plane of the first voxel layer, parallel to the detector.
  ASSERT_TRUE(Init());
  std::vector<float> geom;
  // Four layers of edge 1 have their centres at z = -1.5, -0.5, 0.5 and 1.5. A ray from z = -1.5
  // to the first layer has no z component and never meets the detector plane at z = -20.
  AppendRecord(geom, {0, 0, -1.5}, {-8, -8, -20}, {1, 0, 0}, {0, 1, 0}, 16, 16, 1.0, 1.0);
  const int size[3] = {16, 16, 1};
  ASSERT_EQ(FartCalcSetGeometry(size, geom.data(), nullptr, -1), 1);
  ASSERT_TRUE((Grid{4, 4.0}.Set()));
  std::vector<uint16_t> image(256, 9);
  EXPECT_EQ(FartCalcCalcATMF(0, image.data()), 0);
  EXPECT_LAST_ERROR("Division by zero.", "GetDetectorPoint", "", 3);
  EXPECT_FALSE(std::filesystem::exists(File("ATMF004_000.raw")));
}

TEST_F(SpectrumErrors, MissingFolderCannotBeWritten) {
  const std::string missing = folder_ + "/not-there";
  // Initialize accepts a folder that does not exist; the failure surfaces only when the first
  // spectrum is written.
  ASSERT_EQ(FartCalcInitialize(missing.c_str()), 1);
  std::vector<float> geom;
  AppendRecord(geom, {0, 0, 100}, {-2, -2, -20}, {1, 0, 0}, {0, 1, 0}, 4, 4, 1.0, 1.0);
  const int size[3] = {4, 4, 1};
  ASSERT_EQ(FartCalcSetGeometry(size, geom.data(), nullptr, -1), 1);
  ASSERT_TRUE((Grid{4, 4.0}.Set()));
  std::vector<uint16_t> image(16, 1);
  EXPECT_EQ(FartCalcCalcATMF(0, image.data()), 0);
  EXPECT_LAST_ERROR("File could not be written.", "WriteATMFFile", "", 3);
}

TEST_F(SpectrumErrors, FullDiskLeavesNoPartialFile) {
  SetUpSmall(8);
  // A file size limit makes the write fall short as a full disk does.
  struct sigaction ignore {}, old {};
  // The default action of SIGXFSZ ends the process. Ignored, it lets the write return an error
  // that the engine can report.
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &old);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  // Only the soft limit is lowered, so the process may raise it again without privileges. 1000
  // bytes is less than the 4 * (512 + 128) = 2560 the spectrum needs.
  small.rlim_cur = 1000;
  setrlimit(RLIMIT_FSIZE, &small);
  const int result = FartCalcCalcATMF(0, image_.data());
  // Limit and signal are restored before any check, so that a failing check cannot leave them in
  // force for later tests. The limit goes first: with the default action back, an oversized write
  // would kill the process.
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &old, nullptr);
  EXPECT_EQ(result, 0);
  EXPECT_LAST_ERROR("File could not be completely written.", "WriteATMFFile", "Full size: 2560, Bytes written: 0", 3);
  EXPECT_FALSE(std::filesystem::exists(File("ATMF008_000.raw")));
  // With room again the same call succeeds.
  EXPECT_EQ(FartCalcCalcATMF(0, image_.data()), 1);
  EXPECT_EQ(std::filesystem::file_size(File("ATMF008_000.raw")), 2560u);
}

// A large spectrum (edge 256) made on several threads, each transforming the
// planes it smeared, has the bytes of the one made on one thread, in a new
// file and over an older, longer one, which is cut to the spectrum's size.
TEST_F(SpectrumErrors, LargeSpectrumFileHasTheBytesOfTheOneThreadWrite) {
  SetUpSmall(256);
  // Varied grey values make a misplaced plane visible in the bytes, which a uniform image might
  // hide. Pixel 1, for example, gets 400 + 632 = 1032.
  for (size_t i = 0; i < image_.size(); ++i) image_[i] = static_cast<uint16_t>(400 + (i * 2654435761u >> 22));
  const std::string name = "ATMF256_000.raw";
  setenv("FILTRIX_THREADS", "1", 1);
  ASSERT_EQ(FartCalcCalcATMF(0, image_.data()), 1) << ReadLastError().message;
  const std::vector<float> one = ReadFloats(name);
  ASSERT_EQ(one.size(), 256u * 256 * 256 + 2u * 256 * 256);
  // 256 planes divide evenly among 4 threads but not among 7.
  for (const char* threads : {"4", "7"})
    for (bool older : {false, true}) {
      std::filesystem::remove(File(name));
      // The temporary stream is closed at the end of the statement, so the older file is complete
      // on disk before the engine opens it.
      if (older) std::ofstream(File(name), std::ios::binary) << std::string(one.size() * 4 + 4096, 'x');
      setenv("FILTRIX_THREADS", threads, 1);
      ASSERT_EQ(FartCalcCalcATMF(0, image_.data()), 1) << ReadLastError().message;
      const std::vector<float> many = ReadFloats(name);
      // Must stay ahead of the memcmp, which reads as many bytes from both arrays as the first
      // spectrum has.
      ASSERT_EQ(many.size(), one.size()) << threads << " threads, older file: " << older;
      EXPECT_EQ(std::memcmp(many.data(), one.data(), one.size() * 4), 0)
          << threads << " threads, older file: " << older;
    }
}

TEST_F(SpectrumErrors, SolverReportsMissingAndShortFiles) {
  SetUpSmall();
  ASSERT_EQ(FartCalcCreateFrequencyMask(1.0f), 1);
  EXPECT_EQ(FartCalcRunFART(0.5f, 2, 0.0f), 0);
  EXPECT_LAST_ERROR("File could not be read.", "ReadATMFFile", "", 3);
  // 100 bytes against the 4 * (64 + 32) = 384 of edge 4: the file opens, so the solver gets past
  // the first error and fails on the length.
  std::ofstream(File("ATMF004_000.raw"), std::ios::binary) << std::string(100, '\0');
  EXPECT_EQ(FartCalcRunFART(0.5f, 2, 0.0f), 0);
  EXPECT_LAST_ERROR("File could not be completely read.", "ReadATMFFile", "Full size: 384, Bytes read: 0", 3);
}

TEST_F(SpectrumErrors, FailedSolveKeepsTheLastSpectrumInTheVolume) {
  SetUpSmall();
  ASSERT_EQ(FartCalcCalcATMF(0, image_.data()), 1);
  std::vector<uint16_t> before(64), after(64);
  ASSERT_EQ(FartCalcGetVolumeDataWORD(before.data()), 1);
  ASSERT_EQ(FartCalcCreateFrequencyMask(1.0f), 1);
  // Takes away the solver's input after the spectrum was made, so the solve fails on reading while
  // the volume still holds that spectrum.
  std::filesystem::remove(File("ATMF004_000.raw"));
  EXPECT_EQ(FartCalcRunFART(0.5f, 2, 0.0f), 0);
  ASSERT_EQ(FartCalcGetVolumeDataWORD(after.data()), 1);
  EXPECT_EQ(before, after);
  // The spectrum's zero frequency is the sum of the smeared voxels: 64 x 0.5.
  EXPECT_EQ(before[0], 32);
}

}  // namespace
}  // namespace recon_test
