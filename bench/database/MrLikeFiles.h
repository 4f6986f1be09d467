// MR-like DICOM files of the kind other makers' scanners write: a small
// 64 x 64 16-bit picture under a long header of private elements (several
// hundred short ones, long text values and a few nested private sequences),
// about 150 KB of header a file.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace qlbench {

// Writes `count` such files into `folder` (mr00000.dcm, ...), every `perSeries`
// files one series of one patient's study; the paths written, in order.
// Throws std::runtime_error when a file cannot be written.
std::vector<std::string> WriteMrLikeFiles(const std::string& folder, int count, int perSeries = 50);

}  // namespace qlbench
