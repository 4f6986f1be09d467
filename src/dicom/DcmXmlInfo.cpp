#include "dicom/DcmXmlInfo.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "coretal/TextConversions.h"
#include "dicom/DcmXmlInfoLookup.h"
#include "dicom/DicomDictionary.h"
#include "image/dicom/DicomHex.h"
#include "settings/ValueConversions.h"

using namespace dcmxml;

namespace {

// The integer parse the tag attributes are read with: leading blanks (spaces
// and tabs) and a sign allowed; decimal, or hexadecimal after "$", "x" or "0x"
// (x in either case); the whole rest must be digits. -1 when it does not read
// as a 32-bit integer, which every tag-number range check rejects.
long long ParseTagNumber(const std::string& text)
{
    const std::size_t start = text.find_first_not_of(" \t");
    int value = -1;
    if (start == std::string::npos || !TryParseInt(text.substr(start), value))
        return -1;
    return value;
}

std::string NodeSpec(const char* elementName, const std::string& name, TDicomTag tag)
{
    std::string specifier = elementName;
    specifier += " group=\"" + TagNumberText(tag.group, true) + "\" element=\"" + TagNumberText(tag.element, true) + "\"";
    if (!name.empty())
        specifier += " name=\"" + name + "\"";
    return specifier;
}

tXmlTreeNodePtr FindOrAppend(CXmlTreeNode& item, const char* elementName, TDicomTag tag)
{
    std::size_t pos;
    if (FindTagChild(item, elementName, tag, pos))
        return item.GetChildAt(pos);
    return AppendTagElement(item, elementName, tag, DictionaryXmlName(tag));
}

// The private dicom_tag of the tag in the item (none at a sequence level).
tXmlTreeNodePtr PrivateElement(CXmlTreeNode* pItem, TDicomPrivateTag& tag, bool bCreate)
{
    return pItem ? FindPrivateElementNode(*pItem, kTagName, tag, bCreate) : tXmlTreeNodePtr();
}

bool SetValueEverywhere(CXmlTreeNode& item, const std::string& value, TDicomTag tag)
{
    bool bResult = true;
    const std::size_t count = item.GetChildCount();
    for (std::size_t i = 0; i < count; ++i) {
        CXmlTreeNode& child = *(*item.GetChildren())[i];
        TDcmElementInfo info;
        if (!DescribeElement(item, child, info, false)) {
            bResult = false;
            continue;
        }
        if (info.Kind == detTag && info.Tag == tag) {
            SetElementValue(child, value);
        } else if (info.Kind == detSequence) {
            const std::size_t items = child.GetChildCount();
            for (std::size_t k = 0; k < items; ++k) {
                CXmlTreeNode& sequenceItem = *(*child.GetChildren())[k];
                if (!sequenceItem.IsAttributeChild() && sequenceItem.GetName() == kItemName)
                    bResult = SetValueEverywhere(sequenceItem, value, tag) && bResult;
            }
        }
    }
    return bResult;
}

void RemoveOverrideDeep(CXmlTreeNode& node)
{
    RemoveNodeAttribute(node, "override");
    if (tXmlTreeNodeList* pChildren = node.GetChildren())
        for (auto& child : *pChildren)
            RemoveOverrideDeep(*child);
}

// ---- Text dump ----

void AppendTextLine(std::string& text, int indent, const std::string& line)
{
    if (!text.empty())
        text += "\r\n";
    text.append(static_cast<std::size_t>(indent), ' ');
    text += line;
}

std::string TagPairText(TDicomTag tag) { return "(" + DicomTagToStr(tag) + ")"; }

std::string DisplayName(TDicomTag tag, const std::string& fallback)
{
    std::string name;
    GetDefaultDcmDictionary().GetTagName(tag, name);
    return name.empty() ? fallback : name;
}

std::string Padded(std::string text, std::size_t width)
{
    if (text.size() < width)
        text.append(width - text.size(), ' ');
    return text;
}

std::string MarkerLine(std::uint16_t element, const char* fallback)
{
    const TDicomTag tag(0xFFFE, element);
    return TagPairText(tag) + " NA  " + DisplayName(tag, fallback);
}

// Appends the dump of one level; false when a child could not be described
// (or an item stands directly inside an item): the dump stops there, the
// enclosing levels still write their closing lines.
bool DumpLevelText(const CXmlTreeNode& node, bool bSequence, int indent, std::string& text)
{
    const tXmlTreeNodeList* pChildren = node.GetChildren();
    if (!pChildren)
        return true;
    for (const auto& pChild : *pChildren) {
        const CXmlTreeNode& child = *pChild;
        if (bSequence) {
            if (child.IsAttributeChild() || child.GetName() != kItemName)
                continue;
            AppendTextLine(text, indent, MarkerLine(0xE000, "Item"));
            std::string itemText;
            const bool bGoOn = DumpLevelText(child, false, indent + 4, itemText);
            text += "\r\n";
            text += itemText;
            AppendTextLine(text, indent, MarkerLine(0xE00D, "Item Delimitation Item"));
            if (!bGoOn)
                return false;
            continue;
        }
        TDcmElementInfo info;
        if (!DescribeElement(node, child, info, false) || info.Kind == detItem)
            return false;
        if (info.Deleted)
            continue;
        std::string name = DisplayName(info.Tag, info.Name);
        if (info.Kind == detTag) {
            if (name.size() > 30)
                name.resize(30);
            AppendTextLine(text, indent,
                           TagPairText(info.Tag) + " " + Padded(AttributeText(child, "vr"), 5) + " " +
                               Padded(name, 30) + "  [" + child.GetValue() + "]");
            continue;
        }
        AppendTextLine(text, indent, TagPairText(info.Tag) + " SQ    " + name);
        std::string sequenceText;
        const bool bGoOn = DumpLevelText(child, true, indent + 4, sequenceText);
        if (!sequenceText.empty()) {
            text += "\r\n";
            text += sequenceText;
        }
        AppendTextLine(text, indent, MarkerLine(0xE0DD, "Sequence Delimitation Item"));
        if (!bGoOn)
            return false;
    }
    return true;
}

}  // namespace

