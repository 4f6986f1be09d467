/*
 * Checks the tooth table that translates designations between the systems rqtnEuro, rqtnAmi and
 * rqtnDicom. A designation only has meaning together with its system: the pair leads to a row, and
 * the other columns of that row give the tooth's names elsewhere, its side and its dentition.
 * Failed lookups are pinned to fixed results: -1 for a row, 0 for quadrant and dentition, and an
 * empty text for conversions and names.
 */
#include "metadata/ToothTable.h"

#include <gtest/gtest.h>

#include <set>

TEST(ToothTable, RowLookupIgnoresCaseButNotBlanks)
{
    // Rows 0 to 31 hold the permanent teeth and the deciduous ones follow from 32 with "51", so
    // "55" is row 36.
    EXPECT_EQ(FindToothRow(rqtnAmi, "a"), 36);
    EXPECT_EQ(ConvertToothNumber("a", rqtnAmi, rqtnEuro), "55");
    EXPECT_EQ(FindToothRow(rqtnDicom, "t-54210"), 0);
    EXPECT_EQ(FindToothRow(rqtnEuro, " 18"), -1);
    EXPECT_EQ(FindToothRow(rqtnEuro, ""), -1);
}

TEST(ToothTable, SameTextNamesDifferentTeethInDifferentSystems)
{
    // The text "18" is row 0 in one system and row 17, Euro "37", in the other, so passing the
    // wrong system gives a wrong tooth rather than an error.
    EXPECT_EQ(FindToothRow(rqtnEuro, "18"), 0);
    EXPECT_EQ(ConvertToothNumber("18", rqtnEuro, rqtnAmi), "1");
    EXPECT_EQ(FindToothRow(rqtnAmi, "18"), 17);
    EXPECT_EQ(ConvertToothNumber("18", rqtnAmi, rqtnEuro), "37");
}

TEST(ToothTable, Conversions)
{
    struct Case { const char* text; int from; int to; const char* expected; };
    // Converting "19" to its own system gives an empty text, so an unknown designation is not
    // echoed back. An unknown target system gives an empty text too.
    const Case cases[] = {
        {"11", rqtnEuro, rqtnAmi, "8"},
        {"11", rqtnEuro, rqtnDicom, "T-54280"},
        {"19", rqtnEuro, rqtnAmi, ""},
        {"19", rqtnEuro, rqtnDicom, ""},
        {"19", rqtnEuro, rqtnEuro, ""},
        {"11", rqtnEuro, 3, ""},
        {"T-54750", rqtnDicom, rqtnEuro, "85"},
        {"k", rqtnAmi, rqtnDicom, "T-54800"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConvertToothNumber(c.text, c.from, c.to), c.expected) << c.text << " " << c.from << "->" << c.to;
}

TEST(ToothTable, ColumnsAreUniqueAndRoundTrip)
{
    // The loop needs the system constants to be consecutive.
    for (int system = rqtnEuro; system <= rqtnDicom; ++system)
    {
        // Uniqueness holds within one system only, since "18" occurs in two of them, so the set
        // starts empty for each.
        std::set<std::string> seen;
        // The list below has 52 entries, 32 permanent and 20 deciduous, in row order; a new or
        // moved row needs the same change there.
        for (int row = 0; row < kToothRowCount; ++row)
        {
            // Walk every row through FDI: each designation must map back to its own row.
            static const char* const fdi[] = {"18", "17", "16", "15", "14", "13", "12", "11", "21", "22", "23",
                                              "24", "25", "26", "27", "28", "38", "37", "36", "35", "34", "33",
                                              "32", "31", "41", "42", "43", "44", "45", "46", "47", "48", "51",
                                              "52", "53", "54", "55", "61", "62", "63", "64", "65", "71", "72",
                                              "73", "74", "75", "81", "82", "83", "84", "85"};
            const std::string designation = ConvertToothNumber(fdi[row], rqtnEuro, system);
            ASSERT_FALSE(designation.empty());
            EXPECT_TRUE(seen.insert(designation).second) << designation;
            EXPECT_EQ(FindToothRow(system, designation), row);
        }
    }
}

TEST(ToothTable, QuadrantsSidesAndDentition)
{
    // Deciduous quadrants fold onto the permanent ones: "85" gives quadrant 4 with dentition 1,
    // while "18" gives 1 with dentition 2. Quadrants 1 and 4 are right and 2 and 3 left; an
    // unknown tooth is on neither side.
    struct Case { const char* fdi; int quadrant; bool left; bool right; int dentition; };
    const Case cases[] = {
        {"85", 4, false, true, 1}, {"61", 2, true, false, 1}, {"31", 3, true, false, 2},
        {"18", 1, false, true, 2}, {"28", 2, true, false, 2}, {"55", 1, false, true, 1},
        {"75", 3, true, false, 1}, {"", 0, false, false, 0},   {"99", 0, false, false, 0},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(ToothQuadrant(rqtnEuro, c.fdi), c.quadrant) << c.fdi;
        EXPECT_EQ(IsLeftSideTooth(c.fdi, rqtnEuro), c.left) << c.fdi;
        EXPECT_EQ(IsRightSideTooth(c.fdi, rqtnEuro), c.right) << c.fdi;
        EXPECT_EQ(GetToothDentition(rqtnEuro, c.fdi), c.dentition) << c.fdi;
    }
}

TEST(ToothTable, UnknownSystemFailsEveryLookup)
{
    // "18" is valid in two systems, so only the system number can make these lookups fail.
    EXPECT_FALSE(IsValidToothNumber("18", 3));
    EXPECT_EQ(ToothQuadrant(3, "18"), 0);
    EXPECT_EQ(GetToothDentition(3, "18"), 0);
    EXPECT_EQ(GetToothName(3, "18"), "");
    EXPECT_EQ(FindToothRow(-1, "18"), -1);
}

TEST(ToothTable, DicomCode)
{
    std::string code = "x", group = "x", name = "x";
    EXPECT_TRUE(GetToothDicomCode(rqtnEuro, "75", code, group, name));
    EXPECT_EQ(code, "T-54800");
    EXPECT_EQ(group, "4019");
    EXPECT_EQ(name, "Deciduous mandibular left second molar tooth");

    EXPECT_TRUE(GetToothDicomCode(rqtnAmi, "8", code, group, name));
    EXPECT_EQ(code, "T-54280");
    EXPECT_EQ(group, "4018");
    EXPECT_EQ(name, "Maxillary right central incisor tooth");

    // All three outputs still hold the previous tooth, so this shows that a failed lookup clears
    // them.
    EXPECT_FALSE(GetToothDicomCode(rqtnEuro, "nonsense", code, group, name));
    EXPECT_EQ(code, "");
    EXPECT_EQ(group, "");
    EXPECT_EQ(name, "");
}
