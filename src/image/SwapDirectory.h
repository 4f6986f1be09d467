#pragma once
// Folder holder of an image's swap files: with deleteOnDestroy set, the folder's
// files and then the folder itself are deleted when the holder is destroyed.

#include <string>

class CSwapDirectory {
public:
    CSwapDirectory() = default;
    CSwapDirectory(const CSwapDirectory&) = delete;
    CSwapDirectory& operator=(const CSwapDirectory&) = delete;
    virtual ~CSwapDirectory();

    std::string path; // ends in a separator
    bool deleteOnDestroy = true;
};
