/*
 * Maps image pixels through look-up tables, from one image to another or in place, and produces a
 * copy with its display settings burned into the pixels. The copying functions first check sizes
 * and frames, let PairOf classify the two pixel widths, and leave the pixel loop to ApplyPair.
 * CreateBurnedImage loads a one-byte or cloned copy into a hidden display, runs the stored filters
 * there, takes the resulting LUT and inversion from it and writes both into the copy. That display
 * is one static object shared by successive calls, so calls must not overlap, and it is emptied on
 * success and on an exception.
 */
#include "view/LutApplier.h"

#include <memory>

#include "coretal/XmlTreeNode.h"
#include "image/Image.h"
#include "view/ImageFilter.h"
#include "view/RQImage.h"
#include "view/RQImageStubInterface.h"

namespace {

enum class TPair
{
    Byte,
    WordToByte,
    WordToWord,
    ColourToByte,
    None,
};

// Arguments are bytes per pixel. Combinations that are not listed, such as 1 to 2 or 3 to 3, give
// None, which callers must refuse before touching a buffer.
TPair PairOf(unsigned source, unsigned destination)
{
    if (source == 1 && destination == 1)
        return TPair::Byte;
    if (source == 2 && destination == 1)
        return TPair::WordToByte;
    if (source == 2 && destination == 2)
        return TPair::WordToWord;
    if (source == 3 && destination == 1)
        return TPair::ColourToByte;
    return TPair::None;
}

// Returns the named child of parent and appends one if there is none, so callers can chain lookups
// without testing each level. The lookup can therefore change the tree.
tXmlTreeNodePtr Element(CXmlTreeNode& parent, const std::string& name)
{
    std::size_t pos = 0;
    if (parent.FindChild(name, false, nullptr, 0, pos))
        return parent.GetChildAt(pos);
    return parent.GetChildAt(parent.AppendChild(name, false));
}

// The hidden display, kept between calls and emptied after each.
TRQImage& HiddenDisplay()
{
    // Built on first use and kept until the program ends. Callers get a reference and must not
    // keep an image in it after they finish.
    static std::unique_ptr<TRQImage> display;
    if (!display) {
        display = std::make_unique<TRQImage>();
        display->SetBounds(0, 0, 640, 480);
    }
    return *display;
}

} // namespace

namespace {

// The caller guarantees that both buffers hold n pixels of the widths named by pair; nothing is
// checked here. The parameter bits matters for WordToWord alone, the other cases hand inversion to
// the LUT itself.
void ApplyPair(TPair pair, const CLut& lut, bool invert, unsigned bits, const unsigned char* from,
               unsigned char* to, int n)
{
    switch (pair) {
    case TPair::Byte:
        lut.ApplyTo8BitData(from, to, n, invert);
        break;
    case TPair::WordToByte:
        lut.ApplyTo16BitData(reinterpret_cast<const std::uint16_t*>(from), to, n, invert);
        break;
    case TPair::WordToWord: {
        const auto* s = reinterpret_cast<const std::uint16_t*>(from);
        auto* d = reinterpret_cast<std::uint16_t*>(to);
        // Inversion mirrors within the source's bit depth, not within 16 bits: with 12 bits top is
        // 4095, so a LUT result of 95 becomes 4000.
        const unsigned top = (1u << bits) - 1u;
        for (int k = 0; k < n; ++k) {
            const std::uint16_t v = lut.GetValue(s[k]);
            d[k] = static_cast<std::uint16_t>(invert ? top - v : v);
        }
        break;
    }
    case TPair::ColourToByte:
        lut.ApplyTo24BitData(from, to, n, invert);
        break;
    case TPair::None:
        break;
    }
}

} // namespace

