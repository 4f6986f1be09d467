#include "graphics/qt/QtGraphicsCanvas.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <QPolygon>

#include <algorithm>
#include <cmath>

CQtGraphicsCanvas::CQtGraphicsCanvas(QImage& image) : target(&image) {}

CQtGraphicsCanvas::CQtGraphicsCanvas(std::uint32_t* pixels, int width, int height, int strideBytes,
                                     QImage::Format format)
    : wrapped(reinterpret_cast<uchar*>(pixels), width, height, strideBytes, format), target(&wrapped)
{
}

CQtGraphicsCanvas::~CQtGraphicsCanvas() { End(); }

QPainter& CQtGraphicsCanvas::Painter(bool keepPoints)
{
    if (!keepPoints)
        FlushPoints();
    if (!painter)
        painter = std::make_unique<QPainter>(target);
    return *painter;
}

bool CQtGraphicsCanvas::WritePoints()
{
    // What the raster engine does to one opaque pixel of these formats in
    // each composition Prepare sets: the colour replaces it, or its colour
    // bits are inverted where the source has them (alpha kept).
    const QImage::Format format = target->format();
    if (pendingPen.style != psSolid || !target->isDetached() ||
        (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied))
        return false;
    const std::uint32_t rgb = ToQColor(pendingPen.color).rgb() & 0x00FFFFFFu;
    std::uint32_t set = 0xFF000000u | rgb, flip = 0;
    switch (pendingPen.mode) {
    case pmNop:
        return true;
    case pmXor:
        flip = rgb;
        break;
    case pmNotXor:
        flip = ~rgb & 0x00FFFFFFu;
        break;
    case pmNot:
        flip = 0x00FFFFFFu;
        break;
    case pmBlack:
        set = 0xFF000000u;
        break;
    case pmWhite:
        set = 0xFFFFFFFFu;
        break;
    default:
        break;
    }
    uchar* bits = target->bits();
    const qsizetype stride = target->bytesPerLine();
    const unsigned width = static_cast<unsigned>(target->width()), height = static_cast<unsigned>(target->height());
    for (const QPoint& point : std::as_const(pendingPoints)) {
        if (static_cast<unsigned>(point.x()) >= width || static_cast<unsigned>(point.y()) >= height)
            continue;
        auto* pixel = reinterpret_cast<std::uint32_t*>(bits + point.y() * stride) + point.x();
        *pixel = flip ? *pixel ^ flip : set;
    }
    return true;
}

void CQtGraphicsCanvas::FlushPoints()
{
    if (pendingPoints.isEmpty())
        return;
    // Written straight into the pixels where that is what drawPoints does:
    // a painter's call costs more than the few pixels of a segment.
    if (!WritePoints()) {
        QPainter& p = Painter(true);
        if (Prepare(p, pendingPen, false))
            p.drawPoints(pendingPoints);
    }
    pendingPoints.clear();
}

void CQtGraphicsCanvas::End()
{
    FlushPoints();
    painter.reset();
}

namespace {

// The fonts one thread has drawn with under one application object.
template <class Entry>
struct TFontCache
{
    const QCoreApplication* app;
    std::vector<std::unique_ptr<Entry>> fonts;
    Entry* last = nullptr;
};

} // namespace

CQtGraphicsCanvas::FontEntry& CQtGraphicsCanvas::CurrentFont()
{
    // Fonts are used on the thread that made them; each thread keeps its own.
    // The cache is never destroyed: font engines must not be released after
    // the application object and the font back end are gone (at exit), and a
    // new application object (tests) starts a new cache.
    thread_local TFontCache<FontEntry>* cache = nullptr;
    if (!cache || cache->app != QCoreApplication::instance())
        cache = new TFontCache<FontEntry>{QCoreApplication::instance(), {}, nullptr};
    FontEntry* last = cache->last;
    if (last && last->size == font.size && last->styles == font.styles.Bits() && last->name == font.name)
        return *last;
    for (const auto& entry : cache->fonts)
        if (entry->size == font.size && entry->styles == font.styles.Bits() && entry->name == font.name)
            return *(cache->last = entry.get());
    // A handful of fonts in practice; start over should a caller cycle many.
    if (cache->fonts.size() >= 32) {
        cache->last = nullptr;
        cache->fonts.clear();
    }
    QFont f = MakeFont();
    QFontMetrics metrics(f);
    const int height = metrics.height();
    cache->fonts.push_back(std::unique_ptr<FontEntry>(
        new FontEntry{font.name, font.size, font.styles.Bits(), f, metrics, height, {}}));
    return *(cache->last = cache->fonts.back().get());
}

