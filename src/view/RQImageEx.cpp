/*
 * Keeps an undo history around the display setters of TRQImage. An overriding setter notes the old
 * values and passes them to Record, which appends them to Buffer and trims the oldest entries; the
 * newest sit at the back, where Undo takes them. Force breaks a run of coalesced changes, Suppress
 * keeps the setters from recording while a preset runs, and Loading turns records away. The preset
 * methods read the old values up front and leave one record for the whole preset.
 */
#include "view/RQImageEx.h"

namespace {

// With LazyOnUndoEventLaunch set, AddToUndoBuffer stores records of these kinds without raising
// the event. They are exactly the kinds whose setters coalesce, so a new coalescing kind belongs
// here too.
bool IsLazyKind(TRQUndoOperationType type)
{
    switch (type) {
    case uotContrast:
    case uotBrightness:
    case uotCB:
    case uotAutoWindowing:
    case uotLogarithmOffset:
    case uotGamma:
    case uotSqueeze: return true;
    default: return false;
    }
}

} // namespace

// Undoing goes through the setters of TRQImage, so it never records.
class TRQImageEx::TUndoTarget : public TRQUndoImageTarget
{
public:
    explicit TUndoTarget(TRQImageEx& image) : I(image) {}
    // The TRQImage:: qualifier switches off virtual dispatch. A plain I.RotateLeft() would run the
    // override in TRQImageEx and add a new record in the middle of an undo.
    void RotateLeft() override { I.TRQImage::RotateLeft(); }
    void RotateRight() override { I.TRQImage::RotateRight(); }
    void FlipVertical() override { I.TRQImage::FlipVertical(); }
    void FlipHorizontal() override { I.TRQImage::FlipHorizontal(); }
    bool GetInverted() override { return I.GetInverted(); }
    void SetInverted(bool v) override { I.TRQImage::SetInverted(v); }
    void SetContrast(int v) override { I.TRQImage::SetContrast(v); }
    void SetBrightness(int v) override { I.TRQImage::SetBrightness(v); }
    void SetCB(int b, int c) override
    {
        I.TRQImage::SetBrightness(b);
        I.TRQImage::SetContrast(c);
    }
    void SetAutoWindowWidthPercent(int v) override { I.TRQImage::SetAutoWindowWidthPercent(v); }
    TWindowingPriority GetWindowingPriority() override { return I.GetGenerator().WindowingPriority; }
    void SetWindowingPriority(TWindowingPriority v) override { I.TRQImage::SetWindowingPriority(v); }
    void SetLogarithmOffset(int v) override { I.TRQImage::SetLogarithmOffset(v); }
    void SetBaseOperation(TBaseOperation v) override { I.TRQImage::SetBaseOperation(v); }
    void SetGamma(Currency v) override { I.TRQImage::SetGamma(v); }
    void SetSqueeze(Currency v) override { I.TRQImage::SetSqueeze(v); }
    void SetColorMap(TColorMapPtr v) override { I.TRQImage::SetColorMap(v); }
    void RestoreWindow(Currency width, Currency offset) override { I.RestoreWindow(width, offset); }

private:
    // A reference, so the target must not outlive the image; Undo creates it on the stack for a
    // single operation.
    TRQImageEx& I;
};

TRQImageEx::TRQImageEx() = default;

TRQImageEx::~TRQImageEx() = default;

// Takes ownership only on success: while loading, or for a null record, it returns false and the
// caller's pointer is untouched. It does not trim, so a direct caller has to call FitToMaxSize
// itself.
bool TRQImageEx::AddToUndoBuffer(std::unique_ptr<TRQUndoOperation>& record)
{
    if (Loading || !record) return false;
    // Read now, because the move into the buffer leaves record null.
    const TRQUndoOperationType type = record->GetType();
    Buffer.push_back(std::move(record));
    // The handler runs before Record trims, so with a limit of 100 it can see 101 records.
    if (!(LazyOnUndoEventLaunch && IsLazyKind(type)) && OnUndoEventGenerated) OnUndoEventGenerated(this);
    return true;
}

// Raises the event that was held back during a series. Without lazy mode it does nothing, as
// AddToUndoBuffer has already raised the event. It does not check whether a record was added since
// the last call.
void TRQImageEx::LazyLaunchOnUndoEventGenerated()
{
    if (LazyOnUndoEventLaunch && OnUndoEventGenerated) OnUndoEventGenerated(this);
}

// Force is cleared only once a record is stored, so a request from ForceNextToUndoBuffer outlasts
// changes made while loading. Presets, rotations and flips pass false and leave the request
// standing for the next setter.
void TRQImageEx::Record(std::unique_ptr<TRQUndoOperation> record, bool clearForce)
{
    if (AddToUndoBuffer(record)) {
        FitToMaxSize();
        if (clearForce) Force = false;
    }
}

