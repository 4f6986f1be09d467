/*
 * Registers the DICOM handlers with the image format table and remembers the index, so that
 * repeated calls return it.
 */
#include "image/ImageFormatContainer.h"
#include "image/dicom/DicomProbe.h"
#include "image/dicom/ImageDcm.h"

namespace {
int dicomFormatIndex = -1;
}

bool ProbeDicomFormat(const char* fileName) { return ProbeDicomFile(fileName, false); }

int RegisterDicomFormat(bool canSave, bool canLoad)
{
    // Once an index is held, canSave and canLoad of later calls change nothing.
    if (dicomFormatIndex != -1)
        return dicomFormatIndex;
    EnsureDicomDecoders();
    dicomFormatIndex = RegisterImageFormat("dcm", "DICOM Image File Format", canSave ? SaveDicomImage : nullptr,
                                           canLoad ? LoadDicomImage : nullptr, CanSaveDicomImage, ProbeDicomFormat,
                                           LoadDicomInfo, nullptr);
    return dicomFormatIndex;
}
