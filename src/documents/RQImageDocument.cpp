/*
 * Connects an image window to the program around it: most methods hand a request to an optional
 * On... callback, with this document as the first argument, and return false, zero or empty when
 * no callback is set. The rest keeps the window's own state, such as settings, the capability set
 * and held damage reports, and raises a hook or callback when it changes. Saving runs from the
 * dialog or forced path through the study lookup, optional DICOM store and thumbnail to a database
 * insert or update, chosen by the save status in the series XML. That status also drives the
 * question asked before closing and the way a series moves to another study, so the steps that
 * change it must keep their order.
 */
#include "documents/RQImageDocument.h"

#include "image/ImageDamage.h"

#include "documents/DocumentMessages.h"
#include "documents/HistogramLimits.h"
#include "coretal/Exceptions.h"
#include "database/FMSeries.h"
#include "database/Patient.h"
#include "database/SeriesFunctions.h"
#include "database/Study.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/ImageEnums.h"
#include "metadata/ImageFlags.h"
#include "metadata/ImageInfo.h"
#include "metadata/ImageGeometry.h"
#include "metadata/ImageStorage.h"
#include "metadata/SeriesInfo.h"
#include "metadata/TempData.h"
#include "settings/DateTimeConv.h"
#include "settings/Translator.h"
#include "settings/ValueConversions.h"

#include <cmath>
#include <exception>

namespace {

// The component name passed along with the log lines and the save errors raised in this file.
const char* const kComponent = "TRQCustomImageForm";

}  // namespace

// Gives 1 for "stored", 2 for "verified" and 0 for everything else, including a null tree, a
// missing general node and an unknown word. The comparison is case-sensitive, so "Stored" gives 0.
int GetStoreStatusTriState(const CSafePtr<CXmlTreeNode>& imageXml)
{
    if (!imageXml.Get())
        return 0;
    const tXmlTreeNodePtr general = imageXml->GetChild("general");
    if (!general.Get())
        return 0;
    std::string text = general->GetAttributeChildValue("store_status");
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    // Blank text must be caught first, because substr with npos as its start throws. For " stored
    // " first is 1 and last is 6, so six characters from index 1 remain.
    text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    if (text == "stored")
        return 1;
    if (text == "verified")
        return 2;
    return 0;
}

// Carries the outcome of a DICOM store from one image XML to another. The two values behave
// differently: the target keeps its instance UID when the source has none, but its store status is
// overwritten even with an empty text.
void CopyStoreResult(const CSafePtr<CXmlTreeNode>& from, const CSafePtr<CXmlTreeNode>& to)
{
    if (!from.Get() || !to.Get())
        return;
    std::string uid;
    if (GetDicomInstanceUid(from, uid))
        SetDicomInstanceUid(to, uid);
    const tXmlTreeNodePtr general = from->GetChild("general");
    const std::string status = general.Get() ? general->GetAttributeChildValue("store_status") : std::string();
    tXmlTreeNodePtr& target = to->GetOrAddChild("general");
    // Either way pos ends up as the index of the store_status child: FindChild fills it in,
    // AppendChild returns it. An existing node is therefore rewritten and not doubled.
    std::size_t pos = 0;
    if (!target->FindChild("store_status", true, nullptr, 0, pos))
        pos = target->AppendChild("store_status", true);
    target->GetChildAt(pos)->SetText(status);
}

// A null record gives an empty text, so the identity getters and the save steps can pass on
// whatever they hold without a check of their own.
std::string RecordGuidText(const CSafePtr<CPatient>& patient)
{
    return patient.Get() ? patient->GetGuid().GetString() : std::string();
}

std::string RecordGuidText(const CSafePtr<CStudy>& study)
{
    return study.Get() ? study->GetGuid().GetString() : std::string();
}

std::string RecordGuidText(const CSafePtr<CImageSeries>& series)
{
    return series.Get() ? series->GetGuid().GetString() : std::string();
}

TRQImageDocument::TRQImageDocument() = default;
TRQImageDocument::~TRQImageDocument() = default;

// ---- settings ----

void TRQImageDocument::SetMeasurementUnit(int unit)
{
    // An equal value returns early, so the hook runs for real changes only. The member is assigned
    // before the hook, which can then read the new value; the other setters follow the same order.
    if (unit == MeasurementUnit)
        return;
    MeasurementUnit = unit;
    MeasurementUnitChanged();
}

void TRQImageDocument::SetAmericanTeethNumbers(bool on)
{
    if (on == AmericanTeethNumbers)
        return;
    AmericanTeethNumbers = on;
    AmericanTeethNumbersChanged();
}

void TRQImageDocument::SetCalcBrightnessFromContrast(bool on)
{
    if (on == CalcBrightnessFromContrast)
        return;
    CalcBrightnessFromContrast = on;
    BrightnessModeChanged();
}

void TRQImageDocument::SetSensorImageSetName(const std::string& name)
{
    if (name == SensorImageSetName)
        return;
    SensorImageSetName = name;
    SensorImageSetNameChanged();
}

// ---- activation and closing ----

void TRQImageDocument::SetFormActive(bool active)
{
    // Repeated activation messages with the same state end here and do not reach
    // FormActiveChanged.
    if (active == Active)
        return;
    Active = active;
    FormActiveChanged();
}

// QueryCanClose runs only if the inherited answer was yes, so no question comes up for a close
// that is already refused. The result is stored on refusal too, which clears an acceptance left
// from an earlier try, and it is stored before the callback runs.
bool TRQImageDocument::CloseQuery(bool inheritedAccepted)
{
    const bool accepted = inheritedAccepted && QueryCanClose();
    CloseAccepted = accepted;
    if (accepted && OnCloseAccepted)
        OnCloseAccepted(this);
    return accepted;
}

// Only sets the flag; nothing is closed or asked at this point, and the answer is true whatever
// the state of the document.
bool TRQImageDocument::CloseWithoutQuery()
{
    CloseWithoutQueryFlag = true;
    return true;
}

// ---- capability set ----

void TRQImageDocument::SetCapability(int code, bool on)
{
    // Codes outside 0 to kFormActionCodes - 1 are ignored; passed on to the bitset, test would
    // throw for them.
    if (code < 0 || code >= kFormActionCodes)
        return;
    const auto bit = static_cast<std::size_t>(code);
    if (Capabilities.test(bit) == on)
        return;
    Capabilities.set(bit, on);
    // Inside an update bracket the bit itself changes at once and only the notification waits, so
    // HasCapability already gives the new answer there.
    if (CapabilityUpdateCount == 0 && OnCapabilitiesChanged)
        OnCapabilitiesChanged(this);
}

bool TRQImageDocument::HasCapability(int code) const
{
    // The range checks must stay in front of test, which throws for a position beyond the set. An
    // unknown code simply counts as not available.
    return code >= 0 && code < kFormActionCodes && Capabilities.test(static_cast<std::size_t>(code));
}

