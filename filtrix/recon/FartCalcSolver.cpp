// Frequency weights of the projections and the two FART solvers.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <vector>

#include "FartCalc.h"

namespace {

// Work over n floats (or M positions) is cut into this many fixed pieces, so
// that sums come out the same for any number of threads.
constexpr size_t kPieces = 256;

struct Vec {
  double x, y, z;
};
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Norm(Vec a) { return std::sqrt(Dot(a, a)); }

// Weight of frequency point k for a projection whose source sits at P from
// the reference centre: 255 at the origin, falling linearly along the axis
// through P to 0 where k leaves the sphere of radius |P| - tolerance.
uint8_t SphereWeight(Vec P, Vec k, double tolerance) {
  const double r2 = Dot(P, P);
  const double t = Dot(k, P) / r2;
  // Splits k into its part along P and the rest. The rest fixes where the line through k parallel
  // to P enters the sphere around P: at distance r - sqrt(s) from the origin's side.
  const Vec proj{t * P.x, t * P.y, t * P.z};
  const Vec perp = k - proj;
  const double perp2 = Dot(perp, perp);
  const double r = std::sqrt(r2);
  const double s = (r - tolerance) * (r - tolerance) - perp2;
  // A negative s means that this line misses the sphere. The negated test also catches the NaN
  // that a P of length 0 produces.
  if (!(s >= 0.0)) return 0;
  // Example: P = (100, 0, 0), tolerance 10 and k = (5, 0, 0) give s = 8100 and r - sqrt(s) = 10,
  // so v = 255 - 25.5 * 5 = 127.5, stored as 127. Norm(proj) has no sign, so the caller must pass
  // the source on k's side.
  double v = 255.0 + (-255.0 / (r - std::sqrt(s))) * Norm(proj);
  if (!(v >= 0.0)) v = 0.0;  // also a degenerate NaN
  if (v > 255.0) v = 255.0;
  return static_cast<uint8_t>(v);
}

// What FreqFactor needs for one projection, worked out once. d is the source position relative to
// m_fCentre, e its length, and scale the volume's extent divided by N for each component.
struct MaskGeometry {
  int n;
  float axis1[3], axis2[3], axis3[3];
  double scale[3];
  Vec d, minusD;
  double e;
  double tolerance;
  bool flat;  // option 0 == 1: weights 0 or 255
};

// Returns the weight of one spectrum position, given as array coordinates. A negative tolerance
// switches the weighting off: the first test gives 255 even to positions with a zero coordinate,
// which otherwise get 0.
uint8_t FreqFactor(const MaskGeometry& g, double fx, double fy, double fz) {
  if (g.tolerance < 0.0) return 255;
  if (fx == 0.0 || fy == 0.0 || fz == 0.0) return 0;
  const double half = g.n / 2;
  // The upper half of an axis holds the negative frequencies: with n = 8, index 3 stays 3, 4
  // becomes -4 and 7 becomes -1. The third coordinate is not folded, because the half spectrum
  // stores only its non-negative side.
  if (fx >= half) fx -= g.n;
  if (fy >= half) fy -= g.n;
  // fz counts floats, two for each complex value, hence the 0.5: float position 6 is frequency 3.
  const Vec k{(fx * g.axis1[0] + fy * g.axis2[0] + 0.5 * fz * g.axis3[0]) * g.scale[0],
              (fx * g.axis1[1] + fy * g.axis2[1] + 0.5 * fz * g.axis3[1]) * g.scale[1],
              (fx * g.axis1[2] + fy * g.axis2[2] + 0.5 * fz * g.axis3[2]) * g.scale[2]};
  // Adding the tolerance to the distance shrinks both spheres to radius e - tolerance. With d =
  // (100, 0, 0) and tolerance 10, k = (10, 0, 0) gives d1 = 100 and is cut to 0, just where
  // SphereWeight's ramp ends. Testing d and -d treats k and -k alike, matching the conjugate
  // symmetry of a real volume's spectrum.
  const double d1 = Norm(k - g.d) + g.tolerance;
  const double d2 = Norm(k - g.minusD) + g.tolerance;
  if (d1 <= g.e || d2 <= g.e) return 0;
  if (g.flat) return 255;
  return SphereWeight(d1 < d2 ? g.d : g.minusD, k, g.tolerance);
}

// The classic locale keeps the decimal point a dot whatever the program's global locale is. The
// stream's default six digits turn the widened version number back into 0.634.
std::string Number(double value) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out << value;
  return out.str();
}

}  // namespace

