/*
 * Holds the state and rules of the image defaults dialog without its controls. The dialog model
 * builds one entry per row of the device table, each with a presets model and an operations model,
 * fills them from the options and writes them back on Save. Edits stay in these models until then,
 * and each change reports through a callback so that a view can redraw itself. The list of
 * available operations must be filled before the options are loaded, because applied operations
 * are kept as positions in that list.
 */
#include "options/ImageDefaultsFormModel.h"

#include "settings/ValueConversions.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// One bit per image kind, at the position of its enum value, so that a table row can combine
// kinds: kP | kC marks a device for both panoramic and cephalometric images.
constexpr unsigned kP = 1u << rqioPanorama;
constexpr unsigned kC = 1u << rqioCephalo;
constexpr unsigned kI = 1u << rqioIntra;
constexpr unsigned kV = 1u << rqioVT;
constexpr unsigned kB = 1u << rqioCBCTVolume;

// Turns the bits of a table row into the set type that the options use. The loop relies on the
// enum values from rqioPanorama to rqioCBCTVolume being consecutive.
TRQImageObjectTypes Kinds(unsigned bits)
{
    TRQImageObjectTypes set;
    for (int t = rqioPanorama; t <= rqioCBCTVolume; ++t)
        if (bits & (1u << t))
            set.Include(static_cast<TRQImageObjectType>(t));
    return set;
}

// True as soon as one kind is in both sets; an empty set shares nothing, so it answers false.
bool Shares(const TRQImageObjectTypes& a, const TRQImageObjectTypes& b)
{
    for (int t = rqioPanorama; t <= rqioCBCTVolume; ++t)
        if (a.Contains(static_cast<TRQImageObjectType>(t)) && b.Contains(static_cast<TRQImageObjectType>(t)))
            return true;
    return false;
}

// Halves go away from zero on both sides: 2.5 gives 3 and -2.5 gives -3. A plain cast would cut
// towards zero.
int RoundHalfAway(double value)
{
    return static_cast<int>(value < 0 ? std::ceil(value - 0.5) : std::floor(value + 0.5));
}

}  // namespace

