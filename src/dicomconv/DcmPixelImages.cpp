// The pixel images of the DICOM export: frames, grey and colour conversions
// to the depths an export type allows, value ranges, the working series of
// a full-mouth series and the overlay bit plane.

#include <algorithm>
#include <climits>
#include <cstring>
#include <exception>

#include "dicom/DcmXmlInfo.h"
#include "dicomconv/DcmDataUtils.h"
#include "dicomconv/DcmRecordAccess.h"
#include "image/Guid.h"
#include "image/Image.h"
#include "image/ImageResample.h"
#include "image/ImageSeries.h"
#include "metadata/ImageDataOperations.h"
#include "metadata/ImageOverlays.h"

namespace {

// Produces the pixel images for a DICOM export and the numbers that go with them.
// CreateExportPixelImages picks, by export type, a frame copy, an 8-bit redraw or a depth
// conversion, then records value range and bit shift for each output. The depth conversions all
// end in Convert, which measures or takes over the source depth, chooses a permitted target depth
// and shifts every sample by the difference. Images travel as shared pointers, so a result may be
// the source itself unless a copy was made. The last two methods stand apart: one builds a series
// from a full-mouth record, the other packs drawn graphics into a one-bit plane.
unsigned OrientationOf(const CImage& source) { return source.orientation <= 7 ? source.orientation : 5; }

// Bytes of one sample, not of one pixel. A colour image that states no sample count is taken to
// have three: 6 bytes per pixel give 2. Callers accept only results of 1 or 2.
unsigned SampleBytes(const CImage& image)
{
    if (image.type == CImage::TypeColour) {
        unsigned samples = image.samplesPerPixel ? image.samplesPerPixel : 3;
        return image.bytesPerPixel / samples;
    }
    return image.bytesPerPixel;
}

// Any size other than 1 is read as two bytes in the machine's byte order, so callers check the
// size first. memcpy is used because p need not be aligned for a 16-bit access.
int ReadSample(const unsigned char* p, unsigned bytes, bool signedSamples)
{
    if (bytes == 1)
        return signedSamples ? static_cast<signed char>(*p) : *p;
    std::uint16_t value;
    std::memcpy(&value, p, 2);
    return signedSamples ? static_cast<std::int16_t>(value) : value;
}

// Keeps the low 8 or 16 bits. A negative value is thus stored in two's complement, and ReadSample
// gets it back when told that samples are signed: -2 becomes 0xFFFE in two bytes.
void WriteSample(unsigned char* p, unsigned bytes, int value)
{
    if (bytes == 1) {
        *p = static_cast<unsigned char>(value & 0xFF);
    } else {
        std::uint16_t word = static_cast<std::uint16_t>(value & 0xFFFF);
        std::memcpy(p, &word, 2);
    }
}

// Moves a value from one bit depth to another by a power of two. Narrowing rounds down for
// negative values too: -5 from 12 to 10 bits is -5 / 4 = -1 with a remainder, so -2. Widening
// multiplies: 255 from 8 to 12 bits becomes 4080, not 4095.
int Shift(int value, int from, int to)
{
    if (from == to)
        return value;
    // Arithmetic on signed values keeps their sign.
    return from > to ? value / (1 << (from - to)) - ((value < 0 && value % (1 << (from - to))) ? 1 : 0)
                     : value * (1 << (to - from));
}

// Copies one frame into a new image with the source's size, depth and type. The caller must pass a
// valid frame number; an empty pointer comes back when the frame has no buffer.
CSafePtr<CImage> SingleFrameCopy(CImage& source, unsigned frame)
{
    CSafePtr<CImage> out(new CImage(source.width, source.height, source.bits, source.bytesPerPixel, source.type));
    out->samplesPerPixel = source.samplesPerPixel;
    out->orientation = OrientationOf(source);
    unsigned char* pixels = source.GetFrameBuffer(frame);
    if (!pixels)
        return CSafePtr<CImage>();
    // The length is a count of pixels, not of bytes; Convert passes it in the same way.
    out->WriteFramePixels(0, pixels, source.width * source.height, 0);
    return out;
}

// Source kind first, target kind second. Convert refuses a source whose type does not match the
// first part.
enum class TConversion { GreyToGrey, ColourToGrey, GreyToColour, ColourToColour };

// The one loop behind all grey and colour conversions; it keeps size and frame count. out is
// emptied before source is looked at, so the two must not be the same variable. On false,
// including after an exception, out is empty and *shift is untouched.
bool Convert(TConversion kind, bool useDeclaredBits, CSafePtr<CImage>& out, const std::vector<int>& allowedDepths,
             const CSafePtr<CImage>& source, bool signedSamples, int* shift)
{
    out = CSafePtr<CImage>();
    if (!source.Get())
        return false;
    const bool fromColour = kind == TConversion::ColourToGrey || kind == TConversion::ColourToColour;
    const bool toColour = kind == TConversion::GreyToColour || kind == TConversion::ColourToColour;
    CImage& src = *source;
    if (src.type != (fromColour ? CImage::TypeColour : CImage::TypeGrey))
        return false;
    try {
        // The source depth e is either the declared one or the one its values really use. For a
        // grey target the depth is measured on the average of the three samples, because that
        // average is what gets stored: 5000, 100, 100 averages 1733 and needs 12 bits after
        // rounding, while 5000 alone would need 14.
        const int e = useDeclaredBits ? static_cast<int>(src.bits)
                                      : TDcmDataUtils::GetUsedBitDepth(!toColour, source, signedSamples);
        // The target depth f can be smaller than e when no permitted depth is large enough. With e
        // = 14 and only 8 allowed, Shift divides by 64 and 16383 becomes 255.
        const int f = TDcmDataUtils::ChooseBitDepth(e, allowedDepths);
        const unsigned targetBytes = f <= 8 ? 1 : 2;
        CSafePtr<CImage> target(new CImage(src.width, src.height, static_cast<unsigned>(f),
                                           toColour ? 3 * targetBytes : targetBytes, src.frameCount,
                                           toColour ? CImage::TypeColour : CImage::TypeGrey));
        target->samplesPerPixel = toColour ? 3 : 1;
        target->orientation = OrientationOf(src);
        const unsigned sourceBytes = SampleBytes(src);
        const std::size_t pixels = static_cast<std::size_t>(src.width) * src.height;
        // Holds a whole frame in spite of its name, and is reused for each frame.
        std::vector<unsigned char> row(pixels * target->bytesPerPixel);
        for (unsigned frame = 0; frame < src.frameCount; ++frame) {
            if (sourceBytes != 1 && sourceBytes != 2)
                continue;
            const unsigned char* in = src.GetFrameBuffer(frame);
            if (!in)
                continue;
            for (std::size_t i = 0; i < pixels; ++i) {
                const unsigned char* p = in + i * src.bytesPerPixel;
                unsigned char* q = row.data() + i * target->bytesPerPixel;
                // Colour samples are shifted one by one and read as unsigned. A fourth sample in
                // the source pixel is passed over, since the target has three.
                if (kind == TConversion::ColourToColour) {
                    for (int s = 0; s < 3; ++s)
                        WriteSample(q + s * targetBytes, targetBytes,
                                    Shift(ReadSample(p + s * sourceBytes, sourceBytes, false), e, f));
                    continue;
                }
                int v;
                // Must stay the same integer average as in GetPixelValueRange, or the measured
                // depth might not fit the values written here.
                if (fromColour)
                    v = (ReadSample(p, sourceBytes, false) + ReadSample(p + sourceBytes, sourceBytes, false) +
                         ReadSample(p + 2 * sourceBytes, sourceBytes, false)) /
                        3;
                else
                    v = ReadSample(p, sourceBytes, signedSamples && !toColour);
                const int value = Shift(v, e, f);
                if (toColour) {
                    for (int s = 0; s < 3; ++s)
                        WriteSample(q + s * targetBytes, targetBytes, value);
                } else {
                    WriteSample(q, targetBytes, value);
                }
            }
            target->WriteFramePixels(frame, row.data(), static_cast<unsigned>(pixels), 0);
        }
        // Positive when values were multiplied, negative when they were divided: from 12 to 16
        // bits gives 4, from 12 to 8 gives -4.
        if (shift)
            *shift = f - e;
        out = target;
        return true;
    } catch (...) {
        out = CSafePtr<CImage>();
        return false;
    }
}

}  // namespace

