/*
 * Turns plain state values into what a tomography window allows or shows: the set of enabled
 * actions, bookmark positions, frame margins, percentages, captions and the question asked on
 * closing. The functions keep no state of their own and work from their arguments. Action sets are
 * built in layers: the base function fills a set, then the projection or reconstruction function
 * adds and erases names in it, and a name missing at the end is not enabled. The close question is
 * first chosen as an enum value, which a second function turns into text.
 */
#include "tomo/ZQMFormRules.h"

#include <cmath>
#include <cstdio>

#include "settings/ValueConversions.h"

namespace {

void Add(TZQMActionNames& names, std::initializer_list<const char*> list)
{
    for (const char* name : list) {
        names.insert(name);
    }
}

// Decides a name both ways: unlike Add it also removes one, so the last rule applied to a name
// wins over earlier layers.
void SetRuleAction(TZQMActionNames& names, const char* name, bool enabled)
{
    if (enabled) {
        names.insert(name);
    } else {
        names.erase(name);
    }
}

}  // namespace

// Goes through the restricted states first and returns early for each; the full list is only
// reached by a loaded window outside view mode 3 and angle adjustment. The window functions carry
// on after such a return, so their own names apply in those states too unless they test for them.
TZQMActionNames ZQMBaseEnabledActions(const TZQMActionState& s)
{
    TZQMActionNames names;
    if (!s.Loaded) {
        return names;
    }
    // Tested before AngleAdjust, so the 3D-measurement view keeps its short list even while an
    // angle is being adjusted.
    if (s.ViewMode == 3) {
        Add(names, {"ActionOLGColor", "ActionPointTool", "ActionOLGTextTool"});
        SetRuleAction(names, "ActionOLGDeleteSelected", s.HasImage);
        return names;
    }
    // The set stays empty here; RecoSeriesEnabledActions puts in the names that remain usable
    // during the adjustment.
    if (s.AngleAdjust) {
        return names;
    }
    // None of these depends on a current image; names that need one belong in the HasImage block
    // below.
    Add(names, {"ActionEditImageInfo",
                "ActionEditImageNotes",
                "ActionDICOMImageInfo",
                "ActionInvertGrayscale",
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
                "ActionFilterSharpening5x5",
                "ActionFilterSharpening7x7",
                "ActionFilterSharpening9x9",
                "ActionFilterSharpening11x11",
                "ActionFilterSharpening",
                "ActionFilterEdgeEnhance",
                "ActionFitToView",
                "ActionApplyDefaultSettings",
                "ActionCopyToClipboard_View",
                "ActionExportWindow",
                "ActionExportRawData",
                "ActionDICOMExport",
                "ActionToggleOverlayInfo",
                "ActionToggleBadPixelCorrection",
                "ActionImagePresetLinear",
                "ActionImagePresetLog",
                "ActionImagePresetHighEq",
                "ActionImagePresetMedEq",
                "ActionImagePresetLowEq",
                "ActionRestoreOriginal",
                "ActionRemoveFilters",
                "ActionQAWindowing",
                "ActionTogglePseudo",
                "ActionSetPseudoColor",
                "ActionDeleteImage",
                "ActionStoreImage",
                "ActionPointTool",
                "ActionZoomTool",
                "ActionZoomInTool",
                "ActionZoomOutTool",
                "ActionCBTool",
                "ActionSetStackView",
                "ActionSetMatrixView"});
    SetRuleAction(names, "ActionSaveImage", !s.SavedOrReadOnly);
    if (s.HasImage) {
        Add(names, {"ActionUndo", "ActionCopyToClipboard_Image", "ActionExportEntireImage", "ActionToggleDrawings",
                    "ActionToggleMarkers", "ActionToggleRois", "ActionOLGColor", "ActionOLGLineWidth",
                    "ActionTogglePseudoColor", "ActionShowAllGraphics", "ActionHideAllGraphics",
                    "ActionCreateImageCopy", "ActionColorPickTool", "ActionLinearRoiTool", "ActionEqualizedRoiTool",
                    "ActionEqualizedCyanRoiTool", "ActionMagnificationRoiTool", "ActionEqMagnificationRoiTool",
                    "ActionOLGLineTool", "ActionOLGTextTool", "ActionOLGArrowTool", "ActionOLGRectTool",
                    "ActionOLGCircleTool", "ActionOLGFreeLineTool"});
    }
    SetRuleAction(names, "ActionPanTool", !s.FitToView);
    SetRuleAction(names, "ActionToggleBookmarkFilter", s.AnyBookmarked);
    SetRuleAction(names, "ActionToggleImageBookmark", s.HasImage && !s.BookmarkFilter);
    // The two conditions are opposites, so exactly one of the pair is enabled.
    SetRuleAction(names, "ActionAssociateWithPan", !s.PanoramaAssociated);
    SetRuleAction(names, "ActionRemovePanAssociation", s.PanoramaAssociated);
    return names;
}

