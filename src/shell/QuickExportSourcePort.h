#pragma once
// What a document form hands a quick export: the names of the pictures it
// exports (its series' GUID texts), each picture by name as raw data (0) or
// as the entire processed image (1), and the series a name stands for. A
// DICOM quick export takes the raw picture and makes its DICOM object for
// the form's patient and study and that series.

#include <string>
#include <vector>

#include "coretal/SafePtr.h"

class CImage;
class CImageSeries;

class IRQQuickExportSource {
public:
    virtual ~IRQQuickExportSource() = default;
    virtual void GetQuickExportNames(std::vector<std::string>& names) = 0;
    // A copy; an empty pointer when the form has no such picture.
    virtual CSafePtr<CImage> GetQuickExportImage(const std::string& name, int kind) = 0;
    virtual CSafePtr<CImageSeries> GetQuickExportSeries(const std::string& name) = 0;
};
