/*
 * Draws lightweight controls into one shared pixel buffer and routes mouse input to them. A
 * surface keeps its controls in a list ordered from back to front; painting walks it forwards and
 * hit testing backwards. Mouse events reach a control in its own coordinates, and a control's
 * changes come back through its host as invalidated rectangles, repainted later or at once by
 * UpdateNow. A movable control turns a left drag into new bounds. The write gate counts writers
 * between Begin and End, and the surface closes it before it resizes, paints or is destroyed.
 */
#include "controls/MovableControls.h"

#include <algorithm>

namespace {
constexpr std::uint32_t kOpaque = 0xFF000000u;
}

// ---- TRQPixelBuffer ----

void TRQPixelBuffer::Resize(int width, int height)
{
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    // The pixels keep their linear order, so after a change of width the old rows no longer line
    // up and the buffer has to be painted again.
    pixels_.resize(static_cast<std::size_t>(width_) * height_);
}

void TRQPixelBuffer::Fill(std::uint32_t argb) { std::fill(pixels_.begin(), pixels_.end(), argb); }

// ---- TRQCanvas ----

TRQCanvas::TRQCanvas(TRQPixelBuffer& buffer, int originX, int originY, const TRect& clip)
    : buffer_(buffer), originX_(originX), originY_(originY),
      clip_(IntersectRect(clip, TRect{0, 0, buffer.Width(), buffer.Height()}))
{
}

TRect TRQCanvas::ClipRect() const
{
    if (clip_.IsEmpty()) return TRect{};
    return TRect{clip_.Left - originX_, clip_.Top - originY_, clip_.Right - originX_, clip_.Bottom - originY_};
}

void TRQCanvas::FillRect(const TRect& rect, std::uint32_t rgb)
{
    const TRect r = IntersectRect(TRect{rect.Left + originX_, rect.Top + originY_, rect.Right + originX_,
                                        rect.Bottom + originY_},
                                  clip_);
    if (r.IsEmpty()) return;
    const std::uint32_t value = kOpaque | rgb;
    for (int y = r.Top; y < r.Bottom; ++y)
        std::fill(buffer_.Row(y) + r.Left, buffer_.Row(y) + r.Right, value);
}

void TRQCanvas::FrameRect(const TRect& rect, std::uint32_t rgb)
{
    if (rect.IsEmpty()) return;
    FillRect(TRect{rect.Left, rect.Top, rect.Right, rect.Top + 1}, rgb);
    FillRect(TRect{rect.Left, rect.Bottom - 1, rect.Right, rect.Bottom}, rgb);
    FillRect(TRect{rect.Left, rect.Top, rect.Left + 1, rect.Bottom}, rgb);
    FillRect(TRect{rect.Right - 1, rect.Top, rect.Right, rect.Bottom}, rgb);
}

void TRQCanvas::SetPixel(int x, int y, std::uint32_t rgb)
{
    x += originX_;
    y += originY_;
    if (clip_.Contains(x, y)) buffer_.Row(y)[x] = kOpaque | rgb;
}

