/*
 * Turns the current image into a zoomed 16-bit copy and into tables that map its values to grey
 * levels or colours. The display setters pass their value to Generator, then call UpdateLuts,
 * which rebuilds the tables or leaves them pending and fires the change events, and then ask for a
 * repaint. UpdateMinimizedData settles the size of the copy and usually only notes that it has to
 * be made; MakePendingCopy makes it on first use, or a TCopyBatch makes the copies of several
 * displays on workers. Very large copies are held only in part, and EnsureCopyRegion samples the
 * part needed. Code that reads the tables or the copy directly has to make the pending ones first.
 */
#include "view/RQCustomImage.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <cstring>
#include <memory>
#include <mutex>

#include "coretal/WorkerPool.h"
#include "filtrix/Filtrix.h"
#include "filtrix/ZoomOverWorkers.h"
#include "image/Image.h"
#include "settings/RQRegistry.h"
#include "settings/ValueConversions.h"
#include "view/RQImageCustomIFImpl.h"
#include "view/ZoomRegion.h"

namespace {

constexpr int kNoBand = 666666;
// 3145728 pixels. An image narrower than its zoomed size is kept at its own size when the zoomed
// one would hold more than this.
constexpr long long kCopyPixelCap = 0x300000;
constexpr Currency kSmallestGamma = 1; // 0.0001

int LutValue(const CLut* lut, int v)
{
    // Without a table the value passes through unchanged, as it does in WalkLut.
    if (!lut || !lut->Table) return v;
    return lut->GetValue(static_cast<std::uint16_t>(v));
}

// Calls put(v, LutValue(lut, v)) for every input 0 .. 65535 in order, in one
// walk over the table: the inputs below its first entry, its entries, and
// the inputs above its last entry, without a lookup per input.
template <class Put>
void WalkLut(const CLut* lut, Put&& put)
{
    int v = 0;
    if (!lut || !lut->Table) {
        for (; v < 65536; ++v) put(v, v);
        return;
    }
    // The limits let a table lie partly or wholly outside 0 .. 65535: one that starts above the
    // range leaves every input in the first loop, and one that ends below 0 adds no entries.
    const int first = std::clamp(lut->First, 0, 65536);
    const int last = std::clamp(lut->Last, -1, 65535);
    for (; v < first; ++v) put(v, 0);
    // Shifted so that it is indexed by the input itself: with First at 100, input 100 reads
    // Table[0].
    const std::uint32_t* table = lut->Table - lut->First;
    for (; v <= last; ++v) put(v, static_cast<int>(static_cast<std::uint16_t>(table[v])));
    // Inputs above a histogram table count as 0; other tables continue with their clamp value.
    const int above = lut->IsHistogram ? 0 : lut->ClampValue;
    for (; v < 65536; ++v) put(v, above);
}

// The display level 0..255 of a table value 0..65535, white and black
// swapped: the whole part of 255 - value / 256, never below 0.
int InvertedDisplayLevel(int value) { return value <= 65280 ? (65280 - value) >> 8 : 0; }

// Strips blanks, tabs and line ends from both ends; text made only of these becomes empty.
std::string Trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return std::string();
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

} // namespace

// Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
int RoundToWhole(double value) { return static_cast<int>(std::lround(value)); }

TRQCustomImage::TRQCustomImage()
    : Interface(std::make_unique<TRQImageCustomIFImpl>(this)), ColorMap(new CColorMap()),
      GrayLut(std::make_unique_for_overwrite<std::uint8_t[]>(65536))
{
    SetBounds(0, 0, 300, 300);
    BackGroundColor = clBtnFace;
    // The generator's callbacks only set flags. UpdateLuts turns them into events once the
    // generator is done, so no listener runs in the middle of a generation.
    Generator.OnWindowLutChanged = [this] { WindowLutChangedFlag = true; };
    Generator.OnWindowLutParametersChanged = [this] { WindowParametersChangedFlag = true; };
    Generator.OnBaseOpLutChanged = [this] { BaseOpLutChangedFlag = true; };
    ResetOptimizationVariables();
    // Without an image there is no zoomed copy to make yet.
    UpdateLuts();
}

TRQCustomImage::~TRQCustomImage() = default;

TRQImageStubInterface* TRQCustomImage::GetImageStubInterface() { return Interface.get(); }

TRQCustomImageInterface* TRQCustomImage::GetCustomImageInterface() { return Interface.get(); }

// Without an image the control's own size stands in, here and in GetOriginalHeight.
int TRQCustomImage::GetOriginalWidth()
{
    CSafePtr<CImage> image = Generator.GetCurrentImage();
    return image.IsValid() ? static_cast<int>(image->width) : GetWidth();
}

int TRQCustomImage::GetOriginalHeight()
{
    CSafePtr<CImage> image = Generator.GetCurrentImage();
    return image.IsValid() ? static_cast<int>(image->height) : GetHeight();
}

// Counts all bytes of a pixel, so three bytes per pixel give 24; without an image the result is
// -1.
int TRQCustomImage::GetBitDepth(const CSafePtr<CImage>& image)
{
    return image.IsValid() ? 8 * static_cast<int>(image->bytesPerPixel) : -1;
}

int TRQCustomImage::GetBitDepth() const { return GetBitDepth(Generator.GetCurrentImage()); }

// The setting is compared case by case as written: "off" gives 0, "kernel" gives 2, and other
// text, an empty one included, gives 1. RunCopyJob turns these numbers into the kernel arguments
// of the zoom.
int TRQCustomImage::GetAntiAliasingMethod()
{
    const std::string text = Trimmed(GetRQRegistry().GetAntialiasing());
    if (text == "off") return 0;
    if (text == "kernel") return 2;
    return 1;
}

