/*
 * Turns one image of a series into a QImage and paints it, while answering the document's
 * questions about zoom, position and pixels. SetImageSeries or CopyFrom fills the working image,
 * Render converts its first frame into the picture, and paintEvent draws that picture where
 * ImageRect places it. Changes to pixels or inversion need Render, whereas changes to fit or
 * position need only a repaint. PixelAt reverses the same rectangle to report stored samples under
 * the mouse. Exported bitmaps come from the picture, and raw and processed images from the stored
 * samples.
 */
#include "documents/qt/SimpleDocumentView.h"

#include "image/Guid.h"
#include "image/Image.h"
#include "image/ImageSeries.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// A copy of the image with its own info XML.
CSafePtr<CImage> CopyImage(const CSafePtr<CImage>& image)
{
    if (!image.Get())
        return {};
    CSafePtr<CImage> copy = image->Clone();
    // The XML tree is built anew so that edits to the copy's info cannot reach the source image,
    // however Clone treats that pointer.
    if (copy.Get() && image->info.Get())
        copy->info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode(*image->info));
    return copy;
}

// Reads one sample at pixel x of a row. The result is never negative, so Render can subtract two
// samples without overflowing an int.
int SampleAt(CImage& image, const unsigned char* row, unsigned x)
{
    switch (image.bytesPerPixel) {
    case 1: return row[x];
    case 2: {
        std::uint16_t v;
        // memcpy avoids a misaligned read, as the row is only a byte pointer.
        std::memcpy(&v, row + 2 * x, 2);
        return v;
    }
    case 4: {
        std::uint32_t v;
        std::memcpy(&v, row + 4 * x, 4);
        // Values above the int range are capped: 4294967295 becomes 2147483647 instead of turning
        // negative.
        return static_cast<int>(std::min<std::uint32_t>(v, std::numeric_limits<int>::max()));
    }
    // For other pixel sizes, such as three bytes, the pixel's first byte stands for the whole
    // pixel.
    default: return row[image.bytesPerPixel * x];
    }
}

}  // namespace