// Copies pixels with their alpha as they are, unlike the fills, which force it opaque. Destination
// pixels whose source position falls outside the source buffer keep their old value.
void TRQCanvas::StretchDraw(const TRQPixelBuffer& source, const TRect& sourceRect, const TRect& destRect)
{
    if (sourceRect.IsEmpty() || destRect.IsEmpty()) return;
    const TRect dst{destRect.Left + originX_, destRect.Top + originY_, destRect.Right + originX_,
                    destRect.Bottom + originY_};
    const TRect r = IntersectRect(dst, clip_);
    if (r.IsEmpty()) return;
    const int sw = sourceRect.Width();
    const int sh = sourceRect.Height();
    const int dw = dst.Width();
    const int dh = dst.Height();
    if (sw == dw && sh == dh) {
        for (int y = r.Top; y < r.Bottom; ++y) {
            const int sy = sourceRect.Top + (y - dst.Top);
            if (sy < 0 || sy >= source.Height()) continue;
            int x0 = r.Left;
            int x1 = r.Right;
            int sx0 = sourceRect.Left + (x0 - dst.Left);
            // Columns left of the source are skipped on both sides: with sx0 = -3 and x0 = 10 the
            // copy starts at destination column 13 and source column 0.
            if (sx0 < 0) {
                x0 -= sx0;
                sx0 = 0;
            }
            const int sx1 = sourceRect.Left + (x1 - dst.Left);
            // sx1 is the exclusive source end; what lies beyond the source width is cut off the
            // destination too, which can leave nothing to copy.
            if (sx1 > source.Width()) x1 -= sx1 - source.Width();
            if (x1 > x0) std::copy(source.Row(sy) + sx0, source.Row(sy) + sx0 + (x1 - x0), buffer_.Row(y) + x0);
        }
        return;
    }
    // Nearest neighbour: destination column c takes the source column at the
    // centre of its footprint.
    std::vector<int> columns(static_cast<std::size_t>(r.Width()));
    for (int x = r.Left; x < r.Right; ++x) {
        // Doubling the centre keeps this in integers: 2 source columns on 4 give (2c + 1) * 2 / 8,
        // that is 0, 0, 1, 1. The 64-bit product leaves room for large sizes.
        const long long num = (2LL * (x - dst.Left) + 1) * sw;
        columns[static_cast<std::size_t>(x - r.Left)] = sourceRect.Left + static_cast<int>(num / (2LL * dw));
    }
    for (int y = r.Top; y < r.Bottom; ++y) {
        const long long num = (2LL * (y - dst.Top) + 1) * sh;
        const int sy = sourceRect.Top + static_cast<int>(num / (2LL * dh));
        if (sy < 0 || sy >= source.Height()) continue;
        const std::uint32_t* srcRow = source.Row(sy);
        std::uint32_t* dstRow = buffer_.Row(y);
        for (int x = r.Left; x < r.Right; ++x) {
            const int sx = columns[static_cast<std::size_t>(x - r.Left)];
            if (sx >= 0 && sx < source.Width()) dstRow[x] = srcRow[sx];
        }
    }
}

// ---- TRQGraphicControl ----

TRQGraphicControl::TRQGraphicControl() = default;

// Leaves the surface so that its list, capture and hover keep no pointer to a destroyed control.
TRQGraphicControl::~TRQGraphicControl()
{
    if (host_) {
        if (auto* surface = dynamic_cast<TRQControlSurface*>(host_)) surface->RemoveControl(this);
    }
}

void TRQGraphicControl::SetBounds(int left, int top, int width, int height)
{
    width = std::max(0, width);
    height = std::max(0, height);
    if (left == left_ && top == top_ && width == width_ && height == height_) return;
    const TRect before = BoundsRect();
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    if (host_ && visible_) {
        // Both places need painting: the old one to uncover what lay beneath, the new one to show
        // the control.
        host_->InvalidateRect(before);
        host_->InvalidateRect(BoundsRect());
    }
}

void TRQGraphicControl::SetVisible(bool visible)
{
    if (visible == visible_) return;
    visible_ = visible;
    // Goes to the host directly, since Invalidate ignores a hidden control and the area of one
    // just hidden must still be repainted.
    if (host_) host_->InvalidateRect(BoundsRect());
}

void TRQGraphicControl::SetCursor(TCursor cursor)
{
    if (cursor == cursor_) return;
    cursor_ = cursor;
    if (host_) host_->ControlCursorChanged(this);
}

void TRQGraphicControl::Invalidate()
{
    if (host_ && visible_) host_->InvalidateRect(BoundsRect());
}

void TRQGraphicControl::InvalidateClientRect(const TRect& rect)
{
    if (!host_ || !visible_) return;
    const TRect r = IntersectRect(rect, ClientRect());
    if (!r.IsEmpty()) host_->InvalidateRect(TRect{r.Left + left_, r.Top + top_, r.Right + left_, r.Bottom + top_});
}

void TRQGraphicControl::Update()
{
    if (host_) host_->UpdateNow();
}

