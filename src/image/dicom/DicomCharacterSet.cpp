/*
 * Turns DICOM text bytes into UTF-8 on reading, and on writing chooses one character set for a
 * whole data set, converts its texts to it and declares it. Reading tries the library's converter,
 * then a Japanese decoder built on iconv, then a fallback that accepts whatever bytes are left.
 * Writing walks the data set twice when Latin-1 is chosen: once to choose the set from the texts,
 * once to convert them, before anything is stored. The converters are kept per thread in one cache
 * that both directions share, so a pointer taken from it belongs to the calling thread.
 */
#include "image/dicom/DicomCharacterSet.h"

#include <iconv.h>

#include <cerrno>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcelem.h>
#include <dcmtk/dcmdata/dcitem.h>
#include <dcmtk/dcmdata/dcsequen.h>
#include <dcmtk/dcmdata/dcspchrs.h>

#include "coretal/TextConversions.h"

namespace {

// Only the blanks at the two ends go; those inside a name such as "ISO_IR 100" stay. The result is
// compared with the set constants and is part of the converter cache's key, so a padded name must
// not count as another set.
std::string TrimCharsetBlanks(const std::string& text)
{
    const std::size_t begin = text.find_first_not_of(' ');
    if (begin == std::string::npos)
        return std::string();
    const std::size_t end = text.find_last_not_of(' ');
    return text.substr(begin, end - begin + 1);
}

// No byte above 0x7F and no escape: the same text in every DICOM set.
bool IsPlainAsciiText(const std::string& text)
{
    for (char c : text) {
        // An escape has to count as not plain: ISO 2022 text can consist of 7-bit bytes alone and
        // would otherwise pass for ASCII and skip decoding.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80 || byte == 0x1B)
            return false;
    }
    return true;
}

// One converter per pair of sets and thread: a converter keeps the state of
// its iconv descriptors and must not be shared between threads.
DcmSpecificCharacterSet* CharsetConverter(const std::string& from, const std::string& to)
{
    thread_local std::map<std::pair<std::string, std::string>, std::unique_ptr<DcmSpecificCharacterSet>> converters;
    const auto key = std::make_pair(from, to);
    auto it = converters.find(key);
    if (it == converters.end()) {
        auto converter = std::make_unique<DcmSpecificCharacterSet>();
        // A pair the library refuses is stored as a null pointer, so later calls get null at once
        // instead of trying the selection again. Callers must test for it.
        if (converter->selectCharacterSet(OFString(from.c_str()), OFString(to.c_str())).bad())
            converter.reset();
        it = converters.emplace(key, std::move(converter)).first;
    }
    return it->second.get();
}

// The Japanese code extensions (JIS X 0208 and 0212 in G0, JIS X 0201
// katakana in G1), which DCMTK refuses when it is built over the C
// library's iconv: the 7-bit parts are ISO-2022-JP-2 as the C library reads
// it, the 8-bit bytes under ISO 2022 IR 13 half-width katakana.
bool JapaneseIso2022ToUtf8(const std::string& bytes, const std::string& charset, std::string& out)
{
    if (charset.find("ISO 2022 IR 87") == std::string::npos && charset.find("ISO 2022 IR 159") == std::string::npos)
        return false;
    const bool katakana = charset.find("ISO 2022 IR 13") != std::string::npos;
    iconv_t cd = iconv_open("UTF-8", "ISO-2022-JP-2");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    // From here on a failure sets ok and leaves the loop rather than returning, so that the
    // descriptor is closed in one place. After a failure out may hold part of the text and is not
    // to be used.
    out.clear();
    bool ok = true;
    // The descriptor outlives the chunks, so a set switched on by an escape in one chunk still
    // holds in the next. A chunk that ends in the middle of a character fails.
    auto feed = [&](const std::string& chunk) {
        std::vector<char> input(chunk.begin(), chunk.end());
        char* in = input.data();
        std::size_t inLeft = input.size();
        while (ok && inLeft > 0) {
            char buffer[256];
            char* outPtr = buffer;
            std::size_t outLeft = sizeof buffer;
            const std::size_t done = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
            out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
            // E2BIG only says that the 256-byte buffer is full: what it holds has been appended
            // and the loop goes on with the input that is left. Other errors end the decoding.
            if (done == static_cast<std::size_t>(-1) && errno != E2BIG)
                ok = false;
        }
    };
    std::string pending;
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            pending += c;
            continue;
        }
        if (!katakana || byte < 0xA1 || byte > 0xDF) {
            ok = false;
            break;
        }
        // The 7-bit bytes gathered so far are decoded before the katakana is appended, which keeps
        // the output in the order of the input.
        feed(pending);
        pending.clear();
        // The bytes A1 to DF map in order to U+FF61 to U+FF9F, which take three bytes in UTF-8.
        // Byte B1 gives FF61 + 10 = FF71 (all hexadecimal), written as EF BD B1.
        const unsigned long codePoint = 0xFF61 + (byte - 0xA1);
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
    if (ok)
        feed(pending);
    iconv_close(cd);
    return ok;
}

