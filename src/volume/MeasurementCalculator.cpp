#include "volume/MeasurementCalculator.h"

#include <cmath>
#include <exception>

#include "volume/ProcessingErrorLog.h"

namespace {

int Truncate(float value) { return std::isnan(value) ? -1 : static_cast<int>(value); }

// The slice the geometry places the point in: the nearest one (4.7 gives 5).
int NearestSlice(float position)
{
    if (std::isnan(position))
        return -1;
    return position > 0.0f ? static_cast<int>(position + 0.5f) : static_cast<int>(position - 0.5f);
}

TPoint ToPoint(const vec2<float>& v) { return TPoint{Truncate(v.x), Truncate(v.y)}; }

vec2<float> ToVector(TPoint p) { return vec2<float>(static_cast<float>(p.X), static_cast<float>(p.Y)); }

void WriteSlicePos(TZQM3DMeasurementSlicePos& pos, const TZQM3DMeasurementEndResult& end)
{
    pos.SliceIndex = end.slicePosition < 0.0f ? -1 : NearestSlice(end.slicePosition);
    pos.CurrentPos = ToPoint(end.currentPosition);
    pos.InnerLimitPos = ToPoint(end.innerLimit);
    pos.OuterLimitPos = ToPoint(end.outerLimit);
}

void WriteNavPos(TZQM3DMeasurementNavPos& pos, const TZQM3DMeasurementEndResult& end)
{
    pos.Pos = ToPoint(end.navigatorPoint);
    pos.Coord.X = end.point.x;
    pos.Coord.Y = end.point.y;
    pos.Coord.Z = end.point.z;
}

}  // namespace

void TZQM3DMeasurementCalculator::Reconfigure(const std::function<void()>& store)
{
    if (initialized) {
        Finalize();
        store();
        Initialize();
    } else {
        store();
    }
}

void TZQM3DMeasurementCalculator::SetSliceCount(int count)
{
    if (count != sliceCount)
        Reconfigure([&] { sliceCount = count; });
}

void TZQM3DMeasurementCalculator::SetVolumeSize(double size)
{
    if (size != volumeSize)
        Reconfigure([&] { volumeSize = size; });
}

void TZQM3DMeasurementCalculator::SetRayGrid(const CASafePtr<float>& rays)
{
    if (rays.Get() != rayGrid.Get())
        Reconfigure([&] { rayGrid = rays; });
}

void TZQM3DMeasurementCalculator::SetSlicePlanes(const TFloatArrayInfo& planes)
{
    if (planes.Count == slicePlanes.Count) {
        bool equal = true;
        for (int i = 0; i < planes.Count && equal; ++i)
            equal = planes.Data.Get() && slicePlanes.Data.Get() && planes.Data.Get()[i] == slicePlanes.Data.Get()[i];
        if (equal)
            return;
    }
    if (!initialized) {
        slicePlanes = planes;
        return;
    }
    if (planes.Count == slicePlanes.Count && slicePlanes.Data.Get() && planes.Data.Get()) {
        // In place: the geometry objects share this array and see the values at once.
        for (int i = 0; i < planes.Count; ++i)
            slicePlanes.Data.Get()[i] = planes.Data.Get()[i];
        for (auto& item : items)
            item.recalculateStart = item.recalculateEnd = true;
        return;
    }
    Finalize();
    slicePlanes = planes;
    Initialize();
}

TZQMCalculate3DMeasurementLengthPtr TZQM3DMeasurementCalculator::CreateGeometry() const
{
    try {
        return TZQMCalculate3DMeasurementLengthPtr(new ZQMCalculate3DMeasurementLength(
            slicePlanes.Data, slicePlanes.Count, rayGrid, 0.0f, static_cast<float>(sliceCount - 1), sliceCount,
            static_cast<float>(volumeSize)));
    } catch (...) {
        return TZQMCalculate3DMeasurementLengthPtr();
    }
}

void TZQM3DMeasurementCalculator::ReportError(const std::string& message)
{
    TRQError error(message, 2, "TZQM3DMeasurementCalculator", "UpdateResults", "", false);
    ReportOrLog(OnError, this, error);
}

bool TZQM3DMeasurementCalculator::Initialize()
{
    if (initialized)
        return true;
    initialized = true;
    for (auto& item : items) {
        item.geometry = CreateGeometry();
        item.recalculateStart = item.recalculateEnd = true;
        if (!item.geometry.Get())
            initialized = false;
    }
    if (!initialized) {
        for (auto& item : items)
            item.geometry = TZQMCalculate3DMeasurementLengthPtr();
        ReportError("3D measurement initialization failed.");
        return false;
    }
    return true;
}

void TZQM3DMeasurementCalculator::Finalize()
{
    if (!initialized)
        return;
    for (auto& item : items) {
        item.geometry = TZQMCalculate3DMeasurementLengthPtr();
        item.recalculateStart = item.recalculateEnd = true;
    }
    initialized = false;
}

