#pragma once
// The tomography values of the image XML (root "image") and the series XML
// (root "image_series"): where an image was taken, its place in a projection
// series, the slice settings of a reconstructed image, fiducial errors, the
// links of a series to its VT study, task and slice scout image, the task
// parameters a reconstruction series carries and the capture time of a
// projection series.
//
// Readers never create nodes. A bool reader answers true when every value it
// needs was present and converted; on false every output holds its default.
// Texts are trimmed of blanks and control characters (GUID texts excepted);
// integers are whole decimal texts within the range of their type; reals take
// "." or "," as decimal separator.

#include <cstdint>
#include <string>

#include "coretal/SafePtr.h"
#include "coretal/XmlTreeNode.h"
#include "metadata/RecoSliceTypes.h"
#include "metadata/VTImageArea.h"
#include "settings/DateTimeConv.h"

// Suggested display range of a reconstruction.
struct TVTLUTSuggestion
{
    double MinValue = 0.0;
    double MaxValue = 0.0;
    double ThresholdValue = 0.0;
    double CutoffPercentage = 0.0;

    TVTLUTSuggestion() = default;
    TVTLUTSuggestion(double minValue, double maxValue, double thresholdValue, double cutoffPercentage)
        : MinValue(minValue), MaxValue(maxValue), ThresholdValue(thresholdValue), CutoffPercentage(cutoffPercentage)
    {
    }
};

// The attribute child ("<Attribute name=NAME>") of the node; empty when missing.
tXmlTreeNodePtr GetFirstChildByName(const tXmlTreeNodePtr& node, const std::string& name);

// ---- Image XML ----
TVTImageArea GetVTImageArea(const tXmlTreeNodePtr& imageXml);
// Writes side, area and jaw texts of the area (empty ones too).
void SetVTImageArea(const tXmlTreeNodePtr& imageXml, TVTImageArea area);
TVTImageJaw GetVTImageJaw(const tXmlTreeNodePtr& imageXml);

bool GetImageNumberInSeries(const tXmlTreeNodePtr& imageXml, int& number, int& count);
// centre + delta * (number - (count + 1) / 2), the delta's sign taken from the side.
bool GetImageProjectionPosition(const tXmlTreeNodePtr& imageXml, double& position);
// |delta| * (count - 1).
bool GetImageProjectionSpan(const tXmlTreeNodePtr& imageXml, double& span);
// Removes every overlay layer named "marker".
void RemoveMarkerLayers(const tXmlTreeNodePtr& imageXml);

bool GetRecoSliceAngle(const tXmlTreeNodePtr& imageXml, double& angle);
void SetRecoSliceAngle(const tXmlTreeNodePtr& imageXml, double angle);
// The lock state 0, 1 or 2; a stored value outside a byte is invalid.
bool GetRecoSliceAngleLocked(const tXmlTreeNodePtr& imageXml, TVTAngleLockType& locked);
void SetRecoSliceAngleLocked(const tXmlTreeNodePtr& imageXml, std::int8_t locked);
bool GetRecoSliceAngleSuggestion(const tXmlTreeNodePtr& imageXml, double& angle);
bool GetRecoSliceAngleLimits(const tXmlTreeNodePtr& imageXml, double& minAngle, double& maxAngle);
// A missing or unreadable flag reads as in range (true) with the result false.
bool GetSliceInAcceptableRange(const tXmlTreeNodePtr& imageXml, bool& inRange);
// X, Y and Z of image_processing/reco_slice/NAME; Index stays.
bool GetRecoSlicePoint(const tXmlTreeNodePtr& imageXml, const std::string& name, TZQMSlicePosition& point);
bool GetRecoSlicePositionSuggestion(const tXmlTreeNodePtr& imageXml, TZQMSlicePosition& point);
bool GetFiducialError(const tXmlTreeNodePtr& imageXml, double& value);
bool GetFiducialErrorThreshold(const tXmlTreeNodePtr& imageXml, double& value);

// ---- Series XML ----
std::string GetVTStudyGuid(const tXmlTreeNodePtr& seriesXml);
void SetVTStudyGuid(const tXmlTreeNodePtr& seriesXml, const std::string& guid);
std::string GetRecoTaskGuid(const tXmlTreeNodePtr& seriesXml);
std::string GetVTRecoProgramName(const tXmlTreeNodePtr& seriesXml);
bool GetVTRecoVolumeSizeX(const tXmlTreeNodePtr& seriesXml, int& size);
// Defaults: index -1, coordinates -1.0.
bool GetTaskSlicePositionSuggestion(const tXmlTreeNodePtr& seriesXml, TZQMSlicePosition& position);
bool GetLUTSuggestion(const tXmlTreeNodePtr& seriesXml, TVTLUTSuggestion& suggestion);
// False only without a document; a calibration held as XML text counts when it parses.
bool GetCalibrationFileStates(const tXmlTreeNodePtr& seriesXml, bool& hasCalibration, bool& hasOrigCalibration);
// Both texts must exist and not be empty.
bool GetSliceScoutImageGuids(const tXmlTreeNodePtr& seriesXml, std::string& scoutGuid, std::string& sourceGuid);
void SetSliceScoutImageGuids(const tXmlTreeNodePtr& seriesXml, const std::string& scoutGuid,
                             const std::string& sourceGuid);
void RemoveSliceScoutImage(const tXmlTreeNodePtr& seriesXml);
// True when proj_series exists, even with empty values.
bool GetProjSeriesCaptureTexts(const tXmlTreeNodePtr& seriesXml, std::string& date, std::string& time);
bool GetProjSeriesCaptureDateTime(const tXmlTreeNodePtr& seriesXml, TDateTime& value);

// Helpers shared with the other tomography records: a whole decimal integer
// within 32 bits after trimming, and a real with "." or ",".
bool TryParseVTInteger(const std::string& text, long long& value, long long minValue, long long maxValue);
bool TryParseVTReal(const std::string& text, double& value);