// ---- TDcmXmlInfo ----

TDcmXmlInfo::TDcmXmlInfo()
{
    m_Levels.reserve(8);
    TDcmXmlInfoItem root;
    root.Node = tXmlTreeNodePtr(new CXmlTreeNode(kItemName));
    m_Levels.push_back(std::move(root));
}

TDcmXmlInfo::TDcmXmlInfo(const std::string& xml) : TDcmXmlInfo() { SetXml(xml); }

TDcmXmlInfo::TDcmXmlInfo(const tXmlTreeNodePtr& root) : TDcmXmlInfo()
{
    if (root.IsValid())
        m_Levels.front().Node = root;
}

TDcmXmlInfo::~TDcmXmlInfo() = default;

std::string TDcmXmlInfo::GetXml() const { return Root()->GetXml(); }

void TDcmXmlInfo::SetXml(const std::string& xml)
{
    CloseAll();
    Root()->ParseXml(xml, true);
}

std::string TDcmXmlInfo::GetCurrentItemXml() const { return Current().Node->GetXml(); }

void TDcmXmlInfo::CloseAll() { m_Levels.resize(1); }

void TDcmXmlInfo::Clear()
{
    CloseAll();
    Root()->ClearContent();
}

std::string TDcmXmlInfo::GetText()
{
    CloseAll();
    std::string text;
    DumpLevelText(*Root(), false, 0, text);
    return text;
}

CXmlTreeNode* TDcmXmlInfo::CurrentItem() const
{
    const TDcmXmlInfoItem& level = Current();
    return level.IsSequence ? nullptr : level.Node.Get();
}

// ---- Navigation ----

bool TDcmXmlInfo::OpenSequence(bool bCreate, TDicomTag tag)
{
    CXmlTreeNode* pItem = CurrentItem();
    if (!pItem)
        return false;
    tXmlTreeNodePtr sequence = FindTagChildNode(*pItem, kSequenceName, tag);
    if (!sequence.IsValid()) {
        if (!bCreate)
            return false;
        sequence = AppendTagElement(*pItem, kSequenceName, tag, DictionaryXmlName(tag));
    }
    TDcmXmlInfoItem level;
    level.IsSequence = true;
    level.Node = std::move(sequence);
    m_Levels.push_back(std::move(level));
    return true;
}

bool TDcmXmlInfo::CloseSequence()
{
    if (!Current().IsSequence)
        return false;
    m_Levels.pop_back();
    return true;
}

