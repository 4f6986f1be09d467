// Window-less controls: plain objects with bounds, mouse handlers and a paint
// into one 32-bit pixel buffer shared by every control of a host window. The
// host (a plain surface here, wrapped by one widget of the GUI layer) keeps the
// controls in z-order, routes mouse input to the topmost one and paints dirty
// rectangles. TRQMovableGraphicCtrl lets the user move and resize a control
// with the left mouse button.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "settings/ControlTypes.h"

// Root of the objects that events name as their sender.
class TObject
{
public:
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;

// A 32-bit top-down pixel buffer, each pixel 0xFFRRGGBB, rows without padding.
class TRQPixelBuffer
{
public:
    TRQPixelBuffer() = default;
    // Every pixel 0.
    TRQPixelBuffer(int width, int height)
    {
        Resize(width, height);
        Fill(0);
    }
    // Resizes; the content is undefined afterwards (the room a larger size
    // takes is not cleared: a window's surface is painted whole after each
    // resize). Negative sizes count as 0.
    void Resize(int width, int height);
    int Width() const { return width_; }
    int Height() const { return height_; }
    std::uint32_t* Bits() { return pixels_.data(); }
    const std::uint32_t* Bits() const { return pixels_.data(); }
    std::uint32_t* Row(int y) { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
    const std::uint32_t* Row(int y) const { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
    std::uint32_t Pixel(int x, int y) const { return Row(y)[x]; }
    void Fill(std::uint32_t argb);

private:
    int width_ = 0;
    int height_ = 0;
    // Elements made without a value: growing the buffer leaves them as the
    // allocator gives them.
    template <class T>
    struct TUnclearedAllocator : std::allocator<T> {
        template <class U>
        struct rebind {
            using other = TUnclearedAllocator<U>;
        };
        TUnclearedAllocator() = default;
        template <class U>
        TUnclearedAllocator(const TUnclearedAllocator<U>&) noexcept
        {
        }
        template <class U>
        void construct(U* p) noexcept
        {
            ::new (static_cast<void*>(p)) U;
        }
        template <class U, class... A>
        void construct(U* p, A&&... a)
        {
            ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
        }
    };
    std::vector<std::uint32_t, TUnclearedAllocator<std::uint32_t>> pixels_;
};

// Painting of one control: the host's buffer, the control's origin in it and
// the clip (in buffer coordinates) that the control may write. Drawing
// functions take control coordinates and clip.
class TRQCanvas
{
public:
    TRQCanvas(TRQPixelBuffer& buffer, int originX, int originY, const TRect& clip);
    TRQPixelBuffer& Buffer() { return buffer_; }
    int OriginX() const { return originX_; }
    int OriginY() const { return originY_; }
    // The clip in control coordinates.
    TRect ClipRect() const;
    // Pixel colours are 0x00RRGGBB; the buffer stores them opaque.
    void FillRect(const TRect& rect, std::uint32_t rgb);
    void FrameRect(const TRect& rect, std::uint32_t rgb);
    void SetPixel(int x, int y, std::uint32_t rgb);
    // Copies the source rectangle of a buffer into the destination rectangle
    // (control coordinates), stretched by nearest neighbour when the sizes
    // differ. Source parts outside the buffer are skipped.
    void StretchDraw(const TRQPixelBuffer& source, const TRect& sourceRect, const TRect& destRect);

private:
    TRQPixelBuffer& buffer_;
    int originX_;
    int originY_;
    TRect clip_;
};

class TRQGraphicControl;

// What a window-less control needs of its host.
class IRQControlHost
{
public:
    virtual ~IRQControlHost() = default;
    // Marks a rectangle of the host (host coordinates) for repainting.
    virtual void InvalidateRect(const TRect& rect) = 0;
    // Repaints what is marked at once.
    virtual void UpdateNow() = 0;
    // The control's cursor changed; the host shows it when the mouse is over it.
    virtual void ControlCursorChanged(TRQGraphicControl* control) = 0;
    // Routes all mouse input to the control until released (or all buttons are up).
    virtual void SetMouseCapture(TRQGraphicControl* control) = 0;
    virtual void ReleaseMouseCapture() = 0;
    virtual int GetClientWidth() const = 0;
    virtual int GetClientHeight() const = 0;
};

// A window-less control. Its bounds are in the host's client coordinates.
class TRQGraphicControl : public TObject
{
public:
    TRQGraphicControl();
    ~TRQGraphicControl() override;
    TRQGraphicControl(const TRQGraphicControl&) = delete;
    TRQGraphicControl& operator=(const TRQGraphicControl&) = delete;

    IRQControlHost* GetHost() const { return host_; }
    // Called by the host when the control is added or removed.
    void AttachHost(IRQControlHost* host) { host_ = host; }

    int GetLeft() const { return left_; }
    int GetTop() const { return top_; }
    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }
    TRect BoundsRect() const { return TRect{left_, top_, left_ + width_, top_ + height_}; }
    TRect ClientRect() const { return TRect{0, 0, width_, height_}; }
    virtual void SetBounds(int left, int top, int width, int height);
    void SetLeft(int left) { SetBounds(left, top_, width_, height_); }
    void SetTop(int top) { SetBounds(left_, top, width_, height_); }
    void SetWidth(int width) { SetBounds(left_, top_, width, height_); }
    void SetHeight(int height) { SetBounds(left_, top_, width_, height); }

    bool GetVisible() const { return visible_; }
    virtual void SetVisible(bool visible);
    TCursor GetCursor() const { return cursor_; }
    virtual void SetCursor(TCursor cursor);

    // Marks the whole control for repainting; Update repaints at once.
    virtual void Invalidate();
    void InvalidateClientRect(const TRect& rect);
    void Update();

    // Whether the point (control coordinates) belongs to the control for mouse
    // input; the whole bounds by default.
    virtual bool HitTest(int x, int y) const;

    // Input in control coordinates, called by the host.
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseMove(TShiftState shift, int x, int y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    // The signed wheel delta, 120 per notch away from the user; true when used.
    virtual bool MouseWheel(TShiftState shift, int delta, int x, int y);
    virtual void MouseLeave() {}

    // Paints into the canvas; the canvas origin is the control's top-left.
    virtual void Paint(TRQCanvas& canvas);
    // Whether Paint covers every pixel of the bounds; the host then paints
    // nothing beneath it.
    virtual bool IsOpaque() const { return false; }

    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;

private:
    IRQControlHost* host_ = nullptr;
    int left_ = 0;
    int top_ = 0;
    int width_ = 0;
    int height_ = 0;
    bool visible_ = true;
    TCursor cursor_ = crDefault;
};

enum TRQSizeCommand : std::uint8_t
{
    scmLeft = 0,
    scmRight = 1,
    scmTop = 2,
    scmTopLeft = 3,
    scmTopRight = 4,
    scmBottom = 5,
    scmBottomRight = 6,
    scmBottomLeft = 7,
    scmMove = 8,
    scmNone = 9,
};

using TRQMoveResizeEndEvent = std::function<void(TObject* Sender, TRQSizeCommand Operation)>;

// A window-less control that the user moves and resizes with the left button
// once movability is on: a press picks an edge, a corner or the whole control,
// each move applies the new bounds, the release ends the operation.
class TRQMovableGraphicCtrl : public TRQGraphicControl
{
public:
    TRQMovableGraphicCtrl();

    void SetBorderSize(int size);
    int GetBorderSize() const { return borderSize_; }
    void SetMinimumSize(int size);
    int GetMinimumControlSize() const { return minimumControlSize_; }
    void SetEnableMovability(bool enable);
    bool GetEnableMovability() const { return enableMovability_; }
    TRQSizeCommand GetSizeCommand() const { return sizeCommand_; }

    // Copies the movable settings and events from another movable control;
    // true when the source was one.
    virtual bool Assign(TObject* source);

    void SetBounds(int left, int top, int width, int height) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

    // Geometry steps of a drag on a rectangle in host coordinates.
    void ResizeLeft(TRect& rect, int x) const;
    void ResizeTop(TRect& rect, int y) const;
    void ResizeRight(TRect& rect, int x) const;
    void ResizeBottom(TRect& rect, int y) const;
    static void MoveRect(TRect& rect, int dx, int dy);

    // The command a left press at (x, y) (control coordinates) starts.
    TRQSizeCommand PickCommand(int x, int y) const;
    // The cursor shown at (x, y) while movability is on.
    TCursor CursorAt(int x, int y) const;

    TRQMoveResizeEndEvent OnMoveResizeEnd;
    TNotifyEvent OnMove;
    TCursor DragCursor = crDefault;

private:
    TRQSizeCommand sizeCommand_ = scmNone;
    TPoint moveStart_;
    int borderSize_ = 5;
    int minimumControlSize_ = 20;
    bool enableMovability_ = false;
};

// The real window behind a surface (the GUI layer implements it).
class IRQSurfaceWindow
{
public:
    virtual ~IRQSurfaceWindow() = default;
    virtual void InvalidateWindowRect(const TRect& rect) = 0;
    virtual void RepaintWindowNow() = 0;
    virtual void SetWindowCursor(TCursor cursor) = 0;
    virtual void GrabWindowMouse(bool grab) = 0;
    // The objects on the window's parent chain, innermost first (a tool looks
    // up the document form that holds a display this way).
    virtual std::vector<TObject*> ParentObjects() const { return {}; }
};

// One pixel buffer with a z-ordered list of window-less controls (not owned;
// the last added is the topmost). It routes mouse input: a press goes to the
// topmost visible control under the point, which then keeps the mouse until
// every button is up; moves without a button go to the control under the
// point. Painting fills the background and paints the visible controls that
// meet the rectangle, bottom first, each clipped to its bounds.
// Pixels written into a surface's buffer by another thread: a worker that
// paints a control's picture straight into the buffer while the control is
// prepared. Such a write is begun only while the buffer is as it was when
// the write was handed out (its version); the surface closes the buffer to
// writes not begun yet, and waits for those begun, before it writes into,
// resizes or frees the buffer.
class TRQSurfaceWrites
{
public:
    // The buffer's version: it changes whenever the buffer is closed.
    std::uint64_t Version() const;
    // Begins a write into the buffer of that version; false (nothing to
    // end) when the buffer has changed since.
    bool Begin(std::uint64_t version);
    void End();
    // Waits for the writes begun and refuses those not begun yet.
    void Close();

private:
    mutable std::mutex lock_;
    std::condition_variable ended_;
    std::uint64_t version_ = 0;
    int active_ = 0;
};

class TRQControlSurface : public IRQControlHost
{
public:
    explicit TRQControlSurface(IRQSurfaceWindow* window = nullptr);
    ~TRQControlSurface() override;
    TRQControlSurface(const TRQControlSurface&) = delete;
    TRQControlSurface& operator=(const TRQControlSurface&) = delete;

    void SetWindow(IRQSurfaceWindow* window) { window_ = window; }
    void Resize(int width, int height);
    TRQPixelBuffer& Buffer() { return buffer_; }
    const TRQPixelBuffer& Buffer() const { return buffer_; }
    TColor GetColor() const { return color_; }
    void SetColor(TColor color);

    void AddControl(TRQGraphicControl* control);
    void RemoveControl(TRQGraphicControl* control);
    void BringToFront(TRQGraphicControl* control);
    void SendToBack(TRQGraphicControl* control);
    const std::vector<TRQGraphicControl*>& Controls() const { return controls_; }
    // The topmost visible control that takes the point (host coordinates).
    TRQGraphicControl* ControlAt(int x, int y) const;
    TRQGraphicControl* GetCaptureControl() const { return capture_; }

    // Input from the window, in host coordinates.
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    void MouseMove(TShiftState shift, int x, int y);
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    bool MouseWheel(TShiftState shift, int delta, int x, int y);
    void MouseLeave();

    // Paints the rectangle into the buffer.
    void PaintRect(const TRect& rect);
    // Writes into the buffer from other threads (see TRQSurfaceWrites).
    const std::shared_ptr<TRQSurfaceWrites>& OutsideWrites() const { return writes_; }
    // Nothing has written into the buffer since it had that version: no
    // resize and no paint since, and, while a paint runs, no background and
    // no control painted by it yet.
    bool BufferUnchangedSince(std::uint64_t version) const;
    // The rectangle marked since the last call (empty when none), and clears it.
    TRect TakeDirtyRect();
    // Paints what is marked; returns the painted rectangle.
    TRect PaintDirty();
    TCursor GetShownCursor() const { return shownCursor_; }
    // The window's parent chain (empty without a window).
    std::vector<TObject*> ParentObjects() const { return window_ ? window_->ParentObjects() : std::vector<TObject*>{}; }

    // IRQControlHost
    void InvalidateRect(const TRect& rect) override;
    void UpdateNow() override;
    void ControlCursorChanged(TRQGraphicControl* control) override;
    void SetMouseCapture(TRQGraphicControl* control) override;
    void ReleaseMouseCapture() override;
    int GetClientWidth() const override { return buffer_.Width(); }
    int GetClientHeight() const override { return buffer_.Height(); }

private:
    TRQGraphicControl* InputTarget(int x, int y) const;
    void ShowCursorOf(TRQGraphicControl* control);

    IRQSurfaceWindow* window_;
    TRQPixelBuffer buffer_;
    std::vector<TRQGraphicControl*> controls_;
    TRQGraphicControl* capture_ = nullptr;
    TRQGraphicControl* hover_ = nullptr;
    TRect dirty_;
    TColor color_ = clBtnFace;
    TCursor shownCursor_ = crDefault;
    unsigned buttonsDown_ = 0;
    std::shared_ptr<TRQSurfaceWrites> writes_ = std::make_shared<TRQSurfaceWrites>();
    // While PaintRect runs: the buffer's version when it began, and whether
    // it has written into the buffer yet.
    bool painting_ = false;
    std::uint64_t paintStartVersion_ = 0;
    bool paintWrote_ = false;
};
