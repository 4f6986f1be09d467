// Merging data sets, their difference and the extraction of named modules.

#include "DcmXmlInfoTest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace dcmxmltest;
using ::testing::ElementsAre;
using ::testing::StartsWith;

namespace {


// The fixtures add nothing to their base; they only give the merge tests and the difference tests
// suite names of their own. Both groups compare results through Listing, which gives one line per
// element at the level that is open: "tag 0010,0020=1234" for a tag, "seq 0008,1140(1)" for a
// sequence with its item count, "item" for an item, followed by "deleted" and "override" where
// those marks are set.
class DcmXmlInfoMergeTest : public DcmXmlInfoWithDictionary {};
class DcmXmlInfoDifferenceTest : public DcmXmlInfoWithDictionary {};

// The three helpers name the flag sets the merge tests use, so that a call reads as its mode. An
// empty set means that empty source values are ignored and no override marks are written.
TDcmXmlInfoFlags NoFlags() { return TDcmXmlInfoFlags(); }
TDcmXmlInfoFlags Overwrite() { return TDcmXmlInfoFlags{xifOverwriteWithEmpty}; }
TDcmXmlInfoFlags MarkOverride() { return TDcmXmlInfoFlags{xifMarkOverride}; }

// ---- Merge ----

TEST(DcmXmlInfoFlagsTest, StartsEmptyAndCollectsFlags)
{
    // The two flags are independent bits: xifMarkOverride alone gives 2 and both together give 3,
    // which leaves 1 for xifOverwriteWithEmpty. The numbers pin the enumerator values, so
    // reordering the enumeration fails here.
    TDcmXmlInfoFlags flags;
    EXPECT_EQ(flags.Bits(), 0);
    flags << xifMarkOverride;
    EXPECT_TRUE(flags.Contains(xifMarkOverride));
    EXPECT_FALSE(flags.Contains(xifOverwriteWithEmpty));
    EXPECT_EQ(flags.Bits(), 2);
    EXPECT_EQ((TDcmXmlInfoFlags{xifOverwriteWithEmpty, xifMarkOverride}).Bits(), 3);
}

// Both overloads, the raw pointer and the smart pointer, must report false for a null source and
// leave the XML text identical, even with the overwrite flag set.
TEST_F(DcmXmlInfoMergeTest, WithoutASourceNothingChanges)
{
    TDcmXmlInfo info(Item(Tag("0x0010", "0x0020", "1")));
    const std::string before = info.GetXml();
    EXPECT_FALSE(info.Merge(nullptr, Overwrite()));
    EXPECT_FALSE(info.Merge(CSafePtr<TDcmXmlInfo>(), Overwrite()));
    EXPECT_EQ(info.GetXml(), before);
}

// One row of the flag table: the merge flags, and the single Listing line that the target must
// show afterwards.
struct EmptyValueCase {
    TDcmXmlInfoFlags flags;
    const char* expected;
};

// This fixture derives directly from TestWithParam and so, unlike the other parameterized fixtures
// here, does not load the default dictionary itself.
class DcmXmlInfoMergeEmptyTest : public ::testing::TestWithParam<EmptyValueCase> {};

TEST_P(DcmXmlInfoMergeEmptyTest, EmptySourceValuesReplaceOnlyWithOverwrite)
{
    // The target holds a value and the source has the same tag with an empty one, so the flags
    // alone decide the outcome. Merge returns true in each case, also when it changes nothing.
    TDcmXmlInfo info(Item(Tag("0x0010", "0x0010", "Doe^John")));
    TDcmXmlInfo source(Item(Tag("0x0010", "0x0010", "")));
    ASSERT_TRUE(info.Merge(&source, GetParam().flags));
    EXPECT_THAT(Listing(info), ElementsAre(GetParam().expected));
}

// Only xifOverwriteWithEmpty lets the empty value through. MarkOverride on its own leaves
// "Doe^John" without an override mark, because the mark goes to elements the merge has written and
// not to those it has merely looked at.
INSTANTIATE_TEST_SUITE_P(Flags, DcmXmlInfoMergeEmptyTest,
                         ::testing::Values(EmptyValueCase{NoFlags(), "tag 0010,0010=Doe^John"},
                                           EmptyValueCase{Overwrite(), "tag 0010,0010="},
                                           EmptyValueCase{MarkOverride(), "tag 0010,0010=Doe^John"},
                                           EmptyValueCase{TDcmXmlInfoFlags{xifOverwriteWithEmpty, xifMarkOverride},
                                                          "tag 0010,0010= override"}));

// A source element with a deletion status is an instruction rather than data. Without flags the
// matching target element disappears; with xifMarkOverride it stays as an emptied element that
// carries both marks.
TEST_F(DcmXmlInfoMergeTest, DeletionsRemoveOrMarkTheElement)
{
    const std::string target = Item(Tag("0x0010", "0x0020", "1234") + Tag("0x0010", "0x0010", "Doe") +
                                    Sequence("0x0008", "0x1140", Item(Tag("0x0008", "0x1155", "1"))));
    // The status is compared ignoring case, as "Deleted" on the sequence shows. The third
    // deletion, 0010,0030, names an element the target lacks, and it must not add anything in
    // either mode.
    TDcmXmlInfo source(Item(Tag("0x0010", "0x0020", "", " status=\"deleted\"") +
                            Sequence("0x0008", "0x1140", "", " status=\"Deleted\"") +
                            Tag("0x0010", "0x0030", "", " status=\"deleted\"")));

    TDcmXmlInfo removed(target);
    ASSERT_TRUE(removed.Merge(&source, NoFlags()));
    EXPECT_THAT(Listing(removed), ElementsAre("tag 0010,0010=Doe"));

    // A second object is built from the same text because the first merge has already removed the
    // elements. The marked sequence also loses its item, going from one to zero, while the
    // untouched 0010,0010 gets no mark.
    TDcmXmlInfo marked(target);
    ASSERT_TRUE(marked.Merge(&source, MarkOverride()));
    EXPECT_THAT(Listing(marked), ElementsAre("tag 0010,0020= deleted override", "tag 0010,0010=Doe",
                                             "seq 0008,1140(0) deleted override"));
}

// Missing elements go to the end of the target in source order and are not sorted by tag:
// 0010,0010 ends up behind 0010,0020, and 0008,1140 behind both. Only the new elements carry the
// override mark.
TEST_F(DcmXmlInfoMergeTest, MissingElementsAreAppendedAsCopies)
{
    TDcmXmlInfo info(Item(Tag("0x0010", "0x0020", "1234")));
    TDcmXmlInfo source(Item(Tag("0x0010", "0x0010", "Doe", " name=\"Own\" vr=\"PN\" extra=\"kept\"") +
                            Sequence("0x0008", "0x1140", Item(Tag("0x0008", "0x1155", "1")))));
    ASSERT_TRUE(info.Merge(&source, MarkOverride()));
    EXPECT_THAT(Listing(info),
                ElementsAre("tag 0010,0020=1234", "tag 0010,0010=Doe override", "seq 0008,1140(1) override"));
    tXmlTreeNodePtr added;
    // Index 1 is the first appended element. Its attributes must arrive as the source has them,
    // including "extra", so the node is copied whole and not rebuilt from tag, value and vr.
    ASSERT_TRUE(info.GetElementNode(1, added));
    EXPECT_EQ(added->AttributeValue("name"), "Own");
    EXPECT_EQ(added->AttributeValue("vr"), "PN");
    EXPECT_EQ(added->AttributeValue("extra"), "kept");
    // The source stays as it was.
    EXPECT_EQ(source.GetXml().find("override"), std::string::npos);
}

// For a tag present on both sides only the value travels. The target keeps its own name and vr,
// and its deletion status goes away, since an element with a new value can no longer count as
// deleted.
TEST_F(DcmXmlInfoMergeTest, PresentTagsTakeTheValueAndLoseTheirDeletionMark)
{
    TDcmXmlInfo info(Item(Tag("0x0010", "0x0020", "", " name=\"Mine\" vr=\"LO\" status=\"deleted\"")));
    TDcmXmlInfo source(Item(Tag("0x0010", "0x0020", "1234", " name=\"Theirs\" vr=\"SH\"")));
    ASSERT_TRUE(info.Merge(&source, NoFlags()));
    EXPECT_THAT(Listing(info), ElementsAre("tag 0010,0020=1234"));
    tXmlTreeNodePtr node;
    ASSERT_TRUE(info.GetElementNode(0, node));
    EXPECT_EQ(node->AttributeValue("name"), "Mine");
    EXPECT_EQ(node->AttributeValue("vr"), "LO");
}

// A sequence is not merged item by item. The two old items give way to the single source item, and
// the old 0008,1150 does not survive inside it.
TEST_F(DcmXmlInfoMergeTest, PresentSequencesAreReplacedWhole)
{
    TDcmXmlInfo info(Item(Sequence("0x0008", "0x1140",
                                   Item(Tag("0x0008", "0x1155", "old 1") + Tag("0x0008", "0x1150", "class")) +
                                       Item(Tag("0x0008", "0x1155", "old 2")))));
    TDcmXmlInfo source(Item(Sequence("0x0008", "0x1140", Item(Tag("0x0008", "0x1155", "new")), " name=\"S\"")));
    ASSERT_TRUE(info.Merge(&source, NoFlags()));
    // Listing shows the level that is open, so the test first opens the sequence to see its items
    // and then opens the item to see the item's tags.
    ASSERT_TRUE(info.OpenSequence(false, kReferencedImages));
    EXPECT_THAT(Listing(info), ElementsAre("item"));
    ASSERT_TRUE(info.OpenNextItem(false));
    EXPECT_THAT(Listing(info), ElementsAre("tag 0008,1155=new"));
    // Closing everything returns to the root, so that index 0 below means the sequence itself and
    // not an element inside the open item.
    info.CloseAll();
    tXmlTreeNodePtr node;
    ASSERT_TRUE(info.GetElementNode(0, node));
    // The target sequence had no name attribute, so "S" can only have come from the source
    // sequence.
    EXPECT_EQ(node->AttributeValue("name"), "S");
}

// A sequence without items is treated like an empty tag value. Without xifOverwriteWithEmpty the
// target keeps its item and, although MarkOverride is set, gets no mark; with the flag the
// sequence remains but holds zero items.
TEST_F(DcmXmlInfoMergeTest, ASourceSequenceWithoutItemsEmptiesOnlyWithOverwrite)
{
    const std::string target = Item(Sequence("0x0008", "0x1140", Item(Tag("0x0008", "0x1155", "1"))));
    TDcmXmlInfo source(Item(Sequence("0x0008", "0x1140", "")));
    TDcmXmlInfo kept(target);
    ASSERT_TRUE(kept.Merge(&source, MarkOverride()));
    EXPECT_THAT(Listing(kept), ElementsAre("seq 0008,1140(1)"));
    TDcmXmlInfo emptied(target);
    ASSERT_TRUE(emptied.Merge(&source, Overwrite()));
    EXPECT_THAT(Listing(emptied), ElementsAre("seq 0008,1140(0)"));
}

// The high byte of a private element number is the block its creator reserved in that data set, so
// the number cannot be copied as it stands. Merge looks up the creator in the target and
// renumbers: the source's 1010 in block 0x10 becomes 1110 when the creator sits in block 0x11.
TEST_F(DcmXmlInfoMergeTest, PrivateElementsGoToTheBlockOfTheirCreator)
{
    TDcmXmlInfo source(Item(Tag("0x0029", "0x0010", "CREATOR C") + Tag("0x0029", "0x1010", "value") +
                            Tag("0x0029", "0x1011", "")));
    // Here the creator exists in block 0x11, spelled in lower case. Creators match ignoring case
    // and the target's spelling stays. The element of OTHER at 0029,1010 has the same number as
    // the source element but must not be touched.
    TDcmXmlInfo holding(Item(Tag("0x0029", "0x0010", "OTHER") + Tag("0x0029", "0x1010", "other's") +
                             Tag("0x0029", "0x0011", "creator c")));
    ASSERT_TRUE(holding.Merge(&source, NoFlags()));
    // The empty source value still creates 0029,1111 without the overwrite flag, because there is
    // no present value that it could replace.
    EXPECT_THAT(Listing(holding), ElementsAre("tag 0029,0010=OTHER", "tag 0029,1010=other's",
                                              "tag 0029,0011=creator c", "tag 0029,1110=value", "tag 0029,1111="));

    // This target lacks the creator, and blocks 0x10 and 0x12 are taken. The first free block,
    // 0x11, is reserved by a new creator element that is appended before its first element. The
    // creator element gets no override mark; the value elements do.
    TDcmXmlInfo lacking(Item(Tag("0x0029", "0x0010", "OTHER") + Tag("0x0029", "0x0012", "THIRD")));
    ASSERT_TRUE(lacking.Merge(&source, MarkOverride()));
    EXPECT_THAT(Listing(lacking), ElementsAre("tag 0029,0010=OTHER", "tag 0029,0012=THIRD", "tag 0029,0011=CREATOR C",
                                              "tag 0029,1110=value override", "tag 0029,1111= override"));
    // The creator element that Merge makes itself must carry the vr LO, which is the vr DICOM
    // prescribes for private creators.
    EXPECT_EQ(lacking.GetTagVR(TDicomTag(0x0029, 0x0011)), "LO");
}

// When the empty private value is ignored, the present element keeps its value and its deletion
// mark too. The second merge, with overwrite, counts as a write: it empties the value and clears
// the mark.
TEST_F(DcmXmlInfoMergeTest, EmptyPrivateValuesLeavePresentElementsAlone)
{
    TDcmXmlInfo source(Item(Tag("0x0029", "0x0010", "C") + Tag("0x0029", "0x1010", "")));
    TDcmXmlInfo info(Item(Tag("0x0029", "0x0010", "C") + Tag("0x0029", "0x1010", "kept", " status=\"deleted\"")));
    ASSERT_TRUE(info.Merge(&source, NoFlags()));
    EXPECT_THAT(Listing(info), ElementsAre("tag 0029,0010=C", "tag 0029,1010=kept deleted"));
    ASSERT_TRUE(info.Merge(&source, Overwrite()));
    EXPECT_THAT(Listing(info), ElementsAre("tag 0029,0010=C", "tag 0029,1010="));
}

// Private sequences are renumbered like private tags, here from 1020 to 1120 because C owns block
// 0x11 in the target. The source's single item replaces both old ones.
TEST_F(DcmXmlInfoMergeTest, PrivateSequencesTakeTheSourceItems)
{
    TDcmXmlInfo source(Item(Tag("0x0029", "0x0010", "C") +
                            Sequence("0x0029", "0x1020", Item(Tag("0x0008", "0x1155", "new")))));
    TDcmXmlInfo info(Item(Tag("0x0029", "0x0010", "X") + Tag("0x0029", "0x0011", "C") +
                          Sequence("0x0029", "0x1120",
                                   Item(Tag("0x0008", "0x1155", "old 1")) + Item(Tag("0x0008", "0x1155", "old 2")),
                                   " name=\"Kept\"")));
    ASSERT_TRUE(info.Merge(&source, NoFlags()));
    EXPECT_THAT(Listing(info), ElementsAre("tag 0029,0010=X", "tag 0029,0011=C", "seq 0029,1120(1)"));
    ASSERT_TRUE(info.OpenSequence(false, TDicomTag(0x0029, 0x1120)));
    ASSERT_TRUE(info.OpenNextItem(false));
    EXPECT_EQ(info.GetTagValue(kReferencedSopInstance), "new");
    info.CloseAll();
    // The sequence is at index 2, behind the two creator elements. Its name attribute must survive
    // the exchange of its items.
    tXmlTreeNodePtr node;
    ASSERT_TRUE(info.GetElementNode(2, node));
    EXPECT_EQ(node->AttributeValue("name"), "Kept");

    // A new private sequence is created even without items.
    TDcmXmlInfo emptySource(Item(Tag("0x0029", "0x0010", "D") + Sequence("0x0029", "0x1030", "")));
    // Creator D is unknown to the target, whose blocks 0x10 and 0x11 are in use, so D receives
    // 0x12 and the sequence 1030 becomes 1230. No overwrite flag is needed, as nothing present is
    // being emptied.
    ASSERT_TRUE(info.Merge(&emptySource, NoFlags()));
    EXPECT_THAT(Listing(info),
                ElementsAre("tag 0029,0010=X", "tag 0029,0011=C", "seq 0029,1120(1)", "tag 0029,0012=D", "seq 0029,1230(0)"));
}

TEST_F(DcmXmlInfoMergeTest, DeletedPrivateElementsAreFoundThroughTheirCreator)
{
    // The source's creator C owns block 0x10 there and block 0x11 here; its
    // deletion must not hit the element of OTHER that sits at (0029,1010).
    TDcmXmlInfo source(Item(Tag("0x0029", "0x0010", "C") + Tag("0x0029", "0x1010", "", " status=\"deleted\"")));
    TDcmXmlInfo info(Item(Tag("0x0029", "0x0010", "OTHER") + Tag("0x0029", "0x1010", "other's") +
                          Tag("0x0029", "0x0011", "C") + Tag("0x0029", "0x1110", "mine")));
    ASSERT_TRUE(info.Merge(&source, NoFlags()));
    // Only 0029,1110 is gone. The creator element of C stays, although no element in its block is
    // left.
    EXPECT_THAT(Listing(info), ElementsAre("tag 0029,0010=OTHER", "tag 0029,1010=other's", "tag 0029,0011=C"));
}

// Creator elements are handled as block reservations and not as data. The target gets one only
// when an element of that creator needs it, so a source holding nothing but a creator leaves the
// target empty.
TEST_F(DcmXmlInfoMergeTest, PrivateCreatorElementsOfTheSourceAreNotCopied)
{
    TDcmXmlInfo source(Item(Tag("0x0029", "0x0010", "ONLY CREATOR")));
    TDcmXmlInfo info;
    ASSERT_TRUE(info.Merge(&source, Overwrite()));
    EXPECT_EQ(info.GetElementCount(), 0);
}

// Merge works on the root level of both data sets whatever is open when it is called. The target
// stands in a sequence and the source in an item, yet the patient ID is merged and afterwards
// readable from both without a CloseAll.
TEST_F(DcmXmlInfoMergeTest, BothDataSetsStandAtTheirRootAfterwards)
{
    TDcmXmlInfo info(Item(Sequence("0x0008", "0x1140", Item(""))));
    TDcmXmlInfo source(Item(Tag("0x0010", "0x0020", "1") + Sequence("0x0008", "0x1140", Item(""))));
    ASSERT_TRUE(info.OpenSequence(false, kReferencedImages));
    ASSERT_TRUE(source.OpenSequence(false, kReferencedImages));
    ASSERT_TRUE(source.OpenNextItem(false));
    ASSERT_TRUE(info.Merge(&source, NoFlags()));
    EXPECT_EQ(info.GetTagValue(kPatientId), "1");
    EXPECT_EQ(source.GetTagValue(kPatientId), "1");
}

// With source and target being the same object, clearing the target's items before reading the
// source's would lose them. The data covers a tag, a private block, and a sequence that also has
// an empty item; the text must come out unchanged.
TEST_F(DcmXmlInfoMergeTest, MergingADataSetIntoItselfKeepsItsContent)
{
    TDcmXmlInfo info(Item(Tag("0x0010", "0x0020", "1") + Tag("0x0029", "0x0010", "C") +
                          Sequence("0x0029", "0x1020", Item(Tag("0x0008", "0x1155", "a")) + Item(""))));
    const std::string before = info.GetXml();
    ASSERT_TRUE(info.Merge(&info, Overwrite()));
    EXPECT_EQ(info.GetXml(), before);
}

// The target holds the even element numbers up to 800 and the source the multiples of 3 up to
// 1200. Group 0x0044 is even, so none of these tags is private and no creators come into play.
TEST_F(DcmXmlInfoMergeTest, ManyElementsMergeInSourceOrder)
{
    TDcmXmlInfo info;
    TDcmXmlInfo source;
    for (int element = 1; element <= 400; ++element) {
        info.SetTagValue("old", TDicomTag(0x0044, static_cast<std::uint16_t>(element * 2)));
        source.SetTagValue("new", TDicomTag(0x0044, static_cast<std::uint16_t>(element * 3)));
    }
    ASSERT_TRUE(info.Merge(&source, NoFlags()));
    // The shared elements are the multiples of 6 up to 800, the last being 6 * 133 = 798. They are
    // updated in place and not added again, which leaves 400 + 400 - 133 = 667 elements.
    EXPECT_EQ(info.GetElementCount(), 400 + 400 - 133);
    // Element 6 exists on both sides and takes the source value; element 4 exists only in the
    // target and keeps its own.
    EXPECT_EQ(info.GetTagValue(TDicomTag(0x0044, 6)), "new");
    EXPECT_EQ(info.GetTagValue(TDicomTag(0x0044, 4)), "old");
    TDcmElementInfo last;
    ASSERT_TRUE(info.GetElementInfo(info.GetElementCount() - 1, last));
    // Source element 1200 lies beyond the target's 800 and comes last in the source, so it must be
    // the last one appended.
    EXPECT_EQ(last.Tag, TDicomTag(0x0044, 1200));
}

// ---- Difference ----

const std::string kOldDataSet =
    Item(Tag("0x0010", "0x0020", "1234", " vr=\"LO\"") + Tag("0x0010", "0x0010", "Doe^John", " vr=\"PN\"") +
         Sequence("0x0008", "0x1140", Item(Tag("0x0008", "0x1155", "1")) + Item(Tag("0x0008", "0x1155", "2"))) +
         Tag("0x0029", "0x0010", "C") + Tag("0x0029", "0x1001", "private", " vr=\"SH\""));

// GetDifferenceXml is called on the newer data set and takes the older one. Without a difference
// it gives an empty item, which also means that the private creator is not listed when none of its
// elements changed.
TEST_F(DcmXmlInfoDifferenceTest, EqualDataSetsHaveNoDifference)
{
    TDcmXmlInfo newer(kOldDataSet);
    TDcmXmlInfo older(kOldDataSet);
    EXPECT_EQ(newer.GetDifferenceXml(&older), EmptyItemXml());
}

// The difference carries the new value together with the newer data set's vr, here SH in place of
// LO. Everything unchanged is left out.
TEST_F(DcmXmlInfoDifferenceTest, AChangedValueGivesOnlyThatTag)
{
    TDcmXmlInfo older(kOldDataSet);
    TDcmXmlInfo newer(kOldDataSet);
    ASSERT_TRUE(newer.SetTagValue("5678", kPatientId));
    ASSERT_TRUE(newer.SetTagVR("SH", kPatientId));
    TDcmXmlInfo difference(newer.GetDifferenceXml(&older));
    EXPECT_THAT(Listing(difference), ElementsAre("tag 0010,0020=5678"));
    EXPECT_EQ(difference.GetTagVR(kPatientId), "SH");
}

// An element that only the older data set has is written as an empty element with a deletion mark,
// which is the form Merge understands. A deleted sequence is listed without its items.
TEST_F(DcmXmlInfoDifferenceTest, RemovedElementsBecomeDeletionMarks)
{
    TDcmXmlInfo older(kOldDataSet);
    TDcmXmlInfo newer(kOldDataSet);
    ASSERT_TRUE(newer.DeleteTag(kPatientsName));
    ASSERT_TRUE(newer.DeleteTag(kReferencedImages));
    ASSERT_TRUE(newer.DeleteTag(TDicomTag(0x0029, 0x1001)));
    TDcmXmlInfo difference(newer.GetDifferenceXml(&older));
    // The creator of a deleted private element must be in the difference as well. Without
    // 0029,0010=C, Merge could not tell whose element 0029,1001 means.
    EXPECT_THAT(Listing(difference), ElementsAre("tag 0010,0010= deleted", "seq 0008,1140(0) deleted",
                                                 "tag 0029,0010=C", "tag 0029,1001= deleted"));
}

// The additions cover a plain tag, a sequence and private tags of a known and a new creator.
TEST_F(DcmXmlInfoDifferenceTest, AddedElementsAreCopiedWithTheirVr)
{
    TDcmXmlInfo older(kOldDataSet);
    TDcmXmlInfo newer(kOldDataSet);
    ASSERT_TRUE(newer.SetTagValue("F", TDicomTag(0x0010, 0x0040)));
    ASSERT_TRUE(newer.SetTagVR("CS", TDicomTag(0x0010, 0x0040)));
    ASSERT_TRUE(newer.OpenSequence(true, TDicomTag(0x0040, 0x0275)));
    ASSERT_TRUE(newer.AddItem());
    // The sequence has to be closed first, or the private tags below would not be written at the
    // root.
    newer.CloseAll();
    ASSERT_TRUE(newer.SetPrivateTagValue("more", TDicomPrivateTag(0x0029, 0x02, "C")));
    ASSERT_TRUE(newer.SetPrivateTagValue("other", TDicomPrivateTag(0x0029, 0x01, "D")));
    TDcmXmlInfo difference(newer.GetDifferenceXml(&older));
    // C is listed although the older data set has it too, because the new 1002 needs its creator.
    // D takes block 0x11, so its element 0x01 appears as 1101. The unchanged 0029,1001 is absent.
    EXPECT_THAT(Listing(difference), ElementsAre("tag 0010,0040=F", "seq 0040,0275(1)", "tag 0029,0010=C",
                                                 "tag 0029,1002=more", "tag 0029,0011=D", "tag 0029,1101=other"));
    EXPECT_EQ(difference.GetTagVR(TDicomTag(0x0010, 0x0040)), "CS");
}

TEST_F(DcmXmlInfoDifferenceTest, PrivateElementsAreComparedThroughTheirCreators)
{
    // The same creator in another block is the same element.
    TDcmXmlInfo older(kOldDataSet);
    // Three things here must not count as a difference: the missing vr attributes, the lower-case
    // creator in block 0x11 instead of 0x10, and the additional creator X, which has no elements.
    TDcmXmlInfo newer(Item(Tag("0x0010", "0x0020", "1234") + Tag("0x0010", "0x0010", "Doe^John") +
                           Sequence("0x0008", "0x1140",
                                    Item(Tag("0x0008", "0x1155", "1")) + Item(Tag("0x0008", "0x1155", "2"))) +
                           Tag("0x0029", "0x0010", "X") + Tag("0x0029", "0x0011", "c") +
                           Tag("0x0029", "0x1101", "private")));
    EXPECT_EQ(newer.GetDifferenceXml(&older), EmptyItemXml());
    ASSERT_TRUE(newer.SetPrivateTagValue("changed", TDicomPrivateTag(0x0029, 0x01, "C")));
    TDcmXmlInfo difference(newer.GetDifferenceXml(&older));
    // The difference hands out blocks of its own. The newer data set has the creator in block
    // 0x11, but in the difference it is the first one needed and gets 0x10, so the element is
    // listed as 1001.
    EXPECT_THAT(Listing(difference), ElementsAre("tag 0029,0010=C", "tag 0029,1001=changed"));
}

// One comparison against a fixed old sequence: a label for failure messages, the items of the new
// sequence, and whether the two must count as different.
struct SequenceCase {
    const char* what;
    std::string newItems;
    bool differs;
};

class DcmXmlInfoSequenceDifferenceTest : public ::testing::TestWithParam<SequenceCase>
{
protected:
    // Google Test runs this once before the first case of the suite, so the dictionary is loaded
    // before any data set is built.
    static void SetUpTestSuite() { EnsureDefaultDcmDictionaryLoaded(); }
};

TEST_P(DcmXmlInfoSequenceDifferenceTest, SequencesDifferUnlessTheirItemsMatchInOrder)
{
    // The old sequence has two items, the second with a nested sequence, so that the cases can
    // vary the item order, the item count, the element count and a nested value.
    const std::string oldItems = Item(Tag("0x0008", "0x1150", "A") + Tag("0x0008", "0x1155", "1")) +
                                 Item(Tag("0x0008", "0x1155", "2") +
                                      Sequence("0x0040", "0x0275", Item(Tag("0x0040", "0x0009", "S"))));
    TDcmXmlInfo older(Item(Sequence("0x0008", "0x1140", oldItems)));
    TDcmXmlInfo newer(Item(Sequence("0x0008", "0x1140", GetParam().newItems)));
    TDcmXmlInfo difference(newer.GetDifferenceXml(&older));
    if (GetParam().differs) {
        // A sequence that differs is given whole, with all its new items. As it is the only
        // element, the difference then equals the newer data set. That one is parsed and written
        // once more, so both sides of the comparison have gone through the same steps.
        EXPECT_EQ(difference.GetXml(), TDcmXmlInfo(newer.GetXml()).GetXml()) << GetParam().what;
    } else {
        EXPECT_EQ(difference.GetElementCount(), 0) << GetParam().what;
    }
}

// The first case shows what is ignored: the order of elements within an item, name and vr, and a
// status on a nested tag. The order of the items does count, so swapping two otherwise equal items
// is a difference.
INSTANTIATE_TEST_SUITE_P(
    Items, DcmXmlInfoSequenceDifferenceTest,
    ::testing::Values(
        SequenceCase{"same, names and vr differ",
                     Item(Tag("0x0008", "0x1155", "1", " name=\"n\" vr=\"UI\"") + Tag("0x0008", "0x1150", "A")) +
                         Item(Tag("0x0008", "0x1155", "2") +
                              Sequence("0x0040", "0x0275", Item(Tag("0x0040", "0x0009", "S", " status=\"deleted\"")))),
                     false},
        SequenceCase{"items swapped",
                     Item(Tag("0x0008", "0x1155", "2") +
                          Sequence("0x0040", "0x0275", Item(Tag("0x0040", "0x0009", "S")))) +
                         Item(Tag("0x0008", "0x1150", "A") + Tag("0x0008", "0x1155", "1")),
                     true},
        SequenceCase{"one item less", Item(Tag("0x0008", "0x1150", "A") + Tag("0x0008", "0x1155", "1")), true},
        SequenceCase{"one element more",
                     Item(Tag("0x0008", "0x1150", "A") + Tag("0x0008", "0x1155", "1") + Tag("0x0010", "0x0020", "x")) +
                         Item(Tag("0x0008", "0x1155", "2") +
                              Sequence("0x0040", "0x0275", Item(Tag("0x0040", "0x0009", "S")))),
                     true},
        SequenceCase{"nested value differs",
                     Item(Tag("0x0008", "0x1150", "A") + Tag("0x0008", "0x1155", "1")) +
                         Item(Tag("0x0008", "0x1155", "2") +
                              Sequence("0x0040", "0x0275", Item(Tag("0x0040", "0x0009", "T")))),
                     true}));

// A null older data set makes the difference the complete newer one. The sequence is left open on
// purpose of the last check: the patient ID is found only if the call has returned the data set to
// its root.
TEST_F(DcmXmlInfoDifferenceTest, WithoutAnOldDataSetEverythingIsNew)
{
    TDcmXmlInfo newer(kOldDataSet);
    ASSERT_TRUE(newer.OpenSequence(false, kReferencedImages));
    EXPECT_EQ(newer.GetDifferenceXml(nullptr), newer.GetXml());
    EXPECT_TRUE(newer.TagExists(kPatientId));
}

// This ties the two halves together: older plus difference must equal newer. The edits cover an
// emptied value, a deletion, an addition, a changed sequence and a changed private value.
TEST_F(DcmXmlInfoDifferenceTest, MergingTheDifferenceIntoTheOldGivesTheNew)
{
    TDcmXmlInfo older(kOldDataSet);
    TDcmXmlInfo newer(kOldDataSet);
    ASSERT_TRUE(newer.SetTagValue("", kPatientsName));
    ASSERT_TRUE(newer.DeleteTag(kPatientId));
    ASSERT_TRUE(newer.SetTagValue("20240101", TDicomTag(0x0010, 0x0030)));
    ASSERT_TRUE(newer.OpenSequence(false, kReferencedImages));
    ASSERT_TRUE(newer.DeleteItem(true));
    newer.CloseAll();
    ASSERT_TRUE(newer.SetPrivateTagValue("changed", TDicomPrivateTag(0x0029, 0x01, "C")));

    TDcmXmlInfo difference(newer.GetDifferenceXml(&older));
    // The overwrite flag is required. The emptied patient name is an empty value in the
    // difference, and without the flag the older data set would keep "Doe^John". MarkOverride is
    // left out so that the deleted patient ID is really removed.
    ASSERT_TRUE(older.Merge(&difference, Overwrite()));
    // Both directions are checked, since each call describes the change from its argument to its
    // own object.
    EXPECT_EQ(newer.GetDifferenceXml(&older), EmptyItemXml());
    EXPECT_EQ(older.GetDifferenceXml(&newer), EmptyItemXml());
}

// ---- Module extraction with the built-in dictionary ----

class DcmXmlInfoModulesTest : public DcmXmlInfoWithDictionary {};

// Gives one line per direct child in the form "dicom_tag 0x0010,0x0020 PatientID=". Group and
// element appear exactly as the attributes spell them, which the spelling tests rely on. A missing
// name leaves nothing before the equals sign, and the items of a sequence are not shown.
std::vector<std::string> ChildSummary(const tXmlTreeNodePtr& node)
{
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < node->GetChildCount(); ++i) {
        const tXmlTreeNodePtr child = node->GetChildAt(i);
        lines.push_back(child->GetName() + " " + child->AttributeValue("group") + "," +
                        child->AttributeValue("element") + " " + child->AttributeValue("name") + "=" +
                        child->GetValue());
    }
    return lines;
}

