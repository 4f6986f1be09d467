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

namespace {

// The size of the picture a full-mouth series window renders of itself.
constexpr unsigned kTemplateWidth = 320;
constexpr unsigned kTemplateHeight = 200;

// The series' picture as its window shows it: white, and every slot's first
// picture fitted into the slot's place (the slots' bounding box fitted into
// the picture with a margin, keeping the layout's proportions).
CSafePtr<CImage> RenderTemplatePicture(const ExportFms& fms, const std::vector<ExportSeries>& series)
{
    CSafePtr<CImage> picture(new CImage(kTemplateWidth, kTemplateHeight, 8, 0, 1, CImage::TypeColour));
    picture->orientation = 7;
    unsigned char* out = picture->GetFrameBuffer(0);
    std::memset(out, 255, picture->frameSize);
    if (fms.Layout.empty()) {
        return picture;
    }
    double left = fms.Layout.front().Left, top = fms.Layout.front().Top;
    double right = left + fms.Layout.front().Width, bottom = top + fms.Layout.front().Height;
    for (const ExportFmsSlot& slot : fms.Layout) {
        left = std::min(left, slot.Left);
        top = std::min(top, slot.Top);
        right = std::max(right, slot.Left + slot.Width);
        bottom = std::max(bottom, slot.Top + slot.Height);
    }
    constexpr double kMargin = 6;
    const double scale = std::min((kTemplateWidth - 2 * kMargin) / (right - left),
                                  (kTemplateHeight - 2 * kMargin) / (bottom - top));
    const double originX = (kTemplateWidth - (right - left) * scale) / 2 - left * scale;
    const double originY = (kTemplateHeight - (bottom - top) * scale) / 2 - top * scale;
    for (std::size_t k = 0; k < fms.Layout.size() && k < fms.SlotSeries.size(); ++k) {
        const int s = fms.SlotSeries[k];
        if (s < 0 || static_cast<std::size_t>(s) >= series.size() || series[static_cast<std::size_t>(s)].Images.empty()) {
            continue;
        }
        const ExportFmsSlot& slot = fms.Layout[k];
        const int x0 = static_cast<int>(originX + slot.Left * scale);
        const int y0 = static_cast<int>(originY + slot.Top * scale);
        const unsigned w = static_cast<unsigned>(slot.Width * scale);
        const unsigned h = static_cast<unsigned>(slot.Height * scale);
        if (w == 0 || h == 0) {
            continue;
        }
        CSafePtr<CImage> source = series[static_cast<std::size_t>(s)].Images.front();
        CImage fitted(w, h, 8, 0, 1, source->type == CImage::TypeColour ? CImage::TypeColour : CImage::TypeGrey);
        ResampleImageToFit(source.Get(), nullptr, &fitted);
        const unsigned char* in = fitted.GetFrameBuffer(0);
        for (unsigned y = 0; y < h; ++y) {
            for (unsigned x = 0; x < w; ++x) {
                const int px = x0 + static_cast<int>(x);
                const int py = y0 + static_cast<int>(y);
                if (px < 0 || py < 0 || px >= static_cast<int>(kTemplateWidth) || py >= static_cast<int>(kTemplateHeight)) {
                    continue;
                }
                unsigned char* target = out + (static_cast<std::size_t>(py) * kTemplateWidth + px) * 3;
                const unsigned char* from = in + (static_cast<std::size_t>(y) * w + x) * fitted.bytesPerPixel;
                for (int c = 0; c < 3; ++c) {
                    target[c] = fitted.bytesPerPixel == 3 ? from[c] : from[0];
                }
            }
        }
    }
    return picture;
}

}  // namespace

void WritePatientWithExporter(const std::string& folder, const CSafePtr<CPatient>& patient,
                              const CSafePtr<CStudy>& study, std::vector<ExportSeries>& series,
                              const std::vector<ExportFms>& fmsList)
{
    // The exporter writes each picture in the format of its extension.
    RegisterAllImageFormats();
    const std::string studyGuid = study->GetGuid().GetString();
    std::list<CSafePtr<CImageSeries>> seriesList;
    for (ExportSeries& s : series) {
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
        CSafePtr<CFMSeries> record(fms.Guid.empty() ? new CFMSeries() : new CFMSeries(CGuid(fms.Guid)));
        CXmlTreeNode& node = *record->GetXmlNode();
        WriteValueChild(node, "date", fms.Date);
        WriteValueChild(node, "time", fms.Time);
        WriteValueChild(node, "study_guid", studyGuid);
        tXmlTreeNodePtr templ = node.GetChildAt(node.AppendChild("full_mouth_series_template"));
        WriteValueChild(*templ, "slot_count", std::to_string(fms.SlotSeries.size()));
        for (std::size_t k = 0; k < fms.SlotSeries.size(); ++k) {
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
    for (std::size_t s = 0; s < series.size() && s < exporter.GetSeriesInfos().size(); ++s) {
        series[s].FileNames = exporter.GetSeriesInfos()[s].FileNames;
    }
}

}  // namespace dbsample
