#include "coretal/XmlQuickScan.h"

#include "coretal/SameBytes.h"
#include "coretal/XmlFlatBlock.h"
#include "coretal/XmlRepeatedNames.h"

#include <algorithm>
#include <atomic>
#include <array>
#include <cstring>
#include <string_view>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

thread_local int g_quickScanOff = 0;

// Blanks that may stand between markup in the plain form. A carriage return
// is not among them: expat turns line ends into line feeds, which a copy of
// the bytes would not do.
// Looked up in a table: the runs of indentation between elements are most
// of the bytes the scan steps through one by one, and three comparisons a
// byte took longer than one load.
struct tBlankTable {
    bool Blank[256];
    constexpr tBlankTable() : Blank()
    {
        Blank[static_cast<unsigned char>(' ')] = true;
        Blank[static_cast<unsigned char>('\n')] = true;
        Blank[static_cast<unsigned char>('\t')] = true;
    }
};
constexpr tBlankTable kBlank;
inline bool IsBlank(unsigned char c) { return kBlank.Blank[c]; }

// ASCII name characters: 1 for those that may start a name, 2 for those
// that may only follow.
struct tNameTable {
    unsigned char Kind[256];
    constexpr tNameTable() : Kind()
    {
        for (int c = 0; c < 256; ++c) {
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':')
                Kind[c] = 1;
            else if ((c >= '0' && c <= '9') || c == '-' || c == '.')
                Kind[c] = 2;
        }
    }
};
constexpr tNameTable kName;

inline bool IsNameStart(unsigned char c) { return kName.Kind[c] == 1; }
inline bool IsNameChar(unsigned char c) { return kName.Kind[c] != 0; }

// Character data of the plain form: printable ASCII without "&" (a
// reference), "<" (markup) and ">" (which could close a "]]>"), and tabs
// and line feeds.
struct tTextTable {
    bool Plain[256];
    constexpr tTextTable() : Plain()
    {
        for (int c = 0x20; c < 0x7F; ++c)
            Plain[c] = c != '&' && c != '<' && c != '>';
        Plain[static_cast<unsigned char>('\t')] = true;
        Plain[static_cast<unsigned char>('\n')] = true;
    }
};
constexpr tTextTable kText;

// Attribute values of the plain form: printable ASCII without "&" and "<"
// (expat would turn tabs and line ends into spaces).
inline bool IsPlainValueChar(unsigned char c) { return c >= 0x20 && c < 0x7F && c != '&' && c != '<'; }

#if defined(__SSE2__)
// The bytes of a 16-byte block that are no plain ASCII character (below a
// blank, DEL, or above 0x7F), one bit each.
inline unsigned NonPrintableMask(__m128i block)
{
    // Bytes above 0x7F are negative as signed bytes, so one signed compare
    // takes them together with the control bytes.
    const __m128i low = _mm_cmplt_epi8(block, _mm_set1_epi8(0x20));
    const __m128i del = _mm_cmpeq_epi8(block, _mm_set1_epi8(0x7F));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(low, del)));
}
inline unsigned ByteMask(__m128i block, char c)
{
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(c))));
}
#endif

// The first position from `i` on, before `end`, of a byte that is no
// character of a plain value quoted by `quote` (the closing quote included);
// `end` when there is none. Whole 16-byte blocks are looked at while they lie
// before `end`.
[[gnu::always_inline]] inline std::size_t SkipPlainValue(const char* p, std::size_t i, std::size_t end, unsigned char quote)
{
#if defined(__SSE2__)
    while (end - i >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const unsigned stop = NonPrintableMask(block) | ByteMask(block, '&') | ByteMask(block, '<') |
                              ByteMask(block, static_cast<char>(quote));
        if (stop != 0)
            return i + static_cast<std::size_t>(__builtin_ctz(stop));
        i += 16;
    }
#endif
    while (i < end) {
        const unsigned char c = static_cast<unsigned char>(p[i]);
        if (c == quote || !IsPlainValueChar(c))
            return i;
        ++i;
    }
    return end;
}

// The first position from `i` on, before `end`, of a byte that is no plain
// character data (kText); `end` when there is none.
[[gnu::always_inline]] inline std::size_t SkipPlainText(const char* p, std::size_t i, std::size_t end)
{
#if defined(__SSE2__)
    while (end - i >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const unsigned allowedControl = ByteMask(block, '\t') | ByteMask(block, '\n');
        const unsigned stop = (NonPrintableMask(block) & ~allowedControl) | ByteMask(block, '&') |
                              ByteMask(block, '<') | ByteMask(block, '>');
        if (stop != 0)
            return i + static_cast<std::size_t>(__builtin_ctz(stop));
        i += 16;
    }
#endif
    while (i < end && kText.Plain[static_cast<unsigned char>(p[i])])
        ++i;
    return i;
}

inline std::uint64_t Span(std::size_t offset, std::size_t length)
{
    return (static_cast<std::uint64_t>(offset) << 32) | static_cast<std::uint64_t>(length);
}