const TRQImageDefaultsModalityInfoVector& ImageDefaultsModalities()
{
    struct TRow {
        int Model;
        const char* Name;
        unsigned Kinds;
        bool IsVT;
        bool FixToMax;
        bool SliceThickness;
    };
    // The row order is the order of the entries and so of the device list in the dialog; it does
    // not follow the model numbers (0 is followed by 6, and 1 comes after 21). Models 26 and 27
    // have no row, so the dialog neither loads nor saves them.
    static const TRow rows[] = {
        {0, "ZENTA", kI, false, true, false},
        {6, "ZENTA M", kI, false, true, false},
        {7, "FLARIX", kI, false, true, false},
        {8, "PELVANE Pilo", kI, false, true, false},
        {9, "PELVANE Vistrel", kI, false, false, false},
        {10, "CENDRO", kI, false, false, false},
        {12, "CENDRO Lumat", kI, false, false, false},
        {15, "MORRANT Brisa", kP | kC, false, false, false},
        {16, "MORRANT Brisa e", kP | kC, false, false, false},
        {17, "VQ3", kP | kC, false, false, false},
        {19, "PELVANE XQV", kP | kC | kI, false, false, false},
        {20, "MORRANT D Pan", kP, false, false, false},
        {21, "MORRANT D Ceph", kC, false, false, false},
        {1, "VQ10 D / VQ20 D Panoramic", kP, false, false, false},
        {2, "VJ10 D / VJ20 D Ceph. lateral", kC, false, false, false},
        {3, "VJ10 D / VJ20 D Ceph. PA/AP", kC, false, false, false},
        {4, "VT Projection", kV, true, false, false},
        {5, "VT Reconstruction", kV, true, false, true},
        {22, "QUENTAR 3D Panoramic", kP, false, false, false},
        {23, "QUENTAR 3D Scout", kB, false, false, false},
        {24, "QUENTAR 3Dx Panoramic", kP, false, false, false},
        {25, "QUENTAR 3Dx Scout", kB, false, false, false},
        {28, "VQ30 Panoramic", kP, false, false, false},
        {29, "VQ30 Lateral TMJ", kP, false, false, false},
        {30, "VQ30 PA TMJ", kP, false, false, false},
        {31, "VQ30 Ceph Lateral", kC, false, false, false},
        {32, "VQ30 Ceph PA/AP", kC, false, false, false},
        {33, "VQ30 Carpus", kC, false, false, false},
        {34, "VQ30 Scout", kB, false, false, false},
        {35, "Lomvar Pan Trova Plus Panoramic", kP, false, false, false},
        {36, "Lomvar Pan Trova Plus Lateral TMJ", kP, false, false, false},
        {37, "Lomvar Pan Trova Plus PA TMJ", kP, false, false, false},
        {38, "Lomvar Pan Trova Plus Ceph Lateral", kC, false, false, false},
        {39, "Lomvar Pan Trova Plus Ceph PA/AP", kC, false, false, false},
        {40, "Lomvar Pan Trova Plus Carpus", kC, false, false, false},
        {41, "Lomvar Pan Trova Plus Scout", kB, false, false, false},
        {42, "MORRANT 3D Panoramic", kP, false, false, false},
        {43, "MORRANT 3D Lateral TMJ", kP, false, false, false},
        {44, "MORRANT 3D PA TMJ", kP, false, false, false},
        {45, "MORRANT 3D Ceph Lateral", kC, false, false, false},
        {46, "MORRANT 3D Ceph PA/AP", kC, false, false, false},
        {47, "MORRANT 3D Carpus", kC, false, false, false},
        {48, "MORRANT 3D Scout", kB, false, false, false},
        {49, "TRM-450", kI, false, false, false},
        {11, "Lomvar Scan Trova", kI, false, false, false},
        {13, "Lomvar Scan Trova One", kI, false, false, false},
        {18, "Lomvar Pan Trova", kP | kC, false, false, false},
        {14, "Vendral QUIBO", kI, false, false, false},
    };
    // Built once, on the first call, and kept until the program ends, so the returned reference
    // stays valid.
    static const TRQImageDefaultsModalityInfoVector entries = [] {
        TRQImageDefaultsModalityInfoVector list;
        for (const TRow& row : rows)
            list.push_back({static_cast<TRQXrayModality>(row.Model), row.Name, Kinds(row.Kinds), row.IsVT, row.FixToMax,
                            row.SliceThickness});
        return list;
    }();
    return entries;
}

// ---- presets frame ----

const TRQImageSettingsModel::TPreset& TRQImageSettingsModel::At(int preset) const
{
    // Every access by preset number passes through here, so a bad number throws before anything is
    // changed.
    if (preset < 0 || preset >= kImagePresetCount)
        throw std::out_of_range("preset index " + std::to_string(preset) + " outside 0..4");
    return Presets[static_cast<std::size_t>(preset)];
}

TRQImageSettingsModel::TPreset& TRQImageSettingsModel::At(int preset)
{
    return const_cast<TPreset&>(static_cast<const TRQImageSettingsModel*>(this)->At(preset));
}

// The four preset setters may address a preset that is not on show; the view is rebuilt all the
// same, from the shown preset.
void TRQImageSettingsModel::SetPresetContrast(int preset, int value)
{
    At(preset).Contrast = value;
    UpdateView();
}

void TRQImageSettingsModel::SetPresetBrightness(int preset, int value)
{
    At(preset).Brightness = value;
    UpdateView();
}

void TRQImageSettingsModel::SetPresetGamma(int preset, double value)
{
    At(preset).Gamma = value;
    UpdateView();
}

void TRQImageSettingsModel::SetPresetWindowingPriority(int preset, TWindowingPriority value)
{
    At(preset).WindowingPriority = value;
    UpdateView();
}

