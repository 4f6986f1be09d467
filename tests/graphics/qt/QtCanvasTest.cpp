#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "graphics/GraphicContainer.h"
#include "graphics/GraphicsLayer.h"
#include "graphics/qt/QtGraphicsCanvas.h"
#include "support/qt/QtTestSupport.h"

namespace {

struct tQtSurface
{
    std::vector<std::uint32_t> pixels;
    CQtGraphicsCanvas canvas;
    CGraphicsLayer layer;
    tQtSurface(int w, int h) : pixels(static_cast<std::size_t>(w) * h, 0xFFFFFFFF), canvas(pixels.data(), w, h, w * 4)
    {
        qttest::EnsureQtApplication();
        layer.SetCanvas(&canvas);
        RegisterGraphicClasses();
    }
    QRgb At(int x, int y) { return canvas.GetImage().pixel(x, y) & 0xFFFFFF; }
    void BlackTextAtTenPoints()
    {
        layer.SetFontName("DejaVu Sans");
        layer.SetFontSize(10);
        layer.SetFontColor(clBlack);
        layer.SetBrushStyle(bsClear);
    }
};

} // namespace

TEST(QtGraphicsCanvas, CopyLinesLandOnTruncatedPixels)
{
    tQtSurface s(40, 20);
    s.layer.SetPenMode(pmCopy);
    s.layer.SetPenColor(clRed);
    s.layer.SetPenWidth(1);
    s.layer.DrawLine(CGPoint(10.9, 5.2), CGPoint(20.7, 5.9));
    EXPECT_EQ(0xFF0000u, s.At(10, 5)); // red at x 10 (10.9 truncated)
    EXPECT_EQ(0xFF0000u, s.At(19, 5));
    EXPECT_EQ(0xFFFFFFu, s.At(20, 5)); // the end point is not drawn
    EXPECT_EQ(0xFFFFFFu, s.At(9, 5));
    EXPECT_EQ(0xFFFFFFu, s.At(15, 6));
    // the buffer is painted in place
    EXPECT_EQ(0xFF0000u, s.pixels[5 * 40 + 12] & 0xFFFFFF);
}

TEST(QtGraphicsCanvas, XorBandTwiceRestoresTheBuffer)
{
    tQtSurface s(64, 48);
    s.layer.SetPenMode(pmCopy);
    s.layer.SetPenColor(0x336699);
    s.layer.SetBrushStyle(bsSolid);
    s.layer.SetBrushColor(0x0080FF);
    s.layer.DrawRectangle(CGPoint(5, 5), CGPoint(40, 30));
    s.layer.DrawCircle(CGPoint(30, 30), 12);
    std::vector<std::uint32_t> before = s.pixels;

    s.layer.SetPenMode(pmXor);
    s.layer.SetPenColor(clAqua);
    s.layer.SetPenWidth(3);
    s.layer.SetBrushStyle(bsClear);
    s.layer.DrawLine(CGPoint(0, 0), CGPoint(63, 47));
    s.layer.DrawRectangle(CGPoint(10, 10), CGPoint(50, 40));
    EXPECT_NE(before, s.pixels);
    s.layer.DrawLine(CGPoint(0, 0), CGPoint(63, 47));
    s.layer.DrawRectangle(CGPoint(10, 10), CGPoint(50, 40));
    for (std::size_t i = 0; i < before.size(); ++i)
        ASSERT_EQ(before[i] & 0xFFFFFF, s.pixels[i] & 0xFFFFFF) << "pixel " << i;
}

TEST(QtGraphicsCanvas, TextAtTenPoints)
{
    tQtSurface s(200, 60);
    s.BlackTextAtTenPoints();
    int h = s.layer.GetTextHeight("Xg");
    // 10 points at 96 dpi are 13 pixels; the line height adds the leading
    EXPECT_GE(h, 13);
    EXPECT_LE(h, 18);
    EXPECT_GT(s.layer.GetTextWidth("WWW"), s.layer.GetTextWidth("i"));
    s.layer.DrawText(CGPoint(10.7, 20.2), "Xg");
    QImage img = s.canvas.GetImage();
    int top = 1000, bottom = -1, left = 1000;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                left = std::min(left, x);
            }
    ASSERT_GE(bottom, 0);
    EXPECT_GE(top, 20);
    EXPECT_LT(bottom, 20 + h);
    EXPECT_GE(left, 10);
    EXPECT_GE(bottom - top + 1, 9); // the glyphs are about 13 pixels tall, not a tiny default
}