class CScanner
{
public:
    CScanner(const char* p, std::size_t n) : m_p(p), m_n(n) {}

    std::size_t m_i = 0;

    unsigned char Peek(std::size_t ahead = 0) const
    {
        return m_i + ahead < m_n ? static_cast<unsigned char>(m_p[m_i + ahead]) : 0;
    }
    [[gnu::always_inline]] bool SkipBlanks()
    {
        const std::size_t start = m_i;
        while (IsBlank(static_cast<unsigned char>(m_p[m_i])))
            ++m_i;
        return m_i > start;
    }
    bool Literal(const char* text)
    {
        const std::size_t length = std::strlen(text);
        if (m_n - m_i < length || std::memcmp(m_p + m_i, text, length) != 0)
            return false;
        m_i += length;
        return true;
    }
    // A quoted plain value; false when the value is not of the plain form.
    [[gnu::always_inline]] bool Value(std::size_t& offset, std::size_t& length)
    {
        const unsigned char quote = Peek();
        if (quote != '"' && quote != '\'')
            return false;
        offset = ++m_i;
        // The copy ends in a null, which is no value character: a value
        // running to the end is refused as before.
        m_i = SkipPlainValue(m_p, m_i, m_n, quote);
        if (m_i >= m_n || static_cast<unsigned char>(m_p[m_i]) != quote)
            return false;
        length = m_i - offset;
        ++m_i;
        return true;
    }
    // "=" with optional blanks around it.
    bool Equals()
    {
        SkipBlanks();
        if (Peek() != '=')
            return false;
        ++m_i;
        SkipBlanks();
        return true;
    }

    // The XML declaration, when the document starts with one: version 1.0,
    // an encoding that reads ASCII as ASCII, and a standalone mark.
    bool Declaration()
    {
        if (!Literal("<?xml"))
            return true;
        if (!SkipBlanks() || !Literal("version") || !Equals())
            return false;
        std::size_t offset = 0, length = 0;
        if (!Value(offset, length) || length != 3 || std::memcmp(m_p + offset, "1.0", 3) != 0)
            return false;
        bool blank = SkipBlanks();
        if (blank && Literal("encoding")) {
            if (!Equals() || !Value(offset, length) || !IsAsciiEncoding(std::string_view(m_p + offset, length)))
                return false;
            blank = SkipBlanks();
        }
        if (blank && Literal("standalone")) {
            if (!Equals() || !Value(offset, length))
                return false;
            const std::string_view value(m_p + offset, length);
            if (value != "yes" && value != "no")
                return false;
            SkipBlanks();
        }
        return Literal("?>");
    }

private:
    static bool IsAsciiEncoding(std::string_view name)
    {
        for (const char* known : {"UTF-8", "ISO-8859-1", "US-ASCII"}) {
            if (name.size() != std::strlen(known))
                continue;
            bool same = true;
            for (std::size_t i = 0; i < name.size() && same; ++i) {
                char c = name[i];
                if (c >= 'a' && c <= 'z')
                    c = static_cast<char>(c - 'a' + 'A');
                same = c == known[i];
            }
            if (same)
                return true;
        }
        return false;
    }

    const char* m_p;
    std::size_t m_n;
};

}  // namespace

// The room for a document's events is made for its worst case and never
// written before use: an event that a default value made written on making
// would take every page of it (65 MB for a 5 MB document).
static_assert(std::is_trivially_default_constructible_v<CXmlQuickEvents::tEvent>);
static_assert(sizeof(CXmlQuickEvents::tEvent) == 12);

namespace {

// The start of a value element, up to its name's quote, and the length of
// the element's name in it.
constexpr std::string_view kValueChildStart = "Attribute name=";
constexpr std::size_t kValueElementName = 9;

// A name at p + i: the position after it, i itself when there is none. (The
// text ends in a null, which no name, value or text holds: the loops stop at
// it.) A plain loop: names and the runs of blanks between markup are short,
// and a look at 16 bytes at once, whose result the next step waits for,
// took longer than the loop whose end the processor guesses.
[[gnu::always_inline]] inline std::size_t NameEnd(const char* p, std::size_t i)
{
    if (!IsNameStart(static_cast<unsigned char>(p[i])))
        return i;
    ++i;
    while (IsNameChar(static_cast<unsigned char>(p[i])))
        ++i;
    return i;
}

// The position after the blanks at p + i.
[[gnu::always_inline]] inline std::size_t BlanksEnd(const char* p, std::size_t i)
{
    while (IsBlank(static_cast<unsigned char>(p[i])))
        ++i;
    return i;
}

// The same for the blanks between markup (n bytes from p): the writer's
// indentation, a line feed and a run of spaces, whose spaces are passed
// eight at a time while eight bytes lie before the end.
[[gnu::always_inline]] inline std::size_t IndentationEnd(const char* p, std::size_t i, std::size_t n)
{
    constexpr std::uint64_t kSpaces = 0x2020202020202020u;
    for (;;) {
        const unsigned char c = static_cast<unsigned char>(p[i]);
        if (c == ' ' && n - i >= 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, p + i, 8);
            const std::uint64_t other = word ^ kSpaces;
            if (other == 0) {
                i += 8;
                continue;
            }
            // The bytes in memory order are the word's from its low end: the
            // first byte that is no space, mostly the markup that ends the run.
            i += static_cast<std::size_t>(__builtin_ctzll(other)) / 8;
            if (!IsBlank(static_cast<unsigned char>(p[i])))
                return i;
        } else if (!IsBlank(c)) {
            return i;
        }
        ++i;
    }
}

