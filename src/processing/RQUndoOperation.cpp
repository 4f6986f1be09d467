/*
 * Takes recorded image and ROI changes back by switching on the kind code of the record and
 * replaying the kept values through a target interface. Display records and ROI records have
 * separate functions; each returns false for kinds outside its own, leaving the target untouched.
 * The record is cast to its class on the strength of GetType alone, so every class must report the
 * code that belongs to it. ROI records also lose their pointers when undone, because the lens then
 * belongs to the target or is gone.
 */
#include "processing/RQUndoOperation.h"

#include "coretal/UndoTimeStamp.h"

// Captions are not unique: uotContrast and uotAutoWindowing both give "contrast", and the two
// presets share one text, so a caption cannot serve as a key. The switch has no default label,
// which lets compilers warn when a new kind is added without a case.
std::string UndoOperationCaption(TRQUndoOperationType type)
{
    switch (type) {
    case uotRemoveFilters: return "remove filters";
    case uotRotate: return "rotate";
    case uotFlip: return "flip";
    case uotInvert: return "invert";
    case uotContrast: return "contrast";
    case uotBrightness: return "brightness";
    case uotCB: return "contrast/brightness";
    case uotAutoWindowing: return "contrast";
    case uotLogarithmOffset: return "logarithm offset";
    case uotBaseOperation: return "base operation";
    case uotWindowingPriority: return "toggle autobrightness";
    case uotPreset: return "image preset";
    case uotFreePreset: return "image preset";
    case uotMoveRoi: return "move ROI";
    case uotDropRoi: return "drop ROI";
    case uotDeleteRoi: return "delete ROI";
    case uotGamma: return "gamma";
    case uotSqueeze: return "squeeze";
    case uotQAWindowing: return "Q/A windowing";
    case uotColorMapChange: return "colormap change";
    case uotDeleteAllRois: return "delete all ROIs";
    case uotFilter:
    case uotGraphics:
        break;
    }
    return std::string();
}

// The stamp is taken at construction, not when the record enters a buffer, so records built early
// carry the earlier time.
TRQUndoOperation::TRQUndoOperation()
    : TimeStamp(UndoTimeStamp())
{
}

// GetType is pure virtual here, so this works only on a fully constructed derived record and must
// not be called from the base constructor.
std::string TRQUndoOperation::GetCaption() const
{
    return UndoOperationCaption(GetType());
}

namespace {

// A window kept by a record goes back while contrast and brightness keep
// it; under the automatic window the window follows its width percentage.
void RestoreKeptWindow(const TRQUndoWindow& window, TRQUndoImageTarget& target)
{
    // Asks the target for its current priority, not the record. Callers must therefore restore the
    // priority first, and must call this after setting contrast and brightness, whose setters
    // would otherwise have the last word on the window.
    if (window.Kept && target.GetWindowingPriority() == wpKeepContrastBrightness)
        target.RestoreWindow(window.Width, window.Offset);
}

void RestoreFreePreset(const TRQFreePresetValues& v, TRQUndoImageTarget& target)
{
    target.SetBaseOperation(v.BaseOperation);
    // Has to precede the window block below, since RestoreKeptWindow reads the priority back from
    // the target.
    target.SetWindowingPriority(v.WindowingPriority);
    target.SetLogarithmOffset(v.LogarithmOffset);
    target.SetGamma(CurrencyFromDouble(v.Gamma));
    target.SetSqueeze(CurrencyFromDouble(v.Squeeze));
    target.SetAutoWindowWidthPercent(v.AutoWindowWidthPercent);
    // Sets the kept state outright, unlike the invert record, which toggles whatever the display
    // shows now.
    target.SetInverted(v.Inverted != 0);
    if (v.WindowingPriority == wpKeepContrastBrightness) {
        target.SetContrast(v.Contrast);
        target.SetBrightness(v.Brightness);
        RestoreKeptWindow(v.Window, target);
    }
}

} // namespace