// Gives the source itself when it has fewer than two frames, otherwise a copy of frame 0. madeNew
// tells the two apart; when it is false, changing the result would change the source, so callers
// clone first where that matters.
bool TDcmDataUtils::GetFirstFrameImage(CSafePtr<CImage>& out, bool& madeNew, const CSafePtr<CImage>& source)
{
    out = CSafePtr<CImage>();
    madeNew = false;
    if (!source.Get())
        return false;
    if (source->frameCount < 2) {
        out = source;
        return true;
    }
    try {
        out = SingleFrameCopy(*source, 0);
        madeNew = out.Get() != nullptr;
        return madeNew;
    } catch (...) {
        out = CSafePtr<CImage>();
        return false;
    }
}

// Unlike GetFirstFrameImage this copies even a single-frame image, so the result never shares the
// source's pixels.
bool TDcmDataUtils::GetFrameImage(int frame, CSafePtr<CImage>& out, const CSafePtr<CImage>& source)
{
    out = CSafePtr<CImage>();
    // The test for a negative number must come before the cast, which would turn it into a large
    // unsigned value.
    if (!source.Get() || frame < 0 || static_cast<unsigned>(frame) >= source->frameCount)
        return false;
    try {
        out = SingleFrameCopy(*source, static_cast<unsigned>(frame));
    } catch (...) {
        out = CSafePtr<CImage>();
    }
    return out.Get() != nullptr;
}

