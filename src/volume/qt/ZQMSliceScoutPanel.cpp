/*
 * Paints a slice navigator and passes mouse input to a model that decides what it means. Setters
 * store a value in `model_`, rebuild the cached images it affects and call `update()`;
 * `paintEvent` then lays the image, cached layers, slice lines and measurements into one buffer
 * through `RenderScout`. The bottom 20 pixels belong to the indicator strip, so the scout area is
 * the widget's height less 20. `markerLayer_` and `mask_` are kept at that size and must be
 * rebuilt when it or their content changes. Export uses the same `RenderScout` with fresh layers
 * at the image's own size.
 */
#include "volume/qt/ZQMSliceScoutPanel.h"

#include "controls/qt/QtColors.h"
#include <QAction>
#include <QApplication>
#include <qdrawutil.h>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "controls/qt/Cursors.h"
#include "image/Guid.h"
#include "image/Image.h"
#include "image/paint/DrawImage.h"
#include "settings/Translator.h"
#include "volume/VolumeRegistryValues.h"

namespace {


const QColor kBtnFace(0xF0, 0xF0, 0xF0);

// Qt accepts only point sizes above zero, so a size of 0 or less becomes 1.
QFont LabelFont(const TZQM3DMeasurementFont& f)
{
    QFont font(QString::fromStdString(f.Name));
    font.setPointSize(std::max(f.Size, 1));
    font.setBold(f.Bold);
    font.setItalic(f.Italic);
    return font;
}

QPolygon ToPolygon(const std::vector<TPoint>& points)
{
    QPolygon polygon;
    for (const TPoint& p : points) {
        polygon << QPoint(p.X, p.Y);
    }
    return polygon;
}

// Solid: through every point; dashed: the segments 0-1, 2-3, ...
void DrawPolyline(QPainter& painter, const std::vector<TPoint>& points, bool solid)
{
    for (std::size_t i = 1; i < points.size(); ++i) {
        if (solid || i % 2 == 1) {
            painter.drawLine(points[i - 1].X, points[i - 1].Y, points[i].X, points[i].Y);
        }
    }
}

// The angle (degrees, counter-clockwise from three o'clock) of a point on
// the circle around a centre.
double AngleOf(QPointF p, QPointF centre)
{
    return std::atan2(-(p.y() - centre.y()), p.x() - centre.x()) * 180.0 / 3.14159265358979323846;
}

// A GDI-style pie: counter-clockwise from the direction of `first` to that of
// `second`.
void DrawPie(QPainter& painter, const QRectF& box, QPointF first, QPointF second)
{
    const QPointF centre = box.center();
    const double from = AngleOf(first, centre);
    // The raw difference may be zero or negative and is raised by full turns until positive. From
    // 90 to 0 degrees gives -90, so the span becomes 270; two equal directions give 360, a full
    // circle. Calling again with the two points swapped therefore fills the rest of the circle.
    double span = AngleOf(second, centre) - from;
    while (span <= 0.0) {
        span += 360.0;
    }
    // Qt takes pie angles in sixteenths of a degree, so 90 degrees is passed as 1440 and 270 as
    // 4320.
    painter.drawPie(box, int(std::lround(from * 16)), int(std::lround(span * 16)));
}

}  // namespace

