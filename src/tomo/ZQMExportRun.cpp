// The VT export run of a series window: the items of the VT study, the
// export dialog with the options the study allows, then every exported series
// written with its own export index, under progress kind 4. The series'
// images as the writer takes them come from the windows (projection: every
// real slot; reconstruction: the multi-frame source with the slices' XMLs).

#include "tomo/RQCustomZQMDocument.h"
#include "tomo/RQProjSeriesDocument.h"
#include "tomo/RQRecoSeriesDocument.h"

#include "database/ExportedImages.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/ImageInfo.h"
#include "metadata/MultiFrame.h"
#include "metadata/TempData.h"
#include "settings/Translator.h"

// Appends exactly one character per slot whatever happens, so position i of the mask stands for
// slot i and the length equals the image count. Slots holding an image, nothing, a placeholder and
// an image give "1001"; a null series gives an empty mask.
std::string ZQMSeriesImageMask(const CSafePtr<CImageSeries>& series, bool fromRecords)
{
    std::string mask;
    if (!series.Get()) {
        return mask;
    }
    const unsigned count = series->GetImageCount();
    for (unsigned i = 0; i < count; ++i) {
        bool real = false;
        // The try sits inside the loop, so a slot that throws costs only its own digit and the
        // later slots are still read.
        try {
            CSafePtr<CXmlTreeNode> info;
            if (fromRecords) {
                info = series->GetImageInfo(i);
            } else {
                const CSafePtr<CImage> image = series->GetImage(i);
                info = image.Get() ? image->info : CSafePtr<CXmlTreeNode>();
            }
            real = info.Get() && !IsNonExistingImage(info);
        } catch (...) {
            // A slot that cannot be read is not exported.
        }
        mask += real ? '1' : '0';
    }
    return mask;
}

// The OnQueryImageMask handler supplies the answer. Without a handler, or when it returns false,
// the mask is cleared, so text left by a failed query does not reach the caller.
bool TRQCustomZQMDocument::QueryImageMask(const std::string& seriesGuid, std::string& mask)
{
    if (OnQueryImageMask && OnQueryImageMask(this, seriesGuid, mask)) {
        return true;
    }
    mask.clear();
    return false;
}

bool TRQCustomZQMDocument::CollectExportItems()
{
    // Cleared before the study is asked, so a failed query leaves an empty list and not the items
    // of an earlier run.
    ExportInfo.Clear();
    TZQMVTStudyContents study;
    if (!GetVTStudyInfo(GetVTStudyGuid(), study.ReconstructionSeries, study.SingleProjections,
                        study.SingleReconstructions, study.ProjectionSeriesGuid, study.PanoramaGuid)) {
        return false;
    }
    if (!study.ProjectionSeriesGuid.empty()) {
        // The result is not checked: a failed query leaves the mask empty and the collection goes
        // on with it.
        QueryImageMask(study.ProjectionSeriesGuid, study.ProjectionMask);
    }
    return ZQMCollectExportItems(ExportInfo, study, GetSeriesGuidText());
}

// Works in two busy phases with the dialog between them: first the items are collected and the
// parameters filled, then the series are written one by one. Each return is reached with the busy
// state ended, and a new early return has to keep that pairing.
bool TRQCustomZQMDocument::ExportRawData()
{
    DocumentBusyStart();
    if (!CollectExportItems()) {
        DocumentBusyEnd();
        return false;
    }
    TRQExportParams params;
    params.Title = Translate("VT Export");
    params.Kind = rqekTomography;
    params.DialogFlagA = false;
    params.DialogFlagC = false;
    CSafePtr<CXmlTreeNode> seriesXml;
    GetSeriesXml(seriesXml);
    params.FileName = MakeExportFileName(Patient, seriesXml, false);
    params.DialogOptionSetA = ZQMOfferedExportOptions(ExportInfo, GetImageModality());
    // Set A is what the dialog offers, set B what is checked when it opens; the panorama alone
    // starts checked, and only if the study has one.
    params.DialogOptionSetB = ExportInfo.CountPanoramas() > 0 ? zqmeoPanorama : 0;
    // Both callbacks read this document at the time they are called, so ExportInfo must not be
    // rebuilt while params is in use.
    params.OnGetFileNames = [this](const TRQExportParams& p, std::vector<std::string>& names) {
        ZQMListExportFiles(p, ExportInfo, names);
    };
    params.OnProgress = [this](const TRQExportParams& p) {
        SetProgress(ZQMExportProgressPercent(p.ProgressPosition, p.ProgressMax));
    };
    // Ended before the dialog opens and started again after it, so the document does not count as
    // busy while the choice is made.
    DocumentBusyEnd();
    if (!OnSelectExportFile || !OnSelectExportFile(this, params)) {
        return false;
    }

    DocumentBusyStart();
    // Has to follow the dialog, because the number of files depends on the options and names that
    // params holds afterwards.
    ZQMCountExportFiles(params, ExportInfo);
    StartProgress(pkExport);
    const std::string vtStudyGuid = GetVTStudyGuid();
    // A run that wrote no series (the window's own series missing from its
    // VT study) is no success.
    bool result = false;
    bool failed = false;
    // The loop stops at the first failure, so true means that at least one series was written and
    // none failed. If the second of three fails, the third is not tried and the run returns false,
    // but nothing here takes back the first.
    for (const TRQZQMExportItem& item : ExportInfo.GetItems()) {
        if (failed) {
            break;
        }
        if (!ZQMIsItemExported(item, params.DialogOptionSetB)) {
            continue;
        }
        std::vector<std::string> names;
        ZQMBuildExportFileNames(params, item, names, false);
        // Built anew for each series, since the index also receives the GUID of the series it is
        // written with.
        const CSafePtr<CXmlTreeNode> index = ZQMBuildExportIndexXml(params, ExportInfo, vtStudyGuid, item.Guid);
        result = RequestSeriesRawDataExport(item.Guid, params, index, names, Study, Patient);
        failed = !result;
    }
    EndProgress();
    DocumentBusyEnd();
    return result;
}