bool ApplyLutsToImageData(CSafePtr<CImage> destination, std::vector<CSafePtr<CLut>>* luts, bool invert,
                          CSafePtr<CImage> source)
{
    // The null tests come first because the later operands dereference these pointers. The list
    // must hold exactly one LUT per frame, which makes the indexing below valid.
    if (!destination.Get() || !source.Get() || !luts || source->frameCount != destination->frameCount ||
        source->width != destination->width || source->height != destination->height ||
        luts->size() != source->frameCount)
        return false;
    const TPair pair = PairOf(source->bytesPerPixel, destination->bytesPerPixel);
    if (pair == TPair::None)
        return false;
    const int n = static_cast<int>(source->width * source->height);
    bool processed = false;
    // A missing LUT or buffer ends the loop, but frames already written stay written. With three
    // frames and an empty third LUT, frames 0 and 1 are mapped and the result is true; with an
    // empty first LUT nothing changes and the result is false.
    for (unsigned i = 0; i < source->frameCount; ++i) {
        const CSafePtr<CLut>& lut = (*luts)[i];
        if (!lut.Get())
            break;
        const unsigned char* from = source->GetFrameBuffer(i);
        unsigned char* to = destination->GetFrameBuffer(i);
        if (!from || !to)
            break;
        ApplyPair(pair, *lut, invert, source->bits, from, to, n);
        destination->SetModified(true);
        processed = true;
    }
    return processed;
}

// The frame counts of the two images may differ here, since each index is checked against its own
// image.
bool ApplyLutToFrameData(CImage& destination, unsigned destinationFrame, const CLut& lut, bool invert,
                         const CImage& source, unsigned sourceFrame)
{
    if (source.width != destination.width || source.height != destination.height ||
        destinationFrame >= destination.frameCount || sourceFrame >= source.frameCount)
        return false;
    const TPair pair = PairOf(source.bytesPerPixel, destination.bytesPerPixel);
    if (pair == TPair::None)
        return false;
    // The cast is needed to call GetFrameBuffer on a const image; the pointer is const again at
    // once, and the pixels are only read.
    const unsigned char* from = const_cast<CImage&>(source).GetFrameBuffer(sourceFrame);
    unsigned char* to = destination.GetFrameBuffer(destinationFrame);
    if (!from || !to)
        return false;
    ApplyPair(pair, lut, invert, source.bits, from, to, static_cast<int>(source.width * source.height));
    destination.SetModified(true);
    return true;
}

bool ApplyLutsToImage(CSafePtr<CImage> destination, std::vector<CSafePtr<CLut>>* luts, bool invert,
                      CSafePtr<CImage> source)
{
    // Only the destination is tested here, as its width is read on this line. A null source or
    // list is refused by ApplyLutsToImageData.
    if (!destination.Get() || destination->bytesPerPixel != 1)
        return false;
    return ApplyLutsToImageData(destination, luts, invert, source);
}

// The LUT object passed in is itself rescaled, so a caller that still needs its original range
// must pass a copy, as CreateBurnedImage does.
void ApplyLutToImageInPlace(bool invert, int frame, CSafePtr<CLut> lut, CSafePtr<CImage> image)
{
    if (!lut.Get() || !image.Get())
        return;
    const unsigned top = (1u << image->bits) - 1u;
    // Rescaling to the image's range comes before the pixel loops so that results fit the pixel
    // and top - v does not go below zero. For 8 bits top is 255, and a result of 200 inverts to
    // 55.
    lut->ScaleToRange(static_cast<std::uint16_t>(top));
    unsigned first = 0;
    unsigned last = image->frameCount;
    // With 5 frames, frame 2 gives the range 2 to 3 and so one pass, while -1 or 5 keeps 0 to 5
    // and maps all of them.
    if (frame >= 0 && static_cast<unsigned>(frame) < image->frameCount) {
        first = static_cast<unsigned>(frame);
        last = first + 1;
    }
    const unsigned n = image->width * image->height;
    for (unsigned f = first; f < last; ++f) {
        unsigned char* pixels = image->GetFrameBuffer(f);
        // A frame without a buffer is skipped and the following ones are still mapped.
        if (!pixels)
            continue;
        if (image->bytesPerPixel == 1) {
            for (unsigned k = 0; k < n; ++k) {
                const std::uint16_t v = lut->GetValue(pixels[k]);
                pixels[k] = static_cast<std::uint8_t>(invert ? top - v : v);
            }
        } else if (image->bytesPerPixel == 2) {
            auto* words = reinterpret_cast<std::uint16_t*>(pixels);
            for (unsigned k = 0; k < n; ++k) {
                const std::uint16_t v = lut->GetValue(words[k]);
                words[k] = static_cast<std::uint16_t>(invert ? top - v : v);
            }
        }
    }
    image->SetModified(true);
}

