#pragma once
// What the shell uses of the components of other folders: one small port per
// component, holding only the operations the shell calls. The program fills
// them with the real components as they exist; a component this edition or
// this build does not have is a null pointer, and every use tests it first.

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "coretal/SafePtr.h"
#include "database/DatabaseInterface.h"
#include "database/PatientFunctions.h"
#include "database/Person.h"
#include "settings/RQError.h"

class CImage;
class CPatient;

// Sorted names without duplicates.
using TRQNameList = std::set<std::string>;

// What every component the container creates shares: its busy and error
// events (bound straight to the main form) and its own settings load.
class IRQComponent {
public:
    virtual ~IRQComponent() = default;
    // Loads the component's own settings; the default has none.
    virtual void LoadSettings() {}
    std::function<void(void* sender)> OnBusyStart;
    std::function<void(void* sender)> OnBusyEnd;
    std::function<void(void* sender, TRQError& error)> OnError;
};

// Message dialog types and buttons of the shared message dialog.
enum TRQMsgDlgType { rqmtInformation = 0, rqmtWarning = 1, rqmtError = 2, rqmtConfirmation = 3 };
enum TRQMsgDlgButtons { rqmbOK = 1, rqmbYesNo = 2, rqmbOKCancel = 3 };
enum TRQModalResult { rqmrNone = 0, rqmrOK = 1, rqmrCancel = 2, rqmrYes = 6, rqmrNo = 7 };

// The application-wide message dialog and the error dialog.
class IRQMessageDialogs {
public:
    virtual ~IRQMessageDialogs() = default;
    // The text is shown as given (callers translate first); answers the modal
    // result.
    virtual int ShowMessageDialog(const std::string& text, TRQMsgDlgType type, TRQMsgDlgButtons buttons) = 0;
    virtual void ShowErrorDialog(const TRQError& error) = 0;
    // The same with a check box under the text; checked is its state when the
    // dialog closed (the default shows no check box and leaves it false).
    virtual int ShowMessageDialogWithCheckBox(const std::string& text, const std::string& checkText, TRQMsgDlgType type,
                                              TRQMsgDlgButtons buttons, bool& checked)
    {
        (void)checkText;
        checked = false;
        return ShowMessageDialog(text, type, buttons);
    }
};

// Menus and toolbars built from XML, and the action states set by name.
class IRQToolbarContainer : public IRQComponent {
public:
    virtual void SetActionVisibility(const std::string& name, bool visible) = 0;
    virtual void SetActionCheck(const std::string& name, bool checked) = 0;
    virtual bool GetActionCheck(const std::string& name) = 0;
    // Enables exactly the listed actions.
    virtual void SetEnabledActions(const TRQNameList& names) = 0;
    virtual bool GetToolbarVisible(const std::string& caption) = 0;
    virtual void SetToolbarVisible(const std::string& caption, bool visible) = 0;
    // An unavailable toolbar is hidden and left out of the toolbar menu.
    virtual void SetToolbarAvailability(const std::string& caption, bool available) = 0;
    virtual void SetLanguage(const std::string& language) = 0;
    virtual void SetLanguageAndToolbarMenusEnabled(bool enabled) = 0;
    // Builds the toolbars and the main menu from their documents.
    virtual void LoadToolbars(const std::string& toolbarXml) = 0;
    virtual void LoadMainMenu(const std::string& menuXml) = 0;

