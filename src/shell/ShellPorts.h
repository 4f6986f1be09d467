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
#include "settings/RQError.h"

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
};

// The patient list: the open patients, one of them active.
class IRQPatientList : public IRQComponent {
public:
    virtual void AddPatient(const CSafePtr<CPatient>& patient, bool activate) = 0;
    virtual int GetPatientCount() const = 0;
    virtual CSafePtr<CPatient> GetActivePatient() const = 0;
    // Closes every open patient; false when one refused.
    virtual bool CloseAllPatients() = 0;
    virtual bool ClosePatient(const std::string& guid) = 0;
    // Several patients may be open at once.
    virtual bool IsMultiPatientMode() const { return false; }
    virtual void SetVisible(bool visible) = 0;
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
    virtual bool GetHIPAAMode() const = 0;
    virtual bool GetShowImageFolder() const = 0;
    virtual int GetIgnoreImageBorderWidth() const = 0;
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

// The clipboard as far as the question at program end needs it.
class IRQClipboard {
public:
    virtual ~IRQClipboard() = default;
    // True when the clipboard holds a picture that this program put there.
    virtual bool OwnsImage() const = 0;
    virtual void Clear() = 0;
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
