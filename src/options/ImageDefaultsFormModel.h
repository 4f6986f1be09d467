#pragma once
// The logic of the "Default image settings" dialog without a screen: the
// device models it offers, the presets frame of one model (five presets, the
// shown and the active one, the auto brightness cycle), the automatic
// operations frame (available and applied lists, moves and drags), loading
// from and saving into the settings store.

#include "options/RQOptionsDialog.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// One device model the dialog edits.
struct TRQImageDefaultsModalityInfo {
    TRQXrayModality Modality = rqxmIntra;
    // Display text of the model (not translated).
    std::string Name;
    TRQImageObjectTypes ImageKinds;
    bool IsVT = false;
    bool AllowFixToMax = false;
    // The model's page gets the default slice thickness panel.
    bool HasSliceThicknessPanel = false;
};
using TRQImageDefaultsModalityInfoVector = std::vector<TRQImageDefaultsModalityInfo>;

// The 48 models in the order the dialog creates and offers them.
const TRQImageDefaultsModalityInfoVector& ImageDefaultsModalities();

// What the presets frame shows, recomputed by UpdateView.
struct TRQImageSettingsView {
    int ContrastPosition = 0;
    int BrightnessPosition = 50;
    int GammaPosition = 100;
    bool AutoBrightnessDown = false;
    // "Auto brightness" or "Auto brightness (fix to max.value)" (untranslated).
    std::string AutoBrightnessLabel = "Auto brightness";
    int AutoBrightnessGlyph = 0;
    bool AutoBrightnessLabelBold = false;
    bool BrightnessEnabled = true;
    // The checked box (the active preset) and the pressed button with its bold label (the shown preset).
    int CheckedPreset = 0;
    int ShownPreset = 0;
    bool operator==(const TRQImageSettingsView&) const = default;
};

// The presets frame of one model.
class TRQImageSettingsModel {
public:
    struct TPreset {
        int Contrast = 0;
        int Brightness = 50;
        double Gamma = 1.0;
        TWindowingPriority WindowingPriority = wpKeepContrastBrightness;
    };

    void SetPresetContrast(int preset, int value);
    int GetPresetContrast(int preset) const { return At(preset).Contrast; }
    void SetPresetBrightness(int preset, int value);
    int GetPresetBrightness(int preset) const { return At(preset).Brightness; }
    void SetPresetGamma(int preset, double value);
    double GetPresetGamma(int preset) const { return At(preset).Gamma; }
    void SetPresetWindowingPriority(int preset, TWindowingPriority value);
    TWindowingPriority GetPresetWindowingPriority(int preset) const { return At(preset).WindowingPriority; }
    // Shown and active preset become the preset.
    void SetActivePreset(int preset);
    int GetActivePreset() const { return ActivePreset; }
    int GetShownPreset() const { return ShownPreset; }
    void SetCalcBrightnessFromContrast(bool on);
    bool GetCalcBrightnessFromContrast() const { return CalcBrightnessFromContrast; }
    // Switching off turns the shown preset's fix-to-maximum into plain auto windowing.
    void SetAllowFixToMax(bool on);
    bool GetAllowFixToMax() const { return AllowFixToMax; }

    // ---- the user's actions ----
    // A preset button: shows that preset; the active one stays.
    void PresetButtonClicked(int preset);
    // A preset check box: that preset becomes active and shown (ignored while updating).
    void PresetCheckClicked(int preset);
    // Manual -> auto -> (fix to maximum, where allowed) -> manual.
    void AutoBrightnessClicked();
    void ContrastChanged(int position);
    void BrightnessChanged(int position);
    // Gamma is position x 0.01.
    void GammaChanged(int position);

    const TRQImageSettingsView& GetView() const { return View; }
    bool IsUpdating() const { return Updating; }
    // Called after every view change (the widget shows the view).
    std::function<void()> OnViewChanged;

private:
    const TPreset& At(int preset) const;
    TPreset& At(int preset);
    void UpdateView();

