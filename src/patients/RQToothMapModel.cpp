/*
 * Composes a chart bitmap from tooth artwork, checked teeth and highlighted areas, and maps mouse
 * points back to teeth, quadrants and areas. A hit map holds one code per picture pixel; both the
 * colouring of checked teeth and the hit test read it. Setters store state and call Changed(), and
 * PrepareZoomed later goes from a cached base per map type to the checked bitmap and on to the
 * zoomed one; new artwork is composed at once. Painting and hit testing both take their scale from
 * GetCurrentScale, so they stay aligned.
 */
#include "patients/RQToothMapModel.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "metadata/VTImageArea.h"
#include "settings/Translator.h"

namespace {

// A point in unzoomed picture pixels. In both tables areas 3 and 4 share one centre, as do 9 and
// 10, so the two areas of such a pair smudge the same place.
struct TAreaCenter {
    int X;
    int Y;
};

// Centres and turn angles of the smudges per area, for the 580 x 240
// pictures; areas 0, 13 and 14 have none.
constexpr TAreaCenter kAreaCentersAdult[kToothMapAreaCount] = {
    {0, 0},    {474, 142}, {380, 169}, {291, 183}, {291, 183}, {185, 170}, {85, 140}, {474, 42},
    {385, 74}, {290, 86},  {290, 86},  {185, 74},  {80, 42},   {0, 0},     {0, 0},
};
// Indexed by area like the centres, so the two tables must stay in step. The sign flips between
// the two sides of the picture, and an angle of 0 means the smudge is used unturned.
constexpr double kAreaAnglesAdult[kToothMapAreaCount] = {0, 15, 6, 0, 0, -6, -15, 17, 7, 0, 0, -7, -17, 0, 0};
constexpr TAreaCenter kAreaCentersChild[kToothMapAreaCount] = {
    {0, 0},    {438, 150}, {375, 168}, {291, 183}, {291, 183}, {201, 168}, {125, 150}, {437, 47},
    {370, 72}, {290, 86},  {290, 86},  {200, 72},  {127, 47},  {0, 0},     {0, 0},
};
constexpr double kAreaAnglesChild[kToothMapAreaCount] = {0, 14, 8, 0, 0, -8, -14, 17, 8, 0, 0, -8, -17, 0, 0};

// Grid lines as fractions of the zoomed width less 1 and height less 1.
const std::vector<double> kGridColumnsAdult = {1.0, 0.8, 0.6, 0.4, 0.2, 0.0};
// Fractions fall from right to left, so column 0 is the rightmost cell and lies between entries 0
// and 1. The child picture has a margin on both sides: with a width of 580 its grid runs from
// pixel 69 to pixel 510.
const std::vector<double> kGridColumnsChild = {0.88, 0.728, 0.576, 0.424, 0.272, 0.12};
const std::vector<double> kGridRows = {0.0, 0.5, 1.0};

// These sizes only set the first size of the zoom buffer; ZoomBitmap enlarges it when a target has
// more cells.
constexpr int kLargestMapWidth = 580;
constexpr int kLargestMapHeight = 240;

// Rounded to the nearest integer, halves away from zero.
int RoundAway(double value) { return static_cast<int>(std::lround(value)); }

// Multiples of ten mark a spot that belongs to a quadrant but to no tooth, and 0 marks neither: 11
// is a tooth code, 10 and 50 are not.
bool IsToothCode(int code) { return code % 10 != 0; }

}  // namespace

TRQToothMapBitmap::TRQToothMapBitmap(int width, int height, std::uint32_t fill)
    : Width(std::max(0, width)),
      Height(std::max(0, height)),
      Pixels(static_cast<std::size_t>(Width) * Height, fill)
{
}

// Discards the old pixels and leaves the new ones at 0, fully transparent. Negative sizes become
// 0, which gives an empty bitmap.
void TRQToothMapBitmap::SetSize(int width, int height)
{
    Width = std::max(0, width);
    Height = std::max(0, height);
    Pixels.assign(static_cast<std::size_t>(Width) * Height, 0);
}

// Forces the alpha to opaque and drops whatever the top byte of the converted colour holds.
std::uint32_t ToothMapPixel(TColor color) { return 0xFF000000u | (ColorToRGB(color) & 0x00FFFFFFu); }

// Cuts the teeth out of the picture: pixels with a tooth code become opaque, the rest become 0 in
// all four channels, since a premultiplied transparent pixel must carry no colour. On a size
// mismatch the picture is left untouched, because one index walks both arrays.
bool MaskToothPictureByHitMap(TRQToothMapBitmap& picture, const TRQToothMapCodes& hitMap)
{
    if (picture.Width != hitMap.Width || picture.Height != hitMap.Height) {
        return false;
    }
    for (std::size_t i = 0; i < picture.Pixels.size(); ++i) {
        picture.Pixels[i] = IsToothCode(hitMap.Codes[i]) ? (picture.Pixels[i] | 0xFF000000u) : 0u;
    }
    return true;
}

