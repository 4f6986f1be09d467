#pragma once
// The error record through which components report a failure: they catch the
// exception in the failing method, build a TRQError naming their class, the
// method and name=value details, and hand it to their OnError event; the GUI
// shows it (or only records it when it is silent or a log entry).

#include "coretal/Exceptions.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

// Message part of an error record.
struct TRQErrorMessage {
    TRQErrorMessage() = default;
    TRQErrorMessage(const std::string& message, std::uint8_t type, const std::string& component,
                    const std::string& function, const std::string& details, bool silent);

    std::uint8_t Type = 2;  // 0 information, 1 warning, 2 error, 3 log
    std::string Message;
    std::string Component;
    std::string Function;
    std::string Details;
    bool Silent = false;
};

// The five fields kept of a caught database exception, with the widths of the
// database library's own record; every text is zero-terminated and cut to its
// width when it is set.
struct TRQDatabaseException {
    TRQDatabaseException();
    TRQDatabaseException(const std::string& message, const std::string& sqlState, std::int32_t code,
                         const std::string& statement, const std::string& variable);

    std::string GetMessage() const;
    std::string GetSqlState() const;
    std::string GetStatement() const;
    std::string GetVariable() const;

    char Msg[1000];
    char SqlState[1000];
    std::int32_t Code = 0;
    char StmText[2048];
    char VarInfo[256];
};

class TRQError {
public:
    enum : std::uint8_t { KindException = 0, KindBaseException = 1, KindDatabaseException = 2, KindMessage = 3 };

    TRQError();
    explicit TRQError(const TRQErrorMessage& message);
    TRQError(const std::string& message, std::uint8_t type, const std::string& component, const std::string& function,
             const std::string& details, bool silent);
    // A base-library exception with its description stack (kind 1). A base-library
    // exception without a stack is kept the same way, with an empty stack.
    TRQError(const eExcptAnyWithDescStack& exception, std::uint8_t type, const std::string& component,
             const std::string& function, const std::string& details, bool silent);
    TRQError(const eExcptAny& exception, std::uint8_t type, const std::string& component, const std::string& function,
             const std::string& details, bool silent);
    // Any other exception (kind 0): only its message is kept, prefixed
    // "VCL Exception: ". A base-library exception caught as std::exception
    // still becomes kind 1.
    TRQError(const std::exception& exception, std::uint8_t type, const std::string& component,
             const std::string& function, const std::string& details, bool silent);
    // A database exception (kind 2); the record's message is its statement text.
    TRQError(const TRQDatabaseException& exception, std::uint8_t type, const std::string& component,
             const std::string& function, const std::string& details, bool silent);

    bool StayOnTop = false;
    std::uint8_t Kind = KindMessage;
    eExcptAnyWithDescStack BaseException;
    TRQDatabaseException DatabaseException;
    TRQErrorMessage ErrorMessage;

private:
    void TakeBaseException(const eExcptAny& exception);
};

// Sender and record; the handler copies what it keeps.
using TRQErrorEvent = std::function<void(void* sender, TRQError& error)>;
