/*
 * Drives the image control form at three levels: its model alone, the Qt form that shows the
 * model, and the controller that creates and drops the form. Changes are checked in both
 * directions: a move on the model or a bar must arrive at the display's image interface, and a
 * setter called on that interface must come back in the model or the bar. A display gets its image
 * before its interface is handed on, and the tests with widgets call EnsureQtApplication before
 * they build anything.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QRadioButton>
#include <QToolButton>

#include <vector>

#include "image/Image.h"
#include "support/qt/QtTestSupport.h"
#include "view/ImageControlFormModel.h"
#include "view/RQImage.h"
#include "view/qt/ImageControlForm.h"
#include "view/qt/ImageController.h"

namespace image_control_form_test {

namespace {

// Builds a horizontal ramp with identical rows: column 0 holds 0, column 1 holds 60 and column 63
// holds 3780, which stays below the 4096 values of 12 bits.
CSafePtr<CImage> MakeImage()
{
    CSafePtr<CImage> image(new CImage(64, 48, 12, 2, 1));
    std::vector<std::uint16_t> pixels(64 * 48);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint16_t>((i % 64) * 60);
    // The length passed is the number of 16-bit elements, 64 * 48 = 3072, not the number of bytes.
    image->WriteFramePixels(0, pixels.data(), 64 * 48, 0);
    image->orientation = 7;
    return image;
}

// Connects a model to a real display, so the tests can act on either side and look at the other.
// Members are destroyed in reverse order, so Model goes before the Display whose interface it was
// given.
struct TModelFixture : ::testing::Test
{
    TModelFixture()
    {
        Display.SetImage(MakeImage());
        Face = Display.GetCustomImageInterface();
        // Set before the model is attached, so each test starts with manual contrast and
        // brightness rather than an automatic window.
        Face->SetWindowingPriority(wpKeepContrastBrightness);
        Model.SetImageDataInterface(Face);
    }
    TRQImage Display;
    // Borrowed from Display; the fixture does not delete it.
    TRQCustomImageInterface* Face = nullptr;
    TImageControlFormModel Model;
};


TEST(ImageControlForm, BaseOperationItemsKeepLinearLast)
{
    EXPECT_EQ(BaseOperationToItem(boLogarithmic), 0);
    EXPECT_EQ(BaseOperationToItem(boEqualisation), 1);
    EXPECT_EQ(BaseOperationToItem(boLinear), 2);
    // Going from item to operation and back must end at the same item, so the two functions have
    // to stay inverse to each other for items 0 to 2.
    for (int item = 0; item < 3; ++item)
        EXPECT_EQ(BaseOperationToItem(ItemToBaseOperation(item)), item);
}

TEST_F(TModelFixture, GammaBarAndImageGammaFollowEachOther)
{
    // The gamma bar counts in hundredths: position 100 is a gamma of 1.
    Model.GammaMoved(100);
    EXPECT_EQ(Face->GetGamma(), CurrencyFromInt(1));
    // The way back cuts off instead of rounding: 1.257 gives position 125, not 126.
    Face->SetGamma(CurrencyFromDouble(1.257));
    EXPECT_EQ(Model.Gamma.Position, 125);
}

TEST_F(TModelFixture, ContrastDrivesTheAutomaticWindowWhenAutomatic)
{
    Face->SetWindowingPriority(wpKeepAutoWindowing);
    const int contrast = Face->GetContrast();
    // Under the automatic window the bar sets the window width as what is left of 100: position 30
    // gives 100 - 30 = 70 per cent.
    Model.ContrastMoved(30);
    EXPECT_EQ(Face->GetAutoWindowWidthPercent(), 70);
    (void)contrast;
    Face->SetWindowingPriority(wpKeepContrastBrightness);
    // With manual windowing the same bar writes its position straight to the contrast, so 40 stays
    // 40.
    Model.ContrastMoved(40);
    EXPECT_EQ(Face->GetContrast(), 40);
    EXPECT_EQ(Model.Contrast.Position, 40);
}

TEST_F(TModelFixture, AutoBrightnessCyclesThroughTheRightEnd)
{
    // The option adds a third state to the button. Clicks then lead from manual to automatic and
    // on to automatic at the right end.
    Model.SetUseAutoBrightnessRightEnd(true);
    ASSERT_EQ(Face->GetWindowingPriority(), wpKeepContrastBrightness);
    EXPECT_FALSE(Model.AutoBrightnessDown);
    Model.AutoBrightnessClicked();
    EXPECT_EQ(Face->GetWindowingPriority(), wpKeepAutoWindowing);
    EXPECT_TRUE(Model.AutoBrightnessDown);
    // Brightness cannot be moved by hand while the window is automatic; the bar comes back with
    // the manual priority at the end of the test.
    EXPECT_FALSE(Model.Brightness.Enabled);
    Model.AutoBrightnessClicked();
    EXPECT_EQ(Face->GetWindowingPriority(), wpKeepAutoWindowingRightEnd);
    EXPECT_EQ(Model.AutoBrightnessGlyph, 1);
    // Switching the option off while on the right end falls back to automatic.
    Model.SetUseAutoBrightnessRightEnd(false);
    EXPECT_EQ(Face->GetWindowingPriority(), wpKeepAutoWindowing);
    // With the option off, a click on the automatic state leads straight back to manual and skips
    // the right end.
    Model.AutoBrightnessClicked();
    EXPECT_EQ(Face->GetWindowingPriority(), wpKeepContrastBrightness);
    EXPECT_TRUE(Model.Brightness.Enabled);
}

TEST_F(TModelFixture, BaseOperationAndPresetsFollowTheImage)
{
    // Set on the interface, not on the model: the model has to follow the change by itself, and
    // the offset bar is enabled for the logarithmic operation but not for the linear one.
    Face->SetBaseOperation(boLogarithmic);
    EXPECT_EQ(Model.BaseOperationItem, 0);
    EXPECT_TRUE(Model.LogOffset.Enabled);
    Face->SetBaseOperation(boLinear);
    EXPECT_EQ(Model.BaseOperationItem, 2);
    EXPECT_FALSE(Model.LogOffset.Enabled);
    Model.BaseOperationClicked(1);
    EXPECT_EQ(Face->GetBaseOperation(), boEqualisation);
    // A preset hook replaces the application of the preset.
    std::vector<int> hooked;
    Model.PresetClickHook = [&](TImageControlFormModel*, TRQImagePresetType preset, TRQCustomImageInterface*) {
        hooked.push_back(preset);
    };
    Model.PresetClicked(1);
    EXPECT_EQ(hooked, std::vector<int>{1});
    // Still the operation of the click before, which shows that the hook ran in place of the
    // preset and not in addition to it.
    EXPECT_EQ(Face->GetBaseOperation(), boEqualisation);
    Model.PresetClickHook = nullptr;
    Model.PresetClicked(1);
    // Without the hook the preset is applied, and preset 1 brings the logarithmic operation.
    EXPECT_EQ(Face->GetBaseOperation(), boLogarithmic);
    EXPECT_EQ(Model.CheckedPreset, Face->GetNearestPreset());
}

TEST_F(TModelFixture, DisabledFormDisablesEveryBar)
{
    Model.SetEnabled(false);
    for (const TRQBarState* bar : {&Model.Brightness, &Model.Contrast, &Model.Gamma, &Model.Squeeze, &Model.LogOffset})
        EXPECT_FALSE(bar->Enabled);
    Model.SetEnabled(true);
    EXPECT_TRUE(Model.Gamma.Enabled);
    EXPECT_TRUE(Model.Contrast.Enabled);
    Model.SetImageDataInterface(nullptr);
    Model.BrightnessMoved(10); // without an interface nothing happens
    // The fixture still holds the interface after the model has let go of it, so the brightness
    // can be read to show that 10 did not arrive.
    EXPECT_NE(Face->GetBrightness(), 10);
}

TEST(ImageControlForm, TheContrastBarMovesTheImagesContrast)
{
    qttest::EnsureQtApplication();
    TRQImage display;
    display.SetImage(MakeImage());
    display.GetCustomImageInterface()->SetWindowingPriority(wpKeepContrastBrightness);
    TRQImageControlForm form;
    form.SetImageDataInterface(display.GetCustomImageInterface());
    // Qt calls a child visible only while its parents are shown, so the checks of the advanced
    // panel below need the form on screen.
    form.show();
    form.ContrastBar().SetPosition(60);
    // The handler is run by hand after the position is set, to carry the new position to the
    // image.
    if (form.ContrastBar().OnChange)
        form.ContrastBar().OnChange(&form.ContrastBar());
    EXPECT_EQ(display.GetCustomImageInterface()->GetContrast(), 60);
    // And back: the image's change moves the bar.
    display.GetCustomImageInterface()->SetContrast(20);
    EXPECT_EQ(form.ContrastBar().GetPosition(), 20);
    display.GetCustomImageInterface()->SetBaseOperation(boLinear);
    EXPECT_TRUE(form.BaseOperationItem(2).isChecked());
    EXPECT_FALSE(form.AdvancedPanel().isVisible());
    form.Model().ToggleAdvancedPanel();
    EXPECT_TRUE(form.AdvancedPanel().isVisible());
    // Lets pending layout and paint events run, so the screenshot has the opened panel in it.
    QApplication::processEvents();
    qttest::SaveScreenshot(&form, "image_control_form");
    // Detaches the form while the display behind the interface still exists.
    form.SetImageDataInterface(nullptr);
}

TEST(ImageController, FormLivesWhileVisibleAndKeepsTheOptions)
{
    qttest::EnsureQtApplication();
    TRQImage display;
    display.SetImage(MakeImage());
    TRQImageController controller;
    std::vector<bool> changes;
    controller.VisibilityChanged = [&](TRQImageController*, bool byForm) { changes.push_back(byForm); };
    controller.SetMinValue(100); // without a form: lost
    // Unlike the minimum value, this option and the peak limit are kept by the controller and
    // given to the form once it is created.
    controller.SetLogarithmicHistogramScale(true);
    controller.SetLimitHistogramPeakValueCount(5);
    controller.SetImageDataInterface(display.GetCustomImageInterface());
    controller.SetVisible(true);
    ASSERT_NE(controller.GetForm(), nullptr);
    // Showing by the program is reported once, with byForm false.
    EXPECT_EQ(changes, std::vector<bool>{false});
    EXPECT_TRUE(controller.GetUseAutoMinMax());
    // The 100 set before there was a form has not been kept.
    EXPECT_EQ(controller.GetMinValue(), 0);
    EXPECT_TRUE(controller.GetForm()->HistogramView().Model().LogarithmicHistogramScale);
    EXPECT_EQ(controller.GetForm()->HistogramView().Model().LimitHistogramPeakValueCount, 5);
    controller.SetVisible(false);
    // Hiding drops the form, so a pointer obtained from GetForm earlier must not be used after it.
    // The program's own hiding is not reported: the count stays at 1.
    EXPECT_EQ(controller.GetForm(), nullptr);
    EXPECT_EQ(changes.size(), 1u);
    // Closing the form by its close box reports byForm = true.
    controller.SetVisible(true);
    controller.GetForm()->close();
    EXPECT_FALSE(controller.GetVisible());
    EXPECT_EQ(changes.back(), true);
    EXPECT_EQ(controller.GetForm(), nullptr);
    // The option has outlived two forms, since the controller holds it.
    EXPECT_TRUE(controller.GetLogarithmicHistogramScale());
}

// Disabling the form disables the presets, the automatic-brightness button,
// the base operation and both views with the bars; enabling gives them back.
TEST(ImageControlForm, DisablingTheFormDisablesItsButtonsAndViews)
{
    qttest::EnsureQtApplication();
    TRQImage display;
    display.SetImage(MakeImage());
    display.GetCustomImageInterface()->SetWindowingPriority(wpKeepContrastBrightness);
    TRQImageControlForm form;
    form.SetImageDataInterface(display.GetCustomImageInterface());
    // Disabled comes first, so that the second round shows the controls coming back from the
    // disabled state.
    for (bool enabled : {false, true}) {
        SCOPED_TRACE(enabled);
        form.Model().SetEnabled(enabled);
        for (int preset = 0; preset < 5; ++preset)
            EXPECT_EQ(form.PresetButton(preset).isEnabled(), enabled) << preset;
        EXPECT_EQ(form.AutoBrightnessButton().isEnabled(), enabled);
        EXPECT_EQ(form.BaseOperationItem(0).isEnabled(), enabled);
        EXPECT_EQ(form.LutView().isEnabled(), enabled);
        EXPECT_EQ(form.HistogramView().isEnabled(), enabled);
        EXPECT_EQ(form.Model().Contrast.Enabled, enabled);
    }
    form.SetImageDataInterface(nullptr);
}

}  // namespace

}  // namespace image_control_form_test
