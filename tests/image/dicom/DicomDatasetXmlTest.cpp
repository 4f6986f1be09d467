// Data sets to dicom_data XML and back.

#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctk.h>

#include "image/dicom/DicomDatasetXml.h"
#include "image/dicom/DicomXmlLookup.h"
#include "image/dicom/DicomXmlToDataset.h"

namespace {

// Converts the item to text and parses that text again, so the tests check what a reader of the
// XML sees and not the converter's own tree. The empty node in the last argument makes the
// converter write to the text. A parse failure is reported with the text, but the node is still
// returned.
tDicomNodePtr ToXml(DcmItem& item, bool* result = nullptr)
{
    std::string text;
    const bool ok = DatasetToDicomXml(&item, text, nullptr, tDicomNodePtr());
    // The converter's result goes out through the pointer and is not checked here, because some
    // data sets rightly give false.
    if (result)
        *result = ok;
    tDicomNodePtr node(new CXmlTreeNode());
    EXPECT_TRUE(node->ParseXml(text, true)) << text;
    return node;
}

std::string Attr(const tDicomNodePtr& node, const char* name)
{
    const tXmlNodeAttributes* attributes = node->GetAttributes();
    if (attributes)
        for (const auto& a : *attributes)
            if (a.Name == name)
                return a.Value;
    return "<none>";
}

// Holds what one DicomXmlToDataset call returned. The data set that tests read through
// file->getDataset() belongs to the file format, so a Converted has to outlive the element,
// sequence and word pointers taken from it.
struct Converted
{
    bool ok = false;
    CSafePtr<DcmFileFormat> file;
    CSafePtr<DcmStack> meta;
    CSafePtr<DcmStack> data;
};

// Parses the XML and converts it without a progress function and with two empty stacks as input.
// The outcome is only stored in ok, so that tests of failing input can expect false.
Converted FromXml(const std::string& xml)
{
    tDicomNodePtr item(new CXmlTreeNode());
    EXPECT_TRUE(item->ParseXml(xml, true));
    Converted c;
    c.ok = DicomXmlToDataset(item, &c.file, &c.meta, &c.data, nullptr, CSafePtr<DcmStack>(), CSafePtr<DcmStack>());
    return c;
}

// Builds one dicom_tag. Group and element are pasted in as given, so a caller decides whether a
// "0x" prefix is there. A null vr leaves the attribute out altogether, which is how tests force
// the converter to choose the VR. The text must not contain "]]>", since it goes into the CDATA
// section unescaped.
std::string TagWithVr(const char* group, const char* element, const char* vr, const std::string& text)
{
    return std::string("<dicom_tag group=\"") + group + "\" element=\"" + element + "\"" +
           (vr ? std::string(" vr=\"") + vr + "\"" : std::string()) + "><![CDATA[" + text + "]]></dicom_tag>";
}

// Shared by the whole test program, so a test that counts has to set it to 0 first.
int progressCalls = 0;
void CountProgress() { ++progressCalls; }
void ThrowingProgress() { throw std::runtime_error("cancelled"); }

}  // namespace

