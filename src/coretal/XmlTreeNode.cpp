/*
 * Keeps an XML element as a node with a name, a text value, a list of tag attributes and a list of
 * children, and finds, adds, copies and removes those children. A child is either an element or an
 * attribute child, the kind that a specifier such as Attribute name="x" selects; the flag
 * m_bAttributeChild tells them apart. Specifier strings are split into name, kind and conditions,
 * which FindChild or TChildSpecifier then compares with the children in list order. Both lists are
 * made on first need, so a null list has to be expected before any access. Changes mark the node
 * they touch as modified, not its ancestors, and SetModifiedDeep clears that mark for a whole
 * subtree.
 */
#include "coretal/XmlTreeNode.h"

#include <algorithm>

#include <cstdlib>

namespace {
// Handed out by reference when AttributeValue finds nothing, so it has to outlive every call; a
// local string would leave the caller with a dangling reference.
const std::string g_emptyString;

// A child specifier split once, for matching many children as FindChild
// matches them.
struct TChildSpecifier {
    explicit TChildSpecifier(const std::string& specifier)
    {
        // The same test as in FindChildBySpecifier: with neither blank nor tab the whole string is
        // an element name, and Conditions stays null, which matches whatever tag attributes a
        // child has. The two tests must stay alike, or single and multiple lookups would disagree.
        if (specifier.find(' ') == std::string::npos && specifier.find('\t') == std::string::npos)
            Name = specifier;
        else
            SplitChildSpecifier(specifier, Name, AttributeChild, Conditions);
    }
    bool Matches(const CXmlTreeNode& child) const
    {
        // Kind and name are compared before the conditions, so the tag attribute lists are
        // searched only for children that already fit.
        return child.IsAttributeChild() == AttributeChild && child.GetName() == Name &&
               MatchAttributeConditions(Conditions.get(), child.GetAttributes());
    }
    std::string Name;
    bool AttributeChild = false;
    tXmlNodeAttributesPtr Conditions;
};
// Places reserved for a new list, and also the smallest step by which a full one grows.
constexpr std::size_t kAttributeRoom = 10;
constexpr std::size_t kChildRoom = 50;
}  // namespace

CXmlTreeNode::CXmlTreeNode() {}

CXmlTreeNode::CXmlTreeNode(const std::string& name) : m_Name(name) {}

CXmlTreeNode::CXmlTreeNode(const std::string& name, bool bAttributeChild)
    : m_Name(name), m_bAttributeChild(bAttributeChild)
{
}

CXmlTreeNode::CXmlTreeNode(const CXmlTreeNode& other) { DeepCopy(other); }

CXmlTreeNode& CXmlTreeNode::operator=(const CXmlTreeNode& other)
{
    // Without this test a self-assignment would replace all children by fresh copies, detaching
    // handles held elsewhere, and mark the node modified.
    if (&other != this)
        DeepCopy(other);
    return *this;
}

CXmlTreeNode::~CXmlTreeNode() {}

tXmlTreeNodePtr CXmlTreeNode::GetChildAt(std::size_t pos) const
{
    // A position past the end gives an empty handle, as does a node without a child list.
    if (!m_pChildren || pos >= m_pChildren->size())
        return tXmlTreeNodePtr();
    return (*m_pChildren)[pos];
}

// Replaces everything this node holds by a copy of other, recursing once per level of the tree.
// The new children are separate nodes, so later changes to either tree don't show in the other.
void CXmlTreeNode::DeepCopy(const CXmlTreeNode& other)
{
    // Copy into locals first: other may be a descendant of this node.
    CXmlTreeNode copy;
    copy.m_Name = other.m_Name;
    copy.m_Value = other.m_Value;
    copy.m_bAttributeChild = other.m_bAttributeChild;
    copy.m_bCData = other.m_bCData;
    if (other.m_pAttributes)
        copy.m_pAttributes = std::make_unique<tXmlNodeAttributes>(*other.m_pAttributes);
    if (other.m_pChildren) {
        // As many places as the original has children: a copy is mostly
        // read (the room an appending parent keeps would be most of a small
        // record's copy); an append to it grows the list as usual.
        copy.ReserveChildren(other.m_pChildren->size());
        for (const auto& child : *other.m_pChildren) {
            tXmlTreeNodePtr pNew(new CXmlTreeNode(child->m_Name, child->m_bAttributeChild));
            pNew->DeepCopy(*child);
            copy.m_pChildren->push_back(std::move(pNew));
        }
    }
    // Releasing the old children may destroy other when it lies below this node, so from here on
    // only the local copy is read.
    ClearContent();
    m_Name = std::move(copy.m_Name);
    m_Value = std::move(copy.m_Value);
    m_bAttributeChild = copy.m_bAttributeChild;
    m_bCData = copy.m_bCData;
    m_pAttributes = std::move(copy.m_pAttributes);
    m_pChildren = std::move(copy.m_pChildren);
    // The flag isn't taken from other: this node and every node copied below it count as modified,
    // whatever the source said.
    m_bModified = true;
}

