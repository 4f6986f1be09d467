/*
 * Manages the lenses laid over an image display: their places, mouse input, undo and XML form.
 * Each entry in Rois owns a lens and keeps its rectangle in image coordinates; the control's
 * bounds are derived from it through rotation, zoom and pan, and a finished move is converted
 * back. This control lies above the lenses and passes mouse events to a dispatch target or the
 * active lens, or uses them to steer a floating lens that clicks copy into place. Changes go to
 * UndoList, whose entries name living lenses by id and own the deleted ones.
 */
#include "view/RQRoiMaster.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "settings/ValueConversions.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Truncation toward zero of a transformed coordinate; values within a
// millionth of a whole number count as that number, so that the rounding
// noise of the rotation matrices does not cost a pixel.
long long TruncCoordinate(double value)
{
    const double nearest = std::round(value);
    if (std::fabs(value - nearest) < 1e-6) value = nearest;
    // Converting a double beyond the range of long long is undefined, so the value is held just
    // inside it.
    if (value >= 9.2e18) return static_cast<long long>(9.2e18);
    if (value <= -9.2e18) return static_cast<long long>(-9.2e18);
    return static_cast<long long>(value);
}

int ClampToInt(long long value)
{
    return static_cast<int>(std::clamp<long long>(value, -2147483647LL - 1, 2147483647LL));
}

void SetAttributeChild(CXmlTreeNode& node, const std::string& key, const std::string& text)
{
    std::size_t pos = 0;
    // An existing child gets the new text, so writing a key twice does not leave two children.
    if (!node.FindChild(key, true, nullptr, 0, pos)) pos = node.AppendChild(key, true);
    tXmlTreeNodePtr child = node.GetChildAt(pos);
    if (child.IsValid()) child->SetText(text);
}

int ReadIntField(const CXmlTreeNode& node, const std::string& key)
{
    const std::string text = node.GetAttributeChildValue(key);
    int value = 0;
    // The exception ends the whole load: GenerateRois does not catch it, and SetXml tidies up and
    // passes it on.
    if (!TryParseInt(text, value)) throw std::invalid_argument("'" + text + "' is not a valid integer value");
    return value;
}

} // namespace

TRQRoiMaster::TRQRoiMaster()
{
    SetBounds(0, 0, 200, 200);
    KeptDensityAreas = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("roi_graphics"));
    KeptDensityLines = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("roi_graphics"));
}

TRQRoiMaster::~TRQRoiMaster()
{
    // DestroyAllRois fires OnModify, so the callbacks are cleared first and the owner is not
    // called during destruction.
    OnCursorChange = nullptr;
    OnBringToFront = nullptr;
    OnModify = nullptr;
    OnRoiDrop = nullptr;
    DestroyAllRois();
    // Empties the undo list, and with it the deleted lenses its entries still own.
    SetUndoBufferMaxSize(0);
    FloatingRoi.reset();
}

// ---- lenses ----

void TRQRoiMaster::AttachToHost(TRQGraphicControl& control)
{
    if (auto* surface = dynamic_cast<TRQControlSurface*>(GetHost())) surface->AddControl(&control);
}

// Also needed when undo brings a lens back: the dispatch target may have changed while the lens
// lay in the undo list.
void TRQRoiMaster::BindLens(TRQRoiTool& lens)
{
    lens.OnCursorChange = [this](TObject* s, TCursor c) { OnChildRoiCursorChange(s, c); };
    lens.OnMoveResizeEnd = [this](TObject* s, TRQSizeCommand op) { OnChildRoiMoveEnd(s, op); };
    lens.OnMove = [this](TObject* s) { OnChildRoiMove(s); };
    // With the floating lens shown, events that reach a lens must come back here so that the
    // floating lens keeps following the pointer.
    lens.DispatchMouseTo = ShowFloatingRoi ? this : DispatchMouseTo;
}

// The lens is on the host but not yet bound or listed; AddRoi does that and takes ownership.
std::unique_ptr<TRQRoiTool> TRQRoiMaster::NewLens()
{
    auto lens = std::make_unique<TRQRoiTool>();
    AttachToHost(*lens);
    return lens;
}

TRQRoiTool* TRQRoiMaster::AddRoi(std::unique_ptr<TRQRoiTool> lens, const TRect& rect)
{
    if (!lens) return nullptr;
    TRQRoiTool* raw = lens.get();
    BindLens(*raw);
    if (raw->GetHost() != GetHost()) AttachToHost(*raw);
    // Ids are handed out once and not reused, so undo entries can name a lens even after the
    // vector has moved or reordered its entries. The returned pointer stays good through such
    // moves, since the lens itself is on the heap.
    Rois.push_back(TRQRoiEntry{std::move(lens), rect, NextId++});
    BringAllToFront();
    return raw;
}