int CQtGraphicsCanvas::Advance(FontEntry& entry, const std::string& text, const QString& qtext)
{
    auto found = entry.widths.find(text);
    if (found != entry.widths.end())
        return found->second;
    // Bounded: free texts typed by users could otherwise pile up.
    if (entry.widths.size() >= 4096)
        entry.widths.clear();
    const int width = entry.metrics.horizontalAdvance(qtext);
    entry.widths.emplace(text, width);
    return width;
}

QColor CQtGraphicsCanvas::ToQColor(TColor color)
{
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

QFont CQtGraphicsCanvas::MakeFont() const
{
    QFont f(QString::fromStdString(font.name));
    int size = font.size < 0 ? -font.size : font.size;
    int pixels = static_cast<int>(std::lround(size * static_cast<double>(kCanvasDpi) / 72.0));
    f.setPixelSize(pixels < 1 ? 1 : pixels);
    f.setBold(font.styles.Contains(fsBold));
    f.setItalic(font.styles.Contains(fsItalic));
    f.setUnderline(font.styles.Contains(fsUnderline));
    f.setStrikeOut(font.styles.Contains(fsStrikeOut));
    f.setStyleStrategy(QFont::NoAntialias);
    return f;
}

namespace {

Qt::PenStyle ToQtStyle(TPenStyle style)
{
    switch (style) {
    case psDash:
        return Qt::DashLine;
    case psDot:
        return Qt::DotLine;
    case psDashDot:
        return Qt::DashDotLine;
    case psDashDotDot:
        return Qt::DashDotDotLine;
    case psClear:
        return Qt::NoPen;
    default:
        return Qt::SolidLine;
    }
}

} // namespace

bool CQtGraphicsCanvas::Prepare(QPainter& painter, const TCanvasPen& pen, bool withBrush) const
{
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    QColor penColor = ToQColor(pen.color);
    // The painter outlives one operation: every mode sets its composition.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    switch (pen.mode) {
    case pmNop:
        return false;
    case pmXor:
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        break;
    case pmNotXor:
        painter.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
        break;
    case pmNot:
        painter.setCompositionMode(QPainter::RasterOp_NotDestination);
        break;
    case pmBlack:
        penColor = Qt::black;
        break;
    case pmWhite:
        penColor = Qt::white;
        break;
    default:
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        break;
    }
    QPen qpen(penColor);
    qpen.setStyle(ToQtStyle(pen.style));
    qpen.setWidth(pen.width < 1 ? 1 : pen.width);
    qpen.setCapStyle(Qt::FlatCap);
    qpen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(qpen);
    if (withBrush && brush.style != bsClear)
        painter.setBrush(ToQColor(brush.color));
    else
        painter.setBrush(Qt::NoBrush);
    return true;
}

void CQtGraphicsCanvas::MoveTo(int x, int y)
{
    penX = x;
    penY = y;
}

namespace {

// The part [t0, t1] of the segment from (x0, y0) by (dx, dy) that lies in the
// box; false when none does (Liang-Barsky).
bool ClipToBox(double x0, double y0, double dx, double dy, double left, double top, double right, double bottom,
               double& t0, double& t1)
{
    t0 = 0.0;
    t1 = 1.0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - left, right - x0, y0 - top, bottom - y0};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;
            continue;
        }
        double t = q[i] / p[i];
        if (p[i] < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    return true;
}