TEST(QtGraphicsCanvas, FarCoordinatesAreClippedNotWalked)
{
    tQtSurface s(50, 50);
    s.layer.SetPenMode(pmCopy);
    s.layer.SetPenColor(clRed);
    s.layer.SetPenWidth(1);
    // a line across the whole canvas range still lands on its pixels here
    s.layer.DrawLine(CGPoint(-1e12, 10), CGPoint(1e12, 10));
    EXPECT_EQ(0xFF0000u, s.At(0, 10));
    EXPECT_EQ(0xFF0000u, s.At(49, 10));
    EXPECT_EQ(0xFFFFFFu, s.At(25, 11));
    s.layer.SetPenWidth(5);
    s.layer.DrawLine(CGPoint(-1e12, -1e12), CGPoint(1e12, 1e12));
    s.layer.SetBrushStyle(bsClear);
    s.layer.DrawCircle(CGPoint(25, 25), 1e12);
    s.layer.DrawRectangle(CGPoint(-1e12, -1e12), CGPoint(1e12, 1e12));
    s.layer.DrawText(CGPoint(1e12, 1e12), "far away");
    EXPECT_EQ(0xFF0000u, s.At(25, 25));
}

// The canvas keeps its painter open and gathers solid width-1 segments; it
// must paint exactly what a painter per operation painted. The reference
// canvas ends after every operation, so each one gets its own painter and its
// own point list.
TEST(QtGraphicsCanvas, KeptPainterPaintsWhatAPainterPerOperationPaints)
{
    qttest::EnsureQtApplication();
    const int w = 120, h = 90;
    auto scene = [](CQtGraphicsCanvas& c, bool endEach) {
        auto done = [&] {
            if (endEach)
                c.End();
        };
        c.SetBrushStyle(bsSolid);
        c.SetBrushColor(0x0080FF);
        c.SetPenColor(0x336699);
        c.Rectangle(5, 5, 70, 50);
        done();
        // A copy polyline, then the same pen in XOR retracing itself: the
        // doubled segments cancel, the single ones show.
        const int poly[][2] = {{2, 2}, {100, 40}, {30, 80}, {100, 40}, {2, 2}, {60, 10}};
        for (TPenMode mode : {pmCopy, pmXor}) {
            c.SetPenMode(mode);
            c.SetPenColor(mode == pmXor ? clAqua : clRed);
            c.SetPenWidth(1);
            c.MoveTo(poly[0][0], poly[0][1]);
            for (const auto& p : poly) {
                c.LineTo(p[0], p[1]);
                done();
            }
        }
        // Colour and mode changes in the middle of a run.
        c.MoveTo(10, 85);
        c.LineTo(110, 60);
        done();
        c.SetPenColor(clLime);
        c.LineTo(110, 5);
        done();
        c.SetPenMode(pmNot);
        c.LineTo(10, 60);
        done();
        // A plain mode after the raster modes paints over, not through.
        c.SetPenMode(pmBlack);
        c.LineTo(60, 20);
        done();
        c.SetPenMode(pmCopy);
        c.SetPenColor(clBlue);
        c.SetPenStyle(psDash);
        c.MoveTo(0, 45);
        c.LineTo(119, 47);
        done();
        c.LineTo(0, 70);
        done();
        c.SetPenStyle(psSolid);
        c.SetPenWidth(3);
        c.SetPenMode(pmXor);
        c.MoveTo(5, 85);
        c.LineTo(115, 3);
        done();
        c.SetPenWidth(1);
        c.SetPenMode(pmCopy);
        c.MoveTo(20, 20);
        c.LineTo(80, 25);
        done(); // pending points, then shapes over them
        c.SetBrushStyle(bsClear);
        c.Ellipse(30, 15, 90, 75);
        done();
        c.Arc(10, 10, 60, 60, 60, 35, 35, 10);
        done();
        c.SetFontName("DejaVu Sans");
        c.SetFontSize(9);
        c.SetFontColor(0x000080);
        c.TextOut(40, 30, "Ag 12");
        done();
        c.MoveTo(38, 29);
        c.LineTo(38 + c.TextWidth("Ag 12"), 29 + c.TextHeight("Ag 12"));
        done();
    };
    QImage reference(w, h, QImage::Format_RGB32);
    reference.fill(Qt::white);
    {
        CQtGraphicsCanvas c(reference);
        scene(c, true);
    }
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h, 0xFFFFFFFF);
    {
        CQtGraphicsCanvas c(pixels.data(), w, h, w * 4);
        scene(c, false);
    }
    int differing = 0;
    std::set<QRgb> colours;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            colours.insert(reference.pixel(x, y) & 0xFFFFFF);
            if ((reference.pixel(x, y) & 0xFFFFFF) != (pixels[static_cast<std::size_t>(y) * w + x] & 0xFFFFFF))
                ++differing;
        }
    EXPECT_EQ(0, differing);
    // The scene is not blank: the comparison sees the fill, the pens and the
    // XOR mixtures.
    EXPECT_GE(colours.size(), 8u);
}

