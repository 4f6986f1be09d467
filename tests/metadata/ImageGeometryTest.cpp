/*
 * Checks the geometry and layout values of an image: orientation, anatomical directions, burned-in
 * items, layer distance, image groups and volume size. The cases plant attribute text or child
 * elements, call a getter or setter, and then look at both the outputs and the shape of the tree
 * that is left. Much of the attention goes to partial data, to what a failed read puts in the
 * outputs, and to which parent elements a removal keeps or creates.
 */
#include "MetadataTestUtil.h"

#include "metadata/ImageGeometry.h"
#include "metadata/ImageInfo.h"

using namespace mdtest;

TEST(ImageGeometry, CaptureOrientation)
{
    // A failed read overwrites the -1 with 7, so callers see 7 rather than their own start value
    // when no orientation is stored.
    int orientation = -1;
    EXPECT_FALSE(GetCaptureOrientation(NewXml(), orientation));
    EXPECT_EQ(orientation, 7);
    auto xml = NewXml();
    PutAttr(xml, {"general"}, "capture_orientation", " 3 ");
    EXPECT_TRUE(GetCaptureOrientation(xml, orientation));
    EXPECT_EQ(orientation, 3);
    SetCaptureOrientation(xml, 6);
    EXPECT_EQ(xml->GetChild("general")->GetAttributeChildValue("capture_orientation"), "6");
}

TEST(ImageGeometry, AnatomicalDirections)
{
    // The same text goes into all three attributes because the three getters must parse alike:
    // blanks and letter case are ignored, and an unknown word such as "up" gives rqadNone and
    // false.
    struct Case { const char* text; TRQAnatomicalDirection direction; };
    for (const auto& c : {Case{"HEAD_TO_FOOT", rqadHeadToFoot}, Case{"up", rqadNone}, Case{"", rqadNone},
                          Case{" left_to_right ", rqadLeftToRight}})
    {
        auto xml = NewXml();
        PutAttr(xml, {"general"}, "slice_order", c.text);
        PutAttr(xml, {"general"}, "patient_orientation_horz", c.text);
        PutAttr(xml, {"general"}, "patient_orientation_vert", c.text);
        // Starts with a direction that none of the cases expects, so a getter that leaves the
        // output untouched on failure is caught.
        TRQAnatomicalDirection d = rqadFootToHead;
        EXPECT_EQ(GetSliceOrder(xml, d), c.direction != rqadNone) << c.text;
        EXPECT_EQ(d, c.direction);
        EXPECT_EQ(GetPatientOrientationHorz(xml, d), c.direction != rqadNone);
        EXPECT_EQ(d, c.direction);
        EXPECT_EQ(GetPatientOrientationVert(xml, d), c.direction != rqadNone);
        EXPECT_EQ(d, c.direction);
    }
    auto xml = NewXml();
    // The value 7 has no direction text that can be read back: the attribute node is still
    // created, but the getter then returns false with rqadNone.
    SetSliceOrder(xml, static_cast<TRQAnatomicalDirection>(7));
    EXPECT_TRUE(FindAttrNode(xml->GetChild("general"), "slice_order").Get());
    TRQAnatomicalDirection d = rqadFootToHead;
    EXPECT_FALSE(GetSliceOrder(xml, d));
    EXPECT_EQ(d, rqadNone);
    SetPatientOrientationVert(xml, rqadPosteriorToAnterior);
    EXPECT_EQ(xml->GetChild("general")->GetAttributeChildValue("patient_orientation_vert"), "posterior_to_anterior");
}

TEST(ImageGeometry, SavedOrientationAndFrames)
{
    auto xml = NewXml();
    PutAttr(xml, {"general"}, "saved_orientation", "3");
    PutAttr(xml, {"general"}, "saved_frames", "4");
    // The two flags act independently: here the orientation is kept and just the frames value is
    // removed.
    RemoveSavedOrientationAndFrames(xml, false, true);
    EXPECT_TRUE(FindAttrNode(xml->GetChild("general"), "saved_orientation").Get());
    EXPECT_FALSE(FindAttrNode(xml->GetChild("general"), "saved_frames").Get());
    // Removing from an empty tree must not create the "general" group as a side effect.
    auto empty = NewXml();
    RemoveSavedOrientationAndFrames(empty, true, true);
    EXPECT_EQ(empty->GetChildCount(), 0u);
}

