#include "coretal/SafePath.h"

bool IsSafeFileName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

std::string SafeJoinPath(const std::string& folder, const std::string& name)
{
    if (!IsSafeFileName(name))
        return std::string();
    if (folder.empty())
        return name;
    char last = folder.back();
    if (last == '/' || last == '\\')
        return folder + name;
    return folder + "/" + name;
}