void TZQM3DMeasurementCalculator::Clear()
{
    sliceCount = 256;
    volumeSize = 60.0;
    rayGrid = CASafePtr<float>();
    slicePlanes = TFloatArrayInfo();
    items.clear();
    Finalize();
    initialized = false;
}

bool TZQM3DMeasurementCalculator::UpdateResults(int index)
{
    if (!initialized || index < 0 || index >= GetCount())
        return false;
    TZQM3DMeasureCalcItemInfo& item = items[static_cast<std::size_t>(index)];
    if (!item.recalculateStart && !item.recalculateEnd)
        return true;
    if (!item.geometry.Get())
        return false;
    TZQM3DMeasurementLengthResult result;
    try {
        ZQMCalculate3DMeasurementLength& geometry = *item.geometry;
        const TPoint navigators[2] = {item.startNavigator, item.endNavigator};
        const TPoint picks[2] = {item.startSlice, item.endSlice};
        const bool adjusted[2] = {item.measurement.UserAdjustedStart, item.measurement.UserAdjustedEnd};
        for (int e = 0; e < 2; ++e) {
            // A fresh geometry object places the point on its ray; a point the
            // user adjusted on its slice image is then moved back to the
            // stored pick instead of being lost.
            const bool fresh = !geometry.IsPlaced(e);
            geometry.SetPoint(e, ToVector(navigators[e]), ToVector(picks[e]));
            if (fresh && adjusted[e] && picks[e].X >= 0 && picks[e].Y >= 0)
                geometry.SetPoint(e, ToVector(navigators[e]), ToVector(picks[e]));
        }
        result = geometry.GetResult();
    } catch (...) {
        ReportError("3D measurement calculation failed.");
        return false;
    }
    TZQM3DMeasurement& m = item.measurement;
    m.Length = result.length;
    WriteSlicePos(m.SliceStartPos, result.ends[0]);
    WriteSlicePos(m.SliceEndPos, result.ends[1]);
    WriteNavPos(m.NavStartPos, result.ends[0]);
    WriteNavPos(m.NavEndPos, result.ends[1]);
    if (m.LengthPos.Pos.X == -1 && m.LengthPos.Pos.Y == -1) {
        m.LengthPos.Pos.X = (m.NavStartPos.Pos.X + m.NavEndPos.Pos.X) / 2;
        m.LengthPos.Pos.Y = (m.NavStartPos.Pos.Y + m.NavEndPos.Pos.Y) / 2;
        m.LengthPos.AlignLeft = m.LengthPos.Pos.X < 128;
        m.LengthPos.AlignTop = m.LengthPos.Pos.Y < 128;
    }
    item.startNavigator = m.NavStartPos.Pos;
    item.endNavigator = m.NavEndPos.Pos;
    item.startSlice = m.SliceStartPos.CurrentPos;
    item.endSlice = m.SliceEndPos.CurrentPos;
    item.recalculateStart = item.recalculateEnd = false;
    return true;
}

TZQM3DMeasurement TZQM3DMeasurementCalculator::GetMeasurement(int index)
{
    if (index < 0 || index >= GetCount())
        return TZQM3DMeasurement();
    UpdateResults(index);
    return items[static_cast<std::size_t>(index)].measurement;
}

TZQM3DMeasurementVector TZQM3DMeasurementCalculator::GetMeasurements()
{
    TZQM3DMeasurementVector result;
    for (int i = 0; i < GetCount(); ++i)
        result.push_back(GetMeasurement(i));
    return result;
}

TZQM3DMeasurement TZQM3DMeasurementCalculator::GetActiveMeasurement()
{
    return HasActive() ? GetMeasurement(activeIndex) : TZQM3DMeasurement();
}

void TZQM3DMeasurementCalculator::SetMeasurements(const TZQM3DMeasurementVector& records)
{
    items.clear();
    const bool wasInitialized = initialized;
    Finalize();
    for (const TZQM3DMeasurement& record : records) {
        TZQM3DMeasureCalcItemInfo item;
        item.measurement = record;
        item.startNavigator = record.NavStartPos.Pos;
        item.endNavigator = record.NavEndPos.Pos;
        item.startSlice = record.SliceStartPos.CurrentPos;
        item.endSlice = record.SliceEndPos.CurrentPos;
        item.recalculateStart = item.recalculateEnd = false;
        items.push_back(item);
    }
    if (wasInitialized)
        Initialize();
    if (activeIndex >= 0) {
        activeIndex = -1;
        if (OnChange)
            OnChange(this);
    }
}

void TZQM3DMeasurementCalculator::AddMeasurement(const std::string& guid, TPoint startPos, TPoint endPos)
{
    TZQM3DMeasureCalcItemInfo item;
    item.measurement.Guid = guid;
    item.measurement.Color = defaultColor;
    item.measurement.TextColor = defaultColor;
    item.startNavigator = startPos;
    item.endNavigator = endPos;
    item.recalculateStart = item.recalculateEnd = true;
    if (initialized)
        item.geometry = CreateGeometry();
    items.push_back(item);
}

