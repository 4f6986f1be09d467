// The presets the image view applies to its floating ROI lens when a ROI
// tool is chosen: grey-value settings, shape, dissolve and magnification.
// Each does nothing without a lens.
#pragma once

#include "settings/ControlTypes.h"

class TRQRoiTool;

void PrepareLinearRoi(TRQRoiTool* lens);
void PrepareEqualizedRoi(TRQRoiTool* lens);
void PrepareEqualizedColorRoi(TRQRoiTool* lens, TColor color);
void PrepareMagnificationRoi(TRQRoiTool* lens, int magnification);
void PrepareEqMagnificationRoi(TRQRoiTool* lens, int magnification);
