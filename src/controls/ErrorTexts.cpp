/*
 * Turns an error record into a message and a detail text, choosing the layout by the record's
 * kind. Base-library exceptions draw on the other two functions: DecimalAndHexText prints their
 * IDs, and DescriptionStackText walks their stack of descriptions to build the details.
 */
#include "controls/ErrorTexts.h"

#include <cstdio>
#include <iterator>

std::string DecimalAndHexText(std::uint32_t value)
{
    // The longest result, ten decimal digits plus " (0x", eight hexadecimal digits and ")", takes
    // 24 bytes with the terminator.
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%u (0x%08X)", value, value);
    return buffer;
}

std::string DescriptionStackText(const eExcptAnyWithDescStack& exception, const std::string& lineEnd)
{
    std::string text;
    const auto& stack = exception.Descriptions;
    if (stack.size() < 2)
        return text;
    // Held oldest first: skip the newest, then walk back to the oldest.
    for (auto it = std::next(stack.rbegin()); it != stack.rend(); ++it) {
        // Only the low 16 bits are printed here, so 0x00020005 appears as 5, whereas GetErrorTexts
        // prints the whole number.
        text += "Errorcode: " + std::to_string(it->ErrorNumber & 0xFFFF) + lineEnd;
        text += "Module ID: " + std::to_string(it->ModuleId) + lineEnd;
        text += std::string("Module desc.: ") + (it->ModuleDesc.Name ? it->ModuleDesc.Name : "") + lineEnd;
        text += "Description:" + lineEnd;
        const std::string description = it->Text.GetText(std::string());
        std::size_t start = 0;
        // Each further line of a description is indented two spaces more than the one before:
        // "a\nb" becomes "a" after two spaces and "b" after four.
        int indent = 2;
        for (;;) {
            const std::size_t feed = description.find('\n', start);
            if (feed == std::string::npos) {
                // A description that is empty or ends in a line feed has nothing left here, so no
                // blank line is added.
                if (start < description.size())
                    text += std::string(static_cast<std::size_t>(indent), ' ') + description.substr(start) + lineEnd;
                break;
            }
            text +=
                std::string(static_cast<std::size_t>(indent), ' ') + description.substr(start, feed - start) + lineEnd;
            indent += 2;
            start = feed + 1;
        }
        text += std::string(35, '-') + lineEnd;
    }
    return text;
}

void GetErrorTexts(const TRQError& error, std::string& message, std::string& details)
{
    message.clear();
    details.clear();
    const TRQErrorMessage& part = error.ErrorMessage;
    switch (error.Kind) {
    case TRQError::KindException:
    case TRQError::KindMessage:
        message = part.Message;
        if (!part.Component.empty() || !part.Function.empty() || !part.Details.empty())
            details =
                "Component: " + part.Component + "\r\nFunction: " + part.Function + "\r\nDetails: " + part.Details;
        break;
    case TRQError::KindBaseException: {
        const eExcptAnyWithDescStack& e = error.BaseException;
        message = e.GetMessage() + "\r\nModule ID: " + DecimalAndHexText(e.ModuleId) +
                  "\r\nError ID: " + DecimalAndHexText(e.ErrorNumber);
        details = DescriptionStackText(e, "\r\n");
        break;
    }
    case TRQError::KindDatabaseException: {
        const TRQDatabaseException& e = error.DatabaseException;
        // The details stay empty for this kind, since they were cleared at the start.
        message = "Otl exception:\r\n" + e.GetMessage() + "\r\n" + e.GetStatement() + "\r\n" + e.GetSqlState() +
                  "\r\n" + e.GetVariable();
        break;
    }
    default:
        break;
    }
}
