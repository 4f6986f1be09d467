/*
 * Holds the one-click button swap as a small state machine around a mouse hook. SetSwapped drives
 * it: BeginSwap installs the hook or EndSwap removes it, and Swapped and OnChange follow after
 * success. The installed hook reports back through MouseHookProc, where a button release switches
 * the swap off.
 */
#include "settings/MouseButtonSwapper.h"

TRQMouseButtonSwapper::TRQMouseButtonSwapper(IRQMouseButtonHook* hook) : Hook(hook) {}

TRQMouseButtonSwapper::~TRQMouseButtonSwapper()
{
    if (Swapped) {
        // Called directly instead of through SetSwapped, so that OnChange does not fire during
        // destruction.
        EndSwap();
        Swapped = false;
    }
}

void TRQMouseButtonSwapper::SetHook(IRQMouseButtonHook* hook)
{
    if (hook == Hook) {
        return;
    }
    // Must come before the assignment, because EndSwap removes the hook that Hook still points to.
    SetSwapped(false);
    Hook = hook;
}

void TRQMouseButtonSwapper::SetSwapped(bool value)
{
    if (value == Swapped) {
        return;
    }
    const bool changed = value ? BeginSwap() : EndSwap();
    if (!changed) {
        return;
    }
    Swapped = value;
    if (OnChange) {
        OnChange(this);
    }
}

bool TRQMouseButtonSwapper::BeginSwap()
{
    if (Swapped || Hook == nullptr) {
        return false;
    }
    if (!Hook->Install(*this)) {
        return false;
    }
    HookInstalled = true;
    return true;
}

bool TRQMouseButtonSwapper::EndSwap()
{
    if (!Swapped) {
        return false;
    }
    if (HookInstalled && Hook != nullptr) {
        HookInstalled = false;
        Hook->Remove();
    }
    return true;
}

void TRQMouseButtonSwapper::MouseHookProc(TRQMouseMessage message)
{
    if (message == rqmmLeftUp || message == rqmmRightUp || message == rqmmMiddleUp) {
        SetSwapped(false);
    }
}

TRQMouseButtonSwapper& GetMouseButtonSwapper()
{
    static TRQMouseButtonSwapper swapper;
    return swapper;
}
