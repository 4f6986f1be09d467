/*
 * Applies each lens preset to a lens whose settings were changed beforehand and checks what the
 * preset leaves behind. A table pairs every preset with its expected base operation, lookup-table
 * source, pseudo colour state and magnification, while shape and dissolve must come out the same
 * for all rows. A separate lens then checks the colour preset in detail, and null lenses are
 * passed last.
 */
#include <gtest/gtest.h>

#include "view/RQRoiTool.h"
#include "view/RoiPreparations.h"

TEST(RoiPreparations, EveryPresetLeavesAnEllipticLensWithItsSettings)
{
    struct TCase
    {
        const char* Name;
        // Gives presets with extra arguments, such as the colour or the 140, one common signature
        // so that the loop can call them alike.
        std::function<void(TRQRoiTool*)> Prepare;
        TBaseOperation BaseOp;
        bool BackgroundLut;
        bool Pseudo;
        int Magnification;
    };
    const TCase cases[] = {
        {"linear", [](TRQRoiTool* l) { PrepareLinearRoi(l); }, boLinear, false, false, 100},
        {"equalised", [](TRQRoiTool* l) { PrepareEqualizedRoi(l); }, boEqualisation, false, false, 100},
        {"cyan", [](TRQRoiTool* l) { PrepareEqualizedColorRoi(l, 0xFFFF00); }, boEqualisation, false, true, 100},
        {"magnification", [](TRQRoiTool* l) { PrepareMagnificationRoi(l, 140); }, boLogarithmic, true, false, 140},
        {"eq magnification", [](TRQRoiTool* l) { PrepareEqMagnificationRoi(l, 140); }, boEqualisation, false, false,
         140},
    };
    for (const auto& c : cases) {
        TRQRoiTool lens;
        // Start from settings every preset changes.
        lens.SetRoiToolShape(rsSquare);
        lens.SetDissolve(true);
        // The setter caps this at 199, which still differs from the 100 and 140 that the rows
        // expect.
        lens.SetMagnification(300);
        lens.GetCustomImageInterface()->SetBaseOperation(boLogarithmic);
        c.Prepare(&lens);
        EXPECT_EQ(lens.GetShape(), rsEllipse) << c.Name;
        EXPECT_FALSE(lens.GetDissolve()) << c.Name;
        EXPECT_EQ(lens.GetMagnification(), c.Magnification) << c.Name;
        EXPECT_EQ(lens.GetUseBackgroundLut(), c.BackgroundLut) << c.Name;
        EXPECT_EQ(lens.GetCustomImageInterface()->GetBaseOperation(), c.BaseOp) << c.Name;
        EXPECT_EQ(lens.GetCustomImageInterface()->GetPseudoColorsVisible(), c.Pseudo) << c.Name;
    }
    TRQRoiTool cyan;
    PrepareEqualizedColorRoi(&cyan, 0xFFFF00);
    TRQCustomImageInterface& face = *cyan.GetCustomImageInterface();
    EXPECT_TRUE(face.GetTransparentPseudoColors());
    EXPECT_EQ(face.GetPseudoColor(), 0xFFFF00u);
    EXPECT_EQ(face.GetPseudoColorWindowOffset(), 0);
    EXPECT_EQ(face.GetPseudoColorWindowWidth(), 4096);
    EXPECT_EQ(face.GetBrightness(), 50);
    // Nothing happens without a lens.
    PrepareLinearRoi(nullptr);
    PrepareMagnificationRoi(nullptr, 140);
}