// Works unevenly by design of its early return: true marks this node alone, while false clears the
// mark on this node and on everything below it.
void CXmlTreeNode::SetModifiedDeep(bool bModified)
{
    m_bModified = bModified;
    if (bModified || !m_pChildren)
        return;
    // Iterative walk so that deep trees cannot exhaust the stack.
    std::vector<CXmlTreeNode*> pending;
    for (auto& child : *m_pChildren)
        pending.push_back(child.Get());
    while (!pending.empty()) {
        CXmlTreeNode* p = pending.back();
        pending.pop_back();
        p->m_bModified = false;
        if (p->m_pChildren)
            for (auto& child : *p->m_pChildren)
                pending.push_back(child.Get());
    }
}

// Drops the text and the children but keeps the name, the tag attributes and the CDATA flag.
void CXmlTreeNode::ClearContent()
{
    m_Value.clear();
    m_pChildren.reset();
    m_bModified = true;
}

void CXmlTreeNode::SetTextWithState(const std::string& text, bool bCData)
{
    // Setting what is already there leaves the modified flag alone. A node with children never
    // takes this exit, even if its text is equal, because the children still have to go.
    if (!m_pChildren && m_bCData == bCData && m_Value == text)
        return;
    m_pChildren.reset();
    m_bModified = true;
    m_bCData = bCData;
    m_Value = text;
}

void CXmlTreeNode::SetText(const std::string& text) { SetTextWithState(text, false); }
void CXmlTreeNode::SetCDataText(const std::string& text) { SetTextWithState(text, true); }

// The leading :: is needed: inside the class the bare name would find this member, which takes no
// argument, and hide the free function.
std::string CXmlTreeNode::GetValue() const { return ::GetValue(*this); }
std::string CXmlTreeNode::GetXml() const { return ::GetXml(*this); }

// ---- Tag attributes ----

void CXmlTreeNode::EnsureAttributeList()
{
    if (!m_pAttributes) {
        m_pAttributes = std::make_unique<tXmlNodeAttributes>();
        m_pAttributes->reserve(kAttributeRoom);
    }
}

bool CXmlTreeNode::FindAttribute(const std::string& name, std::size_t& pos) const
{
    return FindAttributeInList(m_pAttributes.get(), name, pos);
}

const std::string& CXmlTreeNode::AttributeValue(const std::string& name) const
{
    std::size_t pos;
    if (FindAttribute(name, pos))
        return (*m_pAttributes)[pos].Value;
    return g_emptyString;
}

// Finds the attribute or appends it with an empty value. The reference points into the list, so it
// holds only until an append makes the list move or the entry goes away. The modified flag isn't
// touched here; SetAttributeInt sets it after writing.
std::string& CXmlTreeNode::AttributeValueRef(const std::string& name)
{
    std::size_t pos;
    if (FindAttribute(name, pos))
        return (*m_pAttributes)[pos].Value;
    EnsureAttributeList();
    // A full list at least doubles: 10 places become 20, then 40. A copied list that holds exactly
    // 3 grows to 13, since the step is never below kAttributeRoom.
    if (m_pAttributes->size() == m_pAttributes->capacity())
        m_pAttributes->reserve(m_pAttributes->capacity() + std::max(kAttributeRoom, m_pAttributes->capacity()));
    m_pAttributes->push_back(tXmlNodeAttribute{name, std::string()});
    return m_pAttributes->back().Value;
}

