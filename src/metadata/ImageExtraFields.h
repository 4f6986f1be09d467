#pragma once

// Exposure level display, the signed-pixel flag, the metal artefact reduction
// status and the type of a series' extra file.

#include "coretal/SafePtr.h"
#include "coretal/XmlTreeNode.h"

#include <cstdint>
#include <string>

// Colour of an exposure level in the 0x00BBGGRR order, signed as stored;
// system colours carry the high bit. Named apart from the controls' TColor
// so that one source can include both.
using TExposureColor = std::int32_t;
namespace exposurecolor
{
constexpr TExposureColor Red = 0x0000FF;
constexpr TExposureColor Yellow = 0x00FFFF;
constexpr TExposureColor Lime = 0x00FF00;
constexpr TExposureColor BtnFace = static_cast<TExposureColor>(0xFF00000F);
} // namespace exposurecolor

std::string ExposureLevelText(int doseCategory);
TExposureColor ExposureLevelColor(int doseCategory);
bool IsOriginalSigned(const CSafePtr<CXmlTreeNode>& xml);
void SetOriginalSigned(const CSafePtr<CXmlTreeNode>& xml, bool isSigned);
bool GetMarStatusText(const CSafePtr<CXmlTreeNode>& xml, std::string& text);
bool GetExtraFileType(const CSafePtr<CXmlTreeNode>& xml, std::string& type);
void SetExtraFileType(const CSafePtr<CXmlTreeNode>& xml, const std::string& type);
