// A colour map turns the 256 grey levels of a displayed image into colours
// (pseudo colours); it is kept as the colormap element of the view state.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "coretal/SafePtr.h"

enum TColorMapType : std::uint8_t
{
    cmtGrayscale = 0, // the tables are always the grey ramp
    cmtRGB = 1,       // the tables come from the XML
};

class CColorMap
{
public:
    CColorMap();

    // Entry i of the three tables becomes i.
    void SetGrayRamp();
    // Reads a colormap element. What cannot be read ends as the grey ramp,
    // and grey-scale maps get the default name and identifier; the result
    // tells whether the text parsed as XML at all (false for the empty text).
    bool SetXml(const std::string& xml);
    // The map as a colormap element; the empty text when writing fails.
    std::string GetXml() const;

    // Table entries; 0 for a grey level outside 0 .. 255.
    int GetRed(int level) const;
    int GetGreen(int level) const;
    int GetBlue(int level) const;

    TColorMapType Type = cmtGrayscale;
    std::string Name;
    std::string Id;
    std::array<std::uint8_t, 256> Red{};
    std::array<std::uint8_t, 256> Green{};
    std::array<std::uint8_t, 256> Blue{};
};

using TColorMapPtr = CSafePtr<CColorMap>;

// A new map with a copy of type, name, identifier and tables.
TColorMapPtr CloneColorMap(const CColorMap& source);

// True when both maps are set, their types are equal, their identifiers are
// equal after trimming (case-sensitive) and all 768 entries are equal. The
// name is not compared.
bool ColorMapsEqual(TColorMapPtr a, TColorMapPtr b);

// "grayscale" and "RGB" (exact case, after trimming); false leaves type as it was.
bool TextToColorMapType(const std::string& text, TColorMapType& type);
// false leaves text as it was.
bool ColorMapTypeToText(TColorMapType type, std::string& text);
