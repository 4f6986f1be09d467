#pragma once
// The document of a VT reconstruction series window. The series as opened
// (the source) holds one multi-frame image, one frame per slice; the window
// shows a view series of one single-frame image per slice, split from it. A
// source that already holds one image per slice is shown as it is.

#include "tomo/RQCustomZQMDocument.h"
#include "tomo/RecoSliceModel.h"

class TRQRecoSeriesDocument : public TRQCustomZQMDocument
{
public:
    TRQRecoSeriesDocument();

    // Loads the series for its patient and study; false (nothing shown)
    // when a record is missing or the view series cannot be made.
    bool InitializeFromSeries(const CSafePtr<CPatient>& patient, const CSafePtr<CStudy>& study,
                              const CSafePtr<CImageSeries>& series);
    // The view series: one image per slice.
    static bool CreateViewSeries(const CSafePtr<CImageSeries>& source, CSafePtr<CImageSeries>& view);

    // 1 stack, 2 matrix, 3 3D-measurement view; other modes are refused.
    int GetViewMode() override { return ViewMode; }
    void SetViewMode(int mode);
    std::string GetSeriesGuidText() override;
    int GetImageModality() override { return 6; }
    bool IsReadOnly() override;
    int GetSaveStatus() override;
    // Slices of the view series; 0 unless loaded.
    int GetImageCount() override;
    // The area of the first image; an unknown area reads as the lower right molar.
    int GetVTImageArea();
    std::string GetVTStudyGuid() override;
    CSafePtr<CImageSeries> GetSeriesPtr() override { return SourceSeries; }
    CSafePtr<CImageSeries> GetViewSeries() const { return ViewSeries; }
    CSafePtr<CImageSeries> GetShownSeries() override { return ViewSeries; }
    // The view series' XML.
    bool GetSeriesXml(CSafePtr<CXmlTreeNode>& xml) override;
    int GetSelectedImageIndex();
    void SetSelectedImageIndex(int index);
    bool GetImageUsageFlags(const std::string& seriesGuid, std::string& text);
    bool MarkSeriesChanged();
    // Slices summed for display and their thickness in millimetres.
    int GetSliceSumCount() const { return Slices.GetSliceSumCount(); }
    double GetSliceSumThicknessMm();
    // Angles, locks, thickness and cube view of the slices.
    TRQRecoSliceModel& SliceModel() { return Slices; }
    void UpdateCaption() override;
    TRQFormPoint GetFirstImageSize();
    TRQFormPoint GetFormSizeForZoom(int viewMode, int columns, int rows, double zoomPercent);
    using TRQImageDocument::GetFormSizeForZoom;
    bool QuerySaveOnClose();
    bool QueryCanClose() override { return QuerySaveOnClose(); }
    void ResetContents();
    // What the window port asks of every document.
    bool ContainsSeries(const std::string& guid) override { return IsSeriesGuid(guid); }
    bool ContainsStudy(const std::string& guid) override { return IsStudyGuid(guid); }
    bool GetOpenSeries(std::vector<CSafePtr<CImageSeries>>& series) override;
    bool QuerySaveChanges() override { return QuerySaveOnClose(); }
    const std::string& GetCaption() const { return Caption; }

protected:
    TZQMActionNames ComputeEnabledActions(const TZQMActionState& state) override;

    CSafePtr<CImageSeries> SourceSeries;
    CSafePtr<CImageSeries> ViewSeries;
    int ViewMode = 2;
    TRQRecoSliceModel Slices;
    std::string Caption;
};
