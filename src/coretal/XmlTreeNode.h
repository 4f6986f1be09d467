#pragma once
// In-memory XML document: one node class for elements, attribute children
// (<Attribute name="X">value</Attribute>) and text nodes of mixed content.
// Children are held by shared-ownership pointers; a child has no parent link.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "coretal/SafePtr.h"

class CXmlTreeNode;
using tXmlTreeNodePtr = CSafePtr<CXmlTreeNode>;
using tXmlTreeNodeList = std::vector<tXmlTreeNodePtr>;
using tXmlTreeNodePList = std::vector<CXmlTreeNode*>;

struct tXmlNodeAttribute
{
    std::string Name;
    std::string Value;
};
using tXmlNodeAttributes = std::vector<tXmlNodeAttribute>;
using tXmlNodeAttributesPtr = std::unique_ptr<tXmlNodeAttributes>;

class CXmlTreeNode
{
public:
    CXmlTreeNode();
    explicit CXmlTreeNode(const std::string& name);
    CXmlTreeNode(const std::string& name, bool bAttributeChild);
    CXmlTreeNode(const CXmlTreeNode& other);
    CXmlTreeNode& operator=(const CXmlTreeNode& other);
    ~CXmlTreeNode();

    // ---- Fields ----
    const std::string& GetName() const { return m_Name; }
    void SetName(const std::string& name) { m_Name = name; }
    // The node's own text (without the children's text form).
    const std::string& GetOwnValue() const { return m_Value; }
    bool IsModified() const { return m_bModified; }
    bool IsAttributeChild() const { return m_bAttributeChild; }
    void SetAttributeChild(bool bAttributeChild) { m_bAttributeChild = bAttributeChild; }
    bool IsCData() const { return m_bCData; }
    // Null until the first tag attribute is added.
    const tXmlNodeAttributes* GetAttributes() const { return m_pAttributes.get(); }
    tXmlNodeAttributes* GetAttributes() { return m_pAttributes.get(); }
    // Null until the first child is added.
    const tXmlTreeNodeList* GetChildren() const { return m_pChildren.get(); }
    tXmlTreeNodeList* GetChildren() { return m_pChildren.get(); }
    std::size_t GetChildCount() const { return m_pChildren ? m_pChildren->size() : 0; }
    // The child at a position of the child list (empty pointer past the end).
    tXmlTreeNodePtr GetChildAt(std::size_t pos) const;

    // ---- Flags and content ----
    void SetModified(bool bModified) { m_bModified = bModified; }
    void SetModifiedDeep(bool bModified);
    void ClearContent();
    void SetText(const std::string& text);
    void SetCDataText(const std::string& text);
    // The node's text and, for a node with children, their text form.
    std::string GetValue() const;

    // ---- Tag attributes ----
    void EnsureAttributeList();
    bool FindAttribute(const std::string& name, std::size_t& pos) const;
    const std::string& AttributeValue(const std::string& name) const;
    std::string& AttributeValueRef(const std::string& name);
    void SetAttributeInt(const std::string& name, int value);

    // ---- Child lookups ----
    bool FindChild(const std::string& name, bool bAttributeChild, const tXmlNodeAttributes* pConditions, int index,
                   std::size_t& pos) const;
    bool FindChildConst(const std::string& name, bool bAttributeChild, const tXmlNodeAttributes* pConditions,
                        int index, std::size_t& pos) const
    {
        return FindChild(name, bAttributeChild, pConditions, index, pos);
    }
    bool FindChildBySpecifier(const std::string& specifier, int index, std::size_t& pos) const;
    tXmlTreeNodePtr GetChild(const std::string& specifier, int index = 0) const;
    tXmlTreeNodePtr::const_ptr GetChildConst(const std::string& specifier, int index = 0) const;
    tXmlTreeNodePtr GetChildByAttribute(const std::string& name, const std::string& attrName,
                                        const std::string& attrValue, int index = 0) const;
    // What GetChild(specifier, 0), GetChild(specifier, 1), ... give up to the
    // first empty one, found in one walk over the children (a loop of those
    // lookups walks from the first child every time, a time that grows with
    // the square of the children).
    std::vector<tXmlTreeNodePtr> GetMatchingChildren(const std::string& specifier) const;
    // The slot of the child, added when missing; valid until the list changes.
    tXmlTreeNodePtr& GetOrAddChild(const std::string& specifier, int index = 0);

