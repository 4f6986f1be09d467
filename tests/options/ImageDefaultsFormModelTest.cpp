/*
 * Runs the image defaults form model against a real options dialog that saves into a map in
 * memory. The form takes its starting values from the options when it is built, holds the edits in
 * one entry per X-ray model, each with a settings model and a filter selector, and writes them
 * back in Save. A test therefore sets the options first, builds the form next and looks at the
 * options after Save. The frames and selectors are also driven on their own where no options are
 * needed.
 */
#include "options/ImageDefaultsFormModel.h"

#include "OptionsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace image_defaults_form_model_test {

namespace {

// A store over a map that counts its saves' writes.
struct Owner {
    // Declared before Options, so it is destroyed after it and the store outlives the dialog that
    // writes to it.
    TRQIniWrapperPtr Ptr{new TMapIniWrapper()};
    TRQOptionsDialog Options;
    int Changes = 0;
    Owner()
    {
        Options.SettingsPath = "s.xml\\Settings";
        Options.SetIniWrapper(Ptr);
        // The callback holds the address of this object, so an Owner must stay where it was built;
        // a copy would count into the first one.
        Options.OnSettingsChanged = [this](TRQOptionsDialog*) { ++Changes; };
    }
    // The cast holds because Ptr is created with a TMapIniWrapper and is not replaced afterwards.
    TMapIniWrapper& Map() { return static_cast<TMapIniWrapper&>(*Ptr.Get()); }
};

// Gives the position in the entries, which differs from the modality number because some
// modalities have no entry. Callers use the result as an index at once, so the model asked for
// must be present; -1 stands for not found.
int EntryOf(TRQImageDefaultsFormModel& form, TRQXrayModality model)
{
    auto& entries = form.GetEntries();
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].Info.Modality == model)
            return static_cast<int>(i);
    return -1;
}

TEST(ImageDefaultsForm, OffersTheVisibleModelsOfTheShownImageKinds)
{
    const auto& models = ImageDefaultsModalities();
    ASSERT_EQ(models.size(), 48u);
    EXPECT_EQ(models[0].Name, "ZENTA");
    EXPECT_EQ(models[47].Name, "Vendral QUIBO");
    // Modalities 26 and 27 have no entry, which is why the list holds 48 models while the stored
    // tables hold 50.
    for (const auto& m : models)
        EXPECT_TRUE(m.Modality != 26 && m.Modality != 27) << m.Name;

    struct Row {
        const char* name;
        TRQXrayModalities visible;
        TRQImageObjectTypes rows;
        bool vt;
        std::vector<std::string> offered;
    };
    // A model is offered when it is visible and one of the dialog rows shows its kind of image;
    // the VT models also need the VT flag. The third row allows all image kinds and still loses
    // both VT models through that flag. In the last row Brisa comes before XQV although the set
    // names XQV first.
    const Row rows[] = {
        {"only ZENTA without intra rows", TRQXrayModalities{rqxmIntra}, TRQImageObjectTypes{rqioPanorama}, true, {}},
        {"ZENTA and VT",
         TRQXrayModalities{rqxmIntra, rqxmProjection, rqxmReconstruction},
         TRQImageObjectTypes{rqioIntra, rqioVT},
         true,
         {"ZENTA", "VT Projection", "VT Reconstruction"}},
        {"VT hidden",
         TRQXrayModalities{rqxmIntra, rqxmProjection, rqxmReconstruction},
         AllImageObjectTypes(),
         false,
         {"ZENTA"}},
        {"XQV by cephalo",
         TRQXrayModalities{rqxmXQV, rqxmBrisa},
         TRQImageObjectTypes{rqioCephalo},
         true,
         {"MORRANT Brisa", "PELVANE XQV"}},
    };
    for (const Row& row : rows) {
        Owner owner;
        owner.Options.VisibleXrayModalities = row.visible;
        owner.Options.SetImageDialogRows(row.rows);
        owner.Options.VTSettingsVisible = row.vt;
        TRQImageDefaultsFormModel form(owner.Options, nullptr);
        std::vector<std::string> offered;
        // The combo entries are indexes into the full entry list, so a combo position has to be
        // translated before it is used on GetEntries.
        for (int entry : form.GetComboEntries())
            offered.push_back(form.GetEntries()[static_cast<std::size_t>(entry)].Info.Name);
        EXPECT_EQ(offered, row.offered) << row.name;
        // With nothing offered the selection is -1 and no entry is shown, yet the slice thickness
        // stays available.
        EXPECT_EQ(form.GetSelectedItem(), row.offered.empty() ? -1 : 0) << row.name;
        EXPECT_EQ(form.GetShownEntry() >= 0, !row.offered.empty()) << row.name;
        EXPECT_TRUE(form.HasSliceThickness()) << row.name;
    }
}