// Turns darkness into opacity: a green value of 64 gives alpha 191, or 0xBF000000, while 255 gives
// a fully transparent pixel. Run it once per bitmap; the result has green 0 everywhere, so a
// second run would make the whole bitmap opaque black.
void MakeAlphaMask(TRQToothMapBitmap& bitmap)
{
    for (std::uint32_t& pixel : bitmap.Pixels) {
        const std::uint32_t green = (pixel >> 8) & 0xFF;
        pixel = (255u - green) << 24;  // premultiplied black
    }
}

TRQToothMapModel::TRQToothMapModel()
    : DarkeningBitmap(100, 100, ToothMapPixel(kToothMapDarkening)),
      ZoomBuffer(static_cast<std::size_t>(kLargestMapWidth) * kLargestMapHeight)
{
    MakeAlphaMask(DarkeningBitmap);
    // The leading :: reaches the global function, which the member of the same name hides here.
    Translate = [](const std::string& text) { return ::Translate(text); };
}

// The cached bases and turned smudges were made with the previous painter's Blend and Rotate, so
// both are dropped for both maps. A null painter is allowed: pictures are then copied plainly and
// smudges stay unturned.
void TRQToothMapModel::SetPainter(IRQToothMapPainter* painter)
{
    Painter = painter;
    for (int map = 0; map < 2; ++map) {
        BaseValid[map] = false;
        TurnedValid[map] = {};
    }
    Changed();
}

// SetArtwork reads this flag when it converts the pictures to masks, so blending has to be chosen
// before the artwork is set.
void TRQToothMapModel::SetBlending(bool value)
{
    Blending = value;
    Changed();
}

// Without an OnError handler the error is dropped, so callers do not rely on it to stop them: they
// return a fallback value or leave the state unchanged.
void TRQToothMapModel::Error(const std::string& message, const std::string& function, const std::string& details,
                             bool silent)
{
    TRQError error(message, 2, kComponent, function, details, silent);
    if (OnError) {
        OnError(error);
    }
}

void TRQToothMapModel::ReportLoadFailure(const std::string& message)
{
    Error(message.empty() ? "Unknown exception." : message, "TRQToothMap", "", true);
}

// Takes the artwork by value because the masks are written into it before it is stored. A
// mismatched map loses both its picture and its hit map, and since UpdateCheckedBitmap needs both
// maps complete, one mismatch leaves the whole chart empty.
void TRQToothMapModel::SetArtwork(TRQToothMapArtwork artwork)
{
    // A picture must cover exactly its hit map, or the hit test would read
    // codes that belong to other pixels (or outside the map).
    auto refuseMismatch = [this](TRQToothMapBitmap& picture, TRQToothMapCodes& hitMap, const char* name) {
        if (picture.Width == hitMap.Width && picture.Height == hitMap.Height) {
            return;
        }
        Error("Tooth map picture and hit map differ in size.", "TRQToothMap",
              std::string(name) + " picture: " + std::to_string(picture.Width) + " x " +
                  std::to_string(picture.Height) + ", hit map: " + std::to_string(hitMap.Width) + " x " +
                  std::to_string(hitMap.Height),
              false);
        picture = TRQToothMapBitmap();
        hitMap = TRQToothMapCodes();
    };
    refuseMismatch(artwork.AdultPicture, artwork.AdultHitMap, "Adult");
    refuseMismatch(artwork.ChildPicture, artwork.ChildHitMap, "Child");
    // Masking comes after the size check, so the ignored results cannot hide a mismatch. Without
    // blending the pictures stay as they are and are copied as full rectangles.
    if (Blending) {
        MaskToothPictureByHitMap(artwork.AdultPicture, artwork.AdultHitMap);
        MaskToothPictureByHitMap(artwork.ChildPicture, artwork.ChildHitMap);
        MakeAlphaMask(artwork.Smudge);
    }
    Artwork = std::move(artwork);
    for (int map = 0; map < 2; ++map) {
        BaseValid[map] = false;
        TurnedValid[map] = {};
    }
    Changed();
    // Composed right here because PrepareZoomed returns null while CheckedBitmap is empty, before
    // it looks at NeedsUpdate. Without this call the first artwork would not reach the screen.
    UpdateCheckedBitmap();
}

bool TRQToothMapModel::GetChecked(int tooth)
{
    if (tooth < 0 || tooth >= kToothCodeCount) {
        Error("Tooth number out of range.", "GetChecked", "Tooth number: " + std::to_string(tooth), false);
        return false;
    }
    return CheckedTeeth[tooth];
}

// The index is the two-digit tooth code itself, the same number the hit map stores, so
// UpdateCheckedBitmap can look a pixel's code up directly.
void TRQToothMapModel::SetChecked(int tooth, bool value)
{
    if (tooth < 0 || tooth >= kToothCodeCount) {
        Error("Tooth number out of range.", "SetChecked", "Tooth number: " + std::to_string(tooth), false);
        return;
    }
    CheckedTeeth[tooth] = value;
    Changed();
}

// Values other than rqmtChild fall back to the adult map. The cached bases stay valid because they
// are kept per map: 0 for adult, 1 for child.
void TRQToothMapModel::SetMapType(TRQToothMapType value)
{
    MapType = value == rqmtChild ? rqmtChild : rqmtAdult;
    Changed();
}

