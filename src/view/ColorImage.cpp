/*
 * Draws a CImage as a scaled 32-bit bitmap in a pannable control, and adds undo of turns and flips
 * in the Ex class. Setters change zoom, fit, pan or image state; UpdateMinimizedData rebuilds the
 * cached bitmap from it, and Paint copies the visible part out. Pan values are in pixels of the
 * scaled bitmap, while the centre of interest is in image pixels, so it survives a zoom change.
 * Setters store pan values unchecked and Paint brings them into range. The stub interface forwards
 * calls to a display and gives neutral answers while it has none.
 */
#include "view/ColorImage.h"

#include <algorithm>
#include <cmath>

#include "image/Image.h"
#include "processing/WindowConversions.h"

// ---- stub interface ----

TObject* TRQColorImageStubIFImpl::GetImageControl() { return Image; }
// Pseudo colour windowing has no effect here: both setters drop their value.
void TRQColorImageStubIFImpl::SetPseudoColorWindowOffset(int) {}
void TRQColorImageStubIFImpl::SetPseudoColorWindowWidth(int) {}
void TRQColorImageStubIFImpl::SetFitToView(bool fit)
{
    if (Image)
        Image->SetFitToView(fit);
}
void TRQColorImageStubIFImpl::SetZoomPercentage(Currency percent)
{
    if (Image)
        Image->SetZoomPercentage(percent);
}
void TRQColorImageStubIFImpl::SetPanPosX(int x)
{
    if (Image)
        Image->SetPanPosX(x);
}
void TRQColorImageStubIFImpl::SetPanPosY(int y)
{
    if (Image)
        Image->SetPanPosY(y);
}
// Without a display the numeric getters answer 0, so a caller that divides by a width or zoom must
// check for 0 first.
Currency TRQColorImageStubIFImpl::GetZoomPercentage() { return Image ? Image->GetZoomPercentage() : 0; }
int TRQColorImageStubIFImpl::GetOriginalWidth() { return Image ? Image->GetOriginalWidth() : 0; }
int TRQColorImageStubIFImpl::GetOriginalHeight() { return Image ? Image->GetOriginalHeight() : 0; }
int TRQColorImageStubIFImpl::GetPanPosX() { return Image ? Image->GetPanPosX() : 0; }
int TRQColorImageStubIFImpl::GetPanPosY() { return Image ? Image->GetPanPosY() : 0; }
bool TRQColorImageStubIFImpl::GetFitToView() { return Image && Image->GetFitToView(); }
// Without a display the caller gets a default-constructed hook. The setters below drop a hook when
// there is no display; it isn't kept for one attached later.
TMouseEvent TRQColorImageStubIFImpl::GetOnImageMouseDown() { return Image ? Image->MouseDownHook : TMouseEvent(); }
TMouseEvent TRQColorImageStubIFImpl::GetOnImageMouseUp() { return Image ? Image->MouseUpHook : TMouseEvent(); }
TMouseMoveEvent TRQColorImageStubIFImpl::GetOnImageMouseMove()
{
    return Image ? Image->MouseMoveHook : TMouseMoveEvent();
}
TMouseWheelEvent TRQColorImageStubIFImpl::GetOnImageMouseWheel()
{
    return Image ? Image->MouseWheelHook : TMouseWheelEvent();
}
void TRQColorImageStubIFImpl::SetOnImageMouseDown(TMouseEvent hook)
{
    if (Image)
        Image->MouseDownHook = std::move(hook);
}
void TRQColorImageStubIFImpl::SetOnImageMouseUp(TMouseEvent hook)
{
    if (Image)
        Image->MouseUpHook = std::move(hook);
}
void TRQColorImageStubIFImpl::SetOnImageMouseMove(TMouseMoveEvent hook)
{
    if (Image)
        Image->MouseMoveHook = std::move(hook);
}
void TRQColorImageStubIFImpl::SetOnImageMouseWheel(TMouseWheelEvent hook)
{
    if (Image)
        Image->MouseWheelHook = std::move(hook);
}
void TRQColorImageStubIFImpl::Update()
{
    if (Image) {
        Image->Invalidate();
        Image->Update();
    }
}
bool TRQColorImageStubIFImpl::GetImageDimensionsForMinimizing(int& width, int& height)
{
    return Image && Image->GetImageDimensionsForMinimizing(width, height);
}
void TRQColorImageStubIFImpl::SetCenterOfInterestForZooming(int x, int y)
{
    if (Image)
        Image->SetCenterOfInterestForZooming(x, y);
}