TEST(ImageDefaultsForm, OkWritesEveryModelAlsoThoseNotOffered)
{
    Owner owner;
    owner.Options.VisibleXrayModalities = TRQXrayModalities{rqxmIntra};
    owner.Options.SetImageDialogRows(TRQImageObjectTypes{rqioPanorama});
    owner.Options.VTSettingsVisible = false;
    owner.Options.SetContrast(rqxmBrisa, 2, 17);
    owner.Options.SetPresetType(rqxmBrisa, 4);
    owner.Options.AddAutoOperation(rqxmBrisa, 7);
    owner.Options.AddAutoOperation(rqxmBrisa, 0);  // not offered: dropped by OK
    // Taken after the changes to Brisa and before the form exists, so that it can show whether
    // Save altered a model nobody touched.
    const TRQImageDefaultTables before = owner.Options.GetImageDefaultTables();
    TRQImageDefaultsFormModel form(owner.Options, nullptr);
    EXPECT_TRUE(form.GetComboEntries().empty());
    form.SetSliceThickness(2);
    // The setters above report changes too. Counting from zero here shows that Save reports once,
    // however many values it writes.
    owner.Changes = 0;
    form.Save();
    EXPECT_EQ(owner.Changes, 1);
    EXPECT_EQ(owner.Options.GetDefaultSliceThickness(), sstThick);
    EXPECT_EQ(owner.Options.GetContrast(rqxmBrisa, 2), 17);
    EXPECT_EQ(owner.Options.GetPresetType(rqxmBrisa), 4);
    EXPECT_EQ(owner.Options.GetAutoOperationCount(rqxmBrisa), 1);
    EXPECT_EQ(owner.Options.GetAutoOperation(rqxmBrisa, 0), 7);
    // Brisa is left out because Save drops its operation 0, so its tables differ from the
    // snapshot.
    for (int m = 0; m < kXrayModalityCount; ++m)
        if (m != rqxmBrisa) {
            EXPECT_EQ(owner.Options.GetImageDefaultTables().Model(m), before.Model(m)) << m;
        }
    // The store saved.
    EXPECT_NE(owner.Map().Get("s.xml\\Settings\\General", "default_slice_thickness"), "<missing>");
}

TEST(ImageDefaultsForm, AutoBrightnessCyclesByModel)
{
    Owner owner;
    TRQImageDefaultsFormModel form(owner.Options, nullptr);
    struct Row {
        TRQXrayModality model;
        std::vector<TWindowingPriority> cycle;
    };
    // Each list gives the state after the first, second and third click, starting from
    // wpKeepContrastBrightness. Intra passes through three states; Brisa has no fix-to-maximum
    // state and is back at the start after two clicks.
    const Row rows[] = {
        {rqxmIntra, {wpKeepAutoWindowing, wpKeepAutoWindowingRightEnd, wpKeepContrastBrightness}},
        {rqxmBrisa, {wpKeepAutoWindowing, wpKeepContrastBrightness, wpKeepAutoWindowing}},
    };
    for (const Row& row : rows) {
        TRQImageSettingsModel& frame = *form.GetEntries()[static_cast<std::size_t>(EntryOf(form, row.model))].Settings;
        ASSERT_EQ(frame.GetPresetWindowingPriority(0), wpKeepContrastBrightness);
        for (TWindowingPriority expected : row.cycle) {
            frame.AutoBrightnessClicked();
            EXPECT_EQ(frame.GetPresetWindowingPriority(0), expected) << row.model;
            const TRQImageSettingsView& view = frame.GetView();
            // The button is down in both automatic states, and the brightness bar is enabled just
            // when it is up. The label and glyph tell the two automatic states apart.
            EXPECT_EQ(view.AutoBrightnessDown, expected != wpKeepContrastBrightness);
            EXPECT_EQ(view.BrightnessEnabled, expected == wpKeepContrastBrightness);
            EXPECT_EQ(view.AutoBrightnessLabel, expected == wpKeepAutoWindowingRightEnd
                                                    ? "Auto brightness (fix to max.value)"
                                                    : "Auto brightness");
            EXPECT_EQ(view.AutoBrightnessGlyph, expected == wpKeepAutoWindowingRightEnd ? 1 : 0);
        }
    }
    // Taking the fix-to-maximum permission away turns the state into plain auto.
    TRQImageSettingsModel frame;
    frame.SetAllowFixToMax(true);
    frame.SetPresetWindowingPriority(0, wpKeepAutoWindowingRightEnd);
    frame.SetAllowFixToMax(false);
    EXPECT_EQ(frame.GetPresetWindowingPriority(0), wpKeepAutoWindowing);
}

