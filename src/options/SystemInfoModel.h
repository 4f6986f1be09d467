#pragma once
// The system information the "System Info" window shows and exports: the
// memory, the free space where the images are kept, the image folder, and
// (on the tomography page) the reconstruction servers and the calibration.

#include <cstdint>
#include <string>
#include <vector>

struct TRQReconstructionServerRow {
    std::string Name;
    std::string Status;
    std::string Version;
};

struct TRQSystemInfoValues {
    // Bytes; negative: not known.
    std::int64_t TotalMemory = -1;
    std::int64_t AvailableMemory = -1;
    std::int64_t FreeStorage = -1;
    std::string DatabasePath;
    std::vector<TRQReconstructionServerRow> Servers;
    std::string CalibrationStatus;
};

// "MemTotal:" and "MemAvailable:" of the kernel's memory report (kB), in
// bytes; false, values untouched, when either is missing.
bool ParseMemInfo(const std::string& text, std::int64_t& total, std::int64_t& available);
// "1.5 GB", "640 MB", "12 KB", "512 B" (C locale); "unknown" when negative.
std::string FormatByteCount(std::int64_t bytes);
// The exported text: one "Label: value" line per field, then the servers.
std::string SystemInfoText(const TRQSystemInfoValues& values);
