// libFuzzer harness of the tiff loader.
#include "formats/tiff/ImageTiff.h"

#include "FuzzLoad.h"

// `-seed=FOLDER` writes the starting corpus with the format's own save.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::SavedSeedMode(argc, argv, "tif", SaveTiffImage);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Run("tif", data, size, LoadTiffImage, LoadTiffInfo);
    return 0;
}
