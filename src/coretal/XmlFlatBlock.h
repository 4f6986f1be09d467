#pragma once
// One element of a document, with everything below it, kept flat for reading:
// elements and attributes in two tables and their texts in one buffer, a few
// allocations for the whole block instead of several for every node. The
// reader fills it in place of the element's nodes (ParseXmlKeepingBlock);
// Materialize gives the nodes the reader would have built, so the block can
// always be turned back into the tree.
//
// It holds regular content only: every element has at most one run of text of
// its own (before its children, if it has any). A block with mixed content is
// not kept flat: the reader builds it as nodes instead.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "coretal/XmlTreeNode.h"

class CXmlFlatBlock {
public:
    static constexpr int kNone = -1;

    bool IsEmpty() const { return m_Elements.empty(); }
    // Frees everything.
    void Clear();
    // Empties the block as Clear does, keeping the room of its tables for
    // the next document read into it.
    void Reset();
    // Position of the block among its parent's children when it was read.
    std::size_t GetPosition() const { return m_Position; }

    // ---- Reading (element indices; 0 is the block's own element) ----
    int GetRoot() const { return m_Elements.empty() ? kNone : 0; }
    std::string_view GetName(int element) const;
    bool IsAttributeChild(int element) const;
    // The element's own text.
    std::string_view GetOwnValue(int element) const;
    // As CXmlTreeNode::GetValue: the own text and the text form of the children.
    std::string GetValue(int element) const;
    // The tag attribute's value, empty when there is none.
    std::string GetAttribute(int element, std::string_view name) const;
    // The same in place.
    std::string_view GetAttributeText(int element, std::string_view name) const;
    bool IsCData(int element) const;
    // The mark the reader gave the element (or taking a child out since).
    bool IsModified(int element) const;
    std::size_t GetAttributeCount(int element) const;
    // Children that have not been taken out.
    std::size_t GetChildCount(int element) const;
    // The first child and the next sibling that have not been taken out;
    // kNone when there is none. HasAnyChild also sees the taken ones.
    int GetFirstChild(int element) const;
    int GetNextSibling(int element) const;
    bool HasAnyChild(int element) const;
    // As CXmlTreeNode::FindChild: the index-th child of that name and kind,
    // with the tag attribute attrName equal to attrValue when attrName is given.
    int FindChild(int element, std::string_view name, bool attributeChild, int index = 0,
                  std::string_view attrName = std::string_view(),
                  std::string_view attrValue = std::string_view()) const;
    // As CXmlTreeNode::GetAttributeChildValue.
    std::string GetAttributeChildValue(int element, std::string_view name,
                                       const std::string& fallback = std::string()) const;
    // The same read in place, when the child's value is its own text (it
    // has no children): empty when there is no such child. False when its
    // value is the text form of its children, which only
    // GetAttributeChildValue makes.
    bool GetAttributeChildText(int element, std::string_view name, std::string_view& text) const;
    // The element found by a path of plain element names ("a/b"); kNone when
    // a step is missing.
    int FindPath(int element, std::string_view path) const;

    // The nodes the reader would have built for the element (taken children
    // left out).
    tXmlTreeNodePtr Materialize(int element) const;
    // The same nodes made in place of the node's whole content.
    void MaterializeInto(CXmlTreeNode& node, int element) const { BuildInto(node, element); }
    // As CXmlTreeNode::PackAsReadInto on the materialized element (taken
    // children left out), for elements without tag attributes: false as
    // well when the element or one below it has some.
    bool PackAsReadInto(std::string& out, int element, int depth) const;
    // Takes the element out of its parent: the lookups and Materialize no
    // longer see it, and the parent is marked modified (as a node removed
    // from the tree). The block's own element stays.
    void Take(int element);
    // Puts an element taken out back in its place (its parent keeps the
    // modified mark that taking it gave it).
    void Restore(int element);

