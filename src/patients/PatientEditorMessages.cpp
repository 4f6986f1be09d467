/*
 * Routes message boxes through one replaceable callback held for the whole program, falling back
 * to the user-message sink while it is empty.
 */
#include "patients/PatientEditorMessages.h"

#include "coretal/MessageSink.h"

namespace {

TRQPatientMessageDialog& Dialog()
{
    static TRQPatientMessageDialog dialog;
    return dialog;
}

}  // namespace

void SetPatientMessageDialog(TRQPatientMessageDialog dialog) { Dialog() = std::move(dialog); }

int ShowPatientMessage(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons)
{
    if (Dialog()) {
        return Dialog()(text, type, buttons);
    }
    eUserMessageKind kind = type == mtError     ? eUserMessageKind::Error
                            : type == mtWarning ? eUserMessageKind::Warning
                                                : eUserMessageKind::Information;
    ShowUserMessage(kind, text);
    // OK wins over No, so mbYesNo yields mrNo and a caller that proceeds only on mrYes stops.
    if (HasButton(buttons, mbOK)) {
        return mrOk;
    }
    return HasButton(buttons, mbNo) ? mrNo : mrCancel;
}

