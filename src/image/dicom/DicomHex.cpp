/*
 * Converts binary values to hexadecimal text and back, and line feeds to CR LF. The digit work is
 * left to the TextConversions helpers; the code here checks text lengths, sizes and pads the
 * buffers, and turns exceptions of the writing direction into a false result.
 */
#include "image/dicom/DicomHex.h"

#include <cstdlib>

#include "coretal/TextConversions.h"

bool DicomBytesFromHex(const std::string& text, std::uint8_t** bytes, int* count)
{
    *bytes = nullptr;
    *count = 0;
    if (text.size() % 2 != 0)
        return false;
    const std::size_t n = text.size() / 2;
    // An empty text still asks for 1 byte, since malloc(0) may return null and would pass for a
    // failure. Six digits give n = 3, a 4-byte buffer and a count of 4.
    auto* buffer = static_cast<std::uint8_t*>(std::malloc(n % 2 ? n + 1 : (n ? n : 1)));
    if (!buffer)
        return false;
    if (n % 2)
        buffer[n] = 0;
    HexTextToBytes(text, n, buffer);
    *bytes = buffer;
    *count = static_cast<int>(n % 2 ? n + 1 : n);
    return true;
}

bool DicomWordsFromHex(std::string text, std::uint16_t** words, int* count, bool mostSignificantFirst)
{
    *words = nullptr;
    *count = 0;
    if (text.size() % 4 != 0)
        return false;
    const std::size_t n = text.size() / 4;
    auto* buffer = static_cast<std::uint16_t*>(std::malloc(n ? n * 2 : 2));
    if (!buffer)
        return false;
    HexTextToWords(text, n, buffer, mostSignificantFirst);
    *words = buffer;
    *count = static_cast<int>(n);
    return true;
}

bool DicomBytesToHex(const std::uint8_t* bytes, std::string& text, int count)
{
    text.clear();
    try {
        text = BytesToHexText(count > 0 ? static_cast<std::size_t>(count) : 0, bytes);
        return true;
    } catch (...) {
        text.clear();
        return false;
    }
}

bool DicomWordsToHex(const std::uint16_t* words, std::string& text, int count, bool mostSignificantFirst)
{
    text.clear();
    try {
        // A negative count becomes 0 here; cast directly, it would be a huge size.
        text = WordsToHexText(count > 0 ? static_cast<std::size_t>(count) : 0, words, mostSignificantFirst);
        return true;
    } catch (...) {
        text.clear();
        return false;
    }
}

std::string LfToCrLf(std::string text)
{
    std::string result;
    result.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The look back is into the input, so "a\nb\r\n" gives "a\r\nb\r\n".
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            result += '\r';
        result += text[i];
    }
    return result;
}
