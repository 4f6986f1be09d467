#pragma once
// The message questions that document windows and dialogs ask the user: one
// port that the GUI fills with the application-wide message dialog and tests
// fill with a recording fake. Texts arrive untranslated; the port's user
// translates them first.

#include <functional>
#include <string>
#include <vector>

namespace docmsg {

enum Type : int { Warning = 0, Error = 1, Information = 2, Confirmation = 3 };

enum Button : int { Yes = 1, No = 2, Ok = 4, Cancel = 8 };

enum Result : int { None = 0, ResultOk = 1, ResultCancel = 2, ResultYes = 6, ResultNo = 7 };

// (translated text, type, buttons) -> result.
using MessageFunction = std::function<int(const std::string& text, int type, int buttons)>;

// (translated text, type, buttons, in/out chosen index, translated choices) -> result.
using OptionsFunction = std::function<int(const std::string& text, int type, int buttons, int& chosen,
                                          const std::vector<std::string>& choices)>;

// Installs the port (an empty function restores the default, which answers
// Cancel when offered, else No, else OK, and shows nothing).
void SetMessageFunction(MessageFunction function);
// Asks the installed port.
int Show(const std::string& text, int type, int buttons);

// The question with one choice per text (radio buttons); the default answers
// like Show and leaves the choice.
void SetOptionsFunction(OptionsFunction function);
int ShowWithOptions(const std::string& text, int type, int buttons, int& chosen,
                    const std::vector<std::string>& choices);

}  // namespace docmsg
