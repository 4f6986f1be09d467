#pragma once
// The window of one full-mouth series: the series' capture template with an
// image in every slot whose series could be opened. The form manager makes
// it through the document-form factory, opens a stored series in it
// (LoadFullMouthSeries) and finds it again by its series GUID. A click on a
// slot image opens that image in a window of its own, where the slot shows
// the "EDITING" mark until that window closes.

#include "documents/qt/ShellImageForm.h"

#if defined(QL_DOCUMENTS_HAVE_SHELL_PORT)

#include <QPointer>
#include <QRegion>
#include <QStringList>

#include <list>
#include <string>
#include <vector>

#include "database/FMSeries.h"
#include "database/Patient.h"
#include "database/Study.h"
#include "documents/qt/RQCustomImageForm.h"
#include "fullmouth/FMSExport.h"
#include "fullmouth/FMSFormRules.h"
#include "fullmouth/qt/RQFullMouthSeries.h"

class QComboBox;
class QMainWindow;
class QPushButton;
class QToolBar;
class QWidget;

// The default-template choice of the capture.
struct TRQCaptureTemplateInfo {
    int Format = 0;
    std::string TemplateId;
    int SingleOrientation = 7;
};

class TRQFMSForm : public TRQCustomImageForm, public IRQDocumentForm {
    Q_OBJECT
public:
    explicit TRQFMSForm(QWidget* parent = nullptr);
    ~TRQFMSForm() override;

    // ---- set-up ----
    bool LoadFullMouthSeries(bool readOnly, const CSafePtr<CFMSeries>& series, const CSafePtr<CStudy>& study,
                             const CSafePtr<CPatient>& patient) override;
    // A new, unsaved series from the template for the patient and study.
    bool Initialize(const CSafePtr<CPatient>& patient, const CSafePtr<CStudy>& study,
                    const CSafePtr<CFMSTemplate>& templ);
    bool InitializeFromTemplate(const CSafePtr<CFMSTemplate>& start, const CSafePtr<CStudy>& study,
                                const CSafePtr<CPatient>& patient) override
    {
        return Initialize(patient, study, start);
    }
    CSafePtr<CFMSTemplate> GetDefaultTemplate() const override { return Template; }
    int GetDefaultTemplateIndex() const { return DefaultTemplateIndex; }
    const TRQCaptureTemplateInfo& GetCaptureTemplateInfo() const { return CaptureTemplateInfo; }
    // The template tool bar and the bottom buttons.
    QComboBox* TemplateCombo() const;
    // Shows or hides the template bar (the template list and its default
    // button), making it when first shown.
    void ShowTemplateBar(bool show);
    void ComboBoxTemplateListChange();
    void SetDefaultClick();
    void ButtonSaveClick();
    void ButtonSaveCloseClick();
    void ButtonCancelClick();
    bool HasUnsavedImages() const;
    void ResetContents();
    void UpdateActionStates();
    std::string GetFMSGuid() const override;
    std::string GetSeriesXmlWithReferences() const;
    void SetTemplateList(const std::vector<CSafePtr<CFMSTemplate>>& templates) override;
    void SetTemplateSettingsPath(const std::string& path) override { SettingsPath = path; }

    // ---- slot series ----
    void MarkSeriesEditing(const std::string& guid);
    void UnmarkSeriesEditing(const std::string& guid);
    void SetShowEditingMarks(bool value);
    bool GetShowEditingMarks() const { return ShowEditingMarks; }
    const QStringList& GetEditingImages() const { return EditingImages; }
    TRQFullMouthSeries* SeriesView() const { return FullMouthSeries; }
    bool IsFormInitialized() const { return Initialized; }
    bool IsCaptureActive() const { return CaptureActive; }

