#pragma once
// The tomography series windows as the form manager sees them (the shell's
// document-form port and the state the container mirrors), and the factory
// that makes them for the kinds rqfkProjSeries and rqfkRecoSeries.

#include "documents/qt/ShellImageForm.h"

#if defined(QL_DOCUMENTS_HAVE_SHELL_PORT)

#include "tomo/qt/RQProjSeriesForm.h"
#include "tomo/qt/RQRecoSeriesForm.h"

class IRQOpenGLInfo;

// The VT export's image-mask query as the program answers it: the series
// of the window that shows it (the window the raw-data export takes it
// from), else the database's record. False when neither has the series.
bool ZQMQuerySeriesImageMask(TRQFormManager* manager, const std::string& seriesGuid, std::string& mask);

extern template class TRQShellFormCommon<TRQProjSeriesForm, TRQProjSeriesDocument>;
extern template class TRQShellFormCommon<TRQRecoSeriesForm, TRQRecoSeriesDocument>;

class TRQShellProjSeriesForm : public TRQShellFormCommon<TRQProjSeriesForm, TRQProjSeriesDocument>
{
public:
    explicit TRQShellProjSeriesForm(QWidget* parent = nullptr);
    ~TRQShellProjSeriesForm() override;
    TRQFormKind GetFormKind() const override { return rqfkProjSeries; }
    // The shared bindings, then the reconstruction requests of the series.
    void BindFormEvents(TRQFormManager* manager) override;
    void PanoramaAssociationChanged(const std::string& vtStudyGuid) override { Self().VTStudyChanged(vtStudyGuid); }
    // A drag of the window's own viewer onto a study moves the series there.
    bool CanDropToStudy(const IRQOwnedComponent* source, const CSafePtr<CStudy>& study,
                        const CSafePtr<CPatient>& patient) override;
    void DropToStudy(const IRQOwnedComponent* source, TRQStudyGuidList& studies, const CSafePtr<CStudy>& study,
                     const CSafePtr<CPatient>& patient) override;
    // A captured projection goes into its slot of the series.
    bool ImageCaptured(int, const std::string&, std::string& seriesGuid, CSafePtr<CImage> image) override
    {
        return Self().ImageCaptured(image, seriesGuid);
    }
    bool LoadSeries(const CSafePtr<CImageSeries>& series, bool readOnly) override;
    TRQFormSize GetSizeForZoom(double zoomPercent, int viewMode, int matrixColumns, int matrixRows) const override;
    TRQFormSize GetImageSize() const override;
    void SetZoom(double zoomPercent) override;
    int GetViewMode() const override;
    TRQFormSize GetMatrixSize() const override;
    void Perform(const std::string& operation, int argument) override;
    void MouseWheel(int notches) override;
    bool GetSeriesList(std::vector<CSafePtr<CImageSeries>>& list) const override;
    const IRQFormStateSource* GetFormState() const override;
    // The raw-data export of the series shown.
    CSafePtr<CImageSeries> GetSeriesByGuid(const std::string& guid) const override;
    bool PrepareImagesForExport(const CSafePtr<CImageSeries>& series, std::vector<CSafePtr<CImage>>& images) override;

private:
    // The shared state and the projections' answers on top of it.
    mutable IRQFormStateSource* BaseState = nullptr;
};

class TRQShellRecoSeriesForm : public TRQShellFormCommon<TRQRecoSeriesForm, TRQRecoSeriesDocument>
{
public:
    explicit TRQShellRecoSeriesForm(QWidget* parent = nullptr);
    ~TRQShellRecoSeriesForm() override;
    TRQFormKind GetFormKind() const override { return rqfkRecoSeries; }
    // The shared bindings, the VT export's queries and the navigator image
    // made by the manager.
    void BindFormEvents(TRQFormManager* manager) override;
    CSafePtr<CImageSeries> GetSeriesByGuid(const std::string& guid) const override;
    bool PrepareImagesForExport(const CSafePtr<CImageSeries>& series, std::vector<CSafePtr<CImage>>& images) override;
    // A panorama associated with or released from the window's VT study:
    // the navigator follows.
    void PanoramaAssociationChanged(const std::string& vtStudyGuid) override;
    // The navigator image the window uses (the export takes it).
    CSafePtr<CImage> GetSliceScoutImage() const override { return Doc().GetNavigatorScoutImage(); }
    // The pictures with their measurement numbers.
    int GetPrintImageCount() const override;
    bool GetPrintImage(int index, TRQPrintBitmap& picture) override;
    // A drag of the window's own viewer onto a study moves the series there.
    bool CanDropToStudy(const IRQOwnedComponent* source, const CSafePtr<CStudy>& study,
                        const CSafePtr<CPatient>& patient) override;
    void DropToStudy(const IRQOwnedComponent* source, TRQStudyGuidList& studies, const CSafePtr<CStudy>& study,
                     const CSafePtr<CPatient>& patient) override;
    bool LoadSeries(const CSafePtr<CImageSeries>& series, bool readOnly) override;
    TRQFormSize GetSizeForZoom(double zoomPercent, int viewMode, int matrixColumns, int matrixRows) const override;
    TRQFormSize GetImageSize() const override;
    void SetZoom(double zoomPercent) override;
    int GetViewMode() const override;
    TRQFormSize GetMatrixSize() const override;
    void Perform(const std::string& operation, int argument) override;
    void MouseWheel(int notches) override;
    bool GetSeriesList(std::vector<CSafePtr<CImageSeries>>& list) const override;
    const IRQFormStateSource* GetFormState() const override;
    // The slices' own: "SliceAngleAdjustment", "SliceAngleLocked", "CubeView".
    bool GetDisplayProperty(const std::string& name) const override;
    void SetDisplayProperty(const std::string& name, bool value) override;
    // The navigator window's measurement requests: navigator points as X, Y.
    void Add3DMeasurement(const std::string& guid, const TRQPoint3D& start, const TRQPoint3D& end) override;
    void SetActive3DMeasurement(const std::string& guid) override;
    void Move3DMeasurement(const std::string& guid, const TRQPoint3D& start, const TRQPoint3D& end) override;
    void Move3DMeasurementText(const std::string& guid, const TRQMeasurementLabelPosition& position) override;
    void Edit3DMeasurementText(const std::string& guid) override;

private:
    // The shared state and the slices' answers on top of it.
    mutable IRQFormStateSource* BaseState = nullptr;
};

// Makes the window of a VT series kind in the global MDI area (hidden until
// the manager shows it); null for other kinds.
class TRQTomoFormFactory
{
public:
    TRQSeriesRecordResolver ResolveRecords;
    // What the display adapter can do (3D textures for the angle adjustment
    // and the cube view); null answers "not supported".
    std::function<IRQOpenGLInfo*()> OpenGLInfo;
    IRQDocumentForm* CreateForm(TRQFormKind kind) const;
};

#endif