void TRQImageDocument::ClearCapabilities()
{
    // An empty set stays silent: without this return each repeated clear outside a bracket would
    // notify again.
    if (Capabilities.none())
        return;
    Capabilities.reset();
    if (CapabilityUpdateCount == 0 && OnCapabilitiesChanged)
        OnCapabilitiesChanged(this);
}

// Brackets may nest. Each call needs its own EndCapabilityUpdate, otherwise the count stays above
// zero and notifications remain blocked.
void TRQImageDocument::BeginCapabilityUpdate() { ++CapabilityUpdateCount; }

void TRQImageDocument::EndCapabilityUpdate()
{
    // An End without a Begin is ignored. A negative count would make the next Begin bring it back
    // to zero, and changes inside that bracket would then notify one by one.
    if (CapabilityUpdateCount <= 0)
        return;
    --CapabilityUpdateCount;
    // Only the outermost End notifies, and it does so whether or not a bit has changed in between.
    if (CapabilityUpdateCount == 0 && OnCapabilitiesChanged)
        OnCapabilitiesChanged(this);
}

// Leaves the set empty. Outside another bracket the count goes 0, 1, 0, so the clear is silent and
// End notifies exactly once, even when the set was empty before; ClearCapabilities alone would
// stay quiet in that case.
void TRQImageDocument::UpdateCapabilities()
{
    BeginCapabilityUpdate();
    ClearCapabilities();
    EndCapabilityUpdate();
}

// ---- hooks ----

void TRQImageDocument::ImageLoaded()
{
    if (OnImageLoaded)
        OnImageLoaded(this);
}

void TRQImageDocument::FormActiveChanged()
{
    if (OnFormActiveChanged)
        OnFormActiveChanged(this);
}

void TRQImageDocument::StateChanged(int code)
{
    if (OnStateChanged)
        OnStateChanged(this, code);
}

// ---- identity ----

std::string TRQImageDocument::GetPatientGuidText() { return RecordGuidText(GetPatient()); }
std::string TRQImageDocument::GetStudyGuidText() { return RecordGuidText(GetStudy()); }
std::string TRQImageDocument::GetCurrentImageStudyGuidText() { return RecordGuidText(GetCurrentImageStudy()); }

// ---- tools ----

bool TRQImageDocument::IsDrawingToolActive()
{
    // Tools not listed here give false. A new drawing tool has to be added to this list to count
    // as one.
    switch (GetActiveTool()) {
    case rqtool::Line: case rqtool::FreeLine: case rqtool::Arrow: case rqtool::Text: case rqtool::Rectangle: case rqtool::Circle:
        return true;
    default:
        return false;
    }
}

// Calibration counts as measuring. The implant tool does not, although its constant is called
// MeasureImplant; it has its own query below.
bool TRQImageDocument::IsMeasurementToolActive()
{
    switch (GetActiveTool()) {
    case rqtool::Angle: case rqtool::FreeAngle: case rqtool::MultiLineMeasure: case rqtool::Calibrate:
        return true;
    default:
        return false;
    }
}

bool TRQImageDocument::IsImplantToolActive() { return GetActiveTool() == rqtool::MeasureImplant; }

bool TRQImageDocument::IsRoiToolActive()
{
    // This is a range test on the tool codes, so the ROI tools must stay numbered without a gap
    // between LinearRoi and EqMagnificationRoi. Any other tool given a number in between would
    // count as a ROI tool.
    const int tool = GetActiveTool();
    return tool >= rqtool::LinearRoi && tool <= rqtool::EqMagnificationRoi;
}

// The whole client area counts as image area; nothing is taken off for other controls.
TRQFormPoint TRQImageDocument::GetImageAreaSize() { return GetClientSize(); }

std::string TRQImageDocument::GetFilterStateText()
{
    // With a filter the text has a heading line and then the filter text, for example "Filtered:"
    // followed by CR LF and the names; without one it is a single word.
    if (IsFiltered())
        return Translate("Filtered") + ":\r\n" + GetFilterText();
    return Translate("Unfiltered");
}

// ---- requests to the environment ----

void TRQImageDocument::ImageViewCreated(IRQDocumentView* view)
{
    if (OnImageViewCreated)
        OnImageViewCreated(this, view);
}

bool TRQImageDocument::GetDefaultColorMap(TColorMapPtr& map)
{
    // The callback returns nothing, so success is judged by whether the map is filled. Without the
    // reset a map left from an earlier call would pass for an answer.
    map.Reset();
    if (OnGetDefaultColorMap)
        OnGetDefaultColorMap(this, map);
    return map.Get() != nullptr;
}

void TRQImageDocument::RequestActiveTool(int tool)
{
    if (OnRequestActiveTool)
        OnRequestActiveTool(this, tool);
}

bool TRQImageDocument::ReleaseSeries(const CSafePtr<CImageSeries>& series)
{
    // A missing handler and a handler that refuses look the same to the caller: both give false.
    return OnReleaseSeries ? OnReleaseSeries(this, series) : false;
}

void TRQImageDocument::RequestActivation()
{
    if (OnRequestActivation)
        OnRequestActivation(this);
}

bool TRQImageDocument::GetAutoOperations(int xrayModality, std::vector<int>& operations)
{
    // Cleared before the handler check, so old entries do not survive even when nobody answers.
    operations.clear();
    return OnGetAutoOperations ? OnGetAutoOperations(this, xrayModality, operations) : false;
}

// Operation codes 0 to 17 are filter types with the same number: 17 gives 17, while 18 or -1 gives
// 0 and false. As 0 is also a valid filter type, callers must look at the return value and not at
// filterType.
bool TRQImageDocument::AutoOperationToFilter(int code, int& filterType)
{
    if (code < 0 || code > 17) {
        filterType = 0;
        return false;
    }
    filterType = code;
    return true;
}

// True means that the code was a known one and ApplyFilter was called; it says nothing about the
// outcome of the filter.
bool TRQImageDocument::ApplyAutoOperation(int code)
{
    int filterType = 0;
    if (!AutoOperationToFilter(code, filterType))
        return false;
    ApplyFilter(filterType);
    return true;
}

void TRQImageDocument::RestoreImages(const CSafePtr<CImageSeries>& series)
{
    if (OnRestoreImages)
        OnRestoreImages(this, series);
}

std::string TRQImageDocument::GetSoftwareVersion()
{
    std::string version;
    // The text counts only if the handler also returns true; something written by a handler that
    // then refuses is dropped.
    if (OnGetSoftwareVersion && OnGetSoftwareVersion(this, version))
        return version;
    return {};
}

