#pragma once
// The fiducials of one image as the fiducial dialogs edit them: the centres
// of the ball markers in the image's overlay layer named "marker" (any
// case), in image pixels.

#include <vector>

#include "coretal/XmlTreeNode.h"
#include "graphics/Geometry.h"

// The markers of every "marker" layer, in document order.
std::vector<CGPoint> ReadFiducialMarkers(const tXmlTreeNodePtr& imageXml);
// Replaces the image's "marker" layers by one holding the points (none: no
// layer); marks the XML modified.
void WriteFiducialMarkers(const tXmlTreeNodePtr& imageXml, const std::vector<CGPoint>& points);
// Index of the point nearest to p within the tolerance, -1 when none.
int FindFiducialMarker(const std::vector<CGPoint>& points, const CGPoint& p, double tolerance);
