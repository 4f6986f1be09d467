#pragma once

// Exposure level display, the signed-pixel flag, the metal artefact reduction
// status and the type of a series' extra file.

#include "coretal/SafePtr.h"
#include "coretal/XmlTreeNode.h"

#include <cstdint>
#include <string>

// Colour in the 0x00BBGGRR order; system colours carry the high bit.
using TColor = std::int32_t;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clBtnFace = static_cast<TColor>(0xFF00000F);

std::string ExposureLevelText(int doseCategory);
TColor ExposureLevelColor(int doseCategory);
bool IsOriginalSigned(const CSafePtr<CXmlTreeNode>& xml);
void SetOriginalSigned(const CSafePtr<CXmlTreeNode>& xml, bool isSigned);
bool GetMarStatusText(const CSafePtr<CXmlTreeNode>& xml, std::string& text);
bool GetExtraFileType(const CSafePtr<CXmlTreeNode>& xml, std::string& type);
void SetExtraFileType(const CSafePtr<CXmlTreeNode>& xml, const std::string& type);
