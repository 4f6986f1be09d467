#include "metadata/ImageDataOperations.h"

#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/ImageEnums.h"
#include "metadata/ImageInfo.h"
#include "metadata/ImageOverlays.h"
#include "metadata/ImageStorage.h"
#include "metadata/XmlFields.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

using namespace xmlfields;

namespace {

// The value of pixel i of a frame as the histogram and the ranges read it.
unsigned PixelValue(const CImage& image, const unsigned char* frame, std::size_t i)
{
    if (image.type == CImage::TypeColour)
    {
        const unsigned bytesPerSample = image.bytesPerPixel / 3;
        if (bytesPerSample == 1)
            return frame[i * image.bytesPerPixel + 2];
        std::uint16_t word;
        std::memcpy(&word, frame + i * image.bytesPerPixel + 4, sizeof word);
        return word;
    }
    if (image.bytesPerPixel == 1)
        return frame[i];
    std::uint16_t word;
    std::memcpy(&word, frame + i * image.bytesPerPixel, sizeof word);
    return word;
}

// The series' image at the index; an image that cannot be loaded counts as none.
CSafePtr<CImage> FetchImage(CImageSeries& series, unsigned index)
{
    try
    {
        return series.GetImage(index);
    }
    catch (...)
    {
        return CSafePtr<CImage>();
    }
}

CSafePtr<CImage> MakePlaceholder(const CSafePtr<CImage>& reference, int minimum, int maximum)
{
    const CImage& ref = *reference;
    CSafePtr<CImage> image(new CImage(ref.width, ref.height, ref.bits, ref.bytesPerPixel, ref.type));
    image->orientation = ref.orientation >= 8 ? 5 : ref.orientation;

    // A vertical grey ramp from the series' minimum (row 0) to its maximum (last row).
    // A one-row placeholder holds the minimum.
    const double step = ref.height > 1 ? double(maximum - minimum) / double(ref.height - 1) : 0.0;
    unsigned char* frame = image->GetFrameBuffer(0);
    if (frame && (image->bytesPerPixel == 1 || image->bytesPerPixel == 2))
    {
        for (unsigned row = 0; row < image->height; ++row)
        {
            const long value = std::lround(minimum + row * step);
            unsigned char* line = frame + std::size_t(row) * image->width * image->bytesPerPixel;
            for (unsigned col = 0; col < image->width; ++col)
            {
                if (image->bytesPerPixel == 1)
                    line[col] = static_cast<unsigned char>(value);
                else
                {
                    const std::uint16_t word = static_cast<std::uint16_t>(value);
                    std::memcpy(line + col * 2, &word, sizeof word);
                }
            }
        }
    }

    const tXmlTreeNodePtr& refXml = ref.info;
    const tXmlTreeNodePtr& xml = image->info;
    SetNonExistingImage(xml, true);
    std::string date, time, type;
    GetImageDateTime(refXml, date, time, type);
    SetImageDateTime(xml, date, time, type);
    EnsureImageGuid(xml);
    SetOriginalFlag(xml, GetOriginalFlag(refXml));
    SetImageModality(xml, GetImageModality(refXml));
    const tXmlTreeNodePtr refElement = ElementPath(refXml, {ImageXmlKeys::kImageProcessing, ImageXmlKeys::kImageElement});
    if (refElement.Get())
        AddElementPath(xml, {ImageXmlKeys::kImageProcessing, ImageXmlKeys::kImageElement})
            ->ParseXml(refElement->GetXml(), false);
    return image;
}

} // namespace

bool ApplyStoredImageOrientation(const CSafePtr<CImage>& image)
{
    if (!image.Get() || image->frameCount != 1)
        return false;
    int orientation = 7;
    const bool stored = GetImageOrientation(image->info, orientation);
    image->SetOrientation(static_cast<unsigned>(orientation));
    return stored;
}

bool ComputeImageHistogram(int first, int last, int binCount, int& binWidth, int* bins,
                           const CSafePtr<CImage>& image)
{
    binWidth = 0;
    if (!bins || binCount < 1)
        return false;
    std::memset(bins, 0, sizeof(int) * std::size_t(binCount));
    if (!image.Get())
        return false;
    const long long range = static_cast<long long>(last) - first + 1;
    long long width = range / binCount;
    if (width * binCount < range)
        ++width;
    binWidth = static_cast<int>(width);
    const std::size_t pixels = std::size_t(image->width) * image->height;
    for (unsigned f = 0; f < image->frameCount; ++f)
    {
        const unsigned char* frame = image->GetFrameBuffer(f);
        if (!frame)
            continue;
        for (std::size_t i = 0; i < pixels; ++i)
        {
            const long long value = PixelValue(*image, frame, i);
            if (value >= first && value <= last)
                ++bins[(value - first) / width];
        }
    }
    return true;
}

void GetImageMinMax(int& minimum, int& maximum, bool ignoreBorder, int frame, int borderWidth,
                    const CSafePtr<CImage>& image)
{
    minimum = maximum = -1;
    if (!image.Get() || image->width == 0 || image->height == 0 || image->frameCount == 0)
        return;
    if (frame >= 0 && unsigned(frame) >= image->frameCount)
        return;
    const int border = ignoreBorder ? std::max(borderWidth, 0) : 0;
    const long long w = image->width, h = image->height;
    // A border wider than half the image leaves nothing; the whole image is used then.
    const bool useBorder = border > 0 && 2LL * border < w && 2LL * border < h;
    const unsigned firstFrame = frame < 0 ? 0 : unsigned(frame);
    const unsigned lastFrame = frame < 0 ? image->frameCount - 1 : unsigned(frame);
    bool any = false;
    for (unsigned f = firstFrame; f <= lastFrame; ++f)
    {
        const unsigned char* buffer = image->GetFrameBuffer(f);
        if (!buffer)
            continue;
        for (long long y = useBorder ? border : 0; y < (useBorder ? h - border : h); ++y)
            for (long long x = useBorder ? border : 0; x < (useBorder ? w - border : w); ++x)
            {
                const int value = int(PixelValue(*image, buffer, std::size_t(y * w + x)));
                if (!any || value < minimum)
                    minimum = value;
                if (!any || value > maximum)
                    maximum = value;
                any = true;
            }
    }
}

void FillMissingSeriesImages(const CSafePtr<CImageSeries>& series)
{
    if (!series.Get())
        return;
    CImageSeries& s = *series;
    const unsigned count = s.GetImageCount();
    CSafePtr<CImage> reference;
    for (unsigned i = 0; i < count && !reference.Get(); ++i)
        reference = FetchImage(s, i);
    if (!reference.Get() || reference->type != CImage::TypeGrey)
        return;

    int minimum = reference->bits >= 31 ? 0x7FFFFFFF : int((1u << reference->bits) - 1);
    int maximum = 0;
    for (unsigned i = 0; i < count; ++i)
    {
        const CSafePtr<CImage> image = FetchImage(s, i);
        if (!image.Get())
            continue;
        int lo = -1, hi = -1;
        GetImageMinMax(lo, hi, false, 0, 0, image);
        if (lo < 0)
            continue; // an image without pixels has no range
        minimum = std::min(minimum, lo);
        maximum = std::max(maximum, hi);
    }
    for (unsigned i = 0; i < count; ++i)
    {
        if (FetchImage(s, i).Get())
            continue;
        s.ReplaceImage(MakePlaceholder(reference, minimum, maximum), i);
    }
}