TRQSimpleDocumentView::TRQSimpleDocumentView(QWidget* parent) : QWidget(parent)
{
    // Without tracking, Qt reports moves only while a button is held, and OnImageMouseMove would
    // miss plain hovering.
    setMouseTracking(true);
    // paintEvent fills the whole widget, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

std::string TRQSimpleDocumentView::GetSeriesGuidText()
{
    return series.Get() ? series->GetGuid().GetString() : std::string();
}

// A null series or an index out of range leaves both images null, and Render then clears the
// picture. Position and orientation start afresh, while inversion and fit carry over to the new
// image.
void TRQSimpleDocumentView::SetImageSeries(const CSafePtr<CImageSeries>& newSeries, int index)
{
    series = newSeries;
    original.Reset();
    current.Reset();
    if (series.Get() && index >= 0 && static_cast<unsigned>(index) < series->GetImageCount()) {
        CSafePtr<CImage> image = series->GetImage(static_cast<unsigned>(index));
        if (keepOriginal) {
            original = image;
            // Flips and rotations change the working image in place; the copy keeps them out of
            // the original.
            current = CopyImage(image);
        } else {
            current = image;
        }
    }
    topLeft = {0, 0};
    orientation = 0;
    Render();
}

void TRQSimpleDocumentView::CopyFrom(IRQDocumentView& source)
{
    if (auto* other = dynamic_cast<TRQSimpleDocumentView*>(&source)) {
        series = other->series;
        current = other->current;
        original = other->original;
        inverted = other->inverted;
        fit = other->fit;
        topLeft = other->topLeft;
        Render();
    } else {
        // Another kind of view offers its images only through the interface; this view's own
        // inversion, fit and position stay as they were.
        series = source.GetImageSeries();
        current = source.GetCurrentImage();
        original = source.GetOriginalImage();
        Render();
    }
}

void TRQSimpleDocumentView::ClearImage()
{
    series.Reset();
    current.Reset();
    original.Reset();
    picture = QImage();
    update();
}

void TRQSimpleDocumentView::ReloadImageSeries(const CSafePtr<CImageSeries>& newSeries)
{
    // A series with another GUID is ignored. A match reloads image 0 and resets position and
    // orientation through SetImageSeries.
    if (newSeries.Get() && newSeries->GetGuid() == CGuid(GetSeriesGuidText()))
        SetImageSeries(newSeries, 0);
}

void TRQSimpleDocumentView::SetOverlayText(int position, const std::string& text)
{
    overlayTexts[position] = text;
    update();
}

void TRQSimpleDocumentView::SetShowOverlayInfo(bool on)
{
    showOverlay = on;
    update();
}

void TRQSimpleDocumentView::SetFitToView(bool on)
{
    fit = on;
    // Fit affects only ImageRect, so a repaint is enough and the picture is kept.
    update();
}

void TRQSimpleDocumentView::SetInverted(bool on)
{
    // Inversion is part of the rendered pixels, so an unchanged value returns early to spare a
    // full conversion.
    if (on == inverted)
        return;
    inverted = on;
    Render();
}

void TRQSimpleDocumentView::SetUseColorMap(bool on)
{
    useColorMap = on;
    // The map is created on first use and survives switching off; a map set earlier is not
    // replaced.
    if (on && !colorMap.Get())
        colorMap = TColorMapPtr(new CColorMap());
}

bool TRQSimpleDocumentView::IsGrayscaleImageShown()
{
    return current.Get() && (current->type != CImage::TypeColour || forceToGrayscale);
}

void TRQSimpleDocumentView::Render()
{
    // Cleared first, so each early return below leaves a null picture, which the other methods
    // take as having nothing to show.
    picture = QImage();
    if (!current.Get() || current->width == 0 || current->height == 0 || current->frameCount == 0) {
        update();
        return;
    }
    CImage& image = *current;
    // Rows are read as packed, with no padding between them.
    const unsigned rowBytes = image.width * image.bytesPerPixel;
    unsigned char* frame = image.GetFrameBuffer(0);
    if (!frame) {
        update();
        return;
    }
    // A colour image with fewer than three bytes per pixel takes the grey branch below.
    if (image.type == CImage::TypeColour && image.bytesPerPixel >= 3) {
        picture = QImage(static_cast<int>(image.width), static_cast<int>(image.height), QImage::Format_RGB32);
        for (unsigned y = 0; y < image.height; ++y) {
            const unsigned char* row = frame + static_cast<std::size_t>(y) * rowBytes;
            auto* out = reinterpret_cast<QRgb*>(picture.scanLine(static_cast<int>(y)));
            for (unsigned x = 0; x < image.width; ++x) {
                const unsigned char* p = row + image.bytesPerPixel * x;
                int r = p[0], g = p[1], b = p[2];
                // The weights add up to 100, so white stays 255. Channels of 200, 100 and 50 give
                // (6000 + 5900 + 550) / 100 = 124, or 131 once inverted.
                if (forceToGrayscale)
                    r = g = b = (r * 30 + g * 59 + b * 11) / 100;
                if (inverted)
                    r = 255 - r, g = 255 - g, b = 255 - b;
                out[x] = qRgb(r, g, b);
            }
        }
    } else {
        // The first pass finds the darkest and brightest samples. Starting at the opposite
        // extremes lets the first sample replace both.
        int low = std::numeric_limits<int>::max();
        int high = std::numeric_limits<int>::min();
        for (unsigned y = 0; y < image.height; ++y) {
            const unsigned char* row = frame + static_cast<std::size_t>(y) * rowBytes;
            for (unsigned x = 0; x < image.width; ++x) {
                const int v = SampleAt(image, row, x);
                low = std::min(low, v);
                high = std::max(high, v);
            }
        }
        // A flat image has no span; dividing by 1 instead of 0 gives every pixel level 0.
        const double range = high > low ? static_cast<double>(high - low) : 1.0;
        picture = QImage(static_cast<int>(image.width), static_cast<int>(image.height), QImage::Format_RGB32);
        for (unsigned y = 0; y < image.height; ++y) {
            const unsigned char* row = frame + static_cast<std::size_t>(y) * rowBytes;
            auto* out = reinterpret_cast<QRgb*>(picture.scanLine(static_cast<int>(y)));
            for (unsigned x = 0; x < image.width; ++x) {
                // Stretches low..high to 0..255 with rounding. With low 100 and high 1100, a
                // sample of 600 gives 127.5 + 0.5 = 128, or 127 when inverted.
                int level = static_cast<int>((SampleAt(image, row, x) - low) * 255.0 / range + 0.5);
                if (inverted)
                    level = 255 - level;
                out[x] = qRgb(level, level, level);
            }
        }
    }
    update();
}

// Gives the picture's place in widget coordinates, shared by painting, zoom and mouse lookup so
// that they agree. Unfitted, one image pixel covers one widget unit and topLeft lands in the
// corner.
QRect TRQSimpleDocumentView::ImageRect() const
{
    if (picture.isNull())
        return {};
    if (!fit)
        return QRect(-topLeft.x(), -topLeft.y(), picture.width(), picture.height());
    // The smaller ratio keeps the whole picture visible. A 1000x500 picture in a 400x400 widget
    // scales by 0.4 to 400x200, placed at (0, 100).
    const double scale =
        std::min(static_cast<double>(width()) / picture.width(), static_cast<double>(height()) / picture.height());
    // At least one pixel remains, so an extreme aspect ratio cannot make the rectangle empty.
    const int w = std::max(1, static_cast<int>(picture.width() * scale + 0.5));
    const int h = std::max(1, static_cast<int>(picture.height() * scale + 0.5));
    return QRect((width() - w) / 2, (height() - h) / 2, w, h);
}

double TRQSimpleDocumentView::GetZoomPercentage()
{
    const QRect r = ImageRect();
    if (r.isEmpty() || picture.isNull())
        return 100.0;
    // Derived from the width on screen: 1000 pixels shown 400 wide report 40. Unfitted it is 100.
    return 100.0 * r.width() / picture.width();
}

void TRQSimpleDocumentView::SetZoomPercentage(double percent)
{
    // Shown fitted or at full size.
    SetFitToView(percent <= 0.0);
}

TRQFormPoint TRQSimpleDocumentView::GetTopLeftPixelPosition()
{
    // (-1, -1) tells the caller that there is no image.
    if (!current.Get())
        return {-1, -1};
    return fit ? TRQFormPoint{0, 0} : TRQFormPoint{topLeft.x(), topLeft.y()};
}

void TRQSimpleDocumentView::SetTopLeftPixelPosition(int x, int y)
{
    // Negative positions become 0. While the picture is fitted the value is only kept, and it
    // takes effect once fit is switched off.
    topLeft = {std::max(0, x), std::max(0, y)};
    update();
}

TRQFormRect TRQSimpleDocumentView::GetVisibleImageRect()
{
    if (picture.isNull())
        return {};
    if (fit)
        return {0, 0, picture.width(), picture.height()};
    // The right and bottom edges are exclusive and stop at the picture. For a 1000x800 picture at
    // (700, 100) in a 400x300 widget this gives 700, 100, 1000, 400.
    return {topLeft.x(), topLeft.y(), std::min(picture.width(), topLeft.x() + width()),
            std::min(picture.height(), topLeft.y() + height())};
}

// Finds the image pixel under a widget point and its stored sample, before windowing or inversion.
// The outputs count only when it returns true.
bool TRQSimpleDocumentView::PixelAt(const QPoint& point, int& x, int& y, int& value) const
{
    const QRect r = ImageRect();
    if (r.isEmpty() || !r.contains(point) || !current.Get())
        return false;
    // With a 1000x500 picture shown 400x200 at (0, 100), point (200, 150) maps to x = 200 * 1000 /
    // 400 = 500 and y = 50 * 500 / 200 = 125.
    x = static_cast<int>((point.x() - r.left()) * static_cast<double>(picture.width()) / r.width());
    y = static_cast<int>((point.y() - r.top()) * static_cast<double>(picture.height()) / r.height());
    x = std::clamp(x, 0, picture.width() - 1);
    y = std::clamp(y, 0, picture.height() - 1);
    CImage& image = *current;
    unsigned char* frame = image.GetFrameBuffer(0);
    if (!frame)
        return false;
    const unsigned char* row = frame + static_cast<std::size_t>(y) * image.width * image.bytesPerPixel;
    value = SampleAt(image, row, static_cast<unsigned>(x));
    return true;
}

void TRQSimpleDocumentView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    const QRect r = ImageRect();
    if (!r.isEmpty()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(r, picture);
    }
    if (showOverlay) {
        // Texts may be stored for several positions, but the one drawn is position 0.
        const auto it = overlayTexts.find(0);
        if (it != overlayTexts.end() && !it->second.empty()) {
            QString text = QString::fromStdString(it->second);
            text.replace("\r\n", "\n");
            painter.setPen(Qt::yellow);
            painter.drawText(rect().adjusted(6, 4, -6, -4), Qt::AlignLeft | Qt::AlignTop, text.trimmed());
        }
    }
}

