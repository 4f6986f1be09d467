// libFuzzer harness of the jpeg loader.
#include "formats/jpeg/ImageJpg.h"

#include "FuzzLoad.h"

// `-seed=FOLDER` writes the starting corpus with the format's own save.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::SavedSeedMode(argc, argv, "jpg", SaveJpeg);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Run("jpg", data, size, LoadJpeg, LoadJpegInfo);
    return 0;
}
