#pragma once

// The temporary data ("temp_data") of series, full-mouth series and images:
// the running state of a record, stripped before the record leaves the program.

#include "coretal/SafePtr.h"
#include "coretal/XmlTreeNode.h"
#include "metadata/ImageEnums.h"

#include <vector>

bool IsSeriesReadOnly(const CSafePtr<CXmlTreeNode>& xml);
void SetSeriesReadOnly(const CSafePtr<CXmlTreeNode>& xml, bool readOnly);
TRQCaptureSource GetSeriesReceivedFrom(const CSafePtr<CXmlTreeNode>& xml);
void SetSeriesReceivedFrom(const CSafePtr<CXmlTreeNode>& xml, TRQCaptureSource source);
TRQSaveStatus GetSeriesSaveStatus(const CSafePtr<CXmlTreeNode>& xml);
void SetSeriesSaveStatus(const CSafePtr<CXmlTreeNode>& xml, TRQSaveStatus status);
bool IsSeriesClosingAccepted(const CSafePtr<CXmlTreeNode>& xml);
void SetSeriesClosingAccepted(const CSafePtr<CXmlTreeNode>& xml, bool accepted);
bool IsFmsClosingAccepted(const CSafePtr<CXmlTreeNode>& xml);
void SetFmsClosingAccepted(const CSafePtr<CXmlTreeNode>& xml, bool accepted);

// Unlinks the root's temp_data into the out pointer; frames keep theirs.
bool ExtractImageTempData(const CSafePtr<CXmlTreeNode>& xml, CSafePtr<CXmlTreeNode>& tempData);
// Unlinks the temp_data of the image (entry 0) and of every frame XML (entry n+1).
bool ExtractAllImageTempData(const CSafePtr<CXmlTreeNode>& xml, std::vector<CSafePtr<CXmlTreeNode>>& list);
void RemoveAllTempData(const CSafePtr<CXmlTreeNode>& xml);
bool ExtractSeriesTempData(const CSafePtr<CXmlTreeNode>& xml, CSafePtr<CXmlTreeNode>& tempData);
void RemoveSeriesTempData(const CSafePtr<CXmlTreeNode>& xml);

// The frame_image_xml entry of that frame number; empty when missing.
CSafePtr<CXmlTreeNode> GetFrameImageXml(int frame, CSafePtr<CXmlTreeNode> frameImageXmls);