    // ---- Filling (the reader's; inline, as the scan of the plain form
    // fills a block for every description it reads) ----
    // Starts an element below the open one (the first one is the block's own
    // element); returns its index.
    int Open(std::string_view name, bool attributeChild);
    void AddAttribute(int element, std::string_view name, std::string_view value);
    void SetText(int element, std::string_view text, bool cdata, bool modified);
    // The same for a block whose texts are a copy of the document's bytes
    // (UseDocumentText): the names, values and texts are given by their
    // offset in that copy and stored as they stand, without a copy each.
    void UseDocumentText(std::string_view text);
    int OpenAt(std::uint32_t name, std::uint32_t nameLength, bool attributeChild);
    void AddAttributeAt(int element, std::uint32_t name, std::uint32_t nameLength, std::uint32_t value,
                        std::uint32_t valueLength);
    void SetTextAt(int element, std::uint32_t text, std::uint32_t length, bool cdata, bool modified);
    void SetModified(int element, bool modified)
    {
        m_Elements[static_cast<std::size_t>(element)].bModified = modified;
        m_Form = 0;
    }
    bool HasTextOrChildren(int element) const
    {
        const tElement& e = m_Elements[static_cast<std::size_t>(element)];
        return e.ValueLength != 0 || e.FirstChild != kNone;
    }
    // Closes the open element; returns its parent (kNone after the block's own).
    int Close()
    {
        if (m_Open != kNone)
            m_Open = m_Elements[static_cast<std::size_t>(m_Open)].Parent;
        return m_Open;
    }
    int GetOpen() const { return m_Open; }
    void SetPosition(std::size_t position) { m_Position = position; }
    // Makes this block the copy of `model` that another document of the same
    // markup gives (the flat scan's memo of the documents it read): `text`
    // is that document from `base` on (where the model's text starts in its
    // own document, the block's start tag or 0); the name and tag attributes
    // of each element move with the piece of markup they stand in,
    // moved[piece[e]] less baseMoved (the move of the block's start), and an
    // element with a text takes the span texts[piece[e]] (document offset
    // << 32 | length) of the text after its start tag, which ends the piece.
    void AssignMoved(const CXmlFlatBlock& model, std::string_view text, std::size_t base,
                     const std::uint32_t* piece, const std::int64_t* moved, std::int64_t baseMoved,
                     const std::uint64_t* texts);
    // For that copy: the markup each element's start tag is, of a document's
    // markup in order (offset << 32 | length; this block's texts stand in
    // that document from `base` on), checked to hold the element's name and
    // tag attributes, and the run after it (runText: whether it holds text)
    // its text; false when an element's do not lie so.
    bool MapToTokens(std::size_t base, const std::vector<std::uint64_t>& tokens,
                     const std::vector<unsigned char>& runText, std::vector<std::uint32_t>& elementToken) const;
    // The number of elements with a text.
    std::size_t CountTexts() const;
    // Set when the content is not regular or the document holds the block's
    // element twice: the block is then read as nodes.
    void SetIrregular() { m_bIrregular = true; }
    bool IsIrregular() const { return m_bIrregular; }
    // The form the block shares with blocks read of other documents (0 for
    // none): blocks of one form have the same elements, names, tag
    // attributes and marks, and the same elements hold texts; only their
    // texts differ. A block read of a document that fits another's markup
    // gets that one's form (AssignMoved); any change to a block leaves it
    // of no form.
    std::uint64_t GetForm() const { return m_Form; }
    void SetForm(std::uint64_t form) { m_Form = form; }
    std::size_t GetElementCount() const { return m_Elements.size(); }

private:
    struct tElement {
        std::uint32_t Name = 0;
        std::uint32_t NameLength = 0;
        std::uint32_t Value = 0;
        std::uint32_t ValueLength = 0;
        std::uint32_t FirstAttribute = 0;
        std::uint32_t AttributeCount = 0;
        int Parent = kNone;
        int FirstChild = kNone;
        int LastChild = kNone;
        int Next = kNone;
        bool bAttributeChild = false;
        bool bCData = false;
        bool bModified = false;
        bool bTaken = false;
    };
    struct tAttribute {
        std::uint32_t Name = 0;
        std::uint32_t NameLength = 0;
        std::uint32_t Value = 0;
        std::uint32_t ValueLength = 0;
    };