// Finds the smallest and largest sample over all frames. If nothing could be measured, minimum
// stays INT_MAX and lies above maximum, which callers can use as the sign of an empty result.
// Colour samples are read as unsigned whatever signedSamples says.
void TDcmDataUtils::GetPixelValueRange(int& minimum, int& maximum, bool averageColour, const CSafePtr<CImage>& image,
                                       bool signedSamples)
{
    minimum = INT_MAX;
    maximum = -1;
    if (!image.Get())
        return;
    CImage& src = *image;
    const unsigned bytes = SampleBytes(src);
    if (bytes != 1 && bytes != 2)
        return;
    // Signed values may all be below -1, so the starting maximum has to be lower than any of them.
    if (signedSamples)
        maximum = INT_MIN;
    const bool colour = src.type == CImage::TypeColour;
    if (src.type != CImage::TypeGrey && !colour)
        return;
    const std::size_t pixels = static_cast<std::size_t>(src.width) * src.height;
    for (unsigned frame = 0; frame < src.frameCount; ++frame) {
        const unsigned char* in = src.GetFrameBuffer(frame);
        if (!in)
            continue;
        for (std::size_t i = 0; i < pixels; ++i) {
            const unsigned char* p = in + i * src.bytesPerPixel;
            if (!colour) {
                int v = ReadSample(p, bytes, signedSamples);
                minimum = std::min(minimum, v);
                maximum = std::max(maximum, v);
                continue;
            }
            int r = ReadSample(p, bytes, false), g = ReadSample(p + bytes, bytes, false),
                b = ReadSample(p + 2 * bytes, bytes, false);
            // Averaging gives the range of the grey image made from the colours; otherwise the
            // range spans the three samples separately. For 10, 20, 60 that is 30 to 30 against 10
            // to 60.
            if (averageColour) {
                int v = (r + g + b) / 3;
                minimum = std::min(minimum, v);
                maximum = std::max(maximum, v);
            } else {
                minimum = std::min({minimum, r, g, b});
                maximum = std::max({maximum, r, g, b});
            }
        }
    }
}

