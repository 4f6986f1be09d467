// libFuzzer harness of the jpeg loader.
#include "formats/jpeg/ImageJpg.h"

#include "FuzzLoad.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Run("jpg", data, size, LoadJpeg, LoadJpegInfo);
    return 0;
}
