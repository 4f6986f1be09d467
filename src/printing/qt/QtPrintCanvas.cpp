/*
 * Carries out the print canvas operations with QPainter, either on a painter lent by the caller or
 * on a bitmap the canvas owns. Font and text colour are kept in the canvas and set again for each
 * text drawn, so text can also be measured without a painter, while drawing then does nothing.
 * TakeBitmap ends the work on an owned bitmap and hands over its pixels. The factory supplies
 * canvases and turns stored images into pictures that DrawPicture accepts.
 */
#include "printing/qt/QtPrintCanvas.h"

#include <QFontMetrics>
#include <QTextLayout>

#include <algorithm>
#include <cstring>

#include "image/Image.h"
#include "image/paint/DrawImage.h"
#include "printing/RQBitmap.h"

namespace {

// An alignment other than centre or right counts as left.
int AlignmentFlags(int alignment)
{
    const int horizontal = alignment == paCenter ? Qt::AlignHCenter : alignment == paRight ? Qt::AlignRight : Qt::AlignLeft;
    return horizontal | Qt::AlignTop | Qt::TextExpandTabs;
}

// A private QImage for measuring when there is no painter.
QImage& MeasureSurface()
{
    static QImage surface(4, 4, QImage::Format_RGB32);
    return surface;
}

}  // namespace

// Keeps one scaled copy, so the reference returned is good only until a call with a different size
// replaces it. At the original size the picture itself is returned.
const QImage& TQtPrintPicture::Scaled(const QSize& size, bool smooth) const
{
    if (size == Image.size()) return Image;
    if (Cache.size() != size) {
        Cache = Image.scaled(size, Qt::IgnoreAspectRatio, smooth ? Qt::SmoothTransformation : Qt::FastTransformation);
    }
    return Cache;
}

