#pragma once
// The slice-angle adjuster: lies over the reconstruction viewer's cells,
// shows them through the volume slice panel, and lets the user tilt the
// current slice about its vertical axis with a track bar (-180..180
// degrees) that sits just below the slice's cell. The track bar lives in a
// child overlay of the adjuster placed against the cell, so it follows the
// viewer wherever its window goes.

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "volume/SliceAngleAdjusterPort.h"

class TImagePanel3D;
class TRQTrackBar;

class TZQMSliceAngleAdjuster : public QWidget, public IZQMSliceAngleAdjuster {
    Q_OBJECT
public:
    explicit TZQMSliceAngleAdjuster(QWidget* parent = nullptr);
    ~TZQMSliceAngleAdjuster() override;

    void SetEvents(const TZQMSliceAngleAdjusterEvents& events) override;

    bool IsAdjusting() const override { return Adjusting; }
    int AdjustedCellPos() const override { return RelativeCellPos; }

    void SetSeries(CSafePtr<CImageSeries> series) override;
    bool SetLocksAndAngles(std::vector<TVTAngleLockType>& locks, std::vector<double>& angles, bool interpolate,
                           TZQMSlicePosition firstPositionSuggestion) override;
    void SetIndex(int index) override;
    int GetIndex() const override { return Index; }
    void UpdateRelativeCellPos() override;
    void SetFirstVisibleIndex(int index) override;
    void SetLastVisibleIndex(int index) override;
    void SetCellCount(int count) override;
    void SetCellBounds(int cellIndex, TRect bounds) override;

    void StartAdjusting(bool recordCellPos) override;
    void StopAdjusting() override;
    double GetAngle() const override;
    void SetMinAngle(int degrees) override;
    void SetMaxAngle(int degrees) override;
    void LockCurrentSlice(bool lock) override;
    bool GetInterpolatedAngles(std::vector<double>& angles) override;
    bool GetAdjustedSeries(CSafePtr<CImageSeries>& result, CASafePtr<float>& buffer2, int sliceSumThickness,
                           std::vector<int> indices, CASafePtr<float>& buffer1) override;

    void SetShowCubeView(bool cube) override;
    bool GetCubeViewActive() const override;
    void SetSliceSumThickness(int thickness) override;
    void LayoutTrackBar() override;
    void ShowFloatWindow() override;
    void HideFloatWindow() override;
    void UpdateLuts() override;
    void SetFitToView(bool fit) override;
    void SetPanX(int x) override;
    void SetPanY(int y) override;
    void SetZoom(Currency zoom) override;

    // Runs the angle interpolation between the locked slices (with the
    // acceptable range of the series and the suggested angles).
    void Interpolate();

    TImagePanel3D* Panel() const { return panel_; }
    TRQTrackBar* TrackBar() const { return trackBar_; }
    QWidget* FloatWindow() const { return float_; }
    int GetTrackBarHeight() const { return TrackBarHeight; }
    int GetSliceSumThickness() const { return SliceSumThickness; }
    char GetLockState() const { return LockState; }

    // The messages the adjuster shows (tests replace them): an information
    // text, and a confirmation answering true for Yes.
    std::function<void(const std::string& text)> ShowMessage;
    std::function<bool(const std::string& text)> Confirm;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Error(const std::string& message, const std::string& function);
    void TrackBarChanged();
    void DisabledTrackBarClick();
    void EnableTrackBar(bool enabled);
    void ResetRotation();

    TImagePanel3D* panel_ = nullptr;
    QWidget* float_ = nullptr;
    TRQTrackBar* trackBar_ = nullptr;
    TZQMSliceAngleAdjusterEvents Events;
    CSafePtr<CImageSeries> Series;
    int Index = 0;
    int TrackBarHeight = 42;
    int SliceSumThickness = 1;
    bool Adjusting = false;
    int RelativeCellPos = 0;
    char TrackBarPosition = zqmtpBelow;
    std::string LockText;
    std::vector<TRect> CellRects;
    char LockState = 0;
    bool WasLocked = false;
    float SavedRotation[3] = {0, 0, 0};
    bool TopMessageShown = false;
    bool FloatBusy = false;
};

// The creator the reconstruction viewer uses: the adjuster as a child of the
// viewer's widget, laid over it.
std::unique_ptr<IZQMSliceAngleAdjuster> CreateSliceAngleAdjuster(QWidget* viewer);
// The widget of an adjuster made by CreateSliceAngleAdjuster (null else).
QWidget* SliceAngleAdjusterWidget(IZQMSliceAngleAdjuster* adjuster);
