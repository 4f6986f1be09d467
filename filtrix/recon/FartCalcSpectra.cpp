// Back-smearing of one projection, its spectrum and the ATMF files.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "FartCalc.h"
#include "Vectors.h"

namespace {

static_assert(std::numeric_limits<float>::is_iec559, "ATMF files hold IEEE floats");

// Where a ray meets the detector, for one source position: w = F - C and the
// cross products w x v and u x w that turn the triple products of the ray
// into dot products.
struct FocusState {
  float f[3];
  double wv[3];  // w x v over the pixel width
  double uw[3];  // u x w over the pixel height
  int run;       // the run of columns (see SmearContext::runs) whose focus this is; -1: the record's focus
  int batch;     // voxels projected at once next (see SmearContext::WalkRow)
};

bool SameFocus(const FocusState& a, const FocusState& b) { return std::memcmp(a.f, b.f, sizeof a.f) == 0; }

// What projecting a batch of voxels reads.
struct ProjectInput {
  const float* f;
  const double *wv, *uw, *uv, *base, *e0, *e1, *e2;
};

[[gnu::always_inline]] inline void ProjectBody(const ProjectInput& in, int count, double* __restrict den,
                                               double* __restrict cf, double* __restrict rf) {
  const double f0 = in.f[0], f1 = in.f[1], f2 = in.f[2];
  const double b0 = in.base[0], b1 = in.base[1], b2 = in.base[2];
  const double uv0 = in.uv[0], uv1 = in.uv[1], uv2 = in.uv[2];
  const double wv0 = in.wv[0], wv1 = in.wv[1], wv2 = in.wv[2];
  const double uw0 = in.uw[0], uw1 = in.uw[1], uw2 = in.uw[2];
  const double* __restrict e0 = in.e0;
  const double* __restrict e1 = in.e1;
  const double* __restrict e2 = in.e2;
  for (int k = 0; k < count; ++k) {
    const double d0 = f0 - static_cast<double>(static_cast<float>(b0 + e0[k]));
    const double d1 = f1 - static_cast<double>(static_cast<float>(b1 + e1[k]));
    const double d2 = f2 - static_cast<double>(static_cast<float>(b2 + e2[k]));
    const double D = d0 * uv0 + d1 * uv1 + d2 * uv2;
    const double inv = 1.0 / D;
    den[k] = D;
    cf[k] = (d0 * wv0 + d1 * wv1 + d2 * wv2) * inv;
    rf[k] = (d0 * uw0 + d1 * uw1 + d2 * uw2) * inv;
  }
}

void ProjectPlain(const ProjectInput& in, int count, double* den, double* cf, double* rf) {
  ProjectBody(in, count, den, cf, rf);
}

#if defined(__x86_64__)
// The same operations four voxels at a time (no fused multiply-add: the
// results are those of the plain loop, bit for bit).
__attribute__((target("avx2"))) void ProjectAvx2(const ProjectInput& in, int count, double* den, double* cf,
                                                 double* rf) {
  ProjectBody(in, count, den, cf, rf);
}

// AVX2 where the processor has it, unless FILTRIX_VECTORS asks for plain loops.
bool HasAvx2() { return filtrix::Vectors() != filtrix::VectorLevel::Plain; }
#endif

// Everything one back-smearing pass reads; the walk over the voxels is the
// same for the threads' chunks, their repair and the one-thread run.
struct SmearContext {
  static constexpr int kBatch = 16;  // voxels of a row projected from one focus before they are looked at

  int n = 0, width = 0, height = 0;
  std::vector<double> ex[3];   // per component, per x: its term of the voxel centre
  std::vector<double> ey, ez;  // per index: its term of the voxel centre, 3 components
  std::vector<double> oz[3];   // per component, per z: the origin plus the z term, as RowBase adds them
  float origin[3];
  float u[3], v[3], corner[3];
  double uv[3];
  double pw = 0, ph = 0;
  const float* foci = nullptr;
  std::vector<int> runs;  // per column
  std::vector<FocusState> runFocus;  // per run, at its first column: the source seen from there
  const uint16_t* image = nullptr;
  bool mask = false;
  int threshold = -1;
  // When only the third component of the voxel centres changes along z (the
  // volume's third axis lies along z), the first two components of a voxel's
  // offset from the source are the same for the whole row along z, and the
  // third is the same for every row: the parts of the ray's triple products
  // they give are worked out once (per row, per call) instead of per voxel.
  // Per z, from the fixed source: the third component's terms of the
  // denominator and of the column and row numerators.
  bool zLine = false;
  std::vector<double> zDen, zCol, zRow;

  void SetFocus(FocusState& s, const float* f, int run) const {
    std::memcpy(s.f, f, sizeof s.f);
    s.run = run;
    s.batch = kBatch;
    const double w[3] = {static_cast<double>(f[0]) - corner[0], static_cast<double>(f[1]) - corner[1],
                         static_cast<double>(f[2]) - corner[2]};
    s.wv[0] = (w[1] * v[2] - w[2] * v[1]) / pw;
    s.wv[1] = (w[2] * v[0] - w[0] * v[2]) / pw;
    s.wv[2] = (w[0] * v[1] - w[1] * v[0]) / pw;
    s.uw[0] = (u[1] * w[2] - u[2] * w[1]) / ph;
    s.uw[1] = (u[2] * w[0] - u[0] * w[2]) / ph;
    s.uw[2] = (u[0] * w[1] - u[1] * w[0]) / ph;
  }

  // A hit moves the source to the focus of the column that was hit; true when
  // the source position changed.
  bool MoveFocus(FocusState& s, int column) const {
    const int run = runs[static_cast<size_t>(column)];
    if (run == s.run) return false;
    const float* f = foci + static_cast<size_t>(column) * 3;
    if (std::memcmp(f, s.f, sizeof s.f) == 0) {
      s.run = run;
      return false;
    }
    const int batch = s.batch;
    s = runFocus[static_cast<size_t>(run)];
    s.batch = batch;
    return true;
  }