    // ---- Insertion and removal ----
    void EnsureChildList();
    // Makes room for `count` children in all, creating the list when there is
    // none (EnsureChildList and AppendChild give a new list room for many), so
    // that appends up to that count take no new room.
    void ReserveChildren(std::size_t count);
    // Appends a new child; the tag-attribute list passes to it. Returns its position.
    std::size_t AppendChild(const std::string& name, bool bAttributeChild = false,
                            tXmlNodeAttributesPtr pAttributes = nullptr);
    // Adds (element) or reuses (attribute child) the child and sets its text.
    // An empty value leaves the text of a reused child as it is.
    std::size_t AddChildWithValue(const std::string& specifier, const std::string& value);
    // Finds the attribute child or appends it at the end and gives it exactly
    // this text (its children dropped), unless it already holds that text
    // alone; marks this node modified. Returns its position.
    std::size_t SetAttributeChildValue(const std::string& name, const std::string& value);
    // Appends a pointer sharing the node (no check for duplicates); returns its position.
    std::size_t AppendNode(const tXmlTreeNodePtr& node);
    // Appends unless the same object is already a child.
    void AddChildNode(const tXmlTreeNodePtr& node);
    // Unlinks the object from anywhere in this subtree; empty pointer when not found.
    tXmlTreeNodePtr RemoveNode(const tXmlTreeNodePtr& node);
    // Unlinks every child the specifier names (attribute children too), as
    // removing GetChild(specifier) until there is none does in a tree that
    // holds no node twice, in one pass; marks this node modified when one
    // went. Returns how many went.
    std::size_t RemoveMatchingChildren(const std::string& specifier);

    // ---- Values of children by bare name ----
    std::string GetChildValue(const std::string& name, const std::string& fallback = std::string()) const;
    std::string GetAttributeChildValue(const std::string& name, const std::string& fallback = std::string()) const;
    long GetAttributeChildInt(const std::string& name, long fallback) const;
    unsigned long GetAttributeChildUInt(const std::string& name, unsigned long fallback) const;

    // ---- Text form ----
    // Replaces this node with the document (retry as ISO-8859-1 on failure).
    bool ParseXml(const std::string& text, bool bResetModified = true);
    bool ParseXmlWithEncoding(const std::string& text, bool bResetModified, const char* pszEncoding);
    std::string GetXml() const;

    // ---- Files ----
    // Reads the file and parses it; throws eFileAccessExcpt when the file
    // cannot be read, returns false when it is not XML.
    bool LoadXmlFile(const std::string& path, bool bResetModified = true);
    // Writes GetXml() to the file atomically; throws eFileAccessExcpt on failure.
    void SaveXmlFile(const std::string& path) const;

