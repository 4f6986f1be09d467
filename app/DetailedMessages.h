#pragma once
// Message boxes with a detail text under the message (shown on request), for
// messages whose cause the user may need to see, such as the folder and the
// reason when the start finds no images. The main window asks its message
// sink for this by a cast; a sink without it shows the message alone.

#include <string>

#include "shell/ShellPorts.h"

class IRQDetailedMessageDialogs {
public:
    virtual ~IRQDetailedMessageDialogs() = default;
    // As ShowMessageDialog, with the details (already translated) under it.
    virtual int ShowMessageDialogWithDetails(const std::string& text, const std::string& details, TRQMsgDlgType type,
                                             TRQMsgDlgButtons buttons) = 0;
};

// The message with its details through the sink when it takes details,
// else the message alone.
int ShowMessageWithDetails(IRQMessageDialogs& messages, const std::string& text, const std::string& details,
                           TRQMsgDlgType type, TRQMsgDlgButtons buttons);