// Gives the model its callbacks, then builds the context menu and the first layers. The callbacks
// are set before `UpdateLayers` asks the model for its drawing plans.
TZQMSliceScoutPanel::TZQMSliceScoutPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ZQMSliceScoutPanel"));
    // `paintEvent` covers the whole widget, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Moves without a pressed button must arrive too, as `mouseMoveEvent` keeps the cursor in step
    // with what the model reports.
    setMouseTracking(true);
    model_.ActiveLocationType = [] { return GetDisplayActiveLocationType(); };
    model_.Translate = [](const std::string& text) { return Translate(text); };
    model_.NewGuid = [] { return CGuid().GetString(); };
    // The lambda captures `this` to measure with the widget's own resolution, so it is valid only
    // while the panel lives.
    model_.MeasureText = [this](const std::string& text, const TZQM3DMeasurementFont& font) {
        const QFontMetrics metrics(LabelFont(font), this);
        const QString t = QString::fromStdString(text);
        return TPoint{metrics.horizontalAdvance(t), metrics.height()};
    };
    menu_ = new QMenu(this);
    showMeasurements_ = menu_->addAction(QString::fromStdString(Translate("Show measurements")));
    showBookmarks_ = menu_->addAction(QString::fromStdString(Translate("Show bookmarks")));
    showLocks_ = menu_->addAction(QString::fromStdString(Translate("Show locks")));
    for (QAction* action : {showMeasurements_, showBookmarks_, showLocks_}) {
        action->setCheckable(true);
    }
    // `triggered` fires when the user picks the entry but not on `setChecked`, so calling the
    // setters from code does not report a user change. The handler flips the model's flag rather
    // than reading the action, and the setter then brings the check mark into line through
    // `UpdateMenuChecks`.
    connect(showMeasurements_, &QAction::triggered, this, [this] {
        SetShowMeasurements(!model_.ShowMeasurements);
        if (OnGraphicVisibilityChangedByUser) OnGraphicVisibilityChangedByUser();
    });
    connect(showBookmarks_, &QAction::triggered, this, [this] {
        SetShowBookmarks(!model_.ShowBookmarks);
        if (OnGraphicVisibilityChangedByUser) OnGraphicVisibilityChangedByUser();
    });
    connect(showLocks_, &QAction::triggered, this, [this] {
        SetShowLocks(!model_.ShowLocks);
        if (OnGraphicVisibilityChangedByUser) OnGraphicVisibilityChangedByUser();
    });
    UpdateMenuChecks();
    UpdateLayers();
}

TZQMSliceScoutPanel::~TZQMSliceScoutPanel()
{
    // The override cursor is on a stack shared by the whole application, so one pushed in `Press`
    // and not yet popped must be removed here or it would outlast the panel.
    if (overrideCursor_) {
        QApplication::restoreOverrideCursor();
    }
}

void TZQMSliceScoutPanel::UpdateMenuChecks()
{
    showMeasurements_->setChecked(model_.ShowMeasurements);
    showBookmarks_->setChecked(model_.ShowBookmarks);
    showLocks_->setChecked(model_.ShowLocks);
}

// Renders both cached images for the scout area. The height is held at 0 or more for a widget
// shorter than the strip; the render methods then raise an empty size to one pixel.
void TZQMSliceScoutPanel::UpdateLayers()
{
    const int w = width(), h = std::max(height() - 20, 0);
    markerLayer_ = RenderMarkerLayer(w, h);
    mask_ = RenderUnacceptedMask(w, h);
}

void TZQMSliceScoutPanel::SetSliceScoutInfo(const TZQMSliceScoutInfo& info)
{
    model_.SetSliceScoutInfo(info);
    mask_ = RenderUnacceptedMask(width(), std::max(height() - 20, 0));
    update();
}

// No layer is rebuilt: the active slice's line is drawn afresh in every `RenderScout` call.
void TZQMSliceScoutPanel::SetActiveSlice(int index)
{
    model_.SetActiveSlice(index);
    update();
}

void TZQMSliceScoutPanel::SetVisibleSliceRange(int first, int last)
{
    if (model_.SetVisibleSliceRange(first, last)) {
        update();
    }
}

// The mask is drawn from the accepted flags and has to be rendered again; the line of the active
// slice also depends on them, but is worked out while painting.
void TZQMSliceScoutPanel::SetAcceptedSlices(const std::vector<bool>& accepted)
{
    model_.AcceptedSlices = accepted;
    mask_ = RenderUnacceptedMask(width(), std::max(height() - 20, 0));
    update();
}

void TZQMSliceScoutPanel::Set3DMeasurements(const TZQM3DMeasurementVector& measurements)
{
    model_.Measurements = measurements;
    update();
}

void TZQMSliceScoutPanel::AssignSliceMarkers(const TZQMSliceMarkerContainer* markers)
{
    model_.Markers().Assign(markers);
    UpdateLayers();
    update();
}

void TZQMSliceScoutPanel::AddSliceMarker(int slice, TColor colour)
{
    model_.Markers().Add(slice, colour);
    UpdateLayers();
    update();
}

void TZQMSliceScoutPanel::RemoveSliceMarkers(TColor colour)
{
    // `kClNone` stands for all colours and clears the container, while another value removes the
    // markers of that colour. The result of `Clear` is turned into 1 or 0 so both branches can be
    // tested the same way, and nothing is redrawn if no marker went.
    const int removed = colour == kClNone ? (model_.Markers().Clear() ? 1 : 0) : model_.Markers().Remove(colour);
    if (removed > 0) {
        UpdateLayers();
        update();
    }
}