bool TDcmXmlInfo::FindItem(TDcmXmlInfoItem& level, int index, std::size_t& pos) const
{
    const tXmlTreeNodeList* pChildren = level.Node->GetChildren();
    if (!pChildren || index < 0)
        return false;
    std::size_t start = 0;
    int number = 0;
    // Resume from the item found last when the child list is unchanged.
    if (level.ScanIndex >= 0 && level.ScanIndex <= index && level.ScanCount == pChildren->size() &&
        level.ScanPos < pChildren->size() && (*pChildren)[level.ScanPos].Get() == level.ScanNode) {
        start = level.ScanPos;
        number = level.ScanIndex;
    }
    for (std::size_t i = start; i < pChildren->size(); ++i) {
        const CXmlTreeNode& child = *(*pChildren)[i];
        if (child.IsAttributeChild() || child.GetName() != kItemName)
            continue;
        if (number == index) {
            level.ScanIndex = index;
            level.ScanPos = i;
            level.ScanCount = pChildren->size();
            level.ScanNode = &child;
            pos = i;
            return true;
        }
        ++number;
    }
    return false;
}

bool TDcmXmlInfo::RemoveItemAt(TDcmXmlInfoItem& level, std::size_t pos)
{
    RemoveChildAt(*level.Node, pos);
    level.ScanIndex = -1;
    return true;
}

bool TDcmXmlInfo::OpenNextItem(bool bContinue)
{
    TDcmXmlInfoItem& level = Current();
    if (!level.IsSequence)
        return false;
    if (!bContinue)
        level.NextItem = 0;
    std::size_t pos;
    if (!FindItem(level, level.NextItem, pos))
        return false;
    ++level.NextItem;
    TDcmXmlInfoItem item;
    item.Node = level.Node->GetChildAt(pos);
    m_Levels.push_back(std::move(item));
    return true;
}

bool TDcmXmlInfo::AddItem()
{
    TDcmXmlInfoItem& level = Current();
    if (!level.IsSequence)
        return false;
    // A sequence of thousands of items: its child list is doubled as it
    // fills, so that appending item after item stays linear (the list grows
    // by a fixed room otherwise, copying every item each time).
    const std::size_t count = level.Node->GetChildCount();
    if (count >= 64 && (count & (count - 1)) == 0)
        level.Node->ReserveChildren(2 * count);
    std::size_t pos = level.Node->AppendChild(kItemName);
    TDcmXmlInfoItem item;
    item.Node = level.Node->GetChildAt(pos);
    m_Levels.push_back(std::move(item));
    return true;
}

bool TDcmXmlInfo::CloseItem()
{
    if (Current().IsSequence || m_Levels.size() < 2)
        return false;
    m_Levels.pop_back();
    return true;
}

bool TDcmXmlInfo::DeleteItem(bool bNext)
{
    TDcmXmlInfoItem& level = Current();
    if (!level.IsSequence)
        return false;
    std::size_t pos;
    if (bNext) {
        if (!FindItem(level, level.NextItem, pos))
            return false;
        return RemoveItemAt(level, pos);
    }
    if (level.NextItem <= 0 || !FindItem(level, level.NextItem - 1, pos))
        return false;
    --level.NextItem;
    return RemoveItemAt(level, pos);
}

// ---- Elements of the current item ----

bool TDcmXmlInfo::TagExists(TDicomTag tag) const
{
    std::size_t pos;
    const CXmlTreeNode* pItem = CurrentItem();
    return pItem && FindTagChild(*pItem, kTagName, tag, pos);
}

bool TDcmXmlInfo::SequenceExists(TDicomTag tag) const
{
    std::size_t pos;
    const CXmlTreeNode* pItem = CurrentItem();
    return pItem && FindTagChild(*pItem, kSequenceName, tag, pos);
}

std::string TDcmXmlInfo::GetTagValue(TDicomTag tag) const
{
    std::size_t pos;
    const CXmlTreeNode* pItem = CurrentItem();
    if (!pItem || !FindTagChild(*pItem, kTagName, tag, pos))
        return std::string();
    return (*pItem->GetChildren())[pos]->GetValue();
}

bool TDcmXmlInfo::SetTagValue(const std::string& value, TDicomTag tag)
{
    CXmlTreeNode* pItem = CurrentItem();
    if (!pItem)
        return false;
    SetElementValue(*FindOrAppend(*pItem, kTagName, tag), value);
    return true;
}

bool TDcmXmlInfo::SetTagValueEverywhere(const std::string& value, TDicomTag tag)
{
    CXmlTreeNode* pItem = CurrentItem();
    return pItem && SetValueEverywhere(*pItem, value, tag);
}

std::string TDcmXmlInfo::GetTagVR(TDicomTag tag) const
{
    std::size_t pos;
    const CXmlTreeNode* pItem = CurrentItem();
    if (!pItem || !FindTagChild(*pItem, kTagName, tag, pos))
        return std::string();
    return AttributeText(*(*pItem->GetChildren())[pos], "vr");
}

