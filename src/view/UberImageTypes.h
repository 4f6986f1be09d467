// Value types of the composed image view: the active mouse tool, the
// measurement unit, the kinds of undo notification and the layer selection
// of the sized renderers.
#pragma once

#include <cstdint>

enum TRQActiveTool : std::uint8_t
{
    rqatPoint = 0,
    rqatZoom = 1,
    rqatZoomIn = 2,
    rqatZoomOut = 3,
    rqatPan = 4,
    rqatColorPick = 5,
    rqatCB = 6,
    rqatCrop = 7,
    rqatLine = 8,
    rqatFreeLine = 9,
    rqatArrow = 10,
    rqatText = 11,
    rqatAngle = 12,
    rqatFreeAngle = 13,
    rqatRectangle = 14,
    rqatCircle = 15,
    rqatMultiLineMeasure = 16,
    rqatMeasureImplant = 17,
    rqatCalibrate = 18,
    rqatBallMarker = 19,
    rqatLinearRoi = 20,
    rqatEqualizedRoi = 21,
    rqatEqualizedCyanRoi = 22,
    rqatMagnificationRoi = 23,
    rqatEqMagnificationRoi = 24,
};

inline bool IsRoiTool(TRQActiveTool tool) { return tool >= rqatLinearRoi && tool <= rqatEqMagnificationRoi; }

enum TRQMeasurementUnit : std::uint8_t
{
    muMillimeter = 0,
    muInch = 1,
};

// 0 an image display made an undo record, 1 the overlay graphics, 2 the ROIs.
enum TRQUndoEventType : std::uint8_t
{
    uetImage = 0,
    uetGraphics = 1,
    uetRoi = 2,
};

// Layers of a sized picture: 0 as shown; 1 all graphics groups, ROIs and
// pseudo colours on; 2 texts, graphics, ROIs and pseudo colours off and a
// grey-scale colour map; 3 only the texts off.
enum TRQImageGetStyle : std::uint8_t
{
    igsAsShown = 0,
    igsAllOverlays = 1,
    igsPlainImage = 2,
    igsNoTexts = 3,
};

// Sources of undoable operations, in the view's numbering.
enum TRQUndoSource : std::uint8_t
{
    usImage = 0,
    usRoi = 1,
    usFilter = 2,
    usGraphics = 3,
};
