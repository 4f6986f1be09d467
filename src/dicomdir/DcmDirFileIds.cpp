#include "dicomdir/DcmDirFileIds.h"

#include "settings/ValueConversions.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The entry of folder whose name equals the component, exactly first, then
// without letter case (the first in name order). exactType: the entry's own
// type (a link is not followed) when it was found by its exact name, else
// fs::file_type::unknown.
bool FindEntry(const fs::path& folder, const std::string& component, fs::path& found, fs::file_type& exactType)
{
    std::error_code ec;
    fs::path exact = folder / component;
    exactType = fs::file_type::unknown;
    const fs::file_status status = fs::symlink_status(exact, ec);
    if (fs::exists(status)) {
        found = exact;
        exactType = status.type();
        return true;
    }
    std::string best;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (SameTextIgnoringCase(name, component) && (best.empty() || name < best))
            best = name;
    }
    if (best.empty())
        return false;
    found = folder / best;
    return true;
}

}  // namespace

bool SplitDicomFileId(const std::string& fileId, std::string components[], int maxComponents, int& count)
{
    count = 0;
    std::string text = fileId;
    // Trailing blanks pad the value to an even length.
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    if (text.empty() || text.front() == '\\' || text.front() == '/' || (text.size() > 1 && text[1] == ':'))
        return false;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find_first_of("\\/", start);
        std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty() || part == "." || part == ".." || count >= maxComponents)
            return false;
        components[count++] = part;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return true;
}

bool ResolveDicomFileId(const std::string& folder, const std::string& fileId, std::string& path)
{
    path.clear();
    constexpr int kMaxComponents = 16;
    std::string components[kMaxComponents];
    int count = 0;
    if (!SplitDicomFileId(fileId, components, kMaxComponents, count))
        return false;
    std::error_code ec;
    const fs::path base = fs::canonical(fs::path(folder), ec);
    if (ec)
        return false;
    fs::path current = base;
    // Whether every component was found by its exact name and is no link:
    // the path below the canonical folder is then canonical itself.
    bool plain = true;
    fs::file_type type = fs::file_type::unknown;
    for (int i = 0; i < count; ++i) {
        fs::path next;
        if (!FindEntry(current, components[i], next, type))
            return false;
        plain = plain && type != fs::file_type::unknown && type != fs::file_type::symlink;
        current = next;
    }
    fs::path real;
    if (plain) {
        real = current;
        if (type != fs::file_type::regular)
            return false;
    } else {
        real = fs::canonical(current, ec);
        if (ec || !fs::is_regular_file(real, ec))
            return false;
    }
    // The file (after links) must lie inside the folder.
    const fs::path relative = real.lexically_relative(base);
    if (relative.empty() || *relative.begin() == "..")
        return false;
    path = real.string();
    return true;
}
