#pragma once

// Capture orientation, anatomical directions, saved orientation and frames,
// burned-in items, centre-layer distance, image groups and volume size; and
// two node helpers used beyond the image XML.

#include "coretal/SafePtr.h"
#include "coretal/XmlTreeNode.h"
#include "metadata/ImageEnums.h"

#include <string>

bool GetCaptureOrientation(const CSafePtr<CXmlTreeNode>& xml, int& orientation);
void SetCaptureOrientation(const CSafePtr<CXmlTreeNode>& xml, int orientation);
bool GetSliceOrder(const CSafePtr<CXmlTreeNode>& xml, TRQAnatomicalDirection& direction);
bool GetPatientOrientationHorz(const CSafePtr<CXmlTreeNode>& xml, TRQAnatomicalDirection& direction);
bool GetPatientOrientationVert(const CSafePtr<CXmlTreeNode>& xml, TRQAnatomicalDirection& direction);
void SetSliceOrder(const CSafePtr<CXmlTreeNode>& xml, TRQAnatomicalDirection direction);
void SetPatientOrientationHorz(const CSafePtr<CXmlTreeNode>& xml, TRQAnatomicalDirection direction);
void SetPatientOrientationVert(const CSafePtr<CXmlTreeNode>& xml, TRQAnatomicalDirection direction);
void RemoveSavedOrientationAndFrames(const CSafePtr<CXmlTreeNode>& xml, bool removeOrientation,
                                     bool removeFrameCount);

bool GetBurnedItems(const CSafePtr<CXmlTreeNode>& xml, TRQBurnedItems& items);
void SetBurnedItems(const CSafePtr<CXmlTreeNode>& xml, TRQBurnedItems items);

std::string GetCenterLayerDistanceText(const CSafePtr<CXmlTreeNode>& xml);
bool GetCenterLayerDistanceDisplay(const CSafePtr<CXmlTreeNode>& xml, std::string& text);
// "+" or "-" and the number cut to one decimal; the text unchanged when it is no number.
bool FormatSignedOneDecimal(const std::string& text, std::string& result);

bool GetImageGroup(const CSafePtr<CXmlTreeNode>& xml, std::string& guid, int& index, int& count);
void SetImageGroup(const CSafePtr<CXmlTreeNode>& xml, const std::string& guid, int index, int count);
void RemoveGroupGuid(const CSafePtr<CXmlTreeNode>& xml);
void ClearImageGroup(const CSafePtr<CXmlTreeNode>& xml);
bool IsGroupedPanorama(const CSafePtr<CXmlTreeNode>& xml);

bool GetVolumeSize(const CSafePtr<CXmlTreeNode>& xml, int& width, int& height, int& depth);
void SetVolumeSize(const CSafePtr<CXmlTreeNode>& xml, int width, int height, int depth);

// Writes the integer as the node's text; returns it.
int SetNodeIntValue(CXmlTreeNode* node, int value);
// The index-th child (element and attribute children together); empty when none.
CSafePtr<CXmlTreeNode> GetChildNodeAt(const CXmlTreeNode& parent, unsigned index);
