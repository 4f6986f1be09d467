#pragma once
// The program's image tool selector: one set of mouse tools that follows
// the active document's display. It holds the mouse tools behind plain
// values, so that code which also sees the shell's tool names can use it.

#include <functional>
#include <memory>

#include "processing/Currency.h"

class TObject;
class TRQImageStubInterface;
class TRQImageToolz;

class TRQImageToolSelector {
public:
    TRQImageToolSelector();
    ~TRQImageToolSelector();
    TRQImageToolSelector(const TRQImageToolSelector&) = delete;
    TRQImageToolSelector& operator=(const TRQImageToolSelector&) = delete;

    // The tool by its number (0 none, 1 pan, 2 zoom, 3 colour pick, 4
    // contrast and brightness, 5 zoom in, 6 zoom out); others are refused.
    void SetActiveTool(int tool);
    int GetActiveTool() const;
    void SetImageDataInterface(TRQImageStubInterface* image);
    TRQImageStubInterface* GetImageDataInterface() const;
    void SetMouseSensitivity(double value);
    double GetMouseSensitivity() const;
    void SetMouseWheelZoom(bool enabled);
    bool GetMouseWheelZoom() const;
    bool SetZoomRate(Currency rate);
    Currency GetZoomRate() const;
    // The cursor number of the chosen tool.
    int GetActiveCursor() const;

    // The mouse tools' events: the cursor of the chosen tool; a zoom-in
    // stopped at its limit (sender: the form of the display, null when none);
    // the parent's client area and the form's minimum size asked for; a long
    // operation starting and ending.
    std::function<void(int cursor)> OnActiveCursorChange;
    std::function<void(TObject* sender)> OnZoomLimitHit;
    std::function<void(int& width, int& height)> OnQueryParentClientArea;
    std::function<void(int& width, int& height)> OnQueryFormMinSize;
    std::function<void()> OnBusyStart;
    std::function<void()> OnBusyEnd;

    TRQImageToolz& Tools() const { return *Impl; }

private:
    std::unique_ptr<TRQImageToolz> Impl;
};
