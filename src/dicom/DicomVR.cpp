// Value representations: codes and texts, the converters between the display
// form and the DICOM form with their checks, multi-valued texts, person names
// and the messages of the result codes.

#include "dicom/DicomVR.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "dicom/DicomTag.h"
#include "image/dicom/DicomHex.h"
#include "settings/DateTimeConv.h"
#include "settings/Translator.h"
#include "settings/ValueConversions.h"

namespace {

// Indexed by the TDicomVR code and in the same order as kConverters, so a new row must go to the
// same place in both tables and in the enum. The last three rows are no real two-letter VRs but
// combinations and a placeholder, and TextToVr finds them too.
const std::array<const char*, kDicomVRCount> kVrTexts = {
    "UN", "AE", "AS", "AT", "CS", "DA", "DS", "DT", "FL", "FD", "IS", "LO", "LT", "OB", "OF",
    "OW", "PN", "SH", "SL", "SQ", "SS", "ST", "TM", "UI", "UL", "US", "UT", "US/SS", "OB/OW", "N/A",
};

// ---- Character sets and small text helpers ----

TDicomCharSet RangeSet(char first, char last)
{
    // Both ends are included. The counter is an int taken from unsigned char, so the bit index
    // cannot be negative; the ends must be ASCII like everything else kept in these sets.
    TDicomCharSet set;
    for (int c = static_cast<unsigned char>(first); c <= static_cast<unsigned char>(last); ++c) {
        set.set(static_cast<std::size_t>(c));
    }
    return set;
}

const TDicomCharSet& DigitSet()
{
    // Built on the first call, as the other sets are. This lets one set be composed from another,
    // as AsAllowedSet does from this one, without depending on the order in which globals are
    // initialised.
    static const TDicomCharSet set = RangeSet('0', '9');
    return set;
}

const TDicomCharSet& HexSet()
{
    static const TDicomCharSet set = RangeSet('0', '9') | RangeSet('A', 'F') | RangeSet('a', 'f');
    return set;
}

// AE forbids the control characters LF, VT, FF and CR.
const TDicomCharSet& AeForbiddenSet()
{
    static const TDicomCharSet set = MakeDicomCharSet("\n\v\f\r");
    return set;
}

// LO, PN and SH forbid LF, FF, CR and the backslash (the value separator).
const TDicomCharSet& TextForbiddenSet()
{
    static const TDicomCharSet set = MakeDicomCharSet("\n\f\r\\");
    return set;
}

const TDicomCharSet& AsAllowedSet()
{
    // Both letter cases pass here because AsToDicom upper-cases the unit itself before it checks
    // it.
    static const TDicomCharSet set = DigitSet() | MakeDicomCharSet("DMWYdmwy");
    return set;
}

const TDicomCharSet& AtAllowedSet()
{
    static const TDicomCharSet set = HexSet() | MakeDicomCharSet(",");
    return set;
}

const TDicomCharSet& CsAllowedSet()
{
    // Lower case is accepted as typed; CsToDicom turns it into upper case for the stored value.
    static const TDicomCharSet set = DigitSet() | RangeSet('A', 'Z') | RangeSet('a', 'z') | MakeDicomCharSet(" _");
    return set;
}

const TDicomCharSet& IsAllowedSet()
{
    static const TDicomCharSet set = DigitSet() | MakeDicomCharSet("+-");
    return set;
}

const TDicomCharSet& UiAllowedSet()
{
    static const TDicomCharSet set = DigitSet() | MakeDicomCharSet(".");
    return set;
}

// The 1-based position of the first bad character: a member of a forbidden
// set, or not a member of an allowed set; 0 when the text is clean.
std::size_t BadCharPosition(const std::string& text, const TDicomCharSet& set, bool allowed)
{
    // The two search functions write the position only when they find something, so the result
    // follows from their return value. With DigitSet as an allowed set "12a4" gives 3; with a
    // forbidden set the first member found counts.
    std::size_t position = 0;
    if (allowed) {
        return AllCharsInSet(text, position, set) ? 0 : position;
    }
    return FindFirstCharInSet(text, position, set) ? position : 0;
}

std::string TrimRightText(const std::string& text)
{
    // Leading blanks stay, which long texts need. The cast keeps bytes from 0x80 up, such as those
    // of UTF-8 characters, from comparing as negative numbers and being trimmed as if they were
    // blanks.
    std::size_t end = text.size();
    while (end > 0 && static_cast<unsigned char>(text[end - 1]) <= ' ') {
        --end;
    }
    return text.substr(0, end);
}

std::string UpperText(std::string text)
{
    // Changes only ASCII letters, so the result does not depend on the locale and the bytes of
    // multi-byte characters pass unchanged.
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

// Trims and turns "," into "." (the program's own decimal separator is
// always "." since numbers are read and written without the locale).
std::string NormalizeDecimalText(const std::string& text)
{
    std::string result = TrimText(text);
    for (char& c : result) {
        if (c == ',') {
            c = '.';
        }
    }
    return result;
}

void FillToEven(std::string& output, bool fill)
{
    // DICOM values have an even length. Callers that join several values pass false for the parts
    // and pad the joined text once.
    if (fill && output.size() % 2 != 0) {
        output += ' ';
    }
}

// A decimal integer with an optional sign, the whole text; false when it is
// no integer or lies outside [low, high].
bool ParseDecimalInRange(const std::string& text, long long low, long long high, long long& value)
{
    std::size_t begin = 0;
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        begin = 1;
    }
    // Refuses the empty text, a lone sign and a doubled one such as "+-5".
    if (begin >= text.size() || text[begin] == '+' || text[begin] == '-') {
        return false;
    }
    unsigned long long magnitude = 0;
    const char* first = text.data() + begin;
    const char* last = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(first, last, magnitude);
    // The whole text must be consumed, so "12.5" fails at the point. The bound of 2^40 lies far
    // above every range used here and keeps the conversion to a signed number from overflowing.
    if (ec != std::errc() || ptr != last || magnitude > (1ULL << 40)) {
        return false;
    }
    long long result = negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
    if (result < low || result > high) {
        return false;
    }
    // Written only on success; after a failure the caller's variable still has its old value.
    value = result;
    return true;
}

bool ParseSingle(const std::string& text, double& value)
{
    double parsed = 0.0;
    // The number is parsed as a double and then held against the largest finite float, about
    // 3.4e38, so 1e39 is refused for FL while FD accepts it. Only the magnitude is limited; lost
    // precision is no error.
    if (!TryStrToFloatAnySeparator(text, parsed, 0.0) ||
        std::fabs(parsed) > static_cast<double>(std::numeric_limits<float>::max())) {
        return false;
    }
    value = parsed;
    return true;
}

// The 1-based position of the first component error of a UID text (an
// empty component, or a period at the end), 0 when there is none.
std::size_t UidErrorPosition(const std::string& text)
{
    std::size_t start = 0;
    // The condition includes start == size so that a period at the end is seen as an empty last
    // component. "1..2" gives 3, the second period; "1.2." gives 4, the last one; ".1" gives 1.
    // The empty text counts as having no error.
    while (start <= text.size()) {
        std::size_t period = text.find('.', start);
        std::size_t end = period == std::string::npos ? text.size() : period;
        if (end == start && !(period == std::string::npos && start == 0 && text.empty())) {
            // An empty component; a period at the very end shows as an empty
            // last component and is reported at that period.
            return period == std::string::npos ? start : start + 1;
        }
        if (period == std::string::npos) {
            break;
        }
        start = period + 1;
    }
    return 0;
}

// ---- Converters to the DICOM form ----

using ToConverter = int (*)(const std::string&, std::string&, bool);

// Shared shape of the testing converters: on a bad character the clean
// prefix is converted again and the result is dvrBadCharacter.
bool HandleBadChars(ToConverter self, const std::string& input, std::string& output, bool fill,
                    const TDicomCharSet& set, bool allowed, int& result)
{
    // This check runs before the callers' length checks, so a bad character is reported even when
    // the text is also too long.
    std::size_t position = BadCharPosition(input, set, allowed);
    if (position == 0) {
        return false;
    }
    // The prefix ends just before the first bad character, so the repeated call finds none and the
    // recursion stops there. Its own code is dropped, but its output remains: LO text "AB\CD"
    // leaves "AB" and reports dvrBadCharacter.
    self(input.substr(0, position - 1), output, fill);
    result = dvrBadCharacter;
    return true;
}

// Plain texts (AE, LO, SH): as typed, cut to the maximum.
int PlainTextToDicom(ToConverter self, const std::string& input, std::string& output, bool fill,
                     const TDicomCharSet& forbidden, std::size_t maxLength)
{
    // The output is cleared before the input is read, so the two must not be the same string. This
    // holds for most converters below.
    output.clear();
    int result = dvrOk;
    if (HandleBadChars(self, input, output, fill, forbidden, false, result)) {
        return result;
    }
    // Lengths are counted in bytes. The limits passed in, 16 and 64, are even, so a cut text needs
    // no padding.
    if (input.size() > maxLength) {
        output = input.substr(0, maxLength);
        return dvrTooLong;
    }
    output = input;
    FillToEven(output, fill);
    return dvrOk;
}

int AeToDicom(const std::string& input, std::string& output, bool fill)
{
    return PlainTextToDicom(AeToDicom, input, output, fill, AeForbiddenSet(), 16);
}

int LoToDicom(const std::string& input, std::string& output, bool fill)
{
    return PlainTextToDicom(LoToDicom, input, output, fill, TextForbiddenSet(), 64);
}

int ShToDicom(const std::string& input, std::string& output, bool fill)
{
    return PlainTextToDicom(ShToDicom, input, output, fill, TextForbiddenSet(), 16);
}

int AsToDicom(const std::string& input, std::string& output, bool fill)
{
    output.clear();
    int result = dvrOk;
    if (HandleBadChars(AsToDicom, input, output, fill, AsAllowedSet(), true, result)) {
        return result;
    }
    if (input.empty()) {
        return dvrOk;
    }
    // Too long and too short are both repaired and still reported, and the code of the inner call
    // is dropped. "045YY" becomes "045Y" with dvrTooLong, and "7d" is filled with zeros to "007d"
    // and becomes "007D" with dvrTooShort.
    if (input.size() > 4) {
        AsToDicom(input.substr(0, 4), output, fill);
        return dvrTooLong;
    }
    if (input.size() < 4) {
        AsToDicom(std::string(4 - input.size(), '0') + input, output, fill);
        return dvrTooShort;
    }
    long long number = -1;
    // The character check also lets letters into the first three places, so "1YYY" gets this far
    // and fails here. The output then stays empty.
    if (!ParseDecimalInRange(input.substr(0, 3), 0, 999, number)) {
        return dvrBadNumber;
    }
    char unit = UpperText(input.substr(3, 1))[0];
    if (unit != 'D' && unit != 'W' && unit != 'M' && unit != 'Y') {
        return dvrBadAgeUnit;
    }
    char buffer[8];
    // Writes the leading zeros again that the number has lost, 7 and D giving "007D". The result
    // has four characters, so fill has nothing to do.
    std::snprintf(buffer, sizeof(buffer), "%03lld%c", number, unit);
    output = buffer;
    return dvrOk;
}

int AtToDicom(const std::string& input, std::string& output, bool fill)
{
    output.clear();
    if (input.empty()) {
        return dvrOk;
    }
    int result = dvrOk;
    if (HandleBadChars(AtToDicom, input, output, fill, AtAllowedSet(), true, result)) {
        return result;
    }
    std::uint32_t value = 0;
    if (!ParseAtValue(input, value)) {
        return dvrBadNumber;
    }
    // Written anew from the parsed number rather than copied, so the stored text has the one form
    // that FormatAtValue gives.
    output = FormatAtValue(value);
    return dvrOk;
}

int CsToDicom(const std::string& input, std::string& output, bool fill)
{
    output.clear();
    int result = dvrOk;
    if (HandleBadChars(CsToDicom, input, output, fill, CsAllowedSet(), true, result)) {
        return result;
    }
    if (input.size() > 16) {
        // The first 16 characters have already passed the character check, so this call only
        // upper-cases them.
        CsToDicom(input.substr(0, 16), output, fill);
        return dvrTooLong;
    }
    output = UpperText(input);
    FillToEven(output, fill);
    return dvrOk;
}

int DateKindToDicom(bool (*convert)(const std::string&, std::string&), const std::string& input,
                    std::string& output)
{
    output.clear();
    if (input.empty()) {
        return dvrOk;
    }
    if (!convert(input, output)) {
        // A failed conversion must leave nothing behind in the output, whatever the convert
        // function has written to it. DateKindFromDicom does the opposite and shows the unreadable
        // text.
        output.clear();
        return dvrBadDateTime;
    }
    return dvrOk;
}

int DaToDicom(const std::string& input, std::string& output, bool)
{
    return DateKindToDicom(IsoDateTextToDicomDate, input, output);
}

int DtToDicom(const std::string& input, std::string& output, bool)
{
    return DateKindToDicom(IsoDateTimeTextToDicomDateTime, input, output);
}

int TmToDicom(const std::string& input, std::string& output, bool)
{
    return DateKindToDicom(IsoTimeTextToDicomTime, input, output);
}

int FdToDicom(const std::string& input, std::string& output, bool)
{
    output.clear();
    if (input.empty()) {
        return dvrOk;
    }
    double value = 0.0;
    if (!TryStrToFloatAnySeparator(TrimText(input), value, 0.0)) {
        return dvrBadNumber;
    }
    // The parsed number serves only as a check. The typed digits are kept, so no rounding or
    // reformatting happens: " 1,50 " becomes "1.50".
    output = NormalizeDecimalText(input);
    return dvrOk;
}

int FlToDicom(const std::string& input, std::string& output, bool)
{
    output.clear();
    if (input.empty()) {
        return dvrOk;
    }
    double value = 0.0;
    if (!ParseSingle(TrimText(input), value)) {
        return dvrBadNumber;
    }
    output = NormalizeDecimalText(input);
    return dvrOk;
}

int DsToDicom(const std::string& input, std::string& output, bool fill)
{
    output.clear();
    if (input.empty()) {
        return dvrOk;
    }
    // The length counts before trimming.
    if (input.size() > 16) {
        // The cut text is converted for its output alone. "3.1415926535897932" has 18 characters
        // and is stored as "3.14159265358979" with dvrTooLong; should the prefix be no number, the
        // output is empty and the code is the same.
        DsToDicom(input.substr(0, 16), output, fill);
        return dvrTooLong;
    }
    return FdToDicom(input, output, fill);
}

int IntegerToDicom(const std::string& input, std::string& output, long long low, long long high)
{
    output.clear();
    if (input.empty()) {
        return dvrOk;
    }
    long long value = 0;
    if (!ParseDecimalInRange(TrimText(input), low, high, value)) {
        return dvrBadNumber;
    }
    // Rewriting the number drops a plus sign, leading zeros and outer blanks: " +007 " becomes
    // "7".
    output = std::to_string(value);
    return dvrOk;
}

int IsToDicom(const std::string& input, std::string& output, bool fill)
{
    output.clear();
    if (input.empty()) {
        return dvrOk;
    }
    int result = dvrOk;
    // Blanks are not in the allowed set, so "12 3" is cut to "12" and reported here, unlike in the
    // binary integer types, which trim first.
    if (HandleBadChars(IsToDicom, input, output, fill, IsAllowedSet(), true, result)) {
        return result;
    }
    if (input.size() > 12) {
        // Twelve digits can still exceed 32 bits: "1234567890123" is cut to "123456789012", which
        // is out of range, so the output is empty while the code remains dvrTooLong.
        IsToDicom(input.substr(0, 12), output, fill);
        return dvrTooLong;
    }
    result = IntegerToDicom(input, output, std::numeric_limits<std::int32_t>::min(),
                            std::numeric_limits<std::int32_t>::max());
    // Also runs after a failure; the output is then empty, which is even, and gets no padding.
    FillToEven(output, fill);
    return result;
}

int SlToDicom(const std::string& input, std::string& output, bool)
{
    return IntegerToDicom(input, output, std::numeric_limits<std::int32_t>::min(),
                          std::numeric_limits<std::int32_t>::max());
}

int SsToDicom(const std::string& input, std::string& output, bool)
{
    return IntegerToDicom(input, output, -32768, 32767);
}

int UsToDicom(const std::string& input, std::string& output, bool)
{
    return IntegerToDicom(input, output, 0, 65535);
}

int UlToDicom(const std::string& input, std::string& output, bool)
{
    return IntegerToDicom(input, output, 0, 4294967295LL);
}

int UsSsToDicom(const std::string& input, std::string& output, bool fill)
{
    // Signed is tried first and unsigned only when that fails: "-5" passes as SS, "40000" only as
    // US, and "70000" fails in both with the code of the second. Each attempt clears the output of
    // the one before.
    int result = SsToDicom(input, output, fill);
    return result > dvrOk ? UsToDicom(input, output, fill) : result;
}

int LongTextToDicom(const std::string& input, std::string& output, bool fill, std::size_t maxLength)
{
    // The length is measured after the line ends are converted, so characters added by that count
    // towards the limit. Both limits in use are even, and a cut text needs no padding.
    output = LfToCrLf(input);
    if (output.size() > maxLength) {
        output.resize(maxLength);
        return dvrTooLong;
    }
    FillToEven(output, fill);
    return dvrOk;
}

int LtToDicom(const std::string& input, std::string& output, bool fill)
{
    return LongTextToDicom(input, output, fill, 10240);
}

int StToDicom(const std::string& input, std::string& output, bool fill)
{
    return LongTextToDicom(input, output, fill, 1024);
}

int UtToDicom(const std::string& input, std::string& output, bool fill)
{
    // UT has no limit here and no forbidden characters, so this converter answers only dvrOk.
    output = LfToCrLf(input);
    FillToEven(output, fill);
    return dvrOk;
}

// Hexadecimal texts: digits a multiple of `unit` long, the rest dropped.
int HexToDicom(ToConverter self, const std::string& input, std::string& output, bool fill, std::size_t unit)
{
    output.clear();
    if (input.empty()) {
        return dvrOk;
    }
    int result = dvrOk;
    if (HandleBadChars(self, input, output, fill, HexSet(), true, result)) {
        return result;
    }
    // The unit is the number of hexadecimal digits in one element: 2 for a byte, 4 for a 16-bit
    // word, 8 for a 32-bit float. With unit 4 "ABCDEF" leaves a rest of 2, is stored as "ABCD" and
    // gives dvrBadHexLength.
    std::size_t rest = input.size() % unit;
    output = input.substr(0, input.size() - rest);
    return rest == 0 ? dvrOk : dvrBadHexLength;
}

int ObToDicom(const std::string& input, std::string& output, bool fill)
{
    return HexToDicom(ObToDicom, input, output, fill, 2);
}

int OwToDicom(const std::string& input, std::string& output, bool fill)
{
    return HexToDicom(OwToDicom, input, output, fill, 4);
}

int OfToDicom(const std::string& input, std::string& output, bool fill)
{
    return HexToDicom(OfToDicom, input, output, fill, 8);
}

int PnToDicom(const std::string& input, std::string& output, bool fill)
{
    output.clear();
    int result = dvrOk;
    if (HandleBadChars(PnToDicom, input, output, fill, TextForbiddenSet(), false, result)) {
        return result;
    }
    std::size_t carets = 0;
    for (std::size_t i = 0; i < input.size(); ++i) {
        // Five components need four carets, so the text is cut before the fifth one. "A^B^C^D^E^F"
        // becomes "A^B^C^D^E", and the inner call, which then counts only four, applies the length
        // limit and the padding.
        if (input[i] == '^' && ++carets == 5) {
            PnToDicom(input.substr(0, i), output, fill);
            return dvrTooManyNameParts;
        }
    }
    if (input.size() > 64) {
        output = input.substr(0, 64);
        return dvrTooLong;
    }
    output = input;
    FillToEven(output, fill);
    return dvrOk;
}

int UiToDicom(const std::string& input, std::string& output, bool fill)
{
    output.clear();
    if (input.empty()) {
        return dvrOk;
    }
    int result = dvrOk;
    if (HandleBadChars(UiToDicom, input, output, fill, UiAllowedSet(), true, result)) {
        return result;
    }
    if (std::size_t position = UidErrorPosition(TrimText(input))) {
        // The prefix can itself end in a period and is then shortened once more. "1..2" has its
        // error at 3, leaving "1.", whose error at 2 leaves "1". Each call gets a shorter text, so
        // this ends, at the latest with the empty one.
        UiToDicom(input.substr(0, position - 1), output, fill);
        return dvrBadUid;
    }
    if (input.size() > 64) {
        // The cut can fall right after a period; the inner call removes that period as a trailing
        // one.
        UiToDicom(input.substr(0, 64), output, fill);
        return dvrTooLong;
    }
    output = input;
    return dvrOk;
}

// ---- Converters from the DICOM form ----

int TrimmedFromDicom(const std::string& input, std::string& output)
{
    // Serves the VRs whose stored text is shown as it is. Padding and outer blanks go, nothing is
    // checked, and the result is dvrOk even for a value that the matching converter above would
    // refuse.
    output = TrimText(input);
    return dvrOk;
}

int AtFromDicom(const std::string& input, std::string& output)
{
    output = TrimText(input);
    if (output.empty()) {
        return dvrOk;
    }
    std::uint32_t value = 0;
    // On failure the output keeps the trimmed text, so a display still shows what is stored.
    if (!ParseAtValue(output, value)) {
        return dvrBadNumber;
    }
    output = FormatAtValue(value);
    return dvrOk;
}

int DateKindFromDicom(bool (*convert)(const std::string&, std::string&), const std::string& input,
                      std::string& output)
{
    // A value of nothing but padding counts as empty, not as a bad date.
    if (TrimText(input).empty()) {
        output.clear();
        return dvrOk;
    }
    if (!convert(input, output)) {
        // Restores the stored text, untrimmed, in place of anything the failed conversion may have
        // written.
        output = input;
        return dvrBadDateTime;
    }
    return dvrOk;
}

int DaFromDicom(const std::string& input, std::string& output)
{
    return DateKindFromDicom(DicomDateToIsoText, input, output);
}

int DtFromDicom(const std::string& input, std::string& output)
{
    return DateKindFromDicom(DicomDateTimeToIsoText, input, output);
}

int TmFromDicom(const std::string& input, std::string& output)
{
    return DateKindFromDicom(DicomTimeToIsoText, input, output);
}

int DecimalFromDicom(bool (*parse)(const std::string&, double&), const std::string& input, std::string& output)
{
    std::string trimmed = TrimText(input);
    double value = 0.0;
    if (trimmed.empty()) {
        output.clear();
        return dvrOk;
    }
    // The parse function sets the range: ParseSingle for FL, ParseDouble for FD and also for DS.
    // As on the way in, the number is only a check and the stored digits are shown.
    if (!parse(trimmed, value)) {
        output = input;
        return dvrBadNumber;
    }
    output = NormalizeDecimalText(trimmed);
    return dvrOk;
}

bool ParseDouble(const std::string& text, double& value)
{
    // Gives the three-argument parser the two-argument form that DecimalFromDicom takes.
    return TryStrToFloatAnySeparator(text, value, 0.0);
}

int FdFromDicom(const std::string& input, std::string& output)
{
    return DecimalFromDicom(ParseDouble, input, output);
}

int FlFromDicom(const std::string& input, std::string& output)
{
    return DecimalFromDicom(ParseSingle, input, output);
}

int IntegerFromDicom(const std::string& input, std::string& output, long long low, long long high)
{
    std::string trimmed = TrimText(input);
    if (trimmed.empty()) {
        output.clear();
        return dvrOk;
    }
    long long value = 0;
    if (!ParseDecimalInRange(trimmed, low, high, value)) {
        // The text is shown as stored when it is no number or out of range, so the caller must
        // look at the code to tell a good value from a bad one.
        output = input;
        return dvrBadNumber;
    }
    output = std::to_string(value);
    return dvrOk;
}

int SlFromDicom(const std::string& input, std::string& output)
{
    return IntegerFromDicom(input, output, std::numeric_limits<std::int32_t>::min(),
                            std::numeric_limits<std::int32_t>::max());
}

int SsFromDicom(const std::string& input, std::string& output)
{
    return IntegerFromDicom(input, output, -32768, 32767);
}

int UsFromDicom(const std::string& input, std::string& output)
{
    return IntegerFromDicom(input, output, 0, 65535);
}

int UlFromDicom(const std::string& input, std::string& output)
{
    return IntegerFromDicom(input, output, 0, 4294967295LL);
}

int UsSsFromDicom(const std::string& input, std::string& output)
{
    int result = SsFromDicom(input, output);
    return result > dvrOk ? UsFromDicom(input, output) : result;
}

int LongTextFromDicom(const std::string& input, std::string& output)
{
    // Only the end is trimmed, since indentation at the start belongs to a long text.
    output = LfToCrLf(TrimRightText(input));
    return dvrOk;
}

int HexFromDicom(const std::string& input, std::string& output, std::size_t unit)
{
    output = TrimText(input);
    // Nothing is cut when reading: the whole trimmed text stays in the output with either error,
    // and a bad character is reported before a wrong length.
    if (BadCharPosition(output, HexSet(), true) != 0) {
        return dvrBadCharacter;
    }
    return output.size() % unit == 0 ? dvrOk : dvrBadHexLength;
}

int ObFromDicom(const std::string& input, std::string& output)
{
    return HexFromDicom(input, output, 2);
}

int OwFromDicom(const std::string& input, std::string& output)
{
    return HexFromDicom(input, output, 4);
}

int OfFromDicom(const std::string& input, std::string& output)
{
    return HexFromDicom(input, output, 8);
}

int PnFromDicom(const std::string& input, std::string& output)
{
    output = TrimText(input);
    if (BadCharPosition(output, TextForbiddenSet(), false) != 0) {
        return dvrBadCharacter;
    }
    std::size_t carets = 0;
    for (char c : output) {
        carets += c == '^';
    }
    // The same limit as in PnToDicom, but here the name stays whole and only the code tells of the
    // surplus parts.
    if (carets >= 5) {
        return dvrTooManyNameParts;
    }
    return output.size() > 64 ? dvrTooLong : dvrOk;
}

int UiFromDicom(const std::string& input, std::string& output)
{
    output = TrimText(input);
    if (BadCharPosition(output, UiAllowedSet(), true) != 0) {
        return dvrBadCharacter;
    }
    if (UidErrorPosition(output) != 0) {
        return dvrBadUid;
    }
    return output.size() > 64 ? dvrTooLong : dvrOk;
}

// One row of the table below. Both pointers are null for a VR that has no text form, and callers
// must test them before the call.
struct ConverterPair {
    TDicomToConverter to;
    TDicomFromConverter from;
};

// Indexed by the VR code like kVrTexts. DS is read back with the FD converter and IS with the SL
// one, so lengths are checked only on the way to DICOM.
const std::array<ConverterPair, kDicomVRCount> kConverters = {{
    {ObToDicom, ObFromDicom},                // UN converts as OB
    {AeToDicom, TrimmedFromDicom},           // AE
    {AsToDicom, TrimmedFromDicom},           // AS
    {AtToDicom, AtFromDicom},                // AT
    {CsToDicom, TrimmedFromDicom},           // CS
    {DaToDicom, DaFromDicom},                // DA
    {DsToDicom, FdFromDicom},                // DS
    {DtToDicom, DtFromDicom},                // DT
    {FlToDicom, FlFromDicom},                // FL
    {FdToDicom, FdFromDicom},                // FD
    {IsToDicom, SlFromDicom},                // IS
    {LoToDicom, TrimmedFromDicom},           // LO
    {LtToDicom, LongTextFromDicom},          // LT
    {ObToDicom, ObFromDicom},                // OB
    {OfToDicom, OfFromDicom},                // OF
    {OwToDicom, OwFromDicom},                // OW
    {PnToDicom, PnFromDicom},                // PN
    {ShToDicom, TrimmedFromDicom},           // SH
    {SlToDicom, SlFromDicom},                // SL
    {nullptr, nullptr},                      // SQ
    {SsToDicom, SsFromDicom},                // SS
    {StToDicom, LongTextFromDicom},          // ST
    {TmToDicom, TmFromDicom},                // TM
    {UiToDicom, UiFromDicom},                // UI
    {UlToDicom, UlFromDicom},                // UL
    {UsToDicom, UsFromDicom},                // US
    {UtToDicom, LongTextFromDicom},          // UT
    {UsSsToDicom, UsSsFromDicom},            // US/SS
    {ObToDicom, ObFromDicom},                // OB/OW
    {nullptr, nullptr},                      // N/A
}};

// The maximum length a code 1 message names; 0 when the VR has none.
int MaxLengthOf(TDicomVR vr)
{
    // These numbers repeat the limits built into the converters above and must change together
    // with them, or the message names a wrong length.
    switch (vr) {
    case vrAE:
    case vrCS:
    case vrDS:
    case vrSH:
        return 16;
    case vrAS:
        return 4;
    case vrIS:
        return 12;
    case vrLO:
    case vrPN:
    case vrUI:
        return 64;
    case vrST:
        return 1024;
    case vrLT:
        return 10240;
    default:
        return 0;
    }
}

std::string FillNumber(const std::string& pattern, int number)
{
    // The pattern is translated with "%d" still in it and the number is put in afterwards, so one
    // translation serves every length. A translation without "%d" is used as it is.
    std::string text = Translate(pattern);
    std::size_t pos = text.find("%d");
    if (pos != std::string::npos) {
        text.replace(pos, 2, std::to_string(number));
    }
    return text;
}

const char* BadCharacterMessage(TDicomVR vr)
{
    // Covers the VRs whose converters can answer dvrBadCharacter. For the others the null makes
    // DicomValueErrorText use the general message.
    switch (vr) {
    case vrAE:
        return "String cannot contain control characters.";
    case vrAS:
        return "String format must be nnnX where n's are numbers and X is one of the following characters: D, W, M, Y.";
    case vrAT:
        return "String format must be xxxx,xxxx where x's are hexadecimal numbers.";
    case vrCS:
        return "String must consist of uppercase and lowercase characters, numbers, spaces and underscores.";
    case vrIS:
        return "String must be a number with optional leading + or -.";
    case vrLO:
    case vrPN:
    case vrSH:
        return "String cannot contain control characters or backslashes.";
    case vrOB:
    case vrOF:
    case vrOW:
    case vrOB_OW:
    case vrUN:  // converts as OB
        return "String must consist of hexadecimal numbers.";
    case vrUI:
        return "String must consist of numbers separated by period characters.";
    default:
        return nullptr;
    }
}

const char* kUnknownError = "Unknown validation error.";

}  // namespace

