#pragma once
// Exporting the layers of an image stack: the file name of a layer, the exported_images index of an export, and the
// export loop, with the rules in which the stack window and the image
// dialog differ passed as a parameter.

#include "coretal/SafePtr.h"
#include "coretal/XmlTreeNode.h"
#include "database/ExportParams.h"
#include "settings/FileFormatManager.h"
#include "settings/RQError.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "database/Patient.h"
#include "database/Study.h"
#include "image/Image.h"
#include "image/ImageSeries.h"

// One layer of a stack export.
struct TRQStackExportLayer {
    CSafePtr<CStudy> Study;
    CSafePtr<CImageSeries> Series;
    CSafePtr<CImage> Image;
};

// Where the two stack exports differ.
struct TRQStackExportRules {
    bool DicomAlways = false;          // DICOM: as the caller passes it (false) or always (true)
    bool OneFilePerImageFixed = false;  // the dialog may not change OneFilePerImage
    bool ActiveLayerNameList = true;   // names without OneFilePerImage: the active layer's (true) or none
    bool StopAtFirstFailure = true;    // stop at the first failed layer (true) or try every layer
    bool NewGroupPerProcessedLayer = true;  // each processed layer gets a group identifier of its own
};

// The layer's signed centre-layer distance as it goes into a file name: only
// the characters "+-0123456789.," of the image's distance text are kept, and
// "+" is put in front unless the number is negative ("+" alone without a
// distance).
std::string StackLayerDistanceText(const CSafePtr<CImage>& image);

// Folder + FileName (+ "_" + distance with OneFilePerImage) + Extension. The base
// name and extension are taken as file name parts: separators and ".." parts
// are dropped, so that no name lies outside Folder.
std::string StackLayerFileName(const TRQExportParams& params, const CSafePtr<CImage>& layerImage);

// The exported_images index of an export: export_type "image_stack"; one
// "current_series" (the layer whose series GUID equals currentSeriesGuid,
// without letter case) or "series" element per exported layer, each with its
// modality and one file (index "0", the file part of its name).
void BuildStackExportIndex(const TRQExportParams& params, const std::vector<TRQStackExportLayer>& layers,
                           int activeIndex, const std::string& currentSeriesGuid, CXmlTreeNode& index);

// Done / total in per cent, halves away from zero; 0 while the total is 0 or
// less; clamped to 0..100.
int ExportProgressPercent(int done, int total);

// The export of two or more layers, after the dialog.
class TRQStackExporter {
public:
    TRQStackExportRules Rules;
    // Copy of a layer's image: processed or raw, with the group written in.
    std::function<bool(int layer, bool processed, CSafePtr<CImage>& image)> GetLayerImage;
    // Writes one file: (file name, parameters, study, series, image) -> success.
    std::function<bool(const std::string& fileName, const TRQExportParams&, const TRQStackExportLayer&,
                       const CSafePtr<CImage>& image)>
        ExportImages;
    // A new group identifier (processed layers).
    std::function<void()> NewGroupGuid;
    // Removes DICOM and temporary data from a raw copy's XML.
    std::function<void(const CSafePtr<CXmlTreeNode>& xml)> CleanRawImageXml;
    // Exports the chosen layers (all with OneFilePerImage, else the active one);
    // true when every one of them was written. A failed layer is not reported
    // here: the copy and the writer report their own errors.
    bool Export(const TRQExportParams& params, const std::vector<TRQStackExportLayer>& layers, int activeIndex,
                bool processed);

    // The file names of an export (the OnGetFileNames callback).
    void GetFileNames(const TRQExportParams& params, const std::vector<TRQStackExportLayer>& layers,
                      int activeIndex, std::vector<std::string>& names) const;
};