// The pointer is good only until Rois is next changed, as adding or erasing moves the entries.
TRQRoiEntry* TRQRoiMaster::FindEntry(std::int64_t id)
{
    for (TRQRoiEntry& e : Rois)
        if (e.Id == id) return &e;
    return nullptr;
}

int TRQRoiMaster::IndexOf(const TRQRoiTool* lens) const
{
    for (std::size_t i = 0; i < Rois.size(); ++i)
        if (Rois[i].Lens.get() == lens) return static_cast<int>(i);
    return -1;
}

TRQRoiTool* TRQRoiMaster::GetActiveRoiTool() const
{
    if (ShowFloatingRoi) return FloatingRoi.get();
    for (const TRQRoiEntry& e : Rois)
        if (e.Lens->GetSelected()) return e.Lens.get();
    return nullptr;
}

bool TRQRoiMaster::DeleteSelectedRoi()
{
    for (std::size_t i = 0; i < Rois.size(); ++i) {
        if (!Rois[i].Lens->GetSelected()) continue;
        auto entry = std::make_unique<TRQRoiUndoDelete>();
        // The lens moves into the undo entry and is hidden, not destroyed, so undo can show the
        // same object again.
        entry->Entry = std::move(Rois[i]);
        Rois.erase(Rois.begin() + static_cast<long>(i));
        // Besides clearing the dispatch target this unselects the remaining lenses and clears
        // ActiveRoi.
        SetDispatchTo(nullptr);
        if (ActiveRoi == entry->Entry.Lens.get()) ActiveRoi = nullptr;
        entry->Entry.Lens->SetVisible(false);
        entry->Entry.Lens->SetSelected(false);
        AddToUndoBuffer(std::move(entry));
        // With an undo limit of 0 the entry just added goes at once, and the lens with it.
        FitToMaxSize();
        return true;
    }
    return false;
}

// Destroys the lens for good, without an undo entry; undoing a drop relies on it. The caller's
// pointer is dangling afterwards.
void TRQRoiMaster::DeleteRoi(TRQRoiTool* lens)
{
    const int i = IndexOf(lens);
    if (i < 0) return;
    lens->DispatchMouseTo = nullptr;
    if (ActiveRoi == lens) ActiveRoi = nullptr;
    Rois.erase(Rois.begin() + i);
    SetDispatchTo(nullptr);
}

bool TRQRoiMaster::DeleteAllRois()
{
    try {
        // One entry takes the whole list, so a single undo brings all the lenses back.
        auto entry = std::make_unique<TRQRoiUndoDeleteAll>();
        for (TRQRoiEntry& e : Rois) {
            e.Lens->SetVisible(false);
            e.Lens->SetSelected(false);
            entry->Entries.push_back(std::move(e));
        }
        Rois.clear();
        AddToUndoBuffer(std::move(entry));
        FitToMaxSize();
        SetDispatchTo(nullptr);
        ActiveRoi = nullptr;
        return true;
    } catch (...) {
        return false;
    }
}

void TRQRoiMaster::DestroyAllRois()
{
    // Cleared before the lenses go, since it points at one of them without owning it. This way of
    // removal leaves no undo entry.
    ActiveRoi = nullptr;
    Rois.clear();
    Fire(OnModify);
}

void TRQRoiMaster::UnselectAllRois()
{
    for (TRQRoiEntry& e : Rois) {
        e.Lens->SetSelected(false);
        e.Lens->SetEnableMovability(false);
    }
    ActiveRoi = nullptr;
    Invalidate();
}

void TRQRoiMaster::BringAllToFront()
{
    if (auto* surface = dynamic_cast<TRQControlSurface*>(GetHost())) {
        // Raised in list order, so later lenses cover earlier ones, as the backward search in
        // MouseDown expects. This control goes last and so lies on top, where it receives the
        // mouse.
        for (TRQRoiEntry& e : Rois) surface->BringToFront(e.Lens.get());
        if (FloatingRoi) surface->BringToFront(FloatingRoi.get());
        surface->BringToFront(this);
    }
    Fire(OnBringToFront);
}

