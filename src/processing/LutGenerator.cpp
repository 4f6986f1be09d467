#include "processing/LutGenerator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>

#include "image/Image.h"
#include "processing/ImageMinMax.h"
#include "processing/WindowConversions.h"

namespace {

using TOptimizerPtr = CSafePtr<CLutGenerator::TOptimizer>;

// The process-wide histogram cache; created on first use, destroyed at exit.
std::vector<TOptimizerPtr>& Optimizers()
{
    static std::vector<TOptimizerPtr> optimizers;
    return optimizers;
}

// Drops entries whose image is held by nobody but the cache.
void PurgeOrphanedOptimizers()
{
    auto& list = Optimizers();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [](const TOptimizerPtr& entry) {
                                  return !entry.IsValid() || !entry->FirstImage.IsValid() ||
                                         entry->FirstImage.GetRingSize() <= 1;
                              }),
               list.end());
}

// The process-wide pixel-range cache, bounded as the histogram cache is.
std::vector<CLutGenerator::TPixelRange>& PixelRanges()
{
    static std::vector<CLutGenerator::TPixelRange> ranges;
    return ranges;
}

void PurgeOrphanedPixelRanges()
{
    auto& list = PixelRanges();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [](const CLutGenerator::TPixelRange& entry) {
                                  return !entry.FirstImage.IsValid() || entry.FirstImage.GetRingSize() <= 1;
                              }),
               list.end());
}

CSafePtr<CLut> NewLut() { return CSafePtr<CLut>(new CLut()); }

CSafePtr<CLut> CopyOf(const CSafePtr<CLut>& source)
{
    CSafePtr<CLut> copy = NewLut();
    if (source.IsValid())
        copy->Assign(source);
    return copy;
}

// The gamma curve (12 bits): every display makes one, and nearly all use the
// same gamma, so the curve of the last gamma this thread computed is copied.
void FillGammaCurve(CLut& lut, double gamma)
{
    thread_local CLut cached;
    thread_local double cachedGamma = std::nan("");
    if (!(gamma == cachedGamma)) {
        cached.FillGamma(12, gamma);
        cachedGamma = gamma;
    }
    lut.AssignFrom(cached);
}

int RoundToInt(double value)
{
    const double r = RoundHalfAwayFromZero(value);
    if (r >= 2147483647.0)
        return 2147483647;
    if (r <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int>(r);
}

} // namespace

CLutGenerator::CLutGenerator()
    : WindowLut(NewLut())
    , GammaLut(NewLut())
    , WindowGammaLut(NewLut())
    , BaseLut(NewLut())
    , Lut(NewLut())
    , BaseOperationLut(NewLut())
    , SqueezeLut(NewLut())
{
    ResetOptimizationVariables();
    LastWindowOffset = 0;
    LastWindowWidth = 0;
    LastGamma = 0;
    LastSqueeze = 0;
    AutoWindowSqueeze = 0;
}

CLutGenerator::~CLutGenerator() = default;

// ---------------------------------------------------------------- images ---

void CLutGenerator::SetImage(CSafePtr<CImage> image, bool update)
{
    SetImages(TImageList{image}, 0, update);
}

void CLutGenerator::SetImages(const TImageList& images, int currentIndex, bool update)
{
    const int c = GetContrast();
    const int b = GetBrightness();
    const int p = AutoWindowWidthPercent;
    if (&images != &Images)
        Images = images;
    CurrentIndex = currentIndex;
    if (update)
        Reinitialize(c, b, p);
}

CSafePtr<CImage> CLutGenerator::GetImage(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= Images.size())
        return CSafePtr<CImage>();
    return *std::next(Images.begin(), index);
}

CSafePtr<CImage> CLutGenerator::GetCurrentImage() const
{
    return GetImage(CurrentIndex);
}

int CLutGenerator::GetBitDepth(const CSafePtr<CImage>& image)
{
    if (!image.IsValid())
        return -1;
    return static_cast<int>(image->bytesPerPixel) * 8;
}

int CLutGenerator::GetBitDepth() const
{
    return GetBitDepth(GetCurrentImage());
}