void TRQCustomImage::ResetOptimizationVariables()
{
    // With -1 stored, the next UpdateMinimizedData finds a different size and sets the copy up
    // again even without force.
    LastCopyWidth = -1;
    LastCopyHeight = -1;
    Generator.ResetOptimizationVariables();
}

// ---- display settings ----

void TRQCustomImage::SetGamma(Currency gamma)
{
    // The gamma table divides by the gamma: nothing below 0.0001 is stored.
    Generator.Gamma = std::max(gamma, kSmallestGamma);
    UpdateLuts();
    Invalidate();
}

// The order here is shared by the setters that follow: the generator takes the value, UpdateLuts
// brings the tables and events up to date, and only then is a repaint requested.
void TRQCustomImage::SetSqueeze(Currency squeeze)
{
    Generator.SetSqueeze(squeeze);
    UpdateLuts();
    Invalidate();
}

void TRQCustomImage::SetContrast(int contrast)
{
    Generator.SetContrast(contrast);
    UpdateLuts();
    Invalidate();
}

void TRQCustomImage::SetBrightness(int brightness)
{
    Generator.SetBrightness(brightness);
    UpdateLuts();
    Invalidate();
}

void TRQCustomImage::SetAutoWindowWidthPercent(int percent)
{
    Generator.SetAutoWindowWidthPercent(percent);
    UpdateLuts();
    Invalidate();
}

void TRQCustomImage::SetLogarithmOffset(int offset)
{
    Generator.SetLogarithmOffset(offset);
    UpdateLuts();
    Invalidate();
}

void TRQCustomImage::SetBaseOperation(TBaseOperation operation)
{
    Generator.SetBaseOperation(operation);
    UpdateLuts();
    Invalidate();
}

void TRQCustomImage::InitializeWindowingPriority(TWindowingPriority priority)
{
    Generator.InitializeWindowingPriority(priority);
    UpdateLuts();
    // Fires on every call, also when the priority is the one already set, and after the tables so
    // that listeners see the resulting window.
    Fire(OnWindowingPriorityChanged);
    Invalidate();
}

void TRQCustomImage::SetWindowingPriority(TWindowingPriority priority)
{
    Generator.SetWindowingPriority(priority);
    UpdateLuts();
    Fire(OnWindowingPriorityChanged);
    Invalidate();
}

void TRQCustomImage::SetWindowWidth(int width)
{
    Generator.SetWindowWidth(width);
    UpdateLuts();
    Invalidate();
}

void TRQCustomImage::SetWindowOffset(int offset)
{
    Generator.SetWindowOffset(offset);
    UpdateLuts();
    Invalidate();
}

// Writes both values straight into the generator, so the tables are updated once for the pair and
// the fractions survive, which the whole-number setters cannot carry.
void TRQCustomImage::RestoreWindow(Currency width, Currency offset)
{
    Generator.WindowWidth = width;
    Generator.WindowOffset = offset;
    UpdateLuts();
    Invalidate();
}

int TRQCustomImage::GetWindowWidth() const { return static_cast<int>(CurrencyToInt(Generator.WindowWidth)); }

int TRQCustomImage::GetWindowOffset() const { return static_cast<int>(CurrencyToInt(Generator.WindowOffset)); }

void TRQCustomImage::SetIgnoreBorders(bool ignore)
{
    // UpdateMinimizedData below fires the zoom event before UpdateLuts has run. A listener that
    // reads the tables there would otherwise build the pending ones from half-changed settings.
    MakePendingTablesBeforeChange();
    Generator.SetIgnoreBorders(ignore);
    // Forced, because the size of the copy may be the same as before.
    UpdateMinimizedData(true);
    UpdateLuts();
    Invalidate();
}

void TRQCustomImage::SetIgnoreBorderWidth(int width)
{
    MakePendingTablesBeforeChange();
    Generator.SetIgnoreBorderWidth(width);
    UpdateMinimizedData(true);
    UpdateLuts();
    Invalidate();
}

// Goes through both setters, so the tables and change events are handled twice unless LutsDeferred
// holds them back.
void TRQCustomImage::SetCB(int brightness, int contrast)
{
    SetBrightness(brightness);
    SetContrast(contrast);
}

void TRQCustomImage::SetInverted(bool inverted)
{
    Inverted = inverted;
    // Without an image only the flag is stored; the next UpdateLuts applies it.
    if (!Generator.GetCurrentImage().IsValid()) return;
    UpdateLuts();
    Fire(OnImageDataChanged);
    Invalidate();
}

void TRQCustomImage::SetColorMap(TColorMapPtr map)
{
    // The display works on its own clone, and a null map brings back a default one, so ColorMap is
    // not left null.
    ColorMap = map.IsValid() ? CloneColorMap(*map) : TColorMapPtr(new CColorMap());
    UpdateLuts();
    Fire(OnColorMapChanged);
    Fire(OnDisplaySettingsModified);
    Invalidate();
}

// ---- pseudo colours ----

int TRQCustomImage::CertifyNewWindowOffset(int offset) const
{
    // Keeps offset plus width within 65536: with a width of 500 the highest offset is 65036.
    return std::clamp(offset, 0, std::max(0, 65536 - PseudoColorWindowWidth));
}

// The table events and the setter's own event fire on every call; only OnDisplaySettingsModified
// depends on a real change. own is null for settings that have no event of their own.
void TRQCustomImage::AfterPseudoColorChange(const TNotifyEvent* own, bool changed)
{
    UpdateLuts();
    Fire(OnColorLutChanged);
    Fire(OnColorLutChanged2);
    if (own) Fire(*own);
    if (changed) Fire(OnDisplaySettingsModified);
    Invalidate();
}