// ---- display ----

TRQColorImage::TRQColorImage()
{
    SetBounds(0, 0, 300, 300);
    BackGroundColor = clYellow;
}

TRQColorImage::~TRQColorImage() = default;

// A null image is ignored, so the previous picture stays on show. The orientation is written into
// the passed image itself, not into a private copy; code 7 is the one for which
// TranslateToUpperLeftOrientation returns coordinates unchanged.
void TRQColorImage::SetImageData(CSafePtr<CImage> image)
{
    if (!image.Get())
        return;
    image->SetOrientation(7);
    Image = image;
    UpdateMinimizedData();
    Invalidate();
}

// Call this after changing the pixels of the current image in place: Paint rebuilds the bitmap
// only when its size no longer matches, so changed content alone would not show.
void TRQColorImage::UpdateAfterEditingImageData()
{
    UpdateMinimizedData();
    Invalidate();
}

int TRQColorImage::GetOriginalWidth() { return Image.Get() ? static_cast<int>(Image->width) : GetWidth(); }
int TRQColorImage::GetOriginalHeight() { return Image.Get() ? static_cast<int>(Image->height) : GetHeight(); }

// Gives the size of the scaled picture. On false, width and height are left untouched, which is
// why callers preset them. Results may round to 0: an image 40 wide at 1% gives 0.4, hence 0, so
// callers that divide by the size or allocate from it raise it to at least 1.
bool TRQColorImage::GetImageDimensionsForMinimizing(int& width, int& height)
{
    if (!Image.Get() || Image->width == 0 || Image->height == 0)
        return false;
    const double wi = Image->width;
    const double hi = Image->height;
    if (FitToView) {
        // The smaller ratio wins, so the whole image fits with its proportions kept. A 600 x 400
        // image in a 300 x 300 control has ratios 0.5 and 0.75, giving 300 x 200.
        const double s = std::min(GetWidth() / wi, GetHeight() / hi);
        width = static_cast<int>(RoundHalfAwayFromZero(wi * s));
        height = static_cast<int>(RoundHalfAwayFromZero(hi * s));
    } else {
        const Currency r = CurrencyDivide(ZoomPercentageField, CurrencyFromInt(100));
        width = static_cast<int>(RoundHalfAwayFromZero(CurrencyToDouble(CurrencyMultiply(CurrencyFromInt(Image->width), r))));
        height =
            static_cast<int>(RoundHalfAwayFromZero(CurrencyToDouble(CurrencyMultiply(CurrencyFromInt(Image->height), r))));
    }
    return true;
}

