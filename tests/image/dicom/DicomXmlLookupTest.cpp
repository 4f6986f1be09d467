// Single tags and private blocks of a dicom_item held as XML.

#include <gtest/gtest.h>

#include "image/dicom/DicomValueText.h"
#include "image/dicom/DicomXmlLookup.h"

namespace {

// Parses small dicom_item trees from text, runs the lookup, add and remove functions on them, and
// checks both the returned node and the state of the tree. Tags are matched by the numbers their
// attributes stand for, not by the attribute text. Private elements are reached in two steps: the
// creator tag is found by its text, and its element number then gives the block that holds the
// values. Returned nodes belong to the tree, so a change to the tree can show in them and the
// other way round.
tDicomNodePtr Item(const std::string& xml)
{
    tDicomNodePtr item(new CXmlTreeNode());
    EXPECT_TRUE(item->ParseXml(xml, true));
    return item;
}

// The vr attribute is left out when empty. The text goes in unescaped, so it must not contain
// characters special to XML.
std::string Tag(const std::string& group, const std::string& element, const std::string& text,
                const std::string& vr = "")
{
    return "<dicom_tag group=\"" + group + "\" element=\"" + element + "\"" + (vr.empty() ? "" : " vr=\"" + vr + "\"") +
           ">" + text + "</dicom_tag>";
}

}  // namespace

TEST(DicomXmlLookup, GroupNumbersUseCBaseDetection)
{
    tDicomNodePtr item = Item("<dicom_item>" + Tag("0028", "0x0010", "a") + Tag("40", "0x0010", "b") +
                              Tag("0x0028", "0x0010", "c") + "</dicom_item>");
    // 40 without a prefix is decimal and equals 0x28, so the second tag is found before the third,
    // which spells the same number in hexadecimal.
    tDicomNodePtr found = FindDicomTag(item, 0x28, 0x10);
    ASSERT_TRUE(found.IsValid());
    EXPECT_EQ(found->GetValue(), "b");
    // 0028 is octal 2 cut at the digit 8.
    ASSERT_TRUE(FindDicomTag(item, 2, 0x10).IsValid());
    EXPECT_EQ(FindDicomTag(item, 2, 0x10)->GetValue(), "a");
}

TEST(DicomXmlLookup, MissingElementReadsAsZeroAndGetsAnEmptyAttribute)
{
    tDicomNodePtr item = Item("<dicom_item><dicom_tag group=\"0x0010\">x</dicom_tag></dicom_item>");
    EXPECT_TRUE(FindDicomTag(item, 0x10, 0).IsValid());
    // The search itself leaves a trace: the tag without an element attribute now has an empty one.
    EXPECT_NE(item->GetXml().find("element=\"\""), std::string::npos);
}

TEST(DicomXmlLookup, FirstOfTwoEqualTagsWins)
{
    tDicomNodePtr item =
        Item("<dicom_item>" + Tag("0x0010", "0x0010", "first") + Tag("0x0010", "0x0010", "second") + "</dicom_item>");
    EXPECT_EQ(FindDicomTag(item, 0x10, 0x10)->GetValue(), "first");
    // Removal takes one match per call, so the second tag becomes visible afterwards. With none
    // left the call returns false.
    EXPECT_TRUE(RemoveDicomTag(item, 0x10, 0x10));
    EXPECT_EQ(FindDicomTag(item, 0x10, 0x10)->GetValue(), "second");
    EXPECT_TRUE(RemoveDicomTag(item, 0x10, 0x10));
    EXPECT_FALSE(RemoveDicomTag(item, 0x10, 0x10));
}

TEST(DicomXmlLookup, GetOrAddAppendsAfterSequencesAndLeavesExistingTagsAlone)
{
    tDicomNodePtr item = Item("<dicom_item>" + Tag("0x0008", "0x0060", "IO") +
                              "<dicom_sequence group=\"0x0040\" element=\"0x0275\"/></dicom_item>");
    // Finding an existing tag must mark neither the tag nor the item as modified.
    tDicomNodePtr existing = GetOrAddDicomTag(item, 0x08, 0x60);
    EXPECT_EQ(existing->GetValue(), "IO");
    EXPECT_FALSE(item->IsModified());
    EXPECT_FALSE(existing->IsModified());

    tDicomNodePtr added = GetOrAddDicomTag(item, 0x28, 0x10);
    EXPECT_TRUE(item->IsModified());
    ASSERT_EQ(item->GetChildCount(), 3u);
    // The new tag is the last child, behind the sequence, and the returned node is the very one in
    // the tree.
    EXPECT_EQ(item->GetChildAt(2).Get(), added.Get());
    EXPECT_EQ(added->AttributeValueRef("group"), "0x0028");
    EXPECT_EQ(added->AttributeValueRef("element"), "0x0010");
    EXPECT_EQ(added->GetValue(), "");
}