void CXmlTreeNode::SetAttributeInt(const std::string& name, int value)
{
    AttributeValueRef(name) = std::to_string(value);
    m_bModified = true;
}

// ---- Lookups ----

bool CXmlTreeNode::FindChild(const std::string& name, bool bAttributeChild, const tXmlNodeAttributes* pConditions,
                             int index, std::size_t& pos) const
{
    // A negative index finds nothing, even for an attribute child, whose index is otherwise
    // ignored. Whenever the result is false, pos is left unset.
    if (!m_pChildren || index < 0)
        return false;
    // Counts down the matches still to skip. With index 2 and matches at positions 1, 4 and 7, it
    // goes 2, 1, 0 and pos becomes 7. For an attribute child it starts at 0, so the first match is
    // taken.
    int remaining = bAttributeChild ? 0 : index;
    for (std::size_t i = 0; i < m_pChildren->size(); ++i) {
        const CXmlTreeNode& child = *(*m_pChildren)[i];
        if (child.m_bAttributeChild != bAttributeChild || child.m_Name != name ||
            !MatchAttributeConditions(pConditions, child.m_pAttributes.get()))
            continue;
        if (remaining == 0) {
            pos = i;
            return true;
        }
        --remaining;
    }
    return false;
}

bool CXmlTreeNode::FindChildBySpecifier(const std::string& specifier, int index, std::size_t& pos) const
{
    // A plain name (no blank, so no conditions) names an element child:
    // looked up without splitting it.
    if (specifier.find(' ') == std::string::npos && specifier.find('\t') == std::string::npos)
        return FindChild(specifier, false, nullptr, index, pos);
    std::string name;
    bool bAttributeChild = false;
    tXmlNodeAttributesPtr pConditions;
    SplitChildSpecifier(specifier, name, bAttributeChild, pConditions);
    return FindChild(name, bAttributeChild, pConditions.get(), index, pos);
}

std::vector<tXmlTreeNodePtr> CXmlTreeNode::GetMatchingChildren(const std::string& specifier) const
{
    std::vector<tXmlTreeNodePtr> found;
    if (!m_pChildren)
        return found;
    // Split once before the loop, so a long child list doesn't parse the same specifier again for
    // each child.
    const TChildSpecifier match(specifier);
    for (const tXmlTreeNodePtr& child : *m_pChildren) {
        if (!match.Matches(*child))
            continue;
        found.push_back(child);
        // An attribute child is found by its name alone, whatever the index:
        // the lookups give the first one every time.
        if (match.AttributeChild)
            break;
    }
    return found;
}

tXmlTreeNodePtr CXmlTreeNode::GetChild(const std::string& specifier, int index) const
{
    std::size_t pos;
    if (FindChildBySpecifier(specifier, index, pos))
        return (*m_pChildren)[pos];
    return tXmlTreeNodePtr();
}

tXmlTreeNodePtr::const_ptr CXmlTreeNode::GetChildConst(const std::string& specifier, int index) const
{
    std::size_t pos;
    if (FindChildBySpecifier(specifier, index, pos))
        return tXmlTreeNodePtr::const_ptr((*m_pChildren)[pos]);
    return tXmlTreeNodePtr::const_ptr();
}

// Does the work of a specifier lookup from separate parts. As nothing is parsed, attrValue may
// hold a double quote, which would end the value inside a specifier.
tXmlTreeNodePtr CXmlTreeNode::GetChildByAttribute(const std::string& name, const std::string& attrName,
                                                  const std::string& attrValue, int index) const
{
    std::size_t pos;
    bool bFound;
    // Mirrors SplitChildSpecifier: this pair means the attribute child called attrValue. Its index
    // is passed as 0, so the caller's index plays no part here, not even a negative one.
    if (name == "Attribute" && attrName == "name") {
        bFound = FindChild(attrValue, true, nullptr, 0, pos);
    } else if (!attrName.empty()) {
        tXmlNodeAttributes conditions{tXmlNodeAttribute{attrName, attrValue}};
        bFound = FindChild(name, false, &conditions, index, pos);
    } else {
        bFound = FindChild(name, false, nullptr, index, pos);
    }
    return bFound ? (*m_pChildren)[pos] : tXmlTreeNodePtr();
}

