#include "processing/DisplayGrey.h"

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
    std::vector<unsigned char> bytes(65536);
    for (std::size_t value = 0; value < bytes.size(); ++value) {
        const auto shown = static_cast<unsigned char>(lut->GetValue(static_cast<std::uint16_t>(value)));
        bytes[value] = inverted ? static_cast<unsigned char>(255 - shown) : shown;
    }
    return bytes;
}