// Both bases contain the background and must be composed again. The turned smudges do not contain
// it and are kept.
void TRQToothMapModel::SetBackGroundColor(TColor value)
{
    BackGroundColor = value;
    BaseValid[0] = BaseValid[1] = false;
    Changed();
}

bool TRQToothMapModel::GetHighlightVTArea(int area)
{
    if (area < 0 || area >= kToothMapAreaCount) {
        Error("Tomography area code out of range.", "GetVTAreaHighlight", "Tomography area: " + std::to_string(area),
              false);
        return false;
    }
    return HighlightedAreas[area];
}

// Area 0 is accepted and stored, but the drawing loop and IsAnyTomoAreaHighlighted both start at
// area 1, so it has no effect on either.
void TRQToothMapModel::SetHighlightVTArea(int area, bool value)
{
    if (area < 0 || area >= kToothMapAreaCount) {
        Error("Tomography area code out of range.", "SetVTAreaHighlight", "Tomography area: " + std::to_string(area),
              false);
        return;
    }
    HighlightedAreas[area] = value;
    Changed();
}

void TRQToothMapModel::SetAreaDisplayType(TRQAreaDisplayType value)
{
    AreaDisplayType = value == rqadtDarken ? rqadtDarken : rqadtGrid;
    Changed();
}

bool TRQToothMapModel::IsAnyTomoAreaHighlighted() const
{
    return std::any_of(HighlightedAreas.begin() + 1, HighlightedAreas.end(), [](bool on) { return on; });
}

const TRQToothMapBitmap& TRQToothMapModel::CurrentPicture() const
{
    return MapType == rqmtChild ? Artwork.ChildPicture : Artwork.AdultPicture;
}

const TRQToothMapCodes& TRQToothMapModel::CurrentHitMap() const
{
    return MapType == rqmtChild ? Artwork.ChildHitMap : Artwork.AdultHitMap;
}

int TRQToothMapModel::GetOriginalMapWidth() const { return CurrentPicture().Width; }

int TRQToothMapModel::GetOriginalMapHeight() const { return CurrentPicture().Height; }

// Copies the overlap of the two bitmaps and clips the rest. With left = -10, a source 100 wide and
// a target 50 wide, x runs from 0 to 50 and reading starts at source column 10. Target pixels are
// replaced, alpha included.
void TRQToothMapModel::PlainCopy(TRQToothMapBitmap& target, const TRQToothMapBitmap& source, int left,
                                 int top) const
{
    const int x0 = std::max(0, left);
    const int x1 = std::min(target.Width, left + source.Width);
    // Without this return a source lying wholly beside the target would give a negative width,
    // which turns into a huge byte count in memcpy.
    if (x1 <= x0) {
        return;
    }
    for (int y = std::max(0, top); y < std::min(target.Height, top + source.Height); ++y) {
        std::memcpy(&target.At(x0, y), &source.At(x0 - left, y - top), static_cast<std::size_t>(x1 - x0) * 4);
    }
}

void TRQToothMapModel::BlendOnto(TRQToothMapBitmap& target, const TRQToothMapBitmap& source, int left,
                                 int top) const
{
    if (Blending && Painter) {
        Painter->Blend(target, source, left, top);
    } else {
        PlainCopy(target, source, left, top);
    }
}

// Composes the current map on the background once and then returns the cached copy. Callers that
// draw further must copy it first, as UpdateCheckedBitmap does.
const TRQToothMapBitmap& TRQToothMapModel::BaseBitmap()
{
    const int map = MapType == rqmtChild ? 1 : 0;
    if (!BaseValid[map]) {
        const TRQToothMapCodes& hitMap = CurrentHitMap();
        // Sized by the hit map, so that pixel i of the base and code i of the map describe the
        // same spot.
        Base[map] = TRQToothMapBitmap(hitMap.Width, hitMap.Height, ToothMapPixel(BackGroundColor));
        BlendOnto(Base[map], CurrentPicture(), 0, 0);
        BaseValid[map] = true;
    }
    return Base[map];
}

// Turns the smudge on first use and keeps it per map and area. The area is not checked here; the
// caller's loop keeps it within 1 to 14.
const TRQToothMapBitmap& TRQToothMapModel::TurnedSmudge(int area)
{
    const int map = MapType == rqmtChild ? 1 : 0;
    if (!TurnedValid[map][area]) {
        const double angle = map ? kAreaAnglesChild[area] : kAreaAnglesAdult[area];
        Turned[map][area] = Painter && angle != 0 ? Painter->Rotate(Artwork.Smudge, angle) : Artwork.Smudge;
        TurnedValid[map][area] = true;
    }
    return Turned[map][area];
}

