// Writes a sample folder of exported images:
//   make_samples FOLDER              the small bundled folder (samples/exported_images)
//   make_samples --realistic FOLDER  pictures of real devices' sizes (written at build time)
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "support/database/SampleData.h"

int main(int argc, char** argv)
{
    const bool realistic = argc == 3 && std::strcmp(argv[1], "--realistic") == 0;
    if (argc != 2 && !realistic) {
        std::fprintf(stderr, "usage: %s [--realistic] FOLDER\n", argv[0]);
        return 2;
    }
    const char* folder = argv[argc - 1];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "cannot create %s: %s\n", folder, error.message().c_str());
        return 1;
    }
    const dbsample::SampleFolderSummary summary =
        realistic ? dbsample::WriteRealisticSampleFolder(folder) : dbsample::WriteSampleFolder(folder);
    std::printf("%d files, %d named patients written to %s\n", summary.Files, summary.NamedPatients, folder);
    return 0;
}