void TRQSimpleDocumentView::mouseMoveEvent(QMouseEvent* event)
{
    int x = 0, y = 0, value = 0;
    const bool inside = PixelAt(event->position().toPoint(), x, y, value);
    // Called for points off the image too, with inside false and zeros for the rest, so the
    // handler can clear its display.
    if (OnImageMouseMove)
        OnImageMouseMove(inside, value, x, y);
    QWidget::mouseMoveEvent(event);
}

void TRQSimpleDocumentView::mousePressEvent(QMouseEvent* event)
{
    if (OnImageMouseDown)
        OnImageMouseDown();
    QWidget::mousePressEvent(event);
}

void TRQSimpleDocumentView::leaveEvent(QEvent* event)
{
    if (OnImageMouseLeave)
        OnImageMouseLeave();
    QWidget::leaveEvent(event);
}

void TRQSimpleDocumentView::FlipVertical()
{
    if (!current.Get())
        return;
    // The pixels change first, then the picture, then the handler runs, so it sees the finished
    // result. A second flip restores the orientation bit: 1 becomes 3, then 1 again.
    current->FlipVertical();
    orientation ^= 2;
    Render();
    if (OnOrientationChanged)
        OnOrientationChanged();
}

void TRQSimpleDocumentView::FlipHorizontal()
{
    if (!current.Get())
        return;
    current->FlipHorizontal();
    orientation ^= 1;
    Render();
    if (OnOrientationChanged)
        OnOrientationChanged();
}

