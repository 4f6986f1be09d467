#pragma once
// The loaders take file names: each input is written to a private file and
// handed to the loader and the info loader. Errors of the loaders are
// exceptions; anything else (a crash, an over-read) is a finding.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "coretal/SafePtr.h"
#include "image/Image.h"

namespace fuzz {

inline const std::string& InputPath(const char* extension)
{
    static const std::string path = [&] {
        const char* folder = std::getenv("TMPDIR");
        return std::string(folder && *folder ? folder : "/tmp") + "/ql_fuzz_" + std::to_string(getpid()) + "." + extension;
    }();
    return path;
}

inline bool WriteInput(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool ok = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && ok;
}

// Runs the load and info functions on the input; touches every pixel of the
// result so that a short buffer shows.
template <typename Load, typename Info>
void Run(const char* extension, const std::uint8_t* data, std::size_t size, Load load, Info info)
{
    const std::string& path = InputPath(extension);
    if (!WriteInput(path, data, size)) return;
    try {
        CSafePtr<CImage> image = load(path.c_str());
        if (image.Get()) {
            unsigned sum = 0;
            const std::size_t bytes = std::size_t{image->width} * image->height * image->bytesPerPixel;
            for (unsigned f = 0; f < image->frameCount; ++f) {
                const unsigned char* frame = image->GetFrameBuffer(f);
                for (std::size_t i = 0; frame && i < bytes; i += 61) sum += frame[i];
            }
            if (sum == 0xFFFFFFFFu) std::abort();
        }
    } catch (...) {
    }
    try {
        info(path.c_str());
    } catch (...) {
    }
    std::remove(path.c_str());
}

} // namespace fuzz