TEST_F(DcmXmlInfoModulesTest, AddMissingLaysTheModuleOutInItsOrder)
{
    // 0008,0060 is not part of the module and must be dropped. The other two are in the reverse of
    // the module's order, so the result shows whether the layout follows the module or the source.
    TDcmXmlInfo info(Item(Tag("0x0008", "0x0060", "IO") + Tag("0x0010", "0x1002", "others", " name=\"Mine\"") +
                          Tag("0x0010", "0x0010", "Doe^John")));
    tXmlTreeNodePtr node;
    ASSERT_TRUE(info.GetModulesNode(node, "Patient Module", true));
    ASSERT_TRUE(node.IsValid());
    EXPECT_EQ(node->GetName(), "dicom_item");
    // The module's tags in their order; a tag the source lacks gets an empty
    // element when the dictionary knows it, and nothing otherwise.
    const std::uint16_t moduleTags[][2] = {
        {0x0010, 0x0010}, {0x0010, 0x0020}, {0x0010, 0x0021}, {0x0010, 0x0030}, {0x0010, 0x0040}, {0x0008, 0x1120},
        {0x0010, 0x0032}, {0x0010, 0x1000}, {0x0010, 0x1002}, {0x0010, 0x1001}, {0x0010, 0x2160}, {0x0010, 0x4000},
        {0x0010, 0x2201}, {0x0010, 0x2202}, {0x0010, 0x2292}, {0x0010, 0x2293}, {0x0010, 0x2294}, {0x0010, 0x2297},
        {0x0010, 0x2298}, {0x0010, 0x2299}, {0x0012, 0x0062}, {0x0012, 0x0063}, {0x0012, 0x0064}};
    std::vector<std::string> expected;
    for (const auto& pair : moduleTags) {
        const TDicomTag tag(pair[0], pair[1]);
        // DicomTagToStr gives the group in its first four characters and the element from the
        // sixth on. For 0010,0020 this builds "0x0010,0x0020".
        const std::string numbers = "0x" + DicomTagToStr(tag).substr(0, 4) + ",0x" + DicomTagToStr(tag).substr(5);
        // The two tags the source has come first, because they keep their own attributes: the
        // patient's name stays without a name attribute and 0010,1002 keeps "Mine". Only tags that
        // are missing take their name, and the choice between tag and sequence, from the
        // dictionary.
        if (tag == kPatientsName) {
            expected.push_back("dicom_tag " + numbers + " =Doe^John");
        } else if (tag == TDicomTag(0x0010, 0x1002)) {
            expected.push_back("dicom_tag " + numbers + " Mine=others");
        } else if (const TDicomDictionaryObject* pEntry = GetDefaultDcmDictionary().FindEntry(tag)) {
            expected.push_back(std::string(pEntry->vr == vrSQ ? "dicom_sequence " : "dicom_tag ") + numbers + " " +
                               pEntry->xmlName + "=");
        }
    }
    EXPECT_EQ(ChildSummary(node), expected);
    // The expected list is itself computed from the dictionary, so a nearly empty dictionary would
    // satisfy the comparison with a short list. The minimum rules that out and keeps the indexes
    // below within range.
    ASSERT_GE(expected.size(), 15u);
    EXPECT_EQ(expected[1], "dicom_tag 0x0010,0x0020 PatientID=");
    EXPECT_THAT(expected[5], StartsWith("dicom_sequence 0x0008,0x1120 Referenced"));
    // The text form is the same node.
    EXPECT_EQ(info.GetModulesXml("Patient Module", true), node->GetXml());
}

