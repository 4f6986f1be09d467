// libFuzzer harness of what the folder scan reads from each image: the image
// XML with its export index (exported_images: export type, current series,
// patient, study and the entries naming the export's other files). The input
// is that XML; it is stored as the image XML of two small native files in a
// private folder, which the scan then lists, reads, classifies and builds
// into its patient tree, as it does for a folder of exported images.
#include <unistd.h>

#include <filesystem>

#include "database/ExportedImages.h"
#include "database/LiteDBInitThread.h"
#include "image/ImageD32.h"
#include "settings/MainThreadInvoker.h"
#include "support/image/ImageFixtures.h"

#include "d32/LoaderFuzz.h"

namespace {

// The image XML of the bundled sample export: patients, full-mouth series and
// single images with their export indexes.
void MakeSeeds(const std::string& folder)
{
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(QL_SAMPLES_DIR)) {
        try {
            const std::string xml = LoadD32Info(entry.path().c_str());
            if (!xml.empty()) loaderfuzz::WriteSeed(folder, "sample_" + std::to_string(n++) + ".xml", xml);
        } catch (...) {
        }
    }
}

const std::string& ScanFolder()
{
    static const std::string folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        const std::string path =
            std::string(tmp && *tmp ? tmp : "/tmp") + "/ql_scanxmlfuzz_" + std::to_string(getpid());
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

std::string D32WithXml(const std::string& xml, std::uint16_t shade)
{
    imagetest::D32Fixture f;
    f.width = 3;
    f.height = 2;
    f.bits = 12;
    f.samples.assign(6, shade);
    f.text1 = xml;
    return f.Build();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    loaderfuzz::SeedMode(argc, argv, MakeSeeds);
    EnsureLiteScanFormats();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string xml(reinterpret_cast<const char*>(data), size);
    const std::string& folder = ScanFolder();
    for (const char* name : {"a.d32", "b.d32"}) {
        const std::string file = D32WithXml(xml, name[0] == 'a' ? 100 : 200);
        if (!loaderfuzz::WriteBytes(folder + "/" + name, file.data(), file.size())) return 0;
    }
    {
        TRQLiteDBInitThread scan;
        scan.Folder = folder;
        scan.ReadThreads = 1;
        TRQLiteDBFileVector files;
        if (scan.ListFiles(files) && scan.ReadFileInfos(files)) {
            for (TRQLiteDBFile& file : files) {
                if (!file.Valid || !file.Xml.Get()) continue;
                tXmlTreeNodePtr part;
                GetExportedCurrentSeries(file.Xml, part);
                GetExportedFullMouthSeries(file.Xml, part);
                GetExportedStudy(file.Xml, part);
                GetExportedPatient(file.Xml, part);
                std::string scout;
                GetExportedSliceScoutFile(file.Xml, scout);
            }
            scan.BuildTree(files);
        }
    }
    // The scan's progress hand-offs to the main thread.
    GetMainThreadInvoker().ProcessPending();
    return 0;
}
