/*
 * Sets up the viewer's patient list, patient search and error reporting with one fixed
 * configuration. The two Make functions each fill in a new object and hand its ownership to the
 * caller; nothing is kept here. The settings path is passed through unchanged.
 */
#include "patients/qt/ViewerPatients.h"

#include "controls/qt/RQErrorDialog.h"
#include "patients/PatientErrors.h"
#include "patients/qt/FormPatientList.h"
#include "patients/qt/FormPatientSearch.h"

void InstallPatientErrorDialog()
{
    // The lambda captures nothing, so it may stay installed without depending on the lifetime of
    // any object.
    SetPatientErrorDialog([](TRQError& error) { ShowErrorDialog(error); });
}

std::unique_ptr<TRQPatientList> MakeViewerPatientList(const std::string& settingsPath)
{
    auto list = std::make_unique<TRQPatientList>();
    list->SettingsPath = settingsPath;
    list->SaveSettingsTo = rqiwXml;
    list->SetMultiPatient(false);
    list->SetVisible(false);
    list->SetAllowClose(false);
    list->SetActiveColor(kPatientListYellow);
    // Visible and enabled buttons take the same set; changing just one would separate what is
    // offered from what can be pressed.
    list->SetVisibleButtons(kDefaultPatientListButtons);
    list->SetEnabledButtons(kDefaultPatientListButtons);
    list->DialogFactory = PatientListWindowFactory();
    return list;
}

std::unique_ptr<TRQPatientSearch> MakeViewerPatientSearch(const std::string& settingsPath,
                                                          const std::string& dictionaryName)
{
    auto search = std::make_unique<TRQPatientSearch>();
    search->SettingsPath = settingsPath;
    search->DictionaryName = dictionaryName;
    search->TooManyHitsNotification = true;
    search->NewPatientDefValueMode = rqdvmCriteria;
    search->ActionAfterNew = rqafSearchByName;
    search->ShowCleanUpButton = false;
    search->SearchModalities = TRQImageTypes{rqitPanorama, rqitCephalo, rqitIntra, rqitPhoto, rqitCBCTVolume};
    search->FormFactory = PatientSearchWindowFactory();
    return search;
}