bool TRQGraphicControl::HitTest(int x, int y) const { return ClientRect().Contains(x, y); }

void TRQGraphicControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

void TRQGraphicControl::MouseMove(TShiftState shift, int x, int y)
{
    if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

void TRQGraphicControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

bool TRQGraphicControl::MouseWheel(TShiftState, int, int, int) { return false; }

void TRQGraphicControl::Paint(TRQCanvas&) {}

// ---- TRQMovableGraphicCtrl ----

TRQMovableGraphicCtrl::TRQMovableGraphicCtrl() = default;

void TRQMovableGraphicCtrl::SetBorderSize(int size) { borderSize_ = std::max(2, size); }

void TRQMovableGraphicCtrl::SetMinimumSize(int size) { minimumControlSize_ = std::max(4, size); }

void TRQMovableGraphicCtrl::SetEnableMovability(bool enable)
{
    enableMovability_ = enable;
    // MouseMove no longer sets the cursor once movability is off, so a sizing cursor would
    // otherwise stay.
    if (!enable) SetCursor(crDefault);
}

// Copies the behaviour of another movable control and moves to its surface, or off any surface if
// the source has none; the bounds and visibility are left alone. Any other source, null included,
// changes nothing and answers false.
bool TRQMovableGraphicCtrl::Assign(TObject* source)
{
    auto* other = dynamic_cast<TRQMovableGraphicCtrl*>(source);
    if (!other) return false;
    if (other->GetHost() != GetHost()) {
        if (auto* surface = dynamic_cast<TRQControlSurface*>(GetHost())) surface->RemoveControl(this);
        if (auto* surface = dynamic_cast<TRQControlSurface*>(other->GetHost())) surface->AddControl(this);
    }
    SetCursor(other->GetCursor());
    SetEnableMovability(other->enableMovability_);
    SetBorderSize(other->borderSize_);
    SetMinimumSize(other->minimumControlSize_);
    OnMoveResizeEnd = other->OnMoveResizeEnd;
    OnMove = other->OnMove;
    DragCursor = other->DragCursor;
    return true;
}

void TRQMovableGraphicCtrl::SetBounds(int left, int top, int width, int height)
{
    // Runs before the base class stores the new bounds, so the handler still reads the old ones.
    if ((left != GetLeft() || top != GetTop() || width != GetWidth() || height != GetHeight()) && OnMove) OnMove(this);
    TRQGraphicControl::SetBounds(left, top, width, height);
}

// Splits the control into a border and an inside. With size 100 x 50 and border 5, (97, 25) is the
// right edge, (3, 3) the top left corner and (50, 25) a move. When a control is so narrow that its
// side borders overlap, the order of the tests decides: along the sides right beats left, at the
// corners left beats right.
TRQSizeCommand TRQMovableGraphicCtrl::PickCommand(int x, int y) const
{
    const int b = borderSize_;
    const int w = GetWidth();
    const int h = GetHeight();
    const bool left = x <= b;
    const bool right = x >= w - b;
    const bool top = y <= b;
    const bool bottom = y >= h - b;
    const bool innerX = b < x && x < w - b;
    const bool innerY = b < y && y < h - b;
    if (right && innerY) return scmRight;
    if (innerX && top) return scmTop;
    if (left && top) return scmTopLeft;
    if (right && top) return scmTopRight;
    if (innerX && bottom) return scmBottom;
    if (bottom && left) return scmBottomLeft;
    if (bottom && right) return scmBottomRight;
    if (innerY && left) return scmLeft;
    return scmMove;
}

TCursor TRQMovableGraphicCtrl::CursorAt(int x, int y) const
{
    const int b = borderSize_;
    const int w = GetWidth();
    const int h = GetHeight();
    // x == w and y == h still count as inside, because dragging the right or bottom edge puts the
    // pointer exactly there.
    if (x < 0 || y < 0 || x > w || y > h) return crDefault;
    const bool innerY = b < y && y < h - b;
    if (b < x && x < w - b) return innerY ? DragCursor : crSizeNS;
    if (innerY) return crSizeWE;
    const bool rightSide = x >= w - b;
    if (y >= h - b) return rightSide ? crSizeNWSE : crSizeNESW;
    return rightSide ? crSizeNESW : crSizeNWSE;
}

// The command picked at the press holds until the left button is released, whatever part of the
// control the pointer is over later.
void TRQMovableGraphicCtrl::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (enableMovability_ && button == mbLeft) {
        sizeCommand_ = PickCommand(x, y);
        // Kept in host coordinates, since the control's own coordinates shift while it moves.
        if (sizeCommand_ == scmMove) moveStart_ = TPoint{x + GetLeft(), y + GetTop()};
    }
    TRQGraphicControl::MouseDown(button, shift, x, y);
}

