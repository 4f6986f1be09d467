// Reading XML text into a CXmlTreeNode tree over expat.
//
// Character data is gathered per run of text (between two tags or section
// boundaries) and trimmed once, so that entity references and line ends
// inside a text survive, while the indentation between elements gives no
// text. The open elements are kept on an explicit stack, and documents nested
// deeper than kMaxXmlDepth are rejected.

#include <expat.h>

#include <cstring>
#include <random>
#include <span>
#include <string_view>

#include "coretal/TextConversions.h"
#include "coretal/XmlFlatBlock.h"
#include "coretal/XmlQuickScan.h"
#include "coretal/XmlTreeNode.h"

struct tSplitData
{
    CXmlTreeNode* pTarget = nullptr;
    tXmlTreeNodePList Stack;
    CXmlTreeNode* pCurrent = nullptr;
    bool bInCData = false;
    // Set while the quick scanner's events are replayed: the document is
    // ASCII, which reads the same in every encoding the reader takes, so its
    // texts are taken as they are.
    bool bPlain = false;
    std::string PendingText;
    std::string PendingCData;
    // Expat's parser, or null while the quick scan's events are replayed.
    XML_Parser Parser = nullptr;
    // Set when a step ends the document early (too deep, or a block that
    // cannot be kept flat): the document then fails as with expat.
    bool bStopped = false;
    bool bTooDeep = false;
    // What the frequent steps set the modified flag to: false when the
    // caller resets the flags afterwards anyway, so that no walk over the
    // whole tree is needed. The rare mixed-content steps always mark and
    // then ask for the walk.
    bool bMark = true;
    bool bNeedsResetWalk = false;
    // The element kept flat instead of as nodes (ParseXmlKeepingBlock): the
    // document element's first element child of that name.
    CXmlFlatBlock* pBlock = nullptr;
    const std::string* pBlockName = nullptr;
    // Open elements of the block (0 outside it).
    int BlockDepth = 0;
    // After the block, a text of the document element starts a text node of
    // its own, as it would have after the block's node.
    bool bTextAfterBlock = false;
};

// Whether the null-terminated name is the literal, compared in place (a call
// for every element cost more than the comparison). It stops at the first
// difference, so it reads no further than the name's null.
template <std::size_t N>
inline bool IsName(const char* name, const char (&literal)[N])
{
    for (std::size_t i = 0; i < N; ++i)
        if (name[i] != literal[i])
            return false;
    return true;
}

class CXmlReader
{
public:
    // Ends the document at this step.
    static void Stop(tSplitData& data)
    {
        data.bStopped = true;
        if (data.Parser)
            XML_StopParser(data.Parser, XML_FALSE);
    }

    static void AppendText(CXmlTreeNode& node, const std::string& text, bool bJoin = true)
    {
        node.m_bModified = true;
        if (node.m_Value.empty() && !node.m_pChildren) {
            node.SetText(text);
        } else if (!node.m_pChildren && !node.m_bCData) {
            node.m_Value += text;
        } else {
            AppendToTextNode(node, text, false, bJoin);
        }
    }

    static void AppendCData(CXmlTreeNode& node, const std::string& text, bool bJoin = true)
    {
        node.m_bModified = true;
        if (node.m_Value.empty() && !node.m_pChildren) {
            node.SetCDataText(text);
        } else if (!node.m_pChildren && node.m_bCData) {
            node.m_Value += text;
        } else {
            AppendToTextNode(node, text, true, bJoin);
        }
    }

    // Whether a text of the node may join the text node before it.
    static bool JoinsText(tSplitData& data, const CXmlTreeNode& node)
    {
        if (data.bTextAfterBlock && &node == data.pTarget) {
            data.bTextAfterBlock = false;
            return false;
        }
        return true;
    }

    static void FlushText(tSplitData& data)
    {
        if (data.PendingText.empty())
            return;
        FlushRun(data, data.PendingText.data(), data.PendingText.size());
        data.PendingText.clear();
    }