void TRQRoiMaster::UpdateAllRois()
{
    for (TRQRoiEntry& e : Rois) e.Lens->Invalidate();
    if (FloatingRoi) FloatingRoi->Invalidate();
}

bool TRQRoiMaster::GetLastPaintSuccessful() const
{
    try {
        // An empty list counts as painted successfully.
        bool ok = true;
        for (const TRQRoiEntry& e : Rois) ok = ok && e.Lens->GetLastPaintSuccessful();
        return ok;
    } catch (...) {
        return false;
    }
}

// ---- view state ----

void TRQRoiMaster::SetImageData(TRQImage* image)
{
    ImageData = image;
    for (TRQRoiEntry& e : Rois) e.Lens->SetRQImageData(image);
    if (FloatingRoi) FloatingRoi->SetRQImageData(image);
}

void TRQRoiMaster::SetVisible(bool visible)
{
    for (TRQRoiEntry& e : Rois) e.Lens->SetVisible(visible);
    TRQGraphicControl::SetVisible(visible);
}

void TRQRoiMaster::SetZoomPercentage(double percent)
{
    // UpdateRoiToolPosition divides by the zoom, so it must not reach zero.
    ZoomPercentage = percent < 1.0 ? 1.0 : percent;
    RePositionRois();
}

void TRQRoiMaster::SetPanPositionX(int x)
{
    PanPositionX = x;
    RePositionRois();
}

void TRQRoiMaster::SetPanPositionY(int y)
{
    PanPositionY = y;
    RePositionRois();
}

void TRQRoiMaster::SetViewOrientation(unsigned orientation)
{
    // Set before the rotation, because SetRotation repositions the lenses and the offsets worked
    // out there depend on it.
    ViewOrientation = orientation;
    switch (orientation) {
    case 0: SetRotation(-90, 180); break;
    case 1: SetRotation(90, 0); break;
    case 2: SetRotation(-90, 0); break;
    case 3: SetRotation(90, 180); break;
    case 4: SetRotation(180, 0); break;
    case 5: SetRotation(0, 180); break;
    case 6: SetRotation(180, 180); break;
    case 7: SetRotation(0, 0); break;
    default: SetRotation(0, 0); break;
    }
}

void TRQRoiMaster::SetRotation(double zDegrees, double xDegrees)
{
    Transformation.SetRotation(zDegrees * kPi / 180.0, xDegrees * kPi / 180.0);
    RePositionRois();
}

void TRQRoiMaster::UpdateTransformOffsets()
{
    int w = 0;
    int h = 0;
    if (ImageData) {
        CSafePtr<CImage> image = ImageData->GetCurrentImage();
        if (image.IsValid()) {
            // Half the size in whole pixels: a width of 513 gives 256. Without a valid image both
            // halves stay 0.
            w = static_cast<int>(image->width) / 2;
            h = static_cast<int>(image->height) / 2;
        }
    }
    CGPoint a;
    CGPoint b;
    // The first point takes half the image size off and the second adds it, so that the image
    // turns about its middle.
    switch (ViewOrientation) {
    case 0: a = CGPoint(-h, -w); b = CGPoint(w, h); break;
    case 1: a = CGPoint(-h, -h); b = CGPoint(h, h); break;
    case 2:
    case 3: a = CGPoint(-w, -w); b = CGPoint(w, w); break;
    case 4:
    case 5:
    case 6:
    case 7: a = CGPoint(-w, -h); b = CGPoint(w, h); break;
    default: return;
    }
    Transformation.SetTranslation(a, b);
}

TRect TRQRoiMaster::ImageRectToBounds(const TRect& rect)
{
    // The offsets depend on the current image and orientation, so they are worked out afresh
    // before each conversion.
    UpdateTransformOffsets();
    CGPoint p0;
    CGPoint p1;
    Transformation.Transform(CGPoint(rect.Left, rect.Top), p0);
    Transformation.Transform(CGPoint(rect.Right, rect.Bottom), p1);
    const double z = ZoomPercentage * 0.01;
    const auto place = [z](double v, int pan) {
        // Truncates to a whole image pixel first and to a screen pixel after zooming. At 150
        // percent and pan 20, coordinate 101 becomes 151.5, then 151, then 131.
        const long long t = TruncCoordinate(static_cast<double>(TruncCoordinate(v)) * z);
        return ClampToInt(t - pan);
    };
    int left = place(p0.x, PanPositionX);
    int right = place(p1.x, PanPositionX);
    int top = place(p0.y, PanPositionY);
    int bottom = place(p1.y, PanPositionY);
    // A rotation can exchange the corners, and a lens needs a width and height that are not
    // negative.
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    return TRect{left, top, right, bottom};
}

