/*
 * Turns the grey-level table of a two-byte grey image into one byte for each of the 65536 sample
 * values. The generator needs the image and its settings before GenerateLuts, and the table must
 * be scaled to 255 before its entries are cut down to bytes.
 */
#include "processing/DisplayGrey.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "coretal/XmlTreeNode.h"
#include "image/Image.h"
#include "metadata/ImageEnums.h"
#include "processing/LutGenerator.h"
#include "settings/ValueConversions.h"

std::vector<unsigned char> DisplayGreyBytes(const CSafePtr<CImage>& image)
{
    if (!image.Get() || image->type != CImage::TypeGrey || image->bytesPerPixel != 2)
        return {};
    CLutGenerator generator;
    generator.SetImage(image, true);
    tXmlTreeNodePtr element;
    if (image->info.Get()) {
        const tXmlTreeNodePtr processing = image->info->GetChild("image_processing");
        if (processing.Get())
            element = processing->GetChild(ImageXmlKeys::kImageElement);
    }
    if (element.Get())
        generator.SetXml(element);
    generator.GenerateLuts();
    const CSafePtr<CLut> lut = generator.GetLut();
    if (!lut.Get() || !lut->Table)
        return {};
    lut->ScaleToRange(255);
    const bool inverted = element.Get() && TrimText(element->GetAttributeChildValue(ImageXmlKeys::kInverted)) == "1";
    // The table's entries as CLut::GetValue gives them, read in one pass:
    // 0 below First, the entries from First to Last, the clamp above.
    const CLut& table = *lut;
    const auto shownAs = [inverted](std::uint32_t entry) {
        const auto shown = static_cast<unsigned char>(static_cast<std::uint16_t>(entry));
        return inverted ? static_cast<unsigned char>(255 - shown) : shown;
    };
    std::vector<unsigned char> bytes(65536);
    // The table may start below 0 or end above 65535, so both ends are cut to the byte range. The
    // 64-bit sum keeps Last + 1 from overflowing, and the lower bound of first leaves an empty
    // loop rather than a reversed range.
    const std::int64_t first = std::clamp<std::int64_t>(table.First, 0, 65536);
    const std::int64_t end = std::clamp<std::int64_t>(std::int64_t{table.Last} + 1, first, 65536);
    std::fill(bytes.begin(), bytes.begin() + first, shownAs(0));
    // Skips entries for negative values: with First = -100, value 0 reads Table[100].
    const std::uint32_t* entries = table.Table + (first - table.First);
    for (std::int64_t value = first; value < end; ++value)
        bytes[static_cast<std::size_t>(value)] = shownAs(entries[value - first]);
    // Inversion applies to the filled ends too, so a 0 here shows as 255.
    std::fill(bytes.begin() + end, bytes.end(), shownAs(table.IsHistogram ? 0 : table.ClampValue));
    return bytes;
}
