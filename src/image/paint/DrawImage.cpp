/*
 * Copies the first frame of an image into a QImage and paints that into a rectangle of a painter.
 * The shorter entry points end in the DrawImage that takes a position, which converts the image,
 * asks ImageTargetRect for the place and lets QPainter scale. An image that cannot be converted
 * becomes a null QImage, and drawing stops there with the target untouched.
 */
#include "image/paint/DrawImage.h"

#include "image/Image.h"
#include "image/ImageDib.h"

#include <cmath>
#include <cstring>

QImage ImageToQImage(CImage* image)
{
    int infoSize = 0;
    // Only the success of the bitmap description counts here; neither it nor infoSize is used
    // further.
    if (!image || !ImageToBitmapInfo(image, infoSize).Get()) return QImage();
    const bool grey = image->bytesPerPixel == 1;
    QImage picture(static_cast<int>(image->width), static_cast<int>(image->height),
                   grey ? QImage::Format_Grayscale8 : QImage::Format_BGR888);
    if (picture.isNull()) return QImage();
    const unsigned char* frame = image->GetFrameBuffer(0);
    if (!frame) return QImage();
    // Frame rows are read tightly packed, while QImage aligns its scan lines to 4 bytes, so rows
    // are copied singly: 5 colour pixels take 15 bytes in the frame but 16 in the picture.
    const std::size_t row = static_cast<std::size_t>(image->width) * image->bytesPerPixel;
    for (unsigned y = 0; y < image->height; ++y)
        std::memcpy(picture.scanLine(static_cast<int>(y)), frame + row * y, row);
    return picture;
}

QRect ImageTargetRect(int left, int top, int width, int height, unsigned imageWidth, unsigned imageHeight,
                      bool keepAspect)
{
    if (width > 0 && static_cast<unsigned>(width) == imageWidth && height > 0 &&
        static_cast<unsigned>(height) == imageHeight)
        return QRect(left, top, width, height);
    if (!keepAspect) return QRect(left, top, width, height);
    const double r = imageHeight == 0 ? 1.0 : static_cast<double>(imageWidth) / imageHeight;
    int dx = 0, dy = 0;
    if (std::fabs(width - height * r) > 3.0) {
        // For a square image, a 400 x 300 target is too wide: newWidth is 300 and dx 50. A 300 x
        // 400 target takes the other branch, with newHeight 300 and dy 50.
        if (height * r + 0.4 < width) {
            const int newWidth = static_cast<int>(std::trunc(height * r + 0.4));
            dx = (width - newWidth) / 2;
            width = newWidth;
        } else {
            const int newHeight = static_cast<int>(std::trunc(width / r + 0.4));
            dy = (height - newHeight) / 2;
            height = newHeight;
        }
    }
    return QRect(left + dx, top + dy, width, height);
}

void DrawImage(QPainter* canvas, int left, int top, int width, int height, CImage* image, bool keepAspect)
{
    if (!canvas) return;
    const QImage picture = ImageToQImage(image);
    if (picture.isNull()) return;
    // Source copy: the picture replaces what lies under it.
    canvas->setCompositionMode(QPainter::CompositionMode_Source);
    // image can be read without its own check, because a null image has already given a null
    // picture.
    canvas->drawImage(ImageTargetRect(left, top, width, height, image->width, image->height, keepAspect), picture);
}

void DrawImage(QPainter* canvas, int width, int height, CImage* image, bool keepAspect)
{
    DrawImage(canvas, 0, 0, width, height, image, keepAspect);
}

void DrawImageToBitmap(QImage* bitmap, CImage* image, bool keepAspect)
{
    if (!bitmap || bitmap->isNull()) return;
    QPainter painter(bitmap);
    DrawImage(&painter, bitmap->width(), bitmap->height(), image, keepAspect);
}