bool TRQImageDocument::ExecuteImageInfoDialog(const CSafePtr<CImageSeries>& series, bool& changed)
{
    // Preset so that changed is defined when no dialog handler is set. The two dialog calls below
    // do the same.
    changed = false;
    return OnExecuteImageInfoDialog ? OnExecuteImageInfoDialog(this, series, changed) : false;
}

bool TRQImageDocument::ExecuteImageNotesDialog(const CSafePtr<CImageSeries>& series, bool& changed)
{
    changed = false;
    return OnExecuteImageNotesDialog ? OnExecuteImageNotesDialog(this, series, changed) : false;
}

bool TRQImageDocument::ExecuteSaveDialog(const CSafePtr<CImageSeries>& series, bool& changed)
{
    changed = false;
    return OnExecuteSaveDialog ? OnExecuteSaveDialog(this, series, changed) : false;
}

bool TRQImageDocument::ExecuteDicomInfoDialog(const CSafePtr<CImage>& image, const CSafePtr<CImageSeries>& series,
                                              const CSafePtr<CStudy>& study, const CSafePtr<CPatient>& patient)
{
    return OnExecuteDicomInfoDialog ? OnExecuteDicomInfoDialog(this, image, series, study, patient) : false;
}

void TRQImageDocument::SeriesInserted(int source, const CSafePtr<CImageSeries>& series)
{
    if (OnSeriesInserted)
        OnSeriesInserted(this, source, series);
}

void TRQImageDocument::IntraoralSeriesSaved()
{
    if (OnIntraoralSeriesSaved)
        OnIntraoralSeriesSaved(this);
}

bool TRQImageDocument::InsertSeries(const CSafePtr<CImageSeries>& series, const CSafePtr<CStudy>& study)
{
    return OnInsertSeries ? OnInsertSeries(this, series, study) : false;
}

bool TRQImageDocument::UpdateSeries(const CSafePtr<CImageSeries>& series)
{
    return OnUpdateSeries ? OnUpdateSeries(this, series) : false;
}

bool TRQImageDocument::CheckStorageDestination(bool defaultDestination)
{
    return OnCheckStorageDestination ? OnCheckStorageDestination(this, defaultDestination) : false;
}

bool TRQImageDocument::StoreDicomImages(const std::string& studyGuid, bool defaultDestination,
                                        const TRQDicomImages& images)
{
    return OnStoreDicomImages ? OnStoreDicomImages(this, studyGuid, defaultDestination, images) : false;
}

void TRQImageDocument::StudyUpdated(const std::string& studyGuid)
{
    if (OnStudyUpdated)
        OnStudyUpdated(this, studyGuid);
}

// Without a handler preset keeps the caller's value, which is why ApplyDefaultDisplaySettings
// starts it at 0.
bool TRQImageDocument::GetDefaultPresetType(const CSafePtr<CImage>& image, int& preset)
{
    return OnGetDefaultPresetType ? OnGetDefaultPresetType(this, image, preset) : false;
}

bool TRQImageDocument::GetDefaultDisplaySettings(int preset, const CSafePtr<CImage>& image,
                                                 TRQDisplaySettings& settings)
{
    return OnGetDefaultDisplaySettings ? OnGetDefaultDisplaySettings(this, preset, image, settings) : false;
}

// The handler supplies the settings, then the three fields below are overwritten from the preset
// number, whatever the handler put there. Without an answer they are left alone.
bool TRQImageDocument::GetPresetDisplaySettings(int preset, TRQDisplaySettings& settings,
                                                const CSafePtr<CImage>& image)
{
    const bool answered = GetDefaultDisplaySettings(preset, image, settings);
    if (answered) {
        // Presets 0 and 1 keep their number as base operation and all others share 2. Preset 3
        // thus gives operation 2 with squeeze 0.2, preset 4 operation 2 with squeeze 0.4, and
        // preset 1 operation 1 with squeeze 0.
        settings.BaseOperation = preset == 0 ? 0 : preset == 1 ? 1 : 2;
        settings.Squeeze = preset == 3 ? 0.2 : preset == 4 ? 0.4 : 0.0;
        settings.LogarithmOffset = 0;
    }
    return answered;
}

bool TRQImageDocument::ApplyDefaultDisplaySettings(TRQDisplaySettings& settings, const CSafePtr<CImage>& image)
{
    if (!image.Get())
        return false;
    int preset = 0;
    // Set again because a handler may have written to preset before it returned false. An image
    // without a preset of its own is then shown with preset 0.
    if (!GetDefaultPresetType(image, preset))
        preset = 0;
    return GetPresetDisplaySettings(preset, settings, image);
}

bool TRQImageDocument::IsDatabaseConnected() { return OnIsDatabaseConnected ? OnIsDatabaseConnected(this) : false; }

// Answers are remembered per kind and series GUID, so the handler is asked once for each pair it
// can answer. Failures are not remembered and are asked again on the next call, which lets a
// series that gets its id later still be found.
bool TRQImageDocument::GetDatabaseID(int kind, const CSafePtr<CImageSeries>& series, int& id)
{
    id = 0;
    if (!series.Get())
        return false;
    const std::string guid = RecordGuidText(series);
    for (const auto& entry : DatabaseIds)
        if (entry.Kind == kind && entry.SeriesGuid == guid) {
            id = entry.Id;
            return true;
        }
    // The handler writes to a local, so id stays 0 when it fails, even if it has touched its
    // argument.
    int answer = 0;
    if (OnGetDatabaseID && OnGetDatabaseID(this, kind, series, answer)) {
        DatabaseIds.push_back({guid, kind, answer});
        id = answer;
        return true;
    }
    return false;
}

bool TRQImageDocument::LoadSeriesByGuid(const std::string& guid, CSafePtr<CImageSeries>& series, bool lock)
{
    // Cleared first, so a failed load cannot leave the caller with the series it held before.
    series.Reset();
    return OnLoadSeriesByGuid ? OnLoadSeriesByGuid(this, guid, series, lock) : false;
}

void TRQImageDocument::SetCaptureOrientation(int orientation)
{
    if (OnSetCaptureOrientation)
        OnSetCaptureOrientation(this, orientation);
}

void TRQImageDocument::ReadAheadSeries(const std::vector<std::string>& seriesGuids)
{
    // An empty list is not worth a request, so handlers can count on at least one GUID.
    if (OnReadAheadSeries && !seriesGuids.empty())
        OnReadAheadSeries(this, seriesGuids);
}

bool TRQImageDocument::GetVTStudyData(const std::string& vtStudyGuid, std::vector<std::string>& list)
{
    return OnGetVTStudyData ? OnGetVTStudyData(this, vtStudyGuid, list) : false;
}

bool TRQImageDocument::GetVTStudyTaskCounts(const std::string& vtStudyGuid, int& waiting, int& running)
{
    waiting = 0;
    running = 0;
    return OnGetVTStudyTaskCounts ? OnGetVTStudyTaskCounts(this, vtStudyGuid, waiting, running) : false;
}