void CLutGenerator::UpdatePixelRange()
{
    const CSafePtr<CImage> current = GetCurrentImage();
    if (Images.empty() || !current.IsValid())
        return;
    bool provided = false;
    if (OnGetPixelRange)
        provided = OnGetPixelRange(MinPixelValue, MaxPixelValue);
    if (!provided && OfferedHistogramFits() && !IgnoreBorders && (!AllFrames || current->frameCount == 1) &&
        current->bytesPerPixel <= 2) {
        // Counted over the whole of frame 0, from its smallest to its largest value.
        MinPixelValue = OfferedHistogram->First;
        MaxPixelValue = OfferedHistogram->Last;
        provided = true;
    }
    if (!provided)
        GetCachedImageListMinMax(MinPixelValue, MaxPixelValue, IgnoreBorders, AllFrames ? -1 : 0,
                                 IgnoreBorderWidth, Images);
    BitDepth = GetEffectiveBitDepth(MaxPixelValue, static_cast<int>(current->bits));
}

void CLutGenerator::Reinitialize(int contrast, int brightness, int percent)
{
    ResetOptimizationVariables();
    UpdatePixelRange();
    ApplyWindowingPriority(contrast, brightness, percent);
}

void CLutGenerator::UpdateAfterEditingImageData(int contrast, int brightness, int percent)
{
    // A kept contrast or brightness is the value the user sees now, read in
    // the range before the edit: a filter may narrow or widen the pixel
    // range, and the window then follows the new range instead of staying
    // where it was in pixel values (which would move the sliders by itself).
    if (WindowingPriority == wpKeepContrastBrightness) {
        if (contrast == KeepValue)
            contrast = GetContrast();
        if (brightness == KeepValue)
            brightness = GetBrightness();
    }
    ClearOptimizedHistograms();
    Reinitialize(contrast, brightness, percent);
}

// ------------------------------------------------------------ parameters ---

int CLutGenerator::GetLutBits() const
{
    if (BitDepth <= 8)
        return 8;
    if (BitDepth <= 12)
        return 12;
    return 16;
}

int CLutGenerator::GetTopValue() const
{
    return (1 << GetLutBits()) - 1;
}

void CLutGenerator::GetPixValRangeAfterBaseOperation(int& lo, int& hi) const
{
    if (BaseOperation == boLinear) {
        lo = MinPixelValue;
        hi = MaxPixelValue;
    } else {
        lo = 0;
        hi = GetTopValue();
    }
}

int CLutGenerator::GetMinPixValAfterBaseOperation() const
{
    int lo = 0, hi = 0;
    GetPixValRangeAfterBaseOperation(lo, hi);
    return lo;
}

int CLutGenerator::GetMaxPixValAfterBaseOperation() const
{
    int lo = 0, hi = 0;
    GetPixValRangeAfterBaseOperation(lo, hi);
    return hi;
}

void CLutGenerator::SetBaseOperation(TBaseOperation operation)
{
    const int c = GetContrast();
    const int b = GetBrightness();
    BaseOperation = operation;
    ApplyWindowingPriority(c, b, AutoWindowWidthPercent);
}

void CLutGenerator::SetLogarithmOffset(int offset)
{
    LogarithmOffset = std::max(offset, 0);
    ApplyWindowingPriority(KeepValue, KeepValue, AutoWindowWidthPercent);
}

void CLutGenerator::SetSqueeze(Currency squeeze)
{
    Squeeze = std::clamp<Currency>(squeeze, -CurrencyFromDouble(0.5), CurrencyFromDouble(0.5));
    ApplyWindowingPriority(KeepValue, KeepValue, AutoWindowWidthPercent);
}

void CLutGenerator::SetWindowingPriority(TWindowingPriority priority)
{
    WindowingPriority = priority;
    LastSetWindowingPriority = priority;
    ApplyWindowingPriority(KeepValue, KeepValue, AutoWindowWidthPercent);
}

void CLutGenerator::InitializeWindowingPriority(TWindowingPriority priority)
{
    WindowingPriority = priority;
    ApplyWindowingPriority(KeepValue, KeepValue, AutoWindowWidthPercent);
}

void CLutGenerator::SetContrast(int contrast)
{
    if (IsAutoWindowingPriority(WindowingPriority))
        return;
    ContrastToWindow(contrast);
    Contrast = contrast;
}

void CLutGenerator::SetBrightness(int brightness)
{
    if (IsAutoWindowingPriority(WindowingPriority))
        return;
    BrightnessToWindowOffset(brightness);
    Brightness = brightness;
}

void CLutGenerator::SetAutoWindowWidthPercent(int percent)
{
    CalculateAutoWindow(std::max(percent, 0));
}

