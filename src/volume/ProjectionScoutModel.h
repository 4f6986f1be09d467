#pragma once
// The projection scout of a tomography projection series: the jaw area's
// picture fitted into the view, the projection positions as lamps on an arc
// around the area, the beam from the active lamp across the rotation centre
// to a bar on the far side, and the status text. This model holds the state
// and answers the geometry and the mouse; the widget draws what it answers.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "settings/ControlTypes.h"
#include "settings/Point.h"

// How a jaw area's picture is fitted to the view; `Fitted` false: the
// picture fills the view (unknown area and values outside 1..12).
struct TProjectionAreaFit
{
    bool Fitted = false;
    float Scale = 1.0f;
    float XOffset = 0.0f;
    float YOffset = 0.0f;
};

TProjectionAreaFit ProjectionAreaFit(int area);
// The picture of an area ("ID_666" for 0 and any value outside 1..12).
std::string ProjectionAreaPicture(int area);
// Areas 1, 2, 3, 7, 8, 9 and 13 lie on the left side.
bool IsLeftSideProjectionArea(int area);

// Colour distance: the sum of the absolute channel differences (0..765).
int ColorDistance(std::uint32_t a, std::uint32_t b);
// Fills the run of pixels connected to (x, y) that equal `oldColour` or lie
// within `tolerance` of it with `newColour` (pixels 0x00RRGGBB, alpha
// ignored; stride in pixels). A scanline fill with an explicit stack. Does
// nothing when the new colour itself matches. Answers the pixels filled.
int FloodFillColor(std::uint32_t* pixels, int width, int height, int stride, int x, int y, int tolerance,
                   std::uint32_t newColour, std::uint32_t oldColour);

class TProjectionScoutModel {
public:
    // Lamp pictures by state.
    enum TLamp { lampGreen = 101, lampYellow = 102, lampRed = 103 };

    // Fired whenever the active projection changes.
    std::function<void()> OnActiveIndexChange;

    // An area outside 0..12 becomes 0; relayouts at the present client size.
    void SetViewArea(int area);
    int GetViewArea() const { return Area; }
    // Ignored below 2.
    bool SetImageCount(int count);
    int GetImageCount() const { return ImageCount; }
    // Ignored when equal, below -1 or not below the count; fires the event.
    bool SetActiveIndex(int index);
    int GetActiveIndex() const { return ActiveIndex; }
    // Ignored unless above 0.
    bool SetProjectionAngle(float degrees);
    float GetProjectionAngle() const { return ProjectionAngle; }
    void SetProjectionStates(std::vector<int> states) { States = std::move(states); }
    const std::vector<int>& GetProjectionStates() const { return States; }

    // The client size without the status bar; recomputes the view and lamps.
    void SetClientSize(int width, int height);
    void SetLampSize(int width, int height);

    // The view rectangle of the picture.
    int ViewLeft() const { return viewLeft_; }
    int ViewTop() const { return viewTop_; }
    int ViewWidth() const { return viewWidth_; }
    int ViewHeight() const { return viewHeight_; }
    const std::vector<TRect>& LampRects() const { return lamps_; }

    // Rotation centre, arc radius and the angle (radians, 0 to the right,
    // positive downward) of projection k.
    TPoint Centre() const;
    double Radius() const;
    double Span() const;
    double AngleOf(int k) const;
    TLamp LampOf(int k) const;

    // The beam of the active projection: the bar's ends, and the lamp centre
    // the dotted lines start at (hasLamp false without its rectangle). False
    // without an active projection.
    bool Beam(TPoint& q1, TPoint& q2, TPoint& lampCentre, bool& hasLamp) const;
    // Half the side of the square around the centre.
    int SquareHalfSide() const;
    // The axis line's ends.
    void Axis(TPoint& from, TPoint& to) const;

    // The status text (translate: the translator's lookup); the area's text
    // with the active image and its angle, or "Invalid projection area".
    // Answers false when the text stays as it was (one projection).
    bool StatusText(const std::function<std::string(const std::string&)>& translate, std::string& text) const;

    // The left button pressed or moved (held) at a client point.
    void MousePress(int x, int y);
    void MouseMove(int x, int y);

private:
    void UpdateViewArea();
    void LayoutProjections();

    int ImageCount = 3;
    int ActiveIndex = -1;
    int Area = 0;
    float ProjectionAngle = 30.0f;
    std::vector<int> States;
    int clientWidth_ = 0;
    int clientHeight_ = 0;
    int viewLeft_ = 0;
    int viewTop_ = 0;
    int viewWidth_ = 0;
    int viewHeight_ = 0;
    int lampWidth_ = 14;
    int lampHeight_ = 14;
    std::vector<TRect> lamps_;
};
