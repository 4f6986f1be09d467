#pragma once

// Exposure values, programme data, dose, Hounsfield rescale, device identity and
// the programme tests over the "device_data" group of an image's information XML.

#include "coretal/SafePtr.h"
#include "coretal/XmlTreeNode.h"
#include "metadata/ImageEnums.h"

#include <string>

void GetExposureValues(const CSafePtr<CXmlTreeNode>& xml, std::string& kV, std::string& mA,
                       std::string& exposureTime);
void GetProgramData(const CSafePtr<CXmlTreeNode>& xml, std::string& code, std::string& name,
                    std::string& message, std::string& controlPanelPos);
std::string GetProgramDisplayName(const CSafePtr<CXmlTreeNode>& xml);
bool GetDeviceDataText(const CSafePtr<CXmlTreeNode>& xml, const std::string& field, std::string& text);
bool GetDoseText(const CSafePtr<CXmlTreeNode>& xml, std::string& text);
bool GetSeriesExposureTimeText(const CSafePtr<CXmlTreeNode>& xml, std::string& text);
bool GetSeriesDoseText(const CSafePtr<CXmlTreeNode>& xml, std::string& text);
bool GetHounsfieldRescale(const CSafePtr<CXmlTreeNode>& xml, double& slope, double& intercept);
void SetHounsfieldRescale(const CSafePtr<CXmlTreeNode>& xml, double slope, double intercept);
bool GetDeviceIdentity(const CSafePtr<CXmlTreeNode>& xml, std::string& name, std::string& type,
                       std::string& cameraHwId, std::string& serialNumber);
bool GetExposureDateTime(const CSafePtr<CXmlTreeNode>& xml, std::string& date, std::string& time);
bool IsPanoramaVtsProgramMsg(TRQImageType type, const std::string& message);
bool IsPanoramaVtsProgram(const CSafePtr<CXmlTreeNode>& xml);
bool IsQaProgram(const CSafePtr<CXmlTreeNode>& xml);
bool IsSlashEProgramMsg(const CSafePtr<CXmlTreeNode>& xml);
bool IsFlaggedCbctProgram(const CSafePtr<CXmlTreeNode>& xml);
bool IsMeasurableImage(const CSafePtr<CXmlTreeNode>& xml);