// The run of character data at p + at (after a markup) up to the next
// markup, as the plain form has it: false when it holds anything else (the
// blanks first, then plain characters) or reaches the end of the text; else
// `next` is the position of the markup that ends it ("<"), and `text` that of
// its first byte other than a blank (`next` for a run of blanks alone).
[[gnu::always_inline]] inline bool PlainRun(const char* p, std::size_t at, std::size_t n, std::size_t& next,
                                            std::size_t& text)
{
    text = IndentationEnd(p, at, n);
    next = p[text] == '<' ? text : SkipPlainText(p, text, n);
    return p[next] == '<';
}

// The current tag's attributes, in room the thread keeps from tag to tag and
// document to document: adding one is a store and a count (the list's own
// push_back, left out of line in the scan loop, was a call for every value).
class CTagAttributes
{
public:
    explicit CTagAttributes(std::vector<tQuickTagAttribute>& room) : m_Room(room), m_Data(room.data()) {}
    [[gnu::always_inline]] void Add(const tQuickTagAttribute& attribute)
    {
        if (m_Size == m_Room.size()) [[unlikely]]
            Grow();
        m_Data[m_Size++] = attribute;
    }
    void Clear() { m_Size = 0; }
    std::size_t Size() const { return m_Size; }
    const tQuickTagAttribute* Data() const { return m_Data; }
    const tQuickTagAttribute* begin() const { return m_Data; }
    const tQuickTagAttribute* end() const { return m_Data + m_Size; }

private:
    [[gnu::noinline]] void Grow()
    {
        m_Room.resize(std::max<std::size_t>(16, m_Room.size() * 2));
        m_Data = m_Room.data();
    }
    std::vector<tQuickTagAttribute>& m_Room;
    tQuickTagAttribute* m_Data;
    std::size_t m_Size = 0;
};

// The quoted plain value at p + i of the tag attribute named at
// attributeOffset, appended to the tag's: the position after its closing
// quote, 0 when the value is not of the plain form (the text ends in a null,
// which is no value character: a value running to the end is refused).
[[gnu::always_inline]] inline std::size_t TakeValue(const char* p, std::size_t i, std::size_t n,
                                                    std::size_t attributeOffset, std::size_t attributeLength,
                                                    CTagAttributes& attributes)
{
    const unsigned char quote = static_cast<unsigned char>(p[i]);
    if (quote != '"' && quote != '\'')
        return 0;
    const std::size_t valueOffset = ++i;
    i = SkipPlainValue(p, i, n, quote);
    if (i >= n || static_cast<unsigned char>(p[i]) != quote)
        return 0;
    attributes.Add({static_cast<std::uint32_t>(attributeOffset), static_cast<std::uint32_t>(attributeLength),
                    static_cast<std::uint32_t>(valueOffset), static_cast<std::uint32_t>(i - valueOffset)});
    return i + 1;
}

