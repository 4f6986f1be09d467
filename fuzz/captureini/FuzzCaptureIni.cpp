// libFuzzer harness of the capture library's settings file ("Zorv.ini" in
// the library's folder): read as the capture reads it at its start (the
// folder of its temporary images, a "Devices" key for every device type the
// program knows, added as "NONE" when missing) and written back. Read again,
// the written file must write back to the same bytes: nothing of what the
// reader keeps is lost or changed by one more reading.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "capture/ZorvLibrary.h"
#include "d32/LoaderFuzz.h"

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void MakeSeeds(const std::string& folder)
{
    loaderfuzz::WriteSeed(folder, "zorv.ini",
                          "; written by the library\r\n[General]\r\nTempImagePath = /var/tmp/zorv \r\nLanguage=EN\r\n\r\n"
                          "[Devices]\r\n1=USB\r\n5 = COM1=9600\r\n# 6=NONE\r\n[Empty]\r\n");
    loaderfuzz::WriteSeed(folder, "bare", "x=1\n[a]b]\n=v\n[General]\nTempImagePath\n");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    loaderfuzz::SeedMode(argc, argv, MakeSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& path = loaderfuzz::InputPath("ini");
    if (!loaderfuzz::WriteBytes(path, data, size)) return 0;
    CZorvIniFile ini;
    if (!ini.Load(path)) return 0;
    volatile std::size_t sink = ini.Value("General", "TempImagePath").size();
    (void)sink;
    for (int type : {1, 5, 6, 11, 12, 13, 14, 16, 17, 18, 19})
        if (!ini.HasKey("Devices", std::to_string(type))) ini.SetValue("Devices", std::to_string(type), "NONE");
    if (!ini.Save(path)) return 0;
    const std::string written = ReadAll(path);
    CZorvIniFile again;
    if (!again.Load(path) || !again.Save(path) || ReadAll(path) != written) std::abort();
    return 0;
}