void TRQMovableGraphicCtrl::MouseMove(TShiftState shift, int x, int y)
{
    if (enableMovability_) {
        const TPoint p{x + GetLeft(), y + GetTop()};
        TRect rect = BoundsRect();
        switch (sizeCommand_) {
        case scmLeft: ResizeLeft(rect, p.X); break;
        case scmRight: ResizeRight(rect, p.X); break;
        case scmTop: ResizeTop(rect, p.Y); break;
        case scmTopLeft:
            ResizeLeft(rect, p.X);
            ResizeTop(rect, p.Y);
            break;
        case scmTopRight:
            ResizeRight(rect, p.X);
            ResizeTop(rect, p.Y);
            break;
        case scmBottom: ResizeBottom(rect, p.Y); break;
        case scmBottomRight:
            ResizeBottom(rect, p.Y);
            ResizeRight(rect, p.X);
            break;
        case scmBottomLeft:
            ResizeBottom(rect, p.Y);
            ResizeLeft(rect, p.X);
            break;
        case scmMove:
            // Moves by the step since the last event: from (30, 40) to (33, 45) is 3 right and 5
            // down, and the new point becomes the next start.
            MoveRect(rect, p.X - moveStart_.X, p.Y - moveStart_.Y);
            moveStart_ = p;
            break;
        case scmNone: break;
        }
        if (sizeCommand_ != scmNone) SetBounds(rect.Left, rect.Top, rect.Width(), rect.Height());
        // The cursor follows the point in the control's new bounds.
        SetCursor(CursorAt(p.X - GetLeft(), p.Y - GetTop()));
    }
    TRQGraphicControl::MouseMove(shift, x, y);
}

void TRQMovableGraphicCtrl::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (enableMovability_ && button == mbLeft) {
        // Cleared before the handlers run, so they already find the drag finished; the copy tells
        // OnMoveResizeEnd what was done.
        const TRQSizeCommand done = sizeCommand_;
        sizeCommand_ = scmNone;
        TRQGraphicControl::MouseUp(button, shift, x, y);
        if (done != scmNone && OnMoveResizeEnd) OnMoveResizeEnd(this, done);
        return;
    }
    TRQGraphicControl::MouseUp(button, shift, x, y);
}

// Keeps the right edge fixed and stops at the minimum size: with left 10, width 50 and minimum 4,
// a pointer at 58 would leave 2, so the left edge stays at 56.
void TRQMovableGraphicCtrl::ResizeLeft(TRect& rect, int x) const
{
    const int right = GetLeft() + GetWidth();
    rect.Left = right - x > minimumControlSize_ ? x : right - minimumControlSize_;
}

void TRQMovableGraphicCtrl::ResizeTop(TRect& rect, int y) const
{
    const int bottom = GetTop() + GetHeight();
    rect.Top = bottom - y > minimumControlSize_ ? y : bottom - minimumControlSize_;
}

void TRQMovableGraphicCtrl::ResizeRight(TRect& rect, int x) const
{
    rect.Right = x - GetLeft() > minimumControlSize_ ? x : GetLeft() + minimumControlSize_;
}

void TRQMovableGraphicCtrl::ResizeBottom(TRect& rect, int y) const
{
    rect.Bottom = y - GetTop() > minimumControlSize_ ? y : GetTop() + minimumControlSize_;
}

