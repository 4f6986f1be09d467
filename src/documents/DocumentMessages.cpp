#include "documents/DocumentMessages.h"

namespace docmsg {

namespace {

MessageFunction& Port()
{
    static MessageFunction port;
    return port;
}

}  // namespace

void SetMessageFunction(MessageFunction function) { Port() = std::move(function); }

int Show(const std::string& text, int type, int buttons)
{
    if (Port())
        return Port()(text, type, buttons);
    if (buttons & Cancel)
        return ResultCancel;
    if (buttons & No)
        return ResultNo;
    return ResultOk;
}

}  // namespace docmsg
