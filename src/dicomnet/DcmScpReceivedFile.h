#pragma once
// What the storage SCP does with an object once it has arrived in its
// partial file: reads it back, gives it its final name in the SCP's folder
// without replacing a stored object, and compares it with the object stored
// under its UID when that name is taken.

#include <filesystem>
#include <string>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dctypes.h"

// The read of a received object: the status to answer (0 when the object
// reads and holds the SOP Class and Instance UID of the request) and, for a
// refusal, the comment sent with it and the detail reported.
struct TScpReadBack {
    Uint16 Status = 0;
    std::string Comment;
    std::string Detail;
};
TScpReadBack ScpReadBackReceived(const std::string& path, const std::string& uid, const std::string& sopClass);

// The final name of the object of a valid SOP Instance UID in the folder.
std::filesystem::path ScpStoredName(const std::filesystem::path& folder, const std::string& uid);

// Gives the complete object its final name unless a file has that name
// already; Failed (error set) when it could not be renamed.
enum class TScpCommit { Stored, NameInUse, Failed };
TScpCommit ScpCommitWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to,
                                     std::string& error);

// Whether an object that arrived holds the same object as the one stored
// under its UID (the same data set bytes in the same transfer syntax, or
// data sets that read to equal elements and values). Neither object is held
// in memory whole.
bool ScpSameObject(const std::filesystem::path& stored, const std::filesystem::path& arrived);
