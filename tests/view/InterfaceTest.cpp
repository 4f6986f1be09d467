/*
 * Checks what callers of a display's interfaces get back, first with no display behind them and
 * then with a live TRQImage. Values are set on the display or through the interface and read back
 * on the interface, while counters in the hooks show which notifications arrived.
 */
#include <gtest/gtest.h>

#include "image/Image.h"
#include "view/RQImage.h"
#include "view/RQImageCustomIFImpl.h"

TEST(ImageInterface, NullTargetAnswersNeutralValues)
{
    TRQImageCustomIFImpl i(nullptr);
    EXPECT_EQ(i.GetImageControl(), nullptr);
    EXPECT_EQ(i.GetZoomPercentage(), 0);
    EXPECT_EQ(i.GetOriginalWidth(), 0);
    EXPECT_FALSE(i.GetFitToView());
    EXPECT_FALSE(static_cast<bool>(i.GetOnImageMouseDown()));
    EXPECT_FALSE(i.GetCompleteLut().IsValid());
    EXPECT_FALSE(i.GetColorMap().IsValid());
    EXPECT_EQ(i.GetWindowingPriority(), wpKeepContrastBrightness);
    EXPECT_EQ(i.GetPseudoColor(), clNone);
    EXPECT_FALSE(i.SetLUTPresets(1));
    int w = 5, h = 6;
    EXPECT_FALSE(i.GetImageDimensionsForMinimizing(w, h));
    i.SetContrast(10); // nothing happens
    i.SetPanPosition(3, 4);
    EXPECT_EQ(i.PixelToRelativeX(10), 0); // no width: 0, no division
    EXPECT_EQ(i.RelativeToPixelX(5000), 0);
}

TEST(ImageInterface, ConversionsAndPanPosition)
{
    TRQImage d;
    d.SetImage(CSafePtr<CImage>(new CImage(1001, 3, 8, 1, 1)));
    TRQImageStubInterface* i = d.GetImageStubInterface();
    // Both results fit a full side of 10000 with the fraction dropped: 5000 * 1001 / 10000 = 500.5
    // gives 500, and 1 * 10000 / 3 gives 3333. Dividing by height - 1 would give 5000.
    EXPECT_EQ(i->RelativeToPixelX(5000), 500);
    EXPECT_EQ(i->PixelToRelativeY(1), 3333);
    d.SetFitToView(true);
    // The position reads as 0 while fitting is on, yet it is kept and reappears when fitting ends.
    i->SetPanPosition(10, 20);
    EXPECT_EQ(i->GetPanPosX(), 0);
    d.SetFitToView(false);
    EXPECT_EQ(i->GetPanPosX(), 10);
    EXPECT_EQ(i->GetPanPosY(), 20);
}

TEST(ImageInterface, HookSlotsAreIndependent)
{
    TRQImage d;
    TRQCustomImageInterface* i = d.GetCustomImageInterface();
    int first = 0, second = 0, brightness = 0;
    i->SetOnBaseOperationLutChanged([&](TObject*) { ++first; });
    i->SetOnBaseOperationLutChanged2([&](TObject*) { ++second; });
    i->SetOnBrightnessChanged([&](TObject*) { ++brightness; });
    ASSERT_TRUE(static_cast<bool>(i->GetOnBaseOperationLutChanged2()));
    i->GetOnBaseOperationLutChanged2()(nullptr);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    d.SetImage(CSafePtr<CImage>(new CImage(10, 10, 8, 1, 1)));
    d.SetBaseOperation(boLogarithmic);
    // Lower bounds, because one setting may fire a hook more than once. The second counter already
    // stands at 1 from the direct call.
    EXPECT_GE(first, 1);
    EXPECT_GE(second, 2);
    d.SetContrast(30);
    EXPECT_GE(brightness, 1);
    i->SetOnBaseOperationLutChanged(nullptr);
    EXPECT_FALSE(static_cast<bool>(i->GetOnBaseOperationLutChanged()));
}
