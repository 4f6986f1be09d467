#pragma once
// The volume slice panel: lies over the cells of the reconstruction viewer
// and shows in each visible cell its slice cut out of the volume at the
// slice's angle, rendered by OpenGL (3.3 core) through the volume texture;
// in the cube view each cell shows its plane in perspective with the volume
// outline and the path of the slice centres. Frames, texts and icons are
// painted with QPainter over the GL content. It builds the adjusted series
// (resliced at the final angles) on request.
//
// Without OpenGL (the offscreen platform, or no usable driver) SetImage
// answers false and nothing is drawn.

#include <QOpenGLWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "settings/ControlTypes.h"
#include "coretal/SafePtr.h"
#include "processing/Currency.h"
#include "settings/RQError.h"
#include "volume/ImagePanel3DModel.h"
#include "filtrix/Lut.h"

class CImage;
class CImageSeries;
class COGL3DTexture;

class TImagePanel3D : public QOpenGLWidget {
    Q_OBJECT
public:
    using TPoint3 = ZQM::CPoint<float>;

    explicit TImagePanel3D(QWidget* parent = nullptr);
    ~TImagePanel3D() override;

    // Whether OpenGL 3.3 core contexts can be made here at all.
    static bool OpenGLAvailable();
    // Whether the panel can be shown in a window here: the platform composes
    // OpenGL widgets into its windows (the offscreen and minimal platforms do
    // not: a GL widget there fails its context and takes its window down
    // when flushed) and OpenGLAvailable.
    static bool WidgetAvailable();

    // Loads the series as the volume (one LUT per image burnt in when given);
    // without a series the volume and slices are dropped and false answered.
    bool SetImage(CSafePtr<CImageSeries> series, std::vector<CSafePtr<CLut>>* luts, bool inverted);
    bool UpdateLuts(std::vector<CSafePtr<CLut>>* luts, bool inverted);
    bool HasVolume() const;

    bool SetSliceIndex(int index);
    int GetSliceIndex() const { return slices_.GetSliceIndex(); }
    void SetRotation(const TPoint3& rotation);
    TPoint3 GetRotation() const { return slices_.GetRotation(); }
    void LockCurrentSlice(bool reinterpolate);
    void UnlockCurrentSlice(bool reinterpolate);
    bool GetCurrentSliceLocked() const { return slices_.GetCurrentSliceLocked(); }
    int GetSliceCount() const { return slices_.GetSliceCount(); }
    TPoint3 GetSliceRotation(int index) const { return slices_.GetSliceRotation(index); }
    void SetSliceRotation(int index, const TPoint3& rotation) { slices_.SetSliceRotation(index, rotation); }
    void SetSliceLocked(int index, bool locked) { slices_.SetSliceLocked(index, locked); }
    void SetInterpolation(bool enable);
    bool ApplyInterpolation(bool enable, std::vector<double>& angles, std::vector<double> suggestions,
                            int rangeStart, int rangeEnd);
    void SetReference(int index, double x);
    const TImagePanel3DSlices& Slices() const { return slices_; }

    // The adjusted series: one image per slice (the selected ones resliced
    // over the thickness, 0 x 0 images for the others; every slice when
    // none is selected), with each slice's plane corners (9 floats) and
    // centre (3 floats). An empty series when the volume cannot be resliced.
    CSafePtr<CImageSeries> GetAdjustedSeries(CASafePtr<float>& corners, CASafePtr<float>& centres, int thickness,
                                             const std::vector<int>* indexes);

    // Cells: image indexes of the first and last visible cell and their
    // rectangles (client pixels, by cell position = index - first).
    void SetFirstCellIndex(int index);
    void SetLastCellIndex(int index);
    int GetFirstCellIndex() const { return firstCell_; }
    int GetLastCellIndex() const { return lastCell_; }
    void SetCellRects(const std::vector<TRect>* rects);
    void SetOrthoProjection(bool ortho);
    bool GetOrthoProjection() const { return ortho_; }
    void SetShowVolumeBox(bool show);
    bool GetShowVolumeBox() const { return showBox_; }
    void SetFitToView(bool fit);
    void SetPanX(int x);
    void SetPanY(int y);
    void SetZoom(Currency zoom);
    void SetSliceSumHalfThickness(int half) { sliceSumHalf_ = half; }
    int GetSliceSumHalfThickness() const { return sliceSumHalf_; }

    // The in-range flag of each image (a slice out of range shows nothing).
    const std::vector<bool>& InRangeFlags() const { return inRange_; }

    std::function<void()> OnAfterPaint;
    std::function<void()> OnRotationChange;
    std::function<void()> OnSliceIndexChange;
    std::function<void(TRQError& error)> OnError;
    std::function<void(int imageIndex, bool& highlighted)> OnGetCellHighlighted;
    std::function<void(int imageIndex, int& sliceIndex)> OnGetCellSliceIndex;
    // Texts and named icons to draw in a cell, positions relative to the
    // cell's frame.
    std::function<void(int cellPosition, std::vector<TPoint>& iconPositions, std::vector<std::string>& icons,
                       std::vector<TPoint>& textPositions, std::vector<std::string>& texts)>
        OnGetCellDecorations;
    std::function<void(int cellPosition, TShiftState shift, TMouseButton button)> OnCellMouseDown;
    // The pictures of the named icons of the decorations, transparent where
    // they are to be; unset, or a null picture, takes the panel's own
    // artwork (white transparent).
    std::function<QImage(const std::string& name)> IconSource;

protected:
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool Upload();
    int CellSlice(int imageIndex) const;
    void DumpDebugArrays(const CASafePtr<float>& corners, const CASafePtr<float>& centres, int count);

    std::unique_ptr<COGL3DTexture> texture_;
    TImagePanel3DSlices slices_;
    CSafePtr<CImageSeries> series_;
    std::vector<CSafePtr<CLut>> luts_;
    bool inverted_ = false;
    bool uploadPending_ = false;
    CSafePtr<CImage> cube_;
    std::vector<bool> inRange_;
    bool showBox_ = false;
    bool fit_ = true;
    int panX_ = 0;
    int panY_ = 0;
    Currency zoom_ = CurrencyFromDouble(100.0);
    bool ortho_ = false;
    const std::vector<TRect>* rects_ = nullptr;
    int firstCell_ = -1;
    int lastCell_ = -1;
    int sliceSumHalf_ = 0;
    unsigned char method_ = 0;
};
