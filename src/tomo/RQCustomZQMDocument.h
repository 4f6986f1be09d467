#pragma once
// The document part that every tomography (VT) series window shares: the
// patient and study of the series, the enabled form actions, the pixel under
// the mouse, the progress indicator, the panorama-association flag and the
// bookmark search. The projection and reconstruction documents derive from
// it; the windows add the slice matrix viewer behind IRQZQMViewerPort.

#include <string>
#include <vector>

#include "documents/RQImageDocument.h"
#include "tomo/ZQMExportInfo.h"
#include "tomo/ZQMFormRules.h"
#include "tomo/ZQMViewerPort.h"

class TRQCustomZQMDocument : public virtual TRQImageDocument
{
public:
    // What the progress belongs to.
    enum TProgressKind { pkNone = 0, pkFiltering = 1, pkImageCopies = 2, pkViewerLut = 3, pkExport = 4 };

    TRQCustomZQMDocument();
    ~TRQCustomZQMDocument() override;

    void SetViewerPort(IRQZQMViewerPort* port) { Viewer = port; }
    IRQZQMViewerPort* GetViewerPort() const { return Viewer; }

    // ---- identity ----
    CSafePtr<CPatient> GetPatient() override { return Patient; }
    CSafePtr<CStudy> GetStudy() override { return Study; }
    bool IsLoaded() const { return Loaded; }
    // Stores both once, before loading; false otherwise.
    bool SetPatientAndStudy(const CSafePtr<CPatient>& patient, const CSafePtr<CStudy>& study);
    bool IsSeriesGuid(const std::string& guid);
    bool IsStudyGuid(const std::string& guid);

    // ---- series access the windows fill ----
    virtual std::string GetVTStudyGuid() = 0;
    virtual CSafePtr<CImageSeries> GetSeriesPtr() = 0;
    virtual bool GetSeriesXml(CSafePtr<CXmlTreeNode>& xml) = 0;
    virtual int GetViewMode() = 0;
    virtual bool GetAngleAdjustMode() { return false; }
    virtual void UpdateCaption() = 0;
    virtual void CaptionUpdated() {}
    void RefreshCaption();

    // ---- form actions ----
    // Recomputes the enabled actions from the document's state.
    virtual void UpdateEnabledActions();
    // The state the rules read.
    TZQMActionState GetActionState();
    // Enabled action names of the last update.
    const TZQMActionNames& GetEnabledActionNames() const { return EnabledNames; }
    bool IsActionEnabled(const std::string& name) const { return EnabledNames.count(name) != 0; }

    // ---- bookmarks ----
    std::vector<bool> GetBookmarks();
    int GetFirstBookmarkedIndex() { return ZQMFirstBookmarkedIndex(GetBookmarks()); }
    int GetNearestBookmarkedIndex(int i) { return ZQMNearestBookmarkedIndex(GetBookmarks(), i); }
    int GetBookmarkedCount();
    bool IsSelectedImageBookmarked();
    bool GetDisplayOnlyBookmarked();
    void SetDisplayOnlyBookmarked(bool value);

    // ---- panorama ----
    // Asks the host for the study's panorama; true when the flag changed.
    bool UpdatePanoramaAssociation();
    bool GetPanoramaAssociated() const { return PanoramaAssociated; }

    // ---- progress ----
    void StartProgress(int kind);
    void SetProgress(int percent);
    void EndProgress();
    // The viewer's look-up-table update: range, position, end.
    void ViewerProgressStart(int minimum, int maximum);
    void ViewerProgressPosition(int position);
    void ViewerProgressEnd() { EndProgress(); }
    int GetProgressPosition() const { return ProgressPosition; }
    int GetProgressKind() const { return ProgressKind; }

    // ---- pixel under the mouse ----
    void SetCursorInfo(bool valid, int x, int y, int value);
    bool GetCursorPixelValid() override { return CursorInfoValid; }
    TRQFormPoint GetCursorPixelPosition() override { return CursorPosition; }
    int GetCursorPixelValue() override { return CursorValue; }

    // Code 12 recomputes the enabled actions before it is reported.
    void StateChanged(int code) override;

    // The cell frames' margins around the images.
    TRQFormRect GetViewFrameMargins(int viewMode, int columns, int rows) const
    {
        return ZQMViewFrameMargins(viewMode, columns, rows);
    }

    void ContentLoaded();
    void ResetContents();

    // ---- VT export (ZQMExportRun.cpp) ----
    // The window's series and, as the user chooses, the other parts of its
    // VT study, each series with its export index. False when there was
    // nothing to export, the dialog was cancelled or a series failed.
    bool ExportRawData() override;
    // Fills the export list from the VT study; true when it holds an item.
    bool CollectExportItems();
    const TRQZQMExportInfo& GetExportInfo() const { return ExportInfo; }
    // The mask of a projection series: one character per slot, "1" for an
    // image that is exported, "0" for a missing one. Unbound: false.
    std::function<bool(TRQImageDocument*, const std::string& seriesGuid, std::string& mask)> OnQueryImageMask;
    bool QueryImageMask(const std::string& seriesGuid, std::string& mask);
    // The images of the window's series as they are written by a raw-data
    // export; false (list empty) for another series or when one cannot be
    // taken.
    virtual bool GetSeriesImagesForExport(const std::string& seriesGuid, std::vector<CSafePtr<CImage>>& images)
    {
        (void)seriesGuid;
        images.clear();
        return false;
    }

protected:
    // The derived documents' own rules on top of the base ones.
    virtual TZQMActionNames ComputeEnabledActions(const TZQMActionState& state) = 0;
    // The viewer has a current image.
    bool HasCurrentImage();

    IRQZQMViewerPort* Viewer = nullptr;
    bool Loaded = false;
    CSafePtr<CPatient> Patient;
    CSafePtr<CStudy> Study;
    bool CursorInfoValid = false;
    TRQFormPoint CursorPosition;
    int CursorValue = 0;
    int ProgressPosition = 0;
    int ProgressKind = pkNone;
    int ProgressMin = 0;
    int ProgressMax = 100;
    bool PanoramaAssociated = false;
    bool AssociationBusy = false;
    TZQMActionNames EnabledNames;
    TRQZQMExportInfo ExportInfo;
};
