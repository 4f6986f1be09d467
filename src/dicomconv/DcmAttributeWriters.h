#pragma once
// The elementary steps of the DICOM module writers on the root item of a
// task's target data set: set a display text (converted to the tag's DICOM
// form), set several values, ensure a tag is present, remove a tag, read a
// tag in display form. Internal to the conversion service.

#include <string>
#include <vector>

#include "dicom/DcmXmlInfo.h"
#include "dicomconv/DcmImageTask.h"
#include "dicomconv/DcmValueAccess.h"

namespace dcmwrite {

inline TDcmXmlInfo& Target(TDcmDataUtilsTaskInfo& task) { return *task.TargetDataSet; }

inline void SetTag(TDcmDataUtilsTaskInfo& task, TDicomTag tag, const std::string& value)
{
    WriteDicomValue(Target(task), tag, value);
}

inline void SetTagValues(TDcmDataUtilsTaskInfo& task, TDicomTag tag, const std::vector<std::string>& values)
{
    WriteDicomValues(Target(task), tag, values);
}

inline void EnsureTag(TDcmDataUtilsTaskInfo& task, TDicomTag tag)
{
    if (!Target(task).TagExists(tag))
        SetTag(task, tag, "");
}

inline void RemoveTag(TDcmDataUtilsTaskInfo& task, TDicomTag tag) { Target(task).DeleteTag(tag); }

inline std::string ReadTag(TDcmDataUtilsTaskInfo& task, TDicomTag tag) { return ReadDicomValue(Target(task), tag); }

// A plain number ("." and no exponent); decimals < 0: all 15 digits, else
// the fraction cut to so many digits.
std::string PlainNumber(double value, int decimals = -1);
// A plain number cut to at most 15 characters as DS allows.
std::string DsNumber(double value);
// Parsed with either decimal separator; false for empty or no number.
bool ParseNumber(const std::string& text, double& value);

}  // namespace dcmwrite
