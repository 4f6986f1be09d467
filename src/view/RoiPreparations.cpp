/*
 * Sets up a lens in a fixed order: first whether it draws through the background's LUTs or its
 * own, then the grey-value settings if its own are used, and last the part shared by all presets
 * in Finish. The grey values go through the lens's custom image interface, the rest through the
 * lens itself. A setting that a preset doesn't write stays as the lens had it.
 */
#include "view/RoiPreparations.h"

#include "view/RQRoiTool.h"

namespace {

// Base operation equalisation, squeeze 0, contrast 0, brightness 50, the
// contrast and brightness kept, not inverted, pseudo colours as given.
void Equalise(TRQCustomImageInterface& face, bool pseudoColors)
{
    face.SetBaseOperation(boEqualisation);
    face.SetSqueeze(0);
    face.SetContrast(0);
    face.SetBrightness(50);
    face.SetWindowingPriority(wpKeepContrastBrightness);
    face.SetInverted(false);
    face.SetPseudoColorsVisible(pseudoColors);
}

void Finish(TRQRoiTool& lens, int magnification)
{
    lens.SetRoiToolShape(rsEllipse);
    lens.SetDissolve(false);
    lens.SetMagnification(magnification);
}

} // namespace

void PrepareLinearRoi(TRQRoiTool* lens)
{
    if (!lens)
        return;
    lens->SetUseBackgroundLut(false);
    TRQCustomImageInterface& face = *lens->GetCustomImageInterface();
    face.SetBaseOperation(boLinear);
    face.SetSqueeze(0);
    face.SetAutoWindowWidthPercent(100);
    // Keeps the automatic window, where Equalise keeps contrast and brightness; hence this preset
    // sets neither of those two.
    face.SetWindowingPriority(wpKeepAutoWindowing);
    face.SetInverted(false);
    face.SetPseudoColorsVisible(false);
    Finish(*lens, 100);
}

void PrepareEqualizedRoi(TRQRoiTool* lens)
{
    if (!lens)
        return;
    lens->SetUseBackgroundLut(false);
    Equalise(*lens->GetCustomImageInterface(), false);
    Finish(*lens, 100);
}

void PrepareEqualizedColorRoi(TRQRoiTool* lens, TColor color)
{
    if (!lens)
        return;
    lens->SetUseBackgroundLut(false);
    TRQCustomImageInterface& face = *lens->GetCustomImageInterface();
    // Passing true shows the pseudo colours whose window and colour are set below. The linear and
    // the other equalising presets only hide them again, without resetting those values.
    Equalise(face, true);
    face.SetTransparentPseudoColors(true);
    face.SetPseudoColorWindowOffset(0);
    face.SetPseudoColorWindowWidth(4096);
    face.SetPseudoColor(color);
    Finish(*lens, 100);
}

void PrepareMagnificationRoi(TRQRoiTool* lens, int magnification)
{
    if (!lens)
        return;
    // The grey-value settings are left alone here, since the picture goes through the background's
    // LUTs.
    lens->SetUseBackgroundLut(true);
    Finish(*lens, magnification);
}

void PrepareEqMagnificationRoi(TRQRoiTool* lens, int magnification)
{
    if (!lens)
        return;
    lens->SetUseBackgroundLut(false);
    Equalise(*lens->GetCustomImageInterface(), false);
    Finish(*lens, magnification);
}