std::string VrToText(TDicomVR vr)
{
    // A code beyond the table gives an empty text instead of reading past its end.
    return vr < kDicomVRCount ? kVrTexts[vr] : "";
}

TDicomVR TextToVr(const std::string& text)
{
    // The comparison is exact and case-sensitive. Since an unknown text also gives vrUN, the
    // result alone does not tell it from a real "UN".
    for (int i = 0; i < kDicomVRCount; ++i) {
        if (text == kVrTexts[static_cast<std::size_t>(i)]) {
            return static_cast<TDicomVR>(i);
        }
    }
    return vrUN;
}

TDicomToConverter GetToDicomConverter(TDicomVR vr)
{
    // Null for SQ and N/A, whose rows are empty, and for codes outside the table.
    return vr < kDicomVRCount ? kConverters[vr].to : nullptr;
}

TDicomFromConverter GetFromDicomConverter(TDicomVR vr)
{
    return vr < kDicomVRCount ? kConverters[vr].from : nullptr;
}

bool ValidateDicomValue(TDicomVR vr, const std::string& input, std::string& output, std::string& message)
{
    output.clear();
    message.clear();
    TDicomToConverter to = GetToDicomConverter(vr);
    TDicomFromConverter from = GetFromDicomConverter(vr);
    // A VR without converters is refused with both texts empty, so false does not guarantee a
    // message.
    if (!to || !from) {
        return false;
    }
    std::string dicomValue;
    // Converted without padding and then back again, so the output shows the value as it would
    // look once stored. That also holds after an error and offers a corrected text: CS "ab-c"
    // gives "AB", AS "45y" gives "045Y", both with false and a message.
    int result = to(input, dicomValue, false);
    from(dicomValue, output);
    if (result == dvrOk) {
        return true;
    }
    message = DicomValueErrorText(result, vr);
    return false;
}