void TRQMovableGraphicCtrl::MoveRect(TRect& rect, int dx, int dy)
{
    rect.Left += dx;
    rect.Right += dx;
    rect.Top += dy;
    rect.Bottom += dy;
}

// ---- TRQControlSurface ----

// ---- TRQSurfaceWrites ----

std::uint64_t TRQSurfaceWrites::Version() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return version_;
}

// A writer passes the version it read before and is refused when the gate has closed since. Each
// true answer needs one End, or Close waits forever.
bool TRQSurfaceWrites::Begin(std::uint64_t version)
{
    std::lock_guard<std::mutex> hold(lock_);
    if (version != version_) return false;
    ++active_;
    return true;
}

void TRQSurfaceWrites::End()
{
    std::lock_guard<std::mutex> hold(lock_);
    --active_;
    ended_.notify_all();
}

// Waits until the admitted writers are done, then raises the version so that Begin refuses those
// still holding the old one. The lock is held from the last test to the increment, so no writer
// slips in between. A thread between its own Begin and End must not call it: the count could not
// reach 0.
void TRQSurfaceWrites::Close()
{
    std::unique_lock<std::mutex> hold(lock_);
    ended_.wait(hold, [this] { return active_ == 0; });
    ++version_;
}

// ---- TRQControlSurface ----

TRQControlSurface::TRQControlSurface(IRQSurfaceWindow* window) : window_(window) {}

// Lets a control ask whether pixels written earlier are still there. During a paint PaintRect
// itself has already raised the version, so the one from its start is compared, and the answer is
// true only as long as nothing has been drawn since.
bool TRQControlSurface::BufferUnchangedSince(std::uint64_t version) const
{
    if (painting_) return !paintWrote_ && paintStartVersion_ == version;
    return writes_->Version() == version;
}

TRQControlSurface::~TRQControlSurface()
{
    for (TRQGraphicControl* control : controls_) control->AttachHost(nullptr);
    // Waits for writers still in the buffer before it is freed, and turns later ones away.
    writes_->Close();
}

void TRQControlSurface::Resize(int width, int height)
{
    if (width == buffer_.Width() && height == buffer_.Height()) return;
    // No writer may be inside while the pixel storage changes.
    writes_->Close();
    buffer_.Resize(width, height);
    dirty_ = TRect{};
    InvalidateRect(TRect{0, 0, buffer_.Width(), buffer_.Height()});
}

void TRQControlSurface::SetColor(TColor color)
{
    if (color == color_) return;
    color_ = color;
    InvalidateRect(TRect{0, 0, buffer_.Width(), buffer_.Height()});
}

void TRQControlSurface::AddControl(TRQGraphicControl* control)
{
    if (!control) return;
    if (std::find(controls_.begin(), controls_.end(), control) != controls_.end()) return;
    // Has to come before AttachHost, because RemoveControl clears the control's host.
    if (auto* other = dynamic_cast<TRQControlSurface*>(control->GetHost())) other->RemoveControl(control);
    controls_.push_back(control);
    control->AttachHost(this);
    control->Invalidate();
}

void TRQControlSurface::RemoveControl(TRQGraphicControl* control)
{
    auto it = std::find(controls_.begin(), controls_.end(), control);
    if (it == controls_.end()) return;
    // Done while the host is still attached, since afterwards the control has nobody to tell.
    control->Invalidate();
    controls_.erase(it);
    control->AttachHost(nullptr);
    if (capture_ == control) ReleaseMouseCapture();
    if (hover_ == control) hover_ = nullptr;
}

// The end of the list is the top, painted last and hit first.
void TRQControlSurface::BringToFront(TRQGraphicControl* control)
{
    auto it = std::find(controls_.begin(), controls_.end(), control);
    if (it == controls_.end()) return;
    controls_.erase(it);
    controls_.push_back(control);
    control->Invalidate();
}

