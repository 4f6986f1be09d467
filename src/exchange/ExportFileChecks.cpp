/*
 * Turns what the user typed or requested for an export into a checked file name, an existing
 * folder, a set of offered formats and a list of DICOM file names. The checks share no state: each
 * takes its input as parameters and reaches the user only through the ask callback. Without a
 * callback, questions count as declined and messages are dropped, so a missing folder or an
 * existing file then refuses the export. Format sets are bit masks in which format code n is bit
 * n.
 */
#include "exchange/ExportFileChecks.h"

#include <cstdio>
#include <filesystem>
#include <sys/stat.h>

#include "database/RecordXml.h"
#include "exchange/QuickExporter.h"
#include "settings/Translator.h"

namespace {

// Code 0 gives 0x001 and code 9 gives 0x200, so the pair used for DICOM exports below is 0x201.
constexpr TRQFileFormatSet Bit(int code) { return static_cast<TRQFileFormatSet>(1u << code); }

// The patterns of filter entry index (from 0): the text after the entry's
// description.
std::string EntryPatterns(const std::string& filter, int index)
{
    // The filter alternates descriptions and patterns, so entry index has its patterns at part
    // index * 2 + 1. With "A|*.png|B|*.jpg;*.jpeg", index 1 reads part 3, "*.jpg;*.jpeg".
    std::vector<std::string> parts;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t bar = filter.find('|', begin);
        parts.push_back(filter.substr(begin, bar == std::string::npos ? std::string::npos : bar - begin));
        if (bar == std::string::npos) {
            break;
        }
        begin = bar + 1;
    }
    const std::size_t at = static_cast<std::size_t>(index) * 2 + 1;
    // A negative index has already wrapped to a huge unsigned value, so the sign is tested on the
    // original. An entry that does not exist gives empty patterns.
    return index >= 0 && at < parts.size() ? parts[at] : std::string();
}

// The descriptors' common formats.
TRQFileFormatSet CommonFormats(const TRQExportParams& params, const TRQFileFormatManager& formats)
{
    return formats.GetCommonSavableFormats(params.ImageDescriptors);
}

}  // namespace

bool CheckExportFileName(const std::string& typed, const std::string& filter, int filterIndex, int allFilesFormatCode,
                         TRQCheckedExportFile& result, const TRQExportQuestion& ask)
{
    // Cleared first, so a refused name leaves an empty FileName and format code -1 instead of an
    // earlier result.
    result = TRQCheckedExportFile();
    const std::string name = TrimBlanks(typed);
    const std::size_t slash = name.find_last_of("/\\");
    const std::size_t dot = name.rfind('.');
    std::string stem = name, extension;
    // A dot counts only behind the last separator: "/a.b/scan" has no extension, while
    // "/a.b/scan.png" splits into "/a.b/scan" and ".png".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        stem = name.substr(0, dot);
        extension = name.substr(dot);
        // A lone trailing dot is no extension, so "scan." is treated like "scan".
        if (extension == ".") {
            extension.clear();
        }
    }
    // The base is the stem without its folder. It is empty for "/out/" and also for "/out/.png",
    // and both are refused as having no name.
    const std::string base = slash == std::string::npos ? stem : stem.substr(slash + 1);
    if (stem.empty() || base.empty()) {
        if (ask) {
            ask(Translate("Filename missing."), 0);
        }
        return false;
    }
    const std::string patterns = EntryPatterns(filter, filterIndex - 1);
    // The entry's first pattern supplies the default extension: "*.jpg;*.jpeg" is cut to "*.jpg"
    // and then to ".jpg".
    std::string first = patterns.substr(0, patterns.find(';'));
    if (!first.empty() && first[0] == '*') {
        first.erase(0, 1);
    }
    first = TrimBlanks(first);
    if (first == ".*") {
        result.FormatCode = allFilesFormatCode;
    } else if (extension.empty()) {
        extension = first;
    } else {
        bool listed = false;
        std::size_t begin = 0;
        // Goes through the patterns between semicolons. "scan.JPEG" matches the second of
        // "*.jpg;*.jpeg" and keeps its capitals; with empty patterns nothing matches, so a typed
        // extension is refused.
        while (begin <= patterns.size()) {
            const std::size_t semicolon = patterns.find(';', begin);
            const std::string pattern =
                TrimBlanks(patterns.substr(begin, semicolon == std::string::npos ? std::string::npos : semicolon - begin));
            listed = listed || SameTextNoCase(pattern, "*" + extension);
            if (semicolon == std::string::npos) {
                break;
            }
            begin = semicolon + 1;
        }
        if (!listed) {
            if (ask) {
                ask(Translate("Incorrect file extension."), 0);
            }
            return false;
        }
    }
    result.FileName = stem + extension;
    return true;
}

