#pragma once

// What the metadata accessors read of the application information and the
// registry settings, in one place.

#include <string>

enum TDeviceBrand : unsigned char
{
    dbOstrel,
    dbHalvik,
    dbLomvar,
    dbVendral,
};

// Whether the running program is the Quentar-brand edition.
bool IsQuentarEditionRunning();
// Whether the device models of the brand are offered in the running edition.
bool IsDeviceBrandShown(TDeviceBrand brand);
// The registry's slice count for a slice-sum thickness 0..3; 0 when unset.
int GetSliceThicknessOverride(int thickness);
// The text in the user-interface language.
std::string TranslateText(const std::string& text);
