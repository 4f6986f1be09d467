// libFuzzer harness of the png loader.
#include "formats/png/ImagePng.h"

#include "FuzzLoad.h"

// `-seed=FOLDER` writes the starting corpus with the format's own save.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::SavedSeedMode(argc, argv, "png", SavePngImage);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Run("png", data, size, LoadPngImage, LoadPngInfo);
    return 0;
}
