/*
 * Copies the part of a display's image that lies beneath the lens into a 16-bit image of its own
 * and draws it, magnified if asked, as a square or an ellipse with a fading rim. A full paint runs
 * in a fixed order: find the source window, copy its pixels, take them over as the drawable copy,
 * apply the windowing, refresh the tables, fill PaintTable, draw. The setters just store a value
 * and invalidate, so the work happens in Paint. Mouse input goes to another control when one is
 * set as dispatch target.
 */
#include "view/RQRoiTool.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "filtrix/Filtrix.h"
#include "view/RQImageCustomIFImpl.h"

namespace {

// Truncates toward zero and saturates at the int limits, because casting NaN or an out-of-range
// double to int is undefined behaviour. NaN becomes 0.
int TruncRoi(double value)
{
    if (!(value == value)) return 0;
    if (value >= 2147483647.0) return 2147483647;
    if (value <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(value);
}

// A pixel of a 0xFFRRGGBB value blended toward another: a t + b (1 - t) per channel.
std::uint32_t Blend(std::uint32_t a, std::uint32_t b, float t)
{
    // Starts opaque, then the loop fills the three colour channels. With t within 0..1 a channel
    // cannot exceed 255 and spill into its neighbour: a = 0, b = 200, t = 0.25 gives 150.
    std::uint32_t out = 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        const float ca = static_cast<float>((a >> shift) & 0xFF);
        const float cb = static_cast<float>((b >> shift) & 0xFF);
        out |= static_cast<std::uint32_t>(TruncRoi(ca * t + cb * (1.0f - t))) << shift;
    }
    return out;
}

} // namespace

TRQRoiTool::TRQRoiTool() : PaintTable(65536, 0xFF000000u)
{
    // The lens's grey table may be copied from the image it shows: its own
    // are built at once.
    MakePendingTables();
    LazyTables = false;
}

// Detaching goes through the full setter, so an OnImageDataChanged handler that is still attached
// is called during destruction.
TRQRoiTool::~TRQRoiTool() { SetRQImageData(nullptr); }

// The lens keeps a plain pointer and does not own the image. With null it also lets go of its own
// copy; the two update calls below then return early.
void TRQRoiTool::SetRQImageData(TRQImage* image)
{
    ImageData = image;
    if (!image && Generator.GetCurrentImage().IsValid()) {
        Generator.SetImage(CSafePtr<CImage>(), true);
        LensImage = CSafePtr<CImage>();
    }
    UpdateImageData();
    UpdateMinimizedData(false);
    // Must follow UpdateImageData, which refreshes the pixel range. The window is reset to span
    // that range: values from 100 to 1100 give offset 100 and width 1000.
    Generator.SetWindowOffset(Generator.GetMinPixValAfterBaseOperation());
    Generator.SetWindowWidth(Generator.GetMaxPixValAfterBaseOperation() - Generator.GetMinPixValAfterBaseOperation());
    Fire(OnImageDataChanged);
    AttemptToUpdateLuts();
    Invalidate();
}

void TRQRoiTool::SetRoiToolShape(TRQRoiToolShape shape)
{
    Shape = shape;
    Invalidate();
}

void TRQRoiTool::SetMagnification(int magnification)
{
    // The value is a cut, not a factor: value - 100 is the percentage of the source window trimmed
    // away before stretching, so 150 shows half of it at double size. At 200 nothing would be
    // left, hence the limit of 199.
    Magnification = std::clamp(magnification, 100, 199);
    Invalidate();
}

void TRQRoiTool::SetDissolve(bool dissolve)
{
    Dissolve = dissolve;
    Invalidate();
}

void TRQRoiTool::SetDissolveRadiusPercentage(int percent)
{
    // Sets how much of the ellipse fades into the background; DrawLens divides by this share and
    // treats 0 as no fading.
    DissolveRadiusPercentage = std::clamp(percent, 0, 100);
    Invalidate();
}

void TRQRoiTool::SetSelected(bool selected)
{
    Selected = selected;
    Invalidate();
}

void TRQRoiTool::SetUseBackgroundLut(bool use)
{
    UseBackgroundLut = use;
    Invalidate();
}

void TRQRoiTool::SetUseBackgroundColorMap(bool use)
{
    UseBackgroundColorMap = use;
    Invalidate();
}

