// Ignore, bookmark and display settings of the slice matrix in the XML.
#include <gtest/gtest.h>

#include <vector>

#include "matrix/MatrixXmlParameters.h"
#include "processing/ColorMap.h"

namespace
{
// Creates a new node for each image. Filling the vector with copies of one pointer would make all
// images share a node, and each write would overwrite the one before.
std::vector<CSafePtr<CXmlTreeNode>> Infos(int n)
{
    std::vector<CSafePtr<CXmlTreeNode>> v;
    for (int i = 0; i < n; ++i)
        v.emplace_back(new CXmlTreeNode("image"));
    return v;
}

// Expects the "general" child to be there already, so it may only be called after the writer has
// run on that node.
std::string GeneralValue(const CSafePtr<CXmlTreeNode>& info, const std::string& name)
{
    return info->GetChild("general")->GetAttributeChildValue(name);
}
} // namespace

TEST(MatrixXmlParameters, ImageStatesRoundTrip)
{
    TZQMImageStates states;
    states.Reset(4);
    states.SetImageIgnored(0, true);
    states.SetImageBookmarked(1, true);
    // The mode applies to bookmarks set from here on. Image 1 was marked before the switch and
    // image 3 after it, which is why image 3 is stored as "2", while the unmarked image 2 gives
    // "0".
    states.AutoBookmarkMode = true;
    states.SetImageBookmarked(3, true);
    auto infos = Infos(4);
    for (int i = 0; i < 4; ++i)
        ZQMWriteImageSpecificParameters(infos[std::size_t(i)], states, i);
    EXPECT_EQ(GeneralValue(infos[0], "ignore_in_reconstruction"), "1");
    EXPECT_EQ(GeneralValue(infos[3], "image_bookmarked"), "2");
    EXPECT_EQ(GeneralValue(infos[2], "image_bookmarked"), "0");

    // A second object receives the values, so the comparison below can only succeed through the
    // XML.
    TZQMImageStates read;
    read.Reset(4);
    read.DisplayOnlyBookmarked = true; // reading stored states is not an edit
    EXPECT_TRUE(ZQMReadImageSpecificParameters(read, infos));
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(read.GetImageIgnored(i), states.GetImageIgnored(i)) << i;
        EXPECT_EQ(read.GetBookmarkType(i), states.GetBookmarkType(i)) << i;
    }
    EXPECT_TRUE(read.DisplayOnlyBookmarked);
}

TEST(MatrixXmlParameters, ReadingOddValuesAndMissingInfos)
{
    auto infos = Infos(3);
    // Each image tests a different reading: text that is no number counts as no bookmark, and "2"
    // is a valid bookmark type but does not count as true for the ignore flag.
    infos[0]->GetOrAddChild("general")->SetAttributeChildValue("image_bookmarked", "abc");
    infos[0]->GetOrAddChild("general")->SetAttributeChildValue("ignore_in_reconstruction", "2");
    infos[1]->GetOrAddChild("general")->SetAttributeChildValue("image_bookmarked", "2");
    infos[2] = CSafePtr<CXmlTreeNode>();
    TZQMImageStates states;
    states.Reset(3);
    states.SetImageIgnored(2, true);
    // The result is false as soon as one info is missing, yet the other images are still read, as
    // the bookmark type 2 of image 1 shows.
    EXPECT_FALSE(ZQMReadImageSpecificParameters(states, infos)); // one image without info
    EXPECT_EQ(states.GetBookmarkType(0), 0);
    EXPECT_FALSE(states.GetImageIgnored(0));
    EXPECT_EQ(states.GetBookmarkType(1), 2);
    EXPECT_TRUE(states.GetImageIgnored(2)); // left as it was

    std::vector<std::string> errors;
    states.OnError = [&](const std::string& m, const std::string&, const std::string&) { errors.push_back(m); };
    // Two infos against three states is refused as a whole, unlike a single empty entry in a list
    // of the right length. The mismatch is reported once through OnError.
    EXPECT_FALSE(ZQMReadImageSpecificParameters(states, Infos(2))); // nothing read
    EXPECT_TRUE(states.GetImageIgnored(2));
    EXPECT_EQ(errors, std::vector<std::string>{"Internal error: Image counts don't match."});
}

TEST(MatrixXmlParameters, SeriesBookmarkFilteringState)
{
    CSafePtr<CXmlTreeNode> series(new CXmlTreeNode("image_series"));
    // Starts as true so that the read is seen to overwrite it. A series without the value counts
    // as a successful read of false; only a null node makes the call fail.
    bool state = true;
    ASSERT_TRUE(ZQMReadSeriesBookmarkFilteringState(series, state));
    EXPECT_FALSE(state);
    ZQMWriteSeriesBookmarkFilteringState(series, true);
    EXPECT_EQ(series->GetAttributeChildValue("series_bookmark_filtering_state"), "1");
    ASSERT_TRUE(ZQMReadSeriesBookmarkFilteringState(series, state));
    EXPECT_TRUE(state);
    EXPECT_FALSE(ZQMReadSeriesBookmarkFilteringState(CSafePtr<CXmlTreeNode>(), state));
}

TEST(MatrixXmlParameters, CommonParameters)
{
    auto info = Infos(1)[0];
    TZQMCommonViewSettings s;
    s.BadPixelCorrection = true;
    s.BadPixelCorrectionWidth = 5;
    s.RoisVisible = false;
    CColorMap other;
    other.SetXml("<colormap name=\"x\"/>"); // any other map: not stored while unused
    // The settings hold a plain pointer to the map, so it has to live through both write calls
    // below.
    s.ColorMap = &other;
    ASSERT_TRUE(ZQMWriteCommonParameters(info, s));
    CSafePtr<CXmlTreeNode> element = info->GetChild("image_processing")->GetChild("image_element");
    ASSERT_TRUE(element.IsValid());
    EXPECT_EQ(element->GetAttributeChildValue("image_ignore_borders"), "1");
    EXPECT_EQ(element->GetAttributeChildValue("image_ignore_border_width"), "5");
    EXPECT_EQ(element->GetAttributeChildValue("image_rois_visible"), "0");
    EXPECT_EQ(element->GetAttributeChildValue("image_drawings_visible"), "1");
    CSafePtr<CXmlTreeNode> colormap = element->GetChild("colormap");
    ASSERT_TRUE(colormap.IsValid());
    // Builds the expected element from a default colour map. Equal child counts show that a grey
    // map was written in place of the one in the settings.
    CSafePtr<CXmlTreeNode> grey(new CXmlTreeNode);
    grey->ParseXml(CColorMap().GetXml());
    EXPECT_EQ(colormap->GetChildCount(), grey->GetChildCount());

    // The same values again leave the children untouched.
    element->SetModifiedDeep(false);
    ASSERT_TRUE(ZQMWriteCommonParameters(info, s));
    std::size_t pos = 0;
    // FindChild returns the position through pos, which the next line needs to reach the child
    // itself.
    ASSERT_TRUE(element->FindChild("image_ignore_borders", true, nullptr, 0, pos));
    EXPECT_FALSE(element->GetChildAt(pos)->IsModified());
    EXPECT_FALSE(ZQMWriteCommonParameters(CSafePtr<CXmlTreeNode>(), s));
}
