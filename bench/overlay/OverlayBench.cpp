// Each pair runs in one program, single-threaded on both sides: the overlay
// graphics component and the plain QPainter way of putting the same figures
// on screen (medians of interleaved repetitions).
//
// The scene: a 1600 x 1200 view at 150 % holding 300 graphics on a 20 x 15
// grid, in turn a calibrated measure line (with its length label), an angle
// (with its degree label), a text and a free line of 200 points, pen width 1
// (the program's default).
//
// 1. One repaint of the layer as the view paints it: the layer's Paint into
//    a canvas over a 1600 x 1200 32-bit buffer, through the Qt canvas.
//    Baseline: one QPainter on a QImage over the same buffer drawing the
//    same polylines, arcs, rectangles and texts, whose screen coordinates,
//    pens and fonts were computed beforehand (taken from a recording of the
//    component's own paint).
// 2. One mouse move while dragging a measure line of that scene: the move as
//    the view hands it to the component (a click selects it, the next press
//    starts the drag), then the repaint of the rectangle the component
//    marked dirty on the view's surface (PaintDirty, as the host does it).
//    Compared with the same baseline repaint.
// 3. For reading the result: the operations of one repaint replayed through
//    the Qt canvas alone, beside the same baseline.
#include <benchmark/benchmark.h>

#include "../support/BenchReport.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPolygon>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "graphics/GraphicContainer.h"
#include "graphics/GraphicsLayer.h"
#include "graphics/RecordingCanvas.h"
#include "graphics/qt/QtGraphicsCanvas.h"
#include "overlay/qt/OverlayGraphicsQt.h"