  // Columns next to each other with the same focus bytes form a run, named
  // by its first column: within a run a hit never moves the source.
  void FindRuns() {
    runs.assign(static_cast<size_t>(width), 0);
    for (int c = 1; c < width; ++c) {
      const float* f = foci + static_cast<size_t>(c) * 3;
      runs[static_cast<size_t>(c)] =
          std::memcmp(f, f - 3, 3 * sizeof(float)) == 0 ? runs[static_cast<size_t>(c) - 1] : c;
    }
    // The terms of each run's source, worked out once instead of at every
    // move of the source.
    runFocus.resize(static_cast<size_t>(width));
    for (int c = 0; c < width; ++c)
      if (runs[static_cast<size_t>(c)] == c)
        SetFocus(runFocus[static_cast<size_t>(c)], foci + static_cast<size_t>(c) * 3, c);
  }

  // The part of the voxel centres that row (y, z) shares.
  void RowBase(int y, int z, double base[3]) const {
    for (int c = 0; c < 3; ++c)
      base[c] = origin[c] + ez[static_cast<size_t>(z) * 3 + c] + ey[static_cast<size_t>(y) * 3 + c];
  }

  // Voxels x0 .. x0 + count - 1 of a row seen from focus s: the denominator
  // of the ray's detector point and its column and row coordinates, in
  // pixels. Every voxel goes through the same operations, whatever the batch
  // and the instruction set.
  void Project(const FocusState& s, const double base[3], int x0, int count, double* den, double* cf,
               double* rf) const {
    const ProjectInput in{s.f, s.wv, s.uw, uv, base, ex[0].data() + x0, ex[1].data() + x0, ex[2].data() + x0};
    // A single voxel (the source moving at every hit) is projected in line.
    if (count == 1) return ProjectBody(in, 1, den, cf, rf);
#if defined(__x86_64__)
    if (HasAvx2()) return ProjectAvx2(in, count, den, cf, rf);
#endif
    ProjectPlain(in, count, den, cf, rf);
  }

  enum Outcome { kMiss, kHit, kParallel };

  // The detector pixel of one projected voxel; on a hit the value and the column.
  Outcome Classify(double D, double cf, double rf, float* value, bool* marked, int* column) const {
    if (D == 0.0) return kParallel;
    // Rounded down, the column lies in 1 .. width - 1 and the row in
    // 1 .. height - 1 exactly when these hold (NaN fails them); there the
    // conversion toward zero rounds down.
    if (cf >= 1.0 && cf < static_cast<double>(width) && rf >= 1.0 && rf < static_cast<double>(height)) {
      const int col = static_cast<int>(cf), row = static_cast<int>(rf);
      const uint16_t sample = image[static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(col)];
      *value = static_cast<float>(sample * 0.001);
      *marked = mask && sample > threshold;
      *column = col;
      return kHit;
    }
    *value = 0.0f;
    *marked = mask;
    return kMiss;
  }

  // The detector pixel seen from the focus through voxel (x, y, z).
  Outcome Look(const FocusState& s, int x, int y, int z, float* value, bool* marked, int* column) const {
    double base[3], D, cf, rf;
    RowBase(y, z, base);
    Project(s, base, x, 1, &D, &cf, &rf);
    return Classify(D, cf, rf, value, marked, column);
  }

  // True when no hit can move the source away from the record's focus f:
  // every column that can be hit (1 .. width - 1) has the same focus bytes.
  // Then every voxel is seen from f whatever the order of the walk.
  bool FixedSource(const float* f) const {
    for (int c = 1; c < width; ++c)
      if (std::memcmp(foci + static_cast<size_t>(c) * 3, f, 3 * sizeof(float)) != 0) return false;
    return true;
  }

  // Voxels (x, y, z0 .. z1 - 1) from the fixed source s into out[z], with the
  // same operations per voxel as WalkRow (the row base of (y, z) plus the x
  // term, rounded to float); marked[z] says whether the voxel marks its
  // black-mask cell. False when a ray runs parallel to the detector.
  bool AlongZPlain(const FocusState& s, int x, int y, int z0, int z1, float* out, uint8_t* marked) const {
    const double f0 = s.f[0], f1 = s.f[1], f2 = s.f[2];
    const double y0 = ey[static_cast<size_t>(y) * 3], y1 = ey[static_cast<size_t>(y) * 3 + 1],
                 y2 = ey[static_cast<size_t>(y) * 3 + 2];
    const double x0 = ex[0][static_cast<size_t>(x)], x1 = ex[1][static_cast<size_t>(x)],
                 x2 = ex[2][static_cast<size_t>(x)];
    for (int z = z0; z < z1; ++z) {
      const size_t k = static_cast<size_t>(z);
      const double b0 = oz[0][k] + y0, b1 = oz[1][k] + y1, b2 = oz[2][k] + y2;
      const double d0 = f0 - static_cast<double>(static_cast<float>(b0 + x0));
      const double d1 = f1 - static_cast<double>(static_cast<float>(b1 + x1));
      const double d2 = f2 - static_cast<double>(static_cast<float>(b2 + x2));
      const double D = d0 * uv[0] + d1 * uv[1] + d2 * uv[2];
      const double inv = 1.0 / D;
      const double cf = (d0 * s.wv[0] + d1 * s.wv[1] + d2 * s.wv[2]) * inv;
      const double rf = (d0 * s.uw[0] + d1 * s.uw[1] + d2 * s.uw[2]) * inv;
      float value;
      bool mark;
      int column;
      if (Classify(D, cf, rf, &value, &mark, &column) == kParallel) return false;
      out[z] = value;
      if (marked) marked[z] = mark;
    }
    return true;
  }

