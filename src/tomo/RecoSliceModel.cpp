/*
 * Holds a reconstruction window's angle adjustment mode, cube view and slice-sum thickness, and
 * carries the user's changes to the viewer port. The free functions at the top keep no state: they
 * turn per-slice values into flags, colours and texts, and the model's list methods gather their
 * input from the viewer. Steps that lose work ask the user first. Where a method drives the
 * viewer, it does so before it sends state codes through Changed, so a listener that queries the
 * viewer finds the new state. The model works without a viewer too: lists are then empty and angle
 * or lock requests are ignored.
 */
#include "tomo/RecoSliceModel.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "documents/DocumentMessages.h"
#include "metadata/ImageStorage.h"
#include "metadata/SeriesInfo.h"
#include "metadata/VTImageInfo.h"
#include "settings/Translator.h"
#include "shell/ShellPorts.h"

bool ZQMAreSliceAnglesAdjusted(const std::vector<double>& angles, const std::vector<double>& suggestions)
{
    // Pairs are compared up to the end of the shorter list; surplus entries are ignored, and an
    // empty list means not adjusted.
    const std::size_t count = std::min(angles.size(), suggestions.size());
    for (std::size_t i = 0; i < count; ++i) {
        // 1.05 minus 1.0 comes out as 0.05000000000000004 in binary; without the extra room that
        // exact tolerance would already count as adjusted.
        if (std::fabs(angles[i] - suggestions[i]) > ZQMAdjustedAngleTolerance + ZQMAngleComparisonRoom) {
            return true;
        }
    }
    return false;
}

std::vector<std::int32_t> ZQMSliceMarkerColors(const std::vector<bool>& bookmarked, const std::vector<bool>& locked)
{
    // The bookmark list sets the length of the result; a lock list that is shorter counts as
    // unlocked for the rest.
    const std::size_t count = bookmarked.size();
    std::vector<std::int32_t> colors(count, ZQMMarkerNone);
    for (std::size_t i = 0; i < count; ++i) {
        const bool isLocked = i < locked.size() && locked[i];
        // A bookmark wins over a lock, and the first and last slice get no lock colour. With five
        // locked slices and a bookmark on the middle one the result is none, locked, bookmarked,
        // locked, none.
        if (bookmarked[i]) {
            colors[i] = ZQMMarkerBookmarked;
        } else if (isLocked && i != 0 && i + 1 != count) {
            colors[i] = ZQMMarkerLocked;
        }
    }
    return colors;
}

std::string ZQMAngleText(double angle)
{
    char buffer[64];
    // to_chars writes the shortest text that reads back as the same double, whatever the locale,
    // so 0.1 gives "0.1"; very small values may take exponent form. It adds no terminating zero,
    // hence the string is built from result.ptr.
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), angle);
    return std::string(buffer, result.ptr);
}

bool ZQMHas3DTextures(IRQOpenGLInfo* info)
{
    return info && info->IsOpenGLExtensionSupported("GL_EXT_texture3D");
}

std::string ZQMRecoFilterDescription(bool anglesAdjusted, TRQSliceSumThickness thickness, bool filtered,
                                     const std::string& filterList)
{
    std::vector<std::string> lines;
    if (anglesAdjusted) {
        lines.push_back(Translate("Slice angles adjusted"));
    }
    if (thickness != sstMinimum) {
        lines.push_back(Translate(SliceSumThicknessText(thickness)));
    }
    // This line is always present, while the two above appear just when they apply; a filter list
    // starts on a line of its own below the heading.
    lines.push_back(filtered ? Translate("Filtered") + ":\r\n" + filterList : Translate("Unfiltered"));
    std::string text;
    for (const std::string& line : lines) {
        text += (text.empty() ? "" : "\r\n") + line;
    }
    return text;
}

