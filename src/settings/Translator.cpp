#include "settings/Translator.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

namespace {

// A cursor over the dictionary bytes; every read past the end fails.
class CReader {
public:
    explicit CReader(const std::string& data) : data_(data) {}

    std::size_t Position() const { return pos_; }

    bool ReadFixedString(std::size_t n, std::string& text)
    {
        if (n > data_.size() - pos_) {
            return false;
        }
        text.assign(data_, pos_, n);
        pos_ += n;
        std::size_t zero = text.find('\0');
        if (zero != std::string::npos) {
            text.resize(zero);
        }
        return true;
    }

    bool ReadWord(std::uint16_t& value)
    {
        std::string bytes;
        if (!ReadRaw(2, bytes)) {
            return false;
        }
        value = static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[0]) |
                                           (static_cast<unsigned char>(bytes[1]) << 8));
        return true;
    }

    bool ReadDWord(std::uint32_t& value)
    {
        std::string bytes;
        if (!ReadRaw(4, bytes)) {
            return false;
        }
        value = 0;
        for (int i = 3; i >= 0; --i) {
            value = (value << 8) | static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
        }
        return true;
    }

    bool ReadCounted(std::string& text)
    {
        std::uint16_t length;
        return ReadWord(length) && ReadFixedString(length, text);
    }

    bool Skip(std::size_t n)
    {
        if (n > data_.size() - pos_) {
            return false;
        }
        pos_ += n;
        return true;
    }

    void Seek(std::size_t pos) { pos_ = std::min(pos, data_.size()); }

private:
    bool ReadRaw(std::size_t n, std::string& bytes)
    {
        if (n > data_.size() - pos_) {
            return false;
        }
        bytes.assign(data_, pos_, n);
        pos_ += n;
        return true;
    }

    const std::string& data_;
    std::size_t pos_ = 0;
};

constexpr std::size_t kHeaderSize = 68;
constexpr std::size_t kSourceCodePageOffset = 58;

bool ReadLanguage(CReader& reader, TRQTranslatorLanguage& language, unsigned& codePage)
{
    std::uint16_t recordSize, charset, codePageWord;
    std::string subLanguages, countries, further;
    std::uint8_t unused = 0;
    (void)unused;
    if (!reader.ReadWord(recordSize) || !reader.ReadWord(language.PrimaryId) ||
        !reader.ReadFixedString(2, language.IsoLanguage) || !reader.ReadWord(language.SubId) ||
        !reader.ReadFixedString(2, language.IsoCountry) || !reader.ReadCounted(subLanguages) ||
        !reader.ReadCounted(countries) || !reader.ReadWord(charset) || !reader.ReadWord(codePageWord) ||
        !reader.Skip(1) || !reader.ReadCounted(language.EnglishName) || !reader.ReadCounted(language.NativeName) ||
        !reader.ReadCounted(further) || !reader.Skip(1)) {
        return false;
    }
    language.CodePage = codePageWord;
    codePage = codePageWord;
    language.NativeName = CodePageToUtf8(language.NativeName, codePage);
    language.EnglishName = CodePageToUtf8(language.EnglishName, 1252);
    return true;
}

