#pragma once
// DICOM Part 10 image files: the load, header load and save functions of the
// DICOM entry of the image-format table, and its registration.

#include <memory>
#include <string>

#include "coretal/SafePtr.h"
#include "image/Image.h"

class DcmDataset;

// Registers the DICOM format once (and the decoders of compressed transfer
// syntaxes); later calls return the first index.
int RegisterDicomFormat(bool canSave, bool canLoad);

// The probe of the format table: a DICOM Part 10 file, no media-profile check.
bool ProbeDicomFormat(const char* fileName);

// Loads a DICOM file as a grey or colour image whose XML carries the data set
// as dicom_data and, when the file holds one, the image XML of an earlier save.
CSafePtr<CImage> LoadDicomImage(const char* fileName);
CSafePtr<CImage> ReadDicomImage(const char* fileName, bool pagingRequested, std::string swapFolderName);

// A DICOM file's meta information and data set, read once (long values, the
// pixels among them, left in the file): looked at by the caller, then loaded
// as an image without reading the header again.
class TDicomFileHeader;
using tDicomFileHeaderPtr = std::shared_ptr<TDicomFileHeader>;
// The header of a file that the image load reads as DICOM (a Part 10 file,
// or a bare data set with its identity); null for any other file.
tDicomFileHeaderPtr ReadDicomFileHeader(const std::string& path);
// Its data set; null for a null header and once its image was loaded.
DcmDataset* GetDicomHeaderDataset(const tDicomFileHeaderPtr& header);
// The image of the header's file, as ReadDicomImage loads the file. The load
// takes the header's data set (changing and then freeing it); a header
// already loaded is read again from its file. Null for a null header.
CSafePtr<CImage> ReadDicomImage(const tDicomFileHeaderPtr& header, bool pagingRequested, std::string swapFolderName);

// The image XML text of a DICOM file, read without decoding pixels.
std::string LoadDicomInfo(const char* fileName);

// What a DICOM file holds besides its header: whether its data set has pixel
// data (structured reports, plans, waveforms, presentation states and key
// object notes have none) and whether it is a DICOMDIR.
struct sDicomFileContent {
    bool pixelData = false;
    bool directory = false;
    // The pixel data's compression when no decoder here reads it (its name
    // and UID, as the load's refusal names them); empty otherwise.
    std::string undecodable;
    // Why an object of an image class without pixel data shows nothing (a
    // file cut short before them), as its load says it; empty otherwise.
    std::string cutShort;
    // The refusal of pixel data whose form the load does not show (a
    // template naming the file as %1%, the load's own); empty otherwise.
    std::string refusal;
};
// LoadDicomInfo that also tells what the file holds.
std::string LoadDicomInfo(const char* fileName, sDicomFileContent& content);
// What the folder scan reads of a DICOM file: the image XML that parsing
// LoadDicomInfo's text gives, except that the data set's item in its
// dicom_data holds no top-level element of a private group other than the
// program's own (0x000D), nor the Per-frame Functional Groups Sequence
// (5200,9230) of an enhanced image. Throws where LoadDicomInfo throws; null where its
// text would not parse.
tXmlTreeNodePtr LoadDicomScanXml(const char* fileName, sDicomFileContent& content);

// Saves an image whose XML carries dicom_data as a DICOM Part 10 file in
// explicit VR little endian; the image XML travels in the program's private
// element. params is not used.
void SaveDicomImage(const char* fileName, CImage* image, const char* params);
