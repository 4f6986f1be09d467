// The reconstruction window's slice navigator and 3D measurements: which
// navigator image it uses, the two calculators fed from it, and the
// measurements read from and written into the series XMLs.
#include "tomo/RQRecoSeriesDocument.h"

#include <exception>
#include <string>

#include "image/Guid.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/ImageInfo.h"
#include "metadata/SeriesInfo.h"
#include "metadata/TempData.h"
#include "metadata/VTImageInfo.h"

namespace {

// The reconstruction program's volume size from the series XML; 60 when
// missing.
double VolumeSizeOf(const tXmlTreeNodePtr& seriesXml)
{
    // No XML, no size in it and a size of zero or less all end at the 60. A stored 80 comes back
    // as 80.0, a stored 0 as 60.0.
    int size = 0;
    return seriesXml.Get() && GetVTRecoVolumeSizeX(seriesXml, size) && size > 0 ? size : 60.0;
}

// The copy is made by writing the XML out as text and parsing it again, so whoever gets it can
// change it without touching the series. A null input gives an empty node and not a null pointer.
tXmlTreeNodePtr CopyOf(const tXmlTreeNodePtr& xml)
{
    tXmlTreeNodePtr copy(new CXmlTreeNode());
    if (xml.Get()) {
        copy->ParseXml(xml->GetXml());
    }
    return copy;
}

}  // namespace

bool TRQRecoSeriesDocument::UpdatePanoramaGuid()
{
    const std::string before = PanoramaGuid;
    // Cleared first, so a document that is not loaded, a missing VT study and a missing
    // association all end as empty. Losing a panorama therefore counts as a change just as getting
    // another one does.
    PanoramaGuid.clear();
    if (Loaded) {
        const std::string vtStudy = GetVTStudyGuid();
        std::string panorama;
        if (!vtStudy.empty() && GetAssociatedPanorama(vtStudy, panorama)) {
            PanoramaGuid = panorama;
        }
    }
    return PanoramaGuid != before;
}

void TRQRecoSeriesDocument::UpdateSliceScout()
{
    // The GUID is refreshed on every call because it stands first in the condition. Only an
    // unchanged panorama together with an image already held ends here; without an image the
    // search runs again each time.
    if (!UpdatePanoramaGuid() && ScoutImage.Get()) {
        return;
    }
    CSafePtr<CImage> scout;
    const int area = GetVTImageArea();
    const std::string vtStudy = GetVTStudyGuid();
    // With area 0 or no source the image stays empty, and the code after this block still replaces
    // the previous one with it.
    if (area != 0 && SourceSeries.Get()) {
        TZQMScoutFacts facts;
        facts.Area = area;
        facts.AlwaysCalculate = AlwaysCalculateOnRecoOpen;
        facts.PanoramaGuid = PanoramaGuid;
        GetSliceScoutImageGuids(SourceSeries->GetInfo(), facts.StoredScoutGuid, facts.StoredSourceGuid);
        CSafePtr<CImage> stored;
        if (!facts.StoredScoutGuid.empty()) {
            try {
                // A GUID text or an image that throws here counts as not found, so the choice
                // below is made without it and the window still opens.
                stored = SourceSeries->GetTempImage(CGuid(facts.StoredScoutGuid));
            } catch (const std::exception&) {
                stored = CSafePtr<CImage>();
            }
        }
        facts.StoredImageFound = stored.Get() != nullptr;
        switch (ZQMChooseSliceScout(facts)) {
        case TZQMScoutChoice::UseStored:
            scout = stored;
            break;
        case TZQMScoutChoice::Generate: {
            CSafePtr<CImage> first = SourceSeries->GetImageCount() > 0 ? SourceSeries->GetImage(0) : CSafePtr<CImage>();
            CSafePtr<CImage> made;
            // The callback works on copies of the XMLs. Its answer counts only when it is true and
            // an image came with it; otherwise the navigator stays without an image.
            if (OnGenerateSliceScoutImage &&
                OnGenerateSliceScoutImage(vtStudy, area, made, CopyOf(SourceSeries->GetInfo()),
                                          CopyOf(first.Get() ? first->info : tXmlTreeNodePtr())) &&
                made.Get()) {
                scout = made;
                const bool fromDatabase = ::GetSeriesReceivedFrom(SourceSeries->GetInfo()) == rqcsDatabase;
                const std::string guid = GetImageGuid(made);
                // A read-only series from the database is left unchanged: the new image is then
                // used by this window only, through the variable set above.
                if (!(fromDatabase && IsReadOnly()) && !guid.empty()) {
                    SourceSeries->SetTempImage(made, CGuid(guid));
                    // Both series XMLs get the two GUIDs, since either XML can later replace the
                    // other and would otherwise bring back the old ones. When the source is shown
                    // as it is, both entries are the same series and the loop stops after the
                    // first.
                    for (const CSafePtr<CImageSeries>& series : {SourceSeries, ViewSeries}) {
                        if (series.Get() && series->GetInfo().Get()) {
                            SetSliceScoutImageGuids(series->GetInfo(), guid, PanoramaGuid);
                        }
                        if (ViewSeries.Get() == SourceSeries.Get()) {
                            break;
                        }
                    }
                    if (fromDatabase) {
                        SaveImages(rqisoForce);
                    }
                }
            }
            break;
        }
        case TZQMScoutChoice::None:
            break;
        }
    }
    ScoutImage = scout;
    // Slice count, image and planes belong together, so they are set between the lock and the
    // unlock. Another input for the calculator belongs inside this pair too.
    ScoutCalculator.SetUpdatesLocked(true);
    ScoutCalculator.SetSliceCount(GetImageCount());
    ScoutCalculator.SetScoutImage(scout);
    ScoutCalculator.SetSlicePlanes(GetSliceGeometryInfo());
    ScoutCalculator.SetUpdatesLocked(false);
    // An initialized calculator is also reset when the image is gone, so no measurements of the
    // earlier image stay behind. This has to follow the block above, because the initialization
    // reads the new image and the ray grid of the navigator's calculator.
    if (Measurements.IsInitialized() || scout.Get()) {
        Measurements.Clear();
        InitMeasurementCalculator();
        UpdateMeasurementSlices();
        if (Viewer) {
            Viewer->Refresh();
        }
        StateChanged(34);
        StateChanged(25);
        StateChanged(35);
    }
    StateChanged(30);
}

