/*
 * Creates the action objects from the action table and carries their two signals. A setter that
 * really changes a value calls Changed, which reaches OnActionChanged through the owner; Execute
 * reaches OnActionExecute the same way. The container owns the actions, and each keeps a plain
 * pointer back to it.
 */
#include "shell/RQActionContainer.h"

#include "shell/ActionTable.h"

TRQAction::TRQAction(TRQActionContainer* owner, std::string name) : Owner(owner), Name(std::move(name)) {}

void TRQAction::Changed()
{
    if (Owner && Owner->OnActionChanged) {
        Owner->OnActionChanged(this);
    }
}

void TRQAction::SetEnabled(bool value)
{
    // Equal values are dropped, so a listener that sets the same state again causes no further
    // notification.
    if (Enabled != value) {
        Enabled = value;
        Changed();
    }
}

void TRQAction::SetChecked(bool value)
{
    if (Checked != value) {
        Checked = value;
        Changed();
    }
}

void TRQAction::SetVisible(bool value)
{
    if (Visible != value) {
        Visible = value;
        Changed();
    }
}

void TRQAction::SetCaption(const std::string& caption)
{
    if (Caption != caption) {
        Caption = caption;
        Changed();
    }
}

void TRQAction::SetHint(const std::string& hint)
{
    if (Hint != hint) {
        Hint = hint;
        Changed();
    }
}

std::string TRQAction::GetHintPart(bool longPart) const
{
    // Splits at the first bar: "Open|Opens a study" gives "Open" as short and "Opens a study" as
    // long part. A hint without a bar serves as both.
    std::size_t bar = Hint.find('|');
    if (bar == std::string::npos) {
        return Hint;
    }
    return longPart ? Hint.substr(bar + 1) : Hint.substr(0, bar);
}

void TRQAction::Execute()
{
    if (Owner) {
        Owner->ActionExecute(this);
    }
}

TRQActionContainer::TRQActionContainer()
{
    const auto& table = GetActionTable();
    ActionList.reserve(table.size());
    for (const TRQActionInfo& info : table) {
        auto action = std::make_unique<TRQAction>(this, info.Name);
        // The fields are written directly, not through the setters, so building the list sends no
        // change notifications.
        action->Category = info.Category;
        action->Caption = info.Caption;
        action->Hint = info.Hint;
        action->ShortCut = info.ShortCut;
        action->Enabled = info.Enabled;
        action->Checked = info.Checked;
        action->Visible = info.Visible;
        ActionList.push_back(std::move(action));
    }
}

TRQActionContainer::~TRQActionContainer() = default;

TRQAction* TRQActionContainer::GetAction(int index) const
{
    if (index < 0 || index >= GetActionCount()) {
        return nullptr;
    }
    return ActionList[static_cast<std::size_t>(index)].get();
}

TRQAction* TRQActionContainer::FindAction(const std::string& name) const
{
    for (const auto& action : ActionList) {
        if (action->GetName() == name) {
            return action.get();
        }
    }
    return nullptr;
}

void TRQActionContainer::ActionExecute(TRQAction* sender)
{
    if (OnActionExecute) {
        OnActionExecute(sender);
    }
}