// Lays the projection window's rules over the base set. Only Loaded is tested again, so the names
// below are set whatever the view mode.
TZQMActionNames ProjSeriesEnabledActions(const TZQMActionState& s, bool originalCalibration)
{
    TZQMActionNames names = ZQMBaseEnabledActions(s);
    if (!s.Loaded) {
        return names;
    }
    // Erasing a name that is not in the set does nothing, so this list keeps the actions off in
    // the projection window whether or not the base rules add them.
    for (const char* off : {"ActionFilter3DSumWeak", "ActionFilter3DSumNormal", "ActionFilter3DSumStrong",
                            "ActionToggleMeasurements", "ActionToggleImplants", "ActionShowImplantDialog",
                            "ActionOLGAngleTool", "ActionOLGMultiLineMeasureTool", "ActionOLGFreeAngleTool",
                            "ActionOLGMeasureImplant", "ActionImplantTool", "ActionAdjustSliceAngle",
                            "ActionLockSliceAngle", "ActionResetSliceAngleToZero",
                            "ActionResetSliceAngleToSuggestion", "ActionResetSliceAngle", "ActionShowCubeView",
                            "ActionSliceSumThicknessMinimum"}) {
        names.erase(off);
    }
    SetRuleAction(names, "ActionOLGDeleteSelected", s.HasImage);
    SetRuleAction(names, "ActionOLGDeleteAll", s.HasImage);
    SetRuleAction(names, "ActionToggleIgnoreImage", s.HasImage);
    Add(names, {"ActionStartReconstruction", "ActionUpdateFiducialCalibData", "ActionFindFiducials",
                "ActionFindFiducialsManually", "ActionEditFiducials"});
    // A reset needs an original calibration to go back to.
    SetRuleAction(names, "ActionResetFiducialCalibData", originalCalibration);
    return names;
}

// Treats angle adjustment as a state of its own. The base set is then empty, and what gets in is
// the image-dependent measuring and implant tools, the slice-angle actions and the cube view.
TZQMActionNames RecoSeriesEnabledActions(const TZQMActionState& s)
{
    TZQMActionNames names = ZQMBaseEnabledActions(s);
    if (!s.Loaded) {
        return names;
    }
    if (s.ViewMode == 3) {
        // Added without looking at HasImage, so in this view the delete action is enabled even
        // where the base rule left it out.
        Add(names, {"ActionOLGDeleteSelected", "ActionOLGMultiLineMeasureTool"});
        return names;
    }
    if (!s.AngleAdjust) {
        Add(names, {"ActionFilter3DSumWeak", "ActionFilter3DSumNormal", "ActionFilter3DSumStrong"});
    }
    for (const char* name : {"ActionToggleMeasurements", "ActionToggleImplants", "ActionOLGDeleteSelected",
                             "ActionOLGDeleteAll", "ActionShowImplantDialog", "ActionOLGAngleTool",
                             "ActionOLGMultiLineMeasureTool", "ActionOLGFreeAngleTool", "ActionOLGMeasureImplant",
                             "ActionImplantTool"}) {
        SetRuleAction(names, name, s.HasImage);
    }
    // Adjusting and locking need a current image as well as an inactive bookmark filter; the
    // resets below ask only for the latter.
    SetRuleAction(names, "ActionAdjustSliceAngle", s.HasImage && !s.BookmarkFilter);
    SetRuleAction(names, "ActionLockSliceAngle", s.HasImage && !s.BookmarkFilter);
    for (const char* name : {"ActionResetSliceAngleToZero", "ActionResetSliceAngleToSuggestion",
                             "ActionResetSliceAngle"}) {
        SetRuleAction(names, name, !s.BookmarkFilter);
    }
    // Skipped during angle adjustment: the base set is empty then, so there is nothing to erase,
    // and the minimum thickness action stays disabled.
    if (!s.AngleAdjust) {
        for (const char* name : {"ActionToggleIgnoreImage", "ActionStartReconstruction",
                                 "ActionUpdateFiducialCalibData", "ActionResetFiducialCalibData",
                                 "ActionFindFiducials", "ActionFindFiducialsManually", "ActionEditFiducials"}) {
            names.erase(name);
        }
        names.insert("ActionSliceSumThicknessMinimum");
    }
    names.insert("ActionShowCubeView");
    return names;
}