    // ---- IRQDocumentForm ----
    TRQFormKind GetFormKind() const override { return rqfkFMS; }
    TRQImageType GetImageType() const override { return rqitUnknown; }
    std::string GetPatientGuid() const override;
    std::string GetStudyGuid() const override;
    bool ShowsItem(const std::string& guid) const override;
    bool ShowsStudy(const std::string& guid) const override;
    TRQFormActionSet GetFormActions() const override;
    void SetMeasurementUnit(unsigned char unit) override;
    void SetShowTeethNumbers(bool value) override;
    void SetBypassSaveDialogs(bool value) override { BypassSaveDialogs = value; }
    void SetShowSlotTitle(bool value) override;
    void SetCalcBrightnessFromContrast(bool value) override;
    void SetSensorImageSetName(const std::string& name) override;
    void SetDrawingColor(unsigned) override {}
    void SetLineWidth(int) override {}
    bool LoadSeries(const CSafePtr<CImageSeries>&, bool) override { return false; }
    TRQFormSize GetSizeForZoom(double, int, int, int) const override;
    TRQFormSize GetImageSize() const override { return {}; }
    void SetZoom(double) override {}
    // The slots are fitted, each at its own scale: the window counts as
    // shown at 100 %.
    double GetZoom() const override { return 100.0; }
    void SetBounds(int left, int top, int width, int height) override;
    void ApplyFilter(int) override {}
    bool GetDisplayProperty(const std::string&) const override { return false; }
    void SetDisplayProperty(const std::string&, bool) override {}
    // The form operations the shell's actions reach by name.
    void Perform(const std::string& operation, int argument) override;
    void MouseWheel(int) override {}
    void RepaintForm() override;
    void ShowForm() override;
    bool QuerySave() override;
    void CloseForm() override;
    void BindFormEvents(TRQFormManager* manager) override;
    void SetActiveForm(bool active) override;
    bool CloseFormWithoutQuery() override;
    TRQFormSize GetFormSize() const override;
    void GetPosition(int& left, int& top) const override;
    int GetSaveStatus() const override;
    const IRQFormStateSource* GetFormState() const override;
    CSafePtr<CStudy> GetStudy() const override { return Study; }
    CSafePtr<CPatient> GetPatient() const override { return Patient; }
    CSafePtr<CFMSeries> GetFullMouthSeries() const override { return FMSeries; }
    bool GetSeriesList(std::vector<CSafePtr<CImageSeries>>& list) const override;
    bool ContainsSeries(const std::string& seriesGuid) const override;
    CSafePtr<CImageSeries> GetSeriesByGuid(const std::string& guid) const override;
    // A raw copy of the slot image of the series, its temporary data taken
    // out; false (vector emptied) when no slot shows it.
    bool GetSeriesImages(const std::string& seriesGuid, std::vector<CSafePtr<CImage>>& images) const override;
    bool FindSeries(const std::string& guid, CSafePtr<CImageSeries>& series) const override;
    void SeriesClosed(const std::string& guid) override;
    bool HasEmptySlot() const override;
    bool IsMinimized() const override;

    // ---- document hooks ----
    CSafePtr<CPatient> GetPatient() override { return Patient; }
    CSafePtr<CStudy> GetStudy() override { return Study; }
    bool IsReadOnly() override { return ReadOnly; }
    int GetSaveStatus() override { return ReportedSaveStatus(); }
    const char* ComponentName() const override { return "TRQFMSForm"; }

    // ---- saving, pictures, printing, exports ----
    bool SaveImages(unsigned options) override;
    bool SaveImages(TRQImageSaveOptions options) override { return SaveImages(static_cast<unsigned>(options)); }
    bool QuerySaveChanges() override;
    bool CloseWithoutQuery() override;
    QImage RenderPicture(bool entireImage) override;
    bool RenderSeriesBitmap(int size, const QColor& background, QImage& bitmap);
    bool RenderSeriesBitmapShrinking(int size, const QColor& background, QImage& bitmap);
    bool GetSeriesImage(CSafePtr<CImage>& image);
    bool CopyToClipboard(int options) override;
    bool ExportWindow() override;
    bool ExportEntireImage() override { return false; }
    bool ExportRawData() override;
    bool ExportDICOM(bool) override { return false; }
    int GetPrintImageCount() const override { return Initialized ? 1 : 0; }
    bool GetPrintImage(int index, TRQPrintBitmap& picture) override;
    const TRQFMSExportItemVector& GetExportItems() const { return ExportItems; }
    bool BuildExportItems(TRQExportParams& params);
    bool ExportSlotImage(const std::string& seriesGuid, const std::string& path, TRQExportParams& params);
    // The patient's study a slot series belongs to (its study_guid).
    CSafePtr<CStudy> GetSeriesStudy(const CSafePtr<CImageSeries>& series);

