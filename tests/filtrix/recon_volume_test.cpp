// Post-processing of the volume: threshold values from the black mask, gamma
// curves, linear scaling and the 16-bit words.
#include <algorithm>
#include <cfloat>
#include <random>

#include "recon_fixture.h"

namespace recon_test {
namespace {

class VolumeOps : public ReconTest {
 protected:
  static constexpr int kN = 32;

  // One projection from straight above onto a detector that sees the half of
  // the volume with x below about 0; pixel values spread over 0 .. 40000.
  bool Project(int blackThreshold) {
    std::vector<float> geom;
    const int W = 44, H = 100;
    AppendRecord(geom, {0.31, 0.17, 200}, {-22.3, -25.1, -40}, {1, 0, 0}, {0, 1, 0}, W, H, 0.5, 0.5);
    const int size[3] = {W, H, 1};
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> pixel(0, 40000);
    image_.resize(W * H);
    for (auto& s : image_) s = static_cast<uint16_t>(pixel(rng));
    return FartCalcSetGeometry(size, geom.data(), nullptr, -1) == 1 && (Grid{kN, 32.0}.Set()) &&
           FartCalcCreateBlackMask(blackThreshold) == 1 && FartCalcCalcATMF(0, image_.data()) == 1;
  }
  // The smeared volume itself (times N^3 / 2): one projection, flat weights,
  // the estimate equal to its spectrum.
  bool Reconstruct() { return FartCalcCreateFrequencyMask(0.5f) == 1 && FartCalcRunFART(1.0f, 1, 0.0f) == 1; }
  // A volume of zeros: the iterative solver without passes.
  bool Zeros() {
    return FartCalcCreateFrequencyMask(0.5f) == 1 && FartCalcRunFART(0.5f, 0, 0.0f) == 1;
  }
  std::vector<uint16_t> Words() {
    std::vector<uint16_t> words(kN * kN * kN);
    EXPECT_EQ(FartCalcGetVolumeDataWORD(words.data()), 1);
    return words;
  }
  std::vector<uint16_t> image_;
};

TEST_F(VolumeOps, WordsTruncateAndKeepTheLowSixteenBits) {
  ASSERT_TRUE(Init());
  ASSERT_TRUE(Project(-1));
  ASSERT_TRUE(Zeros());
  // Scaling a constant volume sets every voxel to the target maximum.
  const struct {
    float value;
    uint16_t word;
  } cases[] = {{-0.5f, 0}, {65535.9f, 65535}, {65536.0f, 0}, {-1.0f, 65535}, {1234.7f, 1234}, {70000.0f, 4464}};
  for (const auto& c : cases) {
    ASSERT_EQ(FartCalcScaleVolumeData(c.value, -10.0f), 1);
    const auto words = Words();
    EXPECT_EQ(words.front(), c.word) << c.value;
    EXPECT_TRUE(std::all_of(words.begin(), words.end(), [&](uint16_t w) { return w == words.front(); }));
  }
  EXPECT_EQ(FartCalcGetVolumeDataWORD(nullptr), 0);
  EXPECT_LAST_ERROR("Null parameter not allowed.", "GetVolumeDataWORD", "Parameter: pwVolume", 1);
}

TEST_F(VolumeOps, ScalingNeedsAnOrderedTargetRange) {
  ASSERT_TRUE(Init());
  ASSERT_TRUE(Project(-1));
  ASSERT_TRUE(Reconstruct());
  EXPECT_EQ(FartCalcScaleVolumeData(1.0f, 1.0f), 0);
  EXPECT_LAST_ERROR("Invalid scaling values.", "ScaleVolumeData", "Min: 1.000000, Max: 1.000000", 1);
  EXPECT_EQ(FartCalcScaleVolumeData(0.0f, 5.0f), 0);
  EXPECT_LAST_ERROR("Invalid scaling values.", "ScaleVolumeData", "Min: 5.000000, Max: 0.000000", 1);
  ASSERT_EQ(FartCalcScaleVolumeData(50000.0f, 100.0f), 1);
  const auto words = Words();
  EXPECT_EQ(*std::min_element(words.begin(), words.end()), 100);
  EXPECT_GE(*std::max_element(words.begin(), words.end()), 49999);
}

TEST_F(VolumeOps, ThresholdValuesNeedTheBlackMask) {
  ASSERT_TRUE(Init());
  ASSERT_TRUE(Project(-1));
  FartThresholdValues t;
  EXPECT_EQ(FartCalcGetThresholdValues(&t), 0);
  EXPECT_LAST_ERROR("Black mask not initialized.", "GetThresholdValues", "", 1);
  double gamma = 0;
  EXPECT_EQ(FartCalcApplyGamma(0, 1, 0.3, &gamma), 0);
  EXPECT_LAST_ERROR("Black mask not initialized.", "GetThresholdValues", "", 1);
}

TEST_F(VolumeOps, EveryCellMarkedLeavesNoThreshold) {
  // Threshold 0 and no zero pixel: every voxel the detector sees marks its
  // cell, and every voxel it misses does too.
  ASSERT_TRUE(Init());
  std::vector<float> geom;
  AppendRecord(geom, {0.31, 0.17, 200}, {-22.3, -25.1, -40}, {1, 0, 0}, {0, 1, 0}, 44, 100, 0.5, 0.5);
  const int size[3] = {44, 100, 1};
  ASSERT_EQ(FartCalcSetGeometry(size, geom.data(), nullptr, -1), 1);
  ASSERT_TRUE((Grid{kN, 32.0}.Set()));
  ASSERT_EQ(FartCalcCreateBlackMask(0), 1);
  std::vector<uint16_t> ones(44 * 100, 1);
  ASSERT_EQ(FartCalcCalcATMF(0, ones.data()), 1);
  FartThresholdValues t;
  ASSERT_EQ(FartCalcGetThresholdValues(&t), 1);
  EXPECT_EQ(t.fThreshold, -FLT_MAX);
  EXPECT_EQ(t.fPercentBelow, 0.0f);
  EXPECT_LT(t.fMin, t.fMax);
}

TEST_F(VolumeOps, GammaPutsTheThresholdAtTheFraction) {
  // Pixels above 20000 mark their cells: the threshold is the brightest voxel
  // among the darker seen ones, between the minimum and the maximum.
  ASSERT_TRUE(Init());
  ASSERT_TRUE(Project(20000));
  ASSERT_TRUE(Reconstruct());
  FartThresholdValues t;
  ASSERT_EQ(FartCalcGetThresholdValues(&t), 1);
  ASSERT_LT(t.fMin, t.fThreshold);
  ASSERT_LT(t.fThreshold, t.fMax);
  EXPECT_GT(t.fPercentBelow, 40.0f);
  EXPECT_LT(t.fPercentBelow, 100.0f);
  // Cell edge 1 for N = 32: the darker seen voxels reach about 20000 x 0.001 x N^3 / 2.
  EXPECT_NEAR(t.fThreshold, 20.0 * kN * kN * kN / 2, 0.01 * 20.0 * kN * kN * kN / 2);
  double gamma = 0;
  ASSERT_EQ(FartCalcApplyGamma(0.0, 1000.0, 0.25, &gamma), 1);
  const double expected = std::log(0.25) / std::log((double(t.fThreshold) - t.fMin) / (double(t.fMax) - t.fMin));
  ASSERT_GE(expected, 1.0);
  EXPECT_NEAR(gamma, expected, 1e-9);
  const auto words = Words();
  EXPECT_EQ(*std::min_element(words.begin(), words.end()), 0);
  EXPECT_GE(*std::max_element(words.begin(), words.end()), 999);
  EXPECT_LE(*std::max_element(words.begin(), words.end()), 1000);
}

TEST_F(VolumeOps, GammaFallsBackToOptionOne) {
  ASSERT_TRUE(Init());
  ASSERT_TRUE(Project(20000));
  ASSERT_TRUE(Reconstruct());
  double gamma = 0;
  ASSERT_EQ(FartCalcApplyGamma(5.0, 5.0, 0.25, &gamma), 1);  // empty output range
  EXPECT_EQ(gamma, 8.0);
  ASSERT_EQ(FartCalcApplyGamma(0.0, 1.0, 0.6, nullptr), 1);
}

TEST_F(VolumeOps, GammaFitRejectsCutsAndMargins) {
  ASSERT_TRUE(Init());
  ASSERT_TRUE(Project(-1));
  ASSERT_TRUE(Reconstruct());
  const struct {
    float lo, hi;
    int margin;
    const char* details;
  } cases[] = {{0.6f, 0.1f, 0, "LoCut: 0.600000, HiCut: 0.100000, Margin: 0"},
               {0.1f, 0.75f, 0, "LoCut: 0.100000, HiCut: 0.750000, Margin: 0"},
               {0.1f, 0.1f, 16, "LoCut: 0.100000, HiCut: 0.100000, Margin: 16"},
               {0.1f, 0.1f, -1, "LoCut: 0.100000, HiCut: 0.100000, Margin: -1"}};
  for (const auto& c : cases) {
    double gamma = 5.0;
    EXPECT_EQ(FartCalcApplyGammaFit(c.lo, c.hi, c.margin, nullptr, &gamma), 0);
    EXPECT_LAST_ERROR("Invalid input values.", "ApplyGammaFit", c.details, 1);
    EXPECT_EQ(gamma, -1.0);
  }
}

TEST_F(VolumeOps, GammaFitSpreadsTheVolumeMonotonically) {
  ASSERT_TRUE(Init());
  ASSERT_TRUE(Project(-1));
  ASSERT_TRUE(Reconstruct());
  ASSERT_EQ(FartCalcScaleVolumeData(65535.0f, 0.0f), 1);
  const auto before = Words();
  std::vector<uint16_t> fitted(before.size());
  double gamma = 0;
  ASSERT_EQ(FartCalcApplyGammaFit(0.05f, 0.05f, 4, fitted.data(), &gamma), 1);
  EXPECT_GT(gamma, 0.0);
  EXPECT_LT(gamma, 8.0);
  EXPECT_EQ(*std::min_element(fitted.begin(), fitted.end()), 0);
  EXPECT_EQ(*std::max_element(fitted.begin(), fitted.end()), 65535);
  // The volume now holds the fitted values, and the curve keeps the order of the voxels.
  EXPECT_EQ(Words(), fitted);
  std::vector<size_t> order(before.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return before[a] < before[b]; });
  for (size_t i = 1; i < order.size(); ++i)
    if (before[order[i]] > before[order[i - 1]] + 1) {
      ASSERT_GE(fitted[order[i]], fitted[order[i - 1]]) << i;
    }
}

TEST_F(VolumeOps, OperationsNeedAVolume) {
  ASSERT_TRUE(Init());
  FartThresholdValues t;
  double gamma = 0;
  EXPECT_EQ(FartCalcGetThresholdValues(&t), 0);
  EXPECT_LAST_ERROR("Volume size not initialized.", "GetThresholdValues", "", 1);
  EXPECT_EQ(FartCalcApplyGamma(0, 1, 0.3, &gamma), 0);
  EXPECT_LAST_ERROR("Volume size not initialized.", "ApplyGamma", "", 1);
  EXPECT_EQ(FartCalcApplyGammaFit(0.1f, 0.1f, 0, nullptr, &gamma), 0);
  EXPECT_LAST_ERROR("Volume size not initialized.", "ApplyGammaFit", "", 1);
  EXPECT_EQ(gamma, -1.0);
  EXPECT_EQ(FartCalcScaleVolumeData(1, 0), 0);
  EXPECT_LAST_ERROR("Volume size not initialized.", "ScaleVolumeData", "", 1);
  std::vector<uint16_t> words(8);
  EXPECT_EQ(FartCalcGetVolumeDataWORD(words.data()), 0);
  EXPECT_LAST_ERROR("Volume size not initialized.", "GetVolumeDataWORD", "", 1);
}

}  // namespace
}  // namespace recon_test