bool CreateBurnedImage(CSafePtr<CImage>& out, CSafePtr<CImage> source)
{
    if (!source.Get())
        return false;
    TRQImage& display = HiddenDisplay();
    // A sample count of zero is read as one, which keeps the division below defined. Three bytes
    // with three samples give one byte per sample and pass; six bytes with three samples give two
    // and are refused.
    const unsigned samples = source->samplesPerPixel ? source->samplesPerPixel : 1;
    const bool colour = source->type == CImage::TypeColour && source->bytesPerPixel / samples == 1;
    const bool grey = source->type == CImage::TypeGrey && (source->bytesPerPixel == 1 || source->bytesPerPixel == 2);
    if (!colour && !grey)
        return false;
    CSafePtr<CImage> copy;
    // Captures copy by reference, so copy must be assigned before the call. The image goes into
    // the display first, then the settings found under image_processing/image_element in the
    // copy's info.
    auto loadSettings = [&] {
        display.SetImage(copy);
        tXmlTreeNodePtr element = Element(*Element(*copy->info, "image_processing"), "image_element");
        display.SetXml(element->GetXml());
    };
    try {
        if (colour) {
            // A colour source becomes a single 8-bit grey frame, whatever its frame count, because
            // only frame 0 is read below.
            copy = CSafePtr<CImage>(new CImage(source->width, source->height, 8, 1, 1));
            copy->orientation = source->orientation >= 8 ? 5 : source->orientation;
            copy->fileTag = source->fileTag;
            copy->extraText = source->extraText;
            copy->SetInfoXmlText(source->UpdateInfoXmlText());
            copy->SetModified(true);
            // The first sample of each pixel, at the source's own stride.
            const unsigned char* from = source->GetFrameBuffer(0);
            unsigned char* to = copy->GetFrameBuffer(0);
            const unsigned stride = source->bytesPerPixel;
            // The buffer tests sit in the loop condition, so a missing buffer skips the copying.
            // With a stride of 3, pixel 2 is taken from byte 6.
            for (unsigned i = 0; from && to && i < source->width * source->height; ++i)
                to[i] = from[static_cast<std::size_t>(i) * stride];
            loadSettings();
            display.UpdateAfterEditingImageData();
        } else {
            copy = source->Clone();
            loadSettings();
            copy->SetOrientation(source->orientation);
            display.UpdateAfterEditingImageData();
        }
        // Filters run on the hidden display after the settings are loaded and before the LUT is
        // read, so the LUT taken below reflects the display as the filters leave it.
        tXmlTreeNodePtr filters = Element(*copy->info, "filters");
        std::size_t pos = 0;
        if (filters->FindChild("filter_operation_set", false, nullptr, 0, pos)) {
            TRQImageFilter filter([](const std::string&) { return 0; });
            filter.ImageData = &display;
            filter.AppliedFiltersXml = filters->GetChildAt(pos)->GetXml();
            filter.ApplyXmlFilters();
            // The display belongs to HiddenDisplay, so the filter gives up its pointer before it
            // is destroyed.
            filter.ImageData = nullptr;
        }
        // The display's LUT is assigned to a new object because ApplyLutToImageInPlace rescales
        // the one it gets.
        CSafePtr<CLut> lut(new CLut());
        lut->Assign(display.GetCustomImageInterface()->GetCompleteLut());
        const bool inverted = display.GetInverted();
        ApplyLutToImageInPlace(inverted, -1, lut, copy);
        copy->SetModified(true);
        // The settings are now part of the pixels, so the info is replaced by a bare image node;
        // keeping them would let a later display apply them twice. This must follow the reading of
        // the filters above.
        copy->SetInfo(CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image")));
    } catch (...) {
        // The static display would otherwise hold on to the copy after a failure. The exception
        // goes on to the caller, and out has not been assigned yet.
        display.SetImage(CSafePtr<CImage>());
        throw;
    }
    out = copy;
    if (source->orientation <= 7)
        out->SetOrientation(source->orientation);
    display.SetImage(CSafePtr<CImage>());
    return true;
}
