#pragma once
// The artwork of the tooth map, drawn from its layout: the permanent and the
// deciduous dentition seen from the front (the patient's right on the
// picture's left), each as a picture and a hit map whose grey value is the
// two-digit tooth designation of the pixel or the background code of its
// quadrant, and the smudge that marks a highlighted tomography area.
//
// Everything is computed per pixel from the tables below, so the pictures
// come out the same on every machine; GenerateToothMapArtwork writes them as
// the PNG resources of the tooth map, and a test compares the checked-in
// files with a fresh drawing.

#include <cstdint>
#include <vector>

namespace toothmapart {

constexpr int kMapWidth = 580;
constexpr int kMapHeight = 240;
constexpr int kMidline = 290;  // first column of the picture's right half
constexpr int kSmudgeWidth = 145;
constexpr int kSmudgeHeight = 109;

// One tooth: its designation and its columns (both inclusive).
struct ToothColumns {
    int Code;
    int Left;
    int Right;
};

// The two dentitions.
enum class Dentition { Permanent, Deciduous };

// The teeth of a dentition, upper jaw first.
const std::vector<ToothColumns>& UpperTeeth(Dentition dentition);
const std::vector<ToothColumns>& LowerTeeth(Dentition dentition);

// An 8-bit grey picture, rows top-down.
struct GreyPicture {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Pixels;
    std::uint8_t At(int x, int y) const { return Pixels[static_cast<std::size_t>(y) * Width + x]; }
};

// A 24-bit picture, rows top-down, three bytes per pixel in the order red,
// green, blue.
struct RgbPicture {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Pixels;
};

// The hit map: tooth pixels hold the designation, every other pixel the
// background code of its quadrant (10, 20, 30, 40; 50 .. 80 for the
// deciduous map: upper left, upper right, lower right, lower left of the
// picture).
GreyPicture DrawHitMap(Dentition dentition);
// The picture of a dentition: shaded teeth with outlines on white, each
// tooth exactly on its pixels of the hit map.
RgbPicture DrawPicture(Dentition dentition);
// A dark blurred blob on white, 145 x 109.
RgbPicture DrawSmudge();

}  // namespace toothmapart
