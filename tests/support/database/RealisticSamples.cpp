// The folder of device-sized sample pictures (see WriteRealisticSampleFolder).

#include "support/database/RealisticImages.h"
#include "support/database/SampleData.h"

namespace dbsample {

namespace {

// Sizes of the devices' pictures.
constexpr unsigned kPanWidth = 2900, kPanHeight = 1400;         // 12-bit panorama
constexpr unsigned kIntraWidth = 1600, kIntraHeight = 1200;     // 12-bit intraoral sensor
constexpr unsigned kCephWidth = 2400, kCephHeight = 1900;       // 12-bit lateral cephalometric
constexpr unsigned kPhotoWidth = 2048, kPhotoHeight = 1536;     // RGB camera

int CountFiles(const std::vector<ExportSeries>& series)
{
    int files = 0;
    for (const ExportSeries& s : series) {
        files += static_cast<int>(s.Images.size());
    }
    return files;
}

}  // namespace

SampleFolderSummary WriteRealisticSampleFolder(const std::string& folder)
{
    CExportFolderWriter writer(folder);
    SampleFolderSummary summary;
    const std::string date = "2024-05-02";

    // A check-up: panorama, four intraorals, a cephalometric picture and a photograph.
    {
        CSafePtr<CPatient> patient = MakePatient("Elena", "Marchetti", "P-3001", "1972-03-14", "female");
        CSafePtr<CStudy> study = MakeStudy(patient, date, "Check-up");
        std::vector<ExportSeries> series;
        series.push_back(MakeExportSeries(rqitPanorama, {MakeRealisticPanorama(kPanWidth, kPanHeight, 11)}, date));
        const struct {
            int region;
            bool bitewing;
        } intraorals[] = {{3, false}, {9, false}, {8, true}, {3, true}};
        unsigned seed = 20;
        for (const auto& intraoral : intraorals) {
            series.push_back(MakeExportSeries(
                rqitIntra,
                {MakeRealisticIntraoral(kIntraWidth, kIntraHeight, seed++, intraoral.region, intraoral.bitewing)},
                date));
        }
        series.push_back(
            MakeExportSeries(rqitCephalo, {MakeRealisticCephalometric(kCephWidth, kCephHeight, 31)}, date));
        ExportSeries photo = MakeExportSeries(rqitPhoto, {MakeRealisticPhoto(kPhotoWidth, kPhotoHeight, 41)}, date);
        photo.Extension = ".jpg";
        series.push_back(photo);
        writer.WritePatientExport("Marchetti_export", series, {}, patient, study);
        summary.Files += CountFiles(series);
        ++summary.NamedPatients;
    }

    // A full-mouth series of ten periapicals, and a panorama, exported as
    // the program exports a patient: its pictures, the series' thumbnails
    // and the full-mouth series' thumbnail file.
    {
        CSafePtr<CPatient> patient = MakePatient("Tomas", "Novak", "P-3002", "1958-09-02", "male");
        CSafePtr<CStudy> study = MakeStudy(patient, date, "Full-mouth status");
        std::vector<ExportSeries> series;
        ExportFms fms;
        fms.Guid = CGuid(0).GetString();
        fms.Layout = TwoRowIntraoralLayout(5);
        for (int region = 0; region < 10; ++region) {
            series.push_back(MakeExportSeries(
                rqitIntra,
                {MakeRealisticIntraoral(kIntraWidth, kIntraHeight, 50 + static_cast<unsigned>(region), region, false)},
                date));
            fms.SlotSeries.push_back(region);
        }
        series.push_back(MakeExportSeries(rqitPanorama, {MakeRealisticPanorama(kPanWidth, kPanHeight, 12)}, date));
        WritePatientWithExporter(folder, patient, study, series, {fms});
        summary.Files += CountFiles(series);
        ++summary.NamedPatients;
    }

    // A multilayer panorama: five layers of one exposure, focused at
    // different depths, and an intraoral.
    {
        CSafePtr<CPatient> patient = MakePatient("Sara", "Okafor", "P-3003", "1989-12-21", "female");
        CSafePtr<CStudy> study = MakeStudy(patient, date, "Multilayer panorama");
        // Each layer is a series of its own; the group ties them together, as
        // the capture of a multilayer panorama exports them.
        std::vector<ExportSeries> series;
        const std::string group = CGuid(0).GetString();
        const double focuses[] = {0.9, 0.45, 0.0, 0.45, 0.9};
        // Each layer lies 3 mm from the next, the middle one on the centre layer.
        const char* const distances[] = {"-6", "-3", "0", "3", "6"};
        for (int layer = 0; layer < 5; ++layer) {
            ExportSeries stack =
                MakeExportSeries(rqitPanorama, {MakeRealisticPanorama(kPanWidth, kPanHeight, 13, focuses[layer])}, date);
            stack.ImageGroupGuid = group;
            stack.GroupIndex = layer;
            stack.GroupCount = 5;
            stack.CenterLayerDistance = distances[layer];
            series.push_back(stack);
        }
        series.push_back(
            MakeExportSeries(rqitIntra, {MakeRealisticIntraoral(kIntraWidth, kIntraHeight, 70, 6, false)}, date));
        writer.WritePatientExport("Okafor_export", series, {}, patient, study);
        summary.Files += CountFiles(series);
        ++summary.NamedPatients;
    }
    return summary;
}

}  // namespace dbsample
