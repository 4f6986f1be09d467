#pragma once

// The programme table of the cone-beam units: the display name of a programme
// code and whether the code is one of the unit's calibration, test or quality
// programmes. Constant data, safe to read from any thread.

#include <cstdint>
#include <string>

struct TCBCTProgramInfo
{
    std::int32_t Code;
    const char* Name;
    unsigned char Calibration;
};

constexpr int kCbctProgramCount = 387;

// The rows in ascending order of code.
const TCBCTProgramInfo* CbctProgramTable();

// Name of the row with that code; "" when no row has it.
std::string GetCbctProgramName(std::int32_t code);
// Calibration mark of the row with that code; false when no row has it.
bool IsCbctCalibrationProgram(std::int32_t code);