// No answer about the tasks is treated as no tasks, so false does not prove that none exist.
bool TRQImageDocument::HasReconstructionTasks(const std::string& vtStudyGuid)
{
    int waiting = 0;
    int running = 0;
    if (!GetVTStudyTaskCounts(vtStudyGuid, waiting, running))
        return false;
    // Widened before adding, because the sum of two large int counts could overflow. Counts of 0
    // waiting and 2 running give true.
    return static_cast<long long>(waiting) + running > 0;
}

void TRQImageDocument::OpenImageCopy(const CSafePtr<CImage>& image, const CSafePtr<CImageSeries>& series,
                                     const CSafePtr<CStudy>& study, const CSafePtr<CPatient>& patient)
{
    if (OnOpenImageCopy)
        OnOpenImageCopy(this, image, series, study, patient);
}

// Falls back to the given name when there is no translation. A handler that returns true with an
// empty text is taken at its word, and FilterXmlToText leaves such a filter out.
std::string TRQImageDocument::TranslateFilterName(const std::string& name)
{
    std::string translation;
    if (OnTranslateFilterName && OnTranslateFilterName(this, name, translation))
        return translation;
    return name;
}

bool TRQImageDocument::RetrieveImages(const std::string& groupGuid, int index, CSafePtr<CStudy>& study,
                                      CSafePtr<CImageSeries>& series, CSafePtr<CImage>& image,
                                      IRQDocumentView*& view, TRQImageDocument*& form)
{
    // All five outputs are emptied before the request. A caller that reuses its variables thus
    // finds no series, view or form of an earlier call after a failure.
    study.Reset();
    series.Reset();
    image.Reset();
    view = nullptr;
    form = nullptr;
    return OnRetrieveImages ? OnRetrieveImages(this, groupGuid, index, study, series, image, view, form) : false;
}

void TRQImageDocument::OpenImageStackForm(IRQDocumentView* view, bool groupMode, const CSafePtr<CPatient>& patient,
                                          const CSafePtr<CStudy>& study, TRQImageDocument*& newForm)
{
    // Stays null when no handler opens a window, so the caller has to check it; there is no return
    // value to tell.
    newForm = nullptr;
    if (OnOpenImageStackForm)
        OnOpenImageStackForm(this, view, groupMode, patient, study, newForm);
}

bool TRQImageDocument::TileForm(TRQImageDocument* form, int position, int count)
{
    if (OnTileForm)
        OnTileForm(this, form, position, count);
    return false;
}

bool TRQImageDocument::MovePatientData(int kind, const CSafePtr<CImageSeries>& series, const CSafePtr<CStudy>& study)
{
    return OnMovePatientData ? OnMovePatientData(this, kind, series, study) : false;
}

void TRQImageDocument::ChangeImagePatient(const CSafePtr<CStudy>& study, const CSafePtr<CImageSeries>& series)
{
    if (OnChangeImagePatient)
        OnChangeImagePatient(this, study, series);
}

// Moves a series in the way its save status asks for. The study comes in twice, as the GUID text
// in target and as the record in study: the unsaved path uses only the text, the others only the
// record, so both must name the same study.
bool TRQImageDocument::MoveSeriesToStudy(const CSafePtr<CImageSeries>& series, const std::string& target,
                                         const CSafePtr<CStudy>& study, bool useDoImageSave)
{
    if (!series.Get())
        return false;
    bool moved = false;
    switch (GetSeriesSaveStatus(series->GetInfo())) {
    case rqsvUnsaved:
        // Nothing is moved in the database for an unsaved series. The new GUID in its info is
        // enough, since a later save starts from that info.
        series->SetInfoValue("study_guid", target);
        moved = true;
        break;
    case rqsvSaved:
        moved = MovePatientData(1, series, study);
        break;
    default: {
        // Every other status, such as changed, needs a forced save without the dialog first. If it
        // fails the move is not tried, so pending changes and the stored record do not end up
        // under different studies.
        const bool saved = useDoImageSave ? DoImageSave(rqisoForce, series) : SaveImages(rqisoForce);
        moved = saved && MovePatientData(1, series, study);
        break;
    }
    }
    // Told only after success, so the windows are not switched to a patient the series did not
    // reach.
    if (moved)
        ChangeImagePatient(study, series);
    return moved;
}

// The id belongs to the series of the query image and is looked up under kind 0, while the GUID is
// that of the image itself. Both outputs stay empty unless every step succeeds.
bool TRQImageDocument::GetImageDatabaseID(std::string& imageGuid, int& id)
{
    imageGuid.clear();
    id = 0;
    CSafePtr<CImage> image = GetQueryImage();
    CSafePtr<CImageSeries> series = GetQuerySeries();
    if (!image.Get() || !series.Get())
        return false;
    int answer = 0;
    if (!GetDatabaseID(0, series, answer))
        return false;
    id = answer;
    imageGuid = ::GetImageGuid(image);
    return true;
}

bool TRQImageDocument::GetImageGuidText(std::string& imageGuid)
{
    imageGuid.clear();
    CSafePtr<CImage> image = GetQueryImage();
    // A series is required although only the image is read, so an image that is not part of a
    // series gives false.
    if (!image.Get() || !GetQuerySeries().Get())
        return false;
    imageGuid = ::GetImageGuid(image);
    return true;
}

bool TRQImageDocument::GetHistogramLimits(int& peak, int& leftEnd, int& rightEnd)
{
    return GetImageHistogramLimits(GetQueryImage(), GetImageModality(), peak, leftEnd, rightEnd);
}

bool TRQImageDocument::CheckCalibration(const CSafePtr<CImageSeries>& series)
{
    return OnCheckCalibration ? OnCheckCalibration(this, series) : false;
}

bool TRQImageDocument::UpdateCalibration(const CSafePtr<CImageSeries>& series)
{
    return OnUpdateCalibration ? OnUpdateCalibration(this, series) : false;
}

bool TRQImageDocument::RestoreCalibration(const CSafePtr<CImageSeries>& series)
{
    return OnRestoreCalibration ? OnRestoreCalibration(this, series) : false;
}

bool TRQImageDocument::FindFiducialsOfSeries(const CSafePtr<CImageSeries>& series)
{
    return OnFindFiducials ? OnFindFiducials(this, series) : false;
}

bool TRQImageDocument::FindFiducialsManuallyOfSeries(const CSafePtr<CImageSeries>& series)
{
    return OnFindFiducialsManually ? OnFindFiducialsManually(this, series) : false;
}

bool TRQImageDocument::EditFiducialsOfSeries(const CSafePtr<CImageSeries>& series)
{
    return OnEditFiducials ? OnEditFiducials(this, series) : false;
}

