// The data set XML cursor: text form, navigation, element and private
// element operations, element descriptions, the text dump and the free
// functions over data set XML.

#include "DcmXmlInfoTest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>

using namespace dcmxmltest;
using ::testing::ElementsAre;

namespace {

// A standard-looking tag that no dictionary entry describes.
constexpr TDicomTag kUnknownTag(0x4444, 0x0002);

// Adds nothing to its base; it gives the cursor tests their own suite name. The free function
// tests at the end use plain TEST and so run without the base fixture.
class DcmXmlInfoCursorTest : public DcmXmlInfoWithDictionary {};

// ---- Text form ----

class DcmXmlInfoBadTextTest : public ::testing::TestWithParam<const char*> {};

// Each bad text goes through both entry points, the constructor and SetXml, and has to give the
// same empty item from either one.
TEST_P(DcmXmlInfoBadTextTest, GivesAnEmptyDataSet)
{
    TDcmXmlInfo info(GetParam());
    EXPECT_EQ(info.GetXml(), EmptyItemXml());
    EXPECT_EQ(info.GetElementCount(), 0);

    // Starts with an element in place, so a SetXml that kept the old content after a failed parse
    // would show up here.
    TDcmXmlInfo filled(Item(Tag("0x0010", "0x0020", "1")));
    filled.SetXml(GetParam());
    EXPECT_EQ(filled.GetXml(), EmptyItemXml());
}

// The cases are an empty text, blanks only, an unclosed root, an inner element closed by the wrong
// end tag, and text without any markup.
INSTANTIATE_TEST_SUITE_P(Texts, DcmXmlInfoBadTextTest,
                         ::testing::Values("", "   ", "<dicom_item>", "<dicom_item><dicom_tag></dicom_item>", "no xml"));

TEST_F(DcmXmlInfoCursorTest, XmlTextRoundTripsAndSetXmlReturnsToTheRoot)
{
    // The patient ID stands only at the root and the instance UIDs only inside the items, so a
    // search for either value tells which level a text came from.
    const std::string xml =
        Item(Tag("0x0010", "0x0020", "1234", " name=\"PatientID\" vr=\"LO\"") +
             Sequence("0x0008", "0x1140", Item(Tag("0x0008", "0x1155", "1.2.3")) + Item(Tag("0x0008", "0x1155", "4.5"))));
    TDcmXmlInfo info(xml);
    ASSERT_TRUE(info.OpenSequence(false, kReferencedImages));
    ASSERT_TRUE(info.OpenNextItem(false));
    EXPECT_EQ(info.GetTagValue(kReferencedSopInstance), "1.2.3");
    EXPECT_NE(info.GetCurrentItemXml().find("1.2.3"), std::string::npos);
    // The current item text covers just the opened item: 1234 belongs to the root and must not
    // appear.
    EXPECT_EQ(info.GetCurrentItemXml().find("1234"), std::string::npos);
    // GetXml is the whole data set whatever level is open.
    TDcmXmlInfo copy(info.GetXml());
    // Compares two written texts rather than the literal above, so the test does not depend on how
    // the writer lays out or quotes the XML.
    EXPECT_EQ(copy.GetXml(), info.GetXml());
    EXPECT_EQ(copy.GetTagValue(kPatientId), "1234");

    info.SetXml(Item(Tag("0x0010", "0x0010", "Doe^John")));
    EXPECT_EQ(info.GetTagValue(kPatientsName), "Doe^John");
    // The cursor stood inside an item before SetXml, where CloseItem would have succeeded. The
    // refusal shows that the new text also reset the position.
    EXPECT_FALSE(info.CloseItem());
}

TEST_F(DcmXmlInfoCursorTest, ClearEmptiesTheDataSetFromAnyLevel)
{
    TDcmXmlInfo info(Item(Sequence("0x0008", "0x1140", Item(Tag("0x0008", "0x1155", "1")))));
    ASSERT_TRUE(info.OpenSequence(false, kReferencedImages));
    // Called while a sequence is open, so Clear has to drop both the content and the position.
    info.Clear();
    EXPECT_EQ(info.GetXml(), EmptyItemXml());
    // SetTagValue is refused at a sequence level, so its success proves that the cursor is back at
    // the root item.
    EXPECT_TRUE(info.SetTagValue("1", kPatientId));
}

// ---- Elements of the current item ----

TEST_F(DcmXmlInfoCursorTest, SetTagValueAppendsTheElementWithTheDictionaryName)
{
    TDcmXmlInfo info;
    ASSERT_TRUE(info.SetTagValue("1234", kPatientId));
    ASSERT_TRUE(info.SetTagValue("x", kUnknownTag));
    tXmlTreeNodePtr known, unknown;
    ASSERT_TRUE(info.GetElementNode(0, known));
    ASSERT_TRUE(info.GetElementNode(1, unknown));
    // Collects the attributes in stored order. ElementsAre then checks the order too: group,
    // element, and name only when the dictionary knows the tag.
    auto attributes = [](const tXmlTreeNodePtr& node) {
        std::vector<std::string> texts;
        for (const auto& attribute : *node->GetAttributes())
            texts.push_back(attribute.Name + "=" + attribute.Value);
        return texts;
    };
    EXPECT_THAT(attributes(known), ElementsAre("group=0x0010", "element=0x0020", "name=PatientID"));
    EXPECT_THAT(attributes(unknown), ElementsAre("group=0x4444", "element=0x0002"));
    EXPECT_TRUE(known->IsCData());
    EXPECT_EQ(known->GetValue(), "1234");
    EXPECT_EQ(known->GetName(), "dicom_tag");

    // A second value replaces the first in place.
    ASSERT_TRUE(info.SetTagValue("5678", kPatientId));
    // Still two elements: writing an existing tag must not append a duplicate.
    EXPECT_EQ(info.GetElementCount(), 2);
    EXPECT_EQ(info.GetTagValue(kPatientId), "5678");
}

TEST_F(DcmXmlInfoCursorTest, SetTagValueOnADeletedElementRemovesTheMark)
{
    TDcmXmlInfo info(Item(Tag("0x0010", "0x0020", "1234", " status=\"deleted\"")));
    // An element marked as deleted still counts as existing; the mark is only a status attribute.
    EXPECT_TRUE(info.TagExists(kPatientId));
    // Writes the value the element already has, so the mark must go even when the text does not
    // change.
    ASSERT_TRUE(info.SetTagValue("1234", kPatientId));
    EXPECT_THAT(Listing(info), ElementsAre("tag 0010,0020=1234"));
    EXPECT_EQ(info.GetXml().find("status"), std::string::npos);
}

TEST_F(DcmXmlInfoCursorTest, TagsAreFoundInFourSpellingsOnly)
{
    // Lookups by tag compare the attribute texts, not the numbers. A capital X in the prefix,
    // mixed case within one number, or fewer than four digits therefore makes an element invisible
    // to TagExists, although its number is the same.
    TDcmXmlInfo info(Item(Tag("0x7fe0", "0x0010", "lower") + Tag("0x0028", "0x0010", "rows") +
                          Tag("0X0028", "0x0011", "capital x") + Tag("0x7fE0", "0x0020", "mixed") +
                          Tag("0x0008", "0x10", "short")));
    EXPECT_TRUE(info.TagExists(TDicomTag(0x7FE0, 0x0010)));
    EXPECT_EQ(info.GetTagValue(TDicomTag(0x7FE0, 0x0010)), "lower");
    EXPECT_FALSE(info.TagExists(TDicomTag(0x0028, 0x0011)));
    EXPECT_FALSE(info.TagExists(TDicomTag(0x7FE0, 0x0020)));
    EXPECT_FALSE(info.TagExists(TDicomTag(0x0008, 0x0010)));
    // The descriptions still read those tags.
    TDcmElementInfo element;
    // Index 2 is the element written as 0X0028, which TagExists missed above. GetElementInfo
    // parses the numbers, so the spelling does not matter to it.
    ASSERT_TRUE(info.GetElementInfo(2, element));
    EXPECT_EQ(element.Tag, TDicomTag(0x0028, 0x0011));
    ASSERT_TRUE(info.GetElementInfo(3, element));
    EXPECT_EQ(element.Tag, TDicomTag(0x7FE0, 0x0020));
}

TEST_F(DcmXmlInfoCursorTest, TheUpperCaseSpellingWinsOverAnEarlierLowerCaseOne)
{
    // Three elements carry the same tag number in different spellings, stored in the order lower,
    // mixed, upper. The lookup tries spelling by spelling over the whole item, so the results come
    // as upper, lower, mixed and not in document order.
    TDcmXmlInfo info(Item(Tag("0x7fe0", "0x001a", "lower") + Tag("0x7FE0", "0x001a", "mixed") +
                          Tag("0x7FE0", "0x001A", "upper")));
    EXPECT_EQ(info.GetTagValue(TDicomTag(0x7FE0, 0x001A)), "upper");
    // DeleteTag removes just the one element the lookup finds, which uncovers the next spelling
    // for the read that follows.
    ASSERT_TRUE(info.DeleteTag(TDicomTag(0x7FE0, 0x001A)));
    EXPECT_EQ(info.GetTagValue(TDicomTag(0x7FE0, 0x001A)), "lower");
    ASSERT_TRUE(info.DeleteTag(TDicomTag(0x7FE0, 0x001A)));
    EXPECT_EQ(info.GetTagValue(TDicomTag(0x7FE0, 0x001A)), "mixed");
}

TEST_F(DcmXmlInfoCursorTest, ElementOperationsAreRefusedAtASequenceLevel)
{
    TDcmXmlInfo info(Item(Tag("0x0010", "0x0020", "1234") + Sequence("0x0008", "0x1140", Item(""))));
    ASSERT_TRUE(info.OpenSequence(false, kReferencedImages));
    // Kept to prove that none of the refused calls below leaves a trace in the data set.
    const std::string before = info.GetXml();
    // With a sequence open, the children are items and not elements. Reads then give an empty text
    // and writes return false, so callers must open an item first.
    EXPECT_EQ(info.GetTagValue(kPatientId), "");
    EXPECT_FALSE(info.TagExists(kPatientId));
    EXPECT_FALSE(info.SequenceExists(kReferencedImages));
    EXPECT_FALSE(info.SetTagValue("1", kPatientId));
    EXPECT_FALSE(info.SetTagVR("LO", kPatientId));
    EXPECT_FALSE(info.DeleteTag(kPatientId));
    EXPECT_FALSE(info.MarkTagDeleted(kPatientId));
    EXPECT_FALSE(info.MarkSequenceDeleted(kReferencedImages));
    EXPECT_FALSE(info.RemoveDeletedElements());
    EXPECT_FALSE(info.SetTagValueEverywhere("1", kPatientId));
    EXPECT_FALSE(info.SetPrivateTagValue("1", TDicomPrivateTag(0x0009, 0x01, "C")));
    EXPECT_EQ(info.GetPrivateTagValue(TDicomPrivateTag(0x0009, 0x01, "C")), "");
    // Even with the create flag set, a sequence cannot be opened directly inside another one; an
    // item has to lie between them.
    EXPECT_FALSE(info.OpenSequence(true, kReferencedImages));
    EXPECT_EQ(info.GetXml(), before);
}

TEST_F(DcmXmlInfoCursorTest, VrIsReadAndSetOnTheElement)
{
    TDcmXmlInfo info(Item(Tag("0x0010", "0x0020", "1", " vr=\"LO\"")));
    EXPECT_EQ(info.GetTagVR(kPatientId), "LO");
    EXPECT_EQ(info.GetTagVR(kReferencedSopInstance), "");
    // The element does not exist yet. Setting its VR creates it with an empty value and the
    // dictionary name, as the checks below show.
    ASSERT_TRUE(info.SetTagVR("UI", kReferencedSopInstance));
    EXPECT_EQ(info.GetTagVR(kReferencedSopInstance), "UI");
    EXPECT_EQ(info.GetTagValue(kReferencedSopInstance), "");
    tXmlTreeNodePtr node;
    ASSERT_TRUE(info.GetElementNode(1, node));
    EXPECT_EQ(node->AttributeValue("name"), "ReferencedSOPInstanceUID");
}

TEST_F(DcmXmlInfoCursorTest, DeletionMarksAndTheirRemoval)
{
    // Covers a plain tag, a sequence with one item, and a tag already marked in capitals, which
    // shows that the status text is compared ignoring case.
    TDcmXmlInfo info(Item(Tag("0x0010", "0x0020", "1234") +
                          Sequence("0x0008", "0x1140", Item(Tag("0x0008", "0x1155", "1"))) +
                          Tag("0x0010", "0x0040", "F", " status=\"DELETED\"")));
    ASSERT_TRUE(info.MarkTagDeleted(kPatientId));
    ASSERT_TRUE(info.MarkSequenceDeleted(kReferencedImages));
    // The patient's name is not in the data set. Marking it appends an empty element that carries
    // the mark, so the deletion is recorded even for an absent tag.
    ASSERT_TRUE(info.MarkTagDeleted(kPatientsName));
    // Marking drops the content: 1234 becomes empty and the sequence goes from one item to none.
    // The F stays because that element came with its mark and was not marked by a call here.
    EXPECT_THAT(Listing(info), ElementsAre("tag 0010,0020= deleted", "seq 0008,1140(0) deleted",
                                           "tag 0010,0040=F deleted", "tag 0010,0010= deleted"));
    // The empty value of a mark is plain text, not CDATA.
    EXPECT_EQ(info.GetXml().find("<![CDATA["), info.GetXml().find("<![CDATA[F]]>"));

    // Removes all four elements, whether the mark was read from the text or set by a call.
    ASSERT_TRUE(info.RemoveDeletedElements());
    EXPECT_EQ(info.GetElementCount(), 0);
}

TEST_F(DcmXmlInfoCursorTest, RemoveDeletedElementsLeavesSequenceItemsAlone)
{
    // The marked element lies inside an item, one level below the unmarked sequence.
    // RemoveDeletedElements looks only at the children of the current item, so this one must
    // survive.
    TDcmXmlInfo info(Item(Sequence("0x0008", "0x1140", Item(Tag("0x0008", "0x1155", "1", " status=\"deleted\"")))));
    ASSERT_TRUE(info.RemoveDeletedElements());
    ASSERT_TRUE(info.OpenSequence(false, kReferencedImages));
    ASSERT_TRUE(info.OpenNextItem(false));
    EXPECT_TRUE(info.TagExists(kReferencedSopInstance));
}

TEST_F(DcmXmlInfoCursorTest, DeleteTagRemovesATagBeforeASequence)
{
    // A tag and a sequence share one number and the sequence comes first. The first DeleteTag
    // still takes the tag, and only the second call takes the sequence.
    TDcmXmlInfo info(Item(Sequence("0x0008", "0x1140", "") + Tag("0x0008", "0x1140", "odd")));
    ASSERT_TRUE(info.DeleteTag(kReferencedImages));
    EXPECT_THAT(Listing(info), ElementsAre("seq 0008,1140(0)"));
    ASSERT_TRUE(info.DeleteTag(kReferencedImages));
    EXPECT_EQ(info.GetElementCount(), 0);
    // Nothing is left to delete, and that counts as success. False is therefore no sign that the
    // element was absent.
    EXPECT_TRUE(info.DeleteTag(kReferencedImages));
}

TEST_F(DcmXmlInfoCursorTest, RemoveOverrideMarksWalksTheWholeLevel)
{
    const std::string mark = " override=\"image\"";
    TDcmXmlInfo info(Item(Tag("0x0010", "0x0020", "1", mark) +
                          Sequence("0x0008", "0x1140", Item(Tag("0x0008", "0x1155", "1", mark)), mark)));
    // Starts the first removal at the sequence, so the tag beside it at the root is out of reach.
    ASSERT_TRUE(info.OpenSequence(false, kReferencedImages));
    ASSERT_TRUE(info.RemoveOverrideMarks());
    info.CloseAll();
    // The opened sequence element has lost its own mark, so the walk includes the node it starts
    // from. The root tag keeps its mark until the call from the root below.
    EXPECT_THAT(Listing(info), ElementsAre("tag 0010,0020=1 override", "seq 0008,1140(1)"));
    ASSERT_TRUE(info.RemoveOverrideMarks());
    EXPECT_EQ(info.GetXml().find("override"), std::string::npos);
}

TEST_F(DcmXmlInfoCursorTest, SetTagValueEverywhereChangesOnlyExistingElements)
{
    // The tag stands at the root, in the first item and two sequences deep, the last one with a
    // deletion mark. The second item lacks it, to show that no element is added there.
    TDcmXmlInfo info(
        Item(Tag("0x0008", "0x1155", "a") +
             Sequence("0x0008", "0x1140",
                      Item(Tag("0x0008", "0x1155", "b")) + Item(Tag("0x0010", "0x0020", "keep")) +
                          Item(Sequence("0x0008", "0x1140", Item(Tag("0x0008", "0x1155", "c", " status=\"deleted\"")))))));
    ASSERT_TRUE(info.SetTagValueEverywhere("new", kReferencedSopInstance));
    const std::string xml = info.GetXml();
    // The brackets are those of the CDATA section, so [a] matches the old value itself and not
    // just any letter a in the XML.
    EXPECT_EQ(xml.find("[a]"), std::string::npos);
    EXPECT_EQ(xml.find("[b]"), std::string::npos);
    EXPECT_EQ(xml.find("[c]"), std::string::npos);
    EXPECT_EQ(xml.find("deleted"), std::string::npos);
    ASSERT_TRUE(info.OpenSequence(false, kReferencedImages));
    ASSERT_TRUE(info.OpenNextItem(false));
    EXPECT_EQ(info.GetTagValue(kReferencedSopInstance), "new");
    // OpenNextItem works only at a sequence level, so the first item has to be closed before the
    // walk can go on to the second.
    info.CloseItem();
    ASSERT_TRUE(info.OpenNextItem(true));
    EXPECT_THAT(Listing(info), ElementsAre("tag 0010,0020=keep"));
}

TEST_F(DcmXmlInfoCursorTest, SetTagValueEverywhereGoesOnPastElementsItCannotRead)
{
    // The unreadable element comes first on purpose: a walk that stopped there would leave the
    // second one at its old value.
    TDcmXmlInfo info(Item("<dicom_tag group=\"bad\" element=\"0x0001\">1</dicom_tag>" +
                          Tag("0x0008", "0x1155", "a")));
    // False means that some element could not be read, not that nothing changed. The data set has
    // been modified all the same, as the next line shows.
    EXPECT_FALSE(info.SetTagValueEverywhere("new", kReferencedSopInstance));
    EXPECT_EQ(info.GetTagValue(kReferencedSopInstance), "new");
}

// ---- Navigation ----

TEST_F(DcmXmlInfoCursorTest, OpenNextItemWalksTheItemsInOrder)
{
    TDcmXmlInfo info(Item(Sequence("0x0008", "0x1140",
                                   Item(Tag("0x0008", "0x1155", "1")) + Item(Tag("0x0008", "0x1155", "2")) +
                                       Item(Tag("0x0008", "0x1155", "3")))));
    ASSERT_TRUE(info.OpenSequence(false, kReferencedImages));
    std::vector<std::string> seen;
    // Called with false to start at the first item; the calls with true in the loop go on from the
    // item opened last.
    ASSERT_TRUE(info.OpenNextItem(false));
    seen.push_back(info.GetTagValue(kReferencedSopInstance));
    ASSERT_TRUE(info.CloseItem());
    // CloseItem returns to the sequence but keeps the place reached. With items 1, 2 and 3 the
    // loop body therefore runs twice, and the third continuing call ends it.
    while (info.OpenNextItem(true)) {
        seen.push_back(info.GetTagValue(kReferencedSopInstance));
        ASSERT_TRUE(info.CloseItem());
    }
    EXPECT_THAT(seen, ElementsAre("1", "2", "3"));
    // The walk stays at its end; calling again with true does not wrap round to the first item.
    EXPECT_FALSE(info.OpenNextItem(true));
    // Without continue the walk starts again.
    ASSERT_TRUE(info.OpenNextItem(false));
    EXPECT_EQ(info.GetTagValue(kReferencedSopInstance), "1");
}

TEST_F(DcmXmlInfoCursorTest, DeleteItemRemovesTheLastOpenedOrTheNextItem)
{
    const std::string xml = Item(Sequence("0x0008", "0x1140",
                                          Item(Tag("0x0008", "0x1155", "1")) + Item(Tag("0x0008", "0x1155", "2")) +
                                              Item(Tag("0x0008", "0x1155", "3"))));
    TDcmXmlInfo info(xml);
    ASSERT_TRUE(info.OpenSequence(false, kReferencedImages));
    // False asks for the item opened last, and none has been opened since the sequence was
    // entered.
    EXPECT_FALSE(info.DeleteItem(false));
    ASSERT_TRUE(info.OpenNextItem(false));
    EXPECT_FALSE(info.DeleteItem(false));  // at an item
    ASSERT_TRUE(info.CloseItem());
    ASSERT_TRUE(info.OpenNextItem(true));
    ASSERT_TRUE(info.CloseItem());
    // Deletes item 2, which was opened and closed just before. The place in the walk survives the
    // deletion, so the next continuing call gives item 3.
    ASSERT_TRUE(info.DeleteItem(false));
    ASSERT_TRUE(info.OpenNextItem(true));
    EXPECT_EQ(info.GetTagValue(kReferencedSopInstance), "3");
    ASSERT_TRUE(info.CloseItem());
    // Item 3 was the last, so there is no next item to delete.
    EXPECT_FALSE(info.DeleteItem(true));

    TDcmXmlInfo second(xml);
    ASSERT_TRUE(second.OpenSequence(false, kReferencedImages));
    // With no item opened yet, the next item is the first one. Item 1 goes and the walk then opens
    // item 2.
    ASSERT_TRUE(second.DeleteItem(true));
    ASSERT_TRUE(second.OpenNextItem(true));
    EXPECT_EQ(second.GetTagValue(kReferencedSopInstance), "2");
    ASSERT_TRUE(second.CloseItem());
    // Item 2 is now the last opened, so this removes item 3 and leaves only item 2 for the final
    // listing.
    ASSERT_TRUE(second.DeleteItem(true));
    second.CloseAll();
    ASSERT_TRUE(second.OpenSequence(false, kReferencedImages));
    std::vector<std::string> left;
    for (bool open = second.OpenNextItem(false); open; open = second.OpenNextItem(true)) {
        left.push_back(second.GetTagValue(kReferencedSopInstance));
        second.CloseItem();
    }
    EXPECT_THAT(left, ElementsAre("2"));
}

TEST_F(DcmXmlInfoCursorTest, ClosingTheWrongKindOfLevelChangesNothing)
{
    // The calls below run at the root, in the sequence and in the item in turn. Each refused call
    // has to leave the level as it was, or a later expected success would fail.
    TDcmXmlInfo info(Item(Sequence("0x0008", "0x1140", Item(""))));
    EXPECT_FALSE(info.CloseItem());
    EXPECT_FALSE(info.CloseSequence());
    EXPECT_FALSE(info.OpenNextItem(false));
    EXPECT_FALSE(info.AddItem());
    ASSERT_TRUE(info.OpenSequence(false, kReferencedImages));
    EXPECT_FALSE(info.CloseItem());
    ASSERT_TRUE(info.OpenNextItem(false));
    EXPECT_FALSE(info.CloseSequence());
    EXPECT_TRUE(info.CloseItem());
    EXPECT_TRUE(info.CloseSequence());
    // The create flag is false and the sequence is not in the data set, so nothing is opened or
    // added.
    EXPECT_FALSE(info.OpenSequence(false, TDicomTag(0x0040, 0x0275)));
}

TEST_F(DcmXmlInfoCursorTest, CreatedSequencesAndItemsTakeTheWrittenValues)
{
    TDcmXmlInfo info;
    ASSERT_TRUE(info.OpenSequence(true, kReferencedImages));
    // AddItem also opens the item it appends, which is why SetTagValue can follow at once and
    // CloseItem is needed before the next AddItem.
    ASSERT_TRUE(info.AddItem());
    ASSERT_TRUE(info.SetTagValue("1.2", kReferencedSopInstance));
    ASSERT_TRUE(info.CloseItem());
    ASSERT_TRUE(info.AddItem());
    ASSERT_TRUE(info.SetTagValue("3.4", kReferencedSopInstance));
    info.CloseAll();
    // The expected XML goes through a cursor as well, so both sides are written by the same code
    // and only the content is compared. The name attributes are those that the create calls take
    // from the dictionary.
    EXPECT_EQ(info.GetXml(),
              TDcmXmlInfo(Item(Sequence("0x0008", "0x1140",
                                        Item(Tag("0x0008", "0x1155", "1.2", " name=\"ReferencedSOPInstanceUID\"")) +
                                            Item(Tag("0x0008", "0x1155", "3.4", " name=\"ReferencedSOPInstanceUID\"")),
                                        " name=\"ReferencedImageSequence\"")))
                  .GetXml());
}

TEST_F(DcmXmlInfoCursorTest, ItemWalkSurvivesItemsAddedWhileWalking)
{
    // The second item is empty, so an element count of zero identifies it later on.
    TDcmXmlInfo info(Item(Sequence("0x0008", "0x1140", Item(Tag("0x0008", "0x1155", "1")) + Item(""))));
    ASSERT_TRUE(info.OpenSequence(false, kReferencedImages));
    ASSERT_TRUE(info.OpenNextItem(false));
    ASSERT_TRUE(info.CloseItem());
    // The new item goes to the end, behind the empty one, and opening it must not move the place
    // of the walk. The next continuing call gives the second item and only then the added one.
    ASSERT_TRUE(info.AddItem());
    ASSERT_TRUE(info.SetTagValue("3", kReferencedSopInstance));
    ASSERT_TRUE(info.CloseItem());
    ASSERT_TRUE(info.OpenNextItem(true));
    EXPECT_EQ(info.GetElementCount(), 0);
    ASSERT_TRUE(info.CloseItem());
    ASSERT_TRUE(info.OpenNextItem(true));
    EXPECT_EQ(info.GetTagValue(kReferencedSopInstance), "3");
}

// ---- Private elements ----

TEST_F(DcmXmlInfoCursorTest, PrivateCreatorsReserveBlocks)
{
    TDcmXmlInfo info;
    // The creator text is stored at element 0x0010 and so reserves block 0x10. The value goes to
    // the block byte followed by the element byte: 0x10 and 0x01 give 0x1001.
    ASSERT_TRUE(info.SetPrivateTagValue("a", TDicomPrivateTag(0x0009, 0x01, "SAMPLE 1")));
    // The creator differs only in case, so it shares block 0x10 and the value lands at 0x1002.
    ASSERT_TRUE(info.SetPrivateTagValue("b", TDicomPrivateTag(0x0009, 0x02, "sample 1")));
    // An unknown creator takes the next free block, 0x11, and the same element byte 0x01 now gives
    // 0x1101.
    ASSERT_TRUE(info.SetPrivateTagValue("c", TDicomPrivateTag(0x0009, 0x01, "OTHER")));
    EXPECT_THAT(Listing(info), ElementsAre("tag 0009,0010=SAMPLE 1", "tag 0009,1001=a", "tag 0009,1002=b",
                                           "tag 0009,0011=OTHER", "tag 0009,1101=c"));
    tXmlTreeNodePtr creator;
    ASSERT_TRUE(info.GetElementNode(0, creator));
    EXPECT_EQ(creator->AttributeValue("vr"), "LO");
    EXPECT_EQ(info.GetPrivateTagValue(TDicomPrivateTag(0x0009, 0x02, "Sample 1")), "b");
    EXPECT_EQ(info.GetPrivateTagValue(TDicomPrivateTag(0x0009, 0x01, "other")), "c");
    EXPECT_EQ(info.GetPrivateTagValue(TDicomPrivateTag(0x0009, 0x01, "NONE")), "");
    // Three creators were looked up and one of them is unknown, yet there are still five elements:
    // reading never reserves a block.
    EXPECT_EQ(info.GetElementCount(), 5);
}

TEST_F(DcmXmlInfoCursorTest, PrivateLookupsUseTheStoredBlockAndTrimmedCreator)
{
    // The second creator sits at 0x0012 with blanks around it. The lookup trims and ignores case,
    // takes block 0x12 from that position, and finds the value at 0x1201.
    TDcmXmlInfo info(Item(Tag("0x0029", "0x0010", "FIRST") + Tag("0x0029", "0x0012", "  SECOND  ") +
                          Tag("0x0029", "0x1201", "value", " vr=\"SH\"")));
    const TDicomPrivateTag second(0x0029, 0x01, "second");
    EXPECT_EQ(info.GetPrivateTagValue(second), "value");
    EXPECT_EQ(info.GetPrivateTagVR(second), "SH");
    // A known block byte is used as given.
    TDicomPrivateTag byBlock(0x0029, 0x01, "ignored");
    // With the block set, the creator text plays no part in the lookup: 0x12 and 0x01 lead
    // straight to 0x1201, although no creator is called ignored.
    byBlock.block = 0x12;
    EXPECT_EQ(info.GetPrivateTagValue(byBlock), "value");
    // A new creator takes the lowest free block, between the used ones.
    ASSERT_TRUE(info.SetPrivateTagValue("x", TDicomPrivateTag(0x0029, 0x05, "THIRD")));
    // Finds the creator stored by the line above and reuses its block instead of reserving another
    // one.
    ASSERT_TRUE(info.SetPrivateTagVR("US", TDicomPrivateTag(0x0029, 0x05, "THIRD")));
    EXPECT_EQ(info.GetTagValue(TDicomTag(0x0029, 0x0011)), "THIRD");
    EXPECT_EQ(info.GetTagValue(TDicomTag(0x0029, 0x1105)), "x");
    EXPECT_EQ(info.GetTagVR(TDicomTag(0x0029, 0x1105)), "US");
    ASSERT_TRUE(info.MarkPrivateTagDeleted(second));
    EXPECT_EQ(info.GetTagValue(TDicomTag(0x0029, 0x1201)), "");
    TDcmElementInfo element;
    // Index 2 is the element at 0x1201, behind the two creators; the mark is on the value element
    // and not on its creator.
    ASSERT_TRUE(info.GetElementInfo(2, element));
    EXPECT_TRUE(element.Deleted);
}

TEST_F(DcmXmlInfoCursorTest, NoBlockIsReservedWhenAllAreTaken)
{
    std::string content;
    // Fills all 240 creator positions from 0x10 to 0xFF, so no block is free for a new creator.
    for (int block = 0x10; block <= 0xFF; ++block) {
        // Eight bytes are enough: 0x and four digits take six, plus the terminating zero.
        char element[8];
        std::snprintf(element, sizeof element, "0x%04X", block);
        content += Tag("0x0009", element, "CREATOR " + std::to_string(block));
    }
    TDcmXmlInfo info(Item(content));
    const std::string before = info.GetXml();
    EXPECT_FALSE(info.SetPrivateTagValue("v", TDicomPrivateTag(0x0009, 0x01, "SAMPLE 1")));
    EXPECT_FALSE(info.SetPrivateTagVR("LO", TDicomPrivateTag(0x0009, 0x01, "SAMPLE 1")));
    EXPECT_FALSE(info.MarkPrivateTagDeleted(TDicomPrivateTag(0x0009, 0x01, "SAMPLE 1")));
    // The refused calls must not leave a creator without a value, or a value without a creator,
    // behind.
    EXPECT_EQ(info.GetXml(), before);
    // The last creator is still found.
    EXPECT_TRUE(info.SetPrivateTagValue("v", TDicomPrivateTag(0x0009, 0x01, "creator 255")));
    EXPECT_EQ(info.GetTagValue(TDicomTag(0x0009, 0xFF01)), "v");
}

// ---- Element descriptions ----

TEST_F(DcmXmlInfoCursorTest, ElementInfoDescribesPrivateElements)
{
    // Four cases in one item: a creator, an element of that creator, an element whose block 0x20
    // has no creator, and one whose block 0x0F lies below the first creator position 0x10.
    TDcmXmlInfo info(Item(Tag("0x0009", "0x0010", " CREATOR A ") + Tag("0x0009", "0x1001", "v", " vr=\"OB\"") +
                          Tag("0x0009", "0x2001", "orphan") + Tag("0x0009", "0x0F01", "low block")));
    TDcmElementInfo element;
    ASSERT_TRUE(info.GetElementInfo(0, element));
    EXPECT_EQ(element.Kind, detTag);
    EXPECT_TRUE(element.IsPrivate);
    // A creator element is private but belongs to no creator itself, so its private tag stays
    // empty.
    EXPECT_EQ(element.PrivateTag.group, 0);
    EXPECT_EQ(element.PrivateTag.creator, "");

    ASSERT_TRUE(info.GetElementInfo(1, element));
    EXPECT_TRUE(element.IsPrivate);
    EXPECT_EQ(element.PrivateTag.group, 0x0009);
    EXPECT_EQ(element.PrivateTag.element, 0x01);
    EXPECT_EQ(element.PrivateTag.creator, "CREATOR A");
    // The block is not filled in although it is known to be 0x10. The private tag names the
    // element by its creator and not by its place in this data set.
    EXPECT_EQ(element.PrivateTag.block, 0);
    EXPECT_EQ(element.VR, vrOB);

    ASSERT_TRUE(info.GetElementInfo(2, element));
    // Without a creator the element byte is still reported; only the creator text stays empty.
    EXPECT_EQ(element.PrivateTag.element, 0x01);
    EXPECT_EQ(element.PrivateTag.creator, "");
    ASSERT_TRUE(info.GetElementInfo(3, element));
    EXPECT_EQ(element.PrivateTag.creator, "");
}

TEST_F(DcmXmlInfoCursorTest, ElementInfoOfItemsSequencesAndUnknownChildren)
{
    // The children are a sequence, an element of an unknown name, a tag whose group does not fit
    // into 16 bits, and a tag written in capitals with decimal and dollar numbers.
    TDcmXmlInfo info(Item(Sequence("0x0008", "0x1140", Item(""), " name=\"ReferencedImageSequence\" status=\"Deleted\"") +
                          "<other group=\"0x0010\" element=\"0x0010\"/>" +
                          "<dicom_tag group=\"0x10000\" element=\"0x0010\" name=\"Wide\" vr=\"XX\"/>" +
                          "<DICOM_TAG group=\"16\" element=\"$20\" vr=\"lo\"/>"));
    TDcmElementInfo element;
    ASSERT_TRUE(info.GetElementInfo(0, element));
    EXPECT_EQ(element.Kind, detSequence);
    EXPECT_EQ(element.VR, vrSQ);
    EXPECT_EQ(element.Name, "ReferencedImageSequence");
    EXPECT_TRUE(element.Deleted);
    EXPECT_FALSE(element.IsPrivate);

    EXPECT_FALSE(info.GetElementInfo(1, element));
    // The same variable held a sequence with VR SQ before. The defaults here show that a failed
    // call resets the description instead of leaving old values in it.
    EXPECT_EQ(element.Kind, detTag);
    EXPECT_EQ(element.VR, vrUN);

    EXPECT_FALSE(info.GetElementInfo(2, element));
    // The call fails because 0x10000 is out of range, but the name has been read by then; only the
    // tag stays zero.
    EXPECT_EQ(element.Name, "Wide");
    EXPECT_EQ(element.Tag, TDicomTag());

    // Element names are compared ignoring case, the vr text is not.
    ASSERT_TRUE(info.GetElementInfo(3, element));
    EXPECT_EQ(element.Kind, detTag);
    // 16 without a prefix is decimal and $20 is hexadecimal, which gives 0010,0020.
    EXPECT_EQ(element.Tag, TDicomTag(0x0010, 0x0020));
    EXPECT_EQ(element.VR, vrUN);

    // Valid indexes run from 0 to 3. Both ends are refused without touching memory outside the
    // list, and GetElementNode leaves its pointer invalid.
    EXPECT_FALSE(info.GetElementInfo(4, element));
    EXPECT_FALSE(info.GetElementInfo(-1, element));
    tXmlTreeNodePtr node;
    EXPECT_FALSE(info.GetElementNode(4, node));
    EXPECT_FALSE(node.IsValid());

    ASSERT_TRUE(info.OpenSequence(false, kReferencedImages));
    EXPECT_EQ(info.GetElementCount(), 1);
    ASSERT_TRUE(info.GetElementInfo(0, element));
    EXPECT_EQ(element.Kind, detItem);
    EXPECT_EQ(element.Name, "Item");
    EXPECT_EQ(element.VR, vrUN);
}

// ---- Text dump ----

TEST_F(DcmXmlInfoCursorTest, TextDumpListsLiveElementsWithDelimiters)
{
    // Five characters longer than the name column; the dump cuts it to 30.
    const std::string longName(35, 'N');
    TDcmXmlInfo info(Item(Tag("0x0010", "0x0020", "1234", " vr=\"LO\"") +
                          Tag("0x0010", "0x0010", "gone", " status=\"deleted\"") +
                          Tag("0x4444", "0x0002", "v", " name=\"" + longName + "\"") +
                          Sequence("0x0008", "0x1140", Item(Tag("0x0008", "0x1155", "1.2", " vr=\"UI\"")) + Item(""))));
    // Leaves a sequence open to show that the dump covers the whole data set and not only the
    // current level.
    ASSERT_TRUE(info.OpenSequence(false, kReferencedImages));
    const std::string text = info.GetText();
    // Each level indents by four blanks, so items stand at 4 and their elements at 8. The name
    // column is 30 wide plus two blanks before the value in brackets. The element marked as
    // deleted is missing, the empty item gives a blank line, and no line break follows the last
    // line.
    const std::string expected =
        "(0010,0020) LO    Patient ID                      [1234]\r\n"
        "(4444,0002)       " + std::string(30, 'N') + "  [v]\r\n"
        "(0008,1140) SQ    Referenced Image Sequence\r\n"
        "    (FFFE,E000) NA  Item\r\n"
        "        (0008,1155) UI    Referenced SOP Instance UID     [1.2]\r\n"
        "    (FFFE,E00D) NA  Item Delimitation Item\r\n"
        "    (FFFE,E000) NA  Item\r\n"
        "\r\n"
        "    (FFFE,E00D) NA  Item Delimitation Item\r\n"
        "(FFFE,E0DD) NA  Sequence Delimitation Item";
    EXPECT_EQ(text, expected);
    // The dump returned to the root.
    EXPECT_TRUE(info.TagExists(kPatientId));
}

TEST_F(DcmXmlInfoCursorTest, TextDumpStopsAtAnElementItCannotDescribe)
{
    // The undescribable element stands in the middle of an item, with one tag after it in the same
    // item and another after the whole sequence.
    TDcmXmlInfo info(Item(Sequence("0x0008", "0x1140", Item(Tag("0x0008", "0x1155", "1.2") + "<junk/>" +
                                                            Tag("0x0008", "0x1150", "after"))) +
                          Tag("0x0010", "0x0020", "never")));
    const std::string text = info.GetText();
    // The failure ends the dump at every level, not just in the item: the later root element is
    // missing as well.
    EXPECT_EQ(text.find("after"), std::string::npos);
    EXPECT_EQ(text.find("never"), std::string::npos);
    EXPECT_NE(text.find("[1.2]"), std::string::npos);
    // The text looked for is 26 characters long. The levels already begun are still closed with
    // their delimiter lines when the dump stops early.
    EXPECT_EQ(text.substr(text.size() - 26), "Sequence Delimitation Item");
}

// ---- Free functions ----

struct TagAttributeCase {
    // Both texts are put on the node exactly as given, blanks and signs included.
    const char* group;
    const char* element;
    bool ok;
    // The zero tag wherever ok is false, since a failed read clears the output.
    TDicomTag tag;
};

class GetDicomTagFromNodeTest : public ::testing::TestWithParam<TagAttributeCase> {};

TEST_P(GetDicomTagFromNodeTest, ReadsTheNumbers)
{
    const TagAttributeCase& c = GetParam();
    tXmlTreeNodePtr node(new CXmlTreeNode("dicom_tag"));
    node->AttributeValueRef("group") = c.group;
    node->AttributeValueRef("element") = c.element;
    // Starts with a tag that no case expects, so a failed read that left the output untouched
    // would be noticed.
    TDicomTag tag(1, 1);
    EXPECT_EQ(GetDicomTagFromNode(node, tag), c.ok) << c.group << " " << c.element;
    EXPECT_EQ(tag, c.tag) << c.group << " " << c.element;
}

// Hexadecimal numbers may start with 0x, 0X, x or $; without a prefix the number is decimal, so
// +32 is 0x0020. Leading blanks and a plus sign are accepted. A trailing blank, a negative number,
// an empty text, a prefix without digits, a stray letter and a value above 65535 are refused.
INSTANTIATE_TEST_SUITE_P(
    Numbers, GetDicomTagFromNodeTest,
    ::testing::Values(TagAttributeCase{"0x0010", "0x0020", true, {0x0010, 0x0020}},
                      TagAttributeCase{"0X7fE0", "0x10", true, {0x7FE0, 0x0010}},
                      TagAttributeCase{"16", "$20", true, {0x0010, 0x0020}},
                      TagAttributeCase{"  x10", "+32", true, {0x0010, 0x0020}},
                      TagAttributeCase{"65535", "0xFFFF", true, {0xFFFF, 0xFFFF}},
                      TagAttributeCase{"0x10000", "0x0010", false, {}},
                      TagAttributeCase{"-1", "0x0010", false, {}},
                      TagAttributeCase{"0x0010", "", false, {}},
                      TagAttributeCase{"0x0010 ", "0x0010", false, {}},
                      TagAttributeCase{"0x", "0x0010", false, {}},
                      TagAttributeCase{"10a", "0x0010", false, {}}));

TEST(DcmXmlFreeFunctionTest, MissingAttributesOrNodeGiveTheZeroTag)
{
    TDicomTag tag(1, 1);
    EXPECT_FALSE(GetDicomTagFromNode(tXmlTreeNodePtr(), tag));
    EXPECT_EQ(tag, TDicomTag());
    tXmlTreeNodePtr node(new CXmlTreeNode("dicom_tag"));
    node->AttributeValueRef("group") = "0x0010";
    // Set again because the call above has already cleared it; otherwise the last check would pass
    // without proving anything.
    tag = TDicomTag(1, 1);
    EXPECT_FALSE(GetDicomTagFromNode(node, tag));
    EXPECT_EQ(tag, TDicomTag());
    EXPECT_FALSE(FindDicomTagNode(tXmlTreeNodePtr(), kPatientId).IsValid());
}

TEST(DcmXmlFreeFunctionTest, FindNodesByKind)
{
    // The tag and the sequence share one number, so only the element name can tell them apart. The
    // sequence comes first to show that the tag search passes over it.
    TDcmXmlInfo info(Item(Sequence("0x0008", "0x1140", "") + Tag("0x0008", "0x1140", "tag")));
    tXmlTreeNodePtr root(new CXmlTreeNode());
    root->ParseXml(info.GetXml());
    tXmlTreeNodePtr tag = FindDicomTagNode(root, kReferencedImages);
    tXmlTreeNodePtr sequence = FindDicomSequenceNode(root, kReferencedImages);
    ASSERT_TRUE(tag.IsValid());
    ASSERT_TRUE(sequence.IsValid());
    EXPECT_EQ(tag->GetValue(), "tag");
    EXPECT_EQ(sequence->GetName(), "dicom_sequence");
    EXPECT_FALSE(FindDicomTagNode(root, kPatientId).IsValid());
}

TEST(DcmXmlFreeFunctionTest, NodeSpecifiersNameAndCreateElements)
{
    // The numbers are written in the upper-case form with four digits that tag lookups accept, and
    // an empty name leaves the name attribute out.
    EXPECT_EQ(DicomTagNodeSpec("PatientID", kPatientId), "dicom_tag group=\"0x0010\" element=\"0x0020\" name=\"PatientID\"");
    EXPECT_EQ(DicomSequenceNodeSpec("", TDicomTag(0x7FE0, 0x00AB)),
              "dicom_sequence group=\"0x7FE0\" element=\"0x00AB\"");
    CXmlTreeNode item("dicom_item");
    item.GetOrAddChild(DicomTagNodeSpec("PatientID", kPatientId));
    // The specifier serves both to search and to create: the first call adds the child, and the
    // second finds it by the same attributes and adds nothing.
    item.GetOrAddChild(DicomTagNodeSpec("PatientID", kPatientId));
    EXPECT_EQ(item.GetChildCount(), 1u);
}

TEST(DcmXmlFreeFunctionTest, WordsAsHexText)
{
    std::vector<std::uint16_t> words;
    // Six digits do not fill whole words of four, so the text is refused and not even the first
    // word is kept.
    EXPECT_FALSE(DcmHexTextToWords("341212", words, 4));
    EXPECT_TRUE(words.empty());
    EXPECT_FALSE(DcmHexTextToWords("34G2", words, 4));
    EXPECT_TRUE(words.empty());
    // With 4 the four digits are read as one number, 0x3412. With 1 they are read as byte pairs
    // with the low byte first, so 3412 gives 0x1234 and abCD gives 0xCDAB.
    ASSERT_TRUE(DcmHexTextToWords("3412", words, 4));
    EXPECT_THAT(words, ElementsAre(0x3412));
    ASSERT_TRUE(DcmHexTextToWords("3412abCD", words, 1));
    EXPECT_THAT(words, ElementsAre(0x1234, 0xCDAB));

    const std::uint16_t word = 0x1234;
    std::string text;
    // The way back follows the same rule: 0x1234 gives 3412 with 1 and 1234 with 4.
    ASSERT_TRUE(DcmWordsToHexText(&word, 1, text, 1));
    EXPECT_EQ(text, "3412");
    ASSERT_TRUE(DcmWordsToHexText(&word, 1, text, 4));
    EXPECT_EQ(text, "1234");
}

TEST(DcmXmlFreeFunctionTest, BytesAndTextsAsHexText)
{
    const std::uint8_t bytes[] = {0x00, 0xAB, 0x7F};
    std::string text;
    ASSERT_TRUE(DcmBytesToHexText(bytes, 3, text));
    EXPECT_EQ(text, "00AB7F");
    std::vector<std::uint8_t> back;
    ASSERT_TRUE(DcmHexTextToBytes("00ab7f", back));
    // Three bytes come back as four: an odd number of bytes is padded with a zero, so the result
    // can be longer than the input.
    EXPECT_THAT(back, ElementsAre(0x00, 0xAB, 0x7F, 0x00));
    // A single digit left over is an error here, and the bytes of the previous call are cleared.
    EXPECT_FALSE(DcmHexTextToBytes("00A", back));
    EXPECT_TRUE(back.empty());

    std::string hex;
    // The escape ends after E9 because the following character is not a hexadecimal digit. The
    // four bytes are 3C, 61, E9 and 3E.
    ASSERT_TRUE(DcmTextToHexText("<a\xE9>", hex));
    EXPECT_EQ(hex, "3C61E93E");
    std::string plain;
    // Unlike DcmHexTextToBytes, this conversion ignores a single digit left over at the end.
    ASSERT_TRUE(DcmHexTextToText(hex + "4", plain));
    EXPECT_EQ(plain, "<a\xE9>");
    // An invalid digit fails the whole text, and the output is emptied rather than left with the
    // part already converted.
    EXPECT_FALSE(DcmHexTextToText("3C6Z3E", plain));
    EXPECT_EQ(plain, "");
}

}  // namespace
