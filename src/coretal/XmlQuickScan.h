#pragma once
// A quick scanner for the plain form of XML that the program writes itself:
// ASCII text without entity or character references, CDATA sections,
// comments, processing instructions or a document type; attribute values
// without tabs or line ends. A document of that form gives exactly the
// element and text events that expat gives for it, in a fraction of expat's
// time, so the reader takes those events from here and hands every other
// document to expat. The scanner declines whatever it is not sure of, a
// malformed document included; it never decides that a document is bad.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A tag attribute as the scanner reads it: offsets and lengths of its name
// and value in the scanned text.
struct tQuickTagAttribute {
    std::uint32_t Name;
    std::uint32_t NameLength;
    std::uint32_t Value;
    std::uint32_t ValueLength;
};

class CXmlQuickEvents
{
public:
    enum class eKind : std::uint8_t { Start, End, Text };
    struct tEvent {
        eKind Kind;
        // Text: the run holds nothing but blanks (the indentation between
        // elements, which gives no text). No default value: the room for a
        // document's worst case is made without writing to it, and every
        // event added sets all four.
        bool Blank;
        // Start: the element's name in Names(), followed by its attributes'
        // names and values and a null (the form expat's start handler gets).
        // Text: a run of character data in the scanned copy.
        std::uint32_t Offset;
        std::uint32_t Length;
    };

    std::span<const tEvent> Events() const { return {m_Events.Data(), m_Events.Size()}; }
    // The null-terminated list that a Start event points into.
    const char* const* Names(const tEvent& start) const { return m_Names.Data() + start.Offset; }
    // A Text event's characters.
    const char* Text(const tEvent& text) const { return m_Copy.data() + text.Offset; }
    // Gives back the room taken by a large document.
    void ReleaseMemory();

private:
    friend bool ScanQuickXml(std::string_view text, CXmlQuickEvents& events);
    // A list given room for a document's worst case before the scan, so
    // that adding to it checks nothing (a document of n bytes has at most n
    // events and n names).
    template <class T>
    class CRoom
    {
    public:
        void Prepare(std::size_t count)
        {
            if (count > m_Capacity) {
                m_Items.reset(new T[count]);
                m_Capacity = count;
            }
            m_Size = 0;
        }
        void Add(const T& item) { m_Items[m_Size++] = item; }
        std::size_t Size() const { return m_Size; }
        T* Data() { return m_Items.get(); }
        const T* Data() const { return m_Items.get(); }
        void Release()
        {
            m_Items.reset();
            m_Capacity = m_Size = 0;
        }

    private:
        std::unique_ptr<T[]> m_Items;
        std::size_t m_Capacity = 0;
        std::size_t m_Size = 0;
    };
    // The document with a null written after every name and value, which
    // the events point into.
    std::string m_Copy;
    CRoom<const char*> m_Names;
    CRoom<tEvent> m_Events;
    // Scanning state kept for the next document: the open elements' names
    // (offset and length in the copy) and the current element's tag
    // attributes.
    std::vector<std::uint64_t> m_Open;
    std::vector<tQuickTagAttribute> m_Attributes;
};

// True, with the events filled, when the document is of the plain form and
// well formed; false when expat must read it.
bool ScanQuickXml(std::string_view text, CXmlQuickEvents& events);

class CXmlFlatBlock;

// Reads a document of the plain form straight into two flat blocks, as
// ParseXmlFlatKeepingBlock keeps it: the document element's first element
// child named blockName (not an attribute child) in `block`, everything else
// in `rest`. False when the document is not of the plain form, not well
// formed, or holds what is not kept flat (nesting beyond kMaxXmlDepth, a
// second block, mixed content, a text of the document element after the
// block); the blocks are then left part filled, for the caller to empty.
// The blocks are expected empty.
bool ScanQuickXmlFlat(const std::string& text, std::string_view blockName, CXmlFlatBlock& rest, CXmlFlatBlock& block);

// Forgets the documents the flat scan of this thread keeps as models for the
// next ones of their markup, and their room (a thread that scanned a folder
// and lives on).
void ForgetQuickXmlFlatModels();

// The part of a run of text without the blanks and control bytes around it:
// first .. last - 1 (first == last when nothing is left). The reader trims
// every text run so, whichever way it read the document.
inline void XmlTrimmedRange(const char* text, std::size_t size, std::size_t& first, std::size_t& last)
{
    first = 0;
    while (first < size && static_cast<unsigned char>(text[first]) <= 0x20)
        ++first;
    last = size;
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= 0x20)
        --last;
}

// While one exists, the reader of this thread gives every document to expat
// (for comparing the two ways in tests).
class CXmlQuickScanOff
{
public:
    CXmlQuickScanOff();
    ~CXmlQuickScanOff();
    CXmlQuickScanOff(const CXmlQuickScanOff&) = delete;
    CXmlQuickScanOff& operator=(const CXmlQuickScanOff&) = delete;
    static bool IsActive();
};