namespace {

constexpr int kWidth = 1600;
constexpr int kHeight = 1200;
constexpr double kZoom = 150.0;
constexpr int kCell = 80;
constexpr int kColumns = kWidth / kCell;  // 20
constexpr int kRows = kHeight / kCell;    // 15 -> 300 graphics
constexpr int kFreeLinePoints = 200;

// The scene's overlay_graphics XML, made with the graphics library the way
// the drawing tools make graphics (clicks and moves in screen coordinates).
std::string SceneXml()
{
    RegisterGraphicClasses();
    CRecordingCanvas scratch;
    CGraphicsLayer layer;
    layer.SetCanvas(&scratch);
    layer.SetAreaWidth(kWidth);
    layer.SetAreaHeight(kHeight);
    layer.SetScale(kZoom * 0.01, kZoom * 0.01, 1.0);
    layer.SetMeasureUnit("mm", 1.0);
    layer.SetPixelWidth(0.1);
    layer.SetPixelHeight(0.1);
    CGraphicContainer container;
    container.Calibrate(layer);
    layer.SetPenWidth(1);
    layer.SetFontName("DejaVu Sans");
    layer.SetFontSize(10);

    auto clicks = [&](const char* xml, std::initializer_list<CGPoint> points) {
        TOVGGraphPtr g = container.AddNewGraphic(layer, xml);
        for (const CGPoint& p : points) {
            g->CreateMove(layer, p);
            g->CreateClick(layer, p, nullptr);
        }
        g->Unselect(layer);
    };
    for (int i = 0; i < kColumns * kRows; ++i) {
        const double x = (i % kColumns) * kCell;
        const double y = (i / kColumns) * kCell;
        switch (i % 4) {
        case 0:
            layer.SetPenColor(0x00C000);
            layer.SetFontColor(0x00C000);
            clicks("<graphic type=\"MeasureLine\"></graphic>", {CGPoint(x + 8, y + 20), CGPoint(x + 72, y + 60)});
            break;
        case 1:
            layer.SetPenColor(0x0000FF);
            layer.SetFontColor(0x0000FF);
            clicks("<graphic type=\"Angle\"></graphic>",
                   {CGPoint(x + 15, y + 12), CGPoint(x + 40, y + 68), CGPoint(x + 72, y + 30)});
            break;
        case 2: {
            layer.SetFontColor(0x00FFFF);
            TOVGGraphPtr text = container.AddNewGraphic(layer, "<graphic type=\"Text\"></graphic>");
            text->SetText("caries 36 d");
            text->AddPoint(layer, CGPoint(x + 4, y + 30));
            text->Unselect(layer);
            break;
        }
        default: {
            layer.SetPenColor(0xFF00FF);
            TOVGGraphPtr free = container.AddNewGraphic(layer, "<graphic type=\"FreeLine\"></graphic>");
            auto at = [&](int j) {
                const double t = double(j) / (kFreeLinePoints - 1);
                return CGPoint(x + 5 + 70 * t, y + 40 + 30 * std::sin(t * 6 * M_PI));
            };
            free->AddPoint(layer, at(0));
            for (int j = 1; j < kFreeLinePoints - 1; ++j)
                free->CreateMove(layer, at(j));
            free->AddPoint(layer, at(kFreeLinePoints - 1));
            free->Unselect(layer);
            break;
        }
        }
    }
    return container.WriteXml()->GetXml();
}

// The component with the Qt platform, holding the scene, on a view surface
// of the view's size.
struct Scene {
    explicit Scene(TOVGPlatform platform) : overlay(std::move(platform))
    {
        surface.Resize(kWidth, kHeight);
        surface.AddControl(overlay.GetControl());
        overlay.GetControl()->SetBounds(0, 0, kWidth, kHeight);
        overlay.SetImageScale(kZoom);
        overlay.SetImageOrigin(0, 0);
        overlay.SetMeasurementUnit(0);
        overlay.SetCalibration(true, 0.1, 0.1);
        overlay.SetXml(SceneXml());
        surface.PaintRect(TRect{0, 0, kWidth, kHeight});
        surface.TakeDirtyRect();
    }
    TRQControlSurface surface;
    TOverlayGraphics overlay;
};

QImage Wrap(TRQPixelBuffer& b)
{
    return QImage(reinterpret_cast<uchar*>(b.Bits()), b.Width(), b.Height(), b.Width() * 4, QImage::Format_RGB32);
}

// A recording paint canvas measuring text as the Qt canvas does, so that the
// recorded labels sit where the Qt canvas puts them.
class TQtMeasuredRecorder : public CRecordingCanvas {
public:
    explicit TQtMeasuredRecorder(std::vector<TCanvasOp>& out) : Out(out) {}
    ~TQtMeasuredRecorder() override { Out = GetOps(); }
    int TextWidth(const std::string& text) override { return Qt().TextWidth(text); }
    int TextHeight(const std::string& text) override { return Qt().TextHeight(text); }

private:
    CQtGraphicsCanvas& Qt()
    {
        Measure.SetFont(GetFont());
        return Measure;
    }
    std::vector<TCanvasOp>& Out;
    QImage Scratch{1, 1, QImage::Format_RGB32};
    CQtGraphicsCanvas Measure{Scratch};
};

// What the plain way draws: figures in screen coordinates with ready pens,
// brushes and fonts.
struct Figure {
    enum Kind { Polyline, Rect, Ellipse, Arc, Text } kind = Polyline;
    QPen pen;
    QBrush brush = Qt::NoBrush;
    QPolygon points;
    QRectF box;
    int startAngle = 0;
    int spanAngle = 0;
    QFont font;
    QColor textColor;
    QString text;
};

QPen PenOf(const TCanvasOp& op)
{
    QPen pen(CQtGraphicsCanvas::ToQColor(op.pen.color));
    pen.setWidth(op.pen.width < 1 ? 1 : op.pen.width);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    if (op.pen.style == psClear)
        pen.setStyle(Qt::NoPen);
    return pen;
}

struct PlainScene {
    std::vector<Figure> figures;
    int lines = 0, arcs = 0, texts = 0, others = 0, notCopy = 0;
};

PlainScene Prepare(const std::vector<TCanvasOp>& ops)
{
    PlainScene scene;
    QImage scratch(1, 1, QImage::Format_RGB32);
    const TCanvasOp* last = nullptr;
    for (const TCanvasOp& op : ops) {
        scene.notCopy += op.pen.mode != pmCopy;
        Figure f;
        switch (op.kind) {
        case TCanvasOp::LineOp:
            ++scene.lines;
            // Joined segments with the same pen make one polyline.
            if (last && last->kind == TCanvasOp::LineOp && last->x2 == op.x1 && last->y2 == op.y1 &&
                last->pen.color == op.pen.color && last->pen.width == op.pen.width && last->pen.style == op.pen.style &&
                !scene.figures.empty() && scene.figures.back().kind == Figure::Polyline) {
                scene.figures.back().points << QPoint(op.x2, op.y2);
                last = &op;
                continue;
            }
            f.kind = Figure::Polyline;
            f.pen = PenOf(op);
            f.points << QPoint(op.x1, op.y1) << QPoint(op.x2, op.y2);
            break;
        case TCanvasOp::RectangleOp:
        case TCanvasOp::EllipseOp:
            ++scene.others;
            f.kind = op.kind == TCanvasOp::RectangleOp ? Figure::Rect : Figure::Ellipse;
            f.pen = PenOf(op);
            if (op.brush.style != bsClear)
                f.brush = QBrush(CQtGraphicsCanvas::ToQColor(op.brush.color));
            f.box = QRectF(QPointF(std::min(op.x1, op.x2), std::min(op.y1, op.y2)),
                           QPointF(std::max(op.x1, op.x2) - 1.0, std::max(op.y1, op.y2) - 1.0));
            break;
        case TCanvasOp::ArcOp: {
            ++scene.arcs;
            f.kind = Figure::Arc;
            f.pen = PenOf(op);
            const double cx = (double(op.x1) + op.x2) / 2.0, cy = (double(op.y1) + op.y2) / 2.0;
            const double a1 = std::atan2(-(op.y3 - cy), op.x3 - cx) * 180.0 / M_PI;
            const double a2 = std::atan2(-(op.y4 - cy), op.x4 - cx) * 180.0 / M_PI;
            double span = a2 - a1;
            while (span <= 0)
                span += 360.0;
            while (span > 360.0)
                span -= 360.0;
            f.box = QRectF(QPointF(std::min(op.x1, op.x2), std::min(op.y1, op.y2)),
                           QPointF(std::max(op.x1, op.x2) - 1.0, std::max(op.y1, op.y2) - 1.0));
            f.startAngle = static_cast<int>(std::lround(a1 * 16));
            f.spanAngle = static_cast<int>(std::lround(span * 16));
            break;
        }
        case TCanvasOp::TextOp: {
            ++scene.texts;
            f.kind = Figure::Text;
            CQtGraphicsCanvas measure(scratch);
            measure.SetFont(op.font);
            f.font = measure.MakeFont();
            f.text = QString::fromStdString(op.text);
            const QFontMetrics metrics(f.font);
            f.box = QRectF(op.x1, op.y1, metrics.horizontalAdvance(f.text), metrics.height());
            f.textColor = CQtGraphicsCanvas::ToQColor(op.font.color);
            if (op.brush.style != bsClear)
                f.brush = QBrush(CQtGraphicsCanvas::ToQColor(op.brush.color));
            break;
        }
        }
        scene.figures.push_back(std::move(f));
        last = &op;
    }
    return scene;
}

void DrawPlain(QImage& image, const std::vector<Figure>& figures)
{
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    for (const Figure& f : figures) {
        switch (f.kind) {
        case Figure::Polyline:
            painter.setPen(f.pen);
            painter.drawPolyline(f.points);
            break;
        case Figure::Rect:
            painter.setPen(f.pen);
            painter.setBrush(f.brush);
            painter.drawRect(f.box);
            break;
        case Figure::Ellipse:
            painter.setPen(f.pen);
            painter.setBrush(f.brush);
            painter.drawEllipse(f.box);
            break;
        case Figure::Arc:
            painter.setPen(f.pen);
            painter.drawArc(f.box, f.startAngle, f.spanAngle);
            break;
        case Figure::Text:
            if (f.brush.style() != Qt::NoBrush)
                painter.fillRect(f.box, f.brush);
            painter.setFont(f.font);
            painter.setPen(f.textColor);
            painter.drawText(f.box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, f.text);
            break;
        }
    }
}

void BM_Repaint_Overlay(benchmark::State& state)
{
    Scene scene(QtOverlayPlatform());
    TRQPixelBuffer buffer(kWidth, kHeight);
    buffer.Fill(0xFF000000);
    for (auto _ : state) {
        TRQCanvas canvas(buffer, 0, 0, TRect{0, 0, kWidth, kHeight});
        scene.overlay.GetControl()->Paint(canvas);
        benchmark::DoNotOptimize(buffer.Bits());
    }
}

std::vector<TCanvasOp> RecordScene()
{
    std::vector<TCanvasOp> ops;
    TOVGPlatform platform = QtOverlayPlatform();
    platform.CreatePaintCanvas = [&ops](TRQCanvas&) -> std::unique_ptr<IGraphicsCanvas> {
        return std::make_unique<TQtMeasuredRecorder>(ops);
    };
    Scene scene(std::move(platform));
    TRQPixelBuffer buffer(kWidth, kHeight);
    TRQCanvas canvas(buffer, 0, 0, TRect{0, 0, kWidth, kHeight});
    scene.overlay.GetControl()->Paint(canvas);
    return ops;
}

void BM_Repaint_QPainter(benchmark::State& state)
{
    const PlainScene plain = Prepare(RecordScene());
    TRQPixelBuffer buffer(kWidth, kHeight);
    buffer.Fill(0xFF000000);
    QImage image = Wrap(buffer);
    for (auto _ : state) {
        DrawPlain(image, plain.figures);
        benchmark::DoNotOptimize(buffer.Bits());
    }
}

// For the reading of the result: the recorded operations of one repaint
// replayed through the Qt canvas alone (no graphics, no text measuring),
// which opens a painter for every operation as the component's paint does.
void BM_Repaint_QtCanvasReplay(benchmark::State& state)
{
    const std::vector<TCanvasOp> ops = RecordScene();
    TRQPixelBuffer buffer(kWidth, kHeight);
    buffer.Fill(0xFF000000);
    QImage image = Wrap(buffer);
    CQtGraphicsCanvas canvas(image);
    for (auto _ : state) {
        for (const TCanvasOp& op : ops) {
            canvas.SetPenMode(op.pen.mode);
            canvas.SetPenColor(op.pen.color);
            canvas.SetPenStyle(op.pen.style);
            canvas.SetPenWidth(op.pen.width);
            canvas.SetBrushStyle(op.brush.style);
            canvas.SetBrushColor(op.brush.color);
            canvas.SetFont(op.font);
            switch (op.kind) {
            case TCanvasOp::LineOp:
                canvas.MoveTo(op.x1, op.y1);
                canvas.LineTo(op.x2, op.y2);
                break;
            case TCanvasOp::RectangleOp:
                canvas.Rectangle(op.x1, op.y1, op.x2, op.y2);
                break;
            case TCanvasOp::EllipseOp:
                canvas.Ellipse(op.x1, op.y1, op.x2, op.y2);
                break;
            case TCanvasOp::ArcOp:
                canvas.Arc(op.x1, op.y1, op.x2, op.y2, op.x3, op.y3, op.x4, op.y4);
                break;
            case TCanvasOp::TextOp:
                canvas.TextOut(op.x1, op.y1, op.text);
                break;
            }
        }
        benchmark::DoNotOptimize(buffer.Bits());
    }
}

// The measure line of the first cell; its middle at 150 % (screen pixels).
constexpr int kGrabX = 40;
constexpr int kGrabY = 40;

void BM_DragStep_Overlay(benchmark::State& state)
{
    Scene scene(QtOverlayPlatform());
    scene.overlay.SetMouseEditing(true);
    scene.overlay.SetDrawingTool(0);
    // A click selects the graphic; the next press on it starts the drag.
    scene.overlay.HandleMouseDown(mbLeft, ssLeft, kGrabX, kGrabY);
    scene.overlay.HandleMouseUp(mbLeft, 0, kGrabX, kGrabY);
    scene.overlay.HandleMouseDown(mbLeft, ssLeft, kGrabX, kGrabY);
    if (!scene.overlay.GetCurrentGraphic().IsValid() || !scene.overlay.GetCurrentGraphic()->IsDragging()) {
        state.SkipWithError("the mouse press started no drag");
        return;
    }
    scene.surface.PaintDirty();
    int k = 0;
    for (auto _ : state) {
        ++k;
        // Back and forth by a few pixels, as a hand drags.
        const int step = k % 16 < 8 ? k % 16 : 16 - k % 16;
        scene.overlay.HandleMouseMove(ssLeft, kGrabX + 3 * step, kGrabY + step);
        scene.surface.PaintDirty();
        benchmark::DoNotOptimize(scene.surface.Buffer().Bits());
    }
    scene.overlay.HandleMouseUp(mbLeft, 0, kGrabX, kGrabY);
}

}  // namespace

