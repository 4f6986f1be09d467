/*
 * Holds one message function for the whole program behind a mutex and puts translated questions to
 * it.
 */
#include "dicomnet/DcmNetMessages.h"

#include <mutex>
#include <utility>

#include "settings/Translator.h"

namespace {
std::mutex g_Lock;
TDcmMessageFunction g_Function;
}  // namespace

namespace dcmnetmsg {
void SetMessageFunction(TDcmMessageFunction function)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    g_Function = std::move(function);
}

int Ask(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int defaultResult)
{
    // The function is called through a copy, outside the lock, so an open box blocks no other
    // caller.
    TDcmMessageFunction function;
    {
        std::lock_guard<std::mutex> lock(g_Lock);
        function = g_Function;
    }
    if (!function)
        return defaultResult;
    return function(Translate(text), type, buttons);
}
}  // namespace dcmnetmsg