int TZQM3DMeasurementCalculator::Find(const std::string& guid) const
{
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].measurement.Guid == guid)
            return static_cast<int>(i);
    return -1;
}

bool TZQM3DMeasurementCalculator::SetNavigatorPoints(const std::string& guid, TPoint startPos, TPoint endPos)
{
    const int i = Find(guid);
    if (i < 0)
        return false;
    TZQM3DMeasureCalcItemInfo& item = items[static_cast<std::size_t>(i)];
    if (!(startPos == item.startNavigator)) {
        item.startNavigator = startPos;
        item.recalculateStart = true;
    }
    if (!(endPos == item.endNavigator)) {
        item.endNavigator = endPos;
        item.recalculateEnd = true;
    }
    item.startSlice = item.endSlice = TPoint{-1, -1};
    item.measurement.UserAdjustedStart = item.measurement.UserAdjustedEnd = false;
    return true;
}

bool TZQM3DMeasurementCalculator::SetLengthPos(const std::string& guid, TZQMRectPosMarker pos)
{
    const int i = Find(guid);
    if (i < 0)
        return false;
    TZQM3DMeasurementLengthPos& p = items[static_cast<std::size_t>(i)].measurement.LengthPos;
    p.Pos = TPoint{pos.x, pos.y};
    p.AlignLeft = pos.alignLeft;
    p.AlignTop = pos.alignTop;
    if (p.AlignLeft && p.Pos.X < 0)
        p.Pos.X = 0;
    if (!p.AlignLeft && p.Pos.X > 256)
        p.Pos.X = 256;
    if (p.AlignTop && p.Pos.Y < 0)
        p.Pos.Y = 0;
    if (!p.AlignTop && p.Pos.Y > 256)
        p.Pos.Y = 256;
    return true;
}

bool TZQM3DMeasurementCalculator::SetStartSlicePoint(const std::string& guid, int x, int y)
{
    const int i = Find(guid);
    if (i < 0)
        return false;
    TZQM3DMeasureCalcItemInfo& item = items[static_cast<std::size_t>(i)];
    if (!(TPoint{x, y} == item.startSlice)) {
        item.startSlice = TPoint{x, y};
        item.recalculateStart = true;
    }
    item.measurement.UserAdjustedStart = true;
    return true;
}

bool TZQM3DMeasurementCalculator::SetEndSlicePoint(const std::string& guid, int x, int y)
{
    const int i = Find(guid);
    if (i < 0)
        return false;
    TZQM3DMeasureCalcItemInfo& item = items[static_cast<std::size_t>(i)];
    if (!(TPoint{x, y} == item.endSlice)) {
        item.endSlice = TPoint{x, y};
        item.recalculateEnd = true;
    }
    item.measurement.UserAdjustedEnd = true;
    return true;
}

bool TZQM3DMeasurementCalculator::GetFont(const std::string& guid, TZQM3DMeasurementFont& font)
{
    const int i = Find(guid);
    if (i < 0) {
        font = TZQM3DMeasurementFont();
        return false;
    }
    font = items[static_cast<std::size_t>(i)].measurement.Font;
    return true;
}

bool TZQM3DMeasurementCalculator::SetFont(const std::string& guid, const TZQM3DMeasurementFont& font)
{
    const int i = Find(guid);
    if (i < 0)
        return false;
    items[static_cast<std::size_t>(i)].measurement.Font = font;
    return true;
}

std::string TZQM3DMeasurementCalculator::GetActiveGuid() const
{
    return HasActive() ? items[static_cast<std::size_t>(activeIndex)].measurement.Guid : std::string();
}

void TZQM3DMeasurementCalculator::SetActive(const std::string& guid)
{
    for (auto& item : items)
        item.measurement.Active = false;
    const int index = guid.empty() ? -1 : Find(guid);
    if (index >= 0)
        items[static_cast<std::size_t>(index)].measurement.Active = true;
    if (index != activeIndex) {
        activeIndex = index;
        if (OnChange)
            OnChange(this);
    }
}

TZQMColor TZQM3DMeasurementCalculator::GetColor() const
{
    return HasActive() ? items[static_cast<std::size_t>(activeIndex)].measurement.Color : defaultColor;
}

void TZQM3DMeasurementCalculator::SetColor(TZQMColor color)
{
    if (HasActive()) {
        items[static_cast<std::size_t>(activeIndex)].measurement.Color = color;
        items[static_cast<std::size_t>(activeIndex)].measurement.TextColor = color;
    }
    defaultColor = color;
}

void TZQM3DMeasurementCalculator::DeleteActive()
{
    if (!HasActive())
        return;
    items.erase(items.begin() + activeIndex);
    for (auto& item : items)
        item.measurement.Active = false;
    activeIndex = -1;
    if (OnChange)
        OnChange(this);
}
