#pragma once
// The message box the DICOM front ends ask through. The widgets plug the
// application's modal box in; unset, every question is answered with the
// default result given to Ask (tests set their own answerer).

#include <functional>
#include <string>

#include "controls/MessageDialogs.h"

using TDcmMessageFunction = std::function<int(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons)>;

namespace dcmnetmsg {
void SetMessageFunction(TDcmMessageFunction function);
// Translates the text and shows it; answers defaultResult without a function.
int Ask(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int defaultResult);
}  // namespace dcmnetmsg