  // Fills zDen, zCol and zRow for the fixed source s when the voxel centres
  // allow it (see zLine): the bits of every term are those AlongZPlain
  // computes for each voxel, so the sums that use them are too.
  void PrepareZLine(const FocusState& s) {
    auto same = [](const double* values, size_t count, size_t stride) {
      for (size_t i = 1; i < count; ++i)
        if (std::memcmp(&values[i * stride], &values[0], sizeof(double)) != 0) return false;
      return true;
    };
    const size_t nn = static_cast<size_t>(n);
    zLine = n > 0 && same(oz[0].data(), nn, 1) && same(oz[1].data(), nn, 1) && same(ex[2].data(), nn, 1) &&
            same(ey.data() + 2, nn, 3);
    if (!zLine) return;
    zDen.resize(nn);
    zCol.resize(nn);
    zRow.resize(nn);
    const double f2 = s.f[2], y2 = ey[2], x2 = ex[2][0];
    for (size_t z = 0; z < nn; ++z) {
      const double d2 = f2 - static_cast<double>(static_cast<float>(oz[2][z] + y2 + x2));
      zDen[z] = d2 * uv[2];
      zCol[z] = d2 * s.wv[2];
      zRow[z] = d2 * s.uw[2];
    }
  }

  bool AlongZ(const FocusState& s, int x, int y, float* out, uint8_t* marked) const;

  // Row (y, z) in order from focus s, which follows the hits; emit(x, value,
  // marked) for every voxel. False where a ray runs parallel to the
  // detector: the walk stops before that voxel.
  template <class Emit>
  bool WalkRow(FocusState& s, int y, int z, Emit&& emit) const {
    double base[3], den[kBatch], cf[kBatch], rf[kBatch];
    RowBase(y, z, base);
    int x = 0;
    while (x < n) {
      // Batches shrink while the source keeps moving early in them (the
      // voxels after a move are projected again) and grow back while it
      // stays; every voxel gets the same operations whatever the batch.
      const int count = std::min(s.batch, n - x);
      Project(s, base, x, count, den, cf, rf);
      int k = 0;
      while (k < count) {
        float value;
        bool marked;
        int column;
        const Outcome outcome = Classify(den[k], cf[k], rf[k], &value, &marked, &column);
        if (outcome == kParallel) return false;
        emit(x + k, value, marked);
        ++k;
        // A new source position: the rest of the batch is projected again from it.
        if (outcome == kHit && MoveFocus(s, column)) break;
      }
      s.batch = k == count ? std::min(kBatch, 2 * count) : k;
      x += k;
    }
    return true;
  }
};

}  // namespace

#if defined(__x86_64__)
namespace {

// The step both AVX2 walks end with, for four voxels whose detector column
// and row are cf and rf: the hits' samples (misses read pixel 0 and are
// cleared) scaled into out, and, with marked, the misses and the samples
// above the threshold marked.
__attribute__((target("avx2"), always_inline)) inline void SampleFourAvx2(const SmearContext& c, __m256d cf,
                                                                          __m256d rf, float* out, uint8_t* marked) {
  const __m256d one = _mm256_set1_pd(1.0), milli = _mm256_set1_pd(0.001);
  const __m256d wmax = _mm256_set1_pd(static_cast<double>(c.width));
  const __m256d hmax = _mm256_set1_pd(static_cast<double>(c.height));
  const __m256i low32 = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
  const __m256d hit =
      _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(cf, one, _CMP_GE_OQ), _mm256_cmp_pd(cf, wmax, _CMP_LT_OQ)),
                    _mm256_and_pd(_mm256_cmp_pd(rf, one, _CMP_GE_OQ), _mm256_cmp_pd(rf, hmax, _CMP_LT_OQ)));
  const __m128i hit32 = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(_mm256_castpd_si256(hit), low32));
  const __m128i index = _mm_and_si128(
      hit32, _mm_add_epi32(_mm_mullo_epi32(_mm256_cvttpd_epi32(rf), _mm_set1_epi32(c.width)), _mm256_cvttpd_epi32(cf)));
  const int i0 = _mm_cvtsi128_si32(index), i1 = _mm_extract_epi32(index, 1), i2 = _mm_extract_epi32(index, 2),
            i3 = _mm_extract_epi32(index, 3);
  const uint16_t* pixels = c.image;
  const __m128i sample = _mm_and_si128(hit32, _mm_setr_epi32(pixels[i0], pixels[i1], pixels[i2], pixels[i3]));
  _mm_storeu_ps(out, _mm256_cvtpd_ps(_mm256_mul_pd(_mm256_cvtepi32_pd(sample), milli)));
  if (marked) {
    const __m128i mark =
        _mm_or_si128(_mm_andnot_si128(hit32, _mm_set1_epi32(-1)), _mm_cmpgt_epi32(sample, _mm_set1_epi32(c.threshold)));
    const int bits = _mm_movemask_ps(_mm_castsi128_ps(mark));
    for (int k = 0; k < 4; ++k) marked[k] = static_cast<uint8_t>((bits >> k) & 1);
  }
}

