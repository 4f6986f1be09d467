/*
 * Answers lookups on a flat element table, copies a block onto another document's text, and hides
 * or shows elements. Elements refer to one another by index and to their texts by offset and
 * length in one buffer, so moving a text means changing numbers only. Lookups follow FirstChild
 * and Next and pass over taken elements; a value that includes children is made through nodes
 * instead. Take and Restore zero the form, while AssignMoved carries the model's over.
 */
#include "coretal/XmlFlatBlock.h"

#include "coretal/SameBytes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

void CXmlFlatBlock::Clear()
{
    m_Text = tTextRoom();
    // Swapping with a temporary frees the table's memory, which clear() would keep.
    std::vector<tElement>().swap(m_Elements);
    std::vector<tAttribute>().swap(m_Attributes);
    m_Position = 0;
    m_Open = kNone;
    m_bIrregular = false;
    m_Form = 0;
}

// Bytes keeps its length and only Size goes to zero, so Store can write into the existing room at
// once.
void CXmlFlatBlock::Reset()
{
    // The room made for the texts stays as it is.
    m_Text.Size = 0;
    m_Elements.clear();
    m_Attributes.clear();
    m_Position = 0;
    // With nothing open, the next OpenAt gives its element no parent, which makes it the block's
    // own.
    m_Open = kNone;
    m_bIrregular = false;
    m_Form = 0;
}

// Growing may move the buffer, so views got earlier from GetName, GetOwnValue or GetAttributeText
// must not be used after it.
void CXmlFlatBlock::MakeTextRoom(std::size_t size)
{
    // Grown as an append grows the string (to twice its capacity at least),
    // and all of the capacity made room.
    m_Text.Bytes.resize(m_Text.Size);
    m_Text.Bytes.reserve(m_Text.Size + size);
    // Store takes Bytes.size() less Size as the free room, so the string's length has to cover the
    // whole capacity.
    m_Text.Bytes.resize(m_Text.Bytes.capacity());
}

// Needs one piece entry for each element of the model; moved and texts are indexed by piece, not
// by element.
void CXmlFlatBlock::AssignMoved(const CXmlFlatBlock& model, std::string_view text, std::size_t base,
                                const std::uint32_t* piece, const std::int64_t* moved, std::int64_t baseMoved,
                                const std::uint64_t* texts)
{
    m_Elements = model.m_Elements;
    m_Attributes = model.m_Attributes;
    m_Position = model.m_Position;
    m_Open = model.m_Open;
    m_bIrregular = model.m_bIrregular;
    // Emptied first, so that the document's text lands at offset 0 and the offsets count from
    // base.
    m_Text.Size = 0;
    UseDocumentText(text);
    const std::size_t count = m_Elements.size();
    for (std::size_t i = 0; i < count; ++i) {
        tElement& e = m_Elements[i];
        const std::uint32_t at = piece[i];
        // A move backwards wraps as unsigned and still adds up right: moved 5 less baseMoved 8 is
        // -3, and a name at 10 goes to 7.
        const auto by = static_cast<std::uint32_t>(moved[at] - baseMoved);
        e.Name += by;
        for (std::uint32_t a = e.FirstAttribute, end = e.FirstAttribute + e.AttributeCount; a < end; ++a) {
            m_Attributes[a].Name += by;
            m_Attributes[a].Value += by;
        }
        if (e.ValueLength != 0) {
            // The upper half is an offset in the document: 500 with a base of 200 becomes 300 in
            // this block.
            e.Value = static_cast<std::uint32_t>((texts[at] >> 32) - base);
            e.ValueLength = static_cast<std::uint32_t>(texts[at] & 0xFFFFFFFFu);
        }
    }
    // Set last, because UseDocumentText zeroes the form.
    m_Form = model.m_Form;
}