// Builds one block of M weight bytes per projection and, for each position, the sum of its weights
// over the projections. The old mask and its flag go first, so a failed call leaves RunFART
// refusing to run instead of using stale weights.
int CFartCalc::CreateFrequencyMask(float tolerance) {
  try {
    m_pbMask.Release();
    m_pfMaskSum.Release();
    m_bFrequencyMask = 0;
    if (!m_bInitialized) {
      SetError("Initialization not completed.", "CreateFrequencyMask", "", 1);
      return 0;
    }
    if (!m_bGeometry) {
      SetError("Geometry not initialized.", "CreateFrequencyMask", "", 1);
      return 0;
    }
    if (!m_bVolumeSize) {
      SetError("Volume size not initialized.", "CreateFrequencyMask", "", 1);
      return 0;
    }
    const uint64_t n = static_cast<uint64_t>(m_iVolSize);
    // One weight serves a complex value, thus two floats. For N = 4 the spectrum has 64 + 32 = 96
    // floats and M is 48: 32 positions in the volume block and 16 in the extra plane.
    const uint64_t M = SpectrumFloats() / 2;
    const recon::ByteCount P = static_cast<recon::ByteCount>(m_iProjCount);
    if (!m_pbMask.Allocate(P * M)) {
      SetMemoryError("CreateFrequencyMask", "m_pbMask", P * M);
      return 0;
    }
    if (!m_pfMaskSum.Allocate(M)) {
      m_pbMask.Release();
      SetMemoryError("CreateFrequencyMask", "m_pfMaskSum", static_cast<recon::ByteCount>(M) * 4);
      return 0;
    }
    std::fill(m_pfMaskSum.data(), m_pfMaskSum.data() + M, 0.0f);
    LogLine("FART Version: " + Number(GetVersion()));
    LogLine("LPFactor:     " + Number(0));
    LogLine("Tolerance:    " + Number(tolerance));

    std::vector<MaskGeometry> geometry(static_cast<size_t>(m_iProjCount));
    for (int p = 0; p < m_iProjCount; ++p) {
      MaskGeometry& g = geometry[static_cast<size_t>(p)];
      g.n = m_iVolSize;
      std::memcpy(g.axis1, m_fAxis1, sizeof g.axis1);
      std::memcpy(g.axis2, m_fAxis2, sizeof g.axis2);
      std::memcpy(g.axis3, m_fAxis3, sizeof g.axis3);
      // The first three of a projection's 15 floats are its source position.
      for (int c = 0; c < 3; ++c) g.scale[c] = m_fExtent[c] * (1.0 / m_iVolSize);
      const float* f = &m_pfGeom[static_cast<size_t>(p) * 15];
      g.d = {static_cast<double>(f[0]) - m_fCentre[0], static_cast<double>(f[1]) - m_fCentre[1],
             static_cast<double>(f[2]) - m_fCentre[2]};
      g.minusD = {-g.d.x, -g.d.y, -g.d.z};
      g.e = Norm(g.d);
      g.tolerance = tolerance;
      g.flat = m_iOptions[0] == 1;
    }

    // Byte q of a block: first the volume block's complex positions (x, y,
    // float position t of the real part), then the extra plane's (x, float
    // position j, third-axis coordinate N). Each position sums its weights over
    // the projections in their order, whichever thread computes it.
    const uint64_t halfN = n / 2;
    const uint64_t blockPositions = n * n * halfN;
    const size_t pieces = static_cast<size_t>(std::min<uint64_t>(kPieces, M));
    recon::ParallelFor(pieces, [&](size_t piece) {
      // Neighbouring pieces share their bound, so the ranges cover M without gap or overlap. Each
      // piece writes only its own range of the mask and the sums, which is why no lock is needed.
      const uint64_t q0 = M * piece / pieces, q1 = M * (piece + 1) / pieces;
      for (int p = 0; p < m_iProjCount; ++p) {
        uint8_t* out = m_pbMask.data() + static_cast<uint64_t>(p) * M;
        // The filter slot's file holds a radial map instead of a spectrum, so its weights are 0
        // and it adds nothing to the sums.
        if (IsFilterSlot(p)) {
          std::memset(out + q0, 0, static_cast<size_t>(q1 - q0));
          continue;
        }
        const MaskGeometry& g = geometry[static_cast<size_t>(p)];
        for (uint64_t q = q0; q < q1; ++q) {
          double fx, fy, fz;
          if (q < blockPositions) {
            // Example for N = 4: q = 13 gives x = 13 / 8 = 1, y = 6 % 4 = 2 and float position 2 *
            // (13 % 2) = 2.
            fx = static_cast<double>(q / (n * halfN));
            fy = static_cast<double>((q / halfN) % n);
            fz = static_cast<double>(2 * (q % halfN));
          } else {
            const uint64_t r = q - blockPositions;
            fx = static_cast<double>(r / n);
            fy = static_cast<double>(2 * (r % n));
            fz = static_cast<double>(n);
          }
          const uint8_t w = FreqFactor(g, fx, fy, fz);
          out[q] = w;
          // The weights are whole numbers, which a float adds exactly up to 2^24, enough for 65793
          // projections at 255 each.
          m_pfMaskSum[q] += static_cast<float>(w);
        }
      }
    });
    m_iMaskVolSize = m_iVolSize;
    m_iMaskProjCount = m_iProjCount;
    // Set last, so that an exception on the way leaves the flag at 0.
    m_bFrequencyMask = 1;
    return 1;
  } catch (...) {
    SetError("Unexpected exception.", "CreateFrequencyMask", "", 3);
    return 0;
  }
}

