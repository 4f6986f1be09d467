#pragma once
// Shared by the loader harnesses. The loaders take file names, so each input
// is written to a private file of the process and handed to the image loader
// and to the header loader. Their load errors are exceptions and expected;
// anything else (a crash, an over-read, undefined behaviour) is a finding.
//
// Each harness also has a seed mode: `fuzz_<name> -seed=FOLDER` writes its
// starting corpus, made by the test fixture writers, into FOLDER and exits.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "coretal/SafePtr.h"
#include "image/Image.h"

namespace loaderfuzz {

inline bool WriteBytes(const std::string& path, const void* data, std::size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

inline void WriteSeed(const std::string& folder, const std::string& name, const std::string& content)
{
    if (!WriteBytes(folder + "/" + name, content.data(), content.size())) {
        std::fprintf(stderr, "cannot write seed %s/%s\n", folder.c_str(), name.c_str());
        std::exit(1);
    }
}

// Handles `-seed=FOLDER` on the command line: calls makeSeeds(FOLDER) and
// exits. Called from LLVMFuzzerInitialize, before the fuzzer reads its flags.
template <typename MakeSeeds>
void SeedMode(int* argc, char*** argv, MakeSeeds makeSeeds)
{
    static const char option[] = "-seed=";
    for (int i = 1; i < *argc; ++i) {
        const char* arg = (*argv)[i];
        if (std::strncmp(arg, option, sizeof option - 1) != 0) continue;
        const std::string folder = arg + sizeof option - 1;
        std::filesystem::create_directories(folder);
        makeSeeds(folder);
        std::exit(0);
    }
}

inline const std::string& InputPath(const char* extension)
{
    static const std::string path = [&] {
        const char* folder = std::getenv("TMPDIR");
        return std::string(folder && *folder ? folder : "/tmp") + "/ql_loaderfuzz_" + std::to_string(getpid()) +
               "." + extension;
    }();
    return path;
}

// A checksum over every byte of every frame, so that a buffer shorter than
// the image's size shows as an over-read.
inline unsigned PixelChecksum(CImage& image)
{
    const std::size_t bytes = std::size_t{image.width} * image.height * image.bytesPerPixel;
    unsigned sum = 0;
    for (unsigned f = 0; f < image.frameCount; ++f) {
        const unsigned char* frame = image.GetFrameBuffer(f);
        for (std::size_t i = 0; frame && i < bytes; ++i) sum = sum * 31u + frame[i];
    }
    return sum;
}

inline void TouchPixels(CImage& image)
{
    // The volatile store keeps the reads from being optimised away.
    volatile unsigned sink = PixelChecksum(image);
    (void)sink;
}

template <typename Load, typename Info>
void Run(const char* extension, const std::uint8_t* data, std::size_t size, Load load, Info info)
{
    const std::string& path = InputPath(extension);
    if (!WriteBytes(path, data, size)) return;
    try {
        CSafePtr<CImage> image = load(path.c_str());
        if (image.Get()) TouchPixels(*image);
    } catch (...) {
    }
    try {
        const std::string text = info(path.c_str());
        volatile std::size_t sink = text.size();
        (void)sink;
    } catch (...) {
    }
    std::remove(path.c_str());
}

} // namespace loaderfuzz
