/*
 * Keeps the silent error records, the optional sink and the trace in function-level statics, so
 * they exist from their first use, even during static initialisation. One mutex guards the records
 * and the sink. The run log is separate, with a lock and path per object.
 */
#include "volume/ProcessingErrorLog.h"

#include <cstdio>
#include <deque>
#include <mutex>

#include "coretal/Trace.h"

namespace {

std::mutex& LogLock()
{
    static std::mutex lock;
    return lock;
}

std::deque<TRQError>& Records()
{
    static std::deque<TRQError> records;
    return records;
}

std::function<void(const TRQError&)>& Sink()
{
    static std::function<void(const TRQError&)> sink;
    return sink;
}

CSimpleTrace& ErrorTrace()
{
    static CSimpleTrace trace("Volume", "Errors", false);
    return trace;
}

}  // namespace

void LogSilentError(const TRQError& error)
{
    TRQError record = error;
    record.ErrorMessage.Silent = true;
    // The sink is copied under the lock but called after its release: the mutex is not recursive,
    // so a sink that reads or clears the log would otherwise deadlock.
    std::function<void(const TRQError&)> sink;
    {
        std::lock_guard<std::mutex> guard(LogLock());
        Records().push_back(record);
        // The 201st record pushes out the oldest.
        while (Records().size() > 200)
            Records().pop_front();
        sink = Sink();
    }
    CSimpleTrace& trace = ErrorTrace();
    if (trace.IsEnabled())
        trace << record.ErrorMessage.Component << "." << record.ErrorMessage.Function << ": "
              << record.ErrorMessage.Message << " " << record.ErrorMessage.Details << "\n";
    if (sink)
        sink(record);
}

std::vector<TRQError> GetSilentErrorLog()
{
    std::lock_guard<std::mutex> guard(LogLock());
    return std::vector<TRQError>(Records().begin(), Records().end());
}

void ClearSilentErrorLog()
{
    std::lock_guard<std::mutex> guard(LogLock());
    Records().clear();
}

void SetSilentErrorSink(std::function<void(const TRQError&)> sink)
{
    std::lock_guard<std::mutex> guard(LogLock());
    Sink() = std::move(sink);
}

std::string TProcessingRunLog::GetPath() const
{
    std::lock_guard<std::mutex> guard(Lock);
    return Path;
}

void TProcessingRunLog::SetPath(const std::string& path)
{
    std::lock_guard<std::mutex> guard(Lock);
    Path = path;
}

void TProcessingRunLog::Append(const std::string& text)
{
    std::lock_guard<std::mutex> guard(Lock);
    if (Path.empty())
        return;
    // The file is opened and closed per call under the lock, so texts from several threads do not
    // mix. If it cannot be opened, the text is dropped.
    if (FILE* file = std::fopen(Path.c_str(), "a")) {
        std::fputs(text.c_str(), file);
        std::fclose(file);
    }
}
