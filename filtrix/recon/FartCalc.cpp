// Engine object, error record, work folder, geometry, volume grid and black mask.
#include "FartCalc.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <locale>
#include <sstream>

namespace {

std::string Cut(const char* text) {
  if (!text) return std::string();
  // strnlen stops at the limit, so a longer text is cut there and is never scanned beyond it.
  return std::string(text, strnlen(text, CFartCalc::kErrorTextMax));
}

char* CopyText(const std::string& text, char* buffer, int length) {
  if (!buffer || length <= 0) return buffer;
  // strncpy fills the rest of the buffer with zeros when the text is shorter, so all `length`
  // bytes must belong to the caller.
  std::strncpy(buffer, text.c_str(), static_cast<size_t>(length));
  return buffer;
}

double Length(const float* p, const float* q) {
  // The first operand is widened before the subtraction, so the difference of two nearby float
  // coordinates is not rounded to float again.
  const double dx = static_cast<double>(p[0]) - q[0];
  const double dy = static_cast<double>(p[1]) - q[1];
  const double dz = static_cast<double>(p[2]) - q[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

CFartCalc::CFartCalc() {
  // -1 stands in every option without a default of its own; Initialize may later overwrite any of
  // them from the options file.
  std::fill(std::begin(m_iOptions), std::end(m_iOptions), -1);
  m_iOptions[0] = 0;
  m_iOptions[1] = 8;
}

CFartCalc::~CFartCalc() {
  Free3DVolume();
  m_2DSpeq.Release();
  m_BlackMask.Release();
  m_pbMask.Release();
  m_pfGeom.Release();
  m_pfMaskSum.Release();
  m_pfPixSize.Release();
  m_pfFocus.Release();
  if (m_iLog == 1) m_Log.close();
}

// ---- error record ----

void CFartCalc::SetError(const char* message, const char* function, const std::string& details, int type) {
  // The types used here are 1 for a bad parameter or a call made too early, 2 for a failed
  // allocation and 3 for an unexpected exception. Each call replaces the whole record, so only the
  // latest error can be read.
  m_szErrorMsg = Cut(message);
  m_szErrorFunc = Cut(function);
  m_szErrorDetails = Cut(details.c_str());
  m_iErrorType = type;
}

void CFartCalc::SetMemoryError(const char* function, const char* array, recon::ByteCount bytes) {
  SetError("Memory allocation failed.", function, std::string(array) + ": " + recon::ToDecimal(bytes) + " bytes", 2);
}

char* CFartCalc::GetErrorMsg(char* buffer, int length) const { return CopyText(m_szErrorMsg, buffer, length); }
char* CFartCalc::GetErrorFunc(char* buffer, int length) const { return CopyText(m_szErrorFunc, buffer, length); }
char* CFartCalc::GetErrorDetails(char* buffer, int length) const { return CopyText(m_szErrorDetails, buffer, length); }

void CFartCalc::LogLine(const std::string& text) {
  if (m_iLog != 1) return;
  // std::endl flushes after each line, so the lines written so far have left the stream's buffer
  // if the process ends abruptly.
  m_Log << text << std::endl;
}

// ---- work folder ----

int CFartCalc::Initialize(const char* folder) {
  try {
    // Cleared first, so that a null folder or an exception leaves the object uninitialized and the
    // geometry, volume and mask setters refuse to work.
    m_bInitialized = 0;
    if (!folder) {
      SetError("Null parameter not allowed.", "Initialize", "Parameter: szFolder", 1);
      return 0;
    }
    // The folder is kept whole: cutting it would put the files somewhere else.
    m_szFolder = folder;
    const std::string logPath = m_szFolder + "/recoresult.txt";
    const std::string optionsPath = m_szFolder + "/recooptions.txt";

    if (m_Log.is_open()) m_Log.close();
    m_Log.clear();
    m_Log.open(logPath, std::ios::out | std::ios::trunc);
    m_Log.imbue(std::locale::classic());
    // A log that cannot be opened is no error: LogLine then does nothing and initialization goes
    // on.
    m_iLog = m_Log.is_open() ? 1 : 0;

    std::ifstream options(optionsPath);
    if (options.is_open()) {
      options.imbue(std::locale::classic());
      // Reads stop at the first item that is no integer; entries not given keep their values.
      long long count = 0;
      // The first number tells how many values follow: "2 1 4" sets option 0 to 1 and option 1 to
      // 4. A count outside 1 .. kOptionCount leaves all options as they were.
      if (options >> count && count > 0 && count <= kOptionCount) {
        for (long long i = 0; i < count; ++i) {
          int value = 0;
          if (!(options >> value)) break;
          m_iOptions[i] = value;
        }
      }
    }
    m_bInitialized = 1;
    return 1;
  } catch (...) {
    SetError("Unexpected exception.", "Initialize", "", 3);
    return m_bInitialized;
  }
}

// ---- geometry ----

int CFartCalc::SetGeometry(const int* piImgSize, const float* pfGeom, const float* pfFocus, int iFilterSlot) {
  // The old geometry goes before any check, so a failed call leaves m_bGeometry at 0 rather than
  // the earlier geometry in force.
  m_pfGeom.Release();
  m_pfFocus.Release();
  m_bGeometry = 0;
  if (!m_bInitialized) {
    SetError("Initialization not completed.", "SetGeometry", "", 1);
    return 0;
  }
  if (!piImgSize) {
    SetError("Null parameter not allowed.", "SetGeometry", "Parameter: piImgSize", 1);
    return 0;
  }
  if (!pfGeom) {
    SetError("Null parameter not allowed.", "SetGeometry", "Parameter: pfGeom", 1);
    return 0;
  }
  if (piImgSize[0] <= 0 || piImgSize[1] <= 0 || piImgSize[2] <= 0) {
    std::ostringstream details;
    details << "Size: " << piImgSize[0] << " x " << piImgSize[1] << " x " << piImgSize[2];
    SetError("Invalid image size.", "SetGeometry", details.str(), 1);
    return 0;
  }
  m_iImgWidth = piImgSize[0];
  m_iImgHeight = piImgSize[1];
  m_iProjCount = piImgSize[2];
  m_iFilterSlot = iFilterSlot;

  // The sizes are widened before they are multiplied, because products such as P * W * 3 can
  // exceed the range of int.
  const recon::ByteCount P = static_cast<recon::ByteCount>(m_iProjCount);
  const recon::ByteCount W = static_cast<recon::ByteCount>(m_iImgWidth);
  // Each projection takes 15 floats (60 bytes): five points of three coordinates. The first is the
  // focus, the other four are the detector corners that CalcPixSize measures.
  if (!m_pfGeom.Allocate(P * 15)) {
    SetMemoryError("SetGeometry", "m_pfGeom", P * 60);
    return 0;
  }
  std::memcpy(m_pfGeom.data(), pfGeom, m_pfGeom.size() * sizeof(float));
  if (!m_pfFocus.Allocate(P * W * 3)) {
    SetMemoryError("SetGeometry", "m_pfFocus", P * W * 12);
    return 0;
  }
  if (pfFocus) {
    std::memcpy(m_pfFocus.data(), pfFocus, m_pfFocus.size() * sizeof(float));
  } else {
    // Without a focus table every image column gets the focus of its projection, so later code can
    // read one focus per column in either case. Column c of projection p starts at float (p * W +
    // c) * 3.
    for (size_t p = 0; p < static_cast<size_t>(m_iProjCount); ++p)
      for (size_t c = 0; c < static_cast<size_t>(m_iImgWidth); ++c)
        std::memcpy(&m_pfFocus[(p * m_iImgWidth + c) * 3], &m_pfGeom[p * 15], 3 * sizeof(float));
  }
  m_bGeometry = static_cast<uint8_t>(CalcPixSize());
  return m_bGeometry;
}

// Needs m_pfGeom and the image size, so SetGeometry calls it last and takes its result as the
// geometry flag.
int CFartCalc::CalcPixSize() {
  const recon::ByteCount P = static_cast<recon::ByteCount>(m_iProjCount);
  if (!m_pfPixSize.Allocate(P * 2)) {
    SetMemoryError("CalcPixSize", "m_pfPixSize", P * 8);
    return 0;
  }
  for (size_t p = 0; p < static_cast<size_t>(m_iProjCount); ++p) {
    const float* g = &m_pfGeom[p * 15];
    const float *A = g + 3, *B = g + 6, *C = g + 9, *D = g + 12;
    // Opposite detector edges are averaged and divided by the pixel count: edges of 99 and 101
    // over 50 columns give 200 / 100 = 2 per pixel. A-B and C-D run along the width, A-C and B-D
    // along the height.
    m_pfPixSize[2 * p] = static_cast<float>((Length(A, B) + Length(C, D)) / (m_iImgWidth * 2.0));
    m_pfPixSize[2 * p + 1] = static_cast<float>((Length(A, C) + Length(B, D)) / (2.0 * m_iImgHeight));
  }
  return 1;
}

// ---- volume grid ----

uint64_t CFartCalc::SpectrumFloats() const {
  const uint64_t n = static_cast<uint64_t>(m_iVolSize);
  // The N * N * N floats of the dense block plus one complex value per row for the extra plane;
  // for N = 256 that is 16777216 + 131072 = 16908288.
  return n * n * n + 2 * n * n;
}

int CFartCalc::SetVolumeSize(int n, const float* extent, const float* origin, const float* axis1, const float* axis2,
                             const float* axis3) {
  Free3DVolume();
  m_2DSpeq.Release();
  m_bVolumeSize = 0;
  if (!m_bInitialized) {
    SetError("Initialization not completed.", "SetVolumeSize", "", 1);
    return 0;
  }
  if (!extent || !origin || !axis1 || !axis2 || !axis3) {
    SetError("Null parameter not allowed.", "SetVolumeSize", "", 1);
    return 0;
  }
  // Halving must end at exactly 2, which admits only powers of two from 2 up: 96 ends at 3 and is
  // refused, and 1, 0 and negative sizes never enter the loop.
  int t = n;
  while (t > 2 && t % 2 == 0) t /= 2;
  if (t != 2) {
    SetError("Invalid volume size.", "SetVolumeSize", "Size: " + std::to_string(n), 1);
    return 0;
  }
  m_iVolSize = n;
  if (!Create3DVolume() || !Create2DSpeq()) return 0;
  // The transform is prepared again only when the edge changes, after both arrays exist because it
  // is given their addresses.
  if (m_Fft.Edge() != m_iVolSize && !m_Fft.Prepare(m_iVolSize, m_3DVol.data(), m_2DSpeq.data())) {
    m_3DVol.Release();
    m_2DSpeq.Release();
    SetError("Unexpected exception.", "Create3DVolume", "", 3);
    return 0;
  }
  std::memcpy(m_fExtent, extent, sizeof m_fExtent);
  std::memcpy(m_fOrigin, origin, sizeof m_fOrigin);
  std::memcpy(m_fAxis1, axis1, sizeof m_fAxis1);
  std::memcpy(m_fAxis2, axis2, sizeof m_fAxis2);
  std::memcpy(m_fAxis3, axis3, sizeof m_fAxis3);
  // For one coordinate with extent 200, axis components that sum to 1 and origin -100, the centre
  // is 0.5 * 200 * 1 - 100 = 0.
  for (int c = 0; c < 3; ++c)
    m_fCentre[c] = static_cast<float>(0.5 * m_fExtent[c] * (static_cast<double>(m_fAxis1[c]) + m_fAxis2[c] + m_fAxis3[c]) +
                                      m_fOrigin[c]);
  m_bVolumeSize = 1;
  return 1;
}

int CFartCalc::Create3DVolume() {
  // One block holds the voxels and, after the forward transform, the whole
  // half spectrum: N * N rows of N + 2 floats.
  const recon::ByteCount n = static_cast<recon::ByteCount>(m_iVolSize);
  const recon::ByteCount floats = n * n * (n + 2);
  if (!m_3DVol.Allocate(floats)) {
    SetMemoryError("Create3DVolume", "m_3DVol[1][1]", floats * 4);
    return 0;
  }
  // Starts as zero voxels, so that operations on a volume not computed yet read defined values.
  std::memset(m_3DVol.data(), 0, m_3DVol.size() * sizeof(float));
  return 1;
}

// One complex value for each of the N * N rows: the third-axis frequency N/2, which does not fit
// in N dense floats.
int CFartCalc::Create2DSpeq() {
  const recon::ByteCount n = static_cast<recon::ByteCount>(m_iVolSize);
  if (!m_2DSpeq.Allocate(2 * n * n)) {
    SetMemoryError("Create2DSpeq", "m_2DSpeq[1]", 2 * n * n * 4);
    return 0;
  }
  return 1;
}

int CFartCalc::Free3DVolume() {
  m_3DVol.Release();
  return 1;
}

// ---- black mask ----

int CFartCalc::CreateBlackMask(int threshold) {
  // The old mask is dropped in every case, so a negative threshold simply switches the mask off
  // and counts as success.
  m_BlackMask.Release();
  m_iBlackThreshold = -1;
  if (!m_bInitialized) {
    SetError("Initialization not completed.", "CreateBlackMask", "", 1);
    return 0;
  }
  if (threshold < 0) return 1;
  if (!m_BlackMask.Allocate(kMaskCellCount)) {
    SetMemoryError("CreateBlackMask", "m_BlackMask", kMaskCellCount);
    return 0;
  }
  // The start value 16 has its low four bits clear: GetBlackMaskCell reports 0 for it, yet
  // ToggleBlackMask still tells it from a cell marked 0.
  std::memset(m_BlackMask.data(), 16, kMaskCellCount);
  m_iBlackThreshold = threshold;
  return 1;
}

int CFartCalc::CellOf(int x, int y, int z) const {
  // Volumes below 32 voxels give every voxel a cell of its own instead of a
  // cell edge of 0.
  const int e = std::max(1, m_iVolSize / kMaskCells);
  const int cx = x / e, cy = y / e, cz = z / e;
  // The signs are tested on the coordinates, not the cells, since integer division rounds toward
  // zero: with a cell edge of 8, -1 / 8 would land in cell 0.
  if (x < 0 || y < 0 || z < 0 || cx >= kMaskCells || cy >= kMaskCells || cz >= kMaskCells) return -1;
  return (cx * kMaskCells + cy) * kMaskCells + cz;
}

int CFartCalc::GetBlackMaskCell(int x, int y, int z) const {
  // Callers count voxels from 1, CellOf from 0. -1 means no mask or a position outside it; a cell
  // holding 128 reads as 0 through the four-bit mask.
  const int cell = CellOf(x - 1, y - 1, z - 1);
  if (cell < 0 || m_BlackMask.empty()) return -1;
  return m_BlackMask[static_cast<size_t>(cell)] & 15;
}

int CFartCalc::MarkBlackMaskCell(int x, int y, int z, uint8_t value) {
  const int cell = CellOf(x - 1, y - 1, z - 1);
  if (cell < 0 || m_BlackMask.empty()) return 0;
  // 128 is final here: such a cell keeps its value, and the call still returns 1. Only
  // ToggleBlackMask or a new mask changes it.
  if (m_BlackMask[static_cast<size_t>(cell)] != 128) m_BlackMask[static_cast<size_t>(cell)] = value;
  return 1;
}

void CFartCalc::ToggleBlackMask() {
  if (m_BlackMask.empty()) return;
  // Cells 16, 5 and 0 become 0, 0 and 128. The former marks are lost, so a second toggle does not
  // bring them back.
  for (size_t i = 0; i < m_BlackMask.size(); ++i) m_BlackMask[i] = m_BlackMask[i] == 0 ? 128 : 0;
}

// ---- layout of the volume block ----

void CFartCalc::UnpackSpectrum() {
  // The spectrum in file order (third-axis frequencies 0 .. N/2-1 densely in
  // the block, N/2 in the extra plane, kernel exp(+2 pi i)) to padded rows of
  // FFTW's sign, then the planes of third-axis frequency 0 and
  // N/2 are made Hermitian, so that the inverse gives the real part of the
  // transform of the whole spectrum these values stand for.
  const size_t n = static_cast<size_t>(m_iVolSize);
  const size_t h = n / 2 + 1;
  float* v = m_3DVol.data();
  const float* s = m_2DSpeq.data();
  // The rows widen in place, so they are moved from the last to the first and each from its end:
  // for N = 4, row 1 goes from floats 4 .. 7 to 6 .. 11, over the start of row 2, which has
  // already moved. Negating the imaginary parts changes the sign of the kernel.
  for (size_t r = n * n; r-- > 0;) {
    const float* src = v + r * n;
    float* dst = v + r * (n + 2);
    for (size_t k = n; k > 0; k -= 2) {
      dst[k - 1] = -src[k - 1];
      dst[k - 2] = src[k - 2];
    }
    dst[n] = s[2 * r];
    dst[n + 1] = -s[2 * r + 1];
  }
  for (size_t k3 : {size_t{0}, n / 2}) {
    for (size_t x = 0; x < n; ++x) {
      for (size_t y = 0; y < n; ++y) {
        // The mirror of frequency x is N - x, with 0 its own mirror: for N = 8, 3 pairs with 5,
        // while 0 and 4 stay put.
        const size_t mx = (n - x) % n, my = (n - y) % n;
        const size_t i = 2 * ((x * n + y) * h + k3);
        const size_t j = 2 * ((mx * n + my) * h + k3);
        if (j < i) continue;
        // Each pair becomes the average of one value and its mirror's conjugate: 3 + 2i and 1 + 4i
        // give 2 - i and 2 + i. A value that is its own mirror must be real.
        const float re = 0.5f * (v[i] + v[j]);
        const float im = 0.5f * (v[i + 1] - v[j + 1]);
        v[i] = re;
        v[i + 1] = i == j ? 0.0f : im;
        v[j] = re;
        v[j + 1] = i == j ? 0.0f : -im;
      }
    }
  }
}

void CFartCalc::CompactVoxels(float scale) {
  const size_t n = static_cast<size_t>(m_iVolSize);
  float* v = m_3DVol.data();
  // Here the rows shrink, so the order is ascending, the reverse of UnpackSpectrum: for N = 4, row
  // 1 goes from floats 6 .. 9 to 4 .. 7, and no voxel is overwritten before it is read.
  for (size_t r = 0; r < n * n; ++r) {
    const float* src = v + r * (n + 2);
    float* dst = v + r * n;
    for (size_t k = 0; k < n; ++k) dst[k] = src[k] * scale;
  }
}

int CFartCalc::Rlft3(int direction) {
  try {
    // Direction 1 turns dense voxels into the spectrum; any other value goes back. The inverse
    // needs its three steps in this order, as Backward works on the padded rows that
    // UnpackSpectrum lays out and CompactVoxels removes, halving the values on the way.
    if (direction == 1) {
      m_Fft.Forward(m_3DVol.data(), m_2DSpeq.data());
    } else {
      UnpackSpectrum();
      m_Fft.Backward(m_3DVol.data());
      CompactVoxels(0.5f);
    }
    return 1;
  } catch (...) {
    SetError("Unexpected exception.", "Rlft3", "", 3);
    return 0;
  }
}
