/*
 * Picks the frame or image that stands for a larger set, and copies single frames out as images.
 * For a reconstruction, GetSeriesThumbnailIndex takes a centre from the series XML or from the
 * image count, then calls FindNearestImage with ever weaker tests until one passes. An index of -1
 * means that nothing was chosen.
 */
#include "database/SeriesThumbnails.h"

#include <cstdlib>

#include "coretal/XmlTreeNode.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/ImageEnums.h"
#include "metadata/ImageInfo.h"
#include "metadata/ImageOverlays.h"
#include "metadata/SeriesInfo.h"
#include "settings/ValueConversions.h"

namespace {

// Turns a failed fetch into an empty pointer, so that one unreadable image does not end a search
// through the series.
CSafePtr<CImage> FetchImage(const CSafePtr<CImageSeries>& series, int index)
{
    try {
        return series->GetImage(static_cast<unsigned>(index));
    } catch (...) {
        return CSafePtr<CImage>();
    }
}

bool HasImplantGraphics(const CSafePtr<CImage>& image)
{
    if (!image.Get())
        return false;
    int drawings = 0, measurements = 0, implants = 0, markers = 0;
    GetOverlayGraphicCounts(image->info, drawings, measurements, implants, markers);
    return implants > 0;
}

bool HasAnyGraphics(const CSafePtr<CImage>& image)
{
    if (!image.Get())
        return false;
    int drawings = 0, measurements = 0, implants = 0, markers = 0;
    GetOverlayGraphicCounts(image->info, drawings, measurements, implants, markers);
    return drawings + measurements + implants + markers > 0;
}

bool IsImagePresent(const CSafePtr<CImage>& image) { return image.Get() != nullptr; }

// Writes value only on success; blank text counts as a failure.
bool ParseDouble(const std::string& text, double& value)
{
    const std::string trimmed = TrimText(text);
    if (trimmed.empty())
        return false;
    double parsed = 0.0;
    if (!TryStrToFloatAnySeparator(trimmed, parsed, -1.0))
        return false;
    value = parsed;
    return true;
}

} // namespace

int GetImageThumbnailFrameIndex(const CSafePtr<CImage>& image)
{
    if (!image.Get())
        return -1;
    // Integer division picks the upper of two middle frames: 5 frames give frame 2, and 4 frames
    // also give frame 2.
    if (GetImageModality(image->info) == rqitCBCTVolume)
        return static_cast<int>(image->frameCount / 2);
    return 0;
}

// The image must not be empty, since it is dereferenced at once.
CSafePtr<CImage> ExtractFrameImage(const CSafePtr<CImage>& image, unsigned frame)
{
    CImage& source = *image;
    CSafePtr<CImage> result(new CImage(source.width, source.height, source.bits, source.bytesPerPixel, source.type));
    result->orientation = source.orientation >= 8 ? 5 : source.orientation;
    // Without a buffer for the frame no pixels are written, yet the caller still gets an image
    // with the source's size and XML.
    if (const unsigned char* pixels = source.GetFrameBuffer(frame))
        result->WriteFramePixels(0, pixels, source.width * source.height, 0);
    if (source.info.Get())
        result->info->ParseXml(source.info->GetXml(), true);
    return result;
}

CSafePtr<CImage> GetImageThumbnailFrame(const CSafePtr<CImage>& image)
{
    return ExtractFrameImage(image, static_cast<unsigned>(GetImageThumbnailFrameIndex(image)));
}

int FindNearestImage(const CSafePtr<CImageSeries>& series, int centre,
                     const std::function<bool(const CSafePtr<CImage>&)>& test)
{
    if (!series.Get())
        return -1;
    const int count = static_cast<int>(series->GetImageCount());
    // Starting at count lets every index pass the distance check at first when centre lies inside
    // the series, since the largest distance there is count - 1.
    int best = count;
    int result = -1;
    for (int i = 0; i < count; ++i) {
        const int distance = std::abs(centre - i);
        // Checked before the fetch, so images that cannot win are not loaded. With centre 2 and
        // matches at 1 and 3, index 1 sets best to 1 and index 3 is skipped.
        if (distance >= best)
            continue;
        if (test(FetchImage(series, i))) {
            result = i;
            best = distance;
        }
    }
    return result;
}