TRQUndoWindow TRQImageEx::KeptWindow() const
{
    TRQUndoWindow window;
    window.Kept = true;
    window.Width = Generator.WindowWidth;
    window.Offset = Generator.WindowOffset;
    return window;
}

// Decides whether a change joins the running series. Only the newest record counts: contrast,
// gamma, contrast leaves three records. After an undo the record below becomes the newest, and a
// change of its kind joins it.
bool TRQImageEx::NewestIs(TRQUndoOperationType type) const
{
    return !Buffer.empty() && Buffer.back()->GetType() == type;
}

// Drops from the front, so the oldest steps are lost first.
void TRQImageEx::FitToMaxSize()
{
    while (static_cast<int>(Buffer.size()) > UndoBufferMaxSize) Buffer.pop_front();
}

void TRQImageEx::SetUndoBufferMaxSize(int size)
{
    // A negative size leaves the old limit in place; 0 is accepted and empties the buffer.
    if (size < 0) return;
    UndoBufferMaxSize = size;
    FitToMaxSize();
}

// ---- coalescing setters ----

// Contrast and brightness are read off the window; setting the value they
// read as already would put the window on the whole per cent's step without
// an undo record, so that undoing a later change could not give this
// display back. Such a call changes nothing.

void TRQImageEx::SetContrast(int contrast)
{
    if (Suppress) return TRQImage::SetContrast(contrast);
    if (contrast == GetContrast()) return;
    // The old values have to be read before the base setter overwrites them.
    const int before = GetContrast();
    const TRQUndoWindow window = KeptWindow();
    const bool same = NewestIs(uotContrast);
    TRQImage::SetContrast(contrast);
    // The series already has its starting value on record. Going 50, 55, 60 stores 50 at the first
    // change and nothing at the second, so one undo returns to 50. With Force set before the
    // second change, 55 is stored as well.
    if (same && !Force) return;
    // If the base class ended up at the old value there is nothing to undo, and Force stays set
    // for the next real change.
    if (GetContrast() == before) return;
    auto r = std::make_unique<TRQUndoContrast>();
    r->Contrast = before;
    r->Window = window;
    Record(std::move(r), true);
}

// Follows the same steps as SetContrast under its own kind, so switching between the two setters
// starts a new record each time.
void TRQImageEx::SetBrightness(int brightness)
{
    if (Suppress) return TRQImage::SetBrightness(brightness);
    if (brightness == GetBrightness()) return;
    const int before = GetBrightness();
    const TRQUndoWindow window = KeptWindow();
    const bool same = NewestIs(uotBrightness);
    TRQImage::SetBrightness(brightness);
    if (same && !Force) return;
    if (GetBrightness() == before) return;
    auto r = std::make_unique<TRQUndoBrightness>();
    r->Brightness = before;
    r->Window = window;
    Record(std::move(r), true);
}

// Records both values as one step. A change of either one is enough for a record.
void TRQImageEx::SetCB(int brightness, int contrast)
{
    if (Suppress) return TRQImage::SetCB(brightness, contrast);
    const int c = GetContrast();
    const int b = GetBrightness();
    if (brightness == b && contrast == c) return;
    const TRQUndoWindow window = KeptWindow();
    const bool same = NewestIs(uotCB);
    // Qualified base calls, so that the overrides above do not add a brightness and a contrast
    // record of their own.
    TRQImage::SetBrightness(brightness);
    TRQImage::SetContrast(contrast);
    if (same && !Force) return;
    if (GetContrast() == c && GetBrightness() == b) return;
    auto r = std::make_unique<TRQUndoCB>();
    r->Contrast = c;
    r->Brightness = b;
    r->Window = window;
    Record(std::move(r), true);
}

// The record holds contrast, brightness and the window next to the percentage, but only the
// percentage decides whether there is something to record.
void TRQImageEx::SetAutoWindowWidthPercent(int percent)
{
    if (Suppress) return TRQImage::SetAutoWindowWidthPercent(percent);
    const int p = Generator.AutoWindowWidthPercent;
    const int c = GetContrast();
    const int b = GetBrightness();
    const TRQUndoWindow window = KeptWindow();
    const bool same = NewestIs(uotAutoWindowing);
    TRQImage::SetAutoWindowWidthPercent(percent);
    if (same && !Force) return;
    if (Generator.AutoWindowWidthPercent == p) return;
    auto r = std::make_unique<TRQUndoAutoWindowing>();
    r->AutoWindowWidthPercent = p;
    r->Contrast = c;
    r->Brightness = b;
    r->Window = window;
    Record(std::move(r), true);
}

