/*
 * Makes the function that draws text into a Qt bitmap and copies it into a one-frame grey image,
 * or returns an empty pointer when the bitmap is null.
 */
#include "exchange/qt/QtTextRenderer.h"

#include <cstring>

#include "controls/qt/TextBitmap.h"
#include "image/Image.h"

TRQTextRenderer MakeQtTextRenderer()
{
    return [](const std::string& text, int width, int height) -> CSafePtr<CImage> {
        const QImage bitmap = RenderTextBitmap(text, width, height);
        if (bitmap.isNull()) {
            return {};
        }
        CSafePtr<CImage> image(new CImage(static_cast<unsigned>(bitmap.width()), static_cast<unsigned>(bitmap.height()),
                                          8, 1, 1, CImage::TypeGrey));
        unsigned char* frame = image->GetFrameBuffer(0);
        for (int y = 0; y < bitmap.height(); ++y) {
            // QImage may pad its lines to four bytes (12 for a width of 10), so rows are copied
            // singly.
            std::memcpy(frame + static_cast<std::size_t>(y) * image->width, bitmap.constScanLine(y),
                        static_cast<std::size_t>(bitmap.width()));
        }
        return image;
    };
}