std::vector<bool> ZQMSliceAcceptedFlags(const std::vector<tXmlTreeNodePtr>& frameXmls)
{
    std::vector<bool> flags;
    flags.reserve(frameXmls.size());
    for (const tXmlTreeNodePtr& xml : frameXmls) {
        bool accepted = false;
        // A missing element or one that is no number counts as outside.
        flags.push_back(xml.Get() && GetSliceInAcceptableRange(xml, accepted) && accepted);
    }
    return flags;
}

// ---- the model ----

void TRQRecoSliceModel::Changed(std::initializer_list<int> codes)
{
    if (OnStateChanged) {
        for (int code : codes) {
            OnStateChanged(code);
        }
    }
}

bool TRQRecoSliceModel::Confirm(const std::string& text)
{
    // The text is translated here, so callers pass the untranslated English. Any answer other than
    // Yes counts as a refusal.
    return docmsg::Show(Translate(text), docmsg::Warning, docmsg::Yes | docmsg::No) == docmsg::ResultYes;
}

void TRQRecoSliceModel::Warn(const std::string& text)
{
    docmsg::Show(Translate(text), docmsg::Warning, docmsg::Ok);
}

bool TRQRecoSliceModel::AreSliceAnglesAdjusted() const
{
    if (!Viewer) {
        return false;
    }
    std::vector<double> angles, suggestions;
    for (int i = 0; i < Viewer->GetSliceCount(); ++i) {
        angles.push_back(Viewer->GetSliceAngle(i));
        suggestions.push_back(Viewer->GetSliceAngleSuggestion(i));
    }
    return ZQMAreSliceAnglesAdjusted(angles, suggestions);
}

void TRQRecoSliceModel::SetAngleAdjustMode(bool on)
{
    if (on == AngleAdjustMode || !Viewer) {
        return;
    }
    if (!on) {
        // After a No the mode stays on, the viewer keeps its adjustments and no code is sent.
        if (Confirm("Are you sure you want to exit angle adjustment mode? Any unlocked slice angle adjustments "
                    "will be lost.")) {
            Viewer->LeaveAngleAdjustment();
            AngleAdjustMode = false;
            Changed({24, 33, 25});
            if (OnUpdateEnabledActions) {
                OnUpdateEnabledActions();
            }
        }
    } else {
        // The tool request comes before both checks, so it is made even when the mode is then
        // refused.
        Viewer->RequestTool(0);
        if (!ZQMHas3DTextures(OpenGL)) {
            Warn("Angles cannot be adjusted on this computer. Display adapter doesn't support 3D textures.");
        } else if (Viewer->EnterAngleAdjustment()) {
            // The mode is set once the viewer has accepted it and before the codes go out, so a
            // listener that asks GetAngleAdjustMode gets true.
            AngleAdjustMode = true;
            Changed({24, 33});
            if (OnUpdateEnabledActions) {
                OnUpdateEnabledActions();
            }
        } else {
            // A refused entry is followed by a leave, so the viewer is not left part of the way
            // into the mode. AngleAdjustMode was never set, so there is no change to report.
            Viewer->LeaveAngleAdjustment();
        }
    }
    AdjustingLockedSlice = false;
}

void TRQRecoSliceModel::ViewerStartAdjustingLockedSlice()
{
    AdjustingLockedSlice = true;
    Changed({25});
}

void TRQRecoSliceModel::SelectionChanged()
{
    // Code 25 goes out just when the flag really falls; ordinary selection changes stay silent.
    if (AdjustingLockedSlice) {
        AdjustingLockedSlice = false;
        Changed({25});
    }
}

bool TRQRecoSliceModel::GetSliceAngleLocked() const
{
    // While a locked slice is being adjusted it reads as unlocked, whatever the viewer holds,
    // until it is locked again or the selection changes.
    if (!Viewer || (AngleAdjustMode && AdjustingLockedSlice)) {
        return false;
    }
    return Viewer->GetLastSelectedSliceLocked();
}

