/*
 * Builds a dictionary as one byte string in memory, then writes it out in a separate step. The
 * header names offsets of sections that come after it, so Build first asks GetLayout, which forms
 * the same records just to add up their sizes. Both therefore have to go through the same records
 * by way of LanguageRecord and EntryRecord. Nothing is cached: a language or entry added later
 * shows in the next call.
 */
#include "tools/MldWriter.h"

#include <algorithm>
#include <fstream>

CMldWriter::CMldWriter()
{
    source_.primaryId = 9;
    source_.subId = 1;
    source_.isoLanguage = "en";
    source_.isoCountry = "US";
}

// Low byte first: 1252 (0x04E4) goes out as E4 04.
void CMldWriter::PutWord(std::string& out, std::uint16_t value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
}

void CMldWriter::PutDWord(std::string& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// The count takes 16 bits and no terminator follows, so a text may have at most 65,535 bytes for
// its count to match.
void CMldWriter::PutCounted(std::string& out, const std::string& text)
{
    PutWord(out, static_cast<std::uint16_t>(text.size()));
    out += text;
}

std::string CMldWriter::LanguageRecord(const Language& language)
{
    std::string body;
    PutWord(body, language.primaryId);
    // The code fills exactly two bytes, cut when longer and padded with zeros when shorter, so the
    // fields behind it keep their place.
    body += language.isoLanguage.substr(0, 2);
    body.append(2 - std::min<std::size_t>(2, language.isoLanguage.size()), '\0');
    PutWord(body, language.subId);
    body += language.isoCountry.substr(0, 2);
    body.append(2 - std::min<std::size_t>(2, language.isoCountry.size()), '\0');
    PutCounted(body, language.subLanguages);
    PutCounted(body, language.countries);
    PutWord(body, language.charset);
    PutWord(body, language.codePage);
    body += '\0';  // options
    PutCounted(body, language.englishName);
    PutCounted(body, language.nativeName);
    PutCounted(body, language.further);
    body += '\0';
    std::string record;
    // The length includes its own two bytes: with every text empty the body has 24 bytes and the
    // record says 26.
    PutWord(record, static_cast<std::uint16_t>(body.size() + 2));
    return record + body;
}

std::string CMldWriter::EntryRecord(const Entry& entry)
{
    std::string record;
    PutCounted(record, entry.source);
    PutCounted(record, entry.formContext);
    PutCounted(record, entry.componentContext);
    // The number of texts is not stored, so it has to equal the number of added languages.
    for (const std::string& text : entry.texts) {
        PutCounted(record, text);
    }
    return record;
}

CMldWriter::Layout CMldWriter::GetLayout() const
{
    Layout layout;
    // 42 is the size of the header Build writes; the two change together. With a 26-byte source
    // record and nothing added, both offsets are 68.
    std::size_t size = 42 + LanguageRecord(source_).size();
    for (const Language& language : languages_) {
        size += LanguageRecord(language).size();
    }
    layout.translationSectionOffset = static_cast<std::uint32_t>(size);
    for (const Entry& entry : entries_) {
        size += EntryRecord(entry).size();
    }
    layout.infoSectionOffset = static_cast<std::uint32_t>(size);
    return layout;
}

std::string CMldWriter::Build() const
{
    Layout layout = GetLayout();
    std::string out;
    out += magic_.substr(0, 3);
    out.append(3 - std::min<std::size_t>(3, magic_.size()), '\0');
    out += '\x03';  // format version
    out += '\x01';  // little-endian
    out += '\x01';  // 8-bit strings
    out += '\x01';  // both context strings
    out.append(5, '\0');
    // The source language counts too, though it is not in languages_.
    PutWord(out, static_cast<std::uint16_t>(languages_.size() + 1));
    PutDWord(out, 42);
    PutWord(out, static_cast<std::uint16_t>(entries_.size()));
    PutDWord(out, layout.translationSectionOffset);
    PutWord(out, 0);  // custom locales
    PutDWord(out, layout.infoSectionOffset);
    PutWord(out, 0);
    PutDWord(out, layout.infoSectionOffset);
    out.append(6, '\0');
    out += LanguageRecord(source_);
    for (const Language& language : languages_) {
        out += LanguageRecord(language);
    }
    for (const Entry& entry : entries_) {
        out += EntryRecord(entry);
    }
    out += "INFO";  // a section the translator does not read
    return out;
}

bool CMldWriter::WriteFile(const std::string& fileName, const std::string& bytes)
{
    // Binary mode keeps newline bytes as they are. If the file does not open, the write does
    // nothing and the stream stays failed.
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}