bool TDcmXmlInfo::SetTagVR(const std::string& vr, TDicomTag tag)
{
    CXmlTreeNode* pItem = CurrentItem();
    if (!pItem)
        return false;
    SetNodeAttribute(*FindOrAppend(*pItem, kTagName, tag), "vr", vr);
    return true;
}

bool TDcmXmlInfo::DeleteTag(TDicomTag tag)
{
    CXmlTreeNode* pItem = CurrentItem();
    if (!pItem)
        return false;
    std::size_t pos;
    if (FindTagChild(*pItem, kTagName, tag, pos) || FindTagChild(*pItem, kSequenceName, tag, pos))
        RemoveChildAt(*pItem, pos);
    return true;
}

bool TDcmXmlInfo::MarkTagDeleted(TDicomTag tag)
{
    CXmlTreeNode* pItem = CurrentItem();
    if (!pItem)
        return false;
    MarkElementDeleted(*FindOrAppend(*pItem, kTagName, tag));
    return true;
}

bool TDcmXmlInfo::MarkSequenceDeleted(TDicomTag tag)
{
    CXmlTreeNode* pItem = CurrentItem();
    if (!pItem)
        return false;
    MarkElementDeleted(*FindOrAppend(*pItem, kSequenceName, tag));
    return true;
}

bool TDcmXmlInfo::RemoveDeletedElements()
{
    CXmlTreeNode* pItem = CurrentItem();
    if (!pItem)
        return false;
    tXmlTreeNodeList* pChildren = pItem->GetChildren();
    if (!pChildren)
        return true;
    auto isDeleted = [](const tXmlTreeNodePtr& child) {
        return !child->IsAttributeChild() && (child->GetName() == kTagName || child->GetName() == kSequenceName) &&
               IsMarkedDeleted(*child);
    };
    auto newEnd = std::remove_if(pChildren->begin(), pChildren->end(), isDeleted);
    if (newEnd != pChildren->end()) {
        pChildren->erase(newEnd, pChildren->end());
        pItem->SetModified(true);
    }
    return true;
}

bool TDcmXmlInfo::RemoveOverrideMarks()
{
    RemoveOverrideDeep(*Current().Node);
    return true;
}

// ---- Private elements ----

std::string TDcmXmlInfo::GetPrivateTagValue(TDicomPrivateTag tag) const
{
    tXmlTreeNodePtr node = PrivateElement(CurrentItem(), tag, false);
    return node.IsValid() ? node->GetValue() : std::string();
}

std::string TDcmXmlInfo::GetPrivateTagVR(TDicomPrivateTag tag) const
{
    tXmlTreeNodePtr node = PrivateElement(CurrentItem(), tag, false);
    return node.IsValid() ? AttributeText(*node, "vr") : std::string();
}

bool TDcmXmlInfo::SetPrivateTagValue(const std::string& value, TDicomPrivateTag tag)
{
    tXmlTreeNodePtr node = PrivateElement(CurrentItem(), tag, true);
    if (node.IsValid())
        SetElementValue(*node, value);
    return node.IsValid();
}

bool TDcmXmlInfo::SetPrivateTagVR(const std::string& vr, TDicomPrivateTag tag)
{
    tXmlTreeNodePtr node = PrivateElement(CurrentItem(), tag, true);
    if (node.IsValid())
        SetNodeAttribute(*node, "vr", vr);
    return node.IsValid();
}

bool TDcmXmlInfo::MarkPrivateTagDeleted(TDicomPrivateTag tag)
{
    tXmlTreeNodePtr node = PrivateElement(CurrentItem(), tag, true);
    if (node.IsValid())
        MarkElementDeleted(*node);
    return node.IsValid();
}

bool TDcmXmlInfo::DeletePrivateTag(TDicomPrivateTag tag)
{
    CXmlTreeNode* pItem = CurrentItem();
    if (!pItem)
        return false;
    tXmlTreeNodePtr node = PrivateElement(pItem, tag, false);
    if (node.IsValid())
        pItem->RemoveNode(node);
    return true;
}

// ---- Listing ----

int TDcmXmlInfo::GetElementCount() const { return static_cast<int>(Current().Node->GetChildCount()); }

