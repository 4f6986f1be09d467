/*
 * Asks the message sink by a run-time cast whether it can show details, and falls back to the
 * plain message without them.
 */
#include "DetailedMessages.h"

int ShowMessageWithDetails(IRQMessageDialogs& messages, const std::string& text, const std::string& details,
                           TRQMsgDlgType type, TRQMsgDlgButtons buttons)
{
    if (auto* detailed = dynamic_cast<IRQDetailedMessageDialogs*>(&messages)) {
        return detailed->ShowMessageDialogWithDetails(text, details, type, buttons);
    }
    return messages.ShowMessageDialog(text, type, buttons);
}