TEST(ImageDefaultsForm, PresetButtonsShowAndCheckBoxesActivate)
{
    Owner owner;
    owner.Options.SetGamma(rqxmIntra, 0, 1.2);
    owner.Options.SetContrast(rqxmIntra, 1, -30);
    TRQImageDefaultsFormModel form(owner.Options, nullptr);
    TRQImageSettingsModel& frame = *form.GetEntries()[0].Settings;
    // The gamma bar works in hundredths: 1.2 stands at position 120, and position 87 below becomes
    // 0.87.
    EXPECT_EQ(frame.GetView().GammaPosition, 120);
    // A preset button changes which preset is shown, not which one is active. The gamma edit that
    // follows goes to the shown preset 1 and leaves preset 0 at 1.2.
    frame.PresetButtonClicked(1);
    EXPECT_EQ(frame.GetView().ContrastPosition, -30);
    EXPECT_EQ(frame.GetView().ShownPreset, 1);
    EXPECT_EQ(frame.GetView().CheckedPreset, 0);
    frame.GammaChanged(87);
    EXPECT_DOUBLE_EQ(frame.GetPresetGamma(1), 0.87);
    EXPECT_DOUBLE_EQ(frame.GetPresetGamma(0), 1.2);
    frame.PresetCheckClicked(1);
    EXPECT_EQ(frame.GetActivePreset(), 1);
    EXPECT_EQ(frame.GetView().CheckedPreset, 1);
    // Ticking a check box makes the preset active and shows it as well, so preset 3 is also the
    // one that Save stores as the preset type.
    frame.PresetCheckClicked(3);
    EXPECT_EQ(frame.GetView().ShownPreset, 3);

    // Brightness from contrast disables every frame's brightness bar.
    form.SetCalcBrightnessFromContrast(true);
    for (auto& entry : form.GetEntries())
        EXPECT_FALSE(entry.Settings->GetView().BrightnessEnabled) << entry.Info.Name;
    form.Save();
    EXPECT_TRUE(owner.Options.GetCalcBrightnessFromContrast());
    EXPECT_EQ(owner.Options.GetPresetType(rqxmIntra), 3);
    EXPECT_DOUBLE_EQ(owner.Options.GetGamma(rqxmIntra, 1), 0.87);
}

TEST(ImageDefaultsForm, AppliedOperationsKeepTheirOrderAndRepeats)
{
    Owner owner;
    owner.Options.AddAutoOperation(rqxmIntra, 12);
    // The translator puts a tilde before each text, so a name that skipped translation would be
    // noticed.
    TRQImageDefaultsFormModel form(owner.Options, [](const std::string& text) { return "~" + text; });
    TRQAutoFilterSelectorModel& selector = *form.GetEntries()[0].FilterSelector;
    // Every selector offers the same allowed operations, by name.
    const auto names = selector.AvailableNames();
    EXPECT_EQ(names.size(), 12u);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end(),
                               [](const std::string& a, const std::string& b) { return LowerText(a) < LowerText(b); }));
    // Letter case does not count: "sharpen pan" comes before "sharpen UM".
    EXPECT_LT(std::find(names.begin(), names.end(), "~sharpen pan"),
              std::find(names.begin(), names.end(), "~sharpen UM"));
    EXPECT_EQ(names.front(), "~edge enhancement (all)");
    EXPECT_EQ(form.GetEntries()[20].FilterSelector->AvailableNames(), names);
    EXPECT_EQ(selector.AppliedNames(), std::vector<std::string>{"~sharpen UM"});

    const auto indexOf = [&](const std::string& name) {
        // A name that is not in the list gives names.size(), which is no valid position, so the
        // names used below must be offered.
        return static_cast<int>(std::find(names.begin(), names.end(), name) - names.begin());
    };
    selector.ApplyAvailable(indexOf("~sharpen 1"));
    selector.ApplyAvailable(indexOf("~sharpen 1"));
    EXPECT_EQ(selector.AppliedOperations(), (std::vector<int>{12, 6, 6}));
    // Removal goes by position, not by operation: position 0 takes out the 12 and both 6s stay.
    // The next operation is added at the end.
    selector.RemoveApplied(0);
    selector.ApplyAvailable(indexOf("~noise reduction"));
    EXPECT_EQ(selector.AppliedOperations(), (std::vector<int>{6, 6, 11}));

    // Drag the third onto the first, then the first onto the third.
    TRQAutoFilterSelectorModel drag;
    for (int op : {1, 2, 3})
        drag.AddAvailableFilter(std::to_string(op), op);
    for (int op : {1, 2, 3})
        drag.ApplyOperation(op);
    // The first argument is the target position and the second the source. Dropping position 2 on
    // 0 turns 1, 2, 3 into 3, 1, 2, and dropping 0 on 2 restores the order.
    drag.DropApplied(0, 2);
    EXPECT_EQ(drag.AppliedOperations(), (std::vector<int>{3, 1, 2}));
    drag.DropApplied(2, 0);
    EXPECT_EQ(drag.AppliedOperations(), (std::vector<int>{1, 2, 3}));
    drag.DropApplied(1, 1);
    drag.DropApplied(-1, 0);
    EXPECT_EQ(drag.AppliedOperations(), (std::vector<int>{1, 2, 3}));
    // Operation 9 was never added as available, so it cannot be applied.
    EXPECT_FALSE(drag.ApplyOperation(9));
    drag.RemoveAllApplied();
    EXPECT_TRUE(drag.AppliedOperations().empty());

    form.Save();
    EXPECT_EQ(owner.Options.GetAutoOperationCount(rqxmIntra), 3);
    EXPECT_EQ(owner.Options.GetAutoOperation(rqxmIntra, 2), 11);
}

}  // namespace

}  // namespace image_defaults_form_model_test
