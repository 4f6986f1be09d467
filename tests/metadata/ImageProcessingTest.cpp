/*
 * Exercises the filter predicate and the operations that rewrite the
 * image_processing/image_element group of an image XML: copying a fixed set of keys, setting the
 * pseudo-color window, and resetting with a keep set. Trees are built by hand through Path and
 * PutAttr, then child names, order and raw texts are compared, so a changed writing order fails
 * too. Where a call should change nothing, the modified flags are cleared first and searched for
 * afterwards. The filter test depends on shared application flags, which EditionFlags sets and
 * restores.
 */
#include "MetadataTestUtil.h"

#include "metadata/ImageProcessing.h"
#include "metadata/ImageStorage.h"

using namespace mdtest;

namespace {

// The order is part of the check: a copy into a target without the element must create the keys in
// this sequence, with image_contrast at index 3.
const char* const kElevenKeys[] = {"image_base_operation", "image_logarithm_offset", "image_autowindow_width_percent",
                                   "image_contrast",       "image_brightness",       "image_windowing_priority",
                                   "image_gamma",          "image_squeeze",          "image_ignore_borders",
                                   "image_ignore_border_width", "image_inverted"};

tXmlTreeNodePtr Element(const tXmlTreeNodePtr& xml)
{
    auto processing = xml->GetChild("image_processing");
    return processing.Get() ? processing->GetChild("image_element") : tXmlTreeNodePtr();
}

// Builds sixteen children in a fixed order: the eleven copied keys with "7", four display keys
// with "1", then colormap as an element, not an attribute. The differing values show where a
// surviving child came from.
tXmlTreeNodePtr FullElementXml()
{
    auto xml = NewXml();
    for (const char* key : kElevenKeys)
        PutAttr(xml, {"image_processing", "image_element"}, key, "7");
    for (const char* key : {"image_pseudocolors_visible", "image_orientation", "image_drawings_visible",
                            "image_rois_visible"})
        PutAttr(xml, {"image_processing", "image_element"}, key, "1");
    Path(xml, {"image_processing", "image_element", "colormap"})->SetText("map");
    return xml;
}

std::vector<std::string> ChildNames(const tXmlTreeNodePtr& node)
{
    std::vector<std::string> names;
    for (std::size_t i = 0; i < node->GetChildCount(); ++i)
        names.push_back(node->GetChildAt(i)->GetName());
    return names;
}


} // namespace

TEST(ImageProcessing, AutoOperationFilters)
{
    {
        EditionFlags flags(false, true, false, false, false);
            for (int f = 0; f <= 21; ++f)
        {
            // With just the second flag set, these five filters are refused out of the values 0 to
            // 21; the cast 30 below shows that a value past that range is accepted.
            const bool excluded =
                f == ftNoiseReduction || f == ftEmboss || f == ft3DSum3 || f == ft3DSum5 || f == ft3DSum11;
            EXPECT_EQ(IsAutoOperationFilter(static_cast<TFilterType>(f)), !excluded) << f;
        }
        EXPECT_TRUE(IsAutoOperationFilter(static_cast<TFilterType>(30)));
    }
    EditionFlags flags(true, false, true, true, true);
    EXPECT_FALSE(IsAutoOperationFilter(ftUnsharpMasking2));
    EXPECT_TRUE(IsAutoOperationFilter(ftMedian));
    EXPECT_FALSE(IsAutoOperationFilter(ftEmboss));
}

TEST(ImageProcessing, CopyIntoTargetWithoutElementCreatesAllElevenKeys)
{
    auto source = NewXml();
    PutAttr(source, {"image_processing", "image_element"}, "image_contrast", "20");
    auto target = NewXml();
    CopyImageProcessingParameters(source, target);
    auto element = Element(target);
    ASSERT_TRUE(element.Get());
    ASSERT_EQ(element->GetChildCount(), 11u);
    for (std::size_t i = 0; i < 11; ++i)
    {
        EXPECT_EQ(element->GetChildAt(i)->GetName(), kElevenKeys[i]);
        EXPECT_EQ(element->GetChildAt(i)->GetOwnValue(), i == 3 ? "20" : "");
    }
}