    // A whole run of text (between two tags or section boundaries) given to
    // the open element. (Pointer and size rather than a view: a view handed
    // on was stored in halves and read back whole, a stall on every run.)
    static void FlushRun(tSplitData& data, const char* pending, std::size_t size)
    {
        std::size_t first = 0, last = 0;
        XmlTrimmedRange(pending, size, first, last);
        if (first >= last)
            return;
        if (data.BlockDepth > 0) {
            FlushBlockText(data, pending + first, last - first);
            return;
        }
        if (data.pCurrent) {
            CXmlTreeNode& node = *data.pCurrent;
            if (node.m_Value.empty() && !node.m_pChildren) {
                // The common case: the element's own text, set in place.
                node.m_Value.assign(pending + first, last - first);
                node.m_bCData = false;
                node.m_bModified = data.bMark;
            } else {
                const bool bJoin = JoinsText(data, node);
                AppendText(node, DecodeXmlText(std::string(pending + first, last - first), false), bJoin);
                data.bNeedsResetWalk = true;
            }
        }
    }

    static void StartElement(tSplitData& data, const XML_Char* pszName, const XML_Char** ppAttributes)
    {
        FlushText(data);
        const std::size_t depth =
            data.pCurrent ? data.Stack.size() + 2 + static_cast<std::size_t>(data.BlockDepth) : 1;
        if (depth > static_cast<std::size_t>(kMaxXmlDepth)) {
            data.bTooDeep = true;
            Stop(data);
            return;
        }
        const XML_Char* pszNodeName = pszName;
        bool bAttributeChild = false;
        const XML_Char* pszNameAttribute = nullptr;
        if (IsName(pszName, "Attribute")) {
            for (const XML_Char** p = ppAttributes; *p; p += 2) {
                if (IsName(p[0], "name")) {
                    pszNameAttribute = p[0];
                    pszNodeName = p[1];
                    bAttributeChild = true;
                    break;
                }
            }
        }
        // The block is a child of the document element.
        const bool bInDocumentElement = data.pCurrent == data.pTarget;
        if (data.BlockDepth > 0 ||
            (data.pBlock && bInDocumentElement && !bAttributeChild && *data.pBlockName == pszNodeName)) {
            StartBlockElement(data, pszNodeName, bAttributeChild, pszNameAttribute, ppAttributes);
            return;
        }
        if (!data.pCurrent) {
            CXmlTreeNode& target = *data.pTarget;
            target.ClearContent();
            target.m_Name = pszNodeName;
            target.m_pAttributes.reset();
            target.m_bAttributeChild = bAttributeChild;
            target.m_bCData = false;
            target.m_bModified = data.bMark;
            data.pCurrent = &target;
        } else {
            data.Stack.push_back(data.pCurrent);
            CXmlTreeNode& parent = *data.pCurrent;
            if (&parent == data.pTarget)
                data.bTextAfterBlock = false;
            parent.m_bModified = data.bMark;
            // The reader's lists start with room for 8 and grow as the vector
            // grows; a document of many small elements would otherwise
            // reserve room for 50 children each.
            if (!parent.m_pChildren) {
                parent.m_pChildren = std::make_unique<tXmlTreeNodeList>();
                parent.m_pChildren->reserve(8);
            }
            auto* pNode = new CXmlTreeNode();
            pNode->m_Name.assign(pszNodeName);
            pNode->m_bAttributeChild = bAttributeChild;
            parent.m_pChildren->emplace_back(pNode);
            data.pCurrent = parent.m_pChildren->back().Get();
        }
        std::size_t count = 0;
        for (const XML_Char** p = ppAttributes; *p; p += 2)
            if (p[0] != pszNameAttribute)
                ++count;
        if (count == 0)
            return;
        if (!data.pCurrent->m_pAttributes) {
            data.pCurrent->m_pAttributes = std::make_unique<tXmlNodeAttributes>();
            data.pCurrent->m_pAttributes->reserve(count);
        }
        // A well-formed element has each attribute name once, so the values
        // are appended without looking them up first.
        for (const XML_Char** p = ppAttributes; *p; p += 2) {
            if (p[0] == pszNameAttribute)
                continue;
            data.pCurrent->m_pAttributes->push_back(
                tXmlNodeAttribute{p[0], data.bPlain ? std::string(p[1]) : Utf8ToAnsi(p[1])});
            data.pCurrent->m_bModified = data.bMark;
        }
    }