tXmlTreeNodePtr& CXmlTreeNode::GetOrAddChild(const std::string& specifier, int index)
{
    std::size_t pos;
    // At most one child is added, whatever the index: asking for index 5 where two children match
    // appends a third and returns that one. The returned reference is a slot of the child list and
    // doesn't survive a change that moves or removes it.
    if (!FindChildBySpecifier(specifier, index, pos))
        pos = AddChildWithValue(specifier, std::string());
    return (*m_pChildren)[pos];
}

// ---- Insertion and removal ----

void CXmlTreeNode::EnsureChildList()
{
    if (!m_pChildren) {
        m_pChildren = std::make_unique<tXmlTreeNodeList>();
        m_pChildren->reserve(kChildRoom);
    }
}

// Makes the list if needed without the default room of EnsureChildList, so that DeepCopy gets by
// with the source's child count.
void CXmlTreeNode::ReserveChildren(std::size_t count)
{
    if (!m_pChildren)
        m_pChildren = std::make_unique<tXmlTreeNodeList>();
    m_pChildren->reserve(count);
}

std::size_t CXmlTreeNode::AppendChild(const std::string& name, bool bAttributeChild, tXmlNodeAttributesPtr pAttributes)
{
    m_bModified = true;
    EnsureChildList();
    // A full list doubles (by 50 at least): a list grown by a fixed step
    // copies all it holds at every step, a time that grows with the square
    // of its length (a million children took minutes).
    if (m_pChildren->size() == m_pChildren->capacity())
        m_pChildren->reserve(m_pChildren->capacity() + std::max(kChildRoom, m_pChildren->capacity()));
    // The conditions of a specifier end up here as the new child's own tag attributes, so a child
    // added for Item id="5" is found again by that same specifier.
    tXmlTreeNodePtr pChild(new CXmlTreeNode(name, bAttributeChild));
    pChild->m_pAttributes = std::move(pAttributes);
    // Moved in: a node held by its parent alone is released without a lock.
    m_pChildren->push_back(std::move(pChild));
    return m_pChildren->size() - 1;
}

std::size_t CXmlTreeNode::AddChildWithValue(const std::string& specifier, const std::string& value)
{
    std::string name;
    bool bAttributeChild = false;
    tXmlNodeAttributesPtr pConditions;
    SplitChildSpecifier(specifier, name, bAttributeChild, pConditions);
    // An element is appended every time, even beside an equal one; only an attribute child is
    // reused, since lookups by name would never reach a second one.
    std::size_t pos = 0;
    bool bFound = bAttributeChild && FindChild(name, true, pConditions.get(), 0, pos);
    // pConditions is given away here, so it must not be used after this point; the search above
    // needed it first.
    if (!bFound)
        pos = AppendChild(name, bAttributeChild, std::move(pConditions));
    CXmlTreeNode& child = *(*m_pChildren)[pos];
    // A child without a name takes the value directly, even an empty one. For a named child an
    // empty value means leave as is, so a reused attribute child keeps its text, which
    // GetOrAddChild relies on.
    if (name.empty())
        child.m_Value = value;
    else if (!value.empty())
        child.SetText(value);
    return pos;
}

std::size_t CXmlTreeNode::SetAttributeChildValue(const std::string& name, const std::string& value)
{
    m_bModified = true;
    std::size_t pos = 0;
    if (!FindChild(name, true, nullptr, 0, pos))
        pos = AppendChild(name, true);
    (*m_pChildren)[pos]->SetText(value);
    return pos;
}

std::size_t CXmlTreeNode::AppendNode(const tXmlTreeNodePtr& node)
{
    // Nothing is added for an empty handle; the count returned is then one past the last child,
    // not the position of a node.
    if (!node.IsValid())
        return GetChildCount();
    m_bModified = true;
    EnsureChildList();
    m_pChildren->push_back(node);
    return m_pChildren->size() - 1;
}

// Compares nodes by identity, not by content: the same node isn't listed twice under this parent,
// while an equal but separate one is added. The scan makes each call cost time in proportion to
// the child count.
void CXmlTreeNode::AddChildNode(const tXmlTreeNodePtr& node)
{
    if (!node.IsValid())
        return;
    if (m_pChildren)
        for (const auto& child : *m_pChildren)
            if (child.Get() == node.Get())
                return;
    AppendNode(node);
}

