#pragma once
// Referenced file IDs (0004,1500) of DICOMDIR records, resolved to files
// inside the DICOMDIR's folder. An ID is refused when it is empty, absolute,
// has an empty component or a "." or ".." component; its components are
// matched without letter case, one folder level at a time, and the file
// found must lie inside the folder (links leading out are refused). Nothing
// outside the folder is opened.

#include <string>

// The ID's components: separated by "\" (the DICOM form) or "/".
bool SplitDicomFileId(const std::string& fileId, std::string components[], int maxComponents, int& count);
// The path of an existing regular file inside folder; false (path empty)
// when the ID is refused or names no such file.
bool ResolveDicomFileId(const std::string& folder, const std::string& fileId, std::string& path);