void TRQRoiMaster::RePositionRois()
{
    const bool speed = SpeedOptimization;
    // While the flag is on, a move reported by one lens makes the others skip their update. Here
    // all of them are being moved, so it is off for the loop and then put back.
    SpeedOptimization = false;
    for (TRQRoiEntry& e : Rois) {
        // Starts from the stored image rectangle each time, so repeated zooming and panning adds
        // up no rounding error.
        const TRect b = ImageRectToBounds(e.Rect);
        e.Lens->SetBounds(b.Left, b.Top, b.Width(), b.Height());
    }
    SpeedOptimization = speed;
}

// The way back from screen bounds to image coordinates: add the pan, divide by the zoom, then undo
// the rotation.
TRect TRQRoiMaster::UpdateRoiToolPosition(const TRect& bounds)
{
    UpdateTransformOffsets();
    const double z = ZoomPercentage * 0.01;
    // The result can differ by a pixel from where ImageRectToBounds started: at 150 percent, 151
    // divided by 1.5 is 100.67 and gives 100, though 101 led to it.
    const auto unzoom = [z](long long v) { return static_cast<double>(TruncCoordinate(static_cast<double>(v) / z)); };
    CGPoint p0;
    CGPoint p1;
    // The sums are made in long long, as bounds plus pan could overflow an int.
    Transformation.InverseTransform(
        CGPoint(unzoom(static_cast<long long>(bounds.Left) + PanPositionX),
                unzoom(static_cast<long long>(bounds.Top) + PanPositionY)),
        p0);
    Transformation.InverseTransform(
        CGPoint(unzoom(static_cast<long long>(bounds.Right) + PanPositionX),
                unzoom(static_cast<long long>(bounds.Bottom) + PanPositionY)),
        p1);
    int left = ClampToInt(TruncCoordinate(p0.x));
    int top = ClampToInt(TruncCoordinate(p0.y));
    int right = ClampToInt(TruncCoordinate(p1.x));
    int bottom = ClampToInt(TruncCoordinate(p1.y));
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    return TRect{left, top, right, bottom};
}

// ---- mouse and cursor ----

void TRQRoiMaster::SetDispatchTo(TRQGraphicControl* target)
{
    // While a target is set, it gets the mouse instead of the lenses. Null gives the choice back
    // to MouseDown, which picks the lens under the pointer.
    DispatchMouseTo = target;
    for (TRQRoiEntry& e : Rois) e.Lens->DispatchMouseTo = target;
    UnselectAllRois();
    ApplyCursor(BaseCursor);
}

void TRQRoiMaster::SetShowFloatingRoi(bool show)
{
    // Switching to the present state again would otherwise unselect the lenses and restack them
    // for nothing.
    if (show == ShowFloatingRoi) return;
    ShowFloatingRoi = show;
    if (show) {
        for (TRQRoiEntry& e : Rois) e.Lens->DispatchMouseTo = this;
        if (!FloatingRoi) {
            FloatingRoi = NewLens();
            // Just OnMove is bound, not the end of a move, so steering the floating lens makes no
            // undo entries.
            FloatingRoi->OnMove = [this](TObject* s) { OnChildRoiMove(s); };
            FloatingRoi->SetCursor(crNone);
            FloatingRoi->DispatchMouseTo = this;
            FloatingRoi->SetRQImageData(ImageData);
            FloatingRoi->SetBounds(0, 0, 200, 200);
        }
    } else {
        // ShowFloatingRoi was set to false above, so the lenses go back to the target that was in
        // force before.
        for (TRQRoiEntry& e : Rois) e.Lens->DispatchMouseTo = DispatchMouseTo;
        FloatingRoi.reset();
    }
    UnselectAllRois();
    BringAllToFront();
    // The visible cursor depends on ShowFloatingRoi, so it is applied again after the switch.
    ApplyCursor(BaseCursor);
}

void TRQRoiMaster::SetCursor(TCursor cursor)
{
    // Remembered apart from the cursor shown, so that it can return when the pointer leaves a
    // lens's sizing edge.
    BaseCursor = cursor;
    ApplyCursor(cursor);
}

void TRQRoiMaster::ApplyCursor(TCursor cursor)
{
    if (ShowFloatingRoi) cursor = crNone;
    // Reported only on a real change, and before the control takes the new cursor.
    if (GetCursor() != cursor && OnCursorChange) OnCursorChange(this, cursor);
    TRQGraphicControl::SetCursor(cursor);
}

