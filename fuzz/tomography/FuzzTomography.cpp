// libFuzzer harness of the tomography records read from stored XML: the
// tomography values of an image and of a series (calibration states, slice
// angles and points, fiducial errors and markers), the ray geometry of a
// slice navigator image with the slice lookups made from it, the
// reconstruction program records and their parameter rows, and the study
// manager's column set.
#include <cmath>
#include <string>
#include <vector>

#include "database/VTRecoProgram.h"
#include "image/Image.h"
#include "metadata/VTImageInfo.h"
#include "options/ImageInfoFrameModels.h"
#include "patients/StudyColumns.h"
#include "volume/FiducialFinderMarkers.h"
#include "volume/SliceScoutData.h"

#include "d32/LoaderFuzz.h"

namespace {

// FuzzSlicePlanes sizes its buffer from this count, and ReadNavigator gives the same count to the
// calculator and to CalculateSliceLocation, so the planes and the count stay in step: 6 slices
// take 54 floats.
constexpr int kFuzzSlices = 6;

// Parallel slices across the volume: nine floats (three corners) each.
TFloatArrayInfo FuzzSlicePlanes()
{
    TFloatArrayInfo planes;
    planes.Count = kFuzzSlices * 9;
    planes.Data = TFloatPtr(new float[static_cast<std::size_t>(planes.Count)]);
    for (int s = 0; s < kFuzzSlices; ++s) {
        const float z = static_cast<float>(s) * 10.0f;
        // The third corner lies one unit higher in z than the other two, which tilts the planes
        // slightly while they stay parallel to each other. Slice 2 gets (0, 0, 20), (256, 0, 20)
        // and (0, 256, 21), stored from float 18 on.
        const float corners[9] = {0, 0, z, 256, 0, z, 0, 256, z + 1};
        for (int k = 0; k < 9; ++k) planes.Data.Get()[s * 9 + k] = corners[k];
    }
    return planes;
}

void MakeSeeds(const std::string& folder)
{
    // A navigator image's XML with its rays.
    std::vector<float> rays(static_cast<std::size_t>(kScoutGridSize) * kScoutGridSize * 6);
    // i counts floats and i / 6 counts rays, row by row. Ray kScoutGridSize + 2 is column 2 of row
    // 1, so its x is 2 / kScoutGridSize and its y is 1 / kScoutGridSize; both stay below 1.
    for (std::size_t i = 0; i < rays.size(); i += 6) {
        const float x = static_cast<float>((i / 6) % kScoutGridSize) / kScoutGridSize;
        const float y = static_cast<float>((i / 6) / kScoutGridSize) / kScoutGridSize;
        const float ray[6] = {x, y, 0.0f, x, y, 1.0f};
        for (int k = 0; k < 6; ++k) rays[i + static_cast<std::size_t>(k)] = ray[k];
    }
    std::string geometry;
    // The length is given in rays, not floats: the buffer's size is divided by the six floats of a
    // ray.
    EncodeGeometryData(rays.data(), rays.size() / 6, geometry);
    loaderfuzz::WriteSeed(folder, "navigator.xml", "<image><geometry_data>" + geometry + "</geometry_data></image>");

    // Image and series XML as the program writes them.
    tXmlTreeNodePtr image(new CXmlTreeNode("image"));
    SetVTImageArea(image, static_cast<TVTImageArea>(3));
    SetRecoSliceAngle(image, -12.5);
    SetRecoSliceAngleLocked(image, 1);
    // One marker has a fractional coordinate, the other a negative and a very large one, so the
    // corpus starts with differing number forms.
    WriteFiducialMarkers(image, {CGPoint(10, 20.5), CGPoint(-3, 1e6)});
    loaderfuzz::WriteSeed(folder, "image.xml", image->GetXml());
    tXmlTreeNodePtr series(new CXmlTreeNode("series"));
    SetVTStudyGuid(series, "{6F1C2E0A-0000-4000-8000-000000000001}");
    SetSliceScoutImageGuids(series, "{6F1C2E0A-0000-4000-8000-000000000002}", "{6F1C2E0A-0000-4000-8000-000000000003}");
    loaderfuzz::WriteSeed(folder, "series.xml", series->GetXml());

    CVTRecoProgram program;
    program.SetName("Standard");
    program.SetSettings("<Settings><Iterations level=\"high\">12</Iterations><VoxelSize>0.2</VoxelSize></Settings>");
    loaderfuzz::WriteSeed(folder, "reco_program.xml", program.GetXmlNode()->GetXml());

    TRQStudyManagerColumnList columns;
    // The sctStdTag columns carry a DICOM group and element, the others leave them out. The last
    // one has the odd group 0x0029, which DICOM keeps for private elements.
    columns.Append(sctStdTag, "Patient name", true, 120, 0x0010, 0x0010);
    columns.Append(sctStatus, "Status", true, 40);
    columns.Append(sctWorklistItems, "Items", false, 30);
    columns.Append(sctStdTag, "Private", true, 60, 0x0029, 0x1010);
    columns.SortColumn = 1;
    columns.SortAscending = false;
    loaderfuzz::WriteSeed(folder, "studymanager_columns.xml", columns.GetXml());
}

// The values read are dropped; what counts is that the getters get through whatever the document
// holds. The node need not be an image, since the harness passes in any document that parses.
void ReadImageXml(const tXmlTreeNodePtr& image)
{
    (void)GetVTImageArea(image);
    (void)GetVTImageJaw(image);
    int number = 0, count = 0;
    (void)GetImageNumberInSeries(image, number, count);
    double value = 0, low = 0, high = 0;
    (void)GetImageProjectionPosition(image, value);
    (void)GetImageProjectionSpan(image, value);
    (void)GetRecoSliceAngle(image, value);
    TVTAngleLockType locked{};
    (void)GetRecoSliceAngleLocked(image, locked);
    (void)GetRecoSliceAngleSuggestion(image, value);
    (void)GetRecoSliceAngleLimits(image, low, high);
    bool inRange = false;
    (void)GetSliceInAcceptableRange(image, inRange);
    TZQMSlicePosition point{};
    (void)GetRecoSlicePoint(image, "reco_slice_position", point);
    (void)GetRecoSlicePositionSuggestion(image, point);
    (void)GetFiducialError(image, value);
    (void)GetFiducialErrorThreshold(image, value);
    const std::vector<CGPoint> markers = ReadFiducialMarkers(image);
    // front() needs at least one marker. The search is made at the first marker's own position, so
    // it starts from a point that is in the list.
    if (!markers.empty()) (void)FindFiducialMarker(markers, markers.front(), 2.0);
}

void ReadSeriesXml(const tXmlTreeNodePtr& series)
{
    (void)GetVTStudyGuid(series);
    (void)GetRecoTaskGuid(series);
    (void)GetVTRecoProgramName(series);
    int size = 0;
    (void)GetVTRecoVolumeSizeX(series, size);
    TZQMSlicePosition position{};
    (void)GetTaskSlicePositionSuggestion(series, position);
    TVTLUTSuggestion suggestion{};
    (void)GetLUTSuggestion(series, suggestion);
    bool calibration = false, original = false;
    (void)GetCalibrationFileStates(series, calibration, original);
    std::string scout, source, date, time;
    (void)GetSliceScoutImageGuids(series, scout, source);
    (void)GetProjSeriesCaptureTexts(series, date, time);
    TDateTime when{};
    (void)GetProjSeriesCaptureDateTime(series, when);
}

// The parsed input becomes the info of a blank image, so the rays come from the fuzzed XML while
// the planes and the slice count stay fixed.
void ReadNavigator(const tXmlTreeNodePtr& xml)
{
    CSafePtr<CImage> image(new CImage(kScoutGridSize, kScoutGridSize, 8, 1, 1));
    image->info = xml;
    // Built on the first call and kept for the later inputs, which saves an allocation per input;
    // nothing here may write to these floats.
    static const TFloatArrayInfo planes = FuzzSlicePlanes();
    TZQMSliceScoutCalculator calculator;
    // Errors are expected for most random documents, so the handler swallows them.
    calculator.OnError = [](void*, TRQError&) {};
    calculator.SetSliceCount(kFuzzSlices);
    calculator.SetSlicePlanes(planes);
    calculator.SetScoutImage(image);
    if (!calculator.Recalculate()) return;
    const TZQMSliceScoutInfo info = calculator.GetScoutInfo();
    // The grid goes on as a raw pointer below, so a result without one ends the reading here.
    if (!info.RayGrid.Get()) return;
    int results[9];
    // Besides points with coordinates from 0 to 255, the lookup is asked for a negative x and for
    // an x of 256, to try its range checks.
    for (const auto& [x, y] : {std::pair<int, int>{0, 0}, {255, 255}, {128, 17}, {-1, 3}, {256, 0}})
        (void)CalculateSliceLocation(kFuzzSlices, planes.Data.Get(), info.RayGrid.Get(), x, y, results);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    loaderfuzz::SeedMode(argc, argv, MakeSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The input has no closing zero byte, so the length is passed along; zero bytes inside the
    // data stay part of the text.
    const std::string text(reinterpret_cast<const char*>(data), size);
    tXmlTreeNodePtr xml(new CXmlTreeNode());
    // One tree goes through the three readers in turn, whatever its root is called, so a single
    // input can reach image, series and navigator values together.
    if (xml->ParseXml(text)) {
        ReadImageXml(xml);
        ReadSeriesXml(xml);
        ReadNavigator(xml);
    }

    // The text is tried as a whole program record first. After that, loaded or not, the same
    // object takes it as bare settings, and the parameter reader gets it directly.
    CVTRecoProgram program;
    if (program.LoadFromXml(text, true)) {
        (void)program.GetName();
        (void)program.GetSettings();
        (void)RecoProgramParameters(program.GetXmlNode()->GetXml());
    }
    (void)program.SetSettings(text);
    (void)RecoProgramParameters(text);

    TRQStudyManagerColumnList columns;
    columns.SetXml(text);
    for (int i = 0; i < columns.GetCount(); ++i) {
        TDicomVR vr{};
        (void)columns.GetColumn(i)->GetTagVR(vr);
    }
    for (int n = 0; n < columns.GetVisibleCount(); ++n) (void)columns.GetVisibleColumn(n);
    (void)columns.GetSortedColumn();
    // Moving needs two columns; with four, the last one, index 3, goes to the front. The move
    // comes before the copy below, so the text read back is that of the changed order.
    if (columns.GetCount() > 1) (void)columns.MoveColumn(columns.GetCount() - 1, 0);
    TRQStudyManagerColumnList copy;
    copy.SetXml(columns.GetXml());
    return 0;
}