TEST_F(DcmXmlInfoModulesTest, WithoutAddMissingTheSourceOrderStays)
{
    TDcmXmlInfo info(Item(Tag("0x0010", "0x1002", "others") + Tag("0x0008", "0x0060", "IO") +
                          Tag("0x0010", "0x0010", "Doe^John") + Sequence("0x0008", "0x1120", Item(""))));
    // An open sequence must not narrow the extraction; the elements are still taken from the root.
    ASSERT_TRUE(info.OpenSequence(false, TDicomTag(0x0008, 0x1120)));
    TDcmXmlInfo modules(info.GetModulesXml("patient module", false));
    // Without the third argument the module acts as a filter only: 0008,0060 drops out, nothing is
    // added and the source order remains. The module name is given in lower case and still
    // matches.
    EXPECT_THAT(Listing(modules), ElementsAre("tag 0010,1002=others", "tag 0010,0010=Doe^John", "seq 0008,1120(1)"));
}

// Module names are separated by a backslash, written twice in the literal. A blank before a name
// and one at the very end of the list do not prevent a match here.
TEST_F(DcmXmlInfoModulesTest, SeveralModulesFollowTheOrderOfTheirNames)
{
    TDcmXmlInfo info(Item(Tag("0x0010", "0x0010", "Doe^John") + Tag("0x0008", "0x1125", "x")));
    tXmlTreeNodePtr node;
    ASSERT_TRUE(info.GetModulesNode(node, " Patient Relationship Module\\ Patient Identification Module ", true));
    const std::vector<std::string> lines = ChildSummary(node);
    // 3 items of the first module (0008,1125 found), then 8 of the second.
    ASSERT_EQ(lines.size(), 11u);
    // Index 1 is the second entry of the first module and index 3 the first entry of the second
    // one, so the blocks follow the order of the names. Elements from the source have no name
    // because the source gave them none.
    EXPECT_EQ(lines[1], "dicom_tag 0x0008,0x1125 =x");
    EXPECT_EQ(lines[3], "dicom_tag 0x0010,0x0010 =Doe^John");
}

