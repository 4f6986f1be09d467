#pragma once
// dicom_data XML back into a DICOM file object: the walk over a dicom_item,
// the element builder that fills the containers on two stacks (file meta
// information and data set), and the pixel data writer that puts an image's
// frames into the Pixel Data element.

#include <cstdint>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcstack.h>
#include <dcmtk/dcmdata/dctagkey.h>

#include "coretal/SafePtr.h"
#include "coretal/XmlTreeNode.h"

class CImage;
class DcmElement;

// Converts the dicom_item into a file object. Top level (either stack empty):
// makes the file object and both stacks and hands them out; with an image, the
// pixel data and the image-pixel tags of item come from the image. Nested
// calls pass both stacks. True when every element was added and the nesting
// balanced. item is changed: missing tag attributes are added empty, and the
// image step rewrites the image-pixel tags.
bool DicomXmlToDataset(CSafePtr<CXmlTreeNode> item, CSafePtr<DcmFileFormat>* file,
                       CSafePtr<DcmStack>* metaStackOut, CSafePtr<DcmStack>* dataStackOut, CImage* image,
                       CSafePtr<DcmStack> metaStack, CSafePtr<DcmStack> dataStack);

// Makes one element (or opens or closes an item or sequence) on the stack.
// vr kDicomVrUnknown takes the data dictionary's VR. With an image the new
// element is filled with the image's frames.
OFCondition AddDicomElementToStack(DcmStack* stack, DcmTagKey tag, std::uint8_t vr, const char* value,
                                   CImage* image, bool makeSigned);

bool AddDicomTag(std::uint16_t group, std::uint16_t element, const char* value, std::uint8_t vr,
                 DcmStack* metaStack, DcmStack* dataStack);
bool AddDicomTagWithoutValue(std::uint16_t group, std::uint16_t element, std::uint8_t vr, DcmStack* metaStack,
                             DcmStack* dataStack);
bool BeginDicomItem(std::uint8_t vr, DcmStack* metaStack, DcmStack* dataStack);
bool EndDicomItem(std::uint8_t vr, DcmStack* metaStack, DcmStack* dataStack);
bool EndDicomSequence(std::uint8_t vr, DcmStack* metaStack, DcmStack* dataStack);

// Turns unsigned samples into two's-complement signed ones by subtracting half
// the range of the given bits (1 << (bits - 1)), in the sample width's
// wrap-around arithmetic. bytesPerSample 1 or 2; anything else does nothing.
void MakePixelDataSigned(DcmElement* element, std::uint8_t bytesPerSample, std::uint32_t count, unsigned bits);

// Inverts samples within the given bits ((2^bits - 1) - value): the image holds
// MONOCHROME1 pixels as they are shown, the file as they are stored.
void InvertPixelData(DcmElement* element, std::uint8_t bytesPerSample, std::uint32_t count, unsigned bits);