bool TRQRoiTool::Assign(TObject* source)
{
    auto* other = dynamic_cast<TRQRoiTool*>(source);
    // Comes before the base Assign because it resets the window to the full range and would
    // otherwise undo window settings made there. If the base then refuses the source, the new
    // image nevertheless stays set.
    if (other) SetRQImageData(other->ImageData);
    if (!TRQCustomImage::Assign(source)) return false;
    if (!other) return true;
    DispatchMouseTo = other->DispatchMouseTo;
    SetRoiToolShape(other->Shape);
    SetMagnification(other->Magnification);
    SetDissolve(other->Dissolve);
    SetDissolveRadiusPercentage(other->DissolveRadiusPercentage);
    SetSelected(other->Selected);
    OnCursorChange = other->OnCursorChange;
    SetUseBackgroundLut(other->UseBackgroundLut);
    return true;
}

void TRQRoiTool::SetCursor(TCursor cursor)
{
    TRQCustomImage::SetCursor(cursor);
    if (OnCursorChange) OnCursorChange(this, cursor);
}

void TRQRoiTool::Invalidate()
{
    // Cancels a pending skip, so a change made after SkipUpdate still gets a full paint. Since the
    // setters end here, several changes drive the counter below zero.
    --SkipCounter;
    TRQCustomImage::Invalidate();
}

// Lets the next paint reuse the existing picture, but only if no change is waiting: from 0 the
// counter becomes 1 and Paint skips; after one Invalidate it goes from -1 to 0 and Paint does the
// full work. The cap at 1 keeps repeated calls from skipping more than one paint.
void TRQRoiTool::SkipUpdate() { SkipCounter = std::min(SkipCounter + 1, 1); }

// ---- source window and lens image ----

bool TRQRoiTool::UpdatePixelSourceWindow()
{
    // Lens and display bounds must share one host coordinate system. The lens is cut to the
    // visible image, and the amount cut at the left and top is kept so that drawing can be shifted
    // by it. Display at 100, lens at 80 and 50 wide: clipX is 20 and the window covers display
    // columns 0 to 30.
    if (!ImageData) return false;
    int s0x = GetLeft();
    int s0y = GetTop();
    int s1x = GetLeft() + GetWidth();
    int s1y = GetTop() + GetHeight();
    const int t0x = ImageData->GetLeft();
    const int t0y = ImageData->GetTop();
    const int t1x = t0x + std::min(ImageData->GetMinimizedImageWidth(), ImageData->GetWidth()) - 1;
    const int t1y = t0y + std::min(ImageData->GetMinimizedImageHeight(), ImageData->GetHeight()) - 1;
    int clipX = 0;
    int clipY = 0;
    if (s0x < t0x) {
        clipX = t0x - s0x;
        s0x = t0x;
    }
    s0x = std::min(s0x, t1x);
    s1x = std::min(std::max(s1x, t0x), t1x);
    if (s0y < t0y) {
        clipY = t0y - s0y;
        s0y = t0y;
    }
    s0y = std::min(s0y, t1y);
    s1y = std::min(std::max(s1y, t0y), t1y);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (!ImageData->GetPixelPositionInMinimizedImage(s0x - t0x, s0y - t0y, x0, y0)) return false;
    if (!ImageData->GetPixelPositionInMinimizedImage(s1x - t0x, s1y - t0y, x1, y1)) return false;
    // Stored only after both corners were converted; a failure leaves the former window and
    // offsets together.
    ClipOffsetX = clipX;
    ClipOffsetY = clipY;
    SourceWindow = TRect{x0, y0, x1, y1};
    return true;
}

