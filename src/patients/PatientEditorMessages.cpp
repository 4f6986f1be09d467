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
    if (HasButton(buttons, mbOK)) {
        return mrOk;
    }
    return HasButton(buttons, mbNo) ? mrNo : mrCancel;
}

std::string FillCount(const std::string& text, int count)
{
    const std::string number = std::to_string(count);
    std::string result;
    result.reserve(text.size() + number.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 'd') {
            result += number;
            ++i;
        } else {
            result += text[i];
        }
    }
    return result;
}
