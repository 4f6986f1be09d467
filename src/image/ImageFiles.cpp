/*
 * Wraps the access check for image paths, sizes open streams through fstat, and compares names by
 * folding only A to Z, so the result does not depend on the locale.
 */
#include "image/ImageFiles.h"

#include "coretal/CheckFileAccess.h"

#include <sys/stat.h>

void CheckImageFileAccess(const std::string& path, bool write)
{
    CheckFileAccess(path.c_str(), write ? static_cast<std::uint8_t>(kFileAccessWrite | kFileAccessCreate)
                                        : kFileAccessRead);
}

long long StreamSize(std::FILE* file)
{
    struct stat st {};
    // A pipe or device has no usable st_size, so it gives -1 like a null stream; an empty regular
    // file gives 0.
    if (!file || ::fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<long long>(st.st_size);
}

bool EqualsIgnoringAsciiCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}
