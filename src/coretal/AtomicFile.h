#pragma once
#include <string>

// Saves the content by writing a temporary file in the target's folder and
// renaming it over the target, so that a failed save (full disk, no rights)
// throws eFileAccessExcpt and leaves the old file whole. An existing file
// keeps its permissions; a link is followed to the file it names; a target
// without write permission is refused like a read-only file.
void SaveFileAtomically(const std::string& path, const std::string& content);
