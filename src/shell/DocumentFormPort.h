#pragma once
// What the form manager asks of the document forms and of the document area.
// The document folder implements IRQDocumentForm over its forms and
// IRQDocumentFormFactory to make them; the GUI implements IRQDocumentArea
// over the MDI area. Tests use fakes of all three.

#include <algorithm>
#include <bitset>
#include <cctype>
#include <set>
#include <cstdint>
#include <string>
#include <vector>

#include "coretal/SafePtr.h"
#include "metadata/ImageEnums.h"
#include "processing/ColorMap.h"
#include "shell/GuardedForm.h"
#include "shell/PrintBitmap.h"

class CImageSeries;
class CFMSeries;
class CFMSTemplate;
class CPatient;
class CStudy;
class CImage;
class IRQDocumentForm;
class TRQFormManager;
class IRQFormStateSource;

class IRQOwnedComponent;

// Texts ordered without regard to letter case; texts that differ only in
// case count as one (the GUID texts of studies).
struct TRQCaseInsensitiveLess {
    bool operator()(const std::string& a, const std::string& b) const
    {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
        });
    }
};
using TRQStudyGuidList = std::set<std::string, TRQCaseInsensitiveLess>;

// The actions a document form currently allows (positions of the form
// action table).
using TRQFormActionSet = std::bitset<126>;

// Options of a form's SaveImages: save even an unchanged image, store the
// images automatically after saving.
enum TRQFormSaveOption : unsigned { rqfsForce = 0x01, rqfsAutoStore = 0x02 };

// The document form kinds the form manager tells apart.
enum TRQFormKind : int {
    rqfkNone = 0,
    rqfkImage = 1,
    rqfkImageStack = 2,
    rqfkFMS = 3,
    rqfkProjSeries = 4,
    rqfkRecoSeries = 5
};

struct TRQFormSize {
    int Width = 0;
    int Height = 0;
};

// A slice position of the navigator: three triples (-1 marks an unset
// coordinate).
struct TRQSlicePosition {
    int Values[3][3] = {{-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}};
    bool operator==(const TRQSlicePosition&) const = default;
};

// A point of a 3D measurement in volume coordinates.
struct TRQPoint3D {
    double X = 0, Y = 0, Z = 0;
    bool operator==(const TRQPoint3D&) const = default;
};

// Where a 3D measurement's length label sits on the navigator: its anchor
// point and which of its sides the anchor is (-1, -1: the default place).
struct TRQMeasurementLabelPosition {
    int X = -1, Y = -1;
    bool AlignLeft = true;
    bool AlignTop = true;
    bool operator==(const TRQMeasurementLabelPosition&) const = default;
};

// The default display of an image: base operation (0 linear, 1 log, 2
// equalisation), windowing priority, brightness, contrast, squeeze, gamma and
// whether the quality-assurance windowing applies.
struct TRQImageDisplayDefaults {
    int BaseOp = 0;
    int WindowingPriority = 1;
    int Brightness = 50;
    int Contrast = 0;
    double Squeeze = 0.0;
    double Gamma = 1.0;
    bool UseQAWindowing = false;
    bool operator==(const TRQImageDisplayDefaults&) const = default;
};

// An image view whose image defaults are being applied: whether a grey
// image may ignore a border of its pixels in its statistics.
class IRQImageDefaultsView {
public:
    virtual ~IRQImageDefaultsView() = default;
    virtual bool ShowsGrayscale() const = 0;
    virtual CSafePtr<CImage> GetImage() const = 0;
    virtual CSafePtr<CImageSeries> GetSeries() const = 0;
    virtual void SetBadPixelCorrectionWidth(int width) = 0;
    virtual void SetBadPixelCorrection(bool value) = 0;
};

// An image dragged out of a full-mouth-series slot (in-process only; data
// from other programs is never one).
class IRQDragSource : public IRQGuardedForm {
public:
    // The full-mouth-series form the image was dragged from; null when it
    // came from elsewhere.
    virtual IRQDocumentForm* GetFMSForm() const = 0;
};

