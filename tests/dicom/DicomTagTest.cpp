// Tags, AT values, transfer syntaxes, coded words and generated UIDs.

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <set>
#include <thread>
#include <vector>

#include "coretal/EditionMarker.h"
#include "dicom/DicomTag.h"
#include "dicom/DicomUid.h"
#include "image/Guid.h"

namespace {

// Holds one text for the tag parser and what must come of it. The two numbers are the tag's
// content after the call, so a refused text carries 0 and 0.
struct TagTextCase {
    const char* text;
    bool ok;
    std::uint16_t group;
    std::uint16_t element;
};

class StrToDicomTagTest : public ::testing::TestWithParam<TagTextCase> {};

TEST_P(StrToDicomTagTest, ParsesOrLeavesZeroTag)
{
    const TagTextCase& c = GetParam();
    // The tag starts with numbers that no case expects, so a parser that returned false without
    // touching it would fail here: a refusal has to reset both halves to zero. A default put in
    // the tag before the call is therefore lost.
    TDicomTag tag(0x1234, 0x5678);
    EXPECT_EQ(StrToDicomTag(c.text, tag), c.ok) << c.text;
    EXPECT_EQ(tag.group, c.group) << c.text;
    EXPECT_EQ(tag.element, c.element) << c.text;
}

// Both halves are hexadecimal; blanks beside the comma and a lower-case "0x" are accepted, "0X" is
// not. The limit is on the number, not on its digits: "000000000010" is 0x0010, while "10000"
// needs 17 bits and is refused. One comma with digits on both sides is required, so "00100020" and
// "0010,0020,0030" both fail.
INSTANTIATE_TEST_SUITE_P(Texts, StrToDicomTagTest,
                         ::testing::Values(TagTextCase{"10 , 20", true, 0x0010, 0x0020},
                                           TagTextCase{"0x0010,0x0020", true, 0x0010, 0x0020},
                                           TagTextCase{"7fe0,0010", true, 0x7FE0, 0x0010},
                                           TagTextCase{"FFFF,FFFF", true, 0xFFFF, 0xFFFF},
                                           TagTextCase{"0X0010,0020", false, 0, 0},
                                           TagTextCase{"10000,0", false, 0, 0},
                                           TagTextCase{"00100020", false, 0, 0},
                                           TagTextCase{"", false, 0, 0},
                                           TagTextCase{"0010,0020,0030", false, 0, 0},
                                           TagTextCase{",0020", false, 0, 0},
                                           TagTextCase{"0010,", false, 0, 0},
                                           TagTextCase{"00G0,0020", false, 0, 0},
                                           TagTextCase{"000000000010,0020", true, 0x0010, 0x0020}));

TEST(DicomTagTest, ConstructorsPackGroupAndElement)
{
    TDicomTag tag(0x7FE00010u);
    EXPECT_EQ(tag.group, 0x7FE0);
    EXPECT_EQ(tag.element, 0x0010);
    EXPECT_EQ(tag.Packed(), 0x7FE00010u);
    EXPECT_EQ(TDicomTag(), TDicomTag(0, 0));
}

// Both constructors drop the high byte of the element and leave block at 0: 0x1110 becomes element
// 0x10, and its 0x11 is not kept as the block. Code that needs a block number can't get it from
// the constructor.
TEST(DicomTagTest, PrivateTagKeepsOnlyTheElementByte)
{
    TDicomPrivateTag packed(0x000D1000u, "CREATOR");
    EXPECT_EQ(packed.group, 0x000D);
    EXPECT_EQ(packed.element, 0x00);
    EXPECT_EQ(packed.creator, "CREATOR");
    EXPECT_EQ(packed.block, 0);
    TDicomPrivateTag split(0x0029, 0x1110, "X");
    EXPECT_EQ(split.group, 0x0029);
    EXPECT_EQ(split.element, 0x10);
    EXPECT_EQ(split.block, 0);
}

TEST(DicomTagTest, TagTextHasFourUpperCaseDigitsEach)
{
    EXPECT_EQ(DicomTagToStr(TDicomTag(0x0008, 0x0060)), "0008,0060");
    EXPECT_EQ(DicomTagToStr(TDicomTag(0x7fe0, 0x00ab)), "7FE0,00AB");
    std::string text;
    EXPECT_TRUE(DicomTagToStr(TDicomTag(0xFFFE, 0xE000), text));
    EXPECT_EQ(text, "FFFE,E000");
}

// The number is the group shifted up by 16 bits plus the element, so 0010 and 0020 give
// 0x00100020. StrToDicomTag takes "10 , 20" and "0x0010,0x0020", so a text that passes there can
// be refused here.
TEST(DicomTagTest, AtValuesRoundTrip)
{
    std::uint32_t value = 0;
    ASSERT_TRUE(ParseAtValue("0010,0020", value));
    EXPECT_EQ(value, 0x00100020u);
    EXPECT_EQ(FormatAtValue(value), "0010,0020");
    // No trimming and no "0x" of its own: both forms are refused.
    EXPECT_FALSE(ParseAtValue("0x10,20", value));
    EXPECT_FALSE(ParseAtValue(" 10,20", value));
    EXPECT_FALSE(ParseAtValue("10020", value));
    EXPECT_FALSE(ParseAtValue("10000,0", value));
}

// The number is a position in a list whose first and last UIDs stand at 1 and 25; 0 and numbers
// past the end give an empty text. The entries checked in the middle, such as 14 and 22, would
// show a shift if an entry were inserted or removed before them.
TEST(DicomTagTest, TransferSyntaxUids)
{
    EXPECT_EQ(TransferSyntaxToUid(0), "");
    EXPECT_EQ(TransferSyntaxToUid(1), "1.2.840.10008.1.2");
    EXPECT_EQ(TransferSyntaxToUid(3), "1.2.840.10008.1.2.1.99");
    EXPECT_EQ(TransferSyntaxToUid(14), "1.2.840.10008.1.2.4.59");
    EXPECT_EQ(TransferSyntaxToUid(22), "1.2.840.10008.1.2.4.70");
    EXPECT_EQ(TransferSyntaxToUid(25), "1.2.840.10008.1.2.5");
    EXPECT_EQ(TransferSyntaxToUid(26), "");
    EXPECT_EQ(TransferSyntaxToUid(255), "");
}

// Case is ignored both ways, but an unknown sex doesn't survive: "U" reads as an empty text, and
// "unknown" is written as an empty value.
TEST(DicomTagTest, PatientSexBothWays)
{
    EXPECT_EQ(DicomSexToText("f"), "female");
    EXPECT_EQ(DicomSexToText("M"), "male");
    EXPECT_EQ(DicomSexToText("o"), "other");
    EXPECT_EQ(DicomSexToText("U"), "");
    EXPECT_EQ(DicomSexToText(""), "");
    EXPECT_EQ(TextToDicomSex("Female"), "F");
    EXPECT_EQ(TextToDicomSex("male"), "M");
    EXPECT_EQ(TextToDicomSex("OTHER"), "O");
    EXPECT_EQ(TextToDicomSex("unknown"), "");
}

// Several DICOM states share one word, so reading a status and writing it back can change it:
// "postinterpret" reads as "stored", which is written as "COMPLETED". An empty status reads as
// "waiting", whereas an unrecognised word such as "archived" is written as an empty value.
TEST(DicomTagTest, StudyStatusMappingIsNotSymmetric)
{
    EXPECT_EQ(DicomStudyStatusToText("VERIFIED"), "verified");
    EXPECT_EQ(DicomStudyStatusToText("completed"), "stored");
    EXPECT_EQ(DicomStudyStatusToText("postinterpret"), "stored");
    EXPECT_EQ(DicomStudyStatusToText("INCOMPLETE"), "captured");
    EXPECT_EQ(DicomStudyStatusToText("SCHEDULED"), "waiting");
    EXPECT_EQ(DicomStudyStatusToText(""), "waiting");
    EXPECT_EQ(TextToDicomStudyStatus("Verified"), "VERIFIED");
    EXPECT_EQ(TextToDicomStudyStatus("stored"), "COMPLETED");
    EXPECT_EQ(TextToDicomStudyStatus("captured"), "INCOMPLETE");
    EXPECT_EQ(TextToDicomStudyStatus("waiting"), "CREATED");
    EXPECT_EQ(DicomStudyStatusToText(TextToDicomStudyStatus("waiting")), "waiting");
    EXPECT_EQ(TextToDicomStudyStatus("archived"), "");
}

// The brand text decides the root of the UIDs, and its replacement lives outside the fixture.
// TearDown clears it after each test, or a later test would start with the root of an earlier one.
class DicomUidTest : public ::testing::Test {
protected:
    void TearDown() override { platform::ClearStringResourceOverrides(); }
    // Passing nullopt replaces the text with none, which differs from having no replacement:
    // SetBrand(false) leads to root 1.2.999.604871, while clearing the overrides brings back the
    // built-in text and root 1.2.999.731.
    static void SetBrand(bool quentar)
    {
        platform::OverrideStringResource(kBrandMarkerId,
                                         quentar ? std::optional<std::string>("I-AM-QUENTAR") : std::nullopt);
    }
};

TEST_F(DicomUidTest, UidIsBuiltFromKindAndGuidFields)
{
    SetBrand(false);
    // The second GUID number joins two 16-bit fields: 2 + 65536 * 3 = 196610. The last one takes
    // the bytes 04 to 0b with the first as the lowest, giving 0x0b0a090807060504 =
    // 795458214266537220. Another byte order would give the same GUID a different UID.
    CGuid guid(std::string("00000001-0002-0003-0405-060708090a0b"));
    EXPECT_EQ(MakeDicomUid(1000, guid), "1.2.999.604871.1000.1.196610.795458214266537220");
    EXPECT_EQ(GuidToStudyInstanceUid(guid), "1.2.999.604871.1000.1.196610.795458214266537220");
    EXPECT_EQ(GuidToSeriesInstanceUid(guid), "1.2.999.604871.1001.1.196610.795458214266537220");
    EXPECT_EQ(GuidToSopInstanceUid(guid), "1.2.999.604871.1002.1.196610.795458214266537220");
}

TEST_F(DicomUidTest, QuentarEditionUsesItsOwnRoot)
{
    SetBrand(true);
    CGuid guid(std::string("00000001-0002-0003-0405-060708090a0b"));
    EXPECT_EQ(GuidToSopInstanceUid(guid), "1.2.999.731.1002.1.196610.795458214266537220");
    EXPECT_EQ(CreateFrameOfReferenceUid().rfind("1.2.999.731.2001.", 0), 0u);
    EXPECT_EQ(CreateIrradiationEventUid().rfind("1.2.999.731.2002.", 0), 0u);
}

TEST_F(DicomUidTest, LargestGuidStaysWithinUidLength)
{
    SetBrand(false);
    // CGuid(2) has every bit set. The length adds up to 15 for the root, 5 for "1002.", 11 for
    // each 32-bit number with its dot and 20 for the last number: 62, within the 64 characters
    // DICOM allows.
    std::string uid = MakeDicomUid(1002, CGuid(2));
    EXPECT_EQ(uid, "1.2.999.604871.1002.4294967295.4294967295.18446744073709551615");
    EXPECT_LE(uid.size(), 62u);
}

// Every field is written in decimal as the standard library writes the
// number, for numbers of every length: each power of ten and the number
// before it, in the 32-bit fields and in the 64-bit last one.
TEST_F(DicomUidTest, FieldsOfEveryNumberOfDigitsAreWrittenInDecimal)
{
    SetBrand(false);
    std::vector<std::uint64_t> values = {0, 1, 9, std::numeric_limits<std::uint64_t>::max()};
    std::uint64_t power = 10;
    // At each step power has as many digits as the counter says, from 10 at 2 to 10^18 at 19. The
    // 20-digit length comes from the maximum in the starting list.
    for (int digits = 2; digits <= 20; ++digits, power *= 10) {
        values.push_back(power - 1);
        values.push_back(power);
        if (digits == 19) {
            values.push_back(power * 10 - 1);  // the largest of 19 digits, 10^20 not being one
            break;
        }
    }
    for (const std::uint64_t value : values) {
        SCOPED_TRACE(value);
        const auto field = static_cast<std::uint32_t>(std::min<std::uint64_t>(value, 0xFFFFFFFFu));
        // The text's fields: data1, data2 and data3 (the second number is
        // data2 + 65536 * data3), then the last number's bytes from its low one.
        char text[40];
        // For 100000, or 0x186A0, this writes "000186a0-86a0-0001-": data2 takes the low half and
        // data3 the high one, and 34464 + 65536 gives 100000 again. The loop then adds
        // "a086-010000000000", with the GUID's last dash after the second byte.
        std::snprintf(text, sizeof text, "%08x-%04x-%04x-", field, field & 0xFFFFu, field >> 16);
        std::string guid = text;
        for (int i = 0; i < 8; ++i) {
            char pair[3];
            std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned>((value >> (8 * i)) & 0xFF));
            guid += pair;
            if (i == 1) {
                guid += '-';
            }
        }
        const std::string expected = "1.2.999.604871." + std::to_string(field) + "." + std::to_string(field) + "." +
                                     std::to_string(field) + "." + std::to_string(value);
        // The kind and the first two GUID numbers all equal field. With ten digits each they fill
        // 48 characters together with the root, so a last number of 16 digits or more passes 63
        // and is cut.
        EXPECT_EQ(MakeDicomUid(field, CGuid(guid)), expected.substr(0, 63));
    }
}