// Reading the image ends the painter and draws the gathered points first.
TEST(QtGraphicsCanvas, GetImageShowsGatheredSegments)
{
    tQtSurface s(30, 10);
    s.canvas.SetPenColor(clRed);
    s.canvas.MoveTo(2, 4);
    s.canvas.LineTo(20, 4);
    EXPECT_EQ(0xFF0000u, s.At(10, 4));
    EXPECT_EQ(0xFF0000u, s.pixels[4 * 30 + 10] & 0xFFFFFF);
    // Drawing again after a read opens a new painter.
    s.canvas.SetPenColor(clBlue);
    s.canvas.MoveTo(2, 6);
    s.canvas.LineTo(20, 6);
    s.canvas.End();
    EXPECT_EQ(0x0000FFu, s.pixels[6 * 30 + 10] & 0xFFFFFF);
}

// A width-1 line puts one pixel per step at the rounded point (halves away
// from zero) and leaves out its end point; checked against that rule for
// many lines, steep and flat, with ends off the image.
TEST(QtGraphicsCanvas, ThinLinesPutOneRoundedPixelPerStep)
{
    qttest::EnsureQtApplication();
    const int w = 64, h = 48;
    std::uint32_t seed = 12345;
    auto next = [&seed](int range) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(range));
    };
    for (int n = 0; n < 400; ++n) {
        const int spread = n % 4 == 0 ? 400 : 90;
        const int x0 = next(spread) - spread / 2 + w / 2, y0 = next(spread) - spread / 2 + h / 2;
        const int x1 = next(spread) - spread / 2 + w / 2, y1 = next(spread) - spread / 2 + h / 2;
        if (x0 == x1 && y0 == y1)
            continue;
        QImage expected(w, h, QImage::Format_RGB32);
        expected.fill(Qt::white);
        const double dx = double(x1) - x0, dy = double(y1) - y0;
        const double steps = std::max(std::fabs(dx), std::fabs(dy));
        for (double i = 0; i < steps; ++i) {
            const long px = std::lround(x0 + dx * i / steps), py = std::lround(y0 + dy * i / steps);
            if (px >= 0 && px < w && py >= 0 && py < h)
                expected.setPixel(static_cast<int>(px), static_cast<int>(py), 0xFF0000FFu);
        }
        QImage drawn(w, h, QImage::Format_RGB32);
        drawn.fill(Qt::white);
        {
            CQtGraphicsCanvas c(drawn);
            c.SetPenColor(0xFF0000); // blue
            c.MoveTo(x0, y0);
            c.LineTo(x1, y1);
        }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(expected.pixel(x, y) & 0xFFFFFF, drawn.pixel(x, y) & 0xFFFFFF)
                    << "line " << x0 << "," << y0 << " to " << x1 << "," << y1 << " at " << x << "," << y;
    }
}

