// libFuzzer harness of the tiff loader.
#include "formats/tiff/ImageTiff.h"

#include "FuzzLoad.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Run("tif", data, size, LoadTiffImage, LoadTiffInfo);
    return 0;
}