QColor TQtPrintCanvas::ToQColor(unsigned color)
{
    // Red is in the lowest byte: 0x0000FF is pure red and 0xFF0000 pure blue.
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

TQtPrintCanvas::TQtPrintCanvas(QPainter* painter, bool smooth) : ActivePainter(painter), SmoothPictures(smooth) {}

TQtPrintCanvas::TQtPrintCanvas(int width, int height, unsigned color)
    : Bitmap(std::max(1, width), std::max(1, height), QImage::Format_RGB888), SmoothPictures(true)
{
    Bitmap.fill(ToQColor(color));
    OwnPainter = std::make_unique<QPainter>(&Bitmap);
    ActivePainter = OwnPainter.get();
}

TQtPrintCanvas::~TQtPrintCanvas()
{
    // A painter has to finish before the image it paints on goes away.
    if (OwnPainter && OwnPainter->isActive()) OwnPainter->end();
}

void TQtPrintCanvas::SetFont(const TPrintFont& font, int pixelHeight)
{
    Font = QFont(QString::fromStdString(font.Name));
    // Qt takes only pixel sizes above zero, so a height that scales down to 0 becomes 1.
    Font.setPixelSize(std::max(1, pixelHeight));
    Font.setBold(font.Bold);
    Font.setItalic(font.Italic);
    Font.setUnderline(font.Underline);
    Font.setStrikeOut(font.StrikeOut);
    if (ActivePainter) ActivePainter->setFont(Font);
}

void TQtPrintCanvas::SetTextColor(unsigned color)
{
    TextColor = ToQColor(color);
}

int TQtPrintCanvas::LineHeight()
{
    QFontMetrics metrics(Font, ActivePainter ? ActivePainter->device() : &MeasureSurface());
    return std::max(1, metrics.lineSpacing());
}

// Returns a count of bytes, not of characters, and never splits a UTF-8 character. The result is 0
// for empty text or if not even the first character fits.
int TQtPrintCanvas::FitCharacters(const std::string& text, int width)
{
    QFontMetrics metrics(Font, ActivePainter ? ActivePainter->device() : &MeasureSurface());
    // Binary search over whole UTF-8 characters.
    std::vector<int> bounds;
    for (std::size_t i = 1; i <= text.size(); ++i) {
        // A character ends where the next byte is not a continuation byte (10xxxxxx). In "aéb" the
        // ends are 1, 3 and 4, as the é takes two bytes.
        if (i == text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) bounds.push_back(static_cast<int>(i));
    }
    int lo = 0, hi = static_cast<int>(bounds.size());
    while (lo < hi) {
        // Rounded up so that lo = mid makes progress: with lo 0 and hi 1, rounding down would give
        // 0 again and the loop would not end.
        const int mid = (lo + hi + 1) / 2;
        const QString part = QString::fromUtf8(text.data(), bounds[static_cast<std::size_t>(mid - 1)]);
        if (metrics.horizontalAdvance(part) <= width)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo == 0 ? 0 : bounds[static_cast<std::size_t>(lo - 1)];
}

void TQtPrintCanvas::DrawTextLine(const TPrintRect& rect, const std::string& text, int alignment)
{
    if (!ActivePainter || rect.Width() <= 0 || rect.Height() <= 0) return;
    ActivePainter->save();
    ActivePainter->setFont(Font);
    ActivePainter->setPen(TextColor);
    // Intersected with the clip already set, so a caller's narrower clip, such as the page edge in
    // the preview, still holds.
    ActivePainter->setClipRect(QRect(rect.Left, rect.Top, rect.Width(), rect.Height()), Qt::IntersectClip);
    ActivePainter->drawText(QRect(rect.Left, rect.Top, rect.Width(), rect.Height()), AlignmentFlags(alignment),
                            QString::fromStdString(text));
    ActivePainter->restore();
}

int TQtPrintCanvas::DrawWrappedBlock(const TPrintRect& rect, const std::string& text, int alignment, bool measureOnly)
{
    if (text.empty() || rect.Width() <= 0) return 0;
    const QRect box(rect.Left, rect.Top, rect.Width(), std::max(1, rect.Height()));
    const int flags = AlignmentFlags(alignment) | Qt::TextWordWrap;
    QFontMetrics metrics(Font, ActivePainter ? ActivePainter->device() : &MeasureSurface());
    // Measured in a box of the same width but 1 << 20 high, so the result is the height of the
    // whole text even if the rectangle is shorter. The same flags serve for drawing, which keeps
    // the line breaks alike.
    const QRect needed = metrics.boundingRect(QRect(box.left(), box.top(), box.width(), 1 << 20), flags,
                                              QString::fromStdString(text));
    if (!measureOnly && ActivePainter) {
        ActivePainter->save();
        ActivePainter->setFont(Font);
        ActivePainter->setPen(TextColor);
        ActivePainter->setClipRect(box, Qt::IntersectClip);
        // Drawn in the real box, so lines beyond its height are cut off though the returned height
        // counts them.
        ActivePainter->drawText(box, flags, QString::fromStdString(text));
        ActivePainter->restore();
    }
    return needed.height();
}

void TQtPrintCanvas::FillRect(const TPrintRect& rect, unsigned color)
{
    if (!ActivePainter || rect.Width() <= 0 || rect.Height() <= 0) return;
    ActivePainter->fillRect(QRect(rect.Left, rect.Top, rect.Width(), rect.Height()), ToQColor(color));
}

void TQtPrintCanvas::DrawPicture(const IPrintPicture& picture, const TPrintRect& rect, bool smooth)
{
    if (!ActivePainter || rect.Width() <= 0 || rect.Height() <= 0) return;
    const auto* qtPicture = dynamic_cast<const TQtPrintPicture*>(&picture);
    // Pictures of another implementation hold no QImage to draw and are skipped.
    if (!qtPicture) return;
    const QRect target(rect.Left, rect.Top, rect.Width(), rect.Height());
    ActivePainter->save();
    ActivePainter->setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    // Screen and bitmaps: the scaled copy is kept, so a repaint at the same
    // size costs no scaling; printers take the full picture and scale
    // themselves at their own resolution.
    // A picture that reaches beyond the surface (an image at a large scale)
    // is drawn clipped from the full picture: a scaled copy of it all could
    // be larger than memory allows.
    const QPaintDevice* device = ActivePainter->device();
    // The target is compared in device coordinates, after the painter's transform. On a surface
    // 800 wide, a target at 700 with width 200 reaches past the edge and is drawn from the full
    // picture.
    if (device && (device->devType() == QInternal::Printer ||
                   !QRect(0, 0, device->width(), device->height()).contains(ActivePainter->transform().mapRect(target))))
        ActivePainter->drawImage(target, qtPicture->GetImage());
    else
        ActivePainter->drawImage(target.topLeft(), qtPicture->Scaled(target.size(), smooth));
    ActivePainter->restore();
}

void TQtPrintCanvas::DrawDottedLine(int x1, int y1, int x2, int y2, unsigned color)
{
    if (!ActivePainter) return;
    ActivePainter->save();
    ActivePainter->setPen(QPen(ToQColor(color), 1, Qt::DotLine));
    ActivePainter->drawLine(x1, y1, x2, y2);
    ActivePainter->restore();
}

// Gives the bitmap away once: the caller owns the result, and a second call, or a canvas on a lent
// painter, returns null.
TDcmBitmapPixels* TQtPrintCanvas::TakeBitmap()
{
    if (Bitmap.isNull()) return nullptr;
    if (OwnPainter && OwnPainter->isActive()) OwnPainter->end();
    // From here on the drawing methods return at their first check instead of using the ended
    // painter.
    ActivePainter = nullptr;
    auto* pixels = new TDcmBitmapPixels(Bitmap.width(), Bitmap.height());
    const QImage rgb = Bitmap.convertToFormat(QImage::Format_RGB888);
    for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(pixels->Pixel(0, y), rgb.constScanLine(y), static_cast<std::size_t>(rgb.width()) * 3);
    Bitmap = QImage();
    return pixels;
}

std::unique_ptr<IPrintCanvas> TQtPrintCanvasFactory::CreateScreenCanvas()
{
    // With no painter this canvas can only measure text; its drawing calls do nothing.
    return std::make_unique<TQtPrintCanvas>(nullptr, false);
}

std::unique_ptr<IPrintBitmapCanvas> TQtPrintCanvasFactory::CreateBitmapCanvas(int width, int height, unsigned color)
{
    if (width <= 0 || height <= 0) return nullptr;
    auto canvas = std::make_unique<TQtPrintCanvas>(width, height, color);
    // If the bitmap could not be allocated the painter does not become active, and the caller gets
    // null instead of a canvas that draws nothing.
    if (!canvas->Painter() || !canvas->Painter()->isActive()) return nullptr;
    return canvas;
}

namespace {

// An image of more than 8 bits a sample (grey, or colour stored blue, green,
// red) as 8 bits a sample, its stored bits scaled down to the top eight.
QImage DeepImageToQImage(CImage* image)
{
    // Takes 9 to 16 bits in samples of two bytes, which makes 2 bytes a pixel for grey and 6 for
    // colour. Everything else gives a null image.
    if (!image || image->bits <= 8 || image->bits > 16) return QImage();
    const bool grey = image->type == CImage::TypeGrey && image->bytesPerPixel == 2;
    const bool colour = image->type == CImage::TypeColour && image->bytesPerPixel == 6;
    if (!grey && !colour) return QImage();
    const unsigned char* frame = image->GetFrameBuffer(0);
    if (!frame) return QImage();
    QImage picture(static_cast<int>(image->width), static_cast<int>(image->height),
                   grey ? QImage::Format_Grayscale8 : QImage::Format_BGR888);
    if (picture.isNull()) return QImage();
    // For 12 bits the shift is 4, so the highest value 4095 becomes 255.
    const unsigned shift = image->bits - 8;
    const unsigned samples = grey ? 1u : 3u;
    // Rows are read as lying directly behind one another, with no padding between them.
    const std::size_t rowSamples = static_cast<std::size_t>(image->width) * samples;
    const auto* values = reinterpret_cast<const std::uint16_t*>(frame);
    for (unsigned y = 0; y < image->height; ++y) {
        uchar* line = picture.scanLine(static_cast<int>(y));
        const std::uint16_t* row = values + static_cast<std::size_t>(y) * rowSamples;
        // The cap catches samples with bits above the stated depth: at 12 bits 8191 >> 4 is 511,
        // which would wrap when cut to a byte.
        for (std::size_t x = 0; x < rowSamples; ++x) line[x] = static_cast<uchar>(std::min<unsigned>(row[x] >> shift, 255));
    }
    return picture;
}

}  // namespace

// The ordinary conversion goes first; the deep one is tried only if that gives no picture.
QImage PrintableQImage(CImage* image)
{
    QImage picture = ImageToQImage(image);
    return picture.isNull() ? DeepImageToQImage(image) : picture;
}

std::shared_ptr<IPrintPicture> TQtPrintCanvasFactory::CreatePicture(const TRQBitmap& record)
{
    QImage image = PrintableQImage(record.Bitmap.Get());
    // Null tells the caller that the record has nothing that can be drawn.
    if (image.isNull() || image.width() == 0 || image.height() == 0) return nullptr;
    return std::make_shared<TQtPrintPicture>(std::move(image));
}

std::shared_ptr<IPrintPicture> TQtPrintCanvasFactory::CreatePicture(const TDcmBitmapPixels& pixels)
{
    if (pixels.IsEmpty()) return nullptr;
    return std::make_shared<TQtPrintPicture>(DcmPixelsToQImage(pixels));
}

void InstallQtPrintCanvas()
{
    // Static, so the pointer handed over stays good until the program ends, and a repeated call
    // installs the same factory.
    static TQtPrintCanvasFactory factory;
    SetPrintCanvasFactory(&factory);
}

// Makes a copy independent of the source pixels. It goes line by line, as the QImage lines may be
// padded and the source rows are not assumed to be.
QImage DcmPixelsToQImage(const TDcmBitmapPixels& pixels)
{
    if (pixels.IsEmpty()) return QImage();
    QImage image(pixels.Width, pixels.Height, QImage::Format_RGB888);
    for (int y = 0; y < pixels.Height; ++y)
        std::memcpy(image.scanLine(y), pixels.Pixel(0, y), static_cast<std::size_t>(pixels.Width) * 3);
    return image;
}
