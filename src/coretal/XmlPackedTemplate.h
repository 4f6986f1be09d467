#pragma once
// The same records packed again with other texts.
//
// While a CPackedTextNotes lives, every record packed on its thread has
// where its own text stands noted. A CPackedFormTemplate made of a packed
// form and those notes packs the same records again, each text taken out of
// it given anew: the rest of every record (its flags, name, tag attributes
// and child count) stays as it was packed.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Where one packed record's own text stands in the packed form: its flags
// byte, the bytes of its text (its length and bytes, or a GUID's 16 bytes),
// and the address and size of the text packed there.
struct TPackedTextNote {
    std::size_t FlagsAt = 0;
    std::size_t TextAt = 0;
    std::size_t TextEnd = 0;
    std::uintptr_t TextAddress = 0;
    std::size_t TextSize = 0;
};

class CPackedTextNotes {
public:
    explicit CPackedTextNotes(std::vector<TPackedTextNote>& notes);
    ~CPackedTextNotes();
    CPackedTextNotes(const CPackedTextNotes&) = delete;
    CPackedTextNotes& operator=(const CPackedTextNotes&) = delete;

private:
    std::vector<TPackedTextNote>* m_Previous;
};

// Packs a record's own text after what `out` holds, as the record that
// `out[flagsAt]` begins would hold it, and sets that flag. False, `out`
// unchanged, for a text that a record packed as read cannot hold as its
// only text: empty, with a blank at an end, or not printable ASCII.
bool AppendPackedRecordText(std::string& out, std::size_t flagsAt, std::string_view text);

class CPackedFormTemplate {
public:
    // For a note's text, the text stays as it was packed.
    static constexpr int kAsPacked = -1;

    // From a packed form and the notes taken while it was packed, in their
    // order, with the slot of each note's text (>= 0: given anew, by its
    // slot, each time; or kAsPacked). False, the template left empty, when
    // a text to give anew was empty (its record's flags follow from it).
    bool Make(const std::string& packed, const std::vector<TPackedTextNote>& notes, const std::vector<int>& slots);
    bool IsEmpty() const { return m_Literal.empty(); }

    // Packs the records again into `out`, the text of each slot `text(slot)`
    // gives. False where a text cannot stand where it is given (see
    // AppendPackedRecordText); `out` then holds part of the form.
    template <class TText>
    bool Fill(std::string& out, TText&& text) const
    {
        out.clear();
        out.reserve(m_Literal.size() + 64 * m_Holes.size());
        std::size_t done = 0;
        for (const tHole& hole : m_Holes) {
            out.append(m_Literal, done, hole.LiteralEnd - done);
            if (!AppendPackedRecordText(out, out.size() - hole.FlagsBack, text(hole.Slot)))
                return false;
            done = hole.LiteralEnd;
        }
        out.append(m_Literal, done, std::string::npos);
        return true;
    }

private:
    struct tHole {
        // Where the text goes in the literal bytes, and how far before it
        // its record's flags stand.
        std::size_t LiteralEnd = 0;
        std::size_t FlagsBack = 0;
        int Slot = 0;
    };
    std::string m_Literal;
    std::vector<tHole> m_Holes;
};
