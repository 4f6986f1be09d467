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
    // The series is saved into the window's study.
    CSafePtr<CStudy> GetSaveStudy(const CSafePtr<CImageSeries>&) override { return Study; }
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
    // One image of a copy run done: a failure is reported with the image's
    // number and clears `result`; the progress moves to done of count.
    void CopyStepDone(int index, bool ok, int& done, int count, bool& result);
    // The viewer's look-up-table update: range, position, end.
    void ViewerProgressStart(int minimum, int maximum);
    void ViewerProgressPosition(int position);
    void ViewerProgressEnd() { EndProgress(); }
    int GetProgressPosition() const { return ProgressPosition; }
    int GetProgressKind() const { return ProgressKind; }

    // ---- the viewer's tool and image interface ----
    int GetActiveTool() override;
    // Another tool goes to the viewer; the colour-pick tool on the active
    // window also shows the pseudo colours.
    void SetActiveTool(int tool) override;
    // The viewer's image interface; the stub is the same object.
    TRQCustomImageInterface* GetCustomImageInterface() override;
    TRQImageStubInterface* GetImageStubInterface() override;
    bool GetFitToView() override;
    // Fitting on gives up the pan tool.
    void SetFitToView(bool on) override;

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

    // ---- commands of the main window's actions (RQCustomZQMCommands.cpp) ----
    // Filters every image inside progress kind 1; a failure is reported and
    // state 8 is raised all the same.
    void ApplyFilter(int filterType) override;
    void Undo() override;
    void DeleteSelectedGraphic() override;
    void DeleteAllGraphics() override;
    bool RemoveFilters() override;
    bool ShowImplantDialog() override;
    // Look-up-table preset 0 .. 4; false before loading.
    bool ApplyLutPreset(int preset);
    bool ApplyDefaultSettings() override;
    bool ApplyImagePreset(int preset) override;
    bool ApplyQAWindowing() override;
    // Display switches, forwarded to the viewer with their state codes.
    bool GetDrawingsVisible() override;
    void SetDrawingsVisible(bool on) override;
    bool GetMeasurementsVisible() override;
    void SetMeasurementsVisible(bool on) override;
    bool GetImplantsVisible() override;
    void SetImplantsVisible(bool on) override;
    bool GetMarkersVisible() override;
    void SetMarkersVisible(bool on) override;
    bool GetRoisVisible() override;
    void SetRoisVisible(bool on) override;
    bool GetPseudoColorsVisible() override;
    void SetPseudoColorsVisible(bool on) override;
    void SetBadPixelCorrection(bool on) override;

    // The selected images, plus the window picture in the matrix view.
    int GetPrintImageCount() override;
    // The window picture (kind 2, matrix view only) and every selected image
    // (kind 0), with their XML and references; true when any was made.
    bool GetPrintImages(std::vector<TRQPrintBitmap>& images) override;
    // Pieces of the print pictures the derived windows build on: the XML of
    // image index as shown (empty pointer when none), its calibration scaled
    // by the factors (pixel size for projections, voxel size otherwise; the
    // depth takes the x factor), and the patient, study and series
    // references under "referencies".
    CSafePtr<CXmlTreeNode> CopyShownImageXml(int index);
    static void ScaleCalibration(const CSafePtr<CXmlTreeNode>& imageXml, double xFactor, double yFactor);
    void AddPrintReferences(CXmlTreeNode& element);
    // Image index's size as shown; false without an image there.
    bool GetShownImageSize(int index, int& width, int& height);

    // A picture of the window, or of the last selected image at full size,
    // written through the export dialog; true when the file was written.
    bool ExportWindow() override;
    bool ExportEntireImage() override;

    // Asks before the series is deleted: its GUID to drop from the windows
    // and, when it is in the database, to delete there.
    bool DeleteImages(std::vector<std::string>& dropped, std::vector<std::string>& deleted, bool& closeForm) override;

    // The panorama association of the series' VT study, refused while
    // reconstruction tasks in the queue use the study.
    bool AssociateWithPanorama() override;
    bool RemovePanAssociation() override;
    bool IsAssociationBusy() const { return AssociationBusy; }
    // Another window changed the association of a VT study: the flag is read
    // again when it is this series' study, unless this window is the one
    // changing it.
    void VTStudyChanged(const std::string& vtStudyGuid) override;

    // The series goes to the target study: refused when read-only, nothing
    // to do on its own study; changedStudies gets the old and the new study
    // GUID when it moves.
    bool MoveSeriesToStudy(const CSafePtr<CStudy>& target, std::vector<std::string>& changedStudies);

    bool GetSelectedImplantInfo(std::string& implantName, std::string& groupName) override;
    // Selects every cell of the viewer.
    bool SelectAllImages() override;
    // The view's thumbnail; false when it made none.
    bool CreateThumbnail(CSafePtr<CImage>& thumbnail);

    // The series whose images the viewer shows (the view series of a
    // reconstruction).
    virtual CSafePtr<CImageSeries> GetShownSeries() { return GetSeriesPtr(); }

protected:
    // The burned export of a picture; window: the window's picture rules for
    // the image XML, else the slice's.
    bool ExportBurnedImage(bool window);
    // The image the default settings and presets start from.
    CSafePtr<CImage> GetSettingsReferenceImage();
    bool ApplySettingsFrom(bool defaults, int preset);
    // Runs the panorama association change unless tasks in the queue use
    // the study.
    bool ChangePanoramaAssociation(bool associate);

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
