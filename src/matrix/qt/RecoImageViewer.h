// The slice matrix viewer of a reconstruction series. Every slice has an
// angle and a lock state; the slice-angle adjuster (a panel covering the
// viewer) tilts the active slice and delivers the angle-adjusted slices that
// the cells show. The viewer runs in filter-on-the-fly mode: the cells fetch
// their slices from the adjuster and filter them as they are shown.
#pragma once

#include <QPointer>

#include <functional>
#include <memory>

#include "matrix/RecoSliceStore.h"
#include "matrix/SliceAngles.h"
#include "matrix/qt/MatrixImageViewer.h"
#include "volume/SliceAngleAdjusterPort.h"
#include "metadata/SliceScoutInfo.h"

// The adjuster as its creator hands it out: the port and the widget it is.
// The viewer becomes the widget's parent and deletes it with itself; the
// widget owns the port (usually it is the same object).
struct TZQMSliceAngleAdjusterHandle
{
    IZQMSliceAngleAdjuster* Adjuster = nullptr;
    QWidget* Widget = nullptr;
};
using TZQMSliceAngleAdjusterCreator = std::function<TZQMSliceAngleAdjusterHandle(QWidget* parent)>;

// The program's adjuster creator; without one the viewer shows the stored
// slices and offers no angle adjustment.
void ZQMSetSliceAngleAdjusterCreator(TZQMSliceAngleAdjusterCreator creator);
const TZQMSliceAngleAdjusterCreator& ZQMSliceAngleAdjusterCreator();

class TZQMRecoImageViewer : public TZQMMatrixImageViewer
{
    Q_OBJECT
public:
    explicit TZQMRecoImageViewer(QWidget* parent = nullptr);
    ~TZQMRecoImageViewer() override;

    // ---- Events ----
    std::function<void(TRQError& error)> OnError;
    std::function<void()> OnSliceAngleChange;
    std::function<void()> OnStartAdjustingLockedSlice;
    // Whether the slice (series index) holds graphics kept outside its XML.
    std::function<void(int sliceIndex, bool& has)> OnQueryHasExternalOVGs;

    // ---- Series and adjuster ----
    bool SetSeries(TSeriesPtr series) override;
    IZQMSliceAngleAdjuster* AngleAdjuster() const { return FAngleAdjuster; }
    QWidget* AngleAdjusterWidget() const { return FAdjusterWidget; }
    // A creator for this viewer only (tests); else the program's.
    TZQMSliceAngleAdjusterCreator AdjusterCreator;
    TSeriesPtr FetchPreFilterProcessedSlices(TSeriesPtr series, int index) override;
    // The adjusted slices of the visible page, or of one index.
    virtual TSeriesPtr FetchAngleAdjustedSlices(int index, bool visibleRange);
    void UpdateAngleAdjusterRange(int activeIndex, int firstIndex, int lastIndex);
    // The plane of every slice as the adjuster last placed it: nine floats
    // per slice (corners S0, S1, S2 in volume coordinates), count slice
    // count x 9; count 0 before the adjuster placed any or without one.
    // When a fetch places the slices elsewhere than before (the first
    // placement included), OnSliceAngleChange fires once the fetch is over.
    TFloatArrayInfo GetSliceGeometryInfo() const;
    void RelayoutAngleAdjuster();
    int GetAngleAdjusterRelativeCellPos() const;

    // ---- Display ----
    bool GetAutoAdjustTrackBarPos() const { return FAutoAdjustTrackBarPos; }
    void SetAutoAdjustTrackBarPos(bool value) { FAutoAdjustTrackBarPos = value; }
    int GetSliceSumThickness() const { return FSliceSumThickness; }
    void SetSliceSumThickness(int value);
    bool GetShowCubeView() const { return FShowCubeView; }
    void SetShowCubeView(bool value);
    double GetMinRotateAngle() const { return FAngles.MinRotateAngle; }
    void SetMinRotateAngle(double value) { FAngles.MinRotateAngle = value; }
    double GetMaxRotateAngle() const { return FAngles.MaxRotateAngle; }
    void SetMaxRotateAngle(double value) { FAngles.MaxRotateAngle = value; }
    void ParentActivityChanged(bool active);

