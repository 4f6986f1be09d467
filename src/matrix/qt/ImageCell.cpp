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
// (A reoriented picture may already come in 32 bits: it is drawn as it is.)
bool WideSourceScalesTheSame(const QImage& shown, const QRect& from, const QSize& size)
{
    // Far inside the fixed-point range of the scaler's coordinates.
    constexpr int Largest = 1 << 14;
    return shown.format() == QImage::Format_Grayscale8 && from.width() <= 2 * size.width() &&
           shown.width() <= Largest && shown.height() <= Largest && size.width() <= Largest &&
           size.height() <= Largest;
}

// grey as 32-bit RGB into wide (reused when it has grey's size).
void WidenGrey(const QImage& grey, QImage& wide)
{
    if (wide.size() != grey.size() || wide.format() != QImage::Format_RGB32 || !wide.isDetached())
        wide = QImage(grey.size(), QImage::Format_RGB32);
    const int w = grey.width();
    for (int y = 0; y < grey.height(); ++y)
    {
        const std::uint8_t* from = grey.constScanLine(y);
        auto* to = reinterpret_cast<std::uint32_t*>(wide.scanLine(y));
        for (int x = 0; x < w; ++x)
            to[x] = 0xFF000000u | std::uint32_t(from[x]) * 0x010101u;
    }
}
} // namespace

QImage TZQMImageCell::RenderImage(const CSafePtr<CLut>& lut, const QRect& source, const QSize& size,
                                  TZQMPaintScratch& scratch)
{
    CImage& image = *FImage;
    const int sw = int(image.width);
    const int sh = int(image.height);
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
    // Smooth scaling into the image rectangle (done once per slice, LUT and
    // size; later paints draw the ready picture unscaled). The picture is
    // covered whole, so a spare one of the same size serves as it is.
    QImage picture;
    if (scratch.Spare.size() == size && scratch.Spare.format() == QImage::Format_RGB32 && scratch.Spare.isDetached())
        picture = std::exchange(scratch.Spare, QImage());
    else
        picture = QImage(size, QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (WideSourceScalesTheSame(shown, from, size))
    {
        WidenGrey(shown, scratch.Wide);
        painter.drawImage(QRect(QPoint(0, 0), size), scratch.Wide, from);
    }
    else
    {
        painter.drawImage(QRect(QPoint(0, 0), size), shown, from);
    }
    return picture;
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
                    FCache = RenderImage(c.PaintLut, source, imageRect.size(), scratch);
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
