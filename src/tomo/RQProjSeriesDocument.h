#pragma once
// The document of a VT projection series window: the short series of
// projection images (a slot may be empty or hold a placeholder until it is
// captured) shown one at a time or as a matrix; its caption, its enabled
// actions, the close question and the usage flags of its slots.

#include "tomo/RQCustomZQMDocument.h"
#include "settings/SizeInfo.h"
#include "tomo/ZQMProjectionRules.h"

class TRQProjSeriesDocument : public TRQCustomZQMDocument
{
public:
    TRQProjSeriesDocument();

    // Opens the series for its patient and study; false when the document
    // was loaded already or a record is missing.
    bool OpenSeries(int area, const CSafePtr<CImageSeries>& series, const CSafePtr<CStudy>& study,
                    const CSafePtr<CPatient>& patient);

    // 1 stack, 2 matrix; other modes are refused.
    int GetViewMode() override { return ViewMode; }
    void SetViewMode(int mode);
    std::string GetSeriesGuidText() override;
    int GetImageModality() override { return 5; }
    bool IsReadOnly() override;
    int GetSaveStatus() override;
    int GetImageCount() override;
    int GetVTImageArea();
    std::string GetVTStudyGuid() override;
    // The DICOM operations are refused for these series: information, or a
    // warning on storing; false.
    bool ShowDicomInfo() override;
    bool ExportDICOM(bool anonymous) override;
    bool StoreImages() override;
    CSafePtr<CImageSeries> GetSeriesPtr() override { return Series; }
    bool GetSeriesXml(CSafePtr<CXmlTreeNode>& xml) override;
    // The info XML of the first (last) real image.
    bool GetFirstImageXml(CSafePtr<CXmlTreeNode>& xml);
    bool GetLastImageXml(CSafePtr<CXmlTreeNode>& xml);
    bool GetImageXmlAt(int index, CSafePtr<CXmlTreeNode>& xml);
    // A slot holding an image that is no placeholder.
    bool IsRealImage(int index);
    // Width and height of the first real image; 1056 x 1538 without one.
    TRQFormPoint GetFirstImageSize();
    // -1 without a series; ignores indexes outside the series.
    int GetSelectedImageIndex();
    void SetSelectedImageIndex(int index);
    void SetSelectedImageBookmarked(bool flag);
    // "1" per real image, "0" per empty slot or placeholder, for the own series.
    bool GetImageUsageFlags(const std::string& seriesGuid, std::string& text);
    // Saved to changed; true when it changed.
    bool MarkSeriesChanged();
    void UpdateCaption() override;
    // The window's outer size for images at a zoom.
    TRQFormPoint GetFormSizeForZoom(int viewMode, int columns, int rows, double zoomPercent);
    using TRQImageDocument::GetFormSizeForZoom;
    // True lets the window close.
    bool QuerySaveOnClose();
    bool QueryCanClose() override { return QuerySaveOnClose(); }
    void ResetContents();
    // What the window port asks of every document.
    bool ContainsSeries(const std::string& guid) override { return IsSeriesGuid(guid); }
    bool ContainsStudy(const std::string& guid) override { return IsStudyGuid(guid); }
    bool GetOpenSeries(std::vector<CSafePtr<CImageSeries>>& series) override;
    bool QuerySaveChanges() override { return QuerySaveOnClose(); }
    // The series when guid is its GUID; empty otherwise.
    CSafePtr<CImageSeries> GetSeriesByGuid(const std::string& guid) override;
    // Every real slot's image (its view state written, without temporary
    // data); placeholders and empty slots are left out.
    bool GetSeriesImagesForExport(const std::string& seriesGuid, std::vector<CSafePtr<CImage>>& images) override;

    // The caption text of the last update.
    const std::string& GetCaption() const { return Caption; }