// Rebuilds the cached bitmap by nearest-neighbour sampling of frame 0. It must run after each
// change to the image, zoom or fit mode. A missing frame buffer gives an opaque black picture.
void TRQColorImage::UpdateMinimizedData()
{
    if (!Image.Get())
        return;
    int w = 1, h = 1;
    GetImageDimensionsForMinimizing(w, h);
    w = std::max(w, 1);
    h = std::max(h, 1);
    Bitmap.Resize(w, h);
    const unsigned char* pixels = Image->GetFrameBuffer(0);
    const unsigned bpp = Image->bytesPerPixel;
    const unsigned samples = Image->samplesPerPixel ? Image->samplesPerPixel : 1;
    const unsigned bytesPerSample = std::max(1u, bpp / samples);
    // Deeper samples lose their low bits to fit 8: with 12 bits the shift is 4, so 4095 becomes
    // 255. A sample holding more than its declared bits is capped at 255 instead of spilling into
    // the neighbouring colour channel.
    const unsigned shift = Image->bits > 8 ? Image->bits - 8 : 0;
    auto sample = [&](const unsigned char* p) -> unsigned {
        if (bytesPerSample == 1)
            return *p;
        // Samples of two bytes are read low byte first.
        const unsigned v = static_cast<unsigned>(p[0]) | (static_cast<unsigned>(p[1]) << 8);
        return std::min(255u, v >> shift);
    };
    for (int y = 0; y < h; ++y) {
        std::uint32_t* row = Bitmap.Row(y);
        // Bitmap row 199 of 200 in a 400-row image takes source row 398. The product is formed in
        // 64 bits so that large images can't overflow it.
        const unsigned sy = std::min<unsigned>(Image->height - 1, static_cast<unsigned>(
                                                                       static_cast<std::uint64_t>(y) * Image->height / h));
        for (int x = 0; x < w; ++x) {
            const unsigned sx = std::min<unsigned>(Image->width - 1, static_cast<unsigned>(
                                                                         static_cast<std::uint64_t>(x) * Image->width / w));
            const unsigned char* p = pixels ? pixels + (static_cast<std::size_t>(sy) * Image->width + sx) * bpp : nullptr;
            std::uint32_t rgb = 0;
            if (p && samples >= 3 && bpp >= 3 * bytesPerSample) {
                // Colour pixels are stored blue, green, red.
                rgb = (sample(p + 2 * bytesPerSample) << 16) | (sample(p + bytesPerSample) << 8) | sample(p);
            } else if (p) {
                const unsigned g = sample(p);
                rgb = (g << 16) | (g << 8) | g;
            }
            row[x] = 0xFF000000u | rgb;
        }
    }
    // In fit mode the stored zoom follows the fitted one, so switching fit off carries on at the
    // size last shown.
    if (FitToView)
        ZoomPercentageField = GetZoomPercentage();
    // Fires on every rebuild, also after a turn, flip or pixel edit, so a handler can't assume
    // that the percentage differs.
    if (OnZoomPercentageChange)
        OnZoomPercentageChange(this);
}

// In fit mode the answer is computed from the present control size: 600 x 400 in 300 x 300 gives
// the smaller of 0.5 and 0.75, times 100, so 50.
Currency TRQColorImage::GetZoomPercentage()
{
    if (FitToView && Image.Get() && Image->width && Image->height) {
        const Currency qx = CurrencyDivide(CurrencyFromInt(GetWidth()), CurrencyFromInt(Image->width));
        const Currency qy = CurrencyDivide(CurrencyFromInt(GetHeight()), CurrencyFromInt(Image->height));
        return CurrencyMultiply(CurrencyFromInt(100), std::min(qx, qy));
    }
    return ZoomPercentageField;
}

// The new percentage is stored first because the pan adjustment measures the scaled picture with
// it. In fit mode the rebuild then replaces the stored value with the fitted percentage.
void TRQColorImage::SetZoomPercentage(Currency percent)
{
    percent = std::clamp(percent, CurrencyFromInt(1), MaxZoomPercentage);
    ZoomPercentageField = percent;
    AdjustPanPositionToCenterOfInterest();
    UpdateMinimizedData();
    Invalidate();
}

// Zero, negative and unchanged limits are ignored. Lowering the limit below the current zoom pulls
// the zoom down with it; raising it leaves the zoom alone.
void TRQColorImage::SetMaxZoomPercentage(Currency percent)
{
    if (percent <= 0 || percent == MaxZoomPercentage)
        return;
    MaxZoomPercentage = percent;
    if (ZoomPercentageField > percent)
        SetZoomPercentage(percent);
}

void TRQColorImage::SetFitToView(bool fit)
{
    FitToView = fit;
    UpdateMinimizedData();
    Invalidate();
}

void TRQColorImage::FirePanPosChange()
{
    if (OnPanPosChange)
        OnPanPosChange(this);
}

// Moves the view and makes its middle the new centre of interest. The anchor is dropped, so a
// later zoom holds the middle and not an earlier click. For an image 600 wide at 200% (w = 1200)
// in a 300 wide control, x = 100 gives (100 + 150) * 0.5 = 125.
void TRQColorImage::SetPanPosX(int x)
{
    PanX = x;
    Anchor.Clear();
    int w = 1, h = 1;
    if (GetImageDimensionsForMinimizing(w, h)) {
        w = std::max(w, 1);
        CenterX = static_cast<int>((x + std::min(w, GetWidth()) / 2) * (static_cast<float>(Image->width) / w));
    }
    FirePanPosChange();
    Invalidate();
}