// SmearContext::AlongZPlain four voxels at a time: the same operations in the
// same order (no fused multiply-add), so the same bits; the samples of the
// hits are read one by one (four loads cost less here than a gather). Needs
// every pixel index of the image to fit an int.
__attribute__((target("avx2"))) bool AlongZAvx2(const SmearContext& c, const FocusState& s, int x, int y, float* out,
                                                uint8_t* marked) {
  const int n = c.n;
  const size_t yi = static_cast<size_t>(y) * 3, xi = static_cast<size_t>(x);
  const __m256d f0 = _mm256_set1_pd(s.f[0]), f1 = _mm256_set1_pd(s.f[1]), f2 = _mm256_set1_pd(s.f[2]);
  const __m256d y0 = _mm256_set1_pd(c.ey[yi]), y1 = _mm256_set1_pd(c.ey[yi + 1]), y2 = _mm256_set1_pd(c.ey[yi + 2]);
  const __m256d x0 = _mm256_set1_pd(c.ex[0][xi]), x1 = _mm256_set1_pd(c.ex[1][xi]), x2 = _mm256_set1_pd(c.ex[2][xi]);
  const __m256d uv0 = _mm256_set1_pd(c.uv[0]), uv1 = _mm256_set1_pd(c.uv[1]), uv2 = _mm256_set1_pd(c.uv[2]);
  const __m256d wv0 = _mm256_set1_pd(s.wv[0]), wv1 = _mm256_set1_pd(s.wv[1]), wv2 = _mm256_set1_pd(s.wv[2]);
  const __m256d uw0 = _mm256_set1_pd(s.uw[0]), uw1 = _mm256_set1_pd(s.uw[1]), uw2 = _mm256_set1_pd(s.uw[2]);
  const __m256d one = _mm256_set1_pd(1.0), zero = _mm256_setzero_pd();
  const double *oz0 = c.oz[0].data(), *oz1 = c.oz[1].data(), *oz2 = c.oz[2].data();
  int z = 0;
  for (; z + 4 <= n; z += 4) {
    const __m256d p0 = _mm256_cvtps_pd(_mm256_cvtpd_ps(_mm256_add_pd(_mm256_add_pd(_mm256_loadu_pd(oz0 + z), y0), x0)));
    const __m256d p1 = _mm256_cvtps_pd(_mm256_cvtpd_ps(_mm256_add_pd(_mm256_add_pd(_mm256_loadu_pd(oz1 + z), y1), x1)));
    const __m256d p2 = _mm256_cvtps_pd(_mm256_cvtpd_ps(_mm256_add_pd(_mm256_add_pd(_mm256_loadu_pd(oz2 + z), y2), x2)));
    const __m256d d0 = _mm256_sub_pd(f0, p0), d1 = _mm256_sub_pd(f1, p1), d2 = _mm256_sub_pd(f2, p2);
    const __m256d D =
        _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(d0, uv0), _mm256_mul_pd(d1, uv1)), _mm256_mul_pd(d2, uv2));
    if (_mm256_movemask_pd(_mm256_cmp_pd(D, zero, _CMP_EQ_OQ))) return false;
    const __m256d inv = _mm256_div_pd(one, D);
    const __m256d cf = _mm256_mul_pd(
        _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(d0, wv0), _mm256_mul_pd(d1, wv1)), _mm256_mul_pd(d2, wv2)), inv);
    const __m256d rf = _mm256_mul_pd(
        _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(d0, uw0), _mm256_mul_pd(d1, uw1)), _mm256_mul_pd(d2, uw2)), inv);
    SampleFourAvx2(c, cf, rf, out + z, marked ? marked + z : nullptr);
  }
  return c.AlongZPlain(s, x, y, z, n, out, marked);
}

// AlongZAvx2 where the context's zLine holds: the first two components of
// the voxel's offset from the source are taken once for the row, the third's
// terms from zDen, zCol and zRow, and the sums are made in AlongZPlain's
// order, so the results keep its bits. Misses read pixel 0 and are cleared.
__attribute__((target("avx2"))) bool AlongZLineAvx2(const SmearContext& c, const FocusState& s, int x, int y,
                                                    float* out, uint8_t* marked) {
  const int n = c.n;
  const size_t yi = static_cast<size_t>(y) * 3, xi = static_cast<size_t>(x);
  const double d0 =
      static_cast<double>(s.f[0]) - static_cast<double>(static_cast<float>(c.oz[0][0] + c.ey[yi] + c.ex[0][xi]));
  const double d1 =
      static_cast<double>(s.f[1]) - static_cast<double>(static_cast<float>(c.oz[1][0] + c.ey[yi + 1] + c.ex[1][xi]));
  const __m256d den = _mm256_set1_pd(d0 * c.uv[0] + d1 * c.uv[1]);
  const __m256d col = _mm256_set1_pd(d0 * s.wv[0] + d1 * s.wv[1]);
  const __m256d row = _mm256_set1_pd(d0 * s.uw[0] + d1 * s.uw[1]);
  const __m256d one = _mm256_set1_pd(1.0), zero = _mm256_setzero_pd();
  const double *zDen = c.zDen.data(), *zCol = c.zCol.data(), *zRow = c.zRow.data();
  int z = 0;
  for (; z + 4 <= n; z += 4) {
    const __m256d D = _mm256_add_pd(den, _mm256_loadu_pd(zDen + z));
    if (_mm256_movemask_pd(_mm256_cmp_pd(D, zero, _CMP_EQ_OQ))) return false;
    const __m256d inv = _mm256_div_pd(one, D);
    const __m256d cf = _mm256_mul_pd(_mm256_add_pd(col, _mm256_loadu_pd(zCol + z)), inv);
    const __m256d rf = _mm256_mul_pd(_mm256_add_pd(row, _mm256_loadu_pd(zRow + z)), inv);
    SampleFourAvx2(c, cf, rf, out + z, marked ? marked + z : nullptr);
  }
  return c.AlongZPlain(s, x, y, z, n, out, marked);
}