std::string DicomValueErrorText(int result, TDicomVR vr)
{
    const char* text = nullptr;
    switch (result) {
    case dvrTooLong:
        // A length of 0 means that the VR has no limit to name; the code then falls through to the
        // general message at the end.
        if (int length = MaxLengthOf(vr)) {
            return FillNumber("String is too long. Maximum length is %d.", length);
        }
        break;
    case dvrTooShort:
        if (vr == vrAS) {
            return FillNumber("String is too short. Minimum length is %d.", 4);
        }
        break;
    case dvrBadCharacter:
        text = BadCharacterMessage(vr);
        break;
    case dvrBadNumber:
        text = "String is not a number or number is out of range.";
        break;
    case dvrBadAgeUnit:
        text = vr == vrAS ? "Age type identifier must be D, W, M or Y." : nullptr;
        break;
    case dvrBadDateTime:
        text = "String is not date/time.";
        break;
    case dvrBadHexLength:
        // UN and OB/OW use the OB converter, so its unit of 2 applies to them as well.
        if (vr == vrOB || vr == vrOB_OW || vr == vrUN) {
            text = "String's length must be divisible by 2.";
        } else if (vr == vrOF) {
            text = "String's length must be divisible by 8.";
        } else if (vr == vrOW) {
            text = "String's length must be divisible by 4.";
        }
        break;
    case dvrTooManyNameParts:
        text = "Name contains more than four separator characters (^).";
        break;
    case dvrBadUid:
        text = "UID must consist of numbers (one or more digits) separated by periods (.).";
        break;
    default:
        break;
    }
    return Translate(text ? text : kUnknownError);
}

