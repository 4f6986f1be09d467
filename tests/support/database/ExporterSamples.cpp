// A patient of a sample folder written by the program's full-patient exporter
// (see WritePatientWithExporter).

#include "support/database/SampleData.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "database/FMSeries.h"
#include "database/RecordXml.h"
#include "exchange/FullPatientExporter.h"
#include "formats/FormatCommon.h"
#include "image/Guid.h"
#include "image/ImageResample.h"
#include "metadata/ImageGeometry.h"
#include "metadata/ImageInfo.h"
#include "metadata/SeriesInfo.h"

namespace dbsample {

// Turns the sample's series and full mouth series into the exporter's own inputs, runs its passes
// on them, and hands the resulting file names back through `series`. The caller's objects are
// changed on the way: each series gets the study's guid and its images, each image a new info
// node, so a second call with the same entries would add the images again.
void WritePatientWithExporter(const std::string& folder, const CSafePtr<CPatient>& patient,
                              const CSafePtr<CStudy>& study, std::vector<ExportSeries>& series,
                              const std::vector<ExportFms>& fmsList)
{
    // The exporter writes each picture in the format of its extension.
    RegisterAllImageFormats();
    const std::string studyGuid = study->GetGuid().GetString();
    std::list<CSafePtr<CImageSeries>> seriesList;
    for (ExportSeries& s : series) {
        // This same guid text goes into the full mouth series below and is what OnGetStudy
        // compares with, which ties them all to the one study.
        s.Series->GetInfo()->SetAttributeChildValue("study_guid", studyGuid);
        std::string date, time, type;
        GetSeriesDateTime(s.Series->GetInfo(), date, time, type);
        for (const CSafePtr<CImage>& image : s.Images) {
            tXmlTreeNodePtr xml(new CXmlTreeNode("image"));
            SetImageModality(xml, s.Modality);
            SetImageDateTime(xml, date, time, "");
            EnsureImageGuid(xml);
            image->SetInfo(xml);
            s.Series->AddImage(image);
        }
        seriesList.push_back(s.Series);
    }
    std::list<CSafePtr<CFMSeries>> fmsRecords;
    for (const ExportFms& fms : fmsList) {
        // An entry without a guid leaves the record to the default constructor.
        CSafePtr<CFMSeries> record(fms.Guid.empty() ? new CFMSeries() : new CFMSeries(CGuid(fms.Guid)));
        CXmlTreeNode& node = *record->GetXmlNode();
        WriteValueChild(node, "date", fms.Date);
        WriteValueChild(node, "time", fms.Time);
        WriteValueChild(node, "study_guid", studyGuid);
        tXmlTreeNodePtr templ = node.GetChildAt(node.AppendChild("full_mouth_series_template"));
        WriteValueChild(*templ, "slot_count", std::to_string(fms.SlotSeries.size()));
        for (std::size_t k = 0; k < fms.SlotSeries.size(); ++k) {
            // A slot holds an index into `series`, which must be below its size; a negative one
            // means no series. Slots {2, -1} give slot_count 2, the guid of series[2], then an
            // empty text.
            const int s = fms.SlotSeries[k];
            WriteFmsSlot(*templ, fms, k,
                         s >= 0 ? series[static_cast<std::size_t>(s)].Series->GetGuid().GetString() : std::string());
        }
        record->SetTemplateImage(RenderTemplatePicture(fms, series));
        fmsRecords.push_back(record);
    }

    TRQFullPatientExporterThread exporter;
    exporter.FExportPath = folder;
    exporter.FPatient = patient;
    exporter.FSeriesList = seriesList;
    exporter.FFmsList = fmsRecords;
    // The lambda refers to this function's locals, so it may run only before the function returns.
    // For another guid `found` stays as it was.
    exporter.OnGetStudy = [&](TRQFullPatientExporterThread*, const std::string& guid, CSafePtr<CStudy>& found) {
        if (guid == studyGuid) {
            found = study;
        }
    };
    // The passes run on this thread (their synchronised calls run at once).
    exporter.PrepareSeries();
    exporter.PrepareFullMouthSeries();
    if (!exporter.ExportSeries() || !exporter.GetFailedFiles().empty()) {
        throw std::runtime_error("the full-patient export of the sample patient failed");
    }
    // Matched by position up to the shorter list: with three series and two infos, series[2] keeps
    // its FileNames.
    for (std::size_t s = 0; s < series.size() && s < exporter.GetSeriesInfos().size(); ++s) {
        series[s].FileNames = exporter.GetSeriesInfos()[s].FileNames;
    }
}

}  // namespace dbsample