bool UndoImageOperation(TRQUndoOperation& operation, TRQUndoImageTarget& target)
{
    switch (operation.GetType()) {
    case uotRotate:
        // The record names the turn the user made, so the opposite one is applied: Direction 0 was
        // a left turn and is undone by a right turn.
        if (static_cast<TRQUndoRotate&>(operation).Direction == 0)
            target.RotateRight();
        else
            target.RotateLeft();
        return true;
    case uotFlip:
        // A flip is its own inverse, so the same axis is flipped again.
        if (static_cast<TRQUndoFlip&>(operation).Axis == 0)
            target.FlipVertical();
        else
            target.FlipHorizontal();
        return true;
    case uotInvert:
        // Nothing is kept for this kind; undoing depends on the display still being in the state
        // the operation left.
        target.SetInverted(!target.GetInverted());
        return true;
    case uotContrast: {
        auto& r = static_cast<TRQUndoContrast&>(operation);
        target.SetContrast(r.Contrast);
        RestoreKeptWindow(r.Window, target);
        return true;
    }
    case uotBrightness: {
        auto& r = static_cast<TRQUndoBrightness&>(operation);
        target.SetBrightness(r.Brightness);
        RestoreKeptWindow(r.Window, target);
        return true;
    }
    case uotCB: {
        auto& r = static_cast<TRQUndoCB&>(operation);
        // Brightness goes first in this call although the record declares contrast first. Both are
        // integers, so a swap would compile without complaint.
        target.SetCB(r.Brightness, r.Contrast);
        RestoreKeptWindow(r.Window, target);
        return true;
    }
    case uotAutoWindowing: {
        auto& r = static_cast<TRQUndoAutoWindowing&>(operation);
        target.SetAutoWindowWidthPercent(r.AutoWindowWidthPercent);
        // The width percentage goes back under either priority, but contrast and brightness only
        // while the display keeps them.
        if (target.GetWindowingPriority() == wpKeepContrastBrightness) {
            target.SetContrast(r.Contrast);
            target.SetBrightness(r.Brightness);
            RestoreKeptWindow(r.Window, target);
        }
        return true;
    }
    case uotLogarithmOffset:
        target.SetLogarithmOffset(static_cast<TRQUndoLogarithmOffset&>(operation).LogarithmOffset);
        return true;
    case uotBaseOperation:
        target.SetBaseOperation(static_cast<TRQUndoBaseOperation&>(operation).BaseOperation);
        return true;
    case uotWindowingPriority: {
        auto& r = static_cast<TRQUndoWindowingPriority&>(operation);
        // The order matters when the display is now automatic and the record holds
        // wpKeepContrastBrightness: without this call first, RestoreKeptWindow would still see the
        // automatic priority and skip the kept window.
        target.SetWindowingPriority(r.WindowingPriority);
        if (r.WindowingPriority == wpKeepContrastBrightness) {
            target.SetContrast(r.Contrast);
            target.SetBrightness(r.Brightness);
            RestoreKeptWindow(r.Window, target);
        }
        return true;
    }
    case uotPreset: {
        auto& r = static_cast<TRQUndoPreset&>(operation);
        target.SetBaseOperation(r.BaseOperation);
        target.SetLogarithmOffset(r.LogarithmOffset);
        target.SetGamma(CurrencyFromDouble(r.Gamma));
        target.SetSqueeze(CurrencyFromDouble(r.Squeeze));
        target.SetAutoWindowWidthPercent(r.AutoWindowWidthPercent);
        // This record holds no priority of its own, so the one now set on the display decides
        // whether contrast, brightness and window are restored.
        if (target.GetWindowingPriority() == wpKeepContrastBrightness) {
            target.SetContrast(r.Contrast);
            target.SetBrightness(r.Brightness);
            RestoreKeptWindow(r.Window, target);
        }
        return true;
    }
    case uotFreePreset:
        RestoreFreePreset(static_cast<TRQUndoFreePreset&>(operation), target);
        return true;
    case uotQAWindowing:
        RestoreFreePreset(static_cast<TRQUndoQAWindowing&>(operation), target);
        return true;
    case uotGamma:
        // Already a Currency here, whereas the preset records keep gamma and squeeze as doubles
        // and need converting.
        target.SetGamma(static_cast<TRQUndoGamma&>(operation).Gamma);
        return true;
    case uotSqueeze:
        target.SetSqueeze(static_cast<TRQUndoSqueeze&>(operation).Squeeze);
        return true;
    case uotColorMapChange:
        target.SetColorMap(static_cast<TRQUndoColorMapChange&>(operation).ColorMap);
        return true;
    default:
        return false;
    }
}

bool UndoRoiOperation(TRQUndoOperation& operation, TRQRoiUndoTarget& target)
{
    switch (operation.GetType()) {
    case uotMoveRoi: {
        auto& r = static_cast<TRQUndoMoveRoi&>(operation);
        // RectRecord is a bare pointer into the master's list. The membership check comes before
        // the write because the rectangle may have been removed since the move; in that case
        // nothing is written and the record still counts as undone.
        if (r.RectRecord != nullptr && target.HasRectRecord(r.RectRecord))
            *r.RectRecord = r.PreviousRect;
        return true;
    }
    case uotDropRoi: {
        auto& r = static_cast<TRQUndoDropRoi&>(operation);
        if (r.Roi != nullptr)
            target.DeleteRoi(r.Roi);
        // DeleteRoi has freed the lens, so the pointer must not survive. A second undo finds null,
        // does nothing and returns true.
        r.Roi = nullptr;
        return true;
    }
    case uotDeleteRoi: {
        auto& r = static_cast<TRQUndoDeleteRoi&>(operation);
        if (r.Roi != nullptr) {
            // The lens must be back in the master's lists before its visibility is set. From here
            // on the master owns both objects, which is why the record's pointers are cleared
            // below.
            target.AddRoi(r.Roi, r.RectRecord);
            target.SetRoiVisible(r.Roi, true);
        }
        r.Roi = nullptr;
        r.RectRecord = nullptr;
        return true;
    }
    case uotDeleteAllRois: {
        auto& r = static_cast<TRQUndoDeleteAllRois&>(operation);
        if (!r.Rois.empty() && r.Rois.size() == r.RectRecords.size()) {
            // The two lists run in parallel: entry i of Rois belongs with entry i of RectRecords,
            // so they must be filled in the same order.
            for (std::size_t i = 0; i < r.Rois.size(); ++i) {
                target.AddRoi(r.Rois[i], r.RectRecords[i]);
                target.SetRoiVisible(r.Rois[i], true);
            }
        }
        r.Rois.clear();
        r.RectRecords.clear();
        return true;
    }
    default:
        return false;
    }
}