void TRQRecoSliceModel::SetSliceAngleLocked(bool locked)
{
    if (!Viewer) {
        return;
    }
    static const char* const unlockQuestion =
        "Are you sure you want to unlock slice angle? Unlocking the angle will remove all overlay graphics and "
        "measurements drawn on the image.";
    bool changed = false;
    if (AngleAdjustMode) {
        if (locked) {
            // There is no test for an existing lock here: a locked slice that was adjusted must be
            // locked again to take its new angle.
            Viewer->LockLastSelectedSlice();
            changed = true;
        } else if (Viewer->GetLastSelectedSliceLocked() && Confirm(unlockQuestion)) {
            Viewer->DeleteGraphics(false);
            Viewer->SetLastSelectedSliceLocked(false);
            changed = true;
        }
        // Cleared before the codes are sent, because GetSliceAngleLocked would otherwise still
        // answer false to a listener for a slice just locked.
        AdjustingLockedSlice = false;
    } else if (locked != Viewer->GetLastSelectedSliceLocked()) {
        // Outside the mode a request for the state the slice already has does nothing. Locking
        // needs no question; unlocking does, since it removes the current image's graphics.
        if (locked || Confirm(unlockQuestion)) {
            if (!locked) {
                Viewer->DeleteGraphics(false);
            }
            Viewer->SetLastSelectedSliceLocked(locked);
            changed = true;
        }
    }
    if (changed) {
        Changed({25, 34, 35, 8});
    }
}

bool TRQRecoSliceModel::ResetSliceAngles(int kind)
{
    if (!Viewer) {
        return false;
    }
    if (OnClearMeasurementSelection) {
        OnClearMeasurementSelection();
    }
    if (!Confirm("Are you sure you want to reset slice angles? All overlay graphics and measurements drawn on the "
                 "images will be removed.")) {
        return false;
    }
    // Graphics of all images go, not just the current one as with unlocking, because the reset
    // moves every slice.
    Viewer->DeleteGraphics(true);
    bool result = false;
    if (kind == 0) {
        result = Viewer->ResetAnglesToZero();
    } else if (kind == 1) {
        result = Viewer->ResetAnglesToSuggestions();
        if (OnUpdateMeasurementSlices) {
            OnUpdateMeasurementSlices();
        }
    }
    // When the viewer reports failure no code is sent and the series is not marked as changed.
    if (result) {
        Changed({25, 34, 35, 8});
        if (OnUpdateEnabledActions) {
            OnUpdateEnabledActions();
        }
        if (OnMarkSeriesChanged) {
            OnMarkSeriesChanged();
        }
    }
    return result;
}

void TRQRecoSliceModel::SetCubeViewVisible(bool on)
{
    if (on == CubeView) {
        return;
    }
    // The adapter matters just for switching on; switching off always works. A refusal leaves
    // CubeView as it was and sends no codes.
    if (on && !ZQMHas3DTextures(OpenGL)) {
        Warn("Cube view cannot be used on this computer. Display adapter doesn't support 3D textures.");
        return;
    }
    CubeView = on;
    if (Viewer) {
        // An image must be selected before the cube view is shown, so the first visible one is
        // taken if there is none.
        if (on && !Viewer->HasSelectedImage()) {
            Viewer->SelectFirstVisibleImage();
        }
        Viewer->SetShowCubeView(on);
    }
    Changed({33, 42});
}

void TRQRecoSliceModel::SetSliceSumThickness(TRQSliceSumThickness thickness)
{
    // Classes are compared, not counts: a count from SetSliceSumCount that falls into the current
    // class changes nothing.
    if (thickness == Thickness) {
        return;
    }
    Thickness = thickness;
    SliceSumCount = SliceCount(thickness);
    if (Viewer) {
        Viewer->SetSliceSumThickness(SliceSumCount);
    }
    Changed({43, 8});
    if (OnUpdateCaption) {
        OnUpdateCaption();
    }
}

