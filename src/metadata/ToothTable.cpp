/*
 * Answers questions about a tooth designation by finding its row in one table and reading the rest
 * from that row. A row describes the same tooth in all four columns, so FindToothRow is the base
 * of every lookup and conversion is a change of column. The row order carries meaning too: rows 0
 * to 31 are the permanent teeth in four blocks of eight, rows 32 to 51 the primary teeth in four
 * blocks of five, and both run through the quadrants in order. Quadrant, side and dentition are
 * computed from the row number alone, so moving a row changes their answers. The table is constant
 * and the functions keep no state between calls.
 */
#include "metadata/ToothTable.h"

#include "metadata/MetadataText.h"

namespace {

// Stored column by column: FDI, Universal, SNOMED code, name.
const char* const kToothTable[4][kToothRowCount] = {
    {"18", "17", "16", "15", "14", "13", "12", "11", "21", "22", "23", "24", "25",
     "26", "27", "28", "38", "37", "36", "35", "34", "33", "32", "31", "41", "42",
     "43", "44", "45", "46", "47", "48", "51", "52", "53", "54", "55", "61", "62",
     "63", "64", "65", "71", "72", "73", "74", "75", "81", "82", "83", "84", "85"},
    {"1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "10", "11", "12", "13",
     "14", "15", "16", "17", "18", "19", "20", "21", "22", "23", "24", "25", "26",
     "27", "28", "29", "30", "31", "32", "E",  "D",  "C",  "B",  "A",  "F",  "G",
     "H",  "I",  "J",  "O",  "N",  "M",  "L",  "K",  "P",  "Q",  "R",  "S",  "T"},
    {"T-54210", "T-54220", "T-54230", "T-54240", "T-54250", "T-54260", "T-54270",
     "T-54280", "T-54290", "T-54300", "T-54310", "T-54320", "T-54330", "T-54340",
     "T-54350", "T-54360", "T-54370", "T-54380", "T-54390", "T-54400", "T-54410",
     "T-54420", "T-54430", "T-54440", "T-54450", "T-54460", "T-54470", "T-54480",
     "T-54490", "T-54500", "T-54510", "T-54520", "T-54610", "T-54620", "T-54630",
     "T-54640", "T-54650", "T-54660", "T-54670", "T-54680", "T-54690", "T-54700",
     "T-54760", "T-54770", "T-54780", "T-54790", "T-54800", "T-54710", "T-54720",
     "T-54730", "T-54740", "T-54750"},
    {"Maxillary right third molar tooth",
     "Maxillary right second molar tooth",
     "Maxillary right first molar tooth",
     "Maxillary right second premolar tooth",
     "Maxillary right first premolar tooth",
     "Maxillary right canine tooth",
     "Maxillary right lateral incisor tooth",
     "Maxillary right central incisor tooth",
     "Maxillary left central incisor tooth",
     "Maxillary left lateral incisor tooth",
     "Maxillary left canine tooth",
     "Maxillary left first premolar tooth",
     "Maxillary left second premolar tooth",
     "Maxillary left first molar tooth",
     "Maxillary left second molar tooth",
     "Maxillary left third molar tooth",
     "Mandibular left third molar tooth",
     "Mandibular left second molar tooth",
     "Mandibular left first molar tooth",
     "Mandibular left second premolar tooth",
     "Mandibular left first premolar tooth",
     "Mandibular left canine tooth",
     "Mandibular left lateral incisor tooth",
     "Mandibular left central incisor tooth",
     "Mandibular right central incisor tooth",
     "Mandibular right lateral incisor tooth",
     "Mandibular right canine tooth",
     "Mandibular right first premolar tooth",
     "Mandibular right second premolar tooth",
     "Mandibular right first molar tooth",
     "Mandibular right second molar tooth",
     "Mandibular right third molar tooth",
     "Deciduous maxillary right central incisor tooth",
     "Deciduous maxillary right lateral incisor tooth",
     "Deciduous maxillary right canine tooth",
     "Deciduous maxillary right first molar tooth",
     "Deciduous maxillary right second molar tooth",
     "Deciduous maxillary left central incisor tooth",
     "Deciduous maxillary left lateral incisor tooth",
     "Deciduous maxillary left canine tooth",
     "Deciduous maxillary left first molar tooth",
     "Deciduous maxillary left second molar tooth",
     "Deciduous mandibular left central incisor tooth",
     "Deciduous mandibular left lateral incisor tooth",
     "Deciduous mandibular left canine tooth",
     "Deciduous mandibular left first molar tooth",
     "Deciduous mandibular left second molar tooth",
     "Deciduous mandibular right central incisor tooth",
     "Deciduous mandibular right lateral incisor tooth",
     "Deciduous mandibular right canine tooth",
     "Deciduous mandibular right first molar tooth",
     "Deciduous mandibular right second molar tooth"},
};

// The names share the table but are no number system. IsKnownSystem rejects 3, so a name can be
// neither searched for nor asked for as a conversion target.
constexpr int kNameColumn = 3;

// The system value is used directly as the first table index, so this test must come before any
// access with a caller's number; -1 or 3 would read the wrong column or leave the table.
bool IsKnownSystem(int system)
{
    return system >= rqtnEuro && system <= rqtnDicom;
}

} // namespace

