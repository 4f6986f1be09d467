#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <vector>

#include "image/Image.h"
#include "support/qt/QtTestSupport.h"
#include "view/LutView.h"
#include "view/RQImage.h"
#include "view/RQImageCustomIFImpl.h"
#include "view/qt/LutView.h"

namespace lut_view_test {

namespace {

// A 12-bit ramp image: values 0 … 4095 across its columns.
CSafePtr<CImage> MakeRamp()
{
    CSafePtr<CImage> image(new CImage(256, 16, 12, 2, 1));
    std::vector<std::uint16_t> pixels(256 * 16);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint16_t>((i % 256) * 16);
    image->WriteFramePixels(0, pixels.data(), static_cast<unsigned>(pixels.size()), 0);
    image->orientation = 7;
    return image;
}

struct RampDisplay
{
    RampDisplay() { image.SetImage(MakeRamp()); }
    TRQCustomImageInterface* Face() { return image.GetCustomImageInterface(); }
    TRQImage image;
};

} // namespace

TEST(LutView, RangeAndColumnMapping)
{
    TRQLutViewModel model;
    model.SetMinValue(-5);
    EXPECT_EQ(model.GetMinValue(), 0);
    model.SetMaxValue(-1);
    EXPECT_EQ(model.GetMaxValue(), 0);
    model.UseAutoMinMax = false;
    model.SetMinValue(0);
    model.SetMaxValue(4096);
    model.Width = 300;
    EXPECT_EQ(model.ColumnValue(150), 2048);
    EXPECT_EQ(model.ColumnValue(0), 0);
    // Automatic range from the display: values after the base operation, or the
    // image's own values for the complete LUT.
    RampDisplay display;
    model.UseAutoMinMax = true;
    model.SetImageDataInterface(display.Face());
    int minimum = -1, maximum = -1;
    model.LutType = ltCompleteLut;
    model.GetRange(minimum, maximum);
    EXPECT_EQ(minimum, 0);
    EXPECT_EQ(maximum, 255 * 16);
    model.SetImageDataInterface(nullptr);
}

TEST(LutView, NoInterfaceOrNullDisplayDrawsTheStartPointOnly)
{
    // The display outlives the view, which unhooks from it when it goes.
    TRQImageCustomIFImpl nullDisplay(nullptr);
    TRQLutViewModel model;
    TRQLutViewDrawing drawing;
    EXPECT_FALSE(model.Draw(drawing));
    ASSERT_EQ(drawing.Curve.size(), 1u);
    EXPECT_EQ(drawing.Curve[0], (TPoint{0, 99}));
    model.SetImageDataInterface(&nullDisplay);
    EXPECT_FALSE(model.Draw(drawing));
    EXPECT_EQ(drawing.Curve.size(), 1u);
    // Editing without a display does nothing.
    model.MouseDown(mbLeft, ssLeft, 10, 10);
    model.MouseUp(mbLeft, 0, 10, 10);
    model.DesignTime = true;
    EXPECT_TRUE(model.Draw(drawing));
    ASSERT_EQ(drawing.Curve.size(), 2u);
    EXPECT_EQ(drawing.Curve[1], (TPoint{300, 0}));
}

TEST(LutView, CurveFollowsTheLut)
{
    RampDisplay display;
    TRQLutViewModel model;
    int repaints = 0;
    model.OnInvalidate = [&] { ++repaints; };
    model.SetImageDataInterface(display.Face());
    EXPECT_GT(repaints, 0);
    TRQLutViewDrawing drawing;
    ASSERT_TRUE(model.Draw(drawing));
    ASSERT_EQ(drawing.Curve.size(), 301u);
    // A rising curve within the view, reaching the top on the right.
    for (std::size_t i = 2; i < drawing.Curve.size(); ++i)
        EXPECT_LE(drawing.Curve[i].Y, drawing.Curve[i - 1].Y) << i;
    EXPECT_GE(drawing.Curve[1].Y, 0);
    EXPECT_LE(drawing.Curve[1].Y, 99);
    EXPECT_LE(drawing.Curve.back().Y, 1);
    EXPECT_GT(drawing.Curve[1].Y, drawing.Curve.back().Y + 50);
    // A change of the windowing LUT asks for a repaint.
    const int before = repaints;
    display.Face()->SetContrast(40);
    EXPECT_GT(repaints, before);
    model.SetImageDataInterface(nullptr);
    // Detached: the display's hooks are cleared.
    const int detached = repaints;
    display.Face()->SetContrast(10);
    EXPECT_EQ(repaints, detached);
}

TEST(LutView, ClickWithoutMovementAndGammaDrag)
{
    RampDisplay display;
    TRQLutViewModel model;
    model.SetImageDataInterface(display.Face());
    display.Face()->SetWindowingPriority(wpKeepContrastBrightness);
    const int contrast = display.Face()->GetContrast();
    const int brightness = display.Face()->GetBrightness();
    int lazy = 0, clicks = 0;
    model.OnLazyLaunchUndoEventGenerated = [&] { ++lazy; };
    model.OnMouseButtonUp = [&](TMouseButton button, TShiftState, int x, int y) {
        ++clicks;
        EXPECT_EQ(button, mbLeft);
        EXPECT_EQ(x, 50);
        EXPECT_EQ(y, 40);
    };
    model.MouseDown(mbLeft, ssLeft, 50, 40);
    model.MouseUp(mbLeft, 0, 50, 40);
    EXPECT_EQ(display.Face()->GetContrast(), contrast);
    EXPECT_EQ(display.Face()->GetBrightness(), brightness);
    EXPECT_EQ(lazy, 1);
    EXPECT_EQ(clicks, 1);
    // Right drag 100 pixels up: gamma + 0.3.
    const double gamma = CurrencyToDouble(display.Face()->GetGamma());
    model.MouseDown(mbRight, ssRight, 50, 150);
    model.MouseMove(ssRight, 50, 50);
    model.MouseUp(mbRight, 0, 50, 50);
    EXPECT_NEAR(CurrencyToDouble(display.Face()->GetGamma()), gamma + 0.3, 1e-9);
    EXPECT_EQ(lazy, 2);
    EXPECT_EQ(clicks, 1);
    // Far down: gamma never drops to 0 or below.
    model.MouseDown(mbRight, ssRight, 50, 0);
    model.MouseMove(ssRight, 50, 100000);
    EXPECT_GE(CurrencyToDouble(display.Face()->GetGamma()), TRQLutViewModel::kMinimumGamma);
    model.MouseUp(mbRight, 0, 50, 100000);
    // Left drag 10 pixels up and right raises contrast and brightness by 3.
    model.MouseDown(mbLeft, ssLeft, 100, 100);
    const int c0 = display.Face()->GetContrast();
    const int b0 = display.Face()->GetBrightness();
    model.MouseMove(ssLeft, 110, 90);
    EXPECT_EQ(display.Face()->GetContrast(), c0 + 3);
    EXPECT_EQ(display.Face()->GetBrightness(), b0 + 3);
    model.SetImageDataInterface(nullptr);
}

TEST(LutView, PseudoColourBand)
{
    RampDisplay display;
    TRQCustomImageInterface* face = display.Face();
    TRQLutViewModel model;
    model.SetImageDataInterface(face);
    face->SetPseudoColorsVisible(true);
    face->SetPseudoColor(0x00FFFF);
    face->SetPseudoColorWindow(TPoint{1024, 512});
    face->SetPseudoColorPhase(pcpAfterBaseOperation);
    model.UseAutoMinMax = false;
    model.SetMinValue(0);
    model.SetMaxValue(4096);
    TRQLutViewDrawing drawing;
    ASSERT_TRUE(model.Draw(drawing));
    ASSERT_TRUE(drawing.Band);
    EXPECT_EQ(drawing.BandLeft, 75);   // 1024 / (4096 / 300)
    EXPECT_EQ(drawing.BandRight, 112); // 1536 / (4096 / 300)
    EXPECT_EQ(drawing.BandColor, 0x00FFFFu);
    // Before the base operation the ends are mapped through the base LUT first.
    face->SetBaseOperation(boLogarithmic);
    face->SetPseudoColorPhase(pcpBeforeBaseOperation);
    TLutPtr base = face->GetBaseOperationLut();
    ASSERT_TRUE(base.Get());
    ASSERT_TRUE(model.Draw(drawing));
    EXPECT_EQ(drawing.BandLeft, static_cast<int>(base->GetValue(1024) / (4096.0 / 300)));
    EXPECT_EQ(drawing.BandRight, static_cast<int>(base->GetValue(1536) / (4096.0 / 300)));
    EXPECT_NE(drawing.BandLeft, 75);
    // Range 0: one value per pixel.
    face->SetPseudoColorPhase(pcpAfterBaseOperation);
    model.SetMinValue(1000);
    model.SetMaxValue(1000);
    ASSERT_TRUE(model.Draw(drawing));
    EXPECT_EQ(drawing.BandLeft, 24);
    EXPECT_EQ(drawing.BandRight, 536);
    // Width 0: no band (and no division by zero).
    model.Width = 0;
    ASSERT_TRUE(model.Draw(drawing));
    EXPECT_FALSE(drawing.Band);
    // The isodensity tool moves the window with the left button and spans it
    // with the right one.
    model.Width = 300;
    model.SetMinValue(0);
    model.SetMaxValue(3000);
    model.ControlTool = ctIsoDensity;
    model.MouseDown(mbLeft, ssLeft, 100, 10);
    EXPECT_EQ(face->GetPseudoColorWindowOffset(), 1000);
    model.MouseUp(mbLeft, 0, 100, 10);
    model.MouseDown(mbRight, ssRight, 100, 10);
    model.MouseMove(ssRight, 50, 10);
    EXPECT_EQ(face->GetPseudoColorWindowOffset(), 500);
    EXPECT_EQ(face->GetPseudoColorWindowWidth(), 500);
    model.SetImageDataInterface(nullptr);
}

TEST(LutView, WidgetScreenshotWithBand)
{
    qttest::EnsureQtApplication();
    RampDisplay display;
    TRQCustomImageInterface* face = display.Face();
    face->SetPseudoColorsVisible(true);
    face->SetPseudoColor(0xFF0000); // blue
    face->SetPseudoColorPhase(pcpAfterBaseOperation);
    face->SetPseudoColorWindow(TPoint{1024, 1024});
    QWidget form;
    form.resize(320, 120);
    form.setStyleSheet(QStringLiteral("background: white"));
    auto* view = new TRQLutView(&form);
    view->move(10, 10);
    view->Model().UseAutoMinMax = false;
    view->Model().SetMinValue(0);
    view->Model().SetMaxValue(4096);
    view->SetImageDataInterface(face);
    form.show();
    QApplication::processEvents();
    const QImage shot = qttest::GrabImage(&form);
    EXPECT_FALSE(qttest::SaveScreenshot(shot, "lut_view_band").empty());
    // The band (x 75 … 150 of the view) holds blue hatch pixels; outside it none.
    EXPECT_GT(qttest::CountPixels(shot, QRect(10 + 76, 10 + 10, 70, 80), QColor(0, 0, 255), 40), 200);
    EXPECT_EQ(qttest::CountPixels(shot, QRect(10 + 160, 10 + 10, 100, 80), QColor(0, 0, 255), 40), 0);
    // The curve in red.
    EXPECT_GT(qttest::CountPixels(shot, QRect(10, 10, 300, 100), QColor(255, 0, 0), 40), 100);
    // A left click through the widget fires the click event.
    int clicks = 0;
    view->Model().OnMouseButtonUp = [&](TMouseButton, TShiftState, int, int) { ++clicks; };
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(clicks, 1);
    view->SetImageDataInterface(nullptr);
}

}  // namespace lut_view_test
