// The clipboard's pictures: the marker of a picture this program put there,
// and a picture to paste as a new image.

#include <QMdiArea>
#include <QWidget>

#include "QtShellPorts.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>

#include <stdexcept>

#include "controls/qt/BitmapHelpers.h"
#include "image/Image.h"

TRQQtClipboard::TRQQtClipboard() : ImageByteLimit(CImage::MaxFrameBytes) {}

bool TRQQtClipboard::ClaimImage()
{
    QClipboard* clipboard = QApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    if (!data || !data->hasImage()) {
        return false;
    }
    // The picture is copied out first, since setMimeData below replaces the clipboard's data and
    // the data pointer must not be used after that.
    const QImage picture = qvariant_cast<QImage>(data->imageData());
    if (picture.isNull()) {
        return false;
    }
    // The clipboard takes ownership of the new object, so it is not deleted here. It holds just
    // the picture and the marker; other formats that came with the picture, such as text, are gone
    // afterwards.
    auto* marked = new QMimeData();
    marked->setImageData(picture);
    marked->setData(MimeMarker(), QByteArray("1"));
    clipboard->setMimeData(marked);
    return true;
}

int TRQQtClipboard::GetImage(CSafePtr<CImage>& image)
{
    QClipboard* clipboard = QApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    if (!data || !data->hasImage()) {
        return rqciNone;
    }
    const QImage picture = qvariant_cast<QImage>(data->imageData());
    if (picture.isNull()) {
        return rqciNone;
    }
    // Grey pictures become one byte per pixel, all others three.
    const unsigned long long bytesPerPixel = picture.isGrayscale() ? 1 : 3;
    // Widened before multiplying: 40000 x 40000 pixels at three bytes are 4,800,000,000, more than
    // 32 bits hold.
    const unsigned long long bytes = static_cast<unsigned long long>(picture.width()) *
                                     static_cast<unsigned long long>(picture.height()) * bytesPerPixel;
    if (bytes > ImageByteLimit) {
        return rqciTooBig;
    }
    CSafePtr<CImage> converted;
    try {
        if (!BitmapToImage(picture, converted) || !converted.Get()) {
            return rqciNone;
        }
    } catch (const std::length_error&) {
        return rqciTooBig;
    }
    // The caller's image is replaced on this path alone; each earlier return leaves it as it was.
    image = converted;
    return rqciImage;
}