int ValuesToDicomValue(TDicomVR vr, const std::vector<std::string>* values, std::string& output, bool fill)
{
    output.clear();
    if (!values) {
        return dvrNoList;
    }
    TDicomToConverter to = GetToDicomConverter(vr);
    if (!to) {
        return dvrNoConverter;
    }
    int result = dvrOk;
    // The parts are converted without padding, which belongs only at the end of the joined value:
    // "1" and "2" give "1\2" and, with fill, one space after it. An empty list gives an empty
    // output and dvrOk.
    for (std::size_t i = 0; i < values->size(); ++i) {
        std::string converted;
        int code = to((*values)[i], converted, false);
        // The first error is the one reported, but the loop goes on. A value that fails may leave
        // an empty part, and its separator is still written, so the values after it keep their
        // positions.
        if (result == dvrOk && code > dvrOk) {
            result = code;
        }
        if (i > 0) {
            output += '\\';
        }
        output += converted;
    }
    FillToEven(output, fill);
    return result;
}

int ValuesFromDicomValue(TDicomVR vr, const std::string& input, std::vector<std::string>* values)
{
    if (!values) {
        return dvrNoList;
    }
    TDicomFromConverter from = GetFromDicomConverter(vr);
    if (!from) {
        return dvrNoConverter;
    }
    // Reached only with a list and a converter; with dvrNoConverter the caller's list keeps its
    // old content.
    values->clear();
    // An empty text means no values, not one empty value.
    if (input.empty()) {
        return dvrOk;
    }
    int result = dvrOk;
    std::size_t start = 0;
    while (true) {
        std::size_t slash = input.find('\\', start);
        // Empty pieces count: a text ending in a separator gives an empty last value, and two
        // separators in a row give an empty one between them.
        std::string piece = input.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        std::string converted;
        int code = from(piece, converted);
        if (result == dvrOk && code > dvrOk) {
            result = code;
        }
        // Added even when its conversion failed, so the index in the list stays the index of the
        // stored value.
        values->push_back(converted);
        if (slash == std::string::npos) {
            break;
        }
        start = slash + 1;
    }
    return result;
}

