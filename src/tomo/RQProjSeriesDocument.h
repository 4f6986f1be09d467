#pragma once
// The document of a VT projection series window: the short series of
// projection images (a slot may be empty or hold a placeholder until it is
// captured) shown one at a time or as a matrix; its caption, its enabled
// actions, the close question and the usage flags of its slots.

#include "tomo/RQCustomZQMDocument.h"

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

    // The caption text of the last update.
    const std::string& GetCaption() const { return Caption; }

protected:
    TZQMActionNames ComputeEnabledActions(const TZQMActionState& state) override;

    CSafePtr<CImageSeries> Series;
    int ViewMode = 2;
    int ImageArea = 0;
    std::string Caption;
};