void TRQSimpleDocumentView::RotateLeft()
{
    if (!current.Get())
        return;
    current->Rotate90CounterClockwise();
    orientation ^= 4;
    Render();
    // The rotation handler runs before the orientation handler, and both run after the new picture
    // exists.
    if (OnImageRotated)
        OnImageRotated();
    if (OnOrientationChanged)
        OnOrientationChanged();
}

void TRQSimpleDocumentView::RotateRight()
{
    if (!current.Get())
        return;
    current->Rotate90Clockwise();
    orientation ^= 4;
    Render();
    if (OnImageRotated)
        OnImageRotated();
    if (OnOrientationChanged)
        OnOrientationChanged();
}

// The caller gets a copy, so changing it leaves the view alone.
CSafePtr<CImage> TRQSimpleDocumentView::GetModifiedImage() { return CopyImage(current); }

bool TRQSimpleDocumentView::GetRawData(CSafePtr<CImage>& image)
{
    // The original lacks the view's flips and rotations; the working image serves when no original
    // is held.
    image = CopyImage(original.Get() ? original : current);
    return image.Get() != nullptr;
}

// Copies the working samples, flips and rotations included. Inversion is absent because it exists
// only in the picture.
bool TRQSimpleDocumentView::GetProcessedImage(CSafePtr<CImage>& image, int)
{
    image = CopyImage(current);
    return image.Get() != nullptr;
}

bool TRQSimpleDocumentView::GetWindowImage(CSafePtr<CImage>& image, int mode)
{
    return GetProcessedImage(image, mode);
}

namespace {

CSafePtr<CImage> SimpleDocViewPictureAsImage(const QImage& source)
{
    if (source.isNull())
        return CSafePtr<CImage>();
    const QImage bgr = source.convertToFormat(QImage::Format_BGR888);
    CSafePtr<CImage> image(new CImage(static_cast<unsigned>(bgr.width()), static_cast<unsigned>(bgr.height()), 8, 3,
                                      CImage::TypeColour));
    unsigned char* frame = image->GetFrameBuffer(0);
    // Copied row by row because QImage pads scan lines to four bytes while the target rows are
    // packed: at width 5, 16 bytes against 15.
    for (int y = 0; y < bgr.height(); ++y)
        std::memcpy(frame + static_cast<std::size_t>(y) * image->width * 3, bgr.constScanLine(y),
                    static_cast<std::size_t>(image->width) * 3);
    image->orientation = 7;
    return image;
}

}  // namespace

bool TRQSimpleDocumentView::GetViewBitmap(CSafePtr<CImage>& image, bool)
{
    // Exports the picture with its inversion but without the overlay text, which is drawn only in
    // paintEvent.
    image = SimpleDocViewPictureAsImage(picture);
    return image.Get() != nullptr;
}

bool TRQSimpleDocumentView::GetEntireImage(CSafePtr<CImage>& image, int)
{
    image = SimpleDocViewPictureAsImage(picture);
    return image.Get() != nullptr;
}

bool TRQSimpleDocumentView::GetSizedImage(CSafePtr<CImage>& image, int width, int, int height)
{
    image.Reset();
    if (picture.isNull() || width <= 0 || height <= 0)
        return false;
    // Width and height are a box, not the exact result: a 1000x500 picture asked for at 200x200
    // comes out 200x100.
    image = SimpleDocViewPictureAsImage(picture.scaled(width, height, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    return image.Get() != nullptr;
}

bool TRQSimpleDocumentView::GetThumbnail(CSafePtr<CImage>& image)
{
    image.Reset();
    if (picture.isNull())
        return false;
    const QImage scaled =
        picture.scaled(320, 200, Qt::KeepAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_BGR888);
    CSafePtr<CImage> thumb(new CImage(static_cast<unsigned>(scaled.width()), static_cast<unsigned>(scaled.height()), 8,
                                      3, CImage::TypeColour));
    unsigned char* frame = thumb->GetFrameBuffer(0);
    for (int y = 0; y < scaled.height(); ++y)
        std::memcpy(frame + static_cast<std::size_t>(y) * thumb->width * 3, scaled.constScanLine(y),
                    static_cast<std::size_t>(thumb->width) * 3);
    // The thumbnail gets its own copy of the info XML, so it still describes its image without
    // sharing the tree.
    if (current.Get() && current->info.Get())
        thumb->info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode(*current->info));
    image = thumb;
    return true;
}
