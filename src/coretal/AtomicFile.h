#pragma once
#include <cstddef>
#include <functional>
#include <string>

// Saves the content by writing a temporary file in the target's folder and
// renaming it over the target, so that a failed save (full disk, no rights)
// throws eFileAccessExcpt and leaves the old file whole. An existing file
// keeps its permissions; a link is followed to the file it names; a target
// without write permission is refused like a read-only file.
void SaveFileAtomically(const std::string& path, const std::string& content);

// As above; when the content cannot be written whole, onShortWrite is called
// first with the count of bytes that reached the file, so that a caller can
// report which part of its file failed by throwing its own error. When it
// returns, the eFileAccessExcpt of a short write follows.
void SaveFileAtomically(const std::string& path, const std::string& content,
                        const std::function<void(std::size_t written)>& onShortWrite);
