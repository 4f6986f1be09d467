// Colours of one overlay graphic in its XML: the attribute children
// pen_color and font_color hold a colour as "0X" and 8 upper-case
// hexadecimal digits of the stored 0x00BBGGRR value.
#pragma once

#include <string>

#include "settings/ControlTypes.h"
#include "coretal/XmlTreeNode.h"

// The text form of a colour for the graphic keys.
std::string GraphicColorText(TColor color);
// Sets pen_color and font_color of the graphic to the colour text.
void SetGraphicColors(const std::string& colorText, const tXmlTreeNodePtr& graphic);
