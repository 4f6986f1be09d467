// Writes the bundled sample folder of exported images: make_samples FOLDER.
#include <cstdio>
#include <filesystem>

#include "support/database/SampleData.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    std::error_code error;
    std::filesystem::create_directories(argv[1], error);
    if (error) {
        std::fprintf(stderr, "cannot create %s: %s\n", argv[1], error.message().c_str());
        return 1;
    }
    const dbsample::SampleFolderSummary summary = dbsample::WriteSampleFolder(argv[1]);
    std::printf("%d files, %d named patients written to %s\n", summary.Files, summary.NamedPatients, argv[1]);
    return 0;
}
