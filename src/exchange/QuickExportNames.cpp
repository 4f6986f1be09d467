/*
 * Turns a base name into target paths that are still free, and condenses the per-file results of
 * an export into one message for the user. Whether a path is taken is answered by the caller's
 * function, so the naming itself is plain string work.
 */
#include "exchange/QuickExportNames.h"

#include "settings/Translator.h"

std::vector<std::string> MakeQuickExportTargetFileNames(const std::string& folder, const std::string& baseName,
                                                        const std::string& extension, int count,
                                                        const std::function<bool(const std::string&)>& exists)
{
    const std::string stem = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    // Without an exists function every path counts as free.
    auto taken = [&exists](const std::string& path) { return exists && exists(path); };
    std::vector<std::string> paths;
    if (count < 1) {
        return paths;
    }
    if (count == 1) {
        std::string path = stem + baseName + extension;
        for (int n = 2; taken(path); ++n) {
            path = stem + baseName + "_" + std::to_string(n) + extension;
        }
        paths.push_back(path);
        return paths;
    }
    std::string name = baseName;
    // A series moves as a whole: for base name "scan", count 2 and extension ".jpg", an existing
    // scan_2.jpg rejects scan_1.jpg too, and the next try is scan_2_1.jpg and scan_2_2.jpg.
    for (int n = 2;; ++n) {
        paths.clear();
        bool anyTaken = false;
        for (int k = 1; k <= count; ++k) {
            paths.push_back(stem + name + "_" + std::to_string(k) + extension);
            anyTaken = anyTaken || taken(paths.back());
        }
        if (!anyTaken) {
            return paths;
        }
        // Built from baseName, not from name, so that the suffix is replaced instead of growing:
        // scan_2, then scan_3, not scan_2_3.
        name = baseName + "_" + std::to_string(n);
    }
}

std::string MakeQuickExportReport(const TRQExportFileResultVector& results, bool cancelled)
{
    if (cancelled || results.empty()) {
        return {};
    }
    if (results.size() == 1) {
        const std::string& reason = results.front().Reason;
        if (reason == kQuickExportGetImageFailed) {
            return Translate("Image could not be prepared for exporting.");
        }
        if (reason == kQuickExportInvalidFormat) {
            return Translate("Image could not be exported using selected file format.");
        }
        if (reason == kQuickExportSaveFailed) {
            return Translate("Image file could not be saved.");
        }
        return {};
    }
    auto any = [&results](const char* reason) {
        for (const TRQExportFileResult& result : results) {
            if (result.Reason == reason) {
                return true;
            }
        }
        return false;
    };
    std::string text;
    const std::pair<const char*, const char*> lines[] = {
        {kQuickExportGetImageFailed, "Some images could not be prepared for exporting."},
        {kQuickExportInvalidFormat, "Some images could not be exported using selected file format."},
        {kQuickExportSaveFailed, "Some image files could not be saved."},
    };
    // The table sets the order of the lines, whatever the order of the results, and a reason adds
    // one line however many files it hit.
    for (const auto& [reason, line] : lines) {
        if (any(reason)) {
            if (!text.empty()) {
                text += "\r\n";
            }
            text += Translate(line);
        }
    }
    return text;
}