TEST(ImageProcessing, CopyBetweenEqualElementsMarksNothing)
{
    auto source = FullElementXml();
    auto target = FullElementXml();
    ClearModified(target);
    CopyImageProcessingParameters(source, target);
    EXPECT_FALSE(AnyModified(*target));

    // With the key missing on both sides, the copy still has to create an empty attribute in the
    // target, and that counts as a modification. The last line looks up the node itself, because
    // an empty text alone does not show that the attribute exists.
    RemoveAttributeChild(Element(source), "image_squeeze");
    RemoveAttributeChild(Element(target), "image_squeeze");
    ClearModified(target);
    CopyImageProcessingParameters(source, target);
    EXPECT_TRUE(Element(target)->IsModified());
    EXPECT_EQ(Element(target)->GetAttributeChildValue("image_squeeze"), "");
    EXPECT_TRUE(FindAttrNode(Element(target), "image_squeeze").Get());
}

TEST(ImageProcessing, CopyFromSourceWithoutElementRemovesTheElevenKeys)
{
    auto target = FullElementXml();
    CopyImageProcessingParameters(NewXml(), target);
    EXPECT_EQ(ChildNames(Element(target)), (std::vector<std::string>{"image_pseudocolors_visible", "image_orientation",
                                                                     "image_drawings_visible", "image_rois_visible",
                                                                     "colormap"}));

    auto bare = NewXml();
    // A null source must not leave an empty image_processing group in the target. The call after
    // it takes a null target and has no result to compare; it passes by returning.
    CopyImageProcessingParameters(tXmlTreeNodePtr(), bare);
    EXPECT_EQ(bare->GetChildCount(), 0u);
    CopyImageProcessingParameters(FullElementXml(), tXmlTreeNodePtr());
}

TEST(ImageProcessing, PseudoColorWindow)
{
    auto xml = NewXml();
    PutAttr(xml, {"image_processing", "image_element"}, "image_pseudocolor_window_width", "1");
    // With the last argument true, existing attributes are updated and missing ones are not
    // created: the width goes from 1 to 40, while the offset 10 is not stored.
    SetImagePseudoColorWindow(xml, 40, 10, true);
    EXPECT_EQ(ChildNames(Element(xml)), (std::vector<std::string>{"image_pseudocolor_window_width"}));
    EXPECT_EQ(Element(xml)->GetAttributeChildValue("image_pseudocolor_window_width"), "40");

    auto empty = NewXml();
    SetImagePseudoColorWindow(empty, 40, 10, true);
    EXPECT_EQ(empty->GetChildCount(), 0u);

    SetImagePseudoColorWindow(empty, 40, -10, false);
    EXPECT_EQ(ChildNames(Element(empty)),
              (std::vector<std::string>{"image_pseudocolor_window_offset", "image_pseudocolor_window_width"}));
    EXPECT_EQ(Element(empty)->GetAttributeChildValue("image_pseudocolor_window_offset"), "-10");
    ClearModified(empty);
    SetImagePseudoColorWindow(empty, 40, -10, true);
    EXPECT_FALSE(AnyModified(*empty));
}

TEST(ImageProcessing, ResetWithEmptySet)
{
    auto xml = FullElementXml();
    Path(xml, {"overlay_graphics"});
    Path(xml, {"rois"});
    Path(xml, {"filters"});
    // This group is added after image_element, so finding burned_items first at the end shows that
    // the old element is taken out and a new one appended.
    Path(xml, {"image_processing", "burned_items"});
    ResetImageProcessing(xml, TProcessingKeepSet());
    auto element = Element(xml);
    EXPECT_EQ(ChildNames(element),
              (std::vector<std::string>{"image_drawings_visible", "image_measurements_visible", "image_implants_visible",
                                        "image_markers_visible", "image_rois_visible"}));
    for (std::size_t i = 0; i < element->GetChildCount(); ++i)
        EXPECT_EQ(element->GetChildAt(i)->GetOwnValue(), "0");
    EXPECT_EQ(ChildNames(xml), (std::vector<std::string>{"image_processing"}));
    EXPECT_EQ(ChildNames(xml->GetChild("image_processing")),
              (std::vector<std::string>{"burned_items", "image_element"}));
}

