#pragma once
// The program's own mouse cursors: their numbers, resource names, picture
// files and hot spots. The GUI registers them once at start
// (LoadCustomCursors in controls/qt/Cursors.h).

#include "settings/ControlTypes.h"

#include <array>

struct TRQCustomCursorInfo {
    TCursor Number;
    const char* ResourceName;
    const char* File;  // inside the controls' resources
    int HotX;
    int HotY;
};

inline constexpr TCursor crZoom = 6666;
inline constexpr TCursor crPencil = 6667;
inline constexpr TCursor crConBrig = 6668;
inline constexpr TCursor crZoomIn = 6669;
inline constexpr TCursor crZoomOut = 6670;
inline constexpr TCursor crMagicSelect = 6671;
inline constexpr TCursor crMeas3DDraw = 6672;
inline constexpr TCursor crMeas3DNoDraw = 6673;
inline constexpr TCursor crMeas3DSelect = 6674;
// The overlay graphics' drawing tools (1007 is not used).
inline constexpr TCursor crPencilLine = 1000;
inline constexpr TCursor crPencilFreeLine = 1001;
inline constexpr TCursor crPencilArrow = 1002;
inline constexpr TCursor crPencilCircle = 1003;
inline constexpr TCursor crPencilRectangle = 1004;
inline constexpr TCursor crPencilAngle = 1005;
inline constexpr TCursor crPencilMeasure = 1006;
inline constexpr TCursor crRotation = 1008;
// The standard text cursor (not one of the pictures below).
inline constexpr TCursor crIBeam = -4;

inline constexpr std::array<TRQCustomCursorInfo, 17> kCustomCursors{{
    {crZoom, "ZOOM_CURSOR", "cursors/zoom.xpm", 12, 12},
    {crPencil, "PENCIL_CURSOR", "cursors/pencil.xpm", 1, 30},
    {crConBrig, "CONBRIG_CURSOR", "cursors/conbrig.xpm", 15, 15},
    {crZoomIn, "ZOOMIN_CURSOR", "cursors/zoomin.xpm", 12, 12},
    {crZoomOut, "ZOOMOUT_CURSOR", "cursors/zoomout.xpm", 12, 12},
    {crMagicSelect, "MAGICSELECT_CURSOR", "cursors/magicselect.xpm", 24, 7},
    {crMeas3DDraw, "MEAS3D_DRAW_CURSOR", "cursors/meas3d_draw.xpm", 15, 15},
    {crMeas3DNoDraw, "MEAS3D_NODRAW_CURSOR", "cursors/meas3d_nodraw.xpm", 15, 15},
    {crMeas3DSelect, "MEAS3D_SELECT_CURSOR", "cursors/meas3d_select.xpm", 15, 15},
    {crPencilLine, "PENCIL_LINE", "cursors/pencil_line.xpm", 1, 30},
    {crPencilFreeLine, "PENCIL_FREELINE", "cursors/pencil_freeline.xpm", 1, 30},
    {crPencilArrow, "PENCIL_ARROW", "cursors/pencil_arrow.xpm", 1, 30},
    {crPencilCircle, "PENCIL_CIRCLE", "cursors/pencil_circle.xpm", 1, 30},
    {crPencilRectangle, "PENCIL_RECTANGLE", "cursors/pencil_rectangle.xpm", 1, 30},
    {crPencilAngle, "PENCIL_ANGLE", "cursors/pencil_angle.xpm", 1, 30},
    {crPencilMeasure, "PENCIL_MEASURE", "cursors/pencil_measure.xpm", 1, 30},
    {crRotation, "ROTATION", "cursors/rotation.xpm", 15, 15},
}};

// The entry of a cursor number, or null.
const TRQCustomCursorInfo* FindCustomCursor(TCursor number);
