#include "matrix/qt/ImageCell.h"

#include "metadata/VTImageInfo.h"

#include <QPainter>
#include <QPen>
#include <QRegion>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "controls/BitmapOperations.h"
#include "filtrix/Lut.h"
#include "image/Image.h"

QTransform ZQMOrientationTransform(unsigned orientation, int storedWidth, int storedHeight)
{
    if (orientation == 7 || orientation > 7)
        return QTransform();
    // Probe the container's own reorientation with a 3 x 2 image of indices
    // and read where three pixels land: that fixes the mapping.
    static std::array<std::array<QPointF, 3>, 8> probes{};
    static std::array<bool, 8> probed{};
    if (!probed[orientation])
    {
        CImage probe(3, 2, 8, 1, CImage::TypeGrey);
        probe.orientation = orientation;
        unsigned char* data = probe.GetFrameBuffer(0);
        for (int i = 0; i < 6; ++i)
            data[i] = static_cast<unsigned char>(i + 1);
        probe.SetOrientation(7);
        const unsigned char* out = probe.GetFrameBuffer(0);
        const int w = int(probe.width);
        auto where = [&](unsigned char v) {
            for (int i = 0; i < int(probe.width * probe.height); ++i)
                if (out[i] == v)
                    return QPointF(i % w, i / w);
            return QPointF();
        };
        probes[orientation] = {where(1), where(2), where(4)}; // stored (0,0), (1,0), (0,1)
        probed[orientation] = true;
    }
    const auto& p = probes[orientation];
    const QPointF a = p[1] - p[0]; // image of a step along stored x
    const QPointF b = p[2] - p[0]; // image of a step along stored y
    // Probe coordinates scale with the image: an axis that ends up reversed
    // starts at the far edge of the oriented picture.
    const bool swapped = std::abs(a.y()) > 0.5;
    const int shownW = swapped ? storedHeight : storedWidth;
    const int shownH = swapped ? storedWidth : storedHeight;
    double dx = 0, dy = 0;
    if (a.x() < 0 || b.x() < 0)
        dx = shownW;
    if (a.y() < 0 || b.y() < 0)
        dy = shownH;
    // Continuous coordinates: pixel (x, y) covers [x, x+1] x [y, y+1].
    return QTransform(a.x(), a.y(), b.x(), b.y(), dx, dy);
}

CSafePtr<CLut> ZQMMakePaintLut(const CSafePtr<CLut>& lut)
{
    if (!lut.IsValid())
        return {};
    CSafePtr<CLut> copy(new CLut);
    copy->AssignFrom(*lut);
    // Rescaled by the LUT's own top: a LUT that already ends at 255 keeps
    // its range instead of collapsing to black.
    if (copy->MaxValue != 255)
        copy->ScaleToRange(255);
    return copy;
}

bool ZQMReadImageElement(const CSafePtr<CImage>& image, CSafePtr<CXmlTreeNode>& element, bool& inverted)
{
    if (!image.IsValid() || !image->info.IsValid())
        return false;
    CSafePtr<CXmlTreeNode> processing = image->info->GetChild("image_processing");
    if (!processing.IsValid())
        return false;
    CSafePtr<CXmlTreeNode> e = processing->GetChild("image_element");
    if (!e.IsValid())
        return false;
    element = e;
    inverted = e->GetAttributeChildInt("image_inverted", 0) != 0;
    return true;
}

bool ZQMSliceInAcceptableRange(const CSafePtr<CImage>& image)
{
    bool inRange = true;
    if (image.IsValid() && image->info.IsValid())
        GetSliceInAcceptableRange(image->info, inRange);
    return inRange;
}

void TZQMImageCell::SetImage(CSafePtr<CImage> image)
{
    FImage = image;
    FOwnGenerator.reset();
    Invalidate();
}

int TZQMImageCell::ShownWidth() const
{
    if (!FImage.IsValid())
        return 0;
    const int w = int(FImage->width), h = int(FImage->height);
    return ZQMOrientationTransform(FImage->orientation, w, h).mapRect(QRect(0, 0, w, h)).width();
}

int TZQMImageCell::ShownHeight() const
{
    if (!FImage.IsValid())
        return 0;
    const int w = int(FImage->width), h = int(FImage->height);
    return ZQMOrientationTransform(FImage->orientation, w, h).mapRect(QRect(0, 0, w, h)).height();
}

