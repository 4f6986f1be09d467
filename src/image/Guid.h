#pragma once
// Record identity: a 128-bit identifier with a cached text form.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// The 16-byte identifier: a 32-bit field, two 16-bit fields and 8 bytes.
struct tGuidBytes {
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    std::uint8_t data4[8] = {};

    bool operator==(const tGuidBytes& other) const;
};

class CGuid {
public:
    // Kind 0: a new random (version 4) identifier; kind 1: all bytes 0;
    // kind 2 (and any other kind): all bytes 0xFF.
    explicit CGuid(unsigned char kind = 0);
    // An identifier held as text; the text is kept exactly as given.
    explicit CGuid(const std::string& text);
    CGuid(const CGuid& other);
    CGuid& operator=(const CGuid& other);
    virtual ~CGuid();

    // 36 characters, 8-4-4-4-12 hexadecimal digits; lower case for identifiers
    // made here, the original text for identifiers made from text.
    std::string GetString() const;
    // The same text where the identifier holds it (valid while the
    // identifier lives and is not assigned to).
    std::string_view GetText() const;
    // The 16-byte form; a text that is no identifier gives all zero bytes.
    tGuidBytes GetUuid() const;
    // Equal when the 16-byte forms are equal (text letter case does not matter).
    bool operator==(const CGuid& other) const;
    bool operator!=(const CGuid& other) const { return !(*this == other); }

    bool IsBytesValid() const { return bytesValid; }

    static std::string BytesToText(const tGuidBytes& bytes);
    // Parses the 36-character text form (digits in either case); false when invalid.
    static bool TextToBytes(std::string_view text, tGuidBytes& bytes);

private:
    // The text form: an identity's 36 characters (or fewer) in place, so
    // that making, copying and assigning an identifier takes no room of its
    // own (a folder scan makes millions); a longer text, which is no
    // identity, on the heap.
    class CText {
    public:
        CText() = default;
        explicit CText(std::string_view text) { Assign(text); }
        CText(const CText& other) { Assign(other.View()); }
        CText& operator=(const CText& other)
        {
            if (this != &other) Assign(other.View());
            return *this;
        }
        void Assign(std::string_view text);
        std::string_view View() const { return Long ? std::string_view(*Long) : std::string_view(Inline, Size); }
        bool Empty() const { return !Long && Size == 0; }

    private:
        static constexpr std::size_t kInline = 36;
        char Inline[kInline];
        std::uint8_t Size = 0;
        std::unique_ptr<std::string> Long;
    };

    bool bytesValid = true;
    mutable CText text;
    mutable tGuidBytes bytes;
};

// Case-insensitive comparison of two identifier texts.
bool GuidTextEqual(const std::string& a, const std::string& b);

// Common virtual base of records identified by a CGuid.
class CGuidObject {
public:
    CGuidObject();
    explicit CGuidObject(const CGuid& guid);
    virtual ~CGuidObject();

    CGuid& GetGuid() { return guid; }
    const CGuid& GetGuid() const { return guid; }

private:
    CGuid guid;
};
