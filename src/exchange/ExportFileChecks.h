#pragma once
// The checks of an export target chosen in the export file dialog (name and
// extension against the chosen filter entry, folder, overwrite), the dialog
// kind and format set of an export request, and the DICOM creation options
// of a request.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "database/ExportParams.h"
#include "settings/FileFormatManager.h"

// The checked name and the format code to save with (-1: by the extension).
struct TRQCheckedExportFile {
    std::string FileName;
    int FormatCode = -1;
};

// Questions and messages to the user: (translated text, type 0 warning /
// 1 error / 3 confirmation, with Yes and No) -> true for Yes or OK.
using TRQExportQuestion = std::function<bool(const std::string& text, int type)>;

// The typed name against filter entry filterIndex (from 1) of a dialog
// filter ("name (patterns)|patterns|..."): a name without extension gets the
// entry's; under the all-files entry (".*") the name stays as typed and the
// format is allFilesFormatCode; an extension the entry does not list is
// refused. Extensions compare without letter case and stay as typed. False
// with the message shown ("Filename missing." / "Incorrect file extension.").
bool CheckExportFileName(const std::string& typed, const std::string& filter, int filterIndex, int allFilesFormatCode,
                         TRQCheckedExportFile& result, const TRQExportQuestion& ask);

// A missing folder of the file is created after the user agreed; false when
// declined or when it could not be made.
bool CheckExportDirectory(const std::string& fileName, const TRQExportQuestion& ask);
// An existing file is replaced only after the user agreed.
bool ConfirmOverwrite(const std::string& fileName, const TRQExportQuestion& ask);

// The dialog kind and the format codes offered for a request (before they are
// restricted to the available ones).
struct TRQExportDialogChoice {
    int DialogKind = 0;
    TRQFileFormatSet Formats = 0;
};
TRQExportDialogChoice GetExportDialogChoice(const TRQExportParams& params, const TRQFileFormatManager& formats);

// The DICOM creation options of a request: bit 0 anonymous; with more than
// one export type offered, bit 2 for the first and bit 3 for the second.
std::uint8_t GetDicomCreateOptions(const TRQExportParams& params);

// The file names of a DICOM series export (Kind 6; empty for any other), in
// writing order: Folder + FileName (+ "_" + image number when there are
// several images) (+ "_" + object number when an image makes several DICOM
// objects) + Extension, numbers with at least three digits. objectCounts
// holds the number of DICOM objects of each image; an empty Extension takes
// defaultExtension.
std::vector<std::string> MakeDicomExportFileNames(const TRQExportParams& params, const std::vector<int>& objectCounts,
                                                  const std::string& defaultExtension);
