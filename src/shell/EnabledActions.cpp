#include "shell/EnabledActions.h"

#include <vector>

#include "shell/RQState.h"

namespace {

const std::vector<std::string> kFormActionNames = {"ActionEditImageInfo",
                                                   "ActionEditImageNotes",
                                                   "ActionDICOMImageInfo",
                                                   "ActionSaveImage",
                                                   "ActionInvertGrayscale",
                                                   "ActionFlipHorizontal",
                                                   "ActionFlipVertical",
                                                   "ActionRotateLeft",
                                                   "ActionRotateRight",
                                                   "ActionFilterEdgeDetectDiag1",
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
                                                   "ActionFindFiducials",
                                                   "ActionFindFiducialsManually",
                                                   "ActionEditFiducials",
                                                   "ActionExportAndLaunchZovuzRQ",
                                                   "ActionExportAndLaunchZovuzQN",
                                                   "ActionSliceSumThicknessMinimum"};

} // namespace

const std::string& GetFormActionName(int position)
{
    static const std::string none;
    if (position < 0 || position >= static_cast<int>(kFormActionNames.size())) {
        return none;
    }
    return kFormActionNames[static_cast<std::size_t>(position)];
}

void AddFormActionNames(const TRQFormActionSet& actions, TRQNameList& names)
{
    for (std::size_t i = 0; i < actions.size(); ++i) {
        if (actions.test(i)) {
            names.insert(kFormActionNames[i]);
        }
    }
    if (actions.test(68)) {
        names.insert("ActionImageNotStored");
    }
    if (actions.test(24)) {
        names.insert("ActionFilterAndChangeSharpening");
    }
    if (actions.test(25)) {
        names.insert("ActionFilterAndChangeEdgeEnhance");
    }
    if (actions.test(39)) {
        names.insert("ActionDICOMExportAnonymous");
    }
    if (actions.test(110)) {
        names.insert("ActionResetSliceAngleAndChange");
    }
    if (actions.test(96)) {
        names.insert("ActionApplyAndChangeImplantTool");
    }
    if (actions.test(125)) {
        names.insert("ActionSliceSumThicknessModerate");
        names.insert("ActionSliceSumThicknessThick");
        names.insert("ActionSliceSumThicknessMaximum");
    }
}

void GetEnabledActionNames(const TRQEnabledActionsInput& input, TRQNameList& names)
{
    TRQFormActionSet form = input.FormActions;
    const TRQState* state = input.State;
    if (!state || state->GetStarting() || state->GetScanning()) {
        // Nothing at all while the program starts or scans.
        return;
    }
    form.set(kFormActionPointTool);
    names.insert("ActionShowAboutBox");
    if (input.HasActiveImageForm) {
        names.insert("ActionStudyInfo");
    }
    if (input.ImageFormCount > 0) {
        names.insert({"ActionCascadeWindows", "ActionTileWindows", "ActionCloseWindows", "ActionMinimizeWindows"});
    }
    names.insert({"ActionExit", "ActionOpenPatient", "ActionOnScreenKeyboard", "ActionToggleImageController",
                  "ActionToggleMeasurementToolbar", "ActionToggleDrawingsToolbar", "ActionToggleNavigator",
                  "ActionToggleFlipRotateToolbar"});
    if (state->DicomMode) {
        names.insert("ActionToggleStudyManager");
    }
    if (input.ImageFormCount > 0) {
        names.insert("ActionPrint");
    }
    const IRQStudyManager* manager = input.StudyManager;
    if (manager && manager->HasUsableButton(IRQStudyManager::smbColumns)) {
        names.insert("ActionEditStudyMngrColumns");
    }
    if (state->PatientActive) {
        names.insert({"ActionOpenImage", "ActionEditPatient", "ActionClosePatient", "ActionPatientInfo"});
        if (manager && input.StudyManagerVisible) {
            if (manager->HasUsableButton(IRQStudyManager::smbEdit)) {
                names.insert("ActionEditSelectedStudy");
            }
            if (manager->HasUsableButton(IRQStudyManager::smbActivate)) {
                names.insert("ActionActivateSelectedStudy");
            }
            if (manager->HasUsableButton(IRQStudyManager::smbRefresh)) {
                names.insert("ActionRefreshStudyList");
            }
        }
    }
    names.insert("ActionMouseButtonSwap");
    // The viewer never stores.
    form.reset(kFormActionStoreImage);
    AddFormActionNames(form, names);
}
