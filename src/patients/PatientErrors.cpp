/*
 * Hands error records to one replaceable callback shared by the whole program, with text output as
 * the fallback.
 */
#include "patients/PatientErrors.h"

#include <iostream>

namespace {

TRQPatientErrorDialog& ErrorDialog()
{
    // Constructed on the first call, so it exists before any use.
    static TRQPatientErrorDialog dialog;
    return dialog;
}

}  // namespace

void SetPatientErrorDialog(TRQPatientErrorDialog dialog) { ErrorDialog() = std::move(dialog); }

void ShowPatientErrorDialog(TRQError& error)
{
    if (ErrorDialog()) {
        ErrorDialog()(error);
    } else {
        std::cerr << error.ErrorMessage.Component << "." << error.ErrorMessage.Function << ": "
                  << error.ErrorMessage.Message << "\n";
    }
}