bool GetSlicePositionSuggestion(const CSafePtr<CXmlTreeNode>& seriesXml, int& index, double& x, double& y, double& z)
{
    index = -1;
    x = y = z = -1.0;
    if (!seriesXml.Get())
        return false;
    tXmlTreeNodePtr params;
    if (auto task = seriesXml->GetChild("VTRecoTaskParameters"); task.Get())
        params = task->GetChild("reco_output_params");
    // The second block is a fallback for a missing first block only. If reco_output_params exists
    // but has no suggestion, the function fails without looking further.
    if (!params.Get())
        params = seriesXml->GetChild("ExtraVTRecoImageParameters");
    if (!params.Get())
        return false;
    auto suggestion = params->GetChild("SlicePositionSuggestion");
    if (!suggestion.Get())
        return false;
    auto position = suggestion->GetChild("SlicePosition");
    if (!position.Get())
        return false;
    std::size_t pos = 0;
    int parsedIndex = 0;
    if (!position->FindAttribute("index", pos) || !TryParseInt(position->AttributeValue("index"), parsedIndex))
        return false;
    double px = 0, py = 0, pz = 0;
    // Looks for the coordinate as an attribute child first, then as a child element of that name.
    auto value = [&](const char* name, double& out) {
        std::string text = position->GetAttributeChildValue(name, "");
        if (text.empty())
            if (auto child = position->GetChild(name); child.Get())
                text = child->GetValue();
        return ParseDouble(text, out);
    };
    if (!value("X", px) || !value("Y", py) || !value("Z", pz))
        return false;
    // The outputs are set only after everything has parsed, so a failure halfway leaves no mix of
    // real and default values. The index is not checked against a series here; the caller has to
    // do that.
    index = parsedIndex;
    x = px;
    y = py;
    z = pz;
    return true;
}

int GetSeriesThumbnailIndex(const CSafePtr<CImageSeries>& series)
{
    if (!series.Get() || series->GetImageCount() == 0)
        return -1;
    const int count = static_cast<int>(series->GetImageCount());
    const TRQImageType type = GetSeriesModality(series->GetInfo());
    const int code = static_cast<int>(type);
    // Modality codes outside 1 to 8 get no thumbnail.
    if (code <= 0 || code > 8)
        return -1;
    // Takes the first image that can be fetched and is not marked as non-existing.
    if (type == rqitProjection) {
        for (int i = 0; i < count; ++i) {
            const CSafePtr<CImage> image = FetchImage(series, i);
            if (image.Get() && !IsNonExistingImage(image->info))
                return i;
        }
        return -1;
    }
    if (type == rqitReconstruction) {
        int centre = count / 2;
        int suggested = -1;
        double x = 0, y = 0, z = 0;
        // A suggestion outside the series is ignored and the middle is kept: with 7 images, a
        // suggested 9 leaves the centre at 3.
        if (GetSlicePositionSuggestion(series->GetInfo(), suggested, x, y, z) && suggested >= 0 && suggested < count)
            centre = suggested;
        // Each test covers the whole series before a weaker one is tried, so kind outranks
        // nearness: with 10 images and centre 5, an implant on image 9 wins over a drawing on
        // image 5.
        int index = FindNearestImage(series, centre, HasImplantGraphics);
        if (index < 0)
            index = FindNearestImage(series, centre, HasAnyGraphics);
        if (index < 0)
            index = FindNearestImage(series, centre, IsImagePresent);
        return index;
    }
    // The other modalities use the first image without checking that it can be fetched.
    return 0;
}