// A list of module names as a caller would pass it, and whether at least one of them is expected
// to be known.
struct ModuleNameCase {
    const char* names;
    bool found;
};

class DcmXmlInfoModuleNameTest : public ::testing::TestWithParam<ModuleNameCase>
{
protected:
    static void SetUpTestSuite() { EnsureDefaultDcmDictionaryLoaded(); }
};

// The return value tells whether a module was found, but the node is set in either case. A caller
// gets a valid, empty dicom_item for unknown names and need not test for null.
TEST_P(DcmXmlInfoModuleNameTest, NamesAreMatchedIgnoringCaseButNotBlanks)
{
    TDcmXmlInfo info(Item(Tag("0x0010", "0x0010", "Doe^John")));
    tXmlTreeNodePtr node;
    EXPECT_EQ(info.GetModulesNode(node, GetParam().names, false), GetParam().found) << GetParam().names;
    ASSERT_TRUE(node.IsValid());
    EXPECT_EQ(node->GetName(), "dicom_item");
    EXPECT_EQ(node->GetChildCount(), GetParam().found ? 1u : 0u) << GetParam().names;
    if (!GetParam().found) {
        // Asking for missing elements does not change this: they are added only for modules that
        // are known, so an unknown name still gives an empty item.
        EXPECT_EQ(info.GetModulesXml(GetParam().names, true), EmptyItemXml());
    }
}