TEST_F(DicomUidTest, FieldsAreWrittenInDecimalAndTheUidCutAt63Characters)
{
    SetBrand(false);
    EXPECT_EQ(MakeDicomUid(1001, CGuid(1)), "1.2.999.604871.1001.0.0.0");
    // Longer than a UID may be only through the kind: cut as a 64-byte text
    // buffer cuts it.
    EXPECT_EQ(MakeDicomUid(4294967295u, CGuid(2)), "1.2.999.604871.4294967295.4294967295.4294967295.184467440737095");
}

// UIDs made on several threads at once (as a start's readers make them)
// are all different and well formed: under the running edition's root, at
// most 64 characters, digits and single dots only, no component with a
// leading zero; with and without a brand override.
TEST_F(DicomUidTest, UidsMadeOnManyThreadsAreUniqueAndWellFormed)
{
    for (const bool overridden : {false, true}) {
        SCOPED_TRACE(overridden ? "brand overridden" : "built-in brand");
        platform::ClearStringResourceOverrides();
        if (overridden) {
            SetBrand(false);
        }
        const std::string root = DicomUidRoot();
        EXPECT_EQ(root, overridden ? "1.2.999.604871." : "1.2.999.731.");
        constexpr int kThreads = 4, kEach = 2000;
        // The lists all exist before the threads start and each thread appends to its own, so no
        // lock is needed; they are read only after every join. The lambda takes t by value because
        // the loop goes on changing it.
        std::vector<std::vector<std::string>> made(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&made, t] {
                // A series UID made in a text the thread keeps, too.
                std::string kept(100, 'x');
                for (int i = 0; i < kEach; ++i) {
                    if (i % 3 == 2) {
                        // The text first holds 100 letters and later the UID of an earlier round,
                        // so anything left over from it would show as a malformed UID.
                        CreateSeriesInstanceUidIn(kept);
                        made[t].push_back(kept);
                    } else {
                        made[t].push_back(i % 3 ? CreateSeriesInstanceUid() : CreateStudyInstanceUid());
                    }
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        std::set<std::string> all;
        int malformed = 0;
        for (const auto& list : made) {
            for (const std::string& uid : list) {
                all.insert(uid);
                // The last character needs its own check: the loop below stops once start reaches
                // the size, and would miss the empty component after a closing dot.
                bool good = uid.size() <= 64 && uid.rfind(root, 0) == 0 && !uid.empty() && uid.back() != '.';
                std::size_t start = 0;
                while (good && start < uid.size()) {
                    const std::size_t dot = std::min(uid.find('.', start), uid.size());
                    const std::string part = uid.substr(start, dot - start);
                    good = !part.empty() && part.find_first_not_of("0123456789") == std::string::npos &&
                           (part.size() == 1 || part[0] != '0');
                    start = dot + 1;
                }
                malformed += good ? 0 : 1;
            }
        }
        EXPECT_EQ(malformed, 0);
        // The set drops duplicates, so 8000 entries prove that no two UIDs are equal, across
        // threads and across both kinds.
        EXPECT_EQ(all.size(), static_cast<std::size_t>(kThreads * kEach));
    }
}

TEST_F(DicomUidTest, SameGuidSameUidFreshGuidsDiffer)
{
    SetBrand(false);
    CGuid guid;
    EXPECT_EQ(GuidToSopInstanceUid(guid), GuidToSopInstanceUid(guid));
    std::set<std::string> series;
    for (int i = 0; i < 20; ++i) {
        std::string uid = CreateSeriesInstanceUid();
        EXPECT_EQ(uid.rfind("1.2.999.604871.1001.", 0), 0u);
        series.insert(uid);
    }
    EXPECT_EQ(series.size(), 20u);
    EXPECT_NE(CreateStudyInstanceUid(), CreateStudyInstanceUid());
    // Made in place of a text's content.
    std::string uid = "1.2.999.604871.1001." + std::string(80, '9');
    CreateSeriesInstanceUidIn(uid);
    EXPECT_EQ(uid.rfind("1.2.999.604871.1001.", 0), 0u);
    EXPECT_LE(uid.size(), 62u);
    EXPECT_EQ(series.count(uid), 0u);
}

}  // namespace
