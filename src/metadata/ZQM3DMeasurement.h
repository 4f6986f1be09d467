#pragma once
// 3D measurements of a reconstructed volume: a length between two points,
// with where its ends lie on the slices and in the slice navigator, and how
// its label is drawn. A series keeps its set in its information XML as one
// "measurements_3d" element together with the GUID of the slice scout image
// the points were placed on.

#include <cstdint>
#include <string>
#include <vector>

#include "coretal/SafePtr.h"
#include "coretal/XmlTreeNode.h"
#include "settings/Point.h"

// A colour as the workstation stores it: 0x00BBGGRR, negative values name
// system colours.
using TZQMColor = std::int32_t;
constexpr TZQMColor kZQM3DMeasurementDefaultColor = 0xFF0000;

// The font of a measurement label.
struct TZQM3DMeasurementFont
{
    std::string Name = "Tahoma";
    int Size = 8;
    bool Bold = false;
    bool Italic = false;
};

struct TZQM3DMeasurementCoord
{
    double X = 0.0;
    double Y = 0.0;
    double Z = 0.0;
};

// Anchor of the length label; (-1, -1) until it is placed. The flags tell
// whether Pos is the label's left (top) edge or its right (bottom) edge.
struct TZQM3DMeasurementLengthPos
{
    TPoint Pos{-1, -1};
    bool AlignLeft = true;
    bool AlignTop = true;
};

struct TZQM3DMeasurementSlicePos
{
    int SliceIndex = -1;
    TPoint CurrentPos{-1, -1};
    TPoint InnerLimitPos{-1, -1};
    TPoint OuterLimitPos{-1, -1};
};

struct TZQM3DMeasurementNavPos
{
    TPoint Pos{-1, -1};
    TZQM3DMeasurementCoord Coord;
};

class TZQM3DMeasurement
{
public:
    // Every field at its default, with a new GUID.
    TZQM3DMeasurement();
    void Reset();

    std::string Guid;
    double Length = 0.0;
    TZQM3DMeasurementLengthPos LengthPos;
    TZQM3DMeasurementSlicePos SliceStartPos;
    TZQM3DMeasurementSlicePos SliceEndPos;
    TZQM3DMeasurementNavPos NavStartPos;
    TZQM3DMeasurementNavPos NavEndPos;
    bool UserAdjustedStart = false;
    bool UserAdjustedEnd = false;
    TZQMColor Color = kZQM3DMeasurementDefaultColor;
    TZQMColor TextColor = kZQM3DMeasurementDefaultColor;
    TZQM3DMeasurementFont Font;
    // The measurement selected in the navigator; run-time state, never stored.
    bool Active = false;
};

using TZQM3DMeasurementVector = std::vector<TZQM3DMeasurement>;

// Reads the first "measurements_3d" of the series XML. The set and the scout
// GUID are emptied first. False when at least one "measurement_3d" element
// had to be skipped (no GUID, no length or label position, an incomplete
// point); the records that were read are in the set either way.
bool Get3DMeasurements(const tXmlTreeNodePtr& seriesXml, TZQM3DMeasurementVector& measurements,
                       std::string& scoutImageGuid);
// Removes the first "measurements_3d" and, when the set is not empty, appends
// a new one as the root's last child.
void Set3DMeasurements(const tXmlTreeNodePtr& seriesXml, std::string scoutImageGuid,
                       TZQM3DMeasurementVector measurements);

// The parts of a measurement element, shared by the two above.
bool Get3DMeasurementSlicePos(tXmlTreeNodePtr node, TZQM3DMeasurementSlicePos& pos);
bool Get3DMeasurementNavPos(tXmlTreeNodePtr node, TZQM3DMeasurementNavPos& pos);
TZQMColor Get3DMeasurementColor(const std::string& name, tXmlTreeNodePtr node);
void Set3DMeasurementSlicePos(tXmlTreeNodePtr node, const TZQM3DMeasurementSlicePos& pos);
void Set3DMeasurementNavPos(tXmlTreeNodePtr node, const TZQM3DMeasurementNavPos& pos);

// "0x" and the colour widened with its sign to 64 bits, upper-case
// hexadecimal, at least 8 digits.
std::string ZQMColorToText(TZQMColor color);
// A decimal or "$"/"x"/"0x" hexadecimal 64-bit integer (leading spaces and a
// sign allowed, nothing after the digits).
bool TryParseZQMInt64(const std::string& text, std::int64_t& value);