void TZQMSliceScoutPanel::SetSliceAngles(const std::vector<std::string>& angles)
{
    model_.SetSliceAngles(angles);
    update();
}

void TZQMSliceScoutPanel::SetMeasureMode(bool measure)
{
    // The cursor depends on the model's state, so it is refreshed along with the picture when the
    // mode changes.
    if (model_.SetMeasureMode(measure)) {
        UpdateCursor();
        update();
    }
}

void TZQMSliceScoutPanel::SetMeasurementUnit(int unit)
{
    if (unit != model_.MeasurementUnit) {
        model_.MeasurementUnit = unit;
        update();
    }
}

void TZQMSliceScoutPanel::SetArea(int area)
{
    if (model_.SetArea(area)) {
        update();
    }
}

void TZQMSliceScoutPanel::SetPhysicalSliceThickness(double value)
{
    if (model_.SetPhysicalSliceThickness(value)) {
        update();
    }
}

void TZQMSliceScoutPanel::SetSliceThicknessValue(int value)
{
    if (value != model_.SliceThicknessValue) {
        model_.SliceThicknessValue = value;
        update();
    }
}

void TZQMSliceScoutPanel::SetHideUnacceptedSlices(bool hide)
{
    if (hide != model_.HideUnacceptedSlices) {
        model_.HideUnacceptedSlices = hide;
        mask_ = RenderUnacceptedMask(width(), std::max(height() - 20, 0));
        update();
    }
}

void TZQMSliceScoutPanel::SetShowIndexesOnMarkers(bool show)
{
    if (show != model_.ShowIndexesOnMarkers) {
        model_.ShowIndexesOnMarkers = show;
        UpdateLayers();
        update();
    }
}

void TZQMSliceScoutPanel::SetShowAngleButton(bool show)
{
    if (show != model_.ShowAngleButton) {
        model_.ShowAngleButton = show;
        // `RenderScout` draws the dial from `DialShown` alone, so the dial has to be put away
        // together with its button.
        if (!show) {
            model_.DialShown = false;
        }
        update();
    }
}

void TZQMSliceScoutPanel::SetShowMeasurements(bool show)
{
    // Measurements are drawn live, so unlike the bookmark and lock switches this one leaves the
    // marker layer alone.
    if (show != model_.ShowMeasurements) {
        model_.ShowMeasurements = show;
        UpdateMenuChecks();
        update();
    }
}

void TZQMSliceScoutPanel::SetShowBookmarks(bool show)
{
    if (show != model_.ShowBookmarks) {
        // The marker layer is a cached picture, so the changed flag shows only after
        // `UpdateLayers` has rendered it again.
        model_.ShowBookmarks = show;
        UpdateLayers();
        UpdateMenuChecks();
        update();
    }
}

void TZQMSliceScoutPanel::SetShowLocks(bool show)
{
    if (show != model_.ShowLocks) {
        model_.ShowLocks = show;
        UpdateLayers();
        UpdateMenuChecks();
        update();
    }
}

void TZQMSliceScoutPanel::SetEnabledFlag(bool enabled)
{
    model_.SetEnabled(enabled);
    UpdateCursor();
}

QSize TZQMSliceScoutPanel::GetScoutImageSize() const
{
    const CImage* image = model_.GetSliceScoutInfo().ScoutImage.Get();
    return image ? QSize(int(image->width), int(image->height)) : QSize(100, 100);
}

// ---- layers ----

QImage TZQMSliceScoutPanel::RenderMarkerLayer(int w, int h) const
{
    QImage layer(std::max(w, 1), std::max(h, 1), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
    QPainter painter(&layer);
    QFont font = painter.font();
    font.setBold(true);
    // The label font scales with the height: 400 pixels give a 20 pixel font. Below 20 the
    // division yields 0, which Qt does not accept, hence the minimum of 1.
    font.setPixelSize(std::max(h / 20, 1));
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const int textHeight = metrics.height();
    // The plan needs text sizes to place the labels, so the model is handed the height and a width
    // function for the very font that draws them.
    const auto plan = model_.MarkerPlan(w, h, textHeight, [&metrics](const std::string& text) {
        return metrics.horizontalAdvance(QString::fromStdString(text));
    });
    for (const auto& line : plan) {
        painter.setPen(QPen(BgrToQColor(line.Colour), 2));
        DrawPolyline(painter, line.Points, true);
        if (line.Labelled) {
            // The plan gives the top of the label, but `drawText` expects the baseline, so the
            // ascent is added.
            painter.drawText(line.LabelAt.X, line.LabelAt.Y + metrics.ascent(), QString::fromStdString(line.Label));
        }
    }
    }
    return layer;
}

