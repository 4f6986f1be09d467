#pragma once
// What the reconstruction window does with the slices' angles, locks,
// slice-sum thickness and cube view: the angle adjustment mode and its
// questions, locking and unlocking the current slice, resetting the angles,
// the thickness classes (with their registry overrides) and the per-slice
// lists the navigator and the status bar read. The window answers the
// viewer port with its reconstruction viewer; tests with a recording fake.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "coretal/SafePtr.h"
#include "coretal/XmlTreeNode.h"
#include "metadata/ImageEnums.h"
#include "metadata/SliceScoutInfo.h"

class IRQOpenGLInfo;

// Slice marker colours (stored colour order 0x00BBGGRR).
constexpr std::int32_t ZQMMarkerBookmarked = 255;
constexpr std::int32_t ZQMMarkerLocked = 0xFF0000;
constexpr std::int32_t ZQMMarkerNone = 0x1FFFFFFF;

// An angle further than this from its suggestion counts as adjusted; the
// angles are decimal texts, so a difference of exactly the tolerance is
// compared with a little room for the binary fractions.
constexpr double ZQMAdjustedAngleTolerance = 0.05;
constexpr double ZQMAngleComparisonRoom = 1e-9;

// The slice thickness a summed slice has when the image carries no voxel size.
constexpr double ZQMDefaultSliceThicknessMm = 0.234;

// What the slice model asks of the reconstruction viewer.
class IRQRecoSliceViewer
{
public:
    virtual ~IRQRecoSliceViewer() = default;
    virtual int GetSliceCount() const = 0;
    virtual double GetSliceAngle(int index) const = 0;
    virtual double GetSliceAngleSuggestion(int index) const = 0;
    virtual bool GetSliceLocked(int index) const = 0;
    virtual bool GetImageBookmarked(int index) const = 0;
    virtual bool GetLastSelectedSliceLocked() const = 0;
    virtual void SetLastSelectedSliceLocked(bool locked) = 0;
    // Locks the last selected slice at its adjusted angle.
    virtual void LockLastSelectedSlice() = 0;
    // true when the viewer accepted the adjustment mode.
    virtual bool EnterAngleAdjustment() = 0;
    // Leaves it and drops the adjustments of unlocked slices.
    virtual void LeaveAngleAdjustment() = 0;
    virtual bool ResetAnglesToZero() = 0;
    virtual bool ResetAnglesToSuggestions() = 0;
    virtual void SetShowCubeView(bool show) = 0;
    virtual void SetSliceSumThickness(int sliceCount) = 0;
    // The overlay graphics of the current image (false) or of all images (true).
    virtual void DeleteGraphics(bool allImages) = 0;
    virtual bool HasSelectedImage() const = 0;
    virtual void SelectFirstVisibleImage() = 0;
    // The pointer tool (0) before angles are adjusted.
    virtual void RequestTool(int tool) = 0;
    // Nine floats per slice (the corners S0, S1, S2 of its plane); count 0
    // when the viewer has placed no slices.
    virtual TFloatArrayInfo GetSliceGeometryInfo() const { return {}; }
    // The slices that carry 3D-measurement end points; the viewer keeps
    // their angles.
    virtual void SetMeasurementSlices(const std::vector<int>& slices) { (void)slices; }
};

// Whether some slice's angle lies more than the tolerance from its suggestion.
bool ZQMAreSliceAnglesAdjusted(const std::vector<double>& angles, const std::vector<double>& suggestions);
// One colour per slice: bookmarked red; locked inner slices blue; else none.
std::vector<std::int32_t> ZQMSliceMarkerColors(const std::vector<bool>& bookmarked, const std::vector<bool>& locked);
// The angle as a decimal text with every significant digit ('.' separator).
std::string ZQMAngleText(double angle);
// Whether the adapter shows 3D textures (false without the information).
bool ZQMHas3DTextures(IRQOpenGLInfo* info);
// The window's filter description: the lines joined with "\r\n".
std::string ZQMRecoFilterDescription(bool anglesAdjusted, TRQSliceSumThickness thickness, bool filtered,
                                     const std::string& filterList);
// The per-frame slice_in_acceptable_range flags (missing or not a number: false).
std::vector<bool> ZQMSliceAcceptedFlags(const std::vector<tXmlTreeNodePtr>& frameXmls);

class TRQRecoSliceModel
{
public:
    IRQRecoSliceViewer* Viewer = nullptr;
    IRQOpenGLInfo* OpenGL = nullptr;

    // ---- What the model reports to its window ----
    std::function<void(int code)> OnStateChanged;
    std::function<void()> OnUpdateEnabledActions;
    std::function<void()> OnUpdateCaption;
    std::function<void()> OnMarkSeriesChanged;
    std::function<void()> OnClearMeasurementSelection;
    std::function<void()> OnUpdateMeasurementSlices;

    // ---- Angles and locks ----
    bool AreSliceAnglesAdjusted() const;
    bool GetAngleAdjustMode() const { return AngleAdjustMode; }
    void SetAngleAdjustMode(bool on);
    bool GetAdjustingLockedSlice() const { return AdjustingLockedSlice; }
    void ViewerStartAdjustingLockedSlice();
    void SelectionChanged();
    bool GetSliceAngleLocked() const;
    void SetSliceAngleLocked(bool locked);
    // 0: every angle zero; 1: every angle its suggestion.
    bool ResetSliceAngles(int kind);

    // ---- Cube view ----
    bool GetCubeViewVisible() const { return CubeView; }
    void SetCubeViewVisible(bool on);

    // ---- Slice-sum thickness ----
    static int SliceCount(TRQSliceSumThickness thickness) { return GetSliceSumThicknessValue(thickness); }
    static TRQSliceSumThickness NearestThickness(int count) { return NearestSliceSumThickness(count); }
    TRQSliceSumThickness GetSliceSumThickness() const { return Thickness; }
    void SetSliceSumThickness(TRQSliceSumThickness thickness);
    int GetSliceSumCount() const { return SliceSumCount; }
    void SetSliceSumCount(int count) { SetSliceSumThickness(NearestThickness(count)); }
    // The summed slices' count times the first image's voxel depth (0.234 mm
    // per slice without a voxel size).
    double GetSliceSumThicknessMm(const tXmlTreeNodePtr& firstImageXml) const;
    // At opening: the thickness the source series XML names (the nearest
    // class), else the default; a count that changes is written back to both
    // series XMLs.
    void InitSliceSumThickness(const tXmlTreeNodePtr& sourceXml, const tXmlTreeNodePtr& viewXml,
                               TRQSliceSumThickness defaultThickness);

    // ---- Per-slice lists ----
    std::vector<bool> GetSliceLockedFlags() const;
    std::vector<std::int32_t> GetSliceMarkerColors() const;
    bool GetSliceAngleTexts(std::vector<std::string>* angles, std::vector<std::string>* suggestions) const;

    // Mode and cube view off, as a new window starts.
    void ResetContents();

private:
    void Changed(std::initializer_list<int> codes);
    static bool Confirm(const std::string& text);
    static void Warn(const std::string& text);

    bool AngleAdjustMode = false;
    bool AdjustingLockedSlice = false;
    bool CubeView = false;
    TRQSliceSumThickness Thickness = sstMinimum;
    int SliceSumCount = 1;
};