// Rebuilds the unzoomed chart from a fresh copy of the base, so unchecked teeth need no undoing.
// Teeth are inverted first and smudges laid over them, which lets a highlighted area darken its
// checked teeth too. In grid mode the highlights are not drawn into this bitmap.
void TRQToothMapModel::UpdateCheckedBitmap()
{
    if (Artwork.AdultPicture.IsEmpty() || Artwork.ChildPicture.IsEmpty() || Artwork.AdultHitMap.IsEmpty() ||
        Artwork.ChildHitMap.IsEmpty()) {
        CheckedBitmap = TRQToothMapBitmap();
        return;
    }
    CheckedBitmap = BaseBitmap();

    // All checked teeth in one pass: a pixel is inverted when its code is
    // checked. The colour is inverted, the alpha stays opaque.
    if (std::any_of(CheckedTeeth.begin(), CheckedTeeth.end(), [](bool on) { return on; })) {
        const TRQToothMapCodes& hitMap = CurrentHitMap();
        const std::uint8_t* code = hitMap.Codes.data();
        std::uint32_t* pixel = CheckedBitmap.Pixels.data();
        const std::size_t count = CheckedBitmap.Pixels.size();
        const bool* checked = CheckedTeeth.data();
        for (std::size_t i = 0; i < count; ++i) {
            // A code byte can be as high as 255, so it is compared with the table size before it
            // is used as an index.
            if (code[i] < kToothCodeCount && checked[code[i]]) {
                // Flips the three colour bytes and keeps alpha: 0xFFF0E0C0 becomes 0xFF0F1F3F.
                pixel[i] ^= 0x00FFFFFFu;
            }
        }
    }

    if (AreaDisplayType == rqadtDarken && !Artwork.Smudge.IsEmpty()) {
        const TAreaCenter* centers = MapType == rqmtChild ? kAreaCentersChild : kAreaCentersAdult;
        for (int area = 1; area < kToothMapAreaCount; ++area) {
            if (HighlightedAreas[area]) {
                // The corner is found from the size of the unturned smudge, so a turned one stays
                // centred as long as Rotate keeps that size. Parts beyond the chart's edge rely on
                // the copy or blend to clip them.
                BlendOnto(CheckedBitmap, TurnedSmudge(area), centers[area].X - Artwork.Smudge.Width / 2,
                          centers[area].Y - Artwork.Smudge.Height / 2);
            }
        }
    }
}

// Takes the smaller of the two ratios, so the whole map fits and keeps its aspect: a 580 x 240 map
// in a 290 x 240 control gets min(0.5, 1.0) = 0.5. Without a picture, or with a control of no
// size, the scale is 0 and callers must not divide by it.
double TRQToothMapModel::GetCurrentScale(int controlWidth, int controlHeight) const
{
    const int width = GetOriginalMapWidth();
    const int height = GetOriginalMapHeight();
    if (width <= 0 || height <= 0) {
        return 0.0;
    }
    return std::max(0.0, std::min(static_cast<double>(controlWidth) / width, static_cast<double>(controlHeight) / height));
}

// Fractions are cut off rather than rounded, so the chart is not rounded up past the control: in a
// 300 x 200 control the height 124.1 becomes 124.
void TRQToothMapModel::GetZoomedSize(int controlWidth, int controlHeight, int& width, int& height) const
{
    const double scale = GetCurrentScale(controlWidth, controlHeight);
    width = static_cast<int>(GetOriginalMapWidth() * scale);
    height = static_cast<int>(GetOriginalMapHeight() * scale);
}

// Returns null when there is no chart, otherwise a pointer to a member that the next rebuild
// overwrites, so it should not be kept. A control too small for one pixel yields a pointer to an
// empty bitmap, not null.
const TRQToothMapBitmap* TRQToothMapModel::PrepareZoomed(int controlWidth, int controlHeight)
{
    if (CheckedBitmap.IsEmpty()) {
        return nullptr;
    }
    const bool rebuild = NeedsUpdate;
    if (rebuild) {
        UpdateCheckedBitmap();
        if (CheckedBitmap.IsEmpty()) {
            return nullptr;
        }
    }
    int width = 0, height = 0;
    GetZoomedSize(controlWidth, controlHeight, width, height);
    // A repaint with the same size and no changes reuses the stored bitmap; a mere resize zooms
    // again but does not compose the chart again.
    if (rebuild || width != ZoomedBitmap.Width || height != ZoomedBitmap.Height) {
        ZoomedBitmap.SetSize(width, height);
        ZoomBitmap(CheckedBitmap, ZoomedBitmap, ZoomBuffer);
    }
    NeedsUpdate = false;
    return &ZoomedBitmap;
}

