#pragma once
// The document of a VT reconstruction series window. The series as opened
// (the source) holds one multi-frame image, one frame per slice; the window
// shows a view series of one single-frame image per slice, split from it. A
// source that already holds one image per slice is shown as it is.

#include "tomo/RQCustomZQMDocument.h"
#include "volume/MeasurementCalculator.h"
#include "volume/SliceScoutData.h"
#include "tomo/RecoMeasurementRules.h"
#include "tomo/RecoPostProcessing.h"
#include "tomo/RecoSliceModel.h"

class TRQRecoSeriesDocument : public TRQCustomZQMDocument
{
public:
    TRQRecoSeriesDocument();

    // Loads the series for its patient and study; false (nothing shown)
    // when a record is missing or the view series cannot be made.
    bool InitializeFromSeries(const CSafePtr<CPatient>& patient, const CSafePtr<CStudy>& study,
                              const CSafePtr<CImageSeries>& series);
    // The view series: one image per slice. With a post-processor that
    // wants the source, the slices come with its LUT burned in (down to 8
    // bits when the settings say so); a burn that makes nothing leaves the
    // plain split.
    static bool CreateViewSeries(const CSafePtr<CImageSeries>& source, CSafePtr<CImageSeries>& view,
                                 const TRQRecoPostProcessor* postProcessor = nullptr);
    // The post-processing values the window uses instead of the program's
    // registry (read at every opening until this is called).
    void SetPostProcessSettings(const TRQPostProcessSettings& settings);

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
    // The DICOM operations are refused for these series: information, or a
    // warning on storing; false.
    bool ShowDicomInfo() override;
    bool ExportDICOM(bool anonymous) override;
    bool StoreImages() override;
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
    // The source series when guid is its GUID; empty otherwise.
    CSafePtr<CImageSeries> GetSeriesByGuid(const std::string& guid) override;
    // The slices' image XMLs into the frame XMLs of the multi-frame source;
    // false when the source was shown as it is.
    bool StoreFrameXmlsInSource();
    // ---- saving ----
    // Saves the source series; false before loading.
    bool SaveSeries(TRQImageSaveOptions options);
    bool SaveImages(TRQImageSaveOptions options) override { return SaveSeries(options); }
    // The viewer's state and the slices' XMLs go into the source before the
    // save; after a successful one the view takes the source's series XML
    // and temporary data, and nothing before it can be undone.
    bool DoImageSave(TRQImageSaveOptions options, const CSafePtr<CImageSeries>& series) override;
    // The series XML of one series replaces the other's; false when the
    // source is shown as it is (they are the same series then).
    bool CopyViewSeriesXmlToSource();
    bool CopySourceSeriesXmlToView();
    // The temp_data of the source's first image goes into every slice's
    // XML; without one there, the slices lose theirs.
    void CopyTempDataToViewImages();
    // A copy of the source image with the slices' XMLs, without temporary
    // data.
    bool GetSeriesImagesForExport(const std::string& seriesGuid, std::vector<CSafePtr<CImage>>& images) override;

    // ---- slice navigator and 3D measurements ----
    // The navigator image made from a panorama: the VT study, the area, and
    // copies of the series XML and of its first image's XML; true with the
    // image. Answered by the window's owner.
    std::function<bool(const std::string& vtStudyGuid, int area, CSafePtr<CImage>& scout,
                       const tXmlTreeNodePtr& seriesXml, const tXmlTreeNodePtr& imageXml)>
        OnGenerateSliceScoutImage;
    // The machine's switch that ignores a stored navigator image.
    bool AlwaysCalculateOnRecoOpen = false;
    // The panorama associated with the series' VT study (empty: none);
    // true when it changed.
    bool UpdatePanoramaGuid();
    const std::string& GetPanoramaGuid() const { return PanoramaGuid; }
    // Finds or has made the navigator image, when the panorama changed.
    void UpdateSliceScout();
    // The measurement calculator on the navigator's rays; the stored
    // measurements only when they were made on this navigator image.
    void InitMeasurementCalculator();
    CSafePtr<CImage> GetNavigatorScoutImage() const { return ScoutImage; }
    TZQMSliceScoutInfo GetSliceScoutInfo() override { return ScoutCalculator.GetScoutInfo(); }
    TZQM3DMeasurementVector Get3DMeasurementList() { return Measurements.GetMeasurements(); }
    int Get3DMeasurementCount() const { return Measurements.GetCount(); }
    bool IsSliceUsedByMeasurement(int slice);
    // The viewer's state into every image XML, then the measurements into
    // both series XMLs when the calculator holds the stored ones or edits.
    bool UpdateImageXml();
    // The calculator's selection changed: a selected measurement shows in
    // the 3D-measurement view (the mode before it remembered), none returns
    // to that mode.
    void MeasurementSelectionChanged();
    // In the 3D-measurement view the colour and the deletion are the
    // selected measurement's; elsewhere the graphics' as in every window.
    std::uint32_t GetDrawingColor() override;
    void SetDrawingColor(std::uint32_t color) override;
    void DeleteSelectedGraphic() override;
    // The slices the measurements' end points lie on, two per measurement.
    std::vector<int> GetMeasurementSlices();
    // The viewer's slice planes (nine floats per slice; count 0 without).
    TFloatArrayInfo GetSliceGeometryInfo() const;
    // The slices were placed anew: their planes go to both calculators.
    void SliceGeometryChanged();
    // The measurements' end-point slices to the viewer.
    void UpdateMeasurementSlices();
    // The navigator's measurement requests, its numbers passed on unchanged
    // to the calculator. Adding always succeeds; the moves answer whether
    // the measurement changed. Selecting is refused while angles are
    // adjusted and answers whether the name is now the selected one.
    bool Add3DMeasurement(const std::string& guid, TPoint start, TPoint end);
    bool Move3DMeasurement(const std::string& guid, TPoint start, TPoint end);
    bool Move3DMeasurementText(const std::string& guid, const TZQMRectPosMarker& position);
    bool ChangeActive3DMeasurement(const std::string& guid);
    TZQMSliceScoutCalculator& SliceScoutCalculator() { return ScoutCalculator; }
    const TZQMSliceScoutCalculator& SliceScoutCalculator() const { return ScoutCalculator; }
    TZQM3DMeasurementCalculator& MeasurementCalculator() { return Measurements; }
    TRQRecoMeasurementStore& MeasurementStore() { return Store; }

protected:
    TZQMActionNames ComputeEnabledActions(const TZQMActionState& state) override;
    // The store step of an automatic store runs on the view series, whose
    // series XML is brought up to date first and taken back afterwards.
    void DoSeriesAutoStore(const CSafePtr<CImageSeries>& series) override;

    CSafePtr<CImageSeries> SourceSeries;
    CSafePtr<CImageSeries> ViewSeries;
    int ViewMode = 2;
    int PreviousViewMode = 2;
    TRQRecoSliceModel Slices;
    std::string Caption;
    TRQPostProcessSettings PostProcess;
    bool PostProcessFromRegistry = true;
    std::string PanoramaGuid;
    CSafePtr<CImage> ScoutImage;
    TZQMSliceScoutCalculator ScoutCalculator;
    TZQM3DMeasurementCalculator Measurements;
    TRQRecoMeasurementStore Store;
};
