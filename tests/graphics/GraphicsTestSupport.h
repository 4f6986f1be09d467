/*
 * Gives tests a layer whose drawing ends in a list of recorded operations, with known pen and font
 * settings. The layer has no pixel size yet; tests that draw at true size set it themselves.
 */
#pragma once
// A layer over a recording canvas, and helpers to look at what was drawn.

#include <algorithm>
#include <string>
#include <vector>

#include "graphics/Graphic.h"
#include "graphics/GraphicsLayer.h"
#include "graphics/RecordingCanvas.h"

struct tRecordingLayer
{
    // Declared before the layer, which is given its address, so it is destroyed after it.
    CRecordingCanvas canvas;
    CGraphicsLayer layer;
    tRecordingLayer()
    {
        RegisterGraphicClasses();
        layer.SetCanvas(&canvas);
        canvas.SetPenColor(0x0000FF);
        canvas.SetPenWidth(2);
        canvas.SetFontName("Sans");
        canvas.SetFontSize(10);
    }
    const std::vector<TCanvasOp>& Ops() const { return canvas.GetOps(); }
    // Copies, in drawing order, so the result outlives a later Clear.
    std::vector<TCanvasOp> OpsOf(TCanvasOp::Kind kind) const
    {
        std::vector<TCanvasOp> result;
        for (const TCanvasOp& op : canvas.GetOps())
            if (op.kind == kind)
                result.push_back(op);
        return result;
    }
};

// The ends must match in order; a line drawn backwards differs.
inline bool SameLine(const TCanvasOp& op, int x1, int y1, int x2, int y2)
{
    return op.kind == TCanvasOp::LineOp && op.x1 == x1 && op.y1 == y1 && op.x2 == x2 && op.y2 == y2;
}

// The text of the attribute child, or "<missing>".
inline std::string Attr(const tXmlTreeNodePtr& node, const std::string& name)
{
    return node->GetAttributeChildValue(name, "<missing>");
}