    // ---- Packed form ----
    // The node and everything below it (names, texts, tag attributes, the
    // flags and which lists exist) as one compact block of bytes, for holding
    // many nodes that are seldom read in little room. Unpack makes the same
    // nodes again, the lists without spare room; null when the bytes are no
    // packed node.
    std::string Pack() const;
    // The packed form of the nodes that reading this node's text back
    // (ParseXml(GetXml(), false)) gives, made from the nodes themselves
    // without the text. False, with `out` empty, when the tree is of a shape
    // that may read back otherwise (see XmlPackedForm.cpp): the text is the
    // one sure way then.
    bool PackAsRead(std::string& out) const;
    // The pieces of PackAsRead, for a caller that packs a tree as it would be
    // after a few edits without making them: appends the records of this
    // node and everything below it as a node `depth` levels below the packed
    // root (0: the root itself); and the record of a node of that name,
    // text and tag attributes (no CDATA text) with `childCount` children,
    // whose records are to follow it. False when the node may read back
    // otherwise (PackAsRead is false then), `out` holding part of a record.
    bool PackAsReadInto(std::string& out, int depth) const;
    static bool PackRecordAsReadInto(std::string& out, std::string_view name, std::string_view value,
                                     const tXmlNodeAttributes* attributes, bool attributeChild,
                                     std::size_t childCount, int depth);
    // The packed form of this node as it would be after setting the text of
    // its attribute child `name` the way the records do (the first attribute
    // child of that name, else one appended, given the text with SetText),
    // without changing the node. Both leave spare room in `out` (for a copy
    // to be kept).
    std::string PackWithAttributeChildText(const std::string& name, const std::string& text) const;
    static tXmlTreeNodePtr Unpack(std::string_view packed);
    // Appends the packed form's record of one node without tag attributes or
    // CDATA text, as Pack writes it for such a node, with its child count
    // when it has a child list (the records of its children follow it).
    static void PackPlainNodeHeader(std::string& out, std::string_view name, std::string_view value, bool modified,
                                    bool attributeChild, bool childList, std::size_t childCount);
    // The same, with the name's number in the packed form's table of common
    // names looked up before (PackedNameNumber): a caller packing one name
    // for many nodes looks it up once.
    static void PackPlainNodeHeader(std::string& out, std::string_view name, int nameNumber, std::string_view value,
                                    bool modified, bool attributeChild, bool childList, std::size_t childCount);
    // The name's number in that table, or -1.
    static int PackedNameNumber(std::string_view name);

private:
    void SetTextWithState(const std::string& text, bool bCData);
    void DeepCopy(const CXmlTreeNode& other);
    bool RemoveNodeImpl(const CXmlTreeNode* pTarget, tXmlTreeNodePtr& result);
    void PackInto(std::string& out) const;
    void PackHeaderInto(std::string& out, bool modified, bool childList) const;
    bool UnpackFrom(std::string_view& in, int depth);

    friend struct tSplitData;
    friend class CXmlReader;

    std::string m_Name;
    tXmlNodeAttributesPtr m_pAttributes;
    std::string m_Value;
    std::unique_ptr<tXmlTreeNodeList> m_pChildren;
    bool m_bModified = false;
    bool m_bAttributeChild = false;
    bool m_bCData = false;
};

// ---- Child specifiers ----
// "name", "name a=\"1\" b=\"2\"", "Attribute name=\"X\"" (attribute child X).
void SplitChildSpecifier(const std::string& specifier, std::string& name, bool& bAttributeChild,
                         tXmlNodeAttributesPtr& pConditions);
// Returns the position after the name (npos when nothing follows).
std::size_t SplitSpecifierName(const std::string& specifier, std::string& name);
// Conditions from the position of the blank after the name; false when malformed.
bool ParseSpecifierAttributes(const std::string& specifier, std::size_t pos, tXmlNodeAttributesPtr& pConditions);
bool FindAttributeInList(const tXmlNodeAttributes* pList, const std::string& name, std::size_t& pos);
bool MatchAttributeConditions(const tXmlNodeAttributes* pConditions, const tXmlNodeAttributes* pAttributes);

// ---- Reading ----
bool ParseXml(CXmlTreeNode& node, const std::string& text, bool bResetModified);
bool ParseXmlWithEncoding(CXmlTreeNode& node, const std::string& text, bool bResetModified,
                          const char* pszEncoding);
// True when the text is well-formed; pErrorLine gets -1 or the error's line.
bool IsWellFormedXml(const std::string& text, int* pErrorLine = nullptr);
// Copy without leading and trailing bytes 0x00-0x20.
std::string TrimXmlText(const std::string& text);
// With bEntities the five predefined entity references are decoded.
std::string DecodeXmlText(const std::string& text, bool bEntities);
// Deepest element nesting the reader accepts; deeper documents are rejected.
constexpr int kMaxXmlDepth = 1000;

// ---- Writing ----
std::string GetXml(const CXmlTreeNode& node);
std::string GetValue(const CXmlTreeNode& node);
bool WriteXml(const CXmlTreeNode& node, std::string& output, bool bLineFeed, const std::string& indent, bool bEscape);
bool WriteValue(const CXmlTreeNode& node, std::string& output, const std::string& indent, bool bEscape);
void WriteAttribute(std::string& output, const std::string& name, const std::string& value, bool bEscape);
// UTF-8 text with the five special characters as entities; characters that
// XML cannot hold (controls other than tab and line ends) are left out.
std::string EscapeXmlText(const std::string& text);
// EscapeXmlText appended to the output.
void AppendEscapedXmlText(std::string& output, const std::string& text);