// Searches depth first, a child before its own subtree, and stops at the first hit. Only the node
// that directly held the target is marked modified.
bool CXmlTreeNode::RemoveNodeImpl(const CXmlTreeNode* pTarget, tXmlTreeNodePtr& result)
{
    if (!m_pChildren)
        return false;
    for (std::size_t i = 0; i < m_pChildren->size(); ++i) {
        if ((*m_pChildren)[i].Get() == pTarget) {
            // Taken before the erase, which destroys the handle in the list; the caller receives
            // the removed node through it.
            result = (*m_pChildren)[i];
            m_pChildren->erase(m_pChildren->begin() + static_cast<std::ptrdiff_t>(i));
            // An emptied list is dropped, so the node looks like one that never had children;
            // SetTextWithState, for one, tests the pointer and not the size.
            if (m_pChildren->empty())
                m_pChildren.reset();
            m_bModified = true;
            return true;
        }
        if ((*m_pChildren)[i]->RemoveNodeImpl(pTarget, result))
            return true;
    }
    return false;
}

std::size_t CXmlTreeNode::RemoveMatchingChildren(const std::string& specifier)
{
    if (!m_pChildren)
        return 0;
    // Holds its own copies of name and conditions, so the specifier may even be a string belonging
    // to a child that is about to be removed.
    const TChildSpecifier match(specifier);
    const std::size_t before = m_pChildren->size();
    // Moves the kept children together in one pass, in their old order, then cuts off the tail.
    // Unlike GetMatchingChildren this doesn't stop after one attribute child: all that match go.
    m_pChildren->erase(std::remove_if(m_pChildren->begin(), m_pChildren->end(),
                                      [&match](const tXmlTreeNodePtr& child) { return match.Matches(*child); }),
                       m_pChildren->end());
    const std::size_t removed = before - m_pChildren->size();
    if (m_pChildren->empty())
        m_pChildren.reset();
    if (removed > 0)
        m_bModified = true;
    return removed;
}

tXmlTreeNodePtr CXmlTreeNode::RemoveNode(const tXmlTreeNodePtr& node)
{
    tXmlTreeNodePtr result;
    // Testing first keeps an empty handle from walking the whole tree. The result stays empty if
    // the node isn't found below this one; this node itself is not considered.
    if (node.IsValid())
        RemoveNodeImpl(node.Get(), result);
    return result;
}

// ---- Values by bare name ----

std::string CXmlTreeNode::GetChildValue(const std::string& name, const std::string& fallback) const
{
    std::size_t pos;
    if (FindChild(name, false, nullptr, 0, pos))
        return (*m_pChildren)[pos]->GetValue();
    return fallback;
}

std::string CXmlTreeNode::GetAttributeChildValue(const std::string& name, const std::string& fallback) const
{
    std::size_t pos;
    if (FindChild(name, true, nullptr, 0, pos))
        return (*m_pChildren)[pos]->GetValue();
    return fallback;
}

long CXmlTreeNode::GetAttributeChildInt(const std::string& name, long fallback) const
{
    std::size_t pos;
    // The fallback serves only a missing child. A value that is there is read as far as its digits
    // go: "12px" gives 12, "abc" gives 0, and one out of range gives the nearest limit of long.
    if (FindChild(name, true, nullptr, 0, pos))
        return std::strtol((*m_pChildren)[pos]->GetValue().c_str(), nullptr, 10);
    return fallback;
}

unsigned long CXmlTreeNode::GetAttributeChildUInt(const std::string& name, unsigned long fallback) const
{
    std::size_t pos;
    // strtoul accepts a minus sign and wraps the result, so "-1" gives the largest unsigned long,
    // as does a value out of range.
    if (FindChild(name, true, nullptr, 0, pos))
        return std::strtoul((*m_pChildren)[pos]->GetValue().c_str(), nullptr, 10);
    return fallback;
}

// ---- Specifiers ----

