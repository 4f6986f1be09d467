#pragma once
// What a document form hands a quick export: the names of the pictures it
// exports (its series' GUID texts) and each picture by name, as raw data (0),
// the entire processed image (1) or a DICOM object (2).

#include <string>
#include <vector>

#include "coretal/SafePtr.h"

class CImage;

class IRQQuickExportSource {
public:
    virtual ~IRQQuickExportSource() = default;
    virtual void GetQuickExportNames(std::vector<std::string>& names) = 0;
    // An empty pointer when the form has no such picture.
    virtual CSafePtr<CImage> GetQuickExportImage(const std::string& name, int kind) = 0;
};