// Fills the model's polygons in black with a white outline and leaves the rest transparent, so
// that painting the mask over the scout covers just those areas.
QImage TZQMSliceScoutPanel::RenderUnacceptedMask(int w, int h) const
{
    QImage mask(std::max(w, 1), std::max(h, 1), QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter painter(&mask);
        painter.setPen(Qt::white);
        painter.setBrush(Qt::black);
        for (const auto& polygon : model_.UnacceptedMaskPlan(w, h)) {
            painter.drawPolygon(ToPolygon(polygon));
        }
    }
    return mask;
}

// The image is 64 wide and 80 high: a 64 by 64 circle with 16 rows above it for the zero mark.
// Without an angle it stays fully transparent, so drawing it changes nothing.
QImage TZQMSliceScoutPanel::RenderDial() const
{
    QImage dial(64, 80, QImage::Format_ARGB32_Premultiplied);
    dial.fill(Qt::transparent);
    const TScoutDial d = model_.Dial();
    if (!d.HasAngle) {
        return dial;
    }
    PaintDial(dial, d);
    return dial;
}

void TZQMSliceScoutPanel::PaintDial(QImage& dial, const TScoutDial& d) const
{
    QPainter painter(&dial);
    painter.setPen(QPen(Qt::white, 2));
    const QRectF box(0, 16, 64, 64);
    const QPointF first(d.First.X, d.First.Y), second(d.Second.X, d.Second.Y);
    painter.setBrush(BgrToQColor(0x40FF40));
    // The two calls swap the end points, so the light and the dark sector together fill the
    // circle.
    DrawPie(painter, box, first, second);
    painter.setBrush(BgrToQColor(0x006000));
    DrawPie(painter, box, second, first);
    // A tick above the circle at twelve o'clock, with a minus sign to its left, a plus sign to its
    // right and a centred "0" over it.
    painter.drawLine(32, 16, 32, 12);
    painter.setPen(QPen(Qt::white, 1));
    painter.drawLine(27, 11, 22, 11);
    painter.drawLine(36, 11, 41, 11);
    painter.drawLine(38, 9, 38, 14);
    const QFontMetrics metrics(painter.font());
    painter.drawText((64 - metrics.horizontalAdvance(QStringLiteral("0"))) / 2, 12 - metrics.height() + metrics.ascent(),
                     QStringLiteral("0"));
}

// ---- painting ----

