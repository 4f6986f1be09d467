/*
 * Converts between XML text and typed values in an image tree and a series tree, keeping no state
 * between calls. Readers walk down named elements with WalkElements, fetch the text of an element
 * or attribute child, and pass numbers through the strict parsers TryParseVTInteger and
 * TryParseVTReal. A missing node turns into an empty pointer, then into an empty text, which the
 * integer parser refuses, so most readers need no separate check for absent groups. Writers take
 * the opposite route: they find or append each element on the way down and leave an empty root
 * alone.
 */
#include "metadata/VTImageInfo.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include "image/XmlChildren.h"
#include "settings/ValueConversions.h"

namespace {

// The first element child of each name along the path; empty when one is missing.
tXmlTreeNodePtr WalkElements(const tXmlTreeNodePtr& root, std::initializer_list<const char*> path)
{
    tXmlTreeNodePtr node = root;
    for (const char* name : path) {
        // Tested before each step, so a gap anywhere in the path ends the walk before the empty
        // pointer is dereferenced.
        if (!node.Get()) {
            return tXmlTreeNodePtr();
        }
        node = node->GetChild(name);
    }
    // The last step is not tested here, so the result may be empty and callers must check it or
    // hand it to a helper that does.
    return node;
}

// A missing parent, a missing child and an empty element all give the same empty text, so callers
// that must tell them apart have to look at the nodes themselves.
std::string ElementText(const tXmlTreeNodePtr& parent, const char* name)
{
    if (!parent.Get()) {
        return std::string();
    }
    tXmlTreeNodePtr child = parent->GetChild(name);
    return child.Get() ? child->GetValue() : std::string();
}

// Reads an attribute child where ElementText reads an element child; GetFirstChildByName already
// accepts an empty parent, so none is tested here.
std::string AttributeChildText(const tXmlTreeNodePtr& parent, const char* name)
{
    tXmlTreeNodePtr child = GetFirstChildByName(parent, name);
    return child.Get() ? child->GetValue() : std::string();
}

bool ReadReal(const std::string& text, double& value)
{
    if (TryParseVTReal(text, value)) {
        return true;
    }
    // The parsers leave their output alone on failure, so the default is set here; callers with
    // several outputs must still reset those read before the failing one.
    value = 0.0;
    return false;
}

bool ReadInt(const std::string& text, int& value)
{
    long long parsed = 0;
    // The 32-bit limits make the cast below lossless: 2147483648 is refused instead of wrapping to
    // a negative number.
    if (TryParseVTInteger(text, parsed, INT32_MIN, INT32_MAX)) {
        value = static_cast<int>(parsed);
        return true;
    }
    value = 0;
    return false;
}

tXmlTreeNodePtr RecoSlice(const tXmlTreeNodePtr& imageXml)
{
    return WalkElements(imageXml, {"image_processing", "reco_slice"});
}

bool ReadRecoSliceReal(const tXmlTreeNodePtr& imageXml, const char* name, double& value)
{
    return ReadReal(ElementText(RecoSlice(imageXml), name), value);
}

// Finds or appends the element path and gives its last element the text.
void WriteElementPath(const tXmlTreeNodePtr& root, std::initializer_list<const char*> path, const std::string& text)
{
    if (!root.Get()) {
        return;
    }
    tXmlTreeNodePtr node = root;
    for (const char* name : path) {
        // Each element found or added becomes the parent for the next name, so a second write to
        // the same path reuses the elements of the first.
        node = GetOrAddElementChild(node, name);
    }
    node->SetText(text);
}

// The parameter group R of the task parameters: reco_output_params when the
// parameters have one, else ExtraVTRecoImageParameters.
tXmlTreeNodePtr TaskOutputGroup(const tXmlTreeNodePtr& seriesXml)
{
    tXmlTreeNodePtr params = WalkElements(seriesXml, {"VTRecoTaskParameters"});
    if (!params.Get()) {
        return tXmlTreeNodePtr();
    }
    tXmlTreeNodePtr output = params->GetChild("reco_output_params");
    // Presence alone decides: an empty reco_output_params still hides ExtraVTRecoImageParameters,
    // and values are never mixed from both groups.
    return output.Get() ? output : params->GetChild("ExtraVTRecoImageParameters");
}

}  // namespace