    // Tool selectors: the colour palette and the grid sizes offered, in order.
    virtual void AddColor(unsigned color) { (void)color; }
    virtual void AddGridSizeSelection(int columns, int rows)
    {
        (void)columns;
        (void)rows;
    }
    // A multi-select action: the main action runs the selected sub-action,
    // the list action opens the list of sub-actions.
    virtual void AddMultiSelectGroup(const std::string& mainAction, const std::string& listAction,
                                     const std::vector<std::string>& subActions)
    {
        (void)mainAction;
        (void)listAction;
        (void)subActions;
    }
    // Selects a sub-action (with notification; an index out of range is the
    // multi-select container's to refuse).
    virtual void SelectMultiSelectIndex(const std::string& mainAction, int index)
    {
        (void)mainAction;
        (void)index;
    }
    // Fills the drop-downs with the sub-actions and their selections.
    virtual void NotifyMultiSelections() {}
    // Checks a choice of an action's drop-down; with execute the action
    // runs as well.
    virtual void SetMultiSelectIndex(const std::string& action, int index, bool execute)
    {
        (void)action;
        (void)index;
        (void)execute;
    }
    // Adds an entry to the drop-down list of an action (a colour map under
    // the pseudo-colour action).
    virtual void AddMultiSelectItem(const std::string& action, const std::string& text)
    {
        (void)action;
        (void)text;
    }
    // The name of the selected sub-action of a multi-select group; false
    // when none is selected.
    virtual bool GetMultiSelection(const std::string& mainAction, std::string& action)
    {
        (void)mainAction;
        (void)action;
        return false;
    }
    // Selects a sub-action without notification; false for an unknown group
    // or an index out of range.
    virtual bool SetMultiSelection(const std::string& mainAction, int index)
    {
        (void)mainAction;
        (void)index;
        return false;
    }
};

// A tool window whose visibility the shell switches.
class IRQToolWindow : public IRQComponent {
public:
    virtual void SetVisible(bool visible) = 0;
    virtual bool GetVisible() const = 0;
    // Raised when the window was shown or hidden; byUser is false when the
    // change came from SetVisible.
    std::function<void(bool byUser)> OnVisibilityChanged;
    // Raised by the image controller when a look-up-table preset was clicked.
    std::function<void(int preset)> OnPresetClick;
};

// The document area.
class IRQMDIParent {
public:
    virtual ~IRQMDIParent() = default;
    virtual void Cascade() = 0;
    virtual void Tile() = 0;
    virtual void MinimizeAll() = 0;
    // Caption text colours (0x00BBGGRR) of the document windows of one group;
    // enabled false gives them back the system colours.
    virtual void SetCaptionColor(const std::string& group, bool enabled, unsigned activeColor, unsigned inactiveColor)
    {
        (void)group;
        (void)enabled;
        (void)activeColor;
        (void)inactiveColor;
    }
};

// The patient list: the open patients, one of them active.
class IRQPatientList : public IRQComponent {
public:
    virtual void AddPatient(const CSafePtr<CPatient>& patient, bool activate) = 0;
    // Opens a patient with the result of locking it in the database.
    virtual void AddPatient(const CSafePtr<CPatient>& patient, bool locked, bool activate)
    {
        (void)locked;
        AddPatient(patient, activate);
    }
    virtual int GetPatientCount() const = 0;
    virtual CSafePtr<CPatient> GetActivePatient() const = 0;
    // Closes every open patient; false when one refused.
    virtual bool CloseAllPatients() = 0;
    virtual bool ClosePatient(const std::string& guid) = 0;
    // Several patients may be open at once.
    virtual bool IsMultiPatientMode() const { return false; }
    virtual void SetVisible(bool visible) = 0;
    virtual std::string GetActivePatientGuid() const
    {
        CSafePtr<CPatient> patient = GetActivePatient();
        return patient.Get() ? patient->GetGuid().GetString() : std::string();
    }
    virtual TRQPatientName GetActivePatientName() const { return TRQPatientName(); }
    virtual bool IsPatientOpen(const std::string& guid) const
    {
        (void)guid;
        return false;
    }
    // Replaces the open entry with the same GUID; false when none is open.
    virtual bool UpdatePatient(const CSafePtr<CPatient>& patient)
    {
        (void)patient;
        return false;
    }

    // Events (sender = the patient list).
    std::function<void(void* sender)> OnOpenPatient;
    std::function<void(void* sender, CSafePtr<CPatient>& patient)> OnPatientActivated;
    std::function<void(void* sender, CSafePtr<CPatient>& patient)> OnPatientDeactivated;
    // success arrives true; the handler sets it false to refuse the close.
    std::function<void(void* sender, CSafePtr<CPatient>& patient, bool& success)> OnPatientCloseQuery;
    std::function<void(void* sender, CSafePtr<CPatient>& patient)> OnPatientClosing;
};