    std::array<TPreset, kImagePresetCount> Presets{};
    int ShownPreset = 0;
    int ActivePreset = 0;
    bool Updating = false;
    bool CalcBrightnessFromContrast = false;
    bool AllowFixToMax = false;
    TRQImageSettingsView View;
};

// The automatic operations frame of one model.
class TRQAutoFilterSelectorModel {
public:
    struct TFilter {
        std::string Name;
        TRQImageAutoOperation Operation = 0;
    };

    bool AddAvailableFilter(const std::string& name, TRQImageAutoOperation operation);
    // Applies the first available filter of that operation; false when none.
    bool ApplyOperation(TRQImageAutoOperation operation);
    // Reports every available, then every applied filter; true when an event is set.
    bool ReportFilters();

    // "<": the available filter at the index is applied (again, if already).
    void ApplyAvailable(int availableIndex);
    // ">": the applied entry at the index is removed.
    void RemoveApplied(int appliedIndex);
    // ">>": nothing stays applied.
    void RemoveAllApplied();
    // Whether a drag from the applied entry dragged may drop on target.
    static bool CanDrop(int target, int dragged) { return target >= 0 && dragged >= 0 && target != dragged; }
    // The dragged entry ends before the target when moved up and after it when moved down.
    void DropApplied(int target, int dragged);

    const std::vector<TFilter>& GetAvailable() const { return Available; }
    std::vector<std::string> AvailableNames() const;
    std::vector<std::string> AppliedNames() const;
    std::vector<TRQImageAutoOperation> AppliedOperations() const;

    std::function<void(TRQAutoFilterSelectorModel*, const std::string& name, TRQImageAutoOperation)> OnAvailableFilter;
    std::function<void(TRQAutoFilterSelectorModel*, const std::string& name, TRQImageAutoOperation)> OnAppliedFilter;
    // Called after the lists changed (the widget refills its list boxes).
    std::function<void()> OnListsChanged;

private:
    void UpdateLists();

    std::vector<TFilter> Available;
    // Indexes into Available; the same filter may appear more than once.
    std::vector<int> Applied;
};

// The dialog as a whole: one entry per model, the device choice, the two
// global values, OK.
class TRQImageDefaultsFormModel {
public:
    struct TEntry {
        TRQImageDefaultsModalityInfo Info;
        std::unique_ptr<TRQImageSettingsModel> Settings;
        std::unique_ptr<TRQAutoFilterSelectorModel> FilterSelector;
    };

    // Builds the entries and the offered operations (named by translate) and
    // loads the store's values.
    TRQImageDefaultsFormModel(TRQOptionsDialog& options, std::function<std::string(const std::string&)> translate);

    TRQOptionsDialog& GetOptions() { return Options; }
    std::vector<TEntry>& GetEntries() { return Entries; }
    // The entries offered in the device choice, as entry indexes.
    const std::vector<int>& GetComboEntries() const { return ComboEntries; }
    // The device choice's item; -1 for none.
    int GetSelectedItem() const { return SelectedItem; }
    void SelectItem(int item);
    // The entry whose page is visible; -1 for none.
    int GetShownEntry() const;
    bool GetCalcBrightnessFromContrast() const { return CalcBrightnessFromContrast; }
    void SetCalcBrightnessFromContrast(bool on);
    bool HasSliceThickness() const { return SliceThicknessPresent; }
    int GetSliceThickness() const { return SliceThickness; }
    void SetSliceThickness(int index) { SliceThickness = index; }
    // The translated names of the four slice thicknesses.
    std::vector<std::string> SliceThicknessTexts() const;

    // OK: everything (also the models not offered) goes to the store in one
    // update, which then saves.
    void Save();

private:
    void LoadFromOptions();

    TRQOptionsDialog& Options;
    std::function<std::string(const std::string&)> Translate;
    std::vector<TEntry> Entries;
    std::vector<int> ComboEntries;
    int SelectedItem = -1;
    bool CalcBrightnessFromContrast = false;
    bool SliceThicknessPresent = false;
    int SliceThickness = 0;
};
