#pragma once
// The open patients and the active one. Every change is announced through
// events; the owner does the real work (closing image windows, updating the
// other components) and may refuse a close. In multi-patient mode the list
// can show a small stay-on-top window listing the open patients.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "coretal/SafePtr.h"
#include "database/Patient.h"
#include "database/PatientFunctions.h"
#include "settings/IniWrapper.h"
#include "settings/RQError.h"
#include "shell/ShellPorts.h"

class TRQPatientList;

// Colours keep the 0x00BBGGRR order; system colours have the top byte 0xFF.
using TRQPatientListColor = std::uint32_t;
constexpr TRQPatientListColor kPatientListBtnFace = 0xFF00000F;
constexpr TRQPatientListColor kPatientListWindow = 0xFF000005;
constexpr TRQPatientListColor kPatientListRed = 0x000000FF;
constexpr TRQPatientListColor kPatientListYellow = 0x0000FFFF;

// Toolbar items of the patient list window.
enum TRQPatientListButton { plbOpen = 0, plbNew = 1, plbEdit = 2, plbActivate = 3, plbClose = 4 };
// A set of TRQPatientListButton values, bit n for value n.
using TRQPatientListButtons = unsigned;
constexpr TRQPatientListButtons PatientListButtonBit(TRQPatientListButton button) { return 1u << button; }
constexpr TRQPatientListButtons kDefaultPatientListButtons =
    PatientListButtonBit(plbActivate) | PatientListButtonBit(plbClose);

// The window that lists the open patients, as the list drives it.
class IRQPatientListDialog {
public:
    virtual ~IRQPatientListDialog() = default;
    // Rebuilds the rows from the list's open patients.
    virtual void UpdateList() = 0;
    virtual void ClearList() = 0;
    virtual void UpdateVisibleButtons() = 0;
    virtual void UpdateEnabledButtons() = 0;
    // Redraws the rows (the active one is marked).
    virtual void RepaintList() = 0;
    virtual void SetDialogColor(TRQPatientListColor color) = 0;
    virtual void SetListColor(TRQPatientListColor color) = 0;
    // The window's close command is offered only with the system menu.
    virtual void SetSystemMenu(bool value) = 0;
    // Closes the window; it calls the owner's DialogClosed and frees itself.
    virtual void CloseDialog() = 0;
    virtual void ForceStayOnTop() = 0;
};

// Creates the window (shown at once) for its owner; may raise.
using TRQPatientListDialogFactory = std::function<IRQPatientListDialog*(TRQPatientList& owner)>;

class TRQPatientList : public IRQPatientList {
public:
    TRQPatientList();
    ~TRQPatientList() override;
    TRQPatientList(const TRQPatientList&) = delete;
    TRQPatientList& operator=(const TRQPatientList&) = delete;

    // The window maker (the Qt layer sets it); without one no window shows.
    TRQPatientListDialogFactory DialogFactory;

    void* MainForm = nullptr;
    TRQIniWrapperType SaveSettingsTo = rqiwXml;
    std::string SettingsPath;

    // Queries.
    CSafePtr<CPatient> GetActivePatient() const override { return ActivePatient; }
    std::string GetActivePatientGuid() const override;
    TRQPatientName GetActivePatientName() const override;
    bool GetActivePatientLocked() const;
    bool GetPatientActive() const { return ActivePatient.Get() != nullptr; }
    int GetPatientCount() const override { return static_cast<int>(Patients.size()); }
    int GetVisibleButtonCount() const;
    bool IsPatientOpen(const std::string& guid) const override;
    // The open patients in the order they were opened.
    const std::vector<CSafePtr<CPatient>>& GetPatients() const { return Patients; }

    // Operations.
    void AddPatient(const CSafePtr<CPatient>& patient, bool locked, bool activate) override;
    void AddPatient(const CSafePtr<CPatient>& patient, bool activate) override { AddPatient(patient, true, activate); }
    void SetActivePatientGuid(const std::string& guid);
    bool ClosePatient(const std::string& guid) override;
    bool CloseInactivePatients();
    bool CloseAll();
    bool CloseAllPatients() override { return CloseAll(); }
    bool UpdatePatient(const CSafePtr<CPatient>& patient) override;
    bool ShowDialog();
    void DialogClosed();
    void ForceStayOnTop();
    void HandleErrorMessage(TRQError& error);
    bool IsMultiPatientMode() const override { return MultiPatient; }

    // Properties.
    bool GetVisible() const { return Visible; }
    void SetVisible(bool value) override;
    bool GetMultiPatient() const { return MultiPatient; }
    void SetMultiPatient(bool value);
    bool GetAllowClose() const { return AllowClose; }
    void SetAllowClose(bool value);
    bool GetAutoHide() const { return false; }
    void SetAutoHide(bool value);
    TRQPatientListColor GetDialogColor() const { return DialogColor; }
    void SetDialogColor(TRQPatientListColor value);
    TRQPatientListColor GetListColor() const { return ListColor; }
    void SetListColor(TRQPatientListColor value);
    TRQPatientListColor GetActivePatientColor() const { return ActivePatientColor; }
    void SetActiveColor(TRQPatientListColor value);
    TRQPatientListButtons GetVisibleButtons() const { return VisibleButtons; }
    void SetVisibleButtons(TRQPatientListButtons value);
    TRQPatientListButtons GetEnabledButtons() const { return EnabledButtons; }
    void SetEnabledButtons(TRQPatientListButtons value);
    IRQPatientListDialog* GetDialog() const { return Dialog; }

    // Events of the window's toolbar and of visibility changes (the patient
    // events are those of IRQPatientList).
    std::function<void(void* sender)> OnNewPatient;
    std::function<void(void* sender, CSafePtr<CPatient>& patient)> OnEditPatient;
    std::function<void(void* sender)> OnVisibilityChanged;

private:
    int IndexOfGuid(const std::string& guid) const;
    void Activate(const CSafePtr<CPatient>& patient);
    void FireDeactivated(CSafePtr<CPatient> patient);
    void CloseDialogIfAny();

    IRQPatientListDialog* Dialog = nullptr;
    std::vector<CSafePtr<CPatient>> Patients;
    std::vector<std::string> LockedFlags;
    CSafePtr<CPatient> ActivePatient;

    bool Visible = false;
    bool MultiPatient = true;
    bool AllowClose = false;
    TRQPatientListColor DialogColor = kPatientListBtnFace;
    TRQPatientListColor ListColor = kPatientListWindow;
    TRQPatientListColor ActivePatientColor = kPatientListRed;
    TRQPatientListButtons VisibleButtons = kDefaultPatientListButtons;
    TRQPatientListButtons EnabledButtons = kDefaultPatientListButtons;
};

// GUID texts compare without letter case.
bool SamePatientGuid(const std::string& a, const std::string& b);