std::size_t SplitSpecifierName(const std::string& specifier, std::string& name)
{
    // Leading blanks and tabs are skipped, but only a blank ends the name. The return value is the
    // position of that blank, where the conditions start, or npos when nothing follows the name.
    std::size_t start = specifier.find_first_not_of(" \t");
    if (start == std::string::npos) {
        name.clear();
        return std::string::npos;
    }
    std::size_t end = specifier.find(' ', start);
    name = specifier.substr(start, end == std::string::npos ? std::string::npos : end - start);
    return end;
}

// Reads name="value" pairs from pos on. If one lacks its equals sign or a quote, the whole list is
// dropped, including pairs already read, and the result is false. No pairs at all is a success
// with a null list.
bool ParseSpecifierAttributes(const std::string& specifier, std::size_t pos, tXmlNodeAttributesPtr& pConditions)
{
    tXmlNodeAttributesPtr pList;
    for (;;) {
        // For Item id="5" the search starts at the blank, 4; the name starts at 5, the equals sign
        // is at 7 and the quotes are at 8 and 10, giving id and 5.
        std::size_t blank = specifier.find(' ', pos);
        if (blank == std::string::npos)
            break;
        std::size_t nameStart = specifier.find_first_not_of(' ', blank);
        if (nameStart == std::string::npos)
            break;
        std::size_t eq = specifier.find('=', nameStart);
        if (eq == std::string::npos)
            return pConditions.reset(), false;
        std::size_t q1 = specifier.find('"', eq);
        if (q1 == std::string::npos)
            return pConditions.reset(), false;
        std::size_t q2 = specifier.find('"', q1 + 1);
        if (q2 == std::string::npos)
            return pConditions.reset(), false;
        if (!pList)
            pList = std::make_unique<tXmlNodeAttributes>();
        pList->push_back(tXmlNodeAttribute{specifier.substr(nameStart, eq - nameStart),
                                           specifier.substr(q1 + 1, q2 - q1 - 1)});
        // Going on from the closing quote keeps blanks inside a value from being taken for the
        // start of the next pair.
        pos = q2;
    }
    pConditions = std::move(pList);
    return true;
}

void SplitChildSpecifier(const std::string& specifier, std::string& name, bool& bAttributeChild,
                         tXmlNodeAttributesPtr& pConditions)
{
    bAttributeChild = false;
    pConditions.reset();
    std::size_t pos = SplitSpecifierName(specifier, name);
    // The result is ignored: a specifier with malformed conditions, such as Item id=5 without
    // quotes, goes on as the bare name Item and matches by name alone.
    if (pos != std::string::npos)
        ParseSpecifierAttributes(specifier, pos, pConditions);
    // Attribute name="x" type="t" becomes an attribute child called x with the one condition
    // type="t" left. Without a name condition it stays an ordinary element called Attribute.
    if (name == "Attribute" && pConditions) {
        std::size_t at;
        if (FindAttributeInList(pConditions.get(), "name", at)) {
            name = (*pConditions)[at].Value;
            bAttributeChild = true;
            // The name condition has served as the child's name; left in the list, it would also
            // be demanded as a tag attribute, and be given to a newly added child.
            pConditions->erase(pConditions->begin() + static_cast<std::ptrdiff_t>(at));
            // Null is the form for no conditions, so an emptied list is turned back into it.
            if (pConditions->empty())
                pConditions.reset();
        }
    }
}

bool FindAttributeInList(const tXmlNodeAttributes* pList, const std::string& name, std::size_t& pos)
{
    if (!pList)
        return false;
    for (std::size_t i = 0; i < pList->size(); ++i) {
        if ((*pList)[i].Name == name) {
            pos = i;
            return true;
        }
    }
    return false;
}

// All conditions must hold, while tag attributes not mentioned are ignored. Should a name occur
// twice among the attributes, only the first one's value counts.
bool MatchAttributeConditions(const tXmlNodeAttributes* pConditions, const tXmlNodeAttributes* pAttributes)
{
    if (!pConditions)
        return true;
    for (const auto& condition : *pConditions) {
        std::size_t pos;
        // A null attribute list fails the search, so the right-hand side, which dereferences it,
        // is never reached.
        if (!FindAttributeInList(pAttributes, condition.Name, pos) || (*pAttributes)[pos].Value != condition.Value)
            return false;
    }
    return true;
}