// The plain form's markup read from `p` (n bytes followed by a null), each
// step handed to the sink: Start(name offset, name length, the tag
// attributes, their count, whether the tag began <Attribute name= and so
// has that value first) once the whole start tag is read, End() for an
// end tag (and after the Start of an empty element), Text(start, end, blank)
// for a run of character data inside the document element. A sink's false
// ends the scan; so does whatever is not of the plain form or not well
// formed. True when the document element was closed with only blanks after
// it. The position is kept in a local and every byte read directly: the
// text ends in a null, so a look one byte past a markup character or a
// name stays within it, and the null stops every run.
template <class tSink>
bool ScanPlainMarkup(const char* p, std::size_t n, tSink& sink, std::vector<std::uint64_t>& open,
                     std::vector<tQuickTagAttribute>& attributeRoom)
{
    open.clear();
    CTagAttributes attributes(attributeRoom);
    CXmlRepeatedNames names;
    std::size_t i = 0;
    {
        CScanner scan(p, n);
        if (!scan.Declaration())
            return false;
        i = scan.m_i;
    }
    i = BlanksEnd(p, i);
    // Only blanks may follow the document element.
    const auto closedWhole = [&](std::size_t at) { return BlanksEnd(p, at) >= n; };
    bool rootSeen = false;
    while (i < n) {
        if (p[i] != '<') {
            // Character data inside the document element.
            if (open.empty())
                return false;
            // A run of blanks alone is marked.
            std::size_t end = 0, text = 0;
            if (!PlainRun(p, i, n, end, text) || !sink.Text(i, end, text == end))
                return false;
            i = end;
            continue;
        }
        const unsigned char second = static_cast<unsigned char>(p[i + 1]);
        if (second == '/') {
            // An end tag: the name of the open element, blanks, ">".
            if (open.empty())
                return false;
            // Compared with the open element's name at once instead of read
            // as a name first: the name must hold those characters and end
            // there (the text ends in a null, which no name holds).
            const std::size_t start = i + 2;
            const std::uint64_t top = open.back();
            const std::size_t length = top & 0xFFFFFFFFu;
            if (n - start < length || !SameBytes(p + start, p + (top >> 32), length) ||
                IsNameChar(static_cast<unsigned char>(p[start + length])))
                return false;
            i = BlanksEnd(p, start + length);
            if (p[i] != '>')
                return false;
            ++i;
            open.pop_back();
            if (!sink.End())
                return false;
            if (open.empty())
                return closedWhole(i);
            continue;
        }
        if (second == '!' || second == '?' || (rootSeen && open.empty()))
            return false;
        // A start tag.
        const std::size_t nameOffset = i + 1;
        std::size_t nameLength = 0;
        attributes.Clear();
        names.Clear();
        bool valueElement = false;
        if (n - nameOffset > kValueChildStart.size() &&
            SameBytes(p + nameOffset, kValueChildStart.data(), kValueChildStart.size()) &&
            (p[nameOffset + kValueChildStart.size()] == '"' || p[nameOffset + kValueChildStart.size()] == '\'')) {
            // Most elements of a description are values, <Attribute
            // name="...">: that start is taken at once instead of byte by
            // byte, up to the opening quote of the name's value. What
            // follows the value is read as after any tag attribute.
            nameLength = kValueElementName;
            valueElement = true;
            i = nameOffset + kValueChildStart.size();
            i = TakeValue(p, i, n, nameOffset + kValueElementName + 1, 4, attributes);
            if (i == 0)
                return false;
            names.Add(std::string_view(p + nameOffset + kValueElementName + 1, 4));
        } else {
            i = NameEnd(p, nameOffset);
            nameLength = i - nameOffset;
            if (nameLength == 0)
                return false;
        }
        bool empty = false;
        for (;;) {
            const std::size_t before = i;
            i = BlanksEnd(p, i);
            const unsigned char c = static_cast<unsigned char>(p[i]);
            if (c == '>') {
                ++i;
                break;
            }
            if (c == '/') {
                if (p[i + 1] != '>')
                    return false;
                i += 2;
                empty = true;
                break;
            }
            if (i == before)
                return false;
            const std::size_t attributeOffset = i;
            i = NameEnd(p, i);
            const std::size_t attributeLength = i - attributeOffset;
            if (attributeLength == 0)
                return false;
            // A name met twice ends the plain form.
            if (!names.Add(std::string_view(p + attributeOffset, attributeLength)))
                return false;
            // "=" with optional blanks around it, and a quoted plain value.
            i = BlanksEnd(p, i);
            if (p[i] != '=')
                return false;
            i = BlanksEnd(p, i + 1);
            i = TakeValue(p, i, n, attributeOffset, attributeLength, attributes);
            if (i == 0)
                return false;
        }
        if (!sink.Start(nameOffset, nameLength, attributes.Data(), attributes.Size(), valueElement))
            return false;
        rootSeen = true;
        if (empty) {
            if (!sink.End())
                return false;
            if (open.empty())
                return closedWhole(i);
        } else {
            open.push_back(Span(nameOffset, nameLength));
        }
    }
    // The document ended inside an element, or had none.
    return false;
}

// Writes the steps as events, in the form expat's handlers get them: the
// names and values in the copy the scan reads, each ended by a null.
template <class tNames, class tEvents>
class CQuickEventSink
{
public:
    CQuickEventSink(char* p, tNames& names, tEvents& events) : m_p(p), m_Names(names), m_Events(events) {}

    bool Text(std::size_t start, std::size_t end, bool blank)
    {
        m_Events.Add({CXmlQuickEvents::eKind::Text, blank, static_cast<std::uint32_t>(start),
                      static_cast<std::uint32_t>(end - start)});
        return true;
    }
    bool End()
    {
        m_Events.Add({CXmlQuickEvents::eKind::End, false, 0, 0});
        return true;
    }
    bool Start(std::size_t nameOffset, std::size_t nameLength, const tQuickTagAttribute* attributes, std::size_t count,
               bool /*valueElement*/)
    {
        const std::size_t first = m_Names.Size();
        m_Names.Add(m_p + nameOffset);
        for (std::size_t i = 0; i < count; ++i) {
            const tQuickTagAttribute& a = attributes[i];
            m_Names.Add(m_p + a.Name);
            m_Names.Add(m_p + a.Value);
            // The name ends at "=" or a blank, the value at its closing
            // quote, both read already.
            m_p[a.Name + a.NameLength] = '\0';
            m_p[a.Value + a.ValueLength] = '\0';
        }
        // The element's name ends at a blank, "/" or ">", all read by now.
        m_p[nameOffset + nameLength] = '\0';
        m_Names.Add(nullptr);
        m_Events.Add({CXmlQuickEvents::eKind::Start, false, static_cast<std::uint32_t>(first), 0});
        return true;
    }

private:
    char* m_p;
    tNames& m_Names;
    tEvents& m_Events;
};

}  // namespace

