// DICOM files shaped as modalities write them, for the folder scan's
// benchmark: classic CT images under a long private header and long
// sequences, and enhanced (multi-frame) MR and CT images whose per-frame
// functional groups describe every one of their hundreds of frames. Each
// kind is checked, after it is written, for what a real file of its kind
// holds.
#pragma once

#include <string>
#include <vector>

namespace qlbench {

enum class TModalityKind { ClassicCt, EnhancedMr, EnhancedCt };

struct TModalityFolder
{
    TModalityKind Kind;
    const char* Name;  // "classic CT", ...
    int Files;
    int Frames;  // a file's
};

// The kinds the benchmark scans, with their file and frame counts.
const std::vector<TModalityFolder>& ModalityFolders();

// Writes `folder`'s files (ct00000.dcm, ...) into `path`, a series of one
// patient's study every 50 classic files or every 4 enhanced ones; the
// paths written. Throws std::runtime_error when a file cannot be written.
std::vector<std::string> WriteModalityFiles(const std::string& path, const TModalityFolder& folder);

// Empty when the file holds what a real file of its kind holds (for an
// enhanced image: as many per-frame items as frames, each with the frame
// content, plane position, pixel value transformation and frame VOI LUT
// macros and its kind's own; the shared groups with pixel measures and
// plane orientation; for a classic CT: the CT image module, the private
// groups and the long sequences), else what is missing.
std::string CheckModalityFile(const std::string& file, const TModalityFolder& folder);

}  // namespace qlbench