// Averages when the target is smaller in both directions and otherwise picks single source pixels.
// Averaging has a shortcut for exact halves, a 16-bit way for small cells and a general way
// through the buffer; all three cut the mean down to an integer. The target must already have its
// final size.
void TRQToothMapModel::ZoomBitmap(const TRQToothMapBitmap& source, TRQToothMapBitmap& target,
                                  std::vector<TRGBA>& buffer)
{
    const int sw = source.Width, sh = source.Height, tw = target.Width, th = target.Height;
    if (source.IsEmpty() || target.IsEmpty()) {
        return;
    }
    if (tw < sw && th < sh) {
        // Average: every source pixel adds to the target pixel it falls into.
        // Source column x falls into target column x * tw / sw: target
        // column c takes the run of source columns starts[c] ..
        // starts[c + 1] - 1 (never empty, as tw < sw); the rows likewise.
        auto runStarts = [](int sourceCount, int targetCount) {
            // Five source columns on two target columns give {0, 3, 5}: columns 0 to 2 fall into
            // the first and 3 to 4 into the second. The last entry equals sourceCount, so starts[c
            // + 1] is valid for the last column as well.
            std::vector<int> starts(static_cast<std::size_t>(targetCount) + 1);
            for (int c = 0, x = 0; c <= targetCount; ++c) {
                while (x < sourceCount && static_cast<long long>(x) * targetCount / sourceCount < c) {
                    ++x;
                }
                starts[static_cast<std::size_t>(c)] = x;
            }
            return starts;
        };
        auto longest = [](const std::vector<int>& starts) {
            int run = 0;
            for (std::size_t c = 0; c + 1 < starts.size(); ++c) {
                run = std::max(run, starts[c + 1] - starts[c]);
            }
            return run;
        };
        const std::vector<int> starts = runStarts(sw, tw);
        const std::vector<int> rowStarts = runStarts(sh, th);
        const int longestRun = longest(starts);
        static_assert(std::endian::native == std::endian::little, "a pixel's bytes are blue, green, red, alpha");
        if (sw == 2 * tw && sh == 2 * th) {
            // Exactly half in both directions (the chart in its usual
            // place): every cell is two columns of two rows, four pixels,
            // whose integer mean is their sum shifted by two, read straight
            // from the two rows.
            for (int t = 0; t < th; ++t) {
                const auto* a = reinterpret_cast<const std::uint8_t*>(&source.At(0, 2 * t));
                const auto* b = reinterpret_cast<const std::uint8_t*>(&source.At(0, 2 * t + 1));
                auto* out = reinterpret_cast<std::uint8_t*>(&target.At(0, t));
                for (int c = 0; c < tw; ++c) {
                    // Two source pixels of four bytes make one target column, hence a step of 8
                    // bytes. Channel values 10, 10, 10 and 13 sum to 43 and give 10.
                    const int i = 8 * c;
                    for (int channel = 0; channel < 3; ++channel) {
                        out[4 * c + channel] = static_cast<std::uint8_t>(
                            (a[i + channel] + a[i + 4 + channel] + b[i + channel] + b[i + 4 + channel]) >> 2);
                    }
                    // The zoomed chart is shown opaque.
                    out[4 * c + 3] = 0xFF;
                }
            }
            return;
        }
        // The limit works out to 257 source pixels per cell, as 257 * 255 = 65535. A longest run
        // of 16 columns by 16 rows passes with 256; 16 by 17 makes 272 and goes through the buffer
        // below.
        if (static_cast<long long>(longestRun) * longest(rowStarts) * 255 <= 0xFFFF) {
            // No cell sums past 16 bits: a target row's source rows are
            // added byte by byte into 16-bit column sums (a loop the
            // compiler turns into vector additions), then each cell adds
            // the four channel sums of its columns at once in one 64-bit
            // word, whose 16-bit lanes cannot carry into each other.
            std::vector<std::uint16_t> columnSums(static_cast<std::size_t>(sw) * 4);
            const std::size_t lanes = columnSums.size();
            for (int t = 0; t < th; ++t) {
                std::fill(columnSums.begin(), columnSums.end(), std::uint16_t{0});
                const int rowBegin = rowStarts[static_cast<std::size_t>(t)];
                const int rowEnd = rowStarts[static_cast<std::size_t>(t) + 1];
                for (int r = rowBegin; r < rowEnd; ++r) {
                    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&source.At(0, r));
                    std::uint16_t* sums = columnSums.data();
                    for (std::size_t i = 0; i < lanes; ++i) {
                        sums[i] = static_cast<std::uint16_t>(sums[i] + bytes[i]);
                    }
                }
                std::uint32_t* out = &target.At(0, t);
                // A cell holds n <= 257 pixels and sums below 2^16: with
                // m = floor(2^32 / n) + 1, (sum * m) >> 32 overshoots sum / n
                // by less than 2^-16 < 1 / n, so it is sum / n exactly.
                std::uint32_t cellCount = 0;
                std::uint64_t multiplier = 0;
                for (int c = 0; c < tw; ++c) {
                    const int begin = starts[static_cast<std::size_t>(c)];
                    const int end = starts[static_cast<std::size_t>(c) + 1];
                    std::uint64_t sum = 0;
                    for (int x = begin; x < end; ++x) {
                        std::uint64_t column;
                        // Loads the four sums of one column together; memcpy does this without
                        // breaking alignment or aliasing rules. The alpha sum rides along in the
                        // top lane and is not read.
                        std::memcpy(&column, columnSums.data() + static_cast<std::size_t>(x) * 4, sizeof column);
                        sum += column;
                    }
                    const auto count = static_cast<std::uint32_t>((end - begin) * (rowEnd - rowBegin));
                    // Neighbouring cells often hold the same number of pixels, so the division is
                    // repeated only when the count changes. For n = 4 the multiplier is 2^30 + 1,
                    // and a sum of 43 gives 10.
                    if (count != cellCount) {
                        cellCount = count;
                        multiplier = (std::uint64_t{1} << 32) / count + 1;
                    }
                    auto channel = [multiplier, sum](int shift) {
                        return static_cast<std::uint32_t>(((sum >> shift & 0xFFFF) * multiplier) >> 32);
                    };
                    // The zoomed chart is shown opaque.
                    out[c] = 0xFF000000u | channel(32) << 16 | channel(16) << 8 | channel(0);
                }
            }
            return;
        }
        const std::size_t cells = static_cast<std::size_t>(tw) * th;
        if (buffer.size() < cells) {
            buffer.resize(cells);
        }
        // Cells are only added to below, so sums left from an earlier zoom must be cleared first.
        std::memset(buffer.data(), 0, cells * sizeof(TRGBA));
        // Otherwise each run is summed in registers and added to its cell
        // once, so neighbouring pixels do not wait on each other's additions
        // in memory. Up to 256 pixels per run, blue and red are summed side
        // by side in the 16-bit halves of one word and green in another
        // (8-bit values, so no half can carry into the next): two additions
        // per pixel instead of unpacking three channels.
        const bool packed = longestRun <= 256;
        for (int r = 0; r < sh; ++r) {
            // Uses the same formula as runStarts, with several source rows adding to one buffer
            // row: for 240 rows on 100, row 5 goes to 500 / 240 = 2.
            TRGBA* row = buffer.data() + static_cast<std::size_t>(r * static_cast<long long>(th) / sh) * tw;
            const std::uint32_t* pixel = &source.At(0, r);
            if (packed) {
                // One pass along the row; a cell's sums go to the buffer
                // when the next cell begins. Written as one loop over the
                // pixels because the runs are short (two pixels for the usual
                // half size), where a loop per run costs more than its work.
                int c = 0;
                int next = starts[1];
                std::uint32_t blueRed = 0, green = 0;
                for (int x = 0; x < sw; ++x) {
                    // A single test is enough because no run is empty, so the next boundary lies
                    // at least one pixel further on.
                    if (x == next) {
                        TRGBA& sum = row[c];
                        sum.Blue += blueRed & 0xFFFFu;
                        sum.Green += green;
                        sum.Red += blueRed >> 16;
                        sum.Count += static_cast<std::uint32_t>(next - starts[static_cast<std::size_t>(c)]);
                        blueRed = 0;
                        green = 0;
                        ++c;
                        next = starts[static_cast<std::size_t>(c) + 1];
                    }
                    const std::uint32_t p = pixel[x];
                    blueRed += p & 0x00FF00FFu;
                    green += (p >> 8) & 0xFFu;
                }
                // The last cell's boundary is sw, which x does not reach inside the loop, so its
                // sums are added here.
                TRGBA& sum = row[c];
                sum.Blue += blueRed & 0xFFFFu;
                sum.Green += green;
                sum.Red += blueRed >> 16;
                sum.Count += static_cast<std::uint32_t>(next - starts[static_cast<std::size_t>(c)]);
                continue;
            }
            for (int c = 0; c < tw; ++c) {
                const int end = starts[static_cast<std::size_t>(c) + 1];
                std::uint32_t blue = 0, green = 0, red = 0;
                for (int x = starts[static_cast<std::size_t>(c)]; x < end; ++x) {
                    const std::uint32_t p = pixel[x];
                    blue += p & 0xFF;
                    green += (p >> 8) & 0xFF;
                    red += (p >> 16) & 0xFF;
                }
                TRGBA& sum = row[c];
                sum.Blue += blue;
                sum.Green += green;
                sum.Red += red;
                sum.Count += static_cast<std::uint32_t>(end - starts[static_cast<std::size_t>(c)]);
            }
        }
        // Integer means through one reciprocal per count: with sums below
        // 2^26 the half added keeps the product off the next integer, so
        // the result equals sum / count.
        std::uint32_t lastCount = 0;
        double reciprocal = 1.0;
        auto mean = [&reciprocal](std::uint32_t sum) {
            // The added half guards exact multiples: 9 * (1.0 / 3) might land just below 3, while
            // 9.5 / 3 = 3.17 is cut to 3. A sum of 11 gives 3.83 and also 3.
            return static_cast<std::uint32_t>((sum + 0.5) * reciprocal);
        };
        for (std::size_t i = 0; i < cells; ++i) {
            const TRGBA& sum = buffer[i];
            const std::uint32_t n = std::max<std::uint32_t>(1, sum.Count);
            if (n != lastCount) {
                lastCount = n;
                reciprocal = 1.0 / n;
            }
            // The zoomed chart is shown opaque.
            target.Pixels[i] = 0xFF000000u | (mean(sum.Red) << 16) | (mean(sum.Green) << 8) | mean(sum.Blue);
        }
        return;
    }
    // Stretch: every target pixel takes the source pixel it comes from.
    std::vector<int> columns(tw);
    for (int x = 0; x < tw; ++x) {
        // Doubling 580 columns to 1160 sends target column 3 to 3 * 580 / 1160 = 1. The list is
        // computed once and reused for each row; the wide product avoids overflow.
        columns[x] = static_cast<int>(static_cast<long long>(x) * sw / tw);
    }
    for (int y = 0; y < th; ++y) {
        const std::uint32_t* from = &source.At(0, static_cast<int>(static_cast<long long>(y) * sh / th));
        std::uint32_t* to = &target.At(0, y);
        for (int x = 0; x < tw; ++x) {
            to[x] = from[columns[x]] | 0xFF000000u;
        }
    }
}