    // ---- slot images leaving the series, storing ----
    // Opens the slot image (the last popup slot's when null) in a window of
    // its own and takes it out of the series.
    bool ExtractImage(TRQUberImage* view);
    // The same; form receives the new window (null when none opened).
    bool ExtractImage(TRQUberImage* view, IRQDocumentForm*& form);
    // A slot image of this window dragged onto the free document area: it
    // leaves the series for a window of its own, which is returned.
    IRQDocumentForm* OpenDroppedImage(IRQDragSource* source) override;
    // Takes the slot image out without opening it ("" the last popup slot's),
    // after asking to save it.
    bool ExtractAndCloseImage(const std::string& seriesGuid);
    bool QuerySaveSlotSeries(const CSafePtr<CImageSeries>& series);
    bool StoreImages();

    // ---- importing into slots, reloading, queries ----
    // Imports an image of the slot's kind into the empty slot of the last
    // right-button release; false when that slot is missing or not empty,
    // or when nothing was imported.
    bool ImportToSelectedSlot();
    // Puts the series into the slot with that number (1-based).
    bool ImportToSlot(int slotNumber, const CSafePtr<CImageSeries>& series);
    // Every slot view that shows the series reloads it; always false.
    bool ReloadSeries(const CSafePtr<CImageSeries>& series) override;
    // The image GUID and database number of the last captured image while
    // a slot shows it; "" and 0 (false) otherwise.
    bool GetLastCapturedImageInfo(std::string& imageGuid, int& id) override;
    // "1" (true) when a slot shows the series, "" (false) otherwise.
    bool GetSeriesShownFlag(const std::string& seriesGuid, std::string& text) const;
    std::string GetSeriesFlagText(const std::string& guid) override;

    // ---- capture into the slots ----
    // Mode 3 starts a capture, mode 0 goes on with a running one.
    bool CanStartCapture(int mode) const;
    bool StartCapture(int mode);
    bool StopCapture();
    bool StartSlotCapture(int mode) override { return StartCapture(mode); }
    void EndSlotCapture() override { StopCapture(); }
    // A captured image into the capture slot as a new, unsaved series.
    bool ImageCaptured(int source, const std::string& studyGuid, std::string& seriesGuid,
                       CSafePtr<CImage> image) override;
    // Retake: 1 the last captured image's slot, 0 the last popup slot's.
    bool RecaptureImage(int which);
    bool SelectCaptureSlotOfSeries(const std::string& guid);
    TRQTemplateSlot* GetCaptureSlot() const { return CaptureSlot; }
    int GetCaptureSlotIndex() const { return CaptureSlotIndex; }
    const std::string& GetLastCapturedGuid() const { return LastCapturedGuid; }
    void HandleSelectEmptyImageSlot(TRQTemplateSlot* slot, int slotIndex);

    // ---- moving to another study ----
    // Whether a dragged item is the series view or one of its slot views.
    bool OwnsItem(const QObject* item) const;
    // The dragged item to the study: a slot view asks whether the whole
    // series goes; the series view moves the whole series.
    bool MoveToStudy(QObject* item, std::vector<std::string>& changedStudies, const CSafePtr<CStudy>& target);
    // The study manager's drag of an item of this form onto a study.
    bool CanDropToStudy(const IRQOwnedComponent* source, const CSafePtr<CStudy>& study,
                        const CSafePtr<CPatient>& patient) override;
    void DropToStudy(const IRQOwnedComponent* source, TRQStudyGuidList& studies, const CSafePtr<CStudy>& study,
                     const CSafePtr<CPatient>& patient) override;
    bool MoveSlotSeriesToStudy(std::vector<std::string>& changedStudies, TRQUberImage* view,
                               const CSafePtr<CStudy>& target);
    // The record and every slot series; false when the record or any slot
    // series did not move (a record that cannot move keeps its slot series).
    bool MoveSeriesToStudy(std::vector<std::string>& changedStudies, const CSafePtr<CStudy>& target);
    // Moves the stored record to the study (the database's transfer).
    std::function<bool(TRQImageDocument*, const CSafePtr<CFMSeries>&, const CSafePtr<CStudy>&)> OnTransferFMS;