int ZQMFirstBookmarkedIndex(const std::vector<bool>& bookmarks)
{
    for (std::size_t i = 0; i < bookmarks.size(); ++i) {
        if (bookmarks[i]) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Looks at every slot once and keeps the best so far; a bookmark on i itself wins with distance 0.
// With bookmarks at 2 and 6 and i = 4, both are 2 away, and 2 is kept because it is met first.
int ZQMNearestBookmarkedIndex(const std::vector<bool>& bookmarks, int i)
{
    const int count = static_cast<int>(bookmarks.size());
    // An empty vector also leaves here, because no i lies within zero slots.
    if (i < 0 || i >= count) {
        return -1;
    }
    // While best is -1 the first bookmark is taken at any distance, so the starting value of
    // bestDistance does not matter.
    int best = -1;
    int bestDistance = 0;
    for (int k = 0; k < count; ++k) {
        if (!bookmarks[k]) {
            continue;
        }
        const int distance = k > i ? k - i : i - k;
        // A later candidate must be strictly nearer: the lower index wins a tie.
        if (best < 0 || distance < bestDistance) {
            best = k;
            bestDistance = distance;
        }
    }
    return best;
}

// In matrix view Left and Right add up to 7 pixels per column plus 1, Top and Bottom to 8 per row
// plus 16. For 3 columns and 3 rows that is 7 + 4 = 11 left, 7 + 3 + 1 = 11 right, 8 + 4 = 12 top
// and 8 + 16 + 4 = 28 bottom: 22 across and 40 down. A view mode other than 1, 2 or 3 leaves the
// rectangle at its defaults.
TRQFormRect ZQMViewFrameMargins(int viewMode, int columns, int rows)
{
    TRQFormRect r;
    // These two modes get fixed margins whatever matrix size is passed.
    if (viewMode == 1 || viewMode == 3) {
        r.Left = r.Top = r.Right = 4;
        r.Bottom = 20;
    } else if (viewMode == 2) {
        r.Left = r.Right = 7 * (columns / 2);
        // The halving above drops an odd column, so its 7 pixels are shared out here as 4 and 3.
        if (columns % 2 != 0) {
            r.Left += 4;
            r.Right += 3;
        }
        r.Top = 8 * (rows / 2);
        // Taken from Top before an odd row adds its 4 pixels, which is why that branch has to
        // raise both sides.
        r.Bottom = r.Top + 16;
        if (rows % 2 != 0) {
            r.Top += 4;
            r.Bottom += 4;
        }
        r.Right += 1;
    }
    return r;
}

int ZQMProgressPercent(int value, int minimum, int maximum)
{
    // Guards the division below against a zero range.
    if (maximum == minimum) {
        return 0;
    }
    // The differences are formed in double, so a range close to the limits of int cannot overflow.
    // Position 3 in the range 1 to 9 gives 100 * 2 / 8 = 25. The result is not clamped: a value
    // outside the range gives less than 0 or more than 100.
    const double percent = 100.0 * (static_cast<double>(value) - minimum) / (static_cast<double>(maximum) - minimum);
    return static_cast<int>(std::lround(percent));
}

// Finds the place of the leading digit and derives the decimals from it. "0.0456" with 2 digits
// has exponent -2, so 2 - 1 + 2 = 3 decimals give "0.046". "123.4" with 2 digits would need -1
// decimals, gets 0 and becomes "123": digits before the point are not rounded away.
std::string ZQMSignificantText(const std::string& text, int digits)
{
    double value = 0.0;
    if (!TryStrToFloatAnySeparator(text, value, 0.0) || !std::isfinite(value) || digits <= 0) {
        return text;
    }
    // Zero has no leading digit: log10 would give minus infinity and no usable exponent.
    if (value == 0.0) {
        return "0";
    }
    const int exponent = static_cast<int>(std::floor(std::log10(std::fabs(value))));
    int decimals = digits - 1 - exponent;
    // A negative precision counts as none given, and snprintf would then print six decimals.
    if (decimals < 0) {
        decimals = 0;
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    std::string result = buffer;
    // Written without the locale's separator.
    for (char& c : result) {
        if (c == ',') {
            c = '.';
        }
    }
    return result;
}

// Puts the caption together from left to right and leaves out the area, exposure and read-only
// parts when they have nothing to show. KV "60", MA "7" and ExposureTime "0.2" read 60 kV 7.0 mA
// 0.200 s inside the angle brackets.
std::string ProjSeriesCaption(const TZQMProjCaptionParts& p, const std::string& vtpLabel,
                              const std::string& readOnlyLabel)
{
    std::string caption = vtpLabel;
    if (!p.AreaText.empty()) {
        caption += " [" + p.AreaText + "]";
    }
    caption += "  " + p.Date + " " + p.Time;
    if (p.ShowExposure) {
        std::string exposure;
        if (!p.KV.empty()) {
            exposure += ZQMSignificantText(p.KV, 2) + " kV";
        }
        if (!p.MA.empty()) {
            exposure += " " + ZQMSignificantText(p.MA, 2) + " mA";
        }
        if (!p.ExposureTime.empty()) {
            exposure += " " + ZQMSignificantText(p.ExposureTime, 3) + " s";
        }
        if (!p.SeriesDose.empty()) {
            exposure += " " + ZQMSignificantText(p.SeriesDose, 3) + " mGycm\xC2\xB2";
        }
        // Every part after the first brings its own leading blank, so without a KV the text would
        // begin with one. With no part filled the text is empty and the brackets are dropped.
        exposure = TrimText(exposure);
        if (!exposure.empty()) {
            caption += " <" + exposure + ">";
        }
    }
    if (p.ReadOnly) {
        caption += " - " + readOnlyLabel;
    }
    return caption;
}

std::string RecoSeriesCaption(const std::string& vtrLabel, const std::string& date, const std::string& time,
                              const std::string& areaShortText, double thicknessMm, bool readOnly,
                              const std::string& readOnlyLabel)
{
    std::string caption = vtrLabel + "  " + date + " " + time + " - " + areaShortText + " - " +
                          FloatToPlainStr(thicknessMm, 1, true) + "mm";
    if (readOnly) {
        caption += " - " + readOnlyLabel;
    }
    return caption;
}

// The reasons for closing silently come first, then the question of whether saving is possible at
// all. A saveStatus of 2 means saved and 1 changed since; the rest is treated as not saved yet
// while the database is connected.
TZQMCloseQuestion ZQMCloseQuestion(bool closeWithoutQuery, bool readOnly, bool closingAccepted, int saveStatus,
                                   bool databaseConnected, bool directDeviceSource)
{
    if (closeWithoutQuery || readOnly || closingAccepted || saveStatus == 2) {
        return TZQMCloseQuestion::None;
    }
    if (databaseConnected) {
        return saveStatus == 1 ? TZQMCloseQuestion::SaveChanged : TZQMCloseQuestion::SaveUnsaved;
    }
    // Only a capture that was never saved can be kept for later. With the database down, status 0
    // from a device gives KeepTemporary, while status 1 from the same device falls through to
    // CloseWithoutSaving.
    if (directDeviceSource && saveStatus == 0) {
        return TZQMCloseQuestion::KeepTemporary;
    }
    return TZQMCloseQuestion::CloseWithoutSaving;
}

std::string ZQMCloseQuestionText(TZQMCloseQuestion question)
{
    // The switch has no default, so an enum value added without its own case gives the empty text,
    // just as None does.
    switch (question) {
    case TZQMCloseQuestion::SaveChanged:
        return "Series has been changed. Do you want to save the changes?";
    case TZQMCloseQuestion::SaveUnsaved:
        return "Series has not been saved yet. Do you want to save it before closing?";
    case TZQMCloseQuestion::KeepTemporary:
        return "Series has been changed and it cannot be saved because connection to database is down. Do you "
               "want to keep captured series in temporary location so that it can be restored later?";
    case TZQMCloseQuestion::CloseWithoutSaving:
        return "Series has been changed and it cannot be saved because connection to database is down. Do you "
               "want to close series without saving?";
    case TZQMCloseQuestion::None:
        break;
    }
    return std::string();
}

// Character i belongs to slot i, in the same form that ZQMSeriesImageMask gives: real, empty, real
// becomes "101".
std::string ZQMImageUsageFlags(const std::vector<bool>& realImages)
{
    std::string flags;
    for (bool real : realImages) {
        flags += real ? '1' : '0';
    }
    return flags;
}
