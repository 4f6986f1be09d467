#pragma once
// The patient search: a modal dialog that finds patients by name, date of
// birth, one identifier, the age of the newest image and a modality, lists
// the hits and lets the user open, inspect, create, delete or clean up
// patients. It never touches the database: every data access is an event the
// owner answers.

#include <functional>
#include <list>
#include <memory>
#include <string>

#include "coretal/SafePtr.h"
#include "database/Patient.h"
#include "metadata/ImageEnums.h"
#include "settings/IniWrapper.h"
#include "settings/RQError.h"
#include "shell/ShellPorts.h"

class TRQPatientSearch;

enum TRQPatientSearchMode { rqpsNormal = 0, rqpsTransfer = 1, rqpsExport = 2 };
enum TRQNewPatientDefValueMode { rqdvmEmpty = 0, rqdvmCriteriaIfNoResults = 1, rqdvmCriteria = 2 };
enum TRQActionAfterNewPatient { rqafNone = 0, rqafClearCriteria = 1, rqafSearchByName = 2 };

// Modal results of the search window.
enum TRQSearchModalResult { rqsmNone = 0, rqsmOK = 1, rqsmCancel = 2, rqsmAbort = 3 };

// The search window as the component runs it.
class IRQPatientSearchForm {
public:
    virtual ~IRQPatientSearchForm() = default;
    // Shows the window modally; answers its modal result.
    virtual int ShowModal() = 0;
    // Closes the window with the abort result.
    virtual void Abort() = 0;
};

using TRQPatientSearchFormFactory = std::function<std::unique_ptr<IRQPatientSearchForm>(TRQPatientSearch& owner)>;

class TRQPatientSearch : public IRQPatientSearch {
public:
    TRQPatientSearch() = default;
    ~TRQPatientSearch() override = default;
    TRQPatientSearch(const TRQPatientSearch&) = delete;
    TRQPatientSearch& operator=(const TRQPatientSearch&) = delete;

    // The window maker (the Qt layer sets it); without one Execute answers false.
    TRQPatientSearchFormFactory FormFactory;

    TRQIniWrapperType SaveSettingsTo = rqiwXml;
    std::string SettingsPath;
    std::string DictionaryName;
    TRQPatientSearchMode Mode = rqpsNormal;
    bool DICOMMode = false;
    bool ForceSelect = false;
    bool TooManyHitsNotification = false;
    TRQNewPatientDefValueMode NewPatientDefValueMode = rqdvmEmpty;
    TRQActionAfterNewPatient ActionAfterNew = rqafNone;
    bool ShowCleanUpButton = true;
    bool AutoSearchOnOpen = false;
    bool AllowPatientEdit = true;
    bool AllowSearchByImageDate = true;
    TRQImageTypes SearchModalities;
    // The patient chosen by the last Execute.
    CSafePtr<CPatient> Patient;

    bool Execute() override;
    bool Abort();
    bool ReleasePatient() override;
    void HandleErrorMessage(TRQError& error);
    bool IsOpen() const { return Form != nullptr; }

    // The port's setters.
    void SetAutoSearchOnOpen(bool value) override { AutoSearchOnOpen = value; }
    void SetAllowPatientEdit(bool value) override { AllowPatientEdit = value; }
    void SetAllowSearchByImageDate(bool value) override { AllowSearchByImageDate = value; }
    void SetDICOMMode(bool value) override { DICOMMode = value; }
    void SetMode(int mode) override;
    CSafePtr<CPatient> GetPatient() const override { return Patient; }

    // The event port's busy events, raised by the window too.
    void DoBusyStart();
    void DoBusyEnd();

private:
    IRQPatientSearchForm* Form = nullptr;
};