CLutGenerator& TZQMImageCell::OwnGenerator()
{
    if (!FOwnGenerator)
    {
        FOwnGenerator = std::make_unique<CLutGenerator>();
        if (FImage.IsValid())
        {
            FOwnGenerator->SetImage(FImage, true);
            CSafePtr<CXmlTreeNode> element;
            bool inverted = false;
            if (ZQMReadImageElement(FImage, element, inverted))
            {
                FOwnGenerator->SetXml(element);
                FInverted = inverted;
            }
            FOwnGenerator->GenerateLuts();
        }
    }
    return *FOwnGenerator;
}

namespace
{
// Whether drawing the 8-bit grey picture widened to 32 bits (0xFF, v, v, v)
// scales to the same pixels as drawing it as it is. The smooth scaler reads a
// grey source through a conversion to 32 bits for every output pixel; with a
// 32-bit source it reads the pixels as they are and comes to the same
// result while a source pixel step along x is at most two pixels. Beyond
// that the two take different reductions, so the grey picture is drawn.
bool WideSourceScalesTheSame(const QSize& shown, const QRect& from, const QSize& size)
{
    // Far inside the fixed-point range of the scaler's coordinates.
    constexpr int Largest = 1 << 14;
    return from.width() <= 2 * size.width() && shown.width() <= Largest && shown.height() <= Largest &&
           size.width() <= Largest && size.height() <= Largest;
}

// wide as a 32-bit RGB picture of the given size, its memory reused when it
// has that size already.
void EnsureWide(QImage& wide, const QSize& size)
{
    if (wide.size() != size || wide.format() != QImage::Format_RGB32 || !wide.isDetached())
        wide = QImage(size, QImage::Format_RGB32);
}

std::uint32_t Widened(std::uint8_t grey) { return 0xFF000000u | std::uint32_t(grey) * 0x010101u; }

// grey (8-bit) as 32-bit RGB into wide.
void WidenGrey(const QImage& grey, QImage& wide)
{
    EnsureWide(wide, grey.size());
    const int w = grey.width();
    for (int y = 0; y < grey.height(); ++y)
    {
        const std::uint8_t* from = grey.constScanLine(y);
        auto* to = reinterpret_cast<std::uint32_t*>(wide.scanLine(y));
        for (int x = 0; x < w; ++x)
            to[x] = Widened(from[x]);
    }
}

// Every value a pixel of the given size can hold, once, as a one-row image
// (never destroyed: a panel may paint while the program exits).
const CImage& EveryValue(unsigned bytesPerPixel)
{
    static const CImage* const words = [] {
        auto* image = new CImage(65536, 1, 16, 2, CImage::TypeGrey);
        auto* p = reinterpret_cast<std::uint16_t*>(image->GetFrameBuffer(0));
        for (int v = 0; v < 65536; ++v)
            p[v] = std::uint16_t(v);
        return image;
    }();
    static const CImage* const bytes = [] {
        auto* image = new CImage(256, 1, 8, 1, CImage::TypeGrey);
        std::uint8_t* p = image->GetFrameBuffer(0);
        for (int v = 0; v < 256; ++v)
            p[v] = std::uint8_t(v);
        return image;
    }();
    return bytesPerPixel == 2 ? *words : *bytes;
}

bool WideTableMadeFor(const TZQMPaintScratch& s, const CSafePtr<CLut>& lut, unsigned long long version, bool inverted,
                      unsigned bytesPerPixel)
{
    return s.TableLut.Get() == lut.Get() && s.TableLutVersion == version && s.TableInverted == inverted &&
           s.TableBytesPerPixel == bytesPerPixel && !s.Table.empty();
}

// The widened grey of every stored value through the LUT, made by the same
// rows as a slice's (kept for the LUT it was made for).
bool UpdateWideTable(TZQMPaintScratch& s, const CSafePtr<CLut>& lut, unsigned long long version, bool inverted,
                     unsigned bytesPerPixel)
{
    if (WideTableMadeFor(s, lut, version, inverted, bytesPerPixel))
        return true;
    s.Table.clear();
    s.TableLut = lut;
    s.TableLutVersion = version;
    s.TableInverted = inverted;
    s.TableBytesPerPixel = bytesPerPixel;
    const CImage& values = EveryValue(bytesPerPixel);
    const TRect all{0, 0, int(values.width), 1};
    std::vector<std::uint8_t> bytes;
    int w = 0, h = 0;
    if (!ImageWithLutRowsInto(values, *lut, all, inverted, all, bytes, w, h) || w != int(values.width))
        return false;
    s.Table.resize(bytes.size());
    for (std::size_t v = 0; v < bytes.size(); ++v)
        s.Table[v] = Widened(bytes[v]);
    return true;
}

// The stored slice (orientation 7, 1- or 2-byte pixels) through the table into wide.
template <class Pixel> void LookUpWide(const Pixel* pixels, int w, int h, const std::uint32_t* table, QImage& wide)
{
    for (int y = 0; y < h; ++y)
    {
        const Pixel* from = pixels + std::size_t(y) * std::size_t(w);
        auto* to = reinterpret_cast<std::uint32_t*>(wide.scanLine(y));
        for (int x = 0; x < w; ++x)
            to[x] = table[from[x]];
    }
}
} // namespace

