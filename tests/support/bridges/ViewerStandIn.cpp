// A stand-in outside viewer: appends its arguments, one per line after an
// "argc" line, to the file named by QL_VIEWER_RECORD, and for every argument
// that names an existing file a "file <path> <size>" line, so that a test
// sees the command line and the files the viewer was given while it ran.
// QL_VIEWER_SLEEP_MS keeps it running that long afterwards.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

int main(int argc, char** argv)
{
    const char* record = std::getenv("QL_VIEWER_RECORD");
    if (record != nullptr) {
        std::ofstream out(record, std::ios::app | std::ios::binary);
        out << "argc " << argc << "\n";
        for (int i = 1; i < argc; ++i) out << "arg " << argv[i] << "\n";
        for (int i = 1; i < argc; ++i) {
            std::error_code ec;
            if (std::filesystem::is_regular_file(argv[i], ec))
                out << "file " << argv[i] << " " << std::filesystem::file_size(argv[i], ec) << "\n";
        }
    }
    if (const char* sleep = std::getenv("QL_VIEWER_SLEEP_MS"))
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(sleep)));
    return 0;
}