bool ScanQuickXml(std::string_view text, CXmlQuickEvents& events)
{
    events.m_Open.clear();
    // Offsets are kept in 32 bits.
    if (text.size() >= 0xFFFFFFFFu)
        return false;
    events.m_Events.Prepare(text.size() + 1);
    events.m_Names.Prepare(text.size() + 1);
    events.m_Copy.assign(text.data(), text.size());
    // The copy does not move after the assignment above: the events point
    // into it.
    char* const p = events.m_Copy.data();
    CQuickEventSink sink(p, events.m_Names, events.m_Events);
    return ScanPlainMarkup(p, text.size(), sink, events.m_Open, events.m_Attributes);
}

namespace {

// Fills the two flat blocks straight from the scan, with the steps the
// reader takes for the events of a plain document kept flat whole: the
// element named blockName among the document element's children (not an
// attribute child) goes to `block`, the rest of the document to `rest`.
// Every element is marked modified when it gets a child, a text or a tag
// attribute, and the document element at once, as the reader marks what it
// reads. Whatever the reader would not keep flat (too deep, a second block,
// mixed content, a text of the document element after the block) ends the
// scan.
class CFlatBlockSink
{
public:
    CFlatBlockSink(const char* p, std::size_t n, std::string_view blockName, CXmlFlatBlock& rest,
                   CXmlFlatBlock& block)
        : m_p(p), m_n(n), m_BlockName(blockName), m_Rest(rest), m_Block(block)
    {
    }

    bool Text(std::size_t start, std::size_t end, bool blank)
    {
        // Blanks alone give no text; a run is trimmed of the blanks around
        // it (the plain form has no other bytes below 0x21).
        if (blank)
            return true;
        std::size_t first = 0, last = 0;
        XmlTrimmedRange(m_p + start, end - start, first, last);
        if (first == last)
            return true;
        end = start + last;
        start += first;
        CXmlFlatBlock* flat = &m_Block;
        std::size_t base = m_BlockBase;
        if (m_BlockDepth == 0) {
            // A text of the document element after the block is a text node
            // of its own in the tree.
            if (m_RestDepth == 1 && !m_Block.IsEmpty())
                return false;
            flat = &m_Rest;
            base = 0;
        }
        const int open = flat->GetOpen();
        // A second text, or one after children: mixed content.
        if (flat->HasTextOrChildren(open))
            return false;
        flat->SetTextAt(open, static_cast<std::uint32_t>(start - base), static_cast<std::uint32_t>(end - start),
                        false, true);
        return true;
    }

    bool End()
    {
        if (m_BlockDepth > 0) {
            m_Block.Close();
            --m_BlockDepth;
        } else {
            m_Rest.Close();
            --m_RestDepth;
        }
        return true;
    }

    bool Start(std::size_t nameOffset, std::size_t nameLength, const tQuickTagAttribute* attributes, std::size_t count,
               bool valueElement)
    {
        if (m_RestDepth + m_BlockDepth + 1 > kMaxXmlDepth)
            return false;
        std::size_t nameAt = nameOffset;
        std::size_t nameSize = nameLength;
        // An element "Attribute" with a tag attribute "name" is the
        // attribute child of that name (a value element's is its first).
        bool attributeChild = false;
        std::size_t nameAttribute = count;
        if (valueElement) {
            nameAttribute = 0;
            nameAt = attributes[0].Value;
            nameSize = attributes[0].ValueLength;
            attributeChild = true;
        } else if (nameLength == 9 && SameBytes(m_p + nameOffset, "Attribute", 9)) {
            for (std::size_t i = 0; i < count; ++i) {
                const tQuickTagAttribute& a = attributes[i];
                if (a.NameLength == 4 && SameBytes(m_p + a.Name, "name", 4)) {
                    nameAttribute = i;
                    nameAt = a.Value;
                    nameSize = a.ValueLength;
                    attributeChild = true;
                    break;
                }
            }
        }
        CXmlFlatBlock* flat = &m_Block;
        if (m_BlockDepth > 0) {
            m_Block.SetModified(m_Block.GetOpen(), true);
            ++m_BlockDepth;
        } else if (m_RestDepth == 1 && !attributeChild && std::string_view(m_p + nameAt, nameSize) == m_BlockName) {
            // The block: once only.
            if (!m_Block.IsEmpty())
                return false;
            // (The document element is marked since it was opened.)
            m_Block.SetPosition(m_Rest.GetChildCount(m_Rest.GetOpen()));
            ++m_BlockDepth;
            // The block's texts are the document's bytes from its start tag
            // on, copied once: its names, values and texts are kept where
            // they stand in them.
            m_BlockBase = nameOffset - 1;
            m_Block.UseDocumentText(std::string_view(m_p + m_BlockBase, m_n - m_BlockBase));
        } else {
            flat = &m_Rest;
            if (m_RestDepth > 0)
                m_Rest.SetModified(m_Rest.GetOpen(), true);
            else if (m_Rest.IsEmpty())
                m_Rest.UseDocumentText(std::string_view(m_p, m_n));  // the same for the rest, whole
            ++m_RestDepth;
        }
        const std::size_t base = flat == &m_Block ? m_BlockBase : 0;
        const int element =
            flat->OpenAt(static_cast<std::uint32_t>(nameAt - base), static_cast<std::uint32_t>(nameSize), attributeChild);
        if (flat == &m_Rest && m_RestDepth == 1)
            m_Rest.SetModified(element, true);
        for (std::size_t i = 0; i < count; ++i) {
            if (i == nameAttribute)
                continue;
            const tQuickTagAttribute& a = attributes[i];
            flat->AddAttributeAt(element, static_cast<std::uint32_t>(a.Name - base), a.NameLength,
                                 static_cast<std::uint32_t>(a.Value - base), a.ValueLength);
            flat->SetModified(element, true);
        }
        return true;
    }

