/*
 * Checks a one-shot exchange of the left and right mouse buttons, first against a recording hook
 * and then with the real Qt event filter. SetSwapped(true) asks the hook to install itself, and
 * the state changes when the hook agrees. A button release reported through MouseHookProc then
 * ends the swap, which removes the hook and fires OnChange again. In the Qt tests the filter is
 * that hook, so real widget events drive the same cycle.
 */
#include "settings/MouseButtonSwapper.h"
#include "settings/qt/MouseButtonSwapFilter.h"

#include <gtest/gtest.h>

#include "support/qt/QtTestSupport.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

#include <string>
#include <vector>

namespace {

// Stands in for a real hook: it logs the order of calls and can be told to refuse installation.
class RecordingHook : public IRQMouseButtonHook {
public:
    bool Install(TRQMouseButtonSwapper&) override
    {
        // A refused attempt gets its own text, so a test can tell it from a missing attempt.
        calls.push_back(installable ? "Install" : "Install refused");
        return installable;
    }
    void Remove() override { calls.push_back("Remove"); }
    bool installable = true;
    std::vector<std::string> calls;
};

TEST(MouseButtonSwapper, WithoutAHookTheSwapStaysOff)
{
    TRQMouseButtonSwapper swapper;
    int changes = 0;
    swapper.OnChange = [&](void*) { ++changes; };
    // With no hook to carry it out, the request is dropped and no change is reported.
    swapper.SetSwapped(true);
    EXPECT_FALSE(swapper.GetSwapped());
    EXPECT_EQ(changes, 0);
    // A release while no swap is on must do nothing, and EndSwap then reports false because there
    // is nothing to end.
    swapper.MouseHookProc(rqmmLeftUp);
    EXPECT_FALSE(swapper.EndSwap());
}

TEST(MouseButtonSwapper, ToggledTwiceSwitchesOnAndOffAndTheCheckFollows)
{
    RecordingHook hook;
    TRQMouseButtonSwapper swapper(&hook);
    std::vector<bool> checks;
    swapper.OnChange = [&](void* sender) {
        EXPECT_EQ(sender, &swapper);
        // The state is read inside the callback, so this also proves that it is updated before
        // OnChange fires.
        checks.push_back(swapper.GetSwapped());
    };
    swapper.SetSwapped(!swapper.GetSwapped());
    swapper.SetSwapped(true);  // no change: nothing happens
    swapper.SetSwapped(!swapper.GetSwapped());
    EXPECT_EQ(checks, (std::vector<bool>{true, false}));
    // Three SetSwapped calls give two hook calls, as the repeated true reaches neither the hook
    // nor OnChange.
    EXPECT_EQ(hook.calls, (std::vector<std::string>{"Install", "Remove"}));
}

TEST(MouseButtonSwapper, AHookThatCannotBeInstalledLeavesTheStateAlone)
{
    RecordingHook hook;
    hook.installable = false;
    TRQMouseButtonSwapper swapper(&hook);
    int changes = 0;
    swapper.OnChange = [&](void*) { ++changes; };
    swapper.SetSwapped(true);
    EXPECT_FALSE(swapper.GetSwapped());
    EXPECT_EQ(changes, 0);
    // One refused attempt and no Remove: a hook that was not installed is not taken out either.
    EXPECT_EQ(hook.calls, (std::vector<std::string>{"Install refused"}));
}

TEST(MouseButtonSwapper, AnyButtonReleaseEndsTheSwapButMovesAndWheelsDoNot)
{
    struct Case {
        TRQMouseMessage message;
        bool ends;
    };
    for (const Case& c :
         {Case{rqmmLeftUp, true}, Case{rqmmRightUp, true}, Case{rqmmMiddleUp, true}, Case{rqmmMove, false},
          Case{rqmmWheel, false}, Case{rqmmLeftDown, false}, Case{rqmmRightDown, false}, Case{rqmmMiddleDown, false}}) {
        // A fresh pair for each message, since a release ends the swap and would spoil the next
        // case.
        RecordingHook hook;
        TRQMouseButtonSwapper swapper(&hook);
        swapper.SetSwapped(true);
        swapper.MouseHookProc(c.message);
        EXPECT_EQ(swapper.GetSwapped(), !c.ends) << int(c.message);
        // Two calls mean Install and Remove; one means that the swap is still on after its
        // Install.
        EXPECT_EQ(hook.calls.size(), c.ends ? 2u : 1u) << int(c.message);
    }
}

TEST(MouseButtonSwapper, DestroyingTheSwapperEndsTheSwap)
{
    // Declared outside the block so that it outlives the swapper, whose destructor still calls
    // Remove on it.
    RecordingHook hook;
    {
        TRQMouseButtonSwapper swapper(&hook);
        swapper.SetSwapped(true);
    }
    EXPECT_EQ(hook.calls, (std::vector<std::string>{"Install", "Remove"}));
    // Repeated calls must return the same shared object, not a new one.
    EXPECT_EQ(&GetMouseButtonSwapper(), &GetMouseButtonSwapper());
}

// Records the buttons of the mouse events it receives.
class ClickTarget : public QWidget {
public:
    std::vector<std::string> seen;

protected:
    void mousePressEvent(QMouseEvent* event) override { Record("press", event); }
    void mouseReleaseEvent(QMouseEvent* event) override { Record("release", event); }

private:
    void Record(const char* what, QMouseEvent* event)
    {
        // Whatever is neither left nor right is recorded as middle, which is enough for the three
        // buttons sent here.
        const char* button = event->button() == Qt::LeftButton    ? "left"
                             : event->button() == Qt::RightButton ? "right"
                                                                  : "middle";
        seen.push_back(std::string(what) + " " + button);
        event->accept();
    }
};

void Send(QWidget& target, QEvent::Type type, Qt::MouseButton button)
{
    const QPointF at(5, 5);
    // Qt's button state holds the pressed button during a press, but no longer holds it in the
    // release event.
    QMouseEvent event(type, at, target.mapToGlobal(at), button,
                      type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton, Qt::NoModifier);
    // Delivery is synchronous and passes through installed event filters, so the effects can be
    // checked on return.
    QApplication::sendEvent(&target, &event);
}

TEST(MouseButtonSwapFilter, TheNextClickIsSwappedThenButtonsAreBackToNormal)
{
    // Qt needs an application object before the first widget is made.
    qttest::EnsureQtApplication();
    ClickTarget target;
    target.resize(40, 40);
    // Declared before the swapper, so it is destroyed after it and stays valid while the swapper
    // ends a swap.
    CQtMouseButtonSwapFilter filter;
    TRQMouseButtonSwapper swapper(&filter);
    std::vector<bool> checks;
    swapper.OnChange = [&](void*) { checks.push_back(swapper.GetSwapped()); };

    swapper.SetSwapped(true);
    ASSERT_TRUE(filter.IsInstalled());
    // Sent while the swap is on: had the wheel ended it, the following press would be recorded as
    // left.
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&target, &wheel);
    Send(target, QEvent::MouseButtonPress, Qt::LeftButton);
    EXPECT_TRUE(swapper.GetSwapped());
    // The release that ends the swap must itself still arrive exchanged, or the widget would see a
    // right press without its right release.
    Send(target, QEvent::MouseButtonRelease, Qt::LeftButton);
    EXPECT_FALSE(swapper.GetSwapped());
    EXPECT_FALSE(filter.IsInstalled());
    Send(target, QEvent::MouseButtonPress, Qt::LeftButton);
    Send(target, QEvent::MouseButtonRelease, Qt::LeftButton);
    EXPECT_EQ(target.seen, (std::vector<std::string>{"press right", "release right", "press left", "release left"}));
    EXPECT_EQ(checks, (std::vector<bool>{true, false}));

    // The middle button is not exchanged, yet its release ends the swap.
    target.seen.clear();
    swapper.SetSwapped(true);
    Send(target, QEvent::MouseButtonPress, Qt::RightButton);
    Send(target, QEvent::MouseButtonRelease, Qt::MiddleButton);
    EXPECT_FALSE(swapper.GetSwapped());
    EXPECT_EQ(target.seen, (std::vector<std::string>{"press left", "release middle"}));
}

TEST(MouseButtonSwapFilter, DestroyingTheFilterLeavesNoFilterBehind)
{
    qttest::EnsureQtApplication();
    ClickTarget target;
    // This time the swapper outlives the filter, so the hook is attached later and must be
    // detached before the filter goes.
    TRQMouseButtonSwapper swapper;
    {
        CQtMouseButtonSwapFilter filter;
        swapper.SetHook(&filter);
        swapper.SetSwapped(true);
        EXPECT_TRUE(filter.IsInstalled());
        swapper.SetHook(nullptr);  // ends the swap first
        EXPECT_FALSE(swapper.GetSwapped());
    }
    Send(target, QEvent::MouseButtonPress, Qt::LeftButton);
    EXPECT_EQ(target.seen, (std::vector<std::string>{"press left"}));
}

}  // namespace