    // Appends a text to the block's texts; its offset there. The texts are
    // the first m_Text.Size bytes of m_Text.Bytes, whose size is the room
    // made for them (its capacity, grown as appending would grow it): a name
    // or value is copied into the room without the checks and the call an
    // append of the string makes, and the room stays for the next document
    // read into the block.
    std::uint32_t Store(std::string_view text)
    {
        const auto offset = static_cast<std::uint32_t>(m_Text.Size);
        if (text.size() > m_Text.Bytes.size() - m_Text.Size)
            MakeTextRoom(text.size());
        CopyText(m_Text.Bytes.data() + m_Text.Size, text.data(), text.size());
        m_Text.Size += text.size();
        return offset;
    }
    void MakeTextRoom(std::size_t size);
    // A copy of a few bytes in words (most names and values are shorter
    // than 16), reading and writing only within the runs.
    static void CopyText(char* to, const char* from, std::size_t size)
    {
        if (size >= 8 && size <= 16) {
            std::uint64_t head = 0, tail = 0;
            std::memcpy(&head, from, 8);
            std::memcpy(&tail, from + size - 8, 8);
            std::memcpy(to, &head, 8);
            std::memcpy(to + size - 8, &tail, 8);
        } else if (size >= 4 && size < 8) {
            std::uint32_t head = 0, tail = 0;
            std::memcpy(&head, from, 4);
            std::memcpy(&tail, from + size - 4, 4);
            std::memcpy(to, &head, 4);
            std::memcpy(to + size - 4, &tail, 4);
        } else if (size < 4) {
            for (std::size_t i = 0; i < size; ++i)
                to[i] = from[i];
        } else {
            std::memcpy(to, from, size);
        }
    }
    std::string_view Text(std::uint32_t offset, std::uint32_t length) const
    {
        return std::string_view(m_Text.Bytes.data(), m_Text.Size).substr(offset, length);
    }
    bool HasAttribute(const tElement& element, std::string_view name, std::string_view value) const;
    void BuildInto(CXmlTreeNode& node, int element) const;

    // The texts and their room (see Store). A block moved from is left
    // without texts: the size does not stay behind when the bytes go.
    struct tTextRoom {
        std::string Bytes;
        std::size_t Size = 0;
        tTextRoom() = default;
        tTextRoom(const tTextRoom&) = default;
        tTextRoom& operator=(const tTextRoom&) = default;
        tTextRoom(tTextRoom&& other) noexcept : Bytes(std::move(other.Bytes)), Size(other.Size)
        {
            other.Bytes.clear();
            other.Size = 0;
        }
        tTextRoom& operator=(tTextRoom&& other) noexcept
        {
            if (this != &other) {
                Bytes = std::move(other.Bytes);
                Size = other.Size;
                other.Bytes.clear();
                other.Size = 0;
            }
            return *this;
        }
    };
    tTextRoom m_Text;
    std::vector<tElement> m_Elements;
    std::vector<tAttribute> m_Attributes;
    std::size_t m_Position = 0;
    int m_Open = kNone;
    bool m_bIrregular = false;
    std::uint64_t m_Form = 0;
};


// The element queries the scan and the records make most, inline.
inline std::string_view CXmlFlatBlock::GetName(int element) const
{
    const tElement& e = m_Elements[static_cast<std::size_t>(element)];
    return Text(e.Name, e.NameLength);
}

inline bool CXmlFlatBlock::IsAttributeChild(int element) const
{
    return m_Elements[static_cast<std::size_t>(element)].bAttributeChild;
}

inline std::string_view CXmlFlatBlock::GetOwnValue(int element) const
{
    const tElement& e = m_Elements[static_cast<std::size_t>(element)];
    return Text(e.Value, e.ValueLength);
}

inline std::size_t CXmlFlatBlock::GetChildCount(int element) const
{
    std::size_t count = 0;
    for (int child = m_Elements[static_cast<std::size_t>(element)].FirstChild; child != kNone;
         child = m_Elements[static_cast<std::size_t>(child)].Next) {
        if (!m_Elements[static_cast<std::size_t>(child)].bTaken)
            ++count;
    }
    return count;
}

inline bool CXmlFlatBlock::IsCData(int element) const { return m_Elements[static_cast<std::size_t>(element)].bCData; }

inline bool CXmlFlatBlock::IsModified(int element) const
{
    return m_Elements[static_cast<std::size_t>(element)].bModified;
}

inline std::size_t CXmlFlatBlock::GetAttributeCount(int element) const
{
    return m_Elements[static_cast<std::size_t>(element)].AttributeCount;
}

inline int CXmlFlatBlock::GetFirstChild(int element) const
{
    int child = m_Elements[static_cast<std::size_t>(element)].FirstChild;
    while (child != kNone && m_Elements[static_cast<std::size_t>(child)].bTaken)
        child = m_Elements[static_cast<std::size_t>(child)].Next;
    return child;
}

inline int CXmlFlatBlock::GetNextSibling(int element) const
{
    int child = m_Elements[static_cast<std::size_t>(element)].Next;
    while (child != kNone && m_Elements[static_cast<std::size_t>(child)].bTaken)
        child = m_Elements[static_cast<std::size_t>(child)].Next;
    return child;
}

