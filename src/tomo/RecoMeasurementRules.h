#pragma once
// The reconstruction window's slice navigator and 3D measurements, as far as
// they are decisions: which navigator image a window uses, when the series'
// stored measurements are loaded and when they may be written back, and the
// label font of a measurement.

#include <functional>
#include <string>

#include "coretal/XmlTreeNode.h"
#include "metadata/ZQM3DMeasurement.h"

// Where the navigator image of an opening window comes from.
enum class TZQMScoutChoice
{
    None,       // no navigator
    UseStored,  // the series' own slice scout image
    Generate,   // made from the associated panorama
};

// What the decision reads: the window's area (0 without an image XML), the
// registry switch that always recalculates, the slice scout the series XML
// names (both GUIDs, or empty), whether that image was found in the series,
// and the GUID of the associated panorama (empty: none).
struct TZQMScoutFacts
{
    int Area = 0;
    bool AlwaysCalculate = false;
    std::string StoredScoutGuid;
    std::string StoredSourceGuid;
    bool StoredImageFound = false;
    std::string PanoramaGuid;
};
TZQMScoutChoice ZQMChooseSliceScout(const TZQMScoutFacts& facts);

// The GUIDs name the same object (letter case aside).
bool ZQMSameGuid(const std::string& a, const std::string& b);

// The series' stored measurements against the calculator's. The calculator
// starts empty on a new navigator image; that empty list must not replace
// measurements that were stored for another navigator image.
class TRQRecoMeasurementStore
{
public:
    // Reads measurements_3d of the source series XML: true (with the list)
    // when they were stored for the given navigator image. With nothing
    // stored there is nothing to keep either.
    bool Load(const tXmlTreeNodePtr& sourceXml, const std::string& navigatorGuid, TZQM3DMeasurementVector& list);
    // The user added, moved, relabelled or deleted a measurement.
    void MarkEdited() { Edited = true; }
    // The calculator holds the loaded list or the user's edits of it.
    bool HoldsStoredList() const { return Loaded || Edited; }
    // Writes the list and the navigator GUID into both series XMLs when the
    // calculator holds the stored list or its edits; false (nothing
    // written) otherwise.
    bool Write(const tXmlTreeNodePtr& sourceXml, const tXmlTreeNodePtr& viewXml, const TZQM3DMeasurementVector& list,
               const std::string& navigatorGuid) const;
    void Reset();

private:
    bool Loaded = false;
    bool Edited = false;
};

// The font a label is given: its name, size and styles (others than bold
// and italic are not kept).
struct TZQMFontStyle
{
    std::string Name;
    int Size = 0;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
};

// Defaults ("Tahoma", 8, plain).
void ZQMResetMeasurementFont(TZQM3DMeasurementFont& font);
// Reset, then the given font's name, size, bold and italic.
void ZQMAssignFromFont(TZQM3DMeasurementFont& font, const TZQMFontStyle* style);
TZQMFontStyle ZQMFontStyleOf(const TZQM3DMeasurementFont& font);

// Editing a measurement's label font: the measurement's font (false for an
// unknown name), the dialog (false: cancelled), and the write; the result is
// the write's.
struct TZQMFontEditPorts
{
    std::function<bool(const std::string& name, TZQM3DMeasurementFont& font)> GetFont;
    std::function<bool(TZQMFontStyle& style)> RunDialog;
    std::function<bool(const std::string& name, const TZQM3DMeasurementFont& font)> SetFont;
};
bool ZQMEdit3DMeasurementText(const std::string& name, const TZQMFontEditPorts& ports);