// A blank between the name and the backslash spoils the match, and an empty list finds nothing. An
// unknown name next to a known one is skipped without failing the call.
INSTANTIATE_TEST_SUITE_P(Names, DcmXmlInfoModuleNameTest,
                         ::testing::Values(ModuleNameCase{"Patient Module", true},
                                           ModuleNameCase{"PATIENT MODULE", true},
                                           ModuleNameCase{"Patient Module \\", false},
                                           ModuleNameCase{"No Such Module", false},
                                           ModuleNameCase{"No Such Module\\Patient Module", true},
                                           ModuleNameCase{"", false}));

// ---- Module extraction with a dictionary of the test's own ----

const char* const kSmallDictionary =
    "<dictionary>"
    "<items>"
    "<item grouptag=\"0x0010\" itemtag=\"0x0010\" datatype=\"PN\" xmlname=\"Name\" name=\"Name\" mincount=\"1\" "
    "maxcount=\"1\" valuegroupsize=\"1\"/>"
    "<item grouptag=\"0x0040\" itemtag=\"0x0100\" datatype=\"SQ\" xmlname=\"Steps\" name=\"Steps\" mincount=\"1\" "
    "maxcount=\"1\" valuegroupsize=\"1\"/>"
    "<item mingrouptag=\"0x6000\" maxgrouptag=\"0x60FF\" itemtag=\"0x0010\" datatype=\"US\" xmlname=\"Rows\" "
    "name=\"Rows\" mincount=\"1\" maxcount=\"1\" valuegroupsize=\"1\"/>"
    "</items>"
    "<modules>"
    "<module name=\"First\">"
    "<item grouptag=\"0x0010\" itemtag=\"0x0010\"/>"
    "<item mingrouptag=\"0x6000\" maxgrouptag=\"0x6002\" minitemtag=\"0x0010\" maxitemtag=\"0x0011\"/>"
    "<item grouptag=\"0x0040\" itemtag=\"0x0100\"/>"
    "<item grouptag=\"0x0099\" itemtag=\"0x0001\"/>"
    "</module>"
    "<module name=\"Third\">"
    "<item grouptag=\"0x00AB\" itemtag=\"0x00CD\"/>"
    "</module>"
    "<module name=\"Second\">"
    "<item grouptag=\"0x0010\" itemtag=\"0x0010\"/>"
    "<item grouptag=\"0x0020\" itemtag=\"0x0020\"/>"
    "</module>"
    "</modules>"
    "</dictionary>";