// SmearContext::AlongZPlain eight voxels at a time, as AlongZAvx2 does four;
// the samples of the hits are read one by one.
__attribute__((target("avx512f,avx512vl,avx512dq"))) bool AlongZAvx512(const SmearContext& c, const FocusState& s,
                                                                      int x, int y, float* out, uint8_t* marked) {
  const int n = c.n;
  const size_t yi = static_cast<size_t>(y) * 3, xi = static_cast<size_t>(x);
  const __m512d f0 = _mm512_set1_pd(s.f[0]), f1 = _mm512_set1_pd(s.f[1]), f2 = _mm512_set1_pd(s.f[2]);
  const __m512d y0 = _mm512_set1_pd(c.ey[yi]), y1 = _mm512_set1_pd(c.ey[yi + 1]), y2 = _mm512_set1_pd(c.ey[yi + 2]);
  const __m512d x0 = _mm512_set1_pd(c.ex[0][xi]), x1 = _mm512_set1_pd(c.ex[1][xi]), x2 = _mm512_set1_pd(c.ex[2][xi]);
  const __m512d uv0 = _mm512_set1_pd(c.uv[0]), uv1 = _mm512_set1_pd(c.uv[1]), uv2 = _mm512_set1_pd(c.uv[2]);
  const __m512d wv0 = _mm512_set1_pd(s.wv[0]), wv1 = _mm512_set1_pd(s.wv[1]), wv2 = _mm512_set1_pd(s.wv[2]);
  const __m512d uw0 = _mm512_set1_pd(s.uw[0]), uw1 = _mm512_set1_pd(s.uw[1]), uw2 = _mm512_set1_pd(s.uw[2]);
  const __m512d one = _mm512_set1_pd(1.0), zero = _mm512_setzero_pd(), milli = _mm512_set1_pd(0.001);
  const __m512d wmax = _mm512_set1_pd(static_cast<double>(c.width));
  const __m512d hmax = _mm512_set1_pd(static_cast<double>(c.height));
  const __m256i width = _mm256_set1_epi32(c.width), threshold = _mm256_set1_epi32(c.threshold);
  const uint16_t* pixels = c.image;
  const double *oz0 = c.oz[0].data(), *oz1 = c.oz[1].data(), *oz2 = c.oz[2].data();
  int z = 0;
  for (; z + 8 <= n; z += 8) {
    const __m512d p0 = _mm512_cvtps_pd(_mm512_cvtpd_ps(_mm512_add_pd(_mm512_add_pd(_mm512_loadu_pd(oz0 + z), y0), x0)));
    const __m512d p1 = _mm512_cvtps_pd(_mm512_cvtpd_ps(_mm512_add_pd(_mm512_add_pd(_mm512_loadu_pd(oz1 + z), y1), x1)));
    const __m512d p2 = _mm512_cvtps_pd(_mm512_cvtpd_ps(_mm512_add_pd(_mm512_add_pd(_mm512_loadu_pd(oz2 + z), y2), x2)));
    const __m512d d0 = _mm512_sub_pd(f0, p0), d1 = _mm512_sub_pd(f1, p1), d2 = _mm512_sub_pd(f2, p2);
    const __m512d D =
        _mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(d0, uv0), _mm512_mul_pd(d1, uv1)), _mm512_mul_pd(d2, uv2));
    if (_mm512_cmp_pd_mask(D, zero, _CMP_EQ_OQ)) return false;
    const __m512d inv = _mm512_div_pd(one, D);
    const __m512d cf = _mm512_mul_pd(
        _mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(d0, wv0), _mm512_mul_pd(d1, wv1)), _mm512_mul_pd(d2, wv2)), inv);
    const __m512d rf = _mm512_mul_pd(
        _mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(d0, uw0), _mm512_mul_pd(d1, uw1)), _mm512_mul_pd(d2, uw2)), inv);
    const __mmask8 hit = _mm512_cmp_pd_mask(cf, one, _CMP_GE_OQ) & _mm512_cmp_pd_mask(cf, wmax, _CMP_LT_OQ) &
                         _mm512_cmp_pd_mask(rf, one, _CMP_GE_OQ) & _mm512_cmp_pd_mask(rf, hmax, _CMP_LT_OQ);
    __m256i sample = _mm256_setzero_si256();
    if (hit) {
      // Misses read pixel 0 and are cleared after.
      const __m256i index = _mm256_maskz_add_epi32(hit, _mm256_mullo_epi32(_mm512_cvttpd_epi32(rf), width),
                                                   _mm512_cvttpd_epi32(cf));
      alignas(32) int at[8];
      _mm256_store_si256(reinterpret_cast<__m256i*>(at), index);
      sample = _mm256_maskz_mov_epi32(
          hit, _mm256_setr_epi32(pixels[at[0]], pixels[at[1]], pixels[at[2]], pixels[at[3]], pixels[at[4]],
                                 pixels[at[5]], pixels[at[6]], pixels[at[7]]));
    }
    _mm256_storeu_ps(out + z, _mm512_cvtpd_ps(_mm512_mul_pd(_mm512_cvtepi32_pd(sample), milli)));
    if (marked) {
      // Misses mark their cell, hits when the sample lies above the threshold.
      const unsigned bits =
          static_cast<unsigned>(static_cast<__mmask8>(~hit) | _mm256_cmpgt_epi32_mask(sample, threshold));
      for (int k = 0; k < 8; ++k) marked[z + k] = static_cast<uint8_t>((bits >> k) & 1);
    }
  }
  return c.AlongZPlain(s, x, y, z, n, out, marked);
}

}  // namespace
#endif

bool SmearContext::AlongZ(const FocusState& s, int x, int y, float* out, uint8_t* marked) const {
#if defined(__x86_64__)
  if (HasAvx2() && static_cast<int64_t>(width) * height <= INT32_MAX) {
    // The shorter sums beat eight lanes of the full ones, whatever the vector level.
    if (zLine) return AlongZLineAvx2(*this, s, x, y, out, marked);
    if (filtrix::Vectors() == filtrix::VectorLevel::Avx512) return AlongZAvx512(*this, s, x, y, out, marked);
    return AlongZAvx2(*this, s, x, y, out, marked);
  }
#endif
  return AlongZPlain(s, x, y, 0, n, out, marked);
}

namespace {

// Voxel (x, y, z) of the dense volume: x slowest, z fastest.
size_t VoxelIndex(int n, int x, int y, int z) {
  const size_t nn = static_cast<size_t>(n);
  return (static_cast<size_t>(x) * nn + static_cast<size_t>(y)) * nn + static_cast<size_t>(z);
}

}  // namespace

int CFartCalc::CalcATM(int a, const uint16_t* pwProjImg) { return Smear(a, pwProjImg, false, nullptr); }