void TRQRoiTool::UpdateImageData()
{
    if (GetWidth() < 1 || GetHeight() < 1 || !ImageData) return;
    CSafePtr<CImage> original = ImageData->GetCurrentImage();
    if (!original.IsValid() || !UpdatePixelSourceWindow()) return;
    const int mw = ImageData->GetMinimizedImageWidth();
    const int cw = ImageData->GetCopyWidth();
    if (mw <= 0 || original->width == 0) return;
    // Original pixels per pixel of the minimized image: 2000 over 500 gives 4, while an enlarged
    // view gives less than 1.
    const double b = static_cast<double>(original->width) / mw;
    int w = SourceWindow.Width();
    int h = SourceWindow.Height();
    // When the display holds only part of the scaled image, the window is used as original pixels,
    // so its size is converted to screen size here: 50 pixels at b = 0.25 fill 200.
    if (cw < mw) {
        w = TruncRoi(w / b);
        h = TruncRoi(h / b);
    }
    // A lens entirely beside the image has an empty window and leaves by this return, keeping its
    // former picture.
    if (w <= 0 || h <= 0) return;
    // A new image for every copy: the generator's caches key on the image.
    CSafePtr<CImage> lens(new CImage(w, h, std::max(1, ImageData->GetGenerator().BitDepth), 2, 1));
    auto* out = reinterpret_cast<std::uint16_t*>(lens->GetFrameBuffer(0));
    if (!out) return;
    const int iw = static_cast<int>(original->width);
    const int ih = static_cast<int>(original->height);
    // std::clamp below needs a lower bound no greater than the upper one, which takes an image of
    // at least one pixel each way.
    if (iw < 1 || ih < 1) return;
    const TRect& s = SourceWindow;
    if (Magnification > 100 || cw < mw) {
        const double m = (Magnification - 100) * 0.01;
        // Trims half of the cut from each side, so the centre stays put. Top 100, bottom 300 at
        // magnification 150: m is 0.5, leaving rows 150 to 250 to be stretched over the full
        // height.
        long long top = TruncRoi((s.Bottom - s.Top) * m * 0.5 + s.Top);
        long long left = TruncRoi((s.Right - s.Left) * m * 0.5 + s.Left);
        long long bottom = TruncRoi(s.Bottom - (s.Bottom - s.Top) * m * 0.5);
        long long right = TruncRoi(s.Right - (s.Right - s.Left) * m * 0.5);
        // Here the window is in minimized coordinates and has to be scaled to the original; with b
        // = 4, column 100 becomes 400.
        if (cw == mw) {
            top = TruncRoi(top * b);
            left = TruncRoi(left * b);
            bottom = TruncRoi(bottom * b);
            right = TruncRoi(right * b);
        }
        // A window shrunk to nothing (high magnifications over a small
        // window) keeps the one pixel at its centre, so the lens shows that
        // pixel enlarged instead of an empty picture.
        if (right <= left) right = left + 1;
        if (bottom <= top) bottom = top + 1;
        // The region handed to the copy stays inside the image.
        left = std::clamp<long long>(left, 0, iw - 1);
        right = std::clamp<long long>(right, left + 1, iw);
        top = std::clamp<long long>(top, 0, ih - 1);
        bottom = std::clamp<long long>(bottom, top + 1, ih);
        const unsigned char* pixels = original->GetFrameBuffer(0);
        if (!pixels) return;
        const int rw = static_cast<int>(right - left);
        const int rh = static_cast<int>(bottom - top);
        switch (original->bytesPerPixel) {
        case 1:
            CopyRegion8BitTo16Bit(pixels, iw, ih, rw, rh, static_cast<int>(left), static_cast<int>(top), out, w, h);
            break;
        case 2:
            CopyRegion16BitTo16Bit(reinterpret_cast<const std::uint16_t*>(pixels), iw, ih, rw, rh,
                                   static_cast<int>(left), static_cast<int>(top), out, w, h);
            break;
        case 3:
            CopyRegion24BitTo16Bit(pixels, iw, ih, rw, rh, static_cast<int>(left), static_cast<int>(top), out, w, h);
            break;
        default: break;
        }
    } else {
        // Without magnification the display's own scaled copy already has the right size, so its
        // pixels are taken one to one.
        ImageData->ReadCopy(TRect{s.Left, s.Top, s.Left + w, s.Top + h}, out);
    }
    LensImage = lens;
    Generator.SetImage(lens, false);
    Generator.UpdatePixelRange();
    Generator.BitDepth = ImageData->GetGenerator().BitDepth;
}

void TRQRoiTool::UpdateMinimizedData(bool)
{
    // The lens image is already at screen size, so no scaling is done: minimized image, copy and
    // region all take its size. The pixels are read as consecutive 16-bit values, the format
    // UpdateImageData creates.
    CSafePtr<CImage> image = Generator.GetCurrentImage();
    if (!image.IsValid()) return;
    MinimizedWidth = CopyWidth = static_cast<int>(image->width);
    MinimizedHeight = CopyHeight = static_cast<int>(image->height);
    const auto* pixels = reinterpret_cast<const std::uint16_t*>(image->GetFrameBuffer(0));
    ZoomedCopy.assign(pixels, pixels + static_cast<std::size_t>(CopyWidth) * CopyHeight);
    DropPaintedCopy();
    CopyRegion = TRect{0, 0, CopyWidth, CopyHeight};
    RegionMode = false;
}

