#pragma once
// The 3D measurements of one reconstruction series with their derived
// values (slice positions and limits, 3D coordinates, length, label place),
// recalculated lazily: setting an input marks the measurement, reading it
// recalculates what is marked through its own geometry object.

#include <functional>
#include <string>
#include <vector>

#include "settings/ControlTypes.h"
#include "metadata/ZQM3DMeasurement.h"
#include "settings/Point.h"
#include "settings/RQError.h"
#include "volume/MeasurementCalculatorGeometry.h"
#include "metadata/SliceScoutInfo.h"

// Where the user put a measurement's length label on the navigator, in
// scout units, and which of its edges that is.
struct TZQMRectPosMarker
{
    int x = -1;
    int y = -1;
    bool alignLeft = true;
    bool alignTop = true;
};

struct TZQM3DMeasureCalcItemInfo
{
    TPoint startNavigator{-1, -1};
    TPoint endNavigator{-1, -1};
    TPoint startSlice{-1, -1};
    TPoint endSlice{-1, -1};
    TZQM3DMeasurement measurement;
    bool recalculateStart = true;
    bool recalculateEnd = true;
    TZQMCalculate3DMeasurementLengthPtr geometry;
};
using TZQM3DMeasureCalcItemInfoVector = std::vector<TZQM3DMeasureCalcItemInfo>;

class TZQM3DMeasurementCalculator
{
public:
    // After a change of the active measurement.
    std::function<void(void* sender)> OnChange;
    // Without a handler the error becomes a silent log record.
    std::function<void(void* sender, TRQError& error)> OnError;

    void SetSliceCount(int count);
    void SetVolumeSize(double size);
    void SetRayGrid(const CASafePtr<float>& rays);
    void SetSlicePlanes(const TFloatArrayInfo& planes);
    int GetSliceCount() const { return sliceCount; }
    double GetVolumeSize() const { return volumeSize; }
    const TFloatArrayInfo& GetSlicePlanes() const { return slicePlanes; }
    bool IsInitialized() const { return initialized; }

    bool Initialize();
    void Finalize();
    void Clear();

    int GetCount() const { return static_cast<int>(items.size()); }
    TZQM3DMeasurement GetMeasurement(int index);
    TZQM3DMeasurementVector GetMeasurements();
    TZQM3DMeasurement GetActiveMeasurement();
    void SetMeasurements(const TZQM3DMeasurementVector& records);
    void AddMeasurement(const std::string& guid, TPoint startPos, TPoint endPos);
    bool SetNavigatorPoints(const std::string& guid, TPoint startPos, TPoint endPos);
    bool SetLengthPos(const std::string& guid, TZQMRectPosMarker pos);
    bool SetStartSlicePoint(const std::string& guid, int x, int y);
    bool SetEndSlicePoint(const std::string& guid, int x, int y);
    bool GetFont(const std::string& guid, TZQM3DMeasurementFont& font);
    bool SetFont(const std::string& guid, const TZQM3DMeasurementFont& font);
    std::string GetActiveGuid() const;
    void SetActive(const std::string& guid);
    TZQMColor GetColor() const;
    void SetColor(TZQMColor color);
    void DeleteActive();
    bool UpdateResults(int index);

private:
    int Find(const std::string& guid) const;
    bool HasActive() const { return activeIndex >= 0 && activeIndex < GetCount(); }
    TZQMCalculate3DMeasurementLengthPtr CreateGeometry() const;
    void Reconfigure(const std::function<void()>& store);
    void ReportError(const std::string& message);

    bool initialized = false;
    int sliceCount = 256;
    double volumeSize = 60.0;
    CASafePtr<float> rayGrid;
    TFloatArrayInfo slicePlanes;
    TZQM3DMeasureCalcItemInfoVector items;
    int activeIndex = -1;
    TZQMColor defaultColor = static_cast<TZQMColor>(clBlue);
};