bool TRQImageDocument::ExportImage(bool asDicom, bool anonymous, const CSafePtr<CPatient>& patient,
                                   const CSafePtr<CStudy>& study, const CSafePtr<CImageSeries>& series,
                                   const CSafePtr<CImage>& image)
{
    return OnExportImage ? OnExportImage(this, asDicom, anonymous, patient, study, series, image) : false;
}

// Turns a copied image into a series of its own and has it opened as an unsaved one. The image XML
// is changed in place, so the caller must pass a real copy and not the image on display.
bool TRQImageDocument::OpenCopyOfImage(CSafePtr<CImage> copy, const CSafePtr<CStudy>& study, bool clearGroupGuid)
{
    if (!copy.Get())
        return false;
    // The steps below edit the image XML, so an image without any gets an empty root first.
    if (!copy->info.Get())
        copy->info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image"));
    // The copy needs its own identity before a series is built around it; otherwise two images
    // would share one GUID.
    SetNewImageGuid(copy);
    CSafePtr<CXmlTreeNode> temp;
    // The temporary data are taken out of the image XML into a local node that nobody reads and
    // that goes away on return.
    ExtractImageTempData(copy->info, temp);
    if (clearGroupGuid)
        RemoveGroupGuid(copy->info);
    CSafePtr<CImageSeries> series = CreateImageSeries(RecordGuidText(study), copy);
    if (!series.Get())
        return false;
    SetSeriesCreator(series->GetInfo(), rqscCopy);
    SetSeriesReceivedFrom(series->GetInfo(), rqcsImport);
    // The unsaved status makes DoImageSave insert the copy as a new series; with any other status
    // it would try to update one.
    SetSeriesSaveStatus(series->GetInfo(), rqsvUnsaved);
    if (!OnOpenImageCopy)
        return false;
    OnOpenImageCopy(this, copy, series, study, GetPatient());
    return true;
}

bool TRQImageDocument::GetPrintSettings(int& imageSize, std::uint32_t& background)
{
    // On false the two outputs still hold usable values, 1024 and white, and these replace
    // whatever a refusing handler may have written.
    if (OnGetPrintSettings && OnGetPrintSettings(this, imageSize, background))
        return true;
    imageSize = 1024;
    background = 0xFFFFFF;
    return false;
}

// Reads the names from the XML of the selected graphic. Only graphic type 12 is accepted, and one
// name is enough for true, so either text may still be empty on success.
bool ReadSelectedImplantInfo(IRQDocumentView* view, std::string& implantName, std::string& groupName)
{
    implantName.clear();
    groupName.clear();
    int type = 0;
    std::string xml;
    // The type and XML are filled by the call in the middle, so the null check has to come before
    // it and the type check after it.
    if (!view || !view->GetSelectedGraphicInfo(type, xml) || type != 12)
        return false;
    CXmlTreeNode graphic;
    if (xml.empty() || !graphic.ParseXml(xml))
        return false;
    implantName = TrimXmlText(graphic.GetAttributeChildValue("displayname"));
    groupName = TrimXmlText(graphic.GetAttributeChildValue("ImplantGroupDisplayName"));
    return !implantName.empty() || !groupName.empty();
}

// The handler is given a node that exists and is empty: one passed in is emptied in place, and a
// null one is replaced by a new node.
bool TRQImageDocument::SelectImplant(CSafePtr<CXmlTreeNode>& implant)
{
    if (implant.Get())
        implant->ClearContent();
    else
        implant = CSafePtr<CXmlTreeNode>(new CXmlTreeNode());
    return OnSelectImplant ? OnSelectImplant(this, implant) : false;
}

bool TRQImageDocument::AddImplantGraphic(IRQDocumentGraphic* graphic)
{
    if (!graphic || !graphic->IsImplant())
        return false;
    CSafePtr<CXmlTreeNode> implant(new CXmlTreeNode());
    const CSafePtr<CXmlTreeNode> current = graphic->GetImplantXml();
    if (current.Get())
        implant->ParseXml(current->GetXml());
    const bool selected = SelectImplant(implant);
    // The graphic gets the new XML only after a confirmed choice, so a cancelled dialog leaves it
    // as it was.
    if (selected)
        graphic->SetImplantXml(implant);
    return selected;
}

void TRQImageDocument::ViewGetNewImplant(CSafePtr<CXmlTreeNode>& implant)
{
    int imagingArea = 0;
    // SelectImplant leaves a node behind even when nothing was chosen, so it is dropped here and
    // the view can take null as "no implant". The imaging area is not needed in this case.
    if (!SelectImplantForGraphic(implant, imagingArea))
        implant.Reset();
}

bool TRQImageDocument::GenerateSliceScoutImages(const CSafePtr<CImageSeries>& series, TZQMSliceScoutInfo& scout)
{
    return OnGenerateSliceScoutImages ? OnGenerateSliceScoutImages(this, series, scout) : false;
}

bool TRQImageDocument::SelectImplantForGraphic(CSafePtr<CXmlTreeNode>& implant, int& imagingArea)
{
    const bool selected = SelectImplant(implant);
    // Filled in whether or not an implant was chosen.
    imagingArea = GetImagingArea();
    return selected;
}

// The handler's own verdict is not available, so true means only that one was asked. Without it
// settings and useQAWindowing keep the caller's values.
bool TRQImageDocument::GetDefaultImageSettings(const CSafePtr<CImage>& image, const CSafePtr<CImageSeries>& series,
                                               bool initializing, TRQDisplaySettings& settings, bool& useQAWindowing)
{
    if (!OnGetDefaultImageSettings)
        return false;
    OnGetDefaultImageSettings(this, image, series, initializing, settings, useQAWindowing);
    return true;
}

int TRQImageDocument::GetDefaultSliceSumThicknessMode()
{
    return OnGetDefaultSliceSumThicknessMode ? OnGetDefaultSliceSumThicknessMode(this) : 0;
}

bool TRQImageDocument::GetDefaultCalibration(const CSafePtr<CImage>& image, double& pixelWidth, double& pixelHeight)
{
    // Without a handler both sizes keep what the caller put in, so they should be set before the
    // call or used only after true.
    return OnGetDefaultCalibration ? OnGetDefaultCalibration(this, image, pixelWidth, pixelHeight) : false;
}

bool TRQImageDocument::CanProcessImage(const CSafePtr<CImage>& image)
{
    return OnCanProcessImage ? OnCanProcessImage(this, image) : false;
}

bool TRQImageDocument::GetVTStudyText(const std::string& vtStudyGuid, std::string& text)
{
    return OnGetVTStudyText ? OnGetVTStudyText(this, vtStudyGuid, text) : false;
}

bool TRQImageDocument::GetAssociatedPanorama(const std::string& vtStudyGuid, std::string& panoramaGuid)
{
    return OnGetAssociatedPanorama ? OnGetAssociatedPanorama(this, vtStudyGuid, panoramaGuid) : false;
}