void TRQImageSettingsModel::SetActivePreset(int preset)
{
    // Called only for its range check, so that a bad number throws before either preset field is
    // touched.
    At(preset);
    ShownPreset = ActivePreset = preset;
    // A view that ticks its check box while it handles the callback may cause a click event; the
    // flag makes PresetCheckClicked ignore it. It must therefore be set before UpdateView and
    // cleared after it.
    Updating = true;
    UpdateView();
    Updating = false;
}

void TRQImageSettingsModel::SetCalcBrightnessFromContrast(bool on)
{
    CalcBrightnessFromContrast = on;
    UpdateView();
}

void TRQImageSettingsModel::SetAllowFixToMax(bool on)
{
    // The shown preset may not stay on the right-end mode once that is no longer allowed, so it
    // falls back to plain auto windowing. The test compares the old flag with the new one and must
    // come before the assignment.
    if (AllowFixToMax && !on && At(ShownPreset).WindowingPriority == wpKeepAutoWindowingRightEnd)
        At(ShownPreset).WindowingPriority = wpKeepAutoWindowing;
    AllowFixToMax = on;
    UpdateView();
}

// Only changes which preset is being edited; the active one, which new images get, stays as it is.
// For example, with preset 0 active a click on button 3 shows preset 3 while preset 0 keeps its
// check mark.
void TRQImageSettingsModel::PresetButtonClicked(int preset)
{
    At(preset);
    ShownPreset = preset;
    UpdateView();
}

// Ticking the check box makes the preset active and also brings it on show, so the sliders then
// edit the preset that was ticked.
void TRQImageSettingsModel::PresetCheckClicked(int preset)
{
    if (Updating)
        return;
    At(preset);
    Updating = true;
    ActivePreset = ShownPreset = preset;
    UpdateView();
    Updating = false;
}

// Steps through the modes of the shown preset. With the right-end mode allowed the cycle is
// manual, auto, auto with fixed maximum, manual; without it the button just switches between
// manual and auto. Any other priority goes back to manual.
void TRQImageSettingsModel::AutoBrightnessClicked()
{
    TWindowingPriority& priority = At(ShownPreset).WindowingPriority;
    switch (priority) {
    case wpKeepContrastBrightness:
        priority = wpKeepAutoWindowing;
        break;
    case wpKeepAutoWindowing:
        priority = AllowFixToMax ? wpKeepAutoWindowingRightEnd : wpKeepContrastBrightness;
        break;
    default:
        priority = wpKeepContrastBrightness;
        break;
    }
    UpdateView();
}

void TRQImageSettingsModel::ContrastChanged(int position)
{
    At(ShownPreset).Contrast = position;
    UpdateView();
}

void TRQImageSettingsModel::BrightnessChanged(int position)
{
    At(ShownPreset).Brightness = position;
    UpdateView();
}

void TRQImageSettingsModel::GammaChanged(int position)
{
    // The slider counts hundredths, so position 150 is stored as gamma 1.5; UpdateView does the
    // reverse.
    At(ShownPreset).Gamma = position * 0.01;
    UpdateView();
}

// Derives the whole view from the shown preset and the flags, then replaces the old view in one
// assignment before the callback runs, so a listener sees a complete state. Every change of state
// must end here or the view goes stale.
void TRQImageSettingsModel::UpdateView()
{
    const TPreset& shown = At(ShownPreset);
    TRQImageSettingsView view;
    view.ContrastPosition = shown.Contrast;
    view.BrightnessPosition = shown.Brightness;
    // Rounding is needed because products of decimal fractions can fall just short: 1.15 * 100 is
    // slightly below 115 in double, and a cast would put the slider at 114.
    view.GammaPosition = RoundHalfAway(shown.Gamma * 100.0);
    view.AutoBrightnessDown =
        shown.WindowingPriority == wpKeepAutoWindowing || shown.WindowingPriority == wpKeepAutoWindowingRightEnd;
    view.AutoBrightnessLabel = shown.WindowingPriority == wpKeepAutoWindowingRightEnd
                                   ? "Auto brightness (fix to max.value)"
                                   : "Auto brightness";
    view.AutoBrightnessGlyph = shown.WindowingPriority == wpKeepAutoWindowingRightEnd ? 1 : 0;
    view.AutoBrightnessLabelBold = view.AutoBrightnessDown;
    // The slider is locked when brightness is set automatically or follows from the contrast; the
    // stored brightness value is left alone.
    view.BrightnessEnabled = !view.AutoBrightnessDown && !CalcBrightnessFromContrast;
    view.CheckedPreset = ActivePreset;
    view.ShownPreset = ShownPreset;
    View = view;
    if (OnViewChanged)
        OnViewChanged();
}