// An image view that another form shows, from which a new form is made (an
// image of a full-mouth-series slot opened in a form of its own).
class IRQImageViewSource {
public:
    virtual ~IRQImageViewSource() = default;
    // The series the view shows; empty when none.
    virtual CSafePtr<CImageSeries> GetImageSeries() const = 0;
    // The image the view shows; empty when none.
    virtual CSafePtr<CImage> GetViewImage() const { return CSafePtr<CImage>(); }
};

// One open document form.
class IRQDocumentForm : public IRQGuardedForm {
public:
    ~IRQDocumentForm() override = default;

    virtual TRQFormKind GetFormKind() const = 0;
    virtual TRQImageType GetImageType() const = 0;
    virtual std::string GetPatientGuid() const = 0;
    virtual std::string GetStudyGuid() const = 0;
    // The full-mouth series of a full-mouth-series form; empty for others.
    virtual std::string GetFMSGuid() const { return std::string(); }
    // Whether the form shows the item (series) with the GUID (any letter case).
    virtual bool ShowsItem(const std::string& guid) const = 0;
    virtual bool ShowsStudy(const std::string& guid) const = 0;
    virtual bool HasLinkedForms() const { return false; }
    virtual TRQFormActionSet GetFormActions() const = 0;

    // Options the manager pushes into every form.
    virtual void SetMeasurementUnit(unsigned char unit) = 0;
    virtual void SetShowTeethNumbers(bool value) = 0;
    virtual void SetBypassSaveDialogs(bool value) = 0;
    virtual void SetShowSlotTitle(bool value) = 0;
    virtual void SetCalcBrightnessFromContrast(bool value) = 0;
    virtual void SetSensorImageSetName(const std::string& name) = 0;
    virtual void SetDrawingColor(unsigned color) = 0;
    virtual void SetLineWidth(int width) = 0;

    // Loads the series into a new form; false (with the reason reported by
    // the form) when it could not.
    virtual bool LoadSeries(const CSafePtr<CImageSeries>& series, bool readOnly) = 0;

    // Placement: the outer size at a zoom percent (0 x 0 without an image),
    // the image's pixel size, the capture source of the series (0 unknown).
    virtual TRQFormSize GetSizeForZoom(double zoomPercent, int viewMode, int matrixColumns, int matrixRows) const = 0;
    virtual TRQFormSize GetImageSize() const = 0;
    virtual int GetCaptureSource() const { return 0; }
    virtual bool IsEProgrammeImage() const { return false; }
    // Intraoral facts: the sensor source id (0 none), the X-ray modality
    // (0 none) and the pixel class (0 none, 1 fine, 2 coarse).
    virtual int GetZorvSourceId() const { return 0; }
    virtual int GetXrayModality() const { return 0; }
    virtual int GetPixelClass() const { return 0; }
    virtual void SetZoom(double zoomPercent) = 0;
    virtual void SetBounds(int left, int top, int width, int height) = 0;

    // Routine targets of the actions: a filter by type, a display property by
    // name (toggled by reading and writing it), a single operation by name
    // with an argument. A form kind that does not support one does nothing.
    virtual void ApplyFilter(int filterType) = 0;
    virtual bool GetDisplayProperty(const std::string& name) const = 0;
    virtual void SetDisplayProperty(const std::string& name, bool value) = 0;
    virtual void Perform(const std::string& operation, int argument) = 0;

