// Writing a CXmlTreeNode tree as XML text: no declaration, UTF-8, two blanks
// of indentation per level, no line end after the last closing tag.
//
// The text is appended to one growing buffer; plain runs of a value are
// copied as a whole and only the bytes that need an entity, or must be left
// out, stop the copy.

#include <array>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "coretal/AtomicFile.h"
#include "coretal/CheckFileAccess.h"
#include "coretal/TextConversions.h"
#include "coretal/XmlTreeNode.h"

namespace {
// Bytes that end a plain run: the five special characters, controls (tab and
// line ends included) and 0xEF, the lead byte of U+FFFE and U+FFFF.
constexpr std::array<bool, 256> MakeStopTable()
{
    std::array<bool, 256> table{};
    for (int c = 0; c < 0x20; ++c)
        table[c] = true;
    for (unsigned char c : {'<', '>', '&', '\'', '"'})
        table[c] = true;
    table[0xEF] = true;
    return table;
}
constexpr std::array<bool, 256> kStop = MakeStopTable();

// The first byte from p on that ends a plain run; end when there is none.
// Sixteen bytes are looked at together where the processor allows.
const char* SkipPlainRun(const char* p, const char* const end)
{
#if defined(__SSE2__)
    const __m128i lastControl = _mm_set1_epi8(0x1F);
    const __m128i lt = _mm_set1_epi8('<');
    const __m128i gt = _mm_set1_epi8('>');
    const __m128i amp = _mm_set1_epi8('&');
    const __m128i apos = _mm_set1_epi8('\'');
    const __m128i quot = _mm_set1_epi8('"');
    const __m128i ef = _mm_set1_epi8(static_cast<char>(0xEF));
    for (; end - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // Bytes up to 0x1F are those the unsigned minimum with 0x1F leaves.
        __m128i stop = _mm_cmpeq_epi8(_mm_min_epu8(v, lastControl), v);
        stop = _mm_or_si128(stop, _mm_or_si128(_mm_cmpeq_epi8(v, lt), _mm_cmpeq_epi8(v, gt)));
        stop = _mm_or_si128(stop, _mm_or_si128(_mm_cmpeq_epi8(v, amp), _mm_cmpeq_epi8(v, apos)));
        stop = _mm_or_si128(stop, _mm_or_si128(_mm_cmpeq_epi8(v, quot), _mm_cmpeq_epi8(v, ef)));
        const int mask = _mm_movemask_epi8(stop);
        if (mask != 0)
            return p + __builtin_ctz(static_cast<unsigned>(mask));
    }
#endif
    while (p < end && !kStop[static_cast<unsigned char>(*p)])
        ++p;
    return p;
}

bool HasHighBytes(std::string_view text)
{
    unsigned char any = 0;
    for (char c : text)
        any |= static_cast<unsigned char>(c);
    return (any & 0x80) != 0;
}

// Appends UTF-8 text with the five special characters as entities. XML
// cannot hold control characters other than tab and line ends, nor U+FFFE
// and U+FFFF, so they are left out; a carriage return is written as a
// character reference, since readers turn a literal one into a line feed.
// In attribute values tab and line feed are references too, since readers
// turn literal ones into blanks.
void AppendEscapedUtf8(std::string& out, std::string_view utf8, bool bAttribute)
{
    const char* run = utf8.data();
    const char* const end = run + utf8.size();
    for (const char* p = SkipPlainRun(run, end); p < end; p = SkipPlainRun(p + 1, end)) {
        const auto c = static_cast<unsigned char>(*p);
        const char* entity = nullptr;
        switch (c) {
        case '<':
            entity = "&lt;";
            break;
        case '>':
            entity = "&gt;";
            break;
        case '&':
            entity = "&amp;";
            break;
        case '\'':
            entity = "&apos;";
            break;
        case '"':
            entity = "&quot;";
            break;
        case '\r':
            entity = "&#13;";
            break;
        case '\n':
            if (!bAttribute)
                continue;
            entity = "&#10;";
            break;
        case '\t':
            if (!bAttribute)
                continue;
            entity = "&#9;";
            break;
        case 0xEF:
            // U+FFFE and U+FFFF (EF BF BE, EF BF BF) are dropped; other
            // characters with this lead byte stay in the run.
            if (p + 2 < end && static_cast<unsigned char>(p[1]) == 0xBF &&
                (static_cast<unsigned char>(p[2]) & 0xFE) == 0xBE) {
                out.append(run, p);
                p += 2;
                run = p + 1;
            }
            continue;
        default:
            // Other controls are dropped.
            break;
        }
        out.append(run, p);
        if (entity)
            out.append(entity);
        run = p + 1;
    }
    out.append(run, end);
}

// As AppendEscapedUtf8 for text in the program's byte encoding: ASCII text
// is already UTF-8 and is escaped in place; other text is converted first.
void AppendEscaped(std::string& out, const std::string& text, bool bAttribute)
{
    if (!HasHighBytes(text)) {
        AppendEscapedUtf8(out, text, bAttribute);
        return;
    }
    const std::string utf8 = AnsiToUtf8(text);
    AppendEscapedUtf8(out, utf8, bAttribute);
}

void AppendValueText(std::string& out, const std::string& text, bool bEscape)
{
    if (bEscape)
        AppendEscaped(out, text, false);
    else
        out += text;
}

void AppendAttribute(std::string& output, std::string_view name, const std::string& value, bool bEscape)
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

bool WriteNodeTo(const CXmlTreeNode& node, std::string& output, bool bLineFeed, std::string& indent, bool bEscape);

// The children are written with the indentation grown by two blanks in the
// same buffer, which is shrunk back afterwards.
bool WriteValueTo(const CXmlTreeNode& node, std::string& output, std::string& indent, bool bEscape)
{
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
        indent.append(2, ' ');
        for (const auto& child : *pChildren) {
            bool bChild = WriteNodeTo(*child, output, bResult, indent, bEscape);
            bResult = bResult && bChild;
        }
        indent.resize(indent.size() - 2);
    }
    return bResult;
}