    // Where the block's copy of the document starts (its start tag).
    std::size_t BlockBase() const { return m_BlockBase; }

private:
    const char* m_p;
    std::size_t m_n;
    std::string_view m_BlockName;
    CXmlFlatBlock& m_Rest;
    CXmlFlatBlock& m_Block;
    // Open elements of each block.
    int m_RestDepth = 0;
    int m_BlockDepth = 0;
    // Where the block's copy of the document starts.
    std::size_t m_BlockBase = 0;
};

// The last documents of the plain form that the flat scan read whole on this
// thread, as models for the next. The program writes its descriptions
// alike: the files of a folder mostly differ in their texts alone, their
// markup and the blanks between it the same byte for byte as those of a
// file before them (the files of one export in a few forms, the entry of
// each file standing in its own place). A document whose texts stand where
// a model's do, between pieces of markup and blanks that are the model's,
// gives the model's blocks with the names and texts moved to where they
// stand in it: the scan takes every decision (nesting, the block, mixed
// content) from the markup and from which runs of character data hold text.
// Each text is checked as the scan checks it (plain characters up to a
// markup, more than blanks), each piece compared with the model's; a
// document that no model fits is left to the scan, which then makes it a
// model in place of the one used least recently.
class CFlatScanMemo
{
public:
    // Gives the blocks of a document that fits a model; false (the blocks
    // untouched) for any other.
    bool Give(const std::string& text, std::string_view blockName, CXmlFlatBlock& rest, CXmlFlatBlock& block)
    {
        // A document far larger than any model holds long texts: looked at
        // once, by the scan, instead of once for each model.
        if (text.size() > kLargestFitted)
            return false;
        // The files of an export come one after another, each of its own
        // form (its entry in its own place): the model that came after the
        // last one used, the last time it was used, is tried first. A model
        // that does not fit mostly differs only where the entries do, after
        // many pieces compared.
        const std::size_t guess = m_Last < kModels ? m_Models[m_Last].Next : kModels;
        if (guess < kModels && TryModel(guess, text, blockName, rest, block))
            return true;
        for (std::size_t k = 0; k < kModels; ++k) {
            if (k != guess && TryModel(k, text, blockName, rest, block))
                return true;
        }
        return false;
    }

