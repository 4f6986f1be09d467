#pragma once
// The tooth map without a window: the dental chart (permanent or deciduous
// teeth) composed at picture size with the checked teeth inverted and, in
// darken mode, smudges over the highlighted tomography areas; that chart
// scaled to the control; the grid of the fifteen tomography areas; and the
// hit test that tells which tooth, quadrant and area lie under a point of
// the control. Which tooth lies where is read from a hit map, a picture of
// the same size whose value at each pixel is the tooth designation (FDI) of
// that pixel, or the background code of its quadrant (a multiple of 10).
//
// Bitmaps are 32-bit premultiplied ARGB (0xAARRGGBB), rows top-down, so the
// window layer wraps them as images without copying. Alpha blending and
// rotation come from a painter port that the window layer fills; with
// blending switched off the pictures are shown unmasked and every blend
// becomes a plain copy.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "settings/ControlTypes.h"
#include "metadata/ToothTable.h"
#include "settings/RQError.h"

enum TRQToothMapType { rqmtAdult = 0, rqmtChild = 1 };
enum TRQToothMapHintType { rqhtTooth = 0, rqhtArea = 1 };
enum TRQAreaDisplayType { rqadtDarken = 0, rqadtGrid = 1 };
// The phase of a drag over the tooth map.
enum TRQDragState { dsDragEnter = 0, dsDragLeave = 1, dsDragMove = 2 };

// A 32-bit premultiplied ARGB bitmap.
struct TRQToothMapBitmap {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint32_t> Pixels;

    TRQToothMapBitmap() = default;
    TRQToothMapBitmap(int width, int height, std::uint32_t fill = 0);
    bool IsEmpty() const { return Width <= 0 || Height <= 0; }
    void SetSize(int width, int height);
    std::uint32_t& At(int x, int y) { return Pixels[static_cast<std::size_t>(y) * Width + x]; }
    const std::uint32_t& At(int x, int y) const { return Pixels[static_cast<std::size_t>(y) * Width + x]; }
};

// The code of every pixel of a hit map (its green value).
struct TRQToothMapCodes {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Codes;

    bool IsEmpty() const { return Width <= 0 || Height <= 0; }
    std::uint8_t At(int x, int y) const { return Codes[static_cast<std::size_t>(y) * Width + x]; }
};

// The five bitmaps of the tooth map as loaded from the program's resources.
struct TRQToothMapArtwork {
    TRQToothMapBitmap AdultPicture;
    TRQToothMapBitmap ChildPicture;
    TRQToothMapCodes AdultHitMap;
    TRQToothMapCodes ChildHitMap;
    TRQToothMapBitmap Smudge;
};

// Accumulator of the down-scaling: sums of blue, green and red and the
// number of source pixels of one target pixel.
struct TRGBA {
    std::uint32_t Blue;
    std::uint32_t Green;
    std::uint32_t Red;
    std::uint32_t Count;
};

// What composing needs of the window system.
class IRQToothMapPainter {
public:
    virtual ~IRQToothMapPainter() = default;
    // Draws the source over the target with its top-left at (left, top),
    // using the source's per-pixel alpha; parts outside the target are cut.
    virtual void Blend(TRQToothMapBitmap& target, const TRQToothMapBitmap& source, int left, int top) = 0;
    // The source turned by the angle (degrees, counter-clockwise on the
    // screen) into a bitmap just large enough to hold it, transparent around.
    virtual TRQToothMapBitmap Rotate(const TRQToothMapBitmap& source, double angle) = 0;
};

// The grid of the tomography areas for a zoomed chart inside a control:
// the x of the six column lines (the patient's left first, so right to
// left), the y of the three row lines, and the three outer regions (bounds
// included) that are filled with GridExternalAreaColor.
struct TRQToothMapGrid {
    std::vector<int> Columns;
    std::vector<int> Rows;
    TRect LeftOuter;
    TRect RightOuter;
    TRect LowerOuter;
};