void CLutGenerator::SetWindowWidth(int width)
{
    if (IsAutoWindowingPriority(WindowingPriority))
        return;
    WindowWidth = CurrencyFromInt(std::max(width, 1));
}

void CLutGenerator::SetWindowOffset(int offset)
{
    if (IsAutoWindowingPriority(WindowingPriority))
        return;
    WindowOffset = CurrencyFromInt(std::min(offset, 65535));
}

void CLutGenerator::SetIgnoreBorders(bool ignore)
{
    const int c = GetContrast();
    const int b = GetBrightness();
    const bool changed = IgnoreBorders != ignore;
    IgnoreBorders = ignore;
    if (changed)
        Reinitialize(c, b, AutoWindowWidthPercent);
}

void CLutGenerator::SetIgnoreBorderWidth(int width)
{
    const int c = GetContrast();
    const int b = GetBrightness();
    const int previous = IgnoreBorderWidth;
    IgnoreBorderWidth = std::max(width, 0);
    if (width != previous && IgnoreBorders)
        Reinitialize(c, b, AutoWindowWidthPercent);
}

void CLutGenerator::ApplyWindowingPriority(int contrast, int brightness, int percent)
{
    switch (WindowingPriority) {
    case wpKeepAutoWindowing:
    case wpKeepAutoWindowingRightEnd:
        UpdateBaseOpLut();
        SetAutoWindowWidthPercent(percent);
        break;
    case wpKeepContrastBrightness:
        if (contrast != KeepValue)
            SetContrast(contrast);
        if (brightness != KeepValue)
            SetBrightness(brightness);
        break;
    default:
        break;
    }
}

void CLutGenerator::ContrastToWindow(int contrast)
{
    int lo = 0, hi = 0;
    GetPixValRangeAfterBaseOperation(lo, hi);
    ::ContrastToWindow(lo, hi, contrast, WindowOffset, WindowWidth);
}

void CLutGenerator::BrightnessToWindowOffset(int brightness)
{
    int lo = 0, hi = 0;
    GetPixValRangeAfterBaseOperation(lo, hi);
    ::BrightnessToWindowOffset(lo, hi, brightness, WindowOffset, WindowWidth);
}

int CLutGenerator::GetContrast() const
{
    int lo = 0, hi = 0;
    GetPixValRangeAfterBaseOperation(lo, hi);
    return WindowToContrastPercent(lo, hi, static_cast<double>(CurrencyToInt(WindowWidth)));
}

int CLutGenerator::GetBrightness() const
{
    int lo = 0, hi = 0;
    GetPixValRangeAfterBaseOperation(lo, hi);
    return WindowToBrightnessPercent(lo, hi, static_cast<double>(CurrencyToInt(WindowOffset)),
                                     static_cast<double>(CurrencyToInt(WindowWidth)));
}

void CLutGenerator::CalculateAutoWindow(int percent)
{
    percent = std::max(percent, 0);
    AutoWindowWidthPercent = percent;
    int lo = 0, hi = 0;
    GetPixValRangeAfterBaseOperation(lo, hi);
    const double range = static_cast<double>(hi) - static_cast<double>(lo);
    WindowWidth = CurrencyFromDouble(percent * 0.01 * range);

    const CImage* current = GetCurrentImage().Get();
    if (BaseOperation != AutoWindowBaseOperation || current != AutoWindowImage ||
        LogarithmOffset != AutoWindowLogarithmOffset || Squeeze != AutoWindowSqueeze) {
        if (AutoWindowAheadFits(current)) {
            AutoWindowHistogram = AutoWindowAhead->Histogram;
            // Its densest window stands where it was found from the same
            // lowest value.
            AutoWindowDensestWidth = AutoWindowAhead->Low == lo ? AutoWindowAhead->Width : -1;
            AutoWindowDensestOffset = AutoWindowAhead->Offset;
        } else {
            AutoWindowHistogram = GetHistogramAfterBaseOp();
            AutoWindowDensestWidth = -1;
        }
    }

    switch (WindowingPriority) {
    case wpKeepAutoWindowing:
        if (AutoWindowHistogram.IsValid()) {
            // The densest window of a width in the same histogram is found
            // once: a run of setters asks for it again and again.
            const int width = RoundToInt(CurrencyToDouble(WindowWidth));
            if (width != AutoWindowDensestWidth) {
                // The histogram spans every value the base table can give:
                // among windows that hold as many pixels the earliest is
                // taken, which may begin in the empty values below the
                // picture's own (a signed picture's samples stand in the
                // upper half of their type's range). A window that begins
                // at the lowest value the picture holds holds all of those
                // pixels, so the window never begins below it.
                AutoWindowDensestOffset = std::max(AutoWindowHistogram->FindDensestWindow(width, true), lo);
                AutoWindowDensestWidth = width;
            }
            WindowOffset = CurrencyFromInt(AutoWindowDensestOffset);
        }
        break;
    case wpKeepAutoWindowingRightEnd:
        WindowOffset = CurrencyFromInt(hi) - WindowWidth;
        break;
    default:
        break;
    }

    AutoWindowBaseOperation = BaseOperation;
    AutoWindowImage = current;
    AutoWindowLogarithmOffset = LogarithmOffset;
    AutoWindowSqueeze = Squeeze;
}