    // Makes the document just read whole, and the blocks it gave, a model
    // (blockBase: where the block's text starts). A large document is not
    // kept (nor its room).
    // The blocks get the model's forms, which the blocks of the documents
    // that fit it get too.
    void Keep(const std::string& text, std::string_view blockName, CXmlFlatBlock& rest, CXmlFlatBlock& block,
              std::size_t blockBase)
    {
        if (text.size() > kLargestModel)
            return;
        tModel* slot = &m_Models[0];
        for (tModel& model : m_Models) {
            if (!model.Valid) {
                slot = &model;
                break;
            }
            if (model.Used < slot->Used)
                slot = &model;
        }
        tModel& model = *slot;
        model.Valid = false;
        const char* const p = text.c_str();
        const std::size_t n = text.size();
        // The markups (offset << 32 | length) and whether the run after each
        // holds text; the pieces between the runs of text, and the piece of
        // each markup.
        m_Tokens.clear();
        m_RunText.clear();
        model.Pieces.clear();
        m_TokenPiece.clear();
        std::size_t pos = BlanksEnd(p, 0);
        if (p[pos] != '<')
            return;
        model.Declaration = p[pos + 1] == '?';
        std::size_t pieceStart = pos;
        for (;;) {
            const void* nextMarkup = pos + 1 < n ? std::memchr(p + pos + 1, '<', n - pos - 1) : nullptr;
            const std::size_t segmentEnd =
                nextMarkup ? static_cast<std::size_t>(static_cast<const char*>(nextMarkup) - p) : n;
            // A markup ends at the last ">" before the next markup: runs of
            // character data hold none.
            const void* close = memrchr(p + pos, '>', segmentEnd - pos);
            if (!close)
                return;
            const std::size_t tokenEnd = static_cast<std::size_t>(static_cast<const char*>(close) - p) + 1;
            m_Tokens.push_back((static_cast<std::uint64_t>(pos) << 32) | (tokenEnd - pos));
            m_TokenPiece.push_back(static_cast<std::uint32_t>(model.Pieces.size()));
            bool hasText = false;
            std::size_t next = n;
            if (nextMarkup) {
                std::size_t text = 0;
                if (!PlainRun(p, tokenEnd, n, next, text) || next != segmentEnd)
                    return;
                hasText = text != next;
            }
            m_RunText.push_back(hasText ? 1 : 0);
            if (hasText || !nextMarkup)
                model.Pieces.push_back((static_cast<std::uint64_t>(pieceStart) << 32) | (tokenEnd - pieceStart));
            if (!nextMarkup)
                break;
            pos = next;
            if (hasText)
                pieceStart = pos;
        }
        if (!rest.MapToTokens(0, m_Tokens, m_RunText, model.RestPiece))
            return;
        std::size_t texts = rest.CountTexts();
        if (!block.IsEmpty()) {
            const auto at =
                std::lower_bound(m_Tokens.begin(), m_Tokens.end(), static_cast<std::uint64_t>(blockBase) << 32);
            if (at == m_Tokens.end() || (*at >> 32) != blockBase ||
                !block.MapToTokens(blockBase, m_Tokens, m_RunText, model.BlockPiece))
                return;
            model.BlockPiece0 = m_TokenPiece[static_cast<std::size_t>(at - m_Tokens.begin())];
            model.BlockBase = blockBase;
            texts += block.CountTexts();
        }
        // Every run of text is an element's text (the scan refuses mixed
        // content), so the texts moved are all there are.
        if (texts != static_cast<std::size_t>(std::count(m_RunText.begin(), m_RunText.end(), 1)))
            return;
        // The elements by piece: an element with a text has its start tag
        // last in its piece, the text following it.
        for (std::uint32_t& at : model.RestPiece)
            at = m_TokenPiece[at];
        for (std::uint32_t& at : model.BlockPiece)
            at = m_TokenPiece[at];
        model.Text.assign(text);
        model.BlockName.assign(blockName);
        model.Rest = rest;
        model.Block = block;
        if (m_Moved.size() < model.Pieces.size()) {
            m_Moved.resize(model.Pieces.size());
            m_Texts.resize(model.Pieces.size());
        }
        // Two forms, one for each block, never given before in this process.
        static std::atomic<std::uint64_t> nextForm{1};
        const std::uint64_t form = nextForm.fetch_add(2, std::memory_order_relaxed);
        rest.SetForm(form);
        model.Rest.SetForm(form);
        if (!block.IsEmpty()) {
            block.SetForm(form + 1);
            model.Block.SetForm(form + 1);
        }
        model.Used = ++m_Clock;
        model.Valid = true;
        model.Next = kModels;
        const std::size_t index = static_cast<std::size_t>(&model - m_Models.data());
        if (m_Last < kModels)
            m_Models[m_Last].Next = index;
        m_Last = index;
    }

private:
    // Larger descriptions are rare and would keep their room.
    static constexpr std::size_t kLargestModel = 64 * 1024;
    static constexpr std::size_t kLargestFitted = 4 * kLargestModel;
    // The forms of the files of an export of a few series, and then some.
    static constexpr std::size_t kModels = 8;

    struct tModel {
        bool Valid = false;
        // The model starts with its declaration.
        bool Declaration = false;
        std::uint64_t Used = 0;
        std::string BlockName;
        std::string Text;
        // The model's markup and blanks between its texts (offset << 32 |
        // length): a text follows each piece but the last.
        std::vector<std::uint64_t> Pieces;
        CXmlFlatBlock Rest;
        CXmlFlatBlock Block;
        // The piece of each element's start tag, for each block; the piece
        // of the block's own start tag, and where that stands.
        std::vector<std::uint32_t> RestPiece;
        std::vector<std::uint32_t> BlockPiece;
        std::uint32_t BlockPiece0 = 0;
        std::size_t BlockBase = 0;
        // The model that the document after this one fitted (or was made
        // into), kModels for none.
        std::size_t Next = kModels;
    };