// These tests call CreateModulesXml on a small dictionary of their own, so the results do not
// depend on the content of the built-in one. A failed load in SetUp keeps the test body from
// running.
class DcmModuleExtractionTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_Dictionary.LoadFromXml(kSmallDictionary)); }

    // Parses the text into a new node. Unlike a TDcmXmlInfo, this passes the tree on exactly as
    // written, so a test can use odd spellings or a root that is no item.
    tXmlTreeNodePtr Source(const std::string& xml)
    {
        tXmlTreeNodePtr node(new CXmlTreeNode());
        node->ParseXml(xml);
        return node;
    }

    TDicomDictionary m_Dictionary;
};

TEST_F(DcmModuleExtractionTest, RangesAreWalkedGroupFirstAndRepeatedItemsTakenOnce)
{
    // 6001,0012 lies within the group range but outside the element range 0010 to 0011. 6002,0010
    // occurs twice, and the entries of the range stand in the reverse of the expected order.
    const tXmlTreeNodePtr source =
        Source(Item(Tag("0x6002", "0x0010", "c") + Tag("0x6000", "0x0011", "b") + Tag("0x6000", "0x0010", "a") +
                    Tag("0x6001", "0x0012", "outside") + Tag("0x0020", "0x0020", "z") +
                    Tag("0x6002", "0x0010", "later duplicate")));
    tXmlTreeNodePtr out;
    ASSERT_TRUE(m_Dictionary.CreateModulesXml("First\\Second", out, true, source));
    // The range is walked with the group outside and the element inside: 6000,0010, 6000,0011,
    // then 6002,0010, where the first occurrence "c" wins. As the range found something, its gaps
    // get no empty elements. 0099,0001 is missing and unknown to the dictionary, so it adds
    // nothing, and the 0010,0010 of the second module is not repeated.
    EXPECT_THAT(ChildSummary(out), ElementsAre("dicom_tag 0x0010,0x0010 Name=", "dicom_tag 0x6000,0x0010 =a",
                                               "dicom_tag 0x6000,0x0011 =b", "dicom_tag 0x6002,0x0010 =c",
                                               "dicom_sequence 0x0040,0x0100 Steps=", "dicom_tag 0x0020,0x0020 =z"));

    // In this mode the source is passed through in its own order, so the order of the names has no
    // effect and both occurrences of 6002,0010 are kept. The earlier content of the output node is
    // replaced.
    ASSERT_TRUE(m_Dictionary.CreateModulesXml("second\\FIRST", out, false, source));
    EXPECT_THAT(ChildSummary(out), ElementsAre("dicom_tag 0x6002,0x0010 =c", "dicom_tag 0x6000,0x0011 =b",
                                               "dicom_tag 0x6000,0x0010 =a", "dicom_tag 0x0020,0x0020 =z",
                                               "dicom_tag 0x6002,0x0010 =later duplicate"));
}

