// Time of the folder scan over 10,000 small exported images, from the start
// to the finished tree, beside a baseline that opens every file and parses its
// embedded image XML with expat alone. Prints both and their ratio (target:
// the scan within 2x of the baseline).

#include <benchmark/benchmark.h>
#include <expat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "coretal/FolderListing.h"
#include "database/RQLiteDatabase.h"
#include "settings/MainThreadInvoker.h"
#include "support/database/SampleData.h"
#include "support/database/SyntheticImages.h"

namespace {

constexpr int kPatients = 2000;
constexpr int kSeriesPerPatient = 5;

std::string g_folder;
double g_baselineSeconds = 0;
double g_scanSeconds = 0;

void MakeFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "dbbench_XXXXXX").string();
    g_folder = mkdtemp(pattern.data());
    dbsample::CExportFolderWriter writer(g_folder);
    for (int p = 0; p < kPatients; ++p) {
        CSafePtr<CPatient> patient =
            dbsample::MakePatient("First" + std::to_string(p), "Last" + std::to_string(p), "ID" + std::to_string(p),
                                  "1980-01-01", "other");
        CSafePtr<CStudy> study = dbsample::MakeStudy(patient, "2024-01-01", "Bench");
        std::vector<dbsample::ExportSeries> series;
        for (int s = 0; s < kSeriesPerPatient; ++s) {
            series.push_back(dbsample::MakeExportSeries(
                rqitIntra, {dbsample::MakeIntraoralImage(16, 12, static_cast<unsigned>(p * 7 + s))}, "2024-01-01"));
        }
        writer.WritePatientExport("p" + std::to_string(p), series, {}, patient, study);
    }
}

// Parses the image XML that a file carries, found between "<image" and
// "</image>", with expat alone.
bool ParseEmbeddedXml(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t begin = content.find("<image");
    const std::size_t end = content.rfind("</image>");
    if (begin == std::string::npos || end == std::string::npos) {
        return false;
    }
    XML_Parser parser = XML_ParserCreate(nullptr);
    int elements = 0;
    XML_SetUserData(parser, &elements);
    XML_SetElementHandler(
        parser, [](void* data, const XML_Char*, const XML_Char**) { ++*static_cast<int*>(data); },
        [](void*, const XML_Char*) {});
    const bool ok = XML_Parse(parser, content.data() + begin, static_cast<int>(end + 8 - begin), 1) != XML_STATUS_ERROR;
    XML_ParserFree(parser);
    return ok && elements > 0;
}

void BM_ExpatBaseline(benchmark::State& state)
{
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        int parsed = 0;
        for (const std::string& path : ListFolderFiles(g_folder, "*.*", false)) {
            parsed += ParseEmbeddedXml(path) ? 1 : 0;
        }
        g_baselineSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.counters["files"] = parsed;
    }
}

void BM_FolderScan(benchmark::State& state)
{
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        TRQLiteDatabase database;
        database.SetDatabaseFolder(g_folder);
        database.StartInit();
        // Serve the scan's hand-offs as the GUI's event loop does: sleep until
        // a call is queued.
        GetMainThreadInvoker().WaitServing([&] { return database.IsInitialized(); });
        g_scanSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.counters["patients"] = database.GetPatientCount();
    }
}

}  // namespace

int main(int argc, char** argv)
{
    GetMainThreadInvoker();
    MakeFolder();
    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("ExpatBaseline", BM_ExpatBaseline)->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("FolderScan", BM_FolderScan)->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("baseline %.3f s, scan %.3f s, ratio %.2f (target <= 2)\n", g_baselineSeconds, g_scanSeconds,
                g_baselineSeconds > 0 ? g_scanSeconds / g_baselineSeconds : 0.0);
    std::error_code error;
    std::filesystem::remove_all(g_folder, error);
    return 0;
}
