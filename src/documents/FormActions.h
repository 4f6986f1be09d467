#pragma once
// The capability set of a document window: one bit per form action, telling
// the main form which shared actions it may enable while the window is the
// active one; and the rules by which the single-image and image-stack windows
// fill it from their state.

#include <bitset>
#include <string>
#include <utility>
#include <vector>

#include "controls/FormActions.h"

// Codes 0 to 125 in the order of the shared table of form actions
// (kFormActionNames); TRQFormActions holds one bit per code.
inline constexpr int kFormActionCodes = static_cast<int>(kFormActionCount);

enum TRQFormActionCode : int {
    fac_EditImageInfo = 0,
    fac_SaveImage = 3,
    fac_InvertGrayscale = 4,
    fac_FlipHorizontal = 5,
    fac_FilterUnsharpMasking3 = 19,
    fac_Undo = 29,
    fac_FitToView = 30,
    fac_QuickExport = 40,
    fac_ToggleMarkers = 45,
    fac_OLGDeleteSelected = 49,
    fac_MoveToPatient = 69,
    fac_PanTool = 73,
    fac_CropImage = 79,
    fac_ToggleImageGroupViewMode = 102,
    fac_UpdateFiducialCalibData = 118,
    fac_ResetFiducialCalibData = 119,
    fac_ExportAndLaunchZovuzRQ = 123,
    fac_ExportAndLaunchZovuzQN = 124,
};

// The action name of a code ("ActionEditImageInfo" ...); "" outside 0..125.
const std::string& FormActionName(int code);
// The code of an action name; -1 when it is none of the table.
int FormActionCode(const std::string& name);

// What the capability rules read of a document window.
struct TRQCapabilityState {
    bool Loaded = false;
    bool Grayscale = true;
    bool EProgram = false;        // programme message's first word ends with "/E"
    bool Savable = false;         // not saved (status 2) and not read-only
    int Modality = 0;             // TRQImageType of the shown image
    bool Measurable = false;      // IsMeasurableImage of the image XML
    bool VtsPanorama = false;     // IsPanoramaVtsProgram of the image XML
    bool FirstCalibrationKept = false;
    bool FitToView = false;
};

// The codes in the order the window sets them, each with whether it is
// allowed; empty for a window that is not loaded. The single-image window
// sets 123 and 124 first, then 0 to 122 and 125; the stack window 0 to 125.
std::vector<std::pair<int, bool>> ImageFormCapabilitySteps(const TRQCapabilityState& state);
std::vector<std::pair<int, bool>> ImageStackFormCapabilitySteps(const TRQCapabilityState& state);

// The resulting sets.
TRQFormActions ImageFormCapabilities(const TRQCapabilityState& state);
TRQFormActions ImageStackFormCapabilities(const TRQCapabilityState& state);
