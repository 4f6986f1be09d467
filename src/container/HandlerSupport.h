#pragma once
// Shared by the container's event handlers: running a handler so that no
// exception leaves it (it is reported through the owner's error event), the
// translated user messages, and the small lookups of the records.

#include <cctype>
#include <exception>
#include <string>

#include "container/RQComponentContainer.h"
#include "coretal/Exceptions.h"
#include "settings/RQError.h"
#include "settings/Translator.h"

namespace containerhandlers {

// Runs body; an exception becomes an error record of the container's
// function, passed to DoError.
template <class Body>
void Guarded(TRQComponentContainer& container, const char* function, Body&& body)
{
    try {
        body();
    } catch (const eExcptAnyWithDescStack& e) {
        TRQError error(e, 2, "TRQComponentContainer", function, "", false);
        container.DoError(error);
    } catch (const eExcptAny& e) {
        TRQError error(e, 2, "TRQComponentContainer", function, "", false);
        container.DoError(error);
    } catch (const TRQDatabaseException& e) {
        TRQError error(e, 2, "TRQComponentContainer", function, "", false);
        container.DoError(error);
    } catch (const std::exception& e) {
        TRQError error(e, 2, "TRQComponentContainer", function, "", false);
        container.DoError(error);
    } catch (...) {
        TRQError error("Unknown exception.", 2, "TRQComponentContainer", function, "", false);
        container.DoError(error);
    }
}

// Shows the translated text; rqmrNone without a message dialog.
inline int Message(TRQComponentContainer& container, const std::string& text, TRQMsgDlgType type,
                   TRQMsgDlgButtons buttons)
{
    IRQMessageDialogs* messages = container.Components.Messages;
    return messages ? messages->ShowMessageDialog(Translate(text), type, buttons) : rqmrNone;
}

// Replaces the first placeholder (such as "%d" or "%s") by value; the text
// comes from the dictionary and is never used as a format.
inline std::string FillPlaceholder(const std::string& text, const std::string& placeholder, const std::string& value)
{
    std::string result = text;
    std::size_t at = result.find(placeholder);
    if (at != std::string::npos) {
        result.replace(at, placeholder.size(), value);
    }
    return result;
}

// GUID texts compare without letter case.
inline bool SamePatientGuidText(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

inline std::string GuidText(const CSafePtr<CPatient>& patient)
{
    return patient.Get() ? patient->GetGuid().GetString() : std::string();
}

}  // namespace containerhandlers