void TRQColorImage::SetPanPosY(int y)
{
    PanY = y;
    Anchor.Clear();
    int w = 1, h = 1;
    if (GetImageDimensionsForMinimizing(w, h)) {
        h = std::max(h, 1);
        CenterY = static_cast<int>((y + std::min(h, GetHeight()) / 2) * (static_cast<float>(Image->height) / h));
    }
    FirePanPosChange();
    Invalidate();
}

// Takes a point in control coordinates. At 200% with a pan of 300, a click at 100 lies at 400 in
// the scaled picture and so at image column 200. A point outside the picture falls back to 0 on
// that axis.
void TRQColorImage::SetCenterOfInterestForZooming(int x, int y)
{
    int w = 1, h = 1;
    GetImageDimensionsForMinimizing(w, h);
    w = std::max(w, 1);
    h = std::max(h, 1);
    // The next zoom keeps the clicked place under the click.
    if (Image.Get())
        Anchor.Set(x, y, GetPanPosX(), GetPanPosY(), w, h, int(Image->width), int(Image->height));
    else
        Anchor.Clear();
    x += GetPanPosX();
    y += GetPanPosY();
    if (x < 0 || x >= w)
        x = 0;
    if (y < 0 || y >= h)
        y = 0;
    if (Image.Get()) {
        // The width ratio serves both axes, since the picture is scaled equally in both
        // directions.
        const float ratio = static_cast<float>(Image->width) / w;
        x = static_cast<int>(x * ratio);
        y = static_cast<int>(y * ratio);
    }
    CenterX = x;
    CenterY = y;
}

// Needs the new zoom already stored. An anchor set by a click decides the pan if it can; otherwise
// the centre of interest is put in the middle of the control.
void TRQColorImage::AdjustPanPositionToCenterOfInterest()
{
    if (!Image.Get() || Image->width == 0)
        return;
    int w = 0, h = 0;
    GetImageDimensionsForMinimizing(w, h);
    if (Anchor.TakePan(w, h, int(Image->width), int(Image->height), PanX, PanY)) {
        // From now on the centre of interest is the middle of the view again,
        // as after a pan.
        if (w > 0 && h > 0) {
            CenterX = static_cast<int>((PanX + std::min(w, GetWidth()) / 2) * (static_cast<float>(Image->width) / w));
            CenterY = static_cast<int>((PanY + std::min(h, GetHeight()) / 2) * (static_cast<float>(Image->height) / h));
        }
        FirePanPosChange();
        return;
    }
    const float q = static_cast<float>(w) / Image->width;
    // Centre 200 at scale 2 in a 300 wide control gives 400 - 150 = 250. The result may be
    // negative or too large until Paint limits it.
    PanX = static_cast<int>(CenterX * q) - GetWidth() / 2;
    PanY = static_cast<int>(CenterY * q) - GetHeight() / 2;
    FirePanPosChange();
}

// Painting can change state: it may rebuild the bitmap, correct the pan and fire the pan event.
// With no image it only fills the background and leaves LastPaintSuccessful as it was.
void TRQColorImage::Paint(TRQCanvas& canvas)
{
    const std::uint32_t background = ColorToRGB(BackGroundColor);
    if (!Image.Get()) {
        canvas.FillRect(ClientRect(), background);
        return;
    }
    try {
        int w = 0, h = 0;
        GetImageDimensionsForMinimizing(w, h);
        // Catches a control resized in fit mode, where the wanted size changes without a setter
        // call. The sizes are raised to 1 as in the rebuild; otherwise a picture rounded to 0
        // would be rebuilt on each paint.
        if (std::max(w, 1) != Bitmap.Width() || std::max(h, 1) != Bitmap.Height())
            UpdateMinimizedData();
        const int cw = GetWidth();
        const int ch = GetHeight();
        const int oldX = PanX, oldY = PanY;
        PanX = std::max(PanX, 0);
        PanY = std::max(PanY, 0);
        // A bitmap 600 wide in a 300 wide control allows pans 0 to 300; a narrower bitmap sits at
        // the left edge with pan 0.
        PanX = Bitmap.Width() >= cw ? std::min(PanX, Bitmap.Width() - cw) : 0;
        PanY = Bitmap.Height() >= ch ? std::min(PanY, Bitmap.Height() - ch) : 0;
        if (PanX != oldX || PanY != oldY)
            FirePanPosChange();
        if (Bitmap.Width() < cw)
            canvas.FillRect(TRect{Bitmap.Width(), 0, cw, ch}, background);
        if (Bitmap.Height() < ch)
            canvas.FillRect(TRect{0, Bitmap.Height(), cw, ch}, background);
        if (FitToView) {
            canvas.StretchDraw(Bitmap, TRect{0, 0, Bitmap.Width(), Bitmap.Height()},
                               TRect{0, 0, Bitmap.Width(), Bitmap.Height()});
        } else {
            // Source and target have equal size, so nothing is scaled here; zoom is already in the
            // bitmap.
            const TRect source{PanX, PanY, std::min(PanX + cw, Bitmap.Width()), std::min(PanY + ch, Bitmap.Height())};
            canvas.StretchDraw(Bitmap, source, TRect{0, 0, source.Width(), source.Height()});
        }
        LastPaintSuccessful = true;
    } catch (...) {
        // An exception ends here and is reported only through the flag.
        LastPaintSuccessful = false;
    }
}

