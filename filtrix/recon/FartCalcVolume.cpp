// Post-processing of the reconstructed volume: threshold values from the black
// mask, gamma curves, linear scaling and the 16-bit output.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "FartCalc.h"

namespace {

constexpr float kFloatMax = std::numeric_limits<float>::max();

// Truncated toward zero and reduced to its low 16 bits; values beyond any
// integer (and NaN) give 0.
uint16_t Word(float value) {
  // Example: 70000.9 is cut to 70000 and wraps to 4464.
  const double t = std::trunc(static_cast<double>(value));
  if (!std::isfinite(t)) return 0;
  double m = std::fmod(t, 65536.0);
  // fmod keeps the sign of its input, so -1.5 leaves -1 here and ends as 65535. A negative double
  // must not reach the cast, whose result would be undefined.
  if (m < 0) m += 65536.0;
  return static_cast<uint16_t>(m);
}

// Pieces of the volume handed to the threads; every voxel is mapped on its own,
// so the number of threads does not change the result.
constexpr size_t kVoxelPieces = 256;

// fn runs on several threads at once, so it must not change anything it captures.
template <class Fn>
void ForEachVoxel(float* v, uint64_t count, Fn&& fn) {
  const size_t pieces = static_cast<size_t>(std::min<uint64_t>(kVoxelPieces, count));
  recon::ParallelFor(pieces, [&](size_t piece) {
    // Neighbouring pieces compute their common bound with the same formula, so no voxel is missed
    // or mapped twice: 1000 voxels in 256 pieces give 0 to 3, 3 to 7 and so on, ends excluded.
    const uint64_t i0 = count * piece / pieces, i1 = count * (piece + 1) / pieces;
    for (uint64_t i = i0; i < i1; ++i) v[i] = fn(v[i]);
  });
}

std::string Printf(const char* format, double a, double b) {
  char text[256];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

}  // namespace

bool CFartCalc::CheckVolumeOperation(const char* function) {
  if (!m_bInitialized) {
    SetError("Initialization not completed.", function, "", 1);
    return false;
  }
  if (!m_bVolumeSize) {
    SetError("Volume size not initialized.", function, "", 1);
    return false;
  }
  return true;
}

// The threshold is the highest value among the voxels whose mask cell has its low four bits clear;
// minimum and maximum cover the whole volume. If no voxel qualifies, the threshold stays at
// -kFloatMax and the percentage is 0.
int CFartCalc::GetThresholdValues(FartThresholdValues* values) {
  if (!CheckVolumeOperation("GetThresholdValues")) return 0;
  if (m_iBlackThreshold == -1 || m_BlackMask.empty()) {
    SetError("Black mask not initialized.", "GetThresholdValues", "", 1);
    return 0;
  }
  if (!values) {
    SetError("Null parameter not allowed.", "GetThresholdValues", "Parameter: pValues", 1);
    return 0;
  }
  const int n = m_iVolSize;
  const float* v = m_3DVol.data();
  float minimum = kFloatMax, maximum = -kFloatMax, threshold = -kFloatMax;
  size_t i = 0;
  for (int x = 0; x < n; ++x)
    for (int y = 0; y < n; ++y)
      for (int z = 0; z < n; ++z, ++i) {
        const float value = v[i];
        // A negative cell means the voxel has no mask entry: it cannot raise the threshold but
        // still counts for minimum and maximum.
        const int cell = CellOf(x, y, z);
        if (cell >= 0 && (m_BlackMask[static_cast<size_t>(cell)] & 15) == 0 && value > threshold) threshold = value;
        if (value > maximum) maximum = value;
        if (value < minimum) minimum = value;
      }
  const uint64_t total = static_cast<uint64_t>(n) * n * n;
  uint64_t below = 0;
  // Needs a second pass, since the threshold is final only after the first. Voxels equal to it are
  // not counted.
  for (uint64_t k = 0; k < total; ++k)
    if (v[k] < threshold) ++below;
  values->fMin = minimum;
  values->fThreshold = threshold;
  values->fMax = maximum;
  values->fPercentBelow = static_cast<float>(100.0 * static_cast<double>(below) / static_cast<double>(total));
  return 1;
}

// Maps the volume in place to ((v - min) / range)^g * span, with g chosen so that the threshold
// lands on fraction * span. The threshold values have to be read before the voxels are
// overwritten.
int CFartCalc::ApplyGamma(double low, double high, double fraction, double* gamma) {
  try {
    if (!CheckVolumeOperation("ApplyGamma")) return 0;
    FartThresholdValues t;
    if (!GetThresholdValues(&t)) return 0;
    const double span = high - low;
    const double range = static_cast<double>(t.fMax) - t.fMin;
    double g = 0.0;
    bool fitted = false;
    // These conditions keep both logarithms finite and L below zero, so the divisions by L are
    // defined.
    if (t.fMin < t.fMax && low < high && t.fMin < t.fThreshold && t.fThreshold < t.fMax && fraction > 0.0 &&
        fraction <= 0.5) {
      const double L = std::log((static_cast<double>(t.fThreshold) - t.fMin) / range);
      // Equals log(fraction) / L. With the threshold halfway up the range and a fraction of 0.25,
      // g is 2, and 0.5^2 gives 0.25. An exponent below 1 is rejected, and the option or 8 is used
      // instead.
      g = std::log(fraction * span) * (1.0 / L) - std::log(span) * (1.0 / L);
      fitted = g >= 1.0;
    }
    if (!fitted) g = m_iOptions[1] == -1 ? 8.0 : static_cast<double>(m_iOptions[1]);
    // For a constant volume this is infinite, and 0 times infinity gives the NaN caught below.
    const double inv = 1.0 / range;
    const double lo = t.fMin;
    ForEachVoxel(m_3DVol.data(), static_cast<uint64_t>(m_iVolSize) * m_iVolSize * m_iVolSize, [&](float v) {
      double x = (v - lo) * inv;
      if (std::isnan(x)) x = 0.0;  // a constant volume has no range
      return static_cast<float>(std::pow(x, g) * span);
    });
    if (gamma) *gamma = g;
    return 1;
  } catch (...) {
    SetError("Unexpected exception.", "ApplyGamma", "", 3);
    return 0;
  }
}

// Fits a gamma curve to the cumulative histogram of the inner cube, then applies it to the whole
// volume in place, scaled to 0..65535. The words are optional, gamma is not.
int CFartCalc::ApplyGammaFit(float loCut, float hiCut, int margin, uint16_t* words, double* gamma) {
  // Set ahead of the checks, so a failed call leaves -1 in it.
  if (gamma) *gamma = -1.0;
  if (!CheckVolumeOperation("ApplyGammaFit")) return 0;
  const int n = m_iVolSize;
  // A margin below n / 2 leaves at least one voxel in the inner cube, so minimum and maximum are
  // real values.
  if (loCut > 0.5f || hiCut > 0.5f || margin >= n / 2 || margin < 0) {
    char details[256];
    std::snprintf(details, sizeof details, "LoCut: %f, HiCut: %f, Margin: %d", static_cast<double>(loCut),
                  static_cast<double>(hiCut), margin);
    SetError("Invalid input values.", "ApplyGammaFit", details, 1);
    return 0;
  }
  if (!gamma) {
    SetError("Null parameter not allowed.", "ApplyGammaFit", "Parameter: pdGamma", 1);
    return 0;
  }
  float* v = m_3DVol.data();
  const size_t nn = static_cast<size_t>(n);
  auto at = [&](int x, int y, int z) -> float& {
    return v[(static_cast<size_t>(x) * nn + static_cast<size_t>(y)) * nn + static_cast<size_t>(z)];
  };
  float minimum = kFloatMax, maximum = -kFloatMax;
  for (int x = margin; x < n - margin; ++x)
    for (int y = margin; y < n - margin; ++y)
      for (int z = margin; z < n - margin; ++z) {
        const float value = at(x, y, z);
        minimum = std::min(minimum, value);
        maximum = std::max(maximum, value);
      }
  const double inv = 1.0 / (static_cast<double>(maximum) - minimum);
  // NaN (an inner cube without range) counts as the lowest level.
  auto level = [&](float value) {
    double x = (value - static_cast<double>(minimum)) * inv;
    if (!(x >= 0.0)) x = 0.0;
    if (x > 1.0) x = 1.0;
    return x;
  };
  double c[256] = {};
  // Rounds to the nearest of 256 bins: level 0.5 goes to bin 128, level 1 to bin 255. The clamping
  // in level keeps the index in range.
  for (int x = margin; x < n - margin; ++x)
    for (int y = margin; y < n - margin; ++y)
      for (int z = margin; z < n - margin; ++z) c[static_cast<int>(std::floor(level(at(x, y, z)) * 255.0 + 0.5))] += 1.0;
  // Voxels at the lowest level are left out, so they do not weigh on the cuts or on the fit.
  c[0] = 0.0;
  for (int b = 1; b < 256; ++b) c[b] += c[b - 1];
  const double total = c[255];
  int lo = 0;
  for (int b = 0; b < 256; ++b)
    if (c[b] > loCut * total) {
      lo = b;
      break;
    }
  int hi = 0;
  // The search stops at lo + 9, so a bin found here leaves enough bins for the fit.
  if (lo + 8 < 255)
    for (int b = 255; b >= lo + 9; --b)
      if (c[b] < (1.0 - hiCut) * total) {
        hi = b;
        break;
      }
  // Base and scale must be taken before the loops below, which overwrite c[lo] and c[hi].
  const double base = c[lo];
  const double s = 1.0 / (c[hi] - base);
  for (int b = 0; b < 256; ++b)
    if (b < lo) c[b] = 0.0;
  for (int b = lo; b < hi; ++b) c[b] = (c[b] - base) * s;
  for (int b = hi; b < 256; ++b) c[b] = 1.0;
  // If every error is NaN, as for an inner cube without range, no comparison succeeds and 3.0
  // stays.
  double bestError = kFloatMax, best = 3.0;
  // Tries exponents in steps of 0.1 and keeps the one with the least squared error against the
  // normalized histogram; on a tie the smaller one wins.
  for (double g = 0.1; g < 8.0; g += 0.1) {
    double error = 0.0;
    for (int b = lo; b <= hi; ++b) {
      const double diff = c[b] - std::pow((b - lo) * (1.0 / (hi - lo)), g);
      error += diff * diff;
    }
    if (error < bestError) {
      bestError = error;
      best = g;
    }
  }
  // Bins become levels in steps of 1/256: lo 64 and hi 192 give 0.25 and 0.75, so stretch is 2 and
  // level 0.5 becomes 0.5^best.
  const double loLevel = lo * 0.00390625, hiLevel = hi * 0.00390625;
  const double stretch = 1.0 / (hiLevel - loLevel);
  const uint64_t count = static_cast<uint64_t>(n) * nn * nn;
  ForEachVoxel(v, count, [&](float value) {
    double x = (value - static_cast<double>(minimum)) * inv;
    if (std::isnan(x) || x < loLevel) x = 0.0;
    // Values already set to 0 or 1 skip the power: 0 - loLevel could be negative, and its
    // fractional power NaN.
    if (x > hiLevel) x = 1.0;
    else if (x != 0.0 && x != 1.0) x = std::pow((x - loLevel) * stretch, best);
    return static_cast<float>(x * 65535.0);
  });
  if (words)
    for (uint64_t i = 0; i < count; ++i) words[i] = Word(v[i]);
  *gamma = best;
  return 1;
}

int CFartCalc::ScaleVolumeData(float targetMax, float targetMin) {
  if (!CheckVolumeOperation("ScaleVolumeData")) return 0;
  if (targetMin >= targetMax) {
    SetError("Invalid scaling values.", "ScaleVolumeData", Printf("Min: %f, Max: %f", targetMin, targetMax), 1);
    return 0;
  }
  float* v = m_3DVol.data();
  const uint64_t count = static_cast<uint64_t>(m_iVolSize) * m_iVolSize * m_iVolSize;
  float vmin = kFloatMax, vmax = -kFloatMax;
  for (uint64_t i = 0; i < count; ++i) {
    vmin = std::min(vmin, v[i]);
    vmax = std::max(vmax, v[i]);
  }
  double low = vmin;
  // A constant volume gets an artificial range of 1, which avoids dividing by zero and puts every
  // voxel at targetMax: for a value of 5, low is 4 and inv is 1.
  if (vmin == vmax) low = vmax + (-1.0);
  const double inv = 1.0 / (vmax - low);
  const double span = static_cast<double>(targetMax) - targetMin;
  // Example: a volume of 2 to 6 scaled to 0 to 100 turns 3 into 25.
  ForEachVoxel(v, count, [&](float value) { return static_cast<float>(targetMin + span * (inv * (value - low))); });
  return 1;
}

// Copies without scaling, so values outside 0..65535 wrap as in Word. The caller's buffer must
// hold one word per voxel, with z running fastest.
int CFartCalc::GetVolumeDataWORD(uint16_t* words) {
  if (!CheckVolumeOperation("GetVolumeDataWORD")) return 0;
  if (!words) {
    SetError("Null parameter not allowed.", "GetVolumeDataWORD", "Parameter: pwVolume", 1);
    return 0;
  }
  const float* v = m_3DVol.data();
  const uint64_t count = static_cast<uint64_t>(m_iVolSize) * m_iVolSize * m_iVolSize;
  for (uint64_t i = 0; i < count; ++i) words[i] = Word(v[i]);
  return 1;
}