void TRQRoiMaster::OnChildRoiCursorChange(TObject*, TCursor cursor)
{
    // Only the sizing cursors of a lens are passed on; any other one brings back the base cursor.
    if (cursor == crSizeNESW || cursor == crSizeNS || cursor == crSizeNWSE || cursor == crSizeWE)
        ApplyCursor(cursor);
    else
        ApplyCursor(BaseCursor);
}

bool TRQRoiMaster::HitTest(const TPoint& hostPoint, TRQRoiTool* lens) const
{
    if (!lens) return false;
    const int x = hostPoint.X - lens->GetLeft();
    const int y = hostPoint.Y - lens->GetTop();
    // Both edges count as inside: a lens at 10 with width 50 is hit from 10 to 60.
    return x >= 0 && x <= lens->GetWidth() && y >= 0 && y <= lens->GetHeight();
}

TRQGraphicControl* TRQRoiMaster::MouseTarget() const
{
    // An outside target takes precedence over the active lens; null means that this control
    // handles the event itself.
    if (DispatchMouseTo) return DispatchMouseTo;
    return ActiveRoi;
}

void TRQRoiMaster::Forward(TRQGraphicControl* target, int& x, int& y) const
{
    // Goes from this control's coordinates to the target's by way of the host: with this control
    // at 10 and the target at 100, x = 130 becomes 40. The target must not be null.
    x += GetLeft() - target->GetLeft();
    y += GetTop() - target->GetTop();
}

void TRQRoiMaster::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (!ShowFloatingRoi) {
        if (!DispatchMouseTo) {
            const TPoint p{x + GetLeft(), y + GetTop()};
            UnselectAllRois();
            // Searched from the back, because the lens added last lies on top. A press beside all
            // lenses leaves none selected.
            for (auto it = Rois.rbegin(); it != Rois.rend(); ++it) {
                if (HitTest(p, it->Lens.get())) {
                    it->Lens->SetSelected(true);
                    it->Lens->SetEnableMovability(true);
                    ActiveRoi = it->Lens.get();
                    break;
                }
            }
        }
        if (TRQGraphicControl* target = MouseTarget()) {
            Forward(target, x, y);
            target->MouseDown(button, shift, x, y);
            return;
        }
    } else if (button == mbRight) {
        // The starting point for sizing the floating lens; MouseMove measures from it and moves it
        // along.
        PreviousMouse = TPoint{x, y};
    }
    TRQGraphicControl::MouseDown(button, shift, x, y);
}

void TRQRoiMaster::MouseMove(TShiftState shift, int x, int y)
{
    if (!ShowFloatingRoi) {
        if (TRQGraphicControl* target = MouseTarget()) {
            Forward(target, x, y);
            target->MouseMove(shift, x, y);
            return;
        }
    } else if (FloatingRoi) {
        TRQRoiTool& f = *FloatingRoi;
        if (shift & ssRight) {
            const int dx = x - PreviousMouse.X;
            const int dy = PreviousMouse.Y - y;
            // Both edges move, so the lens grows about its centre: 10 pixels to the right make it
            // 20 wider, and 10 pixels up make it 20 taller.
            int left = f.GetLeft() - dx;
            int right = f.GetLeft() + f.GetWidth() + dx;
            int top = f.GetTop() - dy;
            int bottom = f.GetTop() + f.GetHeight() + dy;
            const auto limit = [](int& lo, int& hi, int minimum, int maximum) {
                const int c = lo + (hi - lo) / 2;
                if (hi - lo < minimum) {
                    // Halves are whole numbers, so an odd limit comes out one smaller: a minimum
                    // of 25 gives 24.
                    lo = c - minimum / 2;
                    hi = c + minimum / 2;
                } else if (hi - lo > maximum) {
                    lo = c - maximum / 2;
                    hi = c + maximum / 2;
                }
            };
            limit(left, right, MinRoiSize.X, MaxRoiSize.X);
            limit(top, bottom, MinRoiSize.Y, MaxRoiSize.Y);
            f.SetBounds(left, top, right - left, bottom - top);
            PreviousMouse = TPoint{x, y};
        } else {
            // Lens bounds are in host coordinates, so this control's own position is added before
            // the lens is centred on the pointer.
            const int hx = x + GetLeft();
            const int hy = y + GetTop();
            f.SetBounds(hx - f.GetWidth() / 2, hy - f.GetHeight() / 2, f.GetWidth(), f.GetHeight());
        }
    }
    TRQGraphicControl::MouseMove(shift, x, y);
}

