#pragma once
// Writes a DICOMDIR for DICOM files that already lie in one folder tree:
// every readable file is filed under a PATIENT, STUDY and SERIES record and
// one leaf record chosen by its SOP class, missing identifiers are invented,
// and the tree is written once in explicit VR little endian.
//
// Source files are named by absolute paths; the referenced file IDs are
// their paths relative to the DICOMDIR's folder. The process's current
// directory is never changed. An existing DICOMDIR is replaced (its records
// are never merged) and the new one is written exactly once; a run that
// writes none leaves the old one as it was.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

class DcmDirectoryRecord;
class DcmItem;
class DcmSequenceOfItems;

// The counters of invented patient and study IDs. Process-wide by default
// (starting at 0, never reset); tests and callers may pass their own.
struct TDcmDirIdCounters {
    std::atomic<unsigned long> Patient{0};
    std::atomic<unsigned long> Study{0};
};
TDcmDirIdCounters& DefaultDcmDirIdCounters();

// Called for each listed file before it is filed (index from 0 of count).
// Answer false to cancel: no DICOMDIR is written, a DICOMDIR that was there
// is kept as it was, and CreateDicomDirFile answers false with the reason in
// errorText.
using TDcmDirWriteProgress = std::function<bool(const std::string& fileName, std::size_t index, std::size_t count)>;

// The file-set ID of every DICOMDIR written.
inline constexpr const char* kDcmDirFileSetId = "OSTREL_DICOMDIR";

// Writes the DICOMDIR of the files (absolute paths, one per line). Messages
// are appended to errorText, one line per file that could not be filed
// (unreadable, outside the folder, or named other than a file ID allows);
// a DICOMDIR that cannot be written replaces them with one line. When files
// were listed and every one of them was refused, no DICOMDIR is written and
// a last line says so. True when the DICOMDIR was written.
bool CreateDicomDirFile(const std::string& dicomDirFileName, const std::string& fileListText, std::string& errorText,
                        const TDcmDirWriteProgress& progress = nullptr,
                        TDcmDirIdCounters& counters = DefaultDcmDirIdCounters());

// ---- Parts of the writer, open for tests ----

// The prefix cut to 10 characters and the number as six decimal digits.
std::string MakeDefaultId(const std::string& prefix, unsigned long number);
// The first non-empty of Series, Acquisition and Content Date, else today.
std::string AlternativeStudyDate(DcmItem* dataset);
std::string AlternativeStudyTime(DcmItem* dataset);
// Fills missing patient IDs, study IDs, series numbers and leaf numbers in
// tree order (the record's elements only; the files stay as they are).
void InventMissingAttributes(DcmDirectoryRecord& root, TDcmDirIdCounters& counters);
// The DICOM file ID of a path relative to the DICOMDIR folder ("/" becomes
// "\"); empty when the path leaves the folder or is absolute.
std::string RelativePathToFileId(const std::string& relativePath);
// True when the file ID names its file as it is: one to eight components
// separated by "\", each of one to eight characters A-Z, 0-9 and _. Any
// other name would be changed by the writer and reference a file that does
// not exist, so such files are refused.
bool IsValidDicomFileId(const std::string& fileId);