// Expects the navigator image and its calculator to be up to date, and the old measurements to be
// cleared by the caller: when nothing is loaded, the list in the calculator is not replaced.
void TRQRecoSeriesDocument::InitMeasurementCalculator()
{
    Measurements.SetSliceCount(GetImageCount());
    Measurements.SetVolumeSize(VolumeSizeOf(ViewSeries.Get() ? ViewSeries->GetInfo() : tXmlTreeNodePtr()));
    const TZQMSliceScoutInfo info = ScoutCalculator.GetScoutInfo();
    Measurements.SetRayGrid(info.RayGrid);
    Measurements.SetSlicePlanes(GetSliceGeometryInfo());
    Measurements.Initialize();
    TZQM3DMeasurementVector list;
    // The GUID of the current image is handed to the store, which is how measurements made on
    // another navigator image are kept out.
    if (ScoutImage.Get() && SourceSeries.Get() &&
        Store.Load(SourceSeries->GetInfo(), GetImageGuid(ScoutImage), list)) {
        Measurements.SetMeasurements(list);
    }
    StateChanged(44);
}

bool TRQRecoSeriesDocument::IsSliceUsedByMeasurement(int slice)
{
    for (const TZQM3DMeasurement& m : Measurements.GetMeasurements()) {
        if (m.SliceStartPos.SliceIndex == slice || m.SliceEndPos.SliceIndex == slice) {
            return true;
        }
    }
    return false;
}

// Start comes before end, in the order of the measurements, and repeats are kept: measurements
// from slice 3 to 7 and from 5 to 5 give 3, 7, 5, 5.
std::vector<int> TRQRecoSeriesDocument::GetMeasurementSlices()
{
    std::vector<int> slices;
    for (const TZQM3DMeasurement& m : Measurements.GetMeasurements()) {
        slices.push_back(m.SliceStartPos.SliceIndex);
        slices.push_back(m.SliceEndPos.SliceIndex);
    }
    return slices;
}

TFloatArrayInfo TRQRecoSeriesDocument::GetSliceGeometryInfo() const
{
    return Slices.Viewer ? Slices.Viewer->GetSliceGeometryInfo() : TFloatArrayInfo();
}

