/*
 * Passes the slice model's requests on to the reconstruction viewer. Most calls go straight
 * through with their arguments unchanged. The rest add a small rule: a fallback when there is no
 * viewer, series or graphics interface, a choice between two ways of locking, or a cast to the
 * viewer's own type. The adapter stores no slice data, so each answer reflects the viewer at the
 * moment of the call.
 */
#include "tomo/qt/RecoSliceViewerAdapter.h"

#include "image/ImageSeries.h"
#include "matrix/qt/RecoImageViewer.h"
#include "view/CustomUberInterface.h"

int TRQRecoSliceViewerAdapter::GetSliceCount() const
{
    // With no viewer or no series the count is 0, so a loop over the slices simply does not run.
    if (!Viewer) {
        return 0;
    }
    auto series = Viewer->GetOriginalSeries();
    return series.Get() ? static_cast<int>(series->GetImageCount()) : 0;
}

double TRQRecoSliceViewerAdapter::GetSliceAngle(int index) const { return Viewer->GetSliceAngle(index); }

double TRQRecoSliceViewerAdapter::GetSliceAngleSuggestion(int index) const
{
    return Viewer->GetSliceAngleSuggestion(index);
}

bool TRQRecoSliceViewerAdapter::GetSliceLocked(int index) const { return Viewer->GetSliceLocked(index); }

bool TRQRecoSliceViewerAdapter::GetImageBookmarked(int index) const { return Viewer->GetImageBookmarked(index); }

bool TRQRecoSliceViewerAdapter::GetLastSelectedSliceLocked() const
{
    return Viewer && Viewer->GetLastSelectedSliceLocked();
}

void TRQRecoSliceViewerAdapter::SetLastSelectedSliceLocked(bool locked)
{
    Viewer->SetLastSelectedSliceLocked(locked);
}

void TRQRecoSliceViewerAdapter::LockLastSelectedSlice()
{
    // While the angle is being adjusted, locking applies the adjustment: the
    // slice keeps the angle the track bar shows (the viewer's plain lock
    // cancels the running adjustment first and would drop it).
    IZQMSliceAngleAdjuster* adjuster = Viewer->AngleAdjuster();
    // AngleAdjuster() may give null, and then the plain lock below is used.
    if (adjuster && adjuster->IsAdjusting()) {
        Viewer->ApplyAngleAdjustment();
        return;
    }
    Viewer->LockLastSelectedSlice(true);
}

bool TRQRecoSliceViewerAdapter::EnterAngleAdjustment() { return Viewer->StartAdjustingLastSelectedImageAngle(); }

void TRQRecoSliceViewerAdapter::LeaveAngleAdjustment() { Viewer->EndAngleAdjustment(true); }

bool TRQRecoSliceViewerAdapter::ResetAnglesToZero() { return Viewer->ResetAngleAdjustmentsToZero(); }

bool TRQRecoSliceViewerAdapter::ResetAnglesToSuggestions() { return Viewer->ResetToAngleSuggestions(); }

void TRQRecoSliceViewerAdapter::SetShowCubeView(bool show) { Viewer->SetShowCubeView(show); }

void TRQRecoSliceViewerAdapter::SetSliceSumThickness(int sliceCount) { Viewer->SetSliceSumThickness(sliceCount); }

void TRQRecoSliceViewerAdapter::DeleteGraphics(bool allImages)
{
    // Without a graphics interface there is nothing to delete and the call does nothing.
    if (TRQCustomUberInterface* uber = Viewer->GetUberInterface()) {
        uber->DeleteAllItems(allImages);
    }
}

// Index 0 is a valid selection; a negative index means that none is selected.
bool TRQRecoSliceViewerAdapter::HasSelectedImage() const { return Viewer && Viewer->GetLastSelectedIndex() >= 0; }

void TRQRecoSliceViewerAdapter::SelectFirstVisibleImage()
{
    Viewer->SetLastSelectedImageIndex(Viewer->GetMatPanFirstVisibleImageIndex(), zqmsivNone, -1, false);
}

void TRQRecoSliceViewerAdapter::RequestTool(int tool)
{
    // The number is cast without a range check, so callers must pass a value of TRQActiveTool.
    Viewer->SetActiveTool(static_cast<TRQActiveTool>(tool));
}

TFloatArrayInfo TRQRecoSliceViewerAdapter::GetSliceGeometryInfo() const
{
    return Viewer->GetSliceGeometryInfo();
}

void TRQRecoSliceViewerAdapter::SetMeasurementSlices(const std::vector<int>& slices)
{
    Viewer->UpdateExternalGraphicsLocks(slices);
}