bool TZQMSliceScoutPanel::RenderScout(QPainter& painter, const QImage& markers, int measurement, const QImage& mask,
                                      int w, int h)
{
    try {
        painter.fillRect(0, 0, w, h, kBtnFace);
        const TZQMSliceScoutInfo& info = model_.GetSliceScoutInfo();
        if (CImage* image = info.ScoutImage.Get()) {
            painter.save();  // the image is copied with its own composition mode
            painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
            DrawImage(&painter, 0, 0, w, h, image, true);
            painter.restore();
            // Markers and dial are blended at 120/255, about 47 percent, so the scout shows
            // through. The opacity must return to 1 before the mask, which has to hide what lies
            // under it.
            painter.setOpacity(120.0 / 255.0);
            painter.drawImage(QRect(0, 0, w, h), markers, QRect(0, 0, w, h));
            if (model_.DialShown) {
                // Puts the 64 by 80 dial in the lower right corner, 4 pixels from both edges.
                painter.drawImage(w - 64 - 4, h - 80 - 4, RenderDial());
            }
            painter.setOpacity(1.0);
            if (model_.HideUnacceptedSlices) {
                painter.drawImage(0, 0, mask);
            }
        } else {
            QFont font(QStringLiteral("Tahoma"));
            font.setPointSize(8);
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.drawText(QRect(0, 0, w, h), Qt::AlignCenter,
                             QString::fromStdString(Translate("No image available")));
        }
        if (info.SliceMap.Get()) {
            const int active = model_.GetActiveSlice();
            // The active index may lie outside the accepted flags, so it is checked before use.
            // The thickness band and the range limits sit inside this condition too and disappear
            // with the line when the active slice is not accepted.
            if (active >= 0 && active < static_cast<int>(model_.AcceptedSlices.size()) &&
                model_.AcceptedSlices[std::size_t(active)]) {
                painter.setPen(QPen(BgrToQColor(0x008000), 1));
                std::vector<TPoint> line;
                model_.BuildSlicePolyline(active, true, line, w, h);
                DrawPolyline(painter, line, true);
                const auto band = model_.ThicknessBand(w, h);
                if (band.Shown) {
                    // The band appears as bars four pixels thick along the top and bottom edges.
                    // With `h` at 300 the lower bar takes rows 299 to 296.
                    for (int y = 0; y < 4; ++y) {
                        painter.drawLine(band.TopFrom, y, band.TopTo, y);
                    }
                    for (int i = 1; i <= 4; ++i) {
                        painter.drawLine(band.BottomFrom, h - i, band.BottomTo, h - i);
                    }
                }
                int lower = 0, upper = 0;
                if (model_.RangeLimits(lower, upper)) {
                    painter.setPen(QPen(BgrToQColor(0x0000FF), 1));
                    for (int slice : {lower, upper}) {
                        std::vector<TPoint> limit;
                        model_.BuildSlicePolyline(slice, true, limit, w, h);
                        // Drawn dashed, so the range limits differ from the solid line of the
                        // active slice by more than their colour.
                        DrawPolyline(painter, limit, false);
                    }
                }
            }
        }
        if (measurement < 0) {
            if (model_.ShowMeasurements) {
                for (std::size_t i = 0; i < model_.Measurements.size(); ++i) {
                    DrawMeasurement(painter, static_cast<int>(i), model_.Measurements[i].Active, w, h);
                }
                painter.save();
                // The line is combined bit by bit with the picture below, so it stays visible on
                // dark and light ground: cyan over black stays cyan, over white it turns red. The
                // save and restore keep this mode from affecting later drawing.
                painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
                painter.setPen(QPen(BgrToQColor(0xFFFF00), 1));
                const TPoint mouse = model_.MousePosition();
                const TPoint start = model_.RubberBandStart();
                // A start point with both coordinates negative counts as no line begun.
                if (model_.GetMeasureMode() && (start.X >= 0 || start.Y >= 0)) {
                    painter.drawLine(start.X, start.Y, mouse.X, mouse.Y);
                }
                const int a = model_.ActiveMeasurement();
                const auto drag = model_.DragState();
                // While an end of a measurement is dragged, a line runs from the opposite end to
                // the mouse, as long as the mouse is over an accepted slice. The stored
                // measurement still has its old position, so this line is the preview.
                if ((drag == sdsStartPoint || drag == sdsEndPoint) && a >= 0 &&
                    model_.IsOverAcceptedSlice(mouse.X, mouse.Y)) {
                    const TZQM3DMeasurement& m = model_.Measurements[std::size_t(a)];
                    const TPoint fixed = drag == sdsStartPoint ? m.NavEndPos.Pos : m.NavStartPos.Pos;
                    // The fixed end is shifted by the drag offset in scout coordinates before it
                    // is scaled to pixels.
                    const TPoint p = TZQMSliceScoutPanelModel::ScoutToPixel(fixed.X - model_.DragOffset().X,
                                                                            fixed.Y - model_.DragOffset().Y, w, h);
                    painter.drawLine(p.X, p.Y, mouse.X, mouse.Y);
                }
                painter.restore();
            }
        } else {
            DrawMeasurement(painter, measurement, false, w, h);
        }
        return true;
    } catch (...) {
        return false;
    }
}