// Has no early exit for an equal value: the base setter runs in any case, and the comparison
// afterwards decides about the record.
void TRQImageEx::SetLogarithmOffset(int offset)
{
    if (Suppress) return TRQImage::SetLogarithmOffset(offset);
    const int before = Generator.LogarithmOffset;
    const bool same = NewestIs(uotLogarithmOffset);
    TRQImage::SetLogarithmOffset(offset);
    if (same && !Force) return;
    if (Generator.LogarithmOffset == before) return;
    auto r = std::make_unique<TRQUndoLogarithmOffset>();
    r->LogarithmOffset = before;
    Record(std::move(r), true);
}

void TRQImageEx::SetGamma(Currency gamma)
{
    if (Suppress) return TRQImage::SetGamma(gamma);
    const Currency before = Generator.Gamma;
    const bool same = NewestIs(uotGamma);
    TRQImage::SetGamma(gamma);
    if (same && !Force) return;
    if (Generator.Gamma == before) return;
    auto r = std::make_unique<TRQUndoGamma>();
    r->Gamma = before;
    Record(std::move(r), true);
}

void TRQImageEx::SetSqueeze(Currency squeeze)
{
    if (Suppress) return TRQImage::SetSqueeze(squeeze);
    const Currency before = Generator.Squeeze;
    const bool same = NewestIs(uotSqueeze);
    TRQImage::SetSqueeze(squeeze);
    if (same && !Force) return;
    if (Generator.Squeeze == before) return;
    auto r = std::make_unique<TRQUndoSqueeze>();
    r->Squeeze = before;
    Record(std::move(r), true);
}

// ---- other setters ----

void TRQImageEx::SetInverted(bool inverted)
{
    if (Suppress) return TRQImage::SetInverted(inverted);
    if (inverted == Inverted) return;
    TRQImage::SetInverted(inverted);
    // The record needs no old value: calls that keep the state have returned above, so each record
    // stands for one toggle.
    Record(std::make_unique<TRQUndoInvert>(), true);
}

// Does not coalesce: two changes in a row leave two records, whatever Force says.
void TRQImageEx::SetBaseOperation(TBaseOperation operation)
{
    if (Suppress) return TRQImage::SetBaseOperation(operation);
    if (operation == Generator.BaseOperation) return;
    const TBaseOperation before = Generator.BaseOperation;
    TRQImage::SetBaseOperation(operation);
    auto r = std::make_unique<TRQUndoBaseOperation>();
    r->BaseOperation = before;
    Record(std::move(r), true);
}

void TRQImageEx::SetWindowingPriority(TWindowingPriority priority)
{
    if (Suppress) return TRQImage::SetWindowingPriority(priority);
    if (priority == Generator.WindowingPriority) return;
    // Filled before the base setter runs, so contrast, brightness and window are those seen under
    // the old priority.
    auto r = std::make_unique<TRQUndoWindowingPriority>();
    r->WindowingPriority = Generator.WindowingPriority;
    r->Contrast = GetContrast();
    r->Brightness = GetBrightness();
    r->Window = KeptWindow();
    TRQImage::SetWindowingPriority(priority);
    Record(std::move(r), true);
}

void TRQImageEx::SetColorMap(TColorMapPtr map)
{
    if (Suppress) return TRQImage::SetColorMap(map);
    if (ColorMapsEqual(map, ColorMap)) return;
    auto r = std::make_unique<TRQUndoColorMapChange>();
    // The record gets its own copy, independent of later edits to the displayed map. Without a
    // valid map an empty handle is avoided by storing a new CColorMap.
    r->ColorMap = ColorMap.IsValid() ? CloneColorMap(*ColorMap) : TColorMapPtr(new CColorMap());
    Record(std::move(r), true);
    TRQImage::SetColorMap(map);
}

// A snapshot for the preset methods, to be taken before the base class applies anything. Gamma and
// squeeze are converted from Currency to double, and the inverted flag becomes 1 or 0.
TRQFreePresetValues TRQImageEx::ReadFreePresetValues()
{
    TRQFreePresetValues v;
    v.BaseOperation = Generator.BaseOperation;
    v.WindowingPriority = Generator.WindowingPriority;
    v.Contrast = GetContrast();
    v.Brightness = GetBrightness();
    v.AutoWindowWidthPercent = Generator.AutoWindowWidthPercent;
    v.LogarithmOffset = Generator.LogarithmOffset;
    v.Gamma = CurrencyToDouble(Generator.Gamma);
    v.Squeeze = CurrencyToDouble(Generator.Squeeze);
    v.Inverted = Inverted ? 1 : 0;
    v.Window = KeptWindow();
    return v;
}

