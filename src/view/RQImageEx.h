// The grey-scale display with its own undo buffer: every change of the
// display settings and every rotation or flip that takes effect leaves a
// record of the values from before the change. Drags coalesce: a series of
// changes of one kind is one step until ForceNextToUndoBuffer.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "processing/RQUndoOperation.h"
#include "view/RQImage.h"

class TRQImageEx : public TRQImage
{
public:
    TRQImageEx();
    ~TRQImageEx() override;

    void SetInverted(bool inverted) override;
    void SetGamma(Currency gamma) override;
    void SetSqueeze(Currency squeeze) override;
    void SetContrast(int contrast) override;
    void SetBrightness(int brightness) override;
    void SetAutoWindowWidthPercent(int percent) override;
    void SetLogarithmOffset(int offset) override;
    void SetBaseOperation(TBaseOperation operation) override;
    void SetWindowingPriority(TWindowingPriority priority) override;
    void SetColorMap(TColorMapPtr map) override;
    bool SetLUTPresets(TRQImagePresetType preset) override;
    bool SetFreeLUTPresets(TBaseOperation baseOperation, TWindowingPriority priority, int brightness, int contrast,
                           int logarithmOffset, double gamma, double squeeze, bool inverted,
                           bool skipContrastBrightness) override;
    void SetCB(int brightness, int contrast) override;
    void LazyLaunchOnUndoEventGenerated() override;
    bool SetQAWindowing() override;
    bool RotateLeft() override;
    bool RotateRight() override;
    bool FlipVertical() override;
    bool FlipHorizontal() override;

    bool Undo(TRQUndoOperationType& type);
    bool GetPointerToLastUndoOperation(TRQUndoOperation** operation) const;
    bool TimeStampOfLastOperation(std::int64_t& stamp) const;
    bool TypeOfLastOperation(TRQUndoOperationType& type, std::string& caption, int& tag) const;
    bool SetLastOperationTag(int tag);
    void ForceNextToUndoBuffer() { Force = true; }
    void FitToMaxSize();
    void SetUndoBufferMaxSize(int size);
    int GetUndoBufferMaxSize() const { return UndoBufferMaxSize; }
    std::size_t GetUndoCount() const { return Buffer.size(); }
    bool AddToUndoBuffer(std::unique_ptr<TRQUndoOperation>& record);
    // While set (the display is being loaded), no record is taken.
    void SetLoading(bool loading) { Loading = loading; }

    TNotifyEvent OnUndoEventGenerated;
    bool LazyOnUndoEventLaunch = false;

private:
    class TUndoTarget;
    template <class Record, class Fill> void Coalesce(TRQUndoOperationType type, Fill fill, bool changed);
    void Record(std::unique_ptr<TRQUndoOperation> record, bool clearForce);
    bool NewestIs(TRQUndoOperationType type) const;
    // The window as a record keeps it.
    TRQUndoWindow KeptWindow() const;
    TRQFreePresetValues ReadFreePresetValues();

    std::deque<std::unique_ptr<TRQUndoOperation>> Buffer;
    int UndoBufferMaxSize = 100;
    bool Force = false;
    bool Loading = false;
    // While above 0 (inside a preset), the setters record nothing.
    int Suppress = 0;
};
