/*
 * Works out why a folder yielded no images and words the result for a message. CheckImageFolder
 * goes from status to type, listing and search right, and the first step that fails decides;
 * NoImages remains when all pass. The text functions keep no state and pass labels and reasons
 * through translate piece by piece, while paths go in unchanged.
 */
#include "database/ImageFolderCheck.h"

#include <cerrno>
#include <filesystem>

#include <unistd.h>

namespace fs = std::filesystem;

TRQImageFolderProblem FolderProblemOfError(const std::error_code& error)
{
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted) {
        return TRQImageFolderProblem::PermissionDenied;
    }
    if (error == std::errc::not_a_directory) {
        return TRQImageFolderProblem::NotAFolder;
    }
    // Any other error ends up here too, so an I/O error reads as "not found".
    return TRQImageFolderProblem::NotFound;
}

TRQImageFolderProblem CheckImageFolder(const std::string& folder)
{
    if (folder.empty()) {
        return TRQImageFolderProblem::NotFound;
    }
    std::error_code error;
    const fs::file_status status = fs::status(folder, error);
    // A missing path may set error as well; its not_found type sends it on to the exists test.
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
    // A folder that may be read but not searched lists its names and hides
    // the files behind them.
    if (::access(folder.c_str(), X_OK) != 0 && (errno == EACCES || errno == EPERM)) {
        return TRQImageFolderProblem::PermissionDenied;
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
    // Leaves the switch for the last return, which also covers a value outside the enumeration.
    case TRQImageFolderProblem::NoImages:
        break;
    }
    return "no images";
}

std::string ImageFolderProblemDetails(const std::string& folder, TRQImageFolderProblem problem,
                                      const std::function<std::string(const std::string&)>& translate)
{
    // Calling an empty std::function would throw std::bad_function_call, so the source text is
    // returned instead.
    auto text = [&translate](const std::string& source) { return translate ? translate(source) : source; };
    return text("Folder:") + " " + folder + "\n" + text("Reason:") + " " + text(ImageFolderProblemText(problem));
}

std::string ScanProblemDetails(const TRQLiteScanProblemVector& problems,
                               const std::function<std::string(const std::string&)>& translate, std::size_t limit)
{
    auto text = [&translate](const std::string& source) { return translate ? translate(source) : source; };
    std::string details;
    std::size_t shown = 0;
    for (const TRQLiteScanProblem& problem : problems) {
        // With 45 problems and a limit of 40, forty lines are followed by a count of 5; a limit of
        // 0 gives the count alone.
        if (shown == limit) {
            details += text("... and further files:") + " " + std::to_string(problems.size() - shown) + "\n";
            break;
        }
        details += problem.Path + ": " + text(problem.Reason) + "\n";
        ++shown;
    }
    // Drops the last line break; pop_back on an empty string is undefined, hence the test.
    if (!details.empty()) {
        details.pop_back();
    }
    return details;
}
