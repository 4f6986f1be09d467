/*
 * Pins jaw, incisor flag, column and text for each VT image area code in one table, including a
 * code just outside the range at either end.
 */
#include "metadata/VTImageArea.h"

#include <gtest/gtest.h>

TEST(VTImageArea, JawsColumnsAndTextsOfEveryArea)
{
    struct Row {
        int area;
        bool lower, upper, incisor;
        int column;
        const char* text;
    };
    // Both jaws share the columns, running from left molar 0 to right molar 4, and the two incisor
    // areas meet in column 2. The calibration areas use columns 0 and 4 without belonging to a
    // jaw, so a valid column does not imply one. Code 0 has a text, but codes out of range give an
    // empty one.
    const Row rows[] = {
        {-1, false, false, false, -1, ""},
        {0, false, false, false, -1, "Unknown"},
        {1, true, false, false, 0, "Mandibular Left Molar"},
        {2, true, false, false, 1, "Mandibular Left Canine"},
        {3, true, false, true, 2, "Mandibular Left Incisor"},
        {4, true, false, true, 2, "Mandibular Right Incisor"},
        {5, true, false, false, 3, "Mandibular Right Canine"},
        {6, true, false, false, 4, "Mandibular Right Molar"},
        {7, false, true, false, 0, "Maxillary Left Molar"},
        {8, false, true, false, 1, "Maxillary Left Canine"},
        {9, false, true, true, 2, "Maxillary Left Incisor"},
        {10, false, true, true, 2, "Maxillary Right Incisor"},
        {11, false, true, false, 3, "Maxillary Right Canine"},
        {12, false, true, false, 4, "Maxillary Right Molar"},
        {13, false, false, false, 0, "Calibration (Left)"},
        {14, false, false, false, 4, "Calibration (Right)"},
        {15, false, false, false, -1, ""},
    };
    for (const Row& row : rows) {
        // Adds the area code to failure messages, which would otherwise not tell the rows apart.
        SCOPED_TRACE(row.area);
        EXPECT_EQ(IsLowerJawVTImageArea(row.area), row.lower);
        EXPECT_EQ(IsUpperJawVTImageArea(row.area), row.upper);
        EXPECT_EQ(IsIncisorVTImageArea(row.area), row.incisor);
        EXPECT_EQ(VTImageAreaColumn(row.area), row.column);
        EXPECT_EQ(VTImageAreaToText(row.area), row.text);
    }
}