void TRQCustomImage::SetPseudoColorWindowOffset(int offset)
{
    const int value = CertifyNewWindowOffset(offset);
    const bool changed = value != PseudoColorWindowOffset;
    PseudoColorWindowOffset = value;
    AfterPseudoColorChange(nullptr, changed);
}

void TRQCustomImage::SetPseudoColorWindowWidth(int width)
{
    // The counterpart of CertifyNewWindowOffset: here the offset stays and the width gives way, so
    // offset 65000 allows a width of at most 536.
    const int value = std::clamp(width, 0, std::max(0, 65536 - PseudoColorWindowOffset));
    const bool changed = value != PseudoColorWindowWidth;
    PseudoColorWindowWidth = value;
    AfterPseudoColorChange(&OnPseudoColorWidthChanged, changed);
}

void TRQCustomImage::SetPseudoColor(TColor color)
{
    const bool changed = color != PseudoColor;
    PseudoColor = color;
    AfterPseudoColorChange(&OnPseudoColorChanged, changed);
}

void TRQCustomImage::SetPseudoColorPhase(TPseudoColorPhase phase)
{
    const bool changed = phase != PseudoColorPhase;
    PseudoColorPhase = phase;
    AfterPseudoColorChange(nullptr, changed);
}

void TRQCustomImage::SetPseudoColorsVisible(bool visible)
{
    const bool changed = visible != PseudoColorsVisible;
    PseudoColorsVisible = visible;
    AfterPseudoColorChange(nullptr, changed);
}

void TRQCustomImage::SetTransparentPseudoColors(bool transparent)
{
    const bool changed = transparent != TransparentPseudoColors;
    TransparentPseudoColors = transparent;
    // Fired before UpdateLuts, so a listener sees the new flag while the colour table is still the
    // previous one.
    Fire(OnPseudoColorTransparencyChanged);
    if (changed) Fire(OnDisplaySettingsModified);
    UpdateLuts();
    Invalidate();
}

void TRQCustomImage::SetPseudoColorWindow(TPoint window)
{
    // The offset goes through the same limit as every other offset change.
    PseudoColorWindowOffset = CertifyNewWindowOffset(window.X);
    // Rebuilds the tables and fires the events for both values, so the offset has to be stored
    // before this call; the width is then limited by the new offset.
    SetPseudoColorWindowWidth(window.Y);
}

TPoint TRQCustomImage::GetPseudoColorWindow() { return TPoint{PseudoColorWindowOffset, PseudoColorWindowWidth}; }

// ---- LUTs ----

bool TRQCustomImage::UsesColorLut() const
{
    // When none of these holds, the grey table is enough: UpdateLuts then builds no colour table
    // and may leave the work for later.
    return PseudoColorsVisible || (ColorMap.IsValid() && ColorMap->Type != cmtGrayscale) ||
           DisplayColorInformationInImage;
}

// Brings the tables in line with the settings in three stages: the generator's tables or a note
// that they are pending, then the change events, then the grey and colour tables made from the
// generator's result. The last stage depends on the first, and the events come before it.
void TRQCustomImage::UpdateLuts()
{
    if (LutsDeferred) {
        // Within a run of setters: the change events wait for its end, the
        // tables are built once there.
        Generator.NoteParameterChanges();
        return;
    }
    // Only the grey table can wait. A colour table is built at once, and a generator that releases
    // its tables after generation would leave nothing to build from.
    const bool later = LazyTables && !UsesColorLut() && !Generator.ReleaseLutsAfterGeneration;
    if (later) {
        // Pending before the change events fire: a handler that reads the
        // tables (the navigator's picture) builds them from these settings.
        TablesPending = true;
        Generator.NoteParameterChanges();
    } else
        Generator.GenerateLuts();
    if (WindowLutChangedFlag) {
        Fire(OnWindowingLutChanged);
        Fire(OnWindowingLutChanged2);
        Fire(OnWindowingLutChanged3);
        Fire(OnWindowingLutChanged4);
        Fire(OnWindowingLutChanged5);
        // A window table that changed without its parameters does not count as modified display
        // settings.
        if (WindowParametersChangedFlag) Fire(OnDisplaySettingsModified);
        WindowLutChangedFlag = false;
        WindowParametersChangedFlag = false;
    }
    if (BaseOpLutChangedFlag) {
        Fire(OnBaseOperationLutChanged);
        Fire(OnBaseOperationLutChanged2);
        Fire(OnBaseOperationLutChanged3);
        Fire(OnBaseOperationLutChanged4);
        Fire(OnBaseOperationLutChanged5);
        Fire(OnDisplaySettingsModified);
        BaseOpLutChangedFlag = false;
    }
    if (later)
        return;
    // A grey table left for later is the one of the settings now (the last
    // UpdateLuts changed none since).
    const bool pending = TablesPending;
    TablesPending = false;
    // Opaque pseudo colours leave the grey table as it was unless it was pending. Code that needs
    // its levels in that state has to call UpdateGrayScaleLut itself, as Get8BitIsodensityOffset
    // does.
    if (pending || !(PseudoColorsVisible && !TransparentPseudoColors))
        UpdateGrayScaleLut();
    // The order matters: UpdateColorLut writes all 65536 entries, so the pseudo colours must be
    // laid over them afterwards.
    if (UsesColorLut()) UpdateColorLut();
    if (PseudoColorsVisible) AddIsodensityToColorLut();
}