void TRQRoiTool::AttemptToUpdateLuts()
{
    // The colour map follows the display independently of UseBackgroundLut, which decides below
    // between tables built from the lens's own windowing and the display's tables.
    if (UseBackgroundColorMap && ImageData) ColorMap = ImageData->GetColorMap();
    if (!UseBackgroundLut || !ImageData) {
        UpdateLuts();
        return;
    }
    if (PseudoColorsVisible != ImageData->GetPseudoColorsVisible())
        SetPseudoColorsVisible(ImageData->GetPseudoColorsVisible());
    if (TransparentPseudoColors != ImageData->GetTransparentPseudoColors())
        SetTransparentPseudoColors(ImageData->GetTransparentPseudoColors());
    if (Inverted != ImageData->GetInverted()) SetInverted(ImageData->GetInverted());
    // Copied after the setters above, so the display's tables have the last word. One grey byte
    // and one 32-bit colour exist for each 16-bit pixel value.
    std::memcpy(WritableGreyTable(), ImageData->GetGrayLut(), 65536);
    ++GrayLutVersion;
    std::memcpy(WritableColorLut(), ImageData->GetColorLut(), 65536 * sizeof(std::uint32_t));
}

// Both Apply methods fill the same 32-bit table, so DrawLens needs one lookup per pixel whether
// the lens is grey or coloured.
void TRQRoiTool::ApplyLut() { FillGreyPaintTable(ReadGreyTable(), PaintTable.data()); }

void TRQRoiTool::ApplyColorLut()
{
    const std::uint32_t* lut = GetColorLut();
    for (std::size_t v = 0; v < 65536; ++v) PaintTable[v] = 0xFF000000u | lut[v];
}

// ---- painting ----

void TRQRoiTool::Paint(TRQCanvas& canvas)
{
    // A skipped paint draws the former copy through the former table, and resetting the counter
    // limits the skip to this one paint.
    if (SkipCounter > 0) {
        SkipCounter = 0;
        DrawLens(canvas);
        if (Selected) DrawSelectionBounds(canvas);
        return;
    }
    SkipCounter = 0;
    try {
        // Read before UpdateImageData puts a new image with its own pixel range into the
        // generator, then applied again to that image.
        const int contrast = GetContrast();
        const int brightness = GetBrightness();
        const int percent = Generator.AutoWindowWidthPercent;
        UpdateImageData();
        if (!Generator.GetCurrentImage().IsValid()) return;
        UpdateMinimizedData(false);
        Generator.ResetOptimizationVariables();
        Generator.ApplyWindowingPriority(contrast, brightness, percent);
        AttemptToUpdateLuts();
        if (PseudoColorsVisible || (ColorMap.IsValid() && ColorMap->Type != cmtGrayscale))
            ApplyColorLut();
        else
            ApplyLut();
        DrawLens(canvas);
        if (Selected) DrawSelectionBounds(canvas);
        LastPaintResult = true;
    } catch (...) {
        LastPaintResult = false;
    }
}

