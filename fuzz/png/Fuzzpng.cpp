// libFuzzer harness of the png loader.
#include "formats/png/ImagePng.h"

#include "FuzzLoad.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Run("png", data, size, LoadPngImage, LoadPngInfo);
    return 0;
}