// Fires no change events, because UpdateLuts already fired them when it left the tables pending.
void TRQCustomImage::MakePendingTables()
{
    if (!TablesPending)
        return;
    TablesPending = false;
    Generator.GenerateLuts();
    UpdateGrayScaleLut();
}

void TRQCustomImage::MakePendingTablesBeforeChange()
{
    // Without a listener that may read the tables they stay pending, and are built just once from
    // the new settings.
    if (TablesPending && (OnImageDataChanged || (OnZoomPercentageChange && !ZoomHandlerReadsNoTables)))
        MakePendingTables();
}

void TRQCustomImage::UpdateGrayScaleLut()
{
    const CLut* d = Generator.GetLut().Get();
    // WalkLut writes every entry.
    std::uint8_t* out = WritableGreyTable();
    // Rises with every rebuild, even when the entries come out the same.
    ++GrayLutVersion;
    // The inverted level is not simply 255 minus the plain one: value 1 gives plain level 0 but
    // inverted level 254, since 255 - 1/256 is cut to its whole part.
    if (Inverted)
        WalkLut(d, [out](int v, int x) { out[v] = static_cast<std::uint8_t>(InvertedDisplayLevel(x)); });
    else
        WalkLut(d, [out](int v, int x) { out[v] = static_cast<std::uint8_t>(x >> 8); });
}

const std::uint8_t* TRQCustomImage::ReadGreyTable()
{
    // The constructor allocates the table without filling it, so a read before the first write has
    // to clear it.
    if (!GrayLutWritten) {
        std::memset(GrayLut.get(), 0, 65536);
        GrayLutWritten = true;
    }
    return GrayLut.get();
}

void TRQCustomImage::FillGreyPaintTable(const std::uint8_t* grey, std::uint32_t* table)
{
    FillGreyPaintTable(grey, table, 0, 65535);
}

// first and last are both included, and entries outside them keep their old content. The range 0
// .. -1 that ValueRange gives for no values writes nothing. Level 0x80 becomes 0xFF808080, an
// opaque grey.
void TRQCustomImage::FillGreyPaintTable(const std::uint8_t* grey, std::uint32_t* table, int first, int last)
{
    first = std::max(first, 0);
    last = std::min(last, 65535);
    for (int v = first; v <= last; ++v)
        table[v] = 0xFF000000u | (static_cast<std::uint32_t>(grey[v]) * 0x010101u);
}

void TRQCustomImage::ValueRange(const std::uint16_t* values, std::size_t count, int& low, int& high)
{
    // An inclusive range with its end below its start stands for no values at all.
    low = 0;
    high = -1;
    if (count == 0)
        return;
    // Filtrix's search runs on vectors; taken in pieces its sizes can hold.
    constexpr std::size_t kPiece = std::size_t{1} << 30;
    // Start at the opposite ends, so that the first piece replaces both.
    unsigned lo = 65535;
    unsigned hi = 0;
    for (std::size_t at = 0; at < count; at += kPiece) {
        // A piece has at most 2^30 values, which fits the 32-bit size passed on; it is searched as
        // a single row.
        const auto n = static_cast<std::int32_t>(std::min(kPiece, count - at));
        std::uint16_t least = 0;
        std::uint16_t most = 0;
        FindMinimumAndMaximumValuesWithBorder2DWord(values + at, n, 1, 0, n - 1, 0, 0, &least, &most);
        lo = std::min<unsigned>(lo, least);
        hi = std::max<unsigned>(hi, most);
    }
    low = static_cast<int>(lo);
    high = static_cast<int>(hi);
}

const std::uint32_t* TRQCustomImage::GetColorLut() const
{
    const_cast<TRQCustomImage*>(this)->MakePendingTables();
    static const std::vector<std::uint32_t> zeros(65536, 0u);
    // Until a colour table has been built callers get a shared table of zeros, so they can index
    // it with any 16-bit value without a check.
    return ColorLut.empty() ? zeros.data() : ColorLut.data();
}

std::uint32_t* TRQCustomImage::WritableColorLut()
{
    if (ColorLut.empty())
        ColorLut.assign(65536, 0u);
    return ColorLut.data();
}

void TRQCustomImage::UpdateColorLut()
{
    std::uint32_t* out = WritableColorLut();
    const CLut* d = Generator.GetLut().Get();
    const bool mapped = ColorMap.IsValid() && ColorMap->Type != cmtGrayscale;
    WalkLut(d, [&](int v, int x) {
        // The 16-bit table value is reduced to a level 0 .. 255, which picks the entry of the
        // colour map or becomes the grey itself. Entries hold red, green and blue with the top
        // byte 0, unlike the paint table of FillGreyPaintTable.
        const int p = Inverted ? InvertedDisplayLevel(x) : x >> 8;
        std::uint32_t colour;
        if (mapped)
            colour = (static_cast<std::uint32_t>(ColorMap->GetRed(p)) << 16) |
                     (static_cast<std::uint32_t>(ColorMap->GetGreen(p)) << 8) |
                     static_cast<std::uint32_t>(ColorMap->GetBlue(p));
        else
            colour = static_cast<std::uint32_t>(std::clamp(p, 0, 255)) * 0x010101u;
        out[v] = colour;
    });
}