// Width-1 lines over a noisy background, in every pen mode and in both
// formats whose pixels the canvas writes itself, against QPainter drawing
// the same pixels (one per step, end point left out) in the composition
// mode of that pen mode: a retraced polyline, so that XOR pairs cancel, and
// ends off the image.
TEST(QtGraphicsCanvas, ThinLinesInEveryPenModeGiveWhatThePainterDraws)
{
    qttest::EnsureQtApplication();
    const int w = 40, h = 30;
    const int poly[][2] = {{-5, 3}, {30, 25}, {8, 2}, {30, 25}, {45, 10}, {12, 29}, {12, 4}};
    const TColor penColour = 0x3366CC; // red CC, green 66, blue 33
    struct Mode {
        TPenMode mode;
        QPainter::CompositionMode composition;
        QColor colour;
    };
    const QColor pen = CQtGraphicsCanvas::ToQColor(penColour);
    const Mode modes[] = {{pmCopy, QPainter::CompositionMode_SourceOver, pen},
                          {pmMaskPenNot, QPainter::CompositionMode_SourceOver, pen},
                          {pmBlack, QPainter::CompositionMode_SourceOver, Qt::black},
                          {pmWhite, QPainter::CompositionMode_SourceOver, Qt::white},
                          {pmXor, QPainter::RasterOp_SourceXorDestination, pen},
                          {pmNotXor, QPainter::RasterOp_NotSourceXorDestination, pen},
                          {pmNot, QPainter::RasterOp_NotDestination, pen},
                          {pmNop, QPainter::CompositionMode_SourceOver, QColor()}};
    for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
        QImage background(w, h, format);
        std::uint32_t seed = 777;
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(background.scanLine(y));
            for (int x = 0; x < w; ++x) {
                seed = seed * 1664525u + 1013904223u;
                // Premultiplied: channels no greater than alpha.
                const std::uint32_t alpha = format == QImage::Format_RGB32 ? 0xFF : (seed >> 24 | 0x0F);
                const std::uint32_t r = (seed >> 16 & 0xFF) * alpha / 255, g = (seed >> 8 & 0xFF) * alpha / 255,
                                    b = (seed & 0xFF) * alpha / 255;
                row[x] = alpha << 24 | r << 16 | g << 8 | b;
            }
        }
        for (const Mode& m : modes) {
            QPolygon points;
            for (std::size_t i = 1; i < std::size(poly); ++i) {
                const double x0 = poly[i - 1][0], y0 = poly[i - 1][1];
                const double dx = poly[i][0] - x0, dy = poly[i][1] - y0;
                const double steps = std::max(std::fabs(dx), std::fabs(dy));
                for (double k = 0; k < steps; ++k)
                    points << QPoint(static_cast<int>(std::lround(x0 + dx * k / steps)),
                                     static_cast<int>(std::lround(y0 + dy * k / steps)));
            }
            QImage expected = background.copy();
            if (m.mode != pmNop) {
                QPainter painter(&expected);
                painter.setCompositionMode(m.composition);
                painter.setPen(m.colour);
                painter.drawPoints(points);
            }
            QImage drawn = background.copy();
            {
                CQtGraphicsCanvas c(drawn);
                c.SetPenMode(m.mode);
                c.SetPenColor(penColour);
                c.MoveTo(poly[0][0], poly[0][1]);
                for (const auto& p : poly)
                    c.LineTo(p[0], p[1]);
            }
            int differing = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    differing += expected.pixel(x, y) != drawn.pixel(x, y);
            EXPECT_EQ(0, differing) << "format " << format << " pen mode " << m.mode;
            if (m.mode != pmNop) {
                EXPECT_NE(drawn, background) << "format " << format << " pen mode " << m.mode;
            }
        }
    }
}

TEST(QtGraphicsCanvas, TextsReachingIntoTheImageFromOutsideAreDrawnAndMeasuredAlike)
{
    // A repaint of part of the layer hands the canvas a small image; texts
    // that start left of it or above it still show their visible part, and
    // a text measured twice (kept advances) measures the same.
    tQtSurface s(60, 40);
    s.BlackTextAtTenPoints();
    const int w = s.layer.GetTextWidth("WWWWWW");
    EXPECT_EQ(s.layer.GetTextWidth("WWWWWW"), w);
    const int h = s.layer.GetTextHeight("WWWWWW");
    s.layer.DrawText(CGPoint(-w / 2.0, 5), "WWWWWW");
    s.layer.DrawText(CGPoint(5, -h / 2.0), "WWWWWW");
    s.layer.DrawText(CGPoint(-2.0 * w, 25), "WWWWWW"); // wholly outside
    int inLeft = 0, inTop = 0, below = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            if (s.At(x, y) != 0xFFFFFF) {
                if (y >= 5 && y < 5 + h && x < w / 2)
                    ++inLeft;
                if (y < h / 2)
                    ++inTop;
                if (y >= 25)
                    ++below;
            }
    EXPECT_GT(inLeft, 20);
    EXPECT_GT(inTop, 10);
    EXPECT_EQ(below, 0);
}