// Returns the even number of bits that the pixel values really need, at most the declared depth.
// An image without pixels gives 0, and an image declared as 8 bits gives 8 whatever its contents.
int TDcmDataUtils::GetUsedBitDepth(bool averageColour, const CSafePtr<CImage>& image, bool signedSamples)
{
    if (!image.Get() || image->width == 0 || image->height == 0 || image->frameCount == 0)
        return 0;
    int minimum = 0, maximum = 0;
    GetPixelValueRange(minimum, maximum, averageColour, image, signedSamples);
    // The depth must hold the largest value: 2^n above it (4095 needs 12
    // bits, 4096 needs 13). A signed image also needs its sign bit.
    long long largest = std::max<long long>(maximum, 0);
    // Two's complement reaches one further below zero than above it, so -2048 counts as 2047: 11
    // bits, and 12 with the sign bit.
    if (signedSamples && minimum < 0)
        largest = std::max<long long>(largest, -static_cast<long long>(minimum) - 1);
    int n = 0;
    while (n < 31 && (1ll << n) <= largest)
        ++n;
    if (signedSamples && minimum < 0)
        ++n;
    // Odd depths are rounded up: a largest value of 4096 needs 13 bits and yields 14, provided the
    // image declares that many.
    if (n % 2 == 1)
        ++n;
    n = std::min(n, static_cast<int>(image->bits));
    if (image->bits == 8)
        return 8;
    return n;
}

// Takes the first listed depth that is large enough, so the list must be in ascending order. With
// 12 and 16, 10 bits give 12 and 14 bits give 16. If none is enough, the last one is used and the
// values have to be narrowed.
int TDcmDataUtils::ChooseBitDepth(int bits, const std::vector<int>& allowedDepths)
{
    if (allowedDepths.empty())
        return 0;
    for (int depth : allowedDepths)
        if (depth >= bits)
            return depth;
    return allowedDepths.back();
}

// Chooses the conversion by the source's type; any other type gives false with an empty out.
// signedSamples reaches only the grey path, as colour samples are treated as unsigned.
bool TDcmDataUtils::ConvertToGrayscale(bool useDeclaredBits, CSafePtr<CImage>& out,
                                       const std::vector<int>& allowedDepths, const CSafePtr<CImage>& source,
                                       bool signedSamples, int* shift)
{
    out = CSafePtr<CImage>();
    if (!source.Get())
        return false;
    if (source->type == CImage::TypeGrey)
        return ConvertGrayscaleToGrayscale(useDeclaredBits, out, allowedDepths, source, signedSamples, shift);
    if (source->type == CImage::TypeColour)
        return ConvertColorToGrayscale(useDeclaredBits, out, allowedDepths, source, shift);
    return false;
}

// A list with a single depth forces that depth, so the values are narrowed or widened to it as
// needed.
bool TDcmDataUtils::ConvertToGrayscaleBits(int bits, bool useDeclaredBits, CSafePtr<CImage>& out,
                                           const CSafePtr<CImage>& source, bool signedSamples, int* shift)
{
    return ConvertToGrayscale(useDeclaredBits, out, {bits}, source, signedSamples, shift);
}

// The colour counterpart of ConvertToGrayscale. It has no signedSamples parameter: both paths read
// the source as unsigned.
bool TDcmDataUtils::ConvertToColor(bool useDeclaredBits, CSafePtr<CImage>& out, const std::vector<int>& allowedDepths,
                                   const CSafePtr<CImage>& source, int* shift)
{
    out = CSafePtr<CImage>();
    if (!source.Get())
        return false;
    if (source->type == CImage::TypeGrey)
        return ConvertGrayscaleToColor(useDeclaredBits, out, allowedDepths, source, shift);
    if (source->type == CImage::TypeColour)
        return ConvertColorToColor(useDeclaredBits, out, allowedDepths, source, shift);
    return false;
}

bool TDcmDataUtils::ConvertToColorBits(int bits, bool useDeclaredBits, CSafePtr<CImage>& out,
                                       const CSafePtr<CImage>& source, int* shift)
{
    return ConvertToColor(useDeclaredBits, out, {bits}, source, shift);
}

bool TDcmDataUtils::ConvertGrayscaleToGrayscale(bool useDeclaredBits, CSafePtr<CImage>& out,
                                                const std::vector<int>& allowedDepths, const CSafePtr<CImage>& source,
                                                bool signedSamples, int* shift)
{
    return Convert(TConversion::GreyToGrey, useDeclaredBits, out, allowedDepths, source, signedSamples, shift);
}

bool TDcmDataUtils::ConvertColorToGrayscale(bool useDeclaredBits, CSafePtr<CImage>& out,
                                            const std::vector<int>& allowedDepths, const CSafePtr<CImage>& source,
                                            int* shift)
{
    return Convert(TConversion::ColourToGrey, useDeclaredBits, out, allowedDepths, source, false, shift);
}

