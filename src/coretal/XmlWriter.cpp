// Writing a CXmlTreeNode tree as XML text: no declaration, UTF-8, two blanks
// of indentation per level, no line end after the last closing tag.

#include "coretal/AtomicFile.h"
#include "coretal/CheckFileAccess.h"
#include "coretal/TextConversions.h"
#include "coretal/XmlTreeNode.h"

namespace {
// Appends the UTF-8 text with the five special characters as entities. XML
// cannot hold control characters other than tab and line ends, nor U+FFFE
// and U+FFFF, so they are left out; a carriage return is written as a
// character reference, since readers turn a literal one into a line feed.
// In attribute values tab and line feed are references too, since readers
// turn literal ones into blanks.
void AppendEscaped(std::string& out, const std::string& text, bool bAttribute)
{
    std::string utf8 = AnsiToUtf8(text);
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        char c = utf8[i];
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '\'': out += "&apos;"; break;
        case '"': out += "&quot;"; break;
        case '\r': out += "&#13;"; break;
        case '\n':
            if (bAttribute)
                out += "&#10;";
            else
                out += c;
            break;
        case '\t':
            if (bAttribute)
                out += "&#9;";
            else
                out += c;
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20)
                break;
            // U+FFFE and U+FFFF (EF BF BE, EF BF BF).
            if (static_cast<unsigned char>(c) == 0xEF && i + 2 < utf8.size() &&
                static_cast<unsigned char>(utf8[i + 1]) == 0xBF &&
                (static_cast<unsigned char>(utf8[i + 2]) & 0xFE) == 0xBE) {
                i += 2;
                break;
            }
            out += c;
        }
    }
}

void AppendValueText(std::string& out, const std::string& text, bool bEscape)
{
    if (bEscape)
        AppendEscaped(out, text, false);
    else
        out += text;
}
}  // namespace

std::string EscapeXmlText(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    AppendEscaped(out, text, false);
    return out;
}

void WriteAttribute(std::string& output, const std::string& name, const std::string& value, bool bEscape)
{
    output += ' ';
    output += name;
    output += "=\"";
    if (bEscape)
        AppendEscaped(output, value, true);
    else
        output += value;
    output += '"';
}

bool WriteValue(const CXmlTreeNode& node, std::string& output, const std::string& indent, bool bEscape)
{
    std::string childIndent = "  " + indent;
    bool bResult = true;
    const std::string& value = node.GetOwnValue();
    if (!value.empty()) {
        if (bEscape && node.IsCData()) {
            output += "<![CDATA[";
            AppendEscaped(output, value, false);
            output += "]]>";
        } else {
            AppendValueText(output, value, bEscape);
            bResult = false;
        }
    }
    if (const tXmlTreeNodeList* pChildren = node.GetChildren()) {
        for (const auto& child : *pChildren) {
            bool bChild = WriteXml(*child, output, bResult, childIndent, bEscape);
            bResult = bResult && bChild;
        }
    }
    return bResult;
}

bool WriteXml(const CXmlTreeNode& node, std::string& output, bool bLineFeed, const std::string& indent, bool bEscape)
{
    if (node.GetName().empty() && !node.IsAttributeChild()) {
        bool bSection = bEscape && node.IsCData();
        if (bSection) {
            if (bLineFeed) {
                output += '\n';
                output += indent;
            }
            output += "<![CDATA[";
        }
        AppendValueText(output, node.GetOwnValue(), bEscape);
        if (bSection) {
            output += "]]>";
            return true;
        }
        return false;
    }
    if (bLineFeed) {
        output += '\n';
        output += indent;
    }
    output += '<';
    if (node.IsAttributeChild()) {
        output += "Attribute";
        WriteAttribute(output, "name", node.GetName(), bEscape);
    } else {
        output += node.GetName();
    }
    if (const tXmlNodeAttributes* pAttributes = node.GetAttributes())
        for (const auto& attribute : *pAttributes)
            WriteAttribute(output, attribute.Name, attribute.Value, bEscape);
    if (node.GetChildCount() > 0 || !node.GetOwnValue().empty()) {
        output += '>';
        if (WriteValue(node, output, indent, true)) {
            output += '\n';
            output += indent;
        }
        output += "</";
        output += node.IsAttributeChild() ? std::string("Attribute") : node.GetName();
        output += '>';
    } else {
        output += "/>";
    }
    return true;
}

std::string GetXml(const CXmlTreeNode& node)
{
    std::string output;
    WriteXml(node, output, false, std::string(), true);
    return output;
}

std::string GetValue(const CXmlTreeNode& node)
{
    std::string output;
    WriteValue(node, output, std::string(), false);
    return output;
}

bool CXmlTreeNode::LoadXmlFile(const std::string& path, bool bResetModified)
{
    std::string text;
    ReadFileBytes(path, text);
    return ParseXml(text, bResetModified);
}

void CXmlTreeNode::SaveXmlFile(const std::string& path) const { SaveFileAtomically(path, GetXml()); }
