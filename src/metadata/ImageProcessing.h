#pragma once

// The image element (image_processing/image_element): copying the grey-level
// parameters between images, the pseudo-colour window writer, the automatic
// operation filter test and the reset of processing settings.

#include "coretal/SafePtr.h"
#include "coretal/XmlTreeNode.h"
#include "metadata/ImageEnums.h"

#include <cstdint>

void CopyImageProcessingParameters(const CSafePtr<CXmlTreeNode>& source, const CSafePtr<CXmlTreeNode>& target);
void SetImagePseudoColorWindow(const CSafePtr<CXmlTreeNode>& xml, int width, int offset, bool onlyExisting);

enum TProcessingKeepItem : unsigned char
{
    pkOverlays = 0,
    pkRois = 1,
    pkFilters = 2,
    pkPseudoColors = 3,
    pkColorMap = 4,
    pkOrientation = 5,
};
using TProcessingKeepSet = Set<TProcessingKeepItem, 0, 7>;

// Rebuilds the image element from the kept keys alone and removes overlay
// graphics, ROIs and filters that the set does not keep.
void ResetImageProcessing(const CSafePtr<CXmlTreeNode>& xml, TProcessingKeepSet keep);