bool TDcmDataUtils::ConvertGrayscaleToColor(bool useDeclaredBits, CSafePtr<CImage>& out,
                                            const std::vector<int>& allowedDepths, const CSafePtr<CImage>& source,
                                            int* shift)
{
    // Each grey value is written three times, once per colour sample, after the shift.
    return Convert(TConversion::GreyToColour, useDeclaredBits, out, allowedDepths, source, false, shift);
}

bool TDcmDataUtils::ConvertColorToColor(bool useDeclaredBits, CSafePtr<CImage>& out,
                                        const std::vector<int>& allowedDepths, const CSafePtr<CImage>& source,
                                        int* shift)
{
    return Convert(TConversion::ColourToColour, useDeclaredBits, out, allowedDepths, source, false, shift);
}

namespace {

// An 8-bit image of the frame drawn to fit (grey or colour).
CSafePtr<CImage> EightBitImage(const CSafePtr<CImage>& frame, bool colour)
{
    CSafePtr<CImage> target(
        new CImage(frame->width, frame->height, 8, colour ? 3 : 1, colour ? CImage::TypeColour : CImage::TypeGrey));
    target->samplesPerPixel = colour ? 3 : 1;
    target->orientation = OrientationOf(*frame);
    ResampleImageToFit(frame.Get(), nullptr, target.Get());
    return target;
}

}  // namespace

