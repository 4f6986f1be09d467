#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "processing/Currency.h"
#include "processing/WindowConversions.h"

TEST(Currency, DoubleConversionRoundsToNearestTiesToEven)
{
    EXPECT_EQ(CurrencyFromDouble(1.0), 10000);
    EXPECT_EQ(CurrencyFromDouble(0.2), 2000);
    EXPECT_EQ(CurrencyFromDouble(-0.35), -3500);
    EXPECT_EQ(CurrencyFromDouble(0.03125), 312);  // 312.5 raw -> even 312
    EXPECT_EQ(CurrencyFromDouble(0.09375), 938);  // 937.5 raw -> even 938
    EXPECT_EQ(CurrencyFromDouble(-0.03125), -312);
    EXPECT_EQ(CurrencyFromDouble(-6142.5), -61425000);
    EXPECT_DOUBLE_EQ(CurrencyToDouble(12345), 1.2345);
    EXPECT_EQ(CurrencyToInt(CurrencyFromDouble(-6142.5)), -6142);
    EXPECT_EQ(CurrencyToInt(CurrencyFromDouble(409.5)), 409);
}

TEST(Currency, ProductsRoundAndQuotientsTruncate)
{
    // 0.0001 x 0.5 = 0.00005 -> ties to even gives 0; 0.0003 x 0.5 -> 0.0002
    EXPECT_EQ(CurrencyMultiply(1, 5000), 0);
    EXPECT_EQ(CurrencyMultiply(3, 5000), 2);
    EXPECT_EQ(CurrencyMultiply(CurrencyFromInt(3), CurrencyFromDouble(1.5)), CurrencyFromDouble(4.5));
    // 1 / 3 = 0.3333 (truncated), -1 / 3 = -0.3333
    EXPECT_EQ(CurrencyDivide(CurrencyFromInt(1), CurrencyFromInt(3)), 3333);
    EXPECT_EQ(CurrencyDivide(CurrencyFromInt(-1), CurrencyFromInt(3)), -3333);
    EXPECT_EQ(CurrencyDivide(CurrencyFromInt(2), CurrencyFromInt(3)), 6666);
    EXPECT_EQ(CurrencyDivide(CurrencyFromInt(1), 0), 0);
}

TEST(WindowConversions, RoundHalfAwayFromZero)
{
    EXPECT_EQ(RoundHalfAwayFromZero(2.5), 3.0);
    EXPECT_EQ(RoundHalfAwayFromZero(-2.5), -3.0);
    EXPECT_EQ(RoundHalfAwayFromZero(2.4999), 2.0);
    EXPECT_EQ(RoundHalfAwayFromZero(-0.5), -1.0);
    EXPECT_EQ(RoundHalfAwayFromZero(0.49), 0.0);
}

TEST(WindowConversions, WindowToPercentWorkedExamples)
{
    EXPECT_EQ(WindowToContrastPercent(0, 4095, 4095), 0);
    EXPECT_EQ(WindowToContrastPercent(0, 4095, 0), 100);
    EXPECT_EQ(WindowToContrastPercent(0, 4095, 8190), -100);
    EXPECT_EQ(WindowToBrightnessPercent(0, 4095, 0, 4095), 50);
    // centred on min gives 100, centred on max gives 0
    EXPECT_EQ(WindowToBrightnessPercent(0, 4095, -2047.5, 4095), 100);
    EXPECT_EQ(WindowToBrightnessPercent(0, 4095, 2047.5, 4095), 0);
    // an empty range divides by 1
    EXPECT_EQ(WindowToContrastPercent(7, 7, 0), 100);
    EXPECT_EQ(WindowToContrastPercent(7, 7, 1), 200);
}

TEST(WindowConversions, ContrastKeepsCentreAndClamps)
{
    struct Case
    {
        int contrast;
        double expectedWidth;
    };
    const Case cases[] = {{0, 4095}, {100, 1}, {150, 1}, {-100, 8190}, {-150, 8190}, {20, 3276}};
    for (const Case& c : cases) {
        Currency offset = CurrencyFromInt(0);
        Currency width = CurrencyFromInt(4095);
        ContrastToWindow(0, 4095, c.contrast, offset, width);
        EXPECT_DOUBLE_EQ(CurrencyToDouble(width), c.expectedWidth) << c.contrast;
        // the centre (2047.5) stays, computed from the unclamped width
        const double unclamped = (1.0 - 0.01 * std::clamp(c.contrast, -100, 100)) * 4095;
        EXPECT_DOUBLE_EQ(CurrencyToDouble(offset), 2047.5 - 0.5 * unclamped) << c.contrast;
    }
}

TEST(WindowConversions, HighOffsetsBecome65536)
{
    Currency offset = CurrencyFromInt(70000);
    Currency width = CurrencyFromInt(10);
    ContrastToWindow(0, 100, 0, offset, width);
    EXPECT_EQ(offset, CurrencyFromInt(65536));

    BrightnessToWindowOffset(0, 100000, 0, offset, CurrencyFromInt(10));
    EXPECT_EQ(offset, CurrencyFromInt(65536));
}

TEST(WindowConversions, BrightnessPlacesTheCentre)
{
    struct Case
    {
        int brightness;
        double expectedOffset;
    };
    // range 0 .. 4095, width 4095
    const Case cases[] = {{50, 0}, {0, 2047.5}, {100, -2047.5}, {200, -6142.5}, {250, -6142.5}, {-5, 2047.5}};
    for (const Case& c : cases) {
        Currency offset = 0;
        BrightnessToWindowOffset(0, 4095, c.brightness, offset, CurrencyFromInt(4095));
        EXPECT_DOUBLE_EQ(CurrencyToDouble(offset), c.expectedOffset) << c.brightness;
    }
}

TEST(WindowConversions, ContrastRoundTripGivesValueOrNeighbour)
{
    for (int lo : {0, 100}) {
        for (int hi : {255, 900, 4095, 65535}) {
            for (int c = -100; c <= 99; ++c) {
                Currency offset = CurrencyFromInt(lo);
                Currency width = CurrencyFromInt(hi - lo);
                ContrastToWindow(lo, hi, c, offset, width);
                if (CurrencyToDouble(width) <= 1.0)
                    continue;
                const int back = WindowToContrastPercent(lo, hi, static_cast<double>(CurrencyToInt(width)));
                EXPECT_LE(std::abs(back - c), 1) << lo << ".." << hi << " contrast " << c;
            }
        }
    }
}