// Overwrites the entries of the inputs inside the pseudo-colour window and leaves the others
// alone. offset8 and width8 return the span of grey levels those inputs have, so the grey table
// must be up to date before the call.
void TRQCustomImage::AddIsodensityToLut(std::uint32_t* lut, std::uint8_t& offset8, std::uint8_t& width8)
{
    const std::uint32_t k = ColorToRGB(PseudoColor);
    int lo = PseudoColorWindowOffset;
    int hi = PseudoColorWindowOffset + PseudoColorWindowWidth;
    // An offset above the value range collapses the window to an empty one at the top end.
    if (PseudoColorWindowOffset > 65535) lo = hi = 65535;
    // In this phase the window is compared with what the base operation makes of an input, not
    // with the input itself. A linear operation is taken as no change, so the lookup is left out.
    const bool afterBase = PseudoColorPhase == pcpAfterBaseOperation && Generator.BaseOperation != boLinear;
    const CLut* base = afterBase ? Generator.BaseLut.Get() : nullptr;
    int min8 = 255;
    int max8 = 0;
    const int r = static_cast<int>((k >> 16) & 0xFF);
    const int g = static_cast<int>((k >> 8) & 0xFF);
    const int b = static_cast<int>(k & 0xFF);
    const std::uint8_t* grey = ReadGreyTable();
    for (int v = 0; v < 65536; ++v) {
        const int m = afterBase ? LutValue(base, v) : v;
        // The window includes its lower end and excludes its upper one, so width 0 matches
        // nothing.
        if (m < lo || m >= hi) continue;
        const int t = grey[static_cast<std::size_t>(v)];
        min8 = std::min(min8, t);
        max8 = std::max(max8, t);
        if (!TransparentPseudoColors) {
            lut[v] = k;
        } else {
            // Darkens the colour by the grey level beneath it, so the image shows through: a
            // component of 200 at level 128 loses 127 * 200 / 255 = 99 and becomes 101. Level 255
            // keeps the full colour and level 0 gives black. No part exceeds its own component, so
            // the subtraction below never borrows from the next byte.
            const int dr = (255 - t) * r / 255;
            const int dg = (255 - t) * g / 255;
            const int db = (255 - t) * b / 255;
            lut[v] = k - (static_cast<std::uint32_t>(dr) << 16) - (static_cast<std::uint32_t>(dg) << 8) -
                     static_cast<std::uint32_t>(db);
        }
    }
    if (lo == hi) {
        // No input matched, so the position comes from the window itself: 40000 / 256 = 156.25
        // gives 156, and 65535 would round to 256 and is held at 255.
        offset8 = static_cast<std::uint8_t>(std::min(RoundToWhole(lo / 256.0), 255));
        width8 = 0;
    } else {
        // If the base operation yields no value inside the window, the start values remain and the
        // result is offset 255 with width 0.
        offset8 = static_cast<std::uint8_t>(min8);
        width8 = static_cast<std::uint8_t>(std::max(0, max8 - min8));
    }
}

void TRQCustomImage::AddIsodensityToColorLut()
{
    std::uint8_t o = 0;
    std::uint8_t w = 0;
    AddIsodensityToLut(WritableColorLut(), o, w);
}

// Brings everything up to date first, which can fire change events. The grey table is then rebuilt
// explicitly, because UpdateLuts skips it under opaque pseudo colours.
std::uint8_t TRQCustomImage::Get8BitIsodensityOffset()
{
    UpdateLuts();
    MakePendingTables();
    UpdateGrayScaleLut();
    // Only the span is wanted, so the colours go into a throwaway table and the one used for
    // painting stays untouched.
    std::vector<std::uint32_t> scratch(65536);
    std::uint8_t o = 0;
    std::uint8_t w = 0;
    AddIsodensityToLut(scratch.data(), o, w);
    return o;
}

std::uint8_t TRQCustomImage::Get8BitIsodensityWidth()
{
    UpdateLuts();
    MakePendingTables();
    UpdateGrayScaleLut();
    std::vector<std::uint32_t> scratch(65536);
    std::uint8_t o = 0;
    std::uint8_t w = 0;
    AddIsodensityToLut(scratch.data(), o, w);
    // Highest minus lowest level, so a window that falls on a single grey level gives 0.
    return w;
}

// ---- zoomed copy ----

void TRQCustomImage::UpdateMinimizedData(bool force)
{
    CSafePtr<CImage> image = Generator.GetCurrentImage();
    // Without an image the copy stays as it was: one left for later is made
    // now, and the image it is made from is let go.
    if (!image.IsValid())
        MakePendingCopy();
    if (image.IsValid()) {
        int mw = 0;
        int mh = 0;
        if (!GetImageDimensionsForMinimizing(mw, mh)) mw = mh = 0;
        MinimizedWidth = mw;
        MinimizedHeight = mh;
        const int iw = static_cast<int>(image->width);
        const int ih = static_cast<int>(image->height);
        int cw = mw;
        int ch = mh;
        // A 1000 x 1000 image at 4000 x 4000 would need 16000000 values, so the copy stays at 1000
        // x 1000 while MinimizedWidth and MinimizedHeight keep the zoomed size.
        if (iw < mw && static_cast<long long>(mw) * mh > kCopyPixelCap) {
            cw = iw;
            ch = ih;
        }
        if (cw != LastCopyWidth || ch != LastCopyHeight || force) {
            CopyWidth = cw;
            CopyHeight = ch;
            const int method = GetAntiAliasingMethod();
            CopyMethod = method;
            const long long copyPixels = static_cast<long long>(std::max(0, cw)) * std::max(0, ch);
            const long long shown = std::max<long long>(1, static_cast<long long>(GetWidth()) * GetHeight());
            // Only a part is held when the whole would exceed twice the control's pixels and also
            // 1048576. For a control of 1000 x 800, a copy of 1500 x 1000 is still held whole, and
            // one of 2000 x 1500 is held in part if the image can be sampled that way.
            RegionMode = copyPixels > 2 * shown && copyPixels > (1LL << 20) && CanSampleZoomRegion(*image, method);
            ZoomedCopy.clear();
            DropPaintedCopy();
            CopyValues = TValueRange{};
            // Stays empty in region mode, which makes the next EnsureCopyRegion sample its part.
            CopyRegion = TRect{};
            CopyPending = false;
            CopySource = CSafePtr<CImage>();
            if (!RegionMode) {
                CopyRegion = TRect{0, 0, std::max(0, cw), std::max(0, ch)};
                const unsigned char* pixels = image->frameCount > 0 ? image->GetFrameBuffer(0) : nullptr;
                if (pixels && cw > 0 && ch > 0 && iw > 0 && ih > 0) {
                    // Made from these pixels when first used.
                    CopyPending = true;
                    CopySource = image;
                } else {
                    ZoomedCopy.assign(static_cast<std::size_t>(copyPixels), 0);
                    // The copy is all zeros here, so its range is known without a search: 0 .. 0,
                    // or the empty range when it has no pixels.
                    CopyValues = TValueRange{true, 0, copyPixels > 0 ? 0 : -1};
                }
            }
            LastCopyWidth = cw;
            LastCopyHeight = ch;
        }
    }
    if (GetFitToView()) ZoomPercentageField = GetZoomPercentage();
    // Fires on every call, also when the copy was kept.
    Fire(OnZoomPercentageChange);
}