// -------------------------------------------------------- settings record ---

void CLutGenerator::SetSettings(TImageViewSettings settings)
{
    NormalizedThresholdInput = settings.NormalizedThresholdInput;
    NormalizedThresholdOutput = settings.NormalizedThresholdOutput;
    SetBaseOperation(settings.BaseOperation);
    SetLogarithmOffset(settings.LogarithmOffset);
    SetAutoWindowWidthPercent(settings.AutoWindowWidthPercent);
    SetWindowingPriority(settings.WindowingPriority);
    SetContrast(settings.Contrast);
    SetBrightness(settings.Brightness);
    Gamma = settings.Gamma;
    SetSqueeze(settings.Squeeze);
    SetIgnoreBorders(settings.IgnoreBorders);
    SetIgnoreBorderWidth(settings.IgnoreBorderWidth);
}

TImageViewSettings CLutGenerator::GetSettings() const
{
    TImageViewSettings settings;
    settings.Gamma = Gamma;
    settings.Squeeze = Squeeze;
    settings.BaseOperation = BaseOperation;
    settings.WindowingPriority = WindowingPriority;
    settings.LogarithmOffset = LogarithmOffset;
    settings.AutoWindowWidthPercent = AutoWindowWidthPercent;
    settings.IgnoreBorders = IgnoreBorders;
    settings.IgnoreBorderWidth = IgnoreBorderWidth;
    settings.NormalizedThresholdInput = NormalizedThresholdInput;
    settings.NormalizedThresholdOutput = NormalizedThresholdOutput;
    settings.Contrast = GetContrast();
    settings.Brightness = GetBrightness();
    return settings;
}

void CLutGenerator::SetDefaultSettings()
{
    SetSettings(DefaultViewSettings());
}

bool CLutGenerator::SetXml(CSafePtr<CXmlTreeNode> node)
{
    if (!node.IsValid())
        return false;
    TImageViewSettings settings;
    ReadViewSettingsXml(node, &settings);
    SetSettings(settings);
    return true;
}

bool CLutGenerator::GetXml(CSafePtr<CXmlTreeNode>& node) const
{
    if (!node.IsValid())
        node = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image_element"));
    WriteViewSettingsXml(node, GetSettings());
    return true;
}

// ------------------------------------------------------------- LUT chain ---

bool CLutGenerator::KneeActive() const
{
    return NormalizedThresholdInput > 0.0 && NormalizedThresholdOutput > 0.0;
}

void CLutGenerator::FillSqueeze(CLut& lut, int bits) const
{
    // Every display fills the same few curves for the usual squeeze (a
    // display's base table and its 8-bit one, in turn): the last curves this
    // thread filled are kept and copied when one fits.
    struct TCurve {
        CLut Lut;
        int Bits = -1;
        Currency Squeeze = 0;
    };
    constexpr std::size_t kKept = 4;
    thread_local std::array<TCurve, kKept> kept;
    thread_local std::size_t oldest = 0;
    for (const TCurve& curve : kept) {
        if (curve.Bits == bits && curve.Squeeze == Squeeze) {
            lut.AssignFrom(curve.Lut);
            return;
        }
    }
    TCurve& curve = kept[oldest];
    oldest = (oldest + 1) % kKept;
    curve.Bits = -1;
    const double s = CurrencyToDouble(Squeeze);
    if (Squeeze > 0)
        curve.Lut.FillInverseTrapezoid(bits, s);
    else
        curve.Lut.FillTrapezoid(bits, -s);
    curve.Bits = bits;
    curve.Squeeze = Squeeze;
    lut.AssignFrom(curve.Lut);
}

