// libFuzzer harness of the raw-image directory that the outside DICOM
// converter writes (the input as RawDirInput.h splits it), read into memory
// as an image, every byte of every frame touched.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "d32/LoaderFuzz.h"
#include "image/Image.h"
#include "rawdir/RawDirInput.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    loaderfuzz::SeedMode(argc, argv, [](const std::string& folder) { rawdirfuzz::MakeSeeds(folder); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path dir = loaderfuzz::InputPath("rawdir");
    if (rawdirfuzz::WriteDirectory(dir, rawdirfuzz::Parts(data, size))) {
        try {
            CImage image(dir.string(), false);
            loaderfuzz::TouchPixels(image);
        } catch (...) {
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}