    // The slot events (public for the tests that drive them).
    void HandleOpenImageSlot(TRQUberImage* view);
    void HandleSlotSeriesAhead(const std::vector<std::string>& guids);
    // Capture: the slot's orientation handed to the owner for the next
    // captured images; a captured image's automatic filters.
    void HandCaptureOrientation(const TRQTemplateSlot* slot);
    void ApplyCaptureAutoOperations(const CSafePtr<CImage>& image, const std::string& seriesGuid);
    void HandleLoadSlotSeries(const std::string& guid, CSafePtr<CImageSeries>& series, bool& success);
    void HandleImageAcceptQuery(TRQUberImage* view, TRQTemplateSlot* slot, bool& accept);
    // The part of the form its own background shows in: what no opaque
    // widget inside it (the template's background, the slots) paints over.
    QRegion OwnBackgroundRegion() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    CSafePtr<CStudy> GetSaveStudy(const CSafePtr<CImageSeries>& series) override { return GetSeriesStudy(series); }
    bool DoImageSave(TRQImageSaveOptions options, const CSafePtr<CImageSeries>& series) override;

private:
    void CreateFullMouthSeriesView();
    void FillTemplateNames();
    static std::string TemplateId(const CSafePtr<CFMSTemplate>& templ);
    static std::string TemplateName(const CSafePtr<CFMSTemplate>& templ);
    void UpdateCaption();
    void UpdateButtons();
    void SetSlotEditingMark(TRQTemplateSlot* slot, bool on);
    int ReportedSaveStatus() const;

    TRQFormManager* Manager = nullptr;
    mutable IRQFormStateSource* State = nullptr;

    bool Initialized = false;
    CSafePtr<CPatient> Patient;
    CSafePtr<CStudy> Study;
    CSafePtr<CFMSeries> FMSeries;
    int SaveStatus = 0;
    bool ReadOnly = false;
    bool MouseOverImage = false;
    QPoint MousePosition;
    int GrayValue = 0;
    int Progress = 0;
    int ProgressMode = 0;
    bool ShowEditingMarks = true;
    QStringList EditingImages;
    bool CaptureActive = false;
    TRQTemplateSlot* CaptureSlot = nullptr;
    int CaptureSlotIndex = 0;
    std::string LastCapturedGuid;
    // The slot series this window locked when it loaded them.
    std::vector<CSafePtr<CImageSeries>> LockedSlotSeries;
    std::list<CSafePtr<CFMSTemplate>> TemplateList;
    TRQCaptureTemplateInfo CaptureTemplateInfo;
    CSafePtr<CFMSTemplate> Template;
    std::string SettingsPath;
    int DefaultTemplateIndex = 0;
    TRQFMSExportItemVector ExportItems;

    QMainWindow* ToolHost = nullptr;
    QToolBar* TBToolbar1 = nullptr;  // made by ShowTemplateBar
    bool TemplateBarShown = true;
    // The template bar's list and default button, made when first needed.
    void MakeTemplateWidgets();
    // The names the template list holds (none before it is made).
    int TemplateNameCount() const;
    QComboBox* ComboBoxTemplateList = nullptr;
    QPushButton* SetDefault = nullptr;
    QWidget* PanelBottom = nullptr;
    QPushButton* ButtonSaveClose = nullptr;
    QPushButton* ButtonSave = nullptr;
    QPushButton* ButtonCancel = nullptr;
    TRQFullMouthSeries* FullMouthSeries = nullptr;
    QMenu* EmptySlotPopupMenu = nullptr;
    QMenu* ImageSlotPopupMenu = nullptr;
    QMenu* CaptureSlotPopupMenu = nullptr;
};

#endif