int PersonNameToDicomValue(std::string& output, bool fill, const std::string& lastName, const std::string& firstName,
                           const std::string& middleName, const std::string& prefix, const std::string& suffix)
{
    // Built from the end, so trailing empty components disappear while inner
    // ones keep their place.
    std::string value = TrimText(suffix);
    // A last name "A" with only a suffix "S" grows from "S" over "^S", "^^S" and "^^^S" to
    // "A^^^^S". With only a first name "B" nothing is added before it is reached, and the result
    // is "^B".
    for (const std::string* part : {&prefix, &middleName, &firstName, &lastName}) {
        std::string trimmed = TrimText(*part);
        value = value.empty() ? trimmed : trimmed + "^" + value;
    }
    // Characters, length and carets are checked on the finished name, so a caret typed inside a
    // field counts as a separator too.
    return PnToDicom(value, output, fill);
}

std::string DetectPersonNameSeparator(const std::string& text)
{
    // The order is the precedence: a caret anywhere wins over a comma, and a blank counts only
    // when none of the others occurs. "A B^C" is therefore split at the caret, and "A, B" at the
    // comma.
    for (const char* separator : {"^", ",", ";", " "}) {
        if (text.find(separator) != std::string::npos) {
            return separator;
        }
    }
    return "^";
}