bool TryParseVTInteger(const std::string& text, long long& value, long long minValue, long long maxValue)
{
    const std::string trimmed = TrimText(text);
    if (trimmed.empty()) {
        return false;
    }
    const char* first = trimmed.data();
    const char* last = first + trimmed.size();
    // std::from_chars takes a minus sign but no plus sign, so a leading plus is skipped by hand.
    if (*first == '+') {
        ++first;
        // Refuses a lone "+" and also "+-5", which would otherwise be read as -5 once the plus is
        // skipped.
        if (first == last || *first == '-') {
            return false;
        }
    }
    long long parsed = 0;
    const auto [end, error] = std::from_chars(first, last, parsed);
    // The end test refuses trailing text: "12" passes, while "12a" and "12.0" stop early. A number
    // too large for long long arrives as an error code, before the caller's limits matter.
    if (error != std::errc() || end != last || parsed < minValue || parsed > maxValue) {
        return false;
    }
    value = parsed;
    return true;
}

bool TryParseVTReal(const std::string& text, double& value)
{
    double parsed = 0.0;
    // The finite test keeps infinity and NaN out of the position and span arithmetic, even if the
    // conversion yields them.
    if (!TryStrToFloatAnySeparator(TrimText(text), parsed, 0.0) || !std::isfinite(parsed)) {
        return false;
    }
    // Assigned only after every test, so on failure the caller's variable keeps its earlier value;
    // ReadReal relies on this and sets its own default.
    value = parsed;
    return true;
}

tXmlTreeNodePtr GetFirstChildByName(const tXmlTreeNodePtr& node, const std::string& name)
{
    if (!node.Get()) {
        return tXmlTreeNodePtr();
    }
    std::size_t pos = 0;
    // The true argument restricts the search to attribute children, so an element child of the
    // same name is not taken for one.
    if (!node->FindChild(name, true, nullptr, 0, pos)) {
        return tXmlTreeNodePtr();
    }
    return node->GetChildAt(pos);
}

// ---- Image XML ----

TVTImageArea GetVTImageArea(const tXmlTreeNodePtr& imageXml)
{
    tXmlTreeNodePtr device = WalkElements(imageXml, {"device_data"});
    // Only a missing device_data is decided here; with the group present, missing texts go on as
    // empty strings and VTImageAreaFromTexts picks the area.
    if (!device.Get()) {
        return viaUnknown;
    }
    return VTImageAreaFromTexts(TrimText(AttributeChildText(device, "patient_positioning_jaw")),
                                TrimText(AttributeChildText(device, "patient_positioning_side")),
                                TrimText(AttributeChildText(device, "patient_positioning_area")));
}

void SetVTImageArea(const tXmlTreeNodePtr& imageXml, TVTImageArea area)
{
    if (!imageXml.Get()) {
        return;
    }
    std::string jaw;
    std::string side;
    std::string areaText;
    VTImageAreaToTexts(area, jaw, side, areaText);
    tXmlTreeNodePtr device = GetOrAddElementChild(imageXml, "device_data");
    // All three texts are written together, so that none left from an earlier area stays beside
    // the new ones and changes what GetVTImageArea reads.
    SetAttributeChildText(device, "patient_positioning_side", side);
    SetAttributeChildText(device, "patient_positioning_area", areaText);
    SetAttributeChildText(device, "patient_positioning_jaw", jaw);
}

