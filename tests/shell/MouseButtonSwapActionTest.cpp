/*
 * Sends the swap action through a TRQActionHandler and watches its effect on the swapper returned
 * by GetMouseButtonSwapper. The recording hook logs installs and removals, while OnChange samples
 * the state at each change.
 */
#include "shell/RQActionHandler.h"

#include "settings/MouseButtonSwapper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class RecordingHook : public IRQMouseButtonHook {
public:
    bool Install(TRQMouseButtonSwapper&) override
    {
        calls.push_back("Install");
        return true;
    }
    void Remove() override { calls.push_back("Remove"); }
    std::vector<std::string> calls;
};

TEST(MouseButtonSwapAction, TheActionTogglesTheProgramsSwapper)
{
    TRQShellComponents components;
    TRQActionContainer actions;
    TRQActionHandler handler(components);
    TRQMouseButtonSwapper& swapper = GetMouseButtonSwapper();

    // Without a hook the swap cannot be switched on.
    handler.HandleAction(actions.FindAction("ActionMouseButtonSwap"));
    EXPECT_FALSE(swapper.GetSwapped());

    RecordingHook hook;
    swapper.SetHook(&hook);
    std::vector<bool> checks;
    swapper.OnChange = [&](void*) { checks.push_back(swapper.GetSwapped()); };
    handler.HandleAction(actions.FindAction("ActionMouseButtonSwap"));
    EXPECT_TRUE(swapper.GetSwapped());
    handler.HandleAction(actions.FindAction("ActionMouseButtonSwap"));
    EXPECT_FALSE(swapper.GetSwapped());
    // The callback already reads the new state when it runs: true after the first action, false
    // after the second.
    EXPECT_EQ(checks, (std::vector<bool>{true, false}));
    EXPECT_EQ(hook.calls, (std::vector<std::string>{"Install", "Remove"}));
    // The swapper does not belong to the test, while the callback and the hook refer to its
    // locals, so both are detached before those go out of scope.
    swapper.OnChange = nullptr;
    swapper.SetHook(nullptr);
}

}  // namespace
