#pragma once
// The plain side of the navigator window: its modes, the eight window
// placements (one per kind of content) with their setting keys, the sizing
// constraints of each mode, the angle-curve indicators and the settings
// round trip. The scout component and its window bind these.

#include <array>
#include <string>

#include "settings/SettingSaver.h"
#include "settings/SizeInfo.h"

enum TRQScoutMode : unsigned char
{
    smClear = 0,
    smNavigator = 1,
    smProjection = 2,
    smSlice = 3,
    smStackNavigator = 4,
};

enum TRQSliceScoutToolMode : unsigned char
{
    sstmSelect = 0,
    sstmMeasure = 1,
};

// The window's placements: the empty window, the navigator by image kind
// (0 any other modality, 1 panorama, 2 cephalo, 3 intraoral, 4 photograph),
// projections and slices.
struct TRQScoutPlacements
{
    TRQSizeInfo Empty;
    std::array<TRQSizeInfo, 5> Navigator;
    TRQSizeInfo Projection;
    TRQSizeInfo Slice;

    // Every slot 180 x 180, centred on a screen of the given size.
    static TRQScoutPlacements Centred(int screenWidth, int screenHeight);
    // The slot the mode uses (the navigator slot of the kind in both
    // navigator modes).
    TRQSizeInfo& ForMode(TRQScoutMode mode, int navigatorKind);
    const TRQSizeInfo& ForMode(TRQScoutMode mode, int navigatorKind) const;
    bool operator==(const TRQScoutPlacements&) const = default;
};

TRQSizeInfo CentredScoutPlacement(int screenWidth, int screenHeight);
// Setting key prefixes: "DialogEmpty", "DialogNavigator" (+ "_panorama",
// "_cephalo", "_intra", "_photo" for kinds 1..4), "DialogProjection",
// "DialogSlice".
std::string ScoutNavigatorPrefix(int kind);
// The navigator kind of an image modality: 1..4 stay, anything else 0.
int ScoutNavigatorKind(int modality);

// The display flags the settings keep.
struct TRQScoutFlags
{
    bool ShowSliceMeasurements = true;
    bool ShowSliceBookmarks = true;
    bool ShowSliceLocks = true;
    bool operator==(const TRQScoutFlags&) const = default;
};

// Reads and writes the eight placements and three flags under the path;
// false for an empty path or no saver (nothing touched), or when a read or
// write failed. A slot whose read fails keeps its value.
bool LoadScoutSettings(const TRQSettingSaverPtr& saver, const std::string& path, TRQScoutPlacements& placements,
                       TRQScoutFlags& flags);
bool SaveScoutSettings(const TRQSettingSaverPtr& saver, const std::string& path, const TRQScoutPlacements& placements,
                       const TRQScoutFlags& flags);

// The sizing constraints of the window in a mode.
struct TRQScoutConstraints
{
    int AspectWidth = 100;
    int AspectHeight = 100;
    int MarginLeft = 0, MarginTop = 0, MarginRight = 0, MarginBottom = 0;
    int MinWidth = 0;
    int MinHeight = 0;
    bool KeepAspect = false;
    bool operator==(const TRQScoutConstraints&) const = default;
};

// What each mode's content needs: the navigated image's size, the
// projection scout's picture and status bar height, the slice scout image
// (its width and height; 0 without) and the indicator strip, and whether
// the angle curve (100 pixels) is shown above the slices. While a batch of
// content changes runs (updating), everything is relaxed.
struct TRQScoutContentSizes
{
    int NavigatorWidth = 0, NavigatorHeight = 0;
    int ProjectionWidth = 1, ProjectionHeight = 1, ProjectionStatusHeight = 0;
    int SliceWidth = 0, SliceHeight = 0, SliceStripHeight = 20;
    bool ShowAngleViewer = false;
};
TRQScoutConstraints ScoutConstraints(TRQScoutMode mode, bool updating, const TRQScoutContentSizes& sizes);

// The angle curve's highlight and visible band for n slices.
struct TRQAngleIndicators
{
    double HighLight = 0.5;
    double Begin = 0.0;
    double End = 1.0;
};
TRQAngleIndicators AngleIndicators(int sliceCount, int activeSlice, int firstVisible, int lastVisible);

// The window's placement logic: the slot of the present mode is stored on
// leaving it; an empty window keeps the place of the mode before it; the
// angle curve makes the slice window 100 pixels taller or lower.
class TRQScoutPlacementModel {
public:
    TRQScoutPlacements Placements;
    TRQScoutMode Mode = smClear;
    int NavigatorKind = 0;
    bool ShowAngleViewer = false;

    // The mode changes: the old slot takes the present placement, the empty
    // slot copies the old mode's when the new mode is smClear. Answers the
    // placement to apply.
    TRQSizeInfo ChangeMode(TRQScoutMode mode, const TRQSizeInfo& present);
    // Toggles the curve: in slice mode answers the present placement with
    // its height changed by +-100 (and stores it); otherwise the slice slot's
    // height changes and false is answered (nothing to apply).
    bool ToggleAngleViewer(const TRQSizeInfo& present, TRQSizeInfo& apply);
    TRQSizeInfo& Current() { return Placements.ForMode(Mode, NavigatorKind); }
    // The window was moved or sized (not by the program's own placing): in a
    // navigator mode the slot of the present image type counts as placed by
    // the user for the rest of the run.
    void MarkPlaced();
    // Whether the slot of the present mode is a navigator slot so placed.
    bool CurrentPlaced() const;
    // The image type changes. With the window shown, the slot of a type that
    // has no place of its own yet (not shown in this run, not placed by the
    // user, not stored) takes the present place (the slot's own size kept),
    // so that the window stays where the user put it; a type with a place
    // of its own keeps it.
    void ChangeNavigatorKind(int kind, bool shown, const TRQSizeInfo& present);
    // The navigator shows a picture of the present type: its slot is the
    // type's own place from now on.
    void MarkShown();
    // Whether the type has a place of its own (see ChangeNavigatorKind).
    bool HasOwnPlace(int kind) const;

    std::array<bool, 5> PlacedKinds{};
    std::array<bool, 5> OwnPlaces{};
};