    bool TryModel(std::size_t k, const std::string& text, std::string_view blockName, CXmlFlatBlock& rest,
                  CXmlFlatBlock& block)
    {
        tModel& model = m_Models[k];
        if (!model.Valid || !Fits(model, text, blockName))
            return false;
        model.Used = ++m_Clock;
        if (m_Last < kModels)
            m_Models[m_Last].Next = k;
        m_Last = k;
        Fill(model, text, rest, block);
        return true;
    }

    // Whether the document fits the model, with the moves of its pieces and
    // the spans of its texts noted.
    bool Fits(const tModel& model, const std::string& text, std::string_view blockName)
    {
        if (blockName != model.BlockName)
            return false;
        const char* const p = text.c_str();
        const std::size_t n = text.size();
        // Blanks may stand before the document element, not before the
        // declaration.
        std::size_t pos = model.Declaration ? 0 : BlanksEnd(p, 0);
        const std::size_t pieces = model.Pieces.size();
        const char* const markup = model.Text.data();
        for (std::size_t j = 0;; ++j) {
            const std::size_t start = model.Pieces[j] >> 32;
            const std::size_t length = model.Pieces[j] & 0xFFFFFFFFu;
            if (n - pos < length || std::memcmp(p + pos, markup + start, length) != 0)
                return false;
            m_Moved[j] = static_cast<std::int64_t>(pos) - static_cast<std::int64_t>(start);
            pos += length;
            if (j + 1 == pieces)
                break;
            // A text, trimmed as the scan trims it.
            std::size_t next = 0, text = 0;
            if (!PlainRun(p, pos, n, next, text) || text == next)
                return false;
            std::size_t first = 0, last = 0;
            XmlTrimmedRange(p + text, next - text, first, last);
            m_Texts[j] = (static_cast<std::uint64_t>(text + first) << 32) | (last - first);
            pos = next;
        }
        // Only blanks after the document element.
        return BlanksEnd(p, pos) >= n;
    }

    void Fill(const tModel& model, const std::string& text, CXmlFlatBlock& rest, CXmlFlatBlock& block) const
    {
        rest.AssignMoved(model.Rest, text, 0, model.RestPiece.data(), m_Moved.data(), 0, m_Texts.data());
        if (!model.Block.IsEmpty()) {
            const std::int64_t baseMoved = m_Moved[model.BlockPiece0];
            const auto base = static_cast<std::size_t>(static_cast<std::int64_t>(model.BlockBase) + baseMoved);
            block.AssignMoved(model.Block, std::string_view(text).substr(base), base, model.BlockPiece.data(),
                              m_Moved.data(), baseMoved, m_Texts.data());
        }
    }

    std::array<tModel, kModels> m_Models;
    std::uint64_t m_Clock = 0;
    // The model the last document fitted or made, kModels for none.
    std::size_t m_Last = kModels;
    // A document's moves and texts, and a model's markups while it is made,
    // in room kept.
    std::vector<std::int64_t> m_Moved;
    std::vector<std::uint64_t> m_Texts;
    std::vector<std::uint64_t> m_Tokens;
    std::vector<unsigned char> m_RunText;
    std::vector<std::uint32_t> m_TokenPiece;
};

// The scanning state the thread keeps for the next document.
struct tFlatScanState {
    std::vector<std::uint64_t> Open;
    std::vector<tQuickTagAttribute> Attributes;
    CFlatScanMemo Memo;
};

tFlatScanState& FlatScanState()
{
    thread_local tFlatScanState state;
    return state;
}

}  // namespace

bool ScanQuickXmlFlat(const std::string& text, std::string_view blockName, CXmlFlatBlock& rest, CXmlFlatBlock& block)
{
    // Offsets are kept in 32 bits.
    if (text.size() >= 0xFFFFFFFFu)
        return false;
    tFlatScanState& state = FlatScanState();
    if (state.Memo.Give(text, blockName, rest, block))
        return true;
    // The text is read where it is: a string ends in a null, which the
    // scanner's loops stop at.
    CFlatBlockSink sink(text.c_str(), text.size(), blockName, rest, block);
    const bool ok = ScanPlainMarkup(text.c_str(), text.size(), sink, state.Open, state.Attributes);
    if (ok)
        state.Memo.Keep(text, blockName, rest, block, sink.BlockBase());
    if (text.size() > (1u << 20)) {
        std::vector<std::uint64_t>().swap(state.Open);
        std::vector<tQuickTagAttribute>().swap(state.Attributes);
    }
    return ok;
}

void ForgetQuickXmlFlatModels() { FlatScanState().Memo = CFlatScanMemo(); }

void CXmlQuickEvents::ReleaseMemory()
{
    std::string().swap(m_Copy);
    m_Names.Release();
    m_Events.Release();
    std::vector<std::uint64_t>().swap(m_Open);
    std::vector<tQuickTagAttribute>().swap(m_Attributes);
}

CXmlQuickScanOff::CXmlQuickScanOff() { ++g_quickScanOff; }
CXmlQuickScanOff::~CXmlQuickScanOff() { --g_quickScanOff; }
bool CXmlQuickScanOff::IsActive() { return g_quickScanOff > 0; }