    virtual void MouseWheel(int notches) = 0;
    virtual void RepaintForm() = 0;
    // Asks the user to save changes where needed; false when cancelled.
    virtual bool QuerySave() = 0;
    // Closes the form (it frees itself); the area no longer lists it.
    virtual void CloseForm() = 0;
    // Full-mouth-series forms: the capture templates offered, the default
    // the form picked from them (remembered in its settings; may be empty)
    // and the start of a new series on a template.
    virtual void SetTemplateList(const std::vector<CSafePtr<CFMSTemplate>>& templates) { (void)templates; }
    virtual CSafePtr<CFMSTemplate> GetDefaultTemplate() const { return CSafePtr<CFMSTemplate>(); }
    virtual bool InitializeFromTemplate(const CSafePtr<CFMSTemplate>& start, const CSafePtr<CStudy>& study,
                                        const CSafePtr<CPatient>& patient)
    {
        (void)start;
        (void)study;
        (void)patient;
        return false;
    }
    // The group GUID of a stack form's current image; empty for other forms.
    virtual std::string GetGroupGuid() const { return std::string(); }
    // 0 normal, 1 stack, 2 matrix.
    virtual int GetViewMode() const { return 0; }
    // The columns and rows of the matrix the form shows its images in
    // (1 x 1 for a form without one).
    virtual TRQFormSize GetMatrixSize() const { return {1, 1}; }
    // The smallest outer size the form takes (its minimum client size plus
    // its frame); 0 x 0 when it has no minimum.
    virtual TRQFormSize GetMinimumOuterSize() const { return {}; }
    // A stack form showing an image group adds a series of that group.
    virtual bool AddGroupSeries(const CSafePtr<CImageSeries>& series, const CSafePtr<CStudy>& study)
    {
        (void)series;
        (void)study;
        return false;
    }
    // Starts a new form on a series the caller holds with its study and
    // patient (a captured, imported or copied series); a stack form opens in
    // the view mode given, single-image forms ignore it. False when the form
    // could not show it.
    virtual bool InitializeNewSeries(int viewMode, const CSafePtr<CImageSeries>& series, const CSafePtr<CStudy>& study,
                                     const CSafePtr<CPatient>& patient)
    {
        (void)viewMode;
        (void)series;
        (void)study;
        (void)patient;
        return false;
    }
    // Starts a new form on what another form's image view shows.
    virtual bool InitializeFromView(const IRQImageViewSource* view, const CSafePtr<CStudy>& study,
                                    const CSafePtr<CPatient>& patient)
    {
        (void)view;
        (void)study;
        (void)patient;
        return false;
    }
    // Full-mouth-series forms: loads a stored full-mouth series.
    virtual bool LoadFullMouthSeries(bool readOnly, const CSafePtr<CFMSeries>& series, const CSafePtr<CStudy>& study,
                                     const CSafePtr<CPatient>& patient)
    {
        (void)readOnly;
        (void)series;
        (void)study;
        (void)patient;
        return false;
    }
    // Where a full-mouth-series form remembers its default template.
    virtual void SetTemplateSettingsPath(const std::string& path) { (void)path; }
    // Capture into the slots of a full-mouth-series form: whether a slot is
    // empty; selecting the next empty slot of the kind (3 intraoral) and
    // showing its capture panel (false when there is none); leaving capture.
    virtual bool HasEmptySlot() const { return false; }
    virtual bool StartSlotCapture(int slotKind)
    {
        (void)slotKind;
        return false;
    }
    virtual void EndSlotCapture() {}
    // A captured image handed to the form capturing into its slots: true
    // when it went into the capture slot (seriesGuid names its new series).
    virtual bool ImageCaptured(int source, const std::string& studyGuid, std::string& seriesGuid,
                               CSafePtr<CImage> image)
    {
        (void)source;
        (void)studyGuid;
        (void)image;
        seriesGuid.clear();
        return false;
    }
    // Tool-window requests to the active form: the cursor of the chosen
    // mouse tool over its image, the zoom-limit hint, the navigator's slice
    // position and view corner, and the 3D measurements of a reconstruction.
    virtual void SetImageCursor(int cursor) { (void)cursor; }
    virtual void ShowZoomLimitHint() {}
    virtual void SetSlicePosition(const TRQSlicePosition& position) { (void)position; }
    virtual void MoveViewTo(int x, int y)
    {
        (void)x;
        (void)y;
    }
    virtual void Add3DMeasurement(const std::string& guid, const TRQPoint3D& start, const TRQPoint3D& end)
    {
        (void)guid;
        (void)start;
        (void)end;
    }
    virtual void SetActive3DMeasurement(const std::string& guid) { (void)guid; }
    virtual void Move3DMeasurement(const std::string& guid, const TRQPoint3D& start, const TRQPoint3D& end)
    {
        (void)guid;
        (void)start;
        (void)end;
    }
    virtual void Move3DMeasurementText(const std::string& guid, const TRQMeasurementLabelPosition& position)
    {
        (void)guid;
        (void)position;
    }
    virtual void Edit3DMeasurementText(const std::string& guid) { (void)guid; }
    // The form's present outer size.
    virtual TRQFormSize GetFormSize() const { return {}; }
    // Tells the form that it became (true) or stopped being the active
    // document window; it then reports its activity change.
    virtual void SetActiveForm(bool active) { (void)active; }
    // Status-bar facts of the shown image: original or derived, its type
    // text, store status (0 unstored, 1 stored) and storage-commitment state
    // (0 .. 3); -1 when unknown.
    virtual bool IsOriginalImage() const { return true; }
    virtual std::string GetImageTypeText() const { return std::string(); }
    virtual int GetStoreStatus() const { return -1; }
    virtual int GetCommitmentState() const { return -1; }
    // The state the container mirrors into the actions, the status bar and
    // the tool windows (shell/FormStatePort.h); null when the form reports
    // none beyond this port.
    virtual const IRQFormStateSource* GetFormState() const { return nullptr; }
    // The caption of the undo action for the form's last operation (already
    // translated); empty when the form names none.
    virtual std::string GetUndoText() const { return std::string(); }
    // Saving, exporting, the clipboard and printing. The save status of the
    // form's series: 0 unsaved, 1 changed, 2 saved. SaveImages takes the
    // TRQFormSaveOption bits. An export answers true when it was completed
    // (the form reports its own failures). The print pictures are fetched one
    // at a time by index below GetPrintImageCount.
    virtual int GetSaveStatus() const { return 2; }
    virtual bool SaveImages(unsigned options)
    {
        (void)options;
        return false;
    }
    // Bit 0 of options: the whole image instead of the view.
    virtual bool CopyToClipboard(int options)
    {
        (void)options;
        return false;
    }
    virtual bool ExportWindow() { return false; }
    virtual bool ExportEntireImage() { return false; }
    virtual bool ExportRawData() { return false; }
    virtual bool ExportDICOM(bool anonymise)
    {
        (void)anonymise;
        return false;
    }
    virtual int GetPrintImageCount() const { return 0; }
    virtual bool GetPrintImage(int index, TRQPrintBitmap& picture)
    {
        (void)index;
        (void)picture;
        return false;
    }
    // The GUID text of the image the form shows (the current one of several).
    virtual std::string GetActiveImageGuid() const { return std::string(); }
    // The records of the shown series; empty when unknown.
    virtual CSafePtr<CStudy> GetStudy() const { return CSafePtr<CStudy>(); }
    virtual CSafePtr<CPatient> GetPatient() const { return CSafePtr<CPatient>(); }
    // Marks the shown images stored or not stored.
    virtual void SetImageStored(bool stored) { (void)stored; }
    // Image tools: calibration, the window state, the colour map of the
    // pseudo colours, the images of a shown series.
    virtual bool IsCalibrated() const { return false; }
    virtual bool IsMinimized() const { return false; }
    virtual void SetColorMap(const CSafePtr<CColorMap>& map) { (void)map; }
    virtual bool GetSeriesImages(const std::string& seriesGuid, std::vector<CSafePtr<CImage>>& images) const
    {
        (void)seriesGuid;
        images.clear();
        return false;
    }
    // The manager answers the form's requests from now on (the form calls
    // its Form... handlers); the form's destruction ends the binding.
    virtual void BindFormEvents(TRQFormManager* manager) { (void)manager; }
    // The series the form shows; false when it cannot list them.
    virtual bool GetSeriesList(std::vector<CSafePtr<CImageSeries>>& list) const
    {
        (void)list;
        return false;
    }
    // Another form closed the series with the GUID.
    virtual void SeriesClosed(const std::string& guid) { (void)guid; }
    // Images of the series were stored by some form.
    virtual void StoredSeriesRefresh(const CSafePtr<CImageSeries>& series) { (void)series; }
    // The position in the document area and the zoom in percent.
    virtual void GetPosition(int& left, int& top) const
    {
        left = 0;
        top = 0;
    }
    virtual double GetZoom() const { return 0.0; }
    // Drops a link to the form; when it was the only one and closeWhenLast
    // is set, this form closes itself.
    virtual void UnlinkForm(IRQDocumentForm* form, bool closeWhenLast)
    {
        (void)form;
        (void)closeWhenLast;
    }
    // Confirms a delete with the user and names the series it concerns: the
    // GUIDs to drop from the forms, the saved ones among them to delete from
    // the database, and whether this form closes afterwards; false when the
    // user declined or there is nothing to delete.
    virtual bool GetSeriesToDelete(std::vector<std::string>& drop, std::vector<std::string>& remove, bool& closeForm)
    {
        (void)drop;
        (void)remove;
        (void)closeForm;
        return false;
    }
    // The GUIDs of the series a move to another patient takes (a form
    // saves what is unsaved first) and whether this form closes afterwards;
    // false when nothing is to be moved.
    virtual bool GetSeriesToMove(std::vector<std::string>& list, bool& closeForm)
    {
        (void)list;
        (void)closeForm;
        return false;
    }
    // Stops showing the series with the GUID.
    virtual void CloseSeries(const std::string& guid) { (void)guid; }
    // A full-mouth-series form receiving captured images may not be left.
    virtual bool IsReceivingCapture() const { return false; }
    // Closes the form without the save question; true when it closed.
    virtual bool CloseFormWithoutQuery()
    {
        CloseForm();
        return true;
    }
    // Prepares the form for the removal of a study: a full-mouth-series form
    // gives up that study's images and answers whether it could; other forms
    // have nothing to give up.
    virtual bool ReleaseStudy(const std::string& studyGuid)
    {
        (void)studyGuid;
        return true;
    }
    // A full-mouth-series form opens a dragged slot image in a form of its
    // own and returns it; other forms return null.
    virtual IRQDocumentForm* OpenDroppedImage(IRQDragSource* source)
    {
        (void)source;
        return nullptr;
    }
    // A full-mouth-series form that holds the item opens the slot's image in a
    // single-image form of its own and returns it; other forms return null.
    virtual IRQDocumentForm* OpenItemForm(const std::string& guid)
    {
        (void)guid;
        return nullptr;
    }
    // Images dragged onto a study of the study manager: whether the form
    // takes the drag of the source (only drags of its own image view), and
    // the move of the dragged images to the study, naming in studies every
    // study whose images changed.
    virtual bool CanDropToStudy(const IRQOwnedComponent* source, const CSafePtr<CStudy>& study,
                                const CSafePtr<CPatient>& patient)
    {
        (void)source;
        (void)study;
        (void)patient;
        return false;
    }
    virtual void DropToStudy(const IRQOwnedComponent* source, TRQStudyGuidList& studies, const CSafePtr<CStudy>& study,
                             const CSafePtr<CPatient>& patient)
    {
        (void)source;
        (void)studies;
        (void)study;
        (void)patient;
    }
    // Links between forms: a linked form closes with the last form it is
    // linked to (UnlinkForm).
    virtual void LinkForm(IRQDocumentForm* form) { (void)form; }
    virtual bool IsLinkedTo(const IRQDocumentForm* form) const
    {
        (void)form;
        return false;
    }
    virtual void BringToFront() {}
    // Whether a slot or item of the form holds an image of the series (a
    // single-image form answers false).
    virtual bool ContainsSeries(const std::string& seriesGuid) const
    {
        (void)seriesGuid;
        return false;
    }
    // The presence flags of the item with the GUID ("1" per readable image,
    // "0" per missing one); false when the form does not show it.
    virtual bool GetImagePresence(const std::string& guid, std::string& flags) const
    {
        (void)guid;
        (void)flags;
        return false;
    }
    // The shown series with the GUID; false when the form does not show it.
    virtual bool FindSeries(const std::string& guid, CSafePtr<CImageSeries>& series) const
    {
        (void)guid;
        (void)series;
        return false;
    }
    // A stack form finds the image of an image group by group GUID (any
    // letter case) and index within the group.
    virtual bool FindGroupImage(const std::string& groupGuid, int index, int& position, CSafePtr<CImage>& image,
                                CSafePtr<CImageSeries>& series, CSafePtr<CStudy>& study) const
    {
        (void)groupGuid;
        (void)index;
        (void)position;
        (void)image;
        (void)series;
        (void)study;
        return false;
    }
    // The full-mouth series a full-mouth-series form shows; empty for others.
    virtual CSafePtr<CFMSeries> GetFullMouthSeries() const { return CSafePtr<CFMSeries>(); }
    // The device programme text of the shown image (empty when none).
    virtual std::string GetProgrammeText() const { return std::string(); }
    // The panorama association of the tomography study changed.
    virtual void PanoramaAssociationChanged(const std::string& vtStudyGuid) { (void)vtStudyGuid; }
    // Raw-data export: the form's series with the GUID (empty when it has
    // none), the series' images made ready for export (false when refused)
    // and, for a reconstruction form, the image of its slice-scout data.
    virtual CSafePtr<CImageSeries> GetSeriesByGuid(const std::string& guid) const
    {
        (void)guid;
        return CSafePtr<CImageSeries>();
    }
    virtual bool PrepareImagesForExport(const CSafePtr<CImageSeries>& series, std::vector<CSafePtr<CImage>>& images)
    {
        (void)series;
        (void)images;
        return false;
    }
    virtual CSafePtr<CImage> GetSliceScoutImage() const { return CSafePtr<CImage>(); }
    // A picture of the form's client area; empty when none can be made.
    virtual CSafePtr<CImage> GetFormImage() const { return CSafePtr<CImage>(); }
};