    static void EndElement(tSplitData& data)
    {
        FlushText(data);
        if (data.BlockDepth > 0) {
            data.pBlock->Close();
            if (--data.BlockDepth == 0)
                data.bTextAfterBlock = true;
            return;
        }
        if (data.Stack.empty()) {
            data.pCurrent = nullptr;
        } else {
            data.pCurrent = data.Stack.back();
            data.Stack.pop_back();
        }
    }

    static void CharacterData(tSplitData& data, const XML_Char* s, int len)
    {
        if (len < 1)
            return;
        if (data.bInCData) {
            data.PendingCData.append(s, static_cast<std::size_t>(len));
            return;
        }
        if (data.PendingText.empty()) {
            // Blanks that start a run are trimmed when it is flushed: the
            // indentation between elements is not gathered at all.
            int first = 0;
            while (first < len && static_cast<unsigned char>(s[first]) <= 0x20)
                ++first;
            s += first;
            len -= first;
            if (len == 0)
                return;
        }
        data.PendingText.append(s, static_cast<std::size_t>(len));
    }

    static void StartCData(tSplitData& data)
    {
        FlushText(data);
        data.bInCData = true;
        data.PendingCData.clear();
    }

    static void EndCData(tSplitData& data)
    {
        data.bInCData = false;
        if (data.BlockDepth > 0) {
            EndBlockCData(data);
            return;
        }
        if (!data.PendingCData.empty() && data.pCurrent) {
            CXmlTreeNode& node = *data.pCurrent;
            if (node.m_Value.empty() && !node.m_pChildren) {
                // The common case: the element's own CDATA text, set in place.
                node.m_Value = DecodeXmlText(data.PendingCData, true);
                node.m_bCData = true;
                node.m_bModified = data.bMark;
            } else {
                const bool bJoin = JoinsText(data, node);
                AppendCData(node, DecodeXmlText(data.PendingCData, true), bJoin);
                data.bNeedsResetWalk = true;
            }
        }
        data.PendingCData.clear();
    }

    // The nodes the reader builds for an element of a flat block.
    static void FillNode(CXmlTreeNode& node, std::string_view name, bool bAttributeChild, std::string_view value,
                         bool bCData, bool bModified)
    {
        node.m_Name.assign(name);
        node.m_bAttributeChild = bAttributeChild;
        node.m_Value.assign(value);
        node.m_bCData = bCData;
        node.m_bModified = bModified;
        node.m_pAttributes.reset();
        node.m_pChildren.reset();
    }
    static tXmlNodeAttributes& AttributeList(CXmlTreeNode& node, std::size_t room)
    {
        node.m_pAttributes = std::make_unique<tXmlNodeAttributes>();
        node.m_pAttributes->reserve(room);
        return *node.m_pAttributes;
    }
    static tXmlTreeNodeList& ChildList(CXmlTreeNode& node, std::size_t room)
    {
        node.m_pChildren = std::make_unique<tXmlTreeNodeList>();
        node.m_pChildren->reserve(room);
        return *node.m_pChildren;
    }

private:
    // An element of the block: the same steps as for a node, written to the block.
    static void StartBlockElement(tSplitData& data, const XML_Char* pszNodeName, bool bAttributeChild,
                                  const XML_Char* pszNameAttribute, const XML_Char** ppAttributes)
    {
        CXmlFlatBlock& block = *data.pBlock;
        if (data.BlockDepth == 0) {
            if (!block.IsEmpty()) {
                // A second one: the document is read as nodes.
                block.SetIrregular();
                Stop(data);
                return;
            }
            // The document element gets its child list as for the node.
            CXmlTreeNode& parent = *data.pCurrent;
            parent.m_bModified = data.bMark;
            if (!parent.m_pChildren) {
                parent.m_pChildren = std::make_unique<tXmlTreeNodeList>();
                parent.m_pChildren->reserve(8);
            }
            block.SetPosition(parent.m_pChildren->size());
            data.bTextAfterBlock = false;
        } else {
            block.SetModified(block.GetOpen(), data.bMark);
        }
        const int element = block.Open(pszNodeName, bAttributeChild);
        ++data.BlockDepth;
        AddFlatAttributes(data, block, element, pszNameAttribute, ppAttributes);
    }