// The patient search dialog.
class IRQPatientSearch : public IRQComponent {
public:
    virtual void SetAutoSearchOnOpen(bool value) = 0;
    virtual void SetAllowPatientEdit(bool value) = 0;
    virtual void SetAllowSearchByImageDate(bool value) = 0;
    virtual void SetDICOMMode(bool value) = 0;
    // Shows the dialog modally; true when a patient was opened.
    virtual bool Execute() = 0;
    // 0 normal (opens the chosen patient), 1 transfer, 2 export (the caller
    // reads the chosen patient).
    virtual void SetMode(int mode) { (void)mode; }
    virtual CSafePtr<CPatient> GetPatient() const { return CSafePtr<CPatient>(); }
    virtual bool ReleasePatient() { return true; }

    // Events (sender = the patient search); flags passed by reference are the
    // handler's answers.
    std::function<void(void* sender, TRQPatientSearchCriteria criteria, std::list<CSafePtr<CPatient>>& patients,
                       bool& success, bool& tooManyHits)>
        OnGetPatientList;
    std::function<void(void* sender, const std::string& guid, CSafePtr<CPatient>& patient, bool& found)>
        OnGetSinglePatient;
    std::function<void(void* sender, CSafePtr<CPatient> patient)> OnPatientRefresh;
    std::function<void(void* sender, CSafePtr<CPatient>& patient, bool& success)> OnCreatePatient;
    std::function<void(void* sender, CSafePtr<CPatient> patient, bool& success)> OnAllowDeletePatient;
    std::function<void(void* sender, CSafePtr<CPatient> patient, bool& success)> OnDeletePatient;
    std::function<void(void* sender, CSafePtr<CPatient> patient, bool& dataChanged, bool& selected)> OnPatientInfo;
    std::function<void(void* sender, CSafePtr<CPatient> patient)> OnPatientOpen;
    std::function<void(void* sender, TPhysicianList& physicians, bool& success)> OnGetPhysicianList;
    std::function<void(void* sender, bool& success)> OnCleanUpPatients;
};

// The image dialog (thumbnails of the active patient's series).
class IRQImageDialog : public IRQComponent {
public:
    virtual void SetReadOnly(bool value) = 0;
    virtual void SetShowExportButton(bool value) = 0;
    virtual void SetShowStoreButton(bool value) = 0;
    virtual void SetDICOMMode(bool value) = 0;
    virtual void SetVisibleRows(const std::vector<std::string>& rows) = 0;
    // Shows the dialog for the patient.
    virtual bool Execute(const CSafePtr<CPatient>& patient) = 0;
    // The tooth the dialog selects first (0 and 0: none).
    virtual void SetToothPreselection(int toothNumber, int toothQuadrant)
    {
        (void)toothNumber;
        (void)toothQuadrant;
    }

    // Series events (sender = the image dialog); result flags arrive as the
    // dialog preset them and are the handler's answers.
    std::function<void(void* sender, int count)> OnBeginOpen;
    std::function<void(void* sender, CSafePtr<CImageSeries> series, CSafePtr<CPatient> patient, bool& result)>
        OnSeriesOpen;
    std::function<void(void* sender)> OnEndOpen;
    std::function<void(void* sender, CSafePtr<CPatient>& target, bool& result)> OnGetTransferTarget;
    std::function<void(void* sender, bool& result, CSafePtr<CPatient> target, CSafePtr<CImageSeries> series)>
        OnSeriesTransfer;
    std::function<void(void* sender, bool& result, CSafePtr<CImageSeries> series)> OnSeriesRestore;
    std::function<void(void* sender, bool& result, CSafePtr<CImageSeries> series)> OnSeriesDelete;
    std::function<void(void* sender, CSafePtr<CImageSeries> series, bool& result)> OnSeriesArchivedQuery;
    std::function<void(void* sender, CSafePtr<CImageSeries> series, bool& result)> OnSeriesOpenQuery;
    std::function<void(void* sender, CSafePtr<CImageSeries> series, bool& result)> OnSeriesLock;
    std::function<void(void* sender, CSafePtr<CImageSeries> series, bool& result)> OnSeriesUnlock;
    std::function<void(void* sender, CSafePtr<CImageSeries> series, std::vector<std::string>* guids)>
        OnGetBelongsToVTStudy;
    std::function<void(void* sender, const std::string& vtStudyGuid, std::vector<std::string>* guids)>
        OnGetVTStudySeries;
    // The series of one study, or of the patient when the study is empty.
    std::function<void(void* sender, std::list<CSafePtr<CImageSeries>>& series, CSafePtr<CStudy> study,
                       CSafePtr<CPatient> patient)>
        OnGetSeriesList;
    // The selected series to store in the DICOM archive.
    std::function<void(void* sender, CSafePtr<CPatient> patient, CSafePtr<CStudy> study,
                       std::vector<CSafePtr<CImageSeries>> series)>
        OnStoreSeries;