double TRQRecoSliceModel::GetSliceSumThicknessMm(const tXmlTreeNodePtr& firstImageXml) const
{
    double width = 0.0, height = 0.0, depth = 0.0;
    bool calibrated = false;
    // Five summed slices with a voxel depth of 0.2 mm give 1.0 mm; without a voxel size they give
    // 5 * 0.234 = 1.17 mm. The calibrated flag is not consulted, so an uncalibrated size is used
    // as well.
    if (firstImageXml.Get() && GetVoxelSize(firstImageXml, width, height, depth, calibrated)) {
        return SliceSumCount * depth;
    }
    return SliceSumCount * ZQMDefaultSliceThicknessMm;
}

void TRQRecoSliceModel::InitSliceSumThickness(const tXmlTreeNodePtr& sourceXml, const tXmlTreeNodePtr& viewXml,
                                              TRQSliceSumThickness defaultThickness)
{
    int stored = 1;
    const bool present = sourceXml.Get() && GetSeriesSliceSumThickness(sourceXml, stored);
    // The fields are set directly rather than through SetSliceSumThickness, which returns early
    // for an unchanged class and would then leave the viewer without its count. No state codes are
    // sent here.
    Thickness = present ? NearestThickness(stored) : defaultThickness;
    SliceSumCount = SliceCount(Thickness);
    // Writes back when the source named no count or one that is not the exact count of its class,
    // so both XMLs agree with the count in use. Either node may be null and is then skipped.
    if (!present || SliceSumCount != stored) {
        for (const tXmlTreeNodePtr& xml : {viewXml, sourceXml}) {
            if (xml.Get()) {
                SetSeriesSliceSumThickness(xml, SliceSumCount);
            }
        }
    }
    if (Viewer) {
        Viewer->SetSliceSumThickness(SliceSumCount);
    }
}

std::vector<bool> TRQRecoSliceModel::GetSliceLockedFlags() const
{
    std::vector<bool> flags;
    // The viewer test sits in the loop condition, so a missing viewer gives an empty list.
    for (int i = 0; Viewer && i < Viewer->GetSliceCount(); ++i) {
        flags.push_back(Viewer->GetSliceLocked(i));
    }
    return flags;
}

std::vector<std::int32_t> TRQRecoSliceModel::GetSliceMarkerColors() const
{
    std::vector<bool> bookmarked;
    for (int i = 0; Viewer && i < Viewer->GetSliceCount(); ++i) {
        bookmarked.push_back(Viewer->GetImageBookmarked(i));
    }
    return ZQMSliceMarkerColors(bookmarked, GetSliceLockedFlags());
}

bool TRQRecoSliceModel::GetSliceAngleTexts(std::vector<std::string>* angles,
                                           std::vector<std::string>* suggestions) const
{
    // Both lists are emptied before the checks below, so a false result never leaves old texts
    // behind. Either pointer may be null when just one list is wanted.
    for (std::vector<std::string>* list : {angles, suggestions}) {
        if (list) {
            list->clear();
        }
    }
    if (!Viewer || (!angles && !suggestions)) {
        return false;
    }
    const int count = Viewer->GetSliceCount();
    for (std::vector<std::string>* list : {angles, suggestions}) {
        if (list) {
            list->reserve(static_cast<std::size_t>(count));
        }
    }
    for (int i = 0; i < count; ++i) {
        if (angles) {
            angles->push_back(ZQMAngleText(Viewer->GetSliceAngle(i)));
        }
        if (suggestions) {
            suggestions->push_back(ZQMAngleText(Viewer->GetSliceAngleSuggestion(i)));
        }
    }
    return true;
}

void TRQRecoSliceModel::ResetContents()
{
    // Neither the viewer nor the handlers are told; the viewer, OpenGL and callback members stay
    // connected.
    AngleAdjustMode = false;
    AdjustingLockedSlice = false;
    CubeView = false;
    Thickness = sstMinimum;
    SliceSumCount = 1;
}
