#pragma once
// The records of the files chosen in the tomography import dialog: every
// chosen file with the image type, series number, single flag and position
// that the export description in its image XML gives it.

#include <functional>
#include <string>
#include <vector>

#include "coretal/SafePtr.h"
#include "coretal/XmlTreeNode.h"
#include "exchange/FileManager.h"

// Reads the image XML of a file without its pixels; an empty pointer when
// the file cannot be read (the reader reports why).
using TRQImageXmlReader = std::function<tXmlTreeNodePtr(const std::string& path)>;

// The image XML a file carries; throws when the file is not a plain image
// file or its format cannot be read.
tXmlTreeNodePtr ReadImportFileXml(const std::string& path);

// The records of the chosen files (full paths), in the order the imports
// need: series by series in the order their first file was chosen, the
// files of one series by their position in it.
// - A file whose export description names its series takes that series'
//   modality as its type, the single-image flag and its position; files
//   naming the same series (by the GUID of the series copy, else by the
//   series' file list) share one series number.
// - A tomography import (kind 0) also keeps the series' places that the
//   export left without a file, as records without file name.
// - A file without description is a series of its own, typed by its image
//   modality.
// - A file whose XML cannot be read is left out; the reader has reported it.
TRQImportFileInfoVector MakeImportFileInfos(const std::vector<std::string>& paths, int importKind,
                                            const TRQImageXmlReader& readXml);
