/*
 * Works out the texts, bitmap sizes, voxel sizes and image counts that the reconstruction window
 * needs for copying and printing. No state is kept between calls, and the one argument that gets
 * changed is the image XML whose voxel size is rescaled. The dialog texts build on each other,
 * from number to length to choice to list, so a change to the number format reaches the copy
 * dialog too.
 */
#include "tomo/RecoCopyRules.h"

#include <charconv>

#include "metadata/ImageStorage.h"
#include "settings/Translator.h"

namespace {

// Fixed decimals without the locale.
std::string Fixed(double value, int decimals)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, decimals);
    // std::to_chars writes no terminating null, so the end of the text has to come from
    // result.ptr.
    return std::string(buffer, result.ptr);
}

}  // namespace

std::string ZQMMeasurementLengthText(double lengthMm, bool inch)
{
    if (inch) {
        return Fixed(lengthMm * ZQMInchesPerMm, 2) + " " + Translate("inch");
    }
    return Fixed(lengthMm, 1) + " " + Translate("mm");
}

std::string ZQMMeasurementChoiceText(int index, double lengthMm, bool inch)
{
    return Translate("3D measurement") + " #" + std::to_string(index + 1) + " (" +
           ZQMMeasurementLengthText(lengthMm, inch) + ")";
}

std::vector<std::string> ZQMCopyChoices(const TZQM3DMeasurementVector& measurements, bool inch)
{
    std::vector<std::string> choices{Translate("Plain VTR slice"), Translate("VTR slice with navigator image")};
    for (std::size_t k = 0; k < measurements.size(); ++k) {
        // The first measurement sits at index 2 of the list but is labelled #1.
        choices.push_back(ZQMMeasurementChoiceText(static_cast<int>(k), measurements[k].Length, inch));
    }
    return choices;
}

TZQMCopySize ZQMCopyBitmapSize(int width, int height)
{
    // One large side is enough: 300 x 100 stays as it is, while 200 x 100 becomes 256 x 256 and
    // loses its proportions.
    if (width >= ZQMCopyBitmapThreshold || height >= ZQMCopyBitmapThreshold) {
        return {width, height, true};
    }
    return {ZQMCopyBitmapThreshold, ZQMCopyBitmapThreshold, false};
}

bool ZQMScaleCopyVoxelSize(const tXmlTreeNodePtr& imageXml, int width, int height, int bitmapWidth,
                           int bitmapHeight)
{
    if ((bitmapWidth == width && bitmapHeight == height) || bitmapWidth < 1 || bitmapHeight < 1 ||
        !imageXml.Get()) {
        return false;
    }
    double x = 0.0, y = 0.0, z = 0.0;
    bool calibrated = false;
    if (!GetVoxelSize(imageXml, x, y, z, calibrated)) {
        return false;
    }
    // Each axis has its own factor because the drawn bitmap may be stretched. A slice 128 pixels
    // wide drawn at 256 gives 0.5, so 0.2 mm voxels become 0.1 mm and the width stays 25.6 mm.
    const double sx = double(width) / bitmapWidth;
    const double sy = double(height) / bitmapHeight;
    // The depth follows the width, as the slices are cut across it.
    SetVoxelSize(imageXml, x * sx, y * sy, z * sx, calibrated);
    return true;
}

int ZQMRecoPrintImageCount(int baseCount, bool hasNavigator, int measurementCount)
{
    return baseCount + (hasNavigator ? 1 + measurementCount : 0);
}
