#pragma once
// The shared action list: every user command is one named action. Menu
// items, toolbar buttons and popup entries are views of these actions and
// every execution goes through the one forwarding handler.

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TRQActionContainer;

class TRQAction {
public:
    TRQAction(TRQActionContainer* owner, std::string name);

    const std::string& GetName() const { return Name; }
    std::string Category;
    std::string Caption;
    std::string Hint;
    std::string ShortCut;
    // Written by the selector bound to the action before it executes.
    int Tag = 0;

    bool GetEnabled() const { return Enabled; }
    bool GetChecked() const { return Checked; }
    bool GetVisible() const { return Visible; }
    void SetEnabled(bool value);
    void SetChecked(bool value);
    void SetVisible(bool value);
    void SetCaption(const std::string& caption);
    void SetHint(const std::string& hint);
    // The short (tool tip) or long (status line) part of the hint.
    std::string GetHintPart(bool longPart) const;

    // Reaches the container's one execute handler, as a click does.
    void Execute();

private:
    void Changed();

    TRQActionContainer* Owner;
    std::string Name;
    bool Enabled = true;
    bool Checked = false;
    bool Visible = true;
    friend class TRQActionContainer;
};

class TRQActionContainer {
public:
    // Builds the 304 actions of the design data in list order.
    TRQActionContainer();
    ~TRQActionContainer();
    TRQActionContainer(const TRQActionContainer&) = delete;
    TRQActionContainer& operator=(const TRQActionContainer&) = delete;

    int GetActionCount() const { return static_cast<int>(ActionList.size()); }
    TRQAction* GetAction(int index) const;
    // First action whose name equals the text exactly; null for none.
    TRQAction* FindAction(const std::string& name) const;

    // The one execute handler of all actions.
    void ActionExecute(TRQAction* sender);

    // Called for every executed action when set.
    std::function<void(TRQAction* action)> OnActionExecute;
    // Called after a state, caption or hint of an action changed (the GUI
    // mirrors it).
    std::function<void(TRQAction* action)> OnActionChanged;

private:
    std::vector<std::unique_ptr<TRQAction>> ActionList;
    friend class TRQAction;
};
