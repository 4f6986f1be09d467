#pragma once
// The program's own mouse cursors: their numbers, resource names, picture
// files and hot spots. The GUI registers them once at start
// (LoadCustomCursors in controls/qt/Cursors.h).

#include "controls/ControlTypes.h"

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

inline constexpr std::array<TRQCustomCursorInfo, 9> kCustomCursors{{
    {crZoom, "ZOOM_CURSOR", "cursors/zoom.xpm", 12, 12},
    {crPencil, "PENCIL_CURSOR", "cursors/pencil.xpm", 1, 30},
    {crConBrig, "CONBRIG_CURSOR", "cursors/conbrig.xpm", 15, 15},
    {crZoomIn, "ZOOMIN_CURSOR", "cursors/zoomin.xpm", 12, 12},
    {crZoomOut, "ZOOMOUT_CURSOR", "cursors/zoomout.xpm", 12, 12},
    {crMagicSelect, "MAGICSELECT_CURSOR", "cursors/magicselect.xpm", 24, 7},
    {crMeas3DDraw, "MEAS3D_DRAW_CURSOR", "cursors/meas3d_draw.xpm", 15, 15},
    {crMeas3DNoDraw, "MEAS3D_NODRAW_CURSOR", "cursors/meas3d_nodraw.xpm", 15, 15},
    {crMeas3DSelect, "MEAS3D_SELECT_CURSOR", "cursors/meas3d_select.xpm", 15, 15},
}};

// The entry of a cursor number, or null.
const TRQCustomCursorInfo* FindCustomCursor(TCursor number);