// Gives the grid cell of an area in a chart of the given size. An area code out of range or a
// column outside the grid is reported, while the unknown and calibration areas, which have no
// cell, return false silently. On false the rectangle is left as it was.
bool TRQToothMapModel::GetDarkenAreaByTomoArea(int area, int width, int height, TRect& rect)
{
    if (area < 0 || area >= kToothMapAreaCount) {
        Error("Tomography area code out of range.", "GetDarkenAreaByTomoArea",
              "Tomography area: " + std::to_string(area), false);
        return false;
    }
    if (area == viaUnknown || area == viaCalibrationLeft || area == viaCalibrationRight) {
        return false;
    }
    const std::vector<double>& columns = MapType == rqmtChild ? kGridColumnsChild : kGridColumnsAdult;
    const std::vector<double>& rows = kGridRows;
    const int column = VTImageAreaColumn(area);
    const int row = IsUpperJawVTImageArea(area) ? 0 : 1;
    if (column < 0 || static_cast<std::size_t>(column + 1) >= columns.size() ||
        static_cast<std::size_t>(row + 1) >= rows.size()) {
        Error("Tomography areas don't match grid size.", "GetDarkenAreaByTomoArea",
              "Exception occurred. \nTomography area: " + std::to_string(area) + " \ngrid vert-size: " +
                  std::to_string(columns.size()) + " \ngrid horz-size: " + std::to_string(rows.size()),
              false);
        return false;
    }
    // Column fractions fall from right to left, so the left edge is the entry after the right one.
    // In an adult chart 580 wide, column 1 spans 579 * 0.6 = 347 to 579 * 0.8 = 463. Neighbouring
    // cells share their border line.
    rect.Left = RoundAway((width - 1) * columns[column + 1]);
    rect.Right = RoundAway((width - 1) * columns[column]);
    rect.Top = RoundAway((height - 1) * rows[row]);
    rect.Bottom = RoundAway((height - 1) * rows[row + 1]);
    return true;
}