constexpr int kToothCodeCount = 100;
constexpr int kToothMapAreaCount = 15;
constexpr TColor kToothMapBackground = 16315045;  // red 165, green 242, blue 248
constexpr TColor kToothMapDarkening = 9474192;    // grey 144

class TRQToothMapModel {
public:
    TRQToothMapModel();
    TRQToothMapModel(const TRQToothMapModel&) = delete;
    TRQToothMapModel& operator=(const TRQToothMapModel&) = delete;

    // Where errors go (the control's HandleErrorMessage); unset, they are dropped.
    std::function<void(TRQError& error)> OnError;
    // The painter for blending and rotation; not owned. Without one, blends
    // are plain copies and smudges are not turned.
    void SetPainter(IRQToothMapPainter* painter);
    // The unblended path: pictures unmasked, smudges with their white
    // surroundings, blends replaced by plain copies. Set before SetArtwork.
    void SetBlending(bool value);
    bool GetBlending() const { return Blending; }
    // Takes the five bitmaps: a picture whose hit map has another size is
    // refused with an error (that chart stays empty and nothing is drawn);
    // with blending the pictures are masked by their hit maps and the
    // smudge becomes an alpha mask. Then the chart is composed.
    void SetArtwork(TRQToothMapArtwork artwork);
    // Reports a failure to load the artwork (a silent error).
    void ReportLoadFailure(const std::string& message);

    // Properties.
    bool GetChecked(int tooth);
    void SetChecked(int tooth, bool value);
    bool GetShowDescription() const { return ShowDescription; }
    void SetShowDescription(bool value) { ShowDescription = value; }
    TRQToothMapType GetMapType() const { return MapType; }
    void SetMapType(TRQToothMapType value);
    TRQToothMapHintType GetHintType() const { return HintType; }
    void SetHintType(TRQToothMapHintType value) { HintType = value; }
    TColor GetBackGroundColor() const { return BackGroundColor; }
    void SetBackGroundColor(TColor value);
    TColor GetGridExternalAreaColor() const { return GridExternalAreaColor; }
    void SetGridExternalAreaColor(TColor value) { GridExternalAreaColor = value; }
    TRQToothNumberSystem GetSystem() const { return System; }
    void SetSystem(TRQToothNumberSystem value) { System = value; }
    bool GetHighlightVTArea(int area);
    void SetHighlightVTArea(int area, bool value);
    TRQAreaDisplayType GetAreaDisplayType() const { return AreaDisplayType; }
    void SetAreaDisplayType(TRQAreaDisplayType value);
    bool IsAnyTomoAreaHighlighted() const;
    int GetOriginalMapWidth() const;
    int GetOriginalMapHeight() const;

    // Composition.
    bool GetNeedsUpdate() const { return NeedsUpdate; }
    // Composes CheckedBitmap: the background colour, the picture over it,
    // checked teeth inverted in one pass, and in darken mode the turned
    // smudges of the highlighted areas. Empty while a bitmap is missing.
    void UpdateCheckedBitmap();
    const TRQToothMapBitmap& GetCheckedBitmap() const { return CheckedBitmap; }
    // Scale of the picture in a control of the size: the smaller of the two ratios.
    double GetCurrentScale(int controlWidth, int controlHeight) const;
    // Zoomed size of the picture in a control (truncated).
    void GetZoomedSize(int controlWidth, int controlHeight, int& width, int& height) const;
    // The chart for a paint of a control of the size: rebuilds CheckedBitmap
    // when needed and ZoomedBitmap when needed or its size changed; clears
    // NeedsUpdate. Null when there is nothing to draw.
    const TRQToothMapBitmap* PrepareZoomed(int controlWidth, int controlHeight);
    const TRQToothMapBitmap& GetZoomedBitmap() const { return ZoomedBitmap; }
    // Scales the source into the target's size: averaging when the target
    // is smaller in both directions, else stretching (nearest pixel). The
    // buffer must hold an entry per target pixel.
    static void ZoomBitmap(const TRQToothMapBitmap& source, TRQToothMapBitmap& target, std::vector<TRGBA>& buffer);
    // 100 x 100, black with the alpha of the darkening colour (111).
    const TRQToothMapBitmap& GetDarkeningBitmap() const { return DarkeningBitmap; }