void TRQRoiMaster::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (!ShowFloatingRoi) {
        if (TRQGraphicControl* target = MouseTarget()) {
            Forward(target, x, y);
            target->MouseUp(button, shift, x, y);
            return;
        }
    }
    bool dropped = false;
    if (ShowFloatingRoi && button == mbLeft && DropWhenMouseClick && FloatingRoi) {
        std::unique_ptr<TRQRoiTool> lens = NewLens();
        // The floating lens goes on following the pointer; a copy of it is what stays on the
        // image.
        lens->Assign(FloatingRoi.get());
        lens->SetCursor(crNone);
        // Converted while the lens is still held here, since AddRoi takes it over.
        const TRect rect = UpdateRoiToolPosition(lens->BoundsRect());
        TRQRoiTool* added = AddRoi(std::move(lens), rect);
        auto entry = std::make_unique<TRQRoiUndoDrop>();
        // AddRoi appends, so the last entry is the lens just dropped.
        entry->RoiId = Rois.back().Id;
        (void)added;
        AddToUndoBuffer(std::move(entry));
        FitToMaxSize();
        dropped = true;
    }
    if (ShowFloatingRoi && button == mbRight && FloatingRoi && OnPlacePointer)
        OnPlacePointer(this, TPoint{FloatingRoi->GetLeft() + FloatingRoi->GetWidth() / 2,
                                    FloatingRoi->GetTop() + FloatingRoi->GetHeight() / 2});
    TRQGraphicControl::MouseUp(button, shift, x, y);
    // Comes last, so the handler finds the lens in the list and its undo entry made.
    if (dropped) Fire(OnRoiDrop);
}

bool TRQRoiMaster::MouseWheel(TShiftState shift, int delta, int x, int y)
{
    if (!ShowFloatingRoi) {
        if (TRQGraphicControl* target = MouseTarget()) {
            Forward(target, x, y);
            return target->MouseWheel(shift, delta, x, y);
        }
    }
    return false;
}

void TRQRoiMaster::OnChildRoiMove(TObject* sender)
{
    // While one lens is dragged under this flag, the others skip an update, which saves redrawing
    // them at each step.
    if (!SpeedOptimization) return;
    for (TRQRoiEntry& e : Rois)
        if (e.Lens.get() != sender) e.Lens->SkipUpdate();
    if (FloatingRoi && FloatingRoi.get() != sender) FloatingRoi->SkipUpdate();
}

void TRQRoiMaster::OnChildRoiMoveEnd(TObject* sender, TRQSizeCommand)
{
    const int i = IndexOf(dynamic_cast<TRQRoiTool*>(sender));
    // A sender that is not in the list, such as the floating lens, has no stored rectangle to
    // update.
    if (i < 0) return;
    TRQRoiEntry& e = Rois[static_cast<std::size_t>(i)];
    const TRect n = UpdateRoiToolPosition(e.Lens->BoundsRect());
    bool sameLens = false;
    // Successive moves of one lens share an entry. Moving from A to B and then to C keeps only A,
    // so one undo goes back to A. Force makes the next move start an entry of its own.
    if (!UndoList.empty() && UndoList.back()->GetType() == uotMoveRoi)
        sameLens = static_cast<TRQRoiUndoMove&>(*UndoList.back()).RoiId == e.Id;
    // A press and release that leaves the rectangle as it was makes no entry.
    if (!(sameLens && !Force) && !(e.Rect == n)) {
        auto entry = std::make_unique<TRQRoiUndoMove>();
        entry->PreviousRect = e.Rect;
        entry->RoiId = e.Id;
        AddToUndoBuffer(std::move(entry));
        FitToMaxSize();
        Force = false;
    }
    e.Rect = n;
}

// ---- undo ----

void TRQRoiMaster::AddToUndoBuffer(std::unique_ptr<TRQUndoOperation> entry)
{
    // A null entry records nothing and just reports the modification.
    if (entry) {
        UndoList.push_back(std::move(entry));
        Fire(OnUndoEventGenerated);
    }
    Fire(OnModify);
}

void TRQRoiMaster::DeleteFromUndoBuffer(int index)
{
    if (index < 0 || index >= static_cast<int>(UndoList.size())) return;
    UndoList.erase(UndoList.begin() + index); // owned lenses go with the entry
}

