// Value representations: texts, converters in both directions, validation,
// messages, multi-valued texts and person names.

#include <gtest/gtest.h>

#include <ostream>

#include "dicom/DicomVR.h"

namespace {

TEST(DicomVRTest, TextsAndCodes)
{
    EXPECT_EQ(VrToText(vrUN), "UN");
    EXPECT_EQ(VrToText(vrPN), "PN");
    EXPECT_EQ(VrToText(vrUS_SS), "US/SS");
    EXPECT_EQ(VrToText(vrOB_OW), "OB/OW");
    EXPECT_EQ(VrToText(vrNA), "N/A");
    EXPECT_EQ(VrToText(static_cast<TDicomVR>(30)), "");
    // The round trip holds only while each code has a text of its own. A new code needs a distinct
    // text, or TextToVr could not tell it from the other one.
    for (int code = 0; code < kDicomVRCount; ++code) {
        auto vr = static_cast<TDicomVR>(code);
        EXPECT_EQ(TextToVr(VrToText(vr)), vr) << code;
    }
    // vrUN is the answer for an unrecognised text as well as for "UN", so a caller can't tell the
    // two apart from the result alone.
    EXPECT_EQ(TextToVr("pn"), vrUN);  // case-sensitive
    EXPECT_EQ(TextToVr("XX"), vrUN);
}

// Callers have to test the converter for null before calling it. SQ and N/A have none in either
// direction, and a code outside the list, such as 200, gives null as well.
TEST(DicomVRTest, OnlySequenceAndItemEntriesLackConverters)
{
    for (int code = 0; code < kDicomVRCount; ++code) {
        auto vr = static_cast<TDicomVR>(code);
        bool none = vr == vrSQ || vr == vrNA;
        EXPECT_EQ(GetToDicomConverter(vr) == nullptr, none) << code;
        EXPECT_EQ(GetFromDicomConverter(vr) == nullptr, none) << code;
    }
    EXPECT_EQ(GetToDicomConverter(static_cast<TDicomVR>(200)), nullptr);
}

// One conversion with its expected text and result code, shared by the suites for both directions.
// The fill flag matters only towards DICOM; the other converters take no such argument, so their
// cases leave it false.
struct ConvertCase {
    TDicomVR vr;
    std::string input;
    bool fill;
    std::string output;
    int result;
};

// GoogleTest finds this operator through the type's namespace and uses it to name a failing case;
// without it the object would be printed as raw bytes. The brackets make leading and trailing
// blanks of the input visible.
std::ostream& operator<<(std::ostream& os, const ConvertCase& c)
{
    return os << VrToText(c.vr) << " [" << c.input << "]";
}

class ToDicomTest : public ::testing::TestWithParam<ConvertCase> {};

// The converter is called without a null check, so a case for vrSQ or vrNA must not be added to
// the list.
TEST_P(ToDicomTest, Converts)
{
    const ConvertCase& c = GetParam();
    // The old content must be replaced on failure too: a refused "abc" for DS has to leave an
    // empty text, not "stale".
    std::string output = "stale";
    int result = GetToDicomConverter(c.vr)(c.input, output, c.fill);
    EXPECT_EQ(output, c.output);
    EXPECT_EQ(result, c.result);
}

// Its 20 characters are four more than AE and SH allow, so the expected text is the first 16.
const std::string k20 = "ABCDEFGHIJKLMNOPQRST";

// A failure code doesn't mean an empty output. Text is kept up to the first forbidden character
// ("ST\rATION" gives "ST") or the length limit, and AS even completes "5y" to "005Y" while
// reporting dvrTooShort; a number out of range leaves nothing. Fill comes last and adds one blank
// to reach an even length: "+007" is first reduced to "7" and then becomes "7 ", and "a\nbc" grows
// to five characters before its blank. DS takes no fill, so "1.5" stays at three.
INSTANTIATE_TEST_SUITE_P(
    Values, ToDicomTest,
    ::testing::Values(
        // AE: cut at 16, backslash allowed, control characters not.
        ConvertCase{vrAE, k20, false, k20.substr(0, 16), dvrTooLong},
        ConvertCase{vrAE, "A\\B", false, "A\\B", dvrOk},
        ConvertCase{vrAE, "ST\rATION", false, "ST", dvrBadCharacter},
        ConvertCase{vrAE, "ABC", true, "ABC ", dvrOk},
        ConvertCase{vrAE, "A\vB", false, "A", dvrBadCharacter},
        // CS: upper case, allowed characters only.
        ConvertCase{vrCS, "primary", false, "PRIMARY", dvrOk},
        ConvertCase{vrCS, "AB-C", false, "AB", dvrBadCharacter},
        ConvertCase{vrCS, "a_b c", true, "A_B C ", dvrOk},
        ConvertCase{vrCS, "abcdefghijklmnopq", false, "ABCDEFGHIJKLMNOP", dvrTooLong},
        ConvertCase{vrCS, "\xC3\xA9", false, "", dvrBadCharacter},
        // DS: either separator, cut at 16 before trimming, no fill.
        ConvertCase{vrDS, "1,5", true, "1.5", dvrOk},
        ConvertCase{vrDS, " -2.25 ", false, "-2.25", dvrOk},
        ConvertCase{vrDS, "abc", false, "", dvrBadNumber},
        ConvertCase{vrDS, "1.23456789012345678", false, "1.23456789012345", dvrTooLong},
        ConvertCase{vrDS, "", true, "", dvrOk},
        // FD, FL: no length limit; FL refuses values beyond single precision.
        ConvertCase{vrFD, "12345678901234567890.5", false, "12345678901234567890.5", dvrOk},
        ConvertCase{vrFD, "1e400", false, "", dvrBadNumber},
        ConvertCase{vrFL, "2,5", false, "2.5", dvrOk},
        ConvertCase{vrFL, "1e39", false, "", dvrBadNumber},
        // IS: plain decimal of a signed 32-bit number, 12 characters at most.
        ConvertCase{vrIS, "+007", false, "7", dvrOk},
        ConvertCase{vrIS, "+007", true, "7 ", dvrOk},
        ConvertCase{vrIS, "12a", false, "12", dvrBadCharacter},
        ConvertCase{vrIS, "9999999999", false, "", dvrBadNumber},
        ConvertCase{vrIS, " 12", false, "", dvrBadCharacter},
        ConvertCase{vrIS, "-2147483648", false, "-2147483648", dvrOk},
        ConvertCase{vrIS, "1234567890123", false, "", dvrTooLong},
        ConvertCase{vrIS, "1-2", false, "", dvrBadNumber},
        // SS, US, UL, SL ranges; US/SS tries SS first, then US.
        ConvertCase{vrSS, "40000", false, "", dvrBadNumber},
        ConvertCase{vrSS, "-32768", false, "-32768", dvrOk},
        ConvertCase{vrUS, "-1", false, "", dvrBadNumber},
        ConvertCase{vrUS, " 65535 ", false, "65535", dvrOk},
        ConvertCase{vrUL, "4294967295", false, "4294967295", dvrOk},
        ConvertCase{vrUL, "4294967296", false, "", dvrBadNumber},
        ConvertCase{vrSL, "0x10", false, "", dvrBadNumber},
        ConvertCase{vrUS_SS, "40000", false, "40000", dvrOk},
        ConvertCase{vrUS_SS, "-5", false, "-5", dvrOk},
        ConvertCase{vrUS_SS, "70000", false, "", dvrBadNumber},
        // UI: digits and periods, no empty component, no trailing period.
        ConvertCase{vrUI, "1.2..3", false, "1.2", dvrBadUid},
        ConvertCase{vrUI, "1.2.", false, "1.2", dvrBadUid},
        ConvertCase{vrUI, ".1", false, "", dvrBadUid},
        ConvertCase{vrUI, " 1.2", false, "", dvrBadCharacter},
        ConvertCase{vrUI, "1.02.3", true, "1.02.3", dvrOk},
        ConvertCase{vrUI, "1." + std::string(70, '2'), false, "1." + std::string(62, '2'), dvrTooLong},
        // PN: at most four "^", cut at 64, fill.
        ConvertCase{vrPN, "a^b^c^d^e^f", false, "a^b^c^d^e", dvrTooManyNameParts},
        ConvertCase{vrPN, "Doe^Ann", true, "Doe^Ann ", dvrOk},
        ConvertCase{vrPN, "Doe\\Roe", false, "Doe", dvrBadCharacter},
        ConvertCase{vrPN, "A\vB", false, "A\vB", dvrOk},
        ConvertCase{vrPN, std::string(70, 'x'), false, std::string(64, 'x'), dvrTooLong},
        // LO, SH forbid the backslash; LO allows 64, SH 16.
        ConvertCase{vrLO, "a\\b", false, "a", dvrBadCharacter},
        ConvertCase{vrLO, "\xC3\xA9t\xC3\xA9", false, "\xC3\xA9t\xC3\xA9", dvrOk},
        ConvertCase{vrSH, k20, false, k20.substr(0, 16), dvrTooLong},
        // Hexadecimal VRs.
        ConvertCase{vrOB, "ABC", false, "AB", dvrBadHexLength},
        ConvertCase{vrOB, "12G", false, "12", dvrBadCharacter},
        ConvertCase{vrOB, "0G", false, "", dvrBadCharacter},
        ConvertCase{vrOB, "0a1B", true, "0a1B", dvrOk},
        ConvertCase{vrOW, "123456", false, "1234", dvrBadHexLength},
        ConvertCase{vrOF, "123456789", false, "12345678", dvrBadHexLength},
        ConvertCase{vrUN, "ABC", false, "AB", dvrBadHexLength},
        ConvertCase{vrOB_OW, "00FF", false, "00FF", dvrOk},
        // AS: three digits and a unit.
        ConvertCase{vrAS, "5y", false, "005Y", dvrTooShort},
        ConvertCase{vrAS, "012y", false, "012Y", dvrOk},
        ConvertCase{vrAS, "1234", false, "", dvrBadAgeUnit},
        ConvertCase{vrAS, "1D2Y", false, "", dvrBadNumber},
        ConvertCase{vrAS, "123X", false, "", dvrBadCharacter},
        ConvertCase{vrAS, "012W3", false, "012W", dvrTooLong},
        ConvertCase{vrAS, "", false, "", dvrOk},
        // AT through the tag text form.
        ConvertCase{vrAT, "10,20", false, "0010,0020", dvrOk},
        ConvertCase{vrAT, "0x10,20", false, "", dvrBadCharacter},
        ConvertCase{vrAT, "1020", false, "", dvrBadNumber},
        // Dates and times from the display form.
        ConvertCase{vrDA, "2014-11-05", false, "20141105", dvrOk},
        ConvertCase{vrDA, "2014-13-05", false, "", dvrBadDateTime},
        ConvertCase{vrTM, "13:45:07", false, "134507", dvrOk},
        ConvertCase{vrTM, "25:00:00", false, "", dvrBadDateTime},
        ConvertCase{vrDT, "2014-11-05 13:45:07", false, "20141105134507", dvrOk},
        ConvertCase{vrDT, "yesterday", false, "", dvrBadDateTime},
        // Long texts: line breaks made CR LF, then the length check.
        ConvertCase{vrLT, "a\nbc", true, "a\r\nbc ", dvrOk},
        ConvertCase{vrST, "a\r\nb", false, "a\r\nb", dvrOk},
        ConvertCase{vrST, std::string(1030, 'x'), false, std::string(1024, 'x'), dvrTooLong},
        ConvertCase{vrUT, std::string(20000, 'x') + "\n", false, std::string(20000, 'x') + "\r\n", dvrOk}));

// Covers the way from a stored value to the text shown to the user, with the same case type as
// ToDicomTest but the converters of the other direction.
class FromDicomTest : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(FromDicomTest, Converts)
{
    const ConvertCase& c = GetParam();
    std::string output = "stale";
    // Here the output is set even when the value is refused, so that a bad stored value can still
    // be shown.
    int result = GetFromDicomConverter(c.vr)(c.input, output);
    EXPECT_EQ(output, c.output);
    EXPECT_EQ(result, c.result);
}

// A refused value is handed back whole apart from outer blanks, where the other direction cuts it:
// "a^b^c^d^e^f" keeps all six parts, and " 0A1 " gives "0A1" with dvrBadHexLength. Dates are read
// leniently: "2014115" is split as 2014, 11 and 5 and shown as "2014-11-05", and dots between the
// parts are accepted. A time loses its fraction, so "134507.5" becomes "13:45:07". For LT only
// trailing blanks and line breaks go; leading ones are content and stay.
INSTANTIATE_TEST_SUITE_P(
    Values, FromDicomTest,
    ::testing::Values(ConvertCase{vrDA, "20141105", false, "2014-11-05", dvrOk},
                      ConvertCase{vrDA, "20141305", false, "20141305", dvrBadDateTime},
                      ConvertCase{vrDA, "2014.11.05", false, "2014-11-05", dvrOk},
                      ConvertCase{vrDA, "2014115", false, "2014-11-05", dvrOk},
                      ConvertCase{vrDA, "  ", false, "", dvrOk},
                      ConvertCase{vrTM, "134507.5", false, "13:45:07", dvrOk},
                      ConvertCase{vrTM, "99", false, "99", dvrBadDateTime},
                      ConvertCase{vrDT, "20141105134507", false, "2014-11-05 13:45:07", dvrOk},
                      ConvertCase{vrUI, " 1.2.3 ", false, "1.2.3", dvrOk},
                      ConvertCase{vrUI, "1..2", false, "1..2", dvrBadUid},
                      ConvertCase{vrUI, "1.a", false, "1.a", dvrBadCharacter},
                      ConvertCase{vrCS, " ORIGINAL ", false, "ORIGINAL", dvrOk},
                      ConvertCase{vrDS, " 1,5 ", false, "1.5", dvrOk},
                      ConvertCase{vrDS, "x1", false, "x1", dvrBadNumber},
                      ConvertCase{vrIS, "+0012 ", false, "12", dvrOk},
                      ConvertCase{vrIS, "1.5", false, "1.5", dvrBadNumber},
                      ConvertCase{vrSS, "-40000", false, "-40000", dvrBadNumber},
                      ConvertCase{vrUS_SS, "65535", false, "65535", dvrOk},
                      ConvertCase{vrUS_SS, "-1", false, "-1", dvrOk},
                      ConvertCase{vrUL, "4294967295", false, "4294967295", dvrOk},
                      ConvertCase{vrAT, "0028,0010", false, "0028,0010", dvrOk},
                      ConvertCase{vrAT, "28-10", false, "28-10", dvrBadNumber},
                      ConvertCase{vrLT, "  a\nb \n", false, "  a\r\nb", dvrOk},
                      ConvertCase{vrOB, " 0A1 ", false, "0A1", dvrBadHexLength},
                      ConvertCase{vrOW, "00FF00FF", false, "00FF00FF", dvrOk},
                      ConvertCase{vrOF, "00FF", false, "00FF", dvrBadHexLength},
                      ConvertCase{vrOB_OW, "zz", false, "zz", dvrBadCharacter},
                      ConvertCase{vrPN, "Doe^Jane ", false, "Doe^Jane", dvrOk},
                      ConvertCase{vrPN, "a^b^c^d^e^f", false, "a^b^c^d^e^f", dvrTooManyNameParts},
                      ConvertCase{vrPN, "a\rb", false, "a\rb", dvrBadCharacter}));

// Validation takes the text as the user types it and returns it in display form, so the date comes
// back with its dashes and not as the "20200229" that would be stored. One pair of strings serves
// all calls, which lets text left from an earlier call show up.
TEST(DicomVRTest, ValidationGivesDisplayFormAndMessage)
{
    std::string output, message;
    EXPECT_TRUE(ValidateDicomValue(vrDA, "2020-02-29", output, message));
    EXPECT_EQ(output, "2020-02-29");
    EXPECT_EQ(message, "");

    EXPECT_TRUE(ValidateDicomValue(vrCS, "primary", output, message));
    EXPECT_EQ(output, "PRIMARY");

    // On failure the output still holds the part that could be kept, here the first 16 characters,
    // so it can differ from the input even though the result is false.
    EXPECT_FALSE(ValidateDicomValue(vrAE, k20, output, message));
    EXPECT_EQ(output, k20.substr(0, 16));
    EXPECT_EQ(message, "String is too long. Maximum length is 16.");

    // The day is checked against the calendar: 2021 is no leap year, so the date that passed for
    // 2020 is refused.
    EXPECT_FALSE(ValidateDicomValue(vrDA, "2021-02-29", output, message));
    EXPECT_EQ(message, "String is not date/time.");

    // A VR without converters fails with no message, so an empty message doesn't mean that the
    // value was accepted. The texts of the previous call have to be cleared.
    EXPECT_FALSE(ValidateDicomValue(vrSQ, "x", output, message));
    EXPECT_EQ(output, "");
    EXPECT_EQ(message, "");
}

// The text depends on the code and the VR together. The same dvrBadCharacter speaks of control
// characters for SH and of hexadecimal numbers for UN, and the divisor for dvrBadHexLength is 8
// for OF, 4 for OW and 2 for OB/OW.
TEST(DicomVRTest, ErrorTexts)
{
    EXPECT_EQ(DicomValueErrorText(dvrTooLong, vrLT), "String is too long. Maximum length is 10240.");
    EXPECT_EQ(DicomValueErrorText(dvrTooLong, vrIS), "String is too long. Maximum length is 12.");
    EXPECT_EQ(DicomValueErrorText(dvrTooShort, vrAS), "String is too short. Minimum length is 4.");
    EXPECT_EQ(DicomValueErrorText(dvrBadCharacter, vrSH), "String cannot contain control characters or backslashes.");
    EXPECT_EQ(DicomValueErrorText(dvrBadCharacter, vrUN), "String must consist of hexadecimal numbers.");
    EXPECT_EQ(DicomValueErrorText(dvrBadHexLength, vrOF), "String's length must be divisible by 8.");
    EXPECT_EQ(DicomValueErrorText(dvrBadHexLength, vrOW), "String's length must be divisible by 4.");
    EXPECT_EQ(DicomValueErrorText(dvrBadHexLength, vrOB_OW), "String's length must be divisible by 2.");
    EXPECT_EQ(DicomValueErrorText(dvrTooManyNameParts, vrPN), "Name contains more than four separator characters (^).");
    EXPECT_EQ(DicomValueErrorText(dvrBadAgeUnit, vrAS), "Age type identifier must be D, W, M or Y.");
    // Codes without a text of their own get the general message, and dvrOk is one of them, so the
    // result has to be checked before asking for a text. A known code with a VR it has no text
    // for, such as dvrTooLong with US, ends there too.
    EXPECT_EQ(DicomValueErrorText(dvrOk, vrAE), "Unknown validation error.");
    EXPECT_EQ(DicomValueErrorText(dvrNoList, vrAE), "Unknown validation error.");
    EXPECT_EQ(DicomValueErrorText(dvrTooLong, vrUS), "Unknown validation error.");
}

TEST(DicomVRTest, MultipleValuesJoinedAndSplit)
{
    std::vector<std::string> items = {"1", "x", "3"};
    std::string output;
    // A bad item doesn't stop the conversion: "x" becomes an empty text between two separators,
    // and "3" is still written. Each value keeps its position, while the result reports the
    // failure.
    EXPECT_EQ(ValuesToDicomValue(vrIS, &items, output, false), dvrBadCharacter);
    EXPECT_EQ(output, "1\\\\3");
    // Fill applies to the joined text, whatever the VR.
    items = {"1,5", "2"};
    // A single DS value is never padded, but the joined "1.5\2" has five characters and gets a
    // blank to make six.
    EXPECT_EQ(ValuesToDicomValue(vrDS, &items, output, true), dvrOk);
    EXPECT_EQ(output, "1.5\\2 ");
    // A missing list and a missing converter have separate codes; with the latter the output is
    // emptied too.
    EXPECT_EQ(ValuesToDicomValue(vrDS, nullptr, output, true), dvrNoList);
    EXPECT_EQ(ValuesToDicomValue(vrSQ, &items, output, true), dvrNoConverter);
    EXPECT_EQ(output, "");

    // The old entry shows which failures leave the list alone: without a converter nothing is
    // split, and "old" stays. Callers can't rely on the list being cleared.
    std::vector<std::string> values = {"old"};
    EXPECT_EQ(ValuesFromDicomValue(vrSQ, "a", &values), dvrNoConverter);
    EXPECT_EQ(values, std::vector<std::string>{"old"});
    // An empty value means no values at all, not one empty value, so the list ends up with no
    // entries.
    EXPECT_EQ(ValuesFromDicomValue(vrCS, "", &values), dvrOk);
    EXPECT_TRUE(values.empty());
    // Two separators in a row hold an empty value between them, and it is kept so that "b" stays
    // the third entry. The letters stay lower case; CS is raised to upper case only on the way to
    // DICOM.
    EXPECT_EQ(ValuesFromDicomValue(vrCS, "a\\\\b", &values), dvrOk);
    EXPECT_EQ(values, (std::vector<std::string>{"a", "", "b"}));
    // Reading keeps the refused "x" in its place, whereas ValuesToDicomValue leaves an empty text
    // there.
    EXPECT_EQ(ValuesFromDicomValue(vrUS, "1\\x\\3", &values), dvrBadNumber);
    EXPECT_EQ(values, (std::vector<std::string>{"1", "x", "3"}));
    EXPECT_EQ(ValuesFromDicomValue(vrUS, "1", nullptr), dvrNoList);
}

// The parts are joined as last, first, middle, prefix and suffix. Empty parts before a filled one
// keep their "^", so that "Dr" stays in fourth place in "Smith^^^Dr"; those after the last filled
// part are dropped, so an empty name gives an empty text and not four separators.
TEST(DicomVRTest, PersonNameToDicomKeepsInnerEmptyParts)
{
    std::string output;
    EXPECT_EQ(PersonNameToDicomValue(output, false, "Smith", "", "", "Dr", ""), dvrOk);
    EXPECT_EQ(output, "Smith^^^Dr");
    // Each part is trimmed before joining, and the fill counts the joined text: "Doe^Ann" has
    // seven characters and gets one blank.
    EXPECT_EQ(PersonNameToDicomValue(output, true, " Doe ", "Ann", "", "", ""), dvrOk);
    EXPECT_EQ(output, "Doe^Ann ");
    EXPECT_EQ(PersonNameToDicomValue(output, false, "", "", "", "", ""), dvrOk);
    EXPECT_EQ(output, "");
    // The backslash separates values, so it can't stand inside a name. The text ends before it,
    // which loses the first name "C" as well as the rest of the last name.
    EXPECT_EQ(PersonNameToDicomValue(output, false, "A\\B", "C", "", "", ""), dvrBadCharacter);
    EXPECT_EQ(output, "A");
}

// A stored name and the five parts expected from it, in the order in which they are written
// between the separators.
struct NameCase {
    std::string input;
    std::string last, first, middle, prefix, suffix;
};

// Serves both lists of names below. A group with only blanks and separators counts as empty: in "
// = ^ =Doe^Jo" the first two groups are passed over, and the parts come from the third.
class PersonNameFromDicomTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(PersonNameFromDicomTest, SplitsFirstValue)
{
    const NameCase& c = GetParam();
    // Each part starts filled, so a name with fewer parts has to empty the others: "Mononym" sets
    // the last name and must clear four.
    std::string last = "x", first = "x", middle = "x", prefix = "x", suffix = "x";
    EXPECT_EQ(PersonNameFromDicomValue(c.input, last, first, middle, prefix, suffix), dvrOk);
    EXPECT_EQ(last, c.last);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(middle, c.middle);
    EXPECT_EQ(prefix, c.prefix);
    EXPECT_EQ(suffix, c.suffix);
}

// Only the text before the first backslash counts. The parts are then split at a single separator,
// and the fifth takes all that remains, so "A^B^C^D^E^F" ends with the suffix "E^F". Order alone
// decides which part is which: "John Smith" gives the last name "John".
INSTANTIATE_TEST_SUITE_P(Names, PersonNameFromDicomTest,
                         ::testing::Values(NameCase{"Doe^Jane\\Roe^Ann", "Doe", "Jane", "", "", ""},
                                           NameCase{"Smith, John", "Smith", "John", "", "", ""},
                                           NameCase{"John Smith", "John", "Smith", "", "", ""},
                                           NameCase{"A^B^C^D^E^F", "A", "B", "C", "D", "E^F"},
                                           NameCase{"Lee;Kim", "Lee", "Kim", "", "", ""},
                                           NameCase{"Mononym", "Mononym", "", "", "", ""},
                                           NameCase{"", "", "", "", "", ""}));

// Names written in component groups (alphabetic=ideographic=phonetic) fill
// the parts from the first group that is not empty; no part takes text of
// two groups.
INSTANTIATE_TEST_SUITE_P(
    ComponentGroups, PersonNameFromDicomTest,
    ::testing::Values(NameCase{"Yamada^Tarou=\u5C71\u7530^\u592A\u90CE=\u3084\u307E\u3060^\u305F\u308D\u3046",
                               "Yamada", "Tarou", "", "", ""},
                      NameCase{"Wang^XiaoDong=\u738B^\u5C0F\u6771=", "Wang", "XiaoDong", "", "", ""},
                      NameCase{"=\u5C71\u7530^\u592A\u90CE=\u3084\u307E\u3060^\u305F\u308D\u3046", "\u5C71\u7530",
                               "\u592A\u90CE", "", "", ""},
                      NameCase{"==\u3084\u307E\u3060^\u305F\u308D\u3046", "\u3084\u307E\u3060",
                               "\u305F\u308D\u3046", "", "", ""},
                      NameCase{"Hong^Gildong=\u6D2A^\u5409\u6D1E=\uD64D^\uAE38\uB3D9\\Kim^Ann", "Hong",
                               "Gildong", "", "", ""},
                      NameCase{" = ^ =Doe^Jo", "Doe", "Jo", "", "", ""}));

TEST(DicomVRTest, PersonNameGroupsOfTheFirstValue)
{
    // The value is cut at the backslash before it is split at "=", so "Y" never becomes a fourth
    // group.
    EXPECT_EQ(PersonNameGroups("A^B=C^D=E^F\\X=Y"), (std::vector<std::string>{"A^B", "C^D", "E^F"}));
    EXPECT_EQ(PersonNameGroups("Doe^Jane"), (std::vector<std::string>{"Doe^Jane"}));
    EXPECT_EQ(PersonNameGroups("=C="), (std::vector<std::string>{"", "C", ""}));
    // The index points at the first group with content. When all are empty it is 0 and not the
    // number of groups, so for "==" it still names an existing entry.
    EXPECT_EQ(PersonNameGroupIndex(PersonNameGroups("=C=")), 1u);
    EXPECT_EQ(PersonNameGroupIndex(PersonNameGroups("==")), 0u);
}

TEST(DicomVRTest, PersonNameSeparatorAndDisplay)
{
    // The separator is chosen by rank and not by position: "^" wins over a comma that comes before
    // it, and both the comma and the semicolon win over a blank. This keeps "Smith, John" from
    // being split at its blank.
    EXPECT_EQ(DetectPersonNameSeparator("a b,c"), ",");
    EXPECT_EQ(DetectPersonNameSeparator("a b;c"), ";");
    EXPECT_EQ(DetectPersonNameSeparator("a,b^c"), "^");
    EXPECT_EQ(DetectPersonNameSeparator("a b"), " ");
    // With no separator in the text the answer is "^", so splitting finds nothing to split at and
    // the whole name becomes the last name.
    EXPECT_EQ(DetectPersonNameSeparator("ab"), "^");

    EXPECT_EQ(FormatPersonNameForDisplay("Smith", "John", "", "Dr", ""), "Dr Smith, John");
    // The blank after the last name is written even when nothing follows, and the comma only when
    // a first name does. A name with all parts empty therefore gives one blank, so testing the
    // result for an empty text doesn't detect a missing name.
    EXPECT_EQ(FormatPersonNameForDisplay("Smith", "", "", "", ""), "Smith ");
    EXPECT_EQ(FormatPersonNameForDisplay("", "", "", "", ""), " ");
    EXPECT_EQ(FormatPersonNameForDisplay(" Doe ", "Jane", "Q", "", "Jr"), "Doe, Jane Q Jr");
    EXPECT_EQ(FormatPersonNameForDisplay("", "Jane", "", "", ""), " Jane");
}

TEST(DicomVRTest, CharacterSetsIgnoreHighBytes)
{
    // The byte E9 is outside ASCII and isn't taken into the set, so later it is neither found by
    // FindFirstCharInSet nor accepted by AllCharsInSet.
    TDicomCharSet set = MakeDicomCharSet("ab\xE9");
    std::size_t position = 0;
    EXPECT_TRUE(FindFirstCharInSet("xxb", position, set));
    // Positions count from 1: the "b" in "xxb" is at 3. Subtract one before using the position as
    // an index.
    EXPECT_EQ(position, 3u);
    EXPECT_FALSE(FindFirstCharInSet("\xE9x", position, set));
    EXPECT_FALSE(FindFirstCharInSet("", position, set));
    // An empty text has no character that breaks the rule, so this check passes, while the search
    // above finds nothing in it. Code that needs at least one character has to test for that
    // separately.
    EXPECT_TRUE(AllCharsInSet("", position, set));
    EXPECT_TRUE(AllCharsInSet("abba", position, set));
    EXPECT_FALSE(AllCharsInSet("ab\xE9", position, set));
    // On failure the position is that of the first character outside the set, here the third, so
    // the number of good characters before it is one less.
    EXPECT_EQ(position, 3u);
}

}  // namespace