// The tokens must be in ascending order for the binary search, with a runText entry for each. On
// false, elementToken is only partly filled.
bool CXmlFlatBlock::MapToTokens(std::size_t base, const std::vector<std::uint64_t>& tokens,
                                const std::vector<unsigned char>& runText,
                                std::vector<std::uint32_t>& elementToken) const
{
    elementToken.resize(m_Elements.size());
    const auto within = [](std::uint64_t at, std::uint64_t length, std::uint64_t first, std::uint64_t end) {
        return at >= first && at + length <= end;
    };
    for (std::size_t i = 0; i < m_Elements.size(); ++i) {
        const tElement& e = m_Elements[i];
        const std::uint64_t at = base + e.Name;
        // The last markup that starts at the name or before it.
        auto token = std::upper_bound(tokens.begin(), tokens.end(), (at << 32) | 0xFFFFFFFFu);
        // The key's low half is all ones, so a token starting right at the name counts as before
        // it, whatever its length. With tokens at 11 and 30 and a name at 12, the search stops at
        // 30 and the step back gives 11; stopping at the first token means none starts early
        // enough.
        if (token == tokens.begin())
            return false;
        --token;
        const auto k = static_cast<std::size_t>(token - tokens.begin());
        const std::uint64_t first = *token >> 32;
        const std::uint64_t end = first + (*token & 0xFFFFFFFFu);
        if (!within(at, e.NameLength, first, end))
            return false;
        for (std::uint32_t a = e.FirstAttribute; a < e.FirstAttribute + e.AttributeCount; ++a) {
            const tAttribute& attribute = m_Attributes[a];
            if (!within(base + attribute.Name, attribute.NameLength, first, end) ||
                !within(base + attribute.Value, attribute.ValueLength, first, end))
                return false;
        }
        if (e.ValueLength != 0) {
            // The run lasts from this token's end to the next token's start; after the last token
            // it has no upper bound.
            const std::uint64_t runEnd = k + 1 < tokens.size() ? tokens[k + 1] >> 32 : UINT64_MAX;
            if (!runText[k] || !within(base + e.Value, e.ValueLength, end, runEnd))
                return false;
        }
        elementToken[i] = static_cast<std::uint32_t>(k);
    }
    return true;
}

// Taken elements count too, and a text of length zero counts as none.
std::size_t CXmlFlatBlock::CountTexts() const
{
    return static_cast<std::size_t>(
        std::count_if(m_Elements.begin(), m_Elements.end(), [](const tElement& e) { return e.ValueLength != 0; }));
}

std::string CXmlFlatBlock::GetValue(int element) const
{
    const tElement& e = m_Elements[static_cast<std::size_t>(element)];
    // An element whose children are all taken counts as having none, so its own text is returned
    // without building nodes.
    if (GetChildCount(element) == 0)
        return std::string(Text(e.Value, e.ValueLength));
    // The text form of the children is the writer's.
    return Materialize(element)->GetValue();
}

std::string CXmlFlatBlock::GetAttribute(int element, std::string_view name) const
{
    return std::string(GetAttributeText(element, name));
}

// An empty result can mean a missing attribute or an empty value; HasAttribute tells the two
// apart.
std::string_view CXmlFlatBlock::GetAttributeText(int element, std::string_view name) const
{
    const tElement& e = m_Elements[static_cast<std::size_t>(element)];
    for (std::uint32_t i = 0; i < e.AttributeCount; ++i) {
        const tAttribute& a = m_Attributes[e.FirstAttribute + i];
        if (Text(a.Name, a.NameLength) == name)
            return Text(a.Value, a.ValueLength);
    }
    return std::string_view();
}

bool CXmlFlatBlock::HasAttribute(const tElement& element, std::string_view name, std::string_view value) const
{
    for (std::uint32_t i = 0; i < element.AttributeCount; ++i) {
        const tAttribute& a = m_Attributes[element.FirstAttribute + i];
        // The first attribute of that name decides, even if a later one of the same name has the
        // value.
        if (Text(a.Name, a.NameLength) == name)
            return Text(a.Value, a.ValueLength) == value;
    }
    return false;
}

