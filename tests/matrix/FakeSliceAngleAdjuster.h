// A recording stand-in for the slice-angle adjuster: every call in order,
// linear interpolation between locked slices, and adjusted slices that are
// copies of the stored ones.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "image/Guid.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "volume/SliceAngleAdjusterPort.h"

// Records every call in order; interpolates linearly between locked slices
// as the real adjuster's 3D panel does.
class FakeAdjuster : public IZQMSliceAngleAdjuster
{
public:
    std::vector<std::string> Calls;
    std::vector<TVTAngleLockType> Locks;
    std::vector<double> Angles;
    bool Adjusting = false;
    int Index = 0;
    double TrackBar = 0.0;
    bool FailInterpolation = false;
    bool FailAdjusted = false;
    bool Cube = false;
    int CellCount = -1;
    CSafePtr<CImageSeries> Series;
    int ExtraInterpolated = 0;
    TZQMSlicePosition FirstPosition;
    // Calls of SetLocksAndAngles whose vectors did not match the slices the
    // adjuster held (the real one refuses them with an internal error).
    int CountMismatches = 0;

    void SetEvents(const TZQMSliceAngleAdjusterEvents&) override {}
    bool IsAdjusting() const override { return Adjusting; }
    int AdjustedCellPos() const override { return 0; }
    void SetSeries(CSafePtr<CImageSeries> series) override
    {
        Calls.push_back("SetSeries");
        Series = series;
    }
    bool SetLocksAndAngles(std::vector<TVTAngleLockType>& locks, std::vector<double>& angles, bool interpolate,
                           TZQMSlicePosition first) override
    {
        Calls.push_back(std::string("SetLocksAndAngles") + (interpolate ? "(i)" : ""));
        const std::size_t slices = Series.Get() ? Series->GetImageCount() : 0;
        if (locks.size() != angles.size() || locks.size() != slices)
            ++CountMismatches;
        Locks = locks;
        Angles = angles;
        FirstPosition = first;
        return true;
    }
    void SetIndex(int index) override
    {
        Calls.push_back("SetIndex " + std::to_string(index));
        Index = index;
    }
    int GetIndex() const override { return Index; }
    void UpdateRelativeCellPos() override {}
    void SetFirstVisibleIndex(int) override {}
    void SetLastVisibleIndex(int) override {}
    void SetCellCount(int count) override
    {
        Calls.push_back("SetCellCount " + std::to_string(count));
        CellCount = count;
    }
    void SetCellBounds(int, TRect) override {}
    void StartAdjusting(bool record) override
    {
        Calls.push_back(std::string("StartAdjusting ") + (record ? "1" : "0"));
        Adjusting = true;
    }
    void StopAdjusting() override
    {
        Calls.push_back("StopAdjusting");
        Adjusting = false;
    }
    double GetAngle() const override { return TrackBar; }
    void SetMinAngle(int d) override { Calls.push_back("SetMinAngle " + std::to_string(d)); }
    void SetMaxAngle(int d) override { Calls.push_back("SetMaxAngle " + std::to_string(d)); }
    void LockCurrentSlice(bool lock) override { Calls.push_back(std::string("LockCurrentSlice ") + (lock ? "1" : "0")); }
    bool GetInterpolatedAngles(std::vector<double>& out) override
    {
        Calls.push_back("GetInterpolatedAngles");
        if (FailInterpolation)
            return false;
        out = Angles;
        int prev = -1;
        for (int i = 0; i < int(Locks.size()); ++i)
        {
            if (Locks[std::size_t(i)] == 0)
                continue;
            if (prev >= 0)
                for (int k = prev + 1; k < i; ++k)
                    out[std::size_t(k)] = Angles[std::size_t(prev)] +
                                          (Angles[std::size_t(i)] - Angles[std::size_t(prev)]) * (k - prev) / (i - prev);
            prev = i;
        }
        out.resize(out.size() + std::size_t(ExtraInterpolated), 0.0);
        return true;
    }
    // One image per slice of the series: a copy of each requested slice with
    // every pixel raised by the angle (as a stand-in for the resliced plane),
    // 0 x 0 images for the others.
    // The corners of every slice go into a new array on every call, as the
    // 3D panel's do: slice s is the plane z = s + Angles[s] / 10 spanning
    // the volume's x and y (n x n for n slices).
    bool GetAdjustedSeries(CSafePtr<CImageSeries>& result, CASafePtr<float>& corners, int thickness,
                           std::vector<int> indices, CASafePtr<float>&) override
    {
        const int n = Series.IsValid() ? int(Series->GetImageCount()) : 0;
        corners = CASafePtr<float>(std::size_t(n) * 9);
        for (int s = 0; s < n; ++s)
        {
            const float z = float(s) + (s < int(Angles.size()) ? float(Angles[std::size_t(s)]) / 10.0f : 0.0f);
            const float plane[9] = {0, 0, z, float(n), 0, z, 0, float(n), z};
            std::copy(plane, plane + 9, corners.Get() + s * 9);
        }
        std::string list;
        for (int i : indices)
            list += " " + std::to_string(i);
        Calls.push_back("GetAdjustedSeries " + std::to_string(thickness) + ":" + list);
        if (FailAdjusted || !Series.IsValid())
            return false;
        result = CSafePtr<CImageSeries>(new CImageSeries(CGuid(0)));
        for (unsigned i = 0; i < Series->GetImageCount(); ++i)
        {
            const bool wanted = std::find(indices.begin(), indices.end(), int(i)) != indices.end();
            CSafePtr<CImage> slice = wanted ? Series->GetImage(i)->Clone() : CSafePtr<CImage>(new CImage(0, 0, 8, 1, 0));
            result->AddImage(slice);
        }
        return true;
    }
    void SetShowCubeView(bool) override {}
    bool GetCubeViewActive() const override { return Cube; }
    void SetSliceSumThickness(int) override {}
    void LayoutTrackBar() override {}
    void ShowFloatWindow() override {}
    void HideFloatWindow() override {}
    void UpdateLuts() override {}
    void SetFitToView(bool) override {}
    void SetPanX(int) override {}
    void SetPanY(int) override {}
    void SetZoom(Currency) override {}
};

