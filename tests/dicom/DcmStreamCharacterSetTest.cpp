// The message stream and character sets: data set XML (UTF-8) becomes a
// stream that holds what it declares, and streams in other sets come back
// as UTF-8 XML.

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcistrmb.h>
#include <dcmtk/dcmdata/dcostrmb.h>

#include <gtest/gtest.h>

#include "dicom/DcmStream.h"
#include "dicom/DcmXmlInfo.h"
#include "dicom/DicomDictionary.h"
#include "dicom/DicomToolkit.h"

namespace {

// Decodes a block with DCMTK itself instead of TDcmStream, so the bytes are judged apart from the
// reader under test. The syntax is fixed to explicit little endian, so the message must have been
// opened with syntax 2. A failed read gives null, which callers check before they look up a tag.
std::unique_ptr<DcmDataset> StreamToDataset(const TDcmGlobalBuffer& block)
{
    auto dataset = std::make_unique<DcmDataset>();
    DcmInputBufferStream in;
    in.setBuffer(block.Bytes().data(), static_cast<offile_off_t>(block.Size()));
    // Marks the buffer as the whole input; without it DCMTK would treat running out of bytes as a
    // pause for more data.
    in.setEos();
    dataset->transferInit();
    const OFCondition cond = dataset->read(in, EXS_LittleEndianExplicit);
    dataset->transferEnd();
    return cond.good() ? std::move(dataset) : nullptr;
}

// The reverse of StreamToDataset, for data sets whose encoding fits in the 65,536 bytes reserved
// here, as the write is done in a single call.
TDcmGlobalBuffer DatasetToStream(DcmDataset& dataset)
{
    std::vector<char> buffer(1 << 16);
    DcmOutputBufferStream out(buffer.data(), buffer.size());
    dataset.transferInit();
    dataset.write(out, EXS_LittleEndianExplicit, EET_ExplicitLength, nullptr);
    dataset.transferEnd();
    void* data = nullptr;
    offile_off_t length = 0;
    // Gives a pointer into buffer and the count of bytes written, so the block gets the real
    // length and not the 65,536 reserved.
    out.flushBuffer(data, length);
    TDcmGlobalBuffer block;
    block.Assign(static_cast<const std::uint8_t*>(data), static_cast<std::size_t>(length));
    return block;
}

// Returns the stored bytes with no character set conversion. The array form of the getter joins
// all values with backslashes; the plain form would return just the first and lose "\second".
std::string RawStreamValue(DcmItem& item, const DcmTagKey& tag)
{
    OFString value;
    item.findAndGetOFStringArray(tag, value);
    return value.c_str();
}

class DcmStreamCharsetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureDefaultDcmDictionaryLoaded();
        platform::SetDicomToolkitFactory(nullptr);
    }
};


