#pragma once
#include <string>

// A name read from a file may be joined to a folder only when it is a plain
// name: not empty, no "/" or "\", not "." or "..", no NUL.
bool IsSafeFileName(const std::string& name);
// The folder joined with the name, or an empty text when the name is refused.
std::string SafeJoinPath(const std::string& folder, const std::string& name);
