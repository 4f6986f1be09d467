// libFuzzer harness of the temporary image index ("TempFiles.idx", one line
// of tab-separated fields a file: its ID, its name in the container folder,
// custom data texts): the input is the index of a container folder that
// holds two image files, read as the container reads it at its start. The
// entries kept are looked up and written back; a second container reading
// the written index must keep the same entries.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "d32/LoaderFuzz.h"
#include "settings/TempFileContainer.h"

namespace {

const std::string& Folder()
{
    static const std::string folder = [] {
        const std::string path = loaderfuzz::InputPath("tempindex") + "/";
        std::error_code ec;
        std::filesystem::create_directories(path, ec);
        loaderfuzz::WriteBytes(path + "a.d32", "a", 1);
        loaderfuzz::WriteBytes(path + "b.dcm", "b", 1);
        return path;
    }();
    return folder;
}

bool SameEntries(const std::vector<TRQTempFileInfo>& a, const std::vector<TRQTempFileInfo>& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].ID != b[i].ID || a[i].FileName != b[i].FileName || a[i].CustomData != b[i].CustomData) return false;
    return true;
}

void MakeSeeds(const std::string& folder)
{
    loaderfuzz::WriteSeed(folder, "index",
                          "0f8fad5b-d9cb-469f-a165-70867728950e\ta.d32\t2024-01-31 12:00:00\tpatient\r\n"
                          "7c9e6679-7425-40de-944b-e07fc1f90ae7\tb.dcm\r\n");
    loaderfuzz::WriteSeed(folder, "bad_lines", "x\t../a.d32\ny\ta.d32\t\t\ny\tb.dcm\nz\tmissing.d32\n\t\r\n");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    loaderfuzz::SeedMode(argc, argv, MakeSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string index = Folder() + "TempFiles.idx";
    if (!loaderfuzz::WriteBytes(index, data, size)) return 0;
    TRQTempFileContainer container;
    container.OnError = [](void*, TRQError&) {};
    if (!container.Initialize(Folder(), "TempFiles.idx", true)) return 0;
    for (const TRQTempFileInfo& info : container.GetFiles()) {
        std::vector<std::string> custom;
        if (!container.GetCustomData(info.ID, custom) || container.IndexOfFileName(info.FileName) < 0) std::abort();
    }
    if (!container.WriteIndexFile()) return 0;
    TRQTempFileContainer again;
    again.OnError = [](void*, TRQError&) {};
    if (!again.Initialize(Folder(), "TempFiles.idx", true) || !SameEntries(container.GetFiles(), again.GetFiles()))
        std::abort();
    return 0;
}