TEST(DatasetToDicomXml, ElementsInTagOrderWithoutPixelData)
{
    DcmDataset data;
    // Inserted out of tag order on purpose. The data set sorts by tag, so Modality (0008,0060)
    // comes out first, PatientID (0010,0020) second, Rows (0028,0010) third and the sequence
    // (0040,0275) last.
    data.putAndInsertUint16(DCM_Rows, 480);
    data.putAndInsertString(DCM_PatientID, "P-1");
    data.putAndInsertString(DCM_Modality, "IO");
    const Uint8 pixels[] = {1, 2, 3, 4};
    data.putAndInsertUint8Array(DCM_PixelData, pixels, 4);
    auto* sequence = new DcmSequenceOfItems(DcmTagKey(0x0040, 0x0275));
    auto* child = new DcmItem();
    child->putAndInsertString(DcmTagKey(0x0040, 0x0009), "SPS1");
    sequence->append(child);
    // The data set now owns the sequence, and through it the child item, so nothing is deleted
    // here.
    data.insert(sequence);

    bool ok = false;
    tDicomNodePtr item = ToXml(data, &ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(item->GetName(), "dicom_item");
    // Five elements went in. The pixel data gives no node, which leaves four.
    ASSERT_EQ(item->GetChildCount(), 4u);
    tDicomNodePtr first = item->GetChildAt(0);
    EXPECT_EQ(first->GetName(), "dicom_tag");
    EXPECT_EQ(Attr(first, "group"), "0x0008");
    EXPECT_EQ(Attr(first, "element"), "0x0060");
    EXPECT_EQ(Attr(first, "vr"), "CS");
    EXPECT_EQ(first->GetValue(), "IO");
    EXPECT_EQ(Attr(item->GetChildAt(1), "vr"), "LO");
    EXPECT_EQ(item->GetChildAt(2)->GetValue(), "480");
    tDicomNodePtr sequenceNode = item->GetChildAt(3);
    EXPECT_EQ(sequenceNode->GetName(), "dicom_sequence");
    // A sequence node carries only its group and element; its name already tells the kind.
    EXPECT_EQ(Attr(sequenceNode, "vr"), "<none>");
    EXPECT_EQ(sequenceNode->GetChild("dicom_item", 0)->GetChild("dicom_tag", 0)->GetValue(), "SPS1");
    EXPECT_FALSE(FindDicomTag(item, 0x7FE0, 0x0010).IsValid());
}

TEST(DatasetToDicomXml, UnknownPrivateAndOfElementsHaveNoVr)
{
    DcmDataset data;
    const Uint8 bytes[] = {0xAB, 0xCD};
    // The VR is set to UN explicitly, so the element keeps it whatever a dictionary might hold for
    // the tag.
    auto* unknownElement = new DcmOtherByteOtherWord(DcmTag(0x0009, 0x1010, EVR_UN));
    unknownElement->putUint8Array(bytes, 2);
    data.insert(unknownElement);
    const Float32 floats[] = {1.5f};
    data.putAndInsertFloat32Array(DcmTag(0x0009, 0x1011, EVR_OF), floats, 1);
    tDicomNodePtr item = ToXml(data);
    tDicomNodePtr unknown = FindDicomTag(item, 9, 0x1010);
    ASSERT_TRUE(unknown.IsValid());
    // Each byte is written as two upper-case hexadecimal digits, so 0xAB 0xCD gives "ABCD".
    EXPECT_EQ(unknown->GetValue(), "ABCD");
    EXPECT_EQ(Attr(unknown, "vr"), "<none>");
    EXPECT_EQ(Attr(FindDicomTag(item, 9, 0x1011), "vr"), "<none>");
}

// Bulk binary values (a private OB or UN, an OF, within an item too) longer
// than the XML takes are left out; values up to that length, and texts of
// any length, stay.
TEST(DatasetToDicomXml, BulkBinaryValuesAreLeftOut)
{
    DcmDataset data;
    // Two bytes over the limit rather than one, which adds a whole pair and leaves the evenness of
    // the length as it was.
    const std::vector<Uint8> big(kMaxDicomXmlBinaryBytes + 2, 0x5A);
    const std::vector<Uint8> limit(kMaxDicomXmlBinaryBytes, 0x5A);
    data.putAndInsertString(DcmTag(0x0009, 0x0010, EVR_LO), "ACME");
    data.putAndInsertUint8Array(DcmTag(0x0009, 0x1001, EVR_OB), big.data(), static_cast<unsigned long>(big.size()));
    data.putAndInsertUint8Array(DcmTag(0x0009, 0x1002, EVR_OB), limit.data(), static_cast<unsigned long>(limit.size()));
    auto* unknown = new DcmOtherByteOtherWord(DcmTag(0x0009, 0x1003, EVR_UN));
    unknown->putUint8Array(big.data(), static_cast<unsigned long>(big.size()));
    data.insert(unknown);
    // The limit counts bytes, not values. With a limit of 4n bytes this makes n + 1 floats, or 4n
    // + 4 bytes, just too long.
    const std::vector<Float32> floats(kMaxDicomXmlBinaryBytes / 4 + 1, 1.0f);
    data.putAndInsertFloat32Array(DcmTag(0x0009, 0x1004, EVR_OF), floats.data(), static_cast<unsigned long>(floats.size()));
    data.putAndInsertString(DCM_PatientComments, std::string(kMaxDicomXmlBinaryBytes + 10, 'x').c_str());
    DcmItem* item = nullptr;
    // Item number -2 appends a new item and creates the sequence if it is missing.
    ASSERT_TRUE(data.findOrCreateSequenceItem(DCM_ReferencedImageSequence, item, -2).good());
    item->putAndInsertUint8Array(DcmTag(0x0009, 0x1001, EVR_OB), big.data(), static_cast<unsigned long>(big.size()));
    item->putAndInsertString(DCM_ReferencedSOPInstanceUID, "1.2.3");
    tDicomNodePtr xml = ToXml(data);
    EXPECT_FALSE(FindDicomTag(xml, 9, 0x1001).IsValid());
    ASSERT_TRUE(FindDicomTag(xml, 9, 0x1002).IsValid());
    // The value exactly at the limit is kept whole, at two digits per byte.
    EXPECT_EQ(FindDicomTag(xml, 9, 0x1002)->GetValue().size(), 2 * limit.size());
    EXPECT_FALSE(FindDicomTag(xml, 9, 0x1003).IsValid());
    EXPECT_FALSE(FindDicomTag(xml, 9, 0x1004).IsValid());
    ASSERT_TRUE(FindDicomTag(xml, 0x0010, 0x4000).IsValid());
    EXPECT_EQ(FindDicomTag(xml, 0x0010, 0x4000)->GetValue().size(), kMaxDicomXmlBinaryBytes + 10);
    std::string text;
    DatasetToDicomXml(&data, text, nullptr, tDicomNodePtr());
    // The short UID stands next to the dropped value in the same item, so leaving out a bulk value
    // must not take its item along.
    EXPECT_NE(text.find("1.2.3"), std::string::npos);
    // This bound also covers the bulk value inside the item, which has no check of its own above.
    // The kept binary value takes 2 limits and the comment about 1, so the text stays near 3. One
    // more bulk value in hexadecimal would add over 2 and break the bound.
    EXPECT_LT(text.size(), 4 * kMaxDicomXmlBinaryBytes);
}

TEST(DatasetToDicomXml, SequencesNestAndProgressCountsEveryItem)
{
    DcmDataset data;
    auto* outer = new DcmSequenceOfItems(DcmTagKey(0x0040, 0x0275));
    for (int i = 0; i < 2; ++i) {
        auto* item = new DcmItem();
        auto* inner = new DcmSequenceOfItems(DcmTagKey(0x0008, 0x1110));
        auto* innerItem = new DcmItem();
        innerItem->putAndInsertString(DCM_ReferencedSOPInstanceUID, "1.2.3");
        inner->append(innerItem);
        item->insert(inner);
        outer->append(item);
    }
    data.insert(outer);
    // A sequence without items still gets a node, but adds nothing to the progress count.
    data.insert(new DcmSequenceOfItems(DcmTagKey(0x0008, 0x1140)));
    progressCalls = 0;
    std::string text;
    DatasetToDicomXml(&data, text, CountProgress, tDicomNodePtr());
    // Two outer items with one inner item each make 4 calls. Neither the data set itself nor the
    // empty sequence counts.
    EXPECT_EQ(progressCalls, 4);
    tDicomNodePtr item(new CXmlTreeNode());
    ASSERT_TRUE(item->ParseXml(text, true));
    // (0008,1140) sorts before (0040,0275).
    EXPECT_EQ(item->GetChild("dicom_sequence", 0)->GetChildCount(), 0u);
    tDicomNodePtr first = item->GetChild("dicom_sequence", 1);
    ASSERT_TRUE(first.IsValid());
    ASSERT_TRUE(first->GetChild("dicom_item", 1).IsValid());
    EXPECT_TRUE(first->GetChild("dicom_item", 1).IsValid());
    EXPECT_TRUE(first->GetChild("dicom_item", 1)->GetChild("dicom_sequence", 0)->GetChild("dicom_item", 0).IsValid());
    EXPECT_EQ(first->GetChildCount(), 2u);
    // A progress function that throws does not stop the conversion.
    EXPECT_NO_THROW(DatasetToDicomXml(&data, text, ThrowingProgress, tDicomNodePtr()));
}

TEST(DatasetToDicomXml, TopLevelPaletteTagsGoButNotThoseInItems)
{
    DcmDataset data;
    data.putAndInsertString(DCM_RedPaletteColorLookupTableDescriptor, "1\\0\\8");
    data.putAndInsertUint16(DcmTagKey(0x0028, 0x1201), 7);
    DcmItem* child = nullptr;
    // The default item number 0 creates both the sequence and its first item.
    data.findOrCreateSequenceItem(DcmTagKey(0x0040, 0x0275), child);
    child->putAndInsertUint16(DcmTagKey(0x0028, 0x1101), 1);
    // All six table elements go; their neighbours stay.
    const Uint16 value = 3;
    // 0x1101 and 0x1201 are absent here because they were inserted above. Each insertion is
    // asserted, since an element that never got in would make the later check for its absence pass
    // for nothing.
    for (Uint16 element : {0x1100, 0x1102, 0x1103, 0x1104, 0x1200, 0x1202, 0x1203})
        ASSERT_TRUE(data.putAndInsertUint16Array(DcmTagKey(0x0028, element), &value, 1).good()) << std::hex << element;
    tDicomNodePtr item = ToXml(data);
    for (int element : {0x1101, 0x1102, 0x1103, 0x1201, 0x1202, 0x1203})
        EXPECT_FALSE(FindDicomTag(item, 0x28, element).IsValid()) << std::hex << element;
    for (int element : {0x1100, 0x1104, 0x1200})
        EXPECT_TRUE(FindDicomTag(item, 0x28, element).IsValid()) << std::hex << element;
    // The same tag 0x1101 that is dropped from the data set itself must survive inside an item.
    EXPECT_TRUE(FindDicomTag(item->GetChild("dicom_sequence", 0)->GetChild("dicom_item", 0), 0x28, 0x1101).IsValid());
}

TEST(DatasetToDicomXml, ControlCharactersAndCdataEndsKeepTheDataSet)
{
    DcmDataset data;
    // The literal is split because a hexadecimal escape takes every hex digit that follows:
    // "\x10B" would be a single escape, not 0x10 and then 'B'.
    data.putAndInsertString(DCM_PatientName, "A\x10" "B\x01" "C\x1B" "D");
    // Written as it stands, "]]>" would close the CDATA section early and spoil the rest of the
    // document.
    data.putAndInsertString(DCM_StudyDescription, "x]]>y");
    data.putAndInsertString(DCM_PatientID, "P-7");
    tDicomNodePtr item = ToXml(data);
    // PatientID sorts after both awkward values, so finding it shows that the text remained
    // readable past them.
    ASSERT_TRUE(FindDicomTag(item, 0x10, 0x20).IsValid());
    EXPECT_EQ(FindDicomTag(item, 0x10, 0x10)->GetValue(), "A B C D");
    EXPECT_EQ(FindDicomTag(item, 0x08, 0x1030)->GetValue(), "x]]>y");
}

TEST(DatasetToDicomXml, TextIsWhatAReaderGetsBack)
{
    DcmDataset data;
    // Mixes Latin-1 bytes (0xFC, 0xF4) with a valid UTF-8 pair (0xC3 0xA9) in one value, so the
    // encoding can't be settled once for the whole value.
    data.putAndInsertString(DCM_PatientName, "M\xfcller^J\xc3\xa9r\xf4me");
    data.putAndInsertString(DCM_StudyDescription, " spaced & <marked> \"quoted\" ");
    data.putAndInsertString(DCM_ImageComments, "line1\r\nline2\ttab ]]> end\x01");
    data.putAndInsertString(DCM_PatientID, "\xe4\xf6\xfc");
    std::string text;
    DatasetToDicomXml(&data, text, nullptr, tDicomNodePtr());
    tDicomNodePtr parsed(new CXmlTreeNode());
    ASSERT_TRUE(parsed->ParseXml(text, false));
    // Writing the parsed tree again must give the same text byte for byte, line breaks and
    // indentation included.
    EXPECT_EQ(parsed->GetXml(), text);
    tDicomNodePtr tree;
    // Builds the tree directly, with no text in between. Both routes have to agree, so a change to
    // escaping or blanking in one must be made in the other.
    DatasetToDicomXmlTree(&data, nullptr, tree);
    EXPECT_EQ(tree->GetXml(), text);
    // 0xFC becomes C3 BC and 0xF4 becomes C3 B4, while the pair C3 A9 stays as it is and is not
    // encoded twice.
    EXPECT_EQ(FindDicomTag(parsed, 0x10, 0x10)->GetValue(), "M\xc3\xbcller^J\xc3\xa9r\xc3\xb4me");
    EXPECT_EQ(FindDicomTag(parsed, 0x10, 0x20)->GetValue(), "\xc3\xa4\xc3\xb6\xc3\xbc");
    EXPECT_EQ(FindDicomTag(parsed, 0x08, 0x1030)->GetValue(), FindDicomTag(tree, 0x08, 0x1030)->GetValue());
    // The carriage return survives, although ordinary XML parsing turns CR LF into LF. The final
    // 0x01 has become the blank at the end.
    EXPECT_EQ(FindDicomTag(parsed, 0x20, 0x4000)->GetValue(), "line1\r\nline2\ttab ]]> end ");
}

TEST(DatasetToDicomXml, ResultFollowsTheLastElement)
{
    DcmDataset empty;
    // Starts as true, so that the false below can only come from the call.
    bool ok = true;
    ToXml(empty, &ok);
    EXPECT_FALSE(ok);

    DcmDataset onlyPixels;
    const Uint8 pixels[] = {1, 2};
    onlyPixels.putAndInsertUint8Array(DCM_PixelData, pixels, 2);
    tDicomNodePtr item = ToXml(onlyPixels, &ok);
    // The result is true although no node was written, because the skipped pixel data still counts
    // as the last element.
    EXPECT_TRUE(ok);
    EXPECT_EQ(item->GetChildCount(), 0u);

    DcmDataset lastEmpty;
    lastEmpty.putAndInsertString(DCM_PatientID, "x");
    DcmItem* child = nullptr;
    lastEmpty.findOrCreateSequenceItem(DcmTagKey(0x0040, 0x0275), child);
    ToXml(lastEmpty, &ok);
    // The last element is a sequence whose only item is empty, which gives false even though
    // PatientID before it was converted. A false result therefore doesn't mean that the XML is
    // empty.
    EXPECT_FALSE(ok);
}

TEST(DatasetToDicomXml, GivenNodeReceivesTheElements)
{
    DcmDataset data;
    data.putAndInsertString(DCM_PatientID, "x");
    // With a valid node the elements go into it and the text argument is left alone.
    tDicomNodePtr node(new CXmlTreeNode("dicom_item"));
    std::string text = "unchanged";
    EXPECT_TRUE(DatasetToDicomXml(&data, text, nullptr, node));
    EXPECT_EQ(text, "unchanged");
    EXPECT_EQ(node->GetChildCount(), 1u);
}

TEST(DicomXmlToDataset, TagsBecomeElementsAndMetaStaysEmpty)
{
    Converted c = FromXml("<dicom_item>" + TagWithVr("0x0010", "0x0010", "PN", "Doe^John") +
                          TagWithVr("0x0028", "0x0010", "US", "480") + TagWithVr("0x0010", "0x0010", "PN", "Second^One") +
                          "</dicom_item>");
    ASSERT_TRUE(c.ok);
    DcmDataset* data = c.file->getDataset();
    OFString name;
    EXPECT_TRUE(data->findAndGetOFString(DCM_PatientName, name).good());
    // The tag occurs twice in the XML. The first value wins, and the second neither replaces it
    // nor makes the conversion fail.
    EXPECT_EQ(std::string(name.c_str()), "Doe^John");
    Uint16 rows = 0;
    EXPECT_TRUE(data->findAndGetUint16(DCM_Rows, rows).good());
    EXPECT_EQ(rows, 480);
    EXPECT_EQ(c.file->getMetaInfo()->card(), 0u);
    // The data stack must end empty, which shows that each level opened was closed again; the meta
    // stack keeps one entry.
    EXPECT_TRUE(c.data->empty());
    EXPECT_EQ(c.meta->card(), 1u);
}

TEST(DicomXmlToDataset, VrChoiceForPrivateAndContextTags)
{
    // A private tag without a vr attribute becomes UN, and its text is read as hexadecimal digits.
    // The LO tag after it keeps its VR because the attribute names it.
    Converted c = FromXml("<dicom_item>" + TagWithVr("0x0009", "0x1010", nullptr, "ABCDEF") +
                          TagWithVr("0x0009", "0x1011", "LO", "text") + TagWithVr("0x0028", "0x0106", nullptr, "5") +
                          TagWithVr("0x0028", "0x0107", "SS", "-5") + TagWithVr("0x6000", "0x3000", nullptr, "3412") +
                          TagWithVr("0x0010", "0x4000", "LT", "line1\nline2") + "</dicom_item>");
    ASSERT_TRUE(c.ok);
    DcmDataset* data = c.file->getDataset();
    DcmElement* element = nullptr;
    ASSERT_TRUE(data->findAndGetElement(DcmTagKey(0x0009, 0x1010), element).good());
    EXPECT_EQ(element->getVR(), EVR_UN);
    // "ABCDEF" is three bytes, padded to four because DICOM values have an even length.
    EXPECT_EQ(element->getLength(), 4u);
    ASSERT_TRUE(data->findAndGetElement(DcmTagKey(0x0009, 0x1011), element).good());
    EXPECT_EQ(element->getVR(), EVR_LO);
    ASSERT_TRUE(data->findAndGetElement(DcmTagKey(0x0028, 0x0106), element).good());
    // This tag may be US or SS depending on context. Without a vr attribute US is taken, while the
    // next tag shows that a given SS is respected and can hold -5.
    EXPECT_EQ(element->getVR(), EVR_US);
    ASSERT_TRUE(data->findAndGetElement(DcmTagKey(0x0028, 0x0107), element).good());
    EXPECT_EQ(element->getVR(), EVR_SS);
    const Uint16* words = nullptr;
    ASSERT_TRUE(data->findAndGetUint16Array(DcmTagKey(0x6000, 0x3000), words).good());
    // The digits are bytes in order, low byte first: "3412" is 0x34, 0x12 and so the word 0x1234.
    EXPECT_EQ(words[0], 0x1234);
    OFString text;
    data->findAndGetOFStringArray(DcmTagKey(0x0010, 0x4000), text);
    // A lone line feed, as XML text usually has, is turned into CR LF, the line end used in DICOM
    // text.
    EXPECT_EQ(std::string(text.c_str()), "line1\r\nline2");
}

TEST(DicomXmlToDataset, OddOverlayTextFails)
{
    // Five digits leave a half byte over. This fails the whole conversion instead of dropping the
    // last digit.
    EXPECT_FALSE(FromXml("<dicom_item>" + TagWithVr("0x6000", "0x3000", nullptr, "34127") + "</dicom_item>").ok);
}

TEST(DicomXmlToDataset, SequencesAndDirectoryRecords)
{
    const std::string item = "<dicom_item>" + TagWithVr("0x0040", "0x0009", "SH", "A") + "</dicom_item>";
    Converted c = FromXml("<dicom_item><dicom_sequence group=\"0x0040\" element=\"0x0275\">" + item + item +
                          "</dicom_sequence><dicom_sequence group=\"0x0004\" element=\"0x1220\">" + item +
                          "</dicom_sequence><dicom_sequence group=\"0x0008\" element=\"0x1140\"/></dicom_item>");
    ASSERT_TRUE(c.ok);
    DcmDataset* data = c.file->getDataset();
    DcmSequenceOfItems* sequence = nullptr;
    ASSERT_TRUE(data->findAndGetSequence(DcmTagKey(0x0040, 0x0275), sequence).good());
    EXPECT_EQ(sequence->card(), 2u);
    ASSERT_TRUE(data->findAndGetSequence(DcmTagKey(0x0004, 0x1220), sequence).good());
    ASSERT_EQ(sequence->card(), 1u);
    // Items under (0004,1220) have to be created as directory records and not as plain items,
    // although the XML calls both dicom_item.
    EXPECT_EQ(sequence->getItem(0)->ident(), EVR_dirRecord);
    ASSERT_TRUE(data->findAndGetSequence(DcmTagKey(0x0008, 0x1140), sequence).good());
    EXPECT_EQ(sequence->card(), 0u);
}

TEST(DicomXmlToDataset, UnbalancedNestingFails)
{
    const std::string item = "<dicom_item>" + TagWithVr("0x0040", "0x0009", "SH", "A") + "</dicom_item>";
    // An item placed directly in an item, with no sequence between them, is refused.
    EXPECT_FALSE(FromXml("<dicom_item>" + item + "</dicom_item>").ok);
    // A private sequence fails as soon as it holds an item, while the same sequence without items
    // passes below.
    EXPECT_FALSE(FromXml("<dicom_item><dicom_sequence group=\"0x0009\" element=\"0x1099\">" + item +
                         "</dicom_sequence></dicom_item>")
                     .ok);
    EXPECT_TRUE(FromXml("<dicom_item><dicom_sequence group=\"0x0009\" element=\"0x1099\"/></dicom_item>").ok);
    // A tag whose dictionary VR is SQ cannot take a string.
    EXPECT_FALSE(FromXml("<dicom_item>" + TagWithVr("0x0040", "0x0275", nullptr, "x") + "</dicom_item>").ok);
    // A duplicated sequence is dropped with its items, without failing.
    EXPECT_TRUE(FromXml("<dicom_item><dicom_sequence group=\"0x0040\" element=\"0x0275\">" + item +
                        "</dicom_sequence><dicom_sequence group=\"0x0040\" element=\"0x0275\">" + item +
                        "</dicom_sequence></dicom_item>")
                    .ok);
}

TEST(DicomXmlToDataset, MetaGroupGoesToTheMetaInformation)
{
    // The group is written without "0x" on purpose. It lands in group 0002, as C's automatic
    // number base would have it: a leading 0 means octal and reading stops at the 8, so "0028"
    // gives 2. With the prefix it would be group 0028.
    Converted c = FromXml("<dicom_item>" + TagWithVr("0028", "0x0010", "UI", "1.2.840.10008.1.2.1") + "</dicom_item>");
    ASSERT_TRUE(c.ok);
    OFString syntax;
    EXPECT_TRUE(c.file->getMetaInfo()->findAndGetOFString(DCM_TransferSyntaxUID, syntax).good());
    EXPECT_EQ(std::string(syntax.c_str()), "1.2.840.10008.1.2.1");
}

TEST(DicomXmlToDataset, AnEmptyItemGivesAnEmptyDataSet)
{
    Converted c = FromXml("<dicom_item/>");
    // An empty item is a success in this direction, whereas DatasetToDicomXml returns false for an
    // empty data set.
    EXPECT_TRUE(c.ok);
    EXPECT_EQ(c.file->getDataset()->card(), 0u);
}

TEST(DicomXmlRoundTrip, ValuesOfEveryKindSurvive)
{
    DcmDataset data;
    data.putAndInsertString(DCM_PatientName, "M\xfcller^Anna");
    // Needs 16 significant digits to come back unchanged, so shorter number formatting would show
    // up here.
    data.putAndInsertFloat64(DcmTagKey(0x0018, 0x9087), 3.141592653589793);
    data.putAndInsertFloat32(DcmTagKey(0x0018, 0x9306), 0.1f);
    data.putAndInsertString(DCM_PixelSpacing, "0.0185\\0.0185");
    const Uint8 bytes[] = {1, 2, 3, 4};
    data.putAndInsertUint8Array(DcmTag(0x0011, 0x1001, EVR_OB), bytes, 4);
    data.putAndInsertString(DcmTag(0x0011, 0x0010, EVR_LO), "CREATOR");
    data.putAndInsertTagKey(DcmTagKey(0x0020, 0x5000), DCM_PatientID);
    // Private tags rely on the vr attribute alone to bring their VR through the XML.
    data.putAndInsertString(DcmTag(0x0011, 0x1002, EVR_UC), "unlimited characters");
    const Float64 doubles[] = {0.1, 2.5e-7};
    data.putAndInsertFloat64Array(DcmTag(0x0011, 0x1003, EVR_OD), doubles, 2);

    std::string text;
    DatasetToDicomXml(&data, text, nullptr, tDicomNodePtr());
    Converted c = FromXml(text);
    ASSERT_TRUE(c.ok);
    std::string again;
    DatasetToDicomXml(c.file->getDataset(), again, nullptr, tDicomNodePtr());
    // Compares the second text with the first and not the data sets, because the Latin-1 name
    // becomes UTF-8 on the first pass. The second pass must then leave it alone.
    EXPECT_EQ(again, text);
    Float64 value = 0;
    c.file->getDataset()->findAndGetFloat64(DcmTagKey(0x0018, 0x9087), value);
    // The comparison is exact on purpose, with no tolerance.
    EXPECT_EQ(value, 3.141592653589793);
    DcmElement* element = nullptr;
    ASSERT_TRUE(c.file->getDataset()->findAndGetElement(DcmTagKey(0x0011, 0x1003), element).good());
    // Without its vr attribute this private tag would come back as UN, as the VR choice test
    // shows.
    EXPECT_EQ(element->getVR(), EVR_OD);
}

// The XML text of a table of data sets, as the header load writes it: tag
// numbers in upper-case hexadecimal, VR names of standard VRs only, texts as
// UTF-8 (ASCII and valid UTF-8 as they are, other bytes as Latin-1 unless a
// character set says otherwise), control bytes blanked, nested items.
TEST(DatasetToDicomXml, TextOfATableOfDataSets)
{
    // One row of the table: fill puts elements into a fresh data set, and xml is the exact text
    // expected, with indentation and line breaks.
    struct Case
    {
        const char* name;
        std::function<void(DcmItem&)> fill;
        const char* xml;
    };
    const Case cases[] = {
        {"empty", [](DcmItem&) {}, "<dicom_item/>"},
        {"ASCII and numbers",
         [](DcmItem& d) {
             d.putAndInsertString(DCM_PatientName, "Doe^Jane");
             // Written in decimal, unlike the tag numbers: 0xABCD is 43981.
             d.putAndInsertUint16(DCM_Rows, 0xABCD);
         },
         "<dicom_item>\n"
         "  <dicom_tag group=\"0x0010\" element=\"0x0010\" vr=\"PN\"><![CDATA[Doe^Jane]]>\n  </dicom_tag>\n"
         "  <dicom_tag group=\"0x0028\" element=\"0x0010\" vr=\"US\"><![CDATA[43981]]>\n  </dicom_tag>\n"
         "</dicom_item>"},
        {"high bytes",
         [](DcmItem& d) {
             // Neither byte starts a valid UTF-8 sequence here, so both are read as Latin-1: 0xFC
             // gives C3 BC and 0xDF gives C3 9F. The 'e' stands in its own literal because it is a
             // hex digit too.
             d.putAndInsertString(DCM_StudyDescription, "Gr\xFC\xDF" "e");
             d.putAndInsertString(DCM_SeriesDescription, "\xC3\xA9t\xC3\xA9");
             d.putAndInsertString(DCM_InstitutionName, "a\x01" "b\tc");
         },
         "<dicom_item>\n"
         "  <dicom_tag group=\"0x0008\" element=\"0x0080\" vr=\"LO\"><![CDATA[a b\tc]]>\n  </dicom_tag>\n"
         "  <dicom_tag group=\"0x0008\" element=\"0x1030\" vr=\"LO\"><![CDATA[Gr\xC3\xBC\xC3\x9F" "e]]>\n"
         "  </dicom_tag>\n"
         "  <dicom_tag group=\"0x0008\" element=\"0x103E\" vr=\"LO\"><![CDATA[\xC3\xA9t\xC3\xA9]]>\n"
         "  </dicom_tag>\n"
         "</dicom_item>"},
        {"character set and a sequence",
         [](DcmItem& d) {
             d.putAndInsertString(DCM_SpecificCharacterSet, "ISO_IR 100");
             d.putAndInsertString(DCM_PatientName, "M\xFCller");
             auto* sequence = new DcmSequenceOfItems(DcmTagKey(0x0040, 0x0275));
             auto* child = new DcmItem();
             // The angle brackets are written as entities even though the value stands in a CDATA
             // section.
             child->putAndInsertString(DcmTagKey(0x0040, 0x0009), "SPS<1>");
             sequence->append(child);
             // An empty item is kept as "<dicom_item/>", so the number and position of items don't
             // change.
             sequence->append(new DcmItem());
             d.insert(sequence);
         },
         "<dicom_item>\n"
         "  <dicom_tag group=\"0x0008\" element=\"0x0005\" vr=\"CS\"><![CDATA[ISO_IR 100]]>\n  </dicom_tag>\n"
         "  <dicom_tag group=\"0x0010\" element=\"0x0010\" vr=\"PN\"><![CDATA[M\xC3\xBCller]]>\n  </dicom_tag>\n"
         "  <dicom_sequence group=\"0x0040\" element=\"0x0275\">\n"
         "    <dicom_item>\n"
         "      <dicom_tag group=\"0x0040\" element=\"0x0009\" vr=\"SH\"><![CDATA[SPS&lt;1&gt;]]>\n"
         "      </dicom_tag>\n"
         "    </dicom_item>\n"
         "    <dicom_item/>\n"
         "  </dicom_sequence>\n"
         "</dicom_item>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DcmDataset data;
        c.fill(data);
        std::string text;
        // The result is not checked because the empty case returns false while its text is still
        // right.
        DatasetToDicomXml(&data, text, nullptr, tDicomNodePtr());
        EXPECT_EQ(text, c.xml);
    }
}

// Control bytes other than tab and line ends become blanks wherever they
// stand: in every place of texts shorter and longer than a block of eight,
// next to bytes above 0x7F, which stay, as do tab, line feed and return.
TEST(BlankXmlControlBytes, EveryControlByteAtEveryPlace)
{
    // A plain byte-by-byte reference to compare with. The cast to unsigned char matters: where
    // char is signed, bytes from 0x80 up are negative and would pass as less than 0x20.
    const auto byteByByte = [](std::string text) {
        for (char& c : text)
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')
                c = ' ';
        return text;
    };
    EXPECT_EQ(BlankXmlControlBytes(""), "");
    // Holds a zero byte, so the string below is built with an explicit length; from a bare pointer
    // it would end at that byte. 0x1F is the highest byte that is blanked, and 0x7F already stays.
    const char mixed[] = "a\x01\tb\nc\rd\x1F\x7F\x80\xFF" "efghij\x00k";
    EXPECT_EQ(BlankXmlControlBytes(std::string(mixed, sizeof mixed - 1)),
              std::string("a \tb\nc\rd \x7F\x80\xFF" "efghij k"));
    // The lengths are 7, 8, 31 and 18: less than one block of eight, exactly one, three with 7
    // bytes left over, and two with 2 left over. The last base puts high bytes around the control
    // byte.
    const std::string bases[] = {"abcdefg", "abcdefgh", "0123456789ABCDEFGHIJKLMNOPQRSTU",
                                 "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xFE\xFF\x80\x9F\xA0 ~!"};
    for (const std::string& base : bases)
        for (int control = 0; control < 0x20; ++control)
            for (std::size_t at = 0; at < base.size(); ++at) {
                std::string text = base;
                // Overwrites a byte instead of inserting one, so the length and the block
                // boundaries stay as the base sets them.
                text[at] = static_cast<char>(control);
                SCOPED_TRACE(testing::Message() << base << " control " << control << " at " << at);
                const std::string blanked = BlankXmlControlBytes(text);
                EXPECT_EQ(blanked, byteByByte(text));
                const bool kept = control == '\t' || control == '\n' || control == '\r';
                // Checks the changed byte without the reference function, so a mistake shared by
                // both would still be noticed.
                EXPECT_EQ(blanked[at], kept ? static_cast<char>(control) : ' ');
            }
}