    // ---- reconstruction start and fiducials (RQProjSeriesReconstruction.cpp) ----
    // The reconstruction limits element of the database; false without one.
    std::function<bool(TRQImageDocument*, CSafePtr<CXmlTreeNode>& limits)> OnGetReconstructionLimits;
    // Asks for a reconstruction task: (projection series, program, study,
    // patient GUID texts); true when it was started.
    std::function<bool(TRQImageDocument*, const std::string& seriesGuid, const std::string& programGuid,
                       const std::string& studyGuid, const std::string& patientGuid)>
        OnRequestReconstruction;
    bool StartReconstruction(const std::string& programGuid) override;
    bool CheckReconstructionStart(const CSafePtr<CXmlTreeNode>& limits);
    bool ConfirmFiducialQuality(bool askToContinue);
    // One marker count per slot; false when a slot has no info XML.
    bool GetFiducialCounts(std::vector<int>& counts);
    bool HasRecoTasksInQueue() { return HasReconstructionTasks(GetVTStudyGuid()); }
    bool GetSelectedImageIgnored();
    void SetSelectedImageIgnored(bool flag);
    bool GetImageIgnored() override { return GetSelectedImageIgnored(); }
    void SetImageIgnored(bool flag) override { SetSelectedImageIgnored(flag); }
    bool GetRecoDataModified() const { return RecoDataModified; }

    // ---- fiducials and calibration (RQProjSeriesReconstruction.cpp) ----
    // Each is refused while reconstruction tasks in the queue use the series;
    // otherwise the viewer's edits go into the image XMLs first and the
    // host's operation runs on the series.
    // The fiducial search; dataChanged tells that it changed the images'
    // data beyond their fiducials. Unbound: no search.
    std::function<bool(TRQImageDocument*, const CSafePtr<CImageSeries>&, bool& dataChanged)> OnSearchFiducials;
    // After a search, images whose fiducial error is above its threshold are
    // ignored; then the automatic reconstruction, or the quality warning.
    bool FindFiducials() override;
    bool FindFiducialsManually() override;
    bool EditFiducials() override;
    // The calibration replaced (or the original put back): every ignore flag
    // is cleared and the success is told.
    bool UpdateFiducialCalibData() override;
    bool ResetFiducialCalibData() override;
    // Saves the series (false without one).
    bool SaveSeries(TRQImageSaveOptions options);
    bool SaveImages(TRQImageSaveOptions options) override { return SaveSeries(options); }
    bool DoImageSave(TRQImageSaveOptions options, const CSafePtr<CImageSeries>& series) override;

    // ---- capture into the series (RQProjSeriesCapture.cpp) ----
    bool CanStartCapture(int kind);
    bool StartCapture(int kind);
    // The image goes into its slot; seriesGuid is the series' GUID on success.
    bool ImageCaptured(const CSafePtr<CImage>& image, std::string& seriesGuid);
    // The capture flow's calls: kind 5 starts a run, 0 continues it.
    bool CanCaptureToForm(int kind) override { return CanStartCapture(kind); }
    bool PrepareCapture(int kind) override { return StartCapture(kind); }
    bool ImageCaptured(int, const std::string&, std::string& seriesGuid, CSafePtr<CImage> image) override
    {
        return ImageCaptured(image, seriesGuid);
    }
    bool EndCapture() override;
    bool IsCapturing() override { return Capturing; }
    int GetMissingImageCount();
    TRQFormPoint GetCaptureMatrixSize();
    // Sizes the window to the document area for the run.
    void FitFormToCaptureArea();
    // The window's placement and aspect ratio (width over height); the GUI
    // window answers its own, without one nothing is placed.
    virtual bool GetFormSizeInfo(TRQSizeInfo& info)
    {
        info = TRQSizeInfo();
        return false;
    }
    virtual void SetFormSizeInfo(const TRQSizeInfo&) {}
    virtual double GetFormAspectRatio() { return 1.0; }
    int GetExpectedIndex() const { return ExpectedIndex; }
    int GetLastCapturedIndex() const { return LastCapturedIndex; }
    bool GetLastCapturedImageInfo(std::string& imageGuid, int& id) override;

    // ---- image copies (RQProjSeriesCommands.cpp) ----
    // Checks the selection against the copy limits, then makes the copies.
    bool CreateImageCopy() override;
    // Each selected real image becomes a new unsaved series of its own; a
    // placeholder counts as done. False when a copy failed.
    bool CreateImageCopies(int count);


protected:
    TZQMActionNames ComputeEnabledActions(const TZQMActionState& state) override;

    CSafePtr<CImageSeries> Series;
    int ViewMode = 2;
    int ImageArea = 0;
    std::string Caption;
    bool RecoDataModified = false;
    bool Capturing = false;
    int ExpectedIndex = -1;
    int LastCapturedIndex = -1;
    int LastCapturedImage = -1;
    CSafePtr<CXmlTreeNode> CaptureXml;
    int SavedViewMode = 2;
    TRQFormPoint SavedMatrixSize{2, 2};
    bool SizeInfoSaved = false;
    TRQSizeInfo SavedSizeInfo;
};