void TZQMSliceScoutPanel::DrawMeasurement(QPainter& painter, int index, bool highlighted, int w, int h)
{
    // An index outside the list draws nothing, so an export with such an index shows the scout
    // without a measurement.
    if (index < 0 || index >= static_cast<int>(model_.Measurements.size())) {
        return;
    }
    const TZQM3DMeasurement& m = model_.Measurements[std::size_t(index)];
    // Positions are stored in scout coordinates and scaled to the target size here, which lets one
    // measurement fit both the widget and an export.
    const TPoint s = TZQMSliceScoutPanelModel::ScoutToPixel(m.NavStartPos.Pos.X, m.NavStartPos.Pos.Y, w, h);
    const TPoint e = TZQMSliceScoutPanelModel::ScoutToPixel(m.NavEndPos.Pos.X, m.NavEndPos.Pos.Y, w, h);
    const TPoint a = TZQMSliceScoutPanelModel::ScoutToPixel(m.LengthPos.Pos.X, m.LengthPos.Pos.Y, w, h);
    const auto drag = model_.DragState();
    const bool dragging = highlighted && (drag == sdsStartPoint || drag == sdsEndPoint);
    // The model is told whether an end of this highlighted measurement is being dragged, as the
    // label text can depend on it.
    const std::string text = model_.LabelText(m, dragging);
    const QFont font = LabelFont(m.Font);
    const QFontMetrics metrics(font);
    const TPoint size{metrics.horizontalAdvance(QString::fromStdString(text)), metrics.height()};
    const TPoint topLeft = TZQMSliceScoutPanelModel::LabelTopLeft(m.LengthPos.AlignLeft, m.LengthPos.AlignTop, size, a);
    painter.setPen(QPen(BgrToQColor(std::uint32_t(m.Color)), 1));
    painter.drawLine(s.X, s.Y, e.X, e.Y);
    if (highlighted) {
        painter.setPen(BgrToQColor(0x0000FF));
        painter.setBrush(BgrToQColor(0x0000FF));
        // With a one pixel pen a 6 by 6 rectangle covers 7 by 7 pixels, from -3 to +3, so the
        // handle is centred on the end point.
        painter.drawRect(s.X - 3, s.Y - 3, 6, 6);
        painter.drawRect(e.X - 3, e.Y - 3, 6, 6);
        // The painter is shared with the measurements that follow, so the fill is switched off
        // again.
        painter.setBrush(Qt::NoBrush);
    }
    painter.setFont(font);
    painter.setPen(BgrToQColor(std::uint32_t(m.TextColor)));
    painter.drawText(topLeft.X, topLeft.Y + metrics.ascent(), QString::fromStdString(text));
}

void TZQMSliceScoutPanel::DrawIndicatorBar(QPainter& painter, const QRect& rect)
{
    painter.fillRect(rect, kBtnFace);
    const QRect edge = rect.adjusted(1, 2, -1, -2);
    qDrawShadePanel(&painter, edge, palette(), true, 1);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(edge.adjusted(1, 1, -1, -1), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromStdString(model_.IndicatorText()));
}

void TZQMSliceScoutPanel::DrawAngleButton(QPainter& painter, const QRect& rect)
{
    painter.fillRect(rect, kBtnFace);
    QRect r = rect.adjusted(2, 2, -2, -2);
    bool pressed = model_.DialShown;
    const TPoint mouse = model_.MousePosition();
    // While the button is held with the mouse over it, it shows the opposite of the dial's state;
    // sliding off brings the real state back.
    if (model_.DragState() == sdsAngleButton && model_.IsOnAngleButton(mouse.X, mouse.Y)) {
        pressed = !pressed;
    }
    qDrawShadePanel(&painter, r, palette(), pressed, 1);
    // The picture shrinks a little more when pressed: in a 20 by 20 button it is 10 pixels wide
    // instead of 12.
    r = pressed ? r.adjusted(3, 3, -3, -3) : r.adjusted(2, 2, -2, -2);
    painter.setPen(Qt::white);
    const QRectF box(r);
    const QPointF upperRight(box.right(), box.top());
    const QPointF twelve(box.center().x(), box.top());
    painter.setBrush(BgrToQColor(0x40FF40));
    // In a square box the upper right corner lies at 45 degrees and twelve o'clock at 90, so the
    // light sector spans 45 degrees and the dark one the other 315.
    DrawPie(painter, box, upperRight, twelve);
    painter.setBrush(BgrToQColor(0x006000));
    DrawPie(painter, box, twelve, upperRight);
    painter.setBrush(Qt::NoBrush);
}

