/*
 * Declares the study manager, the abstract window it drives and the button and colour sets the two
 * share. The manager holds settings, studies and rows itself, and the window exists only while it
 * is visible, so the state has to be pushed into a window through the setters of its interface.
 * Control comes back the other way through the methods the window calls, such as those for
 * activation, sorting and drag and drop. Many interface overrides are thin wrappers over
 * operations that return a result, so code that needs to know whether something worked calls the
 * operation itself.
 */
#pragma once
// The study manager: the studies of the current patient, the active study
// and its read-only flag, shown on demand in a stay-on-top tool window. Every
// decision that touches the data (the studies, a new study, edit, delete,
// move, status, activation) is an event the owner answers.

#include <functional>
#include <memory>
#include <string>

#include "container/StudyManagerPorts.h"
#include "patients/StudyColumns.h"
#include "patients/StudyRows.h"
#include "settings/IniWrapper.h"
#include "settings/SizeInfo.h"
#include "shell/FormStatePort.h"
#include "shell/PatientPorts.h"
#include "shell/ShellPorts.h"

class TRQStudyManager;

// Bits of TRQStudyManagerButton (IRQStudyManager::Button) in a set.
using TRQStudyManagerButtons = unsigned;
// Turns a button's ordinal into its bit, so an ordinal has to stay below the number of bits in
// unsigned. Ordinal 3, for instance, gives 1u << 3 = 8.
constexpr TRQStudyManagerButtons StudyButtonBit(IRQStudyManager::Button button) { return 1u << button; }
// The column and refresh buttons are not in this set because the window model adds both to the
// usable buttons without looking at the enabled ones. Leaving them out here therefore does not
// switch them off.
inline constexpr TRQStudyManagerButtons kDefaultStudyManagerButtons =
    StudyButtonBit(IRQStudyManager::smbNew) | StudyButtonBit(IRQStudyManager::smbEdit) |
    StudyButtonBit(IRQStudyManager::smbDelete) | StudyButtonBit(IRQStudyManager::smbActivate) |
    StudyButtonBit(IRQStudyManager::smbMove) | StudyButtonBit(IRQStudyManager::smbClean);

// The colours of the study list (TColor values, 0x00BBGGRR).
struct TRQStudyManagerColors {
    unsigned Marker = 0xFF0000;    // clBlue
    // Also the fallback colour: the window model uses it for a status cell of a non-default study
    // whose status is anything but 2, 3 or 4.
    unsigned Waiting = 0x00FFFF;   // clYellow
    unsigned Captured = 0x0000FF;  // clRed
    unsigned Stored = 0x00FF00;    // clLime
    // Equal to Stored by default, so only the status word tells the two apart until one of the
    // colours is changed.
    unsigned Verified = 0x00FF00;  // clLime
    bool operator==(const TRQStudyManagerColors&) const = default;
};

// The study list window as the manager drives it.
class IRQStudyManagerForm {
public:
    virtual ~IRQStudyManagerForm() = default;
    virtual void SetDictionaryName(const std::string& name) = 0;
    virtual void SetShowCloseButton(bool show) = 0;
    virtual void SetPatientPresent(bool present) = 0;
    virtual void SetColumns(const TRQStudyManagerColumnList& columns) = 0;
    // The window's columns with the widths it shows now.
    virtual const TRQStudyManagerColumnList& GetColumns() = 0;
    // An index among the visible columns, not among all of them. Showing or hiding a column can
    // therefore change which column the same number means.
    virtual int GetSortColumn() const = 0;
    virtual bool GetSortAscending() const = 0;
    virtual bool SetStudies(const TRQStudyInfoContainerList& rows, const std::string& activeGuid, bool readOnly) = 0;
    virtual bool SetActiveStudy(bool readOnly, const TStudyPtr& study) = 0;
    virtual std::string GetSelectedStudyGuid() const = 0;
    virtual void SelectStudy(const std::string& guid) = 0;
    virtual void SetMarkedStudy(const std::string& guid) = 0;
    virtual void SetColors(const TRQStudyManagerColors& colors) = 0;
    virtual void SetKeepDefaultOnTop(bool keep) = 0;
    virtual void SetAllowDefaultStudyEdit(bool allow) = 0;
    virtual void SetShowCleanUpButton(bool show) = 0;
    virtual void SetEnabledButtons(TRQStudyManagerButtons buttons) = 0;
    virtual TRQStudyManagerButtons GetUsableButtons() const = 0;
    virtual void SetBounds(const TRQSizeInfo& bounds) = 0;
    // The anchor is the lower left corner. A fixed window that is resized keeps this point and
    // changes only at its top and right edges.
    virtual void SetFixedPlace(int left, int bottom) = 0;
    virtual void SetFixed(bool fixed) = 0;
    virtual void Show() = 0;
    // The window is no longer the manager's: it frees itself once its
    // current event has ended.
    virtual void DisposeLater() { delete this; }
};