TVTImageJaw GetVTImageJaw(const tXmlTreeNodePtr& imageXml)
{
    // Looks at the jaw text alone, whatever side and area say. Without device_data the text is
    // empty and falls through to vijUnknown.
    const std::string jaw = TrimText(AttributeChildText(WalkElements(imageXml, {"device_data"}), "patient_positioning_jaw"));
    if (SameTextIgnoringCase(jaw, "maxilla")) {
        return vijMaxilla;
    }
    if (SameTextIgnoringCase(jaw, "mandible")) {
        return vijMandible;
    }
    return vijUnknown;
}

bool GetImageNumberInSeries(const tXmlTreeNodePtr& imageXml, int& number, int& count)
{
    tXmlTreeNodePtr device = WalkElements(imageXml, {"device_data"});
    // The second read is skipped when the first fails, so count may still hold the caller's value
    // at that point.
    if (ReadInt(AttributeChildText(device, "number_in_series"), number) &&
        ReadInt(AttributeChildText(device, "series_image_count"), count)) {
        return true;
    }
    // Both are reset, since number may already hold a good value when only the count was
    // unreadable.
    number = 0;
    count = 0;
    return false;
}

bool GetImageProjectionPosition(const tXmlTreeNodePtr& imageXml, double& position)
{
    position = 0.0;
    tXmlTreeNodePtr device = WalkElements(imageXml, {"device_data"});
    double delta = 0.0;
    double center = 0.0;
    int number = 0;
    int count = 0;
    // All three inputs are required; position was zeroed at the start, so this early return leaves
    // the default in place.
    if (!ReadReal(AttributeChildText(device, "projection_delta"), delta) ||
        !ReadReal(AttributeChildText(device, "projection_center"), center) ||
        !GetImageNumberInSeries(imageXml, number, count)) {
        return false;
    }
    const std::string side = TrimText(AttributeChildText(device, "patient_positioning_side"));
    // Left forces a positive step and right a negative one: a stored -0.5 becomes 0.5 for left and
    // stays -0.5 for right. With any other side text the stored sign is kept.
    if ((SameTextIgnoringCase(side, "left") && delta < 0) || (SameTextIgnoringCase(side, "right") && delta > 0)) {
        delta = -delta;
    }
    // Integer division truncating towards zero, as the capture writes it.
    const long long half = (static_cast<long long>(count) + 1) / 2;
    // With 5 images half is 3, so image 3 lies on the centre. With 4 images half is 2, so images 1
    // to 4 lie at -1, 0, 1 and 2 steps from it.
    position = center + delta * static_cast<double>(number - half);
    return true;
}

bool GetImageProjectionSpan(const tXmlTreeNodePtr& imageXml, double& span)
{
    span = 0.0;
    tXmlTreeNodePtr device = WalkElements(imageXml, {"device_data"});
    double delta = 0.0;
    int count = 0;
    if (!ReadReal(AttributeChildText(device, "projection_delta"), delta) ||
        !ReadInt(AttributeChildText(device, "series_image_count"), count)) {
        return false;
    }
    // Counts the gaps between images, not the images: 5 images with a delta of -0.5 span 0.5 * 4 =
    // 2.0. The side is not needed because the sign is dropped.
    span = std::fabs(delta) * static_cast<double>(count - 1);
    return true;
}

void RemoveMarkerLayers(const tXmlTreeNodePtr& imageXml)
{
    tXmlTreeNodePtr overlay = WalkElements(imageXml, {"overlay_graphics"});
    if (!overlay.Get()) {
        return;
    }
    for (;;) {
        // Declared inside the loop so that each pass starts with an empty pointer; a marker kept
        // from the pass before would stop the loop from ending.
        tXmlTreeNodePtr marker;
        // The scan does not stop at a match, so each pass picks the last marker layer. Removal
        // waits until the scan is over, which keeps the indexes valid while they are in use.
        for (std::size_t i = 0; i < overlay->GetChildCount(); ++i) {
            tXmlTreeNodePtr child = overlay->GetChildAt(i);
            // Only direct element children of the overlay count, and the name is compared without
            // regard to case or surrounding blanks, so " Marker " is removed too.
            if (child->GetName() == "layer" && !child->IsAttributeChild() &&
                SameTextIgnoringCase(TrimText(child->AttributeValue("name")), "marker")) {
                marker = child;
            }
        }
        if (!marker.Get()) {
            return;
        }
        overlay->RemoveNode(marker);
    }
}

