#pragma once
// DICOM Part 10 image files: the load, header load and save functions of the
// DICOM entry of the image-format table, and its registration.

#include <string>

#include "coretal/SafePtr.h"
#include "image/Image.h"

// Registers the DICOM format once (and the decoders of compressed transfer
// syntaxes); later calls return the first index.
int RegisterDicomFormat(bool canSave, bool canLoad);

// The probe of the format table: a DICOM Part 10 file, no media-profile check.
bool ProbeDicomFormat(const char* fileName);

// Loads a DICOM file as a grey or colour image whose XML carries the data set
// as dicom_data and, when the file holds one, the image XML of an earlier save.
CSafePtr<CImage> LoadDicomImage(const char* fileName);
CSafePtr<CImage> ReadDicomImage(const char* fileName, bool pagingRequested, std::string swapFolderName);

// The image XML text of a DICOM file, read without decoding pixels.
std::string LoadDicomInfo(const char* fileName);

// What a DICOM file holds besides its header: whether its data set has pixel
// data (structured reports, plans, waveforms, presentation states and key
// object notes have none) and whether it is a DICOMDIR.
struct sDicomFileContent {
    bool pixelData = false;
    bool directory = false;
};
// LoadDicomInfo that also tells what the file holds.
std::string LoadDicomInfo(const char* fileName, sDicomFileContent& content);

// Saves an image whose XML carries dicom_data as a DICOM Part 10 file in
// explicit VR little endian; the image XML travels in the program's private
// element. params is not used.
void SaveDicomImage(const char* fileName, CImage* image, const char* params);
