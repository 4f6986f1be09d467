#include "view/GraphicColors.h"

#include <cstdio>

std::string GraphicColorText(TColor color)
{
    char text[16];
    std::snprintf(text, sizeof text, "0X%08X", static_cast<unsigned>(color));
    return text;
}

void SetGraphicColors(const std::string& colorText, const tXmlTreeNodePtr& graphic)
{
    if (!graphic.Get())
        return;
    graphic->SetAttributeChildValue("pen_color", colorText);
    graphic->SetAttributeChildValue("font_color", colorText);
}