void CLutGenerator::UpdateBaseOpLut()
{
    const CImage* current = GetCurrentImage().Get();
    const int bits = GetLutBits();
    const int top = GetTopValue();
    bool changed = false;

    if (BaseOperation != LastBaseOperation || current != LastImage || LogarithmOffset != LastLogarithmOffset) {
        switch (BaseOperation) {
        case boLogarithmic:
            BaseCurveLut = NewLut();
            BaseCurveLut->FillLogarithmic(bits, static_cast<std::uint16_t>(LogarithmOffset));
            break;
        case boEqualisation:
            BaseCurveLut = GetOriginalHistogram();
            BaseCurveLut->MedianSmooth();
            BaseCurveLut->Cumulate();
            break;
        default:
            BaseCurveLut = TLutPtr();
            break;
        }
        if (BaseCurveLut.IsValid())
            BaseOperationLut = BaseCurveLut;
        changed = true;
    }

    const bool knee = KneeActive();
    if (knee) {
        TLutPtr kneeLut = NewLut();
        const double x = NormalizedThresholdInput * top;
        const double y = NormalizedThresholdOutput * top;
        kneeLut->FillTwoSegment(0, top, x >= 2147483647.0 ? 2147483647 : static_cast<int>(x),
                                y >= 2147483647.0 ? 2147483647 : static_cast<int>(y));
        if (BaseOperation == boLinear || !BaseCurveLut.IsValid()) {
            BaseOperationLut = kneeLut;
        } else {
            BaseOperationLut = CopyOf(BaseCurveLut);
            BaseOperationLut->ScaleToRange(static_cast<std::uint16_t>(top));
            BaseOperationLut->Chain(kneeLut);
        }
        changed = true;
    } else if (LastKneeState != 0) {
        // The knee was on (or is unknown): the base LUT must lose it.
        if (BaseCurveLut.IsValid())
            BaseOperationLut = BaseCurveLut;
        changed = true;
    }

    bool rebuilt = false;
    if (changed || Squeeze != LastSqueeze) {
        if (!BaseLut.IsValid())
            BaseLut = NewLut();
        if (BaseOperation != boLinear || knee) {
            if (!SqueezeLut.IsValid())
                SqueezeLut = NewLut();
            FillSqueeze(*SqueezeLut, 12);
            BaseLut->Assign(BaseOperationLut);
            BaseLut->ScaleToRange(4095);
            BaseLut->Chain(SqueezeLut);
            BaseLut->ScaleToRange(static_cast<std::uint16_t>(top));
        } else {
            FillSqueeze(*BaseLut, bits);
        }
        rebuilt = true;
    }

    LastBaseOperation = BaseOperation;
    LastImage = current;
    LastLogarithmOffset = LogarithmOffset;
    LastSqueeze = Squeeze;
    LastKneeState = knee ? 1 : 0;

    if (rebuilt && OnBaseOpLutChanged)
        OnBaseOpLutChanged();
}

void CLutGenerator::GenerateLuts() { Refresh(true); }

void CLutGenerator::NoteParameterChanges()
{
    // Tables that are released after each generation cannot wait: their
    // change detection starts over with every build.
    Refresh(ReleaseLutsAfterGeneration);
}

void CLutGenerator::Refresh(bool build)
{
    UpdateBaseOpLut();

    bool windowChanged = false;
    if (WindowOffset != LastWindowOffset || WindowWidth != LastWindowWidth) {
        WindowTablePending = true;
        windowChanged = true;
    }
    if (Gamma != LastGamma) {
        GammaTablePending = true;
        windowChanged = true;
    }
    const bool parametersChanged = Gamma != LastGamma || Brightness != LastBrightness || Contrast != LastContrast ||
                                   LastSetWindowingPriority != LastReportedWindowingPriority;

    if (build) {
        if (WindowTablePending) {
            if (!WindowLut.IsValid())
                WindowLut = NewLut();
            WindowLut->FillLinear(RoundToInt(CurrencyToDouble(WindowOffset)),
                                  RoundToInt(CurrencyToDouble(WindowWidth)));
        }
        if (GammaTablePending) {
            if (!GammaLut.IsValid())
                GammaLut = NewLut();
            FillGammaCurve(*GammaLut.Get(), CurrencyToDouble(Gamma));
        }
        WindowTablePending = false;
        GammaTablePending = false;
        if (!ReleaseLutsAfterGeneration) {
            if (!WindowGammaLut.IsValid())
                WindowGammaLut = NewLut();
            WindowGammaLut->Assign(WindowLut);
            WindowGammaLut->ScaleToRange(4095);
            WindowGammaLut->Chain(GammaLut);
            WindowGammaLut->ScaleToRange(65535);
            if (!Lut.IsValid())
                Lut = NewLut();
            Lut->Assign(BaseLut);
            Lut->Chain(WindowGammaLut);
        } else {
            WindowLut->ScaleToRange(4095);
            WindowLut->Chain(GammaLut);
            WindowLut->ScaleToRange(65535);
            Lut = BaseLut.IsValid() ? BaseLut : NewLut();
            BaseLut = TLutPtr();
            Lut->Chain(WindowLut);
        }
    }

    LastWindowOffset = WindowOffset;
    LastWindowWidth = WindowWidth;
    LastGamma = Gamma;
    LastBrightness = Brightness;
    LastContrast = Contrast;
    LastReportedWindowingPriority = LastSetWindowingPriority;
    LastSqueeze = Squeeze;

    if (windowChanged && OnWindowLutChanged)
        OnWindowLutChanged();
    if (parametersChanged && OnWindowLutParametersChanged)
        OnWindowLutParametersChanged();

    if (build && ReleaseLutsAfterGeneration)
        ReleaseLuts();
}