bool WriteNodeTo(const CXmlTreeNode& node, std::string& output, bool bLineFeed, std::string& indent, bool bEscape)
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
        AppendAttribute(output, "name", node.GetName(), bEscape);
    } else {
        output += node.GetName();
    }
    if (const tXmlNodeAttributes* pAttributes = node.GetAttributes())
        for (const auto& attribute : *pAttributes)
            AppendAttribute(output, attribute.Name, attribute.Value, bEscape);
    if (node.GetChildCount() > 0 || !node.GetOwnValue().empty()) {
        output += '>';
        if (WriteValueTo(node, output, indent, true)) {
            output += '\n';
            output += indent;
        }
        output += "</";
        if (node.IsAttributeChild())
            output += "Attribute";
        else
            output += node.GetName();
        output += '>';
    } else {
        output += "/>";
    }
    return true;
}

// Room reserved at the start of a whole-document write.
constexpr std::size_t kInitialRoom = 4096;
}  // namespace

std::string EscapeXmlText(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    AppendEscaped(out, text, false);
    return out;
}

void AppendEscapedXmlText(std::string& output, const std::string& text)
{
    AppendEscaped(output, text, false);
}

void WriteAttribute(std::string& output, const std::string& name, const std::string& value, bool bEscape)
{
    AppendAttribute(output, name, value, bEscape);
}

bool WriteValue(const CXmlTreeNode& node, std::string& output, const std::string& indent, bool bEscape)
{
    std::string levelIndent = indent;
    return WriteValueTo(node, output, levelIndent, bEscape);
}

bool WriteXml(const CXmlTreeNode& node, std::string& output, bool bLineFeed, const std::string& indent, bool bEscape)
{
    std::string levelIndent = indent;
    return WriteNodeTo(node, output, bLineFeed, levelIndent, bEscape);
}

std::string GetXml(const CXmlTreeNode& node)
{
    std::string output;
    output.reserve(kInitialRoom);
    std::string indent;
    WriteNodeTo(node, output, false, indent, true);
    return output;
}

std::string GetValue(const CXmlTreeNode& node)
{
    std::string output;
    std::string indent;
    WriteValueTo(node, output, indent, false);
    return output;
}

bool CXmlTreeNode::LoadXmlFile(const std::string& path, bool bResetModified)
{
    std::string text;
    ReadFileBytes(path, text);
    return ParseXml(text, bResetModified);
}

void CXmlTreeNode::SaveXmlFile(const std::string& path) const { SaveFileAtomically(path, GetXml()); }