// The library's converter goes back to the default set at these characters, as ISO 2022 text
// requires, and they differ by VR. The empty string is static because a reference is returned.
const OFString& DelimitersOf(DcmEVR vr)
{
    static const OFString none;
    return IsDicomCharacterSetVR(vr) ? DcmVR(vr).getDelimiterChars() : none;
}

// The code point at pos of valid UTF-8 text and its length; 0 for a byte
// that starts no valid sequence.
std::size_t NextCodePoint(const std::string& text, std::size_t pos, unsigned long& codePoint)
{
    // The position must lie below the text's size; it is not checked here. When 0 is returned,
    // codePoint is left as it was.
    const auto lead = static_cast<unsigned char>(text[pos]);
    std::size_t length = 0;
    unsigned long value = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    // C0 and C1 could only start overlong forms and F5 upwards only values above 10FFFF, so the
    // ranges leave them out.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
    } else {
        return 0;
    }
    if (pos + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[pos + k]);
        if ((next & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: C3 A9 starts with 3 and gives 3 << 6 | 29 = E9
        // (hexadecimal).
        value = value << 6 | (next & 0x3F);
    }
    // Refuses values written in more bytes than they need (E0 80 80 would give 0), values above
    // 10FFFF and the surrogates.
    if ((length == 3 && value < 0x800) || (length == 4 && (value < 0x10000 || value > 0x10FFFF)) ||
        (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    codePoint = value;
    return length;
}

// Elements and items are walked one after the other: the library's access by
// number walks its list from the start each time, which a DICOMDIR of
// thousands of records makes slow.
template <class Visit>
void VisitTextElements(DcmItem& item, const Visit& visit)
{
    for (DcmObject* object = item.nextInContainer(nullptr); object; object = item.nextInContainer(object)) {
        auto* element = dynamic_cast<DcmElement*>(object);
        if (!element)
            continue;
        // Items of a sequence are visited where the sequence stands, at any depth. The walk goes
        // on from the element just visited, so a visitor may change its value but must not remove
        // it.
        if (element->ident() == EVR_SQ) {
            auto* sequence = static_cast<DcmSequenceOfItems*>(element);
            for (DcmObject* entry = sequence->nextInContainer(nullptr); entry; entry = sequence->nextInContainer(entry))
                if (auto* child = dynamic_cast<DcmItem*>(entry))
                    VisitTextElements(*child, visit);
        } else if (IsDicomCharacterSetVR(element->ident())) {
            visit(*element);
        }
    }
}

// Replaces the set only in items that already name one; the others inherit from what encloses
// them. An item without a set is still searched, since items nested in it may carry their own.
void DeclareInItems(DcmItem& item, const std::string& charset)
{
    for (DcmObject* object = item.nextInContainer(nullptr); object; object = item.nextInContainer(object)) {
        auto* element = dynamic_cast<DcmElement*>(object);
        if (!element || element->ident() != EVR_SQ)
            continue;
        auto* sequence = static_cast<DcmSequenceOfItems*>(element);
        for (DcmObject* entry = sequence->nextInContainer(nullptr); entry; entry = sequence->nextInContainer(entry)) {
            auto* child = dynamic_cast<DcmItem*>(entry);
            if (!child)
                continue;
            if (child->tagExists(DCM_SpecificCharacterSet, OFFalse))
                child->putAndInsertString(DCM_SpecificCharacterSet, charset.c_str());
            DeclareInItems(*child, charset);
        }
    }
}

}  // namespace

bool IsDicomCharacterSetVR(DcmEVR vr) { return DcmVR(vr).isAffectedBySpecificCharacterSet(); }

std::string DicomTextToUtf8(std::string bytes, const std::string& specificCharacterSet, DcmEVR vr)
{
    if (IsPlainAsciiText(bytes))
        return bytes;
    const std::string charset = TrimCharsetBlanks(specificCharacterSet);
    // UTF-8 needs no converter and ISO_IR 6 has no characters above 7F, so both go straight to the
    // fallback, as does a missing set.
    if (!charset.empty() && charset != kDicomCharsetUtf8 && charset != "ISO_IR 6") {
        // A refused pair and a failed conversion both fall through to the Japanese decoder, which
        // declines sets that are not its own.
        if (DcmSpecificCharacterSet* converter = CharsetConverter(charset, kDicomCharsetUtf8)) {
            OFString converted;
            if (converter->convertString(bytes.data(), bytes.size(), converted, DelimitersOf(vr)).good())
                return std::string(converted.c_str(), converted.length());
        }
        std::string japanese;
        if (JapaneseIso2022ToUtf8(bytes, charset, japanese))
            return japanese;
    }
    // UTF-8 as it stands, anything else byte by byte as Latin-1.
    return AnsiToUtf8(bytes);
}

bool Utf8ToDicomText(const std::string& utf8, const std::string& targetCharacterSet, DcmEVR vr, std::string& out)
{
    // Set first, so that each return of false leaves the unchanged text in out.
    out = utf8;
    const std::string charset = TrimCharsetBlanks(targetCharacterSet);
    if (IsPlainAsciiText(utf8))
        return true;
    // AnsiToUtf8 leaves valid UTF-8 alone, so a text it changes was not UTF-8. This is tested
    // before the UTF-8 target is accepted, or stray bytes would be passed as converted.
    if (AnsiToUtf8(utf8) != utf8)
        return false;
    if (charset == kDicomCharsetUtf8)
        return true;
    DcmSpecificCharacterSet* converter = CharsetConverter(kDicomCharsetUtf8, charset);
    if (!converter)
        return false;
    OFString converted;
    if (converter->convertString(utf8.data(), utf8.size(), converted, DelimitersOf(vr)).bad())
        return false;
    out.assign(converted.c_str(), converted.length());
    return true;
}

std::string DicomItemCharacterSet(DcmItem& item, const std::string& inherited)
{
    // One search: an element of the tag that gives no text is an empty set.
    DcmElement* element = nullptr;
    // OFFalse keeps the search out of nested items, whose set must not be taken for this item's
    // own.
    if (item.findAndGetElement(DCM_SpecificCharacterSet, element, OFFalse).bad() || !element)
        return inherited;
    OFString value;
    if (element->getOFStringArray(value).bad())
        return std::string();
    return std::string(value.c_str(), value.length());
}

// Across calls m_NonAscii only turns true and m_AllLatin1 only turns false, so the order of the
// texts does not matter. U+00E9 keeps Latin-1 possible; U+20AC rules it out for good.
void TDicomCharacterSetChoice::Add(const std::string& utf8)
{
    for (std::size_t pos = 0; pos < utf8.size();) {
        unsigned long codePoint = 0;
        const std::size_t length = NextCodePoint(utf8, pos, codePoint);
        if (length == 0) {
            // Not UTF-8: written as it stands under the UTF-8 set.
            m_NonAscii = true;
            m_AllLatin1 = false;
            return;
        }
        if (codePoint >= 0x80) {
            m_NonAscii = true;
            // Latin-1 has no characters at 0x80 to 0x9F.
            if (codePoint > 0xFF || codePoint < 0xA0)
                m_AllLatin1 = false;
        }
        pos += length;
    }
}

std::string TDicomCharacterSetChoice::Chosen() const
{
    if (!m_NonAscii)
        return std::string();
    return m_AllLatin1 ? kDicomCharsetLatin1 : kDicomCharsetUtf8;
}

bool EncodeDicomTexts(DcmItem& dataset, std::string* error)
{
    TDicomCharacterSetChoice choice;
    VisitTextElements(dataset, [&](DcmElement& element) {
        OFString value;
        // OFFalse asks for the value without normalisation, so that padding and blanks are not
        // lost when the converted text is written back.
        if (element.getOFStringArray(value, OFFalse).good())
            choice.Add(std::string(value.c_str(), value.length()));
    });
    const std::string chosen = choice.Chosen();
    if (chosen.empty())
        return true;
    // Under the UTF-8 set the values already hold the bytes to be written, so only the declaration
    // is left to do.
    if (chosen != kDicomCharsetUtf8) {
        // Every value is converted before any is replaced, so that a failure
        // leaves the data set as it was.
        std::vector<std::pair<DcmElement*, std::string>> converted;
        bool ok = true;
        VisitTextElements(dataset, [&](DcmElement& element) {
            OFString value;
            // The walk cannot be broken off, so after the first failure the remaining visits do
            // nothing and error keeps naming the element that failed.
            if (!ok || element.getOFStringArray(value, OFFalse).bad())
                return;
            const std::string text(value.c_str(), value.length());
            if (IsPlainAsciiText(text))
                return;
            std::string bytes;
            if (!Utf8ToDicomText(text, chosen, element.ident(), bytes)) {
                ok = false;
                if (error)
                    *error = "text not convertible to " + chosen + ": " + element.getTag().toString().c_str();
                return;
            }
            converted.emplace_back(&element, std::move(bytes));
        });
        if (!ok)
            return false;
        // The element pointers are still good because nothing has been inserted or removed since
        // the walk.
        for (auto& [element, bytes] : converted)
            element->putString(bytes.c_str(), static_cast<Uint32>(bytes.size()));
    }
    // The data set itself gets the declaration even if it had none, unlike its items: items
    // without a set then inherit the right one.
    dataset.putAndInsertString(DCM_SpecificCharacterSet, chosen.c_str());
    DeclareInItems(dataset, chosen);
    return true;
}