int CFartCalc::Smear(int a, const uint16_t* pwProjImg, bool planes, bool* transformed) {
  if (transformed) *transformed = false;
  try {
    if (HasBlackMask()) ToggleBlackMask();
    const int n = m_iVolSize;
    SmearContext ctx;
    ctx.n = n;
    ctx.width = m_iImgWidth;
    ctx.height = m_iImgHeight;
    const double inv = 1.0 / n;
    const double pitch[3] = {m_fExtent[0] * inv, m_fExtent[1] * inv, m_fExtent[2] * inv};
    for (auto& e : ctx.ex) e.resize(static_cast<size_t>(n));
    for (auto& e : ctx.oz) e.resize(static_cast<size_t>(n));
    ctx.ey.resize(static_cast<size_t>(n) * 3);
    ctx.ez.resize(static_cast<size_t>(n) * 3);
    for (int i = 0; i < n; ++i)
      for (int c = 0; c < 3; ++c) {
        ctx.ex[c][static_cast<size_t>(i)] = (i * pitch[0] + 0.5 * pitch[0]) * m_fAxis1[c];
        ctx.ey[static_cast<size_t>(i) * 3 + c] = (i * pitch[1] + 0.5 * pitch[1]) * m_fAxis2[c];
        ctx.ez[static_cast<size_t>(i) * 3 + c] = (i * pitch[2] + 0.5 * pitch[2]) * m_fAxis3[c];
        ctx.oz[c][static_cast<size_t>(i)] = m_fOrigin[c] + ctx.ez[static_cast<size_t>(i) * 3 + c];
      }
    std::memcpy(ctx.origin, m_fOrigin, sizeof ctx.origin);
    const float* g = &m_pfGeom[static_cast<size_t>(a) * 15];
    const float *A = g + 3, *C = g + 9, *D = g + 12;
    double lu = 0, lv = 0;
    for (int c = 0; c < 3; ++c) {
      lu += (static_cast<double>(D[c]) - C[c]) * (static_cast<double>(D[c]) - C[c]);
      lv += (static_cast<double>(A[c]) - C[c]) * (static_cast<double>(A[c]) - C[c]);
    }
    lu = std::sqrt(lu);
    lv = std::sqrt(lv);
    for (int c = 0; c < 3; ++c) {
      ctx.u[c] = static_cast<float>((static_cast<double>(D[c]) - C[c]) / lu);
      ctx.v[c] = static_cast<float>((static_cast<double>(A[c]) - C[c]) / lv);
      ctx.corner[c] = C[c];
    }
    ctx.uv[0] = static_cast<double>(ctx.u[1]) * ctx.v[2] - static_cast<double>(ctx.u[2]) * ctx.v[1];
    ctx.uv[1] = static_cast<double>(ctx.u[2]) * ctx.v[0] - static_cast<double>(ctx.u[0]) * ctx.v[2];
    ctx.uv[2] = static_cast<double>(ctx.u[0]) * ctx.v[1] - static_cast<double>(ctx.u[1]) * ctx.v[0];
    ctx.pw = m_pfPixSize[static_cast<size_t>(a) * 2];
    ctx.ph = m_pfPixSize[static_cast<size_t>(a) * 2 + 1];
    ctx.foci = &m_pfFocus[static_cast<size_t>(a) * static_cast<size_t>(m_iImgWidth) * 3];
    ctx.FindRuns();
    ctx.image =
        pwProjImg + static_cast<size_t>(a) * static_cast<size_t>(m_iImgWidth) * static_cast<size_t>(m_iImgHeight);
    ctx.mask = HasBlackMask();
    ctx.threshold = m_iBlackThreshold;

    FocusState start;
    ctx.SetFocus(start, g, -1);
    float* vol = m_3DVol.data();
    std::vector<uint8_t> maskBefore;
    if (ctx.mask) maskBefore.assign(m_BlackMask.data(), m_BlackMask.data() + m_BlackMask.size());

    // A ray parallel to the detector: walk once more in order on one thread,
    // so that the volume and the black mask stop exactly where it happened.
    auto walkInOrder = [&]() {
      if (ctx.mask) std::memcpy(m_BlackMask.data(), maskBefore.data(), maskBefore.size());
      FocusState s = start;
      for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y) {
          const bool whole = ctx.WalkRow(s, y, z, [&](int x, float value, bool marked) {
            vol[VoxelIndex(n, x, y, z)] = value;
            if (marked) MarkBlackMaskCell(x + 1, y + 1, z + 1, 1);
          });
          if (!whole) {
            SetError("Division by zero.", "GetDetectorPoint", "", 3);
            return 0;
          }
        }
      return 1;
    };

    if (ctx.FixedSource(start.f)) {
      ctx.PrepareZLine(start);
      // Every voxel is seen from the record's focus, so the order of the walk
      // does not matter: the rows along z are projected straight into the
      // volume's layout. With a black mask the threads take slabs of x as
      // wide as a mask cell, so no two of them mark the same cell; without
      // one, single planes, which spread more evenly over the threads. Asked
      // for the planes' transforms, the thread that smeared a slab transforms
      // its planes while they are still in its cache.
      const int e = ctx.mask ? std::max(1, n / kMaskCells) : 1;
      const int slabs = (n + e - 1) / e;
      std::vector<uint8_t> slabFailed(static_cast<size_t>(slabs), 0);
      recon::ParallelFor(static_cast<size_t>(slabs), [&](size_t si) {
        thread_local std::vector<uint8_t> marks;
        uint8_t* marked = nullptr;
        if (ctx.mask) {
          marks.resize(static_cast<size_t>(n));
          marked = marks.data();
        }
        const int x0 = static_cast<int>(si) * e, x1 = std::min(n, x0 + e);
        for (int x = x0; x < x1; ++x)
          for (int y = 0; y < n; ++y) {
            if (!ctx.AlongZ(start, x, y, vol + VoxelIndex(n, x, y, 0), marked)) {
              slabFailed[si] = 1;
              return;
            }
            if (!marked) continue;
            const int cells = CellOf(x, y, 0);
            for (int z = 0; z < n; ++z)
              if (marked[z]) {
                uint8_t& c = m_BlackMask[static_cast<size_t>(cells + z / e)];
                if (c != 128) c = 1;
              }
          }
        if (planes)
          for (int x = x0; x < x1; ++x) m_Fft.ForwardPlane(vol, m_2DSpeq.data(), static_cast<size_t>(x));
      });
      if (std::find(slabFailed.begin(), slabFailed.end(), 1) == slabFailed.end()) {
        if (transformed) *transformed = planes;
        return 1;
      }
      // The walk in order writes every voxel again: the caller transforms all of them.
      return walkInOrder();
    }

    // The voxels are visited z-plane by z-plane, x fastest, and the source
    // follows the column focus of the last hit, so each voxel depends on the
    // ones before it. The planes are cut into chunks that threads walk from
    // the record's focus; a chunk whose true starting focus differs is then
    // walked again from its true start until both walks carry the same focus,
    // after which the first walk was right. The result is the one-thread walk.
    // Larger cubes take eight planes a chunk: each voxel row of the volume
    // then gets half a cache line per chunk instead of a quarter.
    const int zPer = std::min(n, n >= 64 ? 8 : 4);
    const int chunks = (n + zPer - 1) / zPer;
    struct Chunk {
      FocusState end;
      bool failed = false;
      std::vector<int> lastMark;  // per cell: the last chunk voxel that marked it, or -1
      size_t synced = 0;          // voxels of the chunk taken from the repair walk
    };
    std::vector<Chunk> result(static_cast<size_t>(chunks));
    recon::ParallelFor(static_cast<size_t>(chunks), [&](size_t ci) {
      Chunk& ch = result[ci];
      const int z0 = static_cast<int>(ci) * zPer, z1 = std::min(n, z0 + zPer);
      // Kept per thread across calls: fresh pages for every chunk cost more than the walk.
      const size_t nn = static_cast<size_t>(n);
      const size_t plane = nn * nn;
      thread_local std::vector<float> planes;
      std::vector<float>& values = planes;
      values.resize(static_cast<size_t>(z1 - z0) * plane);
      float* const buffer = values.data();
      if (ctx.mask) ch.lastMark.assign(kMaskCellCount, -1);
      FocusState s = start;
      for (int z = z0; z < z1 && !ch.failed; ++z)
        for (int y = 0; y < n && !ch.failed; ++y) {
          float* const line = buffer + static_cast<size_t>(z - z0) * plane + static_cast<size_t>(y) * nn;
          const size_t ordinal = (static_cast<size_t>(z - z0) * nn + static_cast<size_t>(y)) * nn;
          ch.failed = !ctx.WalkRow(s, y, z, [&](int x, float value, bool marked) {
            line[x] = value;
            if (marked)
              ch.lastMark[static_cast<size_t>(CellOf(x, y, z))] = static_cast<int>(ordinal + static_cast<size_t>(x));
          });
        }
      ch.end = s;
      if (ch.failed) return;
      // Into the volume's order, sixteen x at a time so that every line
      // read from the planes serves sixteen voxel rows.
      constexpr int kTile = 16;
      for (int xt = 0; xt < n; xt += kTile) {
        const int xe = std::min(n, xt + kTile);
        for (int y = 0; y < n; ++y)
          for (int x = xt; x < xe; ++x) {
            float* out = vol + VoxelIndex(n, x, y, z0);
            const float* in = buffer + static_cast<size_t>(y) * nn + static_cast<size_t>(x);
            for (int z = z0; z < z1; ++z) out[z - z0] = in[static_cast<size_t>(z - z0) * plane];
          }
      }
    });

    bool failed = std::any_of(result.begin(), result.end(), [](const Chunk& ch) { return ch.failed; });
    std::vector<int> repairMarks;
    FocusState truth = start;
    for (size_t ci = 0; ci < result.size() && !failed; ++ci) {
      Chunk& ch = result[ci];
      if (SameFocus(truth, start)) {
        truth = ch.end;
        continue;
      }
      const int z0 = static_cast<int>(ci) * zPer, z1 = std::min(n, z0 + zPer);
      FocusState t = truth, guess = start;
      bool same = false;
      size_t i = 0;
      for (int z = z0; z < z1 && !same && !failed; ++z)
        for (int y = 0; y < n && !same && !failed; ++y)
          for (int x = 0; x < n; ++x) {
            float value, ignoredValue;
            bool marked, ignoredMark;
            int column, guessColumn;
            const auto outcome = ctx.Look(t, x, y, z, &value, &marked, &column);
            if (outcome == SmearContext::kParallel) {
              failed = true;
              break;
            }
            vol[VoxelIndex(n, x, y, z)] = value;
            if (marked) repairMarks.push_back(CellOf(x, y, z));
            if (outcome == SmearContext::kHit) ctx.MoveFocus(t, column);
            if (ctx.Look(guess, x, y, z, &ignoredValue, &ignoredMark, &guessColumn) == SmearContext::kHit)
              ctx.MoveFocus(guess, guessColumn);
            ++i;
            if (SameFocus(t, guess)) {
              same = true;
              break;
            }
          }
      ch.synced = i;
      truth = same ? ch.end : t;
    }

    if (failed) return walkInOrder();

    if (ctx.mask) {
      auto mark = [&](int cell) {
        uint8_t& c = m_BlackMask[static_cast<size_t>(cell)];
        if (c != 128) c = 1;
      };
      for (const Chunk& ch : result)
        for (int cell = 0; cell < kMaskCellCount; ++cell)
          if (ch.lastMark[static_cast<size_t>(cell)] >= static_cast<int>(ch.synced)) mark(cell);
      for (int cell : repairMarks) mark(cell);
    }
    return 1;
  } catch (...) {
    SetError("Unexpected exception.", "CalcATM", "", 3);
    return 0;
  }
}

