/*
 * Keeps shared application state; the flag and tool setters store a new value before calling their
 * listener, and repeating the current value calls nothing.
 */
#include "shell/RQState.h"

TRQState::TRQState() = default;
TRQState::~TRQState() = default;

bool TRQState::GetFlag(int position) const
{
    // The range test comes first because bitset::test throws past the end; positions -1 and 48
    // read as false.
    return position >= 0 && position < kFlagCount && Flags.test(static_cast<std::size_t>(position));
}

void TRQState::Changed()
{
    if (OnChange) {
        OnChange(this);
    }
}

void TRQState::SetField(bool& field, bool value)
{
    if (field == value) {
        return;
    }
    field = value;
    Changed();
}

void TRQState::SetFlag(int position, bool value)
{
    if (GetFlag(position) == value) {
        return;
    }
    Flags.set(static_cast<std::size_t>(position), value);
    Changed();
}

void TRQState::SetActiveTool(TRQActiveTool tool)
{
    if (tool == ActiveTool) {
        return;
    }
    // Saved before the overwrite, since the listener already finds the new tool in the sender.
    TRQActiveTool previous = ActiveTool;
    ActiveTool = tool;
    if (OnActiveToolChange) {
        OnActiveToolChange(this, previous);
    }
}

void TRQState::ChildShown()
{
    ++OpenChildCount;
    if (OpenChildCount == 1) {
        Changed();
    }
}

void TRQState::ChildClosed()
{
    // An unmatched close is ignored; at -1 the next show would only reach 0 and go unannounced.
    if (OpenChildCount <= 0) {
        return;
    }
    --OpenChildCount;
    if (OpenChildCount == 0) {
        Changed();
    }
}

bool TRQState::IsCapturing() const
{
    if (GetFlag(12) || GetFlag(13) || GetFlag(38)) {
        return true;
    }
    for (int p = 16; p <= 36; ++p) {
        if (GetFlag(p)) {
            return true;
        }
    }
    return false;
}

// IsCapturing tests these positions too, so true here implies true there.
bool TRQState::IsDeviceCapturing() const
{
    for (int p : {16, 30, 31, 32, 33, 34, 35, 38}) {
        if (GetFlag(p)) {
            return true;
        }
    }
    return false;
}

IRQGuardedForm* TRQState::GetActiveFmsForm() const
{
    // The raw pointer outlives its form, so the token decides; an empty token also counts as
    // expired.
    return ActiveFmsLife.expired() ? nullptr : ActiveFmsForm;
}

void TRQState::SetActiveFmsForm(IRQGuardedForm* form)
{
    ActiveFmsForm = form;
    ActiveFmsLife = form ? form->GetLifeToken() : std::weak_ptr<int>();
}