std::vector<std::string> PersonNameGroups(const std::string& input)
{
    // Without a backslash find gives npos, and substr then takes the whole text.
    const std::string value = input.substr(0, input.find('\\'));
    std::vector<std::string> groups;
    std::size_t start = 0;
    while (true) {
        const std::size_t equals = value.find('=', start);
        // Runs at least once, even for an empty text, so the result has at least one group and
        // callers may index it without a test.
        groups.push_back(value.substr(start, equals == std::string::npos ? std::string::npos : equals - start));
        if (equals == std::string::npos)
            break;
        start = equals + 1;
    }
    return groups;
}

std::size_t PersonNameGroupIndex(const std::vector<std::string>& groups)
{
    // A group of only blanks and carets counts as empty, so "^^=A^B" gives 1. When all are empty
    // the answer is 0, which is still a valid index.
    for (std::size_t i = 0; i < groups.size(); ++i)
        if (groups[i].find_first_not_of(" ^") != std::string::npos)
            return i;
    return 0;
}

int PersonNameFromDicomValue(const std::string& input, std::string& lastName, std::string& firstName,
                             std::string& middleName, std::string& prefix, std::string& suffix)
{
    lastName.clear();
    firstName.clear();
    middleName.clear();
    prefix.clear();
    suffix.clear();
    // Only the first value of a multi-valued text counts, and of it only one
    // component group: parts of two groups never meet in one field.
    const std::vector<std::string> groups = PersonNameGroups(input);
    std::string rest = TrimText(groups[PersonNameGroupIndex(groups)]);
    std::string separator = DetectPersonNameSeparator(rest);
    // The fields are filled in stored order. Once no separator is left, the current field takes
    // the remainder and the later ones come out empty: "A^B" sets the last and the first name
    // only.
    for (std::string* part : {&lastName, &firstName, &middleName, &prefix}) {
        std::size_t pos = rest.find(separator);
        if (pos == std::string::npos) {
            *part = TrimText(rest);
            rest.clear();
        } else {
            *part = TrimText(rest.substr(0, pos));
            rest = rest.substr(pos + separator.size());
        }
    }
    // Takes everything after the fourth separator, further separators included: "A^B^C^D^E^F"
    // gives the suffix "E^F".
    suffix = TrimText(rest);
    return dvrOk;
}