    // The tag attributes of an element kept flat (not the name attribute of
    // a value), each marking it as the reader marks what it reads.
    static void AddFlatAttributes(tSplitData& data, CXmlFlatBlock& flat, int element,
                                  const XML_Char* pszNameAttribute, const XML_Char** ppAttributes)
    {
        for (const XML_Char** p = ppAttributes; *p; p += 2) {
            if (p[0] == pszNameAttribute)
                continue;
            if (data.bPlain)
                flat.AddAttribute(element, p[0], std::string_view(p[1]));
            else
                flat.AddAttribute(element, p[0], Utf8ToAnsi(p[1]));
            flat.SetModified(element, data.bMark);
        }
    }

    // Whether the block's open element may take a text: one that holds a
    // text or children already makes mixed content, which is not kept flat
    // (the block is marked irregular and the split stops).
    static bool OpenElementTakesText(tSplitData& data)
    {
        CXmlFlatBlock& block = *data.pBlock;
        if (!block.HasTextOrChildren(block.GetOpen()))
            return true;
        block.SetIrregular();
        Stop(data);
        return false;
    }

    // A trimmed run of text (not empty) of the block's open element.
    static void FlushBlockText(tSplitData& data, const char* text, std::size_t size)
    {
        if (OpenElementTakesText(data))
            data.pBlock->SetText(data.pBlock->GetOpen(), std::string_view(text, size), false, data.bMark);
    }

    static void EndBlockCData(tSplitData& data)
    {
        if (!data.PendingCData.empty() && OpenElementTakesText(data))
            data.pBlock->SetText(data.pBlock->GetOpen(), DecodeXmlText(data.PendingCData, true), true, data.bMark);
        data.PendingCData.clear();
    }

    static void AppendToTextNode(CXmlTreeNode& node, const std::string& text, bool bCData, bool bJoin)
    {
        if (bJoin && node.m_pChildren && !node.m_pChildren->empty()) {
            CXmlTreeNode& last = *node.m_pChildren->back();
            if (last.m_Name.empty() && !last.m_bAttributeChild && last.m_bCData == bCData) {
                last.m_Value += text;
                return;
            }
        }
        std::size_t pos = node.AddChildWithValue(std::string(), text);
        (*node.m_pChildren)[pos]->m_bCData = bCData;
    }
};

namespace {
void XMLCALL OnXmlStartElement(void* pData, const XML_Char* pszName, const XML_Char** ppAttributes)
{
    CXmlReader::StartElement(*static_cast<tSplitData*>(pData), pszName, ppAttributes);
}
void XMLCALL OnXmlEndElement(void* pData, const XML_Char*) { CXmlReader::EndElement(*static_cast<tSplitData*>(pData)); }
void XMLCALL OnXmlCharacterData(void* pData, const XML_Char* s, int len)
{
    CXmlReader::CharacterData(*static_cast<tSplitData*>(pData), s, len);
}
void XMLCALL OnXmlStartCData(void* pData) { CXmlReader::StartCData(*static_cast<tSplitData*>(pData)); }
void XMLCALL OnXmlEndCData(void* pData) { CXmlReader::EndCData(*static_cast<tSplitData*>(pData)); }

// Feeds the text to the parser; texts beyond INT_MAX bytes go in parts.
XML_Status ParseAll(XML_Parser parser, const std::string& text)
{
    constexpr std::size_t kChunk = 1u << 30;
    std::size_t offset = 0;
    do {
        std::size_t n = std::min(kChunk, text.size() - offset);
        bool bFinal = offset + n == text.size();
        XML_Status status = XML_Parse(parser, text.data() + offset, static_cast<int>(n), bFinal ? 1 : 0);
        if (status != XML_STATUS_OK)
            return status;
        offset += n;
    } while (offset < text.size());
    return XML_STATUS_OK;
}

// One parser per thread and encoding, reset between documents instead of
// created anew (creating one costs several allocations). A parse that starts
// while the thread's parser is busy gets a parser of its own.
class CReusableParser
{
public:
    explicit CReusableParser(const char* pszEncoding) : m_pszEncoding(pszEncoding) {}
    CReusableParser(const CReusableParser&) = delete;
    CReusableParser& operator=(const CReusableParser&) = delete;
    ~CReusableParser()
    {
        if (m_Parser)
            XML_ParserFree(m_Parser);
    }