// Fills one output after another and stops at the first that yields no image; outputs finished
// before keep their data, and the result is false. copySharedImage asks for a clone where the
// output would otherwise be the task's own image.
bool TDcmDataUtils::CreateExportPixelImages(TDcmDataUtilsTaskInfo& task, bool copySharedImage) const
{
    // The start values lie so that the first output replaces the minimum: 0x10000 is above any
    // 16-bit sample. The maximum starts at 0 and therefore never ends below it.
    task.MinPixelValue = 0x10000;
    task.MaxPixelValue = 0;
    bool result = true;
    const bool signedSamples = task.OriginalIsSigned;
    for (int i = 0; result && i < task.OutputCount; ++i) {
        CSafePtr<CImage> image;
        int shift = 0;
        try {
            switch (task.ExportType) {
            case 1:
            case 2:
            case 3:
            case 4:
            case 5:
            case 6:
            case 10: {
                bool madeNew = false;
                CSafePtr<CImage> frame;
                // Leaving the switch with an empty image is how a case reports failure; the check
                // after the try block turns it into a false result.
                if (!GetFirstFrameImage(frame, madeNew, task.Image))
                    break;
                if (IsForPresentationExport(task)) {
                    // Without the port the frame is used unchanged, but still as a separate image:
                    // a frame just copied serves as it is, a shared one is cloned regardless of
                    // copySharedImage.
                    image = FPorts.BurnInViewSettings ? FPorts.BurnInViewSettings(frame, task.Image)
                                                      : (madeNew ? frame : frame->Clone());
                } else if (frame->type == CImage::TypeColour && SampleBytes(*frame) == 1) {
                    image = EightBitImage(frame, false);
                } else if (frame->type == CImage::TypeColour) {
                    // 16-bit colour: one 8-bit grey value per pixel.
                    image = EightBitImage(frame, false);
                } else {
                    // Grey frames keep their depth here. A clone is needed only if the frame is
                    // still the source itself; a frame cut from a multi-frame image is already a
                    // copy.
                    image = copySharedImage && !madeNew ? frame->Clone() : frame;
                }
                break;
            }
            // Keeps colour as colour and grey as grey, but always with one byte per sample: such a
            // frame passes through, a deeper one is redrawn at 8 bits.
            case 7: {
                bool madeNew = false;
                CSafePtr<CImage> frame;
                if (!GetFirstFrameImage(frame, madeNew, task.Image))
                    break;
                const bool colour = frame->type == CImage::TypeColour;
                if ((colour && SampleBytes(*frame) == 1) || (!colour && frame->bytesPerPixel == 1))
                    image = copySharedImage && !madeNew ? frame->Clone() : frame;
                else
                    image = EightBitImage(frame, colour);
                break;
            }
            // Converts the whole image with all its frames. The return value can be ignored, since
            // a failed conversion leaves image empty.
            case 8:
                ConvertToGrayscale(false, image, {12, 16}, task.Image, signedSamples, &shift);
                break;
            // Output i takes frame i. The declared depth is used so that all frames get the same
            // target depth and shift; measured one by one, frames of 10 and 14 used bits would end
            // at 12 and 16.
            case 9: {
                CSafePtr<CImage> frame;
                if (GetFrameImage(i, frame, task.Image))
                    ConvertToGrayscale(true, image, {12, 16}, frame, signedSamples, &shift);
                break;
            }
            // Takes frame 0 for every output, as a copy with depth and samples unchanged, so shift
            // stays 0.
            case 11: {
                CSafePtr<CImage> frame;
                if (GetFrameImage(0, frame, task.Image) &&
                    (frame->type == CImage::TypeGrey || frame->type == CImage::TypeColour))
                    image = frame;
                break;
            }
            // The depth is measured first, so an image using 12 bits loses only its lowest 4,
            // whatever depth it declares.
            case 12:
                ConvertToGrayscaleBits(8, false, image, task.Image, signedSamples, &shift);
                break;
            // Here the finer steps keep the result close to the used depth: 10 used bits stay 10
            // with shift 0, where the list of type 8 would give 12.
            case 13:
                ConvertToGrayscale(false, image, {10, 12, 14, 16}, task.Image, signedSamples, &shift);
                break;
            case 14:
                ConvertToColorBits(8, false, image, task.Image, &shift);
                break;
            default:
                break;
            }
        } catch (...) {
            image = CSafePtr<CImage>();
        }
        if (!image.Get()) {
            result = false;
            break;
        }
        int minimum = 0, maximum = 0;
        // Signed grey samples must be read back as signed; as unsigned, a stored -1 would count as
        // 65535 in a 16-bit image.
        if (signedSamples && image->type == CImage::TypeGrey) {
            GetPixelValueRange(minimum, maximum, false, image, true);
        } else {
            GetImageMinMax(minimum, maximum, false, -1, 0, image);
        }
        TDcmDataUtilsTaskDicomImageInfo& output = task.Outputs[static_cast<std::size_t>(i)];
        output.PixelImage = image;
        output.MinPixelValue = minimum;
        output.MaxPixelValue = maximum;
        output.PixelShift = shift;
        task.MinPixelValue = std::min(task.MinPixelValue, minimum);
        task.MaxPixelValue = std::max(task.MaxPixelValue, maximum);
    }
    // Still true when no output was added, as with an OutputCount of 0: the minimum is then 65536
    // and the maximum 0, and both become 0.
    if (task.MinPixelValue > task.MaxPixelValue)
        task.MinPixelValue = task.MaxPixelValue = 0;
    return result;
}

// Builds a new series that shares only the GUID with the given one; its other values come from the
// full-mouth record's data set. A null argument or a record without a data set gives false and an
// empty out. out and series must be different variables, because out is cleared first.
bool TDcmDataUtils::MakeSeriesFromFMSeries(CSafePtr<CImageSeries>& out, const CSafePtr<CImageSeries>& series,
                                           TDcmRecordAccess* fullMouthSeries) const
{
    out = CSafePtr<CImageSeries>();
    if (!fullMouthSeries || !series.Get())
        return false;
    std::string xml;
    if (!GetFMSeriesDicomData(fullMouthSeries, xml))
        return false;
    CSafePtr<CImageSeries> made(new CImageSeries(series->GetGuid()));
    CSafePtr<CXmlTreeNode>& info = made->GetInfo();
    if (!info.Get())
        info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("series"));
    // The data set has to be in the tree under dicom_data and dicom_item before DicomDataToSeries
    // runs, since that call works on the series just filled.
    tXmlTreeNodePtr& data = info->GetOrAddChild("dicom_data");
    tXmlTreeNodePtr& item = data->GetOrAddChild("dicom_item");
    item->ParseXml(xml, false);
    out = made;
    DicomDataToSeries(out);
    return true;
}