// Lists the cells without a highlight, one area code per cell. The incisors of a jaw count as one
// cell: it is left out when either side is highlighted, and otherwise the left incisor stands for
// both. The loop relies on the codes from viaLowerLeftMolar to viaUpperRightMolar being
// consecutive.
std::vector<int> TRQToothMapModel::GetUnselectedGridAreas() const
{
    std::vector<int> areas;
    for (int area = viaLowerLeftMolar; area <= viaUpperRightMolar; ++area) {
        if (!IsIncisorVTImageArea(area) && !HighlightedAreas[area]) {
            areas.push_back(area);
        }
    }
    if (!HighlightedAreas[viaUpperLeftIncisor] && !HighlightedAreas[viaUpperRightIncisor]) {
        areas.push_back(viaUpperLeftIncisor);
    }
    if (!HighlightedAreas[viaLowerLeftIncisor] && !HighlightedAreas[viaLowerRightIncisor]) {
        areas.push_back(viaLowerLeftIncisor);
    }
    return areas;
}

// Turns the grid fractions into pixel lines and adds the strips of the control outside the grid.
// Lines come from the zoomed size, the strips' far edges from the control, which may be larger
// than the chart.
TRQToothMapGrid TRQToothMapModel::GetAreaGrid(int zoomedWidth, int zoomedHeight, int controlWidth,
                                              int controlHeight) const
{
    TRQToothMapGrid grid;
    const std::vector<double>& columns = MapType == rqmtChild ? kGridColumnsChild : kGridColumnsAdult;
    for (double f : columns) {
        grid.Columns.push_back(RoundAway((zoomedWidth - 1) * f));
    }
    for (double f : kGridRows) {
        grid.Rows.push_back(RoundAway((zoomedHeight - 1) * f));
    }
    // Columns run from right to left, so back() is the leftmost line. For the adult map it is 0
    // and the strip ends at -1, thus empty; for a child chart 580 wide the line is 69 and the
    // strip ends at 68.
    grid.LeftOuter = TRect{0, 0, grid.Columns.back() - 1, controlHeight};
    grid.RightOuter = TRect{grid.Columns.front() + 1, 0, controlWidth, controlHeight};
    grid.LowerOuter = TRect{0, grid.Rows.back() + 1, controlWidth, controlHeight};
    return grid;
}

// Pulls points right of or below the chart onto its last pixel. Negative coordinates are left
// alone here; GetCodedToothNumberAt raises them to 1.
void TRQToothMapModel::AdjustCoordinatesToMapArea(int controlWidth, int controlHeight, int& x, int& y) const
{
    int width = 0, height = 0;
    GetZoomedSize(controlWidth, controlHeight, width, height);
    if (x >= width) {
        x = width - 1;
    }
    if (y >= height) {
        y = height - 1;
    }
}