bool GetRecoSliceAngle(const tXmlTreeNodePtr& imageXml, double& angle)
{
    return ReadRecoSliceReal(imageXml, "angle", angle);
}

void SetRecoSliceAngle(const tXmlTreeNodePtr& imageXml, double angle)
{
    WriteElementPath(imageXml, {"image_processing", "reco_slice", "angle"}, FloatToPlainStr(angle, -1, false));
}

bool GetRecoSliceAngleLocked(const tXmlTreeNodePtr& imageXml, TVTAngleLockType& locked)
{
    long long value = 0;
    // Written from a signed byte; read back as its lowest byte. Anything wider
    // is no lock state and reads as the default.
    if (TryParseVTInteger(ElementText(RecoSlice(imageXml), "angle_locked"), value, -128, 255)) {
        // The mask brings signed and unsigned spellings of a byte together: -1 and 255 both become
        // 255, while 0, 1 and 2 stay as they are.
        locked = static_cast<TVTAngleLockType>(value & 0xFF);
        return true;
    }
    locked = vtalFree;
    return false;
}

void SetRecoSliceAngleLocked(const tXmlTreeNodePtr& imageXml, std::int8_t locked)
{
    // Written as a signed decimal number; the whole int8_t range lies within the -128 to 255 that
    // GetRecoSliceAngleLocked accepts.
    WriteElementPath(imageXml, {"image_processing", "reco_slice", "angle_locked"}, std::to_string(int(locked)));
}

bool GetRecoSliceAngleSuggestion(const tXmlTreeNodePtr& imageXml, double& angle)
{
    return ReadRecoSliceReal(imageXml, "angle_suggestion", angle);
}

bool GetRecoSliceAngleLimits(const tXmlTreeNodePtr& imageXml, double& minAngle, double& maxAngle)
{
    if (ReadRecoSliceReal(imageXml, "min_slice_angle", minAngle) &&
        ReadRecoSliceReal(imageXml, "max_slice_angle", maxAngle)) {
        return true;
    }
    // A minimum that was read is dropped when the maximum is missing, so callers never see half a
    // range.
    minAngle = 0.0;
    maxAngle = 0.0;
    return false;
}

bool GetSliceInAcceptableRange(const tXmlTreeNodePtr& imageXml, bool& inRange)
{
    int value = 0;
    // Any integer but 0 means in range. A word such as "yes" is no integer and takes the default
    // path below.
    if (ReadInt(ElementText(RecoSlice(imageXml), "slice_in_acceptable_range"), value)) {
        inRange = value != 0;
        return true;
    }
    inRange = true;
    return false;
}

bool GetRecoSlicePoint(const tXmlTreeNodePtr& imageXml, const std::string& name, TZQMSlicePosition& point)
{
    tXmlTreeNodePtr slice = RecoSlice(imageXml);
    // WalkElements takes fixed names only, so the last step with the caller's name is made here
    // and needs its own test for an empty slice.
    tXmlTreeNodePtr group = slice.Get() ? slice->GetChild(name) : tXmlTreeNodePtr();
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    // Read into locals first, so point is not left with a mix of new and old coordinates when,
    // say, only Z is missing.
    if (ReadReal(ElementText(group, "X"), x) && ReadReal(ElementText(group, "Y"), y) &&
        ReadReal(ElementText(group, "Z"), z)) {
        point.X = x;
        point.Y = y;
        point.Z = z;
        return true;
    }
    point.X = point.Y = point.Z = 0.0;
    return false;
}

bool GetRecoSlicePositionSuggestion(const tXmlTreeNodePtr& imageXml, TZQMSlicePosition& point)
{
    return GetRecoSlicePoint(imageXml, "slice_position_suggestion", point);
}