void TRQControlSurface::SendToBack(TRQGraphicControl* control)
{
    auto it = std::find(controls_.begin(), controls_.end(), control);
    if (it == controls_.end()) return;
    controls_.erase(it);
    controls_.insert(controls_.begin(), control);
    control->Invalidate();
}

TRQGraphicControl* TRQControlSurface::ControlAt(int x, int y) const
{
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
        TRQGraphicControl* c = *it;
        if (!c->GetVisible()) continue;
        if (c->BoundsRect().Contains(x, y) && c->HitTest(x - c->GetLeft(), y - c->GetTop())) return c;
    }
    return nullptr;
}

// With capture a control gets events from outside its bounds too, so the coordinates passed to it
// can be negative.
TRQGraphicControl* TRQControlSurface::InputTarget(int x, int y) const
{
    if (capture_) return capture_;
    return ControlAt(x, y);
}

void TRQControlSurface::ShowCursorOf(TRQGraphicControl* control)
{
    const TCursor cursor = control ? control->GetCursor() : crDefault;
    if (cursor == shownCursor_) return;
    shownCursor_ = cursor;
    if (window_) window_->SetWindowCursor(cursor);
}

namespace {
unsigned ButtonBit(TMouseButton button) { return 1u << static_cast<unsigned>(button); }
} // namespace

void TRQControlSurface::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TRQGraphicControl* target = InputTarget(x, y);
    buttonsDown_ |= ButtonBit(button);
    if (!target) return;
    // A further button finds the capture set and goes to the same control, which keeps the mouse
    // until the last one is up.
    if (!capture_) SetMouseCapture(target);
    hover_ = target;
    target->MouseDown(button, shift, x - target->GetLeft(), y - target->GetTop());
    ShowCursorOf(capture_ ? capture_ : target);
}

void TRQControlSurface::MouseMove(TShiftState shift, int x, int y)
{
    TRQGraphicControl* target = InputTarget(x, y);
    if (hover_ && hover_ != target) {
        TRQGraphicControl* left = hover_;
        hover_ = nullptr;
        left->MouseLeave();
    }
    hover_ = target;
    if (!target) {
        ShowCursorOf(nullptr);
        return;
    }
    target->MouseMove(shift, x - target->GetLeft(), y - target->GetTop());
    // Reads hover_ rather than target, because RemoveControl clears it when the handler takes the
    // control off the surface.
    ShowCursorOf(hover_);
}

void TRQControlSurface::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    TRQGraphicControl* target = InputTarget(x, y);
    buttonsDown_ &= ~ButtonBit(button);
    // target was taken before this, so the control that held the capture still gets its last
    // MouseUp.
    if (buttonsDown_ == 0 && capture_) ReleaseMouseCapture();
    if (!target) return;
    target->MouseUp(button, shift, x - target->GetLeft(), y - target->GetTop());
    ShowCursorOf(ControlAt(x, y));
}

bool TRQControlSurface::MouseWheel(TShiftState shift, int delta, int x, int y)
{
    TRQGraphicControl* target = InputTarget(x, y);
    if (!target) return false;
    return target->MouseWheel(shift, delta, x - target->GetLeft(), y - target->GetTop());
}

void TRQControlSurface::MouseLeave()
{
    if (capture_) return;
    if (hover_) {
        TRQGraphicControl* left = hover_;
        hover_ = nullptr;
        left->MouseLeave();
    }
    // The window is not called here; the reset makes a cursor other than the default count as new
    // when the pointer comes back.
    shownCursor_ = crDefault;
}

