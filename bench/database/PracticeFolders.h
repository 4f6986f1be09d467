#pragma once
// The folders of exported images at a practice's scale that the start rows
// read: patients of five single-image series each, as a practice's exports
// are (about 4 KB a file: 789 MB for 200,000 images). Made once under
// $QL_PRACTICE_FOLDERS, by default a folder "practice-folders" beside the
// program that asks, and kept for the next run; a folder is made anew when
// its mark of completion is missing.

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "../support/BenchReport.h"
#include "support/database/SampleData.h"
#include "support/database/SyntheticImages.h"

namespace qlpractice {

constexpr int kSeriesPerPatient = 5;

// `program`: the path of the running program.
inline std::string FoldersRoot(const std::string& program)
{
    if (const char* root = std::getenv("QL_PRACTICE_FOLDERS"); root && *root)
        return root;
    return (std::filesystem::path(program).parent_path() / "practice-folders").string();
}

inline std::string FolderOf(const std::string& program, int images)
{
    return FoldersRoot(program) + "/images-" + std::to_string(images);
}

// Writes the folder of `images` exported images (unless it is complete
// already) on a few threads, each with a writer of its own.
inline bool MakeFolder(const std::string& program, int images)
{
    const std::string folder = FolderOf(program, images);
    const std::string mark = folder + ".complete";
    if (std::filesystem::exists(mark))
        return true;
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    std::filesystem::create_directories(folder, error);
    if (error)
        return false;
    const int patients = images / kSeriesPerPatient;
    std::atomic<int> next{0};
    auto work = [&] {
        dbsample::CExportFolderWriter writer(folder);
        for (int p; (p = next.fetch_add(1)) < patients;) {
            CSafePtr<CPatient> patient = dbsample::MakePatient(
                "First" + std::to_string(p), "Last" + std::to_string(p), "ID" + std::to_string(p), "1980-01-01", "other");
            CSafePtr<CStudy> study = dbsample::MakeStudy(patient, "2024-01-01", "Checkup");
            std::vector<dbsample::ExportSeries> series;
            for (int s = 0; s < kSeriesPerPatient; ++s)
                series.push_back(dbsample::MakeExportSeries(
                    rqitIntra, {dbsample::MakeIntraoralImage(16, 12, static_cast<unsigned>(p * 7 + s))}, "2024-01-01"));
            writer.WritePatientExport(std::string("p").append(std::to_string(p)), series, {}, patient, study);
        }
    };
    qlbench::RunOnThreads(6, work);
    std::ofstream(mark) << images << "\n";
    return true;
}

}  // namespace qlpractice