// Moves the pending work into a job that points at this display's own copy and value range. The
// display must outlive the job, and once this returns true the job has to be run, because the copy
// is empty and no longer marked as pending.
bool TRQCustomImage::TakePendingCopy(TCopyJob& job)
{
    if (!CopyPending)
        return false;
    CopyPending = false;
    job = TCopyJob{};
    job.Source = CopySource;
    CopySource = CSafePtr<CImage>();
    job.Width = CopyWidth;
    job.Height = CopyHeight;
    job.Method = CopyMethod;
    // Sized and cleared where the job is run (on a worker in a batch).
    ZoomedCopy.clear();
    DropPaintedCopy();
    job.Copy = &ZoomedCopy;
    CopyValues = TValueRange{};
    job.Values = &CopyValues;
    return true;
}

// Does the zoom and, when the job asks for it, the paint table and the painted picture. It may run
// on a worker, so it uses only what the job refers to.
void TRQCustomImage::RunCopyJob(TCopyJob& job, bool overWorkers)
{
    if (job.Copy) {
        // Zeros first: they are what remains when the image has no pixels or a pixel size the
        // switch does not handle.
        job.Copy->assign(static_cast<std::size_t>(std::max(0, job.Width)) * std::max(0, job.Height), 0);
        job.Out = job.Copy->data();
    }
    // The grey tables left to this job, built before the zoom: the paint
    // table is filled from them after it.
    if (job.Tables && job.PaintTable) {
        job.Tables->MakePendingTables();
        job.GreyTable = job.Tables->ReadGreyTable();
    }
    // The paint table filled after the zoom, over the values the copy holds.
    struct TAfterZoom {
        const TCopyJob& Job;
        bool Zoomed = false;
        // A destructor, so that the paint table is filled on every way out, including the early
        // return and an exception from the zoom. Zoomed tells these cases apart; without it the
        // range is unknown and nothing is painted.
        ~TAfterZoom()
        {
            const std::size_t count = static_cast<std::size_t>(std::max(0, Job.Width)) * std::max(0, Job.Height);
            int low = 0;
            int high = -1;
            if (Zoomed && Job.Out)
                ValueRange(Job.Out, count, low, high);
            else
                high = 65535;  // values not known: the whole table
            if (Zoomed && Job.Values)
                *Job.Values = TValueRange{true, low, high};
            if (Job.GreyTable && Job.PaintTable) {
                // Only entries for values the copy holds are filled, and PaintFilled records that
                // range, as the rest of the table is not valid for these settings.
                FillGreyPaintTable(Job.GreyTable, Job.PaintTable, low, high);
                if (Job.PaintFilled)
                    *Job.PaintFilled = TValueRange{true, low, high};
                // The copy painted while its values are in the caches:
                // into its own picture, or straight into the surface's
                // buffer while that is as it was when the job was made.
                if (Zoomed && Job.Out && Job.Painted && Job.PaintedMade) {
                    const std::uint32_t* table = Job.PaintTable;
                    if (!Job.PaintedSurface) {
                        for (std::size_t i = 0; i < count; ++i)
                            Job.Painted[i] = table[Job.Out[i]];
                        *Job.PaintedMade = true;
                    } else if (Job.PaintedSurface->Begin(Job.PaintedSurfaceVersion)) {
                        const std::size_t width = static_cast<std::size_t>(Job.Width);
                        const std::uint16_t* in = Job.Out;
                        std::uint32_t* out = Job.Painted;
                        // The surface's rows may be longer than the copy's, so the two pointers
                        // advance by different steps.
                        for (int y = 0; y < Job.Height; ++y, in += width, out += Job.PaintedStride)
                            for (std::size_t x = 0; x < width; ++x)
                                out[x] = table[in[x]];
                        *Job.PaintedMade = true;
                        Job.PaintedSurface->End();
                    }
                }
            }
        }
    } after{job};
    CImage* image = job.Source.Get();
    const unsigned char* pixels = image && image->frameCount > 0 ? image->GetFrameBuffer(0) : nullptr;
    const int iw = image ? static_cast<int>(image->width) : 0;
    const int ih = image ? static_cast<int>(image->height) : 0;
    if (!pixels || iw <= 0 || ih <= 0)
        return;
    // A cross of five equal weights that add up to 1, so flat areas keep their brightness.
    static const double kernel[9] = {0, 0.2, 0, 0.2, 0.2, 0.2, 0, 0.2, 0};
    const int method = job.Method;
    const double* k = method == 2 ? kernel : nullptr;
    const int kw = method == 2 ? 3 : (method == 1 ? -1 : 0);
    const int kh = kw;
    const int cw = job.Width;
    const int ch = job.Height;
    switch (image->bytesPerPixel) {
    case 1:
    case 2:
    case 3:
        if (overWorkers)
            ZoomTo16BitOverWorkers(pixels, static_cast<int>(image->bytesPerPixel), iw, ih, job.Out, cw, ch, k, kw, kh);
        else if (image->bytesPerPixel == 1)
            Zoom8BitTo16Bit(pixels, iw, ih, job.Out, cw, ch, k, kw, kh);
        else if (image->bytesPerPixel == 2)
            Zoom16BitTo16Bit(reinterpret_cast<const std::uint16_t*>(pixels), iw, ih, job.Out, cw, ch, k, kw, kh);
        else
            Zoom24BitTo16Bit(pixels, iw, ih, job.Out, cw, ch, k, kw, kh);
        break;
    default:
        break;
    }
    // Set last, so that an exception above leaves it false.
    after.Zoomed = true;
}

