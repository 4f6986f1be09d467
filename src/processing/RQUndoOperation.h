// Undo records of the changes a user makes to a displayed image. Each record
// keeps what is needed to take its change back and tells its kind and caption;
// the image displays and the ROI master keep them in their undo buffers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "coretal/SafePtr.h"
#include "processing/ColorMap.h"
#include "processing/Currency.h"
#include "metadata/ImageEnums.h"

// Every undoable kind of the system. Codes 0, 1 and 20 have no record class
// here: filter operations are kept by the filter undo list, graphics
// operations by the overlay graphics.
enum TRQUndoOperationType : std::uint8_t
{
    uotFilter = 0,
    uotRemoveFilters = 1,
    uotRotate = 2,
    uotFlip = 3,
    uotInvert = 4,
    uotContrast = 5,
    uotBrightness = 6,
    uotCB = 7,
    uotAutoWindowing = 8,
    uotLogarithmOffset = 9,
    uotBaseOperation = 10,
    uotWindowingPriority = 11,
    uotPreset = 12,
    uotFreePreset = 13,
    uotMoveRoi = 14,
    uotDropRoi = 15,
    uotDeleteRoi = 16,
    uotGamma = 17,
    uotSqueeze = 18,
    uotQAWindowing = 19,
    uotGraphics = 20,
    uotColorMapChange = 21,
    uotDeleteAllRois = 22,
};

// Caption of a record kind (the words that follow "Undo"); empty for the
// kinds whose caption comes from elsewhere (0 and 20) and for unknown codes.
std::string UndoOperationCaption(TRQUndoOperationType type);

class TRQUndoOperation
{
public:
    TRQUndoOperation();
    virtual ~TRQUndoOperation() = default;
    TRQUndoOperation(const TRQUndoOperation&) = delete;
    TRQUndoOperation& operator=(const TRQUndoOperation&) = delete;

    virtual TRQUndoOperationType GetType() const = 0;
    virtual std::string GetCaption() const;

    std::int64_t TimeStamp = 0;
    std::int32_t Tag = 0;
};

class TRQUndoRotate : public TRQUndoOperation
{
public:
    TRQUndoOperationType GetType() const override { return uotRotate; }
    std::uint8_t Direction = 0; // 0 rotated left, 1 rotated right
};

class TRQUndoFlip : public TRQUndoOperation
{
public:
    TRQUndoOperationType GetType() const override { return uotFlip; }
    std::uint8_t Axis = 0; // 0 vertical flip, 1 horizontal flip
};

class TRQUndoInvert : public TRQUndoOperation
{
public:
    TRQUndoOperationType GetType() const override { return uotInvert; }
};

// The display's window before a change of contrast or brightness. Contrast
// and brightness are read off the window as whole per cents, so setting
// them back may give a window one step off the former one: undoing puts
// the kept window back itself.
struct TRQUndoWindow
{
    bool Kept = false;
    Currency Width = 0;
    Currency Offset = 0;
};

class TRQUndoContrast : public TRQUndoOperation
{
public:
    TRQUndoOperationType GetType() const override { return uotContrast; }
    std::int32_t Contrast = 0;
    TRQUndoWindow Window;
};

class TRQUndoBrightness : public TRQUndoOperation
{
public:
    TRQUndoOperationType GetType() const override { return uotBrightness; }
    std::int32_t Brightness = 0;
    TRQUndoWindow Window;
};

class TRQUndoCB : public TRQUndoOperation
{
public:
    TRQUndoOperationType GetType() const override { return uotCB; }
    std::int32_t Contrast = 0;
    std::int32_t Brightness = 0;
    TRQUndoWindow Window;
};

class TRQUndoAutoWindowing : public TRQUndoOperation
{
public:
    TRQUndoOperationType GetType() const override { return uotAutoWindowing; }
    std::int32_t AutoWindowWidthPercent = 0;
    std::int32_t Contrast = 0;
    std::int32_t Brightness = 0;
    TRQUndoWindow Window;
};

class TRQUndoLogarithmOffset : public TRQUndoOperation
{
public:
    TRQUndoOperationType GetType() const override { return uotLogarithmOffset; }
    std::int32_t LogarithmOffset = 0;
};

class TRQUndoBaseOperation : public TRQUndoOperation
{
public:
    TRQUndoOperationType GetType() const override { return uotBaseOperation; }
    TBaseOperation BaseOperation = boLinear;
};

class TRQUndoWindowingPriority : public TRQUndoOperation
{
public:
    TRQUndoOperationType GetType() const override { return uotWindowingPriority; }
    TWindowingPriority WindowingPriority = wpKeepContrastBrightness;
    std::int32_t Contrast = 0;
    std::int32_t Brightness = 0;
    TRQUndoWindow Window;
};

class TRQUndoPreset : public TRQUndoOperation
{
public:
    TRQUndoOperationType GetType() const override { return uotPreset; }
    TBaseOperation BaseOperation = boLinear;
    std::int32_t AutoWindowWidthPercent = 0;
    std::int32_t Contrast = 0;
    std::int32_t Brightness = 0;
    std::int32_t LogarithmOffset = 0;
    double Gamma = 0.0;   // currency value x 0.0001
    double Squeeze = 0.0; // currency value x 0.0001
    TRQUndoWindow Window;
};