TEST(ImageGeometry, RemovingTheSavedValuesUnlinksThemAsRemoveNodeDoes)
{
    // The group's only children removed: its child list goes and it is
    // marked, the rest of the XML untouched; without the values, nothing is.
    auto xml = NewXml();
    PutAttr(xml, {"general"}, "saved_orientation", "3");
    PutAttr(xml, {"general"}, "saved_frames", "4");
    // Building the tree sets marks too, so they are cleared first and the checks below see just
    // what the removal did.
    ClearModified(xml);
    RemoveSavedOrientationAndFrames(xml, true, true);
    const tXmlTreeNodePtr general = xml->GetChild("general");
    ASSERT_TRUE(general.Get());
    // Once the last child is gone the list pointer is null, not an empty list, so code that walks
    // the children has to test for it.
    EXPECT_EQ(general->GetChildren(), nullptr);
    EXPECT_TRUE(general->IsModified());
    // The mark stays on the group that lost its children and is not passed up to the root.
    EXPECT_FALSE(xml->IsModified());
    EXPECT_EQ(xml->GetXml(), "<image>\n  <general/>\n</image>");

    auto other = NewXml();
    PutAttr(other, {"general"}, "modality", "photo");
    ClearModified(other);
    RemoveSavedOrientationAndFrames(other, true, true);
    EXPECT_FALSE(other->GetChild("general")->IsModified());
    EXPECT_EQ(other->GetChild("general")->GetAttributeChildValue("modality"), "photo");
}

TEST(ImageGeometry, BurnedItems)
{
    auto xml = NewXml();
    // An item is already present to show that SetBurnedItems replaces the stored set instead of
    // adding to it.
    Path(xml, {"image_processing", "burned_items", "image_number"});
    SetBurnedItems(xml, TRQBurnedItems{rqbiSliceScout});
    auto burned = xml->GetChild("image_processing")->GetChild("burned_items");
    ASSERT_EQ(burned->GetChildCount(), 1u);
    EXPECT_EQ(burned->GetChildAt(0)->GetName(), "slice_scout");

    // An empty set removes "burned_items" itself but leaves its parent in place.
    SetBurnedItems(xml, TRQBurnedItems());
    EXPECT_TRUE(xml->GetChild("image_processing").Get());
    EXPECT_FALSE(xml->GetChild("image_processing")->GetChild("burned_items").Get());

    auto fresh = NewXml();
    // Neither value yields an item element, so the set acts like an empty one; "image_processing"
    // is created all the same.
    SetBurnedItems(fresh, TRQBurnedItems{rqbiNone, rqbiLast});
    EXPECT_TRUE(fresh->GetChild("image_processing").Get());
    EXPECT_EQ(fresh->GetChild("image_processing")->GetChildCount(), 0u);

    // Item names match in any letter case, and an element that names no item, such as "notes", is
    // skipped without failing the read.
    auto stored = ParseXml("<image><image_processing><burned_items><Image_Number/><notes/>"
                           "</burned_items></image_processing></image>");
    // The output starts with a different item to prove that reading replaces the set rather than
    // merging into it.
    TRQBurnedItems items{rqbiMeasurement3D};
    EXPECT_TRUE(GetBurnedItems(stored, items));
    EXPECT_EQ(items, TRQBurnedItems{rqbiImageNumber});
    EXPECT_FALSE(GetBurnedItems(NewXml(), items));
    EXPECT_TRUE(items.Empty());
    // The result tells whether the "burned_items" element exists, not whether it holds anything,
    // so an empty element still gives true.
    EXPECT_TRUE(GetBurnedItems(ParseXml("<image><image_processing><burned_items/></image_processing></image>"), items));
}

TEST(ImageGeometry, CenterLayerDistanceDisplay)
{
    struct Case { const char* text; const char* shown; bool number; };
    // The display has a sign and one decimal, and zero takes a plus even when stored as "-0". A
    // comma works as decimal separator. A trailing half is not rounded away from zero: 1.75 shows
    // as +1.7 and -3.25 as -3.2. Text that is not a number is shown as stored, with false.
    const Case cases[] = {{"12", "+12.0", true}, {"-3.25", "-3.2", true}, {"0", "+0.0", true},
                          {"1,75", "+1.7", true}, {"abc", "abc", false},  {"-0", "+0.0", true}};
    for (const auto& c : cases)
    {
        auto xml = NewXml();
        PutAttr(xml, {"device_data"}, "center_layer_distance", c.text);
        std::string shown;
        EXPECT_EQ(GetCenterLayerDistanceDisplay(xml, shown), c.number) << c.text;
        EXPECT_EQ(shown, c.shown);
    }
    std::string shown = "x";
    EXPECT_FALSE(GetCenterLayerDistanceDisplay(NewXml(), shown));
    EXPECT_EQ(shown, "");
    auto xml = NewXml();
    // Unlike the display form, the plain text getter returns the stored characters with their
    // blanks.
    PutAttr(xml, {"device_data"}, "center_layer_distance", " 2 ");
    EXPECT_EQ(GetCenterLayerDistanceText(xml), " 2 ");
}

