#pragma once
// The fixed catalogue of image file formats a user can save or export to:
// codes 0 to 9 with names, extensions and dialog patterns, which formats can
// hold an image of a given kind, and which of them this build can write (asked
// once of the image-format table).

#include "settings/ImageFormatAccess.h"

#include <cstdint>
#include <string>
#include <vector>

using TRQFileFormat = std::uint8_t;
// Bit n stands for code n; bits 0 to 9 are used.
using TRQFileFormatSet = std::uint16_t;

constexpr TRQFileFormatSet FormatBit(TRQFileFormat code)
{
    return code < 16 ? static_cast<TRQFileFormatSet>(1u << code) : 0;
}
constexpr bool FormatInSet(TRQFileFormatSet set, TRQFileFormat code)
{
    return code < 10 && (set & FormatBit(code)) != 0;
}

struct TRQImageFormatDescriptor {
    int ImageType = 0;        // 1 integer grey, 2 integer colour, 3 floating point
    int SamplesPerPixel = 1;
    int Bits = 0;
    int BytesPerPixel = 0;
    int Width = 0;
    int Height = 0;
    int Frames = 0;
    bool ExcludeBitmap = false;

    TRQImageFormatDescriptor() = default;
    TRQImageFormatDescriptor(int imageType, int samplesPerPixel, int bits, int bytesPerPixel, int width, int height,
                             int frames, bool excludeBitmap)
        : ImageType(imageType), SamplesPerPixel(samplesPerPixel), Bits(bits), BytesPerPixel(bytesPerPixel),
          Width(width), Height(height), Frames(frames), ExcludeBitmap(excludeBitmap) {}
};

using TRQImageFormatDescriptorVector = std::vector<TRQImageFormatDescriptor>;

// A descriptor of an image held by any pointer whose object has the fields
// type, samplesPerPixel, bits, bytesPerPixel, width, height and frameCount
// (the image container's image); an empty pointer gives an empty descriptor.
template <class TImagePtr>
TRQImageFormatDescriptor MakeImageFormatDescriptor(TImagePtr image)
{
    if (!image.Get()) {
        return TRQImageFormatDescriptor();
    }
    return TRQImageFormatDescriptor(static_cast<int>(image->type), static_cast<int>(image->samplesPerPixel),
                                    static_cast<int>(image->bits), static_cast<int>(image->bytesPerPixel),
                                    static_cast<int>(image->width), static_cast<int>(image->height),
                                    static_cast<int>(image->frameCount), false);
}

class TRQFileFormatManager {
public:
    // Asks the registered image-format table which formats can be written.
    TRQFileFormatManager();
    // Asks the given table (tests); null means nothing is available.
    explicit TRQFileFormatManager(IRQImageFormatTable* table);

    void Initialize();
    void Initialize(IRQImageFormatTable* table);

    void GetExtensions(TRQFileFormat code, std::vector<std::string>* list) const;
    std::string GetFirstExtension(TRQFileFormat code) const;
    std::string GetPatterns(TRQFileFormat code) const;
    std::string GetFormatName(TRQFileFormat code, bool withPatterns) const;
    std::string GetDefaultExtension(TRQFileFormat code) const;
    std::string GetFilter(TRQFileFormatSet set) const;
    void GetFilterEntries(TRQFileFormatSet set, std::vector<std::string>* list) const;
    bool GetFormatAt(TRQFileFormatSet set, int position, TRQFileFormat& code) const;
    bool GetFormatPosition(TRQFileFormatSet set, TRQFileFormat code, int& position) const;
    bool FindFormatByExtension(const std::string& extension, TRQFileFormat& code) const;
    void GetAllExtensions(std::vector<std::string>* list) const;
    bool GetFormatIndex(TRQFileFormat code, int& index) const;
    bool CanSave(const TRQImageFormatDescriptor& descriptor, TRQFileFormat code) const;
    TRQFileFormatSet GetSavableFormats(const TRQImageFormatDescriptor& descriptor) const;
    TRQFileFormatSet GetCommonSavableFormats(const TRQImageFormatDescriptorVector& descriptors) const;
    void RestrictToAvailable(TRQFileFormatSet& set) const;

    TRQFileFormatSet GetAvailable() const { return Available; }

private:
    std::string GetExtensionList(TRQFileFormat code) const;
    std::string FilterEntry(TRQFileFormat code) const;

    TRQFileFormatSet Available = 0;
    int FilterIndex[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};