bool GetFiducialError(const tXmlTreeNodePtr& imageXml, double& value)
{
    return ReadReal(ElementText(WalkElements(imageXml, {"fiducials"}), "fiducial_error"), value);
}

bool GetFiducialErrorThreshold(const tXmlTreeNodePtr& imageXml, double& value)
{
    return ReadReal(ElementText(WalkElements(imageXml, {"fiducials"}), "fiducial_error_threshold"), value);
}

// ---- Series XML ----

std::string GetVTStudyGuid(const tXmlTreeNodePtr& seriesXml)
{
    // The attribute child sits directly on the series root. The text is returned as stored, so
    // code comparing GUIDs has to allow for surrounding blanks.
    return AttributeChildText(seriesXml, "vt_study_guid");
}

void SetVTStudyGuid(const tXmlTreeNodePtr& seriesXml, const std::string& guid)
{
    if (seriesXml.Get()) {
        SetAttributeChildText(seriesXml, "vt_study_guid", guid);
    }
}

std::string GetRecoTaskGuid(const tXmlTreeNodePtr& seriesXml)
{
    return AttributeChildText(seriesXml, "reco_task_guid");
}

std::string GetVTRecoProgramName(const tXmlTreeNodePtr& seriesXml)
{
    return TrimText(ElementText(WalkElements(seriesXml, {"VTRecoTaskParameters", "VTRecoProgram"}), "Name"));
}

bool GetVTRecoVolumeSizeX(const tXmlTreeNodePtr& seriesXml, int& size)
{
    size = 0;
    // A gap at any level of the path ends as an empty text, which ReadInt refuses, so size is 0
    // whenever the result is false.
    return ReadInt(
        ElementText(WalkElements(seriesXml, {"VTRecoTaskParameters", "VTRecoProgram", "Settings"}), "VolumeSizeX"),
        size);
}

bool GetTaskSlicePositionSuggestion(const tXmlTreeNodePtr& seriesXml, TZQMSlicePosition& position)
{
    tXmlTreeNodePtr group = TaskOutputGroup(seriesXml);
    tXmlTreeNodePtr point = WalkElements(group, {"SlicePositionSuggestion", "SlicePosition"});
    if (point.Get()) {
        long long index = 0;
        double x = 0.0;
        double y = 0.0;
        double z = 0.0;
        // The index is a tag attribute of SlicePosition, while the coordinates are child elements.
        // A point without a readable index is refused even when X, Y and Z are good.
        if (TryParseVTInteger(point->AttributeValue("index"), index, INT32_MIN, INT32_MAX) &&
            ReadReal(ElementText(point, "X"), x) && ReadReal(ElementText(point, "Y"), y) &&
            ReadReal(ElementText(point, "Z"), z)) {
            position = TZQMSlicePosition(static_cast<std::int32_t>(index), x, y, z);
            return true;
        }
    }
    // Reached both when the point is missing and when one of its values fails, so the two cases
    // look the same to the caller.
    position = TZQMSlicePosition(-1, -1.0, -1.0, -1.0);
    return false;
}

bool GetLUTSuggestion(const tXmlTreeNodePtr& seriesXml, TVTLUTSuggestion& suggestion)
{
    tXmlTreeNodePtr lut = WalkElements(TaskOutputGroup(seriesXml), {"LUTSuggestion"});
    // Filled as a local and copied out only when all four values were read; a failure on the last
    // one must not leave the first three in suggestion.
    TVTLUTSuggestion read;
    if (lut.Get() && ReadReal(ElementText(lut, "MinValue"), read.MinValue) &&
        ReadReal(ElementText(lut, "MaxValue"), read.MaxValue) &&
        ReadReal(ElementText(lut, "ThresholdValue"), read.ThresholdValue) &&
        ReadReal(ElementText(lut, "CutoffPercentage"), read.CutoffPercentage)) {
        suggestion = read;
        return true;
    }
    suggestion = TVTLUTSuggestion();
    return false;
}

