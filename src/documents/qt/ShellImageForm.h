#pragma once
// The single-image window as the form manager sees it: the shell's document
// form port over TRQImageForm, and the factory that makes such windows in the
// global MDI area. Built when the shell offers the port
// (QL_HAVE_SHELL_DOCUMENT_PORT, set by the build).

#if defined(QL_HAVE_SHELL_DOCUMENT_PORT)
#define QL_DOCUMENTS_HAVE_SHELL_PORT 1

#include "documents/qt/RQImageForm.h"
#include "shell/DocumentFormPort.h"

#include <functional>

class CPatient;
class CStudy;
class IRQFormStateSource;

// Finds the patient and study of a series (the database's records).
using TRQSeriesRecordResolver =
    std::function<void(const CSafePtr<CImageSeries>& series, CSafePtr<CPatient>& patient, CSafePtr<CStudy>& study)>;

class TRQShellImageForm : public TRQImageForm, public IRQDocumentForm {
public:
    explicit TRQShellImageForm(QWidget* parent = nullptr);
    ~TRQShellImageForm() override;

    TRQSeriesRecordResolver ResolveRecords;

    TRQFormKind GetFormKind() const override { return rqfkImage; }
    TRQImageType GetImageType() const override;
    std::string GetPatientGuid() const override;
    std::string GetStudyGuid() const override;
    bool ShowsItem(const std::string& guid) const override;
    bool ShowsStudy(const std::string& guid) const override;
    bool HasLinkedForms() const override;
    TRQFormActionSet GetFormActions() const override;

    void SetMeasurementUnit(unsigned char unit) override;
    void SetShowTeethNumbers(bool value) override;
    void SetBypassSaveDialogs(bool value) override { BypassSaveDialogs = value; }
    void SetShowSlotTitle(bool) override {}
    void SetCalcBrightnessFromContrast(bool value) override;
    void SetSensorImageSetName(const std::string& name) override;
    void SetDrawingColor(unsigned colour) override;
    void SetLineWidth(int width) override;

    bool LoadSeries(const CSafePtr<CImageSeries>& series, bool readOnly) override;
    // A series the caller holds with its records (captured, imported or a
    // copy); the view mode is the stack window's.
    bool InitializeNewSeries(int viewMode, const CSafePtr<CImageSeries>& series, const CSafePtr<CStudy>& study,
                             const CSafePtr<CPatient>& patient) override;

    TRQFormSize GetSizeForZoom(double zoomPercent, int viewMode, int matrixColumns, int matrixRows) const override;
    TRQFormSize GetImageSize() const override;
    TRQFormSize GetMinimumOuterSize() const override;
    int GetCaptureSource() const override;
    bool IsEProgrammeImage() const override;
    int GetZorvSourceId() const override;
    void SetZoom(double zoomPercent) override;
    void SetBounds(int left, int top, int width, int height) override;

    void ApplyFilter(int filterType) override;
    bool GetDisplayProperty(const std::string& name) const override;
    void SetDisplayProperty(const std::string& name, bool value) override;
    void Perform(const std::string& operation, int argument) override;

    void MouseWheel(int notches) override;
    void RepaintForm() override;
    bool QuerySave() override;
    void CloseForm() override;

    // The form manager answers this window's events from now on: closing
    // asks it first and reports the close (unlocking what only this window
    // showed), busy periods, errors, activation, state changes and the
    // requests the document makes of its host.
    void BindFormEvents(TRQFormManager* manager) override;
    void SetActiveForm(bool active) override { Self().SetFormActive(active); }
    // Asks before deleting the shown image; its series leaves the windows and,
    // when it has a record, the database; the window closes.
    bool GetSeriesToDelete(std::vector<std::string>& drop, std::vector<std::string>& remove, bool& closeForm) override;
    // The shown series, saved first when it has unsaved changes; false when
    // saving fails.
    bool GetSeriesToMove(std::vector<std::string>& list, bool& closeForm) override
    {
        return Self().MoveImagesToPatient(list, closeForm);
    }
    bool GetSeriesList(std::vector<CSafePtr<CImageSeries>>& list) const override;
    void GetPosition(int& left, int& top) const override;
    double GetZoom() const override;
    // The window's size, the image's store and original status, and the state
    // the container mirrors (ShellImageFormState.cpp).
    TRQFormSize GetFormSize() const override;
    bool IsOriginalImage() const override;
    int GetStoreStatus() const override;
    int GetCommitmentState() const override;
    const IRQFormStateSource* GetFormState() const override;

    // Saving, exports, the clipboard and printing go to the document.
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
    // The navigator moved the view: the image pixel (x, y) comes to the
    // view's top-left corner.
    void MoveViewTo(int x, int y) override;
    void SetColorMap(const CSafePtr<CColorMap>& map) override;
    bool GetSeriesImages(const std::string& seriesGuid, std::vector<CSafePtr<CImage>>& images) const override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    TRQFormManager* Manager = nullptr;
    // Made at the first question, freed with the window.
    mutable IRQFormStateSource* State = nullptr;

    TRQSingleImageDocument& Doc() const { return const_cast<TRQShellImageForm*>(this)->Self(); }
    TRQSingleImageDocument& Self() { return *this; }
};

class TRQDocumentFormFactory : public IRQDocumentFormFactory {
public:
    // Installs the Qt message boxes for the windows' questions.
    TRQDocumentFormFactory();

    TRQSeriesRecordResolver ResolveRecords;

    // A new single-image or image-stack window in the global MDI area
    // (hidden until shown); null for the kinds this build does not make.
    IRQDocumentForm* CreateForm(TRQFormKind kind) override;
    void ShowForm(IRQDocumentForm* form) override;
};

#endif
