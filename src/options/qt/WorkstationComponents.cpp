/*
 * Adapts the image and media types of the ports to what the viewers take. Pictures pass from
 * CImage to QImage, through PictureToQImage for the full-screen viewer and by drawing into a
 * bitmap for the monitor test; media records are copied field by field in both directions. A
 * picture that cannot be converted clears the previous one instead of leaving it in place.
 */
#include "options/qt/WorkstationComponents.h"

#include "image/Image.h"
#include "image/paint/DrawImage.h"

#include <cstring>

QImage PictureToQImage(const CSafePtr<CImage>& picture)
{
    CImage* image = picture.Get();
    if (!image || image->width == 0 || image->height == 0 || image->bits != 8)
        return QImage();
    QImage::Format format = QImage::Format_Invalid;
    switch (image->bytesPerPixel) {
    case 4: format = QImage::Format_RGB32; break;
    case 3: format = QImage::Format_BGR888; break;
    case 1: format = QImage::Format_Grayscale8; break;
    default: return QImage();
    }
    const unsigned char* frame = image->GetFrameBuffer(0);
    if (!frame)
        return QImage();
    QImage result(static_cast<int>(image->width), static_cast<int>(image->height), format);
    if (result.isNull())
        return QImage();
    // Source rows follow each other without padding, while QImage pads its rows to 4 bytes: at
    // width 5 with 3 bytes per pixel, 15 bytes are copied into a 16-byte row. One copy of the
    // whole frame would skew the picture.
    const std::size_t row = static_cast<std::size_t>(image->width) * image->bytesPerPixel;
    for (unsigned y = 0; y < image->height; ++y)
        std::memcpy(result.scanLine(static_cast<int>(y)), frame + row * y, row);
    // The unused fourth byte may hold anything: the picture is opaque.
    if (format == QImage::Format_RGB32)
        return result;
    return result.convertToFormat(QImage::Format_RGB32);
}

void TRQFullScreenViewerComponent::SetImage(const CSafePtr<CImage>& picture)
{
    const QImage converted = PictureToQImage(picture);
    Viewer.SetImage(converted.isNull() ? nullptr : &converted);
}

void TRQRestoreMediaComponent::SetMediaList(const std::list<tMediaInfo>& media)
{
    // Emptied first, so a second call replaces the list instead of extending it.
    Selector.Selection.MediaList.clear();
    for (const tMediaInfo& medium : media)
        Selector.Selection.MediaList.push_back({medium.Guid.GetString(), medium.Path, medium.Label, medium.Created});
}

tMediaInfo TRQRestoreMediaComponent::GetSelectedMedium() const
{
    const TRQMediaRecord& chosen = Selector.Selection.SelectedMedium;
    tMediaInfo medium;
    // An empty text is not parsed as a Guid; CGuid(1) takes its place.
    medium.Guid = chosen.Guid.empty() ? CGuid(1) : CGuid(chosen.Guid);
    medium.Path = chosen.Path;
    medium.Label = chosen.Label;
    medium.Created = chosen.Created;
    return medium;
}

bool TRQMonitorTestComponent::SetImage(const CSafePtr<CImage>& image)
{
    if (!image.Get() || image->width == 0 || image->height == 0) {
        Test.SetBitmap(nullptr);
        // No image is a valid request to clear and gives true; an image with a zero side also
        // clears, but gives false.
        return image.Get() == nullptr;
    }
    // Only images a bitmap can describe are drawn (8 bits or fewer).
    QImage bitmap(static_cast<int>(image->width), static_cast<int>(image->height), QImage::Format_RGB32);
    if (bitmap.isNull() || ImageToQImage(image.Get()).isNull()) {
        Test.SetBitmap(nullptr);
        return false;
    }
    // A new QImage starts with undefined pixels, so those the drawing leaves untouched must be set
    // here.
    bitmap.fill(Qt::black);
    DrawImageToBitmap(&bitmap, image.Get(), true);
    Test.SetBitmap(&bitmap);
    return true;
}

void TRQMonitorTestComponent::Execute()
{
    if (HasPicture())
        Test.Execute();
}
