/*
 * Turns the tables of tooth columns and jaw bands into hit maps and pictures. DrawDentition asks
 * RegionInTooth about each pixel and records a code and a region under the same index. DrawHitMap
 * returns the codes alone, while DrawPicture colours from both, which keeps its teeth on the
 * pixels of the hit map. CrownEdgeRow sets the height of the teeth and also the line that divides
 * the background between the jaws. DrawSmudge uses none of the tables and shares only Put with the
 * rest.
 */
#include "patients/artwork/ToothMapArtwork.h"

#include <algorithm>
#include <cmath>

namespace toothmapart {

namespace {

// Picture columns of every tooth. The teeth along an arch touch; the
// midline columns 289 and 290 stay background.
const std::vector<ToothColumns> kAdultUpper = {
    {18, 0, 59},    {17, 60, 100},  {16, 101, 145}, {15, 146, 172}, {14, 173, 199}, {13, 200, 226},
    {12, 227, 253}, {11, 254, 288}, {21, 291, 325}, {22, 326, 352}, {23, 353, 379}, {24, 380, 406},
    {25, 407, 433}, {26, 434, 478}, {27, 479, 519}, {28, 520, 555},
};
// Unlike the upper teeth, these leave one or two free columns between neighbours, and those pixels
// take the background code.
const std::vector<ToothColumns> kAdultLower = {
    {48, 42, 75},   {47, 78, 118},  {46, 121, 163}, {45, 166, 191}, {44, 194, 219}, {43, 222, 244},
    {42, 247, 267}, {41, 269, 288}, {31, 291, 310}, {32, 312, 332}, {33, 335, 357}, {34, 360, 385},
    {35, 388, 413}, {36, 416, 458}, {37, 461, 501}, {38, 504, 537},
};
// Neighbouring deciduous teeth stand three to five columns apart, with eight free columns at the
// midline (289 to 296).
const std::vector<ToothColumns> kChildUpper = {
    {55, 88, 126},  {54, 130, 172}, {53, 177, 211}, {52, 217, 249}, {51, 254, 288},
    {61, 297, 331}, {62, 335, 367}, {63, 373, 407}, {64, 412, 455}, {65, 459, 497},
};
const std::vector<ToothColumns> kChildLower = {
    {85, 96, 130},  {84, 134, 180}, {83, 185, 225}, {82, 230, 265}, {81, 269, 288},
    {71, 297, 316}, {72, 320, 355}, {73, 360, 400}, {74, 405, 450}, {75, 455, 489},
};

// Vertical placement of a jaw: the teeth lie on an arch that is lowest at
// the midline; the offset at column x is Curve * (1 - ((x - 290) / HalfWidth)^2).
struct JawBand {
    double CrownEdge;  // row of the biting edge at the picture's sides
    double Curve;
    int Length;  // rows from biting edge to root tip
};

// The two constants below are filled by position, so the order of the members here and in JawBand
// matters.
struct DentitionLayout {
    double HalfWidth;
    JawBand Upper;
    JawBand Lower;
    int BackgroundBase;  // 10 permanent, 50 deciduous
};

// At the midline the biting edges lie at rows 75 + 60 = 135 and 108 + 52 = 160. The lower root
// tips then reach row 160 + 65 = 225, which still fits into the 240 rows; a larger curve or length
// must be checked against that.
const DentitionLayout kPermanent = {290.0, {75.0, 60.0, 65}, {108.0, 52.0, 65}, 10};
const DentitionLayout kDeciduous = {230.0, {80.0, 52.0, 55}, {112.0, 48.0, 55}, 50};

const DentitionLayout& LayoutOf(Dentition dentition)
{
    return dentition == Dentition::Permanent ? kPermanent : kDeciduous;
}

// Gives 1 at the midline and 0 at HalfWidth columns from it. The clamp matters for the deciduous
// layout, whose arch is narrower than the picture: at column 0, d is about -1.26 and the parabola
// would give -0.59.
double ArchFactor(const DentitionLayout& layout, double x)
{
    const double d = (x - kMidline) / layout.HalfWidth;
    return std::max(0.0, 1.0 - d * d);
}

// For the permanent upper jaw at column 145, d is -0.5 and the factor 0.75, so the edge lies at
// row 75 + 60 * 0.75 = 120.
int CrownEdgeRow(const DentitionLayout& layout, const JawBand& band, double x)
{
    return static_cast<int>(std::lround(band.CrownEdge + band.Curve * ArchFactor(layout, x)));
}

// The last digit is the position counted from the midline. Codes from 50 up are deciduous, where 4
// and 5 are molars (54, 75); in the permanent set it is 6 to 8 (46, 18).
bool IsMolar(int code)
{
    const int position = code % 10;
    return code >= 50 ? position >= 4 : position >= 6;
}

enum Region : std::uint8_t { kNone = 0, kCrown = 1, kRoot = 2, kPulp = 3, kNeck = 4 };

// Where (x, y) lies in the tooth, or kNone. Upper teeth have the crown at
// the bottom, lower teeth at the top.
Region RegionInTooth(const DentitionLayout& layout, const ToothColumns& tooth, bool upper, int x, int y)
{
    if (x < tooth.Left || x > tooth.Right) {
        return kNone;
    }
    const JawBand& band = upper ? layout.Upper : layout.Lower;
    const double cx = (tooth.Left + tooth.Right) / 2.0;
    const int width = tooth.Right - tooth.Left + 1;
    // Taken once at the tooth's centre, so the biting edge is a level row over the whole tooth and
    // the arch appears as steps from tooth to tooth.
    const int edge = CrownEdgeRow(layout, band, cx);
    // 65 rows give a crown of 27, 55 rows one of 23.
    const int crownRows = static_cast<int>(std::lround(band.Length * 0.42));
    // Distance from the biting edge, growing towards the root tip.
    const int depth = upper ? edge - y : y - edge;
    // Both ends count, so a band of length 65 covers 66 rows.
    if (depth < 0 || depth > band.Length) {
        return kNone;
    }
    if (depth <= crownRows) {
        // Rounds the two corners at the biting edge with a quarter circle. With radius 6 and depth
        // 2, dy is 4: a pixel with dx 4 stays (16 + 16 = 32, at most 36), one with dx 5 is cut (25
        // + 16 = 41). Narrow teeth get a smaller radius; tooth 41 is 20 columns wide and gets 5.
        const int radius = std::min(6, width / 4);
        if (depth < radius) {
            const int dy = radius - depth;
            int dx = 0;
            if (x < tooth.Left + radius) {
                dx = tooth.Left + radius - x;
            } else if (x > tooth.Right - radius) {
                dx = x - (tooth.Right - radius);
            }
            if (dx * dx + dy * dy > radius * radius) {
                return kNone;
            }
        }
        return depth == crownRows ? kNeck : kCrown;
    }
    // Runs from just above 0 below the neck to 1 at the tip. The root narrows with it from 46 to
    // 16 percent of the tooth's width on either side of the centre.
    const double t = static_cast<double>(depth - crownRows) / (band.Length - crownRows);
    const double halfWidth = (0.46 - 0.30 * t) * width;
    const double off = std::fabs(x - cx);
    if (off > halfWidth) {
        return kNone;
    }
    if (IsMolar(tooth.Code)) {
        // The gap widens downwards and splits a molar into two roots. It meets the narrowing
        // outline at t = 0.92 (0.20 * 0.92 = 0.46 - 0.30 * 0.92), so molar roots end a few rows
        // before those of other teeth.
        const double gap = 0.20 * width * t;
        if (off < gap) {
            return kNone;
        }
        const double rootCentre = (gap + halfWidth) / 2.0;
        // The pulp is a thin line along the middle of each root that stops at 85 percent of its
        // length.
        return std::fabs(off - rootCentre) <= 1.0 && t < 0.85 ? kPulp : kRoot;
    }
    return off <= 1.0 && t < 0.85 ? kPulp : kRoot;
}

struct Drawing {
    GreyPicture Codes;
    std::vector<std::uint8_t> Regions;
};

Drawing DrawDentition(Dentition dentition)
{
    const DentitionLayout& layout = LayoutOf(dentition);
    Drawing drawing;
    drawing.Codes.Width = kMapWidth;
    drawing.Codes.Height = kMapHeight;
    drawing.Codes.Pixels.assign(static_cast<std::size_t>(kMapWidth) * kMapHeight, 0);
    drawing.Regions.assign(drawing.Codes.Pixels.size(), kNone);
    for (int y = 0; y < kMapHeight; ++y) {
        for (int x = 0; x < kMapWidth; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * kMapWidth + x;
            // Background: the quadrant, split at the midline and half-way
            // between the biting edges of the two jaws.
            const int split =
                (CrownEdgeRow(layout, layout.Upper, x) + CrownEdgeRow(layout, layout.Lower, x)) / 2;
            const bool left = x < kMidline;
            const bool top = y < split;
            // Counts clockwise from the upper left, so the lower left of the deciduous map gets 50
            // + 10 * 3 = 80.
            const int quadrant = top ? (left ? 0 : 1) : (left ? 3 : 2);
            // Background codes end in 0 and tooth codes never do; DrawPicture tells them apart by
            // that, so new codes must keep to it.
            int code = layout.BackgroundBase + 10 * quadrant;
            Region region = kNone;
            for (const ToothColumns& tooth : UpperTeeth(dentition)) {
                if ((region = RegionInTooth(layout, tooth, true, x, y)) != kNone) {
                    code = tooth.Code;
                    break;
                }
            }
            if (region == kNone) {
                for (const ToothColumns& tooth : LowerTeeth(dentition)) {
                    if ((region = RegionInTooth(layout, tooth, false, x, y)) != kNone) {
                        code = tooth.Code;
                        break;
                    }
                }
            }
            drawing.Codes.Pixels[i] = static_cast<std::uint8_t>(code);
            drawing.Regions[i] = region;
        }
    }
    return drawing;
}

// Takes a pixel index, not a byte offset. The values are clamped before the cast, which would
// otherwise wrap them round.
void Put(RgbPicture& picture, std::size_t i, int r, int g, int b)
{
    picture.Pixels[3 * i] = static_cast<std::uint8_t>(std::clamp(r, 0, 255));
    picture.Pixels[3 * i + 1] = static_cast<std::uint8_t>(std::clamp(g, 0, 255));
    picture.Pixels[3 * i + 2] = static_cast<std::uint8_t>(std::clamp(b, 0, 255));
}

}  // namespace

const std::vector<ToothColumns>& UpperTeeth(Dentition dentition)
{
    return dentition == Dentition::Permanent ? kAdultUpper : kChildUpper;
}

const std::vector<ToothColumns>& LowerTeeth(Dentition dentition)
{
    return dentition == Dentition::Permanent ? kAdultLower : kChildLower;
}

GreyPicture DrawHitMap(Dentition dentition) { return DrawDentition(dentition).Codes; }

RgbPicture DrawPicture(Dentition dentition)
{
    const Drawing drawing = DrawDentition(dentition);
    const GreyPicture& codes = drawing.Codes;
    RgbPicture picture;
    picture.Width = codes.Width;
    picture.Height = codes.Height;
    picture.Pixels.assign(static_cast<std::size_t>(codes.Width) * codes.Height * 3, 255);
    for (int y = 0; y < codes.Height; ++y) {
        for (int x = 0; x < codes.Width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * codes.Width + x;
            const int code = codes.At(x, y);
            if (code % 10 == 0) {
                continue;  // background stays white
            }
            // Pixels on the picture's border count as edge first, and the short-circuit below then
            // keeps At from reading outside the picture.
            bool edge = x == 0 || y == 0 || x == codes.Width - 1 || y == codes.Height - 1;
            edge = edge || codes.At(x - 1, y) != code || codes.At(x + 1, y) != code || codes.At(x, y - 1) != code ||
                   codes.At(x, y + 1) != code;
            if (edge) {
                Put(picture, i, 96, 84, 72);
                continue;
            }
            // A little shading across the tooth: lighter in its middle.
            int left = x, right = x;
            // The run covers neighbouring pixels of the same code in this row, so the two roots of
            // a molar are shaded separately.
            while (left > 0 && codes.At(left - 1, y) == code) {
                --left;
            }
            while (right < codes.Width - 1 && codes.At(right + 1, y) == code) {
                ++right;
            }
            const double half = std::max(1.0, (right - left) / 2.0);
            // Rises from 0 in the middle of the run to 18 at its ends. In a run from 269 to 288,
            // column 270 gets 18 * 8.5 / 9.5, rounded to 16, so a crown pixel there becomes 236,
            // 234, 224.
            const int shade = static_cast<int>(std::lround(18.0 * std::fabs(x - (left + right) / 2.0) / half));
            switch (drawing.Regions[i]) {
            case kCrown:
                Put(picture, i, 252 - shade, 250 - shade, 240 - shade);
                break;
            case kNeck:
                Put(picture, i, 176, 158, 138);
                break;
            case kPulp:
                Put(picture, i, 214, 168, 158);
                break;
            // Only roots arrive here, since pixels without a region carry a background code and
            // were skipped above.
            default:
                Put(picture, i, 236 - shade, 224 - shade, 198 - shade);
                break;
            }
        }
    }
    return picture;
}

RgbPicture DrawSmudge()
{
    RgbPicture smudge;
    smudge.Width = kSmudgeWidth;
    smudge.Height = kSmudgeHeight;
    smudge.Pixels.assign(static_cast<std::size_t>(kSmudgeWidth) * kSmudgeHeight * 3, 255);
    const double cx = (kSmudgeWidth - 1) / 2.0;
    const double cy = (kSmudgeHeight - 1) / 2.0;
    for (int y = 0; y < kSmudgeHeight; ++y) {
        for (int x = 0; x < kSmudgeWidth; ++x) {
            // The ellipse has half axes of 68 and 50 pixels and ends four pixels short of the
            // borders, which leaves a white rim.
            const double dx = (x - cx) / (cx - 4);
            const double dy = (y - cy) / (cy - 4);
            const double d2 = dx * dx + dy * dy;
            if (d2 >= 1.0) {
                continue;
            }
            // Darkest (grey 55) in the middle, fading smoothly to white.
            const double fade = (1.0 - d2) * (1.0 - d2);
            // Half-way out along an axis d2 is 0.25 and the fade 0.5625, which gives grey 143.
            const int grey = static_cast<int>(std::lround(255.0 - 200.0 * fade));
            Put(smudge, static_cast<std::size_t>(y) * kSmudgeWidth + x, grey, grey, grey);
        }
    }
    return smudge;
}

}  // namespace toothmapart