void CLutGenerator::ResetOptimizationVariables()
{
    LastWindowOffset = CurrencyFromInt(-1);
    LastWindowWidth = CurrencyFromInt(-1);
    LastGamma = CurrencyFromInt(-1);
    LastReportedWindowingPriority = wpKeepContrastBrightness;
    LastBrightness = -1;
    LastContrast = -101;
    LastBaseOperation = -1;
    LastImage = nullptr;
    LastLogarithmOffset = -1;
    LastSqueeze = CurrencyFromInt(-1);
    LastKneeState = -1;
    ImageListHistogram = TLutPtr();
    ImageListHistogramImage = nullptr;
    AutoWindowBaseOperation = -1;
    AutoWindowImage = nullptr;
    AutoWindowLogarithmOffset = -1;
    AutoWindowSqueeze = CurrencyFromInt(-1);
    AutoWindowHistogram = TLutPtr();
    AutoWindowDensestWidth = -1;
}

void CLutGenerator::ReleaseLuts()
{
    ResetOptimizationVariables();
    WindowLut = NewLut();
    GammaLut = NewLut();
    WindowGammaLut = NewLut();
    BaseLut = NewLut();
    BaseOperationLut = NewLut();
    SqueezeLut = NewLut();
    BaseCurveLut = TLutPtr();
}

void CLutGenerator::OfferOriginalHistogram(const CImage* image, bool ignoreBorders, int borderWidth, TLutPtr histogram)
{
    OfferedHistogram = image ? histogram : TLutPtr();
    OfferedHistogramImage = OfferedHistogram.IsValid() ? image : nullptr;
    OfferedIgnoreBorders = ignoreBorders;
    OfferedBorderWidth = borderWidth;
}

bool CLutGenerator::OfferedHistogramFits() const
{
    // The border width counts only where borders are left out.
    return OfferedHistogram.IsValid() && Images.size() == 1 && Images.front().Get() == OfferedHistogramImage &&
           OfferedIgnoreBorders == IgnoreBorders && (!IgnoreBorders || OfferedBorderWidth == IgnoreBorderWidth);
}

namespace {

// Whether two tables give the same entries and clamp alike.
bool SameTable(const CLut* a, const CLut* b)
{
    if (!a || !b)
        return false;
    if (a->First != b->First || a->Last != b->Last || a->MaxValue != b->MaxValue || a->ClampValue != b->ClampValue ||
        a->IsHistogram != b->IsHistogram || (a->Table == nullptr) != (b->Table == nullptr))
        return false;
    return !a->Table || a->Last < a->First ||
           std::equal(a->Table, a->Table + (static_cast<std::ptrdiff_t>(a->Last) - a->First + 1), b->Table);
}

}  // namespace