// ---- spectra and files ----

std::string CFartCalc::ATMFFileName(int a) const {
  char name[64];
  std::snprintf(name, sizeof name, "/ATMF%03d_%03d.raw", m_iVolSize, a);
  return m_szFolder + name;
}

int CFartCalc::WriteATMFFile(int a, uint64_t bytes, const std::function<bool(std::FILE*)>& body) {
  const std::string name = ATMFFileName(a);
  // A file of an earlier call is written over in place and then cut to the
  // new size, instead of being emptied first: emptying would give its pages
  // back and take new ones for the same bytes, and makes the file system
  // start writing it out at once when it is closed.
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  std::FILE* f = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
  if (!f) {
    if (fd >= 0) ::close(fd);
    SetError("File could not be written.", "WriteATMFFile", "", 3);
    return 0;
  }
  bool ok = body(f);
  ok = std::fflush(f) == 0 && ok;
  ok = ok && ::ftruncate(fd, static_cast<off_t>(bytes)) == 0;
  ok = std::fclose(f) == 0 && ok;
  if (!ok) {
    // A short file would only fail later; it goes, and frees the disk it took.
    std::remove(name.c_str());
    SetError("File could not be completely written.", "WriteATMFFile",
             "Full size: " + std::to_string(bytes) + ", Bytes written: 0", 3);
    return 0;
  }
  return 1;
}

