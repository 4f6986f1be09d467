// libFuzzer harness of the jpeg2000 loader.
#include "formats/jpeg2000/ImageJpeg2000.h"

#include "FuzzLoad.h"

// `-seed=FOLDER` writes the starting corpus with the format's own save.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::SavedSeedMode(argc, argv, "jp2", SaveJpeg2000Image);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Run("jp2", data, size, LoadJpeg2000Image, LoadJpeg2000Info);
    return 0;
}