// The settings that a free preset and a Q/A windowing record keep.
struct TRQFreePresetValues
{
    TBaseOperation BaseOperation = boLinear;
    TWindowingPriority WindowingPriority = wpKeepContrastBrightness;
    std::int32_t Contrast = 0;
    std::int32_t Brightness = 0;
    std::int32_t AutoWindowWidthPercent = 0;
    std::int32_t LogarithmOffset = 0;
    double Gamma = 0.0;   // currency value x 0.0001
    double Squeeze = 0.0; // currency value x 0.0001
    std::uint8_t Inverted = 0;
    TRQUndoWindow Window;
};

class TRQUndoFreePreset : public TRQUndoOperation, public TRQFreePresetValues
{
public:
    TRQUndoOperationType GetType() const override { return uotFreePreset; }
};

class TRQUndoQAWindowing : public TRQUndoOperation, public TRQFreePresetValues
{
public:
    TRQUndoOperationType GetType() const override { return uotQAWindowing; }
};

class TRQUndoGamma : public TRQUndoOperation
{
public:
    TRQUndoOperationType GetType() const override { return uotGamma; }
    Currency Gamma = 0;
};

class TRQUndoSqueeze : public TRQUndoOperation
{
public:
    TRQUndoOperationType GetType() const override { return uotSqueeze; }
    Currency Squeeze = 0;
};

class TRQUndoColorMapChange : public TRQUndoOperation
{
public:
    TRQUndoOperationType GetType() const override { return uotColorMapChange; }
    TColorMapPtr ColorMap; // copy of the map before the change
};

// The ROI lens and its rectangle record belong to the ROI master of the image
// view; the records only carry them.
class TRQRoiTool;

struct TRQRoiRect
{
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;
};

class TRQUndoMoveRoi : public TRQUndoOperation
{
public:
    TRQUndoOperationType GetType() const override { return uotMoveRoi; }
    TRQRoiRect PreviousRect;
    TRQRoiRect* RectRecord = nullptr;
    TRQRoiTool* Roi = nullptr;
};

class TRQUndoDropRoi : public TRQUndoOperation
{
public:
    TRQUndoOperationType GetType() const override { return uotDropRoi; }
    TRQRoiTool* Roi = nullptr;
};

// While the record holds the lens and its rectangle record it owns them; the
// ROI master frees both when it drops the record without undoing it.
class TRQUndoDeleteRoi : public TRQUndoOperation
{
public:
    TRQUndoOperationType GetType() const override { return uotDeleteRoi; }
    TRQRoiRect* RectRecord = nullptr;
    TRQRoiTool* Roi = nullptr;
};

class TRQUndoDeleteAllRois : public TRQUndoOperation
{
public:
    TRQUndoOperationType GetType() const override { return uotDeleteAllRois; }
    std::vector<TRQRoiRect*> RectRecords;
    std::vector<TRQRoiTool*> Rois;
};

// What undoing a display record needs of the grey-scale image display.
class TRQUndoImageTarget
{
public:
    virtual ~TRQUndoImageTarget() = default;
    virtual void RotateLeft() = 0;
    virtual void RotateRight() = 0;
    virtual void FlipVertical() = 0;
    virtual void FlipHorizontal() = 0;
    virtual bool GetInverted() = 0;
    virtual void SetInverted(bool inverted) = 0;
    virtual void SetContrast(int contrast) = 0;
    virtual void SetBrightness(int brightness) = 0;
    // Sets brightness first and contrast second, in one call.
    virtual void SetCB(int brightness, int contrast) = 0;
    virtual void SetAutoWindowWidthPercent(int percent) = 0;
    virtual TWindowingPriority GetWindowingPriority() = 0;
    virtual void SetWindowingPriority(TWindowingPriority priority) = 0;
    virtual void SetLogarithmOffset(int offset) = 0;
    virtual void SetBaseOperation(TBaseOperation operation) = 0;
    virtual void SetGamma(Currency gamma) = 0;
    virtual void SetSqueeze(Currency squeeze) = 0;
    virtual void SetColorMap(TColorMapPtr colorMap) = 0;
    // Puts the window back as it was kept.
    virtual void RestoreWindow(Currency width, Currency offset)
    {
        (void)width;
        (void)offset;
    }
};

// What undoing a ROI record needs of the ROI master.
class TRQRoiUndoTarget
{
public:
    virtual ~TRQRoiUndoTarget() = default;
    // Whether the rectangle record is still in the master's list.
    virtual bool HasRectRecord(const TRQRoiRect* rect) = 0;
    // Puts a lens back into the master's lists with its rectangle record.
    virtual void AddRoi(TRQRoiTool* roi, TRQRoiRect* rect) = 0;
    // Removes and frees a lens.
    virtual void DeleteRoi(TRQRoiTool* roi) = 0;
    virtual void SetRoiVisible(TRQRoiTool* roi, bool visible) = 0;
};

// Takes back the change of a display record (codes 2 to 13, 17 to 19, 21) on
// the display; false for records of other kinds. A colour-map record hands
// its held copy back to the display.
bool UndoImageOperation(TRQUndoOperation& operation, TRQUndoImageTarget& target);

// Takes back the change of a ROI record (codes 14, 15, 16, 22) on the ROI
// master; false for records of other kinds. Lenses and rectangle records
// handed back are forgotten by the record.
bool UndoRoiOperation(TRQUndoOperation& operation, TRQRoiUndoTarget& target);
