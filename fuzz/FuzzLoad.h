#pragma once
// The loaders take file names: each input is written to a private file and
// handed to the loader and the info loader. Errors of the loaders are
// exceptions; anything else (a crash, an over-read) is a finding. Every byte
// of every loaded frame is read, so that a buffer short by a few bytes shows.

#include <cstddef>
#include <cstdint>
#include <string>

#include "d32/LoaderFuzz.h"
#include "image/Image.h"

namespace fuzz {

template <typename Load, typename Info>
void Run(const char* extension, const std::uint8_t* data, std::size_t size, Load load, Info info)
{
    loaderfuzz::Run(extension, data, size, load, info);
}

// The seed mode of a format harness: the format's own save function writes
// the kinds of image the program writes (grey of 8, 12 and 16 bits, colour,
// several frames) into FOLDER; a kind the format does not hold gets no seed.
using tSaveImage = void (*)(const char*, CImage*, const char*);

inline void WriteSavedSeeds(const std::string& folder, const char* extension, tSaveImage save)
{
    struct Kind {
        unsigned bits, type, frames;
    };
    const Kind kinds[] = {{8, CImage::TypeGrey, 1}, {8, CImage::TypeColour, 1}, {12, CImage::TypeGrey, 1},
                          {16, CImage::TypeGrey, 2}, {8, CImage::TypeGrey, 3}};
    int n = 0;
    for (const Kind& k : kinds) {
        CSafePtr<CImage> image(new CImage(19, 11, k.bits, 0, k.frames, k.type));
        const std::size_t bytes = std::size_t{image->width} * image->height * image->bytesPerPixel;
        for (unsigned f = 0; f < k.frames; ++f) {
            unsigned char* p = image->GetFrameBuffer(f);
            for (std::size_t i = 0; i < bytes; ++i)
                p[i] = static_cast<unsigned char>((i * 7 + f * 31) & (k.bits > 8 ? 0x0F : 0xFF));
        }
        const std::string path = folder + "/seed_" + std::to_string(n++) + "." + extension;
        try {
            save(path.c_str(), image.Get(), nullptr);
        } catch (...) {
        }
    }
}

// LLVMFuzzerInitialize of a format harness: handles `-seed=FOLDER`.
inline void SavedSeedMode(int* argc, char*** argv, const char* extension, tSaveImage save)
{
    loaderfuzz::SeedMode(argc, argv, [&](const std::string& folder) { WriteSavedSeeds(folder, extension, save); });
}

} // namespace fuzz
