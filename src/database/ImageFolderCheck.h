#pragma once
// Why a scan of the image folder found no patients: the folder is missing,
// is no folder, cannot be read, or holds no image the program reads. The
// start names the folder and the reason under its "No images were found"
// message.

#include "database/LiteDBInitThread.h"

#include <cstddef>
#include <functional>
#include <string>
#include <system_error>

enum class TRQImageFolderProblem { NotFound, NotAFolder, PermissionDenied, NoImages };

// The problem of a folder whose scan found nothing.
TRQImageFolderProblem CheckImageFolder(const std::string& folder);

// The problem an error of the file system stands for (a denied access, else
// a missing folder).
TRQImageFolderProblem FolderProblemOfError(const std::error_code& error);

// "not found", "not a folder", "permission denied", "no images".
std::string ImageFolderProblemText(TRQImageFolderProblem problem);

// The detail lines: "Folder: " and the folder, a line break, "Reason: " and
// the reason; the labels and the reason pass through translate when given.
std::string ImageFolderProblemDetails(const std::string& folder, TRQImageFolderProblem problem,
                                      const std::function<std::string(const std::string&)>& translate = {});

// The details of the start's message about what the scan could not read:
// one "path: reason" line a problem, in the scan's order; past the limit the
// rest is counted in a last line.
std::string ScanProblemDetails(const TRQLiteScanProblemVector& problems,
                               const std::function<std::string(const std::string&)>& translate = {},
                               std::size_t limit = 40);
