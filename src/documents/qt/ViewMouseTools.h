#pragma once
// The mouse tools (zoom, pan, colour pick, contrast and brightness) a
// document window runs on one of its displays: they hook the display's mouse
// hooks, follow the window's active tool, and zoom a fitted image by growing
// or shrinking the document sub-window round the display.

#if defined(QL_HAVE_VIEW_QT)

#include <QPointer>
#include <QWidget>

#include <memory>

class IRQCustomImageForm;
class TRQImageStubInterface;
class TRQImageToolz;

class TRQViewMouseTools {
public:
    // display: the widget that shows the image and is its client area; stub:
    // the display's interface, which lives as long as the widget.
    TRQViewMouseTools(QWidget* display, TRQImageStubInterface* stub);
    ~TRQViewMouseTools();
    TRQViewMouseTools(const TRQViewMouseTools&) = delete;
    TRQViewMouseTools& operator=(const TRQViewMouseTools&) = delete;

    // The window's tool by its view tool number; the point, drawing, crop
    // and lens tools leave the mouse to the display (no mouse tool).
    void SetViewTool(int tool);
    TRQImageToolz& Tools() const { return *Impl; }

private:
    QPointer<QWidget> Display;
    std::unique_ptr<TRQImageToolz> Impl;
    // What the zoom tools ask of the window round the display.
    std::unique_ptr<IRQCustomImageForm> Form;
};

#endif