void TRQRecoSeriesDocument::SliceGeometryChanged()
{
    StateChanged(34);
    // Read once and given to both calculators, so the navigator and the measurements work on the
    // same planes.
    const TFloatArrayInfo planes = GetSliceGeometryInfo();
    ScoutCalculator.SetSlicePlanes(planes);
    Measurements.SetSlicePlanes(planes);
    StateChanged(44);
}

void TRQRecoSeriesDocument::UpdateMeasurementSlices()
{
    if (Slices.Viewer) {
        Slices.Viewer->SetMeasurementSlices(GetMeasurementSlices());
    }
}

bool TRQRecoSeriesDocument::Add3DMeasurement(const std::string& guid, TPoint start, TPoint end)
{
    Measurements.AddMeasurement(guid, start, end);
    Store.MarkEdited();
    StateChanged(44);
    return true;
}

bool TRQRecoSeriesDocument::Move3DMeasurement(const std::string& guid, TPoint start, TPoint end)
{
    // A refused move leaves the edited mark, the viewer and the state alone, so it does not count
    // as a change to save.
    if (!Measurements.SetNavigatorPoints(guid, start, end)) {
        return false;
    }
    Store.MarkEdited();
    // the measurement view shows the moved measurement
    if (Viewer) {
        Viewer->Refresh();
    }
    StateChanged(44);
    return true;
}

bool TRQRecoSeriesDocument::Move3DMeasurementText(const std::string& guid, const TZQMRectPosMarker& position)
{
    if (!Measurements.SetLengthPos(guid, position)) {
        return false;
    }
    Store.MarkEdited();
    StateChanged(44);
    return true;
}

bool TRQRecoSeriesDocument::ChangeActive3DMeasurement(const std::string& guid)
{
    if (Slices.GetAngleAdjustMode()) {
        return false;
    }
    Measurements.SetActive(guid);
    // The selection is read back instead of assumed, so a name the calculator did not take answers
    // false. The texts are compared exactly, letter case included.
    return Measurements.GetActiveGuid() == guid;
}

bool TRQRecoSeriesDocument::UpdateImageXml()
{
    // The answer is the viewer's alone. Without a viewer it is false, though the measurements are
    // still handed to the store below.
    bool result = Viewer ? Viewer->UpdateImageXml() : false;
    if (SourceSeries.Get()) {
        const std::string navigator = ScoutImage.Get() ? GetImageGuid(ScoutImage) : std::string();
        Store.Write(SourceSeries->GetInfo(), ViewSeries.Get() ? ViewSeries->GetInfo() : tXmlTreeNodePtr(),
                    Measurements.GetMeasurements(), navigator);
    }
    return result;
}

void TRQRecoSeriesDocument::MeasurementSelectionChanged()
{
    if (!Measurements.GetActiveGuid().empty()) {
        // The mode is remembered only on entering the measurement view. From mode 1, selecting a
        // measurement stores 1 and shows 3; selecting another keeps the 1, and deselecting returns
        // to it. Storing it again in mode 3 would make the view return to itself.
        if (ViewMode != 3) {
            PreviousViewMode = ViewMode;
            SetViewMode(3);
        }
    } else if (ViewMode == 3) {
        SetViewMode(PreviousViewMode);
    }
    StateChanged(44);
    UpdateMeasurementSlices();
    if (Viewer) {
        Viewer->Refresh();
    }
    for (const int code : {34, 25, 35, 21}) {
        StateChanged(code);
    }
    UpdateEnabledActions();
}

std::uint32_t TRQRecoSeriesDocument::GetDrawingColor()
{
    if (ViewMode == 3) {
        return static_cast<std::uint32_t>(Measurements.GetColor());
    }
    return TRQCustomZQMDocument::GetDrawingColor();
}

void TRQRecoSeriesDocument::SetDrawingColor(std::uint32_t color)
{
    // Graphics and calculator both take the colour in every mode, but only in the measurement view
    // does this count as an edit of the measurements.
    TRQCustomZQMDocument::SetDrawingColor(color);
    Measurements.SetColor(static_cast<TZQMColor>(color));
    if (ViewMode == 3) {
        Store.MarkEdited();
        StateChanged(44);
    }
}

void TRQRecoSeriesDocument::DeleteSelectedGraphic()
{
    if (ViewMode != 3) {
        TRQCustomZQMDocument::DeleteSelectedGraphic();
        return;
    }
    Measurements.DeleteActive();
    Store.MarkEdited();
    StateChanged(44);
}