// Turns the image's drawn graphics into a packed bit plane, cut to the smallest box around them.
// True with zero columns and rows means there is nothing to show; false means that rendering or
// conversion failed.
bool TDcmDataUtils::CreateOverlayBitPlane(int& columns, int& rows, std::string& hexData, int& originColumn,
                                          int& originRow, const CSafePtr<CImage>& image) const
{
    columns = rows = originColumn = originRow = 0;
    hexData.clear();
    if (!image.Get())
        return false;
    int drawings = 0, measurements = 0, implants = 0, markers = 0;
    GetOverlayGraphicCounts(image->info, drawings, measurements, implants, markers);
    // Tested before the port is needed, so an image without graphics succeeds even where no
    // renderer is set.
    if (drawings + measurements + implants + markers < 1)
        return true;
    TDcmRgbBitmap bitmap;
    bitmap.Width = static_cast<int>(image->width);
    bitmap.Height = static_cast<int>(image->height);
    // The bitmap starts as mid-grey (128, 128, 128), which cannot be mistaken for the pure green
    // that marks a graphic.
    bitmap.Pixels.assign(static_cast<std::size_t>(bitmap.Width) * bitmap.Height * 3, 128);
    try {
        if (!FPorts.RenderOverlayGraphics || !FPorts.RenderOverlayGraphics(image, bitmap))
            return false;
        // The renderer receives the bitmap by reference and may resize it, so its size and buffer
        // are checked again before pixels are addressed.
        if (bitmap.Width <= 0 || bitmap.Height <= 0 ||
            bitmap.Pixels.size() < static_cast<std::size_t>(bitmap.Width) * bitmap.Height * 3)
            return false;
        // The box starts inside out, with left and top at the far edge and right and bottom at 0,
        // so the first marked pixel sets all four sides.
        int left = bitmap.Width - 1, top = bitmap.Height - 1, right = 0, bottom = 0;
        std::size_t count = 0;
        auto isOverlay = [&bitmap](int x, int y) {
            const std::uint8_t* p = bitmap.Pixels.data() + (static_cast<std::size_t>(y) * bitmap.Width + x) * 3;
            // Only exactly (0, 255, 0) counts. A renderer that blends edges or uses another colour
            // would lose those pixels.
            return p[0] == 0 && p[1] == 255 && p[2] == 0;
        };
        for (int y = 0; y < bitmap.Height; ++y)
            for (int x = 0; x < bitmap.Width; ++x)
                if (isOverlay(x, y)) {
                    left = std::min(left, x);
                    top = std::min(top, y);
                    right = std::max(right, x);
                    bottom = std::max(bottom, y);
                    ++count;
                }
        if (count == 0)
            return true;
        const int boxColumns = right - left + 1;
        const int boxRows = bottom - top + 1;
        // Bits are rounded up to whole bytes and then to an even number, as DICOM values have even
        // length: a box of 5 by 4 has 20 bits, so 3 bytes, so 4.
        std::size_t bytes = (static_cast<std::size_t>(boxColumns) * boxRows + 7) / 8;
        if (bytes % 2 == 1)
            ++bytes;
        std::vector<std::uint8_t> plane(bytes, 0);
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
                if (isOverlay(x, y)) {
                    // Bits run on from row to row without padding, the lowest bit of a byte first.
                    // In a box 5 columns wide, column 2 of row 1 is k = 7, which sets the top bit
                    // of byte 0.
                    const std::size_t k = static_cast<std::size_t>(y - top) * boxColumns + (x - left);
                    plane[k / 8] = static_cast<std::uint8_t>(plane[k / 8] | (1u << (k % 8)));
                }
        std::string hex;
        if (!DcmBytesToHexText(plane.data(), plane.size(), hex))
            return false;
        // The results are set only after the hex text was made, so the failure returns above leave
        // them at zero.
        columns = boxColumns;
        rows = boxRows;
        // DICOM counts overlay origins from 1, so a box starting at the image's top left pixel has
        // origin 1, 1.
        originColumn = left + 1;
        originRow = top + 1;
        hexData = hex;
        return true;
    } catch (...) {
        // Needed because copying the hex text can still throw after the sizes and origin were set.
        columns = rows = originColumn = originRow = 0;
        hexData.clear();
        return false;
    }
}