int FindToothRow(int system, const std::string& text)
{
    if (!IsKnownSystem(system))
        return -1;
    // The search is linear and the first match wins. The text is compared whole, so " 36" with a
    // leading blank finds nothing, while Universal "e" finds row 32, which is FDI "51".
    for (int row = 0; row < kToothRowCount; ++row)
        if (SameTextIgnoringCase(text, kToothTable[system][row]))
            return row;
    return -1;
}

bool IsValidToothNumber(const std::string& text, int system)
{
    return FindToothRow(system, text) >= 0;
}

std::string ConvertToothNumber(const std::string& text, int sourceSystem, int targetSystem)
{
    const int row = FindToothRow(sourceSystem, text);
    // The source system was checked by FindToothRow, but the target has not been checked yet and
    // is about to index the table.
    if (row < 0 || !IsKnownSystem(targetSystem))
        return std::string();
    // FDI "36" is in row 18, which gives "19" as Universal and "T-54390" as SNOMED code.
    return kToothTable[targetSystem][row];
}

int ToothQuadrant(int system, const std::string& text)
{
    const int row = FindToothRow(system, text);
    if (row < 0)
        return 0;
    // Blocks of eight: FDI "36" is row 18, and 18 / 8 + 1 gives quadrant 3.
    if (row < 32)
        return row / 8 + 1;
    // Blocks of five after the permanent rows: FDI "75" is row 46, and (46 - 32) / 5 + 1 gives
    // quadrant 3.
    return (row - 32) / 5 + 1;
}

bool IsLeftSideTooth(const std::string& text, int system)
{
    const int q = ToothQuadrant(system, text);
    // An unknown tooth has quadrant 0 and is on neither side, so a false result here does not
    // imply the right side.
    return q == 2 || q == 3;
}

bool IsRightSideTooth(const std::string& text, int system)
{
    const int q = ToothQuadrant(system, text);
    return q == 1 || q == 4;
}

std::string GetToothName(int system, const std::string& text)
{
    const int row = FindToothRow(system, text);
    return row < 0 ? std::string() : std::string(kToothTable[kNameColumn][row]);
}

int GetToothDentition(int system, const std::string& text)
{
    const int row = FindToothRow(system, text);
    if (row < 0)
        return 0;
    return row >= 32 ? 1 : 2;
}

bool GetToothDicomCode(int system, const std::string& text, std::string& code,
                       std::string& contextGroup, std::string& name)
{
    // The text is read again after code and name have been written, so the caller must not pass
    // the same string object as text and as one of these outputs.
    code = ConvertToothNumber(text, system, rqtnDicom);
    name = GetToothName(system, text);
    switch (GetToothDentition(system, text))
    {
    case 2: contextGroup = "4018"; break;
    case 1: contextGroup = "4019"; break;
    // An unfound tooth ends with all three outputs empty, so nothing from an earlier call remains
    // in them.
    default: contextGroup.clear(); break;
    }
    return !code.empty();
}