TEST_F(DcmModuleExtractionTest, AnEmptyRangeOfAKnownEntryGetsAnEmptyElement)
{
    // The 0010,0010 sits inside the sequence's item and must not be taken for the one at the root,
    // which is why the name comes out empty below.
    const tXmlTreeNodePtr source = Source(Item(Sequence("0x0040", "0x0100", Item(Tag("0x0010", "0x0010", "x")))));
    tXmlTreeNodePtr out;
    ASSERT_TRUE(m_Dictionary.CreateModulesXml("First", out, true, source));
    const std::vector<std::string> lines = ChildSummary(out);
    // Three of First's four entries give a child: the name, one element for the whole range and
    // the sequence. The fourth, 0099,0001, is neither in the source nor in the dictionary.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "dicom_tag 0x0010,0x0010 Name=");
    // The range's first tag (6000,0010) is known to the dictionary as Rows.
    EXPECT_EQ(lines[1], "dicom_tag 0x6000,0x0010 Rows=");
    EXPECT_EQ(out->GetChildAt(2)->GetName(), "dicom_sequence");
    // The sequence is copied from the source along with its item and is not an empty one made from
    // the dictionary.
    EXPECT_EQ(out->GetChildAt(2)->GetChildCount(), 1u);
}

// The small dictionary has no item entry for 00AB,00CD, so no empty element can stand in for it; a
// line in the result proves that the source element was found.
TEST_F(DcmModuleExtractionTest, TagsOfTheSourceAreFoundInTheirAcceptedSpellings)
{
    tXmlTreeNodePtr out;
    // The upper-case spelling wins over an earlier lower-case one; "0X" and
    // mixed case inside one number are never found.
    ASSERT_TRUE(m_Dictionary.CreateModulesXml(
        "Third", out, true,
        Source(Item(Tag("0x00ab", "0x00cd", "lower") + Tag("0X00AB", "0x00CD", "capital x") +
                    Tag("0x00AB", "0x00CD", "upper")))));
    EXPECT_THAT(ChildSummary(out), ElementsAre("dicom_tag 0x00AB,0x00CD =upper"));
    ASSERT_TRUE(m_Dictionary.CreateModulesXml(
        "Third", out, true, Source(Item(Tag("0x00Ab", "0x00CD", "mixed") + Tag("0x00AB", "0x00cd", "group upper")))));
    // Each number is judged separately: an upper-case group with a lower-case element is found,
    // while "0x00Ab" mixes cases within one number and is not. The output keeps the spelling of
    // the source.
    EXPECT_THAT(ChildSummary(out), ElementsAre("dicom_tag 0x00AB,0x00cd =group upper"));
    // A sequence is taken only when no dicom_tag has the tag.
    ASSERT_TRUE(m_Dictionary.CreateModulesXml(
        "Third", out, true, Source(Item(Sequence("0x00AB", "0x00CD", "") + Tag("0x00ab", "0x00cd", "tag")))));
    // The tag wins although the sequence comes earlier and has the upper-case spelling.
    EXPECT_THAT(ChildSummary(out), ElementsAre("dicom_tag 0x00ab,0x00cd =tag"));
}

TEST_F(DcmModuleExtractionTest, ASourceThatIsNoItemGivesAnEmptyItem)
{
    // The output starts with a node of another name, so the checks show that a failing call also
    // replaces what the caller passed in.
    tXmlTreeNodePtr out(new CXmlTreeNode("left over"));
    EXPECT_FALSE(m_Dictionary.CreateModulesXml("First", out, true, Source("<dicom_sequence/>")));
    ASSERT_TRUE(out.IsValid());
    EXPECT_EQ(out->GetXml(), EmptyItemXml());
    // A null source is handled like a root of the wrong kind: the result is false and the output
    // is an empty item.
    EXPECT_FALSE(m_Dictionary.CreateModulesXml("First", out, true, tXmlTreeNodePtr()));
    EXPECT_EQ(out->GetXml(), EmptyItemXml());
    // The element name of the source is compared ignoring case.
    EXPECT_TRUE(m_Dictionary.CreateModulesXml("First", out, false, Source("<DICOM_ITEM/>")));
}

}  // namespace