// ---- automatic operations frame ----

bool TRQAutoFilterSelectorModel::AddAvailableFilter(const std::string& name, TRQImageAutoOperation operation)
{
    // New filters go to the end only, which keeps the positions held in the applied list valid.
    Available.push_back({name, operation});
    UpdateLists();
    return true;
}

bool TRQAutoFilterSelectorModel::ApplyOperation(TRQImageAutoOperation operation)
{
    for (std::size_t i = 0; i < Available.size(); ++i)
        if (Available[i].Operation == operation) {
            // The position in the available list is stored, not the operation itself. An operation
            // may be applied more than once; each call adds another entry.
            Applied.push_back(static_cast<int>(i));
            UpdateLists();
            return true;
        }
    UpdateLists();
    return false;
}

// Hands the contents to whichever callbacks are set, the applied filters in their order of
// application. The answer says whether there was a listener, not whether there was anything to
// report, so it is true for empty lists too.
bool TRQAutoFilterSelectorModel::ReportFilters()
{
    if (OnAvailableFilter)
        for (const TFilter& filter : Available)
            OnAvailableFilter(this, filter.Name, filter.Operation);
    if (OnAppliedFilter)
        for (int index : Applied)
            OnAppliedFilter(this, Available[static_cast<std::size_t>(index)].Name,
                            Available[static_cast<std::size_t>(index)].Operation);
    return OnAvailableFilter || OnAppliedFilter;
}

// An index outside the list adds nothing, but the listener is still notified, so a view can bring
// itself back in line.
void TRQAutoFilterSelectorModel::ApplyAvailable(int availableIndex)
{
    if (availableIndex >= 0 && static_cast<std::size_t>(availableIndex) < Available.size())
        Applied.push_back(availableIndex);
    UpdateLists();
}

void TRQAutoFilterSelectorModel::RemoveApplied(int appliedIndex)
{
    if (appliedIndex >= 0 && static_cast<std::size_t>(appliedIndex) < Applied.size())
        Applied.erase(Applied.begin() + appliedIndex);
    UpdateLists();
}

void TRQAutoFilterSelectorModel::RemoveAllApplied()
{
    Applied.clear();
    UpdateLists();
}

// Moves an entry to the place of the one it is dropped on, and the entries between shift by one.
// Indexes at or past the end change nothing and send no notification.
void TRQAutoFilterSelectorModel::DropApplied(int target, int dragged)
{
    const int count = static_cast<int>(Applied.size());
    if (!CanDrop(target, dragged) || target >= count || dragged >= count)
        return;
    const int entry = Applied[static_cast<std::size_t>(dragged)];
    if (target < dragged) {
        // Moving up: the insertion pushes the old copy one place down, hence the + 1. With A B C
        // D, dragging 3 onto 1 gives A D B C D, then erasing position 4 leaves A D B C.
        Applied.insert(Applied.begin() + target, entry);
        Applied.erase(Applied.begin() + dragged + 1);
    } else {
        // Moving down: the copy goes behind the target and the old one keeps its position. With A
        // B C D, dragging 0 onto 2 gives A B C A D, then erasing position 0 leaves B C A D.
        Applied.insert(Applied.begin() + target + 1, entry);
        Applied.erase(Applied.begin() + dragged);
    }
    UpdateLists();
}

std::vector<std::string> TRQAutoFilterSelectorModel::AvailableNames() const
{
    std::vector<std::string> names;
    for (const TFilter& filter : Available)
        names.push_back(filter.Name);
    return names;
}

