/*
 * Routes questions to the functions the application has installed and answers them itself, showing
 * nothing, when none is set. Both functions are process-wide, and a question with choices falls
 * back to the plain one.
 */
#include "documents/DocumentMessages.h"

namespace docmsg {

namespace {

MessageFunction& Port()
{
    // Created on first use, so a port can be installed even during another file's static
    // initialisation.
    static MessageFunction port;
    return port;
}

OptionsFunction& OptionsPort()
{
    static OptionsFunction port;
    return port;
}

}  // namespace

void SetMessageFunction(MessageFunction function) { Port() = std::move(function); }

int Show(const std::string& text, int type, int buttons)
{
    if (Port())
        return Port()(text, type, buttons);
    // The buttons are bit flags tested in order of caution: Yes, No and Cancel are 1 + 2 + 8 = 11
    // and give ResultCancel, while Yes and No, 3, give ResultNo.
    if (buttons & Cancel)
        return ResultCancel;
    if (buttons & No)
        return ResultNo;
    return ResultOk;
}

void SetOptionsFunction(OptionsFunction function) { OptionsPort() = std::move(function); }

int ShowWithOptions(const std::string& text, int type, int buttons, int& chosen,
                    const std::vector<std::string>& choices)
{
    if (OptionsPort())
        return OptionsPort()(text, type, buttons, chosen, choices);
    // An installed plain message port still gets the question, without the choices, and chosen
    // keeps the caller's value.
    return Show(text, type, buttons);
}

}  // namespace docmsg