int TRQToothMapModel::GetCodedToothNumberAt(int controlWidth, int controlHeight, int x, int y) const
{
    const TRQToothMapCodes& hitMap = CurrentHitMap();
    int width = 0, height = 0;
    GetZoomedSize(controlWidth, controlHeight, width, height);
    // A control without a chart (size 0) has nothing under the mouse.
    if (hitMap.IsEmpty() || width <= 0 || height <= 0) {
        return 0;
    }
    const double scale = GetCurrentScale(controlWidth, controlHeight);
    // Dividing by the scale leads back to picture pixels: at scale 0.5, x = 100 reads column 200.
    // The size check above guarantees that the scale is greater than 0.
    const int px = static_cast<int>(std::max(x, 1) / scale);
    const int py = static_cast<int>(std::max(y, 1) / scale);
    // A very small chart maps its pixels beyond the picture: read its edge.
    return hitMap.At(std::clamp(px, 0, hitMap.Width - 1), std::clamp(py, 0, hitMap.Height - 1));
}

// Yields a tooth with its quadrant, or tooth 0 with just the quadrant. Points beyond the right or
// bottom edge count as the nearest edge pixel, and a control without a chart gives 0 for both.
void TRQToothMapModel::GetToothAndQuadrant(int controlWidth, int controlHeight, int x, int y, int& tooth,
                                           int& quadrant) const
{
    AdjustCoordinatesToMapArea(controlWidth, controlHeight, x, y);
    int code = GetCodedToothNumberAt(controlWidth, controlHeight, x, y);
    const std::string text = std::to_string(code);
    if (IsValidToothNumber(text, rqtnEuro)) {
        tooth = code;
        quadrant = ToothQuadrant(rqtnEuro, text);
        return;
    }
    tooth = 0;
    // Codes from 50 up are folded onto quadrants 1 to 4: 60 becomes 20 and gives quadrant 2, the
    // same as code 20.
    if (code >= 50) {
        code -= 40;
    }
    quadrant = code / 10;
}

// Finds the area whose grid cell contains the point, or 0 outside the grid. Unlike the tooth
// lookup it does not pull the point onto the chart. On a border line shared by two cells the lower
// area number wins, since the search stops at the first hit.
void TRQToothMapModel::GetToothArea(int controlWidth, int controlHeight, int x, int y, int& area)
{
    int width = 0, height = 0;
    GetZoomedSize(controlWidth, controlHeight, width, height);
    area = 0;
    for (int candidate = 1; candidate < kToothMapAreaCount; ++candidate) {
        TRect cell;
        if (GetDarkenAreaByTomoArea(candidate, width, height, cell) && x >= cell.Left && x <= cell.Right &&
            y >= cell.Top && y <= cell.Bottom) {
            area = candidate;
            break;
        }
    }
    if (!IsIncisorVTImageArea(area)) {
        return;
    }
    const bool upper = IsUpperJawVTImageArea(area);
    const int first = upper ? viaUpperLeftIncisor : viaLowerLeftIncisor;
    const int second = upper ? viaUpperRightIncisor : viaLowerRightIncisor;
    // The position does not tell the two incisors of a jaw apart, so the highlighted one is
    // reported. The left one wins when both are highlighted; when neither is, the area found by
    // the search stays.
    if (HighlightedAreas[first]) {
        area = first;
    } else if (HighlightedAreas[second]) {
        area = second;
    }
}

// Shows the number in the chosen system but looks the name up by the Euro code the chart uses.
// Without a tooth the quadrant is named instead: for quadrant 3, "Quadrant: 3" with descriptions
// and "Q3" without, before translation.
std::string TRQToothMapModel::ToothHintText(int tooth, int quadrant) const
{
    if (tooth != 0) {
        const std::string fdi = std::to_string(tooth);
        std::string text = ConvertToothNumber(fdi, rqtnEuro, System);
        if (ShowDescription) {
            text += ": " + Translate(GetToothName(rqtnEuro, fdi));
        }
        return text;
    }
    if (ShowDescription) {
        return Translate("Quadrant") + ": " + std::to_string(quadrant);
    }
    return Translate("Q") + std::to_string(quadrant);
}

// An incisor cell with no highlight gets a text for both sides, since the point could mean either.
// Once one is highlighted, the text names the area passed in, which GetToothArea has already set
// to a highlighted one.
std::string TRQToothMapModel::AreaHintText(int area) const
{
    if (IsIncisorVTImageArea(area)) {
        const bool upper = IsUpperJawVTImageArea(area);
        const bool any = upper ? HighlightedAreas[viaUpperLeftIncisor] || HighlightedAreas[viaUpperRightIncisor]
                               : HighlightedAreas[viaLowerLeftIncisor] || HighlightedAreas[viaLowerRightIncisor];
        if (!any) {
            return Translate(upper ? "Maxillary Left/Right Incisor" : "Mandibular Left/Right Incisor");
        }
    }
    return Translate(VTImageAreaToText(area));
}
