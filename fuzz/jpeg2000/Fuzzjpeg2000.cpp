// libFuzzer harness of the jpeg2000 loader.
#include "formats/jpeg2000/ImageJpeg2000.h"

#include "FuzzLoad.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Run("jp2", data, size, LoadJpeg2000Image, LoadJpeg2000Info);
    return 0;
}
