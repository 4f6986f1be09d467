#pragma once
// The 3D measurement adjuster: the slices of a measurement's start and end
// point side by side, each with the point's navigator ray between its limits
// and a tick at the point. A click on a ray reports the picked slice-image
// position; a click beside it reports the view's slice. The slice images
// come from the owner and are kept per slice.

#include <QImage>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "processing/Currency.h"
#include "settings/RQError.h"
#include "volume/MeasurementAdjusterModel.h"

class TZQM3DMeasurementAdjuster : public QWidget {
    Q_OBJECT
public:
    explicit TZQM3DMeasurementAdjuster(QWidget* parent = nullptr);

    void SetSliceCount(int count);
    void SetMeasurement(const TZQM3DMeasurement& measurement);
    Currency GetZoomFactor() const;
    // Both views at zoom 1 in an N x N image; a null image for N <= 0.
    QImage RenderToBitmap();
    const TZQM3DMeasurementAdjusterModel& Model() const { return model_; }
    // Whether the slice's image is held.
    bool HasSliceImage(int index) const;

    std::function<void()> OnLayoutChanged;
    // The owner's image of a slice (exactly N x N); left null when it has none.
    std::function<void(int slice, QImage& image)> OnGetSliceBitmap;
    std::function<void(const std::string& guid, int x, int y, bool startPoint)> OnPointPicked;
    std::function<void(int slice)> OnSliceClicked;
    std::function<void(TRQError& error)> OnError;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    struct TSlot
    {
        QImage Image;
        bool Valid = false;
    };
    void ResetCache();
    bool Fetch(int index);
    void Relayout();
    void PaintViews(QPainter& painter, int width, int height, const TZQMAdjusterView& start,
                    const TZQMAdjusterView& end, double zoom);
    void DrawSlice(QPainter& painter, const TZQMAdjusterView& view, double zoom, const TZQM3DMeasurementSlicePos& pos);

    TZQM3DMeasurementAdjusterModel model_;
    std::vector<TSlot> cache_;
};
