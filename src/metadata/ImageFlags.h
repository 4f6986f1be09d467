#pragma once

// Flags of the slice matrix viewer, indices in the series, DICOM instance
// identifiers, the file format of the loaded file and two arrival marks.

#include "coretal/SafePtr.h"
#include "coretal/XmlTreeNode.h"

#include <string>

bool GetIgnoreInReconstruction(const CSafePtr<CXmlTreeNode>& xml);
void SetIgnoreInReconstruction(const CSafePtr<CXmlTreeNode>& xml, bool value);
int GetImageBookmarked(const CSafePtr<CXmlTreeNode>& xml);
void SetImageBookmarked(const CSafePtr<CXmlTreeNode>& xml, bool value);
bool GetDicomInstanceUid(const CSafePtr<CXmlTreeNode>& xml, std::string& uid);
void SetDicomInstanceUid(const CSafePtr<CXmlTreeNode>& xml, const std::string& uid);
bool GetSliceDicomInstanceUid(const CSafePtr<CXmlTreeNode>& xml, int sliceIndex, std::string& uid);
void SetSliceDicomInstanceUid(const CSafePtr<CXmlTreeNode>& xml, int sliceIndex, const std::string& uid);
std::string GetIrradiationEventUid(const CSafePtr<CXmlTreeNode>& xml);
std::string GetImageFileFormat(const CSafePtr<CXmlTreeNode>& xml);
void SetImageFileFormat(const CSafePtr<CXmlTreeNode>& xml, const std::string& extension);
bool GetIndexInSeries(const CSafePtr<CXmlTreeNode>& xml, int& index);
bool GetOrigIndexInSeries(const CSafePtr<CXmlTreeNode>& xml, int& index);
void SetOrigIndexInSeries(const CSafePtr<CXmlTreeNode>& xml, int index);
bool IsUnloadedImage(const CSafePtr<CXmlTreeNode>& xml);
bool IsImportedFromKmq(const CSafePtr<CXmlTreeNode>& xml);

// The bookmark state as its number: 0 none, 1 by the user, 2 automatic.
void SetImageBookmarkType(const CSafePtr<CXmlTreeNode>& xml, int type);
