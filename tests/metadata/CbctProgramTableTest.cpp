/*
 * Checks the fixed table of CBCT programs from two sides: the lookups by code for name and
 * calibration flag, and the order and content of the rows themselves.
 */
#include "metadata/CbctProgramTable.h"

#include <gtest/gtest.h>

TEST(CbctProgramTable, LookupsByCode)
{
    struct Case { int code; const char* name; bool calibration; };
    // Codes 501 and 701 share a name but differ in the flag, so the flag cannot be derived from
    // the name. Codes without a row, zero and negative ones included, give an empty name and
    // false.
    const Case cases[] = {
        {1, "Adult panoramic", false},
        {12, "Pixel calibration", true},
        {16, "75 x 145 mm 3D Standard Resolution", false},
        {63, "Calibration", true},
        {64, "Standard panoramic", false},
        {363, "Tube mA current calibration", true},
        {364, "Standard panoramic", false},
        {501, "Panoramic collimator calibration", true},
        {701, "Panoramic collimator calibration", false},
        {587, "Midi 6x8 cm High Resolution ", false},
        {827, "Orthogonal Dentition, Right side", false},
        {8, "", false}, {27, "", false}, {65, "", false}, {99, "", false}, {300, "", false},
        {373, "", false}, {612, "", false}, {828, "", false}, {0, "", false}, {-5, "", false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(GetCbctProgramName(c.code), c.name) << c.code;
        EXPECT_EQ(IsCbctCalibrationProgram(c.code), c.calibration) << c.code;
    }
}

TEST(CbctProgramTable, AscendingUniqueCodesWith167MarkedRows)
{
    const TCBCTProgramInfo* rows = CbctProgramTable();
    int marked = 0;
    for (int i = 0; i < kCbctProgramCount; ++i)
    {
        if (i > 0)
        {
            // Strictly less proves ascending order and unique codes at once.
            EXPECT_LT(rows[i - 1].Code, rows[i].Code);
        }
        EXPECT_NE(rows[i].Code, 0);
        // The flag adds 0 or 1 per row.
        marked += rows[i].Calibration;
    }
    EXPECT_EQ(marked, 167);
}