// Paints one part of the buffer from back to front, starting at the topmost control that hides all
// beneath. A guard object closes the gate, marks the surface as painting and restores the state on
// leaving, so a Paint may itself lead to another PaintRect.
void TRQControlSurface::PaintRect(const TRect& rect)
{
    const TRect r = IntersectRect(rect, TRect{0, 0, buffer_.Width(), buffer_.Height()});
    if (r.IsEmpty()) return;
    // No other thread writes into the buffer from here on; a control finds
    // out whether what was written before is still there.
    struct TPainting {
        TRQControlSurface& Surface;
        const bool WasPainting;
        const std::uint64_t StartVersion;
        explicit TPainting(TRQControlSurface& surface)
            : Surface(surface), WasPainting(surface.painting_), StartVersion(surface.paintStartVersion_)
        {
            if (!WasPainting) {
                // Read before Close raises it, so that controls can compare it with the version
                // they remember.
                Surface.paintStartVersion_ = Surface.writes_->Version();
                Surface.paintWrote_ = false;
            }
            Surface.writes_->Close();
            Surface.painting_ = true;
        }
        ~TPainting()
        {
            Surface.painting_ = WasPainting;
            // A nested paint may have drawn over anything, so the outer one must no longer report
            // the buffer as unchanged.
            if (WasPainting) {
                Surface.paintStartVersion_ = StartVersion;
                Surface.paintWrote_ = true;
            }
        }
    } painting{*this};
    // Painting may mark new dirty regions (a control limiting its pan); those
    // are painted on the next round.
    const std::vector<TRQGraphicControl*> order = controls_;
    // The topmost opaque control that covers the whole rectangle hides
    // the background and everything beneath it.
    std::size_t first = 0;
    bool covered = false;
    for (std::size_t i = order.size(); i-- > 0;) {
        const TRQGraphicControl* c = order[i];
        if (c->GetVisible() && c->IsOpaque() && IntersectRect(r, c->BoundsRect()) == r) {
            first = i;
            covered = true;
            break;
        }
    }
    // Skipping the fill when covered also leaves paintWrote_ as it was, so the covering control
    // can still reuse its earlier pixels.
    if (!covered) {
        const std::uint32_t background = 0xFF000000u | ColorToRGB(color_);
        for (int y = r.Top; y < r.Bottom; ++y)
            std::fill(buffer_.Row(y) + r.Left, buffer_.Row(y) + r.Right, background);
        paintWrote_ = true;
    }
    for (std::size_t i = first; i < order.size(); ++i) {
        TRQGraphicControl* c = order[i];
        if (!c->GetVisible()) continue;
        const TRect clip = IntersectRect(r, c->BoundsRect());
        if (clip.IsEmpty()) continue;
        TRQCanvas canvas(buffer_, c->GetLeft(), c->GetTop(), clip);
        c->Paint(canvas);
        // Set after Paint, so the first control can still find the buffer unchanged while the ones
        // above it cannot.
        paintWrote_ = true;
    }
}

TRect TRQControlSurface::TakeDirtyRect()
{
    const TRect r = dirty_;
    // Cleared before the painting, so areas marked by a Paint wait for the next round instead of
    // being lost.
    dirty_ = TRect{};
    return r;
}

TRect TRQControlSurface::PaintDirty()
{
    const TRect r = TakeDirtyRect();
    PaintRect(r);
    return r;
}

// With a window the area is passed on and dirty_ stays empty; without one it gathers in dirty_
// until PaintDirty or UpdateNow draws it.
void TRQControlSurface::InvalidateRect(const TRect& rect)
{
    const TRect r = IntersectRect(rect, TRect{0, 0, buffer_.Width(), buffer_.Height()});
    if (r.IsEmpty()) return;
    if (window_)
        window_->InvalidateWindowRect(r);
    else
        dirty_ = UnionRect(dirty_, r);
}

void TRQControlSurface::UpdateNow()
{
    if (window_)
        window_->RepaintWindowNow();
    else
        PaintDirty();
}

void TRQControlSurface::ControlCursorChanged(TRQGraphicControl* control)
{
    // The control holding the capture, or else the hovered one, decides the shown cursor; a change
    // in another control waits until the pointer reaches it.
    if (control == (capture_ ? capture_ : hover_)) ShowCursorOf(control);
}

void TRQControlSurface::SetMouseCapture(TRQGraphicControl* control)
{
    capture_ = control;
    if (window_) window_->GrabWindowMouse(control != nullptr);
}

void TRQControlSurface::ReleaseMouseCapture()
{
    if (!capture_) return;
    capture_ = nullptr;
    if (window_) window_->GrabWindowMouse(false);
}