int CXmlFlatBlock::FindChild(int element, std::string_view name, bool attributeChild, int index,
                             std::string_view attrName, std::string_view attrValue) const
{
    if (element == kNone || index < 0)
        return kNone;
    // An attribute child is looked up by its name alone, as the tree does.
    int remaining = attributeChild ? 0 : index;
    for (int child = m_Elements[static_cast<std::size_t>(element)].FirstChild; child != kNone;
         child = m_Elements[static_cast<std::size_t>(child)].Next) {
        const tElement& e = m_Elements[static_cast<std::size_t>(child)];
        // These tests need only the element's record; the name's bytes are read once the lengths
        // agree.
        if (e.bTaken || e.bAttributeChild != attributeChild || e.NameLength != name.size())
            continue;
        // Names of one length mostly differ in their first letter: the
        // rest is compared only when it does not (in words: names are short).
        const char* text = m_Text.Bytes.data() + e.Name;
        if (!name.empty() && (text[0] != name[0] || !SameBytes(text, name.data(), name.size())))
            continue;
        if (!attrName.empty() && !HasAttribute(e, attrName, attrValue))
            continue;
        // Only full matches count down: index 2 passes over two of them and returns the third.
        if (remaining == 0)
            return child;
        --remaining;
    }
    return kNone;
}

std::string CXmlFlatBlock::GetAttributeChildValue(int element, std::string_view name, const std::string& fallback) const
{
    const int child = FindChild(element, name, true);
    // The fallback stands in for a missing child only; a child with an empty text gives an empty
    // string.
    return child == kNone ? fallback : GetValue(child);
}

bool CXmlFlatBlock::GetAttributeChildText(int element, std::string_view name, std::string_view& text) const
{
    text = std::string_view();
    const int child = FindChild(element, name, true);
    // A missing child is a success with an empty text, the same answer as for an empty child.
    if (child == kNone)
        return true;
    if (GetChildCount(child) != 0)
        return false;
    text = GetOwnValue(child);
    return true;
}

// Each step takes the first child of its name and never goes back to try a later one.
int CXmlFlatBlock::FindPath(int element, std::string_view path) const
{
    std::size_t begin = 0;
    // For "a/b" begin goes 0, 2, 4 and the loop ends past size 3. The <= lets an empty path or a
    // trailing slash run one more step, which looks for a child with an empty name.
    while (element != kNone && begin <= path.size()) {
        std::size_t end = path.find('/', begin);
        if (end == std::string_view::npos)
            end = path.size();
        element = FindChild(element, path.substr(begin, end - begin), false);
        begin = end + 1;
    }
    return element;
}

tXmlTreeNodePtr CXmlFlatBlock::Materialize(int element) const
{
    tXmlTreeNodePtr node(new CXmlTreeNode());
    BuildInto(*node, element);
    return node;
}

void CXmlFlatBlock::Take(int element)
{
    tElement& e = m_Elements[static_cast<std::size_t>(element)];
    // The block's own element has no parent and is left alone; a second Take changes nothing.
    if (e.bTaken || e.Parent == kNone)
        return;
    m_Form = 0;
    // Only this flag is set: the links and everything below stay, which is why Restore needs no
    // more than to clear it.
    e.bTaken = true;
    // As removing the node marks its parent.
    m_Elements[static_cast<std::size_t>(e.Parent)].bModified = true;
}

void CXmlFlatBlock::Restore(int element)
{
    // An index outside the table, kNone among them, is ignored.
    if (element >= 0 && static_cast<std::size_t>(element) < m_Elements.size()) {
        m_Elements[static_cast<std::size_t>(element)].bTaken = false;
        // The form is not brought back, as the parent's modified mark may now differ from that of
        // the form's other blocks.
        m_Form = 0;
    }
}
