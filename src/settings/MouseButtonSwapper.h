#pragma once
// Makes the next mouse click with the primary and secondary buttons swapped:
// after SetSwapped(true) the buttons stay swapped until the first release of
// the left, right or middle button, which swaps them back. The swap holds for
// the program's own windows: a mouse hook of the window system layer swaps
// the buttons of the events it sees and reports every event after passing it
// on. Without a hook nothing can be swapped and the state stays off.

#include <functional>

// The mouse events a hook reports.
enum TRQMouseMessage : unsigned char {
    rqmmMove = 0,
    rqmmWheel,
    rqmmLeftDown,
    rqmmLeftUp,
    rqmmRightDown,
    rqmmRightUp,
    rqmmMiddleDown,
    rqmmMiddleUp
};

class TRQMouseButtonSwapper;

// Watches the program's mouse events while installed and swaps their buttons.
class IRQMouseButtonHook {
public:
    virtual ~IRQMouseButtonHook() = default;
    // False when it cannot be installed.
    virtual bool Install(TRQMouseButtonSwapper& swapper) = 0;
    virtual void Remove() = 0;
};

class TRQMouseButtonSwapper {
public:
    explicit TRQMouseButtonSwapper(IRQMouseButtonHook* hook = nullptr);
    // Ends a swap that is still on.
    ~TRQMouseButtonSwapper();
    TRQMouseButtonSwapper(const TRQMouseButtonSwapper&) = delete;
    TRQMouseButtonSwapper& operator=(const TRQMouseButtonSwapper&) = delete;

    // The hook used by the next swap (not owned; null: none). A swap that is
    // on is ended first.
    void SetHook(IRQMouseButtonHook* hook);
    IRQMouseButtonHook* GetHook() const { return Hook; }

    bool GetSwapped() const { return Swapped; }
    // Switches the swap; OnChange fires after every change that took place.
    void SetSwapped(bool value);

    // Installs the hook and swaps; false when already swapped or the hook
    // cannot be installed.
    bool BeginSwap();
    // Removes the hook and swaps back; false when not swapped.
    bool EndSwap();

    // Called by the hook after it passed an event on: a button release ends
    // the swap; wheel and move events do not.
    void MouseHookProc(TRQMouseMessage message);

    std::function<void(void* sender)> OnChange;

private:
    IRQMouseButtonHook* Hook = nullptr;
    bool Swapped = false;
    bool HookInstalled = false;
};

// The one swapper of the program, made on first use.
TRQMouseButtonSwapper& GetMouseButtonSwapper();
