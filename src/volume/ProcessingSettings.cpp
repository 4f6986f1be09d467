/*
 * Reads the processing steps' settings from the machine-wide registry branch and prepares their
 * work folder. A value that cannot be read never stops the reading: strings come back empty and
 * the grace period keeps its default.
 */
#include "volume/ProcessingSettings.h"

#include <filesystem>
#include <sys/stat.h>

#include "settings/RQRegistry.h"

namespace {

std::string Read(const TRQRegistry& registry, const std::string& section, const std::string& name)
{
    std::string value;
    if (registry.Disabled ||
        !registry.ReadStringValue(platform::RegistryRoot::LocalMachine, registry.GetRootKeyPath(0) + section, name,
                                  value))
        return std::string();
    return value;
}

}  // namespace

TZQMProcessingSettings ReadProcessingSettings(const TRQRegistry& registry)
{
    TZQMProcessingSettings settings;
    settings.FiducialExeName = Read(registry, "\\FiducialSearch", "ExeName");
    settings.SliceScoutExeName = Read(registry, "\\SliceScoutImgGen", "ExeName");
    settings.DriveTableFile = Read(registry, "\\GeometryCalibration", "DriveTableFileName");
    settings.CalibrationFile = Read(registry, "\\GeometryCalibration", "CalibrationFileName");
    settings.FactoryDefaultsPath = Read(registry, "\\GeometryCalibration", "FactoryDefaultsPath");
    settings.CalibrationExeName = Read(registry, "\\GeometryCalibration", "ExeName");
    settings.RecoQueueSocket = Read(registry, "\\RecoQueue", "SocketPath");
    int grace = 0;
    // A value outside 0 to 600000 ms is ignored, not clamped: 700000 leaves the default of 10000.
    if (!registry.Disabled &&
        registry.ReadIntegerValue(platform::RegistryRoot::LocalMachine, registry.GetRootKeyPath(0) + "\\Processing",
                                  "CancelGracePeriod", grace) &&
        grace >= 0 && grace <= 600000)
        settings.CancelGracePeriod = grace;
    std::string temp = registry.GetTempFolder();
    // The fallback has to come before back(), which is undefined on an empty string. A temp folder
    // "/tmp" gives "/tmp/processing/".
    if (temp.empty())
        temp = std::filesystem::temp_directory_path().string();
    if (temp.back() != '/')
        temp += '/';
    settings.WorkFolder = temp + "processing/";
    return settings;
}

bool EnsurePrivateFolder(const std::string& folder)
{
    std::error_code error;
    // The error code is not examined because stat decides: a folder that was already there counts
    // as success, a plain file at that path gives false.
    std::filesystem::create_directories(folder, error);
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    if (st.st_uid == geteuid())
        chmod(folder.c_str(), 0700);
    return true;
}