inline bool CXmlFlatBlock::HasAnyChild(int element) const
{
    return m_Elements[static_cast<std::size_t>(element)].FirstChild != kNone;
}

inline void CXmlFlatBlock::UseDocumentText(std::string_view text)
{
    m_Form = 0;
    // Only before anything is stored: the offsets given from here on are
    // the document's.
    if (text.size() > m_Text.Bytes.size() - m_Text.Size)
        MakeTextRoom(text.size());
    std::memcpy(m_Text.Bytes.data() + m_Text.Size, text.data(), text.size());
    m_Text.Size += text.size();
}

inline int CXmlFlatBlock::OpenAt(std::uint32_t name, std::uint32_t nameLength, bool attributeChild)
{
    if (m_Elements.empty()) {
        // Room for a typical export description at once.
        m_Elements.reserve(64);
        m_Attributes.reserve(32);
    }
    m_Form = 0;
    const int index = static_cast<int>(m_Elements.size());
    tElement& e = m_Elements.emplace_back();
    e.NameLength = nameLength;
    e.Name = name;
    e.bAttributeChild = attributeChild;
    e.Parent = m_Open;
    e.FirstAttribute = static_cast<std::uint32_t>(m_Attributes.size());
    if (m_Open != kNone) {
        tElement& parent = m_Elements[static_cast<std::size_t>(m_Open)];
        if (parent.LastChild == kNone)
            parent.FirstChild = index;
        else
            m_Elements[static_cast<std::size_t>(parent.LastChild)].Next = index;
        parent.LastChild = index;
    }
    m_Open = index;
    return index;
}

inline int CXmlFlatBlock::Open(std::string_view name, bool attributeChild)
{
    if (m_Elements.empty())
        m_Text.Bytes.reserve(2048);
    return OpenAt(Store(name), static_cast<std::uint32_t>(name.size()), attributeChild);
}

inline void CXmlFlatBlock::AddAttributeAt(int element, std::uint32_t name, std::uint32_t nameLength,
                                          std::uint32_t value, std::uint32_t valueLength)
{
    m_Form = 0;
    tAttribute& a = m_Attributes.emplace_back();
    a.NameLength = nameLength;
    a.Name = name;
    a.ValueLength = valueLength;
    a.Value = value;
    ++m_Elements[static_cast<std::size_t>(element)].AttributeCount;
}

inline void CXmlFlatBlock::AddAttribute(int element, std::string_view name, std::string_view value)
{
    const std::uint32_t nameAt = Store(name);
    AddAttributeAt(element, nameAt, static_cast<std::uint32_t>(name.size()), Store(value),
                   static_cast<std::uint32_t>(value.size()));
}

inline void CXmlFlatBlock::SetTextAt(int element, std::uint32_t text, std::uint32_t length, bool cdata,
                                     bool modified)
{
    m_Form = 0;
    tElement& e = m_Elements[static_cast<std::size_t>(element)];
    e.ValueLength = length;
    e.Value = text;
    e.bCData = cdata;
    e.bModified = modified;
}

inline void CXmlFlatBlock::SetText(int element, std::string_view text, bool cdata, bool modified)
{
    SetTextAt(element, Store(text), static_cast<std::uint32_t>(text.size()), cdata, modified);
}

// Parses the document as ParseXml does, except that the first element child
// of the document element with the given name is kept in `block` instead of
// being built as nodes (the rest of the tree is the one ParseXml gives without
// that child). When the block cannot be kept flat, the whole document is read
// as ParseXml reads it and `block` stays empty. On failure `block` is empty.
bool ParseXmlKeepingBlock(CXmlTreeNode& node, const std::string& text, bool bResetModified,
                          const std::string& blockName, CXmlFlatBlock& block);

// Reads the document as ParseXmlKeepingBlock does with the marks kept
// (bResetModified false), the rest of the document kept flat as well: the
// document element and everything below it but the block go to `rest`
// (whose Materialize(GetRoot()) gives the nodes ParseXmlKeepingBlock builds),
// and no nodes are built. Only a document of the plain form (what the program
// writes) whose rest has regular content is read so; for any other it is
// false, both blocks empty, and ParseXmlKeepingBlock reads it.
bool ParseXmlFlatKeepingBlock(const std::string& text, const std::string& blockName, CXmlFlatBlock& rest,
                              CXmlFlatBlock& block);