int CFartCalc::RunFART(float relaxation, int iterations, float filterWeight) {
  if (!m_bInitialized) {
    SetError("Initialization not completed.", "RunFART", "", 1);
    return 0;
  }
  if (!m_bGeometry) {
    SetError("Geometry not initialized.", "RunFART", "", 1);
    return 0;
  }
  if (!m_bVolumeSize) {
    SetError("Volume size not initialized.", "RunFART", "", 1);
    return 0;
  }
  // A mask built for another N or projection count would be read beyond its blocks.
  if (!m_bFrequencyMask || m_pbMask.empty() || m_iMaskVolSize != m_iVolSize || m_iMaskProjCount != m_iProjCount) {
    SetError("Frequency mask not initialized.", "RunFART", "", 1);
    return 0;
  }
  // CreateFrequencyMask reads the same option to choose flat weights, so after changing it the
  // mask should be built again. The single-pass solver ignores iterations and filterWeight.
  if (m_iOptions[0] == 1) return NonIterFART(relaxation);
  return IterFART(relaxation, iterations, filterWeight);
}

bool CFartCalc::AllocateSolverBuffers(const char* function, recon::Block<float>& guess, recon::Block<float>& atmf) {
  const uint64_t n = SpectrumFloats();
  if (!guess.Allocate(n)) {
    SetMemoryError(function, "pfGuess", static_cast<recon::ByteCount>(n) * 4);
    return false;
  }
  if (!atmf.Allocate(n)) {
    SetMemoryError(function, "pfATMF", static_cast<recon::ByteCount>(n) * 4);
    return false;
  }
  // Both solvers accumulate into the estimate, so it must start at zero. The other buffer needs no
  // clearing, since each file read fills it completely before use.
  std::fill(guess.data(), guess.data() + n, 0.0f);
  return true;
}

// Overwrites the volume and the extra plane with the estimate and transforms them back in place;
// whatever CalcATMF left there is lost.
int CFartCalc::InverseOfEstimate(const float* guess) {
  // The estimate in file order: the volume block, then the extra plane.
  const uint64_t n = SpectrumFloats();
  const uint64_t blockFloats = n - 2 * static_cast<uint64_t>(m_iVolSize) * static_cast<uint64_t>(m_iVolSize);
  std::memcpy(m_3DVol.data(), guess, blockFloats * 4);
  std::memcpy(m_2DSpeq.data(), guess + blockFloats, (n - blockFloats) * 4);
  return Rlft3(-1);
}