TEST(ImageGeometry, ImageGroups)
{
    auto xml = NewXml();
    // A group needs all three attributes. With the index missing the read fails and resets every
    // output, including the identifier and count that are stored.
    PutAttr(xml, {"device_data"}, "group_guid", "g-1");
    PutAttr(xml, {"device_data"}, "group_image_count", "3");
    std::string guid = "x";
    int index = 9, count = 9;
    EXPECT_FALSE(GetImageGroup(xml, guid, index, count));
    EXPECT_EQ(guid, "");
    EXPECT_EQ(index, 0);
    EXPECT_EQ(count, 0);
    PutAttr(xml, {"device_data"}, "index_in_group", "1");
    EXPECT_TRUE(GetImageGroup(xml, guid, index, count));
    EXPECT_EQ(guid, "g-1");
    EXPECT_EQ(index, 1);
    EXPECT_EQ(count, 3);

    // Being in a group is not enough: the modality must be panorama too, so the same group data
    // gives false for cephalo.
    SetImageModality(xml, rqitCephalo);
    EXPECT_FALSE(IsGroupedPanorama(xml));
    SetImageModality(xml, rqitPanorama);
    EXPECT_TRUE(IsGroupedPanorama(xml));

    // Dropping the identifier alone dissolves the group for readers, while the index attribute
    // stays behind in the tree.
    RemoveGroupGuid(xml);
    EXPECT_FALSE(GetImageGroup(xml, guid, index, count));
    EXPECT_TRUE(FindAttrNode(xml->GetChild("device_data"), "index_in_group").Get());

    // Index 0 is a valid position and must not be taken for a missing value.
    SetImageGroup(xml, "g-2", 0, 2);
    EXPECT_TRUE(GetImageGroup(xml, guid, index, count));
    ClearImageGroup(xml);
    EXPECT_EQ(xml->GetChild("device_data")->GetChildCount(), 0u);

    // The two removals differ on an empty tree: RemoveGroupGuid creates nothing, whereas
    // ClearImageGroup leaves an empty "device_data" group.
    auto empty = NewXml();
    RemoveGroupGuid(empty);
    EXPECT_EQ(empty->GetChildCount(), 0u);
    ClearImageGroup(empty);
    ASSERT_TRUE(empty->GetChild("device_data").Get());
    EXPECT_EQ(empty->GetChild("device_data")->GetChildCount(), 0u);
}

TEST(ImageGeometry, VolumeSize)
{
    auto xml = NewXml();
    // Only two of the three dimensions are stored, so the read must fail and set all outputs to 0
    // instead of returning a partial size.
    Path(xml, {"general", "volume_size", "width"})->SetText("512");
    Path(xml, {"general", "volume_size", "height"})->SetText("512");
    int w = 1, h = 1, d = 1;
    EXPECT_FALSE(GetVolumeSize(xml, w, h, d));
    EXPECT_EQ(w + h + d, 0);
    SetVolumeSize(xml, 256, 128, 64);
    EXPECT_TRUE(GetVolumeSize(xml, w, h, d));
    EXPECT_EQ(w, 256);
    EXPECT_EQ(h, 128);
    EXPECT_EQ(d, 64);
    // The existing width and height elements are reused; three children, not five, shows that no
    // duplicates were added.
    EXPECT_EQ(xml->GetChild("general")->GetChild("volume_size")->GetChildCount(), 3u);
    EXPECT_FALSE(GetVolumeSize(NewXml(), w, h, d));
}

TEST(ImageGeometry, NodeHelpers)
{
    CXmlTreeNode node("x");
    // The helper returns the number it was given as well as storing its text.
    EXPECT_EQ(SetNodeIntValue(&node, -5), -5);
    EXPECT_EQ(node.GetOwnValue(), "-5");
    // An index past the end gives a null pointer, also on a node that has no children yet.
    EXPECT_FALSE(GetChildNodeAt(node, 0).Get());
    node.AppendChild("a");
    node.AppendChild("b", true);
    EXPECT_EQ(GetChildNodeAt(node, 1)->GetName(), "b");
    EXPECT_FALSE(GetChildNodeAt(node, 2).Get());
}
