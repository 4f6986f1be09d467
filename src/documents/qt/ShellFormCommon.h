#pragma once
// What the single-image and the image-stack windows answer alike as the
// shell's document form port: the forwarding to their document (records,
// settings, saving, exports, printing), the display switches by name, the
// window's place and size, and the close handshake with the form manager.
// FormBase is the window (TRQImageForm, TRQImageStackForm), Document the
// document it is (TRQSingleImageDocument, TRQStackImageDocument). The two
// instantiations are made in ShellFormCommon.cpp.

#if defined(QL_HAVE_SHELL_DOCUMENT_PORT)

#include "shell/DocumentFormPort.h"
#include "shell/QuickExportSourcePort.h"

#include <functional>
#include <string>
#include <vector>

class CPatient;
class QWidget;
class CStudy;
class IRQFormStateSource;
class QCloseEvent;

// Finds the patient and study of a series (the database's records).
using TRQSeriesRecordResolver =
    std::function<void(const CSafePtr<CImageSeries>& series, CSafePtr<CPatient>& patient, CSafePtr<CStudy>& study)>;

template <class FormBase, class Document>
class TRQShellFormCommon : public FormBase, public IRQDocumentForm, public IRQQuickExportSource {
public:
    explicit TRQShellFormCommon(QWidget* parent = nullptr) : FormBase(parent) {}
    ~TRQShellFormCommon() override;

    TRQSeriesRecordResolver ResolveRecords;

    TRQImageType GetImageType() const override;
    std::string GetPatientGuid() const override;
    std::string GetStudyGuid() const override;
    bool ShowsItem(const std::string& guid) const override;
    bool ShowsStudy(const std::string& guid) const override;
    TRQFormActionSet GetFormActions() const override;

    void SetMeasurementUnit(unsigned char unit) override;
    void SetShowTeethNumbers(bool value) override;
    void SetBypassSaveDialogs(bool value) override { this->BypassSaveDialogs = value; }
    void SetShowSlotTitle(bool) override {}
    void SetCalcBrightnessFromContrast(bool value) override;
    void SetSensorImageSetName(const std::string& name) override;
    void SetDrawingColor(unsigned colour) override;
    void SetLineWidth(int width) override;

    TRQFormSize GetSizeForZoom(double zoomPercent, int viewMode, int matrixColumns, int matrixRows) const override;
    TRQFormSize GetImageSize() const override;
    TRQFormSize GetMinimumOuterSize() const override;
    int GetCaptureSource() const override;
    void SetBounds(int left, int top, int width, int height) override;

    void ApplyFilter(int filterType) override;
    // The display switches the shell toggles by name (the same table for
    // every document); an unknown name reads false and sets nothing.
    bool GetDisplayProperty(const std::string& name) const override;
    void SetDisplayProperty(const std::string& name, bool value) override;

    void RepaintForm() override { FormBase::RepaintForm(); }
    bool QuerySave() override;
    void CloseForm() override { FormBase::CloseForm(); }
    // Closes the window without the save question: the document skips it.
    bool CloseFormWithoutQuery() override;

    // The form manager answers this window's events from now on: closing
    // asks it first and reports the close (unlocking what only this window
    // showed), busy periods, errors, activation, state changes and the
    // requests the document makes of its host.
    void BindFormEvents(TRQFormManager* manager) override;
    void SetActiveForm(bool active) override { Self().SetFormActive(active); }
    // Asks before deleting the shown images; their series leave the windows
    // and, when they have records, the database.
    bool GetSeriesToDelete(std::vector<std::string>& drop, std::vector<std::string>& remove, bool& closeForm) override;
    // The shown series, saved first when they have unsaved changes; false
    // when saving fails.
    bool GetSeriesToMove(std::vector<std::string>& list, bool& closeForm) override;
    void GetPosition(int& left, int& top) const override;
    double GetZoom() const override;
    // The links the document keeps to the windows it was opened from; the
    // last one unlinked with closeWhenLast closes this window instead.
    void LinkForm(IRQDocumentForm* form) override;
    bool IsLinkedTo(const IRQDocumentForm* form) const override;
    void UnlinkForm(IRQDocumentForm* form, bool closeWhenLast) override;
    // The window's size, the document's store and original status.
    TRQFormSize GetFormSize() const override;
    bool IsOriginalImage() const override;
    int GetStoreStatus() const override;
    int GetCommitmentState() const override;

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
    CSafePtr<CStudy> GetStudy() const override;
    CSafePtr<CPatient> GetPatient() const override;
    void SetImageStored(bool stored) override;
    bool IsCalibrated() const override;
    bool IsMinimized() const override;
    void SetColorMap(const CSafePtr<CColorMap>& map) override;
    // The quick export: the GUID texts of the shown series, and a copy of
    // a series' picture in the asked form.
    void GetQuickExportNames(std::vector<std::string>& names) override;
    CSafePtr<CImage> GetQuickExportImage(const std::string& name, int kind) override;
    CSafePtr<CImageSeries> GetQuickExportSeries(const std::string& name) override;

protected:
    void closeEvent(QCloseEvent* event) override;

    // The patient and study of a series about to be loaded (from the
    // resolver), after marking it read-only when asked; false without a
    // series.
    bool PrepareSeriesLoad(const CSafePtr<CImageSeries>& series, bool readOnly, CSafePtr<CPatient>& patient,
                           CSafePtr<CStudy>& study);
    // The operations both windows perform alike; false for a name it does
    // not know (the window's own operations).
    bool PerformCommon(const std::string& operation, int argument);

    Document& Doc() const { return const_cast<TRQShellFormCommon*>(this)->Self(); }
    Document& Self() { return *this; }

    TRQFormManager* Manager = nullptr;
    // Made at the first question, freed with the window.
    mutable IRQFormStateSource* State = nullptr;
    // The pictures of the print request in progress.
    std::vector<TRQPrintBitmap> PrintImages;
};

#endif