TEST(DicomXmlLookup, PrivateCreatorsMatchTrimmedAndCaseSensitive)
{
    tDicomNodePtr item = Item("<dicom_item>" + Tag("0x0009", "0x0010", "ALPHA", "LO") +
                              Tag("0x0009", "0x0011", "BETA ", "LO") + "</dicom_item>");
    // The stored value ends in a blank, which is ignored in the comparison; a difference in case
    // is not.
    tDicomNodePtr beta = FindPrivateCreatorTag(item, 9, "BETA");
    ASSERT_TRUE(beta.IsValid());
    EXPECT_EQ(beta->AttributeValueRef("element"), "0x0011");
    EXPECT_FALSE(FindPrivateCreatorTag(item, 9, "beta").IsValid());

    tDicomNodePtr added = GetOrAddPrivateCreatorTag(item, 9, "beta");
    ASSERT_TRUE(added.IsValid());
    // Elements 0x10 and 0x11 are taken, so the new creator goes to 0x12.
    EXPECT_EQ(added->AttributeValueRef("element"), "0x0012");
    EXPECT_EQ(added->AttributeValueRef("vr"), "LO");
    EXPECT_EQ(added->GetValue(), "beta");
}

TEST(DicomXmlLookup, FreeCreatorSkipsEveryUsedElement)
{
    tDicomNodePtr item = Item("<dicom_item>" + Tag("0x0009", "0x0010", "") + Tag("0x0009", "0x0012", "X") +
                              "</dicom_item>");
    int element = 0;
    ASSERT_TRUE(FindFreePrivateCreatorElement(item, 9, element));
    // The creator at 0x10 is empty but still occupies its element. The gap at 0x11 is chosen
    // rather than the number after the last one.
    EXPECT_EQ(element, 0x11);
}

TEST(DicomXmlLookup, PrivateElementAddressesFollowTheBlock)
{
    tDicomNodePtr item = Item("<dicom_item>" + Tag("0x0009", "0x0011", "OWNER") + Tag("0x0009", "0x1105", "v") +
                              Tag("0x0009", "0x0111", "NOT A CREATOR") + "</dicom_item>");
    // The creator sits at element 0x11, so its block starts at 0x1100 and offset 0x05 leads to
    // 0x1105.
    tDicomNodePtr value = FindPrivateDicomTag(item, 9, 0x05, "OWNER");
    ASSERT_TRUE(value.IsValid());
    EXPECT_EQ(value->GetValue(), "v");
    // Creators live in elements 0x10 to 0xFF; 0x0111 lies outside, whatever its text.
    EXPECT_FALSE(FindPrivateCreatorTag(item, 9, "NOT A CREATOR").IsValid());
    EXPECT_FALSE(FindPrivateDicomTag(item, 9, 0x06, "OWNER").IsValid());

    tDicomNodePtr created = GetOrAddPrivateDicomTag(item, 9, 0x06, "OWNER");
    ASSERT_TRUE(created.IsValid());
    // The creator exists, so only the value tag is added, inside its block.
    EXPECT_EQ(created->AttributeValueRef("element"), "0x1106");
    tDicomNodePtr other = GetOrAddPrivateDicomTag(item, 9, 0x00, "SOMEONE");
    // This creator is new and takes the free element 0x10, so its block starts at 0x1000.
    EXPECT_EQ(other->AttributeValueRef("element"), "0x1000");
}

TEST(DicomXmlLookup, FullGroupAddsNothing)
{
    std::string xml = "<dicom_item>";
    // Fills all 240 creator elements, 0x10 to 0xFF, so there is no room for another.
    for (int element = 0x10; element <= 0xFF; ++element)
        xml += Tag("0x0009", TagNumberToText(element, true), "C" + std::to_string(element));
    xml += "</dicom_item>";
    tDicomNodePtr item = Item(xml);
    const std::string before = item->GetXml();
    // The failure must come before anything is added: the result is an invalid node and the tree's
    // text stays the same.
    EXPECT_FALSE(GetOrAddPrivateDicomTag(item, 9, 0, "NEW").IsValid());
    EXPECT_TRUE(item->GetXml() == before);
    EXPECT_EQ(item->GetChildCount(), 240u);
}

TEST(DicomXmlLookup, PaletteTagsGoOnlyFromTheDirectChildren)
{
    tDicomNodePtr item = Item("<dicom_item>" + Tag("0x0028", "0x1101", "a") + Tag("0x0028", "0x1201", "b") +
                              Tag("0x0028", "0x0010", "c") + "<dicom_sequence group=\"0x0040\" element=\"0x0275\">" +
                              "<dicom_item>" + Tag("0x0028", "0x1101", "d") + "</dicom_item></dicom_sequence>" +
                              "</dicom_item>");
    // Only the children of this item are searched. The palette tag of the item nested in the
    // sequence has to survive.
    RemovePaletteLutTags(item);
    EXPECT_FALSE(FindDicomTag(item, 0x28, 0x1101).IsValid());
    EXPECT_FALSE(FindDicomTag(item, 0x28, 0x1201).IsValid());
    // Other tags of group 0028 stay.
    EXPECT_TRUE(FindDicomTag(item, 0x28, 0x10).IsValid());
    tDicomNodePtr inner = item->GetChild("dicom_sequence", 0)->GetChild("dicom_item", 0);
    EXPECT_TRUE(FindDicomTag(inner, 0x28, 0x1101).IsValid());
}
