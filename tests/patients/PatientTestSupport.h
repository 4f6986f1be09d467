/*
 * Builds patient records from plain strings and gives back their GUID as text, for tests that need
 * a patient without loading one from a database.
 */
#pragma once
// Small patient records for the patient component tests.

#include <string>

#include "coretal/SafePtr.h"
#include "database/Patient.h"
#include "database/PatientFunctions.h"

inline CSafePtr<CPatient> MakePatient(const std::string& last, const std::string& first = "",
                                      const std::string& dateOfBirth = "", bool unknown = false)
{
    CSafePtr<CPatient> patient(new CPatient());
    patient->SetValue("last_name", last);
    patient->SetValue("first_name", first);
    // An empty date leaves the field unset, while an empty first name is still stored.
    if (!dateOfBirth.empty()) {
        patient->SetValue("date_of_birth", dateOfBirth);
    }
    if (unknown) {
        SetUnknownPatient(patient->GetXmlNode(), true);
    }
    return patient;
}

inline std::string GuidOf(const CSafePtr<CPatient>& patient) { return patient->GetGuid().GetString(); }