bool TRQImageDocument::AssociatePanorama(const std::string& vtStudyGuid, std::string& panoramaGuid)
{
    return OnAssociatePanorama ? OnAssociatePanorama(this, vtStudyGuid, panoramaGuid) : false;
}

bool TRQImageDocument::RemovePanoramaAssociation(const std::string& vtStudyGuid)
{
    return OnRemovePanoramaAssociation ? OnRemovePanoramaAssociation(this, vtStudyGuid) : false;
}

bool TRQImageDocument::IsReconstructionServerReady(int serverKind)
{
    return OnIsReconstructionServerReady ? OnIsReconstructionServerReady(this, serverKind) : false;
}

bool TRQImageDocument::GetAutoRecoProgramGuid(std::string& programGuid)
{
    return OnGetAutoRecoProgramGuid ? OnGetAutoRecoProgramGuid(this, programGuid) : false;
}

bool TRQImageDocument::StartReconstructionTask(const std::string& studyGuid, const std::string& programGuid,
                                               const std::string& server, const std::string& task)
{
    return OnStartReconstructionTask ? OnStartReconstructionTask(this, studyGuid, programGuid, server, task) : false;
}

bool TRQImageDocument::FindOpenedImage(const std::string& imageGuid, std::string& text)
{
    return OnFindOpenedImage ? OnFindOpenedImage(this, imageGuid, text) : false;
}

bool TRQImageDocument::GetVTStudyInfo(const std::string& vtStudyGuid, std::vector<std::string>& first,
                                      std::vector<std::string>& second, std::vector<std::string>& third,
                                      std::string& referenceSeriesGuid, std::string& panoramaGuid)
{
    return OnGetVTStudyInfo
               ? OnGetVTStudyInfo(this, vtStudyGuid, first, second, third, referenceSeriesGuid, panoramaGuid)
               : false;
}

bool TRQImageDocument::RequestSeriesRawDataExport(const std::string& seriesGuid, TRQExportParams& params,
                                                  const CSafePtr<CXmlTreeNode>& index,
                                                  std::vector<std::string>& files, const CSafePtr<CStudy>& study,
                                                  const CSafePtr<CPatient>& patient)
{
    return OnRequestSeriesRawDataExport
               ? OnRequestSeriesRawDataExport(this, seriesGuid, params, index, files, study, patient)
               : false;
}

bool TRQImageDocument::CanDropImage(IRQDocumentView* source)
{
    return OnCanDropImage ? OnCanDropImage(this, source) : false;
}

bool TRQImageDocument::DropImage(IRQDocumentView* source) { return OnDropImage ? OnDropImage(this, source) : false; }

bool TRQImageDocument::GetActiveStudyGuid(std::string& studyGuid)
{
    return OnGetActiveStudyGuid ? OnGetActiveStudyGuid(this, studyGuid) : false;
}

bool TRQImageDocument::IsSeriesOpenElsewhere(const std::string& seriesGuid)
{
    return OnIsSeriesOpenElsewhere ? OnIsSeriesOpenElsewhere(this, seriesGuid) : false;
}

bool TRQImageDocument::FindSeriesForm(const std::string& seriesGuid, TRQImageDocument*& form)
{
    // Null unless the handler finds a window, so a pointer from an earlier search cannot be
    // mistaken for a result.
    form = nullptr;
    return OnFindSeriesForm ? OnFindSeriesForm(this, seriesGuid, form) : false;
}

bool TRQImageDocument::CloseSeriesElsewhere(const std::string& seriesGuid)
{
    return OnCloseSeriesElsewhere ? OnCloseSeriesElsewhere(this, seriesGuid) : false;
}

bool TRQImageDocument::FindStudyForm(const std::string& studyGuid, TRQImageDocument*& form)
{
    form = nullptr;
    return OnFindStudyForm ? OnFindStudyForm(this, studyGuid, form) : false;
}

bool TRQImageDocument::IsSeriesLocked(const CSafePtr<CImageSeries>& series)
{
    return OnIsSeriesLocked ? OnIsSeriesLocked(this, series) : false;
}

bool TRQImageDocument::MoveStudyData(const CSafePtr<CPatient>& patient, const CSafePtr<CStudy>& study)
{
    return OnMoveStudyData ? OnMoveStudyData(this, patient, study) : false;
}

bool TRQImageDocument::CaptureCommand(int command)
{
    return OnCaptureCommand ? OnCaptureCommand(this, command) : false;
}

bool TRQImageDocument::SaveFullMouthSeries(const CSafePtr<CFMSeries>& series)
{
    return OnSaveFullMouthSeries ? OnSaveFullMouthSeries(this, series) : false;
}

bool TRQImageDocument::StoreCapturedImage(const CSafePtr<CImage>& image)
{
    return OnStoreCapturedImage ? OnStoreCapturedImage(this, image) : false;
}

void TRQImageDocument::GetSliceScoutOptions(bool& measurements, bool& locks, bool& bookmarks)
{
    // All three options are off unless the handler turns them on.
    measurements = locks = bookmarks = false;
    if (OnGetSliceScoutOptions)
        OnGetSliceScoutOptions(this, measurements, locks, bookmarks);
}

// Log lines travel through the same callback as errors. They are told apart by level 3 and the
// last argument true, where the error reports in this file pass level 1 or 2 and false.
void TRQImageDocument::LogMessage(const std::string& text, const std::string& method)
{
    DoError(TRQDocumentError(text, 3, kComponent, method, "", true));
}

void TRQImageDocument::DoError(const TRQDocumentError& error)
{
    // Without a handler the report is lost without a trace, and that goes for log lines too.
    if (OnError)
        OnError(this, error);
}

// Turns the exception being handled into an error report, so that callers need only one catch
// (...) block.
void TRQImageDocument::ReportException(const std::string& component, const std::string& function,
                                       const std::string& details)
{
    // The bare throw raises the current exception again to sort it by type. It must therefore be
    // called from inside a catch block; with no exception active it ends the program through
    // std::terminate. The clauses are tried from top to bottom, so a more special type has to stay
    // above its base.
    try {
        throw;
    } catch (const eExcptAnyWithDescStack& e) {
        DoError(TRQDocumentError(e, 2, component, function, details, false));
    } catch (const eExcptAny& e) {
        DoError(TRQDocumentError(e, 2, component, function, details, false));
    } catch (const std::exception& e) {
        DoError(TRQDocumentError(e, 2, component, function, details, false));
    } catch (...) {
        DoError(TRQDocumentError("Unknown exception.", 2, component, function, details, false));
    }
}