// Drops the oldest operations first, so the latest ones can still be undone.
void TRQRoiMaster::FitToMaxSize()
{
    while (static_cast<int>(UndoList.size()) > UndoBufferMaxSize) DeleteFromUndoBuffer(0);
}

void TRQRoiMaster::SetUndoBufferMaxSize(int size)
{
    if (size < 0) return;
    UndoBufferMaxSize = size;
    FitToMaxSize();
}

bool TRQRoiMaster::Undo(TRQUndoOperationType& type)
{
    if (UndoList.empty()) {
        // Even with nothing to undo, the lenses are put back to their stored rectangles.
        RePositionRois();
        return false;
    }
    TRQUndoOperation& entry = *UndoList.back();
    switch (entry.GetType()) {
    case uotMoveRoi: {
        auto& m = static_cast<TRQRoiUndoMove&>(entry);
        // The lens may have been destroyed since; the entry is then used up without effect.
        if (TRQRoiEntry* e = FindEntry(m.RoiId)) e->Rect = m.PreviousRect;
        break;
    }
    case uotDropRoi: {
        auto& d = static_cast<TRQRoiUndoDrop&>(entry);
        if (TRQRoiEntry* e = FindEntry(d.RoiId)) DeleteRoi(e->Lens.get());
        break;
    }
    case uotDeleteRoi: {
        auto& d = static_cast<TRQRoiUndoDelete&>(entry);
        if (d.Entry.Lens) {
            TRQRoiEntry back = std::move(d.Entry);
            back.Lens->SetVisible(true);
            BindLens(*back.Lens);
            // The lens goes to the end of the list and so on top, not to its former place. It
            // keeps its id, so older move entries find it again.
            Rois.push_back(std::move(back));
            BringAllToFront();
        }
        break;
    }
    case uotDeleteAllRois: {
        auto& d = static_cast<TRQRoiUndoDeleteAll&>(entry);
        for (TRQRoiEntry& back : d.Entries) {
            back.Lens->SetVisible(true);
            BindLens(*back.Lens);
            Rois.push_back(std::move(back));
        }
        d.Entries.clear();
        BringAllToFront();
        break;
    }
    default: break;
    }
    // Read before the entry is erased, as the reference points into the list.
    type = entry.GetType();
    DeleteFromUndoBuffer(static_cast<int>(UndoList.size()) - 1);
    Fire(OnModify);
    // The cases above change stored rectangles and the list; this is what moves the controls on
    // screen.
    RePositionRois();
    return true;
}

bool TRQRoiMaster::TypeOfLastOperation(TRQUndoOperationType& type, std::string& caption) const
{
    if (UndoList.empty()) return false;
    type = UndoList.back()->GetType();
    caption = UndoList.back()->GetCaption();
    return true;
}

bool TRQRoiMaster::TimeStampOfLastOperation(std::int64_t& stamp) const
{
    if (UndoList.empty()) return false;
    stamp = UndoList.back()->TimeStamp;
    return true;
}

// ---- XML ----

std::string TRQRoiMaster::GetXml() const
{
    // Holds the placed lenses and the kept density tools; the floating lens and the undo list are
    // not written.
    CSafePtr<CXmlTreeNode> root(new CXmlTreeNode("roi_graphics"));
    for (const TRQRoiEntry& e : Rois) {
        CSafePtr<CXmlTreeNode> tool(new CXmlTreeNode("roi_tool"));
        TRQRoiTool& lens = *e.Lens;
        SetAttributeChild(*tool, "roi_shape", RoiToolShapeToText(lens.GetShape()));
        SetAttributeChild(*tool, "roi_dissolve", lens.GetDissolve() ? "1" : "0");
        SetAttributeChild(*tool, "roi_dissolve_radius_percentage", std::to_string(lens.GetDissolveRadiusPercentage()));
        SetAttributeChild(*tool, "roi_magnification", std::to_string(lens.GetMagnification()));
        SetAttributeChild(*tool, "roi_use_background_lut", lens.GetUseBackgroundLut() ? "1" : "0");
        // Image coordinates, so the saved text does not depend on the zoom, pan or orientation in
        // use.
        SetAttributeChild(*tool, "roi_topleft_x", std::to_string(e.Rect.Left));
        SetAttributeChild(*tool, "roi_topleft_y", std::to_string(e.Rect.Top));
        SetAttributeChild(*tool, "roi_bottomright_x", std::to_string(e.Rect.Right));
        SetAttributeChild(*tool, "roi_bottomright_y", std::to_string(e.Rect.Bottom));
        CSafePtr<CXmlTreeNode> settings(new CXmlTreeNode());
        settings->ParseXml(lens.GetXml());
        tool->AppendNode(settings);
        root->AppendNode(tool);
    }
    // The density tools read by SetXml are written back, so loading and saving does not lose them.
    for (const CSafePtr<CXmlTreeNode>& kept : {KeptDensityAreas, KeptDensityLines}) {
        if (!kept.IsValid()) continue;
        for (std::size_t i = 0; i < kept->GetChildCount(); ++i) root->AppendNode(kept->GetChildAt(i));
    }
    return root->GetXml();
}

