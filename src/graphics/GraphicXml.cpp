/*
 * Converts between the text held in attribute children and numbers or colours, and looks up child
 * nodes by name. The readers fetch a child's text and fall back to a defined result when it is
 * unusable: 0 for a number that is not finite, the unchanged variable for a colour. The writers
 * format first and then store the text, so a value read back has the precision of its text form.
 */
#include "graphics/GraphicXml.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "coretal/TextConversions.h"
#include "graphics/GraphicsLayer.h"

double ReadNumberAttribute(const CXmlTreeNode& element, const std::string& name)
{
    std::string text = element.GetAttributeChildValue(name);
    double value = StrToDoubleC(text.c_str());
    return std::isfinite(value) ? value : 0.0;
}

int ReadIntAttribute(const CXmlTreeNode& element, const std::string& name)
{
    // The clamp comes before the cast: 1e12 becomes 2147483647, and -2.9 becomes -2. The lower
    // bound is a subtraction because 2147483648 does not fit an int.
    return ClampToInt(ReadNumberAttribute(element, name), -2147483647 - 1, 2147483647);
}

bool ScanColorText(const std::string& text, TColor& color)
{
    std::size_t pos = 0;
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n' || text[pos] == '\r'))
        ++pos;
    // The prefix is skipped only when a hex digit follows. For a bare 0x the 0 counts as the
    // digit, and the colour becomes 0.
    if (pos + 1 < text.size() && text[pos] == '0' && (text[pos + 1] == 'x' || text[pos + 1] == 'X') &&
        pos + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[pos + 2])))
        pos += 2;
    unsigned long long value = 0;
    std::size_t digits = 0;
    for (; pos < text.size() && std::isxdigit(static_cast<unsigned char>(text[pos])); ++pos, ++digits) {
        char c = text[pos];
        // Setting bit 0x20 lowers the letter: F becomes f, which gives 15.
        unsigned d = c <= '9' ? unsigned(c - '0') : unsigned((c | 0x20) - 'a' + 10);
        value = value * 16 + d;
        // Tested at each digit, so value cannot overflow 64 bits however long the text is.
        if (value > 0xFFFFFFFFull)
            return false;
    }
    if (digits == 0)
        return false;
    color = static_cast<TColor>(value);
    return true;
}

bool ReadColorAttribute(const CXmlTreeNode& element, const std::string& name, TColor& color)
{
    return ScanColorText(element.GetAttributeChildValue(name), color);
}

std::string NumberText(double value)
{
    // Six significant digits: 1234.567 is written as 1234.57.
    return DoubleToTextG(value, 6);
}

std::string IntText(long long value)
{
    return IntToText(value);
}

std::string ColorText(TColor color)
{
    char buffer[32];
    // The width of 10 counts the prefix: 0xFF00 gives 0X0000FF00. Zero gets no prefix and gives
    // ten zeros, which ScanColorText reads as well.
    std::snprintf(buffer, sizeof buffer, "%#010X", static_cast<unsigned>(color));
    return buffer;
}

void WriteNumberAttribute(CXmlTreeNode& element, const std::string& name, double value)
{
    element.SetAttributeChildValue(name, NumberText(value));
}

void WriteIntAttribute(CXmlTreeNode& element, const std::string& name, long long value)
{
    element.SetAttributeChildValue(name, IntText(value));
}

void WriteColorAttribute(CXmlTreeNode& element, const std::string& name, TColor color)
{
    element.SetAttributeChildValue(name, ColorText(color));
}

void WriteTextAttribute(CXmlTreeNode& element, const std::string& name, const std::string& text)
{
    element.SetAttributeChildValue(name, text);
}

tXmlTreeNodePtr GetFirstChildByName(CXmlTreeNode* element, const std::string& name)
{
    std::size_t pos = 0;
    if (element == nullptr || !element->FindChild(name, true, nullptr, 0, pos))
        return tXmlTreeNodePtr();
    return element->GetChildAt(pos);
}

std::vector<tXmlTreeNodePtr> ElementChildren(const CXmlTreeNode& node, const std::string& name, const char* type)
{
    std::vector<tXmlTreeNodePtr> result;
    if (const tXmlTreeNodeList* children = node.GetChildren())
        for (const tXmlTreeNodePtr& child : *children) {
            if (child->IsAttributeChild() || child->GetName() != name)
                continue;
            if (type) {
                std::size_t pos = 0;
                // The index is meaningful only after FindAttribute succeeds, so the order of the
                // two tests matters.
                if (!child->FindAttribute("type", pos) || (*child->GetAttributes())[pos].Value != type)
                    continue;
            }
            result.push_back(child);
        }
    return result;
}