    // A parser ready for a new document, or null when none can be made.
    XML_Parser Acquire()
    {
        if (m_bBusy)
            return nullptr;
        if (m_Parser && XML_ParserReset(m_Parser, m_pszEncoding) != XML_TRUE) {
            XML_ParserFree(m_Parser);
            m_Parser = nullptr;
        }
        if (!m_Parser)
            m_Parser = XML_ParserCreate(m_pszEncoding);
        if (m_Parser)
            m_bBusy = true;
        return m_Parser;
    }
    // Hands the parser back after a document of the given size; after a
    // large one it is freed so that the thread does not keep its buffers.
    void Return(std::size_t documentSize)
    {
        m_bBusy = false;
        if (documentSize > kKeepLimit) {
            XML_ParserFree(m_Parser);
            m_Parser = nullptr;
        }
    }

private:
    static constexpr std::size_t kKeepLimit = 1u << 20;
    const char* m_pszEncoding;
    XML_Parser m_Parser = nullptr;
    bool m_bBusy = false;
};

// Salt for the parser's hash tables, drawn from a generator seeded once per
// thread: without one, expat asks the system for random bytes on every
// document, a system call per parse.
unsigned long NextHashSalt()
{
    thread_local std::mt19937_64 generator([] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }());
    return static_cast<unsigned long>(generator());
}

// The thread's reusable parser for the encoding; null for encodings other
// than the default and ISO-8859-1.
CReusableParser* ThreadParser(const char* pszEncoding)
{
    thread_local CReusableParser defaultParser(nullptr);
    thread_local CReusableParser latin1Parser("ISO-8859-1");
    if (!pszEncoding)
        return &defaultParser;
    if (std::strcmp(pszEncoding, "ISO-8859-1") == 0)
        return &latin1Parser;
    return nullptr;
}

// The parser for one document: the thread's reusable one when it is free,
// else one made for this document alone.
class CParserLease
{
public:
    CParserLease(const char* pszEncoding, std::size_t documentSize) : m_DocumentSize(documentSize)
    {
        m_pReusable = ThreadParser(pszEncoding);
        m_Parser = m_pReusable ? m_pReusable->Acquire() : nullptr;
        if (!m_Parser) {
            m_pReusable = nullptr;
            m_Parser = XML_ParserCreate(pszEncoding);
        }
        if (m_Parser)
            XML_SetHashSalt(m_Parser, NextHashSalt());
    }
    CParserLease(const CParserLease&) = delete;
    CParserLease& operator=(const CParserLease&) = delete;
    ~CParserLease()
    {
        if (m_pReusable)
            m_pReusable->Return(m_DocumentSize);
        else if (m_Parser)
            XML_ParserFree(m_Parser);
    }
    // Null when no parser could be made.
    XML_Parser Get() const { return m_Parser; }

private:
    CReusableParser* m_pReusable = nullptr;
    XML_Parser m_Parser = nullptr;
    std::size_t m_DocumentSize;
};
}  // namespace

