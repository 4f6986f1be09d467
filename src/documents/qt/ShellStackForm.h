#pragma once
// The image-stack window as the form manager sees it: the shell's document
// form port over TRQImageStackForm. The layers of one image group lie in one
// window (view mode 1) or the window shows its own image only (view mode 0);
// the manager sets the mode before the series is loaded.

#include "documents/qt/ShellImageForm.h"

#if defined(QL_DOCUMENTS_HAVE_SHELL_PORT)

#include "documents/qt/RQImageStackForm.h"

class TRQShellStackForm : public TRQImageStackForm, public IRQDocumentForm {
public:
    explicit TRQShellStackForm(QWidget* parent = nullptr);
    ~TRQShellStackForm() override;

    TRQSeriesRecordResolver ResolveRecords;

    TRQFormKind GetFormKind() const override { return rqfkImageStack; }
    TRQImageType GetImageType() const override;
    std::string GetPatientGuid() const override;
    std::string GetStudyGuid() const override;
    bool ShowsItem(const std::string& guid) const override;
    bool ShowsStudy(const std::string& guid) const override;
    TRQFormActionSet GetFormActions() const override;

    void SetMeasurementUnit(unsigned char unit) override;
    void SetShowTeethNumbers(bool value) override;
    void SetBypassSaveDialogs(bool value) override { BypassSaveDialogs = value; }
    void SetShowSlotTitle(bool) override {}
    void SetCalcBrightnessFromContrast(bool value) override;
    void SetSensorImageSetName(const std::string& name) override;
    void SetDrawingColor(unsigned colour) override;
    void SetLineWidth(int width) override;

    // A stored series, opened in the view mode set before ("SetViewMode");
    // its patient and study come from the resolver.
    bool LoadSeries(const CSafePtr<CImageSeries>& series, bool readOnly) override;
    bool InitializeNewSeries(int viewMode, const CSafePtr<CImageSeries>& series, const CSafePtr<CStudy>& study,
                             const CSafePtr<CPatient>& patient) override;

    TRQFormSize GetSizeForZoom(double zoomPercent, int viewMode, int matrixColumns, int matrixRows) const override;
    TRQFormSize GetImageSize() const override;
    TRQFormSize GetMinimumOuterSize() const override;
    int GetCaptureSource() const override;
    void SetZoom(double zoomPercent) override;
    void SetBounds(int left, int top, int width, int height) override;

    void ApplyFilter(int filterType) override;
    bool GetDisplayProperty(const std::string& name) const override;
    void SetDisplayProperty(const std::string& name, bool value) override;
    void Perform(const std::string& operation, int argument) override;

    // A wheel notch moves one layer.
    void MouseWheel(int notches) override;
    void RepaintForm() override;
    bool QuerySave() override;
    void CloseForm() override;
    bool CloseFormWithoutQuery() override;

    std::string GetGroupGuid() const override;
    int GetViewMode() const override;
    bool AddGroupSeries(const CSafePtr<CImageSeries>& series, const CSafePtr<CStudy>& study) override;
    bool FindGroupImage(const std::string& groupGuid, int index, int& position, CSafePtr<CImage>& image,
                        CSafePtr<CImageSeries>& series, CSafePtr<CStudy>& study) const override;

    void BindFormEvents(TRQFormManager* manager) override;
    void SetActiveForm(bool active) override { Self().SetFormActive(active); }
    bool GetSeriesToDelete(std::vector<std::string>& drop, std::vector<std::string>& remove, bool& closeForm) override;
    bool GetSeriesToMove(std::vector<std::string>& list, bool& closeForm) override;
    bool GetSeriesList(std::vector<CSafePtr<CImageSeries>>& list) const override;
    void GetPosition(int& left, int& top) const override;
    double GetZoom() const override;
    TRQFormSize GetFormSize() const override;
    bool IsOriginalImage() const override;
    int GetStoreStatus() const override;
    int GetCommitmentState() const override;
    const IRQFormStateSource* GetFormState() const override;

    int GetSaveStatus() const override;
    bool SaveImages(unsigned options) override;
    bool CopyToClipboard(int options) override;
    bool ExportWindow() override;
    bool ExportEntireImage() override;
    bool ExportRawData() override;
    bool ExportDICOM(bool anonymise) override;
    int GetPrintImageCount() const override;
    bool GetPrintImage(int index, TRQPrintBitmap& picture) override;
    std::string GetActiveImageGuid() const override;
    CSafePtr<CStudy> GetStudy() const override;
    CSafePtr<CPatient> GetPatient() const override;
    void SetImageStored(bool stored) override;
    bool IsCalibrated() const override;
    bool IsMinimized() const override;
    void SetColorMap(const CSafePtr<CColorMap>& map) override;
    // The navigator moved the view: the image pixel (x, y) comes to the
    // view's top-left corner.
    void MoveViewTo(int x, int y) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    TRQFormManager* Manager = nullptr;
    mutable IRQFormStateSource* State = nullptr;
    // The view mode the next load opens in.
    int PendingViewMode = 0;

    TRQStackImageDocument& Doc() const { return const_cast<TRQShellStackForm*>(this)->Self(); }
    TRQStackImageDocument& Self() { return *this; }
};

#endif
