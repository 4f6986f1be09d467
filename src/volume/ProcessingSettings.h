#pragma once
// Where the processing steps find their programs, inputs and work folders:
// the program's settings under its registry key. The programs' paths are
// ExeName under \FiducialSearch and \SliceScoutImgGen, the drive table and
// the unit's calibration DriveTableFileName and CalibrationFileName under
// \GeometryCalibration; the queue's socket is SocketPath under \RecoQueue;
// the grace period of a cancelled step CancelGracePeriod (milliseconds)
// under \Processing. Missing values are empty (a step without its program
// reports that it cannot be loaded).

#include <string>

class TRQRegistry;

struct TZQMProcessingSettings
{
    std::string FiducialExeName;
    std::string SliceScoutExeName;
    std::string DriveTableFile;
    std::string CalibrationFile;
    std::string FactoryDefaultsPath;
    std::string CalibrationExeName;
    std::string RecoQueueSocket;
    // Folder of the steps' exchange files (private to the user).
    std::string WorkFolder;
    int CancelGracePeriod = 10000;
};

TZQMProcessingSettings ReadProcessingSettings(const TRQRegistry& registry);
// Creates the folder (and its parents) for the user alone; true when it exists.
bool EnsurePrivateFolder(const std::string& folder);
