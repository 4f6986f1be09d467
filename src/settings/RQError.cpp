/*
 * Fills the error record from whatever a component caught. Each TRQError constructor sets the
 * kind, the message part and, where there is one, the copy of the original exception. Overload
 * resolution picks by the static type in the catch clause, and TakeBaseException then looks at the
 * dynamic type to keep as much detail as the object carries.
 */
#include "settings/RQError.h"

#include <algorithm>
#include <cstring>

namespace {

// Copies at most N - 1 bytes and zeroes the rest, so the field is terminated whatever the length
// of the text. VarInfo with its 256 bytes holds up to 255 characters of text.
template <std::size_t N>
void CopyField(char (&field)[N], const std::string& text)
{
    const std::size_t count = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), count);
    std::memset(field + count, 0, N - count);
}

// The length is bounded by the field, so a field that was filled without a terminator is not read
// past its end.
template <std::size_t N>
std::string ReadField(const char (&field)[N])
{
    return std::string(field, strnlen(field, N));
}

}  // namespace

TRQErrorMessage::TRQErrorMessage(const std::string& message, std::uint8_t type, const std::string& component,
                                 const std::string& function, const std::string& details, bool silent)
    : Type(type), Message(message), Component(component), Function(function), Details(details), Silent(silent)
{
}

TRQDatabaseException::TRQDatabaseException()
{
    // The character arrays have no initializers in the class, so they need clearing here; Code has
    // its own.
    std::memset(Msg, 0, sizeof Msg);
    std::memset(SqlState, 0, sizeof SqlState);
    std::memset(StmText, 0, sizeof StmText);
    std::memset(VarInfo, 0, sizeof VarInfo);
}

TRQDatabaseException::TRQDatabaseException(const std::string& message, const std::string& sqlState, std::int32_t code,
                                           const std::string& statement, const std::string& variable)
    : Code(code)
{
    CopyField(Msg, message);
    CopyField(SqlState, sqlState);
    CopyField(StmText, statement);
    CopyField(VarInfo, variable);
}

std::string TRQDatabaseException::GetMessage() const { return ReadField(Msg); }
std::string TRQDatabaseException::GetSqlState() const { return ReadField(SqlState); }
std::string TRQDatabaseException::GetStatement() const { return ReadField(StmText); }
std::string TRQDatabaseException::GetVariable() const { return ReadField(VarInfo); }

TRQError::TRQError() = default;

TRQError::TRQError(const TRQErrorMessage& message) : ErrorMessage(message) {}

TRQError::TRQError(const std::string& message, std::uint8_t type, const std::string& component,
                   const std::string& function, const std::string& details, bool silent)
    : ErrorMessage(message, type, component, function, details, silent)
{
}

TRQError::TRQError(const eExcptAnyWithDescStack& exception, std::uint8_t type, const std::string& component,
                   const std::string& function, const std::string& details, bool silent)
    : Kind(KindBaseException), BaseException(exception),
      ErrorMessage(exception.what(), type, component, function, details, silent)
{
}

TRQError::TRQError(const eExcptAny& exception, std::uint8_t type, const std::string& component,
                   const std::string& function, const std::string& details, bool silent)
    : Kind(KindBaseException), ErrorMessage(exception.what(), type, component, function, details, silent)
{
    // The message is already set by the initializer list; this adds the exception's own data.
    TakeBaseException(exception);
}

TRQError::TRQError(const std::exception& exception, std::uint8_t type, const std::string& component,
                   const std::string& function, const std::string& details, bool silent)
    : ErrorMessage(std::string("VCL Exception: ") + exception.what(), type, component, function, details, silent)
{
    Kind = KindException;
    // The initializer list has already built the prefixed message for kind 0. When the object
    // turns out to be a base-library exception, kind and message are replaced, so the text is the
    // plain what() without the prefix.
    if (const auto* base = dynamic_cast<const eExcptAny*>(&exception)) {
        Kind = KindBaseException;
        ErrorMessage.Message = base->what();
        TakeBaseException(*base);
    }
}

// The database's own message text is not in ErrorMessage; it stays available through
// DatabaseException.GetMessage().
TRQError::TRQError(const TRQDatabaseException& exception, std::uint8_t type, const std::string& component,
                   const std::string& function, const std::string& details, bool silent)
    : Kind(KindDatabaseException), DatabaseException(exception),
      ErrorMessage(exception.GetStatement(), type, component, function, details, silent)
{
}

void TRQError::TakeBaseException(const eExcptAny& exception)
{
    // Tested first because this type is what BaseException stores, so the whole object can be
    // copied with its stack.
    if (const auto* stacked = dynamic_cast<const eExcptAnyWithDescStack*>(&exception)) {
        BaseException = *stacked;
        return;
    }
    // Reset first, since the next assignment replaces the eExcptAny part alone and would leave an
    // older stack and module data in place.
    BaseException = eExcptAnyWithDescStack();
    static_cast<eExcptAny&>(BaseException) = exception;
    // An exception with module data but no stack still hands over its number and module.
    if (const auto* described = dynamic_cast<const eExcptAnyWithMDesc*>(&exception)) {
        BaseException.ErrorNumber = described->ErrorNumber;
        BaseException.ModuleId = described->ModuleId;
        BaseException.ModuleDesc = described->ModuleDesc;
    }
}
