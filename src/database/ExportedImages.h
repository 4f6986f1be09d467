#pragma once
// The export description ("exported_images") that exporters write into the
// image XML of every exported file and that the folder scan reads back: the
// export type, the file's own series with its file list and record copies, the
// other series of the export and the exported full-mouth series.

#include <string>
#include <vector>

#include "coretal/SafePtr.h"
#include "coretal/XmlTreeNode.h"

class CPatient;

using TRQExportType = unsigned char;
enum : TRQExportType {
    rqetNone = 0,
    rqetSingle = 1,
    rqetFMS = 2,
    rqetVT = 3,
    rqetImageStack = 4,
    rqetPatient = 5,
};

// The descendant named by a path of child names separated by "/" (the first
// child of each name); empty when any step is missing.
tXmlTreeNodePtr GetChildPath(const tXmlTreeNodePtr& node, const std::string& path);

// Readers.
void DeleteExportedImagesXml(const tXmlTreeNodePtr& node);
bool GetExportType(const tXmlTreeNodePtr& node, TRQExportType& type);
bool GetExportedCurrentSeries(const tXmlTreeNodePtr& node, tXmlTreeNodePtr& result);
bool GetExportedFullMouthSeries(const tXmlTreeNodePtr& node, tXmlTreeNodePtr& result);
bool GetExportedStudy(const tXmlTreeNodePtr& node, tXmlTreeNodePtr& result);
bool GetExportedPatient(const tXmlTreeNodePtr& node, tXmlTreeNodePtr& result);
bool GetExportedSliceScoutFile(const tXmlTreeNodePtr& node, std::string& result);
// The file names of an entry ("current_series" or "series"): file index="0",
// "1", ... up to the first index that is missing.
std::vector<std::string> GetExportedEntryFiles(const CXmlTreeNode& entry, bool firstOnly);

// Writers.
void SetExportedCurrentSeries(const tXmlTreeNodePtr& image, const tXmlTreeNodePtr& series);
// The "exported_images" element of the image XML, made when missing.
tXmlTreeNodePtr GetOrAddExportedImages(const tXmlTreeNodePtr& image);
void SetExportTypeText(const tXmlTreeNodePtr& image, const std::string& text);
// Appends a "current_series" (current true) or "series" entry with its
// modality, optional single_image flag (-1: not written) and file elements.
tXmlTreeNodePtr AddExportedEntry(const tXmlTreeNodePtr& image, bool current, const std::string& modality,
                                 int singleImage, const std::vector<std::string>& files);
// Appends a copy of the record XML text as a child element of the entry.
void AddExportedRecordCopy(const tXmlTreeNodePtr& entry, const std::string& recordXml);
// Appends a child element with a text (thumb_file, vt_study_guid ...).
void AddExportedText(const tXmlTreeNodePtr& parent, const std::string& name, const std::string& text);

// The patient's name made safe for file names (last, first and middle
// initials joined by "_", no separators, wildcards or dots), cut to at most
// kMaxFileNamePrefixBytes bytes on a character boundary, followed by "_";
// "_" alone for a patient without names, empty without a patient.
constexpr std::size_t kMaxFileNamePrefixBytes = 100;
std::string MakePatientFileNamePrefix(const CSafePtr<CPatient>& patient);

// Export file base name: prefix (patient name made safe, or nothing when
// anonymous), date ddmmyyyy, "_", time hhnnss.
std::string MakeExportFileName(const CSafePtr<CPatient>& patient, const tXmlTreeNodePtr& node, bool anonymous);
