#pragma once
// Where the volume components' errors go when no OnError handler takes
// them: a silent log record, kept in a small in-memory log (the most recent
// records) and handed to an optional sink, for instance the program's log.

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "settings/RQError.h"

// Records the error as silent; the caller's record is not changed.
void LogSilentError(const TRQError& error);
// The records kept (oldest first, at most 200).
std::vector<TRQError> GetSilentErrorLog();
void ClearSilentErrorLog();
// Receives every silent record as well (empty: none).
void SetSilentErrorSink(std::function<void(const TRQError&)> sink);

// Hands the error to the handler, or logs it silently without one.
template <class Handler> void ReportOrLog(const Handler& handler, void* sender, TRQError& error)
{
    if (handler)
        handler(sender, error);
    else
        LogSilentError(error);
}

// The text log of one processing run: the program's output lines appended
// to a file whose path belongs to the runner, guarded for the worker thread.
class TProcessingRunLog
{
  public:
    std::string GetPath() const;
    void SetPath(const std::string& path);
    // Appends the text; nothing without a path.
    void Append(const std::string& text);

  private:
    mutable std::mutex Lock;
    std::string Path;
};
