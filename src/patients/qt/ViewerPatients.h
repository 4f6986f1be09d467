#pragma once
// The patient list and patient search as this program sets them up, with
// their windows and the error dialog installed.

#include <memory>
#include <string>

#include "patients/RQPatientList.h"
#include "patients/RQPatientSearch.h"

// Shows error records that no OnError handler took in the error dialog.
void InstallPatientErrorDialog();

// Single-patient mode, hidden, not closable by the user, the active patient
// in yellow, Activate and Close offered.
std::unique_ptr<TRQPatientList> MakeViewerPatientList(const std::string& settingsPath);
// The too-many-hits notice, New prefilled from the criteria and followed by a
// name search, no Clean Up, the panoramic, cephalometric, intraoral, photo and
// cone-beam modalities.
std::unique_ptr<TRQPatientSearch> MakeViewerPatientSearch(const std::string& settingsPath,
                                                          const std::string& dictionaryName);
