#pragma once
// What the reconstruction window's copies are made of: the choices of the
// copy dialog (with each 3D measurement's length in the window's unit), the
// size a slice is drawn at beside the navigator image, and the voxel size
// of a copy drawn at another size than the slice's own.

#include <string>
#include <vector>

#include "coretal/XmlTreeNode.h"
#include "metadata/ZQM3DMeasurement.h"

// Slices at least this wide or high are drawn at their own size; smaller
// ones at this size square.
constexpr int ZQMCopyBitmapThreshold = 256;
constexpr double ZQMInchesPerMm = 0.039370078740157482;

// Copy kinds of the dialog: 0 plain, 1 with navigator, 2 + k measurement k.
enum : int { zqmckPlain = 0, zqmckWithNavigator = 1, zqmckFirstMeasurement = 2 };

// "1.00 inch" (two decimals) with the unit inch, else "25.4 mm" (one decimal).
std::string ZQMMeasurementLengthText(double lengthMm, bool inch);
// "3D measurement #<k + 1> (<length>)".
std::string ZQMMeasurementChoiceText(int index, double lengthMm, bool inch);
// The copy dialog's choices: plain, with navigator, then one per measurement.
std::vector<std::string> ZQMCopyChoices(const TZQM3DMeasurementVector& measurements, bool inch);

// The size slice (width, height) is drawn at for a copy with the navigator;
// entire is true when that is the slice's own size.
struct TZQMCopySize
{
    int Width = 0;
    int Height = 0;
    bool Entire = false;
};
TZQMCopySize ZQMCopyBitmapSize(int width, int height);

// A copy drawn at (bitmapWidth, bitmapHeight) from a slice of (width, height)
// keeps the physical size: the voxel size of its XML scales by the ratio.
// false (nothing changed) when the sizes agree, a bitmap side is below 1 or
// the XML has no voxel size.
bool ZQMScaleCopyVoxelSize(const tXmlTreeNodePtr& imageXml, int width, int height, int bitmapWidth,
                           int bitmapHeight);

// The print images of the window: the base's count, plus the navigator
// image and every measurement when there is a navigator image.
int ZQMRecoPrintImageCount(int baseCount, bool hasNavigator, int measurementCount);
