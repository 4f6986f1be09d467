/*
 * Holds, reads, writes and compares the three 256-entry tables that give a grey level its red,
 * green and blue. In XML a table is a text of 512 hex digits, two for an entry, converted by
 * ChannelToHex and HexToChannel. SetXml starts from the grey ramp and replaces the channels only
 * together, so the tables are complete whatever the text held.
 */
#include "processing/ColorMap.h"

#include <cstdio>

#include "coretal/XmlTreeNode.h"
#include "settings/ValueConversions.h"

namespace {

const char* const kGrayscaleName = "Grayscale";
const char* const kGrayscaleId = "Default grayscale 1.0";

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string ChannelToHex(const std::array<std::uint8_t, 256>& channel)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(512);
    for (std::uint8_t value : channel) {
        // The high digit comes first: 200 gives 200 >> 4 = 12 and 200 & 15 = 8, written as "C8".
        text.push_back(digits[value >> 4]);
        text.push_back(digits[value & 0x0F]);
    }
    return text;
}

// The text must hold at least 512 characters, which SetXml checks beforehand. A pair with a
// character that is no hex digit becomes 0 and the rest is still read: "C8" gives 12 * 16 + 8 =
// 200, "G8" gives 0.
void HexToChannel(const std::string& text, std::array<std::uint8_t, 256>& channel)
{
    for (std::size_t i = 0; i < 256; ++i) {
        const int high = HexDigit(text[2 * i]);
        const int low = HexDigit(text[2 * i + 1]);
        channel[i] = (high < 0 || low < 0) ? 0 : static_cast<std::uint8_t>(high * 16 + low);
    }
}

// A missing child reads as the empty text, so callers cannot tell it from an empty element.
std::string ChildText(const CSafePtr<CXmlTreeNode>& node, const char* name)
{
    CSafePtr<CXmlTreeNode> child = node->GetChild(name, 0);
    return child.IsValid() ? child->GetValue() : std::string();
}

int Entry(const std::array<std::uint8_t, 256>& table, int level)
{
    return (level < 0 || level > 255) ? 0 : table[static_cast<std::size_t>(level)];
}

} // namespace

CColorMap::CColorMap()
    : Name(kGrayscaleName)
    , Id(kGrayscaleId)
{
    SetGrayRamp();
}

void CColorMap::SetGrayRamp()
{
    for (int i = 0; i < 256; ++i) {
        Red[i] = static_cast<std::uint8_t>(i);
        Green[i] = static_cast<std::uint8_t>(i);
        Blue[i] = static_cast<std::uint8_t>(i);
    }
}

bool CColorMap::SetXml(const std::string& xml)
{
    CSafePtr<CXmlTreeNode> node(new CXmlTreeNode(""));
    bool parsed = false;
    if (!xml.empty())
        parsed = node->ParseXml(xml, true); // an unparsable text leaves the node empty
    Name = ChildText(node, "colormap_name");
    Id = ChildText(node, "colormap_ID");
    // TextToColorMapType leaves this value alone when it does not know the text, so a missing or
    // unknown type counts as grey scale.
    TColorMapType type = cmtGrayscale;
    TextToColorMapType(ChildText(node, "colormap_type"), type);
    Type = type;
    SetGrayRamp();
    if (Type != cmtGrayscale) {
        const std::string red = TrimText(ChildText(node, "RedChannel"));
        const std::string green = TrimText(ChildText(node, "GreenChannel"));
        const std::string blue = TrimText(ChildText(node, "BlueChannel"));
        // One channel of another length keeps the ramp in all three, while Type stays cmtRGB;
        // mixing read and ramp channels would give false colours.
        if (red.size() == 512 && green.size() == 512 && blue.size() == 512) {
            HexToChannel(red, Red);
            HexToChannel(green, Green);
            HexToChannel(blue, Blue);
        }
    } else {
        // Trimming serves only the test for blank text: a name with spaces around it is stored as
        // it was read. An RGB map may keep an empty name or identifier.
        if (TrimText(Name).empty())
            Name = kGrayscaleName;
        if (TrimText(Id).empty())
            Id = kGrayscaleId;
    }
    // True says only that the XML parsed; an RGB element with short channels also returns true,
    // with the ramp in its tables.
    return parsed;
}

std::string CColorMap::GetXml() const
{
    try {
        std::string typeText;
        ColorMapTypeToText(Type, typeText); // an unknown kind writes an empty type
        CSafePtr<CXmlTreeNode> node(new CXmlTreeNode("colormap"));
        node->AddChildWithValue("colormap_type", typeText);
        node->AddChildWithValue("colormap_name", Name);
        node->AddChildWithValue("colormap_ID", Id);
        // The channels are written for grey-scale maps too, though SetXml ignores them for that
        // type.
        node->AddChildWithValue("RedChannel", ChannelToHex(Red));
        node->AddChildWithValue("GreenChannel", ChannelToHex(Green));
        node->AddChildWithValue("BlueChannel", ChannelToHex(Blue));
        return node->GetXml();
    } catch (...) {
        return std::string();
    }
}

int CColorMap::GetRed(int level) const { return Entry(Red, level); }
int CColorMap::GetGreen(int level) const { return Entry(Green, level); }
int CColorMap::GetBlue(int level) const { return Entry(Blue, level); }

TColorMapPtr CloneColorMap(const CColorMap& source)
{
    TColorMapPtr copy(new CColorMap());
    copy->Type = source.Type;
    copy->Name = source.Name;
    copy->Id = source.Id;
    // The arrays are copied by value, so later changes to one map do not show in the other.
    copy->Red = source.Red;
    copy->Green = source.Green;
    copy->Blue = source.Blue;
    return copy;
}

bool ColorMapsEqual(TColorMapPtr a, TColorMapPtr b)
{
    // Two unset maps count as different.
    if (!a.IsValid() || !b.IsValid())
        return false;
    return a->Type == b->Type && TrimText(a->Id) == TrimText(b->Id) && a->Red == b->Red &&
           a->Green == b->Green && a->Blue == b->Blue;
}

bool TextToColorMapType(const std::string& text, TColorMapType& type)
{
    const std::string trimmed = TrimText(text);
    if (trimmed == "grayscale") {
        type = cmtGrayscale;
        return true;
    }
    if (trimmed == "RGB") {
        type = cmtRGB;
        return true;
    }
    return false;
}

bool ColorMapTypeToText(TColorMapType type, std::string& text)
{
    switch (type) {
    case cmtGrayscale:
        text = "grayscale";
        return true;
    case cmtRGB:
        text = "RGB";
        return true;
    }
    // Reached only by a value outside the enumeration, such as one cast from a number.
    return false;
}
