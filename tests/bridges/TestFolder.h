/*
 * Gives a test its own directory under the system's temporary path and helpers that write and read
 * whole files byte for byte.
 */
#pragma once
// A private scratch folder per test, removed afterwards.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class CBridgeScratch {
public:
    CBridgeScratch()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "ql-bridges-XXXXXX").string();
        // mkdtemp overwrites the six X characters in place, so it needs the string's writable
        // buffer.
        char* made = mkdtemp(pattern.data());
        path_ = made != nullptr ? std::string(made) : std::string();
    }
    ~CBridgeScratch()
    {
        std::error_code ec;
        // The error_code overload reports failure without a filesystem exception, which must not
        // leave a destructor.
        std::filesystem::remove_all(path_, ec);
    }
    // Two objects with one path would each delete the folder, the first while the other may still
    // use it.
    CBridgeScratch(const CBridgeScratch&) = delete;
    CBridgeScratch& operator=(const CBridgeScratch&) = delete;

    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

    // Sub-folders in the name must exist already, as opening a stream does not create them.
    std::string Write(const std::string& name, const std::string& content) const
    {
        std::string file = File(name);
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << content;
        return file;
    }
    static std::string Read(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::string path_;
};
