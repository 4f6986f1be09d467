#pragma once
// The records of a full-mouth series export: one file per slot image, named
// base name + "_" + NN + extension (NN from 01, at least two digits); each
// file's exported_images index lists every file, marks its own series as the
// current one and carries a copy of the series' template whose slots name the
// files that hold their images.

#include <string>
#include <vector>

#include "coretal/XmlTreeNode.h"
#include "documents/StackExport.h"
#include "metadata/ImageEnums.h"

struct TRQFMSExportItem {
    std::string SeriesGuid;
    TRQImageType ImageType = rqitUnknown;
};
using TRQFMSExportItemVector = std::vector<TRQFMSExportItem>;

// A base name or extension as a file name part: separators, ".." and control
// characters removed, so that no name leaves the export folder.
std::string SafeExportNamePart(const std::string& text);
// "base_NN.ext" of item number (from 1), without the folder.
std::string FMSExportFileName(const TRQExportParams& params, int number);
// The names an export writes, with the folder: kind 2 one per item, kind 1
// one name without number, any other kind none.
std::vector<std::string> ListFMSExportFileNames(const TRQExportParams& params, const TRQFMSExportItemVector& items);

// The exported_images element (export_type "fms") for the export of the
// current series.
void BuildFMSExportedImagesXml(const TRQExportParams& params, const TRQFMSExportItemVector& items,
                               const std::string& currentSeriesGuid, CXmlTreeNode& index);
// The template copy: date, time and the template of the series XML, each
// slot whose series is exported naming its file instead. False (node left
// empty) without a series XML.
bool BuildFMSExportTemplateXml(const TRQExportParams& params, const TRQFMSExportItemVector& items,
                               const tXmlTreeNodePtr& seriesXml, CXmlTreeNode& copy);
