/*
 * Gives a test a folder of its own under the system's temporary folder, along with short helpers
 * to write and read files in it. The folder exists as long as the object does.
 */
#pragma once
// A private folder for one test, removed with everything in it afterwards.

#include <filesystem>
#include <fstream>
#include <string>

#include <stdlib.h>

class CTempFolder
{
public:
    CTempFolder()
    {
        std::string templ = (std::filesystem::temp_directory_path() / "coretal-XXXXXX").string();
        // mkdtemp replaces the X characters inside templ itself and creates the folder under that
        // name.
        char* p = ::mkdtemp(templ.data());
        m_Path = p ? p : "";
    }
    // Rights are added to an entry before the iterator steps into it, so a locked subfolder can
    // still be walked. Errors go into ec rather than being thrown from the destructor.
    ~CTempFolder()
    {
        std::error_code ec;
        // Give back write rights that a test may have taken so that removal works.
        for (auto it = std::filesystem::recursive_directory_iterator(m_Path, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(m_Path, ec);
    }
    const std::string& Path() const { return m_Path; }
    std::string operator/(const std::string& name) const { return m_Path + "/" + name; }
    void Write(const std::string& name, const std::string& content) const
    {
        std::ofstream(*this / name, std::ios::binary) << content;
    }
    // Binary mode keeps line ends and NUL bytes as they are; a file that can't be opened reads as
    // "".
    std::string Read(const std::string& name) const
    {
        std::ifstream in(*this / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::string m_Path;
};