// Turns the image object itself, not just the bitmap, so other holders of that object see the
// change. False means there was no image, which tells the Ex class to record nothing; the other
// turn and the flips work alike.
bool TRQColorImage::RotateLeft()
{
    if (!Image.Get())
        return false;
    Image->Rotate90CounterClockwise();
    UpdateMinimizedData();
    Invalidate();
    return true;
}

bool TRQColorImage::RotateRight()
{
    if (!Image.Get())
        return false;
    Image->Rotate90Clockwise();
    UpdateMinimizedData();
    Invalidate();
    return true;
}

bool TRQColorImage::FlipVertical()
{
    if (!Image.Get())
        return false;
    Image->FlipVertical();
    UpdateMinimizedData();
    Invalidate();
    return true;
}

bool TRQColorImage::FlipHorizontal()
{
    if (!Image.Get())
        return false;
    Image->FlipHorizontal();
    UpdateMinimizedData();
    Invalidate();
    return true;
}

// Maps a control point to an image pixel, or returns false outside the picture with the outputs
// untouched. With a bitmap 300 wide for an image of 600, bitmap column 150 gives 300.
bool TRQColorImage::GetPixelPositionInOriginalImage(int x, int y, int& imageX, int& imageY)
{
    if (!Image.Get() || Bitmap.Width() <= 0 || Bitmap.Height() <= 0)
        return false;
    const int bx = x + GetPanPosX();
    const int by = y + GetPanPosY();
    if (bx < 0 || by < 0 || bx >= Bitmap.Width() || by >= Bitmap.Height())
        return false;
    imageX = static_cast<int>(static_cast<std::int64_t>(bx) * Image->width / Bitmap.Width());
    imageY = static_cast<int>(static_cast<std::int64_t>(by) * Image->height / Bitmap.Height());
    return true;
}

// The value comes from the scaled bitmap, so it is already reduced to 8 bits per channel.
bool TRQColorImage::GetOriginalPixelValueAt(int x, int y, TColor& colour)
{
    const int bx = x + GetPanPosX();
    const int by = y + GetPanPosY();
    if (!Image.Get() || bx < 0 || by < 0 || bx >= Bitmap.Width() || by >= Bitmap.Height())
        return false;
    const std::uint32_t rgb = Bitmap.Pixel(bx, by) & 0xFFFFFF;
    // Swaps red and blue, as TColor keeps red in the low byte: 0x112233 becomes 0x332211.
    colour = ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
    return true;
}

// Codes 0 to 3 swap the axes, 4 to 7 keep them. In a 600 x 400 image with code 4, point (100, 50)
// becomes (500, 350). An unknown code negates both values and still returns true.
bool TRQColorImage::TranslateToUpperLeftOrientation(int x, int y, double& outX, double& outY)
{
    if (!Image.Get())
        return false;
    const double w = Image->width;
    const double h = Image->height;
    // The same conversion as the grey display's.
    switch (Image->orientation) {
    case 0: outX = h - y; outY = w - x; break;
    case 1: outX = h - y; outY = x; break;
    case 2: outX = y; outY = w - x; break;
    case 3: outX = y; outY = x; break;
    case 4: outX = w - x; outY = h - y; break;
    case 5: outX = x; outY = h - y; break;
    case 6: outX = w - x; outY = y; break;
    case 7: outX = x; outY = y; break;
    default: outX = -x; outY = -y; break;
    }
    return true;
}