void TRQRoiMaster::SetXml(const std::string& text)
{
    const int limit = UndoBufferMaxSize;
    // Empties the undo list first: its entries belong to lenses that are about to be destroyed.
    SetUndoBufferMaxSize(0);
    UnselectAllRois();
    DestroyAllRois();
    KeptDensityAreas = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("roi_graphics"));
    KeptDensityLines = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("roi_graphics"));
    CSafePtr<CXmlTreeNode> root(new CXmlTreeNode());
    // Empty text is a valid input and leaves the master without lenses or density tools.
    if (!text.empty()) root->ParseXml(text);
    // Needed after success and failure alike. It brings back the undo limit, and its setters give
    // the new lenses their bounds, since AddRoi stores just the rectangle.
    const auto finish = [&] {
        SetUndoBufferMaxSize(limit);
        SetZoomPercentage(ZoomPercentage);
        SetPanPositionX(PanPositionX);
        SetPanPositionY(PanPositionY);
        BringAllToFront();
    };
    try {
        GenerateRois(*root);
        GenerateDensityAreas(*root);
        GenerateDensityLines(*root);
    } catch (...) {
        // The lenses read so far stay; the limit comes back; the caller hears of the error.
        finish();
        throw;
    }
    finish();
}

void TRQRoiMaster::GenerateRois(CXmlTreeNode& node)
{
    for (const tXmlTreeNodePtr& tool : node.GetMatchingChildren("roi_tool")) {
        // Read every field first, so that a failing element makes no lens.
        bool known = false;
        const TRQRoiToolShape shape = TextToRoiToolShape(tool->GetAttributeChildValue("roi_shape"), known);
        const int dissolve = ReadIntField(*tool, "roi_dissolve");
        const int radius = ReadIntField(*tool, "roi_dissolve_radius_percentage");
        const int magnification = ReadIntField(*tool, "roi_magnification");
        const int background = ReadIntField(*tool, "roi_use_background_lut");
        TRect rect;
        rect.Left = ReadIntField(*tool, "roi_topleft_x");
        rect.Top = ReadIntField(*tool, "roi_topleft_y");
        rect.Right = ReadIntField(*tool, "roi_bottomright_x");
        rect.Bottom = ReadIntField(*tool, "roi_bottomright_y");
        std::unique_ptr<TRQRoiTool> lens = NewLens();
        lens->SetCursor(crNone);
        lens->SetRQImageData(ImageData);
        lens->SetVisible(GetVisible());
        tXmlTreeNodePtr& settings = tool->GetOrAddChild("image_element");
        // The lens's own settings are loaded first, so the fields read above win wherever both set
        // the same thing.
        lens->SetXml(settings.IsValid() ? settings->GetXml() : std::string());
        lens->SetRoiToolShape(shape);
        lens->SetDissolve(dissolve != 0);
        lens->SetDissolveRadiusPercentage(radius);
        lens->SetMagnification(magnification);
        lens->SetUseBackgroundLut(background != 0);
        AddRoi(std::move(lens), rect);
    }
}

void TRQRoiMaster::GenerateDensityAreas(CXmlTreeNode& node)
{
    // Starts from an empty node, so tools of an earlier document are not carried over. The
    // elements are not interpreted, merely held for GetXml.
    KeptDensityAreas = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("roi_graphics"));
    for (const tXmlTreeNodePtr& child : node.GetMatchingChildren("area_density_tool")) {
        child->SetModified(true);
        KeptDensityAreas->AppendNode(child);
    }
}

void TRQRoiMaster::GenerateDensityLines(CXmlTreeNode& node)
{
    KeptDensityLines = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("roi_graphics"));
    for (const tXmlTreeNodePtr& child : node.GetMatchingChildren("line_density_tool")) {
        child->SetModified(true);
        KeptDensityLines->AppendNode(child);
    }
}
