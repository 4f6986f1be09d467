// libFuzzer harness of the mng loader.
#include "formats/mng/ImageMng.h"

#include "FuzzLoad.h"

// `-seed=FOLDER` writes the starting corpus with the format's own save.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::SavedSeedMode(argc, argv, "mng", SaveMngImage);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Run("mng", data, size, LoadMngImage, LoadMngInfo);
    return 0;
}