QImage TZQMImageCell::RenderImage(const CSafePtr<CLut>& lut, unsigned long long lutVersion, const QRect& source,
                                  const QSize& size, TZQMPaintScratch& scratch)
{
    CImage& image = *FImage;
    const int sw = int(image.width);
    const int sh = int(image.height);
    // Smooth scaling into the image rectangle (done once per slice, LUT and
    // size; later paints draw the ready picture unscaled). The picture is
    // covered whole, so a spare one of the same size serves as it is.
    auto scaled = [&](const QImage& shown, const QRect& from) {
        QImage picture;
        if (scratch.Spare.size() == size && scratch.Spare.format() == QImage::Format_RGB32 &&
            scratch.Spare.isDetached())
            picture = std::exchange(scratch.Spare, QImage());
        else
            picture = QImage(size, QImage::Format_RGB32);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(QPoint(0, 0), size), shown, from);
        painter.end();
        return picture;
    };
    // A slice shown as stored goes through the LUT straight into 32 bits,
    // by the table of the LUT when there is one or the slice has at least as
    // many pixels as the table has entries (a small slice with a LUT of its
    // own goes through the LUT rows).
    const unsigned bpp = image.bytesPerPixel;
    if (image.orientation == 7 && (bpp == 1 || bpp == 2) && sw > 0 && sh > 0 && image.GetFrameBuffer(0))
    {
        const QRect from = source.isValid() ? source : QRect(0, 0, sw, sh);
        const std::int64_t entries = bpp == 2 ? 65536 : 256;
        if (WideSourceScalesTheSame(QSize(sw, sh), from, size) &&
            (std::int64_t(sw) * sh >= entries || WideTableMadeFor(scratch, lut, lutVersion, FInverted, bpp)) &&
            UpdateWideTable(scratch, lut, lutVersion, FInverted, bpp))
        {
            EnsureWide(scratch.Wide, QSize(sw, sh));
            const unsigned char* pixels = image.GetFrameBuffer(0);
            if (bpp == 2)
                LookUpWide(reinterpret_cast<const std::uint16_t*>(pixels), sw, sh, scratch.Table.data(), scratch.Wide);
            else
                LookUpWide(pixels, sw, sh, scratch.Table.data(), scratch.Wide);
            return scaled(scratch.Wide, from);
        }
    }
    // The whole slice through the LUT at full resolution, as stored.
    int w = 0, h = 0;
    const TRect whole{0, 0, sw, sh};
    if (!ImageWithLutRowsInto(image, *lut, whole, FInverted, whole, scratch.Rows, w, h) || w <= 0 || h <= 0)
        return {};
    const QImage stored(scratch.Rows.data(), w, h, w, QImage::Format_Grayscale8);
    QImage shown = stored;
    if (image.orientation != 7)
        shown = stored.transformed(ZQMOrientationTransform(image.orientation, sw, sh));
    const QRect from = source.isValid() ? source : shown.rect();
    // (A reoriented picture may come in 32 bits already: it is drawn as it is.)
    if (shown.format() == QImage::Format_Grayscale8 && WideSourceScalesTheSame(shown.size(), from, size))
    {
        WidenGrey(shown, scratch.Wide);
        return scaled(scratch.Wide, from);
    }
    return scaled(shown, from);
}

