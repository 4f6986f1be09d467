#pragma once
// The slice navigator: a slice-scout image with the course of the active
// slice, the visible range, markers, the slab band, the mask of unaccepted
// slices and the 3D measurements over it, an indicator strip below and an
// optional angle button with its dial. The mouse picks slices, draws and
// edits measurements (reported, never changed here) through the model.

#include <QImage>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "volume/ScoutPanelModel.h"

class QAction;
class QMenu;

class TZQMSliceScoutPanel : public QWidget {
    Q_OBJECT
public:
    explicit TZQMSliceScoutPanel(QWidget* parent = nullptr);
    ~TZQMSliceScoutPanel() override;

    TZQMSliceScoutPanelModel& Model() { return model_; }
    const TZQMSliceScoutPanelModel& Model() const { return model_; }

    void SetSliceScoutInfo(const TZQMSliceScoutInfo& info);
    void SetActiveSlice(int index);
    void SetVisibleSliceRange(int first, int last);
    void SetAcceptedSlices(const std::vector<bool>& accepted);
    void Set3DMeasurements(const TZQM3DMeasurementVector& measurements);
    void AssignSliceMarkers(const TZQMSliceMarkerContainer* markers);
    void AddSliceMarker(int slice, TColor colour);
    void RemoveSliceMarkers(TColor colour);
    void SetSliceAngles(const std::vector<std::string>& angles);
    void SetMeasureMode(bool measure);
    void SetMeasurementUnit(int unit);
    void SetArea(int area);
    void SetPhysicalSliceThickness(double value);
    void SetSliceThicknessValue(int value);
    void SetHideUnacceptedSlices(bool hide);
    void SetShowIndexesOnMarkers(bool show);
    void SetShowAngleButton(bool show);
    void SetShowMeasurements(bool show);
    void SetShowBookmarks(bool show);
    void SetShowLocks(bool show);
    void SetEnabledFlag(bool enabled);

    // The scout image's size ((100, 100) without one) and the strip below.
    QSize GetScoutImageSize() const;
    QMargins GetDecorationMargins() const { return QMargins(0, 0, 0, 20); }

    // The scout at the image's own size, with all measurements (index -1)
    // or only one; a null image without a scout image.
    QImage CreateScoutBitmap();
    QImage CreateMeasurementBitmap(int index);

    QMenu* ContextMenu() const { return menu_; }

    std::function<void()> OnGraphicVisibilityChangedByUser;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool RenderScout(QPainter& painter, const QImage& markers, int measurement, const QImage& mask, int w, int h);
    QImage RenderMarkerLayer(int w, int h) const;
    QImage RenderUnacceptedMask(int w, int h) const;
    QImage RenderDial() const;
    void PaintDial(QImage& dial, const TScoutDial& d) const;
    void UpdateLayers();
    void UpdateCursor();
    void UpdateMenuChecks();
    void DrawMeasurement(QPainter& painter, int index, bool highlighted, int w, int h);
    void DrawIndicatorBar(QPainter& painter, const QRect& rect);
    void DrawAngleButton(QPainter& painter, const QRect& rect);
    void Press(QMouseEvent* event, bool doubleClick);

    TZQMSliceScoutPanelModel model_;
    QImage markerLayer_;
    QImage mask_;
    QMenu* menu_ = nullptr;
    QAction* showMeasurements_ = nullptr;
    QAction* showBookmarks_ = nullptr;
    QAction* showLocks_ = nullptr;
    bool overrideCursor_ = false;
};