bool TDcmXmlInfo::GetElementInfo(int index, TDcmElementInfo& info) const
{
    const CXmlTreeNode& node = *Current().Node;
    if (index < 0 || static_cast<std::size_t>(index) >= node.GetChildCount()) {
        info = TDcmElementInfo();
        return false;
    }
    return DescribeElement(node, *(*node.GetChildren())[static_cast<std::size_t>(index)], info);
}

bool TDcmXmlInfo::GetElementNode(int index, tXmlTreeNodePtr& node) const
{
    const CXmlTreeNode& level = *Current().Node;
    if (index < 0 || static_cast<std::size_t>(index) >= level.GetChildCount()) {
        node.Release();
        return false;
    }
    node = level.GetChildAt(static_cast<std::size_t>(index));
    return true;
}

// ---- Free functions ----

tXmlTreeNodePtr FindDicomTagNode(const tXmlTreeNodePtr& node, TDicomTag tag)
{
    return node.IsValid() ? FindTagChildNode(*node, kTagName, tag) : tXmlTreeNodePtr();
}

tXmlTreeNodePtr FindDicomSequenceNode(const tXmlTreeNodePtr& node, TDicomTag tag)
{
    return node.IsValid() ? FindTagChildNode(*node, kSequenceName, tag) : tXmlTreeNodePtr();
}

bool GetDicomTagFromNode(const CXmlTreeNode& node, TDicomTag& tag)
{
    tag = TDicomTag();
    const std::string* pGroup = FindAttributeValue(node, "group");
    const std::string* pElement = FindAttributeValue(node, "element");
    const long long group = pGroup ? ParseTagNumber(*pGroup) : -1;
    const long long element = pElement ? ParseTagNumber(*pElement) : -1;
    if (group < 0 || group > 0xFFFF || element < 0 || element > 0xFFFF)
        return false;
    tag = TDicomTag(static_cast<std::uint16_t>(group), static_cast<std::uint16_t>(element));
    return true;
}

bool GetDicomTagFromNode(const tXmlTreeNodePtr& node, TDicomTag& tag)
{
    if (!node.IsValid()) {
        tag = TDicomTag();
        return false;
    }
    return GetDicomTagFromNode(*node, tag);
}

std::string DicomTagNodeSpec(const std::string& name, TDicomTag tag) { return NodeSpec(kTagName, name, tag); }

std::string DicomSequenceNodeSpec(const std::string& name, TDicomTag tag)
{
    return NodeSpec(kSequenceName, name, tag);
}

namespace {

// The shared hex readers take upper-case digits only.
std::string UpperCaseDigits(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'f')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

}  // namespace

bool DcmBytesToHexText(const std::uint8_t* bytes, std::size_t count, std::string& text)
{
    return DicomBytesToHex(bytes, text, static_cast<int>(count));
}

bool DcmHexTextToBytes(const std::string& text, std::vector<std::uint8_t>& bytes)
{
    bytes.clear();
    std::uint8_t* pBuffer = nullptr;
    int count = 0;
    if (!DicomBytesFromHex(UpperCaseDigits(text), &pBuffer, &count))
        return false;
    bytes.assign(pBuffer, pBuffer + count);
    std::free(pBuffer);
    return true;
}

bool DcmWordsToHexText(const std::uint16_t* words, std::size_t count, std::string& text, std::uint8_t format)
{
    return DicomWordsToHex(words, text, static_cast<int>(count), format == 4);
}

bool DcmHexTextToWords(const std::string& text, std::vector<std::uint16_t>& words, std::uint8_t format)
{
    words.clear();
    if (!std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
        return false;
    std::uint16_t* pBuffer = nullptr;
    int count = 0;
    if (!DicomWordsFromHex(UpperCaseDigits(text), &pBuffer, &count, format == 4))
        return false;
    words.assign(pBuffer, pBuffer + count);
    std::free(pBuffer);
    return true;
}

bool DcmTextToHexText(const std::string& text, std::string& hexText)
{
    hexText = BytesToHexText(text.size(), reinterpret_cast<const std::uint8_t*>(text.data()));
    return true;
}

bool DcmHexTextToText(const std::string& hexText, std::string& text)
{
    text.clear();
    text.reserve(hexText.size() / 2);
    for (std::size_t i = 0; i + 1 < hexText.size(); i += 2) {
        const char pair[3] = {hexText[i], hexText[i + 1], '\0'};
        if (!std::isxdigit(static_cast<unsigned char>(pair[0])) || !std::isxdigit(static_cast<unsigned char>(pair[1]))) {
            text.clear();
            return false;
        }
        text += static_cast<char>(std::strtoul(pair, nullptr, 16));
    }
    return true;
}