    // Full-mouth-series events (sender = the image dialog).
    std::function<void(void* sender, std::list<CSafePtr<CFMSeries>>& list, CSafePtr<CStudy> study,
                       CSafePtr<CPatient> patient)>
        OnGetFMSList;
    std::function<void(void* sender, bool& result, CSafePtr<CFMSeries> fms, CSafePtr<CPatient> patient)> OnFMSOpen;
    std::function<void(void* sender, CSafePtr<CFMSeries> fms, CSafePtr<CPatient> patient, bool& result)>
        OnFMSArchivedQuery;
    std::function<void(void* sender, CSafePtr<CFMSeries> fms, bool& result)> OnFMSRestore;
    std::function<void(void* sender, CSafePtr<CFMSeries> fms, bool& result)> OnFMSDelete;
    std::function<void(void* sender, bool& result, CSafePtr<CPatient> target, CSafePtr<CFMSeries> fms)> OnFMSTransfer;
    std::function<void(void* sender, CSafePtr<CFMSeries> fms, bool& result)> OnFMSOpenQuery;
    std::function<void(void* sender, CSafePtr<CFMSeries> fms)> OnRefreshFMS;
    std::function<void(void* sender, CSafePtr<CFMSeries> fms, bool& result)> OnFMSLock;
    std::function<void(void* sender, CSafePtr<CFMSeries> fms, bool& result)> OnFMSUnlock;
    std::function<void(void* sender, const std::string& guid, bool& result)> OnFMSExists;
};