// ---- undo ----

namespace {

// The branch is chosen at compile time because each record type is asked only for its own member,
// Direction or Axis.
template <class Record> std::unique_ptr<TRQUndoOperation> MakeRecord(std::uint8_t flag)
{
    auto record = std::make_unique<Record>();
    if constexpr (std::is_same_v<Record, TRQUndoRotate>)
        record->Direction = flag;
    else
        record->Axis = flag;
    return record;
}

} // namespace

// While Loading is set, operations change the picture but leave no record. Callers trim the buffer
// afterwards, so the event handler may see one record more than the maximum.
void TRQColorImageEx::AddToUndoBuffer(std::unique_ptr<TRQUndoOperation> record)
{
    if (Loading)
        return;
    Buffer.push_back(std::move(record));
    if (OnUndoEventGenerated)
        OnUndoEventGenerated(this);
}

// Drops the oldest records first. A maximum of 0 empties the buffer, which leaves nothing to undo.
void TRQColorImageEx::FitToMaxSize()
{
    while (static_cast<int>(Buffer.size()) > UndoBufferMaxSize)
        Buffer.pop_front();
}

void TRQColorImageEx::SetUndoBufferMaxSize(int size)
{
    if (size < 0)
        return;
    UndoBufferMaxSize = size;
    FitToMaxSize();
}

// The record is made only after the base class has turned the picture, so the buffer holds no
// failed operations. Flag 0 means left and 1 right; for flips, 0 is vertical and 1 horizontal.
// Undo relies on these values.
bool TRQColorImageEx::RotateLeft()
{
    if (!TRQColorImage::RotateLeft())
        return false;
    AddToUndoBuffer(MakeRecord<TRQUndoRotate>(0));
    FitToMaxSize();
    return true;
}

bool TRQColorImageEx::RotateRight()
{
    if (!TRQColorImage::RotateRight())
        return false;
    AddToUndoBuffer(MakeRecord<TRQUndoRotate>(1));
    FitToMaxSize();
    return true;
}

bool TRQColorImageEx::FlipVertical()
{
    if (!TRQColorImage::FlipVertical())
        return false;
    AddToUndoBuffer(MakeRecord<TRQUndoFlip>(0));
    FitToMaxSize();
    return true;
}

bool TRQColorImageEx::FlipHorizontal()
{
    if (!TRQColorImage::FlipHorizontal())
        return false;
    AddToUndoBuffer(MakeRecord<TRQUndoFlip>(1));
    FitToMaxSize();
    return true;
}

// Takes the newest record and applies its inverse: a left turn is undone by a right turn, and a
// flip by the same flip. The base class methods are named explicitly, because the overrides here
// would record the undo as a new operation. On an empty buffer, type is left untouched.
bool TRQColorImageEx::Undo(TRQUndoOperationType& type)
{
    if (Buffer.empty())
        return false;
    std::unique_ptr<TRQUndoOperation> record = std::move(Buffer.back());
    Buffer.pop_back();
    type = record->GetType();
    if (auto* rotate = dynamic_cast<TRQUndoRotate*>(record.get()))
        rotate->Direction == 0 ? TRQColorImage::RotateRight() : TRQColorImage::RotateLeft();
    else if (auto* flip = dynamic_cast<TRQUndoFlip*>(record.get()))
        flip->Axis == 0 ? TRQColorImage::FlipVertical() : TRQColorImage::FlipHorizontal();
    return true;
}

// Looks at the newest record without removing it; on false the output keeps its old value.
// TypeOfLastOperation follows the same rule.
bool TRQColorImageEx::TimeStampOfLastOperation(std::int64_t& stamp) const
{
    if (Buffer.empty())
        return false;
    stamp = Buffer.back()->TimeStamp;
    return true;
}

bool TRQColorImageEx::TypeOfLastOperation(TRQUndoOperationType& type, std::string& caption) const
{
    if (Buffer.empty())
        return false;
    type = Buffer.back()->GetType();
    caption = Buffer.back()->GetCaption();
    return true;
}
