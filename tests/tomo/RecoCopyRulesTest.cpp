/*
 * Checks the rules for copying and printing a reconstruction slice: the texts of the copy choices,
 * the size of the copied bitmap, the voxel size it must then carry and the number of printed
 * images. Tables walk a rule through its boundary values. The voxel size test shares one XML node
 * between its steps, so their order matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "metadata/ImageStorage.h"
#include "tomo/RecoCopyRules.h"

TEST(RecoCopyRules, LengthTextsInTheWindowsUnit)
{
    struct Case {
        double mm;
        bool inch;
        const char* text;
    };
    // Inches take two decimals and millimetres one, so 0.04 mm shows as 0.0 mm and 3.3 mm, being
    // 3.3 / 25.4 = 0.1299, as 0.13 inch.
    for (const Case& c : std::vector<Case>{{25.4, true, "1.00 inch"},
                                           {25.4, false, "25.4 mm"},
                                           {10.0, false, "10.0 mm"},
                                           {0.04, false, "0.0 mm"},
                                           {3.3, true, "0.13 inch"},
                                           {127.0, true, "5.00 inch"}}) {
        EXPECT_EQ(ZQMMeasurementLengthText(c.mm, c.inch), c.text) << c.mm;
    }
    // The index counts from 0 but the shown number from 1.
    EXPECT_EQ(ZQMMeasurementChoiceText(0, 25.4, true), "3D measurement #1 (1.00 inch)");
    TZQM3DMeasurementVector measurements(2);
    measurements[0].Length = 25.4;
    measurements[1].Length = 7.26;
    EXPECT_EQ(ZQMCopyChoices(measurements, false),
              (std::vector<std::string>{"Plain VTR slice", "VTR slice with navigator image",
                                        "3D measurement #1 (25.4 mm)", "3D measurement #2 (7.3 mm)"}));
    // The two plain slice entries stay when there is nothing measured.
    EXPECT_EQ(ZQMCopyChoices({}, true).size(), 2u);
}

TEST(RecoCopyRules, SmallSlicesAreDrawnAtTheThresholdSize)
{
    struct Case {
        int w, h;
        TZQMCopySize size;
    };
    // One side of 256 is enough to keep the slice's own size, as 256 x 10 shows; 255 x 255 falls
    // short on both.
    for (const Case& c : std::vector<Case>{{200, 300, {200, 300, true}},
                                           {300, 200, {300, 200, true}},
                                           {256, 10, {256, 10, true}},
                                           {255, 255, {256, 256, false}},
                                           {200, 200, {256, 256, false}},
                                           {1, 1, {256, 256, false}}}) {
        const TZQMCopySize size = ZQMCopyBitmapSize(c.w, c.h);
        EXPECT_EQ(size.Width, c.size.Width) << c.w << "x" << c.h;
        EXPECT_EQ(size.Height, c.size.Height) << c.w << "x" << c.h;
        EXPECT_EQ(size.Entire, c.size.Entire) << c.w << "x" << c.h;
    }
}

TEST(RecoCopyRules, ACopyDrawnLargerKeepsItsPhysicalSize)
{
    tXmlTreeNodePtr xml(new CXmlTreeNode("image"));
    // Without a voxel size nothing changes.
    EXPECT_FALSE(ZQMScaleCopyVoxelSize(xml, 200, 200, 256, 256));
    SetVoxelSize(xml, 0.256, 0.128, 0.512, true);
    // Same size, or a bitmap side below 1: unchanged.
    EXPECT_FALSE(ZQMScaleCopyVoxelSize(xml, 200, 200, 200, 200));
    EXPECT_FALSE(ZQMScaleCopyVoxelSize(xml, 200, 200, 0, 256));
    ASSERT_TRUE(ZQMScaleCopyVoxelSize(xml, 200, 100, 256, 256));
    double x = 0, y = 0, z = 0;
    bool calibrated = false;
    ASSERT_TRUE(GetVoxelSize(xml, x, y, z, calibrated));
    // Each axis shrinks by old / new pixels: x becomes 0.256 * 200 / 256 = 0.2 and y 0.128 * 100 /
    // 256 = 0.05.
    EXPECT_NEAR(x, 0.256 * 200 / 256, 1e-9);
    EXPECT_NEAR(y, 0.128 * 100 / 256, 1e-9);
    // The depth follows the width ratio, not the height: 0.512 * 200 / 256 = 0.4.
    EXPECT_NEAR(z, 0.512 * 200 / 256, 1e-9);
    EXPECT_TRUE(calibrated);
}

TEST(RecoCopyRules, PrintImagesWithoutANavigatorAreOnlyTheBases)
{
    EXPECT_EQ(ZQMRecoPrintImageCount(3, false, 2), 3);
    EXPECT_EQ(ZQMRecoPrintImageCount(3, true, 2), 6);
    // Even a base count of 0 gives one image.
    EXPECT_EQ(ZQMRecoPrintImageCount(0, true, 0), 1);
}
