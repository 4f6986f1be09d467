/*
 * Converts between fiducial points and the "marker" layers in an image's overlay XML, and finds
 * the point nearest to a position. Reading gathers points from all such layers, while writing
 * leaves a single one, so a read followed by a write merges them.
 */
#include "volume/FiducialFinderMarkers.h"

#include <cmath>
#include <cstdio>

#include "metadata/VTImageInfo.h"

namespace {

bool IsMarkerLayer(const CXmlTreeNode& node)
{
    // A child that stands for an attribute can also be named "layer", so it is ruled out
    // explicitly.
    if (node.GetName() != "layer" || node.IsAttributeChild())
        return false;
    std::string name = node.AttributeValue("name");
    // The cast to unsigned char is needed because tolower is undefined for negative char values.
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name == "marker";
}

std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

}  // namespace

std::vector<CGPoint> ReadFiducialMarkers(const tXmlTreeNodePtr& imageXml)
{
    std::vector<CGPoint> points;
    const tXmlTreeNodePtr overlay = imageXml.Get() ? imageXml->GetChild("overlay_graphics", 0) : tXmlTreeNodePtr();
    if (!overlay.Get())
        return points;
    for (std::size_t i = 0; i < overlay->GetChildCount(); ++i) {
        const tXmlTreeNodePtr layer = overlay->GetChildAt(i);
        if (!IsMarkerLayer(*layer))
            continue;
        for (std::size_t k = 0; k < layer->GetChildCount(); ++k) {
            const tXmlTreeNodePtr graphic = layer->GetChildAt(k);
            double x = 0, y = 0;
            // A graphic counts only if both centre coordinates parse; the start and end corners
            // are not read.
            if (graphic->GetName() == "graphic" && TryParseVTReal(graphic->AttributeValue("center_x"), x) &&
                TryParseVTReal(graphic->AttributeValue("center_y"), y))
                points.push_back(CGPoint(x, y));
        }
    }
    return points;
}

void WriteFiducialMarkers(const tXmlTreeNodePtr& imageXml, const std::vector<CGPoint>& points)
{
    if (!imageXml.Get())
        return;
    RemoveMarkerLayers(imageXml);
    imageXml->SetModified(true);
    // The old layers are already gone here, so an empty list means deletion.
    if (points.empty())
        return;
    std::string layer = "<layer name=\"marker\">";
    // Each marker gets a box of 10 pixels to every side: centre x 50 gives start_x 40.000 and
    // end_x 60.000.
    for (const CGPoint& p : points)
        layer += "<graphic type=\"BallMarker\" center_x=\"" + Number(p.x) + "\" center_y=\"" + Number(p.y) +
                 "\" start_x=\"" + Number(p.x - 10) + "\" start_y=\"" + Number(p.y - 10) + "\" end_x=\"" +
                 Number(p.x + 10) + "\" end_y=\"" + Number(p.y + 10) + "\"/>";
    layer += "</layer>";
    CXmlTreeNode& overlay = *imageXml->GetOrAddChild("overlay_graphics", 0);
    const std::size_t index = overlay.AppendChild("layer");
    overlay.GetChildAt(index)->ParseXml(layer, false);
    overlay.SetModified(true);
}

int FindFiducialMarker(const std::vector<CGPoint>& points, const CGPoint& p, double tolerance)
{
    int best = -1;
    double bestDistance = tolerance;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double d = std::hypot(points[i].x - p.x, points[i].y - p.y);
        // The comparison includes equality, so a point exactly at the tolerance is found and the
        // later of two equally near points wins. Distances 5, 3 and 3 with tolerance 5 give index
        // 2.
        if (d <= bestDistance) {
            best = static_cast<int>(i);
            bestDistance = d;
        }
    }
    return best;
}
