/*
 * Holds the table that maps action bits to names and expands a set of such bits into a list of
 * names. AddFormActionNames makes two passes over the same bits: the first takes names from the
 * table by position, the second adds extra names that depend on a bit already in the table.
 * Including the header here matters, because its extern declaration gives the constant array
 * external linkage.
 */
#include "controls/FormActions.h"

// The position in this array is the bit number, so inserting, removing or reordering an entry
// changes the meaning of every later bit and of the numbers in the links table below. The numbers
// between the entries give the index of the entry that follows. A new name at the end needs a
// larger kFormActionCount: too many entries do not compile, while too few leave null pointers at
// the end, which must not reach the string list.
const std::array<const char*, kFormActionCount> kFormActionNames = {
    "ActionEditImageInfo",
    "ActionEditImageNotes",
    "ActionDICOMImageInfo",
    "ActionSaveImage",
    "ActionInvertGrayscale",
    "ActionFlipHorizontal",
    "ActionFlipVertical",
    "ActionRotateLeft",
    "ActionRotateRight",
    "ActionFilterEdgeDetectDiag1",
    // 10
    "ActionFilterEdgeDetectDiag2",
    "ActionFilterEdgeDetectHorz",
    "ActionFilterEdgeDetectVert",
    "ActionFilterEdgeDetectAll",
    "ActionFilterEmboss",
    "ActionFilterMedian",
    "ActionFilterNoiseReduction",
    "ActionFilterUnsharpMasking",
    "ActionFilterUnsharpMasking2",
    "ActionFilterUnsharpMasking3",
    // 20
    "ActionFilterSharpening5x5",
    "ActionFilterSharpening7x7",
    "ActionFilterSharpening9x9",
    "ActionFilterSharpening11x11",
    "ActionFilterSharpening",
    "ActionFilterEdgeEnhance",
    "ActionFilter3DSumWeak",
    "ActionFilter3DSumNormal",
    "ActionFilter3DSumStrong",
    "ActionUndo",
    // 30
    "ActionFitToView",
    "ActionApplyDefaultSettings",
    "ActionCopyToClipboard_View",
    "ActionCopyToClipboard_Image",
    "ActionExportWindow",
    "ActionExportEntireImage",
    "ActionExportRawData",
    "ActionExportFMSWindow",
    "ActionExportFMSImages",
    "ActionDICOMExport",
    // 40
    "ActionQuickExport",
    "ActionToggleOverlayInfo",
    "ActionToggleDrawings",
    "ActionToggleMeasurements",
    "ActionToggleImplants",
    "ActionToggleMarkers",
    "ActionToggleRois",
    "ActionOLGColor",
    "ActionOLGLineWidth",
    "ActionOLGDeleteSelected",
    // 50
    "ActionOLGDeleteAll",
    "ActionShowImplantDialog",
    "ActionToggleBadPixelCorrection",
    "ActionTogglePseudoColor",
    "ActionShowAllGraphics",
    "ActionHideAllGraphics",
    "ActionViewFullscreen",
    "ActionImagePresetLinear",
    "ActionImagePresetLog",
    "ActionImagePresetHighEq",
    // 60
    "ActionImagePresetMedEq",
    "ActionImagePresetLowEq",
    "ActionRestoreOriginal",
    "ActionRemoveFilters",
    "ActionQAWindowing",
    "ActionCreateImageCopy",
    "ActionTogglePseudo",
    "ActionSetPseudoColor",
    "ActionImageStored",
    "ActionMoveToPatient",
    // 70
    "ActionDeleteImage",
    "ActionStoreImage",
    "ActionPointTool",
    "ActionPanTool",
    "ActionZoomTool",
    "ActionZoomInTool",
    "ActionZoomOutTool",
    "ActionColorPickTool",
    "ActionCBTool",
    "ActionCropImage",
    // 80
    "ActionLinearRoiTool",
    "ActionEqualizedRoiTool",
    "ActionEqualizedCyanRoiTool",
    "ActionMagnificationRoiTool",
    "ActionEqMagnificationRoiTool",
    "ActionOLGLineTool",
    "ActionOLGTextTool",
    "ActionOLGAngleTool",
    "ActionOLGArrowTool",
    "ActionOLGRectTool",
    // 90
    "ActionOLGCircleTool",
    "ActionOLGMultiLineMeasureTool",
    "ActionOLGFreeAngleTool",
    "ActionOLGCalibrateTool",
    "ActionOLGFreeLineTool",
    "ActionOLGMeasureImplant",
    "ActionImplantTool",
    "ActionImportToCurrentForm",
    "ActionExtractImageFromCurrentForm",
    "ActionExtractAndCloseImageFromCurrentForm",
    // 100
    "ActionRecaptureLastImage",
    "ActionRecaptureSelectedImage",
    "ActionToggleImageGroupViewMode",
    "ActionSetStackView",
    "ActionSetMatrixView",
    "ActionSelectAllVTImages",
    "ActionAdjustSliceAngle",
    "ActionLockSliceAngle",
    "ActionResetSliceAngleToZero",
    "ActionResetSliceAngleToSuggestion",
    // 110
    "ActionResetSliceAngle",
    "ActionToggleIgnoreImage",
    "ActionStartReconstruction",
    "ActionToggleBookmarkFilter",
    "ActionToggleImageBookmark",
    "ActionAssociateWithPan",
    "ActionRemovePanAssociation",
    "ActionShowCubeView",
    "ActionUpdateFiducialCalibData",
    "ActionResetFiducialCalibData",
    // 120
    "ActionFindFiducials",
    "ActionFindFiducialsManually",
    "ActionEditFiducials",
    "ActionExportAndLaunchZovuzRQ",
    "ActionExportAndLaunchZovuzQN",
    "ActionSliceSumThicknessMinimum",
};

bool AddFormActionNames(std::vector<std::string>* list, TRQFormActions actions)
{
    // The null check comes first, so a caller without a list gets false before any bit is looked
    // at. Otherwise names are added behind what the list already holds, without a check for
    // duplicates, and an empty set still returns true.
    if (!list)
        return false;
    for (std::size_t i = 0; i < kFormActionCount; ++i)
        if (actions.test(i))
            list->push_back(kFormActionNames[i]);
    struct Link {
        std::size_t bit;
        const char* name;
    };
    // These names have no bit of their own and follow the bit of a table entry. One bit may occur
    // several times: with bits 24 and 125 set, the first pass adds ActionFilterSharpening and
    // ActionSliceSumThicknessMinimum, then this one adds ActionFilterAndChangeSharpening and the
    // three further thicknesses.
    static const Link links[] = {
        {68, "ActionImageNotStored"},
        {24, "ActionFilterAndChangeSharpening"},
        {25, "ActionFilterAndChangeEdgeEnhance"},
        {39, "ActionDICOMExportAnonymous"},
        {110, "ActionResetSliceAngleAndChange"},
        {96, "ActionApplyAndChangeImplantTool"},
        {125, "ActionSliceSumThicknessModerate"},
        {125, "ActionSliceSumThicknessThick"},
        {125, "ActionSliceSumThicknessMaximum"},
    };
    // The bits must stay below kFormActionCount, because test throws std::out_of_range for a
    // larger position.
    for (const Link& link : links)
        if (actions.test(link.bit))
            list->push_back(link.name);
    return true;
}