std::vector<std::string> TRQAutoFilterSelectorModel::AppliedNames() const
{
    std::vector<std::string> names;
    for (int index : Applied)
        names.push_back(Available[static_cast<std::size_t>(index)].Name);
    return names;
}

std::vector<TRQImageAutoOperation> TRQAutoFilterSelectorModel::AppliedOperations() const
{
    std::vector<TRQImageAutoOperation> ops;
    for (int index : Applied)
        ops.push_back(Available[static_cast<std::size_t>(index)].Operation);
    return ops;
}

void TRQAutoFilterSelectorModel::UpdateLists()
{
    if (OnListsChanged)
        OnListsChanged();
}

// ---- the dialog ----

TRQImageDefaultsFormModel::TRQImageDefaultsFormModel(TRQOptionsDialog& options,
                                                     std::function<std::string(const std::string&)> translate)
    : Options(options), Translate(std::move(translate))
{
    // Without a translator the texts are used as they are, so later calls need no test for an
    // empty function.
    if (!Translate)
        Translate = [](const std::string& text) { return text; };
    for (const TRQImageDefaultsModalityInfo& info : ImageDefaultsModalities()) {
        TEntry entry;
        entry.Info = info;
        if (info.HasSliceThicknessPanel)
            SliceThicknessPresent = true;
        entry.Settings = std::make_unique<TRQImageSettingsModel>();
        entry.FilterSelector = std::make_unique<TRQAutoFilterSelectorModel>();
        const TRQXrayModality modality = info.Modality;
        // This is the path on which Save writes the operations back. The handler keeps a pointer
        // to this object, so the model must stay at its address as long as its selectors are in
        // use; the modality is captured by value because info ends with the loop.
        entry.FilterSelector->OnAppliedFilter = [this, modality](TRQAutoFilterSelectorModel*, const std::string&,
                                                                 TRQImageAutoOperation operation) {
            Options.AddAutoOperation(modality, operation);
        };
        Entries.push_back(std::move(entry));
    }
    struct TOperation {
        std::string Name;
        TRQImageAutoOperation Operation;
    };
    std::vector<TOperation> operations;
    for (int op = 0; op < kAutoOperationCount; ++op)
        if (IsAllowedAutoOperation(op))
            operations.push_back({Translate(AutoOperationDisplayText(op)), op});
    // Sorted by the translated text without regard to case, since that is what the user reads.
    // Equal texts keep the order of their operation numbers.
    std::stable_sort(operations.begin(), operations.end(),
                     [](const TOperation& a, const TOperation& b) { return LowerText(a.Name) < LowerText(b.Name); });
    // Every selector gets the same filters in the same order, so a position in the available list
    // means the same operation for every device.
    for (const TOperation& op : operations)
        for (TEntry& entry : Entries)
            entry.FilterSelector->AddAvailableFilter(op.Name, op.Operation);
    // Must follow the filling of the selectors: ApplyOperation looks each stored operation up in
    // the available list and would find nothing in an empty one.
    LoadFromOptions();
    // Loading only stores the flag in this object; this call passes it on to the presets model of
    // every entry.
    SetCalcBrightnessFromContrast(CalcBrightnessFromContrast);
}