void TZQMImageCell::Paint(QPainter& painter, const TPaintContext& c)
{
    const TZQMCellGeometry& g = *c.Geometry;
    painter.save();
    painter.translate(c.Bounds.topLeft());
    painter.setClipRect(QRect(0, 0, c.Bounds.width(), c.Bounds.height()));
    const QRect imageRect(g.ImageLeft(), g.ImageTop(), g.ImageRectWidth(), g.ImageRectHeight());
    // The picture covers its rectangle: fill only around it when it is drawn.
    const bool drawsPicture = g.HasImageArea() && FImage.IsValid() && FImageVisible && c.PaintLut.IsValid();
    QRegion background(QRect(0, 0, c.Bounds.width(), c.Bounds.height()));
    if (drawsPicture)
        background -= imageRect;
    for (const QRect& r : background)
        painter.fillRect(r, FBackgroundColor);
    const int iw = ShownWidth();
    const int ih = ShownHeight();
    if (g.HasImageArea())
    {
        if (FImage.IsValid() && iw > 0 && ih > 0)
        {
            double zoom = 100.0;
            int offsetX = 0, offsetY = 0;
            QRect source(0, 0, iw, ih);
            if (FFitToView)
            {
                zoom = double(g.ImageRectWidth()) / iw * 100.0;
            }
            else
            {
                zoom = c.Zoom;
                const TZQMRect s = ZQMPannedSource(c.PanX, c.PanY, c.Zoom, g.ImageRectWidth(), g.ImageRectHeight());
                offsetX = s.Left;
                offsetY = s.Top;
                if (ZQMSourceInsideImage(s, iw, ih))
                    source = QRect(s.Left, s.Top, s.Width(), s.Height());
            }
            if (FImageVisible && c.PaintLut.IsValid())
            {
                if (FCache.isNull() || FCacheLutVersion != c.LutVersion || FCacheSource != source ||
                    FCacheSize != imageRect.size() || FCacheInverted != FInverted)
                {
                    TZQMPaintScratch local;
                    TZQMPaintScratch& scratch = c.Scratch ? *c.Scratch : local;
                    // The stale picture's memory is the first to serve again.
                    if (!FCache.isNull() && scratch.Spare.isNull())
                        scratch.Spare = TakePicture();
                    FCache = RenderImage(c.PaintLut, c.LutVersion, source, imageRect.size(), scratch);
                    FCacheLutVersion = c.LutVersion;
                    FCacheSource = source;
                    FCacheSize = imageRect.size();
                    FCacheInverted = FInverted;
                }
                if (!FCache.isNull())
                    painter.drawImage(imageRect.topLeft(), FCache);
                else
                    painter.fillRect(imageRect, FBackgroundColor); // a pixel format the LUT does not take
            }
            TZQMTargetMarker marker;
            if (g.TargetMarker(c.Location, iw, ih, zoom, offsetX, offsetY, marker))
            {
                QPen pen(Qt::blue, 1, Qt::SolidLine);
                painter.setPen(pen);
                painter.setBrush(Qt::NoBrush);
                painter.drawLine(marker.LineFrom.X, marker.LineFrom.Y, marker.LineTo.X, marker.LineTo.Y);
                for (const TZQMRect& r : marker.Circles)
                    painter.drawEllipse(QRect(r.Left, r.Top, r.Width() - 1, r.Height() - 1));
            }
        }
        else
        {
            painter.setPen(QPen(FFrameColor, 1));
            painter.setBrush(FBackgroundColor);
            painter.drawRect(imageRect.adjusted(0, 0, -1, -1));
        }
    }
    if (FShowText && !c.Text.isEmpty())
    {
        QFont font("Arial");
        font.setPointSize(g.TextPointSize(FImage.IsValid()));
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::red);
        painter.drawText(QRect(g.ImageLeft(), g.ImageTop(), c.Bounds.width(), c.Bounds.height()),
                         Qt::AlignLeft | Qt::AlignTop, c.Text);
    }
    if (c.Selected)
    {
        const TZQMFrame frame = g.SelectionFrame();
        QPen pen(FSelectionColor, frame.PenWidth);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // A pen of width n centred on the outline, as the frame rectangle says.
        const QRectF r(frame.Rect.Left, frame.Rect.Top, frame.Rect.Width(), frame.Rect.Height());
        painter.drawRect(r);
    }
    painter.restore();
}
