#pragma once

// DICOM storage state, original flag and pixel calibration of an image's
// information XML ("general", "calibration" and "device_data").

#include "coretal/SafePtr.h"
#include "coretal/XmlTreeNode.h"
// RemoveAttributeChild, the removal of one attribute child, is shared with the
// image container and lives there.
#include "image/XmlChildren.h"
#include "metadata/ImageEnums.h"
#include "settings/DateTimeConv.h"

#include <string>


TRQStoreStatus GetStoreStatus(const CSafePtr<CXmlTreeNode>& xml);
void SetStoreStatus(const CSafePtr<CXmlTreeNode>& xml, TRQStoreStatus status);
TRQCommitmentStatus GetCommitmentStatus(const CSafePtr<CXmlTreeNode>& xml);
void SetCommitmentStatus(const CSafePtr<CXmlTreeNode>& xml, TRQCommitmentStatus status);
void SetCommitmentStatusDate(const CSafePtr<CXmlTreeNode>& xml, const std::string& date);
void SetCommitmentStatusTime(const CSafePtr<CXmlTreeNode>& xml, const std::string& time);
void SetCommitmentStatusAndTime(const CSafePtr<CXmlTreeNode>& xml, TRQCommitmentStatus status, TDateTime dateTime);
void SetRetrieveAeTitle(const CSafePtr<CXmlTreeNode>& xml, const std::string& aeTitle);

bool GetOriginalFlag(const CSafePtr<CXmlTreeNode>& xml);
void SetOriginalFlag(const CSafePtr<CXmlTreeNode>& xml, bool original);

bool GetPixelSize(const CSafePtr<CXmlTreeNode>& xml, double& width, double& height, bool& calibrated);
void SetPixelSize(const CSafePtr<CXmlTreeNode>& xml, double width, double height, bool calibrated);
bool GetVoxelSize(const CSafePtr<CXmlTreeNode>& xml, double& width, double& height, double& depth,
                  bool& calibrated);
void SetVoxelSize(const CSafePtr<CXmlTreeNode>& xml, double width, double height, double depth, bool calibrated);
bool GetPhysicalPixelSize(const CSafePtr<CXmlTreeNode>& xml, double& width, double& height, bool& physical);
// Sorts an uncalibrated pixel size into the fine (0.025..0.035 mm) or coarse
// (0.055..0.065 mm) pitch; false with fine unchanged when it is in neither.
bool GetPixelPitchClass(const CSafePtr<CXmlTreeNode>& xml, bool& fine);