    // Grid of the tomography areas.
    // The cell of an area (bounds included) for a zoomed size; false for the
    // areas without a cell (0, 13, 14) and, with an error, outside 0..14.
    bool GetDarkenAreaByTomoArea(int area, int width, int height, TRect& rect);
    // The cells to darken: every area without highlight, the two incisor
    // areas of a jaw as one cell that is darkened when neither is highlighted.
    std::vector<int> GetUnselectedGridAreas() const;
    TRQToothMapGrid GetAreaGrid(int zoomedWidth, int zoomedHeight, int controlWidth, int controlHeight) const;

    // Hit test in control coordinates of a control of the size.
    void AdjustCoordinatesToMapArea(int controlWidth, int controlHeight, int& x, int& y) const;
    int GetCodedToothNumberAt(int controlWidth, int controlHeight, int x, int y) const;
    void GetToothAndQuadrant(int controlWidth, int controlHeight, int x, int y, int& tooth, int& quadrant) const;
    void GetToothArea(int controlWidth, int controlHeight, int x, int y, int& area);

    // Hint texts (translated through Translate).
    std::string ToothHintText(int tooth, int quadrant) const;
    std::string AreaHintText(int area) const;
    std::function<std::string(const std::string&)> Translate;

    static constexpr const char* kComponent = "TRQToothMap";

private:
    void Changed() { NeedsUpdate = true; }
    void Error(const std::string& message, const std::string& function, const std::string& details, bool silent);
    const TRQToothMapBitmap& CurrentPicture() const;
    const TRQToothMapCodes& CurrentHitMap() const;
    const TRQToothMapBitmap& BaseBitmap();
    const TRQToothMapBitmap& TurnedSmudge(int area);
    void PlainCopy(TRQToothMapBitmap& target, const TRQToothMapBitmap& source, int left, int top) const;
    void BlendOnto(TRQToothMapBitmap& target, const TRQToothMapBitmap& source, int left, int top) const;

    IRQToothMapPainter* Painter = nullptr;
    bool Blending = true;
    TRQToothMapArtwork Artwork;
    TRQToothMapBitmap CheckedBitmap;
    TRQToothMapBitmap ZoomedBitmap;
    TRQToothMapBitmap DarkeningBitmap;
    std::vector<TRGBA> ZoomBuffer;
    // The background with the picture over it, per map type, kept until the
    // background colour or the artwork changes; and the turned smudges.
    TRQToothMapBitmap Base[2];
    bool BaseValid[2] = {false, false};
    std::array<TRQToothMapBitmap, kToothMapAreaCount> Turned[2];
    std::array<bool, kToothMapAreaCount> TurnedValid[2] = {};

    std::array<bool, kToothCodeCount> CheckedTeeth = {};
    std::array<bool, kToothMapAreaCount> HighlightedAreas = {};
    bool NeedsUpdate = true;
    bool ShowDescription = true;
    TRQToothMapType MapType = rqmtAdult;
    TRQToothMapHintType HintType = rqhtTooth;
    TColor BackGroundColor = kToothMapBackground;
    TColor GridExternalAreaColor = clBlack;
    TRQToothNumberSystem System = rqtnEuro;
    TRQAreaDisplayType AreaDisplayType = rqadtGrid;
};

// The picture pixel as premultiplied ARGB from a colour 0x00BBGGRR.
std::uint32_t ToothMapPixel(TColor color);
// Picture pixels whose hit code is not a multiple of 10 become opaque, the
// others fully transparent black. False (nothing done) for different sizes.
bool MaskToothPictureByHitMap(TRQToothMapBitmap& picture, const TRQToothMapCodes& hitMap);
// Every pixel becomes black with alpha 255 minus its green value.
void MakeAlphaMask(TRQToothMapBitmap& bitmap);
