/*
 * Declares the adapter through which the slice model reaches the viewer using only the
 * IRQRecoSliceViewer interface. The viewer type is just forward declared, so including this header
 * does not pull in the viewer's own.
 */
#pragma once
// The reconstruction viewer as the slice model of the reconstruction window
// sees it.

#include "tomo/RecoSliceModel.h"

class TZQMRecoImageViewer;

class TRQRecoSliceViewerAdapter : public IRQRecoSliceViewer
{
public:
    explicit TRQRecoSliceViewerAdapter(TZQMRecoImageViewer* viewer) : Viewer(viewer) {}

    int GetSliceCount() const override;
    double GetSliceAngle(int index) const override;
    double GetSliceAngleSuggestion(int index) const override;
    bool GetSliceLocked(int index) const override;
    bool GetImageBookmarked(int index) const override;
    bool GetLastSelectedSliceLocked() const override;
    void SetLastSelectedSliceLocked(bool locked) override;
    void LockLastSelectedSlice() override;
    bool EnterAngleAdjustment() override;
    void LeaveAngleAdjustment() override;
    bool ResetAnglesToZero() override;
    bool ResetAnglesToSuggestions() override;
    void SetShowCubeView(bool show) override;
    void SetSliceSumThickness(int sliceCount) override;
    void DeleteGraphics(bool allImages) override;
    bool HasSelectedImage() const override;
    void SelectFirstVisibleImage() override;
    void RequestTool(int tool) override;
    TFloatArrayInfo GetSliceGeometryInfo() const override;
    void SetMeasurementSlices(const std::vector<int>& slices) override;

private:
    // Not owned: the adapter has no destructor that deletes it, so the viewer must outlive the
    // adapter. Only GetSliceCount, GetLastSelectedSliceLocked and HasSelectedImage accept null;
    // the other methods need a viewer.
    TZQMRecoImageViewer* Viewer;
};