int CFartCalc::WriteATMFParts(int a, const float* block, uint64_t blockBytes, const float* plane,
                              uint64_t planeBytes) {
  return WriteATMFFile(a, blockBytes + planeBytes, [&](std::FILE* f) {
    return std::fwrite(block, blockBytes, 1, f) == 1 && std::fwrite(plane, planeBytes, 1, f) == 1;
  });
}

int CFartCalc::ReadATMFFile(float* buffer, uint64_t bytes, int a) {
  const std::string name = ATMFFileName(a);
  std::FILE* f = std::fopen(name.c_str(), "rb");
  if (!f) {
    SetError("File could not be read.", "ReadATMFFile", "", 3);
    return 0;
  }
  const bool ok = std::fread(buffer, static_cast<size_t>(bytes), 1, f) == 1;
  std::fclose(f);
  if (!ok) {
    SetError("File could not be completely read.", "ReadATMFFile",
             "Full size: " + std::to_string(bytes) + ", Bytes read: 0", 3);
    return 0;
  }
  return 1;
}

int CFartCalc::WriteFilterMap(int a) {
  // The radial frequency map of the filter slot, in file order, scaled so that
  // the smallest positive entry becomes 0 and the largest 1.
  const int n = m_iVolSize;
  auto fold = [n](int i) { return i < n / 2 ? i : n - i; };
  auto block = [&](int x, int y, int t) {
    const double fx = fold(x), fy = fold(y), ft = t / 2;
    return static_cast<float>(std::sqrt(fx * fx + fy * fy + ft * ft));
  };
  auto plane = [&](int x, int j) {
    const double fx = fold(x), gj = j < n ? j : 2 * n - j;
    return static_cast<float>(std::sqrt(fx * fx + gj * gj));
  };
  float lo = std::numeric_limits<float>::max(), hi = -std::numeric_limits<float>::max();
  auto take = [&](float value) {
    if (value > 0.0f) {
      lo = std::min(lo, value);
      hi = std::max(hi, value);
    }
  };
  for (int x = 0; x < n; ++x)
    for (int y = 0; y < n; ++y)
      for (int t = 0; t < n; ++t) take(block(x, y, t));
  for (int x = 0; x < n; ++x)
    for (int j = 0; j < 2 * n; ++j) take(plane(x, j));
  if (hi <= lo) {
    SetError("Invalid result values.", "CalcATMF", "", 3);
    return 0;
  }
  const double scale = 1.0 / (static_cast<double>(hi) - lo);
  auto norm = [&](float value) { return static_cast<float>((value - lo) * scale); };
  const uint64_t bytes = SpectrumFloats() * 4;
  return WriteATMFFile(a, bytes, [&](std::FILE* f) {
    std::vector<float> buffer(static_cast<size_t>(n) * static_cast<size_t>(n));
    for (int x = 0; x < n; ++x) {
      size_t i = 0;
      for (int y = 0; y < n; ++y)
        for (int t = 0; t < n; ++t) buffer[i++] = norm(block(x, y, t));
      if (std::fwrite(buffer.data(), buffer.size() * sizeof(float), 1, f) != 1) return false;
    }
    buffer.resize(2 * static_cast<size_t>(n));
    for (int x = 0; x < n; ++x) {
      for (int j = 0; j < 2 * n; ++j) buffer[static_cast<size_t>(j)] = norm(plane(x, j));
      if (std::fwrite(buffer.data(), buffer.size() * sizeof(float), 1, f) != 1) return false;
    }
    return true;
  });
}

int CFartCalc::CalcATMF(int a, const uint16_t* pwProjImg) {
  try {
    if (!m_bInitialized) {
      SetError("Initialization not completed.", "CalcATMF", "", 1);
      return 0;
    }
    if (!m_bGeometry) {
      SetError("Geometry not initialized.", "CalcATMF", "", 1);
      return 0;
    }
    if (!m_bVolumeSize) {
      SetError("Volume size not initialized.", "CalcATMF", "", 1);
      return 0;
    }
    if (!pwProjImg) {
      SetError("Null parameter not allowed.", "CalcATMF", "Parameter: pwProjImg", 1);
      return 0;
    }
    if (a < 0 || a >= m_iProjCount) {
      // The geometry, the foci and the stack hold P projections; another index
      // would read outside them.
      SetError("Invalid projection index.", "CalcATMF", "Index: " + std::to_string(a), 1);
      return 0;
    }
    // The back-smearing hands over the volume with its planes transformed
    // where it can; the first axis follows.
    bool planes = false;
    if (!Smear(a, pwProjImg, true, &planes)) return 0;
    if (planes)
      m_Fft.ForwardFirstAxis(m_3DVol.data(), m_2DSpeq.data());
    else if (!Rlft3(1))
      return 0;
    if (IsFilterSlot(a)) return WriteFilterMap(a);
    const uint64_t n = static_cast<uint64_t>(m_iVolSize);
    return WriteATMFParts(a, m_3DVol.data(), n * n * n * 4, m_2DSpeq.data(), 2 * n * n * 4);
  } catch (...) {
    SetError("Unexpected exception.", "CalcATMF", "", 3);
    return 0;
  }
}