void TRQImageDefaultsFormModel::LoadFromOptions()
{
    CalcBrightnessFromContrast = Options.GetCalcBrightnessFromContrast();
    SliceThickness = Options.GetDefaultSliceThickness();
    ComboEntries.clear();
    for (std::size_t i = 0; i < Entries.size(); ++i) {
        TEntry& entry = Entries[i];
        const int model = entry.Info.Modality;
        for (int p = 0; p < kImagePresetCount; ++p) {
            entry.Settings->SetPresetContrast(p, Options.GetContrast(model, p));
            entry.Settings->SetPresetBrightness(p, Options.GetBrightness(model, p));
            entry.Settings->SetPresetGamma(p, Options.GetGamma(model, p));
            entry.Settings->SetPresetWindowingPriority(p, Options.GetWindowingPriority(model, p));
        }
        // Comes after the presets are loaded, so that the rule for the right-end mode sees the
        // loaded priority. Setting the active preset afterwards also brings that preset on show.
        entry.Settings->SetAllowFixToMax(entry.Info.AllowFixToMax);
        entry.Settings->SetActivePreset(Options.GetPresetType(model));
        // An operation that is not in the available list is not applied, and so is not written by
        // a later Save either.
        for (int k = 0; k < Options.GetAutoOperationCount(model); ++k)
            entry.FilterSelector->ApplyOperation(Options.GetAutoOperation(model, k));
        // A device is offered when it is visible in the options, has an image kind in common with
        // the dialog's rows and, for VT devices, when the VT settings are shown. Entries that are
        // not offered are still loaded, and Save writes them too.
        const bool offered = Options.VisibleXrayModalities.Contains(entry.Info.Modality) &&
                             Shares(entry.Info.ImageKinds, Options.GetImageDialogRows()) &&
                             !(entry.Info.IsVT && !Options.VTSettingsVisible);
        // The list holds positions in Entries, not models. If only entries 0 and 2 are offered it
        // is {0, 2}, and selecting item 1 shows entry 2.
        if (offered)
            ComboEntries.push_back(static_cast<int>(i));
    }
    SelectedItem = ComboEntries.empty() ? -1 : 0;
}

void TRQImageDefaultsFormModel::SelectItem(int item)
{
    // Any item outside the list means no selection, stored as -1, which GetShownEntry passes on;
    // callers must check for it before using it as an index.
    SelectedItem = item >= 0 && static_cast<std::size_t>(item) < ComboEntries.size() ? item : -1;
}

int TRQImageDefaultsFormModel::GetShownEntry() const
{
    return SelectedItem < 0 ? -1 : ComboEntries[static_cast<std::size_t>(SelectedItem)];
}

void TRQImageDefaultsFormModel::SetCalcBrightnessFromContrast(bool on)
{
    CalcBrightnessFromContrast = on;
    for (TEntry& entry : Entries)
        entry.Settings->SetCalcBrightnessFromContrast(on);
}

std::vector<std::string> TRQImageDefaultsFormModel::SliceThicknessTexts() const
{
    std::vector<std::string> texts;
    for (int t = sstMinimum; t <= sstMaximum; ++t)
        texts.push_back(Translate(SliceSumThicknessText(static_cast<TRQSliceSumThickness>(t))));
    return texts;
}

void TRQImageDefaultsFormModel::Save()
{
    Options.StartUpdate();
    // Ends the update in its destructor, so that StartUpdate is matched by EndUpdate even when one
    // of the setters throws.
    struct TEnd {
        TRQOptionsDialog& Options;
        ~TEnd() { Options.EndUpdate(); }
    };
    {
        TEnd end{Options};
        Options.SetCalcBrightnessFromContrast(CalcBrightnessFromContrast);
        // Written only when some device has the slice thickness panel and the value lies within
        // the enum's range, which also keeps the cast valid.
        if (SliceThicknessPresent && SliceThickness >= sstMinimum && SliceThickness <= sstMaximum)
            Options.SetDefaultSliceThickness(static_cast<TRQSliceSumThickness>(SliceThickness));
        for (TEntry& entry : Entries) {
            const int model = entry.Info.Modality;
            for (int p = 0; p < kImagePresetCount; ++p) {
                Options.SetContrast(model, p, entry.Settings->GetPresetContrast(p));
                Options.SetBrightness(model, p, entry.Settings->GetPresetBrightness(p));
                Options.SetGamma(model, p, entry.Settings->GetPresetGamma(p));
                Options.SetWindowingPriority(model, p, entry.Settings->GetPresetWindowingPriority(p));
            }
            Options.SetPresetType(model, entry.Settings->GetActivePreset());
            // The old list has to go first, because ReportFilters adds the applied operations one
            // by one through the handler set in the constructor; without the clearing they would
            // join the old ones.
            Options.ClearAutoOperations(model);
            entry.FilterSelector->ReportFilters();
        }
    }
    // Runs after the inner block, so the update has already ended when the settings are saved. If
    // a setter throws, this line is not reached.
    Options.SaveSettings();
}
