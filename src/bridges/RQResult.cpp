/*
 * Records failures and fills their message placeholders. The shorter SetError forms pass to the
 * one taking a detail list, which first files the current content through SavePrevious and then
 * overwrites it.
 */
#include "bridges/RQResult.h"

#include "settings/Translator.h"

// One pass from left to right: "%s of %s%%" with "3" and "7" gives "3 of 7%". Inserted arguments
// are not scanned again, so a "%s" inside one stays as text.
std::string TRQResult::FormatText(const std::string& format, const std::vector<std::string>& arguments)
{
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            if (format[i + 1] == 's') {
                // A placeholder without an argument left is dropped; surplus arguments are
                // ignored.
                if (next < arguments.size()) out += arguments[next++];
                ++i;
                continue;
            }
            if (format[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}

void TRQResult::SavePrevious()
{
    // Keeps the first failure on a fresh object from filing an empty entry.
    if (Code == 0 && Message.empty() && SourceFile.empty() && Method.empty() && Details.empty()) return;
    TRQResult previous;
    previous.Code = Code;
    previous.Message = Message;
    previous.Text = Text;
    previous.SourceFile = SourceFile;
    previous.Method = Method;
    previous.Details = Details;
    PreviousResults.push_back(std::move(previous));
}

void TRQResult::SetError(int code, const std::string& message, const std::vector<std::string>& details,
                         const std::string& method, const std::string& sourceFile,
                         const std::vector<std::string>& arguments)
{
    // Has to come before the assignments, which overwrite what it copies.
    SavePrevious();
    Code = code;
    if (arguments.empty()) {
        Message = Translate(message);
        Text = message;
    } else {
        // Translated before filling, so the translation must keep the placeholders in the same
        // order.
        Message = FormatText(Translate(message), arguments);
        Text = FormatText(message, arguments);
    }
    SourceFile = sourceFile;
    Method = method;
    Details = details;
}

void TRQResult::SetError(int code, const std::string& message, const std::string& method,
                         const std::string& sourceFile, const std::vector<std::string>& arguments)
{
    // The spelled-out vector type selects the detail-list form.
    SetError(code, message, std::vector<std::string>{}, method, sourceFile, arguments);
}

void TRQResult::SetError(int code, const std::string& message, const std::string& detail, const std::string& method,
                         const std::string& sourceFile, const std::vector<std::string>& arguments)
{
    SetError(code, message, std::vector<std::string>{detail}, method, sourceFile, arguments);
}
