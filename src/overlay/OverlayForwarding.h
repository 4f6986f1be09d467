// Which mouse input the overlay graphics keep and which goes on to the layer
// under them (the ROIs or the image display), as one pure rule over what the
// overlay knows at the moment of the message.
#pragma once

enum class TOVGMouseMessage
{
    Move,
    Press,
    Release,
    DoubleClick,
};

struct TOVGForwardInput
{
    bool MouseEditing = false;
    int Tool = 0;
    TOVGMouseMessage Message = TOVGMouseMessage::Move;
    bool HasCurrent = false;
    bool CurrentModifying = false;
    bool CurrentSelected = false;
    // The current graphic or its rotation handle is under the point.
    bool CurrentHit = false;
    bool CurrentRotationHandleHit = false;
    bool CurrentRotating = false;
    // A selected graphic, any graphic, is under the point.
    bool SelectedHit = false;
    bool AnyHit = false;
    // The current graphic, its rotation handle, is under the last stored
    // mouse point.
    bool CurrentHitAtLast = false;
    bool RotationHandleHitAtLast = false;
};

enum class TOVGForwardSideEffect
{
    None,
    // Unselect the graphics, show the tool's cursor, repaint.
    Unselect,
    HandCursor,
    RotationCursor,
    ToolCursor,
};

struct TOVGForwardDecision
{
    bool Forward = false;
    TOVGForwardSideEffect Effect = TOVGForwardSideEffect::None;
    friend bool operator==(const TOVGForwardDecision&, const TOVGForwardDecision&) = default;
};

// The nine steps: mouse editing off forwards everything; a drawing tool
// keeps everything; the graphic being edited or hit keeps it; a press on
// empty space unselects and goes on.
TOVGForwardDecision ShouldForwardMouse(const TOVGForwardInput& in);