namespace {
// Replays the quick scanner's events through the reader's steps; false when
// a step ended the document.
bool ReplayQuickEvents(tSplitData& data, const CXmlQuickEvents& quick)
{
    data.bPlain = true;
    const std::span<const CXmlQuickEvents::tEvent> events = quick.Events();
    for (std::size_t i = 0; i < events.size(); ++i) {
        const CXmlQuickEvents::tEvent& event = events[i];
        switch (event.Kind) {
        case CXmlQuickEvents::eKind::Start: {
            const char* const* names = quick.Names(event);
            CXmlReader::StartElement(data, names[0], const_cast<const XML_Char**>(names + 1));
            break;
        }
        case CXmlQuickEvents::eKind::End:
            CXmlReader::EndElement(data);
            break;
        case CXmlQuickEvents::eKind::Text:
            // Blanks alone give no text, wherever they stand (the reader
            // trims every run), and join no other run: the scanner gives
            // each run between two tags whole.
            if (event.Blank)
                break;
            // A run that no other text joins is given to its element at
            // once, without gathering it first (as a tag after it would).
            if (data.PendingText.empty() && (i + 1 == events.size() || events[i + 1].Kind != CXmlQuickEvents::eKind::Text))
                CXmlReader::FlushRun(data, quick.Text(event), event.Length);
            else
                CXmlReader::CharacterData(data, quick.Text(event), static_cast<int>(event.Length));
            break;
        }
        if (data.bStopped)
            return false;
    }
    return true;
}

// Expat over the document; false when it is not well formed, a step ended it
// or no parser could be made.
bool ParseWithExpat(tSplitData& data, const std::string& text, const char* pszEncoding)
{
    CParserLease lease(pszEncoding, text.size());
    XML_Parser parser = lease.Get();
    if (!parser)
        return false;
    data.Parser = parser;
    XML_SetUserData(parser, &data);
    XML_SetElementHandler(parser, OnXmlStartElement, OnXmlEndElement);
    XML_SetCharacterDataHandler(parser, OnXmlCharacterData);
    XML_SetCdataSectionHandler(parser, OnXmlStartCData, OnXmlEndCData);
    const bool bOk = ParseAll(parser, text) == XML_STATUS_OK;
    data.Parser = nullptr;
    return bOk;
}

// The quick scanner's room, kept by the thread for the next document.
CXmlQuickEvents& ThreadQuickEvents()
{
    thread_local CXmlQuickEvents quick;
    return quick;
}

bool ParseXmlInto(CXmlTreeNode& node, const std::string& text, bool bResetModified, const char* pszEncoding,
                  CXmlFlatBlock* pBlock, const std::string* pBlockName)
{
    tSplitData data;
    data.pTarget = &node;
    data.bMark = !bResetModified;
    data.pBlock = pBlock;
    data.pBlockName = pBlockName;
    // The plain form (what the program writes) is read from the quick
    // scanner's events, the steps expat would take for it; any other
    // document goes to expat. Plain documents are ASCII, so the encoding does
    // not change what they say.
    CXmlQuickEvents& quick = ThreadQuickEvents();
    const bool bQuick = !CXmlQuickScanOff::IsActive() && ScanQuickXml(text, quick);
    bool bOk = bQuick ? ReplayQuickEvents(data, quick) : ParseWithExpat(data, text, pszEncoding);
    data.bPlain = false;
    // The thread keeps the scanner's room for the next document unless this
    // one was large.
    if (text.size() > (1u << 20))
        quick.ReleaseMemory();
    bOk = bOk && !data.bTooDeep;
    if (!bOk)
        node.ClearContent();
    if (bResetModified) {
        if (!bOk || data.bNeedsResetWalk)
            node.SetModifiedDeep(false);
        else
            node.SetModified(false);
    }
    return bOk;
}
}  // namespace

bool ParseXmlWithEncoding(CXmlTreeNode& node, const std::string& text, bool bResetModified, const char* pszEncoding)
{
    return ParseXmlInto(node, text, bResetModified, pszEncoding, nullptr, nullptr);
}

bool ParseXmlKeepingBlock(CXmlTreeNode& node, const std::string& text, bool bResetModified,
                          const std::string& blockName, CXmlFlatBlock& block)
{
    // The encodings ParseXml tries, in its order.
    for (const char* pszEncoding : {static_cast<const char*>(nullptr), "ISO-8859-1"}) {
        // The room a block given by the caller has is used again.
        block.Reset();
        const bool bOk = ParseXmlInto(node, text, bResetModified, pszEncoding, &block, &blockName);
        if (block.IsIrregular()) {
            block.Clear();
            return ::ParseXml(node, text, bResetModified);
        }
        if (bOk)
            return true;
    }
    block.Clear();
    return false;
}

bool ParseXmlFlatKeepingBlock(const std::string& text, const std::string& blockName, CXmlFlatBlock& rest,
                               CXmlFlatBlock& block)
{
    rest.Reset();
    block.Reset();
    if (CXmlQuickScanOff::IsActive())
        return false;
    // One pass over the text fills both blocks: the steps the reader takes
    // for the events of a plain document, without the events.
    // The tree keeps a child list for the block's place in the document
    // element, which an element of the rest without children does not give.
    const bool bOk = ScanQuickXmlFlat(text, blockName, rest, block) && !rest.IsEmpty() &&
                     (block.IsEmpty() || rest.GetChildCount(rest.GetRoot()) > 0);
    if (!bOk) {
        rest.Reset();
        block.Reset();
    }
    return bOk;
}

