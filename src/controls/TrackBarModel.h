#pragma once
// The track bar's values and geometry: an integer position between a minimum
// and a maximum in steps of the value spacing, where the track, the marker,
// the texts and the tick scale go for a control of a given size, and how
// pointer positions and keys map to values.

#include "settings/ControlTypes.h"

#include <functional>
#include <string>
#include <vector>

enum TRQTrackBarOrientation { rqtbHorizontal = 0, rqtbVertical = 1 };
enum TRQTrackBarStyle { tbsOriginal = 0, tbs3draised = 1, tbs3dsunken = 2 };
enum TRQTrackBarValueStyle { tbvsOriginal = 0, tbvsBothEndsOnTop = 1 };
enum TRQFrameStyle { frsNone = 0, frsRounded = 1, frsRaised = 2 };

struct TRQFrameParams {
    TRect Rect;
    int RingWidth = 0;
    int CornerSize = 0;
};

// Where the parts of the track bar go; texts are placed by their top-left corner.
struct TRQTrackBarLayout {
    bool DrawTrack = true;  // false: a vertical bar in the both-ends style
    TRect Line;
    TRect Marker;
    bool PointedMarker = false;
    int MarkerApexX = 0;  // pointed marker: the apex at (MarkerApexX, Marker.Top - 5)
    TPoint ValueText;
    TPoint CaptionText;
    bool SmallFontLabels = false;  // both-ends style: labels and value in the small font
    TPoint MinText;
    TPoint MaxText;
    std::vector<int> Ticks;  // x of each tick, from y 0 to 10
    int TickLineLeft = 0;
    int TickLineRight = 0;
};

// Widths and heights of texts in the fonts the control draws with.
struct TRQTextMetrics {
    std::function<int(const std::string&)> Width = [](const std::string& t) { return static_cast<int>(t.size()) * 6; };
    int Height = 13;
    std::function<int(const std::string&)> SmallWidth = [](const std::string& t) {
        return static_cast<int>(t.size()) * 4;
    };
    int SmallHeight = 9;
};

class TRQTrackBarModel {
public:
    TRQTrackBarModel();

    int GetValueSpacing() const { return valueSpacing_; }
    void SetValueSpacing(int spacing);
    int GetMinValue() const { return minValue_; }
    void SetMinValue(int value);
    int GetMaxValue() const { return maxValue_; }
    void SetMaxValue(int value);
    int GetPosition() const { return position_; }
    // Snaps and clamps; fires no OnChange.
    void SetPosition(double value);
    int GetValueWidth() const { return valueWidth_; }
    void SetValueWidth(int width);
    int GetCaptionHeight() const { return captionHeight_; }
    void SetCaptionHeight(int height);
    int GetMarkerWidth() const { return markerWidth_; }
    void SetMarkerWidth(int width);
    int GetMarkerHeight() const { return markerHeight_; }
    void SetMarkerHeight(int height);
    int GetLineHeight() const { return lineHeight_; }
    void SetLineHeight(int height);
    int GetPadding() const { return padding_; }
    void SetPadding(int padding);
    double TickMarkFrequency = 0.0;
    TRQTrackBarOrientation Orientation = rqtbHorizontal;
    TRQTrackBarValueStyle ValueStyle = tbvsOriginal;
    bool EnableTrackBar = true;

    // After every change by the pointer or the keys, and after MinValue or
    // MaxValue is set.
    std::function<void()> OnChange;
    // A click or key while EnableTrackBar is false.
    std::function<void()> OnDisabledClick;

    // The value x snapped to the spacing (steps count from 0; a remainder of
    // exactly half a step goes down), then pulled one step inside the range.
    int ValidatePosition(double x) const;
    // The fraction of the range the position stands at.
    float Fraction() const;
    TRQTrackBarLayout Layout(int width, int height, const std::string& caption, const TRQTextMetrics& metrics) const;
    // Tick positions of the both-ends scale: at most one per pixel, one tick
    // when the frequency is about as large as the range.
    std::vector<int> TickPositions(int width) const;
    // Stores the value of a pixel coordinate (x for horizontal bars, y for
    // vertical ones). A zero track length maps every pixel to the minimum.
    void RepositionMarker(int pixel, int width, int height);

    // Pointer input: a press (the caller gives the control the focus), a move
    // with the left button held or not. Both fire OnChange after a move with
    // the left button held.
    void MouseDown(bool leftButton, int x, int y, int width, int height);
    void MouseMove(bool leftButton, int x, int y, int width, int height);
    // Arrow keys: -1 left/down, +1 right/up of the bar's orientation; true when
    // the key was handled. With EnableTrackBar false the key only fires
    // OnDisabledClick.
    enum TKey { keyLeft, keyRight, keyUp, keyDown, keyOther };
    bool KeyDown(TKey key);

private:
    void ClampPosition();
    void Changed() const;

    int valueSpacing_ = 1;
    int minValue_ = 0;
    int maxValue_ = 100;
    int position_ = 50;
    int valueWidth_ = 30;
    int captionHeight_ = 0;
    int markerWidth_ = 8;
    int markerHeight_ = 16;
    int lineHeight_ = 0;
    int padding_ = 6;
};

// A colour (0x00BBGGRR, already resolved to RGB) with 100 taken from each of
// red, green and blue, each clamped at 0.
TColor DarkenTrackBarColor(TColor color);
