#pragma once
// The name editor's arithmetic: the combined one-line display of the five
// name parts and where the five fields go in the edit panel.

#include "settings/ControlTypes.h"

#include <array>
#include <string>

// Prefix, first name, initials, last name and suffix joined by blanks, the
// whole trimmed (inner double blanks of empty parts stay).
std::string CombinedName(const std::string& prefix, const std::string& firstName, const std::string& initials,
                         const std::string& lastName, const std::string& suffix);
// The five field rectangles for a panel client of width × height: narrow
// fields (W − 8) div 9 for prefix, initials and suffix, wide ones
// (W − 8 − 3 narrow) div 2 for the names, 15 high, 2 pixels apart,
// vertically centred.
std::array<TRect, 5> NameFieldRects(int width, int height);
// The caption height as stored: 0 … 255.
int ClampCaptionHeight(int value);