bool GetCalibrationFileStates(const tXmlTreeNodePtr& seriesXml, bool& hasCalibration, bool& hasOrigCalibration)
{
    hasCalibration = false;
    hasOrigCalibration = false;
    if (!seriesXml.Get()) {
        return false;
    }
    tXmlTreeNodePtr fiducials = seriesXml->GetChild("fiducials");
    if (!fiducials.Get()) {
        // A series without fiducials is a valid answer, not a failure: the result is true and both
        // flags stay false.
        return true;
    }
    tXmlTreeNodePtr orig = fiducials->GetChild("orig_calibration_file");
    // The original calibration counts only as a calibration element; the text form accepted for
    // the current file is not tried here.
    hasOrigCalibration = orig.Get() && orig->GetChild("calibration").Get();
    tXmlTreeNodePtr current = fiducials->GetChild("calibration_file");
    if (current.Get()) {
        // The element form is tested first, which spares parsing the text when the calibration is
        // already part of the tree.
        if (current->GetChild("calibration").Get()) {
            hasCalibration = true;
        } else {
            // The calibration may be kept as XML text; it counts when it parses.
            CXmlTreeNode parsed;
            // The parsed tree is only a test and is dropped at the end of the block, so the text
            // is parsed again on each call.
            hasCalibration = parsed.ParseXml(current->GetValue());
        }
    }
    return true;
}

bool GetSliceScoutImageGuids(const tXmlTreeNodePtr& seriesXml, std::string& scoutGuid, std::string& sourceGuid)
{
    tXmlTreeNodePtr scout = WalkElements(seriesXml, {"slice_scout_image"});
    scoutGuid = ElementText(scout, "scout_image_guid");
    sourceGuid = ElementText(scout, "source_image_guid");
    // The two GUIDs are useful only as a pair, so one alone is cleared and reported as missing.
    if (scoutGuid.empty() || sourceGuid.empty()) {
        scoutGuid.clear();
        sourceGuid.clear();
        return false;
    }
    return true;
}

void SetSliceScoutImageGuids(const tXmlTreeNodePtr& seriesXml, const std::string& scoutGuid,
                             const std::string& sourceGuid)
{
    WriteElementPath(seriesXml, {"slice_scout_image", "scout_image_guid"}, scoutGuid);
    // Finds the slice_scout_image element that the line above found or added, so both GUIDs end up
    // in the same group. Writing an empty GUID makes GetSliceScoutImageGuids answer false.
    WriteElementPath(seriesXml, {"slice_scout_image", "source_image_guid"}, sourceGuid);
}

void RemoveSliceScoutImage(const tXmlTreeNodePtr& seriesXml)
{
    if (seriesXml.Get()) {
        RemoveChildBySpecifier(seriesXml, "slice_scout_image", 0);
    }
}

bool GetProjSeriesCaptureTexts(const tXmlTreeNodePtr& seriesXml, std::string& date, std::string& time)
{
    tXmlTreeNodePtr proj = WalkElements(seriesXml, {"proj_series"});
    date = TrimText(ElementText(proj, "capture_date"));
    time = TrimText(ElementText(proj, "capture_time"));
    return proj.Get() != nullptr;
}

bool GetProjSeriesCaptureDateTime(const tXmlTreeNodePtr& seriesXml, TDateTime& value)
{
    value = 0.0;
    std::string date;
    std::string time;
    TDateTime datePart = 0.0;
    TDateTime timePart = 0.0;
    // The group may exist with empty texts, so both conversions must succeed too; a date without a
    // readable time gives no value at all.
    if (!GetProjSeriesCaptureTexts(seriesXml, date, time) || !TryIsoTextToDate(date, datePart) ||
        !TryIsoTextToTime(time, timePart)) {
        return false;
    }
    value = datePart + timePart;
    return true;
}