std::string PersonNameKeepingGroups(const std::string& stored, const std::string& fromFields)
{
    const std::vector<std::string> groups = PersonNameGroups(stored);
    // With a single group there is nothing besides the edited fields to preserve.
    if (groups.size() < 2)
        return fromFields;
    const std::size_t index = PersonNameGroupIndex(groups);
    std::string last, first, middle, prefix, suffix;
    // Runs the stored name through the fields and back, which gives the text that unedited fields
    // would produce. Comparing with that, not with the stored text, keeps mere differences of
    // spelling from looking like an edit.
    PersonNameFromDicomValue(stored, last, first, middle, prefix, suffix);
    std::string same;
    PersonNameToDicomValue(same, true, last, first, middle, prefix, suffix);
    // Trimmed on both sides because this text was padded to an even length and the other may not
    // be. When equal, the stored name returns with all its groups: "A^B=C^D" with fields "A^B"
    // stays whole.
    if (TrimText(same) == TrimText(fromFields))
        return stored;
    // An edited name replaces all groups and goes back to the position it was read from: stored
    // "=C^D" edited to "C^X" gives "=C^X". A cleared name gets no equals signs, so it is stored as
    // empty.
    return TrimText(fromFields).empty() ? fromFields : std::string(index, '=') + fromFields;
}

