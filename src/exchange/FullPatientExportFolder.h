#pragma once
// What a full-patient export folder holds: the records of the exported series
// and full-mouth series with the names of their files, the exported
// full-mouth-series element, the group GUIDs renewed per export, the
// Autorun.inf text and the program's support files.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "coretal/SafePtr.h"
#include "coretal/XmlTreeNode.h"
#include "metadata/ImageEnums.h"

class CFMSeries;
class CImage;
class CImageSeries;

// One exported series.
struct TRQFullPatientExportSeriesInfo {
    CSafePtr<CImageSeries> Series;
    // To be written; false when its preparation failed.
    bool Exportable = false;
    // Every picture of the series was written.
    bool Exported = false;
    std::string SeriesGuid;
    TRQImageType Kind = rqitUnknown;
    bool SingleImage = true;
    // Linked tomography studies.
    std::vector<std::string> VTStudyGuids;
    CSafePtr<CImage> ScoutImage;
    CSafePtr<CImage> PreviewImage;
    // One name per image position; empty for a position without file.
    std::vector<std::string> FileNames;
    std::string ThumbFileName;
    std::string ScoutFileName;
    // Positions of the full-mouth-series records whose slots hold the
    // series, once per slot.
    std::vector<int> FmsIndexes;
};
using TRQFullPatientExportSeriesInfoVector = std::vector<TRQFullPatientExportSeriesInfo>;

// One exported full-mouth series.
struct TRQFullPatientExportFMSInfo {
    CSafePtr<CFMSeries> Fms;
    // The exported "full_mouth_series" element.
    CSafePtr<CXmlTreeNode> ExportXml;
    bool Prepared = false;
    CSafePtr<CImage> TemplateImage;
    std::string ThumbFileName;
    bool ThumbSaved = false;
};
using TRQFullPatientExportFMSInfoVector = std::vector<TRQFullPatientExportFMSInfo>;

// An ordinal or position with at least two digits ("01", "99", "100").
std::string FormatExportOrdinal(int value);

// The exported "full_mouth_series" element made of a full-mouth-series XML:
// the new GUID, date and time, and a copy of the template whose slots name
// the first file of the series they hold (empty when the export has no
// record with files for it). The slot count read from the XML is capped by
// the template's slot elements. For every slot whose series has a record with
// files, fmsIndex is appended to that record's FmsIndexes.
CSafePtr<CXmlTreeNode> BuildExportedFullMouthSeries(const CSafePtr<CXmlTreeNode>& fmsXml, const std::string& newGuid,
                                                    TRQFullPatientExportSeriesInfoVector& series, int fmsIndex);

// Old group GUIDs (without letter case) to the new ones of one export.
class TRQGroupGuidTable {
public:
    // The new GUID of an old one, made by makeGuid the first time it is asked.
    std::string Map(const std::string& oldGuid, const std::function<std::string()>& makeGuid);
    std::size_t Size() const { return Table.size(); }

private:
    std::map<std::string, std::string> Table;  // lower-case old text -> new text
};

// A small INI text editor: keeps every section, key, comment and line it
// does not change; section and key names compare without letter case.
class TRQIniText {
public:
    explicit TRQIniText(const std::string& text = std::string());
    // The value of a key; empty when missing.
    std::string GetValue(const std::string& section, const std::string& key) const;
    // Replaces the key's value, appending the key (and the section) when
    // missing. Values are written as given; a line break in them is dropped.
    void SetValue(const std::string& section, const std::string& key, const std::string& value);
    std::string GetText() const;

private:
    int FindSection(const std::string& section) const;
    std::vector<std::string> Lines;
};

// Autorun.inf: the existing text with the four "autorun" keys replaced.
std::string MakeAutorunText(const std::string& existing, const std::string& exeName, const std::string& editionName);

// One file copied from the program's installation into the export folder.
struct TRQExportSupportFile {
    std::string Source;      // full path
    std::string TargetName;  // file name in the export folder
    bool Optional = false;   // left out without failure when the source is missing
};

// The support files of a program whose executable is exeFile (its real
// path): the executable, "Translations.mld" of the program folder (the
// executable's folder when empty), the Filtrix library (filtrixPath, where
// the running program loaded it from) and the help file when the
// installation has one.
std::vector<TRQExportSupportFile> GetExportSupportFiles(const std::string& exeFile, const std::string& filtrixPath,
                                                         const std::string& helpFileName,
                                                         const std::string& programFolder = std::string());

// The real path of the running executable (/proc/self/exe); empty when it
// cannot be read.
std::string GetRunningExecutablePath();
// The path of a shared library the process has loaded whose file name is
// fileName (from /proc/self/maps); empty when none is loaded.
std::string FindLoadedLibraryPath(const std::string& fileName);

// Copies a file through a temporary file in the target's folder, keeping the
// source's permission bits (so the copied program stays executable); throws
// on failure and leaves no partial target.
void CopyFileAtomically(const std::string& source, const std::string& target);
