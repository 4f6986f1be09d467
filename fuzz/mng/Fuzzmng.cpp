// libFuzzer harness of the mng loader.
#include "formats/mng/ImageMng.h"

#include "FuzzLoad.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Run("mng", data, size, LoadMngImage, LoadMngInfo);
    return 0;
}