// The options dialog: the program's options and their dialog forms.
class IRQOptionsDialog : public IRQComponent {
public:
    virtual void LoadSettings() = 0;
    // 0 program options, 1 image defaults, 2 to 4 sensor settings.
    virtual bool Execute(int mode) = 0;
    // 0 normal, 1 DICOM, 2 automatic.
    virtual int GetModeSelection() const = 0;
    virtual void SetModeSelection(int mode) = 0;
    // How panoramic image groups show: 0 one window per image, 1 the
    // group's images in one window; and whether the toolbar offers the
    // button that switches between the two.
    virtual void SetStackImageViewMode(int mode) { (void)mode; }
    virtual void SetShowStackImageViewModeButton(bool show) { (void)show; }
    // Which settings pages the dialog offers: the cone-beam volume, the
    // full-mouth series and the tomography settings, and the devices' image
    // defaults (false: none of the X-ray modalities).
    virtual void SetCBCTSettingsVisible(bool visible) { (void)visible; }
    virtual void SetFMSSettingsVisible(bool visible) { (void)visible; }
    virtual void SetVTSettingsVisible(bool visible) { (void)visible; }
    virtual void SetXrayModalitiesVisible(bool visible) { (void)visible; }
    virtual bool GetHIPAAMode() const = 0;
    virtual bool GetShowImageFolder() const = 0;
    virtual int GetIgnoreImageBorderWidth() const = 0;
    // Whether the notice on a generated patient ID is shown.
    virtual bool GetShowPatIDAutoGeneratedMessage() const { return true; }
    virtual void SetShowPatIDAutoGeneratedMessage(bool value) { (void)value; }
    // The histogram scale of the image controller, kept with the options.
    virtual void SetUseLogarithmicHistogramScale(bool value) { (void)value; }
    // The file the launch action opens; empty when unset.
    virtual std::string GetLaunchFile() const { return std::string(); }
    // The battery controls of the sensor settings: the wear-counter reset,
    // the refresh button and its kind (0 start, 1 abort a refresh).
    virtual void SetAllowClearBatteryWear(bool value) { (void)value; }
    virtual void SetAllowRefreshButton(bool value) { (void)value; }
    virtual void SetRefreshButtonType(int type) { (void)type; }
    // Image defaults per device model (a TRQXrayModality): 0 never, 1
    // automatic, 2 always ignore an image border; the automatic operations;
    // the presets and the pixel-average limit below which an image keeps
    // its original look. The models with settings of their own.
    virtual int GetIgnoreImageBorderStyle() const { return 0; }
    virtual std::vector<int> GetModelsWithSettings() const { return {}; }
    virtual int GetAutoOperationCount(int model) const
    {
        (void)model;
        return 0;
    }
    virtual int GetAutoOperation(int model, int index) const
    {
        (void)model;
        (void)index;
        return 0;
    }
    virtual int GetPresetType(int model) const
    {
        (void)model;
        return 0;
    }
    virtual int GetWindowingPriority(int model, int preset) const
    {
        (void)model;
        (void)preset;
        return 1;
    }
    virtual int GetBrightness(int model, int preset) const
    {
        (void)model;
        (void)preset;
        return 50;
    }
    virtual int GetContrast(int model, int preset) const
    {
        (void)model;
        (void)preset;
        return 0;
    }
    virtual double GetGamma(int model, int preset) const
    {
        (void)model;
        (void)preset;
        return 1.0;
    }
    virtual int GetImageOriginalityPixelAverageLimit(int model) const
    {
        (void)model;
        return 0;
    }
};

// The study manager tool window.
class IRQStudyManager : public IRQToolWindow {
public:
    enum Button { smbNew = 0, smbEdit, smbDelete, smbActivate, smbMove, smbClean, smbColumns, smbRefresh };
    virtual bool HasUsableButton(Button button) const = 0;
    virtual void ActivateDefaultStudy() = 0;
    virtual std::string GetSelectedStudyGuid() const = 0;
    virtual void NewStudy() = 0;
    virtual void EditStudy(const std::string& guid) = 0;
    virtual void DeleteStudy(const std::string& guid) = 0;
    virtual void ActivateStudy(const std::string& guid) = 0;
    virtual void MoveStudy(const std::string& guid) = 0;
    virtual void EditColumns() = 0;
    virtual void RefreshStudies() = 0;
};

// What a paste finds on the clipboard.
enum TRQClipboardImage { rqciNone = 0, rqciImage = 1, rqciTooBig = 2 };

// The clipboard: the question at program end, the marking of a picture this
// program put there, and pictures to paste.
class IRQClipboard {
public:
    virtual ~IRQClipboard() = default;
    // True when the clipboard holds a picture that this program put there.
    virtual bool OwnsImage() const = 0;
    virtual void Clear() = 0;
    // The picture on the clipboard carries this program's marker from now
    // on; false when it holds no picture.
    virtual bool ClaimImage() { return false; }
    // The picture on the clipboard as a new image (rqciImage); rqciNone
    // without a picture, rqciTooBig for one beyond the image container's size
    // limit.
    virtual int GetImage(CSafePtr<CImage>& image)
    {
        (void)image;
        return rqciNone;
    }
};

// OpenGL facts that decide whether a volume may open.
class IRQOpenGLInfo {
public:
    virtual ~IRQOpenGLInfo() = default;
    // False also when the driver could not be asked (no rendering context).
    virtual bool IsOpenGLExtensionSupported(const std::string& name) = 0;
    // The largest 3D texture edge; false and 0 when it could not be asked.
    virtual bool GetMax3DTextureSize(int& size) = 0;
};