void TRQRoiTool::DrawLens(TRQCanvas& canvas)
{
    if (!Generator.GetCurrentImage().IsValid() || ZoomedCopy.empty()) return;
    const TRect clip = canvas.ClipRect();
    TRQPixelBuffer& buffer = canvas.Buffer();
    const int ox = canvas.OriginX();
    const int oy = canvas.OriginY();
    // Half-axes of the ellipse. The tiny substitute avoids a division by zero for a lens less than
    // two pixels wide or high.
    const float cx = static_cast<float>(GetWidth() / 2 > 0 ? GetWidth() / 2 : 0.0000001);
    const float cy = static_cast<float>(GetHeight() / 2 > 0 ? GetHeight() / 2 : 0.0000001);
    const float f = DissolveRadiusPercentage * 0.01f;
    const float g = 1.0f - f;
    for (int j = 0; j < CopyHeight; ++j) {
        const int y = j + ClipOffsetY; // lens client row
        if (y < clip.Top || y >= clip.Bottom) continue;
        std::uint32_t* row = buffer.Row(y + oy) + ox;
        const std::uint16_t* src = ZoomedCopy.data() + static_cast<std::size_t>(j) * CopyWidth;
        const float dy = static_cast<float>(y) - cy;
        for (int i = 0; i < CopyWidth; ++i) {
            const int x = i + ClipOffsetX;
            if (x < clip.Left || x >= clip.Right) continue;
            const std::uint32_t v = PaintTable[src[i]];
            if (Shape == rsSquare) {
                row[x] = v;
                continue;
            }
            const float dx = static_cast<float>(x) - cx;
            const float q = dx * dx / (cx * cx) + dy * dy / (cy * cy);
            if (q > 1.0f) continue; // outside the ellipse: what lies beneath shows
            if (q <= g || !Dissolve || f <= 0.0f) {
                row[x] = v;
            } else {
                // q is the squared distance from the centre, 1 on the edge. With 30 percent, f is
                // 0.3 and g is 0.7, so q = 0.85 mixes lens and background equally and the edge
                // itself is pure background. This reads the buffer, so the display must be painted
                // before the lens.
                const float t = (q - g) / f;
                row[x] = Blend(row[x], v, t);
            }
        }
    }
}

void TRQRoiTool::DrawSelectionBounds(TRQCanvas& canvas)
{
    // A dash-dot frame in a pen that contrasts with what lies beneath.
    const TRect clip = canvas.ClipRect();
    TRQPixelBuffer& buffer = canvas.Buffer();
    const int w = GetWidth();
    const int h = GetHeight();
    // k counts on around the whole frame, so the 12-step dash pattern continues across the
    // corners.
    const auto dot = [&](int x, int y, int k) {
        static const bool pattern[12] = {1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 0, 0};
        if (!pattern[k % 12] || !clip.Contains(x, y)) return;
        std::uint32_t& p = buffer.Row(y + canvas.OriginY())[x + canvas.OriginX()];
        p = 0xFF000000u | (~p & 0xFFFFFFu);
    };
    int k = 0;
    // The four loops share out the corners so that no pixel is inverted twice, which would restore
    // it. A 4 by 3 frame takes 4 + 2 + 3 + 1 = 10 pixels.
    for (int x = 0; x < w; ++x) dot(x, 0, k++);
    for (int y = 1; y < h; ++y) dot(w - 1, y, k++);
    for (int x = w - 2; x >= 0; --x) dot(x, h - 1, k++);
    for (int y = h - 2; y > 0; --y) dot(0, y, k++);
}

// ---- mouse ----

void TRQRoiTool::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    // Adding the lens's position gives host coordinates, subtracting the target's gives its client
    // coordinates: x = 10 in a lens at 200 over a display at 50 arrives as 160. The test against
    // this prevents endless recursion.
    if (DispatchMouseTo && DispatchMouseTo != this)
        return DispatchMouseTo->MouseDown(button, shift, x + GetLeft() - DispatchMouseTo->GetLeft(),
                                          y + GetTop() - DispatchMouseTo->GetTop());
    TRQCustomImage::MouseDown(button, shift, x, y);
}

void TRQRoiTool::MouseMove(TShiftState shift, int x, int y)
{
    if (DispatchMouseTo && DispatchMouseTo != this)
        return DispatchMouseTo->MouseMove(shift, x + GetLeft() - DispatchMouseTo->GetLeft(),
                                          y + GetTop() - DispatchMouseTo->GetTop());
    TRQCustomImage::MouseMove(shift, x, y);
}

void TRQRoiTool::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (DispatchMouseTo && DispatchMouseTo != this)
        return DispatchMouseTo->MouseUp(button, shift, x + GetLeft() - DispatchMouseTo->GetLeft(),
                                        y + GetTop() - DispatchMouseTo->GetTop());
    TRQCustomImage::MouseUp(button, shift, x, y);
}

bool TRQRoiTool::MouseWheel(TShiftState shift, int delta, int x, int y)
{
    // Unlike the other handlers this one has a result, and the target's answer is passed back to
    // the caller.
    if (DispatchMouseTo && DispatchMouseTo != this)
        return DispatchMouseTo->MouseWheel(shift, delta, x + GetLeft() - DispatchMouseTo->GetLeft(),
                                           y + GetTop() - DispatchMouseTo->GetTop());
    return TRQCustomImage::MouseWheel(shift, delta, x, y);
}