// ---- the windows' series as a raw-data export writes them ----

CSafePtr<CImageSeries> TRQProjSeriesDocument::GetSeriesByGuid(const std::string& guid)
{
    // A window answers only for the series it holds itself; another GUID, or no loaded series,
    // gives a null pointer.
    return Series.Get() && IsSeriesGuid(guid) ? Series : CSafePtr<CImageSeries>();
}

// Hands out clones of the real slots in slot order, all or nothing: one image that cannot be
// cloned empties the list and gives false. A series without a single real image still returns true
// with an empty list, unlike the reconstruction window's method.
bool TRQProjSeriesDocument::GetSeriesImagesForExport(const std::string& seriesGuid,
                                                     std::vector<CSafePtr<CImage>>& images)
{
    images.clear();
    if (!Series.Get() || !IsSeriesGuid(seriesGuid)) {
        return false;
    }
    if (Viewer) {
        // Must come before the cloning, as a clone taken earlier would miss what the viewer writes
        // into the image XML here.
        Viewer->UpdateImageXml();
    }
    for (int i = 0; i < GetImageCount(); ++i) {
        if (!IsRealImage(i)) {
            continue;
        }
        CSafePtr<CImage> copy;
        try {
            const CSafePtr<CImage> image = Series->GetImage(static_cast<unsigned>(i));
            copy = image.Get() ? image->Clone() : CSafePtr<CImage>();
        } catch (...) {
            copy = CSafePtr<CImage>();
        }
        if (!copy.Get()) {
            images.clear();
            return false;
        }
        // The shown image keeps its temporary data; the written copy not.
        CSafePtr<CXmlTreeNode> temp;
        ExtractImageTempData(copy->info, temp);
        images.push_back(copy);
    }
    return true;
}

CSafePtr<CImageSeries> TRQRecoSeriesDocument::GetSeriesByGuid(const std::string& guid)
{
    return SourceSeries.Get() && IsSeriesGuid(guid) ? SourceSeries : CSafePtr<CImageSeries>();
}

// Gathers the image XML of each slice in ViewSeries and stores the list in SourceSeries. Nothing
// is done when a series is missing or both pointers name the same object, where there is no second
// place to copy to.
bool TRQRecoSeriesDocument::StoreFrameXmlsInSource()
{
    if (!SourceSeries.Get() || !ViewSeries.Get() || ViewSeries.Get() == SourceSeries.Get()) {
        return false;
    }
    std::vector<CSafePtr<CXmlTreeNode>> frameXmls;
    const unsigned count = ViewSeries->GetImageCount();
    for (unsigned i = 0; i < count; ++i) {
        CSafePtr<CXmlTreeNode> info;
        try {
            const CSafePtr<CImage> image = ViewSeries->GetImage(i);
            info = image.Get() ? image->info : CSafePtr<CXmlTreeNode>();
        } catch (...) {
            info = CSafePtr<CXmlTreeNode>();
        }
        // A slice without XML still adds an empty node, because the list is matched to the frames
        // by position. If slice 1 of 3 cannot be read, slice 2 stays at index 2 and does not slip
        // onto frame 1.
        frameXmls.push_back(info.Get() ? info : CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image")));
    }
    return SetSeriesFrameImageXmls(SourceSeries, frameXmls);
}

bool TRQRecoSeriesDocument::GetSeriesImagesForExport(const std::string& seriesGuid,
                                                     std::vector<CSafePtr<CImage>>& images)
{
    images.clear();
    if (!SourceSeries.Get() || !IsSeriesGuid(seriesGuid)) {
        return false;
    }
    if (Viewer) {
        Viewer->UpdateImageXml();
    }
    // Keeps its place between the viewer's update and the cloning, so that the latest slice XMLs
    // reach the clones. Its false is ignored, since it also covers the case of nothing to copy;
    // the export then uses the XMLs the source already has.
    StoreFrameXmlsInSource();
    // Normally one multi-frame image; a source kept as one image per slice
    // gives all of them, so that none is left out unnoticed.
    const unsigned count = SourceSeries->GetImageCount();
    for (unsigned i = 0; i < count; ++i) {
        CSafePtr<CImage> copy;
        try {
            const CSafePtr<CImage> image = SourceSeries->GetImage(i);
            copy = image.Get() ? image->Clone() : CSafePtr<CImage>();
        } catch (...) {
            copy = CSafePtr<CImage>();
        }
        if (!copy.Get()) {
            images.clear();
            return false;
        }
        RemoveAllTempData(copy->info);
        images.push_back(copy);
    }
    return !images.empty();
}
