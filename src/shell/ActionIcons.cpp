// Which symbol of the icon theme each action shows. The build reads the
// quoted icon paths of this file to copy the symbols into the resources, so
// every path written here must exist in the theme.

#include "shell/ActionIcons.h"

namespace {

// Each row pairs an action's name with a theme path, written without a file extension. Several
// actions may share a symbol, as the sharpening filters do, but an action's name should stand in
// one row only: the lookup stops at the first match, so a later row with the same name would have
// no effect on it. The order of the rows matters for nothing else in the lookup, and the groups
// serve the reader. Keep each path as one whole literal, because the build finds it by its quotes.
const std::vector<TRQActionIconInfo> kIcons = {
    // The built-in toolbar.
    {"ActionOpenPatient", "actions/22/edit-find-user"},
    {"ActionOpenImage", "actions/22/document-open"},
    {"ActionPrint", "actions/22/document-print"},
    {"ActionDICOMPrint", "actions/22/document-print"},
    {"ActionToggleImageController", "actions/22/adjustlevels"},
    {"ActionToggleGraphicsMenu", "actions/22/view-visible"},
    {"ActionFitToView", "actions/22/zoom-fit-best"},
    {"ActionPointTool", "actions/22/tool-pointer"},
    {"ActionZoomTool", "actions/22/zoom-select"},
    {"ActionPanTool", "actions/22/transform-browse"},
    {"ActionOLGMultiLineMeasureTool", "actions/22/measure"},
    {"ActionOLGDeleteSelected", "actions/22/edit-delete"},
    {"ActionFilterMedian", "actions/22/blurfx"},
    {"ActionFilterNoiseReduction", "actions/22/blurfx"},
    {"ActionFilterNoiseReductionMenu", "actions/22/blurfx"},
    {"ActionFilterSharpening", "actions/22/sharpenimage"},
    {"ActionFilterAndChangeSharpening", "actions/22/sharpenimage"},
    {"ActionFilterSharpening5x5", "actions/22/sharpenimage"},
    {"ActionFilterSharpening7x7", "actions/22/sharpenimage"},
    {"ActionFilterSharpening9x9", "actions/22/sharpenimage"},
    {"ActionFilterSharpening11x11", "actions/22/sharpenimage"},
    {"ActionFilterUnsharpMasking", "actions/22/sharpenimage"},
    {"ActionFilterUnsharpMasking2", "actions/22/sharpenimage"},
    {"ActionFilterUnsharpMasking3", "actions/22/sharpenimage"},
    {"ActionUndo", "actions/22/edit-undo"},
    {"ActionRestoreOriginal", "actions/22/document-revert"},
    {"ActionToggleImageGroupViewMode", "actions/22/view-list-icons"},

    // Program and patient.
    {"ActionExit", "actions/22/application-exit"},
    {"ActionShowAboutBox", "actions/22/help-about"},
    {"ActionOptionsDialog", "actions/22/configure"},
    {"ActionPatientInfo", "actions/22/user-properties"},
    {"ActionPasteFromClipboard", "actions/22/edit-paste"},

    // Image.
    {"ActionEditImageInfo", "actions/22/document-properties"},
    {"ActionEditImageNotes", "actions/22/view-pim-notes"},
    {"ActionCopyToClipboard_View", "actions/22/edit-copy"},
    {"ActionCopyToClipboard_Image", "actions/22/edit-copy"},
    {"ActionSaveImage", "actions/22/document-save"},
    {"ActionSaveAllImages", "actions/22/document-save-all"},
    {"ActionExportEntireImage", "actions/22/document-export"},
    {"ActionExportWindow", "actions/22/document-export"},
    {"ActionDeleteImage", "actions/22/edit-delete"},
    {"ActionCropImage", "actions/22/transform-crop"},
    {"ActionViewFullscreen", "actions/22/view-fullscreen"},
    {"ActionRemoveFilters", "actions/22/edit-clear"},
    {"ActionInvertGrayscale", "actions/22/invertimage"},
    {"ActionFlipVertical", "actions/22/object-flip-vertical"},
    {"ActionFlipHorizontal", "actions/22/object-flip-horizontal"},
    {"ActionRotateLeft", "actions/22/object-rotate-left"},
    {"ActionRotateRight", "actions/22/object-rotate-right"},

    // Viewing tools.
    {"ActionZoomInTool", "actions/22/zoom-in"},
    {"ActionZoomOutTool", "actions/22/zoom-out"},
    {"ActionCBTool", "actions/22/contrast"},
    {"ActionColorPickTool", "actions/22/color-picker"},
    {"ActionTogglePseudo", "actions/22/color-management"},
    {"ActionToggleNavigator", "actions/22/compass"},
    {"ActionSetMatrixView", "actions/22/view-grid"},

    // Graphics.
    {"ActionToggleDrawings", "actions/22/draw-freehand"},
    {"ActionToggleMeasurements", "actions/22/measure"},
    {"ActionToggleMarkers", "actions/22/flag"},
    {"ActionTogglePseudoColor", "actions/22/color-management"},
    {"ActionToggleRois", "actions/22/select-rectangular"},
    {"ActionShowAllGraphics", "actions/22/layer-visible-on"},
    {"ActionHideAllGraphics", "actions/22/layer-visible-off"},
    {"ActionOLGPointTool", "actions/22/tool-pointer"},
    {"ActionOLGLineTool", "actions/22/draw-line"},
    {"ActionOLGTextTool", "actions/22/draw-text"},
    {"ActionOLGAngleTool", "actions/22/snap-angle"},
    {"ActionOLGArrowTool", "actions/22/draw-arrow"},
    {"ActionOLGRectTool", "actions/22/draw-rectangle"},
    {"ActionOLGCircleTool", "actions/22/draw-ellipse"},
    {"ActionOLGFreeLineTool", "actions/22/draw-freehand"},
    {"ActionOLGDeleteAll", "actions/22/edit-clear-all"},

    // Windows.
    {"ActionCascadeWindows", "actions/22/window-duplicate"},
    {"ActionTileWindows", "actions/22/games-config-tiles"},
    {"ActionCloseWindows", "actions/22/window-close"},
    {"ActionMinimizeWindows", "actions/22/window-minimize"},
};

// Stands outside the table because it belongs to no action, yet it has to stay a quoted path in
// this file so that the build copies this symbol as well. It comes from the 64 folder, unlike the
// 22 of the action symbols.
const char* const kProgramIcon = "mimetypes/64/image-x-generic";

}  // namespace

// Hands out the table itself and not a copy. The reference stays valid until the program's static
// objects are destroyed, and the rows do not change after they are built. They are built during
// static initialization, so the static initializers of other source files must not rely on them
// yet.
const std::vector<TRQActionIconInfo>& GetActionIconTable() { return kIcons; }

// Searches the rows from the top and compares whole names, including letter case: "ActionUndo"
// gives "actions/22/edit-undo", while "actionundo" gives an empty text.
std::string GetActionIconName(const std::string& action)
{
    for (const TRQActionIconInfo& info : kIcons) {
        if (action == info.Action) {
            return info.Icon;
        }
    }
    // An action without a row is no error. Since no row has an empty path, an empty answer always
    // means that the action is not listed.
    return "";
}

// Points to a string literal, so the caller must not free it and may keep it as long as the
// program runs.
const char* GetProgramIconName() { return kProgramIcon; }