// Reports only images that carry a damage note; a null image or an empty note gives no message.
// The note goes into the details and the translated sentence is the visible text.
void TRQImageDocument::ReportDamagedImage(const CSafePtr<CImage>& image, const std::string& component,
                                          const std::string& function)
{
    const std::string damage = image.Get() ? GetImageDamageNote(*image) : std::string();
    if (damage.empty())
        return;
    TRQDocumentError report(Translate("The image file is damaged: only part of the picture could be read."), 1,
                            component, function, damage, false);
    // While reports are held they are queued as complete copies, since the image may be gone by
    // the time they are shown.
    if (DamageReportsHeld) {
        HeldDamageReports.push_back(report);
        return;
    }
    DoError(report);
}

// A plain switch and not a counter: the first call with false ends the hold and delivers the queue
// in the order of arrival, however often true was set before.
void TRQImageDocument::HoldDamageReports(bool hold)
{
    DamageReportsHeld = hold;
    if (hold)
        return;
    std::vector<TRQDocumentError> held;
    // The queue is emptied before the first report goes out. If a handler causes new reports or
    // starts another hold, they go to the member list and do not disturb the loop over the local
    // one.
    held.swap(HeldDamageReports);
    for (const TRQDocumentError& report : held)
        DoError(report);
}

// ---- filter names ----

std::string TRQImageDocument::FilterXmlToText(const std::string& xml)
{
    // Builds the list of filter names shown for an image, one per line. Empty or unreadable XML
    // gives an empty text.
    CXmlTreeNode root;
    if (xml.empty() || !root.ParseXml(xml))
        return {};
    // A root that is itself named filter_count is treated as having no count. With a missing or
    // unreadable count the loop does not run and the text stays empty.
    auto countNode = root.GetName() == "filter_count" ? tXmlTreeNodePtr() : root.GetChild("filter_count");
    int count = 0;
    if (countNode.Get() && !TryParseInt(countNode->GetValue(), count))
        count = 0;
    std::string result;
    for (int i = 0; i < count; ++i) {
        // Containers are looked up by their index attribute and not by position, so their order in
        // the XML does not matter. Gaps are skipped, and entries numbered at or above the count
        // are never read.
        const tXmlTreeNodePtr container =
            root.GetChild("filter_operation_container index=\"" + std::to_string(i) + "\"");
        if (!container.Get())
            continue;
        const tXmlTreeNodePtr operation = container->GetChild("filter_operation");
        if (!operation.Get())
            continue;
        const tXmlTreeNodePtr name = operation->GetChild("filter_name");
        if (!name.Get())
            continue;
        const std::string translated = TranslateFilterName(name->GetValue());
        if (translated.empty())
            continue;
        // The line break goes in front of every name but the first, so skipped entries leave no
        // blank lines: with three filters of which the second has no name, the text is the first,
        // CR LF and the third.
        if (!result.empty())
            result += "\r\n";
        result += translated;
    }
    return result;
}

// ---- sizes ----

bool TRQImageDocument::GetFormSizeForImage(int, TRQFormPoint& size, int, int, double)
{
    // No preferred size is known here, so the size is cleared and false tells the caller not to
    // use it.
    size = {};
    return false;
}

bool TRQImageDocument::GetFormSizeForZoom(TRQFormPoint& size, double zoomPercent)
{
    return GetFormSizeForImage(1, size, 1, 1, zoomPercent);
}

// ---- saving and storing ----

bool TRQImageDocument::UpdateImageXml(IRQDocumentView* view)
{
    // Without a view, series or current image nothing is written and the answer is false.
    if (!view)
        return false;
    CSafePtr<CImageSeries> series = view->GetImageSeries();
    CSafePtr<CImage> image = view->GetCurrentImage();
    if (!series.Get() || !image.Get())
        return false;
    const bool answered = view->UpdateImageXml();
    // Read after the view has written its XML, so the series takes over a modality that has just
    // changed. This is done even when the view answers false.
    series->SetInfoValue("modality", ImageTypeToText(::GetImageModality(image->info)));
    return answered;
}

// Gives images without a date the current one, so that a save without the dialog does not write
// undated images. Existing dates are kept.
void TRQImageDocument::SetMissingImageDates(const CSafePtr<CImageSeries>& series)
{
    if (!series.Get())
        return;
    const unsigned count = series->GetImageCount();
    for (unsigned i = 0; i < count; ++i) {
        CSafePtr<CXmlTreeNode> xml;
        try {
            xml = series->GetImageInfo(i);
        } catch (...) {
            // An image whose info cannot be read is passed over, so the others still get their
            // dates.
            continue;
        }
        if (!xml.Get())
            continue;
        std::string date, time, type;
        GetImageDateTimeDisplay(xml, date, time, type);
        // Only the date decides: an image with a date but no time is left alone.
        if (date.empty()) {
            // The clock is read once and used for both values, so they cannot differ by a moment.
            const TDateTime now = NowDateTime();
            SetImageDateTimeValues(xml, "", now, now);
        }
    }
}

// Saves one series and leaves it marked as saved. A null series, a cancelled dialog, a missing
// study or a refused database write gives false; a read-only series gives true with nothing
// written, so true does not prove that something was saved.
bool TRQImageDocument::DoImageSave(TRQImageSaveOptions options, const CSafePtr<CImageSeries>& series)
{
    static const char* const kMethod = "DoImageSave";
    LogMessage("Starting save operation.", kMethod);
    bool result = true;
    if (!series.Get()) {
        result = false;
    } else if (!IsSeriesReadOnly(series->GetInfo())) {
        // A forced save, or one with the dialogs switched off, gives the user no chance to enter
        // dates, so missing ones are filled in here.
        if ((options & rqisoForce) || BypassSaveDialogs) {
            SetMissingImageDates(series);
            result = true;
        } else {
            bool changed = false;
            result = ExecuteSaveDialog(series, changed);
            // Dialog results are applied only if it was accepted and something was changed in it.
            if (result && changed)
                ApplySaveDialogResults(series);
        }
        if (result) {
            // Looked up after the dialog results have been applied, so the check sees the series
            // as it is going to be saved.
            CSafePtr<CStudy> study = GetSaveStudy(series);
            if (!study.Get()) {
                DoError(TRQDocumentError("Image cannot be saved because study was not found.", 2, kComponent,
                                         kMethod, "StudyGUID= " + series->GetInfoValue("study_guid"), false));
                result = false;
            } else {
                // Storing comes before the database write, so store marks set in the XML on the
                // way are saved along with it. The outcome is not looked at, and the save goes on
                // regardless.
                if (options & rqisoAutoStore) {
                    LogMessage("Starting autostore.", kMethod);
                    DoSeriesAutoStore(series);
                    LogMessage("Autostore finished.", kMethod);
                }
                UpdateSeriesThumbnail(series);
                LogMessage("Starting save process.", kMethod);
                // A series that has been saved before is updated, whether it is changed or not;
                // only an unsaved one is inserted, and only that path needs the study.
                if (GetSeriesSaveStatus(series->GetInfo()) != rqsvUnsaved) {
                    result = UpdateSeries(series);
                } else {
                    result = InsertSeries(series, study);
                    if (result) {
                        // The source has to be read before the next line replaces it with
                        // rqcsDatabase, because SeriesInserted reports where the image came from
                        // originally.
                        const TRQCaptureSource source = ::GetSeriesReceivedFrom(series->GetInfo());
                        SetSeriesReceivedFrom(series->GetInfo(), rqcsDatabase);
                        SeriesInserted(source, series);
                    }
                }
                LogMessage("Save process finished.", kMethod);
                LogMessage("Updating states.", kMethod);
                // All follow-up work depends on a successful write. After a failure the status is
                // unchanged, so AskSaveChanges still asks about the series on closing.
                if (result) {
                    StudyUpdated(RecordGuidText(study));
                    SetSeriesSaveStatus(series->GetInfo(), rqsvSaved);
                    // Sent after the status has been set, so a listener that reads it finds the
                    // series saved.
                    StateChanged(12);
                    if (GetSeriesModality(series->GetInfo()) == rqitIntra)
                        IntraoralSeriesSaved();
                    ReleaseSeries(series);
                }
                LogMessage("States updated.", kMethod);
            }
        }
    }
    LogMessage("Save operation finished.", kMethod);
    return result;
}

