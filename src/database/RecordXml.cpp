/*
 * Stores named values as children of a record's XML node and supplies the GUID, trimming, case and
 * UTF-8 text helpers for record code. The UTF-8 helpers count lead bytes, not bytes.
 */
#include "database/RecordXml.h"

#include <utility>

#include "settings/ValueConversions.h"

void WriteValueChild(CXmlTreeNode& node, const std::string& name, const std::string& text, bool cdata)
{
    std::size_t pos = 0;
    // The node itself is marked modified only when a child is added; for an existing child, the
    // text setters deal with the change.
    if (!node.FindChild(name, true, nullptr, 0, pos)) {
        pos = node.AppendChild(name, true);
        node.SetModified(true);
    }
    // Written through the list: a pointer copy would lock and mark it shared.
    CXmlTreeNode& child = *(*node.GetChildren())[pos];
    if (cdata) {
        child.SetCDataText(text);
    } else {
        child.SetText(text);
    }
}

void WriteGuidNode(CXmlTreeNode& node, const CGuid& guid)
{
    WriteValueChild(node, "guid", guid.GetString(), false);
}

bool IsParsableGuidText(std::string_view text)
{
    tGuidBytes bytes;
    return CGuid::TextToBytes(text, bytes);
}

std::string TrimBlanks(const std::string& text) { return TrimText(text); }

std::string TrimBlanks(std::string&& text) { return TrimText(std::move(text)); }

std::string LowerTextAscii(const std::string& text) { return LowerText(text); }

bool SameTextNoCase(std::string_view a, std::string_view b)
{
    return SameTextIgnoringCase(a, b);
}

std::size_t Utf8CharCount(const std::string& text)
{
    std::size_t count = 0;
    for (unsigned char c : text) {
        // Bytes of the form 10xxxxxx continue a character, so "é" (C3 A9) counts once.
        count += (c & 0xC0) != 0x80 ? 1 : 0;
    }
    return count;
}

std::string Utf8FirstChars(const std::string& text, std::size_t count)
{
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            // The cut falls on the next character's lead byte, so no character is split: "aéb"
            // with count 2 stops at byte 3 and gives "aé".
            if (seen == count) {
                return text.substr(0, i);
            }
            ++seen;
        }
    }
    return text;
}
