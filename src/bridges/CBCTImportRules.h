#pragma once
// The CT volume that the outside 3D program hands over as a folder of DICOM
// slice files: the header of every "*.dcm" file of the folder (not its
// sub-folders) is read for four attributes, the records are put in instance
// order and checked to form one complete CT series, and the volume is then
// built by the import's shared assembly, which loads each slice once, from
// the header already read.

#include "coretal/SafePtr.h"
#include "coretal/XmlTreeNode.h"
#include "dicomdir/DcmDirTree.h"  // kCTImageStorageUid
#include "exchange/ImportTypes.h"

#include <string>

class CImage;
class TDcmXmlInfo;

// The slice records of the folder in listing order. False with the message
// and its details when the folder has too few slices or one cannot be read.
bool CollectCBCTSlices(const std::string& folder, TCBCTImportInfoVector& slices, std::string& message,
                       std::string& details);
// Sorts the records (stable, by instance number), checks them and sets every
// record's ImagesInAcquisition to the expected slice count. False with the
// message of the first failing check.
bool CheckCBCTSlices(TCBCTImportInfoVector& slices, std::string& message);

struct TCBCTImportResult {
    TCBCTImportInfoVector Slices;
    CSafePtr<CImage> Volume;
    CSafePtr<CXmlTreeNode> SeriesXml;
    CSafePtr<TDcmXmlInfo> DicomData;
    std::string Message;  // the failure's message, empty on success
    std::string Details;
};
// Collects, checks and builds; true with the volume.
bool ImportCBCTFolder(const std::string& folder, TCBCTImportResult& result);
