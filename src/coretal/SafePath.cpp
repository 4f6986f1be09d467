#include "coretal/SafePath.h"

bool IsSafeFileName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    // A byte at a time: a scan checks the name of every file an export names.
    for (const char c : name) {
        if (c == '/' || c == '\\' || c == '\0')
            return false;
    }
    return true;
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