BENCHMARK(BM_Repaint_Overlay)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Repaint_QPainter)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Repaint_QtCanvasReplay)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DragStep_Overlay)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    {
        const PlainScene plain = Prepare(RecordScene());
        std::printf("scene: %zu figures for the plain side (%d line segments, %d arcs, %d texts, %d other; %d ops "
                    "not in copy mode)\n",
                    plain.figures.size(), plain.lines, plain.arcs, plain.texts, plain.others, plain.notCopy);
        // Both sides paint the same picture: lit pixels of each and the
        // pixels where they differ (line rasterisation differs slightly).
        TRQPixelBuffer ours(kWidth, kHeight), theirs(kWidth, kHeight);
        ours.Fill(0xFF000000);
        theirs.Fill(0xFF000000);
        Scene scene(QtOverlayPlatform());
        TRQCanvas canvas(ours, 0, 0, TRect{0, 0, kWidth, kHeight});
        scene.overlay.GetControl()->Paint(canvas);
        QImage image = Wrap(theirs);
        DrawPlain(image, plain.figures);
        long lit[2] = {0, 0}, differ = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const std::uint32_t a = ours.Pixel(x, y) & 0xFFFFFF, b = theirs.Pixel(x, y) & 0xFFFFFF;
                lit[0] += a != 0;
                lit[1] += b != 0;
                differ += a != b;
            }
        std::printf("picture: %ld lit pixels (component), %ld (QPainter), %ld differing\n", lit[0], lit[1], differ);
    }
    qlbench::Initialize(&argc, argv);
    qlbench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double plain = reporter.Median("BM_Repaint_QPainter");
    qlbench::Summarize({
        {"overlay repaint, 300 graphics at 150 % vs QPainter", reporter.Median("BM_Repaint_Overlay"), plain, 1.5},
        {"overlay repaint's operations through the Qt canvas alone vs QPainter (information)",
         reporter.Median("BM_Repaint_QtCanvasReplay"), plain, 0},
        {"overlay drag step (move + dirty repaint) vs QPainter repaint", reporter.Median("BM_DragStep_Overlay"), plain,
         2.0},
    });
    benchmark::Shutdown();
    return 0;
}
