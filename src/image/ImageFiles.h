#pragma once
// File services shared by the image file handlers.

#include <cstdio>
#include <string>

// Runs the base library's access check for reading or for writing (create or
// replace); throws eFileAccessExcpt when it finds a reason, else returns.
void CheckImageFileAccess(const std::string& path, bool write);
// Size of an open stream in bytes, -1 when it is not a regular file.
long long StreamSize(std::FILE* file);
// True when the texts are equal with ASCII letters compared without case.
bool EqualsIgnoringAsciiCase(const std::string& a, const std::string& b);