TEST_F(DcmStreamCharsetTest, XmlTextsAreWrittenInTheSetTheStreamDeclares)
{
    // In the second row ü is C3 BC in UTF-8 and FC in ISO_IR 100. Greek letters have no code in
    // ISO_IR 100, so in the third row the stream must declare ISO_IR 192 and keep the UTF-8 bytes.
    struct {
        std::string name;
        const char* declared;
        std::string bytes;
    } cases[] = {
        {"Doe^Jane", "ISO_IR 100", "Doe^Jane"},
        {"M\xc3\xbcller^Zo\xc3\xab", "ISO_IR 100", "M\xfcller^Zo\xeb"},
        {"\xce\x94\xce\xb9\xce\xbf", "ISO_IR 192", "\xce\x94\xce\xb9\xce\xbf"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        TDcmXmlInfo xml;
        // Every row asks for ISO_IR 100, so the third row passes only if the declaration is
        // replaced along with the text.
        xml.SetTagValue("ISO_IR 100", TDicomTag(0x0008, 0x0005));
        xml.SetTagValue(entry.name, TDicomTag(0x0010, 0x0010));
        xml.SetTagValue(entry.name + "\\second", TDicomTag(0x0010, 0x1001));
        TDcmStream stream;
        TDcmGlobalBuffer block;
        ASSERT_TRUE(stream.OpenEmptyMessage(2));
        ASSERT_TRUE(stream.SetXml(xml.GetXml(), nullptr));
        ASSERT_TRUE(stream.GetStream(block));
        auto dataset = StreamToDataset(block);
        ASSERT_NE(dataset, nullptr);
        EXPECT_EQ(RawStreamValue(*dataset, DCM_SpecificCharacterSet), entry.declared);
        EXPECT_EQ(RawStreamValue(*dataset, DCM_PatientName), entry.bytes);
        EXPECT_EQ(RawStreamValue(*dataset, DCM_OtherPatientNames), entry.bytes + "\\second");
        // And back: the XML holds the UTF-8 texts again.
        TDcmStream reader;
        ASSERT_TRUE(reader.SetStreamAnySyntax(block));
        std::string text;
        ASSERT_TRUE(reader.GetXml(text, true, nullptr));
        TDcmXmlInfo back(text);
        EXPECT_EQ(back.GetTagValue(TDicomTag(0x0010, 0x0010)), entry.name);
        EXPECT_EQ(back.GetTagValue(TDicomTag(0x0010, 0x1001)), entry.name + "\\second");
    }
}

TEST_F(DcmStreamCharsetTest, StreamsInOtherSetsAndTheirItemsReadAsUtf8)
{
    DcmDataset dataset;
    // In ISO_IR 144 the bytes BB EE DA are the Cyrillic letters whose UTF-8 form is D0 9B, D1 8E,
    // D0 BA, as expected below.
    dataset.putAndInsertString(DCM_SpecificCharacterSet, "ISO_IR 144");
    dataset.putAndInsertString(DCM_PatientName, "\xbb\xee\xda");
    DcmItem* item = nullptr;
    // Item number -2 appends a new item, so the second call below adds another to the same
    // sequence and does not return this one. This item declares no set and must take over the data
    // set's.
    ASSERT_TRUE(dataset.findOrCreateSequenceItem(DCM_ReferencedStudySequence, item, -2).good());
    item->putAndInsertString(DCM_StudyDescription, "\xbb");
    ASSERT_TRUE(dataset.findOrCreateSequenceItem(DCM_ReferencedStudySequence, item, -2).good());
    // The item's own set overrides the outer one for its texts: EB is lambda in ISO_IR 126 but
    // another letter in ISO_IR 144.
    item->putAndInsertString(DCM_SpecificCharacterSet, "ISO_IR 126");
    item->putAndInsertString(DCM_StudyDescription, "\xeb");
    TDcmStream reader;
    ASSERT_TRUE(reader.SetStreamAnySyntax(DatasetToStream(dataset)));
    std::string text;
    ASSERT_TRUE(reader.GetXml(text, true, nullptr));
    TDcmXmlInfo xml(text);
    EXPECT_EQ(xml.GetTagValue(TDicomTag(0x0010, 0x0010)), "\xd0\x9b\xd1\x8e\xd0\xba");
    // The declared set is still reported as the stream had it, although the texts in the XML are
    // now UTF-8.
    EXPECT_EQ(xml.GetTagValue(TDicomTag(0x0008, 0x0005)), "ISO_IR 144");
    ASSERT_TRUE(xml.OpenSequence(false, TDicomTag(0x0008, 0x1110)));
    ASSERT_TRUE(xml.OpenNextItem(false));
    EXPECT_EQ(xml.GetTagValue(TDicomTag(0x0008, 0x1030)), "\xd0\x9b");  // Cyrillic El
    xml.CloseItem();
    ASSERT_TRUE(xml.OpenNextItem(true));
    EXPECT_EQ(xml.GetTagValue(TDicomTag(0x0008, 0x1030)), "\xce\xbb");  // Greek lambda
}

}  // namespace