std::shared_ptr<const CLutGenerator::TAutoWindowAhead> CLutGenerator::FindAutoWindowAhead(const CSafePtr<CImage>& image,
                                                                                          TLutPtr histogram)
{
    const CImage* shown = image.Get();
    if (!shown || !histogram.IsValid() || !histogram->Table || shown->frameCount != 1 || shown->bytesPerPixel > 2 ||
        shown->width == 0 || shown->height == 0)
        return nullptr;
    // A generator of its own, which reads nothing but the image and the
    // histogram: its pixel range is the histogram's (borders counted), its
    // original histogram a copy of it.
    CLutGenerator generator;
    generator.OfferOriginalHistogram(shown, false, 0, histogram);
    generator.SetImage(image, false);
    TImageViewSettings settings = DefaultViewSettings();
    settings.IgnoreBorders = false;
    settings.WindowingPriority = wpKeepAutoWindowing;
    generator.UpdatePixelRange();
    generator.SetSettings(settings);
    if (!generator.AutoWindowHistogram.IsValid() || generator.AutoWindowImage != shown ||
        !generator.BaseLut.IsValid() || generator.AutoWindowDensestWidth < 0)
        return nullptr;
    auto ahead = std::make_shared<TAutoWindowAhead>();
    ahead->Image = shown;
    ahead->Original = histogram;
    ahead->BaseLut = CopyOf(generator.BaseLut);
    ahead->Histogram = generator.AutoWindowHistogram;
    ahead->Width = generator.AutoWindowDensestWidth;
    ahead->Offset = generator.AutoWindowDensestOffset;
    ahead->Low = generator.GetMinPixValAfterBaseOperation();
    return ahead;
}

void CLutGenerator::OfferAutoWindow(std::shared_ptr<const TAutoWindowAhead> ahead) { AutoWindowAhead = std::move(ahead); }

bool CLutGenerator::AutoWindowAheadFits(const CImage* current)
{
    if (!AutoWindowAhead || !current || AutoWindowAhead->Image != current || !OfferedHistogramFits() ||
        OfferedHistogram.Get() != AutoWindowAhead->Original.Get())
        return false;
    // What GetHistogramAfterBaseOp would count from: the offered histogram
    // (none taken for the image yet), through the base table as it stands.
    if (ImageListHistogram.IsValid() && ImageListHistogramImage == current)
        return false;
    if (!BaseLut.IsValid() || BaseLut->Table == nullptr)
        UpdateBaseOpLut();
    return SameTable(BaseLut.Get(), AutoWindowAhead->BaseLut.Get());
}

CLutGenerator::TLutPtr CLutGenerator::GetOriginalHistogram()
{
    if (OfferedHistogramFits())
        return CopyOf(OfferedHistogram);
    TLutPtr cached = FindOptimizedHistogram(Images);
    if (cached.IsValid())
        return CopyOf(cached);
    TLutPtr result = NewLut();
    if (BuildImageListHistogram(Images, result, IgnoreBorders, IgnoreBorderWidth, AllFrames))
        StoreOptimizedHistogram(Images, CopyOf(result));
    return result;
}

CLutGenerator::TLutPtr CLutGenerator::GetHistogramAfterBaseOp()
{
    const CImage* current = GetCurrentImage().Get();
    if (!ImageListHistogram.IsValid() || ImageListHistogramImage != current)
        ImageListHistogram = GetOriginalHistogram();
    if (!BaseLut.IsValid() || BaseLut->Table == nullptr)
        UpdateBaseOpLut();
    // The counts through the base table are written over the whole table,
    // which needs room only; without the tables nothing is written, and the
    // copy of the original counts stands.
    TLutPtr result;
    if (ImageListHistogram->Table && BaseLut.IsValid() && BaseLut->Table) {
        result = NewLut();
        result->First = ImageListHistogram->First;
        result->Last = ImageListHistogram->Last;
        result->EnsureCapacity();
    } else {
        result = CopyOf(ImageListHistogram);
    }
    result->BuildHistogramThroughLut(ImageListHistogram, BaseLut);
    ImageListHistogramImage = current;
    return result;
}