void CXmlFlatBlock::BuildInto(CXmlTreeNode& node, int element) const
{
    const tElement& e = m_Elements[static_cast<std::size_t>(element)];
    CXmlReader::FillNode(node, Text(e.Name, e.NameLength), e.bAttributeChild, Text(e.Value, e.ValueLength), e.bCData,
                         e.bModified);
    if (e.AttributeCount > 0) {
        tXmlNodeAttributes& attributes = CXmlReader::AttributeList(node, e.AttributeCount);
        for (std::uint32_t i = 0; i < e.AttributeCount; ++i) {
            const tAttribute& a = m_Attributes[e.FirstAttribute + i];
            attributes.push_back(
                tXmlNodeAttribute{std::string(Text(a.Name, a.NameLength)), std::string(Text(a.Value, a.ValueLength))});
        }
    }
    // A node whose children were all taken out has no list, as after removing
    // the last of them.
    if (const std::size_t count = GetChildCount(element); count > 0) {
        tXmlTreeNodeList& children = CXmlReader::ChildList(node, count);
        for (int child = e.FirstChild; child != kNone; child = m_Elements[static_cast<std::size_t>(child)].Next) {
            if (m_Elements[static_cast<std::size_t>(child)].bTaken)
                continue;
            auto* pChild = new CXmlTreeNode();
            children.emplace_back(pChild);
            BuildInto(*pChild, child);
        }
    }
}

bool ParseXml(CXmlTreeNode& node, const std::string& text, bool bResetModified)
{
    if (ParseXmlWithEncoding(node, text, bResetModified, nullptr))
        return true;
    return ParseXmlWithEncoding(node, text, bResetModified, "ISO-8859-1");
}

bool CXmlTreeNode::ParseXml(const std::string& text, bool bResetModified)
{
    return ::ParseXml(*this, text, bResetModified);
}

bool CXmlTreeNode::ParseXmlWithEncoding(const std::string& text, bool bResetModified, const char* pszEncoding)
{
    return ::ParseXmlWithEncoding(*this, text, bResetModified, pszEncoding);
}

bool IsWellFormedXml(const std::string& text, int* pErrorLine)
{
    CParserLease lease(nullptr, text.size());
    XML_Parser parser = lease.Get();
    if (!parser) {
        if (pErrorLine)
            *pErrorLine = 0;
        return false;
    }
    bool bOk = ParseAll(parser, text) == XML_STATUS_OK;
    if (pErrorLine)
        *pErrorLine = bOk ? -1 : static_cast<int>(XML_GetCurrentLineNumber(parser));
    return bOk;
}

std::string TrimXmlText(const std::string& text)
{
    std::size_t first = 0;
    while (first < text.size() && static_cast<unsigned char>(text[first]) <= 0x20)
        ++first;
    if (first == text.size())
        return std::string();
    std::size_t last = text.size() - 1;
    while (static_cast<unsigned char>(text[last]) <= 0x20)
        --last;
    return text.substr(first, last - first + 1);
}

std::string DecodeXmlText(const std::string& text, bool bEntities)
{
    std::string converted = Utf8ToAnsi(text);
    if (!bEntities || converted.find('&') == std::string::npos)
        return converted;
    // The five entities of the writer's escape table, and the carriage
    // return that the writer puts as a character reference.
    static const struct
    {
        const char* Entity;
        char Character;
    } kEntities[] = {{"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&apos;", '\''}, {"&quot;", '"'}, {"&#13;", '\r'}};
    std::string out;
    out.reserve(converted.size());
    std::size_t i = 0;
    while (i < converted.size()) {
        if (converted[i] != '&') {
            out += converted[i++];
            continue;
        }
        bool bReplaced = false;
        for (const auto& e : kEntities) {
            std::size_t n = std::strlen(e.Entity);
            if (converted.compare(i, n, e.Entity) == 0) {
                out += e.Character;
                i += n;
                bReplaced = true;
                break;
            }
        }
        if (!bReplaced)
            out += converted[i++];
    }
    return out;
}
