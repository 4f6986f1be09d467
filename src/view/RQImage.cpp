/*
 * Shows an image by drawing a zoomed 16-bit copy of it through a paint table that turns grey
 * values into screen colours. Changes of data, zoom or pan record the new state and ask for a
 * repaint; Paint then settles the size, clamps the pan, readies the table and draws. Three scales
 * are in play: image pixels, the minimized size at the current zoom, and the held copy, whose
 * width may differ from it. The grey table's version ties the paint table and a copy painted ahead
 * by a job to their source, so code that changes copy pixels must reset the value range and drop
 * the painted copy.
 */
#include "view/RQImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "filtrix/Filtrix.h"
#include "image/Image.h"

namespace {

// trunc(value) clamped to the int range.
int TruncToInt(double value)
{
    // NaN is the one value unequal to itself. It and numbers beyond the int range are caught
    // before the cast, which would be undefined for them.
    if (!(value == value)) return 0;
    if (value >= 2147483647.0) return 2147483647;
    if (value <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(value);
}

} // namespace

TRQImage::TRQImage() { ZoomPercentageField = CurrencyFromInt(100); }

// ---- image data ----

void TRQImage::SetImageData(const std::list<CSafePtr<CImage>>& images, int index)
{
    // Tables still pending belong to the images held now, so they are made before the generator
    // gets others.
    MakePendingTablesBeforeChange();
    Generator.SetImages(images, index, true);
    CSafePtr<CImage> chosen;
    if (index >= 0 && index < static_cast<int>(images.size())) chosen = *std::next(images.begin(), index);
    if (images.size() == 1 && chosen.IsValid())
        chosen->SetOrientation(kSingleImageOrientation);
    else
        ResetOptimizationVariables();
    UpdateMinimizedData(true);
    // A handler that throws must not keep the tables and the repaint from following, so its
    // exception ends here.
    try {
        Fire(OnImageDataChanged);
    } catch (...) {
    }
    UpdateLuts();
    Invalidate();
}

void TRQImage::SetImage(CSafePtr<CImage> image) { SetImageData(std::list<CSafePtr<CImage>>{image}, 0); }

void TRQImage::UpdateAfterEditingImageData(int contrast, int brightness)
{
    MakePendingTablesBeforeChange();
    // The automatic window width passed in is the one already in force, so only contrast and
    // brightness can be given anew; KeepValue, passed by the overload without arguments, stands
    // for leaving them.
    Generator.UpdateAfterEditingImageData(contrast, brightness, Generator.AutoWindowWidthPercent);
    UpdateMinimizedData(true);
    UpdateLuts();
    Invalidate();
}

void TRQImage::UpdateAfterEditingImageData()
{
    UpdateAfterEditingImageData(CLutGenerator::KeepValue, CLutGenerator::KeepValue);
}

namespace {
// Runs the change in place on the generator's current image and reports false when there is none,
// so the callers below neither rebuild nor fire anything.
template <class Op> bool Reorient(CLutGenerator& generator, Op op)
{
    CSafePtr<CImage> image = generator.GetCurrentImage();
    if (!image.IsValid()) return false;
    op(*image);
    return true;
}
} // namespace

bool TRQImage::RotateLeft()
{
    if (!Reorient(Generator, [](CImage& i) { i.Rotate90CounterClockwise(); })) return false;
    UpdateMinimizedData(true);
    Fire(OnImageDataChanged);
    Fire(OnRotate);
    Invalidate();
    return true;
}

bool TRQImage::RotateRight()
{
    if (!Reorient(Generator, [](CImage& i) { i.Rotate90Clockwise(); })) return false;
    UpdateMinimizedData(true);
    Fire(OnImageDataChanged);
    Fire(OnRotate);
    Invalidate();
    return true;
}

bool TRQImage::FlipVertical()
{
    if (!Reorient(Generator, [](CImage& i) { i.FlipVertical(); })) return false;
    UpdateMinimizedData(true);
    Fire(OnImageDataChanged);
    Invalidate();
    return true;
}

bool TRQImage::FlipHorizontal()
{
    if (!Reorient(Generator, [](CImage& i) { i.FlipHorizontal(); })) return false;
    UpdateMinimizedData(true);
    Fire(OnImageDataChanged);
    Invalidate();
    return true;
}

// ---- pan and zoom ----

int TRQImage::GetPanPosX() { return FitToView ? 0 : PanX; }

int TRQImage::GetPanPosY() { return FitToView ? 0 : PanY; }

void TRQImage::SetPanPosX(int x)
{
    // The position is stored unclamped; Paint brings it into range later through
    // AdjustPanPositionToValidValues.
    PanX = x;
    Anchor.Clear();
    CSafePtr<CImage> image = Generator.GetCurrentImage();
    // The centre of interest follows the pan in image pixels, so a later zoom keeps the middle of
    // the view. With an image 2000 wide shown 1000 wide in a view of 400, panning to 100 gives 2 x
    // (100 + 200) = 600.
    if (image.IsValid() && MinimizedWidth > 0) {
        const float s = static_cast<float>(image->width) / static_cast<float>(MinimizedWidth);
        CenterX = TruncToInt(s * static_cast<float>(x + std::min(MinimizedWidth, GetWidth()) / 2));
    }
    Fire(OnPanPosChange);
    Invalidate();
}

void TRQImage::SetPanPosY(int y)
{
    PanY = y;
    Anchor.Clear();
    CSafePtr<CImage> image = Generator.GetCurrentImage();
    if (image.IsValid() && MinimizedHeight > 0) {
        const float s = static_cast<float>(image->height) / static_cast<float>(MinimizedHeight);
        CenterY = TruncToInt(s * static_cast<float>(y + std::min(MinimizedHeight, GetHeight()) / 2));
    }
    Fire(OnPanPosChange);
    Invalidate();
}

// Takes a view position and stores it in image pixels. A position beside the shown image falls
// back to coordinate 0 on that axis.
void TRQImage::SetCenterOfInterestForZooming(int x, int y)
{
    int cx = x + GetPanPosX();
    int cy = y + GetPanPosY();
    if (cx < 0 || cx > MinimizedWidth - 1) cx = 0;
    if (cy < 0 || cy > MinimizedHeight - 1) cy = 0;
    CSafePtr<CImage> image = Generator.GetCurrentImage();
    if (image.IsValid() && MinimizedWidth > 0) {
        const float s = static_cast<float>(image->width) / static_cast<float>(MinimizedWidth);
        // Both axes use the horizontal factor, since the zoom is the same in both directions: a
        // click at 50 with a pan of 100 is 150, and at factor 2 that is image column 300.
        cx = TruncToInt(static_cast<float>(cx) * s);
        cy = TruncToInt(static_cast<float>(cy) * s);
        // The next zoom keeps the clicked place under the click.
        Anchor.Set(x, y, GetPanPosX(), GetPanPosY(), MinimizedWidth, MinimizedHeight, image->width, image->height);
    } else {
        Anchor.Clear();
    }
    CenterX = cx;
    CenterY = cy;
}

void TRQImage::AdjustPanPositionToCenterOfInterest()
{
    CSafePtr<CImage> image = Generator.GetCurrentImage();
    if (!image.IsValid() || image->width == 0) return;
    // An anchor left by a click takes precedence and supplies the pan itself; SetPanPosX and
    // SetPanPosY clear it, so after a pan the stored centre decides.
    if (Anchor.TakePan(MinimizedWidth, MinimizedHeight, image->width, image->height, PanX, PanY)) {
        // From now on the centre of interest is the middle of the view again,
        // as after a pan.
        if (MinimizedWidth > 0 && MinimizedHeight > 0) {
            const float sx = static_cast<float>(image->width) / static_cast<float>(MinimizedWidth);
            const float sy = static_cast<float>(image->height) / static_cast<float>(MinimizedHeight);
            CenterX = TruncToInt(sx * static_cast<float>(PanX + std::min(MinimizedWidth, GetWidth()) / 2));
            CenterY = TruncToInt(sy * static_cast<float>(PanY + std::min(MinimizedHeight, GetHeight()) / 2));
        }
        Fire(OnPanPosChange);
        return;
    }
    // The reverse of the sum in SetPanPosX: centre 600 in an image 2000 wide, now shown 3000 wide
    // in a view of 400, gives 900 - 200 = 700. The result may lie out of range until the next
    // paint.
    const float s = static_cast<float>(MinimizedWidth) / static_cast<float>(image->width);
    PanX = TruncToInt(static_cast<float>(CenterX) * s) - GetWidth() / 2;
    PanY = TruncToInt(s * static_cast<float>(CenterY)) - GetHeight() / 2;
    Fire(OnPanPosChange);
}

bool TRQImage::AdjustPanPositionToValidValues()
{
    int x = std::max(0, PanX);
    int y = std::max(0, PanY);
    // A view narrower than the shown image can pan at most by the difference, so 1000 shown in 400
    // allows 0 to 600; a wider view gets 0. The event fires only when a position really moved, so
    // repeated paints stay quiet.
    x = MinimizedWidth >= GetWidth() ? std::min(x, MinimizedWidth - GetWidth()) : 0;
    y = MinimizedHeight >= GetHeight() ? std::min(y, MinimizedHeight - GetHeight()) : 0;
    if (x == PanX && y == PanY) return false;
    PanX = x;
    PanY = y;
    Fire(OnPanPosChange);
    return true;
}

Currency TRQImage::GetZoomPercentage()
{
    CSafePtr<CImage> image = Generator.GetCurrentImage();
    if (!FitToView || !image.IsValid() || image->width == 0 || image->height == 0) return ZoomPercentageField;
    // The fitted zoom is the smaller of the two ratios, so the whole image fits: a view of 500 by
    // 500 on an image of 2000 by 1000 gives 0.25 and 0.5, hence 25 percent.
    const Currency rx = CurrencyDivide(CurrencyFromInt(GetWidth()), CurrencyFromInt(image->width));
    const Currency ry = CurrencyDivide(CurrencyFromInt(GetHeight()), CurrencyFromInt(image->height));
    return std::min(rx, ry) * 100;
}

void TRQImage::SetZoomPercentage(Currency percent)
{
    percent = std::max<Currency>(percent, CurrencyFromInt(1));
    percent = std::min(percent, MaxZoomPercentage);
    ZoomPercentageField = percent;
    int w = 0;
    int h = 0;
    if (GetImageDimensionsForMinimizing(w, h) && (w != MinimizedWidth || h != MinimizedHeight))
        UpdateMinimizedData(false);
    // The pan is worked out from MinimizedWidth and MinimizedHeight, so it has to follow the
    // update above.
    AdjustPanPositionToCenterOfInterest();
    Invalidate();
}

void TRQImage::SetMaxZoomPercentage(Currency percent)
{
    if (percent <= 0 || percent == MaxZoomPercentage) return;
    MaxZoomPercentage = percent;
    if (GetZoomPercentage() > percent) SetZoomPercentage(percent);
}

void TRQImage::SetFitToView(bool fit)
{
    // Only the flag changes here; Paint calls FollowControlSize before it clamps the pan and
    // draws. PanX and PanY are kept, though GetPanPosX and GetPanPosY report 0 while fitting.
    FitToView = fit;
    Invalidate();
}

bool TRQImage::GetImageDimensionsForMinimizing(int& width, int& height)
{
    CSafePtr<CImage> image = Generator.GetCurrentImage();
    if (!image.IsValid()) return false;
    const long long iw = image->width;
    const long long ih = image->height;
    // An empty image is a valid answer of 0 by 0; false is kept for having no image. This also
    // avoids dividing by zero below.
    if (iw == 0 || ih == 0) {
        width = height = 0;
        return true;
    }
    if (FitToView) {
        const double s = std::min(static_cast<double>(GetWidth()) / iw, static_cast<double>(GetHeight()) / ih);
        width = RoundToWhole(iw * s);
        height = RoundToWhole(ih * s);
    } else {
        // iw x percent (four decimals) / 100, halves away from zero.
        const long long z = ZoomPercentageField;
        // An image 1001 wide at 50 percent has z = 500000: 500500000 plus 500000, divided by
        // 1000000, is 501. The product is taken in 64 bits and the result is capped at the int
        // maximum.
        const auto scaled = [z](long long size) {
            const long long num = size * z;
            const long long v = (num + 500000) / 1000000;
            return static_cast<int>(std::min<long long>(v, 2147483647LL));
        };
        width = scaled(iw);
        height = scaled(ih);
    }
    return true;
}

void TRQImage::SetInAcceptableRange(bool value)
{
    InAcceptableRange = value;
    Invalidate();
}

// ---- coordinates ----

bool TRQImage::GetPixelPositionInMinimizedImage(int x, int y, int& mx, int& my)
{
    mx = x + GetPanPosX();
    my = y + GetPanPosY();
    // When the copy is not at the minimized size, the visible span is scaled first and x is placed
    // within it. With 1000 shown, a copy of 500, a view of 400 and a pan of 100, the span is 50 to
    // 250, so x = 200 lands on 150.
    if (CopyWidth != MinimizedWidth && MinimizedWidth != 0 && GetWidth() > 0 && GetHeight() > 0) {
        const double s = static_cast<double>(CopyWidth) / MinimizedWidth;
        const int x0 = TruncToInt(GetPanPosX() * s);
        const int x1 = TruncToInt((GetPanPosX() + GetWidth()) * s);
        mx = TruncToInt(static_cast<double>(x) * (x1 - x0) / GetWidth() + x0);
        const int y0 = TruncToInt(GetPanPosY() * s);
        const int y1 = TruncToInt((GetPanPosY() + GetHeight()) * s);
        my = TruncToInt(static_cast<double>(y) * (y1 - y0) / GetHeight() + y0);
    }
    // The check is against the minimized size, so a caller that reads the copy also needs its own
    // check against CopyWidth and CopyHeight, as GetNewPseudoColorWindowOffset has.
    return mx >= 0 && mx < MinimizedWidth && my >= 0 && my < MinimizedHeight && HasCopy();
}

// Works as GetPixelPositionInMinimizedImage does, but onto image pixels. The outputs are 0 when
// there is no image, copy or size to work with; for a position merely beside the image they keep
// the computed values, and only the result tells.
bool TRQImage::GetPixelPositionInOriginalImage(int x, int y, int& ix, int& iy)
{
    ix = iy = 0;
    CSafePtr<CImage> image = Generator.GetCurrentImage();
    if (!image.IsValid() || !HasCopy() || MinimizedWidth <= 0 || GetWidth() <= 0 || GetHeight() <= 0)
        return false;
    const double s = static_cast<double>(image->width) / MinimizedWidth;
    const int x0 = TruncToInt(GetPanPosX() * s);
    const int x1 = TruncToInt((GetPanPosX() + GetWidth()) * s);
    ix = TruncToInt(static_cast<double>(x) * (x1 - x0) / GetWidth() + x0);
    const int y0 = TruncToInt(GetPanPosY() * s);
    const int y1 = TruncToInt((GetPanPosY() + GetHeight()) * s);
    iy = TruncToInt(static_cast<double>(y) * (y1 - y0) / GetHeight() + y0);
    return ix >= 0 && ix < static_cast<int>(image->width) && iy >= 0 && iy < static_cast<int>(image->height);
}

bool TRQImage::TranslateToUpperLeftOrientation(int x, int y, double& a, double& b)
{
    CSafePtr<CImage> image = Generator.GetCurrentImage();
    if (!image.IsValid()) return false;
    const double w = image->width;
    const double h = image->height;
    // Orientations 0 to 3 exchange the axes, 4 to 7 do not. For an image 100 wide and 50 high the
    // point (10, 20) becomes (30, 90) under 0 and (90, 30) under 4.
    switch (image->orientation) {
    case 0: a = h - y; b = w - x; break;
    case 1: a = h - y; b = x; break;
    case 2: a = y; b = w - x; break;
    case 3: a = y; b = x; break;
    case 4: a = w - x; b = h - y; break;
    case 5: a = x; b = h - y; break;
    case 6: a = w - x; b = y; break;
    case 7: a = x; b = y; break;
    default: a = -x; b = -y; break;
    }
    return true;
}

int TRQImage::GetNewPseudoColorWindowOffset(int x, int y)
{
    int mx = 0;
    int my = 0;
    // A result of 0 stands for a position off the copy as well as for a pixel value of 0.
    if (!GetPixelPositionInMinimizedImage(x, y, mx, my)) return 0;
    if (mx >= CopyWidth || my >= CopyHeight) return 0;
    int v = CopyValueAt(mx, my);
    MakePendingTables();
    if (PseudoColorPhase == pcpAfterBaseOperation && Generator.BaseOperation != boLinear && Generator.BaseLut.IsValid() &&
        Generator.BaseLut->Table)
        v = Generator.BaseLut->GetValue(static_cast<std::uint16_t>(v));
    return v;
}

std::uint16_t TRQImage::GetOriginalPixelValueAt(int x, int y)
{
    try {
        int ix = 0;
        int iy = 0;
        if (!GetPixelPositionInOriginalImage(x, y, ix, iy)) return 0;
        CSafePtr<CImage> image = Generator.GetCurrentImage();
        const unsigned char* pixels = image->GetFrameBuffer(0);
        if (!pixels) return 0;
        // Rows follow each other without padding. Where a pixel has three or more bytes, only its
        // first is returned.
        const std::size_t index = static_cast<std::size_t>(iy) * image->width + ix;
        switch (image->bytesPerPixel) {
        case 1: return pixels[index];
        case 2: return reinterpret_cast<const std::uint16_t*>(pixels)[index];
        default: return pixels[index * image->bytesPerPixel];
        }
    } catch (...) {
        return 0;
    }
}

void TRQImage::UpdateMinimizedDataSlice(int from, int to)
{
    if (from < 0 || from > 99 || to < 1 || to > 100 || from >= to) return;
    UpdateMinimizedData(false);
    CSafePtr<CImage> image = Generator.GetCurrentImage();
    if (!image.IsValid() || !HasCopy()) return;
    // The rows outside the slice keep what the copy had.
    MakePendingCopy();
    if (RegionMode) {
        // A part is held: it is made again from the edited pixels when shown.
        ZoomedCopy.clear();
        DropPaintedCopy();
        CopyValues = TValueRange{};
        CopyRegion = TRect{};
        Invalidate();
        return;
    }
    // With a copy 500 high, an image 2000 high and a slice from 10 to 20 percent, copy rows 50 to
    // 99 are remade from image rows 200 to 399.
    const int r0 = TruncToInt(CopyHeight * from * 0.01);
    const int r1 = TruncToInt(CopyHeight * to * 0.01);
    const int s0 = TruncToInt(image->height * from * 0.01);
    const int s1 = TruncToInt(image->height * to * 0.01);
    if (r1 <= r0 || s1 <= s0) return;
    const unsigned char* pixels = image->GetFrameBuffer(0);
    if (!pixels) return;
    // The cross of five weights adds up to 1, so smoothing keeps the overall brightness.
    static const double kernel[9] = {0, 0.2, 0, 0.2, 0.2, 0.2, 0, 0.2, 0};
    const int method = GetAntiAliasingMethod();
    const double* k = method == 2 ? kernel : nullptr;
    const int kw = method == 2 ? 3 : (method == 1 ? -1 : 0);
    const int iw = static_cast<int>(image->width);
    std::uint16_t* dst = ZoomedCopy.data() + static_cast<std::size_t>(r0) * CopyWidth;
    // The new rows may hold values outside the known range, so it is forgotten; CoverPaintTable
    // then takes it as 0 to 65535.
    CopyValues = TValueRange{};
    DropPaintedCopy();
    const std::size_t srcOffset = static_cast<std::size_t>(s0) * iw * image->bytesPerPixel;
    switch (image->bytesPerPixel) {
    case 1: Zoom8BitTo16Bit(pixels + srcOffset, iw, s1 - s0, dst, CopyWidth, r1 - r0, k, kw, kw); break;
    case 2:
        Zoom16BitTo16Bit(reinterpret_cast<const std::uint16_t*>(pixels + srcOffset), iw, s1 - s0, dst, CopyWidth,
                         r1 - r0, k, kw, kw);
        break;
    case 3: Zoom24BitTo16Bit(pixels + srcOffset, iw, s1 - s0, dst, CopyWidth, r1 - r0, k, kw, kw); break;
    default: break;
    }
    Invalidate();
}

// ---- painting ----

void TRQImage::VisibleCopyRange(int& r0, int& r1, int& c0, int& c1) const
{
    const float s = CopyWidth == MinimizedWidth || MinimizedWidth == 0
                        ? 1.0f
                        : static_cast<float>(CopyWidth) / static_cast<float>(MinimizedWidth);
    // Rows and columns run from r0 and c0 up to, but not including, r1 and c1, which are capped at
    // the copy's size.
    r0 = TruncToInt(PanY * s);
    r1 = std::min(CopyHeight, TruncToInt((PanY + GetHeight()) * s));
    c0 = TruncToInt(PanX * s);
    c1 = std::min(CopyWidth, TruncToInt((PanX + GetWidth()) * s));
}

void TRQImage::EnsurePaintTable()
{
    // Made when the first image is painted: a view per thumbnail slot would
    // otherwise hold 256 KB before it shows anything. Left unwritten: only
    // the entries filled are read, and the pages of the others (most of
    // them, for an image of 12 bits or fewer) are never touched.
    if (!PaintTable) {
        PaintTable = std::make_unique_for_overwrite<std::uint32_t[]>(65536);
        PaintFilled = TValueRange{};
    }
}

void TRQImage::ApplyLut()
{
    PaintWithImageColours = false;
    if (!HasCopy()) return;
    // Building pending tables can raise GrayLutVersion, so it has to come before the comparison
    // below.
    MakePendingTables();
    EnsurePaintTable();
    // Drawn again only where the grey table changed since; the entries are
    // filled as the copy is drawn (CoverPaintTable), once it is made.
    if (PaintTableGreyVersion != GrayLutVersion) PaintFilled = TValueRange{};
    PaintTableGreyVersion = GrayLutVersion;
}

void TRQImage::CoverPaintTable()
{
    // No grey version is set after ApplyColorLut, whose table is complete and must not be
    // overwritten with greys.
    if (!PaintTable || !PaintTableGreyVersion) return;
    // The entries the copy's values read (every entry where they are not
    // known), where they were not filled yet.
    const int low = CopyValues.Known ? CopyValues.Low : 0;
    const int high = CopyValues.Known ? CopyValues.High : 65535;
    if (low > high) return;
    if (!PaintFilled.Known || PaintFilled.Low > PaintFilled.High) {
        FillGreyPaintTable(ReadGreyTable(), PaintTable.get(), low, high);
        PaintFilled = TValueRange{true, low, high};
        return;
    }
    // The filled entries grow to one run over both.
    if (low < PaintFilled.Low) FillGreyPaintTable(ReadGreyTable(), PaintTable.get(), low, PaintFilled.Low - 1);
    // Only one run can be recorded, so a gap is filled too: with 100 to 200 filled and values 300
    // to 400 needed, 201 to 400 are written and the run becomes 100 to 400.
    if (high > PaintFilled.High) FillGreyPaintTable(ReadGreyTable(), PaintTable.get(), PaintFilled.High + 1, high);
    PaintFilled = TValueRange{true, std::min(low, PaintFilled.Low), std::max(high, PaintFilled.High)};
}

void TRQImage::TakePaintTableJob(TCopyJob& job)
{
    // As ApplyLut would fill it when the display paints next, over the
    // values of the copy the job makes.
    // The job was just taken: the copy it makes is this display's.
    if (job.Width <= 0 || job.Height <= 0 || UsesColorLut()) return;
    // Grey tables not built yet are built by whoever runs the job, before
    // it fills the paint table from them (on a worker in a batch, which
    // keeps the display to itself meanwhile); their build counts one
    // version on. Not where the pixel range comes from a provider of the
    // owner's, which the build may ask.
    const bool leftToJob = TablesPending && !Generator.OnGetPixelRange;
    if (!leftToJob)
        MakePendingTables();
    const std::uint64_t greyVersion = leftToJob ? GrayLutVersion + 1 : GrayLutVersion;
    EnsurePaintTable();
    // The table is already complete for this grey version, so the job is given neither a table to
    // fill nor a copy to paint.
    if (!leftToJob && PaintTableGreyVersion == GrayLutVersion && PaintFilled.Known && PaintFilled.Low == 0 &&
        PaintFilled.High == 65535)
        return;
    if (leftToJob)
        job.Tables = this;
    else
        job.GreyTable = ReadGreyTable();
    // The job gets raw pointers into this display, so PaintTable and PaintFilled must stay in
    // place until it has run.
    job.PaintTable = PaintTable.get();
    job.PaintFilled = &PaintFilled;
    PaintFilled = TValueRange{};
    // The version is set ahead to the one that holds once the job has run, while the filled range
    // starts empty. ApplyLut then finds the versions equal and keeps the entries the job reported
    // as filled.
    PaintTableGreyVersion = greyVersion;
    // The whole copy is painted beside it, unless the image's own colours
    // are painted over the grey.
    PaintedCopySurface.reset();
    PaintedCopyFirstPixel = nullptr;
    if (!PaintWithImageColours && job.Width > 0 && job.Height > 0) {
        // Fitted, the copy is drawn pixel for pixel at the display's place
        // in its surface's buffer: it is painted straight there where it
        // lies wholly within the display and the buffer, and the buffer
        // keeps it until anything else writes into it.
        auto* surface = dynamic_cast<TRQControlSurface*>(GetHost());
        TRQPixelBuffer* buffer = surface ? &surface->Buffer() : nullptr;
        const int left = GetLeft();
        const int top = GetTop();
        if (buffer && FitToView && GetVisible() && InAcceptableRange && job.Width == MinimizedWidth &&
            job.Height == MinimizedHeight && job.Width <= GetWidth() && job.Height <= GetHeight() && left >= 0 &&
            top >= 0 && left + job.Width <= buffer->Width() && top + job.Height <= buffer->Height()) {
            PaintedCopyMade = false;
            PaintedCopyGreyVersion = greyVersion;
            PaintedCopySurface = surface->OutsideWrites();
            PaintedCopySurfaceVersion = PaintedCopySurface->Version();
            PaintedCopyStride = buffer->Width();
            // For a display at left 10 and top 20 in a buffer 800 wide, this is pixel 20 x 800 +
            // 10 = 16010, and each further copy row starts 800 pixels on.
            std::uint32_t* first = buffer->Row(top) + left;
            PaintedCopyFirstPixel = first;
            job.Painted = first;
            job.PaintedMade = &PaintedCopyMade;
            job.PaintedStride = static_cast<std::size_t>(buffer->Width());
            job.PaintedSurface = PaintedCopySurface;
            job.PaintedSurfaceVersion = PaintedCopySurfaceVersion;
            return;
        }
        const std::size_t pixels = static_cast<std::size_t>(job.Width) * static_cast<std::size_t>(job.Height);
        // The block is reused while the pixel count is the same, even for another shape, because
        // rows are packed at the copy's own width.
        if (PaintedCopySize != pixels) {
            PaintedCopy = std::make_unique_for_overwrite<std::uint32_t[]>(pixels);
            PaintedCopySize = pixels;
        }
        // Stays false until it is set through job.PaintedMade, so Draw does not use a copy that is
        // not finished.
        PaintedCopyMade = false;
        PaintedCopyGreyVersion = greyVersion;
        job.Painted = PaintedCopy.get();
        job.PaintedMade = &PaintedCopyMade;
    }
}

void TRQImage::ApplyColorLut()
{
    if (!HasCopy()) return;
    const std::uint32_t* lut = GetColorLut();
    EnsurePaintTable();
    // Clearing the version marks the table as not grey, so the next ApplyLut finds a mismatch and
    // has it filled with greys afresh.
    PaintTableGreyVersion.reset();
    PaintFilled = TValueRange{true, 0, 65535};
    for (std::size_t v = 0; v < 65536; ++v) PaintTable[v] = 0xFF000000u | lut[v];
    CSafePtr<CImage> image = Generator.GetCurrentImage();
    PaintWithImageColours = DisplayColorInformationInImage && image.IsValid() && image->bytesPerPixel > 2;
}

void TRQImage::Paint(TRQCanvas& canvas)
{
    try {
        CSafePtr<CImage> image = Generator.GetCurrentImage();
        if (image.IsValid()) {
            // The order matters: the size is settled first, the pan is clamped against it, and the
            // table is readied before Draw reads it.
            FollowControlSize();
            AdjustPanPositionToValidValues();
            if (UsesColorLut())
                ApplyColorLut();
            else
                ApplyLut();
            Draw(canvas);
            LastPaintSuccessful = true;
        } else {
            Draw(canvas);
        }
    } catch (...) {
        // A failure while painting does not reach the caller; it shows only in
        // LastPaintSuccessful, which a paint without an image leaves as it was.
        LastPaintSuccessful = false;
    }
}

void TRQImage::Draw(TRQCanvas& canvas)
{
    const std::uint32_t background = ColorToRGB(BackGroundColor);
    const TRect client = ClientRect();
    CSafePtr<CImage> image = Generator.GetCurrentImage();
    if (!image.IsValid()) {
        canvas.FillRect(client, background);
        return;
    }
    TRect src;
    TRect dst;
    bool copy = InAcceptableRange;
    if (!FitToView) {
        // src counts copy pixels and dst client pixels. Here src starts as the view in minimized
        // pixels and is scaled when the copy has another width.
        src = TRect{PanX, PanY, PanX + GetWidth(), PanY + GetHeight()};
        if (CopyWidth != MinimizedWidth && MinimizedWidth > 0) {
            const double k = static_cast<double>(CopyWidth) / MinimizedWidth;
            src = TRect{RoundToWhole(src.Left * k), RoundToWhole(src.Top * k), RoundToWhole(src.Right * k),
                        RoundToWhole(src.Bottom * k)};
        }
        dst = client;
    } else {
        src = TRect{0, 0, CopyWidth, CopyHeight};
        dst = TRect{0, 0, MinimizedWidth, MinimizedHeight};
    }
    if (copy && !src.IsEmpty() && !dst.IsEmpty() && HasCopy()) {
        MakePendingCopy();
        // The copy may hold only a part of the image; the part needed now, one pixel wider on each
        // side, is requested before ZoomedCopy is looked at.
        EnsureCopyRegion(TRect{src.Left - 1, src.Top - 1, src.Right + 1, src.Bottom + 1});
    }
    const bool drawsCopy = copy && !src.IsEmpty() && !dst.IsEmpty() && !ZoomedCopy.empty();
    if (drawsCopy) {
        const TRect held = CopyRegion;
        const TRect clipLocal = IntersectRect(canvas.ClipRect(), IntersectRect(dst, client));
        TRQPixelBuffer& buffer = canvas.Buffer();
        const int ox = canvas.OriginX();
        const int oy = canvas.OriginY();
        const std::uint32_t bg = 0xFF000000u | background;
        EnsurePaintTable();
        // Comes after the copy is made, because the copy's value range decides which entries are
        // filled.
        CoverPaintTable();
        const std::uint32_t* table = PaintTable.get();
        const std::uint16_t* copyPixels = ZoomedCopy.data();
        const bool sameSize = src.Width() == dst.Width() && src.Height() == dst.Height();
        std::vector<int> columns;
        if (!sameSize) {
            // The source column for each pixel is worked out once, from the pixel's middle: for 4
            // columns drawn 8 wide, pixel 5 gives (2 x 5 + 1) x 4 / 16 = 2.
            columns.resize(static_cast<std::size_t>(std::max(0, clipLocal.Width())));
            for (int x = clipLocal.Left; x < clipLocal.Right; ++x)
                columns[static_cast<std::size_t>(x - clipLocal.Left)] =
                    src.Left + static_cast<int>((2LL * (x - dst.Left) + 1) * src.Width() / (2LL * dst.Width()));
        }
        const unsigned char* imagePixels = PaintWithImageColours ? image->GetFrameBuffer(0) : nullptr;
        // The copy painted beside its zoom, while it stands for the copy
        // held and for the grey table painted through now.
        const bool paintedCurrent =
            PaintedCopyMade && !imagePixels && !RegionMode && PaintTableGreyVersion &&
            *PaintTableGreyVersion == PaintedCopyGreyVersion && PaintedCopyGreyVersion == GrayLutVersion &&
            held.Left == 0 && held.Top == 0 && held.Width() == CopyWidth && held.Height() == CopyHeight &&
            ZoomedCopy.size() == static_cast<std::size_t>(held.Width()) * held.Height();
        const std::uint32_t* painted =
            paintedCurrent && !PaintedCopySurface && PaintedCopySize == ZoomedCopy.size() ? PaintedCopy.get()
                                                                                           : nullptr;
        // Painted straight into this buffer, at this place, and nothing
        // written into the buffer since: those pixels stay as they are.
        auto* surface = dynamic_cast<TRQControlSurface*>(GetHost());
        const bool paintedInPlace =
            paintedCurrent && PaintedCopySurface && surface && PaintedCopySurface == surface->OutsideWrites() &&
            &canvas.Buffer() == &surface->Buffer() && surface->BufferUnchangedSince(PaintedCopySurfaceVersion) &&
            buffer.Width() == PaintedCopyStride && FitToView && src.Left == 0 && src.Top == 0 && dst.Left == 0 &&
            dst.Top == 0 && sameSize && src.Width() == CopyWidth && src.Height() == CopyHeight &&
            PaintedCopyFirstPixel == buffer.Row(oy) + ox;
        // Once a paint has written into the buffer, they are gone.
        if (PaintedCopySurface && !paintedInPlace)
            PaintedCopyMade = false;
        const int iw = static_cast<int>(image->width);
        const int ih = static_cast<int>(image->height);
        const int bpp = static_cast<int>(image->bytesPerPixel);
        for (int y = clipLocal.Top; y < clipLocal.Bottom; ++y) {
            const int sy = sameSize ? src.Top + (y - dst.Top)
                                    : src.Top + static_cast<int>((2LL * (y - dst.Top) + 1) * src.Height() /
                                                                 (2LL * dst.Height()));
            std::uint32_t* out = buffer.Row(y + oy) + ox;
            if (sy < held.Top || sy >= held.Bottom) {
                std::fill(out + clipLocal.Left, out + clipLocal.Right, bg);
                continue;
            }
            // The row of the held part, indexed by copy column.
            const std::uint16_t* row =
                copyPixels + static_cast<std::size_t>(sy - held.Top) * held.Width() - held.Left;
            if (sameSize && !imagePixels) {
                // One table look-up per pixel over the columns the copy has,
                // or the row of the copy painted beside its zoom.
                const int shift = src.Left - dst.Left;
                // The copy column is x + shift. With src.Left 100, dst.Left 0 and columns 90 to
                // 600 held, a clip of 0 to 400 lies wholly inside; pixels outside the held part
                // become background.
                const int x0 = std::max(clipLocal.Left, held.Left - shift);
                const int x1 = std::min(clipLocal.Right, held.Right - shift);
                for (int x = clipLocal.Left; x < std::min(x0, clipLocal.Right); ++x) out[x] = bg;
                if (paintedInPlace) {
                    // In place already.
                } else if (painted && x1 > x0) {
                    const std::uint32_t* line =
                        painted + static_cast<std::size_t>(sy - held.Top) * held.Width() - held.Left + shift;
                    std::memcpy(out + x0, line + x0, static_cast<std::size_t>(x1 - x0) * sizeof(std::uint32_t));
                } else {
                    const std::uint16_t* in = row + shift;
                    for (int x = x0; x < x1; ++x) out[x] = table[in[x]];
                }
                for (int x = std::max(x1, clipLocal.Left); x < clipLocal.Right; ++x) out[x] = bg;
                continue;
            }
            for (int x = clipLocal.Left; x < clipLocal.Right; ++x) {
                const int sx = sameSize ? src.Left + (x - dst.Left) : columns[static_cast<std::size_t>(x - clipLocal.Left)];
                if (sx < held.Left || sx >= held.Right) {
                    out[x] = bg;
                    continue;
                }
                std::uint32_t value = table[row[sx]];
                if (imagePixels) {
                    // The copy position is carried back to the image pixel: column 10 of a copy
                    // 1000 wide is column 30 of an image 3000 wide.
                    const int px = std::clamp(static_cast<int>(static_cast<long long>(sx) * iw / CopyWidth), 0, iw - 1);
                    const int py = std::clamp(static_cast<int>(static_cast<long long>(sy) * ih / CopyHeight), 0, ih - 1);
                    const unsigned char* p = imagePixels + (static_cast<std::size_t>(py) * iw + px) * bpp;
                    // A pixel with three equal bytes is grey and keeps its table colour; others
                    // show their own colour, unchanged by the tables.
                    if (!(p[0] == p[1] && p[1] == p[2]))
                        value = 0xFF000000u | (static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                                               (static_cast<std::uint32_t>(p[2]) << 16));
                }
                out[x] = value;
            }
        }
    }
    // Nothing stale (or never painted: a buffer's room is not cleared) is
    // left where no copy is drawn.
    if (!drawsCopy) canvas.FillRect(IntersectRect(dst, client), background);
    // The parts of the view beyond the shown image, to the right and below, are cleared whether or
    // not a copy was drawn.
    if (MinimizedWidth < GetWidth()) canvas.FillRect(TRect{MinimizedWidth, 0, GetWidth(), GetHeight()}, background);
    if (MinimizedHeight < GetHeight()) canvas.FillRect(TRect{0, MinimizedHeight, GetWidth(), GetHeight()}, background);
}