std::string FormatPersonNameForDisplay(const std::string& lastName, const std::string& firstName,
                                       const std::string& middleName, const std::string& prefix,
                                       const std::string& suffix)
{
    std::string last = TrimText(lastName);
    std::string first = TrimText(firstName);
    std::string middle = TrimText(middleName);
    // The outer trims remove the blank that joins a missing part, so no double or leading blanks
    // arise inside either half.
    std::string head = TrimText(TrimText(prefix) + " " + last);
    std::string tail = TrimText(TrimText(first + " " + middle) + " " + TrimText(suffix));
    // The comma stands only between a last name and a first or middle name. Prefix "P", last "A",
    // first "B" and suffix "S" give "P A, B S"; without the first name it is "P A S".
    std::string separator = !last.empty() && (!first.empty() || !middle.empty()) ? ", " : " ";
    return head + separator + tail;
}

TDicomCharSet MakeDicomCharSet(const std::string& characters)
{
    TDicomCharSet set;
    for (char c : characters) {
        auto byte = static_cast<unsigned char>(c);
        // The sets describe ASCII only; other bytes are left out here just as the two searches
        // below treat them separately.
        if (byte < 0x80) {
            set.set(byte);
        }
    }
    return set;
}

bool FindFirstCharInSet(const std::string& text, std::size_t& position, const TDicomCharSet& set)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        // Bytes from 0x80 up do not count as forbidden, so texts with multi-byte characters pass
        // the AE, LO, PN and SH checks. The position is 1-based and written only on a find.
        if (byte < 0x80 && set.test(byte)) {
            position = i + 1;
            return true;
        }
    }
    return false;
}

bool AllCharsInSet(const std::string& text, std::size_t& position, const TDicomCharSet& set)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        // The reverse of the search above: here a byte from 0x80 up is an error, since an allowed
        // set can only name ASCII characters. The empty text passes and leaves the position
        // unchanged.
        if (byte >= 0x80 || !set.test(byte)) {
            position = i + 1;
            return false;
        }
    }
    return true;
}
