// The per-slice values of a reconstruction series as its image XMLs hold
// them, under image_processing/reco_slice: angle, angle_locked,
// angle_suggestion, slice_position_suggestion (X, Y, Z) and
// slice_in_acceptable_range; graphics counted from the overlay graphics and
// ROIs.
#pragma once

#include <functional>

#include "coretal/SafePtr.h"
#include "coretal/XmlTreeNode.h"
#include "matrix/SliceAngles.h"

class CImageSeries;

class TZQMSeriesRecoSliceStore : public IZQMRecoSliceStore
{
public:
    // The series is asked for on every call (the viewer may swap it).
    explicit TZQMSeriesRecoSliceStore(std::function<CSafePtr<CImageSeries>()> series) : FSeries(std::move(series)) {}

    int ImageCount() const override;
    void ReadAngleAndLock(int index, double& angle, TVTAngleLockType& lock) const override;
    void ReadAngleSuggestion(int index, double& angle) const override;
    bool ReadSlicePositionSuggestion(int index, TZQMSlicePosition& position) const override;
    bool SliceInAcceptableRange(int index) const override;
    bool GraphicCounts(int index, int& drawings, int& measurements, int& implants, int& markers,
                       int& rois) const override;
    void WriteAngleAndLock(int index, double angle, TVTAngleLockType lock) override;

private:
    CSafePtr<CXmlTreeNode> Info(int index) const;

    std::function<CSafePtr<CImageSeries>()> FSeries;
};