bool CLutGenerator::BuildImageListHistogram(const TImageList& images, TLutPtr histogram, bool ignoreBorders,
                                            int borderWidth, bool /*allFrames*/)
{
    if (images.empty() || !histogram.IsValid())
        return false;
    CImage* reference = nullptr;
    for (const auto& image : images) {
        if (image.IsValid() && image->width > 0 && image->height > 0) {
            reference = image.Get();
            break;
        }
    }
    if (reference == nullptr) {
        reference = images.back().Get();
        if (reference == nullptr)
            return false;
    }
    const CSafePtr<CImage>& last = images.back();
    const int sampleBits = GetBitDepth(last);

    // Frame 0 of every image; an image whose size or pixel size differs from
    // the reference is left out, since the stack is read with the
    // reference's size.
    std::vector<const std::uint8_t*> frames;
    frames.reserve(images.size());
    for (const auto& image : images) {
        const std::uint8_t* pixels = nullptr;
        if (image.IsValid() && image->width > 0 && image->height > 0 && image->frameCount > 0 &&
            image->width == reference->width && image->height == reference->height &&
            static_cast<int>(image->bytesPerPixel) * 8 == sampleBits)
            pixels = image->GetFrameBuffer(0);
        frames.push_back(pixels);
    }
    const int count = static_cast<int>(frames.size());
    const int width = static_cast<int>(reference->width);
    const int height = static_cast<int>(reference->height);
    switch (sampleBits) {
    case 8:
        histogram->BuildHistogram3DByte(frames.data(), count, width, height, ignoreBorders, borderWidth);
        break;
    case 16: {
        std::vector<const std::uint16_t*> words;
        words.reserve(frames.size());
        for (const std::uint8_t* f : frames)
            words.push_back(reinterpret_cast<const std::uint16_t*>(f));
        histogram->BuildHistogram3DWord(words.data(), count, width, height, ignoreBorders, borderWidth);
        break;
    }
    case 24:
        histogram->BuildHistogram3DByt3(frames.data(), count, width, height, ignoreBorders, borderWidth);
        break;
    default:
        break;
    }
    return true;
}

CLutGenerator::TLutPtr CLutGenerator::FindOptimizedHistogram(const TImageList& images)
{
    if (images.size() <= 1)
        return TLutPtr();
    const CImage* first = images.front().Get();
    for (const auto& entry : Optimizers()) {
        if (entry.IsValid() && entry->FirstImage.Get() == first)
            return entry->Histogram;
    }
    return TLutPtr();
}

bool CLutGenerator::StoreOptimizedHistogram(const TImageList& images, TLutPtr histogram)
{
    if (images.size() <= 1)
        return false;
    PurgeOrphanedOptimizers();
    const CImage* first = images.front().Get();
    if (first == nullptr)
        return false;
    auto& list = Optimizers();
    for (const auto& entry : list) {
        if (entry.IsValid() && entry->FirstImage.Get() == first)
            return false;
    }
    if (list.size() >= MaxOptimizers)
        list.erase(list.begin());
    TOptimizerPtr entry(new TOptimizer());
    entry->FirstImage = images.front();
    entry->Histogram = histogram;
    list.push_back(entry);
    return true;
}

void CLutGenerator::ClearOptimizedHistograms()
{
    Optimizers().clear();
    PixelRanges().clear();
}

void CLutGenerator::GetCachedImageListMinMax(int& minimum, int& maximum, bool ignoreBorders, int frame,
                                             int borderWidth, const TImageList& images)
{
    // A single image is scanned each time: it is cheap and has no series to
    // be kept with.
    if (images.size() <= 1 || !images.front().IsValid()) {
        GetImageListMinMax(minimum, maximum, ignoreBorders, frame, borderWidth, images);
        return;
    }
    const CImage* first = images.front().Get();
    const CImage* last = images.back().Get();
    auto matches = [&](const TPixelRange& entry) {
        return entry.FirstImage.Get() == first && entry.LastImage == last && entry.Count == images.size() &&
               entry.IgnoreBorders == ignoreBorders && entry.BorderWidth == borderWidth && entry.Frame == frame;
    };
    auto& list = PixelRanges();
    for (const TPixelRange& entry : list) {
        if (matches(entry)) {
            minimum = entry.Minimum;
            maximum = entry.Maximum;
            return;
        }
    }
    GetImageListMinMax(minimum, maximum, ignoreBorders, frame, borderWidth, images);
    PurgeOrphanedPixelRanges();
    if (list.size() >= MaxOptimizers)
        list.erase(list.begin());
    TPixelRange entry;
    entry.FirstImage = images.front();
    entry.LastImage = last;
    entry.Count = images.size();
    entry.IgnoreBorders = ignoreBorders;
    entry.BorderWidth = borderWidth;
    entry.Frame = frame;
    entry.Minimum = minimum;
    entry.Maximum = maximum;
    list.push_back(std::move(entry));
}

std::size_t CLutGenerator::GetCachedPixelRangeCount()
{
    PurgeOrphanedPixelRanges();
    return PixelRanges().size();
}

std::size_t CLutGenerator::GetOptimizedHistogramCount()
{
    PurgeOrphanedOptimizers();
    return Optimizers().size();
}