void TRQCustomImage::FollowControlSize()
{
    if (!Generator.GetCurrentImage().IsValid())
        return;
    int w = 0;
    int h = 0;
    // The size is compared first because UpdateMinimizedData fires the zoom event even when
    // nothing changed.
    if (GetImageDimensionsForMinimizing(w, h) && (w != MinimizedWidth || h != MinimizedHeight))
        UpdateMinimizedData(false);
}

void TRQCustomImage::MakePendingCopy()
{
    TCopyJob job;
    if (TakePendingCopy(job))
        RunCopyJob(job);
}

void TRQCustomImage::MakePendingCopies(const std::vector<TRQCustomImage*>& displays, unsigned threads)
{
    // The calling thread counts among the threads. Null entries are skipped, and a display listed
    // twice adds one job, since its copy is no longer pending the second time.
    TCopyBatch batch(threads, TJobPlace::Urgent);
    for (TRQCustomImage* display : displays) {
        if (display)
            batch.Add(display);
    }
    batch.Finish();
}

// The jobs are taken on the thread that holds the batch: the displays,
// their images and the references to them are touched only there. The
// workers only zoom, each job into its own copy, from images the jobs hold.
struct TRQCustomImage::TCopyBatch::TShared {
    // Guards every other member of this struct; the zooming itself runs outside it.
    std::mutex Lock;
    std::condition_variable Changed;
    std::deque<TCopyJob> Waiting;
    // Made, their images let go by the holder of the batch.
    std::vector<TCopyJob> Made;
    std::size_t Running = 0;  // jobs being zoomed now
    std::size_t Helpers = 0;  // workers' turns queued or working

    // Zooms one waiting job; false when none is left. The holder spreads
    // the last one over the pixel library's workers: it is waited for, and
    // no job is left for the batch's workers to take beside it.
    bool RunOne(bool holder = false)
    {
        TCopyJob job;
        bool last = false;
        {
            std::lock_guard<std::mutex> hold(Lock);
            if (Waiting.empty())
                return false;
            job = std::move(Waiting.front());
            Waiting.pop_front();
            // Raised under the same lock that takes the job out; otherwise Finish could see no
            // waiting and no running job while this one is still in hand.
            ++Running;
            last = Waiting.empty();
        }
        try {
            RunCopyJob(job, holder && last);
        } catch (...) {
            // The copy stays cleared, as a failed paint leaves it; the job
            // still counts as done.
        }
        std::lock_guard<std::mutex> hold(Lock);
        Made.push_back(std::move(job));
        --Running;
        Changed.notify_all();
        return true;
    }
    // A worker's turn: zooms until no job waits. A turn that starts after
    // the last job was taken finds none and touches nothing.
    void Help()
    {
        while (RunOne()) {
        }
        std::lock_guard<std::mutex> hold(Lock);
        --Helpers;
        Changed.notify_all();
    }
};

// The limit includes the thread that holds the batch, so 0 and 1 both mean that no worker helps.
TRQCustomImage::TCopyBatch::TCopyBatch(unsigned threads, TJobPlace place)
    : Shared(std::make_shared<TShared>()), Limit(std::max(1u, threads)), Place(place)
{
}

// The jobs point into the displays, so none may be left running; the displays must live until this
// is done.
TRQCustomImage::TCopyBatch::~TCopyBatch() { Finish(); }

void TRQCustomImage::TCopyBatch::Add(TRQCustomImage* display)
{
    // Before the job is taken, so that the copy is made for the control's present size and not
    // zoomed twice.
    display->FollowControlSize();
    TCopyJob job;
    if (!display->TakePendingCopy(job))
        return;
    display->TakePaintTableJob(job);
    TWorkerPool& pool = TWorkerPool::Shared();
    // The holder zooms too and takes one place: a limit of 4 with 8 workers gives 3 helpers, with
    // 2 workers it gives 2, and a limit of 1 gives none.
    const std::size_t helpers = std::min(Limit, pool.Size() + 1) - 1;
    bool help = false;
    {
        std::lock_guard<std::mutex> hold(Shared->Lock);
        Shared->Waiting.push_back(std::move(job));
        // One more worker's turn while fewer work than there are jobs to
        // share.
        if (Shared->Helpers < helpers && Shared->Helpers < Shared->Waiting.size() + Shared->Running) {
            ++Shared->Helpers;
            help = true;
        }
    }
    if (help) {
        // The worker's turn holds its own reference to the shared state, since it may start only
        // after the batch is gone.
        std::shared_ptr<TShared> shared = Shared;
        try {
            pool.Submit([shared] { shared->Help(); }, Place);
        } catch (...) {
            std::lock_guard<std::mutex> hold(Shared->Lock);
            --Shared->Helpers;  // the calling thread makes the job
        }
    }
}

