// The check of declared lengths before the DICOM library reads a data set
// stream: a length beyond the bytes that remain is refused before the
// library reserves memory for it.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcvr.h>

#include "image/dicom/DcmLengthCheck.h"
#include "dicom/DcmStream.h"
#include "dicom/DicomDictionary.h"

namespace dcm_length_check_test {

namespace {

using tBytes = std::vector<std::uint8_t>;

void Put16(tBytes& b, unsigned v, bool big)
{
    b.push_back(static_cast<std::uint8_t>(big ? v >> 8 : v));
    b.push_back(static_cast<std::uint8_t>(big ? v : v >> 8));
}

void Put32(tBytes& b, std::uint32_t v, bool big)
{
    Put16(b, big ? v >> 16 : v & 0xFFFF, big);
    Put16(b, big ? v & 0xFFFF : v >> 16, big);
}

// An element header: explicit VR (short or long form) or implicit.
tBytes Header(unsigned group, unsigned element, const char* vr, std::uint32_t length, bool explicitVr, bool big = false)
{
    tBytes b;
    Put16(b, group, big);
    Put16(b, element, big);
    if (!explicitVr) {
        Put32(b, length, big);
        return b;
    }
    b.push_back(static_cast<std::uint8_t>(vr[0]));
    b.push_back(static_cast<std::uint8_t>(vr[1]));
    const std::string v(vr, 2);
    if (v == "OB" || v == "OW" || v == "SQ" || v == "UN" || v == "UT") {
        Put16(b, 0, big);
        Put32(b, length, big);
    } else {
        Put16(b, length, big);
    }
    return b;
}

tBytes ItemHeader(std::uint32_t length, bool big = false) { return Header(0xFFFE, 0xE000, nullptr, length, false, big); }
tBytes ItemEnd() { return Header(0xFFFE, 0xE00D, nullptr, 0, false); }
tBytes SequenceEnd() { return Header(0xFFFE, 0xE0DD, nullptr, 0, false); }

tBytes Join(std::initializer_list<tBytes> parts)
{
    tBytes all;
    for (const tBytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

tBytes Value(std::size_t n) { return tBytes(n, 'A'); }

struct LengthCase {
    const char* name;
    tBytes bytes;
    bool explicitVr;
    bool bigEndian;
    bool fits;
};

}  // namespace

TEST(DcmLengthCheck, DeclaredLengthsAreCheckedAgainstTheBytesThatRemain)
{
    const std::uint32_t undefined = 0xFFFFFFFF;
    const LengthCase cases[] = {
        {"short value that fits", Join({Header(0x0010, 0x0010, "PN", 4, true), Value(4)}), true, false, true},
        {"nine bytes declaring 3.3 GB", Join({Header(0x0008, 0x0060, nullptr, 0xC4000000u, false), Value(1)}), false,
         false, false},
        {"long form beyond the end", Join({Header(0x7FE0, 0x0010, "OW", 1000, true), Value(10)}), true, false, false},
        {"big endian that fits", Join({Header(0x0010, 0x0020, "LO", 2, true, true), Value(2)}), true, true, true},
        {"big endian beyond the end", Join({Header(0x0010, 0x0020, "LO", 0x7FFF, true, true), Value(2)}), true, true,
         false},
        {"sequence of defined length holding an item that fits",
         Join({Header(0x0008, 0x1140, "SQ", 8 + 12, true), ItemHeader(12), Header(0x0008, 0x1150, "UI", 4, true), Value(4)}),
         true, false, true},
        {"item longer than its sequence",
         Join({Header(0x0008, 0x1140, "SQ", 8 + 12, true), ItemHeader(400), Header(0x0008, 0x1150, "UI", 4, true), Value(4),
               Value(400)}),
         true, false, false},
        {"element longer than its item inside an undefined-length sequence",
         Join({Header(0x0008, 0x1140, "SQ", undefined, true), ItemHeader(undefined), Header(0x0008, 0x1150, "UI", 60000, true),
               Value(4), ItemEnd(), SequenceEnd()}),
         true, false, false},
        {"undefined-length sequence and item that fit",
         Join({Header(0x0008, 0x1140, "SQ", undefined, true), ItemHeader(undefined), Header(0x0008, 0x1150, "UI", 4, true),
               Value(4), ItemEnd(), SequenceEnd(), Header(0x0010, 0x0010, "PN", 2, true), Value(2)}),
         true, false, true},
        {"implicit sequence known from the dictionary, inner item too long",
         Join({Header(0x0008, 0x1140, nullptr, 8 + 12, false), ItemHeader(0x10000000), Value(12)}), false, false, false},
        {"encapsulated fragments that fit",
         Join({Header(0x7FE0, 0x0010, "OB", undefined, true), ItemHeader(0), ItemHeader(6), Value(6), SequenceEnd()}), true, false,
         true},
        {"fragment beyond the end", Join({Header(0x7FE0, 0x0010, "OB", undefined, true), ItemHeader(0), ItemHeader(0x40000000), Value(6)}),
         true, false, false},
        {"header cut short is left to the reader", tBytes{0x10, 0x00, 0x10}, true, false, true},
        // Found by fuzzing: an unknown VR ("HN") is read like UN, with two
        // reserved bytes and a four-byte length (here 2.7 GB).
        {"unknown VR read with a four-byte length",
         Join({Header(0x0008, 0x0050, "SH", 4, true), {'A', '.', '1', ' '},
               tBytes{0x10, 0x00, 0x10, 0x00, 'H', 'N', 0x08, 0x00, 0x44, 0xEF, 0x96, 0xA1}, Value(40)}),
         true, false, false},
        // Found by fuzzing: a tag of the item group that is no item or
        // delimiter is read as an element (here 4 GB).
        {"other tag of the item group with a huge length",
         tBytes{0xFE, 0xFF, 0xE9, 0xF7, 0x11, 0x00, 0x05, 0xF4, 0x01, 0x00, 0x16, 0x08, 0xEE, 0xFF, 0x00}, false, false,
         false},
        // Found by fuzzing: an element header that runs past the end of its
        // item (the library reads on beyond the item and took 3 GB).
        {"header crossing the end of its item",
         Join({Header(0x0008, 0x0050, "SQ", 8 + 20, true), ItemHeader(20), Header(0x0008, 0x0060, "CS", 2, true), {'I', 'O'},
               tBytes{0x32, 0x48, 0x04, 0x00, 'A', 0x00, 0x00, 0x00, 0x41, 0x00}, tBytes{0x00, 0x00, 0xFC, 0xFF, 0xBE, 0xBA},
               Value(8)}),
         true, false, false},
        {"non-item inside a sequence", Join({Header(0x0008, 0x1140, "SQ", 0xFFFFFFFF, true), Header(0x0010, 0x0010, "PN", 2, true), Value(2)}),
         true, false, false},
        // Found by fuzzing: pixel data of VR UN and undefined length is
        // read as a sequence of items in implicit VR, not as fragments; an
        // element header running past its item took 3.7 GB.
        {"pixel data of VR UN read as items whose header crosses the item's end",
         Join({Header(0x7FE0, 0x0010, "UN", undefined, true), ItemHeader(4), tBytes{0, 0, 0, 0}, ItemHeader(0x100),
               Value(0x100), SequenceEnd()}),
         true, false, false},
        {"pixel data of VR UN read as items of implicit elements that fit",
         Join({Header(0x7FE0, 0x0010, "UN", undefined, true), ItemHeader(12), Header(0x0008, 0x0060, nullptr, 4, false),
               Value(4), SequenceEnd()}),
         true, false, true},
        {"unknown VR whose four-byte length fits",
         Join({tBytes{0x10, 0x00, 0x10, 0x00, 'H', 'N', 0x00, 0x00, 0x04, 0x00, 0x00, 0x00}, Value(4)}), true, false,
         true},
    };
    for (const LengthCase& c : cases)
        EXPECT_EQ(DeclaredDicomLengthsFit(c.bytes.data(), c.bytes.size(), c.explicitVr, c.bigEndian), c.fits) << c.name;
}

// Deep nesting of undefined-length sequences does not overflow the stack and
// is refused: no real data set nests so deep.
TEST(DcmLengthCheck, DeepNestingIsBounded)
{
    tBytes bytes;
    for (int i = 0; i < 5000; ++i) {
        const tBytes open = Join({Header(0x0008, 0x1140, "SQ", 0xFFFFFFFF, true), ItemHeader(0xFFFFFFFF)});
        bytes.insert(bytes.end(), open.begin(), open.end());
    }
    EXPECT_FALSE(DeclaredDicomLengthsFit(bytes.data(), bytes.size(), true, false));
    // Ten closed levels are fine.
    tBytes ten;
    for (int i = 0; i < 10; ++i) {
        const tBytes open = Join({Header(0x0008, 0x1140, "SQ", 0xFFFFFFFF, true), ItemHeader(0xFFFFFFFF)});
        ten.insert(ten.end(), open.begin(), open.end());
    }
    for (int i = 0; i < 10; ++i) {
        const tBytes close = Join({ItemEnd(), SequenceEnd()});
        ten.insert(ten.end(), close.begin(), close.end());
    }
    EXPECT_TRUE(DeclaredDicomLengthsFit(ten.data(), ten.size(), true, false));
}

// The nesting and the items of a data set in memory are bounded as those of
// a file: 32 nested sequences read, 33 do not, nor a million and one items;
// a value of VR UN whose tag is a sequence's is read as one (the library
// reads it so), its nesting counted too.
TEST(DcmLengthCheck, NestingAndItemsHaveOneLimit)
{
    const auto nested = [](int depth, bool asUnknown) {
        tBytes inner = Join({Header(0x0008, 0x0100, "SH", 6, true), Value(6)});
        for (int level = 0; level < depth; ++level) {
            // Within a value of VR UN the items are implicit VR.
            const bool unknown = asUnknown && level + 1 == depth;
            if (asUnknown && level > 0 && !unknown) {
                inner = Join({Header(0x0040, 0xA730, nullptr, static_cast<std::uint32_t>(inner.size() + 8), false),
                              ItemHeader(static_cast<std::uint32_t>(inner.size())), inner});
                continue;
            }
            if (asUnknown && level == 0)
                inner = Join({Header(0x0008, 0x0100, nullptr, 6, false), Value(6)});
            inner = Join({Header(0x0040, 0xA730, unknown ? "UN" : "SQ", static_cast<std::uint32_t>(inner.size() + 8),
                                 !asUnknown || unknown),
                          ItemHeader(static_cast<std::uint32_t>(inner.size())), inner});
        }
        return inner;
    };
    struct NestingCase {
        int depth;
        bool asUnknown;
        TDicomStructure expected;
    };
    for (const NestingCase c : {NestingCase{32, false, TDicomStructure::Fits}, {33, false, TDicomStructure::TooDeep},
                                {32, true, TDicomStructure::Fits}, {33, true, TDicomStructure::TooDeep}}) {
        const tBytes bytes = nested(c.depth, c.asUnknown);
        EXPECT_EQ(CheckDicomDataSetBytes(bytes.data(), bytes.size(), true, false), c.expected)
            << c.depth << (c.asUnknown ? " within UN" : "");
    }
    for (const std::size_t count : {std::size_t{1000000}, std::size_t{1000001}}) {
        tBytes items;
        items.reserve(count * 8);
        for (std::size_t i = 0; i < count; ++i) {
            const tBytes item = ItemHeader(0);
            items.insert(items.end(), item.begin(), item.end());
        }
        const tBytes bytes = Join({Header(0x0008, 0x1140, "SQ", static_cast<std::uint32_t>(items.size()), true), items});
        EXPECT_EQ(CheckDicomDataSetBytes(bytes.data(), bytes.size(), true, false),
                  count > kMaxDicomItems ? TDicomStructure::TooManyItems : TDicomStructure::Fits)
            << count;
    }
    // A private element of implicit VR whose value is items is read as a
    // sequence where the library's private dictionary knows its tag: such
    // values are walked as items too.
    for (const int depth : {32, 33}) {
        tBytes inner = Join({Header(0x0009, 0x1001, nullptr, 2, false), Value(2)});
        for (int level = 0; level < depth; ++level)
            inner = Join({Header(0x0009, 0x1010, nullptr, static_cast<std::uint32_t>(inner.size() + 8), false),
                          ItemHeader(static_cast<std::uint32_t>(inner.size())), inner});
        const tBytes bytes = Join({Header(0x0009, 0x0010, nullptr, 4, false), {'A', 'C', 'M', 'E'}, inner});
        EXPECT_EQ(CheckDicomDataSetBytes(bytes.data(), bytes.size(), false, false),
                  depth > kMaxDicomSequenceNesting ? TDicomStructure::TooDeep : TDicomStructure::Fits)
            << depth << " private";
    }
    EXPECT_STREQ(DicomStructureCondition(TDicomStructure::TooDeep).text(),
                 "the data set's sequences nest more than 32 deep");
    EXPECT_TRUE(IsDicomStructureRefusal(DicomStructureCondition(TDicomStructure::TooManyItems)));
    EXPECT_FALSE(IsDicomStructureRefusal(DicomStructureCondition(TDicomStructure::LengthPastEnd)));
}

// The library inserts every element it reads by seeking its place from the
// end of its item's list: elements in descending order (100,000 empty ones
// cost minutes) made its reading quadratic. An item (the data set itself
// counts as one) may hold 64 elements below the greatest tag before them;
// one more is refused, in explicit and implicit VR, at the top level, in an
// item, and in a private value read as items. Two ascending runs, the second
// below the first, are as costly as descending order and count the same; a
// repeated tag, 64 elements out of order in each of many items, and an
// element of a high tag first with a handful after it all still read.
TEST(DcmLengthCheck, ElementsOutOfTagOrderAreBoundedPerItem)
{
    // Empty elements of the tags in the order given.
    const auto elements = [](const std::vector<std::uint32_t>& tags, bool explicitVr) {
        tBytes all;
        for (const std::uint32_t tag : tags) {
            const tBytes one = Header(tag >> 16, tag & 0xFFFF, "LO", 0, explicitVr);
            all.insert(all.end(), one.begin(), one.end());
        }
        return all;
    };
    const auto descending = [](std::size_t count) {
        std::vector<std::uint32_t> tags;
        for (std::size_t i = 0; i < count; ++i)
            tags.push_back(0x40000000u + 0xFFFFu - static_cast<std::uint32_t>(i));
        return tags;
    };
    const auto inItems = [&](std::size_t items, const std::vector<std::uint32_t>& tags, bool explicitVr) {
        const tBytes one = elements(tags, explicitVr);
        tBytes all;
        for (std::size_t i = 0; i < items; ++i) {
            const tBytes head = ItemHeader(static_cast<std::uint32_t>(one.size()));
            all.insert(all.end(), head.begin(), head.end());
            all.insert(all.end(), one.begin(), one.end());
        }
        return Join({Header(0x0040, 0xA730, "SQ", static_cast<std::uint32_t>(all.size()), explicitVr), all});
    };
    std::vector<std::uint32_t> twoRuns;
    for (std::uint32_t i = 0; i < 1000; ++i)
        twoRuns.push_back(0x30000000u + i);
    for (std::uint32_t i = 0; i < 1000; ++i)
        twoRuns.push_back(0x20000000u + i);
    std::vector<std::uint32_t> repeated(1000, 0x00100010u);
    std::vector<std::uint32_t> highFirst = {0x7FDF0010u, 0x00080016u, 0x00080018u, 0x00100010u, 0x00100020u};
    struct OrderCase {
        const char* name;
        tBytes bytes;
        bool explicitVr;
        TDicomStructure expected;
    };
    const OrderCase cases[] = {
        {"100,000 descending", elements(descending(100000), true), true, TDicomStructure::OutOfOrder},
        {"100,000 descending, implicit VR", elements(descending(100000), false), false, TDicomStructure::OutOfOrder},
        {"65 descending: 64 out of order", elements(descending(65), true), true, TDicomStructure::Fits},
        {"66 descending: 65 out of order", elements(descending(66), true), true, TDicomStructure::OutOfOrder},
        {"two ascending runs", elements(twoRuns, true), true, TDicomStructure::OutOfOrder},
        {"a repeated tag", elements(repeated, true), true, TDicomStructure::Fits},
        {"a high tag first", elements(highFirst, true), true, TDicomStructure::Fits},
        {"one item of 66 descending", inItems(1, descending(66), true), true, TDicomStructure::OutOfOrder},
        {"one item of 66 descending, implicit VR", inItems(1, descending(66), false), false,
         TDicomStructure::OutOfOrder},
        {"1,000 items of 65 descending", inItems(1000, descending(65), true), true, TDicomStructure::Fits},
    };
    for (const OrderCase& c : cases)
        EXPECT_EQ(CheckDicomDataSetBytes(c.bytes.data(), c.bytes.size(), c.explicitVr, false), c.expected) << c.name;
    // Within a private value of implicit VR that is walked as items.
    {
        const tBytes items = inItems(1, descending(66), false);
        const tBytes value(items.begin() + 8, items.end());  // without the sequence's own header
        const tBytes bytes = Join({Header(0x0009, 0x0010, nullptr, 4, false), {'A', 'C', 'M', 'E'},
                                   Header(0x0009, 0x1010, nullptr, static_cast<std::uint32_t>(value.size()), false),
                                   value});
        EXPECT_EQ(CheckDicomDataSetBytes(bytes.data(), bytes.size(), false, false), TDicomStructure::OutOfOrder);
    }
    const OFCondition refusal = DicomStructureCondition(TDicomStructure::OutOfOrder);
    EXPECT_STREQ(refusal.text(), "the data set holds more than 64 elements out of tag order");
    EXPECT_TRUE(IsDicomStructureRefusal(refusal));
}

// The stream of a peer's message: the nine-byte stream that used to make the
// library reserve gigabytes is refused; a message that fits still reads.
TEST(DcmLengthCheck, StreamOfAPeerWithAHugeLengthIsRefused)
{
    EnsureDefaultDcmDictionaryLoaded();
    TDcmStream reader;
    ASSERT_TRUE(reader.OpenEmptyMessage(2));
    const tBytes huge = Join({Header(0x0008, 0x0060, nullptr, 0xC4000000u, false), Value(1)});
    TDcmGlobalBuffer block;
    block.Assign(huge.data(), huge.size());
    EXPECT_FALSE(reader.SetStream(block, TDicomTransferSyntax(1)));  // implicit VR little endian

    const tBytes fine = Join({Header(0x0010, 0x0010, "PN", 8, true), {'D', 'o', 'e', '^', 'J', 'a', 'n', 'e'}});
    block.Assign(fine.data(), fine.size());
    EXPECT_TRUE(reader.SetStream(block, TDicomTransferSyntax(2)));  // explicit VR little endian
    std::string xml;
    ASSERT_TRUE(reader.GetXml(xml, false, nullptr));
    EXPECT_NE(xml.find("Doe^Jane"), std::string::npos);
}

// Found by fuzzing the stream (UBSan): an empty OW value taken from data set
// XML copied from a null buffer. It is stored empty and the stream reads back.
TEST(DcmLengthCheck, EmptyWordValueFromXml)
{
    EnsureDefaultDcmDictionaryLoaded();
    TDcmStream stream;
    ASSERT_TRUE(stream.OpenEmptyMessage(2));
    ASSERT_TRUE(stream.SetXml("<dicom_item><dicom_tag group=\"0x0010\" element=\"0x0010\" vr=\"PN\">Doe</dicom_tag>"
                              "<dicom_tag group=\"0x0009\" element=\"0x0010\" vr=\"LO\">ACME</dicom_tag>"
                              "<dicom_tag group=\"0x0009\" element=\"0x1003\" vr=\"OW\"></dicom_tag></dicom_item>",
                              nullptr));
    TDcmGlobalBuffer block;
    ASSERT_TRUE(stream.GetStream(block));
    TDcmStream reader;
    ASSERT_TRUE(reader.OpenEmptyMessage(2));
    ASSERT_TRUE(reader.SetStream(block, TDicomTransferSyntax(2)));
    std::string xml;
    ASSERT_TRUE(reader.GetXml(xml, false, nullptr));
    EXPECT_NE(xml.find("Doe"), std::string::npos);
}

// The walk's table of VR readings gives the library's own reading of every
// pair of bytes, learnt or remembered.
TEST(DcmLengthCheck, VrReadingIsTheLibrarysForEveryPairOfBytes)
{
    for (int pass = 0; pass < 2; ++pass)
        for (int first = 0; first < 256; ++first)
            for (int second = 0; second < 256; ++second) {
                const char name[3] = {static_cast<char>(first), static_cast<char>(second), 0};
                const DcmVR vr(name);
                const TDicomVrReading reading =
                    ReadDicomVr(static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(second));
                ASSERT_EQ(reading.Evr, static_cast<int>(vr.getEVR())) << pass << ": " << first << " " << second;
                ASSERT_EQ(reading.Extended, vr.usesExtendedLengthEncoding()) << pass << ": " << first << " " << second;
            }
}

}  // namespace dcm_length_check_test
