/*
 * Turns the kernel's memory report into byte counts and renders a filled set of values as plain
 * text. ParseMemInfo gets both figures through ReadKilobytes, and SystemInfoText passes the stored
 * counts through FormatByteCount, so a count left at its negative default appears as "unknown".
 */
#include "options/SystemInfoModel.h"

#include <cstdio>
#include <sstream>

namespace {

bool ReadKilobytes(const std::string& text, const std::string& key, std::int64_t& bytes)
{
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // The key has to start the line; compare stops at the line's end, so a shorter line simply
        // differs.
        if (line.compare(0, key.size(), key) != 0)
            continue;
        long long kb = 0;
        // %lld skips the padding after the colon and stops at the unit: "MemTotal:   16384 kB"
        // yields 16384, stored as 16777216 bytes.
        if (std::sscanf(line.c_str() + key.size(), "%lld", &kb) != 1 || kb < 0)
            return false;
        bytes = static_cast<std::int64_t>(kb) * 1024;
        return true;
    }
    return false;
}

}  // namespace

bool ParseMemInfo(const std::string& text, std::int64_t& total, std::int64_t& available)
{
    // Both figures are parsed into locals, because a missing second key would otherwise leave
    // total already changed.
    std::int64_t t = 0, a = 0;
    if (!ReadKilobytes(text, "MemTotal:", t) || !ReadKilobytes(text, "MemAvailable:", a))
        return false;
    total = t;
    available = a;
    return true;
}

std::string FormatByteCount(std::int64_t bytes)
{
    if (bytes < 0)
        return "unknown";
    char buffer[64];
    const double kb = 1024.0, mb = kb * 1024, gb = mb * 1024;
    // Tested from the largest unit down: 1610612736 / 1073741824 prints "1.5 GB".
    if (bytes >= gb)
        std::snprintf(buffer, sizeof buffer, "%.1f GB", static_cast<double>(bytes) / gb);
    else if (bytes >= mb)
        std::snprintf(buffer, sizeof buffer, "%.0f MB", static_cast<double>(bytes) / mb);
    else if (bytes >= 1024)
        std::snprintf(buffer, sizeof buffer, "%.0f KB", static_cast<double>(bytes) / kb);
    else
        std::snprintf(buffer, sizeof buffer, "%lld B", static_cast<long long>(bytes));
    return buffer;
}

std::string SystemInfoText(const TRQSystemInfoValues& values)
{
    std::string text;
    text += "Total memory: " + FormatByteCount(values.TotalMemory) + "\n";
    text += "Available memory: " + FormatByteCount(values.AvailableMemory) + "\n";
    text += "Free storage space: " + FormatByteCount(values.FreeStorage) + "\n";
    text += "Database path: " + values.DatabasePath + "\n";
    text += "Reconstruction Servers:\n";
    for (const TRQReconstructionServerRow& row : values.Servers)
        text += "  " + row.Name + "; " + row.Status + "; " + row.Version + "\n";
    text += "Calibration Status: " + values.CalibrationStatus + "\n";
    return text;
}
