// The fiducials of an image as the dialogs edit them: the marker layers.

#include "volume/FiducialFinderMarkers.h"

#include <gtest/gtest.h>

TEST(FiducialFinderMarkers, ReadWriteAndFind)
{
    tXmlTreeNodePtr xml(new CXmlTreeNode("image"));
    // Two marker layers whose names differ in case, and a notes layer whose graphic must not be
    // taken for a fiducial.
    ASSERT_TRUE(xml->ParseXml("<image><overlay_graphics><layer name=\"notes\"><graphic center_x=\"1\" center_y=\"1\"/>"
                              "</layer><layer name=\"Marker\"><graphic type=\"BallMarker\" center_x=\"3.5\" "
                              "center_y=\"4\"/></layer><layer name=\"marker\"><graphic type=\"BallMarker\" "
                              "center_x=\"10\" center_y=\"20\"/></layer></overlay_graphics></image>",
                              true));
    std::vector<CGPoint> points = ReadFiducialMarkers(xml);
    ASSERT_EQ(points.size(), 2u);  // both marker layers, not the notes
    EXPECT_DOUBLE_EQ(points[0].x, 3.5);
    EXPECT_DOUBLE_EQ(points[1].y, 20);
    // (11, 19) is about 1.41 from (10, 20) and so within the distance of 3. The answer is an index
    // into the list, or -1 when no point is near enough.
    EXPECT_EQ(FindFiducialMarker(points, CGPoint(11, 19), 3), 1);
    EXPECT_EQ(FindFiducialMarker(points, CGPoint(30, 30), 3), -1);

    points.push_back(CGPoint(7.25, 8));
    // Writing replaces both marker layers with a single one and keeps the order of the points, so
    // the added point is read back last.
    WriteFiducialMarkers(xml, points);
    const std::vector<CGPoint> again = ReadFiducialMarkers(xml);
    ASSERT_EQ(again.size(), 3u);
    EXPECT_DOUBLE_EQ(again[2].x, 7.25);
    // One marker layer is left, beside the notes.
    EXPECT_EQ(xml->GetChild("overlay_graphics", 0)->GetChildCount(), 2u);
    // An empty list removes the marker layer altogether instead of leaving an empty one.
    WriteFiducialMarkers(xml, {});
    EXPECT_TRUE(ReadFiducialMarkers(xml).empty());
    EXPECT_EQ(xml->GetChild("overlay_graphics", 0)->GetChildCount(), 1u);
}