bool TRQCustomImage::TCopyBatch::RunOne() { return Shared->RunOne(); }

// The holder first works off the queue itself, so the batch completes even if no worker ever gets
// a turn. A second call, such as the one from the destructor, finds nothing left to do.
void TRQCustomImage::TCopyBatch::Finish()
{
    while (Shared->RunOne(true)) {
    }
    // Only jobs that workers have begun are waited for.
    std::vector<TCopyJob> made;
    {
        std::unique_lock<std::mutex> hold(Shared->Lock);
        Shared->Changed.wait(hold, [&] { return Shared->Running == 0 && Shared->Waiting.empty(); });
        // Taken out under the lock, so that the images are released without holding it.
        made.swap(Shared->Made);
    }
    // The images are let go here, on the holder's thread.
    for (TCopyJob& job : made)
        job.Source = CSafePtr<CImage>();
}

// ---- parts of a large copy ----

void TRQCustomImage::EnsureCopyRegion(const TRect& rect)
{
    // A copy that is not in region mode is made as a whole, so there is no part to fetch.
    if (!RegionMode) return;
    const TRect copy{0, 0, CopyWidth, CopyHeight};
    const TRect needed = IntersectRect(rect, copy);
    if (needed.IsEmpty()) return;
    // The part already held covers the request completely, so it is kept.
    if (IntersectRect(needed, CopyRegion) == needed) return;
    CSafePtr<CImage> image = Generator.GetCurrentImage();
    if (!image.IsValid()) return;
    // The shown part plus a quarter of its size on every side, so that small
    // pans reuse what is held.
    const int mx = std::max(64, needed.Width() / 4);
    // A shown part of 1000 x 800 gets margins of 250 and 200; one of 200 x 100 gets the minimum of
    // 64 on each side. The edges of the copy cut the margins off.
    const int my = std::max(64, needed.Height() / 4);
    const TRect region = IntersectRect(
        TRect{needed.Left - mx, needed.Top - my, needed.Right + mx, needed.Bottom + my}, copy);
    ZoomedCopy.assign(static_cast<std::size_t>(region.Width()) * region.Height(), 0);
    DropPaintedCopy();
    // The values of the new part have not been searched, so the old range must not be used for it.
    CopyValues = TValueRange{};
    SampleZoomRegion(*image, CopyMethod, CopyWidth, CopyHeight, region, ZoomedCopy.data());
    CopyRegion = region;
}

std::uint16_t TRQCustomImage::CopyValueAt(int x, int y)
{
    if (x < 0 || y < 0 || x >= CopyWidth || y >= CopyHeight) return 0;
    MakePendingCopy();
    // Rows are counted from the corner of the held part: with left 100, top 20 and width 50, the
    // point (110, 22) is at 2 * 50 + 10 = 110.
    if (CopyRegion.Contains(x, y) && !ZoomedCopy.empty())
        return ZoomedCopy[static_cast<std::size_t>(y - CopyRegion.Top) * CopyRegion.Width() + (x - CopyRegion.Left)];
    std::uint16_t value = 0;
    // Samples this one pixel from the image and leaves the held part in place.
    ReadCopy(TRect{x, y, x + 1, y + 1}, &value);
    return value;
}

// Fills out row by row with the width of rect, so it must have room for width times height values.
// Positions outside the copy become 0, and an empty rect writes nothing.
void TRQCustomImage::ReadCopy(const TRect& rect, std::uint16_t* out)
{
    const int w = rect.Width();
    const int h = rect.Height();
    if (w <= 0 || h <= 0) return;
    MakePendingCopy();
    std::fill(out, out + static_cast<std::size_t>(w) * h, std::uint16_t{0});
    const TRect inside = IntersectRect(rect, TRect{0, 0, CopyWidth, CopyHeight});
    if (inside.IsEmpty()) return;
    if (IntersectRect(inside, CopyRegion) == inside && !ZoomedCopy.empty()) {
        for (int y = inside.Top; y < inside.Bottom; ++y)
            for (int x = inside.Left; x < inside.Right; ++x)
                out[static_cast<std::size_t>(y - rect.Top) * w + (x - rect.Left)] =
                    ZoomedCopy[static_cast<std::size_t>(y - CopyRegion.Top) * CopyRegion.Width() + (x - CopyRegion.Left)];
        return;
    }
    // A whole copy that does not hold the rectangle has nothing more to offer, so the zeros stay.
    if (!RegionMode) return;
    CSafePtr<CImage> image = Generator.GetCurrentImage();
    if (!image.IsValid()) return;
    // Sampled into a buffer of its own, so that reading elsewhere does not replace the part held
    // for painting.
    std::vector<std::uint16_t> part(static_cast<std::size_t>(inside.Width()) * inside.Height());
    SampleZoomRegion(*image, CopyMethod, CopyWidth, CopyHeight, inside, part.data());
    for (int y = inside.Top; y < inside.Bottom; ++y)
        for (int x = inside.Left; x < inside.Right; ++x)
            out[static_cast<std::size_t>(y - rect.Top) * w + (x - rect.Left)] =
                part[static_cast<std::size_t>(y - inside.Top) * inside.Width() + (x - inside.Left)];
}
