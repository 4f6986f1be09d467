#pragma once
// A private folder holding a copy of the stand-in processing program (owned
// by the user, mode 0755), its script and the handshake files of a run.

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace volume_test {

class StandInFolder
{
public:
    StandInFolder()
    {
        char pattern[] = "/tmp/ql-processing-XXXXXX";
        folder = mkdtemp(pattern);
        program = folder + "/standin";
        std::filesystem::copy_file(QL_PROCESSING_STANDIN_PATH, program);
        chmod(program.c_str(), 0755);
    }
    ~StandInFolder() { std::filesystem::remove_all(folder); }
    StandInFolder(const StandInFolder&) = delete;
    StandInFolder& operator=(const StandInFolder&) = delete;

    // The folder with a trailing separator.
    std::string Dir() const { return folder + "/"; }
    std::string Path(const std::string& name) const { return folder + "/" + name; }
    void Script(const std::string& text) const { std::ofstream(Path("standin.script")) << text; }
    bool Exists(const std::string& name) const { return std::filesystem::exists(Path(name)); }
    std::string Read(const std::string& name) const
    {
        std::ifstream in(Path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::string folder;
    std::string program;
};

}  // namespace volume_test
