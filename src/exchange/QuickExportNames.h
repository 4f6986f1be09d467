#pragma once
// The quick export's target file names (never over an existing file) and its
// closing report from the per-file results.

#include <functional>
#include <string>
#include <vector>

#include "exchange/CustomExporter.h"

// Reasons of failed quick-export results.
inline constexpr const char* kQuickExportGetImageFailed = "GetImageFailed";
inline constexpr const char* kQuickExportInvalidFormat = "InvalidFormat";
inline constexpr const char* kQuickExportSaveFailed = "SaveFailed";

// The paths of count files of one picture or series: folder (a separator is
// added when missing) + base name + extension for one file, + "_" + k for
// several. A name already taken moves to base name + "_" + n (n = 2, 3 ...);
// the files of a series move together, so that none of them is taken.
std::vector<std::string> MakeQuickExportTargetFileNames(const std::string& folder, const std::string& baseName,
                                                        const std::string& extension, int count,
                                                        const std::function<bool(const std::string&)>& exists);

// The report after a quick export (translated; empty when there is nothing
// to say): nothing after a cancel; for a single result the message of its
// reason; else one line per reason that occurred.
std::string MakeQuickExportReport(const TRQExportFileResultVector& results, bool cancelled);
