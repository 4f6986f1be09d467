#pragma once
// Where the patient components show an error record that no OnError handler
// took: the Qt layer installs the error dialog; without one the record is
// written to standard error.

#include <functional>

#include "settings/RQError.h"

using TRQPatientErrorDialog = std::function<void(TRQError& error)>;

void SetPatientErrorDialog(TRQPatientErrorDialog dialog);
void ShowPatientErrorDialog(TRQError& error);
