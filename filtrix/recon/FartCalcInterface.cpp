// The exported FartCalc functions over the library's one engine.
#include <cstring>
#include <new>
#include <string>

#include "FartCalc.h"

namespace {

// The one engine behind the exports: null until FartCalcInitialize succeeds and null again after
// FartCalcFinalize. Nothing here locks it, so callers on several threads must take turns.
CFartCalc* g_engine = nullptr;

// The error the getters report. It is kept outside the engine so that it survives a failed start
// and FartCalcFinalize, both of which destroy the engine together with its own record.
struct GlobalError {
  std::string message, function, details;
  int type = 0;
} g_error;

void SetGlobalError(const char* message, const char* function, int type) {
  g_error.message = message;
  g_error.function = function;
  g_error.details.clear();
  g_error.type = type;
}

// Needs a live engine. The texts are copied, so the engine may be deleted right afterwards.
void CopyEngineError() {
  g_error.message = g_engine->ErrorMsg();
  g_error.function = g_engine->ErrorFunc();
  g_error.details = g_engine->ErrorDetails();
  g_error.type = g_engine->GetErrorType();
}

char* CopyErrorText(const std::string& text, char* buffer, int length) {
  if (!buffer || length <= 0) return buffer;
  std::strncpy(buffer, text.c_str(), static_cast<size_t>(length));
  return buffer;
}

// Runs an engine operation for the export `name`, or reports that there is no engine.
template <class Op>
int Forward(const char* name, Op&& op) {
  if (!g_engine) {
    SetGlobalError("Initialization not completed.", name, 1);
    return 0;
  }
  const int result = op(*g_engine);
  // Runs after success too, so the getters then show whatever the engine's record holds. Failure
  // must be read from the return value, not from a non-empty message.
  CopyEngineError();
  return result;
}

}  // namespace

extern "C" {

FILTRIX_API int FartCalcInitialize(const char* szFolder) {
  // A second start is refused instead of replacing the engine, which would drop its geometry,
  // masks and volume; FartCalcFinalize has to come first.
  if (g_engine) {
    SetGlobalError("FartCalc already initialized.", "FartCalcInitialize", 1);
    return 0;
  }
  // A failed allocation gives null through nothrow, while a throwing constructor lands in the
  // catch; both meet in the null test below.
  try {
    g_engine = new (std::nothrow) CFartCalc();
  } catch (...) {
    g_engine = nullptr;
  }
  if (!g_engine) {
    SetGlobalError("Initialization failed.", "FartCalcInitialize", 3);
    return 0;
  }
  if (!g_engine->Initialize(szFolder)) {
    // The record has to be copied before the delete. Resetting the pointer afterwards lets the
    // caller try FartCalcInitialize again.
    CopyEngineError();
    delete g_engine;
    g_engine = nullptr;
    return 0;
  }
  return 1;
}

FILTRIX_API int FartCalcFinalize(void) {
  if (!g_engine) {
    SetGlobalError("Initialization not completed.", "FartCalcFinalize", 1);
    return 0;
  }
  delete g_engine;
  g_engine = nullptr;
  return 1;
}

FILTRIX_API int FartCalcSetGeometry(const int* piImgSize, const float* pfGeom, const float* pfFocus, int iFilterSlot) {
  return Forward("FartCalcSetGeometry",
                 [&](CFartCalc& e) { return e.SetGeometry(piImgSize, pfGeom, pfFocus, iFilterSlot); });
}

FILTRIX_API int FartCalcSetVolumeSize(int iVolSize, const float* pfExtent, const float* pfOrigin, const float* pfAxis1,
                                      const float* pfAxis2, const float* pfAxis3) {
  return Forward("FartCalcSetVolumeSize", [&](CFartCalc& e) {
    return e.SetVolumeSize(iVolSize, pfExtent, pfOrigin, pfAxis1, pfAxis2, pfAxis3);
  });
}

FILTRIX_API int FartCalcCreateBlackMask(int iThreshold) {
  return Forward("FartCalcCreateBlackMask", [&](CFartCalc& e) { return e.CreateBlackMask(iThreshold); });
}

// pwProjImg points to the start of the whole image stack, not to one image: the engine itself
// skips iProjection * width * height samples to reach the projection.
FILTRIX_API int FartCalcCalcATMF(int iProjection, const uint16_t* pwProjImg) {
  return Forward("FartCalcCalcATMF", [&](CFartCalc& e) { return e.CalcATMF(iProjection, pwProjImg); });
}

FILTRIX_API int FartCalcCreateFrequencyMask(float fTolerance) {
  return Forward("FartCalcCreateFrequencyMask", [&](CFartCalc& e) { return e.CreateFrequencyMask(fTolerance); });
}

// Comes last in the sequence: geometry and volume size, then a spectrum file for each projection
// and a frequency mask for the same sizes.
FILTRIX_API int FartCalcRunFART(float fRelaxation, int iIterations, float fFilterWeight) {
  return Forward("FartCalcRunFART",
                 [&](CFartCalc& e) { return e.RunFART(fRelaxation, iIterations, fFilterWeight); });
}

FILTRIX_API int FartCalcApplyGamma(double dLow, double dHigh, double dFraction, double* pdGamma) {
  return Forward("FartCalcApplyGamma", [&](CFartCalc& e) { return e.ApplyGamma(dLow, dHigh, dFraction, pdGamma); });
}

FILTRIX_API int FartCalcApplyGammaFit(float fLoCut, float fHiCut, int iMargin, uint16_t* pwVolume, double* pdGamma) {
  return Forward("FartCalcApplyGammaFit",
                 [&](CFartCalc& e) { return e.ApplyGammaFit(fLoCut, fHiCut, iMargin, pwVolume, pdGamma); });
}

FILTRIX_API int FartCalcScaleVolumeData(float fMax, float fMin) {
  return Forward("FartCalcScaleVolumeData", [&](CFartCalc& e) { return e.ScaleVolumeData(fMax, fMin); });
}

FILTRIX_API int FartCalcGetThresholdValues(FartThresholdValues* pValues) {
  return Forward("FartCalcGetThresholdValues", [&](CFartCalc& e) { return e.GetThresholdValues(pValues); });
}

FILTRIX_API int FartCalcGetVolumeDataWORD(uint16_t* pwVolume) {
  return Forward("FartCalcGetVolumeDataWORD", [&](CFartCalc& e) { return e.GetVolumeDataWORD(pwVolume); });
}

// Returns 0.0 when there is no engine. A successful call leaves the error record alone, as it does
// not go through Forward.
FILTRIX_API double FartCalcGetVersion(void) {
  if (!g_engine) {
    SetGlobalError("Initialization not completed.", "FartCalcGetVersion", 1);
    return 0.0;
  }
  // The float is widened, so the result is about 0.6340000033 and does not compare equal to the
  // double 0.634.
  return static_cast<double>(g_engine->GetVersion());
}

FILTRIX_API int FartCalcGetLastErrorType(void) { return g_error.type; }

FILTRIX_API char* FartCalcGetLastErrorMsg(char* szBuffer, int iLength) {
  return CopyErrorText(g_error.message, szBuffer, iLength);
}

FILTRIX_API char* FartCalcGetLastErrorFunc(char* szBuffer, int iLength) {
  return CopyErrorText(g_error.function, szBuffer, iLength);
}

FILTRIX_API char* FartCalcGetLastErrorDetails(char* szBuffer, int iLength) {
  return CopyErrorText(g_error.details, szBuffer, iLength);
}

}  // extern "C"
