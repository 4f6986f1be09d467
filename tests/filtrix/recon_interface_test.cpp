// The exported engine interface: lifecycle, the global error record, set-up
// checks, options, the log and the solvers' state checks.
#include <cstring>
#include <functional>
#include <sstream>

#include "recon_fixture.h"

namespace recon_test {
namespace {

// The name serves twice: it names the generated test, so it may hold only letters, digits and
// underscores, and it is the function text expected in the error record, so it must match the
// exported name exactly. The call wraps the export so that 0 stands for refusal.
struct NoEngineCase {
  const char* name;
  std::function<int()> call;
};

// Built on the plain gtest base, not on ReconTest, because these cases need a process with no
// engine in it. That holds in any test order, since ReconTest::TearDown finalises whatever a test
// has left behind.
class WithoutEngine : public ::testing::TestWithParam<NoEngineCase> {};

TEST_P(WithoutEngine, ReportsInitializationNotCompleted) {
  const auto& c = GetParam();
  EXPECT_EQ(c.call(), 0);
  EXPECT_LAST_ERROR("Initialization not completed.", c.name, "", 1);
}

// Non-null arguments for the calls below, so that the absent engine is the only thing left to
// complain about. They sit at namespace scope because the captureless lambdas can then use them.
// The 15 floats make one geometry record.
const float kVec[3] = {1, 1, 1};
const int kSize[3] = {1, 1, 1};
float g_float[15] = {};
uint16_t g_words[8] = {};
double g_double = 0;
FartThresholdValues g_values;

INSTANTIATE_TEST_SUITE_P(
    Exports, WithoutEngine,
    ::testing::Values(
        NoEngineCase{"FartCalcFinalize", [] { return FartCalcFinalize(); }},
        NoEngineCase{"FartCalcSetGeometry", [] { return FartCalcSetGeometry(kSize, g_float, nullptr, -1); }},
        NoEngineCase{"FartCalcSetVolumeSize", [] { return FartCalcSetVolumeSize(2, kVec, kVec, kVec, kVec, kVec); }},
        NoEngineCase{"FartCalcCreateBlackMask", [] { return FartCalcCreateBlackMask(0); }},
        NoEngineCase{"FartCalcCalcATMF", [] { return FartCalcCalcATMF(0, g_words); }},
        NoEngineCase{"FartCalcCreateFrequencyMask", [] { return FartCalcCreateFrequencyMask(0); }},
        NoEngineCase{"FartCalcRunFART", [] { return FartCalcRunFART(0.5f, 1, 0); }},
        NoEngineCase{"FartCalcApplyGamma", [] { return FartCalcApplyGamma(0, 1, 0.3, &g_double); }},
        NoEngineCase{"FartCalcApplyGammaFit", [] { return FartCalcApplyGammaFit(0.1f, 0.1f, 0, g_words, &g_double); }},
        NoEngineCase{"FartCalcScaleVolumeData", [] { return FartCalcScaleVolumeData(1, 0); }},
        NoEngineCase{"FartCalcGetThresholdValues", [] { return FartCalcGetThresholdValues(&g_values); }},
        NoEngineCase{"FartCalcGetVolumeDataWORD", [] { return FartCalcGetVolumeDataWORD(g_words); }},
        NoEngineCase{"FartCalcGetVersion", [] { return FartCalcGetVersion() == 0.0 ? 0 : 1; }}),
    [](const auto& info) { return std::string(info.param.name); });

class Lifecycle : public ReconTest {};

// The version doubles as a probe for a live engine, as it reads 0.0 without one. Reading it again
// after the refused call shows that the first engine was neither replaced nor destroyed. The value
// is the float 0.634 widened to double, hence 0.6340000033378601 and not 0.634.
TEST_F(Lifecycle, SecondInitializeIsRefusedAndTheFirstEngineStays) {
  ASSERT_TRUE(Init());
  EXPECT_EQ(FartCalcGetVersion(), static_cast<double>(0.634f));
  EXPECT_EQ(FartCalcInitialize(folder_.c_str()), 0);
  EXPECT_LAST_ERROR("FartCalc already initialized.", "FartCalcInitialize", "", 1);
  EXPECT_EQ(FartCalcGetVersion(), 0.6340000033378601);
}

TEST_F(Lifecycle, FinalizeTwice) {
  ASSERT_TRUE(Init());
  EXPECT_EQ(FartCalcFinalize(), 1);
  EXPECT_EQ(FartCalcFinalize(), 0);
  EXPECT_LAST_ERROR("Initialization not completed.", "FartCalcFinalize", "", 1);
  // A new engine after the old one is gone.
  EXPECT_TRUE(Init());
}

// The record names "Initialize" here, without the FartCalc prefix that the refusal of a second
// engine carries. Both texts are part of what callers see.
TEST_F(Lifecycle, NullFolderLeavesNoEngine) {
  EXPECT_EQ(FartCalcInitialize(nullptr), 0);
  EXPECT_LAST_ERROR("Null parameter not allowed.", "Initialize", "Parameter: szFolder", 1);
  EXPECT_EQ(FartCalcGetVersion(), 0.0);
}

// The copy works like strncpy: it writes exactly the given number of bytes, pads a short text with
// zeros and adds no terminator to a text that fills the length. No engine is created, so the
// failing finalise call fills the record and the texts can still be read.
TEST_F(Lifecycle, ErrorTextsAreCopiedUpToTheGivenLength) {
  FartCalcFinalize();  // "Initialization not completed." / "FartCalcFinalize"
  char buffer[64];
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(FartCalcGetLastErrorMsg(buffer, 5), buffer);
  // Five bytes "Initi" are copied and the sixth is still the 'x' from the memset.
  EXPECT_EQ(std::string(buffer, 6), "Initix");  // five characters, no terminator
  std::memset(buffer, 'x', sizeof buffer);
  FartCalcGetLastErrorFunc(buffer, 40);
  EXPECT_STREQ(buffer, "FartCalcFinalize");
  // "FartCalcFinalize" has 16 characters, so bytes 16 to 39 must be padding, while byte 40 lies
  // past the length and must be untouched.
  for (int i = 16; i < 40; ++i) EXPECT_EQ(buffer[i], '\0') << i;
  EXPECT_EQ(buffer[40], 'x');
  std::memset(buffer, 'x', sizeof buffer);
  FartCalcGetLastErrorDetails(buffer, 3);
  // An empty details text still writes all three bytes, as zeros.
  EXPECT_EQ(std::string(buffer, 4), std::string("\0\0\0x", 4));
  EXPECT_EQ(FartCalcGetLastErrorMsg(nullptr, 10), nullptr);
}

// A successful call does not clear the record. Callers must therefore look at the return value
// first, because the record alone may describe an older failure.
TEST_F(Lifecycle, SuccessLeavesTheEarlierErrorInTheRecord) {
  ASSERT_TRUE(Init());
  const Grid bad{3, 3.0};
  EXPECT_FALSE(bad.Set());
  EXPECT_LAST_ERROR("Invalid volume size.", "SetVolumeSize", "Size: 3", 1);
  EXPECT_TRUE((Grid{4, 4.0}.Set()));
  EXPECT_LAST_ERROR("Invalid volume size.", "SetVolumeSize", "Size: 3", 1);
}

// ---- set-up ----

class SetUpChecks : public ReconTest {};

TEST_F(SetUpChecks, VolumeEdgeMustBeAPowerOfTwo) {
  ASSERT_TRUE(Init());
  // 1 is refused although it is a power of two; the smallest edge accepted below is 2. The
  // negative edge must be turned down as well, with its sign kept in the details.
  for (int n : {0, 1, 3, 6, -4, 12}) {
    EXPECT_FALSE((Grid{n, 4.0}.Set())) << n;
    EXPECT_LAST_ERROR("Invalid volume size.", "SetVolumeSize", "Size: " + std::to_string(n), 1);
  }
  for (int n : {2, 64}) EXPECT_TRUE((Grid{n, 4.0}.Set())) << n;
  const float v[3] = {1, 0, 0};
  // The edge of 8 is valid, so the null second axis is what gets refused. Unlike SetGeometry, this
  // check leaves the details empty and does not name the parameter.
  EXPECT_EQ(FartCalcSetVolumeSize(8, v, v, v, nullptr, v), 0);
  EXPECT_LAST_ERROR("Null parameter not allowed.", "SetVolumeSize", "", 1);
}

TEST_F(SetUpChecks, GeometryArguments) {
  ASSERT_TRUE(Init());
  std::vector<float> geom;
  AppendRecord(geom, {0, 0, 100}, {-2, -2, -20}, {1, 0, 0}, {0, 1, 0}, 4, 4, 1.0, 1.0);
  const int size[3] = {4, 4, 1};
  EXPECT_EQ(FartCalcSetGeometry(nullptr, geom.data(), nullptr, -1), 0);
  EXPECT_LAST_ERROR("Null parameter not allowed.", "SetGeometry", "Parameter: piImgSize", 1);
  EXPECT_EQ(FartCalcSetGeometry(size, nullptr, nullptr, -1), 0);
  EXPECT_LAST_ERROR("Null parameter not allowed.", "SetGeometry", "Parameter: pfGeom", 1);
  const int empty[3] = {4, 0, 1};
  EXPECT_EQ(FartCalcSetGeometry(empty, geom.data(), nullptr, -1), 0);
  EXPECT_LAST_ERROR("Invalid image size.", "SetGeometry", "Size: 4 x 0 x 1", 1);
  // A refused geometry leaves the engine without one.
  ASSERT_TRUE((Grid{4, 4.0}.Set()));
  // The volume is already set at this point, so the missing geometry is the only reason left for
  // the refusal.
  std::vector<uint16_t> image(16, 1);
  EXPECT_EQ(FartCalcCalcATMF(0, image.data()), 0);
  EXPECT_LAST_ERROR("Geometry not initialized.", "CalcATMF", "", 1);
  // The volume is not set again after this, yet CalcATMF succeeds, so a volume size survives a
  // later SetGeometry.
  EXPECT_EQ(FartCalcSetGeometry(size, geom.data(), nullptr, -1), 1);
  EXPECT_EQ(FartCalcCalcATMF(0, image.data()), 1);
}

TEST_F(SetUpChecks, SizesThatCannotFitAreRefused) {
  ASSERT_TRUE(Init());
  // 16384^2 rows of 16386 floats: far beyond any memory.
  EXPECT_FALSE((Grid{16384, 4.0}.Set()));
  // 16384 x 16384 x 16386 floats of 4 bytes give 17594333528064 bytes. The record type is 2 for a
  // failed allocation, where refused arguments and wrong states give 1.
  EXPECT_LAST_ERROR("Memory allocation failed.", "Create3DVolume", "m_3DVol[1][1]: 17594333528064 bytes", 2);
  // 200000 projections' weights of a 256 cube: 200000 x (256^3 + 2 x 256^2) / 2 bytes.
  const int P = 200000;
  std::vector<float> geom;
  geom.reserve(static_cast<size_t>(P) * 15);
  // Detectors of one pixel keep the input small: 15 floats for each projection, 12 MB in total.
  // The volume of edge 256 takes about 68 MB, so the weights are the first thing that cannot fit.
  for (int p = 0; p < P; ++p) AppendRecord(geom, {0, 0, 100}, {-2, -2, -20}, {1, 0, 0}, {0, 1, 0}, 1, 1, 1.0, 1.0);
  const int size[3] = {1, 1, P};
  ASSERT_EQ(FartCalcSetGeometry(size, geom.data(), nullptr, -1), 1);
  ASSERT_TRUE((Grid{256, 4.0}.Set()));
  EXPECT_EQ(FartCalcCreateFrequencyMask(1.0f), 0);
  EXPECT_LAST_ERROR("Memory allocation failed.", "CreateFrequencyMask", "m_pbMask: 1690828800000 bytes", 2);
  // The failed allocation must leave no half-made mask behind, so the solver sees the same state
  // as if none had been requested.
  EXPECT_EQ(FartCalcRunFART(0.5f, 1, 0), 0);
  EXPECT_LAST_ERROR("Frequency mask not initialized.", "RunFART", "", 1);
}

// A small set-up with one or two projections of a constant image over a
// volume of edge 4 that the detector sees whole.
class SmallRun : public ReconTest {
 protected:
  // Expects a live engine, then sets geometry and volume before CalcATMF, which needs the
  // geometry. The magnification is at most 120 / 98, about 1.22, so the volume's shadow stays
  // within 3 units of the detector centre, far inside its half width of 16.
  bool Prepare(int projections = 1, int filterSlot = -1) {
    std::vector<float> geom;
    for (int p = 0; p < projections; ++p)
      AppendRecord(geom, {0.3 + p, 0.2, 100}, {-16, -16, -20}, {1, 0, 0}, {0, 1, 0}, 32, 32, 1.0, 1.0);
    const int size[3] = {32, 32, projections};
    stack_.assign(static_cast<size_t>(projections) * 32 * 32, 0);
    // Values run from 100 to 999 and depend on the index alone: 100, 819, 638 and so on. The first
    // projection therefore has the same pixels whether one or two are prepared, which the filter
    // slot test relies on.
    for (size_t i = 0; i < stack_.size(); ++i) stack_[i] = static_cast<uint16_t>(100 + (i * 7919) % 900);
    if (FartCalcSetGeometry(size, geom.data(), nullptr, filterSlot) != 1 || !(Grid{4, 4.0}.Set())) return false;
    for (int p = 0; p < projections; ++p)
      if (FartCalcCalcATMF(p, stack_.data()) != 1) return false;
    return true;
  }
  // Read while the engine is still alive, so the log must have reached the disk by the time
  // RunFART returns. A missing file gives an empty list, which is why callers check the size
  // before indexing.
  std::vector<std::string> LogLines() const {
    std::ifstream in(File("recoresult.txt"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // Holds 64 words, so it fits only the volume of edge 4 that Prepare sets. The check is an EXPECT
  // because gtest's ASSERT macros cannot be used in a function that returns a value.
  std::vector<uint16_t> Words() const {
    std::vector<uint16_t> words(64);
    EXPECT_EQ(FartCalcGetVolumeDataWORD(words.data()), 1);
    return words;
  }
  std::vector<uint16_t> stack_;
};

struct OptionsCase {
  const char* file;  // nullptr: no options file
  bool nonIterative;
  double fallbackGamma;
};

// SmallRun already derives from the gtest base, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second base.
class Options : public SmallRun, public ::testing::WithParamInterface<OptionsCase> {};

TEST_P(Options, SelectSolverAndFallbackGamma) {
  const auto& c = GetParam();
  if (c.file) WriteOptions(c.file);
  ASSERT_TRUE(Init());
  ASSERT_TRUE(Prepare());
  ASSERT_EQ(FartCalcCreateBlackMask(0), 1);
  ASSERT_EQ(FartCalcCreateFrequencyMask(0.5f), 1);
  ASSERT_EQ(FartCalcRunFART(0.5f, 1, 0.0f), 1);
  const auto lines = LogLines();
  ASSERT_GE(lines.size(), 4u);
  // The fourth log line tells which solver ran. The text is compared byte for byte, including the
  // trailing space.
  EXPECT_EQ(lines[3], c.nonIterative ? "Using Non-itertive FART " : "Relaxation: 0.5");
  // A fraction above 0.5 never fits: the gamma is option 1, or 8 for -1.
  double gamma = 0;
  EXPECT_EQ(FartCalcApplyGamma(0.0, 100.0, 0.6, &gamma), 1);
  EXPECT_EQ(gamma, c.fallbackGamma);
}

// The file holds a count followed by that many options. "2 1 4" sets option 0 to 1 and option 1 to
// 4. With a count of 0, -1 or 257, or an unreadable one, the defaults stay. "3 1 x 5" keeps the 1
// read before the bad entry, and option 1 stays at its default, giving a gamma of 8.
INSTANTIATE_TEST_SUITE_P(Files, Options,
                         ::testing::Values(OptionsCase{nullptr, false, 8.0}, OptionsCase{"1 1", true, 8.0},
                                           OptionsCase{"2 1 4", true, 4.0}, OptionsCase{"2\n0\n-1", false, 8.0},
                                           OptionsCase{"0 1", false, 8.0}, OptionsCase{"-1 1", false, 8.0},
                                           OptionsCase{"257 1 4", false, 8.0}, OptionsCase{"3 1 x 5", true, 8.0},
                                           OptionsCase{"x", false, 8.0}));

TEST_F(SmallRun, LogOfTwoProjectionsAndTwoPasses) {
  ASSERT_TRUE(Init());
  ASSERT_TRUE(Prepare(2));
  ASSERT_EQ(FartCalcCreateFrequencyMask(1.5f), 1);
  ASSERT_EQ(FartCalcRunFART(0.25f, 2, 0.0f), 1);
  const auto lines = LogLines();
  // Four header lines, a blank, two passes of two projections, a blank and the count: 4 + 1 + 4 +
  // 1 + 1 = 11.
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[0], "FART Version: 0.634");
  EXPECT_EQ(lines[1], "LPFactor:     0");
  EXPECT_EQ(lines[2], "Tolerance:    1.5");
  EXPECT_EQ(lines[3], "Relaxation: 0.25");
  EXPECT_EQ(lines[4], "");
  // Projections are numbered from 1 and repeat in order in each pass: 1, 2, 1, 2. Calling rfind
  // with position 0 tests for a prefix, so the rest of the line is left open.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(lines[5 + i].rfind("proj: " + std::to_string(1 + i % 2) + " ", 0), 0u) << i;
  EXPECT_EQ(lines[9], "");
  // Every float of both spectra counts once in the first pass.
  EXPECT_EQ(lines[10], "Last Round Count: " + std::to_string(2 * (64 + 32)));
}

TEST_F(SmallRun, SolverNeedsAMaskThatFitsTheVolume) {
  ASSERT_TRUE(Init());
  ASSERT_TRUE(Prepare());
  EXPECT_EQ(FartCalcRunFART(0.5f, 1, 0.0f), 0);
  EXPECT_LAST_ERROR("Frequency mask not initialized.", "RunFART", "", 1);
  ASSERT_EQ(FartCalcCreateFrequencyMask(0.5f), 1);
  EXPECT_EQ(FartCalcRunFART(0.5f, 1, 0.0f), 1);
  // A new edge without a new mask: the old weights no longer fit the spectra.
  ASSERT_TRUE((Grid{8, 4.0}.Set()));
  // A spectrum of edge 8 has 8 x 8 x 10 = 640 floats where edge 4 had 96, so using the old weights
  // would run past their end. The solver must refuse although a mask was made earlier.
  EXPECT_EQ(FartCalcRunFART(0.5f, 1, 0.0f), 0);
  EXPECT_LAST_ERROR("Frequency mask not initialized.", "RunFART", "", 1);
}

// Zero passes is a valid request, not an error, and the words can be read without scaling first.
TEST_F(SmallRun, ZeroPassesGiveAZeroVolume) {
  ASSERT_TRUE(Init());
  ASSERT_TRUE(Prepare());
  ASSERT_EQ(FartCalcCreateFrequencyMask(0.5f), 1);
  ASSERT_EQ(FartCalcRunFART(0.5f, 0, 0.0f), 1);
  EXPECT_EQ(Words(), std::vector<uint16_t>(64, 0));
  EXPECT_EQ(LogLines().back(), "Last Round Count: 0");
}

// Compares one projection alone with the same projection plus a second slot named as the filter.
// At weight 0 the slot must count neither as a filter nor as a projection, so the words match
// exactly; at 0.5 they must differ.
TEST_F(SmallRun, FilterSlotMultipliesOnlyWithAPositiveWeight) {
  ASSERT_TRUE(Init());
  ASSERT_TRUE(Prepare(1));
  ASSERT_EQ(FartCalcCreateFrequencyMask(0.5f), 1);
  ASSERT_EQ(FartCalcRunFART(1.0f, 1, 0.0f), 1);
  ASSERT_EQ(FartCalcScaleVolumeData(60000.0f, 0.0f), 1);
  const auto alone = Words();
  // Without this the next Init would be refused and the old engine would stay in use.
  ASSERT_EQ(FartCalcFinalize(), 1);

  ASSERT_TRUE(Init());
  ASSERT_TRUE(Prepare(2, 1));
  ASSERT_EQ(FartCalcCreateFrequencyMask(0.5f), 1);
  ASSERT_EQ(FartCalcRunFART(1.0f, 1, 0.0f), 1);
  ASSERT_EQ(FartCalcScaleVolumeData(60000.0f, 0.0f), 1);
  EXPECT_EQ(Words(), alone);
  ASSERT_EQ(FartCalcRunFART(1.0f, 1, 0.5f), 1);
  ASSERT_EQ(FartCalcScaleVolumeData(60000.0f, 0.0f), 1);
  EXPECT_NE(Words(), alone);
}

// The checks run in a fixed order, geometry, then volume, then mask, and the record names the
// first one that fails. RunFART lacks all three at the start but reports the geometry.
TEST_F(SmallRun, SolverCallsOutOfOrder) {
  ASSERT_TRUE(Init());
  EXPECT_EQ(FartCalcCreateFrequencyMask(0.5f), 0);
  EXPECT_LAST_ERROR("Geometry not initialized.", "CreateFrequencyMask", "", 1);
  EXPECT_EQ(FartCalcRunFART(0.5f, 1, 0.0f), 0);
  EXPECT_LAST_ERROR("Geometry not initialized.", "RunFART", "", 1);
  std::vector<float> geom;
  AppendRecord(geom, {0, 0, 100}, {-2, -2, -20}, {1, 0, 0}, {0, 1, 0}, 4, 4, 1.0, 1.0);
  const int size[3] = {4, 4, 1};
  ASSERT_EQ(FartCalcSetGeometry(size, geom.data(), nullptr, -1), 1);
  EXPECT_EQ(FartCalcCreateFrequencyMask(0.5f), 0);
  EXPECT_LAST_ERROR("Volume size not initialized.", "CreateFrequencyMask", "", 1);
  EXPECT_EQ(FartCalcRunFART(0.5f, 1, 0.0f), 0);
  EXPECT_LAST_ERROR("Volume size not initialized.", "RunFART", "", 1);
}

}  // namespace
}  // namespace recon_test
