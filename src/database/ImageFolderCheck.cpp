#include "database/ImageFolderCheck.h"

#include <filesystem>

namespace fs = std::filesystem;

TRQImageFolderProblem FolderProblemOfError(const std::error_code& error)
{
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted) {
        return TRQImageFolderProblem::PermissionDenied;
    }
    if (error == std::errc::not_a_directory) {
        return TRQImageFolderProblem::NotAFolder;
    }
    return TRQImageFolderProblem::NotFound;
}

TRQImageFolderProblem CheckImageFolder(const std::string& folder)
{
    if (folder.empty()) {
        return TRQImageFolderProblem::NotFound;
    }
    std::error_code error;
    const fs::file_status status = fs::status(folder, error);
    if (error && status.type() != fs::file_type::not_found) {
        return FolderProblemOfError(error);
    }
    if (!fs::exists(status)) {
        return TRQImageFolderProblem::NotFound;
    }
    if (!fs::is_directory(status)) {
        return TRQImageFolderProblem::NotAFolder;
    }
    // Listing the folder is what the scan does: a folder that cannot be
    // listed (no read or search right) is unreadable.
    fs::directory_iterator listing(folder, error);
    if (error) {
        return FolderProblemOfError(error);
    }
    return TRQImageFolderProblem::NoImages;
}

std::string ImageFolderProblemText(TRQImageFolderProblem problem)
{
    switch (problem) {
    case TRQImageFolderProblem::NotFound:
        return "not found";
    case TRQImageFolderProblem::NotAFolder:
        return "not a folder";
    case TRQImageFolderProblem::PermissionDenied:
        return "permission denied";
    case TRQImageFolderProblem::NoImages:
        break;
    }
    return "no images";
}

std::string ImageFolderProblemDetails(const std::string& folder, TRQImageFolderProblem problem,
                                      const std::function<std::string(const std::string&)>& translate)
{
    auto text = [&translate](const std::string& source) { return translate ? translate(source) : source; };
    return text("Folder:") + " " + folder + "\n" + text("Reason:") + " " + text(ImageFolderProblemText(problem));
}
