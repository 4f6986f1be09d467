#pragma once
// The message boxes of the patient editor, the study manager and the study
// editor (texts already translated). The Qt layer installs the program's
// message dialog; tests install a recorder that answers for the user. Without
// one, the text goes to the user-message sink and a question is answered No.

#include <functional>
#include <string>

#include "coretal/CountText.h"

#include "controls/MessageDialogs.h"

using TRQPatientMessageDialog = std::function<int(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons)>;

void SetPatientMessageDialog(TRQPatientMessageDialog dialog);
// Shows the text and answers the modal result (mrOk, mrYes, mrNo ...).
int ShowPatientMessage(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons);