TEST(ImageProcessing, ResetKeepsWhatTheSetNames)
{
    auto xml = FullElementXml();
    PutAttr(xml, {"image_processing", "image_element"}, "image_pseudo_color", "255");
    Path(xml, {"overlay_graphics"});
    Path(xml, {"filters"});
    TProcessingKeepSet keep;
    // 0x3b is binary 111011, so bit 2 is clear: the filters group goes while overlay_graphics
    // stays.
    keep.SetByte(0, 0x3b); // everything but the filters
    ResetImageProcessing(xml, keep);
    auto element = Element(xml);
    // The eleven copied keys are gone even with this wide set. Kept children come out in the
    // reset's own order, with image_orientation now ahead of image_pseudocolors_visible. A
    // visibility key the source lacked, such as image_markers_visible, gets an empty text, not 0.
    EXPECT_EQ(ChildNames(element),
              (std::vector<std::string>{"image_orientation", "image_drawings_visible", "image_measurements_visible",
                                        "image_implants_visible", "image_markers_visible", "image_rois_visible",
                                        "image_pseudocolors_visible", "image_pseudo_color", "colormap"}));
    EXPECT_EQ(element->GetAttributeChildValue("image_drawings_visible"), "1");
    EXPECT_EQ(element->GetAttributeChildValue("image_markers_visible"), "");
    EXPECT_EQ(element->GetChild("colormap")->GetOwnValue(), "map");
    EXPECT_TRUE(xml->GetChild("overlay_graphics").Get());
    EXPECT_FALSE(xml->GetChild("filters").Get());
}

TEST(ImageProcessing, ResetWithoutElementOnlyRemovesRootGroups)
{
    auto xml = NewXml();
    Path(xml, {"image_processing"});
    Path(xml, {"overlay_graphics"});
    // Path finds the group made above, so this text marks the first one; the second needs
    // AppendChild because Path would return the existing node. The group left at the end has no
    // text, so the reset removed the first match and kept the duplicate.
    Path(xml, {"overlay_graphics"})->SetText("first");
    xml->AppendChild("overlay_graphics");
    TProcessingKeepSet keep;
    keep.SetByte(0, 0xC0); // meaningless bits act as the empty set
    ResetImageProcessing(xml, keep);
    EXPECT_EQ(xml->GetChild("image_processing")->GetChildCount(), 0u);
    EXPECT_EQ(ChildNames(xml), (std::vector<std::string>{"image_processing", "overlay_graphics"}));
    EXPECT_EQ(xml->GetChild("overlay_graphics")->GetOwnValue(), "");
}

TEST(ImageProcessing, ResetReplacesOnlyTheFirstElement)
{
    auto xml = FullElementXml();
    auto processing = xml->GetChild("image_processing");
    // The children start as full element, "second", device_suggestion. The reset removes index 0
    // and appends its replacement, so "second" moves to index 0 and the new element lands at index
    // 2.
    processing->GetChildAt(processing->AppendChild("image_element"))->SetText("second");
    processing->AppendChild("device_suggestion");
    ResetImageProcessing(xml, TProcessingKeepSet{pkOrientation});
    EXPECT_EQ(ChildNames(processing), (std::vector<std::string>{"image_element", "device_suggestion", "image_element"}));
    EXPECT_EQ(processing->GetChildAt(0)->GetOwnValue(), "second");
    EXPECT_EQ(processing->GetChildAt(2)->GetAttributeChildValue("image_orientation"), "1");
}