// Moves the estimate towards one stored spectrum after another, so the order of the projections
// affects the result. Each pass reads all files again, which keeps only one spectrum in memory.
// With iterations at 0 or below, no file is read and the zero estimate is transformed.
int CFartCalc::IterFART(float relaxation, int iterations, float filterWeight) {
  try {
    LogLine("Relaxation: " + Number(relaxation));
    LogLine("");
    const uint64_t n = SpectrumFloats();
    recon::Block<float> guess, atmf;
    if (!AllocateSolverBuffers("IterFART", guess, atmf)) return 0;
    const uint64_t M = n / 2;
    const double r = relaxation, w = filterWeight;
    const size_t pieces = static_cast<size_t>(std::min<uint64_t>(kPieces, M));
    // One slot per piece, added in index order afterwards, so the logged error does not depend on
    // thread timing.
    std::vector<double> partial(pieces);
    long long count = 0;
    bool readFailed = false;
    for (int pass = 0; pass < iterations && !readFailed; ++pass) {
      for (int p = 0; p < m_iProjCount; ++p) {
        if (!ReadATMFFile(atmf.data(), n * 4, p)) {
          readFailed = true;
          break;
        }
        const bool filter = IsFilterSlot(p);
        const uint8_t* mask = m_pbMask.data() + static_cast<uint64_t>(p) * M;
        float* g = guess.data();
        const float* f = atmf.data();
        // Pieces cover whole complex positions so a weight byte serves both floats.
        recon::ParallelFor(pieces, [&](size_t piece) {
          const uint64_t j0 = 2 * (M * piece / pieces), j1 = 2 * (M * (piece + 1) / pieces);
          double err = 0.0;
          if (filter) {
            // The slot's map runs from 0 to 1 for positive frequencies, so w = 0.5 scales the
            // estimate by 0.5 to 1.5. It acts on what has been accumulated so far; a weight of 0
            // or less leaves the estimate alone.
            if (w > 0.0)
              for (uint64_t j = j0; j < j1; ++j) g[j] = static_cast<float>(g[j] * ((1.0 - w) + 2.0 * w * f[j]));
          } else if (pass == 0) {
            for (uint64_t j = j0; j < j1; ++j) {
              const double diff = static_cast<double>(g[j]) - f[j];
              err += diff * diff;
              g[j] = static_cast<float>(g[j] + (-r) * diff);
            }
          } else {
            for (uint64_t j = j0; j < j1; j += 2) {
              const uint8_t m = mask[j / 2];
              for (uint64_t k = j; k < j + 2; ++k) {
                const double diff = static_cast<double>(g[k]) - f[k];
                err += diff * diff;
                // The constant is 1/255, mapping the weight to 0..1. Continuing with g = 2, f = 4,
                // r = 0.5 and m = 51, the step is 0.1 and g becomes 2.2.
                if (m > 0) g[k] = static_cast<float>(g[k] - (m * 0.00392156862745098 * r) * diff);
              }
            }
          }
          partial[piece] = err;
        });
        double err = 0.0;
        for (double e : partial) err += e;
        if (!filter && pass == 0) count += static_cast<long long>(n);
        LogLine("proj: " + std::to_string(p + 1) + " " + Number(std::sqrt(err / static_cast<double>(n))));
      }
    }
    LogLine("");
    LogLine("Last Round Count: " + std::to_string(count));
    // The error record is already set by ReadATMFFile. Leaving here keeps the volume as it was
    // before the run.
    if (readFailed) return 0;
    return InverseOfEstimate(guess.data());
  } catch (...) {
    SetError("Unexpected exception.", "IterFART", "", 3);
    return 0;
  }
}

// Forms a weighted average of the stored spectra in one pass over the files; relaxation blends
// between the plain mean (1) and the mask's weighting (0).
int CFartCalc::NonIterFART(float relaxation) {
  try {
    LogLine("Using Non-itertive FART ");
    LogLine("");
    const uint64_t n = SpectrumFloats();
    recon::Block<float> guess, atmf;
    if (!AllocateSolverBuffers("NonIterFART", guess, atmf)) return 0;
    const uint64_t M = n / 2;
    const double r = relaxation;
    const double P = m_iProjCount;
    // Multiplied as doubles, since an int product would overflow from N = 1291 on.
    const double cube = static_cast<double>(m_iVolSize) * m_iVolSize * m_iVolSize;
    const size_t pieces = static_cast<size_t>(std::min<uint64_t>(kPieces, M));
    std::vector<double> partial(pieces);
    double total = 0.0;
    bool readFailed = false;
    for (int p = 0; p < m_iProjCount; ++p) {
      if (!ReadATMFFile(atmf.data(), n * 4, p)) {
        readFailed = true;
        break;
      }
      const uint8_t* mask = m_pbMask.data() + static_cast<uint64_t>(p) * M;
      const float* sums = m_pfMaskSum.data();
      float* g = guess.data();
      const float* f = atmf.data();
      recon::ParallelFor(pieces, [&](size_t piece) {
        const uint64_t i0 = 2 * (M * piece / pieces), i1 = 2 * (M * (piece + 1) / pieces);
        double err = 0.0;
        for (uint64_t i = i0; i < i1; ++i) {
          const double ms = sums[i / 2];
          const double m = mask[i / 2];
          // Over all projections the factors of a position add up to 1. With P = 4, r = 0.2 and
          // weights 255, 255, 0, 0 they are 0.45, 0.45, 0.05 and 0.05. Where no projection has
          // weight, the plain 1 / P avoids a division by zero.
          const double factor = ms > 0.0 ? r / P + (1.0 - r) * (m / ms) : 1.0 / P;
          g[i] = static_cast<float>(g[i] + factor * f[i]);
          // Taken after the addition, so the logged figure compares the partly built average with
          // this spectrum, unlike IterFART, which measures before its update.
          const double diff = static_cast<double>(g[i]) - f[i];
          err += diff * diff;
        }
        partial[piece] = err;
      });
      double err = 0.0;
      for (double e : partial) err += e;
      const double mse = (1.0 / static_cast<double>(n)) * err;
      total += mse;
      LogLine("proj: " + std::to_string(p + 1) + "  - L2: " + Number(std::sqrt(mse) / cube));
    }
    LogLine("");
    LogLine(" - L2 norm: " + Number(std::sqrt(total / P) / cube));
    LogLine("");
    if (readFailed) return 0;
    return InverseOfEstimate(guess.data());
  } catch (...) {
    SetError("Unexpected exception.", "NonIterFART", "", 3);
    return 0;
  }
}