bool TRQImageEx::SetLUTPresets(TRQImagePresetType preset)
{
    const TRQFreePresetValues v = ReadFreePresetValues();
    // A counter rather than a flag, so nested presets stay suppressed until the outermost one is
    // done. It must be back down before Record is called for the next ordinary change.
    ++Suppress;
    const bool result = TRQImage::SetLUTPresets(preset);
    --Suppress;
    if (result) {
        auto r = std::make_unique<TRQUndoPreset>();
        r->BaseOperation = v.BaseOperation;
        r->AutoWindowWidthPercent = v.AutoWindowWidthPercent;
        r->Contrast = v.Contrast;
        r->Brightness = v.Brightness;
        r->LogarithmOffset = v.LogarithmOffset;
        r->Gamma = v.Gamma;
        r->Squeeze = v.Squeeze;
        r->Window = v.Window;
        Record(std::move(r), false);
    }
    return result;
}

bool TRQImageEx::SetFreeLUTPresets(TBaseOperation baseOperation, TWindowingPriority priority, int brightness,
                                   int contrast, int logarithmOffset, double gamma, double squeeze, bool inverted,
                                   bool skipContrastBrightness)
{
    const TRQFreePresetValues v = ReadFreePresetValues();
    ++Suppress;
    const bool result = TRQImage::SetFreeLUTPresets(baseOperation, priority, brightness, contrast, logarithmOffset,
                                                    gamma, squeeze, inverted, skipContrastBrightness);
    --Suppress;
    if (result) {
        auto r = std::make_unique<TRQUndoFreePreset>();
        // Assigns only the preset part of the record; its other members, such as Tag and
        // TimeStamp, keep their values.
        static_cast<TRQFreePresetValues&>(*r) = v;
        Record(std::move(r), false);
    }
    return result;
}

bool TRQImageEx::SetQAWindowing()
{
    const TRQFreePresetValues v = ReadFreePresetValues();
    ++Suppress;
    const bool result = TRQImage::SetQAWindowing();
    --Suppress;
    if (result) {
        auto r = std::make_unique<TRQUndoQAWindowing>();
        static_cast<TRQFreePresetValues&>(*r) = v;
        Record(std::move(r), false);
    }
    return result;
}

bool TRQImageEx::RotateLeft()
{
    // A refused rotation leaves no record, so undo never turns an image that was not turned.
    if (!TRQImage::RotateLeft()) return false;
    auto r = std::make_unique<TRQUndoRotate>();
    // 0 stands for left, 1 for right.
    r->Direction = 0;
    Record(std::move(r), false);
    return true;
}

bool TRQImageEx::RotateRight()
{
    if (!TRQImage::RotateRight()) return false;
    auto r = std::make_unique<TRQUndoRotate>();
    r->Direction = 1;
    Record(std::move(r), false);
    return true;
}

bool TRQImageEx::FlipVertical()
{
    if (!TRQImage::FlipVertical()) return false;
    auto r = std::make_unique<TRQUndoFlip>();
    // 0 stands for the vertical flip, 1 for the horizontal one.
    r->Axis = 0;
    Record(std::move(r), false);
    return true;
}

bool TRQImageEx::FlipHorizontal()
{
    if (!TRQImage::FlipHorizontal()) return false;
    auto r = std::make_unique<TRQUndoFlip>();
    r->Axis = 1;
    Record(std::move(r), false);
    return true;
}

// ---- buffer ----

bool TRQImageEx::Undo(TRQUndoOperationType& type)
{
    if (Buffer.empty()) return false;
    // Taken out of the buffer before it is applied; the local pointer keeps it alive until its
    // type has been read.
    std::unique_ptr<TRQUndoOperation> record = std::move(Buffer.back());
    Buffer.pop_back();
    TUndoTarget target(*this);
    UndoImageOperation(*record, target);
    type = record->GetType();
    return true;
}

// The buffer keeps ownership. The pointer is good only until that record is undone or trimmed.
bool TRQImageEx::GetPointerToLastUndoOperation(TRQUndoOperation** operation) const
{
    if (!operation || Buffer.empty()) return false;
    *operation = Buffer.back().get();
    return true;
}

bool TRQImageEx::TimeStampOfLastOperation(std::int64_t& stamp) const
{
    if (Buffer.empty()) return false;
    stamp = Buffer.back()->TimeStamp;
    return true;
}

// On an empty buffer the three outputs are left as the caller set them.
bool TRQImageEx::TypeOfLastOperation(TRQUndoOperationType& type, std::string& caption, int& tag) const
{
    if (Buffer.empty()) return false;
    type = Buffer.back()->GetType();
    caption = Buffer.back()->GetCaption();
    tag = Buffer.back()->Tag;
    return true;
}

bool TRQImageEx::SetLastOperationTag(int tag)
{
    if (Buffer.empty()) return false;
    Buffer.back()->Tag = tag;
    return true;
}