bool CheckExportDirectory(const std::string& fileName, const TRQExportQuestion& ask)
{
    const std::size_t slash = fileName.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : fileName.substr(0, slash);
    std::error_code error;
    // A name without a folder part, or a file directly under the root, needs no check. The
    // error_code overload reports a failed lookup as "not a directory" instead of throwing.
    if (folder.empty() || std::filesystem::is_directory(folder, error)) {
        return true;
    }
    if (!ask || !ask(FormatMessageTemplate(Translate("Directory %s doesn't exist. Do you want to create it?"), folder), 3)) {
        return false;
    }
    std::filesystem::create_directories(folder, error);
    if (error || !std::filesystem::is_directory(folder, error)) {
        // ask cannot be empty here, because the test above has already returned in that case.
        ask(Translate("Directory could not be created."), 1);
        return false;
    }
    return true;
}

bool ConfirmOverwrite(const std::string& fileName, const TRQExportQuestion& ask)
{
    struct stat info {};
    // lstat looks at the link itself, so a symbolic link whose target is gone still counts as an
    // existing file and is asked about.
    if (lstat(fileName.c_str(), &info) != 0) {
        return true;
    }
    return ask && ask(FormatMessageTemplate(Translate("File %s already exists. Do you want to overwrite?"), fileName), 3);
}

TRQExportDialogChoice GetExportDialogChoice(const TRQExportParams& params, const TRQFileFormatManager& formats)
{
    // The masks only remove codes from what the images have in common. If that is 0x243 (codes 0,
    // 1, 6 and 9), a full mouth series or an image stack keeps 0x001 and the default case keeps
    // 0x003.
    const TRQFileFormatSet dicom = Bit(0) | Bit(9);
    TRQExportDialogChoice choice;
    switch (params.Kind) {
    case rqekFullMouthSeries:
        choice.DialogKind = 1;
        choice.Formats = params.DicomExport ? dicom : CommonFormats(params, formats) & ~(Bit(1) | Bit(6) | Bit(9));
        break;
    case rqekTomography:
        choice.DialogKind = 2;
        // This kind offers code 6 alone, without asking which formats the descriptors share.
        choice.Formats = params.DicomExport ? dicom : Bit(6);
        break;
    case rqekImageStack:
        choice.DialogKind = 3;
        choice.Formats = params.DicomExport ? dicom : CommonFormats(params, formats) & ~(Bit(1) | Bit(6) | Bit(9));
        break;
    case rqekDicomSeries:
        choice.DialogKind = 4;
        choice.Formats = dicom;
        break;
    default:
        choice.DialogKind = 0;
        choice.Formats = params.DicomExport ? dicom : CommonFormats(params, formats) & ~(Bit(6) | Bit(9));
        break;
    }
    return choice;
}

std::uint8_t GetDicomCreateOptions(const TRQExportParams& params)
{
    std::uint8_t options = params.Anonymous ? 0x01 : 0x00;
    // The index matters only when there was a choice: anonymous with two types and index 0 gives
    // 0x05, but with a single type it gives 0x01. An index above 1 adds no bit.
    if (params.DicomExportTypes.size() > 1) {
        if (params.DicomExportTypeIndex == 0) {
            options |= 0x04;
        } else if (params.DicomExportTypeIndex == 1) {
            options |= 0x08;
        }
    }
    return options;
}

namespace {

std::string ThreeDigits(int value)
{
    char text[16];
    // Three digits are a minimum, not a limit: 7 becomes "007" and 1000 stays "1000".
    std::snprintf(text, sizeof text, "%03d", value);
    return text;
}

}  // namespace

std::vector<std::string> MakeDicomExportFileNames(const TRQExportParams& params, const std::vector<int>& objectCounts,
                                                  const std::string& defaultExtension)
{
    std::vector<std::string> names;
    if (params.Kind != rqekDicomSeries) {
        return names;
    }
    const std::string extension = params.Extension.empty() ? defaultExtension : params.Extension;
    // Nothing is put between the two parts, so Folder has to end with its separator.
    const std::string stem = params.Folder + params.FileName;
    const bool several = objectCounts.size() > 1;
    // With stem "/out/scan", extension ".dcm" and counts {1, 2}, the names are
    // "/out/scan_001.dcm", "/out/scan_002_001.dcm" and "/out/scan_002_002.dcm"; counts {1} give
    // just "/out/scan.dcm".
    for (std::size_t k = 0; k < objectCounts.size(); ++k) {
        const std::string image = several ? stem + "_" + ThreeDigits(static_cast<int>(k) + 1) : stem;
        // A count of zero still yields one name, so each image has at least one entry in the list.
        if (objectCounts[k] <= 1) {
            names.push_back(image + extension);
            continue;
        }
        for (int i = 1; i <= objectCounts[k]; ++i) {
            names.push_back(image + "_" + ThreeDigits(i) + extension);
        }
    }
    return names;
}
