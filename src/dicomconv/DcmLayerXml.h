#pragma once
// Reading and writing one data set layer ("dicom_data", "dicom_override_data",
// "dicom_original_data") of a record's root XML element.

#include <string>

#include "coretal/XmlTreeNode.h"

// The dicom_item of the root's first layer element; empty when the layer or
// its dicom_item is missing (or the root is null).
tXmlTreeNodePtr FindDicomLayerItem(const CXmlTreeNode* root, const char* layer);

// True with the layer's dicom_item as XML text; false with the empty data set
// text when the layer is missing.
bool ReadDicomLayer(const CXmlTreeNode* root, const char* layer, std::string& xml);

// Parses a non-empty text into the layer's dicom_item, adding the layer and
// its item when missing; the empty text drops the layer. Nothing for a null root.
void WriteDicomLayer(CXmlTreeNode* root, const char* layer, const std::string& xml);