// Walks start + delta * i / steps for i = i0, i0 + 1, ... in whole numbers
// (quotient and remainder) and rounds it half away from zero. Within
// kExactSteps steps and kExactCoord coordinates this gives the very integers
// std::lround(start + delta * i / steps) gives in doubles: the exact value is
// at least 1 / (2 steps) from any half it is not on, far more than the
// doubles' error there, so both round the same way.
constexpr double kExactSteps = 1 << 20;
constexpr double kExactCoord = 1 << 30;

struct TStepWalk
{
    long long q; // floor((start * steps + delta * i) / steps)
    long long r; // the remainder, 0 <= r < steps
    long long delta;
    long long steps;
    TStepWalk(long long start, long long d, long long s, long long i0) : delta(d), steps(s)
    {
        const long long p = start * s + d * i0;
        q = p / s;
        r = p % s;
        if (r < 0) {
            r += s;
            --q;
        }
    }
    int Rounded() const
    {
        // Halves go up for values at or above zero and down below it.
        return static_cast<int>(q + (q >= 0 ? (2 * r >= steps ? 1 : 0) : (2 * r > steps ? 1 : 0)));
    }
    void Next()
    {
        // |delta| <= steps: one carry at most.
        r += delta;
        if (r >= steps) {
            r -= steps;
            ++q;
        } else if (r < 0) {
            r += steps;
            --q;
        }
    }
};

} // namespace

void CQtGraphicsCanvas::LineTo(int x, int y)
{
    if (pen.mode != pmNop && (x != penX || y != penY)) {
        if (pen.width <= 1) {
            // One pixel per step, the end point itself not drawn, so that
            // joined lines and XOR pairs meet without a doubled pixel. Only
            // the steps that can reach the image are walked.
            double dx = double(x) - penX, dy = double(y) - penY;
            double steps = std::max(std::fabs(dx), std::fabs(dy));
            double t0 = 0, t1 = 0;
            if (ClipToBox(penX, penY, dx, dy, -2.0, -2.0, target->width() + 2.0, target->height() + 2.0, t0, t1)) {
                double first = std::max(0.0, std::floor(t0 * steps) - 1);
                double last = std::min(steps - 1, std::ceil(t1 * steps) + 1);
                // Solid segments in the same pen join the gathered points
                // (one drawPoints for a whole polyline draws the same pixels
                // as one per segment); other pens are drawn at once.
                if (!pendingPoints.isEmpty() &&
                    (pendingPen.mode != pen.mode || pendingPen.color != pen.color ||
                     pendingPen.style != pen.style || pendingPen.width > 1 || pen.width > 1))
                    FlushPoints();
                pendingPen = pen;
                if (first <= last) {
                    const qsizetype start = pendingPoints.size();
                    pendingPoints.resize(start + static_cast<qsizetype>(last - first) + 1);
                    QPoint* out = pendingPoints.data() + start;
                    if (steps <= kExactSteps && std::fabs(double(penX)) < kExactCoord &&
                        std::fabs(double(penY)) < kExactCoord && std::fabs(double(x)) < kExactCoord &&
                        std::fabs(double(y)) < kExactCoord) {
                        const long long s = static_cast<long long>(steps);
                        const long long i0 = static_cast<long long>(first);
                        TStepWalk wx(penX, x - penX, s, i0), wy(penY, y - penY, s, i0);
                        for (double i = first; i <= last; ++i) {
                            *out++ = QPoint(wx.Rounded(), wy.Rounded());
                            wx.Next();
                            wy.Next();
                        }
                    } else {
                        for (double i = first; i <= last; ++i)
                            *out++ = QPoint(static_cast<int>(std::lround(penX + dx * i / steps)),
                                            static_cast<int>(std::lround(penY + dy * i / steps)));
                    }
                }
                if (pen.style != psSolid)
                    FlushPoints();
            }
        } else {
            QPainter& painter = Painter();
            if (Prepare(painter, pen, false))
                painter.drawLine(penX, penY, x, y);
        }
    }
    penX = x;
    penY = y;
}

