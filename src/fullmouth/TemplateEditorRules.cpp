/*
 * Reads and writes the template name in XML text and computes sizes for the template editor. The
 * name functions parse the text anew on each call, and the size functions are plain arithmetic on
 * their arguments.
 */
#include "fullmouth/TemplateEditorRules.h"

#include "coretal/XmlTreeNode.h"
#include "fullmouth/TemplateRecord.h"
#include "settings/Translator.h"

std::string GetTemplateNameOf(const std::string& xml)
{
    try {
        CXmlTreeNode node("full_mouth_series_template");
        std::size_t pos = 0;
        // A template_name that is present but empty is returned as empty; only a missing one,
        // unreadable XML or an exception leads to "Unnamed".
        if (node.ParseXml(xml) && node.FindChildConst("template_name", true, nullptr, 0, pos)) {
            return node.GetChildAt(pos)->GetValue();
        }
    } catch (...) {
    }
    return Translate("Unnamed");
}

std::string SetTemplateNameIn(const std::string& xml, const std::string& name)
{
    CXmlTreeNode node("full_mouth_series_template");
    if (!node.ParseXml(xml)) {
        return xml;
    }
    std::size_t pos = 0;
    // The order of the tests matters: pos is meaningful only after the child was found.
    if (!node.FindChildConst("template_name", true, nullptr, 0, pos) || node.GetChildAt(pos)->GetValue() != name) {
        node.SetAttributeChildValue("template_name", name);
    }
    return node.GetXml();
}

void EditorTemplateSize(int areaWidth, int areaHeight, int& width, int& height)
{
    // The cast keeps the fraction of the ratio, and the height test avoids a division by zero. An
    // area of 1000 x 500 has ratio 2 and gives 800 x 500; 800 x 600 has ratio 1.33 and also gives
    // 800 x 500.
    if (areaHeight > 0 && static_cast<double>(areaWidth) / areaHeight > 1.6) {
        width = static_cast<int>(areaHeight * 1.6);
        height = areaHeight;
    } else {
        width = areaWidth;
        height = static_cast<int>(areaWidth / 1.6);
    }
}

TRQRelativeRect DefaultSizedSlot(const TRQRelativeRect& slot, unsigned long orientation, int type)
{
    const TRQRelativeRect standard = DefaultSlotRect(type);
    // Bit 4 tells codes 4..7 from 0..3. With a standard of 0.4 x 0.3, a slot of code 0 becomes 0.3
    // wide and 0.4 high, and one of code 4 keeps 0.4 x 0.3.
    const bool swapped = (EffectiveOrientation(orientation) & 4) != 0;
    const double w = swapped ? standard.GetWidth() : standard.GetHeight();
    const double h = swapped ? standard.GetHeight() : standard.GetWidth();
    return TRQRelativeRect(slot.GetLeft(), slot.GetTop(), slot.GetLeft() + w, slot.GetTop() + h);
}
