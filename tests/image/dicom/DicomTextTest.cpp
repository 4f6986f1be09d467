// Hexadecimal value texts, line ends, VR names, tag numbers, number texts and
// element values as text in both directions.

#include <cstdlib>
#include <limits>

#include <gtest/gtest.h>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctk.h>

#include "coretal/TextConversions.h"
#include "image/dicom/DicomHex.h"
#include "image/dicom/DicomValueText.h"

namespace dicom_text_test {

namespace {

// Converts short literals and compares the results, mostly in both directions. Bytes and Words
// turn a converter's buffer and count into a vector, free the buffer and pass on the success flag.
// The element tests create an empty element with NewElement, fill it from text and read it back.
// The VR passed to the reading call shapes the text, so one element can give different texts.
// ValueCase rows feed two parameterised tests, one for the texts and one for direct access to the
// bytes.
std::vector<std::uint8_t> Bytes(const std::string& hex, bool* ok = nullptr)
{
    std::uint8_t* buffer = nullptr;
    int count = -1;
    const bool result = DicomBytesFromHex(hex, &buffer, &count);
    if (ok)
        *ok = result;
    // The count is used only when there is a buffer; a null one gives an empty vector whatever the
    // count says.
    std::vector<std::uint8_t> bytes(buffer, buffer + (buffer ? count : 0));
    // The buffer is released with the C library's free, after its content has been copied.
    std::free(buffer);
    return bytes;
}

// Works like Bytes for 16-bit words; msbFirst tells whether the first two digits of a word are its
// high byte.
std::vector<std::uint16_t> Words(const std::string& hex, bool msbFirst, bool* ok = nullptr)
{
    std::uint16_t* buffer = nullptr;
    int count = -1;
    const bool result = DicomWordsFromHex(hex, &buffer, &count, msbFirst);
    if (ok)
        *ok = result;
    std::vector<std::uint16_t> words(buffer, buffer + (buffer ? count : 0));
    std::free(buffer);
    return words;
}

// Makes an element of the tag with the VR, as the data set builder does.
std::unique_ptr<DcmElement> NewElement(const DcmTagKey& key, DcmEVR vr)
{
    DcmTag tag(key);
    // Setting the VR by hand overrides the dictionary, and it gives private tags, which the
    // dictionary may not know, a definite type.
    tag.setVR(DcmVR(vr));
    DcmElement* element = nullptr;
    EXPECT_TRUE(DcmItem::newDicomElementWithVR(element, tag).good());
    // The library allocates the element and the caller owns it, so it goes straight into a
    // unique_ptr.
    return std::unique_ptr<DcmElement>(element);
}

}  // namespace

TEST(DicomHex, BytesFromHexPadsOddCountsAndRefusesOddText)
{
    bool ok = true;
    // An odd number of digits is refused as a whole, with no bytes returned. The flag starts as
    // true, so false must come from the call.
    EXPECT_TRUE(Bytes("ABC", &ok).empty());
    EXPECT_FALSE(ok);
    // Three bytes are padded with a zero to four, since DICOM values have an even length.
    EXPECT_EQ(Bytes("ABCDEF", &ok), (std::vector<std::uint8_t>{0xAB, 0xCD, 0xEF, 0x00}));
    EXPECT_TRUE(ok);
    // Empty text is a success with no bytes, unlike the refusal above.
    EXPECT_TRUE(Bytes("", &ok).empty());
    EXPECT_TRUE(ok);
    EXPECT_EQ(Bytes("01AB"), (std::vector<std::uint8_t>{0x01, 0xAB}));
}

TEST(DicomHex, WordsFollowTheDigitOrder)
{
    bool ok = true;
    EXPECT_EQ(Words("12345678", true), (std::vector<std::uint16_t>{0x1234, 0x5678}));
    // With the low byte first, the digits 12 34 become 0x3412.
    EXPECT_EQ(Words("12345678", false), (std::vector<std::uint16_t>{0x3412, 0x7856}));
    // A word takes four digits, so three are refused.
    EXPECT_TRUE(Words("123", true, &ok).empty());
    EXPECT_FALSE(ok);
}

TEST(DicomHex, BuffersToText)
{
    const std::uint8_t bytes[] = {0x01, 0xAB, 0x7F};
    // The old content must be replaced, not appended to.
    std::string text = "old";
    // Three bytes give six digits: there is no padding in this direction.
    EXPECT_TRUE(DicomBytesToHex(bytes, text, 3));
    EXPECT_EQ(text, "01AB7F");
    const std::uint16_t word = 0x1234;
    EXPECT_TRUE(DicomWordsToHex(&word, text, 1, true));
    EXPECT_EQ(text, "1234");
    EXPECT_TRUE(DicomWordsToHex(&word, text, 1, false));
    EXPECT_EQ(text, "3412");
    // A count of zero succeeds and clears the text.
    EXPECT_TRUE(DicomBytesToHex(bytes, text, 0));
    EXPECT_EQ(text, "");
}

// A carriage return is added only where none precedes the line feed. A line feed at the very start
// and the second of two in a row each get their own.
TEST(DicomHex, LineFeedsGetCarriageReturns)
{
    EXPECT_EQ(LfToCrLf("a\nb"), "a\r\nb");
    EXPECT_EQ(LfToCrLf("a\r\nb"), "a\r\nb");
    EXPECT_EQ(LfToCrLf("\nx"), "\r\nx");
    EXPECT_EQ(LfToCrLf("a\n\nb"), "a\r\n\r\nb");
}

TEST(DicomValueText, VrNamesAndCodes)
{
    // OF has no name here and its name has no code, so it is unknown in both directions.
    EXPECT_EQ(VrCodeToName(EVR_OF), "");
    EXPECT_EQ(VrCodeToName(EVR_UN), "UN");
    EXPECT_EQ(VrCodeToName(EVR_UNKNOWN), "");
    EXPECT_EQ(VrCodeToName(EVR_item), "");
    EXPECT_EQ(VrCodeToName(-1), "");
    EXPECT_EQ(VrCodeToName(EVR_PN), "PN");
    // Names are trimmed and matched without regard to case.
    EXPECT_EQ(VrNameToCode(" ob\t"), EVR_OB);
    EXPECT_EQ(VrNameToCode("OF"), kDicomVrUnknown);
    EXPECT_EQ(VrNameToCode(""), kDicomVrUnknown);
    EXPECT_EQ(VrNameToCode("UN"), EVR_UN);
    // UN has a name and a code but does not count as a standard VR.
    EXPECT_FALSE(IsStandardVrCode(EVR_UN));
    EXPECT_FALSE(IsStandardVrCode(EVR_OF));
    EXPECT_FALSE(IsStandardVrCode(kDicomVrUnknown));
    EXPECT_TRUE(IsStandardVrCode(EVR_SQ));
}

// Each of these codes must give a two-letter name that leads back to the same code.
TEST(DicomValueText, NewerVrsKeepTheirNames)
{
    for (DcmEVR vr : {EVR_OD, EVR_OL, EVR_OV, EVR_SV, EVR_UC, EVR_UR, EVR_UV}) {
        const std::string name = VrCodeToName(vr);
        ASSERT_EQ(name.size(), 2u) << vr;
        EXPECT_EQ(VrNameToCode(name), vr);
        EXPECT_TRUE(IsStandardVrCode(vr));
    }
}

TEST(DicomValueText, TagNumbers)
{
    EXPECT_EQ(TagNumberToText(0x28, true), "0x0028");
    EXPECT_EQ(TagNumberToText(0x7FE0, false), "7FE0");
    // Four digits are a minimum width; longer numbers are not cut.
    EXPECT_EQ(TagNumberToText(0x12345, false), "12345");
    EXPECT_EQ(ReadCNumber("0x0028"), 0x28u);
    // The leading zero makes this octal, and reading stops at the 8, which leaves 2.
    EXPECT_EQ(ReadCNumber("0028"), 2u);
    EXPECT_EQ(ReadCNumber("40"), 40u);
    EXPECT_EQ(ReadCNumber(""), 0u);
    // Nine hexadecimal digits exceed 32 bits, so the result stays at the maximum. A 64-bit
    // strtoull would return the full number, which is why this text is not in the loop below.
    EXPECT_EQ(ReadCNumber("0x123456789"), 0xFFFFFFFFu);
    // Hexadecimal forms agree with the C library's reading.
    for (const char* text : {"0xffffFFFF", "0X00AbC", "0x1g", "0x", "0x-1", " 0x10", "0x0010 "})
        EXPECT_EQ(ReadCNumber(text), static_cast<unsigned long>(std::strtoull(text, nullptr, 0))) << text;
}

TEST(DicomValueText, NumbersWithoutLocale)
{
    EXPECT_EQ(ValueToText(-5L), "-5");
    EXPECT_EQ(ValueToText(4294967295UL), "4294967295");
    // Whole numbers get neither an exponent nor a decimal point.
    EXPECT_EQ(ValueToText(100000.0), "100000");
    EXPECT_EQ(ValueToText(0.5), "0.5");
    // Floating-point values keep every digit they need to read back the same.
    EXPECT_EQ(ValueToText(3.14159265), "3.14159265");
    for (double value : {0.1, 1.0 / 3.0, 6.02214076e23, -2.5e-10, std::numeric_limits<double>::max()})
        EXPECT_EQ(std::strtod(ValueToText(value).c_str(), nullptr), value) << ValueToText(value);
    // A float needs its own shortest form: widened to double, 0.1f would print as
    // 0.10000000149011612.
    EXPECT_EQ(ValueToText(0.1f), "0.1");
    EXPECT_EQ(std::strtof(ValueToText(1.0f / 3.0f).c_str(), nullptr), 1.0f / 3.0f);
}

// One row of the table. The same VR is used to make the element, to write the text and to read it
// back.
struct ValueCase
{
    DcmTagKey tag;
    DcmEVR vr;
    const char* text;
    const char* expected;  // the text written back; null: same as text
};

class DicomValueRoundTrip : public testing::TestWithParam<ValueCase>
{
};

// Writing must report success even for rows whose text is refused, such as ABC under UN; the
// refusal shows only as an empty value.
TEST_P(DicomValueRoundTrip, TextSurvivesAnElement)
{
    const ValueCase& c = GetParam();
    auto element = NewElement(c.tag, c.vr);
    ASSERT_TRUE(PutDicomElementValue(*element, c.vr, c.text).good());
    EXPECT_EQ(DicomElementValueText(*element, c.vr), c.expected ? c.expected : c.text);
}

// The bytes of an element are given only where its value text under the VR
// asked for is their hexadecimal text: OB and UN elements holding bytes,
// asked for as OB or UN.
TEST_P(DicomValueRoundTrip, BytesGivenOnlyForHexadecimalText)
{
    const ValueCase& c = GetParam();
    auto element = NewElement(c.tag, c.vr);
    ASSERT_TRUE(PutDicomElementValue(*element, c.vr, c.text).good());
    // A refused text leaves no bytes, so such a row expects false for every VR asked for, OB and
    // UN included.
    const bool holdsBytes = (c.vr == EVR_OB || c.vr == EVR_UN) && !DicomElementValueText(*element, c.vr).empty();
    for (const DcmEVR asked : {c.vr, EVR_OB, EVR_UN, EVR_LO, EVR_OW}) {
        SCOPED_TRACE(static_cast<int>(asked));
        const std::uint8_t* bytes = nullptr;
        unsigned long count = 0;
        const bool given = DicomElementHexBytes(*element, asked, bytes, count);
        EXPECT_EQ(given, holdsBytes && (asked == EVR_OB || asked == EVR_UN));
        if (given)
            EXPECT_EQ(BytesToHexText(count, bytes), DicomElementValueText(*element, asked));
        else
            EXPECT_EQ(bytes, nullptr);
    }
}

// Private tags of group 0009 let a row choose its VR freely. Several rows sit at the limits of
// their type, and 1.0000000000000002 is the next double after 1, so a lost digit would show. Tag
// values are plain hexadecimal without a prefix: 0x10 stops at the x and reads as zero.
INSTANTIATE_TEST_SUITE_P(
    Vrs, DicomValueRoundTrip,
    testing::Values(ValueCase{DCM_PatientName, EVR_PN, "Doe^Jane", nullptr},
                    ValueCase{DCM_Rows, EVR_US, "512\\1", nullptr},
                    ValueCase{DcmTagKey(0x0028, 0x0106), EVR_SS, "-1", nullptr},
                    ValueCase{DcmTagKey(0x0009, 0x1010), EVR_OB, "01AB", nullptr},
                    ValueCase{DcmTagKey(0x0009, 0x1010), EVR_UN, "ABCDEF", "ABCDEF00"},
                    ValueCase{DcmTagKey(0x0009, 0x1010), EVR_UN, "ABC", ""},
                    ValueCase{DcmTagKey(0x0009, 0x1012), EVR_OW, "123400FF", nullptr},
                    ValueCase{DcmTagKey(0x0009, 0x1012), EVR_OW, "123", ""},
                    ValueCase{DcmTagKey(0x0020, 0x5000), EVR_AT, "0010,0010\\0008,0020", nullptr},
                    ValueCase{DcmTagKey(0x0020, 0x5000), EVR_AT, "0x10,0x10", "0000,0000"},
                    ValueCase{DcmTagKey(0x0018, 0x1150), EVR_IS, "42", nullptr},
                    ValueCase{DcmTagKey(0x0009, 0x1020), EVR_FL, "0.1\\-3.25", nullptr},
                    ValueCase{DcmTagKey(0x0009, 0x1021), EVR_FD, "3.14159265358979\\1e-300", nullptr},
                    ValueCase{DcmTagKey(0x0009, 0x1022), EVR_UL, "4294967295", nullptr},
                    ValueCase{DcmTagKey(0x0009, 0x1023), EVR_SL, "-2147483648", nullptr},
                    ValueCase{DcmTagKey(0x0009, 0x1024), EVR_OD, "0.25\\1.0000000000000002", nullptr},
                    ValueCase{DcmTagKey(0x0009, 0x1025), EVR_OL, "7\\8", nullptr},
                    ValueCase{DcmTagKey(0x0009, 0x1026), EVR_SV, "-9223372036854775807", nullptr},
                    ValueCase{DcmTagKey(0x0009, 0x1027), EVR_UV, "18446744073709551615", nullptr},
                    ValueCase{DcmTagKey(0x0009, 0x1028), EVR_UC, "a long\\text", nullptr},
                    ValueCase{DcmTagKey(0x0009, 0x1029), EVR_UR, "http://example.invalid/x", nullptr}));

TEST(DicomValueText, AttributeTagPiecesOfTheWrongShapeAreSkipped)
{
    auto element = NewElement(DcmTagKey(0x0020, 0x5000), EVR_AT);
    // The second piece has one number and the third has three. Only the pair survives, and the bad
    // pieces do not spoil it.
    PutDicomElementValue(*element, EVR_AT, "0028,0010\\0028\\0028,0011,0001");
    EXPECT_EQ(DicomElementValueText(*element, EVR_AT), "0028,0010");
}

TEST(DicomValueText, SignedWordsUnderOwAreHexadecimal)
{
    auto element = NewElement(DcmTagKey(0x0028, 0x0106), EVR_SS);
    const Sint16 value = -1;
    element->putSint16Array(&value, 1);
    // The VR asked for decides the form: -1 is the word 0xFFFF under OW and stays a signed number
    // under SS.
    EXPECT_EQ(DicomElementValueText(*element, EVR_OW), "FFFF");
    EXPECT_EQ(DicomElementValueText(*element, EVR_SS), "-1");
}

// One value, three readings: LO stops at the zero byte, UT lists all four bytes as decimal
// numbers, and OB gives all four in hexadecimal.
TEST(DicomValueText, CharacterBytesEndAtTheFirstZero)
{
    auto element = NewElement(DcmTagKey(0x0009, 0x1010), EVR_OB);
    const Uint8 bytes[] = {'A', 'B', 0, 'C'};
    element->putUint8Array(bytes, 4);
    EXPECT_EQ(DicomElementValueText(*element, EVR_LO), "AB");
    EXPECT_EQ(DicomElementValueText(*element, EVR_UT), "65\\66\\0\\67");
    EXPECT_EQ(DicomElementValueText(*element, EVR_OB), "41420043");
}

}  // namespace dicom_text_test
