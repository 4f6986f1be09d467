// Writes the tooth map's PNG resources into a folder:
//   generate_toothmap_artwork <folder>
// The files are checked in beside this program; run it after changing the
// layout in ToothMapArtwork.cpp.

#include <QImage>
#include <QString>

#include <cstdio>
#include <cstring>

#include "patients/artwork/ToothMapArtwork.h"

namespace {

// Copies line by line because QImage pads each scan line to a multiple of four bytes. The smudge
// is 145 pixels wide, so its lines hold 435 bytes of colour but take up 436; one single copy would
// shift each following line.
bool SaveRgb(const toothmapart::RgbPicture& picture, const QString& path)
{
    QImage image(picture.Width, picture.Height, QImage::Format_RGB888);
    for (int y = 0; y < picture.Height; ++y) {
        std::memcpy(image.scanLine(y), picture.Pixels.data() + static_cast<std::size_t>(y) * picture.Width * 3,
                    static_cast<std::size_t>(picture.Width) * 3);
    }
    return image.save(path, "PNG");
}

// Grayscale8 stores one byte per pixel and PNG is lossless, so a hit map pixel with code 48 is
// still grey 48 when the file is loaded.
bool SaveGrey(const toothmapart::GreyPicture& picture, const QString& path)
{
    QImage image(picture.Width, picture.Height, QImage::Format_Grayscale8);
    for (int y = 0; y < picture.Height; ++y) {
        std::memcpy(image.scanLine(y), picture.Pixels.data() + static_cast<std::size_t>(y) * picture.Width,
                    static_cast<std::size_t>(picture.Width));
    }
    return image.save(path, "PNG");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    using namespace toothmapart;
    const QString folder = QString::fromLocal8Bit(argv[1]) + "/";
    // The chain stops at the first picture that fails, and files written before it remain. The
    // folder must already exist, as QImage::save does not create it.
    const bool ok = SaveRgb(DrawPicture(Dentition::Permanent), folder + "ADULT_TOOTHMAP.png") &&
                    SaveRgb(DrawPicture(Dentition::Deciduous), folder + "CHILD_TOOTHMAP.png") &&
                    SaveGrey(DrawHitMap(Dentition::Permanent), folder + "ADULT_HITMAP.png") &&
                    SaveGrey(DrawHitMap(Dentition::Deciduous), folder + "CHILD_HITMAP.png") &&
                    SaveRgb(DrawSmudge(), folder + "TOMO_IMAGE_SMUDGE.png");
    if (!ok) {
        std::fprintf(stderr, "could not write the pictures into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
