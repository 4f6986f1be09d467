/*
 * Decides for one mouse message whether the layer below gets it too, by a chain of tests whose
 * order matters, since each relies on the earlier ones not having returned.
 */
#include "overlay/OverlayForwarding.h"

TOVGForwardDecision ShouldForwardMouse(const TOVGForwardInput& in)
{
    using E = TOVGForwardSideEffect;
    if (!in.MouseEditing)
        return {true, E::None};
    if (in.Tool != 0)
        return {false, E::None};
    if (in.HasCurrent) {
        if (in.CurrentModifying)
            return {false, E::None};
        if (in.CurrentSelected && (in.CurrentHit || in.CurrentRotationHandleHit))
            return {false, E::None};
    }
    if (in.SelectedHit)
        return {false, E::None};
    // During a rotation the pointer can be off both the graphic and its handle, so the hit tests
    // above do not catch it.
    if (in.HasCurrent && in.CurrentRotating)
        return {false, E::None};
    if (in.Message != TOVGMouseMessage::Move && in.AnyHit)
        return {false, E::None};
    const bool press = in.Message == TOVGMouseMessage::Press || in.Message == TOVGMouseMessage::DoubleClick;
    // A press on any graphic has returned above, so this one is on empty space.
    if (press && in.HasCurrent)
        return {true, E::Unselect};
    if (in.HasCurrent && in.CurrentSelected) {
        if (in.CurrentHitAtLast)
            return {true, E::HandCursor};
        if (in.RotationHandleHitAtLast)
            return {true, E::RotationCursor};
    }
    return {true, E::ToolCursor};
}