bool ReadTranslation(CReader& reader, std::size_t languageCount, TRQTranslatorTranslation& translation)
{
    std::string formContext, componentContext;
    if (!reader.ReadCounted(translation.SourceText) || !reader.ReadCounted(formContext) ||
        !reader.ReadCounted(componentContext)) {
        return false;
    }
    translation.Texts.resize(languageCount);
    for (std::string& text : translation.Texts) {
        if (!reader.ReadCounted(text)) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string CodePageToUtf8(const std::string& text, unsigned codePage)
{
    if (codePage == 0) {
        codePage = 1252;
    }
    if (codePage == 65001 || text.empty()) {
        return text;
    }
    bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
        return text;
    }
    std::string name = "CP" + std::to_string(codePage);
    iconv_t cd = iconv_open("UTF-8", name.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        cd = iconv_open("UTF-8", "CP1252");
        if (cd == reinterpret_cast<iconv_t>(-1)) {
            return text;
        }
    }
    std::string out;
    std::string input = text;
    char* in = input.data();
    std::size_t inLeft = input.size();
    char buffer[256];
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof(buffer);
        std::size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        if (rc == static_cast<std::size_t>(-1)) {
            if (errno == E2BIG) {
                continue;
            }
            // A byte the code page does not define, or a cut multi-byte
            // sequence: mark it and go on with the next byte.
            out += '?';
            ++in;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return out;
}

std::uint16_t TRQTranslatorLanguage::GetLanguageId() const
{
    return static_cast<std::uint16_t>((SubId << 10) | PrimaryId);
}

TRQTranslator::TRQTranslator() = default;

std::string TRQTranslator::GetFileName() const
{
    std::lock_guard<std::recursive_mutex> lock(Synchronizer);
    return FileName;
}

std::uint16_t TRQTranslator::GetLanguageId() const
{
    std::lock_guard<std::recursive_mutex> lock(Synchronizer);
    return LanguageId;
}

int TRQTranslator::GetLanguageIndex() const
{
    std::lock_guard<std::recursive_mutex> lock(Synchronizer);
    return LanguageIndex;
}

TRQTranslatorLanguageVector TRQTranslator::GetLanguages() const
{
    std::lock_guard<std::recursive_mutex> lock(Synchronizer);
    return Languages;
}

std::size_t TRQTranslator::GetTranslationCount() const
{
    std::lock_guard<std::recursive_mutex> lock(Synchronizer);
    return Translations.size();
}

void TRQTranslator::SetFileName(const std::string& fileName)
{
    std::lock_guard<std::recursive_mutex> lock(Synchronizer);
    if (!Loaded) {
        FileName = fileName;
    }
}

void TRQTranslator::SetLanguage(std::uint16_t languageId)
{
    std::lock_guard<std::recursive_mutex> lock(Synchronizer);
    if (languageId != LanguageId) {
        LanguageId = languageId;
        UpdateLanguageIndex();
    }
}

void TRQTranslator::SetCharset(std::uint8_t charset)
{
    std::lock_guard<std::recursive_mutex> lock(Synchronizer);
    FontCharset = charset == 0 ? 1 : charset;
}

void TRQTranslator::Close()
{
    std::lock_guard<std::recursive_mutex> lock(Synchronizer);
    Loaded = false;
    FileName.clear();
    Languages.clear();
    Translations.clear();
    LanguageIndex = -1;
}

bool TRQTranslator::Open()
{
    if (Loaded) {
        return true;
    }
    std::lock_guard<std::recursive_mutex> lock(Synchronizer);
    Languages.clear();
    Translations.clear();
    std::string content;
    {
        std::ifstream in(FileName, std::ios::binary);
        if (in) {
            content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            if (!in.bad() && ReadDictionary(content)) {
                Loaded = true;
                UpdateLanguageIndex();
            }
        }
    }
    if (!Loaded) {
        Languages.clear();
        Translations.clear();
    }
    return Loaded;
}

bool TRQTranslator::ReadDictionary(const std::string& content)
{
    CReader reader(content);
    TRQTranslatorFileHeader header;
    std::string rest;
    if (!reader.ReadFixedString(3, header.Magic) || header.Magic != "MLD" || content.size() < kHeaderSize) {
        return false;
    }
    reader.Seek(20);
    reader.ReadDWord(header.TranslationSectionOffset);
    reader.Seek(32);
    reader.ReadDWord(header.InfoSectionOffset);
    reader.Seek(kSourceCodePageOffset);
    std::uint16_t sourceCodePage = 0;
    reader.ReadWord(sourceCodePage);
    reader.Seek(kHeaderSize);

    // The records must end exactly where the header says the sections end: a
    // record of another shape would put every later read out of step.
    if (header.TranslationSectionOffset < kHeaderSize || header.InfoSectionOffset < header.TranslationSectionOffset ||
        header.InfoSectionOffset > content.size()) {
        return false;
    }
    std::vector<unsigned> codePages;
    while (reader.Position() < header.TranslationSectionOffset) {
        TRQTranslatorLanguage language;
        unsigned codePage = 0;
        if (!ReadLanguage(reader, language, codePage)) {
            return false;
        }
        Languages.push_back(language);
        codePages.push_back(codePage);
    }
    if (reader.Position() != header.TranslationSectionOffset) {
        return false;
    }
    while (reader.Position() < header.InfoSectionOffset) {
        TRQTranslatorTranslation translation;
        if (!ReadTranslation(reader, Languages.size(), translation)) {
            return false;
        }
        translation.SourceText = CodePageToUtf8(translation.SourceText, sourceCodePage);
        for (std::size_t i = 0; i < translation.Texts.size(); ++i) {
            translation.Texts[i] = CodePageToUtf8(translation.Texts[i], codePages[i]);
        }
        Translations.push_back(std::move(translation));
    }
    if (reader.Position() != header.InfoSectionOffset) {
        return false;
    }
    // One comparison, byte order of the UTF-8 texts, serves sorting and search.
    std::stable_sort(Translations.begin(), Translations.end(),
                     [](const TRQTranslatorTranslation& a, const TRQTranslatorTranslation& b) {
                         return a.SourceText < b.SourceText;
                     });
    return true;
}

void TRQTranslator::UpdateLanguageIndex()
{
    LanguageIndex = -1;
    if (!Loaded) {
        return;
    }
    for (std::size_t i = 0; i < Languages.size(); ++i) {
        if (Languages[i].GetLanguageId() == LanguageId) {
            LanguageIndex = static_cast<int>(i);
            return;
        }
    }
}

bool TRQTranslator::TranslateByIndex(const std::string& text, int index, std::string& result) const
{
    result = text;
    if (!Loaded || index < 0) {
        return false;
    }
    auto it = std::lower_bound(Translations.begin(), Translations.end(), text,
                               [](const TRQTranslatorTranslation& entry, const std::string& value) {
                                   return entry.SourceText < value;
                               });
    for (; it != Translations.end() && it->SourceText == text; ++it) {
        if (static_cast<std::size_t>(index) < it->Texts.size() && !it->Texts[static_cast<std::size_t>(index)].empty()) {
            result = it->Texts[static_cast<std::size_t>(index)];
            return true;
        }
    }
    return false;
}

void TRQTranslator::CollectPlaceholders(const std::string& text, std::vector<std::string>& list)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%') {
            list.push_back(text.substr(i, 2));
            ++i;
        }
    }
}

bool TRQTranslator::PlaceholdersMatch(const std::string& source, const std::string& translation)
{
    if (source.find('%') == std::string::npos) {
        return true;
    }
    std::vector<std::string> a, b;
    CollectPlaceholders(source, a);
    CollectPlaceholders(translation, b);
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return a == b;
}

std::string TRQTranslator::Translate(const std::string& text)
{
    std::lock_guard<std::recursive_mutex> lock(Synchronizer);
    std::string result;
    if (LanguageIndex >= 0) {
        TranslateByIndex(text, LanguageIndex, result);
    }
    if (result.empty() || !PlaceholdersMatch(text, result)) {
        result = text;
    }
    return result;
}

namespace {
std::unique_ptr<TRQTranslator> g_translator;
std::mutex g_translatorMutex;
}  // namespace

TRQTranslator& GetRQTranslator()
{
    std::lock_guard<std::mutex> lock(g_translatorMutex);
    if (!g_translator) {
        g_translator = std::make_unique<TRQTranslator>();
    }
    return *g_translator;
}

std::string Translate(const std::string& text)
{
    return GetRQTranslator().Translate(text);
}
