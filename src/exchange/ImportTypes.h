#pragma once
// What the importers share: the status records of the file manager's
// tomography, image-stack and full-mouth-series imports, the text forms of
// the quick-import criteria, the safe opening of import files, and the
// assembly of one CBCT volume from CT slice files.

#include <cstdint>
#include <string>
#include <vector>

#include "coretal/SafePtr.h"
#include "coretal/XmlTreeNode.h"
#include "dicomdir/DcmDirDialog.h"
#include "image/Image.h"
#include "metadata/ImageEnums.h"
#include "options/OptionsTypes.h"

class TDcmXmlInfo;

// Summary of a tomography series import.
struct TVTImportStatus {
    int PanImported = 0;
    int ProjImported = 0;
    int RecoImported = 0;
    int PanFailed = 0;
    int ProjFailed = 0;
    int RecoFailed = 0;
    std::vector<std::string> NotOpenedFiles;

    void CountImported(TRQImageType type);
    void CountFailed(TRQImageType type);
    bool NoneFailed() const { return PanFailed == 0 && ProjFailed == 0 && RecoFailed == 0; }
    bool AnyImported() const { return PanImported > 0 || ProjImported > 0 || RecoImported > 0; }
};

struct TImageStackImportStatus {
    int ImportedCount = 0;
    int FailedCount = 0;
    std::vector<std::string> NotOpenedFiles;
};

struct TFMSImportStatus {
    int ImportedCount = 0;
    int FailedCount = 0;
    bool FMSNotCreated = false;
    std::vector<std::string> NotOpenedFiles;
};

// Criteria text forms of the settings ("second"/"minute"/"hour", "kB"/"MB",
// "never"/"after_import"); reading ignores letter case and gives the first
// value for an unknown text, writing gives "" for an unknown value.
std::string QuickImportTimeUnitToText(int unit);
int TextToQuickImportTimeUnit(const std::string& text);
std::string QuickImportSizeUnitToText(int unit);
int TextToQuickImportSizeUnit(const std::string& text);
std::string QuickImportAutoDeleteToText(int rule);
TRQQuickImportAutoDeleteType TextToQuickImportAutoDelete(const std::string& text);

// ---- Safe file access of every import ----
// True only for a path that names a regular file itself (lstat: no link,
// FIFO, socket or device).
bool IsPlainRegularFile(const std::string& path);
// True when the path, with its links resolved, lies inside the folder (also
// resolved).
bool IsPathWithinFolder(const std::string& path, const std::string& folder);
// Loads an image file through the image-format container (probing the
// content allowed) after the plain-file check; throws what the loader
// throws, and eExcptAny for a path that is not a plain file.
CSafePtr<CImage> LoadImportImage(const std::string& path);
// The same without exceptions: an empty pointer on any failure.
CSafePtr<CImage> TryLoadImportImage(const std::string& path);

// ---- CT volume ----
// Volume order: ascending instance number (use with std::stable_sort).
bool CompareSliceInstance(const TCBCTImportInfo& first, const TCBCTImportInfo& second);
// "X:512/Y:512Res:12Z:2Type:1Orient:0".
std::string DescribeImageFormat(const CSafePtr<CImage>& image);
// The largest volume (bytes over all frames) AssembleCBCTVolume allocates.
inline constexpr std::uint64_t kMaxVolumeBytes = 16ull * 1024 * 1024 * 1024;
// Builds one CBCT volume of the slices in order (see the file for the rules);
// true when every slice went in. seriesXml is the series XML of the first
// slice's export description, firstSliceDicom its DICOM data.
bool AssembleCBCTVolume(const TCBCTImportInfoVector& slices, CSafePtr<CImage>& volume,
                        CSafePtr<CXmlTreeNode>& seriesXml, CSafePtr<TDcmXmlInfo>& firstSliceDicom,
                        std::string& errorText);