using TRQStudyManagerFormFactory = std::function<std::unique_ptr<IRQStudyManagerForm>(TRQStudyManager& owner)>;
// The column chooser: edits the given copy; true when it closed with OK.
using TRQStudyManagerColumnsEditor =
    std::function<bool(TRQStudyManager& owner, TRQStudyManagerColumnList& columns)>;

// The unsaved-images rule: a reported status 2..4 lowers a stored or verified
// study (or lifts a waiting one) to it; 0 and 1 change nothing, and a captured
// or stored study is never raised. True when the status word changed.
bool ApplyUnsavedStatusRule(int reported, CStudy& study);

// Several interfaces are implemented by one object so that all callers see the same active study,
// rows and button state. The window receives a reference to this object through the factory, so
// the manager has to stay at its address while a window exists; copying is disabled.
class TRQStudyManager : public IRQStudyManager,
                        public IRQStudyManagerEvents,
                        public IRQStudyManagerStudies,
                        public IRQStudyMarker,
                        public IRQStudyManagerPlace {
public:
    TRQStudyManager();
    ~TRQStudyManager() override;
    TRQStudyManager(const TRQStudyManager&) = delete;
    TRQStudyManager& operator=(const TRQStudyManager&) = delete;

    TRQStudyManagerFormFactory FormFactory;
    TRQStudyManagerColumnsEditor ColumnsEditor;

    TRQIniWrapperType SaveSettingsTo = rqiwXml;
    std::string SettingsPath;
    bool ActivateNewStudy = true;
    bool DeleteEmptyOnClean = false;
    // Translation of the texts the component builds (hints, messages).
    std::function<std::string(const std::string&)> Translate;

    // ---- IRQToolWindow ----
    void SetVisible(bool visible) override;
    // There is no separate visibility flag: holding a window means visible, and a null Form means
    // hidden. Code that drops or creates Form changes this answer at once.
    bool GetVisible() const override { return Form != nullptr; }
    void LoadSettings() override { LoadStudySettings(); }
    bool LoadStudySettings();

    // ---- Properties ----
    const std::string& GetDictionaryName() const { return DictionaryName; }
    void SetDictionaryName(const std::string& name);
    bool GetShowCloseButton() const { return ShowCloseButton; }
    void SetShowCloseButton(bool show);
    bool GetKeepDefaultOnTop() const { return KeepDefaultOnTop; }
    void SetKeepDefaultOnTop(bool keep);
    bool GetAllowDefaultStudyEdit() const { return AllowDefaultStudyEdit; }
    // Affects only the edit button. In the window model the default study can be neither deleted
    // nor moved, whatever is set here.
    void SetAllowDefaultStudyEdit(bool allow);
    bool GetShowCleanUpButton() const { return ShowCleanUpButton; }
    // Separate from the smbClean bit of the enabled buttons; the window model works out whether
    // cleaning is usable from that bit and the presence of a patient, without this flag.
    void SetShowCleanUpButton(bool show);
    TRQStudyManagerButtons GetEnabledButtons() const { return EnabledButtons; }
    // Enabled is what the owner permits, usable is what also fits the selection and the patient. A
    // permitted delete is still not usable while the default study is selected.
    void SetEnabledButtons(TRQStudyManagerButtons buttons);
    const TRQStudyManagerColors& GetColors() const { return Colors; }
    void SetColors(const TRQStudyManagerColors& colors);
    const std::string& GetMarkedStudy() const { return MarkedStudy; }
    // An empty GUID means that no study is marked; the cell colouring tests for it explicitly.
    void SetMarkedStudy(const std::string& guid) override;
    bool GetFixed() const { return Fixed; }
    void SetFixed(bool fixed);
    int GetFixedLeft() const { return FixedLeft; }
    int GetFixedBottom() const { return FixedBottom; }
    void SetFixedPlace(int left, int bottom) override;
    const TRQSizeInfo& GetSizeInfo() const { return SizeInfo; }
    const TRQStudyManagerColumnList& GetColumns() const { return Columns; }
    // Gives out the member itself, so a change made through this reference does not reach an open
    // window on its own. The window works on its own column list, which is set through SetColumns.
    TRQStudyManagerColumnList& EditableColumns() { return Columns; }
    const TRQStudyInfoContainerList& GetRows() const { return Rows; }
    const TStudyList& GetStudies() const { return Studies; }
    TStudyPtr GetActiveStudy() const { return ActiveStudy; }
    CSafePtr<CPatient> GetPatientRecord() const { return Patient; }
    IRQStudyManagerForm* GetForm() const { return Form.get(); }

    // ---- IRQStudyManagerStudies ----
    void SetPatient(const CSafePtr<CPatient>& patient) override;
    void ReleasePatient() override;
    void UpdateAllStudyStatuses() override { UpdateAllStatuses(); }
    void UpdateStudyStatus(const std::string& guid) override { UpdateOneStatus(guid); }
    bool GetStudy(const std::string& guid, CSafePtr<CStudy>& study) override;
    bool GetDefaultStudy(CSafePtr<CStudy>& study) override;
    std::string GetActiveStudyGuid() const override { return StudyGuidText(ActiveStudy); }
    bool GetActiveStudyReadOnly() const override { return ActiveReadOnly; }
    // With asNew set, a study that is not yet in the list may be added; the flag is passed on as
    // addWhenMissing. The result is dropped here.
    void UpdateStudy(const CSafePtr<CStudy>& study, bool asNew) override { TakeInStudy(study, asNew); }

    // ---- IRQStudyManager ----
    bool HasUsableButton(Button button) const override { return (GetUsableButtons() & StudyButtonBit(button)) != 0; }
    void ActivateDefaultStudy() override { ActivateDefault(); }
    std::string GetSelectedStudyGuid() const override;
    void NewStudy() override { CreateStudy(); }
    // The interface has no way to report the outcome, so success is a throwaway. Callers that need
    // it use EditOne.
    void EditStudy(const std::string& guid) override
    {
        bool success = false;
        EditOne(guid, success);
    }
    void DeleteStudy(const std::string& guid) override { DeleteOne(guid); }
    void ActivateStudy(const std::string& guid) override { Activate(guid); }
    void MoveStudy(const std::string& guid) override { MoveOne(guid); }
    void EditColumns() override { EditColumnSet(); }
    void RefreshStudies() override { Refresh(); }

    // ---- The operations with their results ----
    TStudyPtr GetDefault() const;
    TRQStudyManagerButtons GetUsableButtons() const;
    void SelectStudy(const std::string& guid);
    bool Activate(const std::string& guid);
    bool ActivateDefault();
    bool Refresh();
    bool EditColumnSet();
    bool SetActiveStudy(const TStudyPtr& study);
    bool DeactivateStudy(const TStudyPtr& study);
    bool CreateStudy();
    void EditOne(const std::string& guid, bool& success);
    bool DeleteOne(const std::string& guid);
    bool MoveOne(const std::string& guid);
    void CleanUp();
    bool AddStudy(const TStudyPtr& study);
    bool TakeInStudy(const TStudyPtr& study, bool addWhenMissing);
    bool UpdateOneStatus(const std::string& guid);
    bool UpdateAllStatuses();
    bool ApplyUnsavedImagesStatus(const TStudyPtr& study);

    // ---- Called by the window ----
    bool ActivateListedStudy(const TStudyPtr& study, TStudyPtr& active, bool& readOnly);
    void StoreFormColumns();
    void FormClosed();
    // Called by the window model after it has changed the sort column or direction and sorted
    // again, so the new values can already be read from the window.
    void StoreSortColumn();
    // Called only when the computed set differs from the previous one, and after the window has
    // stored the new set.
    void UsableButtonsChanged();
    bool DragOverStudy(IRQOwnedComponent* item, const TStudyPtr& study);
    void DragDropToStudy(IRQOwnedComponent* item, const TStudyPtr& study);
    void StudyDoubleClicked(const TStudyPtr& study);
    void SetDialogBounds(int left, int top, int width, int height, bool maximized);

    // The row hint (given to the rows as their builder).
    void BuildStudyHint(TRQStudyInfoContainer& row, std::string& hint, const TStudyPtr& study) const;

private:
    std::string Tr(const std::string& text) const;
    void RefreshWindow();
    void Inform(const std::string& text);

    // Sole owner of the window. DisposeLater deletes the object by default, so ownership has to be
    // released from this pointer before that call, or the window would be deleted twice.
    std::unique_ptr<IRQStudyManagerForm> Form;
    std::string DictionaryName = "Dictionary1";
    bool ShowCloseButton = true;
    bool KeepDefaultOnTop = true;
    bool AllowDefaultStudyEdit = true;
    bool ShowCleanUpButton = true;
    TRQStudyManagerButtons EnabledButtons = kDefaultStudyManagerButtons;
    TRQStudyManagerColors Colors;
    std::string MarkedStudy;
    bool Fixed = false;
    int FixedLeft = 0;
    int FixedBottom = 0;
    TRQSizeInfo SizeInfo;
    CSafePtr<CPatient> Patient;
    TRQStudyManagerColumnList Columns;
    TStudyPtr ActiveStudy;
    // Belongs to ActiveStudy and has meaning only together with it, so the two have to change as a
    // pair.
    bool ActiveReadOnly = false;
    TStudyList Studies;
    TRQStudyInfoContainerList Rows;
};