// Creates DICOM images and sends them, then records the result in the XML only; writing it to the
// database is left to a later save. Image and series may be null, and their marks are then left
// out.
bool TRQImageDocument::DoImageStore(bool defaultDestination, const CSafePtr<CImage>& image,
                                    const CSafePtr<CImageSeries>& series, const CSafePtr<CFMSeries>& fms,
                                    const CSafePtr<CStudy>& study)
{
    static const char* const kMethod = "DoImageStore";
    LogMessage("Creating DICOM image(s).", kMethod);
    const unsigned options = DicomStoreOption ? 0x20u : 0u;
    TRQDicomImages images;
    unsigned flags = 0;
    bool created = false;
    if (OnCreateDicomImages) {
        try {
            created = OnCreateDicomImages(this, GetPatient(), study, fms, series, image, options, images, flags);
        } catch (...) {
            // An exception while creating the images counts as an ordinary failure, so it is
            // logged below and does not reach the caller.
            created = false;
        }
    }
    if (!created) {
        LogMessage("DICOM image(s) could not be created.", kMethod);
        return false;
    }
    LogMessage("DICOM image(s) created.", kMethod);
    // Any of the three lowest flag bits marks the series as changed: flags 0x4 does, 0x8 does not.
    // An unsaved series keeps its status, because as changed it would be updated instead of
    // inserted. The mark is set before sending and stays even if that fails.
    if ((flags & 0x7u) != 0 && series.Get() && GetSeriesSaveStatus(series->GetInfo()) != rqsvUnsaved)
        SetSeriesSaveStatus(series->GetInfo(), rqsvChanged);
    LogMessage("Storing DICOM image(s).", kMethod);
    const std::string studyGuid = RecordGuidText(study);
    if (!StoreDicomImages(studyGuid, defaultDestination, images)) {
        LogMessage("Storing failed.", kMethod);
        return false;
    }
    LogMessage("Images stored successfully.", kMethod);
    LogMessage("Updating states.", kMethod);
    // Marked only after the images have been accepted, so a failed store leaves the earlier store
    // status in place.
    if (image.Get())
        ::SetStoreStatus(image->info, rqstStored);
    // The store mark is not in the database yet, so a saved series becomes changed. Changed and
    // unsaved ones already wait for a save and keep their status.
    if (series.Get() && GetSeriesSaveStatus(series->GetInfo()) == rqsvSaved)
        SetSeriesSaveStatus(series->GetInfo(), rqsvChanged);
    StudyUpdated(studyGuid);
    LogMessage("States updated.", kMethod);
    return true;
}

// The return value tells whether closing may go on, and save whether the caller has to save first;
// no saving is done here. Without a series there is nothing to ask, so closing goes on.
bool TRQImageDocument::AskSaveChanges(bool& save, const CSafePtr<CImageSeries>& series)
{
    save = false;
    if (!series.Get())
        return true;
    const CSafePtr<CXmlTreeNode>& xml = series->GetInfo();
    const TRQSaveStatus status = GetSeriesSaveStatus(xml);
    // A read-only series, one whose loss was accepted before and one with no pending changes are
    // closed without a question.
    if (IsSeriesReadOnly(xml) || IsSeriesClosingAccepted(xml) || status == rqsvSaved)
        return true;
    if (IsDatabaseConnected()) {
        const std::string text = status == rqsvChanged
                                     ? "Image has been changed. Do you want to save the changes?"
                                     : "Image has not been saved yet. Do you want to save it before closing?";
        const int answer = docmsg::Show(Translate(text), docmsg::Warning, docmsg::Yes | docmsg::No | docmsg::Cancel);
        if (answer == docmsg::ResultYes) {
            save = true;
            return true;
        }
        if (answer == docmsg::ResultNo) {
            // Remembered in the series XML, so another close query does not repeat the question.
            // The series is then released, since its changes are given up.
            SetSeriesClosingAccepted(xml, true);
            ReleaseSeries(series);
            return true;
        }
        // Cancel, or any answer other than Yes and No, keeps the window open.
        return false;
    }
    // A fresh capture that was never saved exists nowhere in the database, so with the connection
    // down the user is offered to keep it for a later restore.
    if (IsDirectDeviceSource(::GetSeriesReceivedFrom(xml)) && status == rqsvUnsaved) {
        const int answer = docmsg::Show(
            Translate("Image has been changed and it cannot be saved because connection to database is down. "
                      "Do you want to keep captured image in temporary location so that it can be restored later?"),
            docmsg::Warning, docmsg::Yes | docmsg::No | docmsg::Cancel);
        if (answer != docmsg::ResultYes && answer != docmsg::ResultNo)
            return false;
        SetSeriesClosingAccepted(xml, true);
        // Only No releases the series. On Yes the release is left out, as the capture is meant to
        // be kept; save stays false in both cases because there is no database to write to.
        if (answer == docmsg::ResultNo)
            ReleaseSeries(series);
        return true;
    }
    // For all other series the only choice is between closing without saving and staying. Any
    // answer but Yes keeps the window open with the changes in it.
    const int answer = docmsg::Show(
        Translate("Image has been changed and it cannot be saved because connection to database is down. "
                  "Do you want to close image without saving?"),
        docmsg::Warning, docmsg::Yes | docmsg::No);
    if (answer == docmsg::ResultYes) {
        SetSeriesClosingAccepted(xml, true);
        return true;
    }
    return false;
}