void TZQMSliceScoutPanel::paintEvent(QPaintEvent*)
{
    // The model gets the current size before it is asked for anything that depends on it, such as
    // the hit test of the angle button.
    model_.SetSize(width(), height());
    // Drawn into a buffer first: the rubber bands combine with what is below.
    QImage buffer(size(), QImage::Format_RGB32);
    {
        QPainter painter(&buffer);
        const int w = width(), h = std::max(height() - 20, 0);
        RenderScout(painter, markerLayer_, -1, mask_, w, h);
        if (model_.ShowAngleButton) {
            DrawIndicatorBar(painter, QRect(0, height() - 20, width() - 20, 20));
            DrawAngleButton(painter, QRect(width() - 20, height() - 20, 20, 20));
        } else {
            DrawIndicatorBar(painter, QRect(0, height() - 20, width(), 20));
        }
    }
    QPainter(this).drawImage(0, 0, buffer);
}

void TZQMSliceScoutPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    model_.SetSize(width(), height());
    // The cached layers are drawn unscaled, so they have to match the new size. Qt repaints after
    // a resize, so no `update()` is needed.
    UpdateLayers();
}

QImage TZQMSliceScoutPanel::CreateScoutBitmap() { return CreateMeasurementBitmap(-1); }

QImage TZQMSliceScoutPanel::CreateMeasurementBitmap(int index)
{
    const CImage* image = model_.GetSliceScoutInfo().ScoutImage.Get();
    // A missing or empty image gives a null `QImage`, which callers can test with `isNull()`.
    if (!image || image->width == 0 || image->height == 0) {
        return QImage();
    }
    const int w = int(image->width), h = int(image->height);
    QImage bitmap(w, h, QImage::Format_RGB32);
    // The cached layers have the widget's size, so separate ones are rendered at the image's size
    // and the cache stays as it is.
    const QImage markers = RenderMarkerLayer(w, h);
    const QImage mask = RenderUnacceptedMask(w, h);
    QPainter painter(&bitmap);
    if (!RenderScout(painter, markers, index, mask, w, h)) {
        return QImage();
    }
    return bitmap;
}

// ---- mouse ----

void TZQMSliceScoutPanel::UpdateCursor() { setCursor(CursorFromNumber(model_.Cursor())); }

// Shared by single and double clicks, as Qt sends a double-click event in place of the second
// press. The model takes buttons as 0 for left, 1 for right and 2 for the others, and answers
// whether the mouse is to be held for a drag.
void TZQMSliceScoutPanel::Press(QMouseEvent* event, bool doubleClick)
{
    model_.SetSize(width(), height());
    const QPoint p = event->position().toPoint();
    const int button = event->button() == Qt::LeftButton ? 0 : event->button() == Qt::RightButton ? 1 : 2;
    const bool hold = model_.MouseDown(button, doubleClick, p.x(), p.y());
    if (hold) {
        grabMouse();
        // The widget's cursor must be current here, because `cursor()` is read just below for the
        // override that holds across the application during the drag.
        UpdateCursor();
        // The flag allows one push at a time, so a further press during a hold does not leave an
        // extra cursor on the stack for the single pop on release.
        if (!overrideCursor_) {
            QApplication::setOverrideCursor(cursor());
            overrideCursor_ = true;
        }
    }
    update();
}

void TZQMSliceScoutPanel::mousePressEvent(QMouseEvent* event) { Press(event, false); }

void TZQMSliceScoutPanel::mouseDoubleClickEvent(QMouseEvent* event) { Press(event, true); }

void TZQMSliceScoutPanel::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    const bool left = event->buttons() & Qt::LeftButton;
    model_.MouseMove(left, p.x(), p.y());
    UpdateCursor();
    // A move without the left button ends the grab, so the panel does not keep the mouse if the
    // release never reached it.
    if (!left && mouseGrabber() == this) {
        releaseMouse();
    }
    update();
}

void TZQMSliceScoutPanel::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    const int button = event->button() == Qt::LeftButton ? 0 : event->button() == Qt::RightButton ? 1 : 2;
    const bool menu = model_.MouseUp(button, p.x(), p.y());
    // Only the left button's release ends the grab and pops the override cursor; letting go of
    // another button leaves a drag running.
    if (button == 0) {
        if (mouseGrabber() == this) {
            releaseMouse();
        }
        if (overrideCursor_) {
            QApplication::restoreOverrideCursor();
            overrideCursor_ = false;
        }
        UpdateCursor();
    }
    update();
    // The menu comes last, when the model and the cursor are already up to date. `popup` returns
    // at once and takes screen coordinates, hence the mapping.
    if (menu) {
        menu_->popup(mapToGlobal(p));
    }
}