    // ---- Angles and locks ----
    TZQMSliceAngles& SliceAngles() { return FAngles; }
    double GetSliceAngle(int index) const { return FAngles.GetSliceAngle(index); }
    double GetSliceAngleSuggestion(int index) const { return FAngles.GetSliceAngleSuggestion(index); }
    bool GetSliceLocked(int index) const { return FAngles.GetSliceLocked(index); }
    bool GetIsAngleAdjustmentAllowed() const { return FAngles.GetIsAngleAdjustmentAllowed(); }
    bool GetLastSelectedSliceLocked() const { return FAngles.GetLastSelectedSliceLocked(); }
    void SetLastSelectedSliceLocked(bool value) { FAngles.SetLastSelectedSliceLocked(value); }
    virtual void LockLastSelectedSlice(bool keepAngle) { FAngles.LockLastSelectedSlice(keepAngle); }
    virtual void UpdateExternalGraphicsLocks(const std::vector<int>& sliceIndices)
    {
        FAngles.UpdateExternalGraphicsLocks(sliceIndices);
    }
    bool ResetToAngleSuggestions() { return FAngles.ResetToAngleSuggestions(); }
    bool ResetAngleAdjustmentsToZero() { return FAngles.ResetAngleAdjustmentsToZero(); }
    bool StartAdjustingLastSelectedImageAngle() { return FAngles.StartAdjustingLastSelectedImageAngle(); }
    void EndAngleAdjustment(bool cancel) { FAngles.EndAngleAdjustment(cancel); }
    void ApplyAngleAdjustment() { FAngles.ApplyAngleAdjustment(); }

    // ---- Overrides ----
    void SetFitToView(bool fit) override;
    void SetMode(TZQMImageViewerMode mode) override;
    void SetMatrixSize(int columns, int rows) override;
    void ForceMatrixSize(int columns, int rows) override;
    void SetLastSelectedImageIndex(int index, TZQMScrollIntoViewMode mode, int firstIndex, bool force) override;
    void WriteImageSpecificParametersToXml(const CSafePtr<CXmlTreeNode>& xml, int index) override;
    bool UndoPreviousFilterIfAny() override;
    void UpdateLuts() override;
    bool DeleteSelectedItem(bool silent) override;
    bool DeleteAllItems(bool silent) override;
    void HandleErrorMessage(TRQError& error) override;
    // The stand-in overlays stay as they are in this viewer.
    void SetAllInfoOverlaysVisibility(bool) override {}

protected:
    void resizeEvent(QResizeEvent* event) override;
    void SetAllUberImagesVisibility(bool visible) override;
    void MatrixVisibleCellsChange(int first, int last) override;
    void MatrixVisibleCellResize(int index, const QRect& rect) override;
    void UberImageMouseDown(TRQUberImage* view, TMouseButton button, TShiftState shift, bool& carryOn) override;
    TRQIconList TopLeftIcons(int seriesIndex, bool bookmarked) const override;

private:
    void CreateAngleAdjuster();
    void RecoError(const std::string& message, const std::string& function, const std::string& details);
    void ReportGeometryIfMoved();
    bool AfterDelete(bool deleted);

    TZQMSeriesRecoSliceStore FStore;
    TZQMSliceAngles FAngles;
    IZQMSliceAngleAdjuster* FAngleAdjuster = nullptr;
    QPointer<QWidget> FAdjusterWidget;
    bool FAutoAdjustTrackBarPos = true;
    int FSliceSumThickness = 1;
    bool FShowCubeView = false;
    CASafePtr<float> FWorkBuffer1;
    CASafePtr<float> FWorkBuffer2;
    // The slices whose planes FWorkBuffer2 holds (nine floats each).
    int FWorkBuffer2Slices = 0;
    // The slice planes last reported through OnSliceAngleChange.
    std::vector<float> FReportedGeometry;
    bool FGeometryReportPending = false;
    TRQIconList FLockImages;
    TRQIconList FBookmarkAndLockImages;
};