void CQtGraphicsCanvas::Rectangle(int left, int top, int right, int bottom)
{
    // Edges far outside the surface are drawn just outside it, so that the
    // integer sizes below stay small.
    const long long margin = pen.width + 2LL;
    auto hold = [](long long v, long long low, long long high) { return v < low ? low : v > high ? high : v; };
    long long lx = std::min<long long>(left, right), hx = std::max<long long>(left, right);
    long long ly = std::min<long long>(top, bottom), hy = std::max<long long>(top, bottom);
    if (hx - lx < 1 || hy - ly < 1)
        return;
    int x1 = static_cast<int>(hold(lx, -margin, target->width() + margin));
    int x2 = static_cast<int>(hold(hx, -margin, target->width() + margin));
    int y1 = static_cast<int>(hold(ly, -margin, target->height() + margin));
    int y2 = static_cast<int>(hold(hy, -margin, target->height() + margin));
    if (x2 - x1 < 1 || y2 - y1 < 1)
        return;
    QPainter& painter = Painter();
    if (!Prepare(painter, pen, true))
        return;
    if (brush.style != bsClear)
        painter.fillRect(QRect(x1, y1, x2 - x1, y2 - y1), ToQColor(brush.color));
    painter.setBrush(Qt::NoBrush);
    if (pen.style != psClear)
        painter.drawRect(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
}

void CQtGraphicsCanvas::Ellipse(int x1, int y1, int x2, int y2)
{
    QPainter& painter = Painter();
    if (Prepare(painter, pen, true))
        painter.drawEllipse(QRectF(QPointF(std::min(x1, x2), std::min(y1, y2)),
                                   QPointF(std::max(x1, x2) - 1.0, std::max(y1, y2) - 1.0)));
}

void CQtGraphicsCanvas::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    QPainter& painter = Painter();
    if (!Prepare(painter, pen, false))
        return;
    double cx = (double(x1) + x2) / 2.0;
    double cy = (double(y1) + y2) / 2.0;
    // Qt counts angles counter-clockwise on the screen, like the canvas.
    double a1 = std::atan2(-(y3 - cy), x3 - cx) * 180.0 / M_PI;
    double a2 = std::atan2(-(y4 - cy), x4 - cx) * 180.0 / M_PI;
    double span = a2 - a1;
    while (span <= 0)
        span += 360.0;
    while (span > 360.0)
        span -= 360.0;
    QRectF box(QPointF(std::min(x1, x2), std::min(y1, y2)), QPointF(std::max(x1, x2) - 1.0, std::max(y1, y2) - 1.0));
    painter.drawArc(box, static_cast<int>(std::lround(a1 * 16)), static_cast<int>(std::lround(span * 16)));
}

void CQtGraphicsCanvas::TextOut(int x, int y, const std::string& text)
{
    if (pen.mode == pmNop)
        return;
    FontEntry& f = CurrentFont();
    QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    QRect box(x, y, Advance(f, text, s), f.height);
    // Texts wholly outside the image (a repaint of a small part) cost their
    // shaping for nothing. Glyphs may reach a little beyond the box.
    if (!box.adjusted(-f.height, -f.height, f.height, f.height).intersects(target->rect()))
        return;
    QPainter& painter = Painter();
    if (!Prepare(painter, pen, false))
        return;
    painter.setFont(f.qfont);
    if (brush.style != bsClear)
        painter.fillRect(box, ToQColor(brush.color));
    painter.setPen(ToQColor(font.color));
    painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, s);
}

int CQtGraphicsCanvas::TextWidth(const std::string& text)
{
    FontEntry& f = CurrentFont();
    return Advance(f, text, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

int CQtGraphicsCanvas::TextHeight(const std::string&)
{
    return CurrentFont().height;
}