// A component in an owner chain: a control, the panel it sits on, the form
// that owns them. The form manager follows the chain to find the document
// form of a control that raised an event.
class IRQOwnedComponent {
public:
    virtual ~IRQOwnedComponent() = default;
    virtual const IRQOwnedComponent* GetOwner() const = 0;
    // The document form this component is, if it is one.
    virtual IRQDocumentForm* AsDocumentForm() const { return nullptr; }
    // The object this component stands for (in this program the control's
    // QObject), for a form to tell which of its items it is; null when none.
    virtual const void* GetItem() const { return nullptr; }
};

// A drag object that carries an image control (an image view): a drop
// concerns the control, not the object.
class IRQControlDragObject : public IRQOwnedComponent {
public:
    virtual const IRQOwnedComponent* GetControl() const = 0;
};

// Makes document forms inside the document area.
class IRQDocumentFormFactory {
public:
    virtual ~IRQDocumentFormFactory() = default;
    // A new, hidden form of the kind, owned by the document area; null when
    // the kind cannot be made here.
    virtual IRQDocumentForm* CreateForm(TRQFormKind kind) = 0;
    // Shows a form made by CreateForm once it is placed.
    virtual void ShowForm(IRQDocumentForm* form) = 0;
};

// The document area: its child forms, topmost first.
class IRQDocumentArea {
public:
    virtual ~IRQDocumentArea() = default;
    virtual int GetChildCount() const = 0;
    // Null for a child that is not a document form.
    virtual IRQDocumentForm* GetChildForm(int index) const = 0;
    virtual IRQDocumentForm* GetActiveForm() const = 0;
    virtual void ActivateChild(IRQDocumentForm* form) = 0;
    // Gives a minimised form its normal window state.
    virtual void RestoreChild(IRQDocumentForm* form) = 0;
    virtual int GetClientWidth() const = 0;
    virtual int GetClientHeight() const = 0;
    virtual void Update() = 0;
    // Tiles the form as the index-th of count forms.
    virtual void TileForm(IRQDocumentForm* form, int index, int count)
    {
        (void)form;
        (void)index;
        (void)count;
    }
};

// The document forms of the area in child order, held as guarded pointers
// taken before any of them is called, so that a form closed meanwhile reads
// as gone. No area: none.
inline std::vector<TRQGuardedPtr<IRQDocumentForm>> GuardedDocumentForms(const IRQDocumentArea* area)
{
    std::vector<TRQGuardedPtr<IRQDocumentForm>> forms;
    for (int i = 0; area && i < area->GetChildCount(); ++i) {
        IRQDocumentForm* form = area->GetChildForm(i);
        if (form && form->GetFormKind() != rqfkNone) {
            forms.emplace_back(form);
        }
    }
    return forms;
}

// System metrics of a window frame.
class IRQFrameMetrics {
public:
    virtual ~IRQFrameMetrics() = default;
    virtual int CaptionHeight() const = 0;
    virtual int FrameWidth() const = 0;
    virtual int FrameHeight() const = 0;
};
