// CFartCalc: the volume-reconstruction engine of Filtrix.
//
// It rebuilds a cubic voxel volume from cone-beam projections by a
// Fourier-domain algebraic reconstruction: each projection is smeared back
// through the volume along its rays, transformed into a three-dimensional
// spectrum and written to a raw "ATMF" file in the work folder; a weight mask
// per projection in frequency space selects what each spectrum contributes; the
// solver combines the stored spectra and transforms the estimate back into
// voxels, which the post-processing operations map to display values.
//
// Every operation returns 1 for success and 0 for failure and records the
// failure in the engine's error record (message, function, details, type);
// none throws.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "RealFft3.h"
#include "ReconSupport.h"
#include "filtrix/Filtrix.h"

class CFartCalc {
 public:
  static constexpr int kErrorTextMax = 1024;
  static constexpr int kOptionCount = 256;
  static constexpr int kMaskCells = 32;
  static constexpr int kMaskCellCount = kMaskCells * kMaskCells * kMaskCells;

  CFartCalc();
  ~CFartCalc();
  CFartCalc(const CFartCalc&) = delete;
  CFartCalc& operator=(const CFartCalc&) = delete;

  // Set-up.
  int Initialize(const char* folder);
  int SetGeometry(const int* piImgSize, const float* pfGeom, const float* pfFocus, int iFilterSlot);
  int CalcPixSize();
  int SetVolumeSize(int n, const float* extent, const float* origin, const float* axis1, const float* axis2,
                    const float* axis3);
  int Create3DVolume();
  int Create2DSpeq();
  int Free3DVolume();
  int CreateBlackMask(int threshold);
  int GetBlackMaskCell(int x, int y, int z) const;
  int MarkBlackMaskCell(int x, int y, int z, uint8_t value);
  void ToggleBlackMask();

  // Projection spectra.
  int CalcATMF(int a, const uint16_t* pwProjImg);
  int CalcATM(int a, const uint16_t* pwProjImg);
  int Rlft3(int direction);
  int WriteATMFFile(int a, uint64_t bytes, const std::function<bool(std::FILE*)>& body);
  // The spectrum's file: the block and then the extra plane.
  int WriteATMFParts(int a, const float* block, uint64_t blockBytes, const float* plane, uint64_t planeBytes);
  int ReadATMFFile(float* buffer, uint64_t bytes, int a);
  std::string ATMFFileName(int a) const;

  // Frequency mask and solvers.
  int CreateFrequencyMask(float tolerance);
  int RunFART(float relaxation, int iterations, float filterWeight);
  int IterFART(float relaxation, int iterations, float filterWeight);
  int NonIterFART(float relaxation);

  // Post-processing.
  int GetThresholdValues(FartThresholdValues* values);
  int ApplyGamma(double low, double high, double fraction, double* gamma);
  int ApplyGammaFit(float loCut, float hiCut, int margin, uint16_t* words, double* gamma);
  int ScaleVolumeData(float targetMax, float targetMin);
  int GetVolumeDataWORD(uint16_t* words);

  // Error record.
  void SetError(const char* message, const char* function, const std::string& details, int type);
  void SetMemoryError(const char* function, const char* array, recon::ByteCount bytes);
  char* GetErrorMsg(char* buffer, int length) const;
  char* GetErrorFunc(char* buffer, int length) const;
  char* GetErrorDetails(char* buffer, int length) const;
  int GetErrorType() const { return m_iErrorType; }
  const std::string& ErrorMsg() const { return m_szErrorMsg; }
  const std::string& ErrorFunc() const { return m_szErrorFunc; }
  const std::string& ErrorDetails() const { return m_szErrorDetails; }

  float GetVersion() const { return 0.634f; }

 private:
  // Pitch-scaled centre of voxel (x, y, z), counted from 0, stored as floats.
  void VoxelCentre(int x, int y, int z, const double pitch[3], float out[3]) const;
  int CellOf(int x, int y, int z) const;  // counted from 0
  // CalcATM; with planes, every plane of the first axis also goes through
  // the forward transform's plane step (RealFft3::ForwardPlane) where that
  // can be done as it is smeared, and *transformed says whether it was.
  int Smear(int a, const uint16_t* pwProjImg, bool planes, bool* transformed);
  bool HasBlackMask() const { return m_iBlackThreshold != -1 && !m_BlackMask.empty(); }
  bool CheckVolumeOperation(const char* function);
  void UnpackSpectrum();
  void CompactVoxels(float scale);
  void LogLine(const std::string& text);
  int WriteFilterMap(int a);
  bool AllocateSolverBuffers(const char* function, recon::Block<float>& guess, recon::Block<float>& atmf);
  int InverseOfEstimate(const float* guess);
  bool IsFilterSlot(int p) const { return p == m_iFilterSlot && p >= 0 && p < m_iProjCount; }
  uint64_t SpectrumFloats() const;  // n = N^3 + 2 N^2

  friend struct SmearContext;

  uint8_t m_bInitialized = 0;
  uint8_t m_bGeometry = 0;
  uint8_t m_bVolumeSize = 0;
  uint8_t m_bFrequencyMask = 0;
  int m_iLog = 0;
  int m_iProjCount = 0;
  int m_iImgWidth = 0;
  int m_iImgHeight = 0;
  int m_iFilterSlot = -1;
  int m_iBlackThreshold = -1;
  int m_iMaskCells = kMaskCells;
  int m_iMaskCellCount = kMaskCellCount;
  int m_iVolSize = 0;
  float m_fExtent[3] = {0, 0, 0};
  float m_fOrigin[3] = {0, 0, 0};
  float m_fAxis1[3] = {0, 0, 0};
  float m_fAxis2[3] = {0, 0, 0};
  float m_fAxis3[3] = {0, 0, 0};
  float m_fCentre[3] = {0, 0, 0};
  // N * N * (N + 2) floats. Between calls: dense voxels (x slowest, z
  // fastest) or the half spectrum's block in file order. Rows padded to N + 2
  // floats only within the solver's inverse transform.
  recon::Block<float> m_3DVol;
  recon::Block<uint8_t> m_BlackMask;
  recon::Block<float> m_2DSpeq;  // N rows of 2N floats
  recon::Block<uint8_t> m_pbMask;
  recon::Block<float> m_pfGeom;
  recon::Block<float> m_pfMaskSum;
  recon::Block<float> m_pfPixSize;
  recon::Block<float> m_pfFocus;
  int m_iMaskVolSize = 0;    // N and P the frequency mask was built for
  int m_iMaskProjCount = 0;
  std::string m_szFolder;
  int m_iOptions[kOptionCount];
  std::string m_szErrorMsg, m_szErrorFunc, m_szErrorDetails;
  int m_iErrorType = 0;
  std::ofstream m_Log;
  recon::RealFft3 m_Fft;
};
